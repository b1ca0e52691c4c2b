#include "uKvList.h"

#include "codec/Codec.h"
#include "uDBDirectoryExchange.h"
#include "uDirectory.h"
#include "uKvCSV.h"

#include <QChar>

namespace {

constexpr int TabWidth = 4;
constexpr std::string_view NoBreakSpace = "\u00A0";

// The length in bytes of the indenting character at the start of the text, 0 for none.
size_t IndentAt(std::string_view text) {
    if (!text.empty() && (text[0] == ' ' || text[0] == '\t')) return 1;
    return text.starts_with(NoBreakSpace) ? NoBreakSpace.size() : 0;
}

// The same for a blank or a control character.
size_t BlankAt(std::string_view text) {
    if (!text.empty() && uint8_t(text[0]) <= ' ') return 1;
    return text.starts_with(NoBreakSpace) ? NoBreakSpace.size() : 0;
}

size_t BlankBefore(std::string_view text) {
    if (!text.empty() && uint8_t(text.back()) <= ' ') return 1;
    return text.ends_with(NoBreakSpace) ? NoBreakSpace.size() : 0;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the bullet at the start of the text, 0 for none.
size_t BulletAt(std::string_view text) {
    for (const std::string_view bullet : {"-", "*", "\u2022", "\u00B7", "\u2013", "\u2014"})
        if (text.starts_with(bullet)) return bullet.size();
    return 0;
}

// The length of the list mark at the start of the text, 0 when there is none: a mark is only
// one when a blank or the end follows, so that "-5", "3.14" and "а)б" stay as they are.
size_t MarkLength(std::string_view text) {
    size_t length = BulletAt(text);
    if (length == 0 && !text.empty() && IsDigit(text[0])) {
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
    } else if (length == 0 && !text.empty()) {
        // A letter of any alphabet followed by ")".
        size_t at = 0;
        const char32_t first = codec::NextChar(text, at);
        if (at < text.size() && text[at] == ')' && QChar::isLetter(first)) length = at + 1;
    }
    return length < text.size() && IndentAt(text.substr(length)) == 0 ? 0 : length;
}

// The line's text without its mark and outer blanks; inner control characters as blanks.
std::string LineTitle(std::string_view rest) {
    rest.remove_prefix(MarkLength(rest));
    for (size_t n; (n = BlankAt(rest)) > 0;)
        rest.remove_prefix(n);
    for (size_t n; (n = BlankBefore(rest)) > 0;)
        rest.remove_suffix(n);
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
        } else if (!codec::NotInWin1251(codec::FromQt(QString(c))).empty()) {
            return line;
        }
    }
    return line;
}

std::string ErrorAt(int line, const std::string& reason) {
    return std::string("Строка ") + std::to_string(line) + ": " + reason;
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
        for (size_t n; (n = IndentAt(line.substr(at))) > 0; at += n)
            indent = line[at] == '\t' ? (indent / TabWidth + 1) * TabWidth : indent + 1;
        std::string title = LineTitle(line.substr(at));
        if (title.empty()) continue;
        const int number = int(i) + 1;
        while (!open.empty() && open.back().Indent >= indent)
            open.pop_back();
        const int level = int(open.size());
        if (level > DirectoryExchangeMaxLevel) {
            error = ErrorAt(number, std::string("уровень вложенности больше 100."));
            return false;
        }
        if (codec::CharCount(title) > size_t(DirectoryTitleLength)) {
            error = ErrorAt(number, DirectoryTitleTooLongMessage());
            return false;
        }
        if (!open.empty()) list.Items[open.back().Item].IsFolder = true;
        siblings.resize(size_t(level) + 1, 0);
        list.Items.push_back({std::move(title), level, false, siblings.back()++ * 100, number});
        open.push_back({indent, list.Items.size() - 1});
    }
    if (list.Items.empty()) {
        error = std::string("В буфере обмена нет ни одной строки с текстом: вставлять "
                            "нечего.\r\nСкопируйте список, каждый пункт на отдельной "
                            "строке, и повторите команду.");
        return false;
    }
    for (const TKvListItem& item : list.Items)
        ++(item.IsFolder ? list.Folders : list.Entries);
    result = std::move(list);
    return true;
}

TKvListRead ReadKvListText(const QString& text, TKvList& list, QString& error, bool onlyWin1251) {
    list = {};
    error.clear();
    const QString marked = WithStorableMarks(text);
    const std::string utf8 = codec::FromQt(marked);
    if (const std::string bad = onlyWin1251 ? codec::NotInWin1251(utf8) : std::string();
        !bad.empty()) {
        error = QStringLiteral("Строка %1: в списке есть символы, которые справочник не может "
                               "сохранить: %2\r\nЗамените или удалите их. Список не вставлен.\r\n")
                    .arg(FirstUnstorableLine(marked))
                    .arg(codec::ToQt(bad)) +
                codec::ToQt(ConvertibleToUnicodeNote());
        return TKvListRead::Unstorable;
    }
    std::string reason;
    if (ReadKvList(utf8, list, reason)) return TKvListRead::Read;
    error = codec::ToQt(reason);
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
    std::string counts = std::string("Будет создано ");
    if (list.Folders > 0) counts += std::string("папок: ") + std::to_string(list.Folders) + ", ";
    counts += std::string("записей: ") + std::to_string(list.Entries) + ".";
    return counts + std::string("\r\nВставить список в текущую папку после выделенной "
                                "строки?");
}
