// The ignore-list editor, driven as a person would: the buttons, the input box, the answers.
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/sjis.h"
#include "prefs/dialogs/ignorelistdlg.h"
#include "res/stringids.h"
#include "settings/setting.h"
#include "tests/app/apptestutil.h"
#include "ui/dialogs/inputboxdlg.h"

namespace {

// Reads the rows as shown on screen. Controls are found by object name, which is their numeric id
// written in decimal.
QStringList Rows(const CIgnoreListDlg* d)
{
    QStringList rows;
    auto* list = d->findChild<QListWidget*>(QString::number(CIgnoreListDlg::IDC_LIST));
    for (int i = 0; list && i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

QPushButton* Button(const QWidget* d, int id)
{
    return d->findChild<QPushButton*>(QString::number(id));
}

// One run of the editor: the list before, a single add or edit, the answer typed into the input
// box, and what must be left after OK.
struct MaskCase
{
    const char* what;
    CStringList before;
    int row;              // -1: add, else edit this row
    const char* answer;   // null: the box is cancelled
    CStringList after;
    int messages;         // IDS_ALREADY_IGNORED boxes shown
};

// Duplicates are compared after the mask is completed and without regard to case. Editing row 0 of
// "abc!*@*", "x!*@*" to "X" gives "X!*@*", which matches row 1 and is refused with a message;
// "ABC" matches only the edited row itself and is taken. Adding a duplicate shows no message.
TEST(IgnoreListDlg, AddAndEditNormaliseTheMaskAndRefuseDuplicates)
{
    const MaskCase cases[] = {
        {"a bare nick gets the rest of the mask", {}, -1, "abc", {"abc!*@*"}, 0},
        {"blanks around are trimmed", {}, -1, "  nick!u@h \t", {"nick!u@h"}, 0},
        {"an empty answer ignores everyone", {}, -1, "", {"!*@*"}, 0},
        {"a mask without ! is taken as a nick", {}, -1, "*@host", {"*@host!*@*"}, 0},
        {"a duplicate in another case is dropped silently", {"abc!*@*"}, -1, "ABC!*@*", {"abc!*@*"}, 0},
        {"a cancelled box adds nothing", {"abc!*@*"}, -1, nullptr, {"abc!*@*"}, 0},
        {"editing to its own text in another case replaces it", {"abc!*@*", "x!*@*"}, 0, "ABC",
         {"ABC!*@*", "x!*@*"}, 0},
        {"editing to another mask is refused", {"abc!*@*", "x!*@*"}, 0, "X", {"abc!*@*", "x!*@*"}, 1},
        {"editing keeps the place in the list", {"a!*@*", "b!*@*", "c!*@*"}, 1, "bee",
         {"a!*@*", "bee!*@*", "c!*@*"}, 0},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.what);
        // DoModal blocks until its dialog closes, so whatever answers the nested boxes has to be
        // in place before the editor opens.
        CDialogWatcher<CInputBoxDlg> box([&](CInputBoxDlg* b) {
            if (!c.answer) {
                b->CancelButton()->click();
                return;
            }
            b->m_edit.setText(QString::fromUtf8(c.answer));
            b->OkButton()->click();
        });
        // Closes the refusal message, which would otherwise hold up the test.
        CDialogWatcher<QMessageBox> messages([](QMessageBox* m) { m->accept(); });
        QStringList shown;
        CDialogWatcher<CIgnoreListDlg> editor([&](CIgnoreListDlg* d) {
            auto* list = d->findChild<QListWidget*>(QString::number(CIgnoreListDlg::IDC_LIST));
            if (c.row >= 0) {
                // The first edit by the button, the others by a double click on the row.
                const QPoint at = list->visualItemRect(list->item(c.row)).center();
                // The row has to be selected first, as the edit button works on the selection.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                if (c.row == 0)
                    Button(d, CIgnoreListDlg::IDC_EDIT)->click();
                else
                    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
            } else {
                Button(d, CIgnoreListDlg::IDC_ADD)->click();
            }
            // Read before OK, while the dialog is open, to compare the visible rows as well as the
            // resulting m_list.
            shown = Rows(d);
            Button(d, IDOK)->click();
        });
        CIgnoreListDlg dlg;
        dlg.m_list = c.before;
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.m_list, c.after);
        QStringList expected;
        for (const std::string& m : c.after)
            expected << QString::fromStdString(m);
        EXPECT_EQ(shown, expected);
        // Exactly one input box in each case: a refused mask does not bring the box up again.
        EXPECT_EQ(box.Count(), 1);
        EXPECT_EQ(messages.Count(), c.messages);
    }
}

TEST(IgnoreListDlg, DeleteAndTheButtonsFollowTheSelection)
{
    CIgnoreListDlg dlg;
    dlg.m_list = {"a!*@*", "b!*@*"};
    dlg.m_strTitle = Utf8ToSjis("無視リストの編集 - net");
    // The flags start at the opposite of what is expected, so the test fails if the handler never
    // runs.
    bool editBefore = true, editAfter = false;
    QString title;
    CDialogWatcher<CIgnoreListDlg> editor([&](CIgnoreListDlg* d) {
        title = d->windowTitle();
        // "Or" before and "and" after: without a selection neither button may be enabled, with one
        // both must be.
        editBefore = Button(d, CIgnoreListDlg::IDC_EDIT)->isEnabled() || Button(d, CIgnoreListDlg::IDC_DELETE)->isEnabled();
        d->findChild<QListWidget*>(QString::number(CIgnoreListDlg::IDC_LIST))->setCurrentRow(0);
        editAfter = Button(d, CIgnoreListDlg::IDC_EDIT)->isEnabled() && Button(d, CIgnoreListDlg::IDC_DELETE)->isEnabled();
        Button(d, CIgnoreListDlg::IDC_DELETE)->click();
        Button(d, IDCANCEL)->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(title, QString::fromUtf8("無視リストの編集 - net"));
    EXPECT_FALSE(editBefore);
    EXPECT_TRUE(editAfter);
    // The deletion is in m_list even though the dialog was cancelled, so a caller must go by
    // DoModal's result before using the list.
    EXPECT_EQ(dlg.m_list, (CStringList{"b!*@*"}));
}

TEST(IgnoreListDlg, ApplyToAllOnlyWhenShown)
{
    for (int show : {1, 0}) {
        SCOPED_TRACE(show);
        CIgnoreListDlg dlg;
        dlg.m_bShowApplyAll = show;
        bool visible = !show;
        CDialogWatcher<CIgnoreListDlg> editor([&](CIgnoreListDlg* d) {
            visible = Button(d, IDC_APPLY_ALL)->isVisible();
            // Called directly, to try the handler even where its button is hidden. When shown, it
            // closes the dialog with IDC_APPLY_ALL; when hidden, it must do nothing, so the dialog
            // is still open and OK ends it.
            d->OnApplyAll();
            if (d->isVisible())
                Button(d, IDOK)->click();
        });
        EXPECT_EQ(dlg.DoModal(), show ? IDC_APPLY_ALL : IDOK);
        EXPECT_EQ(visible, show == 1);
    }
}

TEST(IgnoreListDlg, TheFramesSheetHandsTheMasksBack)
{
    CSetting s;
    s.IgnoreMasks = {"old!*@*"};
    CIgnoreListSheet sheet(nullptr);
    sheet.LoadFrom(s);
    CDialogWatcher<CInputBoxDlg> box([](CInputBoxDlg* b) {
        b->m_edit.setText(QStringLiteral("new"));
        b->OkButton()->click();
    });
    CDialogWatcher<CIgnoreListDlg> editor([](CIgnoreListDlg* d) {
        Button(d, CIgnoreListDlg::IDC_ADD)->click();
        // Ends the dialog with its own result, which the sheet passes on to its caller.
        Button(d, IDC_APPLY_ALL)->click();
    });
    EXPECT_EQ(sheet.DoModal("t"), IDC_APPLY_ALL);
    CSetting other;
    // Storing into a different setting shows that the sheet itself carries the edited masks, the
    // old one first and the new one after it.
    sheet.StoreInto(other);
    EXPECT_EQ(other.IgnoreMasks, (CStringList{"old!*@*", "new!*@*"}));
}

} // namespace
