#include "uKvList.h"

#include "codec/Win1251.h"
#include "uDBDirectoryExchange.h"
#include "uDirectory.h"
#include "uKvCSV.h"

namespace {

constexpr int TabWidth = 4;
constexpr char NoBreakSpace = '\xA0';

bool IsIndent(char c) {
    return c == ' ' || c == '\t' || c == NoBreakSpace;
}

bool IsBlankOrControl(char c) {
    return uint8_t(c) <= ' ' || c == NoBreakSpace;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLetter(char c) {
    const auto b = uint8_t(c);
    // Latin, then Windows-1251's Cyrillic block, Ё and ё.
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b >= 0xC0 || b == 0xA8 || b == 0xB8;
}

bool IsBullet(char c) {
    switch (uint8_t(c)) {
    case '-':
    case '*':
    case 0x95: // •
    case 0xB7: // ·
    case 0x96: // –
    case 0x97: // —
        return true;
    default:
        return false;
    }
}

// The length of the list mark at the start of the text, 0 when there is none: a mark is only
// one when a blank or the end follows, so that "-5", "3.14" and "а)б" stay as they are.
size_t MarkLength(std::string_view text) {
    size_t length = 0;
    if (!text.empty() && IsBullet(text[0])) {
        length = 1;
    } else if (!text.empty() && IsDigit(text[0])) {
        size_t at = 0;
        // Digits, then ".digits" groups of an outline number, then its closing "." or ")".
        for (;;) {
            while (at < text.size() && IsDigit(text[at]))
                ++at;
            if (at + 1 < text.size() && text[at] == '.' && IsDigit(text[at + 1])) {
                ++at;
                continue;
            }
            break;
        }
        if (at < text.size() && (text[at] == '.' || text[at] == ')')) length = at + 1;
    } else if (text.size() >= 2 && IsLetter(text[0]) && text[1] == ')') {
        length = 2;
    }
    return length < text.size() && !IsIndent(text[length]) ? 0 : length;
}

// The line's text without its mark and outer blanks; inner control characters as blanks.
std::string LineTitle(std::string_view rest) {
    rest.remove_prefix(MarkLength(rest));
    while (!rest.empty() && IsBlankOrControl(rest.front()))
        rest.remove_prefix(1);
    while (!rest.empty() && IsBlankOrControl(rest.back()))
        rest.remove_suffix(1);
    std::string title(rest);
    for (char& c : title)
        if (uint8_t(c) < ' ') c = ' ';
    return title;
}

// Marks of word processors' lists (most of them beyond Windows-1251), by the blocks of Unicode
// that they are drawn from.
bool IsWordProcessorListMark(char32_t code) {
    return (code >= 0x2010 && code <= 0x2015) || // dashes
           code == 0x2023 || code == 0x2043 ||   // ‣ ⁃
           code == 0x2212 || code == 0x2219 || code == 0x22C5 ||
           (code >= 0x2190 && code <= 0x21FF) || // arrows
           (code >= 0x25A0 && code <= 0x25FF) || // geometric shapes: ■ □ ▪ ▫ ► ◆ ○ ● ◦
           (code >= 0x2600 && code <= 0x27BF) || // symbols and dingbats: ☐ ☑ ★ ✓ ✔ ❖ ➢ ➤
           (code >= 0x2B00 && code <= 0x2BFF) || // symbols and arrows: ⬛ ⮚
           (code >= 0xF000 && code <= 0xF0FF) || // a symbol font's characters, as copied
           (code >= 0x1F780 && code <= 0x1F7FF); // geometric shapes extended
}

bool IsIndentOrBreak(QChar c) {
    return c == u' ' || c == u'\t' || c == QChar(0xA0) || c == u'\r' || c == u'\n';
}

// The text with every such mark at a line's start replaced by the bullet that Windows-1251 has,
// which reading then drops.
QString WithStorableMarks(const QString& text) {
    QString marked;
    marked.reserve(text.size());
    bool lineStart = true;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lineStart = true;
        } else if (lineStart && !IsIndentOrBreak(c)) {
            lineStart = false;
            const bool pair =
                c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
            const char32_t code = pair ? QChar::surrogateToUcs4(c, text.at(i + 1)) : c.unicode();
            const qsizetype after = i + (pair ? 2 : 1);
            const QChar next = after < text.size() ? text.at(after) : QChar(u'\n');
            if ((IsWordProcessorListMark(code) && IsIndentOrBreak(next)) ||
                ((code == u'o' || code == 0xA7) && next == u'\t')) {
                marked += QChar(0x2022);
                i = after;
                continue;
            }
        }
        marked += c;
        ++i;
    }
    return marked;
}

