// Received DCC requests: what is taken, what is refused, and the offers sent.
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "irc/dcc/dccfile.h"
#include "irc/dcc/dccwnd.h"
#include "irc/ircevent.h"
#include "platform/sjis.h"
#include "tests/peers/dccpeers.h"
#include "tests/testutil.h"
#include "ui/dcc/dcccalldlg.h"
#include "ui/dcc/dccreceivedlg.h"

namespace {

// Requests go straight into the session list of one host, with no network between; the tests then
// look at its sessions, console lines, frame events and sent offers.
class DccOffer : public ::testing::Test
{
protected:
    // The callback only records the session and opens no dialog, so a test that wants a save path
    // calls ShowReceiveDialog itself.
    void SetUp() override
    {
        host.frame.onOffer = [this](CDccWnd* p) { offers.push_back(p); };
    }
    // The offer's session, once the frame has it; null at once for a refused offer (a taken
    // one is in the list before the frame hears of it).
    CDccWnd* Receive(const std::string& args)
    {
        const std::size_t before = offers.size();
        const std::size_t sessions = host.list.GetSessions().size();
        host.list.OnDccRequest("alice", "bob", args, "al@127.0.0.1");
        // A request that adds no session counts as refused, so a CHAT that only retargets an
        // existing chat would also give null here; tests of that case call OnDccRequest directly.
        if (host.list.GetSessions().size() == sessions)
            return nullptr;
        // The frame hears of a taken offer later, from the event loop, hence the pumping. If
        // nothing comes within 2 s the result is null as well.
        PumpUntil([&] { return offers.size() > before; }, 2000);
        return offers.size() > before ? offers.back() : nullptr;
    }
    CTestDccHost host{"bob"};
    std::vector<CDccWnd*> offers;
};

// The rows share one nick, address, port and size, and still each must open a session of its own,
// since Receive gives null when the list does not grow.
TEST_F(DccOffer, FileNamesBecomePlainNamesInTheFolder)
{
    struct Case { std::string offered; std::string name; };
    const Case cases[] = {
        {"../x", "x"},
        {"/etc/x", "x"},
        {"a\\b", "b"},
        {"..\\..\\win.ini", "win.ini"},
        {"\"my file.txt\"", "my file.txt"},      // quoted, with a blank, read whole
        {"\x95\x5c.txt", "\x95\x5c.txt"},        // a trail byte 0x5C is no separator
        {"dir\\\x95\x5c", "\x95\x5c"},
    };
    host.options.strDccFolder = "/tmp/dccin";
    for (const Case& c : cases) {
        CDccWnd* p = Receive("SEND " + c.offered + " 2130706433 5000 10");
        ASSERT_NE(p, nullptr) << c.offered;
        // Before the dialog is shown the session holds the bare name; the folder is joined to it
        // only in the dialog's save path, checked below.
        EXPECT_EQ(p->GetFilePath(), c.name) << c.offered;
        p->ShowReceiveDialog(host.options.strDccFolder);
        EXPECT_EQ(ReceiveDlg(p)->GetSavePath(), "/tmp/dccin/" + c.name) << c.offered;
        EXPECT_EQ(p->GetPort(), 5000);
        EXPECT_EQ(p->GetFileSize(), 10u);
    }
}

// Refusing such a name is as good as taking it, so null results are skipped; the checks bind only
// the names that are taken.
TEST_F(DccOffer, ATakenNameIsOneFileInTheFolder)
{
    // Broken pairs (a lead byte before a byte that cannot follow it) next to separators and dots.
    const char* offered[] = {"a\x81/..", "a\x81/b", "\x81/", "\x81\\..", "x\x81", "\xfc/\xfc/..", "..\x81",
                             "\x81\x7f", "\xe0\\b"};
    QTemporaryDir dir;
    // Both sides of the comparison below pass through cleanPath, so a difference in the strings
    // means a different directory.
    const QString folder = QDir::cleanPath(dir.path());
    for (const char* name : offered) {
        CDccWnd* p = Receive(std::string("SEND ") + name + " 2130706433 5000 10");
        if (!p)
            continue;
        p->ShowReceiveDialog(LocalPathToSjis(folder.toStdString()));
        const QFileInfo save(SjisPathToQString(ReceiveDlg(p)->GetSavePath()));
        EXPECT_EQ(QDir::cleanPath(save.absolutePath()).toStdString(), folder.toStdString()) << name;
        EXPECT_NE(save.fileName().toStdString(), "..") << name;
        // QFileInfo gives an empty file name for a path that ends in a slash, which is how a name
        // reduced to nothing would show.
        EXPECT_FALSE(save.fileName().isEmpty()) << name;
    }
}

// Numbers have to be checked before they are narrowed: port 70000 cut to 16 bits would be 4464,
// and 99999999999 would be 59391, both usable ports. The same 99999999999 cut to 32 bits is
// 1215752191, a plausible address. The 24-digit values do not fit 64 bits either.
TEST_F(DccOffer, UnusableOffersAreRefused)
{
    const char* refused[] = {
        "SEND .. 2130706433 5000 10",          // no name left
        "SEND dir/ 2130706433 5000 10",
        "SEND dir/. 2130706433 5000 10",
        "SEND a\x01" "b 2130706433 5000 10",   // control byte
        "SEND x 2130706433 0 10",              // passive offer
        "SEND x 0 5000 10",
        "SEND x 2130706433 5000 0",
        "SEND x 2130706433 70000 10",
        "SEND x 2130706433 5000",              // too few pieces
        "SEND x 2130706433 5000 1x",
        "SEND x 2130706433 80 10",             // a privileged port
        "CHAT chat 2130706433 80",
        "RESUME x 5000",
        // A lead byte before "/": the name must not reach the file system as a path.
        "SEND a\x81/.. 2130706433 5000 12",
        // Numbers beyond their fields, negative ones and no numbers.
        "SEND x 99999999999 5000 10",
        "SEND x 999999999999999999999999 5000 10",
        "SEND x -1 5000 10",
        "SEND x 2130706433 99999999999 10",
        "SEND x 2130706433 999999999999999999999999 10",
        "SEND x 2130706433 -1 10",
        "SEND x 2130706433 -99999999999 10",
        "SEND x 2130706433 5000 999999999999999999999999",
        "SEND x 2130706433 5000 -1",
        "SEND x 2130706433 5000 abc",
        "CHAT chat 99999999999 6000",
        "CHAT chat 2130706433 99999999999",
        "CHAT chat 2130706433 999999999999999999999999",
        "CHAT chat 2130706433 -1",
        "RESUME x 99999999999 0",
        "RESUME x 5000 999999999999999999999999",
        "ACCEPT x 99999999999 0",
        "ACCEPT x 5000 999999999999999999999999",
        "IPHONE iphone 99999999999",
        "NETMEETING netmeeting 999999999999999999999999",
    };
    for (const char* args : refused)
        EXPECT_EQ(Receive(args), nullptr) << args;
    // Receive also returns null when a taken offer is not reported in time; the empty list rules
    // that out for the whole table.
    EXPECT_TRUE(host.list.GetSessions().empty());
    // These two run after the loop, so they show that some row gave the reason, not which one.
    EXPECT_TRUE(host.HasConsole("port 80 is refused"));
    EXPECT_TRUE(host.HasConsole("file name is not usable"));
}

// The first size is 2^32 + 1, which 32 bits would turn into 1. On the way out 6000000000 must stay
// whole too, where 32 bits would leave 1705032704.
TEST_F(DccOffer, SizesOver4GiBAreKept)
{
    CDccWnd* p = Receive("SEND big.iso 2130706433 5000 4294967297");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetFileSize(), 4294967297ull);
    p->ShowReceiveDialog("/tmp");
    EXPECT_EQ(host.list.OfferDccSend("alice", "my big.iso", 5001, 6000000000ull, 0), TRUE);
    // The blank in the offered name becomes an underscore, so the name stays one piece in a
    // request whose pieces are split at blanks.
    EXPECT_EQ(host.sent.back().second, "DCC SEND my_big.iso 2130706433 5001 6000000000");
}

