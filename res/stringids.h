// The string table's ids, each named once, grouped by the res/strings file that holds the
// text.
#pragma once

#include "platform/wintypes.h"

// app.txt
// The caption of every box and sheet.
inline constexpr UINT IDS_APP_TITLE = 57344;
// A constant and its text are tied only by the number, so both must change together. If 61520 were
// changed here alone, LoadString would find no entry under the new number and return an empty
// string, with no error at build or run time.
inline constexpr UINT IDS_OPEN_FAILED = 61520;
inline constexpr UINT IDS_CONFIRM_EXIT = 61570;
inline constexpr UINT IDS_ASK_ASSOCIATE = 61701;
// Numbers do not rise within a group: 61509 follows 61701 here. A free number can't be read off a
// group's last line; search the whole header for it.
inline constexpr UINT IDS_NOT_CONNECTED = 61509;
inline constexpr UINT IDS_CONNECT_INFO_MISSING = 61611;

// dcc.txt
inline constexpr UINT IDS_LINK_LOST = 61521;
// Each number must be unique across all groups, and the compiler does not check this. The table
// reads the files in name order and a later entry replaces an earlier one, so a number used in
// both app.txt and dcc.txt would give the text of dcc.txt under both names.
inline constexpr UINT IDS_DCC_CHAT_REQUEST = 61471;
inline constexpr UINT IDS_DCC_IPHONE_REQUEST = 61473;
inline constexpr UINT IDS_DCC_NETMEETING_REQUEST = 61610;
inline constexpr UINT IDS_SOCKET_CREATE_FAILED = 61526;
inline constexpr UINT IDS_DCC_CONNECT_FAILED = 61527;
inline constexpr UINT IDS_GETSOCKNAME_FAILED = 61528;
inline constexpr UINT IDS_FILE_OPEN_FAILED = 61529;
inline constexpr UINT IDS_FILE_SIZE_UNKNOWN = 61530;
inline constexpr UINT IDS_RECEIVING = 61531;
inline constexpr UINT IDS_DCC_CLOSE = 61532;
inline constexpr UINT IDS_RECEIVE_DONE = 61533;
inline constexpr UINT IDS_SENDING = 61534;
inline constexpr UINT IDS_DCC_ABORT = 61535;
inline constexpr UINT IDS_WAITING_PEER = 61536;
inline constexpr UINT IDS_SEND_DONE = 61537;
inline constexpr UINT IDS_SEND_FIELDS_EMPTY = 61539;
inline constexpr UINT IDS_NO_ASSOCIATION = 61564;
inline constexpr UINT IDS_ASK_OVERWRITE_FILE = 61608;
inline constexpr UINT IDS_DCC_FLOOD = 61694;
// 62701 to 62706 form a block of their own; the group's other numbers lie between 61471 and 61694.
inline constexpr UINT IDS_DCC_LOW_PORT = 62701;
inline constexpr UINT IDS_DCC_BAD_FILE_NAME = 62702;
inline constexpr UINT IDS_DCC_OFFER_TIMEOUT = 62703;
inline constexpr UINT IDS_DCC_ACCEPT_IGNORED = 62704;
inline constexpr UINT IDS_DCC_RESUME_IGNORED = 62705;
inline constexpr UINT IDS_FILE_TOO_BIG = 62706;

// ddeexec.txt
inline constexpr UINT IDS_INSTALL_DONE = 61686;
// The gaps in this group are not all free: 61687 and 61691 belong to install.txt.
inline constexpr UINT IDS_SCRIPT_INSTALL_FAILED = 61689;
inline constexpr UINT IDS_ASK_INSTALL_SCRIPT = 61690;
inline constexpr UINT IDS_ASK_ENABLE_SERVICE = 61692;
// Another separate block, 62880 to 62884, used by no other group.
inline constexpr UINT IDS_CONFIRM_VEL_VALUES = 62880;
inline constexpr UINT IDS_VEL_BROWSER = 62881;
inline constexpr UINT IDS_VEL_IPHONE = 62882;
inline constexpr UINT IDS_VEL_NMEETING = 62883;
inline constexpr UINT IDS_VEL_SCRIPT = 62884;

