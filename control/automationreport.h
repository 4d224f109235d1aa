// What the documents and frames report to automation clients: each event goes to every live
// automation object, newest first, which sends it only while its switch is on. The DDE items
// and script reports stay the do-nothing ones until the DDE server's topics exist.
#pragma once

#include <QVariantList>

#include "document/externalreport.h"

class CAutomationHost;

class CAutomationReport : public CNoExternalReport
{
public:
    explicit CAutomationReport(CAutomationHost* pHost) : m_pHost(pHost) {}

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
};
