// The registry layout of a setting: one key per group below the setting's key.
#include <cstdio>
#include <cstdlib>

#include "settings/registrykey.h"
#include "settings/registrylayout.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "settings/strutil.h"

namespace {

// Any non-zero value becomes 1, so a field holding 5 is stored as 1 and 0 stays 0. Fields saved
// with a plain cast keep their number instead.
DWORD Flag(int v)
{
    return v ? 1u : 0u;
}

// The colours stored as signed decimal text.
std::string ColorText(COLORREF c)
{
    // The longest possible text is "-2147483648", 11 characters and the terminator, so 16 bytes
    // are enough.
    char buf[16];
    // The value passes through a signed 32-bit type: 0x000000FF gives "255", and 0xFFFFFFFF gives
    // "-1" rather than "4294967295".
    std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(static_cast<std::int32_t>(c)));
    return buf;
}

// Reads back what ColorText wrote: "255" gives 0x000000FF and "-1" gives 0xFFFFFFFF. Text that
// starts with no number, such as "abc", gives 0, which is black.
void QueryColorText(CRegistryKey& key, const char* name, COLORREF& color)
{
    std::string text;
    // With an empty fallback, a missing value and an empty one look alike, and both leave the
    // caller's colour as it was.
    key.QueryString(name, text, std::string());
    if (text.empty())
        return;
    // Leading blanks, an optional sign, the digits up to the first other character.
    color = static_cast<COLORREF>(static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10)));
}

// Ties a switch and its colour to their two value names. The pointers to members let LoadColor and
// SaveColor walk one table, so the names used for reading and for writing cannot drift apart.
struct ColorPair
{
    const char* useName;
    const char* colorName;
    int CSetting::*use;
    COLORREF CSetting::*color;
};

// A row added here is both loaded and saved. The names are the stored format: changing one makes
// values already in the registry unreachable. These colours are stored as DWORDs, unlike Time,
// Nick and Default, which are decimal text.
const ColorPair kColorPairs[] = {
    {"bUseJOINColor", "crJOINColor", &CSetting::bUseJOINColor, &CSetting::crJOINColor},
    {"bUsePARTColor", "crPARTColor", &CSetting::bUsePARTColor, &CSetting::crPARTColor},
    {"bUseQUITColor", "crQUITColor", &CSetting::bUseQUITColor, &CSetting::crQUITColor},
    {"bUseNICKColor", "crNICKColor", &CSetting::bUseNICKColor, &CSetting::crNICKColor},
    {"bUseTOPICColor", "crTOPICColor", &CSetting::bUseTOPICColor, &CSetting::crTOPICColor},
    {"bUseNAMESColor", "crNAMESColor", &CSetting::bUseNAMESColor, &CSetting::crNAMESColor},
    {"bUseMODEColor", "crMODEColor", &CSetting::bUseMODEColor, &CSetting::crMODEColor},
    {"bUseKICKColor", "crKICKColor", &CSetting::bUseKICKColor, &CSetting::crKICKColor},
    {"bUseINVITEColor", "crINVITEColor", &CSetting::bUseINVITEColor, &CSetting::crINVITEColor},
    {"bUseNOTIFYColor", "crNOTIFYColor", &CSetting::bUseNOTIFYColor, &CSetting::crNOTIFYColor},
    {"bUsePRIVMSGColor", "crPRIVMSGColor", &CSetting::bUsePRIVMSGColor, &CSetting::crPRIVMSGColor},
    {"bUseNOTICEColor", "crNOTICEColor", &CSetting::bUseNOTICEColor, &CSetting::crNOTICEColor},
};

// Maps a value name in the Style group to an int field, for the loops in LoadStyle and SaveStyle.
struct StyleValue
{
    const char* name;
    int CSetting::*field;
};

// The order of the rows has no effect, because each value is found by its name and not by its
// position.
const StyleValue kStyleValues[] = {
    {"IsDisplayJoin", &CSetting::IsDisplayJoin},
    {"IsCurrentOnCommand", &CSetting::IsCurrentOnCommand},
    {"HideChannelName", &CSetting::HideChannelName},
    {"HideInitialMessage", &CSetting::HideInitialMessage},
    {"AutoFreezeMode", &CSetting::AutoFreezeMode},
    {"IgnoreTextAttributes", &CSetting::IgnoreTextAttributes},
    {"MemberListViewModeStartPos", &CSetting::MemberListViewModeStartPos},
    {"ChannelListViewModeStartPos", &CSetting::ChannelListViewModeStartPos},
    {"UseMemberIcon", &CSetting::UseMemberIcon},
    {"UseChannelIcon", &CSetting::UseChannelIcon},
    {"UserListAutoSort", &CSetting::UserListAutoSort},
    {"TopMost", &CSetting::TopMost},
    {"UseSystemMenu", &CSetting::UseSystemMenu},
    {"UserViewSort", &CSetting::UserViewSort},
    {"ChannelViewSort", &CSetting::ChannelViewSort},
};

// Like StyleValue, with a number of its own for a field that has neither a stored value nor
// another setting to inherit from.
struct GeometryValue
{
    const char* name;
    int CSetting::*field;
    int builtin;  // when there is no default setting to fall back to
};

// LoadSystem turns to the third column only when FallbackSetting() gives null. A Width missing
// from the registry is then 400, but 640 if the fallback setting holds 640.
const GeometryValue kGeometryValues[] = {
    {"Left", &CSetting::Left, 0},
    {"Top", &CSetting::Top, 0},
    {"Width", &CSetting::Width, 400},
    {"Height", &CSetting::Height, 400},
    {"MemberViewX", &CSetting::MemberViewX, 100},
    {"MemberViewY", &CSetting::MemberViewY, 150},
    {"CmdViewX", &CSetting::CmdViewX, 300},
    {"CmdViewY", &CSetting::CmdViewY, 200},
    {"OtherViewY", &CSetting::OtherViewY, 0},
    {"ChannelViewY", &CSetting::ChannelViewY, 0},
};

