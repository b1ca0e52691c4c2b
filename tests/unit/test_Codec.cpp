// The code page tables against Qt's own converter, character by character, and the folded form
// of searching against upper-casing whole texts.
#include "codec/Codec.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

std::string AllBytes() {
    std::string bytes;
    for (int byte = 0; byte < 256; ++byte)
        bytes += static_cast<char>(byte);
    return bytes;
}

// The folding searching promises, done on whole texts by Qt.
QString Reference(const QString& text) {
    return text.toUpper().replace(QChar(0x401), QChar(0x415));
}

std::string Folded(const QString& text) {
    std::string out;
    codec::AppendFolded(out, codec::FromQt(text));
    return out;
}

} // namespace

TEST(Win1251, EveryByteDecodesAsQtDecodesItAndComesBack) {
    const std::string bytes = AllBytes();
    QStringDecoder decoder("windows-1251");
    const QString expected = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    EXPECT_EQ(codec::ToQt(codec::FromWin1251(bytes)), expected);
    std::string back;
    ASSERT_TRUE(codec::ToWin1251(codec::FromWin1251(bytes), back));
    EXPECT_EQ(back, bytes);
}

// Surrogates stand for characters beyond the code page: refused (Qt's converter would keep a
// trailing high one back for a next piece of text, and so drop it).
TEST(Win1251, EveryCharacterEncodesAsQtEncodesIt) {
    for (char32_t code = 0; code < 0x10000; ++code) {
        if (QChar::isSurrogate(code)) {
            std::string out;
            // UTF-8 cannot carry a lone surrogate: its bytes are no character to store.
            const std::string bytes = {char(0xED), char(0xA0 | ((code >> 6) & 0x1F)),
                                       char(0x80 | (code & 0x3F))};
            ASSERT_FALSE(codec::ToWin1251(bytes, out));
            continue;
        }
        const QString one = QString::fromUcs4(&code, 1);
        QStringEncoder encoder("windows-1251");
        const QByteArray expected = encoder.encode(one);
        std::string out = "untouched";
        const bool held = codec::ToWin1251(codec::FromQt(one), out);
        ASSERT_EQ(held, !encoder.hasError()) << "U+" << std::hex << unsigned(code);
        if (held)
            ASSERT_EQ(out, expected.toStdString()) << "U+" << std::hex << unsigned(code);
        else
            ASSERT_EQ(out, "untouched");
    }
    std::string out = "untouched";
    EXPECT_FALSE(codec::ToWin1251("\xF0\x9F\x98\x80", out)); // beyond the basic plane
    EXPECT_EQ(out, "untouched");
}

TEST(Win1251, LossyConversionMarksWhatTheCodePageLacks) {
    EXPECT_EQ(codec::ToWin1251Lossy("Жук 中 ok"), codec::ToWin1251Lossy("Жук ") + "? ok");
    EXPECT_EQ(codec::NotInWin1251("Übung — x² ≤ √2·π, № 5, café ü"), "Ü²≤√πéü");
    EXPECT_EQ(codec::NotInWin1251("«Ёлка» № 5 — §1 ±"), "");
}

