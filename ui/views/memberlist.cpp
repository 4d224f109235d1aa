/*
 * Fills, sorts and serves the member rows of one window, and turns menu choices, double clicks and
 * file drops into lines that the document runs. The item behind a row is owned by m_rows while the
 * control keeps a bare pointer to it as row data, so rows and items have to come and go together.
 * Headings, cells and column clicks use one shared filter over the setting's columns, so their
 * positions agree. SetRow only marks the list as unsorted; Sort, called later, looks the user
 * records up again before it compares them.
 */
#include "ui/views/memberlist.h"

#include <QPointer>
#include <unordered_set>

#include "document/channel.h"
#include "document/veloradoc.h"
#include "irc/ircsession.h"
#include "irc/ircuser.h"
#include "platform/sjis.h"
#include "res/stringtable.h"
#include "settings/setting.h"
#include "settings/strutil.h"
#include "ui/text/richvelora.h"
#include "ui/views/viewcommon.h"

namespace {

constexpr std::size_t kMemberColumns = 6;
constexpr std::size_t kMaxCommandNicks = 11;

// One "@", then one "+".
std::string PlainNick(const std::string& text)
{
    // Only this order is peeled: "@+bob" gives "bob", but "+@bob" gives "@bob".
    std::string nick = text;
    if (!nick.empty() && nick[0] == '@')
        nick.erase(0, 1);
    if (!nick.empty() && nick[0] == '+')
        nick.erase(0, 1);
    return nick;
}

// The numbers are the sort keys that OnColumnClick hands out. A missing record reads as empty
// text, so members without one tie and CompareItems orders them by nick.
std::string UserField(const CIrcUser* user, int key)
{
    if (!user)
        return std::string();
    switch (key) {
    case 1: return user->GetRealName();
    case 2: return user->GetIconPath();
    case 3: return user->GetUserId();
    case 4: return user->GetHost();
    case 5: return user->GetServer();
    default: return std::string();
    }
}

} // namespace

bool IsMemberColumnKind(int kind)
{
    return kind == COLUMN_NICKNAME || kind == COLUMN_REALNAME || kind == COLUMN_ICONPATH || kind == COLUMN_USERID ||
           kind == COLUMN_HOST || kind == COLUMN_SERVER;
}

std::vector<int> ShownColumnDescriptors(const CColumnList& columns, std::size_t maxCount, bool (*known)(int kind))
{
    std::vector<int> shown;
    // maxCount limits the descriptors looked at, not the columns returned: with six descriptors
    // and the second hidden the result is 0, 2, 3, 4, 5. The place in the result is the column on
    // screen, the value is the descriptor's index.
    for (std::size_t i = 0; i < columns.size() && i < maxCount; ++i)
        if (columns[i].m_bVisible && known(columns[i].m_nKind))
            shown.push_back(static_cast<int>(i));
    return shown;
}

CMemberListCtrl::CMemberListCtrl(CVeloraDoc* pDoc, CChannel* pChannel, QWidget* parent)
    : CListCtrl(parent), m_pDoc(pDoc), m_pChannel(pChannel)
{
}

CMemberListCtrl::~CMemberListCtrl() = default;

CSetting* CMemberListCtrl::GetSetting() const
{
    return m_pDoc ? m_pDoc->GetSettings() : nullptr;
}

bool CMemberListCtrl::IsPrivateList() const
{
    return m_pChannel && !m_pChannel->IsConsole() && !IsChannelName(m_pChannel->GetName());
}

