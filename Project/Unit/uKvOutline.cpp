#include "uKvOutline.h"

namespace {

// A title stays on its line: its breaks (not allowed by the dialog, but possible in stored or
// imported text) become blanks.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

void AppendText(std::string& out, const TKvOutline& items, int depth, bool withDescriptions,
                TKvListMarks marks) {
    int number = 0;
    for (const TKvOutlineItem& item : items) {
        out.append(size_t(depth), '\t');
        if (marks == TKvListMarks::Numbers) out += std::to_string(++number) + ". ";
        out += OneLine(item.Title) + "\r\n";
        if (withDescriptions)
            for (const std::string& line : KvTextLines(item.Description)) {
                out.append(size_t(depth + 1), '\t');
                out += line + "\r\n";
            }
        AppendText(out, item.Items, depth + 1, withDescriptions, marks);
    }
}

void AppendHtml(std::string& out, const TKvOutline& items, bool withDescriptions,
                TKvListMarks marks) {
    const char* list = marks == TKvListMarks::Numbers ? "ol" : "ul";
    out += std::string("<") + list + ">";
    for (const TKvOutlineItem& item : items) {
        out += "<li>" + KvMarkupEscaped(OneLine(item.Title));
        const std::vector<std::string> lines = KvTextLines(item.Description);
        if (withDescriptions && !lines.empty()) {
            out += "<p>";
            for (size_t i = 0; i < lines.size(); ++i)
                out += (i ? "<br>" : "") + KvMarkupEscaped(lines[i]);
            out += "</p>";
        }
        if (!item.Items.empty()) AppendHtml(out, item.Items, withDescriptions, marks);
        out += "</li>";
    }
    out += std::string("</") + list + ">";
}

} // namespace

std::string KvOutlineText(const TKvOutline& outline, bool withDescriptions, TKvListMarks marks) {
    std::string out;
    AppendText(out, outline, 0, withDescriptions, marks);
    return out;
}

std::string KvOutlineHtml(const TKvOutline& outline, bool withDescriptions, TKvListMarks marks) {
    std::string out = "<html><head><meta charset=\"utf-8\"></head><body>";
    if (!outline.empty()) AppendHtml(out, outline, withDescriptions, marks);
    return out + "</body></html>";
}

void CollectKvFields(const TKvOutline& outline, bool withDescriptions,
                     std::vector<TKvField>& fields) {
    for (const TKvOutlineItem& item : outline) {
        CollectKvFields(item.Title, fields);
        if (withDescriptions) CollectKvFields(item.Description, fields);
        CollectKvFields(item.Items, withDescriptions, fields);
    }
}

TKvOutline FillKvFields(TKvOutline outline, const std::map<std::string, std::string>& values) {
    for (TKvOutlineItem& item : outline) {
        item.Title = FillKvFields(item.Title, values);
        item.Description = FillKvFields(item.Description, values);
        item.Items = FillKvFields(std::move(item.Items), values);
    }
    return outline;
}

std::string KvMarkupEscaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::vector<std::string> KvTextLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}
