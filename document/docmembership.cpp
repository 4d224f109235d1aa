// Who is where: NICK, JOIN, PART, QUIT, KICK, MODE, TOPIC, NAMES and INVITE.
#include "document/veloradoc.h"

#include <vector>

#include "irc/ircevent.h"
#include "irc/ircsession.h"
#include "res/stringids.h"
#include "res/textformat.h"
#include "script/interp/scripttext.h"
#include "settings/setting.h"
#include "settings/strutil.h"

namespace {

// The text after the first blank, trimmed.
std::string AfterFirstBlank(const std::string& text)
{
    // Given "+v alice bob" this returns "alice bob". A text without a blank gives an empty string,
    // not the text itself, so a mode line without parameters leaves the caller's value empty.
    const std::size_t blank = text.find(' ');
    return blank == std::string::npos ? std::string() : TrimScriptText(text.substr(blank + 1));
}

// Empty pieces are dropped because ApplyModeLetters finds parameters by index, and a doubled blank
// would otherwise shift every later parameter by one.
CStringArray SplitPieces(const std::string& text)
{
    CStringArray pieces;
    SplitStringToArray(text, pieces, " ");
    std::erase_if(pieces, [](const std::string& p) { return p.empty(); });
    return pieces;
}

} // namespace

// Handles our own renames, those of other users, and the first nick of a connection. The script
// event runs first: a false result ends the method with m_strNick, the user list and the windows
// unchanged.
void CVeloraDoc::OnNickChange(CIrcNickEvent* pEvent, CSetting* pSetting)
{
    if (!pEvent)
        return;
    const std::string oldNick = pEvent->GetOldNick();
    const std::string newNick = pEvent->GetNewNick();
    m_vars.ClearEventVariables();
    m_vars.SetGlobal("$nick", newNick);
    m_vars.SetGlobal("$oldnick", oldNick);
    m_vars.SetGlobal("$fulladdress", newNick + "!" + pEvent->GetUserHost());
    m_vars.SetGlobal("$address", pEvent->GetUserHost());
    m_vars.SetGlobal("$event", "NICK");
    if (!newNick.empty() &&
        !FireScriptEvent("NICK", oldNick, pEvent->GetUserHost(), std::string(), std::string(), pSetting))
        return;
    // With neither an old nick nor a nick of our own there is nothing to rename. This is the
    // moment of registration, and OnRegistered takes over.
    if (oldNick.empty() && m_strNick.empty()) {
        OnRegistered(pEvent, pSetting);
        return;
    }
    const std::string text = FormatString(IDS_NICK_CHANGED, {oldNick, newNick});
    // m_strNick must change before the window loop below, which compares it with the new nick to
    // recognise our own rename.
    if (!m_strNick.empty() && IrcCompareNoCase(oldNick, m_strNick) == 0) {
        m_strNick = newNick;
        CDisplayLine line(GetConsoleChannel(), DL_NICK, text, DL_HIDEABLE);
        AddLine(line);
        UpdateTitle();
    }
    m_users.RenameUser(oldNick, newNick);
    // The loop walks a copy because adding lines and updating views can close windows and change
    // m_channels. Each copied pointer is therefore looked up with Contains before it is used, and
    // again after the view update.
    const std::vector<CChannel*> windows(m_channels.begin(), m_channels.end());
    for (CChannel* pChannel : windows) {
        if (!m_channels.Contains(pChannel) || !pChannel->IsActive() || pChannel->IsConsole())
            continue;
        bool show = false;
        if (pChannel->HasMember(oldNick)) {
            pChannel->RenameMember(oldNick, newNick);
            show = true;
        }
        // A private window carries the nick of the other person as its name, so it has to follow
        // the rename or later messages from the new nick would not find it.
        if (IrcCompareNoCase(pChannel->GetName(), oldNick) == 0) {
            CChannel* pOther = m_channels.Find(newNick);
            // Names are the lookup key, so two windows must not share one. If a window "bob"
            // already exists when "al" becomes "bob", the old one turns into "0bob" and the
            // renamed one takes "bob". The second test keeps a window from being prefixed when the
            // new nick already finds that same window, as in a change of letter case.
            if (pOther && pOther != pChannel)
                pOther->m_strName = "0" + pOther->m_strName;
            pChannel->m_strName = newNick;
            if (pChannel == m_pCurrentChannel)
                UpdateTitle();
            UpdateAllViews<VH_CHANNEL_SET>(nullptr);
            show = true;
        }
        // m_strNick already holds the new nick if the rename was ours, so our own change is shown
        // in every active window other than the console, even one whose member list lacks us.
        if (!m_strNick.empty() && IrcCompareNoCase(m_strNick, newNick) == 0)
            show = true;
        if (show && m_channels.Contains(pChannel)) {
            CDisplayLine line(pChannel, DL_NICK, text, DL_HIDEABLE);
            AddLine(line);
            CMemberHint hint(oldNick, pChannel, MEMBER_RENAMED, newNick);
            UpdateAllViews<VH_MEMBER>(&hint);
        }
    }
}

