// One SOCKS 4 or 5 negotiation (CONNECT or BIND) without a socket: the proxy's reply bytes go
// in, and each step says what the socket does next.
#pragma once

#include <deque>
#include <string>

#include "platform/winsock.h"
#include "platform/wintypes.h"

class CSocksNegotiator
{
public:
    enum Action
    {
        SOCKS_WAIT,   // every byte given was taken; the reply goes on in the next chunk
        SOCKS_SEND,   // send strSend to the proxy
        SOCKS_POST,   // tell the owner nCode
        SOCKS_FAILED, // tell the owner nCode (nothing when 0); no byte from here on is the application's
        SOCKS_DONE,   // the last reply ended: tell the owner nCode (nothing when 0); the bytes after
                      // this step belong to the application unless the negotiation failed
    };
    struct CStep
    {
        Action nAction = SOCKS_WAIT;
        int nUsed = 0; // bytes of the input that this step took
        int nCode = 0;
        std::string strSend;
    };

    // target: the peer's address and port; INADDR_NONE sends strHost to a SOCKS 5 proxy by name.
    // proxy: the proxy's own address, named in place of 0.0.0.0 in a BIND reply.
    CSocksNegotiator(int nVersion, bool bBind, const SOCKADDR_IN& target, const std::string& strHost, in_addr proxy);

    // The first request, sent once the connection to the proxy stands.
    std::string Request() const;
    // Takes bytes up to the next step. After a failure the failed reply is read to its end
    // (when its length is known), then SOCKS_DONE.
    CStep Feed(const char* pData, int nLength);

    bool IsDone() const { return m_bDone; }
    bool HasFailed() const { return m_bFailed; }
    bool IsBindGranted() const { return m_bBindGranted && !m_bFailed; }
    // BIND: the address and port the proxy opened (from the first reply).
    const SOCKADDR_IN& GetBoundAddr() const { return m_boundAddr; }
    // BIND: the peer that connected (from the second reply).
    const SOCKADDR_IN& GetPeerAddr() const { return m_peerAddr; }

private:
    void OnByte(BYTE b, int k);
    void OnSocks4Connect(BYTE b, int k);
    void OnSocks4Bind(BYTE b, int k);
    void OnSocks5Connect(BYTE b, int k);
    void OnSocks5Bind(BYTE b, int k);
    void EndFirstBindReply();
    void EndSecondBindReply();
    void Push(Action nAction, int nCode = 0, std::string strSend = std::string());
    void Fail(int nCode);
    void Finish(int nCode = 0);

    int m_nVersion;
    bool m_bBind;
    SOCKADDR_IN m_targetAddr;
    std::string m_strHost;
    in_addr m_proxyAddr;
    int m_nCount = 0; // reply bytes taken so far, across chunks
    int m_nSocks5ReplyEnd = 11;
    BYTE m_nSocks5AddrType = 0;
    bool m_bBindGranted = false;
    bool m_bFailed = false;
    bool m_bDone = false;
    SOCKADDR_IN m_boundAddr{};
    SOCKADDR_IN m_peerAddr{};
    std::deque<CStep> m_pending; // steps of the last byte not handed out yet
};
