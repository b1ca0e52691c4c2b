#include "uKvCSV.h"

#include "codec/Win1251.h"
#include "core/Assertion.h"

#include <string_view>

TKvCSVUtils CSVUtils;

namespace {

// Blanks, tabs, line breaks and the other control characters. Windows-1251 letters lie above
// 127, so the byte is compared unsigned.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view Trim(std::string_view s) {
    size_t first = 0;
    while (first < s.size() && IsBlank(s[first]))
        ++first;
    size_t last = s.size();
    while (last > first && IsBlank(s[last - 1]))
        --last;
    return s.substr(first, last - first);
}

// The text of a quoted field: every pair of quote characters becomes one.
std::string Unquote(std::string_view inner, char quote) {
    std::string field;
    field.reserve(inner.size());
    for (size_t i = 0; i < inner.size(); ++i) {
        field.push_back(inner[i]);
        if (inner[i] == quote && i + 1 < inner.size() && inner[i + 1] == quote)
            ++i;
    }
    return field;
}

// Where the quoted field opening at s[0] closes, or npos. A field closes at the first quote that
// stands right before a delimiter after an even run of quotes (a doubled quote is text), or else
// at a quote ending s. Strict: that last quote counts only after an even run too, as the writer
// leaves it; a line that ends in the middle of a doubled quote is still inside the field.
size_t ClosingQuote(std::string_view s, char delimiter, char quote, bool strict) {
    size_t run = 0; // quotes right before the current character, the opening one not counted
    for (size_t j = 1; j < s.size(); ++j) {
        if (s[j] != quote) {
            run = 0;
            continue;
        }
        if (j + 1 < s.size() && s[j + 1] == delimiter && run % 2 == 0)
            return j;
        ++run;
    }
    const size_t last = s.size() - 1;
    if (last > 0 && s[last] == quote && (!strict || (run - 1) % 2 == 0))
        return last;
    return std::string_view::npos;
}

// Takes the next field of s from pos and moves pos past it and the delimiter that ends it.
// False (pos unchanged) when a quoted field does not close within s.
bool TakeField(std::string_view s, size_t& pos, char delimiter, char quote, bool strict,
               std::string* field) {
    if (s[pos] == delimiter) {
        if (field)
            field->clear();
        ++pos;
        return true;
    }
    if (s[pos] == quote) {
        const std::string_view rest = s.substr(pos);
        const size_t close = ClosingQuote(rest, delimiter, quote, strict);
        if (close == std::string_view::npos)
            return false;
        if (field)
            *field = Unquote(rest.substr(1, close - 1), quote);
        pos += close + 1 < rest.size() ? close + 2 : close + 1;
        return true;
    }
    const size_t end = s.find(delimiter, pos);
    if (end == std::string_view::npos) {
        if (field)
            field->assign(s.substr(pos));
        pos = s.size();
    } else {
        if (field)
            field->assign(s.substr(pos, end - pos));
        pos = end + 1;
    }
    return true;
}

// Whether the (trimmed) line ends inside a quoted field, so that the next line continues it.
bool EndsInsideQuotedField(std::string_view line, char delimiter, char quote) {
    size_t pos = 0;
    while (pos < line.size())
        if (!TakeField(line, pos, delimiter, quote, true, nullptr))
            return true;
    return false;
}

} // namespace

std::string CSVQuote(const std::string& text, char delimiter, char quote) {
    bool quoted = text.empty() || IsBlank(text.front()) || IsBlank(text.back());
    std::string field;
    field.reserve(text.size() + 2);
    for (char c : text) {
        if (c == quote || c == delimiter || c == '\r' || c == '\n')
            quoted = true;
        if (c == quote)
            field.push_back(quote);
        field.push_back(c);
    }
    if (quoted)
        return quote + field + quote;
    return field;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    size_t size = 0;
    for (const std::string& line : lines)
        size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

int TKvCSV::TakeLine(const std::vector<std::string>& lines, int index, char delimiter,
                     std::string& line) const {
    line = lines.at(size_t(index));
    int next = index + 1;
    while (next < int(lines.size()) && EndsInsideQuotedField(Trim(line), delimiter, Quote)) {
        line += "\r\n";
        line += lines[size_t(next)];
        ++next;
    }
    return next;
}

bool TKvCSV::Parse(const std::vector<std::string>& lines, char delimiter) {
    std::string raw;
    for (int i = 0; i < int(lines.size());) {
        const int lineIndex = i;
        i = TakeLine(lines, i, delimiter, raw);
        const std::string_view line = Trim(raw);
        if (line.empty())
            continue;
        if (SkipDelimiterLines) {
            std::string rest;
            for (char c : raw)
                if (c != delimiter)
                    rest.push_back(c);
            if (Trim(rest).empty())
                continue;
        }
        size_t pos = 0;
        std::string field;
        for (int fieldIndex = 0; pos < line.size(); ++fieldIndex) {
            if (!TakeField(line, pos, delimiter, Quote, false, &field)) {
                static const std::string message =
                    win1251::FromUtf8("Некорректное завершение CSV-строки: ");
                KV_ASSERTION_FAILED(message + std::string(line.substr(pos)));
            }
            if (OnField && !OnField(field, fieldIndex, lineIndex, fieldIndex == 0))
                break;
        }
    }
    return true;
}

void TKvCSVUtils::Split(const std::string& text, std::vector<std::string>& Fields,
                        char delimiter) {
    struct Reset {
        std::vector<std::string>*& fields;
        ~Reset() { fields = nullptr; }
    } reset{FFields};
    FFields = &Fields;
    TKvCSV reader;
    reader.OnField = [this](const std::string& field, int fieldIndex, int lineIndex, bool first) {
        return DoField(field, fieldIndex, lineIndex, first);
    };
    reader.Parse(SplitLines(text), delimiter);
}

bool TKvCSVUtils::DoField(const std::string& field, int, int, bool first) {
    if (first)
        FFields->clear();
    FFields->push_back(field);
    return true;
}
