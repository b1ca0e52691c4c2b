// The delimiter-separated codec: quoting, line cutting and reading lines back into fields.
#include "codec/Codec.h"
#include "core/Assertion.h"
#include "uKvCSV.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using Fields = std::vector<std::string>;

// The bytes pass through unchanged, so a Cyrillic input and its expected value hold the same UTF-8
// as the literals they are written from.
std::string W(const char* utf8) {
    return std::string(utf8);
}

// One row of the quoting table. The name is only printed on failure, and the quote character is no
// column because the loop passes the double quote for all rows.
struct QuoteCase {
    const char* name;
    std::string text;
    char delimiter;
    std::string written;
};

// Fields read from a text: either the fields, or the malformed rest of the line the error names.
struct SplitCase {
    const char* name;
    std::string text;
    char delimiter;
    Fields fields;
    // Null, the default for rows that leave it out, means the text must split into the fields
    // column. Otherwise the split must throw, and the fields column is not looked at.
    const char* malformedRest = nullptr;
};

} // namespace

TEST(CSVQuote, Table) {
    // A field is written bare unless it is empty, holds the quote, the delimiter, CR or LF, or has
    // a blank or control character at either end. Those are the cases in which the reader would
    // trim it, cut it or lose it. A blank in the middle needs no quotes.
    const QuoteCase cases[] = {
        {"plain", "abc", '\t', "abc"},
        {"empty is quoted so that it keeps its place", "", '\t', "\"\""},
        {"quote doubled", "a\"b", '\t', "\"a\"\"b\""},
        {"lone quote", "\"", '\t', "\"\"\"\""},
        {"delimiter", "a\tb", '\t', "\"a\tb\""},
        {"carriage return", "a\rb", '\t', "\"a\rb\""},
        {"line feed", "a\nb", '\t', "\"a\nb\""},
        {"line break", "a\r\nb", '\t', "\"a\r\nb\""},
        {"leading blank", " a", '\t', "\" a\""},
        {"trailing blank", "a ", '\t', "\"a \""},
        {"leading tab", "\ta", '\t', "\"\ta\""},
        {"control character at the end", "a\x01", '\t', "\"a\x01\""},
        {"blanks only", "  ", '\t', "\"  \""},
        {"blank inside stays unquoted", "a b", '\t', "a b"},
        {"Cyrillic letters are not blanks", W("моя Ярославль"), '\t', W("моя Ярославль")},
        {"other delimiter", "a;b", ';', "\"a;b\""},
        {"tab inside is plain text with another delimiter", "a\tb", ';', "a\tb"},
    };
    for (const QuoteCase& c : cases)
        EXPECT_EQ(CSVQuote(c.text, c.delimiter, '"'), c.written) << c.name;
    // The doubling follows the parameter: a'b becomes 'a''b', while a double quote has no special
    // role in this call.
    EXPECT_EQ(CSVQuote("a'b", ';', '\''), "'a''b'") << "the quote character is a parameter";
}

