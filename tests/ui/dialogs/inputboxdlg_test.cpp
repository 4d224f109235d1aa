// The input box: its prompt, the initial text selected, typed text back on OK, nothing on
// cancel; its edit takes a dropped file's path and keeps the input method closed when asked.
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include "platform/sjis.h"
#include "platform/wintypes.h"
#include "tests/app/apptestutil.h"
#include "tests/testutil.h"
#include "ui/dialogs/inputboxdlg.h"

namespace {

// Runs a modal input box and its edit with synthetic events. DoModal does not return until the
// dialog ends, so each dialog test sets up a CDialogWatcher first; its callback plays the user
// inside that call, and the test body checks the outcome afterwards. What the callback sees is
// copied into locals captured by reference. The drop test opens no dialog and sends drag events
// straight to a CDropEdit.
TEST(InputBoxDlgTest, ShowsPromptAndSelectedTextAndReturnsWhatWasTyped)
{
    QString prompt;
    bool selected = false;
    bool focused = false;
    CDialogWatcher<CInputBoxDlg> watcher([&](CInputBoxDlg* d) {
        prompt = d->PromptLabel()->text();
        selected = d->m_edit.selectedText() == QStringLiteral("古い名前");
        focused = d->focusWidget() == &d->m_edit;
        // Typing replaces the selected initial text.
        QTest::keyClicks(&d->m_edit, QStringLiteral("bob"));
        // keyClicks makes key events for plain Latin characters, so the kana go in through
        // insert(), at the cursor right after "bob".
        d->m_edit.insert(QStringLiteral("さん"));
        QTest::keyClick(&d->m_edit, Qt::Key_Return);
    });
    CInputBoxDlg dlg;
    // The dialog's string members hold Shift-JIS bytes while its widgets hold QString, hence the
    // conversions on the way in and in the checks.
    dlg.m_strPrompt = Utf8ToSjis("誰に送りますか？");
    dlg.m_strText = Utf8ToSjis("古い名前");
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(watcher.Count(), 1);
    EXPECT_EQ(prompt, QStringLiteral("誰に送りますか？"));
    EXPECT_TRUE(selected);
    EXPECT_TRUE(focused);
    EXPECT_EQ(dlg.m_strText, Utf8ToSjis("bobさん"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("入力"));
}

TEST(InputBoxDlgTest, CancelAndEscapeLeaveTheText)
{
    for (bool escape : {false, true}) {
        CDialogWatcher<CInputBoxDlg> watcher([&](CInputBoxDlg* d) {
            QTest::keyClicks(&d->m_edit, QStringLiteral("typed"));
            if (escape)
                QTest::keyClick(&d->m_edit, Qt::Key_Escape);
            else
                QTest::mouseClick(d->CancelButton(), Qt::LeftButton);
        });
        CInputBoxDlg dlg;
        dlg.m_strText = "kept";
        EXPECT_EQ(dlg.DoModal(), IDCANCEL) << escape;
        // The typed text reached the edit, but m_strText must not take it over unless the dialog
        // ends with OK.
        EXPECT_EQ(dlg.m_strText, "kept") << escape;
    }
}

TEST(InputBoxDlgTest, ImeSwitchClosesTheInputMethodOnlyWhileFocused)
{
    for (int imeOff : {0, 1}) {
        // Starts as true, so with imeOff 1 the check can pass only if the callback ran and read
        // false.
        bool enabledInside = true;
        CDialogWatcher<CInputBoxDlg> watcher([&](CInputBoxDlg* d) {
            d->activateWindow();
            // Focus arrives through the event loop, and the switch happens on focus; reading the
            // attribute earlier would show the state from before it.
            PumpUntil([&] { return d->m_edit.hasFocus(); }, 2000);
            enabledInside = d->m_edit.testAttribute(Qt::WA_InputMethodEnabled);
            d->reject();
        });
        CInputBoxDlg dlg;
        dlg.m_bImeOff = imeOff;
        dlg.DoModal();
        EXPECT_EQ(dlg.m_edit.m_bImeOff, imeOff);
        EXPECT_EQ(enabledInside, imeOff == 0) << imeOff;
        // Focus gone: the state found on focus is back.
        dlg.m_edit.clearFocus();
        QApplication::processEvents();
        EXPECT_TRUE(dlg.m_edit.testAttribute(Qt::WA_InputMethodEnabled)) << imeOff;
    }
}

TEST(DropEditTest, DroppedFileReplacesTheSelectionAndCanBeUndone)
{
    CDropEdit edit;
    edit.setText(QStringLiteral("send REPLACE now"));
    // "send " is 5 characters, so start 5 and length 7 cover exactly "REPLACE".
    edit.setSelection(5, 7);
    edit.show();
    QMimeData data;
    // Quotes, "$", parentheses and a space must all arrive unchanged: the path goes in as it is,
    // with no quoting added.
    const QString path = QStringLiteral("/tmp/x' $f(y) '.txt");
    // Two files are dropped, but the expected text holds the first path only.
    data.setUrls({QUrl::fromLocalFile(path), QUrl::fromLocalFile(QStringLiteral("/tmp/second"))});
    const QPoint at = edit.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &drop);
    EXPECT_EQ(edit.text(), QStringLiteral("send ") + path + QStringLiteral(" now"));
    // A single undo must bring back the selected word and take out the path, so the replacement
    // has to be one undo step.
    edit.undo();
    EXPECT_EQ(edit.text(), QStringLiteral("send REPLACE now"));
}

} // namespace
