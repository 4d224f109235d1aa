// A setting in the registry: the whole layout, a round trip through another process, and the
// reading rules of older and damaged stores.
#include <map>
#include <vector>

#include "settings/registrykey.h"
#include "settings/registrylayout.h"
#include "settings/settinglist.h"
#include "platform/registry.h"
#include "tests/settings/settingfixture.h"
#include "tests/testutil.h"

namespace {

// Checks how the fields of a setting map to registry keys and values, in both directions. The
// tests save through one CSettingList, often change or remove stored values directly with
// CRegistryKey, then load with a new list and compare the fields. One test lets a child process do
// the loading; another walks the key tree and compares names, types and order with a table. The
// hive is shared by the whole process, so it is closed before and after each test: SetUp runs once
// m_home exists and TearDown before it is destroyed, which keeps one test's hive out of the next
// one's home.
class SettingRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { RegCloseHive(); }
    void TearDown() override { RegCloseHive(); }
    ScopedVeloraHome m_home;
};

// Two lower-case digits per byte, so a description with line breaks or double-byte text still fits
// on the one output line that Field can cut out: "A\n" becomes "410a".
std::string Hex(const std::string& s)
{
    static const char* d = "0123456789abcdef";
    std::string out;
    // The unsigned type matters for bytes above 0x7F: 0x95 gives the indexes 9 and 5, while a
    // signed char would be negative and index before the digits.
    for (unsigned char c : s) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

// Child side of the round trip: loads the hive and prints what it found.
TEST(SettingRegistryChild, LoadAndDescribe)
{
    // In an ordinary run of all tests the variable is not set and this one is skipped; only the
    // parent test sets it, for the child it starts.
    if (qEnvironmentVariableIsEmpty("VELORA_SETTING_CHILD"))
        GTEST_SKIP() << "helper of RoundTripThroughAnotherProcess";
    CSettingList list;
    list.Load();
    // The leading line break is needed because Field looks for a key directly after one, whatever
    // the test framework has printed before.
    std::printf("\nCOUNT=%d\n", list.GetCount());
    // One STORED and one UNSTORED line per setting, in list order; the parent picks them by
    // position. UNSTORED is printed without Hex, so Field returns it only up to its first line
    // break.
    for (const CSetting* s : list)
        std::printf("STORED=%s\nUNSTORED=%s\n", Hex(DescribeStoredFields(*s)).c_str(),
                    DescribeUnstoredFields(*s).c_str());
    std::printf("DEFAULT=%s\nRESUME=%d\n", Hex(DescribeStoredFields(*list.DefaultSetting)).c_str(), list.UseDCCRESUME);
}

// Returns the text after the nth "key=" that starts a line, counted from 0, up to the end of that
// line, or a null string when there are fewer.
QString Field(const QString& out, const QString& key, int nth = 0)
{
    // Starting at -1 makes the first search begin at 0; later rounds begin one past the previous
    // match and so cannot find it again.
    int at = -1;
    for (int i = 0; i <= nth; ++i) {
        at = out.indexOf("\n" + key + "=", at + 1);
        if (at < 0)
            return QString();
    }
    // The 2 covers the line break before the key and the "=" after it. In "\nCOUNT=2\n" the match
    // is at 0, the value starts at 7 and the next line break is at 8, which leaves "2".
    const int start = at + key.size() + 2;
    return out.mid(start, out.indexOf('\n', start) - start);
}

// The loading is done by another process, so the comparison cannot be met by anything still held
// in this one's memory.
TEST_F(SettingRegistryTest, RoundTripThroughAnotherProcess)
{
    CSettingList list;
    list.Load();
    auto* a = new CSetting;
    FillEveryStoredField(*a, Utf8ToSjis("日本の設定"));
    ASSERT_TRUE(list.Add(a));
    auto* b = new CSetting;
    FillEveryStoredField(*b, "second");
    // An empty password and an empty keyword list must come back empty too, not filled from the
    // default setting or the constructor.
    b->Password.clear();
    b->Keywords.clear();
    ASSERT_TRUE(list.Add(b));
    FillEveryStoredField(*list.DefaultSetting, "");
    list.DefaultSetting->Name.clear();
    list.UseDCCRESUME = 1;
    // Never stored: a fresh load holds the constructor values.
    a->IgnoreCTCPPING = 1;
    a->CtcpAutoReply = 0;
    a->IgnoreMasks = {"*!*@bad"};
    a->PlacementApplied = 1;
    a->Connected = 1;
    list.SaveAll();
    // Closed before the child starts, so that the child works from what SaveAll left in the store
    // and not beside a hive still open here.
    RegCloseHive();

    QProcessEnvironment env;
    env.insert("VELORA_SETTING_CHILD", "1");
    const QString out = RunTestChild("SettingRegistryChild.LoadAndDescribe", env);
    ASSERT_EQ("2", Field(out, "COUNT")) << out.toStdString();
    EXPECT_EQ(Hex(DescribeStoredFields(*a)), Field(out, "STORED", 0).toStdString());
    EXPECT_EQ(Hex(DescribeStoredFields(*b)), Field(out, "STORED", 1).toStdString());
    // The unstored fields of the first setting were changed above; the child must report those of
    // an untouched object instead.
    const CSetting fresh;
    EXPECT_EQ(DescribeUnstoredFields(fresh), Field(out, "UNSTORED", 0).toStdString());
    EXPECT_EQ(Hex(DescribeStoredFields(*list.DefaultSetting)), Field(out, "DEFAULT").toStdString());
    EXPECT_EQ("1", Field(out, "RESUME"));
}

using Layout = std::map<std::string, std::vector<std::pair<std::string, DWORD>>>;

// Every key below the root with its values in the order they were first written.
void Collect(HKEY key, const std::string& path, Layout& out)
{
    // The lookup creates the entry even for a key without values. That is how keys such as "Net",
    // which only hold other keys, appear in the result and can be compared with an empty row.
    auto& values = out[path];
    for (DWORD i = 0;; ++i) {
        char name[512];
        // Set again in each round: the call replaces the buffer size with the length of the name
        // found, and a short name would otherwise leave too little room for the next. That length
        // excludes the terminator, so it also gives the string its size.
        DWORD size = sizeof name, type = 0;
        if (RegEnumValue(key, i, name, &size, nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        values.emplace_back(std::string(name, size), type);
    }
    for (DWORD i = 0;; ++i) {
        char name[512];
        DWORD size = sizeof name;
        if (RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY child = nullptr;
        const std::string n(name, size);
        // A failed ASSERT returns from this call only, and needs a function returning void; hence
        // the result goes through a parameter.
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(key, n.c_str(), 0, KEY_READ, &child));
        // The root has an empty path and adds no separator, so the paths read "Net" and then
        // "Net\\IRC", as in the table.
        Collect(child, path.empty() ? n : path + "\\" + n, out);
        RegCloseKey(child);
    }
}

constexpr DWORD D = REG_DWORD;
constexpr DWORD S = REG_SZ;

// Both ends are included: "bs" from 0 to 1 gives bs0 and bs1. A range with from above to gives
// nothing.
std::vector<std::pair<std::string, DWORD>> Numbered(const std::string& prefix, int from, int to, DWORD type)
{
    std::vector<std::pair<std::string, DWORD>> v;
    for (int i = from; i <= to; ++i)
        v.emplace_back(prefix + std::to_string(i), type);
    return v;
}

// Joins the parts from left to right. The comma fold fixes that order, and the order counts
// because the rows are compared as vectors.
template <class... T>
std::vector<std::pair<std::string, DWORD>> Rows(T... parts)
{
    std::vector<std::pair<std::string, DWORD>> v;
    (v.insert(v.end(), parts.begin(), parts.end()), ...);
    return v;
}

using R = std::vector<std::pair<std::string, DWORD>>;

// Compares names, types and order of the values, not their contents. A value added, dropped or
// moved in the saving code therefore fails here until the table is changed with it.
TEST_F(SettingRegistryTest, LayoutOfOneSettingIsExactlyTheDocumentedTable)
{
    CSettingList list;
    list.Load();
    auto* s = new CSetting;
    FillEveryStoredField(*s, "Net");
    // The lists are cut to known lengths, since their length decides how many values are written.
    // Line lists and the server list end with one extra value: one channel gives ajc0 and ajc1,
    // two popup lines give pm0 to pm2. Service files have no such end and are counted by bknum.
    s->AutoJoinChannel = "#one\r\n";
    s->ServerList = {};
    s->ServerList.AddServer(s->HostName, s->Port);
    s->pm = "a\r\nb\r\n";
    s->ServiceFiles = {"x.vsc"};
    s->ActiveServices = {"on"};
    ASSERT_TRUE(list.Add(s));
    list.SaveAll();

    HKEY root = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Ostrand\\VELORA\\VELORA", 0, KEY_READ, &root));
    Layout got;
    Collect(root, "", got);
    RegCloseKey(root);

    // Each column contributes name, visible and width before the next column starts, and all six
    // u_ columns come before the five c_ columns.
    R columns;
    for (int i = 0; i < 6; ++i)
        columns.insert(columns.end(), {{"u_column_name" + std::to_string(i), S},
                                       {"u_column_visible" + std::to_string(i), D},
                                       {"u_column_width" + std::to_string(i), D}});
    for (int i = 0; i < 5; ++i)
        columns.insert(columns.end(), {{"c_column_name" + std::to_string(i), S},
                                       {"c_column_visible" + std::to_string(i), D},
                                       {"c_column_width" + std::to_string(i), D}});
    // Each event gives a switch followed by its colour: JOIN becomes bUseJOINColor, then
    // crJOINColor.
    R colorPairs;
    for (const char* e : {"JOIN", "PART", "QUIT", "NICK", "TOPIC", "NAMES", "MODE", "KICK", "INVITE", "NOTIFY",
                          "PRIVMSG", "NOTICE"})
        colorPairs.insert(colorPairs.end(), {{std::string("bUse") + e + "Color", D}, {std::string("cr") + e + "Color", D}});

    const Layout want = {
        {"", {}},
        {"SERVERS", {{"setting0", S}, {"Num", D}, {"UseDCCRESUME", D}}},
        {"Net", {}},
        {"Net\\AutoSave", {{"Channel", D}, {"URL", D}, {"Console", D}}},
        {"Net\\BEEP", Rows(R{{"Switch", D}, {"UseWaveFile", D}, {"WaveFileName", S}, {"Raise", D}, {"Deiconify", D},
                             {"FlashWindow", D}, {"IgnoreCase", D}, {"bknum", D}},
                           Numbered("bs", 0, 1, S))},
        {"Net\\ChannelAlias", {{"DefaultMask", S}, {"HostChannelNum", D}, {"HostChannel0", S},
                               {"NetworkChannelNum", D}, {"NetworkChannel0", S}}},
        {"Net\\ChannelRegister", Numbered("RegChannel", 1, 19, S)},
        {"Net\\ChannelDB", {{"Item", D}, {"ChannelName0", S}, {"Mode0", S}, {"KKeyword0", S}, {"TimeStamp0", D}}},
        {"Net\\Color", Rows(R{{"UseTimestamp", D}, {"Time", S}, {"UseNickColor", D}, {"Nick", S},
                              {"UseDefaultColor", D}, {"Default", S}},
                            colorPairs, R{{"UseWindowsColor", D}, {"TextColor", D}, {"BackgroundColor", D}})},
        {"Net\\Details", {{"bUseSocks", D}, {"Version", D}, {"Server", S}, {"PortNum", S}, {"SJIS", D},
                          {"bUseNat", D}, {"NatIP", D}, {"NatPort", D}}},
        {"Net\\EventSwitch", {{"bJOINShowUserHost", D}, {"bPRIVDoNotAutoActive", D}, {"bPRIVBeep", D},
                              {"bPRIVBeepUseWave", D}, {"PRIVBeepWaveFilePath", S}, {"bINVITEAutoJoin", D},
                              {"bMODEHideKeyword", D}, {"bCONNECTAutoReconnect", D},
                              {"bCONNECTUseFloodProtection", D}, {"bCONNECTDontRemoveBufferOnClose", D},
                              {"bCONNECTUseAutoNickSelect", D}, {"CONNECTNickSelectSchema", D},
                              {"bEXITHideConfirmExitDialog", D}, {"bEXITHideKeywordContextDialog", D}}},
        {"Net\\Font", {{"Height", D}, {"Weight", D}, {"Italic", D}, {"Underline", D}, {"CharSet", D},
                       {"PitchAndFamily", D}, {"FaceName", S}}},
        {"Net\\IRC", {{"HostName", S}, {"Port", D}, {"Nick", S}, {"PPassword", S}, {"AutoConnectOnBoot", D},
                      {"ajc0", S}, {"ajc1", S}, {"ServerList0", S}, {"ServerList1", S}, {"RotateServers", D}}},
        {"Net\\LogDirectory", {{"Channel", S}, {"URL", S}, {"DCC", S}}},
        {"Net\\NOTIFY", {{"bUseNotify", D}, {"nFrequency", D}, {"nNotifyNickCount", D}, {"NotifyNick0", S},
                         {"bExecWhois0", D}, {"WaveFilePath0", S}}},
        {"Net\\POPUPS", {{"pm0", S}, {"pm1", S}, {"pm2", S}, {"pmu0", S}, {"pmu1", S}, {"pmuodc", S}, {"pmc0", S},
                         {"pmc1", S}, {"pmcodc", S}}},
        {"Net\\Style", {{"IsDisplayJoin", D}, {"IsCurrentOnCommand", D}, {"HideChannelName", D},
                        {"HideInitialMessage", D}, {"AutoFreezeMode", D}, {"IgnoreTextAttributes", D},
                        {"MemberListViewModeStartPos", D}, {"ChannelListViewModeStartPos", D}, {"UseMemberIcon", D},
                        {"UseChannelIcon", D}, {"UserListAutoSort", D}, {"TopMost", D}, {"UseSystemMenu", D},
                        {"UserViewSort", D}, {"ChannelViewSort", D}}},
        {"Net\\System", Rows(R{{"MaxBufferSize", D}, {"ThresholdBufferSize", D}, {"MaxHistory", D},
                               {"PasteConfirm", D}, {"ShowCmd", D}, {"Left", D}, {"Top", D}, {"Width", D},
                               {"Height", D}, {"MemberViewX", D}, {"MemberViewY", D}, {"CmdViewX", D},
                               {"CmdViewY", D}, {"OtherViewY", D}, {"ChannelViewY", D}},
                             columns)},
        {"Net\\Telephony", {{"IsIPhone", D}, {"IPhonePath", S}, {"NMeetingPath", S}}},
        {"Net\\User", {{"RealName", S}, {"UID", S}, {"UserInfo", S}, {"DefaultQuitMessage", S}}},
        {"Net\\WWW", {{"Browser", D}, {"BrowserPath", S}, {"IsAutoOpen", D}, {"IsNotOpenPrivURL", D},
                      {"IsNewWindow", D}, {"IsIgnoreOwnURL", D}}},
        {"Net\\Service", {{"bknum", D}, {"bs0", S}, {"ba0", S}}},
        {"Net\\WF", {{"bknum", D}, {"bs0", S}}},
        {"Net\\ScriptDetail", {{"InitGlobal", D}}},
        {"Net\\Ignore", {{"IgnoreCTCPDCCCHAT", D}, {"IgnoreCTCPDCCSEND", D}, {"UseDCCAutoIgnore", D}}},
    };
    // First direction: each key of the table must exist with exactly these values. The ASSERT
    // stops the test before a missing entry could be dereferenced.
    for (const auto& [path, values] : want) {
        auto it = got.find(path);
        ASSERT_NE(got.end(), it) << "missing key " << path;
        EXPECT_EQ(values, it->second) << "values of " << path;
    }
    // Nothing else below the setting, and the default setting has the same groups.
    for (const auto& [path, values] : got) {
        // rfind with position 0 is a test for a prefix. For the default setting only the group
        // names are checked: substr(7) drops "Default", so "Default\\IRC" is looked up as
        // "Net\\IRC".
        if (path.rfind("Default", 0) == 0) {
            if (path != "Default") {
                EXPECT_TRUE(want.count("Net" + path.substr(7))) << path;
            }
            continue;
        }
        EXPECT_TRUE(want.count(path)) << "unexpected key " << path;
    }
    // The reverse check, that the default setting lacks none of the groups: substr(3) drops "Net",
    // so "Net\\IRC" is expected as "Default\\IRC".
    for (const auto& [path, values] : want)
        if (path.rfind("Net\\", 0) == 0) {
            EXPECT_TRUE(got.count("Default" + path.substr(3))) << path;
        }
}

// The pointer refers to a setting held by the list, so the caller's list has to outlive its use.
CSetting* LoadOne(CSettingList& list)
{
    list.Load();
    return list.GetAt(0);
}

// The list is gone when this returns, and with it its purge at exit, so callers can then change
// the stored values directly. The edit is a plain function pointer: only lambdas without captures
// can be passed.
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
        // A loaded setting must start as unchanged, or the save below would write all groups and
        // prove nothing.
        EXPECT_EQ(0, s->Changed);
        s->MaxHistory = 77;  // not marked changed: not written
        // The channel list is saved on its own account, without Changed. After the next load
        // MaxHistory is 30 again while the key of "#c" is there.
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
        // With the encoded value gone, the plain one planted above is the only password left and
        // must be read.
        k.DeleteNamedValue("PPassword");
    }
    {
        CSettingList list;
        CSetting* s = LoadOne(list);
        EXPECT_EQ("plain", s->Password);
        // Marks the setting so that the save writes its IRC group, which stores PPassword and
        // removes the plain value.
        s->Changed = 1;
        list.SaveAll();
    }
    CRegistryKey k(HKEY_CURRENT_USER, irc, KEY_READ);
    std::string v;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, k.QueryString("Password", v, ""));
    EXPECT_EQ(ERROR_SUCCESS, k.QueryString("PPassword", v, ""));
    // The setting's password uses the same encoding as the channel keys.
    EXPECT_EQ(EncodeChannelKey("plain"), v);
    EXPECT_EQ(std::string::npos, v.find("plain"));
}

