// A setting in the registry: the whole layout, a round trip through another process, and the
// reading rules of older and damaged stores.
#include <cstring>

#include "settings/registry/registrykey.h"
#include "settings/registry/registrylayout.h"
#include "settings/settinglist.h"
#include "platform/registry.h"
#include "tests/settings/settingfixture.h"
#include "tests/testutil.h"

namespace {

// Saves settings to the registry and examines the result by three routes: a child process, a dump
// compared with a fixture, and a fresh list in the same process. FillEveryField supplies the
// values, and the Describe functions turn a setting into text, so that whole settings can be
// compared at once. SaveOne and LoadOne serve the later tests, which write or delete single values
// through CRegistryKey between a save and a load to build older or damaged stores. What SaveAll
// writes depends on the state of each setting, above all on Changed.
class SettingRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { RegCloseHive(); }
    void TearDown() override { RegCloseHive(); }
    ScopedVeloraHome m_home;
};

// Two lower-case digits per byte, so that line breaks and non-ASCII bytes in a description cannot
// disturb the line-based output of the child: "A\n" becomes "410a".
std::string Hex(const std::string& s)
{
    static const char* d = "0123456789abcdef";
    std::string out;
    // Unsigned, because a negative char would give a negative index into the digits.
    for (unsigned char c : s) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

// Child side of the round trip: loads the hive and prints what it found.
VELORA_TEST_CHILD(LoadAndDescribeSettings)
{
    CSettingList list;
    list.Load();
    // The line break in front lets Field find COUNT, since it looks for keys only after a line
    // break.
    std::printf("\nCOUNT=%d\n", list.GetCount());
    for (const CSetting* s : list)
        std::printf("STORED=%s\nUNSTORED=%s\n", Hex(DescribeStoredFields(*s, Store::Registry)).c_str(),
                    Hex(DescribeUnstoredFields(*s)).c_str());
    // The default setting and UseDCCRESUME belong to the list itself and are not reached by the
    // loop.
    std::printf("DEFAULT=%s\nRESUME=%d\n", Hex(DescribeStoredFields(*list.DefaultSetting, Store::Registry)).c_str(),
                list.UseDCCRESUME);
    return 0;
}

// Returns the text after the nth "key=" that begins a line, counting from 0, or a null string when
// there are fewer.
QString Field(const QString& out, const QString& key, int nth = 0)
{
    int at = -1;
    for (int i = 0; i <= nth; ++i) {
        // The line break before the key keeps "STORED" from matching inside "UNSTORED=".
        at = out.indexOf("\n" + key + "=", at + 1);
        if (at < 0)
            return QString();
    }
    // Skips the line break, the key and the equals sign.
    const int start = at + key.size() + 2;
    return out.mid(start, out.indexOf('\n', start) - start);
}

TEST_F(SettingRegistryTest, RoundTripThroughAnotherProcess)
{
    CSettingList list;
    list.Load();
    auto* a = new CSetting;
    FillEveryField(*a, J("日本の設定"));
    ASSERT_TRUE(list.Add(a));
    auto* b = new CSetting;
    FillEveryField(*b, "second");
    // Emptied after filling, so that an empty password and empty lists are also shown to come back
    // empty.
    b->Password.clear();
    b->Keywords.clear();
    b->NotifyList.m_entries.RemoveAll();
    ASSERT_TRUE(list.Add(b));
    FillEveryField(*list.DefaultSetting, "");
    list.UseDCCRESUME = 1;
    // Both fields get values unlike those of a new setting, set before the save, so that the
    // comparison of unstored fields has something to detect.
    a->IgnoreMasks = {"*!*@bad"};
    a->Connected = 1;
    list.SaveAll();
    // Closed before the child starts, as the child opens the hive in a process of its own.
    RegCloseHive();

    const QString out = RunTestChild("LoadAndDescribeSettings");
    ASSERT_EQ("2", Field(out, "COUNT")) << out.toStdString();
    EXPECT_EQ(Hex(DescribeStoredFields(*a, Store::Registry)), Field(out, "STORED", 0).toStdString());
    EXPECT_EQ(Hex(DescribeStoredFields(*b, Store::Registry)), Field(out, "STORED", 1).toStdString());
    // Never stored: a fresh load holds the constructor values.
    const CSetting fresh;
    EXPECT_EQ(Hex(DescribeUnstoredFields(fresh)), Field(out, "UNSTORED", 0).toStdString());
    EXPECT_EQ(Hex(DescribeStoredFields(*list.DefaultSetting, Store::Registry)), Field(out, "DEFAULT").toStdString());
    EXPECT_EQ("1", Field(out, "RESUME"));
}

// Every key below path with its values in the order they were written; sub-keys as the hive
// lists them (by name), except those named in skip.
void Dump(HKEY key, const std::string& path, std::string& out, const std::string& skip = std::string())
{
    if (!path.empty())
        out += "[" + path + "]\n";
    for (DWORD i = 0;; ++i) {
        char name[512];
        BYTE data[4096];
        // Set anew for each value, because RegEnumValue takes the buffer sizes in these variables
        // and overwrites them with the lengths found.
        DWORD nameSize = sizeof name, type = 0, size = sizeof data;
        // Any result but success ends the loop, so names must fit 512 bytes with their zero and
        // data 4096.
        if (RegEnumValue(key, i, name, &nameSize, nullptr, &type, data, &size) != ERROR_SUCCESS)
            break;
        out += std::string(name, nameSize) + "=";
        if (type == REG_DWORD && size == 4) {
            DWORD v = 0;
            std::memcpy(&v, data, 4);
            out += "DWORD:" + std::to_string(v) + "\n";
        } else if (type == REG_SZ) {
            const std::string text(reinterpret_cast<const char*>(data), size);
            // The stored size of a text counts its closing zero, so the text is cut there; without
            // a zero all of it is kept.
            out += "SZ:\"" + text.substr(0, text.find('\0')) + "\"\n";
        } else {
            out += "type " + std::to_string(type) + "\n";
        }
    }
    for (DWORD i = 0;; ++i) {
        char name[512];
        DWORD size = sizeof name;
        if (RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        const std::string n(name, size);
        // The name is not passed on to the recursive call, so only a direct sub-key is left out.
        if (n == skip)
            continue;
        HKEY child = nullptr;
        // A failed ASSERT returns from this call alone, and works only in a function that returns
        // void.
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(key, n.c_str(), 0, KEY_READ, &child));
        Dump(child, path.empty() ? n : path + "\\" + n, out);
        RegCloseKey(child);
    }
}

TEST_F(SettingRegistryTest, FilledSettingWritesExactlyTheDocumentedLayout)
{
    CSettingList list;
    list.Load();
    auto* s = new CSetting;
    FillEveryField(*s, "Net");
    ASSERT_TRUE(list.Add(s));
    list.SaveAll();

    HKEY root = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Ostrand\\VELORA\\VELORA", 0, KEY_READ, &root));
    std::string got;
    // The default setting is left out here and dumped on its own below, so the fixture holds only
    // "Net" and the server list.
    Dump(root, "", got, "Default");
    HKEY def = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(root, "Default", 0, KEY_READ, &def));
    std::string defaults;
    // Dumped under the name "Net" to give the same headings as the real "Net" setting, which makes
    // the two lists of keys comparable.
    Dump(def, "Net", defaults);
    RegCloseKey(def);
    RegCloseKey(root);
    EXPECT_EQ(ReadFixture("filled.reg"), got);

    // The default setting is written with every group too.
    const auto keys = [](const std::string& dump) {
        std::string out;
        // After the first heading only a bracket at the start of a line counts, so one inside a
        // value is not taken for a key. The line break found with it is skipped in the next step.
        for (std::size_t at = dump.find('['); at != std::string::npos; at = dump.find("\n[", at + 1)) {
            const std::size_t from = dump[at] == '[' ? at : at + 1;
            out += dump.substr(from, dump.find('\n', from) - from) + "\n";
        }
        return out;
    };
    // Sub-keys come by name, so what stands before [SERVERS] is the "Net" part. Only key names are
    // compared, as the values of the two settings differ.
    EXPECT_EQ(keys(got.substr(0, got.find("[SERVERS]"))), keys(defaults));
}

