/*
 * Starts real programs and opens URLs and files, and checks that names given in Shift-JIS arrive
 * unchanged. The program tests run touch and judge by the files it leaves, waiting with PumpUntil
 * because the program runs beside the test. The URL test registers a catcher with QDesktopServices
 * for two schemes and reads from its list what was handed over.
 */
#include "platform/shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QUrl>

#include "platform/sjis.h"
#include "tests/testutil.h"

namespace {

// Stands in for the desktop's handler of one URL scheme.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// The registration holds for the whole process, so it is taken back on destruction. Declare the
// catcher first: locals are destroyed in reverse order, and it must outlive the registration.
class ScopedUrlHandler
{
public:
    ScopedUrlHandler(const QString& scheme, UrlCatcher* catcher) : m_scheme(scheme)
    {
        // The slot is found by its name at run time, so renaming it would still compile but no URL
        // would arrive.
        QDesktopServices::setUrlHandler(scheme, catcher, "open");
    }
    ~ScopedUrlHandler() { QDesktopServices::unsetUrlHandler(m_scheme); }

private:
    QString m_scheme;
};

// Hidden entries count too, so a stray file of any name makes the exact comparisons fail.
QStringList Entries(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(Shell, ArgumentsReachTheProgramExactlyWithoutAShell)
{
    REQUIRE_PROGRAM("/usr/bin/touch", "coreutils");
    QTemporaryDir dir;
    // Blanks, quotes, shell syntax and a Shift-JIS character with a "\" trail byte ("表").
    const std::string name = "a b \"c\" 'd' $(echo x) ;e & \x95\x5C*";
    const QString expected = SjisToQString(name);
    const std::string full = LocalPathToSjis(dir.path().toStdString()) + "/" + name;
    std::int64_t pid = 0;
    ASSERT_TRUE(StartProgram("/usr/bin/touch", {full}, std::string(), &pid));
    EXPECT_GT(pid, 0);
    ASSERT_TRUE(PumpUntil([&] { return !Entries(dir).isEmpty(); }));
    // A shell would have split the name at its blanks or replaced $(echo x); one file with the
    // exact name rules out both.
    EXPECT_EQ(Entries(dir), QStringList{expected});
}

TEST(Shell, ProgramFromTheSearchPathInAWorkingFolder)
{
    REQUIRE_PROGRAM("touch", "coreutils");
    QTemporaryDir dir;
    const std::string folder = LocalPathToSjis(dir.path().toStdString());
    ASSERT_TRUE(StartProgram("touch", {"one", "two words"}, folder));
    // Relative names land in the working folder. Splitting "two words" would make three files.
    ASSERT_TRUE(PumpUntil([&] { return Entries(dir).size() == 2; }));
    EXPECT_EQ(Entries(dir), (QStringList{"one", "two words"}));

    EXPECT_FALSE(StartProgram("velora-no-such-program", {}));
    EXPECT_FALSE(StartProgram(folder + "/missing", {}));
    EXPECT_FALSE(StartProgram("", {}));
}

TEST(Shell, BareNameWithABackslashTrailByteIsLookedUpOnTheSearchPath)
{
    REQUIRE_PROGRAM("/usr/bin/touch", "coreutils");
    QTemporaryDir bin;
    QTemporaryDir work;
    const std::string name = "\x95\x5C";  // "表": its trail byte is a "\"
    // If the trail byte counted as a separator, the name would be taken for a path and not be
    // looked up.
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/bin/touch"), bin.path() + QLatin1Char('/') + SjisToQString(name)));
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8() + ":" + oldPath);
    const BOOL started = StartProgram(name, {"made"}, LocalPathToSjis(work.path().toStdString()));
    // Put back before the assertion, which leaves the test on failure and would otherwise keep the
    // changed search path for later tests.
    qputenv("PATH", oldPath);
    ASSERT_TRUE(started);
    ASSERT_TRUE(PumpUntil([&] { return !Entries(work).isEmpty(); }));
    EXPECT_EQ(Entries(work), QStringList{"made"});
}

TEST(Shell, UrlsAndFilesGoToTheirHandlers)
{
    UrlCatcher catcher;
    ScopedUrlHandler web(QStringLiteral("velora-test"), &catcher);
    ScopedUrlHandler files(QStringLiteral("file"), &catcher);

    EXPECT_TRUE(ShellOpenUrl("velora-test://host/\x95\x5C?q=a b"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0].host(), QStringLiteral("host"));
    EXPECT_EQ(catcher.urls[0].path(), QStringLiteral("/表"));
    EXPECT_EQ(catcher.urls[0].query(), QStringLiteral("q=a b"));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ソ.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // A plain path reaches the handler of the "file" scheme as a local file URL.
    EXPECT_TRUE(ShellOpen(QStringToSjis(file)));
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[1], QUrl::fromLocalFile(file));

    // A missing file, a drive letter and text without a scheme are no URLs to open.
    EXPECT_FALSE(ShellOpenFile(QStringToSjis(dir.filePath("missing"))));
    EXPECT_FALSE(ShellOpenUrl("C:\\x"));
    EXPECT_FALSE(ShellOpenUrl("no scheme"));
    EXPECT_FALSE(ShellOpen(""));
    // Still the two from before: none of the refused calls reached the catcher.
    EXPECT_EQ(catcher.urls.size(), 2);
}

#include "shell_test.moc"
