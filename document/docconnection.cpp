// A connection's life (link up, registration, rejoin and auto-join) and the notify watch.
#include "document/veloradoc.h"

#include <algorithm>
#include <vector>

#include "irc/ircevent.h"
#include "irc/ircsession.h"
#include "platform/sound.h"
#include "res/textformat.h"
#include "script/interp/scripttext.h"
#include "settings/setting.h"
#include "settings/strutil.h"

namespace {

// How long a poll's reply may be late, beyond the poll period, before the poll is given up.
constexpr UINT kIsonReplyMarginMs = 10000;
// "ison " + nicks + CR LF within the 512 bytes of an IRC line.
constexpr std::size_t kMaxIsonNickBytes = 512 - 7;

// Polling needs a setting, the switch, a period other than 0 and at least one watched nick; a null
// setting counts as off.
bool NotifyIsOn(const CSetting* pSetting)
{
    return pSetting && pSetting->NotifyList.bUseNotify && pSetting->NotifyList.nFrequency != 0 &&
           !pSetting->NotifyList.m_entries.IsEmpty();
}

// Runs of blanks and blanks at either end leave no empty pieces: " a  b " gives "a" and "b".
CStringArray SplitBlanks(const std::string& text)
{
    CStringArray pieces;
    SplitStringToArray(text, pieces, " ");
    std::erase_if(pieces, [](const std::string& p) { return p.empty(); });
    return pieces;
}

} // namespace

// Resets what belonged to the previous link before any script runs: the users, the channel mode
// lists and the windows. Scripts are then reloaded, and only after that are the CONNECT handlers
// looked up, so the reloaded ones are found.
void CVeloraDoc::OnConnect()
{
    m_users.RemoveAll();
    m_strChanModesList.clear();
    m_strChanModesAlways.clear();
    m_strChanModesSet.clear();
    // The loop walks a copy and checks each window against the list before using it, so it does
    // not depend on the list staying unchanged. DCC chats are left alone because they run directly
    // between the two clients, not through the server.
    const std::vector<CChannel*> windows(m_channels.begin(), m_channels.end());
    for (CChannel* pChannel : windows)
        if (m_channels.Contains(pChannel) && !pChannel->IsDccChat() && !pChannel->IsConsole())
            m_channels.RemoveChannel(pChannel, nullptr);
    UpdateAllViews<VH_WINDOWS_RESET>();
    // The scripts' /init lines may close the document.
    CLoopScope scope;
    scope.Watch(kLoopDocument, HostLife());
    ReloadScripts();
    if (scope.IsGone())
        return;
    CScriptEventHandlerList handlers;
    m_events.FindHandlers("CONNECT", handlers);
    // The two lists run in parallel: the command and service of one handler share a position. Both
    // are filled before the first command runs.
    CStringList lines, services;
    for (const ScriptEventHandlerPtr& h : handlers) {
        lines.push_back(h->command);
        services.push_back(h->service);
    }
    ExecuteCommandLists(lines, services);
}

