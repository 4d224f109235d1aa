// The frame's panes until the text windows, the input line and the member and channel views
// take their places: each shows what the document holds, read-only.
#pragma once

#include <QListWidget>
#include <QStackedWidget>
#include <map>

#include "document/viewhint.h"

class CChannel;
class CRichVelora;
class CVeloraDoc;

// One text control per window of the document; the current window's is shown.
class CDocTextPane : public QStackedWidget, public CDocView
{
    Q_OBJECT
public:
    explicit CDocTextPane(QWidget* parent = nullptr);
    ~CDocTextPane() override;
    void SetDocument(CVeloraDoc* pDoc);
    void OnUpdate(int nHint, void* pObject) override;
    // The control of the window, null when it has none.
    CRichVelora* GetTextWindow(const CChannel* pChannel) const;

private:
    CRichVelora* PageFor(CChannel* pChannel);
    CVeloraDoc* m_pDoc = nullptr;
    std::map<const CChannel*, CRichVelora*> m_pages;
    const QFont* m_pFont = nullptr;
};

// The document's windows by name (the channel view's place) or, empty for now, the members of
// the current window (the member view's place).
class CDocListPane : public QListWidget, public CDocView
{
    Q_OBJECT
public:
    explicit CDocListPane(bool bChannels, QWidget* parent = nullptr);
    ~CDocListPane() override;
    void SetDocument(CVeloraDoc* pDoc);
    void OnUpdate(int nHint, void* pObject) override;

private:
    void Rebuild();
    CVeloraDoc* m_pDoc = nullptr;
    bool m_bChannels;
};
