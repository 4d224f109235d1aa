// The modeless list of the server's channels (the LIST replies), kept once per frame. Rows come
// in batches so that a list of thousands leaves the program responsive while it fills.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "platform/wintypes.h"

class CVeloraDoc;
class QPushButton;
class QTableView;

// Rows put into the list per turn of the event loop.
inline constexpr int kChannelListBatch = 500;

class CChannelListItem
{
public:
    virtual ~CChannelListItem() = default;
    std::string m_strTopic;
    int m_nUsers = 0;
    std::string m_strChannel;
};

// One row: the item and the user count as the server wrote it.
struct CChannelListRow
{
    std::unique_ptr<CChannelListItem> item;
    std::string usersText;
};

class CChannelListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void Append(std::vector<CChannelListRow>& rows, std::size_t count);
    void RemoveAll();
    // Sort code as the list views take it: the column is code % 10, 300 and above inverts.
    void SortBy(int nCode);
    const CChannelListItem* GetItem(int row) const;

private:
    std::vector<CChannelListRow> m_rows;
};

// The ids of the controls (their object names).
enum ChannelListDlgControl : int {
    IDC_CHANNEL_LIST_ROWS = 1188,
};

class CChannelListDlg : public QDialog
{
    Q_OBJECT
public:
    CChannelListDlg();
    ~CChannelListDlg() override;

    // The columns; false when they could not all be made.
    BOOL Create();
    void Reset(CVeloraDoc* pDoc);
    // Channel, users, topic: fewer fields add nothing.
    void AddReply(const CStringArray& fields);
    void ShowList();
    void EnableOK();
    // "更新" and "閉じる".
    void OnOK();
    void OnCancel();
    void reject() override { OnCancel(); }
    void OnColumnClick(int column);
    // Joins the selected rows in order, up to the first one that is no channel.
    void OnDoubleClick();

    // Inside the command line of "更新" or of a join: deleting it now would pull it from under that.
    bool IsRunningCommand() const { return m_nRunning > 0; }
    // Rows given but not yet in the list.
    int GetPendingCount() const { return static_cast<int>(m_pending.size() - m_nPendingDone); }
    CChannelListModel* GetModel() const { return m_pModel; }

    QTableView* m_list;
    int m_bDescending[3] = {0, 0, 0};
    QPointer<CVeloraDoc> m_pDoc;

private:
    void FlushBatch();
    void FlushAll();

    CChannelListModel* m_pModel;
    QPushButton* m_btnOK;
    QPushButton* m_btnCancel;
    std::vector<CChannelListRow> m_pending;
    std::size_t m_nPendingDone = 0;
    QTimer m_fill;
    int m_nRunning = 0;
};
