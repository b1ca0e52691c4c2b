// Lists copied from documents, read into the records they make.
#include "codec/Codec.h"
#include "uDBDirectory.h"
#include "uDBDirectoryExchange.h"
#include "uKvList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One record made: its title (UTF-8), depth and kind.
struct TMade {
    std::string Title;
    int Level;
    bool IsFolder;
    // Lets whole vectors of records be compared in one check.
    bool operator==(const TMade&) const = default;
};

// The test library finds this by the type's namespace and prints a readable record instead of raw
// bytes when a comparison fails.
std::ostream& operator<<(std::ostream& out, const TMade& made) {
    return out << "{" << made.Title << ", " << made.Level << ", " << made.IsFolder << "}";
}

// Positions and line numbers are left out here, which keeps the tables short. The test with ten
// thousand lines checks them.
std::vector<TMade> Made(const TKvList& list) {
    std::vector<TMade> made;
    for (const TKvListItem& item : list.Items)
        made.push_back({codec::ToQt(item.Title).toStdString(), item.Level, item.IsFolder});
    return made;
}

} // namespace

TEST(KvList, TableOfListTexts) {
    // A record becomes a folder when the next line taken is indented deeper. Levels come from
    // comparing indentations, not from dividing by a fixed width: with indents 0, 4, 8, 2, the
    // line at 2 is left of 4 but right of 0, so it gets level 1. Blank lines and lone marks take
    // no part in this. A mark needs a blank or a tab after it, and only one is removed, so "1. -
    // дефис" keeps its hyphen.
    const struct {
        const char* name;
        std::string text;
        std::vector<TMade> made;
    } cases[] = {
        {"plain lines, LF",
         "Первая\nВторая\nТретья\n",
         {{"Первая", 0, false}, {"Вторая", 0, false}, {"Третья", 0, false}}},
        {"CR LF and no final break",
         "Первая\r\nВторая",
         {{"Первая", 0, false}, {"Вторая", 0, false}}},
        {"lone CR", "Первая\rВторая\r", {{"Первая", 0, false}, {"Вторая", 0, false}}},
        {"characters beyond Windows-1251 kept, letters of any alphabet as marks",
         "• Übung café\n\t– x² ≤ √2\n\tӘ) Әлифба\n\tü) H₂O → H⁺\n😀 ок",
         {{"Übung café", 0, true},
          {"x² ≤ √2", 1, false},
          {"Әлифба", 1, false},
          {"H₂O → H⁺", 1, false},
          {"😀 ок", 0, false}}},
        {"bullets with a blank or a tab after them",
         "• Один\n-\tДва\n* Три\n· Четыре\n– Пять\n— Шесть",
         {{"Один", 0, false},
          {"Два", 0, false},
          {"Три", 0, false},
          {"Четыре", 0, false},
          {"Пять", 0, false},
          {"Шесть", 0, false}}},
        {"numbers, outline numbers and letters",
         "1. Один\n2) Два\n10.\tДесять\n1.2. Пункт\n1.2.3) Подпункт\nа) буква\nБ) Буква\nb) latin",
         {{"Один", 0, false},
          {"Два", 0, false},
          {"Десять", 0, false},
          {"Пункт", 0, false},
          {"Подпункт", 0, false},
          {"буква", 0, false},
          {"Буква", 0, false},
          {"latin", 0, false}}},
        {"what only looks like a mark stays",
         "-5 градусов\n3.14 число\n2024 год\nа)б\n1.5 кг\n*важно*\nЯ\n1.Слитно",
         {{"-5 градусов", 0, false},
          {"3.14 число", 0, false},
          {"2024 год", 0, false},
          {"а)б", 0, false},
          {"1.5 кг", 0, false},
          {"*важно*", 0, false},
          {"Я", 0, false},
          {"1.Слитно", 0, false}}},
        {"one mark only, inner tabs and blanks at the ends",
         "1. - дефис \t\nА\tБ\xc2\xa0\n",
         {{"- дефис", 0, false}, {"А Б", 0, false}}},
        {"blank lines and marks alone are skipped and end no nesting",
         "\n  \nРаздел\n\n\t•\n\tПункт\n\n\t\t\nДругой\n-\n",
         {{"Раздел", 0, true}, {"Пункт", 1, false}, {"Другой", 0, false}}},
        {"outline by tabs, as a word processor copies it",
         "1.\tЦели\n\t1.1.\tОбучающие\n\t\ta)\tЗнать\n\t\tb)\tУметь\n\t1.2.\tРазвивающие\n2."
         "\tЗадачи\n",
         {{"Цели", 0, true},
          {"Обучающие", 1, true},
          {"Знать", 2, false},
          {"Уметь", 2, false},
          {"Развивающие", 1, false},
          {"Задачи", 0, false}}},
        {"outline by spaces; back to an indentation between two levels",
         "Раздел\n    Тема\n        Пункт\n  Средний\nКонец",
         {{"Раздел", 0, true},
          {"Тема", 1, true},
          {"Пункт", 2, false},
          {"Средний", 1, false},
          {"Конец", 0, false}}},
        {"a first line indented is still the top; a tab is four columns",
         "  Начало\n\tПод ним\n    Рядом\n  Снова",
         {{"Начало", 0, true}, {"Под ним", 1, false}, {"Рядом", 1, false}, {"Снова", 0, false}}},
        {"no-break spaces indent like spaces",
         "Раздел\n\xc2\xa0\xc2\xa0Пункт",
         {{"Раздел", 0, true}, {"Пункт", 1, false}}},
    };
    for (const auto& c : cases) {
        TKvList list;
        std::string error;
        // Stops at a refused text, because the comparisons below would only report an empty list.
        ASSERT_TRUE(ReadKvList(std::string(c.text.c_str()), list, error))
            << c.name << ": " << codec::ToQt(error).toStdString();
        EXPECT_EQ(Made(list), c.made) << c.name;
        // Counted from the expected rows, where true adds one. Each record is either a folder or
        // an entry, so the two totals must add up to the number of rows.
        int folders = 0;
        for (const TMade& m : c.made)
            folders += m.IsFolder;
        EXPECT_EQ(list.Folders, folders) << c.name;
        EXPECT_EQ(list.Entries, int(c.made.size()) - folders) << c.name;
    }
}

