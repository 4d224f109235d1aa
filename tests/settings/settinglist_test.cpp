// The setting list: loading (and taking over the old layout), saving, names, the purge at exit,
// and a second process saving while this one loads.
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <poll.h>
#include <set>
#include <unistd.h>

#include "settings/registry/registrykey.h"
#include "settings/registry/registrylayout.h"
#include "settings/settinglist.h"
#include "platform/registry.h"
#include "tests/settings/settingfixture.h"
#include "tests/testutil.h"

namespace {

class SettingListTest : public ::testing::Test
{
protected:
    void SetUp() override { RegCloseHive(); }
    void TearDown() override { RegCloseHive(); }

    static CSetting* Make(const std::string& name)
    {
        auto* s = new CSetting;
        s->Name = name;
        s->HostName = name + ".example";
        s->Nick = "nick";
        return s;
    }
    static bool KeyExists(const std::string& path)
    {
        return CRegistryKey(HKEY_CURRENT_USER, path, KEY_READ).IsOpen();
    }
    static std::string Root(const std::string& name) { return std::string(kVeloraRegistryRoot) + name; }
    static std::string Value(const std::string& path, const std::string& name)
    {
        CRegistryKey k(HKEY_CURRENT_USER, path, KEY_READ);
        std::string v;
        return k.QueryString(name, v, "<missing>") == ERROR_SUCCESS && k.IsOpen() ? v : "<missing>";
    }

