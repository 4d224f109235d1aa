/*
 * Hands typing that arrives at the text pane over to the input line. HandleWindowKey takes Up and
 * Down first, as scroll or channel commands when Shift or Ctrl is held, and sends the remaining
 * typing keys to RedirectKey; text from an input method comes in through inputMethodEvent. Both
 * routes call FocusInputLine to move the focus and then send the target a copy of the event. The
 * pane can be destroyed on the way, so a QPointer to it is tested before its members are used
 * again.
 */
#include "ui/chattextpane.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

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

// Null while no document is attached; SetColorForKind passes that null on as it is.
CSetting* CChatTextPane::GetSetting() const
{
    return m_pDoc ? m_pDoc->GetSettings() : nullptr;
}

void CChatTextPane::SetColorForKind(int nKind)
{
    m_attr.SetColorForKind(nKind, GetSetting());
}

bool CChatTextPane::IsTypingKey(const QKeyEvent* e, bool bTab)
{
    // IsControlKey lists Tab, so bTab has to be tested before it. Backtab stays with the control
    // whatever bTab says.
    if (bTab && e->key() == Qt::Key_Tab)
        return true;
    return !IsControlKey(e->key());
}

bool CChatTextPane::HandleWindowKey(QKeyEvent* e, bool bTab)
{
    // Other modifiers are masked off, so an arrow from the keypad, which carries its own flag,
    // still matches. Ctrl+Shift+Up equals neither single modifier and falls through to the return
    // of false.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    const bool up = e->key() == Qt::Key_Up;
    if (up || e->key() == Qt::Key_Down) {
        if (mods == Qt::ShiftModifier) {
            if (m_pHost)
                m_pHost->ScrollCurrentText(up ? -1 : 1);
            // The key is used up even without a host, so Shift+Up does not go on to some other
            // handling.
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

QWidget* CChatTextPane::FocusInputLine()
{
    // Refreshing the views may destroy this pane, so the guard is tested before m_pHost is read.
    const QPointer<CChatTextPane> self(this);
    if (m_pDoc)
        m_pDoc->RefreshAllViews();
    if (!self)
        return nullptr;
    QWidget* target = m_pHost ? m_pHost->GetInputLine() : nullptr;
    if (!target)
        target = QApplication::focusWidget();
    // The focused widget can be this pane itself; sending the event there would bring it straight
    // back here.
    if (!target || target == this)
        return nullptr;
    target->setFocus(Qt::OtherFocusReason);
    return target;
}

bool CChatTextPane::RedirectKey(QKeyEvent* e)
{
    const QPointer<CChatTextPane> self(this);
    QWidget* target = FocusInputLine();
    // True without a target means the pane is gone and the caller must leave it alone; false means
    // it still exists and the key is unhandled.
    if (!target)
        return !self;
    QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->nativeScanCode(), e->nativeVirtualKey(),
                   e->nativeModifiers(), e->text(), e->isAutoRepeat(), e->count());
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
    // The constructor carries only the preedit text and its attributes. Without this call the
    // committed text and the range it replaces would be lost.
    copy.setCommitString(e->commitString(), e->replacementStart(), e->replacementLength());
    QCoreApplication::sendEvent(target, &copy);
    e->accept();
}
