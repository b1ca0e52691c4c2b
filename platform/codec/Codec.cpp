/*
 * Converts text between UTF-8, Windows-1251 and QString, and writes and reads a folded byte form
 * in which letters differing only in case, and Ё and Е, become equal. The UTF-8 walks step with
 * NextChar, which moves the caller's position and reports a broken sequence as U+FFFD. Folding
 * takes a character through the fold table to AppendFoldedCode, and FoldedAt turns the code back
 * into the folded character. The tables are made on first use and only read afterwards; the packed
 * table is computed from the others through AppendFoldedCode.
 */
#include "Codec.h"

#include <QStringDecoder>
#include <array>
#include <memory>
#include <stdexcept>

namespace codec {

namespace {

// First bytes of the longer folded codes and the bytes that follow them: disjoint from each
// other and from the one-byte codes (0x00..0xBF), which is what makes the form
// self-synchronising.
constexpr unsigned char ShortLead = 0xC0; // 0xC0..0xC6: two more bytes
constexpr unsigned char LongLead = 0xC7;  // four more bytes
constexpr unsigned char TrailBase = 0xC8;
// Following bytes are base-56 digits: 0xC8 + 55 = 0xFF, so they fill the byte range exactly.
constexpr unsigned Trails = 56;
// 7 * 56 * 56 = 21952: folded characters below this fit a three-byte code, the others need five
// bytes.
constexpr char32_t ShortCodes = 7 * Trails * Trails;

// The code page and the folding as tables, made once from Qt's own converter and case rules:
// every string after that is converted by table look-ups.
struct TTables {
    std::array<char16_t, 256> unicode{};
    // Byte of every UTF-16 unit that Windows-1251 holds; -1 for the others.
    std::unique_ptr<std::array<short, 65536>> bytes = std::make_unique<std::array<short, 65536>>();
    // Folded form of every character of the basic plane.
    std::unique_ptr<std::array<char16_t, 65536>> fold =
        std::make_unique<std::array<char16_t, 65536>>();
    // The usual original of every folded character of the basic plane (UsualOriginal).
    std::unique_ptr<std::array<char16_t, 65536>> usual =
        std::make_unique<std::array<char16_t, 65536>>();
    // One-byte code of a folded character by its Windows-1251 byte (0 where there is none), and
    // the folded character of every one-byte code.
    std::array<unsigned char, 256> single{};
    std::array<char32_t, 0xC0> ofSingle{};

    // The order of the loops matters: the one-byte codes are dealt out from unicode, bytes and
    // fold. Nothing here may call Tables(), whose static is still being initialised while this
    // runs.
    TTables() {
        // Zero is a real byte value, so "not in the code page" needs -1.
        bytes->fill(-1);
        QStringDecoder decoder("windows-1251");
        for (int byte = 0; byte < 256; ++byte) {
            const char one = static_cast<char>(byte);
            const QString decoded = decoder.decode(QByteArrayView(&one, 1));
            unicode[size_t(byte)] = decoded.size() == 1 ? decoded.at(0).unicode() : u'\xFFFD';
            (*bytes)[unicode[size_t(byte)]] = short(byte);
        }
        for (char32_t c = 0; c < 0x10000; ++c) {
            char32_t upper = QChar::toUpper(c);
            if (upper == U'\u0401') upper = U'\u0415'; // Ё as Е
            (*fold)[c] = char16_t(upper);
        }
        // Needs the whole fold table. A small letter counts as the original only if it folds back:
        // Е gives е, while Ё stays Ё because ё folds to Е.
        for (char32_t c = 0; c < 0x10000; ++c) {
            const char32_t lower = QChar::toLower(c);
            (*usual)[c] = char16_t(lower < 0x10000 && (*fold)[lower] == c ? lower : c);
        }
        for (unsigned b = 0; b < 0x80; ++b) {
            single[b] = static_cast<unsigned char>(b);
            ofSingle[b] = b;
        }
        // The folded characters of the upper half get the codes from 0x80 on, in the code
        // page's order; should they outgrow the 64 codes there, the codes of the ASCII small
        // letters (which nothing folds to) take the rest.
        unsigned next = 0x80;
        for (unsigned b = 0x80; b < 256; ++b) {
            const char16_t folded = (*fold)[unicode[b]];
            const short at = (*bytes)[folded];
            // Skips folded characters outside the upper half (-1 or an ASCII byte) and those that
            // already have a code: а (0xE0) folds to А, whose byte 0xC0 got its code when А itself
            // was met.
            if (at < 0x80 || single[size_t(at)] != 0) continue;
            if (next == 0xC0) next = 'a';
            if (next == 'z' + 1) throw std::logic_error("folded code page does not fit its codes");
            single[size_t(at)] = static_cast<unsigned char>(next);
            ofSingle[next] = folded;
            ++next;
        }
    }
};

const TTables& Tables();

// Made after the tables they are made from.
const std::array<uint32_t, 65536>& Packed() {
    // Entry layout: code bytes from the lowest byte up, their count in bits 24 and above, and the
    // PackedUsual flag. For 'a', folded to 'A', it is 0x01000041 plus the flag.
    static const std::unique_ptr<std::array<uint32_t, 65536>> packed = [] {
        auto table = std::make_unique<std::array<uint32_t, 65536>>();
        const TTables& t = Tables();
        std::string code;
        for (char32_t c = 0; c < 0x10000; ++c) {
            const char32_t folded = (*t.fold)[c];
            code.clear();
            AppendFoldedCode(code, folded);
            uint32_t entry = 0;
            // A five-byte code does not fit the entry; its count stays 0, which tells the reader
            // to get the code another way.
            if (code.size() <= 3) {
                for (size_t i = 0; i < code.size(); ++i)
                    entry |= uint32_t(static_cast<unsigned char>(code[i])) << (8 * i);
                entry |= uint32_t(code.size()) << 24;
            }
            if ((*t.usual)[folded] == c) entry |= PackedUsual;
            (*table)[c] = entry;
        }
        return table;
    }();
    return *packed;
}

const TTables& Tables() {
    static const TTables tables;
    return tables;
}

} // namespace

// Requires at < s.size(). On failure it moves on by one byte only, so loops always advance, and
// callers can tell the error from a real U+FFFD, which takes three bytes.
char32_t NextChar(std::string_view s, size_t& at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b = byte(at);
    if (b < 0x80) {
        ++at;
        return b;
    }
    const size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (length == 0 || at + length > s.size()) {
        ++at;
        return U'\uFFFD';
    }
    // The mask keeps the lead byte's payload: for D0 96 it is 0x1F, giving 0x10, and the next byte
    // makes it (0x10 << 6) | 0x16 = U+0416.
    char32_t c = b & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return U'\uFFFD';
        }
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    // Smallest character for each length; a lower value is an overlong form, such as E0 80 80 for
    // zero.
    static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
        ++at;
        return U'\uFFFD';
    }
    at += length;
    return c;
}

