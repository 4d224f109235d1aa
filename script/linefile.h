// Line files: small lists kept one entry a line in plain text files, and the whole-file copies
// of the scripts (code conversions, line ends made CR LF). A line file's lines are its pieces
// between CR LF pairs with the empty ones dropped; a changed list is written back whole, each
// line followed by CR LF, through a temporary file and a rename.
//
// File names are the scripts' own: a relative name is relative to the user's data folder ("\"
// and "/" alike), an absolute name is taken as it is. A name is searched for, "*" and "?" as
// wildcards: the first file found is the one read and written.
#pragma once

#include <cstddef>
#include <string>

#include "platform/wintypes.h"

// The Shift-JIS path of a script's file name; FALSE for an empty name.
BOOL ResolveScriptFileName(const std::string& fileName, std::string& path);

// What reading a line file found: no text (missing, unreadable or no bytes), bytes but no line,
// or lines.
enum class LineFileState { NoText, NoLines, Lines };
LineFileState ReadScriptLines(const std::string& fileName, CStringArray& lines);

// TRUE when a search for the name (wildcards "*" and "?") finds a file or a folder.
BOOL FileExists(const std::string& fileName);

// The reading workers: FALSE when the file has no line (or no line n, counted from 1).
BOOL ScriptGetHead(const std::string& fileName, std::string& line);
BOOL ScriptGetTail(const std::string& fileName, std::string& line);
BOOL ScriptGetAt(const std::string& fileName, std::size_t n, std::string& line);
// "0", or the number of the first matching line ("*" pattern), or the numbers of all of them
// separated by blanks.
void ScriptFindLineNum(const std::string& fileName, const std::string& pattern, std::string& result);
void ScriptFindLineNums(const std::string& fileName, const std::string& pattern, std::string& result);
// "1" when the file has no bytes (or cannot be read), else "0".
void ScriptIsEmptyFile(const std::string& fileName, std::string& result);

// The changing workers: FALSE when the change does not apply or the file could not be written
// (the old file then stays as it was, and the write failure is shown).
BOOL ScriptRemoveHead(const std::string& fileName);
BOOL ScriptRemoveTail(const std::string& fileName);
BOOL ScriptAddHead(const std::string& fileName, const std::string& line);
BOOL ScriptAddTail(const std::string& fileName, const std::string& line);
BOOL ScriptRemoveAllLines(const std::string& fileName);
BOOL ScriptSetAt(const std::string& fileName, std::size_t n, const std::string& line);
BOOL ScriptRemoveAt(const std::string& fileName, std::size_t n);
BOOL ScriptInsBefore(const std::string& fileName, std::size_t n, const std::string& line);
BOOL ScriptInsAfter(const std::string& fileName, std::size_t n, const std::string& line);

// Whole-file copies: the source converted and written to the target. FALSE, with both files
// untouched, for a missing source, a target whose last name component is the source's, or a
// file that cannot be read or written. No message is shown.
BOOL SjisFileToJis(const std::string& source, const std::string& target);
BOOL JisFileToSjis(const std::string& source, const std::string& target);
BOOL EucFileToJis(const std::string& source, const std::string& target);
BOOL JisFileToEuc(const std::string& source, const std::string& target);
BOOL SjisFileToEuc(const std::string& source, const std::string& target);
BOOL EucFileToSjis(const std::string& source, const std::string& target);
// The copy with every CR or LF that is not part of a CR LF pair written as CR LF.
BOOL CopyFileCrlf(const std::string& source, const std::string& target);
// The text with its lone CR and LF made CR LF (what CopyFileCrlf writes).
std::string MakeCrlfText(const std::string& text);
