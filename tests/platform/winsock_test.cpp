/*
 * Runs the Winsock-style socket calls over real loopback connections and checks the messages,
 * return values and error numbers they give. Sockets report their events as messages to a
 * recorder, and the tests pump the event loop until an expected notice has arrived, then count it
 * by socket and event. Several tests start from a connected pair, whose opening already uses up
 * the connect, accept and first write notices. Host lookups answer through the same kind of
 * message, under a number of their own.
 */
#include "platform/winsock.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/peers/peers.h"
#include "tests/testutil.h"

namespace {

const UINT kNotify = WM_APP + 4;
const UINT kHost = WM_APP + 5;

struct Notice
{
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Keeps every message in order of arrival and consumes none, so counts only grow until a test
// clears the list. That lets a test check both how often a notice came and what it came after.
class CRecorder : public CMessageTarget
{
public:
    std::vector<Notice> notices;
    int Count(SOCKET s, long lEvent) const
    {
        int n = 0;
        for (const Notice& m : notices)
            n += m.msg == kNotify && static_cast<SOCKET>(m.wParam) == s && WSAGETSELECTEVENT(m.lParam) == lEvent;
        return n;
    }
    // Gives the first match or null. The pointer leads into the vector, so it must not be kept
    // across pumping, when a new message may move the elements.
    const Notice* Find(SOCKET s, long lEvent) const
    {
        for (const Notice& m : notices)
            if (m.msg == kNotify && static_cast<SOCKET>(m.wParam) == s && WSAGETSELECTEVENT(m.lParam) == lEvent)
                return &m;
        return nullptr;
    }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        notices.push_back({msg, wParam, lParam});
        return 0;
    }
};

// Port 0 lets the system choose a free port when binding; the real one is then read back with
// WSAGetSockName.
SOCKADDR_IN Loopback(int port)
{
    SOCKADDR_IN a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<u_short>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A connected pair of stand-in sockets: a listener of ours accepts the client.
struct Pair
{
    CRecorder rec;
    SOCKET listener = INVALID_SOCKET, client = INVALID_SOCKET, server = INVALID_SOCKET;
    // The sockets are closed while rec still exists, since members are destroyed after this body.
    // A test that closes one itself must set it to INVALID_SOCKET, or it would be closed twice.
    ~Pair()
    {
        for (SOCKET s : {listener, client, server})
            if (s != INVALID_SOCKET)
                closesocket(s);
    }
    // A separate void function because the ASSERT macros return from it. Callers wrap it in
    // ASSERT_NO_FATAL_FAILURE, otherwise they would go on with a half-open pair.
    void Open()
    {
        listener = WSASocket();
        ASSERT_NE(listener, INVALID_SOCKET);
        SOCKADDR_IN any = Loopback(0);
        ASSERT_EQ(WSABind(listener, &any), 0);
        ASSERT_EQ(WSAListen(listener, 3), 0);
        ASSERT_EQ(WSAAsyncSelect(listener, rec.GetSafeHwnd(), kNotify, FD_ACCEPT), 0);
        SOCKADDR_IN bound{};
        ASSERT_EQ(WSAGetSockName(listener, &bound), 0);
        client = WSASocket();
        // Events are selected before connecting, so that the connect notice has somewhere to go.
        ASSERT_EQ(WSAAsyncSelect(client, rec.GetSafeHwnd(), kNotify, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE), 0);
        const int r = WSAConnect(client, &bound);
        // The connect does not wait: "would block" means under way, and the outcome comes with
        // FD_CONNECT.
        ASSERT_TRUE(r == 0 || WSAGetLastError() == WSAEWOULDBLOCK);
        ASSERT_TRUE(PumpUntil([&] { return rec.Count(client, FD_CONNECT) && rec.Count(listener, FD_ACCEPT); }));
        EXPECT_EQ(WSAGETSELECTERROR(rec.Find(client, FD_CONNECT)->lParam), 0);
        server = WSAAccept(listener, nullptr);
        ASSERT_NE(server, INVALID_SOCKET);
        ASSERT_EQ(WSAAsyncSelect(server, rec.GetSafeHwnd(), kNotify, FD_READ | FD_WRITE | FD_CLOSE), 0);
        // Waiting for the first FD_WRITE on both ends gives the tests a known start: one write
        // notice each.
        ASSERT_TRUE(PumpUntil([&] { return rec.Count(client, FD_WRITE) && rec.Count(server, FD_WRITE); }));
    }
};

} // namespace

TEST(Winsock, WriteNoticesAreEdgeTriggered)
{
    Pair p;
    ASSERT_NO_FATAL_FAILURE(p.Open());
    // A socket that stays writable is reported once, not over and over.
    PumpFor(100);
    EXPECT_EQ(p.rec.Count(p.client, FD_WRITE), 1);
    EXPECT_EQ(p.rec.Count(p.server, FD_WRITE), 1);

    // Fill the client's buffers until a send would block. The kernel may still move queued
    // bytes on to the server's large receive buffer and free room: that earns exactly one
    // notice for the send that blocked, and the buffers are filled again until they stay full.
    std::vector<char> block(65536, 'x');
    long long sent = 0;
    // The lambda returns nothing, as ASSERT inside it requires; the caller checks for its failure.
    auto fill = [&] {
        for (;;) {
            const int n = WSASend(p.client, block.data(), static_cast<int>(block.size()));
            if (n == SOCKET_ERROR) {
                ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
                return;
            }
            sent += n;
            // Stops the test at 1 GiB if the send never blocks.
            ASSERT_LT(sent, 1LL << 30);
        }
    };
    // The one notice from opening the pair is counted already.
    int notices = 1;
    for (int round = 0;; ++round) {
        ASSERT_NO_FATAL_FAILURE(fill());
        PumpFor(30);
        const int now = p.rec.Count(p.client, FD_WRITE);
        // No new notice while pumping means that the last blocked send is still blocked, so the
        // buffers are really full.
        if (now == notices)
            break;
        ASSERT_EQ(now, notices + 1);
        // Bounds the refilling, in case room keeps coming free.
        ASSERT_LT(round, 50);
        notices = now;
    }
    long long got = 0;
    std::vector<char> buf(65536);
    ASSERT_TRUE(PumpUntil([&] {
        int n;
        while ((n = WSARecv(p.server, buf.data(), static_cast<int>(buf.size()))) > 0)
            got += n;
        // The last fill ended in a blocked send, so draining everything earns one more notice and
        // no second.
        return got == sent && p.rec.Count(p.client, FD_WRITE) == notices + 1;
    }));
    PumpFor(50);
    EXPECT_EQ(p.rec.Count(p.client, FD_WRITE), notices + 1);
}

TEST(Winsock, CloseComesAfterTheLastByteWasRead)
{
    Pair p;
    ASSERT_NO_FATAL_FAILURE(p.Open());
    const std::string data(10000, 'd');
    ASSERT_EQ(WSASend(p.server, data.data(), static_cast<int>(data.size())), static_cast<int>(data.size()));
    // Closing at once leaves the bytes queued; they must still reach the client ahead of the
    // close.
    closesocket(p.server);
    p.server = INVALID_SOCKET;
    ASSERT_TRUE(PumpUntil([&] { return p.rec.Count(p.client, FD_READ) == 1; }));
    // Unread data holds the close back, and FD_READ is not repeated until recv.
    PumpFor(80);
    EXPECT_EQ(p.rec.Count(p.client, FD_CLOSE), 0);
    EXPECT_EQ(p.rec.Count(p.client, FD_READ), 1);

    std::string got;
    char buf[4096];
    int reads = 0;
    ASSERT_TRUE(PumpUntil([&] {
        // Reads once per notice, never in a loop, so that the number of notices shows whether each
        // recv announces the rest.
        if (p.rec.Count(p.client, FD_READ) > reads) {
            ++reads;
            const int n = WSARecv(p.client, buf, sizeof buf);
            if (n > 0)
                got.append(buf, n);
        }
        return p.rec.Count(p.client, FD_CLOSE) == 1;
    }));
    EXPECT_EQ(got, data);
    // One notice per recv that left data (4096 + 4096 + 1808 bytes), none after the last byte.
    EXPECT_EQ(p.rec.Count(p.client, FD_READ), 3);
    // An orderly close carries no error.
    EXPECT_EQ(WSAGETSELECTERROR(p.rec.Find(p.client, FD_CLOSE)->lParam), 0);
    // Every FD_READ came before the close.
    bool closeSeen = false;
    for (const Notice& m : p.rec.notices) {
        if (static_cast<SOCKET>(m.wParam) != p.client)
            continue;
        if (WSAGETSELECTEVENT(m.lParam) == FD_CLOSE) {
            closeSeen = true;
        } else if (WSAGETSELECTEVENT(m.lParam) == FD_READ) {
            EXPECT_FALSE(closeSeen);
        }
    }
}

TEST(Winsock, RefusedConnectAndBrokenPipeGiveWinsockErrors)
{
    CRecorder rec;
    CClosedPort closed;
    const int port = closed.Port();
    const SOCKET s = WSASocket();
    ASSERT_EQ(WSAAsyncSelect(s, rec.GetSafeHwnd(), kNotify, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE), 0);
    SOCKADDR_IN to = Loopback(port);
    const int r = WSAConnect(s, &to);
    EXPECT_TRUE(r == 0 || WSAGetLastError() == WSAEWOULDBLOCK);
    ASSERT_TRUE(PumpUntil([&] { return rec.Count(s, FD_CONNECT) == 1; }));
    EXPECT_EQ(WSAGETSELECTERROR(rec.Find(s, FD_CONNECT)->lParam), WSAECONNREFUSED);
    PumpFor(30);
    // A failed connect must not look like a writable socket.
    EXPECT_EQ(rec.Count(s, FD_WRITE), 0);
    EXPECT_EQ(WSASend(s, "x", 1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
    closesocket(s);

    // Writing to a peer that went away is an error, never a signal.
    Pair p;
    ASSERT_NO_FATAL_FAILURE(p.Open());
    closesocket(p.server);
    p.server = INVALID_SOCKET;
    ASSERT_TRUE(PumpUntil([&] { return p.rec.Count(p.client, FD_CLOSE) == 1; }));
    // The first send may still go out; the peer's reset to it makes a later one fail.
    int last = 0;
    EXPECT_TRUE(PumpUntil([&] {
        // Pumping stops at the first failure, so last holds the error of that send and not of a
        // later one.
        if (WSASend(p.client, "abc", 3) == SOCKET_ERROR)
            last = WSAGetLastError();
        return last != 0;
    }));
    EXPECT_EQ(last, WSAECONNRESET);

    // A number that was never opened as a socket.
    EXPECT_EQ(closesocket(12345), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST(Winsock, FileSendsTellTheFilesErrorAndNeverSignal)
{
    char path[] = "/tmp/winsock_test_XXXXXX";
    // The name is removed straight away; the open descriptor keeps the file alive, and nothing is
    // left behind if the test stops early.
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::unlink(path);
    ASSERT_EQ(::write(fd, "0123456789", 10), 10);
    Pair p;
    ASSERT_NO_FATAL_FAILURE(p.Open());
    // Starts at -1, so a 0 afterwards shows that the call has set it.
    int fileError = -1;
    // From an offset, without moving the file's position; 0 at the end.
    EXPECT_EQ(WSASendFile(p.client, fd, 4, 100, &fileError), 6);
    EXPECT_EQ(fileError, 0);
    EXPECT_EQ(WSASendFile(p.client, fd, 10, 100, &fileError), 0);
    ASSERT_TRUE(PumpUntil([&] { return p.rec.Count(p.server, FD_READ) > 0; }));
    // Zero-filled, so the 6 received bytes end in a null when read as a string.
    char got[16] = {};
    EXPECT_EQ(WSARecv(p.server, got, sizeof got), 6);
    EXPECT_EQ(std::string(got), "456789");
    // Still 10, where the write above left it.
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 10);

    // A file that cannot be read is the file's error, not the socket's.
    const int dir = ::open("/tmp", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir, 0);
    // A directory can be opened for reading, but its bytes cannot be read.
    EXPECT_EQ(WSASendFile(p.client, dir, 0, 10, &fileError), SOCKET_ERROR);
    EXPECT_EQ(fileError, EISDIR);
    ::close(dir);

    // A peer that went away is an error, never a signal, and none is left pending.
    closesocket(p.server);
    p.server = INVALID_SOCKET;
    ASSERT_TRUE(PumpUntil([&] { return p.rec.Count(p.client, FD_CLOSE) == 1; }));
    int failures = 0;
    EXPECT_TRUE(PumpUntil([&] {
        // Three failures are needed because the first may only report the peer's reset. Sends
        // after it meet a broken pipe, the case that raises SIGPIPE by default.
        if (WSASendFile(p.client, fd, 0, 10, &fileError) == SOCKET_ERROR) {
            EXPECT_EQ(fileError, 0);
            ++failures;
        }
        return failures >= 3;
    }));
    // A SIGPIPE that was merely blocked during the send would still be waiting here and strike
    // once unblocked.
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
    ::close(fd);
}

// A line connection keeps the kernel's sizing: a forced large buffer lets a burst wait unread
// in the kernel. Bulk sockets have it, and what a bulk listener accepts inherits it.
TEST(Winsock, OnlyBulkSocketsHaveTheLargeReceiveBuffer)
{
    const auto rcvbuf = [](int fd) {
        int bytes = 0;
        socklen_t len = sizeof bytes;
        EXPECT_EQ(::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, &len), 0);
        return bytes;
    };
    const int plain = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The default size depends on the machine, so it is measured on a plain socket instead of
    // written down.
    const int kernel = rcvbuf(plain);
    ::close(plain);

    const SOCKET line = WSASocket();
    EXPECT_EQ(rcvbuf(line), kernel);
    closesocket(line);

    CRecorder rec;
    // True asks for a bulk socket. Its size is compared before any connection exists, then again
    // on the accepted socket.
    const SOCKET listener = WSASocket(true);
    EXPECT_GT(rcvbuf(listener), kernel);
    SOCKADDR_IN any = Loopback(0);
    ASSERT_EQ(WSABind(listener, &any), 0);
    ASSERT_EQ(WSAListen(listener, 3), 0);
    ASSERT_EQ(WSAAsyncSelect(listener, rec.GetSafeHwnd(), kNotify, FD_ACCEPT), 0);
    SOCKADDR_IN bound{};
    ASSERT_EQ(WSAGetSockName(listener, &bound), 0);
    QTcpSocket peer;
    peer.connectToHost(QStringLiteral("127.0.0.1"), ntohs(bound.sin_port));
    ASSERT_TRUE(PumpUntil([&] { return rec.Count(listener, FD_ACCEPT) > 0; }));
    const SOCKET accepted = WSAAccept(listener, nullptr);
    ASSERT_NE(accepted, INVALID_SOCKET);
    EXPECT_GT(rcvbuf(accepted), kernel);
    closesocket(accepted);
    closesocket(listener);
}

TEST(Winsock, HostLookupsAnswerByMessage)
{
    CRecorder rec;
    // The answer is read through a HOSTENT pointer to the start of this buffer, so the buffer
    // needs that type's alignment.
    alignas(alignof(HOSTENT)) char buf[1024];
    HANDLE h = WSAAsyncGetHostByName(rec.GetSafeHwnd(), kHost, "localhost", buf, sizeof buf);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !rec.notices.empty(); }));
    ASSERT_EQ(rec.notices[0].msg, kHost);
    // The message carries the handle of its request, which tells several lookups apart.
    EXPECT_EQ(reinterpret_cast<HANDLE>(rec.notices[0].wParam), h);
    ASSERT_EQ(WSAGETASYNCERROR(rec.notices[0].lParam), 0);
    const auto* he = reinterpret_cast<const HOSTENT*>(buf);
    ASSERT_NE(he->h_addr_list[0], nullptr);
    in_addr a;
    std::memcpy(&a, he->h_addr_list[0], 4);
    // The address is in network order. After ntohl the top byte is the first number, so any
    // 127.x.x.x address passes.
    EXPECT_EQ(ntohl(a.s_addr) >> 24, 127u);
    EXPECT_EQ(he->h_length, 4);

