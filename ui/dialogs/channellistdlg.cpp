/*
 * Fills a table with the server's channel list and lets the user sort it, fetch it anew or join
 * channels from it. AddReply queues each reply in m_pending, and a zero-interval timer moves the
 * queue into the model in batches through FlushBatch. Create must run before the table is used,
 * and Reset ties the dialog to a document and empties it. Commands run through that document may
 * destroy the dialog, so a QPointer to it is checked before any member is used again.
 */
#include "ui/dialogs/channellistdlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "document/veloradoc.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "settings/strutil.h"
#include "ui/dialogs/dialogutil.h"

namespace {

// Orders two items by a sort code: the last digit picks the column, and 300 or more turns the
// order round. Code 302 gives 302 % 10 = 2, the topic, reversed. A missing item or an unknown
// column counts as equal.
int Compare(const CChannelListItem* a, const CChannelListItem* b, int nCode)
{
    if (!a || !b)
        return 0;
    const bool descending = nCode >= 300;
    int r = 0;
    switch (nCode % 10) {
    case 0:
        r = IrcCompareNoCase(a->m_strChannel, b->m_strChannel);
        break;
    case 1:
        // User counts run the other way: the first click shows the fewest first.
        r = a->m_nUsers < b->m_nUsers ? 1 : a->m_nUsers > b->m_nUsers ? -1 : 0;
        break;
    case 2:
        r = MbCompareNoCase(a->m_strTopic, b->m_strTopic);
        break;
    default:
        return 0;
    }
    // For the user column this is a second reversal. With 5 and 9 users, r is 1; code 301 makes it
    // -1, so 5 comes first.
    return descending ? -r : r;
}

} // namespace

int CChannelListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CChannelListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant CChannelListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const CChannelListRow& row = m_rows[static_cast<std::size_t>(index.row())];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(index.column() == 1 ? Qt::AlignRight | Qt::AlignVCenter
                                                       : Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 0: return DlgQ(row.item->m_strChannel);
    // Shows the count as the server sent it; the parsed number serves for sorting.
    case 1: return DlgQ(row.usersText);
    case 2: return DlgQ(row.item->m_strTopic);
    default: return QVariant();
    }
}

QVariant CChannelListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const UINT ids[] = {IDS_COLUMN_CHANNEL, IDS_COLUMN_USERS, IDS_COLUMN_TOPIC};
    return section >= 0 && section < 3 ? DlgQ(LoadString(ids[section])) : QVariant();
}

// Moves the first count rows out of the caller's vector, which must hold at least that many. Their
// items are null afterwards.
void CChannelListModel::Append(std::vector<CChannelListRow>& rows, std::size_t count)
{
    if (count == 0)
        return;
    const int first = rowCount();
    // Qt takes the last row inclusively: 3 rows added to 10 are announced as 10 to 12. With a
    // count of zero the last would fall below the first, hence the early return.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(count) - 1);
    for (std::size_t i = 0; i < count; ++i)
        m_rows.push_back(std::move(rows[i]));
    endInsertRows();
}

void CChannelListModel::RemoveAll()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void CChannelListModel::SortBy(int nCode)
{
    emit layoutAboutToBeChanged();
    // A stable sort keeps the former order among equals, so sorting by channel and then by users
    // leaves channels of the same size ordered by name.
    std::stable_sort(m_rows.begin(), m_rows.end(), [nCode](const CChannelListRow& a, const CChannelListRow& b) {
        return Compare(a.item.get(), b.item.get(), nCode) < 0;
    });
    emit layoutChanged();
}

// Gives null for a row outside the table. The item stays owned by the model, so the pointer is
// good only until the rows are removed.
const CChannelListItem* CChannelListModel::GetItem(int row) const
{
    return row >= 0 && row < rowCount() ? m_rows[static_cast<std::size_t>(row)].item.get() : nullptr;
}

CChannelListDlg::CChannelListDlg() : QDialog(nullptr)
{
    setWindowTitle(QString::fromUtf8("チャンネルリスト"));
    setModal(false);
    auto* box = new QVBoxLayout(this);
    m_list = MakeControl<QTableView>(this, IDC_CHANNEL_LIST_ROWS);
    m_pModel = new CChannelListModel(this);
    box->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    m_btnOK = MakeControl<QPushButton>(this, IDOK, "更新");
    m_btnCancel = MakeControl<QPushButton>(this, IDCANCEL, "閉じる");
    buttons->addStretch();
    buttons->addWidget(m_btnOK);
    buttons->addWidget(m_btnCancel);
    box->addLayout(buttons);
    resize(520, 400);
    connect(m_btnOK, &QPushButton::clicked, this, &CChannelListDlg::OnOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &CChannelListDlg::OnCancel);
    // With interval zero the timer fires once per turn of the event loop, so input and painting
    // get their turn between batches.
    m_fill.setInterval(0);
    connect(&m_fill, &QTimer::timeout, this, &CChannelListDlg::FlushBatch);
}

CChannelListDlg::~CChannelListDlg() = default;

