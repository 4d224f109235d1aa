#include "document/viewhint.h"

#include "platform/sjis.h"

int HintForSettingVariable(const std::string& name)
{
    struct Entry
    {
        const char* name;
        int hint;
    };
    static constexpr Entry kEntries[] = {
        {"$busewindowscr", VH_COLORS},          {"$crtext", VH_COLORS},
        {"$crback", VH_COLORS},                 {"$inputwindow", VH_WINDOW_LAYOUT},
        {"$topmost", VH_WINDOW_LAYOUT},         {"$memberlistmode", VH_MEMBER_STYLE},
        {"$usemembericon", VH_MEMBER_STYLE},    {"$channellistmode", VH_CHANNEL_STYLE},
        {"$usechannelicon", VH_CHANNEL_STYLE},
    };
    const std::string lower = SjisToLowerAscii(name);
    for (const Entry& e : kEntries)
        if (lower == e.name)
            return e.hint;
    return 0;
}
