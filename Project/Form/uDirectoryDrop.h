#pragma once
// Text dropped onto the directory list from another program becomes a new entry: its first line
// the title, the rest the description.
#include "uDirectory.h"

#include <QString>

// Fills the record's title and description (Windows-1251, CR LF line breaks) from the dropped
// text. False, with the reason for the user in `refusal`, when the text holds no title, holds
// characters Windows-1251 cannot hold, or its title does not fit the title column.
bool RecordFromDroppedText(const QString& text, TDirectory& record, QString& refusal);
