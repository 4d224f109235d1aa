/*
 * Turns a non-blocking TCP socket into a source of posted notices. Socket events and look-up
 * answers arrive as messages at a hidden window, go through WindowProc to a handler, and reach the
 * owner as codes posted by Notify. Outgoing data goes to the kernel at once or waits in a send
 * queue that OnSend drains; incoming data is cut into chunks that wait for GetReceived. With a
 * proxy set, the link is made to the proxy first, and received bytes pass through a negotiator
 * until it is done. Create must come before ConnectHost, and Accept needs a target object without
 * a socket.
 */
#include "net/asynctcpsocket.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "net/socksnegotiator.h"

// The socket's hidden window: receives the socket's own notices and look-up answers.
class CSocketWnd : public CMessageTarget
{
public:
    explicit CSocketWnd(CAsyncTcpSocket* pSocket) : m_pSocket(pSocket) {}
    // Not owned. The socket deletes this window in DestroyWindow, at the latest from its
    // destructor, so the pointer stays good while the window lives.
    CAsyncTcpSocket* m_pSocket;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        return m_pSocket ? m_pSocket->WindowProc(msg, wParam, lParam) : 0;
    }
};

namespace {

// Bytes taken per read event.
constexpr int kChunkSize = CAsyncTcpSocket::kReceiveChunkSize;
// Chunks a bulk socket takes per read event, in one system call: each is still one chunk of
// at most 4096 bytes, as that many reads in a row would give.
constexpr int kBulkChunks = 16;
// Queued buffers handed to one gathering send.
constexpr int kSendGather = 64;

// A port text: its decimal value, else the TCP service of that name. allowZero lets "0" mean
// any port. Returns false when there is no port.
bool PortFromText(const std::string& text, bool allowZero, u_short* pNetPort)
{
    if (allowZero && text == "0") {
        *pNetPort = 0;
        return true;
    }
    long value = 0;
    size_t i = 0;
    // The bound on value ends the loop long before an overflow: "99999999999" stops at 99999,
    // after five digits, and is refused below.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && value <= 65535)
        value = value * 10 + (text[i++] - '0');
    if (value > 65535)
        return false;
    if (value != 0) {
        *pNetPort = htons(static_cast<u_short>(value));
        return true;
    }
    // Reached when the text starts with no digit or its number is 0, so "0" without allowZero is
    // tried as a service name. The result is stored as it comes, without htons.
    const u_short port = WSAGetServicePort(text.c_str());
    if (port == 0)
        return false;
    *pNetPort = port;
    return true;
}

// Takes the first IPv4 address from the HOSTENT a finished look-up left at the start of the
// buffer. INADDR_NONE is refused because the rest of the code reads it as "not resolved", and
// INADDR_ANY because it names no host.
bool FirstAddress(const char* pBuffer, in_addr* pAddr)
{
    const auto* he = reinterpret_cast<const HOSTENT*>(pBuffer);
    if (he->h_addrtype != AF_INET || he->h_length != 4 || !he->h_addr_list || !he->h_addr_list[0])
        return false;
    std::memcpy(&pAddr->s_addr, he->h_addr_list[0], 4);
    return pAddr->s_addr != INADDR_NONE && pAddr->s_addr != INADDR_ANY;
}

} // namespace

CAsyncTcpSocket::CAsyncTcpSocket(CMessageTarget* pOwner, UINT nNotifyMsg, const CSocksSettings* pSocks)
    : m_bBindGranted(0), m_bNegotiating(0), m_bSocksFailed(0), m_bFailurePosted(0), m_nSocksVersion(4), m_bSocksOn(0),
      m_nSendPos(0), m_hTargetLookup(nullptr), m_hProxyLookup(nullptr), m_bListener(0), m_bBulk(FALSE),
      m_bReceiving(TRUE), m_bSentNotices(TRUE), m_hSocket(INVALID_SOCKET),
      m_nNotifyMsg(nNotifyMsg), m_hOwner(pOwner ? pOwner->GetSafeHwnd() : nullptr), m_pWnd(nullptr)
{
    std::memset(m_hostBuffer, 0, sizeof m_hostBuffer);
    std::memset(&m_proxyAddr, 0, sizeof m_proxyAddr);
    ReadProxySettings(pSocks);
    Reset();
}

