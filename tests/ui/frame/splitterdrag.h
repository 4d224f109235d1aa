// Driving the frame's splitters as a person would.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QSplitterHandle>

#include "ui/frame/layoutsplitter.h"

// Drags the splitter's first bar by delta pixels with the mouse.
inline void DragBar(CLayoutSplitterWnd* s, int delta)
{
    QSplitterHandle* h = s->handle(1);
    const QPoint at = h->rect().center();
    const QPoint to = at + (s->orientation() == Qt::Vertical ? QPoint(0, delta) : QPoint(delta, 0));
    QMouseEvent press(QEvent::MouseButtonPress, at, h->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(h, &press);
    QMouseEvent move(QEvent::MouseMove, to, h->mapToGlobal(to), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(h, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, h->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(h, &release);
}
