// The text control's store, wrap, trim, find and view state, on a fixed 8/16-pixel grid.
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/sjis.h"
#include "tests/ui/text/fixedmeasurer.h"

namespace {

// Two-byte characters: 日本語 (each 0x93 0xFA and so on), and one whose trail byte is "a".
const std::string kNihon = "\x93\xFA\x96\x7B\x8C\xEA";
const std::string kTrailA = "\x83\x61"; // a katakana whose second byte is 'a'

std::string Line(int n, char c)
{
    return std::string(n, c);
}

TEST(RichTextStore, BreaksTabsAndRuns)
{
    struct Case
    {
        std::string input;
        std::string stored;
        int paragraphs;
    } cases[] = {
        {"a\r\nb", "a\r\nb", 2},
        {"a\nb", "a\r\nb", 2},
        {"a\rb", "a\rb", 1},
        {"a\r", "a\r", 1},
        {"\r\n\r\n", "\r\n\r\n", 3},
    };
    for (const Case& c : cases) {
        CGridText t;
        ASSERT_TRUE(t.Append(c.input));
        EXPECT_EQ(t.Text(), c.stored) << c.input;
        ASSERT_EQ(t.GetParagraphCount(), c.paragraphs) << c.input;
        if (c.paragraphs == 2) {
            EXPECT_EQ(t.GetParagraphLength(0), 1);
            EXPECT_EQ(t.GetParagraphStart(1), 3);
            EXPECT_EQ(t.GetParagraphLength(1), 1);
        }
    }

    CGridText t;
    ASSERT_TRUE(t.Append("\t\tx"));
    const auto& runs = t.GetParagraphs()[0].runs;
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].nFlags, RUN_TAB);
    EXPECT_EQ(runs[0].nLength, 2);
    EXPECT_EQ(runs[0].nWidth, 128); // two stops of 8 x 8 pixels
    EXPECT_EQ(runs[1].nLength, 1);
    ASSERT_TRUE(t.Append("yz"));
    ASSERT_EQ(t.GetParagraphs()[0].runs.size(), 2u);
    EXPECT_EQ(t.GetParagraphs()[0].runs[1].nLength, 3);
    EXPECT_EQ(t.GetParagraphs()[0].runs[1].nWidth, 24);
    EXPECT_EQ(t.GetParagraphs()[0].nWidth, 152);
    // Another colour starts a run; the tab bit does not stick to text after a tab.
    t.SetCurrentColor(RGB(255, 0, 0));
    ASSERT_TRUE(t.Append("r\tq"));
    const auto& more = t.GetParagraphs()[0].runs;
    ASSERT_EQ(more.size(), 5u);
    EXPECT_EQ(more[2].crColor, RGB(255, 0, 0));
    EXPECT_EQ(more[2].bDefaultColor, 0);
    EXPECT_EQ(more[1].bDefaultColor, 1);
    EXPECT_EQ(more[3].nFlags, RUN_TAB);
    EXPECT_EQ(more[4].nFlags, 0);
    EXPECT_EQ(t.GetCurrentFlags() & RUN_TAB, 0);
}

TEST(RichTextStore, LeadByteBeforeTabOrBreakStaysALoneByte)
{
    CGridText t;
    ASSERT_TRUE(t.Append("a\x82\tb\x82\nc"));
    EXPECT_EQ(t.Text(), "a\x82\tb\x82\r\nc");
    ASSERT_EQ(t.GetParagraphCount(), 2);
    const auto& runs = t.GetParagraphs()[0].runs;
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].nLength, 2);
    EXPECT_EQ(runs[1].nFlags, RUN_TAB);
    // A lone lead byte at the end of one append pairs with the next one's first byte.
    CGridText u;
    ASSERT_TRUE(u.Append("ab\x93"));
    EXPECT_EQ(u.GetParagraphs()[0].nWidth, 24);
    ASSERT_TRUE(u.Append("\xFA"));
    EXPECT_EQ(u.GetParagraphs()[0].nWidth, 32);
    EXPECT_EQ(u.GetRows()[0].nWidth, 32);
}

