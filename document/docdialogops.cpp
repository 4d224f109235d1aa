// The document's IRC operations that the channel dialogs send through: names as the server
// knows them and texts in the wire encoding.
#include "document/channel.h"
#include "document/veloradoc.h"
#include "irc/ircsession.h"
#include "jis/jisconv.h"
#include "settings/setting.h"

std::string CVeloraDoc::EncodeForServer(const std::string& text) const
{
    const CSetting* pSetting = GetSettings();
    if (!pSetting || pSetting->GetUseSJIS())
        return text;
    return SjisToJis(text);
}

std::string CVeloraDoc::GetWireChannelName(const CChannel* pChannel) const
{
    if (!pChannel)
        return std::string();
    if (!pChannel->GetRawNameRef().empty())
        return pChannel->GetRawNameRef();
    return EncodeForServer(pChannel->GetName());
}

void CVeloraDoc::SendChannelMode(const CChannel* pChannel, const std::string& modes)
{
    if (m_pSession && pChannel)
        m_pSession->Mode(GetWireChannelName(pChannel), EncodeForServer(modes));
}
