// What the documents and frames report to other programs: each automation event goes to every
// live automation object, newest first, which sends it only while its switch is on; the DDE
// items and script reports go to the program's DDE server while it runs.
#pragma once

#include <QVariantList>
#include <functional>

#include "document/externalreport.h"

class CAutomationHost;
class CMyServer;

class CAutomationReport : public CNoExternalReport
{
public:
    // server: the program's DDE server at the time of the call (it may be missing).
    explicit CAutomationReport(CAutomationHost* pHost, std::function<CMyServer*()> server = {})
        : m_pHost(pHost), m_server(std::move(server))
    {
    }

    BOOL IsItemAdvised(const std::string& item) const override;
    void SetItemData(const std::string& item, const std::string& text) override;
    void ReportMessage(const std::string& setting, const std::string& ownNick,
                       const CIrcMessageEvent& message) override;
    void DispatchScriptReports(int nCode, const std::string& setting) override;
    CMyServer* GetDdeServer() const { return m_server ? m_server() : nullptr; }

    BOOL IsEventWanted(int nKind) const override;
    void FireMessageEvent(const std::string& setting, const std::string& target, const std::string& nick,
                          const std::string& address, short nType, const std::string& text) override;
    void FireCtcpMessageEvent(const std::string& setting, const std::string& target, const std::string& nick,
                              const std::string& address, short nType, const std::string& ctcpText) override;
    void FireIrcEvent(const std::string& setting, int nCode, const std::string& line) override;
    void FireNumericMessageEvent(const std::string& setting, int nNumeric, const std::string& text) override;
    void FireVeloraEvent(const std::string& setting, const std::string& word, const CStringArray& values) override;
    void FireVeloraEvent(const std::string& setting, const std::string& word, const std::vector<int>& values) override;
    void FireScriptEvent(const std::string& setting, const std::string& service, const std::string& function,
                         const std::string& value) override;

private:
    void Fire(int nKind, const QVariantList& args) const;

    CAutomationHost* m_pHost;
    std::function<CMyServer*()> m_server;
};