// dialogs.txt
inline constexpr UINT IDS_LIST_COMMAND = 61483;
inline constexpr UINT IDS_ASK_CHANNEL = 61501;
inline constexpr UINT IDS_ALIAS_IN_USE = 61502;
inline constexpr UINT IDS_ASK_ALIAS = 61503;
inline constexpr UINT IDS_ALIAS_LINE = 61504;
inline constexpr UINT IDS_CHANNEL_EXISTS = 61505;
// LoadString returns a text with its placeholders unfilled. A text that has any must go through
// FormatString, or the user sees the raw %1 or %s.
inline constexpr UINT IDS_CONTEXT_OF = 61546;
inline constexpr UINT IDS_CONTEXT = 61547;
// Three consecutive ids, so arithmetic such as IDS_MODE_ALL + 2 reaches IDS_MODE_NONE. Before
// renumbering one, search for such arithmetic as well as for the names.
inline constexpr UINT IDS_MODE_ALL = 61558;
inline constexpr UINT IDS_MODE_TOPIC_ONLY = 61559;
inline constexpr UINT IDS_MODE_NONE = 61560;
inline constexpr UINT IDS_COLUMN_CHANNEL = 61598;
inline constexpr UINT IDS_COLUMN_USERS = 61599;
inline constexpr UINT IDS_COLUMN_TOPIC = 61600;
inline constexpr UINT IDS_ASK_SLOT = 61646;

// document.txt
inline constexpr UINT IDS_CONNECTED_WAITING = 61511;
inline constexpr UINT IDS_CONNECTING = 61515;
inline constexpr UINT IDS_RECONNECT_WAIT = 61695;
// 61447 to 61460 run without a gap down to IDS_OWN_MODE.
inline constexpr UINT IDS_JOINED = 61447;
inline constexpr UINT IDS_HEADER_MEMBER = 61448;
inline constexpr UINT IDS_HEADER_OWN = 61449;
inline constexpr UINT IDS_TOPIC_IS = 61450;
// A placeholder added to a text needs a matching argument in each caller. If a text gains %3 while
// its caller passes two strings, that place stays blank and nothing reports it; a surplus argument
// is dropped just as silently.
inline constexpr UINT IDS_LEFT = 61451;
inline constexpr UINT IDS_NICK_CHANGED = 61452;
inline constexpr UINT IDS_QUIT = 61453;
inline constexpr UINT IDS_TALKING_TO = 61454;
inline constexpr UINT IDS_HEADER_PRIVATE = 61455;
inline constexpr UINT IDS_HEADER_OWN_PRIVATE = 61456;
inline constexpr UINT IDS_NEW_TOPIC = 61457;
inline constexpr UINT IDS_NEW_MODE = 61458;
inline constexpr UINT IDS_MODE_IS = 61459;
inline constexpr UINT IDS_OWN_MODE = 61460;
// The run goes on at 61464; 61461 to 61463 are named nowhere in this header.
inline constexpr UINT IDS_SHORT_MEMBER = 61464;
inline constexpr UINT IDS_SHORT_OWN = 61465;
inline constexpr UINT IDS_HEADER_OUTSIDE = 61466;
inline constexpr UINT IDS_SHORT_OUTSIDE = 61467;
inline constexpr UINT IDS_NAMES = 61468;
inline constexpr UINT IDS_INVITED = 61469;
inline constexpr UINT IDS_LOST_CONNECTION = 61472;
inline constexpr UINT IDS_ASK_BAD_NICK = 61522;
inline constexpr UINT IDS_ASK_NICK_IN_USE = 61523;
inline constexpr UINT IDS_BAD_PASSWORD = 61524;
inline constexpr UINT IDS_LEFT_WITH_COMMENT = 61557;
inline constexpr UINT IDS_ASK_NICK_UNAVAILABLE = 61593;
inline constexpr UINT IDS_URL_LOG_HEADING = 61519;
inline constexpr UINT IDS_AUTOJOIN_ADD = 61499;
inline constexpr UINT IDS_AUTOJOIN_REMOVE = 61500;

// eventdetailpages.txt
inline constexpr UINT IDS_ENTER_POSITIVE = 61561;
inline constexpr UINT IDS_ENTER_NICKNAME = 61562;
inline constexpr UINT IDS_NOTIFY_OVERWRITE = 61563;
inline constexpr UINT IDS_ENTER_IP_ADDRESS = 61653;
inline constexpr UINT IDS_ENTER_PORT_1024 = 61654;
// Neighbouring numbers can belong to different files: 61653, 61654 and 61658 are in this group,
// 61655 is in frame.txt, and 61656 and 61657 are in http.txt.
inline constexpr UINT IDS_CHOOSE_HTTP_FILE = 61658;

