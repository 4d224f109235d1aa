// The commands that talk to the server or to other users: messages, CTCP requests and replies,
// channel commands, DCC offers, connecting, and the ignore, notify and CTCP switches of the
// setting. They hand names and texts to the document's senders, which do the wire work.
#include <climits>
#include <ctime>

#include "irc/ircsession.h"
#include "script/interp/commandcontext.h"
#include "script/scripthost.h"
#include "script/interp/scripttext.h"
#include "settings/setting.h"
#include "settings/strutil.h"

namespace {

// The pieces from `from` on, one blank between them; an empty first piece leaves no blank.
std::string JoinPieces(const CStringArray& list, std::size_t from)
{
    std::string s;
    for (std::size_t i = from; i < list.size(); ++i) {
        // The test is on the text so far, so all leading empty pieces vanish, while later ones
        // keep their blank: "", "a", "", "b" gives "a" and "b" with two blanks between.
        if (s.empty())
            s = list[i];
        else
            s += ' ' + list[i];
    }
    return s;
}

bool StartsWithSign(const std::string& s)
{
    return !s.empty() && (s[0] == '+' || s[0] == '-');
}

// Target and framed message of /ctcp and /ctcpreply; false without an argument.
bool MakeCtcpRequest(const CStringArray& list, std::time_t now, std::string& target, std::string& message)
{
    if (list.empty())
        return false;
    std::string kind = "version";
    std::string text;
    // A single argument is the target of a version request. With two or more, the kind comes
    // first, then the target, then the text.
    if (list.size() == 1) {
        target = list[0];
    } else {
        kind = list[0];
        target = list[1];
        text = JoinPieces(list, 2);
    }
    std::string body;
    if (EqualNoCase(kind, "version")) {
        body = "VERSION";
    } else if (EqualNoCase(kind, "userinfo")) {
        body = "USERINFO";
    } else if (EqualNoCase(kind, "time")) {
        body = "TIME";
    } else if (EqualNoCase(kind, "action")) {
        // Of the kinds handled here only an action carries the text; the others leave out the
        // words after the target.
        body = "ACTION " + text;
    } else if (EqualNoCase(kind, "ping")) {
        std::tm local{};
        localtime_r(&now, &local);
        // The ping carries the seconds since local midnight: 13:05:09 gives (13 * 60 + 5) * 60 + 9
        // = 47109.
        body = "PING " + std::to_string((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec);
    } else if (EqualNoCase(kind, "clientinfo")) {
        body = "CLIENTINFO";
    } else {
        // An unknown kind is sent as it was typed, its case kept.
        body = kind;
    }
    // CTCP marks its messages by a byte 0x01 at both ends; without them the text would read as
    // plain talk.
    message = "\x01" + body + "\x01";
    return true;
}

// The port of /server: digits only, an empty one is 0; false for anything else.
bool ParsePort(const std::string& text, int& port)
{
    // Wider than an int so that one more digit fits before the clamp: 2147483647 * 10 + 9 is
    // 21474836479. As the clamp follows each digit, a text of any length stays in range. The
    // caller's port is left alone on false.
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        // Saturated: the connect refuses it instead of the number wrapping round.
        value = value * 10 + (c - '0');
        if (value > INT_MAX)
            value = INT_MAX;
    }
    port = static_cast<int>(value);
    return true;
}

// "on" 1, "off" 0, anything else -1.
int OnOff(const std::string& word)
{
    if (EqualNoCase(word, "on"))
        return 1;
    if (EqualNoCase(word, "off"))
        return 0;
    return -1;
}

} // namespace

int CCommandContext::CmdCtcp(CStringArray& list)
{
    CollectArguments(list);
    std::string target, message;
    // The document's clock is preferred and the system's is the fallback; the time matters for a
    // ping alone.
    if (!MakeCtcpRequest(list, m_pDocument ? m_pDocument->GetLocalTime() : std::time(nullptr), target, message))
        return SCRIPT_ERROR;
    // A well-formed command without a document sends nothing and still succeeds; most senders
    // below keep to this.
    if (m_pDocument)
        m_pDocument->SendTextToTargets(target, message, FALSE);
    return SCRIPT_OK;
}

