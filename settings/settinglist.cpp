#include "settings/settinglist.h"

#include <cstdio>
#include <set>

#include "settings/registry/registrykey.h"
#include "settings/registry/registrylayout.h"
#include "settings/strutil.h"
#include "platform/sjis.h"

namespace {

// A damaged Num never makes the loader build millions of settings.
constexpr int kMaxStoredSettings = 4096;

// The names the stored list holds now (another process may have saved since we loaded).
std::set<std::string> StoredNamesFolded()
{
    std::set<std::string> names;
    CRegistryKey servers(HKEY_CURRENT_USER, ServersKeyPath(), KEY_READ);
    int num = 0;
    servers.QueryInt("Num", num, 0);
    for (int i = 0; i < num && i < kMaxStoredSettings && servers.IsOpen(); ++i) {
        std::string name;
        if (servers.QueryString(NumberedValueName("setting", i), name, std::string()) != ERROR_SUCCESS)
            break;
        if (!name.empty())
            names.insert(MbMakeLower(name));
    }
    return names;
}

}  // namespace

bool IsValidSettingName(const std::string& name)
{
    if (name.empty() || name.size() > 255)
        return false;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t len = SjisCharLen(name, i);
        if (!IsSettingNameChar(name, i, len))
            return false;
        i += len;
    }
    return MbCompareNoCase(name, kDefaultSettingKeyName) != 0 && MbCompareNoCase(name, kServersKeyName) != 0;
}

bool IsSettingNameChar(const std::string& name, std::size_t i, std::size_t len)
{
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (len == 1)
        return c >= 0x20 && c != 0x7F && c != '\\';
    return static_cast<unsigned char>(name[i + 1]) >= 0x20;
}

bool IsNotDefaultSettingName(const std::string& name)
{
    return MbCompareNoCase(name, kDefaultSettingKeyName) != 0;
}

CSettingList::~CSettingList()
{
    PurgeRegistry();
    Clear();
}

void CSettingList::Clear()
{
    for (CSetting* s : Settings)
        delete s;
    Settings.clear();
    delete DefaultSetting;
    DefaultSetting = nullptr;
    m_pNextFrameSetting = nullptr;
}

void CSettingList::Load()
{
    Clear();
    for (int attempt = 0; attempt < 2; ++attempt) {
        // One consistent view of the file: a save in another process is seen whole or not at all.
        // Only taking over the old layout writes, and only then is the write lock taken.
        const bool importing = attempt == 1;
        CRegTransaction tx(importing ? TRUE : FALSE);
        // Reads outside a snapshot could mix two saves of another process: a snapshot that could
        // not be taken is asked for again, a few times, before the reads go on without one.
        for (int again = 0; tx.Result() != ERROR_SUCCESS && tx.Result() != ERROR_FILE_NOT_FOUND && again < 3; ++again)
            tx.Retry();
        {
            CRegistryKey servers(HKEY_CURRENT_USER, ServersKeyPath(), KEY_READ);
            servers.QueryInt("Num", Num, -1);
            servers.QueryInt("UseDCCRESUME", UseDCCRESUME, 0);
        }
        if (Num != -1) {
            if (Num < 0)
                Num = 0;
            if (Num > kMaxStoredSettings)
                Num = kMaxStoredSettings;
            DefaultSetting = new CSetting;
            DefaultSetting->m_pOwnerList = this;
            DefaultSetting->LoadFromRegistry(-1);
            for (int i = 0; i < Num; ++i) {
                auto* s = new CSetting;
                s->m_pOwnerList = this;
                s->LoadFromRegistry(i);
                Settings.push_back(s);
            }
            return;
        }

        // No current layout yet: take over the old one.
        std::string host0;
        {
            CRegistryKey old(HKEY_CURRENT_USER, LegacyServersKeyPath(), KEY_READ);
            old.QueryInt("Num", Num, 1);
            old.QueryString("hostname0", host0, std::string());
        }
        if (host0.empty())
            Num = 0;
        if (Num > kMaxStoredSettings)
            Num = kMaxStoredSettings;
        if (Num < 1) {
            DefaultSetting = new CSetting;
            DefaultSetting->m_pOwnerList = this;
            return;
        }
        if (!importing)
            continue;  // again, under the write lock
        for (int i = 0; i < Num; ++i) {
            auto* s = new CSetting;
            s->m_pOwnerList = this;
            s->LoadLegacyServers(i);
            Settings.push_back(s);
            if (i == 0) {
                DefaultSetting = new CSetting;
                DefaultSetting->m_pOwnerList = this;
                DefaultSetting->CopyFrom(s);
            }
        }
        return;
    }
}

