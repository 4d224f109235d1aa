/*
 * Lets a test exchange raw IRC lines with a server, or hold idle TCP connections open. Received
 * bytes collect in m_buffer, and OnReadyRead cuts them into m_lines. WaitForLine searches on from
 * m_nSeen while PumpUntil runs, so a line it passed over is not found by a later wait.
 */
#include "tests/peers/ircpeers.h"

#include "tests/peers/peers.h"
#include "tests/testutil.h"

CLineIrcClient::CLineIrcClient(int port, const std::string& nick)
{
    QObject::connect(&m_socket, &QTcpSocket::readyRead, this, [this] { OnReadyRead(); });
    m_socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
    m_socket.waitForConnected(3000);
    SendLine("NICK " + nick);
    SendLine("USER " + nick + " 8 * :watcher");
}

void CLineIrcClient::SendLine(const std::string& line)
{
    const std::string wire = line + "\r\n";
    m_socket.write(wire.data(), static_cast<qint64>(wire.size()));
    m_socket.flush();
}

bool CLineIrcClient::WaitRegistered(int ms)
{
    return !WaitForLine(" 001 ", ms).empty();
}

std::string CLineIrcClient::WaitForLine(const std::string& part, int ms)
{
    std::string found;
    PumpUntil(
        [&] {
            for (; m_nSeen < m_lines.size(); ++m_nSeen) {
                if (m_lines[m_nSeen].find(part) != std::string::npos) {
                    found = m_lines[m_nSeen++];
                    return true;
                }
            }
            return false;
        },
        ms);
    return found;
}

std::string CLineIrcClient::Ask(const std::string& line, const std::string& part, int ms)
{
    // Lines that came before the question are skipped first, so an older reply holding the same
    // text is not taken for the answer.
    m_nSeen = m_lines.size();
    SendLine(line);
    return WaitForLine(part, ms);
}

void CLineIrcClient::OnReadyRead()
{
    m_buffer += m_socket.readAll();
    for (std::string line; TakeLine(m_buffer, line);) {
        // "PING :abc" is answered with "PONG :abc"; the PING line itself is kept in m_lines as
        // well.
        if (line.rfind("PING", 0) == 0)
            SendLine("PONG" + line.substr(4));
        m_lines.push_back(line);
    }
}

CSilentListener::CSilentListener()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* s = m_server.nextPendingConnection())
            m_held.emplace_back(s);
    });
}
