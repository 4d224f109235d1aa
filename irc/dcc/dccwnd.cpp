/*
 * Runs one DCC session, a file sent, a file received or a chat: socket notices, dialog commands,
 * writer reports and timer ticks enter through WindowProc and are handled by role. A send listens,
 * offers its port through the session list, then feeds blocks on sent notices while
 * acknowledgements move the progress. A receive connects, acknowledges what arrives and hands the
 * bytes to a CDccFileWriter, whose closing report ends the transfer. A chat listens or connects,
 * then exchanges lines. m_pSocket holds the listener first and the connection later, with
 * m_bListening telling them apart.
 */
#include "irc/dcc/dccwnd.h"

#include <QDir>
#include <vector>

#include "settings/setting.h"
#include "settings/strutil.h"
#include "net/asynctcpsocket.h"
#include "irc/dcc/dcctext.h"
#include "irc/dcc/dccwriter.h"
#include "irc/ircevent.h"
#include "jis/jisconv.h"
#include "platform/sjis.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "res/textformat.h"

namespace {

// One file read. Larger than a socket chunk so that a fast link is not bound by the round
// trips of the send queue; memory stays flat all the same.
constexpr std::size_t kBlockSize = 256 * 1024;
// A chat line is cut at this length.
constexpr std::size_t kMaxChatLine = 64 * 1024;
// Received bytes go to the writer in pieces of this size (and at most one chunk more).
constexpr std::size_t kWriteBuffer = 256 * 1024;
// With more than this waiting for the disk the socket stops reading, until the writer is down
// to the second figure: memory stays bounded whatever the disk.
constexpr std::size_t kQueueHigh = 4 * 1024 * 1024;
// The distance between the two figures keeps reading from being switched off and on again for a
// single chunk.
constexpr std::size_t kQueueLow = 1024 * 1024;
// The writer's reports to its session, and the session's own note to send the acknowledgements
// it gathered; private to the session's window.
constexpr UINT WM_DCC_WRITER = WM_APP + 20;
constexpr UINT WM_DCC_ACKS = WM_APP + 21;

// Five minutes, shared by all sessions. It is read when a listener is created, so a change leaves
// timers that are already running as they are.
UINT g_nListenTimeout = 300000;

} // namespace

std::string DccReceiveFolder(const std::string& folder)
{
    // Files from others never go to the folder every user shares.
    const QString local = QDir::cleanPath(SjisPathToQString(folder));
    // An empty name, a shared temporary folder and the default itself all lead to
    // GetDefaultDccFolder, which creates the folder on demand. Cleaning the path first makes
    // "/tmp/" and "/tmp" compare equal.
    if (folder.empty() || folder == "C:\\temp" || folder == GetDefaultDccFolderPath() || local == QDir::cleanPath(QDir::tempPath()) ||
        local == QStringLiteral("/tmp") || local == QStringLiteral("/var/tmp"))
        return GetDefaultDccFolder();
    return folder;
}

void CDccWnd::SetListenTimeout(UINT nMilliseconds)
{
    g_nListenTimeout = nMilliseconds;
}

// An outgoing file. The role is set before Init runs, because Init picks the dialog by it; file
// and listener are opened later, by StartSend.
CDccWnd::CDccWnd(const std::string& filePath, const std::string& recipientNick, CDccList* pSession, HWND hEventWnd)
    : m_hEventWnd(hEventWnd), m_pSession(pSession), m_nRole(DCCROLE_SEND), m_strFilePath(filePath),
      m_strRecipientNick(recipientNick)
{
    Init();
}

// An offered file. fileName stands in until the dialog's save path replaces it, and size limits
// what will be written. m_bPending stays TRUE until the offer is taken up.
CDccWnd::CDccWnd(const std::string& fileName, const std::string& senderNick, DWORD dwAddress, int nPort,
                 std::uint64_t size, CDccList* pSession, const std::string& settingName,
                 const std::string& senderAddress, HWND hEventWnd)
    : m_hEventWnd(hEventWnd), m_strSenderAddress(senderAddress), m_pSession(pSession), m_nRole(DCCROLE_RECEIVE),
      m_nFileSize(size), m_dwPeerAddress(dwAddress), m_nPort(nPort), m_strFilePath(fileName),
      m_strSenderNick(senderNick), m_bPending(TRUE), m_strSettingName(settingName)
{
    Init();
}

// A chat the partner offered: address and port are the partner's, and ConnectChat uses them.
CDccWnd::CDccWnd(const std::string& nick, DWORD dwAddress, int nPort, CDccList* pSession)
    : m_strChatNick(nick), m_pSession(pSession), m_nRole(DCCROLE_CHAT), m_dwPeerAddress(dwAddress), m_nPort(nPort),
      m_bPending(TRUE)
{
    Init();
}

// A chat this side starts. Address and port stay unset until OnChatListening fills in those of the
// listener.
CDccWnd::CDccWnd(const std::string& nick, CDccList* pSession)
    : m_strChatNick(nick), m_pSession(pSession), m_nRole(DCCROLE_CHAT)
{
    Init();
}

// Without a dialog host the session has no dialog, which is why later code tests the dialog
// pointers before using them.
void CDccWnd::Init()
{
    m_pDialogs = m_pSession ? m_pSession->GetDialogHost() : nullptr;
    if (!m_pDialogs)
        return;
    if (m_nRole == DCCROLE_SEND)
        m_dlgSend = m_pDialogs->CreateSendDialog();
    else if (m_nRole == DCCROLE_RECEIVE)
        m_dlgReceive = m_pDialogs->CreateReceiveDialog();
    else
        m_dlgChat = m_pDialogs->CreateChatDialog();
}

CDccWnd::~CDccWnd()
{
    KillAllTimers();
    delete m_pSocket;
    // StopWriting goes through SendAcks, which would send on the deleted socket if the pointer
    // were not null.
    m_pSocket = nullptr;
    StopWriting();
    // The dialogs go through Destroy: one may be inside its own handler (a nested loop).
}

