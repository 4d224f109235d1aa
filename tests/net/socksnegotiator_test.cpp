/*
 * Checks the SOCKS 4 and SOCKS 5 client negotiation, for CONNECT and for BIND, by feeding it
 * canned proxy replies without opening a socket. A negotiator is built for one request, its
 * opening bytes come from Request(), and each Feed() call then takes some reply bytes and returns
 * one step to carry out. Negotiate() plays that loop and turns the steps into a text log, which
 * the tests compare with an expected string. The negotiator keeps its place between calls, so a
 * reply may be split anywhere, and a BIND can be resumed with a second reply.
 */
#include "net/socksnegotiator.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "net/asynctcpsocket.h"

namespace {

// Builds the string one value at a time, so zero bytes stay in it; a plain literal converted to
// std::string would end at the first zero.
std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int v : b)
        s += static_cast<char>(v);
    return s;
}

std::string Hex(const std::string& s)
{
    return QByteArray::fromStdString(s).toHex().toStdString();
}

SOCKADDR_IN Addr(const char* dotted, int port)
{
    // Port and address are both stored in network byte order, as the socket structures expect.
    SOCKADDR_IN a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<u_short>(port));
    a.sin_addr.s_addr = inet_addr(dotted);
    return a;
}

in_addr Proxy()
{
    in_addr a{};
    a.s_addr = inet_addr("192.0.2.7");
    return a;
}

// Feeds reply in pieces of the given size and writes down every step: "send <hex>", "post <code>",
// "failed <code>", "done [<code>] +<bytes after the negotiation>", and "wait" when the reply
// ran out first.
std::string Negotiate(CSocksNegotiator& n, const std::string& reply, size_t piece)
{
    std::string log;
    auto add = [&](const std::string& s) { log += (log.empty() ? "" : ", ") + s; };
    size_t pos = 0;
    while (true) {
        // After a step that uses only part of a piece, the unused bytes are offered again. Once
        // pos reaches the end, len is 0 and Feed() is still called, so steps that need no further
        // input can come out.
        const size_t len = std::min(piece, reply.size() - pos);
        const CSocksNegotiator::CStep step = n.Feed(reply.data() + pos, static_cast<int>(len));
        EXPECT_LE(static_cast<size_t>(step.nUsed), len);
        pos += static_cast<size_t>(step.nUsed);
        switch (step.nAction) {
        case CSocksNegotiator::SOCKS_WAIT:
            // A wait must use up everything it was given, otherwise the same bytes would be
            // offered again and again.
            EXPECT_EQ(static_cast<size_t>(step.nUsed), len);
            // A wait in the middle of the reply is normal for small pieces and is not logged. That
            // keeps the log the same for every piece size.
            if (pos == reply.size()) {
                add("wait");
                return log;
            }
            break;
        case CSocksNegotiator::SOCKS_SEND: add("send " + Hex(step.strSend)); break;
        case CSocksNegotiator::SOCKS_POST: add("post " + std::to_string(step.nCode)); break;
        case CSocksNegotiator::SOCKS_FAILED: add("failed " + std::to_string(step.nCode)); break;
        case CSocksNegotiator::SOCKS_DONE:
            // A code of zero is left out, so a finished CONNECT reads "done +4" and a granted BIND
            // "done 5 +5".
            add("done " + (step.nCode ? std::to_string(step.nCode) + " " : std::string()) + "+" +
                std::to_string(reply.size() - pos));
            // Once done, nothing more is taken.
            EXPECT_EQ(n.Feed(reply.data() + pos, static_cast<int>(reply.size() - pos)).nUsed, 0);
            return log;
        }
    }
}

const std::string kV4Ok = Bytes({0, 90, 0, 0, 0, 0, 0, 0});
const std::string kV5Method = Bytes({5, 0});
const std::string kV5Ok = Bytes({5, 0, 0, 1, 127, 0, 0, 1, 0x1A, 0x0B});
// The port bytes 0x1A 0x0B are 26 * 256 + 11 = 6667, the port of the target used in the table
// below.
const std::string kV5ConnectReq = "send 05010001" + Hex(Bytes({10, 1, 2, 3, 0x1A, 0x0B}));
// Address and port are zero here although the table also passes a target to the BIND cases.
const std::string kV5BindReq = "send 05020001000000000000";

struct Case
{
    const char* name;
    int version;
    bool bind;
    std::string reply;
    // The exact log Negotiate() must return, the same for both piece sizes.
    std::string expected;
    std::string host = "10.1.2.3"; // a name that is not dotted goes to the proxy by name
};

} // namespace

