/*
 * Handles keys, input-method text and the popup menu for a chat text window. Typing is not kept
 * here: HandleWindowKey and inputMethodEvent move the focus to the host's input line and send it a
 * copy of the event. Menu requests from mouse or keyboard meet in ShowPopupMenu, which passes the
 * choice to OnCommand. Refreshing the views, tracking the menu and running a command can each
 * destroy the pane, so a guarded pointer is checked before members are used again.
 */
#include "ui/views/chattextpane.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "document/displayline.h"
#include "document/veloradoc.h"
#include "settings/setting.h"

namespace {

// Keys that stay with the text control; every other key is typing meant for the input line.
bool IsControlKey(int key)
{
    switch (key) {
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    // A modifier pressed alone must not move the focus, or shortcuts such as Shift+Up would lose
    // this window before their second key arrives.
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_Print:
    case Qt::Key_SysReq:
    case Qt::Key_Pause:
    case Qt::Key_Clear:
    case Qt::Key_Select:
    case Qt::Key_Help:
    case Qt::Key_Menu:
    case Qt::Key_unknown:
        return true;
    default:
        return false;
    }
}

} // namespace

CChatTextPane::CChatTextPane(QWidget* parent) : CRichVelora(parent), m_attr(*this) {}

CChatTextPane::~CChatTextPane() = default;

BOOL CChatTextPane::Create(DWORD dwStyle, const QRect& rect, QWidget* pParent, UINT nID)
{
    const BOOL ok = CRichVelora::Create(dwStyle, rect, pParent, nID);
    // A composition may begin here; it is handed on to the input line.
    setAttribute(Qt::WA_InputMethodEnabled, true);
    return ok;
}

CSetting* CChatTextPane::GetSetting() const
{
    return m_pDoc ? m_pDoc->GetSettings() : nullptr;
}

void CChatTextPane::SetColorForKind(int nKind)
{
    m_attr.SetColorForKind(nKind, GetSetting());
}

// Tab counts as typing only if the caller asks for it. Function keys count as typing as well,
// since IsControlKey does not list them.
bool CChatTextPane::IsTypingKey(const QKeyEvent* e, bool bTab)
{
    if (bTab && e->key() == Qt::Key_Tab)
        return true;
    return !IsControlKey(e->key());
}

// Returns true when the key is used up. Shift with Up or Down scrolls by one, Ctrl switches
// channel, and both together or neither return false. Alt is masked out and makes no difference.
bool CChatTextPane::HandleWindowKey(QKeyEvent* e, bool bTab)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    const bool up = e->key() == Qt::Key_Up;
    if (up || e->key() == Qt::Key_Down) {
        if (mods == Qt::ShiftModifier) {
            if (m_pHost)
                m_pHost->ScrollCurrentText(up ? -1 : 1);
            e->accept();
            return true;
        }
        if (mods == Qt::ControlModifier) {
            if (m_pDoc) {
                if (up)
                    m_pDoc->PrevChannel();
                else
                    m_pDoc->NextChannel();
            }
            e->accept();
            return true;
        }
        return false;
    }
    if (!m_pDoc || !IsTypingKey(e, bTab))
        return false;
    return RedirectKey(e);
}

// Returns the widget that now has the focus, or null if there is no other widget or the pane was
// destroyed.
QWidget* CChatTextPane::FocusInputLine()
{
    const QPointer<CChatTextPane> self(this);
    if (m_pDoc)
        m_pDoc->RefreshAllViews();
    if (!self)
        return nullptr;
    QWidget* target = m_pHost ? m_pHost->GetInputLine() : nullptr;
    // Without an input line from the host, whatever holds the focus after the refresh is used.
    if (!target)
        target = QApplication::focusWidget();
    // Returning this pane would make the callers send the event straight back to it, without end.
    if (!target || target == this)
        return nullptr;
    target->setFocus(Qt::OtherFocusReason);
    return target;
}

