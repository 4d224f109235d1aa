// The DDE server's object layer: one service, its topics, their items and the conversations that
// clients open, with the standard System topic. Every transaction becomes a call of a virtual
// operation of the server, then of the topic, then of the item.
#pragma once

#include <string>
#include <vector>

#include "platform/ddeml.h"
#include "platform/wintypes.h"

class CDDEServer;

// Transaction data as text: at most dwSize bytes, ending at the first zero byte.
std::string DdeDataText(const void* pData, DWORD dwSize);
class CDDETopic;

class CDDECountedObject
{
public:
    virtual ~CDDECountedObject() = default;
    int AddRef() { return ++m_nRefCount; }
    // Deletes the object when the last reference goes.
    int Release()
    {
        const int n = --m_nRefCount;
        if (n == 0)
            delete this;
        return n;
    }

private:
    int m_nRefCount = 0;
};

// One string handle and the instance that made it.
class CHSZ
{
public:
    CHSZ() = default;
    ~CHSZ() { Free(); }
    CHSZ(const CHSZ&) = delete;
    CHSZ& operator=(const CHSZ&) = delete;

    void Create(DWORD dwInstance, const std::string& text);
    void Create(CDDEServer* pServer, const std::string& text);
    void CreateForServer(CDDEServer* pServer, const std::string& text);
    void Free();
    operator HSZ() const { return m_hsz; }

    HSZ m_hsz = nullptr;
    DWORD m_dwInstance = 0;
};

class CDDEItem
{
public:
    CDDEItem() = default;
    virtual ~CDDEItem() = default;
    CDDEItem(const CDDEItem&) = delete;
    CDDEItem& operator=(const CDDEItem&) = delete;

    virtual BOOL Request(UINT wFmt, const void** ppData, DWORD* pdwSize);
    virtual BOOL Poke(UINT wFmt, const void* pData, DWORD dwSize);
    virtual BOOL IsSupportedFormat(WORD wFormat);
    // The formats, ended by 0; null when the item offers none.
    virtual const WORD* GetFormatList() { return nullptr; }
    virtual BOOL CanAdvise(UINT wFmt) { return IsSupportedFormat(static_cast<WORD>(wFmt)); }

    void SetName(const std::string& name) { m_strName = name; }
    void PostAdvise();

    std::string m_strName;
    CDDETopic* m_pTopic = nullptr;
};

class CDDEStringItem : public CDDEItem
{
public:
    BOOL Request(UINT wFmt, const void** ppData, DWORD* pdwSize) override;
    BOOL Poke(UINT wFmt, const void* pData, DWORD dwSize) override;
    const WORD* GetFormatList() override;
    virtual void OnPoke() {}
    virtual void SetData(const std::string& text);
    virtual const std::string& GetText() { return m_strData; }

protected:
    std::string m_strData;
};

// Ordered lists of pointers; they delete nothing.
using CDDEItemList = std::vector<CDDEItem*>;
using CDDETopicList = std::vector<CDDETopic*>;
class CDDEConver;
using CDDEConvList = std::vector<CDDEConver*>;

class CDDETopic
{
public:
    CDDETopic() = default;
    virtual ~CDDETopic() = default;
    CDDETopic(const CDDETopic&) = delete;
    CDDETopic& operator=(const CDDETopic&) = delete;

    virtual BOOL Request(UINT wFmt, const std::string& item, const void** ppData, DWORD* pdwSize);
    virtual BOOL Poke(UINT wFmt, const std::string& item, const void* pData, DWORD dwSize);
    virtual BOOL Exec(const void* pData, DWORD dwSize) { return FALSE; }
    virtual CDDEItem* FindItem(const std::string& item);
    virtual BOOL CanAdvise(UINT wFmt, const std::string& item);

    void SetName(const std::string& name) { m_strName = name; }
    BOOL AddItem(CDDEItem* pItem);
    BOOL PostAdvise(CDDEItem* pItem);

    std::string m_strName;
    CDDEItemList m_ItemList;
    CDDEServer* m_pServer = nullptr;
};

// One conversation of the server (or, in a subclass, of this process as another server's client).
class CDDEConver : public CDDECountedObject
{
public:
    CDDEConver() = default;
    CDDEConver(CDDEServer* pServer, HCONV hConv, HSZ hszTopic);
    ~CDDEConver() override;

    virtual BOOL ConnectTo(const std::string& service, const std::string& topic);
    virtual BOOL Terminate();
    virtual BOOL AdviseData(UINT wFmt, const std::string& topic, const std::string& item, const void* pData,
                            DWORD dwSize) { return FALSE; }
    // The caller owns *ppData (delete[]).
    virtual BOOL Request(const std::string& item, void** ppData, DWORD* pdwSize);
    virtual BOOL Advise(const std::string& item);
    virtual BOOL Exec(const std::string& command);
    virtual BOOL Poke(UINT wFmt, const std::string& item, const void* pData, DWORD dwSize);