// Three cases meet here: another user joins, we join, or a window is opened locally with no nick.
// The first only touches the member list, while the other two open a window and make it current.
void CVeloraDoc::OnJoin(CIrcJoinEvent* pEvent, CSetting* pSetting)
{
    if (!pEvent)
        return;
    const std::string nick = pEvent->GetNick();
    const std::string channel = pEvent->GetChannel();
    SetEventVariables(*pEvent, "JOIN", nick, channel);
    if (!nick.empty() && !FireScriptEvent("JOIN", nick, pEvent->GetUserHost(), std::string(), channel, pSetting))
        return;

    CChannel* pChannel = nullptr;
    // An empty nick counts as "not other", so a locally opened window takes the same branch as our
    // own join.
    const bool other = !nick.empty() && IrcCompareNoCase(nick, GetOwnNick()) != 0;
    if (other) {
        pChannel = m_channels.Find(channel, pEvent->GetRawChannel(), FIND_ACTIVE_ONLY);
        if (pChannel) {
            m_channels.AddMember(pChannel, nick);
            if (pEvent->IsOperator())
                pChannel->SetOperator(nick, 1);
        }
        // Without an active window for the channel the hint names the console, so the views are
        // told of the join even though no member list changed.
        CChannel* pTarget = pChannel ? pChannel : GetConsoleChannel();
        CMemberHint joined(nick, pTarget, MEMBER_JOINED);
        UpdateAllViews<VH_MEMBER>(&joined);
        if (pEvent->IsOperator()) {
            CMemberHint op(nick, pTarget, MEMBER_OPPED);
            UpdateAllViews<VH_MEMBER>(&op);
        }
    } else if (!channel.empty()) {
        // The window must exist before it can be made current, and the mode request and the member
        // entry below both need the pointer it returns.
        pChannel = OpenChannelWindow(channel, pEvent->GetRawChannel(), 1);
        // Switching windows may take the settings object away, so its life is noted beforehand and
        // pSetting is dropped if it has ended. With a null pSetting the reference is empty and
        // pSetting stays null either way.
        const CLifeRef setting = pSetting ? CLifeRef(pSetting->Life()) : CLifeRef();
        if (!SetCurrentChannel(pChannel))
            return;
        if (!setting.IsAlive())
            pSetting = nullptr;
        // The switch can also close the new window. From here on a null pChannel means "no
        // window", and the text goes to the console under the channel name from the event.
        if (!m_channels.Contains(pChannel))
            pChannel = nullptr;
        // The mode text is empty, which in IRC asks for the current modes instead of setting any.
        if (pChannel && IsChannelNameStrict(channel) && m_pSession)
            SendChannelMode(pChannel, std::string());
        // A window opened here has no nick to add.
        if (pChannel && !nick.empty())
            m_channels.AddMember(pChannel, nick);
    }
    // Opening the console itself is not worth a line. The window work above has already been done
    // by then.
    if (EqualNoCase(channel, "*Console*"))
        return;
    std::string place = pChannel ? pChannel->GetName() : channel;
    GetDisplayName(place);
    std::string text;
    if (!nick.empty()) {
        const std::string who = pSetting && pSetting->EventSwitch.bJOINShowUserHost
                                    ? FormatText("%s(%s)", {nick, pEvent->GetUserHost()})
                                    : nick;
        std::string where = place;
        // The flags are added to the place, not to the nick: an operator with voice gives "#c
        // (+ov)", an operator alone "#c (+o)". Without either the place stays bare.
        if (pEvent->IsOperator() || pEvent->IsVoice())
            where = FormatText("%s (+%s%s)",
                               {place, pEvent->IsOperator() ? "o" : "", pEvent->IsVoice() ? "v" : ""});
        text = FormatString(IDS_JOINED, {who, where});
    } else {
        text = FormatString(IDS_TALKING_TO, {place});
    }
    CDisplayLine line(pChannel ? pChannel : GetConsoleChannel(), DL_JOIN, text, DL_HIDEABLE);
    AddLine(line);
}