TEST_F(DccOffer, IgnoreSwitchesAndTheAutomaticIgnore)
{
    host.options.bIgnoreSend = TRUE;
    EXPECT_EQ(Receive("SEND x 2130706433 5000 10"), nullptr);
    EXPECT_TRUE(host.HasConsole("DCC SEND from alice is ignored\r\n"));
    host.options.bIgnoreSend = FALSE;
    host.options.bIgnoreChat = TRUE;
    // The chat switch covers IPHONE requests too, not just CHAT.
    host.list.OnDccRequest("alice", "bob", "IPHONE iphone 2130706433", "a@h");
    EXPECT_TRUE(host.HasConsole("DCC IPHONE from alice is ignored\r\n"));
    host.options.bIgnoreChat = FALSE;

    // Both ignore switches are off again by now, so finding them on below can only come from the
    // automatic ignore. The ten sends are still taken; the request after them trips it.
    host.options.bAutoIgnore = TRUE;
    for (int i = 0; i < 10; ++i)
        ASSERT_NE(Receive("SEND f" + std::to_string(i) + " 2130706433 " + std::to_string(5000 + i) + " 10"), nullptr);
    host.list.OnDccRequest("alice", "bob", "CHAT chat 2130706433 6000", "a@h");
    EXPECT_TRUE(host.options.bIgnoreSend && host.options.bIgnoreChat);
    EXPECT_EQ(SjisToQString(host.console.back()),
              QStringLiteral("過度のDCC要求を受け付けましたので、DCC無視モードに入ります\r\n"));
    // The ten sessions stay, and the CHAT that tripped the ignore has not become an eleventh.
    EXPECT_EQ(host.list.GetSessions().size(), 10u);
}