// The setting "Old" has no key of its own here; all that is known of it are the values beside its
// name that carry the same number.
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
        // Belongs to number 0. Were the number ignored or miscounted, "Old" would load this host.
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
        // The old layout has no server list; it is made from host and port.
        EXPECT_EQ((CStringList{"old.example:7000"}), s->ServerList);
        list.SaveAll();  // a plain password pending: the groups are written
    }
    CRegistryKey k(HKEY_CURRENT_USER, ServersKeyPath(), KEY_READ);
    std::string v;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, k.QueryString("password1", v, ""));
    CSettingList list;
    list.Load();
    // The plain value is deleted by now, so the password can only come from the setting's own key.
    EXPECT_EQ("oldpw", list.GetAt(1)->Password);
}

// Saves a sound setting first, then spoils single values group by group, and checks them all after
// one load.
TEST_F(SettingRegistryTest, ReadingRulesOfStoredValues)
{
    SaveOne("A", [](CSetting& s) {
        // Stored so that the check on crTime means something: once the text is emptied, neither
        // 123 nor 0 may come back.
        s.crTime = 123;
        s.pm = "one\r\n\r\ntwo\r\n";
    });
    // The key is open only while f runs, so each group is closed again before the next one is
    // changed.
    auto put = [](const char* group, auto&& f) {
        CRegistryKey k(HKEY_CURRENT_USER, SettingGroupPath("A", group), KEY_WRITE);
        f(k);
    };
    put("Color", [](CRegistryKey& k) {
        k.SetString("Time", "");
        // Leading blanks are skipped and reading stops at the first character that is no digit,
        // which leaves -2.
        k.SetString("Nick", "  -2xyz");
    });
    put("WWW", [](CRegistryKey& k) {
        k.SetDword("IsNewWindow", 5);
        k.SetDword("IsAutoOpen", 9);
    });
    put("Style", [](CRegistryKey& k) { k.SetDword("IsDisplayJoin", 7); });
    put("Service", [](CRegistryKey& k) {
        // Also removes the ba values. Files listed without a state count as "on", one entry for
        // each file.
        k.DeleteAllValues();
        k.SetDword("bknum", 2);
        k.SetString("bs0", "a.vsc");
        k.SetString("bs1", "b.vsc");
    });
    put("POPUPS", [](CRegistryKey& k) {
        k.SetString("pmuodc", "");
        k.SetString("pmcodc", "");
    });
    put("Font", [](CRegistryKey& k) {
        // lfFaceName has room for 32 characters including the terminator, so 31 of the 40 remain.
        k.SetString("FaceName", std::string(40, 'F'));
        k.SetDword("Italic", 0x101);
    });
    put("System", [](CRegistryKey& k) {
        // A known column name selects its kind, an unknown one gives COLUMN_NONE. The zero width
        // comes back as 100 and the zero ShowCmd as 1.
        k.SetString("u_column_name0", "Icon");
        k.SetString("u_column_name1", "no such column");
        k.SetDword("u_column_width2", 0);
        k.SetDword("ShowCmd", 0);
    });
    CRegistryKey popups(HKEY_CURRENT_USER, SettingGroupPath("A", "POPUPS"), KEY_READ);
    std::string v;
    popups.QueryString("pm1", v, "?");
    EXPECT_EQ("two", v);  // the empty line is not stored
    // The fallback "?" tells a missing value from an empty one: pm2 exists and is empty, the end
    // mark after the two stored lines.
    popups.QueryString("pm2", v, "?");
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
        // Differs from the constructor's 30, so the check below can tell which of the two a
        // missing value falls back to.
        list.DefaultSetting->MaxHistory = 5;
        auto* s = new CSetting;
        s->Name = "A";
        s->Width = 100;
        list.Add(s);
        list.SaveAll();
    }
    // Without these groups the setting's own Width of 100 is lost, and the default setting's 800
    // must take its place.
    RegDeleteKeyTree(HKEY_CURRENT_USER, SettingGroupPath("A", "User"));
    RegDeleteKeyTree(HKEY_CURRENT_USER, SettingGroupPath("A", "System"));
    {
        CRegistryKey k(HKEY_CURRENT_USER, SettingGroupPath("Default", "User"), KEY_WRITE);
        k.DeleteNamedValue("UID");  // the default setting's own fallback is the built-in text
    }
    CSettingList list;
    CSetting* s = LoadOne(list);
    EXPECT_EQ("default real", s->RealName);
    EXPECT_EQ(800, s->Width);
    EXPECT_EQ(30, s->MaxHistory);  // "current" values keep the constructor's
    EXPECT_EQ("velora", list.DefaultSetting->UID);
    // Reached in two steps: the setting has no User group and asks the default setting, which
    // itself had no stored UID and holds the built-in text.
    EXPECT_EQ("velora", s->UID);
    // A System key without column values leaves the columns as they were.
    EXPECT_EQ(COLUMN_NICKNAME, s->UserColumns[0].m_nKind);
}

}  // namespace
