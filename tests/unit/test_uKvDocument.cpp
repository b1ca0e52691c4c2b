// Sections as documents, read back by readers that did not write them: python3-odf and
// python3-docx for the styles, LibreOffice for whether the file opens as it stands.
#include "codec/Codec.h"
#include "uKvDocument.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <string>

namespace {

std::string Text(const char* utf8) {
    return utf8;
}

// Makes a leaf: the false flag marks it as no folder and the list of children is empty.
TKvOutlineItem Entry(const char* title, const char* description = "") {
    return {Text(title), Text(description), false, {}};
}

// A folder (with a description) holding a subfolder before its entries, as folders are ordered;
// a deeper folder; an entry of the top; fields filled in.
TKvOutline Sample() {
    // The tree is built from the inside out, because each outer item is given its finished
    // children.
    TKvOutlineItem deep{Text("Уровень 3"), "", true, {Entry("Глубоко")}};
    TKvOutlineItem inner{Text("Личностные"), "", true, {deep, Entry("Уважение к труду")}};
    TKvOutlineItem folder{
        Text("Результаты для {{класс}} класса"), Text("Три группы\r\n\r\nпо ФГОС"), true, {}};
    // The subfolder stands before the entries here, but Expected has the entries first. The writer
    // must reorder them, since an entry written after the subfolder's heading would read as part
    // of that subfolder. The angle brackets and the ampersand check that text is escaped in the
    // XML of both formats.
    folder.Items = {inner, Entry("Знать <формулы> & правила", "Из учебника\r\nстр. 5"),
                    Entry("Решать задачи")};
    // The field is filled before writing, so the document must show "6 класса" and no braces.
    return FillKvFields(TKvOutline{Entry("Отдельная"), folder}, {{Text("класс"), "6"}});
}

// One line for each paragraph read back: H with the folder's depth, LI for an entry, P for a line
// of a description. The empty line inside the folder's description makes no paragraph.
const char* const Expected = "LI Отдельная\n"
                             "H1 Результаты для 6 класса\n"
                             "P Три группы\n"
                             "P по ФГОС\n"
                             "LI Знать <формулы> & правила\n"
                             "P Из учебника\n"
                             "P стр. 5\n"
                             "LI Решать задачи\n"
                             "H2 Личностные\n"
                             "LI Уважение к труду\n"
                             "H3 Уровень 3\n"
                             "LI Глубоко\n";

// Waits up to two minutes and returns the standard output as UTF-8. The checks do not stop the
// caller, so after a failed run it still gets whatever was printed, and the program's error output
// goes into the failure message.
QString RunProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(120000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

TEST(KvDocument, FormatByExtension) {
    // The extension counts in any letter case and only after a dot in the last part of the path. A
    // bare "docx" or a folder named "a.odt" therefore gives no format.
    EXPECT_EQ(KvDocumentFormatOf("/home/u/План.ODT"), TKvDocumentFormat::Odt);
    EXPECT_EQ(KvDocumentFormatOf("a.b/c.docx"), TKvDocumentFormat::Docx);
    EXPECT_EQ(KvDocumentFormatOf("c.doc"), std::nullopt);
    EXPECT_EQ(KvDocumentFormatOf("docx"), std::nullopt);
    EXPECT_EQ(KvDocumentFormatOf("a.odt/plan"), std::nullopt);
}

TEST(KvDocument, HeadingsListsAndParagraphsInOrder) {
    QTemporaryDir dir;
    for (const char* name : {"Раздел.odt", "Раздел.docx"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromUtf8(name));
        std::string error;
        // Stops here on failure, since there would be no file for the reader to open. The name is
        // Cyrillic, so the path goes through encodeName to become the bytes the file system
        // expects.
        ASSERT_TRUE(WriteKvDocument(QFile::encodeName(path).toStdString(),
                                    *KvDocumentFormatOf(name), Sample(), error))
            << error;
        // Both formats are held to the same expected text, so a difference between the two writers
        // shows up as a failure of one of them.
        EXPECT_EQ(RunProgram(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral(KAVREL_READ_DOCUMENT), path})
                      .toStdString(),
                  Expected);
    }
}

TEST(KvDocument, LibreOfficeOpensBoth) {
    QTemporaryDir dir;
    // A profile of its own keeps the run apart from a LibreOffice already open under the user's
    // profile, which could otherwise take over the request. The option wants a URL, not a plain
    // path.
    const QString profile = QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString();
    for (const char* name : {"doc.odt", "doc.docx"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromUtf8(name));
        std::string error;
        ASSERT_TRUE(WriteKvDocument(QFile::encodeName(path).toStdString(),
                                    *KvDocumentFormatOf(name), Sample(), error));
        // Both documents are converted to "doc.txt". Separate folders make sure that the second
        // round cannot read the result of the first.
        const QString out = dir.filePath(QStringLiteral("out-") + QString::fromUtf8(name));
        QDir().mkpath(out);
        RunProgram(QStringLiteral("soffice"),
                   {QStringLiteral("-env:UserInstallation=") + profile,
                    QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                    QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"), out,
                    path});
        QFile text(out + QStringLiteral("/doc.txt"));
        // A zero exit code does not prove that a conversion took place, so the output file itself
        // is the evidence.
        ASSERT_TRUE(text.open(QIODevice::ReadOnly)) << "LibreOffice made no text of it";
        const QString read = QString::fromUtf8(text.readAll());
        for (const char* line : {"Результаты для 6 класса", "Знать <формулы> & правила",
                                 "Уважение к труду", "Глубоко"})
            EXPECT_TRUE(read.contains(QString::fromUtf8(line))) << line << "\n"
                                                                << read.toStdString();
        // No text of the sample holds a bullet, so one can only come from list formatting that
        // LibreOffice recognised.
        EXPECT_TRUE(read.contains(QStringLiteral("•"))) << read.toStdString();
    }
}

TEST(KvDocument, AFileThatCannotBeWrittenIsSaid) {
    std::string error;
    // The folder does not exist, so the file cannot be created. The failure must come back as
    // false with a message, whose wording is left open here.
    EXPECT_FALSE(
        WriteKvDocument("/nonexistent-folder/a.odt", TKvDocumentFormat::Odt, Sample(), error));
    EXPECT_FALSE(error.empty());
}
