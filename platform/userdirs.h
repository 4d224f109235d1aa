// The user's folders: the data folder stands where the program's own folder stood (scripts,
// logs, the common script), the configuration folder holds the registry file. Both are
// Shift-JIS paths with "/" separators and no final "/", created with mode 0700 when missing.
#pragma once

#include <string>

// $VELORA_HOME when set, else $XDG_DATA_HOME/velora (~/.local/share/velora by default).
std::string GetDataFolder();
// $VELORA_HOME when set, else $XDG_CONFIG_HOME/velora (~/.config/velora by default).
std::string GetConfigFolder();
// A path meant relative to the program's folder, resolved against the data folder; an absolute
// path ("/" or "\" first) is returned as it is, an empty one gives the data folder itself.
std::string ResolveProgramPath(const std::string& path);
// Creates the folder and any missing parents with mode 0700 (a local UTF-8 path); true when it
// exists as a folder afterwards.
bool MakeUserFolder(const std::string& localPath);
