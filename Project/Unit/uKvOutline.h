#pragma once
// Records as a nested list for other programs: "Копировать списком" puts it on the clipboard as
// plain text and as HTML, so that a word processor makes a real list of it and a plain editor
// gets clean lines; the documents (uKvDocument.h) are written from the same tree.
//
// Text is the program's own (its byte encoding passes through untouched: the marks are ASCII).
#include "uKvFields.h"

#include <map>
#include <string>
#include <vector>

struct TKvOutlineItem {
    std::string Title;
    // Lines broken by CR LF.
    std::string Description;
    bool IsFolder = false;
    // A folder's records, in the folder's order.
    std::vector<TKvOutlineItem> Items;
};
using TKvOutline = std::vector<TKvOutlineItem>;

// How the list's items are marked: bullets or numbers counted within each level.
enum class TKvListMarks { Bullets, Numbers };

// One item a line, CR LF after each, nested items one tab deeper; numbers as "1. ". A
// description's lines follow its title one tab deeper than it.
std::string KvOutlineText(const TKvOutline& outline, bool withDescriptions, TKvListMarks marks);

// The same list as an HTML document: <ul> (or <ol>) and <li>, a folder's records in a list
// inside its item, a description as a paragraph (its lines kept by <br>) under its title.
std::string KvOutlineHtml(const TKvOutline& outline, bool withDescriptions, TKvListMarks marks);

// The fields of every title (and description, when they go out), in the order they come.
void CollectKvFields(const TKvOutline& outline, bool withDescriptions,
                     std::vector<TKvField>& fields);
// The outline with the values in place of the fields.
TKvOutline FillKvFields(TKvOutline outline, const std::map<std::string, std::string>& values);

// The text with the characters markup reserves (& < > ") written as entities.
std::string KvMarkupEscaped(const std::string& text);

// The lines of a stored text: broken at CR LF, CR or LF.
std::vector<std::string> KvTextLines(const std::string& text);
