// Shared by the fuzz targets: property checks that abort (a finding for libFuzzer), the list of
// properties known to be broken, the application object and a scratch folder.
#pragma once

#include <QApplication>
#include <QWidget>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "irc/dcc/dccfile.h"
#include "irc/dcc/dccwnd.h"
#include "irc/ircevent.h"
#include "platform/sjis.h"

// Names of properties that are known to be broken, from VELORA_FUZZ_KNOWN_FAULTS (blank or
// line separated; tools/fuzz fills it from tests/fuzz/known-faults.txt). Unset: all are checked.
inline bool FuzzPropertyOn(const char* name)
{
    static const std::set<std::string> known = [] {
        std::set<std::string> names;
        if (const char* env = std::getenv("VELORA_FUZZ_KNOWN_FAULTS")) {
            std::istringstream in(env);
            std::string word;
            while (in >> word)
                names.insert(word);
        }
        return names;
    }();
    return known.count(name) == 0;
}

// Bytes as a C string literal would write them ("a\x81/..").
inline std::string FuzzEscape(std::string_view s)
{
    std::string out;
    char buf[8];
    for (unsigned char c : s) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return out;
}

// A broken property is a finding: the message names it so that known-faults.txt can list it.
#define FUZZ_CHECK(property, cond, detail)                                                           \
    do {                                                                                             \
        if (!(cond) && FuzzPropertyOn(property)) {                                                   \
            std::fprintf(stderr, "\nbroken property %s: %s\n  at %s:%d\n", property,                 \
                         std::string(detail).c_str(), __FILE__, __LINE__);                           \
            std::abort();                                                                            \
        }                                                                                            \
    } while (0)

// One offscreen application for the whole run (message targets, timers, sockets and the
// dialogs some received requests open) with the user's data folder in a scratch folder. It is
// never destroyed: Qt's font caches stay reachable until the process ends.
inline QApplication& FuzzApp()
{
    static QTemporaryDir home;
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("VELORA_HOME", home.path().toUtf8());
        static int argc = 1;
        static char name[] = "velora-fuzz";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

// A scratch folder for files a target writes (Shift-JIS path, no trailing separator).
inline const std::string& FuzzScratchFolder()
{
    static QTemporaryDir dir;
    static const std::string path = LocalPathToSjis(dir.path().toStdString());
    return path;
}

// Writes the input as a file (the readers under test take paths).
inline void FuzzWriteFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    const int fd = ::open(SjisPathToLocal(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)))
        std::abort();
    ::close(fd);
}

// A listener on 127.0.0.1 (any free port) standing as the peer the code under test connects to.
class CFuzzListener
{
public:
    CFuzzListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_fd, 64) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            std::abort();
        m_port = ntohs(a.sin_port);
    }
    int Port() const { return m_port; }
    // The next connection (non-blocking), waiting at most timeoutMs; -1 when none came.
    int Accept(int timeoutMs)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1)
            return -1;
        return ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    }
    // Closes the connections waiting to be accepted.
    void Drain()
    {
        for (int c; (c = Accept(0)) >= 0;)
            ::close(c);
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

// Length of the character at s[i] by the rule every scanner must follow: a lead byte takes the
// next byte only when that is a valid trail byte (0x40-0x7E, 0x80-0xFC). The oracle of the
// targets, written independently of the library's scanners.
inline std::size_t FuzzCharLen(std::string_view s, std::size_t i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    if (!lead || i + 1 >= s.size())
        return 1;
    const auto t = static_cast<unsigned char>(s[i + 1]);
    return ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC)) ? 2 : 1;
}

// Whether the single-byte character c stands as a character of its own somewhere in s.
inline bool FuzzHasChar(std::string_view s, char c)
{
    for (std::size_t i = 0; i < s.size(); i += FuzzCharLen(s, i))
        if (s[i] == c && FuzzCharLen(s, i) == 1)
            return true;
    return false;
}

// A console line ends in CR LF and holds no other line end. The away reply is the one
// text of two lines: its heading, then the message on a line of its own.
inline void FuzzCheckConsoleLine(const char* property, const std::string& text)
{
    const bool ends = text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
    std::string_view body(text.data(), ends ? text.size() - 2 : text.size());
    static constexpr std::string_view kAwayHeading = ", but left the message:\r\n";
    if (body.starts_with("*** "))
        if (const auto heading = body.find(kAwayHeading); heading != std::string_view::npos &&
                                                          body.find('\n') == heading + kAwayHeading.size() - 1)
            body.remove_prefix(heading + kAwayHeading.size());
    // A CR that the server put inside its line stays in the text, as lines are cut at LF only.
    FUZZ_CHECK(property, body.find('\n') == std::string_view::npos, "console line \"" + FuzzEscape(text) + "\"");
}

// A received file name joined to the receive folder opens exactly one new name inside that
// folder: one path component, not "." or "..", no NUL, on the local side of the conversion.
inline void FuzzCheckReceivePath(const std::string& folder, const std::string& name)
{
    const std::string path = SjisPathToLocal(DccJoinPath(folder, name));
    const std::string base = SjisPathToLocal(folder) + "/";
    const std::string detail = "name \"" + FuzzEscape(name) + "\" opens \"" + FuzzEscape(path) + "\"";
    FUZZ_CHECK("dcc-name-one-component", path.compare(0, base.size(), base) == 0, detail);
    const std::string component = path.substr(base.size());
    FUZZ_CHECK("dcc-name-one-component",
               !component.empty() && component != "." && component != ".." &&
                   component.find('/') == std::string::npos && component.find('\0') == std::string::npos,
               detail);
}

// The windows an input opened (dialogs of offers, message boxes) go with it.
inline void FuzzCloseWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : QApplication::topLevelWidgets())
        delete w;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Stands as a connection's frame: checks every record it is posted. Console texts
// are one line each (textProperty); a DCC offer's file name opens one name in folder.
class CFuzzFrame : public CMessageTarget
{
public:
    CFuzzFrame(const char* textProperty, std::string folder) : m_textProperty(textProperty), m_folder(std::move(folder)) {}

protected:
    LRESULT WindowProc(UINT msg, WPARAM code, LPARAM lParam) override
    {
        if (msg != WM_IRC_EVENT)
            return 0;
        if (code == IRCEV_TEXT && lParam)
            FuzzCheckConsoleLine(m_textProperty, reinterpret_cast<const char*>(lParam));
        else if (code == IRCEV_DCC_OFFER && lParam)
            FuzzCheckReceivePath(m_folder, reinterpret_cast<const CDccWnd*>(lParam)->GetFilePath());
        // Posted records are freed by the queue once this returns.
        return 0;
    }

private:
    const char* m_textProperty;
    std::string m_folder;
};