bool CChatTextPane::RedirectKey(QKeyEvent* e)
{
    const QPointer<CChatTextPane> self(this);
    QWidget* target = FocusInputLine();
    // True here means the pane is gone, which keeps the caller from handling the key any further.
    // A living pane without a target returns false and may treat the key itself.
    if (!target)
        return !self;
    QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->nativeScanCode(), e->nativeVirtualKey(),
                   e->nativeModifiers(), e->text(), e->isAutoRepeat(), e->count());
    // From here on only locals and the event are used, so it does not matter if the key closes
    // this window.
    QCoreApplication::sendEvent(target, &copy);
    e->accept();
    return true;
}

void CChatTextPane::inputMethodEvent(QInputMethodEvent* e)
{
    const QPointer<CChatTextPane> self(this);
    QWidget* target = FocusInputLine();
    if (!target) {
        if (self)
            e->ignore();
        return;
    }
    QInputMethodEvent copy(e->preeditString(), e->attributes());
    // The commit text and its replacement range are not constructor arguments and have to be
    // copied separately.
    copy.setCommitString(e->commitString(), e->replacementStart(), e->replacementLength());
    QCoreApplication::sendEvent(target, &copy);
    e->accept();
}

void CChatTextPane::ShowPopupMenu(const QPoint& screenPos)
{
    CSetting* pSetting = GetSetting();
    if (!m_pDoc || !pSetting)
        return;
    // Built anew each time, so the menu follows the current settings and script table.
    m_popup.Build(pSetting->pm, m_pDoc->GetPopupTable(SCRIPT_POPUP_MAIN), m_pDoc);
    const QPointer<CChatTextPane> self(this);
    CPopupChoice choice;
    const BOOL chosen = m_popup.Track(screenPos.x(), screenPos.y(), this, choice);
    // The menu ran its own event loop: the window may have been closed meanwhile.
    if (chosen && self)
        OnCommand(choice.id);
}

BOOL CChatTextPane::OnCommand(UINT nID)
{
    const std::string* command = m_popup.FindCommand(nID);
    if (!command || !m_pDoc)
        return TRUE;
    // The selected text is taken before the command runs and is passed as its single argument,
    // even when empty.
    CStringArray args{GetSelText()};
    std::string service;
    // Copied: the command may build this menu again.
    const std::string line = *command;
    const QPointer<CChatTextPane> self(this);
    CVeloraDoc* pDoc = m_pDoc;
    if (m_popup.GetItemService(nID, service))
        pDoc->ExecuteWithArgs(line, args, service, this, m_nPopupKind);
    // The command may have closed this window; the document outlives its windows' commands.
    if (self && m_pDoc)
        m_pDoc->RefreshAllViews();
    return TRUE;
}

bool CChatTextPane::event(QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        const Qt::KeyboardModifiers mods = ke->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        // Caught before normal key handling, where Shift+F10 would count as typing and go to the
        // input line.
        if ((ke->key() == Qt::Key_F10 && mods == Qt::ShiftModifier) || (ke->key() == Qt::Key_Menu && mods == 0)) {
            ke->accept();
            ShowPopupMenu(viewport()->mapToGlobal(viewport()->rect().center()));
            return true;
        }
    }
    return CRichVelora::event(e);
}

void CChatTextPane::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::RightButton) {
        CRichVelora::mousePressEvent(e);
        return;
    }
    e->accept();
    // Comes last because the pane may no longer exist when the menu returns.
    ShowPopupMenu(e->globalPosition().toPoint());
}

void CChatTextPane::contextMenuEvent(QContextMenuEvent* e)
{
    e->accept();
    // The right button opened it already on its press.
    if (e->reason() != QContextMenuEvent::Mouse)
        ShowPopupMenu(viewport()->mapToGlobal(viewport()->rect().center()));
}

// Sets flags and colour for the header text that follows. The nick colour wins even when Windows
// colours are on; next comes the default colour, also used without settings, and last the custom
// text colour.
void CChatTextPane::StartHeader(const CDisplayLine& line, const CSetting* s)
{
    int flags = 0;
    if (line.GetEmphasis() == DL_BOLD) {
        m_attr.m_nBoldState = ATTR_FORCED;
        flags |= RUN_BOLD;
    }
    SetCurrentFlags(flags);
    if (m_pDoc && s && s->UseNickColor)
        SetCurrentColor(s->crNick);
    else if (!s || s->UseWindowsColor)
        SetCurrentDefaultColor();
    else
        SetCurrentColor(s->TextColor);
}