BOOL CDccWnd::IsConnected() const
{
    if (m_nRole == DCCROLE_CHAT)
        return m_nChatState == DCCCHAT_CONNECTED && m_pSocket != nullptr;
    // A listener sits in m_pSocket too, so the pointer alone does not tell a file role that a peer
    // is there.
    return m_pSocket != nullptr && !m_bListening;
}

// ---------------------------------------------------------------------------------------------
// Plumbing

LRESULT CDccWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // After DeleteSelf the object can live on until its deferred deletion. Messages that still
    // arrive find it dismantled and are dropped.
    if (m_bDeleteLater)
        return 0;
    // Counts the handlers on the stack. DeleteSelf defers the deletion while this is above 0,
    // because the decrement at the end still touches the object.
    ++m_nDepth;
    switch (msg) {
    case WM_SOCKET_NOTIFY: OnSocketNotify(wParam, lParam); break;
    case WM_DCC_RECVDLG_CMD: OnReceiveDlgCommand(wParam, lParam); break;
    case WM_DCC_SENDDLG_CMD: OnSendDlgCommand(wParam); break;
    case WM_DCC_CHATDLG_CMD: OnChatDlgCommand(wParam); break;
    case WM_DCC_WRITER: OnWriterNotify(wParam, lParam); break;
    case WM_DCC_ACKS:
        // Cleared before the sending, so that chunks arriving later can post a new note.
        m_bAcksPosted = FALSE;
        SendAcks();
        break;
    case WM_TIMER:
        if (wParam == TIMER_DCC_LISTEN)
            OnListenTimeout();
        break;
    default: break;
    }
    --m_nDepth;
    return 0;
}

// Called before a listener is made or a chat offer is repeated, so the NAT values are current.
// With no setting to read, NAT is off.
void CDccWnd::ReadOptions()
{
    CDccOptions o;
    if (m_pSession && m_pSession->GetHost() && m_pSession->GetHost()->GetDccOptions(o)) {
        m_bUseNat = o.bUseNat;
        m_nNatPort = o.nNatPort;
        m_dwNatAddress = o.dwNatAddress;
    } else {
        m_bUseNat = FALSE;
        m_nNatPort = 0;
        m_dwNatAddress = 0;
    }
}

CAsyncTcpSocket* CDccWnd::NewSocket()
{
    CDccOptions o;
    CSocksSettings socks;
    if (m_pSession && m_pSession->GetHost() && m_pSession->GetHost()->GetDccOptions(o)) {
        socks.bUseSocks = o.bUseSocks;
        // The socket settings code the version as 1 for SOCKS 5 and 0 for anything else. When no
        // options can be read, socks keeps its defaults.
        socks.SocksVersion = o.nSocksVersion == 5 ? 1 : 0;
        socks.SocksServer = o.strSocksServer;
        socks.SocksPortNum = o.strSocksPort;
    }
    auto* pSocket = new CAsyncTcpSocket(this, WM_SOCKET_NOTIFY, &socks);
    // Only a send paces its blocks on the sent notice.
    pSocket->SetSentNotices(m_nRole == DCCROLE_SEND);
    return pSocket;
}

// Brings the session back to having neither listener nor connection. It may be called without a
// socket; then it just clears the acknowledgements, the listening flag and the timeout.
void CDccWnd::DeleteSocket()
{
    if (m_pSocket) {
        m_pSocket->Close();
        delete m_pSocket;
        m_pSocket = nullptr;
    }
    m_acks.clear(); // they answer this connection alone
    m_bListening = FALSE;
    KillTimer(TIMER_DCC_LISTEN);
}

// Dismantles the session and deletes it, at once or deferred, so a caller must not use the object
// afterwards. The flag is set first to stop a second entry, and m_pSession is cleared so that the
// teardown no longer reaches the list.
void CDccWnd::DeleteSelf()
{
    if (m_bDeleteLater)
        return;
    m_bDeleteLater = TRUE;
    m_pSession = nullptr;
    KillAllTimers();
    DeleteSocket();
    StopWriting();
    if (m_dlgReceive)
        m_dlgReceive->Hide();
    if (m_dlgSend)
        m_dlgSend->Hide();
    if (m_dlgChat)
        m_dlgChat->Hide();
    // Deleting directly inside a handler would let WindowProc decrement m_nDepth in freed memory.
    // deleteLater waits until control is back in the event loop.
    if (m_nDepth > 0)
        deleteLater();
    else
        delete this;
}

void CDccWnd::End()
{
    DeleteSelf();
}

void CDccWnd::PostDccEvent(int code, const std::string& nick, const std::string& userHost, const std::string& sizeText)
{
    if (!m_hEventWnd)
        return;
    // The record carries m_strFilePath as it stands now, which is why the begin events follow
    // StartSend and OpenReceiveFile: those two take the path from the dialog. Ownership moves into
    // the posted message.
    std::unique_ptr<CIrcEvent> record = std::make_unique<CDccEventRecord>(nick, m_strFilePath, sizeText, userHost);
    ::PostMessage(m_hEventWnd, WM_IRC_EVENT, static_cast<WPARAM>(code), std::move(record));
}

void CDccWnd::MessageBox(UINT nText, const std::string& caption)
{
    if (!m_pDialogs)
        return;
    // The file roles' boxes belong to their dialog, the chat's to nobody.
    CDccDialogUi* pOwner = nullptr;
    if (m_dlgReceive)
        pOwner = m_dlgReceive.get();
    else if (m_dlgSend)
        pOwner = m_dlgSend.get();
    m_pDialogs->MessageBox(pOwner, nText, caption);
}

