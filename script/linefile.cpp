/*
 * Reads and edits line lists kept in text files and makes converted copies of whole files. A name
 * first goes through ResolveScriptFileName to become an absolute path; the readers then load the
 * lines with ReadLinesAt, and the editors of single lines pass a small lambda to ChangeLines,
 * which reads, edits and writes back the whole list. The conversions share ConvertFile and differ
 * just in the function they hand it. No lines are cached here, so a line number holds only until
 * the next edit of the file.
 */
#include "script/linefile.h"

#include <functional>
#include <string_view>
#include <vector>

#include "jis/eucconv.h"
#include "platform/sjis.h"
#include "platform/userdirs.h"
#include "platform/wholefile.h"
#include "script/scriptfile.h"
#include "script/interp/scripttext.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsAbsoluteName(const std::string& name) { return !name.empty() && IsSeparator(name[0]); }

// The pieces of a name between "/" and "\" (a trail byte is no separator).
template <typename Visit>
void ForEachPiece(const std::string& name, Visit visit)
{
    std::size_t start = 0;
    // i runs up to and including the end, so the piece after the last separator is visited too:
    // "a//b" gives "a", "" and "b", and "a/" gives "a" and "". The views point into name and hold
    // no longer than it does.
    for (std::size_t i = 0; i <= name.size();) {
        if (i == name.size() || IsSeparator(name[i])) {
            visit(std::string_view(name).substr(start, i - start));
            start = ++i;
        } else {
            i += SjisCharLen(name, i);
        }
    }
}

std::string LastPiece(const std::string& name)
{
    std::string last;
    ForEachPiece(name, [&](std::string_view piece) { last = piece; });
    return last;
}

std::string JoinedLines(const CStringArray& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

BOOL WriteLines(const std::string& path, const CStringArray& lines) { return WriteTextFile(path, JoinedLines(lines)); }

// The state and lines of a resolved path.
LineFileState ReadLinesAt(const std::string& path, CStringArray& lines)
{
    lines.clear();
    std::string text;
    // An empty file and one that cannot be read end alike here, which lets ChangeLines start a new
    // list in both cases.
    if (!ReadTextFile(path, text) || text.empty())
        return LineFileState::NoText;
    CStringList list;
    SplitLines(text, list);
    lines.assign(list.begin(), list.end());
    return lines.empty() ? LineFileState::NoLines : LineFileState::Lines;
}

// A change of the line list: missing decides what a file without text gets (false: the change
// fails), change edits the lines and says whether it applies.
BOOL ChangeLines(const std::string& fileName, const std::string* writeWhenNoText,
                 const std::function<bool(CStringArray&)>& change)
{
    std::string path;
    if (!ResolveScriptFileName(fileName, path))
        return FALSE;
    // The lines go back to the file the search read them from.
    std::string found;
    // A name with wildcards must be replaced by the file it matched, since WriteTextFile does no
    // search of its own. When nothing matches, path keeps the resolved name and a new file can be
    // written there.
    if (SearchScriptFile(path, found))
        path = LocalPathToSjis(found);
    CStringArray lines;
    switch (ReadLinesAt(path, lines)) {
    case LineFileState::NoText:
        // change is not called here, so its range check does not run either: ScriptSetAt with n =
        // 5 on a missing file writes line as its single line.
        return writeWhenNoText ? WriteTextFile(path, *writeWhenNoText + "\r\n") : FALSE;
    case LineFileState::NoLines:
        return FALSE;
    case LineFileState::Lines:
        break;
    }
    if (!change(lines))
        return FALSE;
    return WriteLines(path, lines);
}

// Line numbers count from 1; refusing 0 keeps n - 1 in the callers from wrapping round.
bool InRange(std::size_t n, const CStringArray& lines) { return n >= 1 && n <= lines.size(); }

void FindLines(const std::string& fileName, const std::string& pattern, bool all, std::string& result)
{
    // Set before the read so that a missing file and a pattern without a match both answer "0".
    // With lines a, b, a and the pattern a, the result is "1", or "1 3" when all is set.
    result = "0";
    CStringArray lines;
    if (ReadScriptLines(fileName, lines) != LineFileState::Lines)
        return;
    std::string found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!WildcardMatch(lines[i], pattern))
            continue;
        if (!found.empty())
            found += ' ';
        found += std::to_string(i + 1);
        if (!all)
            break;
    }
    if (!found.empty())
        result = std::move(found);
}

