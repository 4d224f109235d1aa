// The one way the settings code reaches the registry: one open key, every missing value read
// as the caller's default, and the numbered-value lists (prefix0, prefix1, ...).
#pragma once

#include <string>

#include "platform/registry.h"
#include "platform/wintypes.h"

class CRegistryKey
{
public:
    CRegistryKey() = default;
    CRegistryKey(HKEY root, const std::string& subKey, REGSAM access);
    virtual ~CRegistryKey();
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    // With KEY_SET_VALUE in the access the key is created when missing.
    LONG Open(HKEY root, const std::string& subKey, REGSAM access);
    LONG Close();
    void ResetHandle() { m_hKey = nullptr; }
    bool IsOpen() const { return m_hKey != nullptr; }
    HKEY GetHandle() const { return m_hKey; }
    REGSAM GetAccess() const { return m_access; }

    // Reads: the default on any failure, and the failing call's code (0 without a key).
    LONG QueryString(const std::string& name, std::string& value, const std::string& def);
    LONG QueryInt(const std::string& name, int& value, int def);
    LONG QueryDword(const std::string& name, DWORD& value, DWORD def);
    LONG QueryByte(const std::string& name, BYTE& value, BYTE def);
    LONG SetString(const std::string& name, const std::string& text);
    LONG SetDword(const std::string& name, DWORD value);

    // A CR LF text kept one line per value, closed by an empty value.
    LONG QueryNumberedText(const std::string& prefix, std::string& text, const std::string& def);
    LONG QueryNumberedTextN(const std::string& prefix, std::string& text, int count, const std::string& def);
    LONG SetNumberedText(const std::string& prefix, const std::string& text);
    // A list with a count kept elsewhere, or closed by an empty value.
    LONG QueryStringList(const std::string& prefix, CStringList& list, int count, const std::string& def);
    LONG QueryStringListN(const std::string& prefix, CStringList& list);
    LONG SetStringList(const std::string& prefix, const CStringList& list);
    LONG ReplaceStringList(const std::string& prefix, const CStringList& list);

    // The count, at most the number of values the key holds (0 without a key): a list written
    // whole never counts more entries than its key has values, so a damaged count ends there.
    int BoundedCount(int count) const;

    LONG DeleteAllValues();
    LONG DeleteNamedValue(const std::string& name);

private:
    REGSAM m_access = 0;
    HKEY m_hKey = nullptr;
};

// The name of entry i of a numbered list: the prefix and the decimal index ("%s%d").
std::string NumberedValueName(const std::string& prefix, int i);

// The names of the sub-keys, or of the values, of an open key appended to names; the failing
// call's code when not all could be read.
LONG EnumSubKeyNames(HKEY key, CStringList& names);
LONG EnumValueNames(HKEY key, CStringList& names);

// Deletes the key and every key below it; false (and nothing changed) for a missing key.
bool RegDeleteKeyTree(HKEY root, const std::string& subKey);
// Writes the key's unnamed text value, creating the key when missing.
LONG RegSetDefaultString(HKEY root, const std::string& subKey, const std::string& text);
