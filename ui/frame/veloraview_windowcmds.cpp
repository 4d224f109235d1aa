// The frame's window, edit and view commands: clipboard and find on the focused text window or
// input line, saving a text window, the URL and Channel menus built at run time, the view
// options of the member and channel views, moving between panes and frames, and the small
// services that scripts and DDE ask of a frame.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <algorithm>
#include <array>
#include <limits>

#include "document/channel.h"
#include "document/veloradoc.h"
#include "platform/nestedloop.h"
#include "platform/sjis.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "res/textformat.h"
#include "settings/setting.h"
#include "settings/strutil.h"
#include "ui/dialogs/dialogutil.h"
#include "ui/dialogs/finddlg.h"
#include "ui/dialogs/keywordhitdlg.h"
#include "ui/dialogs/pasteconfirmdlg.h"
#include "ui/dialogs/urllistdlg.h"
#include "ui/frame/framehost.h"
#include "ui/frame/framestatusbar.h"
#include "ui/frame/layoutsplitter.h"
#include "ui/frame/veloraview.h"
#include "ui/frame/veloraview_windowcmds.h"
#include "ui/views/channeltext.h"
#include "ui/views/channelview.h"
#include "ui/views/cmdedit.h"
#include "ui/views/cmdview.h"
#include "ui/views/memberview.h"
#include "ui/views/othertext.h"
#include "ui/views/otherview.h"

namespace {

// BuildChannelMenu tests the flag first and adds a bare separator, so the two zeros after it are
// not read as a command or a string.
constexpr CChannelMenuItem kSeparator{MF_SEPARATOR, 0, 0};
constexpr CChannelMenuItem kUpdateMembers{0, ID_UPDATE_NAMES, IDS_MENU_UPDATE_NAMES};
constexpr CChannelMenuItem kAutoJoin{0, ID_AUTO_JOIN_HERE, IDS_AUTOJOIN_ADD};
constexpr CChannelMenuItem kAlias{0, ID_SET_CHANNEL_ALIAS, IDS_MENU_SET_ALIAS};
constexpr CChannelMenuItem kReserveNumber{0, ID_RESERVE_CHANNEL_NUMBER, IDS_MENU_RESERVE_NUMBER};
constexpr CChannelMenuItem kPart{0, ID_PART_HERE, IDS_PART_CHANNEL_HERE};
constexpr CChannelMenuItem kKick{0, ID_KICK_HERE, IDS_MENU_KICK};
constexpr CChannelMenuItem kInvite{0, ID_INVITE_HERE, IDS_MENU_INVITE};
constexpr CChannelMenuItem kMode{0, ID_MODE_HERE, IDS_MENU_MODE};
constexpr CChannelMenuItem kTopic{0, ID_TOPIC_HERE, IDS_MENU_TOPIC};
constexpr CChannelMenuItem kAction{0, ID_ACTION_HERE, IDS_MENU_ACTION};
constexpr CChannelMenuItem kChannelDialog{0, ID_CHANNEL_DIALOG, IDS_MENU_CHANNEL_DIALOG};
constexpr CChannelMenuItem kInputSjis{0, ID_DCC_RAW_RECEIVE, IDS_MENU_INPUT_SJIS};
constexpr CChannelMenuItem kOutputSjis{0, ID_DCC_RAW_SEND, IDS_MENU_OUTPUT_SJIS};
constexpr CChannelMenuItem kLineFeed{0, ID_DCC_LINE_FEED, IDS_MENU_LINE_FEED};

// The table opens with a separator because BuildChannelMenu appends it below the channel log item,
// which stays at the top of the popup. The other three tables start the same way for the same
// reason.
constexpr CChannelMenuItem kModeChannelMenu[] = {
    kSeparator, kUpdateMembers, kAutoJoin, kAlias, kReserveNumber, kSeparator, kPart, kKick,
    kSeparator, kInvite, kMode, kTopic, kAction, kSeparator, kChannelDialog,
};
constexpr CChannelMenuItem kPlainChannelMenu[] = {
    kSeparator, kUpdateMembers, kAutoJoin, kAlias, kReserveNumber, kSeparator, kPart, kSeparator, kInvite, kAction,
};
constexpr CChannelMenuItem kDccChatMenu[] = {
    kSeparator, kPart, kSeparator, kInputSjis, kOutputSjis, kLineFeed,
};
constexpr CChannelMenuItem kPrivateMenu[] = {
    kSeparator, kReserveNumber, kSeparator, kPart, kSeparator, kAction,
};

// How far one arrow key moves a splitter bar (with Ctrl: one pixel).
constexpr int kSplitStep = 16;

// True for the widget itself or something inside it. Callers pass the focus widget, which is often
// a child of the pane they ask about, and which may be null when nothing has the focus; null on
// either side gives false.
bool Holds(const QWidget* outer, const QWidget* w)
{
    return outer && w && (outer == w || outer->isAncestorOf(w));
}

// Start and end are compared for inequality, so a bare caret counts as no selection and a range
// counts whichever end comes first.
bool HasSelection(const CRichTextCore& text)
{
    int start = 0, end = 0;
    text.GetSel(start, end);
    return start != end;
}

// Leaves a caret at the lower offset: a selection of 12 to 5 or of 5 to 12 both end up as 5 to 5.
// Copy first, since the selection is gone afterwards.
void CollapseToStart(CRichTextCore& text)
{
    int start = 0, end = 0;
    text.GetSel(start, end);
    const int at = std::min(start, end);
    text.SetSel(at, at);
}

// Moves one splitter bar from the keyboard: arrows move it, Enter keeps the place, Escape and
// losing the focus put it back; a click keeps it.
class CKeyboardSplit : public QObject
{
public:
    // The object is a child of its splitter, so it goes when the splitter goes and m_pSplitter
    // stays valid for as long as the filter lives.
    explicit CKeyboardSplit(CLayoutSplitterWnd* pSplitter) : QObject(pSplitter), m_pSplitter(pSplitter)
    {
        // StartKeyboardSplit looks for this name among the splitter's children to see whether a
        // move is already running; Finish clears it.
        setObjectName(QStringLiteral("KeyboardSplit"));
        // Taken before the first move, since Finish puts these sizes back when the move is given
        // up.
        m_start = pSplitter->sizes();
        // The filter sits on the application, not on the splitter, so the arrows arrive here
        // whichever widget has the focus.
        qApp->installEventFilter(this);
        m_pSplitter->setCursor(m_pSplitter->orientation() == Qt::Vertical ? Qt::SplitVCursor : Qt::SplitHCursor);
    }

protected:
    // While the move runs, key presses and releases end here, so nothing is typed into the focused
    // window. A mouse press or a deactivation ends the move but passes on, so the click still does
    // its usual work.
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress: {
            auto* ke = static_cast<QKeyEvent*>(e);
            const int step = (ke->modifiers() & Qt::ControlModifier) ? 1 : kSplitStep;
            const bool vertical = m_pSplitter->orientation() == Qt::Vertical;
            switch (ke->key()) {
            case Qt::Key_Up:
            case Qt::Key_Left:
                // The two tests agree when the key runs along the direction the bar can move. In a
                // vertical splitter Up gives true == true and moves, while Left gives false ==
                // true and does not; in a horizontal one it is the reverse. The key off the axis
                // is swallowed all the same.
                if ((ke->key() == Qt::Key_Up) == vertical)
                    Move(-step);
                return true;
            case Qt::Key_Down:
            case Qt::Key_Right:
                if ((ke->key() == Qt::Key_Down) == vertical)
                    Move(step);
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                Finish(true);
                return true;
            case Qt::Key_Escape:
                Finish(false);
                return true;
            default:
                return true;
            }
        }
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            return true;
        case QEvent::MouseButtonPress:
            Finish(true);
            return false;
        case QEvent::ApplicationDeactivate:
            Finish(false);
            return false;
        default:
            return false;
        }
    }

