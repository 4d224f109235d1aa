/*
 * Puts the path of a dropped local file into a one-line edit, and switches the input method off
 * from the time the focus comes until it goes. The drag and drop handlers all ask FirstDroppedFile
 * the same question, so a drag taken for its file is also one whose drop inserts a path; other
 * data, such as dragged text, stays with QLineEdit.
 */
#include "ui/views/dropedit.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QMimeData>
#include <QUrl>

QString FirstDroppedFile(const QMimeData* pData)
{
    if (!pData || !pData->hasUrls())
        return QString();
    // Links that are not local files are passed over: a web link followed by two files gives the
    // first file.
    for (const QUrl& url : pData->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return QString();
}

CDropEdit::CDropEdit(QWidget* parent) : QLineEdit(parent)
{
    setAcceptDrops(true);
}

CDropEdit::~CDropEdit() = default;

void CDropEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // Qt may tell of the focus again when the window becomes active: the state is saved once.
    if (m_bImeOff && !m_bImeHeld) {
        m_nImeOpen = testAttribute(Qt::WA_InputMethodEnabled) ? 1 : 0;
        setAttribute(Qt::WA_InputMethodEnabled, false);
        m_bImeHeld = true;
    }
}

void CDropEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // Tests the held flag, not m_bImeOff, so the saved state comes back even if that option
    // changed during the focus.
    if (m_bImeHeld) {
        setAttribute(Qt::WA_InputMethodEnabled, m_nImeOpen != 0);
        m_bImeHeld = false;
    }
}

void CDropEdit::dragEnterEvent(QDragEnterEvent* e)
{
    if (!FirstDroppedFile(e->mimeData()).isEmpty())
        e->acceptProposedAction();
    else
        QLineEdit::dragEnterEvent(e);
}

void CDropEdit::dragMoveEvent(QDragMoveEvent* e)
{
    if (!FirstDroppedFile(e->mimeData()).isEmpty())
        e->acceptProposedAction();
    else
        QLineEdit::dragMoveEvent(e);
}

void CDropEdit::dropEvent(QDropEvent* e)
{
    const QString path = FirstDroppedFile(e->mimeData());
    if (path.isEmpty()) {
        QLineEdit::dropEvent(e);
        return;
    }
    // insert() replaces the selection and can be undone.
    insert(path);
    e->acceptProposedAction();
}
