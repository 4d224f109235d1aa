/*
 * Reads and writes the settings of a connection as named text variables for an automation client.
 * One table ties each name to a kind and to the place of its value. GetVariable and SetVariable
 * check the index and the access rules; GetVariableValue and SetVariableValue then fill the maps
 * for that one setting, call ReadValue or WriteValue, and clear the maps, so that no address
 * outlives the call. A successful write ends in AfterWrite, which refreshes what is on screen
 * where needed and saves the settings. "$aliaslist" has no row in the table, because it joins two
 * lists, and is handled by name after the maps.
 */
#include "control/automation/vproxyvars.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "document/veloradoc.h"
#include "document/viewhint.h"
#include "platform/sjis.h"
#include "platform/userdirs.h"
#include "script/interp/scripttext.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "settings/strutil.h"

namespace {

const char kCrLf[] = "\r\n";

// One variable: its name, kind and where its value lives. Null places are handled by name.
struct VarRow
{
    // Lower case with the leading "$"; names are lowered before they are compared with it.
    const char* name;
    EVariableKind kind;
    // Works out the address from the setting passed in, so one constant table serves every
    // setting.
    void* (*at)(CSetting& s, CSettingList& l);
};

// The void* drops the type, so the place must match the cast for its kind in BuildVariableMaps:
// std::string for Text, int for Number and Switch, DWORD for Color, CStringList for List. The
// (void) casts quiet warnings about the parameter a row does not use.
#define VAR(n, k, place) \
    VarRow { n, EVariableKind::k, [](CSetting& s, CSettingList& l) -> void* { (void)s; (void)l; return place; } }

// "$keyword", "$notifynick" and "$channelnumarray" have no place of their own type, so ReadValue
// and WriteValue must test for them before following the pointer. "$serverlist" is cast to
// CStringList* first, because a void* must be turned back into the same pointer type it was made
// from.
const VarRow kRows[] = {
    VAR("$serversettingname", Text, &s.Name),
    VAR("$servername", Text, &s.HostName),
    VAR("$initnick", Text, &s.Nick),
    VAR("$password", Text, &s.Password),
    VAR("$autochannel", Text, &s.AutoJoinChannel),
    VAR("$realname", Text, &s.RealName),
    VAR("$emailaddr", Text, &s.UID),
    VAR("$userinfo", Text, &s.UserInfo),
    VAR("$quitmessage", Text, &s.DefaultQuitMessage),
    VAR("$browserpath", Text, &s.BrowserPath),
    VAR("$iphonepath", Text, &s.IPhonePath),
    VAR("$netmeetingpath", Text, &s.NMeetingPath),
    VAR("$channellogpath", Text, &s.ChannelLogsDir),
    VAR("$urllogpath", Text, &s.URLLogsDir),
    VAR("$dccdir", Text, &s.DCCReceiveDir),
    VAR("$popupmenu", Text, &s.pm),
    VAR("$popupmenuuser", Text, &s.pmu),
    VAR("$popupmenuchannel", Text, &s.pmc),
    VAR("$wavefilename", Text, &s.WaveFileName),
    VAR("$keyword", Text, nullptr),
    VAR("$privbeepwavefile", Text, &s.EventSwitch.PRIVBeepWaveFilePath),
    VAR("$channelaliasdef", Text, &s.DefaultMask),
    VAR("$socksserver", Text, &s.SocksServer),
    VAR("$socksport", Text, &s.SocksPortNum),

    VAR("$port", Number, &s.Port),
    VAR("$browsername", Number, &s.Browser),
    VAR("$browsenewwindow", Number, &s.IsNewWindow),
    VAR("$iphone", Number, &s.IsIPhone),
    VAR("$maxbuffer", Number, &s.MaxBufferSize),
    VAR("$thresholdbuf", Number, &s.ThresholdBufferSize),
    VAR("$maxhistory", Number, &s.MaxHistory),
    VAR("$memberlistmode", Number, &s.MemberListViewModeStartPos),
    VAR("$channellistmode", Number, &s.ChannelListViewModeStartPos),
    VAR("$notifyfreq", Number, &s.NotifyList.nFrequency),
    VAR("$socksversion", Number, &s.SocksVersion),
    VAR("$natip", Number, &s.NatIP),
    VAR("$natport", Number, &s.NatPort),

    VAR("$autoconnectonboot", Switch, &s.AutoConnectOnBoot),
    VAR("$rotateservers", Switch, &s.RotateServers),
    VAR("$autoopenurl", Switch, &s.IsAutoOpen),
    VAR("$notopenprivurl", Switch, &s.IsNotOpenPrivURL),
    VAR("$ignoreownurl", Switch, &s.IsIgnoreOwnURL),
    VAR("$pasteconfirm", Switch, &s.PasteConfirm),
    VAR("$autochannellog", Switch, &s.AutoChannelLogSave),
    VAR("$autourllog", Switch, &s.AutoURLLogSave),
    VAR("$autoconsolelog", Switch, &s.AutoConsoleLogSave),
    VAR("$beepon", Switch, &s.Beep),
    VAR("$usewavefile", Switch, &s.UseWaveFile),
    VAR("$raiseon", Switch, &s.Raise),
    VAR("$deiconify", Switch, &s.Deiconify),
    VAR("$flashwindow", Switch, &s.FlashWindow),
    VAR("$beepignorecase", Switch, &s.BeepIgnoreCase),
    VAR("$timestamp", Switch, &s.UseTimestamp),
    VAR("$usenickname", Switch, &s.UseNickColor),
    VAR("$usesyscr", Switch, &s.UseDefaultColor),
    VAR("$busewindowscr", Switch, &s.UseWindowsColor),
    VAR("$usejoincr", Switch, &s.bUseJOINColor),
    VAR("$usepartcr", Switch, &s.bUsePARTColor),
    VAR("$usequitcr", Switch, &s.bUseQUITColor),
    VAR("$usenickcr", Switch, &s.bUseNICKColor),
    VAR("$usetopiccr", Switch, &s.bUseTOPICColor),
    VAR("$usenamescr", Switch, &s.bUseNAMESColor),
    VAR("$usemodecr", Switch, &s.bUseMODEColor),
    VAR("$usekickcr", Switch, &s.bUseKICKColor),
    VAR("$useinvitecr", Switch, &s.bUseINVITEColor),
    VAR("$usenotifycr", Switch, &s.bUseNOTIFYColor),
    VAR("$usenoticecr", Switch, &s.bUseNOTICEColor),
    VAR("$useprivcr", Switch, &s.bUsePRIVMSGColor),
    VAR("$notdisplay", Switch, &s.IsDisplayJoin),
    VAR("$inputwindow", Switch, &s.IsCurrentOnCommand),
    VAR("$hidechanname", Switch, &s.HideChannelName),
    VAR("$hideinitmsg", Switch, &s.HideInitialMessage),
    VAR("$autofreeze", Switch, &s.AutoFreezeMode),
    VAR("$ignoretextattributes", Switch, &s.IgnoreTextAttributes),
    VAR("$usemembericon", Switch, &s.UseMemberIcon),
    VAR("$usechannelicon", Switch, &s.UseChannelIcon),
    VAR("$autousersort", Switch, &s.UserListAutoSort),
    VAR("$topmost", Switch, &s.TopMost),
    VAR("$usesystemmenu", Switch, &s.UseSystemMenu),
    VAR("$joinshowuserhost", Switch, &s.EventSwitch.bJOINShowUserHost),
    VAR("$privdonotautoactive", Switch, &s.EventSwitch.bPRIVDoNotAutoActive),
    VAR("$privbeep", Switch, &s.EventSwitch.bPRIVBeep),
    VAR("$privbeepusewave", Switch, &s.EventSwitch.bPRIVBeepUseWave),
    VAR("$inviteautojoin", Switch, &s.EventSwitch.bINVITEAutoJoin),
    VAR("$modehidekeyword", Switch, &s.EventSwitch.bMODEHideKeyword),
    VAR("$autoreconnect", Switch, &s.EventSwitch.bCONNECTAutoReconnect),
    VAR("$floodprotection", Switch, &s.EventSwitch.bCONNECTUseFloodProtection),
    VAR("$dontremovebufonclose", Switch, &s.EventSwitch.bCONNECTDontRemoveBufferOnClose),
    VAR("$useautonickselect", Switch, &s.EventSwitch.bCONNECTUseAutoNickSelect),
    VAR("$nickselectschema", Switch, &s.EventSwitch.CONNECTNickSelectSchema),
    VAR("$hideconfirmexit", Switch, &s.EventSwitch.bEXITHideConfirmExitDialog),
    VAR("$hidekeyconfirm", Switch, &s.EventSwitch.bEXITHideKeywordContextDialog),
    VAR("$usenotify", Switch, &s.NotifyList.bUseNotify),
    VAR("$usedccresume", Switch, &l.UseDCCRESUME),
    VAR("$usedccautoignore", Switch, &s.UseDCCAutoIgnore),
    VAR("$usesjis", Switch, &s.SJIS),
    VAR("$usesocks", Switch, &s.bUseSocks),
    VAR("$usenat", Switch, &s.bUseNat),

    VAR("$timecr", Color, &s.crTime),
    VAR("$nicknamecr", Color, &s.crNick),
    VAR("$systemcr", Color, &s.crDefault),
    VAR("$crtext", Color, &s.TextColor),
    VAR("$crback", Color, &s.BackgroundColor),
    VAR("$joincr", Color, &s.crJOINColor),
    VAR("$partcr", Color, &s.crPARTColor),
    VAR("$quitcr", Color, &s.crQUITColor),
    VAR("$nickcr", Color, &s.crNICKColor),
    VAR("$topiccr", Color, &s.crTOPICColor),
    VAR("$namescr", Color, &s.crNAMESColor),
    VAR("$modecr", Color, &s.crMODEColor),
    VAR("$kickcr", Color, &s.crKICKColor),
    VAR("$invitecr", Color, &s.crINVITEColor),
    VAR("$notifycr", Color, &s.crNOTIFYColor),
    VAR("$noticecr", Color, &s.crNOTICEColor),
    VAR("$privcr", Color, &s.crPRIVMSGColor),

    VAR("$serverlist", List, static_cast<CStringList*>(&s.ServerList)),
    VAR("$notifynick", List, nullptr),
    VAR("$hostchannellist", List, &s.HostChannel),
    VAR("$networkchannellist", List, &s.NetworkChannel),
    VAR("$channelnumarray", List, nullptr),
    VAR("$ignorelist", List, &s.IgnoreMasks),
};

#undef VAR

// SetVariable consults this list, SetVariableValue does not. WriteValue by itself refuses only
// "$serversettingname" among these names.
const char* const kReadOnly[] = {"$serversettingname", "$browserpath", "$channellogpath", "$urllogpath", "$dccdir"};

// The decimal value at the start of the text, as the C library reads it; 0 when there is none.
// Values beyond the 64-bit range are held at its nearest end.
long long ParseDecimal(const std::string& text)
{
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    return v;
}

// Holds the value at the nearest end of the int range: 3000000000 gives 2147483647, where a plain
// cast would give an unrelated number.
int ClampInt(long long v)
{
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

// Gives -1 for anything that is not a hexadecimal digit, which ends the reading in ParseColor.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Hexadecimal of at most six characters after leading blanks, an optional 0x prefix counting
// within the six; false when no digit is read.
bool ParseColor(const std::string& text, DWORD& value)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
    // The window of six starts after the blanks and includes the prefix: "123456" gives 0x123456,
    // but "0x123456" gives 0x1234. The value therefore stays within 24 bits and cannot overflow.
    const std::size_t end = std::min(text.size(), i + 6);
    bool any = false;
    if (i + 1 < end && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        // So "0x" with nothing after it is accepted as 0.
        any = true;  // the "0" itself
        i += 2;
    }
    DWORD v = 0;
    for (; i < end; ++i) {
        const int d = HexDigit(text[i]);
        // The first other character ends the number without an error: "12zz" gives 0x12.
        if (d < 0)
            break;
        v = v * 16 + static_cast<DWORD>(d);
        any = true;
    }
    if (!any)
        return false;
    // The caller's value is touched only on success.
    value = v;
    return true;
}

std::string FormatInt(long long v)
{
    char buf[32];
    // A 64-bit value needs at most 20 characters with its sign, so 32 bytes are enough.
    std::snprintf(buf, sizeof buf, "%lld", v);
    return buf;
}

// The lines of the text cut at LF, each trimmed.
CStringList SplitLfTrimmed(const std::string& text)
{
    // There is one line more than there are LFs: an empty text gives one empty line, and a text
    // ending in LF gives an empty last line. Empty lines are kept because "$channelnumarray" goes
    // by position.
    CStringList lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t lf = text.find('\n', start);
        lines.push_back(TrimScriptText(text.substr(start, lf == std::string::npos ? std::string::npos : lf - start)));
        if (lf == std::string::npos)
            break;
        start = lf + 1;
    }
    return lines;
}

