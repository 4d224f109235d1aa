// DCC chat sessions: lines cut from the byte stream, line ends, conversion, over-long lines,
// and the chats between two lists on loopback.
#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include "irc/dcc/dccwnd.h"
#include "irc/ircevent.h"
#include "jis/jisconv.h"
#include "tests/peers/dccpeers.h"
#include "tests/testutil.h"
#include "ui/dcc/dccchatdlg.h"

namespace {

const std::string kSjis = "\x93\xfa\x96\x7b\x8c\xea"; // 日本語
const std::string kJis = "\x1b$BF|K\\8l\x1b(B";

// Alice offers a chat to a raw peer that the test drives byte by byte.
class DccChatRaw : public ::testing::Test
{
protected:
    void SetUp() override
    {
        alice.list.StartDccChat("=raw");
        ASSERT_FALSE(alice.list.GetSessions().empty());
        ASSERT_TRUE(PumpUntil([&] { return !alice.sent.empty(); }, 3000));
        const std::string& body = alice.sent.back().second;
        ASSERT_EQ(body.rfind("DCC CHAT chat 2130706433 ", 0), 0u) << body;
        const int port = std::stoi(body.substr(body.rfind(' ') + 1));
        peer.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
        ASSERT_TRUE(peer.waitForConnected(3000));
        ASSERT_TRUE(PumpUntil([&] { return alice.frame.Count(IRCEV_JOIN) == 1; }, 3000));
        EXPECT_EQ(alice.frame.Last(IRCEV_JOIN)->target, "=raw");
    }
    void Write(const std::string& bytes)
    {
        peer.write(bytes.data(), static_cast<qint64>(bytes.size()));
        peer.flush();
    }
    // Waits until that many lines have come, at most 3 s.
    bool LinesCome(std::size_t n)
    {
        return PumpUntil([&] { return Lines().size() >= n; }, 3000);
    }
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (const auto& e : alice.frame.events)
            if (e.code == IRCEV_PRIVMSG && e.nick == "=raw")
                lines.push_back(e.text);
        return lines;
    }
    // The bytes up to and with the next LF.
    std::string ReadLine()
    {
        std::string got;
        PumpUntil([&] {
            got += peer.readAll().toStdString();
            return !got.empty() && got.back() == '\n';
        }, 3000);
        return got;
    }
    CTestDccHost alice{"alice"};
    QTcpSocket peer;
};

TEST_F(DccChatRaw, LinesAreCutAtLfWhateverTheChunks)
{
    Write("hel");
    PumpFor(20); // a pause, so that the rest comes as a chunk of its own
    Write("lo\r\nsecond\nthird with\rtail\n\r\n\n");
    Write(kJis + "\n");
    const std::vector<std::string> expected{"hello", "second", "third with", kSjis};
    ASSERT_TRUE(LinesCome(4));
    EXPECT_EQ(Lines(), expected);
}

TEST_F(DccChatRaw, RawReceivePassesShiftJisThrough)
{
    alice.list.SetDccChatOptions("=raw", TRUE, TRUE, FALSE);
    Write(kSjis + "\r\n");
    ASSERT_TRUE(LinesCome(1));
    EXPECT_EQ(Lines()[0], kSjis);
}

TEST_F(DccChatRaw, SentLinesAreConvertedAndEndAsSet)
{
    alice.list.SendDccChatMessage("=raw", kSjis);
    EXPECT_EQ(ReadLine(), kJis + "\n");
    // The echo of the own line.
    const auto* echo = alice.frame.Last(IRCEV_PRIVMSG);
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(echo->nick, "");
    EXPECT_EQ(echo->target, "=raw");
    alice.list.SetDccChatOptions("=raw", FALSE, FALSE, TRUE);
    alice.list.SendDccChatMessage("=raw", kSjis);
    EXPECT_EQ(ReadLine(), kSjis + "\r\n");
}

TEST_F(DccChatRaw, OverLongLineIsCutAndTheNextOneStands)
{
    Write(std::string(100 * 1024, 'a'));
    Write(std::string(30 * 1024, 'b') + "\nnext\n");
    ASSERT_TRUE(LinesCome(2));
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(64 * 1024, 'a'));
    EXPECT_EQ(lines[1], "next");
}

TEST_F(DccChatRaw, PeerClosingEndsTheChat)
{
    peer.disconnectFromHost();
    ASSERT_TRUE(PumpUntil([&] { return alice.frame.Count(IRCEV_PART) == 1; }, 3000));
    EXPECT_EQ(alice.frame.Last(IRCEV_PART)->target, "=raw");
    EXPECT_TRUE(alice.list.GetSessions().empty());
    // A message for the gone chat goes nowhere; a new chat with the nick can start.
    alice.list.SendDccChatMessage("=raw", "x");
    alice.list.StartDccChat("=raw");
    EXPECT_EQ(alice.list.GetSessions().size(), 1u);
}

