// Lists copied from documents, read into the records they make.
#include "codec/Codec.h"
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
    bool operator==(const TMade&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TMade& made) {
    return out << "{" << made.Title << ", " << made.Level << ", " << made.IsFolder << "}";
}

std::vector<TMade> Made(const TKvList& list) {
    std::vector<TMade> made;
    for (const TKvListItem& item : list.Items)
        made.push_back({codec::ToQt(item.Title).toStdString(), item.Level, item.IsFolder});
    return made;
}

} // namespace

TEST(KvList, TableOfListTexts) {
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
        ASSERT_TRUE(ReadKvList(std::string(c.text.c_str()), list, error))
            << c.name << ": " << codec::ToQt(error).toStdString();
        EXPECT_EQ(Made(list), c.made) << c.name;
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
        EXPECT_TRUE(list.Items.empty()) << c.name;
    }
    // The longest title a record holds is taken.
    TKvList list;
    std::string error;
    EXPECT_TRUE(ReadKvList(std::string(1000, 'x'), list, error));
}

TEST(KvList, NestingDeeperThanTheExchangeTakesIsRefused) {
    std::string text;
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
    for (int i = 0; i < 10000; ++i)
        text += (i % 10 == 0 ? "" : "\t") + std::to_string(i + 1) + ". " + std::string("Пункт ") +
                std::to_string(i) + "\r\n";
    TKvList list;
    std::string error;
    ASSERT_TRUE(ReadKvList(text, list, error));
    ASSERT_EQ(list.Items.size(), 10000u);
    EXPECT_EQ(list.Folders, 1000);
    EXPECT_EQ(list.Entries, 9000);
    for (int i = 0; i < 10000; ++i) {
        const TKvListItem& item = list.Items[size_t(i)];
        ASSERT_EQ(item.Title, std::string("Пункт ") + std::to_string(i)) << i;
        ASSERT_EQ(item.Level, i % 10 == 0 ? 0 : 1) << i;
        ASSERT_EQ(item.OrderPosition, i % 10 == 0 ? i / 10 * 100 : (i % 10 - 1) * 100) << i;
        ASSERT_EQ(item.Line, i + 1) << i;
    }
}

TEST(KvList, ExchangeTextCarriesNestingPositionsAndTextsThatNeedQuoting) {
    TKvList list;
    std::string error;
    ASSERT_TRUE(ReadKvList(std::string("Раздел \"А\"\n\tПервый\n\tВторой\nКонец"), list, error));
    list.Items[0].OrderPosition = 700;
    list.Items[3].OrderPosition = 900;
    const std::vector<std::string> expected = {
        DirectoryExchangeHeader,          std::string("\"Раздел \"\"А\"\"\"\t700\t0\t1"),
        std::string("\tПервый\t0\t0\t0"), std::string("\tВторой\t100\t0\t0"),
        std::string("Конец\t900\t0\t0"),
    };
    EXPECT_EQ(KvListExchangeLines(list), expected);
}

TEST(KvList, ConfirmationNamesTheCounts) {
    TKvList list;
    list.Folders = 2;
    list.Entries = 10;
    EXPECT_EQ(codec::ToQt(KvListConfirmMessage(list)).toStdString(),
              "Будет создано папок: 2, записей: 10.\r\nВставить список в текущую папку после "
              "выделенной строки?");
    list.Folders = 0;
    list.Entries = 1;
    EXPECT_EQ(codec::ToQt(KvListConfirmMessage(list)).toStdString(),
              "Будет создано записей: 1.\r\nВставить список в текущую папку после выделенной "
              "строки?");
}