// frame.txt
inline constexpr UINT IDS_CONNECT_FAILED = 61510;
inline constexpr UINT IDS_PHONE_BUSY = 61512;
inline constexpr UINT IDS_WARNING = 61513;
inline constexpr UINT IDS_RECONNECTED = 61548;
inline constexpr UINT IDS_SHOW_MENU = 61655;

// framewindow.txt
inline constexpr UINT IDS_SAVE_LOG_FAILED = 61506;
// The channel menu's items.
inline constexpr UINT IDS_MENU_UPDATE_NAMES = 61660;
// The channel menu's ids run from 61660 to 61670, apart from the last item below.
inline constexpr UINT IDS_MENU_SET_ALIAS = 61661;
inline constexpr UINT IDS_MENU_CHANNEL_DIALOG = 61662;
inline constexpr UINT IDS_MENU_INVITE = 61663;
inline constexpr UINT IDS_MENU_KICK = 61664;
inline constexpr UINT IDS_MENU_MODE = 61665;
inline constexpr UINT IDS_MENU_TOPIC = 61666;
inline constexpr UINT IDS_MENU_ACTION = 61667;
inline constexpr UINT IDS_MENU_INPUT_SJIS = 61668;
inline constexpr UINT IDS_MENU_OUTPUT_SJIS = 61669;
inline constexpr UINT IDS_MENU_LINE_FEED = 61670;
// Outside the run, as 61671 and 61672 are settings tree items. A loop from IDS_MENU_UPDATE_NAMES
// up to this id would also pass over those and over the install texts 61680 to 61682.
inline constexpr UINT IDS_MENU_RESERVE_NUMBER = 61683;

// generalpages.txt
inline constexpr UINT IDS_FILTER_IPHONE = 61470;
// The three filters have unrelated numbers, 61470, 61571 and 61708, so they must be chosen by name
// and not by an offset.
inline constexpr UINT IDS_FILTER_NETMEETING = 61571;
inline constexpr UINT IDS_FILTER_BROWSER = 61708;
// The data exchange's own message for a number field that is not an unsigned integer.
inline constexpr UINT IDS_PARSE_UINT = 61719;

// http.txt
inline constexpr UINT IDS_HTTP_HEADERS = 131;
// The id before this one, 131, is far below every other number in the header. The lookup sets no
// range, so it works like the rest.
inline constexpr UINT IDS_HTTP_OVERWRITE = 61656;
inline constexpr UINT IDS_HTTP_NEW_FILE = 61657;

// ignorelist.txt
inline constexpr UINT IDS_ASK_IGNORE = 61540;
inline constexpr UINT IDS_ALREADY_IGNORED = 61541;

// input.txt
inline constexpr UINT IDS_INPUT_HINT = 61508;

// install.txt
inline constexpr UINT IDS_MAKE_FOLDER = 61680;
inline constexpr UINT IDS_INVALID_VSL = 61681;
inline constexpr UINT IDS_INSTALL_FAILED = 61682;
inline constexpr UINT IDS_INSTALL_BUSY = 61687;
inline constexpr UINT IDS_REINSTALL = 61691;
inline constexpr UINT IDS_INSTALLING = 61693;
inline constexpr UINT IDS_NAME_TAKEN = 61702;
inline constexpr UINT IDS_FILE_TAKEN = 61703;
inline constexpr UINT IDS_BOTH_TAKEN = 61704;
inline constexpr UINT IDS_CHOOSE_SCRIPTS = 61705;
inline constexpr UINT IDS_NAME_MISMATCH = 61706;

// irc.txt
inline constexpr UINT IDS_KILLED_BY = 61601;

// ircsetting.txt
inline constexpr UINT IDS_APPLY_ALL = 61606;
inline constexpr UINT IDS_SETTING_NAME_USED = 61566;
// The next number, 61568, is IDS_ASK_DELETE in settinglist.txt, which is why this group goes on at
// 61569.
inline constexpr UINT IDS_SETTING_FIELDS_EMPTY = 61567;
inline constexpr UINT IDS_SETTING_NAME_INVALID = 61569;
inline constexpr UINT IDS_TITLE_IRC = 61641;

