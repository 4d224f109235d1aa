// The handlers of the non-numeric commands the session receives, the table that finds them, and
// the parse of one received line.
#include "settings/setting.h"
#include "settings/strutil.h"
#include "irc/ircparse.h"
#include "irc/ircsession.h"
#include "res/stringids.h"
#include "res/textformat.h"

namespace {

// Turns one received line into events for the frame. ParseLine splits the line, decodes the prefix
// and copies the parameters as received, then hands them to the numeric path or to a handler from
// the command table. A handler checks its parameter count, converts what is to be displayed, and
// often passes the raw channel name along so that later commands can send it back byte for byte.
// It returns 0 when the line is dealt with, even if silently dropped, and -1 to have ParseLine
// show it as not understood.
const std::string& ParamOr(const CStringArray& params, std::size_t i)
{
    static const std::string empty;
    return i < params.size() ? params[i] : empty;
}

} // namespace

// Without a setting there are no masks, so nobody is ignored.
bool CIrcSession::SenderIgnored(const std::string& nick, const std::string& address) const
{
    const CSetting* s = GetSettings();
    return s && IsIgnored(nick, address, s->IgnoreMasks);
}

int CIrcSession::OnPing(const CReceivedLine& line)
{
    const std::string pong = "PONG " + (line.params.empty() ? std::string("yourself") : line.params[0]);
    // One answer waiting in the paced queue answers every repeat of its token. A full queue
    // refuses it anyway, so it is not searched then.
    if (HasRoomFor(pong.size()) && IsLineQueued(pong))
        return 0;
    // The token is still in wire form, so it goes out as CWireBytes. As a std::string it would be
    // encoded as Shift-JIS text, and the server could get back a different token than it sent.
    SendLine(CWireBytes(pong + "\r\n"));
    return 0;
}