CAsyncTcpSocket::~CAsyncTcpSocket()
{
    // Close ends in CloseSocket, which also clears both look-up handles, so the checks below only
    // find work when no socket was open.
    if (m_hSocket != INVALID_SOCKET)
        Close();
    // Look-ups may run without a socket; their answers must not reach a freed buffer.
    if (m_hTargetLookup)
        WSACancelAsyncRequest(m_hTargetLookup);
    if (m_hProxyLookup)
        WSACancelAsyncRequest(m_hProxyLookup);
    FreeQueues();
    DestroyWindow();
}

void CAsyncTcpSocket::ReadProxySettings(const CSocksSettings* pSocks)
{
    m_bSocksOn = 0;
    if (!pSocks)
        return;
    // The setting holds an index, not a version number: 1 becomes 5, and everything else becomes
    // 4.
    m_nSocksVersion = pSocks->SocksVersion == 1 ? 5 : 4;
    m_strSocksServer = pSocks->SocksServer;
    m_strSocksPort = pSocks->SocksPortNum;
    // A proxy without a server or a port counts as switched off, and the socket then connects
    // directly.
    m_bSocksOn = pSocks->bUseSocks && !m_strSocksServer.empty() && !m_strSocksPort.empty();
}

// Puts the state of one connection back to its start without releasing the handle or the window,
// so the caller must have closed or handed over both. The queues, look-up handles, proxy settings
// and the choice made by SetSentNotices are left alone; Accept relies on the queues staying.
void CAsyncTcpSocket::Reset()
{
    m_hSocket = INVALID_SOCKET;
    m_bListener = 0;
    m_bBulk = FALSE;
    m_bReceiving = TRUE;
    m_bNegotiating = 0;
    m_bSocksFailed = 0;
    m_bFailurePosted = 0;
    m_bBindGranted = 0;
    m_pSocks.reset();
    m_nSendPos = 0;
    std::memset(&m_boundAddr, 0, sizeof m_boundAddr);
    std::memset(&m_targetAddr, 0, sizeof m_targetAddr);
}

int CAsyncTcpSocket::CreateWindow()
{
    // An existing window is reused, so a second call is harmless and still returns 0.
    if (m_pWnd)
        return 0;
    m_pWnd = new (std::nothrow) CSocketWnd(this);
    return m_pWnd ? 0 : 1;
}

void CAsyncTcpSocket::DestroyWindow()
{
    // Deleting the window drops every notice still queued for it.
    delete m_pWnd;
    m_pWnd = nullptr;
}

// Shared end of Close and of the failure paths. Look-ups are cancelled first, since they would
// answer to the window deleted here, and the socket is closed before the window it reports to. The
// queues are kept; only Close and the destructor empty them through FreeQueues.
void CAsyncTcpSocket::CloseSocket()
{
    if (m_hTargetLookup) {
        WSACancelAsyncRequest(m_hTargetLookup);
        m_hTargetLookup = nullptr;
    }
    if (m_hProxyLookup) {
        WSACancelAsyncRequest(m_hProxyLookup);
        m_hProxyLookup = nullptr;
    }
    if (m_hSocket != INVALID_SOCKET)
        closesocket(m_hSocket);
    DestroyWindow();
    Reset();
}

void CAsyncTcpSocket::FreeQueues()
{
    m_sendQueue.clear();
    m_recvQueue.clear();
    // The position counts within the head buffer, so it means nothing once the queue is empty.
    m_nSendPos = 0;
}