TEST(Utf8, CharactersAreCountedAndCutWhole) {
    const struct {
        const char* text;
        size_t chars;
        size_t left3;
    } cases[] = {
        {"abc", 3, 3}, {"жук", 3, 6}, {"x²≤", 3, 6}, {"😀😀ab", 4, 9}, {"", 0, 0}, {"\xD0", 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(codec::CharCount(c.text), c.chars) << c.text;
        EXPECT_EQ(codec::LeftChars(c.text, 3).size(), c.left3) << c.text;
    }
    EXPECT_TRUE(codec::IsValidUtf8("Ә ₂ → 😀"));
    EXPECT_FALSE(codec::IsValidUtf8("\xC0\xAF"));     // an overlong form
    EXPECT_FALSE(codec::IsValidUtf8("\xE6\xF0\xEA")); // "жук" in Windows-1251
}

// Two characters fold alike exactly when their upper cases (Ё as Е) are alike: over every
// character of Windows-1251 and the letters of the alphabets a school writes.
TEST(SearchFolding, SameClassesAsUnicodeUpperCaseWithYoAsYe) {
    std::vector<char32_t> characters;
    const std::string bytes = AllBytes();
    for (const char32_t c : codec::ToQt(codec::FromWin1251(bytes)).toUcs4())
        characters.push_back(c);
    for (const char32_t c :
         QStringLiteral("ÄÖÜäöüßÉÈÀÇŒéèàçœӘӨҮҖҢҺәөүҗңһҒҘҠҪғҙҡҫΩωΣσςπ×÷≤√∞²₂→").toUcs4())
        characters.push_back(c);
    characters.push_back(U'\U0001D400'); // beyond the basic plane
    characters.push_back(U'\U00010428'); // a small letter whose capital is there too
    characters.push_back(U'\U00010400');
    for (const char32_t a : characters) {
        const QString qa = QString::fromUcs4(&a, 1);
        EXPECT_EQ(codec::IsBlank(a), qa.at(0).isSpace()) << unsigned(a);
        for (const char32_t b : characters) {
            const QString qb = QString::fromUcs4(&b, 1);
            ASSERT_EQ(Folded(qa) == Folded(qb), Reference(qa) == Reference(qb))
                << unsigned(a) << " " << unsigned(b);
        }
    }
}

// The folded form finds whole characters only: no code is found inside another.
TEST(SearchFolding, FindsOnlyWholeCharacters) {
    const struct {
        const char* text;
        const char* word;
        bool found;
    } cases[] = {
        {"Übung", "üB", true}, {"ӘЛЕМ", "әлем", true},   {"x² ≤ √2", "≤ √", true},
        {"Ёлка", "ел", true},  {"H₂SO₄", "h₂so₄", true}, {"Ωμ", "ωΜ", true},
        {"中文", "文", true},  {"∞", "8", false},        {"√", "V", false},
        {"ü", "u", false},     {"文", "中", false},      {"𝐀", "𝐀", true},
    };
    for (const auto& c : cases) {
        std::string text;
        std::string word;
        codec::AppendFolded(text, c.text);
        codec::AppendFolded(word, c.word);
        EXPECT_EQ(text.find(word) != std::string::npos, c.found) << c.text << " " << c.word;
    }
    // Every start byte of a code is met only where a character starts.
    std::string all;
    const std::string text = "aЖ√ü中𝐀";
    codec::AppendFolded(all, text);
    size_t starts = 0;
    for (size_t at = 0; at < all.size(); ++starts) {
        size_t length = 0;
        codec::FoldedAt(all, at, &length);
        at += length;
    }
    EXPECT_EQ(starts, codec::CharCount(text));
    EXPECT_EQ(codec::FoldedUnits(all, all.size()), codec::ToQt(text).size());
}

// Cyrillic takes one byte a character, as before.
TEST(SearchFolding, Windows1251CharactersTakeOneByte) {
    const std::string bytes = AllBytes();
    std::string folded;
    codec::AppendFolded(folded, codec::FromWin1251(bytes));
    // U+00B5 MICRO SIGN folds to the Greek capital Mu, which the code page lacks.
    EXPECT_EQ(folded.size(), bytes.size() + 2);
    for (size_t at = 0, n = 0; at < folded.size(); ++n) {
        size_t length = 0;
        const char32_t c = codec::FoldedAt(folded, at, &length);
        // What the index gives back for a folded character folds to it again.
        EXPECT_EQ(codec::FoldChar(codec::UsualOriginal(c)), c) << n;
        at += length;
    }
}

// The packed table the index folds by says what the functions say, for every character of the
// basic plane.
TEST(SearchFolding, PackedTableAgreesWithTheFunctions) {
    for (char32_t c = 0; c < 0x10000; ++c) {
        const uint32_t packed = codec::PackedFold(char16_t(c));
        const char32_t folded = codec::FoldChar(c);
        std::string code;
        codec::AppendFoldedCode(code, folded);
        const uint32_t bytes = (packed >> 24) & 3;
        ASSERT_EQ(bytes, code.size() <= 3 ? code.size() : 0) << unsigned(c);
        for (uint32_t i = 0; i < bytes; ++i)
            ASSERT_EQ(char((packed >> (8 * i)) & 0xFF), code[i]) << unsigned(c);
        ASSERT_EQ((packed & codec::PackedUsual) != 0, codec::UsualOriginal(folded) == c)
            << unsigned(c);
    }
}
