// What the member and channel views share: tips cut to the size a tip holds, the lines a
// dropped file runs, and the built-in images of their image lists.
#pragma once

#include <QIcon>
#include <string>

#include "platform/wintypes.h"

// The text as it fits a tip of 80 characters with its end mark, cut at a character's end.
std::string CutToolTip(const std::string& text);

// A file dropped on a member's row: $0 the nick, $1 the path.
inline constexpr const char* kDropSendToNickLine = "/dcc send \"$0\" \"$1\"";
// A file dropped beside the rows: the receiver is asked for, $0 is the path.
std::string AskReceiverDropLine();

// The built-in images: the program's (member lists), a channel's and another window's.
enum BuiltInIcon : int { ICON_APPLICATION, ICON_CHANNEL, ICON_OTHER_WINDOW };
QIcon MakeBuiltInIcon(BuiltInIcon which);
