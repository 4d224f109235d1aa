// Pictures of the running program for people to look at: the program's own frame, offscreen,
// connected to the IRC server on 127.0.0.1 at the given port, while a second client talks in a
// channel (Japanese text, colours, a URL). Started by tools/screenshot.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>
#include <cstdio>
#include <functional>

#include "app/veloraapp.h"
#include "document/veloradoc.h"
#include "irc/ircsession.h"
#include "jis/jisconv.h"
#include "platform/sjis.h"
#include "settings/setting.h"
#include "ui/views/cmdview.h"
#include "ui/text/richvelora.h"
#include "ui/frame/veloraview.h"

namespace {

// Runs the event loop until done() holds or ms milliseconds have passed. The condition is tested
// once more at the end, so one that comes true in the last round still counts. With a condition
// that stays false it is a plain delay that keeps the program alive.
bool Pump(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

// The program with one setting built in memory. Its name has to match the argument after -connect
// in main.
class CShotApp : public CVeloraApp
{
public:
    explicit CShotApp(int port) : m_nPort(port) {}

protected:
    void LoadSettings() override
    {
        auto* s = new CSetting;
        s->Name = "screenshot";
        s->HostName = "127.0.0.1";
        s->Port = m_nPort;
        s->Nick = "velora";
        s->UID = "velora";
        s->RealName = QStringToSjis(QString::fromUtf8("ヴェローラ"));
        s->Width = 900;
        s->Height = 600;
        s->CmdViewX = 650;
        s->MemberViewX = 200;
        s->EventSwitch.bCONNECTUseFloodProtection = 0;
        // The list owns the setting once Add succeeds; if it refuses, the setting is still ours to
        // delete.
        if (!m_settingList.Add(s))
            delete s;
    }

private:
    int m_nPort;
};

// The second client: its lines go out as ISO-2022-JP, the way IRC carries Japanese.
class CTalker
{
public:
    explicit CTalker(int port)
    {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
        m_socket.waitForConnected(3000);
    }
    // Takes a line without its end and adds the CR LF that IRC requires. The text goes from
    // Unicode through Shift_JIS to JIS.
    void Say(const QString& line)
    {
        const std::string wire = SjisToJis(QStringToSjis(line)) + "\r\n";
        m_socket.write(wire.data(), static_cast<qint64>(wire.size()));
        // No event loop runs between calls, so the bytes are pushed out at once; whatever the
        // socket cannot take yet goes out during the next Pump.
        m_socket.flush();
    }

private:
    QTcpSocket m_socket;
};

std::string ConsoleText(CVeloraView* frame)
{
    CVeloraDoc* doc = frame->GetActiveDocument();
    CRichVelora* page = frame->m_pCmdView->GetTextWindow(doc->GetConsoleChannel());
    if (!page)
        return std::string();
    // One byte more than the length, as room for the terminator; the resize then cuts the string
    // to the count actually copied.
    std::string text(static_cast<std::size_t>(page->OnGetTextLength()) + 1, '\0');
    text.resize(static_cast<std::size_t>(page->OnGetText(text.data(), static_cast<int>(text.size()))));
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PORT FOLDER\n", argv[0]);
        return 2;
    }
    QApplication qapp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // Text that is not a number gives 0, which the check below turns away with exit code 2.
    const int port = QString::fromLocal8Bit(argv[1]).toInt();
    const QDir out(QString::fromLocal8Bit(argv[2]));
    if (port <= 0 || !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "bad port or folder\n");
        return 2;
    }
    int rc = 0;
    {
        CShotApp app(port);
        if (!app.InitInstance({QStringLiteral("-connect"), QStringLiteral("screenshot")}) || !app.GetCurrentFrame()) {
            std::fprintf(stderr, "the program did not start\n");
            return 1;
        }
        CVeloraView* frame = app.GetCurrentFrame();
        CVeloraDoc* doc = frame->GetActiveDocument();
        // The end of the welcome text shows that the server has accepted the login. A timeout only
        // sets the exit code; the pictures are still taken, so the state can be looked at.
        if (!Pump([&] { return ConsoleText(frame).find("End of MOTD") != std::string::npos; }, 10000)) {
            std::fprintf(stderr, "no welcome from the server on port %d\n", port);
            rc = 1;
        }
        if (CIrcSession* session = doc->GetSession())
            session->Join("#velora", "");

        CTalker hanako(port);
        // The order matters: NICK and USER register the client, then it joins, then it talks.
        hanako.Say(QStringLiteral("NICK hanako"));
        hanako.Say(QStringLiteral("USER hanako 8 * :Hanako"));
        hanako.Say(QStringLiteral("JOIN #velora"));
        hanako.Say(QString::fromUtf8("PRIVMSG #velora :こんにちは、ヴェローラの皆さん!"));
        // The literals are split after \x03 because a hex escape takes every hex digit that
        // follows, so "\x0304" would be a single character. 04, 03 and 12 are red, green and blue;
        // a bare \x03 ends the colour, and \x02 switches bold on and off.
        hanako.Say(QString::fromUtf8("PRIVMSG #velora :\x03" "04赤\x03 \x03" "03緑\x03 \x03" "12青\x03 と \x02太字\x02"));
        hanako.Say(QString::fromUtf8("PRIVMSG #velora :資料はこちら: https://example.jp/velora/ja/"));
        hanako.Say(QString::fromUtf8("NOTICE velora :日本語のお知らせです"));
        // Never true on purpose: a delay of 1.5 seconds in which the lines arrive and are drawn.
        Pump([] { return false; }, 1500);

        frame->repaint();
        if (!frame->grab().save(out.filePath(QStringLiteral("frame.png")))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out.filePath(QStringLiteral("frame.png"))));
            rc = 1;
        }
        // The menu bar hidden into the window menu, and that menu open.
        frame->m_pSetting->UseSystemMenu = 1;
        frame->UpdateMenuVisibility();
        frame->OpenSystemMenu(frame->mapToGlobal(QPoint(0, 0)));
        Pump([&] { return frame->GetHiddenMenu() && frame->GetHiddenMenu()->isVisible(); }, 2000);
        if (QMenu* menu = frame->GetHiddenMenu()) {
            // Grabbed on its own, since a popup menu is a separate window and does not appear in a
            // grab of the frame.
            menu->grab().save(out.filePath(QStringLiteral("window-menu.png")));
            menu->hide();
        }
        frame->grab().save(out.filePath(QStringLiteral("frame-menu-hidden.png")));
        app.ExitInstance();
    }
    return rc;
}
