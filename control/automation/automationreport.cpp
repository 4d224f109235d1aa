/*
 * Passes events from documents and frames on to the automation objects and the DDE server. A named
 * Fire method asks IsEventWanted whether some object has that kind switched on, then converts its
 * Shift-JIS arguments to Qt values and walks a copy of the host's object list, checking before a
 * send that the object is still listed. The DDE methods ask for the server anew at each call and
 * do nothing when it, or the item they need, is missing.
 */
#include "control/automation/automationreport.h"

#include "control/automation/vproxy.h"
#include "control/dde/myserver.h"
#include "platform/sjis.h"

namespace {

QVariant Q(const std::string& s)
{
    return SjisToQString(s);
}

// An object may go while a client's call is sent (a nested loop): walk a copy and skip the gone.
std::vector<CVProxy*> Snapshot(CAutomationHost* host)
{
    if (!host)
        return {};
    const std::list<CVProxy*>& list = host->GetProxyList();
    return std::vector<CVProxy*>(list.begin(), list.end());
}

// Compares addresses without reading through p, so p may point to an object already destroyed;
// CVProxy's destructor takes itself out of this list. The host must not be null, which holds
// because Snapshot gives the loops nothing to walk for a null host.
bool StillLive(CAutomationHost* host, const CVProxy* p)
{
    for (const CVProxy* q : host->GetProxyList())
        if (q == p)
            return true;
    return false;
}

} // namespace

BOOL CAutomationReport::IsItemAdvised(const std::string& item) const
{
    CMyServer* server = GetDdeServer();
    return server && server->FindReportItem(item) ? TRUE : FALSE;
}

void CAutomationReport::SetItemData(const std::string& item, const std::string& text)
{
    if (CMyServer* server = GetDdeServer())
        if (CReportItem* p = server->FindReportItem(item))
            p->SetData(text);
}

void CAutomationReport::ReportMessage(const std::string& setting, const std::string& ownNick,
                                      const CIrcMessageEvent& message)
{
    if (CMyServer* server = GetDdeServer())
        if (CReportItem* p = server->FindReportItem("MSGALL"))
            p->ReportMessage(setting, ownNick, message);
}

void CAutomationReport::DispatchScriptReports(int nCode, const std::string& setting)
{
    if (CMyServer* server = GetDdeServer())
        server->DispatchScriptReports(nCode, setting);
}

// Lets callers skip the string conversions when no object has the kind on. It sends nothing, so it
// walks the live list without a copy.
BOOL CAutomationReport::IsEventWanted(int nKind) const
{
    if (!m_pHost)
        return FALSE;
    for (const CVProxy* p : m_pHost->GetProxyList())
        if (p->IsEventOn(nKind))
            return TRUE;
    return FALSE;
}

// An object whose own switch is off drops the event in CVProxy::FireEvent, so one interested
// object does not make the others send.
void CAutomationReport::Fire(int nKind, const QVariantList& args) const
{
    for (CVProxy* p : Snapshot(m_pHost))
        if (StillLive(m_pHost, p))
            p->FireEvent(nKind, args);
}

void CAutomationReport::FireMessageEvent(const std::string& setting, const std::string& target,
                                         const std::string& nick, const std::string& address, short nType,
                                         const std::string& text)
{
    // fromValue keeps the variant's type a short instead of an int.
    if (IsEventWanted(VPEVENT_MESSAGE))
        Fire(VPEVENT_MESSAGE, {Q(setting), Q(target), Q(nick), Q(address), QVariant::fromValue(nType), Q(text)});
}

void CAutomationReport::FireCtcpMessageEvent(const std::string& setting, const std::string& target,
                                             const std::string& nick, const std::string& address, short nType,
                                             const std::string& ctcpText)
{
    if (IsEventWanted(VPEVENT_CTCPMESSAGE))
        Fire(VPEVENT_CTCPMESSAGE,
             {Q(setting), Q(target), Q(nick), Q(address), QVariant::fromValue(nType), Q(ctcpText)});
}

void CAutomationReport::FireIrcEvent(const std::string& setting, int nCode, const std::string& line)
{
    if (IsEventWanted(VPEVENT_IRC))
        Fire(VPEVENT_IRC, {Q(setting), QVariant(nCode), Q(line)});
}

void CAutomationReport::FireScriptEvent(const std::string& setting, const std::string& service,
                                        const std::string& function, const std::string& value)
{
    // The second argument is a constant short 0, whatever the setting or service.
    if (IsEventWanted(VPEVENT_SCRIPT))
        Fire(VPEVENT_SCRIPT, {Q(setting), QVariant::fromValue(static_cast<short>(0)), Q(service), Q(function), Q(value)});
}

void CAutomationReport::FireNumericMessageEvent(const std::string& setting, int nNumeric, const std::string& text)
{
    if (IsEventWanted(VPEVENT_NUMERICMESSAGE))
        Fire(VPEVENT_NUMERICMESSAGE, {Q(setting), QVariant(nNumeric), Q(text)});
}

void CAutomationReport::FireVeloraEvent(const std::string& setting, const std::string& word,
                                        const CStringArray& values)
{
    if (!IsEventWanted(VPEVENT_VELORA))
        return;
    // Copied once before the walk, as the objects take a vector and convert the Shift-JIS texts
    // themselves.
    const std::vector<std::string> texts(values.begin(), values.end());
    for (CVProxy* p : Snapshot(m_pHost))
        if (StillLive(m_pHost, p))
            p->FireVeloraEvent(setting, word, texts);
}

void CAutomationReport::FireVeloraEvent(const std::string& setting, const std::string& word,
                                        const std::vector<int>& values)
{
    if (!IsEventWanted(VPEVENT_VELORA))
        return;
    for (CVProxy* p : Snapshot(m_pHost))
        if (StillLive(m_pHost, p))
            p->FireVeloraEvent(setting, word, values);
}
