/*
 * Keeps one member list for each window of the document and passes the document's updates on to
 * them. SetDocument makes the lists and then replays the current window's hint, and from there
 * OnUpdate does the work according to the hint's code. Changes to members go to one list or, for
 * user details, to whichever lists hold the nick, while settings, fonts and colours go to all
 * lists. Row changes leave a mark on the list, which SortIfNeeded acts on only for the active list
 * and only with automatic sorting on.
 */
#include "ui/views/memberview.h"

#include <QFocusEvent>
#include <QImageReader>
#include <QResizeEvent>

#include "document/channel.h"
#include "document/externalreport.h"
#include "document/veloradoc.h"
#include "irc/ircevent.h"
#include "platform/sjis.h"
#include "settings/setting.h"
#include "ui/views/viewcommon.h"

QIcon LoadIconFileIfIco(const std::string& fileName)
{
    const std::string upper = SjisToUpperAscii(fileName);
    // Searching from offset 1 turns down a name that is only ".ico". The upper-case copy serves
    // the test alone; the file is opened by the name as given.
    const std::size_t at = upper.find(".ICO", 1);
    if (at == std::string::npos || at == 0)
        return QIcon();
    QImageReader reader(SjisPathToQString(fileName));
    reader.setScaledSize(QSize(16, 16));
    const QImage image = reader.read();
    if (image.isNull())
        return QIcon();
    return QIcon(QPixmap::fromImage(image));
}

CMemberView::CMemberView(QWidget* parent) : QWidget(parent)
{
    // Image 0 and name entry 0 are added as a pair: m_imageList and m_iconNames share their
    // indexes, and 0 is also what a member without a user record is shown with.
    m_imageList.Add(MakeBuiltInIcon(ICON_APPLICATION));
    m_iconNames.push_back(std::make_unique<CMemberIconEntry>());
    setFocusPolicy(Qt::StrongFocus);
}

CMemberView::~CMemberView()
{
    // Leaves the document and destroys the lists while the members they point to, such as
    // m_imageList, still exist.
    SetDocument(nullptr);
}

void CMemberView::SetDocument(CVeloraDoc* pDoc)
{
    if (m_pDoc == pDoc)
        return;
    if (m_pDoc)
        m_pDoc->RemoveView(this);
    m_pActiveList = nullptr;
    m_lists.clear();
    m_pDoc = pDoc;
    if (!m_pDoc)
        return;
    m_pDoc->AddView(this);
    for (int i = 0; CChannel* pChannel = m_pDoc->GetChannels().GetActiveAt(i); ++i)
        CreateList(pChannel);
    // Making lists shows none of them, as they start hidden. The hint that picks one comes after
    // the loop, because OnUpdate ignores a window that has no list yet.
    if (m_pDoc->GetCurrentChannel())
        OnUpdate(CViewHint::Make<VH_CURRENT_CHANNEL>(m_pDoc->GetCurrentChannel()));
}

CMemberListCtrl* CMemberView::FindList(const CChannel* pChannel) const
{
    if (!pChannel)
        return nullptr;
    for (const auto& list : m_lists)
        if (list->m_pChannel == pChannel)
            return list.get();
    return nullptr;
}

void CMemberView::CreateList(CChannel* pChannel)
{
    if (!pChannel || !m_pDoc || FindList(pChannel))
        return;
    auto list = std::make_unique<CMemberListCtrl>(m_pDoc, pChannel, this);
    list->hide();
    list->setGeometry(rect());
    list->SetListFont(m_pFont);
    if (m_bShowIcons)
        list->SetImageList(&m_imageList);
    // Columns before rows, as FillPrivate writes one cell per visible column. For a channel it
    // adds nothing; those rows come later with the member hints.
    list->SetupColumns();
    if (const CSetting* s = m_pDoc->GetSettings(); s && !s->UseWindowsColor)
        list->SetColors(0, s->TextColor, s->BackgroundColor, false);
    list->SetAcceptFiles(m_bAcceptFiles);
    list->FillPrivate();
    m_lists.push_back(std::move(list));
}

void CMemberView::RemoveList(const CChannel* pChannel)
{
    for (auto it = m_lists.begin(); it != m_lists.end(); ++it)
        if ((*it)->m_pChannel == pChannel) {
            if (m_pActiveList == it->get())
                m_pActiveList = nullptr;
            m_lists.erase(it);
            return;
        }
}

void CMemberView::SortIfNeeded(CMemberListCtrl* pList)
{
    const CSetting* s = m_pDoc ? m_pDoc->GetSettings() : nullptr;
    // A hidden list keeps its mark and is sorted when it becomes the active one, so a burst of
    // changes there costs one sort.
    if (pList && pList == m_pActiveList && pList->m_bNeedSort && s && s->UserListAutoSort)
        pList->Sort(s->UserViewSort);
}