// When another user leaves, one member is removed; when we leave, the whole window goes. An empty
// nick is treated like our own and closes the window without printing a line.
void CVeloraDoc::OnPart(CIrcPartEvent* pEvent, CSetting* pSetting)
{
    if (!pEvent)
        return;
    const std::string nick = pEvent->GetNick();
    const std::string channel = pEvent->GetChannel();
    // The script event is raised only while some window other than the console is current. The
    // rest of the method runs regardless.
    if (m_pCurrentChannel && !m_pCurrentChannel->IsConsole()) {
        SetEventVariables(*pEvent, "PART", nick, channel);
        m_vars.SetGlobal("$comment", pEvent->GetComment());
        if (!nick.empty() &&
            !FireScriptEvent("PART", nick, pEvent->GetUserHost(), std::string(), channel, pSetting))
            return;
    }
    // A local part reports a lost connection to the person named by nick, not a channel being
    // left, so the method stops before any channel is searched or removed.
    if (pEvent->IsLocal()) {
        AddLineToTarget(nick, FormatString(IDS_LOST_CONNECTION, {nick}), DL_ORDINARY);
        return;
    }
    CChannel* pChannel = m_channels.Find(channel, pEvent->GetRawChannel(), FIND_ACTIVE_ONLY);
    const bool other = !nick.empty() && IrcCompareNoCase(nick, GetOwnNick()) != 0;
    if (other) {
        if (pChannel) {
            m_channels.RemoveMember(pChannel, nick);
            CMemberHint left(nick, pChannel, MEMBER_LEFT);
            UpdateAllViews<VH_MEMBER>(&left);
        }
    } else if (pChannel) {
        // Taken before RemoveChannel, because afterwards the pointer may name a window that is
        // gone and the current channel may have changed.
        const bool wasCurrent = pChannel == m_pCurrentChannel;
        if (m_channels.RemoveChannel(pChannel, pSetting))
            UpdateAllViews<VH_CHANNEL_SET>(nullptr);
        // Our current window has gone, so the console takes its place. If that fails the method
        // must end without touching further members.
        if (wasCurrent && !JoinConsole())
            return;
    }
    if (nick.empty())
        return;
    // The window may have been removed just above or closed by a view update. Only the list can
    // tell, so the pointer is tested with Contains and not dereferenced.
    if (pChannel && !m_channels.Contains(pChannel))
        pChannel = nullptr;
    std::string place = pChannel ? pChannel->GetName() : channel;
    GetDisplayName(place);
    const std::string text = pEvent->GetComment().empty()
                                 ? FormatString(IDS_LEFT, {nick, place})
                                 : FormatString(IDS_LEFT_WITH_COMMENT, {nick, place, pEvent->GetComment()});
    CDisplayLine line(pChannel ? pChannel : GetConsoleChannel(), DL_PART, text, DL_HIDEABLE);
    AddLine(line);
}