TEST(RichTextStore, GrowsInSteps)
{
    CGridText t;
    EXPECT_EQ(t.GetCapacity(), 0);
    ASSERT_TRUE(t.Append("a"));
    EXPECT_EQ(t.GetCapacity(), 4096);
    ASSERT_TRUE(t.Append(Line(4999, 'b')));
    EXPECT_EQ(t.GetCapacity(), 8192);
    ASSERT_TRUE(t.Append(Line(29999 - 5000, 'c')));
    EXPECT_EQ(t.GetCapacity(), 30000);
    t.Clear();
    EXPECT_EQ(t.GetCapacity(), 0);
    EXPECT_EQ(t.GetParagraphCount(), 1);
    EXPECT_EQ(t.GetRowCount(), 1);
}

// Lines of 100 bytes, each "NNNNN:" and filler, so a row names its line.
std::string Numbered(int i, int width = 98)
{
    std::string s = std::to_string(100000 + i).substr(1) + ":";
    s += Line(width - static_cast<int>(s.size()), 'x');
    return s + "\r\n";
}

TEST(RichTextStore, TrimKeepsTheLimitsAndTheTopRow)
{
    CGridText t(802, 202); // rows of 100 characters: one row per line
    int trims = 0;
    int lastUsed = 0;
    for (int i = 0; i < 1000; ++i) {
        const std::string line = Numbered(i);
        const int used = t.OnGetTextLength();
        // Keep a recent row at the top: after a trim it must still show the same line.
        if (t.GetRowCount() > 40)
            t.ScrollRows(t.GetRowCount() - 20 - t.GetTopRow());
        char top[120];
        const std::string before(top, t.GetRowText(t.GetTopRow(), top, sizeof top));
        ASSERT_TRUE(t.Append(line.substr(0, 98)));
        if (t.OnGetTextLength() < used + 98) {
            ++trims;
            // Trimmed before the 98 bytes went in: what stayed is below 15000 - 98.
            EXPECT_LT(t.OnGetTextLength() - 98, 15000 - 98);
            EXPECT_EQ(t.RowText(t.GetTopRow()), before);
        }
        ASSERT_TRUE(t.Append("\r\n"));
        EXPECT_LE(t.OnGetTextLength(), 30000);
        EXPECT_LE(t.GetCapacity(), 30000);
        lastUsed = t.OnGetTextLength();
    }
    EXPECT_GE(trims, 5);
    EXPECT_GT(lastUsed, 15000);
    // The newest line is always the last one.
    EXPECT_EQ(t.RowText(t.GetRowCount() - 2), Numbered(999));
}

TEST(RichTextStore, ThresholdEqualToTheMaximumDropsAtLeastTheFirstParagraph)
{
    CGridText t(802, 202);
    t.SetLimits(1000, 1000, 100);
    EXPECT_EQ(t.GetThreshold(), 1000);
    std::vector<std::string> seen;
    for (int i = 0; i < 40; ++i) {
        const int firstLen = t.GetParagraphLength(0);
        std::string first(firstLen, '\0');
        t.GetParagraphText(0, first.data(), firstLen);
        const int paragraphs = t.GetParagraphCount();
        ASSERT_TRUE(t.Append(Numbered(i)));
        if (paragraphs > 1 && t.GetParagraphCount() <= paragraphs) {
            std::string now(t.GetParagraphLength(0), '\0');
            t.GetParagraphText(0, now.data(), static_cast<int>(now.size()));
            EXPECT_NE(now, first);
        }
        EXPECT_LE(t.OnGetTextLength(), 1000);
    }
}

TEST(RichTextStore, AParagraphLongerThanTheThresholdStopsGrowing)
{
    CGridText t;
    ASSERT_TRUE(t.Append("old\r\n"));
    int failures = 0;
    int longest = 0;
    for (int i = 0; i < 400; ++i) {
        if (!t.Append(Line(100, 'y')))
            ++failures;
        longest = std::max(longest, t.GetParagraphLength(t.GetParagraphCount() - 1));
    }
    EXPECT_GT(failures, 0);
    EXPECT_LE(t.OnGetTextLength(), 30000);
    // "old" is not enough to drop: freeing it would not bring the text below the threshold.
    EXPECT_EQ(t.GetParagraphCount(), 2);
    EXPECT_GE(longest, 29900);
    // A failed append keeps what it had.
    const int used = t.OnGetTextLength();
    EXPECT_FALSE(t.Append(Line(100, 'z')));
    EXPECT_EQ(t.OnGetTextLength(), used);
}

