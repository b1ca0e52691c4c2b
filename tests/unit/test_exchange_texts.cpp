// Texts of the window's exchange commands: the record and folder titles go in as they are, and
// the count leaves out the section's own record.
#include "codec/Codec.h"
#include "uDBDirectoryExchange.h"
#include "uKvCSV.h"

#include <gtest/gtest.h>

namespace {
std::string W(const char* utf8) {
    return std::string(utf8);
}
} // namespace

TEST(ExchangeTexts, TitlesGoInUnchanged) {
    EXPECT_EQ(ExchangeExportedMessage(W("100% \"%s\"")),
              W("Раздел \"100% \"%s\"\" экспортирован.\r\nТеперь Вы можете импортировать этот "
                "раздел в справочник\r\n\"ТАЛВЕР-ГЕМ: Конструктор рабочих программ\"."));
    EXPECT_EQ(ExchangeImportedMessage(12, "%d", 2),
              W("Импорт в раздел \"%d\" завершен. \r\nИмпортировано записей: 1"));
}

TEST(ExchangeTexts, CountLeavesOutTheSectionsOwnRecord) {
    const std::pair<int, const char*> cases[] = {{5, "4"}, {1, "0"}, {0, "0"}};
    for (const auto& [stored, shown] : cases)
        EXPECT_EQ(ExchangeImportedMessage(0, "ignored at the top level", stored),
                  W("Импорт завершен. \r\nИмпортировано записей: ") + shown);
}

TEST(ExchangeTexts, ImportMessages) {
    EXPECT_EQ(ExchangeNoDataMessage(),
              W("Нет данных для импорта! Для импорта записей в справочник необходимо\r\nих "
                "сначала экспортировать из другого справочника."));
    EXPECT_EQ(ExchangeImportConfirmMessage(),
              W("Сейчас будет произведен импорт записей в справочник.\r\nДанная операция может "
                "занять около минуты времени."));
    EXPECT_EQ(ExchangeImportFailedMessage(W("Строка 4: причина.")),
              W("Импорт не выполнен, справочник не изменен.\r\nСтрока 4: причина."));
}

// Told from its start, a text is an exchange text exactly when it is one cut into lines.
TEST(ExchangeTexts, TheStartTellsAnExchangeText) {
    const std::string header = DirectoryExchangeHeader;
    const std::pair<std::string, bool> cases[] = {
        {"", false},
        {header, false},
        {header + "\r\n", false},
        {header + "\n", false},
        {header + "\r", false},
        {header + "\r\n\r\n", true},
        {header + "\r\r", true},
        {header + "\n\r\n", true},
        {header + "\rx", true},
        {header + "\r\nA\t0\t0\t0\t\r\n", true},
        {header + "\nA", true},
        {header + "x\r\nA", false},
        {header.substr(1) + "\r\nA", false},
        {"x" + header + "\r\nA", false},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(IsDirectoryExchangeStart(text), expected) << text;
        EXPECT_EQ(IsDirectoryExchangeText(SplitLines(text)), expected) << text;
        // Its first characters decide, as the window looks at them.
        EXPECT_EQ(IsDirectoryExchangeStart(text.substr(0, DirectoryExchangeStartLength)), expected)
            << text;
    }
}

// Whatever fits Windows-1251 travels as Windows-1251 bytes, exactly as copies before Unicode
// write it; anything else as UTF-8 after a byte order mark. Either way the reader gives the text
// back, and a copy before Unicode, which looks for the header at the first byte, refuses the
// second form.
TEST(ExchangeBytes, FormByContentAndBack) {
    const char* const texts[] = {
        "#TALVER-DIRECTORY-EXCHANGE#\r\nЁлка «№ 5» — §1 ±\t0\t0\t1\t\"\"\r\n",
        "#TALVER-DIRECTORY-EXCHANGE#\r\nÜbung café\t0\t0\t0\t\"ä ö ü ß é è à ç œ\"\r\n",
        "#TALVER-DIRECTORY-EXCHANGE#\r\nӘ Ө Ү Җ Ң Һ\t0\t0\t0\t\"\"\r\n",
        "#TALVER-DIRECTORY-EXCHANGE#\r\nx² ≤ √2·π ≈ ∞\t0\t0\t0\t\"½ × ÷ ≠\"\r\n",
        "#TALVER-DIRECTORY-EXCHANGE#\r\nH₂SO₄ ⇄ 2H⁺ + SO₄²⁻\t0\t0\t0\t\"Ω μ\"\r\n",
    };
    for (const char* text : texts) {
        const std::string bytes = DirectoryExchangeBytes(text);
        std::string win1251;
        if (codec::ToWin1251(text, win1251)) {
            EXPECT_EQ(bytes, win1251) << text;
        } else {
            EXPECT_EQ(bytes, Utf8ByteOrderMark + text) << text;
            EXPECT_FALSE(bytes.starts_with(DirectoryExchangeHeader)) << text;
        }
        EXPECT_TRUE(IsDirectoryExchangeStart(bytes)) << text;
        EXPECT_EQ(DirectoryExchangeFromBytes(bytes), text) << text;
    }
}

// Without the mark, a file is UTF-8 when it is valid UTF-8 with characters beyond ASCII, and
// Windows-1251 otherwise (a file an older copy wrote, or a plain ASCII one).
TEST(ExchangeBytes, FileWithoutTheMarkIsToldByItsBytes) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"#H\r\n\xC5\xEB\xEA\xE0", "#H\r\nЕлка"}, // Windows-1251
        {"#H\r\nЕлка Übung", "#H\r\nЕлка Übung"}, // UTF-8 written by another program
        {"#H\r\nplain", "#H\r\nplain"},           // ASCII: either
        {"#H\r\n\xD0\xA0\xE0", "#H\r\nР\u00A0а"}, // not valid UTF-8: Windows-1251
        {"#H\r\n\xC3\x9C", "#H\r\nÜ"},            // "Ü" in UTF-8, not "Гњ"
    };
    for (const auto& c : cases)
        EXPECT_EQ(DirectoryExchangeFromBytes(c.bytes), c.text) << c.text;
}
