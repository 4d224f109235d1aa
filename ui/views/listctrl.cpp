/*
 * Shows one table of rows through two Qt views, a tree view as the report and a list view as the
 * icon form, of which a stacked layout shows one at a time. CListCtrl changes the rows inside the
 * model and tells the views of it through the model's signals, while the model asks its owner for
 * images, tips and colours. Both views share one selection model, so the selection is the same in
 * either form. Input to the views and their viewports passes through eventFilter first, which
 * turns it into calls of the virtual handlers a derived list overrides.
 */
#include "ui/views/listctrl.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputMethod>
#include <QKeyEvent>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QTreeView>
#include <QUrl>
#include <algorithm>
#include <numeric>

#include "platform/sjis.h"
#include "settings/strutil.h"

// The returned index is what a row stores as its image; icons are only ever appended, so it stays
// valid.
int CImageList::Add(const QIcon& icon)
{
    m_icons.push_back(icon);
    return static_cast<int>(m_icons.size()) - 1;
}

QIcon CImageList::GetIcon(int index) const
{
    // An index outside the list, such as -1, gives an empty icon, so a row can go without an
    // image.
    return index >= 0 && index < GetImageCount() ? m_icons[static_cast<std::size_t>(index)] : QIcon();
}

int CListCtrlModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and rows have no children: this keeps the tree view flat.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CListCtrlModel::columnCount(const QModelIndex& parent) const
{
    // The icon form shows the first text even while the report has no column.
    return parent.isValid() ? 0 : std::max<int>(1, static_cast<int>(m_headers.size()));
}

QVariant CListCtrlModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size()))
        return QVariant();
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    const auto column = static_cast<std::size_t>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        // A row may hold fewer texts than there are columns, because SetItemText grows it only as
        // far as needed; the rest show as empty.
        return column < row.texts.size() ? SjisToQString(row.texts[column]) : QString();
    case Qt::DecorationRole:
        if (column == 0 && m_pOwner->m_pImages)
            return m_pOwner->m_pImages->GetIcon(row.image);
        return QVariant();
    // The tip belongs to the row, so it is the same over each of its columns.
    case Qt::ToolTipRole: {
        const std::string tip = m_pOwner->GetToolTipText(index.row());
        return tip.empty() ? QVariant() : QVariant(SjisToQString(tip));
    }
    case Qt::ForegroundRole:
        // An empty value leaves the colour to the view's palette, which ApplyColors sets.
        return m_pOwner->m_bSystemColors ? QVariant() : QVariant(m_pOwner->m_text);
    case Qt::BackgroundRole:
        return m_pOwner->m_bSystemColors ? QVariant() : QVariant(m_pOwner->m_back);
    default:
        return QVariant();
    }
}

QVariant CListCtrlModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_headers.size())
        return QVariant();
    return m_headers[section];
}

Qt::ItemFlags CListCtrlModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

CListCtrl::CListCtrl(QWidget* parent) : QWidget(parent), m_model(this)
{
    m_pStack = new QStackedLayout(this);
    m_pStack->setContentsMargins(0, 0, 0, 0);
    m_pIcons = new QListView;
    m_pReport = new QTreeView;
    m_pReport->setRootIsDecorated(false);
    m_pReport->setUniformRowHeights(true);
    m_pReport->setItemsExpandable(false);
    m_pReport->setAllColumnsShowFocus(true);
    m_pReport->header()->setSectionsClickable(true);
    m_pReport->header()->setStretchLastSection(false);
    m_pReport->setModel(&m_model);
    m_pIcons->setModel(&m_model);
    m_pIcons->setViewMode(QListView::ListMode);
    m_pIcons->setFlow(QListView::TopToBottom);
    m_pIcons->setWrapping(true);
    m_pIcons->setResizeMode(QListView::Adjust);
    m_pIcons->setIconSize(QSize(16, 16));
    m_pReport->setIconSize(QSize(16, 16));
    // Has to follow both setModel calls: setModel gives a view a new selection model of its own,
    // and a shared one must belong to the same model.
    m_pIcons->setSelectionModel(m_pReport->selectionModel());
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(m_pReport), static_cast<QAbstractItemView*>(m_pIcons)}) {
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setDragDropMode(QAbstractItemView::NoDragDrop);
        // Keys and focus changes arrive at the view itself, mouse and drag events at its viewport,
        // so the filter sits on both.
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
    }
    m_pStack->addWidget(m_pIcons);
    m_pStack->addWidget(m_pReport);
    m_pStack->setCurrentWidget(m_pIcons);
    setFocusProxy(m_pIcons);
    connect(m_pReport->header(), &QHeaderView::sectionClicked, this, [this](int section) { OnColumnClick(section); });
    // Keeps the stored widths in step when the user drags a header edge. The range test matters
    // while no column is defined: the header then still has the model's one placeholder section,
    // but m_widths is empty.
    connect(m_pReport->header(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section >= 0 && section < static_cast<int>(m_model.m_widths.size()))
            m_model.m_widths[static_cast<std::size_t>(section)] = size;
    });
}

