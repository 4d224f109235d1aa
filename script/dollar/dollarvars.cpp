// The built-in $-variables: one hash table from the lower-case name to the reader of its value.
// Nothing is cached; every read goes to the setting, the document or the clock at that moment.
#include <array>
#include <cstdio>
#include <ctime>
#include <unordered_map>

#include "irc/ircsession.h"
#include "script/interp/commandcontext.h"
#include "script/dollar/dollarcall.h"
#include "script/scripthost.h"
#include "script/interp/scripttext.h"
#include "script/tables/scripttimer.h"
#include "script/tables/scriptvartable.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "settings/strutil.h"

namespace {

using VarReader = void (*)(CCommandContext& c, const CSetting* s, std::string& out);

// Just the value 1 counts as on; 2 or -1 gives "0".
std::string Switch(int value) { return value == 1 ? "1" : "0"; }

std::string Colour(COLORREF value)
{
    char text[16];
    // A COLORREF keeps red in its low byte, so pure red prints as "0000ff" and pure blue as
    // "ff0000". The mask drops the top byte, which holds the text to six digits and well within
    // the buffer.
    std::snprintf(text, sizeof text, "%06x", static_cast<unsigned>(value & 0xFFFFFF));
    return text;
}

// Fields of different integer widths are widened to long long here, so one function serves them
// all.
std::string Number(long long value) { return std::to_string(value); }

// Lines cut at CR LF, empty ones dropped, joined by single blanks.
std::string BlankList(const std::string& stored)
{
    const std::string text = TrimScriptText(stored);
    // Blank text gives an empty result at once, without splitting.
    if (text.empty())
        return {};
    CStringList lines;
    SplitLines(text, lines);
    std::string out;
    // Each line adds a blank after itself, and the trim below takes off the last one: "#a", CR LF,
    // "#b" gives "#a #b".
    for (const std::string& line : lines)
        out += line + " ";
    return TrimScriptText(out);
}

// Cuts what $getmainstr and $getsubstr received from the window down to one line, so a selection
// over several lines does not put line breaks into the value.
std::string FirstSelectedLine(const std::string& selection)
{
    CStringList lines;
    SplitLines(selection, lines);
    // front() on an empty vector is undefined, so a selection that yields no line is answered with
    // an empty text.
    return lines.empty() ? std::string() : lines.front();
}

std::string FormatClock(CScriptHost* host, const char* format)
{
    // The host supplies the time when there is one; without a document the system clock is used,
    // so $time and $date still work.
    const std::time_t now = host ? host->GetLocalTime() : std::time(nullptr);
    std::tm local{};
    // localtime_r fills our own struct, where plain localtime would return a buffer shared with
    // other callers.
    localtime_r(&now, &local);
    char text[32];
    // The result must fit in 31 characters and a NUL, since strftime leaves the buffer undefined
    // otherwise. The two formats in use, for $time and $date, give 8 characters each.
    std::strftime(text, sizeof text, format, &local);
    return text;
}

// The file system has no short names here: the short form is the path itself.
std::string ShortPath(const std::string& path) { return path; }

// The expression is evaluated only when s is set, so entries can use s-> without a test of their
// own. Without a setting the value is empty. The lambda captures nothing, which is what lets it
// convert to the plain function pointer VarReader.
#define TEXT_VAR(name, expr) {name, [](CCommandContext&, const CSetting* s, std::string& o) { o = s ? (expr) : std::string(); }}
// Without a setting the value is empty, not "0", so a script can tell a missing setting from a
// stored zero.
#define NUM_VAR(name, expr) {name, [](CCommandContext&, const CSetting* s, std::string& o) { o = s ? Number(expr) : std::string(); }}
// Here a missing setting does read as "0", unlike in the text, number and colour macros. The
// second parameter is a field name, possibly nested as in NotifyList.bUseNotify, and not a free
// expression.
#define SWITCH_VAR(name, field) {name, [](CCommandContext&, const CSetting* s, std::string& o) { o = Switch(s ? s->field : 0); }}
// Takes a field name as well, and gives an empty text instead of black when there is no setting.
#define COLOUR_VAR(name, field) {name, [](CCommandContext&, const CSetting* s, std::string& o) { o = s ? Colour(s->field) : std::string(); }}
// Makes two entries from one field, the short form through ShortPath and the long form directly.
// Both give the same text as long as ShortPath returns its argument.
#define PATH_VARS(shortName, longName, field)                                                                      \
    {shortName, [](CCommandContext&, const CSetting* s, std::string& o) { o = s ? ShortPath(s->field) : std::string(); }}, \
    {longName, [](CCommandContext&, const CSetting* s, std::string& o) { o = s ? s->field : std::string(); }}
#define CTX_VAR(name, body) {name, [](CCommandContext& c, const CSetting* s, std::string& o) { (void)c; (void)s; body; }}

using VariableMap = std::unordered_map<std::string, VarReader, CDollarNameHash, CDollarNameEqual>;

// Holds the readers behind EvalBuiltinVariable, which finds one by name and calls it with the
// context, the setting or null, and the output text. A reader writes its result into that text and
// has no way to report failure, so missing data shows as an empty text, "0" or another fallback.
// Some reads do more than look: $keywordnum also stores variables, and $dirdlg calls the host's
// directory dialog.
const VariableMap& VariableTable()
{
    // Some values are converted on the way out. $notifyfreq divides by 1000 and drops the rest, so
    // 60500 gives 60. $socksversion adds 4, so a stored 1 gives 5. $browsenewwindow passes on 1
    // and 2 and turns other values into 0. $natip writes the highest byte first, so 0x01020304
    // gives 1, 2, 3 and 4 joined by dots. A name must stand here once, as the map keeps one entry
    // for a key.
    static const VariableMap table = {
        // Setting texts.
        TEXT_VAR("$serversettingname", s->Name),
        TEXT_VAR("$servername", s->HostName),
        TEXT_VAR("$initnick", s->Nick),
        TEXT_VAR("$realname", s->RealName),
        TEXT_VAR("$emailaddr", s->UID),
        TEXT_VAR("$userinfo", s->UserInfo),
        TEXT_VAR("$quitmessage", s->DefaultQuitMessage),
        TEXT_VAR("$socksserver", s->SocksServer),
        TEXT_VAR("$socksport", s->SocksPortNum),
        TEXT_VAR("$channelaliasdef", s->DefaultMask),
        // Setting numbers.
        NUM_VAR("$port", s->Port),
        NUM_VAR("$browsername", s->Browser),
        NUM_VAR("$maxbuffer", s->MaxBufferSize),
        NUM_VAR("$thresholdbuf", s->ThresholdBufferSize),
        NUM_VAR("$maxhistory", s->MaxHistory),
        NUM_VAR("$memberlistmode", s->MemberListViewModeStartPos),
        NUM_VAR("$channellistmode", s->ChannelListViewModeStartPos),
        NUM_VAR("$nickselectschema", s->EventSwitch.CONNECTNickSelectSchema),
        NUM_VAR("$notifyfreq", s->NotifyList.nFrequency / 1000),
        NUM_VAR("$socksversion", s->SocksVersion + 4),
        NUM_VAR("$natport", static_cast<unsigned long long>(s->NatPort)),
        CTX_VAR("$keywordnum",
                {
                    if (!s) {
                        // Without a setting the count is empty, not "0", and no $keyword variable
                        // is stored.
                        o.clear();
                        return;
                    }
                    // Copied first: storing the variables cannot touch the list walked.
                    const CStringList keywords = s->Keywords;
                    int n = 0;
                    for (const std::string& keyword : keywords) {
                        // Numbering starts at 1, so two keywords are stored as $keyword1 and
                        // $keyword2 and the value is 2. The count goes up before the document is
                        // tested, so it is right even when there is no table to store into.
                        ++n;
                        // The variables go into the document's global table, so they remain after
                        // this read and a script can fetch them by number.
                        if (c.m_pDocument)
                            c.m_pDocument->GetVarTable().SetGlobal("$keyword" + std::to_string(n), keyword);
                    }
                    o = Number(n);
                }),
        // Setting switches.
        SWITCH_VAR("$autoconnectonboot", AutoConnectOnBoot),
        SWITCH_VAR("$rotateservers", RotateServers),
        SWITCH_VAR("$autoopenurl", IsAutoOpen),
        SWITCH_VAR("$ignoreownurl", IsIgnoreOwnURL),
        SWITCH_VAR("$notopenprivurl", IsNotOpenPrivURL),
        SWITCH_VAR("$pasteconfirm", PasteConfirm),
        SWITCH_VAR("$autochannellog", AutoChannelLogSave),
        SWITCH_VAR("$autourllog", AutoURLLogSave),
        SWITCH_VAR("$autoconsolelog", AutoConsoleLogSave),
        SWITCH_VAR("$beepon", Beep),
        SWITCH_VAR("$usewavefile", UseWaveFile),
        SWITCH_VAR("$raiseon", Raise),
        SWITCH_VAR("$deiconify", Deiconify),
        SWITCH_VAR("$flashwindow", FlashWindow),
        SWITCH_VAR("$beepignorecase", BeepIgnoreCase),
        SWITCH_VAR("$timestamp", UseTimestamp),
        SWITCH_VAR("$usenickname", UseNickColor),
        SWITCH_VAR("$usesyscr", UseDefaultColor),
        SWITCH_VAR("$busewindowscr", UseWindowsColor),
        SWITCH_VAR("$usejoincr", bUseJOINColor),
        SWITCH_VAR("$usepartcr", bUsePARTColor),
        SWITCH_VAR("$usequitcr", bUseQUITColor),
        SWITCH_VAR("$usenickcr", bUseNICKColor),
        SWITCH_VAR("$usetopiccr", bUseTOPICColor),
        SWITCH_VAR("$usenamescr", bUseNAMESColor),
        SWITCH_VAR("$usemodecr", bUseMODEColor),
        SWITCH_VAR("$usekickcr", bUseKICKColor),
        SWITCH_VAR("$useinvitecr", bUseINVITEColor),
        SWITCH_VAR("$usenotifycr", bUseNOTIFYColor),
        SWITCH_VAR("$usenoticecr", bUseNOTICEColor),
        SWITCH_VAR("$useprivcr", bUsePRIVMSGColor),
        SWITCH_VAR("$notdisplay", IsDisplayJoin),
        SWITCH_VAR("$inputwindow", IsCurrentOnCommand),
        SWITCH_VAR("$hidechanname", HideChannelName),
        SWITCH_VAR("$hideinitmsg", HideInitialMessage),
        SWITCH_VAR("$autofreeze", AutoFreezeMode),
        SWITCH_VAR("$ignoretextattributes", IgnoreTextAttributes),
        SWITCH_VAR("$autousersort", UserListAutoSort),
        SWITCH_VAR("$topmost", TopMost),
        SWITCH_VAR("$usemembericon", UseMemberIcon),
        SWITCH_VAR("$usechannelicon", UseChannelIcon),
        SWITCH_VAR("$usesystemmenu", UseSystemMenu),
        SWITCH_VAR("$joinshowuserhost", EventSwitch.bJOINShowUserHost),
        SWITCH_VAR("$privbeep", EventSwitch.bPRIVBeep),
        SWITCH_VAR("$privbeepusewave", EventSwitch.bPRIVBeepUseWave),
        SWITCH_VAR("$inviteautojoin", EventSwitch.bINVITEAutoJoin),
        SWITCH_VAR("$modehidekeyword", EventSwitch.bMODEHideKeyword),
        SWITCH_VAR("$autoreconnect", EventSwitch.bCONNECTAutoReconnect),
        SWITCH_VAR("$floodprotection", EventSwitch.bCONNECTUseFloodProtection),
        SWITCH_VAR("$hideconfirmexit", EventSwitch.bEXITHideConfirmExitDialog),
        SWITCH_VAR("$hidekeyconfirm", EventSwitch.bEXITHideKeywordContextDialog),
        SWITCH_VAR("$dontremovebufonclose", EventSwitch.bCONNECTDontRemoveBufferOnClose),
        SWITCH_VAR("$useautonickselect", EventSwitch.bCONNECTUseAutoNickSelect),
        SWITCH_VAR("$usenotify", NotifyList.bUseNotify),
        SWITCH_VAR("$usesocks", bUseSocks),
        SWITCH_VAR("$usesjis", SJIS),
        SWITCH_VAR("$usenat", bUseNat),
        SWITCH_VAR("$usedccautoignore", UseDCCAutoIgnore),
        // Setting colours.
        COLOUR_VAR("$timecr", crTime),
        COLOUR_VAR("$nicknamecr", crNick),
        COLOUR_VAR("$systemcr", crDefault),
        COLOUR_VAR("$crtext", TextColor),
        COLOUR_VAR("$crback", BackgroundColor),
        COLOUR_VAR("$joincr", crJOINColor),
        COLOUR_VAR("$partcr", crPARTColor),
        COLOUR_VAR("$quitcr", crQUITColor),
        COLOUR_VAR("$nickcr", crNICKColor),
        COLOUR_VAR("$topiccr", crTOPICColor),
        COLOUR_VAR("$namescr", crNAMESColor),
        COLOUR_VAR("$modecr", crMODEColor),
        COLOUR_VAR("$kickcr", crKICKColor),
        COLOUR_VAR("$invitecr", crINVITEColor),
        COLOUR_VAR("$notifycr", crNOTIFYColor),
        COLOUR_VAR("$noticecr", crNOTICEColor),
        COLOUR_VAR("$privcr", crPRIVMSGColor),
        // Paths.
        PATH_VARS("$channellogpath", "$lchannellogpath", ChannelLogsDir),
        PATH_VARS("$urllogpath", "$lurllogpath", URLLogsDir),
        PATH_VARS("$dccdir", "$ldccdir", DCCReceiveDir),
        PATH_VARS("$wavefilepath", "$lwavefilepath", WaveFileName),
        PATH_VARS("$privbeepwavefile", "$lprivbeepwavefile", EventSwitch.PRIVBeepWaveFilePath),
        CTX_VAR("$log",
                {
                    o.clear();
                    if (c.m_pDocument)
                        c.m_pDocument->GetCurrentLogFile(o);
                    o = ShortPath(o);
                }),
        CTX_VAR("$llog",
                {
                    o.clear();
                    if (c.m_pDocument)
                        c.m_pDocument->GetCurrentLogFile(o);
                }),
        // Lists.
        TEXT_VAR("$autochannel", BlankList(s->AutoJoinChannel)),
        CTX_VAR("$notifynicklist",
                {
                    o.clear();
                    if (!s)
                        return;
                    std::string lines;
                    s->NotifyList.GetNickLines(lines);
                    o = BlankList(lines);
                }),
        CTX_VAR("$ignorelist",
                {
                    o.clear();
                    if (!s)
                        return;
                    for (const std::string& mask : s->IgnoreMasks)
                        o += mask + " ";
                    o = TrimScriptText(o);
                }),
        // Other setting values.
        CTX_VAR("$browsenewwindow", o = s && (s->IsNewWindow == 1 || s->IsNewWindow == 2) ? Number(s->IsNewWindow) : "0"),
        CTX_VAR("$natip",
                {
                    o.clear();
                    if (!s)
                        return;
                    const DWORD a = s->NatIP;
                    o = Number(a >> 24 & 0xFF) + "." + Number(a >> 16 & 0xFF) + "." + Number(a >> 8 & 0xFF) + "." +
                        Number(a & 0xFF);
                }),
        CTX_VAR("$usedccresume",
                {
                    const CSettingList* list = c.m_pDocument ? c.m_pDocument->GetSettingList() : nullptr;
                    o = Switch(list ? list->UseDCCRESUME : 0);
                }),
        // Connection, window and context.
        CTX_VAR("$ip",
                {
                    o.clear();
                    if (CIrcSession* session = c.m_pDocument ? c.m_pDocument->GetSession() : nullptr)
                        session->GetLocalAddressText(o);
                }),
        CTX_VAR("$host", o = c.m_pDocument ? DollarOwnHostName(*c.m_pDocument) : std::string()),
        CTX_VAR("$ddename", o = c.m_pDocument ? c.m_pDocument->GetDdeServiceName() : std::string()),
        CTX_VAR("$version", o = "1.0f5"),
        CTX_VAR("$channelnum",
                {
                    int n = 0;
                    if (c.m_pDocument) {
                        // The list is filled afresh on each read, so the count follows windows
                        // that open or close between two reads.
                        std::vector<CScriptWindowInfo> windows;
                        c.m_pDocument->GetScriptWindows(windows);
                        // A window counts when it is active and its name is a channel name. With
                        // three active windows, of which one is not a channel, and one inactive
                        // channel, the result is 2.
                        for (const CScriptWindowInfo& w : windows)
                            n += w.active && IsChannelName(w.name) ? 1 : 0;
                    }
                    o = Number(n);
                }),
        CTX_VAR("$isicon", o = Switch(c.m_pDocument && c.m_pDocument->IsFrameIconic() ? 1 : 0)),
        CTX_VAR("$isactive", o = Switch(c.m_pDocument && c.m_pDocument->IsFrameActive() ? 1 : 0)),
        CTX_VAR("$me",
                {
                    o = c.m_pDocument ? c.m_pDocument->GetOwnNick() : std::string();
                    if (o.empty() && s)
                        o = s->Nick;
                }),
        CTX_VAR("$#", o = c.m_strCurrentChannel),
        CTX_VAR("$mainchan",
                {
                    o = c.m_strCurrentChannel;
                    if (s)
                        s->ToDisplayChannelName(o);
                }),
        CTX_VAR("$time", o = FormatClock(c.m_pDocument, "%H:%M:%S")),
        CTX_VAR("$date", o = FormatClock(c.m_pDocument, "%Y%m%d")),
        CTX_VAR("$argc", o = Number(c.m_pFunction ? static_cast<long long>(c.m_pFunction->args.size()) : 0)),
        CTX_VAR("$inputstr",
                {
                    o.clear();
                    if (c.m_pDocument && !c.m_pDocument->GetInputText(o))
                        o.clear();
                }),
        CTX_VAR("$selecteduser",
                {
                    CStringList names;
                    o = c.m_pDocument && c.m_pDocument->GetSelectedNames(false, names) && !names.empty()
                            ? names.front()
                            : std::string();
                }),
        CTX_VAR("$selectedchan",
                {
                    CStringList names;
                    o = c.m_pDocument && c.m_pDocument->GetSelectedNames(true, names) && !names.empty()
                            ? names.front()
                            : std::string();
                }),
        CTX_VAR("$getmainstr",
                {
                    std::string selection;
                    o = c.m_pDocument && c.m_pDocument->GetMainSelection(selection) ? FirstSelectedLine(selection)
                                                                                    : std::string();
                }),
        CTX_VAR("$getsubstr",
                {
                    std::string selection;
                    o = c.m_pDocument && c.m_pDocument->GetSubSelection(selection) ? FirstSelectedLine(selection)
                                                                                   : std::string();
                }),
        CTX_VAR("$timespan",
                {
                    CScriptTimerWnd* timers = c.m_pDocument ? c.m_pDocument->GetScriptTimerWnd() : nullptr;
                    o = Number(timers ? timers->GetTimeUnit(c.m_strServiceName) : kDefaultTimeUnit);
                }),
        CTX_VAR("$service", o = c.m_strServiceName),
        CTX_VAR("$dirdlg", o = c.m_pDocument ? TrimScriptText(c.m_pDocument->ScriptDirDlg()) : std::string("cancel")),
        CTX_VAR("$null", o = "$null"),
        CTX_VAR("$cancel", o = "$cancel"),
    };
    // The table lives until the program ends and is not changed after it is built, so the caller
    // may keep a reference and an iterator into it.
    return table;
}

} // namespace

