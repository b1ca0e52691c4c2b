#pragma once
// The one place where Windows-1251 text (the program's own strings) meets Unicode (widgets,
// clipboard). Every byte of Windows-1251 round-trips.
#include <QString>
#include <string>

namespace win1251 {

QString ToUnicode(const std::string& bytes);

// Converts to Windows-1251. Returns false (and leaves `out` untouched) when the text holds a
// character that Windows-1251 cannot hold, so nothing is ever stored with substitutes.
bool FromUnicode(const QString& text, std::string& out);

// The characters of the text that Windows-1251 cannot hold, each once, in the order they come
// (for a message that names them).
QString Unstorable(const QString& text);

// For texts known to fit (literals of the program): characters that do not fit become '?'.
std::string FromUnicodeLossy(const QString& text);

// Windows-1251 text from UTF-8 source text (the program's own literals).
std::string FromUtf8(const char* utf8);

// Upper and lower case of Windows-1251 text by the locale rules of Unicode (Cyrillic included).
std::string Upper(const std::string& bytes);
std::string Lower(const std::string& bytes);

// Appends the text with every byte replaced by the representative of its upper-case form: one
// text's upper-case form contains another's exactly when the same holds for their
// representatives, so a search in any letter case compares bytes only.
void AppendUpperClasses(std::string& out, const std::string& bytes);

} // namespace win1251