CListCtrl::~CListCtrl()
{
    // The views go before the model they show, and tell this filter nothing while they go.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(m_pReport), static_cast<QAbstractItemView*>(m_pIcons)}) {
        view->viewport()->removeEventFilter(this);
        view->removeEventFilter(this);
    }
    // Left to QWidget's destructor, the views would go only after m_model, which is a member and
    // is destroyed earlier.
    delete m_pReport;
    delete m_pIcons;
}

// Returns the position really used: with two columns, a pos of 9 becomes 2. Going from no column
// to one leaves columnCount at 1, so no insertion may be announced then, only a changed header.
int CListCtrl::InsertColumn(int pos, const std::string& header, int width)
{
    const int count = GetColumnCount();
    pos = std::clamp(pos, 0, count);
    // The model always offers one column: the first real one takes its place.
    if (count > 0)
        m_model.beginInsertColumns(QModelIndex(), pos, pos);
    m_model.m_headers.insert(pos, SjisToQString(header));
    m_model.m_widths.insert(m_model.m_widths.begin() + pos, width);
    // A row whose texts end before pos needs no change, since missing texts read as empty.
    for (CListCtrlModel::Row& row : m_model.m_rows)
        if (static_cast<std::size_t>(pos) < row.texts.size())
            row.texts.insert(row.texts.begin() + pos, std::string());
    if (count > 0)
        m_model.endInsertColumns();
    else
        emit m_model.headerDataChanged(Qt::Horizontal, 0, 0);
    // Comes last because the header has the new section only once the insertion has been
    // announced.
    m_pReport->header()->resizeSection(pos, width);
    return pos;
}

bool CListCtrl::DeleteColumn(int pos)
{
    const int count = GetColumnCount();
    if (pos < 0 || pos >= count)
        return false;
    // The mirror of InsertColumn: going from two columns to one is announced as a removal, but
    // from one to none columnCount stays at 1 and only the header text changes.
    if (count > 1)
        m_model.beginRemoveColumns(QModelIndex(), pos, pos);
    m_model.m_headers.removeAt(pos);
    m_model.m_widths.erase(m_model.m_widths.begin() + pos);
    for (CListCtrlModel::Row& row : m_model.m_rows)
        if (static_cast<std::size_t>(pos) < row.texts.size())
            row.texts.erase(row.texts.begin() + pos);
    if (count > 1)
        m_model.endRemoveColumns();
    else
        emit m_model.headerDataChanged(Qt::Horizontal, 0, 0);
    return true;
}

int CListCtrl::GetColumnWidth(int pos) const
{
    return pos >= 0 && pos < GetColumnCount() ? m_model.m_widths[static_cast<std::size_t>(pos)] : 0;
}

bool CListCtrl::SetColumnWidth(int pos, int width)
{
    if (pos < 0 || pos >= GetColumnCount())
        return false;
    m_model.m_widths[static_cast<std::size_t>(pos)] = width;
    m_pReport->header()->resizeSection(pos, width);
    return true;
}

std::string CListCtrl::GetColumnHeader(int pos) const
{
    return pos >= 0 && pos < GetColumnCount() ? QStringToSjis(m_model.m_headers[pos]) : std::string();
}

// With the descending style the caller's pos is ignored and the place is searched from the top,
// which relies on the rows being in that order already. Into "d", "b", "a" a new "c" passes "d",
// stops at "b" and gets index 1; a second "b" goes after the first, at 2. A later SetItemText does
// not move the row.
int CListCtrl::InsertItem(int pos, const std::string& text, int image)
{
    const int count = GetItemCount();
    if (m_bSortDescending) {
        pos = 0;
        while (pos < count && MbCompareNoCase(GetItemText(pos, 0), text) >= 0)
            ++pos;
    }
    // Without that style a position outside the rows is moved to the nearest end: -1 inserts at
    // the front.
    pos = std::clamp(pos, 0, count);
    m_model.beginInsertRows(QModelIndex(), pos, pos);
    CListCtrlModel::Row row;
    row.texts.push_back(text);
    row.image = image;
    m_model.m_rows.insert(m_model.m_rows.begin() + pos, std::move(row));
    m_model.endInsertRows();
    return pos;
}

