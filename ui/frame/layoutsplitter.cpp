/*
 * Lays out a Qt splitter from sizes it keeps itself, so that the last pane holds its size and the
 * first absorbs a change. SetRowInfo and SetColumnInfo store the wanted sizes without moving
 * anything; Apply gives a copy of them to DistributeSplitterRows and hands the result to setSizes.
 * Resizing, showing, SetPane and RecalcLayout all lead to Apply. A bar moved by the user goes the
 * other way, through KeepCurrentSizes, into the stored sizes.
 */
#include "ui/frame/layoutsplitter.h"

#include <QResizeEvent>
#include <climits>

// For two rows in 500 with a gap of 4, no border and an ideal size of 100 for the last, the last
// row gets 100 and the first the remaining 396.
void DistributeSplitterRows(int nAvailable, std::vector<CSplitterRowInfo>& rows, int nGap, int nBorder2)
{
    if (rows.empty())
        return;
    int s = nAvailable < 0 ? 0 : nAvailable;
    const int n = static_cast<int>(rows.size());
    for (int i = n - 1; i > 0; --i) {
        // A wanted size below the row's minimum counts as none: an ideal size of 30 with a minimum
        // of 50 becomes 0.
        if (rows[i].nIdealSize < rows[i].nMinSize)
            rows[i].nIdealSize = 0;
        rows[i].nCurSize = rows[i].nIdealSize;
    }
    // The first row takes whatever is left.
    rows[0].nCurSize = INT_MAX;
    for (int i = n - 1; i >= 0; --i) {
        CSplitterRowInfo& r = rows[i];
        if (s == 0) {
            r.nCurSize = 0;
            continue;
        }
        if (s < r.nMinSize && i != 0) {
            r.nCurSize = 0;
            rows[i - 1].nCurSize = s + nBorder2;
            s = 0;
            continue;
        }
        if (r.nCurSize != 0) {
            if (r.nCurSize > s) {
                r.nCurSize = s;
                s = 0;
            } else {
                s -= r.nCurSize;
            }
        }
        // No bar follows the last row, so no room is taken for one.
        if (i == n - 1)
            continue;
        // Room for the bar between this row and the next.
        if (s > nGap) {
            s -= nGap;
        } else {
            // With no room left over, the row pays for the bar itself. The first of several rows
            // has just taken all the space: in the example it arrives with 400 and gives up 4.
            r.nCurSize += s;
            if (r.nCurSize > nGap - nBorder2)
                r.nCurSize -= nGap - nBorder2;
            s = 0;
        }
    }
}

// A count below 1 is taken as 1, and more than one row means stacked panes whatever the column
// count. Each slot gets an empty widget, so that SetPane can replace by index in any order.
CLayoutSplitterWnd::CLayoutSplitterWnd(int nRows, int nCols, QWidget* parent)
    : QSplitter(nRows > 1 ? Qt::Vertical : Qt::Horizontal, parent), m_nRows(nRows < 1 ? 1 : nRows),
      m_nCols(nCols < 1 ? 1 : nCols)
{
    m_info.resize(static_cast<std::size_t>(IsRowSplitter() ? m_nRows : m_nCols));
    setChildrenCollapsible(true);
    setOpaqueResize(true);
    for (std::size_t i = 0; i < m_info.size(); ++i)
        addWidget(new QWidget(this));
    connect(this, &QSplitter::splitterMoved, this, [this] { KeepCurrentSizes(); });
}

void CLayoutSplitterWnd::SetPane(int nRow, int nCol, QWidget* pWidget)
{
    const int index = IsRowSplitter() ? nRow : nCol;
    if (index < 0 || index >= count() || !pWidget)
        return;
    QWidget* old = widget(index);
    pWidget->setMinimumSize(0, 0);
    replaceWidget(index, pWidget);
    // The comparison keeps a pane that is set twice in the same place from being deleted.
    if (old && old != pWidget)
        old->deleteLater();
    Apply();
}

