/*
 * Lets a file be dropped on a one-line edit as its local path, and can keep the input method off
 * while the edit has the focus.
 */
#include "ui/dropedit.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QMimeData>
#include <QUrl>

QString FirstDroppedFile(const QMimeData* pData)
{
    if (!pData || !pData->hasUrls())
        return QString();
    // The first local file wins: for a web link followed by two files, the path of the first of
    // those two is returned.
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
    if (m_bImeOff) {
        // The state found at focus-in is kept, so focus-out puts back just what was there and an
        // edit without an input method does not gain one.
        m_nImeOpen = testAttribute(Qt::WA_InputMethodEnabled) ? 1 : 0;
        setAttribute(Qt::WA_InputMethodEnabled, false);
    }
}

void CDropEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    if (m_bImeOff)
        setAttribute(Qt::WA_InputMethodEnabled, m_nImeOpen != 0);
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