int CMemberListCtrl::SetRow(const std::string& text, int index, CIrcUser* pUser)
{
    const CSetting* pSetting = GetSetting();
    if (!m_pDoc || !pSetting)
        return -1;
    CMemberListItem* item = nullptr;
    if (index != -1) {
        // Rewriting a row keeps the row's own item, whatever other rows hold.
        item = static_cast<CMemberListItem*>(GetItemData(index));
        if (!item || index < 0 || index >= GetItemCount())
            return -1;
    } else {
        // m_rows takes ownership here; the row later gets only the address, which stays fixed
        // because the item is allocated on its own.
        m_rows.push_back(std::make_unique<CMemberListItem>());
        item = m_rows.back().get();
    }
    item->m_strNick = text;
    item->m_pUser = pUser;

    // The document is asked by the text as given, with any "@"; only the icon column reads the
    // record, and shows "-" where there is none.
    auto columnText = [&](int kind) {
        std::string value;
        switch (kind) {
        case COLUMN_NICKNAME: m_pDoc->GetUserNick(text, value); break;
        case COLUMN_REALNAME: m_pDoc->GetUserRealName(text, value); break;
        case COLUMN_ICONPATH: value = pUser ? pUser->GetIconPath() : std::string("-"); break;
        case COLUMN_USERID: m_pDoc->GetUserId(text, value); break;
        case COLUMN_HOST: m_pDoc->GetUserHost(text, value); break;
        case COLUMN_SERVER: m_pDoc->GetUserServer(text, value); break;
        default: break;
        }
        return value;
    };
    const int image = pUser ? pUser->GetIconIndex() : 0;
    int row = index;
    int sub = 0;
    for (int d : ShownColumnDescriptors(pSetting->UserColumns, kMemberColumns, IsMemberColumnKind)) {
        const int kind = pSetting->UserColumns[static_cast<std::size_t>(d)].m_nKind;
        const std::string value = columnText(kind);
        // When inserting, the first visible column makes the row; otherwise the text goes into a
        // cell of a row that exists. sub counts visible columns just as SetupColumns does, so text
        // and heading match.
        if (sub == 0 && index == -1) {
            row = InsertItem(0, value, 0);
            if (row < 0)
                return -1;
            SetItemData(row, item);
        } else {
            SetItemText(row, sub, value);
        }
        if (kind == COLUMN_NICKNAME)
            SetItemImage(row, image);
        ++sub;
    }
    if (row < 0)
        return -1;
    m_bNeedSort = 1;
    RedrawRow(row);
    return row;
}

// The search runs over the items in the order they were added, and the item found is then turned
// into a row number, because sorting moves rows but not items.
int CMemberListCtrl::FindRow(std::string& text) const
{
    const CMemberListItem* found = nullptr;
    for (const auto& item : m_rows)
        if (IrcCompareNoCase(item->m_strNick, text) == 0) {
            found = item.get();
            break;
        }
    // The form as given is tried on all items first, so a plain row wins over an operator's. Given
    // "bob" and a row "@Bob", text becomes "@bob", from which a caller can tell that the row is an
    // operator's.
    if (!found && !text.empty() && text[0] != '@') {
        const std::string op = "@" + text;
        for (const auto& item : m_rows)
            if (IrcCompareNoCase(item->m_strNick, op) == 0) {
                found = item.get();
                break;
            }
        if (found)
            text = op;
    }
    return found ? FindItemByData(found) : -1;
}

BOOL CMemberListCtrl::DeleteRow(int index)
{
    // Read before the delete, as the index names another row, or none, afterwards. The item is
    // freed only once the control has let the row go.
    auto* item = static_cast<CMemberListItem*>(GetItemData(index));
    if (!DeleteItem(index))
        return FALSE;
    m_rows.remove_if([item](const std::unique_ptr<CMemberListItem>& p) { return p.get() == item; });
    return TRUE;
}

BOOL CMemberListCtrl::DeleteAllRows()
{
    // Rows first, then items, so the control is not left with the addresses of freed items.
    const bool done = DeleteAllItems();
    m_rows.clear();
    return done ? TRUE : FALSE;
}

