// The program's own DDE service: the execute topics with which other programs join, connect,
// change settings and install scripts, the poke and query topics, and the report topics whose
// hot links tell them what happens in every connection.
#pragma once

#include <deque>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "control/dde/ddeserver.h"
#include "control/dde/myddeclient.h"
#include "platform/wintypes.h"

class CIrcMessageEvent;
class CPrefMessageSink;
class CScriptInstallHost;
class CSetting;
class CSettingList;
class CVeloraDoc;
class CVeloraView;

// What the server needs of the application that keeps the frames and the setting list.
class CDdeServerHost
{
public:
    virtual ~CDdeServerHost() = default;
    virtual CSettingList& GetDdeSettingList() = 0;
    // The connection frames in the order the application keeps them.
    virtual std::vector<CVeloraView*> GetDdeFrames() const = 0;
    // The frame the application's commands address; null when there is none.
    virtual CVeloraView* GetDdeCurrentFrame() const = 0;
    // A new frame for the setting (which becomes current); null when it could not be made.
    virtual CVeloraView* OpenDdeConnection(CSetting* pSetting) = 0;
    virtual void ConnectDdeWithSetting(CSetting* pSetting) = 0;
    // Every automation object learns of a setting appended to the list.
    virtual void AnnounceDdeSetting(CSetting* pSetting) = 0;
    // Where script-set installs started by another program show their dialogs; null: none.
    virtual CScriptInstallHost* GetDdeInstallHost() { return nullptr; }
};

class CMyTopic : public CDDETopic
{
public:
    BOOL Exec(const void* pData, DWORD dwSize) override { return TRUE; }
    virtual void OnTopicIdle() {}
};

class CMyStringItem : public CDDEStringItem
{
public:
    // Keeps the text without an advise post (the answer being made carries it).
    void SetText(const std::string& text) { m_strData = text; }
};

// The advise of a report item fetches the item's text only when it runs (posts are queued): a
// text set while the advise of the one before is still waiting waits behind it, so that none
// is lost.
class CAdviseTextQueue
{
public:
    void Set(CDDEStringItem& item, std::string& data, const std::string& text);

private:
    void SendFront(CDDEStringItem& item, std::string& data);

    std::deque<std::string> m_texts;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class CReportItem : public CDDEStringItem
{
public:
    BOOL CanAdvise(UINT wFmt) override;
    void SetData(const std::string& text) override { m_queue.Set(*this, m_strData, text); }
    void ReportMessage(const std::string& setting, const std::string& ownNick, const CIrcMessageEvent& message);

    int m_bAdvised = 0;
    // The window placement of EVENT_MOVE and EVENT_SIZE: left, top, right, bottom, show state.
    int m_nLeft = 0;
    int m_nTop = 0;
    int m_nRight = 0;
    int m_nBottom = 0;
    int m_nShowCmd = 0;
    std::string m_strValue1;
    std::string m_strValue2;
    std::string m_strValue3;
    std::string m_strValue4;

private:
    CAdviseTextQueue m_queue;
};

class CReportMsgTopic : public CDDETopic
{
public:
    BOOL CanAdvise(UINT wFmt, const std::string& item) override;
};

// An item of REPORT_SCRIPT's own list, made by the advise start of one conversation.
class CReportScriptItem : public CDDEStringItem
{
public:
    void SetData(const std::string& text) override { m_queue.Set(*this, m_strData, text); }

    HCONV m_hConv = nullptr;

private:
    CAdviseTextQueue m_queue;
};

class CReportScriptTopic : public CDDETopic
{
public:
    ~CReportScriptTopic() override;
    CDDEItem* FindItem(const std::string& item) override;
    BOOL CanAdvise(UINT wFmt, const std::string& item) override;
    // Joins the topic's own list, which owns it.
    BOOL AddOwnItem(CDDEItem* pItem);
    // The items of a conversation that ended go with it.
    void RemoveOwnItem(CDDEItem* pItem);

    std::vector<CDDEItem*> m_OwnItems;
};

// A function script of another program: its first line names the service and the functions to
// run ("svc.f1,f2", each function once); the text after that line is the script.
struct CFunctionScript
{
    std::string service;
    CStringList names;
    std::string script;
};
CFunctionScript ParseFunctionScript(const std::string& text);

// The REPORT_SCRIPT event names; -1 for any other name.
int EventCodeFromName(const std::string& name);

class CMyServer : public CDDEServer
{
public:
    explicit CMyServer(CDdeServerHost* pHost);
    ~CMyServer() override;

    BOOL OnCreate() override;
    BOOL Exec(const std::string& topic, const void* pData, DWORD dwSize) override;
    BOOL Request(UINT wFmt, const std::string& topic, const std::string& item, const void** ppData,
                 DWORD* pdwSize) override;
    BOOL Poke(UINT wFmt, const std::string& topic, const std::string& item, const void* pData,
              DWORD dwSize) override;
    BOOL AdvStart(HCONV hConv, UINT wFmt, const std::string& topic, const std::string& item) override;
    BOOL OnDisconnect(HCONV hConv, UINT wType, const std::string& item, const std::string& topic) override;

    // Frame walks: by exact setting name, or the first open frame with bAny.
    BOOL FindFrame(const std::string& setting, CVeloraView*& pFrame, BOOL bAny = FALSE);
    BOOL FindFrameEx(const std::string& host, CVeloraView*& pFrame, BOOL bAny = FALSE);
    // Every open frame whose setting name equals the name exactly, in walk order.
    std::vector<CVeloraView*> FramesOfSetting(const std::string& setting);