// Expects a code point that is no surrogate; the value is written without a check.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

QString ToQt(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string FromQt(const QString& text) {
    return text.toUtf8().toStdString();
}

std::string FromWin1251(std::string_view bytes) {
    const TTables& t = Tables();
    std::string out;
    // Two bytes suit Cyrillic letters; signs such as the long dash take three, so this is only an
    // estimate.
    out.reserve(bytes.size() * 2);
    for (const char byte : bytes)
        AppendUtf8(out, t.unicode[static_cast<unsigned char>(byte)]);
    return out;
}

// On failure out keeps its old content, since the result is built aside and moved in at the end.
bool ToWin1251(std::string_view utf8, std::string& out) {
    const auto& bytes = *Tables().bytes;
    std::string converted;
    converted.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        const size_t from = at;
        const char32_t c = NextChar(utf8, at);
        // A broken sequence is no character that could be stored.
        const bool broken = c == U'\uFFFD' && utf8.substr(from, at - from) != "\xEF\xBF\xBD";
        // The range test comes before the look-up because the table ends at 0xFFFF.
        if (broken || c > 0xFFFF || bytes[c] < 0) return false;
        converted += static_cast<char>(bytes[c]);
    }
    out = std::move(converted);
    return true;
}

std::string ToWin1251Lossy(std::string_view utf8) {
    const auto& bytes = *Tables().bytes;
    std::string out;
    out.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        const char32_t c = NextChar(utf8, at);
        out += c <= 0xFFFF && bytes[c] >= 0 ? static_cast<char>(bytes[c]) : '?';
    }
    return out;
}

// Each missing character is listed once, in order of first appearance: "a→b→" gives "→".
std::string NotInWin1251(std::string_view utf8) {
    const auto& bytes = *Tables().bytes;
    std::string found;
    for (size_t at = 0; at < utf8.size();) {
        const size_t from = at;
        const char32_t c = NextChar(utf8, at);
        if (c <= 0xFFFF && bytes[c] >= 0) continue;
        const std::string_view one = utf8.substr(from, at - from);
        if (found.find(one) == std::string::npos) found += one;
    }
    return found;
}

bool IsValidUtf8(std::string_view bytes) {
    for (size_t at = 0; at < bytes.size();) {
        const size_t from = at;
        // U+FFFD written out as EF BF BD is legitimate text; only the one NextChar substitutes
        // means failure.
        if (NextChar(bytes, at) == U'\uFFFD' && bytes.substr(from, at - from) != "\xEF\xBF\xBD")
            return false;
    }
    return true;
}