// Fills a list that already has its columns: its size decides how many are read, so stored entries
// beyond it are ignored. The position is part of the value name, and the prefix keeps the member
// and channel lists apart within the one System key.
void LoadColumns(CRegistryKey& key, const char* prefix, CColumnList& columns)
{
    const std::string p(prefix);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        CListColumnInfo& c = columns[i];
        const int n = static_cast<int>(i);
        std::string name;
        // The column's present name is the fallback, so a column with nothing stored is parsed
        // back from its own name.
        key.QueryString(NumberedValueName(p + "_column_name", n), name, c.GetName());
        // The stored text "Icon" is accepted as another spelling of "Icon Path", and is replaced
        // before the name is parsed.
        if (name == "Icon")
            name = "Icon Path";
        c.SetKind(ParseColumnKindName(name));
        // Read after SetKind, so the fallback is whatever the column holds once its kind is set.
        int visible = c.m_bVisible;
        key.QueryInt(NumberedValueName(p + "_column_visible", n), visible, c.m_bVisible);
        c.SetVisible(visible);
        int width = c.m_nWidth;
        key.QueryInt(NumberedValueName(p + "_column_width", n), width, c.m_nWidth);
        // A stored width of zero or less is passed over and the column keeps the width it has.
        if (width > 0)
            c.SetWidth(width);
    }
}

// Writes the three values per column that LoadColumns reads. No count is stored, since the loader
// goes by the size of its own list.
void SaveColumns(CRegistryKey& key, const char* prefix, const CColumnList& columns)
{
    const std::string p(prefix);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int n = static_cast<int>(i);
        key.SetString(NumberedValueName(p + "_column_name", n), columns[i].GetName());
        key.SetDword(NumberedValueName(p + "_column_visible", n), static_cast<DWORD>(columns[i].m_bVisible));
        key.SetDword(NumberedValueName(p + "_column_width", n), static_cast<DWORD>(columns[i].m_nWidth));
    }
}

// Opens the caller's key object on one group of a setting and returns that same object, so there
// is nothing to free. Whether the open worked is not part of the result: a caller that depends on
// it asks IsOpen(), as LoadIrc and SaveIrc do. A group that has an older name passes it as
// oldGroup, for SettingGroupPath to work out the path.
CRegistryKey* OpenGroup(CRegistryKey& key, const std::string& keyName, const char* group, REGSAM access,
                        const char* oldGroup = nullptr)
{
    key.Open(HKEY_CURRENT_USER, SettingGroupPath(keyName, group, oldGroup), access);
    return &key;
}

// Opens the key without creating it, so a key that does not exist is simply nothing to delete. No
// failure is reported to the caller.
void DeleteValueIfPresent(const std::string& keyPath, const std::string& valueName)
{
    HKEY key = nullptr;
    // KEY_SET_VALUE is the access right that deleting a value needs.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    RegDeleteValue(key, valueName.c_str());
    RegCloseKey(key);
}

}  // namespace

// The field is passed both as the target and as the fallback, so a missing value leaves what the
// object held before the load. Most loaders below work this way, and where one passes something
// else, the difference matters.
void CSetting::LoadAutoSave(const std::string& keyName)
{
    CRegistryKey key;
    OpenGroup(key, keyName, "AutoSave", KEY_READ);
    key.QueryInt("Channel", AutoChannelLogSave, AutoChannelLogSave);
    key.QueryInt("URL", AutoURLLogSave, AutoURLLogSave);
    key.QueryInt("Console", AutoConsoleLogSave, AutoConsoleLogSave);
}

// The value names must stay the same as in LoadAutoSave. "Channel" and "URL" also occur in the
// LogDirectory group, but under another key and with another meaning.
void CSetting::SaveAutoSave(const std::string& keyName) const
{
    CRegistryKey key;
    OpenGroup(key, keyName, "AutoSave", KEY_WRITE);
    key.SetDword("Channel", static_cast<DWORD>(AutoChannelLogSave));
    key.SetDword("URL", static_cast<DWORD>(AutoURLLogSave));
    key.SetDword("Console", static_cast<DWORD>(AutoConsoleLogSave));
}

// Reads the switches with their current values as fallbacks, then the keyword list in one of two
// ways, depending on whether a key name was given.
void CSetting::LoadBeep(const std::string& keyName)
{
    CRegistryKey key;
    OpenGroup(key, keyName, "BEEP", KEY_READ);
    key.QueryInt("Switch", Beep, Beep);
    key.QueryInt("UseWaveFile", UseWaveFile, UseWaveFile);
    key.QueryString("WaveFileName", WaveFileName, WaveFileName);
    key.QueryInt("Raise", Raise, Raise);
    key.QueryInt("Deiconify", Deiconify, Deiconify);
    key.QueryInt("FlashWindow", FlashWindow, FlashWindow);
    key.QueryInt("IgnoreCase", BeepIgnoreCase, BeepIgnoreCase);
    // Without a key name the list is read with no stored count. LoadFromRegistry stops at an empty
    // name, so its calls take the other branch.
    if (keyName.empty()) {
        key.QueryStringListN("bs", Keywords);
    } else {
        // A missing bknum counts as 0, so numbered keywords without a count are not asked for.
        int count = 0;
        key.QueryInt("bknum", count, 0);
        key.QueryStringList("bs", Keywords, count, std::string());
    }
}

