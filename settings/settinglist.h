// The application's connection settings, in their stored order, and the "Default" setting
// that new settings are copied from.
#pragma once

#include <list>
#include <string>

#include "settings/setting.h"

// A name that can be one registry key of its own: not empty, at most 255 bytes, no "\" and no
// control byte, and neither "Default" nor "SERVERS" in any letter case.
bool IsValidSettingName(const std::string& name);
// Whether the character of len bytes at name[i] may stand in a key name (no "\", no control byte).
bool IsSettingNameChar(const std::string& name, std::size_t i, std::size_t len);
// True when the name is not "Default" without regard to case.
bool IsNotDefaultSettingName(const std::string& name);

class CSettingList
{
public:
    using Settings_t = std::list<CSetting*>;

    CSettingList() = default;
    virtual ~CSettingList();
    CSettingList(const CSettingList&) = delete;
    CSettingList& operator=(const CSettingList&) = delete;

    void Load();
    // FALSE when the list could not be written (the store keeps what it held before).
    BOOL SaveAll();
    void PurgeRegistry();

    // First listed setting of that name (without regard to case); the default is not searched.
    CSetting* FindByName(const std::string& name) const;
    bool Contains(const CSetting* setting) const;

    // Appends and takes ownership; refused (false, ownership stays with the caller) for a null
    // setting, one already listed, or a name that is not valid or already used.
    bool Add(CSetting* setting);
    // Takes the setting out of the list; the caller owns it afterwards.
    bool Remove(CSetting* setting);
    // Takes it out and deletes it.
    bool Delete(CSetting* setting);

    int GetCount() const { return static_cast<int>(Settings.size()); }
    bool IsEmpty() const { return Settings.empty(); }
    CSetting* GetAt(int index) const;
    int IndexOf(const CSetting* setting) const;
    CSetting* GetDefault() const { return DefaultSetting; }
    Settings_t::const_iterator begin() const { return Settings.begin(); }
    Settings_t::const_iterator end() const { return Settings.end(); }

    Settings_t Settings;
    CSetting* DefaultSetting = nullptr;
    int Num = 0;
    CSetting* m_pNextFrameSetting = nullptr;
    int UseDCCRESUME = 0;

private:
    void Clear();
    // Whether a listed setting was last read from or written to that key.
    bool IsStoredKeyOfListed(const std::string& keyName) const;
};
