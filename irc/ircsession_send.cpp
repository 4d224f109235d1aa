// The commands the session sends for its callers. Text arguments are encoded here, piece by
// piece, with the setting's wire encoding; names given as CWireBytes go out as they came.
#include "irc/ircparse.h"
#include "irc/ircsession.h"

namespace {

// The text of a message up to its first CR or LF: one line is one message.
std::string FirstLine(const std::string& text)
{
    // With no CR or LF, find_first_of gives npos and substr keeps the whole text. "hi\r\nquit"
    // gives "hi", so what follows the break can't go out as a command of its own.
    return text.substr(0, text.find_first_of("\r\n"));
}

} // namespace

// Takes one of three routes: a DCC chat name starts a chat, a channel or "0" goes to the server,
// and any other name only posts a local join event.
void CIrcSession::Join(const std::string& channel, const std::string& key)
{
    // An empty name or a session without an owner does nothing at all, not even an event.
    if (channel.empty() || !GetOwner())
        return;
    if (IsDccChatName(channel)) {
        // the DCC layer puts the nick on the wire itself
        StartDccChat(channel);
        return;
    }
    const std::string wire = WireOf(channel);
    // "0" isn't a channel name, but IRC takes "join 0" as leaving every channel, so it must reach
    // the server too.
    if (IsChannelTarget(channel) || channel == "0") {
        // The key is encoded apart from the channel. When it comes out empty its leading space is
        // left out as well: "join #a" against "join #a key".
        const std::string wireKey = WireOf(key);
        SendLine(CWireBytes("join " + wire + (wireKey.empty() ? std::string() : " " + wireKey) + "\r\n"));
        return;
    }
    // a nick: its private talk window opens here, nothing goes to the server
    PostEvent(IRCEV_JOIN, std::make_unique<CIrcJoinEvent>("", "", 0, 0, wire, ConvertWire(wire)));
}

void CIrcSession::Nick(const std::string& nick)
{
    // The test is made on the encoded nick, so a name that encodes to nothing sends no line.
    const std::string wire = WireOf(nick);
    if (wire.empty())
        return;
    SendLine(CWireBytes("nick " + wire + "\r\n"));
}

void CIrcSession::Quit(const std::string& message)
{
    // Set before the line goes out, so that whatever the send sets off already finds the session
    // quitting.
    m_bQuitting = TRUE;
    // The colon makes the rest of the line one parameter, so the message may hold spaces. An empty
    // message still sends "quit :".
    SendLine(CWireBytes("quit :" + WireOf(message) + "\r\n"));
}

// Returns 1 when the text was handed on, to the server or to the DCC layer, and 0 when target or
// text is empty. A server doesn't send a client's own message back to it, so the local copy is
// made here.
int CIrcSession::PrivMsg(const std::string& targetIn, const std::string& textIn)
{
    std::string target = targetIn;
    // Changes its argument in place, hence the copy of targetIn. Every later test and the event
    // use the changed name.
    DisplayToAlias(target);
    // This comes before the test for empty text, so the DCC route gets even an empty message.
    // Until the session is registered, every target takes this route.
    if (IsDccChatName(target) || !m_bRegistered) {
        SendDccChatMessage(target, textIn);
        return 1;
    }
    if (target.empty() || textIn.empty())
        return 0;
    const std::string text = FirstLine(textIn);
    // The line, the CTCP test and the event all use the cut text, so the caller sees just what was
    // sent.
    SendLine("privmsg " + target + " :" + text + "\r\n");
    // A CTCP text is handled as a request with an empty sender, in place of the plain message
    // event. Only one of the two happens for a message.
    if (IsCtcpText(text))
        OnCtcpRequest("", target, text, "");
    else
        PostEvent(IRCEV_PRIVMSG,
                  std::make_unique<CIrcMessageEvent>("", "", 0, target, "", text, IsChannelTarget(target)));
    return 1;
}

// Like PrivMsg, but with no DCC route, no test for registration and no CTCP handling. The event's
// third argument is 1 here and 0 there.
int CIrcSession::Notice(const std::string& targetIn, const std::string& textIn)
{
    std::string target = targetIn;
    DisplayToAlias(target);
    if (target.empty() || textIn.empty())
        return 0;
    const std::string text = FirstLine(textIn);
    SendLine("notice " + target + " :" + text + "\r\n");
    PostEvent(IRCEV_NOTICE, std::make_unique<CIrcMessageEvent>("", "", 1, target, "", text, IsChannelTarget(target)));
    return 1;
}

// Posts no event, so nothing is reported locally. The return value is the caller's only sign that
// the notice was sent.
bool CIrcSession::NoticeWithoutEcho(const std::string& targetIn, const std::string& text)
{
    std::string target = targetIn;
    DisplayToAlias(target);
    if (target.empty() || text.empty())
        return false;
    // The five calls make up one message, and only the last one ends it. Their order matters, and
    // no other send may come between them.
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
    // There is no return here: after the chat is closed, the code goes on to the event below,
    // which reports the part.
    if (IsDccChatName(channel))
        CloseDcc(channel);
    if (IsChannelTarget(channel)) {
        // A real channel posts no event here; only the command goes out.
        Part(EncodeWire(channel), comment);
        return;
    }
    // a private talk or DCC chat window closes here
    PostEvent(IRCEV_PART, std::make_unique<CIrcPartEvent>("", "", "", channel, "", 0));
}

