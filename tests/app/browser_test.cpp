// Browser requests: the URL reaches the browser as one argument, never through a shell.
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "settings/setting.h"
#include "app/veloraapp.h"
#include "control/launchers/netscapethread.h"
#include "platform/sjis.h"
#include "tests/testutil.h"

namespace {

// A browser that writes each argument on a line of its own.
QString MakeFakeBrowser(const QTemporaryDir& dir, const QString& outFile)
{
    const QString path = dir.filePath(QStringLiteral("browser"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // The list is written under a .tmp name and renamed when complete, so a test that waits for
    // outFile to exist can read it at once. With one line per argument, a URL split in two would
    // show up as two lines.
    f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + outFile.toUtf8() + ".tmp\"\nmv \"" +
            outFile.toUtf8() + ".tmp\" \"" + outFile.toUtf8() + "\"\n");
    f.close();
    // Without the execute bit the script could not be started as a program; the call replaces all
    // permissions, so read and write are named again.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

TEST(BrowserRequest, OpensTheUrlWithTheSettingsBrowserAsOneArgument)
{
    REQUIRE_PROGRAM("/bin/sh", "dash");
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("args"));
    CSetting setting;
    // The setting keeps its paths as Shift-JIS, so the UTF-8 path is converted first.
    setting.BrowserPath = LocalPathToSjis(MakeFakeBrowser(dir, out).toStdString());
    // The blank, the semicolon, both command substitutions and the ampersand would each be split
    // or acted on by a shell.
    const std::string url = "http://example.org/a b;$(touch x)`id`?q=1&r=2";
    OpenUrlInBrowser(url, &setting);
    ASSERT_TRUE(PumpUntil([&] { return QFile::exists(out); }, 10000));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Comparing the whole output shows both that the URL is unchanged and that no other argument
    // came with it.
    EXPECT_EQ(f.readAll().toStdString(), url + "\n");
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x"))));
    // Ends what this case started, so the running count is back at 0, the count that the last case
    // also expects.
    CNetscapeThread::CloseAll();
    EXPECT_EQ(CNetscapeThread::GetRunningCount(), 0);
}

TEST(BrowserRequest, BuildsOnlySafeCommands)
{
    QTemporaryDir dir;
    const QString browser = MakeFakeBrowser(dir, dir.filePath(QStringLiteral("unused")));
    std::string program;
    CStringList args;
    ASSERT_TRUE(CNetscapeThread::BuildOpenCommand(LocalPathToSjis(browser.toStdString()), "http://x/", program, args));
    EXPECT_EQ(SjisToUtf8(program), browser.toStdString());
    // The URL is the whole argument list; the program path is returned apart from it.
    EXPECT_EQ(args, (CStringList{"http://x/"}));
    // A text that looks like an option never reaches a browser.
    EXPECT_FALSE(CNetscapeThread::BuildOpenCommand(LocalPathToSjis(browser.toStdString()), "--new-tab=x", program, args));
    EXPECT_FALSE(CNetscapeThread::BuildOpenCommand(LocalPathToSjis(browser.toStdString()), "", program, args));
    // A stored Windows path that does not exist here leaves it to the desktop's opener.
    if (!QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) {
        ASSERT_TRUE(CNetscapeThread::BuildOpenCommand("C:\\Netscape\\netscape.exe", "http://x/", program, args));
        // Only the file name is compared, because the folder of xdg-open differs between systems.
        EXPECT_EQ(QFileInfo(SjisPathToQString(program)).fileName(), QStringLiteral("xdg-open"));
    }
}

TEST(BrowserRequest, NoSettingStartsNothing)
{
    // The browser path comes from the setting, so with a null setting both entry points have to
    // return without starting a thread.
    OpenUrlInBrowser("http://x/", nullptr);
    StartBrowserThread(nullptr, nullptr);
    EXPECT_EQ(CNetscapeThread::GetRunningCount(), 0);
    EXPECT_TRUE(CNetscapeThread::CanStartMore());
}

} // namespace
