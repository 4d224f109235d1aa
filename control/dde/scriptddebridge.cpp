/*
 * Carries out the scripts' DDE calls on a single client, m_client, and passes script results to
 * the server that m_server returns at the time of the call. A script document is wrapped in an
 * adapter owned by m_hosts, and the client gets a bare pointer to it for advises and for requests
 * answered later. The client must therefore be told to forget an adapter before it is destroyed.
 * The adapter in turn checks that its document still lives before it touches it, so a late answer
 * for a closed document has no effect.
 */
#include "control/dde/scriptddebridge.h"

#include "control/dde/ddeserver.h"
#include "control/dde/myserver.h"
#include "script/scripthost.h"
#include "script/tables/scriptvartable.h"

namespace {

constexpr UINT kTextFormat = 1; // CF_TEXT
// The value of DDEML's TIMEOUT_ASYNC: the request is started and its answer is not waited for.
constexpr DWORD kAsync = 0xFFFFFFFF;

// A document as the client sees it. A document that went reaches nothing, whether or not it
// told the bridge (a host that never says ForgetHost, a record made while it was closing).
class CHostAdapter : public CDdeClientDocument
{
public:
    explicit CHostAdapter(CScriptHost* host) : m_pHost(host), m_life(host->HostLife()) {}
    void SendToCurrentTarget(const std::string& text) override
    {
        if (m_life.IsAlive())
            m_pHost->SendTextToTargets(m_pHost->GetCurrentChannelName(), text, FALSE);
    }
    void SetGlobalVariable(const std::string& name, const std::string& value) override
    {
        if (m_life.IsAlive())
            m_pHost->GetVarTable().SetGlobal(name, value);
    }
    void RunCommandLine(const std::string& service, const std::string& line, const CStringList& args) override
    {
        if (!m_life.IsAlive())
            return;
        // The document's closing may delete this adapter during the run: nothing of it is
        // touched afterwards.
        CScriptHost* host = m_pHost;
        if (args.empty())
            host->ExecuteCommand(line, service);
        else
            host->ExecuteCommandEx(line, CStringArray(args.begin(), args.end()), service);
    }

    // The address alone does not prove identity, since a new document may be created where an old
    // one was. The life reference taken from the old one is dead by then, so the comparison fails.
    bool IsFor(const CScriptHost* host) const { return host == m_pHost && m_life.IsAlive(); }

private:
    CScriptHost* m_pHost;
    CLifeRef m_life;
};

} // namespace

CScriptDdeBridge::CScriptDdeBridge(std::function<CDDEServer*()> server) : m_server(std::move(server)) {}

CScriptDdeBridge::~CScriptDdeBridge() = default;

// Returns the document's adapter, making it on first use; the bridge keeps ownership. A null host
// gives null, so a request or an advise may go without a document.
CDdeClientDocument* CScriptDdeBridge::Adapter(CScriptHost* host)
{
    if (!host)
        return nullptr;
    std::unique_ptr<CDdeClientDocument>& a = m_hosts[host];
    // A new document at the address of one that went without a word gets an adapter of its own.
    if (a && !static_cast<CHostAdapter*>(a.get())->IsFor(host)) {
        // The client drops its pointer first; after the reset it would point at freed memory.
        m_client.ForgetDocument(a.get());
        a.reset();
    }
    if (!a)
        a = std::make_unique<CHostAdapter>(host);
    return a.get();
}

void CScriptDdeBridge::ForgetHost(CScriptHost* host)
{
    // A host that never got an adapter is ignored. find is used rather than the index operator,
    // which would add an empty entry.
    const auto it = m_hosts.find(host);
    if (it == m_hosts.end())
        return;
    m_client.ForgetDocument(it->second.get());
    m_hosts.erase(it);
}

void CScriptDdeBridge::SetQueryResult(const std::string& text)
{
    m_strQueryResult = text;
    // The bridge may have no server function, the function may return null, or the server may be
    // of another class. In these cases the text is just kept here for GetQueryResult.
    if (auto* server = dynamic_cast<CMyServer*>(m_server ? m_server() : nullptr))
        server->SetScriptResult(text);
}

BOOL CScriptDdeBridge::ConnectEx(const std::string& service, const std::string& topic)
{
    return m_client.ConnectEx(service, topic);
}

