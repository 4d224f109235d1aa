// What a document needs of the frame that shows it.
#pragma once

#include <functional>
#include <string>

#include "platform/wintypes.h"
#include "script/scripthost.h"

class CDccDialogHost;
class CMessageTarget;
class CSetting;
class CSettingList;
class CSoundSink;
class CVeloraDoc;
class CUserPopupMenu;
struct CPopupChoice;

// Answers of the exit question.
inline constexpr int IDC_ICONIFY = 1105;

class CDocFrame
{
public:
    virtual ~CDocFrame() = default;

    virtual CSetting* GetFrameSetting() const = 0;
    // Where the connection's session posts its events.
    virtual CMessageTarget* GetEventTarget() = 0;

    // The one-shot poll timer of the document (notify); FALSE when it could not be started.
    virtual BOOL StartDocumentTimer(UINT nElapse) = 0;
    // The caught URLs changed: the URL menu is built again.
    virtual void UpdateUrlMenu() = 0;

    // Above every other window, without activating it.
    virtual void BringToFront() = 0;
    // Asks for attention while the frame is not the active window.
    virtual void StartFlashing() = 0;
    virtual bool IsIconic() const = 0;
    // A Windows show command (SW_SHOWNOACTIVATE restores a minimised frame in the background).
    virtual void ShowWindow(int nCmdShow) = 0;
    virtual void Iconify() = 0;

    // Closing: the keyword hits are shown once more, then the exit question for the named
    // connection: IDOK, IDC_ICONIFY or IDCANCEL.
    virtual void ShowKeywordHits() = 0;
    virtual int AskExitConfirm(const std::string& name) = 0;
    // Closing every frame at once: the question is asked only once.
    virtual BOOL IsClosingAll() const = 0;
    virtual void NoteCloseAsked() = 0;
    // The dialogs of DCC sessions: the document installs them in its connection.
    virtual CDccDialogHost* GetDccDialogHost() const = 0;
    // The list's program-wide switches (DCC resume) for the connection.
    virtual const CSettingList* GetSettingList() const = 0;
    // Opens the URL in the browser of the frame's setting.
    virtual void OpenUrl(const std::string& url) = 0;
    // A new connection frame with the default setting (it becomes the main window); its
    // document, null when none could be made.
    virtual CVeloraDoc* OpenNewConnection() = 0;
    // Cuts the link as the force-disconnect command does; FALSE when it could not be told.
    virtual BOOL ForceDisconnect() = 0;
    // Shows a script popup menu at the screen point, modal; owner is the widget that opened
    // it (null: the frame). TRUE with the chosen item; a frame without menus chooses nothing.
    virtual BOOL TrackPopupMenu(const CUserPopupMenu& menu, int x, int y, void* owner, CPopupChoice& choice)
    {
        return FALSE;
    }

    // What scripts read of the frame; the answers without a frame's own are "nothing there".
    virtual bool IsFrameActive() const { return false; }
    virtual bool GetScriptInputText(std::string& /*text*/) { return false; }
    // The selected text of the main (or the sub) text window, lines separated by CR LF.
    virtual bool GetScriptSelection(bool /*main*/, std::string& /*text*/) { return false; }
    // The selected nicks of the member list, or the selected rows of the channel list.
    virtual bool GetScriptSelectedNames(bool /*channels*/, CStringList& /*names*/) { return false; }
    // The log file path of the current window as the views give it.
    virtual void GetScriptLogFile(std::string& text) { text.clear(); }
    virtual std::string GetDdeServiceName() const { return {}; }
    // /copy and /copyall of a popup command: the text window that ran it (as it handed itself to
    // ExecuteWithArgs) copies its selection, or all its text.
    virtual void CopyTextControl(void* /*control*/, int /*kind*/, BOOL /*all*/) {}
    // The channel properties dialog (mode, key, limit, topic) for the channel.
    virtual void EditChannelProperties(const std::string& /*channel*/) {}
    // Where the notification sounds go; a frame without one is silent.
    virtual CSoundSink* GetSoundSink() { return nullptr; }
    // The save dialog of the URL log (an existing file is confirmed); true with the chosen path.
    virtual bool AskUrlLogPath(std::string& /*path*/) { return false; }
    // A message box with only OK and no caption.
    virtual void ShowMessage(const std::string& /*text*/) {}
    // The dialogs of $filedlg, $dirdlg and $msgbox (see CScriptHost); answered as closed here.
    virtual std::string AskScriptFile(const std::string& /*title*/) { return "cancel"; }
    virtual std::string AskScriptFolder() { return "cancel"; }
    virtual std::string AskScriptMessage(const std::string& /*text*/, int type)
    {
        return ClosedMessageBoxAnswer(type);
    }
    // A Yes/No question that does not wait: answer is called once, when the user has chosen
    // (No here).
    virtual void AskYesNoLater(const std::string& /*text*/, std::function<void(bool)> answer) { answer(false); }
    // The modal input box (CInputBoxDlg); true on OK with the typed text.
    virtual bool AskScriptText(const std::string& /*prompt*/, const std::string& /*initial*/, bool /*imeOff*/,
                               std::string& /*text*/)
    {
        return false;
    }

    // The document's title changed: the frame shows it in its caption.
    virtual void OnDocumentTitleChanged() {}
    // What the window and sound commands of scripts ask of the frame; a frame without the
    // window in question does nothing (and answers false or 0).
    virtual void StartFlashingAlways() {}
    virtual void StopFlashing() {}
    // The keyboard focus to the frame (after BringToFront).
    virtual void SetFrameFocus() {}
    virtual bool SetInputText(const std::string& /*text*/) { return false; }
    // Background pictures (an empty path removes one): every channel window, the sub window,
    // the window of one channel (false when it has none).
    virtual void ApplyToAllChannelWindows(const std::string& /*path*/) {}
    virtual void SetSubWindowBackground(const std::string& /*path*/) {}
    virtual bool SetChannelWindowBackground(const std::string& /*channel*/, const std::string& /*path*/)
    {
        return false;
    }
    // The icons of the member and channel lists; 1 when something changed.
    virtual int SetUserIcon(const std::string& /*nick*/, const std::string& /*file*/) { return 0; }
    virtual int SetChannelIcon(const std::string& /*channel*/, const std::string& /*file*/) { return 0; }
    virtual int ResetUserIcon(const std::string& /*nick*/) { return 0; }
    virtual int ResetChannelIcon(const std::string& /*channel*/) { return 0; }
    // Plays the sound file without waiting; silence without an audio device.
    virtual void PlaySoundFile(const std::string& /*file*/) {}
    // The menu bar hidden into the window menu or shown, by the setting.
    virtual void UpdateMenuVisibility() {}
    // The program-wide DCC resume switch; false without a setting list.
    virtual bool SetUseDccResume(int /*on*/) { return false; }
};
