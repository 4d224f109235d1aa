// The document of one connection frame: what one connection knows. It runs without widgets: it
// reaches its frame through CDocFrame and tells its views through hints.
#pragma once

#include <QObject>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "document/channellist.h"
#include "document/displayline.h"
#include "document/docframe.h"
#include "document/hitlist.h"
#include "document/urllist.h"
#include "document/viewhint.h"
#include "irc/ircuser.h"
#include "irc/wirebytes.h"
#include "platform/wintypes.h"
#include "res/commandids.h"
#include "script/tables/scriptaccesstable.h"
#include "script/tables/scriptarraytable.h"
#include "script/tables/scriptevent.h"
#include "script/scripthost.h"
#include "script/tables/scriptfunction.h"
#include "script/install/httpfetch.h"
#include "script/tables/scriptpopup.h"
#include "script/tables/scriptrandom.h"
#include "script/tables/scripttimer.h"
#include "script/tables/scriptvartable.h"

class CDccEventRecord;
class CIrcEvent;
class CExternalReport;
class CIrcCtcpEvent;
class CIrcErrorEvent;
class CIrcInviteEvent;
class CIrcIsonEvent;
class CIrcJoinEvent;
class CIrcKickEvent;
class CIrcMessageEvent;
class CIrcModeEvent;
class CIrcNamesEvent;
class CIrcNickEvent;
class CIrcNumericEvent;
class CIrcPartEvent;
class CIrcQuitEvent;
class CIrcReplyTextEvent;
class CIrcSession;
class CIrcTopicEvent;
class CSetting;
class CSoundSink;

inline constexpr int DOCSTATE_DISCONNECTED = 0;
inline constexpr int DOCSTATE_CONNECTING = 1;
inline constexpr int DOCSTATE_CONNECTED = 2;     // TCP link up, registration sent
inline constexpr int DOCSTATE_RECONNECT_WAIT = 3;

// How a command reaches OnCmdMsg: carried out, or asked whether it is enabled.
inline constexpr int CN_COMMAND = 0;
inline constexpr int CN_UPDATE_COMMAND_UI = -1;

// The answer to an update of a menu command: enabled or not and, when given, its new text.
struct CCommandState
{
    void Enable(BOOL bOn = TRUE) { bEnabled = bOn; }
    void SetText(const std::string& text)
    {
        strText = text;
        bHasText = TRUE;
    }
    BOOL bEnabled = FALSE;
    BOOL bHasText = FALSE;
    std::string strText;
};

// The longest title kept, in bytes, before "..." is appended.
inline constexpr std::size_t kMaxTitleBytes = 400;

class CVeloraDoc : public QObject, public CScriptHost, private CHttpQuestions
{
    Q_OBJECT
public:
    explicit CVeloraDoc(CDocFrame* pFrame);
    ~CVeloraDoc() override;
    CVeloraDoc(const CVeloraDoc&) = delete;
    CVeloraDoc& operator=(const CVeloraDoc&) = delete;

    // Completes the document once its frame exists: the title and the session.
    BOOL OnNewDocument();