    rec.notices.clear();
    // The "invalid" top-level domain is reserved and never resolves.
    h = WSAAsyncGetHostByName(rec.GetSafeHwnd(), kHost, "no-such-host.invalid", buf, sizeof buf);
    ASSERT_TRUE(PumpUntil([&] { return !rec.notices.empty(); }));
    EXPECT_EQ(WSAGETASYNCERROR(rec.notices[0].lParam), WSAHOST_NOT_FOUND);

    // A cancelled request never answers; neither does one whose target is gone.
    rec.notices.clear();
    h = WSAAsyncGetHostByName(rec.GetSafeHwnd(), kHost, "localhost", buf, sizeof buf);
    EXPECT_EQ(WSACancelAsyncRequest(h), 0);
    // The first cancel ended the request, so its handle is no longer known.
    EXPECT_EQ(WSACancelAsyncRequest(h), SOCKET_ERROR);
    auto gone = std::make_unique<CRecorder>();
    auto heapBuf = std::make_unique<std::array<char, 1024>>();
    // Both the target and the buffer are gone before the loop runs again; a late answer would
    // write into freed memory.
    WSAAsyncGetHostByName(gone->GetSafeHwnd(), kHost, "localhost", heapBuf->data(), 1024);
    gone.reset();
    heapBuf.reset();
    // Gives a wrongly delivered answer time to show itself.
    PumpFor(200);
    EXPECT_TRUE(rec.notices.empty());

