// The service list dialog driven as a person would: the list as started, moving rows, adding a
// file whose service name is taken, editing into another row's file, a new file, and Cancel.
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "platform/sjis.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "script/scriptfile.h"
#include "tests/app/apptestutil.h"
#include "tests/testutil.h"
#include "ui/dialogs/inputboxdlg.h"
#include "ui/script/scripteditdlg.h"
#include "ui/script/servicelistdlg.h"

namespace {

// Drives the service list dialog and the editor, file, input and message boxes it opens, then
// compares rows, saved lists and files on disk. The fixture writes the script files into a scoped
// home and answers message boxes by itself, keeping their texts. Run blocks until its act callback
// has ended the dialog. A click that opens a further dialog blocks in the same way, so the
// watchers for those must exist before Run is called.
void Click(QWidget* dialog, int id)
{
    dialog->findChild<QPushButton*>(QString::number(id))->click();
}

// Member order matters here: the file members are written by their initialisers, so home has to be
// built before them, and messages before the watcher that fills it.
class ServiceListTest : public ::testing::Test
{
protected:
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = home.str() + "/" + name;
        EXPECT_TRUE(WriteTextFile(path, text));
        return path;
    }
    std::string Read(const std::string& path)
    {
        std::string text;
        ReadTextFile(path, text);
        return text;
    }
    // Runs the dialog; act drives it while it is shown and ends it.
    int Run(CServiceListDlg& dlg, std::function<void(CServiceListDlg*)> act)
    {
        // The dialog is modal, so act must finish by clicking OK or Cancel; otherwise DoModal
        // would not return.
        CDialogWatcher<CServiceListDlg> watcher([&](CServiceListDlg* d) { act(d); });
        return dlg.DoModal();
    }
    // One string for each row in list order, with "+" for checked and "-" for unchecked, so a
    // single comparison covers order and state.
    QStringList Rows(CServiceListDlg* d)
    {
        QStringList rows;
        auto* list = d->findChild<QListWidget*>(QString::number(CServiceListDlg::IDC_LIST));
        for (int i = 0; i < list->count(); ++i)
            rows << list->item(i)->text() + (list->item(i)->checkState() == Qt::Checked ? "+" : "-");
        return rows;
    }
    std::vector<std::string> messages;
    CDialogWatcher<QMessageBox> boxes{[this](QMessageBox* b) {
        messages.push_back(QStringToSjis(b->text()));
        // Prefers OK and otherwise takes Yes, so a box must offer one of the two; button() gives
        // null for a missing one.
        b->button(b->standardButtons() & QMessageBox::Ok ? QMessageBox::Ok : QMessageBox::Yes)->click();
    }};
    ScopedVeloraHome home;
    std::string a = Write("a.vsf", "/Service A\r\n{\r\n/Function\r\n{\r\n}\r\n}\r\n");
    std::string b = Write("b.vsf", "/Service B\r\n{\r\n/Event\r\n{\r\n}\r\n}\r\n");
    std::string bad = Write("bad.vsf", "no header\r\n");
};

TEST_F(ServiceListTest, StartsFromReadableFilesAndMovesRows)
{
    CServiceListDlg dlg(nullptr);
    // bad.vsf has no service header and gets no row. States pair with files by index, so its "on"
    // must vanish with it: B keeps the "OFF", which is read without regard to case.
    dlg.m_files = {a, bad, b};
    dlg.m_states = {"on", "on", "OFF"};
    QStringList start, afterUp, afterDownAtEnd;
    ASSERT_EQ(Run(dlg, [&](CServiceListDlg* d) {
                  start = Rows(d);
                  Click(d, CServiceListDlg::IDC_UP); // the first row cannot go up
                  auto* list = d->findChild<QListWidget*>(QString::number(CServiceListDlg::IDC_LIST));
                  list->setCurrentRow(1);
                  Click(d, CServiceListDlg::IDC_UP);
                  afterUp = Rows(d);
                  // The selection follows the moved row. B is now first and still current, so this
                  // does nothing; had the selection stayed on row 1, A would move back up.
                  Click(d, CServiceListDlg::IDC_UP);
                  list->setCurrentRow(1);
                  Click(d, CServiceListDlg::IDC_DOWN); // the last row cannot go down
                  list->item(0)->setCheckState(Qt::Unchecked);
                  afterDownAtEnd = Rows(d);
                  Click(d, 1);
              }),
              IDOK);
    EXPECT_EQ(start, (QStringList{"A+", "B-"}));
    EXPECT_EQ(afterUp, (QStringList{"B-", "A+"}));
    EXPECT_EQ(afterDownAtEnd, (QStringList{"B-", "A+"}));
    // OK writes the rows back in their new order, without the unreadable file and with the states
    // in lower case.
    EXPECT_EQ(dlg.m_files, (CStringList{b, a}));
    EXPECT_EQ(dlg.m_states, (CStringList{"off", "on"}));
}

