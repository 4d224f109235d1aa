// The new-setting wizard driven as a person would: its buttons page by page, the name check, what
// it stores, and the first start that creates a setting and connects with it.
#include <QCheckBox>
#include <QProcess>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

#include "app/veloraapp.h"
#include "prefs/dialogs/settinglistdlg.h"
#include "prefs/wizard/prefwizard.h"
#include "res/stringids.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "tests/app/apptestutil.h"
#include "tests/peers/ircpeers.h"
#include "tests/peers/peers.h"
#include "tests/prefs/prefstestutil.h"
#include "tests/testutil.h"
#include "ui/frame/veloraview.h"

namespace {

// Runs the new-setting wizard through its buttons and checks three things: which buttons each page
// allows, what ends up in the setting, and whether the setting survives on disk. The page tests
// build the wizard alone, with LoadFrom before DoModal and SaveTo after it. A later test reaches
// it through the setting list, and the last ones through a real first start against a local IRC
// server, once with a child process that is killed. Wizard input is given inside a dialog
// watcher's callback, because DoModal blocks until the wizard ends.
QPushButton* Button(QWidget* w, int id)
{
    return FindControl<QPushButton>(w, id);
}

// Which of Back, Next and Finish a person can press.
std::string Buttons(QWidget* w)
{
    std::string out;
    // Back is judged by being enabled alone, while Next and Finish must also be visible. The
    // letters come in a fixed order, so "BN" means Back and Next and an empty string means that
    // none can be pressed.
    if (Button(w, ID_WIZBACK)->isEnabled())
        out += "B";
    if (Button(w, ID_WIZNEXT)->isVisible() && Button(w, ID_WIZNEXT)->isEnabled())
        out += "N";
    if (Button(w, ID_WIZFINISH)->isVisible() && Button(w, ID_WIZFINISH)->isEnabled())
        out += "F";
    return out;
}

// Records the usable buttons after each step and compares the whole sequence at the end, so a
// failure shows where it went wrong.
TEST(PrefWizard, ButtonsFollowThePagesTheirTextsAndTheWayBack)
{
    CSettingList list;
    CPrefWizardSheetScript wizard(IDS_APP_TITLE, FALSE, &list);
    std::vector<std::string> seen;
    bool connectChecked = false;
    CDialogWatcher<CPrefWizardSheetScript> watcher([&](CPrefWizardSheetScript* w) {
        seen.push_back(Buttons(w)); // name, empty
        TypeText(w, CPropWizPrefName::IDC_NAME, "n");
        seen.push_back(Buttons(w));
        ClickNext(w);
        seen.push_back(Buttons(w)); // user, empty
        TypeText(w, CPropWizUser::IDC_USERNAME, "u");
        seen.push_back(Buttons(w));
        // The user page needs both of its texts: after the user name alone the entry is still "B",
        // and only with the mail text does it become "BN".
        TypeText(w, CPropWizUser::IDC_MAIL, "m");
        seen.push_back(Buttons(w));
        ClickNext(w);
        TypeText(w, CPropWizServer::IDC_SERVER, "s");
        seen.push_back(Buttons(w)); // server without port
        TypeText(w, CPropWizServer::IDC_PORT, "1");
        seen.push_back(Buttons(w));
        ClickNext(w);
        seen.push_back(Buttons(w)); // nick, empty
        TypeText(w, CPropWizNickname::IDC_NICK, "k");
        // Moves on without recording the state after the nick; that Next was usable shows in the
        // following entry, which is "BN" for the password page and not the "B" of an empty nick.
        ClickNext(w);
        seen.push_back(Buttons(w)); // password
        ClickNext(w);
        seen.push_back(Buttons(w)); // channels keep the password page's buttons
        ClickNext(w);
        seen.push_back(Buttons(w)); // finish
        connectChecked = FindControl<QCheckBox>(w, CPropWizFinish::IDC_CONNECTNOW)->isChecked();
        // Going back from the last page does not bring Next back, so the wizard is finished from
        // the channels page.
        QTest::mouseClick(Button(w, ID_WIZBACK), Qt::LeftButton);
        seen.push_back(Buttons(w)); // back on the channels: still Back and Finish
        QTest::mouseClick(Button(w, ID_WIZFINISH), Qt::LeftButton);
    });
    EXPECT_EQ(wizard.DoModal(), ID_WIZFINISH);
    // In pairs before and after typing: "" and "N" for the name, "B", "B", "BN" for the user, "B"
    // and "BN" for the server, "B" for the empty nick. Then "BN" for password and channels, and
    // "BF" for the finish page and for the return to the channels.
    EXPECT_EQ(seen, (std::vector<std::string>{"", "N", "B", "B", "BN", "B", "BN", "B", "BN", "BN", "BF", "BF"}));
    EXPECT_TRUE(connectChecked);
    // Asked after the wizard has closed, so the answer does not depend on the check box still
    // being on screen.
    EXPECT_TRUE(wizard.IsConnectNowChecked());
}

TEST(PrefWizard, TheNamePageRefusesTakenNamesAndOnesTheStoreCannotHold)
{
    CSettingList list;
    auto* abc = new CSetting;
    abc->Name = "abc";
    ASSERT_TRUE(list.Add(abc));
    struct Case
    {
        const char* name;
        // The string id of the expected refusal; 0 marks a name that must be accepted.
        UINT message;
    };
    // "ABC" collides with the existing "abc" because case is ignored, whereas "abcd" passes, since
    // only whole names are compared. Reserved names are refused as invalid in whatever case they
    // are typed here.
    const Case cases[] = {{"ABC", IDS_SETTING_NAME_USED},        {"DEFAULT", IDS_SETTING_NAME_INVALID},
                          {"servers", IDS_SETTING_NAME_INVALID}, {"Servers", IDS_SETTING_NAME_INVALID},
                          {"SERVERS", IDS_SETTING_NAME_INVALID}, {"a\\b", IDS_SETTING_NAME_INVALID},
                          {"abcd", 0}};
    for (const Case& c : cases) {
        // A new sink for each case, so the recorded texts belong to this name alone.
        CRecordingSink sink;
        CPrefWizardSheetScript wizard(IDS_APP_TITLE, FALSE, &list);
        wizard.SetMessageSink(&sink);
        int page = -1;
        QString selected;
        CDialogWatcher<CPrefWizardSheetScript> watcher([&](CPrefWizardSheetScript* w) {
            TypeText(w, CPropWizPrefName::IDC_NAME, c.name);
            ClickNext(w);
            page = w->GetActiveIndex();
            // A refused name is left selected, so that typing replaces it at once.
            selected = FindControl<QLineEdit>(w, CPropWizPrefName::IDC_NAME)->selectedText();
            QTest::mouseClick(Button(w, IDCANCEL), Qt::LeftButton);
        });
        EXPECT_EQ(wizard.DoModal(), IDCANCEL);
        if (c.message) {
            // Page 0 means that Next was held back on the name page; an accepted name leads to
            // page 1.
            EXPECT_EQ(page, 0) << c.name;
            EXPECT_EQ(selected, QString::fromUtf8(c.name));
            EXPECT_EQ(sink.Texts(), std::vector<std::string>{CRecordingSink::Expected(c.message, {c.name})});
        } else {
            EXPECT_EQ(page, 1) << c.name;
            EXPECT_TRUE(sink.m_texts.empty());
        }
    }
}

TEST(PrefWizard, StoresThePagesAndLeavesNoAliasesOrReservedChannels)
{
    CSettingList list;
    CSetting s;
    // Filled with values the wizard has to deal with: a name to replace, and aliases and a
    // reserved channel that must be gone afterwards, although no page typed into here shows them.
    s.RealName = "old";
    s.HostChannel.push_back("alias");
    s.NetworkChannel.push_back("#net");
    s.RegisteredChannels[3] = "#three";
    CPrefWizardSheetScript wizard(IDS_APP_TITLE, FALSE, &list);
    wizard.LoadFrom(&s);
    CDialogWatcher<CPrefWizardSheetScript> watcher([&](CPrefWizardSheetScript* w) {
        FillWizard(w, "net", "irc.example", 6667);
        QTest::mouseClick(Button(w, ID_WIZFINISH), Qt::LeftButton);
    });
    ASSERT_EQ(wizard.DoModal(), ID_WIZFINISH);
    // DoModal leaves the setting alone; the pages reach it only through this call, which is made
    // when the wizard was finished and not cancelled.
    wizard.SaveTo(&s);
    EXPECT_EQ(s.Name, "net");
    EXPECT_EQ(s.RealName, "Test User");
    EXPECT_EQ(s.UID, "user@example.jp");
    EXPECT_EQ(s.HostName, "irc.example");
    EXPECT_EQ(s.Port, 6667);
    EXPECT_EQ(s.Nick, "wizard");
    EXPECT_EQ(s.AutoJoinChannel, "#one");
    EXPECT_TRUE(s.HostChannel.empty());
    EXPECT_TRUE(s.NetworkChannel.empty());
    // Checks the whole array and not just slot 3, which was the one filled.
    for (const std::string& slot : s.RegisteredChannels)
        EXPECT_TRUE(slot.empty());
}

// A loaded setting's values show on their pages as they were, each field of a page kept while
// the page fills its others, and the wizard can be finished with Next alone.
TEST(PrefWizard, ALoadedSettingShowsOnEveryPageAndFinishesUnchanged)
{
    CSettingList list;
    CSetting s;
    s.Name = "loaded";
    s.RealName = "Loaded User";
    s.UID = "loaded@example.jp";
    s.HostName = "irc.loaded";
    s.Port = 6697;
    s.Nick = "loadnick";
    CPrefWizardSheetScript wizard(IDS_APP_TITLE, FALSE, &list);
    wizard.LoadFrom(&s);
    std::vector<std::pair<int, QString>> shown;
    CDialogWatcher<CPrefWizardSheetScript> watcher([&](CPrefWizardSheetScript* w) {
        // Goes forward until Finish can be pressed. The limit of 8 is above the six steps from the
        // name page to the finish page, so it only matters if a page refuses to be left, where it
        // prevents an endless loop.
        for (int i = 0; i < 8 && Buttons(w).find('F') == std::string::npos; ++i) {
            for (int id : std::initializer_list<int>{CPropWizPrefName::IDC_NAME, CPropWizUser::IDC_USERNAME,
                                                     CPropWizUser::IDC_MAIL, CPropWizServer::IDC_SERVER,
                                                     CPropWizServer::IDC_PORT, CPropWizNickname::IDC_NICK})
                if (auto* e = FindControl<QLineEdit>(w, id); e && e->isVisible())
                    shown.emplace_back(id, e->text());
            ClickNext(w);
        }
        QTest::mouseClick(Button(w, ID_WIZFINISH), Qt::LeftButton);
        // If Finish did not end the wizard, Cancel does, and the assertion below fails instead of
        // the test hanging.
        if (w->isVisible())
            QTest::mouseClick(Button(w, IDCANCEL), Qt::LeftButton);
    });
    ASSERT_EQ(wizard.DoModal(), ID_WIZFINISH);
    EXPECT_EQ(shown, (std::vector<std::pair<int, QString>>{{CPropWizPrefName::IDC_NAME, "loaded"},
                                                          {CPropWizUser::IDC_USERNAME, "Loaded User"},
                                                          {CPropWizUser::IDC_MAIL, "loaded@example.jp"},
                                                          {CPropWizServer::IDC_SERVER, "irc.loaded"},
                                                          {CPropWizServer::IDC_PORT, "6697"},
                                                          {CPropWizNickname::IDC_NICK, "loadnick"}}));
    // Starts from an empty setting, so the values must have come from the pages. Both checked
    // fields are the second one on their page, the ones at risk when the first is filled.
    CSetting out;
    wizard.SaveTo(&out);
    EXPECT_EQ(out.UID, "loaded@example.jp");
    EXPECT_EQ(out.Port, 6697);
}

// Describes the same two-file set whatever setting it is asked about, which gives the script page
// fixed texts to show.
class CScriptSet : public CScriptSetInfoSource
{
public:
    BOOL GetScriptSetInfo(const CSetting&, CScriptSetInfo& info) override
    {
        info.Name = "set";
        info.Author = "author";
        info.Message = "what it does";
        info.Files = {"a.vsf", "b.vsf"};
        return TRUE;
    }
};

TEST(PrefWizard, TheScriptPageShowsTheSetAndItsInstallCheck)
{
    CSettingList list;
    CScriptSet scripts;
    CSetting s;
    // TRUE and the source at the end add the script page; the page count of 8 below includes it.
    CPrefWizardSheetScript wizard(IDS_APP_TITLE, TRUE, &list, nullptr, 0, &scripts);
    wizard.LoadFrom(&s);
    QString name, author, files, buttons;
    bool checked = false;
    CDialogWatcher<CPrefWizardSheetScript> watcher([&](CPrefWizardSheetScript* w) {
        // The last Next in FillWizard goes from the channels to the script page here, so one more
        // is needed further down to reach the finish page.
        FillWizard(w, "net", "irc.example", 6667);
        name = FindControl<QLineEdit>(w, CPropWizPrefService::IDC_SETNAME)->text();
        author = FindControl<QLineEdit>(w, CPropWizPrefService::IDC_AUTHOR)->text();
        files = FindControl<QPlainTextEdit>(w, CPropWizPrefService::IDC_FILES)->toPlainText();
        checked = FindControl<QCheckBox>(w, CPropWizPrefService::IDC_INSTALL)->isChecked();
        buttons = QString::fromStdString(Buttons(w));
        // The box starts ticked, so this click clears it, and the wizard must report that after it
        // has closed.
        FindControl<QCheckBox>(w, CPropWizPrefService::IDC_INSTALL)->click();
        ClickNext(w);
        QTest::mouseClick(Button(w, ID_WIZFINISH), Qt::LeftButton);
    });
    ASSERT_EQ(wizard.DoModal(), ID_WIZFINISH);
    EXPECT_EQ(wizard.GetPageCount(), 8);
    EXPECT_EQ(name, QStringLiteral("set"));
    EXPECT_EQ(author, QStringLiteral("author"));
    // The files are shown one to a line.
    EXPECT_EQ(files, QStringLiteral("a.vsf\nb.vsf"));
    EXPECT_TRUE(checked);
    EXPECT_EQ(buttons, QStringLiteral("BN"));
    EXPECT_FALSE(wizard.IsScriptInstallChecked());
}

// Another program takes the name while the wizard of the setting list is open: Finish says why,
// and the wizard comes again with everything as typed; the setting is on disk once added.
TEST(PrefWizard, ANameTakenMeanwhileBringsTheWizardBackWithWhatWasTyped)
{
    ScopedVeloraHome home;
    CTestApp app;
    app.AddSetting("first", false); // not the first start: the list does not start the wizard itself
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
    // Declared before the dialog, which keeps a pointer to it.
    CRecordingSink sink;
    CSettingListDlg dlg(&app.m_settingList, &app.m_bSettingListOpen);
    dlg.m_pFrameHost = &app;
    dlg.m_pMessages = &sink;
    std::vector<QString> shownAgain;
    CDialogWatcher<CPrefWizardSheetScript> wizard([&](CPrefWizardSheetScript* w) {
        // The callback runs once for each appearance of the wizard. A recorded message means that
        // the first attempt was refused, so this is the second.
        if (!shownAgain.empty() || !sink.m_texts.empty()) {
            for (int id : std::initializer_list<int>{CPropWizPrefName::IDC_NAME, CPropWizUser::IDC_USERNAME,
                                                     CPropWizServer::IDC_SERVER, CPropWizServer::IDC_PORT, CPropWizNickname::IDC_NICK})
                shownAgain.push_back(FindControl<QLineEdit>(w, id)->text());
            // The wizard is back on its name page. Only the name is replaced; the other pages are
            // passed with Next alone, which works only if they kept their texts.
            TypeText(w, CPropWizPrefName::IDC_NAME, "mine");
            for (int i = 0; i < 8 && Buttons(w).find('F') == std::string::npos; ++i)
                ClickNext(w);
        } else {
            FillWizard(w, "taken", "irc.example", 6668);
            // Added after the name page has already accepted "taken", so only the check at Finish
            // can notice the clash, again without regard to case.
            app.AddLiveSetting("TAKEN");
        }
        // Cleared so that the finished setting does not start a connection to the made-up server
        // name.
        FindControl<QCheckBox>(w, CPropWizFinish::IDC_CONNECTNOW)->setChecked(false);
        QTest::mouseClick(Button(w, ID_WIZFINISH), Qt::LeftButton);
        if (w->isVisible())
            QTest::mouseClick(Button(w, IDCANCEL), Qt::LeftButton);
    });
    std::unique_ptr<CSettingList> stored;
    CDialogWatcher<CSettingListDlg> list([&](CSettingListDlg* d) {
        // Returns after both appearances of the wizard, with the setting added.
        FindControl<QPushButton>(d, CSettingListDlg::IDC_NEW)->click();
        // Read back before Close saves the list.
        stored = std::make_unique<CSettingList>();
        stored->Load();
        d->reject();
    });
    dlg.DoModal();
    EXPECT_EQ(wizard.Count(), 2);
    // A single message, quoting the name as typed and not the "TAKEN" that got there first.
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{CRecordingSink::Expected(IDS_SETTING_NAME_USED, {"taken"})});
    EXPECT_EQ(shownAgain, (std::vector<QString>{"taken", "Test User", "irc.example", "6668", "wizard"}));
    ASSERT_TRUE(stored);
    const CSetting* mine = stored->FindByName("mine");
    // The checks below use the pointer, so a missing setting has to end the test here.
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->HostName, "irc.example");
    EXPECT_EQ(mine->Port, 6668);
    EXPECT_EQ(mine->Nick, "wizard");
    // The channel text read back from the store ends in CR LF, unlike the plain "#one" that the
    // wizard's SaveTo gives in the earlier test.
    EXPECT_EQ(mine->AutoJoinChannel, "#one\r\n");
}

