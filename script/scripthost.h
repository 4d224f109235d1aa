// What the interpreter uses of the document whose lines it runs: its script tables, its
// console, its connection and the windows and dialogs behind it. The document implements it;
// the interpreter never reaches a window or the application in any other way.
#pragma once

#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/wintypes.h"
#include "script/scriptevalhost.h"
#include "script/com/scriptobjectmap.h"

class CIrcSession;
class CSetting;
class CScriptAccessTable;
class CScriptArrayTable;
class CSettingList;
class CScriptFunctionTable;
class CScriptVarTable;
class CScriptPopupTable;
class CScriptRandom;
class CScriptTimerWnd;
class CUserPopupMenu;
struct CPopupChoice;

// Where /setback and /resetback put a picture.
inline constexpr int SCRIPT_BACK_ALL = 0;     // every channel window and the sub window
inline constexpr int SCRIPT_BACK_CHANNELS = 1; // every channel window
inline constexpr int SCRIPT_BACK_SUB = 2;      // the sub window
inline constexpr int SCRIPT_BACK_CHANNEL = 3;  // the window of one channel

// One window of the document as the $-functions see it (a copy: a dialog or a nested run may
// change the list meanwhile).
struct CScriptWindowInfo
{
    std::string name; // as on the network
    int number = 0;   // 0 to 19
    bool active = false;
    CStringList members; // channels: operators with a leading "@"
};

// The host-name look-ups of the $-functions; empty functions use the system's resolver. A
// look-up runs on a thread of its own and is waited for waitMs at most.
struct CScriptHostLookUp
{
    std::function<bool(const std::string& host, std::string& dotted)> byName;
    std::function<bool(const std::string& dotted, std::string& host)> byAddress;
    int waitMs = 3000;
    // The reverse name of the connection's own address, kept per connection.
    const void* cachedSession = nullptr;
    DWORD cachedAddress = 0;
    std::string cachedHost;
};

// What a script's message box of the type answers when it is closed without a button.
inline std::string ClosedMessageBoxAnswer(int type) { return type == 2 ? "no" : type == 3 || type == 4 ? "cancel" : "ok"; }

class CHttpRequestWnd;
class CScriptDdeClient;

class CScriptHost : public CScriptEvalHost
{
public:
    CScriptHost() = default;
    // A host that goes while lines of it run (a dialog, a wait or a nested run served its
    // deletion) leaves those lines without a document: they end with 257.
    ~CScriptHost() override;

    // The script tables, owned by the document.
    virtual CScriptFunctionTable& GetFunctionTable() = 0;
    virtual CScriptVarTable& GetVarTable() = 0;
    virtual CScriptArrayTable& GetArrayTable() = 0;
    virtual CScriptObjectMaps& GetObjectMaps() = 0;
    // Lower-case service name -> the last /return value; only existing entries change.
    virtual std::map<std::string, std::string>& GetReturnValues() = 0;

    // The /goto jump counter of the current run (every entry point sets it to 0).
    virtual int GetJumpCount() const = 0;
    virtual void SetJumpCount(int count) = 0;
    // 1 while script errors are shown on the console.
    virtual int GetScriptErrorSwitch() const = 0;
    virtual void SetScriptErrorSwitch(int on) = 0;
    // The script timers (null while the document has no timer window), the popup table of a
    // kind (SCRIPT_POPUP_MAIN ...; null for another number) and the random numbers of $rand.
    virtual CScriptTimerWnd* GetScriptTimerWnd() = 0;
    virtual CScriptPopupTable* GetPopupTable(int kind) = 0;
    virtual CScriptRandom& GetRandom() = 0;

    // A plain console line (with its CR LF).
    virtual void AddConsoleLine(const std::string& text) = 0;
    // The connection (none before the document made one) and the setting of its frame.
    virtual CIrcSession* GetSession() = 0;
    virtual CSetting* GetSettings() = 0;
    // The name of the current window; empty when there is none.
    virtual std::string GetCurrentChannelName() = 0;

    // Runs a command line for the service in a context of its own, the jump counter set to 0
    // first; returns the run's status.
    virtual int ExecuteCommand(const std::string& line, const std::string& service) = 0;
    // The same with the line's $0, $1 ...
    virtual int ExecuteCommandEx(const std::string& line, const CStringArray& args, const std::string& service) = 0;
    // Shows a built popup menu at the screen point through the frame, modal; owner is the
    // window that opened it (a widget of the frame, or null). TRUE with the chosen item.
    virtual BOOL TrackPopupMenu(const CUserPopupMenu& menu, int x, int y, void* owner, CPopupChoice& choice) = 0;

