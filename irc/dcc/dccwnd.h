// One DCC session: sending a file, receiving a file, or a chat, over its own socket. A hidden
// message target, so that socket notices and dialog commands reach it as messages.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "irc/dcc/dccdialoghost.h"
#include "irc/dcc/dccfile.h"
#include "irc/dcc/dccoffer.h"
#include "platform/msgtarget.h"
#include "platform/wintypes.h"

class CDccFileWriter;
class CAsyncTcpSocket;

inline constexpr UINT WM_DCC_CHATDLG_CMD = WM_APP + 7;
inline constexpr UINT WM_DCC_RECVDLG_CMD = WM_APP + 8;
inline constexpr UINT WM_DCC_SENDDLG_CMD = WM_APP + 9;

inline constexpr int DCCROLE_SEND = 0;
inline constexpr int DCCROLE_RECEIVE = 1;
inline constexpr int DCCROLE_CHAT = 2;

inline constexpr int DCCCHAT_NEW = 0;
inline constexpr int DCCCHAT_ASKING = 1;
inline constexpr int DCCCHAT_CONNECTING = 2;
inline constexpr int DCCCHAT_OFFERED = 3;
inline constexpr int DCCCHAT_CONNECTED = 4;

// Timer of a listener that nobody connects to.
inline constexpr UINT_PTR TIMER_DCC_LISTEN = 201;

// The folder a received file is proposed in: the setting's, unless that is empty or the shared
// temporary folder, which give the per-user folder.
std::string DccReceiveFolder(const std::string& folder);

class CDccWnd : public CMessageTarget
{
    Q_OBJECT
public:
    // Outgoing file.
    CDccWnd(const std::string& filePath, const std::string& recipientNick, CDccList* pSession, HWND hEventWnd);
    // Incoming file offer.
    CDccWnd(const std::string& fileName, const std::string& senderNick, DWORD dwAddress, int nPort,
            std::uint64_t size, CDccList* pSession, const std::string& settingName,
            const std::string& senderAddress, HWND hEventWnd);
    // Incoming chat offer.
    CDccWnd(const std::string& nick, DWORD dwAddress, int nPort, CDccList* pSession);
    // Outgoing chat.
    CDccWnd(const std::string& nick, CDccList* pSession);
    ~CDccWnd() override;

    int GetRole() const { return m_nRole; }
    int GetPort() const { return m_nPort; }
    BOOL IsPending() const { return m_bPending; }
    BOOL IsConnected() const;
    int GetChatState() const { return m_nChatState; }
    const std::string& GetChatNick() const { return m_strChatNick; }
    const std::string& GetSenderNick() const { return m_strSenderNick; }
    const std::string& GetRecipientNick() const { return m_strRecipientNick; }
    const std::string& GetFilePath() const { return m_strFilePath; }
    std::uint64_t GetFileSize() const { return m_nFileSize; }
    std::uint64_t GetReceived() const { return m_nReceived; }
    std::uint64_t GetAcked() const { return m_nAcked; }
    DWORD GetPeerAddress() const { return m_dwPeerAddress; }
    // The role's dialog; null without a dialog host.
    CDccReceiveUi* GetReceiveDialog() const { return m_dlgReceive.get(); }
    CDccSendUi* GetSendDialog() const { return m_dlgSend.get(); }
    CDccChatUi* GetChatDialog() const { return m_dlgChat.get(); }

    // File roles.
    void ShowSendDialog();
    void ShowReceiveDialog(const std::string& folder);
    // A RESUME from nick for this send's port; TRUE when the send moves to the position.
    BOOL AcceptResume(const std::string& nick, std::uint64_t position);
    // An ACCEPT from nick; starts the receive only when this session asked for that resume.
    BOOL StartResumedReceive(const std::string& nick, std::uint64_t position);
    void Abort();
    void PostSendEnd();
    void PostReceiveEnd();

    // Chat role.
    BOOL ShowChatAcceptDialog();
    void ConnectChat();
    void DeclineChat();
    BOOL ListenChat();
    void RetargetChat(DWORD dwAddress, int nPort);
    void SendChatLine(const std::string& text);
    void SetChatOptions(BOOL bLfOnly, BOOL bRawReceive, BOOL bRawSend);
    void CloseChat();

    // Detaches from the connection, which is going away; ends the session.
    void End();

