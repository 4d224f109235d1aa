/*
 * Checks how numeric replies from an IRC server become console lines and event records. Most tests
 * push a numeric and its parameters through Reply into DispatchNumeric, then compare the return
 * value (0 for handled, -1 for declined) and the ordered list of posts that CRecordingHost kept.
 * The host also holds state that lives from one reply to the next, such as the last NAMES channel
 * and the STATS header flag, so a test shares one host when that carry-over matters and builds a
 * new one when it must not. The last test feeds the same dispatch with lines read over a socket
 * from a running ngircd.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "irc/ircevent.h"
#include "irc/ircnumerics.h"

namespace {

// The caller of the handlers: records what they post and holds the connection state.
// Conversion and aliases are visible markers: c(x) is x converted, a[x] is x as displayed.
class CRecordingHost : public CNumericHost
{
public:
    // One post of whatever kind, with code telling which of the other members are filled. The
    // unique_ptr members make it move-only, so loops over posted have to take it by reference.
    struct Posted
    {
        WPARAM code;
        std::string text;                // IRCEV_TEXT, IRCEV_REPLY_TEXT
        std::unique_ptr<CIrcEvent> record;
        // The columns of a list row, set for IRCEV_LIST_ITEM and null for the other posts.
        std::unique_ptr<CIrcStringArray> strings;
    };

    void PostText(const std::string& text) override { posted.push_back({IRCEV_TEXT, text, nullptr, nullptr}); }
    void PostReplyText(const std::string& channel, const std::string& rawChannel, const std::string& text) override
    {
        // The record's constructor takes the raw channel first and the converted one last, the
        // reverse of this method's own order. All three are strings, so a swap would still
        // compile. The text is kept in the record too, where the channel reply test reads it.
        posted.push_back({IRCEV_REPLY_TEXT, text, std::make_unique<CIrcReplyTextEvent>(rawChannel, text, channel),
                          nullptr});
    }
    void PostEvent(WPARAM code, std::unique_ptr<CIrcEvent> record) override
    {
        posted.push_back({code, "", std::move(record), nullptr});
    }
    void PostListItem(std::unique_ptr<CIrcStringArray> row) override
    {
        posted.push_back({IRCEV_LIST_ITEM, "", nullptr, std::move(row)});
    }
    bool HasOwner() const override { return hasOwner; }
    // The marker nests, so with convert on a value converted twice would read c(c(x)) and one that
    // was missed would read plain x. With convert off the expected texts stay as short as the wire
    // text.
    std::string ConvertReceived(const std::string& text) override { return convert ? "c(" + text + ")" : text; }
    // Rewrites the caller's string in place. Together with ConvertReceived it makes the order
    // visible: a[c(#j)] means that the name was converted first and aliased afterwards.
    void AliasToDisplay(std::string& channel) override { channel = "a[" + channel + "]"; }
    void Whowas(const CWireBytes& nick, int count, const std::string& server) override
    {
        // Packs the three arguments into one string to compare: nick "gone", count -1 and an empty
        // server give "gone/-1/".
        whowas.push_back(nick.bytes + "/" + std::to_string(count) + "/" + server);
    }
    void SetOwnNick(const std::string& nick) override { ownNick = nick; }
    void SetAway(int a) override { away = a; }
    void SetServerModes(const std::string& u, const std::string& c) override { userModes = u, channelModes = c; }
    // Remembered between replies: 353 compares its channel with this name to tell a new list from
    // a continued one, and 366 empties it.
    std::string GetLastNamesChannel() const override { return lastNames; }
    void SetLastNamesChannel(const std::string& c) override { lastNames = c; }
    int IsStatsHeaderShown() const override { return statsShown; }
    void SetStatsHeaderShown(int s) override { statsShown = s; }

    // The console lines posted, in order.
    std::vector<std::string> Lines() const
    {
        // Keeps the order of posting but leaves out the other kinds of post, IRCEV_REPLY_TEXT
        // included, so a position in this list is not an index into posted.
        std::vector<std::string> out;
        for (const Posted& p : posted)
            if (p.code == IRCEV_TEXT)
                out.push_back(p.text);
        return out;
    }
    template <class T>
    const T* Record(std::size_t i, WPARAM code) const
    {
        // An index past the end, another code and a record of another type all come back as null,
        // so one ASSERT_NE in the caller covers the three. The record stays owned by posted: the
        // pointer survives further posts, because growth moves the unique_ptr and not the record,
        // but it dangles once posted is cleared.
        if (i >= posted.size() || posted[i].code != code)
            return nullptr;
        return dynamic_cast<const T*>(posted[i].record.get());
    }

    std::vector<Posted> posted;
    std::vector<std::string> whowas;
    bool hasOwner = true;
    bool convert = false;
    std::string ownNick, userModes, channelModes, lastNames;
    // Neither of the values that 305 and 306 set (0 and 1), so a SetAway call that did not happen
    // can be told from one that did.
    int away = -1;
    // Nonzero once a STATS header has been printed. Starting at 0 makes the first STATS line on a
    // new host bring its header.
    int statsShown = 0;
};

const std::string kServer = "irc.test";

// Runs a reply through the whole dispatch, as the session does.
int Reply(CRecordingHost& host, int numeric, CStringArray params, const std::string& prefix = kServer)
{
    // The dispatch may overwrite parameters with their converted text. params came in by value, so
    // that happens to a copy and the caller's case table keeps its wire values.
    return DispatchNumeric(host, numeric, prefix, params);
}

// One reply and the exact console lines it must give, in order. An empty list means that the reply
// is handled but prints nothing.
struct LineCase
{
    int numeric;
    CStringArray params;
    std::vector<std::string> lines;
};

void ExpectLines(const std::vector<LineCase>& cases)
{
    for (const LineCase& c : cases) {
        // A new host for each case, since a STATS header flag left by one row would suppress the
        // header that the next row expects.
        CRecordingHost host;
        EXPECT_EQ(Reply(host, c.numeric, c.params), 0) << c.numeric;
        EXPECT_EQ(host.Lines(), c.lines) << c.numeric;
        // Lines() passes over other kinds of post, so comparing the lines alone would miss an
        // extra record. Equal sizes rule that out.
        EXPECT_EQ(host.posted.size(), c.lines.size()) << c.numeric << ": only console lines";
    }
}

} // namespace

TEST(NumericReplies, InformationAndGreetingLines)
{
    std::vector<LineCase> cases;
    // For these numerics the text after the own nick is printed behind "*** " and nothing else is
    // added.
    for (int n : {3, 251, 255, 265, 266, 371, 372, 374, 375, 376, 392, 393, 394, 395, 422, 305, 306})
        cases.push_back({n, {"me", "hello there"}, {"*** hello there\r\n"}});
    // With two parameters after the nick the last one is printed and "first" is dropped.
    for (int n : {256, 257, 258, 259})
        cases.push_back({n, {"me", "first", "last one"}, {"*** last one\r\n"}});
    // Here the count is a parameter of its own and has to be joined with its text, "3" and
    // "operators online".
    for (int n : {252, 253, 254})
        cases.push_back({n, {"me", "3", "operators online"}, {"*** 3 operators online\r\n"}});
    // The three 234 rows fix how the plural is chosen: "1" and "01" both give "hop" and "2" gives
    // "hops", so the value decides, while the digits are printed as they arrived. In the 341 row
    // the first parameter, which most of the other rows drop, is part of the line.
    const std::vector<LineCase> more = {
        {4, {"me", "irc.test", "ngircd-26", "abBcCFiIoqrRswx", "abehiIklmMnoOPqQrRstvVz"},
         {"*** Your server is irc.test version ngircd-26 (abBcCFiIoqrRswx abehiIklmMnoOPqQrRstvVz)\r\n"}},
        {381, {"me", "You are now an IRC Operator"}, {"OPER: You are now an IRC Operator\r\n"}},
        {382, {"me", "ngircd.conf", "Rehashing"}, {"*** Rehashing : ngircd.conf\r\n"}},
        {391, {"me", "irc.test", "Friday December 18 2026"}, {"Time: irc.test Friday December 18 2026\r\n"}},
        {351, {"me", "ngircd-26.", "irc.test", "+IRCPLUS"},
         {"*** Machine irc.test is running IRC version ngircd-26. (+IRCPLUS)\r\n"}},
        {364, {"me", "irc.test", "irc.test", "0 Server Info"}, {"irc.test 0 Server Info\r\n"}},
        {423, {"me", "irc.test", "No info"}, {"**** irc.test : No info\r\n"}},
        {342, {"me", "bob", "Summoning"}, {"*** Summoning bob to IRC\r\n"}},
        {341, {"me", "bob", "#chan"}, {"*** me is inviting bob to a[#chan]\r\n"}},
        {234, {"me", "svc", "srv", "3", "1", "1", "info"}, {"*** Service svc on srv(3) type 1, 1 hop -- info\r\n"}},
        {234, {"me", "svc", "srv", "3", "1", "2", "info"}, {"*** Service svc on srv(3) type 1, 2 hops -- info\r\n"}},
        {234, {"me", "svc", "srv", "3", "1", "01", "info"}, {"*** Service svc on srv(3) type 1, 01 hop -- info\r\n"}},
        {235, {"me", "*", "0", "End of service listing"}, {"*** * 0 -- End of service listing\r\n"}},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    ExpectLines(cases);
}

TEST(NumericReplies, UserQueryLines)
{
    // In the first 302 row a '*' before '=' marks an operator, and '+' or '-' after it means here
    // or away. Of the last two words, "bad" has no '=' and prints nothing, while "=+" prints a
    // line with empty nick and host. For 317 the seconds are split into units and zero units are
    // left out: 90061 is 86400 + 3600 + 60 + 1, and 3600 is just "1 hour". Zero seconds still
    // prints "0 seconds".
    ExpectLines({
        {301, {"me", "bob", "gone fishing"},
         {"*** bob is marked as being AWAY, but left the message:\r\ngone fishing\r\n"}},
        {302, {"me", "op*=+u@h  plain=-x@y bad =+"},
         {"Nick op is u@h [Operator, Not Away]\r\n", "Nick plain is x@y [Not Operator, Away]\r\n",
          "Nick  is  [Not Operator, Not Away]\r\n"}},
        {302, {"me", ""}, {}},
        {313, {"me", "bob", "is an IRC operator"}, {"STATUS: bob is an IRC operator\r\n"}},
        {314, {"me", "bob", "~b", "host.example", "*", "Bob B"}, {"bob [Priv] was ~b (Bob B) at host.example\r\n"}},
        {314, {"me", "bob", "~b", "host.example", "x", "Bob B"}, {"bob [x] was ~b (Bob B) at host.example\r\n"}},
        {317, {"me", "bob", "61", "1700000000", "seconds idle"}, {"Idle for 1 minute 1 second\r\n"}},
        {317, {"me", "bob", "0", "seconds idle"}, {"Idle for 0 seconds\r\n"}},
        {317, {"me", "bob", "90061", "seconds idle"}, {"Idle for 1 day 1 hour 1 minute 1 second\r\n"}},
        {317, {"me", "bob", "180122", "seconds idle"}, {"Idle for 2 days 2 hours 2 minutes 2 seconds\r\n"}},
        {317, {"me", "bob", "3600", "seconds idle"}, {"Idle for 1 hour\r\n"}},
        {319, {"me", "bob", "@#a +#b #c"}, {"channels: a[@#a] a[+#b] \r\n"}},
        {319, {"me", "bob", "#a  #b "}, {"channels: a[#a] a[#b] \r\n"}},
    });
}

TEST(NumericReplies, TraceLines)
{
    // The 200 rows add one parameter at a time: the sixth is appended, the seventh is shown as a
    // duration in brackets, an eighth alone changes nothing, and the eighth and ninth together
    // print as "5/6". The irc.test in the 200 and 204 to 207 lines comes from the reply's prefix,
    // not from a parameter. The 209 rows show that the plural follows the value and not the last
    // digit: "01" is one connection, "11" is several.
    ExpectLines({
        {200, {"me", "Link", "1.0", "next", "hub.test"}, {"*** Link irc.test (1.0) ==> hub.test\r\n"}},
        {200, {"me", "Link", "1.0", "next", "hub.test", "x"}, {"*** Link irc.test (1.0) ==> hub.test x\r\n"}},
        {200, {"me", "Link", "1.0", "next", "hub.test", "x", "3600"},
         {"*** Link irc.test (1.0) ==> hub.test x [ 1 hour]\r\n"}},
        {200, {"me", "Link", "1.0", "next", "hub.test", "x", "0"},
         {"*** Link irc.test (1.0) ==> hub.test x [ 0 second]\r\n"}},
        {200, {"me", "Link", "1.0", "next", "hub.test", "x", "90061", "5"},
         {"*** Link irc.test (1.0) ==> hub.test x [1 day 1 hour 1 minute 1 second]\r\n"}},
        {200, {"me", "Link", "1.0", "next", "hub.test", "x", "172800", "5", "6"},
         {"*** Link irc.test (1.0) ==> hub.test x [2 days] 5/6\r\n"}},
        {201, {"me", "Try.", "class", "srv"}, {"*** Try. (class) ==> srv\r\n"}},
        {202, {"me", "H.S.", "class", "srv"}, {"*** H.S. (class) ==> srv\r\n"}},
        {208, {"me", "type", "0", "client"}, {"*** type (0) ==> client\r\n"}},
        {203, {"me", "????", "class", "1.2.3.4"}, {"*** ???? (class) ==> 1.2.3.4\r\n"}},
        {204, {"me", "Oper", "class", "nick"}, {"*** Oper irc.test (class) ==> nick\r\n"}},
        {205, {"me", "User", "class", "nick"}, {"*** User irc.test (class) ==> nick\r\n"}},
        {206, {"me", "Serv", "class", "1S", "2C", "srv", "a@b"}, {"*** Serv irc.test (class) ==> 1S 2C srv a@b\r\n"}},
        {206, {"me", "Serv", "class", "1S", "2C", "srv", "a@b", "V1", "x y"},
         {"*** Serv irc.test (class) ==> 1S 2C srv a@b V1 x y\r\n"}},
        {207, {"me", "Service", "class", "svc", "type", "x"}, {"*** Service irc.test (class) ==> svc type\r\n"}},
        {209, {"me", "Class", "10", "1"}, {"*** Class 10 : 1 connection\r\n"}},
        {209, {"me", "Class", "10", "01"}, {"*** Class 10 : 01 connection\r\n"}},
        {209, {"me", "Class", "10", "11"}, {"*** Class 10 : 11 connections\r\n"}},
        {261, {"me", "File", "/var/log", "5"}, {"*** File : /var/log Level : 5\r\n"}},
        {262, {"me", "irc.test", "2.11"}, {"END OF TRACE irc.test (2.11)\r\n"}},
        {263, {"me", "TRACE", "Please wait a while and try again."},
         {"*** irc.test : TRACE Please wait a while and try again.\r\n"}},
    });
}

// Covers the header text of each STATS letter and the limits on optional parameters. In 211 the
// last parameter is a time in seconds: 7322 is 2 * 3600 + 2 * 60 + 2, so 02:02:02, and a day count
// appears from 86400 on. A byte count in 212 is added when it is present. In 218 the two extra
// limits print just when both are there, so a row with one of them equals the row with none.
TEST(NumericReplies, StatsLinesWithTheirHeader)
{
    // One line from a fresh answer: the header first, then the line.
    ExpectLines({
        {211, {"me", "peer[1.2.3.4]", "0", "10", "1", "20", "2", "90061"},
         {"STATS L irc.test\r\n", "TIME  SendQ  SendMsg  SendKB  RecvMsg  RecvKB\r\n", "peer[1.2.3.4]\r\n",
          "   1 day 01:01:01  0 10 1 20 2\r\n"}},
        {211, {"me", "p", "0", "1", "2", "3", "4", "7322"},
         {"STATS L irc.test\r\n", "TIME  SendQ  SendMsg  SendKB  RecvMsg  RecvKB\r\n", "p\r\n",
          "    02:02:02  0 1 2 3 4\r\n"}},
        {211, {"me", "p", "0", "1", "2", "3", "4", "172800"},
         {"STATS L irc.test\r\n", "TIME  SendQ  SendMsg  SendKB  RecvMsg  RecvKB\r\n", "p\r\n",
          "   2 days 00:00:00  0 1 2 3 4\r\n"}},
        {212, {"me", "PRIVMSG", "12"}, {"STATS M irc.test\r\n", "PRIVMSG has been used 12 times\r\n"}},
        {212, {"me", "PRIVMSG", "12", "345", "0"},
         {"STATS M irc.test\r\n", "PRIVMSG has been used 12 times(345bytes)\r\n"}},
        {213, {"me", "C", "h", "*", "n", "6667", "1"}, {"STATS C irc.test\r\n", "C:h:*:n:6667:1\r\n"}},
        {214, {"me", "N", "h", "*", "n", "0", "1"}, {"STATS C irc.test\r\n", "N:h:*:n:0:1\r\n"}},
        {215, {"me", "I", "*", "*", "*", "0", "1"}, {"STATS I irc.test\r\n", "I:*:*:*:0:1\r\n"}},
        {216, {"me", "K", "host", "*", "user", "0", "-1"}, {"STATS K irc.test\r\n", "K:host:*:user:0:-1\r\n"}},
        {218, {"me", "Y", "1", "90", "0", "10", "100000"},
         {"STATS Y irc.test\r\n", "Class 1: PingFreq 90, ConFreq 0, MaxLinks 10, MaxSendQ 100000\r\n"}},
        {218, {"me", "Y", "1", "90", "0", "10", "100000", "5"},
         {"STATS Y irc.test\r\n", "Class 1: PingFreq 90, ConFreq 0, MaxLinks 10, MaxSendQ 100000\r\n"}},
        {218, {"me", "Y", "1", "90", "0", "10", "100000", "5", "6"},
         {"STATS Y irc.test\r\n",
          "Class 1: PingFreq 90, ConFreq 0, MaxLinks 10, MaxSendQ 100000, LLimit 5, GLimit 6\r\n"}},
        {239, {"me", "alias"}, {"STATS A irc.test\r\n", "alias\r\n"}},
        {241, {"me", "L", "a", "b", "c"}, {"STATS L irc.test\r\n", "L:a:b:c\r\n"}},
        {244, {"me", "H", "a", "b", "c", "d", "e"}, {"STATS H irc.test\r\n", "H:a:b:c:d:e\r\n"}},
        {250, {"me", "X", "a", "b", "c", "d"}, {"STATS X irc.test\r\n", "X:a:b:c\r\n"}},
        {245, {"me", "S", "a", "b", "c", "d"}, {"STATS S irc.test\r\n", "S:a:b:c\r\n"}},
        {242, {"me", "Server Up 0 days, 0:01:02"}, {"STATS U irc.test\r\n", "irc.test: Server Up 0 days, 0:01:02\r\n"}},
        {243, {"me", "O", "host", "x", "oper"}, {"STATS O irc.test\r\n", "O:host:*:oper\r\n"}},
        {243, {"me", "O", "host", "x", "oper", "0", "1"}, {"STATS O irc.test\r\n", "O:host:*:oper:0:1\r\n"}},
        {246, {"me", "P", "6667", "1", "2", "3"}, {"STATS P irc.test\r\n", "P:6667:1:2:3\r\n"}},
        {247, {"me", "B", "1", "2", "3", "4", "5"}, {"STATS B irc.test\r\n", "B:1:2:3:4:5\r\n"}},
        {248, {"me", "D line"}, {"STATS D irc.test\r\n", "D line\r\n"}},
        {249, {"me", "R line"}, {"STATS R/T/Z irc.test\r\n", "R line\r\n"}},
    });
}

TEST(NumericReplies, StatsHeaderOncePerAnswer)
{
    // One host for the whole sequence, because the subject is the flag that passes from reply to
    // reply.
    CRecordingHost host;
    // No header has been shown yet, so 219 reports "NO DATA". The same numeric after the two 212
    // lines prints "END Of STATS" instead and resets the flag to 0.
    EXPECT_EQ(Reply(host, 219, {"me", "u", "End of STATS report"}), 0);
    EXPECT_EQ(Reply(host, 212, {"me", "JOIN", "1"}), 0);
    EXPECT_EQ(Reply(host, 212, {"me", "PART", "2"}), 0);
    EXPECT_EQ(Reply(host, 219, {"me", "m", "End of STATS report"}), 0);
    // A second answer whose server never sent 219 keeps the header of the first.
    EXPECT_EQ(Reply(host, 248, {"me", "one"}), 0);
    // 249 has a header text of its own, but the flag is shared by the STATS letters. 248 has
    // already set it, so "two" follows "one" with no header between.
    EXPECT_EQ(Reply(host, 249, {"me", "two"}), 0);
    // 219 too short: handled, nothing printed, the flag stays.
    EXPECT_EQ(Reply(host, 219, {"me", "x"}), 0);
    // Still the 1 that 248 set. A reset by the short 219 would make the next STATS line print a
    // second header.
    EXPECT_EQ(host.statsShown, 1);
    EXPECT_EQ(host.Lines(), (std::vector<std::string>{
                                "NO DATA (STATS u irc.test)\r\n", "STATS M irc.test\r\n", "JOIN has been used 1 times\r\n",
                                "PART has been used 2 times\r\n", "END Of STATS m irc.test\r\n", "STATS D irc.test\r\n",
                                "one\r\n", "two\r\n"}));
}

TEST(NumericReplies, ErrorRepliesPostErrorRecords)
{
    // a1 and a2 are the arguments named before the message text. They stay empty when the numeric
    // has none.
    struct Case { int numeric; CStringArray params; std::string a1, a2, msg; };
    std::vector<Case> cases;
    // Errors with nothing but a text: parameter 1 is the message.
    for (int n : {409, 411, 412, 424, 431, 445, 446, 451, 462, 463, 464, 465, 481, 483, 484, 485, 491, 501, 502})
        cases.push_back({n, {"me", "some text"}, "", "", "some text"});
    // Errors about one thing, such as a nick, channel or command: parameter 1 is that argument and
    // parameter 2 the message.
    for (int n : {402, 403, 404, 405, 406, 407, 408, 413, 414, 421, 432, 433, 436, 437, 442, 444, 461, 467, 471,
                  472, 473, 474, 475, 476, 477, 482})
        cases.push_back({n, {"me", "arg", "some text"}, "arg", "", "some text"});
    // Errors about two things, so the message moves to parameter 3.
    for (int n : {441, 443, 478})
        cases.push_back({n, {"me", "one", "two", "some text"}, "one", "two", "some text"});
    cases.push_back({433, {"me", "wanted", "Nickname already in use"}, "wanted", "", "Nickname already in use"});
    // 466 is taken even with no parameters and then falls back on a built-in message. That is why
    // it has no row in the table of minimum counts below.
    cases.push_back({466, {}, "", "", "You will be banned soon"});
    cases.push_back({466, {"me"}, "", "", "You will be banned soon"});
    cases.push_back({466, {"me", "soon"}, "", "", "soon"});
    for (const Case& c : cases) {
        CRecordingHost host;
        ASSERT_EQ(Reply(host, c.numeric, c.params), 0) << c.numeric;
        // ASSERT and not EXPECT, so a case with no usable record stops here before e is
        // dereferenced below.
        ASSERT_EQ(host.posted.size(), 1u) << c.numeric;
        const auto* e = host.Record<CIrcErrorEvent>(0, IRCEV_ERROR);
        ASSERT_NE(e, nullptr) << c.numeric;
        // The kind is the same for every error record. Which error it was can be told from GetCode
        // alone.
        EXPECT_EQ(e->GetKind(), 3);
        EXPECT_EQ(e->GetCode(), c.numeric);
        EXPECT_EQ(e->GetArg1(), c.a1) << c.numeric;
        EXPECT_EQ(e->GetArg2(), c.a2) << c.numeric;
        EXPECT_EQ(e->GetMessage(), c.msg) << c.numeric;
        EXPECT_TRUE(e->GetNick().empty() && e->GetUserHost().empty());
    }
}

TEST(NumericReplies, TooFewParametersAreDeclinedAndPostNothing)
{
    // numeric, fewest parameters taken
    const std::vector<std::pair<int, int>> mins = {
        {1, 2}, {4, 5}, {221, 2}, {303, 2}, {311, 6}, {312, 4}, {322, 4}, {324, 3}, {331, 3}, {332, 3},
        {325, 4}, {346, 3}, {347, 3}, {349, 3}, {368, 3}, {348, 3}, {367, 3}, {352, 8}, {353, 4}, {401, 3},
        {3, 2}, {251, 2}, {422, 2}, {305, 2}, {306, 2}, {256, 2}, {252, 3}, {381, 2}, {382, 3}, {391, 3},
        {351, 4}, {364, 4}, {423, 3}, {342, 3}, {341, 3}, {234, 7}, {235, 4}, {301, 3}, {302, 2}, {313, 3},
        {314, 6}, {317, 4}, {319, 3}, {200, 5}, {201, 4}, {203, 4}, {204, 4}, {206, 7}, {207, 6}, {209, 4},
        {261, 4}, {262, 3}, {263, 3}, {211, 8}, {212, 3}, {213, 7}, {215, 7}, {216, 7}, {218, 7}, {239, 2},
        {241, 5}, {242, 2}, {243, 5}, {246, 6}, {247, 7}, {248, 2}, {249, 2}, {250, 5}, {409, 2}, {402, 3},
        {441, 4}};
    for (auto [numeric, min] : mins) {
        // Tries each count below the minimum, starting from an empty array, so a handler that
        // reads a parameter before checking the count would be caught here as well.
        for (int count = 0; count < min; ++count) {
            CRecordingHost host;
            CStringArray params(static_cast<std::size_t>(count), "x");
            EXPECT_EQ(Reply(host, numeric, params), -1) << numeric << " with " << count;
            EXPECT_TRUE(host.posted.empty()) << numeric << " with " << count;
            // A declined reply must leave no trace, not just post nothing: no WHOWAS from a short
            // 401, no header flag from a short STATS line, no own nick from a short 001. The away
            // flag is not checked, because 305 and 306 set it even when they decline.
            EXPECT_TRUE(host.whowas.empty());
            EXPECT_EQ(host.statsShown, 0) << numeric;
            EXPECT_TRUE(host.ownNick.empty());
        }
    }
}

TEST(NumericReplies, UnknownSilentAndNamesEnd)
{
    // These are accepted without output, which differs from being declined with -1. 366 is among
    // them but has one side effect, emptying the remembered NAMES channel, hence the split
    // expectation below.
    for (int n : {2, 315, 318, 321, 329, 333, 365, 369, 366}) {
        CRecordingHost host;
        host.lastNames = "#a";
        EXPECT_EQ(Reply(host, n, {"me", "x", "y"}), 0) << n;
        EXPECT_TRUE(host.posted.empty()) << n;
        EXPECT_EQ(host.lastNames, n == 366 ? "" : "#a");
    }
    // Nine parameters are more than the largest minimum in the table above, which is 8, so the -1
    // must come from the number itself and not from a short reply. 0 and 100000 probe both ends of
    // the range.
    for (int n : {0, 12, 999, 503, 100000}) {
        CRecordingHost host;
        EXPECT_EQ(Reply(host, n, {"me", "x", "y", "z", "w", "v", "u", "t", "s"}), -1) << n;
        EXPECT_TRUE(host.posted.empty()) << n;
    }
}

TEST(NumericReplies, AwayFlagFollows305And306EvenWhenShort)
{
    CRecordingHost host;
    // The flag is set before the parameter count is checked, so the state is right although the
    // return value is -1 and no line is printed.
    EXPECT_EQ(Reply(host, 306, {"me"}), -1);
    EXPECT_EQ(host.away, 1);
    EXPECT_EQ(Reply(host, 305, {"me"}), -1);
    EXPECT_EQ(host.away, 0);
    EXPECT_EQ(Reply(host, 306, {"me", "You have been marked as being away"}), 0);
    EXPECT_EQ(host.away, 1);
    // One post for three replies: the two short ones changed the flag without printing.
    EXPECT_TRUE(host.posted.size() == 1);
}

TEST(NumericReplies, WelcomeSetsOwnNickThenPrints)
{
    CRecordingHost host;
    ASSERT_EQ(Reply(host, 1, {"velo", "Welcome to the Internet Relay Network velo!~v@localhost"}), 0);
    EXPECT_EQ(host.ownNick, "velo");
    // The nick record has to come first, followed by the two lines. Reading it at index 0 checks
    // that order, which Lines() alone could not show.
    ASSERT_EQ(host.posted.size(), 3u);
    const auto* nick = host.Record<CIrcNickEvent>(0, IRCEV_NICK);
    ASSERT_NE(nick, nullptr);
    EXPECT_EQ(nick->GetKind(), 14);
    // The first nick of a connection replaces nothing, so the old one is empty.
    EXPECT_EQ(nick->GetOldNick(), "");
    EXPECT_EQ(nick->GetNewNick(), "velo");
    EXPECT_EQ(nick->GetNick(), "");
    EXPECT_EQ(host.Lines(), (std::vector<std::string>{
                                "Your nick is velo\r\n",
                                "*** Welcome to the Internet Relay Network velo!~v@localhost\r\n"}));

    CRecordingHost h4;
    // The fourth and fifth parameters are the user and channel modes handed to the host. A sixth
    // is accepted and ignored.
    ASSERT_EQ(Reply(h4, 4, {"velo", "irc.test", "v1", "iow", "ntk", "extra"}), 0);
    EXPECT_EQ(h4.userModes, "iow");
    EXPECT_EQ(h4.channelModes, "ntk");
}

TEST(NumericReplies, ModeTopicAndIsonRecords)
{
    CRecordingHost host;
    // With conversion on, each field below shows whether it was converted or kept as received.
    host.convert = true;
    // Each of the four replies makes exactly one post, so record i below belongs to reply i.
    ASSERT_EQ(Reply(host, 221, {"velo", "+iw", "x"}), 0);
    ASSERT_EQ(Reply(host, 324, {"velo", "#j", "+lk", "10", "key"}), 0);
    ASSERT_EQ(Reply(host, 332, {"velo", "#j", "the topic"}), 0);
    ASSERT_EQ(Reply(host, 303, {"velo", "bob ann "}), 0);

    const auto* umode = host.Record<CIrcModeEvent>(0, IRCEV_MODE);
    ASSERT_NE(umode, nullptr);
    EXPECT_EQ(umode->GetNick(), "c(velo)");
    EXPECT_EQ(umode->GetUserHost(), "");
    EXPECT_EQ(umode->GetTarget(), "c(velo)");
    // The parameters after the nick are converted one by one and then joined with spaces.
    // Converting the joined text would give c(+iw x).
    EXPECT_EQ(umode->GetModeText(), "c(+iw) c(x)");
    // A user mode has no channel, so there is no raw target. The 324 record below carries both the
    // converted and the raw channel name.
    EXPECT_EQ(umode->GetRawTarget(), "");

    const auto* cmode = host.Record<CIrcModeEvent>(1, IRCEV_MODE);
    ASSERT_NE(cmode, nullptr);
    // 324 reports the modes in force and not a change by somebody, so no nick is given.
    EXPECT_EQ(cmode->GetNick(), "");
    EXPECT_EQ(cmode->GetTarget(), "c(#j)");
    EXPECT_EQ(cmode->GetRawTarget(), "#j");
    EXPECT_EQ(cmode->GetModeText(), "c(+lk) c(10) c(key)");

    const auto* topic = host.Record<CIrcTopicEvent>(2, IRCEV_TOPIC);
    ASSERT_NE(topic, nullptr);
    EXPECT_EQ(topic->GetKind(), 7);
    EXPECT_EQ(topic->GetNick(), "");
    EXPECT_EQ(topic->GetChannel(), "c(#j)");
    EXPECT_EQ(topic->GetRawChannel(), "#j");
    EXPECT_EQ(topic->GetTopic(), "c(the topic)");

    const auto* ison = host.Record<CIrcIsonEvent>(3, IRCEV_ISON);
    ASSERT_NE(ison, nullptr);
    EXPECT_EQ(ison->GetKind(), 1);
    // The space at the end of the list is kept, so code that splits this text must cope with an
    // empty last word.
    EXPECT_EQ(ison->GetReplyText(), "c(bob ann )");
}

TEST(NumericReplies, ChannelReplyLinesKeepTheWireName)
{
    struct Case { int numeric; CStringArray params; std::string text; };
    // The channel appears in three forms: converted and aliased in the text, converted in
    // GetChannel, and untouched in GetRawChannel. The masks of 346, 348 and 367 print as received,
    // while the closing texts of 347, 349 and 368 are converted. Parameters after the mask, such
    // as "op" and "0" in the 367 row, are not shown.
    const std::vector<Case> cases = {
        {331, {"me", "#j", "No topic is set"}, "*** a[c(#j)] :No topic is set\r\n"},
        {325, {"me", "!j", "bob", "x"}, "*** a[c(!j)] Creator : bob\r\n"},
        {346, {"me", "#j", "*!*@inv"}, "*** InviteID on a[c(#j)] : *!*@inv\r\n"},
        {348, {"me", "#j", "*!*@exc"}, "*** ExceptID on a[c(#j)] : *!*@exc\r\n"},
        {367, {"me", "#j", "*!*@ban", "op", "0"}, "*** BanID on a[c(#j)] : *!*@ban\r\n"},
        {347, {"me", "#j", "End of Invite List"}, "*** a[c(#j)] : c(End of Invite List)\r\n"},
        {349, {"me", "#j", "End of Exception List"}, "*** a[c(#j)] : c(End of Exception List)\r\n"},
        {368, {"me", "#j", "End of Channel Ban List"}, "*** a[c(#j)] : c(End of Channel Ban List)\r\n"},
    };
    for (const Case& c : cases) {
        CRecordingHost host;
        host.convert = true;
        ASSERT_EQ(Reply(host, c.numeric, c.params), 0) << c.numeric;
        const auto* r = host.Record<CIrcReplyTextEvent>(0, IRCEV_REPLY_TEXT);
        ASSERT_NE(r, nullptr) << c.numeric;
        EXPECT_EQ(host.posted.size(), 1u);
        EXPECT_EQ(r->GetText(), c.text);
        EXPECT_EQ(r->GetChannel(), "c(" + c.params[1] + ")");
        EXPECT_EQ(r->GetRawChannel(), c.params[1]);
    }
}

TEST(NumericReplies, NamesFirstReplyFlag)
{
    CRecordingHost host;
    host.convert = true;
    // The flag is 1 when the channel differs from the one remembered. "#J" continues "#j", so
    // letter case does not count. "#other" starts a list, and the "#j" after it starts one again,
    // because just the last channel is remembered.
    const std::vector<std::pair<CStringArray, int>> steps = {
        {{"me", "=", "#j", "@a b"}, 1}, {{"me", "=", "#J", "c"}, 0}, {{"me", "=", "#j", "d"}, 0},
        {{"me", "=", "#other", "e"}, 1}, {{"me", "=", "#j", "f"}, 1}};
    for (const auto& [params, flag] : steps) {
        // Puts this step's record at index 0. The remembered channel is a separate member and
        // survives, which the flags depend on.
        host.posted.clear();
        ASSERT_EQ(Reply(host, 353, params), 0);
        const auto* names = host.Record<CIrcNamesEvent>(0, IRCEV_NAMES);
        ASSERT_NE(names, nullptr);
        EXPECT_EQ(names->GetKind(), 6);
        EXPECT_EQ(names->IsNewList(), flag) << params[2] << params[3];
        EXPECT_EQ(names->GetChannel(), "c(" + params[2] + ")");
        EXPECT_EQ(names->GetRawChannel(), params[2]);
        EXPECT_EQ(names->GetNames(), "c(" + params[3] + ")");
    }
    // After the end of the list the same channel starts a new one.
    EXPECT_EQ(Reply(host, 366, {"me", "#j", "End of NAMES list"}), 0);
    host.posted.clear();
    ASSERT_EQ(Reply(host, 353, {"me", "=", "#j", "g"}), 0);
    EXPECT_EQ(host.Record<CIrcNamesEvent>(0, IRCEV_NAMES)->IsNewList(), 1);
}

TEST(NumericReplies, WhoisWhoAndListRecords)
{
    // The indexes used below follow from the posts per reply: each 311, 312 and 352 posts a line
    // and then a record, each 322 one row, and 323 one end mark. That gives 0 to 3 for the two
    // 311, 4 and 5 for 312, 6 to 9 for the two 352, 10 and 11 for the rows and 12 for the end.
    CRecordingHost host;
    ASSERT_EQ(Reply(host, 311, {"me", "bob", "~b", "host.example", "*", "Bob Real"}), 0);
    // The literal is split because a hex escape takes in every hex digit after it, and the 4 would
    // become part of \x03. A real name with a colour code gets \x0f appended in the line, so the
    // colour ends before the closing bracket.
    ASSERT_EQ(Reply(host, 311, {"me", "bob", "~b", "h", "*", "\x03" "4Red"}), 0);
    ASSERT_EQ(Reply(host, 312, {"me", "bob", "irc.test", "Server Info"}), 0);
    // The last parameter is a hop count followed by the real name. The line prints it whole, while
    // the record holds "Bob Real" without the "0 ". A "*" in place of the channel is shown as
    // "Priv".
    ASSERT_EQ(Reply(host, 352, {"me", "*", "~b", "h", "irc.test", "bob", "H@", "0 Bob Real"}), 0);
    // Nothing follows the hop count here, so the record's full name is empty, whereas the line
    // still ends in "3 ".
    ASSERT_EQ(Reply(host, 352, {"me", "#j", "~b", "h", "irc.test", "bob", "G", "3 "}), 0);
    ASSERT_EQ(Reply(host, 322, {"me", "#j", "5", "topic here"}), 0);
    // In a list row the channel "*" becomes "Prv" and is not passed through the alias. The empty
    // topic stays as an empty third column.
    ASSERT_EQ(Reply(host, 322, {"me", "*", "2", ""}), 0);
    // The end of the list needs no parameters and posts a bare code without a record.
    ASSERT_EQ(Reply(host, 323, {}), 0);

    EXPECT_EQ(host.Lines(), (std::vector<std::string>{
                                "bob is ~b (Bob Real) at host.example\r\n", "bob is ~b (\x03" "4Red\x0f) at h\r\n",
                                "on via server irc.test (Server Info)\r\n", "H@ Priv bob <~b@h> 0 Bob Real\r\n",
                                "G a[#j] bob <~b@h> 3 \r\n"}));
    const auto* user = host.Record<CIrcWhoisUserEvent>(1, IRCEV_WHOIS_USER);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->GetKind(), 16);
    EXPECT_EQ(user->GetNick(), "bob");
    EXPECT_EQ(user->GetUserHost(), "~b@host.example");
    EXPECT_EQ(user->GetFullName(), "Bob Real");
    const auto* server = host.Record<CIrcWhoisServerEvent>(5, IRCEV_WHOIS_SERVER);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->GetKind(), 19);
    EXPECT_EQ(server->GetNick(), "bob");
    EXPECT_EQ(server->GetServer(), "irc.test");
    const auto* who = host.Record<CIrcWhoEvent>(7, IRCEV_WHO);
    ASSERT_NE(who, nullptr);
    EXPECT_EQ(who->GetKind(), 17);
    EXPECT_EQ(who->GetNick(), "bob");
    EXPECT_EQ(who->GetUserHost(), "~b@h");
    EXPECT_EQ(who->GetFullName(), "Bob Real");
    EXPECT_EQ(host.Record<CIrcWhoEvent>(9, IRCEV_WHO)->GetFullName(), "");
    ASSERT_EQ(host.posted.size(), 13u);
    ASSERT_EQ(host.posted[10].code, IRCEV_LIST_ITEM);
    EXPECT_EQ(host.posted[10].strings->Strings(), (CStringArray{"a[#j]", "5", "topic here"}));
    EXPECT_EQ(host.posted[11].strings->Strings(), (CStringArray{"Prv", "2", ""}));
    EXPECT_EQ(host.posted[12].code, IRCEV_LIST_END);
    EXPECT_EQ(host.posted[12].record, nullptr);

    // Without a frame 312 only prints.
    CRecordingHost lone;
    lone.hasOwner = false;
    ASSERT_EQ(Reply(lone, 312, {"me", "bob", "irc.test", "Server Info"}), 0);
    ASSERT_EQ(lone.posted.size(), 1u);
    EXPECT_EQ(lone.posted[0].code, IRCEV_TEXT);
}

TEST(NumericReplies, NoSuchNickAsksWhowasThenPostsError)
{
    CRecordingHost host;
    host.convert = true;
    ASSERT_EQ(Reply(host, 401, {"me", "gone", "No such nick or channel name"}), 0);
    // The nick goes back to the server in its wire form, with count -1 and no server name. The
    // error record below holds the converted form c(gone).
    EXPECT_EQ(host.whowas, (std::vector<std::string>{"gone/-1/"}));
    const auto* e = host.Record<CIrcErrorEvent>(0, IRCEV_ERROR);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetCode(), 401);
    EXPECT_EQ(e->GetArg1(), "c(gone)");
    EXPECT_EQ(e->GetArg2(), "");
    EXPECT_EQ(e->GetMessage(), "c(No such nick or channel name)");

    // A name that would end the line early is not sent back; the error still reaches the user.
    CRecordingHost bad;
    ASSERT_EQ(Reply(bad, 401, {"me", "a\rQUIT", "No such nick"}), 0);
    EXPECT_TRUE(bad.whowas.empty());
    EXPECT_NE(bad.Record<CIrcErrorEvent>(0, IRCEV_ERROR), nullptr);
}

TEST(NumericReplies, ConvertedRepliesSeeConvertedParameters)
{
    CRecordingHost host;
    host.convert = true;
    CStringArray params = {"me", "hello"};
    // Called directly instead of through Reply, because the test looks at the caller's own array
    // afterwards: the converted text is written back into it.
    ASSERT_EQ(DispatchNumeric(host, 372, kServer, params), 0);
    EXPECT_EQ(host.Lines(), (std::vector<std::string>{"*** c(hello)\r\n"}));
    EXPECT_EQ(params[1], "c(hello)");
    // A raw reply that declines is converted and tried again: still not understood.
    CStringArray shortNames = {"me", "=", "#j"};
    EXPECT_EQ(DispatchNumeric(host, 353, kServer, shortNames), -1);
    EXPECT_EQ(shortNames[2], "c(#j)");
}

TEST(NumericReplies, HugeParametersArePrintedWhole)
{
    // Far longer than an IRC line, to show that no part of the text is cut to a fixed length. The
    // comparison below is with the whole line.
    const std::string big(200000, 'x');
    CRecordingHost host;
    ASSERT_EQ(Reply(host, 311, {"me", big, big, big, "*", big}), 0);
    EXPECT_EQ(host.Lines().at(0), big + " is " + big + " (" + big + ") at " + big + "\r\n");
    // The number is too large for 64 bits. The test asks that the reply is still handled and a
    // line printed, and leaves open which duration it shows.
    ASSERT_EQ(Reply(host, 317, {"me", "bob", "99999999999999999999999", "idle"}), 0);
    EXPECT_EQ(host.Lines().at(1).substr(0, 9), "Idle for ");
    // The same with a huge negative time next to a very long name. The return value is all that is
    // checked.
    ASSERT_EQ(Reply(host, 211, {"me", big, "0", "1", "2", "3", "4", "-99999999999999999999"}), 0);
}

// ---- Replies of a real server ---------------------------------------------------------------

#include <QTcpSocket>

#include "tests/peers/peers.h"
#include "tests/testutil.h"

namespace {

// One server line taken apart. The prefix is empty when the line has none, and params leaves out
// the command.
struct WireLine
{
    std::string prefix, command;
    CStringArray params;
};

// The plain split of a server line: prefix, command, middle parameters and the trailing one.
WireLine SplitWireLine(const std::string& line)
{
    // For ":irc.test 353 velo = #test :bob velo" this gives prefix "irc.test", command "353" and
    // the parameters "velo", "=", "#test" and "bob velo".
    WireLine w;
    std::size_t i = 0;
    // Returns the word at i and moves i to the start of the next one, so a run of spaces counts as
    // a single separator. i is at most line.size() afterwards, which ends the loop below and keeps
    // substr in range.
    auto word = [&] {
        // find returns npos, the largest possible value, when no space is left, and min turns that
        // into the end of the line.
        const std::size_t end = std::min(line.find(' ', i), line.size());
        std::string s = line.substr(i, end - i);
        i = line.find_first_not_of(' ', end);
        if (i == std::string::npos)
            i = line.size();
        return s;
    };
    if (!line.empty() && line[0] == ':') {
        ++i;
        w.prefix = word();
    }
    w.command = word();
    while (i < line.size()) {
        // A colon counts just at the start of a parameter. What follows it is taken whole, with
        // spaces and further colons, and may be empty.
        if (line[i] == ':') {
            w.params.push_back(line.substr(i + 1));
            break;
        }
        w.params.push_back(word());
    }
    return w;
}

// A bare IRC client on a QTcpSocket: sends lines, collects received lines, answers PING.
class CBareClient
{
public:
    bool Connect(int port, const std::string& nick)
    {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
        if (!m_socket.waitForConnected(5000))
            return false;
        Send("NICK " + nick);
        // The text after the colon is the real name, which the WHOIS check at the end expects to
        // find as "Velora test".
        Send("USER " + nick + " 8 * :Velora test");
        // 001 marks the end of registration, so commands sent after Connect returns are not
        // refused as coming too early. WaitFor also answers a PING that the server may send before
        // it.
        return WaitFor([](const WireLine& w) { return w.command == "001"; });
    }
    void Send(const std::string& line)
    {
        m_socket.write(QByteArray::fromStdString(line + "\r\n"));
        m_socket.flush();
    }
    // Reads until a line satisfies pred (true) or 10 s pass (false).
    bool WaitFor(const std::function<bool(const WireLine&)>& pred)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            // Works through the complete lines already received before waiting again. A partial
            // line stays in the socket's buffer until its end arrives, and lines behind a match
            // are left for the next call.
            while (m_socket.canReadLine()) {
                std::string line = m_socket.readLine().toStdString();
                while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                    line.pop_back();
                const WireLine w = SplitWireLine(line);
                // The token has to be sent back, and a server drops a client that leaves its PING
                // unanswered.
                if (w.command == "PING")
                    Send("PONG :" + (w.params.empty() ? std::string() : w.params[0]));
                // Stored before pred is asked, so the matching line is kept as well.
                lines.push_back(w);
                if (pred(w))
                    return true;
            }
            // A short wait, so that the 10 s limit is checked again soon even when nothing
            // arrives.
            m_socket.waitForReadyRead(100);
        }
        return false;
    }
    // Sends a PING and reads until the server's answer: everything sent before is answered then.
    bool Sync(const std::string& token)
    {
        Send("PING :" + token);
        return WaitFor([&](const WireLine& w) {
            // The token is the last parameter of PONG, as the server may put its own name in
            // front. Comparing it keeps the answer to an earlier PING from ending the wait.
            return w.command == "PONG" && !w.params.empty() && w.params.back() == token;
        });
    }

    // Every line received since Connect, in order, so the welcome replies are in here too.
    std::vector<WireLine> lines;

private:
    QTcpSocket m_socket;
};

} // namespace

TEST(NumericRepliesFromNgircd, RepliesReachTheirEventsAndLines)
{
    REQUIRE_PROGRAM("ngircd", "ngircd");
    CNgircdPeer server;
    // The name and password match the OPER command sent below, so that velo can become an
    // operator.
    ASSERT_TRUE(server.Start(QStringLiteral("[Operator]\nName = op\nPassword = secret\n"))) << server.Error().toStdString();

    CBareClient bob;
    ASSERT_TRUE(bob.Connect(server.Port(), "bob"));
    bob.Send("JOIN #test");
    // bob must be in the channel before velo joins. Otherwise the NAMES lists and the user count
    // of 2 checked below would depend on timing.
    ASSERT_TRUE(bob.Sync("bob-in"));

    CBareClient velo;
    ASSERT_TRUE(velo.Connect(server.Port(), "velo"));
    velo.Send("JOIN #test");
    // Asks again for the list that the JOIN already brought, so the 366 between the two lists is
    // tested on real traffic.
    velo.Send("NAMES #test");
    velo.Send("WHOIS bob");
    velo.Send("LIST");
    velo.Send("OPER op secret");
    velo.Send("STATS m");
    velo.Send("STATS u");
    // No such nick is connected, which brings the 401 and with it the WHOWAS request. The bare
    // JOIN after it brings 461.
    velo.Send("PRIVMSG nobody :hello");
    velo.Send("JOIN");
    // The replies are dispatched afterwards from velo.lines, so they must all be in before the
    // loop starts.
    ASSERT_TRUE(velo.Sync("done"));

    // One host for the whole conversation, so the STATS flag and the NAMES channel carry over from
    // reply to reply as they would in a session.
    CRecordingHost host;
    std::vector<std::string> declined;
    for (const WireLine& w : velo.lines) {
        // Lets through three-character commands that start with a digit, so words such as PING or
        // JOIN do not reach std::stoi, which would throw on them. The cast is needed because
        // isdigit is undefined for negative char values.
        if (w.command.size() != 3 || !std::isdigit(static_cast<unsigned char>(w.command[0])))
            continue;
        // A copy, because the dispatch takes the array by reference and may change it, while w is
        // const.
        CStringArray params = w.params;
        if (DispatchNumeric(host, std::stoi(w.command), w.prefix, params) != 0)
            declined.push_back(w.command);
    }

    EXPECT_EQ(host.ownNick, "velo");
    auto count = [&](WPARAM code, const std::function<bool(const CRecordingHost::Posted&)>& pred) {
        int n = 0;
        for (const auto& p : host.posted)
            n += p.code == code && pred(p);
        return n;
    };
    auto hasLine = [&](const std::string& line) {
        const auto lines = host.Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(hasLine("Your nick is velo\r\n"));
    // The JOIN's own NAMES and the asked one: each a new list holding both nicks.
    EXPECT_EQ(count(IRCEV_NAMES,
                    [](const auto& p) {
                        const auto* e = dynamic_cast<const CIrcNamesEvent*>(p.record.get());
                        return e && e->GetRawChannel() == "#test" && e->IsNewList() == 1 &&
                               e->GetNames().find("bob") != std::string::npos &&
                               e->GetNames().find("velo") != std::string::npos;
                    }),
              2);
    EXPECT_EQ(count(IRCEV_WHOIS_USER,
                    [](const auto& p) {
                        const auto* e = dynamic_cast<const CIrcWhoisUserEvent*>(p.record.get());
                        // The user and host parts depend on the machine that runs the test, so
                        // just the '@' between them is checked.
                        return e && e->GetNick() == "bob" && e->GetFullName() == "Velora test" &&
                               e->GetUserHost().find('@') != std::string::npos;
                    }),
              1);
    EXPECT_EQ(count(IRCEV_WHOIS_SERVER,
                    [](const auto& p) {
                        const auto* e = dynamic_cast<const CIrcWhoisServerEvent*>(p.record.get());
                        return e && e->GetNick() == "bob" && e->GetServer() == "irc.test";
                    }),
              1);
    EXPECT_TRUE(hasLine("on via server irc.test (Velora test server)\r\n"));
    // Column 0 is the channel as displayed and column 1 its number of users, here bob and velo.
    EXPECT_EQ(count(IRCEV_LIST_ITEM, [](const auto& p) { return p.strings->GetAt(0) == "a[#test]" &&
                                                                p.strings->GetAt(1) == "2"; }),
              1);
    EXPECT_EQ(count(IRCEV_LIST_END, [](const auto&) { return true; }), 1);
    EXPECT_TRUE(hasLine("STATS M irc.test\r\n"));
    EXPECT_TRUE(hasLine("END Of STATS m irc.test\r\n"));
    // "END Of" and not "NO DATA" shows that an uptime line came before the 219 and had set the
    // header flag.
    EXPECT_TRUE(hasLine("END Of STATS u irc.test\r\n"));
    // The last 219 has cleared the flag, so a later STATS answer would print its header again.
    EXPECT_EQ(host.statsShown, 0);
    EXPECT_EQ(host.whowas, (std::vector<std::string>{"nobody/-1/"}));
    EXPECT_EQ(count(IRCEV_ERROR,
                    [](const auto& p) {
                        const auto* e = dynamic_cast<const CIrcErrorEvent*>(p.record.get());
                        return e && e->GetCode() == 401 && e->GetArg1() == "nobody";
                    }),
              1);
    EXPECT_EQ(count(IRCEV_ERROR,
                    [](const auto& p) {
                        const auto* e = dynamic_cast<const CIrcErrorEvent*>(p.record.get());
                        return e && e->GetCode() == 461 && e->GetArg1() == "JOIN";
                    }),
              1);
    // Only 005 (the server's features) has no handler, and ngircd's two-parameter 250 (highest
    // connection count) is too short for the STATS line of that number.
    for (const std::string& c : declined)
        EXPECT_TRUE(c == "005" || c == "250") << c;
}