    // IRC operations of the document; each resolves channel aliases and does nothing without
    // a connection.
    virtual void JoinChannels(const std::string& channels, const std::string& keys) = 0;
    virtual void PartChannels(const std::string& channels, const std::string& message) = 0;
    virtual void SendNick(const std::string& nick) = 0;
    virtual void SendQuit(const std::string& message) = 0;
    virtual void SendList(const std::string& channels, const std::string& server) = 0;
    virtual void SendAway(const std::string& message) = 0;
    virtual void SendNamesList(const std::string& channels) = 0;
    virtual void SendInvite(const std::string& nick, const std::string& channel) = 0;
    virtual void SendKick(const std::string& channel, const std::string& nick, const std::string& comment) = 0;
    virtual void SendMode(const std::string& target, const std::string& modes) = 0;
    // The channel is taken as written (no alias); an empty topic asks for the topic.
    virtual void SendTopic(const std::string& channel, const std::string& topic) = 0;
    // One PRIVMSG (NOTICE with bNotice) per distinct target of the comma list.
    virtual void SendTextToTargets(const std::string& targets, const std::string& text, BOOL bNotice) = 0;
    virtual void SendNotice(const std::string& targets, const std::string& text) = 0;
    // 0 when the session took the connect; -1 without a session.
    virtual int ConnectServer(const std::string& host, int port, const std::string& nick, const std::string& userName,
                              const std::string& realName, const std::string& password) = 0;
    // Adds the masks to the setting's ignore list (bAdd) or removes them.
    virtual void SetIgnoreMasks(BOOL bAdd, const CStringArray& masks) = 0;
    // Starts notify polling again after its list or switches changed.
    virtual void RestartNotify() = 0;
    // A new connection frame with the default setting, which becomes the main window; the
    // document of that frame, null when none could be made. The application opens it: the
    // interpreter never reaches it directly.
    virtual CScriptHost* OpenNewConnection() = 0;
    // The frame cuts the link without QUIT; FALSE when there is no frame to tell.
    virtual BOOL ForceDisconnect() = 0;
    // The clock of scripts: the CTCP PING stamp, $time, $date.
    virtual std::time_t GetLocalTime() { return std::time(nullptr); }
    // The channel properties dialog for the channel.
    virtual void EditChannelProperties(const std::string& channel) = 0;

    // Opens the URL in the browser of the frame's setting.
    virtual void OpenUrlInBrowser(const std::string& url) = 0;
    // Posts the paste command to the frame; FALSE without a frame.
    virtual BOOL PostPasteCommand() = 0;
    // Copies the selection of a text window (kind 1 edit control, 2 and 3 text display),
    // everything in it when all is set.
    virtual void CopyTextControl(void* control, int kind, BOOL all) = 0;

    // What the $-variables and $-functions read of the document and its frame.
    virtual std::string GetOwnNick() const = 0;
    virtual void GetScriptWindows(std::vector<CScriptWindowInfo>& windows) = 0;
    // The user table; empty texts for an unknown nick.
    virtual void GetUserHost(const std::string& nick, std::string& text) const = 0;
    virtual void GetUserId(const std::string& nick, std::string& text) const = 0;
    virtual void GetUserRealName(const std::string& nick, std::string& text) const = 0;
    virtual void GetUserComment(const std::string& nick, std::string& text) const = 0;
    virtual bool SetUserComment(const std::string& nick, const std::string& text) = 0;
    // The free column text of a window (the alias resolved); false without such a window.
    virtual void GetChannelColumnText(const std::string& name, std::string& text) const = 0;
    virtual bool SetChannelColumnText(const std::string& name, const std::string& text) = 0;
    virtual CScriptAccessTable& GetAccessTable() = 0;
    // The listed script files: service, full path and "on"/"off", index for index.
    virtual void GetScriptLists(CStringList& services, CStringList& files, CStringList& states) = 0;
    // Lists a script file ("off", not loaded); loads and switches on a listed service.
    virtual BOOL AddScript(const std::string& path) = 0;
    virtual BOOL EnableScript(const std::string& service) = 0;
    // Unloads a listed service and switches it off; FALSE where there is no such list.
    virtual BOOL DisableScript(const std::string& /*service*/) { return FALSE; }
    // The frame: false for every question without one.
    virtual bool HasMainFrame() = 0;
    virtual bool IsFrameIconic() = 0;
    virtual bool IsFrameActive() = 0;
    virtual bool GetInputText(std::string& text) = 0;
    virtual bool GetMainSelection(std::string& text) = 0;
    virtual bool GetSubSelection(std::string& text) = 0;
    // The nicks selected in the member list (channels: the rows selected in the channel list),
    // in list order; false without a frame.
    virtual bool GetSelectedNames(bool channels, CStringList& names) = 0;
    // The log file of the current window; empty when it is not logged.
    virtual void GetCurrentLogFile(std::string& text) = 0;
    // The service name of the application's DDE server.
    virtual std::string GetDdeServiceName() = 0;
    // The program-wide switches (DCC resume); null without a frame.
    virtual const CSettingList* GetSettingList() = 0;
    // The modal input box: prompt, initial text (shown selected), the input method off while
    // the field has the focus; true on OK with the field's text.
    virtual bool AskText(const std::string& prompt, const std::string& initial, bool imeOff, std::string& text) = 0;
    virtual CScriptHostLookUp& GetHostLookUp() = 0;
    // The owner of the scripts' HTTP fetches; none where nothing may be fetched.
    virtual CHttpRequestWnd* GetHttpRequestWnd() { return nullptr; }
    // The scripts' DDE client; none where no other program can be reached.
    virtual CScriptDdeClient* GetDdeClient() { return nullptr; }
    // /comresult: the automation clients' ScriptEvent with the setting, service, function and value.
    virtual void FireComResult(const std::string& /*setting*/, const std::string& /*service*/,
                               const std::string& /*function*/, const std::string& /*value*/)
    {
    }
    // The modal dialogs of $filedlg, $dirdlg and $msgbox: the chosen path, "null" for an empty
    // choice or "cancel"; the message box's answer ("ok", "yes", "no", "cancel") for type 1 to 4.
    // Without a frame they answer as a closed dialog.
    virtual std::string ScriptFileDlg(const std::string& /*title*/) { return "cancel"; }
    virtual std::string ScriptDirDlg() { return "cancel"; }
    virtual std::string ScriptMsgBox(const std::string& /*text*/, int type)
    {
        return ClosedMessageBoxAnswer(type);
    }