void CMemberListCtrl::SetupColumns()
{
    const CSetting* pSetting = GetSetting();
    if (!pSetting)
        return;
    SetViewStyle(pSetting->MemberListViewModeStartPos);
    while (DeleteColumn(0)) {
    }
    int pos = 0;
    for (int d : ShownColumnDescriptors(pSetting->UserColumns, kMemberColumns, IsMemberColumnKind)) {
        const CListColumnInfo& info = pSetting->UserColumns[static_cast<std::size_t>(d)];
        InsertColumn(pos++, info.GetName(), info.m_nWidth);
    }
}

void CMemberListCtrl::SetViewStyle(int bReport)
{
    // Only the view type changes: the descending-sort style stays once the report set it.
    if (bReport)
        SetSortDescendingStyle(true);
    SetReportView(bReport != 0);
}

void CMemberListCtrl::SetColors(int bUseWindowsColor, COLORREF crText, COLORREF crBack, bool bRedraw)
{
    // With the system colours on before and after, a difference in the two colours does not count
    // as a change, since they are not in use.
    if (bUseWindowsColor == m_bUseWindowsColor && (bUseWindowsColor || (crText == m_crText && crBack == m_crBack)))
        return;
    m_bUseWindowsColor = bUseWindowsColor;
    m_crText = crText;
    m_crBack = crBack;
    ApplyColors(bUseWindowsColor != 0, QColorFromColorRef(crText), QColorFromColorRef(crBack), bRedraw);
}

// A code holds the key in its last digit, plus 300 for descending, plus 100 for a nick order in
// which the "@" counts. A click on another key starts it ascending: key 2 on code 300 gives 2, a
// further click 302, then 2 again.
int CMemberListCtrl::NextSortCode(int nKey, int nCode)
{
    if (nKey != nCode % 10)
        return nKey;
    // The nick key runs through four codes: 0, 300, 100, 400 and back to 0. From 300, below is
    // false and 300 % 300 is 0, so the two tests differ and next becomes 0 + 100; from 400 the
    // remainder is 100, the tests agree and next stays 0.
    if (nKey == 0) {
        const bool below = nCode < 300;
        int next = below ? 300 : 0;
        if (below != (nCode % 300 < 100))
            next += 100;
        return next;
    }
    return nCode < 300 ? nKey + 300 : nKey;
}

int CMemberListCtrl::CompareItems(const CMemberListItem* a, const CMemberListItem* b, int nCode)
{
    if (!a || !b)
        return 0;
    const int key = nCode % 10;
    int result = 0;
    if (key == 0) {
        std::string na = a->m_strNick;
        std::string nb = b->m_strNick;
        if (nCode % 300 < 100) {
            if (!na.empty() && na[0] == '@')
                na.erase(0, 1);
            if (!nb.empty() && nb[0] == '@')
                nb.erase(0, 1);
        }
        result = IrcCompareNoCase(na, nb);
    } else {
        result = MbCompareNoCase(UserField(a->m_pUser, key), UserField(b->m_pUser, key));
        // Equal fields fall back to the nick. The sign change at the end reverses this fallback as
        // well.
        if (result == 0)
            result = IrcCompareNoCase(a->m_strNick, b->m_strNick);
    }
    return nCode >= 300 ? -result : result;
}

void CMemberListCtrl::Sort(int nCode)
{
    if (!m_pDoc || !m_pChannel)
        return;
    m_bNeedSort = 0;
    // Every record afresh: the table may have dropped one since the row was set.
    for (const auto& item : m_rows)
        item->m_pUser = m_pDoc->GetUserMap().Lookup(item->m_strNick);
    SortItems([nCode](void* a, void* b) {
        return CompareItems(static_cast<const CMemberListItem*>(a), static_cast<const CMemberListItem*>(b), nCode);
    });
}

void CMemberListCtrl::ToggleSort(int nKey)
{
    CSetting* pSetting = GetSetting();
    if (!pSetting)
        return;
    const int code = NextSortCode(nKey, pSetting->UserViewSort);
    pSetting->UserViewSort = code;
    pSetting->Changed = 1;
    Sort(code);
}