// Opens the socket and, given a service, makes it a listener. A direct listener binds and listens
// here. Behind a proxy it makes an ordinary outgoing connection instead, over which the proxy is
// later asked to listen. Every failure after the window exists closes everything again, so the
// caller can simply retry.
int CAsyncTcpSocket::Create(const char* pszService, bool bBulkReceive)
{
    if (m_hSocket != INVALID_SOCKET)
        return 3;
    if (CreateWindow() != 0)
        return 1;
    m_hSocket = WSASocket(bBulkReceive);
    if (m_hSocket == INVALID_SOCKET) {
        DestroyWindow();
        Reset();
        return 2;
    }
    m_bBulk = bBulkReceive ? TRUE : FALSE;
    if (pszService) {
        m_bListener = 1;
        m_boundAddr.sin_family = AF_INET;
        m_boundAddr.sin_addr.s_addr = htonl(INADDR_ANY);
        if (!PortFromText(pszService, true, &m_boundAddr.sin_port)) {
            CloseSocket();
            return 2;
        }
        // Behind a proxy the listening port is opened by the proxy, so nothing is bound locally.
        if (!m_bSocksOn && WSABind(m_hSocket, &m_boundAddr) != 0) {
            CloseSocket();
            return 2;
        }
    }
    // A listener behind a proxy is itself a connecting socket: it needs FD_CONNECT to start the
    // negotiation and never sees FD_ACCEPT.
    const long lEvent = (m_bListener && !m_bSocksOn) ? (FD_READ | FD_WRITE | FD_ACCEPT | FD_CLOSE)
                                                     : (FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE);
    // The selection also makes the socket non-blocking, so it has to come before any connect or
    // accept.
    if (WSAAsyncSelect(m_hSocket, m_pWnd->GetSafeHwnd(), WM_SOCKET_NOTIFY, lEvent) != 0) {
        CloseSocket();
        return 2;
    }
    if (m_bListener) {
        if (m_bSocksOn) {
            // SOCKN_LISTENING is not posted on this path yet; it follows when the proxy's first
            // reply has been read.
            const int r = ConnectProxy();
            if (r != 0)
                CloseSocket();
            return r;
        }
        if (WSAListen(m_hSocket, 3) != 0) {
            CloseSocket();
            return 2;
        }
        Notify(SOCKN_LISTENING);
    }
    return 0;
}

int CAsyncTcpSocket::Listen(int nPort)
{
    if (nPort < 0 || nPort > 65535)
        return 3;
    return Create(std::to_string(nPort).c_str());
}

int CAsyncTcpSocket::Connect(const std::string& strHost, const std::string& strService)
{
    if (strHost.empty() || strService.empty())
        return 3;
    // The port comes back in network order and is turned to host order for ConnectHost, which
    // checks its range and converts it again.
    u_short port = 0;
    if (!PortFromText(strService, false, &port))
        return 2;
    return ConnectHost(strHost, ntohs(port));
}

int CAsyncTcpSocket::ConnectHost(const std::string& strHost, int nPort)
{
    if (strHost.empty() || nPort <= 0 || nPort > 65535)
        return 3;
    // Needs an open socket that does not listen. A pending target look-up also blocks the call,
    // because its answer will be written to m_hostBuffer.
    if (m_hSocket == INVALID_SOCKET || m_bListener || m_hTargetLookup)
        return 3;
    // Kept because a SOCKS 5 proxy can be given the name itself when it cannot be resolved here.
    m_strHost = strHost;
    m_targetAddr.sin_family = AF_INET;
    m_targetAddr.sin_port = htons(static_cast<u_short>(nPort));
    // A dotted address needs no look-up. For anything else inet_addr gives INADDR_NONE, and that
    // value stays in m_targetAddr until a look-up succeeds.
    m_targetAddr.sin_addr.s_addr = inet_addr(strHost.c_str());
    if (m_targetAddr.sin_addr.s_addr != INADDR_NONE) {
        const int r = ConnectResolved(&m_targetAddr);
        if (r != 0)
            CloseSocket();
        return r;
    }
    m_hTargetLookup = WSAAsyncGetHostByName(m_pWnd->GetSafeHwnd(), WM_SOCKET_HOSTFOUND, strHost.c_str(), m_hostBuffer,
                                            sizeof m_hostBuffer);
    if (!m_hTargetLookup) {
        // The socket is gone after this, so another attempt has to begin with Create.
        CloseSocket();
        return 2;
    }
    return 0;
}

int CAsyncTcpSocket::ConnectResolved(const SOCKADDR_IN* pAddr)
{
    // With a proxy the address passed in is not used here; the target travels later, in the SOCKS
    // request, from m_targetAddr.
    return m_bSocksOn ? ConnectProxy() : ConnectAddress(pAddr);
}

int CAsyncTcpSocket::ConnectAddress(const SOCKADDR_IN* pAddr)
{
    // WSAEWOULDBLOCK is the normal start of a non-blocking connect. Its outcome arrives later as
    // FD_CONNECT.
    if (WSAConnect(m_hSocket, pAddr) != 0 && WSAGetLastError() != WSAEWOULDBLOCK)
        return 2;
    return 0;
}

