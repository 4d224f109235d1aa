// The frame's window, edit and view commands: their ids, the Channel menu's item tables and the
// URL menu's labels.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "platform/wintypes.h"

class CChannel;

inline constexpr UINT ID_EDIT_COPY = 57634;
inline constexpr UINT ID_EDIT_CUT = 57635;
inline constexpr UINT ID_EDIT_FIND = 57636;
inline constexpr UINT ID_EDIT_PASTE = 57637;
inline constexpr UINT ID_FILE_CLOSE = 57602;
inline constexpr UINT ID_FILE_OPEN = 57601;
inline constexpr UINT ID_FILE_SAVE = 57603;
inline constexpr UINT ID_FILE_PRINT = 57607;
inline constexpr UINT ID_FILE_PRINT_SETUP = 57606;
inline constexpr UINT ID_WINDOW_NEW = 57648;
inline constexpr UINT ID_SAVE_LOG_AS = 32789;
inline constexpr UINT ID_URL_DETAIL = 32777;
inline constexpr UINT ID_TOGGLE_CHANNEL_LOG = 32802;
inline constexpr UINT ID_TIDY_CHANNEL_BUFFERS = 32872;
inline constexpr UINT ID_VIEW_STATUS_BAR = 59393;
inline constexpr UINT ID_MEMBER_VIEW_LIST = 32879;
inline constexpr UINT ID_MEMBER_VIEW_DETAIL = 32880;
inline constexpr UINT ID_CHANNEL_VIEW_LIST = 32881;
inline constexpr UINT ID_CHANNEL_VIEW_DETAIL = 32882;
inline constexpr UINT ID_MEMBER_VIEW_ICONS = 32883;
inline constexpr UINT ID_CHANNEL_VIEW_ICONS = 32884;
inline constexpr UINT ID_MOVE_SPLITTER_MAIN_SUB = 32900;
inline constexpr UINT ID_MOVE_SPLITTER_USER_CHANNEL = 32902;
inline constexpr UINT ID_MOVE_SPLITTER_MAIN_USER = 32903;
inline constexpr UINT ID_NEXT_PANE = 32897;
inline constexpr UINT ID_PREV_PANE = 32898;
inline constexpr UINT ID_MEMBER_POPUP = 32854;
inline constexpr UINT ID_REFRESH_VIEWS = 32855;
inline constexpr UINT ID_ACTIVATE_MEMBER_VIEW = 32856;
inline constexpr UINT ID_NEXT_FRAME = 32875;
inline constexpr UINT ID_PREV_FRAME = 32876;
inline constexpr UINT ID_SCROLL_UP = 32857;
inline constexpr UINT ID_SCROLL_DOWN = 32858;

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
