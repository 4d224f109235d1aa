/*
 * Runs the command lines that script events collect, and prepares text for the server. Channel
 * modes pass through the wire name and the encoding step before they reach the session.
 */
#include "document/veloradoc.h"

#include "irc/ircsession.h"
#include "jis/jisconv.h"
#include "settings/setting.h"

int CVeloraDoc::ExecuteCommandLists(CStringList& lines, CStringList& services)
{
    if (lines.empty() || lines.size() != services.size())
        return 0;
    CStringList runLines;
    CStringList runServices;
    // Swapping leaves the caller's lists empty and keeps the lines in locals, so a command that
    // changes those lists or closes the document cannot disturb the loop.
    runLines.swap(lines);
    runServices.swap(services);
    auto service = runServices.begin();
    for (const std::string& line : runLines)
        ExecuteCommand(line, *service++);
    return 1;
}

std::string CVeloraDoc::EncodeForServer(const std::string& text) const
{
    const CSetting* pSetting = GetSettings();
    if (!pSetting || pSetting->GetUseSJIS())
        return text;
    std::size_t count = 0;
    std::unique_ptr<char[]> converted = SjisToJis(text, count);
    return converted ? std::string(converted.get(), count) : std::string();
}

std::string CVeloraDoc::GetWireChannelName(const CChannel* pChannel) const
{
    if (!pChannel)
        return std::string();
    // A stored raw name is sent unchanged; encoding applies just to the display name.
    if (!pChannel->GetRawNameRef().empty())
        return pChannel->GetRawNameRef();
    return EncodeForServer(pChannel->GetName());
}

void CVeloraDoc::SendChannelMode(CChannel* pChannel, const std::string& modeText)
{
    if (!m_pSession || !pChannel)
        return;
    m_pSession->Mode(GetWireChannelName(pChannel), EncodeForServer(modeText));
}

void CVeloraDoc::ShowError(const std::string& text)
{
    WarningBeep();
    AddConsoleLine("ERROR: " + text + "\r\n");
}
