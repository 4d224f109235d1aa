// File transfers between two DCC lists on loopback, their CTCP carried in-process.
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "irc/dcc/dccwnd.h"
#include "irc/ircevent.h"
#include "platform/sjis.h"
#include "tests/peers/dccpeers.h"
#include "tests/testutil.h"
#include "ui/dcc/dccoverwritedlg.h"
#include "ui/dcc/dccreceivedlg.h"
#include "ui/dcc/dccsenddlg.h"

namespace {

class DccTransfer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LinkDccHosts(alice, bob);
        bob.options.strDccFolder = LocalPathToSjis(inDir.path().toStdString());
        bob.frame.onOffer = [this](CDccWnd* p) {
            offer = p;
            p->ShowReceiveDialog(bob.options.strDccFolder);
        };
    }
    // Alice offers the file; Bob's dialog comes up.
    CDccWnd* Offer(const QString& path)
    {
        CDccWnd* send = alice.list.StartDccSend("bob", LocalPathToSjis(path.toStdString()));
        SendDlg(send)->SendButton()->click();
        EXPECT_TRUE(PumpUntil([&] { return offer != nullptr; }, 5000));
        return send;
    }
    QString Out(const QString& name) const { return inDir.filePath(name); }

    QTemporaryDir srcDir, inDir;
    CTestDccHost alice{"alice"}, bob{"bob"};
    CDccWnd* offer = nullptr;
};

TEST_F(DccTransfer, FileArrivesWholeWithItsEvents)
{
    const QString src = srcDir.filePath(QStringLiteral("data.bin"));
    ASSERT_TRUE(WriteRandomFile(src, 3 * 1024 * 1024 + 17, 1));
    Offer(src);
    ASSERT_NE(offer, nullptr);
    CDccReceiveDlg* dlg = ReceiveDlg(offer);
    EXPECT_EQ(dlg->GetPeerText().rfind("127.0.0.1:", 0), 0u);
    dlg->ReceiveButton()->click();
    ASSERT_TRUE(PumpUntil([&] { return bob.frame.Count(IRCEV_DCC_RECEIVE_END) == 1; }, 20000));
    ASSERT_TRUE(PumpUntil([&] { return alice.frame.Count(IRCEV_DCC_SEND_END) == 1; }, 5000));
    EXPECT_EQ(FileChecksum(src), FileChecksum(Out(QStringLiteral("data.bin"))));
    EXPECT_EQ(QFileInfo(Out(QStringLiteral("data.bin"))).size(), QFileInfo(src).size());
    EXPECT_EQ(alice.frame.Count(IRCEV_DCC_SEND_BEGIN), 1);
    EXPECT_EQ(bob.frame.Count(IRCEV_DCC_RECEIVE_BEGIN), 1);
    EXPECT_EQ(bob.frame.Last(IRCEV_DCC_RECEIVE_END)->sizeText, std::to_string(3 * 1024 * 1024 + 17));
    EXPECT_EQ(bob.frame.Last(IRCEV_DCC_RECEIVE_END)->userHost, "user@127.0.0.1");
    EXPECT_EQ(dlg->GetProgressText(), "Done");
    EXPECT_EQ(SjisToQString(dlg->GetCaption()), QStringLiteral("受信完了"));
    EXPECT_EQ(SjisToQString(dlg->GetCancelText()), QStringLiteral("閉じる"));
    // The sender's close after the whole file shows no error.
    ASSERT_TRUE(PumpUntil([&] { return !offer->IsConnected(); }, 5000));
    EXPECT_EQ(SjisToQString(dlg->GetCaption()), QStringLiteral("受信完了"));
}

