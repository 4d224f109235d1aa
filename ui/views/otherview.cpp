/*
 * Fills a text pane with the lines of windows that are not current, driven by the hints a document
 * sends to its registered views. SetDocument joins or leaves a document, and from then on OnUpdate
 * passes lines, colours, fonts and buffer limits to m_text. The text window host kept in m_text is
 * looked up when a line arrives; the freeze test and the scroll methods both go through it.
 * Dropped files take their own path, from the drop event to a line that the document executes.
 */
#include "ui/views/otherview.h"
#include "ui/views/viewcommon.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QResizeEvent>
#include <QScrollBar>

#include "document/displayline.h"
#include "document/veloradoc.h"
#include "irc/ircsession.h"
#include "platform/sjis.h"
#include "res/stringtable.h"
#include "settings/setting.h"

namespace {

constexpr UINT kOtherTextId = 1;
constexpr DWORD kOtherTextStyle = 0x40800844;

// The drop template with the path left to the interpreter: each "%s" reads the line's first
// argument, and its quotes become double quotes so that the argument is expanded there.
} // namespace

// m_text is a member that also gets this widget as its parent. Members are destroyed before the
// QWidget base, so it has left the child list by the time Qt deletes the children.
COtherView::COtherView(QWidget* parent) : QWidget(parent), m_text(this)
{
    m_text.Create(kOtherTextStyle, QRect(0, 0, std::max(0, width()), std::max(0, height() - 1)), this, kOtherTextId);
    m_text.verticalScrollBar()->show();
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(&m_text);
}

COtherView::~COtherView()
{
    // Must run while m_text is alive, since SetDocument uses it, and it keeps the document from
    // holding a pointer to a destroyed view.
    SetDocument(nullptr);
}

void COtherView::SetDocument(CVeloraDoc* pDoc)
{
    if (m_pDoc)
        m_pDoc->RemoveView(this);
    m_pDoc = pDoc;
    m_text.SetDocument(pDoc);
    // The host was found among the old document's views, so it is forgotten here and looked up
    // again when a line is added.
    m_text.SetHost(nullptr);
    if (m_pDoc)
        m_pDoc->AddView(this);
}

CTextWindowHost* COtherView::FindInputView()
{
    if (!m_pDoc)
        return nullptr;
    for (CDocView* pView : m_pDoc->GetViews())
        if (auto* pHost = dynamic_cast<CTextWindowHost*>(pView))
            return pHost;
    return nullptr;
}

void COtherView::OnUpdate(const CViewHint& hint)
{
    switch (hint.Code()) {
    case VH_ADD_LINE: {
        auto* line = hint.Get<VH_ADD_LINE>();
        if (!m_pDoc || !line)
            break;
        if (!m_text.GetHost())
            m_text.SetHost(FindInputView());
        const CChannel* pCurrent = m_pDoc->GetCurrentChannel();
        // With no current channel, every line counts as current and is dropped unless the host is
        // frozen. Otherwise, while #a is current, a line of #b is always shown and a line of #a
        // only during a freeze.
        const bool current = !pCurrent || line->GetChannel() == pCurrent;
        CTextWindowHost* pHost = m_text.GetHost();
        if (current && (!pHost || !pHost->IsFreezeChecked()))
            break;
        m_text.AppendLine(*line);
        break;
    }
    case VH_LAYOUT_APPLIED:
    case VH_COLORS:
        if (const auto* s = hint.Get<VH_LAYOUT_APPLIED, VH_COLORS>()) {
            m_text.SetBackgroundColor(s->UseWindowsColor, s->BackgroundColor);
            m_text.viewport()->update();
        }
        break;
    case VH_CONNECTED:
        m_bAcceptFiles = hint.Get<VH_CONNECTED>();
        setAcceptDrops(m_bAcceptFiles);
        break;
    case VH_WINDOWS_RESET:
        ApplyLimits(m_pDoc ? m_pDoc->GetSettings() : nullptr);
        break;
    case VH_GENERAL_SETTINGS:
        ApplyLimits(hint.Get<VH_GENERAL_SETTINGS>());
        break;
    case VH_FONT:
        if (hint.Get<VH_FONT>()) {
            m_text.SetFont(hint.Get<VH_FONT>());
            m_text.viewport()->update();
        }
        break;
    default:
        break;
    }
}

void COtherView::ApplyLimits(const CSetting* pSetting)
{
    if (pSetting)
        m_text.SetLimits(pSetting->MaxBufferSize, pSetting->ThresholdBufferSize, 4096);
}

void COtherView::ScrollTextUp()
{
    if (CTextWindowHost* pHost = m_text.GetHost())
        pHost->ScrollCurrentText(-1);
}

void COtherView::ScrollTextDown()
{
    if (CTextWindowHost* pHost = m_text.GetHost())
        pHost->ScrollCurrentText(1);
}

void COtherView::DropFile(const QString& localPath)
{
    if (!m_pDoc || !m_pDoc->IsLinkUp() || localPath.isEmpty())
        return;
    // The path is an argument of the line, never part of its text.
    m_pDoc->ExecuteLineEx(AskReceiverDropLine(), {LocalPathToSjis(localPath.toStdString())});
}

void COtherView::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The pane ends one pixel above the bottom edge; the clamp turns the -1 of a zero height into
    // 0.
    m_text.setGeometry(0, 0, width(), std::max(0, height() - 1));
    m_text.show();
}

void COtherView::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    m_text.setFocus();
}

void COtherView::dragEnterEvent(QDragEnterEvent* e)
{
    if (m_bAcceptFiles && e->mimeData()->hasUrls())
        e->acceptProposedAction();
    else
        e->ignore();
}

void COtherView::dropEvent(QDropEvent* e)
{
    if (!m_bAcceptFiles)
        return;
    // Only the first local file is offered. Later files and URLs that are not local are passed
    // over.
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile()) {
            e->acceptProposedAction();
            DropFile(url.toLocalFile());
            return;
        }
}
