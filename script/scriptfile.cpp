/*
 * Parses and rewrites script texts and does their file input and output. ScanScriptBlocks finds
 * the brace blocks in one pass; SplitSectionBlocks turns the spans into paired headers and bodies,
 * and the service and global splitters pick from those pairs. Other functions prepare texts by
 * dropping comments, escaping braces, evening out line ends or indenting. Reads go through
 * SearchScriptFile, which expands wildcards, while WriteTextFile writes to the name as given. The
 * one shared state is the message function, guarded by its mutex and called when a write fails.
 */
#include "script/scriptfile.h"

#include <algorithm>
#include <glob.h>
#include <mutex>

#include "platform/sjis.h"
#include "platform/userdirs.h"
#include "platform/wholefile.h"
#include "res/stringids.h"
#include "res/textformat.h"
#include "script/interp/scriptstatus.h"
#include "script/interp/scripttext.h"

namespace {

// IsValidServiceName compares this with a name turned to upper case, so it must stay in upper
// case.
constexpr std::string_view kReservedPrefix = "_VLAPI_TMP_SERVICE_";

std::mutex g_messageBoxLock;
ScriptMessageBoxFn g_messageBox;

void ShowMessage(const std::string& text)
{
    ScriptMessageBoxFn show;
    {
        // The function is copied under the lock and called after it is released: a box that waits,
        // or that sets another function, would otherwise hold up or block on this mutex.
        std::lock_guard<std::mutex> lock(g_messageBoxLock);
        show = g_messageBox;
    }
    if (show)
        show(text);
}

// The index after the character at i, a "\" taking the whole character after it along.
std::size_t AfterEscape(std::string_view text, std::size_t i)
{
    ++i;
    return i < text.size() ? i + SjisCharLen(text, i) : i;
}

// Splits at CR LF keeping empty pieces; a text ending in CR LF ends in an empty piece.
std::vector<std::string_view> CrLfPieces(std::string_view text)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t pos = text.find("\r\n", start);
        if (pos == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, pos - start));
        start = pos + 2;
    }
}

// Whether the single-byte character c stands in text (trail bytes skipped).
bool HoldsChar(std::string_view text, char c)
{
    for (std::size_t i = 0; i < text.size(); i += SjisCharLen(text, i))
        if (text[i] == c && SjisCharLen(text, i) == 1)
            return true;
    return false;
}

} // namespace

// One pass keeps the positions of the first "/", the first "{" and the closing "}" until a block
// is complete. For "/A\r\n{\r\nx\r\n}" that gives header 0, open 4 and close 10. A block still
// open at the end of the text is not returned.
std::vector<ScriptBlockSpan> ScanScriptBlocks(std::string_view text, ScriptCommentEnd commentEnd)
{
    constexpr std::size_t npos = std::string_view::npos;
    // With Cr asked for, a comment in a text that has no CR runs to the end of the text; CrOrLf
    // falls back to LF when the text has no CR.
    const char eol = (commentEnd == ScriptCommentEnd::Cr || text.find('\r') != npos) ? '\r' : '\n';
    std::vector<ScriptBlockSpan> blocks;
    std::size_t header = npos, open = npos, close = npos;
    int depth = 0;
    // True while only blanks, tabs or double-byte characters have followed a line end. It starts
    // false, so a ";" at index 0 needs its own test.
    bool lineStart = false;
    for (std::size_t i = 0; i < text.size();) {
        if (SjisCharLen(text, i) == 2) {
            i += 2; // a double-byte character keeps the line-start state
            continue;
        }
        std::size_t next = i + 1;
        switch (text[i]) {
        case ' ':
        case '\t':
            break;
        case '\r':
        case '\n':
            lineStart = true;
            break;
        case '/':
            lineStart = false;
            // A "/" inside a body is taken when the block had no header, which is why
            // ScriptBlockHeader compares the two positions.
            if (header == npos)
                header = i;
            break;
        case ';':
            if (lineStart || i == 0) {
                const std::size_t end = text.find(eol, i);
                // Stops on the line end, not behind it, so that the next turn sets lineStart
                // again. Braces in the comment are not counted.
                next = end == npos ? text.size() : end;
            }
            lineStart = false;
            break;
        case '\\':
            lineStart = false;
            next = AfterEscape(text, i);
            break;
        case '{':
            // An unescaped "{" outside a comment counts anywhere on a line, but a "}" only while
            // lineStart holds.
            ++depth;
            lineStart = false;
            if (open == npos)
                open = i;
            break;
        case '}':
            // A "}" that closes nothing is ignored: counting it would keep every later block
            // of the text from closing.
            if (lineStart && depth > 0 && --depth == 0)
                close = i;
            lineStart = false;
            break;
        default:
            lineStart = false;
            break;
        }
        if (close != npos && open != npos && close > open && open >= 2) {
            blocks.push_back({header, open, close});
            header = open = close = npos;
            depth = 0;
            lineStart = false;
        }
        i = next;
    }
    return blocks;
}

