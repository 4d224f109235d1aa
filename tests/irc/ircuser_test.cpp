/*
 * Drives the user table through its public calls and checks which record a nick leads to and what
 * it holds. A record comes into being when a nick is added with a channel, and goes when its last
 * channel is removed, so the setters are tried both before and after that first add. Pointers from
 * Lookup are kept across later calls to prove that the same record survived, not a copy. The
 * setters' results tell whether anything changed.
 */
#include "irc/ircuser.h"

#include "tests/testutil.h"

namespace {

// The table only keeps channel pointers; it never looks into them.
CChannel* Channel(int n)
{
    // Static storage gives the same address for the same n on each call, so the channel passed to
    // a removal equals the one that was added. n must stay within 0 to 7.
    static char cells[8];
    return reinterpret_cast<CChannel*>(&cells[n]);
}

std::string Get(void (CIrcUserTable::*get)(const std::string&, std::string&) const, const CIrcUserTable& t,
                const std::string& nick)
{
    // The filler shows that a getter writes its result even when that is empty: one that left the
    // string alone for an unknown nick would return "junk".
    std::string out = "junk";
    (t.*get)(nick, out);
    return out;
}

} // namespace

TEST(IrcUserTable, PrefixesAndCaseShareOneRecord)
{
    CIrcUserTable t;
    t.AddUserChannel("@Bob", Channel(0));
    t.AddUserChannel("bob", Channel(1));
    // Channel(1) comes a second time under another spelling, so the record must end with two
    // channels, not three.
    t.AddUserChannel("+BOB", Channel(1));
    ASSERT_EQ(t.GetCount(), 1u);
    CIrcUser* bob = t.Lookup("=bob");
    ASSERT_NE(bob, nullptr);
    // The first spelling is kept, without its prefix: "@Bob" was stored as "Bob", and the later
    // "bob" and "+BOB" did not replace it.
    EXPECT_EQ(bob->GetNick(), "Bob");
    EXPECT_EQ(bob->GetChannels().size(), 2u);
    EXPECT_EQ(CIrcUserTable::MakeKey("@bob"), "BOB");

    // The IRC case mapping: {}|^ are the lower case of []\~.
    t.AddUserChannel("a[b]\\c~", Channel(0));
    EXPECT_EQ(t.Lookup("A{B}|C^"), t.Lookup("a[b]\\c~"));
    EXPECT_EQ(t.GetCount(), 2u);
    // Only one prefix is stripped, and Shift-JIS trail bytes are not folded.
    EXPECT_EQ(t.Lookup("@@Bob"), nullptr);
    t.AddUserChannel("\x83\x7B", Channel(0)); // trail byte 0x7B is '{'
    // Folding the trail byte would turn 0x7B into 0x5B, and two different characters would share
    // one key.
    EXPECT_EQ(t.Lookup("\x83\x5B"), nullptr);
    EXPECT_NE(t.Lookup("\x83\x7B"), nullptr);

    // A null channel must not create a record, as no later removal of a channel would empty it.
    t.AddUserChannel("nobody", nullptr);
    EXPECT_EQ(t.Lookup("nobody"), nullptr);

    t.RemoveUserChannel("BOB", Channel(0));
    // Channel(1) still holds the record here; the next removal takes the last channel and the
    // record with it.
    EXPECT_EQ(t.Lookup("bob"), bob);
    t.RemoveUserChannel("+bob", Channel(1));
    EXPECT_EQ(t.Lookup("bob"), nullptr);
    t.RemoveUserChannel("bob", Channel(1)); // unknown now: nothing happens
}

