/*
 * Keeps the text as one byte buffer, cut into paragraphs and these into runs of equal colour and
 * flags, and lays it out as rows that fit the client width. An append is split into text, tab and
 * break segments; each gets room by growing the buffer or dropping the oldest paragraphs, and only
 * the last paragraph is wrapped again. A new size or font wraps everything. Selection, anchor,
 * runs and rows hold offsets into the same buffer, so trimming shifts them together. The caret is
 * a column and row, so it is carried through an offset whenever rows are rebuilt. With a measurer
 * set there is at least one paragraph and one row.
 */
#include "ui/text/richtextcore.h"

#include <chrono>
#include <climits>
#include <cstring>
#include <new>

#include "platform/sjis.h"
#include "ui/text/textmeasurer.h"

namespace {

// The longest IRC line: a threshold below it could never hold the line being added.
constexpr int kOneLine = 512;
// The largest range the scroll bar is given; a longer text is mapped onto it by proportion.
constexpr int kScrollUnits = 30000;

// A trail byte can fall in these ranges too, so a walk backwards must also ask IsCharStart.
bool IsWordChar(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// strchr would also find the terminating zero, hence the first test. Unlike IsWordChar, this set
// counts "-" and "_" as breaks.
bool IsWordBreakByte(unsigned char c)
{
    return c != 0 && std::strchr("\n\r @'()[];:.,-_", c) != nullptr;
}

bool EndsSegment(char c)
{
    return c == '\t' || c == '\r' || c == '\n';
}

// Clamps in 64 bits before narrowing, so a large intermediate value does not wrap around.
int ClampInt(std::int64_t v, std::int64_t lo, std::int64_t hi)
{
    return static_cast<int>(std::max(lo, std::min(v, hi)));
}

// Floor division for row numbers above the top row.
int FloorDiv(int a, int b)
{
    // With rows 16 high, y = -1 and y = -16 give row -1 and y = -17 gives -2. Plain division would
    // give 0 for -1 and take it for the top row.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

// PlaceText and PlaceBreak use the last paragraph without checking, so one must exist from the
// start. Rows wait for a measurer.
CRichTextCore::CRichTextCore()
{
    m_paragraphs.emplace_back();
    m_crCurrent = m_crDefaultText;
    m_crCurrentBack = m_crBackground;
}

CRichTextCore::~CRichTextCore() = default;

// A steady clock, so that setting the system time cannot stretch or cut the double-click interval.
std::int64_t CRichTextCore::NowMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ---------------------------------------------------------------------------------------------
// Set-up and metrics

void CRichTextCore::SetMeasurer(CTextMeasurer* pMeasurer)
{
    // The pointer is kept and used by later calls, so the measurer must live until another or null
    // is set. Without one the text stays, but it has no rows and appends are refused.
    m_pMeasurer = pMeasurer;
    if (m_pMeasurer)
        OnFontChanged();
    else
        m_rows.clear();
}

void CRichTextCore::OnFontChanged()
{
    if (!m_pMeasurer)
        return;
    // Both values are divisors later, in RowUnderY and TabStop, so neither may be zero.
    m_nRowHeight = std::max(1, m_pMeasurer->RowHeight());
    m_nIndent = std::max(1, m_pMeasurer->AverageCharWidth());
    // The widths come first: FitRow relies on the stored widths of runs and paragraphs.
    for (RichParagraph& para : m_paragraphs)
        MeasureParagraph(para);
    WrapAll();
    InvalidateAll();
}

// Run widths do not depend on the client size, so wrapping again is enough.
void CRichTextCore::OnSize(int cx, int cy)
{
    m_nClientWidth = std::max(0, cx);
    m_nClientHeight = std::max(0, cy);
    WrapAll();
    InvalidateAll();
}

void CRichTextCore::SetLimits(int nMaxSize, int nThreshold, int nGrowStep)
{
    m_nMaxSize = std::max(1, nMaxSize);
    // The threshold lies between one line (or the maximum, if that is smaller) and the maximum:
    // with a maximum of 1000, a threshold of 100 becomes 512; with a maximum of 300 it becomes
    // 300. Nothing is trimmed here; the limits count when an append next needs more than the
    // present capacity.
    m_nThreshold = std::clamp(nThreshold, std::min(kOneLine, m_nMaxSize), m_nMaxSize);
    m_nGrowStep = std::max(1, nGrowStep);
}

// Stops lie every 8 indent units from x = 0. With an indent of 6 they are 48 apart: one tab from x
// = 50 gives 50 / 6 = 8, 8 / 8 = 1, plus 1, so 96. A tab from exactly 48 also goes to 96, as a
// position on a stop moves on to the next.
int CRichTextCore::TabStop(int x, int nTabs) const
{
    if (nTabs <= 0)
        return x;
    const std::int64_t c = std::max(1, m_nIndent);
    return ClampInt(8 * c * ((x / c) / 8 + nTabs), INT_MIN, INT_MAX);
}

// The view ends at nRunEnd, so a character is not put together from the bytes of two runs.
int CRichTextCore::CharLen(int nOffset, int nRunEnd) const
{
    return static_cast<int>(SjisCharLen(std::string_view(m_buffer.data() + nOffset, nRunEnd - nOffset), 0));
}

// The view points into the buffer and holds only until the text next changes. A length past the
// end is cut, and an offset outside the text gives an empty view.
std::string_view CRichTextCore::GetBytes(int nOffset, int nLength) const
{
    if (nOffset < 0 || nLength <= 0 || nOffset >= m_nUsed)
        return {};
    return std::string_view(m_buffer.data() + nOffset, std::min(nLength, m_nUsed - nOffset));
}

// ---------------------------------------------------------------------------------------------
// Colours and attributes

void CRichTextCore::SetCurrentColor(COLORREF cr)
{
    m_crCurrent = cr;
    // Text written from now on keeps this colour through a change of the system colours, even when
    // it equals the default.
    m_bCurrentDefault = 0;
}

void CRichTextCore::SetCurrentDefaultColor()
{
    m_crCurrent = m_crDefaultText;
    m_bCurrentDefault = 1;
}

void CRichTextCore::SetBackgroundColor(BOOL bUseSystem, COLORREF cr)
{
    m_bUseSystemBackground = bUseSystem ? TRUE : FALSE;
    m_crBackground = bUseSystem ? m_crSysWindow : cr;
    // New text must get the same background as the old, or PlaceText would start a new run where
    // it could extend the last one.
    m_crCurrentBack = m_crBackground;
    for (RichParagraph& para : m_paragraphs)
        for (RichRun& run : para.runs)
            run.crBackColor = m_crBackground;
    InvalidateAll();
}

void CRichTextCore::OnSysColorChange(COLORREF crWindowText, COLORREF crWindow)
{
    m_crSysWindow = crWindow;
    m_crDefaultText = crWindowText;
    if (m_bUseSystemBackground)
        m_crBackground = crWindow;
    m_crCurrentBack = m_crBackground;
    if (m_bCurrentDefault)
        m_crCurrent = m_crDefaultText;
    for (RichParagraph& para : m_paragraphs)
        for (RichRun& run : para.runs) {
            run.crBackColor = m_crBackground;
            // Only runs written in the default colour follow the system; the others keep their
            // own.
            if (run.bDefaultColor)
                run.crColor = m_crDefaultText;
        }
    InvalidateAll();
}

// ---------------------------------------------------------------------------------------------
// Appending, growth and trimming

BOOL CRichTextCore::AppendText(const char* pszText)
{
    return AppendTextRaw(pszText);
}

BOOL CRichTextCore::AppendTextRaw(const char* pszText)
{
    if (!pszText)
        return FALSE;
    return AppendTextLength(pszText, static_cast<int>(std::strlen(pszText)));
}

// Adds to the text instead of replacing it. The result says only that a text was given, not that
// all of it fitted.
LRESULT CRichTextCore::OnSetText(const char* pszText)
{
    if (!pszText)
        return 0;
    AppendText(pszText);
    return 1;
}

// Cuts the input into segments: a stretch of text, a series of tabs, or a break. LF and CR LF are
// both stored as CR LF, while a CR without LF is stored as one byte of text. On failure the
// segments already placed stay and the result is FALSE.
BOOL CRichTextCore::AppendTextLength(const char* pText, int nLength)
{
    if (!m_pMeasurer || (!pText && nLength > 0) || nLength < 0)
        return FALSE;
    BOOL bOk = TRUE;
    int i = 0;
    while (i < nLength) {
        const char c = pText[i];
        int take = 1;
        int need = 1;
        enum { Text, Tab, Break } kind = Text;
        if (c == '\t') {
            kind = Tab;
            // Neighbouring tabs become one segment, whose length is the number of tabs.
            while (i + take < nLength && pText[i + take] == '\t')
                ++take;
            need = take;
        } else if (c == '\n' || (c == '\r' && i + 1 < nLength && pText[i + 1] == '\n')) {
            kind = Break;
            // take counts input bytes and need counts stored bytes: a lone LF takes one and stores
            // two.
            take = c == '\n' ? 1 : 2;
            need = 2;
        } else if (c != '\r') {
            // Up to the next TAB, CR or LF by whole characters; a lead byte never takes one of
            // those as its trail, so they always end the segment.
            int j = i;
            while (j < nLength && !EndsSegment(pText[j])) {
                int len = static_cast<int>(SjisCharLen(std::string_view(pText + j, nLength - j), 0));
                if (len == 2 && EndsSegment(pText[j + 1]))
                    len = 1;
                j += len;
            }
            take = need = j - i;
        }
        // Set anew for each segment. PlaceText compares flags before it extends a run, so tabs and
        // text, whose widths are found differently, do not share one.
        m_nCurrentFlags &= ~RUN_TAB;
        if (kind == Tab)
            m_nCurrentFlags |= RUN_TAB;
        // Room comes first because it may drop old paragraphs and shift the offsets that the
        // placing step reads.
        if (!MakeRoom(need)) {
            bOk = FALSE;
            break;
        }
        if (kind == Break)
            PlaceBreak();
        else
            PlaceText(pText + i, take, kind == Tab);
        i += take;
    }
    m_nCurrentFlags &= ~RUN_TAB;
    // Runs after a failure too, since placed segments need their rows. Paragraphs closed on the
    // way were wrapped by PlaceBreak, so only the last one is open.
    WrapTail();
    UpdateScrollBar();
    return bOk;
}

// Tries the present capacity, then growth, then dropping old paragraphs. The sums are 64-bit
// because used plus n may pass the range of int.
BOOL CRichTextCore::MakeRoom(int n)
{
    const std::int64_t need = std::int64_t(m_nUsed) + n;
    if (need <= m_nCapacity)
        return TRUE;
    if (GrowBuffer(static_cast<int>(std::min<std::int64_t>(need, INT_MAX))) && need <= m_nCapacity)
        return TRUE;
    if (!TrimOldParagraphs(n))
        return FALSE;
    // Trimming lowers the capacity as much as the used size, so growth is usually needed once
    // more. With 1000 used, a capacity and maximum of 1000 and n = 50, dropping 300 bytes leaves
    // 700 of 700; the need is then 750, which fits under the maximum.
    const std::int64_t after = std::int64_t(m_nUsed) + n;
    return after <= m_nCapacity || (GrowBuffer(static_cast<int>(std::min<std::int64_t>(after, INT_MAX))) && after <= m_nCapacity);
}

BOOL CRichTextCore::GrowBuffer(int nNeed)
{
    if (nNeed > m_nMaxSize)
        return FALSE;
    const std::int64_t step = m_nGrowStep;
    // Goes to the next multiple of the step above the need: with a step of 100, 250 gives 300 and
    // 300 gives 400. The maximum cuts it.
    const int newCapacity = static_cast<int>(std::min<std::int64_t>(step * (nNeed / step + 1), m_nMaxSize));
    // The allocation doubles (never past the maximum) so that a large limit does not copy the
    // whole text at every step; the capacity the steps give is what the limits see.
    if (static_cast<std::size_t>(newCapacity) > m_buffer.capacity()) {
        const std::size_t doubled = std::min<std::size_t>(m_buffer.capacity() * 2, static_cast<std::size_t>(m_nMaxSize));
        try {
            m_buffer.reserve(std::max<std::size_t>(newCapacity, doubled));
        } catch (const std::bad_alloc&) {
            // If the doubled size cannot be had, the plain step is tried. When that fails as well,
            // the buffer and m_nCapacity are as they were.
            try {
                m_buffer.reserve(newCapacity);
            } catch (const std::bad_alloc&) {
                return FALSE;
            }
        }
    }
    m_nCapacity = newCapacity;
    return TRUE;
}

// Drops whole paragraphs from the front, at least k bytes of them, and keeps at least the last
// paragraph. When that cannot be done it returns FALSE before anything has changed.
BOOL CRichTextCore::TrimOldParagraphs(int n)
{
    // Taken as offsets now, because row numbers lose their meaning once rows are removed.
    const int caretOffset = GetCaretOffset();
    const int topOffset = m_rows.empty() ? 0 : m_rows[std::min<std::size_t>(m_nTopRow, m_rows.size() - 1)].nStart;

    std::int64_t k;
    // With the threshold at the maximum, only about as much goes as is needed: n bytes or the
    // first paragraph, whichever is longer. Otherwise the text plus n comes down to the threshold:
    // 900 used, n = 50 and a threshold of 700 give k = 250.
    if (m_nThreshold == m_nMaxSize)
        k = std::max(n, m_paragraphs.front().nLength);
    else
        k = std::int64_t(m_nUsed) + n - m_nThreshold;
    if (k < 0 || m_paragraphs.size() < 2)
        return FALSE;
    const std::size_t last = m_paragraphs.size() - 1;
    std::size_t first = 1;
    // Stops at the first paragraph that starts beyond k, or at the last one. With starts 0, 100,
    // 260, 400 and k = 250 the cut falls at 260.
    while (first < last && m_paragraphs[first].nStart <= k)
        ++first;
    const int pos = m_paragraphs[first].nStart;
    if (pos < k)
        return FALSE;

    m_paragraphs.erase(m_paragraphs.begin(), m_paragraphs.begin() + static_cast<std::ptrdiff_t>(first));
    for (RichParagraph& para : m_paragraphs) {
        para.nStart -= pos;
        for (RichRun& run : para.runs)
            run.nOffset -= pos;
    }
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + pos);
    m_nUsed -= pos;
    m_nCapacity -= pos;

    // Every paragraph wraps on its own, so the rows of the kept ones are what a new wrap would
    // give: they only move.
    const int dropped = static_cast<int>(first);
    // Rows stand in paragraph order, so the first row of a kept paragraph ends the part to remove.
    auto keep = std::find_if(m_rows.begin(), m_rows.end(), [&](const RichRow& r) { return r.nParagraph >= dropped; });
    m_rows.erase(m_rows.begin(), keep);
    for (RichRow& row : m_rows) {
        row.nStart -= pos;
        row.nParagraph -= dropped;
    }
    // An anchor or word edge inside the dropped text moves to the new beginning.
    m_nAnchor = std::max(m_nAnchor - pos, 0);
    m_nWordStart = std::max(m_nWordStart - pos, 0);
    m_nWordEnd = std::max(m_nWordEnd - pos, 0);

    int top = 0;
    if (topOffset - pos > 0) {
        // RowFromOffset gives -1 for an offset at the very end, where the row of an empty last
        // paragraph starts; the last row is used then. If the old top row was dropped, the view
        // starts at row 0.
        top = RowFromOffset(topOffset - pos);
        if (top < 0)
            top = GetRowCount() - 1;
    }
    SetTopRowDirect(top);
    InvalidateAll();

    // The caret is converted only after the rows have moved. The selection collapses onto it.
    const int caret = std::max(caretOffset - pos, 0);
    m_ptCaret = OffsetToRowCol(caret);
    m_nSelStart = m_nSelEnd = std::min(caret, m_nUsed);
    return TRUE;
}

// Adds n bytes to the last paragraph and updates widths, but makes no rows; WrapTail must follow.
// The caller has made room already.
void CRichTextCore::PlaceText(const char* p, int n, BOOL bTab)
{
    RichParagraph& para = m_paragraphs.back();
    const int flags = m_nCurrentFlags | (bTab ? RUN_TAB : 0);
    const COLORREF color = m_bCurrentDefault ? m_crDefaultText : m_crCurrent;
    const int at = para.nStart + para.nLength;
    m_buffer.insert(m_buffer.end(), p, p + n);
    m_nUsed += n;
    para.nLength += n;

    RichRun* run = para.runs.empty() ? nullptr : &para.runs.back();
    // The last run is extended only when all its attributes match. bDefaultColor is compared as
    // well, since equal colours may behave differently when the system colours change.
    if (run && run->crColor == color && run->crBackColor == m_crCurrentBack && run->nFlags == flags &&
        run->bDefaultColor == m_bCurrentDefault) {
        const int x = para.nWidth - run->nWidth;
        const int oldEnd = run->nOffset + run->nLength;
        run->nLength += n;
        if (bTab) {
            // A tab's width depends on where it starts, so the whole series is measured again from
            // the run's left edge.
            run->nWidth = TabStop(x, run->nLength) - x;
        } else {
            // Only the bytes from the last whole character on are new to the width: a lone
            // lead byte at the old end now takes the first new byte as its trail.
            int from = run->nOffset;
            // The last row starts at a character start, so the scan may begin there and a long run
            // is not walked from its beginning.
            if (!m_rows.empty() && m_rows.back().nParagraph == GetParagraphCount() - 1)
                from = std::max(from, m_rows.back().nStart);
            int lastChar = oldEnd;
            for (int q = from; q < oldEnd;) {
                const int len = CharLen(q, oldEnd);
                lastChar = q;
                q += len;
            }
            int width = run->nWidth;
            // The lone lead byte's own width comes off and measuring restarts at it, so the
            // completed pair counts once. Otherwise measuring starts at the old end.
            if (lastChar < oldEnd && IsLeadByte(m_buffer[lastChar]) && oldEnd - lastChar == 1)
                width -= m_pMeasurer->CharWidth(flags & 7, m_buffer.data() + lastChar, 1);
            else
                lastChar = oldEnd;
            const int end = run->nOffset + run->nLength;
            run->nWidth = width + m_pMeasurer->TextWidth(flags & 7, m_buffer.data() + lastChar, end - lastChar);
        }
        para.nWidth = x + run->nWidth;
        return;
    }
    RichRun fresh;
    fresh.crColor = color;
    fresh.crBackColor = m_crCurrentBack;
    fresh.nFlags = flags;
    fresh.bDefaultColor = m_bCurrentDefault;
    fresh.nOffset = at;
    fresh.nLength = n;
    para.runs.push_back(fresh);
    // The run begins at the paragraph's width so far, which matters for a tab, so that width is
    // raised only afterwards.
    MeasureRun(para, para.runs.size() - 1, para.nWidth);
    para.nWidth += para.runs.back().nWidth;
}

// The two break bytes belong to no run and not to the paragraph's length, hence the 2 below: after
// a paragraph at 10 with length 5 the next starts at 17.
void CRichTextCore::PlaceBreak()
{
    m_buffer.push_back('\r');
    m_buffer.push_back('\n');
    m_nUsed += 2;
    // WrapTail works on the last paragraph, so it must run before the new one is added.
    WrapTail();
    const RichParagraph& last = m_paragraphs.back();
    RichParagraph para;
    para.nStart = last.nStart + last.nLength + 2;
    m_paragraphs.push_back(std::move(para));
    // The empty paragraph gets its row at once, so that each paragraph has at least one.
    if (m_pMeasurer) {
        RichRow row;
        row.nStart = m_paragraphs.back().nStart;
        row.nParagraph = GetParagraphCount() - 1;
        row.nHeight = m_nRowHeight;
        m_rows.push_back(row);
        InvalidateRow(GetRowCount() - 1);
    }
}

void CRichTextCore::Clear()
{
    m_rows.clear();
    m_paragraphs.clear();
    // Assigning a new vector gives the memory back, which clear() would not promise.
    m_buffer = std::vector<char>();
    m_nCapacity = 0;
    m_nUsed = 0;
    m_nTopRow = 0;
    m_ptCaret = QPoint(0, 0);
    m_nSelStart = m_nSelEnd = 0;
    m_nAnchor = m_nWordStart = m_nWordEnd = 0;
    m_bWordMode = FALSE;
    m_bHadDblClk = FALSE;
    if (m_bAutoScroll) {
        m_bAutoScroll = FALSE;
        SetAutoScrollTimer(false);
    }
    m_bCapture = FALSE;
    // Restores the one paragraph and, with a measurer, the one row that the other methods count
    // on. Colours, limits and current flags stay as they are.
    m_paragraphs.emplace_back();
    if (m_pMeasurer) {
        RichRow row;
        row.nHeight = m_nRowHeight;
        m_rows.push_back(row);
    }
    InvalidateAll();
    UpdateScrollBar();
}

// ---------------------------------------------------------------------------------------------
// Measuring and wrapping

void CRichTextCore::MeasureRun(RichParagraph& para, std::size_t nRun, int x)
{
    // x is the run's left edge in the unwrapped paragraph; only a tab run depends on it.
    RichRun& run = para.runs[nRun];
    if (run.nFlags & RUN_TAB) {
        run.nWidth = TabStop(x, run.nLength) - x;
        return;
    }
    run.nWidth = m_pMeasurer->TextWidth(run.nFlags & 7, m_buffer.data() + run.nOffset, run.nLength);
}

// Widths are those of the paragraph on one endless line. FitRow uses them as a shortcut and
// measures characters only where a row has to break.
void CRichTextCore::MeasureParagraph(RichParagraph& para)
{
    int x = 0;
    for (std::size_t r = 0; r < para.runs.size(); ++r) {
        MeasureRun(para, r, x);
        x += para.runs[r].nWidth;
    }
    para.nWidth = x;
}

int CRichTextCore::AvailableWidth() const
{
    return std::max(0, m_nClientWidth - m_nLeftMargin);
}

// Takes the row's start and paragraph as given and works out the rest. The first row has the full
// width; a continuation row starts one indent in and has that much less, but at least one indent:
// a width of 100 and an indent of 6 give 94, a width of 8 gives 6.
void CRichTextCore::FitRow(int nRow)
{
    RichRow& row = m_rows[nRow];
    const RichParagraph& para = m_paragraphs[row.nParagraph];
    const bool first = row.nStart == para.nStart;
    const int W = AvailableWidth();
    const int c = m_nIndent;
    const int avail = first ? W : std::max(W - c, c);
    const int x0 = first ? 0 : c;
    row.nHeight = m_nRowHeight;

    // The run that holds the row's first byte.
    auto it = std::upper_bound(para.runs.begin(), para.runs.end(), row.nStart,
                               [](int off, const RichRun& run) { return off < run.nOffset; });
    // A start on the border of two runs belongs to the later one, as upper_bound passes runs that
    // start at the offset itself.
    row.nFirstRun = it == para.runs.begin() ? 0 : static_cast<int>(it - para.runs.begin()) - 1;
    if (first && para.nWidth <= W) {
        row.nLength = para.nLength;
        row.nWidth = para.nWidth;
        return;
    }
    int x = x0;
    int pos = row.nStart;
    for (std::size_t r = row.nFirstRun; r < para.runs.size(); ++r) {
        const RichRun& run = para.runs[r];
        const int runEnd = run.nOffset + run.nLength;
        if (run.nFlags & RUN_TAB) {
            while (pos < runEnd) {
                const int next = TabStop(x, 1);
                // A row takes at least one character or tab, however narrow the window. Without
                // the second test a row could stay empty and the loops that add rows would not
                // end.
                if (next - x0 > avail && pos != row.nStart)
                    goto done;
                x = next;
                ++pos;
            }
            continue;
        }
        // A run that begins in this row and fits as a whole is taken by its stored width. The
        // others go character by character.
        if (pos == run.nOffset && std::int64_t(x) - x0 + run.nWidth <= avail) {
            x += run.nWidth;
            pos = runEnd;
            continue;
        }
        while (pos < runEnd) {
            const int len = CharLen(pos, runEnd);
            const int w = m_pMeasurer->CharWidth(run.nFlags & 7, m_buffer.data() + pos, len);
            if (std::int64_t(x) - x0 + w > avail && pos != row.nStart)
                goto done;
            x += w;
            pos += len;
        }
    }
done:
    // The width leaves out the indent, so hit tests take the indent off x before they compare.
    row.nLength = pos - row.nStart;
    row.nWidth = x - x0;
}

// Appended text can only go into the last row, so fitting resumes there and adds rows until the
// paragraph is used up.
void CRichTextCore::WrapTail()
{
    if (!m_pMeasurer)
        return;
    const int p = GetParagraphCount() - 1;
    if (m_rows.empty() || m_rows.back().nParagraph != p) {
        RichRow row;
        row.nStart = m_paragraphs[p].nStart;
        row.nParagraph = p;
        m_rows.push_back(row);
    }
    const int paraEnd = m_paragraphs[p].nStart + m_paragraphs[p].nLength;
    for (;;) {
        const int r = GetRowCount() - 1;
        FitRow(r);
        InvalidateRow(r);
        const int end = m_rows[r].nStart + m_rows[r].nLength;
        // Tested after fitting, so an empty paragraph still gets its one row of length 0.
        if (end >= paraEnd)
            break;
        RichRow row;
        row.nStart = end;
        row.nParagraph = p;
        m_rows.push_back(row);
    }
}

void CRichTextCore::WrapAll()
{
    if (!m_pMeasurer) {
        m_rows.clear();
        return;
    }
    // Row numbers change with the wrap, so the top row is remembered by its paragraph and the
    // caret by its offset.
    const int notedParagraph = m_rows.empty() ? 0 : m_rows[std::min<std::size_t>(m_nTopRow, m_rows.size() - 1)].nParagraph;
    const int caretOffset = GetCaretOffset();
    m_rows.clear();
    for (int p = 0; p < GetParagraphCount(); ++p) {
        const RichParagraph& para = m_paragraphs[p];
        const int paraEnd = para.nStart + para.nLength;
        int start = para.nStart;
        for (;;) {
            RichRow row;
            row.nStart = start;
            row.nParagraph = p;
            m_rows.push_back(row);
            FitRow(GetRowCount() - 1);
            start += m_rows.back().nLength;
            if (start >= paraEnd)
                break;
        }
    }
    // Needs the finished rows. The view then starts at the first row of the noted paragraph, even
    // if it stood further down in it before.
    m_ptCaret = OffsetToRowCol(caretOffset);
    auto it = std::lower_bound(m_rows.begin(), m_rows.end(), notedParagraph,
                               [](const RichRow& row, int p) { return row.nParagraph < p; });
    SetTopRowDirect(it == m_rows.end() ? GetRowCount() - 1 : static_cast<int>(it - m_rows.begin()));
}

// ---------------------------------------------------------------------------------------------
// Text queries

int CRichTextCore::OnGetText(char* pBuffer, int nSize) const
{
    if (!pBuffer || nSize <= 0)
        return 0;
    // nSize includes the terminating zero, so one byte is held back for it.
    const int n = static_cast<int>(SjisCutLength(std::string_view(m_buffer.data(), m_nUsed), nSize - 1));
    if (n > 0)
        std::memcpy(pBuffer, m_buffer.data(), n);
    pBuffer[n] = '\0';
    return n;
}

// Row -1 means the caret's row. The last row of a paragraph brings its CR LF along, unless it is
// the last row of all: "abc" before a break gives 5 bytes. No terminating zero is written, so the
// caller must use the returned length.
int CRichTextCore::GetRowText(int nRow, char* pBuffer, int nSize) const
{
    if (nRow == -1)
        nRow = m_ptCaret.y();
    if (nRow < 0 || nRow >= GetRowCount() || !pBuffer || nSize <= 0)
        return 0;
    const RichRow& row = m_rows[nRow];
    const RichParagraph& para = m_paragraphs[row.nParagraph];
    int len = row.nLength;
    if (row.nStart + row.nLength == para.nStart + para.nLength && nRow + 1 < GetRowCount())
        len += 2;
    len = static_cast<int>(SjisCutLength(std::string_view(m_buffer.data() + row.nStart, len), nSize));
    if (len > 0)
        std::memcpy(pBuffer, m_buffer.data() + row.nStart, len);
    return len;
}

int CRichTextCore::GetRowStart(int nRow) const
{
    if (nRow == -1)
        nRow = m_ptCaret.y();
    return nRow >= 0 && nRow < GetRowCount() ? m_rows[nRow].nStart : -1;
}

int CRichTextCore::GetRowLength(int nRow) const
{
    if (nRow == -1)
        nRow = m_ptCaret.y();
    return nRow >= 0 && nRow < GetRowCount() ? m_rows[nRow].nLength : -1;
}

// Finds the last row that starts at or before the offset. An offset where a paragraph wraps
// belongs to the row below, and one inside a break to the row before the break.
int CRichTextCore::RowOfOffsetUnchecked(int nOffset) const
{
    auto it = std::upper_bound(m_rows.begin(), m_rows.end(), nOffset,
                               [](int off, const RichRow& row) { return off < row.nStart; });
    return it == m_rows.begin() ? 0 : static_cast<int>(it - m_rows.begin()) - 1;
}

// -1 asks for the caret's row. The end of the text is not a valid offset here and gives -1, unlike
// in OffsetToRowCol.
int CRichTextCore::RowFromOffset(int nOffset) const
{
    if (nOffset == -1)
        return m_rows.empty() ? -1 : m_ptCaret.y();
    if (nOffset < 0 || nOffset >= m_nUsed || m_rows.empty())
        return -1;
    return RowOfOffsetUnchecked(nOffset);
}

// Paragraph -1 means the caret's. The break is left out, and no terminating zero is written.
int CRichTextCore::GetParagraphText(int nParagraph, char* pBuffer, int nSize) const
{
    if (nParagraph == -1)
        nParagraph = ParagraphFromOffset(-1);
    if (nParagraph < 0 || nParagraph >= GetParagraphCount() || !pBuffer || nSize <= 0)
        return 0;
    const RichParagraph& para = m_paragraphs[nParagraph];
    const int len = static_cast<int>(SjisCutLength(std::string_view(m_buffer.data() + para.nStart, para.nLength), nSize));
    if (len > 0)
        std::memcpy(pBuffer, m_buffer.data() + para.nStart, len);
    return len;
}

int CRichTextCore::GetParagraphStart(int nParagraph) const
{
    if (nParagraph == -1)
        nParagraph = ParagraphFromOffset(-1);
    return nParagraph >= 0 && nParagraph < GetParagraphCount() ? m_paragraphs[nParagraph].nStart : -1;
}

int CRichTextCore::GetParagraphLength(int nParagraph) const
{
    if (nParagraph == -1)
        nParagraph = ParagraphFromOffset(-1);
    return nParagraph >= 0 && nParagraph < GetParagraphCount() ? m_paragraphs[nParagraph].nLength : -1;
}

int CRichTextCore::ParagraphFromOffset(int nOffset) const
{
    const int row = RowFromOffset(nOffset);
    return row >= 0 && row < GetRowCount() ? m_rows[row].nParagraph : -1;
}

// Row and column are clamped, so a stale or outside position gives the nearest existing offset.
int CRichTextCore::RowColToOffset(int nColumn, int nRow) const
{
    if (m_rows.empty())
        return 0;
    const RichRow& row = m_rows[std::clamp(nRow, 0, GetRowCount() - 1)];
    return row.nStart + std::clamp(nColumn, 0, row.nLength);
}

// Both bytes of a break give the column after the last character: a row at 10 with length 3 gives
// column 3 for offsets 13 and 14. The end of a wrapped row is the same offset as the start of the
// next, so it comes back as column 0 of the next row.
QPoint CRichTextCore::OffsetToRowCol(int nOffset) const
{
    if (nOffset <= 0 || m_rows.empty())
        return QPoint(0, 0);
    if (nOffset >= m_nUsed)
        return QPoint(m_rows.back().nLength, GetRowCount() - 1);
    const int r = RowOfOffsetUnchecked(nOffset);
    const RichRow& row = m_rows[r];
    return QPoint(std::min(nOffset - row.nStart, row.nLength), r);
}

// Relies on the selection being ordered and within the text. Breaks come out as CR LF.
std::string CRichTextCore::GetSelText() const
{
    return std::string(m_buffer.data() + m_nSelStart, m_nSelEnd - m_nSelStart);
}

// Marks the character starts in [nFrom, nTo]: element i says whether nFrom + i starts a
// character. Characters step within their runs; each byte of a paragraph break, and the end of
// the text, count as starts.
std::vector<char> CRichTextCore::CharStarts(int nFrom, int nTo) const
{
    // One element more than the distance, so that the end position nTo can be looked up too.
    std::vector<char> starts(static_cast<std::size_t>(nTo - nFrom) + 1, 0);
    auto mark = [&](int pos) {
        if (pos >= nFrom && pos <= nTo)
            starts[pos - nFrom] = 1;
    };
    auto it = std::upper_bound(m_paragraphs.begin(), m_paragraphs.end(), nFrom,
                               [](int off, const RichParagraph& p) { return off < p.nStart; });
    if (it != m_paragraphs.begin())
        --it;
    for (; it != m_paragraphs.end() && it->nStart <= nTo; ++it) {
        for (const RichRun& run : it->runs) {
            const int end = run.nOffset + run.nLength;
            if (end <= nFrom)
                continue;
            if (run.nOffset > nTo)
                break;
            // The walk begins at the run's start even when nFrom lies further on: whether a byte
            // is a trail can only be told from the front.
            for (int q = run.nOffset; q < end && q <= nTo; q += CharLen(q, end))
                mark(q);
        }
        const int paraEnd = it->nStart + it->nLength;
        mark(paraEnd);
        if (paraEnd < m_nUsed)
            mark(paraEnd + 1);
    }
    return starts;
}

// Both ends of the text and anything outside count as starts. Other offsets cost a walk from the
// beginning of their run.
BOOL CRichTextCore::IsCharStart(int nOffset) const
{
    if (nOffset <= 0 || nOffset >= m_nUsed)
        return TRUE;
    return CharStarts(nOffset, nOffset)[0] ? TRUE : FALSE;
}

int CRichTextCore::FindText(int nFlags, FINDTEXTEX& ft) const
{
    const int L = static_cast<int>(ft.text.size());
    if (L == 0 || L > m_nUsed)
        return -1;
    const bool matchCase = (nFlags & FR_MATCHCASE) != 0;
    const std::string key = matchCase ? ft.text : SjisToUpperAscii(ft.text);
    int from, to;
    // Downwards the range is cpMin to cpMax, a negative cpMax meaning the end. Upwards a match
    // must end at or before cpMin, and cpMax is not used: for cpMin = 10 and 3 bytes the first
    // place tried is 7.
    if (nFlags & FR_DOWN) {
        from = std::clamp(ft.chrg.cpMin, 0, m_nUsed);
        to = ft.chrg.cpMax < 0 ? m_nUsed : std::min(ft.chrg.cpMax, m_nUsed);
    } else {
        from = 0;
        to = std::min(ft.chrg.cpMin, m_nUsed);
    }
    if (to - from < L)
        return -1;

    // The searched bytes with their character starts; without match case the single-byte
    // letters are upper-cased, trail bytes never.
    const std::vector<char> starts = CharStarts(from, to);
    // The copy is upper-cased, not the buffer. starts has one element more than this text, so i +
    // 1 and the end of a match stay in range.
    std::string text(m_buffer.data() + from, to - from);
    if (!matchCase)
        for (int i = 0; i < to - from; ++i)
            if (starts[i] && starts[i + 1] && text[i] >= 'a' && text[i] <= 'z')
                text[i] = static_cast<char>(text[i] - 'a' + 'A');

    // Both ends must be character starts, or a match could begin on a trail byte or end in the
    // middle of a character.
    auto acceptable = [&](int p) {
        const int i = p - from;
        if (!starts[i] || !starts[i + L] || std::memcmp(text.data() + i, key.data(), L) != 0)
            return false;
        if (!(nFlags & FR_WHOLEWORD))
            return true;
        // The neighbours are single-byte characters from the break set (a trail byte that
        // looks like "@" or "[" is not one).
        if (p > 0 && (!IsWordBreakByte(m_buffer[p - 1]) || !IsCharStart(p - 1)))
            return false;
        // The byte after a match needs no start test, since the match ends where a character
        // starts.
        return p + L >= m_nUsed || IsWordBreakByte(m_buffer[p + L]);
    };
    int found = -1;
    if (nFlags & FR_DOWN) {
        for (int p = from; p + L <= to; ++p)
            if (acceptable(p)) {
                found = p;
                break;
            }
    } else {
        for (int p = to - L; p >= from; --p)
            if (acceptable(p)) {
                found = p;
                break;
            }
    }
    if (found < 0)
        return -1;
    // Written only on success; a failed search leaves ft unchanged.
    ft.chrgText.cpMin = found;
    ft.chrgText.cpMax = found + L;
    return found;
}

// ---------------------------------------------------------------------------------------------
// Geometry

BOOL CRichTextCore::IsContinuationRow(int nRow) const
{
    const RichRow& row = m_rows[nRow];
    return row.nStart != m_paragraphs[row.nParagraph].nStart ? TRUE : FALSE;
}

// Adds up the row's pieces as far as nOffset, beginning with the indent on a continuation row. An
// offset at or past the row's end gives the right edge of its text.
int CRichTextCore::XInRow(int nRow, int nOffset) const
{
    const RichRow& row = m_rows[nRow];
    int x = IsContinuationRow(nRow) ? m_nIndent : 0;
    bool done = false;
    ForEachPiece(row, [&](int from, int len, const RichRun& run) {
        if (done)
            return;
        // For a piece that begins at nOffset this gives a length of zero, which adds no width.
        const int end = std::min(from + len, std::max(nOffset, from));
        if (run.nFlags & RUN_TAB) {
            x = TabStop(x, end - from);
        } else if (from == run.nOffset && end == run.nOffset + run.nLength) {
            x += run.nWidth;
        } else {
            x += m_pMeasurer->TextWidth(run.nFlags & 7, m_buffer.data() + from, end - from);
        }
        // The callback cannot leave ForEachPiece early, so the flag makes the remaining calls do
        // nothing.
        if (nOffset < from + len)
            done = true;
    });
    return x;
}

// The point is relative to the top row, without the margins; y is negative for a row above the
// view.
QPoint CRichTextCore::PosFromOffset(int nOffset) const
{
    if (m_rows.empty() || !m_pMeasurer)
        return QPoint(0, 0);
    const QPoint rc = OffsetToRowCol(nOffset);
    return QPoint(XInRow(rc.y(), m_rows[rc.y()].nStart + rc.x()), (rc.y() - m_nTopRow) * m_nRowHeight);
}

// Not clamped: a point above the text gives a negative row and one below it a row past the last.
// Callers check or clamp.
int CRichTextCore::RowUnderY(int y) const
{
    return m_nTopRow + FloorDiv(y, m_nRowHeight);
}

// Finds the first character whose right edge lies beyond x. nColumn stays negative when x is to
// the right of them all.
CRichTextCore::CharSpan CRichTextCore::CharAtX(int nRow, int x) const
{
    const RichRow& row = m_rows[nRow];
    int left = IsContinuationRow(nRow) ? m_nIndent : 0;
    CharSpan span;
    ForEachPiece(row, [&](int from, int len, const RichRun& run) {
        const int runEnd = run.nOffset + run.nLength;
        const bool tab = (run.nFlags & RUN_TAB) != 0;
        for (int q = from; q < from + len && span.nColumn < 0;) {
            const int cl = tab ? 1 : CharLen(q, runEnd);
            const int right = tab ? TabStop(left, 1) : left + m_pMeasurer->CharWidth(run.nFlags & 7, m_buffer.data() + q, cl);
            if (x < right)
                span = CharSpan{q - row.nStart, cl, left, right};
            left = right;
            q += cl;
        }
    });
    return span;
}

// The strict test: a point beside, above or below the text gives (-1, -1). PointToRowCol moves
// such a point to the nearest position instead.
QPoint CRichTextCore::HitTest(QPoint pt) const
{
    if (m_nUsed == 0 || m_rows.empty() || !m_pMeasurer)
        return QPoint(-1, -1);
    const int r = RowUnderY(pt.y());
    if (r < 0 || r >= GetRowCount())
        return QPoint(-1, -1);
    const int x0 = IsContinuationRow(r) ? m_nIndent : 0;
    if (pt.x() - x0 < 0 || pt.x() - x0 >= m_rows[r].nWidth)
        return QPoint(-1, -1);
    const CharSpan span = CharAtX(r, pt.x());
    return span.nColumn < 0 ? QPoint(-1, -1) : QPoint(span.nColumn, r);
}

QPoint CRichTextCore::PointToRowCol(QPoint pt) const
{
    if (m_rows.empty() || !m_pMeasurer)
        return QPoint(0, 0);
    const int r = std::clamp(RowUnderY(pt.y()), 0, GetRowCount() - 1);
    const RichRow& row = m_rows[r];
    const int x0 = IsContinuationRow(r) ? m_nIndent : 0;
    if (pt.x() - x0 >= row.nWidth)
        return QPoint(row.nLength, r);
    if (pt.x() - x0 <= 0)
        return QPoint(0, r);
    // The character boundary nearest to x (for a tab, the nearest tab stop).
    const CharSpan span = CharAtX(r, pt.x());
    if (span.nColumn < 0)
        return QPoint(row.nLength, r);
    // For a character from 20 to 30, x = 25 gives the position before it and x = 26 the one after
    // it.
    return QPoint(pt.x() - span.nLeft <= span.nRight - pt.x() ? span.nColumn : span.nColumn + span.nLength, r);
}

// The result is the flags of the run at the position, not its index; -1 means there is no text
// there.
int CRichTextCore::GetRunAt(int nColumn, int nRow) const
{
    if (m_nUsed == 0 || nRow < 0 || nRow >= GetRowCount())
        return -1;
    const RichRow& row = m_rows[nRow];
    if (nColumn < 0 || nColumn >= row.nLength)
        return -1;
    const int offset = row.nStart + nColumn;
    int flags = -1;
    ForEachPiece(row, [&](int from, int len, const RichRun& run) {
        if (offset >= from && offset < from + len)
            flags = run.nFlags;
    });
    return flags;
}

// ---------------------------------------------------------------------------------------------
// Scrolling

int CRichTextCore::GetPage() const
{
    // The rows needed to cover the height, less one, so that a page move leaves a row in common:
    // 100 pixels with rows of 16 need 7, which gives a page of 6.
    const int h = m_nClientHeight - m_nTopMargin;
    const int needed = h <= 0 ? 0 : (h + m_nRowHeight - 1) / m_nRowHeight;
    return std::max(1, needed - 1);
}

void CRichTextCore::InvalidateRow(int nRow)
{
    // Rows outside the view are skipped, with one row to spare below for a partly visible one.
    if (nRow < m_nTopRow || nRow > m_nTopRow + GetPage() + 1)
        return;
    InvalidateText(QRect(0, (nRow - m_nTopRow) * m_nRowHeight, m_nClientWidth, m_nRowHeight), true);
}

void CRichTextCore::UpdateScrollBar()
{
    const int rows = GetRowCount();
    const int page = GetPage();
    if (m_nTopRow > rows - 1)
        m_nTopRow = std::max(0, rows - 1);
    // The highest position of a bar is its maximum less the page plus 1, so this range lets the
    // last row reach the top: 100 rows with a page of 10 give 108, and 108 - 10 + 1 = 99.
    const std::int64_t total = std::int64_t(rows) + page - 2;
    m_nBarPage = page;
    if (total <= kScrollUnits) {
        m_nBarMax = static_cast<int>(std::max<std::int64_t>(total, 0));
        m_nBarPos = m_nTopRow;
    } else {
        // Scaled: the same mapping as a scroll, so the last top row puts the thumb at the end.
        m_nBarMax = kScrollUnits;
        // For 50000 rows and a page of 20 the highest position is 29981 and the highest top row
        // 49980; top row 24990 then puts the thumb at 14990. The product is taken in 64 bits.
        const std::int64_t maxPos = std::max(0, m_nBarMax - page + 1);
        const std::int64_t highest = std::max(0, rows - page);
        m_nBarPos = highest <= 0 || m_nTopRow >= highest ? static_cast<int>(maxPos)
                                                         : static_cast<int>(maxPos * m_nTopRow / highest);
    }
    ScrollBarChanged();
}

BOOL CRichTextCore::IsBarScaled() const
{
    // Compares the stored range with the present number of rows, so UpdateScrollBar must have run
    // since the rows last changed.
    return m_nBarMax < GetRowCount() - 1 ? TRUE : FALSE;
}

int CRichTextCore::HighestTop() const
{
    const int page = std::max(1, m_nBarPage);
    return IsBarScaled() ? std::max(0, GetRowCount() - page) : std::max(0, m_nBarMax - page + 1);
}

// The first update fits the range to the rows, as HighestTop reads it; the second moves the thumb
// to the new top. Nothing is repainted here, so callers invalidate.
void CRichTextCore::SetTopRowDirect(int nRow)
{
    UpdateScrollBar();
    m_nTopRow = std::clamp(nRow, 0, HighestTop());
    UpdateScrollBar();
}

// Turns a scroll code, or with bDirectRow a row number, into a new top row, then moves the thumb
// and the picture. nPos is read only for a thumb code or a direct row.
void CRichTextCore::ScrollStep(int nCode, std::int64_t nPos, BOOL bDirectRow)
{
    const int page = std::max(1, m_nBarPage);
    const bool scaled = IsBarScaled();
    const std::int64_t lowest = 0;
    const std::int64_t highest = HighestTop();
    std::int64_t cur = scaled ? m_nTopRow : m_nBarPos;
    if (bDirectRow) {
        cur = nPos;
    } else {
        switch (nCode) {
        case SB_LINEUP:
            if (cur > lowest)
                --cur;
            break;
        case SB_LINEDOWN:
            if (cur < highest)
                ++cur;
            break;
        case SB_PAGEUP:
            cur = std::max(cur - page, lowest);
            break;
        case SB_PAGEDOWN:
            cur = std::min(cur + page, highest);
            break;
        case SB_TOP:
            cur = lowest;
            break;
        case SB_BOTTOM:
            cur = highest;
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            cur = nPos;
            // A scaled thumb position is turned back into a row by proportion: with 50000 rows and
            // a page of 20, position 14990 of 29980 gives row 24990.
            if (scaled) {
                const std::int64_t units = m_nBarMax - page;
                cur = units > 0 ? highest * nPos / units : highest;
            }
            break;
        default:
            break;
        }
    }
    // This also takes in direct rows out of range, such as the INT_MAX that ScrollRows passes for
    // the end.
    cur = std::clamp(cur, lowest, highest);
    const int oldTop = m_nTopRow;
    m_nTopRow = static_cast<int>(cur);
    if (scaled) {
        const std::int64_t maxPos = std::max(0, m_nBarMax - page + 1);
        m_nBarPos = highest <= 0 || cur >= highest ? static_cast<int>(maxPos) : static_cast<int>(maxPos * cur / highest);
    } else {
        m_nBarPos = m_nTopRow;
    }
    ScrollBarChanged();
    if (oldTop != m_nTopRow) {
        const std::int64_t moved = std::int64_t(m_nTopRow) - oldTop;
        // A move shorter than a page shifts the picture; a longer one repaints it all. A higher
        // top row moves the text up, hence the minus: 2 rows of 16 give -32.
        if (moved > -page && moved < page)
            ScrollText(static_cast<int>(-moved * m_nRowHeight));
        else
            InvalidateAll();
    }
    // The caret's place on the screen depends on the top row, even if its row and column are
    // unchanged.
    CaretChanged();
}

void CRichTextCore::OnVScroll(int nSBCode, int nPos)
{
    ScrollStep(nSBCode, nPos, FALSE);
}

void CRichTextCore::ScrollToRow(int nRow)
{
    ScrollStep(0, nRow, TRUE);
}

void CRichTextCore::ScrollRows(int n)
{
    const std::int64_t target = std::int64_t(m_nTopRow) + n;
    if (target < 0)
        ScrollToRow(0);
    else if (target >= GetRowCount())
        ScrollToRow(INT_MAX);
    else
        ScrollToRow(static_cast<int>(target));
}

// A caret above the view becomes the top row; one below it becomes the last row of the page: with
// a page of 6, row 20 gives top row 15.
void CRichTextCore::EnsureCaretVisible()
{
    const int r = m_ptCaret.y();
    if (r < m_nTopRow)
        ScrollToRow(r);
    else if (r > GetLastVisibleRow())
        ScrollToRow(r - GetPage() + 1);
}

// ---------------------------------------------------------------------------------------------
// Selection

void CRichTextCore::SetSelection(int nStart, int nEnd)
{
    // Only puts the ends in order. Range checks and repainting are left to the caller.
    m_nSelStart = std::min(nStart, nEnd);
    m_nSelEnd = std::max(nStart, nEnd);
}

// -1 stands for the end of the text, so (0, -1) selects everything. The caret goes to the later
// end, whichever was given first.
void CRichTextCore::SetSel(int nStart, int nEnd)
{
    if (nStart == -1)
        nStart = m_nUsed;
    if (nEnd == -1)
        nEnd = m_nUsed;
    nStart = std::clamp(nStart, 0, m_nUsed);
    nEnd = std::clamp(nEnd, 0, m_nUsed);
    if (nStart > nEnd)
        std::swap(nStart, nEnd);
    const int oldStart = m_nSelStart, oldEnd = m_nSelEnd;
    m_nSelStart = nStart;
    m_nSelEnd = nEnd;
    m_ptCaret = OffsetToRowCol(nEnd);
    m_bCaretShown = TRUE;
    if (!m_bSelectionSuppressed) {
        // Scrolling comes before the repaint, which works out its rectangles from the new top row.
        EnsureCaretVisible();
        RepaintSelectionChange(oldStart, oldEnd);
    }
    CaretChanged();
}

void CRichTextCore::HideSelection(BOOL bHide, BOOL bPermanent)
{
    if ((bHide != 0) != (m_bSelectionSuppressed != 0)) {
        // Suppression is on during the call, so SetSel places the caret at the selection's end
        // without scrolling or repainting. The wanted state is set afterwards.
        m_bSelectionSuppressed = TRUE;
        SetSel(m_nSelStart, m_nSelEnd);
        m_bSelectionSuppressed = bHide ? TRUE : FALSE;
    }
    if (!m_bSelectionSuppressed) {
        m_bCaretShown = FALSE;
        CaretChanged();
    }
}

void CRichTextCore::OnScrollCaret()
{
    const BOOL saved = m_bSelectionSuppressed;
    // Lifted for the one call, because SetSel scrolls only while the selection is not suppressed.
    m_bSelectionSuppressed = FALSE;
    SetSel(m_nSelStart, m_nSelEnd);
    m_bSelectionSuppressed = saved;
}

void CRichTextCore::RepaintSelectionChange(int nOldStart, int nOldEnd)
{
    if (nOldStart == m_nSelStart && nOldEnd == m_nSelEnd)
        return;
    // Neither an empty old selection nor an empty new one has anything drawn.
    if (nOldStart == nOldEnd && m_nSelStart == m_nSelEnd)
        return;
    if (m_rows.empty() || !m_pMeasurer)
        return;
    // An empty row counts as one byte long, so a selected break still marks it: a row at 10 with
    // length 0 is touched by the selection 8 to 12.
    auto touches = [](int s, int e, int rs, int re) { return s < e && s < std::max(re, rs + 1) && e > rs; };
    const int last = std::min(GetLastVisibleRow() + 1, GetRowCount() - 1);
    for (int r = m_nTopRow; r <= last; ++r) {
        const RichRow& row = m_rows[r];
        const int rs = row.nStart, re = row.nStart + row.nLength;
        const bool before = touches(nOldStart, nOldEnd, rs, re);
        const bool now = touches(m_nSelStart, m_nSelEnd, rs, re);
        if (!before && !now)
            continue;
        const int y = (r - m_nTopRow) * m_nRowHeight;
        // A row that enters or leaves the selection is repainted whole. In the others only the
        // strips between old and new ends change: going from 5-10 to 5-14 within one row repaints
        // 10 to 14.
        if (before != now) {
            InvalidateText(QRect(0, y, m_nClientWidth, m_nRowHeight), true);
            continue;
        }
        auto span = [&](int a, int b) {
            const int lo = std::max(std::min(a, b), rs), hi = std::min(std::max(a, b), re);
            if (lo >= hi)
                return;
            const int x0 = XInRow(r, lo), x1 = XInRow(r, hi);
            InvalidateText(QRect(x0, y, std::max(1, x1 - x0), m_nRowHeight), false);
        };
        span(nOldStart, m_nSelStart);
        span(nOldEnd, m_nSelEnd);
    }
}

void CRichTextCore::Copy()
{
    PutOnClipboard(GetSelText());
}

// ---------------------------------------------------------------------------------------------
// Keys

void CRichTextCore::CaretLeft()
{
    int col = m_ptCaret.x(), row = m_ptCaret.y();
    // Walks from the front of the row, since a trail byte cannot be told from a single byte when
    // coming from behind.
    auto previous = [&](int r, int c) {
        // The last character start of the row before column c.
        int prev = 0;
        ForEachPiece(m_rows[r], [&](int from, int len, const RichRun& run) {
            const int runEnd = run.nOffset + run.nLength;
            for (int q = from; q < from + len; q += (run.nFlags & RUN_TAB) ? 1 : CharLen(q, runEnd))
                if (q - m_rows[r].nStart < c)
                    prev = q - m_rows[r].nStart;
        });
        return prev;
    };
    if (col > 0) {
        col = previous(row, col);
    } else if (row > 0) {
        --row;
        col = m_rows[row].nLength;
        const RichParagraph& para = m_paragraphs[m_rows[row].nParagraph];
        // The end of a wrapped row is the same offset as the start of the row below, so stopping
        // there would not move the caret in the text; it steps over one more character. At a
        // paragraph's end the break lies between, so the end is a place of its own.
        if (m_rows[row].nStart + m_rows[row].nLength != para.nStart + para.nLength && col > 0)
            col = previous(row, col);
    }
    m_ptCaret = QPoint(col, row);
    if (row < m_nTopRow)
        ScrollRows(-1);
}

void CRichTextCore::CaretRight()
{
    int col = m_ptCaret.x(), row = m_ptCaret.y();
    const RichRow& r = m_rows[row];
    if (col < r.nLength) {
        const int offset = r.nStart + col;
        // Tabs keep the length of 1; other characters are found by stepping from the start of
        // their piece.
        int len = 1;
        ForEachPiece(r, [&](int from, int n, const RichRun& run) {
            if (offset >= from && offset < from + n && !(run.nFlags & RUN_TAB)) {
                for (int q = from; q < from + n; q += CharLen(q, run.nOffset + run.nLength))
                    if (q == offset)
                        len = CharLen(q, run.nOffset + run.nLength);
            }
        });
        col += len;
    } else if (row + 1 < GetRowCount()) {
        ++row;
        col = 0;
    }
    m_ptCaret = QPoint(col, row);
    EnsureCaretVisible();
}

void CRichTextCore::CaretUpDown(BOOL bDown)
{
    const int row = m_ptCaret.y();
    if ((!bDown && row == 0) || (bDown && row + 1 >= GetRowCount()))
        return;
    // The caret's pixel position picks the column in the next row. It is taken anew for each move,
    // so passing through a short row loses the earlier column.
    QPoint pt(XInRow(row, m_rows[row].nStart + m_ptCaret.x()), (row - m_nTopRow) * m_nRowHeight);
    pt.ry() += bDown ? m_rows[row].nHeight : -m_rows[row - 1].nHeight;
    m_ptCaret = PointToRowCol(pt);
    EnsureCaretVisible();
}

void CRichTextCore::PageMove(BOOL bDown, BOOL bMoveCaret)
{
    if (m_rows.empty())
        return;
    const int row = m_ptCaret.y();
    // Noted before scrolling: afterwards the same screen point is looked up again, so the caret
    // keeps its place in the window while the text moves under it.
    QPoint pt(XInRow(row, m_rows[row].nStart + m_ptCaret.x()), (row - m_nTopRow) * m_nRowHeight);
    const bool canMove = bDown ? GetLastVisibleRow() < GetRowCount() - 1 : m_nTopRow != 0;
    // With nothing left to scroll, the caret goes to the very end or beginning instead.
    if (!canMove) {
        if (bMoveCaret)
            m_ptCaret = bDown ? QPoint(m_rows.back().nLength, GetRowCount() - 1) : QPoint(0, 0);
        return;
    }
    ScrollStep(bDown ? SB_PAGEDOWN : SB_PAGEUP, 0, FALSE);
    if (bMoveCaret) {
        // A caret that was out of view is brought into the page first: for a page of 6 and rows of
        // 16, y is kept between 0 and 80.
        pt.setY(std::clamp(pt.y(), 0, (GetPage() - 1) * m_nRowHeight));
        m_ptCaret = PointToRowCol(pt);
    }
}

// Called after the caret has moved. With Shift, an empty selection is anchored at the caret's old
// offset and an existing one keeps its anchor; without Shift the selection collapses to the caret.
void CRichTextCore::ExtendOrCollapse(int nOldCaret, BOOL bShift)
{
    const int oldStart = m_nSelStart, oldEnd = m_nSelEnd;
    const int caret = GetCaretOffset();
    if (bShift && HasFocus()) {
        if (m_nSelStart == m_nSelEnd)
            m_nAnchor = nOldCaret;
        SetSelection(m_nAnchor, caret);
    } else {
        m_bWordMode = FALSE;
        m_nSelStart = m_nSelEnd = caret;
    }
    if (!m_bSelectionSuppressed)
        RepaintSelectionChange(oldStart, oldEnd);
}

void CRichTextCore::OnKeyDown(UINT nChar, UINT nRepCnt, BOOL bCtrl, BOOL bShift)
{
    if (m_rows.empty())
        return;
    // Must be read before the switch moves the caret; it becomes the anchor if Shift starts a
    // selection.
    const int oldCaret = GetCaretOffset();
    const int last = GetRowCount() - 1;
    switch (nChar) {
    case VK_PRIOR:
        if (bCtrl)
            m_ptCaret = QPoint(0, m_nTopRow);
        else
            PageMove(FALSE, TRUE);
        break;
    case VK_NEXT:
        if (bCtrl)
            m_ptCaret = PointToRowCol(QPoint(m_nClientWidth - m_nLeftMargin, m_nClientHeight - m_nTopMargin));
        else
            PageMove(TRUE, TRUE);
        break;
    case VK_END:
        if (bCtrl) {
            if (last > GetLastVisibleRow())
                ScrollToRow(last - GetPage() + 1);
            m_ptCaret = QPoint(m_rows[last].nLength, last);
        } else {
            m_ptCaret.setX(m_rows[m_ptCaret.y()].nLength);
        }
        break;
    case VK_HOME:
        if (bCtrl) {
            ScrollToRow(0);
            m_ptCaret = QPoint(0, 0);
        } else {
            m_ptCaret.setX(0);
        }
        break;
    case VK_LEFT:
        if (!bCtrl)
            CaretLeft();
        break;
    case VK_UP:
        if (bCtrl) {
            if (m_ptCaret.y() > 0) {
                m_ptCaret = QPoint(0, m_ptCaret.y() - 1);
                if (m_ptCaret.y() < m_nTopRow)
                    ScrollRows(-1);
            }
        } else {
            CaretUpDown(FALSE);
        }
        break;
    case VK_RIGHT:
        if (!bCtrl)
            CaretRight();
        break;
    case VK_DOWN:
        if (bCtrl) {
            m_ptCaret = QPoint(0, std::min(m_ptCaret.y() + 1, last));
            EnsureCaretVisible();
        } else {
            CaretUpDown(TRUE);
        }
        break;
    case VK_INSERT:
    case 'C':
        if (bCtrl)
            Copy();
        break;
    case 'A':
        if (bCtrl) {
            SetSel(0, -1);
            // SetSel has just shown the caret, so it is hidden only afterwards.
            m_bCaretShown = FALSE;
            InvalidateAll();
        }
        break;
    default:
        break;
    }
    // The virtual key codes from VK_PRIOR to VK_DOWN are contiguous and are just the paging and
    // caret keys. Copy and select all fall outside and so keep their selection.
    if (nChar >= VK_PRIOR && nChar <= VK_DOWN)
        ExtendOrCollapse(oldCaret, bShift);
    CaretChanged();
}

// ---------------------------------------------------------------------------------------------
// Mouse

void CRichTextCore::SelectToCaret()
{
    const int caret = GetCaretOffset();
    // The word or paragraph first chosen stays selected whichever way the mouse goes: with 10 to
    // 15 chosen, a caret at 5 gives 5 to 15 and one at 20 gives 10 to 20.
    if (m_bWordMode) {
        m_nSelStart = std::min(m_nWordStart, caret);
        m_nSelEnd = std::max(m_nWordEnd, caret);
    } else {
        SetSelection(m_nAnchor, caret);
    }
}

void CRichTextCore::OnLButtonDown(QPoint ptClient, BOOL bShift)
{
    if (m_rows.empty())
        return;
    // The margins come off here, as the hit tests count from the corner of the text.
    const QPoint pt = ptClient - QPoint(m_nLeftMargin, m_nTopMargin);
    m_ptLastMouse = pt;
    const int oldStart = m_nSelStart, oldEnd = m_nSelEnd;
    const int oldCaret = GetCaretOffset();
    // A press soon after a double click is a triple click and selects the paragraph without its
    // break. It is stored as the word, so dragging on keeps the paragraph whole.
    if (m_bHadDblClk && NowMs() - m_nLastDblClk < DoubleClickMs()) {
        m_ptCaret = PointToRowCol(pt);
        const RichParagraph& para = m_paragraphs[m_rows[m_ptCaret.y()].nParagraph];
        m_nSelStart = m_nWordStart = para.nStart;
        m_nSelEnd = m_nWordEnd = para.nStart + para.nLength;
        m_bWordMode = TRUE;
    } else if (!bShift) {
        m_ptCaret = PointToRowCol(pt);
        m_nAnchor = m_nSelStart = m_nSelEnd = GetCaretOffset();
        m_bWordMode = FALSE;
    } else if (m_bWordMode) {
        m_ptCaret = PointToRowCol(pt);
        SelectToCaret();
    } else {
        m_nAnchor = oldCaret;
        const QPoint rc = PointToRowCol(pt);
        SetSelection(m_nAnchor, RowColToOffset(rc.x(), rc.y()));
    }
    if (!m_bSelectionSuppressed)
        RepaintSelectionChange(oldStart, oldEnd);
    bool started = false;
    // Scrolls until the caret's row is in view. If the top row no longer moves, the end is reached
    // and the loop has to stop.
    while (m_ptCaret.y() > GetLastVisibleRow()) {
        const int top = m_nTopRow;
        ScrollRows(1);
        if (m_nTopRow == top)
            break;
        started = true;
    }
    m_bCaretShown = TRUE;
    m_bCapture = TRUE;
    if (started) {
        m_bAutoScroll = TRUE;
        SetAutoScrollTimer(true);
    }
    CaretChanged();
}

void CRichTextCore::OnMouseMove(QPoint ptClient)
{
    if (!m_bCapture || m_rows.empty())
        return;
    const QPoint pt = ptClient - QPoint(m_nLeftMargin, m_nTopMargin);
    m_ptLastMouse = pt;
    const int oldStart = m_nSelStart, oldEnd = m_nSelEnd;
    m_ptCaret = PointToRowCol(pt);
    SelectToCaret();
    const int pointRow = RowUnderY(pt.y());
    // Back inside the view, the timer is no longer needed.
    if (m_bAutoScroll && m_ptCaret.y() >= m_nTopRow && pointRow <= GetLastVisibleRow()) {
        m_bAutoScroll = FALSE;
        SetAutoScrollTimer(false);
    }
    // Outside the view the first scroll happens at once and starts the timer; while that runs,
    // OnTimer does the scrolling, so quick mouse moves do not speed it up.
    if (!m_bAutoScroll) {
        if (m_ptCaret.y() < m_nTopRow) {
            ScrollRows(m_ptCaret.y() - m_nTopRow);
            m_bAutoScroll = TRUE;
            // Below the view the unclamped pointRow is used, because the caret's row stops at the
            // last row of the text.
            SetAutoScrollTimer(true);
        } else if (pointRow > GetLastVisibleRow()) {
            ScrollRows(pointRow - GetLastVisibleRow());
            m_bAutoScroll = TRUE;
            SetAutoScrollTimer(true);
        }
    }
    if (!m_bSelectionSuppressed)
        RepaintSelectionChange(oldStart, oldEnd);
    m_bCaretShown = TRUE;
    CaretChanged();
}

void CRichTextCore::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != 1 || !m_bCapture || m_rows.empty())
        return;
    const int oldStart = m_nSelStart, oldEnd = m_nSelEnd;
    // A mouse that rests sends no moves, so its last point is looked up again: the rows have
    // scrolled under it and the selection grows.
    m_ptCaret = PointToRowCol(m_ptLastMouse);
    SelectToCaret();
    if (m_ptCaret.y() < m_nTopRow) {
        ScrollRows(m_ptCaret.y() - m_nTopRow);
    } else {
        const int below = RowUnderY(m_ptLastMouse.y()) - GetLastVisibleRow();
        if (below > 0)
            ScrollRows(below);
    }
    if (!m_bSelectionSuppressed)
        RepaintSelectionChange(oldStart, oldEnd);
    CaretChanged();
}

