// The scripts' DDE client: advised data go into chat, completed asynchronous requests set their
// variable and run their callback line.
#pragma once

#include <list>
#include <memory>
#include <string>

#include "control/dde/ddeclient.h"
#include "platform/wintypes.h"

// What the client needs of the connection document that started an advise loop or a request.
class CDdeClientDocument
{
public:
    virtual ~CDdeClientDocument() = default;
    // Sends the text as "/privmsg $# " would, to the current window, the text taken literally.
    virtual void SendToCurrentTarget(const std::string& text) = 0;
    virtual void SetGlobalVariable(const std::string& name, const std::string& value) = 0;
    // Runs a command line for the script service, with $0, $1, ... when args is not empty.
    virtual void RunCommandLine(const std::string& service, const std::string& line, const CStringList& args) = 0;
};

// A REPORT_SCRIPT registration of the server, or a pending asynchronous request of a script.
class CDdeScriptReport
{
public:
    std::string m_strKind;
    std::string m_strSetting;
    std::string m_strTag;
    int m_nEventCode = 0;
    std::string m_strService;
    std::string m_strCommand;
    CStringList m_FunctionNames;
    CStringList m_Arguments;
    std::string m_strDdeService;
    std::string m_strDdeTopic;
    std::string m_strDdeItem;
    HCONV m_hConv = nullptr;
    std::string m_strVariable;
    CDdeClientDocument* m_pDocument = nullptr;
};

class CMyDdeClient : public CDDEClient
{
public:
    CMyDdeClient() = default;
    ~CMyDdeClient() override = default;

    HDDEDATA OnAdviseData(UINT wType, UINT wFmt, HCONV hConv, HSZ hszTopic, HSZ hszItem, HDDEDATA hData,
                          std::uintptr_t dwData1, std::uintptr_t dwData2) override;

    // A closing document is forgotten, so nothing reaches it afterwards.
    void ForgetDocument(CDdeClientDocument* pDoc);

    std::list<std::unique_ptr<CDdeScriptReport>> m_PendingRequests;
    CDdeClientDocument* m_pAdviseDocument = nullptr;
};
