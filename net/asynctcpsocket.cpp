#include "net/asynctcpsocket.h"

#include <cstring>
#include <new>

// The socket's hidden window: receives the socket's own notices and look-up answers.
class CSocketWnd : public CMessageTarget
{
public:
    explicit CSocketWnd(CAsyncTcpSocket* pSocket) : m_pSocket(pSocket) {}
    CAsyncTcpSocket* m_pSocket;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        return m_pSocket ? m_pSocket->WindowProc(msg, wParam, lParam) : 0;
    }
};

namespace {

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
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && value <= 65535)
        value = value * 10 + (text[i++] - '0');
    if (value > 65535)
        return false;
    if (value != 0) {
        *pNetPort = htons(static_cast<u_short>(value));
        return true;
    }
    const u_short port = WSAGetServicePort(text.c_str());
    if (port == 0)
        return false;
    *pNetPort = port;
    return true;
}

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
    : m_nSocks5ReplyEnd(11), m_nSocks5AddrType(0), m_bBindGranted(0), m_nNegotiationCount(0), m_bNegotiating(0),
      m_bSocksFailed(0), m_nSocksVersion(4), m_bSocksOn(0), m_pSendPos(nullptr), m_nSendRemain(0),
      m_hTargetLookup(nullptr), m_hProxyLookup(nullptr), m_bListener(0), m_hSocket(INVALID_SOCKET),
      m_nNotifyMsg(nNotifyMsg), m_hOwner(pOwner ? pOwner->GetSafeHwnd() : nullptr), m_pWnd(nullptr)
{
    std::memset(m_hostBuffer, 0, sizeof m_hostBuffer);
    std::memset(&m_proxyAddr, 0, sizeof m_proxyAddr);
    ReadProxySettings(pSocks);
    Reset();
}

CAsyncTcpSocket::~CAsyncTcpSocket()
{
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
    m_nSocksVersion = pSocks->SocksVersion == 1 ? 5 : 4;
    m_strSocksServer = pSocks->SocksServer;
    m_strSocksPort = pSocks->SocksPortNum;
    m_bSocksOn = pSocks->bUseSocks && !m_strSocksServer.empty() && !m_strSocksPort.empty();
}

void CAsyncTcpSocket::Reset()
{
    m_hSocket = INVALID_SOCKET;
    m_bListener = 0;
    m_bNegotiating = 0;
    m_bSocksFailed = 0;
    m_bBindGranted = 0;
    m_nSocks5AddrType = 0;
    m_nSocks5ReplyEnd = 11;
    m_pSendPos = nullptr;
    m_nSendRemain = 0;
    std::memset(&m_boundAddr, 0, sizeof m_boundAddr);
    std::memset(&m_targetAddr, 0, sizeof m_targetAddr);
}

int CAsyncTcpSocket::CreateWindow()
{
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
    for (CBuffer& b : m_sendQueue)
        delete[] b.pData;
    m_sendQueue.clear();
    for (CBuffer& b : m_recvQueue)
        delete[] b.pData;
    m_recvQueue.clear();
    m_pSendPos = nullptr;
    m_nSendRemain = 0;
}

