#pragma once
// How the directory window's list shows a row of the shown folder: its text, its hint, its font
// and its background.
#include "uDirectoryFolder.h"

#include <QString>

#include <vector>

class QFont;
class QPainter;
class QPalette;
class QRect;

// The title, a folder's number of records, and in the bin where the record came from.
QString RowText(const TDirectoryFolder& folder, const TDirectory& record);
// The title and the description, read now when the folder was read without it.
QString RowHint(TDirectoryFolder& folder, TDirectory& record);
// What a screen reader says of the row: its kind, the title and, for a folder, how many records
// it holds ("Папка, Геометрия, 5 записей"); the way up names the folder it leads to, and the
// record marked to be moved says so, as its grey italics show.
QString RowAccessibleText(const TDirectoryFolder& folder, const TDirectory& record,
                          const std::vector<int>& cutIds);
// What it adds when asked for more: where a record of the bin came from, else the description
// (read now, as for the hint).
QString RowAccessibleDescription(TDirectoryFolder& folder, TDirectory& record);
// Folders bold, the record marked to be moved (`cutIds`) italic.
void RowFont(const TDirectory& record, const std::vector<int>& cutIds, QFont& font);
// Stripes, the bin's row with its picture, the record marked to be moved.
void PaintRowBackground(QPainter& painter, const TDirectoryFolder& folder, const TDirectory& record,
                        const std::vector<int>& cutIds, int rowIndex, const QRect& cellRect,
                        const QPalette& palette);
// "1 запись", "3 записи", "5 записей".
QString RecordCountText(int count);
