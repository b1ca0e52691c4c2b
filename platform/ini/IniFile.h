#pragma once
// INI files of the Windows profile form: "[Section]" headers and "Key=Value" lines, section and
// key names matched without regard to case, text Windows-1251 on disk (UTF-8 in the program), CR LF
// line breaks.
#include <string>
#include <vector>

class TIniFile {
public:
    // Reads the file when it exists; a missing or unreadable file reads as empty.
    explicit TIniFile(std::string path);

    bool Exists() const { return FExists; }

    // Values are trimmed of blanks and of one pair of enclosing quotes, and cut to 2047 bytes.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) const;
    // Decimal, or hexadecimal after "0x", "0X" or "$"; anything else keeps the default.
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    // Any integer other than 0 is true; a value that is not an integer keeps the default.
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;

    // Writes change the text in memory; UpdateFile puts it on disk.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteBool(const std::string& section, const std::string& key, bool value);
    // Replaces the file as a whole: the old file stays until the new text is complete on disk.
    // Returns false when the file could not be written completely (the old one is then kept).
    bool UpdateFile() const;

    static bool ParseInteger(const std::string& text, int& value);

private:
    // Index of the section's header line, or -1.
    int FindSection(const std::string& section) const;
    // Index of the key's line inside the section that starts at `header`, or -1.
    int FindKey(int header, const std::string& key) const;
    // Index just past the last non-blank line of the section that starts at `header`.
    int SectionEnd(int header) const;

    std::string FPath;
    bool FExists = false;
    std::vector<std::string> FLines;
};
