/*
 * Wraps the Win32 registry calls in a key object that closes its own handle, and adds helpers for
 * numbered values and for deleting whole trees. On a key that is not open, queries give the
 * default or an empty result and writes do nothing, both with ERROR_SUCCESS, so a caller that must
 * know has to ask IsOpen. Lists are stored in two ways: read by a count kept elsewhere, which
 * BoundedCount limits, or read up to the first empty value.
 */
#include "settings/registry/registrykey.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "settings/strutil.h"

namespace {

constexpr DWORD kMaxEnumName = 512;  // names of at most 511 bytes

// Appends the names that enumOne(index, buffer, size) gives, index 0 up; ERROR_SUCCESS when it
// ran out of names, else the failing call's code (the names read so far kept).
template <class EnumOne>
LONG EnumNames(EnumOne enumOne, CStringList& names)
{
    for (DWORD i = 0;; ++i) {
        char name[kMaxEnumName];
        // The call replaces the buffer size with the length of the name, so it is set anew in each
        // round.
        DWORD size = kMaxEnumName;
        const LONG rc = enumOne(i, name, &size);
        if (rc == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        if (rc != ERROR_SUCCESS)
            return rc;
        names.emplace_back(name, size);
    }
}

}  // namespace

LONG EnumSubKeyNames(HKEY key, CStringList& names)
{
    return EnumNames(
        [key](DWORD i, char* name, DWORD* size) {
            return RegEnumKeyEx(key, i, name, size, nullptr, nullptr, nullptr, nullptr);
        },
        names);
}

LONG EnumValueNames(HKEY key, CStringList& names)
{
    return EnumNames(
        [key](DWORD i, char* name, DWORD* size) {
            return RegEnumValue(key, i, name, size, nullptr, nullptr, nullptr, nullptr);
        },
        names);
}

std::string NumberedValueName(const std::string& prefix, int i)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", i);
    return prefix + buf;
}

CRegistryKey::CRegistryKey(HKEY root, const std::string& subKey, REGSAM access)
{
    Open(root, subKey, access);
}

CRegistryKey::~CRegistryKey()
{
    Close();
}

// Closes an earlier handle first, so one object can be opened again. Access that includes
// KEY_SET_VALUE, as KEY_WRITE does, creates a missing key; with other access the open fails, so
// reading leaves no empty keys behind.
LONG CRegistryKey::Open(HKEY root, const std::string& subKey, REGSAM access)
{
    Close();
    m_access = access;
    HKEY key = nullptr;
    LONG rc;
    if (access & KEY_SET_VALUE) {
        DWORD disposition = 0;
        rc = RegCreateKeyEx(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key,
                            &disposition);
    } else {
        rc = RegOpenKeyEx(root, subKey.c_str(), 0, access, &key);
    }
    m_hKey = rc == ERROR_SUCCESS ? key : nullptr;
    return rc;
}

LONG CRegistryKey::Close()
{
    if (!m_hKey)
        return ERROR_SUCCESS;
    const LONG rc = RegCloseKey(m_hKey);
    m_hKey = nullptr;
    return rc;
}

LONG CRegistryKey::QueryString(const std::string& name, std::string& value, const std::string& def)
{
    // Set before anything can fail, so each early return leaves the default in value.
    value = def;
    if (!m_hKey)
        return ERROR_SUCCESS;
    DWORD size = 0;
    // The first call only asks for the size; the second fetches the data.
    LONG rc = RegQueryValueEx(m_hKey, name.c_str(), nullptr, nullptr, nullptr, &size);
    if (rc != ERROR_SUCCESS)
        return rc;
    // The extra byte keeps the buffer from being empty when the value has no data.
    std::vector<BYTE> buf(size + 1, 0);
    rc = RegQueryValueEx(m_hKey, name.c_str(), nullptr, nullptr, buf.data(), &size);
    if (rc != ERROR_SUCCESS)
        return rc;
    // The text ends at its terminating zero (or at the end of the data).
    const char* p = reinterpret_cast<const char*>(buf.data());
    value.assign(p, strnlen(p, size));
    return ERROR_SUCCESS;
}

