#pragma once
// A list of wording as documents hold it, taken as plain text (a word processor's copy of a
// bulleted, numbered or outlined list, or lines typed by hand), read into records: one per
// non-empty line, list marks dropped, nesting by indentation.
//
// How the window uses it: ReadKvListText on the clipboard's text, the question
// KvListConfirmMessage, then TDBDirectoryListImportCmd (uDBDirectoryList.h) stores it.
#include <QString>
#include <string>
#include <vector>

struct TKvListItem {
    // Without indentation, list mark and blanks at the ends.
    std::string Title;
    // Depth below the folder that receives the list: 0 for the list's own top lines.
    int Level = 0;
    // The line below it is indented deeper: it holds the lines that follow at deeper levels.
    bool IsFolder = false;
    // Its place among its siblings: index x 100, as the window numbers them.
    int OrderPosition = 0;
    // The line of the text it came from, from 1.
    int Line = 0;
};

struct TKvList {
    // In the order of the text: every item's children follow it, as in an exchange text.
    std::vector<TKvListItem> Items;
    int Folders = 0;
    int Entries = 0;
};

// Reads the list text. Lines end at CR LF, CR or LF. A line of blanks alone, or of a list mark
// alone, is skipped and ends no nesting. Dropped at the start of a line after its indentation,
// when a blank or the line's end follows: a bullet ("•", "·", "-", "–", "—", "*"), a number
// with "." or ")" ("1.", "12)", outline numbers "1.2." and "1.2)"), one letter with ")" ("а)",
// "b)"). Indentation counts spaces and no-break spaces as one column each and a tab as far as
// the next multiple of 4 columns: a line indented deeper than the line above goes into it,
// which becomes a folder; a line indented less goes back to the nearest line above indented no
// deeper than itself. Inner tabs and other control characters become blanks.
// False, `error` (for the user) saying why, when there is no line to take, a title
// is longer than a record's title may be, or the nesting is deeper than the exchange takes.
bool ReadKvList(const std::string& text, TKvList& list, std::string& error);

enum class TKvListRead {
    Read,
    // In a directory made before Unicode: a character that Windows-1251 cannot hold, other than
    // a list mark.
    Unstorable,
    // No line to take, a title too long, nesting too deep.
    Refused,
};

// Reads the list as the clipboard holds it (Unicode). A word processor's list marks that
// Windows-1251 has no character for ("◦", "▪", "‣", "○", "■", "➢", "✓" and the like: arrows,
// geometric shapes, dingbats, a symbol font's characters), and the "o" and "§" that some write
// before a tab, are marks as the bullets above are: dropped at the start of a line after its
// indentation when a blank or the line's end follows. Every other character is kept; for a
// directory made before Unicode (`onlyWin1251`) one that Windows-1251 cannot hold refuses the
// list, and `error` (for the user) names each such character and the first line that holds one.
// `error` says why for the other refusals (as ReadKvList).
TKvListRead ReadKvListText(const QString& text, TKvList& list, QString& error,
                           bool onlyWin1251 = false);

// The exchange text (header first) that stores the list's items as they are, their order
// positions included: the import command (TDBDirectoryImportCmd) stores it in one transaction.
std::vector<std::string> KvListExchangeLines(const TKvList& list);

// The question asked before a list is stored, naming how many folders and entries it makes.
std::string KvListConfirmMessage(const TKvList& list);
