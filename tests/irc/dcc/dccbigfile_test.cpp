// A file past 4 GiB goes through whole: 64-bit sizes in the offer, positions and progress, and
// the 32-bit acknowledgements followed across their wrap. The file is sparse (and so is the copy).
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ui/dcc/dccreceivedlg.h"
#include "ui/dcc/dccsenddlg.h"
#include "irc/dcc/dccwnd.h"
#include "irc/ircevent.h"
#include "platform/sjis.h"
#include "tests/peers/dccpeers.h"
#include "tests/testutil.h"

#include <QPushButton>

namespace {

constexpr qint64 kSize = 4294967297LL; // 4 GiB + 1 byte

bool Poke(QFile& f, qint64 at, const QByteArray& bytes)
{
    return f.seek(at) && f.write(bytes) == bytes.size();
}

TEST(DccBigFile, FourGiBAndOneByteArriveWhole)
{
    REQUIRE_PROGRAM("truncate", "coreutils");
    QTemporaryDir src, in;
    const QString path = src.filePath(QStringLiteral("big.img"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("truncate"), {QStringLiteral("-s"), QString::number(kSize), path}), 0);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(Poke(f, 0, "head"));
        ASSERT_TRUE(Poke(f, 2147483000LL, "past 2 GiB"));
        ASSERT_TRUE(Poke(f, 4294967290LL, "wrap"));  // across the 32-bit wrap
        ASSERT_TRUE(Poke(f, kSize - 1, "!"));       // the last byte
    }
    ASSERT_EQ(QFileInfo(path).size(), kSize);

    CTestDccHost alice("alice"), bob("bob");
    LinkDccHosts(alice, bob);
    bob.options.strDccFolder = LocalPathToSjis(in.path().toStdString());
    CDccWnd* offer = nullptr;
    bob.frame.onOffer = [&](CDccWnd* p) {
        offer = p;
        p->ShowReceiveDialog(bob.options.strDccFolder);
        ReceiveDlg(p)->ReceiveButton()->click();
    };
    CDccWnd* send = alice.list.StartDccSend("bob", LocalPathToSjis(path.toStdString()));
    SendDlg(send)->SendButton()->click();
    // About 30 s here; the bound leaves room for a machine many times slower (CTest allows 1800 s).
    ASSERT_TRUE(PumpUntil([&] { return alice.frame.Count(IRCEV_DCC_SEND_END) == 1; }, 1500000))
        << (offer ? offer->GetReceived() : 0);
    ASSERT_TRUE(PumpUntil([&] { return bob.frame.Count(IRCEV_DCC_RECEIVE_END) == 1; }, 5000));
    EXPECT_EQ(alice.sent.front().second.substr(alice.sent.front().second.rfind(' ') + 1), "4294967297");
    EXPECT_EQ(bob.frame.Last(IRCEV_DCC_RECEIVE_END)->sizeText, "4294967297");
    EXPECT_EQ(alice.frame.Last(IRCEV_DCC_SEND_END)->sizeText, "4294967297");
    EXPECT_EQ(send->GetAcked(), static_cast<std::uint64_t>(kSize));
    EXPECT_EQ(SendDlg(send)->GetProgressText(), "Done");
    const QString copy = in.filePath(QStringLiteral("big.img"));
    ASSERT_TRUE(PumpUntil([&] { return !offer->IsConnected(); }, 5000)); // the sender's close
    ASSERT_EQ(QFileInfo(copy).size(), kSize);
    EXPECT_EQ(FileChecksum(copy), FileChecksum(path));
}

} // namespace