TEST_F(DccTransfer, ResumeContinuesFromTheExistingPart)
{
    const QString src = srcDir.filePath(QStringLiteral("part.bin"));
    const qint64 size = 2 * 1024 * 1024 + 5;
    ASSERT_TRUE(WriteRandomFile(src, size, 2));
    {
        // Half of it is here already.
        QFile in(src), out(Out(QStringLiteral("part.bin")));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        out.write(in.read(size / 2 + 3));
    }
    CDccWnd* send = Offer(src);
    bob.options.bUseResume = TRUE;
    offer->ShowReceiveDialog(bob.options.strDccFolder);
    AnswerOverwrite(COVERWRITE_RESUME);
    ReceiveDlg(offer)->ReceiveButton()->click();
    ASSERT_TRUE(PumpUntil([&] { return bob.frame.Count(IRCEV_DCC_RECEIVE_END) == 1; }, 20000));
    EXPECT_EQ(FileChecksum(src), FileChecksum(Out(QStringLiteral("part.bin"))));
    // A resumed receive raises no begin event; the resume went out with the right position.
    EXPECT_EQ(bob.frame.Count(IRCEV_DCC_RECEIVE_BEGIN), 0);
    ASSERT_FALSE(bob.sent.empty());
    EXPECT_NE(bob.sent.back().second.find(std::to_string(size / 2 + 3)), std::string::npos);
    ASSERT_TRUE(PumpUntil([&] { return alice.frame.Count(IRCEV_DCC_SEND_END) == 1; }, 5000));
    EXPECT_EQ(send->GetAcked(), static_cast<std::uint64_t>(size));
}

TEST_F(DccTransfer, UnaskedOrForeignAcceptAndResumeChangeNothing)
{
    const QString src = srcDir.filePath(QStringLiteral("x.bin"));
    ASSERT_TRUE(WriteRandomFile(src, 100000, 3));
    CDccWnd* send = Offer(src);
    const std::string port = std::to_string(offer->GetPort());
    // An ACCEPT that nobody asked for.
    bob.list.OnDccRequest("alice", "bob", "ACCEPT x.bin " + port + " 0", "u@h");
    bob.list.OnDccRequest("alice", "bob", "ACCEPT x.bin " + port + " 500", "u@h");
    EXPECT_FALSE(offer->IsConnected());
    EXPECT_FALSE(QFile::exists(Out(QStringLiteral("x.bin"))));
    // A RESUME from someone who was not offered the file, or past its end, moves nothing.
    alice.list.OnDccRequest("mallory", "alice", "RESUME x.bin " + std::to_string(send->GetPort()) + " 10", "u@h");
    alice.list.OnDccRequest("bob", "alice", "RESUME x.bin " + std::to_string(send->GetPort()) + " 100001", "u@h");
    EXPECT_EQ(send->GetAcked(), 0u);
    for (const auto& s : alice.sent)
        EXPECT_EQ(s.second.find("ACCEPT"), std::string::npos) << s.second;
    // Bob asks to resume at 500 (the request goes nowhere); an ACCEPT from another nick or
    // for another position does nothing.
    bob.sender = nullptr;
    ::PostMessage(offer->GetSafeHwnd(), WM_DCC_RECVDLG_CMD, 3, 500);
    ASSERT_TRUE(PumpUntil([&] { return !bob.sent.empty(); }, 2000));
    // The request names no file: the sender finds its offer by the port.
    EXPECT_EQ(bob.sent.back().second, "DCC RESUME filename.ext " + port + " 500");
    bob.list.OnDccRequest("mallory", "bob", "ACCEPT x.bin " + port + " 500", "u@h");
    bob.list.OnDccRequest("alice", "bob", "ACCEPT x.bin " + port + " 400", "u@h");
    EXPECT_FALSE(QFile::exists(Out(QStringLiteral("x.bin"))));
    EXPECT_TRUE(bob.HasConsole("ACCEPT"));
    // The one asked for starts it.
    bob.list.OnDccRequest("alice", "bob", "ACCEPT x.bin " + port + " 500", "u@h");
    EXPECT_TRUE(QFile::exists(Out(QStringLiteral("x.bin"))));
}

