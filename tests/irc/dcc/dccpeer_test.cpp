// DCC with another real client (weechat) over a local ngircd: files both ways, resumes of
// broken transfers both ways, chats started from either side with Japanese text.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

#include "settings/setting.h"
#include "ui/dcc/dccchatdlg.h"
#include "ui/dcc/dccoverwritedlg.h"
#include "ui/dcc/dccreceivedlg.h"
#include "ui/dcc/dccsenddlg.h"
#include "irc/dcc/dccwnd.h"
#include "irc/ircevent.h"
#include "irc/ircsession.h"
#include "platform/sjis.h"
#include "tests/peers/dccpeers.h"
#include "tests/testutil.h"

namespace {


bool CopyPrefix(const QString& from, const QString& to, qint64 n)
{
    QFile in(from), out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return out.write(in.read(n)) == n;
}

// The processes whose arguments hold text (the peer's own folder names it, and its children
// that move files carry the same arguments).
std::vector<pid_t> ProcessesWithArgument(const std::string& text)
{
    std::vector<pid_t> found;
    DIR* d = ::opendir("/proc");
    if (!d)
        return found;
    while (dirent* e = ::readdir(d)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        if (pid <= 0 || pid == ::getpid())
            continue;
        std::ifstream in("/proc/" + std::string(e->d_name) + "/cmdline", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        if (ss.str().find(text) != std::string::npos)
            found.push_back(pid);
    }
    ::closedir(d);
    return found;
}

// The bytes waiting unread in the receive queue of an established IPv4 connection to port,
// as the kernel's table shows them; -1 while there is none.
long long UnreadOnConnectionTo(int port)
{
    std::ifstream in("/proc/net/tcp");
    std::string line;
    std::getline(in, line); // the heading
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string slot, local, remote, state, queues;
        f >> slot >> local >> remote >> state >> queues;
        const auto colon = remote.find(':');
        if (colon == std::string::npos || state != "01")
            continue;
        if (std::stoi(remote.substr(colon + 1), nullptr, 16) != port)
            continue;
        const auto q = queues.find(':');
        return q == std::string::npos ? 0 : std::stoll(queues.substr(q + 1), nullptr, 16);
    }
    return -1;
}

// Whether the process is stopped by a signal (or gone).
bool IsStopped(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto end = stat.rfind(')');
    return end == std::string::npos || (end + 2 < stat.size() && (stat[end + 2] == 'T' || stat[end + 2] == 't'));
}

// Holds a program's processes until the guard goes (or Continue).
struct CStopped
{
    std::vector<pid_t> pids;
    // Until every process of the program is seen stopped: a child forked meanwhile is held too.
    bool Stop(const std::string& argument)
    {
        for (int i = 0; i < 60000; ++i) {
            bool all = true;
            for (pid_t pid : ProcessesWithArgument(argument)) {
                if (std::find(pids.begin(), pids.end(), pid) == pids.end()) {
                    pids.push_back(pid);
                    ::kill(pid, SIGSTOP);
                }
                all = all && IsStopped(pid);
            }
            if (all && !pids.empty())
                return true;
            ::usleep(1000);
        }
        return false;
    }
    void Continue()
    {
        for (pid_t pid : pids)
            ::kill(pid, SIGCONT);
        pids.clear();
    }
    ~CStopped() { Continue(); }
};

class DccPeer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_PROGRAM("ngircd", "ngircd");
        REQUIRE_PROGRAM("weechat-headless", "weechat-headless");
        if (!CWeechatPeer::HasFifoPlugin()) {
            if (qEnvironmentVariableIsSet("CI"))
                FAIL() << "weechat's fifo plugin is missing (install the Debian package weechat-plugins)";
            GTEST_SKIP() << "weechat's fifo plugin is missing; install the Debian package weechat-plugins";
        }
        ASSERT_TRUE(server.Start()) << server.Error().toStdString();
        setting.DCCReceiveDir = LocalPathToSjis(inDir.path().toStdString());
        setting.EventSwitch.bCONNECTUseFloodProtection = 0;
        session = std::make_unique<CIrcSession>(&frame);
        session->SetDccDialogHost(&dialogs);
        session->SetSettings(&setting);
        ASSERT_EQ(session->Connect("127.0.0.1", server.Port(), "velo", "velora", "v", ""), 0);
        ASSERT_TRUE(PumpUntil([&] { return session->GetOwnNick() == "velo"; }, 5000));
        session->Join("#test", "");
        ASSERT_TRUE(wee.Start(server.Port(), QStringLiteral("wee"))) << wee.Error().toStdString();
        ASSERT_TRUE(PumpUntil([&] {
            for (const auto& e : frame.events)
                if ((e.code == IRCEV_JOIN && e.nick == "wee") ||
                    (e.code == IRCEV_NAMES && e.text.find("wee") != std::string::npos))
                    return true;
            return false;
        }, 10000)) << wee.Output().toStdString();
        frame.onOffer = [this](CDccWnd* p) {
            offer = p;
            p->ShowReceiveDialog(setting.DCCReceiveDir);
        };
    }
    void TearDown() override
    {
        session.reset();
        wee.Stop();
    }
    QString WeeFile(const QString& name) const { return QDir(wee.InDir()).filePath(QStringLiteral("velo.") + name); }
    CDccWnd* SendToWee(const QString& path)
    {
        CDccWnd* send = session->StartDccSend("wee", LocalPathToSjis(path.toStdString()));
        SendDlg(send)->SendButton()->click();
        return send;
    }
    bool WeeOffers(const QString& path)
    {
        offer = nullptr;
        return wee.Command(QStringLiteral("/dcc send velo ") + path) && PumpUntil([&] { return offer != nullptr; }, 10000);
    }

    CNgircdPeer server;
    CWeechatPeer wee;
    QTemporaryDir srcDir, inDir;
    CTestDccFrame frame;
    CSetting setting;
    CDccDialogs dialogs;
    std::unique_ptr<CIrcSession> session;
    CDccWnd* offer = nullptr;
};

