// Text events: messages, notices and actions, CTCP, numeric replies, server errors, DCC
// transfers.
#include "document/veloradoc.h"

#include "document/externalreport.h"
#include "irc/ircevent.h"
#include "irc/ircsession.h"
#include "platform/sound.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "res/textformat.h"
#include "script/interp/scripttext.h"
#include "settings/setting.h"
#include "settings/strutil.h"
#include "settings/wildcard.h"

namespace {

bool IsIn(int code, std::initializer_list<int> codes)
{
    for (int c : codes)
        if (c == code)
            return true;
    return false;
}

// Errors shown as "argument : message". The gap between 474 and 476 is deliberate: OnServerError
// answers 475 by asking for a channel key.
bool ErrorWithArgument(int code)
{
    return (code >= 402 && code <= 408) || (code >= 471 && code <= 474) || (code >= 476 && code <= 478) ||
           IsIn(code, {413, 414, 421, 436, 442, 444, 461, 467, 482});
}

// Errors where the message is shown alone. 464 is missing between its neighbours because
// OnServerError handles it separately and marks the session as quitting.
bool ErrorWithMessageOnly(int code)
{
    return (code >= 483 && code <= 485) ||
           IsIn(code, {409, 411, 412, 424, 431, 445, 446, 451, 462, 463, 465, 466, 481, 491, 501, 502});
}

// The letters of each parameter class in a 005 line's CHANMODES=A,B,C,D.
bool ReadChanModes(const std::string& params, std::string& list, std::string& always, std::string& set)
{
    // "CHANMODES=beI,k,l,imnt" gives list "beI", always "k" and set "l"; the fourth class is not
    // kept. Without such a token the outputs stay untouched, so further 005 lines do not wipe out
    // what an earlier one brought.
    CStringArray tokens;
    SplitStringToArray(params, tokens, " ");
    for (const std::string& token : tokens) {
        if (token.rfind("CHANMODES=", 0) != 0)
            continue;
        CStringArray classes;
        SplitStringToArray(token.substr(10), classes, ",");
        // Pads a short list with empty classes so that the three reads below stay in range. A
        // longer list keeps its size.
        classes.resize(std::max<std::size_t>(classes.size(), 3));
        list = classes[0];
        always = classes[1];
        set = classes[2];
        return true;
    }
    return false;
}

} // namespace

// Returns true when OnMessage may go on. That includes text without a nick, which is our own and
// raises no script event.
bool CVeloraDoc::RaiseTextEvent(CIrcMessageEvent* pEvent)
{
    if (!pEvent)
        return true;
    const std::string nick = pEvent->GetNick();
    m_vars.ClearEventVariables();
    m_vars.SetGlobal("$nick", nick);
    // For a private message $chan holds the sender's nick, so a script that answers to $chan
    // reaches the right person.
    m_vars.SetGlobal("$chan", pEvent->IsToChannel() ? pEvent->GetTarget() : nick);
    m_vars.SetGlobal("$msg", pEvent->GetText());
    SetUserVariables(*pEvent);
    const std::string word = pEvent->IsAction() ? "ACTION" : pEvent->IsNotice() ? "NOTICE" : "TEXT";
    m_vars.SetGlobal("$event", word);
    if (nick.empty())
        return true;
    return FireScriptEvent(word, nick, pEvent->GetUserHost(), pEvent->GetText(), pEvent->GetTarget());
}

