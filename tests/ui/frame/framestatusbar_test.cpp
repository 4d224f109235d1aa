// The clock pane's text form and the status bar's window menu opening on a right click.
#include <QContextMenuEvent>
#include <QApplication>
#include <gtest/gtest.h>

#include "ui/frame/framestatusbar.h"

namespace {

// Leftover seconds are dropped, so 5 h 7 min 59 s reads 05:07. Hours pad to two digits and run
// past 24, up to 999:59; from 1000 hours the text stays at 999:99, and a negative span counts as
// zero.
TEST(ClockPane, LocalTimeThenTheTimeSinceTheStart)
{
    std::tm local{};
    local.tm_hour = 12;
    local.tm_min = 34;
    struct Case
    {
        long long seconds;
        const char* text;
    } cases[] = {
        {0, "12:34(00:00)"},
        {5 * 3600 + 7 * 60 + 59, "12:34(05:07)"},
        {99 * 3600 + 59 * 60, "12:34(99:59)"},
        {123 * 3600 + 7 * 60, "12:34(123:07)"},
        {999 * 3600 + 59 * 60, "12:34(999:59)"},
        {1000 * 3600, "12:34(999:99)"},
        {-5, "12:34(00:00)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatClockPane(local, c.seconds), c.text) << c.seconds;
}

TEST(FrameStatusBar, SixPanesWithTheirDefaultsAndARightClickAsksForTheMenu)
{
    CFrameStatusBar bar;
    EXPECT_EQ(bar.PaneCount(), 6);
    EXPECT_EQ(bar.GetPaneText(ID_INDICATOR_AWAY), QStringLiteral("AWAY"));
    // This starting text has three hour digits, unlike the 00:00 that FormatClockPane gives for
    // zero seconds.
    EXPECT_EQ(bar.GetPaneText(ID_INDICATOR_CLOCK), QStringLiteral("00:00(000:00)"));
    int asked = 0;
    QObject::connect(&bar, &CFrameStatusBar::contextMenuAt, [&](const QPoint&) { ++asked; });
    bar.show();
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), bar.mapToGlobal(QPoint(5, 5)));
    // sendEvent delivers before it returns, so the count can be checked without running the event
    // loop.
    QApplication::sendEvent(&bar, &click);
    EXPECT_EQ(asked, 1);
}

} // namespace