void CVeloraDoc::OnRegistered(CIrcNickEvent* pEvent, CSetting* pSetting)
{
    if (!pEvent)
        return;
    m_strNick = pEvent->GetNewNick();
    // Each window change may run CHANGECHANNEL lines that close the document or delete the
    // setting.
    CLoopScope scope;
    scope.Watch(kLoopDocument, HostLife());
    if (pSetting)
        scope.Watch(kLoopSetting, pSetting->Life());
    // To be called after each step that can run scripts, before pSetting or a member is used
    // again. A deleted setting only nulls pSetting and the work goes on without keys; the result
    // is true only when the document itself is gone.
    const auto gone = [&] {
        if (scope.Gone() & kLoopSetting)
            pSetting = nullptr;
        return (scope.Gone() & kLoopDocument) != 0;
    };
    SetCurrentChannel(GetConsoleChannel());
    if (gone())
        return;
    UpdateTitle();
    // A copy, so changes to the member during the joins disturb neither this loop nor the
    // duplicate test further down.
    const CStringList rejoin = m_rejoinChannels;
    for (const std::string& name : rejoin) {
        std::string key;
        if (pSetting)
            pSetting->ChannelDB.GetKey(name, key);
        JoinChannels(name, key);
        if (gone())
            return;
    }
    if (pSetting && !pSetting->AutoJoinChannel.empty()) {
        // The entries are split into a local array, so the loop can finish even if a join deletes
        // the setting.
        CStringArray entries;
        SplitStringToArray(pSetting->AutoJoinChannel, entries, "\r\n");
        for (const std::string& entry : entries) {
            if (entry.empty())
                continue;
            // The alias is resolved on a copy, used for the duplicate test and the key lookup;
            // JoinChannels gets the entry as written. A channel already rejoined above is skipped.
            std::string network = entry;
            ResolveChannelAlias(network);
            if (std::find(rejoin.begin(), rejoin.end(), network) != rejoin.end())
                continue;
            std::string key;
            if (pSetting)
                pSetting->ChannelDB.GetKey(network, key);
            JoinChannels(entry, key);
            if (gone())
                return;
        }
    }
    StartNotify();
}

// Forgets a poll left half answered, so that late replies are not counted towards the next one.
void CVeloraDoc::StartNotify()
{
    m_bIsonPending = 0;
    m_nIsonReplies = 0;
    m_strIsonReplies.clear();
    RestartNotify();
}

void CVeloraDoc::SendIson()
{
    const CSetting* pSetting = GetSettings();
    if (!pSetting)
        return;
    // Called while a poll waits: its reply did not come within the period and the margin.
    m_bIsonPending = 0;
    m_nIsonReplies = 0;
    m_strIsonReplies.clear();
    CStringArray chunks(1);
    CStringList asked;
    for (const CNotifyEntry& entry : pSetting->NotifyList.m_entries) {
        const std::string nick = entry.m_strNotifyNick + " ";
        // A nick of 9 bytes takes 10 with its blank: 50 of them make 500, and the 51st would make
        // 510, over the limit of 505, so it opens a new chunk. The test for an empty chunk keeps
        // an overlong nick from leaving an empty one behind.
        if (!chunks.back().empty() && chunks.back().size() + nick.size() > kMaxIsonNickBytes)
            chunks.emplace_back();
        chunks.back() += nick;
        asked.push_back(entry.m_strNotifyNick);
    }
    if (chunks.front().empty() || !m_pSession || !m_pSession->IsConnected())
        return;
    // The poll is recorded before anything is sent, so a reply finds the number of chunks and the
    // nicks asked. The nicks are kept apart from the setting's list, which may change before the
    // answer.
    m_bIsonPending = 1;
    m_nIsonReplies = static_cast<int>(chunks.size());
    m_isonAsked = asked;
    for (const std::string& chunk : chunks)
        m_pSession->Ison(chunk);
    // With a period of 60000 ms the timer is set to 70000. If it expires before the replies are
    // in, the next SendIson drops this poll.
    if (m_pFrame && NotifyIsOn(pSetting))
        m_pFrame->StartDocumentTimer(static_cast<UINT>(pSetting->NotifyList.nFrequency) + kIsonReplyMarginMs);
}

// A reply without nicks passes as the poll's, since that is what the server sends when nobody
// asked about is online.
bool CVeloraDoc::IsPollReply(const std::string& replyText) const
{
    for (const std::string& nick : SplitBlanks(replyText)) {
        const bool wasAsked = std::any_of(m_isonAsked.begin(), m_isonAsked.end(),
                                          [&](const std::string& a) { return IrcCompareNoCase(a, nick) == 0; });
        if (!wasAsked)
            return false;
    }
    return true;
}

