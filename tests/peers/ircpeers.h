// Small IRC-side peers for the frame tests: a line client that watches a real server for
// others, and a listener that takes connections and never says a word.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Registers with a nick and keeps every line the server sends (without CR LF); answers PING.
class CLineIrcClient : public QObject
{
public:
    CLineIrcClient(int port, const std::string& nick);
    bool WaitRegistered(int ms = 5000);
    void SendLine(const std::string& line);
    // Waits until a received line holds the text; the line, empty when none came.
    std::string WaitForLine(const std::string& part, int ms = 5000);
    // Sends the line and then waits for a reply line holding part.
    std::string Ask(const std::string& line, const std::string& part, int ms = 5000);
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    void OnReadyRead();
    QTcpSocket m_socket;
    QByteArray m_buffer;
    std::vector<std::string> m_lines;
    std::size_t m_nSeen = 0; // lines already searched by WaitForLine
};

// Accepts TCP connections on 127.0.0.1 and holds them without reading or writing.
class CSilentListener
{
public:
    CSilentListener();
    int Port() const { return m_server.serverPort(); }
    int Accepted() const { return static_cast<int>(m_held.size()); }

private:
    QTcpServer m_server;
    std::vector<std::unique_ptr<QTcpSocket>> m_held;
};