// Raises the script event, picks the window and the headers, runs keyword, link and sound handling
// for plain messages, then shows the line. Script code can run at several of these steps, so the
// settings and the window are checked again after them.
void CVeloraDoc::OnMessage(CIrcMessageEvent* pEvent, CSetting* pSetting)
{
    if (!pEvent)
        return;
    // Taken before the script event, because a handler may end the life of the settings.
    const CLifeRef setting = pSetting ? CLifeRef(pSetting->Life()) : CLifeRef();
    if (!RaiseTextEvent(pEvent))
        return;
    if (!setting.IsAlive())
        pSetting = nullptr;
    const std::string nick = pEvent->GetNick();
    const std::string ownNick = GetOwnNick();
    const bool fromSomeone = !nick.empty();
    // Text from someone to a target that is not our nick is handled as channel text even if
    // IsToChannel says no. Otherwise it would open a private window for the sender.
    const bool channelLike = pEvent->IsToChannel() || (fromSomeone && !pEvent->GetTarget().empty() &&
                                                        IrcCompareNoCase(pEvent->GetTarget(), ownNick) != 0);
    CChannel* pChannel = nullptr;
    std::string header, shortHeader;
    if (channelLike) {
        pChannel = m_channels.Find(pEvent->GetTarget(), pEvent->GetRawTarget(), FIND_ACTIVE_ONLY);
        // The event takes over the window's own name, so the header and the later steps all use
        // the same spelling.
        if (pChannel)
            pEvent->SetTarget(pChannel->GetName());
        std::string place = pEvent->GetTarget();
        GetDisplayName(place);
        if (!fromSomeone) {
            header = FormatString(IDS_HEADER_OWN, {place, ownNick});
            shortHeader = FormatString(IDS_SHORT_OWN, {ownNick});
        } else if (pChannel && pChannel->HasMember(nick)) {
            // Members and outsiders get different headers, so a message sent into the channel from
            // outside can be told apart.
            header = FormatString(IDS_HEADER_MEMBER, {place, nick});
            shortHeader = FormatString(IDS_SHORT_MEMBER, {nick});
        } else {
            header = FormatString(IDS_HEADER_OUTSIDE, {place, nick});
            shortHeader = FormatString(IDS_SHORT_OUTSIDE, {nick});
        }
    } else if (fromSomeone) {
        pChannel = m_channels.Find(nick);
        // A closed conversation may still have an inactive window, so finding one is not enough.
        // The setting decides only whether the window is activated, not whether it is opened.
        if (!pChannel || !pChannel->IsActive()) {
            const bool activate = !(pSetting && pSetting->EventSwitch.bPRIVDoNotAutoActive);
            pChannel = OpenChannelWindow(nick, std::string(), activate ? 1 : 0);
        }
        header = shortHeader = FormatString(IDS_HEADER_PRIVATE, {nick});
    } else {
        // Neither a channel nor a sender is left, so this is our own private text, and the window
        // is named after the person it goes to.
        pChannel = m_channels.Find(pEvent->GetTarget());
        if (!pChannel)
            pChannel = OpenChannelWindow(pEvent->GetTarget(), std::string(), 1);
        header = shortHeader = FormatString(IDS_HEADER_OWN_PRIVATE, {pEvent->GetTarget()});
    }
    const bool action = pEvent->IsAction();
    bool hit = false;
    if (!action && !pEvent->IsNotice()) {
        if (fromSomeone && !pEvent->GetText().empty()) {
            // A keyword match can run commands that close the document. IsGone must be tested
            // before any member is used, and only then are the settings checked.
            CLoopScope scope;
            scope.Watch(kLoopDocument, HostLife());
            hit = CheckKeywords(pEvent, pSetting);
            if (scope.IsGone())
                return;
            if (!setting.IsAlive())
                pSetting = nullptr;
        }
        if (!pEvent->GetText().empty())
            CatchUrls(pEvent, pSetting);
        // The sound is for private text the user is not looking at: nothing is played if the
        // sender's window is current, or if no window is.
        if (pSetting && pSetting->EventSwitch.bPRIVBeep && fromSomeone && !pEvent->IsToChannel() &&
            m_pCurrentChannel && IrcCompareNoCase(m_pCurrentChannel->GetName(), nick) != 0) {
            if (CSoundSink* pSound = GetSoundSink()) {
                if (pSetting->EventSwitch.bPRIVBeepUseWave)
                    pSound->PlaySoundFile(pSetting->EventSwitch.PRIVBeepWaveFilePath, SND_NOTIFY);
                else
                    pSound->MessageBeep(MB_BEEP_DEFAULT);
            }
        }
    }
    // Scripts and keyword commands may have closed the window since it was found. The text then
    // goes to the console and is not lost.
    if (pChannel && !m_channels.Contains(pChannel))
        pChannel = nullptr;
    CChannel* pWindow = pChannel ? pChannel : GetConsoleChannel();
    if (action) {
        // The nick is part of the text here, giving "* alice waves", with our own nick used when
        // the event has none. The return below means actions are not reported over DDE.
        CDisplayLine line(pWindow, DL_ACTION, FormatText("* %s %s", {fromSomeone ? nick : ownNick, pEvent->GetText()}),
                          DL_ORDINARY);
        line.m_strHeader = header;
        line.m_strShortHeader = shortHeader;
        AddLine(line);
        return;
    }
    if (m_pReport->IsItemAdvised("MSGALL"))
        NotifyDdeMessage(pEvent);
    CDisplayLine line(pWindow, pEvent->IsNotice() ? DL_NOTICE : DL_PRIVMSG, pEvent->GetText(),
                      hit ? DL_BOLD : DL_ORDINARY);
    line.m_strHeader = header;
    line.m_strShortHeader = shortHeader;
    AddLine(line);
}

