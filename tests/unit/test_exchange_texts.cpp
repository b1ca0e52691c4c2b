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
