// The script-set installer each setting carries: it reads a set's description (.vsl), shows it,
// checks its files and service names against the setting's scripts, downloads the files, lets
// the user choose which new scripts to enable and registers them. Idle until Start.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "platform/nestedloop.h"
#include "platform/wintypes.h"
#include "settings/members/scriptsetinstallerslot.h"

class CScriptHost;
class CScriptInstallHost;
class CServiceInstall;
class CSetting;

// The results of CompareNames.
enum : int {
    NAMES_FILE_TAKEN = 256,  // the file is registered under another service name
    NAMES_NAME_TAKEN = 257,  // the service name is registered with another file
    NAMES_BOTH_TAKEN = 258,  // both are registered, in different entries
    NAMES_NEW = 259,         // neither is registered
    NAMES_SAME_ENTRY = 260,  // both are registered in the same entry
    NAMES_EMPTY = 261,       // the service name or the file is empty
};

// The name check: present names and files are the setting's scripts, index for index.
int CompareNames(const CStringList& presentNames, const CStringList& files, const std::string& name,
                 const std::string& file);

// The absolute target of a set's file below the data folder, from its folder value (already
// lower-cased) and its URL; FALSE for a folder or a URL piece that would leave the folder or
// name one of the program's own files.
BOOL MakeSetTarget(const std::string& dir, const std::string& url, std::string& target);
// TRUE when the path, resolved, lies below the data folder and is none of the program's own files.
BOOL IsInstallTarget(const std::string& target);

class CScriptSetInstaller : public CScriptSetInstallerSlot
{
public:
    CScriptSetInstaller();
    ~CScriptSetInstaller() override;

    // The installer of the setting, made when it has none yet.
    static CScriptSetInstaller& Of(CSetting& setting);

    // Where the installer's dialogs and end actions go; set before Start.
    void SetHost(CScriptInstallHost* host) { m_pHost = host; }
    CScriptInstallHost* GetHost() const { return m_pHost; }

    // 1 when the description was valid and the installation goes on; 0 when it was invalid or
    // another installation of this setting is running.
    int Start(const std::string& path, CSetting* pSetting, CScriptHost* pDocument, int bNewSetting, int bConnect);
    // 1 when the file is a valid description; the fields hold it (nothing is reset first).
    int ReadDescriptionFile(const std::string& path);
    int IsBusy() const { return m_pSetting != nullptr; }
    void Reset();
    // The local files, each followed by CR LF.
    void GetFileListText(std::string& text) const;
    // The distinct hosts of the URLs, each followed by CR LF.
    void GetHostListText(std::string& text) const;

    // From the set download.
    void OnDownloadsDone(const std::string& setName);
    void OnFailed(const std::string& setName);
    void OnInvalidFile(const std::string& path);

    // The description, in file order.
    std::string m_strFirstLocalFile;
    CStringList m_urls;
    CStringList m_localFiles;
    CStringList m_serviceNames; // lower case
    CStringList m_presentNames;
    std::string m_strName, m_strMessage, m_strAuthor, m_strMail, m_strDate, m_strVersion;
    int m_nFileCount = 0;
    CStringList m_dirs;
    CStringList m_distinctDirs;
    int m_bNewSetting = 0;
    int m_bConnect = 0;
    int m_bInstall = 1; // read by the new-setting wizard

private:
    void Prepare();
    void EndInstallation();
    // The document while it is still there.
    CScriptHost* LiveDocument() const;
    void Message(UINT id, std::initializer_list<std::string_view> args);
    bool AskOkCancel(UINT id, std::initializer_list<std::string_view> args);

    std::unique_ptr<CServiceInstall> m_pServiceInstall;
    CSetting* m_pSetting = nullptr;
    CScriptHost* m_pDocument = nullptr;
    CLifeRef m_documentLife;
    CScriptInstallHost* m_pHost = nullptr;
    // Gone with the installer, so a run that outlived it in a dialog stops there.
    CLifeToken m_life;
};