TEST(CSVSplit, Table) {
    // Blanks, tabs included, are trimmed off the line before fields are cut. That is why an outer
    // tab gives no empty field but an outer semicolon does: ";a;;b;" yields "", "a", "", "b". The
    // delimiter at the very end opens no further field, so an empty last field survives only when
    // it is quoted.
    const SplitCase cases[] = {
        {"plain", "a\tb\tc", '\t', {"a", "b", "c"}},
        {"leading tab is trimmed away", "\ta\tb", '\t', {"a", "b"}},
        {"trailing empty field is trimmed away", "a\tb\t", '\t', {"a", "b"}},
        {"blanks at the ends are trimmed", "  a\tb  \r", '\t', {"a", "b"}},
        {"semicolon: empty first and middle, none last", ";a;;b;", ';', {"", "a", "", "b"}},
        {"quoted empty fields keep their places", "\"\"\t100\t0\t1\t\"\"", '\t',
         {"", "100", "0", "1", ""}},
        {"four quotes are one quote", "\"\"\"\"", '\t', {"\""}},
        {"quoted delimiter", "\"a\tb\"\tc", '\t', {"a\tb", "c"}},
        {"quoted carriage return is a line break", "\"a\rb\"", '\t', {"a\r\nb"}},
        {"quoted last field", "x\t\"a\"\"b\"", '\t', {"x", "a\"b"}},
        {"quote inside an unquoted field is text", "a\"b\tc\"", '\t', {"a\"b", "c\""}},
        {"text after a closing quote stays in the field", "\"ab\"cd\"\tx", '\t',
         {"ab\"cd", "x"}},
        {"doubled quote before a delimiter does not close", "\"a\"\"\tb\"", '\t', {"a\"\tb"}},
        {"Cyrillic at the ends is kept", W("яблоко\tя"), '\t', {W("яблоко"), W("я")}},
        {"the last line with fields wins", "a\tb\r\nc\r\n\r\n", '\t', {"c"}},
        {"quoted field over two lines", "\"a\r\nb\"\tc", '\t', {"a\r\nb", "c"}},
        {"a lone line feed inside comes back as CR LF", "\"a\nb\"\tc", '\t', {"a\r\nb", "c"}},
        {"an empty line inside a quoted field", "\"a\r\n\r\nb\"", '\t', {"a\r\n\r\nb"}},
        {"blanks around an inner break are kept", "\"a \r\n b\"", '\t', {"a \r\n b"}},
        {"a line ending in a doubled quote continues", "\"say \"\"hi\"\"\r\nbye\"", '\t',
         {"say \"hi\"\r\nbye"}},
        {"blanks after a closing quote do not continue the field", "\"abc\"  \r\nx\ty", '\t',
         {"x", "y"}},
        {"a closing quote before a trailing tab ends the line", "a\t\"b\"\t\r\nx", '\t', {"x"}},
        {"a last line ending in an odd run reads as before", "\"abc\"\"", '\t', {"abc\""}},
        {"line breaks end unquoted fields", "a\tb\rc\td", '\t', {"c", "d"}},
        {"unclosed quoted field", "\"ab\"cd\tx", '\t', {}, "\"ab\"cd\tx"},
        {"lone quote as the last field", "a\t\"", '\t', {}, "\""},
        {"unclosed up to the end of the text", "\"x\"\r\n\"y\r\nz", '\t', {}, "\"y\r\nz"},
    };
    for (const SplitCase& c : cases) {
        // The old content must vanish when a line with fields is read. Split replaces the list
        // with each such line and does not append, so a text of several lines leaves only the last
        // one.
        Fields fields{"stale"};
        if (c.malformedRest) {
            try {
                CSVUtils.Split(c.text, fields, c.delimiter);
                // Reached only when Split returned normally. Without this line a malformed text
                // that was accepted would pass the test unnoticed.
                ADD_FAILURE() << c.name << ": no error";
            } catch (const EAssertionFailed& e) {
                // Only the start of the message is compared, up to the opening parenthesis. The
                // rest it must name begins at the bad field, not at the line: for a, tab, lone
                // quote it is just the quote. It also runs on over the joined lines, as in the row
                // that ends with y, CR LF, z.
                const std::string expected = W("Некорректное завершение CSV-строки: ") +
                                             c.malformedRest + " (";
                EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << c.name;
            }
        } else {
            CSVUtils.Split(c.text, fields, c.delimiter);
            EXPECT_EQ(fields, c.fields) << c.name;
        }
    }
}

TEST(CSVSplit, TextWithoutFieldsLeavesTheListUntouched) {
    // Each text is nothing but blanks, tabs and line breaks. No line gives a field, so nothing
    // replaces the list, and a caller that reuses a list still sees its earlier content after such
    // a text.
    for (const char* text : {"", "\r\n", " \t \t", "\t\t\r\n\t"}) {
        Fields fields{"keep"};
        CSVUtils.Split(text, fields, '\t');
        EXPECT_EQ(fields, Fields{"keep"}) << '[' << text << ']';
    }
}

TEST(CSVSplit, FieldsReadBeforeAMalformedLineStay) {
    Fields fields;
    // The first line is complete and is stored before the open quote on the second is found, so
    // the exception does not roll the list back.
    EXPECT_THROW(CSVUtils.Split("x\ty\r\n\"bad", fields, '\t'), EAssertionFailed);
    // The extra parentheses keep the macro from taking the comma inside the braces as an argument
    // separator.
    EXPECT_EQ(fields, (Fields{"x", "y"}));
}