private:
    // Shifts the bar between the first two panes: what one gains the other loses, so the total
    // stays the same.
    void Move(int d)
    {
        QList<int> s = m_pSplitter->sizes();
        if (s.size() < 2)
            return;
        // Keeps both panes from going below zero. With sizes 200 and 10 a step of 16 becomes 10
        // and gives 210 and 0; a further step the same way becomes 0.
        d = std::clamp(d, -s[0], s[1]);
        s[0] += d;
        s[1] -= d;
        m_pSplitter->setSizes(s);
    }
    // Ends the move, with the present sizes or with those from the start. Both ways write the
    // sizes back into the splitter's row or column data, so a cancelled move is laid out again
    // from the old values.
    void Finish(bool keep)
    {
        // deleteLater leaves the object alive until the event loop gets to it, so a second call is
        // possible and must not write the sizes again.
        if (m_bDone)
            return;
        m_bDone = true;
        qApp->removeEventFilter(this);
        m_pSplitter->unsetCursor();
        const QList<int> s = keep ? m_pSplitter->sizes() : m_start;
        // The reached sizes become the kept ones, as after a drag.
        for (int i = 0; i < s.size(); ++i) {
            // More than one row means the panes are stacked and the sizes are heights; otherwise
            // they are column widths.
            if (m_pSplitter->GetRowCount() > 1)
                m_pSplitter->SetRowInfo(i, s[i], 0);
            else
                m_pSplitter->SetColumnInfo(i, s[i], 0);
        }
        m_pSplitter->RecalcLayout();
        // The object outlives this call for a moment. Without its name StartKeyboardSplit no
        // longer finds it, so a new move can start at once.
        setObjectName(QString());
        deleteLater();
    }

    CLayoutSplitterWnd* m_pSplitter;
    QList<int> m_start;
    bool m_bDone = false;
};

// Does nothing for a missing splitter or one with fewer than two panes, which has no bar to move.
void StartKeyboardSplit(CLayoutSplitterWnd* pSplitter)
{
    if (!pSplitter || pSplitter->count() < 2)
        return;
    // One move at a time per splitter.
    if (pSplitter->findChild<QObject*>(QStringLiteral("KeyboardSplit"), Qt::FindDirectChildrenOnly))
        return;
    // No pointer is kept: the splitter owns the object, and Finish makes it delete itself.
    new CKeyboardSplit(pSplitter);
}

// Declared ahead because InstallWindowCommands needs the menu heads before the place where these
// helpers are defined, further down with the other menu code.
QAction* AddCommandItem(CVeloraView* frame, QMenu* menu, UINT nID, const QString& text);
void FillMenuHeads(CVeloraView* frame, const QObject* root);

} // namespace

namespace {
// The frame's keys come before the input line's own ones (word moves, redo), as accelerators
// do; only the clipboard keys stay the line's, which does the same with them.
class CAcceleratorsFirst : public QObject
{
public:
    // The parent is the input line that is filtered, so the filter goes with it; the frame is just
    // the widget whose actions are searched.
    CAcceleratorsFirst(QWidget* frame, QObject* parent) : QObject(parent), m_pFrame(frame) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::ShortcutOverride)
            return false;
        auto* ke = static_cast<QKeyEvent*>(e);
        // Left to the input line, which accepts these keys itself and so keeps them from being
        // taken as a shortcut of the frame.
        if (ke->matches(QKeySequence::Copy) || ke->matches(QKeySequence::Cut) || ke->matches(QKeySequence::Paste))
            return false;
        const QKeySequence pressed(ke->keyCombination());
        for (const QAction* a : m_pFrame->actions())
            if (a->shortcut() == pressed) {
                // Ignoring the event and also stopping it here keeps the input line from accepting
                // the key as its own. Qt then sees an override nobody claimed and goes on to the
                // shortcut.
                e->ignore();
                return true;
            }
        return false;
    }

private:
    QWidget* m_pFrame;
};
} // namespace

// Call this once the menu bar and the command view are made: without an input line no filter is
// installed, and nothing here tries again later.
void CVeloraView::InstallWindowCommands()
{
    FillMenuHeads(this, menuBar());
    if (CCmdEdit* edit = m_pCmdView ? m_pCmdView->GetInputEdit() : nullptr)
        edit->installEventFilter(new CAcceleratorsFirst(this, edit));
}

