// The whole path from the wire to what a person sees: a second user's lines through the session,
// the document's handlers and the frame's channel window and daily log, and a server's bad-nick
// reply through the handler's input box back onto the wire.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <ctime>
#include <gtest/gtest.h>

#include "document/channel.h"
#include "document/veloradoc.h"
#include "irc/ircsession.h"
#include "platform/sjis.h"
#include "settings/setting.h"
#include "tests/app/apptestutil.h"
#include "tests/peers/ircpeers.h"
#include "tests/peers/peers.h"
#include "tests/testutil.h"
#include "ui/dialogs/inputboxdlg.h"
#include "ui/frame/veloraview.h"
#include "ui/views/channellog.h"
#include "ui/views/channeltext.h"
#include "ui/views/cmdview.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kPrivmsg = RGB(100, 0, 100);

// Takes one client and keeps the lines it sends; once the client has registered (USER), says
// what the test gives it.
class CScriptedServer : public QObject
{
public:
    explicit CScriptedServer(std::string reply) : m_reply(std::move(reply))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                m_client.reset(s);
                connect(s, &QTcpSocket::readyRead, this, [this] { OnReadyRead(); });
            }
        });
    }
    int Port() const { return m_server.serverPort(); }
    bool Received(const std::string& line) const
    {
        return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end();
    }
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    void OnReadyRead()
    {
        m_buffer += m_client->readAll();
        for (int end; (end = m_buffer.indexOf('\n')) >= 0;) {
            QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            m_lines.push_back(line.toStdString());
            if (line.toUpper().startsWith("USER ")) {
                m_client->write(m_reply.data(), static_cast<qint64>(m_reply.size()));
                m_client->flush();
            }
        }
    }

    QTcpServer m_server;
    std::unique_ptr<QTcpSocket> m_client;
    QByteArray m_buffer;
    std::vector<std::string> m_lines;
    std::string m_reply;
};

class EndToEndTest : public ::testing::Test
{
protected:
    CVeloraView* Start(int port)
    {
        CSetting* s = app.AddSetting("net", false);
        s->Port = port;
        s->EventSwitch.bCONNECTUseFloodProtection = 0;
        s->UseWindowsColor = 0;
        s->TextColor = RGB(0, 0, 0);
        s->BackgroundColor = RGB(255, 255, 255);
        s->bUsePRIVMSGColor = 1;
        s->crPRIVMSGColor = kPrivmsg;
        s->AutoChannelLogSave = 1;
        s->ChannelLogsDir = QStringToSjis(logs.path());
        setting = s;
        EXPECT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
        frame = app.m_frameList.empty() ? nullptr : app.m_frameList.front();
        if (frame) {
            frame->resize(640, 480);
            frame->show();
            doc = frame->GetActiveDocument();
        }
        return frame;
    }
    bool Registered() const { return doc && doc->GetSession() && doc->GetSession()->IsRegistered(); }

    static std::string All(const CChannelText* t) { return std::string(t->GetBytes(0, t->OnGetTextLength())); }
    // The underlined pieces of the text, in order, each ended by "|".
    static std::string Underlined(const CChannelText* t)
    {
        std::string out;
        for (const RichParagraph& para : t->GetParagraphs())
            for (const RichRun& run : para.runs)
                if (run.nFlags & RUN_UNDERLINE)
                    out += std::string(t->GetBytes(run.nOffset, run.nLength)) + "|";
        return out;
    }
    // The run holding the first byte of the last place what is shown.
    static const RichRun* RunAt(const CChannelText* t, const std::string& what)
    {
        const std::size_t at = All(t).rfind(what);
        if (at == std::string::npos)
            return nullptr;
        for (const RichParagraph& para : t->GetParagraphs())
            for (const RichRun& run : para.runs)
                if (static_cast<int>(at) >= run.nOffset && static_cast<int>(at) < run.nOffset + run.nLength)
                    return &run;
        return nullptr;
    }
    // The day's files from since to now (a run may cross midnight).
    QByteArray ReadLog(const std::string& window, std::time_t since) const
    {
        QByteArray all;
        std::string last;
        for (std::time_t t : {since, std::time(nullptr)}) {
            const std::string path = CChannelLog::MakeLogFileName(setting, window, t);
            QFile f(QString::fromStdString(SjisPathToLocal(path)));
            if (path != last && f.open(QIODevice::ReadOnly))
                all += f.readAll();
            last = path;
        }
        return all;
    }

    ScopedVeloraHome home;
    QTemporaryDir logs;
    CTestApp app;
    QPointer<CVeloraView> frame;
    CSetting* setting = nullptr;
    CVeloraDoc* doc = nullptr;
};

