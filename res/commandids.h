// The menu and accelerator commands' ids, each named once, grouped by who carries them out.
// Here, below every folder, so the document, the frame and the application share one name.
#pragma once

#include "platform/wintypes.h"

// The application's map.
inline constexpr UINT ID_APP_ABOUT = 57664;
inline constexpr UINT ID_APP_EXIT = 57665;
inline constexpr UINT ID_SERVER_SELECT = 32801;
inline constexpr UINT ID_SERVER_LIST = 32798;
inline constexpr UINT ID_FILE_ASSOCIATE = 32907;

// The commands the document handles: the URL menu entries, the window numbers (Ctrl+0...9 for
// 0-9, Ctrl+Alt+0...9 for 10-19).
inline constexpr UINT ID_URL_MENU_FIRST = 32778;
inline constexpr UINT ID_URL_MENU_LAST = 32787;
inline constexpr UINT ID_CHANNEL_FIRST = 32824;
inline constexpr UINT ID_CHANNEL_LAST = 32843;

// The frame's own commands.
inline constexpr UINT ID_GENERAL_SETTINGS = 32771;
inline constexpr UINT ID_FORCE_DISCONNECT = 32793;
inline constexpr UINT ID_CONNECT = 32799;
inline constexpr UINT ID_SHOW_MENU = 32899;
inline constexpr UINT ID_FILE_NEW = 57600;

// The menu commands: IRC command lines, settings dialogs, scripts, help pages.
inline constexpr UINT ID_JOIN_CHANNEL = 32772;
// The commands the document handles itself (and ID_CHANNEL_FIRST...LAST, the windows by number).
inline constexpr UINT ID_NEXT_WINDOW = 32795;
inline constexpr UINT ID_PREV_WINDOW = 32796;
inline constexpr UINT ID_SEND_FILE = 32797;
inline constexpr UINT ID_AUTO_JOIN_HERE = 32819;
inline constexpr UINT ID_PART_CHANNEL = 32773;
inline constexpr UINT ID_POPUP_SETTINGS = 32775;
inline constexpr UINT ID_KEYWORD_SETTINGS = 32776;
inline constexpr UINT ID_MODE_HERE = 32790;
inline constexpr UINT ID_TOPIC_HERE = 32791;
inline constexpr UINT ID_CHOOSE_FONT = 32800;
inline constexpr UINT ID_PART_HERE = 32806;
inline constexpr UINT ID_INVITE_HERE = 32807;
inline constexpr UINT ID_TALK_PRIVATE = 32808;
inline constexpr UINT ID_CHANGE_NICK = 32809;
inline constexpr UINT ID_CHANNEL_LIST = 32810;
inline constexpr UINT ID_KICK_HERE = 32811;
inline constexpr UINT ID_WHOIS = 32812;
inline constexpr UINT ID_QUIT_IRC = 32813;
inline constexpr UINT ID_AUTO_OPEN_URL = 32814;
inline constexpr UINT ID_SET_AWAY = 32815;
inline constexpr UINT ID_CLEAR_AWAY = 32816;
inline constexpr UINT ID_ACTION_HERE = 32817;
inline constexpr UINT ID_UPDATE_NAMES = 32818;
inline constexpr UINT ID_CHANNEL_ALIAS_SETTINGS = 32820;
inline constexpr UINT ID_SET_CHANNEL_ALIAS = 32821;
inline constexpr UINT ID_IGNORE_NICK = 32822;
inline constexpr UINT ID_IGNORE_LIST = 32823;
inline constexpr UINT ID_OPEN_HOME_PAGE = 32844;
inline constexpr UINT ID_CTCP_VERSION = 32846;
inline constexpr UINT ID_CTCP_PING = 32847;
inline constexpr UINT ID_DCC_IPHONE = 32848;
inline constexpr UINT ID_CTCP_USERINFO = 32849;
inline constexpr UINT ID_CTCP_CLIENTINFO = 32850;
inline constexpr UINT ID_CTCP_TIME = 32851;
inline constexpr UINT ID_CTCP_OTHER = 32852;
inline constexpr UINT ID_OPEN_MANUAL = 32863;
inline constexpr UINT ID_EVENT_SWITCH_SETTINGS = 32864;
inline constexpr UINT ID_SCRIPT_SETTINGS = 32865;
inline constexpr UINT ID_CHANNEL_DIALOG = 32866;
inline constexpr UINT ID_IRC_SETTINGS = 32867;
inline constexpr UINT ID_DISPLAY_SETTINGS = 32868;
inline constexpr UINT ID_CHANNEL_NUMBER_SETTINGS = 32873;
inline constexpr UINT ID_ADVANCED_SETTINGS = 32877;
inline constexpr UINT ID_SEND_MAIL = 32901;
inline constexpr UINT ID_SCRIPT_DETAIL_SETTINGS = 32904;
inline constexpr UINT ID_DCC_NETMEETING = 32905;
inline constexpr UINT ID_RESERVE_CHANNEL_NUMBER = 32906;
inline constexpr UINT ID_INSTALL_SCRIPT = 32908;

// The frame's window, edit and view commands.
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

// The input view's commands.
inline constexpr UINT ID_DCC_RAW_RECEIVE = 32803;
inline constexpr UINT ID_DCC_RAW_SEND = 32804;
inline constexpr UINT ID_DCC_LINE_FEED = 32805;
inline constexpr UINT ID_CHANNEL_MENU = 32853;
inline constexpr UINT ID_SHOW_KEYWORD_HITS = 32794;

// Menu commands that pick the member sort key (nick, real name, icon path, user ID, host,
// server) and the channel sort key (name, user count, topic, mode, icon path, number).
inline constexpr UINT ID_MEMBER_SORT_FIRST = 32885;
inline constexpr UINT ID_MEMBER_SORT_LAST = 32890;
inline constexpr UINT ID_CHANNEL_SORT_FIRST = 32891;
inline constexpr UINT ID_CHANNEL_SORT_LAST = 32896;
