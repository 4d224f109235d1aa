/*
 * Keeps a list of the document's active windows in step with the document and runs user commands
 * on the selected ones. SetDocument registers the view and fills the list; from then on OnUpdate
 * turns each hint into a change of one row, a full rebuild, or a change of columns, style or
 * colours. Rows hold bare CChannel pointers that sorting, tooltips and commands read directly, so
 * a row has to go before its window does. Column layout, sort code and icon switch live in the
 * document's settings, and a visible column position must be mapped to its descriptor there before
 * use.
 */
#include "ui/views/channelview.h"

#include <QFocusEvent>
#include <QPointer>
#include <QResizeEvent>
#include <cstdio>

#include "document/channel.h"
#include "document/displayline.h"
#include "document/veloradoc.h"
#include "settings/setting.h"
#include "settings/strutil.h"
#include "ui/text/richvelora.h"
#include "ui/views/memberview.h"
#include "ui/views/viewcommon.h"

namespace {

// Number of column descriptors scanned in the settings, and so also the most columns SetupColumns
// has to delete.
constexpr std::size_t kChannelColumns = 5;
// Upper limit on the names handed to one popup command: with 20 rows selected, the first 11 are
// passed.
constexpr std::size_t kMaxCommandChannels = 11;

// Works on a copy of the network name, so the channel keeps the name that commands need. Without
// settings the raw name is returned.
std::string DisplayName(const CChannel* pChannel, const CSetting* pSetting)
{
    std::string name = pChannel->GetName();
    if (pSetting)
        pSetting->ToDisplayChannelName(name);
    return name;
}

// Accepts null. Windows that fail this test get "-" in their cells apart from the name, and no
// tooltip.
bool IsChannelWindow(const CChannel* pChannel)
{
    return pChannel && IsChannelName(pChannel->GetName());
}

} // namespace

bool IsChannelColumnKind(int kind)
{
    return kind == COLUMN_ICONPATH || kind == COLUMN_CHANNELNAME || kind == COLUMN_USERNUMBER || kind == COLUMN_TOPIC ||
           kind == COLUMN_MODE;
}

CChannelListCtrl::CChannelListCtrl(QWidget* parent) : CListCtrl(parent) {}

void CChannelListCtrl::SetColors(int bUseWindowsColor, COLORREF crText, COLORREF crBack, bool bRedraw)
{
    // While Windows colours stay on, a change of the custom colours is ignored because they are
    // not in use. Turning Windows colours off later changes the flag, so the custom colours passed
    // then are applied.
    if (bUseWindowsColor == m_bUseWindowsColor && (bUseWindowsColor || (crText == m_crText && crBack == m_crBack)))
        return;
    m_bUseWindowsColor = bUseWindowsColor;
    m_crText = crText;
    m_crBack = crBack;
    ApplyColors(bUseWindowsColor != 0, QColorFromColorRef(crText), QColorFromColorRef(crBack), bRedraw);
}

// Appends to names without clearing it and returns how many were added. Rows without a channel do
// not count towards nMax.
int CChannelListCtrl::GetSelectedChannelNames(CStringArray& names, std::size_t nMax) const
{
    int added = 0;
    for (int row : GetSelectedRows()) {
        if (nMax && static_cast<std::size_t>(added) >= nMax)
            break;
        if (const CChannel* pChannel = GetRowChannel(row)) {
            names.push_back(pChannel->GetName());
            ++added;
        }
    }
    return added;
}

// A channel's own column text wins. Otherwise the tip is put together from count, mode and topic,
// for example "12 [+nt] topic".
std::string CChannelListCtrl::GetToolTipText(int row) const
{
    const CChannel* pChannel = GetRowChannel(row);
    if (!IsChannelWindow(pChannel))
        return std::string();
    if (!pChannel->GetColumnText().empty())
        return CutToolTip(pChannel->GetColumnText());
    char count[16];
    std::snprintf(count, sizeof count, "%d", pChannel->GetMemberCount());
    return CutToolTip(std::string(count) + " [" + pChannel->GetModeString() + "] " + pChannel->GetTopic());
}

