// The DDE client that scripts use: conversations with other programs' services, kept open
// until a script ends them, for requests, pokes, executes and hot advise loops.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <string>

#include "platform/ddeml.h"
#include "platform/nestedloop.h"
#include "platform/wintypes.h"

class CDDEClientConv
{
public:
    explicit CDDEClientConv(DWORD dwInstance) : m_dwInstance(dwInstance) {}
    ~CDDEClientConv();
    CDDEClientConv(const CDDEClientConv&) = delete;
    CDDEClientConv& operator=(const CDDEClientConv&) = delete;

    BOOL Connect(const std::string& service, const std::string& topic, int nRetry);
    // The caller owns *ppData (delete[]); an asynchronous request answers TRUE with no data.
    BOOL Request(UINT wFmt, const std::string& item, BYTE** ppData, DWORD* pdwSize);
    BOOL Execute(const char* command, DWORD length);
    BOOL Poke(UINT wFmt, const std::string& item, const void* pData, DWORD length);
    BOOL StartAdvise(UINT wFmt, const std::string& item);
    BOOL AbandonTransactions();
    BOOL IsAdvising(const std::string& item) const;
    void AddItemName(const std::string& item) { m_ItemNames.push_back(item); }
    void RemoveItemName(const std::string& item) { m_ItemNames.remove(item); }
    BOOL CheckLastError();
    HCONV GetHConv() const { return m_hConv; }

    std::string m_strService;
    std::string m_strTopic;
    CStringList m_ItemNames;
    DWORD m_dwInstance;
    HCONV m_hConv = nullptr;
    HSZ m_hszTopic = nullptr;
    HSZ m_hszItem = nullptr;
    DWORD m_dwTimeout = 5000; // TIMEOUT_ASYNC makes requests asynchronous
    DWORD m_dwTransaction = 0;
    // The last error that CheckLastError met and the text chosen for it, shown nowhere.
    UINT m_nLastError = DMLERR_NO_ERROR;
    std::string m_strLastError;
    // Waits between connect attempts; tests shorten it.
    static int s_nRetryWaitMs;
    // Spends one such wait (turning the event loop); false when the wait was cut (what its
    // caller watches went). Tests count the waits instead.
    static std::function<bool(int ms)> s_retryWait;

private:
    // A transaction with the conversation's time-out. gone: the conversation was deleted while
    // the transaction waited (nothing of it may be touched then; the answer and the item's
    // handle are released).
    HDDEDATA Transaction(const BYTE* pData, DWORD cbData, HSZ hszItem, UINT wFmt, UINT wType, DWORD* pdwResult,
                         bool& gone);

    CLifeToken m_life;
};

class CDDEClient
{
public:
    CDDEClient();
    virtual ~CDDEClient();
    CDDEClient(const CDDEClient&) = delete;
    CDDEClient& operator=(const CDDEClient&) = delete;

    virtual BOOL OnHook() { return TRUE; }
    virtual UINT GetLastError() { return DdeGetLastError(m_dwDDEInstance); }
    virtual BOOL Request(UINT wFmt, const std::string& service, const std::string& topic, const std::string& item,
                         BYTE** ppData, DWORD* pdwSize, DWORD dwTimeout);
    virtual BOOL Poke(UINT wFmt, const std::string& service, const std::string& topic, const std::string& item,
                      const void* pData, DWORD length, DWORD dwTimeout);
    virtual BOOL StartAdvise(UINT wFmt, const std::string& service, const std::string& topic, const std::string& item,
                             DWORD dwTimeout);
    virtual BOOL RemoveConversation(HCONV hConv);
    virtual BOOL StopAdvise(const std::string& service, const std::string& topic, const std::string& unused);
    virtual BOOL Execute(const std::string& service, const std::string& topic, const char* command, DWORD length,
                         DWORD dwTimeout);
    virtual HDDEDATA OnAdviseData(UINT wType, UINT wFmt, HCONV hConv, HSZ hszTopic, HSZ hszItem, HDDEDATA hData,
                                  std::uintptr_t dwData1, std::uintptr_t dwData2);

    BOOL Initialize();
    BOOL ConnectEx(const std::string& service, const std::string& topic);
    BOOL Connect(const std::string& service, const std::string& topic, BOOL bAdviseList);
    BOOL Disconnect(const std::string& service, const std::string& topic);
    HCONV IsConnected(const std::string& topic) const;
    BOOL FindConversation(const std::string& service, const std::string& topic, CDDEClientConv** ppConv) const;
    BOOL FindConversationForAdvise(const std::string& service, const std::string& topic, CDDEClientConv** ppConv) const;

    static HDDEDATA ClientCallback(UINT wType, UINT wFmt, HCONV hConv, HSZ hsz1, HSZ hsz2, HDDEDATA hData,
                                   std::uintptr_t dwData1, std::uintptr_t dwData2);

    DWORD m_dwDDEInstance = 0;
    int m_nRetryCount = 5;
    BOOL m_bInitialized = FALSE;
    std::string m_strLastService;
    std::list<std::unique_ptr<CDDEClientConv>> m_RequestConvs;
    std::list<std::unique_ptr<CDDEClientConv>> m_AdviseConvs;
    CStringList m_AdvisedItems;
    std::string m_strLastError;

protected:
    // Reads a handle's text, at most 255 bytes.
    std::string HszText(HSZ hsz) const;
    static std::string DataText(HDDEDATA hData);
};