BOOL CSettingList::SaveAll()
{
    // Another process loading meanwhile sees the whole list before or after, never half of it.
    CRegTransaction tx(TRUE);
    if (tx.Result() != ERROR_SUCCESS)
        return FALSE;  // written whole or not at all
    if (!DefaultSetting) {
        DefaultSetting = new CSetting;
        DefaultSetting->m_pOwnerList = this;
    }
    DefaultSetting->Changed = 1;
    DefaultSetting->SaveToRegistry(-1);
    CRegistryKey servers(HKEY_CURRENT_USER, ServersKeyPath(), KEY_WRITE);
    int k = 0;
    for (CSetting* s : Settings) {
        if (s->Temporary)
            continue;
        if (!s->Name.empty() && !IsValidSettingName(s->Name)) {
            // A name no key can carry: the setting stays listed under the key it was stored
            // under, as it was stored there, rather than being dropped with all it holds.
            const std::string& stored = s->m_strStoredKeyName;
            if (IsValidSettingName(stored) && !FindByName(stored))
                servers.SetString(NumberedValueName("setting", k++), stored);
            continue;
        }
        s->SaveToRegistry(k++);
    }
    servers.SetDword("Num", static_cast<DWORD>(k));
    servers.SetDword("UseDCCRESUME", static_cast<DWORD>(UseDCCRESUME));
    return tx.Commit() == ERROR_SUCCESS ? TRUE : FALSE;
}

void CSettingList::PurgeRegistry()
{
    CRegTransaction tx(TRUE);
    if (tx.Result() != ERROR_SUCCESS)
        return;
    std::string root(kVeloraRegistryRoot);
    root.pop_back();  // without its trailing "\"
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, root.c_str(), 0, KEY_ENUMERATE_SUB_KEYS, &key) != ERROR_SUCCESS)
        return;
    CStringList names;
    EnumSubKeyNames(key, names);  // what could be read is purged
    const std::set<std::string> stored = StoredNamesFolded();
    for (const std::string& name : names) {
        if (MbCompareNoCase(name, kDefaultSettingKeyName) == 0 || MbCompareNoCase(name, kServersKeyName) == 0)
            continue;
        // Kept: a listed setting, temporary ones too, the key a listed setting was last stored
        // under (not yet written under its new name), and whatever the stored list names (which
        // another process may have saved since this one loaded).
        if (FindByName(name) || IsStoredKeyOfListed(name) || stored.count(MbMakeLower(name)))
            continue;
        RegDeleteKeyTree(key, name);
    }
    RegCloseKey(key);
}

CSetting* CSettingList::FindByName(const std::string& name) const
{
    for (CSetting* s : Settings)
        if (MbCompareNoCase(s->Name, name) == 0)
            return s;
    return nullptr;
}

bool CSettingList::IsStoredKeyOfListed(const std::string& keyName) const
{
    for (const CSetting* s : Settings)
        if (!s->m_strStoredKeyName.empty() && MbCompareNoCase(s->m_strStoredKeyName, keyName) == 0)
            return true;
    return false;
}

bool CSettingList::Contains(const CSetting* setting) const
{
    if (!setting)
        return false;
    for (CSetting* s : Settings)
        if (s == setting)
            return true;
    return false;
}

bool CSettingList::Add(CSetting* setting)
{
    if (!setting || setting == DefaultSetting || Contains(setting) || !IsValidSettingName(setting->Name) ||
        FindByName(setting->Name))
        return false;
    setting->m_pOwnerList = this;
    Settings.push_back(setting);
    return true;
}

bool CSettingList::Remove(CSetting* setting)
{
    for (auto it = Settings.begin(); it != Settings.end(); ++it) {
        if (*it == setting) {
            Settings.erase(it);
            if (m_pNextFrameSetting == setting)
                m_pNextFrameSetting = nullptr;
            return true;
        }
    }
    return false;
}

bool CSettingList::Delete(CSetting* setting)
{
    if (!Remove(setting))
        return false;
    delete setting;
    return true;
}

CSetting* CSettingList::GetAt(int index) const
{
    if (index < 0)
        return nullptr;
    for (CSetting* s : Settings)
        if (index-- == 0)
            return s;
    return nullptr;
}

int CSettingList::IndexOf(const CSetting* setting) const
{
    int i = 0;
    for (CSetting* s : Settings) {
        if (s == setting)
            return i;
        ++i;
    }
    return -1;
}