TEST(KvList, TextsWithNoLineToTakeAreRefusedSayingWhy) {
    const struct {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        {"empty", "", "нет ни одной строки с текстом"},
        {"blanks and breaks", " \r\n\t\n\xc2\xa0\n", "нет ни одной строки с текстом"},
        {"marks alone", "•\n-\n1.\nа)\n", "нет ни одной строки с текстом"},
        {"a title too long", "Первая\n\n" + std::string(1001, 'x'), "Строка 3: "},
    };
    for (const auto& c : cases) {
        TKvList list;
        std::string error;
        EXPECT_FALSE(ReadKvList(std::string(c.text.c_str()), list, error)) << c.name;
        EXPECT_NE(codec::ToQt(error).toStdString().find(c.error), std::string::npos)
            << c.name << ": " << codec::ToQt(error).toStdString();
        // A refusal leaves no items behind, not even the good line that came before the one too
        // long.
        EXPECT_TRUE(list.Items.empty()) << c.name;
    }
    // The longest title a record holds is taken.
    TKvList list;
    std::string error;
    // Together with the row of 1001 characters this fixes the limit: 1000 is still accepted.
    EXPECT_TRUE(ReadKvList(std::string(1000, 'x'), list, error));
}

// The clipboard's text: a word processor's marks that Windows-1251 lacks are marks all the same.
TEST(KvList, WordProcessorsListMarksAreDropped) {
    // Indentation is measured before the mark: the copied list has its marks at columns 4, 8, 12,
    // 8 and 4, which gives levels 0, 1, 2, 1 and 0. The letter "o" and the section sign are marks
    // only before a tab, since before a blank they may well begin a real title, as "o мама" does.
    const struct {
        const char* name;
        const char* text;
        std::vector<TMade> made;
    } cases[] = {
        {"a nested bulleted list as LibreOffice Writer copies it as plain text",
         "    • Алгебра\n        ◦ Линейные уравнения\n            ▪ С одной переменной\n"
         "        ◦ Квадратные\n    • Геометрия",
         {{"Алгебра", 0, true},
          {"Линейные уравнения", 1, true},
          {"С одной переменной", 2, false},
          {"Квадратные", 1, false},
          {"Геометрия", 0, false}}},
        {"marks of every kind, a blank or a tab after them",
         "◦ а\n▪ б\n▫ в\n‣ г\n○ д\n● е\n■ ж\n□\tз\n➢ и\n✓ к\n✔ л\n➤ м\n❖ н\n◆ о\n► п\n"
         "→ р\n☐ с\n⬛ т\n\uF0B7\tу\n\U0001F784 ф\n− х\n⁃ ц",
         {{"а", 0, false}, {"б", 0, false}, {"в", 0, false}, {"г", 0, false}, {"д", 0, false},
          {"е", 0, false}, {"ж", 0, false}, {"з", 0, false}, {"и", 0, false}, {"к", 0, false},
          {"л", 0, false}, {"м", 0, false}, {"н", 0, false}, {"о", 0, false}, {"п", 0, false},
          {"р", 0, false}, {"с", 0, false}, {"т", 0, false}, {"у", 0, false}, {"ф", 0, false},
          {"х", 0, false}, {"ц", 0, false}}},
        {"the marks a symbol font leaves in plain text, before a tab",
         "·\tЦели\r\no\tОбучающие\r\n§\tЗнать\r\n",
         {{"Цели", 0, false}, {"Обучающие", 0, false}, {"Знать", 0, false}}},
        {"a mark alone on its line is skipped and ends no nesting",
         "Раздел\n\t◦\n\t▪ Пункт\n\t\t✓\nДругой",
         {{"Раздел", 0, true}, {"Пункт", 1, false}, {"Другой", 0, false}}},
        {"letters and signs that only look like marks stay",
         "o мама\n§ 5. Правила\noблако",
         {{"o мама", 0, false}, {"§ 5. Правила", 0, false}, {"oблако", 0, false}}},
    };
    for (const auto& c : cases) {
        TKvList list;
        QString error;
        // This reader answers with a kind of result instead of a bool, as a refused text and one
        // that cannot be stored are told apart.
        ASSERT_EQ(ReadKvListText(QString::fromUtf8(c.text), list, error), TKvListRead::Read)
            << c.name << ": " << error.toStdString();
        EXPECT_EQ(Made(list), c.made) << c.name;
    }
}

