// The commands that manage the document's services, edit the running service's popup menus,
// change the connection setting by name, and edit its keyword list and registered channels.
// Everything changes in memory only: nothing here saves the setting or writes a script file.
#include <arpa/inet.h>

#include <algorithm>
#include <climits>
#include <iterator>

#include "platform/sjis.h"
#include "script/interp/commandcontext.h"
#include "script/scripthost.h"
#include "script/tables/scriptpopup.h"
#include "script/interp/scripttext.h"
#include "settings/setting.h"
#include "settings/strutil.h"

namespace {

// Empty text passes, unlike in IsAllDigits of the script control commands, and DigitsValue then
// reads it as 0.
bool IsDigits(const std::string& s)
{
    return s.find_first_not_of("0123456789") == std::string::npos;
}

// Digits only; the value saturates instead of wrapping round.
long long DigitsValue(const std::string& s)
{
    // Callers check IsDigits first, since any other character would add a meaningless amount.
    // Clamping at each step keeps the next multiplication within long long however long the text
    // is: "99999999999" ends as 2147483647.
    long long v = 0;
    for (const char c : s)
        v = std::min<long long>(v * 10 + (c - '0'), INT_MAX);
    return v;
}

// The leading decimal number of the text, as the C runtime reads it; 0 without one.
long long LeadingNumber(const std::string& s)
{
    // Reading stops at the first character that does not fit, without an error: " -12abc" gives
    // -12, while "abc" and "+-5" give 0.
    std::size_t i = s.find_first_not_of(" \t");
    if (i == std::string::npos)
        return 0;
    bool negative = false;
    // The sign is compared and stepped over in one expression, so at most one sign is accepted.
    if (s[i] == '+' || s[i] == '-')
        negative = s[i++] == '-';
    long long v = 0;
    // The limit is applied before the sign, so the result lies between -INT_MAX and INT_MAX and
    // callers can cast it to int without loss.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        v = std::min<long long>(v * 10 + (s[i] - '0'), INT_MAX);
    return negative ? -v : v;
}

// Takes hexadecimal digits in either case with an optional "0x". The output is written only on
// success, and the number is stored as it stands, with no reordering of its colour bytes.
bool ParseHexNumber(const std::string& text, COLORREF& value)
{
    std::string s = SjisToUpperAscii(text);
    if (s.compare(0, 2, "0X") == 0)
        s.erase(0, 2);
    // Tested after the prefix is cut off, so a lone "0x" is refused as empty.
    if (s.empty() || s.find_first_not_of("0123456789ABCDEF") != std::string::npos)
        return false;
    unsigned long long v = 0;
    for (const char c : s) {
        // Digits sort before letters and the text is already upper case, so one comparison
        // separates them: '7' gives 7 and 'C' gives 12.
        v = v * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'A' + 10);
        // The limit is on the value, not the length: "0000FFFFFF" is accepted and "1000000" is
        // refused. Testing inside the loop stops a long text before it can overflow.
        if (v >= 0x1000000)
            return false;
    }
    value = static_cast<COLORREF>(v);
    return true;
}

// The form tells StoreEnvValue both which texts to accept and which accessor of the row to call. A
// new form needs a case there, and its rows must fill the accessor that case uses.
enum EnvForm {
    ENV_TEXT,
    ENV_NUMBER,
    ENV_SWITCH,
    ENV_COLOR,
    ENV_CHOICE012,   // "0", "1" or "2"
    ENV_LIST,        // blank-separated channels stored one a line
    ENV_SECONDS,     // milliseconds from a number of seconds
    ENV_ALIASMASK,   // the default channel mask, the auto-join list kept in display form
    ENV_SOCKSVERSION,
    ENV_ADDRESS,     // a dotted address
    ENV_DCCRESUME,   // the program-wide switch of the setting list
};

// What a row does besides storing the value.
enum EnvAfter {
    AFTER_NONE,
    AFTER_HINT,     // the row's view hint
    AFTER_HINT_ONE, // view hint 39 and status 1
    AFTER_MENU,     // the frame shows or hides its menu bar
    AFTER_NOTIFY,   // notify polling starts again
};