BOOL CChannelListCtrl::BuildPopup()
{
    const CSetting* pSetting = m_pDoc ? m_pDoc->GetSettings() : nullptr;
    if (!pSetting)
        return FALSE;
    m_popupMenu.Build(pSetting->pmc, m_pDoc->GetPopupTable(SCRIPT_POPUP_CHANNEL), m_pDoc);
    return TRUE;
}

void CChannelListCtrl::OpenPopupAt(const QPoint& globalPos)
{
    if (!BuildPopup())
        return;
    CPopupChoice choice;
    // The control can be destroyed while the menu is open, so it is checked before its method is
    // called.
    QPointer<CChannelListCtrl> self(this);
    if (m_popupMenu.Track(globalPos.x(), globalPos.y(), this, choice) && self)
        OnPopupCommand(choice.id);
}

void CChannelListCtrl::OnPopupCommand(UINT nId)
{
    const std::string* found = m_popupMenu.FindCommand(nId);
    if (!found || !m_pDoc || !m_pDoc->GetSettings())
        return;
    // Copied, because found points into the popup menu, which the command may cause to be rebuilt.
    const std::string command = *found;
    std::string service;
    m_popupMenu.GetItemService(nId, service);
    CStringArray names;
    // With nothing selected the command still gets one argument, an empty name.
    if (GetSelectedChannelNames(names, kMaxCommandChannels) == 0)
        names.push_back(std::string());
    // The line may run a dialog in which the frame, and the document with it, goes.
    const QPointer<CVeloraDoc> pDoc = m_pDoc;
    pDoc->ExecuteCommandEx(command, names, service);
    if (pDoc)
        pDoc->RefreshAllViews();
}

// Passes at most one selected name. Unlike OnPopupCommand, it passes an empty list when nothing is
// selected.
void CChannelListCtrl::RunDoubleClickCommand()
{
    const CSetting* pSetting = m_pDoc ? m_pDoc->GetSettings() : nullptr;
    if (!pSetting)
        return;
    const std::string line = pSetting->pmcodc;
    CStringArray names;
    GetSelectedChannelNames(names, 1);
    // The line may run a dialog in which the frame, and the document with it, goes.
    const QPointer<CVeloraDoc> pDoc = m_pDoc;
    pDoc->ExecuteLineEx(line, names);
    if (pDoc)
        pDoc->RefreshAllViews();
}

CChannelView::CChannelView(QWidget* parent) : QWidget(parent), m_list(this)
{
    m_imageList.Add(MakeBuiltInIcon(ICON_CHANNEL));
    m_imageList.Add(MakeBuiltInIcon(ICON_OTHER_WINDOW));
    // One entry for each built-in image, so that index i in m_iconNames always describes image i.
    // AddIcon relies on the two staying parallel.
    m_iconNames.push_back(std::make_unique<CMemberIconEntry>());
    m_iconNames.push_back(std::make_unique<CMemberIconEntry>());
    m_list.SetImageList(&m_imageList);
    m_list.m_onColumnClick = [this](int column) {
        const CSetting* s = GetSetting();
        if (!s)
            return;
        // The click reports a visible position, while the settings keep descriptors in their own
        // order. If shown is {2, 0}, a click on column 0 concerns descriptor 2.
        const std::vector<int> shown = ShownColumnDescriptors(s->ChannelColumns, kChannelColumns, IsChannelColumnKind);
        if (column < 0 || column >= static_cast<int>(shown.size()))
            return;
        switch (s->ChannelColumns[static_cast<std::size_t>(shown[static_cast<std::size_t>(column)])].m_nKind) {
        case COLUMN_ICONPATH: ToggleSort(4); break;
        case COLUMN_USERNUMBER: ToggleSort(1); break;
        case COLUMN_TOPIC: ToggleSort(2); break;
        case COLUMN_MODE: ToggleSort(3); break;
        // The name column falls through to here and sorts by key 0.
        default: ToggleSort(0); break;
        }
    };
    setFocusPolicy(Qt::StrongFocus);
}

CChannelView::~CChannelView()
{
    // Unregisters from the document, which would otherwise go on sending hints to a destroyed
    // view.
    SetDocument(nullptr);
}

