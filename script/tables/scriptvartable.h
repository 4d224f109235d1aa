// Script variables: %name per service or global, and the "$" event variables (always global).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/wintypes.h"

// Appends text with its single-byte letters in lower case (double-byte characters unchanged):
// names are keyed so, and a key built this way needs no temporary strings.
void AppendLowerName(std::string& out, std::string_view text);
// Whether text holds a byte in "A"-"Z": without one, AppendLowerName would copy it unchanged.
bool HasUpperLetter(std::string_view text);

class CScriptVarTable
{
public:
    // Inside a service "%x" is the service's own variable ("%svc.x"), "%.x" the global one and
    // "%other.x" another service's; without a service "%x" is global. A name that does not
    // begin with "%" ("$nick") is always global. Names and services ignore case.
    void SetVariable(const std::string& name, const std::string& service, const std::string& value);
    // Reading inside a service falls back to the global variable of the same name, except for
    // the explicit "%.x" form. FALSE when absent.
    BOOL GetVariable(const std::string& name, const std::string& service, std::string& value) const;
    // The value SetVariable would replace (no fallback); null when absent. Valid until the
    // table changes.
    std::string* FindStoredValue(const std::string& name, const std::string& service);
    // Never falls back; FALSE when absent.
    BOOL UnsetVariable(const std::string& name, const std::string& service);
    void SetGlobal(const std::string& name, const std::string& value) { SetVariable(name, std::string(), value); }
    BOOL GetGlobal(const std::string& name, std::string& value) const { return GetVariable(name, std::string(), value); }
    BOOL UnsetGlobal(const std::string& name) { return UnsetVariable(name, std::string()); }

    // Removes the event variables an event raiser clears before setting its own.
    void ClearEventVariables();
    // Removes the service's variables whose bare names match the "*" pattern (case ignored).
    // Global variables are never removed this way.
    void UnsetMatching(const std::string& pattern, const std::string& service);
    // With a service: all of its variables; with the empty service: every global "%" variable
    // (the "$" event variables stay).
    void RemoveService(const std::string& service);
    void RemoveAll() { m_vars.clear(); }

    // The scope's variables as "/Var" lines, "%name value" each ending in CR LF, in name
    // order (empty when there are none); for the empty service the global "%" variables.
    BOOL ExportVarBlock(std::string& text, const std::string& service) const;
    // Stores every "%name value" line of an unescaped "/Var" body for the service: the name
    // runs from the line's first "%" to its first blank, the value to the line's CR or LF.
    // Malformed lines are skipped. FALSE for an empty text.
    BOOL ParseVarBlock(const std::string& text, const std::string& service);

    // The "/Var" block as a script file holds it: ExportVarBlock with every line escaped
    // (EscapeBraces) and a CR or LF inside a value written "\r" or "\n", so that a value can
    // neither end the block nor break its line.
    BOOL ExportVarFileBlock(std::string& text, const std::string& service) const;
    // Reads a "/Var" block as a script file holds it (the inverse of ExportVarFileBlock). For
    // a file written without CR or LF in its values this is UnescapeBraces then ParseVarBlock.
    BOOL ParseVarFileBlock(const std::string& text, const std::string& service);

    int GetCount() const { return static_cast<int>(m_vars.size()); }

private:
    // The scope's variables as ("%name", value), in name order.
    std::vector<std::pair<std::string, std::string>> ScopeVariables(const std::string& service) const;
    void ParseVarLine(const std::string& line, const std::string& service);

    std::unordered_map<std::string, std::string> m_vars;
};