    CDocFrame* GetMainFrame() const { return m_pFrame; }
    // The frame's setting now: a frame that takes another setting changes the document at once.
    CSetting* GetSettings() const;
    int GetConnectionState() const { return m_nState; }
    // Writes the state's console line and the title; a state outside 0 to 3 is refused.
    void SetConnectionState(int nState);
    BOOL HasSession() const { return m_pSession != nullptr; }
    const CIrcSession* GetSession() const { return m_pSession; }
    // The link to the server is up; IsOnline: and the registration went out on it.
    bool IsLinkUp() const;
    bool IsOnline() const;
    // Cuts the link without a word to the server.
    void Disconnect();
    // The own nick and channels of the last quit are not taken over by the next connect.
    void ForgetRejoin()
    {
        m_strQuitNick.clear();
        m_rejoinChannels.clear();
    }
    const std::string& GetQuitNick() const { return m_strQuitNick; }
    const CStringList& GetRejoinChannels() const { return m_rejoinChannels; }
    void SetRejoinForTest(const std::string& nick, const CStringList& channels)
    {
        m_strQuitNick = nick;
        m_rejoinChannels = channels;
    }
    // The line-end and encoding switches of a DCC chat window, for the chat of that name.
    void SetDccChatOptions(const std::string& name, BOOL bLfOnly, BOOL bRawReceive, BOOL bRawSend);
    // The call offers of the session; nothing without one.
    void OfferIPhone(const std::string& nick, int nPhase);
    void OfferNetMeeting(const std::string& nick, int nPhase);
    CChannel* GetCurrentChannel() const { return m_pCurrentChannel; }
    // The windows; opened, closed and renumbered only through the document.
    const CChannelList& GetChannels() const { return m_channels; }
    // Builds window states no event sequence reaches; the document's hints are not sent.
    CChannelList& GetChannelsForTest() { return m_channels; }
    void SetCurrentChannelForTest(CChannel* pChannel) { m_pCurrentChannel = pChannel; }
    // The own nick as the server knows it; empty before the registration.
    const std::string& GetNick() const { return m_strNick; }
    void SetNick(const std::string& nick) { m_strNick = nick; }
    // The parameter classes of CHANMODES that take a list.
    const std::string& GetChanModesList() const { return m_strChanModesList; }
    // An ISON of the notify list went out and its reply is not in yet.
    bool IsIsonPending() const { return m_bIsonPending != 0; }
    std::string GetCurrentChannelName() const;

    // The title of the frame: the current window with its modes and topic, or the state.
    void UpdateTitle();
    const std::string& GetTitle() const { return m_strTitle; }

    // Every shown line goes through AddLine: to its window when that is open, else (and for
    // the console) to the console. Nick-change lines without an open window are dropped.
    void AddLine(CDisplayLine& line);
    void AddConsoleLine(const std::string& text) override;
    void AddLineToTarget(const std::string& target, const std::string& text, int nEmphasis);
    // With the target's channel alias resolved.
    void EchoToTarget(const std::string& target, const std::string& text) override;

    // Asked before the frame closes: TRUE lets it close.
    BOOL SaveModified();

    // Views. The broadcast is synchronous; a view added or removed by a receiver takes effect
    // at once for the views not yet called, and a removed one is not called any more.
    void AddView(CDocView* pView);
    void RemoveView(CDocView* pView);
    void UpdateAllViews(const CViewHint& hint);
    template <int Code> void UpdateAllViews() { UpdateAllViews(CViewHint::Make<Code>()); }
    template <int Code> void UpdateAllViews(HintObjectOf<Code> object) { UpdateAllViews(CViewHint::Make<Code>(object)); }
    void RefreshAllViews() { UpdateAllViews<VH_REFRESH>(); }
    // The registered views, in broadcast order.
    std::vector<CDocView*> GetViews() const;
    // A text window scrolled: the input view mirrors the current window's freeze state. The
    // current window.
    CChannel* NotifyTextPositionChanged(CChannel* pChannel);

    // DDE and automation; a do-nothing report until one is installed (null restores it).
    CExternalReport& GetExternalReport() const { return *m_pReport; }
    void SetExternalReport(CExternalReport* pReport);

