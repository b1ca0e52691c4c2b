// The code page tables against Qt's own converter, character by character, and the case classes
// against upper-casing whole texts.
#include "codec/Win1251.h"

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

} // namespace

TEST(Win1251, EveryByteDecodesAsQtDecodesItAndComesBack) {
    const std::string bytes = AllBytes();
    QStringDecoder decoder("windows-1251");
    const QString expected = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    EXPECT_EQ(win1251::ToUnicode(bytes), expected);
    std::string back;
    ASSERT_TRUE(win1251::FromUnicode(win1251::ToUnicode(bytes), back));
    EXPECT_EQ(back, bytes);
}

// Surrogates stand for characters beyond the code page: refused (Qt's converter would keep a
// trailing high one back for a next piece of text, and so drop it).
TEST(Win1251, EveryUtf16UnitEncodesAsQtEncodesIt) {
    for (int code = 0; code < 0x10000; ++code) {
        if (QChar::isSurrogate(char32_t(code))) {
            std::string out;
            ASSERT_FALSE(win1251::FromUnicode(QString{QChar(char16_t(code))}, out));
            continue;
        }
        const QString one{QChar(char16_t(code))};
        QStringEncoder encoder("windows-1251");
        const QByteArray expected = encoder.encode(one);
        std::string out = "untouched";
        const bool held = win1251::FromUnicode(one, out);
        ASSERT_EQ(held, !encoder.hasError()) << "U+" << std::hex << code;
        if (held)
            ASSERT_EQ(out, expected.toStdString()) << "U+" << std::hex << code;
        else
            ASSERT_EQ(out, "untouched");
    }
}

TEST(Win1251, LossyConversionMarksWhatTheCodePageLacks) {
    EXPECT_EQ(win1251::FromUnicodeLossy(QString::fromUtf8("Жук 中 ok")),
              win1251::FromUtf8("Жук ") + "? ok");
}

// Searching the case classes finds exactly what searching the upper-case texts finds.
TEST(Win1251, UpperClassesMatchWhereUpperCaseTextsDo) {
    const std::string bytes = AllBytes();
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            const std::string x(1, bytes[size_t(a)]);
            const std::string y(1, bytes[size_t(b)]);
            std::string cx;
            std::string cy;
            win1251::AppendUpperClasses(cx, x);
            win1251::AppendUpperClasses(cy, y);
            const bool sameUpper =
                win1251::ToUnicode(x).toUpper() == win1251::ToUnicode(y).toUpper();
            ASSERT_EQ(cx == cy, sameUpper) << a << " " << b;
        }
    std::string text = "prefix:";
    win1251::AppendUpperClasses(text, win1251::FromUtf8("Ёлка Alpha"));
    std::string wanted;
    win1251::AppendUpperClasses(wanted, win1251::FromUtf8("ЁЛКА aLPHA"));
    EXPECT_EQ(text.substr(0, 7), "prefix:");
    EXPECT_EQ(text.substr(7), wanted);
}
