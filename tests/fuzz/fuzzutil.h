// Shared by the fuzz targets: property checks that abort (a finding for libFuzzer), the list of
// properties known to be broken, the application object and a scratch folder.
#pragma once

#include <QApplication>
#include <QWidget>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "irc/dcc/dccfile.h"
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