    // Windows.
    CChannel* GetConsoleChannel();
    CChannel* OpenChannelWindow(const std::string& name, const std::string& rawName, int bActivate);
    // The lines of the CHANGECHANNEL handlers may close the document: false when it went.
    bool SetCurrentChannel(CChannel* pChannel);
    // Drops the inactive windows and closes up the numbers of the others.
    void RenumberChannels();
    // Wheel steps: n > 0 goes back n windows, n < 0 forward.
    void StepChannels(int n);
    void NextChannel();
    void PrevChannel();
    // The window of that name becomes current; without one the session joins the name.
    // False, as for SetCurrentChannel, when the document went.
    bool SwitchToChannel(const std::string& name);
    bool JoinConsole();
    // The spin control beside the input line: 0 or less goes back, more goes on; always 0.
    LRESULT OnChannelSpin(int iDelta);
    // Ctrl+digit: the active window of that number becomes current.
    void OnChannelCommand(UINT nID);
    // The URL menu commands are the document's (TRUE, handled); FALSE for every other command.
    // A probe for a handler (pHandlerInfo not null) is passed on.
    BOOL OnCmdMsg(UINT nID, int nCode, CCommandState* pState, void* pHandlerInfo);
    // The send dialog asks for the nick and the file.
    void OnSendFile();
    void ToggleAutoJoin();
    void UpdateAutoJoinUI(CCommandState& state);
    void ResolveChannelAlias(std::string& name) const;
    void GetDisplayName(std::string& name) const;
    bool SetChannelIconIndex(const std::string& name, int index);
    bool SetChannelIconPath(const std::string& name, const std::string& path);
    void GetChannelColumnText(const std::string& name, std::string& text) const override;
    bool SetChannelColumnText(const std::string& name, const std::string& text) override;
    // Another nick when the server refused the wanted one; false when there is none.
    bool MakeAlternativeNick(std::string& nick) const;
    // The channel of the last INVITE, proposed once by the join command.
    const std::string& GetInvitedChannel() const { return m_strInvitedChannel; }
    void ForgetInvitedChannel() { m_strInvitedChannel.clear(); }

    // The user table.
    void GetUserNick(const std::string& nick, std::string& text) const { m_users.GetDisplayNick(nick, text); }
    void GetUserRealName(const std::string& nick, std::string& text) const override { m_users.GetRealName(nick, text); }
    void GetUserId(const std::string& nick, std::string& text) const override { m_users.GetUserId(nick, text); }
    void GetUserHost(const std::string& nick, std::string& text) const override { m_users.GetHost(nick, text); }
    bool SetUserAddressIfEmpty(const std::string& nick, const std::string& text)
    {
        return m_users.SetAddressIfEmpty(nick, text);
    }
    bool SetUserRealNameIfEmpty(const std::string& nick, const std::string& text)
    {
        return m_users.SetRealNameIfEmpty(nick, text);
    }
    bool SetUserIconIndex(const std::string& nick, int index) { return m_users.SetIconIndex(nick, index); }
    bool SetUserIconPath(const std::string& nick, const std::string& path) { return m_users.SetIconPath(nick, path); }
    void GetUserComment(const std::string& nick, std::string& text) const override { m_users.GetUserComment(nick, text); }
    bool SetUserComment(const std::string& nick, const std::string& text) override { return m_users.SetUserComment(nick, text); }
    void GetUserServer(const std::string& nick, std::string& text) const { m_users.GetServer(nick, text); }
    bool SetUserServerIfEmpty(const std::string& nick, const std::string& text)
    {
        return m_users.SetServerIfEmpty(nick, text);
    }
    CIrcUserTable& GetUserMap() { return m_users; }

    // Keyword hits and caught URLs.
    int GetHitCount() const { return m_hits.GetCount(); }
    CHitRecord* GetHit(int i) const { return m_hits.GetAt(i); }
    void RemoveHit(int i);
    // Takes ownership.
    void AddHit(CHitRecord* pHit) { m_hits.Add(pHit); }
    int GetUrlCount() const { return m_urls.GetCount(); }
    CUrlEntry* GetUrlEntry(int i) const { return m_urls.GetAt(i); }
    std::string GetUrlText(int i) const { return m_urls.GetUrlAt(i); }
    const CUrlList& GetUrlList() const { return m_urls; }
    // The URLs of the frame's URL menu, entry i behind command ID_URL_MENU_FIRST + i.
    const CStringList& GetUrlMenu() const { return m_urlMenu; }
    void SetUrlMenu(CStringList urls) { m_urlMenu = std::move(urls); }
    void RemoveUrl(int i);
    CUrlEntry* AddUrl(const std::string& url);
    // 1: a new hit arrived; 0: the hits were seen.
    void UpdateHitViews(int nValue) { UpdateAllViews<VH_HITS_CHANGED>(nValue); }
    // A message from someone else that holds a keyword is reported and kept; true on a hit.
    bool CheckKeywords(CIrcMessageEvent* pEvent, CSetting* pSetting);
    // Keeps (and may open) the URLs of the message; always false.
    bool CatchUrls(CIrcMessageEvent* pEvent, CSetting* pSetting);
    // The URL list as an HTML file: a path asked for, or the automatic one in the URL log
    // folder (a name already there gets "-2", "-3" ...). Nothing for an empty list.
    void SaveUrlLog(BOOL bAsk);
    // Where the notification sounds go; null: silent.
    CSoundSink* GetSoundSink() const { return m_pFrame ? m_pFrame->GetSoundSink() : nullptr; }

