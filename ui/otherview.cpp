/*
 * Implements a view that stays registered with one document at a time and ignores updates,
 * scrolling and dropped files, while Qt events get QWidget's handling.
 */
#include "ui/otherview.h"

#include <QDragEnterEvent>
#include <QDropEvent>

#include "document/veloradoc.h"

COtherView::COtherView(QWidget* parent) : QWidget(parent), m_text(this) {}
// Unregisters, so the document is not left with a pointer to a destroyed view.
COtherView::~COtherView() { SetDocument(nullptr); }
void COtherView::SetDocument(CVeloraDoc* pDoc)
{
    // The old document lets go of the view before the new one takes it; null only detaches.
    if (m_pDoc)
        m_pDoc->RemoveView(this);
    m_pDoc = pDoc;
    if (m_pDoc)
        m_pDoc->AddView(this);
}
void COtherView::OnUpdate(int, void*) {}
void COtherView::ScrollTextUp() {}
void COtherView::ScrollTextDown() {}
void COtherView::DropFile(const QString&) {}
void COtherView::resizeEvent(QResizeEvent* e) { QWidget::resizeEvent(e); }
void COtherView::focusInEvent(QFocusEvent* e) { QWidget::focusInEvent(e); }
void COtherView::dragEnterEvent(QDragEnterEvent* e) { QWidget::dragEnterEvent(e); }
void COtherView::dropEvent(QDropEvent* e) { QWidget::dropEvent(e); }
CTextWindowHost* COtherView::FindInputView() { return nullptr; }
