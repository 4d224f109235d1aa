// The numbered windows: finding by name and raw name, numbers with registered slots, walking,
// and member changes mirrored into the user table.
#include <gtest/gtest.h>

#include "document/channellist.h"
#include "irc/ircuser.h"
#include "settings/setting.h"

namespace {

// Three windows share two names and two raw names, so each row shows which key decides. A window
// matching both name and raw name wins; with an empty raw name the first window of that name is
// taken. "#x" alone gives a, "#x" with "R2" gives b. The raw name is also a fallback when no name
// matches, unless FIND_NAME_MUST_MATCH rules that out.
TEST(ChannelList, FindTellsEqualNamesApartByTheirRawNames)
{
    CChannelList list;
    CChannel* a = list.CreateChannel("#x", "R1", nullptr, 0);
    CChannel* b = list.CreateChannel("#x", "R2", nullptr, 0);
    CChannel* c = list.CreateChannel("#z", "R2", nullptr, 0);
    struct Case
    {
        const char* name;
        const char* raw;
        int flags;
        CChannel* expected;
    } cases[] = {
        {"#x", "", 0, a},   {"#X", "", 0, a},    {"#x", "R2", 0, b},  {"#x", "R1", 0, a},
        {"#x", "r2", 0, b}, // the case mapping, byte by byte
        {"#z", "R2", 0, c}, {"#q", "R2", 0, c},  // no name matches: the last raw-name candidate
        {"#q", "R2", FIND_NAME_MUST_MATCH, nullptr},
        {"#q", "R3", 0, nullptr},
    };
    for (const Case& k : cases)
        EXPECT_EQ(list.Find(k.name, k.raw, k.flags), k.expected) << k.name << " " << k.raw << " " << k.flags;

    // Activate(0, ...) closes a window but leaves it in the list, so a plain Find still returns it
    // and the active-only search moves on to b. After b is closed too, the raw name "R2" leads to
    // c although its name differs.
    a->Activate(0, nullptr);
    EXPECT_EQ(list.Find("#x"), a);
    EXPECT_EQ(list.Find("#x", "", FIND_ACTIVE_ONLY), b);
    b->Activate(0, nullptr);
    EXPECT_EQ(list.Find("#x", "", FIND_ACTIVE_ONLY), nullptr);
    EXPECT_EQ(list.Find("#x", "R2", FIND_ACTIVE_ONLY), c); // only the other raw-name window is open
}

TEST(ChannelList, NumbersHonourRegisteredSlotsAndHaveNoUpperBound)
{
    CSetting s;
    // The index of a registered slot is the window number it reserves, so "#reg" owns number 2.
    s.RegisteredChannels[2] = "#reg";
    CChannelList list;
    for (const char* name : {"*Console*", "#a", "#b"})
        list.CreateChannel(name, "", &s, 0);
    // 0 and 1 taken, 2 reserved: the next free number is 3.
    EXPECT_EQ(list.Find("#b")->GetNumber(), 3);
    EXPECT_EQ(list.CreateChannel("#c", "", &s, 0)->GetNumber(), 4);
    // Slot names are matched without regard to case: "#REG" receives the number reserved for
    // "#reg", even though 3 and 4 were handed out before it.
    EXPECT_EQ(list.CreateChannel("#REG", "", &s, 0)->GetNumber(), 2);
    // The slot is taken now: a second window of that name gets the lowest free number.
    EXPECT_EQ(list.CreateChannel("#reg", "raw", &s, 0)->GetNumber(), 5);
    // Kept in number order.
    int last = -1;
    // Number 2 was created after 3 and 4, so this walk fails if the list is kept in order of
    // creation instead of being sorted on insertion.
    for (const CChannel* c : list) {
        EXPECT_GT(c->GetNumber(), last);
        last = c->GetNumber();
    }
    // Without a setting no slot is reserved.
    EXPECT_EQ(list.AllocateNumber("#reg", nullptr), 6);

    // Without a console in the list the first window gets number 0, so these twenty occupy 0 to 19
    // and the next one gets 20.
    CChannelList full;
    for (int i = 0; i < 20; ++i)
        full.CreateChannel("#w" + std::to_string(i), "", nullptr, 0);
    CChannel* extra = full.CreateChannel("#extra", "", nullptr, 0);
    EXPECT_EQ(extra->GetNumber(), 20);
    // The label of window 20 has three spaces in front of the name and no number, in line with
    // FindByNumber, which finds 19 but not 20.
    EXPECT_EQ(extra->GetMenuLabel(), "   #extra");
    EXPECT_EQ(full.FindByNumber(20), nullptr); // beyond the reach of commands
    EXPECT_EQ(full.FindByNumber(19)->GetName(), "#w19");
    EXPECT_EQ(full.FindByNumber(-1), nullptr);
}

TEST(ChannelList, NextAndPreviousWrapOverActiveWindowsOnly)
{
    CChannelList list;
    list.GetConsole();
    for (const char* name : {"#a", "#b", "#c"})
        list.CreateChannel(name, "", nullptr, 0);
    // A closed window stays in the list and must be stepped over: next from "#a" is "#c", not
    // "#b".
    list.Find("#b")->Activate(0, nullptr);
    // The "#b" row starts from a closed window, which still has a place to walk from. An unknown
    // name gives false and leaves the string as it was.
    struct Case
    {
        const char* from;
        bool next;
        bool found;
        const char* to;
    } cases[] = {
        {"#a", true, true, "#c"},         {"#c", true, true, "*Console*"}, {"*Console*", false, true, "#c"},
        {"#a", false, true, "*Console*"}, {"#b", true, true, "#c"},        {"#nothing", true, false, "#nothing"},
    };
    for (const Case& k : cases) {
        // The name is both input and output of the walk, so every case needs a fresh copy.
        std::string name = k.from;
        EXPECT_EQ(k.next ? list.GetNextChannelName(name) : list.GetPrevChannelName(name), k.found) << k.from;
        EXPECT_EQ(name, k.to) << k.from << (k.next ? " next" : " prev");
    }
    // With a single window there is no other one to go to, and wrapping round to itself does not
    // count as success.
    CChannelList one;
    one.CreateChannel("#only", "", nullptr, 0);
    std::string name = "#only";
    EXPECT_FALSE(one.GetNextChannelName(name));
    EXPECT_FALSE(one.GetPrevChannelName(name));
}

TEST(ChannelList, LookupsByNumberAndPosition)
{
    // Numbers are console 0, "#a" 1, "bob" 2, "#b" 3. Closing "#a" leaves these numbers alone but
    // shifts the positions among open windows to console 0, "bob" 1, "#b" 2. So
    // GetActiveByNumber(2) and GetActiveAt(1) both give bob.
    CChannelList list;
    list.GetConsole();
    CChannel* a = list.CreateChannel("#a", "", nullptr, 0);
    CChannel* bob = list.CreateChannel("bob", "", nullptr, 0);
    CChannel* b = list.CreateChannel("#b", "", nullptr, 0);
    a->Activate(0, nullptr);
    EXPECT_EQ(list.GetActiveByNumber(1), nullptr);
    EXPECT_EQ(list.FindByNumber(1), a);
    EXPECT_EQ(list.GetActiveByNumber(2), bob);
    EXPECT_EQ(list.GetActiveAt(1), bob);
    EXPECT_EQ(list.GetActiveAt(2), b);
    EXPECT_EQ(list.GetActiveAt(3), nullptr);
    EXPECT_EQ(list.CountActiveChannels(), 1); // #b; not the console, not bob
    EXPECT_EQ(list.GetConsole(), list.GetAt(0));
    EXPECT_TRUE(list.GetConsole()->IsConsole());
    // The count includes the closed "#a", unlike CountActiveChannels.
    EXPECT_EQ(list.GetCount(), 4);
}

TEST(ChannelList, MembersAreMirroredIntoTheUserTable)
{
    // Declared before the list that keeps a pointer to it, so the table is destroyed after the
    // list.
    CIrcUserTable users;
    CChannelList list;
    list.SetUserTable(&users);
    CIrcUserTable other;
    list.SetUserTable(&other); // set once
    EXPECT_EQ(list.GetUserTable(), &users);

    CChannel* a = list.CreateChannel("#a", "", nullptr, 0);
    // The "@" is a status mark, not part of the nick: it makes alice an operator, and the table
    // stores her without it.
    list.AddMember(a, "@alice");
    EXPECT_TRUE(list.IsOperatorIn("#A", "ALICE"));
    ASSERT_NE(users.Lookup("alice"), nullptr);
    EXPECT_EQ(users.Lookup("alice")->GetChannels().count(a), 1u);

    // This window was not created by the list. Adding a member to it is refused as a whole, so
    // neither the window nor the user table changes and the two cannot disagree.
    CChannel stranger("#s", "", nullptr, 0);
    list.AddMember(&stranger, "bob");
    list.AddMember(nullptr, "bob");
    EXPECT_EQ(stranger.GetMemberCount(), 0);
    EXPECT_EQ(users.Lookup("bob"), nullptr);

    // "#a" was the one channel alice was known in, so her entry leaves the table together with her
    // membership.
    list.RemoveMember(a, "alice");
    EXPECT_EQ(a->GetMemberCount(), 0);
    EXPECT_EQ(users.Lookup("alice"), nullptr);
    EXPECT_FALSE(list.IsOperatorIn("#a", "alice"));
}

TEST(ChannelList, RemovingAWindowRemembersAnActiveChannelOnly)
{
    CIrcUserTable users;
    CSetting s;
    CChannelList list;
    list.SetUserTable(&users);
    CChannel* console = list.GetConsole();
    CChannel* a = list.CreateChannel("#a", "", &s, 0);
    // Mode and key are set directly on the window so that its removal has something to store in
    // the channel database.
    a->m_strModes = "+s";
    a->m_strKey = "key";
    list.AddMember(a, "@me");
    list.AddMember(a, "bob");

    EXPECT_FALSE(list.RemoveChannel(console, &s));
    EXPECT_TRUE(console->IsActive());
    EXPECT_FALSE(list.RemoveChannel(nullptr, &s));

    // Removal closes the window and empties its member list without deleting the object, which is
    // why a can still be read afterwards. Both users were in this channel alone, so the user table
    // ends up empty.
    EXPECT_TRUE(list.RemoveChannel(a, &s));
    EXPECT_FALSE(a->IsActive());
    EXPECT_EQ(a->GetMemberCount(), 0);
    EXPECT_EQ(users.GetCount(), 0u);
    std::string mode, key;
    // GetMode and GetKey return 0 on success and hand the value back through the second argument.
    EXPECT_EQ(s.ChannelDB.GetMode("#a", mode), 0);
    EXPECT_EQ(mode, "+s");
    EXPECT_EQ(s.ChannelDB.GetKey("#a", key), 0);
    EXPECT_EQ(key, "key");

    // The window is already closed, so a second removal reports false.
    EXPECT_FALSE(list.RemoveChannel(a, &s));
    EXPECT_FALSE(list.IsOperatorIn("#a", "me"));
}

TEST(ChannelList, ByNameSettersRefuseWhatTheyCannotStore)
{
    CChannelList list;
    list.CreateChannel("#a", "", nullptr, 0);
    // A setter reports false for an unknown window and also for a value it refuses, here a
    // negative index or an empty path.
    EXPECT_FALSE(list.SetChannelIconIndex("#a", -1));
    EXPECT_FALSE(list.SetChannelIconIndex("#none", 3));
    EXPECT_TRUE(list.SetChannelIconIndex("#A", 3));
    EXPECT_FALSE(list.SetChannelIconPath("#a", ""));
    EXPECT_FALSE(list.SetChannelIconPath("#none", "x.ico"));
    EXPECT_TRUE(list.SetChannelIconPath("#a", "x.ico"));
    EXPECT_FALSE(list.SetChannelColumnText("#none", "t"));
    EXPECT_TRUE(list.SetChannelColumnText("#a", "t"));
    EXPECT_EQ(list.GetChannelColumnText("#a"), "t");
    // An unknown window reads as empty text, so the getter alone cannot tell it from a window
    // without text.
    EXPECT_EQ(list.GetChannelColumnText("#none"), "");
}

} // namespace
