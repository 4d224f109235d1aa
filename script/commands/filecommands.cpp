// The line-file commands: /readl, /readk, /write and /writeln.
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "script/interp/commandcontext.h"
#include "script/linefile.h"
#include "script/scriptfile.h"
#include "script/scripthost.h"
#include "script/interp/scriptstatus.h"
#include "script/interp/scripttext.h"
#include "script/tables/scriptvartable.h"

namespace {

bool IsVariableName(const std::string& name) { return !name.empty() && name[0] == '%'; }

// A line count as /readl and /readk write it: the characters "+-0123456789" only, and not
// both a "+" and a "-" after the first character.
bool IsLineCountText(const std::string& text)
{
    if (text.find_first_not_of("+-0123456789") != std::string::npos)
        return false;
    const std::string rest = text.empty() ? std::string() : text.substr(1);
    return rest.find('+') == std::string::npos || rest.find('-') == std::string::npos;
}

// The count as a leading decimal number ("+-1" and "x" read as 0), in the C locale.
long long ReadLineCount(const std::string& text)
{
    errno = 0;
    const long long n = std::strtoll(text.c_str(), nullptr, 10);
    return errno == ERANGE ? (n < 0 ? LLONG_MIN + 1 : LLONG_MAX) : n;
}

// The lines of the file; SCRIPT_ERROR when it cannot be read, SCRIPT_OK with empty set when it
// holds no bytes, else 0.
int ReadCommandLines(const std::string& file, CStringArray& lines, bool& empty)
{
    std::string path, text;
    empty = false;
    if (!ResolveScriptFileName(file, path) || !ReadTextFile(path, text))
        return SCRIPT_ERROR;
    if (text.empty()) {
        empty = true;
        return SCRIPT_OK;
    }
    CStringList pieces;
    SplitLines(text, pieces);
    lines.assign(pieces.begin(), pieces.end());
    return 0;
}

std::size_t Magnitude(long long n) { return static_cast<std::size_t>(n < 0 ? -n : n); }

} // namespace

int CCommandContext::CmdReadLine(CStringArray& list)
{
    CollectArguments(list);
    if (list.size() != 3 || !IsVariableName(list[0]) || !IsLineCountText(list[1]))
        return SCRIPT_ERROR;
    CStringArray lines;
    bool empty = false;
    if (const int status = ReadCommandLines(list[2], lines, empty); status != 0)
        return status;
    const long long n = ReadLineCount(list[1]);
    if (n == 0)
        return SCRIPT_ERROR;
    std::string value;
    if (Magnitude(n) <= lines.size())
        value = n > 0 ? lines[static_cast<std::size_t>(n - 1)] : lines[lines.size() - Magnitude(n)];
    if (m_pDocument)
        m_pDocument->GetVarTable().SetVariable(list[0], m_strServiceName, value);
    return SCRIPT_OK;
}

int CCommandContext::CmdReadKey(CStringArray& list)
{
    CollectArguments(list);
    if (list.size() != 5 || !IsVariableName(list[0]) || !IsVariableName(list[1]) || !IsLineCountText(list[2]))
        return SCRIPT_ERROR;
    CStringArray lines;
    bool empty = false;
    if (const int status = ReadCommandLines(list[4], lines, empty); status != 0)
        return status;
    const long long n = ReadLineCount(list[2]);
    if (n == 0)
        return SCRIPT_ERROR;
    const std::string& pattern = list[3];
    std::string line;
    long long number = 0;
    if (Magnitude(n) <= lines.size()) {
        if (n > 0) {
            for (std::size_t i = static_cast<std::size_t>(n - 1); i < lines.size(); ++i)
                if (WildcardMatch(lines[i], pattern)) {
                    line = lines[i];
                    number = static_cast<long long>(i + 1);
                    break;
                }
        } else {
            // Searching back from the end: the number counts from the end as /readl reads it
            // (-1 the last line), so it can be handed back and never reads as "not found".
            for (std::size_t back = Magnitude(n); back <= lines.size(); ++back)
                if (WildcardMatch(lines[lines.size() - back], pattern)) {
                    line = lines[lines.size() - back];
                    number = -static_cast<long long>(back);
                    break;
                }
        }
    }
    if (m_pDocument) {
        m_pDocument->GetVarTable().SetVariable(list[0], m_strServiceName, line);
        m_pDocument->GetVarTable().SetVariable(list[1], m_strServiceName, std::to_string(number));
    }
    return SCRIPT_OK;
}

int CCommandContext::CmdWrite(CStringArray& list)
{
    CollectArguments(list);
    std::string path;
    if (list.size() != 2 || !ResolveScriptFileName(list[1], path))
        return SCRIPT_ERROR;
    return AppendTextFile(path, list[0]) ? SCRIPT_OK : SCRIPT_ERROR;
}

int CCommandContext::CmdWriteLine(CStringArray& list)
{
    CollectArguments(list);
    std::string path;
    if (list.size() != 2 || !ResolveScriptFileName(list[1], path))
        return SCRIPT_ERROR;
    return AppendTextFile(path, list[0] + "\r\n") ? SCRIPT_OK : SCRIPT_ERROR;
}