    // The time a listener waits for its peer (300 s; tests shorten it).
    static void SetListenTimeout(UINT nMilliseconds);

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void Init();
    void ReadOptions();
    CAsyncTcpSocket* NewSocket();
    void DeleteSocket();
    void DeleteSelf();
    void PostDccEvent(int code, const std::string& nick, const std::string& userHost, const std::string& sizeText);
    void MessageBox(UINT nText, const std::string& caption = std::string());
    BOOL AcceptPeer(); // the waiting connection replaces the listener
    BOOL CreateListener(); // the listening socket (box IDS_SOCKET_CREATE_FAILED when it cannot be made)
    void OnListenTimeout();

    void OnSocketNotify(WPARAM code, LPARAM lParam);
    void OnSendDlgCommand(WPARAM cmd);
    void OnReceiveDlgCommand(WPARAM cmd, LPARAM lParam);
    void OnChatDlgCommand(WPARAM cmd);

    void StartSend();
    void OnListenSend();
    void OnSendListenFailed();
    void OnSendAccept();
    void SendNextBlock();
    // Hands each of at most n received chunks to each(data, length) and frees it; stops when
    // the socket goes.
    template <class F>
    void DrainReceived(LPARAM n, F&& each);
    void OnSendAcks(LPARAM n);
    BOOL CheckSendComplete();
    void OnSendClosed();
    void CloseTransfer();

    void OpenReceiveFile();
    void RequestResume(std::uint64_t position);
    void Connect();
    void OnReceiveConnected();
    void OnReceiveConnectFailed();
    void OnReceiveData(LPARAM n);
    void OnReceiveClosed();
    void QueueAck();
    void SendAcks(); // queues the gathered acknowledgements on the socket
    BOOL IsReceiveFileOpen() const;
    CDccFileWriter* Writer(); // started with the first bytes to write
    void FlushReceived();     // hands the gathered bytes (and before them the acknowledgements) on
    void ReportReceived();
    void FinishWriting();     // after a write error: shown, file and socket closed
    void StopWriting();       // what was received is written, errors left unsaid
    void OnWriterNotify(WPARAM code, LPARAM id);
    void OnWriteFailed();
    void ShowReceiveError(const std::string& text);
    void ShowSendError(const std::string& text);

    void OnChatConnected();
    void OnChatConnectFailed();
    void OnChatListening();
    void OnChatListenFailed();
    void OnChatAccept();
    void OnChatReceive(LPARAM n);
    void OnChatClosed();
    void SendChatOffer();
    void PostChatLine(std::string line);

    std::string m_strChatNick;
    CAsyncTcpSocket* m_pSocket = nullptr;
    int m_nChatState = DCCCHAT_NEW;
    HWND m_hEventWnd = nullptr;
    std::string m_strSenderAddress;
    CDccList* m_pSession = nullptr;
    int m_nRole = DCCROLE_SEND;
    CDccDialogHost* m_pDialogs = nullptr; // the connection's, kept for the session's life
    CDccDialogPtr<CDccReceiveUi> m_dlgReceive;
    CDccDialogPtr<CDccSendUi> m_dlgSend;
    CDccDialogPtr<CDccChatUi> m_dlgChat;
    CDccFile m_file;
    std::uint64_t m_nFileSize = 0;
    std::uint64_t m_nReceived = 0;
    std::uint64_t m_nAcked = 0;
    std::uint64_t m_nSent = 0; // send role: the file position of the next block
    DWORD m_dwPeerAddress = 0;
    int m_nPort = 0;
    std::string m_strFilePath;
    std::string m_strSenderNick;
    std::string m_strRecipientNick;
    int m_nAckBytes = 0;
    BYTE m_abAck[4] = {0, 0, 0, 0};
    std::string m_lineBuffer;
    BOOL m_bSkipToLf = FALSE; // an over-long chat line is being dropped up to its end
    BOOL m_bLfOnly = TRUE;
    BOOL m_bRawReceive = FALSE;
    BOOL m_bRawSend = FALSE;
    BOOL m_bPending = FALSE;
    std::string m_strSettingName;
    DWORD m_dwNatAddress = 0;
    int m_nNatPort = 0;
    BOOL m_bUseNat = FALSE;
    BOOL m_bListening = FALSE;
    // Receive role: the resume this side asked for (ACCEPT must match it).
    BOOL m_bResumeAsked = FALSE;
    std::uint64_t m_nResumeAsked = 0;
    BOOL m_bEndPosted = FALSE;
    // Receive role: received bytes not yet handed to the writer, and the writer of the file.
    std::string m_writeBuffer;
    std::string m_acks; // of chunks taken, not yet queued on the socket
    BOOL m_bAcksPosted = FALSE;
    std::unique_ptr<CDccFileWriter> m_pWriter;
    LPARAM m_nWriterId = 0;
    int m_nDepth = 0;           // message handlers running
    BOOL m_bDeleteLater = FALSE; // deletion asked inside a handler
};