CSetting* CChannelView::GetSetting() const
{
    return m_pDoc ? m_pDoc->GetSettings() : nullptr;
}

// Null detaches the view; passing the current document again does nothing.
void CChannelView::SetDocument(CVeloraDoc* pDoc)
{
    if (m_pDoc == pDoc)
        return;
    if (m_pDoc)
        m_pDoc->RemoveView(this);
    // The rows point at channels of the old document, so they go before the switch.
    m_list.DeleteAllItems();
    m_pDoc = pDoc;
    m_list.m_pDoc = pDoc;
    if (!m_pDoc)
        return;
    m_pDoc->AddView(this);
    // Columns come before rows, since SetRow fills one cell per visible column.
    SetupColumns();
    ApplyStyle(GetSetting());
    RebuildAll();
}

void CChannelView::SetupColumns()
{
    const CSetting* s = GetSetting();
    // Deletes the leftmost column until none is left or five are gone; the work is in the loop
    // condition. This happens even without settings, which leaves the list without columns.
    for (std::size_t i = 0; i < kChannelColumns && m_list.DeleteColumn(0); ++i) {
    }
    if (!s)
        return;
    int pos = 0;
    for (int d : ShownColumnDescriptors(s->ChannelColumns, kChannelColumns, IsChannelColumnKind)) {
        const CListColumnInfo& info = s->ChannelColumns[static_cast<std::size_t>(d)];
        m_list.InsertColumn(pos++, info.GetName(), info.m_nWidth);
    }
}

void CChannelView::SetRow(int index, CChannel* pChannel)
{
    const CSetting* s = GetSetting();
    if (!s || !pChannel)
        return;
    std::string count = "-", topic = "-", mode = "-", iconPath = "-";
    // Image 1 is the icon for other windows, the second one added by the constructor.
    int image = 1;
    if (IsChannelWindow(pChannel)) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%d", pChannel->GetMemberCount());
        count = buffer;
        topic = pChannel->GetTopic();
        mode = pChannel->GetModeString();
        iconPath = pChannel->GetIconPath();
        image = pChannel->GetIconIndex();
    }
    const std::string name = DisplayName(pChannel, s);
    int row = index;
    int sub = 0;
    for (int d : ShownColumnDescriptors(s->ChannelColumns, kChannelColumns, IsChannelColumnKind)) {
        const int kind = s->ChannelColumns[static_cast<std::size_t>(d)].m_nKind;
        const std::string& text = kind == COLUMN_CHANNELNAME ? name
                                  : kind == COLUMN_USERNUMBER ? count
                                  : kind == COLUMN_TOPIC    ? topic
                                  : kind == COLUMN_MODE     ? mode
                                                            : iconPath;
        // When inserting, the first visible column creates the item and the later ones write to
        // the row it returned. With no visible columns, row stays -1 and the function leaves
        // before redrawing.
        if (sub == 0 && index == -1) {
            row = m_list.InsertItem(0, text, 0);
            if (row < 0)
                return;
        } else {
            m_list.SetItemText(row, sub, text);
        }
        // Must be set before the sort below, which compares rows by their item data.
        if (sub == 0)
            m_list.SetItemData(row, pChannel);
        if (kind == COLUMN_CHANNELNAME)
            m_list.SetItemImage(row, image);
        ++sub;
    }
    if (row < 0)
        return;
    // Redrawn before sorting, because the sort may move the item and row would then name another
    // one.
    m_list.RedrawRow(row);
    Sort(s->ChannelViewSort);
}

void CChannelView::RebuildAll()
{
    if (!m_pDoc)
        return;
    m_list.setUpdatesEnabled(false);
    m_list.DeleteAllItems();
    // A null entry marks the end of the active windows. SetRow sorts after every insertion, so the
    // list is in order when the loop ends.
    for (int i = 0; CChannel* pChannel = m_pDoc->GetChannels().GetActiveAt(i); ++i)
        SetRow(-1, pChannel);
    m_list.setUpdatesEnabled(true);
    m_list.update();
    m_list.ArrangeTop();
}