// Names the variable table does not serve yet: the two list views.
// They stay as written, as an unknown name does.

bool CCommandContext::EvalBuiltinVariable(const std::string& name, std::string& value)
{
    // A lone "$" is no variable. This test also makes sure that name[1] exists for the digit check
    // below.
    if (name.size() < 2 || name[0] != '$')
        return false;
    const auto& table = VariableTable();
    // Looks up by string_view through the table's own hash and equality types, so no second
    // std::string is built for the search.
    const auto it = table.find(std::string_view(name));
    if (it != table.end()) {
        // The setting may be null, with or without a document, and the readers allow for that.
        // $me, for example, asks the document for the nick first and turns to the setting's Nick
        // only if that is empty and a setting exists.
        const CSetting* setting = m_pDocument ? m_pDocument->GetSettings() : nullptr;
        // Calls the reader through its pointer; the result replaces what value held before.
        it->second(*this, setting, value);
        return true;
    }
    // $0 to $9 are single digits by rule: "$10" has three characters and falls through to false.
    // The table holds no such names, so looking there first hides none of them.
    if (name.size() == 2 && name[1] >= '0' && name[1] <= '9') {
        const auto index = static_cast<std::size_t>(name[1] - '0');
        // The digit is the index itself, so $0 is the first element of m_pTopArgs. An absent list
        // or a missing argument gives an empty text and still counts as found. $argc is taken from
        // m_pFunction instead, so the two do not read the same list.
        value = m_pTopArgs && index < m_pTopArgs->size() ? (*m_pTopArgs)[index] : std::string();
        return true;
    }
    // False means the name is not known here, and value is left untouched.
    return false;
}
