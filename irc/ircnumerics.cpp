/*
 * Turns the numeric replies of an IRC server into window text, posted event records and changes of
 * host state. DispatchNumeric first offers certain replies unconverted to the raw handlers;
 * otherwise it converts the parameters in place. The converted path searches a table of one-line
 * replies, the STATS table, the error lists and last a switch for irregular ones. Between calls
 * the host remembers the channel of the running names list and whether a STATS header was printed;
 * the end replies 366 and 219 reset them. The result is 0 for handled, -1 for unknown or too
 * short.
 */
#include "irc/ircnumerics.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "res/textformat.h"
#include "settings/strutil.h"

namespace {

// The C runtime's atoi reading (blanks, sign, leading digits), saturating instead of overflowing.
long long LeadingNumber(const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    long long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        // Checked before multiplying, because signed overflow is undefined. Up to this limit, ten
        // times v plus 9 still fits; beyond it the value sticks at LLONG_MAX, whose negation is
        // also representable.
        if (v > (LLONG_MAX - 9) / 10) {
            v = LLONG_MAX;
            break;
        }
        v = v * 10 + (s[i] - '0');
    }
    return negative ? -v : v;
}

// The duration pieces shared by 317 and 200: " %d hour(s)" and so on, each only when non-zero.
std::string UnitPiece(const char* lead, long long n, const char* unit)
{
    return lead + std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
}

// The 317 form puts a blank before the days and says " 0 seconds"; the 200 form neither.
std::string Duration(long long secs, const char* dayLead, const char* zero)
{
    // Each remainder is cut by the next larger unit first: 93784 gives 1 day, 2 hours, 3 minutes
    // and 4 seconds.
    const long long d = secs / 86400, h = secs % 86400 / 3600, m = secs % 3600 / 60, s = secs % 60;
    if (d == 0 && h == 0 && m == 0 && s == 0)
        return zero;
    std::string out;
    if (d)
        out += UnitPiece(dayLead, d, "day");
    if (h)
        out += UnitPiece(" ", h, "hour");
    if (m)
        out += UnitPiece(" ", m, "minute");
    if (s)
        out += UnitPiece(" ", s, "second");
    return out;
}

// 3725 gives " 1 hour 2 minutes 5 seconds", ready to follow "Idle for" without another blank.
std::string IdleDuration(long long secs) { return Duration(secs, " ", " 0 seconds"); }
std::string LinkDuration(long long secs) { return Duration(secs, "", " 0 second"); }

// Words of a text that a blank ends: leading blanks dropped, a last word without a blank
// after it is not taken.
CStringArray BlankEndedWords(const std::string& text)
{
    CStringArray words;
    std::size_t i = 0;
    for (;;) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        // "#a @#b " gives both words, "#a @#b" only "#a". A position at the end of the text makes
        // find return npos, which ends the loop.
        const std::size_t end = text.find(' ', i);
        if (end == std::string::npos)
            return words;
        words.push_back(text.substr(i, end - i));
        i = end + 1;
    }
}

// The text after its first blank-ended word (leading blanks dropped); the text itself
// without its leading blanks when no blank ends a word.
std::string AfterFirstWord(const std::string& text)
{
    // "3 Joe Doe" gives "Joe Doe", and "Joe" stays "Joe"; nothing but blanks gives an empty text.
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return std::string();
    const std::size_t end = text.find(' ', start);
    return end == std::string::npos ? text.substr(start) : text.substr(end + 1);
}

std::string Shown(CNumericHost& host, std::string channel)
{
    host.AliasToDisplay(channel);
    return channel;
}

void PostError(CNumericHost& host, int code, const std::string& a1, const std::string& a2, const std::string& msg)
{
    host.PostEvent(IRCEV_ERROR, std::make_unique<CIrcErrorEvent>(code, a1, a2, msg));
}

// ---- Replies handled with their parameters as received ------------------------------------

