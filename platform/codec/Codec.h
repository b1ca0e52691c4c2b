#pragma once
// The program's text is UTF-8 in std::string. This is the one place where it meets the formats
// that keep bytes of their own: Windows-1251 (INI files, older exchange texts and directories),
// and the folded form that searching compares.
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

namespace codec {

// The window's side: Qt's UTF-16 and back. Text that is not valid UTF-8 shows replacement
// characters, and a lone surrogate becomes one.
QString ToQt(std::string_view utf8);
std::string FromQt(const QString& text);

// ---- Windows-1251 ----

// Every byte of Windows-1251 decodes and round-trips.
std::string FromWin1251(std::string_view bytes);
// Converts to Windows-1251. Returns false (and leaves `out` untouched) when the text holds a
// character that Windows-1251 cannot hold, so nothing is ever stored with substitutes.
bool ToWin1251(std::string_view utf8, std::string& out);
// For texts known to fit (the program's own settings): characters that do not fit become '?'.
std::string ToWin1251Lossy(std::string_view utf8);
// The characters of the text that Windows-1251 cannot hold, each once, in the order met.
std::string NotInWin1251(std::string_view utf8);

// ---- Characters ----

bool IsValidUtf8(std::string_view bytes);
bool IsAscii(std::string_view bytes);
// Characters (code points) of UTF-8 text.
size_t CharCount(std::string_view utf8);
// At most `count` characters of the text, never a part of one.
std::string_view LeftChars(std::string_view utf8, size_t count);

// Upper and lower case by the locale rules of Unicode.
std::string Upper(std::string_view utf8);
std::string Lower(std::string_view utf8);

// ---- The folded form of searching ----
//
// Every character becomes its upper case, Ё becomes Е; one text's folded form contains
// another's exactly when the same holds for the texts with case and Ё ignored. The form is
// small: a character whose folded form Windows-1251 holds takes one byte, any other three or
// five. Its codes are self-synchronising (the first byte of a code is never a later byte of
// another), so a plain byte search finds only whole characters.

void AppendFolded(std::string& out, std::string_view utf8);
// The character whose folded code starts at `at`, and the code's length in bytes.
char32_t FoldedAt(std::string_view folded, size_t at, size_t* length = nullptr);
// The folded form of one character, and its code appended to `out`.
char32_t FoldChar(char32_t c);
void AppendFoldedCode(std::string& out, char32_t folded);
// The character a folded one usually comes from in stored text: its lower case where that folds
// back to it, else itself.
char32_t UsualOriginal(char32_t folded);
// A character of the basic plane at once: the bytes of its folded code in the low 24 bits (the
// first byte lowest), their count in bits 24 and 25 (0: a code of five bytes, to be made by
// AppendFoldedCode), and PackedUsual when the character is the usual original of its folded
// form.
constexpr uint32_t PackedUsual = uint32_t(1) << 26;
uint32_t PackedFold(char16_t c);
// White space by Unicode.
bool IsBlank(char32_t c);
// Decodes one character of UTF-8 at `at` (advancing it); U+FFFD for a broken sequence.
char32_t NextChar(std::string_view utf8, size_t& at);
void AppendUtf8(std::string& out, char32_t c);
// UTF-16 units the folded text [0, bytes) stands for: a position in the QString of the text.
int FoldedUnits(std::string_view folded, size_t bytes);

} // namespace codec