TEST(SocksNegotiator, RepliesWholeAndByteByByte)
{
    // A name in a SOCKS 5 reply is a length byte followed by that many characters; the two port
    // bytes are added where a case needs them.
    const std::string name9 = Bytes({9}) + "localhost";
    // The number after "+" pins down where reading stops. A refusal is read to its end, but a
    // wrong version stops after one byte: 4, 0 and "junk" leave 5. An unknown address type stops
    // after the four header bytes. CONNECT skips over a name or IPv6 address in the reply, while
    // BIND fails on either. The 256-byte host fails without a request being sent, since the length
    // field is one byte and holds at most 255.
    const std::vector<Case> cases = {
        // SOCKS 4 CONNECT
        {"4 granted, data after it", 4, false, kV4Ok + "tail", "post 6, done +4"},
        {"4 refused", 4, false, Bytes({0, 91, 0, 0, 0, 0, 0, 0}) + "tail", "failed 8, done +4"},
        {"4 granted, reply cut short", 4, false, Bytes({0, 90, 0}), "post 6, wait"},
        // SOCKS 5 CONNECT
        {"5 granted", 5, false, kV5Method + kV5Ok + "tail", kV5ConnectReq + ", post 6, done +4"},
        {"5 granted, name in the reply", 5, false, kV5Method + Bytes({5, 0, 0, 3}) + name9 + Bytes({0, 1}),
         kV5ConnectReq + ", post 6, done +0"},
        {"5 granted, IPv6 in the reply", 5, false, kV5Method + Bytes({5, 0, 0, 4}) + std::string(18, '\1') + "x",
         kV5ConnectReq + ", post 6, done +1"},
        {"5 by name", 5, false, kV5Method + kV5Ok,
         "send 05010003" + Hex(Bytes({11}) + "irc.example" + Bytes({0x1A, 0x0B})) + ", post 6, done +0", "irc.example"},
        {"5 no acceptable method", 5, false, Bytes({5, 0xFF}) + "junk", "failed 8, done +4"},
        {"5 user/password method", 5, false, Bytes({5, 2}) + "junk", "failed 8, done +4"},
        {"5 greeting answered as SOCKS 4", 5, false, Bytes({4, 0}) + "junk", "failed 8, done +5"},
        {"5 reply of version 4", 5, false, kV5Method + Bytes({4, 0, 0, 1}), kV5ConnectReq + ", failed 8, done +3"},
        {"5 refused, read to the reply's end", 5, false, kV5Method + Bytes({5, 5, 0, 1, 0, 0, 0, 0, 0, 0}) + "junk",
         kV5ConnectReq + ", failed 8, done +4"},
        {"5 refused, name in the reply", 5, false, kV5Method + Bytes({5, 1, 0, 3}) + name9 + Bytes({0, 1}) + "j",
         kV5ConnectReq + ", failed 8, done +1"},
        {"5 granted, unknown address type", 5, false, kV5Method + Bytes({5, 0, 0, 7, 0, 0, 0, 0, 0, 0}),
         kV5ConnectReq + ", post 6, failed 8, done +6"},
        {"5 host name of 256 bytes", 5, false, kV5Method + "junk", "failed 8, done +4", std::string(256, 'a')},
        // SOCKS 4 BIND
        {"4 bind granted twice", 4, true, kV4Ok + kV4Ok + "hello", "post 9, done 5 +5"},
        {"4 bind, first reply refused", 4, true, Bytes({0, 91, 0, 0, 0, 0, 0, 0}) + kV4Ok, "failed 10, done +8"},
        {"4 bind, second reply refused", 4, true, kV4Ok + Bytes({0, 91, 0, 0, 0, 0, 0, 0}) + "junk",
         "post 9, failed 0, done +4"},
        {"4 bind, waiting for the peer", 4, true, kV4Ok + Bytes({0}), "post 9, wait"},
        // SOCKS 5 BIND
        {"5 bind granted twice", 5, true, kV5Method + kV5Ok + kV5Ok + "hello", kV5BindReq + ", post 9, done 5 +5"},
        {"5 bind, no acceptable method", 5, true, Bytes({5, 0xFF}), "failed 10, done +0"},
        {"5 bind, first reply refused", 5, true, kV5Method + Bytes({5, 1, 0, 1, 0, 0, 0, 0, 0, 0}) + kV5Ok,
         kV5BindReq + ", failed 10, done +10"},
        {"5 bind, second reply refused", 5, true, kV5Method + kV5Ok + Bytes({5, 2, 0, 1, 0, 0, 0, 0, 0, 0}) + "junk",
         kV5BindReq + ", post 9, failed 0, done +4"},
        {"5 bind, second reply of version 4", 5, true, kV5Method + kV5Ok + Bytes({4, 0, 0, 1}),
         kV5BindReq + ", post 9, failed 10, done +3"},
        {"5 bind, second reply with a name", 5, true, kV5Method + kV5Ok + Bytes({5, 0, 0, 3}) + name9,
         kV5BindReq + ", post 9, failed 10, done +10"},
        {"5 bind, first reply with IPv6", 5, true, kV5Method + Bytes({5, 0, 0, 4}) + std::string(18, '\0'),
         kV5BindReq + ", failed 10, done +18"},
    };
    for (const Case& c : cases) {
        // The whole reply at once, then single bytes; each run needs a new negotiator because the
        // old one has already finished or is partway through.
        for (size_t piece : {c.reply.size(), size_t(1)}) {
            SCOPED_TRACE(std::string(c.name) + (piece == 1 ? " (byte by byte)" : ""));
            // For a host that is not dotted, inet_addr() gives INADDR_NONE, and that value in the
            // target goes with the request by name.
            const in_addr_t dotted = inet_addr(c.host.c_str());
            SOCKADDR_IN target = Addr("0.0.0.0", 6667);
            target.sin_addr.s_addr = dotted;
            CSocksNegotiator n(c.version, c.bind, target, c.host, Proxy());
            EXPECT_EQ(Negotiate(n, c.reply, piece), c.expected);
            // "done 5" appears only in the cases where both BIND replies were granted.
            EXPECT_EQ(n.IsBindGranted(), c.expected.find("done 5") != std::string::npos);
        }
    }
}

