/*
 * Keeps a list of channels with their modes and keys, and moves it to and from the registry or a
 * preference file. Remember finds or appends an entry and stamps it with the current time; Expire
 * later drops entries by that stamp and by what they hold. Both stores use numbered values
 * (ChannelName0, Mode0 and so on) beside a count named Item, with the key in encoded form. A
 * registry save expires old entries first, a file save does not. m_bDirty is raised by Remember,
 * by an Expire that removed something, by CopyFrom and by a file load, and a completed registry
 * save clears it.
 */
#include "settings/members/channeldb.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "settings/registry/registrykey.h"
#include "settings/registry/registrylayout.h"
#include "settings/strutil.h"
#include "platform/profile.h"

namespace {

// Fixed once: stored keys and passwords read back only with this very table.
constexpr char kKeyTable[] = "Zq8Lm3RxW0vKc7NbT5yHa2JgU9eDs4PfX1oGi6ElQ-w_BnMzCkVrYhSdFjIuOpAt";
constexpr char kKeyPad = '+';
// 64 symbols and the terminating zero: six-bit values index the table directly, so a shorter one
// would be read past its end.
static_assert(sizeof kKeyTable == 65);

int TableValue(char c)
{
    // strchr also finds the terminating zero, which would give 64, so a zero character is turned
    // away first.
    const char* p = c ? std::strchr(kKeyTable, c) : nullptr;
    return p ? static_cast<int>(p - kKeyTable) : -1;
}

// Turns one to three bytes into four characters, with pads for the bytes that are not there. The
// single byte 65 gives table positions 16 and 16 and then two pads. n must be at least 1, since
// in[0] is read unasked.
void EncodeKeyTriple(const unsigned char* in, std::size_t n, std::string& out)
{
    const unsigned a = in[0];
    const unsigned b = n > 1 ? in[1] : 0;
    const unsigned c = n > 2 ? in[2] : 0;
    out += kKeyTable[a >> 2];
    out += kKeyTable[((a & 3) << 4) | (b >> 4)];
    out += n > 1 ? kKeyTable[((b & 15) << 2) | (c >> 6)] : kKeyPad;
    out += n > 2 ? kKeyTable[c & 63] : kKeyPad;
}

std::string EncodeKeyString(const unsigned char* data, std::size_t len)
{
    std::string out;
    // Each started group of three bytes takes four characters: 4 bytes need (4 + 2) / 3 * 4 = 8.
    out.reserve((len + 2) / 3 * 4);
    for (std::size_t i = 0; i < len; i += 3)
        EncodeKeyTriple(data + i, len - i < 3 ? len - i : 3, out);
    return out;
}

// Decodes into out; the number of bytes decoded.
std::size_t DecodeKeyBuffer(const std::string& in, std::string& out)
{
    // in and out must be different strings, since this would empty the input too.
    out.clear();
    // A last group of fewer than four characters is ignored: 10 characters make 2 groups.
    const std::size_t groups = in.size() / 4;
    out.reserve(groups * 3);
    for (std::size_t g = 0; g < groups; ++g) {
        const char* c = in.data() + g * 4;
        const int v0 = TableValue(c[0]);
        const int v1 = TableValue(c[1]);
        // A character outside the table ends the decoding; the bytes decoded before it stay in
        // out.
        if (v0 < 0 || v1 < 0)
            break;
        out += static_cast<char>((v0 << 2) | (v1 >> 4));
        if (c[2] == kKeyPad)
            break;
        const int v2 = TableValue(c[2]);
        if (v2 < 0)
            break;
        out += static_cast<char>(((v1 & 15) << 4) | (v2 >> 2));
        if (c[3] == kKeyPad)
            break;
        const int v3 = TableValue(c[3]);
        if (v3 < 0)
            break;
        out += static_cast<char>(((v2 & 3) << 6) | v3);
    }
    return out.size();
}

}  // namespace

