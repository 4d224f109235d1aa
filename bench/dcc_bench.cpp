// Loopback DCC file transfer: both sides of ours on this thread's loop, and each side alone
// against a plain peer on a thread of its own.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "ui/dcc/dccreceivedlg.h"
#include "ui/dcc/dccsenddlg.h"
#include "irc/dcc/dccwnd.h"
#include "irc/ircevent.h"
#include "platform/sjis.h"
// The test peers' DCC host and file helpers, compiled in (the benchmark has no test library).
#include "tests/peers/dccpeers.cpp"
#include "tests/peers/peers.cpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

bool PumpUntilDone(const std::function<bool()>& pred, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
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
        CTestDccHost alice("alice"), bob("bob");
        LinkDccHosts(alice, bob);
        bob.options.strDccFolder = LocalPathToSjis(in.path().toStdString());
        CDccWnd* offer = nullptr;
        bob.frame.onOffer = [&](CDccWnd* p) {
            offer = p;
            p->ShowReceiveDialog(bob.options.strDccFolder);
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
BENCHMARK(BM_DccLoopbackTransfer)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

// A plain blocking peer on its own thread, so that one side of ours is measured alone.
int RawListen(int& port)
{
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
        alice.sender = [&](const std::string&, const std::string& body) {
            const int port = std::stoi(body.substr(body.rfind(' ', body.rfind(' ') - 1) + 1));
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
        if (peer.joinable())
            peer.join();
        if (!done) {
            state.SkipWithError("the transfer did not finish");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_DccSendToPlainReceiver)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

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
        const int lfd = RawListen(port);
        std::thread peer([lfd, size] {
            const int fd = ::accept(lfd, nullptr, nullptr);
            std::vector<char> buf(1 << 20);
            std::mt19937 rng(9);
            for (char& c : buf)
                c = static_cast<char>(rng());
            qint64 left = size;
            while (left > 0) {
                const ssize_t n = ::send(fd, buf.data(), static_cast<std::size_t>(std::min<qint64>(left, buf.size())),
                                         MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                left -= n;
            }
            // Up to the last acknowledgement, then close.
            std::uint32_t ack = 0;
            while (::recv(fd, &ack, 4, MSG_WAITALL) == 4 && ntohl(ack) != static_cast<std::uint32_t>(size)) {
            }
            ::close(fd);
            ::close(lfd);
        });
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
BENCHMARK(BM_DccReceiveFromPlainSender)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
