#pragma once
// A section of the directory as a document for a word processor: an OpenDocument text (.odt) or
// a Word document (.docx). Every folder is a heading of its depth (the word processor's own
// "Heading 1", "Heading 2"... styles, deeper ones as "Heading 9"), its description paragraphs
// of body text below it; then the folder's entries as a bulleted list, each entry's description
// as paragraphs inside its item; then its subfolders. Entries come before the subfolders, so that
// no entry reads as one of the last subfolder's.
//
// Qt's own ODF writer marks headings by font only, with no heading styles, so both formats are
// written here: the few parts each needs, zipped with libzip.
#include "uKvOutline.h"

#include <optional>
#include <string>

enum class TKvDocumentFormat { Odt, Docx };

// The format a file name asks for by its extension (".odt", ".docx", any letter case).
std::optional<TKvDocumentFormat> KvDocumentFormatOf(const std::string& path);

// Writes the outline (text in the program's encoding) to the file at `path` (a file-system
// path), replacing it. The file is whole or untouched: it is written beside and renamed into
// place at the end. False, with `error` saying why (libzip's words), when it could not be.
bool WriteKvDocument(const std::string& path, TKvDocumentFormat format, const TKvOutline& outline,
                     std::string& error);
