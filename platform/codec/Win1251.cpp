/*
 * Converts between Windows-1251 bytes and Qt's UTF-16 one byte per UTF-16 unit, by look-ups in
 * tables that the first call builds and all later calls share read-only. Case changes go to
 * Unicode and back through the lossy conversion, while the search form maps bytes straight to
 * bytes.
 */
#include "Win1251.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>
#include <array>
#include <memory>

namespace win1251 {

namespace {

// The code page as two tables, made once from Qt's own converter: every string after that is
// converted by table look-ups, without a converter per string.
struct TTables {
    std::array<char16_t, 256> unicode{};
    // Byte of every UTF-16 unit that Windows-1251 holds; -1 for the others.
    std::unique_ptr<std::array<short, 65536>> bytes = std::make_unique<std::array<short, 65536>>();
    // A representative byte per upper-case form: two bytes have the same upper-case character
    // exactly when their representatives are equal.
    std::array<unsigned char, 256> upperClass{};

    TTables() {
        // Zero is a real byte, so absence needs a negative mark; short holds both -1 and 255.
        bytes->fill(-1);
        QStringDecoder decoder("windows-1251");
        for (int byte = 0; byte < 256; ++byte) {
            const char one = static_cast<char>(byte);
            const QString decoded = decoder.decode(QByteArrayView(&one, 1));
            unicode[size_t(byte)] = decoded.size() == 1 ? decoded.at(0).unicode() : u'\xFFFD';
            (*bytes)[unicode[size_t(byte)]] = short(byte);
        }
        for (int byte = 0; byte < 256; ++byte) {
            const QString upper = QString(QChar(unicode[size_t(byte)])).toUpper();
            upperClass[size_t(byte)] = static_cast<unsigned char>(byte);
            // The lowest byte with the same upper case represents the class: 'a' (97) meets 'A'
            // (65) first, so both get 65. Whole strings are compared because an upper case may
            // take several characters.
            for (int other = 0; other < byte; ++other)
                if (QString(QChar(unicode[size_t(other)])).toUpper() == upper) {
                    upperClass[size_t(byte)] = upperClass[size_t(other)];
                    break;
                }
        }
    }
};

// Initialisation of a local static runs once even when several threads make the first call.
const TTables& Tables() {
    static const TTables tables;
    return tables;
}

} // namespace

QString ToUnicode(const std::string& bytes) {
    const TTables& t = Tables();
    // The units start uninitialised; the loop below writes each one.
    QString text(qsizetype(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes)
        *out++ = QChar(t.unicode[static_cast<unsigned char>(byte)]);
    return text;
}

bool FromUnicode(const QString& text, std::string& out) {
    const auto& bytes = *Tables().bytes;
    // Surrogates have no byte in the table, so a character beyond the basic plane makes the
    // conversion fail.
    std::string converted(size_t(text.size()), '\0');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const short byte = bytes[text.at(i).unicode()];
        if (byte < 0) return false;
        converted[size_t(i)] = static_cast<char>(byte);
    }
    out = std::move(converted);
    return true;
}

QString Unstorable(const QString& text) {
    const auto& bytes = *Tables().bytes;
    QString found;
    // Whole code points keep a surrogate pair together as one reported character.
    for (const char32_t code : text.toUcs4()) {
        // The range test must come first: the table ends at 0xFFFF.
        if (code < 0x10000 && bytes[code] >= 0) continue;
        const QString character = QString::fromUcs4(&code, 1);
        if (!found.contains(character)) found += character;
    }
    return found;
}

std::string FromUnicodeLossy(const QString& text) {
    const auto& bytes = *Tables().bytes;
    // Prefilled with '?', so only units that fit are written; a surrogate pair leaves two.
    std::string out(size_t(text.size()), '?');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const short byte = bytes[text.at(i).unicode()];
        if (byte >= 0) out[size_t(i)] = static_cast<char>(byte);
    }
    return out;
}

std::string FromUtf8(const char* utf8) { return FromUnicodeLossy(QString::fromUtf8(utf8)); }

std::string Upper(const std::string& bytes) {
    return FromUnicodeLossy(ToUnicode(bytes).toUpper());
}

std::string Lower(const std::string& bytes) {
    return FromUnicodeLossy(ToUnicode(bytes).toLower());
}

void AppendUpperClasses(std::string& out, const std::string& bytes) {
    const auto& classes = Tables().upperClass;
    // Text already in the output stays; the new bytes go after it.
    const size_t start = out.size();
    out.resize(start + bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        out[start + i] = static_cast<char>(classes[static_cast<unsigned char>(bytes[i])]);
}

} // namespace win1251
