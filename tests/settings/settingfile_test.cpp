// Settings exported to and imported from preference files (.vel).
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <functional>
#include <sys/stat.h>

#include "settings/setting.h"
#include "settings/strutil.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/sjis.h"
#include "tests/settings/settingfixture.h"
#include "tests/testutil.h"

namespace {

// Sends settings through preference files on disk and checks both the bytes written and the fields
// read back. Most tests fill a CSetting, export it with WriteFile, load it into a second one and
// compare the two as text built from the field table. Others plant exact bytes with WriteBytes and
// check what LoadFromFile or ReadFile makes of them. The two byte helpers go around the profile
// code, so a mistake shared by reader and writer can still show. The files lie in the home folder
// of the running test, and the registry hive is closed on both sides of it.
class SettingFileTest : public ::testing::Test
{
protected:
    void SetUp() override { RegCloseHive(); }
    void TearDown() override { RegCloseHive(); }

    std::string PathOf(const char* name) const { return m_home.str() + "/" + name; }
    // Opened without text mode, so line ends and NUL bytes reach the disk as given. ASSERT_TRUE
    // returns only from this helper, which is why it must be void; the calling test goes on after
    // a failed open.
    void WriteBytes(const char* name, const std::string& bytes) const
    {
        QFile f(QString::fromStdString(PathOf(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    std::string ReadBytes(const char* name) const
    {
        QFile f(QString::fromStdString(PathOf(name)));
        // A marker instead of an empty string, so that tests can tell a file that is not there
        // from one without content.
        if (!f.open(QIODevice::ReadOnly))
            return "<missing>";
        return f.readAll().toStdString();
    }

    ScopedVeloraHome m_home;
};

TEST_F(SettingFileTest, FilledSettingWritesTheDocumentedFile)
{
    CSetting s;
    FillEveryField(s, "Net");
    ASSERT_TRUE(s.WriteFile(PathOf("filled.vel")));
    // The comparison is byte for byte, so the order of sections and keys, the quoting and the line
    // ends all count. A change to the export format or to FillEveryField needs the same change in
    // the fixture file.
    EXPECT_EQ(ReadFixture("filled.vel", true), ReadBytes("filled.vel"));
}

TEST_F(SettingFileTest, ExportThenImportGivesTheSameSetting)
{
    CSetting a;
    // The second bytes of 表 and ソ equal an ASCII backslash, so code that treats single bytes as
    // characters would damage this name.
    FillEveryField(a, J("表示ソ"));  // trail bytes 0x5C
    ASSERT_TRUE(a.WriteFile(PathOf("full.vel")));

    CSetting b;
    // What the file does not carry stays as the caller's setting has it.
    b.ShowCmd = 3;
    b.IgnoreCTCPPING = 1;
    b.CtcpAutoReply = 0;
    b.IgnoreMasks = {"*!*@bad"};
    b.Temporary = 1;
    b.Connected = 1;
    ASSERT_TRUE(b.LoadFromFile(PathOf("full.vel")));
    // Only the rows with a file form are compared; the values set on b above are checked one by
    // one below.
    EXPECT_EQ(DescribeStoredFields(a, Store::File), DescribeStoredFields(b, Store::File));
    EXPECT_EQ(3, b.ShowCmd);
    EXPECT_EQ(1, b.IgnoreCTCPPING);
    EXPECT_EQ(0, b.CtcpAutoReply);
    EXPECT_EQ(CStringList{"*!*@bad"}, b.IgnoreMasks);
    EXPECT_EQ(1, b.Temporary);
    EXPECT_EQ(1, b.Connected);

    // Neither the password nor a channel key is in the file in the clear.
    const std::string bytes = ReadBytes("full.vel");
    EXPECT_EQ(std::string::npos, bytes.find("pass word"));
    EXPECT_EQ(std::string::npos, bytes.find("k3y"));

    // A setting at its defaults survives too.
    CSetting plain;
    // The name is needed even here, since a file with an empty name is refused on reading.
    plain.Name = "plain";
    ASSERT_TRUE(plain.WriteFile(PathOf("plain.vel")));
    CSetting back;
    ASSERT_TRUE(back.LoadFromFile(PathOf("plain.vel")));
    EXPECT_EQ(DescribeStoredFields(plain, Store::File), DescribeStoredFields(back, Store::File));
}

// Blanks at the ends and enclosing quotes are what the user typed: the file keeps them, and a
// file written again from what was read is the same file.
TEST_F(SettingFileTest, ValuesWithOuterBlanksOrQuotesReadBackAsTheyWere)
{
    CSetting a;
    FillEveryField(a, "Net");
    // A profile read strips outer blanks and one enclosing pair of quotes, so the writer has to
    // protect such values. The four cover blanks at both ends, double quotes, single quotes
    // followed by a blank, and a leading tab before double-byte text.
    a.RealName = " a b ";
    a.UserInfo = "\"quoted\"";
    a.DefaultQuitMessage = "'bye' ";
    a.UID = "\t" + J("表示");
    ASSERT_TRUE(a.WriteFile(PathOf("blanks.vel")));
    CSetting b;
    ASSERT_TRUE(b.LoadFromFile(PathOf("blanks.vel")));
    EXPECT_EQ(" a b ", b.RealName);
    EXPECT_EQ("\"quoted\"", b.UserInfo);
    EXPECT_EQ(DescribeStoredFields(a, Store::File), DescribeStoredFields(b, Store::File));
    // Writing what was read must give the same bytes. If quotes were added or lost on a round
    // trip, the second file would differ.
    ASSERT_TRUE(b.WriteFile(PathOf("again.vel")));
    EXPECT_EQ(ReadBytes("blanks.vel"), ReadBytes("again.vel"));
}

// A value read with NUL ends there, as the profile calls hand it out, so it is written back
// whole; a value the file's lines cannot carry fails the export and replaces nothing.
TEST_F(SettingFileTest, NulEndsAValueAndUncarriableValuesFailTheExport)
{
    using namespace std::string_literals;
    // The s suffix keeps the bytes after the NUL; a plain literal passed as a C string would end
    // there. In the quoted value the NUL comes before the closing quote, and the opening quote
    // must still not become part of the text.
    WriteBytes("nul.vel", "[IRC]\r\nName=n\r\nNick=ab\0cd\r\nUserInfo=\"x\0y\"\r\n"s);
    CSetting s;
    ASSERT_TRUE(s.LoadFromFile(PathOf("nul.vel")));
    EXPECT_EQ("ab", s.Nick);
    EXPECT_EQ("x", s.UserInfo);
    // This file doubles as the target of the failing exports below, so its content has to be known
    // good first.
    ASSERT_TRUE(s.WriteFile(PathOf("back.vel")));
    CSetting back;
    ASSERT_TRUE(back.LoadFromFile(PathOf("back.vel")));
    EXPECT_EQ("ab", back.Nick);
    EXPECT_EQ("x", back.UserInfo);

    // A line break in the middle, a NUL in the middle and a lone LF at the very end, where a check
    // for CR LF pairs would miss it.
    for (const std::string& bad : {"two\r\nlines"s, "nul\0inside"s, "lf\n"s}) {
        SCOPED_TRACE(bad);
        CSetting t;
        t.Name = "t";
        t.UserInfo = bad;
        EXPECT_FALSE(t.WriteFile(PathOf("new.vel")));
        // A failed export to a new path leaves no file behind, not even an empty one.
        EXPECT_EQ("<missing>", ReadBytes("new.vel"));
        // The first bad value is taken out so that the next failure can come only from the notify
        // entry.
        t.UserInfo = "fine";
        t.NotifyList.Add(bad, 0, "");  // in a section of its own
        EXPECT_FALSE(t.WriteFile(PathOf("back.vel")));
        t.NotifyList.m_entries.RemoveAll();
        t.ChannelDB.Remember("#c", "+s", bad);  // scrambled: carried
        EXPECT_TRUE(t.WriteFile(PathOf("scrambled.vel")));
        // The channel name is written as plain text, unlike its key, so the same bytes that passed
        // as a key fail here.
        t.ChannelDB.Remember("#" + bad, "+s", "");
        EXPECT_FALSE(t.WriteFile(PathOf("back.vel")));
    }
    // Six failed exports were aimed at back.vel, two for each bad value, and the first content is
    // still there.
    CSetting kept;
    ASSERT_TRUE(kept.LoadFromFile(PathOf("back.vel")));
    EXPECT_EQ("ab", kept.Nick);
}

// The order of sections and keys is the expected file's; here the file itself is replaced.
TEST_F(SettingFileTest, ExportReplacesTheFileWithOneOnlyItsOwnerReads)
{
    CSetting a;
    FillEveryField(a, "order");
    // The old file has a foreign section and, after chmod, is readable by everyone. Neither may
    // carry over into the replacement.
    WriteBytes("order.vel", "[Old]\r\nx=1\r\n");
    ASSERT_EQ(0, ::chmod(PathOf("order.vel").c_str(), 0644));
    ASSERT_TRUE(a.WriteFile(PathOf("order.vel")));
    ASSERT_TRUE(a.WriteFile(PathOf("new.vel")));
    // One path existed before and one did not: the mode must be 0600 either way, not taken from
    // the old file or left to the umask.
    for (const char* name : {"order.vel", "new.vel"}) {
        // The word struct is needed because a function has the same name. The mask 0777 below
        // removes the file type bits before the comparison.
        struct stat st;
        ASSERT_EQ(0, ::stat(PathOf(name).c_str(), &st));
        EXPECT_EQ(0600u, st.st_mode & 0777) << name;
    }
    EXPECT_EQ(std::string::npos, ReadBytes("order.vel").find("[Old]"));
}

// A second INI reader (Python's configparser, cp932) finds the same sections, keys and values;
// nkf recognises the bytes as Shift-JIS.
TEST_F(SettingFileTest, SecondReaderAndNkfAgree)
{
    REQUIRE_PROGRAM("python3", "python3");
    REQUIRE_PROGRAM("nkf", "nkf");
    CSetting a;
    FillEveryField(a, J("表示ソ"));
    const std::string path = PathOf("other.vel");
    ASSERT_TRUE(a.WriteFile(path));

    // Interpolation is off so that "%" in values is plain text, and strict mode raises an error on
    // a repeated section or key. Setting optionxform to str keeps the case of the keys, which
    // would otherwise be lowered. The output is nested lists, which keep the order, and json.dumps
    // escapes non-ASCII characters, so the encoding of the pipe does not matter.
    const QString script = QStringLiteral(
        "import configparser, json, sys\n"
        "cp = configparser.ConfigParser(interpolation=None, strict=True)\n"
        "cp.optionxform = str\n"
        "with open(sys.argv[1], encoding='cp932') as f:\n"
        "    cp.read_file(f)\n"
        "print(json.dumps([[s, [[k, v] for k, v in cp.items(s, raw=True)]] for s in cp.sections()]))\n");
    QProcess py;
    py.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, QString::fromStdString(path)});
    ASSERT_TRUE(py.waitForFinished(30000));
    // An exception in the script, such as a duplicate key or a byte cp932 cannot decode, ends
    // Python with a non-zero code, and its error text is shown.
    ASSERT_EQ(0, py.exitCode()) << py.readAllStandardError().toStdString();
    const QJsonArray theirs = QJsonDocument::fromJson(py.readAllStandardOutput()).array();

    CProfileFile ours;
    ASSERT_TRUE(ours.Load(path));
    const CStringList sections = ours.SectionNames();
    // Both readers are walked side by side by position, so the counts must agree before the
    // elements are taken. A different order of sections fails as well.
    ASSERT_EQ(static_cast<int>(sections.size()), theirs.size());
    int si = 0;
    for (const std::string& section : sections) {
        const QJsonArray sec = theirs.at(si++).toArray();
        EXPECT_EQ(SjisToQString(section), sec.at(0).toString());
        const CStringList lines = ours.SectionLines(section);
        const QJsonArray keys = sec.at(1).toArray();
        ASSERT_EQ(static_cast<int>(lines.size()), keys.size()) << section;
        int ki = 0;
        for (const std::string& line : lines) {
            const QJsonArray kv = keys.at(ki++).toArray();
            // The line is cut at the first "=", as a value may contain more of them. The raw text
            // is compared, enclosing quotes included, because configparser does not remove them.
            const std::size_t eq = line.find('=');
            EXPECT_EQ(SjisToQString(line.substr(0, eq)), kv.at(0).toString()) << section;
            EXPECT_EQ(SjisToQString(line.substr(eq + 1)), kv.at(1).toString()) << section << " " << line;
        }
    }
    // The Japanese values came through cp932 as the text they are.
    EXPECT_NE(-1, QJsonDocument(theirs).toJson().indexOf(QStringLiteral("表示ソ").toUtf8()));

    QProcess nkf;
    nkf.start(QStringLiteral("nkf"), {QStringLiteral("--guess"), QString::fromStdString(path)});
    ASSERT_TRUE(nkf.waitForFinished(30000));
    const QString guess = QString::fromUtf8(nkf.readAllStandardOutput()).trimmed();
    // Only the start is compared, since nkf puts the kind of line end after the name of the
    // encoding.
    EXPECT_TRUE(guess.startsWith(QStringLiteral("Shift_JIS"))) << guess.toStdString();
    EXPECT_TRUE(guess.contains(QStringLiteral("CRLF"))) << guess.toStdString();
}

TEST_F(SettingFileTest, ExportEmptiesTheFileFirst)
{
    CSetting a;
    a.Name = "a";
    // The blank line in the middle gets no key, so the popup needs only line0 and line1 and comes
    // back without it.
    a.pm = "one\r\n\r\ntwo\r\n";
    std::string old = "[PopUpMain]\r\n";
    // Thirty old lines against two new ones: if keys were only overwritten, line2 to line29 would
    // remain and be read as part of the menu.
    for (int i = 0; i < 30; ++i)
        old += "line" + std::to_string(i) + "=old" + std::to_string(i) + "\r\n";
    WriteBytes("popup.vel", old + "[Foreign]\r\nkey=value\r\n");
    ASSERT_TRUE(a.WriteFile(PathOf("popup.vel")));
    EXPECT_EQ((CStringList{"line0", "line1"}), GetPrivateProfileKeys("PopUpMain", PathOf("popup.vel")));
    EXPECT_TRUE(GetPrivateProfileKeys("Foreign", PathOf("popup.vel")).empty());
    CSetting b;
    ASSERT_TRUE(b.LoadFromFile(PathOf("popup.vel")));
    EXPECT_EQ("one\r\ntwo\r\n", b.pm);
}

TEST_F(SettingFileTest, AliasPairsOnlyForEqualListsAndEveryChannelSlot)
{
    CSetting a;
    a.Name = "a";
    // Two host names against one network name. With unequal lengths no pair is written at all, not
    // even the first, which would be complete.
    a.HostChannel = {"x", "y"};
    a.NetworkChannel = {"#x"};
    a.RegisteredChannels[4] = "#four";
    ASSERT_TRUE(a.WriteFile(PathOf("alias.vel")));
    // The mask comes first, then all twenty slots, empty ones too.
    CStringList expected = {"ChannelAliasDefaultMask"};
    for (int i = 0; i < 20; ++i)
        expected.push_back("channelnum" + std::to_string(i));
    EXPECT_EQ(expected, GetPrivateProfileKeys("ChannelAlias", PathOf("alias.vel")));
    const std::string bytes = ReadBytes("alias.vel");
    // The search includes the neighbours of slot 4, which shows that an unused slot is written as
    // a key with an empty value.
    EXPECT_NE(std::string::npos, bytes.find("\r\nchannelnum3=\r\nchannelnum4=#four\r\nchannelnum5=\r\n"));

    // The same rule for the script pairs.
    a.ServiceFiles = {"a.vsf"};
    // One script without a matching state: again the pairs are left out, and only InitGlobalFirst
    // remains in the section.
    a.ActiveServices = {};
    ASSERT_TRUE(a.WriteFile(PathOf("alias.vel")));
    EXPECT_EQ((CStringList{"InitGlobalFirst"}), GetPrivateProfileKeys("Script", PathOf("alias.vel")));
}

TEST_F(SettingFileTest, ReaderEdgeCases)
{
    struct Case
    {
        const char* what;
        std::string body;  // after "[IRC]\r\nName=n\r\n", so [IRC] keys come first
        std::function<void(const CSetting&)> check;
    };
    // Taken from a fresh setting, as the loop below leaves pm at its constructor value and the
    // case expects it to stay so.
    const std::string defaultPm = CSetting().pm;
    // An entry without a time stamp gets the time of loading, which a test cannot know exactly. A
    // stamp at or after this moment is therefore printed as "now".
    const long before = static_cast<long>(std::time(nullptr));
    const std::vector<Case> cases = {
        {"a server with port 0 ends the list",
         "[Server0]\r\nServerName=a\r\nPort=6667\r\n[Server1]\r\nServerName=b\r\nPort=0\r\n"
         "[Server2]\r\nServerName=c\r\nPort=6667\r\n",
         [](const CSetting& s) { EXPECT_EQ(CStringList{"a:6667"}, s.ServerList); }},
        {"a server without a name ends the list too",
         "[Server0]\r\nPort=6667\r\n[Server1]\r\nServerName=b\r\nPort=1\r\n",
         [](const CSetting& s) { EXPECT_TRUE(s.ServerList.empty()); }},
        {"a quoted keyword keeps its blanks",
         "[KeyWord]\r\nline0=\" spam \"\r\nline1=plain\r\n",
         [](const CSetting& s) { EXPECT_EQ((CStringList{" spam ", "plain"}), s.Keywords); }},
        {"no keywords in the file empties the list", "",
         [](const CSetting& s) { EXPECT_TRUE(s.Keywords.empty()); }},
        {"a popup section without line0 keeps the field", "[PopUpMain]\r\nline1=x\r\n",
         [defaultPm](const CSetting& s) { EXPECT_EQ(defaultPm, s.pm); }},
        {"line0 alone becomes the whole popup", "[PopUpMain]\r\nline0=x\r\nline2=y\r\n",
         [](const CSetting& s) { EXPECT_EQ("x\r\n", s.pm); }},
        {"auto-join channels split at any run of blanks", "AutoJoinChannel=#a  #b\r\n",
         [](const CSetting& s) { EXPECT_EQ("#a\r\n#b\r\n", s.AutoJoinChannel); }},
        {"a plain password of an older writer", "Password=secret\r\n",
         [](const CSetting& s) { EXPECT_EQ("secret", s.Password); }},
        {"the scrambled password wins over the plain one",
         "PPassword=" + EncodeChannelKey("right") + "\r\nPassword=wrong\r\n",
         [](const CSetting& s) { EXPECT_EQ("right", s.Password); }},
        {"LF line ends", "[System]\nMaxHistory=77\n[Style]\nHIdeInitialMessage=1\n",
         [](const CSetting& s) {
             EXPECT_EQ(77, s.MaxHistory);
             EXPECT_EQ(1, s.HideInitialMessage);
         }},
        {"notify entries up to the first empty nick",
         "[Notify]\r\nnick0=a\r\nexecwhois0=1\r\nnick1=b\r\nwavefilepath1=w.wav\r\nnick2=\r\nnick3=c\r\n",
         [](const CSetting& s) {
             ASSERT_EQ(2, s.NotifyList.m_entries.GetCount());
             const CNotifyEntry& second = *std::next(s.NotifyList.m_entries.begin());
             EXPECT_EQ(1, s.NotifyList.m_entries.begin()->m_bExecWhois);
             EXPECT_EQ("b", second.m_strNotifyNick);
             // The second entry has no execwhois key, so it reads as 0 and does not take over the
             // 1 of the entry before it.
             EXPECT_EQ(0, second.m_bExecWhois);
             EXPECT_EQ("w.wav", second.m_strWaveFilePath);
         }},
        {"alias pairs end where one side is missing; slots are read",
         "[ChannelAlias]\r\nhostchannel0=a\r\nnetworkchannel0=#a\r\nhostchannel1=b\r\nchannelnum19=#z\r\n",
         [](const CSetting& s) {
             EXPECT_EQ(CStringList{"a"}, s.HostChannel);
             EXPECT_EQ(CStringList{"#a"}, s.NetworkChannel);
             EXPECT_EQ("#z", s.RegisteredChannels[19]);
             EXPECT_EQ("", s.RegisteredChannels[0]);
         }},
        {"columns: kind by name in any case, width only when positive",
         "[ViewItem]\r\nu_column_name0=HOST\r\nu_column_width0=0\r\nu_column_visible0=0\r\n"
         "c_column_name1=nonsense\r\nc_column_width1=55\r\n",
         [](const CSetting& s) {
             EXPECT_EQ(COLUMN_HOST, s.UserColumns[0].m_nKind);
             // A width of 0 is ignored and the column keeps its 100, while the 0 for visible is
             // accepted.
             EXPECT_EQ(100, s.UserColumns[0].m_nWidth);
             EXPECT_EQ(0, s.UserColumns[0].m_bVisible);
             // An unknown kind gives COLUMN_NONE rather than the old kind, and the width given
             // with it is still taken.
             EXPECT_EQ(COLUMN_NONE, s.ChannelColumns[1].m_nKind);
             EXPECT_EQ(55, s.ChannelColumns[1].m_nWidth);
             EXPECT_EQ(6u, s.UserColumns.size());
         }},
        {"a long face name is cut, an empty one kept",
         "[Font]\r\nFaceName=" + std::string(40, 'f') + "\r\nItalic=257\r\n",
         [](const CSetting& s) {
             EXPECT_EQ(std::string(31, 'f'), GetFaceName(s.Font));
             // 257 does not fit the one-byte field; its low byte is 1, as 257 - 256 = 1.
             EXPECT_EQ(1, s.Font.lfItalic);
         }},
        {"an empty face name keeps the font's", "[Font]\r\nFaceName=\r\n",
         [](const CSetting& s) { EXPECT_EQ("System", GetFaceName(s.Font)); }},
        {"script pairs end where one side is missing",
         "[Script]\r\nservicefile0=a.vsf\r\nActiveService0=on\r\nservicefile1=b.vsf\r\nwritablefile0=w\r\n",
         [](const CSetting& s) {
             EXPECT_EQ(CStringList{"a.vsf"}, s.ServiceFiles);
             EXPECT_EQ(CStringList{"on"}, s.ActiveServices);
             EXPECT_EQ(CStringList{"w"}, s.WritableFiles);
         }},
        {"remembered channels as written: the list emptied first, every entry kept",
         "[ChannelDB]\r\nItem=4\r\nChannelName0=#k\r\nMode0=+s\r\nKKeyword0=" + EncodeChannelKey("key") +
             "\r\nTimeStamp0=1234\r\nChannelName1=nick\r\nChannelName2=#K\r\nMode2=+snt\r\nTimeStamp2=99\r\n"
             "ChannelName3=#t\r\nTimeStamp3=5\r\n",
         [before](const CSetting& s) {
             std::string entries;
             for (const CChannelDBEntry& e : s.ChannelDB)
                 entries += e.m_strName + "/" + e.m_strMode + "/" + e.m_strKey + "/" +
                            (e.m_timeStamp >= before ? std::string("now") : std::to_string(e.m_timeStamp)) + ";";
             // "#k" and "#K" both stay, although they differ only in case, and "nick" stays
             // without a channel prefix. The entry "#old" from before the load is gone.
             EXPECT_EQ("#k/+s/key/1234;nick///now;#K/+snt//99;#t///5;", entries);
         }},
        {"missing keys with a default of their own",
         "[Server]\r\nPort=7000\r\n",
         [](const CSetting& s) {
             // A missing key does not mean the same for all fields: host, auto-join list and
             // auto-connect are reset, while the nick set before the load is kept.
             EXPECT_EQ("", s.HostName);
             EXPECT_EQ(7000, s.Port);
             EXPECT_EQ("", s.AutoJoinChannel);
             EXPECT_EQ(0, s.AutoConnectOnBoot);
             EXPECT_EQ("nick0", s.Nick);
         }},
        {"a value longer than the reader's buffer is cut",
         "UserInfo=" + std::string(3000, 'u') + "\r\n",
         [](const CSetting& s) { EXPECT_EQ(std::string(2047, 'u'), s.UserInfo); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes("case.vel", "[IRC]\r\nName=n\r\n" + c.body);
        // Each case starts from the same old values, set away from the constructor's, so that a
        // check can tell a field that was kept from one that was reset.
        CSetting s;
        s.Nick = "nick0";
        s.Keywords = {"old"};
        s.HostName = "old.host";
        s.AutoJoinChannel = "#old\r\n";
        s.AutoConnectOnBoot = 1;
        s.ChannelDB.Remember("#old", "+s", "");
        ASSERT_TRUE(s.LoadFromFile(PathOf("case.vel")));
        EXPECT_EQ("n", s.Name);
        c.check(s);
    }
}

TEST_F(SettingFileTest, RefusedNamesAndMissingFilesReadNothing)
{
    // Empty, two reserved names in any case, a backslash, a control byte and a name of 256 bytes.
    // The literal with \x01 is split because the following b would otherwise be read as another
    // hex digit.
    const std::vector<std::string> refused = {"", "Default", "dEFAULT", "SERVERS", "servers", "a\\b", "a\x01" "b",
                                              std::string(256, 'n')};
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        WriteBytes("bad.vel", "[IRC]\r\nName=" + name + "\r\nNick=changed\r\n");
        CSetting s;
        s.Name = "keep";
        s.Nick = "mine";
        EXPECT_FALSE(s.LoadFromFile(PathOf("bad.vel")));
        // ReadFile gets the name from its caller and applies the same rule, so the refusal does
        // not depend on where the name came from.
        EXPECT_FALSE(s.ReadFile(PathOf("bad.vel"), name));
        EXPECT_EQ("keep", s.Name);
        // The file does hold another nick. That the old one stays shows that the name is checked
        // before any field is set.
        EXPECT_EQ("mine", s.Nick);
    }
    // A name whose trail byte is "\" is a name like any other.
    WriteBytes("ok.vel", "[IRC]\r\nName=" + J("表") + "\r\n");
    CSetting ok;
    EXPECT_TRUE(ok.LoadFromFile(PathOf("ok.vel")));
    EXPECT_EQ(J("表"), ok.Name);

    // A file without keywords would empty this list, as the edge cases show, so finding it kept
    // means that nothing was read.
    CSetting s;
    s.Keywords = {"kept"};
    EXPECT_FALSE(s.LoadFromFile(PathOf("none.vel")));
    EXPECT_FALSE(s.ReadFile(PathOf("none.vel"), "name"));
    EXPECT_EQ(CStringList{"kept"}, s.Keywords);
    EXPECT_EQ("", s.Name);

    // ReadFile takes the caller's name over the file's.
    EXPECT_TRUE(s.ReadFile(PathOf("ok.vel"), "other"));
    EXPECT_EQ("other", s.Name);
}

TEST_F(SettingFileTest, RelativePathsAreInTheDataFolder)
{
    CSetting a;
    a.Name = "rel";
    ASSERT_TRUE(a.WriteFile("rel.vel"));
    // ReadBytes looks in the home folder by full path, so this fails if the file went to the
    // working directory of the process.
    EXPECT_NE("<missing>", ReadBytes("rel.vel"));
    CSetting b;
    EXPECT_TRUE(b.LoadFromFile("rel.vel"));
    EXPECT_EQ("rel", b.Name);
}

// The DDE open request reads a file into a copy of the first listed setting.
TEST_F(SettingFileTest, FileReadIntoACopyAddsServersAndNotifyEntries)
{
    // Fields of two sorts: the server and notify lists grow when a file is loaded, the name and
    // the auto-join list are replaced.
    CSetting first;
    first.Name = "first";
    first.ServerList.AddServer("old.example", 6667);
    first.NotifyList.Add("oldfriend", 0, "");
    first.AutoJoinChannel = "#old\r\n";
    CSetting file;
    file.Name = "file";
    file.ServerList.AddServer("new.example", 6668);
    file.NotifyList.Add("newfriend", 1, "");
    file.AutoJoinChannel = "#new\r\n";
    ASSERT_TRUE(file.WriteFile(PathOf("dde.vel")));

    CSetting copy;
    // CopyAsNew brings the server and the notify entry along but not the auto-join list.
    copy.CopyAsNew(&first);
    ASSERT_TRUE(copy.LoadFromFile(PathOf("dde.vel")));
    EXPECT_EQ("file", copy.Name);
    // The server from the file comes after the one already there; loading does not clear the list
    // first.
    EXPECT_EQ((CStringList{"old.example:6667", "new.example:6668"}), copy.ServerList);
    ASSERT_EQ(2, copy.NotifyList.m_entries.GetCount());
    EXPECT_EQ("newfriend", std::next(copy.NotifyList.m_entries.begin())->m_strNotifyNick);
    EXPECT_EQ("#new\r\n", copy.AutoJoinChannel);
}

} // namespace