// The line (from 1, as SplitLines counts them) of the first character Windows-1251 cannot hold.
int FirstUnstorableLine(const QString& text) {
    int line = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
            ++line;
        } else if (!win1251::Unstorable(QString(c)).isEmpty()) {
            return line;
        }
    }
    return line;
}

std::string ErrorAt(int line, const std::string& reason) {
    return win1251::FromUtf8("Строка ") + std::to_string(line) + ": " + reason;
}

} // namespace

bool ReadKvList(const std::string& text, TKvList& result, std::string& error) {
    result = {};
    error.clear();
    TKvList list;
    // The indentation and the item of every line that the next lines may go into.
    struct TOpen {
        int Indent;
        size_t Item;
    };
    std::vector<TOpen> open;
    // How many siblings each level has had since its parent began.
    std::vector<int> siblings;
    const std::vector<std::string> lines = SplitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        int indent = 0;
        size_t at = 0;
        for (; at < line.size() && IsIndent(line[at]); ++at)
            indent = line[at] == '\t' ? (indent / TabWidth + 1) * TabWidth : indent + 1;
        std::string title = LineTitle(line.substr(at));
        if (title.empty()) continue;
        const int number = int(i) + 1;
        while (!open.empty() && open.back().Indent >= indent)
            open.pop_back();
        const int level = int(open.size());
        if (level > DirectoryExchangeMaxLevel) {
            error = ErrorAt(number, win1251::FromUtf8("уровень вложенности больше 100."));
            return false;
        }
        if (title.size() > size_t(DirectoryTitleLength)) {
            error = ErrorAt(number, DirectoryTitleTooLongMessage());
            return false;
        }
        if (!open.empty()) list.Items[open.back().Item].IsFolder = true;
        siblings.resize(size_t(level) + 1, 0);
        list.Items.push_back({std::move(title), level, false, siblings.back()++ * 100, number});
        open.push_back({indent, list.Items.size() - 1});
    }
    if (list.Items.empty()) {
        error = win1251::FromUtf8("В буфере обмена нет ни одной строки с текстом: вставлять "
                                  "нечего.\r\nСкопируйте список, каждый пункт на отдельной "
                                  "строке, и повторите команду.");
        return false;
    }
    for (const TKvListItem& item : list.Items)
        ++(item.IsFolder ? list.Folders : list.Entries);
    result = std::move(list);
    return true;
}

TKvListRead ReadKvListText(const QString& text, TKvList& list, QString& error) {
    list = {};
    error.clear();
    const QString marked = WithStorableMarks(text);
    std::string bytes;
    if (!win1251::FromUnicode(marked, bytes)) {
        error = QStringLiteral("Строка %1: в списке есть символы, которые справочник не может "
                               "сохранить: %2\r\nЗамените или удалите их. Список не вставлен.")
                    .arg(FirstUnstorableLine(marked))
                    .arg(win1251::Unstorable(marked));
        return TKvListRead::Unstorable;
    }
    std::string reason;
    if (ReadKvList(bytes, list, reason)) return TKvListRead::Read;
    error = win1251::ToUnicode(reason);
    return TKvListRead::Refused;
}

std::vector<std::string> KvListExchangeLines(const TKvList& list) {
    std::vector<std::string> lines;
    lines.reserve(list.Items.size() + 1);
    lines.push_back(DirectoryExchangeHeader);
    for (const TKvListItem& item : list.Items)
        lines.push_back(std::string(size_t(item.Level), '\t') + CSVQuote(item.Title, '\t', '"') +
                        '\t' + std::to_string(item.OrderPosition) + "\t0\t" +
                        (item.IsFolder ? "1" : "0"));
    return lines;
}

std::string KvListConfirmMessage(const TKvList& list) {
    std::string counts = win1251::FromUtf8("Будет создано ");
    if (list.Folders > 0)
        counts += win1251::FromUtf8("папок: ") + std::to_string(list.Folders) + ", ";
    counts += win1251::FromUtf8("записей: ") + std::to_string(list.Entries) + ".";
    return counts + win1251::FromUtf8("\r\nВставить список в текущую папку после выделенной "
                                      "строки?");
}