LONG CRegistryKey::QueryInt(const std::string& name, int& value, int def)
{
    DWORD v = 0;
    // The default passes through DWORD and back with its bits unchanged: -1 goes in as 0xFFFFFFFF
    // and comes out as -1.
    const LONG rc = QueryDword(name, v, static_cast<DWORD>(def));
    value = static_cast<int>(v);
    return rc;
}

LONG CRegistryKey::QueryDword(const std::string& name, DWORD& value, DWORD def)
{
    value = def;
    if (!m_hKey)
        return ERROR_SUCCESS;
    // Starts at zero because a value shorter than four bytes fills only the first ones. A longer
    // value makes the call fail, and the default stays.
    BYTE buf[4] = {0, 0, 0, 0};
    DWORD size = sizeof buf;
    const LONG rc = RegQueryValueEx(m_hKey, name.c_str(), nullptr, nullptr, buf, &size);
    if (rc != ERROR_SUCCESS)
        return rc;
    std::memcpy(&value, buf, sizeof value);
    return ERROR_SUCCESS;
}

LONG CRegistryKey::QueryByte(const std::string& name, BYTE& value, BYTE def)
{
    DWORD v = def;
    const LONG rc = QueryDword(name, v, def);
    // Only the lowest byte counts: a stored 300 reads as 44.
    value = rc == ERROR_SUCCESS ? static_cast<BYTE>(v & 0xFF) : def;
    return rc;
}

LONG CRegistryKey::SetString(const std::string& name, const std::string& text)
{
    if (!m_hKey)
        return ERROR_SUCCESS;
    // The size includes the terminating zero, which belongs to the data of a REG_SZ value.
    return RegSetValueEx(m_hKey, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>(text.size() + 1));
}

LONG CRegistryKey::SetDword(const std::string& name, DWORD value)
{
    if (!m_hKey)
        return ERROR_SUCCESS;
    BYTE buf[4];
    std::memcpy(buf, &value, sizeof buf);
    return RegSetValueEx(m_hKey, name.c_str(), 0, REG_DWORD, buf, sizeof buf);
}

LONG CRegistryKey::QueryNumberedText(const std::string& prefix, std::string& text, const std::string& def)
{
    return QueryNumberedTextN(prefix, text, INT_MAX, def);
}

LONG CRegistryKey::QueryNumberedTextN(const std::string& prefix, std::string& text, int count, const std::string& def)
{
    text.clear();
    for (int i = 0; i < count; ++i) {
        std::string v;
        QueryString(NumberedValueName(prefix, i), v, std::string());
        // A missing value and an empty one look alike here, so a gap in the numbers ends the text.
        if (v.empty())
            break;
        text += v;
        text += "\r\n";
    }
    if (text.empty())
        text = def;
    return ERROR_SUCCESS;
}

LONG CRegistryKey::SetNumberedText(const std::string& prefix, const std::string& text)
{
    CStringList pieces;
    SplitString(text, pieces, "\r\n");
    int i = 0;
    for (const std::string& p : pieces)
        SetString(NumberedValueName(prefix, i++), p);
    // The empty value ends a later read here even if higher numbers remain from a longer text.
    // When one line replaces three, number 1 becomes empty and number 2 is never reached.
    SetString(NumberedValueName(prefix, i), std::string());
    return ERROR_SUCCESS;
}

// Limits a stored count to the number of values in the key, as a list cannot have more stored
// items than that. It is an upper bound only: values of other names count too. The key must be
// open with the right to query values.
int CRegistryKey::BoundedCount(int count) const
{
    if (count <= 0 || !m_hKey)
        return 0;
    const auto exists = [this](DWORD i) {
        char name[kMaxEnumName];
        DWORD size = kMaxEnumName;
        const LONG rc = RegEnumValue(m_hKey, i, name, &size, nullptr, nullptr, nullptr, nullptr);
        // ERROR_MORE_DATA means that the name does not fit the buffer, but there is a value at
        // that index.
        return rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA;
    };
    // The number of values is the first index that has none: found by doubling, then halving.
    const DWORD wanted = static_cast<DWORD>(count);
    if (!exists(0))
        return 0;
    // With 10 values and a count of 1000, hi doubles up to 16, the first index tried that has
    // none, and lo is 8. Halving tries 12, 10 and 9 and ends with lo 9 and hi 10, the result.
    // Doubling cannot overflow, since hi is below wanted, which fits an int.
    DWORD lo = 0;
    DWORD hi = 1;
    while (hi < wanted && exists(hi)) {
        lo = hi;
        hi *= 2;
    }
    if (hi >= wanted && exists(wanted - 1))
        return count;
    hi = std::min(hi, wanted - 1);  // exists(lo), and not exists(hi)
    while (hi - lo > 1) {
        const DWORD mid = lo + (hi - lo) / 2;
        if (exists(mid))
            lo = mid;
        else
            hi = mid;
    }
    return static_cast<int>(hi);
}

