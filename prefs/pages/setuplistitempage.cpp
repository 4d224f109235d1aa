/*
 * One page implementation edits the display options and column order of either the member list or
 * the channel list; m_bUser picks which fields of the setting it works on. LoadFrom copies the
 * setting into the page's own members, and nothing reaches a setting until SaveTo. Moving a row
 * changes m_items and the list widget together, but check marks live only in the widget until OnOK
 * or OnKillActive gathers them. One of those two must therefore run before SaveTo for changed
 * check marks to be stored.
 */
#include "prefs/pages/setuplistitempage.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/sjis.h"
#include "prefs/sheet/prefcontrols.h"
#include "settings/setting.h"

// m_nRows is the upper limit of rows shown, 6 for the user window and 5 for the channel window;
// FillList shows fewer when m_items is shorter.
CSetupListItemPage::CSetupListItemPage(UINT nIDTemplate, const char* caption, bool bUser, QWidget* parent)
    : CPrefPage(nIDTemplate, Utf8ToSjis(caption), parent), m_bUser(bUser), m_nRows(bUser ? 6 : 5)
{
    CreateControls();
}

CSetupListItemUserWindow::CSetupListItemUserWindow(QWidget* parent)
    : CSetupListItemPage(239, "ユーザウィンドウ", true, parent)
{
}

CSetupListItemChannelWindow::CSetupListItemChannelWindow(QWidget* parent)
    : CSetupListItemPage(242, "チャンネルウィンドウ", false, parent)
{
}

// These three return references into the setting, so LoadFrom can read and SaveTo can write
// through the same choice of field.
CColumnList& CSetupListItemPage::ListOf(CSetting& s) const { return m_bUser ? s.UserColumns : s.ChannelColumns; }
int& CSetupListItemPage::IconOf(CSetting& s) const { return m_bUser ? s.UseMemberIcon : s.UseChannelIcon; }
int& CSetupListItemPage::ViewModeOf(CSetting& s) const
{
    return m_bUser ? s.MemberListViewModeStartPos : s.ChannelListViewModeStartPos;
}

void CSetupListItemPage::CreateControls()
{
    auto* top = new QVBoxLayout(this);
    QBoxLayout* box = nullptr;
    QGroupBox* options = MakePrefGroup(this, "表示オプション", &box);
    box->addWidget(MakePrefCheck(options, m_bUser ? IDC_USERICON : IDC_CHANNELICON, "アイコン表示(&I)"));
    if (m_bUser)
        box->addWidget(MakePrefCheck(options, IDC_AUTOSORT, "自動ソート(&S)"));
    top->addWidget(options);
    QGroupBox* modes = MakePrefGroup(this, "表示形式", &box);
    box->addWidget(m_pMode[0] = MakePrefRadio(modes, m_bUser ? IDC_USERLISTMODE : IDC_CHANNELLISTMODE, m_bUser ? "一覧形式(&T)" : "一覧形式(&S)"));
    box->addWidget(m_pMode[1] = MakePrefRadio(modes, IDC_DETAILMODE, "詳細形式(&M)"));
    top->addWidget(modes);

    m_pList = new QListWidget(this);
    m_pList->setObjectName(QString::number(IDC_ITEMS));
    m_pUp = MakePrefButton(this, IDC_UP, "↑(&U)");
    m_pDown = MakePrefButton(this, IDC_DOWN, "↓(&D)");
    top->addWidget(MakePrefLabel(this, "表示項目(&L)", m_pList));
    auto* row = new QHBoxLayout;
    row->addWidget(m_pList, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_pUp);
    buttons->addWidget(m_pDown);
    buttons->addStretch(1);
    row->addLayout(buttons);
    top->addLayout(row, 1);

    m_pList->installEventFilter(this);
    connect(m_pList, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    connect(m_pUp, &QPushButton::clicked, this, [this] { OnUp(); });
    connect(m_pDown, &QPushButton::clicked, this, [this] { OnDown(); });
}

void CSetupListItemPage::OnInitDialog()
{
    FillList();
    EnsureSelection();
}

// Row i of the widget stands for m_items[i]. MoveRow and ChecksIntoItems rely on this match, so
// the two must not be reordered separately.
void CSetupListItemPage::FillList()
{
    m_pList->clear();
    for (std::size_t i = 0; i < m_nRows && i < m_items.size(); ++i) {
        auto* item = new QListWidgetItem(SjisToQString(m_items[i].GetName()), m_pList);
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // The first column always shows.
        if (i != 0)
            flags |= Qt::ItemIsUserCheckable;
        item->setFlags(flags);
        // Row 0 gets its state too, although the user cannot toggle it, because ChecksIntoItems
        // reads it back like the others.
        item->setCheckState(m_items[i].m_bVisible ? Qt::Checked : Qt::Unchecked);
    }
}

bool CSetupListItemPage::eventFilter(QObject* obj, QEvent* e)
{
    // Entering the list by keyboard or mouse must land on a movable row; the event itself still
    // goes on to the base class.
    if (obj == m_pList && e->type() == QEvent::FocusIn)
        EnsureSelection();
    return CPrefPage::eventFilter(obj, e);
}

void CSetupListItemPage::DoDataExchange(bool bSave)
{
    DDX_Check(bSave, FindControl<QCheckBox>(this, m_bUser ? IDC_USERICON : IDC_CHANNELICON), m_bUseIcon);
    if (m_bUser)
        DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_AUTOSORT), m_bAutoSort);
    if (bSave)
        m_nViewMode = CheckedRadio({m_pMode[0], m_pMode[1]});
    else
        CheckRadio({m_pMode[0], m_pMode[1]}, m_nViewMode);
}