    // Running command lines: each entry point builds a context of its own for the current
    // window, sets the jump counter to 0 and runs the line; the interpreter's status.
    int ExecuteCommandEx(const std::string& line, const CStringArray& args, const std::string& service) override;
    int ExecuteCommand(const std::string& line, const std::string& service) override;
    int ExecuteLine(const std::string& line);
    int ExecuteLineEx(const std::string& line, const CStringArray& args);
    // For a popup command of a text window (kind as CCommandContext::PrepareForView takes it).
    int ExecuteWithArgs(const std::string& line, const CStringArray& args, const std::string& service,
                        void* textControl, int kind);
    int EvaluateText(const std::string& text, std::string& expanded, CRawTokens& rawTokens, CTokenValues& values,
                     const std::string& service) override;

    // What the interpreter uses of the document.
    CScriptFunctionTable& GetFunctionTable() override { return m_functions; }
    CScriptVarTable& GetVarTable() override { return m_vars; }
    CScriptEventTable& GetEventTable() { return m_events; }
    CScriptArrayTable& GetArrayTable() override { return m_arrays; }
    CScriptObjectMaps& GetObjectMaps() override { return m_objectMaps; }
    std::map<std::string, std::string>& GetReturnValues() override { return m_returnValues; }
    int GetJumpCount() const override { return m_nJumpCount; }
    void SetJumpCount(int count) override { m_nJumpCount = count; }
    int GetScriptErrorSwitch() const override { return m_bScriptErrors; }
    void SetScriptErrorSwitch(int on) override { m_bScriptErrors = on; }
    CScriptTimerWnd* GetScriptTimerWnd() override { return m_pTimerWnd.get(); }
    CHttpRequestWnd* GetHttpRequestWnd() override { return m_pHttpRequestWnd.get(); }
    CScriptDdeClient* GetDdeClient() override { return m_pDdeClient; }
    // The program's DDE client for the scripts; null leaves them without one.
    void SetDdeClient(CScriptDdeClient* pClient) { m_pDdeClient = pClient; }
    void FireComResult(const std::string& setting, const std::string& service, const std::string& function,
                       const std::string& value) override;
    CScriptPopupTable* GetPopupTable(int kind) override;
    CScriptRandom& GetRandom() override { return m_random; }
    BOOL TrackPopupMenu(const CUserPopupMenu& menu, int x, int y, void* owner, CPopupChoice& choice) override;
    // Makes the script timer window when there is none (a new document, a session starting).
    void CreateScriptTimerWnd();
    CIrcSession* GetSession() override { return m_pSession; }
    CSetting* GetSettings() override { return static_cast<const CVeloraDoc*>(this)->GetSettings(); }
    std::string GetCurrentChannelName() override { return static_cast<const CVeloraDoc*>(this)->GetCurrentChannelName(); }
    void JoinChannels(const std::string& channels, const std::string& keys) override;
    void PartChannels(const std::string& channels, const std::string& message) override;
    void SendNick(const std::string& nick) override;
    void SendQuit(const std::string& message) override;
    void SendList(const std::string& channels, const std::string& server) override;
    void SendAway(const std::string& message) override;
    void SendNamesList(const std::string& channels) override;
    void SendInvite(const std::string& nick, const std::string& channel) override;
    void SendKick(const std::string& channel, const std::string& nick, const std::string& comment) override;
    void SendMode(const std::string& target, const std::string& modes) override;
    // An empty mode text asks the server for the channel's modes; nothing for a null channel.
    void SendChannelMode(const CChannel* pChannel, const std::string& modes);
    // Sets the channel's topic (an empty text clears it); nothing for a null channel.
    void SendChannelTopic(const CChannel* pChannel, const std::string& topic);
    void SendTopic(const std::string& channel, const std::string& topic) override;
    void SendTextToTargets(const std::string& targets, const std::string& text, BOOL bNotice) override;
    void SendNotice(const std::string& targets, const std::string& text) override;
    void SetIgnoreMasks(BOOL bAdd, const CStringArray& masks) override;
    void RestartNotify() override;
    CScriptHost* OpenNewConnection() override;
    BOOL ForceDisconnect() override;
    std::time_t GetLocalTime() override;
    // Null: the system clock.
    void SetClock(std::function<std::time_t()> clock) { m_clock = std::move(clock); }
    // A warning beep and an "ERROR: " console line.
    void ShowError(const std::string& text);
    // The name as the server sent it, else the name as the session encodes it; empty for a
    // null channel.
    CWireBytes GetWireChannelName(const CChannel* pChannel) const;
    // Runs each line with the service at the same place; 0 (nothing run) when the lists are
    // empty or differ in length. Both lists are empty afterwards. A line that closes the
    // document ends the run there, with nothing of the document touched.
    int ExecuteCommandLists(CStringList& lines, CStringList& services);
    void EditChannelProperties(const std::string& channel) override;
    void OpenUrlInBrowser(const std::string& url) override;
    BOOL PostPasteCommand() override;
    void CopyTextControl(void* control, int kind, BOOL all) override;
    // The frame's event hub calls one handler per event code.
    void OnNickChange(CIrcNickEvent* pEvent, CSetting* pSetting);
    void OnJoin(CIrcJoinEvent* pEvent, CSetting* pSetting);
    void OnMessage(CIrcMessageEvent* pEvent, CSetting* pSetting);
    void OnTopic(CIrcTopicEvent* pEvent);
    void OnNames(CIrcNamesEvent* pEvent, CSetting* pSetting);
    void OnPart(CIrcPartEvent* pEvent, CSetting* pSetting);
    // The own nick's QUIT (also made up by the frame when a link ends): the session is cut and
    // the state goes to 0.
    void OnQuit(CIrcQuitEvent* pEvent, CSetting* pSetting);
    void OnMode(CIrcModeEvent* pEvent);
    void OnServerError(CIrcErrorEvent* pEvent);
    void OnKick(CIrcKickEvent* pEvent, CSetting* pSetting);
    void OnInvite(CIrcInviteEvent* pEvent, CSetting* pSetting);
    void OnIsonReply(CIrcIsonEvent* pEvent, CSetting* pSetting);
    void OnCtcp(CIrcCtcpEvent* pEvent);
    void OnCtcpReply(CIrcCtcpEvent* pEvent);
    void OnRaw(CIrcNumericEvent* pEvent);
    void ShowNumericInChannel(CIrcReplyTextEvent* pEvent);
    void OnDccSendBegin(CDccEventRecord* pEvent);
    void OnDccSendEnd(CDccEventRecord* pEvent);
    void OnDccReceiveBegin(CDccEventRecord* pEvent);
    void OnDccReceiveEnd(CDccEventRecord* pEvent);
    // The link is up (registration sent).
    void OnConnect();
    // 0 when the session took the connect; -1 without a session.
    int ConnectServer(const std::string& host, int port, const std::string& nick, const std::string& userName,
                      const std::string& realName, const std::string& password) override;
    void SendIson();
    // The first own nick after connecting: rejoin, auto-join, notify.
    void OnRegistered(CIrcNickEvent* pEvent, CSetting* pSetting);
    void StartNotify();
    void OnNotifyResult(CIrcIsonEvent* pEvent, CSetting* pSetting);
    void SendNames(const std::string& channel);
    static void WarningBeep();
    // False when the document went while the handlers ran.
    bool RaiseTextEvent(CIrcMessageEvent* pEvent);
    bool NotifyDdeMessage(CIrcMessageEvent* pEvent);
    // The typed line goes to the INPUTHOOK handlers of the current window: TRUE when there are
    // any (the line is theirs and is not sent).
    BOOL RaiseInputHook(const std::string& line);
    // After every entered line.
    void RaiseInputEvent(const std::string& line);