std::string_view ScriptBlockHeader(std::string_view text, const ScriptBlockSpan& span)
{
    if (span.header == std::string_view::npos || span.header > span.open)
        return {};
    return text.substr(span.header, span.open - span.header);
}

BOOL SplitSectionBlocks(const std::string& text, CStringList& headers, CStringList& bodies)
{
    if (text.empty())
        return FALSE;
    for (const ScriptBlockSpan& span : ScanScriptBlocks(text, ScriptCommentEnd::CrOrLf)) {
        headers.push_back(TrimScriptText(std::string(ScriptBlockHeader(text, span))));
        std::string body;
        NormalizeNewlines(TrimScriptText(text.substr(span.open + 1, span.close - span.open - 1)), body);
        bodies.push_back(std::move(body));
    }
    return TRUE;
}

BOOL StripCommentLines(const std::string& text, std::string& target)
{
    // text and target must be different strings, or the text is lost here.
    target.clear();
    if (text.empty())
        return FALSE;
    target.reserve(text.size());
    bool lineStart = false;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t next = i + SjisCharLen(text, i);
        const char c = text[i];
        if (next == i + 2) {
            // copied whole; the line-start state stays
        } else if (c == ' ' || c == '\t') {
        } else if (c == '\r' || c == '\n') {
            lineStart = true;
        } else if (c == ';' && (lineStart || i == 0)) {
            const std::size_t end = text.find('\r', i);
            // The CR is left to be copied on the next turn, so a comment leaves an empty line:
            // "a\r\n;b\r\nc" becomes "a\r\n\r\nc".
            i = end == std::string::npos ? text.size() : end;
            lineStart = false;
            continue;
        } else {
            if (c == '\\')
                next = AfterEscape(text, i);
            lineStart = false;
        }
        target.append(text, i, next - i);
        i = next;
    }
    return TRUE;
}

void NormalizeNewlines(const std::string& text, std::string& target)
{
    const bool hasCr = text.find('\r') != std::string::npos;
    const bool hasLf = text.find('\n') != std::string::npos;
    if (hasCr == hasLf) { // both (CR LF or mixed) or neither: unchanged
        target = text;
        return;
    }
    CStringList lines;
    // SplitStringAppend drops empty pieces and JoinLines ends every line, so "a\n\nb" becomes
    // "a\r\nb\r\n".
    SplitStringAppend(text, lines, hasCr ? "\r" : "\n");
    std::string out;
    JoinLines(lines, out);
    target = std::move(out);
}

void EscapeBraces(const std::string& text, std::string& target)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = SjisCharLen(text, i);
        // A "\", "{" or "}" byte may also be the second half of a double-byte character; n == 1
        // keeps those from being split by an inserted "\".
        if (n == 1 && (text[i] == '\\' || text[i] == '{' || text[i] == '}'))
            out.push_back('\\');
        out.append(text, i, n);
        i += n;
    }
    target = std::move(out);
}

void UnescapeBraces(const std::string& text, std::string& target)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // Undoes EscapeBraces. A "\" before any other character, or at the end, is copied as it
        // is.
        if (text[i] == '\\' && i + 1 < text.size() &&
            (text[i + 1] == '\\' || text[i + 1] == '{' || text[i + 1] == '}')) {
            out.push_back(text[i + 1]);
            i += 2;
            continue;
        }
        const std::size_t n = SjisCharLen(text, i);
        out.append(text, i, n);
        i += n;
    }
    target = std::move(out);
}

BOOL SplitServiceScript(const std::string& text, std::string& body, std::string& varBody)
{
    CStringList headers, bodies;
    body.clear();
    varBody.clear();
    if (!SplitSectionBlocks(text, headers, bodies) || bodies.empty())
        return FALSE;
    body = bodies.front();
    // A second block with another header, or a third block, still gives TRUE but leaves varBody
    // empty.
    if (bodies.size() == 2 && EqualNoCase(headers.back(), "/Var"))
        varBody = bodies.back();
    return TRUE;
}

BOOL SplitGlobalScript(const std::string& text, std::string& body, std::string& varBody)
{
    CStringList headers, bodies;
    body.clear();
    varBody.clear();
    if (!SplitSectionBlocks(text, headers, bodies) || bodies.size() != 2 ||
        !EqualNoCase(headers.front(), "/Global"))
        return FALSE;
    body = bodies.front();
    if (EqualNoCase(headers.back(), "/Var"))
        varBody = bodies.back();
    return TRUE;
}

std::string ComposeScriptFile(const std::string& headerLine, const std::string& body, const std::string& varBlock)
{
    // Each brace gets its own line because ScanScriptBlocks closes a block only at a "}" that
    // starts a line. An unescaped, unmatched "}" at a line start in body would end the block
    // early.
    return headerLine + "\r\n{\r\n" + body + "\r\n}\r\n/Var\r\n{\r\n" + varBlock + "\r\n}";
}

