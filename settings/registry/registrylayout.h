// Where the settings live in the registry (all under HKEY_CURRENT_USER).
#pragma once

#include <cstring>
#include <string>

// The current layout: one key per setting below this root, and the list of settings in SERVERS.
inline const char* const kVeloraRegistryRoot = "Software\\Ostrand\\VELORA\\VELORA\\";
// The old layout: one set of groups for the whole program; only read.
inline const char* const kVeloraLegacyRegistryRoot = "Software\\Ostrand\\VELORA\\";
inline const char* const kServersKeyName = "SERVERS";
inline const char* const kDefaultSettingKeyName = "Default";

// The frames' bar state, beside the program's own keys (not among the settings' keys).
inline std::string BarStateKeyPath() { return std::string(kVeloraLegacyRegistryRoot) + "BarState-Bar0"; }
inline std::string ServersKeyPath() { return std::string(kVeloraRegistryRoot) + kServersKeyName; }
inline std::string LegacyServersKeyPath() { return std::string(kVeloraLegacyRegistryRoot) + kServersKeyName; }

// The group keys of a setting in the order they are read, with their key in the old layout
// (null: the group did not exist there).
struct CRegistryGroup
{
    const char* name;
    const char* oldName;
};
inline constexpr CRegistryGroup kSettingGroups[] = {
    {"AutoSave", "AutoSave"},   {"BEEP", "BEEP"},         {"ChannelAlias", "ChannelAlias"},
    {"ChannelRegister", nullptr}, {"ChannelDB", nullptr}, {"Color", "Color"},
    {"Details", "Socks"},       {"EventSwitch", "EventSwitch"}, {"Font", "Font"},
    {"IRC", nullptr},           {"LogDirectory", "LogDirectory"}, {"NOTIFY", "NOTIFY"},
    {"POPUPS", "POPUPS"},       {"Style", "Style"},       {"System", "System"},
    {"Telephony", "Telephony"}, {"User", nullptr},        {"WWW", "WWW"},
    {"Service", nullptr},       {"WF", nullptr},          {"ScriptDetail", nullptr},
    {"Ignore", nullptr},
};

inline const char* OldGroupName(const char* group)
{
    for (const CRegistryGroup& g : kSettingGroups)
        if (std::strcmp(g.name, group) == 0)
            return g.oldName;
    return nullptr;
}

// The group key of a setting; an empty key name means the group's old location.
inline std::string SettingGroupPath(const std::string& keyName, const char* group)
{
    if (keyName.empty()) {
        const char* old = OldGroupName(group);
        return std::string(kVeloraLegacyRegistryRoot) + (old ? old : group);
    }
    return std::string(kVeloraRegistryRoot) + keyName + "\\" + group;
}