int CAsyncTcpSocket::ConnectProxy()
{
    m_proxyAddr.sin_family = AF_INET;
    if (!PortFromText(m_strSocksPort, false, &m_proxyAddr.sin_port))
        return 2;
    m_proxyAddr.sin_addr.s_addr = inet_addr(m_strSocksServer.c_str());
    if (m_proxyAddr.sin_addr.s_addr != INADDR_NONE)
        return ConnectToProxy();
    // This look-up shares m_hostBuffer with the target's. OnHostFound copies the target address
    // out before it gets here, so the buffer may be overwritten.
    m_hProxyLookup = WSAAsyncGetHostByName(m_pWnd->GetSafeHwnd(), WM_SOCKET_PROXYFOUND, m_strSocksServer.c_str(),
                                           m_hostBuffer, sizeof m_hostBuffer);
    return m_hProxyLookup ? 0 : 2;
}

int CAsyncTcpSocket::ConnectToProxy()
{
    // Set before connecting, so that the first bytes received go to the negotiator and sending the
    // request causes no SOCKN_SENT. Callers clear it again if the connect fails.
    m_bNegotiating = 1;
    return ConnectAddress(&m_proxyAddr);
}

int CAsyncTcpSocket::GetSockName(SOCKADDR_IN* pAddr)
{
    if (!pAddr)
        return 3;
    // The local name would only describe the link to the proxy. What a peer needs is the address
    // the proxy listens on, stored in m_boundAddr before SOCKN_LISTENING is posted.
    if (m_bListener && m_bSocksOn) {
        *pAddr = m_boundAddr;
        return 0;
    }
    if (m_hSocket == INVALID_SOCKET)
        return 3;
    return WSAGetSockName(m_hSocket, pAddr) == 0 ? 0 : 2;
}

// Copies the data, so the caller may reuse its buffer at once. A result of 0 means taken or
// queued, not sent; later failures arrive as notices.
int CAsyncTcpSocket::Send(int nLength, const void* pData)
{
    if (nLength < 0 || (!pData && nLength > 0))
        return 3;
    if (nLength == 0)
        return 0;
    std::unique_ptr<char[]> copy(new (std::nothrow) char[static_cast<std::size_t>(nLength)]);
    if (!copy)
        return 1;
    std::memcpy(copy.get(), pData, static_cast<std::size_t>(nLength));
    return Send(std::move(copy), nLength);
}

int CAsyncTcpSocket::Send(std::unique_ptr<char[]> pData, int nLength)
{
    if (nLength < 0 || (!pData && nLength > 0))
        return 3;
    if (nLength == 0)
        return 0;
    return Enqueue({std::move(pData), nLength});
}

int CAsyncTcpSocket::SendFile(int fd, long long offset, int nLength)
{
    if (nLength < 0 || fd < 0 || offset < 0)
        return 3;
    if (nLength == 0)
        return 0;
    // The null buffer marks nothing by itself: SendOne and OnSend tell a file part by its fd.
    return Enqueue({nullptr, nLength, fd, offset});
}

// Hands the kernel what is left of one entry after nSkip bytes. The result may be smaller than
// what was asked, and callers must carry the rest.
int CAsyncTcpSocket::SendOne(const CSendBuffer& entry, int nSkip, int* pFileError)
{
    *pFileError = 0;
    if (entry.fd >= 0)
        return WSASendFile(m_hSocket, entry.fd, entry.offset + nSkip, entry.nLength - nSkip, pFileError);
    return WSASend(m_hSocket, entry.pData.get() + nSkip, entry.nLength - nSkip);
}

// Tries to send at once when nothing is queued, otherwise appends to keep the order. If the kernel
// takes 600 of 1000 bytes, the entry is queued whole with m_nSendPos at 600, and a self-posted
// write event sends the other 400.
int CAsyncTcpSocket::Enqueue(CSendBuffer entry)
{
    int nSent = 0;
    bool bPost = true;
    if (m_sendQueue.empty() && m_hSocket != INVALID_SOCKET) {
        // Nothing waits ahead of it: it goes now, without a notice to itself. What the kernel
        // does not take waits for the write notice; any other failure is told as before.
        int fileError = 0;
        const int n = SendOne(entry, 0, &fileError);
        // A file that yields 0 bytes has ended sooner than promised; there is nothing left to
        // queue, so it counts as done.
        if (n == entry.nLength || (n == 0 && entry.fd >= 0)) {
            // During the negotiation the bytes are handshake bytes, which the owner did not send
            // and must not hear about.
            if (!m_bNegotiating && m_bSentNotices)
                Notify(SOCKN_SENT);
            return 0;
        }
        if (fileError != 0) {
            Notify(SOCKN_FILE_ERROR, fileError);
            return 0;
        }
        if (n > 0)
            nSent = n;
        else if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK)
            bPost = false;
    }
    try {
        m_sendQueue.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
        // Bytes already gone cannot be taken back: the rest is lost as a failed send.
        if (nSent > 0)
            Notify(SOCKN_SEND_ERROR);
        return nSent > 0 ? 0 : 1;
    }
    // Only a new head may set the position; with older entries in front it belongs to the first of
    // them.
    if (m_sendQueue.size() == 1)
        m_nSendPos = nSent;
    if (bPost)
        PostSelf(FD_WRITE);
    return 0;
}