void CIrcSession::Part(const CWireBytes& channel, const std::string& comment)
{
    if (channel.bytes.empty())
        return;
    // An empty comment drops its colon too: "part #a" against "part #a :bye".
    const std::string wireComment = WireOf(comment);
    SendLine(CWireBytes("part " + channel.bytes + (wireComment.empty() ? std::string() : " :" + wireComment) +
                        "\r\n"));
}

void CIrcSession::Topic(const std::string& channel, const std::string& topic)
{
    Topic(EncodeWire(channel), topic);
}

void CIrcSession::Topic(const CWireBytes& channel, const std::string& topic)
{
    // The colon stays even when the topic is empty. "topic #a :" clears the topic, while the form
    // without a colon, sent by AskTopic, asks for it.
    SendLine(CWireBytes("topic " + channel.bytes + " :" + WireOf(topic) + "\r\n"));
}

void CIrcSession::AskTopic(const std::string& channel)
{
    SendLine(CWireBytes("topic " + WireOf(channel) + "\r\n"));
}

void CIrcSession::Names(const std::string& channels)
{
    Names(EncodeWire(channels));
}

void CIrcSession::Names(const CWireBytes& channels)
{
    // An empty list sends the bare command, without a trailing space.
    SendLine(CWireBytes("names" + (channels.bytes.empty() ? std::string() : " " + channels.bytes) + "\r\n"));
}

void CIrcSession::List(const std::string& mask, const std::string& server)
{
    const std::string wireMask = WireOf(mask), wireServer = WireOf(server);
    std::string line = "list ";
    if (!wireMask.empty()) {
        line += " " + wireMask;
        // Parameters are told apart by position, so the server can only follow a mask. A server
        // given without a mask is left out.
        if (!wireServer.empty())
            line += " " + wireServer;
    }
    SendLine(CWireBytes(line + "\r\n"));
}

void CIrcSession::Invite(const std::string& nick, const std::string& channel)
{
    const std::string wireNick = WireOf(nick), wireChannel = WireOf(channel);
    // Both parameters are required, so if either encodes to nothing no line is sent.
    if (wireNick.empty() || wireChannel.empty())
        return;
    SendLine(CWireBytes("invite " + wireNick + " " + wireChannel + "\r\n"));
}

void CIrcSession::Kick(const std::string& channel, const std::string& nick, const std::string& comment)
{
    // Encoded first, because an empty comment must leave out its " :" as well.
    const std::string wireComment = WireOf(comment);
    SendLine(CWireBytes("kick " + WireOf(channel) + " " + WireOf(nick) +
                        (wireComment.empty() ? std::string() : " :" + wireComment) + "\r\n"));
}

void CIrcSession::Mode(const std::string& target, const std::string& modeText)
{
    Mode(EncodeWire(target), modeText);
}

void CIrcSession::Mode(const CWireBytes& target, const std::string& modeText)
{
    // Without mode text the line is just "mode" and the target, which asks for the current modes
    // instead of changing them.
    const std::string wireModes = WireOf(modeText);
    SendLine(CWireBytes("mode " + target.bytes + (wireModes.empty() ? std::string() : " " + wireModes) + "\r\n"));
}

// A null mask sends the bare command, and bOperatorsOnly then has no effect, since the "o" is only
// understood after a mask.
void CIrcSession::Who(const std::string* mask, BOOL bOperatorsOnly)
{
    SendLine("who");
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
    // No nick and an empty server leave nothing to ask about.
    if ((!nick || nick->empty()) && server && server->empty())
        return;
    SendLine("whois ");
    // The server, when there is one, goes before the nick: "whois srv bob".
    if (server && !server->empty()) {
        SendLine(*server);
        SendLine(" ");
    }
    SendLine((nick ? *nick : std::string()) + "\r\n");
}

void CIrcSession::Whowas(const std::string& nick, int count, const std::string& server)
{
    Whowas(EncodeWire(nick), count, server);
}

void CIrcSession::Whowas(const CWireBytes& nick, int count, const std::string& server)
{
    std::string line = "whowas " + nick.bytes;
    // A negative count drops both the count and the server, since the server must come third. For
    // "bob", 2 and "srv" the line is "whowas bob 2 srv"; with -1 it is "whowas bob". A count of 0
    // is still sent.
    if (count >= 0) {
        line += " " + std::to_string(count);
        const std::string wireServer = WireOf(server);
        if (!wireServer.empty())
            line += " " + wireServer;
    }
    SendLine(CWireBytes(line + "\r\n"));
}

void CIrcSession::Away(const std::string* text)
{
    // Null and empty text both give the bare "away", which ends the away state; any other text
    // sets it.
    const std::string wire = text ? WireOf(*text) : std::string();
    SendLine(CWireBytes("away" + (wire.empty() ? std::string() : " :" + wire) + "\r\n"));
}

void CIrcSession::Ison(const std::string& nicks)
{
    // May hold several nicks separated by spaces, encoded and sent as one parameter list.
    const std::string wire = WireOf(nicks);
    if (wire.empty())
        return;
    SendLine(CWireBytes("ison " + wire + "\r\n"));
}