// Beep and UseWaveFile are reduced to 0 or 1, while the other numbers are written as they stand.
void CSetting::SaveBeep(const std::string& keyName) const
{
    CRegistryKey key;
    OpenGroup(key, keyName, "BEEP", KEY_WRITE);
    key.SetDword("Switch", Flag(Beep));
    key.SetDword("UseWaveFile", Flag(UseWaveFile));
    key.SetString("WaveFileName", WaveFileName);
    key.SetDword("Raise", static_cast<DWORD>(Raise));
    key.SetDword("Deiconify", static_cast<DWORD>(Deiconify));
    key.SetDword("FlashWindow", static_cast<DWORD>(FlashWindow));
    key.SetDword("IgnoreCase", static_cast<DWORD>(BeepIgnoreCase));
    // The count that LoadBeep reads first: with three keywords it is 3, and the load then asks for
    // three entries. It has to be written together with the list.
    key.SetDword("bknum", static_cast<DWORD>(Keywords.size()));
    key.SetStringList("bs", Keywords);
}

// Each of the two lists has its own count value, which has to be read before the list it belongs
// to.
void CSetting::LoadChannelAlias(const std::string& keyName)
{
    CRegistryKey key;
    OpenGroup(key, keyName, "ChannelAlias", KEY_READ);
    key.QueryString("DefaultMask", DefaultMask, DefaultMask);
    int count = 0;
    key.QueryInt("HostChannelNum", count, 0);
    key.QueryStringList("HostChannel", HostChannel, count, std::string());
    // Set back so that the length of the first list cannot carry over to the second.
    count = 0;
    key.QueryInt("NetworkChannelNum", count, 0);
    key.QueryStringList("NetworkChannel", NetworkChannel, count, std::string());
}

// Counts and lists are written in pairs, as LoadChannelAlias expects them. An empty list is stored
// as a count of 0.
void CSetting::SaveChannelAlias(const std::string& keyName) const
{
    CRegistryKey key;
    OpenGroup(key, keyName, "ChannelAlias", KEY_WRITE);
    key.SetString("DefaultMask", DefaultMask);
    key.SetDword("HostChannelNum", static_cast<DWORD>(HostChannel.size()));
    key.SetStringList("HostChannel", HostChannel);
    key.SetDword("NetworkChannelNum", static_cast<DWORD>(NetworkChannel.size()));
    key.SetStringList("NetworkChannel", NetworkChannel);
}

// Fills a fixed array, so no count is stored. A slot without a value ends up empty instead of
// keeping its earlier channel.
void CSetting::LoadRegisteredChannels(const std::string& keyName)
{
    CRegistryKey key;
    OpenGroup(key, keyName, "ChannelRegister", KEY_READ);
    for (int i = 0; i < kRegisteredChannelSlots; ++i) {
        RegisteredChannels[i].clear();
        key.QueryString(NumberedValueName("RegChannel", i), RegisteredChannels[i], std::string());
    }
}

// Empty slots are written too, so a channel that was cleared replaces the one stored before.
void CSetting::SaveRegisteredChannels(const std::string& keyName) const
{
    CRegistryKey key;
    OpenGroup(key, keyName, "ChannelRegister", KEY_WRITE);
    // Starts at 1: slot 0 is not written here, although LoadRegisteredChannels reads it.
    for (int i = 1; i < kRegisteredChannelSlots; ++i)
        key.SetString(NumberedValueName("RegChannel", i), RegisteredChannels[i]);
}

// Handles two storage forms: Time, Nick and Default are decimal text read through QueryColorText,
// the rest are DWORDs. A missing value of either form leaves the field unchanged.
void CSetting::LoadColor(const std::string& keyName)
{
    CRegistryKey key;
    OpenGroup(key, keyName, "Color", KEY_READ);
    key.QueryInt("UseTimestamp", UseTimestamp, UseTimestamp);
    QueryColorText(key, "Time", crTime);
    key.QueryInt("UseNickColor", UseNickColor, UseNickColor);
    QueryColorText(key, "Nick", crNick);
    key.QueryInt("UseDefaultColor", UseDefaultColor, UseDefaultColor);
    QueryColorText(key, "Default", crDefault);
    // The ->* operator picks the field that the row points to in this object. For the first row
    // the two calls read bUseJOINColor and crJOINColor.
    for (const ColorPair& p : kColorPairs) {
        key.QueryInt(p.useName, this->*p.use, this->*p.use);
        key.QueryDword(p.colorName, this->*p.color, this->*p.color);
    }
    key.QueryInt("UseWindowsColor", UseWindowsColor, UseWindowsColor);
    key.QueryDword("TextColor", TextColor, TextColor);
    key.QueryDword("BackgroundColor", BackgroundColor, BackgroundColor);
}

// Each colour must be written in the form LoadColor reads it in, text or DWORD. Switching one to
// the other form would make the stored colours of existing users unreadable.
void CSetting::SaveColor(const std::string& keyName) const
{
    CRegistryKey key;
    OpenGroup(key, keyName, "Color", KEY_WRITE);
    key.SetDword("UseTimestamp", Flag(UseTimestamp));
    key.SetString("Time", ColorText(crTime));
    key.SetDword("UseNickColor", Flag(UseNickColor));
    key.SetString("Nick", ColorText(crNick));
    key.SetDword("UseDefaultColor", Flag(UseDefaultColor));
    key.SetString("Default", ColorText(crDefault));
    for (const ColorPair& p : kColorPairs) {
        key.SetDword(p.useName, static_cast<DWORD>(this->*p.use));
        key.SetDword(p.colorName, this->*p.color);
    }
    key.SetDword("UseWindowsColor", static_cast<DWORD>(UseWindowsColor));
    key.SetDword("TextColor", TextColor);
    key.SetDword("BackgroundColor", BackgroundColor);
}

