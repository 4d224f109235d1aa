// The registry layout of older versions: one set of groups for the whole program and a numbered
// list of servers. Each old server becomes one setting, once, when no current layout exists.
#pragma once

#include <string>

#include "platform/wintypes.h"

class CSetting;

// Pane sizes worked out from the old window layout never go below this.
inline constexpr int kMinLegacyPaneSize = 20;

// Fills a newly constructed setting from server `index` of the old list and records its name
// as setting<index> of the current list. The old keys are only read.
void ImportLegacyServer(CSetting& setting, int index);

// The name an old server's host name becomes: one the setting list can store, different
// (without regard to case) from every earlier name, "~" appended as often as needed. An empty
// host name stays empty unless an earlier name is empty too.
std::string MakeLegacySettingName(const std::string& hostName, const CStringList& earlierNames);