    EXPECT_EQ(WSAAsyncGetHostByName(rec.GetSafeHwnd(), kHost, nullptr, buf, sizeof buf), nullptr);
}

TEST(Winsock, ServicePortsAndErrorNumbers)
{
    // The port comes in network order, ready for sin_port; 0 means an unknown service.
    EXPECT_EQ(ntohs(WSAGetServicePort("ircd")), 6667);
    EXPECT_EQ(WSAGetServicePort("no-such-service"), 0);
    // The literal values are Winsock's own numbers, for example 10061 for a refused connection and
    // 10035 for "would block".
    EXPECT_EQ(WSAErrorFromErrno(ECONNREFUSED), 10061);
    EXPECT_EQ(WSAErrorFromErrno(EAGAIN), 10035);
    EXPECT_EQ(WSAErrorFromErrno(ECONNRESET), 10054);
    EXPECT_EQ(WSAErrorFromErrno(ETIMEDOUT), 10060);
    EXPECT_EQ(WSAErrorFromErrno(EADDRINUSE), 10048);
}

TEST(Winsock, GatheringSendAndScatteringReceiveKeepTheOrder)
{
    Pair p;
    ASSERT_NO_FATAL_FAILURE(p.Open());
    char a[] = "one,", b[] = "", c[] = "two,three";
    // The empty buffer in the middle must neither end the send nor add anything: 4 + 0 + 9 = 13.
    const WSABUF out[] = {{4, a}, {0, b}, {9, c}};
    ASSERT_EQ(WSASend(p.client, out, 3), 13);
    char x[5] = {}, y[20] = {};
    WSABUF in[] = {{5, x}, {20, y}};
    int got = 0;
    ASSERT_TRUE(PumpUntil([&] {
        // The kernel may hand the bytes over in more than one read.
        WSABUF rest[2];
        int n = 0;
        // Rebuilds the buffers from the bytes received so far. With got at 3, they are the last 2
        // bytes of x and then y; with got at 7, only y from offset 2, with 18 bytes left.
        if (got < 5) {
            rest[n++] = {static_cast<unsigned long>(5 - got), x + got};
            rest[n++] = {20, y};
        } else {
            rest[n++] = {static_cast<unsigned long>(20 - (got - 5)), y + (got - 5)};
        }
        const int r = WSARecv(p.server, got == 0 ? in : rest, got == 0 ? 2 : n);
        if (r > 0)
            got += r;
        return got >= 13;
    }));
    EXPECT_EQ(got, 13);
    // The 13 bytes split where x is full: 5 go to x, the other 8 to y.
    EXPECT_EQ(std::string(x, 5), "one,t");
    EXPECT_EQ(std::string(y, 8), "wo,three");
    // Bad buffers fail as the single-buffer calls do.
    const WSABUF bad[] = {{3, nullptr}};
    EXPECT_EQ(WSASend(p.client, bad, 1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    EXPECT_EQ(WSARecv(p.server, const_cast<WSABUF*>(bad), 1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    // A negative count is refused like a bad buffer, even though the buffers themselves are good.
    EXPECT_EQ(WSASend(p.client, out, -1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    EXPECT_EQ(WSASend(INVALID_SOCKET, out, 3), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}
