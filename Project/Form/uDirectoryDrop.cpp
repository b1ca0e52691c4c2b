#include "uDirectoryDrop.h"

#include "codec/Win1251.h"

bool RecordFromDroppedText(const QString& text, TDirectory& record, QString& refusal) {
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const qsizetype lineEnd = normalized.indexOf(QLatin1Char('\n'));
    const QString title = normalized.left(lineEnd).trimmed();
    const QString description = lineEnd < 0 ? QString() : normalized.mid(lineEnd + 1).trimmed();
    if (title.isEmpty()) {
        refusal = QStringLiteral("В перетащенном тексте нет названия для записи.");
        return false;
    }
    std::string title1251;
    std::string description1251;
    if (!win1251::FromUnicode(title, title1251) ||
        !win1251::FromUnicode(
            QString(description).replace(QStringLiteral("\n"), QStringLiteral("\r\n")),
            description1251)) {
        refusal = QStringLiteral("В тексте есть символы, которые справочник не может сохранить.");
        return false;
    }
    if (int(title1251.size()) > DirectoryTitleLength) {
        refusal = QStringLiteral("Первая строка текста длиннее %1 символов: такое название не "
                                 "помещается в справочник.")
                      .arg(DirectoryTitleLength);
        return false;
    }
    record.Title = std::move(title1251);
    record.Description = std::move(description1251);
    return true;
}