void CAsyncTcpSocket::SetReceiving(BOOL bReceiving)
{
    // Any non-zero value counts as TRUE, so it is normalised before the comparison with the stored
    // flag.
    bReceiving = bReceiving ? TRUE : FALSE;
    if (bReceiving == m_bReceiving || m_hSocket == INVALID_SOCKET || m_bListener || !m_pWnd)
        return;
    // A new selection reports again what holds: resumed, the socket hears of waiting data and
    // of its close.
    const long lEvent = bReceiving ? (FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE) : (FD_WRITE | FD_CONNECT);
    // The flag changes only with the selection, so OnSocketNotify never drops events that are
    // still selected.
    if (WSAAsyncSelect(m_hSocket, m_pWnd->GetSafeHwnd(), WM_SOCKET_NOTIFY, lEvent) == 0)
        m_bReceiving = bReceiving;
}

std::vector<char> CAsyncTcpSocket::GetReceived()
{
    if (m_recvQueue.empty())
        return {};
    CBuffer chunk = std::move(m_recvQueue.front());
    m_recvQueue.pop_front();
    return chunk;
}

// Hands a waiting connection to pOther, which gets its own window and notices. A direct listener
// keeps listening and can accept again. Behind a proxy the connection to the proxy becomes the
// accepted one, so this object ends without a socket and needs a new Create to listen again.
int CAsyncTcpSocket::Accept(CAsyncTcpSocket* pOther)
{
    if (!pOther || pOther == this || pOther->m_hSocket != INVALID_SOCKET)
        return 3;
    if (m_hSocket == INVALID_SOCKET || !m_bListener)
        return 3;
    if (m_bSocksOn && (m_bNegotiating || !m_bBindGranted))
        return 3; // the proxy has not reported the incoming connection yet
    pOther->Reset();
    // Has to follow Reset, which clears the flag.
    pOther->m_bBulk = m_bBulk;
    if (pOther->CreateWindow() != 0)
        return 1;
    if (m_bSocksOn) {
        pOther->m_hSocket = m_hSocket;
        pOther->m_targetAddr = m_targetAddr;
        // Bytes that came with the last reply belong to the accepted connection.
        pOther->m_recvQueue.splice(pOther->m_recvQueue.end(), m_recvQueue);
        pOther->m_sendQueue.splice(pOther->m_sendQueue.end(), m_sendQueue);
        // The position moves together with the queue whose head it describes.
        pOther->m_nSendPos = m_nSendPos;
        m_nSendPos = 0;
        m_hSocket = INVALID_SOCKET;
        // Notices still queued for the old window are lost here, so the code below selects events
        // for the new window and announces again what the moved queues hold.
        DestroyWindow();
        Reset();
        if (WSAAsyncSelect(pOther->m_hSocket, pOther->m_pWnd->GetSafeHwnd(), WM_SOCKET_NOTIFY,
                           FD_READ | FD_WRITE | FD_CLOSE) != 0) {
            pOther->CloseSocket();
            return 2;
        }
    } else {
        SOCKADDR_IN peer{};
        const SOCKET s = WSAAccept(m_hSocket, &peer);
        if (s == INVALID_SOCKET) {
            pOther->DestroyWindow();
            pOther->Reset();
            return 2;
        }
        pOther->m_hSocket = s;
        pOther->m_targetAddr = peer;
        if (WSAAsyncSelect(s, pOther->m_pWnd->GetSafeHwnd(), WM_SOCKET_NOTIFY,
                           FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE) != 0) {
            pOther->CloseSocket();
            return 2;
        }
    }
    // Posted before SOCKN_RECEIVED, so the owner learns of the connection before its data.
    pOther->Notify(SOCKN_CONNECTED);
    if (!pOther->m_recvQueue.empty())
        pOther->Notify(SOCKN_RECEIVED, static_cast<LPARAM>(pOther->m_recvQueue.size()));
    if (!pOther->m_sendQueue.empty())
        pOther->PostSelf(FD_WRITE);
    return 0;
}