// For another user this removes the nick from each window that has it. For our own quit it also
// notes the channels to rejoin, closes the windows, disconnects and resets the state, in that
// order.
void CVeloraDoc::OnQuit(CIrcQuitEvent* pEvent, CSetting* pSetting)
{
    if (!pEvent)
        return;
    const std::string nick = pEvent->GetNick();
    m_vars.ClearEventVariables();
    m_vars.SetGlobal("$nick", nick);
    m_vars.SetGlobal("$reason", pEvent->GetMessage());
    SetUserVariables(*pEvent);
    m_vars.SetGlobal("$event", "QUIT");
    if (!nick.empty() &&
        !FireScriptEvent("QUIT", nick, pEvent->GetUserHost(), std::string(), std::string(), pSetting))
        return;
    const std::string text = FormatString(IDS_QUIT, {nick, pEvent->GetMessage()});
    const bool own = IrcCompareNoCase(nick, GetOwnNick()) == 0;
    if (own) {
        // Our nick has to be saved here since m_strNick is cleared at the end of the method. The
        // rejoin list is emptied at the same time so that it holds only the channels open at this
        // quit.
        m_strQuitNick = GetOwnNick();
        m_rejoinChannels.clear();
    }
    // With this setting on, the windows and their text stay after the quit. The channels are still
    // noted for rejoining.
    const bool keep = pSetting && pSetting->EventSwitch.bCONNECTDontRemoveBufferOnClose;
    const std::vector<CChannel*> windows(m_channels.begin(), m_channels.end());
    for (CChannel* pChannel : windows) {
        if (!m_channels.Contains(pChannel))
            continue;
        if (!own) {
            if (!pChannel->HasMember(nick))
                continue;
            // Removing the member comes first, then the line, then the hint. Adding the line can
            // close the window, so the hint is sent only if the window is still listed.
            m_channels.RemoveMember(pChannel, nick);
            CDisplayLine line(pChannel, DL_QUIT, text, DL_HIDEABLE);
            AddLine(line);
            if (!m_channels.Contains(pChannel))
                continue;
            CMemberHint left(nick, pChannel, MEMBER_LEFT);
            UpdateAllViews<VH_MEMBER>(&left);
        } else if (!pChannel->IsDccChat()) {
            // The name is noted before RemoveChannel, when the window can still be read. Inactive
            // windows and the console are skipped because there is no channel to rejoin for them.
            if (pChannel->IsActive() && !pChannel->IsConsole())
                m_rejoinChannels.push_back(pChannel->GetName());
            if (!keep) {
                m_channels.RemoveChannel(pChannel, pSetting);
                if (pSetting)
                    pSetting->SaveChannelDB();
            }
        }
    }
    if (!own)
        return;
    UpdateAllViews<VH_CHANNEL_SET>(nullptr);
    // JoinConsole can end the life of the settings, so they are watched across the call and not
    // written to afterwards if they are gone.
    const CLifeRef setting = pSetting ? CLifeRef(pSetting->Life()) : CLifeRef();
    // DCC chats run apart from the server connection and were left open by the loop. If one is
    // current, the user stays in it.
    if (m_pCurrentChannel && !m_pCurrentChannel->IsDccChat() && !JoinConsole())
        return;
    if (!setting.IsAlive())
        pSetting = nullptr;
    if (m_pSession)
        m_pSession->Disconnect();
    if (pSetting)
        pSetting->Connected = 0;
    // An empty m_strNick is how OnNickChange and OnServerError recognise that we are not
    // registered, so it must be cleared before the next connection starts.
    m_strNick.clear();
    SetConnectionState(DOCSTATE_DISCONNECTED);
}

// The person kicked, not the one who kicked, decides which branch runs. Another user loses one
// member entry, while being kicked ourselves closes the window.
void CVeloraDoc::OnKick(CIrcKickEvent* pEvent, CSetting* pSetting)
{
    if (!pEvent)
        return;
    const std::string nick = pEvent->GetNick();
    const std::string kicked = pEvent->GetKickedNick();
    const std::string channel = pEvent->GetChannel();
    SetEventVariables(*pEvent, "KICK", nick, channel);
    m_vars.SetGlobal("$kickednick", kicked);
    m_vars.SetGlobal("$reason", pEvent->GetComment());
    if (!nick.empty() && !FireScriptEvent("KICK", nick, pEvent->GetUserHost(), std::string(), channel, pSetting))
        return;
    CChannel* pChannel = m_channels.Find(channel, pEvent->GetRawChannel(), FIND_ACTIVE_ONLY);
    // The display name is worked out while the window still exists, so the message keeps it even
    // after our own window has been removed.
    std::string place = pChannel ? pChannel->GetName() : channel;
    GetDisplayName(place);
    std::string text;
    if (IrcCompareNoCase(kicked, GetOwnNick()) != 0) {
        text = FormatText("%s was kicked off from %s by %s (%s)\r\n", {kicked, place, nick, pEvent->GetComment()});
        if (pChannel) {
            m_channels.RemoveMember(pChannel, kicked);
            CMemberHint left(kicked, pChannel, MEMBER_LEFT);
            UpdateAllViews<VH_MEMBER>(&left);
        }
    } else {
        text = FormatText("You were kicked off from %s by %s (%s)\r\n", {place, nick, pEvent->GetComment()});
        if (pChannel) {
            // As in OnPart, this is read before the removal. The console is opened only if the
            // closed window was the one in view.
            const bool wasCurrent = pChannel == m_pCurrentChannel;
            if (m_channels.RemoveChannel(pChannel, pSetting))
                UpdateAllViews<VH_CHANNEL_SET>(nullptr);
            if (wasCurrent && !JoinConsole())
                return;
        }
    }
    // After our own kick the window is normally gone, and the line then goes to the console.
    if (pChannel && !m_channels.Contains(pChannel))
        pChannel = nullptr;
    CDisplayLine line(pChannel ? pChannel : GetConsoleChannel(), DL_KICK, text, DL_ORDINARY);
    AddLine(line);
}

