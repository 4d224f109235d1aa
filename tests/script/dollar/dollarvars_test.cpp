/*
 * Expands $ variables through a recording host and compares the resulting text. Most tests fill
 * the host's setting, windows, script variables or clock, then expand a line holding one or more
 * names, so a single string shows both the values and the empty places between them. Two tests
 * also cover what a script line leaves in variables. The last test swaps the setting for a live
 * session with a local server, where the nick and the host name come from the connection.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "tests/peers/peers.h"
#include "tests/script/recordinghost.h"

namespace {

// An empty service stands for a line that belongs to none; the arguments are what $0, $1 and so on
// read.
std::string Expand(CRecordingHost& host, const std::string& text, CStringArray args = {},
                   const std::string& service = "")
{
    return host.Expand(text, service, std::move(args));
}

TEST(DollarVars, SettingValues)
{
    CRecordingHost host;
    CSetting& s = host.setting;
    s.Name = "net";
    s.HostName = "irc.example";
    s.Port = 6668;
    s.Nick = "setnick";
    // Divided by 1000 with the fraction dropped: 90500 reads as 90.
    s.NotifyList.nFrequency = 90500;
    // The stored number is not the one scripts see: 1 reads as 5.
    s.SocksVersion = 1;
    // The hex digits come out as stored, blue first, so the result is 563412 and not 123456.
    s.crJOINColor = 0x563412; // red 0x12, green 0x34, blue 0x56
    // The lines are joined with single spaces and the blank one is dropped, giving "#a #b".
    s.AutoJoinChannel = "#a\r\n\r\n#b\r\n";
    s.IsAutoOpen = 2;         // only 1 is on
    s.PasteConfirm = 1;
    // Any nonzero test would give 1 here; the expected 0 shows that 7 does not count as on.
    s.IsNewWindow = 7;
    // The high byte is printed first: C0 is 192, A8 is 168.
    s.NatIP = 0xC0A80101;
    // Above 2147483647, so a signed 32-bit conversion would print a negative port.
    s.NatPort = 4000000000u;
    s.IgnoreMasks = {"a!*@*", "b!*@*"};
    s.DCCReceiveDir = "/tmp/dcc";
    host.channel = "#here";
    const struct
    {
        const char* name;
        const char* value;
    } cases[] = {
        {"$serversettingname", "net"},
        {"$SERVERNAME", "irc.example"},
        {"$ServerName", "irc.example"},
        {"$port", "6668"},
        {"$notifyfreq", "90"},
        {"$socksversion", "5"},
        {"$joincr", "563412"},
        {"$autochannel", "#a #b"},
        {"$autoopenurl", "0"},
        {"$pasteconfirm", "1"},
        {"$browsenewwindow", "0"},
        {"$natip", "192.168.1.1"},
        {"$natport", "4000000000"},
        {"$ignorelist", "a!*@* b!*@*"},
        {"$dccdir", "/tmp/dcc"},
        {"$ldccdir", "/tmp/dcc"},
        {"$me", "setnick"}, // before the server has accepted a nick
        {"$#", "#here"},
        {"$version", "1.0f5"},
        {"$channelnum", "0"},
        {"$isicon", "0"},
        {"$argc", "0"},
        {"$null", "$null"},
        {"$cancel", "$cancel"},
        {"$timespan", "1000"},
        {"$ip", ""},
        {"$host", ""},
        {"$nosuchvar", "$nosuchvar"},
        {"$dirdlg", "cancel"}, // no frame: as a cancelled dialog
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expand(host, c.name), c.value) << c.name;
}

TEST(DollarVars, TheLinesArguments)
{
    CRecordingHost host;
    // $7 has no argument and becomes empty, which leaves two spaces after b. $10 is not taken as
    // $1 followed by 0, but stays as written.
    EXPECT_EQ(Expand(host, "$0 $1 $7 $10", {"a", "b"}), "a b  $10");
    // A script variable of the same name hides the built-in value.
    host.vars.SetGlobal("$port", "mine");
    EXPECT_EQ(Expand(host, "$port"), "mine");
}

TEST(DollarVars, KeywordNumDefinesTheKeywords)
{
    CRecordingHost host;
    host.vars.SetGlobal("$keyword3", "old");
    host.setting.Keywords = {"foo", "bar"};
    // Reading the count has a side effect: it writes $keyword1 and $keyword2. $keyword3 lies past
    // the two keywords and keeps its old value.
    EXPECT_EQ(Expand(host, "$keywordnum", {}, "svc"), "2");
    EXPECT_EQ(host.Var("$keyword1") + host.Var("$keyword2") + host.Var("$keyword3"), "foobarold");
}

TEST(DollarVars, WindowValues)
{
    CRecordingHost host;
    // Two of the four count as channels: #b is left out for its false field, and friend for a name
    // without a channel prefix.
    host.windows = {{"#a", 1, true, {}}, {"#b", 2, false, {}}, {"friend", 3, true, {}}, {"&c", 4, true, {}}};
    host.inputText = "typed";
    // The leading empty line is skipped and just the next line is taken, so $getmainstr gives
    // "first".
    host.mainSelection = "\r\nfirst\r\nsecond";
    host.iconic = true;
    host.logFile = "/logs/a.log";
    EXPECT_EQ(Expand(host, "$channelnum $inputstr $getmainstr $getsubstr $isicon $isactive $llog"),
              "2 typed first  1 0 /logs/a.log");
    // iconic is still true, yet without a frame $isicon gives 0 and both texts are empty.
    host.hasFrame = false;
    EXPECT_EQ(Expand(host, "$inputstr $getmainstr $isicon"), "  0");
    EXPECT_EQ(Expand(host, "$service", {}, "svc"), "svc");
}

TEST(DollarVars, ArgcCountsTheFunctionsArguments)
{
    CRecordingHost host;
    host.Define("/f", "%n = $argc");
    EXPECT_EQ(host.Run("/f a b c"), SCRIPT_OK);
    EXPECT_EQ(host.Var("%n"), "3");
}

TEST(DollarVars, ClockOnAnInjectedTime)
{
    const char* old = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer from getenv; afterwards old serves only as
    // a null check.
    const std::string saved = old ? old : "";
    setenv("TZ", "UTC", 1);
    tzset();
    CRecordingHost host;
    host.now = 1706693130; // 2024-01-31 09:25:30 UTC
    EXPECT_EQ(Expand(host, "$date $time"), "20240131 09:25:30");
    // Adds 15 hours, which crosses midnight and the end of the month and gives an hour that needs
    // its leading zero.
    host.now += 86400 - 9 * 3600;
    EXPECT_EQ(Expand(host, "$date $time"), "20240201 00:25:30");
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    // Without this the C library could keep UTC for later tests in the same process.
    tzset();
}

// A live connection: the values come from the session as the server sees it.
TEST(DollarVarsServer, ConnectionValues)
{
    REQUIRE_PROGRAM("ngircd", "ngircd");
    CNgircdPeer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    CRecordingHost host;
    host.setting.HostName = "127.0.0.1";
    host.setting.Port = server.Port();
    // Differs from the nick used to connect, so "velo" in $me proves that the session's nick wins
    // over the setting's.
    host.setting.Nick = "asked";
    host.session = std::make_unique<CIrcSession>(&host.frame);
    host.session->SetSettings(&host.setting);
    host.session->SetHostNameResolver([](DWORD, std::string& name) { return name = "own.example", true; });
    ASSERT_EQ(host.session->Connect("127.0.0.1", server.Port(), "velo", "velora", "v", ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return host.session->IsRegistered(); }));
    host.windows = {{"#x", 0, true, {}}};
    EXPECT_EQ(Expand(host, "$me $servername $port $chan(0) $ip"),
              "velo 127.0.0.1 " + std::to_string(server.Port()) + " #x 127.0.0.1");
    EXPECT_EQ(Expand(host, "$host"), "own.example");
    // Kept for the connection: a changed resolver is not asked again.
    host.session->SetHostNameResolver([](DWORD, std::string& name) { return name = "other.example", true; });
    EXPECT_EQ(Expand(host, "$host"), "own.example");
}

} // namespace