    ScopedVeloraHome m_home;
};

TEST_F(SettingListTest, FirstStartGivesAnEmptyListAndADefaultSetting)
{
    CSettingList list;
    list.Load();
    EXPECT_EQ(0, list.GetCount());
    EXPECT_EQ(0, list.Num);
    ASSERT_TRUE(list.DefaultSetting);
    EXPECT_EQ("", list.DefaultSetting->Name);
    EXPECT_EQ(30, list.DefaultSetting->MaxHistory);
    EXPECT_EQ(nullptr, list.m_pNextFrameSetting);

    list.DefaultSetting->MaxHistory = 12;
    list.SaveAll();
    EXPECT_EQ("<missing>", Value(ServersKeyPath(), "setting0"));
    CSettingList again;
    again.Load();  // Num = 0: an empty list and the default read from "Default"
    EXPECT_EQ(0, again.GetCount());
    EXPECT_EQ(12, again.DefaultSetting->MaxHistory);
}

// Whether the list reached the store is told: a hive that cannot be opened for writing (its name
// taken by a folder, which stops even root) fails the save.
TEST_F(SettingListTest, SaveAllTellsWhetherTheListWasWritten)
{
    CSettingList list;
    list.Load();
    ASSERT_TRUE(list.Add(Make("kept")));
    EXPECT_TRUE(list.SaveAll());

    ScopedVeloraHome other;
    RegCloseHive();
    ASSERT_TRUE(QDir().mkpath(other.path() + QStringLiteral("/registry.db")));
    EXPECT_FALSE(list.SaveAll());
}

TEST_F(SettingListTest, TemporarySettingsNeverReachTheHive)
{
    {
        CSettingList list;
        list.Load();
        list.Add(Make("A"));
        CSetting* t = Make("T");
        t->Temporary = 1;
        list.Add(t);
        list.Add(Make("B"));
        list.SaveAll();
        EXPECT_EQ("A", Value(ServersKeyPath(), "setting0"));
        EXPECT_EQ("B", Value(ServersKeyPath(), "setting1"));
        t->SaveChannelDB();
        t->ChannelDB.Remember("#x", "+s", "");
        t->SaveToRegistry(5);
        EXPECT_FALSE(KeyExists(Root("T")));
    }
    CSettingList list;
    list.Load();
    ASSERT_EQ(2, list.GetCount());
    EXPECT_EQ("A", list.GetAt(0)->Name);
    EXPECT_EQ("B", list.GetAt(1)->Name);
    EXPECT_FALSE(KeyExists(Root("T")));
}

TEST_F(SettingListTest, NamesThatAreNotOneKeyAreRefused)
{
    CSettingList list;
    list.Load();
    for (const std::string& bad : {std::string(), std::string("a\\b"), std::string("Default"), std::string("dEfAuLt"),
                                   std::string("SERVERS"), std::string("servers"), std::string("x\x01y"),
                                   std::string("tab\there"), std::string(256, 'n')}) {
        EXPECT_FALSE(IsValidSettingName(bad)) << bad;
        CSetting* s = Make(bad);
        EXPECT_FALSE(list.Add(s)) << bad;
        delete s;
    }
    // A double-byte character whose second byte is 0x5C is no separator.
    const std::string hyou = "\x95\x5C\x8E\xA6";
    EXPECT_TRUE(IsValidSettingName(hyou));
    EXPECT_TRUE(list.Add(Make(hyou)));
    CSetting* dup = Make("\x95\x5C\x8E\xA6");
    EXPECT_FALSE(list.Add(dup));  // the name is taken
    delete dup;
    CSetting* dupCase = Make("abc");
    EXPECT_TRUE(list.Add(dupCase));
    CSetting* upper = Make("ABC");
    EXPECT_FALSE(list.Add(upper));
    delete upper;
    EXPECT_FALSE(list.Add(dupCase));  // already listed
    EXPECT_FALSE(list.Add(nullptr));
    EXPECT_EQ(dupCase, list.FindByName("aBc"));
    EXPECT_EQ(nullptr, list.FindByName("default"));
    EXPECT_FALSE(IsNotDefaultSettingName("DEFAULT"));
    EXPECT_TRUE(IsNotDefaultSettingName("Defaults"));
    EXPECT_TRUE(list.Contains(dupCase));
    EXPECT_EQ(1, list.IndexOf(dupCase));
    list.SaveAll();
    EXPECT_TRUE(KeyExists(Root(hyou) + "\\IRC"));

    // A name changed to one that is not a key is not written, and the purge never reaches above it.
    dupCase->Name = "p\\q";
    dupCase->Changed = 1;
    list.SaveAll();
    EXPECT_FALSE(KeyExists(Root("p")));
}

TEST_F(SettingListTest, PurgeAtExitRemovesDeletedAndRenamedSettingsOnly)
{
    {
        CRegistryKey old(HKEY_CURRENT_USER, std::string(kVeloraLegacyRegistryRoot) + "AutoSave", KEY_WRITE);
        old.SetDword("Channel", 1);
    }
    {
        CSettingList list;
        list.Load();
        list.Add(Make("Keep"));
        list.Add(Make("Gone"));
        list.Add(Make("OldName"));
        list.SaveAll();
    }
    ASSERT_TRUE(KeyExists(Root("Gone")));
    {
        CSettingList list;
        list.Load();
        ASSERT_EQ(3, list.GetCount());
        list.Delete(list.FindByName("Gone"));
        CSetting* renamed = list.FindByName("OldName");
        renamed->Name = "NewName";
        list.SaveAll();
        // Until exit the old keys stay.
        EXPECT_TRUE(KeyExists(Root("Gone")));
        EXPECT_TRUE(KeyExists(Root("OldName")));
        EXPECT_TRUE(KeyExists(Root("NewName") + "\\IRC"));
    }
    EXPECT_FALSE(KeyExists(Root("Gone")));
    EXPECT_FALSE(KeyExists(Root("OldName")));
    for (const char* k : {"Keep", "NewName", "Default", "SERVERS"})
        EXPECT_TRUE(KeyExists(Root(k))) << k;
    EXPECT_TRUE(KeyExists(std::string(kVeloraLegacyRegistryRoot) + "AutoSave"));
    CSettingList list;
    list.Load();
    ASSERT_EQ(2, list.GetCount());
    EXPECT_EQ("NewName", list.GetAt(1)->Name);
    EXPECT_EQ("OldName.example", list.GetAt(1)->HostName);
}

// A setting whose name was changed to one no key can carry (the dialogs refuse such names;
// this is the store's own guard) is not written under it: it stays listed under the key it was
// stored under, with what it held there, and the purge keeps that key.
TEST_F(SettingListTest, ASettingRenamedToANameNoKeyCarriesKeepsItsStoredKey)
{
    const char* const bad[] = {"servers", "SERVERS", "a\\b", "default"};
    {
        CSettingList list;
        list.Load();
        for (int i = 0; i < 4; ++i) {
            CSetting* s = Make("Old" + std::to_string(i));
            s->MaxHistory = 40 + i;
            list.Add(s);
        }
        list.SaveAll();
    }
    {
        CSettingList list;
        list.Load();
        for (int i = 0; i < 4; ++i) {
            CSetting* s = list.GetAt(i);
            s->Name = bad[i];
            s->MaxHistory = 99;
            s->Changed = 1;
        }
        list.Add(Make("After"));
        list.SaveAll();
    }
    CSettingList list;
    list.Load();
    ASSERT_EQ(5, list.GetCount());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(bad[i]);
        const std::string name = "Old" + std::to_string(i);
        EXPECT_TRUE(KeyExists(Root(name) + "\\IRC"));
        EXPECT_EQ(name, list.GetAt(i)->Name);
        EXPECT_EQ(40 + i, list.GetAt(i)->MaxHistory);
        EXPECT_EQ(name + ".example", list.GetAt(i)->HostName);
    }
    EXPECT_EQ("After", list.GetAt(4)->Name);
}