bool IsAscii(std::string_view bytes) {
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Counts code points, so a combining mark counts separately, and so does each byte NextChar steps
// over as broken.
size_t CharCount(std::string_view utf8) {
    size_t count = 0;
    for (size_t at = 0; at < utf8.size(); ++count)
        NextChar(utf8, at);
    return count;
}

// The result is a view into the argument's memory and ends between characters; a count beyond the
// end gives the whole text.
std::string_view LeftChars(std::string_view utf8, size_t count) {
    size_t at = 0;
    for (size_t n = 0; n < count && at < utf8.size(); ++n)
        NextChar(utf8, at);
    return utf8.substr(0, at);
}

// Qt's full string mapping may change the length (ß becomes SS) and keeps Ё, unlike FoldChar,
// which maps one character to one.
std::string Upper(std::string_view utf8) {
    return FromQt(ToQt(utf8).toUpper());
}

std::string Lower(std::string_view utf8) {
    return FromQt(ToQt(utf8).toLower());
}

char32_t FoldChar(char32_t c) {
    if (c < 0x10000) return (*Tables().fold)[c];
    return QChar::toUpper(c);
}

void AppendFoldedCode(std::string& out, char32_t folded) {
    const TTables& t = Tables();
    if (folded < 0x10000) {
        const short byte = (*t.bytes)[folded];
        // The check back through ofSingle rejects bytes without a code of their own: their single
        // is 0, and ofSingle[0] is character 0. It also rejects an ASCII small letter whose code
        // was given away.
        if (byte >= 0 && t.ofSingle[t.single[size_t(byte)]] == folded) {
            out += char(t.single[size_t(byte)]);
            return;
        }
    }
    // Takes the remainder itself, so callers pass plain quotients. Ω (937) becomes C0 D8 F1: 937 /
    // 3136 = 0, 937 / 56 = 16, remainder 41.
    const auto trail = [&](char32_t digit) { out += char(TrailBase + digit % Trails); };
    if (folded < ShortCodes) {
        out += char(ShortLead + folded / (Trails * Trails));
        trail(folded / Trails);
        trail(folded);
        return;
    }
    out += char(LongLead);
    trail(folded / (Trails * Trails * Trails));
    trail(folded / (Trails * Trails));
    trail(folded / Trails);
    trail(folded);
}

void AppendFolded(std::string& out, std::string_view utf8) {
    const TTables& t = Tables();
    out.reserve(out.size() + utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[at]);
        if (b < 0x80) {
            // Shortcut for ASCII; it must give the same bytes as the fold table and
            // AppendFoldedCode would.
            out += char(b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b);
            ++at;
            continue;
        }
        const char32_t c = NextChar(utf8, at);
        AppendFoldedCode(out, c < 0x10000 ? char32_t((*t.fold)[c]) : QChar::toUpper(c));
    }
}

// The position must be the first byte of a code; length may be null. For C0 D8 F1 the digits give
// (0 * 56 + 16) * 56 + 41 = 937.
char32_t FoldedAt(std::string_view folded, size_t at, size_t* length) {
    const auto b = static_cast<unsigned char>(folded[at]);
    if (b < ShortLead) {
        if (length) *length = 1;
        return Tables().ofSingle[b];
    }
    const size_t trails = b == LongLead ? 4 : 2;
    char32_t c = b == LongLead ? 0 : b - ShortLead;
    for (size_t i = 1; i <= trails && at + i < folded.size(); ++i)
        c = c * Trails + (static_cast<unsigned char>(folded[at + i]) - TrailBase);
    // The full code length is reported even if the string ends inside the code, so at + length may
    // pass the end.
    if (length) *length = trails + 1;
    return c;
}

uint32_t PackedFold(char16_t c) {
    return Packed()[c];
}

char32_t UsualOriginal(char32_t folded) {
    if (folded < 0x10000) return (*Tables().usual)[folded];
    // Same fold-back test as in the usual table, done directly because the tables stop at 0xFFFF.
    const char32_t lower = QChar::toLower(folded);
    return FoldChar(lower) == folded ? lower : folded;
}

bool IsBlank(char32_t c) {
    return QChar::isSpace(c);
}

// Counts UTF-16 units, as QString does: two for a character above 0xFFFF. The bytes limit must not
// exceed the folded size; a code that starts before it is counted whole.
int FoldedUnits(std::string_view folded, size_t bytes) {
    int units = 0;
    for (size_t at = 0; at < bytes;) {
        size_t length = 1;
        units += FoldedAt(folded, at, &length) > 0xFFFF ? 2 : 1;
        at += length;
    }
    return units;
}

} // namespace codec
