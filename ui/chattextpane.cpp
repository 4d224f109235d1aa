#include "ui/chattextpane.h"

#include "document/veloradoc.h"
#include "settings/setting.h"

CChatTextPane::CChatTextPane(QWidget* parent) : CRichVelora(parent), m_attr(*this) {}
CChatTextPane::~CChatTextPane() = default;
CSetting* CChatTextPane::GetSetting() const { return m_pDoc ? m_pDoc->GetSettings() : nullptr; }
void CChatTextPane::SetColorForKind(int nKind) { m_attr.SetColorForKind(nKind, GetSetting()); }
bool CChatTextPane::RedirectKey(QKeyEvent*) { return false; }
void CChatTextPane::inputMethodEvent(QInputMethodEvent* e) { CRichVelora::inputMethodEvent(e); }
