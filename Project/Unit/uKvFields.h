#pragma once
// Fields in a wording: "{{класс}}" stands for a value the teacher gives when the text is pasted,
// "{{четверть|I|II|III|IV}}" offers those choices. The stored record keeps its fields; only the
// text that goes out (a copy, a quick paste, a list, a document) has the values in place.
//
// A field is "{{", a name, optionally "|" and choices, then the nearest "}}". A "{{" with no
// "}}" after it, or with another "{{" before its "}}", is text as it stands, and so is a field
// whose name is empty or holds a brace. Names and choices are trimmed of blanks; empty choices
// are dropped. The delimiters are ASCII, so the text may be Windows-1251 or UTF-8 alike.
#include <map>
#include <string>
#include <vector>

struct TKvField {
    std::string Name;
    // Offered in this order; empty: any value is typed.
    std::vector<std::string> Choices;
};

// Adds the fields of `text` to `fields`, each name once, in the order of first use: a name used
// again adds nothing, but gives its choices when its first use had none.
void CollectKvFields(const std::string& text, std::vector<TKvField>& fields);

// The text with every field replaced by its name's value; a field whose name has no value stays
// as it is written.
std::string FillKvFields(const std::string& text, const std::map<std::string, std::string>& values);