// The caller supplies the list, so that it outlives the returned pointer.
CSetting* LoadOne(CSettingList& list)
{
    list.Load();
    return list.GetAt(0);
}

// Adds and saves a setting with constructor values, apart from its name and what edit changes. The
// parameter is a plain function pointer, so a lambda passed here cannot capture anything.
void SaveOne(const std::string& name, void (*edit)(CSetting&) = nullptr)
{
    CSettingList list;
    list.Load();
    auto* s = new CSetting;
    s->Name = name;
    if (edit)
        edit(*s);
    list.Add(s);
    list.SaveAll();
}

TEST_F(SettingRegistryTest, UnchangedSettingWritesOnlyItsNameAndDirtyChannels)
{
    SaveOne("A");
    {
        CSettingList list;
        CSetting* s = LoadOne(list);
        ASSERT_TRUE(s);
        EXPECT_EQ(0, s->Changed);
        s->MaxHistory = 77;  // not marked changed: not written
        // The channel data is saved even though Changed stays 0: after the reload the key "k" is
        // there, while MaxHistory is back at 30.
        s->ChannelDB.Remember("#c", "+s", "k");
        list.SaveAll();
    }
    CSettingList list;
    CSetting* s = LoadOne(list);
    EXPECT_EQ(30, s->MaxHistory);
    std::string key;
    EXPECT_EQ(0, s->ChannelDB.GetKey("#c", key));
    EXPECT_EQ("k", key);
}