// One script-visible name and the way to its field. The accessors take the setting as an argument,
// so the constant table serves any CSetting. A row fills at most one of them; rows with none are
// stored by code in StoreEnvValue that names its target directly.
struct EnvRow
{
    const char* name;
    EnvForm form;
    std::string* (*text)(CSetting&);
    int* (*number)(CSetting&);
    COLORREF* (*color)(CSetting&);
    // The defaults let most rows leave out both members. The hint number is read just for
    // AFTER_HINT and AFTER_HINT_ONE.
    EnvAfter after = AFTER_NONE;
    int hint = 0;
};

#define ENV_T(n, f) EnvRow{n, ENV_TEXT, [](CSetting& s) { return &s.f; }, nullptr, nullptr}
#define ENV_N(n, f) EnvRow{n, ENV_NUMBER, nullptr, [](CSetting& s) { return &s.f; }, nullptr}
#define ENV_S(n, f) EnvRow{n, ENV_SWITCH, nullptr, [](CSetting& s) { return &s.f; }, nullptr}
#define ENV_SH(n, f, h) EnvRow{n, ENV_SWITCH, nullptr, [](CSetting& s) { return &s.f; }, nullptr, AFTER_HINT, h}
#define ENV_C(n, f) EnvRow{n, ENV_COLOR, nullptr, nullptr, [](CSetting& s) { return &s.f; }}
// For the forms that store an int but check or convert the value differently from a plain number
// or switch; the form is passed in.
#define ENV_F(n, k, f) EnvRow{n, k, nullptr, [](CSetting& s) { return &s.f; }, nullptr}
// No accessor at all: these rows must have a form, or a branch of a form, that does not call one.
#define ENV_X(n, k) EnvRow{n, k, nullptr, nullptr, nullptr}

