#include "IniFile.h"

#include "codec/Codec.h"

#include <QFile>
#include <QSaveFile>

#include <climits>
#include <fstream>

namespace {

constexpr size_t MaxValueLength = 2047;

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
        --e;
    return s.substr(b, e - b);
}

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && codec::Upper(a) == codec::Upper(b);
}

// The section name of a header line, or false when the line is no header.
bool HeaderName(const std::string& line, std::string& name) {
    const std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[') return false;
    const size_t close = t.find(']');
    if (close == std::string::npos) return false;
    name = Trim(t.substr(1, close - 1));
    return true;
}

bool SplitKey(const std::string& line, std::string& key, std::string& value) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return true;
}

} // namespace

TIniFile::TIniFile(std::string path) : FPath(std::move(path)) {
    std::ifstream in(FPath, std::ios::binary);
    if (!in) return;
    FExists = true;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        FLines.push_back(codec::FromWin1251(line));
    }
}

int TIniFile::FindSection(const std::string& section) const {
    std::string name;
    for (size_t i = 0; i < FLines.size(); ++i)
        if (HeaderName(FLines[i], name) && SameName(name, section)) return int(i);
    return -1;
}

int TIniFile::FindKey(int header, const std::string& key) const {
    std::string name, k, v;
    for (size_t i = size_t(header) + 1; i < FLines.size(); ++i) {
        if (HeaderName(FLines[i], name)) break;
        if (SplitKey(FLines[i], k, v) && SameName(k, key)) return int(i);
    }
    return -1;
}

int TIniFile::SectionEnd(int header) const {
    std::string name;
    size_t end = size_t(header) + 1;
    for (size_t i = end; i < FLines.size(); ++i) {
        if (HeaderName(FLines[i], name)) break;
        if (!Trim(FLines[i]).empty()) end = i + 1;
    }
    return int(end);
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
    const int header = FindSection(section);
    if (header < 0) return def;
    const int at = FindKey(header, key);
    if (at < 0) return def;
    std::string k, value;
    SplitKey(FLines[size_t(at)], k, value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    if (value.size() > MaxValueLength) value.resize(MaxValueLength);
    return value;
}

bool TIniFile::ParseInteger(const std::string& text, int& value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int base = 10;
    if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0) {
        base = 16;
        i += 2;
    } else if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    if (i >= text.size()) return false;
    long long acc = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        acc = acc * base + digit;
        // Hexadecimal spells the 32-bit pattern (0xFFFFFFFF is -1); decimal must fit.
        if (acc > (base == 16 ? 0xFFFFFFFFLL : 0x80000000LL)) return false;
    }
    if (base == 16 && acc > INT_MAX) acc -= 0x100000000LL;
    if (negative) acc = -acc;
    if (acc > INT_MAX || acc < INT_MIN) return false;
    value = int(acc);
    return true;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
    int value = def;
    return ParseInteger(ReadString(section, key, ""), value) ? value : def;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
    const std::string line = key + "=" + value;
    int header = FindSection(section);
    if (header < 0) {
        if (!FLines.empty() && !Trim(FLines.back()).empty()) FLines.emplace_back();
        FLines.push_back("[" + section + "]");
        FLines.push_back(line);
        return;
    }
    const int at = FindKey(header, key);
    if (at >= 0)
        FLines[size_t(at)] = line;
    else
        FLines.insert(FLines.begin() + SectionEnd(header), line);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::UpdateFile() const {
    std::string text;
    // Windows-1251 on disk, as every copy of the program reads it.
    for (const std::string& line : FLines)
        text += codec::ToWin1251Lossy(line) + "\r\n";
    // The text goes to a new file beside the old one, which replaces the old file only once it
    // is whole on disk: a full disk or a crash half way leaves the old file as it was.
    QSaveFile out(QFile::decodeName(FPath.c_str()));
    // A file the user may write in a folder he may not (a shared deployment) is written in
    // place: the settings are kept, without the safety of the replacement.
    out.setDirectWriteFallback(true);
    // Unbuffered, so that the write tells how much reached the file: a disk that fills up half
    // way gives a short count, not an error, and the commit would put the cut file in place.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    if (out.write(text.data(), qint64(text.size())) != qint64(text.size())) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}