TEST_F(SettingRegistryTest, PasswordsAreStoredEncodedAndPlainOnesAreConverted)
{
    SaveOne("A", [](CSetting& s) { s.Password = "pw"; });
    const std::string irc = SettingGroupPath("A", "IRC");
    {
        CRegistryKey k(HKEY_CURRENT_USER, irc, KEY_WRITE);
        k.SetString("Password", "plain");  // both present: the encoded one wins
    }
    {
        CSettingList list;
        EXPECT_EQ("pw", LoadOne(list)->Password);
    }
    {
        CRegistryKey k(HKEY_CURRENT_USER, irc, KEY_WRITE);
        // With the encoded value gone, the plain one is the only source left.
        k.DeleteNamedValue("PPassword");
    }
    {
        CSettingList list;
        CSetting* s = LoadOne(list);
        EXPECT_EQ("plain", s->Password);
        // Marked changed so that SaveAll writes the groups; that save puts PPassword in the place
        // of Password.
        s->Changed = 1;
        list.SaveAll();
    }
    CRegistryKey k(HKEY_CURRENT_USER, irc, KEY_READ);
    std::string v;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, k.QueryString("Password", v, ""));
    EXPECT_EQ(ERROR_SUCCESS, k.QueryString("PPassword", v, ""));
    EXPECT_EQ(EncodeChannelKey("plain"), v);
    EXPECT_EQ(std::string::npos, v.find("plain"));
}

TEST_F(SettingRegistryTest, OlderServerDataBesideTheNameServesAsDefaultAndItsPasswordIsDeleted)
{
    {
        CRegistryKey k(HKEY_CURRENT_USER, ServersKeyPath(), KEY_WRITE);
        k.SetDword("Num", 2);
        k.SetString("setting0", "other");
        k.SetString("setting1", "Old");
        k.SetString("hostname1", "old.example");
        k.SetString("port1", "7000");
        k.SetString("nick1", "oldnick");
        k.SetString("password1", "oldpw");
        // The number ties the values together: "Old" is setting1 and takes hostname1, so this host
        // would appear only if the wrong number were used.
        k.SetString("hostname0", "wrong.example");
    }
    {
        CSettingList list;
        list.Load();
        CSetting* s = list.GetAt(1);
        ASSERT_TRUE(s);
        EXPECT_EQ("old.example", s->HostName);
        EXPECT_EQ(7000, s->Port);
        EXPECT_EQ("oldnick", s->Nick);
        EXPECT_EQ("oldpw", s->Password);
        // The rotation list is made from the old host and port, as no list was stored.
        EXPECT_EQ((CStringList{"old.example:7000"}), s->ServerList);
        list.SaveAll();  // a plain password pending: the groups are written
    }
    CRegistryKey k(HKEY_CURRENT_USER, ServersKeyPath(), KEY_READ);
    std::string v;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, k.QueryString("password1", v, ""));
    // password1 no longer exists, so the password read now must come from the setting's own group.
    CSettingList list;
    list.Load();
    EXPECT_EQ("oldpw", list.GetAt(1)->Password);
}