TEST_F(DccOffer, ChatOfferRetargetsAnExistingChat)
{
    host.list.OnDccRequest("alice", "bob", "CHAT chat 2130706433 6000", "a@h");
    ASSERT_EQ(host.list.GetSessions().size(), 1u);
    CDccWnd* chat = host.list.FindDccByName("=ALICE"); // IRC case mapping
    ASSERT_NE(chat, nullptr);
    // The second offer changes both address and port. The pointer found before it is read again
    // afterwards, because the same session object must carry the new values.
    host.list.OnDccRequest("alice", "bob", "CHAT chat 2130706434 6001", "a@h");
    EXPECT_EQ(host.list.GetSessions().size(), 1u);
    EXPECT_EQ(chat->GetPort(), 6001);
    EXPECT_EQ(chat->GetPeerAddress(), 2130706434u);
}

TEST_F(DccOffer, CallOffersOpenTheirDialogs)
{
    // The counter is global, so the test compares with its value at the start instead of with
    // fixed numbers.
    const int before = g_nPhoneCallDlgCount;
    host.list.OnDccRequest("alice", "bob", "IPHONE iphone 3232235777", "a@h"); // 192.168.1.1
    EXPECT_EQ(g_nPhoneCallDlgCount, before + 1);
    CPhoneCallDlg* dlg = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<CPhoneCallDlg*>(w))
            dlg = d;
    // The dialog is already open when OnDccRequest returns, so it is searched for without pumping;
    // the event and the closing after the click do need the loop.
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->FormatCall(), "alice,192.168.1.1");
    dlg->OkButton()->click();
    ASSERT_TRUE(PumpUntil([&] { return host.frame.Count(IRCEV_IPHONE_CALL) == 1; }, 2000));
    EXPECT_EQ(host.frame.Last(IRCEV_IPHONE_CALL)->text, "alice,192.168.1.1");
    EXPECT_TRUE(PumpUntil([&] { return g_nPhoneCallDlgCount == before; }, 2000));

    host.list.OfferNetMeeting("carol", 0);
    host.list.OfferNetMeeting("ignored", 1);
    // The call with 1 must send nothing: the offer to carol is still the last one sent.
    EXPECT_EQ(host.sent.back(), std::make_pair(std::string("carol"), std::string("DCC NETMEETING netmeeting 2130706433")));
    EXPECT_TRUE(host.HasConsole("*** You are requesting DCC NETMEETING to carol\r\n"));
}

