// The replies of a SOCKS proxy, any bytes, to a socket that connects (or listens) through it.
// The proxy is a listener of this program on 127.0.0.1 that answers with the input and then
// closes its side. The first byte picks SOCKS 5 (bit 0) and BIND (bit 1); the rest is the reply.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdint>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "net/asynctcpsocket.h"
#include "tests/fuzz/fuzzutil.h"

namespace {

// Both sockets report to one owner, and the message number tells which of them a notice came from.
constexpr UINT WM_LISTENER = WM_APP + 100;
constexpr UINT WM_ACCEPTED = WM_APP + 101;
// Milliseconds, used once for the proxy's accept and again for the whole exchange after it.
constexpr int kWaitMs = 5000;

// The socket's owner: every notice in order, and the bytes it received.
class COwner : public CMessageTarget
{
public:
    std::vector<int> listenerCodes;
    std::vector<int> acceptedCodes;
    std::string received;
    // Not owned. Both are set before the socket is started, since WindowProc calls through them.
    CAsyncTcpSocket* pSocket = nullptr;
    CAsyncTcpSocket* pAccepted = nullptr;
    bool bAccepted = false;

protected:
    LRESULT WindowProc(UINT msg, WPARAM code, LPARAM) override
    {
        if (msg != WM_LISTENER && msg != WM_ACCEPTED)
            return 0;
        (msg == WM_LISTENER ? listenerCodes : acceptedCodes).push_back(static_cast<int>(code));
        CAsyncTcpSocket* from = msg == WM_LISTENER ? pSocket : pAccepted;
        if (code == SOCKN_RECEIVED) {
            // Reads until an empty chunk, so one notice may stand for several chunks. Both sockets
            // append to the same string, which lets one comparison serve CONNECT and BIND.
            for (std::vector<char> chunk = from->GetReceived(); !chunk.empty(); chunk = from->GetReceived())
                received.append(chunk.data(), chunk.size());
        } else if (code == SOCKN_ACCEPTABLE && msg == WM_LISTENER && !bAccepted) {
            // Stays false when Accept fails, so a later acceptable notice tries again; after a
            // success no second accept is made.
            bAccepted = pSocket->Accept(pAccepted) == 0;
        }
        return 0;
    }
};

bool Has(const std::vector<int>& codes, int code)
{
    for (int c : codes)
        if (c == code)
            return true;
    return false;
}

// One final notice on either socket is enough. Connected and listening are not final, because data
// or a close can still follow them.
bool Ended(const COwner& o)
{
    const auto ends = [](const std::vector<int>& c) {
        return Has(c, SOCKN_CLOSED) || Has(c, SOCKN_CONNECT_FAILED) || Has(c, SOCKN_LISTEN_FAILED) ||
               Has(c, SOCKN_RECEIVE_ERROR);
    };
    return ends(o.listenerCodes) || ends(o.acceptedCodes);
}

std::string Codes(const std::vector<int>& codes)
{
    std::string s;
    for (int c : codes)
        s += std::to_string(c) + " ";
    return s;
}

// The length of the proxy's negotiation bytes when they form a whole granted reply, else 0.
std::size_t GrantedReplyLength(const std::string& r, bool v5, bool bind)
{
    // Gives -1 past the end, which equals no byte value, so a short reply fails the comparisons
    // without a separate length test.
    const auto at = [&r](std::size_t i) { return i < r.size() ? static_cast<unsigned char>(r[i]) : -1; };
    if (!v5) {
        const std::size_t one = 8;
        // Each version 4 reply is 8 bytes with its status in the second, so the second BIND reply
        // has its status at 8 + 1 = 9.
        if (at(1) != 90 || (bind && at(9) != 90))
            return 0;
        const std::size_t n = bind ? 2 * one : one;
        return r.size() >= n ? n : 0;
    }
    // Method choice, then one reply (two for BIND) of version 5, success, IPv4 or a name.
    if (at(0) != 5 || at(1) != 0)
        return 0;
    std::size_t i = 2;
    for (int k = 0; k < (bind ? 2 : 1); ++k) {
        if (at(i) != 5 || at(i + 1) != 0)
            return 0;
        const int type = at(i + 3);
        std::size_t n;
        // Four header bytes, the address and a two-byte port: 4 + 4 + 2 = 10 for IPv4 and 4 + 16 +
        // 2 = 22 for IPv6. A name adds its length byte, so "abc" takes 7 + 3 = 10. For BIND only
        // IPv4 replies are counted; other types return 0.
        if (type == 1)
            n = 10;
        else if (!bind && type == 4)
            n = 22;
        else if (!bind && type == 3 && at(i + 4) >= 0)
            n = 7 + static_cast<std::size_t>(at(i + 4));
        else
            return 0;
        i += n;
    }
    // The steps above add lengths without checking that the bytes are there, so a reply cut off
    // inside its address or port is turned down here.
    return r.size() >= i ? i : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzApp();
    // Kept across runs, so every input connects to the same listener.
    static CFuzzListener proxy;
    if (size < 1)
        return 0;
    const bool v5 = data[0] & 1;
    const bool bind = data[0] & 2;
    const std::string reply(reinterpret_cast<const char*>(data + 1), size - 1);

    CSocksSettings socks;
    socks.bUseSocks = TRUE;
    // The setting is a choice and not the version number: 1 selects SOCKS 5 and 0 selects SOCKS 4.
    socks.SocksVersion = v5 ? 1 : 0;
    socks.SocksServer = "127.0.0.1";
    socks.SocksPortNum = std::to_string(proxy.Port());
    // Declared outside the block so that it outlives both sockets, which hold its address.
    COwner owner;
    {
        CAsyncTcpSocket sock(&owner, WM_LISTENER, &socks);
        CAsyncTcpSocket accepted(&owner, WM_ACCEPTED);
        owner.pSocket = &sock;
        owner.pAccepted = &accepted;
        // The target is only named in the request; nothing connects to it.
        const int started = bind ? sock.Create("0") : (sock.Create() == 0 ? sock.ConnectHost("127.0.0.1", 9) : 2);
        // A failed Create in the CONNECT case yields 2, so failure of either step ends up here.
        if (started != 0)
            std::abort();
        const int peer = proxy.Accept(kWaitMs);
        FUZZ_CHECK("socks-proxy-reached", peer >= 0, "the socket never connected to the proxy");
        QElapsedTimer t;
        t.start();
        const auto stillInTime = [&] {
            FUZZ_CHECK("socks-reply-ends", t.elapsed() < kWaitMs,
                       "no outcome after " + std::to_string(kWaitMs) + " ms; notices " + Codes(owner.listenerCodes) +
                           "| " + Codes(owner.acceptedCodes) + "reply \"" + FuzzEscape(reply) + "\"");
        };
        std::size_t sent = 0;
        // A send may take only part of the reply, so sent marks where the next one starts. The
        // poll is limited to 100 ms to keep the deadline checked and the event loop running,
        // through which the socket's notices reach the owner.
        while (sent < reply.size()) {
            stillInTime();
            pollfd p{peer, POLLOUT, 0};
            ::poll(&p, 1, 100);
            const ssize_t n = ::send(peer, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n > 0)
                sent += static_cast<std::size_t>(n);
            QCoreApplication::processEvents();
        }
        ::shutdown(peer, SHUT_WR);

        char sink[4096];
        while (!Ended(owner)) {
            stillInTime();
            // Discards what the socket sends to the proxy; MSG_DONTWAIT ends the loop as soon as
            // nothing is pending.
            while (::recv(peer, sink, sizeof sink, MSG_DONTWAIT) > 0) {
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(50);
        }
        // Delivers notices still queued when the final one was seen, so the lists and received
        // bytes are up to date for the checks.
        QCoreApplication::sendPostedEvents();

        const std::string where = std::string(v5 ? "SOCKS 5" : "SOCKS 4") + (bind ? " BIND" : " CONNECT") + " reply \"" +
                                  FuzzEscape(reply) + "\" notices " + Codes(owner.listenerCodes) + "| " +
                                  Codes(owner.acceptedCodes);
        // Where the payload starts, or 0 when the reply is refused, cut short or of a type not
        // counted; the received bytes are then not compared.
        const std::size_t whole = GrantedReplyLength(reply, v5, bind);
        const std::vector<int>& codes = owner.listenerCodes;
        if (!bind) {
            // Tests one direction only: a connected notice requires a reply that starts with
            // success. The explicit length 4 keeps the zero bytes in the version 5 string.
            FUZZ_CHECK("socks-connected-when-granted",
                       !Has(codes, SOCKN_CONNECTED) ||
                           (v5 ? reply.size() >= 4 && reply.compare(0, 4, std::string("\x05\x00\x05\x00", 4)) == 0
                               : reply.size() >= 2 && static_cast<unsigned char>(reply[1]) == 90),
                       where);
            // An 11-byte version 4 reply with status 90 has whole = 8, so exactly its last 3 bytes
            // must reach the owner.
            if (whole)
                FUZZ_CHECK("socks-data-after-reply", Has(codes, SOCKN_CONNECTED) && owner.received == reply.substr(whole),
                           where + " received \"" + FuzzEscape(owner.received) + "\"");
        } else if (whole) {
            // For BIND the payload follows both replies, at 16 for version 4 or 2 + 10 + 10 = 22
            // for version 5, and the accept must have succeeded.
            FUZZ_CHECK("socks-data-after-reply",
                       owner.bAccepted && Has(codes, SOCKN_LISTENING) && owner.received == reply.substr(whole),
                       where + " received \"" + FuzzEscape(owner.received) + "\"");
        }
        ::close(peer);
    }
    QCoreApplication::sendPostedEvents();
    return 0;
}