// The span points at constant tables, so it stays valid after the channel is gone. It is empty for
// null and for a console whose name and type match no later test; BuildChannelMenu then adds
// nothing.
std::span<const CChannelMenuItem> GetChannelMenuTable(const CChannel* pChannel)
{
    if (!pChannel)
        return {};
    // Later tests win: a private talk unless the name says otherwise.
    std::span<const CChannelMenuItem> table = kPrivateMenu;
    if (pChannel->IsConsole())
        table = {};
    const std::string& name = pChannel->GetName();
    // A name that passes the strict test as well gets the longer table, which adds kick, mode,
    // topic and the channel dialog to what the plain one offers.
    if (IsChannelName(name))
        table = IsChannelNameStrict(name) ? std::span<const CChannelMenuItem>(kModeChannelMenu)
                                          : std::span<const CChannelMenuItem>(kPlainChannelMenu);
    if (pChannel->IsDccChat())
        table = kDccChatMenu;
    return table;
}

// Builds the text of one URL item from its place in the list and the URL in Shift JIS. Shortening
// comes before the doubling of ampersands, so the limit applies to the URL itself and a doubled
// pair is not cut apart.
std::string MakeUrlMenuLabel(std::size_t nPos, const std::string& url)
{
    std::string shown = url;
    // Lengths are in bytes. A URL of 63 bytes is shown whole; a plain ASCII one of 100 bytes
    // becomes 63 bytes and three dots. SjisCutLength picks the cut because a two-byte character
    // may straddle the limit.
    if (shown.size() >= 64) {
        shown.resize(SjisCutLength(shown, 63));
        shown += "...";
    }
    std::string doubled;
    for (std::size_t i = 0; i < shown.size();) {
        const std::size_t len = SjisCharLen(shown, i);
        doubled.append(shown, i, len);
        // A single ampersand in a menu text marks the access key and is not drawn, so "x=1&y=2"
        // has to be passed as "x=1&&y=2" to be shown as it is.
        if (len == 1 && shown[i] == '&')
            doubled += '&';
        i += len;
    }
    // The ampersand in front makes the position the access key: the entry at position 3 reads "3
    // http..." and answers to the key 3.
    return FormatText("&%d %s", {std::to_string(nPos), doubled});
}

// Returns FALSE for a command that is not handled here, so the caller can offer it elsewhere, and
// TRUE once it is dealt with, even if it was disabled. A new command needs an entry in
// IsWindowCommandEnabled as well as a case here, or it is turned away before the switch.
BOOL CVeloraView::OnWindowCommand(UINT nID)
{
    const int enabled = IsWindowCommandEnabled(nID);
    if (enabled < 0)
        return FALSE;
    // A disabled command reached from a key does nothing.
    if (!enabled)
        return TRUE;
    switch (nID) {
    case ID_EDIT_COPY: OnEditCopy(); break;
    case ID_EDIT_CUT: OnEditCut(); break;
    case ID_EDIT_PASTE: OnEditPaste(); break;
    case ID_EDIT_FIND: OnEditFind(); break;
    case ID_SAVE_LOG_AS: OnSaveLogAs(); break;
    case ID_URL_DETAIL: OnUrlDetail(); break;
    case ID_SHOW_KEYWORD_HITS: OnCheckKeywordHits(); break;
    case ID_TOGGLE_CHANNEL_LOG: OnToggleChannelLog(); break;
    case ID_TIDY_CHANNEL_BUFFERS: OnTidyChannelBuffers(); break;
    case ID_VIEW_STATUS_BAR: OnToggleStatusBar(); break;
    case ID_SHOW_MENU: OnToggleMenu(); break;
    case ID_MEMBER_VIEW_LIST: OnMemberViewList(); break;
    case ID_MEMBER_VIEW_DETAIL: OnMemberViewDetail(); break;
    case ID_CHANNEL_VIEW_LIST: OnChannelViewList(); break;
    case ID_CHANNEL_VIEW_DETAIL: OnChannelViewDetail(); break;
    case ID_MEMBER_VIEW_ICONS: OnMemberViewIcons(); break;
    case ID_CHANNEL_VIEW_ICONS: OnChannelViewIcons(); break;
    case ID_MOVE_SPLITTER_MAIN_SUB: OnMoveSplitterMainSub(); break;
    case ID_MOVE_SPLITTER_USER_CHANNEL: OnMoveSplitterUserChannel(); break;
    case ID_MOVE_SPLITTER_MAIN_USER: OnMoveSplitterMainUser(); break;
    case ID_NEXT_PANE: OnNextPane(); break;
    case ID_PREV_PANE: OnPrevPane(); break;
    case ID_MEMBER_POPUP: OnMemberPopup(); break;
    case ID_REFRESH_VIEWS: OnRefreshViews(); break;
    case ID_ACTIVATE_MEMBER_VIEW: OnActivateMemberView(); break;
    case ID_NEXT_FRAME: OnNextFrame(); break;
    case ID_PREV_FRAME: OnPrevFrame(); break;
    case ID_FILE_CLOSE: OnFileClose(); break;
    // The input view's scroll commands.
    case ID_SCROLL_UP:
    case ID_SCROLL_DOWN:
        if (m_pCmdView)
            m_pCmdView->ScrollCurrentText(nID == ID_SCROLL_UP ? -1 : 1);
        break;
    case ID_CHANNEL_MENU:
        if (m_pCmdView)
            m_pCmdView->OnChannelMenu();
        break;
    default:
        // The sort and URL commands are number ranges, not single cases. The handlers get the
        // whole command number and work out the column or the entry from it.
        if (nID >= ID_MEMBER_SORT_FIRST && nID <= ID_MEMBER_SORT_LAST)
            OnMemberSort(nID);
        else if (nID >= ID_CHANNEL_SORT_FIRST && nID <= ID_CHANNEL_SORT_LAST)
            OnChannelSort(nID);
        else if (nID >= ID_URL_MENU_FIRST && nID <= ID_URL_MENU_LAST && m_pDoc)
            // The document opens the entry behind the command.
            m_pDoc->OnCmdMsg(nID, CN_COMMAND, nullptr, nullptr);
        break;
    }
    return TRUE;
}