int OnRawNumeric(CNumericHost& host, int n, const CStringArray& p)
{
    const std::size_t c = p.size();
    switch (n) {
    case 2:
        return 0;
    case 324: {
        if (c < 3)
            return -1;
        std::string modes = host.ConvertReceived(p[2]);
        for (std::size_t i = 3; i < c; ++i)
            modes += " " + host.ConvertReceived(p[i]);
        // The event carries the converted name and the raw one, which is why this numeric has to
        // be handled before conversion.
        host.PostEvent(IRCEV_MODE, std::make_unique<CIrcModeEvent>("", "", host.ConvertReceived(p[1]), modes, p[1]));
        return 0;
    }
    case 332:
        if (c < 3)
            return -1;
        host.PostEvent(IRCEV_TOPIC, std::make_unique<CIrcTopicEvent>("", "", host.ConvertReceived(p[1]), p[1],
                                                                     host.ConvertReceived(p[2])));
        return 0;
    case 353: {
        if (c < 4)
            return -1;
        // Compared in raw form with the channel of the previous 353: the first reply for #a gives
        // 1, the next for #a gives 0. The comparison has to come before the new name is stored, or
        // it would find the name equal to itself.
        const int newList = IrcCompare(p[2], host.GetLastNamesChannel()) != 0 ? 1 : 0;
        host.SetLastNamesChannel(p[2]);
        host.PostEvent(IRCEV_NAMES, std::make_unique<CIrcNamesEvent>(host.ConvertReceived(p[2]), p[2],
                                                                     host.ConvertReceived(p[3]), newList));
        return 0;
    }
    case 401:
        if (c < 3)
            return -1;
        // The nick goes back to the server as it came; a name that could end the line early is not asked about.
        if (!p[1].empty() && p[1].find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos)
            host.Whowas(CWireBytes(p[1]), -1, "");
        // The error goes out whether or not Whowas was called. The explicit length 3 above puts
        // the zero byte into the search set; from a plain literal it would be lost.
        PostError(host, 401, host.ConvertReceived(p[1]), "", host.ConvertReceived(p[2]));
        return 0;
    default:
        break;
    }

    // Reply lines for a channel window: p1 is the channel.
    const char* fmt = nullptr;
    std::size_t min = 3;
    // In the list entries p2 is shown as received; in the end-of-list replies 347, 349 and 368 it
    // is the server's wording, which has to be converted.
    bool convertP2 = false;
    switch (n) {
    case 331: fmt = "*** %s :No topic is set\r\n"; break;
    case 325: fmt = "*** %s Creator : %s\r\n"; min = 4; break;
    case 346: fmt = "*** InviteID on %s : %s\r\n"; break;
    case 348: fmt = "*** ExceptID on %s : %s\r\n"; break;
    case 367: fmt = "*** BanID on %s : %s\r\n"; break;
    case 347: case 349: case 368: fmt = "*** %s : %s\r\n"; convertP2 = true; break;
    default: return -1;
    }
    if (c < min)
        return -1;
    const std::string channel = host.ConvertReceived(p[1]);
    const std::string second = n == 331 ? std::string() : (convertP2 ? host.ConvertReceived(p[2]) : p[2]);
    host.PostReplyText(channel, p[1], FormatText(fmt, {Shown(host, channel), second}));
    return 0;
}

// ---- Replies handled after conversion -------------------------------------------------------

// Arguments of the plain one-line replies: a parameter index, or one of these.
constexpr int ARG_PREFIX = -1;
// Negative, so it can't be mistaken for a parameter index. Taking the last parameter needs a
// non-empty list, which the minimum count of the row ensures.
constexpr int ARG_LAST = -2;
// Has to be resolved before Arg is called, since Arg would cast it to a huge index.
constexpr int ARG_CHANNEL2 = -3; // p2, shown as a channel

// One row is a whole reply. min counts all parameters, p0 included, and must exceed the highest
// index in args, because Arg doesn't check. args follows the order of the format's %s, so 351 with
// {2, 1, 3} prints p2 as the machine and p1 as the version.
struct LineReply
{
    int numeric;
    std::size_t min;
    const char* format;
    std::array<int, 4> args;
    std::size_t argCount;
};