bool CListCtrl::SetItemText(int row, int sub, const std::string& text)
{
    // Text 0 can be set even with no column defined, for the icon form shows it.
    if (row < 0 || row >= GetItemCount() || sub < 0 || sub >= std::max(1, GetColumnCount()))
        return false;
    auto& texts = m_model.m_rows[static_cast<std::size_t>(row)].texts;
    // Fills the gap with empty texts: setting text 3 of a row that has one text makes four, with 1
    // and 2 empty.
    if (texts.size() <= static_cast<std::size_t>(sub))
        texts.resize(static_cast<std::size_t>(sub) + 1);
    texts[static_cast<std::size_t>(sub)] = text;
    emit m_model.dataChanged(m_model.index(row, sub), m_model.index(row, sub));
    return true;
}

std::string CListCtrl::GetItemText(int row, int sub) const
{
    if (row < 0 || row >= GetItemCount() || sub < 0)
        return std::string();
    const auto& texts = m_model.m_rows[static_cast<std::size_t>(row)].texts;
    return static_cast<std::size_t>(sub) < texts.size() ? texts[static_cast<std::size_t>(sub)] : std::string();
}

bool CListCtrl::SetItemImage(int row, int image)
{
    if (row < 0 || row >= GetItemCount())
        return false;
    m_model.m_rows[static_cast<std::size_t>(row)].image = image;
    // Only column 0 is announced, as data() gives the image there alone.
    emit m_model.dataChanged(m_model.index(row, 0), m_model.index(row, 0));
    return true;
}

int CListCtrl::GetItemImage(int row) const
{
    return row >= 0 && row < GetItemCount() ? m_model.m_rows[static_cast<std::size_t>(row)].image : -1;
}

// The list only stores the pointer and never frees it, so whoever set it must look after what it
// points to when rows are deleted. No view shows it, hence no change signal.
bool CListCtrl::SetItemData(int row, void* data)
{
    if (row < 0 || row >= GetItemCount())
        return false;
    m_model.m_rows[static_cast<std::size_t>(row)].data = data;
    return true;
}

void* CListCtrl::GetItemData(int row) const
{
    return row >= 0 && row < GetItemCount() ? m_model.m_rows[static_cast<std::size_t>(row)].data : nullptr;
}

// Gives the first match only; a null pointer finds the first row that has no data set.
int CListCtrl::FindItemByData(const void* data) const
{
    for (int i = 0; i < GetItemCount(); ++i)
        if (m_model.m_rows[static_cast<std::size_t>(i)].data == data)
            return i;
    return -1;
}

bool CListCtrl::DeleteItem(int row)
{
    if (row < 0 || row >= GetItemCount())
        return false;
    // The begin and end calls must enclose the erase: through them the selection drops this row
    // and moves the later ones up, so a selected row 5 becomes row 4 when row 2 goes.
    m_model.beginRemoveRows(QModelIndex(), row, row);
    m_model.m_rows.erase(m_model.m_rows.begin() + row);
    m_model.endRemoveRows();
    return true;
}

bool CListCtrl::DeleteAllItems()
{
    // A reset also clears the selection. The columns and their widths are kept.
    m_model.beginResetModel();
    m_model.m_rows.clear();
    m_model.endResetModel();
    return true;
}

