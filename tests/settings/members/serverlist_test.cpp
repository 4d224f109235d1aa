// The server part of a setting and its rotation list.
#include "settings/members/serverlist.h"
#include "tests/testutil.h"

namespace {

// Checks "host:port" text in both directions, then a list made of such entries, then the step that
// moves an entry on to the next server. CServerList compares directly with a CStringList, so the
// expected lists are written in the very text that FormatHostPort gives. Within the list test each
// call works on what the earlier ones left, so the order of the lines is part of the test.
TEST(HostPort, FormatSplitAndValidate)
{
    EXPECT_EQ("irc.example:6667", FormatHostPort("irc.example", 6667));
    struct Case
    {
        std::string entry, host;
        int port;
    };
    // The last colon divides the entry, so "::1:6697" keeps "::1" as its host. A missing or
    // unreadable port becomes 0 and the host is still handed over.
    for (const Case& c : {Case{"h:7000", "h", 7000}, Case{"h:", "h", 0}, Case{"h", "h", 0},
                          Case{"::1:6697", "::1", 6697}, Case{"h:x", "h", 0},
                          // A port no int holds is no port, as one that is no number.
                          Case{"h:99999999999", "h", 0}, Case{"h:-99999999999", "h", 0},
                          Case{"h:999999999999999999999999", "h", 0}}) {
        std::string host;
        // Starts at -1 so that a port left unset cannot pass for the 0 of a missing one.
        int port = -1;
        SplitHostPort(c.entry, host, port);
        EXPECT_EQ(c.host, host) << c.entry;
        EXPECT_EQ(c.port, port) << c.entry;
    }
    EXPECT_TRUE(IsValidHostPort(" h ", 1));
    EXPECT_FALSE(IsValidHostPort("   ", 6667));
    EXPECT_FALSE(IsValidHostPort("h", 0));
}

TEST(ServerList, EditingKeepsEntriesUnique)
{
    CServerList list;
    EXPECT_TRUE(list.AddServer("a.example", 6667));
    // Hosts are compared without regard to case, so this is the first entry again.
    EXPECT_FALSE(list.AddServer("A.EXAMPLE", 6667));
    EXPECT_FALSE(list.AddServer("  ", 6667));
    EXPECT_FALSE(list.AddServer("b", 0));
    EXPECT_FALSE(list.AddUnique(""));
    EXPECT_TRUE(list.AddServer("b.example", 7000));
    EXPECT_TRUE(list.AddServer("c.example", 7000));
    EXPECT_FALSE(list.ReplaceAt(1, "b.example", 7000));  // the entry it already is
    EXPECT_FALSE(list.ReplaceAt(1, "a.example", 6667));
    EXPECT_FALSE(list.ReplaceAt(3, "d", 1));
    EXPECT_FALSE(list.ReplaceAt(-1, "d", 1));
    EXPECT_TRUE(list.ReplaceAt(1, "d.example", 1));
    EXPECT_EQ((CStringList{"a.example:6667", "d.example:1", "c.example:7000"}), list);
    EXPECT_FALSE(list.MoveUp(0));
    EXPECT_FALSE(list.MoveDown(2));
    EXPECT_FALSE(list.MoveDown(-1));
    // From a, d, c this gives d, a, c; moving index 2 up then gives d, c, a.
    EXPECT_TRUE(list.MoveDown(0));
    EXPECT_TRUE(list.MoveUp(2));
    EXPECT_EQ((CStringList{"d.example:1", "c.example:7000", "a.example:6667"}), list);
    // An index outside the list yields an empty text and removes nothing, so one real removal
    // leaves two of three.
    EXPECT_EQ("", list.RemoveAtIndex(3));
    EXPECT_EQ("", list.RemoveAtIndex(-1));
    EXPECT_EQ("c.example:7000", list.RemoveAtIndex(1));
    EXPECT_EQ(2u, list.size());
}

TEST(ServerEntry, NextServerRotates)
{
    CServerEntry e;
    e.HostName = "x";
    e.NextServer();  // no list: unchanged
    EXPECT_EQ("x", e.HostName);
    e.ServerList.AddServer("a", 1);
    e.ServerList.AddServer("b", 2);
    e.ServerList.AddServer("c", 3);
    struct Case
    {
        std::string host;
        int port;
        std::string nextHost;
        int nextPort;
    };
    // The current place is found by host, in any case, and port together. After the last entry
    // comes the first, and a pair that is not listed, such as "a" with port 2, also starts at the
    // first.
    for (const Case& c : {Case{"a", 1, "b", 2}, Case{"B", 2, "c", 3}, Case{"c", 3, "a", 1}, Case{"z", 9, "a", 1},
                          Case{"a", 2, "a", 1}}) {
        e.HostName = c.host;
        e.Port = c.port;
        e.NextServer();
        EXPECT_EQ(c.nextHost, e.HostName) << c.host;
        EXPECT_EQ(c.nextPort, e.Port) << c.host;
    }
    CServerEntry one;
    one.ServerList.AddServer("only", 5);
    one.HostName = "only";
    one.Port = 5;
    one.NextServer();
    EXPECT_EQ("only", one.HostName);
    EXPECT_EQ(5, one.Port);
}

}  // namespace