// Whatever the writer quotes, the reader gives back unchanged, line breaks included.
TEST(CSVRoundTrip, WrittenFieldsReadBackUnchanged) {
    const Fields samples[] = {
        {"", "100", "", "1", ""},
        {" lead", "trail ", "\tboth\t", "a\tb", "\""},
        {"\"\"", "say \"hi\"", "\"quoted\"", "end\"", "\"\t\""},
        {W("Раздел «Алгебра»"), W("Описание\r\nв две строки"), "x\r\n", "\r\ny", "a\r\n\r\nb"},
        {"ends with quote\"\r\nnext", "\"\"\r\n\"\"", " \r\n ", "\x01", "tail"},
    };
    for (const Fields& sample : samples) {
        std::string line;
        // The delimiter goes between fields only, and each field is quoted on its own. The first
        // sample is therefore written with "" at both ends, which keeps the empty fields from
        // being trimmed away.
        for (size_t i = 0; i < sample.size(); ++i)
            line += (i ? "\t" : "") + CSVQuote(sample[i], '\t', '"');
        // Through the clipboard: joined with CR LF and cut into lines again.
        Fields lines = SplitLines(JoinLines({line}));
        std::string text;
        TKvCSV reader;
        // A field with line breaks is spread over several entries of the list, and TakeLine must
        // join them all into one text. The fourth sample holds five breaks, so it arrives as six
        // lines and the result must be 6. A smaller number would mean that the reader took a break
        // inside quotes for the end of the record.
        EXPECT_EQ(reader.TakeLine(lines, 0, '\t', text), int(lines.size()));
        Fields fields;
        CSVUtils.Split(text, fields, '\t');
        EXPECT_EQ(fields, sample);
    }
}

TEST(CSVParse, ReportsFieldAndLineIndexesAndJoinsOpenFields) {
    using Report = std::tuple<std::string, int, int, bool>;
    std::vector<Report> reports;
    TKvCSV reader;
    reader.OnField = [&](const std::string& f, int field, int line, bool first) {
        reports.emplace_back(f, field, line, first);
        return true;
    };
    EXPECT_TRUE(reader.Parse({"\"a", "b\"\tc", "", "d"}, '\t'));
    EXPECT_EQ(reports, (std::vector<Report>{{"a\r\nb", 0, 0, true},
                                            {"c", 1, 0, false},
                                            {"d", 0, 3, true}}));
}

TEST(CSVParse, FalseFromTheEventSkipsTheRestOfTheLine) {
    std::vector<std::string> seen;
    TKvCSV reader;
    reader.OnField = [&](const std::string& f, int field, int, bool) {
        seen.push_back(f);
        // The answer is used after the field has been handed over, so "b" with index 1 is still
        // seen and only "c" is dropped. The next line starts afresh.
        return field < 1;
    };
    reader.Parse({"a\tb\tc", "d\te\tf"}, '\t');
    EXPECT_EQ(seen, (Fields{"a", "b", "d", "e"}));
}

TEST(CSVParse, DelimiterLinesGiveFieldsOnlyWhenNotSkipped) {
    Fields seen;
    TKvCSV reader;
    reader.OnField = [&](const std::string& f, int, int, bool) {
        seen.push_back(f);
        return true;
    };
    // With the default setting a line of delimiters and blanks alone raises no event at all.
    reader.Parse({" ; ;", ";;"}, ';');
    EXPECT_TRUE(seen.empty());
    reader.SkipDelimiterLines = false;
    // Two delimiters give two empty fields, not three, because nothing follows the last one.
    reader.Parse({";;"}, ';');
    EXPECT_EQ(seen, (Fields{"", ""}));
}

TEST(CSVLines, SplitAndJoin) {
    // CR, LF and CR LF each count as one break, whereas LF followed by CR is two. A break at the
    // end closes its line without opening another, and blanks and tabs are left alone because
    // trimming is the field reader's work.
    const std::pair<std::string, Fields> cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"\r\n", {""}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc\r\n\r\nd", {"a", "b", "c", "", "d"}},
        {"a\n\r", {"a", ""}},
        {"\t\tx\t\r\n", {"\t\tx\t"}},
    };
    for (const auto& [text, lines] : cases)
        EXPECT_EQ(SplitLines(text), lines) << '[' << text << ']';
    // Each line gets its CR LF, the last one too, so splitting the result gives the same list back
    // without an extra empty line.
    EXPECT_EQ(JoinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
    EXPECT_EQ(JoinLines({}), "");
}