std::string EncodeChannelKey(const std::string& text)
{
    return EncodeKeyString(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

std::string DecodeChannelKey(const std::string& encoded)
{
    std::string out;
    DecodeKeyBuffer(encoded, out);
    return out;
}

int CChannelDBEntry::Set(const std::string& name, const std::string& modes, const std::string& key)
{
    // An entry without a name takes any channel. A named one takes only its own, and the new
    // spelling then replaces the stored one.
    if (!m_strName.empty() && IrcCompareNoCase(m_strName, name) != 0)
        return -1;
    m_strName = name;
    // Only s and n are kept from the mode letters, in this order: "+nts" is stored as "+sn".
    m_strMode = "+";
    if (modes.find('s') != std::string::npos)
        m_strMode += 's';
    if (modes.find('n') != std::string::npos)
        m_strMode += 'n';
    m_strKey = key;
    m_timeStamp = static_cast<long>(std::time(nullptr));
    return 0;
}

bool CChannelDBEntry::IsChannel(const std::string& name) const
{
    return IrcCompareNoCase(m_strName, name) == 0;
}

bool CChannelDBEntry::IsWorthKeeping() const
{
    return IsWorthKeeping(std::time(nullptr));
}

bool CChannelDBEntry::IsWorthKeeping(std::time_t now) const
{
    // The age must exceed the limit: 604800 seconds is still kept, 604801 is not. A stamp later
    // than now gives a negative age and passes.
    if (static_cast<long long>(now) - m_timeStamp > kChannelDBExpirySeconds)
        return false;
    // A key alone justifies an entry; without one there must be a mode letter after the plus sign.
    if (!m_strKey.empty())
        return true;
    if (m_strMode.empty())
        return false;
    return m_strMode != "+";
}

int CChannelDBEntry::GetMode(std::string& mode) const
{
    mode = m_strMode;
    return 0;
}

int CChannelDBEntry::GetKey(std::string& key) const
{
    key = m_strKey;
    return 0;
}

void CChannelDBEntry::Read(CRegistryKey& key, int index)
{
    key.QueryString(NumberedValueName("ChannelName", index), m_strName, std::string());
    key.QueryString(NumberedValueName("Mode", index), m_strMode, std::string());
    std::string encoded;
    // QueryString reports success on a key that is not open, so IsOpen is asked as well. When
    // KKeyword cannot be read, the Keyword value is taken as it stands, without decoding.
    if (key.QueryString(NumberedValueName("KKeyword", index), encoded, std::string()) == ERROR_SUCCESS && key.IsOpen())
        m_strKey = DecodeChannelKey(encoded);
    else
        key.QueryString(NumberedValueName("Keyword", index), m_strKey, std::string());
    // A missing stamp reads as 0, so old that the next Expire drops the entry.
    DWORD ts = 0;
    key.QueryDword(NumberedValueName("TimeStamp", index), ts, 0);
    m_timeStamp = static_cast<long>(ts);
}

void CChannelDBEntry::Write(CRegistryKey& key, int index) const
{
    key.SetString(NumberedValueName("ChannelName", index), m_strName);
    key.SetString(NumberedValueName("Mode", index), m_strMode);
    key.SetString(NumberedValueName("KKeyword", index), EncodeChannelKey(m_strKey));
    key.SetDword(NumberedValueName("TimeStamp", index), static_cast<DWORD>(m_timeStamp));
}

namespace {

const char* const kFileSection = "ChannelDB";
// A damaged Item never makes the reader walk on through millions of missing keys.
constexpr int kMaxFileEntries = 1024;

}  // namespace

void CChannelDBEntry::ReadFromFile(const CProfileFile& file, int index)
{
    m_strName = file.GetValue(kFileSection, NumberedValueName("ChannelName", index)).value_or(std::string());
    m_strMode = file.GetValue(kFileSection, NumberedValueName("Mode", index)).value_or(std::string());
    m_strKey = DecodeChannelKey(file.GetValue(kFileSection, NumberedValueName("KKeyword", index)).value_or(std::string()));
    // Without a stored stamp the entry keeps the one it has, which for an entry just made by
    // LoadFromFile is the time of loading.
    m_timeStamp = file.GetInt(kFileSection, NumberedValueName("TimeStamp", index), static_cast<int>(m_timeStamp));
}

bool CChannelDBEntry::WriteToFile(CProfileFile& file, int index) const
{
    // Stops at the first value the file refuses; the ones before it are already set.
    return file.SetValue(kFileSection, NumberedValueName("ChannelName", index), QuoteProfileValue(m_strName)) &&
           file.SetValue(kFileSection, NumberedValueName("Mode", index), QuoteProfileValue(m_strMode)) &&
           file.SetValue(kFileSection, NumberedValueName("KKeyword", index), QuoteProfileValue(EncodeChannelKey(m_strKey))) &&
           file.SetInt(kFileSection, NumberedValueName("TimeStamp", index), static_cast<int>(m_timeStamp));
}

// The pointer leads into the list itself and holds until that entry is removed or the list is
// replaced.
CChannelDBEntry* CChannelDB::Find(const std::string& name)
{
    if (!IsChannelName(name))
        return nullptr;
    for (CChannelDBEntry& e : m_entries)
        if (e.IsChannel(name))
            return &e;
    return nullptr;
}

int CChannelDB::GetMode(const std::string& name, std::string& mode)
{
    CChannelDBEntry* e = Find(name);
    // On -1 the caller's mode is left as it was; GetKey treats key the same way.
    return e ? e->GetMode(mode) : -1;
}

int CChannelDB::GetKey(const std::string& name, std::string& key)
{
    CChannelDBEntry* e = Find(name);
    return e ? e->GetKey(key) : -1;
}

int CChannelDB::Remember(const std::string& name, const std::string& modes, const std::string& key)
{
    if (!IsChannelName(name))
        return -1;
    CChannelDBEntry* e = Find(name);
    if (!e) {
        m_entries.emplace_back();
        e = &m_entries.back();
    }
    // Set cannot refuse here: the entry is either new and nameless or was found by this very name.
    e->Set(name, modes, key);
    m_bDirty = 1;
    return 0;
}

void CChannelDB::Expire()
{
    // One time for the whole pass, so that the entries are all measured alike.
    const std::time_t now = std::time(nullptr);
    const auto before = m_entries.size();
    m_entries.remove_if([now](const CChannelDBEntry& e) { return !e.IsWorthKeeping(now); });
    if (m_entries.size() != before)
        m_bDirty = 1;
}

void CChannelDB::CopyFrom(const CChannelDB& other)
{
    if (&other == this)
        return;
    m_entries = other.m_entries;
    m_bDirty = 1;
}

void CChannelDB::LoadFromRegistry(const std::string& keyName)
{
    LoadFromKey(SettingGroupPath(keyName, "ChannelDB"));
}

void CChannelDB::LoadFromKey(const std::string& groupKeyPath)
{
    m_entries.clear();
    CRegistryKey key(HKEY_CURRENT_USER, groupKeyPath, KEY_READ);
    int count = 0;
    // A key that could not be opened gives a count of 0, and the list stays empty.
    key.QueryInt("Item", count, 0);
    // As many as the count says, missing values read as empty; a damaged count is cut.
    count = key.BoundedCount(count);
    for (int i = 0; i < count; ++i) {
        m_entries.emplace_back();
        m_entries.back().Read(key, i);
    }
}

bool CChannelDB::SaveToFile(CProfileFile& file) const
{
    if (!file.SetInt(kFileSection, "Item", GetCount()))
        return false;
    int i = 0;
    for (const CChannelDBEntry& e : m_entries)
        if (!e.WriteToFile(file, i++))
            return false;
    return true;
}

void CChannelDB::LoadFromFile(const CProfileFile& file)
{
    m_entries.clear();
    // Only the upper end needs a limit; a negative count never enters the loop.
    const int count = std::min(file.GetInt(kFileSection, "Item", 0), kMaxFileEntries);
    for (int i = 0; i < count; ++i) {
        m_entries.emplace_back();
        m_entries.back().ReadFromFile(file, i);
    }
    // The registry does not hold yet what came from the file.
    m_bDirty = 1;
}

void CChannelDB::SaveToRegistry(const std::string& keyName)
{
    Expire();
    // The early returns leave m_bDirty alone, so a save that did not happen is not taken for done.
    // Being declared before the key, the transaction object outlives it, and the key is closed
    // first.
    CRegTransaction tx(TRUE);
    if (tx.Result() != ERROR_SUCCESS)
        return;
    // DeleteAllValues enumerates the values, which write access alone does not allow, hence
    // KEY_QUERY_VALUE.
    CRegistryKey key(HKEY_CURRENT_USER, SettingGroupPath(keyName, "ChannelDB"), KEY_WRITE | KEY_QUERY_VALUE);
    if (!key.IsOpen())
        return;
    // Removes the values of entries beyond the new count, and Keyword values, which Write would
    // not overwrite.
    key.DeleteAllValues();
    key.SetDword("Item", static_cast<DWORD>(m_entries.size()));
    int i = 0;
    for (const CChannelDBEntry& e : m_entries)
        e.Write(key, i++);
    m_bDirty = 0;
}