TEST(RichTextStore, LimitsThatWouldStopTheControlAreKeptWorkable)
{
    struct Case
    {
        int max, threshold, step;
    } cases[] = {{30000, 0, 4096}, {30000, 40000, 4096}, {30000, -5, 0}, {2000, 1, 1}, {600, 100, 4096}};
    for (const Case& c : cases) {
        CGridText t;
        t.SetLimits(c.max, c.threshold, c.step);
        EXPECT_GE(t.GetThreshold(), std::min(512, t.GetMaxSize()));
        EXPECT_LE(t.GetThreshold(), t.GetMaxSize());
        EXPECT_GE(t.GetGrowStep(), 1);
        for (int i = 0; i < 2000; ++i)
            t.Append(Numbered(i, 40));
        // The newest line is still there after many trims.
        const int last = t.GetParagraphCount() - 2;
        ASSERT_GE(last, 0) << c.max << "/" << c.threshold;
        std::string text(t.GetParagraphLength(last), '\0');
        t.GetParagraphText(last, text.data(), static_cast<int>(text.size()));
        EXPECT_EQ(text + "\r\n", Numbered(1999, 40)) << c.max << "/" << c.threshold;
    }
}

TEST(RichTextStore, WrapsAtTheIndent)
{
    CGridText t; // 400 pixels: 50 single-byte characters
    ASSERT_TRUE(t.Append(Line(30, 'a') + "\r\n" + Line(100, 'b')));
    ASSERT_EQ(t.GetRowCount(), 4);
    EXPECT_EQ(t.GetRowLength(0), 30);
    EXPECT_EQ(t.GetRowLength(1), 50);
    // Continuation rows start at the indent (8 pixels): 49 characters fit.
    EXPECT_EQ(t.GetRowLength(2), 49);
    EXPECT_EQ(t.GetRowLength(3), 1);
    EXPECT_EQ(t.PosFromOffset(t.GetRowStart(2)).x(), 8);
    EXPECT_EQ(t.RowText(0), Line(30, 'a') + "\r\n");
    EXPECT_EQ(t.RowText(1), Line(50, 'b'));
    // Narrowing re-wraps everything; widening joins the rows again.
    t.OnSize(202, 202);
    EXPECT_EQ(t.GetRowLength(0), 25);
    t.OnSize(2002, 202);
    EXPECT_EQ(t.GetRowCount(), 2);
}

TEST(RichTextStore, TabsStopAtMultiplesOfEightIndents)
{
    CGridText t(402, 202);
    EXPECT_EQ(t.TabStop(0, 1), 64);
    EXPECT_EQ(t.TabStop(63, 1), 64);
    EXPECT_EQ(t.TabStop(64, 1), 128);
    EXPECT_EQ(t.TabStop(10, 3), 192);
    EXPECT_EQ(t.TabStop(10, 0), 10);
    // Six tabs (384 px) fit in 400 pixels, the seventh goes to the next row.
    ASSERT_TRUE(t.Append("\t\t\t\t\t\t\tz"));
    ASSERT_EQ(t.GetRowCount(), 2);
    EXPECT_EQ(t.GetRowLength(0), 6);
    EXPECT_EQ(t.GetRows()[0].nWidth, 384);
    EXPECT_EQ(t.GetRowLength(1), 2);
    EXPECT_EQ(t.GetRunAt(0, 1), RUN_TAB);
    EXPECT_EQ(t.GetRunAt(1, 1), 0);
    EXPECT_EQ(t.GetRunAt(2, 1), -1);
}