// Searched from the top, and the first row with the numeric decides: a second row for it would not
// be reached, nor would an entry in the STATS table, the error lists or the switch.
constexpr LineReply kLineReplies[] = {
    {3, 2, "*** %s\r\n", {1}, 1},
    {251, 2, "*** %s\r\n", {1}, 1},
    {255, 2, "*** %s\r\n", {1}, 1},
    {265, 2, "*** %s\r\n", {1}, 1},
    {266, 2, "*** %s\r\n", {1}, 1},
    {371, 2, "*** %s\r\n", {1}, 1},
    {372, 2, "*** %s\r\n", {1}, 1},
    {374, 2, "*** %s\r\n", {1}, 1},
    {375, 2, "*** %s\r\n", {1}, 1},
    {376, 2, "*** %s\r\n", {1}, 1},
    {392, 2, "*** %s\r\n", {1}, 1},
    {393, 2, "*** %s\r\n", {1}, 1},
    {394, 2, "*** %s\r\n", {1}, 1},
    {395, 2, "*** %s\r\n", {1}, 1},
    {422, 2, "*** %s\r\n", {1}, 1},
    {305, 2, "*** %s\r\n", {1}, 1},
    {306, 2, "*** %s\r\n", {1}, 1},
    {256, 2, "*** %s\r\n", {ARG_LAST}, 1},
    {257, 2, "*** %s\r\n", {ARG_LAST}, 1},
    {258, 2, "*** %s\r\n", {ARG_LAST}, 1},
    {259, 2, "*** %s\r\n", {ARG_LAST}, 1},
    {252, 3, "*** %s %s\r\n", {1, 2}, 2},
    {253, 3, "*** %s %s\r\n", {1, 2}, 2},
    {254, 3, "*** %s %s\r\n", {1, 2}, 2},
    {381, 2, "OPER: %s\r\n", {1}, 1},
    {382, 3, "*** Rehashing : %s\r\n", {1}, 1},
    {391, 3, "Time: %s %s\r\n", {1, 2}, 2},
    {351, 4, "*** Machine %s is running IRC version %s (%s)\r\n", {2, 1, 3}, 3},
    {364, 4, "%s %s\r\n", {1, 3}, 2},
    {423, 3, "**** %s : %s\r\n", {1, 2}, 2},
    {342, 3, "*** Summoning %s to IRC\r\n", {1}, 1},
    {341, 3, "*** %s is inviting %s to %s\r\n", {0, 1, ARG_CHANNEL2}, 3},
    {235, 4, "*** %s %s -- %s\r\n", {1, 2, 3}, 3},
    {301, 3, "*** %s is marked as being AWAY, but left the message:\r\n%s\r\n", {1, 2}, 2},
    {313, 3, "STATUS: %s %s\r\n", {1, 2}, 2},
    {201, 4, "*** %s (%s) ==> %s\r\n", {1, 2, 3}, 3},
    {202, 4, "*** %s (%s) ==> %s\r\n", {1, 2, 3}, 3},
    {208, 4, "*** %s (%s) ==> %s\r\n", {1, 2, 3}, 3},
    {203, 4, "*** ???? (%s) ==> %s\r\n", {2, 3}, 2},
    {204, 4, "*** %s %s (%s) ==> %s\r\n", {1, ARG_PREFIX, 2, 3}, 4},
    {205, 4, "*** %s %s (%s) ==> %s\r\n", {1, ARG_PREFIX, 2, 3}, 4},
    {207, 6, "*** Service %s (%s) ==> %s %s\r\n", {ARG_PREFIX, 2, 3, 4}, 4},
    {261, 4, "*** %s : %s Level : %s\r\n", {1, 2, 3}, 3},
    {262, 3, "END OF TRACE %s (%s)\r\n", {1, 2}, 2},
    // Sent as "*** %s : % s %s": the blank flag does nothing to a string.
    {263, 3, "*** %s : %s %s\r\n", {ARG_PREFIX, 1, 2}, 3},
};

// The STATS lines: the header printed before the first line of an answer, and the line.
struct StatsReply
{
    int numeric;
    std::size_t min;
    const char* header; // %s: the prefix; null for the ones with a header of their own
};