int CIrcSession::OnJoin(const CReceivedLine& line)
{
    if (line.params.empty())
        return -1;
    std::string nick, address;
    SplitUserAddress(line.prefix, nick, address);
    std::string channel = line.params[0];
    int op = 0, voice = 0;
    // A server may append the joiner's modes to the channel after a BEL. "#a\x07o" gives flags
    // "\x07o", so op is 1, voice is 0 and the channel becomes "#a". The flags are copied before
    // the erase, which must come before the event so that the BEL never becomes part of the
    // channel name.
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

int CIrcSession::OnMode(const CReceivedLine& line)
{
    if (line.params.empty())
        return -1;
    std::string nick, address;
    SplitUserAddress(line.prefix, nick, address);
    if (nick.empty())
        nick = line.prefix; // a server's mode change names the server
    std::string modeText;
    if (line.params.size() > 1) {
        // The mode letters are taken as received and only their arguments are converted: "+o" and
        // "bob" become "+o bob". With a channel alone the text stays empty.
        modeText = line.params[1];
        for (std::size_t i = 2; i < line.params.size(); ++i)
            modeText += " " + ConvertWire(line.params[i]);
    }
    PostEvent(IRCEV_MODE, std::make_unique<CIrcModeEvent>(nick, address, ConvertWire(line.params[0]), modeText, line.params[0]));
    return 0;
}

int CIrcSession::OnNick(const CReceivedLine& line)
{
    if (line.params.empty())
        return -1;
    std::string nick, address;
    SplitUserAddress(line.prefix, nick, address);
    const std::string newNick = ConvertWire(line.params[0]);
    // The prefix holds the old nick, so it is compared before m_strOwnNick is replaced. With the
    // own nick "bob", a line from "Bob" changing to "rob" is ours too, since case is ignored. The
    // new nick is stored before the event is posted, so whoever handles the event already finds it
    // in GetOwnNick.
    if (IrcCompareNoCase(nick, m_strOwnNick) == 0)
        m_strOwnNick = newNick;
    PostEvent(IRCEV_NICK, std::make_unique<CIrcNickEvent>(address, nick, newNick));
    return 0;
}

int CIrcSession::OnQuit(const CReceivedLine& line)
{
    if (line.params.empty())
        return -1;
    std::string nick, address;
    SplitUserAddress(line.prefix, nick, address);
    PostEvent(IRCEV_QUIT, std::make_unique<CIrcQuitEvent>(nick, address, ConvertWire(line.params[0])));
    return 0;
}

int CIrcSession::OnPart(const CReceivedLine& line)
{
    if (line.params.empty())
        return -1;
    std::string nick, address;
    SplitUserAddress(line.prefix, nick, address);
    // A PART without a comment is normal; ParamOr then supplies an empty one.
    PostEvent(IRCEV_PART, std::make_unique<CIrcPartEvent>(nick, address, line.params[0], ConvertWire(line.params[0]),
                                                          ConvertWire(ParamOr(line.params, 1)), 0));
    return 0;
}

int CIrcSession::OnTopic(const CReceivedLine& line)
{
    if (line.params.empty())
        return -1;
    std::string nick, address;
    SplitUserAddress(line.prefix, nick, address);
    PostEvent(IRCEV_TOPIC, std::make_unique<CIrcTopicEvent>(nick, address, ConvertWire(line.params[0]), line.params[0],
                                                            ConvertWire(ParamOr(line.params, 1))));
    return 0;
}

int CIrcSession::OnInvite(const CReceivedLine& line)
{
    if (line.params.size() < 2)
        return -1;
    std::string nick, address;
    SplitUserAddress(line.prefix, nick, address);
    // An ignored sender gives 0, not -1, or the dropped invitation would still appear as a line
    // not understood.
    if (SenderIgnored(nick, address))
        return 0;
    PostEvent(IRCEV_INVITE, std::make_unique<CIrcInviteEvent>(nick, address, ConvertWire(line.params[1]), line.params[1]));
    return 0;
}

int CIrcSession::OnKick(const CReceivedLine& line)
{
    if (line.params.size() < 2)
        return -1;
    std::string nick, address;
    SplitUserAddress(line.prefix, nick, address);
    // The parameters are channel, kicked nick and comment, while nick and address here belong to
    // the one who kicked.
    PostEvent(IRCEV_KICK, std::make_unique<CIrcKickEvent>(nick, address, ConvertWire(line.params[1]),
                                                          ConvertWire(line.params[0]), line.params[0],
                                                          ConvertWire(ParamOr(line.params, 2))));
    return 0;
}

int CIrcSession::OnError(const CReceivedLine& line)
{
    // Takes everything after the command, so the message is kept whole however it was split into
    // parameters. DecodeWire decodes it even when the setting's SJIS switch is on.
    PostText("ERROR: " + DecodeWire(line.paramText) + "\r\n");
    return 0;
}

int CIrcSession::OnKill(const CReceivedLine& line)
{
    if (line.params.empty())
        return -1;
    std::string nick, address;
    SplitUserAddress(line.prefix, nick, address);
    PostText(FormatString(IDS_KILLED_BY, {nick, ConvertWire(ParamOr(line.params, 1))}));
    return 0;
}

int CIrcSession::OnPrivMsg(const CReceivedLine& line)
{
    if (line.params.size() < 2)
        return -1;
    std::string nick, address;
    SplitUserAddress(line.prefix, nick, address);
    const std::string& rawTarget = line.params[0];
    const std::string text = ConvertWire(line.params[1]);
    if (SenderIgnored(nick, address))
        return 0;
    // CTCP is told apart on the converted text and leaves here, so a request never reaches the
    // frame as an ordinary message.
    if (IsCtcpText(text)) {
        OnCtcpRequest(nick, ConvertWire(rawTarget), text, address);
        return 0;
    }
    // The 0 here and the 1 in OnNotice tell the two kinds apart in the record they share.
    PostEvent(IRCEV_PRIVMSG, std::make_unique<CIrcMessageEvent>(nick, address, 0, ConvertWire(rawTarget), rawTarget,
                                                                text, IsChannelTarget(rawTarget)));
    return 0;
}

int CIrcSession::OnNotice(const CReceivedLine& line)
{
    if (line.params.size() < 2)
        return -1;
    std::string nick, address;
    // A notice may come without a prefix, for example before registration is complete. Nick and
    // address then stay empty, and the text is shown as plain text below, before the CTCP test, as
    // there would be no nick to attribute a reply to.
    if (!line.prefix.empty()) {
        SplitUserAddress(line.prefix, nick, address);
        if (nick.empty())
            nick = line.prefix;
    }
    if (SenderIgnored(nick, address))
        return 0;
    const std::string text = ConvertWire(line.params[1]);
    if (line.prefix.empty()) {
        PostText(text + "\r\n");
        return 0;
    }
    const std::string& rawTarget = line.params[0];
    if (IsCtcpText(text)) {
        OnCtcpReply(nick, ConvertWire(rawTarget), text, address);
        return 0;
    }
    PostEvent(IRCEV_NOTICE, std::make_unique<CIrcMessageEvent>(nick, address, 1, ConvertWire(rawTarget), rawTarget,
                                                               text, IsChannelTarget(rawTarget)));
    return 0;
}

int CIrcSession::OnPong(const CReceivedLine&)
{
    return 0; // the answer to our keep-alive: understood, nothing to show
}

int CIrcSession::DispatchCommand(std::string_view command, const CReceivedLine& line)
{
    using Handler = int (CIrcSession::*)(const CReceivedLine&);
    // Servers send the words in either case; a word not here is shown as not understood.
    static const std::pair<std::string_view, Handler> kCommands[] = {
        {"privmsg", &CIrcSession::OnPrivMsg}, {"notice", &CIrcSession::OnNotice}, {"ping", &CIrcSession::OnPing},
        {"pong", &CIrcSession::OnPong},       {"join", &CIrcSession::OnJoin},     {"part", &CIrcSession::OnPart},
        {"quit", &CIrcSession::OnQuit},       {"nick", &CIrcSession::OnNick},     {"mode", &CIrcSession::OnMode},
        {"topic", &CIrcSession::OnTopic},     {"kick", &CIrcSession::OnKick},     {"invite", &CIrcSession::OnInvite},
        {"kill", &CIrcSession::OnKill},       {"error", &CIrcSession::OnError},
    };
    for (const auto& [word, handler] : kCommands)
        if (WordIsNoCase(command, word))
            return (this->*handler)(line);
    return -1;
}

int CIrcSession::DispatchNumericLine(std::string_view command, const CIrcLineParts& parts, const std::string& prefix,
                                     CStringArray& params)
{
    // The first character was a digit, but the whole word may still be no numeric; such a line is
    // shown as not understood.
    const int value = NumericValue(command);
    if (value < 0)
        return -1;
    // The general event is posted before the numeric's own handling, so the frame gets it ahead of
    // any event that handling posts.
    PostEvent(IRCEV_NUMERIC,
              std::make_unique<CIrcNumericEvent>("", "", std::string(command), DecodeWire(parts.paramText)));
    return ::DispatchNumeric(*this, value, prefix, params);
}

void CIrcSession::ShowUnparsed(std::string_view line)
{
    PostText("??? : " + ConvertWire(line) + "\r\n");
}

void CIrcSession::ParseLine(const char* data, std::size_t length)
{
    if (!data || length == 0)
        return;
    const std::string_view line(data, length);
    // The parts, prefix and parameters of the previous line keep their storage. A line parsed
    // while another one's handler runs (a nested event loop) gets storage of its own.
    struct DepthGuard
    {
        // Holds a reference to m_nParseDepth, which the initializer has already raised, and lowers
        // it on every way out, the early return for a line that cannot be split included. A missed
        // decrement would make all later lines count as nested.
        int& depth;
        ~DepthGuard() { --depth; }
    } guard{++m_nParseDepth};
    // Depth 1 uses the members and depth 2 or more the locals. The outer handler still holds
    // references to m_prefix and m_params, so a nested line written there would change its data
    // under it.
    const bool nested = m_nParseDepth > 1;
    CIrcLineParts localParts;
    std::string localPrefix;
    CStringArray localParams;
    CIrcLineParts& parts = nested ? localParts : m_lineParts;
    if (!SplitIrcLine(line, parts)) {
        ShowUnparsed(line);
        return;
    }
    std::string& prefix = nested ? localPrefix : m_prefix;
    prefix.clear();
    if (parts.bHasPrefix) {
        // Each piece is decoded by a call of its own, so a Japanese shift sequence left open in
        // the nick cannot run on into the user or host. Joined again they form the full prefix
        // that the handlers pass to SplitUserAddress.
        if (ConvertsWire()) {
            prefix = DecodeWire(parts.prefixNick);
            prefix += DecodeWire(parts.prefixUser);
            prefix += DecodeWire(parts.prefixHost);
        } else {
            prefix.append(parts.prefixNick).append(parts.prefixUser).append(parts.prefixHost);
        }
    }
    CStringArray& params = nested ? localParams : m_params;
    // The size must match this line exactly, because the handlers test it: after a line with three
    // parameters, one with a single parameter must leave size 1 and no old entries. Assigning into
    // the strings that remain reuses their storage.
    params.resize(parts.params.size());
    for (std::size_t i = 0; i < params.size(); ++i)
        params[i].assign(parts.params[i]);

    // The first character is read without a check, so SplitIrcLine may succeed only with a command
    // that is not empty.
    const std::string_view cmd = parts.command;
    // A command starting with a digit is a numeric reply, whatever follows.
    const int result = cmd[0] >= '0' && cmd[0] <= '9' ? DispatchNumericLine(cmd, parts, prefix, params)
                                                      : DispatchCommand(cmd, {prefix, params, parts.paramText});
    // The view still points into the caller's buffer, which must therefore stay unchanged until
    // the handler has returned, even if a nested event loop ran meanwhile.
    if (result != 0)
        ShowUnparsed(line);
}