// Answers 1 for enabled, 0 for disabled and -1 for a command that is not one of these.
// OnWindowCommand relies on the difference between 0 and -1: the first is swallowed, the second
// handed back.
int CVeloraView::IsWindowCommandEnabled(UINT nID) const
{
    CChannelText* current = m_pCmdView ? m_pCmdView->GetCurrentWindow() : nullptr;
    const QWidget* focus = QApplication::focusWidget();
    const CCmdEdit* edit = m_pCmdView ? m_pCmdView->GetInputEdit() : nullptr;
    // The view options write through m_pSetting, so they are offered only while that setting is
    // still in the list of settings.
    const bool settingListed = IsSettingInList(m_pSetting);
    switch (nID) {
    case ID_EDIT_COPY:
        // The order is the one OnEditCopy uses: current text window, input line, sub window. Keep
        // the two in step, or the command would be enabled for one window and act on another.
        if (current && Holds(current, focus))
            return HasSelection(*current) ? 1 : 0;
        if (edit && focus == edit)
            return edit->hasSelectedText() ? 1 : 0;
        if (m_pOtherView && Holds(&m_pOtherView->GetText(), focus))
            return HasSelection(m_pOtherView->GetText()) ? 1 : 0;
        return 0;
    case ID_EDIT_CUT:
        return edit && focus == edit && edit->hasSelectedText() ? 1 : 0;
    case ID_EDIT_PASTE: {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        return clipboard && !clipboard->text().isEmpty() ? 1 : 0;
    }
    case ID_EDIT_FIND:
    case ID_SAVE_LOG_AS:
    case ID_TOGGLE_CHANNEL_LOG:
        return current ? 1 : 0;
    case ID_MEMBER_VIEW_LIST:
    case ID_MEMBER_VIEW_DETAIL:
    case ID_CHANNEL_VIEW_LIST:
    case ID_CHANNEL_VIEW_DETAIL:
    case ID_MEMBER_VIEW_ICONS:
    case ID_CHANNEL_VIEW_ICONS:
        return settingListed ? 1 : 0;
    // Known but disabled whatever the state. The 0 makes OnWindowCommand consume them without
    // doing anything.
    case ID_FILE_OPEN:
    case ID_FILE_SAVE:
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_SETUP:
    case ID_WINDOW_NEW:
        return 0;
    case ID_URL_DETAIL:
    case ID_SHOW_KEYWORD_HITS:
    case ID_TIDY_CHANNEL_BUFFERS:
    case ID_VIEW_STATUS_BAR:
    case ID_SHOW_MENU:
    case ID_MOVE_SPLITTER_MAIN_SUB:
    case ID_MOVE_SPLITTER_USER_CHANNEL:
    case ID_MOVE_SPLITTER_MAIN_USER:
    case ID_NEXT_PANE:
    case ID_PREV_PANE:
    case ID_MEMBER_POPUP:
    case ID_REFRESH_VIEWS:
    case ID_ACTIVATE_MEMBER_VIEW:
    case ID_NEXT_FRAME:
    case ID_PREV_FRAME:
    case ID_FILE_CLOSE:
    case ID_SCROLL_UP:
    case ID_SCROLL_DOWN:
    case ID_CHANNEL_MENU:
        return 1;
    default:
        if ((nID >= ID_MEMBER_SORT_FIRST && nID <= ID_MEMBER_SORT_LAST) ||
            (nID >= ID_CHANNEL_SORT_FIRST && nID <= ID_CHANNEL_SORT_LAST))
            return settingListed ? 1 : 0;
        if (nID >= ID_URL_MENU_FIRST && nID <= ID_URL_MENU_LAST)
            return 1;
        return -1;
    }
}

// Answers 1 for checked, 0 for unchecked and -1 for a command without a check mark.
// BuildChannelMenu uses the -1 to decide whether a new item can be checked at all, so a missing
// state has to come out as 0.
int CVeloraView::IsWindowCommandChecked(UINT nID) const
{
    const CSetting* s = m_pSetting;
    switch (nID) {
    case ID_TOGGLE_CHANNEL_LOG: {
        const CChannelText* current = m_pCmdView ? m_pCmdView->GetCurrentWindow() : nullptr;
        return current && current->m_bLogSave ? 1 : 0;
    }
    case ID_VIEW_STATUS_BAR:
        // Asks whether the bar would show if the frame did, so the mark stays right while the
        // frame itself is hidden. OnToggleStatusBar uses the same test.
        return m_pStatusBar && m_pStatusBar->isVisibleTo(this) ? 1 : 0;
    case ID_MEMBER_VIEW_LIST:
        return s && s->MemberListViewModeStartPos == 0 ? 1 : 0;
    case ID_MEMBER_VIEW_DETAIL:
        return s && s->MemberListViewModeStartPos == 1 ? 1 : 0;
    case ID_CHANNEL_VIEW_LIST:
        return s && s->ChannelListViewModeStartPos == 0 ? 1 : 0;
    case ID_CHANNEL_VIEW_DETAIL:
        return s && s->ChannelListViewModeStartPos == 1 ? 1 : 0;
    case ID_MEMBER_VIEW_ICONS:
        return s && s->UseMemberIcon ? 1 : 0;
    case ID_CHANNEL_VIEW_ICONS:
        return s && s->UseChannelIcon ? 1 : 0;
    case ID_DCC_LINE_FEED:
    case ID_DCC_RAW_RECEIVE:
    case ID_DCC_RAW_SEND:
        return m_pCmdView && m_pCmdView->IsDccOptionChecked(nID) ? 1 : 0;
    default:
        // The last decimal digit of the stored sort value is the column, counted from the first
        // sort command: 12 % 10 is 2, which checks the third one. Higher digits play no part here.
        // The channel sort below is read the same way.
        if (nID >= ID_MEMBER_SORT_FIRST && nID <= ID_MEMBER_SORT_LAST)
            return s && static_cast<UINT>(s->UserViewSort % 10) + ID_MEMBER_SORT_FIRST == nID ? 1 : 0;
        if (nID >= ID_CHANNEL_SORT_FIRST && nID <= ID_CHANNEL_SORT_LAST)
            return s && static_cast<UINT>(s->ChannelViewSort % 10) + ID_CHANNEL_SORT_FIRST == nID ? 1 : 0;
        return -1;
    }
}

// ---------------------------------------------------------------------------------------------
// Clipboard and find

