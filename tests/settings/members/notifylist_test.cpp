// The notify list.
#include "settings/members/notifylist.h"
#include "settings/registry/registrykey.h"
#include "settings/registry/registrylayout.h"
#include "tests/testutil.h"

namespace {

TEST(NotifyList, FindRemoveAndLines)
{
    CNotifyList list;
    EXPECT_EQ(30000, list.nFrequency);
    list.Add("Nick[a]", 1, "ring.wav");
    list.Add("b", 0, "");
    // Brackets and braces are the two cases of the same letters in IRC nicks, so this is the nick
    // of the first entry again. Add does not refuse it, and FindNick returns the earlier one.
    list.Add("nick{A}", 0, "second");
    CNotifyEntry* e = list.FindNick("nick{A}");
    ASSERT_TRUE(e);
    EXPECT_EQ("ring.wav", e->m_strWaveFilePath);
    // Only the first match is removed, which uncovers the second entry.
    list.RemoveNick("NICK[A]");
    e = list.FindNick("nick{a}");
    ASSERT_TRUE(e);
    EXPECT_EQ("second", e->m_strWaveFilePath);
    // GetEntryAt takes an entry pointer as the position and gives it back while the entry is in
    // the list.
    EXPECT_EQ(e, list.GetEntryAt(e));
    EXPECT_EQ(nullptr, list.GetEntryAt(nullptr));
    // A null position is ignored.
    list.RemoveAtPos(nullptr);
    list.RemoveAtPos(e);
    std::string lines;
    list.Add("c", 0, "");
    list.GetNickLines(lines);
    // The line end stands between nicks only, with none after the last.
    EXPECT_EQ("b\r\nc", lines);
    CNotifyList empty;
    // The empty list clears the text left in lines by the call before.
    empty.GetNickLines(lines);
    EXPECT_EQ("", lines);
}

TEST(NotifyList, CopiesStartOffLine)
{
    CNotifyList a;
    a.bUseNotify = 1;
    a.nFrequency = 1234;
    a.Add("x", 1, "w")->m_bOnline = 1;
    CNotifyList b;
    b.Add("old", 0, "");
    // Assign replaces the list, so "old" is gone. It copies the settings of each entry but not its
    // online state.
    b.Assign(a);
    EXPECT_EQ(1, b.bUseNotify);
    EXPECT_EQ(1234, b.nFrequency);
    ASSERT_EQ(1, b.m_entries.GetCount());
    const CNotifyEntry& e = *b.m_entries.begin();
    EXPECT_EQ("x", e.m_strNotifyNick);
    EXPECT_EQ(1, e.m_bExecWhois);
    EXPECT_EQ(0, e.m_bOnline);
    a.ResetOnlineState();
    EXPECT_EQ(0, a.m_entries.begin()->m_bOnline);
}

TEST(NotifyList, RegistryWithoutFrequencyPollsEveryMinute)
{
    RegCloseHive();
    ScopedVeloraHome home;
    CNotifyList list;
    list.bUseNotify = 1;
    list.Add("\x83\x6A\x83\x62\x83\x4E", 1, "a.wav");
    list.Add("two", 0, "");
    list.SaveToRegistry("S");
    CNotifyList back;
    back.LoadFromRegistry("S");
    EXPECT_EQ(1, back.bUseNotify);
    EXPECT_EQ(30000, back.nFrequency);
    ASSERT_EQ(2, back.m_entries.GetCount());
    EXPECT_EQ("\x83\x6A\x83\x62\x83\x4E", back.m_entries.begin()->m_strNotifyNick);
    {
        CRegistryKey w(HKEY_CURRENT_USER, SettingGroupPath("S", "NOTIFY"), KEY_WRITE);
        // Without the stored value the load falls back to 60000, not to the 30000 a new list
        // starts with, and it overwrites the 30000 already in back.
        w.DeleteNamedValue("nFrequency");
    }
    back.LoadFromRegistry("S");
    EXPECT_EQ(60000, back.nFrequency);
    RegCloseHive();
}

// A missing entry reads as empty and the ones after it are kept; a damaged count ends at the
// number of values the key holds.
TEST(NotifyList, RegistryReadsAsManyEntriesAsTheCountSays)
{
    RegCloseHive();
    ScopedVeloraHome home;
    {
        CRegistryKey w(HKEY_CURRENT_USER, SettingGroupPath("S", "NOTIFY"), KEY_WRITE);
        // Index 1 has no values at all. Together with this count the key holds four values, which
        // is the limit the second load runs into.
        w.SetDword("nNotifyNickCount", 3);
        w.SetString("NotifyNick0", "a");
        w.SetString("NotifyNick2", "c");
        w.SetDword("bExecWhois2", 1);
    }
    const auto describe = [](const CNotifyList& list) {
        std::string out;
        for (const CNotifyEntry& e : list.m_entries)
            out += e.m_strNotifyNick + "/" + std::to_string(e.m_bExecWhois) + ";";
        return out;
    };
    CNotifyList list;
    list.LoadFromRegistry("S");
    EXPECT_EQ("a/0;/0;c/1;", describe(list));
    {
        CRegistryKey w(HKEY_CURRENT_USER, SettingGroupPath("S", "NOTIFY"), KEY_WRITE);
        w.SetDword("nNotifyNickCount", 0x7FFFFFFF);
    }
    // The list is rebuilt, not extended: three entries stood in it before, and four follow instead
    // of seven.
    list.LoadFromRegistry("S");
    EXPECT_EQ("a/0;/0;c/1;/0;", describe(list));  // four values
    RegCloseHive();
}

}  // namespace