// The names are what scripts write after /setenv, so changing one breaks the scripts that use it.
// Names are matched without regard to case and the first match wins, so a second row of the same
// name would never be reached.
const EnvRow kEnvRows[] = {
    ENV_T("servername", HostName),
    ENV_N("port", Port),
    ENV_T("initnick", Nick),
    ENV_T("password", Password),
    EnvRow{"autochannel", ENV_LIST, [](CSetting& s) { return &s.AutoJoinChannel; }, nullptr, nullptr},
    ENV_S("autoconnectonboot", AutoConnectOnBoot),
    ENV_S("rotateservers", RotateServers),
    ENV_T("realname", RealName),
    ENV_T("emailaddr", UID),
    ENV_T("userinfo", UserInfo),
    ENV_T("quitmessage", DefaultQuitMessage),
    ENV_F("browsername", ENV_CHOICE012, Browser),
    ENV_S("autoopenurl", IsAutoOpen),
    ENV_F("browsenewwindow", ENV_CHOICE012, IsNewWindow),
    ENV_S("ignoreownurl", IsIgnoreOwnURL),
    ENV_S("notopenprivurl", IsNotOpenPrivURL),
    ENV_N("maxbuffer", MaxBufferSize),
    ENV_N("thresholdbuf", ThresholdBufferSize),
    ENV_N("maxhistory", MaxHistory),
    ENV_S("pasteconfirm", PasteConfirm),
    ENV_S("autochannellog", AutoChannelLogSave),
    ENV_S("autourllog", AutoURLLogSave),
    ENV_S("autoconsolelog", AutoConsoleLogSave),
    ENV_S("beepon", Beep),
    ENV_S("usewavefile", UseWaveFile),
    ENV_T("wavefilepath", WaveFileName),
    ENV_S("raiseon", Raise),
    ENV_S("deiconify", Deiconify),
    ENV_S("flashwindow", FlashWindow),
    ENV_S("beepignorecase", BeepIgnoreCase),
    ENV_S("timestamp", UseTimestamp),
    ENV_C("timecr", crTime),
    ENV_S("usenickname", UseNickColor),
    ENV_C("nicknamecr", crNick),
    ENV_S("usesyscr", UseDefaultColor),
    ENV_C("systemcr", crDefault),
    EnvRow{"busewindowscr", ENV_SWITCH, nullptr, [](CSetting& s) { return &s.UseWindowsColor; }, nullptr,
           AFTER_HINT_ONE, 39},
    EnvRow{"crtext", ENV_COLOR, nullptr, nullptr, [](CSetting& s) { return &s.TextColor; }, AFTER_HINT_ONE, 39},
    EnvRow{"crback", ENV_COLOR, nullptr, nullptr, [](CSetting& s) { return &s.BackgroundColor; }, AFTER_HINT_ONE,
           39},
    ENV_C("joincr", crJOINColor),
    ENV_C("partcr", crPARTColor),
    ENV_C("quitcr", crQUITColor),
    ENV_C("nickcr", crNICKColor),
    ENV_C("topiccr", crTOPICColor),
    ENV_C("namescr", crNAMESColor),
    ENV_C("modecr", crMODEColor),
    ENV_C("kickcr", crKICKColor),
    ENV_C("invitecr", crINVITEColor),
    ENV_C("notifycr", crNOTIFYColor),
    ENV_C("noticecr", crNOTICEColor),
    ENV_C("privcr", crPRIVMSGColor),
    ENV_S("usejoincr", bUseJOINColor),
    ENV_S("usepartcr", bUsePARTColor),
    ENV_S("usequitcr", bUseQUITColor),
    ENV_S("usenickcr", bUseNICKColor),
    ENV_S("usetopiccr", bUseTOPICColor),
    ENV_S("usenamescr", bUseNAMESColor),
    ENV_S("usemodecr", bUseMODEColor),
    ENV_S("usekickcr", bUseKICKColor),
    ENV_S("useinvitecr", bUseINVITEColor),
    ENV_S("usenoticecr", bUseNOTICEColor),
    ENV_S("useprivcr", bUsePRIVMSGColor),
    ENV_S("notdisplay", IsDisplayJoin),
    ENV_SH("inputwindow", IsCurrentOnCommand, 37),
    ENV_S("hidechanname", HideChannelName),
    ENV_S("hideinitmsg", HideInitialMessage),
    ENV_S("autofreeze", AutoFreezeMode),
    ENV_S("ignoretextattributes", IgnoreTextAttributes),
    ENV_S("autousersort", UserListAutoSort),
    ENV_SH("topmost", TopMost, 37),
    ENV_SH("memberlistmode", MemberListViewModeStartPos, 35),
    ENV_SH("channellistmode", ChannelListViewModeStartPos, 36),
    ENV_SH("usemembericon", UseMemberIcon, 35),
    ENV_SH("usechannelicon", UseChannelIcon, 36),
    EnvRow{"usesystemmenu", ENV_SWITCH, nullptr, [](CSetting& s) { return &s.UseSystemMenu; }, nullptr, AFTER_MENU},
    ENV_S("joinshowuserhost", EventSwitch.bJOINShowUserHost),
    ENV_S("privbeep", EventSwitch.bPRIVBeep),
    ENV_S("privbeepusewave", EventSwitch.bPRIVBeepUseWave),
    ENV_T("privbeepwavefile", EventSwitch.PRIVBeepWaveFilePath),
    ENV_S("inviteautojoin", EventSwitch.bINVITEAutoJoin),
    ENV_S("modehidekeyword", EventSwitch.bMODEHideKeyword),
    ENV_S("autoreconnect", EventSwitch.bCONNECTAutoReconnect),
    ENV_S("floodprotection", EventSwitch.bCONNECTUseFloodProtection),
    ENV_S("hideconfirmexit", EventSwitch.bEXITHideConfirmExitDialog),
    ENV_S("hidekeyconfirm", EventSwitch.bEXITHideKeywordContextDialog),
    ENV_S("dontremovebufonclose", EventSwitch.bCONNECTDontRemoveBufferOnClose),
    ENV_S("useautonickselect", EventSwitch.bCONNECTUseAutoNickSelect),
    ENV_S("nickselectschema", EventSwitch.CONNECTNickSelectSchema),
    EnvRow{"usenotify", ENV_SWITCH, nullptr, [](CSetting& s) { return &s.NotifyList.bUseNotify; }, nullptr,
           AFTER_NOTIFY},
    EnvRow{"notifyfreq", ENV_SECONDS, nullptr, [](CSetting& s) { return &s.NotifyList.nFrequency; }, nullptr,
           AFTER_NOTIFY},
    ENV_X("channelaliasdef", ENV_ALIASMASK),
    ENV_S("usesocks", bUseSocks),
    ENV_F("socksversion", ENV_SOCKSVERSION, SocksVersion),
    ENV_T("socksserver", SocksServer),
    ENV_T("socksport", SocksPortNum),
    ENV_S("usesjis", SJIS),
    ENV_S("usenat", bUseNat),
    ENV_X("natip", ENV_ADDRESS),
    ENV_X("natport", ENV_NUMBER),
    ENV_X("usedccresume", ENV_DCCRESUME),
    ENV_S("usedccautoignore", UseDCCAutoIgnore),
};