BOOL CScriptDdeBridge::Request(const std::string& service, const std::string& topic, const std::string& item,
                               DWORD timeoutMs, std::string& answer)
{
    BYTE* data = nullptr;
    DWORD size = 0;
    // The buffer becomes this method's to free, whatever the result. The answer is cleared even on
    // failure, so the caller never sees text from an earlier request.
    const BOOL ok = m_client.Request(kTextFormat, service, topic, item, &data, &size, timeoutMs);
    answer.clear();
    if (data) {
        // The text up to its terminating zero.
        answer.assign(reinterpret_cast<const char*>(data), size);
        // The size may count the zero and bytes after it: "OK" followed by two zeros arrives with
        // size 4 and becomes "OK". Data without a zero is kept whole, which is why the copy above
        // goes by size.
        const std::size_t nul = answer.find('\0');
        if (nul != std::string::npos)
            answer.erase(nul);
        delete[] data;
    }
    return ok;
}

BOOL CScriptDdeBridge::Poke(const std::string& service, const std::string& topic, const std::string& item,
                            const std::string& data, DWORD timeoutMs)
{
    // The length is the string's own: zeros inside the text are passed on, and its terminating
    // zero is not counted.
    return m_client.Poke(kTextFormat, service, topic, item, data.data(), static_cast<DWORD>(data.size()), timeoutMs);
}

BOOL CScriptDdeBridge::Execute(const std::string& service, const std::string& topic, const std::string& command,
                               DWORD timeoutMs)
{
    return m_client.Execute(service, topic, command.data(), static_cast<DWORD>(command.size()), timeoutMs);
}

BOOL CScriptDdeBridge::Disconnect(const std::string& service, const std::string& topic)
{
    return m_client.Disconnect(service, topic);
}

BOOL CScriptDdeBridge::Probe(const std::string& service, const std::string& topic)
{
    // The later connects keep their retries: only the probe goes without them.
    const int retries = m_client.m_nRetryCount;
    m_client.m_nRetryCount = 0;
    const BOOL open = m_client.ConnectEx(service, topic);
    // Put back before the result is looked at, so a failed probe also leaves the count as it was:
    // 3 becomes 0 for the one connect, then 3 again.
    m_client.m_nRetryCount = retries;
    if (open)
        m_client.Disconnect(service, topic);
    return open;
}

BOOL CScriptDdeBridge::RequestLater(const std::string& service, const std::string& topic, const std::string& item,
                                    const CDdeLaterRequest& later)
{
    BYTE* data = nullptr;
    DWORD size = 0;
    // The report is queued after the request has been started, so a refused request leaves no
    // pending entry behind. A buffer that comes back here is freed unread, as the answer goes to
    // the report.
    if (!m_client.Request(kTextFormat, service, topic, item, &data, &size, kAsync)) {
        delete[] data;
        return FALSE;
    }
    delete[] data;
    auto report = std::make_unique<CDdeScriptReport>();
    report->m_strDdeService = service;
    report->m_strDdeTopic = topic;
    report->m_strDdeItem = item;
    report->m_hConv = m_client.IsConnected(topic);
    report->m_strService = later.service;
    report->m_strCommand = later.command;
    report->m_strVariable = later.variable;
    report->m_Arguments = later.args;
    report->m_strSetting = later.setting;
    report->m_pDocument = Adapter(later.host);
    m_client.m_PendingRequests.push_back(std::move(report));
    return TRUE;
}

int CScriptDdeBridge::StartAdvise(const std::string& service, const std::string& topic, const std::string& item,
                                  CScriptHost* receiver)
{
    // The client has one slot for the receiving document: each call replaces the former receiver,
    // even if a step below fails.
    m_client.m_pAdviseDocument = Adapter(receiver);
    if (!m_client.m_bInitialized && !m_client.Initialize())
        return 257;
    // The result tells the failures apart: 0 when no conversation could be opened, 257 when the
    // client could not be initialized or the advise was refused, and 1 on success.
    if (!m_client.Connect(service, topic, TRUE))
        return 0;
    return m_client.StartAdvise(kTextFormat, service, topic, item, 5000) ? 1 : 257;
}

BOOL CScriptDdeBridge::StopAdvise(const std::string& service, const std::string& topic, const std::string& item)
{
    return m_client.StopAdvise(service, topic, item);
}

void CScriptDdeBridge::SetReportResult(const std::string& text)
{
    m_strReportResult = text;
    if (auto* server = dynamic_cast<CMyServer*>(m_server ? m_server() : nullptr))
        server->SetAdviseResult(text);
}

BOOL CScriptDdeBridge::RenameServer(const std::string& name)
{
    // Fetched once, so the pointer that is checked is the one that is used.
    CDDEServer* server = m_server ? m_server() : nullptr;
    if (name.empty() || !server)
        return FALSE;
    return server->Rename(name, TRUE);
}
