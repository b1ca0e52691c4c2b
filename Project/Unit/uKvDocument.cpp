/*
 * Turns an outline into the parts of an .odt or .docx package and zips them. The outline is first
 * flattened into a list of blocks (headings, body paragraphs, entries and their paragraphs), so
 * order, heading depth and the skipping of blank lines are settled once for both formats. One
 * writer per format then walks that list and emits XML whose style names have to match those its
 * style sheet defines. WriteZip packs the finished strings in the order given.
 */
#include "uKvDocument.h"

#include "codec/Codec.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Text of the program in UTF-8 for XML: escaped, and with the control characters that XML
// cannot hold (tabs and breaks of a title too) as blanks.
std::string Xml(const std::string& text) {
    std::string utf8 = text;
    // The cast matters where char is signed: the bytes of a non-ASCII UTF-8 letter would be
    // negative, compare below 0x20 and turn into blanks.
    for (char& c : utf8)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return KvMarkupEscaped(utf8);
}

// Both style sheets define headings from 1 up to this level and AddBlocks caps levels at it, so a
// heading never names a style that is missing.
constexpr int DeepestHeading = 9;

// What a document is made of, in order: the writers only spell these out.
struct TBlock {
    // An ItemBody has to come after an Item with no Heading or Body between them, since the
    // OpenDocument writer puts it into whatever list item is open. AddBlocks keeps that order.
    enum TKind { Heading, Body, Item, ItemBody } Kind;
    // Set for headings alone, from 1 to DeepestHeading; the other kinds leave it 0.
    int Level = 0;
    std::string Text;
};

// Gives one block per line, with the line's own leading blanks kept. Lines of only spaces and tabs
// are dropped, so blank lines between paragraphs leave no empty paragraphs in the document.
void AddDescription(std::vector<TBlock>& blocks, const std::string& description,
                    TBlock::TKind kind) {
    for (const std::string& line : KvTextLines(description))
        if (line.find_first_not_of(" \t") != std::string::npos) blocks.push_back({kind, 0, line});
}

// Makes two passes over one level and recurses into each folder. The top call passes depth 0, so
// its folders get level 1; a folder met at depth 9 would get 10 and is held at 9. The depth itself
// keeps growing; only the level written is limited.
void AddBlocks(std::vector<TBlock>& blocks, const TKvOutline& items, int depth) {
    for (const TKvOutlineItem& item : items) {
        if (item.IsFolder) continue;
        blocks.push_back({TBlock::Item, 0, item.Title});
        AddDescription(blocks, item.Description, TBlock::ItemBody);
    }
    for (const TKvOutlineItem& item : items) {
        if (!item.IsFolder) continue;
        blocks.push_back({TBlock::Heading, std::min(depth + 1, DeepestHeading), item.Title});
        AddDescription(blocks, item.Description, TBlock::Body);
        AddBlocks(blocks, item.Items, depth + 1);
    }
}

constexpr const char* XmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// ---- OpenDocument text ----

constexpr const char* OdfNamespaces =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " office:version=\"1.2\"";