void CVeloraView::OnEditCopy()
{
    if (!m_pCmdView)
        return;
    const QWidget* focus = QApplication::focusWidget();
    CCmdEdit* edit = m_pCmdView->GetInputEdit();
    CChannelText* current = m_pCmdView->GetCurrentWindow();
    // Copies from whichever of the three windows has the focus. After a copy from a text window
    // the selection is dropped and the focus returns to the input line, so typing can go on; a
    // copy from the input line leaves both as they are.
    if (current && Holds(current, focus)) {
        if (!HasSelection(*current))
            return;
        current->Copy();
        CollapseToStart(*current);
        if (edit)
            edit->setFocus(Qt::OtherFocusReason);
    } else if (edit && focus == edit) {
        if (edit->hasSelectedText())
            edit->copy();
    } else if (m_pOtherView && Holds(&m_pOtherView->GetText(), focus)) {
        COtherText& sub = m_pOtherView->GetText();
        if (!HasSelection(sub))
            return;
        sub.Copy();
        CollapseToStart(sub);
        ActivatePane(0);
    }
}

// Cutting applies to the input line alone; the text windows can just be copied from.
void CVeloraView::OnEditCut()
{
    CCmdEdit* edit = m_pCmdView ? m_pCmdView->GetInputEdit() : nullptr;
    if (edit && QApplication::focusWidget() == edit && edit->hasSelectedText())
        edit->cut();
}

// Shows the clipboard text in the confirm dialog, then feeds the result to the input line one line
// at a time. Lines that end in CR LF are sent to the current channel; what follows the last CR LF
// stays in the input line to be edited.
void CVeloraView::OnEditPaste()
{
    if (!m_pDoc || !m_pDoc->GetCurrentChannel() || !m_pCmdView || !m_pCmdView->GetInputEdit())
        return;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || clipboard->text().isNull())
        return;
    CPasteConfirmDlg dlg(this);
    dlg.m_bConfirm = m_pSetting ? m_pSetting->PasteConfirm : 0;
    // The question runs a loop of its own: the frame, its document or its window may be gone.
    CLoopScope scope;
    WatchFrame(scope, nullptr);
    const int result = dlg.DoModal();
    // IsGone has to be asked first: once the frame is destroyed, m_pDoc may no longer be read. The
    // current channel is checked again because it can change or vanish while the dialog is open.
    if (scope.IsGone() || result != IDOK || !m_pDoc || !m_pDoc->GetCurrentChannel())
        return;
    const CChannel* pTarget = m_pDoc->GetCurrentChannel();
    // A copy of the name, so the loop below does not go back to the channel object after lines
    // have been sent.
    const std::string target = pTarget->GetName();
    // The console is no one to talk to: its lines stay in the input line.
    const bool canSend = !pTarget->IsConsole();
    CCmdEdit* edit = m_pCmdView->GetInputEdit();
    edit->ClearPlaceholder();
    const std::string& text = dlg.m_strText;
    std::size_t pos = 0;
    // With "a\r\nb", "a" is inserted and sent, then "b" is inserted and kept. With "a\r\n" the
    // loop ends after sending and the line is left empty. Without a session, or on the console,
    // nothing is sent and the pieces gather in the input line one after another.
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) {
            edit->insert(SjisToQString(std::string_view(text).substr(pos)));
            break;
        }
        edit->insert(SjisToQString(std::string_view(text).substr(pos, end - pos)));
        pos = end + 2;
        if (m_pDoc->HasSession() && canSend) {
            // The whole input line is sent, not just the pasted piece, so text typed before the
            // paste goes out together with the first pasted line. The field is cleared before
            // sending so that the next piece starts in an empty one.
            const std::string line = QStringToSjis(edit->text());
            edit->clear();
            m_pDoc->SendTextToTargets(target, line, FALSE);
        }
    }
}

void CVeloraView::OnEditFind()
{
    CChannelText* current = m_pCmdView ? m_pCmdView->GetCurrentWindow() : nullptr;
    if (!current)
        return;
    // One find dialog per frame: a second command brings the open one to the front with its text
    // and options untouched.
    if (m_pFindDialog) {
        m_pFindDialog->raise();
        m_pFindDialog->activateWindow();
        m_pFindDialog->FindEdit()->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The search text starts as the last one used and gives way to the selected text if there is
    // any. The selection is read before the caret is moved below, which would lose it.
    std::string what = m_strFindText;
    int start = 0, end = 0;
    current->GetSel(start, end);
    const bool selected = start != end;
    if (selected)
        what = current->GetSelText();
    const int selRow = current->RowFromOffset(std::min(start, end));
    // A selection in view is left as the starting point. Otherwise the caret goes to the start of
    // the top visible row, so the search begins at what the user sees and not at some place
    // scrolled out of sight.
    if (!selected || selRow < current->GetTopRow() || selRow > current->GetLastVisibleRow()) {
        const int top = current->GetRowStart(current->GetTopRow());
        if (top >= 0)
            current->SetSel(top, top);
    }
    // Only the first line of a selection that spans lines: cut before the CR of its LF.
    const std::size_t lf = what.find('\n');
    // For "abc\r\ndef" the LF is at 4, so the text is cut to 3 bytes, "abc". An LF at 0 gives an
    // empty text, and the test keeps 0 - 1 from wrapping round.
    if (lf != std::string::npos)
        what.resize(lf > 0 ? lf - 1 : 0);
    auto* dlg = new CFindReplaceDialog(this);
    m_pFindDialog = dlg;
    // The dialog is captured and compared with m_pFindDialog, so a late message from one already
    // forgotten is not acted on with the state of its successor.
    connect(dlg, &CFindReplaceDialog::findMessage, this, [this, dlg] {
        if (m_pFindDialog == dlg)
            OnFindMessage();
    });
    dlg->Create(what, m_bFindWholeWord, m_bFindMatchCase, m_bFindDown);
}

void CVeloraView::OnFindMessage()
{
    CFindReplaceDialog* dlg = m_pFindDialog;
    if (!dlg)
        return;
    // The dialog is closing: forgetting the pointer lets the next find command make a new one. The
    // text and options stay as the last search stored them.
    if (dlg->IsTerminating()) {
        m_pFindDialog = nullptr;
        return;
    }
    // Stored in the frame so that the next dialog opens with the same text and options.
    m_strFindText = dlg->GetFindString();
    m_bFindWholeWord = dlg->MatchWholeWord();
    m_bFindMatchCase = dlg->MatchCase();
    m_bFindDown = dlg->SearchDown();
    // The window is looked up for each message, so an open dialog searches whichever channel
    // window is current at that time.
    if (CChannelText* current = m_pCmdView ? m_pCmdView->GetCurrentWindow() : nullptr)
        current->FindText(m_strFindText, m_bFindDown, m_bFindMatchCase, m_bFindWholeWord);
}

// ---------------------------------------------------------------------------------------------
// Text windows and dialogs

void CVeloraView::OnSaveLogAs()
{
    CChannelText* current = m_pCmdView ? m_pCmdView->GetCurrentWindow() : nullptr;
    if (!current)
        return;
    // The window can be closed while the file dialog is open; the QPointer then turns null and the
    // save is dropped. The scope does the same for the frame as a whole.
    const QPointer<CChannelText> window(current);
    CLoopScope scope;
    WatchFrame(scope, nullptr);
    QString path;
    {
        // Gone before the message below: a finished dialog is the frame's child again.
        QFileDialog dlg(this);
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        dlg.setNameFilters({QStringLiteral(" Log files (*.txt)"), QStringLiteral(" All Files (*.*) (*)")});
        if (NestedLoop::ExecDialog(dlg).code != QDialog::Accepted || scope.IsGone() || dlg.selectedFiles().isEmpty() ||
            !window)
            return;
        path = dlg.selectedFiles().front();
    }
    // Looks at the file name alone, so a dot in a folder name does not count: "logs.d/today"
    // becomes "logs.d/today.txt", while "today.log" is left as it is.
    if (QFileInfo(path).fileName().indexOf(QLatin1Char('.')) < 0)
        path += QStringLiteral(".txt");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ShowDialogMessage(this, FormatString(IDS_SAVE_LOG_FAILED, {LocalPathToSjis(path.toStdString())}));
        return;
    }
    // The stored bytes go to the file without a change of encoding or line ends. The view is
    // written at once, while the window it came from is known to exist.
    const std::string_view text = window->GetBytes(0, window->OnGetTextLength());
    file.write(text.data(), static_cast<qint64>(text.size()));
}