// The pieces of a line cut at blanks, empty pieces dropped.
CStringArray SplitBlanks(const std::string& line)
{
    CStringArray pieces;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        std::size_t j = i;
        // Moves on by whole Shift-JIS characters, so that a piece is not cut inside a double-byte
        // one.
        while (j < line.size() && line[j] != ' ' && line[j] != '\t')
            j += SjisCharLen(line, j);
        // After blanks at the end of the line j equals i, and no empty piece is added.
        if (j > i)
            pieces.push_back(line.substr(i, j - i));
        i = j;
    }
    return pieces;
}

// A wave file of the notify list as a full path: relative names count from the data folder,
// as every other file the program names; a result longer than a path may be stays as given.
std::string FullWavePath(const std::string& path)
{
    const std::string full = ResolveProgramPath(path);
    // The length is counted in bytes, and a full path of exactly 260 is still used.
    return full.size() > 260 ? path : full;
}

std::string Joined(const CStringList& list)
{
    std::string text;
    // The same CR LF at which WriteValue has SplitString cut a list.
    JoinStringList(list, text, kCrLf);
    return text;
}

} // namespace

CVProxyVariables::CVProxyVariables(CVProxyRoute& route) : m_route(route) {}

// Replacements are not searched again, so turning "%" into "%%" comes to an end.
std::string CVProxyVariables::ReplaceAll(const std::string& text, const std::string& find,
                                         const std::string& replacement)
{
    // An empty search text would match without moving forward, and the loop would not finish.
    if (find.empty())
        return text;
    std::string out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t pos = MbFind(text, find, from);
        if (pos == std::string::npos) {
            out.append(text, from, std::string::npos);
            break;
        }
        out.append(text, from, pos - from);
        from = pos + find.size();
        // A match at the very end of the text is dropped and gets no replacement: with " " turned
        // into "%20", "a b " gives "a%20b".
        if (from == text.size())
            break;
        out += replacement;
    }
    return out;
}

