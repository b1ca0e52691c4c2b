// Texts of the window's exchange commands: the record and folder titles go in as they are, and
// the count leaves out the section's own record.
#include "codec/Win1251.h"
#include "uDBDirectory.h"

#include <gtest/gtest.h>

namespace {
std::string W(const char* utf8) { return win1251::FromUtf8(utf8); }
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
