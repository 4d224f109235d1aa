// DCC test peers: an IRC connection stand-in for CDccList (in-process or over a real IRC
// server), a frame that records the events, and other clients (weechat) as DCC partners.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTcpSocket>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "irc/dcc/dccoffer.h"
#include "platform/msgtarget.h"
#include "tests/peers/peers.h"
#include "ui/dcc/dccdialogs.h"

class CDccReceiveDlg;
class QMessageBox;
class CDccSendDlg;
class CDccChatDlg;

// The frame side: records the fields of every WM_IRC_EVENT.
class CTestDccFrame : public CMessageTarget
{
public:
    struct CEvent
    {
        int code = 0;
        std::string nick, userHost, file, sizeText, text, target;
        CDccWnd* pDcc = nullptr; // code 16
    };
    std::vector<CEvent> events;
    // Called with the session of an IRCEV_DCC_OFFER.
    std::function<void(CDccWnd*)> onOffer;
    int Count(int code) const;
    const CEvent* Last(int code) const;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class CTestDccHost : public CDccHost
{
public:
    explicit CTestDccHost(const std::string& nick);
    ~CTestDccHost() override;

    BOOL SendDccCtcp(const std::string& nick, const std::string& body) override;
    void PostDccText(const std::string& text) override;
    HWND__* GetDccEventWindow() override { return frame.GetSafeHwnd(); }
    BOOL GetDccOptions(CDccOptions& o) override;
    void SetDccIgnore() override;
    DWORD GetDccLocalAddress() override { return 0x7F000001; }
    std::string GetDccOwnNick() override { return nick; }

    std::string nick;
    CDccOptions options;
    BOOL hasSetting = TRUE;
    std::vector<std::string> console;
    std::vector<std::pair<std::string, std::string>> sent; // (nick, CTCP body)
    // Where the CTCP goes; unset: only recorded.
    std::function<BOOL(const std::string& nick, const std::string& body)> sender;
    CTestDccFrame frame;
    CDccDialogs dialogs; // installed in the list: the sessions' dialogs are the real ones
    CDccList list{this};
    bool HasConsole(const std::string& part) const;
};

// The real dialogs behind a session's dialog calls (null when it has none).
CDccReceiveDlg* ReceiveDlg(CDccWnd* pDcc);
CDccSendDlg* SendDlg(CDccWnd* pDcc);
CDccChatDlg* ChatDlg(CDccWnd* pDcc);

// CTCP of one host arrives at the other, posted as over a network.
void LinkDccHosts(CTestDccHost& a, CTestDccHost& b);

// A minimal IRC client for a real server: registers, joins, and hands CTCP DCC requests to
// its host's DCC list; its host's CTCP goes out as PRIVMSG.
class CMiniIrcClient : public QObject
{
public:
    CMiniIrcClient(CTestDccHost& host, int port);
    bool WaitRegistered(int ms = 5000);
    void SendLine(const std::string& line);
    // PRIVMSG texts received (nick, text), CTCP excluded.
    std::vector<std::pair<std::string, std::string>> messages;
    bool SeesNick(const std::string& nick, int ms);

private:
    void OnReadyRead();
    CTestDccHost& m_host;
    QTcpSocket m_socket;
    QByteArray m_buffer;
    bool m_bRegistered = false;
    std::vector<std::string> m_names;
};

// weechat-headless with its irc, xfer, fifo and logger plugins, connected to a local server.
// Files it receives land in InDir(); it takes every file and chat offered.
class CWeechatPeer : public CPeerProcess
{
public:
    bool Start(int ircPort, const QString& nick);
    // Without the fifo plugin (weechat-plugins) the peer cannot be driven.
    static bool HasFifoPlugin();
    // Runs a command on the server buffer ("/dcc send NICK /path").
    bool Command(const QString& command);
    // Sends a line of text into the DCC chat with nick.
    bool ChatLine(const QString& nick, const QString& text);
    QString InDir() const { return FilePath(QStringLiteral("in")); }
    QString Nick() const { return m_nick; }
    // The logged lines of the DCC chat buffer with nick (UTF-8 text).
    QString ChatLog(const QString& nick) const;
    // The logged lines of its core buffer, where it reports transfers (UTF-8 text).
    QString CoreLog() const;

private:
    QString m_nick;
};

// Answers the next overwrite question (shown modal) with the given result.
void AnswerOverwrite(int result);
// The message box on the screen (the sessions' boxes do not wait), null when there is none.
QMessageBox* FindMessageBox();

// Files and checksums.
bool WriteRandomFile(const QString& path, qint64 size, quint32 seed);
// A streaming checksum of a file (size folded in); 0 when unreadable.
quint64 FileChecksum(const QString& path);
