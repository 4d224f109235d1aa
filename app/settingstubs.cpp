// Placeholder bodies so that the tree links while the settings model is filled in.
#include "app/registrykey.h"
#include "app/settinglist.h"

CSetting::CSetting() = default;
CSetting::~CSetting() = default;
void CSetting::CopyFrom(const CSetting*) {}
void CSetting::CopyAsNew(const CSetting*) {}
bool CSetting::IsAutoJoinChannel(const std::string&) const { return false; }
void CSetting::ToggleAutoJoinChannel(const std::string&) {}
void CSetting::ResolveChannelAlias(std::string&) const {}
void CSetting::ResolveChannelAliasList(std::string&, const std::string&) const {}
void CSetting::ToDisplayChannelName(std::string&) const {}
void CSetting::ToDisplayChannelList(std::string&, const std::string&) const {}
int CSetting::FindRegisteredChannel(const std::string&) const { return -1; }
bool CSetting::IsRegisteredSlotUsed(int) const { return false; }
void CSetting::ClearRegisteredSlot(int) {}
void CSetting::UnregisterChannel(const std::string&) {}
void CSetting::RegisterChannel(int, const std::string&) {}
void CSetting::LoadFromRegistry(int) {}
void CSetting::SaveToRegistry(int) {}
void CSetting::SaveChannelDB() {}

CSettingList::~CSettingList() { Clear(); }
// The list owns its settings and, held apart from them, the default one. Emptying the list and
// nulling the pointer lets Clear run again, as the destructor does, without deleting anything
// twice.
void CSettingList::Clear()
{
    for (CSetting* s : Settings)
        delete s;
    Settings.clear();
    delete DefaultSetting;
    DefaultSetting = nullptr;
}
void CSettingList::Load()
{
    // A repeated Load keeps the default setting that pointers elsewhere may refer to.
    if (!DefaultSetting)
        DefaultSetting = new CSetting;
}
void CSettingList::SaveAll() {}
void CSettingList::PurgeRegistry() {}
CSetting* CSettingList::FindByName(const std::string&) const { return nullptr; }
// Compares addresses and never reads through s, so a pointer to a deleted setting may be asked
// about.
bool CSettingList::Contains(const CSetting* s) const
{
    for (CSetting* x : Settings)
        if (x == s)
            return true;
    return false;
}
bool CSettingList::Add(CSetting* s)
{
    // A duplicate would be deleted twice by Clear. On false the caller still owns s.
    if (!s || Contains(s))
        return false;
    Settings.push_back(s);
    return true;
}
bool CSettingList::Remove(CSetting* s)
{
    // The change in size tells whether s was there. The setting itself is not deleted, so the
    // caller must take it over.
    const auto n = Settings.size();
    Settings.remove(s);
    return Settings.size() != n;
}
bool CSettingList::Delete(CSetting* s)
{
    // A pointer that is not in the list is left alone.
    if (!Remove(s))
        return false;
    delete s;
    return true;
}
CSetting* CSettingList::GetAt(int index) const
{
    // Counts index down to 0: GetAt(2) sees 2, 1, 0 and returns the third setting. A negative
    // index or one past the end gives null.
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
    // Passing this -1 on to GetAt gives null.
    return -1;
}
bool IsValidSettingName(const std::string& name) { return !name.empty(); }
bool IsNotDefaultSettingName(const std::string&) { return true; }