// At every width no row starts or ends inside a two-byte character, the rows cover the text in
// order, and no find result starts or ends inside one either.
TEST(RichTextStore, NoWidthSplitsATwoByteCharacter)
{
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += kNihon + "ab" + kTrailA + "A\t" + kTrailA + kTrailA + "c";
    text += "\r\n" + kTrailA + "aA" + kNihon;
    std::vector<bool> starts(text.size() + 1, false);
    for (std::size_t i = 0; i < text.size();) {
        starts[i] = true;
        i += (IsLeadByte(text[i]) && i + 1 < text.size() && text[i + 1] != '\t' && text[i + 1] != '\r') ? 2 : 1;
    }
    starts[text.size()] = true;
    CGridText t;
    ASSERT_TRUE(t.Append(text));
    for (int width = 1; width <= 400; ++width) {
        t.OnSize(width + 2, 202);
        int expect = 0;
        for (int r = 0; r < t.GetRowCount(); ++r) {
            const RichRow& row = t.GetRows()[r];
            if (row.nStart != expect) {
                EXPECT_EQ(row.nStart, expect + 2) << "width " << width << " row " << r; // a break
            }
            ASSERT_TRUE(starts[row.nStart]) << "width " << width << " row " << r;
            ASSERT_TRUE(starts[row.nStart + row.nLength]) << "width " << width << " row " << r;
            if (row.nLength == 0) {
                EXPECT_EQ(t.GetParagraphLength(row.nParagraph), 0);
            }
            expect = row.nStart + row.nLength;
        }
        EXPECT_EQ(expect, static_cast<int>(text.size()));
    }
    for (int flags : {FR_DOWN, FR_DOWN | FR_MATCHCASE, 0, FR_MATCHCASE}) {
        for (const std::string pattern : {"a", "A", "aa", "\x61" "A", "c"}) {
            FINDTEXTEX ft{{(flags & FR_DOWN) ? 0 : static_cast<int>(text.size()), -1}, pattern, {}};
            for (int guard = 0; guard < 200; ++guard) {
                const int at = t.FindText(flags, ft);
                if (at < 0)
                    break;
                ASSERT_TRUE(starts[ft.chrgText.cpMin]) << pattern << " at " << at;
                ASSERT_TRUE(starts[ft.chrgText.cpMax]) << pattern << " at " << at;
                ft.chrg.cpMin = (flags & FR_DOWN) ? at + 1 : at + static_cast<int>(pattern.size()) - 1;
            }
        }
    }
}

TEST(RichTextStore, FindTable)
{
    struct Case
    {
        std::string text;
        int flags;
        int start;
        std::string pattern;
        int found;
    } cases[] = {
        {"abc def", FR_DOWN | FR_WHOLEWORD, 0, "abc", 0},
        {"abcd ef", FR_DOWN | FR_WHOLEWORD, 0, "abc", -1},
        {"xx abc", FR_DOWN | FR_WHOLEWORD, 0, "abc", 3},
        {"(abc)", FR_DOWN | FR_WHOLEWORD, 0, "abc", 1},
        {"ABC abc", FR_DOWN, 1, "abc", 4},
        {"ABC abc", FR_DOWN | FR_MATCHCASE, 0, "ABC", 0},
        {"ABC abc", FR_DOWN | FR_MATCHCASE, 1, "ABC", -1},
        {"abc abc", 0, 7, "abc", 4},
        {"abc abc", 0, 6, "abc", 0},
        {"abc abc", 0, 0, "abc", -1},
        {"one\r\ntwo", FR_DOWN, 0, "e\r\nt", 2},
        // An ASCII pattern never matches a trail byte, and folding leaves trail bytes alone.
        {kTrailA + "a", FR_DOWN, 0, "a", 2},
        {kTrailA, FR_DOWN, 0, "A", -1},
        {"\x83\x41", FR_DOWN, 0, "a", -1},
        {kTrailA + "b", 0, 3, "b", 2},
        // A trail byte "@" before the word is no word break.
        {"\x81\x40" "abc", FR_DOWN | FR_WHOLEWORD, 0, "abc", -1},
        {"@abc", FR_DOWN | FR_WHOLEWORD, 0, "abc", 1},
    };
    for (const Case& c : cases) {
        CGridText t;
        ASSERT_TRUE(t.Append(c.text));
        FINDTEXTEX ft{{c.start, -1}, c.pattern, {-1, -1}};
        EXPECT_EQ(t.FindText(c.flags, ft), c.found) << c.text << " / " << c.pattern;
        if (c.found >= 0) {
            EXPECT_EQ(ft.chrgText.cpMin, c.found);
            EXPECT_EQ(ft.chrgText.cpMax, c.found + static_cast<int>(c.pattern.size()));
        }
    }
}

TEST(RichTextStore, FindNextWithWholeWordsMovesOn)
{
    CGridText t;
    ASSERT_TRUE(t.Append("abc abc abc"));
    std::vector<int> hits;
    FINDTEXTEX ft{{0, -1}, "abc", {}};
    for (int at; (at = t.FindText(FR_DOWN | FR_WHOLEWORD, ft)) >= 0;) {
        hits.push_back(at);
        ft.chrg.cpMin = at + 1;
    }
    EXPECT_EQ(hits, (std::vector<int>{0, 4, 8}));
    // A forward search ends at the given end (exclusive).
    FINDTEXTEX bounded{{1, 7}, "abc", {}};
    EXPECT_EQ(t.FindText(FR_DOWN, bounded), 4);
    bounded.chrg = {5, 10};
    EXPECT_EQ(t.FindText(FR_DOWN, bounded), -1);
}

