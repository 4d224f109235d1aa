// The scripts' DDE client calls carried out by the program's one DDE client and server.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "control/dde/myddeclient.h"
#include "script/scriptddeclient.h"

class CDDEServer;

class CScriptDdeBridge : public CScriptDdeClient
{
public:
    // server: the program's DDE server at the time of the call (it may be missing).
    explicit CScriptDdeBridge(std::function<CDDEServer*()> server = {});
    ~CScriptDdeBridge() override;

    BOOL ConnectEx(const std::string& service, const std::string& topic) override;
    BOOL Request(const std::string& service, const std::string& topic, const std::string& item, DWORD timeoutMs,
                 std::string& answer) override;
    BOOL Poke(const std::string& service, const std::string& topic, const std::string& item, const std::string& data,
              DWORD timeoutMs) override;
    BOOL Execute(const std::string& service, const std::string& topic, const std::string& command,
                 DWORD timeoutMs) override;
    BOOL Disconnect(const std::string& service, const std::string& topic) override;
    BOOL Probe(const std::string& service, const std::string& topic) override;
    BOOL RequestLater(const std::string& service, const std::string& topic, const std::string& item,
                      const CDdeLaterRequest& later) override;
    int StartAdvise(const std::string& service, const std::string& topic, const std::string& item,
                    CScriptHost* receiver) override;
    BOOL StopAdvise(const std::string& service, const std::string& topic, const std::string& item) override;
    BOOL RenameServer(const std::string& name) override;
    // Kept here, and the program's server advises it as the running report script's result.
    void SetReportResult(const std::string& text) override;
    // The program's DDE server answers the text to the query that ran the script.
    void SetQueryResult(const std::string& text) override;
    void ForgetHost(CScriptHost* host) override;

    const std::string& GetReportResult() const { return m_strReportResult; }
    const std::string& GetQueryResult() const { return m_strQueryResult; }
    CMyDdeClient& GetClient() { return m_client; }

private:
    CDdeClientDocument* Adapter(CScriptHost* host);

    std::function<CDDEServer*()> m_server;
    CMyDdeClient m_client;
    std::map<CScriptHost*, std::unique_ptr<CDdeClientDocument>> m_hosts;
    std::string m_strReportResult;
    std::string m_strQueryResult;
};