int CAsyncTcpSocket::Close()
{
    if (m_hSocket == INVALID_SOCKET)
        return 3;
    FreeQueues();
    CloseSocket(); // cancels the look-ups too
    return 0;
}

LRESULT CAsyncTcpSocket::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SOCKET_NOTIFY: OnSocketNotify(wParam, lParam); break;
    case WM_SOCKET_HOSTFOUND: OnHostFound(wParam, lParam); break;
    case WM_SOCKET_PROXYFOUND: OnProxyFound(wParam, lParam); break;
    default: break;
    }
    return 0;
}

void CAsyncTcpSocket::Notify(int nCode, LPARAM lParam)
{
    // Posted, not called: the owner reacts after the current method has returned. Without an owner
    // window the notice is dropped.
    if (m_hOwner)
        ::PostMessage(m_hOwner, m_nNotifyMsg, static_cast<WPARAM>(nCode), lParam);
}

// Imitates a socket event with error 0, so the work goes on through OnSocketNotify after the
// messages already queued. Without a window or a socket it does nothing.
void CAsyncTcpSocket::PostSelf(long lEvent)
{
    if (m_pWnd && m_hSocket != INVALID_SOCKET)
        m_pWnd->PostMessage(WM_SOCKET_NOTIFY, static_cast<WPARAM>(m_hSocket),
                            WSAMAKESELECTREPLY(static_cast<WORD>(lEvent), 0));
}

void CAsyncTcpSocket::OnSocketNotify(WPARAM wParam, LPARAM lParam)
{
    // A message can outlive the socket it was meant for; one that carries another handle is
    // ignored.
    if (m_hSocket == INVALID_SOCKET || static_cast<SOCKET>(wParam) != m_hSocket)
        return;
    const WORD event = WSAGETSELECTEVENT(lParam);
    // Queued before reading stopped: the selection that resumes it reports them again.
    if (!m_bReceiving && (event == FD_READ || event == FD_CLOSE))
        return;
    switch (event) {
    case FD_READ: OnReceive(); break;
    case FD_WRITE: OnSend(); break;
    case FD_ACCEPT: Notify(SOCKN_ACCEPTABLE); break;
    case FD_CONNECT:
        if (WSAGETSELECTERROR(lParam) != 0) {
            m_bNegotiating = 0;
            Notify(SOCKN_CONNECT_FAILED);
        } else if (m_bSocksOn) {
            // Only the proxy is reached so far, so the owner is not told SOCKN_CONNECTED until the
            // proxy agrees.
            SendSocksRequest();
        } else {
            Notify(SOCKN_CONNECTED);
        }
        break;
    case FD_CLOSE:
        // The close is reported only after a read finds nothing more. With 10000 bytes left and no
        // bulk mode, the reads can give 4096, 4096 and 1808 bytes, each posting FD_CLOSE again,
        // and the next one ends it.
        if (OnReceive()) {
            PostSelf(FD_CLOSE); // deliver what is still buffered first
        } else if (m_bNegotiating && !m_bFailurePosted) {
            m_bNegotiating = 0;
            Notify(FailureCode());
        } else {
            // The end of the link; a failure already told is not told again.
            m_bNegotiating = 0;
            Notify(SOCKN_CLOSED);
        }
        break;
    default: break;
    }
}

