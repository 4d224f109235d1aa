// The text control without its window: a Shift-JIS buffer cut into paragraphs and attribute
// runs, wrapped into rows, trimmed from the front when full; the caret, the selection and the
// scroll state, and what keys, mouse and scroll bar do to them. It measures only through a
// CTextMeasurer and reaches its window only through the protected hooks.
#pragma once

#include <QPoint>
#include <QRect>
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wintypes.h"

class CTextMeasurer;

// Style flags of a run.
inline constexpr int RUN_BOLD = 1;
inline constexpr int RUN_ITALIC = 2;
inline constexpr int RUN_UNDERLINE = 4;
inline constexpr int RUN_TAB = 0x100;

// FindText flags (those of the find dialog).
inline constexpr int FR_DOWN = 1;
inline constexpr int FR_WHOLEWORD = 2;
inline constexpr int FR_MATCHCASE = 4;

// Virtual keys the control handles.
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_INSERT = 0x2D;

// Scroll-bar request codes.
inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_THUMBPOSITION = 4;
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_TOP = 6;
inline constexpr int SB_BOTTOM = 7;
inline constexpr int SB_ENDSCROLL = 8;

struct CHARRANGE
{
    int cpMin = 0;
    int cpMax = 0;
};

// A search: chrg.cpMin is where it starts, chrg.cpMax where a forward search ends (exclusive,
// -1 = the end of the text); chrgText receives the match.
struct FINDTEXTEX
{
    CHARRANGE chrg;
    std::string text;
    CHARRANGE chrgText;
};

struct RichRun
{
    COLORREF crColor = 0;
    COLORREF crBackColor = 0;
    int nFlags = 0;
    int bDefaultColor = 0;
    int nOffset = 0;
    int nLength = 0;
    int nWidth = -1;
};

struct RichParagraph
{
    int nStart = 0;
    int nLength = 0;
    std::vector<RichRun> runs;
    int nWidth = 0;
};

struct RichRow
{
    int nStart = 0;
    int nLength = 0;
    int nParagraph = 0;
    int nFirstRun = 0;
    int nWidth = 0;
    int nHeight = 0;
};

class CRichTextCore
{
public:
    CRichTextCore();
    virtual ~CRichTextCore();
    CRichTextCore(const CRichTextCore&) = delete;
    CRichTextCore& operator=(const CRichTextCore&) = delete;

    // The window exists: metrics come from the measurer from now on and text can be appended.
    void SetMeasurer(CTextMeasurer* pMeasurer);
    BOOL HasMeasurer() const { return m_pMeasurer != nullptr; }
    // The measurer's fonts changed: new row height and indent, every run measured again,
    // everything wrapped again.
    void OnFontChanged();
    // The client area (pixels) changed: everything is wrapped again.
    void OnSize(int cx, int cy);

    // Buffer limits. The threshold is kept between one line and the maximum so that a trim can
    // always make room.
    void SetLimits(int nMaxSize, int nThreshold, int nGrowStep);
    int GetMaxSize() const { return m_nMaxSize; }
    int GetThreshold() const { return m_nThreshold; }
    int GetGrowStep() const { return m_nGrowStep; }

    // Appending with the current attributes; 0 when a segment could not be placed (the segments
    // before it stay).
    virtual BOOL AppendText(const char* pszText);
    BOOL AppendTextRaw(const char* pszText);
    BOOL AppendTextLength(const char* pText, int nLength);
    void Clear();

    // The text messages: setting text appends it; getting copies whole characters from the
    // start and a terminating zero.
    LRESULT OnSetText(const char* pszText);
    int OnGetText(char* pBuffer, int nSize) const;
    int OnGetTextLength() const { return m_nUsed; }

    // Current attributes for appended text.
    void SetCurrentColor(COLORREF cr);
    void SetCurrentDefaultColor();
    COLORREF GetCurrentColor() const { return m_crCurrent; }
    int IsCurrentDefaultColor() const { return m_bCurrentDefault; }
    void SetCurrentFlags(int nFlags) { m_nCurrentFlags = nFlags & (RUN_BOLD | RUN_ITALIC | RUN_UNDERLINE); }
    int GetCurrentFlags() const { return m_nCurrentFlags; }

    // Colours.
    void SetBackgroundColor(BOOL bUseSystem, COLORREF cr);
    void OnSysColorChange(COLORREF crWindowText, COLORREF crWindow);
    COLORREF GetDefaultTextColor() const { return m_crDefaultText; }
    COLORREF GetBackgroundColor() const { return m_crBackground; }
    BOOL IsSystemBackground() const { return m_bUseSystemBackground; }

