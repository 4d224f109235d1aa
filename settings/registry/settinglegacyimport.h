// The registry layout of older versions: one set of groups for the whole program and a numbered
// list of servers. Each old server becomes one setting, once, when no current layout exists.
#pragma once

#include <string>

#include "platform/wintypes.h"

// CSetting::LoadLegacyServers turns one server of the old list into a setting.

// The name an old server's host name becomes: one the setting list can store, different
// (without regard to case) from every earlier name, "~" appended as often as needed. An empty
// host name stays empty unless an earlier name is empty too.
std::string MakeLegacySettingName(const std::string& hostName, const CStringList& earlierNames);