// TRUE means only that the socket was created. The offer waits for SOCKN_LISTENING, when the port
// can be asked for.
BOOL CDccWnd::CreateListener()
{
    // On the NAT port when one is set, else on any free port.
    m_pSocket = NewSocket();
    // Both conditions count: with NAT on and port 0 the system still picks the port, and just the
    // advertised address is the NAT one.
    const std::string service = (m_bUseNat && m_nNatPort != 0) ? std::to_string(m_nNatPort) : std::string("0");
    if (m_pSocket->Create(service.c_str(), m_nRole != DCCROLE_CHAT) != 0) {
        MessageBox(IDS_SOCKET_CREATE_FAILED);
        delete m_pSocket;
        m_pSocket = nullptr;
        return FALSE;
    }
    m_bListening = TRUE;
    // Limits how long an offer stays open. DeleteSocket stops the timer, whether a peer was
    // accepted or the listener given up.
    SetTimer(TIMER_DCC_LISTEN, g_nListenTimeout);
    return TRUE;
}

void CDccWnd::OnListenTimeout()
{
    KillTimer(TIMER_DCC_LISTEN);
    if (!m_bListening)
        return;
    const std::string nick = m_nRole == DCCROLE_CHAT ? m_strChatNick : m_strRecipientNick;
    if (m_pSession && m_pSession->GetHost())
        m_pSession->GetHost()->PostDccText(FormatString(IDS_DCC_OFFER_TIMEOUT, {std::to_string(m_nPort), nick}));
    // Both branches end the session and can delete this object, so nothing may follow them.
    if (m_nRole == DCCROLE_CHAT)
        CloseChat();
    else
        Abort();
}

