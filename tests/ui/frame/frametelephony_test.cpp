// The frame drives the telephony launchers on a real server: an Internet Phone offer asks the
// program first (starting it when nobody answers), an accepted call hands it the peer, the
// general sheet gives the client a new program, and the conferencing program, which does not
// exist here, leaves every offer and call unsent.
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

#include "app/veloraapp.h"
#include "control/launchers/telephonylaunchers.h"
#include "document/veloradoc.h"
#include "irc/ircsession.h"
#include "platform/sjis.h"
#include "prefs/pages/prefgeneralpages.h"
#include "prefs/sheet/prefpropsheets.h"
#include "settings/setting.h"
#include "tests/app/apptestutil.h"
#include "tests/peers/ddepeer.h"
#include "tests/peers/ircpeers.h"
#include "tests/peers/peers.h"
#include "tests/testutil.h"
#include "ui/dcc/dcccalldlg.h"
#include "ui/dialogs/dialogutil.h"
#include "ui/frame/veloraview.h"
#include "ui/views/cmdedit.h"
#include "ui/views/cmdview.h"

namespace {

// A telephony program of the test: a shell script that runs the DDE peer serving "InternetPhone"
// with the topic (its calls logged), or only notes each start when there is no topic.
class CPhoneProgram
{
public:
    explicit CPhoneProgram(const QString& topic, const QString& options = QString())
    {
        m_path = m_dir.filePath(QStringLiteral("phone"));
        QFile f(m_path);
        f.open(QIODevice::WriteOnly);
        QByteArray body = "#!/bin/sh\necho started >> '" + Starts().toUtf8() + "'\n";
        if (!topic.isEmpty())
            body += "echo $$ > '" + m_dir.filePath(QStringLiteral("pid")).toUtf8() + "'\nexec /usr/bin/python3 '" +
                    VELORA_SOURCE_DIR "/tests/peers/ddepeer.py' server InternetPhone " + topic.toUtf8() + " " +
                    options.toUtf8() + " > '" + Log().toUtf8() + "'\n";
        f.write(body);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~CPhoneProgram()
    {
        QFile p(m_dir.filePath(QStringLiteral("pid")));
        if (p.open(QIODevice::ReadOnly))
            ::kill(p.readAll().trimmed().toInt(), SIGTERM);
    }
    std::string Path() const { return LocalPathToSjis(m_path.toStdString()); }
    QString Starts() const { return m_dir.filePath(QStringLiteral("starts")); }
    QString Log() const { return m_dir.filePath(QStringLiteral("log")); }
    int StartCount() const
    {
        QFile f(Starts());
        return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : 0;
    }
    QByteArray LogText() const
    {
        QFile f(Log());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

class FrameTelephonyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_DDE_PEER();
        REQUIRE_PROGRAM("ngircd", "ngircd");
        ASSERT_TRUE(server.Start()) << server.Error().toStdString();
        watcher = std::make_unique<CLineIrcClient>(server.Port(), "watcher");
        ASSERT_TRUE(watcher->WaitRegistered());
        setting = app.AddSetting("net", false);
        setting->Port = server.Port();
        setting->EventSwitch.bCONNECTUseFloodProtection = 0;
        setting->EventSwitch.bEXITHideConfirmExitDialog = 1;
        setting->IPhonePath = "/nonexistent/iphone";
        setting->NMeetingPath = "/nonexistent/conf";
        ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
        frame = app.m_frameList.front();
        // A started program gets this long before it is asked again.
        app.GetTelephony()->m_nLaunchWaitMs = 1500;
        frame->Connect();
        ASSERT_TRUE(PumpUntil([&] { return frame->OnUpdateNeedConnection(); }));
    }
    // The user types the line into the input line and presses Enter.
    void Type(const QString& line)
    {
        CCmdEdit* edit = frame->m_pCmdView->GetInputEdit();
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, line);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // The frame's lines so far have reached the watcher; how many of them were offers of the kind.
    int OffersSeen(const char* kind)
    {
        const std::string marker = "marker" + std::to_string(++m_nMarkers);
        Type(QString::fromStdString("/privmsg watcher " + marker));
        EXPECT_FALSE(watcher->WaitForLine(marker).empty());
        int n = 0;
        for (const std::string& line : watcher->Lines())
            n += line.find(std::string("\x01" "DCC ") + kind + " ") != std::string::npos;
        return n;
    }
    CInternetPhoneClient* Client() const { return app.GetTelephony()->GetPhoneClient(); }
    // The request under way was answered, dropped or given up.
    bool ClientIdle() const
    {
        return Client() && !Client()->HasTimer(CInternetPhoneClient::kGetTimer) &&
               !Client()->HasTimer(CInternetPhoneClient::kCallTimer);
    }

    ScopedVeloraHome home;
    CNgircdPeer server;
    std::unique_ptr<CLineIrcClient> watcher;
    CTestApp app;
    CSetting* setting = nullptr;
    QPointer<CVeloraView> frame;
    int m_nMarkers = 0;
};

TEST_F(FrameTelephonyTest, OfferAsksTheRunningProgramFirst)
{
    struct Case
    {
        const char* busyWith; // what the program answers: whom it talks to
        QMessageBox::StandardButton answer;
        int offers;
    } cases[] = {
        {"", QMessageBox::NoButton, 1},
        {"bob", QMessageBox::Ok, 1},
        {"bob", QMessageBox::Cancel, 0},
    };
    QString asked;
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    CDialogWatcher<QMessageBox> boxes([&](QMessageBox* box) {
        asked = box->text();
        box->button(answer)->click();
    });
    int offers = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.busyWith);
        // The client asks with its last answer as the item.
        CDdePeer phone;
        ASSERT_TRUE(phone.StartServer(QStringLiteral("InternetPhone"), QStringLiteral("GetIP"),
                                      {QStringLiteral("--item==%1").arg(QLatin1String(c.busyWith)),
                                       QStringLiteral("--item=bob=%1").arg(QLatin1String(c.busyWith))}));
        answer = c.answer;
        asked.clear();
        const int before = boxes.Count();
        Type(QStringLiteral("/dcc iphone watcher"));
        // The client ends the conversation once the frame had the answer.
        ASSERT_TRUE(phone.WaitForCall(QStringLiteral("Disconnect")));
        EXPECT_EQ(boxes.Count(), before + (*c.busyWith ? 1 : 0));
        EXPECT_EQ(asked, *c.busyWith ? QString::fromUtf8("現在bobと通話中です") : QString());
        offers += c.offers;
        EXPECT_EQ(OffersSeen("IPHONE"), offers);
    }
    EXPECT_EQ(app.GetTelephony()->GetPhoneClient(), Client());
}

