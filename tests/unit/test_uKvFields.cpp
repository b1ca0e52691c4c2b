// Fields in a wording: which ones a text holds and the text with their values in place.
#include "codec/Codec.h"
#include "uKvFields.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

std::string Text(const char* utf8) {
    return utf8;
}
// Brings a text of the program back to UTF-8 by way of Qt, so that it can be compared with the
// literals of the tables.
std::string Utf8(const std::string& text) {
    return codec::ToQt(text).toStdString();
}

// A field as the test writes it: "name" or "name|choice|choice" (UTF-8).
std::vector<std::string> Written(const std::vector<TKvField>& fields) {
    std::vector<std::string> out;
    for (const TKvField& field : fields) {
        // Choices follow the name in their stored order, so a comparison of these lines also
        // checks the order and the trimming.
        std::string line = Utf8(field.Name);
        for (const std::string& choice : field.Choices)
            line += "|" + Utf8(choice);
        out.push_back(line);
    }
    return out;
}

} // namespace

TEST(KvFields, TableOfTexts) {
    // Every case fills "класс" with "6Б", "четверть" with "II", "a" with "1", "b" with "2".
    const std::map<std::string, std::string> values = {
        {Text("класс"), Text("6Б")}, {Text("четверть"), "II"}, {"a", "1"}, {"b", "2"}};
    // The fields column is what would be asked for, the filled column is the text after
    // replacement. The two can differ: "тема урока" is a valid field, but it has no value in the
    // map and so keeps its braces. In "{{a{{b}}}}" the inner pair is the field, and the outer
    // braces remain as text around the 2.
    const struct {
        const char* name;
        const char* text;
        std::vector<std::string> fields;
        const char* filled;
    } cases[] = {
        {"no field", "Планируемые результаты", {}, "Планируемые результаты"},
        {"one field", "Ученики {{класс}} класса", {"класс"}, "Ученики 6Б класса"},
        {"blanks around the name", "{{ класс }}-й", {"класс"}, "6Б-й"},
        {"choices", "{{четверть|I|II|III|IV}} четверть", {"четверть|I|II|III|IV"}, "II четверть"},
        {"choices trimmed, empty ones dropped", "{{четверть| I ||II }}", {"четверть|I|II"}, "II"},
        {"a name used twice is asked once",
         "{{класс}} и снова {{класс}}",
         {"класс"},
         "6Б и снова 6Б"},
        {"the second use gives choices the first lacked",
         "{{четверть}}, {{четверть|I|II}}",
         {"четверть|I|II"},
         "II, II"},
        {"first use's choices stay",
         "{{четверть|I|II}} {{четверть|III}}",
         {"четверть|I|II"},
         "II II"},
        {"two names in order of use", "{{b}}{{a}}{{b}}", {"b", "a"}, "212"},
        {"unclosed stays as it stands", "Ученики {{класс класса", {}, "Ученики {{класс класса"},
        {"unclosed after a field", "{{a}} и {{b", {"a"}, "1 и {{b"},
        {"a single brace is text", "{класс} {{a}", {}, "{класс} {{a}"},
        {"empty name", "{{}} и {{ |I|II}}", {}, "{{}} и {{ |I|II}}"},
        {"nested braces: the inner field counts", "{{a{{b}}}}", {"b"}, "{{a2}}"},
        {"a brace in the name", "{{{a}}}", {}, "{{{a}}}"},
        {"closing without opening", "a}} b", {}, "a}} b"},
        {"field at the very end, Cyrillic name",
         "Тема: {{тема урока}}",
         {"тема урока"},
         "Тема: {{тема урока}}"},
        {"CR LF around a field", "Строка\r\n{{a}}\r\n", {"a"}, "Строка\r\n1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh list for each row, because collecting adds to what the list already holds.
        std::vector<TKvField> fields;
        CollectKvFields(Text(c.text), fields);
        EXPECT_EQ(Written(fields), c.fields);
        // Choices are only suggestions for whoever fills the field. The value is put in without
        // being checked against them, so "{{четверть|III}}" still becomes "II".
        EXPECT_EQ(Utf8(FillKvFields(Text(c.text), values)), c.filled);
    }
}

TEST(KvFields, FieldsGatheredOverSeveralTexts) {
    // One list is passed through all three calls. "класс" occurs in the first and second text but
    // is kept once, at its first place, and the text without fields changes nothing.
    std::vector<TKvField> fields;
    CollectKvFields(Text("Цели для {{класс}}"), fields);
    CollectKvFields(Text("Описание: {{четверть|I|II}} и {{класс}}"), fields);
    CollectKvFields(Text("Без полей"), fields);
    EXPECT_EQ(Written(fields), (std::vector<std::string>{"класс", "четверть|I|II"}));
}
