// The socket of a DCC session: the client's TCP endpoint that can also stop taking data from
// the network for a while. A receive whose file writer is behind stops reading, so that TCP's
// own window holds the sender back instead of the queue growing without end.
#pragma once

#include <memory>

#include "net/asynctcpsocket.h"

class CDccSocket : public CAsyncTcpSocket
{
public:
    CDccSocket(CMessageTarget* pOwner, UINT nNotifyMsg, const CSocksSettings* pSocks = nullptr);
    ~CDccSocket() override;

    // FALSE: nothing more is read (nor its close seen) until TRUE again; sends go on. Only for
    // a connection.
    void SetReceiving(BOOL bReceiving);
    BOOL IsReceiving() const { return m_bReceiving; }

private:
    class CRelay;
    // Once re-selected the socket's notices come here; they go on to the socket as before.
    std::unique_ptr<CRelay> m_pRelay;
    BOOL m_bReceiving = TRUE;
};