void CVeloraDoc::OnIsonReply(CIrcIsonEvent* pEvent, CSetting* pSetting)
{
    if (!pEvent)
        return;
    // A user's own ISON may be answered while a poll waits: only a reply naming nothing but
    // the polled nicks is the poll's.
    if (m_bIsonPending && IsPollReply(pEvent->GetReplyText())) {
        m_strIsonReplies += " " + pEvent->GetReplyText();
        // One reply is due for each chunk, so with three chunks the first two are only collected.
        // Evaluating them singly would report the nicks of the other chunks as offline.
        if (--m_nIsonReplies > 0)
            return;
        CIrcIsonEvent merged(TrimScriptText(m_strIsonReplies));
        m_strIsonReplies.clear();
        OnNotifyResult(&merged, pSetting);
        return;
    }
    const std::string& nicks = pEvent->GetReplyText();
    const std::string text = nicks.empty() ? std::string("No one you requested is on now.\r\n")
                                           : FormatText("Following people are on: %s\r\n", {nicks});
    CDisplayLine line(GetConsoleChannel(), DL_ISON, text, DL_ORDINARY);
    AddLine(line);
}

// Compares the merged reply with each entry's stored state and reports only the changes: a console
// line first, then the script event, then the optional WHOIS and sound.
void CVeloraDoc::OnNotifyResult(CIrcIsonEvent* pEvent, CSetting* pSetting)
{
    m_bIsonPending = 0;
    m_nIsonReplies = 0;
    if (!pEvent)
        return;
    const CStringArray online = SplitBlanks(pEvent->GetReplyText());
    if (pSetting) {
        // Nicks only: a script run by an event may change the list meanwhile.
        std::vector<std::string> watched;
        for (const CNotifyEntry& entry : pSetting->NotifyList.m_entries)
            watched.push_back(entry.m_strNotifyNick);
        for (const std::string& nick : watched) {
            // Looked up afresh on each pass, because an event script may have removed the entry or
            // moved it. For the same reason everything needed after the script is copied from the
            // entry beforehand.
            CNotifyEntry* pEntry = pSetting->NotifyList.FindNick(nick);
            if (!pEntry)
                continue;
            const bool on = std::any_of(online.begin(), online.end(),
                                        [&](const std::string& n) { return IrcCompareNoCase(n, nick) == 0; });
            if (on == (pEntry->m_bOnline != 0))
                continue;
            // Stored before the line and the script, so the same change is not reported again if
            // either leads back here.
            pEntry->m_bOnline = on ? 1 : 0;
            const bool whois = on && pEntry->m_bExecWhois;
            const std::string sound = pEntry->m_strWaveFilePath;
            const std::string word = on ? "NOTIFY" : "UNOTIFY";
            CDisplayLine line(GetConsoleChannel(), DL_NOTIFY,
                              FormatText(on ? "*** %s is ON IRC\r\n" : "*** %s is OFF IRC\r\n", {nick}), DL_ORDINARY);
            AddLine(line);
            m_vars.SetGlobal("$nick", nick);
            SetUserVariables(*pEvent);
            m_vars.SetGlobal("$event", word);
            // On false nothing more of the document or the setting is touched, and no timer is
            // started.
            if (!FireScriptEvent(word, nick, pEvent->GetUserHost(), std::string(), std::string(), pSetting))
                return;
            if (whois && m_pSession && m_pSession->IsConnected())
                m_pSession->Whois(&nick, nullptr);
            if (!sound.empty())
                if (CSoundSink* pSound = GetSoundSink())
                    pSound->PlaySoundFile(sound, SND_NOTIFY);
            if (!pSetting)
                break;
        }
    }
    // The next poll comes one plain period after the replies, without the margin. If pSetting was
    // nulled during an event, NotifyIsOn is false and no timer starts.
    if (m_pFrame && NotifyIsOn(pSetting))
        m_pFrame->StartDocumentTimer(static_cast<UINT>(pSetting->NotifyList.nFrequency));
}