#undef ENV_T
#undef ENV_N
#undef ENV_S
#undef ENV_SH
#undef ENV_C
#undef ENV_F
#undef ENV_X

// Returns null for an unknown name, which CmdSetEnv treats as nothing to do. The pointer leads
// into the static table and stays valid.
const EnvRow* FindEnvRow(const std::string& name)
{
    for (const EnvRow& row : kEnvRows)
        if (SjisCompareNoCase(name, row.name) == 0)
            return &row;
    return nullptr;
}

// Stores the value by the row's form; false (nothing changed) when the value does not fit it.
bool StoreEnvValue(const EnvRow& row, CSetting& setting, const std::string& value, CScriptHost& host)
{
    switch (row.form) {
    case ENV_TEXT:
        *row.text(setting) = value;
        return true;
    case ENV_NUMBER:
        // Refuses signs and blanks; very large numbers are stored as INT_MAX, and no narrower
        // range is enforced here.
        if (!IsDigits(value))
            return false;
        // The row without an accessor is "natport": its field is a DWORD, which an accessor
        // returning int* cannot point to. Any other ENV_NUMBER row without one would be written to
        // NatPort too.
        if (row.number)
            *row.number(setting) = static_cast<int>(DigitsValue(value));
        else
            setting.NatPort = static_cast<DWORD>(DigitsValue(value));
        return true;
    case ENV_SWITCH:
        // The text must match exactly, so "on", "01" and empty text leave the setting as it was.
        if (value != "0" && value != "1")
            return false;
        *row.number(setting) = value == "1" ? 1 : 0;
        return true;
    case ENV_COLOR: {
        COLORREF c = 0;
        if (!ParseHexNumber(value, c))
            return false;
        *row.color(setting) = c;
        return true;
    }
    case ENV_CHOICE012:
        // Just these three one-character texts get through, which is why the first character alone
        // gives the number.
        if (value != "0" && value != "1" && value != "2")
            return false;
        *row.number(setting) = value[0] - '0';
        return true;
    // The channels typed with blanks between them are split and joined again with line ends, the
    // separator under which the ENV_ALIASMASK case reads the same field.
    case ENV_LIST: {
        CStringList channels;
        SplitString(value, channels, " ");
        JoinStringList(channels, *row.text(setting), "\r\n");
        return true;
    }
    // Never refuses: text without a number stores 0. The product is formed in long long and
    // clamped, so "30" stores 30000 and "3000000" stores 2147483647 instead of overflowing.
    case ENV_SECONDS:
        *row.number(setting) = static_cast<int>(std::clamp<long long>(LeadingNumber(value) * 1000, INT_MIN, INT_MAX));
        return true;
    case ENV_ALIASMASK:
        // The order matters. The list is resolved while the old mask still stands, then the mask
        // is replaced, then the list is put back into display form. With the mask stored first,
        // names shortened under the old mask would be resolved under the new one.
        setting.ResolveChannelAliasList(setting.AutoJoinChannel, "\r\n");
        setting.DefaultMask = value;
        setting.ToDisplayChannelList(setting.AutoJoinChannel, "\r\n");
        return true;
    case ENV_SOCKSVERSION:
        if (value != "4" && value != "5")
            return false;
        // The field holds a flag, not the version: "5" stores 1 and "4" stores 0.
        setting.SocksVersion = value == "5" ? 1 : 0;
        return true;
    case ENV_ADDRESS: {
        // An address the parser refuses is not stored as the all-ones address it would give.
        in_addr address{};
        // The character test comes first because inet_aton also accepts hexadecimal parts such as
        // "0x7f.1". Short dotted forms still pass: "127.1" means 127.0.0.1.
        if (value.find_first_not_of("0123456789.") != std::string::npos || !inet_aton(value.c_str(), &address))
            return false;
        setting.NatIP = ntohl(address.s_addr);
        return true;
    }
    case ENV_DCCRESUME:
        if (value != "0" && value != "1")
            return false;
        // This switch does not belong to the CSetting passed in, so it goes through the host
        // instead.
        host.SetUseDccResume(value == "1" ? 1 : 0);
        return true;
    }
    return false;
}