// The inner block ends the dialog's life before the menu is renewed. The list may have been
// changed in the dialog, so the URL menu is brought up to date, provided the frame outlived the
// modal loop.
void CVeloraView::OnUrlDetail()
{
    if (!m_pDoc)
        return;
    CLoopScope scope;
    WatchFrame(scope, nullptr);
    {
        CUrlListDlg dlg(this);
        dlg.m_pDoc = m_pDoc.get();
        dlg.m_pSetting = m_pSetting;
        if (m_bHasFont)
            dlg.m_font = m_font;
        dlg.DoModal();
    }
    if (!scope.IsGone())
        UpdateUrlMenu();
}

// The dialog runs its own loop inside ShowKeywordHits, so the scope is set up here, around the
// call, and asked before m_pDoc is touched again.
void CVeloraView::OnCheckKeywordHits()
{
    if (!m_pDoc)
        return;
    m_pDoc->RefreshAllViews();
    CLoopScope scope;
    WatchFrame(scope, nullptr);
    ShowKeywordHits();
    if (!scope.IsGone() && m_pDoc)
        m_pDoc->UpdateHitViews(0);
}

// Reads no member of the frame once DoModal has returned, because the frame may be gone by then. A
// caller that goes on using the frame needs a CLoopScope of its own, as in OnCheckKeywordHits.
void CVeloraView::ShowKeywordHits()
{
    if (!m_pDoc)
        return;
    CKeywordHitDlg dlg(this);
    dlg.m_pDoc = m_pDoc.get();
    if (m_bHasFont)
        dlg.m_font = m_font;
    dlg.DoModal();
}

// The flag belongs to the text window, so each channel window has its own; IsWindowCommandChecked
// reads it back for the check mark.
void CVeloraView::OnToggleChannelLog()
{
    if (CChannelText* current = m_pCmdView ? m_pCmdView->GetCurrentWindow() : nullptr)
        current->m_bLogSave = current->m_bLogSave ? 0 : 1;
}

void CVeloraView::OnTidyChannelBuffers()
{
    if (m_pDoc)
        m_pDoc->RenumberChannels();
}

void CVeloraView::OnToggleStatusBar()
{
    if (m_pStatusBar)
        m_pStatusBar->setVisible(!m_pStatusBar->isVisibleTo(this));
}

void CVeloraView::OnToggleMenu()
{
    if (!m_pSetting)
        return;
    // A view state, not a change of the setting to save.
    m_pSetting->UseSystemMenu = m_pSetting->UseSystemMenu ? 0 : 1;
    UpdateMenuVisibility();
}

// ---------------------------------------------------------------------------------------------
// View options

namespace {
// Lies outside the values 0 and 1 that the callers store, so it cannot be mistaken for one of
// them.
constexpr int kFlip = -1;
// The option takes the value (kFlip: its opposite), the setting is marked changed and the views
// hear of it.
template <int Hint> void SetViewOption(CVeloraDoc* pDoc, CSetting* pSetting, int CSetting::*field, int value)
{
    if (!pSetting)
        return;
    // A flip gives 0 for a nonzero value and 1 for zero, so the field holds 0 or 1 afterwards.
    pSetting->*field = value == kFlip ? !(pSetting->*field) : value;
    // Set even if the option already had this value, and before the views are told, so they see
    // the setting in its final state.
    pSetting->Changed = 1;
    if (pDoc)
        pDoc->UpdateAllViews<Hint>(pSetting);
}
} // namespace

void CVeloraView::OnMemberViewList()
{
    // 0 stands for the list and 1 for the detail form, the same values IsWindowCommandChecked
    // compares with. The channel view uses them too.
    SetViewOption<VH_MEMBER_STYLE>(m_pDoc.get(), m_pSetting, &CSetting::MemberListViewModeStartPos, 0);
}

void CVeloraView::OnMemberViewDetail()
{
    SetViewOption<VH_MEMBER_STYLE>(m_pDoc.get(), m_pSetting, &CSetting::MemberListViewModeStartPos, 1);
}

void CVeloraView::OnChannelViewList()
{
    SetViewOption<VH_CHANNEL_STYLE>(m_pDoc.get(), m_pSetting, &CSetting::ChannelListViewModeStartPos, 0);
}

void CVeloraView::OnChannelViewDetail()
{
    SetViewOption<VH_CHANNEL_STYLE>(m_pDoc.get(), m_pSetting, &CSetting::ChannelListViewModeStartPos, 1);
}