// Row 0 is fixed, so when it or nothing is current the selection goes to row 1. A list of one row
// gets no selection here.
void CSetupListItemPage::EnsureSelection()
{
    if (!m_pList)
        return;
    if (m_pList->currentRow() <= 0 && m_pList->count() > 1)
        m_pList->setCurrentRow(1);
    UpdateButtons();
}

void CSetupListItemPage::UpdateButtons()
{
    if (!m_pList)
        return;
    m_pUp->setEnabled(true);
    m_pDown->setEnabled(true);
    int row = m_pList->currentRow();
    // Without a selection both buttons stay enabled; OnUp and OnDown check the row themselves and
    // do nothing then.
    if (row < 0)
        return;
    if (row == 0 && m_pList->count() > 1) {
        // Re-entered through currentRowChanged, which sets the buttons for row 1.
        m_pList->setCurrentRow(1);
        return;
    }
    // With 6 rows, row 1 turns Up off because it may not pass the fixed row 0, and row 5 turns
    // Down off.
    if (row <= 1)
        m_pUp->setEnabled(false);
    if (row == m_pList->count() - 1)
        m_pDown->setEnabled(false);
}

// Expects neighbouring rows: swapping two entries equals taking one out and inserting it again
// only when they are adjacent. The widget item keeps its check mark while it moves.
void CSetupListItemPage::MoveRow(int from, int to)
{
    std::swap(m_items[static_cast<std::size_t>(from)], m_items[static_cast<std::size_t>(to)]);
    QListWidgetItem* item = m_pList->takeItem(from);
    m_pList->insertItem(to, item);
    // Taking the current item out makes the list choose another current row, so the selection is
    // put back on the moved one.
    m_pList->setCurrentRow(to);
    UpdateButtons();
}

void CSetupListItemPage::OnUp()
{
    if (!m_pList)
        return;
    const int row = m_pList->currentRow();
    // Row 1 is refused as well as row 0, since moving it up would displace the fixed first column.
    if (row < 2)
        return;
    MoveRow(row, row - 1);
}

void CSetupListItemPage::OnDown()
{
    if (!m_pList)
        return;
    const int row = m_pList->currentRow();
    if (row < 1 || row + 1 >= m_pList->count())
        return;
    MoveRow(row, row + 1);
}

void CSetupListItemPage::ChecksIntoItems()
{
    if (!m_pList)
        return;
    // Entries of m_items past the last shown row keep the visibility they had.
    for (int i = 0; i < m_pList->count() && static_cast<std::size_t>(i) < m_items.size(); ++i)
        m_items[static_cast<std::size_t>(i)].SetVisible(m_pList->item(i)->checkState() == Qt::Checked ? 1 : 0);
}

void CSetupListItemPage::OnOK()
{
    ChecksIntoItems();
}

BOOL CSetupListItemPage::OnKillActive()
{
    ChecksIntoItems();
    return CPrefPage::OnKillActive();
}

void CSetupListItemPage::LoadFrom(const CSetting* p)
{
    if (!p)
        return;
    // The field helpers take a non-const setting; the cast is only there to call them, and this
    // method only reads through it.
    CSetting& s = const_cast<CSetting&>(*p);
    m_bUseIcon = IconOf(s);
    m_nViewMode = ViewModeOf(s);
    if (m_bUser)
        m_bAutoSort = s.UserListAutoSort;
    CopyColumnList(m_items, ListOf(s));
    UpdateData(FALSE);
    // Before initialization there is no need to fill the list, as OnInitDialog does so from the
    // m_items copied above.
    if (IsInitialized()) {
        FillList();
        EnsureSelection();
    }
}

// Both change flags describe this call alone and are mutable because saving is const. A null
// setting returns early and leaves them as the previous call set them.
void CSetupListItemPage::SaveTo(CSetting* p) const
{
    if (!p)
        return;
    m_bOptionsChanged = FALSE;
    // Writes and flags only real differences: a field of 1 given 1 stays untouched, while 1 given
    // 0 is stored and sets m_bOptionsChanged.
    auto store = [this](int& field, int value) {
        if (field != value) {
            field = value;
            m_bOptionsChanged = TRUE;
        }
    };
    store(IconOf(*p), m_bUseIcon);
    store(ViewModeOf(*p), m_nViewMode);
    if (m_bUser)
        store(p->UserListAutoSort, m_bAutoSort);
    CColumnList& list = ListOf(*p);
    // The comparison must come before the copy; afterwards the two lists would match and no change
    // would be reported.
    m_bItemsChanged = !CompareColumnLists(m_items, list);
    if (m_bItemsChanged)
        CopyColumnList(list, m_items);
}
