// CTCP requests inside PRIVMSG texts and CTCP replies inside NOTICE texts.
#include <climits>
#include <cstdint>
#include <ctime>

#include "settings/setting.h"
#include "settings/strutil.h"
#include "res/version.h"
#include "irc/ircparse.h"
#include "irc/ircsession.h"
#include "platform/sjis.h"

namespace {

// The body's first blank-separated word and the rest.
void SplitCtcpBody(const std::string& body, std::string& command, std::string& args)
{
    args = body;
    // TakeFirstWord moves the first word out of args. "PING 123" gives "PING" and "123"; for
    // "VERSION" the result is not 0 and the whole text is still in args, from where it moves to
    // command.
    if (TakeFirstWord(args, &command) != 0) {
        command = args; // no blank: all command, no arguments
        args.clear();
    }
}

// A peer's text as a reply may carry it: no byte that ends a line, and bounded.
std::string EchoText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n' && c != '\0')
            out += c;
    // Cut after the filtering, so dropped bytes do not count towards the limit. A Shift-JIS
    // character can take two bytes, which is why SjisCutLength picks the length.
    out.resize(SjisCutLength(out, kMaxCtcpEcho));
    return out;
}

std::tm LocalTime(std::uint64_t ms)
{
    const std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    // localtime_r fills the caller's tm instead of a buffer shared by the whole process.
    localtime_r(&t, &tm);
    return tm;
}

// The local time in the C locale's words, whatever the process locale is.
std::string FormatCtcpTime(std::uint64_t nowMs)
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::tm tm = LocalTime(nowMs);
    char buf[64];
    // The remainders keep the table indexes in range. tm_year counts from 1900, so 100 prints as
    // 2000.
    std::snprintf(buf, sizeof(buf), "%s %s %02d %02d:%02d:%02d %d", kDays[tm.tm_wday % 7], kMonths[tm.tm_mon % 12],
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_year + 1900);
    return buf;
}

long SecondsOfDay(std::uint64_t nowMs)
{
    // Seconds since local midnight: 09:03:07 gives 32400 + 180 + 7 = 32587. OnCtcpReply measures a
    // ping against this clock, which starts again at 0 each day.
    const std::tm tm = LocalTime(nowMs);
    return tm.tm_hour * 3600L + tm.tm_min * 60L + tm.tm_sec;
}

} // namespace

std::string CIrcSession::DisplayTarget(const std::string& target)
{
    // AliasToDisplay changes its argument in place, hence the copy; a nick is returned as it is.
    std::string shown = target;
    if (IsChannelTarget(shown))
        AliasToDisplay(shown);
    return shown;
}

void CIrcSession::PostCtcpLine(const std::string& target, const std::string& line)
{
    if (IsChannelTarget(target))
        PostReplyText(target, "", line);
    else
        PostText(line);
}

int CIrcSession::SendCtcpReply(const std::string& nick, const std::string& reply)
{
    // Returns 0 without sending while flood protection is on and the queue has reached the limit.
    // The callers then report the request as ignored, just as if its reply were switched off.
    if (FloodProtectionOn() && CountQueuedLines() >= kCtcpRefuseQueuedLines)
        return 0;
    // Replies go out as NOTICE, which by CTCP convention is not answered automatically.
    SendLine("NOTICE " + nick + " :\x01" + reply + "\x01\r\n");
    return 1;
}

void CIrcSession::OnCtcpRequest(const std::string& nick, const std::string& target, const std::string& text,
                                const std::string& address)
{
    const std::string body = CtcpBody(text);
    std::string command, args;
    SplitCtcpBody(body, command, args);
    // Posted before the ignore settings are looked at, so receivers of this event also learn of
    // requests that are ignored below.
    PostEvent(IRCEV_CTCP, std::make_unique<CIrcCtcpEvent>(nick, address, body, target));

    const CSetting* s = GetSettings();
    if (s && s->IgnoreCTCPAll) {
        PostText("CTCP (" + body + ") from " + nick + " to " + target + " is ignored.\r\n");
        return;
    }
    // ACTION must be handled before the test for an empty nick, because the user's own actions
    // arrive with one and still have to be shown. Past that test a reply would have no recipient.
    if (WordIsNoCase(command, "action")) {
        if (s && s->IgnoreCTCPACTION)
            PostText("CTCP ACTION from " + nick + " to " + target + " isignored.\r\n");
        else
            PostEvent(IRCEV_ACTION,
                      std::make_unique<CIrcActionEvent>(nick, address, 0, target, "", args, IsChannelTarget(target)));
        return;
    }
    if (nick.empty())
        return; // the user's own requests are only shown
    if (WordIsNoCase(command, "version"))
        ReplyCtcpVersion(nick, target);
    else if (WordIsNoCase(command, "ping"))
        ReplyCtcpPing(nick, target, args);
    else if (WordIsNoCase(command, "time"))
        ReplyCtcpTime(nick, target);
    else if (WordIsNoCase(command, "clientinfo"))
        ReplyCtcpClientInfo(nick, target);
    else if (WordIsNoCase(command, "userinfo"))
        ReplyCtcpUserInfo(nick, target);
    else if (WordIsNoCase(command, "dcc"))
        OnDccRequest(nick, target, args, address);
    else if (s && s->CtcpAutoReply)
        PostText("CTCP " + command + " from " + nick + "(ERROR!) to " + target + "\r\n");
}