TEST(RichTextStore, OffsetAndRowQueries)
{
    CGridText t;
    ASSERT_TRUE(t.Append(Line(60, 'a') + "\r\n\r\nb"));
    // Rows: 0 = 50 a, 1 = 10 a (continuation), 2 = empty, 3 = "b".
    ASSERT_EQ(t.GetRowCount(), 4);
    struct Case
    {
        int offset, row, paragraph, col, colRow;
    } cases[] = {
        {0, 0, 0, 0, 0},    {49, 0, 0, 49, 0}, {50, 1, 0, 0, 1},  {60, 1, 0, 10, 1}, {61, 1, 0, 10, 1},
        {62, 2, 1, 0, 2},   {63, 2, 1, 0, 2},  {64, 3, 2, 0, 3},  {65, -1, -1, 1, 3}, {900, -1, -1, 1, 3},
        {-2, -1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t.RowFromOffset(c.offset), c.row) << c.offset;
        EXPECT_EQ(t.ParagraphFromOffset(c.offset), c.paragraph) << c.offset;
        EXPECT_EQ(t.OffsetToRowCol(c.offset), QPoint(c.col, c.colRow)) << c.offset;
    }
    EXPECT_EQ(t.RowColToOffset(100, 1), 60);
    EXPECT_EQ(t.RowColToOffset(3, 99), 65);
    EXPECT_EQ(t.GetRowStart(4), -1);
    EXPECT_EQ(t.GetRowLength(-5), -1);
    EXPECT_EQ(t.RowText(1), Line(10, 'a') + "\r\n");
    EXPECT_EQ(t.RowText(2), "\r\n");
    EXPECT_EQ(t.RowText(3), "b");
    char small[4];
    EXPECT_EQ(t.GetRowText(1, small, sizeof small), 4);
    EXPECT_EQ(t.GetRowText(7, small, sizeof small), 0);
    EXPECT_EQ(t.GetParagraphText(3, small, sizeof small), 0);
    // The caret's row and paragraph stand for -1.
    t.SetSel(64, 64);
    EXPECT_EQ(t.RowFromOffset(-1), 3);
    EXPECT_EQ(t.GetRowStart(-1), 64);
    EXPECT_EQ(t.GetParagraphStart(-1), 64);
}

TEST(RichTextStore, GetTextCopiesWholeCharactersAndAZero)
{
    CGridText t;
    ASSERT_TRUE(t.Append(Line(50, 'q')));
    char buf[10];
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(t.OnGetText(buf, sizeof buf), 9);
    EXPECT_EQ(std::string(buf), Line(9, 'q'));
    CGridText j;
    ASSERT_TRUE(j.Append(Line(8, 'q') + kNihon));
    EXPECT_EQ(j.OnGetText(buf, sizeof buf), 8); // not half of the first two-byte character
    EXPECT_EQ(j.OnSetText(nullptr), 0);
    EXPECT_EQ(j.OnSetText("!"), 1);
    EXPECT_EQ(j.OnGetTextLength(), 15);
}

TEST(RichTextStore, AppendNeedsTheWindow)
{
    CRichTextCore bare;
    EXPECT_FALSE(bare.AppendText("x"));
    EXPECT_EQ(bare.OnGetTextLength(), 0);
    EXPECT_EQ(bare.GetRowCount(), 0);
    EXPECT_EQ(bare.RowColToOffset(0, 0), 0);
}

// ---------------------------------------------------------------------------------------------