// Dispatches by role first, as the same notice means different work for each. lParam is the number
// of chunks for SOCKN_RECEIVED and the error code for SOCKN_FILE_ERROR. Notices a role has no case
// for are ignored.
void CDccWnd::OnSocketNotify(WPARAM code, LPARAM lParam)
{
    switch (m_nRole) {
    case DCCROLE_SEND:
        switch (code) {
        case SOCKN_SENT: SendNextBlock(); break;
        case SOCKN_FILE_ERROR:
            ShowSendError(m_file.GetErrorText(static_cast<int>(lParam)));
            CloseTransfer();
            break;
        case SOCKN_RECEIVED: OnSendAcks(lParam); break;
        case SOCKN_ACCEPTABLE: OnSendAccept(); break;
        case SOCKN_CLOSED: OnSendClosed(); break;
        case SOCKN_LISTENING: OnListenSend(); break;
        // A listener whose proxy cannot be reached reports a failed connect: without this the
        // send would wait for a partner that can never come.
        case SOCKN_CONNECT_FAILED:
        case SOCKN_LISTEN_FAILED: OnSendListenFailed(); break;
        default: break;
        }
        break;
    case DCCROLE_RECEIVE:
        switch (code) {
        case SOCKN_RECEIVED: OnReceiveData(lParam); break;
        case SOCKN_CONNECTED: OnReceiveConnected(); break;
        case SOCKN_CLOSED: OnReceiveClosed(); break;
        case SOCKN_CONNECT_FAILED: OnReceiveConnectFailed(); break;
        default: break;
        }
        break;
    default:
        switch (code) {
        case SOCKN_RECEIVED: OnChatReceive(lParam); break;
        case SOCKN_ACCEPTABLE: OnChatAccept(); break;
        case SOCKN_CONNECTED: OnChatConnected(); break;
        case SOCKN_CLOSED: OnChatClosed(); break;
        case SOCKN_CONNECT_FAILED: OnChatConnectFailed(); break;
        case SOCKN_LISTENING: OnChatListening(); break;
        case SOCKN_LISTEN_FAILED: OnChatListenFailed(); break;
        default: break;
        }
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Sending

void CDccWnd::ShowSendDialog()
{
    if (!m_dlgSend)
        return;
    m_dlgSend->Init(m_strFilePath, m_strRecipientNick, GetSafeHwnd());
    m_dlgSend->ShowTopmost();
}

void CDccWnd::OnSendDlgCommand(WPARAM cmd)
{
    if (m_nRole != DCCROLE_SEND)
        return;
    if (cmd == 1) {
        StartSend();
        PostDccEvent(IRCEV_DCC_SEND_BEGIN, m_strRecipientNick, std::string(), std::to_string(m_nFileSize));
    } else if (cmd == 2) {
        Abort();
    }
}

void CDccWnd::StartSend()
{
    if (m_pSocket || !m_dlgSend)
        return; // already under way
    ReadOptions();
    // The edits in the dialog decide, not the values given to the constructor. AcceptResume later
    // compares the answering nick with this one.
    m_strRecipientNick = m_dlgSend->GetRecipient();
    m_strFilePath = m_dlgSend->GetFilePath();
    m_file.Close();
    if (!m_file.Open(m_strFilePath, CDccFile::ReadOnly)) {
        MessageBox(IDS_FILE_OPEN_FAILED);
        return;
    }
    std::uint64_t size = 0;
    if (!m_file.GetSize(size)) {
        MessageBox(IDS_FILE_SIZE_UNKNOWN);
        m_file.Close();
        return;
    }
    // The counters start over because a session can send again after CloseTransfer has put it back
    // to idle.
    m_nFileSize = size;
    m_nAcked = 0;
    m_nSent = 0;
    m_nAckBytes = 0;
    m_bEndPosted = FALSE;
    if (!CreateListener()) {
        CloseTransfer();
        return;
    }
    // From here the notices carry the send on: OnListenSend makes the offer and OnSendAccept
    // starts the data.
    m_dlgSend->SetState(DCCSEND_WAITING);
}

void CDccWnd::OnListenSend()
{
    if (!m_pSocket)
        return;
    // The partner is told the bare file name, without the local directory.
    const std::string name = DccBareName(m_strFilePath);
    SOCKADDR_IN addr{};
    if (m_pSocket->GetSockName(&addr) != 0) {
        MessageBox(IDS_GETSOCKNAME_FAILED);
        DeleteSocket();
        m_file.Close();
        return;
    }
    // Known only now, since a listener created on port 0 gets its port from the system. The socket
    // address is in network byte order.
    m_nPort = ntohs(addr.sin_port);
    // A listener bound to no particular address reports 0 here, and OfferDccSend then puts in the
    // connection's local address.
    const DWORD address = m_bUseNat ? m_dwNatAddress : ntohl(addr.sin_addr.s_addr);
    if (m_pSession)
        m_pSession->OfferDccSend(m_strRecipientNick, name, m_nPort, m_nFileSize, address);
    if (m_dlgSend)
        m_dlgSend->SetState(DCCSEND_WAITING);
}

void CDccWnd::OnSendListenFailed()
{
    MessageBox(IDS_SOCKET_CREATE_FAILED);
    DeleteSocket();
    m_file.Close();
}

// Swaps the listener for the accepted connection. Accept needs the listener, so it is deleted only
// afterwards; DeleteSocket then also stops the timeout and clears m_bListening. On failure the
// listener goes on waiting.
BOOL CDccWnd::AcceptPeer()
{
    if (!m_pSocket)
        return FALSE;
    CAsyncTcpSocket* pNew = NewSocket();
    if (m_pSocket->Accept(pNew) != 0) {
        delete pNew; // the listener stays
        return FALSE;
    }
    DeleteSocket();
    m_pSocket = pNew;
    return TRUE;
}

void CDccWnd::OnSendAccept()
{
    if (!AcceptPeer())
        return;
    if (m_dlgSend)
        m_dlgSend->SetState(DCCSEND_SENDING);
    // An empty file, or a resume at the very end, is complete before a byte moves. Checking first
    // ends such a send here, as no acknowledgement would come to do it.
    if (!CheckSendComplete())
        SendNextBlock();
}

// Queues one block and returns; SOCKN_SENT brings the next call. A file of 600000 bytes goes out
// as blocks of 262144, 262144 and 75712.
void CDccWnd::SendNextBlock()
{
    if (!m_file.IsOpen() || !m_pSocket || m_bListening)
        return;
    if (m_nSent >= m_nFileSize)
        return; // nothing past the offered size
    // The socket takes the block straight from the file; only what the file still holds is
    // counted as sent, as a read would have found.
    std::uint64_t want = std::min<std::uint64_t>(kBlockSize, m_nFileSize - m_nSent);
    std::uint64_t size = 0;
    // The inner comparison guards an unsigned subtraction, which would wrap if the file had become
    // shorter than what was already sent.
    if (m_file.GetSize(size))
        want = std::min(want, size > m_nSent ? size - m_nSent : 0);
    if (want > 0) {
        const int n = static_cast<int>(want);
        // OnSendAcks accepts nothing beyond m_nSent, so a block is counted as soon as it is
        // queued.
        m_nSent += want;
        m_pSocket->SendFile(m_file.GetHandle(), static_cast<long long>(m_nSent - want), n);
    }
}

// Takes up to n chunks, the number the notice reported, and passes them to the callback in order.
// The socket is tested on each round in case the callback drops it; an empty chunk means the queue
// is exhausted.
template <class F>
void CDccWnd::DrainReceived(LPARAM n, F&& each)
{
    for (LPARAM i = 0; i < n && m_pSocket; ++i) {
        const std::vector<char> chunk = m_pSocket->GetReceived();
        if (chunk.empty())
            break;
        each(chunk.data(), static_cast<int>(chunk.size()));
    }
}

void CDccWnd::OnSendAcks(LPARAM n)
{
    if (!m_pSocket)
        return;
    DrainReceived(n, [this](const char* chunk, int len) {
        for (int k = 0; k < len; ++k) {
            // TCP may split an acknowledgement between chunks, so its bytes are gathered in
            // members and survive until the next notice.
            m_abAck[m_nAckBytes++] = static_cast<BYTE>(chunk[k]);
            if (m_nAckBytes == 4) {
                const DWORD ack = (DWORD(m_abAck[0]) << 24) | (DWORD(m_abAck[1]) << 16) | (DWORD(m_abAck[2]) << 8) |
                                  DWORD(m_abAck[3]);
                m_nAckBytes = 0;
                // The acknowledgement carries the low 32 bits: follow the wrap forward, and
                // never past what was sent.
                const DWORD delta = ack - static_cast<DWORD>(m_nAcked);
                const std::uint64_t acked = m_nAcked + delta;
                if (acked <= m_nSent)
                    m_nAcked = acked;
            }
        }
    });
    // Comes after the loop because completion deletes the socket that the loop reads from.
    CheckSendComplete();
}

// Shows the progress and ends the connection once all bytes are acknowledged. After TRUE the
// socket is gone and the caller must not send. A size of 0 counts as complete at once, since 0 < 0
// is false.
BOOL CDccWnd::CheckSendComplete()
{
    if (m_dlgSend && m_dlgSend->UpdateProgress(m_nAcked, m_nFileSize))
        PostSendEnd();
    if (m_nAcked < m_nFileSize)
        return FALSE;
    DeleteSocket();
    if (m_dlgSend && m_dlgSend->IsAutoClose())
        m_dlgSend->CloseLater();
    return TRUE;
}

void CDccWnd::PostSendEnd()
{
    // One end event per run of the send; StartSend clears the flag for the next.
    if (m_bEndPosted)
        return;
    m_bEndPosted = TRUE;
    PostDccEvent(IRCEV_DCC_SEND_END, m_strRecipientNick, std::string(), std::to_string(m_nFileSize));
}

void CDccWnd::OnSendClosed()
{
    // Acknowledgements are what proves arrival, so a close before the last one is a loss even when
    // all blocks were queued.
    if (m_nAcked != m_nFileSize && m_dlgSend && m_dlgSend->GetState() != DCCSEND_IDLE)
        ShowSendError(LoadString(IDS_LINK_LOST));
    CloseTransfer();
}

// Keeps session and dialog and returns them to idle, so that the send can be started again. Abort,
// by contrast, ends the session.
void CDccWnd::CloseTransfer()
{
    m_file.Close();
    DeleteSocket();
    if (m_dlgSend)
        m_dlgSend->SetState(DCCSEND_IDLE);
}

void CDccWnd::ShowSendError(const std::string& text)
{
    if (m_dlgSend)
        m_dlgSend->ShowError(text);
}

BOOL CDccWnd::AcceptResume(const std::string& nick, std::uint64_t position)
{
    // A resume fits only between the offer and the connection, while no byte has been sent. Once a
    // peer is accepted, m_bListening is FALSE and the request is refused.
    if (m_nRole != DCCROLE_SEND || !m_dlgSend || m_dlgSend->GetState() != DCCSEND_WAITING || !m_file.IsOpen() ||
        !m_bListening)
        return FALSE;
    // Only the recipient of the offer moves it, and never past the end of the file.
    if (IrcCompareNoCase(nick, m_strRecipientNick) != 0 || position > m_nFileSize)
        return FALSE;
    if (!m_file.Seek(position)) {
        ShowSendError(m_file.GetErrorText());
        CloseTransfer();
        return FALSE;
    }
    // Both counters take the position, because blocks are read from m_nSent and acknowledgements
    // count from the start of the file. A 1000-byte file resumed at 400 sends 600 bytes and is
    // complete at acknowledgement 1000.
    m_nAcked = position;
    m_nSent = position;
    m_dlgSend->SetResumePosition(position);
    return TRUE;
}

// Ends the session for good, through the list when there is one so that it keeps no pointer to
// this object. The object can be gone on return.
void CDccWnd::Abort()
{
    DeleteSocket();
    if (m_dlgReceive)
        m_dlgReceive->Hide();
    if (m_dlgSend)
        m_dlgSend->Hide();
    if (m_pSession)
        m_pSession->DeleteDcc(this);
    else
        DeleteSelf();
}

// ---------------------------------------------------------------------------------------------
// Receiving

void CDccWnd::ShowReceiveDialog(const std::string& folder)
{
    if (!m_dlgReceive)
        return;
    CDccOptions o;
    BOOL bResume = FALSE;
    if (m_pSession && m_pSession->GetHost() && m_pSession->GetHost()->GetDccOptions(o))
        bResume = o.bUseResume;
    // The configured folder goes through DccReceiveFolder first, so a shared temporary folder is
    // replaced before the dialog sees it.
    m_dlgReceive->Init(m_strSenderNick, m_strFilePath, DccReceiveFolder(folder), m_nFileSize, GetSafeHwnd(),
                       m_strSettingName, DccDottedAddress(m_dwPeerAddress) + ":" + std::to_string(m_nPort));
    m_dlgReceive->SetUseResume(bResume);
    m_dlgReceive->SetState(0);
    m_dlgReceive->ShowRaised();
}

void CDccWnd::OnReceiveDlgCommand(WPARAM cmd, LPARAM lParam)
{
    if (m_nRole != DCCROLE_RECEIVE)
        return;
    // Command 1 receives from the start, 2 cancels and 3 asks to resume at the position in lParam.
    switch (cmd) {
    case 1:
        // The writer can still hold the file after the socket has gone, so an open file blocks a
        // new start as well.
        if (m_pSocket || IsReceiveFileOpen())
            return; // already under way
        OpenReceiveFile();
        PostDccEvent(IRCEV_DCC_RECEIVE_BEGIN, m_strSenderNick, m_strSenderAddress, std::to_string(m_nFileSize));
        break;
    case 2: Abort(); break;
    case 3:
        if (m_pSocket || IsReceiveFileOpen())
            return;
        RequestResume(static_cast<std::uint64_t>(lParam));
        break;
    default: break;
    }
}

void CDccWnd::OpenReceiveFile()
{
    m_bPending = FALSE;
    // Receiving from the start withdraws an earlier resume request; a late answer to it is then
    // refused by StartResumedReceive.
    m_bResumeAsked = FALSE;
    if (m_dlgReceive)
        m_strFilePath = m_dlgReceive->GetSavePath();
    if (!m_file.Open(m_strFilePath, CDccFile::CreateTruncate)) {
        MessageBox(IDS_FILE_OPEN_FAILED);
        return;
    }
    m_nReceived = 0;
    Connect();
}

// Only notes the position and asks. The file is opened and the connection made when the answer
// arrives, which must repeat exactly this position.
void CDccWnd::RequestResume(std::uint64_t position)
{
    m_bResumeAsked = TRUE;
    m_nResumeAsked = position;
    if (m_pSession)
        m_pSession->SendDccResume(m_strFilePath, m_strSenderNick, m_nPort, position);
}

// FALSE tells the caller that the answer does not belong to this session. TRUE means it was taken
// up, even if opening the file or seeking then failed.
BOOL CDccWnd::StartResumedReceive(const std::string& nick, std::uint64_t position)
{
    // Only the resume this side asked for, answered by the one who offered the file.
    if (m_nRole != DCCROLE_RECEIVE || !m_bResumeAsked || position != m_nResumeAsked ||
        IrcCompareNoCase(nick, m_strSenderNick) != 0 || m_pSocket)
        return FALSE;
    m_bResumeAsked = FALSE;
    m_bPending = FALSE;
    if (m_dlgReceive)
        m_strFilePath = m_dlgReceive->GetSavePath();
    // Unlike the CreateTruncate of a fresh receive, this mode has to keep the bytes already on
    // disk.
    if (!m_file.Open(m_strFilePath, CDccFile::OpenOrCreate)) {
        MessageBox(IDS_FILE_OPEN_FAILED);
        return TRUE;
    }
    // Counting starts at the position, so that progress, remaining room and acknowledgements all
    // refer to the whole file.
    m_nReceived = position;
    if (!m_file.Seek(position)) {
        ShowReceiveError(m_file.GetErrorText());
        return TRUE;
    }
    if (m_dlgReceive)
        m_dlgReceive->SetResumePosition(position);
    Connect();
    return TRUE;
}

// Starts the connection and returns. The result comes later, as SOCKN_CONNECTED or
// SOCKN_CONNECT_FAILED.
void CDccWnd::Connect()
{
    m_pSocket = NewSocket();
    if (m_pSocket->Create(nullptr, true) != 0) {
        MessageBox(IDS_SOCKET_CREATE_FAILED);
        delete m_pSocket;
        m_pSocket = nullptr;
        return;
    }
    if (m_pSocket->Connect(DccDottedAddress(m_dwPeerAddress), std::to_string(m_nPort)) != 0) {
        MessageBox(IDS_DCC_CONNECT_FAILED);
        DeleteSocket();
        return;
    }
    if (m_dlgReceive)
        m_dlgReceive->SetState(1);
}

void CDccWnd::OnReceiveConnected()
{
    // An empty file, or a resume at the full size, is already complete here, and no data notice
    // would come to finish it.
    ReportReceived();
}

void CDccWnd::OnReceiveConnectFailed()
{
    DeleteSocket();
    ShowReceiveError(LoadString(IDS_DCC_CONNECT_FAILED));
}

void CDccWnd::OnReceiveData(LPARAM n)
{
    if (!m_pSocket)
        return;
    if (m_pWriter && m_pWriter->HasFailed()) {
        OnWriteFailed();
        return;
    }
    bool any = false;
    DrainReceived(n, [&](const char* chunk, int len) {
        any = true;
        // Nothing past the offered size is written or counted.
        const std::uint64_t room = m_nFileSize > m_nReceived ? m_nFileSize - m_nReceived : 0;
        // With a size of 1000, 900 received and a chunk of 300, room is 100 and take is 100. A
        // further chunk takes 0 and is still acknowledged, again with 1000.
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(room, static_cast<std::uint64_t>(len)));
        m_nReceived += take;
        // Every chunk is answered, before it is written: senders may pace on them.
        QueueAck();
        if (take > 0 && IsReceiveFileOpen()) {
            if (m_writeBuffer.empty()) {
                if (CDccFileWriter* pWriter = Writer())
                    m_writeBuffer = pWriter->TakeBuffer();
                // Room for the threshold plus one more chunk, so the append that crosses the
                // threshold needs no new allocation.
                m_writeBuffer.reserve(kWriteBuffer + CAsyncTcpSocket::kReceiveChunkSize);
            }
            m_writeBuffer.append(chunk, take);
            if (m_writeBuffer.size() >= kWriteBuffer)
                FlushReceived();
        }
    });
    // The notices that are already queued come first, so their acknowledgements go with these.
    if (!m_acks.empty() && !m_bAcksPosted) {
        // One note at a time is enough, since it sends whatever has gathered by then. If it cannot
        // be posted, the acknowledgements go out at once.
        m_bAcksPosted = PostMessage(WM_DCC_ACKS);
        if (!m_bAcksPosted)
            SendAcks();
    }
    if (!any)
        return;
    if (m_pWriter && m_pSocket && m_pSocket->IsReceiving() && m_pWriter->GetQueued() > kQueueHigh) {
        m_pSocket->SetReceiving(FALSE);
        // Asks for the WRITER_DRAINED report that turns reading on again; without it the
        // connection would stay stopped.
        m_pWriter->NotifyWhenBelow(kQueueLow);
    }
    ReportReceived();
}

void CDccWnd::QueueAck()
{
    // The low 32 bits: the sender follows the wrap past 4 GiB.
    const DWORD low = static_cast<DWORD>(m_nReceived);
    // The running total, not the size of the chunk, top byte first: 0x12345678 goes out as 12 34
    // 56 78, and 5 bytes past 4 GiB as 00 00 00 05.
    const char ack[4] = {char(low >> 24), char(low >> 16), char(low >> 8), char(low)};
    m_acks.append(ack, 4);
}

void CDccWnd::SendAcks()
{
    // The same bytes in the same order, in one send: one system call for several chunks. They
    // are queued before the bytes they answer go to the writer.
    if (m_pSocket && !m_acks.empty())
        m_pSocket->Send(static_cast<int>(m_acks.size()), m_acks.data());
    m_acks.clear();
}

BOOL CDccWnd::IsReceiveFileOpen() const
{
    // Writer moves m_file into the writer, so from then on the writer's existence stands for the
    // open file.
    return m_file.IsOpen() || m_pWriter != nullptr;
}

// Makes the writer on first need and hands the file over to it; null when no file is open. The
// rising id lets OnWriterNotify tell this writer's reports from those of an earlier one.
CDccFileWriter* CDccWnd::Writer()
{
    if (!m_pWriter && m_file.IsOpen())
        m_pWriter = std::make_unique<CDccFileWriter>(std::move(m_file), GetSafeHwnd(), WM_DCC_WRITER, ++m_nWriterId);
    return m_pWriter.get();
}

void CDccWnd::FlushReceived()
{
    SendAcks(); // an acknowledgement is queued before the bytes it answers are written
    if (m_writeBuffer.empty())
        return;
    if (CDccFileWriter* pWriter = Writer())
        pWriter->Write(std::move(m_writeBuffer));
    // A moved-from string has no specified content, so it is emptied explicitly before the next
    // chunk is appended.
    m_writeBuffer.clear();
}

void CDccWnd::ReportReceived()
{
    // Runs in two passes. The first sees the full count with the file still open and only asks the
    // writer to close; the second, called from OnWriterNotify, finds no writer and goes on to the
    // progress and the end event.
    if (m_nReceived >= m_nFileSize && IsReceiveFileOpen()) {
        // The end is told once the file is whole on disk and closed (WRITER_CLOSED).
        FlushReceived();
        if (CDccFileWriter* pWriter = Writer())
            pWriter->Close();
        return;
    }
    if (m_dlgReceive && m_dlgReceive->UpdateProgress(m_nReceived))
        PostReceiveEnd();
}

// Waits for the writer to finish, so the calling window stands still meanwhile. It is meant for a
// connection that ended early; a whole file ends through WRITER_CLOSED instead.
void CDccWnd::FinishWriting()
{
    FlushReceived();
    if (!m_pWriter)
        return;
    if (!m_pWriter->Wait()) {
        OnWriteFailed();
        return;
    }
    m_pWriter.reset(); // its report, still queued, is not needed any more
}

// The teardown counterpart of FinishWriting: it still hands over what was gathered but shows no
// write error.
void CDccWnd::StopWriting()
{
    FlushReceived();
    m_pWriter.reset();
    m_writeBuffer.clear();
    m_file.Close();
}

void CDccWnd::OnWriterNotify(WPARAM code, LPARAM id)
{
    if (!m_pWriter || id != m_pWriter->GetId())
        return; // of a writer that is gone
    switch (code) {
    case CDccFileWriter::WRITER_FAILED: OnWriteFailed(); break;
    case CDccFileWriter::WRITER_CLOSED:
        // Released before the report, so that IsReceiveFileOpen is FALSE and ReportReceived
        // reaches the end event instead of asking for another close.
        m_pWriter.reset();
        ReportReceived();
        break;
    case CDccFileWriter::WRITER_DRAINED:
        // The connection may have ended while the writer was catching up.
        if (m_pSocket)
            m_pSocket->SetReceiving(TRUE);
        break;
    default: break;
    }
}

void CDccWnd::OnWriteFailed()
{
    // Copied first, because the text is asked of the writer that the next line destroys.
    const std::string text = m_pWriter ? m_pWriter->GetErrorText() : std::string();
    m_pWriter.reset();
    // Emptied so that a later flush has nothing left of the failed file.
    m_writeBuffer.clear();
    ShowReceiveError(text);
    DeleteSocket();
}

void CDccWnd::PostReceiveEnd()
{
    if (m_bEndPosted)
        return;
    m_bEndPosted = TRUE;
    PostDccEvent(IRCEV_DCC_RECEIVE_END, m_strSenderNick, m_strSenderAddress, std::to_string(m_nReceived));
}

void CDccWnd::OnReceiveClosed()
{
    if (m_pWriter && m_nReceived >= m_nFileSize) {
        // Whole: the writer is closing the file and its report tells the end, without the
        // window waiting for the disk.
        FlushReceived();
        // Leaves the writer in place; m_pWriter must survive until WRITER_CLOSED arrives.
        DeleteSocket();
        return;
    }
    // Cut short: what came is on disk before the loss is told.
    FinishWriting();
    m_file.Close();
    DeleteSocket();
    if (m_nReceived != m_nFileSize)
        ShowReceiveError(LoadString(IDS_LINK_LOST));
}

void CDccWnd::ShowReceiveError(const std::string& text)
{
    if (m_dlgReceive)
        m_dlgReceive->ShowError(text);
}

// ---------------------------------------------------------------------------------------------
// Chat

void CDccWnd::SetChatOptions(BOOL bLfOnly, BOOL bRawReceive, BOOL bRawSend)
{
    m_bLfOnly = bLfOnly;
    m_bRawReceive = bRawReceive;
    m_bRawSend = bRawSend;
}

BOOL CDccWnd::ShowChatAcceptDialog()
{
    // Only a new chat may ask, so a repeated call shows no second question and returns FALSE.
    if (m_nRole != DCCROLE_CHAT || m_nChatState != DCCCHAT_NEW || !m_dlgChat)
        return FALSE;
    m_dlgChat->Init(m_strChatNick, DccDottedAddress(m_dwPeerAddress) + ":" + std::to_string(m_nPort), GetSafeHwnd());
    m_dlgChat->ShowRaised();
    m_nChatState = DCCCHAT_ASKING;
    return TRUE;
}

void CDccWnd::OnChatDlgCommand(WPARAM cmd)
{
    if (m_nRole != DCCROLE_CHAT)
        return;
    // The state test lets an accept start one connection only, while command 2 declines in
    // whatever state the chat is.
    if (cmd == 1 && m_nChatState == DCCCHAT_ASKING)
        ConnectChat();
    else if (cmd == 2)
        DeclineChat();
}

void CDccWnd::ConnectChat()
{
    if (m_nRole != DCCROLE_CHAT)
        return;
    m_bPending = FALSE;
    delete m_pSocket;
    m_pSocket = NewSocket();
    if (m_pSocket->Create() != 0) {
        MessageBox(IDS_SOCKET_CREATE_FAILED);
        delete m_pSocket;
        m_pSocket = nullptr;
        // Deletes this object, hence the immediate return. The later failure path does the same.
        DeclineChat();
        return;
    }
    if (m_pSocket->Connect(DccDottedAddress(m_dwPeerAddress), std::to_string(m_nPort)) != 0) {
        MessageBox(IDS_DCC_CONNECT_FAILED);
        DeleteSocket();
        DeclineChat();
        return;
    }
    m_nChatState = DCCCHAT_CONNECTING;
    if (m_dlgChat)
        m_dlgChat->Hide();
}

// Leaves the list before deleting, so that the list keeps no dangling pointer. Forget only removes
// the entry; DeleteSelf does the deletion.
void CDccWnd::DeclineChat()
{
    if (m_dlgChat)
        m_dlgChat->Hide();
    if (m_pSession)
        m_pSession->Forget(this);
    DeleteSelf();
}

// Reached by the side that connected and, after AcceptPeer, by the side that listened, so both
// post the join event from here.
void CDccWnd::OnChatConnected()
{
    KillTimer(TIMER_DCC_LISTEN);
    m_bListening = FALSE;
    m_nChatState = DCCCHAT_CONNECTED;
    if (m_pSession)
        m_pSession->PostDccChatJoin(m_strChatNick);
}

void CDccWnd::OnChatConnectFailed()
{
    DeleteSocket();
    MessageBox(IDS_DCC_CONNECT_FAILED, "DCC CHAT with " + m_strChatNick);
    DeclineChat();
}

BOOL CDccWnd::ListenChat()
{
    if (m_nRole != DCCROLE_CHAT)
        return FALSE;
    ReadOptions();
    // A repeated request while the offer stands sends it again for the same listener and port.
    // ReadOptions has just run, so a changed NAT address is used.
    if (m_nChatState == DCCCHAT_OFFERED) {
        SendChatOffer();
        return TRUE;
    }
    if (m_pSocket)
        return FALSE;
    return CreateListener();
}

void CDccWnd::OnChatListening()
{
    if (!m_pSocket)
        return;
    SOCKADDR_IN addr{};
    if (m_pSocket->GetSockName(&addr) != 0) {
        MessageBox(IDS_GETSOCKNAME_FAILED);
        DeleteSocket(); // the chat stays, in DCCCHAT_NEW
        return;
    }
    m_nPort = ntohs(addr.sin_port);
    // For a chat offered by this side the member holds the listener's own address, which
    // SendChatOffer advertises unless NAT is in use.
    m_dwPeerAddress = ntohl(addr.sin_addr.s_addr);
    // Set before the offer goes out, so that RetargetChat recognises an offer that crosses it.
    m_nChatState = DCCCHAT_OFFERED;
    SendChatOffer();
}

void CDccWnd::OnChatListenFailed()
{
    MessageBox(IDS_SOCKET_CREATE_FAILED);
    DeleteSocket(); // the chat stays, in DCCCHAT_NEW
}

void CDccWnd::SendChatOffer()
{
    if (m_pSession)
        m_pSession->OfferDccChat(m_strChatNick, m_nPort, m_bUseNat ? m_dwNatAddress : m_dwPeerAddress);
}

void CDccWnd::OnChatAccept()
{
    AcceptPeer(); // SOCKN_CONNECTED of the accepted socket follows
}

// Takes in a new address and port for a chat that already exists. Before a connection attempt they
// simply replace the old ones; a chat that is connecting or connected ignores them.
void CDccWnd::RetargetChat(DWORD dwAddress, int nPort)
{
    switch (m_nChatState) {
    case DCCCHAT_NEW:
    case DCCCHAT_ASKING:
        m_dwPeerAddress = dwAddress;
        m_nPort = nPort;
        break;
    case DCCCHAT_OFFERED: {
        // Offers that cross: if each side dropped its listener for the other's, neither would
        // be there. The side with the lower nick keeps listening; the other one connects.
        const std::string own = m_pSession && m_pSession->GetHost() ? m_pSession->GetHost()->GetDccOwnNick() : "";
        // With own nick "abc" against "xyz", this side keeps its listener and ignores the offer,
        // while the other side drops its own and connects. Without an own nick this side connects.
        if (!own.empty() && IrcCompareNoCase(own, m_strChatNick) < 0)
            break;
        DeleteSocket();
        m_dwPeerAddress = dwAddress;
        m_nPort = nPort;
        m_nChatState = DCCCHAT_CONNECTING;
        // A failed start declines the chat and deletes this object, so no member may be used
        // afterwards.
        ConnectChat();
        break;
    }
    default: break;
    }
}

void CDccWnd::SendChatLine(const std::string& text)
{
    if (m_nRole != DCCROLE_CHAT || !m_pSocket)
        return;
    const std::string line = text + (m_bLfOnly ? "\n" : "\r\n");
    if (m_bRawSend) {
        m_pSocket->Send(static_cast<int>(line.size()), line.data());
        return;
    }
    // Text is held as Shift-JIS and goes out as JIS; raw sending passes the bytes on unchanged.
    const std::string wire = SjisToJis(line);
    m_pSocket->Send(static_cast<int>(wire.size()), wire.data());
}

void CDccWnd::PostChatLine(std::string line)
{
    if (line.size() > kMaxChatLine)
        line.resize(kMaxChatLine);
    std::string text = m_bRawReceive ? line : JisToSjis(line);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    // Cuts at the first CR, so "hi\r\n" becomes "hi" and "a\rb\n" becomes "a". A line left empty
    // is not posted.
    const std::size_t cr = text.find('\r');
    if (cr != std::string::npos)
        text.resize(cr);
    if (!text.empty() && m_pSession)
        m_pSession->PostDccChatMessage(m_strChatNick, text);
}

void CDccWnd::OnChatReceive(LPARAM n)
{
    if (!m_pSocket)
        return;
    DrainReceived(n, [this](const char* chunk, int len) {
        // A chunk can hold part of a line or several lines. The unfinished tail stays in
        // m_lineBuffer until the next notice.
        m_lineBuffer.append(chunk, static_cast<std::size_t>(len));
    });
    for (;;) {
        const std::size_t lf = m_lineBuffer.find('\n');
        if (lf == std::string::npos)
            break;
        if (m_bSkipToLf) {
            m_bSkipToLf = FALSE; // the rest of an over-long line
        } else {
            PostChatLine(m_lineBuffer.substr(0, lf + 1));
        }
        m_lineBuffer.erase(0, lf + 1);
    }
    // Keeps a partner that sends no LF from growing the buffer without end. Of 70000 such bytes
    // the first 65536 are posted, and the others are dropped together with all that follows up to
    // the next LF.
    if (m_lineBuffer.size() > kMaxChatLine) {
        // An over-long line: its first part is shown, the rest up to its end dropped.
        if (!m_bSkipToLf)
            PostChatLine(m_lineBuffer.substr(0, kMaxChatLine) + "\n");
        m_bSkipToLf = TRUE;
        m_lineBuffer.clear();
    }
}

void CDccWnd::OnChatClosed()
{
    // Posted before CloseChat, which gives up m_pSession and deletes the object.
    if (m_pSession)
        m_pSession->PostDccChatClosed(m_strChatNick);
    CloseChat();
}

// Ends the chat without posting an event, which is left to the caller. The object can be gone on
// return.
void CDccWnd::CloseChat()
{
    if (m_nRole != DCCROLE_CHAT)
        return;
    DeleteSocket();
    if (m_pSession)
        m_pSession->Forget(this);
    DeleteSelf();
}