LONG CRegistryKey::QueryStringList(const std::string& prefix, CStringList& list, int count, const std::string& def)
{
    list.clear();
    count = BoundedCount(count);
    for (int i = 0; i < count; ++i) {
        std::string v;
        // Empty items are kept, and a missing one takes the default, so the list has exactly count
        // items.
        QueryString(NumberedValueName(prefix, i), v, def);
        list.push_back(v);
    }
    return ERROR_SUCCESS;
}

LONG CRegistryKey::QueryStringListN(const std::string& prefix, CStringList& list)
{
    list.clear();
    for (int i = 0;; ++i) {
        std::string v;
        QueryString(NumberedValueName(prefix, i), v, std::string());
        if (v.empty())
            break;
        list.push_back(v);
    }
    return ERROR_SUCCESS;
}

// Writes neither a count nor an end mark, so the caller has to store the count that
// QueryStringList needs.
LONG CRegistryKey::SetStringList(const std::string& prefix, const CStringList& list)
{
    int i = 0;
    for (const std::string& s : list)
        SetString(NumberedValueName(prefix, i++), s);
    return ERROR_SUCCESS;
}

LONG CRegistryKey::ReplaceStringList(const std::string& prefix, const CStringList& list)
{
    SetStringList(prefix, list);
    // The empty value just after the last item is where QueryStringListN stops.
    SetString(NumberedValueName(prefix, static_cast<int>(list.size())), std::string());
    return ERROR_SUCCESS;
}

LONG CRegistryKey::DeleteAllValues()
{
    if (!m_hKey)
        return ERROR_SUCCESS;
    // The names are collected before the first deletion, because deleting shifts the indexes and
    // an enumeration under way would skip values. If collecting fails, nothing is deleted.
    CStringList names;
    const LONG rc = EnumValueNames(m_hKey, names);
    if (rc != ERROR_SUCCESS)
        return rc;
    for (const std::string& n : names)
        RegDeleteValue(m_hKey, n.c_str());
    return ERROR_SUCCESS;
}

LONG CRegistryKey::DeleteNamedValue(const std::string& name)
{
    if (!m_hKey)
        return ERROR_SUCCESS;
    return RegDeleteValue(m_hKey, name.c_str());
}

bool RegDeleteKeyTree(HKEY root, const std::string& subKey)
{
    // Another process sees the tree whole or gone.
    CRegTransaction tx(TRUE);
    if (tx.Result() != ERROR_SUCCESS)
        return false;
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, subKey.c_str(), 0, KEY_ENUMERATE_SUB_KEYS, &key) != ERROR_SUCCESS)
        return false;
    // RegDeleteKey does not remove a key that still has subkeys, so these go first, each by a
    // recursive call with the open key as its root. The first one that fails ends the work, and
    // the key itself then stays.
    CStringList names;
    if (EnumSubKeyNames(key, names) != ERROR_SUCCESS) {
        RegCloseKey(key);
        return false;
    }
    bool all = true;
    for (const std::string& n : names) {
        if (!RegDeleteKeyTree(key, n)) {
            all = false;
            break;
        }
    }
    RegCloseKey(key);
    return all && RegDeleteKey(root, subKey.c_str()) == ERROR_SUCCESS;
}

LONG RegSetDefaultString(HKEY root, const std::string& subKey, const std::string& text)
{
    CRegistryKey key(root, subKey, KEY_WRITE);
    if (!key.IsOpen())
        return ERROR_CANTWRITE;
    // The empty name addresses the default value of the key.
    return key.SetString(std::string(), text);
}