// Applies a mode change to pChannel, which must not be null. It also fills in the event word and
// the nick lists for OnMode. The word is overwritten by each b, v or o handled, so "+ov alice bob"
// ends as "VOICE".
void CVeloraDoc::ApplyModeLetters(CChannel* pChannel, const std::string& modeText, std::string& word,
                                  std::string& opText, std::string& voiceText)
{
    const CStringArray pieces = SplitPieces(modeText);
    const bool serverClasses = !m_strChanModesList.empty() || !m_strChanModesAlways.empty() ||
                               !m_strChanModesSet.empty();
    const auto takesParameter = [&](char c, char sign) {
        if (!serverClasses)
            return c == 'e' || c == 'I';
        // List modes and "always" modes use up a parameter with either sign; the third class does
        // so only when it is set.
        if (m_strChanModesList.find(c) != std::string::npos || m_strChanModesAlways.find(c) != std::string::npos)
            return true;
        return sign == '+' && m_strChanModesSet.find(c) != std::string::npos;
    };
    // p is the index of the next unused parameter. For "+ov alice bob", o takes piece 1, v moves p
    // to 3, and the outer loop ends. For "+o alice -v bob", p is 2 after the first group, so the
    // next group read is "-v" with its parameter at 3.
    std::size_t p = 1;
    char sign = 0;
    for (std::size_t piece = 0; piece < pieces.size();) {
        const std::string& s = pieces[piece];
        // A piece that does not start with a sign is skipped whole and changes nothing.
        if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
            for (char c : s) {
                const bool plus = sign == '+';
                if (c == '+' || c == '-') {
                    sign = c;
                } else if (c == 'b') {
                    word = plus ? "BAN" : "UNBAN";
                    // The whole text after the first blank is stored, not just the mask that
                    // belongs to this letter. With "+bb a b" the variable holds "a b".
                    m_vars.SetGlobal("$banmask", AfterFirstBlank(modeText));
                    ++p;
                } else if (c == 'v') {
                    word = plus ? "VOICE" : "DEVOICE";
                    voiceText = AfterFirstBlank(modeText);
                    ++p;
                } else if (c == 'o') {
                    // A missing parameter leaves the operator state, the word and the list alone.
                    // p still moves on, so the letters after it count the same way.
                    if (p < pieces.size()) {
                        pChannel->SetOperator(pieces[p], plus ? 1 : 0);
                        word = plus ? "OP" : "DEOP";
                        opText += pieces[p] + " ";
                        CMemberHint hint(pieces[p], pChannel, plus ? MEMBER_OPPED : MEMBER_DEOPPED);
                        UpdateAllViews<VH_MEMBER>(&hint);
                    }
                    ++p;
                } else if (c == 'k') {
                    if (!plus)
                        pChannel->m_strKey.clear();
                    else if (p < pieces.size())
                        pChannel->m_strKey = pieces[p];
                    // Removing a key uses up a parameter as well, unlike removing a limit below.
                    // In "-ko abc bob" the nick for o is therefore "bob".
                    ++p;
                } else if (c == 'l') {
                    if (!plus) {
                        pChannel->m_strLimit.clear();
                    } else {
                        if (p < pieces.size())
                            pChannel->m_strLimit = pieces[p];
                        ++p;
                    }
                } else if (takesParameter(c, sign)) {
                    // The parameter is stepped over without being stored, which keeps the
                    // following letters lined up with theirs.
                    ++p;
                } else if (c == 'e' || c == 'I' || c == 'O') {
                    // list modes the server did not class: nothing kept, nothing taken
                } else if (plus) {
                    // Letters come before the first blank, and anything after it is left in place.
                    // Adding m to "nt 5" gives "ntm 5", and a letter already present is not added
                    // twice.
                    std::string& modes = pChannel->m_strModes;
                    const std::size_t blank = modes.find(' ');
                    const std::string head = blank == std::string::npos ? modes : modes.substr(0, blank);
                    if (head.find(c) == std::string::npos)
                        modes.insert(blank == std::string::npos ? modes.size() : blank, 1, c);
                } else {
                    const std::size_t at = pChannel->m_strModes.find(c);
                    if (at != std::string::npos)
                        pChannel->m_strModes.erase(at, 1);
                }
                // A hint receiver may have run a command line that closed the window.
                if (!m_channels.Contains(pChannel) || !pChannel->IsActive())
                    return;
            }
        }
        // p now points just past the parameters of this group, which is where the next group of
        // signs must start.
        piece = p;
        ++p;
    }
}