// What the user types at the first start: a setting that connects to the local server.
void FinishFirstStartWizard(CPrefWizardSheetScript* w, int port)
{
    // FillWizard does not touch the connect box, which is ticked by default, so finishing also
    // starts the connection. It also types the nick "wizard" that the fixture looks for.
    FillWizard(w, "local", "127.0.0.1", port);
    QTest::mouseClick(Button(w, ID_WIZFINISH), Qt::LeftButton);
}

// The first start against a real server, where a watcher sees the wizard's nick come on.
class FirstStart : public ::testing::Test
{
protected:
    // The server must be up before the watching client can connect, and the client must be
    // registered before it can ask about other nicks.
    void SetUp() override
    {
        REQUIRE_PROGRAM("ngircd", "ngircd");
        ASSERT_TRUE(server.Start()) << server.Error().toStdString();
        watcher = std::make_unique<CLineIrcClient>(server.Port(), "watcher");
        ASSERT_TRUE(watcher->WaitRegistered());
    }
    bool WizardNickIsOn()
    {
        // ISON is answered with numeric 303 and the nicks that are online. Only one nick is asked
        // for, so it follows the colon directly when present. The question is repeated for up to
        // 10000 ms, because the connection takes a moment to register.
        return PumpUntil(
            [&] { return watcher->Ask("ISON wizard", " 303 ", 1000).find(":wizard") != std::string::npos; }, 10000);
    }

