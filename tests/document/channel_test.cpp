// One window: its member list with operators moving to the end, its modes and its labels.
#include <gtest/gtest.h>

#include "document/channel.h"
#include "irc/ircuser.h"
#include "settings/setting.h"

namespace {

// Builds windows directly, without a connection, and checks the member list as an ordered list of
// strings in which operators carry "@". Order matters in most of these tests, because an entry
// whose operator status or nick changes is taken out and appended. Where a user table is passed,
// the same calls also keep its links from user to channel in step. The later tests cover modes,
// labels, icons and the names shown through a setting.
CStringList Members(const CChannel& c)
{
    return c.GetMemberList();
}

TEST(Channel, NamesDropVoiceAndBlanksAndALaterOperatorMovesToTheEnd)
{
    CIrcUserTable users;
    CChannel c("#a", "#a", nullptr, 0);
    // "@" is kept, "+" is dropped, and the two blanks before carol make no empty entry. The last
    // argument 1 replaces the list; 0 adds to it.
    c.AddMembers("@alice +bob  carol", &users, 1);
    EXPECT_EQ(Members(c), (CStringList{"@alice", "bob", "carol"}));
    EXPECT_EQ(users.GetCount(), 3u);
    ASSERT_NE(users.Lookup("bob"), nullptr);
    EXPECT_EQ(users.Lookup("bob")->GetChannels().count(&c), 1u);

    // bob is already listed without "@", so his entry is replaced and goes behind carol. The user
    // table still has three users.
    c.AddMembers("@bob", &users, 0);
    EXPECT_EQ(Members(c), (CStringList{"@alice", "carol", "@bob"}));
    EXPECT_TRUE(c.IsOperator("BOB"));
    EXPECT_EQ(users.GetCount(), 3u);

    c.AddMembers("dave", &users, 1);
    EXPECT_EQ(Members(c), (CStringList{"dave"}));
}

TEST(Channel, AddingComparesExactlyWhileMembershipFoldsCase)
{
    CChannel c("#a", "", nullptr, 0);
    c.AddMember("alice");
    c.AddMember("Alice");
    // The exact repeat and the empty name add nothing, while "Alice" counts as a different entry
    // from "alice".
    c.AddMember("alice");
    c.AddMember("");
    EXPECT_EQ(Members(c), (CStringList{"alice", "Alice"}));
    EXPECT_TRUE(c.HasMember("ALICE"));
    // The IRC case mapping: [ ] \ ~ equal { } | ^.
    c.AddMember("n[1]");
    EXPECT_TRUE(c.HasMember("N{1}"));
    EXPECT_FALSE(c.HasMember("@"));

    // "@Alice" promotes the entry written exactly "Alice", not the first one that folds to it.
    c.AddMember("@Alice");
    EXPECT_EQ(Members(c), (CStringList{"alice", "n[1]", "@Alice"}));
    // "@ALICE" matches no entry as written, so it is appended.
    c.AddMember("@ALICE");
    EXPECT_EQ(Members(c), (CStringList{"alice", "n[1]", "@Alice", "@ALICE"}));
}

TEST(Channel, OperatorChangesMoveTheEntryToTheEndWithTheNickAsGiven)
{
    // Each row starts from a fresh list. A real change moves the entry to the end in the spelling
    // given, so "ALICE" gives "@ALICE". A change to the status it already has leaves place and
    // spelling alone, and an unknown nick adds nobody.
    struct Case
    {
        const char* start;
        const char* nick;
        int on;
        CStringList expected;
    } cases[] = {
        {"alice bob", "ALICE", 1, {"bob", "@ALICE"}},
        {"@alice bob", "alice", 1, {"@alice", "bob"}},
        {"@alice bob", "Alice", 0, {"bob", "Alice"}},
        {"alice bob", "alice", 0, {"alice", "bob"}},
        {"alice bob", "carol", 1, {"alice", "bob"}},
    };
    for (const Case& k : cases) {
        CChannel c("#a", "", nullptr, 0);
        // The list works without a user table; there are just no links to keep.
        c.AddMembers(k.start, nullptr, 1);
        c.SetOperator(k.nick, k.on);
        EXPECT_EQ(Members(c), k.expected) << k.start << " / " << k.nick << " " << k.on;
    }
}

TEST(Channel, RenameKeepsOperatorStatusAndRemovalIgnoresTheAt)
{
    CChannel c("#a", "", nullptr, 0);
    c.AddMembers("@alice bob carol", nullptr, 1);
    // The first rename gives "bob carol @ann", the second "carol @ann bea". An unknown nick is not
    // added.
    c.RenameMember("ALICE", "ann");
    c.RenameMember("bob", "bea");
    c.RenameMember("nobody", "x");
    EXPECT_EQ(Members(c), (CStringList{"carol", "@ann", "bea"}));
    EXPECT_TRUE(c.RemoveMember("Ann"));
    // False because the call before has already removed the entry.
    EXPECT_FALSE(c.RemoveMember("ann"));
    EXPECT_EQ(Members(c), (CStringList{"carol", "bea"}));
}

TEST(Channel, DeactivateEmptiesTheWindowAndTheUsersButKeepsItsPlace)
{
    CIrcUserTable users;
    CChannel c("#a", "#a", nullptr, 0);
    CChannel other("#b", "#b", nullptr, 0);
    c.AddMembers("@alice bob", &users, 1);
    other.AddMembers("bob", &users, 1);
    // Values other than the defaults are set first, so the checks below can tell what is reset
    // from what is kept.
    c.m_strModes = "+nt";
    c.m_strKey = "k";
    c.m_strLimit = "5";
    c.SetTopic("t");
    c.m_nNumber = 3;
    c.SetIconIndex(7);
    c.Deactivate(&users);
    EXPECT_FALSE(c.IsActive());
    EXPECT_EQ(c.m_strModes, "+");
    EXPECT_EQ(c.GetModeString(), "+");
    EXPECT_TRUE(c.GetTopic().empty());
    EXPECT_EQ(c.GetMemberCount(), 0);
    EXPECT_EQ(c.GetNumber(), 3);
    EXPECT_EQ(c.GetIconIndex(), 7);
    // alice was only here; bob stays known through #b.
    EXPECT_EQ(users.Lookup("alice"), nullptr);
    ASSERT_NE(users.Lookup("bob"), nullptr);
    EXPECT_EQ(users.Lookup("bob")->GetChannels().count(&c), 0u);
}

TEST(Channel, KindsModesLabelsAndIcons)
{
    // "strict" is compared with HasModes: names with "+" or "-" in front are channels that have no
    // modes, though their mode text also starts as "+".
    struct Case
    {
        const char* name;
        const char* modes;
        int icon;
        bool channel, strict, dcc;
    } cases[] = {
        {"#a", "+", 0, true, true, false},  {"&a", "+", 0, true, true, false},  {"+a", "+", 0, true, false, false},
        {"-a", "+", 0, true, false, false}, {"!a", "+", 0, true, true, false},  {"bob", "", 1, false, false, false},
        {"=bob", "", 1, false, false, true}, {"*Console*", "", 1, false, false, false},
    };
    for (const Case& k : cases) {
        CChannel c(k.name, "", nullptr, 0);
        EXPECT_EQ(c.m_strModes, k.modes) << k.name;
        EXPECT_EQ(c.GetIconIndex(), k.icon) << k.name;
        EXPECT_EQ(c.IsChannelName(), k.channel) << k.name;
        EXPECT_EQ(c.HasModes(), k.strict) << k.name;
        EXPECT_EQ(c.IsDccChat(), k.dcc) << k.name;
    }

    CChannel c("#a", "", nullptr, 0);
    c.m_strModes = "+nt";
    c.m_strLimit = "10";
    c.m_strKey = "x";
    // The letters l and k are added because a limit and a key are set; their values do not appear.
    EXPECT_EQ(c.GetModeString(), "+ntlk");
    // Numbers up to 19 are shown, right-aligned in two places. From 20 on the number is left
    // blank, so the names stay in line.
    const std::pair<int, const char*> labels[] = {{0, " 0-#a"}, {9, " 9-#a"}, {19, "19-#a"}, {20, "   #a"}, {123, "   #a"}};
    for (const auto& [number, label] : labels) {
        c.m_nNumber = number;
        EXPECT_EQ(c.GetMenuLabel(), label) << number;
    }

    EXPECT_EQ(c.GetIconPath(), "-");
    EXPECT_TRUE(c.SetIconPath("C:\\Icons\\A.ICO"));
    // The path differs only in case from the stored one, so nothing changes and the result is
    // false.
    EXPECT_FALSE(c.SetIconPath("c:\\icons\\a.ico"));
    // A channel starts with icon 0, so setting it again is no change.
    EXPECT_FALSE(c.SetIconIndex(0));
    EXPECT_TRUE(c.SetIconIndex(2));
}

TEST(Channel, DisplayNameFollowsTheSettingsAliases)
{
    CSetting s;
    // The two lists go together by position: the first alias stands for the first network name.
    s.HostChannel = {"%jp"};
    s.NetworkChannel = {"#japan:*.jp"};
    // The channel keeps a pointer to the setting and reads it later, so the setting must outlive
    // it.
    CChannel c("#japan:*.jp", "", &s, 0);
    EXPECT_EQ(c.GetStoredDisplayName(), "%jp");
    EXPECT_EQ(c.GetDisplayName(), "%jp");
    // The stored form is computed once; the display name follows the setting now.
    s.HostChannel = {"%nihon"};
    EXPECT_EQ(c.GetStoredDisplayName(), "%jp");
    EXPECT_EQ(c.GetDisplayName(), "%nihon");
    CChannel plain("#japan:*.jp", "", nullptr, 0);
    EXPECT_EQ(plain.GetDisplayName(), "#japan:*.jp");
    // Activation keeps the old setting when given none.
    plain.Activate(0, &s);
    plain.Activate(1, nullptr);
    EXPECT_EQ(plain.GetDisplayName(), "%nihon");
}

} // namespace