// The last digit of nCode picks the key, and codes from 300 up reverse the result, including the
// name tie-break. Code 302 is thus topic in descending order. Null channels and unknown keys
// compare as equal.
int CChannelView::CompareChannels(const CChannel* a, const CChannel* b, int nCode, const CSetting* pSetting)
{
    if (!a || !b)
        return 0;
    auto byName = [&] { return IrcCompareNoCase(DisplayName(a, pSetting), DisplayName(b, pSetting)); };
    int result = 0;
    switch (nCode % 10) {
    case 0: result = byName(); break;
    case 1:
        // Subtracted the other way round so that the largest window comes first: for counts 10 and
        // 4 the result is -6, which puts a first. Code 301 turns it into 6.
        result = b->GetMemberCount() - a->GetMemberCount();
        if (result == 0)
            result = byName();
        break;
    case 2:
    case 3:
    case 4: {
        auto field = [&](const CChannel* c) {
            return nCode % 10 == 2 ? c->GetTopic() : nCode % 10 == 3 ? c->GetModeString() : c->GetIconPath();
        };
        result = MbCompareNoCase(field(a), field(b));
        if (result == 0)
            result = byName();
        break;
    }
    // No column click produces this key; it sorts by ascending window number.
    case 5: result = a->GetNumber() - b->GetNumber(); break;
    default: return 0;
    }
    return nCode >= 300 ? -result : result;
}

// Choosing the active key again flips the direction, and another key starts unreversed. Key 1
// turns code 1 into 301 and 301 back into 1; key 2 turns 301 into 2.
int CChannelView::NextSortCode(int nKey, int nCode)
{
    return nKey == nCode % 100 && nCode < 300 ? nKey + 300 : nKey;
}

void CChannelView::Sort(int nCode)
{
    const CSetting* s = GetSetting();
    m_list.SortItems([nCode, s](void* a, void* b) {
        return CompareChannels(static_cast<const CChannel*>(a), static_cast<const CChannel*>(b), nCode, s);
    });
}

void CChannelView::ToggleSort(int nKey)
{
    CSetting* s = GetSetting();
    if (!s)
        return;
    const int code = NextSortCode(nKey, s->ChannelViewSort);
    Sort(code);
    // Stored so that later SetRow calls keep new and changed rows in the same order.
    s->ChannelViewSort = code;
    s->Changed = 1;
}

void CChannelView::OnColumnCommand(UINT nId)
{
    // The command ids run in key order, so the offset from the first id is the sort key. Other ids
    // are ignored.
    if (nId >= ID_CHANNEL_SORT_FIRST && nId <= ID_CHANNEL_SORT_LAST)
        ToggleSort(static_cast<int>(nId - ID_CHANNEL_SORT_FIRST));
}

int CChannelView::GetSelectedChannels(CStringArray& names) const
{
    return m_list.GetSelectedChannelNames(names);
}

// Returns the image index for a file, adding the icon only if its name is not known yet. A null
// icon yields index 0, the built-in channel icon.
int CChannelView::AddIcon(const QIcon& icon, const std::string& fileName)
{
    if (icon.isNull())
        return 0;
    // Searches from the newest entry down: with three entries it visits 2, 1 and 0.
    for (std::size_t i = m_iconNames.size(); i-- > 0;)
        if (m_iconNames[i]->m_strFileName == fileName)
            return static_cast<int>(i);
    const int index = m_imageList.Add(icon);
    m_iconNames.push_back(std::make_unique<CMemberIconEntry>(fileName));
    return index;
}

void CChannelView::ApplyStyle(const CSetting* s)
{
    if (!s)
        return;
    // The image list is swapped only when the switch really changes.
    if (s->UseChannelIcon != m_bShowIcons) {
        m_bShowIcons = s->UseChannelIcon;
        m_list.SetImageList(m_bShowIcons ? &m_imageList : nullptr);
    }
    m_list.SetReportView(s->ChannelListViewModeStartPos != 0);
    m_list.ArrangeTop();
}

void CChannelView::ApplyColors(const CSetting* s)
{
    if (s)
        m_list.SetColors(s->UseWindowsColor, s->TextColor, s->BackgroundColor, true);
}