bool CVeloraDoc::NotifyDdeMessage(CIrcMessageEvent* pEvent)
{
    const CSetting* pSetting = GetSettings();
    if (!pEvent || !pSetting)
        return false;
    // Works on a copy because OnMessage still uses the event afterwards. A private message to us
    // is reported with the sender as its target, so the receiver sees who the conversation is
    // with.
    CIrcMessageEvent copy(pEvent);
    if (!copy.IsToChannel() && IrcCompareNoCase(copy.GetTarget(), GetOwnNick()) == 0)
        copy.SetTarget(copy.GetNick());
    m_pReport->ReportMessage(pSetting->Name, GetOwnNick(), copy);
    return true;
}

void CVeloraDoc::OnCtcp(CIrcCtcpEvent* pEvent)
{
    // A request without a nick is dropped here, whereas OnCtcpReply lets one through.
    if (!pEvent || pEvent->GetNick().empty())
        return;
    SetEventVariables(*pEvent, "CTCP", pEvent->GetNick(), pEvent->GetTarget());
    m_vars.SetGlobal("$ctcpvar", pEvent->GetText());
    FireScriptEvent("CTCP", pEvent->GetNick(), pEvent->GetUserHost(), pEvent->GetText(), std::string());
}

void CVeloraDoc::OnCtcpReply(CIrcCtcpEvent* pEvent)
{
    if (!pEvent)
        return;
    SetEventVariables(*pEvent, "CTCPREPLY", pEvent->GetNick(), pEvent->GetTarget());
    m_vars.SetGlobal("$ctcpvar", pEvent->GetText());
    FireScriptEvent("CTCPREPLY", pEvent->GetNick(), pEvent->GetUserHost(), pEvent->GetText(), std::string());
}

void CVeloraDoc::OnRaw(CIrcNumericEvent* pEvent)
{
    if (!pEvent)
        return;
    const std::string number = pEvent->GetCommand();
    const std::string params = pEvent->GetParamText();
    // The mode classes are stored before any handler runs. ApplyModeLetters needs them to tell
    // which letters take a parameter.
    if (number == "005")
        ReadChanModes(params, m_strChanModesList, m_strChanModesAlways, m_strChanModesSet);
    m_vars.ClearEventVariables();
    m_vars.SetGlobal("$rawnum", number);
    m_vars.SetGlobal("$rawmsg", params);
    CScriptEventHandlerList handlers;
    m_events.FindHandlers("RAW", handlers);
    // Commands are collected first and run after the loop, so a command that changes the handlers
    // cannot disturb the search. The two lists must stay in step: each service belongs to the
    // command at the same position.
    CStringList lines, services;
    for (const ScriptEventHandlerPtr& h : handlers) {
        // Numbers are compared as text, so a handler has to name "005", not "5".
        if (h->number == number && WildcardMatch(params, h->text)) {
            lines.push_back(h->command);
            services.push_back(h->service);
        }
    }
    ExecuteCommandLists(lines, services);
}

void CVeloraDoc::ShowNumericInChannel(CIrcReplyTextEvent* pEvent)
{
    if (!pEvent)
        return;
    // The search does not ask for active windows only, so a reply about a channel we have left can
    // still appear in its window.
    CChannel* pChannel = m_channels.Find(pEvent->GetChannel(), pEvent->GetRawChannel());
    CDisplayLine line(pChannel ? pChannel : GetConsoleChannel(), DL_PLAIN, pEvent->GetText(), DL_ORDINARY);
    AddLine(line);
}