// menucmd.txt
// The menu commands' lines.
inline constexpr UINT IDS_LINE_JOIN = 61474;
// The IDS_LINE ids run from 61474 to 61496 except for 61483, which is IDS_LIST_COMMAND in
// dialogs.txt.
inline constexpr UINT IDS_LINE_ACTION = 61475;
inline constexpr UINT IDS_LINE_AWAY = 61476;
inline constexpr UINT IDS_LINE_PING = 61477;
inline constexpr UINT IDS_LINE_VERSION = 61478;
inline constexpr UINT IDS_LINE_IGNORE = 61479;
inline constexpr UINT IDS_LINE_INVITE = 61480;
inline constexpr UINT IDS_LINE_IPHONE = 61481;
inline constexpr UINT IDS_LINE_KICK = 61482;
inline constexpr UINT IDS_LINE_MODE = 61484;
inline constexpr UINT IDS_LINE_NICK = 61485;
inline constexpr UINT IDS_LINE_BACK = 61486;
inline constexpr UINT IDS_LINE_PART = 61487;
inline constexpr UINT IDS_LINE_PART_HERE = 61488;
inline constexpr UINT IDS_LINE_TALK = 61489;
inline constexpr UINT IDS_LINE_QUIT = 61490;
inline constexpr UINT IDS_LINE_TOPIC = 61491;
inline constexpr UINT IDS_LINE_WHOIS = 61492;
inline constexpr UINT IDS_LINE_USERINFO = 61493;
inline constexpr UINT IDS_LINE_CLIENTINFO = 61494;
inline constexpr UINT IDS_LINE_TIME = 61495;
inline constexpr UINT IDS_LINE_CTCP = 61496;
// Not part of the run above: 61497 to 61506 are taken by other texts.
inline constexpr UINT IDS_LINE_NETMEETING = 61507;
inline constexpr UINT IDS_PART_CHANNEL_HERE = 61497;
inline constexpr UINT IDS_PART_TALK_HERE = 61498;
inline constexpr UINT IDS_ALIAS_PROMPT = 61525;
// The IDS_TITLE numbers are interleaved with those of the settings tree: IDS_TITLE_POPUP, 61621,
// lies between IDS_TREE_DIRECTORIES, 61620, and IDS_TREE_MAIN_WINDOW, 61622. Neither set can be
// walked as a range.
inline constexpr UINT IDS_TITLE_GENERAL = 61613;
inline constexpr UINT IDS_TITLE_POPUP = 61621;
inline constexpr UINT IDS_TITLE_KEYWORD = 61626;
inline constexpr UINT IDS_TITLE_DISPLAY = 61628;
inline constexpr UINT IDS_TITLE_EVENT_SWITCH = 61631;
inline constexpr UINT IDS_TITLE_CHANNEL_ALIAS = 61638;
inline constexpr UINT IDS_TITLE_IGNORE_LIST = 61639;
inline constexpr UINT IDS_TITLE_DETAIL = 61640;
inline constexpr UINT IDS_TITLE_SCRIPT_DETAIL = 61659;
inline constexpr UINT IDS_RESERVE_PROMPT = 61684;
inline constexpr UINT IDS_RESERVE_OVERWRITE = 61685;
// The highest number in this header.
inline constexpr UINT IDS_SHEET_MISSING = 62990;