// Names come in table order and include the rows without a place, but not "$aliaslist".
std::vector<std::string> CVProxyVariables::VariableNames(EVariableKind kind)
{
    std::vector<std::string> names;
    for (const VarRow& row : kRows)
        if (row.kind == kind)
            names.push_back(row.name);
    return names;
}

bool CVProxyVariables::IsWriteOnly(const std::string& name)
{
    // Expects the name already lowered, as IsReadOnly does. GetVariable and ReadValue both ask, so
    // calling GetVariableValue directly does not give the password out either.
    return name == "$password";
}

bool CVProxyVariables::IsReadOnly(const std::string& name)
{
    for (const char* n : kReadOnly)
        if (name == n)
            return true;
    return false;
}

void CVProxyVariables::BuildVariableMaps(CSetting* pSetting, CSettingList& settingList)
{
    // Cleared first, so a null setting leaves the maps empty and no address of an earlier setting
    // stays behind.
    ClearVariableMaps();
    if (!pSetting)
        return;
    // Kept beside the maps for the names whose values are reached through the setting itself.
    m_pSetting = pSetting;
    for (const VarRow& row : kRows) {
        void* place = row.at(*pSetting, settingList);
        switch (row.kind) {
        case EVariableKind::Text:
            m_mapText[row.name] = static_cast<std::string*>(place);
            break;
        case EVariableKind::Number:
            // NatIP and NatPort are unsigned 32-bit values, read and written as their int.
            m_mapNumber[row.name] = static_cast<int*>(place);
            break;
        case EVariableKind::Switch:
            m_mapSwitch[row.name] = static_cast<int*>(place);
            break;
        case EVariableKind::Color:
            m_mapColor[row.name] = static_cast<DWORD*>(place);
            break;
        case EVariableKind::List:
            m_mapList[row.name] = static_cast<CStringList*>(place);
            break;
        }
    }
}