void CMemberListCtrl::OnColumnClick(int column)
{
    const CSetting* pSetting = GetSetting();
    if (!pSetting)
        return;
    const std::vector<int> shown = ShownColumnDescriptors(pSetting->UserColumns, kMemberColumns, IsMemberColumnKind);
    // The number counts visible columns only: with the nick hidden, column 0 can be the real name
    // and sort by key 1.
    if (column < 0 || column >= static_cast<int>(shown.size()))
        return;
    const int kind = pSetting->UserColumns[static_cast<std::size_t>(shown[static_cast<std::size_t>(column)])].m_nKind;
    int key = 0;
    switch (kind) {
    case COLUMN_REALNAME: key = 1; break;
    case COLUMN_ICONPATH: key = 2; break;
    case COLUMN_USERID: key = 3; break;
    case COLUMN_HOST: key = 4; break;
    case COLUMN_SERVER: key = 5; break;
    default: key = 0; break;
    }
    ToggleSort(key);
}

void CMemberListCtrl::FillPrivate()
{
    // The rows go before the kind of window is checked, so a call for a channel leaves its list
    // empty. The break keeps a refused delete from looping forever.
    while (GetItemCount() > 0)
        if (!DeleteRow(0))
            break;
    m_rows.clear();
    if (!IsPrivateList() || !m_pDoc)
        return;
    const std::string own = m_pDoc->GetOwnNick();
    SetRow(own, -1, m_pDoc->GetUserMap().Lookup(own));
    const std::string partner = m_pChannel->GetName();
    SetRow(partner, -1, m_pDoc->GetUserMap().Lookup(partner));
}

void CMemberListCtrl::SyncMembers()
{
    if (!m_pDoc || !m_pChannel)
        return;
    const CStringList& members = m_pChannel->GetMemberList();
    // Deletion goes by the exact text, with the "@", and has to come before the adding: when
    // "@bob" becomes "bob", the old row would otherwise still be found under the "@" form and no
    // plain row be made. Going from the last row down, a delete does not shift the rows still to
    // be looked at.
    const std::unordered_set<std::string> names(members.begin(), members.end());
    // By the row's own nick, whatever column comes first.
    for (int i = GetItemCount() - 1; i >= 0; --i) {
        const auto* item = static_cast<const CMemberListItem*>(GetItemData(i));
        if (!item || !names.count(item->m_strNick))
            if (!DeleteRow(i))
                return;
    }
    for (const std::string& name : members) {
        std::string text = name;
        if (FindRow(text) < 0)
            SetRow(name, -1, m_pDoc->GetUserMap().Lookup(name));
    }
    ArrangeTop();
}

void CMemberListCtrl::Refill()
{
    if (IsPrivateList()) {
        FillPrivate();
        return;
    }
    DeleteAllRows();
    SyncMembers();
}

int CMemberListCtrl::GetSelectedNicks(CStringArray& nicks, std::size_t nMax) const
{
    int added = 0;
    for (int row : GetSelectedRows()) {
        if (nMax && static_cast<std::size_t>(added) >= nMax)
            break;
        const auto* item = static_cast<const CMemberListItem*>(GetItemData(row));
        if (!item)
            continue;
        nicks.push_back(PlainNick(item->m_strNick));
        ++added;
    }
    return added;
}

std::string CMemberListCtrl::GetToolTipText(int row) const
{
    const auto* item = static_cast<const CMemberListItem*>(GetItemData(row));
    if (!item || !m_pDoc)
        return std::string();
    const std::string nick = PlainNick(item->m_strNick);
    std::string comment, id, host, real;
    m_pDoc->GetUserComment(nick, comment);
    std::string tip;
    // A comment is shown alone. Otherwise real name "Ann", id "ann" and host "h" give "Ann ann@h";
    // with both id and host empty only the real name is left.
    if (!comment.empty()) {
        tip = comment;
    } else {
        m_pDoc->GetUserId(nick, id);
        m_pDoc->GetUserHost(nick, host);
        m_pDoc->GetUserRealName(nick, real);
        if (!id.empty() || !host.empty())
            tip = (real.empty() ? std::string() : real + " ") + id + "@" + host;
        else
            tip = real;
    }
    return CutToolTip(tip);
}

