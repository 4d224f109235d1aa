// The commands the session sends for its callers and the handlers of the non-numeric
// commands it receives.
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "settings/strutil.h"
#include "irc/ircparse.h"
#include "irc/ircsession.h"
#include "res/stringids.h"
#include "res/stringtable.h"

namespace {

// Fills %1 and %2 of a string-table text by position.
std::string FillPositional(const std::string& text, const std::string& a1, const std::string& a2)
{
    std::string out;
    out.reserve(text.size() + a1.size() + a2.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The template is walked once and inserted text is not scanned again: "%1 by %2" with
        // "x%2" and "y" gives "x%2 by y". A % before another character, or at the very end, is
        // copied as it is.
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2')) {
            out += text[i + 1] == '1' ? a1 : a2;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The text of a message up to its first CR or LF: one line is one message.
std::string FirstLine(const std::string& text)
{
    // Without a CR or LF the search yields npos and substr keeps the whole text; "a\r\nb" gives
    // "a".
    return text.substr(0, text.find_first_of("\r\n"));
}

// Returns a reference, hence the static empty string for a missing parameter. Otherwise the result
// refers into params and holds just as long as params stays unchanged.
const std::string& ParamOr(const CStringArray& params, std::size_t i)
{
    static const std::string empty;
    return i < params.size() ? params[i] : empty;
}

} // namespace

bool CIrcSession::SenderIgnored(const std::string& nick, const std::string& address) const
{
    // Without settings nobody counts as ignored.
    const CSetting* s = GetSettings();
    return s && IsIgnored(nick, address, s->IgnoreMasks);
}

// ---- senders ----

void CIrcSession::Join(const std::string& channel, const std::string& key)
{
    // Without an owner nothing happens at all, not even a join line to the server.
    if (channel.empty() || !GetOwner())
        return;
    if (IsDccChatName(channel)) {
        StartDccChat(channel);
        return;
    }
    // "0" is no channel name but still has to reach the server: in IRC, JOIN 0 leaves all joined
    // channels. No event is posted for a channel here; OnJoin does that when the server's JOIN
    // arrives.
    if (IsChannelTarget(channel) || channel == "0") {
        SendLine("join " + channel + (key.empty() ? std::string() : " " + key) + "\r\n", TRUE);
        return;
    }
    // a nick: its private talk window opens here, nothing goes to the server
    PostEvent(IRCEV_JOIN, std::make_unique<CIrcJoinEvent>("", "", 0, 0, channel, ConvertWire(channel)));
}

void CIrcSession::Nick(const std::string& nick)
{
    if (nick.empty())
        return;
    SendLine("nick " + nick + "\r\n", TRUE);
}

void CIrcSession::Quit(const std::string& message)
{
    // Set before the line goes out, so whatever SendLine sets off already finds the session
    // quitting.
    m_bQuitting = TRUE;
    SendLine("quit :" + message + "\r\n", TRUE);
}

int CIrcSession::PrivMsg(const std::string& targetIn, const std::string& textIn)
{
    // DisplayToAlias changes its argument in place, so it works on a copy of the caller's name.
    std::string target = targetIn;
    DisplayToAlias(target);
    // This test comes before the one for empty input: until the session is registered, each text
    // goes to the DCC chat side, whatever its target, and the result is 1 even for an empty one.
    if (IsDccChatName(target) || !m_bRegistered) {
        SendDccChatMessage(target, textIn);
        return 1;
    }
    if (target.empty() || textIn.empty())
        return 0;
    const std::string text = FirstLine(textIn);
    SendLine("privmsg " + target + " :" + text + "\r\n");
    // The server does not send a user's own message back, so it is shown from here. The empty nick
    // marks it as the user's own; OnCtcpRequest relies on that to show the request without
    // answering it.
    if (IsCtcpText(text))
        OnCtcpRequest("", target, text, "");
    else
        PostEvent(IRCEV_PRIVMSG,
                  std::make_unique<CIrcMessageEvent>("", "", 0, target, "", text, IsChannelTarget(target)));
    return 1;
}

int CIrcSession::Notice(const std::string& targetIn, const std::string& textIn)
{
    // Unlike PrivMsg, this has no way into a DCC chat and does not ask whether the session is
    // registered. A CTCP text gets no special treatment either and is shown as an ordinary notice.
    std::string target = targetIn;
    DisplayToAlias(target);
    if (target.empty() || textIn.empty())
        return 0;
    const std::string text = FirstLine(textIn);
    SendLine("notice " + target + " :" + text + "\r\n");
    PostEvent(IRCEV_NOTICE, std::make_unique<CIrcMessageEvent>("", "", 1, target, "", text, IsChannelTarget(target)));
    return 1;
}

bool CIrcSession::SendNoticeRaw(const std::string& targetIn, const std::string& text)
{
    std::string target = targetIn;
    DisplayToAlias(target);
    if (target.empty() || text.empty())
        return false;
    // One line built from five calls, of which the last alone carries the CR LF, so their order
    // matters and no other SendLine may come between them. The text is not cut to its first line
    // as in Notice, and no event is posted.
    SendLine("notice ");
    SendLine(target);
    SendLine(" :");
    SendLine(text);
    SendLine("\r\n");
    return true;
}

void CIrcSession::Part(const std::string& channel, const std::string& comment)
{
    if (channel.empty())
        return;
    // There is no return after CloseDcc: a DCC chat runs on to the event at the end, which closes
    // its window.
    if (IsDccChatName(channel))
        CloseDcc(channel);
    // For a channel no event is posted here; OnPart posts it once the server confirms with its own
    // PART.
    if (IsChannelTarget(channel)) {
        SendLine("part " + channel + (comment.empty() ? std::string() : " :" + comment) + "\r\n", TRUE);
        return;
    }
    // a private talk or DCC chat window closes here
    PostEvent(IRCEV_PART, std::make_unique<CIrcPartEvent>("", "", "", channel, "", 0));
}

void CIrcSession::Topic(const std::string& channel, const std::string& topic)
{
    // The colon is sent even for an empty topic. In IRC "topic #c :" clears the topic, while
    // "topic #c" would merely ask for it.
    SendLine("topic " + channel + " :" + topic + "\r\n", TRUE);
}

void CIrcSession::Names(const std::string& channel)
{
    SendLine("names" + (channel.empty() ? std::string() : " " + channel) + "\r\n", TRUE);
}

void CIrcSession::List(const std::string& mask, const std::string& server)
{
    std::string line = "list ";
    if (!mask.empty()) {
        // The server is the second parameter of LIST. Sent without a mask it would be taken for
        // the mask, so it is dropped then.
        line += " " + mask;
        if (!server.empty())
            line += " " + server;
    }
    SendLine(line + "\r\n", TRUE);
}

void CIrcSession::Invite(const std::string& nick, const std::string& channel)
{
    if (nick.empty() || channel.empty())
        return;
    SendLine("invite " + nick + " " + channel + "\r\n", TRUE);
}

void CIrcSession::Kick(const std::string& channel, const std::string& nick, const std::string& comment)
{
    // The comment comes last and behind a colon, which lets it contain blanks.
    SendLine("kick " + channel + " " + nick + (comment.empty() ? std::string() : " :" + comment) + "\r\n", TRUE);
}

void CIrcSession::Mode(const std::string& target, const std::string& modeText)
{
    // An empty modeText makes this a query of the current modes. The text gets no colon, so that
    // "+o bob" reaches the server as two parameters.
    SendLine("mode " + target + (modeText.empty() ? std::string() : " " + modeText) + "\r\n", TRUE);
}

void CIrcSession::Who(const std::string* mask, BOOL bOperatorsOnly)
{
    SendLine("who");
    // A null mask sends a bare "who". The "o" is the parameter after the mask, so bOperatorsOnly
    // has no effect without one. The pieces form one line, ended by the last call.
    if (mask) {
        SendLine(" ");
        SendLine(*mask);
        if (bOperatorsOnly)
            SendLine(" o");
    }
    SendLine("\r\n");
}

void CIrcSession::Whois(const std::string* nick, const std::string* server)
{
    if (!nick && !server)
        return;
    if ((!nick || nick->empty()) && server && server->empty())
        return;
    SendLine("whois ");
    // The server goes before the nick, as IRC expects: nick "bob" and server "srv" give "whois srv
    // bob". A null or empty server is left out.
    if (server && !server->empty()) {
        SendLine(*server);
        SendLine(" ");
    }
    SendLine((nick ? *nick : std::string()) + "\r\n");
}

void CIrcSession::Whowas(const std::string& nick, int count, const std::string& server)
{
    std::string line = "whowas " + nick;
    // Parameters count by position, so a server can follow only a count. With 3 and "srv" the line
    // is "whowas bob 3 srv"; a negative count leaves both out, even when a server was given.
    if (count >= 0) {
        line += " " + std::to_string(count);
        if (!server.empty())
            line += " " + server;
    }
    SendLine(line + "\r\n", TRUE);
}

void CIrcSession::Away(const std::string* text)
{
    // Null and empty both send a bare "away", which in IRC takes the away mark off again.
    SendLine("away" + (text && !text->empty() ? " :" + *text : std::string()) + "\r\n", TRUE);
}

void CIrcSession::Ison(const std::string& nicks)
{
    if (nicks.empty())
        return;
    // The nicks arrive as one blank-separated string and go out without a colon, so the server
    // sees them as separate parameters.
    SendLine("ison " + nicks + "\r\n", TRUE);
}

// ---- received commands ----

int CIrcSession::OnPing(const std::string&, CStringArray& params)
{
    // Kept without its CR LF because the queue is searched for the line in this form; the line end
    // is added for sending.
    const std::string pong = "PONG " + (params.empty() ? std::string("yourself") : params[0]);
    // One answer waiting in the paced queue answers every repeat of its token. A full queue
    // refuses it anyway, so it is not searched then.
    if (HasRoomFor(pong.size()) && IsLineQueued(pong))
        return 0;
    SendLine(pong + "\r\n", TRUE);
    return 0;
}

int CIrcSession::OnJoin(const std::string& prefix, CStringArray& params)
{
    // The handlers below share this convention: -1 when parameters they need are missing, with
    // nothing posted, and 0 once the message is dealt with, even if it was ignored.
    if (params.empty())
        return -1;
    std::string nick, address;
    SplitUserAddress(prefix, nick, address);
    std::string channel = params[0];
    int op = 0, voice = 0;
    // The channel parameter may carry the joiner's modes behind a BEL byte: "#c", BEL, "ov" gives
    // op 1, voice 1 and channel "#c". The suffix has to be erased before the event is built, or it
    // would become part of both channel names.
    const std::size_t bel = channel.find('\x07');
    if (bel != std::string::npos) {
        const std::string flags = channel.substr(bel);
        op = flags.find('o') != std::string::npos;
        voice = flags.find('v') != std::string::npos;
        channel.erase(bel);
    }
    PostEvent(IRCEV_JOIN, std::make_unique<CIrcJoinEvent>(nick, address, voice, op, channel, ConvertWire(channel)));
    return 0;
}

int CIrcSession::OnMode(const std::string& prefix, CStringArray& params)
{
    if (params.empty())
        return -1;
    std::string nick, address;
    SplitUserAddress(prefix, nick, address);
    if (nick.empty())
        nick = prefix; // a server's mode change names the server
    // Joins the mode letters and their arguments with blanks: "#c", "+ov", "a", "b" gives "+ov a
    // b". The letters are taken as they came, the arguments are converted. With the target alone
    // the text stays empty.
    std::string modeText;
    if (params.size() > 1) {
        modeText = params[1];
        for (std::size_t i = 2; i < params.size(); ++i)
            modeText += " " + ConvertWire(params[i]);
    }
    PostEvent(IRCEV_MODE, std::make_unique<CIrcModeEvent>(nick, address, ConvertWire(params[0]), modeText, params[0]));
    return 0;
}

int CIrcSession::OnNick(const std::string& prefix, CStringArray& params)
{
    if (params.empty())
        return -1;
    std::string nick, address;
    SplitUserAddress(prefix, nick, address);
    const std::string newNick = ConvertWire(params[0]);
    // The own nick is updated before the event is posted, so a receiver that asks for it gets the
    // new one. The comparison ignores case by IRC's rules.
    if (IrcCompareNoCase(nick, m_strOwnNick) == 0)
        m_strOwnNick = newNick;
    // This event takes the address before the nick, the reverse of the other events here. The
    // arguments are all strings, so the compiler would not notice a swap.
    PostEvent(IRCEV_NICK, std::make_unique<CIrcNickEvent>(address, nick, newNick));
    return 0;
}

int CIrcSession::OnQuit(const std::string& prefix, CStringArray& params)
{
    if (params.empty())
        return -1;
    std::string nick, address;
    SplitUserAddress(prefix, nick, address);
    PostEvent(IRCEV_QUIT, std::make_unique<CIrcQuitEvent>(nick, address, ConvertWire(params[0])));
    return 0;
}

int CIrcSession::OnPart(const std::string& prefix, CStringArray& params)
{
    if (params.empty())
        return -1;
    std::string nick, address;
    SplitUserAddress(prefix, nick, address);
    // The channel goes in as received first and converted second, as in OnJoin; OnTopic passes the
    // two the other way round. A missing comment becomes an empty string.
    PostEvent(IRCEV_PART, std::make_unique<CIrcPartEvent>(nick, address, params[0], ConvertWire(params[0]),
                                                          ConvertWire(ParamOr(params, 1)), 0));
    return 0;
}

int CIrcSession::OnTopic(const std::string& prefix, CStringArray& params)
{
    if (params.empty())
        return -1;
    std::string nick, address;
    SplitUserAddress(prefix, nick, address);
    PostEvent(IRCEV_TOPIC, std::make_unique<CIrcTopicEvent>(nick, address, ConvertWire(params[0]), params[0],
                                                            ConvertWire(ParamOr(params, 1))));
    return 0;
}

int CIrcSession::OnInvite(const std::string& prefix, CStringArray& params)
{
    if (params.size() < 2)
        return -1;
    std::string nick, address;
    SplitUserAddress(prefix, nick, address);
    // Tested before the event, so an invite from an ignored sender leaves no trace. Joins, parts
    // and kicks are not filtered, as they change who is in a channel.
    if (SenderIgnored(nick, address))
        return 0;
    PostEvent(IRCEV_INVITE, std::make_unique<CIrcInviteEvent>(nick, address, ConvertWire(params[1]), params[1]));
    return 0;
}

int CIrcSession::OnKick(const std::string& prefix, CStringArray& params)
{
    if (params.size() < 2)
        return -1;
    std::string nick, address;
    SplitUserAddress(prefix, nick, address);
    // The message names the channel first and the kicked nick second, but the event takes the
    // kicked nick before the channel. nick and address are those of the one who kicked.
    PostEvent(IRCEV_KICK, std::make_unique<CIrcKickEvent>(nick, address, ConvertWire(params[1]),
                                                          ConvertWire(params[0]), params[0],
                                                          ConvertWire(ParamOr(params, 2))));
    return 0;
}

int CIrcSession::OnError(const std::string&, const std::string& paramText)
{
    PostText("ERROR: " + paramText + "\r\n");
    return 0;
}

int CIrcSession::OnKill(const std::string& prefix, CStringArray& params)
{
    if (params.empty())
        return -1;
    std::string nick, address;
    SplitUserAddress(prefix, nick, address);
    // %1 is the sender of the kill and %2 its reason; params[0], the nick that was killed, is not
    // shown.
    PostText(FillPositional(LoadString(IDS_KILLED_BY), nick, ConvertWire(ParamOr(params, 1))));
    return 0;
}

int CIrcSession::OnPrivMsg(const std::string& prefix, CStringArray& params)
{
    if (params.size() < 2)
        return -1;
    std::string nick, address;
    SplitUserAddress(prefix, nick, address);
    const std::string& rawTarget = params[0];
    const std::string text = ConvertWire(params[1]);
    // This has to come before the CTCP branch: an ignored sender then gets no automatic reply and
    // cannot bring up a DCC request.
    if (SenderIgnored(nick, address))
        return 0;
    if (IsCtcpText(text)) {
        OnCtcpRequest(nick, ConvertWire(rawTarget), text, address);
        return 0;
    }
    // Whether the target is a channel is decided on the name as received, not on the converted
    // one; the event carries both.
    PostEvent(IRCEV_PRIVMSG, std::make_unique<CIrcMessageEvent>(nick, address, 0, ConvertWire(rawTarget), rawTarget,
                                                                text, IsChannelTarget(rawTarget)));
    return 0;
}

int CIrcSession::OnNotice(const std::string& prefix, CStringArray& params)
{
    if (params.size() < 2)
        return -1;
    std::string nick, address;
    if (!prefix.empty()) {
        SplitUserAddress(prefix, nick, address);
        // A server's notice may have a prefix without a user part; the server's name then stands
        // in for the nick.
        if (nick.empty())
            nick = prefix;
    }
    if (SenderIgnored(nick, address))
        return 0;
    const std::string text = ConvertWire(params[1]);
    // A notice without a prefix has no sender to file it under, so it is shown as plain text,
    // before any look for CTCP.
    if (prefix.empty()) {
        PostText(text + "\r\n");
        return 0;
    }
    const std::string& rawTarget = params[0];
    // CTCP inside a notice is an answer and goes to OnCtcpReply, which sends nothing. Two clients
    // therefore cannot keep answering each other.
    if (IsCtcpText(text)) {
        OnCtcpReply(nick, ConvertWire(rawTarget), text, address);
        return 0;
    }
    PostEvent(IRCEV_NOTICE, std::make_unique<CIrcMessageEvent>(nick, address, 1, ConvertWire(rawTarget), rawTarget,
                                                               text, IsChannelTarget(rawTarget)));
    return 0;
}

// ---- DCC ----

void CIrcSession::PostDccChatMessage(const std::string& nick, const std::string& text)
{
    // The methods from here to OfferNetMeeting pass their arguments on unchanged and do not test
    // m_pDcc, so it must be set before one of them is called.
    m_pDcc->PostDccChatMessage(nick, text);
}

void CIrcSession::PostDccChatClosed(const std::string& nick)
{
    m_pDcc->PostDccChatClosed(nick);
}

void CIrcSession::OnDccRequest(const std::string& nick, const std::string& target, const std::string& args,
                               const std::string& address)
{
    m_pDcc->OnDccRequest(nick, target, args, address);
}

CDccWnd* CIrcSession::StartDccSend(const std::string& nick, const std::string& filePath)
{
    return m_pDcc->StartDccSend(nick, filePath);
}

CDccWnd* CIrcSession::FindDccByName(const std::string& name) const
{
    return m_pDcc->FindDccByName(name);
}

void CIrcSession::StartDccChat(const std::string& name)
{
    m_pDcc->StartDccChat(name);
}

void CIrcSession::SendDccChatMessage(const std::string& name, const std::string& text)
{
    m_pDcc->SendDccChatMessage(name, text);
}

void CIrcSession::CloseDcc(const std::string& name)
{
    m_pDcc->CloseDcc(name);
}

void CIrcSession::SetDccChatOptions(const std::string& name, BOOL bLfOnly, BOOL bRawReceive, BOOL bRawSend)
{
    m_pDcc->SetDccChatOptions(name, bLfOnly, bRawReceive, bRawSend);
}

void CIrcSession::OfferIPhone(const std::string& nick, int nPhase)
{
    m_pDcc->OfferIPhone(nick, nPhase);
}

void CIrcSession::OfferNetMeeting(const std::string& nick, int nPhase)
{
    m_pDcc->OfferNetMeeting(nick, nPhase);
}

BOOL CIrcSession::SendDccCtcp(const std::string& nick, const std::string& body)
{
    // Goes through PrivMsg, so the user also sees the request, by way of OnCtcpRequest with an
    // empty nick. The body must hold no CR or LF: PrivMsg cuts there and the closing 0x01 would be
    // lost.
    return PrivMsg(nick, "\x01" + body + "\x01") == 1;
}

void CIrcSession::PostDccText(const std::string& text)
{
    PostText(text);
}

HWND__* CIrcSession::GetDccEventWindow()
{
    // GetOwner decides whether there is a window; the stored handle is not handed out without an
    // owner.
    return GetOwner() ? m_hOwner : nullptr;
}

BOOL CIrcSession::GetDccOptions(CDccOptions& options)
{
    const CSetting* s = GetSettings();
    if (!s)
        return FALSE;
    // The resume switch comes from the setting list, not from the settings of this session;
    // without a list it is off. When FALSE is returned above, options has not been touched.
    GetDccOptionsOf(*s, m_pSettingList && m_pSettingList->UseDCCRESUME, options);
    return TRUE;
}

void CIrcSession::SetDccIgnore()
{
    // Writes straight into the session's settings and turns off both kinds of DCC request
    // together; without settings nothing changes.
    if (CSetting* s = GetSettings()) {
        s->IgnoreCTCPDCCSEND = 1;
        s->IgnoreCTCPDCCCHAT = 1;
    }
}

DWORD CIrcSession::GetDccLocalAddress()
{
    // Without a socket the answer is 0, whatever address is still stored from before.
    return m_pSocket ? m_dwLocalAddress : 0;
}

std::string CIrcSession::GetDccOwnNick()
{
    return m_strOwnNick;
}