void CSetting::LoadDetails(const std::string& keyName)
{
    CRegistryKey key;
    // "Socks" is the older name of this group. SaveDetails passes the same pair of names, so both
    // build the path in the same way.
    OpenGroup(key, keyName, "Details", KEY_READ, "Socks");
    key.QueryInt("bUseSocks", bUseSocks, bUseSocks);
    key.QueryInt("Version", SocksVersion, SocksVersion);
    key.QueryString("Server", SocksServer, SocksServer);
    key.QueryString("PortNum", SocksPortNum, SocksPortNum);
    key.QueryInt("SJIS", SJIS, SJIS);
    key.QueryInt("bUseNat", bUseNat, bUseNat);
    // Both NAT values fall back to 0 and not to their current contents, so a key without them
    // clears the fields.
    key.QueryDword("NatIP", NatIP, 0);
    key.QueryDword("NatPort", NatPort, 0);
}

void CSetting::SaveDetails(const std::string& keyName) const
{
    CRegistryKey key;
    OpenGroup(key, keyName, "Details", KEY_WRITE, "Socks");
    key.SetDword("bUseSocks", static_cast<DWORD>(bUseSocks));
    key.SetDword("Version", static_cast<DWORD>(SocksVersion));
    key.SetString("Server", SocksServer);
    key.SetString("PortNum", SocksPortNum);
    key.SetDword("SJIS", static_cast<DWORD>(SJIS));
    key.SetDword("bUseNat", static_cast<DWORD>(bUseNat));
    key.SetDword("NatIP", NatIP);
    key.SetDword("NatPort", NatPort);
}

// Changes only the font fields named here. Others, such as the width or strike-out, keep what Font
// already holds.
void CSetting::LoadFont(const std::string& keyName)
{
    CRegistryKey key;
    OpenGroup(key, keyName, "Font", KEY_READ);
    key.QueryInt("Height", Font.lfHeight, Font.lfHeight);
    key.QueryInt("Weight", Font.lfWeight, Font.lfWeight);
    key.QueryByte("Italic", Font.lfItalic, Font.lfItalic);
    key.QueryByte("Underline", Font.lfUnderline, Font.lfUnderline);
    key.QueryByte("CharSet", Font.lfCharSet, Font.lfCharSet);
    key.QueryByte("PitchAndFamily", Font.lfPitchAndFamily, Font.lfPitchAndFamily);
    std::string face;
    // The current face is the fallback, so without a stored name the same face is set again.
    key.QueryString("FaceName", face, GetFaceName(Font));
    SetFaceName(Font, face);
}

void CSetting::SaveFont(const std::string& keyName) const
{
    CRegistryKey key;
    OpenGroup(key, keyName, "Font", KEY_WRITE);
    // A negative height survives the cast as the same 32 bits: -12 is stored as 0xFFFFFFF4.
    key.SetDword("Height", static_cast<DWORD>(Font.lfHeight));
    key.SetDword("Weight", static_cast<DWORD>(Font.lfWeight));
    key.SetDword("Italic", Font.lfItalic);
    key.SetDword("Underline", Font.lfUnderline);
    key.SetDword("CharSet", Font.lfCharSet);
    key.SetDword("PitchAndFamily", Font.lfPitchAndFamily);
    key.SetString("FaceName", GetFaceName(Font));
}

// Collects the older values from the SERVERS key first, then reads the IRC group with those values
// as fallbacks, so the newer place wins value by value. It may set Changed, which makes the next
// SaveToRegistry write every group and so move an old password to its new form.
void CSetting::LoadIrc(const std::string& keyName)
{
    // The older form of the server data, kept in the SERVERS key beside the setting's name.
    std::string oldHost, oldPort, oldNick, oldPassword;
    // Tells a port that was stored from one that was not: without a stored port the fallback is
    // the current Port, not the 0 that empty text would convert to.
    bool oldPortPresent = false;
    bool oldPasswordPresent = false;
    std::string oldPasswordValue;
    {
        CRegistryKey servers(HKEY_CURRENT_USER, ServersKeyPath(), KEY_READ);
        int num = 0;
        servers.QueryInt("Num", num, 0);
        // The index found here links the values: the host, port, nick and password numbered i
        // belong to the setting name numbered i.
        for (int i = 0; i < num && servers.IsOpen(); ++i) {
            std::string name;
            if (servers.QueryString(NumberedValueName("setting", i), name, std::string()) != ERROR_SUCCESS)
                break;  // the names are written without gaps; a damaged Num ends here
            if (name != keyName)
                continue;
            servers.QueryString(NumberedValueName("hostname", i), oldHost, std::string());
            oldPortPresent = servers.QueryString(NumberedValueName("port", i), oldPort, std::string()) == ERROR_SUCCESS;
            servers.QueryString(NumberedValueName("nick", i), oldNick, std::string());
            // The value's name is kept because SaveIrc may later have to delete exactly this
            // value.
            oldPasswordValue = NumberedValueName("password", i);
            oldPasswordPresent =
                servers.QueryString(oldPasswordValue, oldPassword, std::string()) == ERROR_SUCCESS;
            break;
        }
    }

    // From here on the setting's own group is read. The SERVERS key was closed at the end of the
    // block above.
    CRegistryKey key;
    OpenGroup(key, keyName, "IRC", KEY_READ);
    key.QueryString("HostName", HostName, oldHost);
    // An old port is text: "6667" gives 6667, and text without leading digits gives 0.
    key.QueryInt("Port", Port, oldPortPresent ? std::atoi(oldPort.c_str()) : Port);
    key.QueryString("Nick", Nick, oldNick);
    std::string encoded;
    // Presence is judged by the return code and not by the text, so a stored empty password still
    // counts and no older one is used in its place. The encoded form is tried first, then the
    // plain one in this group, then the one from SERVERS.
    if (key.IsOpen() && key.QueryString("PPassword", encoded, std::string()) == ERROR_SUCCESS) {
        Password = DecodeChannelKey(encoded);
    } else if (key.IsOpen() && key.QueryString("Password", Password, std::string()) == ERROR_SUCCESS) {
        // Plain: the next save writes the encoded form and deletes it.
        Changed = 1;
    } else {
        // Empty when SERVERS held no password either, in which case nothing is left to move and
        // Changed stays as it was.
        Password = oldPassword;
        if (oldPasswordPresent) {
            // Remembers where the old password lies. It is not deleted during the load, because
            // the encoded copy does not exist until SaveIrc has written it.
            m_strLegacyPasswordKey = ServersKeyPath();
            m_strLegacyPasswordValue = oldPasswordValue;
            Changed = 1;
        }
    }
    key.QueryInt("AutoConnectOnBoot", AutoConnectOnBoot, 0);
    key.QueryNumberedText("ajc", AutoJoinChannel, std::string());
    // The stored entries go through a temporary list and AddUnique, one by one, rather than
    // straight into ServerList.
    CStringList servers;
    key.QueryStringListN("ServerList", servers);
    ServerList.clear();
    for (const std::string& s : servers)
        ServerList.AddUnique(s);
    key.QueryInt("RotateServers", RotateServers, RotateServers);
    // Has to come last: it needs the HostName and Port read above, and the Clear() before the loop
    // would remove an entry added earlier.
    ServerList.AddServer(HostName, Port);
}

