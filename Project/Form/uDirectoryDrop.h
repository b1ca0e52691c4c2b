#pragma once
// Text dropped onto the directory list from another program becomes a new entry: its first line
// the title, the rest the description.
#include "uDirectory.h"

#include <QString>

// Fills the record's title and description (CR LF line breaks) from the dropped text. False,
// with the reason for the user in `refusal`, when the text holds no title, holds characters
// Windows-1251 cannot hold while `onlyWin1251` (a directory made before Unicode), or its title
// does not fit the title column.
bool RecordFromDroppedText(const QString& text, TDirectory& record, QString& refusal,
                           bool onlyWin1251 = false);
