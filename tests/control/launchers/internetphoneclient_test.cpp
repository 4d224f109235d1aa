// The Internet Phone launcher against a Python program serving "InternetPhone" on the bus.
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

#include "control/launchers/internetphoneclient.h"
#include "platform/sjis.h"
#include "tests/peers/ddepeer.h"
#include "tests/testutil.h"

namespace {

// Drives the launcher through its timers and DDE calls and collects what it reports to its owner
// window. GetIP and CallIP only begin the work; the tests then pump messages until an answer, a
// log entry or a stopped timer shows the outcome. The program to start is a script, a command that
// exits at once or a path that does not exist, which covers a late answer, giving up and a failed
// start. One test deletes the launcher in the middle of its own call.
class CPhoneOwner : public CMessageTarget
{
public:
    CStringList m_answers;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // Only notifications with wParam 200 are kept, and lParam is read as a pointer to the
        // answer's text.
        if (msg == WM_IPHONE_NOTIFY && wParam == 200)
            m_answers.push_back(reinterpret_cast<const char*>(lParam));
        return 0;
    }
};

TEST(InternetPhone, IdleProgramAnswersEmpty)
{
    REQUIRE_DDE_PEER();
    CDdePeer phone;
    ASSERT_TRUE(phone.StartServer(QStringLiteral("InternetPhone"), QStringLiteral("GetIP"), {QStringLiteral("--item==")}));
    CPhoneOwner owner;
    CInternetPhoneClient client(owner.GetSafeHwnd(), WM_IPHONE_NOTIFY);
    ASSERT_TRUE(client.Create("/nonexistent/iphone", 100));
    client.GetIP();
    ASSERT_TRUE(PumpUntil([&] { return !owner.m_answers.empty(); }));
    // An empty answer still counts as one: the owner is told once, and the timer stops instead of
    // asking again.
    EXPECT_EQ(owner.m_answers, (CStringList{""}));
    EXPECT_FALSE(client.HasTimer(CInternetPhoneClient::kGetTimer));
    ASSERT_TRUE(phone.WaitForCall(QStringLiteral("Disconnect")));
}

// Nobody answers: the program is started, and asked again once it had time to come up.
TEST(InternetPhone, StartsTheProgramAndCallsAgain)
{
    REQUIRE_DDE_PEER();
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("log"));
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    const QString program = dir.filePath(QStringLiteral("iphone"));
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The shell writes its process id and then replaces itself with Python by exec. The id
    // therefore stays valid for the server and can be used to stop it.
    f.write("#!/bin/sh\necho $$ > '" + pidFile.toUtf8() + "'\nexec /usr/bin/python3 '" VELORA_SOURCE_DIR
            "/tests/peers/ddepeer.py' server InternetPhone CallIP > '" + log.toUtf8() + "'\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    CPhoneOwner owner;
    CInternetPhoneClient client(owner.GetSafeHwnd(), WM_IPHONE_NOTIFY);
    // Python needs time to start and register its service before the next attempt.
    client.m_nLaunchWaitMs = 1500;
    // Create takes the path in Shift JIS, so the local path is converted first.
    ASSERT_TRUE(client.Create(LocalPathToSjis(program.toStdString()), 100));
    client.CallIP("nick,192.0.2.7");
    // The log is opened anew on each check because another process is still writing it.
    auto requested = [&] {
        QFile l(log);
        return l.open(QIODevice::ReadOnly) && l.readAll().contains("\"Request\"");
    };
    const bool ok = PumpUntil(requested, 10000);
    QFile p(pidFile);
    // The server is stopped before the result is asserted, so a failed wait does not leave it
    // running.
    if (p.open(QIODevice::ReadOnly))
        ::kill(p.readAll().trimmed().toInt(), SIGTERM);
    ASSERT_TRUE(ok);
    QFile l(log);
    ASSERT_TRUE(l.open(QIODevice::ReadOnly));
    EXPECT_TRUE(l.readAll().contains("\"item\": \"nick,192.0.2.7\""));
    // The first attempt finds nobody and a later one succeeds. A slow start may take more than
    // two.
    EXPECT_GE(client.GetInitiateCount(), 2);
}

// The launcher goes (its owner closed) while its initiate waits for a slow program: the wait ends
// and nothing of the launcher is touched afterwards.
TEST(InternetPhone, ALauncherDeletedWhileItsInitiateWaits)
{
    REQUIRE_DDE_PEER();
    CDdePeer phone;
    ASSERT_TRUE(phone.StartServer(QStringLiteral("InternetPhone"), QStringLiteral("GetIP"),
                                  {QStringLiteral("--connect-delay=4000")}));
    CPhoneOwner owner;
    auto client = std::make_unique<CInternetPhoneClient>(owner.GetSafeHwnd(), WM_IPHONE_NOTIFY);
    ASSERT_TRUE(client->Create("/nonexistent/iphone", 100));
    // The callback runs while GetIP below is still waiting for this connect, so the launcher is
    // destroyed inside its own call.
    phone.WhenCalled(QStringLiteral("Connect"), [&] { client.reset(); });
    QElapsedTimer t;
    t.start();
    // Called through a pointer of its own: the launcher is gone when the call returns.
    CInternetPhoneClient* launcher = client.get();
    launcher->GetIP();
    EXPECT_EQ(client, nullptr);
    // Returning before the server's delay of 4000 ms is over shows that the wait was cut short and
    // did not simply run out.
    EXPECT_LT(t.elapsed(), 4000);
    EXPECT_TRUE(owner.m_answers.empty());
}

TEST(InternetPhone, GivesUpAfterSixInitiates)
{
    REQUIRE_SESSION_BUS();
    CPhoneOwner owner;
    CInternetPhoneClient client(owner.GetSafeHwnd(), WM_IPHONE_NOTIFY);
    // /bin/true exits without serving anything, so a longer wait would only slow the test.
    client.m_nLaunchWaitMs = 50;
    ASSERT_TRUE(client.Create("/bin/true", 10));
    client.GetIP();
    // The launcher sends no message when it gives up; the stopped timer is the sign of it.
    ASSERT_TRUE(PumpUntil([&] { return !client.HasTimer(CInternetPhoneClient::kGetTimer); }, 5000));
    EXPECT_EQ(client.GetInitiateCount(), 6);
    EXPECT_TRUE(owner.m_answers.empty());

    // A program that cannot be started drops the request after the first initiate.
    CInternetPhoneClient missing(owner.GetSafeHwnd(), WM_IPHONE_NOTIFY);
    ASSERT_TRUE(missing.Create("/nonexistent/iphone", 10));
    missing.CallIP("a,192.0.2.1");
    ASSERT_TRUE(PumpUntil([&] { return !missing.HasTimer(CInternetPhoneClient::kCallTimer); }, 5000));
    EXPECT_EQ(missing.GetInitiateCount(), 1);
}

} // namespace
