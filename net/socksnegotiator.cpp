/*
 * Works out the client side of a SOCKS 4 or 5 exchange without touching a socket. Request gives
 * the opening bytes; Feed then takes the proxy's replies byte by byte, and a handler chosen by
 * version and command acts on each byte's position. The handlers queue steps (send, post a notice,
 * failed, done), which Feed returns one per call, so the caller must call again until it is told
 * to wait or that all is done.
 */
#include "net/socksnegotiator.h"

#include <utility>

#include "net/asynctcpsocket.h"

namespace {

// Replies carry ports and addresses in network order, as the socket structures store them, so
// bytes are placed by position without swapping.
void SetByte(void* pField, int nIndex, BYTE b)
{
    static_cast<BYTE*>(pField)[nIndex] = b;
}

} // namespace

CSocksNegotiator::CSocksNegotiator(int nVersion, bool bBind, const SOCKADDR_IN& target, const std::string& strHost,
                                   in_addr proxy)
    : m_nVersion(nVersion == 5 ? 5 : 4), m_bBind(bBind), m_targetAddr(target), m_strHost(strHost), m_proxyAddr(proxy)
{
    m_boundAddr.sin_family = AF_INET;
    m_peerAddr.sin_family = AF_INET;
}

std::string CSocksNegotiator::Request() const
{
    // The length is given because the text contains a zero byte.
    if (m_nVersion == 5)
        return std::string("\x05\x01\x00", 3); // one method: no authentication
    std::string req("\x04\x01", 2);
    if (m_bBind) {
        req[1] = '\x02';
        req.append(6, '\0'); // port 0, address 0.0.0.0
    } else {
        // Port and address are already in network order and are copied as they are; with the
        // closing zero the request has 9 bytes.
        req.append(reinterpret_cast<const char*>(&m_targetAddr.sin_port), 2);
        req.append(reinterpret_cast<const char*>(&m_targetAddr.sin_addr.s_addr), 4);
    }
    req += '\0'; // empty user id
    return req;
}

// Reading stops as soon as a byte has queued a step, and nUsed counts only the bytes taken by this
// call, 0 if a step was already waiting. The position m_nCount lives on between calls, so a reply
// may arrive in pieces. Bytes after the end are not taken and remain for the application.
CSocksNegotiator::CStep CSocksNegotiator::Feed(const char* pData, int nLength)
{
    int used = 0;
    while (m_pending.empty() && !m_bDone && used < nLength)
        OnByte(static_cast<BYTE>(pData[used++]), m_nCount++);
    if (m_pending.empty()) {
        CStep step;
        step.nAction = m_bDone ? SOCKS_DONE : SOCKS_WAIT;
        step.nUsed = used;
        return step;
    }
    CStep step = std::move(m_pending.front());
    m_pending.pop_front();
    step.nUsed = used;
    return step;
}

void CSocksNegotiator::Push(Action nAction, int nCode, std::string strSend)
{
    CStep step;
    step.nAction = nAction;
    step.nCode = nCode;
    step.strSend = std::move(strSend);
    m_pending.push_back(std::move(step));
}

void CSocksNegotiator::Fail(int nCode)
{
    if (m_bFailed)
        return; // reported once
    m_bFailed = true;
    Push(SOCKS_FAILED, nCode);
}

// Stops Feed from reading on. After a Fail this step comes second, so the caller sees the failure
// before the end.
void CSocksNegotiator::Finish(int nCode)
{
    m_bDone = true;
    Push(SOCKS_DONE, nCode);
}

void CSocksNegotiator::OnByte(BYTE b, int k)
{
    if (m_nVersion == 4)
        m_bBind ? OnSocks4Bind(b, k) : OnSocks4Connect(b, k);
    else
        m_bBind ? OnSocks5Bind(b, k) : OnSocks5Connect(b, k);
}

// A refused first reply has no second one, so the exchange ends here. Otherwise it stays open
// until the proxy reports a peer.
void CSocksNegotiator::EndFirstBindReply()
{
    if (m_bFailed) {
        Finish(); // the failed reply was the last one read
        return;
    }
    if (m_boundAddr.sin_addr.s_addr == INADDR_ANY)
        m_boundAddr.sin_addr = m_proxyAddr;
    Push(SOCKS_POST, SOCKN_LISTENING);
}

void CSocksNegotiator::EndSecondBindReply()
{
    Finish(IsBindGranted() ? SOCKN_ACCEPTABLE : 0);
}

void CSocksNegotiator::OnSocks4Connect(BYTE b, int k)
{
    if (k == 1) {
        if (b == 90)
            Push(SOCKS_POST, SOCKN_CONNECTED);
        else
            Fail(SOCKN_CONNECT_FAILED);
    } else if (k == 7) {
        // The reply has 8 bytes, 0 to 7; also after a refusal it is read to its end.
        Finish();
    }
}

