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
#include "tests/testutil.h"

namespace {

std::string J(const char* utf8) { return Utf8ToSjis(utf8); }

class SettingFileTest : public ::testing::Test
{
protected:
    void SetUp() override { RegCloseHive(); }
    void TearDown() override { RegCloseHive(); }

    std::string PathOf(const char* name) const { return m_home.str() + "/" + name; }
    void WriteBytes(const char* name, const std::string& bytes) const
    {
        QFile f(QString::fromStdString(PathOf(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    std::string ReadBytes(const char* name) const
    {
        QFile f(QString::fromStdString(PathOf(name)));
        if (!f.open(QIODevice::ReadOnly))
            return "<missing>";
        return f.readAll().toStdString();
    }

    ScopedVeloraHome m_home;
};

// Every field the file carries, away from its default.
void FillCarriedFields(CSetting& s)
{
    s.Name = J("表示ソ");  // trail bytes 0x5C
    s.Nick = "nick";
    s.Password = J("秘密pass");
    s.RealName = J("山田");
    s.UID = "me@example.org";
    s.HostName = "irc.example.org";
    s.Port = 6668;
    s.ServerList.AddServer("a.example", 6667);
    s.ServerList.AddServer("b.example", 7000);
    s.ServerList.AddServer("c.example", 6697);
    s.AutoJoinChannel = J("#a\r\n#チャンネル\r\n");
    s.AutoConnectOnBoot = 1;
    s.RotateServers = 1;
    s.UserInfo = J("情報");
    s.DefaultQuitMessage = "bye";

    s.Browser = 2;
    s.BrowserPath = "/usr/bin/firefox";
    s.IsAutoOpen = 1;
    s.IsNotOpenPrivURL = 1;
    s.IsNewWindow = 2;
    s.IsIgnoreOwnURL = 1;
    s.IsIPhone = 1;
    s.IPhonePath = "c:\\iphone.exe";
    s.NMeetingPath = "c:\\conf.exe";

    s.MaxBufferSize = 40000;
    s.ThresholdBufferSize = 20000;
    s.MaxHistory = 55;
    s.PasteConfirm = 0;
    s.Left = -5;
    s.Top = 7;
    s.Width = 801;
    s.Height = 602;
    s.MemberViewX = 111;
    s.MemberViewY = 122;
    s.CmdViewX = 333;
    s.CmdViewY = 144;
    s.OtherViewY = 155;
    s.ChannelViewY = 166;

    s.AutoChannelLogSave = 1;
    s.ChannelLogsDir = "/logs/ch";
    s.AutoURLLogSave = 1;
    s.URLLogsDir = "/logs/url";
    s.DCCReceiveDir = "/dcc";
    s.AutoConsoleLogSave = 1;

    s.pm = "a:/a\r\nb:/b\r\n";
    s.pmu = J("ユーザ:/whois $0\r\n");
    s.pmuodc = "/query $0";
    s.pmc = "c:/names\r\n";
    s.pmcodc = "/part $0";

    s.Keywords = {" spam ", J("表示"), "x=y"};
    s.Beep = 1;
    s.UseWaveFile = 1;
    s.WaveFileName = "/snd/a.wav";
    s.Raise = 1;
    s.Deiconify = 1;
    s.FlashWindow = 1;
    s.BeepIgnoreCase = 1;

    s.Font.lfHeight = -13;
    s.Font.lfWeight = 700;
    s.Font.lfItalic = 1;
    s.Font.lfUnderline = 1;
    s.Font.lfCharSet = 200;
    s.Font.lfPitchAndFamily = 49;
    SetFaceName(s.Font, J("ＭＳ ゴシック"));

    s.UseTimestamp = 0;
    s.crTime = 0x123456;
    s.UseNickColor = 1;
    s.crNick = 0x0000FF;
    s.UseDefaultColor = 1;
    s.crDefault = 0x00FF00;
    s.UseWindowsColor = 0;
    s.TextColor = 0x010203;
    s.BackgroundColor = 0xFFFFFE;
    s.UserViewSort = 301;
    s.ChannelViewSort = 2;

    COLORREF c = 0x100;
    for (auto* pair : {&s.crJOINColor, &s.crPARTColor, &s.crQUITColor, &s.crNICKColor, &s.crTOPICColor, &s.crNAMESColor,
                       &s.crMODEColor, &s.crKICKColor, &s.crINVITEColor, &s.crNOTIFYColor, &s.crNOTICEColor,
                       &s.crPRIVMSGColor})
        *pair = c++;
    for (auto* flag : {&s.bUseJOINColor, &s.bUsePARTColor, &s.bUseQUITColor, &s.bUseNICKColor, &s.bUseTOPICColor,
                       &s.bUseNAMESColor, &s.bUseMODEColor, &s.bUseKICKColor, &s.bUseINVITEColor,
                       &s.bUseNOTIFYColor, &s.bUseNOTICEColor, &s.bUsePRIVMSGColor})
        *flag = 1;

    int v = 2;
    for (auto* f : {&s.IsDisplayJoin, &s.IsCurrentOnCommand, &s.HideChannelName, &s.HideInitialMessage,
                    &s.AutoFreezeMode, &s.IgnoreTextAttributes, &s.MemberListViewModeStartPos,
                    &s.ChannelListViewModeStartPos, &s.UseMemberIcon, &s.UseChannelIcon, &s.UserListAutoSort,
                    &s.TopMost, &s.UseSystemMenu})
        *f = v++;

    CEventSwitch& e = s.EventSwitch;
    for (auto* f : {&e.bJOINShowUserHost, &e.bPRIVDoNotAutoActive, &e.bPRIVBeep, &e.bPRIVBeepUseWave,
                    &e.bINVITEAutoJoin, &e.bMODEHideKeyword, &e.bCONNECTAutoReconnect,
                    &e.bCONNECTUseFloodProtection, &e.bCONNECTDontRemoveBufferOnClose,
                    &e.bCONNECTUseAutoNickSelect, &e.CONNECTNickSelectSchema, &e.bEXITHideConfirmExitDialog,
                    &e.bEXITHideKeywordContextDialog})
        *f = v++;
    e.PRIVBeepWaveFilePath = "/snd/priv.wav";

    s.NotifyList.bUseNotify = 1;
    s.NotifyList.nFrequency = 45000;
    s.NotifyList.Add("friend", 1, "/snd/f.wav");
    s.NotifyList.Add(J("友達"), 0, "");

    s.DefaultMask = "*.fi";
    s.HostChannel = {"lobby", "talk"};
    s.NetworkChannel = {"#lobby", "#talk:*.jp"};
    s.RegisteredChannels[1] = "#one";
    s.RegisteredChannels[19] = "#last";

    s.UserColumns[0] = CListColumnInfo(COLUMN_HOST, 0, 77);
    s.UserColumns[5] = CListColumnInfo(COLUMN_NICKNAME, 1, 33);
    s.ChannelColumns[2] = CListColumnInfo(COLUMN_MODE, 0, 150);

    s.ChannelDB.Remember("#secret", "+sn", J("鍵"));
    s.ChannelDB.Remember("#plain", "+n", "");
    s.ChannelDB.Find("#secret")->m_timeStamp = 1700000000;

    s.IgnoreCTCPDCCCHAT = 1;
    s.IgnoreCTCPDCCSEND = 1;
    s.UseDCCAutoIgnore = 0;
    s.bUseSocks = 1;
    s.SocksVersion = 1;
    s.SocksServer = "socks.example";
    s.SocksPortNum = "1081";
    s.SJIS = 1;
    s.bUseNat = 1;
    s.NatIP = 0x80000001;  // written as a negative number
    s.NatPort = 40000;

    s.ServiceFiles = {"/s/a.vsf", "/s/b.vsf"};
    s.ActiveServices = {"on", "off"};
    s.WritableFiles = {"/w/1.txt", "/w/2.txt"};
    s.InitGlobal = 1;
}

void ExpectCarriedFieldsEqual(const CSetting& a, const CSetting& b)
{
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.Nick, b.Nick);
    EXPECT_EQ(a.Password, b.Password);
    EXPECT_EQ(a.RealName, b.RealName);
    EXPECT_EQ(a.UID, b.UID);
    EXPECT_EQ(a.HostName, b.HostName);
    EXPECT_EQ(a.Port, b.Port);
    EXPECT_EQ(a.ServerList, b.ServerList);
    EXPECT_EQ(a.AutoJoinChannel, b.AutoJoinChannel);
    EXPECT_EQ(a.AutoConnectOnBoot, b.AutoConnectOnBoot);
    EXPECT_EQ(a.RotateServers, b.RotateServers);
    EXPECT_EQ(a.UserInfo, b.UserInfo);
    EXPECT_EQ(a.DefaultQuitMessage, b.DefaultQuitMessage);

    EXPECT_EQ(a.Browser, b.Browser);
    EXPECT_EQ(a.BrowserPath, b.BrowserPath);
    EXPECT_EQ(a.IsAutoOpen, b.IsAutoOpen);
    EXPECT_EQ(a.IsNotOpenPrivURL, b.IsNotOpenPrivURL);
    EXPECT_EQ(a.IsNewWindow, b.IsNewWindow);
    EXPECT_EQ(a.IsIgnoreOwnURL, b.IsIgnoreOwnURL);
    EXPECT_EQ(a.IsIPhone, b.IsIPhone);
    EXPECT_EQ(a.IPhonePath, b.IPhonePath);
    EXPECT_EQ(a.NMeetingPath, b.NMeetingPath);

    for (auto f : {&CSetting::MaxBufferSize, &CSetting::ThresholdBufferSize, &CSetting::MaxHistory,
                   &CSetting::PasteConfirm, &CSetting::Left, &CSetting::Top, &CSetting::Width, &CSetting::Height,
                   &CSetting::MemberViewX, &CSetting::MemberViewY, &CSetting::CmdViewX, &CSetting::CmdViewY,
                   &CSetting::OtherViewY, &CSetting::ChannelViewY, &CSetting::AutoChannelLogSave,
                   &CSetting::AutoURLLogSave, &CSetting::AutoConsoleLogSave, &CSetting::Beep,
                   &CSetting::UseWaveFile, &CSetting::Raise, &CSetting::Deiconify, &CSetting::FlashWindow,
                   &CSetting::BeepIgnoreCase, &CSetting::UseTimestamp, &CSetting::UseNickColor,
                   &CSetting::UseDefaultColor, &CSetting::UseWindowsColor, &CSetting::UserViewSort,
                   &CSetting::ChannelViewSort, &CSetting::bUseJOINColor, &CSetting::bUsePARTColor,
                   &CSetting::bUseQUITColor, &CSetting::bUseNICKColor, &CSetting::bUseTOPICColor,
                   &CSetting::bUseNAMESColor, &CSetting::bUseMODEColor, &CSetting::bUseKICKColor,
                   &CSetting::bUseINVITEColor, &CSetting::bUseNOTIFYColor, &CSetting::bUseNOTICEColor,
                   &CSetting::bUsePRIVMSGColor, &CSetting::IsDisplayJoin, &CSetting::IsCurrentOnCommand,
                   &CSetting::HideChannelName, &CSetting::HideInitialMessage, &CSetting::AutoFreezeMode,
                   &CSetting::IgnoreTextAttributes, &CSetting::MemberListViewModeStartPos,
                   &CSetting::ChannelListViewModeStartPos, &CSetting::UseMemberIcon, &CSetting::UseChannelIcon,
                   &CSetting::UserListAutoSort, &CSetting::TopMost, &CSetting::UseSystemMenu,
                   &CSetting::IgnoreCTCPDCCCHAT, &CSetting::IgnoreCTCPDCCSEND, &CSetting::UseDCCAutoIgnore,
                   &CSetting::bUseSocks, &CSetting::SocksVersion, &CSetting::SJIS, &CSetting::bUseNat,
                   &CSetting::InitGlobal})
        EXPECT_EQ(a.*f, b.*f);
    for (auto f : {&CSetting::crTime, &CSetting::crNick, &CSetting::crDefault, &CSetting::TextColor,
                   &CSetting::BackgroundColor, &CSetting::crJOINColor, &CSetting::crPARTColor, &CSetting::crQUITColor,
                   &CSetting::crNICKColor, &CSetting::crTOPICColor, &CSetting::crNAMESColor, &CSetting::crMODEColor,
                   &CSetting::crKICKColor, &CSetting::crINVITEColor, &CSetting::crNOTIFYColor,
                   &CSetting::crNOTICEColor, &CSetting::crPRIVMSGColor, &CSetting::NatIP, &CSetting::NatPort})
        EXPECT_EQ(a.*f, b.*f);
    for (auto f : {&CSetting::ChannelLogsDir, &CSetting::URLLogsDir, &CSetting::DCCReceiveDir, &CSetting::pm,
                   &CSetting::pmu, &CSetting::pmuodc, &CSetting::pmc, &CSetting::pmcodc, &CSetting::WaveFileName,
                   &CSetting::DefaultMask, &CSetting::SocksServer, &CSetting::SocksPortNum})
        EXPECT_EQ(a.*f, b.*f);
    EXPECT_EQ(a.Keywords, b.Keywords);

    EXPECT_EQ(a.Font.lfHeight, b.Font.lfHeight);
    EXPECT_EQ(a.Font.lfWeight, b.Font.lfWeight);
    EXPECT_EQ(a.Font.lfItalic, b.Font.lfItalic);
    EXPECT_EQ(a.Font.lfUnderline, b.Font.lfUnderline);
    EXPECT_EQ(a.Font.lfCharSet, b.Font.lfCharSet);
    EXPECT_EQ(a.Font.lfPitchAndFamily, b.Font.lfPitchAndFamily);
    EXPECT_EQ(GetFaceName(a.Font), GetFaceName(b.Font));

    const CEventSwitch& x = a.EventSwitch;
    const CEventSwitch& y = b.EventSwitch;
    for (auto f : {&CEventSwitch::bJOINShowUserHost, &CEventSwitch::bPRIVDoNotAutoActive, &CEventSwitch::bPRIVBeep,
                   &CEventSwitch::bPRIVBeepUseWave, &CEventSwitch::bINVITEAutoJoin, &CEventSwitch::bMODEHideKeyword,
                   &CEventSwitch::bCONNECTAutoReconnect, &CEventSwitch::bCONNECTUseFloodProtection,
                   &CEventSwitch::bCONNECTDontRemoveBufferOnClose, &CEventSwitch::bCONNECTUseAutoNickSelect,
                   &CEventSwitch::CONNECTNickSelectSchema, &CEventSwitch::bEXITHideConfirmExitDialog,
                   &CEventSwitch::bEXITHideKeywordContextDialog})
        EXPECT_EQ(x.*f, y.*f);
    EXPECT_EQ(x.PRIVBeepWaveFilePath, y.PRIVBeepWaveFilePath);

    EXPECT_EQ(a.NotifyList.bUseNotify, b.NotifyList.bUseNotify);
    EXPECT_EQ(a.NotifyList.nFrequency, b.NotifyList.nFrequency);
    ASSERT_EQ(a.NotifyList.m_entries.GetCount(), b.NotifyList.m_entries.GetCount());
    for (auto i = a.NotifyList.m_entries.begin(), j = b.NotifyList.m_entries.begin(); i != a.NotifyList.m_entries.end();
         ++i, ++j) {
        EXPECT_EQ(i->m_strNotifyNick, j->m_strNotifyNick);
        EXPECT_EQ(i->m_bExecWhois, j->m_bExecWhois);
        EXPECT_EQ(i->m_strWaveFilePath, j->m_strWaveFilePath);
    }

    EXPECT_EQ(a.HostChannel, b.HostChannel);
    EXPECT_EQ(a.NetworkChannel, b.NetworkChannel);
    EXPECT_EQ(a.RegisteredChannels, b.RegisteredChannels);
    EXPECT_TRUE(CompareColumnLists(a.UserColumns, b.UserColumns));
    EXPECT_TRUE(CompareColumnLists(a.ChannelColumns, b.ChannelColumns));

    ASSERT_EQ(a.ChannelDB.GetCount(), b.ChannelDB.GetCount());
    for (auto i = a.ChannelDB.begin(), j = b.ChannelDB.begin(); i != a.ChannelDB.end(); ++i, ++j) {
        EXPECT_EQ(i->m_strName, j->m_strName);
        EXPECT_EQ(i->m_strMode, j->m_strMode);
        EXPECT_EQ(i->m_strKey, j->m_strKey);
        EXPECT_EQ(i->m_timeStamp, j->m_timeStamp);
    }

    EXPECT_EQ(a.ServiceFiles, b.ServiceFiles);
    EXPECT_EQ(a.ActiveServices, b.ActiveServices);
    EXPECT_EQ(a.WritableFiles, b.WritableFiles);
}

TEST_F(SettingFileTest, ExportThenImportGivesTheSameSetting)
{
    CSetting a;
    FillCarriedFields(a);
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
    ExpectCarriedFieldsEqual(a, b);
    EXPECT_EQ(3, b.ShowCmd);
    EXPECT_EQ(1, b.IgnoreCTCPPING);
    EXPECT_EQ(0, b.CtcpAutoReply);
    EXPECT_EQ(CStringList{"*!*@bad"}, b.IgnoreMasks);
    EXPECT_EQ(1, b.Temporary);
    EXPECT_EQ(1, b.Connected);

    // Neither the password nor a channel key is in the file in the clear.
    const std::string bytes = ReadBytes("full.vel");
    EXPECT_EQ(std::string::npos, bytes.find(J("秘密")));
    EXPECT_EQ(std::string::npos, bytes.find(J("鍵")));
    EXPECT_NE(std::string::npos, bytes.find("\r\nNatIP=-2147483647\r\n"));

    // A setting at its defaults survives too.
    CSetting plain;
    plain.Name = "plain";
    ASSERT_TRUE(plain.WriteFile(PathOf("plain.vel")));
    CSetting back;
    ASSERT_TRUE(back.LoadFromFile(PathOf("plain.vel")));
    ExpectCarriedFieldsEqual(plain, back);
}

TEST_F(SettingFileTest, WriterOrderLineEndsAndOwnerOnlyMode)
{
    CSetting a;
    FillCarriedFields(a);
    // An older file readable by everybody is replaced by one only its owner reads.
    WriteBytes("order.vel", "[Old]\r\nx=1\r\n");
    ASSERT_EQ(0, ::chmod(PathOf("order.vel").c_str(), 0644));
    ASSERT_TRUE(a.WriteFile(PathOf("order.vel")));
    ASSERT_TRUE(a.WriteFile(PathOf("new.vel")));
    for (const char* name : {"order.vel", "new.vel"}) {
        struct stat st;
        ASSERT_EQ(0, ::stat(PathOf(name).c_str(), &st));
        EXPECT_EQ(0600u, st.st_mode & 0777) << name;
    }

    const std::string bytes = ReadBytes("order.vel");
    for (std::size_t i = bytes.find('\n'); i != std::string::npos; i = bytes.find('\n', i + 1))
        ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at " << i;
    ASSERT_EQ("\r\n", bytes.substr(bytes.size() - 2));

    const CStringList sections = GetPrivateProfileSectionNames(PathOf("order.vel"));
    const CStringList expected = {"IRC",         "Server",    "Server0",      "Server1", "Server2",  "Browser",
                                  "System",      "Directory", "PopUpMain",    "PopUpUser", "PopUpChannel",
                                  "KeyWord",     "Font",      "DisplayStyle", "Color",   "Style",    "EventSwitch",
                                  "Notify",      "ChannelAlias", "ViewItem",  "ChannelDB", "DCC",    "Socks",
                                  "CODE",        "NAT",       "Script"};
    EXPECT_EQ(expected, sections);
    const CStringList ircKeys = {"Name",     "Nick",           "PPassword",         "RealName",      "Mail",
                                 "AutoJoinChannel", "AutoConnectOnBoot", "RotateServers", "UserInfo",
                                 "DefaultQuitMessage"};
    EXPECT_EQ(ircKeys, GetPrivateProfileKeys("IRC", PathOf("order.vel")));
    const CStringList styleKeys = GetPrivateProfileKeys("Style", PathOf("order.vel"));
    ASSERT_EQ(13u, styleKeys.size());
    EXPECT_EQ("NotDisplay", styleKeys.front());
    EXPECT_EQ("HIdeInitialMessage", *std::next(styleKeys.begin(), 3));
    EXPECT_NE(std::string::npos, bytes.find("\r\nAutoJoinChannel=#a " + J("#チャンネル") + " \r\n"));
    EXPECT_NE(std::string::npos, bytes.find("\r\nline0=\" spam \"\r\n"));
    EXPECT_NE(std::string::npos, bytes.find("\r\nUseInviteColor=1\r\ncrINVITE=264\r\n"));
    EXPECT_EQ(std::string::npos, bytes.find("[Old]"));
}

// A second INI reader (Python's configparser, cp932) finds the same sections, keys and values;
// nkf recognises the bytes as Shift-JIS.
TEST_F(SettingFileTest, SecondReaderAndNkfAgree)
{
    REQUIRE_PROGRAM("python3", "python3");
    REQUIRE_PROGRAM("nkf", "nkf");
    CSetting a;
    FillCarriedFields(a);
    const std::string path = PathOf("other.vel");
    ASSERT_TRUE(a.WriteFile(path));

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
    ASSERT_EQ(0, py.exitCode()) << py.readAllStandardError().toStdString();
    const QJsonArray theirs = QJsonDocument::fromJson(py.readAllStandardOutput()).array();

    CProfileFile ours;
    ASSERT_TRUE(ours.Load(path));
    const CStringList sections = ours.SectionNames();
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
    EXPECT_TRUE(guess.startsWith(QStringLiteral("Shift_JIS"))) << guess.toStdString();
    EXPECT_TRUE(guess.contains(QStringLiteral("CRLF"))) << guess.toStdString();
}

TEST_F(SettingFileTest, ExportEmptiesTheFileFirst)
{
    CSetting a;
    a.Name = "a";
    a.pm = "one\r\n\r\ntwo\r\n";
    std::string old = "[PopUpMain]\r\n";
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
    a.HostChannel = {"x", "y"};
    a.NetworkChannel = {"#x"};
    a.RegisteredChannels[4] = "#four";
    ASSERT_TRUE(a.WriteFile(PathOf("alias.vel")));
    CStringList expected = {"ChannelAliasDefaultMask"};
    for (int i = 0; i < 20; ++i)
        expected.push_back("channelnum" + std::to_string(i));
    EXPECT_EQ(expected, GetPrivateProfileKeys("ChannelAlias", PathOf("alias.vel")));
    const std::string bytes = ReadBytes("alias.vel");
    EXPECT_NE(std::string::npos, bytes.find("\r\nchannelnum3=\r\nchannelnum4=#four\r\nchannelnum5=\r\n"));

    // The same rule for the script pairs.
    a.ServiceFiles = {"a.vsf"};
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
    const std::string defaultPm = CSetting().pm;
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
             EXPECT_EQ(100, s.UserColumns[0].m_nWidth);
             EXPECT_EQ(0, s.UserColumns[0].m_bVisible);
             EXPECT_EQ(COLUMN_NONE, s.ChannelColumns[1].m_nKind);
             EXPECT_EQ(55, s.ChannelColumns[1].m_nWidth);
             EXPECT_EQ(6u, s.UserColumns.size());
         }},
        {"a long face name is cut, an empty one kept",
         "[Font]\r\nFaceName=" + std::string(40, 'f') + "\r\nItalic=257\r\n",
         [](const CSetting& s) {
             EXPECT_EQ(std::string(31, 'f'), GetFaceName(s.Font));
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
        {"remembered channels, names that are no channel dropped",
         "[ChannelDB]\r\nItem=3\r\nChannelName0=#k\r\nMode0=+s\r\nKKeyword0=" + EncodeChannelKey("key") +
             "\r\nTimeStamp0=1234\r\nChannelName1=nick\r\nChannelName2=#t\r\n",
         [](const CSetting& s) {
             ASSERT_EQ(2, s.ChannelDB.GetCount());
             const CChannelDBEntry& k = *s.ChannelDB.begin();
             EXPECT_EQ("+s", k.m_strMode);
             EXPECT_EQ("key", k.m_strKey);
             EXPECT_EQ(1234, k.m_timeStamp);
             EXPECT_GT(std::next(s.ChannelDB.begin())->m_timeStamp, 1600000000);
         }},
        {"missing keys with a default of their own",
         "[Server]\r\nPort=7000\r\n",
         [](const CSetting& s) {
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
        CSetting s;
        s.Nick = "nick0";
        s.Keywords = {"old"};
        s.HostName = "old.host";
        s.AutoJoinChannel = "#old\r\n";
        s.AutoConnectOnBoot = 1;
        ASSERT_TRUE(s.LoadFromFile(PathOf("case.vel")));
        EXPECT_EQ("n", s.Name);
        c.check(s);
    }
}

TEST_F(SettingFileTest, RefusedNamesAndMissingFilesReadNothing)
{
    const std::vector<std::string> refused = {"", "Default", "dEFAULT", "SERVERS", "servers", "a\\b", "a\x01" "b",
                                              std::string(256, 'n')};
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        WriteBytes("bad.vel", "[IRC]\r\nName=" + name + "\r\nNick=changed\r\n");
        CSetting s;
        s.Name = "keep";
        s.Nick = "mine";
        EXPECT_FALSE(s.LoadFromFile(PathOf("bad.vel")));
        EXPECT_FALSE(s.ReadFile(PathOf("bad.vel"), name));
        EXPECT_EQ("keep", s.Name);
        EXPECT_EQ("mine", s.Nick);
    }
    // A name whose trail byte is "\" is a name like any other.
    WriteBytes("ok.vel", "[IRC]\r\nName=" + J("表") + "\r\n");
    CSetting ok;
    EXPECT_TRUE(ok.LoadFromFile(PathOf("ok.vel")));
    EXPECT_EQ(J("表"), ok.Name);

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
    EXPECT_NE("<missing>", ReadBytes("rel.vel"));
    CSetting b;
    EXPECT_TRUE(b.LoadFromFile("rel.vel"));
    EXPECT_EQ("rel", b.Name);
}

// The DDE open request reads a file into a copy of the first listed setting.
TEST_F(SettingFileTest, FileReadIntoACopyAddsServersAndNotifyEntries)
{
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
    copy.CopyAsNew(&first);
    ASSERT_TRUE(copy.LoadFromFile(PathOf("dde.vel")));
    EXPECT_EQ("file", copy.Name);
    EXPECT_EQ((CStringList{"old.example:6667", "new.example:6668"}), copy.ServerList);
    ASSERT_EQ(2, copy.NotifyList.m_entries.GetCount());
    EXPECT_EQ("newfriend", std::next(copy.NotifyList.m_entries.begin())->m_strNotifyNick);
    EXPECT_EQ("#new\r\n", copy.AutoJoinChannel);
}

} // namespace