int CCommandContext::CmdCtcpReply(CStringArray& list)
{
    CollectArguments(list);
    std::string target, message;
    if (!MakeCtcpRequest(list, m_pDocument ? m_pDocument->GetLocalTime() : std::time(nullptr), target, message))
        return SCRIPT_ERROR;
    // The frame is built as for /ctcp but goes out as a notice through the session, which CTCP
    // expects of a reply.
    if (CIrcSession* session = m_pDocument ? m_pDocument->GetSession() : nullptr)
        session->NoticeWithoutEcho(target, message);
    return SCRIPT_OK;
}

int CCommandContext::CmdPrivmsg(CStringArray& list)
{
    CollectArguments(list);
    if (list.empty())
        return SCRIPT_ERROR;
    // A target alone is accepted and gives the sender an empty text.
    if (m_pDocument)
        m_pDocument->SendTextToTargets(list[0], JoinPieces(list, 1), FALSE);
    return SCRIPT_OK;
}

int CCommandContext::CmdNotice(CStringArray& list)
{
    CollectArguments(list);
    if (list.empty())
        return SCRIPT_ERROR;
    if (m_pDocument)
        m_pDocument->SendNotice(list[0], JoinPieces(list, 1));
    return SCRIPT_OK;
}

int CCommandContext::CmdMode(CStringArray& list)
{
    CollectArguments(list);
    std::string target = m_strCurrentChannel;
    std::string modes;
    if (!list.empty()) {
        // A leading sign means that no target was given: "+o bob" goes whole to the current
        // channel, while "#a +o bob" sends "+o bob" to "#a". Without arguments the current channel
        // goes out with empty modes.
        if (StartsWithSign(list[0])) {
            modes = JoinPieces(list, 0);
        } else {
            target = list[0];
            modes = JoinPieces(list, 1);
        }
    }
    if (m_pDocument)
        m_pDocument->SendMode(target, modes);
    return SCRIPT_OK;
}

int CCommandContext::CmdInvite(CStringArray& list)
{
    CollectArguments(list);
    if (list.empty())
        return SCRIPT_ERROR;
    // The current channel stands in for a missing second argument; words after the second are
    // ignored.
    if (m_pDocument)
        m_pDocument->SendInvite(list[0], list.size() > 1 ? list[1] : m_strCurrentChannel);
    return SCRIPT_OK;
}

int CCommandContext::CmdKick(CStringArray& list)
{
    CollectArguments(list);
    // The first two arguments are required, while the reason from the third on may be empty.
    if (list.size() < 2)
        return SCRIPT_ERROR;
    if (m_pDocument)
        m_pDocument->SendKick(list[0], list[1], JoinPieces(list, 2));
    return SCRIPT_OK;
}

int CCommandContext::CmdTopic(CStringArray& list)
{
    CollectArguments(list);
    // Without arguments the current channel is sent with an empty topic text. This is settled
    // before the setting is needed for aliases.
    if (list.empty()) {
        if (m_pDocument)
            m_pDocument->SendTopic(m_strCurrentChannel, std::string());
        return SCRIPT_OK;
    }
    const CSetting* setting = m_pDocument ? m_pDocument->GetSettings() : nullptr;
    if (!setting)
        return SCRIPT_ERROR;
    // The alias step must come before the channel test, or an alias could not name the target.
    setting->ResolveChannelAlias(list[0]);
    // "#a new text" sends "new text" to "#a". When the first word is no channel it belongs to the
    // topic, so the join starts at 0 and the current channel is used.
    if (IsChannelName(list[0]))
        m_pDocument->SendTopic(list[0], JoinPieces(list, 1));
    else
        m_pDocument->SendTopic(m_strCurrentChannel, JoinPieces(list, 0));
    return SCRIPT_OK;
}

