/*
 * Opens URLs and files through the desktop, starts programs detached, and cuts Windows command
 * lines into arguments. HasUrlScheme decides in ShellOpen and ShellExecuteOpen whether a text is a
 * URL or a path; paths then pass through LocalPath, which resolves and converts them. Text stays
 * Shift-JIS until it is handed to Qt. No command string is built for a shell: arguments travel as
 * a list.
 */
#include "platform/shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include "platform/sjis.h"
#include "platform/userdirs.h"

namespace {

// A local path: relative ones against the data folder.
QString LocalPath(const std::string& sjisPath)
{
    // Resolving comes first because ResolveProgramPath works on Shift-JIS text; the conversion
    // then turns separators into "/" and the bytes into Unicode.
    return SjisPathToQString(ResolveProgramPath(sjisPath));
}

} // namespace

bool HasUrlScheme(const std::string& text)
{
    std::size_t i = 0;
    auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (text.empty() || !alpha(text[0]))
        return false;
    while (i < text.size() && (alpha(text[i]) || (text[i] >= '0' && text[i] <= '9') || text[i] == '+' ||
                               text[i] == '-' || text[i] == '.'))
        ++i;
    return i >= 2 && i < text.size() && text[i] == ':';
}

BOOL ShellOpenUrl(const std::string& url)
{
    if (!HasUrlScheme(url))
        return FALSE;
    const QUrl u(SjisToQString(url), QUrl::TolerantMode);
    if (!u.isValid() || u.scheme().isEmpty())
        return FALSE;
    return QDesktopServices::openUrl(u) ? TRUE : FALSE;
}

BOOL ShellOpenFile(const std::string& path)
{
    // Checked before resolving, since LocalPath turns an empty path into the data folder, which
    // exists and would be opened.
    if (path.empty())
        return FALSE;
    const QString local = LocalPath(path);
    if (!QFileInfo::exists(local))
        return FALSE;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(local)) ? TRUE : FALSE;
}

BOOL ShellOpen(const std::string& target)
{
    return HasUrlScheme(target) ? ShellOpenUrl(target) : ShellOpenFile(target);
}

BOOL StartProgram(const std::string& program, const CStringArray& arguments, const std::string& workingFolder,
                  std::int64_t* pid)
{
    if (program.empty())
        return FALSE;
    // A bare name goes to the search path as it is; a path is resolved like any other file.
    // Separators are looked for in the local form, where a trail byte 0x5C is none.
    const bool bare = SjisPathToLocal(program).find('/') == std::string::npos;
    const QString exe = bare ? SjisToQString(program) : LocalPath(program);
    QStringList args;
    args.reserve(static_cast<qsizetype>(arguments.size()));
    for (const std::string& a : arguments)
        args << SjisToQString(a);
    // An empty folder must stay an empty QString here: LocalPath would make it the data folder
    // instead of leaving the current one.
    const QString folder = workingFolder.empty() ? QString() : LocalPath(workingFolder);
    qint64 started = 0;
    if (!QProcess::startDetached(exe, args, folder, &started))
        return FALSE;
    // Written only after a successful start; on failure the caller's variable keeps its old value.
    if (pid)
        *pid = started;
    return TRUE;
}

void SplitWindowsCommandLine(const std::string& commandLine, CStringArray& arguments)
{
    arguments.clear();
    const std::size_t n = commandLine.size();
    std::size_t i = 0;
    for (;;) {
        while (i < n && (commandLine[i] == ' ' || commandLine[i] == '\t'))
            ++i;
        if (i >= n)
            return;
        std::string arg;
        // Quotes switch grouping on and off without ending the argument, so a"b c"d is the single
        // argument ab cd, and a bare pair of quotes yields an empty argument.
        bool quoted = false;
        while (i < n) {
            const char c = commandLine[i];
            if (!quoted && (c == ' ' || c == '\t'))
                break;
            // A double-byte character is copied whole before the backslash and quote tests, so its
            // second byte is never taken for either a backslash or a blank.
            if (IsLeadByte(c) && i + 1 < n && IsTrailByte(commandLine[i + 1])) {
                arg.append(commandLine, i, 2);
                i += 2;
                continue;
            }
            if (c == '\\') {
                std::size_t run = 0;
                while (i < n && commandLine[i] == '\\') {
                    ++run;
                    ++i;
                }
                // The run counts as escapes only when a quote follows. Three backslashes and a
                // quote give one backslash and a literal quote; two and a quote give one
                // backslash, and the quote is left for the next pass to toggle grouping.
                if (i < n && commandLine[i] == '"') {
                    arg.append(run / 2, '\\');
                    if (run % 2) {
                        arg += '"';
                        ++i;
                    }
                    // An even run leaves the quote to group.
                } else {
                    arg.append(run, '\\');
                }
                continue;
            }
            if (c == '"') {
                // A doubled quote inside a group adds one quote and the group stays open: "a""b c"
                // becomes a"b c.
                if (quoted && i + 1 < n && commandLine[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            arg += c;
            ++i;
        }
        arguments.push_back(std::move(arg));
    }
}

BOOL ShellExecuteOpen(const std::string& target)
{
    if (target.empty())
        return FALSE;
    // A file goes as an absolute path, so no name can pass for an option of the opener.
    const QString item = HasUrlScheme(target) ? SjisToQString(target) : LocalPath(target);
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        const QUrl url = HasUrlScheme(target) ? QUrl(item, QUrl::TolerantMode) : QUrl::fromLocalFile(item);
        return url.isValid() && QDesktopServices::openUrl(url) ? TRUE : FALSE;
    }
    // TRUE says that the opener was started, not that it managed to open the item, because the
    // process is detached.
    return QProcess::startDetached(opener, QStringList{item}) ? TRUE : FALSE;
}
