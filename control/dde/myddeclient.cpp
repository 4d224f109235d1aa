/*
 * Takes what arrives on client conversations: advised data goes to one document, while a finished
 * request is matched to its pending record, stored in a variable and followed by that record's
 * command line.
 */
#include "control/dde/myddeclient.h"

HDDEDATA CMyDdeClient::OnAdviseData(UINT wType, UINT, HCONV hConv, HSZ hszTopic, HSZ hszItem, HDDEDATA hData,
                                    std::uintptr_t, std::uintptr_t)
{
    const std::string topic = HszText(hszTopic);
    const std::string item = HszText(hszItem);
    if (wType == XTYP_ADVDATA) {
        bool advised = false;
        // Item names must match exactly, letter case included; data for other items is dropped.
        for (const std::string& a : m_AdvisedItems)
            advised = advised || a == item;
        const std::string text = advised ? DataText(hData) : std::string();
        // Another program's text: it goes out as it came, nothing in it expanded.
        if (!text.empty() && m_pAdviseDocument)
            m_pAdviseDocument->SendToCurrentTarget(text);
        return nullptr;
    }
    if (wType != XTYP_XACT_COMPLETE)
        return nullptr;
    const std::string text = DataText(hData);
    if (text.empty())
        return nullptr;
    // The first record for this conversation takes the reply. An empty reply has already returned,
    // leaving its record pending.
    for (auto it = m_PendingRequests.begin(); it != m_PendingRequests.end(); ++it) {
        if ((*it)->m_hConv != hConv)
            continue;
        std::unique_ptr<CDdeScriptReport> report = std::move(*it);
        m_PendingRequests.erase(it);
        // The callback line may run anything: the record is ours now, out of the list.
        if (CDdeClientDocument* doc = report->m_pDocument) {
            // Set first, so the command line can read the reply.
            doc->SetGlobalVariable(report->m_strVariable, text);
            doc->RunCommandLine(report->m_strService, report->m_strCommand, report->m_Arguments);
        }
        Disconnect(report->m_strDdeService, report->m_strDdeTopic);
        break;
    }
    return nullptr;
}

// Records stay listed without their document, so a late reply still reaches Disconnect.
void CMyDdeClient::ForgetDocument(CDdeClientDocument* pDoc)
{
    if (m_pAdviseDocument == pDoc)
        m_pAdviseDocument = nullptr;
    for (auto& r : m_PendingRequests)
        if (r->m_pDocument == pDoc)
            r->m_pDocument = nullptr;
}