// The start of the argument after the first `skip` ones in a typed line, as the tokenizer cuts
// arguments (blanks separate, double quotes group); npos when there are fewer.
std::size_t FindArgumentStart(const std::string& line, std::size_t from, int skip)
{
    // For "/server a b" scanned from index 7, skip 0 returns 8 and skip 1 returns 10. A quote that
    // opens the argument is part of it, so the index then points at the quote.
    std::size_t i = from;
    for (int n = 0;; ++n) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        // Checked before the count, so blanks at the end of the line do not pass for one more
        // argument.
        if (i >= line.size())
            return std::string::npos;
        if (n == skip)
            return i;
        bool quoted = false;
        // Blanks inside quotes do not end the argument, and a quote left open runs to the end of
        // the line.
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            if (line[i] == '"')
                quoted = !quoted;
            i += SjisCharLen(line, i);
        }
    }
}

} // namespace

// Returns the line for showing, with everything from the secret argument onward replaced by eight
// asterisks, whatever its length. A line with no such argument comes back unchanged.
std::string MaskSecretArguments(const std::string& line)
{
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] != '/')
        return line;
    // The index stops just behind the command word, so the argument counts below do not include
    // the word itself.
    std::size_t end = start;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t')
        end += SjisCharLen(line, end);
    const std::string word = line.substr(start + 1, end - start - 1);
    std::size_t secret = std::string::npos;
    if (SjisCompareNoCase(word, "server") == 0) {
        // Five arguments are skipped, so the sixth is the one hidden. With fewer, the search gives
        // npos and the line stays as it is.
        secret = FindArgumentStart(line, end, 5);
    } else if (SjisCompareNoCase(word, "setenv") == 0) {
        const std::size_t name = FindArgumentStart(line, end, 0);
        // Eight is the length of "password". Once the comparison holds, all eight characters are
        // present, so index name + 8 is at most the line's size, and that case is tested before
        // the character is read. The blank or line end required there keeps a longer name such as
        // "passwordx" from matching.
        if (name != std::string::npos && SjisCompareNoCase(TrimScriptText(line.substr(name, 8)), "password") == 0 &&
            (name + 8 == line.size() || line[name + 8] == ' ' || line[name + 8] == '\t'))
            secret = FindArgumentStart(line, end, 1);
    }
    if (secret == std::string::npos)
        return line;
    return line.substr(0, secret) + "********";
}

// ---------------------------------------------------------------------------------------------
// Services

int CCommandContext::ServiceCommand(CStringArray& list, int kind)
{
    // Shared body of the four service commands. The kind is 0 to delete, 1 to activate, 2 to
    // deactivate and 3 to update, as the wrappers below pass it.
    CollectArguments(list);
    if (list.size() != 1)
        return SCRIPT_ERROR;
    if (!m_pDocument)
        return SCRIPT_OK;
    const std::string name = TrimScriptText(list[0]);
    CStringList services, files, states;
    m_pDocument->GetScriptLists(services, files, states);
    // The search ignores case, and a name that is not in the list ends the command quietly with
    // success.
    const int index = FindStringNoCase(name, services);
    if (index < 0)
        return SCRIPT_OK;
    // From here on the listed spelling is used rather than the typed one, so the document's calls
    // get the name as it reported it.
    const std::string service = *std::next(services.begin(), index);
    // The run may stand in that service's function: the name is compared before it goes.
    const bool own = SjisCompareNoCase(service, m_strServiceName) == 0;
    switch (kind) {
    case 0:
        m_pDocument->RemoveScript(service);
        m_pDocument->UnloadScript(service);
        break;
    case 1:
        m_pDocument->EnableScript(service);
        break;
    case 2:
        m_pDocument->DisableScript(service);
        break;
    default:
        // An update is a switch-off followed by a switch-on. If DisableScript reports failure, the
        // service is not enabled, so this does not start one that it could not stop.
        if (m_pDocument->DisableScript(service))
            m_pDocument->EnableScript(service);
        break;
    }
    // When a script acts on its own service, the run is halted, since the function being run may
    // no longer be there. This holds for all four kinds, activation included.
    return own ? SCRIPT_HALT : SCRIPT_OK;
}