// Each numeric here needs a case in OnStats, or an empty line would be posted for it.
constexpr StatsReply kStatsReplies[] = {
    {211, 8, "STATS L %s\r\n"}, {212, 3, "STATS M %s\r\n"}, {213, 7, "STATS C %s\r\n"},
    {214, 7, "STATS C %s\r\n"}, {215, 7, "STATS I %s\r\n"}, {216, 7, "STATS K %s\r\n"},
    {218, 7, "STATS Y %s\r\n"}, {239, 2, "STATS A %s\r\n"}, {241, 5, nullptr},
    {242, 2, "STATS U %s\r\n"}, {243, 5, "STATS O %s\r\n"}, {244, 5, nullptr},
    {245, 5, nullptr},          {246, 6, "STATS P %s\r\n"}, {247, 7, "STATS B %s\r\n"},
    {248, 2, "STATS D %s\r\n"}, {249, 2, "STATS R/T/Z %s\r\n"}, {250, 5, nullptr},
};

int OnStats(CNumericHost& host, const StatsReply& r, const std::string& prefix, const CStringArray& p)
{
    const std::size_t c = p.size();
    if (c < r.min)
        return -1;
    // An answer is several replies with one header before the first. The flag lives in the host
    // since each line is a separate call; 219 clears it. A line that is too short returns above,
    // so it doesn't use up the header.
    if (!host.IsStatsHeaderShown()) {
        // A row without a header of its own takes the STATS letter from p1.
        host.PostText(r.header ? FormatText(r.header, {prefix}) : FormatText("STATS %s %s\r\n", {p[1], prefix}));
        if (r.numeric == 211)
            host.PostText("TIME  SendQ  SendMsg  SendKB  RecvMsg  RecvKB\r\n");
        host.SetStatsHeaderShown(1);
    }
    std::string line;
    switch (r.numeric) {
    case 211: {
        host.PostText(p[1] + "\r\n");
        // 93784 seconds in p7 give "   1 day 02:03:04  ", while 184 leave the day out and give "
        // 00:03:04  ".
        const long long secs = LeadingNumber(p[7]), days = secs / 86400;
        line = days ? "   " + std::to_string(days) + (days == 1 ? " day" : " days") : std::string("   ");
        char hms[96];
        std::snprintf(hms, sizeof hms, " %02lld:%02lld:%02lld  ", secs % 86400 / 3600, secs % 3600 / 60, secs % 60);
        line += hms;
        line += FormatText("%s %s %s %s %s\r\n", {p[2], p[3], p[4], p[5], p[6]});
        break;
    }
    case 212:
        line = FormatText("%s has been used %s times", {p[1], p[2]});
        if (c > 3)
            line += FormatText("(%sbytes)", {p[3]});
        line += "\r\n";
        break;
    case 213: case 214: case 215: case 247:
        line = FormatText("%s:%s:%s:%s:%s:%s\r\n", {p[1], p[2], p[3], p[4], p[5], p[6]});
        break;
    case 216:
        line = FormatText("K:%s:*:%s:%s:%s\r\n", {p[2], p[4], p[5], p[6]});
        break;
    case 218:
        line = FormatText("Class %s: PingFreq %s, ConFreq %s, MaxLinks %s, MaxSendQ %s", {p[2], p[3], p[4], p[5], p[6]});
        // The two limits are printed as a pair: with c equal to 8, p7 is left out.
        if (c > 8)
            line += ", LLimit " + p[7] + ", GLimit " + p[8];
        line += "\r\n";
        break;
    case 239: case 248: case 249:
        line = p[1] + "\r\n";
        break;
    case 241: case 244: case 245: case 250:
        line = FormatText("%s:%s:%s:%s", {p[1], p[2], p[3], p[4]});
        if (c > 6)
            line += ":" + p[5] + ":" + p[6];
        line += "\r\n";
        break;
    case 242:
        line = FormatText("%s: %s\r\n", {prefix, p[1]});
        break;
    case 243:
        line = FormatText("%s:%s:*:%s", {p[1], p[2], p[4]});
        if (c > 6)
            line += FormatText(":%s:%s", {p[5], p[6]});
        line += "\r\n";
        break;
    case 246:
        line = FormatText("%s:%s:%s:%s:%s\r\n", {p[1], p[2], p[3], p[4], p[5]});
        break;
    default:
        break;
    }
    host.PostText(line);
    return 0;
}

// Error replies: how many arguments precede the message.
constexpr int kErrorsNoArg[] = {409, 411, 412, 424, 431, 445, 446, 451, 462, 463,
                                464, 465, 481, 483, 484, 485, 491, 501, 502};