std::vector<int> CListCtrl::GetSelectedRows() const
{
    std::vector<int> rows;
    // Asking the report's selection model is enough in either form, as the icon view uses the same
    // one. It does not promise the rows in ascending order, hence the sort.
    for (const QModelIndex& index : m_pReport->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool CListCtrl::IsItemSelected(int row) const
{
    return row >= 0 && row < GetItemCount() && m_pReport->selectionModel()->isRowSelected(row, QModelIndex());
}

void CListCtrl::SetItemSelected(int row, bool selected)
{
    if (row < 0 || row >= GetItemCount())
        return;
    // Adds the row to the selection or takes it out; the other rows stay as they are.
    m_pReport->selectionModel()->select(m_model.index(row, 0), (selected ? QItemSelectionModel::Select
                                                                         : QItemSelectionModel::Deselect) |
                                                                    QItemSelectionModel::Rows);
}

// Sorts a list of row numbers first, so the comparison sees the rows unmoved, then moves the rows
// and points the persistent indexes at their new places. The comparison gets null for rows without
// item data, and negative means the first goes before the second.
void CListCtrl::SortItems(const std::function<int(void*, void*)>& compare)
{
    const int count = GetItemCount();
    std::vector<int> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    const auto& rows = m_model.m_rows;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return compare(rows[static_cast<std::size_t>(a)].data, rows[static_cast<std::size_t>(b)].data) < 0;
    });
    // Must come before the persistent indexes are read: on this signal the views and the selection
    // model store what they want to keep as such indexes.
    emit m_model.layoutAboutToBeChanged();
    std::vector<int> newRowOf(static_cast<std::size_t>(count));
    std::vector<CListCtrlModel::Row> sorted;
    sorted.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // order gives the old row for each new place, newRowOf the reverse. With order {2, 0, 1},
        // old row 2 goes to 0, row 0 to 1 and row 1 to 2, so a selected row 0 is selected at 1
        // afterwards.
        newRowOf[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] = i;
        sorted.push_back(std::move(m_model.m_rows[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])]));
    }
    m_model.m_rows = std::move(sorted);
    const QModelIndexList before = m_model.persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex& index : before)
        after.push_back(index.row() < count ? m_model.index(newRowOf[static_cast<std::size_t>(index.row())], index.column())
                                            : QModelIndex());
    m_model.changePersistentIndexList(before, after);
    emit m_model.layoutChanged();
}

void CListCtrl::SetReportView(bool report)
{
    if (m_bReport == report)
        return;
    m_bReport = report;
    // Asked before the switch, because the old view loses the focus when it is hidden. m_bReport
    // has already changed by now, so GetActiveView() is the new view and both have to be tested.
    const bool focused = GetActiveView()->hasFocus() || m_pReport->hasFocus() || m_pIcons->hasFocus();
    m_pStack->setCurrentWidget(GetActiveView());
    setFocusProxy(GetActiveView());
    if (focused)
        GetActiveView()->setFocus();
}

void CListCtrl::SetImageList(const CImageList* images)
{
    // Only the pointer is kept, so the image list must outlive its use here or be replaced first.
    m_pImages = images;
    if (GetItemCount() > 0)
        emit m_model.dataChanged(m_model.index(0, 0), m_model.index(GetItemCount() - 1, 0));
}

// The colours go two ways: the model gives them to the rows through its colour roles, and the
// palette covers the area beside the rows.
void CListCtrl::ApplyColors(bool system, const QColor& text, const QColor& back, bool redraw)
{
    m_bSystemColors = system;
    m_text = text;
    m_back = back;
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(m_pReport), static_cast<QAbstractItemView*>(m_pIcons)}) {
        // Starts from the application's palette each time, so going back to system colours leaves
        // nothing of the earlier ones.
        QPalette palette = QGuiApplication::palette();
        if (!system) {
            palette.setColor(QPalette::Base, back);
            palette.setColor(QPalette::Text, text);
        }
        view->setPalette(palette);
        if (redraw)
            view->viewport()->update();
    }
}

void CListCtrl::SetListFont(const QFont* font)
{
    if (!font)
        return;
    m_pReport->setFont(*font);
    m_pIcons->setFont(*font);
}

void CListCtrl::RedrawRow(int row)
{
    // Covers the whole row; with no column defined the last column is 0 rather than -1, which
    // would be no valid index.
    if (row >= 0 && row < GetItemCount())
        emit m_model.dataChanged(m_model.index(row, 0), m_model.index(row, std::max(1, GetColumnCount()) - 1));
}

void CListCtrl::ArrangeTop()
{
    // Only the icon form has a flowing layout to redo; the scrolling goes to whichever view is
    // shown.
    m_pIcons->doItemsLayout();
    GetActiveView()->scrollToTop();
}

QAbstractItemView* CListCtrl::GetActiveView() const
{
    return m_bReport ? static_cast<QAbstractItemView*>(m_pReport) : static_cast<QAbstractItemView*>(m_pIcons);
}

int CListCtrl::HitTestRow(const QPoint& pos) const
{
    const QAbstractItemView* view = GetActiveView();
    // indexAt() expects viewport coordinates, and the report's viewport begins below its header.
    // With a header 20 pixels high and no frame, y 25 in this widget is y 5 in the viewport.
    const QModelIndex index = view->indexAt(view->viewport()->mapFrom(this, pos));
    return index.isValid() ? index.row() : -1;
}

