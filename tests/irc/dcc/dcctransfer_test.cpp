// File transfers between two DCC lists on loopback, their CTCP carried in-process.
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    PumpFor(100);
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
    PumpFor(200);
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
    PumpFor(100);
    EXPECT_FALSE(QFile::exists(Out(QStringLiteral("x.bin"))));
    EXPECT_TRUE(bob.HasConsole("ACCEPT"));
    // The one asked for starts it.
    bob.list.OnDccRequest("alice", "bob", "ACCEPT x.bin " + port + " 500", "u@h");
    EXPECT_TRUE(QFile::exists(Out(QStringLiteral("x.bin"))));
}

TEST_F(DccTransfer, SenderClosingEarlyShowsTheError)
{
    const QString src = srcDir.filePath(QStringLiteral("cut.bin"));
    ASSERT_TRUE(WriteRandomFile(src, 8 * 1024 * 1024, 4));
    CDccWnd* send = Offer(src);
    ReceiveDlg(offer)->ReceiveButton()->click();
    ASSERT_TRUE(PumpUntil([&] { return offer->GetReceived() > 0; }, 5000));
    send->Abort();
    ASSERT_TRUE(PumpUntil([&] { return !offer->IsConnected(); }, 5000));
    EXPECT_EQ(SjisToQString(ReceiveDlg(offer)->GetCaption()), QStringLiteral("ERROR: 回線が切断されました"));
    EXPECT_EQ(bob.frame.Count(IRCEV_DCC_RECEIVE_END), 0);
}

TEST_F(DccTransfer, ListenerNobodyConnectsToIsClosed)
{
    CDccWnd::SetListenTimeout(300);
    const QString src = srcDir.filePath(QStringLiteral("late.bin"));
    ASSERT_TRUE(WriteRandomFile(src, 1000, 5));
    bob.frame.onOffer = nullptr;
    SendDlg(alice.list.StartDccSend("bob", LocalPathToSjis(src.toStdString())))->SendButton()->click();
    ASSERT_TRUE(PumpUntil([&] { return alice.list.GetSessions().empty(); }, 5000));
    EXPECT_TRUE(alice.HasConsole("300"));
    CDccWnd::SetListenTimeout(300000);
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
    PumpFor(100);
    QFile f(in.filePath(QStringLiteral("ten.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("0123456789"));
    EXPECT_EQ(SjisToQString(ReceiveDlg(offer)->GetCaption()), QStringLiteral("受信完了"));
}

} // namespace