    // The home directory is the first member, so it is in place before an application starts and
    // is removed after the server and the client are gone.
    ScopedVeloraHome home;
    CNgircdPeer server;
    std::unique_ptr<CLineIrcClient> watcher;
};

TEST_F(FirstStart, WithoutASettingTheWizardCreatesOneThatConnects)
{
    {
        // The application class itself, started without the switch that holds back the wizard.
        CVeloraApp app;
        CDialogWatcher<CPrefWizardSheetScript> wizard(
            [&](CPrefWizardSheetScript* w) { FinishFirstStartWizard(w, server.Port()); });
        ASSERT_TRUE(app.InitInstance({}));
        // InitInstance may return before the wizard has been worked through, so events are pumped
        // until it has appeared and its setting is in the list.
        ASSERT_TRUE(PumpUntil([&] { return wizard.Count() == 1 && app.m_settingList.GetCount() == 1; }));
        CSetting* s = app.m_settingList.GetAt(0);
        EXPECT_EQ(s->Name, "local");
        // The server's view comes first: once another client sees the nick, the setting's own
        // Connected flag must agree.
        ASSERT_TRUE(WizardNickIsOn());
        EXPECT_EQ(s->Connected, 1);
        app.ExitInstance();
    }
    // Kept at once: the next start finds it.
    CSettingList stored;
    stored.Load();
    ASSERT_EQ(stored.GetCount(), 1);
    EXPECT_EQ(stored.GetAt(0)->HostName, "127.0.0.1");
}

