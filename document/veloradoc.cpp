#include "document/veloradoc.h"

#include "settings/setting.h"
#include "res/stringtable.h"

namespace {
constexpr UINT IDS_NOT_CONNECTED = 61509;
} // namespace

CVeloraDoc::CVeloraDoc(CDocFrame* pFrame) : m_pFrame(pFrame) {}

CVeloraDoc::~CVeloraDoc() = default;

BOOL CVeloraDoc::OnNewDocument()
{
    // The session, the script timer window and the HTTP request window are made here once
    // their subsystems exist.
    return TRUE;
}

CSetting* CVeloraDoc::GetSettings() const
{
    return m_pFrame ? m_pFrame->GetFrameSetting() : nullptr;
}

void CVeloraDoc::SetConnectionState(int nState)
{
    if (m_nState == nState)
        return;
    m_nState = nState;
}

BOOL CVeloraDoc::SaveModified()
{
    // The keyword-hit dialog and writing back script variables join here with their subsystems.
    CSetting* pSetting = GetSettings();
    if (!pSetting || pSetting->EventSwitch.bEXITHideConfirmExitDialog || !pSetting->Connected)
        return TRUE;
    if (m_pFrame && m_pFrame->IsClosingAll()) {
        m_pFrame->NoteCloseAsked();
        return TRUE;
    }
    const std::string name = pSetting->Connected ? pSetting->Name : LoadString(IDS_NOT_CONNECTED);
    switch (m_pFrame ? m_pFrame->AskExitConfirm(name) : IDOK) {
    case IDCANCEL:
        return FALSE;
    case IDC_ICONIFY:
        m_pFrame->Iconify();
        return FALSE;
    default:
        return TRUE;
    }
}

void CVeloraDoc::UpdateAllViews(int nHint, void* pObject)
{
    emit viewUpdate(nHint, pObject);
}
