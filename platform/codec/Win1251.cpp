#include "Win1251.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace win1251 {

QString ToUnicode(const std::string& bytes) {
    QStringDecoder decoder("windows-1251");
    return decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

bool FromUnicode(const QString& text, std::string& out) {
    QStringEncoder encoder("windows-1251");
    const QByteArray encoded = encoder.encode(text);
    if (encoder.hasError())
        return false;
    out.assign(encoded.constData(), size_t(encoded.size()));
    return true;
}

std::string FromUnicodeLossy(const QString& text) {
    std::string out;
    if (FromUnicode(text, out))
        return out;
    QString cleaned;
    cleaned.reserve(text.size());
    for (const QChar ch : text) {
        std::string one;
        cleaned.append(FromUnicode(QString(ch), one) ? ch : QChar('?'));
    }
    FromUnicode(cleaned, out);
    return out;
}

std::string FromUtf8(const char* utf8) { return FromUnicodeLossy(QString::fromUtf8(utf8)); }

std::string Upper(const std::string& bytes) {
    return FromUnicodeLossy(ToUnicode(bytes).toUpper());
}

std::string Lower(const std::string& bytes) {
    return FromUnicodeLossy(ToUnicode(bytes).toLower());
}

} // namespace win1251
