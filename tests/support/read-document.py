#!/usr/bin/python3
"""Prints what a word processor's document holds, one paragraph a line, read by python3-docx or
python3-odf (not by the program that wrote it): "H<level> text" for a heading of a real heading
style, "LI text" for an item of a bulleted list, "P text" for any other paragraph."""
import re
import sys


def read_docx(path):
    import docx

    document = docx.Document(path)
    for paragraph in document.paragraphs:
        style = paragraph.style.name
        heading = re.fullmatch(r"Heading (\d)", style)
        properties = paragraph._p.pPr
        numbered = properties is not None and properties.numPr is not None
        if heading:
            yield "H" + heading.group(1), paragraph.text
        elif numbered and style == "List Bullet":
            yield "LI", paragraph.text
        else:
            yield "P", paragraph.text


def read_odt(path):
    from odf import opendocument, teletype
    from odf.namespaces import TEXTNS

    document = opendocument.load(path)
    styles = {}
    for style in document.styles.childNodes:
        if style.qname[1] == "style":
            styles[style.getAttribute("name")] = style.getAttribute("displayname") or ""

    def walk(node, in_item):
        for child in node.childNodes:
            if child.qname == (TEXTNS, "h"):
                name = styles.get(child.getAttribute("stylename"), "")
                level = child.getAttribute("outlinelevel")
                if name == "Heading " + level:
                    yield "H" + level, teletype.extractText(child)
                else:
                    yield "P", teletype.extractText(child)
            elif child.qname == (TEXTNS, "p"):
                yield ("LI" if in_item == "first" else "P"), teletype.extractText(child)
                if in_item == "first":
                    in_item = "rest"
            elif child.qname == (TEXTNS, "list-item"):
                yield from walk(child, "first")
            elif child.qname[0] == TEXTNS or child.qname[1] in ("body", "text"):
                yield from walk(child, in_item)

    yield from walk(document.body, None)


path = sys.argv[1]
reader = read_docx if path.lower().endswith(".docx") else read_odt
for kind, text in reader(path):
    print(kind, text)
