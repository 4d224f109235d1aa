// Where the settings live in the registry (all under HKEY_CURRENT_USER).
#pragma once

#include <string>

// The current layout: one key per setting below this root, and the list of settings in SERVERS.
inline const char* const kVeloraRegistryRoot = "Software\\Ostrand\\VELORA\\VELORA\\";
// The old layout: one set of groups for the whole program; only read.
inline const char* const kVeloraLegacyRegistryRoot = "Software\\Ostrand\\VELORA\\";
inline const char* const kServersKeyName = "SERVERS";
inline const char* const kDefaultSettingKeyName = "Default";

inline std::string ServersKeyPath() { return std::string(kVeloraRegistryRoot) + kServersKeyName; }
inline std::string LegacyServersKeyPath() { return std::string(kVeloraLegacyRegistryRoot) + kServersKeyName; }

// The group key of a setting; an empty key name means the group's old location.
inline std::string SettingGroupPath(const std::string& keyName, const char* group, const char* oldGroup = nullptr)
{
    if (keyName.empty())
        return std::string(kVeloraLegacyRegistryRoot) + (oldGroup ? oldGroup : group);
    return std::string(kVeloraRegistryRoot) + keyName + "\\" + group;
}
