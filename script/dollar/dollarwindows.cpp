// $-functions about the document's windows and members, the known users, the setting's
// registered channels and keywords, access groups, host names, the loaded services, their
// popup entries and timers, and requests to other programs over DDE.
#include <algorithm>

#include "platform/sjis.h"
#include "script/interp/commandargs.h"
#include "script/interp/commandcontext.h"
#include "script/dollar/dollarcall.h"
#include "script/tables/scriptaccesstable.h"
#include "script/scriptddeclient.h"
#include "script/scriptfile.h"
#include "script/scripthost.h"
#include "script/interp/scriptnumber.h"
#include "script/tables/scriptpopup.h"
#include "script/interp/scriptstatus.h"
#include "script/interp/scripttext.h"
#include "script/tables/scripttimer.h"
#include "settings/setting.h"
#include "settings/strutil.h"
#include "settings/wildcard.h"

namespace {

const char* Truth(bool b) { return b ? "1" : "0"; }

// Gives the name with the settings' channel alias applied; without a host or settings it comes
// back unchanged.
std::string ResolveChannel(CDollarCall& c, const std::string& name)
{
    std::string resolved = name;
    if (const CSetting* s = c.Host() ? c.Host()->GetSettings() : nullptr)
        s->ResolveChannelAlias(resolved);
    return resolved;
}

// The list is filled afresh on each call and is empty without a host, so a caller sees the windows
// as they are at that moment.
std::vector<CScriptWindowInfo> Windows(CDollarCall& c)
{
    std::vector<CScriptWindowInfo> windows;
    if (c.Host())
        c.Host()->GetScriptWindows(windows);
    return windows;
}

// The window of that name (alias resolved), active or not; false when there is none.
bool FindWindow(CDollarCall& c, const std::string& name, CScriptWindowInfo& window)
{
    // Only the wanted name goes through the alias lookup; the windows' own names are compared as
    // they stand. The first match wins, and window is left untouched when nothing matches.
    const std::string resolved = ResolveChannel(c, name);
    for (CScriptWindowInfo& w : Windows(c))
        if (IrcCompareNoCase(w.name, resolved) == 0) {
            // The entry can be moved out because the list is a temporary that ends with this loop.
            window = std::move(w);
            return true;
        }
    return false;
}

// Takes off one leading "@", the operator mark in the member lists: "@bob" gives "bob", and "bob"
// stays as it is.
std::string WithoutOp(const std::string& member) { return !member.empty() && member[0] == '@' ? member.substr(1) : member; }

int IsOp(CDollarCall& c)
{
    if (c.Count() != 2 || !c.Host())
        return 0;
    const std::string channel = c.Trimmed(0), nick = c.Trimmed(1);
    if (channel.empty() || nick.empty())
        return 0;
    CScriptWindowInfo w;
    bool op = false;
    // The size test keeps a bare "@" from being taken for an operator with an empty nick.
    if (FindWindow(c, channel, w) && w.active)
        for (const std::string& m : w.members)
            op = op || (m.size() > 1 && m[0] == '@' && IrcCompareNoCase(m.substr(1), nick) == 0);
    c.out = Truth(op);
    return 1;
}

int IsChannel(CDollarCall& c)
{
    if (c.Count() != 1 || !c.Host())
        return 0;
    CScriptWindowInfo w;
    // The channel test looks at the name of the window found, not at the argument, which may be an
    // alias.
    c.out = Truth(FindWindow(c, c.Trimmed(0), w) && w.active && IsChannelName(w.name));
    return 1;
}

// One argument asks for the member count, two for the matching nicks joined by commas. Members
// "@Bob", "alice" and "bo" give "3" for the count and "Bob,bo" for the pattern "b*". "-1" means
// there is no such window, "0" that no nick matched.
int Nick(CDollarCall& c)
{
    if ((c.Count() != 1 && c.Count() != 2) || !c.Host())
        return 0;
    const std::string channel = c.Trimmed(0);
    const std::string pattern = c.Count() == 2 ? c.Trimmed(1) : std::string();
    // An empty pattern is refused only when a second argument was written; with one argument it is
    // empty anyway and goes unused.
    if (channel.empty() || (c.Count() == 2 && pattern.empty()))
        return 0;
    CScriptWindowInfo w;
    if (!FindWindow(c, channel, w)) {
        c.out = "-1";
        return 1;
    }
    if (c.Count() == 1) {
        c.out = std::to_string(w.members.size());
        return 1;
    }
    // Both sides are lowered for the comparison only; the nicks are joined in their own spelling.
    const std::string lowerPattern = SjisToLowerAscii(pattern);
    std::string joined;
    for (const std::string& m : w.members) {
        const std::string nick = WithoutOp(m);
        if (!WildcardMatch(SjisToLowerAscii(nick), lowerPattern))
            continue;
        if (!joined.empty())
            joined += ",";
        joined += nick;
    }
    c.out = joined.empty() ? "0" : joined;
    return 1;
}

// The argument is an index from 0 that counts active windows only. With "#a" active, "#b" inactive
// and "#c" active, 1 gives "#c", and 2 is past the end and gives "0".
int Chan(CDollarCall& c)
{
    if (c.Count() != 1 || !c.Host())
        return 0;
    const std::string t = c.Trimmed(0);
    if (t.empty() || !IsDigitsText(t))
        return 0;
    // Nine digits fit an int. A longer text becomes -1, which the counter never equals, so it also
    // ends as "0".
    const long long n = t.size() > 9 ? -1 : ReadScriptInteger(t);
    long long i = 0;
    c.out = "0";
    // The increment sits behind &&, so an inactive window does not use up an index.
    for (const CScriptWindowInfo& w : Windows(c))
        if (w.active && i++ == n) {
            c.out = w.name;
            break;
        }
    return 1;
}

int Cton(CDollarCall& c)
{
    if (c.Count() != 1 || !c.Host())
        return 0;
    CScriptWindowInfo w;
    // This is the window's own number, which Ntoc turns back into a name.
    c.out = FindWindow(c, c.Trimmed(0), w) ? std::to_string(w.number) : "-1";
    return 1;
}

int Ntoc(CDollarCall& c)
{
    if (c.Count() != 1 || !c.Host())
        return 0;
    const int n = ReadScriptInteger(c.Trimmed(0));
    c.out.clear();
    // A number outside the slot range is not looked up at all, so the answer stays empty even if a
    // window carries it.
    if (n >= 0 && n < kRegisteredChannelSlots)
        for (const CScriptWindowInfo& w : Windows(c))
            if (w.number == n) {
                c.out = w.name;
                break;
            }
    return 1;
}

int IsActiveChan(CDollarCall& c)
{
    if (c.Count() != 1 || !c.Host())
        return 0;
    CScriptWindowInfo w;
    // "-1" sets a missing window apart from an inactive one, which gives "0"; IsChannel answers
    // "0" for both.
    c.out = FindWindow(c, c.Trimmed(0), w) ? Truth(w.active) : "-1";
    return 1;
}

int RegFromChan(CDollarCall& c)
{
    const CSetting* s = c.Host() ? c.Host()->GetSettings() : nullptr;
    if (c.Count() != 1 || !s)
        return 0;
    // The settings are searched here, not the window list, so the channel needs no open window.
    c.out = std::to_string(s->FindRegisteredChannel(ResolveChannel(c, c.Trimmed(0))));
    return 1;
}

int RegFromNum(CDollarCall& c)
{
    const CSetting* s = c.Host() ? c.Host()->GetSettings() : nullptr;
    // A non-null s also proves that there is a host, so it has to be tested before HasMainFrame is
    // called.
    if (c.Count() != 1 || !s || !c.Host()->HasMainFrame())
        return 0;
    const int n = ReadScriptInteger(c.Trimmed(0));
    // The range is checked before the cast, since a negative n would turn into a huge index.
    c.out = n >= 0 && n < kRegisteredChannelSlots ? s->RegisteredChannels[static_cast<std::size_t>(n)] : "";
    return 1;
}

// The argument is trimmed only to refuse a blank one; the search runs on the text as given.
// Without settings there are no keywords, and the answer is "0" rather than a failed call.
int KeyIn(CDollarCall& c, bool ignoreCase)
{
    if (c.Count() != 1 || TrimScriptText(c.args[0]).empty())
        return 0;
    const CSetting* s = c.Host() ? c.Host()->GetSettings() : nullptr;
    bool hit = false;
    if (s) {
        // When case is ignored, the text and each keyword are both raised to upper case, so the
        // two sides stay comparable. Empty keywords are skipped below, as an empty string is found
        // in any text.
        const std::string text = ignoreCase ? SjisToUpperAscii(c.args[0]) : c.args[0];
        for (const std::string& k : s->Keywords)
            hit = hit || (!k.empty() && MbFind(text, ignoreCase ? SjisToUpperAscii(k) : k) != std::string::npos);
    }
    c.out = Truth(hit);
    return 1;
}
int Key(CDollarCall& c) { return KeyIn(c, false); }
int KeyNoCase(CDollarCall& c) { return KeyIn(c, true); }

// A field of the user table or a window's column text: always found.
template <void (CScriptHost::*Get)(const std::string&, std::string&) const>
int ReadField(CDollarCall& c)
{
    // The getter is a template argument, not a parameter, so that each instance is a plain
    // function of one CDollarCall and fits a table entry.
    if (c.Count() != 1 || !c.Host())
        return 0;
    (c.Host()->*Get)(c.args[0], c.out);
    return 1;
}

int SetUserComment(CDollarCall& c)
{
    if (c.Count() != 2 || !c.Host())
        return 0;
    c.out = Truth(c.Host()->SetUserComment(c.args[0], c.args[1]));
    return 1;
}

int SetChanComment(CDollarCall& c)
{
    if (c.Count() != 2 || !c.Host())
        return 0;
    // A name that is not a channel stops at the first test: the answer is "0" and no column text
    // is set.
    c.out = Truth(IsChannelName(c.args[0]) && c.Host()->SetChannelColumnText(c.args[0], c.args[1]));
    return 1;
}

int IsInGroup(CDollarCall& c)
{
    if (c.Count() != 2 || !c.Host())
        return 0;
    const std::string address = c.Trimmed(0);
    // Inside a service "greet", "ops" becomes "greet.ops", ".ops" becomes the bare "ops", and
    // "other.ops" is used as written. A leading dot is thus how a service reaches a global group.
    std::string group = c.Trimmed(1);
    // The global script keys its groups by the bare name.
    if (group.find('.') == std::string::npos && !c.Service().empty())
        group = c.Service() + "." + group;
    else if (group[0] == '.')
        group.erase(0, 1);
    // There must be text on both sides of the "!": "bob!user@host" is cut into "bob" and
    // "user@host", while "!user@host" and "bob!" fail the call.
    const std::size_t bang = address.find('!');
    if (bang == std::string::npos || bang == 0 || bang + 1 >= address.size())
        return 0;
    CStringList groups;
    c.Host()->GetAccessTable().FindUserGroups(address.substr(0, bang), address.substr(bang + 1), groups);
    bool member = false;
    for (const std::string& g : groups)
        member = member || EqualNoCase(g, group);
    c.out = Truth(member);
    return 1;
}

int GetHostByName(CDollarCall& c)
{
    if (c.Count() != 1 || !c.Host())
        return 0;
    std::string dotted;
    c.out = DollarHostByName(*c.Host(), c.args[0], dotted) ? dotted : "0.0.0.0";
    return 1;
}

int GetHostByAddr(CDollarCall& c)
{
    if (c.Count() != 1 || !c.Host())
        return 0;
    std::string name;
    // A failed lookup or an empty name gives the argument back unchanged, so a script can show the
    // result either way.
    c.out = DollarHostByAddress(*c.Host(), c.args[0], name) && !name.empty() ? name : c.args[0];
    return 1;
}

// Services.

// Whether the document lists the service (names ignore case); state receives its "on"/"off".
bool FindService(CDollarCall& c, const std::string& service, std::string* state)
{
    // Uses c.Host() without a test, so callers must have checked it first.
    CStringList services, files, states;
    c.Host()->GetScriptLists(services, files, states);
    // The states run parallel to the services, so st moves one step for each name passed. If that
    // list is shorter, st stays at its end and the state comes out empty.
    auto st = states.begin();
    for (const std::string& name : services) {
        if (EqualNoCase(name, service)) {
            if (state)
                *state = st != states.end() ? *st : std::string();
            return true;
        }
        if (st != states.end())
            ++st;
    }
    return false;
}

int CheckService(CDollarCall& c)
{
    if (c.Count() != 1 || !c.Host() || c.Trimmed(0).empty())
        return 0;
    c.out = Truth(FindService(c, c.Trimmed(0), nullptr));
    return 1;
}

int IsServiceActive(CDollarCall& c)
{
    if (c.Count() != 1 || !c.Host() || c.Trimmed(0).empty())
        return 0;
    std::string state;
    // The state is looked at only after a match; an empty one counts as not active.
    c.out = Truth(FindService(c, c.Trimmed(0), &state) && EqualNoCase(state, "on"));
    return 1;
}

// "1" means the file or its service is already listed, "0" that neither is, "2" that the service
// name is not valid and "3" that no name could be read from the file.
int CheckScriptFile(CDollarCall& c)
{
    if (c.Count() != 1 || !c.Host() || c.Trimmed(0).empty())
        return 0;
    const std::string path = ResolveScriptPath(c.Trimmed(0));
    CStringList services, files, states;
    c.Host()->GetScriptLists(services, files, states);
    // The path is tried first, because a listed file can be answered without reading it. Unlike
    // service names, paths are compared exactly.
    if (std::find(files.begin(), files.end(), path) != files.end()) {
        c.out = "1";
        return 1;
    }
    std::string service;
    if (!ReadServiceName(path, service))
        c.out = "3";
    else if (!IsValidServiceName(service))
        c.out = "2";
    else
        c.out = Truth(FindService(c, service, nullptr));
    return 1;
}

int AddServiceList(CDollarCall& c)
{
    if (c.Count() != 1 || !c.Host() || c.Trimmed(0).empty())
        return 0;
    c.out = Truth(c.Host()->AddScript(ResolveScriptPath(c.Trimmed(0))) != FALSE);
    return 1;
}

int AddService(CDollarCall& c)
{
    if (c.Count() != 1 || !c.Host() || c.Trimmed(0).empty())
        return 0;
    const std::string path = ResolveScriptPath(c.Trimmed(0));
    std::string service;
    // The three steps run in this order and stop at the first that fails. "0" can therefore also
    // mean that the script was added but not enabled.
    c.out = Truth(c.Host()->AddScript(path) && ReadServiceName(path, service) && c.Host()->EnableScript(service));
    return 1;
}

// Finds the calling service's own popup in the table that a single letter names. known is false
// when the letter names no table; null with known true means that the service has no popup there
// or the table is missing.
CScriptPopupMenu* ServicePopup(CDollarCall& c, bool& known)
{
    const std::string kind = c.Trimmed(0);
    known = kind.size() == 1;
    if (!known)
        return nullptr;
    // Setting bit 0x20 lowers an ASCII letter: 'M' is 0x4D and becomes 0x6D, 'm'.
    const char k = static_cast<char>(kind[0] | 0x20);
    const int table = k == 'm' ? SCRIPT_POPUP_MAIN : k == 'u' ? SCRIPT_POPUP_USER : k == 'c' ? SCRIPT_POPUP_CHANNEL : -1;
    known = table >= 0;
    CScriptPopupTable* popups = known ? c.Host()->GetPopupTable(table) : nullptr;
    return popups ? popups->FindPopup(c.Service()) : nullptr;
}

int Menu(CDollarCall& c)
{
    if (c.Count() != 1 || !c.Host())
        return 0;
    bool known = false;
    const CScriptPopupMenu* popup = ServicePopup(c, known);
    // An unknown letter and a service without a popup both give "-1", while an empty popup gives
    // its count.
    c.out = popup ? std::to_string(popup->GetCount()) : "-1";
    return 1;
}

int GetAtMenu(CDollarCall& c)
{
    if (c.Count() != 2 || !c.Host() || !IsDigitsText(c.Trimmed(1)))
        return 0;
    bool known = false;
    const CScriptPopupMenu* popup = ServicePopup(c, known);
    const std::string t = c.Trimmed(1);
    // Entries count from 1, so the 0 made from an empty text and the -1 made from more than nine
    // digits both fail the range test below.
    const long long n = t.empty() ? 0 : t.size() > 9 ? -1 : ReadScriptInteger(t);
    if (!popup || n < 1 || n > popup->GetCount()) {
        c.out = "-1";
        return 1;
    }
    popup->GetAt(static_cast<int>(n), c.out);
    return 1;
}

int IsTimerActive(CDollarCall& c)
{
    if ((c.Count() != 1 && c.Count() != 2) || !c.Host() || !IsDigitsText(c.Trimmed(0)))
        return 0;
    const std::string t = c.Trimmed(0);
    const long long n = t.empty() ? 0 : t.size() > 9 ? -1 : ReadScriptInteger(t);
    // Without a second argument the timer is looked up in the calling service; with one, in the
    // service it names, taken untrimmed.
    const std::string service = c.Count() == 2 ? c.args[1] : c.Service();
    CScriptTimerWnd* timers = c.Host()->GetScriptTimerWnd();
    int index = 0;
    // FindTimer needs somewhere to put its index, but only its success counts here. A number too
    // long for an int has become -1 and gives "0".
    c.out = Truth(timers && n >= 0 && timers->FindTimer(static_cast<int>(n), index, service));
    return 1;
}

int TimeSpan(CDollarCall& c)
{
    if (c.Count() != 1 || !c.Host())
        return 0;
    CScriptTimerWnd* timers = c.Host()->GetScriptTimerWnd();
    // Without a timer window the default unit is reported, so the call still has a usable answer.
    c.out = std::to_string(timers ? timers->GetTimeUnit(c.args[0]) : kDefaultTimeUnit);
    return 1;
}

// DDE requests to other programs.

constexpr DWORD kDdeRequestTimeoutMs = 1000;
constexpr std::size_t kDdeAnswerBytes = 1024;

// Null both without a host and when the host has no client; callers test for the two at once.
CScriptDdeClient* DdeClient(CDollarCall& c) { return c.Host() ? c.Host()->GetDdeClient() : nullptr; }

// Connects and asks in one blocking call. A connection that fails makes the call fail, while a
// request that gets no answer succeeds with an empty text.
int DdeRequest(CDollarCall& c)
{
    CScriptDdeClient* dde = DdeClient(c);
    if (!dde)
        return 0;
    const std::string& service = c.args[0];
    const std::string topic = c.Count() > 1 ? c.args[1] : std::string();
    // An item name with commas needs no quotes.
    std::string item;
    // The arguments from the third on are put back together: "x", "y" and "z" become the item
    // "x,y,z". No comma goes before the first.
    for (std::size_t i = 2; i < c.Count(); ++i)
        item += (i > 2 ? "," : "") + c.args[i];
    // Both wait while events are served: the line ends when its document went meanwhile.
    if (!dde->ConnectEx(service, topic))
        return c.context.IsHostGone() ? SCRIPT_ERROR : 0;
    // dde was obtained from the host, so this must be known before it is used again, even after a
    // successful connection.
    if (c.context.IsHostGone())
        return SCRIPT_ERROR;
    std::string answer;
    const BOOL answered = dde->Request(service, topic, item, kDdeRequestTimeoutMs, answer);
    if (c.context.IsHostGone())
        return SCRIPT_ERROR;
    // A cut at a fixed byte could split a two-byte character, so SjisCutLength picks the length
    // for the limit.
    if (answered)
        c.out = answer.substr(0, SjisCutLength(answer, kDdeAnswerBytes));
    else
        c.out.clear();
    return 1;
}

// Starts a request and returns without its answer; the fifth argument is the command handed along
// with it, already split into words.
int DdeRequestEx(CDollarCall& c)
{
    if (c.Count() != 5 || !DdeClient(c))
        return 0;
    // The command is read again from its text as written, so that a quoted one keeps its words.
    CRawTokens raw;
    // raw and values run parallel, one value for each raw token, so whatever is removed from one
    // must be removed from the other.
    CTokenValues values;
    const int status = c.context.ExpandArgumentTokens(c.Raw(4), raw, values);
    // These three statuses go on to the caller as they are; other failures become an ordinary
    // failed call.
    if (status != SCRIPT_OK)
        return status == SCRIPT_LOOP_LIMIT || status == SCRIPT_HALT || status == SCRIPT_END ? status : 0;
    // The outer quotes are dropped so that the words between them are split. The size test keeps a
    // single quote token from counting as both the opening and the closing one.
    if (raw.size() > 1 && raw.front() == "\"" && raw.back() == "\"") {
        raw.erase(raw.begin());
        raw.pop_back();
        values.erase(values.begin());
        values.pop_back();
    }
    CCommandArgs reader;
    reader.TakeTokens(std::move(raw), std::move(values));
    CStringArray words;
    if (reader.SplitArguments(words) != SCRIPT_OK)
        return 0;
    // A negative result fails the call; otherwise 1 becomes "1" and anything else "0".
    const int started = c.context.RequestDdeLater(c.args[0], c.args[1], c.args[2], c.args[3], words);
    if (started < 0)
        return 0;
    c.out = Truth(started == 1);
    return 1;
}

int IsDdeActive(CDollarCall& c)
{
    CScriptDdeClient* dde = DdeClient(c);
    if (c.Count() != 2 || !dde || c.args[0].empty() || c.args[1].empty())
        return 0;
    const BOOL open = dde->Probe(c.args[0], c.args[1]);
    // As with a request, the host may be gone when the probe returns, and that ends the line
    // instead of giving an answer.
    if (c.context.IsHostGone())
        return SCRIPT_ERROR;
    c.out = Truth(open);
    return 1;
}

} // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<DollarEntry>& DollarWindowFunctions()
{
    static const std::vector<DollarEntry> family = {
        {"$isop", IsOp},
        {"$key", Key},
        {"$keynocase", KeyNoCase},
        {"$ischannel", IsChannel},
        {"$nick", Nick},
        {"$chan", Chan},
        {"$isingroup", IsInGroup},
        {"$address", ReadField<&CScriptHost::GetUserHost>},
        {"$userid", ReadField<&CScriptHost::GetUserId>},
        {"$gethostbyname", GetHostByName},
        {"$gethostbyaddr", GetHostByAddr},
        {"$realname", ReadField<&CScriptHost::GetUserRealName>},
        {"$setusercomment", SetUserComment},
        {"$getusercomment", ReadField<&CScriptHost::GetUserComment>},
        {"$setchancomment", SetChanComment},
        {"$getchancomment", ReadField<&CScriptHost::GetChannelColumnText>},
        {"$regfromnum", RegFromNum},
        {"$regfromchan", RegFromChan},
        {"$cton", Cton},
        {"$ntoc", Ntoc},
        {"$isactivechan", IsActiveChan},
    };
    return family;
}

const std::vector<DollarEntry>& DollarServiceFunctions()
{
    static const std::vector<DollarEntry> family = {
        {"$dderequest", DdeRequest},
        {"$dderequestex", DdeRequestEx},
        {"$isddeactive", IsDdeActive},
        {"$checkservice", CheckService},
        {"$checkscriptfile", CheckScriptFile},
        {"$addservicelist", AddServiceList},
        {"$addservice", AddService},
        {"$isserviceactive", IsServiceActive},
        {"$getatmenu", GetAtMenu},
        {"$menu", Menu},
        {"$istimeractive", IsTimerActive},
        {"$timespan", TimeSpan},
    };
    return family;
}
