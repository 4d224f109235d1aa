// The splitters: the last pane keeps its size, the first takes the difference, and a drag by
// the user becomes the size that is kept.
#include <QApplication>
#include <QMouseEvent>
#include <QSplitterHandle>
#include <gtest/gtest.h>
#include <vector>

#include "tests/testutil.h"
#include "tests/ui/frame/splitterdrag.h"
#include "ui/frame/layoutsplitter.h"

namespace {

TEST(SplitterRows, LastRowKeepsItsIdealSizeAndTheFirstTakesTheRest)
{
    struct Case
    {
        int available;
        int firstIdeal, lastIdeal, lastMin;
        int gap, border2;
        int first, last;
    } cases[] = {
        {500, 10, 150, 0, 6, 0, 344, 150},  // room for both
        {500, 10, 150, 0, 7, 2, 345, 150},  // a pane reaching under the bar gets the border back
        {100, 10, 150, 0, 6, 0, 0, 100},    // the last row takes what there is
        {-20, 10, 150, 0, 6, 0, 0, 0},      // a negative size counts as 0
        {500, 10, 40, 60, 6, 0, 494, 0},    // an ideal below the minimum becomes 0
        {154, 10, 150, 0, 6, 0, 4, 150},    // less than a bar is left: the first keeps it
    };
    for (const Case& c : cases) {
        std::vector<CSplitterRowInfo> rows(2);
        rows[0].nIdealSize = c.firstIdeal;
        rows[1].nIdealSize = c.lastIdeal;
        rows[1].nMinSize = c.lastMin;
        DistributeSplitterRows(c.available, rows, c.gap, c.border2);
        EXPECT_EQ(rows[0].nCurSize, c.first) << c.available << " " << c.lastIdeal;
        EXPECT_EQ(rows[1].nCurSize, c.last) << c.available << " " << c.lastIdeal;
    }
}

TEST(LayoutSplitter, ResizeKeepsTheLastPaneAndADragBecomesTheKeptSize)
{
    CLayoutSplitterWnd s(2, 1);
    s.SetPane(0, 0, new QWidget);
    s.SetPane(1, 0, new QWidget);
    s.SetRowInfo(0, 200, 0);
    s.SetRowInfo(1, 100, 0);
    s.resize(300, 400);
    s.show();
    ASSERT_TRUE(PumpUntil([&] { return s.isVisible(); }));
    int cur = 0, min = 0;
    s.GetRowInfo(1, cur, min);
    EXPECT_EQ(cur, 100);
    s.GetRowInfo(0, cur, min);
    EXPECT_EQ(cur, 400 - 100 - s.handleWidth());

    s.resize(300, 600);
    ASSERT_TRUE(PumpUntil([&] { return s.height() == 600; }));
    s.GetRowInfo(1, cur, min);
    EXPECT_EQ(cur, 100);

    DragBar(&s, -50);
    s.GetRowInfo(1, cur, min);
    ASSERT_EQ(cur, 150);
    s.resize(300, 450);
    ASSERT_TRUE(PumpUntil([&] { return s.height() == 450; }));
    s.GetRowInfo(1, cur, min);
    EXPECT_EQ(cur, 150);
    s.GetRowInfo(0, cur, min);
    EXPECT_EQ(cur, 450 - 150 - s.handleWidth());
}

} // namespace