void CVeloraView::OnMemberViewIcons()
{
    // Sends the same hint as the list and detail commands, so the member view has one kind of
    // update for all of its style changes.
    SetViewOption<VH_MEMBER_STYLE>(m_pDoc.get(), m_pSetting, &CSetting::UseMemberIcon, kFlip);
}

void CVeloraView::OnChannelViewIcons()
{
    SetViewOption<VH_CHANNEL_STYLE>(m_pDoc.get(), m_pSetting, &CSetting::UseChannelIcon, kFlip);
}

// Passes on the command number, not a column index. The setting is not touched here, unlike in the
// view options above.
void CVeloraView::OnMemberSort(UINT nID)
{
    if (m_pMemberView)
        m_pMemberView->SetSortColumn(nID);
}

void CVeloraView::OnChannelSort(UINT nID)
{
    if (m_pChannelView)
        m_pChannelView->OnColumnCommand(nID);
}

// ---------------------------------------------------------------------------------------------
// Panes and frames

void CVeloraView::OnMoveSplitterMainSub()
{
    // StartKeyboardSplit copes with a splitter that is missing or has a single pane, so the three
    // commands need no test of their own.
    StartKeyboardSplit(m_pLeftSplitter);
}

void CVeloraView::OnMoveSplitterUserChannel()
{
    StartKeyboardSplit(m_pRightSplitter);
}

void CVeloraView::OnMoveSplitterMainUser()
{
    StartKeyboardSplit(m_pOuterSplitter);
}

// Finds the pane that holds the focus, or -1 if it lies elsewhere, for example in a dialog. The
// positions in the array are the pane numbers ActivatePane takes, so both must change together.
int CVeloraView::GetActivePane() const
{
    const QWidget* focus = QApplication::focusWidget();
    const std::array<const QWidget*, 4> panes{m_pCmdView, m_pMemberView, m_pChannelView, m_pOtherView};
    for (std::size_t i = 0; i < panes.size(); ++i)
        if (Holds(panes[i], focus))
            return static_cast<int>(i);
    return -1;
}

// A pane that does not exist, or a number outside 0 to 3, leaves the focus where it is.
void CVeloraView::ActivatePane(int nPane)
{
    switch (nPane) {
    case 0:
        // The command view's own focus is its input line.
        if (m_pCmdView && m_pCmdView->GetInputEdit())
            m_pCmdView->GetInputEdit()->setFocus(Qt::OtherFocusReason);
        break;
    case 1:
        if (m_pMemberView)
            m_pMemberView->setFocus(Qt::OtherFocusReason);
        break;
    case 2:
        if (m_pChannelView)
            m_pChannelView->setFocus(Qt::OtherFocusReason);
        break;
    case 3:
        if (m_pOtherView)
            m_pOtherView->setFocus(Qt::OtherFocusReason);
        break;
    default:
        break;
    }
}

void CVeloraView::OnNextPane()
{
    // command view -> member view -> channel view -> sub window -> command view.
    const int pane = std::max(GetActivePane(), 0);
    ActivatePane((pane + 1) % 4);
}

void CVeloraView::OnPrevPane()
{
    const int pane = std::max(GetActivePane(), 0);
    // Adding 3 is one step back modulo 4 without a negative operand: from 0 it gives 3, from 2 it
    // gives 1.
    ActivatePane((pane + 3) % 4);
}

void CVeloraView::OnMemberPopup()
{
    if (m_pMemberView)
        m_pMemberView->PostContextMenu();
}

void CVeloraView::OnRefreshViews()
{
    if (m_pDoc)
        m_pDoc->RefreshAllViews();
}

void CVeloraView::OnActivateMemberView()
{
    ActivatePane(1);
}

void CVeloraView::OnNextFrame()
{
    if (m_pHost)
        m_pHost->ActivateFrameByOffset(1, this);
}

void CVeloraView::OnPrevFrame()
{
    if (m_pHost)
        m_pHost->ActivateFrameByOffset(-1, this);
}

void CVeloraView::OnFileClose()
{
    // Posted, not carried out here: closing can destroy the frame, and by the time the message is
    // handled the running command has returned.
    PostMessage(WM_CLOSE);
}

// ---------------------------------------------------------------------------------------------
// The menus built at run time

namespace {
// The number is kept as the item's data, where FindMenu reads it to recognise a popup by its first
// item. The frame is the context of the connection, so the item stops sending commands when the
// frame goes.
QAction* AddCommandItem(CVeloraView* frame, QMenu* menu, UINT nID, const QString& text)
{
    QAction* a = menu->addAction(text);
    a->setData(nID);
    QObject::connect(a, &QAction::triggered, frame, [frame, nID] { frame->OnCommand(nID); });
    return a;
}

// The document's URL menu list: the newest distinct URLs, up to the first empty one.
CStringList NewestUrls(const CVeloraDoc& doc)
{
    CStringList list;
    // Walks back from the last URL, so the newest comes first and a repeated one keeps its newest
    // place: A, B, A gives A, B. Repeats do not count towards the limit.
    for (int i = doc.GetUrlCount() - 1; i >= 0 && list.size() < kUrlMenuEntries; --i) {
        std::string url = doc.GetUrlText(i);
        if (url.empty())
            break;
        if (std::find(list.begin(), list.end(), url) == list.end())
            list.push_back(std::move(url));
    }
    return list;
}

// Making and dropping ten actions per caught URL would cost a burst most of its time: the items
// are made from the list only when the popup opens.
void FillUrlItems(CVeloraView* frame, QMenu* menu)
{
    CVeloraDoc* doc = frame->GetActiveDocument();
    if (!doc)
        return;
    // A copy of the action list, so removing items from the menu does not shift the indexes of the
    // loop.
    const QList<QAction*> items = menu->actions();
    // The first three items are the fixed head that FillMenuHeads puts in: automatic opening, a
    // separator and the detail command. A change to the head needs a change to this number.
    for (int i = 3; i < items.size(); ++i) {
        menu->removeAction(items[i]);
        items[i]->deleteLater();
    }
    // The document gets the list before the items are made from it. An item carries just its
    // position as a command number, and the document finds the URL by that position, so list and
    // items must match.
    doc->SetUrlMenu(NewestUrls(*doc));
    std::size_t pos = 0;
    for (const std::string& url : doc->GetUrlMenu()) {
        AddCommandItem(frame, menu, ID_URL_MENU_FIRST + static_cast<UINT>(pos), SjisToQString(MakeUrlMenuLabel(pos, url)));
        ++pos;
    }
}

// The Channel and URL popups of the menu bar and of its hidden copy come empty: their fixed
// first items are put in once.
void FillMenuHeads(CVeloraView* frame, const QObject* root)
{
    if (!root)
        return;
    for (QMenu* menu : root->findChildren<QMenu*>()) {
        // A popup with items already has its head, or is none of ours to fill. This makes repeated
        // calls harmless, and FindMenu does call this each time.
        if (!menu->actions().isEmpty())
            continue;
        if (menu->objectName() == QLatin1String("ChannelMenu")) {
            // This item's command is what FindMenu looks for to find the Channel popup, so it has
            // to stay first; BuildChannelMenu keeps this one item and replaces the rest. The URL
            // popup is found in the same way by its first item.
            AddCommandItem(frame, menu, ID_TOGGLE_CHANNEL_LOG, QStringLiteral("ここのログを残す(&L)"))->setCheckable(true);
        } else if (menu->objectName() == QLatin1String("UrlMenu")) {
            AddCommandItem(frame, menu, ID_AUTO_OPEN_URL, QStringLiteral("自動的にページを開く(&A)"));
            menu->addSeparator();
            AddCommandItem(frame, menu, ID_URL_DETAIL, QStringLiteral("詳細(&D)...\tCtrl+U"));
            // Connected together with the head, which is put in once per popup, so the items are
            // not filled in twice on one opening. The popup is the sender, so it exists whenever
            // the function runs.
            QObject::connect(menu, &QMenu::aboutToShow, frame, [frame, menu] { FillUrlItems(frame, menu); });
        }
    }
}
} // namespace

