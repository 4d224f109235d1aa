// The scripts' DDE conversations with other programs and the results the program's own DDE
// server hands back; the external-control side implements it and gives it to each document.
#pragma once

#include <string>

#include "platform/wintypes.h"

class CScriptHost;

// What an asynchronous request runs when its answer comes.
struct CDdeLaterRequest
{
    std::string variable; // "%" and the name: the answer goes into this global variable
    std::string command;  // the line, with "$0" "$1" ... for args
    CStringList args;
    std::string service;  // the script service the line runs for
    std::string setting;  // $serversettingname when the request was made
    CScriptHost* host = nullptr;
};

class CScriptDdeClient
{
public:
    virtual ~CScriptDdeClient() = default;
    // A conversation for single transactions (the client is started first when it must be).
    virtual BOOL ConnectEx(const std::string& service, const std::string& topic) = 0;
    virtual BOOL Request(const std::string& service, const std::string& topic, const std::string& item,
                         DWORD timeoutMs, std::string& answer) = 0;
    virtual BOOL Poke(const std::string& service, const std::string& topic, const std::string& item,
                      const std::string& data, DWORD timeoutMs) = 0;
    virtual BOOL Execute(const std::string& service, const std::string& topic, const std::string& command,
                         DWORD timeoutMs) = 0;
    virtual BOOL Disconnect(const std::string& service, const std::string& topic) = 0;
    // Whether a conversation with the service and topic opens, in one attempt that does not wait;
    // the conversations with them are closed again.
    virtual BOOL Probe(const std::string& service, const std::string& topic)
    {
        return ConnectEx(service, topic) && Disconnect(service, topic);
    }
    // An asynchronous request on the topic's open conversation; FALSE when it was refused.
    virtual BOOL RequestLater(const std::string& service, const std::string& topic, const std::string& item,
                              const CDdeLaterRequest& later) = 0;
    // The advise loops. Start: 257 when the client cannot start, 0 when no conversation opens,
    // 1 when the item is advised, 257 when refused; the data go to receiver's current window.
    virtual int StartAdvise(const std::string& service, const std::string& topic, const std::string& item,
                            CScriptHost* receiver) = 0;
    // Empty topic and item: every loop with the service.
    virtual BOOL StopAdvise(const std::string& service, const std::string& topic, const std::string& item) = 0;
    // The program's own server takes the name; FALSE when it could not register it.
    virtual BOOL RenameServer(const std::string& name) = 0;
    // The result of the running report script, and the data of the query topic's result item.
    virtual void SetReportResult(const std::string& text) = 0;
    virtual void SetQueryResult(const std::string& text) = 0;
    // A closing document: nothing reaches it afterwards.
    virtual void ForgetHost(CScriptHost* host) = 0;
};