    // The script list of the connection and its files.
    BOOL AddScript(const std::string& path) override;
    BOOL EnableScript(const std::string& name) override;
    BOOL DisableScript(const std::string& name) override;
    BOOL UnloadScript(const std::string& name) override;
    BOOL IsScriptEnabled(const std::string& name) const;
    BOOL RemoveScript(const std::string& name) override;
    BOOL ClearScriptTables();
    BOOL ReadScriptNames();
    BOOL LoadAllScripts();
    BOOL LoadScriptFile(const std::string& path);
    BOOL LoadGlobalScript(const std::string& path);
    // The setting's lists copied and every script loaded anew.
    void ReloadScripts();
    void SaveScriptVariables();
    // Service, full path and "on"/"off" of the listed scripts, index for index.
    const CStringList& GetScriptServices() const { return m_scriptServices; }
    const CStringList& GetScriptFiles() const { return m_scriptFiles; }
    const CStringList& GetScriptStates() const { return m_scriptStates; }
    // Lists that need not match in length, as a broken setting gives them.
    void SetScriptListsForTest(const CStringList& files, const CStringList& states)
    {
        m_scriptFiles = files;
        m_scriptStates = states;
    }
    // The own nick as the server knows it, else the one asked for.
    std::string GetOwnNick() const override;
    // A script event without nick, text or groups (ICONIC, NICONIC); false when the document
    // went while its lines ran.
    bool RaiseScriptEvent(const std::string& name);

