// Browser requests: the browsers' services are asked in turn over the bus, then the desktop's
// opener (a stand-in on PATH that records its arguments) gets the URL as one argument.
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "control/launchers/browserddewnd.h"
#include "control/launchers/netscapethread.h"
#include "tests/peers/ddepeer.h"
#include "tests/testutil.h"

namespace {

// "xdg-open" first on PATH while the object lives; it writes each argument on a line.
class CFakeOpener
{
public:
    // The old PATH is saved before the body changes it, so the destructor can put it back.
    CFakeOpener() : m_oldPath(qgetenv("PATH"))
    {
        const QString path = m_dir.filePath(QStringLiteral("xdg-open"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray out = Out().toUtf8();
        // The arguments go to a temporary name that is then moved into place. A test that waits
        // for the file to exist therefore never reads it half written.
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + out + ".tmp\"\nmv \"" + out +
                ".tmp\" \"" + out + "\"\n");
        f.close();
        // Without the execute bit the search along PATH would pass over the script.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Placed in front so it is found before a real opener. The old entries stay because the
        // script itself needs mv.
        qputenv("PATH", m_dir.path().toUtf8() + ":" + m_oldPath);
    }
    ~CFakeOpener() { qputenv("PATH", m_oldPath); }
    QString Out() const { return m_dir.filePath(QStringLiteral("args")); }
    QByteArray Args() const
    {
        // A missing file reads as empty, so tests check that it exists when the difference
        // matters.
        QFile f(Out());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldPath;
};

// Nothing here deletes the request, and the pointer is not used after CreateThread. A failed
// assertion leaves only this helper, not the calling test.
void Open(const std::string& url, int nNewWindow = 0, int nBrowser = 0)
{
    auto* t = new CNetscapeThread(WM_BROWSER_OPENURL, nullptr, std::string(), nNewWindow, nBrowser);
    t->SetUrl(url);
    ASSERT_TRUE(t->CreateThread());
}

// The count covers the requests of the whole process, so a test that leaves one running would
// disturb the next. Gives false after ten seconds.
bool AllEnded()
{
    return PumpUntil([] { return CNetscapeThread::GetRunningCount() == 0; }, 10000);
}

// Refused connects are counted too, so a peer serving another topic can show whether it was asked.
int Connects(CDdePeer& peer, const QString& topic)
{
    int n = 0;
    for (const QJsonObject& o : peer.Lines())
        n += o.value(QStringLiteral("call")).toString() == QLatin1String("Connect") &&
             o.value(QStringLiteral("topic")).toString() == topic;
    return n;
}

TEST(BrowserRequest, EveryServiceIsTriedThenTheOpenerGetsTheUrl)
{
    REQUIRE_DDE_PEER();
    REQUIRE_PROGRAM("/bin/sh", "dash");
    // A MOSAIC that does not serve the topic: it sees the attempt and refuses it.
    CDdePeer mosaic;
    ASSERT_TRUE(mosaic.StartServer(QStringLiteral("MOSAIC"), QStringLiteral("Other")));
    CFakeOpener opener;
    // The blank, ";", "$(...)" and "&" would be split or interpreted if the URL passed through a
    // shell. The single line expected below shows that it arrived whole, as one argument.
    const std::string url = "http://example.org/a b;$(id)?q=1&r=2";
    Open(url);
    ASSERT_TRUE(PumpUntil([&] { return QFile::exists(opener.Out()); }, 10000));
    EXPECT_EQ(opener.Args().toStdString(), url + "\n");
    ASSERT_TRUE(AllEnded());
    EXPECT_EQ(Connects(mosaic, QStringLiteral("WWW_OpenURL")), 1);
    // All four services were tried, not only the one that has a peer here.
    EXPECT_EQ(CNetscapeThread::GetLastTriedCount(), 4);
}

TEST(BrowserRequest, LongUrlsGoToTheOpenerAtOnceAndUnsafeOnesNowhere)
{
    REQUIRE_DDE_PEER();
    REQUIRE_PROGRAM("/bin/sh", "dash");
    CDdePeer netscape;
    // It serves another topic and so takes no request, but its log shows whether DDE was tried at
    // all.
    ASSERT_TRUE(netscape.StartServer(QStringLiteral("NETSCAPE"), QStringLiteral("Other")));
    CFakeOpener opener;
    for (const char* bad : {"javascript:x", "-x", "file:///etc/passwd", "mailto:a@b"}) {
        Open(bad);
        // Each request must have ended before the checks below, or a missing file and a zero count
        // would prove nothing.
        ASSERT_TRUE(AllEnded());
    }
    EXPECT_FALSE(QFile::exists(opener.Out()));
    EXPECT_EQ(Connects(netscape, QStringLiteral("WWW_OpenURL")), 0);

    const std::string head = "http://example.org/";
    // The head has 19 characters, so 237 letters fill the URL to exactly 256, the shortest length
    // tested that skips DDE.
    const std::string url256 = head + std::string(256 - head.size(), 'a');
    Open(url256);
    ASSERT_TRUE(PumpUntil([&] { return QFile::exists(opener.Out()); }, 10000));
    EXPECT_EQ(opener.Args().toStdString(), url256 + "\n");
    ASSERT_TRUE(AllEnded());
    EXPECT_EQ(Connects(netscape, QStringLiteral("WWW_OpenURL")), 0);
    // Window mode 2 goes through the desktop too; 255 characters are offered over DDE.
    QFile::remove(opener.Out());
    Open("http://x/", 2);
    ASSERT_TRUE(PumpUntil([&] { return QFile::exists(opener.Out()); }, 10000));
    ASSERT_TRUE(AllEnded());
    EXPECT_EQ(Connects(netscape, QStringLiteral("WWW_OpenURL")), 0);
    // One character less than before and the browser is asked, which raises the count from 0 to 1.
    Open(url256.substr(0, 255), 0, 1);
    ASSERT_TRUE(AllEnded());
    EXPECT_EQ(Connects(netscape, QStringLiteral("WWW_OpenURL")), 1);
}

TEST(BrowserRequest, ABrowserServingTheTopicGetsTheRequest)
{
    REQUIRE_DDE_PEER();
    CDdePeer browser;
    // It answers the connect later than the wait for one browser lasts: that wait starts only
    // once the connect is done.
    ASSERT_TRUE(browser.StartServer(QStringLiteral("Mozilla"), QStringLiteral("WWW_OpenURL"),
                                    {QStringLiteral("--connect-delay=200")}));
    CFakeOpener opener;
    Open("https://example.org/", 1);
    // The disconnect ends the exchange, so the request is in the log by then.
    ASSERT_TRUE(browser.WaitForCall(QStringLiteral("Disconnect"), 10000));
    ASSERT_TRUE(AllEnded());
    QString item;
    for (const QJsonObject& o : browser.Lines())
        if (o.value(QStringLiteral("call")).toString() == QLatin1String("Request"))
            item = o.value(QStringLiteral("item")).toString();
    // New-window mode 1 puts 0 in the third field, where mode 0 puts 4294967295.
    EXPECT_EQ(item, QStringLiteral("\"https://example.org/\",,0,0,,,,"));
    EXPECT_FALSE(QFile::exists(opener.Out()));
}

class CInfoOwner : public CMessageTarget
{
public:
    // Null until a record of this type has arrived, which is what the test waits for. The record
    // stays owned by this object.
    const CBrowserWindowInfo* Info() const { return m_record.Get<CBrowserWindowInfo>(); }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // The posted record is taken over and kept in a member, so it outlives the message.
        if (msg == WM_INSERT_URL && wParam == 10)
            m_record = TakePostedRecord(lParam);
        return 0;
    }

private:
    CMessageRecord m_record;
};

TEST(BrowserRequest, WindowInfoReachesTheOwner)
{
    REQUIRE_DDE_PEER();
    CDdePeer browser;
    // The title holds a comma and quotes of its own, so the URL has to end at its own closing
    // quote.
    ASSERT_TRUE(browser.StartServer(QStringLiteral("IEXPLORE"), QStringLiteral("WWW_GetWindowInfo"),
                                    {QStringLiteral("--item=0xFFFFFFFF=\"http://a/b\",\"Title, \"x\"\"")}));
    CInfoOwner owner;
    auto* t = new CNetscapeThread(WM_BROWSER_GETINFO, owner.GetSafeHwnd(), std::string(), 0, 0);
    ASSERT_TRUE(t->CreateThread());
    ASSERT_TRUE(PumpUntil([&] { return owner.Info() != nullptr; }, 10000));
    EXPECT_EQ(owner.Info()->m_strUrl, "http://a/b");
    ASSERT_TRUE(AllEnded());
}

TEST(BrowserRequest, ItemAndAnswerForms)
{
    // 4294967295 is 0xFFFFFFFF, a 32-bit value with all bits set, written in decimal.
    EXPECT_EQ(CBrowserDdeWnd::OpenRequestItem("http://x/", 0), "\"http://x/\",,4294967295,0,,,,");
    EXPECT_EQ(CBrowserDdeWnd::OpenRequestItem("http://x/", 1), "\"http://x/\",,0,0,,,,");
    EXPECT_EQ(CBrowserDdeWnd::UrlOfWindowInfo("\"http://a/\",\"T\""), "http://a/");
    // Without a closing quote the URL runs to the end of the text.
    EXPECT_EQ(CBrowserDdeWnd::UrlOfWindowInfo("\"http://a/"), "http://a/");
    // Schemes match in any case, but only as a whole: "httpx:" and "http" without a colon fail.
    // The second argument decides about mailto alone in these rows.
    EXPECT_TRUE(CBrowserDdeWnd::IsOpenableUrl("HTTPS://x", FALSE));
    EXPECT_TRUE(CBrowserDdeWnd::IsOpenableUrl("ftp://x", FALSE));
    EXPECT_FALSE(CBrowserDdeWnd::IsOpenableUrl("mailto:a@b", FALSE));
    EXPECT_TRUE(CBrowserDdeWnd::IsOpenableUrl("mailto:a@b", TRUE));
    EXPECT_FALSE(CBrowserDdeWnd::IsOpenableUrl("httpx://x", TRUE));
    EXPECT_FALSE(CBrowserDdeWnd::IsOpenableUrl("http", TRUE));
}

TEST(BrowserRequest, SeventhRequestIsDroppedAndCloseAllEndsThem)
{
    REQUIRE_SESSION_BUS();
    // Window-info requests with no browser end by themselves; CloseAll ends them sooner.
    for (int i = 0; i < 6; ++i) {
        auto* t = new CNetscapeThread(WM_BROWSER_GETINFO, nullptr, std::string(), 0, 0);
        ASSERT_TRUE(t->CreateThread());
    }
    // Six running requests are the limit. This counts on earlier tests having ended theirs.
    EXPECT_FALSE(CNetscapeThread::CanStartMore());
    // A refused start leaves the object with its creator, so a local one will do.
    CNetscapeThread seventh(WM_BROWSER_GETINFO, nullptr, std::string(), 0, 0);
    EXPECT_FALSE(seventh.CreateThread());
    CNetscapeThread::CloseAll();
    // Checked without pumping: CloseAll returns only when the requests have ended.
    EXPECT_EQ(CNetscapeThread::GetRunningCount(), 0);
}

} // namespace
