// The commands the document handles itself: window numbers, the spin control, the URL menu,
// the file send and the auto-join toggle.
#include <iterator>

#include "document/veloradoc.h"
#include "irc/ircsession.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "settings/setting.h"
#include "settings/strutil.h"

LRESULT CVeloraDoc::OnChannelSpin(int iDelta)
{
    // A delta of 0 counts as a step back.
    if (iDelta <= 0)
        PrevChannel();
    else
        NextChannel();
    return 0;
}

void CVeloraDoc::OnChannelCommand(UINT nID)
{
    if (nID < ID_CHANNEL_FIRST || nID > ID_CHANNEL_LAST)
        return;
    // The id's distance from ID_CHANNEL_FIRST is the window number; where that window is missing
    // or inactive, nothing happens.
    if (CChannel* pChannel = m_channels.GetActiveByNumber(static_cast<int>(nID - ID_CHANNEL_FIRST)))
        SetCurrentChannel(pChannel);
}

BOOL CVeloraDoc::OnCmdMsg(UINT nID, int nCode, CCommandState* pState, void* pHandlerInfo)
{
    // Ids outside the URL menu are left to other handlers, as is a call that passes pHandlerInfo,
    // which asks who handles the command instead of running it.
    if (pHandlerInfo || nID < ID_URL_MENU_FIRST || nID > ID_URL_MENU_LAST)
        return FALSE;
    if (nCode == CN_UPDATE_COMMAND_UI) {
        if (pState)
            pState->Enable(TRUE);
    } else if (nCode == CN_COMMAND) {
        // The position in the menu is the index into m_urlMenu. A position past the end opens
        // nothing, yet the command still counts as handled.
        const std::size_t i = nID - ID_URL_MENU_FIRST;
        if (i < m_urlMenu.size() && GetSettings()) {
            const std::string url = *std::next(m_urlMenu.begin(), static_cast<long>(i));
            if (!url.empty())
                OpenUrlInBrowser(url);
        }
    }
    return TRUE;
}

void CVeloraDoc::OnSendFile()
{
    if (m_pSession)
        m_pSession->StartDccSend(std::string(), std::string());
}

void CVeloraDoc::ToggleAutoJoin()
{
    CSetting* pSetting = GetSettings();
    if (pSetting && m_pCurrentChannel)
        pSetting->ToggleAutoJoinChannel(m_pCurrentChannel->GetName());
}

void CVeloraDoc::UpdateAutoJoinUI(CCommandState& state)
{
    const CSetting* pSetting = GetSettings();
    // Also guards the code below: when it is false, && stops before either pointer is followed,
    // and the item is disabled with the text for adding.
    const bool channel = pSetting && m_pCurrentChannel && IsChannelName(m_pCurrentChannel->GetName());
    state.Enable(channel ? TRUE : FALSE);
    const bool listed = channel && pSetting->IsAutoJoinChannel(m_pCurrentChannel->GetName());
    state.SetText(LoadString(listed ? IDS_AUTOJOIN_REMOVE : IDS_AUTOJOIN_ADD));
}