    // Execute topics.
    void ParseServerData(const std::string& text, BOOL bServerCommand);
    BOOL ReadServerFile(const std::string& path);
    BOOL ReadSetFile(const std::string& path, std::string& text);
    void ExecJoin(const std::string& text);
    void ExecSend(const std::string& text);
    void ExecConnect(const std::string& text);
    void ExecConnect2(const std::string& text);
    void ExecDisconnect(const std::string& text);
    void ExecSet(const std::string& text);
    void ExecOpenFile(const std::string& text);
    void ExecOpenVel(const std::string& text);
    void ExecOpenVsl(const std::string& text);
    void ExecOpenVsf(const std::string& text);
    // The frame is known as "DDE_CONNECTED" with the server, port and (when given) channel text,
    // through a temporary copy of its setting: the stored one keeps its name and values.
    void RelabelFrame(CVeloraView* pFrame, const std::string& server, int nPort, const std::string* pChannel);
    // The message boxes of the execute topics (null: real ones); tests answer them.
    CPrefMessageSink* m_pMessageSink = nullptr;

    // Poke and query topics.
    static BOOL SplitFields(const std::string& text, CStringList& fields);
    BOOL PokeServerData(const std::string& text);
    BOOL PokeServerPassword(const std::string& text);
    BOOL RegisterScriptFunc(const std::string& setting, std::string& service, const std::string& script);
    void RemoveScriptFunc(const std::string& setting, const std::string& service);
    // /ddereqresult: the query topic's script item takes the text.
    void SetScriptResult(const std::string& text);
    // The QUERY_SCRIPT request's run of the client's script in the frames of its setting.
    // False when a frame or document it ran in went while the script ran.
    bool RunScriptRequest(const std::string& item);

    // Report topics.
    BOOL DispatchScriptReport(int nIndex);
    // The advised report item of that name (EVENT_JOIN ... MSGALL), or null.
    CReportItem* FindReportItem(const std::string& name);
    // /ddeadvresult: the result of the registration being dispatched.
    void SetAdviseResult(const std::string& text) { m_strAdviseResult = text; }
    // The frame's walk after an event: every registration of the code and the exact setting name.
    void DispatchScriptReports(int nCode, const std::string& setting);
    // A client's registrations, their functions and the items it made go when it leaves.
    void DropConversationReports(HCONV hConv);

    CDdeServerHost* m_pHost;
    int m_nServiceCounter = 0;
    CDDEStringItem* m_pReportItem = nullptr;
    std::string m_strPendingTitle;
    std::string m_strPendingTarget;
    std::string m_strPendingServer;
    std::string m_strPendingPort;
    std::string m_strPendingChannel;
    std::string m_strPendingCommand;
    std::list<std::unique_ptr<CDdeScriptReport>> m_lstScriptReports;
    std::string m_strAdviseResult;
    // Kind M registrations whose functions a document took (to be removed with them).
    std::vector<const CDdeScriptReport*> m_FunctionReports;
    // The registrations being dispatched: a nested event of the same one does not run it again.
    std::vector<const CDdeScriptReport*> m_DispatchingReports;

    // The topics, in the order of the topic list after System.
    CMyTopic m_topicData;
    CMyTopic m_topicJoin;
    CMyTopic m_topicOpenVel;
    CMyTopic m_topicOpenVsl;
    CMyTopic m_topicOpenVsf;
    CMyTopic m_topicConnect;
    CMyTopic m_topicSet;
    CMyTopic m_topicOpenFile;
    CMyTopic m_topicSend;
    CMyTopic m_topicConnect2;
    CMyTopic m_topicDisconnect;
    CMyTopic m_topicSetServData;
    CMyTopic m_topicSetServDataPass;
    CMyTopic m_topicSettingList;
    CMyTopic m_topicVeloraInfo;
    CMyTopic m_topicServerList;
    CMyTopic m_topicUserInfo;
    CMyTopic m_topicIrcInfo;
    CMyTopic m_topicGetInfo;
    CMyTopic m_topicScript;
    CMyTopic m_topicIrcEvent;
    CMyTopic m_topicEvent;
    CReportMsgTopic m_topicMessage;
    CReportScriptTopic m_topicReportScript;

    // The poke and query items.
    CMyStringItem m_itemSet;
    CMyStringItem m_itemPassword;
    CMyStringItem m_itemSettingList;
    CMyStringItem m_itemVersion;
    CMyStringItem m_itemServerList;
    CMyStringItem m_itemUser;
    CMyStringItem m_itemChannel;
    CMyStringItem m_itemUsr;
    CMyStringItem m_itemChanUsr;
    CMyStringItem m_itemGet;
    CMyStringItem m_itemScript;
    bool m_bScriptItemAdded = false;

    // The report items.
    CReportItem m_itemEventJoin;
    CReportItem m_itemEventPart;
    CReportItem m_itemEventNick;
    CReportItem m_itemEventWhois;
    CReportItem m_itemEventWho;
    CReportItem m_itemEventTopic;
    CReportItem m_itemEventQuit;
    CReportItem m_itemEventMode;
    CReportItem m_itemEventKick;
    CReportItem m_itemEventMove;
    CReportItem m_itemEventSize;
    CReportItem m_itemEventKey;
    CReportItem m_itemMsgAll;
};