// Only what the list does not hold is stale: a listed setting made temporary is not written,
// and its key stays.
TEST_F(SettingListTest, PurgeKeepsTheKeyOfAListedTemporarySetting)
{
    {
        CSettingList list;
        list.Load();
        list.Add(Make("T"));
        list.SaveAll();
    }
    {
        CSettingList list;
        list.Load();
        list.FindByName("T")->Temporary = 1;
        list.SaveAll();
    }
    EXPECT_TRUE(KeyExists(Root("T") + "\\IRC"));
}

TEST_F(SettingListTest, RenamedKeepsItsChannelsAndARemadeSettingStartsWithout)
{
    {
        CSettingList list;
        list.Load();
        CSetting* a = Make("A");
        a->ChannelDB.Remember("#secret", "+s", "key");
        list.Add(a);
        list.Add(Make("B"));
        CSetting* b = list.FindByName("B");
        b->ChannelDB.Remember("#bee", "+n", "");
        list.SaveAll();
    }
    {
        CSettingList list;
        list.Load();
        list.FindByName("A")->Name = "Renamed";  // no Changed: the new key still gets everything
        list.Delete(list.FindByName("B"));
        CSetting* again = Make("B");  // deleted and made again under the same name
        list.Add(again);
        list.SaveAll();
    }
    CSettingList list;
    list.Load();
    std::string key;
    EXPECT_EQ(0, list.FindByName("Renamed")->ChannelDB.GetKey("#secret", key));
    EXPECT_EQ("key", key);
    EXPECT_EQ("A.example", list.FindByName("Renamed")->HostName);
    EXPECT_TRUE(list.FindByName("B")->ChannelDB.IsEmpty());
}

