/*
 * Sorts what reaches the input line: paging keys and the wheel go as new events to the current
 * text window, Up and Down go by modifier to that window, the document or the view's history,
 * Enter to the view's OnOK, and the rest to QLineEdit. Key presses and non-empty compositions
 * first take the hint away through ClearPlaceholder, whose result keeps an Enter on the hint from
 * sending anything. Pastes by key or menu bypass QLineEdit and are requested from the document.
 */
#include "ui/views/cmdedit.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QWheelEvent>

#include "document/veloradoc.h"
#include "platform/sjis.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "ui/text/richvelora.h"
#include "ui/views/cmdview.h"

CCmdEdit::CCmdEdit(CCmdView* pView, QWidget* parent) : QLineEdit(parent), m_pView(pView)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
}

CCmdEdit::~CCmdEdit() = default;

void CCmdEdit::ShowPlaceholder()
{
    setText(SjisToQString(LoadString(IDS_INPUT_HINT)));
    m_bPlaceholder = 1;
    SelectAllFromStart();
}

void CCmdEdit::SelectAllFromStart()
{
    // Selected backwards, so the cursor, and with it the view of a line wider than the
    // control, stays at the start.
    const int length = static_cast<int>(text().size());
    setSelection(length, -length);
}

int CCmdEdit::ClearPlaceholder()
{
    if (!m_bPlaceholder)
        return 0;
    // Other text put over the hint while the flag was still set is kept; the flag drops and the
    // result is 1 either way.
    if (text() == SjisToQString(LoadString(IDS_INPUT_HINT)))
        clear();
    m_bPlaceholder = 0;
    return 1;
}

void CCmdEdit::PasteThroughFrame()
{
    if (m_pDoc)
        m_pDoc->PostPasteCommand();
}

void CCmdEdit::keyPressEvent(QKeyEvent* e)
{
    // Done before the key is looked at, so even Shift pressed alone takes the hint away; the
    // result is kept for the Enter case.
    const bool wasShowing = ClearPlaceholder() != 0;
    if (e->matches(QKeySequence::Paste)) {
        PasteThroughFrame();
        e->accept();
        return;
    }
    // Keypad and other modifier bits are masked out, since the arrow cases compare for equality.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int repeat = e->count() > 0 ? e->count() : 1;
    CRichVelora* pText = m_pView ? m_pView->GetCurrentTextWindow() : nullptr;
    switch (e->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (pText) {
            QKeyEvent copy(QEvent::KeyPress, e->key(), e->modifiers());
            QApplication::sendEvent(pText, &copy);
            pText->OnScrollCaret();
        }
        e->accept();
        return;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (mods & Qt::ControlModifier) {
            if (pText) {
                QKeyEvent copy(QEvent::KeyPress, e->key(), e->modifiers());
                QApplication::sendEvent(pText, &copy);
            }
            e->accept();
            return;
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const bool up = e->key() == Qt::Key_Up;
        // One step per press folded into an auto-repeat event. Ctrl+Shift+Up equals neither
        // modifier test and so goes to the history, like plain Up.
        for (int i = 0; i < repeat; ++i) {
            if (mods == Qt::ShiftModifier) {
                if (pText)
                    pText->ScrollRows(up ? -1 : 1);
            } else if (mods == Qt::ControlModifier) {
                if (m_pDoc) {
                    if (up)
                        m_pDoc->PrevChannel();
                    else
                        m_pDoc->NextChannel();
                }
            } else if (m_pView) {
                if (up)
                    m_pView->OnHistoryPrev();
                else
                    m_pView->OnHistoryNext();
            }
        }
        e->accept();
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on the hint text only takes the hint away.
        if (m_pView && !wasShowing)
            m_pView->OnOK();
        e->accept();
        return;
    default:
        break;
    }
    QLineEdit::keyPressEvent(e);
}

void CCmdEdit::inputMethodEvent(QInputMethodEvent* e)
{
    // A composition begun on the hint text replaces it.
    if (!e->preeditString().isEmpty() || !e->commitString().isEmpty())
        ClearPlaceholder();
    QLineEdit::inputMethodEvent(e);
}

void CCmdEdit::wheelEvent(QWheelEvent* e)
{
    CRichVelora* pText = m_pView ? m_pView->GetCurrentTextWindow() : nullptr;
    if (!pText) {
        e->ignore();
        return;
    }
    // The local position must be in the viewport's coordinates, not this control's, so it is
    // mapped again from the global one.
    QWheelEvent copy(pText->viewport()->mapFromGlobal(e->globalPosition().toPoint()), e->globalPosition(),
                     e->pixelDelta(), e->angleDelta(), e->buttons(), e->modifiers(), e->phase(), e->inverted());
    QApplication::sendEvent(pText->viewport(), &copy);
    e->accept();
}

void CCmdEdit::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu* menu = createStandardContextMenu();
    // The menu's paste goes the frame's way too.
    if (QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
        // Drops QLineEdit's own paste connection; with both in place one click would paste twice.
        paste->disconnect();
        connect(paste, &QAction::triggered, this, [this] { PasteThroughFrame(); });
    }
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}