TEST_F(ServiceListTest, AddingATakenServiceNameRenamesTheFile)
{
    // A different path that declares the same service as a.vsf, so the name clashes but the file
    // does not.
    const std::string c = Write("c.vsf", "/Service A\r\n{\r\n}\r\n");
    CDialogWatcher<CInputBoxDlg> name([](CInputBoxDlg* box) {
        box->m_edit.setText(QStringLiteral("C2"));
        box->OkButton()->click();
    });
    std::string chosen;
    CDialogWatcher<QFileDialog> files([&](QFileDialog* f) {
        // chosen is captured by reference and read when the dialog opens, so it has to be set
        // before each click on Add.
        f->selectFile(QString::fromStdString(chosen));
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(f, "accept");
    });
    CServiceListDlg dlg(nullptr);
    dlg.m_files = {a};
    dlg.m_states = {"off"};
    QStringList rows;
    Run(dlg, [&](CServiceListDlg* d) {
        // Adding a again ends at the message that the file is listed. Adding c passes that check,
        // meets the taken name A and goes on to the input box.
        chosen = a;
        Click(d, CServiceListDlg::IDC_ADD);
        chosen = c;
        Click(d, CServiceListDlg::IDC_ADD);
        rows = Rows(d);
        Click(d, 1);
    });
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], LoadString(IDS_FILE_ALREADY_LISTED));
    EXPECT_EQ(messages[1], LoadString(IDS_SAME_SERVICE));
    // The added file goes in at the top and checked, while A keeps its state.
    EXPECT_EQ(rows, (QStringList{"C2+", "A-"}));
    // The new name is written into the file itself. Twelve characters reach the carriage return,
    // so a longer name beginning with C2 would not match.
    EXPECT_EQ(Read(c).substr(0, 12), "/Service C2\r");
    EXPECT_EQ(dlg.m_files, (CStringList{c, a}));
}

TEST_F(ServiceListTest, EditingIntoAnotherRowsFileIsRefusedAndCancelKeepsTheWrittenFile)
{
    int passes = 0;
    CDialogWatcher<CScriptEditDlg> editor([&](CScriptEditDlg* e) {
        auto* path = e->findChild<QLineEdit*>(QString::number(CScriptEditDlg::IDC_PATH));
        auto* body = e->findChild<QPlainTextEdit*>(QString::number(CScriptEditDlg::IDC_BODY));
        // The refused path brings the editor up again, so the handler runs twice: pass 0 tries b's
        // path, pass 1 goes back to a with a new body.
        if (passes++ == 0)
            path->setText(QString::fromStdString(b)); // another row's file
        else {
            path->setText(QString::fromStdString(a));
            body->setPlainText(QStringLiteral("/Function\n{\n/hi\n{\n}\n}"));
        }
        Click(e, 1);
    });
    CServiceListDlg dlg(nullptr);
    dlg.m_files = {a, b};
    dlg.m_states = {"on", "on"};
    EXPECT_EQ(Run(dlg, [&](CServiceListDlg* d) {
                  d->findChild<QListWidget*>(QString::number(CServiceListDlg::IDC_LIST))->setCurrentRow(0);
                  Click(d, CServiceListDlg::IDC_EDIT);
                  // Id 2 is Cancel, which ends the list dialog after the editor has already saved.
                  Click(d, 2);
              }),
              IDCANCEL);
    EXPECT_EQ(passes, 2);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], LoadString(IDS_FILE_ALREADY_LISTED));
    // Cancel drops the list changes but does not undo the write. The body is wrapped in the
    // service block, line ends become CR LF, and an empty /Var block is added.
    EXPECT_EQ(Read(a), "/Service A\r\n{\r\n/Function\r\n{\r\n/hi\r\n{\r\n}\r\n}\r\n}\r\n/Var\r\n{\r\n\r\n}");
}

TEST_F(ServiceListTest, ANewFileEscapesItsVariableLines)
{
    std::string startName, startBody;
    CDialogWatcher<CScriptEditDlg> editor([&](CScriptEditDlg* e) {
        // The proposed name and body are read before the fields are overwritten.
        startName = QStringToSjis(e->findChild<QLineEdit*>(QString::number(CScriptEditDlg::IDC_NAME))->text());
        startBody = QStringToSjis(e->findChild<QPlainTextEdit*>(QString::number(CScriptEditDlg::IDC_BODY))->toPlainText());
        e->findChild<QLineEdit*>(QString::number(CScriptEditDlg::IDC_NAME))->setText(QStringLiteral("N"));
        e->findChild<QPlainTextEdit*>(QString::number(CScriptEditDlg::IDC_VARS))->setPlainText(QStringLiteral("%v {x}"));
        Click(e, 1);
    });
    CServiceListDlg dlg(nullptr);
    Run(dlg, [&](CServiceListDlg* d) {
        Click(d, CServiceListDlg::IDC_NEW);
        Click(d, 1);
    });
    EXPECT_EQ(startName, LoadString(IDS_NEW_SERVICE));
    EXPECT_EQ(startBody.substr(0, 10), "/Function\n");
    // Must hold before front() is used below, as the file list would be empty if the new service
    // had not been added.
    ASSERT_EQ(dlg.m_names, (CStringList{"N"}));
    const std::string text = Read(dlg.m_files.front());
    EXPECT_EQ(dlg.m_files.front(), home.str() + "/newfile.vsf");
    // Braces delimit blocks in these files, so a bare one in a variable line could end /Var early:
    // "%v {x}" is stored as "%v \{x\}".
    EXPECT_NE(text.find("/Var\r\n{\r\n%v \\{x\\}\r\n}"), std::string::npos) << text;
}

} // namespace
