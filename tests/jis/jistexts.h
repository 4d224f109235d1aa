// Texts and reference runs the code-conversion tests share.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <initializer_list>
#include <string>

#include "tests/testutil.h"

inline std::string Bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int c : list)
        s += static_cast<char>(c);
    return s;
}

inline std::string Hex(const std::string& s)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
        out += ' ';
    }
    return out;
}

// Runs a reference converter over the bytes; false when it fails or does not finish.
inline bool RunFilter(const QString& program, const QStringList& args, const std::string& input, std::string& output)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return false;
    p.write(input.data(), static_cast<qint64>(input.size()));
    p.closeWriteChannel();
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    QByteArray out = p.readAllStandardOutput();
    output.assign(out.constData(), static_cast<std::size_t>(out.size()));
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

inline std::string SjisOfJis(int j1, int j2)
{
    int s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
    int s2 = (j1 & 1) ? j2 + (j2 <= 0x5F ? 0x1F : 0x20) : j2 + 0x7E;
    return Bytes({s1, s2});
}

// Every cell of the 94 x 94 JIS X 0208 code table (so every character, and the empty cells
// too), ASCII between them, CR LF line ends; or its rows up to lastRow.
inline std::string WholeJisTable(int lastRow = 0x7E)
{
    std::string s;
    for (int j1 = 0x21; j1 <= lastRow; ++j1) {
        for (int j2 = 0x21; j2 <= 0x7E; ++j2) {
            s += SjisOfJis(j1, j2);
            if (j2 % 16 == 0)
                s += " x=1;";
        }
        s += "\r\n";
    }
    return s;
}

// All 63 half-width katakana alone and followed by each sound mark, ASCII between them.
inline std::string AllHalfWidthKana()
{
    std::string s;
    for (int k = 0xA1; k <= 0xDF; ++k) {
        s += static_cast<char>(k);
        s += "a";
        s += static_cast<char>(k);
        s += "\xDE";
        s += " ";
        s += static_cast<char>(k);
        s += "\xDF";
        s += "\r\n";
    }
    return s;
}

// Python's texts for its CJK codec tests (Debian's libpython3.X-testsuite), in whichever Python
// library folder has them; empty when none has.
inline QString CjkFixtureFolder()
{
    const QDir lib(QStringLiteral("/usr/lib"));
    for (const QString& python : lib.entryList({QStringLiteral("python3*")}, QDir::Dirs, QDir::Name | QDir::Reversed)) {
        const QString folder = lib.filePath(python + QStringLiteral("/test/cjkencodings"));
        if (QFileInfo(folder + QStringLiteral("/iso2022_jp.txt")).isFile())
            return folder;
    }
    return QString();
}

#define REQUIRE_CJK_FIXTURES() \
    REQUIRE_INSTALLED(!CjkFixtureFolder().isEmpty(), "Python's test/cjkencodings folder", "libpython3.11-testsuite")

inline std::string ReadFixture(const char* name)
{
    QFile f(CjkFixtureFolder() + QLatin1Char('/') + QString::fromLatin1(name));
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read the fixture " << name;
    const QByteArray b = f.readAll();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

