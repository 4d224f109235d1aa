// Loopback DCC file transfer: both sides of ours on this thread's loop, and each side alone
// against a plain peer on a thread of its own.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "bench/benchsize.h"
#include "ui/dcc/dccreceivedlg.h"
#include "ui/dcc/dccsenddlg.h"
#include "irc/dcc/dccwnd.h"
#include "irc/ircevent.h"
#include "platform/sjis.h"
// The test peers' DCC host and file helpers, compiled in (the benchmark has no test library).
#include "tests/peers/dccpeers.cpp"
#include "tests/peers/peers.cpp"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <QElapsedTimer>
#include <QPushButton>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs the loop as the program does, blocking while nothing happens (a timer wakes it now and
// then to look at pred), so that idle passes are not counted as work.
bool PumpUntilDone(const std::function<bool()>& pred, int ms)
{
    QElapsedTimer t;
    t.start();
    QTimer tick;
    // WaitForMoreEvents blocks until something happens, and a flag set by a peer thread does not
    // wake this loop. The 20 ms tick bounds how late such a change, or the deadline, is noticed.
    tick.start(20);
    while (!pred()) {
        // The limit is looked at only between passes, so it can be overrun by a tick or by a slow
        // event handler. A condition that is met late still counts as success, because pred is
        // asked first.
        if (t.elapsed() > ms)
            return false;
        QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void BM_DccLoopbackTransfer(benchmark::State& state)
{
    const qint64 size = state.range(0) * 1024 * 1024;
    QTemporaryDir src, in;
    const QString path = src.filePath(QStringLiteral("bench.bin"));
    if (!WriteRandomFile(path, size, 7)) {
        state.SkipWithError("cannot write the source file");
        return;
    }
    for (auto _ : state) {
        // Fresh hosts for each round start their event counts at zero, which the wait for a count
        // of exactly 1 relies on. Their set-up and destruction fall inside the timed loop.
        CTestDccHost alice("alice"), bob("bob");
        LinkDccHosts(alice, bob);
        bob.options.strDccFolder = LocalPathToSjis(in.path().toStdString());
        CDccWnd* offer = nullptr;
        // The handler is in place before the send starts, since the offer is answered from inside
        // it, with no user to press the button.
        bob.frame.onOffer = [&](CDccWnd* p) {
            offer = p;
            p->ShowReceiveDialog(bob.options.strDccFolder);
            // The copy from the round before is removed before the click, so that the receiver
            // does not meet an existing file of that name.
            QFile::remove(in.filePath(QStringLiteral("bench.bin")));
            ReceiveDlg(p)->ReceiveButton()->click();
        };
        SendDlg(alice.list.StartDccSend("bob", LocalPathToSjis(path.toStdString())))->SendButton()->click();
        if (!PumpUntilDone([&] { return alice.frame.Count(IRCEV_DCC_SEND_END) == 1; }, 120000)) {
            state.SkipWithError("the transfer did not finish");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * size);
}
// Real time is the measure because the loop sleeps while it waits for the sockets; CPU time would
// leave those waits out and give too high a rate.
BENCHMARK(BM_DccLoopbackTransfer)->Arg(BenchSize(256, 1))->Unit(benchmark::kMillisecond)->UseRealTime();

// A plain blocking peer on its own thread, so that one side of ours is measured alone.
int RawListen(int& port)
{
    // The port in the address stays 0, so the system picks a free one; getsockname then writes it
    // back into the same structure. The caller gets a listening socket that it has to close, or -1
    // with port left as it was.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return -1;
    port = ntohs(a.sin_port);
    return fd;
}

// The running total goes out as four bytes, high byte first, and only its low 32 bits: after
// 4294967297 bytes the value sent is 1. MSG_NOSIGNAL turns a send to a closed peer into an error,
// which is ignored here, instead of a signal that ends the process.
void SendAck(int fd, std::uint64_t total)
{
    const std::uint32_t low = htonl(static_cast<std::uint32_t>(total));
    (void)::send(fd, &low, 4, MSG_NOSIGNAL);
}

// Our sender against a plain receiver that acknowledges every read.
void BM_DccSendToPlainReceiver(benchmark::State& state)
{
    const qint64 size = state.range(0) * 1024 * 1024;
    QTemporaryDir src;
    const QString path = src.filePath(QStringLiteral("bench.bin"));
    if (!WriteRandomFile(path, size, 8)) {
        state.SkipWithError("cannot write the source file");
        return;
    }
    for (auto _ : state) {
        CTestDccHost alice("alice");
        std::thread peer;
        // Stands in for the chat server: our sender's request arrives here as text, and the plain
        // receiver is started from it.
        alice.sender = [&](const std::string&, const std::string& body) {
            // The port is the field before the last. In "SEND bench.bin 2130706433 5000 1048576"
            // the inner rfind finds the space before the size, the outer one the space before
            // 5000, and stoi stops at the space that follows.
            const int port = std::stoi(body.substr(body.rfind(' ', body.rfind(' ') - 1) + 1));
            // The receiver blocks in recv, so it needs its own thread; on this one it would stop
            // the loop that our sender depends on. The port is captured by value because the
            // callback returns before the thread ends.
            peer = std::thread([port, size] {
                const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_port = htons(static_cast<uint16_t>(port));
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                    std::vector<char> buf(1 << 20);
                    std::uint64_t total = 0;
                    while (total < static_cast<std::uint64_t>(size)) {
                        const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
                        if (n <= 0)
                            break;
                        total += static_cast<std::uint64_t>(n);
                        SendAck(fd, total);
                    }
                }
                ::close(fd);
            });
            return TRUE;
        };
        SendDlg(alice.list.StartDccSend("bob", LocalPathToSjis(path.toStdString())))->SendButton()->click();
        const bool done = PumpUntilDone([&] { return alice.frame.Count(IRCEV_DCC_SEND_END) == 1; }, 120000);
        // Joined on failure too, since destroying a thread that is still joinable ends the
        // program. It is not joinable when the request never came.
        if (peer.joinable())
            peer.join();
        if (!done) {
            state.SkipWithError("the transfer did not finish");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_DccSendToPlainReceiver)->Arg(BenchSize(256, 1))->Unit(benchmark::kMillisecond)->UseRealTime();

// Our receiver against a plain sender that writes as fast as it can.
void BM_DccReceiveFromPlainSender(benchmark::State& state)
{
    const qint64 size = state.range(0) * 1024 * 1024;
    QTemporaryDir in;
    for (auto _ : state) {
        CTestDccHost bob("bob");
        bob.options.strDccFolder = LocalPathToSjis(in.path().toStdString());
        bob.frame.onOffer = [&](CDccWnd* p) {
            p->ShowReceiveDialog(bob.options.strDccFolder);
            QFile::remove(in.filePath(QStringLiteral("bench.bin")));
            ReceiveDlg(p)->ReceiveButton()->click();
        };
        int port = 0;
        // Listening starts before the offer is made: the port is then known, and a connection can
        // queue up even if the thread has not reached accept yet.
        const int lfd = RawListen(port);
        std::thread peer([lfd, size] {
            const int fd = ::accept(lfd, nullptr, nullptr);
            std::vector<char> buf(1 << 20);
            std::mt19937 rng(9);
            // One random block of 1 MiB is sent over and over, so the sender reads no file. It is
            // filled after the accept, within the timed round.
            for (char& c : buf)
                c = static_cast<char>(rng());
            qint64 left = size;
            while (left > 0) {
                // The request is capped by what is left, so exactly size bytes go out. A short
                // send just lowers left by n, and the next one starts at the front of the buffer
                // again, as the content is not compared.
                const ssize_t n = ::send(fd, buf.data(), static_cast<std::size_t>(std::min<qint64>(left, buf.size())),
                                         MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                left -= n;
            }
            // Up to the last acknowledgement, then close.
            std::uint32_t ack = 0;
            // MSG_WAITALL gathers the four bytes of an acknowledgement even if they arrive split.
            // The size is cut to 32 bits because the acknowledgement holds no more; a close or an
            // error ends the loop as well.
            while (::recv(fd, &ack, 4, MSG_WAITALL) == 4 && ntohl(ack) != static_cast<std::uint32_t>(size)) {
            }
            ::close(fd);
            ::close(lfd);
        });
        // The number after the file name is the loopback address as one integer, the value of
        // INADDR_LOOPBACK to which RawListen binds.
        bob.list.OnDccRequest("alice", "bob",
                              "SEND bench.bin 2130706433 " + std::to_string(port) + " " + std::to_string(size), "a@h");
        const bool done = PumpUntilDone([&] { return bob.frame.Count(IRCEV_DCC_RECEIVE_END) == 1; }, 120000);
        peer.join();
        if (!done) {
            state.SkipWithError("the transfer did not finish");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_DccReceiveFromPlainSender)->Arg(BenchSize(256, 1))->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- side by side with weechat-headless (bench/dcc-vs-peers) ----

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// A peer that stops answering ends the blocking calls after this long instead of hanging.
void SetTimeouts(int fd)
{
    timeval tv{60, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Gives a connected socket that the caller has to close, or -1 with nothing left open. The
// timeouts are set before connecting so that they cover the connect too.
int ConnectLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd >= 0)
        SetTimeouts(fd);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// Waits (at most 10 s) for the other side to close, so that it sees every acknowledgement.
void CloseAfterPeer(int fd)
{
    // Replaces the 60 s set by SetTimeouts, and applies to each recv separately. Reading on until
    // the peer closes matters because closing with unread data can reset the connection and lose
    // acknowledgements still under way.
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char c[256];
    while (::recv(fd, c, sizeof c, 0) > 0) {
    }
    ::close(fd);
}

// A plain sender: serves the file to the one who connects, as fast as the socket takes it,
// reading the acknowledgements beside; its time runs from the accept to the acknowledgement
// of the last byte.
class CPlainSender
{
public:
    // The socket listens from construction on, so Port() can go into an offer before or after
    // Start. If listening fails, the port stays 0, accept fails in Run, and Result gives -1.
    CPlainSender(const std::string& path, std::uint64_t size) : m_path(path), m_size(size)
    {
        m_lfd = RawListen(m_port);
        if (m_lfd >= 0)
            SetTimeouts(m_lfd); // accept gives up too
    }
    // The thread uses the listening socket, so it has to end before that is closed. The check is
    // needed because Result may have joined it already.
    ~CPlainSender()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_lfd >= 0)
            ::close(m_lfd);
    }
    int Port() const { return m_port; }
    void Start()
    {
        m_thread = std::thread([this] { Run(); });
    }
    // True once Run has ended, also after a failure; whether the transfer succeeded shows only in
    // Result.
    bool Done() const { return m_done; }
    // Waits for the transfer; its seconds, or -1 when it did not finish.
    double Result()
    {
        // Needs an earlier Start, and works once, since a thread can be joined only once. The join
        // also makes the plain m_seconds readable here: the acknowledgement thread writes it, and
        // Run waits for that thread before it ends.
        m_thread.join();
        return m_seconds;
    }

private:
    void Run()
    {
        pthread_setname_np(pthread_self(), "plain-sender");
        const int fd = ::accept(m_lfd, nullptr, nullptr);
        // Taken after the accept, so the time the peer needs to answer the offer is not counted.
        const Clock::time_point t0 = Clock::now();
        if (fd < 0) {
            m_done = true;
            return;
        }
        SetTimeouts(fd);
        // Acknowledgements are read beside the sending. If they were left unread until the end,
        // the buffers of both directions could fill up and both sides would wait for each other.
        std::thread acks([this, fd, t0] {
            unsigned char b[65536];
            unsigned char ack[4];
            int k = 0;
            for (;;) {
                const ssize_t n = ::recv(fd, b, sizeof b, 0);
                if (n <= 0)
                    return;
                for (ssize_t i = 0; i < n; ++i) {
                    // Reads do not follow the four-byte borders, so k carries a partial value over
                    // to the next recv: after six bytes one acknowledgement is complete and k is
                    // 2. The bytes 00 10 00 00 give 1048576.
                    ack[k++] = b[i];
                    if (k < 4)
                        continue;
                    k = 0;
                    const std::uint32_t v = (std::uint32_t(ack[0]) << 24) | (std::uint32_t(ack[1]) << 16) |
                                            (std::uint32_t(ack[2]) << 8) | ack[3];
                    if (v == static_cast<std::uint32_t>(m_size)) {
                        m_seconds = Seconds(t0, Clock::now());
                        return;
                    }
                }
            }
        });
        const int in = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        std::vector<char> buf(1 << 20);
        std::uint64_t left = m_size;
        // A file that cannot be opened skips the loop. Nothing is sent then, and the
        // acknowledgement thread runs until the peer closes or its timeout passes, which leaves
        // the time at -1.
        while (in >= 0 && left > 0) {
            const ssize_t r = ::read(in, buf.data(), std::min<std::uint64_t>(left, buf.size()));
            if (r <= 0)
                break;
            ssize_t off = 0;
            // send may take only part of the block, so the rest is offered again from off.
            while (off < r) {
                const ssize_t n = ::send(fd, buf.data() + off, static_cast<std::size_t>(r - off), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                off += n;
            }
            // The break above leaves just the inner loop; an incomplete block means that the
            // connection failed, so reading the file ends too.
            if (off < r)
                break;
            left -= static_cast<std::uint64_t>(r);
        }
        if (in >= 0)
            ::close(in);
        // The last acknowledgement arrives after the last byte was sent, and its reader still uses
        // the socket, so this wait comes before the shutdown.
        acks.join();
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        m_done = true;
    }

    std::string m_path;
    std::uint64_t m_size;
    int m_port = 0;
    int m_lfd = -1;
    std::thread m_thread;
    // Atomic because the main thread polls it through Done while Run is still working.
    std::atomic<bool> m_done{false};
    // Stays -1 unless the last byte is acknowledged, which is how callers recognise a failed
    // transfer.
    double m_seconds = -1;
};

// A plain receiver: connects, reads in big pieces and acknowledges every read; its time runs
// from the connect to the last byte.
double PlainReceive(int port, std::uint64_t size)
{
    const int fd = ConnectLoopback(port);
    if (fd < 0)
        return -1;
    const Clock::time_point t0 = Clock::now();
    std::vector<char> buf(1 << 20);
    std::uint64_t total = 0;
    while (total < size) {
        const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
        if (n <= 0)
            break;
        total += static_cast<std::uint64_t>(n);
        SendAck(fd, total);
    }
    // The time is taken before CloseAfterPeer, so waiting for the other side to close does not
    // count. An early end, or more bytes than announced, gives -1.
    const double t = total == size ? Seconds(t0, Clock::now()) : -1;
    CloseAfterPeer(fd);
    return t;
}

// The floor of the acknowledgement rule: recv of at most 4096 bytes, one acknowledgement per
// chunk, no event loop, no file.
void FloorReceive(int port, std::uint64_t size)
{
    const int fd = ConnectLoopback(port);
    if (fd < 0)
        return;
    // The buffer size is what caps each recv: 1 MiB takes at least 256 reads and as many
    // acknowledgements. No time is returned, since Floor uses the sender's.
    char buf[4096];
    std::uint64_t total = 0;
    while (total < size) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        total += static_cast<std::uint64_t>(n);
        SendAck(fd, total);
    }
    CloseAfterPeer(fd);
}

const int kWait = 120000;

// Our receiver, taking the offer of a plain sender; the sender's time.
double OursReceive(const std::string& path, std::uint64_t size, const QString& inDir)
{
    CTestDccHost bob("bob");
    bob.options.strDccFolder = LocalPathToSjis(inDir.toStdString());
    bob.frame.onOffer = [&](CDccWnd* p) {
        p->ShowReceiveDialog(bob.options.strDccFolder);
        QFile::remove(QDir(inDir).filePath(QStringLiteral("bench.bin")));
        ReceiveDlg(p)->ReceiveButton()->click();
    };
    CPlainSender sender(path, size);
    sender.Start();
    bob.list.OnDccRequest("alice", "bob",
                          "SEND bench.bin 2130706433 " + std::to_string(sender.Port()) + " " + std::to_string(size), "a@h");
    // The sender can be done before our receiver has handled the end of the file, so both are
    // awaited. The outcome of the wait is not needed: the checks after it tell success from
    // failure.
    PumpUntilDone([&] { return sender.Done() && bob.frame.Count(IRCEV_DCC_RECEIVE_END) == 1; }, kWait);
    const double t = sender.Result();
    QFile::remove(QDir(inDir).filePath(QStringLiteral("bench.bin")));
    return bob.frame.Count(IRCEV_DCC_RECEIVE_END) == 1 ? t : -1;
}

// Our sender to a plain receiver; the receiver's time.
double OursSend(const std::string& path, std::uint64_t size)
{
    CTestDccHost alice("alice");
    std::thread peer;
    double t = -1;
    std::atomic<bool> done{false};
    alice.sender = [&](const std::string&, const std::string& body) {
        const int port = std::stoi(body.substr(body.rfind(' ', body.rfind(' ') - 1) + 1));
        // t and done are used by reference, which holds because the thread is joined before this
        // function returns. t is written before done, and read only after the join.
        peer = std::thread([&, port] {
            t = PlainReceive(port, size);
            done = true;
        });
        return TRUE;
    };
    SendDlg(alice.list.StartDccSend("bob", LocalPathToSjis(path)))->SendButton()->click();
    PumpUntilDone([&] { return done && alice.frame.Count(IRCEV_DCC_SEND_END) == 1; }, kWait);
    if (peer.joinable())
        peer.join();
    return t;
}

// A local IRC server with two clients on it: weechat, and a small one of ours that acts for the
// host "plain". Receive and Send need a successful Start, as plain and client are null before it.
// client is declared after plain, which it was given, so it is destroyed first.
struct CWeechatSide
{
    CNgircdPeer server;
    CWeechatPeer wee;
    std::unique_ptr<CTestDccHost> plain;
    std::unique_ptr<CMiniIrcClient> client;
    bool Start()
    {
        if (!server.Start()) {
            std::fprintf(stderr, "ngircd: %s\n", qPrintable(server.Error()));
            return false;
        }
        plain = std::make_unique<CTestDccHost>("plain");
        client = std::make_unique<CMiniIrcClient>(*plain, server.Port());
        // The order counts: our client has to be registered before it can watch for the nick
        // "wee", and weechat is not started if that fails.
        if (!client->WaitRegistered(5000) || !wee.Start(server.Port(), QStringLiteral("wee")) ||
            !client->SeesNick("wee", 15000)) {
            std::fprintf(stderr, "weechat: %s %s\n", qPrintable(wee.Error()), qPrintable(wee.Output()));
            return false;
        }
        // The condition is never true, so the loop simply runs for the full 500 ms, handling
        // events meanwhile.
        PumpUntilDone([] { return false; }, 500); // its channel join settles
        return true;
    }
    QString ReceivedFile() const { return QDir(wee.InDir()).filePath(QStringLiteral("plain.bench.bin")); }

    // weechat takes a plain sender's offer; the sender's time.
    double Receive(const std::string& path, std::uint64_t size)
    {
        // A file left from an earlier round would satisfy the exists check below at once, before
        // this transfer has delivered anything.
        QFile::remove(ReceivedFile());
        QFile::remove(ReceivedFile() + QStringLiteral(".part"));
        CPlainSender sender(path, size);
        sender.Start();
        // The string is split after \x01 because a hex escape takes every hex digit that follows,
        // and the D and C of DCC are such digits.
        client->SendLine("PRIVMSG wee :\x01" "DCC SEND bench.bin 2130706433 " + std::to_string(sender.Port()) + " " +
                         std::to_string(size) + "\x01");
        PumpUntilDone([&] { return sender.Done(); }, kWait);
        const double t = sender.Result();
        // The time is already fixed, so this wait costs nothing in the result; it lets the file
        // appear under its final name, so that the removal finds it.
        PumpUntilDone([&] { return QFile::exists(ReceivedFile()); }, 10000);
        QFile::remove(ReceivedFile());
        return t;
    }

    // weechat sends to a plain receiver; the receiver's time.
    double Send(const std::string& path, std::uint64_t size)
    {
        std::thread peer;
        double t = -1;
        std::atomic<bool> done{false};
        // Takes the place of a receive dialog: only the port is read from the offer, and the plain
        // receiver connects to it directly.
        plain->frame.onOffer = [&](CDccWnd* p) {
            const int port = p->GetPort();
            peer = std::thread([&, port] {
                t = PlainReceive(port, size);
                done = true;
            });
        };
        wee.Command(QStringLiteral("/dcc send plain ") + QString::fromStdString(path));
        PumpUntilDone([&] { return done.load(); }, kWait);
        if (peer.joinable())
            peer.join();
        // The handler refers to locals of this call, so it is taken away before they go out of
        // scope.
        plain->frame.onOffer = nullptr;
        return t;
    }
};

// Both ends are plain threads, so no event loop runs here. The receiver can connect at once
// because the sender listens since its construction.
double Floor(const std::string& path, std::uint64_t size)
{
    CPlainSender sender(path, size);
    sender.Start();
    std::thread r([&] { FloorReceive(sender.Port(), size); });
    r.join();
    return sender.Result();
}

// The same file through each pair, round after round (the order turning), the best time of
// each; prints rates and the ratios (ours over theirs).
int VsPeers(std::uint64_t mib, int rounds)
{
    const std::uint64_t size = mib * 1024 * 1024;
    QTemporaryDir src, in;
    const std::string path = src.filePath(QStringLiteral("bench.bin")).toStdString();
    if (!WriteRandomFile(QString::fromStdString(path), static_cast<qint64>(size), 26)) {
        std::fprintf(stderr, "cannot write the source file\n");
        return 1;
    }
    CWeechatSide wee;
    if (!wee.Start())
        return 1;
    const char* names[] = {"receive-ours", "receive-weechat", "receive-floor", "send-ours", "send-weechat"};
    double best[5] = {-1, -1, -1, -1, -1};
    for (int r = 0; r < rounds; ++r) {
        for (int j = 0; j < 5; ++j) {
            // Each round starts one entry later: 0 1 2 3 4, then 1 2 3 4 0. With several rounds,
            // no pair has the first place every time.
            const int k = (r + j) % 5;
            double t = -1;
            switch (k) {
            case 0: t = OursReceive(path, size, in.path()); break;
            case 1: t = wee.Receive(path, size); break;
            case 2: t = Floor(path, size); break;
            case 3: t = OursSend(path, size); break;
            case 4: t = wee.Send(path, size); break;
            }
            // One failed transfer ends the whole run, because the ratios need a time from each of
            // the five.
            if (t <= 0) {
                std::fprintf(stderr, "%s did not finish\n", names[k]);
                return 1;
            }
            // These are decimal megabytes: 256 MiB in 0.5 s print as 536.9 MB/s.
            std::printf("round %d %s %.1f MB/s\n", r + 1, names[k], size / t / 1e6);
            std::fflush(stdout);
            if (best[k] < 0 || t < best[k])
                best[k] = t;
        }
    }
    for (int k = 0; k < 5; ++k)
        std::printf("best %s %.1f MB/s\n", names[k], size / best[k] / 1e6);
    // Rates are inverse to times, so theirs is divided by ours: 0.6 s against our 0.5 s gives
    // 1.20, and above 1 ours is faster.
    std::printf("ratio dcc-receive weechat %.2f\n", best[1] / best[0]);
    std::printf("ratio dcc-send weechat %.2f\n", best[4] / best[3]);
    std::printf("ratio dcc-receive floor %.2f\n", best[2] / best[0]);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before the QApplication is made, which picks its platform then; the dialogs
    // thus need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // dcc_bench --vs-peers MIB ROUNDS: the side-by-side run; --receive FILE: our receiver takes
    // the file once from a plain sender (on a thread of its own: its calls are not this one's);
    // --send FILE: our sender gives it once to a plain receiver; --floor FILE: the bare floor
    // receiver takes it once from a plain sender.
    if (argc >= 3 && std::strcmp(argv[1], "--vs-peers") == 0)
        return VsPeers(std::stoull(argv[2]), argc >= 4 ? std::atoi(argv[3]) : 3);
    if (argc >= 3 && std::strcmp(argv[1], "--receive") == 0) {
        const std::uint64_t size = static_cast<std::uint64_t>(QFileInfo(QString::fromLocal8Bit(argv[2])).size());
        QTemporaryDir in;
        const double t = OursReceive(argv[2], size, in.path());
        // The number of 4096-byte pieces, rounded up: 10000 bytes make 3, and 4096 bytes make 1.
        std::printf("chunks %llu seconds %.3f\n", static_cast<unsigned long long>((size + 4095) / 4096), t);
        return t > 0 ? 0 : 1;
    }
    if (argc >= 3 && std::strcmp(argv[1], "--floor") == 0) {
        const std::uint64_t size = static_cast<std::uint64_t>(QFileInfo(QString::fromLocal8Bit(argv[2])).size());
        const double t = Floor(argv[2], size);
        std::printf("chunks %llu seconds %.3f\n", static_cast<unsigned long long>((size + 4095) / 4096), t);
        return t > 0 ? 0 : 1;
    }
    if (argc >= 3 && std::strcmp(argv[1], "--send") == 0) {
        const std::uint64_t size = static_cast<std::uint64_t>(QFileInfo(QString::fromLocal8Bit(argv[2])).size());
        const double t = OursSend(argv[2], size);
        std::printf("chunks %llu seconds %.3f\n", static_cast<unsigned long long>((size + 4095) / 4096), t);
        return t > 0 ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