void CIrcSession::ReplyCtcpVersion(const std::string& nick, const std::string& target)
{
    const CSetting* s = GetSettings();
    // The reply is attempted only when settings exist and do not ignore the command. sent is
    // therefore false for three reasons: no settings, switched off, or refused by SendCtcpReply.
    // The other reply methods work alike.
    const bool sent = s && !s->IgnoreCTCPVERSION &&
                      SendCtcpReply(nick, std::string("VERSION VELORA ") + VELORA_VERSION + "R (Win32)");
    PostCtcpLine(target, "CTCP VERSION from " + nick + " to " + DisplayTarget(target) + (sent ? "" : " is ignored") +
                             "\r\n");
}

void CIrcSession::ReplyCtcpPing(const std::string& nick, const std::string& target, const std::string& args)
{
    const CSetting* s = GetSettings();
    // The argument is the peer's own text and returns inside our line, so EchoText first removes
    // line ends and limits its length.
    const bool sent = s && !s->IgnoreCTCPPING && SendCtcpReply(nick, "PING " + EchoText(args));
    PostCtcpLine(target, "CTCP PING from " + nick + " to " + DisplayTarget(target) + (sent ? "" : " is ignored") +
                             "\r\n");
}

void CIrcSession::ReplyCtcpTime(const std::string& nick, const std::string& target)
{
    const CSetting* s = GetSettings();
    const bool sent = s && !s->IgnoreCTCPTIME && SendCtcpReply(nick, "TIME :" + FormatCtcpTime(NowMs()));
    PostCtcpLine(target, "CTCP TIME from " + nick + " to " + DisplayTarget(target) + (sent ? "" : " is ignored") +
                             "\r\n");
}

void CIrcSession::ReplyCtcpClientInfo(const std::string& nick, const std::string& target)
{
    const CSetting* s = GetSettings();
    // These words repeat the commands that OnCtcpRequest dispatches; a command added there belongs
    // here too.
    const bool sent = s && !s->IgnoreCTCPCLIENTINFO &&
                      SendCtcpReply(nick, "CLIENTINFO :DCC VERSION CLIENTINFO USERINFO PING TIME");
    PostCtcpLine(target, "CTCP CLIENTINFO from " + nick + " to " + DisplayTarget(target) +
                             (sent ? "\r\n" : " is ignored\r\n"));
}

void CIrcSession::ReplyCtcpUserInfo(const std::string& nick, const std::string& target)
{
    const CSetting* s = GetSettings();
    const bool sent = s && !s->IgnoreCTCPUSERINFO && SendCtcpReply(nick, "USERINFO :" + s->UserInfo);
    PostCtcpLine(target, "CTCP USERINFO from " + nick + " to " + DisplayTarget(target) +
                             (sent ? " \r\n" : " is ignored \r\n"));
}

void CIrcSession::OnCtcpReply(const std::string& nick, const std::string& target, const std::string& text,
                              const std::string& address)
{
    const std::string body = CtcpBody(text);
    std::string command, args;
    SplitCtcpBody(body, command, args);
    // The event goes out for each reply, also for commands that the code below has no text for.
    PostEvent(IRCEV_CTCP_REPLY, std::make_unique<CIrcCtcpEvent>(nick, address, body, target));
    const std::string rest = args.substr(static_cast<std::size_t>(SkipSpaces(args)));
    if (WordIsNoCase(command, "ping")) {
        // A time no long holds, or one so far below zero that the difference would overflow,
        // reads as a text that is no number: 0.
        const long sentAt = static_cast<long>(ReadLeadingNumber(rest, LONG_MIN + 86400, LONG_MAX));
        // The lower bound above is just tight enough: 86399 - (LONG_MIN + 86400) is exactly
        // LONG_MAX. A text that is no number counts as 0 and shows the seconds since midnight.
        long elapsed = SecondsOfDay(NowMs()) - sentAt;
        // A negative difference means that midnight passed in between: sent at 86390 and answered
        // at 5 gives -86385, and adding 86400 makes it 15. Whole days are not counted.
        if (elapsed < 0)
            elapsed += 86400;
        PostText("PING(" + nick + ") = " + std::to_string(elapsed) + " second" + (elapsed == 1 ? "" : "s") + "\r\n");
        return;
    }
    // Pairs of the name to compare and the name to show. A reply whose command is not listed ends
    // here without a text.
    static const char* const kShown[][2] = {{"version", "VERSION"}, {"userinfo", "USERINFO"},
                                            {"clientinfo", "CLIENTINFO"}, {"time", "TIME"},
                                            {"errmsg", "ERRMSG"}};
    for (const auto& k : kShown)
        if (WordIsNoCase(command, k[0])) {
            PostText(std::string(k[1]) + "(" + nick + ") = " + rest + "\r\n");
            return;
        }
}
