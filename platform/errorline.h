// The program's standard error: what the user must hear of when no window may ask any more
// (the program is ending on a signal).
#pragma once

#include <string>

// One line "velora: TEXT" on stderr, the Shift-JIS text converted to UTF-8; CR and LF inside it
// become blanks so that each report stays one line.
void WriteErrorLine(const std::string& sjisText);
