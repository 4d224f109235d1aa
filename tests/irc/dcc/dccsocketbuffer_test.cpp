// Which DCC sockets get the large receive buffer: those of a file transfer, not a chat's.
#include <QDir>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "irc/dcc/dccwnd.h"
#include "platform/sjis.h"
#include "tests/peers/dccpeers.h"
#include "tests/testutil.h"
#include "ui/dcc/dccreceivedlg.h"
#include "ui/dcc/dccsenddlg.h"

namespace {

// The receive buffer of this process's socket whose own (or peer's) port is that; -1 when none.
int ReceiveBufferOfPort(int port, bool peer)
{
    // Descriptors 0 to 2 are the standard streams, so the scan starts at 3; closed descriptors and
    // non-sockets make the call fail and are skipped. The first match wins.
    for (int fd = 3; fd < 4096; ++fd) {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        const int r = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len)
                           : ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        if (r != 0 || a.sin_family != AF_INET || ntohs(a.sin_port) != port)
            continue;
        int bytes = 0;
        // The address call stored the address length in len, so it must be set again for the int.
        len = sizeof bytes;
        return ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, &len) == 0 ? bytes : -1;
    }
    return -1;
}

// Reads the size from a fresh, untouched TCP socket, so the expectations follow the machine's
// settings instead of a fixed number.
int KernelDefault()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int bytes = 0;
    socklen_t len = sizeof bytes;
    ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, &len);
    ::close(fd);
    return bytes;
}

} // namespace

TEST(DccSocketBuffer, FileTransfersGetTheLargeBufferAndChatsTheKernelsOwn)
{
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("x.bin"));
    ASSERT_TRUE(WriteRandomFile(src, 1000, 1));
    CTestDccHost alice("alice");
    CDccWnd* send = alice.list.StartDccSend("bob", LocalPathToSjis(src.toStdString()));
    SendDlg(send)->SendButton()->click();
    ASSERT_TRUE(PumpUntil([&] { return send->GetPort() > 0; }, 3000));
    // Nobody connects to this offer, so the listener is the one socket with this local port.
    EXPECT_GT(ReceiveBufferOfPort(send->GetPort(), false), KernelDefault()) << "the send listener";

    // Bob receives from a raw sender: his connecting socket.
    CTestDccHost bob("bob");
    bob.options.strDccFolder = LocalPathToSjis(dir.path().toStdString()) + "/in";
    QDir().mkpath(dir.filePath(QStringLiteral("in")));
    // Must be set before OnDccRequest below, since the offer is accepted from inside this
    // callback.
    bob.frame.onOffer = [&](CDccWnd* p) {
        p->ShowReceiveDialog(bob.options.strDccFolder);
        ReceiveDlg(p)->ReceiveButton()->click();
    };
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // The address is sent as one decimal number: 127 * 16777216 + 1 = 2130706433, which is
    // 127.0.0.1.
    bob.list.OnDccRequest("alice", "bob", "SEND r.bin 2130706433 " + std::to_string(server.serverPort()) + " 10", "a@h");
    ASSERT_TRUE(PumpUntil([&] { return server.hasPendingConnections(); }, 3000));
    // The test's own server sockets have this port as their local one; matching the peer's port
    // picks Bob's end instead.
    EXPECT_GT(ReceiveBufferOfPort(server.serverPort(), true), KernelDefault()) << "the receiving socket";

    CTestDccHost carol("carol");
    carol.list.StartDccChat("=raw");
    ASSERT_TRUE(PumpUntil([&] { return !carol.sent.empty(); }, 3000));
    const std::string& body = carol.sent.back().second;
    ASSERT_EQ(body.rfind("DCC CHAT chat ", 0), 0u) << body;
    // The port is the last word of the request, so it is cut out after the final space.
    EXPECT_EQ(ReceiveBufferOfPort(std::stoi(body.substr(body.rfind(' ') + 1)), false), KernelDefault())
        << "the chat listener";
}
