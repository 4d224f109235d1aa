/*
 * Sets up an idle socket object that remembers its owner's window and notify message, and gives
 * each call a fixed answer. The constructor fills the fields; the calls that follow neither read
 * nor change them, so no order of calls matters. The opening calls and Accept return 2, Send 1,
 * Close and GetSockName 3.
 */
#include "irc/asynctcpsocket.h"

#include <cstring>

class CSocketWnd : public CMessageTarget
{
public:
    explicit CSocketWnd(CAsyncTcpSocket* pSocket) : m_pSocket(pSocket) {}
    CAsyncTcpSocket* m_pSocket;
};

// A null pOwner is allowed and leaves a null window handle.
CAsyncTcpSocket::CAsyncTcpSocket(CMessageTarget* pOwner, UINT nNotifyMsg, const CSocksSettings* pSocks)
    : m_nSocks5ReplyEnd(11), m_nSocks5AddrType(0), m_bBindGranted(0), m_nNegotiationCount(0), m_bNegotiating(0),
      m_bSocksFailed(0), m_nSocksVersion(4), m_bSocksOn(0), m_pSendPos(nullptr), m_nSendRemain(0),
      m_hTargetLookup(nullptr), m_hProxyLookup(nullptr), m_bListener(0), m_hSocket(INVALID_SOCKET),
      m_nNotifyMsg(nNotifyMsg), m_hOwner(pOwner ? pOwner->GetSafeHwnd() : nullptr), m_pWnd(nullptr)
{
    std::memset(m_hostBuffer, 0, sizeof m_hostBuffer);
    std::memset(&m_targetAddr, 0, sizeof m_targetAddr);
    std::memset(&m_proxyAddr, 0, sizeof m_proxyAddr);
    std::memset(&m_boundAddr, 0, sizeof m_boundAddr);
}

CAsyncTcpSocket::~CAsyncTcpSocket() {}

int CAsyncTcpSocket::Create(const char*) { return 2; }
int CAsyncTcpSocket::Listen(int) { return 2; }
int CAsyncTcpSocket::Connect(const std::string&, const std::string&) { return 2; }
int CAsyncTcpSocket::ConnectHost(const std::string&, int) { return 2; }
int CAsyncTcpSocket::Accept(CAsyncTcpSocket*) { return 2; }
int CAsyncTcpSocket::Send(int, const void*) { return 1; }
char* CAsyncTcpSocket::GetReceived(int* pnLength)
{
    // pnLength may be null; otherwise it gets 0, so the length agrees with the null result.
    if (pnLength)
        *pnLength = 0;
    return nullptr;
}
int CAsyncTcpSocket::Close() { return 3; }
int CAsyncTcpSocket::GetSockName(SOCKADDR_IN*) { return 3; }
LRESULT CAsyncTcpSocket::WindowProc(UINT, WPARAM, LPARAM) { return 0; }