void CRichTextCore::OnLButtonUp()
{
    TakeFocus();
    // Without this flag, OnMouseMove and OnTimer leave the selection alone.
    m_bCapture = FALSE;
    if (m_bAutoScroll) {
        m_bAutoScroll = FALSE;
        SetAutoScrollTimer(false);
    }
}

void CRichTextCore::OnLButtonDblClk(QPoint ptClient)
{
    if (m_nUsed == 0 || m_rows.empty())
        return;
    const QPoint pt = ptClient - QPoint(m_nLeftMargin, m_nTopMargin);
    const int oldStart = m_nSelStart, oldEnd = m_nSelEnd;
    m_ptCaret = PointToRowCol(pt);
    const int offset = GetCaretOffset();
    int start = offset, end = offset;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(m_buffer.data());
    // On a word character the selection spreads both ways. Backwards, a byte that looks like a
    // letter may be a trail byte, so its start is checked; forwards, each step begins at a
    // character start, and a lead byte ends the word.
    if (offset < m_nUsed && IsWordChar(b[offset]) && IsCharStart(offset)) {
        while (start > 0 && IsWordChar(b[start - 1]) && IsCharStart(start - 1))
            --start;
        while (end < m_nUsed && IsWordChar(b[end]))
            ++end;
    } else if (offset < m_nUsed) {
        const RichParagraph& para = m_paragraphs[m_rows[m_ptCaret.y()].nParagraph];
        if (offset == para.nStart + para.nLength) {
            end = offset + 2; // the paragraph break is one character here
        } else {
            // Anything else selects a single character: one byte for a tab, and one or two for
            // text according to its run.
            end = offset + 1;
            for (const RichRun& run : para.runs)
                if (offset >= run.nOffset && offset < run.nOffset + run.nLength && !(run.nFlags & RUN_TAB))
                    end = offset + CharLen(offset, run.nOffset + run.nLength);
        }
    }
    // The range is also kept as the word that a following drag must not shrink.
    m_nSelStart = m_nWordStart = m_nAnchor = start;
    m_nSelEnd = m_nWordEnd = std::min(end, m_nUsed);
    m_bCapture = TRUE;
    m_bWordMode = TRUE;
    // OnLButtonDown measures from here to recognise a third click.
    m_nLastDblClk = NowMs();
    m_bHadDblClk = TRUE;
    if (!m_bSelectionSuppressed)
        RepaintSelectionChange(oldStart, oldEnd);
    CaretChanged();
}

void CRichTextCore::OnMouseWheel(int nDelta)
{
    if (nDelta == 0)
        return;
    // -1 means a page for each wheel event, with the caret left in place. Only the sign of nDelta
    // counts; a positive one scrolls towards the beginning.
    if (m_nWheelRows == -1)
        PageMove(nDelta < 0, FALSE);
    else
        ScrollRows(nDelta > 0 ? -m_nWheelRows : m_nWheelRows);
}
