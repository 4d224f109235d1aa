// The execute topics of the program's DDE service: the server descriptions they parse, the files
// they read, and what they do to settings and connections when another program sends them.
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "control/dde/myserver.h"
#include "document/veloradoc.h"
#include "irc/ircsession.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/sjis.h"
#include "prefs/dialogs/settinglistdlg.h"
#include "prefs/wizard/prefwizard.h"
#include "res/textformat.h"
#include "settings/registry/registrylayout.h"
#include "tests/app/apptestutil.h"
#include "tests/peers/ddepeer.h"
#include "tests/peers/ircpeers.h"
#include "tests/peers/peers.h"
#include "tests/prefs/prefstestutil.h"
#include <QCheckBox>
#include <QPushButton>
#include "res/stringids.h"
#include "ui/frame/veloraview.h"

namespace {

// Parser cases run on a bare CMyServer and compare its four pending fields; the fixture cases
// start a CTestApp and send execute texts, either in-process through Execute or over the session
// bus through CDdePeer. ExecApp sets up the settings and a sink that records and answers message
// boxes, and ExecLive adds a local IRC server and the first connection frame. Results are read
// from the live settings, from the registry store and from what a second IRC client hears.
// StartApp has to come before Execute, which calls straight through the running server. Tests that
// use StartLive check for failure or skip themselves, because an assertion in a helper leaves only
// the helper.
struct Pending
{
    // The order matters: PendingOf and the case tables fill this struct by position, and as all
    // four fields are strings, a swap would compile and silently compare the wrong ones.
    std::string title, server, port, channel;
};

Pending PendingOf(const CMyServer& s)
{
    return {s.m_strPendingTitle, s.m_strPendingServer, s.m_strPendingPort, s.m_strPendingChannel};
}

void ExpectPending(const CMyServer& s, const Pending& want)
{
    // EXPECT rather than ASSERT below, so one failing case reports each field that differs instead
    // of stopping at the first.
    const Pending got = PendingOf(s);
    EXPECT_EQ(got.title, want.title);
    EXPECT_EQ(got.server, want.server);
    EXPECT_EQ(got.port, want.port);
    EXPECT_EQ(got.channel, want.channel);
}

// Commas and blanks may be mixed in one text. With "DEFAULT_TITLE,irc.x,6667" the title and server
// each end at a comma, the port finds no separator after "6667" and is empty, and the untouched
// "6667" falls to the channel.
TEST(ServerDescription, FieldsEndAtCommaOrBlankAndTheLastTakesTheRest)
{
    struct Case
    {
        const char* text;
        // TRUE selects the form without title and channel. Its server and port also need a
        // separator after them, so a lone "irc.y" leaves both empty, while the two other fields
        // keep their former values.
        BOOL bServerCommand;
        Pending want;  // from a server whose fields were all "old"
    };
    const Case cases[] = {
        {"T,irc.x,6667,#a,#b", FALSE, {"T", "irc.x", "6667", "#a,#b"}},
        {"T irc.x 6667 #a #b", FALSE, {"T", "irc.x", "6667", "#a #b"}},
        {"T,irc.x 6667,#a", FALSE, {"T", "irc.x", "6667", "#a"}},
        // Too few fields: a field with no separator after it is empty and the rest stays.
        {"DEFAULT_TITLE,irc.x,6667", FALSE, {"DEFAULT_TITLE", "irc.x", "", "6667"}},
        {"irc.x", FALSE, {"", "", "", "irc.x"}},
        {"", FALSE, {"", "", "", ""}},
        // The /server form: nick, user and name are dropped; title and channel stay.
        {"irc.y 6668 nick uid Real", TRUE, {"old", "irc.y", "6668", "old"}},
        {"irc.y", TRUE, {"old", "", "", "old"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CMyServer server(nullptr);
        // The marker tells a field that was set to empty from one that was never written; starting
        // from empty strings, the two would look the same.
        server.m_strPendingTitle = server.m_strPendingServer = server.m_strPendingPort = server.m_strPendingChannel = "old";
        server.ParseServerData(c.text, c.bServerCommand);
        ExpectPending(server, c.want);
    }
}

// The result is TRUE once one of the four lines gives a field a value; a bare "server" with
// nothing after it does not count. Repeated names overwrite each other, so titles a to d end as
// "d". In "title my server x" the word server is part of the title's value.
TEST(ServerDescription, ServerFilesReadTheirFirstFourLines)
{
    struct Case
    {
        const char* what;
        const char* content;  // null: no file
        BOOL result;
        Pending want;  // fields start as "old"
    };
    const Case cases[] = {
        {"CR LF lines lose their CR", "title T\r\nserver irc.x\r\nport 6667\r\nchannel #a,#b\r\n", TRUE,
         {"T", "irc.x", "6667", "#a,#b"}},
        {"a last line without LF is read", "server irc.x\nchannel #last", TRUE, {"old", "irc.x", "old", "#last"}},
        {"upper-case names", "SERVER irc.y\nPORT 7000\n", TRUE, {"old", "irc.y", "7000", "old"}},
        {"the fifth line is not looked at", "title a\ntitle b\ntitle c\ntitle d\nserver late\n", TRUE,
         {"d", "old", "old", "old"}},
        {"the first matching name decides", "title my server x\n", TRUE, {"my server x", "old", "old", "old"}},
        {"Shift-JIS bytes stay as they are", "channel #\x93\xfa\x96\x7b\n", TRUE, {"old", "old", "old", "#\x93\xfa\x96\x7b"}},
        {"no line names a field", "hello\nserver\n", FALSE, {"old", "old", "old", "old"}},
        {"an empty file", "", FALSE, {"old", "old", "old", "old"}},
        {"no file", nullptr, FALSE, {"old", "old", "old", "old"}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("server.txt"));
        // All cases share one path, so the previous case's file has to go first; otherwise the "no
        // file" case would read old content.
        QFile::remove(path);
        if (c.content) {
            // The file object lives only in this block: its destructor flushes and closes the file
            // before ReadServerFile opens it.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        CMyServer server(nullptr);
        server.m_strPendingTitle = server.m_strPendingServer = server.m_strPendingPort = server.m_strPendingChannel = "old";
        EXPECT_EQ(server.ReadServerFile(QStringToSjis(path)), c.result);
        ExpectPending(server, c.want);
    }
    // A relative path is the data folder's, never the process's working folder.
    ScopedVeloraHome home;
    // The file is written into the temporary home, and only its bare name is passed below, so the
    // read succeeds only if the name is resolved against that folder.
    QFile f(home.path() + QStringLiteral("/rel.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("server irc.rel\n");
    // Closed by hand because the object is still in scope during the read, and buffered bytes
    // might not have reached the disk yet.
    f.close();
    CMyServer server(nullptr);
    EXPECT_TRUE(server.ReadServerFile("rel.txt"));
    EXPECT_EQ(server.m_strPendingServer, "irc.rel");
}

// The text is the setting name and eleven fields, in the order SCRIPTEXEC_SET takes them: connect
// switch, browser, phone, maximum buffer, threshold, history, channel log and its folder, URL log
// and its folder, keywords. A value of "Default" and a missing key both give an empty field, as
// the browser and phone fields show.
TEST(ServerDescription, SettingsFilesGiveTheSetTextWithDefaultsLeftEmpty)
{
    QTemporaryDir dir;
    const std::string path = QStringToSjis(dir.filePath(QStringLiteral("set.ini")));
    {
        QFile f(SjisToQString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The 300 characters of the last value exceed the 255 that are kept. The section is in
        // lower case here and in upper case in the next file, and both are found.
        f.write("[velora]\r\nServer=Net1\r\nm_bAutoConnectOnBoot=TRUE\r\nm_strBrowserPath=Default\r\n"
                "m_nMaxHistory=50\r\nm_bAutoURLLogSave=TRUE\r\nm_strBeepList=kw\r\n"
                "m_strURLLogsDir=" + QByteArray(300, 'u') + "\r\n");
    }
    CMyServer server(nullptr);
    std::string text;
    ASSERT_TRUE(server.ReadSetFile(path, text));
    // The URL-log key stands for the channel-log switch too; a value is cut at 255 bytes.
    EXPECT_EQ(text, "Net1,TRUE,,,,,50,TRUE,,TRUE," + std::string(255, 'u') + ",kw");

    const std::string bare = QStringToSjis(dir.filePath(QStringLiteral("bare.ini")));
    // An unrelated key makes the section exist without any key the reader looks for. The name then
    // becomes "Default" and the eleven fields stay empty.
    WritePrivateProfileString("VELORA", "other", "1", bare);
    ASSERT_TRUE(server.ReadSetFile(bare, text));
    EXPECT_EQ(text, "Default,,,,,,,,,,,");
    // No file reads as all defaults: a setting named "Default" is never in the list.
    ASSERT_TRUE(server.ReadSetFile(QStringToSjis(dir.filePath(QStringLiteral("none.ini"))), text));
    EXPECT_EQ(text, "Default,,,,,,,,,,,");
}

// Every value of the key and the keys below it, as raw bytes.
void DumpKey(HKEY key, const std::string& path, std::string& out)
{
    // Values first, then subkeys, each counted up from index 0 until the enumeration stops
    // succeeding. Two dumps can be compared as plain strings because an unchanged store is walked
    // in the same way both times.
    for (DWORD i = 0;; ++i) {
        char name[512];
        BYTE data[8192];
        // The sizes are set anew on each round, since RegEnumValue takes the buffer size in them
        // and overwrites it with the length it stored; a short name would otherwise shrink the
        // buffer for the next one.
        DWORD nameSize = sizeof name, type = 0, size = sizeof data;
        if (RegEnumValue(key, i, name, &nameSize, nullptr, &type, data, &size) != ERROR_SUCCESS)
            break;
        // The type number is part of the line, so equal bytes stored under another type count as a
        // change. Building the string from pointer and size keeps zero bytes inside the data.
        out += path + "\\" + std::string(name, nameSize) + "=" + std::to_string(type) + ":" +
               std::string(reinterpret_cast<const char*>(data), size) + "\n";
    }
    for (DWORD i = 0;; ++i) {
        char name[512];
        DWORD size = sizeof name;
        if (RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY child = nullptr;
        if (RegOpenKeyEx(key, std::string(name, size).c_str(), 0, KEY_READ, &child) != ERROR_SUCCESS)
            continue;
        // The recursion hands down the path so far, so values of the same name under different
        // subkeys stay distinct. The child handle is closed once its whole subtree has been
        // written.
        DumpKey(child, path + "\\" + std::string(name, size), out);
        RegCloseKey(child);
    }
}

std::string DumpStore()
{
    std::string root(kVeloraRegistryRoot);
    // The last character of the root constant is dropped before the key is opened. The constant
    // must not be empty, as pop_back on an empty string is undefined.
    root.pop_back();
    HKEY key = nullptr;
    // A key that cannot be opened reads as an empty dump.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, root.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::string();
    std::string out;
    DumpKey(key, std::string(), out);
    RegCloseKey(key);
    return out;
}

// The setting as stored: read back by a list of its own.
struct StoredSetting
{
    // The members are filled by position in ReadStored, so their order must match the braces
    // there. -1 is neither 0 nor 1, so a switch that was never read fails a check for either
    // value.
    int autoConnect = -1, maxBuffer = -1, threshold = -1, history = -1, channelLog = -1, urlLog = -1;
    std::string browser, iphone, channelDir, urlDir;
    CStringList keywords;
    bool found = false;
};

StoredSetting ReadStored(const std::string& name)
{
    // A new list loaded from the store sees only what was saved; asking the application's own list
    // would also pass for a change that never left memory.
    CSettingList list;
    list.Load();
    StoredSetting out;
    for (const CSetting* s : list) {
        if (s->Name != name)
            continue;
        // The strings and keywords are copied out, because the list and its settings do not
        // outlive this function. A setting that is not there leaves found false and the numbers at
        // -1.
        out = {s->AutoConnectOnBoot, s->MaxBufferSize, s->ThresholdBufferSize, s->MaxHistory, s->AutoChannelLogSave,
               s->AutoURLLogSave, s->BrowserPath, s->IPhonePath, s->ChannelLogsDir, s->URLLogsDir, s->Keywords, true};
    }
    return out;
}

// Records the boxes and gives each the answer the test set.
class CAnsweringSink : public CRecordingSink
{
public:
    int MessageBox(QWidget* parent, const std::string& text, UINT type) override
    {
        // The base class records the text first; its own return value is dropped in favour of the
        // test's answer.
        CRecordingSink::MessageBox(parent, text, type);
        return m_nAnswer;
    }
    // One answer serves each box until the test changes it, so a chain of questions is answered
    // the same way throughout.
    int m_nAnswer = IDOK;
};

BOOL Execute(const char* topic, const std::string& text)
{
    // The length includes the terminating zero: "Net1" is passed as 5 bytes. The result says
    // whether the topic was acknowledged, not whether anything changed, so tests must check the
    // effect separately.
    return CVeloraApp::GetDdeServer()->Exec(topic, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

// An application whose settings are stored before each case, serving its DDE topics.
class ExecApp : public ::testing::Test
{
protected:
    void StartApp(const std::function<void()>& addSettings)
    {
        app = std::make_unique<CTestApp>();
        // The settings are added before InitInstance, so they are in the list when the application
        // starts up.
        addSettings();
        ASSERT_TRUE(app->InitInstance({QStringLiteral("-automation")}));
        ASSERT_NE(CVeloraApp::GetDdeServer(), nullptr);
        // The sink goes in before any execute is sent, so that questions reach the test's recorder
        // and get its answer.
        CVeloraApp::GetDdeServer()->m_pMessageSink = &sink;
        // Saving here gives ReadStored and DumpStore a baseline, so a later difference in the
        // store comes from the execute under test.
        app->m_settingList.SaveAll();
    }
    void TearDown() override
    {
        // The pointer is null when the test was skipped before StartApp, or when the test has
        // already ended the application itself, as the relabelling test does.
        if (app)
            app->ExitInstance();
        // The application must go here: the server holds a plain pointer to sink, which is
        // declared after app and would be destroyed before it if this were left to the fixture's
        // destructor.
        app.reset();
    }
    CSetting* Setting(const char* name) { return app->m_settingList.FindByName(name); }

    // Declared first and so destroyed last: the temporary home stays in place for as long as the
    // application exists.
    ScopedVeloraHome home;
    std::unique_ptr<CTestApp> app;
    CAnsweringSink sink;
};

TEST_F(ExecApp, SetChangesTheNamedSettingByPositionAndStoresIt)
{
    REQUIRE_DDE_PEER();
    StartApp([&] {
        // A setting that is never stored comes first: the stored ones keep their own slots.
        app->AddSetting("scratch", false)->Temporary = 1;
        CSetting* net = app->AddSetting("Net1", false);
        net->BrowserPath = "/usr/bin/browser";
        net->MaxHistory = 30;
        net->AutoURLLogSave = 1;
        net->Keywords = {"old"};
        app->AddSetting("Net2", false);
    });
    // Over the bus, as another program sends it.
    const QList<QJsonObject> out = CDdePeer::RunClient(
        QStringLiteral("VELORA"), {QStringLiteral("connect:SCRIPTEXEC_SET"), QStringLiteral("exec:Net1,TRUE,,,,,,,,,,")});
    // One answer per operation, the connect at index 0 and the execute at index 1.
    ASSERT_EQ(out.size(), 2);
    EXPECT_TRUE(out[1].value(QStringLiteral("ok")).toBool());
    StoredSetting stored = ReadStored("Net1");
    ASSERT_TRUE(stored.found);
    EXPECT_EQ(stored.autoConnect, 1);
    // Positions 1 to 9 were sent empty, and an empty position leaves its value alone; so the
    // browser, the history of 30 and the URL-log switch survive while position 0 turns the connect
    // switch on.
    EXPECT_EQ(stored.browser, "/usr/bin/browser");
    EXPECT_EQ(stored.history, 30);
    EXPECT_EQ(stored.urlLog, 1);
    // Position 10 given empty empties the keyword list.
    EXPECT_TRUE(stored.keywords.empty());
    EXPECT_TRUE(ReadStored("Net2").found);
    EXPECT_EQ(Setting("Net1")->Changed, 0);  // written

    struct Case
    {
        const char* what;
        std::string text;
        std::function<void(const StoredSetting&)> check;
    };
    // The cases run in this order on one setting, and each starts from what the last one stored.
    // The connect switch checked at the end was set by "every position", and the keyword checks
    // look for k1 to k3 from there too. Moving or removing a case changes what the later ones must
    // expect.
    const Case cases[] = {
        {"any other text clears the switch", "Net1,yes", [](const StoredSetting& s) { EXPECT_EQ(s.autoConnect, 0); }},
        {"the name is compared case included", "net1,TRUE", [](const StoredSetting& s) { EXPECT_EQ(s.autoConnect, 0); }},
        {"every position",
         "Net1,TRUE,/b/browser,/b/phone,100,50,20,TRUE,/logs/c,FALSE,/logs/u,k1\r\nk2\r\n\r\nk3",
         [](const StoredSetting& s) {
             EXPECT_EQ(s.autoConnect, 1);
             EXPECT_EQ(s.browser, "/b/browser");
             EXPECT_EQ(s.iphone, "/b/phone");
             EXPECT_EQ(s.maxBuffer, 100);
             EXPECT_EQ(s.threshold, 50);
             EXPECT_EQ(s.history, 20);
             EXPECT_EQ(s.channelLog, 1);
             EXPECT_EQ(s.channelDir, "/logs/c");
             EXPECT_EQ(s.urlLog, 0);
             EXPECT_EQ(s.urlDir, "/logs/u");
             // The keyword position is split at line ends, and the blank line between k2 and k3
             // adds no entry.
             EXPECT_EQ(s.keywords, (CStringList{"k1", "k2", "k3"}));
         }},
        {"numbers take their leading digits", "Net1,,,,12abc,x", [](const StoredSetting& s) {
             // Three empty positions come first, so "12abc" is position 3 and reads as 12, and "x"
             // is position 4 and, having no leading digit, reads as 0.
             EXPECT_EQ(s.maxBuffer, 12);
             EXPECT_EQ(s.threshold, 0);
             EXPECT_EQ(s.keywords, (CStringList{"k1", "k2", "k3"}));  // no position 10 given
         }},
        {"numbers no int holds read as no number", "Net1,,,,99999999999,-99999999999,999999999999999999999999",
         [](const StoredSetting& s) {
             EXPECT_EQ(s.maxBuffer, 0);
             EXPECT_EQ(s.threshold, 0);
             EXPECT_EQ(s.history, 0);
         }},
        {"positions 11 and on append", "Net1," + std::string(11, ',') + "kw1,kw2", [](const StoredSetting& s) {
             EXPECT_EQ(s.autoConnect, 1);
             EXPECT_EQ(s.browser, "/b/browser");
             EXPECT_EQ(s.urlDir, "/logs/u");
             // The name's comma and eleven more make positions 0 to 10 empty. The empty position
             // 10 clears k1 to k3, then kw1 at position 11 and kw2 at position 12 are added to the
             // emptied list.
             EXPECT_EQ(s.keywords, (CStringList{"kw1", "kw2"}));
         }},
        {"neither a comma nor a file", "Net1", [](const StoredSetting& s) { EXPECT_EQ(s.autoConnect, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The topic is in lower case here and in upper case further down: topics match in either
        // case, unlike setting names.
        EXPECT_TRUE(Execute("scriptexec_set", c.text));
        c.check(ReadStored("Net1"));
    }
    EXPECT_TRUE(ReadStored("Net2").found);

    // A settings file of defaults changes nothing, the keyword list included, but still stores
    // the setting: a change made in memory only reaches the store.
    QTemporaryDir dir;
    const std::string path = QStringToSjis(dir.filePath(QStringLiteral("defaults.ini")));
    WritePrivateProfileString("VELORA", "Server", "Net1", path);
    for (const char* key : {"m_bAutoConnectOnBoot", "m_strBrowserPath", "m_nMaxHistory", "m_strBeepList"})
        WritePrivateProfileString("VELORA", key, "Default", path);
    Setting("Net1")->MaxBufferSize = 777;
    EXPECT_TRUE(Execute("SCRIPTEXEC_SET", "filename=" + path));
    stored = ReadStored("Net1");
    EXPECT_EQ(stored.maxBuffer, 777);
    EXPECT_EQ(stored.autoConnect, 1);
    EXPECT_EQ(stored.browser, "/b/browser");
    // In a text sent directly, an empty position 10 would have cleared this list; coming from a
    // file, the empty keyword field leaves it as it was.
    EXPECT_EQ(stored.keywords, (CStringList{"kw1", "kw2"}));
}

TEST_F(ExecApp, DataAndUnknownTopicsChangeNothingAndOnlyOurTopicsAcknowledge)
{
    REQUIRE_DDE_PEER();
    StartApp([&] { app->AddSetting("Net1", false); });
    const std::string before = DumpStore();
    CMyServer* server = CVeloraApp::GetDdeServer();
    // A marker: had one of these texts been parsed as a server description, its channel would
    // replace this one.
    server->m_strPendingChannel = "#kept";
    const QList<QJsonObject> out = CDdePeer::RunClient(
        QStringLiteral("VELORA"),
        {QStringLiteral("connect:Data"), QStringLiteral("exec:Net1,TRUE"), QStringLiteral("disconnect"),
         QStringLiteral("connect:System"), QStringLiteral("exec:Net1,TRUE")});
    ASSERT_EQ(out.size(), 5);
    EXPECT_TRUE(out[1].value(QStringLiteral("ok")).toBool());
    EXPECT_TRUE(out[4].value(QStringLiteral("error")).isString());
    // A query topic is a topic of ours too: acknowledged, nothing run.
    EXPECT_TRUE(Execute("QUERY_VELORAINFO", "Net1,#x"));
    EXPECT_FALSE(Execute("NO_SUCH_TOPIC", "Net1,#x"));
    // Saved before the comparison, so that a setting wrongly marked as changed in memory would be
    // written and show up in the dump.
    app->m_settingList.SaveAll();
    EXPECT_EQ(DumpStore(), before);
    EXPECT_EQ(server->m_strPendingChannel, "#kept");
    EXPECT_EQ(Setting("Net1")->AutoConnectOnBoot, 0);
    EXPECT_TRUE(sink.m_texts.empty());
}

TEST_F(ExecApp, ScriptFileOnAnUnconnectedSettingFailsWithoutAsking)
{
    REQUIRE_DDE_PEER();
    StartApp([&] { app->AddSetting("Net1", false); });
    const QList<QJsonObject> out = CDdePeer::RunClient(
        QStringLiteral("VELORA"), {QStringLiteral("connect:SCRIPTEXEC_OPENVSF"), QStringLiteral("exec:/tmp/none.vsf")});
    ASSERT_EQ(out.size(), 2);
    EXPECT_TRUE(out[1].value(QStringLiteral("ok")).toBool());
    // Comparing the whole list proves that the failure was the only box: no install question came
    // before it.
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{CRecordingSink::Expected(IDS_SCRIPT_INSTALL_FAILED, {"/tmp/none.vsf"})});
    // Without a connection a script set is not started and nothing is said.
    sink.m_texts.clear();
    EXPECT_TRUE(Execute("SCRIPTEXEC_OPENVSL", "/tmp/none.vsl"));
    EXPECT_TRUE(sink.m_texts.empty());
}

// Finishes the wizard as a person would: Next through the pages the file filled until Finish
// can be pressed, the connect check cleared.
void FinishWizard(CPrefWizardSheetScript* w)
{
    auto* finish = FindControl<QPushButton>(w, ID_WIZFINISH);
    // At most ten clicks, so a page that refuses to advance ends the loop instead of hanging the
    // test. Finish has to be both visible and enabled before it counts as ready.
    for (int i = 0; i < 10 && !(finish->isVisible() && finish->isEnabled()); ++i)
        FindControl<QPushButton>(w, ID_WIZNEXT)->click();
    if (auto* connect = FindControl<QCheckBox>(w, 1235); connect && connect->isChecked())
        connect->click();
    finish->click();
    // A page that would not let the person on: the test fails on what was made, not by waiting.
    if (w->isVisible())
        FindControl<QPushButton>(w, IDCANCEL)->click();
}

// A setting file of that name in the folder, with a server, a nick and the user's identity.
std::string WriteSettingFile(const QTemporaryDir& dir, const char* name)
{
    // The file name is fixed, and name is only the setting name written inside it. A second call
    // on the same folder changes the same file.
    const std::string path = QStringToSjis(dir.filePath(QStringLiteral("new.vel")));
    WritePrivateProfileString("IRC", "Name", name, path);
    WritePrivateProfileString("IRC", "Nick", "velnick", path);
    WritePrivateProfileString("IRC", "RealName", "Vel User", path);
    WritePrivateProfileString("IRC", "Mail", "vel@example.jp", path);
    WritePrivateProfileString("Server", "ServerName", "irc.vel.example", path);
    WritePrivateProfileString("Server", "Port", "6697", path);
    return path;
}

TEST_F(ExecApp, SettingFileMakesANewSettingThroughTheWizard)
{
    REQUIRE_DDE_PEER();
    StartApp([&] { app->AddSetting("Net1", false)->BrowserPath = "/usr/bin/first"; });
    QTemporaryDir dir;
    const std::string path = WriteSettingFile(dir, "fromvel");
    // This extra entry is what the program-path question is about; the browser it names differs
    // from the one of Net1, so the result shows which of the two was taken.
    WritePrivateProfileString("Browser", "BrowserPath", "/tmp/other-browser", path);
    struct Case
    {
        const char* what;
        bool finish;
        int confirm;          // the answer to the program-path question
        const char* browser;  // of the new setting; null: none made
    };
    const Case cases[] = {
        {"cancelled: nothing is added", false, IDOK, nullptr},
        {"the browser refused: the first setting's stays", true, IDCANCEL, "/usr/bin/first"},
        {"the browser accepted", true, IDOK, "/tmp/other-browser"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A setting left by the previous case would take the name and make the lookup below
        // succeed even when nothing was added.
        if (CSetting* old = Setting("fromvel"))
            app->m_settingList.Delete(old);
        sink.m_texts.clear();
        sink.m_nAnswer = c.confirm;
        // The watcher must exist before the execute, because the wizard opens and closes inside
        // that call; its count is checked as soon as Execute returns.
        CDialogWatcher<CPrefWizardSheetScript> wizard([&](CPrefWizardSheetScript* w) {
            if (c.finish)
                FinishWizard(w);
            else
                FindControl<QPushButton>(w, IDCANCEL)->click();
        });
        // Without connecting, the setting list opens for the new setting.
        CDialogWatcher<CSettingListDlg> list([](CSettingListDlg* d) { d->reject(); });
        EXPECT_TRUE(Execute("SCRIPTEXEC_OPENVEL", path));
        EXPECT_EQ(wizard.Count(), 1);
        // One question in each case, the cancelled one included: asking about the program path
        // does not depend on the wizard being finished.
        ASSERT_EQ(sink.m_texts.size(), 1u);
        EXPECT_NE(sink.m_texts.front().find("/tmp/other-browser"), std::string::npos);
        const CSetting* made = Setting("fromvel");
        if (!c.browser) {
            EXPECT_EQ(made, nullptr);
            continue;
        }
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->HostName, "irc.vel.example");
        EXPECT_EQ(made->Port, 6697);
        EXPECT_EQ(made->Nick, "velnick");
        EXPECT_EQ(made->BrowserPath, c.browser);
        // On disk at once.
        CSettingList stored;
        // Loaded before anything in this test saves the list, so the setting can only be here if
        // making it also wrote it.
        stored.Load();
        ASSERT_NE(stored.FindByName("fromvel"), nullptr);
        EXPECT_EQ(stored.FindByName("fromvel")->BrowserPath, c.browser);
        // The setting list may open only after Execute has returned, so events are pumped until
        // its watcher has seen it; the watcher has to live that long.
        EXPECT_TRUE(PumpUntil([&] { return list.Count() == 1; }));
    }
    EXPECT_EQ(Setting("Net1")->BrowserPath, "/usr/bin/first");
}

// A setting file whose name the store cannot hold: the wizard's name page says why and stays
// until another name is typed; the setting is made under that one.
TEST_F(ExecApp, SettingFileWithANameTheStoreCannotHoldIsRenamedInTheWizard)
{
    REQUIRE_DDE_PEER();
    StartApp([&] { app->AddSetting("Net1", false); });
    QTemporaryDir dir;
    const std::string path = WriteSettingFile(dir, "servers");
    // No page has the index -1, so the check below fails if the wizard never opened.
    int pageAfterNext = -1;
    CDialogWatcher<CPrefWizardSheetScript> wizard([&](CPrefWizardSheetScript* w) {
        ClickNext(w);
        pageAfterNext = w->GetActiveIndex();
        TypeText(w, 1233, "renamed");
        FinishWizard(w);
    });
    CDialogWatcher<CSettingListDlg> list([](CSettingListDlg* d) { d->reject(); });
    EXPECT_TRUE(Execute("SCRIPTEXEC_OPENVEL", path));
    EXPECT_EQ(wizard.Count(), 1);
    // Index 0 is the first page: the Next click was refused because of the name "servers", and
    // only after "renamed" was typed could the wizard go on.
    EXPECT_EQ(pageAfterNext, 0);
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{CRecordingSink::Expected(IDS_SETTING_NAME_INVALID, {"servers"})});
    EXPECT_EQ(Setting("servers"), nullptr);
    ASSERT_NE(Setting("renamed"), nullptr);
    EXPECT_EQ(Setting("renamed")->HostName, "irc.vel.example");
    CSettingList stored;
    stored.Load();
    EXPECT_NE(stored.FindByName("renamed"), nullptr);
}

// Connected to a real server: joins, relabelled connections and command lines.
class ExecLive : public ExecApp
{
protected:
    void StartLive(bool connect)
    {
        REQUIRE_DDE_PEER();
        // The IRC server starts before the settings are made, because its port is known only then.
        REQUIRE_INSTALLED(m_irc.Start(), "ngircd", "ngircd");
        StartApp([&] {
            CSetting* net = app->AddSetting("Net1", connect);
            net->Port = m_irc.Port();
            net->Nick = "velo";
            // A channel that no execute text names, so a test can tell a frame's own copy from the
            // stored setting.
            net->AutoJoinChannel = "#stored";
            net->EventSwitch.bCONNECTUseFloodProtection = 0;
        });
        ASSERT_FALSE(app->GetConnectionFrames().empty());
        frame = app->GetConnectionFrames().front();
        if (connect)
            ASSERT_TRUE(PumpUntil([&] {
                CVeloraDoc* doc = frame->GetActiveDocument();
                return doc && doc->GetSession() && doc->GetSession()->IsRegistered();
            }, 10000));
    }
    bool HasChannel(const char* name)
    {
        // The frame pointer is checked first because it turns null when the frame closes; a closed
        // frame then simply has no channel.
        return frame && frame->GetActiveDocument() && frame->GetActiveDocument()->GetChannels().Find(name);
    }
    QList<QJsonObject> Send(const char* topic, const QString& text)
    {
        // Connect and execute are two operations, so callers read the answer with value(1). On a
        // list that is too short this gives an empty object, and the check fails without a crash.
        return CDdePeer::RunClient(QStringLiteral("VELORA"),
                                   {QStringLiteral("connect:") + QLatin1String(topic), QStringLiteral("exec:") + text});
    }

    CNgircdPeer m_irc;
    // A QPointer becomes null when the view is destroyed, which lets a test see whether the frame
    // is still open.
    QPointer<CVeloraView> frame;
};

TEST_F(ExecLive, JoinReachesTheFrameOfTheExactSettingName)
{
    StartLive(true);
    if (HasFatalFailure() || IsSkipped())
        return;
    CLineIrcClient other(m_irc.Port(), "other");
    ASSERT_TRUE(other.WaitRegistered());
    other.SendLine("JOIN #wrong");
    other.SendLine("JOIN #chat");
    // The other client must be inside the channels before the executes go out, or the server would
    // not tell it who joins. Either form of the JOIN line is accepted, with or without the colon.
    ASSERT_FALSE(other.WaitForLine("JOIN :#chat").empty() && other.WaitForLine("JOIN #chat").empty());
    EXPECT_TRUE(Send("SCRIPTEXEC_JOIN", QStringLiteral("net1,#wrong")).value(1).value(QStringLiteral("ok")).toBool());
    EXPECT_TRUE(Send("SCRIPTEXEC_JOIN", QStringLiteral("Net1,#chat")).value(1).value(QStringLiteral("ok")).toBool());
    // The server tells the other client of the JOIN; a JOIN of #wrong would have come first.
    const std::string joined = other.WaitForLine("velo!");
    EXPECT_NE(joined.find("#chat"), std::string::npos) << joined;
    EXPECT_TRUE(PumpUntil([&] { return HasChannel("#chat"); }));
    EXPECT_FALSE(HasChannel("#wrong"));
}

TEST_F(ExecLive, SendTurnsAServerCommandIntoAJoinOfTheLastChannel)
{
    StartLive(true);
    if (HasFatalFailure() || IsSkipped())
        return;
    struct Case
    {
        const char* pending;  // the channel a JOIN to no frame leaves behind
        const char* joined;
    };
    const Case cases[] = {{"room", "#room"}, {"##chat", "##chat"}, {"&local", "&local"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pending);
        // No frame has the setting "nobody", so nothing is joined, but the channel stays pending
        // on the server object. The /SERVER line that follows carries no channel and uses this
        // one, with "#" put in front only when it has no channel prefix: "room" becomes "#room",
        // "&local" stays.
        Send("SCRIPTEXEC_JOIN", QStringLiteral("nobody,") + QLatin1String(c.pending));
        EXPECT_FALSE(HasChannel(c.joined));
        Send("SCRIPTEXEC_SEND", QStringLiteral("Net1,/SERVER irc.elsewhere 6667 n u r"));
        EXPECT_TRUE(PumpUntil([&] { return HasChannel(c.joined); })) << c.joined;
    }
    // The command's address is still parsed into the pending fields, although the frame stays on
    // the server it had.
    EXPECT_EQ(CVeloraApp::GetDdeServer()->m_strPendingServer, "irc.elsewhere");
    // Any other line goes as it is.
    CLineIrcClient other(m_irc.Port(), "other");
    ASSERT_TRUE(other.WaitRegistered());
    Send("SCRIPTEXEC_SEND", QStringLiteral("Net1,/privmsg other from afar"));
    EXPECT_FALSE(other.WaitForLine("from afar").empty());
    // The /SERVER lines did not move or relabel the frame: it still shows the setting it started
    // with.
    EXPECT_EQ(frame->GetFrameSetting()->Name, "Net1");
}

TEST_F(ExecLive, ConnectRelabelsTheFrameAndLeavesTheStoredSettingAlone)
{
    StartLive(false);
    if (HasFatalFailure() || IsSkipped())
        return;
    CSetting* stored = Setting("Net1");
    // Taken before the execute and compared twice below, after a save and after a full exit, as
    // either could write the relabelled copy.
    const std::string before = DumpStore();
    CLineIrcClient other(m_irc.Port(), "other");
    ASSERT_TRUE(other.WaitRegistered());
    other.SendLine("JOIN #a");
    const QString text = QStringLiteral("127.0.0.1,%1,#a").arg(m_irc.Port());
    EXPECT_TRUE(Send("SCRIPTEXEC_CONNECT", text).value(1).value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(frame);
    CSetting* shown = frame->GetFrameSetting();
    // The frame got a setting of its own. It takes name, host, port and channel from the execute
    // and the nick from the former setting, and as it is outside the list, saving the list does
    // not write it.
    ASSERT_NE(shown, stored);
    EXPECT_EQ(shown->Name, "DDE_CONNECTED");
    EXPECT_EQ(shown->HostName, "127.0.0.1");
    EXPECT_EQ(shown->Port, m_irc.Port());
    EXPECT_EQ(shown->AutoJoinChannel, "#a");
    EXPECT_EQ(shown->Nick, "velo");
    EXPECT_FALSE(app->m_settingList.Contains(shown));
    // The connection joins the channel of the description.
    const std::string joined = other.WaitForLine("velo!", 10000);
    EXPECT_NE(joined.find("#a"), std::string::npos) << joined;
    EXPECT_EQ(stored->Name, "Net1");
    EXPECT_EQ(stored->AutoJoinChannel, "#stored");

    // Relabelled again: the frame's own copy changes, nothing else is made. The frame is now
    // known as DDE_CONNECTED, and script installs refuse it.
    EXPECT_TRUE(Execute("SCRIPTEXEC_CONNECT", "127.0.0.1 " + std::to_string(m_irc.Port()) + " #b"));
    // The same object as before: a frame that already has its own copy is changed in place.
    EXPECT_EQ(frame->GetFrameSetting(), shown);
    EXPECT_EQ(shown->AutoJoinChannel, "#b");
    sink.m_texts.clear();
    EXPECT_TRUE(Execute("SCRIPTEXEC_OPENVSF", "/tmp/none.vsf"));
    EXPECT_TRUE(sink.m_texts.empty());

    app->m_settingList.SaveAll();
    EXPECT_EQ(DumpStore(), before);
    app->ExitInstance();
    // Ending the application here lets the store be read after exit; the null pointer tells
    // TearDown that nothing is left to close.
    app.reset();
    EXPECT_EQ(DumpStore(), before);
}

TEST_F(ExecLive, ServerFileJoinsTheChannelsOfAFrameOnThatServer)
{
    StartLive(true);
    if (HasFatalFailure() || IsSkipped())
        return;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("server.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The last line has no line end, and the channels are separated by a comma and a blank;
        // both must still be joined.
        f.write("title here\r\nserver 127.0.0.1\r\nport " + QByteArray::number(m_irc.Port()) + "\r\nchannel #f1, #f2");
    }
    EXPECT_TRUE(Send("SCRIPTEXEC_OPENFILE", QStringLiteral("filename=") + path).value(1).value(QStringLiteral("ok")).toBool());
    EXPECT_TRUE(PumpUntil([&] { return HasChannel("#f1") && HasChannel("#f2"); }));
    // Joined on the frame that was there: nothing relabelled.
    EXPECT_EQ(frame->GetFrameSetting()->Name, "Net1");
    // A file that cannot be read ends the execute.
    CVeloraApp::GetDdeServer()->m_strPendingServer = "kept";
    EXPECT_TRUE(Execute("SCRIPTEXEC_OPENFILE", QStringToSjis(dir.filePath(QStringLiteral("none.txt")))));
    EXPECT_EQ(CVeloraApp::GetDdeServer()->m_strPendingServer, "kept");
    EXPECT_EQ(frame->GetFrameSetting()->Name, "Net1");
}

TEST_F(ExecLive, ScriptFileOnAConnectedSettingIsAddedAndEnabledWhenTheUserSaysSo)
{
    StartLive(true);
    if (HasFatalFailure() || IsSkipped())
        return;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hello.vsf"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The service is called Hello inside the file while the file is hello.vsf; the later boxes
        // show the name from the block, not the file's.
        f.write("/Service Hello\r\n{\r\n/Event\r\n{\r\non * : JOIN : # : /set %joined $nick\r\n}\r\n}\r\n");
    }
    const std::string file = QStringToSjis(path);
    sink.m_nAnswer = IDCANCEL;
    EXPECT_TRUE(Execute("SCRIPTEXEC_OPENVSF", file));
    // Refusing the first question ends the install: no second box appears, and the setting's file
    // list stays empty.
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{CRecordingSink::Expected(IDS_ASK_INSTALL_SCRIPT, {file})});
    EXPECT_TRUE(Setting("Net1")->ServiceFiles.empty());

    sink.m_texts.clear();
    sink.m_nAnswer = IDOK;
    EXPECT_TRUE(Execute("SCRIPTEXEC_OPENVSF", file));
    // The order counts: permission to install, permission to enable, then the report. The same
    // answer, IDOK, is given to all three.
    EXPECT_EQ(sink.Texts(), (std::vector<std::string>{CRecordingSink::Expected(IDS_ASK_INSTALL_SCRIPT, {file}),
                                                      CRecordingSink::Expected(IDS_ASK_ENABLE_SERVICE, {"Hello"}),
                                                      CRecordingSink::Expected(IDS_INSTALL_DONE, {"Hello"})}));
    EXPECT_TRUE(frame->GetActiveDocument()->IsScriptEnabled("Hello"));

    // Added already: the document refuses it again.
    sink.m_texts.clear();
    EXPECT_TRUE(Execute("SCRIPTEXEC_OPENVSF", file));
    // The install question still comes first; the refusal follows only after the user has agreed.
    EXPECT_EQ(sink.Texts(), (std::vector<std::string>{CRecordingSink::Expected(IDS_ASK_INSTALL_SCRIPT, {file}),
                                                      CRecordingSink::Expected(IDS_SCRIPT_INSTALL_FAILED, {file})}));
}

TEST_F(ExecLive, ConnectByNameOpensAFrameAndDisconnectClosesItWithoutAsking)
{
    StartLive(true);
    if (HasFatalFailure() || IsSkipped())
        return;
    CSetting* second = new CSetting;
    second->Name = "Net2";
    second->HostName = "127.0.0.1";
    second->Port = m_irc.Port();
    second->Nick = "velo2";
    second->RealName = "Second";
    second->EventSwitch.bCONNECTUseFloodProtection = 0;
    // Added to the running list without a frame, so the execute has to open one.
    ASSERT_TRUE(app->m_settingList.Add(second));
    CLineIrcClient other(m_irc.Port(), "other");
    ASSERT_TRUE(other.WaitRegistered());

    // The name is found ignoring case; the connected current frame is kept, a new one connects.
    EXPECT_TRUE(Send("SCRIPTEXEC_CONNECT2", QStringLiteral("NET2")).value(1).value(QStringLiteral("ok")).toBool());
    ASSERT_EQ(app->GetConnectionFrames().size(), 2u);
    QPointer<CVeloraView> opened = app->GetConnectionFrames().back();
    // The new frame uses the listed setting itself, unlike SCRIPTEXEC_CONNECT, which gives the
    // frame a copy.
    EXPECT_EQ(opened->GetFrameSetting(), second);
    EXPECT_EQ(frame->GetFrameSetting()->Name, "Net1");
    ASSERT_TRUE(PumpUntil([&] {
        CVeloraDoc* doc = opened ? opened->GetActiveDocument() : nullptr;
        return doc && doc->GetSession() && doc->GetSession()->IsRegistered();
    }, 10000));
    // Connected already: nothing more.
    Execute("SCRIPTEXEC_CONNECT2", "Net2");
    EXPECT_EQ(app->GetConnectionFrames().size(), 2u);

    // No exit question: the QUIT goes out and the frame closes.
    other.SendLine("WHOIS velo2");
    // 311 is the reply that describes a known user, so the second connection is really on the
    // server before it is told to leave.
    ASSERT_FALSE(other.WaitForLine(" 311 ").empty());
    int asked = 0;
    // Any dialog is counted and rejected at once, so an unexpected question fails the count below
    // instead of blocking the run.
    CDialogWatcher<QDialog> dialogs([&](QDialog* d) {
        ++asked;
        d->reject();
    });
    EXPECT_TRUE(Send("SCRIPTEXEC_DISCONNECT", QStringLiteral("Net2")).value(1).value(QStringLiteral("ok")).toBool());
    EXPECT_TRUE(PumpUntil([&] { return !opened; }, 10000));
    EXPECT_EQ(asked, 0);
    // The question is suppressed through the setting's own switch, and the switch is still on
    // after the frame has closed.
    EXPECT_EQ(second->EventSwitch.bEXITHideConfirmExitDialog, 1);
    EXPECT_TRUE(frame);
    // A name compared case included reaches no frame (a close would be posted before the
    // second execute is handled).
    Send("SCRIPTEXEC_DISCONNECT", QStringLiteral("net1"));
    Send("Data", QStringLiteral("x"));
    EXPECT_TRUE(frame);
    EXPECT_EQ(app->GetConnectionFrames().size(), 1u);
}

} // namespace
