/*
 * Works out the data and config folders, creates them when missing, and resolves program paths
 * against the data folder. A non-empty VELORA_HOME replaces both XDG locations, so data and config
 * then share one folder. Paths are handled in local form and converted to Shift-JIS on return.
 */
#include "platform/userdirs.h"

#include <QDir>
#include <cerrno>
#include <sys/stat.h>

#include "platform/sjis.h"

namespace {

// An XDG base folder: the variable when it holds an absolute path (others are ignored, as
// the base-directory rules say), else the default under the home folder.
std::string XdgFolder(const char* variable, const char* homeDefault)
{
    const QString value = qEnvironmentVariable(variable);
    if (value.startsWith(QLatin1Char('/')))
        return value.toStdString();
    return (QDir::homePath() + QLatin1Char('/') + QLatin1String(homeDefault)).toStdString();
}

std::string TrimSlashes(std::string path)
{
    // A lone "/" is kept, so the root does not turn into an empty path.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string UserFolder(const char* xdgVariable, const char* homeDefault)
{
    std::string local;
    const QString home = qEnvironmentVariable("VELORA_HOME");
    if (!home.isEmpty())
        local = QDir::cleanPath(QDir(home).absolutePath()).toStdString();
    else
        local = TrimSlashes(XdgFolder(xdgVariable, homeDefault)) + "/velora";
    MakeUserFolder(local);
    return LocalPathToSjis(local);
}

} // namespace

bool MakeUserFolder(const std::string& localPath)
{
    if (localPath.empty())
        return false;
    struct stat st;
    if (::stat(localPath.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    // Creates one level at a time, parents first: "/a/b" makes "/a", then "/a/b" when no further
    // slash is found. Levels that exist already are accepted.
    for (std::size_t pos = localPath.find('/', 1);; pos = localPath.find('/', pos + 1)) {
        const std::string part = localPath.substr(0, pos);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (pos == std::string::npos)
            break;
    }
    // EEXIST also covers a plain file at that place, so the result is checked to be a folder.
    return ::stat(localPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string GetDataFolder()
{
    return UserFolder("XDG_DATA_HOME", ".local/share");
}

std::string GetConfigFolder()
{
    return UserFolder("XDG_CONFIG_HOME", ".config");
}

std::string ResolveProgramPath(const std::string& path)
{
    if (!path.empty() && (path[0] == '/' || path[0] == '\\'))
        return path;
    const std::string folder = GetDataFolder();
    return path.empty() ? folder : folder + "/" + path;
}