// Any other character Windows-1251 lacks refuses the list, naming it and the line it is on.
TEST(KvList, CharactersWindows1251LacksAreNamedWithTheirLine) {
    const struct {
        const char* name;
        const char* text;
        const char* line;
        const char* characters;
    } cases[] = {
        {"each character once, the first line that holds one", "Первая\n◦ вторая ☺ и ☺\r\nтретья ✗",
         "Строка 2: ", "сохранить: ☺✗\r\n"},
        {"a mark with no blank after it is no mark", "Итоги\r→вывод", "Строка 2: ", ": →\r\n"},
        {"two marks together", "◦◦ двойной", "Строка 1: ", ": ◦\r\n"},
        {"a mark inside a line is text", "◦ Пункт ✓ выполнен", "Строка 1: ", ": ✓\r\n"},
        {"letters of another script", "Раздел\r\n\tпункт 中文", "Строка 2: ", ": 中文\r\n"},
        {"a character beyond the first plane", "\U0001F600 Привет",
         "Строка 1: ", ": \U0001F600\r\n"},
    };
    for (const auto& c : cases) {
        TKvList list;
        QString error;
        // In a directory made before Unicode.
        EXPECT_EQ(ReadKvListText(QString::fromUtf8(c.text), list, error, true),
                  TKvListRead::Unstorable)
            << c.name;
        const std::string message = error.toStdString();
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // of the prefix.
        EXPECT_EQ(message.rfind(c.line, 0), 0u) << c.name << ": " << message;
        EXPECT_NE(message.find(c.characters), std::string::npos) << c.name << ": " << message;
        EXPECT_NE(message.find("Список не вставлен."), std::string::npos) << c.name;
        // The note must close the message on a line of its own, with nothing after it.
        EXPECT_TRUE(message.ends_with("\r\n" + ConvertibleToUnicodeNote())) << c.name;
        EXPECT_TRUE(list.Items.empty()) << c.name;
        // A new directory takes them as they are.
        EXPECT_EQ(ReadKvListText(QString::fromUtf8(c.text), list, error), TKvListRead::Read)
            << c.name << ": " << error.toStdString();
        EXPECT_FALSE(list.Items.empty()) << c.name;
    }
    // Marks alone are refused as a text with nothing to take.
    TKvList list;
    QString error;
    // These marks are dropped before the rest is judged, which leaves two empty lines. The answer
    // is therefore Refused and not Unstorable.
    EXPECT_EQ(ReadKvListText(QString::fromUtf8("◦\n  ▪\n"), list, error), TKvListRead::Refused);
    EXPECT_TRUE(error.contains(QString::fromUtf8("нет ни одной строки с текстом")))
        << error.toStdString();
}

