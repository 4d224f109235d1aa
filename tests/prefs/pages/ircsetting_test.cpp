// The IRC setting dialog and page: the checks every new or changed name passes, the server group
// list, and the channels shown and stored in their alias form.
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "app/prefsheethost.h"
#include "prefs/dialogs/ircsettingdlg.h"
#include "prefs/pages/prefirc.h"
#include "prefs/sheet/propertysheet.h"
#include "res/stringids.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "tests/app/apptestutil.h"
#include "tests/prefs/prefstestutil.h"
#include "tests/testutil.h"

namespace {

// Replaces the text of a line edit with real key events, so whatever the dialog ties to typing
// runs as it would for a user. A missing control fails the test, but the ASSERT leaves only this
// helper and the caller goes on.
void Type(QWidget* d, int id, const QString& text)
{
    auto* edit = FindControl<QLineEdit>(d, id);
    ASSERT_NE(edit, nullptr) << id;
    // Select and delete first: keyClicks inserts, so the loaded "abc" would otherwise turn into
    // something like "abcOTHER".
    edit->selectAll();
    edit->del();
    QTest::keyClicks(edit, text);
}

// Gives each test two settings that are equal except for their names, so only the name can clash
// between them.
class IrcSettingTest : public ::testing::Test
{
protected:
    IrcSettingTest()
    {
        for (const char* n : {"abc", "other"}) {
            auto* s = new CSetting;
            s->Name = n;
            s->HostName = "irc.example";
            s->Port = 6667;
            s->Nick = "nick";
            list.Add(s);
        }
    }
    CSettingList list;
    // Looks the setting up by position, so "abc" must stay the first one added.
    CSetting* Abc() { return list.GetAt(0); }
};

// Through the connection dialog as the frame's command runs it: OK counts only once the checks
// passed; a refusal shows one box and drops the edits.
TEST_F(IrcSettingTest, TheFramesDialogChecksTheValuesItWasGiven)
{
    struct Case
    {
        const char* name;
        const char* server;
        const char* port;
        const char* nick;
        UINT message; // 0: accepted
    };
    // The sheet is always loaded from "abc". "OTHER" clashes with the second setting because case
    // is ignored, while " ABC " passes because, once trimmed, it is the edited setting's own name.
    // The last row shows that blanks around server, port and nick are dropped too.
    const Case cases[] = {
        {"  ", "irc.example", "6667", "nick", IDS_SETTING_FIELDS_EMPTY},
        {"abc", " ", "6667", "nick", IDS_SETTING_FIELDS_EMPTY},
        {"abc", "irc.example", "  ", "nick", IDS_SETTING_FIELDS_EMPTY},
        {"abc", "irc.example", "6667", "\t", IDS_SETTING_FIELDS_EMPTY},
        {"OTHER", "irc.example", "6667", "nick", IDS_SETTING_NAME_USED},
        {"default", "irc.example", "6667", "nick", IDS_SETTING_NAME_INVALID},
        {"DEFAULT", "irc.example", "6667", "nick", IDS_SETTING_NAME_INVALID},
        {" ABC ", "irc.example", "6667", "nick", 0},
        // Names the store cannot hold as a key of their own.
        {"servers", "irc.example", "6667", "nick", IDS_SETTING_NAME_INVALID},
        {"SERVERS", "irc.example", "6667", "nick", IDS_SETTING_NAME_INVALID},
        {"a\\b", "irc.example", "6667", "nick", IDS_SETTING_NAME_INVALID},
        {"renamed", " srv ", " 7000 ", " me ", 0},
    };
    CAppPrefSheetHost host(&list);
    for (const Case& c : cases) {
        // Each row gets a new sheet loaded from the list's own setting. Accepted values go into a
        // separate CSetting further down, so no row changes what the next one starts from.
        std::unique_ptr<CPrefSheet> sheet = host.CreateSheet(EPrefSheet::Irc, nullptr);
        ASSERT_TRUE(sheet);
        sheet->LoadFrom(*Abc());
        QString title;
        // Must exist before DoModal, which blocks until the dialog closes; the lambda does its
        // work while the dialog is open.
        CDialogWatcher<CIrcSettingDlg> dialog([&](CIrcSettingDlg* d) {
            title = d->windowTitle();
            Type(d, CIrcSettingFields::IDC_NAME, QString::fromUtf8(c.name));
            Type(d, CIrcSettingFields::IDC_SERVER, QString::fromUtf8(c.server));
            Type(d, CIrcSettingFields::IDC_PORT, QString::fromUtf8(c.port));
            Type(d, CIrcSettingFields::IDC_NICK, QString::fromUtf8(c.nick));
            QTest::mouseClick(FindControl<QPushButton>(d, IDOK), Qt::LeftButton);
        });
        QStringList boxes;
        // The click on OK above may open a message box before it returns. This second watcher
        // notes the text and closes the box; without it a refused row would wait forever.
        CDialogWatcher<QMessageBox> box([&](QMessageBox* b) {
            boxes << b->text();
            b->accept();
        });
        const int result = sheet->DoModal("");
        // The title carries the name that was loaded, not the typed one: the "renamed" row expects
        // "IRC - abc" as well.
        EXPECT_EQ(title, QString::fromUtf8("IRC - abc")) << c.name;
        if (c.message == 0) {
            EXPECT_EQ(result, IDOK) << c.name;
            EXPECT_TRUE(boxes.isEmpty()) << c.name;
            CSetting out;
            sheet->StoreInto(out);
            EXPECT_EQ(out.Name, TrimBlanks(c.name));
            EXPECT_EQ(out.HostName, TrimBlanks(c.server));
            EXPECT_EQ(out.Port, ParseDecimal(c.port));
            EXPECT_EQ(out.Nick, TrimBlanks(c.nick));
        } else {
            // A refusal ends the dialog as a cancel although OK was the button pressed.
            EXPECT_EQ(result, IDCANCEL) << c.name;
            const std::string name = TrimBlanks(c.name);
            // An ASSERT, because boxes[0] below may not be read from an empty list.
            ASSERT_EQ(boxes.size(), 1) << c.name;
            EXPECT_EQ(boxes[0].toStdString(), CRecordingSink::Expected(c.message, {name})) << c.name;
        }
    }
}

// Calls Validate directly on a page that is never displayed. The same values are judged three
// times with only m_nIndex and m_bEditing changed, then a reserved name is tried against a list
// where nothing can clash.
TEST_F(IrcSettingTest, ThePageSkipsOnlyTheSettingItEditsAndRefusesDefaultEvenAlone)
{
    CRecordingSink sink;
    CPrefIRC page(&list);
    page.SetMessageSink(&sink);
    page.LoadFrom(Abc());
    page.m_nIndex = 0;
    // A new setting (no editing mark) may not take an existing name.
    EXPECT_FALSE(page.Validate());
    // With the editing mark set, entry 0 is left out of the comparison, so "abc" no longer clashes
    // with itself.
    page.m_bEditing = 1;
    EXPECT_TRUE(page.Validate());
    // Now "other" is the entry left out, and "abc" at index 0 counts as a clash again.
    page.m_nIndex = 1;
    EXPECT_FALSE(page.Validate());
    // Exactly two texts: the accepted call in the middle must not have reported anything.
    EXPECT_EQ(sink.Texts(), (std::vector<std::string>{CRecordingSink::Expected(IDS_SETTING_NAME_USED, {"abc"}),
                                                      CRecordingSink::Expected(IDS_SETTING_NAME_USED, {"abc"})}));

    // The single entry is called "only", so the refusal of "Default" can come only from the name
    // itself and not from a duplicate.
    CSettingList alone;
    auto* only = new CSetting;
    only->Name = "only";
    only->HostName = "h";
    only->Nick = "n";
    ASSERT_TRUE(alone.Add(only));
    CPrefIRC check(&alone);
    check.SetMessageSink(&sink);
    CSetting copy;
    copy.Name = "Default";
    // Host and nick are filled so that the check for empty fields has nothing to report before the
    // name is judged.
    copy.HostName = "h";
    copy.Nick = "n";
    check.LoadFrom(&copy);
    EXPECT_FALSE(check.Validate());
    // The sink still holds the two earlier texts, hence back().
    EXPECT_EQ(sink.Texts().back(), CRecordingSink::Expected(IDS_SETTING_NAME_INVALID, {"Default"}));
}

// Each turn opens a new dialog on the same setting, either picks a group entry or types a server
// and port, and then counts the group entries that OK leaves behind.
TEST_F(IrcSettingTest, TheServerGroupListSetsServerAndPortAndOkAddsTheCurrentServer)
{
    Abc()->ServerList.push_back("srv1:6668");
    Abc()->ServerList.push_back("bare");
    Abc()->ServerList.push_back("SRV:6667");
    Abc()->HostName = "srv1";
    Abc()->Port = 6668;
    struct Case
    {
        int pick;
        const char* server;
        const char* port;
        int listed; // entries after OK
    };
    // "bare" has no port, so port 0 is shown. Typed "srv" with 6667 matches the entry "SRV:6667"
    // regardless of case and the count stays 3; "new" with 7000 is unknown and makes it 4.
    const Case cases[] = {{1, "bare", "0", 3}, {0, "srv1", "6668", 3}, {-1, "srv", "6667", 3}, {-1, "new", "7000", 4}};
    for (const Case& c : cases) {
        CIrcSettingDlg dlg(&list);
        dlg.LoadFrom(Abc());
        // Neither a row nor the combo box's -1 for no selection, so a lambda that never ran cannot
        // pass the check for 0.
        int selectedAtStart = -2;
        QString server, port;
        CDialogWatcher<CIrcSettingDlg> watcher([&](CIrcSettingDlg* d) {
            auto* combo = FindControl<QComboBox>(d, CIrcSettingDlg::IDC_SERVERGROUP);
            selectedAtStart = combo->currentIndex();
            if (c.pick >= 0) {
                combo->setCurrentIndex(c.pick);
                // setCurrentIndex does not emit activated, which Qt sends only for a user's
                // choice, so the signal is sent by hand after the index is set.
                emit combo->activated(c.pick);
            } else {
                Type(d, CIrcSettingFields::IDC_SERVER, QString::fromUtf8(c.server));
                Type(d, CIrcSettingFields::IDC_PORT, QString::fromUtf8(c.port));
            }
            // Read before OK, while the dialog still shows what the pick or the typing left in the
            // fields.
            server = FindControl<QLineEdit>(d, CIrcSettingFields::IDC_SERVER)->text();
            port = FindControl<QLineEdit>(d, CIrcSettingFields::IDC_PORT)->text();
            QTest::mouseClick(FindControl<QPushButton>(d, IDOK), Qt::LeftButton);
        });
        ASSERT_EQ(dlg.DoModal(), IDOK);
        // The setting's srv1 and 6668 match the first entry, "srv1:6668", which must therefore be
        // selected on opening.
        EXPECT_EQ(selectedAtStart, 0);
        EXPECT_EQ(server.toStdString(), c.server);
        EXPECT_EQ(port.toStdString(), c.port);
        CSetting out;
        dlg.SaveTo(&out);
        EXPECT_EQ(static_cast<int>(out.ServerList.size()), c.listed) << c.server;
    }
}

TEST_F(IrcSettingTest, ThePageShowsAndStoresChannelsInTheirAliasForm)
{
    CSetting* s = Abc();
    s->DefaultMask = "*.jp";
    // HostChannel and NetworkChannel are matched by position: "lounge" is the alias of
    // "#real-lounge".
    s->HostChannel.push_back("lounge");
    s->NetworkChannel.push_back("#real-lounge");
    s->AutoJoinChannel = "#real-lounge";
    CPropertySheet sheet;
    CPrefIRC page(&list);
    sheet.AddPage(&page);
    page.LoadFrom(s);
    QString shown;
    CDialogWatcher<CPropertySheet> watcher([&](CPropertySheet* d) {
        auto* edit = FindControl<QPlainTextEdit>(d, CIrcSettingFields::IDC_CHANNELS);
        // Taken before the text is typed over, so it holds what the page made of the stored
        // channel.
        shown = edit->toPlainText();
        edit->selectAll();
        QTest::keyClicks(edit, "lounge");
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, "#x:*.jp");
        QTest::mouseClick(FindControl<QPushButton>(d, IDOK), Qt::LeftButton);
    });
    ASSERT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(shown, QStringLiteral("lounge"));
    page.SaveTo(s);
    // The typed alias is stored as typed and not turned back into "#real-lounge". "#x:*.jp"
    // carries the default mask and is shortened to "%x". Lines are joined by CR LF with none after
    // the last.
    EXPECT_EQ(s->AutoJoinChannel, "lounge\r\n%x");
}

} // namespace
