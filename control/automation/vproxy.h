// One automation object: the members another program calls, the server indices by which it names
// settings, and the event switches. Plain C++ with Shift-JIS texts; the bus side
// (CVProxyFactory) converts at the edge and sends the events this object hands it.
#pragma once

#include <QVariantList>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "control/automation/vproxyvars.h"
#include "platform/wintypes.h"

class CSetting;
class CSettingList;
class CVeloraDoc;
class CVeloraView;
class CVProxy;
class CVProxyScripts;
class CVProxyVariables;

// What automation needs of the application; the application implements it.
class CAutomationHost
{
public:
    virtual ~CAutomationHost() = default;
    virtual CSettingList& GetAutomationSettingList() = 0;
    // The connection frames in frame order.
    virtual std::vector<CVeloraView*> GetConnectionFrames() const = 0;
    // Opens a connection frame with the "Default" setting; the new main window, or null.
    virtual CVeloraView* OpenDefaultConnectionFrame() = 0;
    // The live objects, newest first.
    virtual std::list<CVProxy*>& GetProxyList() = 0;
    // Read and raised whenever an object makes a service or script file name.
    virtual int& GetTempNameCounter() = 0;
    // The last live object went (the lock on the application with it), or the bus went while
    // there was none.
    virtual void OnLastObjectReleased() {}
};

// Where an object's events go (the bus side); nothing is sent without one.
class CVProxyEventSink
{
public:
    virtual ~CVProxyEventSink() = default;
    virtual void SendEvent(CVProxy* pProxy, const char* name, const QVariantList& args) = 0;
};

// Event kinds: the index of each switch plus one.
inline constexpr int VPEVENT_MESSAGE = 1;
inline constexpr int VPEVENT_CTCPMESSAGE = 2;
inline constexpr int VPEVENT_IRC = 3;
inline constexpr int VPEVENT_SCRIPT = 4;
inline constexpr int VPEVENT_NUMERICMESSAGE = 5;
inline constexpr int VPEVENT_VELORA = 6;

// The one exception a member raises: a status array that is not one-dimensional.
inline constexpr int VPERR_TYPE_MISMATCH = 1002;
inline constexpr const char kTypeMismatchText[] = "Type Mismatch in Parameter. Pass a one-dimensional array";

// A status array as a client hands it in: its dimensions, lower bound, element type ('v' any,
// 's' strings, 'i' longs, 'n' shorts) and elements, which go back as they are unless stored.
struct CVariantArray
{
    int nDimensions = 1;
    long nLowerBound = 0;
    char cElementType = 'v';
    QVariantList elements;
};

class CVProxy : public CVProxyRoute
{
public:
    // Builds the index map and joins the head of the host's proxy list.
    explicit CVProxy(CAutomationHost* pHost);
    // Leaves the proxy list; the caller removed the temporary scripts first (FinalRelease).
    ~CVProxy() override;
    CVProxy(const CVProxy&) = delete;
    CVProxy& operator=(const CVProxy&) = delete;

    // Removes the temporary scripts; the object is deleted afterwards.
    void FinalRelease();
    void SetEventSink(CVProxyEventSink* pSink) { m_pSink = pSink; }

    // ---- the server-index map and routing
    BOOL AddServerSetting(CSetting* pSetting);
    BOOL RemoveServerSetting(CSetting* pSetting);
    void BuildServerMap();
    std::string GetServerName(long index) override;
    long FindServerIndex(const std::string& name) override;
    CSetting* FindServerSetting(long index) override;
    BOOL IsConnected(long index) override;
    BOOL FindFrameAndDoc(long index, CVeloraView*& pFrame, CVeloraDoc*& pDoc);
    BOOL ExecuteCommand(long index, const std::string& line);
    // The frames whose setting name equals the name without regard to case, in frame order.
    std::vector<CVeloraView*> FramesOf(const std::string& name) const;
    CAutomationHost* GetHost() const { return m_pHost; }

    // ---- what the variable and script members use of the routing
    CSettingList& GetRouteSettingList() override;
    CVeloraDoc* FindDocument(long index) override;
    CVeloraDoc* FindDocumentExact(long index) override;
    void UpdateMenuBar(long index) override;
    int& GetTempNameCounter() override;
    CVProxyScripts& Scripts() { return *m_pScripts; }

    // ---- event switches (properties 1 to 6): a write stores 1 or 0, a read gives 0
    void SetEventSwitch(int nKind, long value);
    BOOL IsEventOn(int nKind) const { return nKind >= 1 && nKind <= 6 && m_bEvent[nKind - 1] != 0; }

