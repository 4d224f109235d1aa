// The dialogs of the DCC sessions as the sessions see them. The sessions live here without
// widgets; ui/dcc/ implements these calls, and the owner of the connection installs its host in
// the connection's DCC list. Without a host no dialog appears (and nothing waits for one).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/wintypes.h"

struct HWND__;

// States of the send dialog.
inline constexpr int DCCSEND_IDLE = 0;
inline constexpr int DCCSEND_WAITING = 1;
inline constexpr int DCCSEND_SENDING = 2;
inline constexpr int DCCSEND_DONE = 3;

// The two kinds of call dialog.
inline constexpr int DCCCALL_IPHONE = 0;
inline constexpr int DCCCALL_NETMEETING = 1;

// What every session dialog offers its session. The dialogs post the user's decisions to the
// session's window (WM_DCC_*DLG_CMD) themselves.
class CDccDialogUi
{
public:
    // Hides the dialog and frees it once none of its own handlers runs any more (a nested
    // loop of the dialog may be the caller's caller).
    virtual void Destroy() = 0;
    virtual void Hide() = 0;

protected:
    ~CDccDialogUi() = default;
};

// Frees a session dialog through Destroy.
struct CDccDialogDeleter
{
    void operator()(CDccDialogUi* p) const
    {
        if (p)
            p->Destroy();
    }
};
template <class T>
using CDccDialogPtr = std::unique_ptr<T, CDccDialogDeleter>;

// The dialogs that show a transfer: progress and the error display.
class CDccTransferUi : public CDccDialogUi
{
public:
    // Beeps, shows "ERROR: " and the text as caption and flashes until the dialog is activated.
    virtual void ShowError(const std::string& text) = 0;
    // Where the transfer began (0 or the resume position); the rate counts from it.
    virtual void SetResumePosition(std::uint64_t position) = 0;

protected:
    ~CDccTransferUi() = default;
};

class CDccReceiveUi : public CDccTransferUi
{
public:
    // peer: the offer's address and port as "a.b.c.d:port".
    virtual void Init(const std::string& senderNick, const std::string& offeredName, const std::string& folder,
                      std::uint64_t size, HWND__* hSession, const std::string& settingName,
                      const std::string& peer) = 0;
    virtual void SetUseResume(BOOL bUseResume) = 0;
    // 0 idle, 1 receiving.
    virtual void SetState(int nState) = 0;
    // Shown without being activated, raised above the other windows, enabled.
    virtual void ShowRaised() = 0;
    // The save path as the user left it in the dialog.
    virtual std::string GetSavePath() = 0;
    // TRUE the first time the size is reached (the session then posts the end event).
    virtual BOOL UpdateProgress(std::uint64_t received) = 0;

protected:
    ~CDccReceiveUi() = default;
};

class CDccSendUi : public CDccTransferUi
{
public:
    virtual void Init(const std::string& filePath, const std::string& recipientNick, HWND__* hSession) = 0;
    // Shown above all other windows.
    virtual void ShowTopmost() = 0;
    virtual void SetState(int nState) = 0;
    virtual int GetState() const = 0;
    // TRUE the first time the size is reached (the session then posts the end event).
    virtual BOOL UpdateProgress(std::uint64_t acked, std::uint64_t size) = 0;
    virtual BOOL IsAutoClose() const = 0;
    // Presses its own cancel button once the caller has returned (which ends the session).
    virtual void CloseLater() = 0;
    // The two fields as the user left them.
    virtual std::string GetRecipient() const = 0;
    virtual std::string GetFilePath() const = 0;

protected:
    ~CDccSendUi() = default;
};

class CDccChatUi : public CDccDialogUi
{
public:
    // peer: the offer's address and port as "a.b.c.d:port".
    virtual void Init(const std::string& nick, const std::string& peer, HWND__* hSession) = 0;
    virtual void ShowRaised() = 0;

protected:
    ~CDccChatUi() = default;
};

// Makes the dialogs. Installed by the owner of the connection; it outlives the connection.
class CDccDialogHost
{
public:
    virtual ~CDccDialogHost() = default;

    virtual CDccDialogPtr<CDccReceiveUi> CreateReceiveDialog() = 0;
    virtual CDccDialogPtr<CDccSendUi> CreateSendDialog() = 0;
    virtual CDccDialogPtr<CDccChatUi> CreateChatDialog() = 0;

    // A call dialog (DCCCALL_*), modeless, shown without activation; it frees itself. On OK it
    // posts nMessage with nEventCode and the text "nick,a.b.c.d" to hOwner.
    // dwAddress: network byte order.
    virtual void ShowCallDialog(int nKind, HWND__* hOwner, const std::string& nick, DWORD dwAddress, UINT nMessage,
                                int nEventCode) = 0;
    // The call dialogs of a kind that are open.
    virtual int GetCallDialogCount(int nKind) const = 0;

    // A message box with a string-table text, owned by the dialog (null: by nobody); the caption
    // is the application's title unless one is given. It does not wait for the user.
    virtual void MessageBox(CDccDialogUi* pOwner, UINT nText, const std::string& caption) = 0;
};