// Until the maps are built again, ReadValue and WriteValue must not run: both dereference
// m_pSetting.
void CVProxyVariables::ClearVariableMaps()
{
    m_pSetting = nullptr;
    m_mapText.clear();
    m_mapNumber.clear();
    m_mapSwitch.clear();
    m_mapColor.clear();
    m_mapList.clear();
}

BOOL CVProxyVariables::GetVariable(long index, const std::string& name, std::string& value)
{
    // Lowered before the check, so "$PASSWORD" is refused just as "$password" is.
    const std::string lowered = SjisToLowerAscii(name);
    if (index <= 0 || IsWriteOnly(lowered))
        return FALSE;
    // Read into a local string, so a failure leaves the caller's value alone.
    std::string text;
    if (!GetVariableValue(index, lowered, text))
        return FALSE;
    value = text;
    return TRUE;
}

BOOL CVProxyVariables::SetVariable(long index, const std::string& name, const std::string& value)
{
    const std::string lowered = SjisToLowerAscii(name);
    if (index <= 0 || IsReadOnly(lowered))
        return FALSE;
    return SetVariableValue(index, lowered, value);
}

BOOL CVProxyVariables::GetVariableValue(long index, const std::string& name, std::string& value)
{
    // The setting is enough here; unlike the script calls, no connection or document is asked for.
    CSetting* pSetting = m_route.FindServerSetting(index);
    if (!pSetting)
        return FALSE;
    BuildVariableMaps(pSetting, m_route.GetRouteSettingList());
    // Lowering again does no harm to a name from GetVariable and lets direct callers use any
    // letter case.
    const BOOL ok = ReadValue(SjisToLowerAscii(name), value);
    ClearVariableMaps();
    return ok;
}

