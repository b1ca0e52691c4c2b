// Records as a nested list: the plain and HTML forms other programs receive.
#include "codec/Codec.h"
#include "uKvOutline.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// These tests pin the exact strings produced when a nested outline is rendered as tab-indented
// text or HTML, and how placeholder fields in it are gathered and filled. Small builders make the
// outlines, and results pass through the codec into UTF-8 before being compared with the literals.
// The rendering tests run a table of cases over one shared sample, so changing that sample means
// updating the expected strings in both tables.
std::string Text(const char* utf8) {
    return utf8;
}
std::string Utf8(const std::string& text) {
    return codec::ToQt(text).toStdString();
}

TKvOutlineItem Entry(const char* title, const char* description = "") {
    return {Text(title), Text(description), false, {}};
}

// A folder with a description, a subfolder and entries (one of them holding "<&>"), then an
// entry of the top.
TKvOutline Sample() {
    // The CRLF inside this description lets the cases check a multi-line description: two indented
    // lines in plain text, one paragraph with <br> in HTML.
    TKvOutlineItem folder{Text("Результаты"), Text("Три группы\r\nпо ФГОС"), true, {}};
    folder.Items.push_back({Text("Личностные"), "", true, {Entry("Уважение к труду")}});
    folder.Items.push_back(Entry("Знать <формулы> & правила", "Из учебника"));
    folder.Items.push_back(Entry("Решать задачи"));
    return {folder, Entry("Отдельная")};
}

} // namespace

TEST(KvOutline, PlainText) {
    const struct {
        const char* name;
        bool descriptions;
        TKvListMarks marks;
        const char* text;
    } cases[] = {
        {"bullets, titles only", false, TKvListMarks::Bullets,
         "Результаты\r\n\tЛичностные\r\n\t\tУважение к труду\r\n\tЗнать <формулы> & "
         "правила\r\n\tРешать задачи\r\nОтдельная\r\n"},
        {"with descriptions", true, TKvListMarks::Bullets,
         "Результаты\r\n\tТри группы\r\n\tпо ФГОС\r\n\tЛичностные\r\n\t\tУважение к "
         "труду\r\n\tЗнать <формулы> & правила\r\n\t\tИз учебника\r\n\tРешать "
         "задачи\r\nОтдельная\r\n"},
        {"numbers counted per level", false, TKvListMarks::Numbers,
         "1. Результаты\r\n\t1. Личностные\r\n\t\t1. Уважение к труду\r\n\t2. Знать <формулы> & "
         "правила\r\n\t3. Решать задачи\r\n2. Отдельная\r\n"},
    };
    for (const auto& c : cases) {
        // Names the failing row, since every row shares the same EXPECT line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8(KvOutlineText(Sample(), c.descriptions, c.marks)), c.text);
    }
}

TEST(KvOutline, Html) {
    // The charset is part of the expected output, as the body carries non-ASCII text as raw UTF-8.
    const std::string head = "<html><head><meta charset=\"utf-8\"></head><body>";
    const struct {
        const char* name;
        bool descriptions;
        TKvListMarks marks;
        std::string body;
    } cases[] = {
        {"bullets, titles only", false, TKvListMarks::Bullets,
         "<ul><li>Результаты<ul><li>Личностные<ul><li>Уважение к труду</li></ul></li>"
         "<li>Знать &lt;формулы&gt; &amp; правила</li><li>Решать задачи</li></ul></li>"
         "<li>Отдельная</li></ul>"},
        {"descriptions as paragraphs", true, TKvListMarks::Bullets,
         "<ul><li>Результаты<p>Три группы<br>по ФГОС</p><ul><li>Личностные<ul><li>Уважение к "
         "труду</li></ul></li><li>Знать &lt;формулы&gt; &amp; правила<p>Из учебника</p></li>"
         "<li>Решать задачи</li></ul></li><li>Отдельная</li></ul>"},
        {"numbers", false, TKvListMarks::Numbers,
         "<ol><li>Результаты<ol><li>Личностные<ol><li>Уважение к труду</li></ol></li>"
         "<li>Знать &lt;формулы&gt; &amp; правила</li><li>Решать задачи</li></ol></li>"
         "<li>Отдельная</li></ol>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8(KvOutlineHtml(Sample(), c.descriptions, c.marks)),
                  head + c.body + "</body></html>");
    }
}

TEST(KvOutline, TitleBreaksStayOnTheLine) {
    const TKvOutline outline{Entry("Первая\r\nвторая")};
    // CR and LF each become one space, hence the two spaces; a break left in the title would split
    // one entry over two lines.
    EXPECT_EQ(Utf8(KvOutlineText(outline, false, TKvListMarks::Bullets)), "Первая  вторая\r\n");
}

TEST(KvOutline, FieldsOfDescriptionsOnlyWhenTheyGoOut) {
    TKvOutlineItem folder{Text("Для {{класс}}"), Text("{{четверть|I|II}}"), true, {}};
    folder.Items.push_back(Entry("{{предмет}} и {{класс}}", "{{год}}"));
    const TKvOutline outline{folder};
    std::vector<TKvField> titles, all;
    CollectKvFields(outline, false, titles);
    CollectKvFields(outline, true, all);
    // Three placeholders occur in the titles, but {{класс}} repeats and is collected once. ASSERT
    // stops the test here, before a short vector is indexed.
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(Utf8(titles[1].Name), "предмет");
    // Order follows the outline, each title before its own description: класс, четверть, предмет,
    // год.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(Utf8(all[1].Name), "четверть");
    EXPECT_EQ(Utf8(all[3].Name), "год");
    // No value is given for четверть, so its placeholder must survive unchanged, options included.
    const TKvOutline filled = FillKvFields(
        outline, {{Text("класс"), "7"}, {Text("предмет"), Text("Физика")}, {Text("год"), "2027"}});
    EXPECT_EQ(Utf8(KvOutlineText(filled, true, TKvListMarks::Bullets)),
              "Для 7\r\n\t{{четверть|I|II}}\r\n\tФизика и 7\r\n\t\t2027\r\n");
}
