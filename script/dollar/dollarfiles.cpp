// $-functions of line files and the dialogs that ask for a file or an answer.
#include <limits>

#include "script/dollar/dollarcall.h"
#include "script/linefile.h"
#include "script/scripthost.h"
#include "script/interp/scripttext.h"

namespace {

// The file argument: trimmed and not empty.
bool FileArg(const CDollarCall& c, std::size_t i, std::string& file)
{
    // Filled even when the test fails, so callers may use file only after a true result. A name of
    // blanks alone trims to nothing and is refused.
    file = c.Trimmed(i);
    return !file.empty();
}

// A line number: trimmed digits; one too large for any file stays too large.
bool LineNumberArg(const CDollarCall& c, std::size_t i, std::size_t& n)
{
    const std::string t = c.Trimmed(i);
    // IsDigitsText accepts the empty text, so emptiness needs its own test. A sign or an inner
    // blank also fails.
    if (t.empty() || !IsDigitsText(t))
        return false;
    n = 0;
    for (const char d : t) {
        const auto digit = static_cast<std::size_t>(d - '0');
        // Tests n * 10 + digit for overflow before computing it. With a 64-bit size_t and n =
        // 1844674407370955161, digit 5 still fits, while digit 6 makes the limit
        // 1844674407370955160, so n is pinned to the maximum.
        if (n > (std::numeric_limits<std::size_t>::max() - digit) / 10) {
            n = std::numeric_limits<std::size_t>::max();
            break;
        }
        n = n * 10 + digit;
    }
    return true;
}

// A file operation that fails is an answer, not a refusal: the status is 1 either way, and the
// script sees "0".
int Truth(CDollarCall& c, BOOL done)
{
    c.out = done ? "1" : "0";
    return 1;
}

// The word $null tells "no such line" apart from a line that is there but empty. The text is moved
// out of line, so the caller must not read it afterwards.
int LineOrNull(CDollarCall& c, BOOL got, std::string& line)
{
    c.out = got ? std::move(line) : std::string("$null");
    return 1;
}

int ExistFile(CDollarCall& c)
{
    std::string file;
    if (c.Count() != 1 || !FileArg(c, 0, file))
        return 0;
    return Truth(c, FileExists(file));
}

template <BOOL (*Get)(const std::string&, std::string&)>
int GetEnd(CDollarCall& c)
{
    std::string file, line;
    if (c.Count() != 1 || !FileArg(c, 0, file))
        return 0;
    const BOOL got = Get(file, line);
    return LineOrNull(c, got, line);
}

template <BOOL (*Remove)(const std::string&)>
int RemoveOne(CDollarCall& c)
{
    std::string file;
    if (c.Count() != 1 || !FileArg(c, 0, file))
        return 0;
    return Truth(c, Remove(file));
}

// The file name is trimmed but the line is stored as given. An empty line refuses the call,
// whereas ChangeAt accepts one.
template <BOOL (*Add)(const std::string&, const std::string&)>
int AddEnd(CDollarCall& c)
{
    std::string file;
    if (c.Count() != 2 || !FileArg(c, 0, file) || c.args[1].empty())
        return 0;
    return Truth(c, Add(file, c.args[1]));
}

int GetAt(CDollarCall& c)
{
    std::string file, line;
    std::size_t n = 0;
    if (c.Count() != 2 || !FileArg(c, 0, file) || !LineNumberArg(c, 1, n))
        return 0;
    const BOOL got = ScriptGetAt(file, n, line);
    return LineOrNull(c, got, line);
}

// One body for replacing and for inserting on either side; Change alone differs. A line number
// pinned to the maximum by LineNumberArg is passed on, so Change must cope with numbers past the
// end.
template <BOOL (*Change)(const std::string&, std::size_t, const std::string&)>
int ChangeAt(CDollarCall& c)
{
    std::string file;
    std::size_t n = 0;
    if (c.Count() != 3 || !FileArg(c, 0, file) || !LineNumberArg(c, 1, n))
        return 0;
    return Truth(c, Change(file, n, c.args[2]));
}

int RemoveAt(CDollarCall& c)
{
    std::string file;
    std::size_t n = 0;
    if (c.Count() != 2 || !FileArg(c, 0, file) || !LineNumberArg(c, 1, n))
        return 0;
    return Truth(c, ScriptRemoveAt(file, n));
}

int IsEmptyFile(CDollarCall& c)
{
    std::string file;
    if (c.Count() != 1 || !FileArg(c, 0, file))
        return 0;
    ScriptIsEmptyFile(file, c.out);
    return 1;
}

// Find writes its answer straight into c.out, and the status is 1 whatever it found. The search
// text keeps its blanks.
template <void (*Find)(const std::string&, const std::string&, std::string&)>
int FindLines(CDollarCall& c)
{
    std::string file;
    if (c.Count() != 2 || !FileArg(c, 0, file) || c.args[1].empty())
        return 0;
    Find(file, c.args[1], c.out);
    return 1;
}

int FileDlg(CDollarCall& c)
{
    if (c.Count() != 1 || !c.Host())
        return 0;
    c.out = TrimScriptText(c.Host()->ScriptFileDlg(c.Trimmed(0)));
    return 1;
}

int MsgBox(CDollarCall& c)
{
    if (c.Count() != 2 || !c.Host())
        return 0;
    const std::string type = c.Trimmed(1);
    // Exactly one character from "1" to "4", so subtracting '0' gives 1 to 4: " 2 " is trimmed and
    // becomes 2, while "12" is refused by its length.
    if (type.size() != 1 || type[0] < '1' || type[0] > '4')
        return 0;
    c.out = TrimScriptText(c.Host()->ScriptMsgBox(c.Trimmed(0), type[0] - '0'));
    return 1;
}

} // namespace

const std::vector<DollarEntry>& DollarFileFunctions()
{
    static const std::vector<DollarEntry> family = {
        {"$existfile", ExistFile},
        {"$gethead", GetEnd<ScriptGetHead>},
        {"$gettail", GetEnd<ScriptGetTail>},
        {"$removehead", RemoveOne<ScriptRemoveHead>},
        {"$removetail", RemoveOne<ScriptRemoveTail>},
        {"$addhead", AddEnd<ScriptAddHead>},
        {"$addtail", AddEnd<ScriptAddTail>},
        {"$removeall", RemoveOne<ScriptRemoveAllLines>},
        {"$getat", GetAt},
        {"$setat", ChangeAt<ScriptSetAt>},
        {"$removeat", RemoveAt},
        {"$insbefore", ChangeAt<ScriptInsBefore>},
        {"$insafter", ChangeAt<ScriptInsAfter>},
        {"$isemptyfile", IsEmptyFile},
        {"$findlinenum", FindLines<ScriptFindLineNum>},
        {"$findlinenums", FindLines<ScriptFindLineNums>},
        {"$filedlg", FileDlg},
        {"$msgbox", MsgBox},
    };
    return family;
}