void CChannelView::SaveWidths(CSetting* s) const
{
    if (!s)
        return;
    const std::vector<int> shown = ShownColumnDescriptors(s->ChannelColumns, kChannelColumns, IsChannelColumnKind);
    for (std::size_t pos = 0; pos < shown.size(); ++pos) {
        const int width = m_list.GetColumnWidth(static_cast<int>(pos));
        // A width of zero or less is not stored, so the descriptor keeps its earlier value. Hidden
        // columns are not visited and keep theirs too.
        if (width > 0)
            s->ChannelColumns[static_cast<std::size_t>(shown[pos])].m_nWidth = width;
    }
}

void CChannelView::OnUpdate(const CViewHint& hint)
{
    if (!m_pDoc)
        return;
    switch (hint.Code()) {
    case VH_CHANNEL_SET: {
        const auto* line = hint.Get<VH_CHANNEL_SET>();
        // Only an opened window can be handled as a single row; any other change of the window set
        // rebuilds the list.
        if (line && line->GetKind() == DL_OPENED && line->GetChannel()) {
            // A window already listed is set again, never listed twice.
            SetRow(m_list.FindItemByData(line->GetChannel()), line->GetChannel());
        } else {
            RebuildAll();
        }
        m_list.ArrangeTop();
        break;
    }
    case VH_ADD_LINE: {
        const auto* line = hint.Get<VH_ADD_LINE>();
        if (!line)
            return;
        // These kinds can change a count, topic, mode or icon shown in a row. Other lines leave
        // the list alone.
        switch (line->GetKind()) {
        case DL_JOIN:
        case DL_PART:
        case DL_QUIT:
        case DL_TOPIC:
        case DL_NAMES:
        case DL_MODE:
        case DL_KICK:
        case DL_ICON: {
            // A line without a channel, or one whose channel has no row, gives -1 and leads to a
            // full rebuild.
            const int row = line->GetChannel() ? m_list.FindItemByData(line->GetChannel()) : -1;
            if (row >= 0)
                SetRow(row, line->GetChannel());
            else
                RebuildAll();
            break;
        }
        default:
            break;
        }
        break;
    }
    case VH_LAYOUT_APPLIED: {
        const auto* s = hint.Get<VH_LAYOUT_APPLIED>();
        if (!s)
            return;
        const std::vector<int> shown = ShownColumnDescriptors(s->ChannelColumns, kChannelColumns, IsChannelColumnKind);
        // Sets widths on the existing columns from the settings carried by the hint, without
        // recreating columns or rows.
        for (std::size_t pos = 0; pos < shown.size(); ++pos)
            m_list.SetColumnWidth(static_cast<int>(pos), s->ChannelColumns[static_cast<std::size_t>(shown[pos])].m_nWidth);
        ApplyStyle(s);
        ApplyColors(s);
        break;
    }
    case VH_WINDOW_REMOVED:
        // The window is about to go: its row must not outlive it until the rebuild.
        if (hint.Get<VH_WINDOW_REMOVED>()) {
            // The row is found by comparing pointers, so the departing window itself is not read.
            const int row = m_list.FindItemByData(hint.Get<VH_WINDOW_REMOVED>());
            if (row >= 0)
                m_list.DeleteItem(row);
        }
        break;
    case VH_WINDOWS_RESET:
    case VH_CHANNEL_COLUMNS:
        SetupColumns();
        RebuildAll();
        break;
    case VH_SAVE_COLUMNS:
        SaveWidths(hint.Get<VH_SAVE_COLUMNS>());
        break;
    case VH_FONT:
        // Only the pointer is kept, so the font must outlive its use here.
        m_pFont = hint.Get<VH_FONT>();
        m_list.SetListFont(m_pFont);
        m_list.ArrangeTop();
        break;
    case VH_CHANNEL_STYLE:
        ApplyStyle(hint.Get<VH_CHANNEL_STYLE>());
        break;
    case VH_COLORS:
        ApplyColors(hint.Get<VH_COLORS>());
        break;
    default:
        break;
    }
}

void CChannelView::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    m_list.setGeometry(rect());
    m_list.show();
    m_list.ArrangeTop();
}

void CChannelView::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    // The view takes focus only to pass it on, so that keys reach the list.
    m_list.setFocus();
}