int CAsyncTcpSocket::Create(const char* pszService)
{
    if (m_hSocket != INVALID_SOCKET)
        return 3;
    if (CreateWindow() != 0)
        return 1;
    m_hSocket = WSASocket();
    if (m_hSocket == INVALID_SOCKET) {
        DestroyWindow();
        Reset();
        return 2;
    }
    if (pszService) {
        m_bListener = 1;
        m_boundAddr.sin_family = AF_INET;
        m_boundAddr.sin_addr.s_addr = htonl(INADDR_ANY);
        if (!PortFromText(pszService, true, &m_boundAddr.sin_port)) {
            CloseSocket();
            return 2;
        }
        if (!m_bSocksOn && WSABind(m_hSocket, &m_boundAddr) != 0) {
            CloseSocket();
            return 2;
        }
    }
    const long lEvent = (m_bListener && !m_bSocksOn) ? (FD_READ | FD_WRITE | FD_ACCEPT | FD_CLOSE)
                                                     : (FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE);
    if (WSAAsyncSelect(m_hSocket, m_pWnd->GetSafeHwnd(), WM_SOCKET_NOTIFY, lEvent) != 0) {
        CloseSocket();
        return 2;
    }
    if (m_bListener) {
        if (m_bSocksOn) {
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
    u_short port = 0;
    if (!PortFromText(strService, false, &port))
        return 2;
    return ConnectHost(strHost, ntohs(port));
}

int CAsyncTcpSocket::ConnectHost(const std::string& strHost, int nPort)
{
    if (strHost.empty() || nPort <= 0 || nPort > 65535)
        return 3;
    if (m_hSocket == INVALID_SOCKET || m_bListener || m_hTargetLookup)
        return 3;
    m_strHost = strHost;
    m_targetAddr.sin_family = AF_INET;
    m_targetAddr.sin_port = htons(static_cast<u_short>(nPort));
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
        CloseSocket();
        return 2;
    }
    return 0;
}

int CAsyncTcpSocket::ConnectResolved(const SOCKADDR_IN* pAddr)
{
    return m_bSocksOn ? ConnectProxy() : ConnectAddress(pAddr);
}

int CAsyncTcpSocket::ConnectAddress(const SOCKADDR_IN* pAddr)
{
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
    m_hProxyLookup = WSAAsyncGetHostByName(m_pWnd->GetSafeHwnd(), WM_SOCKET_PROXYFOUND, m_strSocksServer.c_str(),
                                           m_hostBuffer, sizeof m_hostBuffer);
    return m_hProxyLookup ? 0 : 2;
}

int CAsyncTcpSocket::ConnectToProxy()
{
    m_bNegotiating = 1;
    return ConnectAddress(&m_proxyAddr);
}

int CAsyncTcpSocket::GetSockName(SOCKADDR_IN* pAddr)
{
    if (!pAddr)
        return 3;
    if (m_bListener && m_bSocksOn) {
        *pAddr = m_boundAddr;
        return 0;
    }
    if (m_hSocket == INVALID_SOCKET)
        return 3;
    return WSAGetSockName(m_hSocket, pAddr) == 0 ? 0 : 2;
}

int CAsyncTcpSocket::Send(int nLength, const void* pData)
{
    if (nLength < 0 || (!pData && nLength > 0))
        return 3;
    if (nLength == 0)
        return 0;
    char* p = new (std::nothrow) char[nLength];
    if (!p)
        return 1;
    std::memcpy(p, pData, static_cast<size_t>(nLength));
    try {
        m_sendQueue.push_back(CBuffer{p, nLength});
    } catch (const std::bad_alloc&) {
        delete[] p;
        return 1;
    }
    PostSelf(FD_WRITE);
    return 0;
}

char* CAsyncTcpSocket::GetReceived(int* pnLength)
{
    if (!pnLength)
        return nullptr;
    *pnLength = 0;
    if (m_recvQueue.empty())
        return nullptr;
    const CBuffer b = m_recvQueue.front();
    m_recvQueue.pop_front();
    *pnLength = b.nLength;
    return b.pData;
}

int CAsyncTcpSocket::Accept(CAsyncTcpSocket* pOther)
{
    if (!pOther || pOther == this || pOther->m_hSocket != INVALID_SOCKET)
        return 3;
    if (m_hSocket == INVALID_SOCKET || !m_bListener)
        return 3;
    if (m_bSocksOn && (m_bNegotiating || !m_bBindGranted))
        return 3; // the proxy has not reported the incoming connection yet
    pOther->Reset();
    if (pOther->CreateWindow() != 0)
        return 1;
    if (m_bSocksOn) {
        pOther->m_hSocket = m_hSocket;
        pOther->m_targetAddr = m_targetAddr;
        // Bytes that came with the last reply belong to the accepted connection.
        pOther->m_recvQueue.splice(pOther->m_recvQueue.end(), m_recvQueue);
        pOther->m_sendQueue.splice(pOther->m_sendQueue.end(), m_sendQueue);
        pOther->m_pSendPos = m_pSendPos;
        pOther->m_nSendRemain = m_nSendRemain;
        m_pSendPos = nullptr;
        m_nSendRemain = 0;
        m_hSocket = INVALID_SOCKET;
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
    if (m_hOwner)
        ::PostMessage(m_hOwner, m_nNotifyMsg, static_cast<WPARAM>(nCode), lParam);
}

void CAsyncTcpSocket::PostSelf(long lEvent)
{
    if (m_pWnd && m_hSocket != INVALID_SOCKET)
        m_pWnd->PostMessage(WM_SOCKET_NOTIFY, static_cast<WPARAM>(m_hSocket),
                            WSAMAKESELECTREPLY(static_cast<WORD>(lEvent), 0));
}

void CAsyncTcpSocket::OnSocketNotify(WPARAM wParam, LPARAM lParam)
{
    if (m_hSocket == INVALID_SOCKET || static_cast<SOCKET>(wParam) != m_hSocket)
        return;
    switch (WSAGETSELECTEVENT(lParam)) {
    case FD_READ: OnReceive(); break;
    case FD_WRITE: OnSend(); break;
    case FD_ACCEPT: Notify(SOCKN_ACCEPTABLE); break;
    case FD_CONNECT:
        if (WSAGETSELECTERROR(lParam) != 0) {
            m_bNegotiating = 0;
            Notify(FailureCode());
        } else if (m_bSocksOn) {
            SendSocksRequest();
        } else {
            Notify(SOCKN_CONNECTED);
        }
        break;
    case FD_CLOSE:
        if (m_bSocksFailed)
            break; // the failure was reported already
        if (OnReceive()) {
            PostSelf(FD_CLOSE); // deliver what is still buffered first
        } else if (m_bNegotiating) {
            m_bNegotiating = 0;
            Notify(FailureCode());
        } else {
            Notify(SOCKN_CLOSED);
        }
        break;
    default: break;
    }
}

BOOL CAsyncTcpSocket::OnReceive()
{
    char* p = new (std::nothrow) char[4096];
    if (!p) {
        Notify(SOCKN_RECEIVE_ERROR);
        PostSelf(FD_READ);
        return FALSE;
    }
    const int n = WSARecv(m_hSocket, p, 4096);
    if (n == SOCKET_ERROR) {
        delete[] p;
        if (WSAGetLastError() != WSAEWOULDBLOCK)
            Notify(SOCKN_RECEIVE_ERROR);
        return FALSE;
    }
    if (n == 0) {
        delete[] p;
        return FALSE;
    }
    CBuffer chunk{p, n};
    if (m_bNegotiating)
        OnSocksReply(&chunk);
    if (m_bSocksFailed || chunk.nLength == 0) {
        delete[] chunk.pData;
        return TRUE;
    }
    try {
        m_recvQueue.push_back(chunk);
    } catch (const std::bad_alloc&) {
        delete[] chunk.pData;
        Notify(SOCKN_RECEIVE_ERROR);
        return TRUE;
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
    CBuffer& head = m_sendQueue.front();
    if (!m_pSendPos) {
        m_pSendPos = head.pData;
        m_nSendRemain = head.nLength;
    }
    const int n = WSASend(m_hSocket, m_pSendPos, m_nSendRemain);
    if (n == SOCKET_ERROR) {
        if (WSAGetLastError() == WSAEWOULDBLOCK)
            return; // the next write notice goes on
        Notify(SOCKN_SEND_ERROR);
        delete[] head.pData;
        m_sendQueue.pop_front();
        m_pSendPos = nullptr;
        m_nSendRemain = 0;
    } else if (n < m_nSendRemain) {
        m_pSendPos += n;
        m_nSendRemain -= n;
    } else {
        const bool bLast = m_sendQueue.size() == 1;
        delete[] head.pData;
        m_sendQueue.pop_front();
        m_pSendPos = nullptr;
        m_nSendRemain = 0;
        if (bLast && !m_bNegotiating)
            Notify(SOCKN_SENT);
    }
    if (!m_sendQueue.empty())
        PostSelf(FD_WRITE);
}

void CAsyncTcpSocket::OnHostFound(WPARAM wParam, LPARAM lParam)
{
    if (reinterpret_cast<HANDLE>(wParam) != m_hTargetLookup || !m_hTargetLookup)
        return;
    m_hTargetLookup = nullptr;
    in_addr addr{};
    int r;
    if (WSAGETASYNCERROR(lParam) == 0 && FirstAddress(m_hostBuffer, &addr)) {
        m_targetAddr.sin_addr = addr;
        r = ConnectResolved(&m_targetAddr);
    } else if (m_bSocksOn && m_nSocksVersion == 5) {
        r = ConnectResolved(&m_targetAddr); // the proxy resolves the name
    } else {
        Notify(SOCKN_CONNECT_FAILED);
        return;
    }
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
    Notify(FailureCode());
}

void CAsyncTcpSocket::SendSocksRequest()
{
    m_nNegotiationCount = 0;
    if (m_nSocksVersion == 4) {
        BYTE req[9] = {4, 1, 0, 0, 0, 0, 0, 0, 0};
        if (m_bListener) {
            req[1] = 2;
        } else {
            std::memcpy(req + 2, &m_targetAddr.sin_port, 2);
            std::memcpy(req + 4, &m_targetAddr.sin_addr.s_addr, 4);
        }
        Send(sizeof req, req);
    } else {
        const BYTE req[3] = {5, 1, 0};
        Send(sizeof req, req);
    }
}

void CAsyncTcpSocket::FailNegotiation(int nCode)
{
    m_bNegotiating = 0;
    m_bSocksFailed = 1;
    Notify(nCode);
}

void CAsyncTcpSocket::OnSocksReply(CBuffer* pChunk)
{
    const auto* data = reinterpret_cast<const BYTE*>(pChunk->pData);
    int i = 0;
    while (i < pChunk->nLength && m_bNegotiating) {
        const BYTE b = data[i++];
        const int k = m_nNegotiationCount++;
        if (m_nSocksVersion == 4 && !m_bListener) {
            if (k == 1) {
                if (b != 90) {
                    FailNegotiation(SOCKN_CONNECT_FAILED);
                    break;
                }
                Notify(SOCKN_CONNECTED);
            }
            if (k == 7)
                m_bNegotiating = 0;
        } else if (m_nSocksVersion == 5 && !m_bListener) {
            if ((k == 0 || k == 2) && b != 5) {
                FailNegotiation(SOCKN_CONNECT_FAILED); // not a SOCKS 5 reply
                break;
            }
            if (k == 1) {
                if (b != 0) {
                    FailNegotiation(SOCKN_CONNECT_FAILED); // only "no authentication" was offered
                    break;
                }
                std::string req("\x05\x01\x00", 3);
                if (m_targetAddr.sin_addr.s_addr == INADDR_NONE) {
                    if (m_strHost.size() > 255) {
                        FailNegotiation(SOCKN_CONNECT_FAILED);
                        break;
                    }
                    req += '\x03';
                    req += static_cast<char>(m_strHost.size());
                    req += m_strHost;
                } else {
                    req += '\x01';
                    req.append(reinterpret_cast<const char*>(&m_targetAddr.sin_addr.s_addr), 4);
                }
                req.append(reinterpret_cast<const char*>(&m_targetAddr.sin_port), 2);
                Send(static_cast<int>(req.size()), req.data());
            } else if (k == 3) {
                if (b != 0) {
                    FailNegotiation(SOCKN_CONNECT_FAILED);
                    break;
                }
                Notify(SOCKN_CONNECTED);
            } else if (k == 5) {
                m_nSocks5AddrType = b;
                if (b == 1) {
                    m_nSocks5ReplyEnd = 11;
                } else if (b == 4) {
                    m_nSocks5ReplyEnd = 23;
                } else if (b != 3) {
                    FailNegotiation(SOCKN_CONNECT_FAILED); // the reply's length is unknown
                    break;
                }
            } else if (k == 6 && m_nSocks5AddrType == 3) {
                m_nSocks5ReplyEnd = 8 + b;
            }
            if (k >= 7 && k >= m_nSocks5ReplyEnd)
                m_bNegotiating = 0;
        } else if (m_nSocksVersion == 4) {
            auto* port = reinterpret_cast<BYTE*>(&m_boundAddr.sin_port);
            auto* addr = reinterpret_cast<BYTE*>(&m_boundAddr.sin_addr.s_addr);
            auto* peerPort = reinterpret_cast<BYTE*>(&m_targetAddr.sin_port);
            auto* peerAddr = reinterpret_cast<BYTE*>(&m_targetAddr.sin_addr.s_addr);
            if (k == 1 && b != 90) {
                FailNegotiation(SOCKN_LISTEN_FAILED);
                break;
            }
            if (k == 2 || k == 3)
                port[k - 2] = b;
            else if (k >= 4 && k <= 7)
                addr[k - 4] = b;
            if (k == 7) {
                m_boundAddr.sin_family = AF_INET;
                if (m_boundAddr.sin_addr.s_addr == INADDR_ANY)
                    m_boundAddr.sin_addr = m_proxyAddr.sin_addr;
                Notify(SOCKN_LISTENING);
            }
            if (k == 9) {
                m_bBindGranted = b == 90;
                if (!m_bBindGranted) {
                    FailNegotiation(SOCKN_LISTEN_FAILED);
                    break;
                }
            }
            if (k == 10 || k == 11)
                peerPort[k - 10] = b;
            else if (k >= 12 && k <= 15)
                peerAddr[k - 12] = b;
            if (k == 15) {
                m_targetAddr.sin_family = AF_INET;
                m_bNegotiating = 0;
                Notify(SOCKN_ACCEPTABLE);
            }
        } else {
            auto* port = reinterpret_cast<BYTE*>(&m_boundAddr.sin_port);
            auto* addr = reinterpret_cast<BYTE*>(&m_boundAddr.sin_addr.s_addr);
            auto* peerPort = reinterpret_cast<BYTE*>(&m_targetAddr.sin_port);
            auto* peerAddr = reinterpret_cast<BYTE*>(&m_targetAddr.sin_addr.s_addr);
            // Both replies are read as IPv4 replies; anything else would put the count out of step.
            const bool bad = ((k == 0 || k == 2 || k == 12) && b != 5) || ((k == 5 || k == 15) && b != 1) ||
                             (k == 1 && b != 0) || (k == 3 && b != 0) || (k == 13 && b != 0);
            if (bad) {
                FailNegotiation(SOCKN_LISTEN_FAILED);
                break;
            }
            if (k == 1) {
                static const BYTE req[10] = {5, 2, 0, 1, 0, 0, 0, 0, 0, 0};
                Send(sizeof req, req);
            } else if (k >= 6 && k <= 9) {
                addr[k - 6] = b;
            } else if (k == 10 || k == 11) {
                port[k - 10] = b;
            } else if (k == 13) {
                m_bBindGranted = 1;
            } else if (k >= 16 && k <= 19) {
                peerAddr[k - 16] = b;
            } else if (k == 20 || k == 21) {
                peerPort[k - 20] = b;
            }
            if (k == 11) {
                m_boundAddr.sin_family = AF_INET;
                if (m_boundAddr.sin_addr.s_addr == INADDR_ANY)
                    m_boundAddr.sin_addr = m_proxyAddr.sin_addr;
                Notify(SOCKN_LISTENING);
            }
            if (k == 21) {
                m_targetAddr.sin_family = AF_INET;
                m_bNegotiating = 0;
                Notify(SOCKN_ACCEPTABLE);
            }
        }
    }
    if (m_bSocksFailed) {
        delete[] pChunk->pData;
        pChunk->pData = nullptr;
        pChunk->nLength = 0;
        return;
    }
    // Cut the negotiation bytes; what follows them stays for the owner.
    const int rest = pChunk->nLength - i;
    if (rest <= 0) {
        delete[] pChunk->pData;
        pChunk->pData = nullptr;
        pChunk->nLength = 0;
    } else if (i > 0) {
        char* p = new (std::nothrow) char[rest];
        if (!p) {
            std::memmove(pChunk->pData, pChunk->pData + i, static_cast<size_t>(rest));
        } else {
            std::memcpy(p, pChunk->pData + i, static_cast<size_t>(rest));
            delete[] pChunk->pData;
            pChunk->pData = p;
        }
        pChunk->nLength = rest;
    }
}
