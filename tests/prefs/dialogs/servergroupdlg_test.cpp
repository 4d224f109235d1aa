// The server group editor driven through its controls: adding, overwriting and deleting keep the
// current server; importing a setting file adds the servers of its group.
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/profile.h"
#include "platform/sjis.h"
#include "prefs/dialogs/servergroupdlg.h"
#include "prefs/sheet/prefpage.h"
#include "settings/setting.h"
#include "tests/app/apptestutil.h"
#include "tests/testutil.h"

namespace {

// A simulated mouse click, so a disabled button ignores it as it would for a person.
void Click(QWidget* d, int id)
{
    QTest::mouseClick(FindControl<QPushButton>(d, id), Qt::LeftButton);
}

QStringList Entries(QWidget* d)
{
    QStringList out;
    auto* list = d->findChild<QListWidget*>(QString::number(CServerGroupDlg::IDC_LIST));
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Changing the current row also makes the dialog fill the server and port edits from that entry.
void Select(QWidget* d, int row)
{
    d->findChild<QListWidget*>(QString::number(CServerGroupDlg::IDC_LIST))->setCurrentRow(row);
}

// Clears the edit first, because selecting a row may have filled it. The text then goes in key by
// key, passing whatever input checks the edit has.
void Type(QWidget* d, int id, const QString& text)
{
    auto* edit = d->findChild<QLineEdit*>(QString::number(id));
    edit->selectAll();
    edit->del();
    QTest::keyClicks(edit, text);
}

CServerList List(std::initializer_list<const char*> entries)
{
    CServerList list;
    for (const char* e : entries)
        list.push_back(e);
    return list;
}

// Runs the dialog on the data, lets act drive it, presses OK and returns what GetData gives.
struct Result
{
    // The current server, kept apart from the list; the port is text and becomes "0" when no
    // server is left.
    std::string server, port;
    CServerList list;
    BOOL rotate = 0;
};

// Sets the data, opens the dialog, lets act work on it, then presses OK, so act must leave the
// dialog open. Rotation starts switched off. The results are fetched only after the dialog has
// closed.
Result RunDialog(const CServerList& list, const std::string& server, const std::string& port,
           const std::function<void(CServerGroupDlg*)>& act)
{
    CServerGroupDlg dlg;
    dlg.SetData(server, port, list, FALSE);
    CDialogWatcher<CServerGroupDlg> watcher([&](CServerGroupDlg* d) {
        act(d);
        Click(d, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    Result r;
    dlg.GetData(r.server, r.port, r.list, r.rotate);
    return r;
}

// Every case starts from entries a, b and c with b, in row 1, as the current server. The expected
// server and port show whether "current" followed the entry, stayed put or moved on to another.
TEST(ServerGroupDlg, EditsFollowTheCurrentServer)
{
    struct Case
    {
        const char* what;
        std::function<void(CServerGroupDlg*)> act;
        const char* server;
        const char* port;
        QStringList entries;
    };
    const Case cases[] = {
        {"overwrite the current one",
         [](CServerGroupDlg* d) {
             // Row 1 is the current server, so its new name and port must become the current ones
             // too.
             Select(d, 1);
             Type(d, CServerGroupDlg::IDC_SERVER, "new.example");
             Type(d, CServerGroupDlg::IDC_PORT, "7000");
             Click(d, CServerGroupDlg::IDC_OVERWRITE);
         },
         "new.example", "7000", {"a.example:6667", "new.example:7000", "c.example:6669"}},
        {"overwrite another keeps it",
         [](CServerGroupDlg* d) {
             Select(d, 0);
             // Only the name is typed. The port 6667 comes from selecting the row, which gives
             // "z.example:6667".
             Type(d, CServerGroupDlg::IDC_SERVER, "z.example");
             Click(d, CServerGroupDlg::IDC_OVERWRITE);
         },
         "b.example", "6668", {"z.example:6667", "b.example:6668", "c.example:6669"}},
        {"overwrite with its own text does nothing",
         [](CServerGroupDlg* d) {
             // The entry matches itself, which must not be taken for a duplicate and must not
             // change anything.
             Select(d, 1);
             Click(d, CServerGroupDlg::IDC_OVERWRITE);
         },
         "b.example", "6668", {"a.example:6667", "b.example:6668", "c.example:6669"}},
        {"delete the current one: the first left is current",
         [](CServerGroupDlg* d) {
             Select(d, 1);
             Click(d, CServerGroupDlg::IDC_DELETE);
         },
         "a.example", "6667", {"a.example:6667", "c.example:6669"}},
        {"delete every entry",
         [](CServerGroupDlg* d) {
             // Row 0 each time, as the remaining entries move up after a deletion.
             for (int i = 0; i < 3; ++i) {
                 Select(d, 0);
                 Click(d, CServerGroupDlg::IDC_DELETE);
             }
         },
         "", "0", {}},
        {"an entry present in another case is not added",
         [](CServerGroupDlg* d) {
             // Equals "a.example:6667" apart from case, so the list stays as it is.
             Type(d, CServerGroupDlg::IDC_SERVER, "A.EXAMPLE");
             Type(d, CServerGroupDlg::IDC_PORT, "6667");
             Click(d, CServerGroupDlg::IDC_ADD);
             Type(d, CServerGroupDlg::IDC_SERVER, "d.example");
             // Port 0 is not accepted for a new entry, so d.example is missing from the expected
             // list.
             Type(d, CServerGroupDlg::IDC_PORT, "0");
             Click(d, CServerGroupDlg::IDC_ADD);
         },
         "b.example", "6668", {"a.example:6667", "b.example:6668", "c.example:6669"}},
        {"move down and up",
         [](CServerGroupDlg* d) {
             Select(d, 0);
             // The selection moves along with the entry, so a second click carries the same one
             // further: a,b,c becomes b,a,c and then b,c,a. Moving row 1 up then gives c,b,a,
             // while b stays the current server throughout.
             Click(d, CServerGroupDlg::IDC_DOWN);
             Click(d, CServerGroupDlg::IDC_DOWN);
             Select(d, 1);
             Click(d, CServerGroupDlg::IDC_UP);
         },
         "b.example", "6668", {"c.example:6669", "b.example:6668", "a.example:6667"}},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, so no edit carries over to the next one.
        const Result r = RunDialog(List({"a.example:6667", "b.example:6668", "c.example:6669"}), "b.example", "6668", c.act);
        EXPECT_EQ(r.server, c.server) << c.what;
        EXPECT_EQ(r.port, c.port) << c.what;
        QStringList got;
        for (const std::string& e : r.list)
            got << QString::fromStdString(e);
        EXPECT_EQ(got, c.entries) << c.what;
    }
}

TEST(ServerGroupDlg, EditsStartEmptySelectingFillsThemAndButtonsFollowTheSelection)
{
    QString server, port;
    // Each flag starts at the opposite of its expected value, so a handler that never ran would be
    // noticed.
    bool overwriteBefore = true, upAtTop = true, downAtTop = false;
    Result r = RunDialog(List({"srv1:6668", "plain"}), "srv1", "6668", [&](CServerGroupDlg* d) {
        // Read before any row is selected: the current server must not be filled into the edits by
        // itself.
        server = d->findChild<QLineEdit*>(QString::number(CServerGroupDlg::IDC_SERVER))->text();
        port = d->findChild<QLineEdit*>(QString::number(CServerGroupDlg::IDC_PORT))->text();
        overwriteBefore = FindControl<QPushButton>(d, CServerGroupDlg::IDC_OVERWRITE)->isEnabled();
        Select(d, 0);
        // The top row of two can only move down.
        upAtTop = FindControl<QPushButton>(d, CServerGroupDlg::IDC_UP)->isEnabled();
        downAtTop = FindControl<QPushButton>(d, CServerGroupDlg::IDC_DOWN)->isEnabled();
        EXPECT_EQ(d->findChild<QLineEdit*>(QString::number(CServerGroupDlg::IDC_SERVER))->text(), QStringLiteral("srv1"));
        EXPECT_EQ(d->findChild<QLineEdit*>(QString::number(CServerGroupDlg::IDC_PORT))->text(), QStringLiteral("6668"));
        Select(d, 1);
        // The entry "plain" has no port part, which shows as 0 and must also replace the 6668 of
        // the row before.
        EXPECT_EQ(d->findChild<QLineEdit*>(QString::number(CServerGroupDlg::IDC_PORT))->text(), QStringLiteral("0"));
        // RunDialog starts with rotation off, so one click must come back as TRUE.
        d->findChild<QCheckBox*>(QString::number(CServerGroupDlg::IDC_ROTATE))->click();
    });
    EXPECT_TRUE(server.isEmpty());
    EXPECT_TRUE(port.isEmpty());
    EXPECT_FALSE(overwriteBefore);
    EXPECT_FALSE(upAtTop);
    EXPECT_TRUE(downAtTop);
    EXPECT_EQ(r.rotate, TRUE);
}

TEST(ServerGroupDlg, ImportAddsTheServersOfASettingFileOnce)
{
    ScopedVeloraHome home;
    QTemporaryDir dir;
    // The setting file functions take a Shift JIS path, while the file dialog further down gets
    // the same file as a QString.
    const std::string path = QStringToSjis(dir.filePath(QStringLiteral("net.vel")));
    {
        CSetting s;
        s.Name = "net";
        // The main host is stored apart from ServerList, yet the import has to bring in both.
        s.HostName = "main.example";
        s.Port = 6667;
        for (const char* e : {"one.example:6660", "two.example:6661", "three.example:6662"})
            s.ServerList.push_back(e);
        ASSERT_TRUE(s.WriteFile(path));
    }
    // A section after a gap is not read.
    ASSERT_TRUE(WritePrivateProfileString("Server4", "ServerName", "late.example", path));
    ASSERT_TRUE(WritePrivateProfileString("Server4", "Port", "6664", path));
    // Answers the file dialog each time one opens. QFileDialog's accept is protected, so it is
    // called by name through the meta-object.
    CDialogWatcher<QFileDialog> files([&](QFileDialog* f) {
        f->selectFile(dir.filePath(QStringLiteral("net.vel")));
        QMetaObject::invokeMethod(f, "accept");
    });
    // The second import finds every entry present already.
    Result r = RunDialog(CServerList(), "", "", [&](CServerGroupDlg* d) {
        Click(d, CServerGroupDlg::IDC_IMPORT);
        Click(d, CServerGroupDlg::IDC_IMPORT);
    });
    // The file dialog opened both times, so the unchanged list comes from refusing duplicates and
    // not from a second import that never ran.
    EXPECT_EQ(files.Count(), 2);
    QStringList got;
    for (const std::string& e : r.list)
        got << QString::fromStdString(e);
    // The main host comes first, then the list in its stored order, and late.example is absent.
    EXPECT_EQ(got, (QStringList{"main.example:6667", "one.example:6660", "two.example:6661", "three.example:6662"}));
}

} // namespace