// Keep the three lists apart: OnError tests the one without arguments first, and a numeric found
// there doesn't reach the others. 401 is not listed because the raw path handles it.
constexpr int kErrorsOneArg[] = {402, 403, 404, 405, 406, 407, 408, 413, 414, 421, 432, 433, 436,
                                 437, 442, 444, 461, 467, 471, 472, 473, 474, 475, 476, 477, 482};
constexpr int kErrorsTwoArgs[] = {441, 443, 478};

template <std::size_t N>
bool Contains(const int (&list)[N], int n)
{
    for (int v : list)
        if (v == n)
            return true;
    return false;
}

// Three results: 0 for posted, -1 for an error numeric with too few parameters, 1 for one in none
// of the lists, so that the caller goes on to OnSpecial. 441 with "bob", "#a" and a message fills
// both arguments.
int OnError(CNumericHost& host, int n, const CStringArray& p)
{
    const std::size_t c = p.size();
    if (Contains(kErrorsNoArg, n)) {
        if (c < 2)
            return -1;
        PostError(host, n, "", "", p[1]);
    } else if (Contains(kErrorsOneArg, n)) {
        if (c < 3)
            return -1;
        PostError(host, n, p[1], "", p[2]);
    } else if (Contains(kErrorsTwoArgs, n)) {
        if (c < 4)
            return -1;
        PostError(host, n, p[1], p[2], p[3]);
    } else {
        return 1; // not an error reply
    }
    return 0;
}

