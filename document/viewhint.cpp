/*
 * Builds view hints whose code is known only at run time, and maps the name of a script setting
 * variable to the hint code that its change calls for.
 */
#include "document/viewhint.h"

#include "platform/sjis.h"

// Keeps the case list of ForSetting honest: each code there must be declared with a CSetting*
// object, or the build stops.
static_assert(std::is_same_v<HintObjectOf<VH_LAYOUT_APPLIED>, CSetting*> && std::is_same_v<HintObjectOf<VH_SAVE_COLUMNS>, CSetting*> &&
              std::is_same_v<HintObjectOf<VH_MEMBER_STYLE>, CSetting*> && std::is_same_v<HintObjectOf<VH_CHANNEL_STYLE>, CSetting*> &&
              std::is_same_v<HintObjectOf<VH_GENERAL_SETTINGS>, CSetting*> && std::is_same_v<HintObjectOf<VH_COLORS>, CSetting*>);

CViewHint CViewHint::ForSetting(int code, CSetting* pSetting)
{
    switch (code) {
    case VH_LAYOUT_APPLIED:
    case VH_SAVE_COLUMNS:
    case VH_MEMBER_STYLE:
    case VH_CHANNEL_STYLE:
    case VH_GENERAL_SETTINGS:
    case VH_COLORS:
        return CViewHint(code, Object(std::in_place_type<CSetting*>, pSetting));
    // Any other code drops pSetting and carries no object, as VH_WINDOW_LAYOUT does.
    default:
        return CViewHint(code, std::monostate{});
    }
}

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
    // Names match in any ASCII case, "$TopMost" as "$topmost", so table entries must be lower
    // case.
    const std::string lower = SjisToLowerAscii(name);
    for (const Entry& e : kEntries)
        if (lower == e.name)
            return e.hint;
    // 0 means that the name has no hint.
    return 0;
}