// Style names write a blank as _20_, and the display name carries the readable form. Renaming a
// style here means renaming it in OdtContent as well.
std::string OdtStyles() {
    std::string out = std::string(XmlHead) + "<office:document-styles" + OdfNamespaces +
                      "><office:styles>"
                      "<style:default-style style:family=\"paragraph\"><style:text-properties "
                      "fo:font-family=\"'Times New Roman'\" fo:font-size=\"12pt\" "
                      "fo:language=\"ru\" fo:country=\"RU\"/></style:default-style>"
                      "<style:style style:name=\"Standard\" style:family=\"paragraph\" "
                      "style:class=\"text\"/>"
                      "<style:style style:name=\"Text_20_body\" style:display-name=\"Text body\" "
                      "style:family=\"paragraph\" style:parent-style-name=\"Standard\" "
                      "style:class=\"text\"><style:paragraph-properties fo:margin-top=\"0cm\" "
                      "fo:margin-bottom=\"0.247cm\"/></style:style>"
                      "<style:style style:name=\"Heading\" style:family=\"paragraph\" "
                      "style:parent-style-name=\"Standard\" "
                      "style:next-style-name=\"Text_20_body\" style:class=\"text\">"
                      "<style:paragraph-properties fo:margin-top=\"0.423cm\" "
                      "fo:margin-bottom=\"0.212cm\" fo:keep-with-next=\"always\"/>"
                      "<style:text-properties fo:font-weight=\"bold\"/></style:style>";
    for (int level = 1; level <= DeepestHeading; ++level) {
        const std::string n = std::to_string(level);
        // Sizes fall by 2 pt a level and stop at the 12 pt of body text: 20, 18, 16, 14, 12 for
        // levels 1 to 5, while level 6 would come to 10 and is raised to 12.
        const int size = std::max(12, 20 - 2 * (level - 1));
        out += "<style:style style:name=\"Heading_20_" + n + "\" style:display-name=\"Heading " +
               n +
               "\" style:family=\"paragraph\" style:parent-style-name=\"Heading\" "
               "style:next-style-name=\"Text_20_body\" style:default-outline-level=\"" +
               n + "\" style:class=\"text\"><style:text-properties fo:font-size=\"" +
               std::to_string(size) + "pt\"/></style:style>";
    }
    // The list style defines level 1 only, which is enough because OdtContent never nests lists.
    // Text starts at 1.27 cm and the first line hangs back 0.635 cm, which puts the bullet at
    // 0.635 cm.
    out += "<style:style style:name=\"List_20_Bullet\" style:display-name=\"List Bullet\" "
           "style:family=\"paragraph\" style:parent-style-name=\"Text_20_body\" "
           "style:class=\"list\"><style:paragraph-properties fo:margin-bottom=\"0.1cm\"/>"
           "</style:style>"
           "<style:style style:name=\"List_20_Contents\" style:display-name=\"List Contents\" "
           "style:family=\"paragraph\" style:parent-style-name=\"Text_20_body\" "
           "style:class=\"list\"/>"
           "<text:list-style style:name=\"List_20_1\" style:display-name=\"List 1\">"
           "<text:list-level-style-bullet text:level=\"1\" text:bullet-char=\"•\">"
           "<style:list-level-properties "
           "text:list-level-position-and-space-mode=\"label-alignment\">"
           "<style:list-level-label-alignment text:label-followed-by=\"listtab\" "
           "text:list-tab-stop-position=\"1.27cm\" fo:text-indent=\"-0.635cm\" "
           "fo:margin-left=\"1.27cm\"/></style:list-level-properties>"
           "</text:list-level-style-bullet></text:list-style>"
           "</office:styles></office:document-styles>";
    return out;
}

// List elements wrap several blocks, so the writer remembers what is open. Item, ItemBody, Item,
// Heading comes out as one list with an item of two paragraphs and an item of one, both closed
// before the heading.
std::string OdtContent(const std::vector<TBlock>& blocks) {
    std::string out = std::string(XmlHead) + "<office:document-content" + OdfNamespaces +
                      "><office:body><office:text>";
    bool inList = false, inItem = false;
    const auto closeItem = [&] {
        if (inItem) out += "</text:list-item>";
        inItem = false;
    };
    const auto closeList = [&] {
        closeItem();
        if (inList) out += "</text:list>";
        inList = false;
    };
    for (const TBlock& block : blocks) {
        switch (block.Kind) {
        case TBlock::Heading: {
            closeList();
            const std::string n = std::to_string(block.Level);
            out += "<text:h text:style-name=\"Heading_20_" + n + "\" text:outline-level=\"" + n +
                   "\">" + Xml(block.Text) + "</text:h>";
            break;
        }
        case TBlock::Body:
            closeList();
            out += "<text:p text:style-name=\"Text_20_body\">" + Xml(block.Text) + "</text:p>";
            break;
        case TBlock::Item:
            closeItem();
            if (!inList) out += "<text:list text:style-name=\"List_20_1\">";
            inList = inItem = true;
            out += "<text:list-item><text:p text:style-name=\"List_20_Bullet\">" + Xml(block.Text) +
                   "</text:p>";
            break;
        case TBlock::ItemBody:
            out += "<text:p text:style-name=\"List_20_Contents\">" + Xml(block.Text) + "</text:p>";
            break;
        }
    }
    // An outline that ends with an entry still has its item and list open here.
    closeList();
    return out + "</office:text></office:body></office:document-content>";
}

constexpr const char* OdtManifest =
    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
    "manifest:version=\"1.2\">"
    "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
    "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
    "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
    "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
    "</manifest:manifest>";

// ---- Word document ----

constexpr const char* WordNamespace =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
constexpr const char* Relationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Part names here start with a slash, while the zip entries they stand for do not. A part with no
// Override gets the default type of its extension.
constexpr const char* DocxContentTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "<Override PartName=\"/word/numbering.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml\"/>"
    "</Types>";