TEST(RichTextView, ScrollBarPositionsStayInRangeWithManyRows)
{
    CGridText t(402, 202); // page 9
    t.SetLimits(5 << 20, 4 << 20, 4096);
    std::string lines;
    for (int i = 0; i < 100000; ++i)
        lines += "r\r\n";
    ASSERT_TRUE(t.Append(lines));
    const int rows = t.GetRowCount();
    ASSERT_EQ(rows, 100001);
    EXPECT_EQ(t.GetBarMax(), 30000);
    EXPECT_EQ(t.GetBarPage(), 9);
    const int maxPos = t.GetBarMax() - t.GetBarPage() + 1;
    t.OnVScroll(SB_BOTTOM, 0);
    EXPECT_EQ(t.GetTopRow(), rows - 9);
    EXPECT_EQ(t.GetBarPos(), maxPos);
    t.OnVScroll(SB_TOP, 0);
    EXPECT_EQ(t.GetTopRow(), 0);
    EXPECT_EQ(t.GetBarPos(), 0);
    // Dragging the thumb to either end reaches the first and the last rows; the middle stays
    // proportional (products of 32 bits would have overflowed here).
    t.OnVScroll(SB_THUMBTRACK, maxPos);
    EXPECT_EQ(t.GetTopRow(), rows - 9);
    t.OnVScroll(SB_THUMBTRACK, maxPos / 2);
    EXPECT_NEAR(t.GetTopRow(), (rows - 9) / 2, 10);
    EXPECT_NEAR(t.GetBarPos(), maxPos / 2, 1);
    t.OnVScroll(SB_THUMBPOSITION, 0);
    EXPECT_EQ(t.GetTopRow(), 0);
    t.OnVScroll(SB_LINEDOWN, 0);
    EXPECT_EQ(t.GetTopRow(), 1);
    t.OnVScroll(SB_PAGEDOWN, 0);
    EXPECT_EQ(t.GetTopRow(), 10);
    // At the last top row the thumb is at the end, also after the bar is set again.
    t.ScrollRows(rows);
    ASSERT_TRUE(t.Append(""));
    EXPECT_EQ(t.GetBarPos(), maxPos);
    ASSERT_TRUE(t.Append("r\r\n"));
    EXPECT_LT(t.GetBarPos(), maxPos);
    t.ScrollRows(10);
    EXPECT_EQ(t.GetBarPos(), maxPos);
}

TEST(RichTextView, SmallBarWorksInRows)
{
    CGridText t(402, 202);
    for (int i = 0; i < 20; ++i)
        t.Append("line\r\n");
    // 21 rows, page 9: maximum 28, so the thumb moves 0..20 and the top row may reach the last.
    EXPECT_EQ(t.GetBarMax(), 28);
    t.OnVScroll(SB_BOTTOM, 0);
    EXPECT_EQ(t.GetTopRow(), 20);
    t.OnVScroll(SB_PAGEUP, 0);
    EXPECT_EQ(t.GetTopRow(), 11);
    t.OnVScroll(SB_LINEUP, 0);
    EXPECT_EQ(t.GetTopRow(), 10);
    t.ScrollRows(-100);
    EXPECT_EQ(t.GetTopRow(), 0);
    t.ScrollRows(100);
    EXPECT_EQ(t.GetTopRow(), 20);
}

TEST(RichTextView, SetSelScrollsTheCaretIntoViewUnlessHidden)
{
    CGridText t(402, 202);
    for (int i = 0; i < 30; ++i)
        t.Append("line\r\n");
    t.SetSel(-1, -1);
    EXPECT_EQ(t.GetCaret(), QPoint(0, 30));
    EXPECT_EQ(t.GetTopRow(), 30 - 9 + 1);
    t.SetSel(12, 3);
    EXPECT_EQ(t.GetSelRange().cpMin, 3);
    EXPECT_EQ(t.GetSelRange().cpMax, 12);
    EXPECT_EQ(t.GetTopRow(), 2);
    EXPECT_EQ(t.GetSelText(), "e\r\nline\r\n");
    t.HideSelection(TRUE, TRUE);
    t.SetSel(-1, -1);
    EXPECT_EQ(t.GetTopRow(), 2);
    t.OnScrollCaret();
    EXPECT_EQ(t.GetTopRow(), 22);
    EXPECT_TRUE(t.IsSelectionHidden());
    t.HideSelection(FALSE, TRUE);
    EXPECT_FALSE(t.IsSelectionHidden());
    t.SetSel(5000, -7);
    EXPECT_EQ(t.GetSelRange().cpMin, 0);
    EXPECT_EQ(t.GetSelRange().cpMax, t.OnGetTextLength());
}

TEST(RichTextView, TrimMovesTheCaretAndTheSelection)
{
    CGridText t(802, 202);
    for (int i = 0; i < 300; ++i)
        t.Append(Numbered(i));
    t.SetSel(20000, 20010);
    const int used = t.OnGetTextLength();
    t.Append(Numbered(300));
    ASSERT_LT(t.OnGetTextLength(), used);
    const int dropped = used + 100 - t.OnGetTextLength();
    EXPECT_EQ(t.GetSelRange().cpMin, 20010 - dropped);
    EXPECT_EQ(t.GetSelRange().cpMax, 20010 - dropped);
    EXPECT_EQ(t.GetCaretOffset(), 20010 - dropped);
}