    // Text queries; a row or paragraph index of -1 is the caret's.
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    int GetRowText(int nRow, char* pBuffer, int nSize) const;
    int GetRowStart(int nRow) const;
    int GetRowLength(int nRow) const;
    int RowFromOffset(int nOffset) const;
    int GetParagraphCount() const { return static_cast<int>(m_paragraphs.size()); }
    int GetParagraphText(int nParagraph, char* pBuffer, int nSize) const;
    int GetParagraphStart(int nParagraph) const;
    int GetParagraphLength(int nParagraph) const;
    int ParagraphFromOffset(int nOffset) const;
    int RowColToOffset(int nColumn, int nRow) const;
    QPoint OffsetToRowCol(int nOffset) const;

    void GetSel(int& nStart, int& nEnd) const
    {
        nStart = m_nSelStart;
        nEnd = m_nSelEnd;
    }
    CHARRANGE GetSelRange() const { return {m_nSelStart, m_nSelEnd}; }
    std::string GetSelText() const;
    int FindText(int nFlags, FINDTEXTEX& ft) const;

    // Selection and scrolling.
    void SetSel(int nStart, int nEnd);
    void SetSelRange(const CHARRANGE& cr) { SetSel(cr.cpMin, cr.cpMax); }
    void HideSelection(BOOL bHide, BOOL bPermanent);
    void OnScrollCaret();
    void ScrollRows(int n);
    // Caret position of an offset, and the character under a point, in text coordinates.
    QPoint PosFromOffset(int nOffset) const;
    QPoint HitTest(QPoint pt) const;
    int GetRunAt(int nColumn, int nRow) const;
    void Copy();

    // Input handlers; points are client coordinates.
    void OnKeyDown(UINT nChar, UINT nRepCnt, BOOL bCtrl, BOOL bShift);
    void OnLButtonDown(QPoint ptClient, BOOL bShift);
    void OnLButtonUp();
    void OnLButtonDblClk(QPoint ptClient);
    void OnMouseMove(QPoint ptClient);
    void OnTimer(UINT_PTR nIDEvent);
    void OnVScroll(int nSBCode, int nPos);
    void OnMouseWheel(int nDelta);

    // Layout and view state.
    int GetTopRow() const { return m_nTopRow; }
    QPoint GetCaret() const { return m_ptCaret; }
    int GetCaretOffset() const { return RowColToOffset(m_ptCaret.x(), m_ptCaret.y()); }
    int GetRowHeight() const { return m_nRowHeight; }
    int GetIndent() const { return m_nIndent; }
    int GetLeftMargin() const { return m_nLeftMargin; }
    int GetTopMargin() const { return m_nTopMargin; }
    int GetClientWidth() const { return m_nClientWidth; }
    int GetClientHeight() const { return m_nClientHeight; }
    int GetPage() const;
    int GetLastVisibleRow() const { return m_nTopRow + GetPage() - 1; }
    BOOL IsSelectionHidden() const { return m_bSelectionSuppressed; }
    BOOL IsCapturing() const { return m_bCapture; }
    BOOL IsAutoScrolling() const { return m_bAutoScroll; }
    BOOL IsCaretShown() const { return m_bCaretShown; }
    void ShowCaret()
    {
        m_bCaretShown = TRUE;
        CaretChanged();
    }
    int m_nWheelRows = 3;

    // The scroll bar as the control sets it: maximum, page and position (Windows style: the
    // thumb moves from 0 to maximum - page + 1).
    int GetBarMax() const { return m_nBarMax; }
    int GetBarPage() const { return m_nBarPage; }
    int GetBarPos() const { return m_nBarPos; }

    // The store, for the window's drawing and for inspection.
    const std::vector<RichParagraph>& GetParagraphs() const { return m_paragraphs; }
    const std::vector<RichRow>& GetRows() const { return m_rows; }
    std::string_view GetBytes(int nOffset, int nLength) const;
    int GetCapacity() const { return m_nCapacity; }
    // Tab-stop position after nTabs tabs from x (pixels from the row's left text edge).
    int TabStop(int x, int nTabs) const;

protected:
    // What the window does for the core. Rectangles and distances are in text coordinates
    // (origin at the margins); a core without a window does nothing.
    virtual void InvalidateText(const QRect& rcText, bool bErase) {}
    virtual void InvalidateAll() {}
    // The rows moved by dy pixels (positive: down); the uncovered band needs painting.
    virtual void ScrollText(int dy) { InvalidateAll(); }
    virtual void ScrollBarChanged() {}
    virtual void CaretChanged() {}
    virtual bool HasFocus() const { return false; }
    virtual void SetAutoScrollTimer(bool bOn) {}
    virtual void TakeFocus() {}
    virtual void PutOnClipboard(const std::string& text) {}
    virtual std::int64_t NowMs() const;
    virtual int DoubleClickMs() const { return 500; }