// The crash case's first session, in a child on the parent's store: the wizard is finished and
// its setting connects; then the child waits for the kill.
VELORA_TEST_CHILD(FirstStartThenKilled)
{
    CVeloraApp app;
    // The port comes from the parent through the environment. If it is not set, the value is 0.
    const int port = qEnvironmentVariableIntValue("VELORA_TEST_IRC_PORT");
    CDialogWatcher<CPrefWizardSheetScript> wizard([port](CPrefWizardSheetScript* w) { FinishFirstStartWizard(w, port); });
    if (!app.InitInstance({}))
        return 1;
    // The return values tell the failures apart: 1 for a failed start, 2 for no connection within
    // 30000 ms, and 3 if the kill did not come in time.
    if (!PumpUntil([&] { return app.m_settingList.GetCount() == 1 && app.m_settingList.GetAt(0)->Connected == 1; },
                   30000))
        return 2;
    std::printf("CONNECTED\n");
    // Output to a pipe is buffered in blocks, so without the flush the parent would wait for a
    // line that never leaves the child.
    std::fflush(stdout);
    // Holds the session open for the parent's kill. Returning would run the application's
    // destructor, and the test is about a session that ends without any clean-up.
    NestedLoop::WaitFor(120000);
    return 3;
}

// Killed during the first session, after the wizard and the connection: the next start finds the
// user's setting and offers the list, not the wizard again.
TEST_F(FirstStart, ItsSettingOutlivesAKill)
{
    QProcess child;
    QProcessEnvironment env;
    env.insert(QStringLiteral("VELORA_TEST_IRC_PORT"), QString::number(server.Port()));
    StartTestChild(child, "FirstStartThenKilled", env);
    // The kill must not come before this line, which the child prints only once its setting exists
    // and is connected.
    ASSERT_TRUE(WaitForChildLine(child, "CONNECTED")) << child.readAllStandardError().toStdString();
    EXPECT_TRUE(WizardNickIsOn());
    // The child gets no chance to save on exit, so what the next start finds was written during
    // the session.
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));
    // Confirms that the kill ended the child and that it did not return by itself.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    CVeloraApp again;
    // Expected never to run. If the wizard did appear, it is dismissed and the count below reports
    // it, so the test does not hang.
    CDialogWatcher<CPrefWizardSheetScript> wizard([](CPrefWizardSheetScript* w) { w->reject(); });
    CDialogWatcher<CSettingListDlg> list([](CSettingListDlg* d) { d->reject(); });
    ASSERT_TRUE(again.InitInstance({}));
    // Waits for the open flag to drop as well, so the list is fully closed before the settings are
    // examined.
    ASSERT_TRUE(PumpUntil([&] { return list.Count() == 1 && again.m_bSettingListOpen == 0; }));
    EXPECT_EQ(wizard.Count(), 0);
    ASSERT_EQ(again.m_settingList.GetCount(), 1);
    const CSetting* s = again.m_settingList.GetAt(0);
    EXPECT_EQ(s->Name, "local");
    EXPECT_EQ(s->HostName, "127.0.0.1");
    // The port was chosen at run time, so a match shows that it is this session's setting and not
    // a default.
    EXPECT_EQ(s->Port, server.Port());
    EXPECT_EQ(s->Nick, "wizard");
    again.ExitInstance();
}

} // namespace