// Not const like most of the other group savers, because it forgets the place of the old password
// once that has been deleted.
void CSetting::SaveIrc(const std::string& keyName)
{
    CRegistryKey key;
    OpenGroup(key, keyName, "IRC", KEY_WRITE);
    // Leaves before anything is deleted, so the old password stays where it is for a later save.
    if (!key.IsOpen())
        return;
    key.SetString("HostName", HostName);
    key.SetDword("Port", static_cast<DWORD>(Port));
    key.SetString("Nick", Nick);
    // The result decides whether the older copies may go. Deleting them after a failed write would
    // lose the password.
    const bool stored = key.SetString("PPassword", EncodeChannelKey(Password)) == ERROR_SUCCESS;
    key.SetDword("AutoConnectOnBoot", Flag(AutoConnectOnBoot));
    key.SetNumberedText("ajc", AutoJoinChannel);
    // LoadIrc reads this list without a stored count, so entries left from a longer list would be
    // read back. That is why the list is replaced here and not written with SetStringList and a
    // count.
    key.ReplaceStringList("ServerList", ServerList);
    key.SetDword("RotateServers", static_cast<DWORD>(RotateServers));
    if (!stored)
        return;
    // Only the encoded form stays once it is written.
    key.DeleteNamedValue("Password");
    // Set by LoadIrc when the password came from the SERVERS key. Clearing both strings afterwards
    // makes the deletion happen once.
    if (!m_strLegacyPasswordKey.empty()) {
        DeleteValueIfPresent(m_strLegacyPasswordKey, m_strLegacyPasswordValue);
        m_strLegacyPasswordKey.clear();
        m_strLegacyPasswordValue.clear();
    }
}

// A folder that is not stored keeps its current value. The DCC value is the folder for received
// files, the other two are for logs.
void CSetting::LoadLogDirectory(const std::string& keyName)
{
    CRegistryKey key;
    OpenGroup(key, keyName, "LogDirectory", KEY_READ);
    key.QueryString("Channel", ChannelLogsDir, ChannelLogsDir);
    key.QueryString("URL", URLLogsDir, URLLogsDir);
    key.QueryString("DCC", DCCReceiveDir, DCCReceiveDir);
}

void CSetting::SaveLogDirectory(const std::string& keyName) const
{
    CRegistryKey key;
    OpenGroup(key, keyName, "LogDirectory", KEY_WRITE);
    key.SetString("Channel", ChannelLogsDir);
    key.SetString("URL", URLLogsDir);
    key.SetString("DCC", DCCReceiveDir);
}

// The menu texts may be stored empty, but the two double-click commands may not: an empty one is
// replaced by its built-in command.
void CSetting::LoadPopups(const std::string& keyName)
{
    CRegistryKey key;
    OpenGroup(key, keyName, "POPUPS", KEY_READ);
    // Receives each text while the field itself serves as the fallback, so the field stays intact
    // until the call has returned.
    std::string text;
    key.QueryNumberedText("pm", text, pm);
    pm = text;
    key.QueryNumberedText("pmu", text, pmu);
    pmu = text;
    key.QueryString("pmuodc", pmuodc, pmuodc);
    // Catches a value stored as empty as well as a missing one, so clearing the command brings
    // "/whois $0" back at the next load.
    if (pmuodc.empty())
        pmuodc = "/whois $0";
    key.QueryNumberedText("pmc", text, pmc);
    pmc = text;
    key.QueryString("pmcodc", pmcodc, pmcodc);
    if (pmcodc.empty())
        pmcodc = "/join $0";
}

// Each text must be written with the call that matches its reader: numbered text for the menus,
// one string for the commands.
void CSetting::SavePopups(const std::string& keyName) const
{
    CRegistryKey key;
    OpenGroup(key, keyName, "POPUPS", KEY_WRITE);
    key.SetNumberedText("pm", pm);
    key.SetNumberedText("pmu", pmu);
    key.SetString("pmuodc", pmuodc);
    key.SetNumberedText("pmc", pmc);
    key.SetString("pmcodc", pmcodc);
}

