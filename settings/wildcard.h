// The "*" pattern match shared by script events, access masks, line-file searches, the
// $-functions and the session's ignore masks.
#pragma once

#include <string>

#include "platform/wintypes.h"

// TRUE when the pattern, trimmed of blanks, matches the whole text. "*" stands for any run of
// bytes (none included); there is no other wildcard and bytes compare exactly, so callers that
// ignore case lower-case both sides. An empty text or pattern never matches, nor does a pattern
// of stars only other than "*". Pieces match whole Shift-JIS characters only: a piece never
// begins or ends inside a double-byte character of the text.
BOOL WildcardMatch(const std::string& text, const std::string& pattern);