void CMemberView::LayoutActive()
{
    if (!m_pActiveList)
        return;
    m_pActiveList->setGeometry(rect());
    m_pActiveList->show();
    m_pActiveList->ArrangeTop();
}

void CMemberView::ApplyColors(const CSetting* s)
{
    if (!s)
        return;
    for (const auto& list : m_lists)
        list->SetColors(s->UseWindowsColor, s->TextColor, s->BackgroundColor, list.get() == m_pActiveList);
}

void CMemberView::OnUpdate(const CViewHint& update)
{
    if (!m_pDoc)
        return;
    switch (update.Code()) {
    case VH_CURRENT_CHANNEL: {
        auto* pChannel = update.Get<VH_CURRENT_CHANNEL>();
        CMemberListCtrl* list = FindList(pChannel);
        if (!list)
            return;
        CMemberListCtrl* previous = m_pActiveList;
        const std::string previousName = previous && previous->m_pChannel ? previous->m_pChannel->GetName() : std::string();
        // The new list has to be the active one before SortIfNeeded, which turns down the others.
        // The script event goes last, when the switch is complete.
        m_pActiveList = list;
        if (previous && previous != list)
            previous->hide();
        SortIfNeeded(list);
        LayoutActive();
        const CSetting* s = m_pDoc->GetSettings();
        m_pDoc->GetExternalReport().FireVeloraEvent(s ? s->Name : std::string(), "ACTIVECHANNEL",
                                                    CStringArray{previousName, pChannel->GetName()});
        break;
    }
    case VH_MEMBER_SYNC:
        if (CMemberListCtrl* list = FindList(update.Get<VH_MEMBER_SYNC>())) {
            list->SyncMembers();
            SortIfNeeded(list);
        }
        break;
    case VH_WINDOW_CREATED:
        CreateList(update.Get<VH_WINDOW_CREATED>());
        break;
    case VH_LAYOUT_APPLIED:
        if (const auto* s = update.Get<VH_LAYOUT_APPLIED>()) {
            m_bShowIcons = s->UseMemberIcon;
            ApplyColors(s);
        }
        break;
    case VH_RESIZE:
        LayoutActive();
        break;
    case VH_CONNECTED:
        m_bAcceptFiles = update.Get<VH_CONNECTED>();
        for (const auto& list : m_lists)
            list->SetAcceptFiles(m_bAcceptFiles);
        break;
    case VH_MEMBER: {
        const auto* hint = update.Get<VH_MEMBER>();
        if (!hint)
            return;
        CIrcUserTable& users = m_pDoc->GetUserMap();
        // A user can be in several windows, so this action visits all lists. FindRow may change
        // text to "@bob"; writing that form back keeps the operator's sign.
        if (hint->m_nAction == MEMBER_INFO) {
            for (const auto& list : m_lists) {
                std::string text = hint->m_strNick;
                const int row = list->FindRow(text);
                if (row >= 0)
                    list->SetRow(text, row, users.Lookup(text));
            }
            SortIfNeeded(m_pActiveList);
            return;
        }
        CMemberListCtrl* list = FindList(hint->m_pChannel);
        if (!list)
            return;
        std::string text = hint->m_strNick;
        // The row is found under the plain or the "@" form, and the actions below test it: a join
        // for a nick already listed leaves its row alone.
        const int row = list->FindRow(text);
        switch (hint->m_nAction) {
        case MEMBER_RENAMED:
            if (row >= 0) {
                // text differs only if FindRow put an "@" in front. So "bob" renamed to "rob" on
                // row "@bob" gives "@rob", and the member still shows as an operator.
                const bool op = text != hint->m_strNick;
                list->SetRow(op ? "@" + hint->m_strNewNick : hint->m_strNewNick, row, users.Lookup(hint->m_strNewNick));
            }
            break;
        case MEMBER_JOINED:
            if (row < 0)
                list->SetRow(hint->m_strNick, -1, users.Lookup(hint->m_strNick));
            break;
        case MEMBER_LEFT:
            if (row >= 0) {
                list->DeleteRow(row);
                list->ArrangeTop();
            }
            break;
        case MEMBER_DEOPPED:
            if (row >= 0)
                list->SetRow(hint->m_strNick, row, users.Lookup(hint->m_strNick));
            break;
        case MEMBER_OPPED:
            if (row >= 0)
                list->SetRow("@" + hint->m_strNick, row, users.Lookup(hint->m_strNick));
            break;
        default:
            break;
        }
        SortIfNeeded(list);
        break;
    }
    case VH_WINDOW_REACTIVATED:
        if (CMemberListCtrl* list = FindList(update.Get<VH_WINDOW_REACTIVATED>()))
            list->FillPrivate();
        break;
    case VH_USER_INFO: {
        const auto* record = update.Get<VH_USER_INFO>();
        if (!record || !m_pDoc->GetCurrentChannel())
            return;
        for (const auto& list : m_lists) {
            std::string text = record->GetNick();
            const int row = list->FindRow(text);
            if (row >= 0)
                list->SetRow(text, row, m_pDoc->GetUserMap().Lookup(text));
            SortIfNeeded(list.get());
        }
        break;
    }
    case VH_WINDOW_REMOVED:
        if (update.Get<VH_WINDOW_REMOVED>())
            RemoveList(update.Get<VH_WINDOW_REMOVED>());
        break;
    case VH_SAVE_COLUMNS: {
        auto* s = update.Get<VH_SAVE_COLUMNS>();
        if (!s)
            return;
        const CSetting* own = m_pDoc->GetSettings();
        // Column positions follow the frame's columns, which the lists show.
        const std::vector<int> shown =
            ShownColumnDescriptors(own ? own->UserColumns : s->UserColumns, 6, IsMemberColumnKind);
        // Position pos on screen belongs to descriptor shown[pos]: with the second descriptor
        // hidden, position 1 writes to descriptor 2. The widest list wins, and a result of 0, as
        // with no lists at all, leaves the stored width alone.
        for (std::size_t pos = 0; pos < shown.size(); ++pos) {
            int widest = 0;
            for (const auto& list : m_lists)
                widest = std::max(widest, list->GetColumnWidth(static_cast<int>(pos)));
            const auto d = static_cast<std::size_t>(shown[pos]);
            if (widest > 0 && d < s->UserColumns.size())
                s->UserColumns[d].m_nWidth = widest;
        }
        break;
    }
    case VH_FONT:
        // The bare pointer is kept for lists made later, so the font has to stay alive after this
        // update.
        m_pFont = update.Get<VH_FONT>();
        for (const auto& list : m_lists)
            list->SetListFont(m_pFont);
        if (m_pActiveList)
            m_pActiveList->ArrangeTop();
        break;
    case VH_MEMBER_COLUMNS:
        for (const auto& list : m_lists) {
            if (!list->m_pChannel)
                continue;
            // Columns first: Refill writes cells by the new column order, and the rows are made
            // again since their old cells belong to the old columns.
            list->SetupColumns();
            list->Refill();
            SortIfNeeded(list.get());
        }
        break;
    case VH_MEMBER_STYLE: {
        const auto* s = update.Get<VH_MEMBER_STYLE>();
        if (!s)
            return;
        if (s->UseMemberIcon != m_bShowIcons) {
            m_bShowIcons = s->UseMemberIcon;
            for (const auto& list : m_lists)
                list->SetImageList(m_bShowIcons ? &m_imageList : nullptr);
        }
        for (const auto& list : m_lists) {
            list->SetViewStyle(s->MemberListViewModeStartPos);
            // Called without the m_bNeedSort test, so a changed sort code takes hold and hidden
            // lists are put in order too.
            if (s->UserListAutoSort)
                list->Sort(s->UserViewSort);
        }
        LayoutActive();
        break;
    }
    case VH_COLORS:
        ApplyColors(update.Get<VH_COLORS>());
        break;
    default:
        break;
    }
}

