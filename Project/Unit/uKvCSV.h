#pragma once
// Delimiter-separated text: quoting one field for writing, and reading lines back into fields.
//
// The dialect: a field that begins with the quote character is quoted; inside it a pair of quote
// characters stands for one, and it ends at a single quote right before the delimiter or at the
// end of the line. Any other field runs up to the next delimiter. Lines are trimmed of blanks
// and control characters at both ends before they are read.
//
// A quoted field may hold line breaks: the reader keeps joining physical lines (with CR LF) while
// a quoted field is still open. Text without such fields reads exactly line by line.
#include <functional>
#include <string>
#include <vector>

// Quotes one field so that the reader gives it back unchanged. Quoted when it holds the quote
// character, the delimiter, a carriage return or a line feed, when it is empty, or when it
// begins or ends with a character of code 32 or less (the reader would trim those away).
std::string CSVQuote(const std::string& text, char delimiter, char quote);

// Cuts a text into lines: a line ends at CR LF, at a lone CR or at a lone LF; text after the
// last break forms a last line, and a final break adds no empty line.
std::vector<std::string> SplitLines(const std::string& text);
// Joins lines into one text, each line followed by CR LF (the last one too).
std::string JoinLines(const std::vector<std::string>& lines);

class TKvCSV {
public:
    // Receives every field read: the text, its index within its line, the line's index within
    // the list (the first physical line of a joined line) and whether it is the line's first.
    // False skips the rest of the line.
    using TFieldEvent =
        std::function<bool(const std::string& field, int fieldIndex, int lineIndex, bool first)>;

    char Quote = '"';
    TFieldEvent OnField;
    // Lines holding nothing but delimiters and blanks give no fields.
    bool SkipDelimiterLines = true;

    // Reads every line and reports each field to OnField. Always true; a quoted field that is
    // never closed raises an assertion failure ("Некорректное завершение CSV-строки: ...").
    bool Parse(const std::vector<std::string>& lines, char delimiter);

    // The logical line that starts at lines[index]: that line, joined with CR LF to the lines
    // after it while a quoted field is still open. Returns the index of the next line after it.
    int TakeLine(const std::vector<std::string>& lines, int index, char delimiter,
                 std::string& line) const;
};

class TKvCSVUtils {
public:
    // Puts the fields of the text into Fields, one field per entry. The text is cut into lines
    // first; Fields ends up holding the fields of the last line that gave any, and is left
    // untouched when the text gives none.
    void Split(const std::string& text, std::vector<std::string>& Fields, char delimiter);
    // The OnField handler Split installs: a line's first field empties the list.
    bool DoField(const std::string& field, int fieldIndex, int lineIndex, bool first);

private:
    std::vector<std::string>* FFields = nullptr;
};

// The one instance the exchange import uses.
extern TKvCSVUtils CSVUtils;
