/*
 * Shows a document's channels as a plain list of names that follows the document: SetDocument
 * registers the pane as a view, the document's hints arrive in OnUpdate, and both paths end in
 * Rebuild, which fills the list anew.
 */
#include "ui/docpanes.h"

#include "document/channel.h"
#include "document/veloradoc.h"
#include "platform/sjis.h"

CDocListPane::CDocListPane(bool bChannels, QWidget* parent) : QListWidget(parent), m_bChannels(bChannels)
{
    setMinimumSize(0, 0);
}

CDocListPane::~CDocListPane()
{
    // Takes the pane off the document's view list, so no later hint reaches a destroyed pane.
    SetDocument(nullptr);
}

void CDocListPane::SetDocument(CVeloraDoc* pDoc)
{
    if (m_pDoc)
        m_pDoc->RemoveView(this);
    m_pDoc = pDoc;
    if (m_pDoc)
        m_pDoc->AddView(this);
    Rebuild();
}

void CDocListPane::OnUpdate(int nHint, void*)
{
    if (nHint == VH_WINDOW_CREATED || nHint == VH_WINDOW_REMOVED || nHint == VH_CHANNEL_SET ||
        nHint == VH_REFRESH) {
        // A removed window is still in the list while its hint goes out.
        QMetaObject::invokeMethod(this, [this] { Rebuild(); }, Qt::QueuedConnection);
    }
}

void CDocListPane::Rebuild()
{
    clear();
    if (!m_bChannels || !m_pDoc)
        return;
    for (const CChannel* pChannel : m_pDoc->m_channels)
        if (pChannel && !pChannel->IsConsole() && pChannel->IsActive())
            addItem(SjisToQString(pChannel->GetName()));
}
