// The frame's window, edit and view commands: the Channel menu's item tables and the URL menu's
// labels.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "platform/wintypes.h"
#include "res/commandids.h"

class CChannel;

// The Channel menu's items after its first: a separator (flag MF_SEPARATOR, no id) or a
// command with the string of its text.
inline constexpr UINT MF_SEPARATOR = 0x800;
struct CChannelMenuItem
{
    UINT nFlags;
    UINT nID;
    UINT nStringID;
};
// The table for the kind of the window: console, channel with or without modes, DCC chat or
// private talk.
std::span<const CChannelMenuItem> GetChannelMenuTable(const CChannel* pChannel);

// The URL menu shows at most this many entries, the newest first.
inline constexpr std::size_t kUrlMenuEntries = 10;
// The label of entry nPos: "&<pos> <url>", a long URL cut to 63 bytes (whole characters) and
// "...", every "&" of the URL doubled.
std::string MakeUrlMenuLabel(std::size_t nPos, const std::string& url);