    // Drawing helpers for the window.
    // Calls f(offset, length, run) for each piece of a run inside the row, in order.
    template <class F>
    void ForEachPiece(const RichRow& row, F&& f) const
    {
        const RichParagraph& para = m_paragraphs[row.nParagraph];
        const int rowEnd = row.nStart + row.nLength;
        for (std::size_t r = row.nFirstRun; r < para.runs.size(); ++r) {
            const RichRun& run = para.runs[r];
            if (run.nOffset >= rowEnd)
                break;
            const int from = std::max(run.nOffset, row.nStart);
            const int to = std::min(run.nOffset + run.nLength, rowEnd);
            if (to > from)
                f(from, to - from, run);
        }
    }
    // Length of the character at nOffset, within its run (which ends at nRunEnd).
    int CharLen(int nOffset, int nRunEnd) const;
    BOOL IsContinuationRow(int nRow) const;
    // X (text coordinates) where the byte at nOffset starts in its row.
    int XInRow(int nRow, int nOffset) const;

private:
    BOOL GrowBuffer(int nNeed);
    BOOL TrimOldParagraphs(int n);
    BOOL MakeRoom(int n);
    void PlaceText(const char* p, int n, BOOL bTab);
    void PlaceBreak();
    void MeasureRun(RichParagraph& para, std::size_t nRun, int x);
    void MeasureParagraph(RichParagraph& para);
    void FitRow(int nRow);
    void WrapTail();
    void WrapAll();
    int AvailableWidth() const;
    int RowOfOffsetUnchecked(int nOffset) const;
    void InvalidateRow(int nRow);
    void UpdateScrollBar();
    void ScrollToRow(int nRow);
    BOOL IsBarScaled() const;
    int HighestTop() const;
    // Sets the top row inside the scroll limits without moving any pixels (the caller repaints).
    void SetTopRowDirect(int nRow);
    void ScrollStep(int nCode, std::int64_t nPos, BOOL bDirectRow);
    void EnsureCaretVisible();
    void RepaintSelectionChange(int nOldStart, int nOldEnd);
    void SetSelection(int nStart, int nEnd);
    void ExtendOrCollapse(int nOldCaret, BOOL bShift);
    struct CharSpan
    {
        int nColumn = -1;
        int nLength = 0;
        int nLeft = 0;
        int nRight = 0;
    };
    // The first character of the row whose right edge lies beyond x (text coordinates).
    CharSpan CharAtX(int nRow, int x) const;
    QPoint PointToRowCol(QPoint pt) const;
    int RowUnderY(int y) const;
    void PageMove(BOOL bDown, BOOL bMoveCaret);
    void CaretLeft();
    void CaretRight();
    void CaretUpDown(BOOL bDown);
    void SelectToCaret();
    std::vector<char> CharStarts(int nFrom, int nTo) const;
    BOOL IsCharStart(int nOffset) const;

    CTextMeasurer* m_pMeasurer = nullptr;

    // Text store.
    std::vector<char> m_buffer;  // holds exactly the used bytes; its allocation grows geometrically
    int m_nCapacity = 0;         // the capacity the growth steps give
    int m_nUsed = 0;
    int m_nMaxSize = 30000;
    int m_nThreshold = 15000;
    int m_nGrowStep = 4096;
    std::vector<RichParagraph> m_paragraphs;
    std::vector<RichRow> m_rows;

    // Current attributes.
    COLORREF m_crCurrent = 0;
    COLORREF m_crCurrentBack = 0xFFFFFF;
    int m_nCurrentFlags = 0;
    int m_bCurrentDefault = 1;

    // Colours.
    COLORREF m_crSysWindow = 0xFFFFFF;
    COLORREF m_crDefaultText = 0;
    BOOL m_bUseSystemBackground = TRUE;
    COLORREF m_crBackground = 0xFFFFFF;

    // Layout.
    int m_nClientWidth = 0;
    int m_nClientHeight = 0;
    int m_nLeftMargin = 2;
    int m_nTopMargin = 2;
    int m_nRowHeight = 20;
    int m_nIndent = 8;

    // View state.
    int m_nTopRow = 0;
    QPoint m_ptCaret{0, 0};
    int m_nSelStart = 0;
    int m_nSelEnd = 0;
    int m_nAnchor = 0;
    int m_nWordStart = 0;
    int m_nWordEnd = 0;
    BOOL m_bCapture = FALSE;
    BOOL m_bAutoScroll = FALSE;
    BOOL m_bWordMode = FALSE;
    BOOL m_bSelectionSuppressed = FALSE;
    BOOL m_bCaretShown = FALSE;
    QPoint m_ptLastMouse{0, 0};
    std::int64_t m_nLastDblClk = 0;
    BOOL m_bHadDblClk = FALSE;
    int m_nBarMax = 0;
    int m_nBarPage = 1;
    int m_nBarPos = 0;
};