TEST_F(SettingListTest, TakesOverTheOldLayout)
{
    {
        CRegistryKey old(HKEY_CURRENT_USER, LegacyServersKeyPath(), KEY_WRITE);
        old.SetString("Num", "");
        old.SetDword("Num", 3);
        for (int i = 0; i < 3; ++i)
            old.SetString("hostname" + std::to_string(i), "host");
        old.SetString("port1", "abc");
        old.SetString("port2", "7001");
        old.SetString("nick0", "n0");
        old.SetString("password0", "secret0");
        old.SetDword("ajc0num", 3);
        old.SetString("ajc0chnl0", "#a");
        old.SetString("ajc0chnl1", "");
        old.SetString("ajc0chnl2", "#c");
        old.SetString("bk1kwd0", "kw");
        old.SetDword("bUseSJIS2", 1);
        CRegistryKey irc(HKEY_CURRENT_USER, std::string(kVeloraLegacyRegistryRoot) + "IRC", KEY_WRITE);
        irc.SetDword("AutoConnectOnBoot", 1);
        CRegistryKey sys(HKEY_CURRENT_USER, std::string(kVeloraLegacyRegistryRoot) + "System", KEY_WRITE);
        sys.SetDword("MemberViewY", 300);
        sys.SetDword("Height", 400);
        sys.SetDword("CmdViewY", 200);
        CRegistryKey beep(HKEY_CURRENT_USER, std::string(kVeloraLegacyRegistryRoot) + "BEEP", KEY_WRITE);
        beep.SetString("bs0", "global");
        beep.SetDword("Switch", 1);
        CRegistryKey socks(HKEY_CURRENT_USER, std::string(kVeloraLegacyRegistryRoot) + "Socks", KEY_WRITE);
        socks.SetString("Server", "oldsocks");
        CRegistryKey user(HKEY_CURRENT_USER, std::string(kVeloraLegacyRegistryRoot) + "User", KEY_WRITE);
        user.SetString("RealName", "Old Real");
    }
    {
        CSettingList list;
        list.Load();
        ASSERT_EQ(3, list.GetCount());
        const CSetting* s0 = list.GetAt(0);
        const CSetting* s1 = list.GetAt(1);
        const CSetting* s2 = list.GetAt(2);
        EXPECT_EQ("host", s0->Name);
        EXPECT_EQ("host~", s1->Name);
        EXPECT_EQ("host~~", s2->Name);
        EXPECT_EQ(6667, s0->Port);
        EXPECT_EQ(0, s1->Port);
        EXPECT_EQ(7001, s2->Port);
        EXPECT_EQ("secret0", s0->Password);
        EXPECT_EQ("#a\r\n", s0->AutoJoinChannel);
        EXPECT_EQ(1, s0->AutoConnectOnBoot);
        EXPECT_EQ(0, s1->AutoConnectOnBoot);
        EXPECT_EQ(0, s2->AutoConnectOnBoot);
        EXPECT_EQ(1, s2->SJIS);
        EXPECT_EQ(1, s0->Beep);
        EXPECT_TRUE(s0->Keywords.empty());  // replaced by the server's own keywords
        EXPECT_EQ((CStringList{"kw"}), s1->Keywords);
        EXPECT_EQ("oldsocks", s0->SocksServer);
        EXPECT_EQ("Old Real", s0->RealName);
        EXPECT_EQ("", s0->UID);  // the old User key is read as it is
        EXPECT_EQ(150, s0->MemberViewY);
        EXPECT_EQ(150, s0->ChannelViewY);
        EXPECT_EQ(100, s0->OtherViewY);
        EXPECT_EQ(1, s0->Changed);
        ASSERT_TRUE(list.DefaultSetting);
        EXPECT_EQ("Old Real", list.DefaultSetting->RealName);
        list.SaveAll();
    }
    CRegistryKey old(HKEY_CURRENT_USER, LegacyServersKeyPath(), KEY_READ);
    std::string v;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, old.QueryString("password0", v, ""));  // converted, so removed
    EXPECT_EQ(ERROR_SUCCESS, old.QueryString("hostname0", v, ""));
    CSettingList list;
    list.Load();
    ASSERT_EQ(3, list.GetCount());
    EXPECT_EQ("secret0", list.GetAt(0)->Password);
    EXPECT_EQ("host~~", list.GetAt(2)->Name);
}