// Makes one read and queues what came. TRUE means bytes were taken, even if the negotiation used
// them all; FALSE means nothing came, the peer closed, or an error occurred. The FD_CLOSE branch
// depends on that difference.
BOOL CAsyncTcpSocket::OnReceive()
{
    // The proxy's replies are read one chunk at a time: what follows them is cut from that one.
    const int nChunks = (m_bBulk && !m_bNegotiating && !m_bSocksFailed) ? kBulkChunks : 1;
    try {
        if (m_scratch.size() < static_cast<std::size_t>(nChunks * kChunkSize))
            m_scratch.resize(static_cast<std::size_t>(nChunks * kChunkSize));
    } catch (const std::bad_alloc&) {
        Notify(SOCKN_RECEIVE_ERROR);
        // Nothing has been read yet, so the data still waits in the kernel and the read can be
        // tried again.
        PostSelf(FD_READ);
        return FALSE;
    }
    WSABUF bufs[kBulkChunks];
    for (int i = 0; i < nChunks; ++i)
        bufs[i] = {static_cast<unsigned long>(kChunkSize), m_scratch.data() + i * kChunkSize};
    const int n = WSARecv(m_hSocket, bufs, nChunks);
    if (n == SOCKET_ERROR) {
        if (WSAGetLastError() != WSAEWOULDBLOCK)
            Notify(SOCKN_RECEIVE_ERROR);
        return FALSE;
    }
    if (n == 0)
        return FALSE;
    // Cuts the n bytes back into chunks of at most kChunkSize: 9000 bytes give 4096, 4096 and 808.
    for (int i = 0, left = n; left > 0; ++i) {
        const int len = std::min(left, kChunkSize);
        const char* from = bufs[i].buf;
        left -= len;
        try {
            CBuffer chunk(from, from + len);
            if (m_bNegotiating)
                OnSocksReply(chunk);
            // After a failed negotiation, or when the proxy's reply filled the chunk exactly,
            // there is nothing to queue and no SOCKN_RECEIVED.
            if (m_bSocksFailed || chunk.empty())
                return TRUE;
            m_recvQueue.push_back(std::move(chunk));
        } catch (const std::bad_alloc&) {
            Notify(SOCKN_RECEIVE_ERROR);
            return TRUE;
        }
    }
    // Through a proxy the listener's connection becomes the accepted one: its data waits for Accept.
    if (!(m_bListener && m_bSocksOn))
        Notify(SOCKN_RECEIVED, static_cast<LPARAM>(m_recvQueue.size()));
    return TRUE;
}

void CAsyncTcpSocket::OnSend()
{
    if (m_sendQueue.empty())
        return;
    int n;
    int fileError = 0;
    const bool bFile = m_sendQueue.front().fd >= 0;
    if (bFile) {
        n = SendOne(m_sendQueue.front(), m_nSendPos, &fileError);
    } else {
        // Everything queued (up to a bound, and up to a file part) in one system call.
        WSABUF bufs[kSendGather];
        int nCount = 0;
        for (auto it = m_sendQueue.begin(); it != m_sendQueue.end() && it->fd < 0 && nCount < kSendGather;
             ++it, ++nCount) {
            // Only the head can be partly sent, so only the first buffer skips bytes.
            const int skip = nCount == 0 ? m_nSendPos : 0;
            bufs[nCount] = {static_cast<unsigned long>(it->nLength - skip), it->pData.get() + skip};
        }
        n = WSASend(m_hSocket, bufs, nCount);
    }
    if (n == SOCKET_ERROR) {
        if (WSAGetLastError() == WSAEWOULDBLOCK)
            return; // the next write notice goes on
        if (fileError != 0) {
            // Nothing after an unreadable part may go: the stream would skip its bytes.
            m_sendQueue.clear();
            m_nSendPos = 0;
            Notify(SOCKN_FILE_ERROR, fileError);
            return;
        }
        Notify(SOCKN_SEND_ERROR);
        m_sendQueue.pop_front();
        m_nSendPos = 0;
    } else {
        // Spreads the n bytes over the queue. With entries of 1000, 500 and 2000, m_nSendPos at
        // 200 and n = 1500, the first uses 800, the second 500, and the last 200 become the new
        // m_nSendPos in the third.
        int left = n;
        if (bFile && n == 0) {
            m_sendQueue.pop_front(); // the file ended sooner
            m_nSendPos = 0;
        }
        while (!m_sendQueue.empty() && left >= m_sendQueue.front().nLength - m_nSendPos) {
            left -= m_sendQueue.front().nLength - m_nSendPos;
            m_sendQueue.pop_front();
            m_nSendPos = 0;
        }
        m_nSendPos += left;
        // One notice when the whole queue has gone, not one for each buffer.
        if (m_sendQueue.empty() && !m_bNegotiating && m_bSentNotices)
            Notify(SOCKN_SENT);
    }
    // The kernel reports FD_WRITE again only after a send that would block. This one did not, so
    // the socket wakes itself.
    if (!m_sendQueue.empty())
        PostSelf(FD_WRITE);
}