using TextConversion = std::string (*)(const std::string&);

BOOL ConvertFile(const std::string& source, const std::string& target, TextConversion convert)
{
    std::string from, to;
    // Comparing the last pieces alone also refuses a copy to the same name in another folder:
    // "a/x.txt" to "b/x.txt" fails.
    if (!ResolveScriptFileName(source, from) || !ResolveScriptFileName(target, to) ||
        LastPiece(source) == LastPiece(target))
        return FALSE;
    std::string text;
    // The source is held whole in memory before the target is touched, so a failed read leaves the
    // target as it was.
    if (!ReadWholeFile(SjisPathToLocal(from), text))
        return FALSE;
    return ReplaceWholeFile(SjisPathToLocal(to), convert(text)) ? TRUE : FALSE;
}

} // namespace

BOOL ResolveScriptFileName(const std::string& name, std::string& path)
{
    // The caller may resolve a name in place.
    const std::string fileName = name;
    path.clear();
    if (fileName.empty())
        return FALSE;
    // "." and ".." are taken by their names, as the system the scripts come from does, not
    // through the folders they pass; ".." may leave the data folder, as an absolute name may.
    std::vector<std::string_view> kept;
    // kept holds views into full, so full must outlive the loops below. With the data folder /d,
    // "a/../b\c" becomes /d/b/c, and "../x" becomes /x.
    const std::string full = IsAbsoluteName(fileName) ? fileName : GetDataFolder() + "/" + fileName;
    ForEachPiece(full, [&](std::string_view piece) {
        if (piece == "..") {
            // At the root ".." has nothing to take away, so "/../a" gives /a.
            if (!kept.empty())
                kept.pop_back();
        } else if (!piece.empty() && piece != ".") {
            kept.push_back(piece);
        }
    });
    for (const std::string_view piece : kept) {
        path += '/';
        path += piece;
    }
    if (path.empty())
        path = "/";
    return TRUE;
}

LineFileState ReadScriptLines(const std::string& fileName, CStringArray& lines)
{
    std::string path;
    if (!ResolveScriptFileName(fileName, path)) {
        lines.clear();
        return LineFileState::NoText;
    }
    return ReadLinesAt(path, lines);
}

BOOL FileExists(const std::string& fileName)
{
    std::string path, found;
    return ResolveScriptFileName(fileName, path) && SearchScriptFile(path, found) ? TRUE : FALSE;
}

BOOL ScriptGetHead(const std::string& fileName, std::string& line)
{
    CStringArray lines;
    if (ReadScriptLines(fileName, lines) != LineFileState::Lines)
        return FALSE;
    // The state Lines promises at least one entry, so front needs no test of its own; on FALSE
    // line is left unchanged.
    line = lines.front();
    return TRUE;
}

BOOL ScriptGetTail(const std::string& fileName, std::string& line)
{
    CStringArray lines;
    if (ReadScriptLines(fileName, lines) != LineFileState::Lines)
        return FALSE;
    line = lines.back();
    return TRUE;
}

BOOL ScriptGetAt(const std::string& fileName, std::size_t n, std::string& line)
{
    CStringArray lines;
    if (ReadScriptLines(fileName, lines) != LineFileState::Lines || !InRange(n, lines))
        return FALSE;
    line = lines[n - 1];
    return TRUE;
}

void ScriptFindLineNum(const std::string& fileName, const std::string& pattern, std::string& result)
{
    FindLines(fileName, pattern, false, result);
}

void ScriptFindLineNums(const std::string& fileName, const std::string& pattern, std::string& result)
{
    FindLines(fileName, pattern, true, result);
}