// Takes the replies that don't fit a table: optional parts, computed text or changes to the host.
// 1 means that no case matched; the caller turns it into -1.
int OnSpecial(CNumericHost& host, int n, const std::string& prefix, const CStringArray& p)
{
    const std::size_t c = p.size();
    switch (n) {
    case 315: case 318: case 321: case 329: case 333: case 365: case 369:
        return 0;
    case 366:
        // The names list is complete; the remembered channel is dropped so the next 353 counts as
        // a new list.
        host.SetLastNamesChannel("");
        return 0;
    case 1:
        if (c < 2)
            return -1;
        // p0 of the welcome is the nick the server registered, which can differ from the one asked
        // for. The host is told before the event goes out, so a receiver that asks it finds the
        // new nick.
        host.SetOwnNick(p[0]);
        host.PostEvent(IRCEV_NICK, std::make_unique<CIrcNickEvent>("", "", p[0]));
        host.PostText(FormatText("Your nick is %s\r\n", {p[0]}));
        host.PostText(FormatText("*** %s\r\n", {p[1]}));
        return 0;
    case 4:
        if (c < 5)
            return -1;
        host.PostText(FormatText("*** Your server is %s version %s (%s %s)\r\n", {p[1], p[2], p[3], p[4]}));
        host.SetServerModes(p[3], p[4]);
        return 0;
    case 221: {
        if (c < 2)
            return -1;
        std::string modes = p[1];
        for (std::size_t i = 2; i < c; ++i)
            modes += " " + p[i];
        // The reply concerns the own nick, so p0 stands as both sender and target; the raw target
        // stays empty, since p is already converted.
        host.PostEvent(IRCEV_MODE, std::make_unique<CIrcModeEvent>(p[0], "", p[0], modes, ""));
        return 0;
    }
    case 303:
        if (c < 2)
            return -1;
        host.PostEvent(IRCEV_ISON, std::make_unique<CIrcIsonEvent>(p[1]));
        return 0;
    case 311:
        if (c < 6)
            return -1;
        // 0x03 starts a colour code; the added 0x0f ends the formatting, so the bracket and the
        // host aren't drawn in the name's colours.
        host.PostText(FormatText(p[5].find('\x03') != std::string::npos ? "%s is %s (%s\x0f) at %s\r\n"
                                                                     : "%s is %s (%s) at %s\r\n",
                             {p[1], p[2], p[5], p[3]}));
        host.PostEvent(IRCEV_WHOIS_USER, std::make_unique<CIrcWhoisUserEvent>(p[1], p[2] + "@" + p[3], p[5]));
        return 0;
    case 312:
        if (c < 4)
            return -1;
        host.PostText(FormatText("on via server %s (%s)\r\n", {p[2], p[3]}));
        // The text line is printed in either case; the event goes out only when the host has an
        // owner.
        if (host.HasOwner())
            host.PostEvent(IRCEV_WHOIS_SERVER, std::make_unique<CIrcWhoisServerEvent>(p[1], p[2]));
        return 0;
    case 322:
        if (c < 4)
            return -1;
        host.PostListItem(std::make_unique<CIrcStringArray>(
            CStringArray{p[1] == "*" ? std::string("Prv") : Shown(host, p[1]), p[2], p[3]}));
        return 0;
    case 323:
        host.PostEvent(IRCEV_LIST_END, nullptr);
        return 0;
    case 352:
        if (c < 8)
            return -1;
        host.PostText(FormatText("%s %s %s <%s@%s> %s\r\n",
                             {p[6], (p[1] == "*" || p[1] == "0") ? std::string("Priv") : Shown(host, p[1]), p[5],
                              p[2], p[3], p[7]}));
        // p7 is the hop count and the full name: "3 Joe Doe" is printed whole above, while the
        // event gets "Joe Doe".
        host.PostEvent(IRCEV_WHO, std::make_unique<CIrcWhoEvent>(p[5], p[2] + "@" + p[3], AfterFirstWord(p[7])));
        return 0;
    case 466:
        // No minimum here: without a message the fixed text is used, which is why 466 isn't in the
        // error lists.
        PostError(host, 466, "", "", c >= 2 ? p[1] : std::string("You will be banned soon"));
        return 0;
    case 234:
        if (c < 7)
            return -1;
        host.PostText(FormatText("*** Service %s on %s(%s) type %s, %s hop%s -- %s\r\n",
                             {p[1], p[2], p[3], p[4], p[5], LeadingNumber(p[5]) == 1 ? "" : "s", p[6]}));
        return 0;
    case 302:
        if (c < 2)
            return -1;
        // One reply can hold several users. "bob*=+joe@host" prints "Nick bob is joe@host
        // [Operator, Not Away]": the * marks an operator, and a first character after the = other
        // than +, or none, counts as away.
        for (std::size_t i = 0; i < p[1].size();) {
            // min turns npos into the end of the text, so the last word is taken without a blank
            // after it, unlike in BlankEndedWords.
            const std::size_t end = std::min(p[1].find(' ', i), p[1].size());
            const std::string piece = p[1].substr(i, end - i);
            // Advanced before the continue below, or a word without = would repeat forever.
            i = end + 1;
            const std::size_t eq = piece.find('=');
            if (eq == std::string::npos)
                continue;
            std::string nick = piece.substr(0, eq);
            const bool oper = !nick.empty() && nick.back() == '*';
            if (oper)
                nick.pop_back();
            const std::string rest = piece.substr(eq + 1);
            host.PostText(FormatText("Nick %s is %s [%s, %s]\r\n",
                                 {nick, rest.empty() ? rest : rest.substr(1), oper ? "Operator" : "Not Operator",
                                  (!rest.empty() && rest[0] == '+') ? "Not Away" : "Away"}));
        }
        return 0;
    case 314:
        if (c < 6)
            return -1;
        host.PostText(FormatText("%s [%s] was %s (%s) at %s\r\n",
                             {p[1], p[4] == "*" ? std::string("Priv") : p[4], p[2], p[5], p[3]}));
        return 0;
    case 317:
        if (c < 4)
            return -1;
        host.PostText("Idle for" + IdleDuration(LeadingNumber(p[2])) + "\r\n");
        return 0;
    case 319: {
        if (c < 3)
            return -1;
        std::string line = "channels: ";
        for (const std::string& w : BlankEndedWords(p[2]))
            line += Shown(host, w) + " ";
        host.PostText(line + "\r\n");
        return 0;
    }
    case 200: {
        if (c < 5)
            return -1;
        std::string line = FormatText("*** Link %s (%s) ==> %s", {prefix, p[2], p[4]});
        // The tail grows with the count: p5, then the link time in p6, then p7 and p8 as a pair.
        // With c equal to 8 the lone p7 is not printed.
        if (c > 5)
            line += " " + p[5];
        if (c > 6)
            line += " [" + LinkDuration(LeadingNumber(p[6])) + "]";
        if (c > 8)
            line += FormatText(" %s/%s", {p[7], p[8]});
        host.PostText(line + "\r\n");
        return 0;
    }
    case 206: {
        if (c < 7)
            return -1;
        std::string line = "*** Serv " + prefix + " (" + p[2] + ") ==> " +
                           FormatText("%s %s %s %s", {p[3], p[4], p[5], p[6]});
        for (std::size_t i = 7; i < c; ++i)
            line += " " + p[i];
        host.PostText(line + "\r\n");
        return 0;
    }
    case 209:
        if (c < 4)
            return -1;
        host.PostText(FormatText(LeadingNumber(p[3]) == 1 ? "*** Class %s : %s connection\r\n"
                                                      : "*** Class %s : %s connections\r\n",
                             {p[2], p[3]}));
        return 0;
    case 219:
        if (c < 3)
            return 0;
        // If the flag is still clear, no STATS line was printed before this end reply, so NO DATA
        // is shown. Clearing it lets the next STATS answer print its header.
        if (host.IsStatsHeaderShown()) {
            host.PostText(FormatText("END Of STATS %s %s\r\n", {p[1], prefix}));
            host.SetStatsHeaderShown(0);
        } else {
            host.PostText(FormatText("NO DATA (STATS %s %s)\r\n", {p[1], prefix}));
        }
        return 0;
    default:
        return 1; // no handler here
    }
}