int CMemberView::AddUserIcon(const QIcon& icon, const std::string& fileName)
{
    if (icon.isNull())
        return 0;
    // A file already entered keeps its index: two new files get 1 and 2, and the first one again
    // gets 1. The i-- > 0 form reaches entry 0 without wrapping the unsigned index.
    for (std::size_t i = m_iconNames.size(); i-- > 0;)
        if (m_iconNames[i]->m_strFileName == fileName)
            return static_cast<int>(i);
    const int index = m_imageList.Add(icon);
    m_iconNames.push_back(std::make_unique<CMemberIconEntry>(fileName));
    return index;
}

void CMemberView::PostContextMenu()
{
    if (!m_pActiveList)
        return;
    QPointer<CMemberListCtrl> list(m_pActiveList);
    // Queued, so the menu opens from the event loop after the present event is done. The list may
    // be gone by then, which the guarded pointer shows; if the view itself goes, the call is
    // dropped.
    QMetaObject::invokeMethod(
        this,
        [list] {
            if (list)
                list->OpenPopupAt(list->mapToGlobal(QPoint(list->width() / 2, 0)));
        },
        Qt::QueuedConnection);
}

void CMemberView::SetSortColumn(UINT nId)
{
    if (nId < ID_MEMBER_SORT_FIRST || nId > ID_MEMBER_SORT_LAST || !m_pActiveList)
        return;
    // The lower bound is tested above, so the unsigned difference cannot wrap; the first id gives
    // key 0, the nick.
    m_pActiveList->ToggleSort(static_cast<int>(nId - ID_MEMBER_SORT_FIRST));
}

int CMemberView::GetSelectedNicks(CStringArray& nicks) const
{
    return m_pActiveList ? m_pActiveList->GetSelectedNicks(nicks) : 0;
}

void CMemberView::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Hidden lists are not resized here; a list takes the view's size when it is shown.
    LayoutActive();
}

void CMemberView::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    if (m_pActiveList)
        m_pActiveList->setFocus();
}