// The client is made by the first frame, but the answer to each request goes to the frame whose
// connection asked: that one's offer goes out.
TEST_F(FrameTelephonyTest, AnswerGoesToTheFrameThatAsked)
{
    CDdePeer phone;
    ASSERT_TRUE(phone.StartServer(QStringLiteral("InternetPhone"), QStringLiteral("GetIP"), {QStringLiteral("--item==")}));
    Type(QStringLiteral("/dcc iphone watcher"));
    const std::string first = watcher->WaitForLine("\x01" "DCC IPHONE iphone ");
    EXPECT_EQ(first.rfind(":tester!", 0), 0u) << first;

    CSetting* second = app.AddLiveSetting("second");
    second->Port = server.Port();
    second->Nick = "caller";
    second->RealName = "Second User";
    second->EventSwitch.bCONNECTUseFloodProtection = 0;
    ASSERT_TRUE(app.OpenConnection(second));
    QPointer<CVeloraView> other = app.m_frameList.back();
    ASSERT_NE(other, frame);
    other->Connect();
    ASSERT_TRUE(PumpUntil([&] { return other->OnUpdateNeedConnection(); }));
    other->GetActiveDocument()->ExecuteLine("/dcc iphone watcher");
    const std::string offer = watcher->WaitForLine("\x01" "DCC IPHONE iphone ");
    EXPECT_EQ(offer.rfind(":caller!", 0), 0u) << offer;
    // The first frame sent nothing more.
    EXPECT_EQ(OffersSeen("IPHONE"), 2);
}