TEST_F(SettingRegistryTest, ReadingRulesOfStoredValues)
{
    SaveOne("A", [](CSetting& s) {
        // Stored first and then replaced by an empty text below. The colour read is the
        // constructor's 0xFF0000, not this earlier 123.
        s.crTime = 123;
        s.pm = "one\r\n\r\ntwo\r\n";
    });
    // Each call opens one group of "A" and lets go of it on return, so the edits are finished
    // before the list is loaded.
    auto put = [](const char* group, auto&& f) {
        CRegistryKey k(HKEY_CURRENT_USER, SettingGroupPath("A", group), KEY_WRITE);
        f(k);
    };
    put("Color", [](CRegistryKey& k) {
        k.SetString("Time", "");
        // Leading blanks are skipped and reading stops at the first character that is no digit,
        // which gives -2, or 0xFFFFFFFE as a COLORREF.
        k.SetString("Nick", "  -2xyz");
    });
    put("WWW", [](CRegistryKey& k) {
        // Switches do not keep odd numbers, and the outcome depends on the field: 5 becomes 0
        // here, while 9 for IsAutoOpen and 7 for IsDisplayJoin become 1.
        k.SetDword("IsNewWindow", 5);
        k.SetDword("IsAutoOpen", 9);
    });
    put("Style", [](CRegistryKey& k) { k.SetDword("IsDisplayJoin", 7); });
    put("Service", [](CRegistryKey& k) {
        // Clears the current names so that only the older bknum and bs values remain. Both files
        // then come back with the state "on".
        k.DeleteAllValues();
        k.SetDword("bknum", 2);
        k.SetString("bs0", "a.vsc");
        k.SetString("bs1", "b.vsc");
    });
    put("POPUPS", [](CRegistryKey& k) {
        // An empty text counts as missing for these two commands, so the built-in "/whois $0" and
        // "/join $0" return.
        k.SetString("pmuodc", "");
        k.SetString("pmcodc", "");
    });
    put("Font", [](CRegistryKey& k) {
        // The face name of a LOGFONT has room for 32 characters with its zero, so 31 of the 40
        // survive. Italic is one byte, which leaves 1 of 0x101.
        k.SetString("FaceName", std::string(40, 'F'));
        k.SetDword("Italic", 0x101);
    });
    put("System", [](CRegistryKey& k) {
        k.SetString("u_column_name0", "Icon");
        // An unknown column name gives COLUMN_NONE; a width of 0 becomes 100 and a ShowCmd of 0
        // becomes 1.
        k.SetString("u_column_name1", "no such column");
        k.SetDword("u_column_width2", 0);
        k.SetDword("ShowCmd", 0);
    });
    CRegistryKey popups(HKEY_CURRENT_USER, SettingGroupPath("A", "POPUPS"), KEY_READ);
    std::string v;
    popups.QueryString("pm1", v, "?");
    EXPECT_EQ("two", v);  // the empty line is not stored
    popups.QueryString("pm2", v, "?");
    // An empty text instead of "?" shows that pm2 is stored, as the end mark after two lines.
    EXPECT_EQ("", v);

    CSettingList list;
    CSetting* s = LoadOne(list);
    EXPECT_EQ(0xFF0000u, s->crTime);  // an empty text keeps the current colour
    EXPECT_EQ(static_cast<COLORREF>(-2), s->crNick);
    EXPECT_EQ(0, s->IsNewWindow);
    EXPECT_EQ(1, s->IsAutoOpen);
    EXPECT_EQ(1, s->IsDisplayJoin);
    EXPECT_EQ((CStringList{"a.vsc", "b.vsc"}), s->ServiceFiles);
    EXPECT_EQ((CStringList{"on", "on"}), s->ActiveServices);
    EXPECT_EQ("/whois $0", s->pmuodc);
    EXPECT_EQ("/join $0", s->pmcodc);
    EXPECT_EQ("one\r\ntwo\r\n", s->pm);
    EXPECT_EQ(std::string(31, 'F'), GetFaceName(s->Font));
    EXPECT_EQ(1, s->Font.lfItalic);
    EXPECT_EQ(COLUMN_ICONPATH, s->UserColumns[0].m_nKind);
    EXPECT_EQ(COLUMN_NONE, s->UserColumns[1].m_nKind);
    EXPECT_EQ(100, s->UserColumns[2].m_nWidth);
    EXPECT_EQ(1, s->ShowCmd);
}

TEST_F(SettingRegistryTest, MissingGroupsFallBackToTheDefaultSetting)
{
    {
        CSettingList list;
        list.Load();
        list.DefaultSetting->RealName = "default real";
        list.DefaultSetting->Width = 800;
        list.DefaultSetting->MaxHistory = 5;
        auto* s = new CSetting;
        s->Name = "A";
        // Differs from the default's 800, so the width read later tells which of the two settings
        // it came from.
        s->Width = 100;
        list.Add(s);
        list.SaveAll();
    }
    // Only these two groups are removed; the name of "A" stays in the server list, so the setting
    // is still loaded.
    RegDeleteKeyTree(HKEY_CURRENT_USER, SettingGroupPath("A", "User"));
    RegDeleteKeyTree(HKEY_CURRENT_USER, SettingGroupPath("A", "System"));
    {
        CRegistryKey k(HKEY_CURRENT_USER, SettingGroupPath("Default", "User"), KEY_WRITE);
        k.DeleteNamedValue("UID");  // the default setting's own fallback is the built-in text
        CRegistryKey sys(HKEY_CURRENT_USER, SettingGroupPath("Default", "System"), KEY_WRITE);
        sys.DeleteNamedValue("OtherViewY");  // its own value: the constructor's, not the built-in 0
    }
    CSettingList list;
    CSetting* s = LoadOne(list);
    EXPECT_EQ("default real", s->RealName);
    EXPECT_EQ(800, s->Width);
    EXPECT_EQ(30, s->MaxHistory);  // "current" values keep the constructor's
    EXPECT_EQ("velora", list.DefaultSetting->UID);
    // The fallback takes two steps: "A" has no User group and asks the default setting, which has
    // itself fallen back to the built-in text.
    EXPECT_EQ("velora", s->UID);
    EXPECT_EQ(100, list.DefaultSetting->OtherViewY);
    // A System key without column values leaves the columns as they were.
    EXPECT_EQ(COLUMN_NICKNAME, s->UserColumns[0].m_nKind);
}

}  // namespace