QRect CListCtrl::GetItemRect(int row) const
{
    if (row < 0 || row >= GetItemCount())
        return QRect();
    const QAbstractItemView* view = GetActiveView();
    QRect rect = view->visualRect(m_model.index(row, 0));
    // The report has one rectangle for each column, joined here to span the row; the icon form has
    // a single one.
    if (m_bReport)
        for (int c = 1; c < GetColumnCount(); ++c)
            rect = rect.united(view->visualRect(m_model.index(row, c)));
    return QRect(view->viewport()->mapTo(this, rect.topLeft()), rect.size());
}

void CListCtrl::SetAcceptFiles(bool on)
{
    m_bAcceptFiles = on;
    setAcceptDrops(on);
    // Drag events go to the viewport under the pointer, where eventFilter answers them, so the
    // viewports must accept drops as well.
    m_pReport->viewport()->setAcceptDrops(on);
    m_pIcons->viewport()->setAcceptDrops(on);
}

std::string CListCtrl::GetToolTipText(int) const
{
    return std::string();
}

// Notes whether the input method was enabled when the focus came, keeps it off meanwhile and puts
// the noted state back when the focus goes. Both views share the one saved value, as only one of
// them can have the focus.
void CListCtrl::HandleFocus(QAbstractItemView* view, bool in)
{
    if (in) {
        m_nImeOpen = view->testAttribute(Qt::WA_InputMethodEnabled) ? 1 : 0;
        view->setAttribute(Qt::WA_InputMethodEnabled, false);
    } else {
        view->setAttribute(Qt::WA_InputMethodEnabled, m_nImeOpen != 0);
    }
    if (QGuiApplication::inputMethod())
        QGuiApplication::inputMethod()->update(Qt::ImEnabled);
}

// Finds which view the event belongs to and whether it came through the viewport. Returning true
// ends the event here; a break lets the view handle it as well.
bool CListCtrl::eventFilter(QObject* watched, QEvent* event)
{
    QAbstractItemView* view = nullptr;
    bool onViewport = false;
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(m_pReport), static_cast<QAbstractItemView*>(m_pIcons)}) {
        if (watched == v)
            view = v;
        else if (watched == v->viewport()) {
            view = v;
            onViewport = true;
        }
    }
    if (!view)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        if (!onViewport)
            HandleFocus(view, event->type() == QEvent::FocusIn);
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Consumed, so the view does not also treat the key as activating its current item.
            OnEnterKey();
            return true;
        }
        // Shift+F10 is the usual keyboard substitute for the menu key.
        if (key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && (key->modifiers() & Qt::ShiftModifier))) {
            OnContextKey();
            return true;
        }
        break;
    }
    case QEvent::ContextMenu:
        // The right button and the menu key are handled where they are pressed.
        return true;
    case QEvent::MouseButtonPress:
        // The press is kept from the view, so a right click on a selected row leaves a multiple
        // selection whole: with rows 2 to 4 selected, a click on 3 keeps all three, one on 7
        // selects 7 alone. Selection and focus are settled before OnRightButtonDown, which can
        // thus rely on GetSelectedRows(). Beside the rows it is called too, with the selection
        // unchanged.
        if (onViewport && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = view->indexAt(mouse->position().toPoint());
            // A row not yet selected becomes the selection, as a left click would make it.
            if (index.isValid() && !IsItemSelected(index.row())) {
                view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                // Moves the keyboard's current row along; NoUpdate keeps this from touching the
                // selection just made.
                view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
            }
            view->setFocus(Qt::MouseFocusReason);
            OnRightButtonDown(view->viewport()->mapTo(this, mouse->position().toPoint()));
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (onViewport && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // The row under the pointer is the selection by now, whatever order the clicks came in.
            const QModelIndex index = view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            if (index.isValid() && !IsItemSelected(index.row()))
                view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            // Also called for a double click beside the rows. The view gets the event afterwards,
            // so an override must not destroy this list.
            OnDoubleClick();
        }
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (onViewport) {
            // Both the enter and the move event derive from QDropEvent, so one cast serves for
            // both.
            auto* drag = static_cast<QDropEvent*>(event);
            if (m_bAcceptFiles && drag->mimeData()->hasUrls())
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        break;
    case QEvent::Drop:
        if (onViewport) {
            auto* drop = static_cast<QDropEvent*>(event);
            QStringList files;
            // Links that are not local files are left out: two files and a web link give a list of
            // two.
            for (const QUrl& url : drop->mimeData()->urls())
                if (url.isLocalFile())
                    files.push_back(url.toLocalFile());
            if (m_bAcceptFiles && !files.isEmpty()) {
                drop->acceptProposedAction();
                OnDropFiles(files, view->viewport()->mapTo(this, drop->position().toPoint()));
            }
            // Consumed even when no file was taken, so the view's own drop handling never runs.
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