TEST_F(DccTransfer, ListenerNobodyConnectsToIsClosed)
{
    CDccWnd::SetListenTimeout(50);
    const QString src = srcDir.filePath(QStringLiteral("late.bin"));
    ASSERT_TRUE(WriteRandomFile(src, 1000, 5));
    bob.frame.onOffer = nullptr;
    SendDlg(alice.list.StartDccSend("bob", LocalPathToSjis(src.toStdString())))->SendButton()->click();
    ASSERT_TRUE(PumpUntil([&] { return alice.list.GetSessions().empty(); }, 5000));
    ASSERT_FALSE(alice.sent.empty()); // it was offered before it closed
    EXPECT_TRUE(alice.HasConsole("300"));
    CDccWnd::SetListenTimeout(300000);
}

TEST_F(DccTransfer, SendWhoseProxyCannotBeReachedShowsTheError)
{
    // A port nobody listens on stands as the proxy.
    CClosedPort gone;
    const int port = gone.Port();
    alice.options.bUseSocks = TRUE;
    alice.options.nSocksVersion = 5;
    alice.options.strSocksServer = "127.0.0.1";
    alice.options.strSocksPort = std::to_string(port);
    const QString src = srcDir.filePath(QStringLiteral("proxy.bin"));
    ASSERT_TRUE(WriteRandomFile(src, 1000, 6));
    SendDlg(alice.list.StartDccSend("bob", LocalPathToSjis(src.toStdString())))->SendButton()->click();
    ASSERT_TRUE(PumpUntil([&] { return FindMessageBox() != nullptr; }, 5000));
    EXPECT_EQ(FindMessageBox()->text(), QStringLiteral("Socketの作成に失敗しました"));
    EXPECT_TRUE(alice.sent.empty()); // nothing was offered
    FindMessageBox()->close();
}

} // namespace

