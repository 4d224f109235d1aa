// Text helpers the whole script engine shares: splitting texts into lists and joining them
// back, and the cut at the first of a set of characters. Texts are Shift-JIS bytes; every
// search steps over whole characters.
#pragma once

#include <string>

#include "platform/wintypes.h"
#include "settings/wildcard.h"

// Appends the non-empty pieces of text between occurrences of separator (the list is not
// emptied first). An empty separator appends the whole text as one piece. FALSE for an empty text.
BOOL SplitStringAppend(const std::string& text, CStringList& list, const std::string& separator);
// SplitStringAppend with CR LF.
BOOL SplitLines(const std::string& text, CStringList& list);
// Appends every entry followed by separator to out (out is not emptied first); FALSE, with out
// untouched, for an empty list.
BOOL JoinStringListTerminated(const CStringList& list, std::string& out, const std::string& separator);
// JoinStringListTerminated with CR LF.
BOOL JoinLines(const CStringList& list, std::string& out);
// head: text up to the first single-byte character that is one of characters (the whole text
// when none is); delimiter: that character and rest: what follows it, both empty when none
// occurs. Always TRUE.
BOOL SplitAtFirstOf(const std::string& text, const std::string& characters, std::string& head,
                    std::string& delimiter, std::string& rest);

// Blanks, tabs, CR and LF taken off both ends (none of them is ever a trail byte).
std::string TrimScriptText(const std::string& text);
// Whether a and b are the same text apart from ASCII letter case.
BOOL EqualNoCase(const std::string& a, const std::string& b);
// The lines of a text cut at CR LF, each trimmed, empty ones dropped.
CStringList SplitTrimmedLines(const std::string& text);

// The words of a command's callback part from words[from] on: a part written in double quotes
// is one text of blank-separated words (a blank is never a trail byte).
CStringArray SplitCallbackWords(const CStringArray& words, std::size_t from);