// preftree.txt
// The settings tree's items.
inline constexpr UINT IDS_TREE_USER = 61616;
inline constexpr UINT IDS_TREE_BROWSER = 61617;
inline constexpr UINT IDS_TREE_TELEPHONY = 61618;
inline constexpr UINT IDS_TREE_SYSTEM = 61619;
inline constexpr UINT IDS_TREE_DIRECTORIES = 61620;
inline constexpr UINT IDS_TREE_MAIN_WINDOW = 61622;
inline constexpr UINT IDS_TREE_USER_WINDOW = 61623;
inline constexpr UINT IDS_TREE_CHANNEL_WINDOW = 61624;
inline constexpr UINT IDS_TREE_COLOR = 61629;
inline constexpr UINT IDS_TREE_STYLE = 61630;
inline constexpr UINT IDS_TREE_USER_WINDOW_STYLE = 61671;
inline constexpr UINT IDS_TREE_CHANNEL_WINDOW_STYLE = 61672;
inline constexpr UINT IDS_TREE_JOIN = 61632;
inline constexpr UINT IDS_TREE_PRIVMSG = 61633;
inline constexpr UINT IDS_TREE_INVITE = 61634;
inline constexpr UINT IDS_TREE_MODE = 61635;
inline constexpr UINT IDS_TREE_CONNECT = 61636;
inline constexpr UINT IDS_TREE_NOTIFY = 61637;
inline constexpr UINT IDS_TREE_QUIT = 61642;
inline constexpr UINT IDS_TREE_SOCKS = 61650;
inline constexpr UINT IDS_TREE_CHARSET = 61651;
inline constexpr UINT IDS_TREE_NAT = 61652;
inline constexpr UINT IDS_SCRIPT_LIST = 61625;
inline constexpr UINT IDS_FONT = 61627;
inline constexpr UINT IDS_CHANNEL_NUMBER = 61649;
inline constexpr UINT IDS_SCRIPT_INSTALL = 61707;

// script.txt
inline constexpr UINT IDS_LOOP_LIMIT = 61587;
// Loaded texts are CP932 bytes, so a full-width character counts as two in size(). Cut a text
// through FormatString's maxBytes, which does not split one.
inline constexpr UINT IDS_FULL_WIDTH_BLANK = 61588;
inline constexpr UINT IDS_TIMER_NONE = 61592;
inline constexpr UINT IDS_TIMER_LINE = 61603;
inline constexpr UINT IDS_TIMER_LINE_AT = 61604;
inline constexpr UINT IDS_TIMER_NOT_RUNNING = 61605;

// servicelist.txt
inline constexpr UINT IDS_FILE_ALREADY_LISTED = 61578;
inline constexpr UINT IDS_NO_SERVICE_NAME = 61579;
inline constexpr UINT IDS_SAME_SERVICE = 61580;
inline constexpr UINT IDS_EMPTY_SOURCE = 61581;
inline constexpr UINT IDS_EMPTY_FILE_NAME = 61582;
inline constexpr UINT IDS_EMPTY_SERVICE_NAME = 61583;
inline constexpr UINT IDS_FILE_EXISTS = 61584;
inline constexpr UINT IDS_BAD_SERVICE_NAME = 61585;
inline constexpr UINT IDS_BAD_SCRIPT_FILE = 61594;
inline constexpr UINT IDS_NOT_COMMON_FILE = 61595;
inline constexpr UINT IDS_COMMON_NAME = 61596;
inline constexpr UINT IDS_BRACES = 61597;
inline constexpr UINT IDS_NEW_SERVICE = 61607;
// An entry is one line of the strings file, so a text of several lines must write its breaks as
// escapes. A real line break would end the entry, and the rest would be read as a line of its own
// and skipped unless it began with a number and a tab.
inline constexpr UINT IDS_NEW_SERVICE_BODY = 61643;
inline constexpr UINT IDS_NEW_COMMON_BODY = 61644;

// settinglist.txt
inline constexpr UINT IDS_CANNOT_DELETE = 61544;
// The BOOL form of LoadString returns FALSE both for an id without an entry and for an entry with
// nothing after its tab, so the two can't be told apart.
inline constexpr UINT IDS_ASK_DELETE = 61568;
inline constexpr UINT IDS_AUTO_CONNECT = 61589;
inline constexpr UINT IDS_NO_AUTO_CONNECT = 61590;
inline constexpr UINT IDS_AUTO_CONNECT_EITHER = 61591;
inline constexpr UINT IDS_EXPORT_TITLE = 61696;
inline constexpr UINT IDS_SELECT_SETTING_FILE = 61697;
inline constexpr UINT IDS_ASK_RENAME = 61698;
inline constexpr UINT IDS_ASK_NEW_NAME = 61699;
inline constexpr UINT IDS_BAD_NAME = 61700;

// settings.txt
inline constexpr UINT IDS_NO_USERINFO = 61516;

// textwin.txt
inline constexpr UINT IDS_DROP_SEND_ASK = 61545;
// 62761 to 62763 are again a block apart from the group's first id, 61545.
inline constexpr UINT IDS_LOG_OPEN_FAILED = 62761;
inline constexpr UINT IDS_LOG_LINES_DROPPED = 62762;
inline constexpr UINT IDS_OPEN_FILE_LINK = 62763;