int CCommandContext::CmdDelService(CStringArray& list) { return ServiceCommand(list, 0); }
int CCommandContext::CmdActivateService(CStringArray& list) { return ServiceCommand(list, 1); }
int CCommandContext::CmdDeactivateService(CStringArray& list) { return ServiceCommand(list, 2); }
int CCommandContext::CmdUpdateService(CStringArray& list) { return ServiceCommand(list, 3); }

// ---------------------------------------------------------------------------------------------
// Popup menus of the running service

CScriptPopupMenu* CCommandContext::FindServicePopup(const std::string& kind)
{
    // An unknown letter leaves -1, which makes the result null just as a missing document, table
    // or menu does.
    int table = -1;
    if (EqualNoCase(kind, "m"))
        table = SCRIPT_POPUP_MAIN;
    else if (EqualNoCase(kind, "u"))
        table = SCRIPT_POPUP_USER;
    else if (EqualNoCase(kind, "c"))
        table = SCRIPT_POPUP_CHANNEL;
    CScriptPopupTable* popups = m_pDocument && table >= 0 ? m_pDocument->GetPopupTable(table) : nullptr;
    // The menu is looked up under the running service's name, so these commands reach that
    // service's own menus and take no service argument.
    return popups ? popups->FindPopup(m_strServiceName) : nullptr;
}

int CCommandContext::MenuCommand(CStringArray& list, int kind)
{
    CollectArguments(list);
    for (std::string& a : list)
        a = TrimScriptText(a);
    // Arguments: kind, then a number for the three numbered edits, then the item.
    static const std::size_t counts[] = {2, 2, 1, 1, 2, 3, 3};
    // The table is indexed by kind and must stay in step with the wrappers below and the switch.
    // Kind 5, for instance, needs three arguments: the menu letter, the number and the item.
    if (list.size() != counts[kind])
        return SCRIPT_ERROR;
    const bool numbered = kind >= 4;
    // Kinds 4 to 6 have at least two arguments by the count check above, so list[1] exists here.
    if (numbered && !IsDigits(list[1]))
        return SCRIPT_ERROR;
    CScriptPopupMenu* menu = FindServicePopup(list[0]);
    // A service without such a menu is not an error, but wrong arguments have already been
    // reported by this point.
    if (!menu)
        return SCRIPT_OK;
    const int n = numbered ? static_cast<int>(DigitsValue(list[1])) : 0;
    switch (kind) {
    case 0: menu->AddHead(list[1]); break;
    case 1: menu->AddTail(list[1]); break;
    case 2: menu->RemoveHead(); break;
    case 3: menu->RemoveTail(); break;
    case 4:
        // Zero is not a position here: it empties the whole menu. Any other number goes on to
        // RemoveAt unchanged.
        if (n == 0)
            menu->RemoveAll();
        else
            menu->RemoveAt(n);
        break;
    case 5: menu->InsertAfter(n, list[2]); break;
    default: menu->SetAt(n, list[2]); break;
    }
    return SCRIPT_OK;
}

// The number each wrapper passes selects both the argument count and the edit in MenuCommand; 6 is
// handled by the default branch.
int CCommandContext::CmdAddHeadMenu(CStringArray& list) { return MenuCommand(list, 0); }
int CCommandContext::CmdAddTailMenu(CStringArray& list) { return MenuCommand(list, 1); }
int CCommandContext::CmdRemoveHeadMenu(CStringArray& list) { return MenuCommand(list, 2); }
int CCommandContext::CmdRemoveTailMenu(CStringArray& list) { return MenuCommand(list, 3); }
int CCommandContext::CmdRemoveAtMenu(CStringArray& list) { return MenuCommand(list, 4); }
int CCommandContext::CmdInsertMenu(CStringArray& list) { return MenuCommand(list, 5); }
int CCommandContext::CmdSetAtMenu(CStringArray& list) { return MenuCommand(list, 6); }

// ---------------------------------------------------------------------------------------------
// The setting by name