TEST_F(DccPeer, FilesGoBothWaysWhole)
{
    const QString out = srcDir.filePath(QStringLiteral("out.bin"));
    ASSERT_TRUE(WriteRandomFile(out, 5 * 1024 * 1024 + 3, 11));
    SendToWee(out);
    ASSERT_TRUE(PumpUntil([&] { return frame.Count(IRCEV_DCC_SEND_END) == 1; }, 30000)) << wee.Output().toStdString();
    ASSERT_TRUE(PumpUntil([&] { return FileChecksum(WeeFile(QStringLiteral("out.bin"))) == FileChecksum(out); }, 5000));

    // A name with blanks comes quoted and is read whole.
    const QString back = srcDir.filePath(QStringLiteral("back file.bin"));
    ASSERT_TRUE(WriteRandomFile(back, 3 * 1024 * 1024 + 1, 12));
    ASSERT_TRUE(WeeOffers(back)) << wee.Output().toStdString();
    EXPECT_EQ(offer->GetSenderNick(), "wee");
    ReceiveDlg(offer)->ReceiveButton()->click();
    ASSERT_TRUE(PumpUntil([&] { return frame.Count(IRCEV_DCC_RECEIVE_END) == 1; }, 30000));
    EXPECT_EQ(FileChecksum(inDir.filePath(QStringLiteral("back file.bin"))), FileChecksum(back));
}