int CCommandContext::CmdDcc(CStringArray& list)
{
    // The tokens are read one by one here, as the kind decides how the rest is taken; the list is
    // filled only for the kinds other than send.
    list.clear();
    if (NextToken() == SCRIPT_NO_TOKEN)
        return SCRIPT_ERROR;
    // Copied because the next NextToken() overwrites m_strToken.
    const std::string kind = m_strToken;
    CIrcSession* session = m_pDocument ? m_pDocument->GetSession() : nullptr;
    if (EqualNoCase(kind, "send")) {
        // Nick and file are read only as far as given; the send dialog asks for what is missing.
        std::string nick, file;
        if (NextToken() != SCRIPT_NO_TOKEN) {
            nick = m_strToken;
            if (NextToken() != SCRIPT_NO_TOKEN)
                file = m_strToken;
        }
        if (session)
            session->StartDccSend(nick, file);
        return SCRIPT_OK;
    }
    const bool chat = EqualNoCase(kind, "chat");
    const bool iphone = EqualNoCase(kind, "iphone");
    const bool netMeeting = EqualNoCase(kind, "netmeeting");
    // An unknown kind is refused before the rest of the statement is collected.
    if (!chat && !iphone && !netMeeting)
        return SCRIPT_ERROR;
    CollectArguments(list);
    if (list.empty())
        return SCRIPT_ERROR;
    if (chat) {
        // A chat is opened like a channel whose name is "=" and the nick, so "bob" joins "=bob".
        // It goes through the document and needs no session here, unlike the two offers.
        if (m_pDocument)
            m_pDocument->JoinChannels("=" + list[0], std::string());
    } else if (session) {
        if (iphone)
            session->OfferIPhone(list[0], 0);
        else
            session->OfferNetMeeting(list[0], 0);
    }
    return SCRIPT_OK;
}

int CCommandContext::CmdServer(CStringArray& list)
{
    CollectArguments(list);
    int port = 0;
    // The count is tested first so that list[1] exists. Five arguments are required and a sixth is
    // the password; an empty port passes as 0.
    if (list.size() < 5 || !ParsePort(list[1], port))
        return SCRIPT_ERROR;
    const std::string password = list.size() > 5 ? list[5] : std::string();
    CIrcSession* session = m_pDocument ? m_pDocument->GetSession() : nullptr;
    if (!session)
        return SCRIPT_OK;
    // A session already connected is left as it is: the same values then go to a newly opened
    // connection instead.
    if (!session->IsConnected()) {
        m_pDocument->ConnectServer(list[0], port, list[2], list[3], list[4], password);
        return SCRIPT_OK;
    }
    CScriptHost* other = m_pDocument->OpenNewConnection();
    // A new connection without a session could not connect, so it counts as a failure.
    if (!other || !other->GetSession())
        return SCRIPT_ERROR;
    other->ConnectServer(list[0], port, list[2], list[3], list[4], password);
    return SCRIPT_OK;
}

int CCommandContext::CmdDisconnect(CStringArray& list)
{
    CollectArguments(list);
    // Any argument is an error, and so is a missing document, which the sending commands let pass.
    if (!list.empty() || !m_pDocument)
        return SCRIPT_ERROR;
    return m_pDocument->ForceDisconnect() ? SCRIPT_OK : SCRIPT_ERROR;
}

int CCommandContext::CmdIgnore(CStringArray& list)
{
    CollectArguments(list);
    if (list.empty())
        return SCRIPT_ERROR;
    // "all" and "on" mean the same. A word other than these and "off" changes nothing but still
    // reports success.
    const bool add = EqualNoCase(list[0], "all") || EqualNoCase(list[0], "on");
    if (!add && !EqualNoCase(list[0], "off"))
        return SCRIPT_OK;
    // The list is not empty at this point, so begin() + 1 is valid; a switch word alone hands over
    // an empty list of masks.
    if (m_pDocument)
        m_pDocument->SetIgnoreMasks(add ? TRUE : FALSE, CStringArray(list.begin() + 1, list.end()));
    return SCRIPT_OK;
}