    // What the $-library reads of the document and its frame (docdollar.cpp).
    void GetScriptWindows(std::vector<CScriptWindowInfo>& windows) override;
    CScriptAccessTable& GetAccessTable() override { return m_access; }
    void GetScriptLists(CStringList& services, CStringList& files, CStringList& states) override;
    bool HasMainFrame() override { return m_pFrame != nullptr; }
    bool IsFrameIconic() override;
    bool IsFrameActive() override;
    bool GetInputText(std::string& text) override;
    bool GetMainSelection(std::string& text) override;
    bool GetSubSelection(std::string& text) override;
    bool GetSelectedNames(bool channels, CStringList& names) override;
    void GetCurrentLogFile(std::string& text) override;
    std::string GetDdeServiceName() override;
    const CSettingList* GetSettingList() override;
    bool AskText(const std::string& prompt, const std::string& initial, bool imeOff, std::string& text) override;
    std::string ScriptFileDlg(const std::string& title) override;
    std::string ScriptDirDlg() override;
    std::string ScriptMsgBox(const std::string& text, int type) override;
    CScriptHostLookUp& GetHostLookUp() override { return m_hostLookUp; }
    // The window, sound and setting calls of the script commands (docdollar.cpp).
    bool SetInputText(const std::string& text) override;
    void IconifyFrame() override;
    void RestoreFrame() override;
    void ActivateFrame() override;
    void StartFlashingAlways() override;
    void StopFlashing() override;
    void SetBackgroundPicture(int where, const std::string& channel, const std::string& file) override;
    int SetUserIcon(const std::string& nick, const std::string& file) override;
    int SetChannelIcon(const std::string& channel, const std::string& file) override;
    int ResetUserIcon(const std::string& nick) override;
    int ResetChannelIcon(const std::string& channel) override;
    void PlaySoundFile(const std::string& file) override;
    void SendSettingHint(int hint) override;
    bool UpdateMenuVisibility() override;
    bool SetUseDccResume(int on) override;

private:
    CUrlList m_urls;
    // The URLs of the frame's URL menu, entry i behind command ID_URL_MENU_FIRST + i.
    CStringList m_urlMenu;
    CScriptHostLookUp m_hostLookUp;

