// Script registration and running for automation clients: generated services and script files,
// the chunked upload, and the temporary scripts removed when the client lets the object go.
#pragma once

#include <string>
#include <vector>

#include "control/automation/vproxyvars.h"
#include "platform/wintypes.h"

class CVeloraDoc;

class CVProxyScripts
{
public:
    explicit CVProxyScripts(CVProxyRoute& route);
    CVProxyScripts(const CVProxyScripts&) = delete;
    CVProxyScripts& operator=(const CVProxyScripts&) = delete;

    // The members; each needs the index connected. A service passed by reference may come back
    // generated or renamed.
    BOOL RegScriptFunc(long index, const std::string& text, std::string& service);
    BOOL DelScriptFunc(long index, const std::string& service);
    BOOL ExecScript(long index, const std::string& line, std::string& result);
    std::string ExecScriptEx(long index, const std::string& line);
    BOOL DelScript(long index, const std::string& service);
    BOOL RegScriptFile(long index, const std::string& file, std::string& service, short keep);
    BOOL ChkServiceName(long index, const std::string& service);
    BOOL GetServiceName(long index, const std::string& file, std::string& service);
    BOOL GetScriptFile(long index, const std::string& service, std::string& file);
    BOOL RegScript(long index, const std::string& text, std::string& service, BOOL keep);
    BOOL RegScriptEx(long index, long part, long count, const std::string& text, std::string& service, BOOL keep);

    void AddTempScript(const std::string& file, const std::string& settingName);
    // Unloads the temporary scripts and deletes the generated files this object made.
    void RemoveTempScripts();
    void ResetScriptFields();

    // The folders of generated files (Shift-JIS, "/" separators, no final "/"): kept scripts
    // under the data folder's "ScriptTmp", the others in a private folder of the user (0700);
    // both are made when missing.
    static std::string GetKeepFolder();
    static std::string GetTempFolder();

    // The temporary scripts, in registration order.
    const std::vector<std::string>& GetTempScriptFiles() const { return m_tempFiles; }
    const std::vector<std::string>& GetTempScriptSettings() const { return m_tempSettings; }

private:
    std::string MakeServiceName();
    // A generated file path not in the document's script file list; empty when no folder.
    std::string MakeScriptFilePath(CVeloraDoc* pDoc, BOOL keep);
    // Creates the file new (never through a link) and writes the text; the file is recorded
    // as this object's own.
    bool CreateScriptFile(const std::string& path, const std::string& text);
    // Deletes the file when it is still the very file this object created.
    bool DeleteMadeFile(const std::string& path);
    // A header's name made free in the document, and the file rewritten when it changed.
    bool MakeServiceFree(CVeloraDoc* pDoc, std::string& name);
    // From the file just written: read its service, free the name, remember and load it.
    BOOL RegisterWrittenFile(long index, CVeloraDoc* pDoc, const std::string& path, std::string& service, BOOL keep);
    BOOL AddAndEnable(CVeloraDoc* pDoc, const std::string& path, const std::string& service);

    CVProxyRoute& m_route;

    // The pending chunked upload.
    std::string m_strPendingService;
    std::string m_strPendingText;
    long m_nPendingPart = 0;
    long m_nPendingCount = 0;
    BOOL m_bPendingKeep = FALSE;
    std::string m_strPendingFile;

    // The temporary scripts: file path and setting name, index for index.
    std::vector<std::string> m_tempFiles;
    std::vector<std::string> m_tempSettings;
    // The generated files this object created (local paths), the only ones it deletes.
    struct CMadeFile
    {
        std::string localPath;
        unsigned long long dev;
        unsigned long long ino;
    };
    std::vector<CMadeFile> m_madeFiles;
};