// Two replies of 8 bytes are counted as one run: 0 to 7 gives the listening address, 8 to 15 the
// peer. The status bytes are therefore 1 and 9.
void CSocksNegotiator::OnSocks4Bind(BYTE b, int k)
{
    if (k == 1 && b != 90) {
        Fail(SOCKN_LISTEN_FAILED);
    } else if (k == 2 || k == 3) {
        SetByte(&m_boundAddr.sin_port, k - 2, b);
    } else if (k >= 4 && k <= 7) {
        SetByte(&m_boundAddr.sin_addr.s_addr, k - 4, b);
    } else if (k == 9) {
        m_bBindGranted = b == 90;
        if (!m_bBindGranted)
            Fail(0); // refused: the owner hears of it when the proxy closes
    } else if (k == 10 || k == 11) {
        SetByte(&m_peerAddr.sin_port, k - 10, b);
    } else if (k >= 12 && k <= 15) {
        SetByte(&m_peerAddr.sin_addr.s_addr, k - 12, b);
    }

    if (k == 7)
        EndFirstBindReply();
    else if (k == 15)
        EndSecondBindReply();
}

void CSocksNegotiator::OnSocks5Connect(BYTE b, int k)
{
    // Version bytes, the method and the address type are checked: a reply out of step would
    // hand proxy bytes to the application.
    if ((k == 0 || k == 2) && b != 5) {
        Fail(SOCKN_CONNECT_FAILED);
        // Out of step, the end of the reply cannot be found, so reading stops at once.
        Finish();
    } else if (k == 1) {
        if (b != 0) { // only "no authentication" was offered
            Fail(SOCKN_CONNECT_FAILED);
            Finish();
            return;
        }
        std::string req("\x05\x01\x00", 3);
        // INADDR_NONE means the name was not resolved, so the proxy gets the name, whose length
        // must fit in one byte.
        if (m_targetAddr.sin_addr.s_addr == INADDR_NONE) {
            if (m_strHost.size() > 255) {
                Fail(SOCKN_CONNECT_FAILED);
                Finish();
                return;
            }
            req += '\x03';
            req += static_cast<char>(m_strHost.size());
            req += m_strHost;
        } else {
            req += '\x01';
            req.append(reinterpret_cast<const char*>(&m_targetAddr.sin_addr.s_addr), 4);
        }
        req.append(reinterpret_cast<const char*>(&m_targetAddr.sin_port), 2);
        Push(SOCKS_SEND, 0, std::move(req));
    } else if (k == 3) {
        if (b == 0)
            Push(SOCKS_POST, SOCKN_CONNECTED);
        else
            Fail(SOCKN_CONNECT_FAILED); // read on to the reply's end
    } else if (k == 5) {
        m_nSocks5AddrType = b;
        if (b == 1) {
            // The address starts at byte 6 and a 2-byte port follows: 6 + 4 + 2 puts the last byte
            // at 11, and 16 address bytes put it at 23.
            m_nSocks5ReplyEnd = 11;
        } else if (b == 4) {
            m_nSocks5ReplyEnd = 23;
        } else if (b != 3) {
            Fail(SOCKN_CONNECT_FAILED); // the reply's length is unknown
            Finish();
        }
    } else if (k == 6 && m_nSocks5AddrType == 3) {
        // Here byte 6 is the name's length. A name of 4 fills bytes 7 to 10, the port 11 and 12,
        // and 8 + 4 = 12.
        m_nSocks5ReplyEnd = 8 + b;
    }
    // From byte 7 on, the address type and any name length have been read, so the end is known.
    if (!m_bDone && k >= 7 && k >= m_nSocks5ReplyEnd)
        Finish();
}

// The positions run over three replies: method 0 to 1, listening address 2 to 11, peer 12 to 21.
void CSocksNegotiator::OnSocks5Bind(BYTE b, int k)
{
    // Both replies are read as IPv4 replies; anything else would put the count out of step.
    const bool bad = ((k == 0 || k == 2 || k == 12) && b != 5) || ((k == 5 || k == 15) && b != 1) || (k == 1 && b != 0);
    if (bad) {
        Fail(SOCKN_LISTEN_FAILED);
        Finish();
        return;
    }
    if (k == 1) {
        Push(SOCKS_SEND, 0, std::string("\x05\x02\x00\x01\x00\x00\x00\x00\x00\x00", 10));
    } else if (k == 3) {
        if (b != 0)
            Fail(SOCKN_LISTEN_FAILED);
    } else if (k >= 6 && k <= 9) {
        SetByte(&m_boundAddr.sin_addr.s_addr, k - 6, b);
    } else if (k == 10 || k == 11) {
        SetByte(&m_boundAddr.sin_port, k - 10, b);
    } else if (k == 13) {
        m_bBindGranted = b == 0;
        if (!m_bBindGranted)
            Fail(0); // refused: the owner hears of it when the proxy closes
    } else if (k >= 16 && k <= 19) {
        SetByte(&m_peerAddr.sin_addr.s_addr, k - 16, b);
    } else if (k == 20 || k == 21) {
        SetByte(&m_peerAddr.sin_port, k - 20, b);
    }

    if (k == 11)
        EndFirstBindReply();
    else if (k == 21)
        EndSecondBindReply();
}