    std::string m_strNick;
    CChannelList m_channels;
    CChannel* m_pCurrentChannel = nullptr;
    // Own nick kept from the last quit, and the channels to rejoin; a frame that takes another
    // setting forgets both.
    std::string m_strQuitNick;
    CStringList m_rejoinChannels;
    CScriptFunctionTable m_functions;
    CScriptEventTable m_events;
    CScriptAccessTable m_access;
    CScriptVarTable m_vars;
    CScriptArrayTable m_arrays;
    int m_nJumpCount = 0;
    // The listed script files: service, full path and "on"/"off", index for index.
    CStringList m_scriptServices;
    CStringList m_scriptFiles;
    CStringList m_scriptStates;
    // Upper-cased names of the services whose variables the variable table holds: only their
    // files get their /Var block written back.
    std::set<std::string> m_loadedScripts;
    int m_bScriptErrors = 1;
    std::map<std::string, std::string> m_returnValues;
    CScriptObjectMaps m_objectMaps;
    CScriptPopupTable m_popups[3]; // main, user, channel
    CScriptRandom m_random;
    std::unique_ptr<CScriptTimerWnd> m_pTimerWnd;
    std::unique_ptr<CHttpRequestWnd> m_pHttpRequestWnd;
    CScriptDdeClient* m_pDdeClient = nullptr;
    CIrcUserTable m_users;
    CHitList m_hits; // the document deletes the records
    int m_bIsonPending = 0;
    int m_nState = DOCSTATE_DISCONNECTED;
    std::string m_strInvitedChannel;
    // The parameter classes of the server's CHANMODES (005): list, always, set-only; empty
    // until the server names them.
    std::string m_strChanModesList;
    std::string m_strChanModesAlways;
    std::string m_strChanModesSet;
    // The local time of the script commands; tests set one.
    std::function<std::time_t()> m_clock;

    CIrcSession* m_pSession = nullptr;
    // The fetches' questions go to the frame.
    void AskYesNo(const std::string& text, std::function<void(bool)> answer) override;
    // One declaration of a script's type-library section: the object gets its members.
    void LoadTypeLibraryLine(const std::string& service, const std::string& scriptPath, const CStringArray& fields);
    std::string GetStateText() const;
    // Sets nothing: groups from nick and address, the event fired with the text and target,
    // the returned lines run. Each step may show a dialog or wait and the document go
    // meanwhile: false then, and nothing of it may be touched.
    bool FireScriptEvent(const std::string& word, const std::string& nick, const std::string& address,
                         const std::string& text, const std::string& target);
    // The same for a handler that goes on with the frame's setting: a setting deleted
    // meanwhile becomes null.
    bool FireScriptEvent(const std::string& word, const std::string& nick, const std::string& address,
                         const std::string& text, const std::string& target, CSetting*& pSetting);
    // Runs the lines as ExecuteCommandLists does; false when the document went meanwhile.
    bool RunEventLines(CStringList& lines, CStringList& services);
    void SetUserVariables(const CIrcEvent& event);
    // The event variables cleared, then $nick, $chan, the sender's address and $event set.
    void SetEventVariables(const CIrcEvent& event, const char* word, const std::string& nick,
                           const std::string& channel);
    int FindScriptIndex(const std::string& name) const;
    void RaiseDccEvent(CDccEventRecord* pEvent, const char* word, bool withAddress);
    bool IsPollReply(const std::string& replyText) const;
    void ApplyModeLetters(CChannel* pChannel, const std::string& modeText, std::string& word, std::string& opText,
                          std::string& voiceText);

    // Each registration has its own number, so a view removed during a broadcast is told apart
    // from one added later at the same address.
    struct ViewEntry
    {
        CDocView* pView;
        unsigned long long nId;
    };

    CDocFrame* m_pFrame;
    std::vector<ViewEntry> m_views;
    unsigned long long m_nNextViewId = 0;
    CExternalReport* m_pReport;
    std::string m_strTitle;
    // The poll that waits: its replies still to come, the nicks it asked, what came so far.
    int m_nIsonReplies = 0;
    CStringList m_isonAsked;
    std::string m_strIsonReplies;
};