void CSetting::LoadStyle(const std::string& keyName)
{
    CRegistryKey key;
    OpenGroup(key, keyName, "Style", KEY_READ);
    for (const StyleValue& v : kStyleValues)
        key.QueryInt(v.name, this->*v.field, this->*v.field);
    // Any other non-zero number read from the registry is brought to 1. The remaining style values
    // are taken as stored.
    if (IsDisplayJoin)
        IsDisplayJoin = 1;
}

// Uses the same table as the load and writes the raw numbers, not reduced to 0 or 1.
void CSetting::SaveStyle(const std::string& keyName) const
{
    CRegistryKey key;
    OpenGroup(key, keyName, "Style", KEY_WRITE);
    for (const StyleValue& v : kStyleValues)
        key.SetDword(v.name, static_cast<DWORD>(this->*v.field));
}

// The buffer and history values fall back to the object's own, but the window state and geometry
// fall back to another setting. This relies on CSettingList::Load reading the default setting
// before the listed ones.
void CSetting::LoadSystem(const std::string& keyName)
{
    CRegistryKey key;
    OpenGroup(key, keyName, "System", KEY_READ);
    key.QueryInt("MaxBufferSize", MaxBufferSize, MaxBufferSize);
    key.QueryInt("ThresholdBufferSize", ThresholdBufferSize, ThresholdBufferSize);
    key.QueryInt("MaxHistory", MaxHistory, MaxHistory);
    key.QueryInt("PasteConfirm", PasteConfirm, PasteConfirm);
    const CSetting* fallback = FallbackSetting();
    key.QueryInt("ShowCmd", ShowCmd, fallback ? fallback->ShowCmd : 1);
    // In Win32, 0 is SW_HIDE and 1 is SW_SHOWNORMAL. The test comes after the read, so it also
    // covers a 0 taken from the fallback setting.
    if (ShowCmd == 0)
        ShowCmd = 1;
    for (const GeometryValue& g : kGeometryValues)
        key.QueryInt(g.name, this->*g.field, fallback ? fallback->*g.field : g.builtin);
    // The prefixes "u" and "c" must match those in SaveSystem, since both lists share this key.
    LoadColumns(key, "u", UserColumns);
    LoadColumns(key, "c", ChannelColumns);
}

// Writes the geometry even when it was inherited. Once saved, a setting has its own values, and a
// later change to the default setting no longer reaches it.
void CSetting::SaveSystem(const std::string& keyName) const
{
    CRegistryKey key;
    OpenGroup(key, keyName, "System", KEY_WRITE);
    key.SetDword("MaxBufferSize", static_cast<DWORD>(MaxBufferSize));
    key.SetDword("ThresholdBufferSize", static_cast<DWORD>(ThresholdBufferSize));
    key.SetDword("MaxHistory", static_cast<DWORD>(MaxHistory));
    key.SetDword("PasteConfirm", static_cast<DWORD>(PasteConfirm));
    key.SetDword("ShowCmd", static_cast<DWORD>(ShowCmd));
    for (const GeometryValue& g : kGeometryValues)
        key.SetDword(g.name, static_cast<DWORD>(this->*g.field));
    SaveColumns(key, "u", UserColumns);
    SaveColumns(key, "c", ChannelColumns);
}

// The fallbacks are fixed here, so a missing value resets the field instead of keeping what it
// held.
void CSetting::LoadTelephony(const std::string& keyName)
{
    CRegistryKey key;
    OpenGroup(key, keyName, "Telephony", KEY_READ);
    key.QueryInt("IsIPhone", IsIPhone, 0);
    key.QueryString("IPhonePath", IPhonePath, "c:\\Program Files\\VocalTec\\Internet Phone\\iphone4.exe");
    key.QueryString("NMeetingPath", NMeetingPath, "c:\\Program Files\\NetMeeting\\conf.exe");
}

void CSetting::SaveTelephony(const std::string& keyName) const
{
    CRegistryKey key;
    OpenGroup(key, keyName, "Telephony", KEY_WRITE);
    key.SetDword("IsIPhone", static_cast<DWORD>(IsIPhone));
    key.SetString("IPhonePath", IPhonePath);
    key.SetString("NMeetingPath", NMeetingPath);
}

// Takes the first text that is not empty: the stored one, then that of the fallback setting, then
// the built-in one. With no RealName stored and none in the fallback setting, the result is
// "velorauser".
void CSetting::LoadUser(const std::string& keyName)
{
    CRegistryKey key;
    OpenGroup(key, keyName, "User", KEY_READ);
    // The default setting's own fields are what this read replaces, so it falls back to the
    // built-in texts only.
    const CSetting* fallback = FallbackSetting();
    if (fallback == this)
        fallback = nullptr;
    // The built-in text is a std::string because one of the four comes from a function call and
    // not from a literal.
    struct Field
    {
        const char* name;
        std::string CSetting::*field;
        std::string builtin;
    };
    const Field fields[] = {
        {"RealName", &CSetting::RealName, "velorauser"},
        {"UID", &CSetting::UID, "velora"},
        {"UserInfo", &CSetting::UserInfo, DefaultUserInfoText()},
        {"DefaultQuitMessage", &CSetting::DefaultQuitMessage, "VELORA"},
    };
    for (const Field& f : fields) {
        std::string& value = this->*f.field;
        // The empty fallback lets the two tests below treat a missing value and an empty one
        // alike, so none of these fields can be loaded as empty.
        key.QueryString(f.name, value, std::string());
        if (value.empty() && fallback)
            value = fallback->*f.field;
        if (value.empty())
            value = f.builtin;
    }
}