int CCommandContext::CmdNotify(CStringArray& list)
{
    CollectArguments(list);
    CSetting* setting = m_pDocument ? m_pDocument->GetSettings() : nullptr;
    // Wrong use of this command is passed over with SCRIPT_OK, here and in the branches below,
    // instead of stopping with an error.
    if (list.empty() || !setting)
        return SCRIPT_OK;
    // Trimmed before any comparison, so that " on " or "1 " are still recognised.
    for (std::string& a : list)
        a = TrimScriptText(a);
    CNotifyList& notify = setting->NotifyList;
    const int on = OnOff(list[0]);
    // The number of words after the switch word; it decides which form of the command is meant.
    const std::size_t more = list.size() - 1;
    if (on == 1) {
        if (more >= 4)
            return SCRIPT_OK;
        // "on" alone sets the switch; with a nick it adds an entry and leaves the switch as it
        // was. A second word must be "0" or "1", and a third is the entry's text: "on bob 1 hi"
        // adds "bob", 1, "hi".
        if (more == 0) {
            notify.bUseNotify = 1;
        } else if (more == 1) {
            notify.Add(list[1], 0, std::string());
        } else if (list[2] == "0" || list[2] == "1") {
            notify.Add(list[1], list[2] == "1" ? 1 : 0, more == 3 ? list[3] : std::string());
        }
    } else if (on == 0) {
        if (more >= 2)
            return SCRIPT_OK;
        // "off" alone clears the switch and keeps the entries; "off bob" removes that nick and
        // leaves the switch alone.
        if (more == 0)
            notify.bUseNotify = 0;
        else
            notify.RemoveNick(list[1]);
    } else {
        return SCRIPT_OK;
    }
    // Reached after an on or off with a fitting number of words, even when a flag other than "0"
    // or "1" added nothing.
    m_pDocument->RestartNotify();
    return SCRIPT_OK;
}

int CCommandContext::CmdCtcpAuto(CStringArray& list)
{
    CollectArguments(list);
    // Exactly one word is accepted; any other count becomes -1 and fails like an unknown word.
    const int on = list.size() == 1 ? OnOff(list[0]) : -1;
    if (on < 0)
        return SCRIPT_ERROR;
    if (CSetting* setting = m_pDocument ? m_pDocument->GetSettings() : nullptr)
        setting->CtcpAutoReply = on;
    return SCRIPT_OK;
}

int CCommandContext::CmdCtcpIgnore(CStringArray& list)
{
    CollectArguments(list);
    if (list.empty())
        return SCRIPT_ERROR;
    const int on = OnOff(list[0]);
    if (on < 0)
        return SCRIPT_ERROR;
    // The member pointer holds which switch is meant, so that one assignment at the end serves
    // them all. Without a kind it stays on IgnoreCTCPAll.
    int CSetting::*field = &CSetting::IgnoreCTCPAll;
    if (list.size() > 1) {
        // Joined again because two of the kinds are two words long: "on", "dcc", "send" gives "dcc
        // send".
        const std::string kind = TrimScriptText(JoinPieces(list, 1));
        const struct
        {
            const char* name;
            int CSetting::*field;
        } kinds[] = {
            {"action", &CSetting::IgnoreCTCPACTION},         {"version", &CSetting::IgnoreCTCPVERSION},
            {"ping", &CSetting::IgnoreCTCPPING},             {"time", &CSetting::IgnoreCTCPTIME},
            {"dcc send", &CSetting::IgnoreCTCPDCCSEND},      {"dcc chat", &CSetting::IgnoreCTCPDCCCHAT},
            {"clientinfo", &CSetting::IgnoreCTCPCLIENTINFO}, {"userinfo", &CSetting::IgnoreCTCPUSERINFO},
        };
        // Cleared before the search, so that an unknown kind ends in an error instead of falling
        // back to IgnoreCTCPAll.
        field = nullptr;
        for (const auto& k : kinds)
            if (EqualNoCase(kind, k.name))
                field = k.field;
        if (!field)
            return SCRIPT_ERROR;
    }
    // Only the chosen switch is written; a single kind leaves IgnoreCTCPAll as it was.
    if (CSetting* setting = m_pDocument ? m_pDocument->GetSettings() : nullptr)
        setting->*field = on;
    return SCRIPT_OK;
}