// Helper of the next test: saves the list again and again, each time with another generation,
// until its standard input is closed (the reader has seen enough) or the most rounds are done.
VELORA_TEST_CHILD(SaveSettingsRepeatedly)
{
    const int most = qEnvironmentVariableIntValue("VELORA_SETTINGLIST_WRITER");
    CSettingList list;
    list.Load();
    // A busy machine slows the reader more than the writer: the writer's end is a time, so a
    // slow reader still sees enough generations.
    QElapsedTimer running;
    running.start();
    int g = 1;
    for (; g <= most && running.elapsed() < 180000; ++g) {
        const int count = 2 + g % 2;
        while (list.GetCount() > count)
            list.Delete(list.GetAt(list.GetCount() - 1));
        while (list.GetCount() < count) {
            auto* s = new CSetting;
            s->Name = "S" + std::to_string(list.GetCount());
            list.Add(s);
        }
        for (CSetting* s : list) {
            FillEveryField(*s, s->Name);
            s->Nick = "n" + std::to_string(g);
            s->RealName = "r" + std::to_string(g);
            s->MaxHistory = g;
            s->Keywords = CStringList(static_cast<std::size_t>(g % 5), "k" + std::to_string(g));
            s->Changed = 1;
        }
        list.SaveAll();
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (::poll(&in, 1, 0) > 0)
            break;  // a line or the end of the input: stop
    }
    std::printf("\nWROTE=%d\n", std::min(g, most));
    return 0;
}

TEST_F(SettingListTest, ReaderNeverSeesAHalfWrittenSetting)
{
    // The writer goes on until the reader has loaded often enough and seen enough generations,
    // so that a slow machine makes the test longer, never weaker. Its bound on rounds and the
    // deadline here only end a run that cannot get there, and that run fails.
    constexpr std::size_t kGenerationsWanted = 8;
    constexpr int kLoadsWanted = 40;
    QProcess writer;
    QProcessEnvironment env;
    env.insert("VELORA_SETTINGLIST_WRITER", "100000000");
    StartTestChild(writer, "SaveSettingsRepeatedly", env);
    ASSERT_TRUE(writer.waitForStarted(10000));
    int loads = 0;
    int empty = 0;
    std::set<int> generations;
    QElapsedTimer timer;
    timer.start();
    // One list loaded again and again: a list's purge at destruction takes the write lock.
    CSettingList list;
    while ((generations.size() < kGenerationsWanted || loads - empty < kLoadsWanted) &&
           !writer.waitForFinished(0) && writer.state() != QProcess::NotRunning && timer.elapsed() < 200000) {
        list.Load();
        ++loads;
        if (list.GetCount() == 0) {
            ++empty;
            continue;  // before the first save
        }
        const int g = std::atoi(list.GetAt(0)->Nick.c_str() + 1);
        generations.insert(g);
        ASSERT_EQ(2 + g % 2, list.GetCount()) << "generation " << g;
        for (const CSetting* s : list) {
            ASSERT_EQ("n" + std::to_string(g), s->Nick);
            ASSERT_EQ("r" + std::to_string(g), s->RealName);
            ASSERT_EQ(g, s->MaxHistory);
            ASSERT_EQ(static_cast<std::size_t>(g % 5), s->Keywords.size());
            for (const std::string& k : s->Keywords)
                ASSERT_EQ("k" + std::to_string(g), k);
        }
    }
    const qint64 readFor = timer.elapsed();
    writer.closeWriteChannel();
    ASSERT_TRUE(writer.waitForFinished(60000));
    EXPECT_EQ(0, writer.exitCode());
    const QString out = QString::fromUtf8(writer.readAllStandardOutput());
    const qsizetype at = out.indexOf("WROTE=");
    ASSERT_GE(at, 0) << out.toStdString() << writer.readAllStandardError().toStdString();
    const int wrote = out.mid(at + 6).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
    EXPECT_GE(wrote, generations.empty() ? 1 : *generations.rbegin());
    EXPECT_GE(loads - empty, kLoadsWanted) << "in " << readFor << " ms";
    EXPECT_GE(generations.size(), kGenerationsWanted) << "in " << readFor << " ms";
    std::printf("%d loads (%d before the first save) saw %zu generations in %lld ms\n", loads, empty,
                generations.size(), static_cast<long long>(readFor));
}

}  // namespace
