// The frame's member and channel panes until those views take their places: each shows what
// the document holds, read-only.
#pragma once

#include <QListWidget>

#include "document/viewhint.h"

class CVeloraDoc;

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