TEST(SocksNegotiator, FirstRequests)
{
    const SOCKADDR_IN target = Addr("10.1.2.3", 6667);
    EXPECT_EQ(Hex(CSocksNegotiator(4, false, target, "10.1.2.3", Proxy()).Request()), "04011a0b0a01020300");
    // BIND sends zeros for port and address even though the target is filled in.
    EXPECT_EQ(Hex(CSocksNegotiator(4, true, target, "", Proxy()).Request()), "040200000000000000");
    // The SOCKS 5 greeting offers a single method, no authentication, and is the same for both
    // commands; the target follows only after the proxy has chosen.
    EXPECT_EQ(Hex(CSocksNegotiator(5, false, target, "10.1.2.3", Proxy()).Request()), "050100");
    EXPECT_EQ(Hex(CSocksNegotiator(5, true, target, "", Proxy()).Request()), "050100");
}

TEST(SocksNegotiator, BindNamesTheProxyForAnyAddressAndTakesThePeer)
{
    struct BindCase
    {
        int version;
        std::string first;  // the first reply, with port 8080
        std::string second; // the peer 198.51.100.9:12345
        const char* bound;
    };
    // SOCKS 4 puts the port before the address and SOCKS 5 after it. 0x30 0x39 is 48 * 256 + 57 =
    // 12345.
    const std::string peer4 = Bytes({0, 90, 0x30, 0x39, 198, 51, 100, 9});
    const std::string peer5 = Bytes({5, 0, 0, 1, 198, 51, 100, 9, 0x30, 0x39});
    const std::vector<BindCase> cases = {
        {4, Bytes({0, 90, 0x1F, 0x90, 0, 0, 0, 0}), peer4, "192.0.2.7"},
        {4, Bytes({0, 90, 0x1F, 0x90, 203, 0, 113, 5}), peer4, "203.0.113.5"},
        {5, kV5Method + Bytes({5, 0, 0, 1, 0, 0, 0, 0, 0x1F, 0x90}), peer5, "192.0.2.7"},
        {5, kV5Method + Bytes({5, 0, 0, 1, 203, 0, 113, 5, 0x1F, 0x90}), peer5, "203.0.113.5"},
    };
    for (const BindCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " " + c.bound);
        CSocksNegotiator n(c.version, true, SOCKADDR_IN{}, "", Proxy());
        const std::string log = Negotiate(n, c.first, 1);
        // Searched for rather than compared, because the SOCKS 5 log starts with the request that
        // was sent.
        EXPECT_NE(log.find("post 9, wait"), std::string::npos) << log;
        EXPECT_EQ(n.GetBoundAddr().sin_family, AF_INET);
        EXPECT_EQ(n.GetBoundAddr().sin_addr.s_addr, inet_addr(c.bound));
        EXPECT_EQ(ntohs(n.GetBoundAddr().sin_port), 8080);
        // The first reply only gives the address to connect to; the grant counts once the second
        // reply has named the peer.
        EXPECT_FALSE(n.IsBindGranted());
        // The same negotiator continues from its wait, so the log holds just the final step and no
        // second "post 9".
        EXPECT_EQ(Negotiate(n, c.second, c.second.size()), "done 5 +0");
        EXPECT_TRUE(n.IsBindGranted());
        EXPECT_EQ(n.GetPeerAddr().sin_addr.s_addr, inet_addr("198.51.100.9"));
        EXPECT_EQ(ntohs(n.GetPeerAddr().sin_port), 12345);
    }
}
