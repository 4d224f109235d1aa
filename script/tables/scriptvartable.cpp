/*
 * Keeps the variables of all scopes in one hash map whose flat, lower-case keys carry the scope:
 * "%count" is global, "%bot.count" belongs to the service bot, "$nick" is an event variable.
 * Access to a single variable builds the key through VarKey, while bulk removal and export pick
 * entries by the shape of the key, so both sides must agree on that shape. Text blocks go out from
 * a sorted copy of a scope and come back line by line through ParseVarLine and SetVariable; the
 * file form adds escaping on the same path.
 */
#include "script/tables/scriptvartable.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/sjis.h"
#include "script/scriptfile.h"
#include "script/interp/scripttext.h"

namespace {

// ClearEventVariables erases these as they stand, without VarKey, so each must be written in lower
// case to match a stored key.
constexpr const char* kEventVariables[] = {
    "$nick",   "$chan",   "$msg",   "$oldnick", "$reason",      "$topic",    "$comment",
    "$opnick", "$vnick",  "$ctcpvar", "$rawnum", "$rawmsg",     "$address",  "$fulladdress",
    "$event",  "$prevchan", "$prev#", "$dccfile", "$dccfilesize",
};

// The key of a name in a service, lower-cased: "%x" in a service is "%svc.x", "%.x" the global
// "%x" (explicitGlobal), anything else the name itself. scoped when the service made the key.
// Called for every variable a statement reads or sets: a name that is its own key is not
// copied, any other key goes into a reused buffer.
const std::string& VarKey(const std::string& name, const std::string& service, bool& explicitGlobal, bool& scoped)
{
    explicitGlobal = scoped = false;
    // The result refers either to this buffer or to the caller's name, so it holds only until the
    // next VarKey call on the thread and while name lives. "%Count" in service "Bot" becomes
    // "%bot.count".
    thread_local std::string key;
    key.clear();
    if (name.size() > 2 && name[0] == '%' && name[1] == '.') {
        explicitGlobal = true;
        key.push_back('%');
        AppendLowerName(key, std::string_view(name).substr(2));
    } else if (!service.empty() && !name.empty() && name[0] == '%' && name.find('.') == std::string::npos) {
        scoped = true;
        key.push_back('%');
        AppendLowerName(key, service);
        key.push_back('.');
        AppendLowerName(key, std::string_view(name).substr(1));
    } else if (!HasUpperLetter(name)) {
        return name;
    } else {
        AppendLowerName(key, name);
    }
    return key;
}

// Calls line(text) for every LF-terminated line and the last line, each cut at its first CR or LF.
template <class Fn>
void ForEachVarLine(const std::string& text, Fn line)
{
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        const std::size_t next = lf == std::string::npos ? text.size() : lf + 1;
        const std::size_t end = text.find_first_of("\r\n", start);
        line(text.substr(start, std::min(end, next) - start));
        start = next;
    }
}

// A "/Var" line of a file back to its text: the brace escapes, and "\r" and "\n" for a CR or
// LF of a value.
std::string DecodeFileLine(const std::string& line)
{
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size();) {
        // Both characters of an escape are taken together, so two backslashes and an n give a
        // backslash and an n, not a line feed. A backslash before any other character stays.
        if (line[i] == '\\' && i + 1 < line.size()) {
            const char c = line[i + 1];
            if (c == '\\' || c == '{' || c == '}' || c == 'r' || c == 'n') {
                out.push_back(c == 'r' ? '\r' : c == 'n' ? '\n' : c);
                i += 2;
                continue;
            }
        }
        // In Shift-JIS the second byte of a character can be 0x5C, the backslash; stepping over
        // whole characters keeps it from being read as an escape.
        const std::size_t n = SjisCharLen(line, i);
        out.append(line, i, n);
        i += n;
    }
    return out;
}

std::string EncodeFileLine(const std::string& line)
{
    std::string escaped;
    EscapeBraces(line, escaped);
    std::string out;
    out.reserve(escaped.size());
    // CR and LF are replaced after EscapeBraces, so that the backslashes added here are not
    // escaped again.
    for (const char c : escaped) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out.push_back(c);
    }
    return out;
}

} // namespace

bool HasUpperLetter(std::string_view text)
{
    // The second byte of a double-byte character can fall in this range too. That costs VarKey a
    // needless copy but gives no wrong key, as AppendLowerName keeps such a byte.
    for (const char c : text)
        if (c >= 'A' && c <= 'Z')
            return true;
    return false;
}

void AppendLowerName(std::string& out, std::string_view text)
{
    // text must not point into out, as the resize can move the buffer.
    const std::size_t start = out.size();
    const std::size_t n = text.size();
    out.resize(start + n);
    char* const p = out.data() + start;
    // Only a byte from 0x80 up can begin a double-byte character, whose bytes are copied as
    // they are.
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            p[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            ++i;
        } else if (i + 1 < n && IsLeadByte(c) && IsTrailByte(text[i + 1])) {
            // For the character 0x83 0x41 the second byte equals "A"; lowering it to 0x61 would
            // make a different character.
            p[i] = text[i];
            p[i + 1] = text[i + 1];
            i += 2;
        } else {
            p[i] = text[i];
            ++i;
        }
    }
}

void CScriptVarTable::SetVariable(const std::string& name, const std::string& service, const std::string& value)
{
    bool explicitGlobal, scoped;
    const std::string& key = VarKey(name, service, explicitGlobal, scoped);
    const auto it = m_vars.find(key);
    if (it != m_vars.end())
        it->second = value;
    else
        m_vars.emplace(key, value);
}