// Finds the popup whose first item has the given command and removes the items from position nKeep
// on. Finding therefore changes the menu: pass 1 to keep just the head item, or the largest int to
// keep everything. Returns null if no popup matches.
QMenu* CVeloraView::FindMenu(UINT nID, int nKeep)
{
    // The search goes by the first item, so the heads must be in before it starts; a popup without
    // items is passed over.
    FillMenuHeads(this, menuBar());
    FillMenuHeads(this, m_pHiddenMenu);
    // While the menu bar is hidden its copy hangs in the window menu.
    QList<QAction*> top;
    if (m_pHiddenMenu) {
        // The first entry with a submenu is taken as the copy of the menu bar, and the popups in
        // it are searched.
        for (QAction* a : m_pHiddenMenu->actions())
            if (a->menu()) {
                top = a->menu()->actions();
                break;
            }
    } else {
        top = menuBar()->actions();
    }
    // Searched from the right, so if two popups had the same first command the later one would be
    // taken.
    for (auto it = top.rbegin(); it != top.rend(); ++it) {
        QMenu* popup = (*it)->menu();
        if (!popup || popup->actions().isEmpty())
            continue;
        const QAction* first = popup->actions().front();
        // A separator or an item without a number has no valid data. Testing that first keeps it
        // from being read as command 0.
        if (!first->data().isValid() || first->data().toUInt() != nID)
            continue;
        const QList<QAction*> items = popup->actions();
        for (int i = std::max(nKeep, 0); i < items.size(); ++i) {
            popup->removeAction(items[i]);
            // The item may be the one whose command is running now.
            items[i]->deleteLater();
        }
        return popup;
    }
    return nullptr;
}

// Renews the URL list after it has changed. While the popup is closed just the document's list is
// replaced, which is cheap; the items are made on opening.
void CVeloraView::UpdateUrlMenu()
{
    if (!m_pDoc)
        return;
    // The shown menu's popup, once its head is in, is the one FindMenu would find.
    QMenu* known = m_pHiddenMenu ? m_pHiddenUrlMenu.data() : m_pUrlMenu.data();
    QMenu* menu = known && !known->actions().isEmpty() ? known
                                                       : FindMenu(ID_AUTO_OPEN_URL, std::numeric_limits<int>::max());
    if (!menu)
        return;
    // The items follow when the popup opens (FillUrlItems); an open popup follows now.
    if (menu->isVisible())
        FillUrlItems(this, menu);
    else
        m_pDoc->SetUrlMenu(NewestUrls(*m_pDoc));
}

void CVeloraView::BuildChannelMenu(const CChannel* pChannel)
{
    if (!pChannel)
        return;
    // Keeps the log item at the top and drops what was built for the previous channel.
    QMenu* menu = FindMenu(ID_TOGGLE_CHANNEL_LOG, 1);
    if (!menu)
        return;
    // An empty table, as for a plain console, leaves the popup with the log item alone.
    for (const CChannelMenuItem& item : GetChannelMenuTable(pChannel)) {
        if (item.nFlags & MF_SEPARATOR) {
            menu->addSeparator();
            continue;
        }
        QAction* a = AddCommandItem(this, menu, item.nID, SjisToQString(item.nStringID ? LoadString(item.nStringID) : ""));
        // Makes room for a check mark but does not set one. The line feed command, for instance,
        // answers 0 or 1 and becomes checkable, while kick answers -1 and stays a plain item.
        if (IsWindowCommandChecked(item.nID) >= 0)
            a->setCheckable(true);
    }
}

// ---------------------------------------------------------------------------------------------
// What scripts and DDE ask of the frame

void CVeloraView::GetInputText(std::string& text) const
{
    // Cleared first, so the caller gets an empty text, not its old one, when there is no input
    // line. The two selection functions below do the same.
    text.clear();
    if (const CCmdEdit* edit = m_pCmdView ? m_pCmdView->GetInputEdit() : nullptr)
        text = QStringToSjis(edit->text());
}

// Null while there is no sub window; callers have to test for it. The pointer belongs to the view,
// so it should not be kept beyond the view's life.
CRichVelora* CVeloraView::GetSubTextWindow() const
{
    return m_pOtherView ? &m_pOtherView->GetText() : nullptr;
}

void CVeloraView::GetMainSelection(std::string& text) const
{
    text.clear();
    if (const CChannelText* current = m_pCmdView ? m_pCmdView->GetCurrentWindow() : nullptr)
        text = current->GetSelText();
}

void CVeloraView::GetSubSelection(std::string& text) const
{
    text.clear();
    if (m_pOtherView)
        text = m_pOtherView->GetText().GetSelText();
}
