// The paste question: the two reshaping buttons, the end at once for one line, and OK's text.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "platform/sjis.h"
#include "platform/wintypes.h"
#include "tests/app/apptestutil.h"
#include "ui/dialogs/pasteconfirmdlg.h"

namespace {

// Checks the two reshaping functions on Shift-JIS strings, then the paste dialog whose buttons do
// the same to the clipboard's text. The dialog takes its text from the clipboard, so each test or
// case fills that first; it is shared by the whole application, and old contents would leak into
// the next case. A watcher set up before DoModal presses the buttons, or counts dialogs that
// should not appear. The edit shows line breaks as LF, while m_strText returns them as CR LF.
struct Reshape
{
    const char* name;
    std::string in;
    std::string trimmed;
    std::string quoted; // with ">"
};

TEST(PasteReshapeTest, TrimAndQuoteByTable)
{
    const std::string kanji = Utf8ToSjis("表示"); // 0x95 0x5C: a trail byte that reads as "\"
    // The two functions treat empty lines differently. Trimming drops a blank line anywhere but
    // keeps the last line's break: "a\r\n   \r\nb\r\n" gives "a\r\nb\r\n". Quoting keeps blank
    // lines in the middle, marked like the others, but drops the breaks at the end: "a\r\n\r\n"
    // gives ">a".
    const Reshape cases[] = {
        {"three lines: blanks, empty, tab", "  one\r\n\r\n\tthree", "one\r\nthree", ">  one\r\n>\tthree"},
        {"a line of blanks goes", "a\r\n   \r\nb\r\n", "a\r\nb\r\n", ">a\r\n>   \r\n>b"},
        {"no line break at all", "  x", "x", ">  x"},
        {"ends on an empty line", "a\r\n\r\n", "a\r\n", ">a"},
        {"only breaks", "\r\n\r\n", "", ""},
        {"Shift-JIS bytes stay whole", " " + kanji + "\r\n\t" + kanji, kanji + "\r\n" + kanji,
         "> " + kanji + "\r\n>\t" + kanji},
        {"inner blanks stay", "a  b\r\n c d", "a  b\r\nc d", ">a  b\r\n> c d"},
    };
    for (const Reshape& c : cases) {
        EXPECT_EQ(RemoveLeadingBlanks(c.in), c.trimmed) << c.name;
        EXPECT_EQ(AddQuoteMarks(c.in, ">"), c.quoted) << c.name;
    }
    // The mark may be longer than one byte and end in a blank; it goes before each line whole.
    EXPECT_EQ(AddQuoteMarks("a\r\nb", Utf8ToSjis("＞ ")), Utf8ToSjis("＞ a\r\n＞ b"));
}

TEST(PasteConfirmDlgTest, OneLineNoConfirmOrNoTextEndsAtOnceWithOk)
{
    struct Case
    {
        const char* name;
        std::function<void()> fill; // what is on the clipboard
        int confirm;
        std::string text;
    };
    // Returns a function that sets the clipboard later, when the case runs. Only the pointer is
    // captured, which is enough because the texts are string literals.
    const auto text = [](const char* t) { return [t] { QApplication::clipboard()->setText(QString::fromUtf8(t)); }; };
    const Case cases[] = {
        {"one line", text("just one line"), 1, "just one line"},
        // Inside, lines end in CR LF whatever the clipboard used.
        {"no question asked", text("first\nsecond"), 0, "first\r\nsecond"},
        {"empty clipboard", [] { QApplication::clipboard()->clear(); }, 1, ""},
        {"an empty text", text(""), 1, ""},
        {"no text, only a picture",
         [] {
             auto* data = new QMimeData;
             data->setImageData(QImage(4, 4, QImage::Format_RGB32));
             QApplication::clipboard()->setMimeData(data);
         },
         1, ""},
    };
    // Should a dialog appear after all, it is rejected: DoModal then returns IDCANCEL and the
    // count rises, instead of the test waiting for a user.
    CDialogWatcher<CPasteConfirmDlg> watcher([](CPasteConfirmDlg* d) { d->reject(); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.fill();
        CPasteConfirmDlg dlg;
        dlg.m_bConfirm = c.confirm;
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.m_strText, c.text);
    }
    EXPECT_EQ(watcher.Count(), 0);
}

TEST(PasteConfirmDlgTest, ButtonsReshapeTheShownTextUndoablyAndOkReturnsIt)
{
    QApplication::clipboard()->setText(QStringLiteral("  こんにちは\n\n\tworld\n"));
    std::string shownBefore;
    std::string afterTrim;
    std::string afterUndo;
    CDialogWatcher<CPasteConfirmDlg> watcher([&](CPasteConfirmDlg* d) {
        shownBefore = QStringToSjis(d->m_edit.toPlainText());
        QTest::mouseClick(d->TrimButton(), Qt::LeftButton);
        afterTrim = QStringToSjis(d->m_edit.toPlainText());
        QTest::keySequence(&d->m_edit, QKeySequence::Undo);
        afterUndo = QStringToSjis(d->m_edit.toPlainText());
        // Redo brings the trimmed text back, so that quoting works on it; without this step the
        // first line would come back with its two leading blanks after the mark.
        QTest::keySequence(&d->m_edit, QKeySequence::Redo);
        d->QuoteEdit()->setText(QStringLiteral("| "));
        QTest::mouseClick(d->QuoteButton(), Qt::LeftButton);
        QTest::mouseClick(d->OkButton(), Qt::LeftButton);
    });
    CPasteConfirmDlg dlg;
    dlg.m_bConfirm = 1;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(watcher.Count(), 1);
    EXPECT_EQ(shownBefore, Utf8ToSjis("  こんにちは\n\n\tworld\n"));
    EXPECT_EQ(afterTrim, Utf8ToSjis("こんにちは\nworld\n"));
    EXPECT_EQ(afterUndo, shownBefore);
    // The trimmed text still ended in a line break; quoting removed it, so no lone "| " follows
    // "world".
    EXPECT_EQ(dlg.m_strText, Utf8ToSjis("| こんにちは\r\n| world"));
    EXPECT_EQ(dlg.m_strQuote, "| ");
}

TEST(PasteConfirmDlgTest, CancelReturnsCancel)
{
    // Two lines are needed here, as a single line would end with OK before Cancel could be
    // pressed.
    QApplication::clipboard()->setText(QStringLiteral("a\nb"));
    CDialogWatcher<CPasteConfirmDlg> watcher([](CPasteConfirmDlg* d) { QTest::mouseClick(d->CancelButton(), Qt::LeftButton); });
    CPasteConfirmDlg dlg;
    dlg.m_bConfirm = 1;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(watcher.Count(), 1);
}

} // namespace