// Ids number the targets from 1 in the order given. Targets are relative to the folder of the part
// that owns the relationships, so "styles.xml" for word/document.xml means word/styles.xml. Both
// strings go in unescaped and must hold no XML markup characters.
std::string DocxRelationships(const std::vector<std::pair<std::string, std::string>>& targets) {
    std::string out = std::string(XmlHead) +
                      "<Relationships "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    int id = 0;
    for (const auto& [type, target] : targets)
        out += "<Relationship Id=\"rId" + std::to_string(++id) + "\" Type=\"" + Relationships +
               type + "\" Target=\"" + target + "\"/>";
    return out + "</Relationships>";
}

// Word counts font sizes in half points and spacing in twentieths of a point: 24 is 12 pt text,
// 120 is a 6 pt gap after a paragraph.
std::string DocxStyles() {
    std::string out = std::string(XmlHead) + "<w:styles" + WordNamespace +
                      "><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Times New Roman\" "
                      "w:hAnsi=\"Times New Roman\" w:cs=\"Times New Roman\"/><w:sz w:val=\"24\"/>"
                      "<w:lang w:val=\"ru-RU\"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr>"
                      "<w:spacing w:after=\"120\"/></w:pPr></w:pPrDefault></w:docDefaults>"
                      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
                      "<w:name w:val=\"Normal\"/><w:qFormat/></w:style>";
    for (int level = 1; level <= DeepestHeading; ++level) {
        const std::string n = std::to_string(level);
        const int halfPoints = 2 * std::max(12, 20 - 2 * (level - 1));
        out += "<w:style w:type=\"paragraph\" w:styleId=\"Heading" + n +
               "\"><w:name w:val=\"heading " + n +
               "\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/>"
               "<w:uiPriority w:val=\"9\"/><w:qFormat/><w:pPr><w:keepNext/>"
               "<w:spacing w:before=\"240\" w:after=\"120\"/><w:outlineLvl w:val=\"" +
               std::to_string(level - 1) + "\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"" +
               std::to_string(halfPoints) + "\"/></w:rPr></w:style>";
    }
    // ListContinue's left indent equals that of the bullet level in DocxNumbering, so an entry's
    // description lines up under its text.
    out += "<w:style w:type=\"paragraph\" w:styleId=\"ListBullet\"><w:name w:val=\"List "
           "Bullet\"/><w:basedOn w:val=\"Normal\"/><w:pPr><w:numPr><w:numId w:val=\"1\"/>"
           "</w:numPr><w:spacing w:after=\"60\"/></w:pPr></w:style>"
           "<w:style w:type=\"paragraph\" w:styleId=\"ListContinue\"><w:name w:val=\"List "
           "Continue\"/><w:basedOn w:val=\"Normal\"/><w:pPr><w:ind w:left=\"720\"/></w:pPr>"
           "</w:style></w:styles>";
    return out;
}

// Paragraphs name numId 1, which leads to abstract list 0; changing the numId here means changing
// it in DocxStyles and DocxDocument too.
std::string DocxNumbering() {
    return std::string(XmlHead) + "<w:numbering" + WordNamespace +
           "><w:abstractNum w:abstractNumId=\"0\"><w:multiLevelType w:val=\"singleLevel\"/>"
           "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"bullet\"/>"
           "<w:lvlText w:val=\"•\"/><w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"720\" "
           "w:hanging=\"360\"/></w:pPr></w:lvl></w:abstractNum>"
           "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>";
}

// The properties are ready XML and go in as they are; only the text is escaped. Without
// xml:space="preserve" blanks at the ends of the text, such as a description line's indent, could
// be lost.
std::string DocxParagraph(const std::string& properties, const std::string& text) {
    return "<w:p><w:pPr>" + properties + "</w:pPr><w:r><w:t xml:space=\"preserve\">" + Xml(text) +
           "</w:t></w:r></w:p>";
}