void CVeloraDoc::OnServerError(CIrcErrorEvent* pEvent)
{
    if (!pEvent)
        return;
    const int code = pEvent->GetCode();
    const std::string& arg1 = pEvent->GetArg1();
    const std::string& message = pEvent->GetMessage();
    // Before registration a refused nick leaves us without one, so a new nick is needed.
    // Afterwards the old nick still holds and showing the error is enough.
    const bool registered = !m_strNick.empty();
    // The server's nick travels as $0 and is never read as script text. Text right after "$0"
    // would be read as part of its name, so a blank ends it and "$+" joins it away again.
    // The questions are input boxes: the document may go while one is open.
    CLoopScope scope;
    scope.Watch(kLoopDocument, HostLife());
    const auto ask = [&](UINT question) {
        // The order of the tests matters: the question runs first, then the document is checked,
        // and only if it still exists is m_pSession read. A result of 0 marks the session as
        // quitting.
        if (ExecuteLineEx(FormatString(question, {"$0 $+ "}), CStringArray{arg1}) == 0 && !scope.IsGone() &&
            m_pSession)
            m_pSession->SetQuitting(TRUE);
    };
    // An alternative nick is tried first and sent without asking. The question appears only when
    // none can be made.
    const auto askOrAlternative = [&](UINT question) {
        std::string nick = arg1;
        if (MakeAlternativeNick(nick))
            SendNick(nick);
        else
            ask(question);
    };
    // Shown only for a nick that has a window, and in that window. For channel names and for nicks
    // without a window the error is passed over silently.
    if (code == 401) {
        if (!IsChannelName(arg1) && m_channels.Find(arg1, std::string(), 0))
            AddLineToTarget(arg1, FormatText("*** %s : No such nick\r\n", {arg1}), DL_ORDINARY);
    } else if (ErrorWithArgument(code)) {
        ShowError(FormatText("%s : %s", {arg1, message}));
    } else if (ErrorWithMessageOnly(code)) {
        ShowError(message);
    } else if (code == 432) {
        if (registered)
            ShowError(FormatText("%s : %s", {arg1, message}));
        else
            ask(IDS_ASK_BAD_NICK);
    } else if (code == 433) {
        if (registered)
            ShowError(FormatText("%s : %s", {arg1, message}));
        else
            askOrAlternative(IDS_ASK_NICK_IN_USE);
    } else if (code == 437) {
        // When already registered this is only a notice in the console with a beep, not an error
        // display as for 432 and 433.
        if (registered) {
            WarningBeep();
            AddConsoleLine(FormatText("*** %s : %s\r\n", {arg1, message}));
        } else {
            askOrAlternative(IDS_ASK_NICK_UNAVAILABLE);
        }
    } else if (code == 441) {
        ShowError(FormatText("%s is not on %s", {arg1, pEvent->GetArg2()}));
    } else if (code == 443) {
        ShowError(FormatText("%s is already on %s", {arg1, pEvent->GetArg2()}));
    } else if (code == 464) {
        // The session is marked as quitting before the message is shown, since the server has
        // refused the password.
        if (m_pSession)
            m_pSession->SetQuitting(TRUE);
        WarningBeep();
        AddConsoleLine(LoadString(IDS_BAD_PASSWORD));
    } else if (code == 475) {
        // The channel travels as $0, and the prompt supplies the key for a second attempt to join.
        // As with the nick questions, the document may be gone once the prompt closes.
        if (ExecuteLineEx("/join $0 $?\"Enter key for $0\"", CStringArray{arg1}) == 0 && !scope.IsGone() &&
            m_pSession)
            m_pSession->SetQuitting(TRUE);
    } else if (code == CIrcErrorEvent::DccChatNotConnected) {
        ShowError("Connection already closed");
    } else {
        ShowError(FormatText("??? %d %s", {std::to_string(code), message}));
    }
}

// Shared by the four DCC handlers below. The variables are cleared first, so without withAddress a
// script finds no address variables left from an earlier event. The user and host still go to
// FireScriptEvent in both cases.
void CVeloraDoc::RaiseDccEvent(CDccEventRecord* pEvent, const char* word, bool withAddress)
{
    if (!pEvent || pEvent->GetNick().empty())
        return;
    m_vars.ClearEventVariables();
    m_vars.SetGlobal("$nick", pEvent->GetNick());
    m_vars.SetGlobal("$dccfile", pEvent->GetFile());
    m_vars.SetGlobal("$dccfilesize", pEvent->GetSizeText());
    if (withAddress)
        SetUserVariables(*pEvent);
    m_vars.SetGlobal("$event", word);
    FireScriptEvent(word, pEvent->GetNick(), pEvent->GetUserHost(), std::string(), std::string());
}

void CVeloraDoc::OnDccSendBegin(CDccEventRecord* pEvent)
{
    // For files we send, the address variables are left out; the two receive handlers below ask
    // for them.
    RaiseDccEvent(pEvent, "DCCSENDBEGIN", false);
}

void CVeloraDoc::OnDccSendEnd(CDccEventRecord* pEvent)
{
    RaiseDccEvent(pEvent, "DCCSENDEND", false);
}

void CVeloraDoc::OnDccReceiveBegin(CDccEventRecord* pEvent)
{
    RaiseDccEvent(pEvent, "DCCRECEIVEBEGIN", true);
}

void CVeloraDoc::OnDccReceiveEnd(CDccEventRecord* pEvent)
{
    RaiseDccEvent(pEvent, "DCCRECEIVEEND", true);
}