TEST_F(EndToEndTest, SecondUsersColoursUrlsAndQuitReasonShowInTheChannelAndItsDailyLog)
{
    REQUIRE_PROGRAM("ngircd", "ngircd");
    CNgircdPeer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    CLineIrcClient bob(server.Port(), "bob");
    ASSERT_TRUE(bob.WaitRegistered());
    bob.SendLine("JOIN #test");
    ASSERT_FALSE(bob.WaitForLine("JOIN :#test").empty());
    ASSERT_TRUE(Start(server.Port()));
    frame->Connect();
    ASSERT_TRUE(PumpUntil([&] { return Registered(); }));
    doc->ExecuteLine("/join #test");
    ASSERT_FALSE(bob.WaitForLine("JOIN :#test").empty());
    CChannel* channel = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (channel = doc->GetChannels().Find("#test")) != nullptr; }));
    CChannelText* text = frame->m_pCmdView->GetTextWindow(channel);
    ASSERT_NE(text, nullptr);

    const std::time_t since = std::time(nullptr);
    const std::string body = "\x03" "4red\x03 http://example.org/x";
    bob.SendLine("PRIVMSG #test :" + body);
    // Japanese arrives in the wire encoding and is shown and logged as Shift-JIS.
    bob.SendLine("PRIVMSG #test :\x1b$BF|K\\\x1b(B");
    ASSERT_TRUE(PumpUntil([&] { return All(text).find("\x93\xfa\x96\x7b") != std::string::npos; })) << All(text);

    ASSERT_NE(RunAt(text, "red"), nullptr);
    EXPECT_EQ(RunAt(text, "red")->crColor, kRed);
    EXPECT_EQ(RunAt(text, "http")->crColor, kPrivmsg);
    EXPECT_EQ(All(text).find("\x03"), std::string::npos);
    EXPECT_EQ(Underlined(text), "http://example.org/x|");

    bob.SendLine("QUIT :bye (see http://example.org/y)");
    ASSERT_TRUE(PumpUntil([&] { return All(text).find("http://example.org/y)") != std::string::npos; })) << All(text);
    EXPECT_EQ(Underlined(text), "http://example.org/x|http://example.org/y|");
    // A click on it opens what is underlined.
    const int at = static_cast<int>(All(text).rfind("example.org/y"));
    EXPECT_EQ(text->FindUrlAt(at), "http://example.org/y");

    // Each line of the log: the "%H:%M " stamp, the line as it came (colour codes and all) and CR LF.
    const QByteArray log = ReadLog("#test", since);
    const QRegularExpression stamp(QStringLiteral("^[0-2][0-9]:[0-5][0-9] $"));
    const auto logged = [&](const std::string& tail) {
        for (const QByteArray& line : log.split('\n')) {
            if (!line.endsWith('\r'))
                continue;
            const std::string l = line.left(line.size() - 1).toStdString();
            if (l.size() >= 6 + tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0 &&
                stamp.match(QString::fromLatin1(l.substr(0, 6))).hasMatch())
                return true;
        }
        return false;
    };
    EXPECT_TRUE(logged(body)) << log.toStdString();
    EXPECT_TRUE(logged("\x93\xfa\x96\x7b")) << log.toStdString();
    EXPECT_TRUE(logged("(see http://example.org/y)\")")) << log.toStdString();
    EXPECT_FALSE(log.contains("\n\n")) << "a line ended without CR";
}

// A nick the server refuses, before registration: the handler asks for another one, with the
// server's nick in the prompt as it came, and the typed nick goes out as NICK.
TEST_F(EndToEndTest, RefusedNickIsShownLiterallyInTheAskPromptAndTheTypedNickIsSent)
{
    CScriptedServer server(":irc.test 432 * a$b :Erroneous Nickname\r\n");
    QString prompt;
    CDialogWatcher<CInputBoxDlg> ask([&](CInputBoxDlg* d) {
        prompt = d->PromptLabel()->text();
        QTest::keyClicks(&d->m_edit, QStringLiteral("newnick"));
        QTest::keyClick(&d->m_edit, Qt::Key_Return);
    });
    ASSERT_TRUE(Start(server.Port()));
    frame->Connect();
    ASSERT_TRUE(PumpUntil([&] { return server.Received("nick newnick") || server.Received("NICK newnick"); })) << ::testing::PrintToString(server.Lines());
    EXPECT_EQ(prompt.toStdString(), "別のニックを入力してください(a$bは使えません).");
    EXPECT_EQ(ask.Count(), 1);
    EXPECT_TRUE(server.Received("nick tester") || server.Received("NICK tester"));
}

} // namespace