BOOL ReadServiceName(const std::string& fileName, std::string& name)
{
    name.clear();
    std::string text;
    if (!ReadTextFile(fileName, text))
        return FALSE;
    std::size_t end = text.find('\r');
    if (end == std::string::npos)
        end = text.find('\n');
    const std::string line = text.substr(0, end);
    const std::string kWord = "/Service";
    if (!EqualNoCase(line.substr(0, line.find(' ')), kWord))
        return FALSE;
    // Skips the word and one blank, 9 characters. A line of just "/Service" has 8, and without min
    // substr would throw.
    const std::string found = TrimScriptText(line.substr(std::min(line.size(), kWord.size() + 1)));
    if (found.empty() || found.find(' ') != std::string::npos)
        return FALSE;
    name = found;
    return TRUE;
}

BOOL SetServiceHeader(const std::string& text, const std::string& name, std::string& target)
{
    const std::size_t cr = text.find('\r');
    if (cr == std::string::npos || !IsValidServiceName(name))
        return FALSE;
    // Blank lines and indentation after the old first line go with it, so the kept text starts at
    // its next visible character.
    const std::size_t kept = text.find_first_not_of(" \t\r\n", cr);
    target = "/Service " + name + "\r\n" + (kept == std::string::npos ? std::string() : text.substr(kept));
    return TRUE;
}

BOOL IsValidServiceName(const std::string& name)
{
    const std::string trimmed = TrimScriptText(name);
    if (trimmed.empty())
        return FALSE;
    for (const char c : std::string_view(" /:.\\{}"))
        if (HoldsChar(trimmed, c))
            return FALSE;
    return SjisToUpperAscii(trimmed).compare(0, kReservedPrefix.size(), kReservedPrefix) == 0 ? FALSE : TRUE;
}

void IndentScriptText(const std::string& text, std::string& target)
{
    std::string out;
    int depth = 0;
    bool first = true;
    for (const std::string_view piece : CrLfPieces(text)) {
        // A line starting with "}" moves itself out, and an opening "{" moves the lines after it
        // in; lines that start with no brace leave the depth alone. The lines "{", "a", "} b {",
        // "c", "}" get 0, 1, 0, 1 and 0 tabs.
        const std::string line = TrimScriptText(std::string(piece));
        int after = 0;
        if (!line.empty() && line[0] == '{' && !HoldsChar(line, '}')) {
            after = 1;
        } else if (!line.empty() && line[0] == '}') {
            // Unmatched "}" lines take depth below zero; the test before the tabs keeps that out
            // of the cast.
            --depth;
            if (HoldsChar(std::string_view(line).substr(1), '{'))
                after = 1;
        }
        if (!first)
            out += "\r\n";
        first = false;
        // Deeper levels stay at the deepest indent: tabs by the depth alone would grow with
        // the square of the lines of a text that only opens braces.
        if (depth > 0)
            out.append(static_cast<std::size_t>(std::min(depth, kMaxCallDepth)), '\t');
        out += line;
        depth += after;
    }
    target = std::move(out);
}

std::string SetProgramDirectory()
{
    return GetDataFolder();
}

std::string ResolveScriptPath(const std::string& fileName)
{
    return SjisPathToLocal(ResolveProgramPath(fileName));
}

BOOL SearchScriptFile(const std::string& fileName, std::string& localPath)
{
    localPath.clear();
    if (fileName.empty())
        return FALSE;
    const std::string resolved = ResolveScriptPath(fileName);
    // Only "*" and "?" are wildcards; "[" and "\" are plain characters of the name.
    std::string pattern;
    for (const char c : resolved) {
        if (c == '[' || c == ']' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    glob_t found{};
    // glob sorts its matches, so the first in that order wins. The path must be copied before
    // globfree releases it.
    const bool any = glob(pattern.c_str(), 0, nullptr, &found) == 0 && found.gl_pathc > 0;
    if (any)
        localPath = found.gl_pathv[0];
    globfree(&found);
    return any ? TRUE : FALSE;
}

BOOL ReadTextFile(const std::string& fileName, std::string& target)
{
    target.clear();
    std::string found;
    if (!SearchScriptFile(fileName, found))
        return FALSE;
    return ReadWholeFile(found, target) ? TRUE : FALSE;
}

BOOL WriteTextFile(const std::string& fileName, const std::string& text)
{
    // No wildcard search happens here, so ChangeLines looks up the match beforehand. An empty name
    // also ends in the message.
    if (!fileName.empty() && ReplaceWholeFile(ResolveScriptPath(fileName), text))
        return TRUE;
    ShowMessage(FormatString(IDS_OPEN_FAILED, {fileName}));
    return FALSE;
}

BOOL AppendTextFile(const std::string& fileName, const std::string& text)
{
    if (fileName.empty())
        return FALSE;
    std::string found;
    if (!SearchScriptFile(fileName, found))
        found = ResolveScriptPath(fileName);
    return AppendWholeFile(found, text) ? TRUE : FALSE;
}

void SetScriptMessageBox(ScriptMessageBoxFn show)
{
    std::lock_guard<std::mutex> lock(g_messageBoxLock);
    g_messageBox = std::move(show);
}