// Word has no element around a list, so each block is a paragraph on its own and no state is
// carried between them. The section properties must come last in the body. Page measures are in
// twentieths of a point, about 567 to a centimetre.
std::string DocxDocument(const std::vector<TBlock>& blocks) {
    std::string out = std::string(XmlHead) + "<w:document" + WordNamespace + "><w:body>";
    for (const TBlock& block : blocks) {
        switch (block.Kind) {
        case TBlock::Heading:
            out += DocxParagraph("<w:pStyle w:val=\"Heading" + std::to_string(block.Level) + "\"/>",
                                 block.Text);
            break;
        case TBlock::Body:
            out += DocxParagraph("", block.Text);
            break;
        case TBlock::Item:
            out += DocxParagraph("<w:pStyle w:val=\"ListBullet\"/><w:numPr><w:ilvl w:val=\"0\"/>"
                                 "<w:numId w:val=\"1\"/></w:numPr>",
                                 block.Text);
            break;
        case TBlock::ItemBody:
            out += DocxParagraph("<w:pStyle w:val=\"ListContinue\"/>", block.Text);
            break;
        }
    }
    // A4 with the margins Russian school documents use (3 cm left, 1.5 cm right, 2 cm top and
    // bottom).
    return out + "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1134\" "
                 "w:right=\"850\" w:bottom=\"1134\" w:left=\"1701\" w:header=\"708\" "
                 "w:footer=\"708\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>";
}

// ---- The zip ----

struct TZipEntry {
    std::string Name;
    std::string Data;
    // Stored as it is: the OpenDocument "mimetype" must be readable at a fixed offset.
    bool Stored = false;
};

// ZIP_TRUNCATE ignores whatever an existing file holds, so no old entries get into the new
// archive. A failure after opening ends in zip_discard, which drops the archive without writing
// it.
bool WriteZip(const std::string& path, const std::vector<TZipEntry>& entries, std::string& error) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        // With no archive to ask, the code has to be turned into text through a zip_error_t; the
        // text is copied out before zip_error_fini releases it.
        zip_error_t reason;
        zip_error_init_with_code(&reason, code);
        error = zip_error_strerror(&reason);
        zip_error_fini(&reason);
        return false;
    }
    for (const TZipEntry& entry : entries) {
        // The data outlives the archive's writing, which reads it at zip_close.
        zip_source_t* source = zip_source_buffer(archive, entry.Data.data(), entry.Data.size(), 0);
        const zip_int64_t index =
            source ? zip_file_add(archive, entry.Name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        // The archive takes over a source only when the add succeeds, so after a failure it still
        // has to be freed here. A null source reaches this branch through the -1.
        if (index < 0) {
            if (source) zip_source_free(source);
            error = zip_strerror(archive);
            zip_discard(archive);
            return false;
        }
        if (entry.Stored) zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    // libzip writes a temporary file beside the target and renames it at the end.
    if (zip_close(archive) != 0) {
        // A failed zip_close leaves the archive open, so it still has to be discarded, after its
        // message is copied; a successful one has freed it.
        error = zip_strerror(archive);
        zip_discard(archive);
        return false;
    }
    return true;
}

} // namespace

std::optional<TKvDocumentFormat> KvDocumentFormatOf(const std::string& path) {
    // Looking for a slash too keeps a dot in a folder name from counting: "plans.odt/week" stops
    // at the slash and has no format, while "Plan.DOCX" gives "docx".
    const size_t dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.') return std::nullopt;
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (extension == "odt") return TKvDocumentFormat::Odt;
    if (extension == "docx") return TKvDocumentFormat::Docx;
    return std::nullopt;
}

// Both formats start from the same blocks, and every part is built in memory before the archive is
// opened.
bool WriteKvDocument(const std::string& path, TKvDocumentFormat format, const TKvOutline& outline,
                     std::string& error) {
    std::vector<TBlock> blocks;
    AddBlocks(blocks, outline, 0);
    std::vector<TZipEntry> entries;
    if (format == TKvDocumentFormat::Odt) {
        // The OpenDocument format wants mimetype as the first entry and uncompressed, so it leads
        // the list and carries the Stored flag.
        entries = {{"mimetype", "application/vnd.oasis.opendocument.text", true},
                   {"META-INF/manifest.xml", std::string(XmlHead) + OdtManifest},
                   {"styles.xml", OdtStyles()},
                   {"content.xml", OdtContent(blocks)}};
    } else {
        entries = {{"[Content_Types].xml", std::string(XmlHead) + DocxContentTypes},
                   {"_rels/.rels", DocxRelationships({{"officeDocument", "word/document.xml"}})},
                   {"word/_rels/document.xml.rels",
                    DocxRelationships({{"styles", "styles.xml"}, {"numbering", "numbering.xml"}})},
                   {"word/styles.xml", DocxStyles()},
                   {"word/numbering.xml", DocxNumbering()},
                   {"word/document.xml", DocxDocument(blocks)}};
    }
    return WriteZip(path, entries, error);
}