// Unlike the join, part and topic handlers, this one applies the change first and raises the
// script event last, because the event word is known only once the letters have been read. The
// result of the event is ignored.
void CVeloraDoc::OnMode(CIrcModeEvent* pEvent)
{
    if (!pEvent)
        return;
    std::string target = pEvent->GetTarget();
    const std::string modeText = pEvent->GetModeText();
    const std::string nick = pEvent->GetNick();
    CChannel* pChannel = m_channels.Find(target, pEvent->GetRawTarget(), FIND_ACTIVE_ONLY);
    std::string place = pChannel ? pChannel->GetName() : target;
    GetDisplayName(place);
    std::string word = "MODE";
    m_vars.ClearEventVariables();
    m_vars.SetGlobal("$nick", nick);
    m_vars.SetGlobal("$chan", target);
    m_vars.SetGlobal("$mode", modeText);
    SetUserVariables(*pEvent);
    // A bare "+" means no modes are set and gives no line of its own. If a nick made the change in
    // an open channel, the text is replaced below and shown even so.
    std::string text = EqualNoCase(modeText, "+") ? std::string() : FormatString(IDS_MODE_IS, {place, modeText});
    std::string opText, voiceText;
    if (pChannel) {
        if (!nick.empty())
            text = FormatString(IDS_NEW_MODE, {place, nick}) + modeText + "\r\n";
        ApplyModeLetters(pChannel, modeText, word, opText, voiceText);
        // Contains is asked first because a view hint may have closed the window while the letters
        // were applied.
        if (m_channels.Contains(pChannel) && pChannel == m_pCurrentChannel)
            UpdateTitle();
        if (!m_channels.Contains(pChannel))
            pChannel = nullptr;
    } else {
        // No active window matched the target, so the event is raised as USERMODE. For our own
        // nick the target is emptied too, and the script event then carries no channel.
        word = "USERMODE";
        if (IrcCompareNoCase(target, GetOwnNick()) == 0) {
            text = FormatString(IDS_OWN_MODE, {modeText});
            target.clear();
        }
    }
    if (!text.empty()) {
        CDisplayLine line(pChannel ? pChannel : GetConsoleChannel(), DL_MODE, text, DL_ORDINARY);
        AddLine(line);
    }
    // opText was built with a blank after each nick, so "alice bob " is trimmed to "alice bob".
    // The variable is not set at all when no operator changed.
    if (!opText.empty())
        m_vars.SetGlobal("$opnick", TrimScriptText(opText));
    if (!voiceText.empty())
        m_vars.SetGlobal("$vnick", TrimScriptText(voiceText));
    m_vars.SetGlobal("$event", word);
    FireScriptEvent(word, nick, pEvent->GetUserHost(), std::string(), target);
}

// An empty nick means the server is only stating the current topic. No script event is raised
// then, and the line uses the "topic is" wording.
void CVeloraDoc::OnTopic(CIrcTopicEvent* pEvent)
{
    if (!pEvent)
        return;
    const std::string nick = pEvent->GetNick();
    const std::string channel = pEvent->GetChannel();
    SetEventVariables(*pEvent, "TOPIC", nick, channel);
    m_vars.SetGlobal("$topic", pEvent->GetTopic());
    // This runs before SetTopic, so a false result leaves the stored topic as it was.
    if (!nick.empty() && !FireScriptEvent("TOPIC", nick, pEvent->GetUserHost(), std::string(), channel))
        return;
    CChannel* pChannel = m_channels.Find(channel, pEvent->GetRawChannel(), FIND_ACTIVE_ONLY);
    if (pChannel) {
        pChannel->SetTopic(pEvent->GetTopic());
        if (pChannel == m_pCurrentChannel)
            UpdateTitle();
    }
    std::string place = pChannel ? pChannel->GetName() : channel;
    GetDisplayName(place);
    const std::string text = nick.empty() ? FormatString(IDS_TOPIC_IS, {place, pEvent->GetTopic()})
                                          : FormatString(IDS_NEW_TOPIC, {place, nick}) + pEvent->GetTopic() + "\r\n";
    CDisplayLine line(pChannel ? pChannel : GetConsoleChannel(), DL_TOPIC, text, DL_ORDINARY);
    AddLine(line);
}

