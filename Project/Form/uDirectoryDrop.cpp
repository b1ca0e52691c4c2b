/*
 * Splits dropped text at its first line break into title and description, converts both to their
 * stored form and checks them before assigning, so a refused drop leaves the record untouched.
 */
#include "uDirectoryDrop.h"

#include "codec/Codec.h"
#include "uDBDirectory.h"

bool RecordFromDroppedText(const QString& text, TDirectory& record, QString& refusal,
                           bool onlyWin1251) {
    // CR LF must go first: replacing the lone CR before it would turn each CR LF into two breaks.
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const qsizetype lineEnd = normalized.indexOf(QLatin1Char('\n'));
    // Without a break lineEnd is -1, for which left() returns the whole text, so a single line
    // becomes the title; a blank first line is refused even when text follows.
    const QString title = normalized.left(lineEnd).trimmed();
    const QString description = lineEnd < 0 ? QString() : normalized.mid(lineEnd + 1).trimmed();
    if (title.isEmpty()) {
        refusal = QStringLiteral("В перетащенном тексте нет названия для записи.");
        return false;
    }
    std::string storedTitle = codec::FromQt(title);
    std::string storedDescription =
        codec::FromQt(QString(description).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
    if (const std::string bad =
            onlyWin1251 ? codec::NotInWin1251(storedTitle + storedDescription) : std::string();
        !bad.empty()) {
        refusal = codec::ToQt(UnstorableCharactersMessage(bad));
        return false;
    }
    if (codec::CharCount(storedTitle) > size_t(DirectoryTitleLength)) {
        refusal = QStringLiteral("Первая строка текста длиннее %1 символов: такое название не "
                                 "помещается в справочник.")
                      .arg(DirectoryTitleLength);
        return false;
    }
    record.Title = std::move(storedTitle);
    record.Description = std::move(storedDescription);
    return true;
}