BOOL CVProxyVariables::SetVariableValue(long index, const std::string& name, const std::string& value)
{
    CSetting* pSetting = m_route.FindServerSetting(index);
    if (!pSetting)
        return FALSE;
    const std::string lowered = SjisToLowerAscii(name);
    BuildVariableMaps(pSetting, m_route.GetRouteSettingList());
    const BOOL ok = WriteValue(lowered, value);
    // The maps are emptied before AfterWrite, which calls out to views, menu and settings list.
    ClearVariableMaps();
    // A refused value causes no refresh and no save.
    if (!ok)
        return FALSE;
    AfterWrite(index, pSetting, lowered);
    return TRUE;
}

// Tries the maps one kind after another. FALSE means that the name is unknown or write-only.
BOOL CVProxyVariables::ReadValue(const std::string& name, std::string& value)
{
    CSetting& s = *m_pSetting;
    // The password is given to the setting, never back.
    if (auto it = m_mapText.find(name); it != m_mapText.end() && !IsWriteOnly(name)) {
        // Tested first, because the place of this row is null and must not be followed.
        if (name == "$keyword") {
            value = Joined(s.Keywords);
        } else if (name == "$popupmenu" || name == "$popupmenuuser" || name == "$popupmenuchannel") {
            // Menu texts go out as they are, with their spaces and line breaks.
            value = *it->second;
        } else {
            // The order matters. Percent signs go first, so that the "%20" put in for a space is
            // not doubled, and CR LF goes last, so that the space it becomes stays a space. "50%
            // a\r\nb" turns into "50%%%20a b".
            std::string text = ReplaceAll(*it->second, "%", "%%");
            text = ReplaceAll(text, " ", "%20");
            value = ReplaceAll(text, kCrLf, " ");
        }
        return TRUE;
    }
    if (auto it = m_mapNumber.find(name); it != m_mapNumber.end()) {
        int v = *it->second;
        // The setting stores 0 and 1 for versions 4 and 5; WriteValue turns them back. Other
        // stored values are shown unchanged.
        if (name == "$socksversion")
            v = v == 0 ? 4 : v == 1 ? 5 : v;
        value = FormatInt(v);
        return TRUE;
    }
    if (auto it = m_mapSwitch.find(name); it != m_mapSwitch.end()) {
        value = FormatInt(*it->second);
        return TRUE;
    }
    if (auto it = m_mapColor.find(name); it != m_mapColor.end()) {
        char buf[16];
        // Padded to six digits, so 255 is shown as "0x0000ff". Even eight digits fit the buffer.
        std::snprintf(buf, sizeof buf, "0x%06x", static_cast<unsigned>(*it->second));
        value = buf;
        return TRUE;
    }
    if (auto it = m_mapList.find(name); it != m_mapList.end()) {
        CStringList lines;
        if (name == "$channelnumarray") {
            for (int i = 1; i < kRegisteredChannelSlots; ++i)
                lines.push_back(s.RegisteredChannels[static_cast<std::size_t>(i)]);
        } else if (name == "$notifynick") {
            // Each line is nick, number and path, parted by single spaces. The path comes last
            // because it may contain blanks itself.
            for (const CNotifyEntry& e : s.NotifyList.m_entries) {
                // The system's short form of a path is the path itself here.
                lines.push_back(e.m_strNotifyNick + " " + FormatInt(e.m_bExecWhois) + " " +
                                TrimScriptText(e.m_strWaveFilePath));
            }
        } else {
            lines = *it->second;
        }
        value = Joined(lines);
        return TRUE;
    }
    if (name == "$aliaslist") {
        CStringList lines;
        auto network = s.NetworkChannel.begin();
        // Walks both lists in step and stops at the end of the shorter one. The network name is
        // written before the comma and the host channel after it.
        for (auto host = s.HostChannel.begin(); host != s.HostChannel.end() && network != s.NetworkChannel.end();
             ++host, ++network)
            lines.push_back(*network + "," + *host);
        value = Joined(lines);
        return TRUE;
    }
    return FALSE;
}

