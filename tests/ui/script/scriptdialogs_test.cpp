// The dialogs of $msgbox, $filedlg and $dirdlg: a script line in a frame's document asks, a
// person answers with the mouse or the keyboard, and the script sees the answer.
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/veloraapp.h"
#include "document/veloradoc.h"
#include "platform/sjis.h"
#include "script/interp/scriptstatus.h"
#include "script/tables/scriptvartable.h"
#include "tests/app/apptestutil.h"
#include "tests/testutil.h"
#include "ui/frame/veloraview.h"

namespace {

// Runs script lines in the first frame's document while a watcher plays the person at the dialog a
// line opens. SetUp must bring the application up and find doc before a test body can run. A test
// sets its watcher first and then calls Answer, which blocks in the dialog's event loop until the
// handler has ended it, and returns what the script stored in %a. What the handler saw of the
// dialog is kept in locals and compared once Answer is back.
class ScriptDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.AddSetting("net", false);
        ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
        // front() on an empty list is undefined, so this stops SetUp first; a fatal failure here
        // also keeps the test body from running with a null doc.
        ASSERT_FALSE(app.m_frameList.empty());
        doc = app.m_frameList.front()->GetActiveDocument();
        ASSERT_NE(doc, nullptr);
    }
    // Runs the line and gives %a. Should a person's keys go astray, the dialog still ends.
    std::string Answer(const std::string& line)
    {
        // ExecuteWithArgs does not return while a dialog is open, so the timer fires from inside
        // the dialog's loop. Being a local, it dies with this call and cannot reject the dialog of
        // a later one.
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, [] {
            if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                open->reject();
        });
        bound.start(10000);
        EXPECT_EQ(doc->ExecuteWithArgs(line, {}, "", nullptr, 0), SCRIPT_OK) << line;
        std::string value;
        // The marker tells a line that never set %a from one that set it to an empty string.
        return doc->GetVarTable().GetVariable("%a", "", value) ? value : "<unset>";
    }

    // Built before app and destroyed after it, so the application lives wholly inside the scoped
    // home.
    ScopedVeloraHome home;
    CTestApp app;
    CVeloraDoc* doc = nullptr;
};

TEST_F(ScriptDialogs, MessageBoxAnswersWithTheButtonClicked)
{
    struct Case
    {
        int type;
        QMessageBox::StandardButton click;
        QMessageBox::StandardButtons shown;
        const char* answer;
    };
    const Case cases[] = {
        {1, QMessageBox::Ok, QMessageBox::Ok, "ok"},
        {2, QMessageBox::No, QMessageBox::Yes | QMessageBox::No, "no"},
        {2, QMessageBox::Yes, QMessageBox::Yes | QMessageBox::No, "yes"},
        {3, QMessageBox::Cancel, QMessageBox::Ok | QMessageBox::Cancel, "cancel"},
        {4, QMessageBox::No, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, "no"},
        {4, QMessageBox::Cancel, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, "cancel"},
    };
    for (const Case& c : cases) {
        QString text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // The box's properties are copied while it is open, and the click comes last because it
        // ends the box.
        CDialogWatcher<QMessageBox> person([&](QMessageBox* box) {
            text = box->text();
            buttons = box->standardButtons();
            icon = box->icon();
            QTest::mouseClick(box->button(c.click), Qt::LeftButton);
        });
        // Script text is Shift-JIS while the box holds Unicode, so the question is converted on
        // the way in and compared as a QString afterwards.
        EXPECT_EQ(Answer("/set %a $msgbox(" + Utf8ToSjis("消しますか") + "," + std::to_string(c.type) + ")"),
                  c.answer)
            << c.type;
        EXPECT_EQ(person.Count(), 1);
        EXPECT_EQ(text, QStringLiteral("消しますか"));
        EXPECT_EQ(buttons, c.shown) << c.type;
        EXPECT_EQ(icon, QMessageBox::Question);
    }
    // No type outside 1 to 4 opens a box.
    CDialogWatcher<QMessageBox> nobody([](QMessageBox* box) { box->reject(); });
    // The call is left unexpanded, so %a receives its literal text.
    EXPECT_EQ(Answer("/set %a $msgbox(x,5)"), "$msgbox(x,5)");
    EXPECT_EQ(nobody.Count(), 0);
}

TEST_F(ScriptDialogs, FileDialogGivesTheTypedName)
{
    const QString file = home.path() + QStringLiteral("/list.txt");
    {
        // The block closes the file before the dialog opens.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QString title;
    CDialogWatcher<QFileDialog> typing([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        // This is the object name inside Qt's own file dialog; a native one has no such child. The
        // ASSERT leaves just the lambda, and the bound in Answer then ends the dialog.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        QTest::keyClicks(name, QStringLiteral("list.txt"));
        // Typing can open the completer's list, which would take the Return meant for the name
        // field.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QTest::keyClick(name, Qt::Key_Return);
    });
    // The bare name typed comes back as a full path under home, in Shift-JIS, and the title loses
    // its outer spaces.
    EXPECT_EQ(Answer("/set %a $filedlg(" + Utf8ToSjis(" 開く ") + ")"), LocalPathToSjis(file.toStdString()));
    EXPECT_EQ(title, QStringLiteral("開く"));
    EXPECT_EQ(typing.Count(), 1);
}

TEST_F(ScriptDialogs, EscapeCancelsTheFileAndFolderDialogs)
{
    // One watcher serves both calls, since $dirdlg opens a QFileDialog too; hence the count of
    // two.
    CDialogWatcher<QFileDialog> person([](QFileDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    EXPECT_EQ(Answer("/set %a $filedlg(t)"), "cancel");
    EXPECT_EQ(Answer("/set %a $dirdlg"), "cancel");
    EXPECT_EQ(person.Count(), 2);
}

} // namespace