TEST(RichTextView, ShiftDownTwiceSelectsFromTheOldCaret)
{
    CGridText t(402, 202);
    for (int i = 0; i < 5; ++i)
        t.Append("0123456789\r\n");
    t.SetSel(3, 3);
    t.OnKeyDown(VK_DOWN, 1, FALSE, TRUE);
    t.OnKeyDown(VK_DOWN, 1, FALSE, TRUE);
    EXPECT_EQ(t.GetSelRange().cpMin, 3);
    EXPECT_EQ(t.GetSelRange().cpMax, 3 + 24);
    EXPECT_EQ(t.GetCaret(), QPoint(3, 2));
    // Without Shift the selection collapses at the caret.
    t.OnKeyDown(VK_RIGHT, 1, FALSE, FALSE);
    EXPECT_EQ(t.GetSelRange().cpMin, 28);
    EXPECT_EQ(t.GetSelRange().cpMax, 28);
    // Without the focus Shift does not extend.
    t.m_bFocus = false;
    t.OnKeyDown(VK_LEFT, 1, FALSE, TRUE);
    EXPECT_EQ(t.GetSelRange().cpMax, 27);
    EXPECT_EQ(t.GetSelRange().cpMin, 27);
}

TEST(RichTextView, CaretStepsOverWholeCharacters)
{
    CGridText t(402, 202);
    ASSERT_TRUE(t.Append("a" + kTrailA + "b\r\n" + Line(60, 'c')));
    t.SetSel(4, 4); // after b
    t.OnKeyDown(VK_LEFT, 1, FALSE, FALSE);
    EXPECT_EQ(t.GetCaretOffset(), 3);
    t.OnKeyDown(VK_LEFT, 1, FALSE, FALSE);
    EXPECT_EQ(t.GetCaretOffset(), 1);
    t.OnKeyDown(VK_RIGHT, 1, FALSE, FALSE);
    EXPECT_EQ(t.GetCaretOffset(), 3);
    // From the start of a continuation row Left goes one character before the row end.
    t.SetSel(56, 56);
    ASSERT_EQ(t.GetCaret(), QPoint(0, 2));
    t.OnKeyDown(VK_LEFT, 1, FALSE, FALSE);
    EXPECT_EQ(t.GetCaret(), QPoint(49, 1));
    // From the start of a paragraph it goes to the end of the row above.
    t.SetSel(6, 6);
    t.OnKeyDown(VK_LEFT, 1, FALSE, FALSE);
    EXPECT_EQ(t.GetCaret(), QPoint(4, 0));
    t.OnKeyDown(VK_END, 1, FALSE, FALSE);
    EXPECT_EQ(t.GetCaret(), QPoint(4, 0));
    t.OnKeyDown(VK_END, 1, TRUE, FALSE);
    EXPECT_EQ(t.GetCaret(), QPoint(10, 2));
    t.OnKeyDown(VK_HOME, 1, TRUE, FALSE);
    EXPECT_EQ(t.GetCaret(), QPoint(0, 0));
    t.OnKeyDown('A', 1, TRUE, FALSE);
    EXPECT_EQ(t.GetSelRange().cpMax, t.OnGetTextLength());
    EXPECT_FALSE(t.IsCaretShown());
    t.OnKeyDown('C', 1, TRUE, FALSE);
    EXPECT_EQ(t.m_clipboard, t.Text());
}

TEST(RichTextView, PageKeysAndWheelMoveByTheirAmounts)
{
    CGridText t(402, 202); // page 9
    for (int i = 0; i < 40; ++i)
        t.Append("line\r\n");
    t.SetSel(0, 0);
    t.OnKeyDown(VK_NEXT, 1, FALSE, FALSE);
    EXPECT_EQ(t.GetTopRow(), 9);
    EXPECT_EQ(t.GetCaret().y(), 9); // kept at the same place in the window
    t.OnKeyDown(VK_PRIOR, 1, FALSE, FALSE);
    EXPECT_EQ(t.GetTopRow(), 0);
    t.OnMouseWheel(-120);
    EXPECT_EQ(t.GetTopRow(), 3);
    t.OnMouseWheel(-240);
    EXPECT_EQ(t.GetTopRow(), 6);
    t.OnMouseWheel(120);
    EXPECT_EQ(t.GetTopRow(), 3);
    t.m_nWheelRows = -1;
    t.OnMouseWheel(-120);
    EXPECT_EQ(t.GetTopRow(), 12);
}