// Stores the texts as LoadUser resolved them, so a text that was inherited becomes the setting's
// own with the first save.
void CSetting::SaveUser(const std::string& keyName) const
{
    CRegistryKey key;
    OpenGroup(key, keyName, "User", KEY_WRITE);
    key.SetString("RealName", RealName);
    key.SetString("UID", UID);
    key.SetString("UserInfo", UserInfo);
    key.SetString("DefaultQuitMessage", DefaultQuitMessage);
}

// Brings two of the switches to 0 or 1 and limits IsNewWindow to three values. The rest is taken
// as stored.
void CSetting::LoadWww(const std::string& keyName)
{
    CRegistryKey key;
    OpenGroup(key, keyName, "WWW", KEY_READ);
    key.QueryInt("Browser", Browser, Browser);
    key.QueryString("BrowserPath", BrowserPath, BrowserPath);
    key.QueryInt("IsAutoOpen", IsAutoOpen, IsAutoOpen);
    IsAutoOpen = IsAutoOpen ? 1 : 0;
    key.QueryInt("IsNotOpenPrivURL", IsNotOpenPrivURL, IsNotOpenPrivURL);
    IsNotOpenPrivURL = IsNotOpenPrivURL ? 1 : 0;
    key.QueryInt("IsNewWindow", IsNewWindow, IsNewWindow);
    // Only 1 and 2 are kept, so a stored 7 or -1 becomes 0.
    if (IsNewWindow != 1 && IsNewWindow != 2)
        IsNewWindow = 0;
    key.QueryInt("IsIgnoreOwnURL", IsIgnoreOwnURL, IsIgnoreOwnURL);
}

// IsNewWindow is written as a number and not through Flag, which would turn its value 2 into 1.
void CSetting::SaveWww(const std::string& keyName) const
{
    CRegistryKey key;
    OpenGroup(key, keyName, "WWW", KEY_WRITE);
    key.SetDword("Browser", static_cast<DWORD>(Browser));
    key.SetString("BrowserPath", BrowserPath);
    key.SetDword("IsAutoOpen", Flag(IsAutoOpen));
    key.SetDword("IsNotOpenPrivURL", Flag(IsNotOpenPrivURL));
    key.SetDword("IsNewWindow", static_cast<DWORD>(IsNewWindow));
    key.SetDword("IsIgnoreOwnURL", static_cast<DWORD>(IsIgnoreOwnURL));
}

// Reads two parallel lists with one count: entry i of ActiveServices belongs to entry i of
// ServiceFiles.
void CSetting::LoadServiceList(const std::string& keyName)
{
    CRegistryKey key;
    OpenGroup(key, keyName, "Service", KEY_READ);
    int count = 0;
    key.QueryInt("bknum", count, 0);
    key.QueryStringList("bs", ServiceFiles, count, std::string());
    // The fallback is "on", so a service listed without a state of its own is taken as active.
    key.QueryStringList("ba", ActiveServices, count, "on");
}

// The stored count is the length of ServiceFiles, and LoadServiceList uses it for both lists.
// ActiveServices therefore has to be kept at the same length.
void CSetting::SaveServiceList(const std::string& keyName) const
{
    CRegistryKey key;
    OpenGroup(key, keyName, "Service", KEY_WRITE);
    key.SetDword("bknum", static_cast<DWORD>(ServiceFiles.size()));
    key.SetStringList("bs", ServiceFiles);
    key.SetStringList("ba", ActiveServices);
}

// The names bknum and bs are those of the BEEP and Service groups too, but this list has a key of
// its own.
void CSetting::LoadWritableFiles(const std::string& keyName)
{
    CRegistryKey key;
    OpenGroup(key, keyName, "WF", KEY_READ);
    int count = 0;
    key.QueryInt("bknum", count, 0);
    key.QueryStringList("bs", WritableFiles, count, std::string());
}

// Written with the count first, since LoadWritableFiles reads no more entries than the count says.
void CSetting::SaveWritableFiles(const std::string& keyName) const
{
    CRegistryKey key;
    OpenGroup(key, keyName, "WF", KEY_WRITE);
    key.SetDword("bknum", static_cast<DWORD>(WritableFiles.size()));
    key.SetStringList("bs", WritableFiles);
}

void CSetting::LoadScriptDetail(const std::string& keyName)
{
    CRegistryKey key;
    OpenGroup(key, keyName, "ScriptDetail", KEY_READ);
    key.QueryInt("InitGlobal", InitGlobal, InitGlobal);
}

void CSetting::SaveScriptDetail(const std::string& keyName) const
{
    CRegistryKey key;
    OpenGroup(key, keyName, "ScriptDetail", KEY_WRITE);
    key.SetDword("InitGlobal", static_cast<DWORD>(InitGlobal));
}

// The two CTCP DCC switches go to 0 when nothing is stored, while UseDCCAutoIgnore keeps its
// current value.
void CSetting::LoadIgnore(const std::string& keyName)
{
    CRegistryKey key;
    OpenGroup(key, keyName, "Ignore", KEY_READ);
    key.QueryInt("IgnoreCTCPDCCCHAT", IgnoreCTCPDCCCHAT, 0);
    key.QueryInt("IgnoreCTCPDCCSEND", IgnoreCTCPDCCSEND, 0);
    key.QueryInt("UseDCCAutoIgnore", UseDCCAutoIgnore, UseDCCAutoIgnore);
}