TEST(DccChat, BothSidesOfferAtOnceAndOneConnects)
{
    CTestDccHost alice("alice"), bob("bob");
    LinkDccHosts(alice, bob);
    alice.list.StartDccChat("=bob");
    bob.list.StartDccChat("=alice");
    // Each side sees the other's offer while its own waits: the crossing offer is taken.
    ASSERT_TRUE(PumpUntil([&] { return alice.frame.Count(IRCEV_JOIN) >= 1 && bob.frame.Count(IRCEV_JOIN) >= 1; }, 5000));
    alice.list.SendDccChatMessage("=bob", "hi");
    ASSERT_TRUE(PumpUntil([&] { return bob.frame.Last(IRCEV_PRIVMSG) && bob.frame.Last(IRCEV_PRIVMSG)->nick == "=alice"; },
                          3000));
    EXPECT_EQ(bob.frame.Last(IRCEV_PRIVMSG)->text, "hi");
}

TEST(DccChat, OfferIsAskedThenDeclinedOrTaken)
{
    CTestDccHost alice("alice"), bob("bob");
    LinkDccHosts(alice, bob);
    alice.list.StartDccChat("=bob");
    CDccWnd* asked = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (asked = bob.list.FindDccByName("=alice")) != nullptr; }, 3000));
    EXPECT_EQ(asked->GetChatState(), DCCCHAT_ASKING);
    EXPECT_TRUE(asked->IsPending());
    // A message before the chat is up gives the error record.
    bob.list.SendDccChatMessage("=alice", "early");
    ASSERT_TRUE(PumpUntil([&] { return bob.frame.Last(IRCEV_ERROR) != nullptr; }, 2000));
    EXPECT_EQ(bob.frame.Last(IRCEV_ERROR)->text, "1001");
    ChatDlg(asked)->CancelButton()->click();
    ASSERT_TRUE(PumpUntil([&] { return bob.list.GetSessions().empty(); }, 3000));

    // Offered again; opening the window (=alice) takes it.
    alice.list.StartDccChat("=bob");
    ASSERT_TRUE(PumpUntil([&] { return bob.list.FindDccByName("=alice") != nullptr; }, 3000));
    bob.list.StartDccChat("=alice");
    ASSERT_TRUE(PumpUntil([&] { return bob.frame.Count(IRCEV_JOIN) == 1 && alice.frame.Count(IRCEV_JOIN) == 1; }, 3000));
}

TEST(DccChat, ChatWhoseListenerFailedStaysNew)
{
    CTestDccHost alice("alice");
    // A SOCKS 5 proxy that accepts no method: the listener (a BIND) cannot be set up.
    QTcpServer proxy;
    ASSERT_TRUE(proxy.listen(QHostAddress::LocalHost));
    QObject::connect(&proxy, &QTcpServer::newConnection, [&] {
        QTcpSocket* c = proxy.nextPendingConnection();
        QObject::connect(c, &QTcpSocket::readyRead, c, [c] {
            c->readAll();
            c->write("\x05\xff", 2);
        });
    });
    alice.options.bUseSocks = TRUE;
    alice.options.nSocksVersion = 5;
    alice.options.strSocksServer = "127.0.0.1";
    alice.options.strSocksPort = std::to_string(proxy.serverPort());
    alice.list.StartDccChat("=bob");
    CDccWnd* chat = alice.list.FindDccByName("=bob");
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return FindMessageBox() != nullptr; }, 3000));
    EXPECT_EQ(FindMessageBox()->text(), QStringLiteral("Socketの作成に失敗しました"));
    // It stays in the list, new and without a socket; opening =bob again does nothing for it.
    EXPECT_EQ(alice.list.GetSessions().size(), 1u);
    EXPECT_EQ(chat->GetChatState(), DCCCHAT_NEW);
    EXPECT_FALSE(chat->IsConnected());
    alice.options.bUseSocks = FALSE;
    alice.list.StartDccChat("=bob");
    EXPECT_EQ(alice.list.GetSessions().size(), 1u);
    EXPECT_TRUE(alice.sent.empty());
    // A line for it is refused with the error record.
    alice.list.SendDccChatMessage("=bob", "hi");
    ASSERT_TRUE(PumpUntil([&] { return alice.frame.Last(IRCEV_ERROR) != nullptr; }, 2000));
    EXPECT_EQ(alice.frame.Last(IRCEV_ERROR)->text, "1001");
    if (QMessageBox* box = FindMessageBox())
        box->close();
}

} // namespace
