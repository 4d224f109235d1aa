// String and IRC-name helpers used everywhere. Text is Shift-JIS bytes; every helper steps
// by whole characters (a lead byte and the byte after it).
#pragma once

#include <climits>
#include <map>
#include <string>
#include <string_view>

#include "platform/wintypes.h"

// Channel-name tests on the first character; a null pointer is false.
bool IsChannelName(const char* name);        // ! # & + -
bool IsChannelNameStrict(const char* name);  // ! # &
bool IsLocalChannelName(const char* name);   // &
inline bool IsChannelName(const std::string& s) { return IsChannelName(s.c_str()); }
inline bool IsChannelNameStrict(const std::string& s) { return IsChannelNameStrict(s.c_str()); }
inline bool IsLocalChannelName(const std::string& s) { return IsLocalChannelName(s.c_str()); }

// The RFC 1459 case mapping (A-Z[]\~ equal a-z{}|^).
int IrcCompareNoCase(const char* a, const char* b);
int IrcCompare(const char* a, const char* b);
inline int IrcCompareNoCase(const std::string& a, const std::string& b) { return IrcCompareNoCase(a.c_str(), b.c_str()); }
inline int IrcCompare(const std::string& a, const std::string& b) { return IrcCompare(a.c_str(), b.c_str()); }
std::string IrcToUpper(const std::string& s);

// The runtime's multibyte case-insensitive comparison (ASCII letters fold, trail bytes never).
int MbCompareNoCase(const std::string& a, const std::string& b);
// The framework's multibyte MakeUpper / MakeLower (trail bytes kept).
std::string MbMakeUpper(const std::string& s);
std::string MbMakeLower(const std::string& s);
// The multibyte-aware substring search: index of the first occurrence at a character boundary, or npos.
std::size_t MbFind(const std::string& text, const std::string& what, std::size_t from = 0);

// String lists.
void SplitString(const std::string& text, CStringList& list, const std::string& separator);
void SplitStringToArray(const std::string& text, CStringArray& array, const std::string& separator);
void JoinStringList(const CStringList& list, std::string& target, const std::string& separator);
void CopyStringList(const CStringList& source, CStringList& target);
int FindStringNoCase(const std::string& text, const CStringList& list);
int FindStringNoCaseExcept(const std::string& text, const CStringList& list, int except);
// end() of the list when none matches.
CStringList::iterator FindStringNoCasePos(CStringList& list, const std::string& text);

// Maps whose keys are upper-cased before every access.
using CMapStringToPtr = std::map<std::string, void*>;
BOOL LookupPtrNoCase(const CMapStringToPtr& map, const std::string& key, void*& value);
void SetPtrNoCase(CMapStringToPtr& map, const std::string& key, void* value);
BOOL RemovePtrNoCase(CMapStringToPtr& map, const std::string& key);
template <class Ob>
BOOL LookupObNoCase(const std::map<std::string, Ob*>& map, const std::string& key, Ob*& value)
{
    auto it = map.find(MbMakeUpper(key));
    if (it == map.end())
        return FALSE;
    value = it->second;
    return TRUE;
}
template <class Ob>
void SetObNoCase(std::map<std::string, Ob*>& map, const std::string& key, Ob* value)
{
    map[MbMakeUpper(key)] = value;
}

// A decimal number at the start of the text, read as the C runtime's atoi and strtol read it:
// blanks, a sign, then the digits up to the first other byte. It never throws: text without
// digits, and a number outside [lo, hi], read as 0, the value of a text that is no number.
long long ReadLeadingNumber(std::string_view text, long long lo = INT_MIN, long long hi = INT_MAX);

// Files and registry.
BOOL WriteProfileIntValue(const std::string& section, const std::string& key, int value, const std::string& path);
void EscapeFileName(const std::string& name, std::string& target);
BOOL GetAppPath(const std::string& programName, std::string& target);