TEST_F(FrameTelephonyTest, OfferStartsTheProgramOfTheGeneralSheet)
{
    // The configured program does not exist: the request is dropped, nothing is offered.
    Type(QStringLiteral("/dcc iphone watcher"));
    ASSERT_TRUE(PumpUntil([&] { return ClientIdle(); }));
    EXPECT_EQ(OffersSeen("IPHONE"), 0);

    // The user names another program on the telephony page of the general sheet.
    CPhoneProgram program(QStringLiteral("GetIP"), QStringLiteral("--item=="));
    CDialogWatcher<CPrefGeneralPropSheet> sheets([&](CPrefGeneralPropSheet* sheet) {
        sheet->GetTabControl()->setCurrentIndex(2);
        auto* path = FindControl<QLineEdit>(sheet, CPrefTelephony::IDC_IPHONEPATH);
        ASSERT_NE(path, nullptr);
        path->selectAll();
        QTest::keyClicks(path, SjisToQString(program.Path()));
        QTest::mouseClick(sheet->GetOKButton(), Qt::LeftButton);
    });
    frame->OnCommand(ID_GENERAL_SETTINGS);
    ASSERT_EQ(sheets.Count(), 1);
    EXPECT_EQ(setting->IPhonePath, program.Path());

    // Nobody answers, so that program is started, and asked again once it is up.
    Type(QStringLiteral("/dcc iphone watcher"));
    ASSERT_FALSE(watcher->WaitForLine("\x01" "DCC IPHONE iphone ", 15000).empty());
    EXPECT_EQ(program.StartCount(), 1);
    EXPECT_TRUE(program.LogText().contains("\"Request\""));
}

TEST_F(FrameTelephonyTest, AcceptedCallStartsTheProgramWithThePeer)
{
    CPhoneProgram program(QStringLiteral("CallIP"));
    setting->IPhonePath = program.Path();
    CDialogWatcher<CPhoneCallDlg> calls([](CPhoneCallDlg* dlg) { QTest::mouseClick(dlg->OkButton(), Qt::LeftButton); });
    // 1.2.3.4
    watcher->SendLine("PRIVMSG tester :\x01" "DCC IPHONE iphone 16909060\x01");
    ASSERT_TRUE(PumpUntil([&] { return program.LogText().contains("\"Request\""); }, 15000));
    EXPECT_EQ(calls.Count(), 1);
    EXPECT_TRUE(program.LogText().contains("\"item\": \"watcher,1.2.3.4\"")) << program.LogText().toStdString();
    EXPECT_EQ(program.StartCount(), 1);
}

// The conferencing program cannot come up here: its start fails as a missing manager does, the
// caller goes and neither an offer nor a call follows.
TEST_F(FrameTelephonyTest, ConferencingOffersAndCallsFailWithoutTheProgram)
{
    CPhoneProgram program{QString()};
    setting->NMeetingPath = program.Path();
    Type(QStringLiteral("/dcc netmeeting watcher"));
    ASSERT_TRUE(PumpUntil([&] { return program.StartCount() == 1; }));
    EXPECT_EQ(OffersSeen("NETMEETING"), 0);
    EXPECT_EQ(app.GetTelephony()->GetNetMeetingCaller(), nullptr);

    CDialogWatcher<CNetMeetingCallDlg> calls(
        [](CNetMeetingCallDlg* dlg) { QTest::mouseClick(dlg->OkButton(), Qt::LeftButton); });
    watcher->SendLine("PRIVMSG tester :\x01" "DCC NETMEETING netmeeting 16909060\x01");
    ASSERT_TRUE(PumpUntil([&] { return program.StartCount() == 2; }));
    EXPECT_EQ(calls.Count(), 1);
    EXPECT_EQ(app.GetTelephony()->GetNetMeetingCaller(), nullptr);
    EXPECT_EQ(OffersSeen("NETMEETING"), 0);
}

} // namespace