void CVeloraDoc::OnNames(CIrcNamesEvent* pEvent, CSetting* pSetting)
{
    if (!pEvent)
        return;
    CChannel* pChannel = m_channels.Find(pEvent->GetChannel(), pEvent->GetRawChannel(), FIND_ACTIVE_ONLY);
    if (pChannel) {
        // IsNewList is passed along so that the channel can tell the start of a listing from its
        // continuation.
        pChannel->AddMembers(pEvent->GetNames(), &m_users, pEvent->IsNewList());
        UpdateAllViews<VH_MEMBER_SYNC>(pChannel);
        if (!m_channels.Contains(pChannel))
            pChannel = nullptr;
    }
    if (pChannel && pChannel->IsNamesPending()) {
        // Cleared before anything is sent, so the stored modes are restored at most once for each
        // pending listing.
        pChannel->SetNamesPending(0);
        const CStringList& members = pChannel->GetMemberList();
        std::string mode, key;
        // Modes are restored only if the first entry of the list is our own nick marked "@", since
        // setting them needs operator rights. Both the stored mode and the stored key must also be
        // read with a result of 0.
        if (pSetting && !members.empty() && IrcCompareNoCase(members.front(), "@" + GetOwnNick()) == 0 &&
            pSetting->ChannelDB.GetMode(pChannel->GetName(), mode) == 0 &&
            pSetting->ChannelDB.GetKey(pChannel->GetName(), key) == 0) {
            // Sent as they are: a key any operator set must never be read as script text.
            std::string modeText;
            // A stored "+" stands for no modes and is left out. With "+nt" and the key "abc" the
            // text becomes "+nt +k abc"; with "+" and the same key it is "+k abc".
            if (!EqualNoCase(mode, "+"))
                modeText = mode;
            if (!key.empty())
                modeText += (modeText.empty() ? "+k " : " +k ") + key;
            if (!modeText.empty())
                SendChannelMode(pChannel, modeText);
        }
    }
    std::string place = pChannel ? pChannel->GetName() : pEvent->GetChannel();
    GetDisplayName(place);
    CDisplayLine line(pChannel ? pChannel : GetConsoleChannel(), DL_NAMES,
                      FormatString(IDS_NAMES, {place, pEvent->GetNames()}), DL_ORDINARY);
    AddLine(line);
}

// Sends nothing unless a window for the channel and a session both exist. The server is given the
// wire name, which need not be the name the window shows.
void CVeloraDoc::SendNames(const std::string& channel)
{
    CChannel* pChannel = m_channels.Find(channel);
    if (pChannel && m_pSession)
        m_pSession->Names(GetWireChannelName(pChannel));
}

void CVeloraDoc::OnInvite(CIrcInviteEvent* pEvent, CSetting* pSetting)
{
    if (!pEvent)
        return;
    const std::string nick = pEvent->GetNick();
    const std::string channel = pEvent->GetChannel();
    SetEventVariables(*pEvent, "INVITE", nick, channel);
    if (!nick.empty() &&
        !FireScriptEvent("INVITE", nick, pEvent->GetUserHost(), std::string(), channel, pSetting))
        return;
    // One channel only: a list or a DCC chat name in an invitation is shown, never acted on.
    if (pSetting && pSetting->EventSwitch.bINVITEAutoJoin && channel != "0" && IsChannelName(channel) &&
        channel.find(',') == std::string::npos) {
        // The join may destroy the document, so its life is watched and the method returns before
        // touching a member if it has ended. "0" was excluded above because in IRC joining "0"
        // means leaving all channels.
        CLoopScope scope;
        scope.Watch(kLoopDocument, HostLife());
        JoinChannels(channel, std::string());
        if (scope.IsGone())
            return;
    }
    std::string display = channel;
    GetDisplayName(display);
    // Keeps the display form of the name, not the one received, and does so whether or not the
    // channel was joined automatically.
    m_strInvitedChannel = display;
    CDisplayLine line(GetConsoleChannel(), DL_INVITE, FormatString(IDS_INVITED, {nick, display}), DL_BOLD);
    AddLine(line);
}
