// The colour button's picture and colour choice, and the exit question's three answers.
#include <QApplication>
#include <QColorDialog>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include "document/docframe.h"
#include "tests/app/apptestutil.h"
#include "tests/testutil.h"
#include "ui/dialogs/colorbutton.h"
#include "ui/dialogs/dialogutil.h"
#include "ui/dialogs/exitconfirmdlg.h"

namespace {

// Checks the colour button by single pixels of a grabbed picture, then its colour choice and the
// exit question through their modal dialogs. The fixture shows one button of fixed size and known
// colour, and the pixel positions are worked out from that size. Where a dialog is expected, a
// CDialogWatcher is set up first, because the click or exec that opens the dialog does not return
// until the watcher has answered it.
constexpr int W = 40, H = 24;
const QRgb kWhite = qRgb(255, 255, 255), kBlack = qRgb(0, 0, 0), kGrey = qRgb(0x80, 0x80, 0x80);

// Converted to RGB32 so that pixel() gives an opaque value, directly comparable with qRgb()
// whatever format the grab had.
QImage Picture(CColorButton& b)
{
    return b.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Held down by the mouse: a release over it would open the colour dialog.
void Press(CColorButton& b, bool down)
{
    const QPointF at(W / 2, H / 2);
    if (down) {
        QMouseEvent e(QEvent::MouseButtonPress, at, b.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&b, &e);
    } else {
        // Lets the button up without a click, so no colour dialog opens.
        b.setDown(false);
    }
}

class ColorButtonTest : public ::testing::Test
{
protected:
    ColorButtonTest()
    {
        button.resize(W, H);
        button.m_crColor = 0x00336699; // red 0x99, green 0x66, blue 0x33
        button.show();
    }
    CColorButton button;
};

TEST_F(ColorButtonTest, RaisedPressedAndDisabledPicturesFollowThePens)
{
    const QRgb swatch = qRgb(0x99, 0x66, 0x33);
    struct Case
    {
        const char* state;
        int shift;       // pressed: the swatch moves one pixel right and down
        QRgb outline;    // the pen drawn last
        bool hasSwatch;
    } cases[] = {{"raised", 0, kWhite, true}, {"pressed", 1, kBlack, true}, {"disabled", 0, kWhite, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // The one button serves all cases, so the enabled state is set each time.
        button.setEnabled(std::string(c.state) != "disabled");
        if (c.shift)
            Press(button, true);
        const QImage img = Picture(button);
        if (c.shift) {
            EXPECT_TRUE(button.isDown());
            // Sunk: shadow on the left and top edge, light on the right and bottom.
            EXPECT_EQ(img.pixel(0, H / 2), kGrey);
            EXPECT_EQ(img.pixel(W / 2, 0), kGrey);
            EXPECT_EQ(img.pixel(W - 1, H / 2), kWhite);
            EXPECT_EQ(img.pixel(W / 2, H - 1), kWhite);
            EXPECT_EQ(img.pixel(1, H / 2), kBlack);
        } else {
            // Raised: dark outermost bottom and right, shadow inside them, light top and left.
            EXPECT_EQ(img.pixel(W / 2, H - 1), kBlack);
            EXPECT_EQ(img.pixel(W - 1, H / 2), kBlack);
            EXPECT_EQ(img.pixel(W / 2, H - 2), kGrey);
            EXPECT_EQ(img.pixel(W - 2, H / 2), kGrey);
            EXPECT_EQ(img.pixel(1, H / 2), kWhite);
            EXPECT_EQ(img.pixel(W / 2, 1), kWhite);
        }
        // The swatch's outline: 5, 4 to 34, 19 when raised and 6, 5 to 35, 20 when pressed.
        const int L = 5 + c.shift, T = 4 + c.shift, R = W - 6 + c.shift, B = H - 5 + c.shift;
        if (c.hasSwatch) {
            // All four corners carry the outline, which pins both the size and the shift. The next
            // four checks look one pixel inside it, where the swatch must be, and one pixel
            // outside it, where it must not.
            for (QPoint corner : {QPoint(L, T), QPoint(R, T), QPoint(L, B), QPoint(R, B)})
                EXPECT_EQ(img.pixel(corner), c.outline) << corner.x() << "," << corner.y();
            EXPECT_EQ(img.pixel(L + 1, T + 1), swatch);
            EXPECT_EQ(img.pixel(R - 1, B - 1), swatch);
            EXPECT_NE(img.pixel(L - 1, T + 1), swatch);
            EXPECT_NE(img.pixel(R + 1, B - 1), swatch);
        } else {
            // Disabled, the swatch colour is missing even in the middle, and the corner where the
            // raised outline would start is not white.
            EXPECT_NE(img.pixel(W / 2, H / 2), swatch);
            EXPECT_NE(img.pixel(L, T), kWhite);
        }
        // The button must be up again before the next case takes its picture.
        if (c.shift)
            Press(button, false);
    }
}

TEST_F(ColorButtonTest, FocusFrameIsEverySecondPixel)
{
    button.setFocus();
    // Focus may arrive only as the event loop runs; a picture taken before that could lack the
    // frame.
    ASSERT_TRUE(PumpUntil([&] { return button.hasFocus(); }));
    const QImage img = Picture(button);
    // Neighbours are compared in both directions: x 3 and 4 along row 2, y 5 and 6 down column 3.
    EXPECT_EQ(img.pixel(3, 2), kBlack);
    EXPECT_NE(img.pixel(4, 2), kBlack);
    EXPECT_EQ(img.pixel(5, 3), kBlack);
    EXPECT_EQ(img.pixel(3, 5), kBlack);
    EXPECT_NE(img.pixel(3, 6), kBlack);
    EXPECT_EQ(img.pixel(W - 4, 5), kBlack);
}

TEST_F(ColorButtonTest, PickedColourReachesTheBoundIntegerAndCancelKeepsIt)
{
    std::int32_t bound = -1;
    // The button writes through this pointer, so the variable has to outlive the clicks below.
    button.m_pValue = &bound;
    QColor preselected;
    {
        // The inner scope ends this watcher before the second one is made, so each dialog gets one
        // answer.
        CDialogWatcher<QColorDialog> pick([&](QColorDialog* d) {
            preselected = d->currentColor();
            d->setCurrentColor(QColor(0x12, 0x34, 0x56));
            d->accept();
        });
        button.click();
    }
    EXPECT_EQ(preselected, QColor(0x99, 0x66, 0x33));
    // Red is in the lowest byte: 0x12, 0x34, 0x56 is stored as 0x00563412.
    EXPECT_EQ(button.m_crColor, 0x00563412u);
    EXPECT_EQ(bound, 0x00563412);
    {
        CDialogWatcher<QColorDialog> cancel([](QColorDialog* d) {
            d->setCurrentColor(Qt::red);
            d->reject();
        });
        button.click();
    }
    EXPECT_EQ(button.m_crColor, 0x00563412u);
    EXPECT_EQ(bound, 0x00563412);
    // Pixel 7, 6 lies inside the raised swatch, whose outline starts at 5, 4, so the button is
    // painted in the picked colour and not in the cancelled red.
    EXPECT_EQ(Picture(button).pixel(7, 6), qRgb(0x12, 0x34, 0x56));
}

TEST(ExitConfirmDlg, ShowsTheNameAndAnswersWithEachButton)
{
    // The results are written as plain numbers so that a changed id value fails here too.
    struct Case
    {
        int button;
        int result;
    } cases[] = {{IDOK, 1}, {IDC_ICONIFY, 1105}, {IDCANCEL, 2}};
    for (const Case& c : cases) {
        CExitConfirmDlg dlg;
        dlg.m_strName = "freenode";
        QString shown;
        CDialogWatcher<CExitConfirmDlg> watcher([&](CExitConfirmDlg* d) {
            // Read before the click, which ends the dialog.
            shown = FindControl<QLabel>(d, IDC_EXIT_TEXT)->text();
            FindControl<QPushButton>(d, c.button)->click();
        });
        EXPECT_EQ(dlg.exec(), c.result);
        EXPECT_EQ(shown, QString::fromUtf8("freenodeを終了しますか?"));
    }
    // Escape answers as Cancel does.
    CExitConfirmDlg dlg;
    // Escape reaches a QDialog as reject(), whose usual result is 0; the dialog has to answer
    // IDCANCEL, which is 2.
    CDialogWatcher<CExitConfirmDlg> watcher([](CExitConfirmDlg* d) { d->reject(); });
    EXPECT_EQ(dlg.exec(), IDCANCEL);
}

} // namespace
