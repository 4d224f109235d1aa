// The list control of the member and channel views: rows of texts (one per column) with an
// image in the first column and a pointer of item data, shown as a report (a header and
// columns) or as small icons, over one model. Rows keep their selection through sorts.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QAbstractItemView;
class QListView;
class QStackedLayout;
class QTreeView;
class CListCtrl;

// Images of 16 by 16 pixels, shared by the lists of a view.
class CImageList
{
public:
    int Add(const QIcon& icon);
    int GetImageCount() const { return static_cast<int>(m_icons.size()); }
    QIcon GetIcon(int index) const;

private:
    std::vector<QIcon> m_icons;
};

class CListCtrlModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit CListCtrlModel(CListCtrl* owner) : m_pOwner(owner) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    friend class CListCtrl;
    struct Row
    {
        std::vector<std::string> texts; // by sub-item
        int image = 0;
        void* data = nullptr;
    };
    CListCtrl* m_pOwner;
    std::vector<Row> m_rows;
    QStringList m_headers;
    std::vector<int> m_widths;
};

class CListCtrl : public QWidget
{
    Q_OBJECT
public:
    explicit CListCtrl(QWidget* parent = nullptr);
    ~CListCtrl() override;

    // Columns; DeleteColumn is false when there is none at that position.
    int GetColumnCount() const { return static_cast<int>(m_model.m_headers.size()); }
    int InsertColumn(int pos, const std::string& header, int width);
    bool DeleteColumn(int pos);
    int GetColumnWidth(int pos) const;
    bool SetColumnWidth(int pos, int width);
    std::string GetColumnHeader(int pos) const;

    // Rows. InsertItem gives the row's index, -1 when it could not be inserted; with the
    // descending-sort style the row goes where its text falls in descending order.
    int GetItemCount() const { return static_cast<int>(m_model.m_rows.size()); }
    int InsertItem(int pos, const std::string& text, int image);
    bool SetItemText(int row, int sub, const std::string& text);
    std::string GetItemText(int row, int sub) const;
    bool SetItemImage(int row, int image);
    int GetItemImage(int row) const;
    bool SetItemData(int row, void* data);
    void* GetItemData(int row) const;
    int FindItemByData(const void* data) const;
    bool DeleteItem(int row);
    bool DeleteAllItems();

    // Selection, rows in ascending order.
    std::vector<int> GetSelectedRows() const;
    bool IsItemSelected(int row) const;
    void SetItemSelected(int row, bool selected);

    // A stable sort by the comparison of two rows' item data; the selection follows the rows.
    void SortItems(const std::function<int(void*, void*)>& compare);

    void SetReportView(bool report);
    bool IsReportView() const { return m_bReport; }
    void SetSortDescendingStyle(bool on) { m_bSortDescending = on; }
    bool HasSortDescendingStyle() const { return m_bSortDescending; }
    void SetImageList(const CImageList* images);
    const CImageList* GetImageList() const { return m_pImages; }
    // System colours, or the given ones.
    void ApplyColors(bool system, const QColor& text, const QColor& back, bool redraw);
    void SetListFont(const QFont* font);
    void RedrawRow(int row);
    // Back to the first row, and the icons laid out again.
    void ArrangeTop();

    // Row under a point of this widget, -1 beside the rows; a row's rectangle in this widget.
    int HitTestRow(const QPoint& pos) const;
    QRect GetItemRect(int row) const;
    QAbstractItemView* GetActiveView() const;
    QTreeView* GetReportView() const { return m_pReport; }
    QListView* GetIconView() const { return m_pIcons; }
    void SetAcceptFiles(bool on);
    bool IsAcceptingFiles() const { return m_bAcceptFiles; }
    // The input method's open state saved while the list has the focus.
    int m_nImeOpen = 0;

protected:
    // What the owner of a row shows as its tip; empty for none.
    virtual std::string GetToolTipText(int row) const;
    virtual void OnDoubleClick() {}
    // The point in this widget's coordinates.
    virtual void OnRightButtonDown(const QPoint&) {}
    virtual void OnContextKey() {}
    virtual void OnEnterKey() {}
    virtual void OnColumnClick(int) {}
    virtual void OnDropFiles(const QStringList&, const QPoint&) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class CListCtrlModel;
    void HandleFocus(QAbstractItemView* view, bool in);

    CListCtrlModel m_model;
    QStackedLayout* m_pStack;
    QTreeView* m_pReport;
    QListView* m_pIcons;
    const CImageList* m_pImages = nullptr;
    bool m_bReport = false;
    bool m_bSortDescending = false;
    bool m_bSystemColors = true;
    bool m_bAcceptFiles = false;
    QColor m_text;
    QColor m_back;
};
