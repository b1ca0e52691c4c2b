/*
 * Finds fields in a text and either lists them or puts values in their place. One scanner cuts the
 * text into plain pieces and fields and hands them, in order, to a pair of callbacks; the
 * collector ignores the pieces, while the filler joins pieces and values back into one string.
 */
#include "uKvFields.h"

#include <algorithm>
#include <functional>

namespace {

std::string Trimmed(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    const size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// Walks the text as plain pieces and fields, in order.
void Scan(const std::string& text, const std::function<void(const std::string&)>& onText,
          const std::function<void(const TKvField&, const std::string& written)>& onField) {
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find("{{", at);
        if (open == std::string::npos) break;
        const size_t close = text.find("}}", open + 2);
        if (close == std::string::npos) break;
        const size_t inner = text.find("{{", open + 2);
        // When no further "{{" follows, inner is npos, the largest value, and the test is false.
        // In "{{a {{b}}" the part "{{a " goes out as text and the scan resumes at "{{b}}".
        if (inner < close) {
            // The nearer "{{" may open a field; this one is text.
            onText(text.substr(at, inner - at));
            at = inner;
            continue;
        }
        const std::string body = text.substr(open + 2, close - open - 2);
        const std::string written = text.substr(open, close + 2 - open);
        TKvField field;
        size_t bar = body.find('|');
        field.Name = Trimmed(body.substr(0, bar));
        while (bar != std::string::npos) {
            const size_t next = body.find('|', bar + 1);
            std::string choice = Trimmed(body.substr(
                bar + 1, next == std::string::npos ? std::string::npos : next - bar - 1));
            if (!choice.empty()) field.Choices.push_back(std::move(choice));
            bar = next;
        }
        onText(text.substr(at, open - at));
        if (field.Name.empty() || field.Name.find_first_of("{}") != std::string::npos)
            onText(written);
        else
            onField(field, written);
        at = close + 2;
    }
    if (at < text.size()) onText(text.substr(at));
}

} // namespace

void CollectKvFields(const std::string& text, std::vector<TKvField>& fields) {
    Scan(
        text, [](const std::string&) {},
        [&fields](const TKvField& field, const std::string&) {
            const auto known = std::find_if(fields.begin(), fields.end(), [&](const TKvField& f) {
                return f.Name == field.Name;
            });
            if (known == fields.end())
                fields.push_back(field);
            else if (known->Choices.empty())
                known->Choices = field.Choices;
        });
}

std::string FillKvFields(const std::string& text,
                         const std::map<std::string, std::string>& values) {
    std::string out;
    out.reserve(text.size());
    Scan(
        text, [&out](const std::string& piece) { out += piece; },
        [&](const TKvField& field, const std::string& written) {
            const auto value = values.find(field.Name);
            // A value goes straight into the output and is not scanned, so one that itself holds
            // "{{b}}" stays as given.
            out += value == values.end() ? written : value->second;
        });
    return out;
}