TEST(KvList, NestingDeeperThanTheExchangeTakesIsRefused) {
    std::string text;
    // Each line is one space deeper than the one before, and a single extra space is enough for a
    // new level. The loop includes the limit itself, so it makes one line more than the limit.
    for (int level = 0; level <= DirectoryExchangeMaxLevel; ++level)
        text += std::string(size_t(level), ' ') + "x\n";
    TKvList list;
    std::string error;
    ASSERT_TRUE(ReadKvList(text, list, error));
    EXPECT_EQ(list.Items.back().Level, DirectoryExchangeMaxLevel);
    text += std::string(DirectoryExchangeMaxLevel + 1, ' ') + "x\n";
    EXPECT_FALSE(ReadKvList(text, list, error));
    EXPECT_EQ(codec::ToQt(error).toStdString(), "Строка 102: уровень вложенности больше 100.");
}

TEST(KvList, TenThousandLines) {
    // Every tenth line a section, the nine after it inside it, CR LF.
    std::string text;
    // The number written before each title is i + 1 while the title carries i, so a number left in
    // place or a shifted line shows up in the comparison.
    for (int i = 0; i < 10000; ++i)
        text += (i % 10 == 0 ? "" : "\t") + std::to_string(i + 1) + ". " + std::string("Пункт ") +
                std::to_string(i) + "\r\n";
    TKvList list;
    std::string error;
    ASSERT_TRUE(ReadKvList(text, list, error));
    ASSERT_EQ(list.Items.size(), 10000u);
    // One line in ten starts a section, which makes 1000 folders and leaves 9000 entries.
    EXPECT_EQ(list.Folders, 1000);
    EXPECT_EQ(list.Entries, 9000);
    for (int i = 0; i < 10000; ++i) {
        const TKvListItem& item = list.Items[size_t(i)];
        // Stops at the first wrong record, so that one slip does not produce thousands of
        // messages.
        ASSERT_EQ(item.Title, std::string("Пункт ") + std::to_string(i)) << i;
        ASSERT_EQ(item.Level, i % 10 == 0 ? 0 : 1) << i;
        ASSERT_EQ(item.OrderPosition, i % 10 == 0 ? i / 10 * 100 : (i % 10 - 1) * 100) << i;
        // Line numbers start at 1, as they do in the error messages.
        ASSERT_EQ(item.Line, i + 1) << i;
    }
}

TEST(KvList, ExchangeTextCarriesNestingPositionsAndTextsThatNeedQuoting) {
    TKvList list;
    std::string error;
    ASSERT_TRUE(ReadKvList(std::string("Раздел \"А\"\n\tПервый\n\tВторой\nКонец"), list, error));
    // Only the two top records are given new positions, as if they were placed among existing
    // rows. The nested ones keep the 0 and 100 that reading gave them.
    list.Items[0].OrderPosition = 700;
    list.Items[3].OrderPosition = 900;
    // The header comes first, then one line for each record. Tabs in front of the title give its
    // level, the second column is the position, and the last is 1 for a folder. Only the title
    // with quotes in it is quoted: its two inner quotes are doubled and one more is put at each
    // end.
    const std::vector<std::string> expected = {
        DirectoryExchangeHeader,          std::string("\"Раздел \"\"А\"\"\"\t700\t0\t1"),
        std::string("\tПервый\t0\t0\t0"), std::string("\tВторой\t100\t0\t0"),
        std::string("Конец\t900\t0\t0"),
    };
    EXPECT_EQ(KvListExchangeLines(list), expected);
}

TEST(KvList, ConfirmationNamesTheCounts) {
    TKvList list;
    // The counts are set by hand and the item list stays empty, so the message must be built from
    // the counts alone.
    list.Folders = 2;
    list.Entries = 10;
    EXPECT_EQ(codec::ToQt(KvListConfirmMessage(list)).toStdString(),
              "Будет создано папок: 2, записей: 10.\r\nВставить список в текущую папку после "
              "выделенной строки?");
    // With no folders that part of the sentence disappears, instead of announcing zero of them.
    list.Folders = 0;
    list.Entries = 1;
    EXPECT_EQ(codec::ToQt(KvListConfirmMessage(list)).toStdString(),
              "Будет создано записей: 1.\r\nВставить список в текущую папку после выделенной "
              "строки?");
}
