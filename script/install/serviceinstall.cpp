/*
 * Downloads the files of a script set and puts each in place by renaming a temporary file over its
 * target. Start makes a temporary file for every target, records the pairs in m_temps and starts
 * the fetches; OnDone hands each good file to FileDone. A file leaves m_temps when it is in place,
 * and the set is complete when the map is empty. After a failure or a new Start, the names still
 * pending move to m_orphans, so that a late OnDone only deletes their files.
 */
#include "script/install/serviceinstall.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/sjis.h"
#include "platform/wholefile.h"
#include "res/stringids.h"
#include "res/textformat.h"
#include "script/linefile.h"
#include "script/install/scriptinstallhost.h"
#include "script/install/scriptsetinstaller.h"
#include "settings/strutil.h"

namespace {

std::string FolderOf(const std::string& path)
{
    // A path such as "/a.txt" gives an empty folder, to which MakeTempBeside adds "/", so the root
    // works too.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// An empty file of our own beside the target, so the last step is a rename in one folder.
bool MakeTempBeside(const std::string& target, std::string& temp)
{
    std::string pattern = SjisPathToLocal(FolderOf(target)) + "/.velora-install-XXXXXX";
    // mkstemp writes the name it chose into its argument, so it needs a writable buffer with a
    // closing zero.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    ::fchmod(fd, 0644);
    ::close(fd);
    temp = LocalPathToSjis(name.data());
    return true;
}

void RemoveFile(const std::string& path)
{
    std::remove(SjisPathToLocal(path).c_str());
}

} // namespace

BOOL IsScriptFileName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() < 4 || MbFind(name, ".vsf", 1) == std::string::npos)
        return FALSE;
    return MbCompareNoCase(name.substr(name.size() - 4), ".vsf") == 0 ? TRUE : FALSE;
}

// The installer is not owned; it must be non-null and stay alive while sets can start or fetches
// can end.
CServiceInstall::CServiceInstall(CScriptSetInstaller* installer) : m_pInstaller(installer)
{
}

CServiceInstall::~CServiceInstall()
{
    // The workers end first; what they wrote goes with them.
    m_pFetchWnd.reset();
    for (const auto& [temp, target] : m_temps)
        RemoveFile(temp);
    for (const std::string& temp : m_orphans)
        RemoveFile(temp);
}

void CServiceInstall::Start(const std::string& setName, const CStringList& urls, const CStringList& targets)
{
    if (urls.size() != targets.size())
        return;
    m_strSetName = setName;
    m_urls = urls;
    m_targets = targets;
    m_bFailed = 0;
    // Fetches of an earlier set may still run in the same m_pFetchWnd; their OnDone must not count
    // toward this set.
    for (const auto& [temp, target] : m_temps)
        m_orphans.insert(temp);
    m_temps.clear();
    if (!m_pFetchWnd)
        m_pFetchWnd = std::make_unique<CHttpFetchWnd>(this);
    if (CScriptInstallHost* host = m_pInstaller->GetHost())
        m_pProgress = host->CreateProgress();
    m_strProgressText = FormatString(IDS_INSTALLING, {setName});
    if (m_pProgress) {
        m_pProgress->Show(m_strProgressText);
        m_pProgress->SetProgress(0);
    }
    m_nTotal = static_cast<int>(urls.size());
    // Every temporary file first: a set whose files cannot all be placed fetches nothing.
    std::vector<std::string> temps;
    for (const std::string& target : targets) {
        std::string temp;
        if (!MakeTempBeside(target, temp)) {
            for (const std::string& t : temps)
                RemoveFile(t);
            FileFailed();
            return;
        }
        temps.push_back(temp);
    }
    auto target = targets.begin();
    // OnDone ignores a name it cannot find here, so all pairs go in before the first fetch starts.
    for (const std::string& t : temps)
        m_temps[t] = *target++;
    auto temp = temps.begin();
    for (const std::string& url : urls) {
        const std::string file = *temp++;
        if (!m_pFetchWnd->Fetch(std::string(), url, file, 1, 1)) {
            // Taken out before FileFailed, which turns what is left in m_temps into orphans: an
            // orphan waits for an OnDone, and this fetch did not start.
            RemoveFile(file);
            m_temps.erase(file);
            // The ones not started yet have no fetch that would end them.
            for (auto rest = temp; rest != temps.end(); ++rest) {
                RemoveFile(*rest);
                m_temps.erase(*rest);
            }
            FileFailed();
            return;
        }
    }
}

void CServiceInstall::OnDone(CHttpRequest& record)
{
    const std::string temp = record.m_strLocalFile;
    if (m_orphans.erase(temp)) {
        RemoveFile(temp);
        return;
    }
    if (!m_temps.count(temp))
        return;
    // On success FileDone has already taken the entry out of m_temps; when it fails, the entry is
    // still there for the erase below.
    if (record.m_nHttpStatus != 200 || record.m_nFileStatus != 1 || !FileDone(temp)) {
        RemoveFile(temp);
        m_temps.erase(temp);
        FileFailed();
        return;
    }
    const int pending = static_cast<int>(m_temps.size());
    if (m_pProgress) {
        // With 3 files and 2 pending this is 100 - 200 / 3 = 34; the last file gives 100.
        m_pProgress->SetProgress(100 - pending * 100 / (m_nTotal > 0 ? m_nTotal : 1));
        m_pProgress->SetText(m_strProgressText);
    }
    if (pending == 0) {
        if (m_pProgress)
            m_pProgress->Close();
        m_pProgress.reset();
        m_pInstaller->OnDownloadsDone(m_strSetName);
    }
}

BOOL CServiceInstall::FileDone(const std::string& temp)
{
    const auto it = m_temps.find(temp);
    if (it == m_temps.end())
        return FALSE;
    const std::string target = it->second;
    if (!IsInstallTarget(target))
        return FALSE;
    const std::string localTemp = SjisPathToLocal(temp);
    if (IsScriptFileName(target)) {
        std::string text;
        if (!ReadWholeFile(localTemp, text))
            return FALSE;
        const std::string crlf = MakeCrlfText(text);
        // The line ends are changed in the temporary file, so the target never holds a
        // half-converted text.
        if (crlf != text && !ReplaceWholeFile(localTemp, crlf))
            return FALSE;
    }
    // One rename: the old file stays whole until the new one replaces it.
    if (std::rename(localTemp.c_str(), SjisPathToLocal(target).c_str()) != 0)
        return FALSE;
    // Erased only after the rename, since OnDone takes the size of the map as the number of files
    // not yet in place.
    m_temps.erase(it);
    return TRUE;
}

void CServiceInstall::FileFailed()
{
    m_strProgressText.clear();
    if (m_pProgress)
        m_pProgress->Close();
    m_pProgress.reset();
    m_bFailed = 1;
    // Files already renamed into place stay there; only the pending ones become orphans.
    for (const auto& [temp, target] : m_temps)
        m_orphans.insert(temp);
    m_temps.clear();
    m_pInstaller->OnFailed(m_strSetName);
}