void ScriptIsEmptyFile(const std::string& fileName, std::string& result)
{
    std::string path, text;
    if (ResolveScriptFileName(fileName, path))
        ReadTextFile(path, text);
    result = text.empty() ? "1" : "0";
}

BOOL ScriptRemoveHead(const std::string& fileName)
{
    return ChangeLines(fileName, nullptr, [](CStringArray& lines) {
        // ChangeLines calls this with one line or more. Removing the last one writes an empty
        // file, which the next read reports as NoText.
        lines.erase(lines.begin());
        return true;
    });
}

BOOL ScriptRemoveTail(const std::string& fileName)
{
    return ChangeLines(fileName, nullptr, [](CStringArray& lines) {
        lines.pop_back();
        return true;
    });
}

BOOL ScriptAddHead(const std::string& fileName, const std::string& line)
{
    return ChangeLines(fileName, &line, [&](CStringArray& lines) {
        lines.insert(lines.begin(), line);
        return true;
    });
}

BOOL ScriptAddTail(const std::string& fileName, const std::string& line)
{
    return ChangeLines(fileName, &line, [&](CStringArray& lines) {
        lines.push_back(line);
        return true;
    });
}

BOOL ScriptRemoveAllLines(const std::string& fileName)
{
    std::string path;
    return ResolveScriptFileName(fileName, path) ? WriteTextFile(path, std::string()) : FALSE;
}

BOOL ScriptSetAt(const std::string& fileName, std::size_t n, const std::string& line)
{
    return ChangeLines(fileName, &line, [&](CStringArray& lines) {
        if (!InRange(n, lines))
            return false;
        lines[n - 1] = line;
        return true;
    });
}

BOOL ScriptRemoveAt(const std::string& fileName, std::size_t n)
{
    return ChangeLines(fileName, nullptr, [&](CStringArray& lines) {
        if (!InRange(n, lines))
            return false;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(n - 1));
        return true;
    });
}

BOOL ScriptInsBefore(const std::string& fileName, std::size_t n, const std::string& line)
{
    return ChangeLines(fileName, &line, [&](CStringArray& lines) {
        if (!InRange(n, lines))
            return false;
        // Line n moves down by one. n may not be one past the end, so adding after the last line
        // takes ScriptInsAfter or ScriptAddTail.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(n - 1), line);
        return true;
    });
}

BOOL ScriptInsAfter(const std::string& fileName, std::size_t n, const std::string& line)
{
    return ChangeLines(fileName, &line, [&](CStringArray& lines) {
        if (!InRange(n, lines))
            return false;
        // Index n is the place behind line n; for the last line it is end(), where insert appends.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(n), line);
        return true;
    });
}

BOOL SjisFileToJis(const std::string& source, const std::string& target)
{
    return ConvertFile(source, target, SjisToJisText);
}
BOOL JisFileToSjis(const std::string& source, const std::string& target)
{
    return ConvertFile(source, target, JisToSjisText);
}
BOOL EucFileToJis(const std::string& source, const std::string& target)
{
    return ConvertFile(source, target, EucToJisText);
}
BOOL JisFileToEuc(const std::string& source, const std::string& target)
{
    return ConvertFile(source, target, JisToEucText);
}
BOOL SjisFileToEuc(const std::string& source, const std::string& target)
{
    return ConvertFile(source, target, SjisToEucText);
}
BOOL EucFileToSjis(const std::string& source, const std::string& target)
{
    return ConvertFile(source, target, EucToSjisText);
}

std::string MakeCrlfText(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A pair is taken as one unit, or its LF would give a second line end: "a\n\r\nb" becomes
        // "a\r\n\r\nb". Plain bytes are enough, since CR and LF are never trail bytes.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += "\r\n";
            ++i;
        } else if (c == '\r' || c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

BOOL CopyFileCrlf(const std::string& source, const std::string& target)
{
    return ConvertFile(source, target, MakeCrlfText);
}