QWidget* CLayoutSplitterWnd::GetPane(int nRow, int nCol) const
{
    return widget(IsRowSplitter() ? nRow : nCol);
}

void CLayoutSplitterWnd::SetRowInfo(int nRow, int nIdeal, int nMin)
{
    if (!IsRowSplitter() || nRow < 0 || nRow >= m_nRows)
        return;
    m_info[static_cast<std::size_t>(nRow)].nIdealSize = nIdeal;
    m_info[static_cast<std::size_t>(nRow)].nMinSize = nMin;
}

void CLayoutSplitterWnd::SetColumnInfo(int nCol, int nIdeal, int nMin)
{
    if (IsRowSplitter() || nCol < 0 || nCol >= m_nCols)
        return;
    m_info[static_cast<std::size_t>(nCol)].nIdealSize = nIdeal;
    m_info[static_cast<std::size_t>(nCol)].nMinSize = nMin;
}

void CLayoutSplitterWnd::GetRowInfo(int nRow, int& nCur, int& nMin) const
{
    nCur = nMin = 0;
    if (!IsRowSplitter() || nRow < 0 || nRow >= m_nRows)
        return;
    // Before the splitter was ever on screen its panes have no real sizes yet.
    nCur = m_bLaidOut ? sizes().value(nRow) : m_info[static_cast<std::size_t>(nRow)].nIdealSize;
    nMin = m_info[static_cast<std::size_t>(nRow)].nMinSize;
}

void CLayoutSplitterWnd::GetColumnInfo(int nCol, int& nCur, int& nMin) const
{
    nCur = nMin = 0;
    if (IsRowSplitter() || nCol < 0 || nCol >= m_nCols)
        return;
    // Before the splitter was ever on screen its panes have no real sizes yet.
    nCur = m_bLaidOut ? sizes().value(nCol) : m_info[static_cast<std::size_t>(nCol)].nIdealSize;
    nMin = m_info[static_cast<std::size_t>(nCol)].nMinSize;
}

int CLayoutSplitterWnd::Extent() const
{
    return orientation() == Qt::Vertical ? height() : width();
}

void CLayoutSplitterWnd::RecalcLayout()
{
    Apply();
}

void CLayoutSplitterWnd::Apply()
{
    const int extent = Extent();
    if (extent <= 0)
        return;
    std::vector<CSplitterRowInfo> rows = m_info;
    // A Qt splitter's bar sits between the panes, so no pane reaches under it.
    DistributeSplitterRows(extent, rows, count() > 1 ? handleWidth() : 0, 0);
    QList<int> list;
    for (const CSplitterRowInfo& r : rows)
        list.append(r.nCurSize);
    // While the flag is up KeepCurrentSizes returns at once, so sizes computed here never replace
    // the ideal ones.
    m_bApplying = true;
    setSizes(list);
    m_bApplying = false;
    for (std::size_t i = 0; i < m_info.size(); ++i)
        m_info[i].nCurSize = rows[i].nCurSize;
}

void CLayoutSplitterWnd::KeepCurrentSizes()
{
    if (m_bApplying)
        return;
    const QList<int> now = sizes();
    for (std::size_t i = 0; i < m_info.size() && static_cast<int>(i) < now.size(); ++i) {
        m_info[i].nCurSize = now[static_cast<int>(i)];
        // The next Apply starts from the ideal size, so without this line a dragged bar would jump
        // back.
        m_info[i].nIdealSize = now[static_cast<int>(i)];
    }
}

void CLayoutSplitterWnd::resizeEvent(QResizeEvent* e)
{
    QSplitter::resizeEvent(e);
    const QWidget* top = window();
    // No layout is computed for a minimized window or an empty side; the panes wait for a real
    // size.
    if (top && top->isMinimized())
        return;
    if (e->size().width() == 0 || e->size().height() == 0)
        return;
    Apply();
}

void CLayoutSplitterWnd::showEvent(QShowEvent* e)
{
    QSplitter::showEvent(e);
    m_bLaidOut = true;
    Apply();
}