// Sets up the view and its connections. It is meant to run once, since a second call would connect
// the signals again and each click would count twice.
BOOL CChannelListDlg::Create()
{
    m_list->setModel(m_pModel);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    // Rows of one height: the view need not measure thousands of them.
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->setWordWrap(false);
    QHeaderView* header = m_list->horizontalHeader();
    header->setSectionsClickable(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->setColumnWidth(0, 100);
    m_list->setColumnWidth(1, 60);
    m_list->setColumnWidth(2, 300);
    connect(header, &QHeaderView::sectionClicked, this, &CChannelListDlg::OnColumnClick);
    connect(m_list, &QTableView::doubleClicked, this, [this] { OnDoubleClick(); });
    setWindowIcon(QApplication::windowIcon());
    return m_pModel->columnCount() == 3;
}

// Starts over for the given document: queue, rows and sort directions are dropped and the window
// is hidden. The refresh button stays disabled until EnableOK.
void CChannelListDlg::Reset(CVeloraDoc* pDoc)
{
    m_pDoc = pDoc;
    m_fill.stop();
    m_pending.clear();
    m_nPendingDone = 0;
    m_pModel->RemoveAll();
    m_btnOK->setEnabled(false);
    std::fill(std::begin(m_bDescending), std::end(m_bDescending), 0);
    hide();
}

void CChannelListDlg::AddReply(const CStringArray& fields)
{
    // Checked first, as the three fields are read by index below.
    if (fields.size() < 3)
        return;
    // The text of the count is kept beside the number parsed from it.
    CChannelListRow row{std::make_unique<CChannelListItem>(), fields[1]};
    row.item->m_strChannel = fields[0];
    row.item->m_nUsers = static_cast<int>(ReadLeadingNumber(fields[1]));
    row.item->m_strTopic = fields[2];
    m_pending.push_back(std::move(row));
    // Started only when idle, so a stream of replies does not keep restarting the timer.
    if (!m_fill.isActive())
        m_fill.start();
}

// Moves at most kChannelListBatch rows into the model. With 1200 waiting, three calls move 500,
// 500 and 200. m_nPendingDone marks how far the queue is used up; the rows before it are already
// moved out and must not be read.
void CChannelListDlg::FlushBatch()
{
    const std::size_t left = m_pending.size() - m_nPendingDone;
    const std::size_t n = std::min<std::size_t>(left, kChannelListBatch);
    if (n > 0) {
        std::vector<CChannelListRow> batch;
        batch.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            batch.push_back(std::move(m_pending[m_nPendingDone + i]));
        m_nPendingDone += n;
        m_pModel->Append(batch, n);
    }
    // The queue is cleared only when used up, which avoids shifting the remaining rows after each
    // batch.
    if (m_nPendingDone >= m_pending.size()) {
        m_pending.clear();
        m_nPendingDone = 0;
        m_fill.stop();
    }
}

// Ends because each call moves at least one row while some are waiting.
void CChannelListDlg::FlushAll()
{
    while (GetPendingCount() > 0)
        FlushBatch();
}

void CChannelListDlg::ShowList()
{
    EnableOK();
    show();
}

void CChannelListDlg::EnableOK()
{
    m_btnOK->setEnabled(true);
}

// Empties the list and asks the server for it again through the document, then hides until the
// list is shown anew. Without a document it only hides.
void CChannelListDlg::OnOK()
{
    if (m_pDoc) {
        // The old rows must go before the command runs, since replies to it are added to the same
        // queue.
        m_fill.stop();
        m_pending.clear();
        m_nPendingDone = 0;
        m_pModel->RemoveAll();
        // The line may run a dialog in which this dialog's owner, and this dialog, go.
        const QPointer<CChannelListDlg> self(this);
        // A counter rather than a flag, because a command may run an event loop in which another
        // one starts.
        ++m_nRunning;
        m_pDoc->ExecuteLine(LoadString(IDS_LIST_COMMAND));
        // Once the dialog is gone no member may be touched, not even the counter.
        if (!self)
            return;
        --m_nRunning;
        m_btnOK->setEnabled(false);
    }
    hide();
}

void CChannelListDlg::OnCancel()
{
    hide();
}

void CChannelListDlg::OnColumnClick(int column)
{
    if (column < 0 || column > 2)
        return;
    // Rows still waiting would later be appended behind the sorted ones, so they are brought in
    // first.
    FlushAll();
    // Flips before sorting, and each column keeps its own direction. The first click on the
    // channel column sends 300, which sorts from Z to A; the second sends 0, from A to Z.
    m_bDescending[column] = !m_bDescending[column];
    m_pModel->SortBy(m_bDescending[column] ? column + 300 : column);
}

void CChannelListDlg::OnDoubleClick()
{
    if (!m_pDoc || !m_list->selectionModel())
        return;
    QModelIndexList rows = m_list->selectionModel()->selectedRows();
    // The selection model does not promise the order of its rows, so they are sorted to join from
    // top to bottom.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    // Names first: joining runs commands and may change the list.
    CStringArray names;
    for (const QModelIndex& index : rows) {
        const CChannelListItem* item = m_pModel->GetItem(index.row());
        if (!item || item->m_strChannel.empty() ||
            std::string("!#%&+").find(item->m_strChannel[0]) == std::string::npos)
            break;
        names.push_back(item->m_strChannel);
    }
    // Each join may destroy the dialog or the document, so both are checked before every name. If
    // only the document is gone, the loop ends and the counter is still brought back.
    const QPointer<CChannelListDlg> self(this);
    ++m_nRunning;
    for (const std::string& name : names) {
        if (!self)
            return;
        if (!m_pDoc)
            break;
        m_pDoc->JoinChannels(name, std::string());
    }
    if (self)
        --m_nRunning;
}