TEST_F(DccPeer, BrokenSendToThePeerResumes)
{
    const QString out = srcDir.filePath(QStringLiteral("big.bin"));
    // Bigger than what the kernel's buffers of one loopback connection hold.
    const qint64 size = 48 * 1024 * 1024;
    ASSERT_TRUE(WriteRandomFile(out, size, 13));
    const std::string weeArg = wee.FilePath(QStringLiteral("home")).toStdString();
    // The peer is held while the offer goes out, and connects while this side does not run:
    // once it is held again no byte of the file has been sent, so what it can have before the
    // break is only what the kernel buffers between the two, whatever the load.
    CStopped held;
    ASSERT_TRUE(held.Stop(weeArg));
    CDccWnd* send = SendToWee(out);
    ASSERT_TRUE(PumpUntil([&] { return send->GetSendDialog()->GetState() == DCCSEND_WAITING; }, 60000));
    ASSERT_TRUE(PumpPosted()); // the offer is out
    const int port = send->GetPort();
    held.Continue();
    for (int i = 0; UnreadOnConnectionTo(port) < 0; ++i) {
        ASSERT_LT(i, 60000) << wee.Output().toStdString();
        ::usleep(1000);
    }
    ASSERT_TRUE(held.Stop(weeArg));
    ASSERT_TRUE(PumpUntil([&] { return UnreadOnConnectionTo(port) > 0; }, 60000)); // bytes in flight
    send->Abort(); // broken half way
    held.Continue();
    const QString part = WeeFile(QStringLiteral("big.bin")) + QStringLiteral(".part");
    // The peer reads what was in flight and reports the break before the second offer, which
    // it would otherwise not take as the same file.
    ASSERT_TRUE(PumpUntil([&] { return wee.CoreLog().contains(QStringLiteral("big.bin received from velo")); }, 60000))
        << wee.CoreLog().toStdString();
    EXPECT_TRUE(wee.CoreLog().contains(QStringLiteral("FAILED"))) << wee.CoreLog().toStdString();
    const qint64 had = QFileInfo(part).size();
    ASSERT_GT(had, 0);
    ASSERT_LT(had, size);

    send = SendToWee(out);
    ASSERT_TRUE(PumpUntil([&] { return frame.Count(IRCEV_DCC_SEND_END) == 1; }, 120000)) << wee.Output().toStdString();
    ASSERT_TRUE(PumpUntil([&] { return FileChecksum(WeeFile(QStringLiteral("big.bin"))) == FileChecksum(out); }, 20000)) << wee.Output().toStdString();
    // It went on from where the peer stood, not from the start.
    long long from = -1;
    for (const auto& e : frame.events)
        if (e.code == IRCEV_CTCP && e.text.rfind("DCC ACCEPT ", 0) == 0)
            from = std::stoll(e.text.substr(e.text.rfind(' ') + 1));
    EXPECT_GT(from, 0);
    EXPECT_LT(from, size);
    EXPECT_EQ(SendDlg(send)->GetProgressText(), "Done");
}

TEST_F(DccPeer, BrokenReceiveFromThePeerResumes)
{
    const QString src = srcDir.filePath(QStringLiteral("in file.bin"));
    const qint64 size = 6 * 1024 * 1024 + 7;
    ASSERT_TRUE(WriteRandomFile(src, size, 14));
    // What a broken earlier receive left behind.
    const qint64 have = size / 2 + 5;
    ASSERT_TRUE(CopyPrefix(src, inDir.filePath(QStringLiteral("in file.bin")), have));
    ASSERT_TRUE(WeeOffers(src)) << wee.Output().toStdString();
    ReceiveDlg(offer)->SetUseResume(TRUE);
    AnswerOverwrite(COVERWRITE_RESUME);
    ReceiveDlg(offer)->ReceiveButton()->click();
    ASSERT_TRUE(PumpUntil([&] { return frame.Count(IRCEV_DCC_RECEIVE_END) == 1; }, 30000)) << wee.Output().toStdString();
    EXPECT_EQ(FileChecksum(inDir.filePath(QStringLiteral("in file.bin"))), FileChecksum(src));
    EXPECT_EQ(frame.Count(IRCEV_DCC_RECEIVE_BEGIN), 0);
}

} // namespace

