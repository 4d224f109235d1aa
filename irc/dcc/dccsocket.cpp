#include "irc/dcc/dccsocket.h"

class CDccSocket::CRelay : public CMessageTarget
{
public:
    explicit CRelay(CDccSocket* pSocket) : m_pSocket(pSocket) {}

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        return m_pSocket->CAsyncTcpSocket::WindowProc(msg, wParam, lParam);
    }

private:
    CDccSocket* m_pSocket; // the owner; the relay dies first
};

CDccSocket::CDccSocket(CMessageTarget* pOwner, UINT nNotifyMsg, const CSocksSettings* pSocks)
    : CAsyncTcpSocket(pOwner, nNotifyMsg, pSocks)
{
}

CDccSocket::~CDccSocket() = default;

void CDccSocket::SetReceiving(BOOL bReceiving)
{
    bReceiving = bReceiving ? TRUE : FALSE;
    if (bReceiving == m_bReceiving || !IsOpen() || m_bListener)
        return;
    if (!m_pRelay)
        m_pRelay = std::make_unique<CRelay>(this);
    // The socket's own window type is private to the socket: the new selection names the relay.
    // A read notice already queued still takes its one chunk; the next is not asked for.
    const long lEvent = bReceiving ? (FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE) : FD_WRITE;
    if (WSAAsyncSelect(m_hSocket, m_pRelay->GetSafeHwnd(), WM_SOCKET_NOTIFY, lEvent) == 0)
        m_bReceiving = bReceiving;
}