TEST(IrcUserTable, DisplayNickAndAddressParts)
{
    CIrcUserTable t;
    t.AddUserChannel("Bob", Channel(0));
    // The prefix comes from the nick asked for and the spelling from the record. An unknown nick
    // comes back as it was given.
    EXPECT_EQ(Get(&CIrcUserTable::GetDisplayNick, t, "+bob"), "+Bob");
    EXPECT_EQ(Get(&CIrcUserTable::GetDisplayNick, t, "@bob"), "@Bob");
    EXPECT_EQ(Get(&CIrcUserTable::GetDisplayNick, t, "bob"), "Bob");
    EXPECT_EQ(Get(&CIrcUserTable::GetDisplayNick, t, "+eve"), "+eve");

    struct Case { const char* address; const char* userId; const char* host; };
    // The split is at the last '@' that is a character of its own, so "u@x@y" gives "u@x" and "y".
    // Without one, the whole text serves as both user id and host.
    const Case cases[] = {
        {"u@x@y", "u@x", "y"},
        {"u@\x83\x40", "u", "\x83\x40"}, // the host's trail byte is '@'
        {"user@host.example", "user", "host.example"},
        {"nohost", "nohost", "nohost"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // The address can be set only once per record, so a shared table would keep the first
        // case's address for all the others.
        CIrcUserTable u;
        u.AddUserChannel("n", Channel(0));
        u.SetAddressIfEmpty("n", c.address);
        EXPECT_EQ(Get(&CIrcUserTable::GetUserId, u, "n"), c.userId) << c.address;
        EXPECT_EQ(Get(&CIrcUserTable::GetHost, u, "n"), c.host) << c.address;
    }
    EXPECT_EQ(Get(&CIrcUserTable::GetUserId, t, "eve"), "");
    EXPECT_EQ(Get(&CIrcUserTable::GetHost, t, "eve"), "");
}

TEST(IrcUserTable, SetOnceFieldsKeepTheFirstValue)
{
    CIrcUserTable t;
    EXPECT_FALSE(t.SetRealNameIfEmpty("bob", "Robert"));
    t.AddUserChannel("bob", Channel(0));
    // An empty name is refused and does not use up the one chance to set it: the next call still
    // succeeds.
    EXPECT_FALSE(t.SetRealNameIfEmpty("bob", ""));
    EXPECT_TRUE(t.SetRealNameIfEmpty("bob", "Robert"));
    EXPECT_FALSE(t.SetRealNameIfEmpty("bob", "Other"));
    EXPECT_EQ(Get(&CIrcUserTable::GetRealName, t, "BOB"), "Robert");

    EXPECT_TRUE(t.SetAddressIfEmpty("bob", "b@h"));
    EXPECT_FALSE(t.SetAddressIfEmpty("bob", "c@i"));
    EXPECT_EQ(t.Lookup("bob")->GetAddress(), "b@h");

    EXPECT_TRUE(t.SetServerIfEmpty("bob", "irc.a"));
    EXPECT_FALSE(t.SetServerIfEmpty("bob", "irc.b"));
    EXPECT_EQ(Get(&CIrcUserTable::GetServer, t, "bob"), "irc.a");
    EXPECT_EQ(Get(&CIrcUserTable::GetServer, t, "eve"), "");
    EXPECT_EQ(Get(&CIrcUserTable::GetRealName, t, "eve"), "");
}

TEST(IrcUserTable, IconAndComment)
{
    CIrcUserTable t;
    EXPECT_FALSE(t.SetIconIndex("bob", 3));
    EXPECT_FALSE(t.SetIconPath("bob", "a.ico"));
    EXPECT_FALSE(t.SetUserComment("bob", "x"));
    t.AddUserChannel("bob", Channel(0));
    CIrcUser* bob = t.Lookup("bob");
    // A new record starts with icon 0 and the path "-".
    EXPECT_EQ(bob->GetIconIndex(), 0);
    EXPECT_EQ(bob->GetIconPath(), "-");

    EXPECT_FALSE(t.SetIconIndex("bob", -1));
    // Zero is already the index, so nothing changes and the result is false, as it is when 4 is
    // set twice below.
    EXPECT_FALSE(t.SetIconIndex("bob", 0));
    EXPECT_TRUE(t.SetIconIndex("bob", 4));
    EXPECT_FALSE(t.SetIconIndex("bob", 4));
    EXPECT_EQ(bob->GetIconIndex(), 4);

    EXPECT_FALSE(t.SetIconPath("bob", ""));
    EXPECT_TRUE(t.SetIconPath("bob", "C:\\Icons\\Bob.ico"));
    // Paths are compared without regard to letter case: this one counts as the same, and the
    // stored spelling stays.
    EXPECT_FALSE(t.SetIconPath("bob", "c:\\icons\\BOB.ICO"));
    EXPECT_EQ(bob->GetIconPath(), "C:\\Icons\\Bob.ico");
    EXPECT_TRUE(t.SetIconPath("bob", "other.ico"));

    EXPECT_TRUE(t.SetUserComment("bob", "friend"));
    EXPECT_EQ(Get(&CIrcUserTable::GetUserComment, t, "@bob"), "friend");
    // Unlike the real name and the icon path, a comment may be set to empty, which is how it is
    // cleared.
    EXPECT_TRUE(t.SetUserComment("bob", ""));
    EXPECT_EQ(Get(&CIrcUserTable::GetUserComment, t, "bob"), "");
    EXPECT_EQ(Get(&CIrcUserTable::GetUserComment, t, "eve"), "");

    // Reset clears all but the channels.
    bob->SetRealNameIfEmpty("R");
    bob->SetServerIfEmpty("S");
    bob->SetComment("C");
    // The icon still has index 4 and path "other.ico" from above, so the defaults checked below
    // can only come from Reset.
    bob->Reset("Bobby", "b@h");
    EXPECT_EQ(bob->GetNick(), "Bobby");
    EXPECT_EQ(bob->GetAddress(), "b@h");
    EXPECT_EQ(bob->GetRealName(), "");
    EXPECT_EQ(bob->GetServer(), "");
    EXPECT_EQ(bob->GetComment(), "");
    EXPECT_EQ(bob->GetIconIndex(), 0);
    EXPECT_EQ(bob->GetIconPath(), "-");
    EXPECT_EQ(bob->GetChannels().size(), 1u);
}

TEST(IrcUserTable, RenameMovesTheRecord)
{
    CIrcUserTable t;
    t.AddUserChannel("@alice", Channel(0));
    t.SetAddressIfEmpty("alice", "a@h");
    CIrcUser* alice = t.Lookup("alice");
    t.RenameUser("alice", "+Alicia");
    EXPECT_EQ(t.Lookup("alice"), nullptr);
    // The record itself moves to the new key, so a pointer taken before the rename stays good.
    EXPECT_EQ(t.Lookup("ALICIA"), alice);
    EXPECT_EQ(alice->GetNick(), "Alicia");
    EXPECT_EQ(alice->GetAddress(), "a@h");

    // A change of letter case only keeps the record under its key.
    t.RenameUser("alicia", "ALICIA");
    // Both spellings give one key, so a rename that first deleted whatever sits under the new key
    // would delete the very record it is renaming.
    EXPECT_EQ(t.Lookup("alicia"), alice);
    EXPECT_EQ(alice->GetNick(), "ALICIA");
    EXPECT_EQ(t.GetCount(), 1u);

    t.RenameUser("nobody", "somebody");
    EXPECT_EQ(t.GetCount(), 1u);
    EXPECT_EQ(t.Lookup("somebody"), nullptr);
}

// A stale record under the new nick goes (the leak checker of the sanitizer build sees it if it
// did not), and its channels stay with the renamed user, who is now listed there.
TEST(IrcUserTable, RenameOntoAKnownNickMergesTheChannels)
{
    CIrcUserTable t;
    t.AddUserChannel("carol", Channel(0));
    t.AddUserChannel("dave", Channel(1));
    t.AddUserChannel("dave", Channel(2));
    t.SetAddressIfEmpty("carol", "c@h");
    t.SetAddressIfEmpty("dave", "d@h");
    CIrcUser* carol = t.Lookup("carol");
    t.RenameUser("carol", "Dave");
    ASSERT_EQ(t.GetCount(), 1u);
    EXPECT_EQ(t.Lookup("dave"), carol);
    EXPECT_EQ(carol->GetNick(), "Dave");
    // The renamed user's own fields win; only the channels are taken over from the stale record.
    EXPECT_EQ(carol->GetAddress(), "c@h");
    EXPECT_EQ(carol->GetChannels().size(), 3u);
    // With three channels counted above, an empty table after these removals proves that they were
    // exactly 0, 1 and 2.
    for (int c : {0, 1, 2})
        t.RemoveUserChannel("dave", Channel(c));
    EXPECT_EQ(t.GetCount(), 0u);
}

TEST(IrcUserTable, RemoveUserAndRemoveAll)
{
    CIrcUserTable t;
    t.AddUserChannel("a", Channel(0));
    t.AddUserChannel("b", Channel(0));
    t.AddUserChannel("c", Channel(0));
    t.RemoveUser("@A");
    EXPECT_EQ(t.Lookup("a"), nullptr);
    // The second form is given the record along with its nick.
    t.RemoveUser("b", t.Lookup("b"));
    EXPECT_EQ(t.Lookup("b"), nullptr);
    t.RemoveUser("zzz");
    EXPECT_EQ(t.GetCount(), 1u);
    t.AddUserChannel("d", Channel(1));
    t.RemoveAll();
    EXPECT_EQ(t.GetCount(), 0u);
    EXPECT_EQ(t.Lookup("c"), nullptr);
    // Records left in the table go with it.
    t.AddUserChannel("e", Channel(0));
}