    // ---- events
    // Sends the event when its kind is switched on; the result is always 0.
    int FireEvent(int nKind, const QVariantList& args);
    // VeloraEvent with an array of texts, or of longs (I4; bShort keeps the low 16 bits, I2).
    BOOL FireVeloraEvent(const std::string& setting, const std::string& name, const std::vector<std::string>& values);
    BOOL FireVeloraEvent(const std::string& setting, const std::string& name, const std::vector<int>& values,
                         bool bShort = false);

    // ---- connection and window members
    BOOL GetVersion(std::string& version);
    BOOL Connect(long index);
    long FindServ(const std::string& name);
    void ShowWnd();
    void HideWnd();
    BOOL DisConnect(long index);
    void ShowWndEx(long index);
    void HideWndEx(long index);
    long GetSettingCount();
    BOOL GetSettingAt(long index, std::string& name);
    long SetServdata(const std::string& name, const std::string& server, long port, const std::string& nick,
                     const std::string& password, const std::string& realname, const std::string& mailaddress,
                     short save);
    BOOL IsShowWnd(long index);
    BOOL IsConnect(long index);

    // ---- IRC command members
    BOOL Join(long index, const std::string& channel);
    BOOL PrivMessage(long index, const std::string& target, const std::string& text);
    BOOL NoticeMessage(long index, const std::string& target, const std::string& text);
    BOOL Nick(long index, const std::string& nick);
    BOOL SetAway(long index, const std::string& text);
    BOOL DelAway(long index);
    BOOL Part(long index, const std::string& channel);
    BOOL Ignore(long index, const std::string& mask, BOOL on);
    BOOL Invite(long index, const std::string& nick, const std::string& channel);

    // ---- query members
    BOOL ChannelList(long index, std::string& list);
    BOOL GetServList(std::string& list, long& count);
    BOOL GetChanList(long index, std::string& list, long& count);
    BOOL GetChanUserList(long index, const std::string& channel, std::string& users, long& count);
    BOOL CheckKeyword(long index, long number, std::string& before, std::string& hit, std::string& after);
    long CheckKeyWordCount(long index);
    // nException becomes VPERR_TYPE_MISMATCH for an array that is not one-dimensional.
    BOOL GetVeloraStatus(long index, const std::string& item, long& count, CVariantArray& array, int& nException);
    BOOL GetCStatus(long index, const std::string& item, long& count, CVariantArray& array, int& nException);

    // ---- setting variables (CVProxyVariables)
    BOOL GetVariable(long index, const std::string& name, std::string& value);
    BOOL SetVariable(long index, const std::string& name, const std::string& value);
    BOOL SetVariableEx(long index, const std::string& name, const std::string& value);
    std::string GetVariableEx(long index, const std::string& name);

    // ---- scripts (CVProxyScripts); the Reg* members give back the service they registered
    BOOL RegScriptFunc(long index, const std::string& text, std::string& service);
    BOOL DelScriptFunc(long index, const std::string& service);
    BOOL ExecScript(long index, const std::string& line, std::string& result);
    BOOL DelScript(long index, const std::string& service);
    BOOL RegScriptFile(long index, const std::string& file, std::string& service, short keep);
    BOOL ChkServiceName(long index, const std::string& service);
    BOOL GetServiceName(long index, const std::string& file, std::string& service);
    BOOL GetScriptFile(long index, const std::string& service, std::string& file);
    BOOL RegScript(long index, const std::string& text, std::string& service, BOOL keep);
    BOOL RegScriptEx(long index, long part, long count, const std::string& text, std::string& service, BOOL keep);
    std::string ExecScriptEx(long index, const std::string& line);

    // ---- by-value look-ups
    long FindServEx(const std::string& name);
    std::string GetSettingAtEx(long index);

private:
    BOOL SendIfConnected(long index, const std::string& line);
    void ShowFrames(long index, bool show);

    CAutomationHost* m_pHost;
    CVProxyEventSink* m_pSink = nullptr;
    int m_bEvent[6] = {0, 0, 0, 0, 0, 0};
    // Index text ("1", "2", ...) to setting; null once the setting was deleted. The entry count
    // is the number of indices ever given out.
    std::map<std::string, CSetting*> m_serverMap;
    std::unique_ptr<CVProxyVariables> m_pVariables;
    std::unique_ptr<CVProxyScripts> m_pScripts;
};
