// The download of a script set: every file fetched at once into a temporary file beside its
// target, moved into place as it arrives, with a progress window; the first failure ends the set.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/wintypes.h"
#include "script/install/httpfetch.h"

class CScriptInstallProgress;
class CScriptSetInstaller;

class CServiceInstall : public CHttpFetchClient
{
public:
    explicit CServiceInstall(CScriptSetInstaller* installer);
    ~CServiceInstall() override;
    CServiceInstall(const CServiceInstall&) = delete;
    CServiceInstall& operator=(const CServiceInstall&) = delete;

    // Nothing when the lists differ in length.
    void Start(const std::string& setName, const CStringList& urls, const CStringList& targets);
    void OnDone(CHttpRequest& record) override;
    int GetPendingCount() const { return static_cast<int>(m_temps.size()); }

private:
    // FALSE when a step of putting the file in place failed.
    BOOL FileDone(const std::string& temp);
    void FileFailed();

    std::string m_strSetName;
    CStringList m_urls;
    CStringList m_targets;
    CScriptSetInstaller* m_pInstaller;
    // Temporary file -> target, for the fetches of the set still pending.
    std::map<std::string, std::string> m_temps;
    // Temporary files of fetches that still run after the set ended; deleted when they end.
    std::set<std::string> m_orphans;
    std::unique_ptr<CHttpFetchWnd> m_pFetchWnd;
    std::unique_ptr<CScriptInstallProgress> m_pProgress;
    std::string m_strProgressText;
    int m_nTotal = 0;
    int m_bFailed = 0;
};

// TRUE for a name that holds ".vsf" after its first character and ends with ".vsf" in any case.
BOOL IsScriptFileName(const std::string& path);