int CCommandContext::CmdSetEnv(CStringArray& list)
{
    CollectArguments(list);
    if (list.size() != 2)
        return SCRIPT_ERROR;
    CSetting* setting = m_pDocument ? m_pDocument->GetSettings() : nullptr;
    if (!setting)
        return SCRIPT_OK;
    const EnvRow* row = FindEnvRow(TrimScriptText(list[0]));
    // An unknown name or a value that does not fit ends quietly with success and skips the
    // follow-up below. The row is tested first because StoreEnvValue takes it by reference.
    if (!row || !StoreEnvValue(*row, *setting, TrimScriptText(list[1]), *m_pDocument))
        return SCRIPT_OK;
    // Runs after the value is stored, so whatever is refreshed or restarted here can already read
    // the new one.
    switch (row->after) {
    case AFTER_HINT:
        m_pDocument->SendSettingHint(row->hint);
        return SCRIPT_OK;
    case AFTER_HINT_ONE:
        m_pDocument->SendSettingHint(row->hint);
        return 1;
    case AFTER_MENU:
        // The value is already stored by now, so an error from here does not mean that the setting
        // was left alone.
        return m_pDocument->UpdateMenuVisibility() ? SCRIPT_OK : SCRIPT_ERROR;
    case AFTER_NOTIFY:
        m_pDocument->RestartNotify();
        return SCRIPT_OK;
    default:
        return SCRIPT_OK;
    }
}

// ---------------------------------------------------------------------------------------------
// Keywords and registered channels

int CCommandContext::CmdAddKey(CStringArray& list)
{
    CollectArguments(list);
    CSetting* setting = m_pDocument ? m_pDocument->GetSettings() : nullptr;
    // A wrong argument count is passed over with success here and in CmdDelKey, while the channel
    // commands below report it as an error.
    if (list.size() != 1 || !setting)
        return SCRIPT_OK;
    const std::string keyword = TrimScriptText(list[0]);
    // New keywords go to the front, and no check is made for one that is already listed, so
    // duplicates can build up.
    if (!keyword.empty())
        setting->Keywords.push_front(keyword);
    return SCRIPT_OK;
}

int CCommandContext::CmdDelKey(CStringArray& list)
{
    CollectArguments(list);
    CSetting* setting = m_pDocument ? m_pDocument->GetSettings() : nullptr;
    if (list.size() != 1 || !setting)
        return SCRIPT_OK;
    const std::string keyword = TrimScriptText(list[0]);
    if (keyword.empty())
        return SCRIPT_OK;
    for (auto it = setting->Keywords.begin(); it != setting->Keywords.end(); ++it) {
        // Both sides are trimmed, so stored blanks do not prevent a match, but the comparison is
        // case-sensitive.
        if (TrimScriptText(*it) == keyword) {
            setting->Keywords.erase(it);
            // One entry is removed per call, the first match from the front. The loop has to end
            // here because erasing invalidates the iterator.
            break;
        }
    }
    return SCRIPT_OK;
}

int CCommandContext::CmdSetChanRegister(CStringArray& list)
{
    CollectArguments(list);
    CSetting* setting = m_pDocument ? m_pDocument->GetSettings() : nullptr;
    if (list.size() != 2 || !setting)
        return SCRIPT_ERROR;
    std::string channel = list[1];
    ResolveChannelAlias(channel);
    // Text without a leading number selects slot 0, and no range check is made before the call.
    // The channel goes in with its alias already resolved, as CmdResetChanRegister does when it
    // removes by name.
    setting->RegisterChannel(static_cast<int>(LeadingNumber(list[0])), channel);
    return SCRIPT_OK;
}

int CCommandContext::CmdResetChanRegister(CStringArray& list)
{
    CollectArguments(list);
    CSetting* setting = m_pDocument ? m_pDocument->GetSettings() : nullptr;
    if (list.size() != 2 || !setting)
        return SCRIPT_ERROR;
    // "c" removes by channel name, "n" clears by slot number; the second argument is read
    // accordingly.
    if (EqualNoCase(list[0], "c")) {
        std::string channel = list[1];
        ResolveChannelAlias(channel);
        setting->UnregisterChannel(channel);
    } else if (EqualNoCase(list[0], "n")) {
        setting->ClearRegisteredSlot(static_cast<int>(LeadingNumber(list[1])));
    } else {
        return SCRIPT_ERROR;
    }
    return SCRIPT_OK;
}