// Returns a reference into p or prefix, so copy the text before either changes. There is no bounds
// check: the caller has compared the count with the row's min.
const std::string& Arg(const CStringArray& p, int index, const std::string& prefix)
{
    if (index == ARG_PREFIX)
        return prefix;
    if (index == ARG_LAST)
        return p.back();
    return p[static_cast<std::size_t>(index)];
}

} // namespace

// Has to list the same numerics as the two switches in OnRawNumeric: one left out here would skip
// its raw handler.
bool IsRawNumeric(int numeric)
{
    switch (numeric) {
    case 2: case 324: case 325: case 331: case 332: case 346: case 347:
    case 348: case 349: case 353: case 367: case 368: case 401:
        return true;
    default:
        return false;
    }
}

int HandleRawNumeric(CNumericHost& host, int numeric, const std::string& prefix, const CStringArray& params)
{
    return IsRawNumeric(numeric) ? OnRawNumeric(host, numeric, params) : -1;
}

int HandleConvertedNumeric(CNumericHost& host, int numeric, const std::string& prefix, const CStringArray& params)
{
    // The away flag follows 305 and 306 even when the reply is too short to print.
    if (numeric == 305)
        host.SetAway(0);
    else if (numeric == 306)
        host.SetAway(1);

    for (const LineReply& r : kLineReplies) {
        if (r.numeric != numeric)
            continue;
        if (params.size() < r.min)
            return -1;
        // Unused slots stay empty; all four go to FormatText, whatever the number of %s in the
        // format.
        std::array<std::string, 4> args;
        for (std::size_t i = 0; i < r.argCount; ++i)
            args[i] = r.args[i] == ARG_CHANNEL2 ? Shown(host, params[2]) : Arg(params, r.args[i], prefix);
        host.PostText(FormatText(r.format, {args[0], args[1], args[2], args[3]}));
        return 0;
    }
    for (const StatsReply& r : kStatsReplies)
        if (r.numeric == numeric)
            return OnStats(host, r, prefix, params);
    const int error = OnError(host, numeric, params);
    // 0 and -1 are both final; only 1, not an error numeric, goes on to OnSpecial.
    if (error <= 0)
        return error;
    const int special = OnSpecial(host, numeric, prefix, params);
    return special <= 0 ? special : -1;
}

int DispatchNumeric(CNumericHost& host, int numeric, const std::string& prefix, CStringArray& params)
{
    // The order matters: raw handlers call ConvertReceived themselves, so converting first would
    // convert twice and lose the raw names. A raw numeric with too few parameters falls through,
    // but the converted path has no entry for it, so the result is still -1.
    if (IsRawNumeric(numeric) && HandleRawNumeric(host, numeric, prefix, params) == 0)
        return 0;
    // Changes the caller's list in place; after a raw reply was handled it is untouched.
    for (std::string& p : params)
        p = host.ConvertReceived(p);
    return HandleConvertedNumeric(host, numeric, prefix, params);
}