TEST(DccFileName, TrailBytesAndSeparators)
{
    std::string name;
    // The second byte of the first character is 0x5C, the same as a backslash. A search byte by
    // byte would cut there and leave only the last two characters and the extension.
    EXPECT_TRUE(MakeDccFileName("C:\\temp\\\x83\x5c\x83\x74\x83\x67.txt", name)); // ソフト.txt
    EXPECT_EQ(name, "\x83\x5c\x83\x74\x83\x67.txt");
    EXPECT_FALSE(MakeDccFileName("", name));
    EXPECT_FALSE(MakeDccFileName("x\x7f", name));
    EXPECT_EQ(DccJoinPath("/in", "a"), "/in/a");
    EXPECT_EQ(DccJoinPath("/in/", "a"), "/in/a");
    EXPECT_EQ(DccJoinPath("", "a"), "a");
    EXPECT_EQ(DccJoinPath("/\x95\x5c", "a"), "/\x95\x5c/a"); // a folder ending in a trail byte 0x5C
}

// Opening through the link with CreateTruncate would empty the target, so its content is read back
// after both modes have failed.
TEST(DccFileName, ReceivedFileIsNeverWrittenThroughALink)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target"));
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("keep");
    t.close();
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(target, link));
    CDccFile f;
    EXPECT_FALSE(f.Open(LocalPathToSjis(link.toStdString()), CDccFile::CreateTruncate));
    EXPECT_FALSE(f.Open(LocalPathToSjis(link.toStdString()), CDccFile::OpenOrCreate));
    QFile check(target);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("keep"));
    std::uint64_t size = 0;
    EXPECT_EQ(DccFileStatus(LocalPathToSjis(link.toStdString()), size), 1); // so the question is asked
}

TEST(DccFileName, ErrorTextIsCutAfterAWholeCharacter)
{
    QTemporaryDir dir;
    // A name too long to open whose 255th byte is the lead byte of its last character.
    const std::string name = std::string(254, 'a') + "\x88\x9F";
    CDccFile f;
    // The name has 256 bytes. Cut at 255 it would end in the lone lead byte 0x88, so that byte
    // goes too and 254 remain. The folder is not part of the text.
    ASSERT_FALSE(f.Open(LocalPathToSjis(dir.path().toStdString()) + "/" + name, CDccFile::ReadOnly));
    EXPECT_EQ(f.GetErrorText(), std::string(254, 'a'));
}

TEST(DccFolder, DefaultIsPerUser)
{
    ScopedVeloraHome home;
    // The folder has to exist once this returns; the checks for a directory and for no read
    // permission for others depend on this call coming first.
    const std::string folder = GetDefaultDccFolder();
    EXPECT_EQ(folder, LocalPathToSjis(home.str()) + "/dcc");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(home.str() + "/dcc")).isDir());
    EXPECT_EQ(QFileInfo(QString::fromStdString(home.str() + "/dcc")).permissions() & QFileDevice::ReadOther, 0);
    // The shared temporary folder (the old default) is not used for received files.
    for (const std::string& shared : {std::string(), std::string("/tmp"), std::string("/tmp/"), std::string("C:\\temp"),
                                      LocalPathToSjis(QDir::tempPath().toStdString())})
        EXPECT_EQ(DccReceiveFolder(shared), folder) << shared;
    // A folder that is not one of the shared ones is returned unchanged.
    EXPECT_EQ(DccReceiveFolder("/home/u/in"), "/home/u/in");
}

} // namespace