TEST(RichTextView, DoubleAndTripleClick)
{
    CGridText t(402, 202);
    ASSERT_TRUE(t.Append("x abc_def-1 y" + kNihon + "\r\n" + Line(70, 'w') + " end"));
    const QPoint margin(2, 2);
    // Inside abc_def-1 (bytes 2..10): the nine bytes.
    t.OnLButtonDown(margin + QPoint(5 * 8 + 3, 5), FALSE);
    t.OnLButtonUp();
    t.OnLButtonDblClk(margin + QPoint(5 * 8 + 3, 5));
    t.OnLButtonUp();
    EXPECT_EQ(t.GetSelText(), "abc_def-1");
    // On a two-byte character: that character.
    t.m_now += 2000;
    t.OnLButtonDblClk(margin + QPoint(14 * 8 + 10, 5));
    t.OnLButtonUp();
    EXPECT_EQ(t.GetSelText(), "\x96\x7B");
    // A click soon after a double click takes the paragraph without its break, over rows.
    t.m_now += 100;
    t.OnLButtonDblClk(margin + QPoint(3, 25));
    t.OnLButtonUp();
    t.m_now += 100;
    t.OnLButtonDown(margin + QPoint(3, 45), FALSE);
    t.OnLButtonUp();
    EXPECT_EQ(t.GetSelText(), Line(70, 'w') + " end");
    // Later it is a plain click again.
    t.m_now += 1000;
    t.OnLButtonDown(margin + QPoint(3, 45), FALSE);
    EXPECT_EQ(t.GetSelText(), "");
}

TEST(RichTextView, DraggingBelowTheWindowAutoScrolls)
{
    CGridText t(402, 202);
    for (int i = 0; i < 40; ++i)
        t.Append("line\r\n");
    t.OnLButtonDown(QPoint(10, 10), FALSE);
    EXPECT_TRUE(t.IsCapturing());
    t.OnMouseMove(QPoint(10, 250)); // two rows below the last visible row
    EXPECT_TRUE(t.m_bTimer);
    const int top = t.GetTopRow();
    EXPECT_GT(top, 0);
    t.OnTimer(1);
    EXPECT_GT(t.GetTopRow(), top);
    EXPECT_EQ(t.GetSelRange().cpMin, 1);
    EXPECT_EQ(t.GetSelRange().cpMax, t.GetCaretOffset());
    // Back inside the window the timer stops; releasing ends the capture.
    t.OnMouseMove(QPoint(10, 50));
    EXPECT_FALSE(t.m_bTimer);
    t.OnLButtonUp();
    EXPECT_FALSE(t.IsCapturing());
    const int after = t.GetTopRow();
    t.OnTimer(1);
    EXPECT_EQ(t.GetTopRow(), after);
}

TEST(RichTextView, HitTestAndPositions)
{
    CGridText t(402, 202);
    ASSERT_TRUE(t.Append("ab" + kNihon + "\tz\r\n" + Line(55, 'k')));
    EXPECT_EQ(t.HitTest(QPoint(0, 0)), QPoint(0, 0));
    EXPECT_EQ(t.HitTest(QPoint(17, 5)), QPoint(2, 0));
    EXPECT_EQ(t.HitTest(QPoint(31, 5)), QPoint(2, 0));
    EXPECT_EQ(t.HitTest(QPoint(32, 5)), QPoint(4, 0));
    EXPECT_EQ(t.HitTest(QPoint(70, 5)), QPoint(8, 0)); // the tab, 64..127
    EXPECT_EQ(t.HitTest(QPoint(130, 5)), QPoint(9, 0));
    EXPECT_EQ(t.HitTest(QPoint(136, 5)), QPoint(-1, -1));
    EXPECT_EQ(t.HitTest(QPoint(-1, 5)), QPoint(-1, -1));
    EXPECT_EQ(t.HitTest(QPoint(3, 45)), QPoint(-1, -1)); // left of the indented row
    EXPECT_EQ(t.HitTest(QPoint(9, 45)), QPoint(0, 2));
    EXPECT_EQ(t.HitTest(QPoint(9, 65)), QPoint(-1, -1));
    EXPECT_EQ(t.HitTest(QPoint(9, -5)), QPoint(-1, -1));
    EXPECT_EQ(t.PosFromOffset(4), QPoint(32, 0));
    EXPECT_EQ(t.PosFromOffset(9), QPoint(128, 0));
    EXPECT_EQ(t.PosFromOffset(12 + 50), QPoint(8, 40));
}

} // namespace
