/*
 * Checks where the program keeps its data and settings, how a program-relative name becomes a full
 * path, and how folders are created. The folder tests point environment variables at a fresh
 * temporary folder, ask for the folder names, then look at the disk, because asking also creates
 * the folders. Returned paths are Shift JIS strings, so some names hold a character whose second
 * byte is a backslash.
 */
#include "platform/userdirs.h"

#include <QFileInfo>
#include <sys/stat.h>

#include "platform/sjis.h"
#include "tests/testutil.h"

namespace {

// Sets or clears an environment variable while the object lives.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const QString* value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        // A null value removes the variable, which is not the same as setting it to an empty
        // string.
        if (value)
            qputenv(name, value->toUtf8());
        else
            qunsetenv(name);
    }
    ~ScopedEnv()
    {
        // qgetenv gives an empty array both for an unset and for an empty variable, so m_had
        // decides which state comes back.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

unsigned ModeOf(const QString& path)
{
    struct stat st;
    // 0xFFFF has bits outside the 07777 mask, so a failed stat can never equal an expected mode.
    return ::stat(path.toUtf8().constData(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFF;
}

} // namespace

TEST(UserDirs, VeloraHomeHoldsEverything)
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("表/home")); // "表" has a "\" trail byte
    ScopedEnv env("VELORA_HOME", &home);
    const std::string expected = QStringToSjis(home);
    EXPECT_EQ(GetDataFolder(), expected);
    EXPECT_EQ(GetConfigFolder(), expected);
    EXPECT_TRUE(QFileInfo(home).isDir());
    EXPECT_EQ(ModeOf(home), 0700u);
    // The parent did not exist either, and it must be as private as the folder itself.
    EXPECT_EQ(ModeOf(dir.filePath(QStringLiteral("表"))), 0700u);
}

TEST(UserDirs, XdgFoldersWithoutVeloraHome)
{
    QTemporaryDir dir;
    // The trailing slash on "data/" must not show up as a double slash in the result.
    const QString data = dir.filePath("data/"), config = dir.filePath("config");
    ScopedEnv noHome("VELORA_HOME", nullptr);
    {
        ScopedEnv d("XDG_DATA_HOME", &data), c("XDG_CONFIG_HOME", &config);
        EXPECT_EQ(GetDataFolder(), dir.filePath("data/velora").toStdString());
        EXPECT_EQ(GetConfigFolder(), dir.filePath("config/velora").toStdString());
        EXPECT_EQ(ModeOf(dir.filePath("data/velora")), 0700u);
        EXPECT_EQ(ModeOf(dir.filePath("config/velora")), 0700u);
    }
    // Unset or relative XDG variables fall back to the home folder.
    const QString relative = QStringLiteral("relative/path");
    const QString fakeHome = dir.filePath("home");
    ScopedEnv h("HOME", &fakeHome), d("XDG_DATA_HOME", &relative), c("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(GetDataFolder(), dir.filePath("home/.local/share/velora").toStdString());
    EXPECT_EQ(GetConfigFolder(), dir.filePath("home/.config/velora").toStdString());
    EXPECT_TRUE(QFileInfo(dir.filePath("home/.config/velora")).isDir());
}

TEST(UserDirs, ProgramRelativePathsResolveAgainstTheDataFolder)
{
    ScopedVeloraHome home;
    const std::string data = LocalPathToSjis(home.str());
    const QString cwd = QDir::currentPath();
    EXPECT_EQ(ResolveProgramPath("gscript.vsf"), data + "/gscript.vsf");
    EXPECT_EQ(ResolveProgramPath("logs\\\x95\x5C.txt"), data + "/logs\\\x95\x5C.txt");
    EXPECT_EQ(SjisPathToLocal(ResolveProgramPath("logs\\\x95\x5C.txt")), home.str() + "/logs/表.txt");
    EXPECT_EQ(ResolveProgramPath("/etc/x"), "/etc/x");
    EXPECT_EQ(ResolveProgramPath("\\abs"), "\\abs");
    // An empty name gives the folder itself, with no slash added.
    EXPECT_EQ(ResolveProgramPath(""), data);
    EXPECT_EQ(QDir::currentPath(), cwd);
}

TEST(UserDirs, MakeUserFolderReportsWhatItCouldNotMake)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(MakeUserFolder(dir.filePath("file").toStdString()));
    // A regular file stands where the parent folder would have to be.
    EXPECT_FALSE(MakeUserFolder(dir.filePath("file/sub").toStdString()));
    EXPECT_FALSE(MakeUserFolder(""));
    EXPECT_TRUE(MakeUserFolder(dir.filePath("a/b/c").toStdString()));
    // A folder that exists already counts as success.
    EXPECT_TRUE(MakeUserFolder(dir.filePath("a/b/c").toStdString()));
}