namespace {

const QString kOurs = QStringLiteral("日本語テスト、こちらから");
const QString kTheirs = QStringLiteral("こんにちは、漢字とカナ");

class DccPeerChat : public DccPeer
{
protected:
    bool Joined()
    {
        return PumpUntil([&] {
            for (const auto& e : frame.events)
                if (e.code == IRCEV_JOIN && e.target == "=wee")
                    return true;
            return false;
        }, 10000);
    }
    // Japanese text both ways over the open chat.
    void Talk()
    {
        EXPECT_EQ(session->PrivMsg("=wee", QStringToSjis(kOurs)), 1);
        EXPECT_TRUE(PumpUntil([&] { return wee.ChatLog(QStringLiteral("velo")).contains(kOurs); }, 5000))
            << wee.ChatLog(QStringLiteral("velo")).toStdString();
        ASSERT_TRUE(wee.ChatLine(QStringLiteral("velo"), kTheirs));
        EXPECT_TRUE(PumpUntil([&] {
            for (const auto& e : frame.events)
                if (e.code == IRCEV_PRIVMSG && e.nick == "=wee" && e.text == QStringToSjis(kTheirs))
                    return true;
            return false;
        }, 5000));
    }
};

TEST_F(DccPeerChat, ChatOfferedByUs)
{
    session->Join("=wee", "");
    ASSERT_TRUE(Joined()) << wee.Output().toStdString();
    Talk();
}

TEST_F(DccPeerChat, ChatOfferedByThePeer)
{
    ASSERT_TRUE(wee.Command(QStringLiteral("/dcc chat velo")));
    CDccWnd* chat = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (chat = session->FindDccByName("=wee")) != nullptr; }, 10000));
    ASSERT_EQ(chat->GetChatState(), DCCCHAT_ASKING);
    EXPECT_EQ(ChatDlg(chat)->GetNick(), "wee");
    EXPECT_EQ(ChatDlg(chat)->GetPeerText().rfind("127.0.0.1:", 0), 0u);
    ChatDlg(chat)->OkButton()->click();
    ASSERT_TRUE(Joined());
    Talk();
}

} // namespace

namespace {

// Our side behind a SOCKS proxy: the listener is the proxy's BIND.
class DccPeerSocks : public DccPeer, public ::testing::WithParamInterface<int>
{
};

TEST_P(DccPeerSocks, SendFromBehindTheProxyArrivesWhole)
{
    REQUIRE_PROGRAM("danted", "dante-server");
    CDantePeer dante;
    ASSERT_TRUE(dante.Start()) << dante.Error().toStdString();
    setting.bUseSocks = 1;
    setting.SocksVersion = GetParam();
    setting.SocksServer = "127.0.0.1";
    setting.SocksPortNum = std::to_string(dante.Port());
    const QString out = srcDir.filePath(QStringLiteral("socks.bin"));
    ASSERT_TRUE(WriteRandomFile(out, 2 * 1024 * 1024 + 9, 21));
    CDccWnd* send = SendToWee(out);
    ASSERT_TRUE(PumpUntil([&] { return frame.Count(IRCEV_DCC_SEND_END) == 1; }, 30000))
        << wee.Output().toStdString() << dante.Output().toStdString();
    ASSERT_TRUE(PumpUntil([&] { return FileChecksum(WeeFile(QStringLiteral("socks.bin"))) == FileChecksum(out); }, 5000));
    // The offer named the proxy's port, not one of ours.
    bool viaProxy = false;
    for (const auto& e : frame.events)
        viaProxy = viaProxy || (e.code == IRCEV_CTCP && e.text.rfind("DCC SEND socks.bin ", 0) == 0 &&
                                e.text.find(" " + std::to_string(send->GetPort()) + " ") != std::string::npos);
    EXPECT_TRUE(viaProxy);
    // Without the proxy no offer goes out at all: the listener above was the proxy's.
    dante.Stop();
    const int offers = frame.Count(IRCEV_CTCP);
    SendToWee(out);
    // The listener that cannot reach the proxy says so; nothing was offered by then.
    ASSERT_TRUE(PumpUntil([] { return FindMessageBox() != nullptr; }, 20000));
    EXPECT_EQ(FindMessageBox()->text(), QStringLiteral("Socketの作成に失敗しました"));
    EXPECT_EQ(frame.Count(IRCEV_CTCP), offers);
    FindMessageBox()->close();
}

INSTANTIATE_TEST_SUITE_P(Versions, DccPeerSocks, ::testing::Values(0, 1)); // SOCKS 4, SOCKS 5

} // namespace
