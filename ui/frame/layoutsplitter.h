// The frame's splitters: the last row (or column) keeps its size when the splitter changes size
// and the first one takes the difference; sizes the user drags become the kept sizes.
#pragma once

#include <QSplitter>
#include <vector>

struct CSplitterRowInfo
{
    int nMinSize = 0;
    int nIdealSize = 0;
    int nCurSize = 0;
};

// Spreads the available extent over the rows, from the last back to the first. gap: the room of
// one splitter bar; border2: how far a pane reaches under the bar next to it.
void DistributeSplitterRows(int nAvailable, std::vector<CSplitterRowInfo>& rows, int nGap, int nBorder2);

class CLayoutSplitterWnd : public QSplitter
{
    Q_OBJECT
public:
    // nRows x nCols with one of them 1: a row splitter stacks its panes, a column splitter sets
    // them side by side.
    CLayoutSplitterWnd(int nRows, int nCols, QWidget* parent = nullptr);

    // The pane at (row, col) of the grid; the splitter takes the widget.
    void SetPane(int nRow, int nCol, QWidget* pWidget);
    QWidget* GetPane(int nRow, int nCol) const;
    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }

    void SetRowInfo(int nRow, int nIdeal, int nMin);
    void SetColumnInfo(int nCol, int nIdeal, int nMin);
    // Current size and minimum.
    void GetRowInfo(int nRow, int& nCur, int& nMin) const;
    void GetColumnInfo(int nCol, int& nCur, int& nMin) const;

    // Lays the panes out with the kept sizes.
    void RecalcLayout();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    bool IsRowSplitter() const { return m_nRows > 1; }
    int Extent() const;
    void Apply();
    // A drag by the user: the current sizes become the kept ones.
    void KeepCurrentSizes();

    int m_nRows;
    int m_nCols;
    std::vector<CSplitterRowInfo> m_info;
    bool m_bApplying = false;
    bool m_bLaidOut = false;
};