void CSetting::SaveIgnore(const std::string& keyName) const
{
    CRegistryKey key;
    OpenGroup(key, keyName, "Ignore", KEY_WRITE);
    key.SetDword("IgnoreCTCPDCCCHAT", static_cast<DWORD>(IgnoreCTCPDCCCHAT));
    key.SetDword("IgnoreCTCPDCCSEND", static_cast<DWORD>(IgnoreCTCPDCCSEND));
    key.SetDword("UseDCCAutoIgnore", static_cast<DWORD>(UseDCCAutoIgnore));
}

// Index -1 stands for the default setting, and 0 upwards for a position in the stored list. The
// name found there decides which key all the groups are read from. When no usable name is found,
// the object keeps its initial values and its stored key name stays unset.
void CSetting::LoadFromRegistry(int index)
{
    // Covers the name and all the groups, which are read through many separate keys, as one read
    // transaction.
    CRegTransaction tx(FALSE);
    {
        CRegistryKey servers(HKEY_CURRENT_USER, ServersKeyPath(), KEY_READ);
        servers.QueryString(NumberedValueName("setting", index), Name, std::string());
    }
    if (index >= 0 && !Name.empty() && !IsValidSettingName(Name)) {
        // Not a name of one key of its own: its groups are not read.
        Name.clear();
    }
    // The default setting has a fixed key whatever was read into Name.
    const std::string keyName = index == -1 ? std::string(kDefaultSettingKeyName) : Name;
    // CSettingList::Load still adds such a setting to the list, so the positions of the others do
    // not shift.
    if (keyName.empty())
        return;
    LoadAutoSave(keyName);
    LoadBeep(keyName);
    LoadChannelAlias(keyName);
    LoadRegisteredChannels(keyName);
    ChannelDB.LoadFromRegistry(keyName);
    LoadColor(keyName);
    LoadDetails(keyName);
    EventSwitch.Load(keyName);
    LoadFont(keyName);
    // May set Changed to 1 when it finds a password in an older form, so Changed must not be
    // cleared after this call.
    LoadIrc(keyName);
    LoadLogDirectory(keyName);
    NotifyList.LoadFromRegistry(keyName);
    LoadPopups(keyName);
    LoadStyle(keyName);
    LoadSystem(keyName);
    LoadTelephony(keyName);
    LoadUser(keyName);
    LoadWww(keyName);
    LoadServiceList(keyName);
    LoadWritableFiles(keyName);
    LoadScriptDetail(keyName);
    LoadIgnore(keyName);
    // Filling the list is not a change by the user. Without this reset, the next save could write
    // the remembered channels again for nothing.
    ChannelDB.m_bDirty = 0;
    // Set last, and only when groups were read. SaveToRegistry compares it with the name to notice
    // a rename, and PurgeRegistry keeps the key it names.
    m_strStoredKeyName = keyName;
}

// Writes the name into the numbered list, then the groups if something changed. SaveAll chooses
// the index, so that skipped settings leave no gap in the numbering.
void CSetting::SaveToRegistry(int index)
{
    if (Temporary)
        return;
    CRegTransaction tx(TRUE);
    // Changed and the stored key name are left alone, so a later save still has everything to
    // write.
    if (tx.Result() != ERROR_SUCCESS)
        return;
    // The default setting is not part of the list, so -1 writes no name.
    if (index >= 0) {
        CRegistryKey servers(HKEY_CURRENT_USER, ServersKeyPath(), KEY_WRITE);
        servers.SetString(NumberedValueName("setting", index), Name);
    }
    const std::string keyName = index == -1 ? std::string(kDefaultSettingKeyName) : Name;
    // The validity test leaves out the default setting, because IsValidSettingName refuses the
    // name "Default". An empty name keeps its place in the list but has no key for its groups.
    if (keyName.empty() || (index >= 0 && !IsValidSettingName(keyName)))
        return;
    // A renamed or new setting writes all of its groups under its new key, its remembered
    // channels included, so that nothing of an older key of that name is read back.
    if (m_strStoredKeyName.empty() || MbCompareNoCase(m_strStoredKeyName, keyName) != 0)
        Changed = 1;
    // The remembered channels have a flag of their own, so a change in them alone does not rewrite
    // all the other groups. This must run before Changed is cleared below.
    if (ChannelDB.m_bDirty || Changed == 1)
        ChannelDB.SaveToRegistry(keyName);
    // An unchanged setting keeps its stored groups. SaveAll sets Changed on the default setting
    // beforehand, so that one is written each time.
    if (Changed == 1) {
        SaveStyle(keyName);
        SaveAutoSave(keyName);
        SaveBeep(keyName);
        SaveChannelAlias(keyName);
        SaveRegisteredChannels(keyName);
        SaveColor(keyName);
        SaveDetails(keyName);
        EventSwitch.Save(keyName);
        SaveFont(keyName);
        SaveIrc(keyName);
        SaveLogDirectory(keyName);
        NotifyList.SaveToRegistry(keyName);
        SavePopups(keyName);
        SaveSystem(keyName);
        SaveTelephony(keyName);
        SaveUser(keyName);
        SaveWww(keyName);
        SaveServiceList(keyName);
        SaveWritableFiles(keyName);
        SaveScriptDetail(keyName);
        SaveIgnore(keyName);
        Changed = 0;
    }
    // After a rename from "Home" to "Work", all groups have been written under "Work" and this now
    // says "Work". The setting no longer holds on to "Home", and a later PurgeRegistry can delete
    // that key unless something else names it.
    m_strStoredKeyName = keyName;
}

// Writes just the remembered channels, between full saves. The stored key name is left as it is,
// so a renamed setting still gets all its groups written by the next SaveToRegistry.
void CSetting::SaveChannelDB()
{
    if (Temporary || !IsValidSettingName(Name))
        return;
    ChannelDB.SaveToRegistry(Name);
}
