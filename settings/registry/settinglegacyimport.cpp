#include "settings/registry/settinglegacyimport.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>

#include "settings/registry/registrykey.h"
#include "settings/registry/registrylayout.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "settings/strutil.h"
#include "platform/sjis.h"

namespace {

// Room is left for the "~" that make a name unique.
constexpr std::size_t kMaxLegacyNameBase = 200;
constexpr std::size_t kMaxSettingName = 255;

std::string LegacyKeyPath(const char* group)
{
    return std::string(kVeloraLegacyRegistryRoot) + group;
}

// A "\" would address a nested key and a control byte has no place in a key name: each such
// character becomes "_".
std::string SanitizedHostName(const std::string& host)
{
    std::string out;
    for (std::size_t i = 0; i < host.size();) {
        const std::size_t len = SjisCharLen(host, i);
        if (out.size() + len > kMaxLegacyNameBase)
            break;
        if (IsSettingNameChar(host, i, len))
            out.append(host, i, len);
        else
            out += '_';
        i += len;
    }
    return out;
}

bool ClashesWith(const std::string& name, const CStringList& names)
{
    return std::any_of(names.begin(), names.end(),
                       [&name](const std::string& n) { return MbCompareNoCase(n, name) == 0; });
}

// The decimal value of a port text; 0 when it does not start with a number.
int PortFromText(const std::string& text)
{
    std::size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos)
        return 0;
    if (text[i] == '+')
        ++i;
    long long n = 0;
    const auto r = std::from_chars(text.data() + i, text.data() + text.size(), n);
    if (r.ec == std::errc::result_out_of_range)
        return text[i] == '-' ? INT_MIN : INT_MAX;
    if (r.ec != std::errc())
        return 0;
    return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
}

// A pane size worked out from the old layout: a negative one is no pane at all.
int PaneSize(long long size)
{
    return static_cast<int>(std::clamp<long long>(size, 0, INT_MAX));
}

} // namespace

std::string MakeLegacySettingName(const std::string& hostName, const CStringList& earlierNames)
{
    std::string name = SanitizedHostName(hostName);
    // Each earlier name can match once at most, as the name only grows.
    while (name.size() < kMaxSettingName &&
           (ClashesWith(name, earlierNames) || (!name.empty() && !IsValidSettingName(name))))
        name += '~';
    return name;
}

void CSetting::LoadLegacyServers(int index)
{
    CSetting& s = *this;
    CRegTransaction tx(TRUE);
    s.Changed = 1;

    CRegistryKey old(HKEY_CURRENT_USER, LegacyServersKeyPath(), KEY_READ);
    old.QueryString(NumberedValueName("hostname", index), s.HostName, std::string());

    CStringList earlier;
    {
        CRegistryKey servers(HKEY_CURRENT_USER, ServersKeyPath(), KEY_READ);
        for (int t = 0; t < index; ++t) {
            std::string name;
            servers.QueryString(NumberedValueName("setting", t), name, std::string());
            earlier.push_back(name);
        }
    }
    s.Name = MakeLegacySettingName(s.HostName, earlier);
    {
        CRegistryKey servers(HKEY_CURRENT_USER, ServersKeyPath(), KEY_WRITE);
        servers.SetString(NumberedValueName("setting", index), s.Name);
    }

    std::string port;
    old.QueryString(NumberedValueName("port", index), port, "6667");
    s.Port = PortFromText(port);
    old.QueryString(NumberedValueName("nick", index), s.Nick, std::string());
    const std::string passwordValue = NumberedValueName("password", index);
    if (old.QueryString(passwordValue, s.Password, std::string()) == ERROR_SUCCESS && old.IsOpen()) {
        // The plain form goes once the encoded one is written.
        s.m_strLegacyPasswordKey = LegacyServersKeyPath();
        s.m_strLegacyPasswordValue = passwordValue;
    }
    old.QueryString(NumberedValueName("SaveDir", index), s.ChannelLogsDir, std::string());
    const std::string ajc = NumberedValueName("ajc", index);
    int channelCount = 0;
    old.QueryInt(ajc + "num", channelCount, 0);
    old.QueryNumberedTextN(ajc + "chnl", s.AutoJoinChannel, channelCount, std::string());
    old.QueryInt(NumberedValueName("bUseSJIS", index), s.SJIS, 0);

    s.LoadAutoSave(std::string());
    old.QueryInt(NumberedValueName("AutoSave", index), s.AutoChannelLogSave, 0);

    s.LoadBeep(std::string());
    old.QueryStringListN(NumberedValueName("bk", index) + "kwd", s.Keywords);

    s.LoadChannelAlias(std::string());
    s.LoadColor(std::string());
    s.EventSwitch.Load(std::string());
    s.LoadFont(std::string());

    // Only the first imported setting may connect at start-up.
    if (index == 0) {
        CRegistryKey irc(HKEY_CURRENT_USER, LegacyKeyPath("IRC"), KEY_READ);
        irc.QueryInt("AutoConnectOnBoot", s.AutoConnectOnBoot, 0);
    } else {
        s.AutoConnectOnBoot = 0;
    }

    s.LoadLogDirectory(std::string());
    s.NotifyList.LoadFromRegistry(std::string());
    s.LoadPopups(std::string());
    s.LoadDetails(std::string());
    s.LoadStyle(std::string());
    s.LoadSystem(std::string());

    // The old layout counted the member and channel panes as one.
    s.MemberViewY = PaneSize(static_cast<unsigned>(s.MemberViewY) / 2u);
    s.ChannelViewY = s.MemberViewY;
    s.OtherViewY = PaneSize(static_cast<long long>(s.Height) - s.CmdViewY - 100);

    s.LoadTelephony(std::string());

    {
        CRegistryKey user(HKEY_CURRENT_USER, LegacyKeyPath("User"), KEY_READ);
        user.QueryString("RealName", s.RealName, std::string());
        user.QueryString("UID", s.UID, std::string());
        user.QueryString("UserInfo", s.UserInfo, DefaultUserInfoText());
        user.QueryString("DefaultQuitMessage", s.DefaultQuitMessage, "VELORA");
    }

    s.LoadWww(std::string());
}