    CDDEServer* m_pServer = nullptr;
    HCONV m_hConv = nullptr;
    HSZ m_hszTopic = nullptr;
};

class CDDESystemItem : public CDDEItem
{
public:
    const WORD* GetFormatList() override;
};

class CDDESystemItem_TopicList : public CDDESystemItem
{
public:
    BOOL Request(UINT wFmt, const void** ppData, DWORD* pdwSize) override;
};

class CDDESystemItem_ItemList : public CDDESystemItem
{
public:
    BOOL Request(UINT wFmt, const void** ppData, DWORD* pdwSize) override;
};

class CDDESystemItem_FormatList : public CDDESystemItem
{
public:
    BOOL Request(UINT wFmt, const void** ppData, DWORD* pdwSize) override;
};

class CDDEServerSystemTopic : public CDDETopic
{
public:
    BOOL Request(UINT wFmt, const std::string& item, const void** ppData, DWORD* pdwSize) override;
};

class CDDEServer
{
public:
    CDDEServer();
    virtual ~CDDEServer();
    CDDEServer(const CDDEServer&) = delete;
    CDDEServer& operator=(const CDDEServer&) = delete;

    BOOL Create(const std::string& serviceName, DWORD dwFilterFlags = 0, DWORD* pidInst = nullptr);
    void Shutdown();
    BOOL GetServiceName(std::string& name) const
    {
        name = m_strServiceName;
        return TRUE;
    }
    BOOL Rename(const std::string& newName, BOOL bApply);
    CDDETopic* FindTopic(const std::string& topic);
    BOOL PostAdvise(CDDETopic* pTopic, CDDEItem* pItem);
    BOOL AddConversation(HCONV hConv, HSZ hszTopic);
    BOOL AddConversationObject(CDDEConver* pConv);
    BOOL RemoveConversation(HCONV hConv);
    CDDEConver* FindConversation(HCONV hConv);
    std::string StringFromHsz(HSZ hsz);
    static std::string GetClipboardFormatText(WORD wFmt);

    virtual BOOL OnCreate() { return TRUE; }
    virtual UINT GetLastError() { return DdeGetLastError(m_dwDDEInstance); }
    virtual HDDEDATA CustomCallback(UINT wType, UINT wFmt, HCONV hConv, HSZ hsz1, HSZ hsz2, HDDEDATA hData,
                                    std::uintptr_t dwData1, std::uintptr_t dwData2) { return nullptr; }
    virtual BOOL Request(UINT wFmt, const std::string& topic, const std::string& item, const void** ppData,
                         DWORD* pdwSize);
    virtual BOOL Poke(UINT wFmt, const std::string& topic, const std::string& item, const void* pData, DWORD dwSize);
    virtual BOOL AdviseData(UINT wFmt, HCONV hConv, const std::string& topic, const std::string& item,
                            const void* pData, DWORD dwSize);
    virtual BOOL Exec(const std::string& topic, const void* pData, DWORD dwSize);
    // A trace hook; it writes nothing.
    virtual void Status(const char* format, ...) {}
    virtual BOOL AddTopic(CDDETopic* pTopic);
    virtual BOOL CanAdvise(UINT wFmt, const std::string& topic, const std::string& item);
    virtual BOOL OnDisconnect(HCONV hConv, UINT wType, const std::string& item, const std::string& topic) { return TRUE; }
    virtual BOOL AdvStart(HCONV hConv, UINT wFmt, const std::string& topic, const std::string& item)
    {
        return CanAdvise(wFmt, topic, item);
    }

    // The one server of the process, for the callback.
    static HDDEDATA CALLBACK_Server(UINT wType, UINT wFmt, HCONV hConv, HSZ hsz1, HSZ hsz2, HDDEDATA hData,
                                    std::uintptr_t dwData1, std::uintptr_t dwData2);

    DWORD m_dwDDEInstance = 0;
    CDDETopicList m_TopicList;
    BOOL m_bCreated = FALSE;
    std::string m_strServiceName;
    CHSZ m_hszServiceName;
    CDDEConvList m_ConvList;
    CDDEServerSystemTopic m_SystemTopic;
    CDDESystemItem_TopicList m_SystemItemTopics;
    CDDESystemItem_ItemList m_SystemItemSysItems;
    CDDESystemItem_ItemList m_SystemItemItems;
    CDDESystemItem_FormatList m_SystemItemFormats;
    // The topic of the request being answered: the system items that every topic shares
    // answer for it.
    CDDETopic* m_pRequestTopic = nullptr;
    // XTYP_REQUEST or XTYP_ADVREQ while a request is answered, else 0: an advise request wants
    // the item's text as it is, not a new run of what computes it.
    UINT m_wRequestType = 0;

private:
    BOOL DoCallback(UINT wType, UINT wFmt, HCONV hConv, HSZ hszTopic, HSZ hszItem, HDDEDATA hData, HDDEDATA* phReturn);
    HDDEDATA DoWildConnect(HSZ hszTopic);
};