BOOL CScriptVarTable::GetVariable(const std::string& name, const std::string& service, std::string& value) const
{
    bool explicitGlobal, scoped;
    // Only a plain "%x" inside a service sets scoped; "%.x" and "%other.x" get this one lookup.
    // The second lookup may overwrite VarKey's buffer because the first is finished with it.
    auto it = m_vars.find(VarKey(name, service, explicitGlobal, scoped));
    if (it == m_vars.end() && scoped) {
        // Inside a service "%x" falls back to the global "%x".
        it = m_vars.find(VarKey(name, std::string(), explicitGlobal, scoped));
    }
    if (it == m_vars.end())
        return FALSE;
    value = it->second;
    return TRUE;
}

std::string* CScriptVarTable::FindStoredValue(const std::string& name, const std::string& service)
{
    bool explicitGlobal, scoped;
    const auto it = m_vars.find(VarKey(name, service, explicitGlobal, scoped));
    return it == m_vars.end() ? nullptr : &it->second;
}

BOOL CScriptVarTable::UnsetVariable(const std::string& name, const std::string& service)
{
    bool explicitGlobal, scoped;
    return m_vars.erase(VarKey(name, service, explicitGlobal, scoped)) != 0 ? TRUE : FALSE;
}

void CScriptVarTable::ClearEventVariables()
{
    for (const char* name : kEventVariables)
        m_vars.erase(name);
}

void CScriptVarTable::UnsetMatching(const std::string& pattern, const std::string& serviceName)
{
    const std::string service = SjisToLowerAscii(serviceName);
    const std::string lowerPattern = SjisToLowerAscii(pattern);
    std::erase_if(m_vars, [&](const auto& entry) {
        const std::string& key = entry.first;
        // In "%bot.count" the dot is at 4: characters 1 to 3 are the service, and the rest from 5
        // is matched against the pattern. Keys without a dot, the globals, fail the test, as does
        // an empty service or bare name.
        const std::size_t dot = key.find('.');
        return dot != std::string::npos && dot + 1 < key.size() && dot > 1 &&
               key.compare(1, dot - 1, service) == 0 && WildcardMatch(key.substr(dot + 1), lowerPattern);
    });
}

void CScriptVarTable::RemoveService(const std::string& serviceName)
{
    if (serviceName.empty()) {
        std::erase_if(m_vars, [](const auto& entry) {
            return entry.first[0] == '%' && entry.first.find('.') == std::string::npos;
        });
        return;
    }
    // The closing dot keeps "bot" from also taking the variables of "bot2".
    const std::string prefix = "%" + SjisToLowerAscii(serviceName) + ".";
    std::erase_if(m_vars, [&](const auto& entry) { return entry.first.compare(0, prefix.size(), prefix) == 0; });
}

std::vector<std::pair<std::string, std::string>> CScriptVarTable::ScopeVariables(const std::string& serviceName) const
{
    std::vector<std::pair<std::string, std::string>> vars;
    if (serviceName.empty()) {
        for (const auto& [key, value] : m_vars)
            if (key[0] != '$' && key.find('.') == std::string::npos)
                vars.emplace_back(key, value);
    } else {
        // "%bot.count" is listed as "%count", so an exported block carries no service name and can
        // be read into another scope.
        const std::string prefix = "%" + SjisToLowerAscii(serviceName) + ".";
        for (const auto& [key, value] : m_vars)
            if (key.size() > prefix.size() && key.compare(0, prefix.size(), prefix) == 0)
                vars.emplace_back("%" + key.substr(prefix.size()), value);
    }
    std::sort(vars.begin(), vars.end());
    return vars;
}

void CScriptVarTable::ParseVarLine(const std::string& line, const std::string& service)
{
    const std::size_t percent = line.find('%');
    const std::size_t blank = line.find(' ');
    // "%count 5 6" stores "5 6" under "%count". A line that starts with a blank is skipped, as its
    // blank comes before the "%"; "%count " with nothing after the blank stores an empty value.
    if (percent == std::string::npos || blank == std::string::npos || blank < percent)
        return;
    SetVariable(TrimScriptText(line.substr(percent, blank - percent)), service, line.substr(blank + 1));
}

BOOL CScriptVarTable::ExportVarBlock(std::string& text, const std::string& service) const
{
    text.clear();
    for (const auto& [name, value] : ScopeVariables(service))
        text += name + " " + value + "\r\n";
    return TRUE;
}

BOOL CScriptVarTable::ParseVarBlock(const std::string& text, const std::string& service)
{
    if (text.empty())
        return FALSE;
    // Adds to the variables already there, replacing those of the same name. The result is TRUE
    // even if every line was skipped.
    ForEachVarLine(text, [&](const std::string& line) { ParseVarLine(line, service); });
    return TRUE;
}

BOOL CScriptVarTable::ExportVarFileBlock(std::string& text, const std::string& service) const
{
    text.clear();
    for (const auto& [name, value] : ScopeVariables(service))
        text += EncodeFileLine(name + " " + value) + "\r\n";
    return TRUE;
}

BOOL CScriptVarTable::ParseVarFileBlock(const std::string& text, const std::string& service)
{
    if (text.empty())
        return FALSE;
    // Split before decoding: the file line "%a x\ny" holds one value, x, a line feed and y, which
    // decoding first would break in two.
    ForEachVarLine(text, [&](const std::string& line) { ParseVarLine(DecodeFileLine(line), service); });
    return TRUE;
}
