// The URL finder of $url, $urlex, the HTTP fetches and the script-set installer, and the split
// that keeps empty fields.
#pragma once

#include <string>

#include "platform/wintypes.h"

// Empties urls, then repeats passes over a copy of the text while a pass finds one: each pass
// takes, scheme after scheme in a fixed order, the first occurrence of the scheme (letter case
// ignored) with the URL characters after it, cutting it out of the copy; one that is more than
// the bare scheme is a URL. So the list holds at most one URL per scheme and pass, in scheme
// order. TRUE when one was found.
BOOL ScriptUrl(const std::string& text, CStringList& urls);
// TRUE when ScriptUrl would find a URL in the text.
BOOL ContainsUrl(const std::string& text);

// Appends the pieces of text before each separator, empty ones kept, and what follows the last
// separator unless it is empty (the list is not emptied first). An empty separator appends the
// whole text. FALSE for an empty text.
BOOL SplitStringKeepEmpty(const std::string& text, CStringList& list, const std::string& separator);
