#include "ui/docpanes.h"

#include "document/channel.h"
#include "document/displayline.h"
#include "document/veloradoc.h"
#include "platform/sjis.h"
#include "settings/setting.h"
#include "ui/text/ircattributes.h"
#include "ui/text/richvelora.h"

CDocTextPane::CDocTextPane(QWidget* parent) : QStackedWidget(parent)
{
    setMinimumSize(0, 0);
}

CDocTextPane::~CDocTextPane()
{
    SetDocument(nullptr);
}

void CDocTextPane::SetDocument(CVeloraDoc* pDoc)
{
    if (m_pDoc)
        m_pDoc->RemoveView(this);
    m_pDoc = pDoc;
    if (m_pDoc)
        m_pDoc->AddView(this);
}

CRichVelora* CDocTextPane::GetTextWindow(const CChannel* pChannel) const
{
    auto it = m_pages.find(pChannel);
    return it == m_pages.end() ? nullptr : it->second;
}

CRichVelora* CDocTextPane::PageFor(CChannel* pChannel)
{
    if (!pChannel)
        return nullptr;
    if (CRichVelora* page = GetTextWindow(pChannel))
        return page;
    auto* page = new CRichVelora(this);
    page->Create(WS_VISIBLE, QRect(), this, 0);
    if (m_pFont)
        page->SetFont(m_pFont);
    addWidget(page);
    m_pages[pChannel] = page;
    return page;
}

void CDocTextPane::OnUpdate(int nHint, void* pObject)
{
    switch (nHint) {
    case VH_WINDOW_CREATED:
        PageFor(static_cast<CChannel*>(pObject));
        break;
    case VH_ADD_LINE: {
        auto* line = static_cast<CDisplayLine*>(pObject);
        if (!line)
            break;
        CRichVelora* page = PageFor(line->GetChannel());
        if (!page)
            break;
        CIrcTextAttributes attributes(*page);
        attributes.SetColorForKind(line->GetKind(), m_pDoc ? m_pDoc->GetSettings() : nullptr);
        std::string text = line->GetText();
        if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0)
            text += "\r\n";
        attributes.AppendCodedText(text, FALSE);
        // The newest line stays in view.
        const int end = page->OnGetTextLength();
        page->SetSel(end, end);
        page->OnScrollCaret();
        break;
    }
    case VH_CURRENT_CHANNEL:
        if (CRichVelora* page = PageFor(static_cast<CChannel*>(pObject)))
            setCurrentWidget(page);
        break;
    case VH_WINDOW_REMOVED: {
        auto it = m_pages.find(static_cast<CChannel*>(pObject));
        if (it != m_pages.end()) {
            removeWidget(it->second);
            it->second->deleteLater();
            m_pages.erase(it);
        }
        break;
    }
    case VH_FONT:
        m_pFont = static_cast<const QFont*>(pObject);
        for (auto& [channel, page] : m_pages)
            page->SetFont(m_pFont);
        break;
    default:
        break;
    }
}

CDocListPane::CDocListPane(bool bChannels, QWidget* parent) : QListWidget(parent), m_bChannels(bChannels)
{
    setMinimumSize(0, 0);
}

CDocListPane::~CDocListPane()
{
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
