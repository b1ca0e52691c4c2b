#include "uKvCSV.h"

#include "codec/Codec.h"
#include "core/Assertion.h"

#include <string_view>

TKvCSVUtils CSVUtils;

namespace {

// Blanks, tabs, line breaks and the other control characters. The bytes of UTF-8's longer
// characters lie above 127, so the byte is compared unsigned.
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

// Where the quoted field opening at s[0] closes, or npos: at the first quote that stands right
// before a delimiter after an even run of quotes (a doubled quote is text), or else at a quote
// ending s.
size_t ClosingQuote(std::string_view s, char delimiter, char quote) {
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
    if (last > 0 && s[last] == quote)
        return last;
    return std::string_view::npos;
}

// Takes the next field of s from pos and moves pos past it and the delimiter that ends it.
// False (pos unchanged) when a quoted field does not close within s.
bool TakeField(std::string_view s, size_t& pos, char delimiter, char quote,
               std::string& field) {
    if (s[pos] == delimiter) {
        field.clear();
        ++pos;
        return true;
    }
    if (s[pos] == quote) {
        const std::string_view rest = s.substr(pos);
        const size_t close = ClosingQuote(rest, delimiter, quote);
        if (close == std::string_view::npos)
            return false;
        field = Unquote(rest.substr(1, close - 1), quote);
        pos += close + 1 < rest.size() ? close + 2 : close + 1;
        return true;
    }
    const size_t end = s.find(delimiter, pos);
    if (end == std::string_view::npos) {
        field.assign(s.substr(pos));
        pos = s.size();
    } else {
        field.assign(s.substr(pos, end - pos));
        pos = end + 1;
    }
    return true;
}

// Follows the fields of a line that grows by whole physical lines and tells whether it ends
// inside a quoted field, going on from where it stopped, so that joining many lines costs one
// pass over them. It reads as the reader does, on the line trimmed at both ends, with one
// difference: a quote ending the line closes the field only after an even run of quotes, as the
// writer leaves it; after an odd run the line broke inside the field right after a doubled
// quote. The front trim is done here; a closing quote that only the end trim would make the last
// character is found as the field's last character above code 32.
class TOpenFieldScanner {
public:
    TOpenFieldScanner(char delimiter, char quote) : FDelimiter(delimiter), FQuote(quote) {}

    bool EndsOpen(const std::string& line) {
        for (; FNext < line.size(); ++FNext) {
            const char c = line[FNext];
            switch (FState) {
            case State::Front:
                if (IsBlank(c))
                    break;
                FState = State::FieldStart;
                [[fallthrough]];
            case State::FieldStart:
                if (c == FQuote) {
                    FState = State::Quoted;
                    FOpening = FLastText = FNext;
                    FRun = 0;
                } else if (c != FDelimiter) {
                    FState = State::Unquoted;
                }
                break;
            case State::Unquoted:
                if (c == FDelimiter)
                    FState = State::FieldStart;
                break;
            case State::Quoted:
                if (!IsBlank(c)) {
                    FLastText = FNext;
                    FRunBeforeLastText = FRun;
                }
                if (c != FQuote) {
                    FRun = 0;
                } else if (FNext + 1 < line.size() && line[FNext + 1] == FDelimiter &&
                           FRun % 2 == 0) {
                    FState = State::FieldStart;
                    ++FNext; // the delimiter after the closing quote
                } else {
                    ++FRun;
                }
                break;
            }
        }
        if (FState != State::Quoted)
            return false;
        const bool closedAtEnd = FLastText > FOpening && line[FLastText] == FQuote &&
                                 FRunBeforeLastText % 2 == 0;
        return !closedAtEnd;
    }

private:
    enum class State { Front, FieldStart, Unquoted, Quoted };
    char FDelimiter;
    char FQuote;
    State FState = State::Front;
    size_t FNext = 0;
    size_t FOpening = 0;    // the opening quote of the field being read
    size_t FRun = 0;        // quotes right before FNext inside that field
    size_t FLastText = 0;   // the field's last character above code 32 so far
    size_t FRunBeforeLastText = 0;
};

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
    TOpenFieldScanner scanner(delimiter, Quote);
    while (next < int(lines.size()) && scanner.EndsOpen(line)) {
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
            if (!TakeField(line, pos, delimiter, Quote, field)) {
                static const std::string message =
                    std::string("Некорректное завершение CSV-строки: ");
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