void CAsyncTcpSocket::OnHostFound(WPARAM wParam, LPARAM lParam)
{
    // Ignores the answer of a look-up that was cancelled or replaced.
    if (reinterpret_cast<HANDLE>(wParam) != m_hTargetLookup || !m_hTargetLookup)
        return;
    m_hTargetLookup = nullptr;
    in_addr addr{};
    int r;
    if (WSAGETASYNCERROR(lParam) == 0 && FirstAddress(m_hostBuffer, &addr)) {
        m_targetAddr.sin_addr = addr;
        r = ConnectResolved(&m_targetAddr);
    } else if (m_bSocksOn && m_nSocksVersion == 5) {
        // m_targetAddr still holds INADDR_NONE here, which makes the negotiator send the host
        // name. A SOCKS 4 request as built here has room for an address only, so that version
        // fails below.
        r = ConnectResolved(&m_targetAddr); // the proxy resolves the name
    } else {
        Notify(SOCKN_CONNECT_FAILED);
        return;
    }
    // The socket stays open after this notice; closing it is left to the owner.
    if (r != 0) {
        m_bNegotiating = 0;
        Notify(SOCKN_CONNECT_FAILED);
    }
}

void CAsyncTcpSocket::OnProxyFound(WPARAM wParam, LPARAM lParam)
{
    if (reinterpret_cast<HANDLE>(wParam) != m_hProxyLookup || !m_hProxyLookup)
        return;
    m_hProxyLookup = nullptr;
    in_addr addr{};
    if (WSAGETASYNCERROR(lParam) == 0 && FirstAddress(m_hostBuffer, &addr)) {
        m_proxyAddr.sin_addr = addr;
        if (ConnectToProxy() == 0)
            return;
    }
    m_bNegotiating = 0;
    Notify(SOCKN_CONNECT_FAILED);
}

void CAsyncTcpSocket::SendSocksRequest()
{
    m_pSocks = std::make_unique<CSocksNegotiator>(m_nSocksVersion, m_bListener != 0, m_targetAddr, m_strHost,
                                                  m_proxyAddr.sin_addr);
    const std::string req = m_pSocks->Request();
    // The request contains zero bytes, so its length comes from the string's size.
    Send(static_cast<int>(req.size()), req.data());
}

// Feeds the chunk to the negotiator and carries out its steps until it wants more bytes or is
// done. For a SOCKS 4 connect, a chunk of 10 bytes gives a step after 2 bytes (connected) and one
// after 6 more (done); pos is then 8 and the last 2 bytes stay as data.
void CAsyncTcpSocket::OnSocksReply(CBuffer& chunk)
{
    const int n = static_cast<int>(chunk.size());
    int pos = 0;
    while (m_bNegotiating && m_pSocks) {
        const CSocksNegotiator::CStep step = m_pSocks->Feed(chunk.data() + pos, n - pos);
        pos += step.nUsed;
        if (step.nAction == CSocksNegotiator::SOCKS_WAIT)
            break;
        switch (step.nAction) {
        case CSocksNegotiator::SOCKS_SEND: Send(static_cast<int>(step.strSend.size()), step.strSend.data()); break;
        case CSocksNegotiator::SOCKS_POST:
            // Stored before the notice, so GetSockName already has the answer when the owner asks.
            if (step.nCode == SOCKN_LISTENING)
                m_boundAddr = m_pSocks->GetBoundAddr();
            Notify(step.nCode);
            break;
        case CSocksNegotiator::SOCKS_FAILED:
            // The loop goes on after a failure, so the rest of the reply is still consumed up to
            // SOCKS_DONE.
            m_bSocksFailed = 1;
            if (step.nCode != 0) {
                m_bFailurePosted = 1;
                Notify(step.nCode);
            }
            break;
        case CSocksNegotiator::SOCKS_DONE:
            if (m_bListener && m_pSocks->IsBindGranted()) {
                // This flag is what lets Accept through; the peer's address is kept for the
                // accepted socket.
                m_bBindGranted = 1;
                m_targetAddr = m_pSocks->GetPeerAddr();
            }
            if (step.nCode != 0)
                Notify(step.nCode);
            m_bNegotiating = 0;
            m_pSocks.reset();
            break;
        default: break;
        }
    }
    // Cut the negotiation bytes; what follows them stays for the owner, unless it failed.
    if (m_bSocksFailed)
        chunk.clear();
    else
        chunk.erase(chunk.begin(), chunk.begin() + pos);
}