// Changes the setting in memory only; saving is left to AfterWrite. TRUE means that the name was
// taken, even if single lines of a list were skipped.
BOOL CVProxyVariables::WriteValue(const std::string& name, const std::string& value)
{
    CSetting& s = *m_pSetting;
    // "$serversettingname" matches none of the later branches either, and so ends in FALSE.
    if (auto it = m_mapText.find(name); it != m_mapText.end() && name != "$serversettingname") {
        if (name == "$keyword")
            SplitString(value, s.Keywords, kCrLf);
        else
            *it->second = value;
        return TRUE;
    }
    if (auto it = m_mapNumber.find(name); it != m_mapNumber.end()) {
        // Refused, because ParseDecimal would read an empty text as 0 and overwrite the setting
        // with it.
        if (value.empty())
            return FALSE;
        const long long v = ParseDecimal(value);
        // A negative value asks for the largest size: -1 is stored as 2147483647.
        if (name == "$maxbuffer" || name == "$thresholdbuf" || name == "$maxhistory") {
            *it->second = v < 0 ? INT_MAX : ClampInt(v);
        } else if (name == "$browsername") {
            // Checked before the cast, so a refused value leaves the old choice standing.
            if (v < 0 || v > 2)
                return FALSE;
            *it->second = static_cast<int>(v);
        } else if (name == "$socksversion") {
            // Only 4 and 5 are accepted, stored as 0 and 1; ReadValue does the reverse.
            if (v != 4 && v != 5)
                return FALSE;
            *it->second = v == 4 ? 0 : 1;
        } else {
            *it->second = ClampInt(v);
        }
        return TRUE;
    }
    if (auto it = m_mapSwitch.find(name); it != m_mapSwitch.end()) {
        // After this check any number but 0 switches on, so "5" is stored as 1. Text without a
        // leading number, such as "on", reads as 0 and switches off.
        if (value.empty())
            return FALSE;
        *it->second = ParseDecimal(value) != 0 ? 1 : 0;
        return TRUE;
    }
    if (auto it = m_mapColor.find(name); it != m_mapColor.end()) {
        DWORD color = 0;
        // Parsed into a local first, so a text that is no color leaves the stored one unchanged.
        if (value.empty() || !ParseColor(value, color))
            return FALSE;
        *it->second = color;
        return TRUE;
    }
    if (auto it = m_mapList.find(name); it != m_mapList.end()) {
        if (name == "$channelnumarray") {
            // All slots are emptied first, so those beyond the last line given end up empty. An
            // empty line leaves its slot empty but still counts, which keeps the later lines in
            // their places.
            s.RegisteredChannels.fill(std::string());
            std::size_t slot = 1;
            for (const std::string& line : SplitLfTrimmed(value)) {
                // Lines beyond the last slot are ignored.
                if (slot >= s.RegisteredChannels.size())
                    break;
                s.RegisteredChannels[slot++] = line;
            }
        } else if (name == "$notifynick") {
            // The new text replaces the whole list, so an empty value clears it.
            s.NotifyList.m_entries.RemoveAll();
            for (const std::string& line : SplitLfTrimmed(value)) {
                const CStringArray pieces = SplitBlanks(line);
                // A line needs at least a nick and a number; the path may be missing.
                if (pieces.size() < 2)
                    continue;
                std::string wave;
                // Puts a path with blanks together again from the third piece on, each run of
                // blanks becoming one space: "bob 1 my  sound.wav" gives "my sound.wav".
                for (std::size_t i = 2; i < pieces.size(); ++i)
                    wave += (i > 2 ? " " : "") + pieces[i];
                // An entry without a wave file keeps an empty path and is not resolved against a
                // folder.
                if (!wave.empty())
                    wave = FullWavePath(wave);
                s.NotifyList.Add(pieces[0], ClampInt(ParseDecimal(pieces[1])), wave);
            }
        } else if (name == "$serverlist") {
            CStringList lines, kept;
            SplitString(value, lines, kCrLf);
            for (const std::string& line : lines) {
                const std::size_t colon = line.find(':');
                if (colon == std::string::npos)
                    continue;
                // Both sides of the first colon must hold something: "host:6667" is kept, while
                // "host:" and ":6667" are skipped.
                if (TrimScriptText(line.substr(0, colon)).empty() || TrimScriptText(line.substr(colon + 1)).empty())
                    continue;
                kept.push_back(line);
            }
            // If no line is usable, the old list, host and port stay as they are, and the write
            // still counts as done.
            if (!kept.empty()) {
                s.ServerList.clear();
                for (const std::string& line : kept)
                    s.ServerList.push_back(line);
                // The first entry also becomes the current server: "host:6667" sets HostName to
                // "host" and Port to 6667. Text after the digits of the port is ignored here.
                const std::string& first = kept.front();
                const std::size_t colon = first.find(':');
                s.HostName = first.substr(0, colon);
                s.Port = ClampInt(ParseDecimal(first.substr(colon + 1)));
            }
        } else {
            SplitString(value, *it->second, kCrLf);
        }
        return TRUE;
    }
    if (name == "$aliaslist") {
        // Both lists are replaced together, so an empty value removes all pairs.
        s.HostChannel.clear();
        s.NetworkChannel.clear();
        CStringList lines;
        SplitString(value, lines, kCrLf);
        for (const std::string& line : lines) {
            const std::size_t comma = MbFind(line, ",");
            if (comma == std::string::npos)
                continue;
            // Only the first comma divides the line: "a,b,c" gives network "a" and host "b,c".
            const std::string network = TrimScriptText(line.substr(0, comma));
            const std::string host = TrimScriptText(line.substr(comma + 1));
            // A half-empty pair is skipped whole. Adding to both lists or to neither keeps them
            // equally long, and ReadValue pairs them by position.
            if (network.empty() || host.empty())
                continue;
            s.NetworkChannel.push_back(network);
            s.HostChannel.push_back(host);
        }
        return TRUE;
    }
    return FALSE;
}

// Runs only after a successful write and expects the lowered name. The setting in memory already
// holds the new value, so the views redraw with it.
void CVProxyVariables::AfterWrite(long index, CSetting* pSetting, const std::string& name)
{
    // 0 means that no view needs to hear of the change, as for the names not listed below.
    int hint = 0;
    if (name == "$busewindowscr" || name == "$crtext" || name == "$crback")
        hint = VH_COLORS;
    else if (name == "$inputwindow" || name == "$topmost")
        hint = VH_WINDOW_LAYOUT;
    else if (name == "$memberlistmode" || name == "$usemembericon")
        hint = VH_MEMBER_STYLE;
    else if (name == "$channellistmode" || name == "$usechannelicon")
        hint = VH_CHANNEL_STYLE;
    if (hint != 0)
        if (CVeloraDoc* pDoc = m_route.FindDocument(index))
            pDoc->UpdateAllViews(CViewHint::ForSetting(hint, pSetting));
    if (name == "$usesystemmenu")
        m_route.UpdateMenuBar(index);
    // Marked before SaveAll, so the mark is in place when the list is saved. Each successful write
    // saves, so ten writes in a row save ten times.
    pSetting->Changed = 1;
    m_route.GetRouteSettingList().SaveAll();
}
