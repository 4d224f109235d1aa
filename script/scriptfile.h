// Script files (.vsf) and the common script: the block splitter every reader of the format
// uses, comments, escapes, the service header line, the editor's indenter, and the whole-file
// helpers. Relative names are relative to the program folder, which is the user's data folder;
// nothing here changes the process's current directory.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wintypes.h"

// Where a comment that starts a line ends: at the next CR when the text holds one and else at
// the next LF (whole files), or always at the next CR (section bodies, already CR LF).
enum class ScriptCommentEnd { CrOrLf, Cr };

// One complete block found by ScanScriptBlocks: the positions of the header's "/" (npos when
// the block has none before its "{"), of the opening "{" and of the closing "}".
struct ScriptBlockSpan
{
    std::size_t header;
    std::size_t open;
    std::size_t close;
};

// The block scan of the script format: "{" anywhere opens a level, "}" closes one only where
// nothing but blanks, tabs and double-byte characters stand before it on its line, "\" takes
// the next character as plain text, a ";" at a line start (or at position 0) starts a comment.
// A block counts only when its "{" stands at position 2 or later. Text after the last complete
// block is ignored.
std::vector<ScriptBlockSpan> ScanScriptBlocks(std::string_view text, ScriptCommentEnd commentEnd);
// The header of a span: the text from its "/" to its "{" (empty when it has no "/").
std::string_view ScriptBlockHeader(std::string_view text, const ScriptBlockSpan& span);

// Appends the trimmed header and the trimmed body (line ends made CR LF) of every block.
// FALSE for an empty text.
BOOL SplitSectionBlocks(const std::string& text, CStringList& headers, CStringList& bodies);
// The text without its comment lines; what stood before the ";" and the line end stay.
// FALSE (target emptied) for an empty text.
BOOL StripCommentLines(const std::string& text, std::string& target);
// A text with only CR or only LF line ends gets CR LF (empty lines dropped); any other text is
// copied unchanged.
void NormalizeNewlines(const std::string& text, std::string& target);
// "\", "{" and "}" written "\\", "\{" and "\}"; UnescapeBraces is the exact inverse.
void EscapeBraces(const std::string& text, std::string& target);
void UnescapeBraces(const std::string& text, std::string& target);

// A service file's blocks: the first body is the service body (whatever its header says), and
// varBody the second body when there are exactly two blocks and the second is "/Var" (else
// empty). FALSE when the text yields no block.
BOOL SplitServiceScript(const std::string& text, std::string& body, std::string& varBody);
// The common script's blocks: FALSE unless the text yields exactly two blocks, the first
// headed "/Global"; varBody is the second body when it is headed "/Var" (else empty).
BOOL SplitGlobalScript(const std::string& text, std::string& body, std::string& varBody);
// A script file as the program writes it: the header line ("/Service name" or "/Global"), the
// body block, then the "/Var" block holding varBlock (escaped lines), CR LF line ends and no
// line end after the last brace.
std::string ComposeScriptFile(const std::string& headerLine, const std::string& body, const std::string& varBlock);

// The name of a "/Service name" first line; FALSE, with an empty name, when the file cannot be
// read or its first line is not one.
BOOL ReadServiceName(const std::string& fileName, std::string& name);
// The script text with its first line replaced by "/Service " and the name; FALSE when the
// text has no CR or the name is not valid.
BOOL SetServiceHeader(const std::string& text, const std::string& name, std::string& target);
// Trimmed, not empty, none of blank / : . \ { }, and not the reserved temporary prefix.
BOOL IsValidServiceName(const std::string& name);
// The text re-indented with tabs by brace depth (at most kMaxCallDepth), each brace on its own line.
void IndentScriptText(const std::string& text, std::string& target);

// The program folder (the user's data folder, created when missing).
std::string SetProgramDirectory();
// A name relative to the program folder resolved against it; an absolute one unchanged.
std::string ResolveScriptPath(const std::string& fileName);
// A file search for the name: "*" and "?" are wildcards ("[" and "\" are not). TRUE with the
// local path of the first entry found (a folder too, in name order).
BOOL SearchScriptFile(const std::string& fileName, std::string& localPath);
// The whole file as bytes; FALSE (target emptied) when it is missing or cannot be read. The
// name is searched for (the first file found is read).
BOOL ReadTextFile(const std::string& fileName, std::string& target);
// Replaces the file with the text, whole or not at all (an old file stays untouched on any
// failure); on failure shows IDS_OPEN_FAILED with the name and returns FALSE.
BOOL WriteTextFile(const std::string& fileName, const std::string& text);
// Appends the text at the end of the file that a search for the name finds, or creates the
// named file when there is none; FALSE on failure.
BOOL AppendTextFile(const std::string& fileName, const std::string& text);

// Shows a message box with the text (Shift-JIS) and an OK button. The frame installs one; the
// file helpers call it on the thread they run on. Without one the message is dropped.
using ScriptMessageBoxFn = std::function<void(const std::string& text)>;
void SetScriptMessageBox(ScriptMessageBoxFn show);