namespace {

// A sender of our own that sends more than it offered.
TEST(DccReceive, NothingPastTheOfferedSizeIsWritten)
{
    QTemporaryDir in;
    CTestDccHost bob("bob");
    bob.options.strDccFolder = LocalPathToSjis(in.path().toStdString());
    CDccWnd* offer = nullptr;
    bob.frame.onOffer = [&](CDccWnd* p) {
        offer = p;
        p->ShowReceiveDialog(bob.options.strDccFolder);
        ReceiveDlg(p)->ReceiveButton()->click();
    };
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    bob.list.OnDccRequest("alice", "bob", "SEND ten.txt 2130706433 " + std::to_string(server.serverPort()) + " 10", "a@h");
    ASSERT_TRUE(PumpUntil([&] { return server.hasPendingConnections(); }, 3000));
    QTcpSocket* peer = server.nextPendingConnection();
    peer->write("0123456789ABCDEFGHIJ");
    peer->flush();
    QByteArray acks;
    ASSERT_TRUE(PumpUntil([&] {
        acks += peer->readAll();
        return acks.size() >= 4 && acks.right(4) == QByteArray("\0\0\0\x0a", 4);
    }, 3000)) << acks.toHex().toStdString();
    ASSERT_TRUE(PumpUntil([&] { return bob.frame.Count(IRCEV_DCC_RECEIVE_END) == 1; }, 3000));
    peer->disconnectFromHost();
    ASSERT_TRUE(PumpUntil([&] { return !offer->IsConnected(); }, 3000));
    QFile f(in.filePath(QStringLiteral("ten.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("0123456789"));
    EXPECT_EQ(SjisToQString(ReceiveDlg(offer)->GetCaption()), QStringLiteral("受信完了"));
}

} // namespace

namespace {

// Our sender and a receiver that the test drives byte by byte.
class DccSendToRaw : public ::testing::Test
{
protected:
    // Offers the file and connects the peer to the offer's port.
    CDccWnd* SendAndConnect(const QByteArray& content)
    {
        const QString path = dir.filePath(QStringLiteral("f.bin"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
            return nullptr;
        f.close();
        CDccWnd* send = alice.list.StartDccSend("raw", LocalPathToSjis(path.toStdString()));
        SendDlg(send)->SendButton()->click();
        if (!PumpUntil([&] { return !alice.sent.empty(); }, 3000))
            return nullptr;
        const std::string& body = alice.sent.back().second; // DCC SEND f.bin address port size
        const std::string head = body.substr(0, body.rfind(' '));
        const int port = std::stoi(head.substr(head.rfind(' ') + 1));
        peer.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
        return peer.waitForConnected(3000) ? send : nullptr;
    }
    QByteArray ReadAll(qint64 n)
    {
        QByteArray got;
        PumpUntil([&] {
            got += peer.readAll();
            return got.size() >= n;
        }, 5000);
        return got;
    }
    void Write(const QByteArray& bytes)
    {
        peer.write(bytes);
        peer.flush();
    }

    QTemporaryDir dir;
    CTestDccHost alice{"alice"};
    QTcpSocket peer;
};

TEST_F(DccSendToRaw, AcknowledgementsSplitAcrossChunksAreAssembled)
{
    CDccWnd* send = SendAndConnect("12345678");
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(ReadAll(8), QByteArray("12345678"));
    // Two acknowledgements (the last complete one stands) and the first byte of a third ...
    Write(QByteArray("\0\0\0\x02\0\0\0\x04\0", 9));
    ASSERT_TRUE(PumpUntil([&] { return send->GetAcked() == 4; }, 3000));
    EXPECT_EQ(SendDlg(send)->GetProgressText(), "4/8(50%)");
    // ... whose other three bytes come alone.
    Write(QByteArray("\0\0\x08", 3));
    ASSERT_TRUE(PumpUntil([&] { return alice.frame.Count(IRCEV_DCC_SEND_END) == 1; }, 3000));
    EXPECT_EQ(send->GetAcked(), 8u);
    EXPECT_EQ(SendDlg(send)->GetState(), DCCSEND_DONE);
    // Done: the sender closes the connection.
    EXPECT_TRUE(PumpUntil([&] { return peer.state() == QAbstractSocket::UnconnectedState; }, 3000));
}

TEST_F(DccSendToRaw, EmptyFileIsDoneWhenThePeerConnects)
{
    CDccWnd* send = SendAndConnect(QByteArray());
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(alice.sent.back().second.substr(alice.sent.back().second.rfind(' ')), " 0");
    ASSERT_TRUE(PumpUntil([&] { return peer.state() == QAbstractSocket::UnconnectedState; }, 3000));
    EXPECT_TRUE(peer.readAll().isEmpty()); // no block was sent
    ASSERT_TRUE(PumpUntil([&] { return alice.frame.Count(IRCEV_DCC_SEND_END) == 1; }, 3000));
    EXPECT_EQ(alice.frame.Last(IRCEV_DCC_SEND_END)->sizeText, "0");
    EXPECT_EQ(SendDlg(send)->GetState(), DCCSEND_DONE);
    EXPECT_EQ(SendDlg(send)->GetProgressText(), "Done");
}

TEST_F(DccTransfer, ResumeAtTheFileSizeEndsAtOnce)
{
    const QString src = srcDir.filePath(QStringLiteral("whole.bin"));
    ASSERT_TRUE(WriteRandomFile(src, 100000, 6));
    ASSERT_TRUE(QFile::copy(src, Out(QStringLiteral("whole.bin"))));
    CDccWnd* send = Offer(src);
    bob.options.bUseResume = TRUE;
    offer->ShowReceiveDialog(bob.options.strDccFolder);
    AnswerOverwrite(COVERWRITE_RESUME);
    ReceiveDlg(offer)->ReceiveButton()->click();
    ASSERT_TRUE(PumpUntil([&] { return bob.frame.Count(IRCEV_DCC_RECEIVE_END) == 1; }, 5000));
    ASSERT_TRUE(PumpUntil([&] { return alice.frame.Count(IRCEV_DCC_SEND_END) == 1; }, 5000));
    EXPECT_EQ(bob.sent.back().second, "DCC RESUME filename.ext " + std::to_string(offer->GetPort()) + " 100000");
    EXPECT_EQ(bob.frame.Last(IRCEV_DCC_RECEIVE_END)->sizeText, "100000");
    EXPECT_EQ(send->GetAcked(), 100000u);
    // The sender's close shows no error, and the file is as it was.
    ASSERT_TRUE(PumpUntil([&] { return !offer->IsConnected(); }, 5000));
    EXPECT_EQ(SjisToQString(ReceiveDlg(offer)->GetCaption()), QStringLiteral("受信完了"));
    EXPECT_EQ(FileChecksum(Out(QStringLiteral("whole.bin"))), FileChecksum(src));
    EXPECT_EQ(QFileInfo(Out(QStringLiteral("whole.bin"))).size(), 100000);
}

// A sender of our own that writes the whole file at once: the receiver answers every chunk
// it takes (at most 4096 bytes) with one acknowledgement.
TEST(DccReceive, EveryChunkIsAcknowledged)
{
    QTemporaryDir in;
    CTestDccHost bob("bob");
    bob.options.strDccFolder = LocalPathToSjis(in.path().toStdString());
    bob.frame.onOffer = [&](CDccWnd* p) {
        p->ShowReceiveDialog(bob.options.strDccFolder);
        ReceiveDlg(p)->ReceiveButton()->click();
    };
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const int size = 1024 * 1024;
    bob.list.OnDccRequest("alice", "bob",
                          "SEND all.bin 2130706433 " + std::to_string(server.serverPort()) + " " + std::to_string(size),
                          "a@h");
    ASSERT_TRUE(PumpUntil([&] { return server.hasPendingConnections(); }, 3000));
    QTcpSocket* peer = server.nextPendingConnection();
    peer->write(QByteArray(size, 'x'));
    QByteArray acks;
    ASSERT_TRUE(PumpUntil([&] {
        acks += peer->readAll();
        return acks.size() >= 4 && acks.right(4) == QByteArray("\0\x10\0\0", 4);
    }, 10000));
    ASSERT_EQ(acks.size() % 4, 0);
    quint32 last = 0;
    for (int i = 0; i < acks.size(); i += 4) {
        const auto* b = reinterpret_cast<const unsigned char*>(acks.constData() + i);
        const quint32 ack = (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | b[3];
        ASSERT_GT(ack, last) << i / 4;
        ASSERT_LE(ack - last, 4096u) << i / 4;
        last = ack;
    }
    EXPECT_GE(acks.size() / 4, size / 4096);
}

} // namespace

namespace {

// Our receiver taking an offer from a peer that the test drives.
class DccReceiveFromRaw : public ::testing::Test
{
protected:
    QTcpSocket* Connect(const std::string& name, qint64 size)
    {
        bob.options.strDccFolder = LocalPathToSjis(in.path().toStdString());
        bob.frame.onOffer = [this](CDccWnd* p) {
            offer = p;
            p->ShowReceiveDialog(bob.options.strDccFolder);
            ReceiveDlg(p)->ReceiveButton()->click();
        };
        if (!server.listen(QHostAddress::LocalHost))
            return nullptr;
        bob.list.OnDccRequest("alice", "bob",
                              "SEND " + name + " 2130706433 " + std::to_string(server.serverPort()) + " " +
                                  std::to_string(size),
                              "a@h");
        if (!PumpUntil([&] { return server.hasPendingConnections(); }, 3000))
            return nullptr;
        return server.nextPendingConnection();
    }

    QTemporaryDir in;
    CTestDccHost bob{"bob"};
    CDccWnd* offer = nullptr;
    QTcpServer server;
};

// The thread that writes a received file, or 0 while there is none.
pid_t FindWriterThread()
{
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& tid : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "dcc-writer")
            return static_cast<pid_t>(tid.toInt());
    }
    return 0;
}

// Whether a descriptor of this process still refers to the file.
bool IsOpenHere(const QString& path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    const QFileInfoList fds = QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& fd : fds) {
        if (fd.symLinkTarget() == target)
            return true;
    }
    return false;
}

std::atomic<int> g_stallFd{-1};
std::atomic<bool> g_inStall{false};

void HoldWriter(int)
{
    const int saved = errno;
    g_inStall = true;
    char c;
    while (::read(g_stallFd, &c, 1) < 0 && errno == EINTR) {
    }
    g_inStall = false;
    errno = saved;
}

// A disk that stops answering: the writer's thread is held in a signal handler until released.
class CWriterStall
{
public:
    CWriterStall()
    {
        if (::pipe(m_fds) != 0)
            m_fds[0] = m_fds[1] = -1;
        g_stallFd = m_fds[0];
        struct sigaction sa{};
        sa.sa_handler = HoldWriter;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(SIGUSR2, &sa, &m_saved);
    }
    ~CWriterStall()
    {
        Release();
        ::sigaction(SIGUSR2, &m_saved, nullptr);
        ::close(m_fds[0]);
        ::close(m_fds[1]);
    }
    // Holds the writer that runs now.
    bool Stall()
    {
        const pid_t tid = FindWriterThread();
        if (tid == 0 || m_fds[0] < 0 || ::syscall(SYS_tgkill, ::getpid(), tid, SIGUSR2) != 0)
            return false;
        m_bStalled = PumpUntil([] { return g_inStall.load(); }, 5000);
        return m_bStalled;
    }
    void Release()
    {
        if (!m_bStalled)
            return;
        m_bStalled = false;
        (void)!::write(m_fds[1], "x", 1);
        PumpUntil([] { return !g_inStall.load(); }, 10000);
    }
    // The same from another thread after a while, for a caller that waits for the writer.
    std::thread ReleaseLater(int ms)
    {
        m_bStalled = false;
        const int fd = m_fds[1];
        return std::thread([fd, ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            (void)!::write(fd, "x", 1);
        });
    }

private:
    int m_fds[2] = {-1, -1};
    struct sigaction m_saved{};
    bool m_bStalled = false;
};

// The last acknowledgement the peer has, once it is the one for size.
bool AckedUpTo(QTcpSocket* peer, QByteArray& acks, quint32 size)
{
    acks += peer->readAll();
    if (acks.size() < 4)
        return false;
    const auto* b = reinterpret_cast<const unsigned char*>(acks.constData() + acks.size() / 4 * 4 - 4);
    return ((quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | b[3]) == size;
}

QByteArray MixedContent(int size, quint32 seed)
{
    // Random bytes, then zero bytes up to the end: the tail is a hole the writer must close.
    QByteArray content(size, '\0');
    std::mt19937 rng(seed);
    for (int i = 0; i < size / 2; ++i)
        content[i] = static_cast<char>(rng());
    return content;
}

// The disk stops while the whole file arrives: every chunk is acknowledged all the same, but
// the end is reported only once the file is whole and closed.
TEST_F(DccReceiveFromRaw, EndWaitsUntilTheFileIsWrittenAndClosed)
{
    const QByteArray content = MixedContent(2 * 1024 * 1024 + 17, 13);
    QTcpSocket* peer = Connect("slow.bin", content.size());
    ASSERT_NE(peer, nullptr);
    CWriterStall stall;
    peer->write(content.left(4096));
    ASSERT_TRUE(PumpUntil([] { return FindWriterThread() != 0; }, 5000));
    ASSERT_TRUE(stall.Stall());
    peer->write(content.mid(4096));
    QByteArray acks;
    ASSERT_TRUE(PumpUntil([&] { return AckedUpTo(peer, acks, quint32(content.size())); }, 20000));
    PumpFor(100);
    EXPECT_EQ(bob.frame.Count(IRCEV_DCC_RECEIVE_END), 0);
    EXPECT_NE(ReceiveDlg(offer)->GetProgressText(), "Done");
    stall.Release();
    ASSERT_TRUE(PumpUntil([&] { return bob.frame.Count(IRCEV_DCC_RECEIVE_END) == 1; }, 20000));
    const QString path = in.filePath(QStringLiteral("slow.bin"));
    EXPECT_FALSE(IsOpenHere(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.size(), content.size());
    EXPECT_TRUE(f.readAll() == content);
    EXPECT_EQ(bob.frame.Last(IRCEV_DCC_RECEIVE_END)->sizeText, std::to_string(content.size()));
    EXPECT_EQ(ReceiveDlg(offer)->GetProgressText(), "Done");
    // The sender's close after the end shows no error.
    peer->disconnectFromHost();
    ASSERT_TRUE(PumpUntil([&] { return !offer->IsConnected(); }, 5000));
    EXPECT_EQ(SjisToQString(ReceiveDlg(offer)->GetCaption()), QStringLiteral("受信完了"));
}

// While the disk does not take what came, the socket stops reading: what is held in memory
// stays bounded however much the sender has, and nothing is lost once the disk goes on.
TEST_F(DccReceiveFromRaw, StalledDiskStopsTheReading)
{
    const qint64 size = 48 * 1024 * 1024;
    QByteArray content(static_cast<int>(size), '\0');
    std::mt19937 rng(14);
    for (char& c : content)
        c = static_cast<char>(rng() | 1);
    QTcpSocket* peer = Connect("held.bin", size);
    ASSERT_NE(peer, nullptr);
    CWriterStall stall;
    peer->write(content.left(4096));
    ASSERT_TRUE(PumpUntil([] { return FindWriterThread() != 0; }, 5000));
    ASSERT_TRUE(stall.Stall());
    peer->write(content.mid(4096));
    // Past the queue's limit (4 MiB) reading stops; a little more may be on its way.
    ASSERT_TRUE(PumpUntil([&] { return offer->GetReceived() >= 4u * 1024 * 1024; }, 20000));
    PumpFor(300);
    EXPECT_LE(offer->GetReceived(), 6u * 1024 * 1024);
    EXPECT_GT(peer->bytesToWrite(), 0); // the sender is held back, not drained
    stall.Release();
    ASSERT_TRUE(PumpUntil([&] { return bob.frame.Count(IRCEV_DCC_RECEIVE_END) == 1; }, 60000))
        << offer->GetReceived();
    QFile f(in.filePath(QStringLiteral("held.bin")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.size(), size);
    EXPECT_TRUE(f.readAll() == content);
}

// The session ends while its writer is still behind: what was received is written, the file
// closed and the thread gone, whichever way the session ends.
TEST(DccReceiveEnding, SessionEndingWhileTheWriterIsBehind)
{
    const struct
    {
        const char* how;
        void (*end)(CTestDccHost&, CDccWnd*);
    } cases[] = {
        {"the dialog's abort", [](CTestDccHost&, CDccWnd* p) { ::PostMessage(p->GetSafeHwnd(), WM_DCC_RECVDLG_CMD, 2, 0); }},
        {"the connection ends", [](CTestDccHost& h, CDccWnd*) { h.list.EndAll(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        QTemporaryDir in;
        CTestDccHost bob("bob");
        bob.options.strDccFolder = LocalPathToSjis(in.path().toStdString());
        CDccWnd* offer = nullptr;
        bob.frame.onOffer = [&](CDccWnd* p) {
            offer = p;
            p->ShowReceiveDialog(bob.options.strDccFolder);
            ReceiveDlg(p)->ReceiveButton()->click();
        };
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        const int size = 16 * 1024 * 1024;
        bob.list.OnDccRequest("alice", "bob",
                              "SEND part.bin 2130706433 " + std::to_string(server.serverPort()) + " " + std::to_string(size),
                              "a@h");
        ASSERT_TRUE(PumpUntil([&] { return server.hasPendingConnections(); }, 3000));
        QTcpSocket* peer = server.nextPendingConnection();
        const QByteArray content = MixedContent(size, 15);
        CWriterStall stall;
        peer->write(content.left(4096));
        ASSERT_TRUE(PumpUntil([] { return FindWriterThread() != 0; }, 5000));
        ASSERT_TRUE(stall.Stall());
        peer->write(content.mid(4096));
        ASSERT_TRUE(PumpUntil([&] { return offer->GetReceived() >= 1024u * 1024; }, 20000));
        // Ended while the disk is held; the disk goes on a little later.
        std::thread later = stall.ReleaseLater(100);
        std::uint64_t received = offer->GetReceived();
        c.end(bob, offer);
        const bool ended = PumpUntil([&] { return bob.list.GetSessions().empty(); }, 20000);
        later.join();
        ASSERT_TRUE(ended);
        EXPECT_TRUE(PumpUntil([] { return FindWriterThread() == 0; }, 5000));
        const QString path = in.filePath(QStringLiteral("part.bin"));
        EXPECT_FALSE(IsOpenHere(path));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Abort comes as a message: chunks taken before it count as well.
        EXPECT_GE(f.size(), static_cast<qint64>(received));
        EXPECT_TRUE(f.readAll() == content.left(static_cast<int>(f.size())));
        EXPECT_EQ(bob.frame.Count(IRCEV_DCC_RECEIVE_END), 0);
        PumpFor(50); // anything the writer still posted finds no session
    }
}

// Writes are gathered: when the end is reported the file must be on disk whole, with its length
// even when it ends in a run of zero bytes.
TEST_F(DccReceiveFromRaw, FileIsWholeWhenTheEndIsReported)
{
    QByteArray content(3 * 1024 * 1024 + 17, '\0');
    std::mt19937 rng(11);
    for (int i = 0; i < 1024 * 1024; ++i)
        content[i] = static_cast<char>(rng());
    QTcpSocket* peer = Connect("tail.bin", content.size());
    ASSERT_NE(peer, nullptr);
    peer->write(content);
    ASSERT_TRUE(PumpUntil([&] { return bob.frame.Count(IRCEV_DCC_RECEIVE_END) == 1; }, 20000));
    QFile f(in.filePath(QStringLiteral("tail.bin")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.size(), content.size());
    EXPECT_TRUE(f.readAll() == content);
    EXPECT_TRUE(offer->IsConnected()); // the sender has not closed yet
}

// The sender goes with most of the file still to come: the receiver shows the break and
// reports no end.
TEST_F(DccReceiveFromRaw, SenderClosingEarlyShowsTheError)
{
    QTcpSocket* peer = Connect("cut.bin", 100000);
    ASSERT_NE(peer, nullptr);
    peer->write(QByteArray(1000, 'c'));
    peer->disconnectFromHost();
    ASSERT_TRUE(PumpUntil([&] { return !offer->IsConnected(); }, 5000));
    EXPECT_EQ(offer->GetReceived(), 1000u);
    EXPECT_EQ(SjisToQString(ReceiveDlg(offer)->GetCaption()), QStringLiteral("ERROR: 回線が切断されました"));
    EXPECT_EQ(bob.frame.Count(IRCEV_DCC_RECEIVE_END), 0);
}

// A write that fails stops the transfer: the error names the file, the connection is closed
// before the whole file was acknowledged, and no end is reported.
TEST_F(DccReceiveFromRaw, FailedWriteStopsTheTransfer)
{
    const qint64 size = 8 * 1024 * 1024;
    QTcpSocket* peer = Connect("big.bin", size);
    ASSERT_NE(peer, nullptr);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1024 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QByteArray content(static_cast<int>(size), '\0');
    std::mt19937 rng(12);
    for (char& c : content)
        c = static_cast<char>(rng() | 1);
    QByteArray acks;
    // Taken as they come: the reset that ends the transfer may close the peer with acknowledgements
    // still in its buffer, and a closed socket gives nothing.
    const auto taking = QObject::connect(peer, &QTcpSocket::readyRead, [&] { acks += peer->readAll(); });
    peer->write(content);
    const bool closed = PumpUntil([&] {
        acks += peer->readAll();
        return peer->state() == QAbstractSocket::UnconnectedState || !offer->IsConnected();
    }, 20000);
    QObject::disconnect(taking);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    ASSERT_TRUE(closed);
    EXPECT_EQ(SjisToQString(ReceiveDlg(offer)->GetCaption()), QStringLiteral("ERROR: big.bin: File too large"));
    EXPECT_FALSE(offer->IsConnected());
    ASSERT_GE(acks.size(), 4);
    const auto* b = reinterpret_cast<const unsigned char*>(acks.constData() + acks.size() / 4 * 4 - 4);
    EXPECT_LT((quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | b[3], quint32(size));
    EXPECT_EQ(bob.frame.Count(IRCEV_DCC_RECEIVE_END), 0);
    EXPECT_LE(QFileInfo(in.filePath(QStringLiteral("big.bin"))).size(), 1024 * 1024);
}

} // namespace