BOOL CMemberListCtrl::BuildPopup()
{
    const CSetting* pSetting = GetSetting();
    if (!pSetting || !m_pDoc)
        return FALSE;
    m_popupMenu.Build(pSetting->pmu, m_pDoc->GetPopupTable(SCRIPT_POPUP_USER), m_pDoc);
    return TRUE;
}

void CMemberListCtrl::OpenPopupAt(const QPoint& globalPos)
{
    if (!BuildPopup())
        return;
    CPopupChoice choice;
    // The list may be destroyed while the menu is up; self then reads null and no member is
    // touched.
    QPointer<CMemberListCtrl> self(this);
    if (m_popupMenu.Track(globalPos.x(), globalPos.y(), this, choice) && self)
        OnPopupCommand(choice.id);
}

void CMemberListCtrl::OnRightButtonDown(const QPoint& pos)
{
    OpenPopupAt(mapToGlobal(pos));
}

void CMemberListCtrl::OnContextKey()
{
    OpenPopupAt(mapToGlobal(rect().center()));
}

void CMemberListCtrl::OnPopupCommand(UINT nId)
{
    const std::string* found = m_popupMenu.FindCommand(nId);
    if (!found || !m_pDoc)
        return;
    // Copies: the command may rebuild the menu or delete this list.
    const std::string command = *found;
    std::string service;
    m_popupMenu.GetItemService(nId, service);
    CStringArray nicks;
    GetSelectedNicks(nicks, kMaxCommandNicks);
    // The line may run a dialog in which the frame, and the document with it, goes.
    const QPointer<CVeloraDoc> pDoc = m_pDoc;
    pDoc->ExecuteCommandEx(command, nicks, service);
    if (pDoc)
        pDoc->RefreshAllViews();
}

void CMemberListCtrl::RunDoubleClickCommand()
{
    // GetSetting returns null without a document, so past this test m_pDoc is set.
    const CSetting* pSetting = GetSetting();
    if (!pSetting)
        return;
    const std::string line = pSetting->pmuodc;
    CStringArray nicks;
    GetSelectedNicks(nicks, kMaxCommandNicks);
    // The line may run a dialog in which the frame, and the document with it, goes.
    const QPointer<CVeloraDoc> pDoc = m_pDoc;
    pDoc->ExecuteLineEx(line, nicks);
    if (pDoc)
        pDoc->RefreshAllViews();
}

void CMemberListCtrl::OnDropFiles(const QStringList& files, const QPoint& pos)
{
    if (!files.isEmpty())
        DropFile(files.front(), pos);
}

void CMemberListCtrl::DropFile(const QString& localPath, const QPoint& pos)
{
    if (!m_pDoc || !m_pDoc->IsLinkUp() || localPath.isEmpty())
        return;
    const std::string path = LocalPathToSjis(localPath.toStdString());
    CVeloraDoc* pDoc = m_pDoc;
    // A drop on a row passes that row's nick and the path; a drop elsewhere passes the path alone
    // to a different line.
    const int row = HitTestRow(pos);
    const auto* item = row >= 0 ? static_cast<const CMemberListItem*>(GetItemData(row)) : nullptr;
    // Nick and path are arguments of the line, never part of its text.
    if (item)
        pDoc->ExecuteLineEx(kDropSendToNickLine, {PlainNick(item->m_strNick), path});
    else
        pDoc->ExecuteLineEx(AskReceiverDropLine(), {path});
}
