// The string table: texts by resource id, kept in UTF-8 in res/strings/*.txt (one file for
// each part of the program, named after it; res/stringids.h names the ids) and handed out as
// Shift-JIS bytes, as the program's text is inside.
#pragma once

#include <string>

#include "platform/wintypes.h"

// The text of a string resource as CP932 bytes; empty when the id has none.
std::string LoadString(UINT nID);
// As above; FALSE (and an empty target) when the id has no text.
BOOL LoadString(std::string& target, UINT nID);