    // The window, sound and service commands. A host without a frame (or one that has none of
    // these) does nothing and answers false or 0.
    // The text (with its CR LF) in the window of the channel or nick, its alias resolved.
    virtual void EchoToTarget(const std::string& target, const std::string& text) {}
    virtual bool SetInputText(const std::string& text) { return false; }
    // Minimised unless it is; shown again without activation when minimised; brought to the
    // front with the focus and the views redrawn.
    virtual void IconifyFrame() {}
    virtual void RestoreFrame() {}
    virtual void ActivateFrame() {}
    virtual void StartFlashingAlways() {}
    virtual void StopFlashing() {}
    // The background picture (an empty file removes it) of SCRIPT_BACK_* windows; channel
    // names the one window of SCRIPT_BACK_CHANNEL (alias resolved).
    virtual void SetBackgroundPicture(int where, const std::string& channel, const std::string& file) {}
    // 1 when the shown icon changed.
    virtual int SetUserIcon(const std::string& nick, const std::string& file) { return 0; }
    virtual int SetChannelIcon(const std::string& channel, const std::string& file) { return 0; }
    virtual int ResetUserIcon(const std::string& nick) { return 0; }
    virtual int ResetChannelIcon(const std::string& channel) { return 0; }
    // Plays the sound file without waiting; silence without an audio device.
    virtual void PlaySoundFile(const std::string& file) {}
    // The script list operations of the service commands.
    virtual BOOL UnloadScript(const std::string& service) { return FALSE; }
    virtual BOOL RemoveScript(const std::string& service) { return FALSE; }
    // The view-update hint to every view, with the setting as its object.
    virtual void SendSettingHint(int hint) {}
    // The frame shows or hides its menu bar by the setting; false without a frame.
    virtual bool UpdateMenuVisibility() { return false; }
    // The program-wide DCC resume switch; false without a setting list.
    virtual bool SetUseDccResume(int on) { return false; }
};

// An entry point's run counts its /goto jumps from 0; when it ends, a run it was nested in gets
// its own count back, so nested runs cannot keep an outer /goto loop below its limit for ever.
class CJumpCountScope
{
public:
    explicit CJumpCountScope(CScriptHost& host) : m_host(host), m_life(host.HostLife()), m_nSaved(host.GetJumpCount())
    {
        host.SetJumpCount(0);
    }
    // A host that went during the run has no count to give back.
    ~CJumpCountScope()
    {
        if (m_life.IsAlive())
            m_host.SetJumpCount(m_nSaved);
    }
    CJumpCountScope(const CJumpCountScope&) = delete;
    CJumpCountScope& operator=(const CJumpCountScope&) = delete;

private:
    CScriptHost& m_host;
    CLifeRef m_life;
    int m_nSaved;
};
