/*
 * Lets an automation client add, run, look up and remove scripts in the document that a connection
 * index selects. A script gets in either as definitions parsed straight into the document's
 * function table, or as a file whose service name is read, made free of clashes, then added and
 * enabled. Text sent by the client, whole or in parts, is first written to a generated file, whose
 * identity is recorded so that a later delete can tell it from another file at the same path.
 * Scripts not to be kept go on a temporary list that RemoveTempScripts works off.
 */
#include "control/automation/vproxyscripts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>

#include "document/veloradoc.h"
#include "platform/sjis.h"
#include "platform/userdirs.h"
#include "platform/wholefile.h"
#include "script/interp/commandcontext.h"
#include "script/scriptfile.h"
#include "script/scripthost.h"
#include "settings/strutil.h"

namespace {

const char kTmpService[] = "_VLAPI_TMP_SERVICE";
// RemoveTempScripts also searches paths for this text to pick out generated files, so building and
// searching must share it.
const char kScriptFile[] = "_VLAPI_SCRIPT_FILE";
// Names are tried at most this many times before a registration gives up.
constexpr int kMaxNameTries = 1000;

// Base "_VLAPI_SCRIPT_FILE" and number 7 give "_VLAPI_SCRIPT_FILE_7".
std::string Numbered(const std::string& base, int n)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "_%d", n);
    return base + buf;
}

// Whether the document lists the file, exactly as given or as the document keeps full paths.
bool ListsFile(const CVeloraDoc* pDoc, const std::string& file)
{
    const std::string full = ResolveScriptPath(file);
    for (const std::string& listed : pDoc->GetScriptFiles())
        if (listed == file || listed == full)
            return true;
    return false;
}

// Compares byte for byte, so names that differ only in letter case are different here.
bool ListsServiceExactly(const CVeloraDoc* pDoc, const std::string& name)
{
    for (const std::string& listed : pDoc->GetScriptServices())
        if (listed == name)
            return true;
    return false;
}

// The text after the first CR LF; the whole text when there is none.
std::string AfterFirstLine(const std::string& text)
{
    const std::size_t crlf = text.find("\r\n");
    // The 2 steps over the CR LF itself: "/Service a\r\nbody" gives "body".
    return crlf == std::string::npos ? text : text.substr(crlf + 2);
}

// The folder made when missing and kept private: a folder of ours that nobody else can enter.
// A link or a folder of another user in its place is refused.
bool EnsurePrivateFolder(const std::string& sjisPath)
{
    const std::string local = SjisPathToLocal(sjisPath);
    if (!MakeUserFolder(local))
        return false;
    struct stat st;
    // lstat does not follow a link, so a link to a folder fails the S_ISDIR test instead of
    // passing as its target.
    if (::lstat(local.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // The mask 077 covers group and others: 0755 leaves 055 and is brought down to 0700, while
    // 0700 leaves 0 and needs no change.
    if ((st.st_mode & 077) != 0 && ::chmod(local.c_str(), 0700) != 0)
        return false;
    return true;
}

bool PathExists(const std::string& sjisPath)
{
    struct stat st;
    // A dangling link counts as existing too, since lstat looks at the link and not at its target.
    return ::lstat(SjisPathToLocal(sjisPath).c_str(), &st) == 0;
}

bool IsRegularFile(const std::string& sjisPath)
{
    struct stat st;
    // Here links are followed, so a link to a regular file is accepted; folders and pipes are not.
    return ::stat(SjisPathToLocal(sjisPath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

CVProxyScripts::CVProxyScripts(CVProxyRoute& route) : m_route(route) {}

std::string CVProxyScripts::GetKeepFolder()
{
    return GetDataFolder() + "/ScriptTmp";
}

std::string CVProxyScripts::GetTempFolder()
{
    return GetDataFolder() + "/tmp";
}

std::string CVProxyScripts::MakeServiceName()
{
    // The number is used up at once. Script files and renamed services draw on the same counter,
    // so the numbers of one kind can have gaps.
    return Numbered(kTmpService, m_route.GetTempNameCounter()++);
}

// The path is only chosen, not reserved: CreateScriptFile can still fail on it. The result is also
// empty when the tries run out.
std::string CVProxyScripts::MakeScriptFilePath(CVeloraDoc* pDoc, BOOL keep)
{
    const std::string folder = keep ? GetKeepFolder() : GetTempFolder();
    if (!EnsurePrivateFolder(folder))
        return {};
    for (int tries = 0; tries < kMaxNameTries; ++tries) {
        const std::string path = folder + "/" + Numbered(kScriptFile, m_route.GetTempNameCounter()++) + ".vsf";
        // A file left by an earlier run is not taken over: it is not this object's own.
        if (!ListsFile(pDoc, path) && !PathExists(path))
            return path;
    }
    return {};
}

bool CVProxyScripts::CreateScriptFile(const std::string& path, const std::string& text)
{
    const std::string local = SjisPathToLocal(path);
    // O_EXCL makes the call fail when anything is already at the path, so an existing file is
    // never overwritten. Mode 0600 leaves access to the owner alone.
    const int fd = ::open(local.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = WriteAllBytes(fd, text) == 0;
    struct stat st;
    // Taken from the open descriptor, so the identity recorded is that of the file written,
    // whatever the path names by now.
    if (::fstat(fd, &st) != 0)
        ok = false;
    // close can report a write error that came late, so its failure counts as a failed write.
    if (::close(fd) != 0)
        ok = false;
    if (!ok) {
        ::unlink(local.c_str());
        return false;
    }
    m_madeFiles.push_back({local, st.st_dev, st.st_ino});
    return true;
}

bool CVProxyScripts::DeleteMadeFile(const std::string& path)
{
    const std::string local = SjisPathToLocal(path);
    for (auto it = m_madeFiles.begin(); it != m_madeFiles.end(); ++it) {
        if (it->localPath != local)
            continue;
        struct stat st;
        // Only the very file this object created goes.
        const bool same = ::lstat(local.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == it->dev &&
                          st.st_ino == it->ino;
        // The record goes even when the file is not deleted, so each record allows one attempt.
        // The comparison had to come first, because erasing ends the use of the iterator.
        m_madeFiles.erase(it);
        return same && ::unlink(local.c_str()) == 0;
    }
    return false;
}

// Changes only the name; true tells the caller to rewrite the file's header line. False means
// either that the name was free from the start or that the tries ran out, and callers tell these
// apart with ListsServiceExactly.
bool CVProxyScripts::MakeServiceFree(CVeloraDoc* pDoc, std::string& name)
{
    // Numbers are put on the original name, so "foo" becomes "foo_3" and then "foo_4", not
    // "foo_3_4".
    const std::string header = name;
    bool changed = false;
    for (int tries = 0; ListsServiceExactly(pDoc, name); ++tries) {
        if (tries >= kMaxNameTries)
            return false;
        name = Numbered(header, m_route.GetTempNameCounter()++);
        changed = true;
    }
    return changed;
}

BOOL CVProxyScripts::AddAndEnable(CVeloraDoc* pDoc, const std::string& path, const std::string& service)
{
    // The last use of the document: the service's /init may close it.
    return pDoc->AddScript(path) && pDoc->EnableScript(service) ? TRUE : FALSE;
}

// Expects a file just made by CreateScriptFile. The caller's service string is set only when the
// script was added and enabled.
BOOL CVProxyScripts::RegisterWrittenFile(long index, CVeloraDoc* pDoc, const std::string& path, std::string& service,
                                         BOOL keep)
{
    std::string name;
    if (!ReadServiceName(path, name))
        return FALSE;
    if (MakeServiceFree(pDoc, name)) {
        std::string text;
        if (!ReadTextFile(path, text))
            return FALSE;
        // The old file must go first, because CreateScriptFile refuses a path that exists. The new
        // file gets a record of its own, so it can still be deleted later.
        DeleteMadeFile(path);
        if (!CreateScriptFile(path, "/Service " + name + "\r\n" + AfterFirstLine(text)))
            return FALSE;
    } else if (ListsServiceExactly(pDoc, name)) {
        return FALSE;  // no free name was found
    }
    // Listed before enabling, so that a script whose enabling fails is cleaned up as well.
    if (!keep)
        AddTempScript(path, m_route.GetServerName(index));
    if (!AddAndEnable(pDoc, path, name))
        return FALSE;
    service = name;
    return TRUE;
}

BOOL CVProxyScripts::RegScriptFunc(long index, const std::string& text, std::string& service)
{
    if (!m_route.IsConnected(index) || text.empty())
        return FALSE;
    CVeloraDoc* pDoc = m_route.FindDocumentExact(index);
    if (!pDoc)
        return FALSE;
    std::string name = MakeServiceName();
    CScriptFunctionTable& functions = pDoc->GetFunctionTable();
    if (functions.HasService(name))
        name = MakeServiceName();
    functions.ParseFunctionBlock(text, name);
    // An /init among the definitions is not run here; it must not count for the next load.
    functions.ClearInitQueue();
    // The client gets the lower-case name, the same spelling that keys the return values.
    name = SjisToLowerAscii(name);
    pDoc->GetReturnValues()[name] = std::string();
    service = name;
    return TRUE;
}

BOOL CVProxyScripts::DelScriptFunc(long index, const std::string& service)
{
    if (!m_route.IsConnected(index))
        return FALSE;
    CVeloraDoc* pDoc = m_route.FindDocumentExact(index);
    return pDoc && pDoc->GetFunctionTable().RemoveService(service) ? TRUE : FALSE;
}

// The result string is written only on success; after a failure the caller's text is as it was.
BOOL CVProxyScripts::ExecScript(long index, const std::string& line, std::string& result)
{
    if (!m_route.IsConnected(index) || m_route.GetServerName(index).empty() || line.empty())
        return FALSE;
    CVeloraDoc* pDoc = m_route.FindDocument(index);
    if (!pDoc)
        return FALSE;
    CStringArray args;
    CCommandContext context;
    context.Prepare(line, pDoc->GetCurrentChannelName(), &args, std::string(), pDoc);
    int status = 0;
    {
        // The inner block ends the jump count scope as soon as Run returns.
        const CJumpCountScope jumps(*pDoc);
        status = context.Run();
    }
    // A line whose document went while it waited did not run to its end: no result.
    if (status == 0 || context.IsHostGone())
        return FALSE;
    result = context.m_strResult;
    return TRUE;
}

// A failed run and a run with an empty result look the same to the caller.
std::string CVProxyScripts::ExecScriptEx(long index, const std::string& line)
{
    std::string result;
    return ExecScript(index, line, result) ? result : std::string();
}

BOOL CVProxyScripts::DelScript(long index, const std::string& service)
{
    if (!m_route.IsConnected(index) || m_route.GetServerName(index).empty())
        return FALSE;
    CVeloraDoc* pDoc = m_route.FindDocument(index);
    if (!pDoc)
        return FALSE;
    // The order is disable, unload, remove; a step that fails stops the ones after it.
    return pDoc->DisableScript(service) && pDoc->UnloadScript(service) && pDoc->RemoveScript(service) ? TRUE : FALSE;
}

// Registers a file of the client's own where it lies, without a copy. Only a keep of 0 makes the
// script temporary.
BOOL CVProxyScripts::RegScriptFile(long index, const std::string& file, std::string& service, short keep)
{
    if (!m_route.IsConnected(index))
        return FALSE;
    CVeloraDoc* pDoc = m_route.FindDocument(index);
    if (!pDoc)
        return FALSE;
    const std::string full = ResolveProgramPath(file);
    if (file.empty() || !IsRegularFile(full) || ListsFile(pDoc, file))
        return FALSE;
    std::string name;
    if (!ReadServiceName(full, name))
        return FALSE;
    if (MakeServiceFree(pDoc, name)) {
        std::string text;
        // On a name clash the client's file itself gets the new header line, and nothing here puts
        // the old one back.
        if (!ReadTextFile(full, text) || !WriteTextFile(full, "/Service " + name + "\r\n" + AfterFirstLine(text)))
            return FALSE;
    } else if (ListsServiceExactly(pDoc, name)) {
        return FALSE;
    }
    // Set before loading, so the name comes back even when adding or enabling fails.
    service = name;
    // Later cleanup unloads this script but leaves the file, since there is no record of it in
    // m_madeFiles.
    if (keep == 0)
        AddTempScript(full, m_route.GetServerName(index));
    return AddAndEnable(pDoc, full, name);
}

BOOL CVProxyScripts::ChkServiceName(long index, const std::string& service)
{
    if (!m_route.IsConnected(index) || service.empty())
        return FALSE;
    CVeloraDoc* pDoc = m_route.FindDocument(index);
    return pDoc && FindStringNoCase(service, pDoc->GetScriptServices()) >= 0 ? TRUE : FALSE;
}

BOOL CVProxyScripts::GetServiceName(long index, const std::string& file, std::string& service)
{
    if (!m_route.IsConnected(index))
        return FALSE;
    CVeloraDoc* pDoc = m_route.FindDocument(index);
    if (!pDoc || file.empty() || !ListsFile(pDoc, file))
        return FALSE;
    std::string name;
    if (!ReadServiceName(file, name))
        return FALSE;
    service = name;
    return TRUE;
}

BOOL CVProxyScripts::GetScriptFile(long index, const std::string& service, std::string& file)
{
    if (!m_route.IsConnected(index) || service.empty())
        return FALSE;
    CVeloraDoc* pDoc = m_route.FindDocument(index);
    if (!pDoc)
        return FALSE;
    // The service and file lists are matched by position: entry i of one belongs to entry i of the
    // other.
    const int i = FindStringNoCase(service, pDoc->GetScriptServices());
    if (i < 0)
        return FALSE;
    if (i >= static_cast<int>(pDoc->GetScriptFiles().size())) {
        file.clear();
        return FALSE;
    }
    file = *std::next(pDoc->GetScriptFiles().begin(), i);
    return TRUE;
}

BOOL CVProxyScripts::RegScript(long index, const std::string& text, std::string& service, BOOL keep)
{
    if (!m_route.IsConnected(index))
        return FALSE;
    CVeloraDoc* pDoc = m_route.FindDocument(index);
    if (!pDoc)
        return FALSE;
    const std::string path = MakeScriptFilePath(pDoc, keep);
    if (path.empty() || !CreateScriptFile(path, text))
        return FALSE;
    return RegisterWrittenFile(index, pDoc, path, service, keep);
}

// Parts are numbered from 1 with the same count in each call: 1 of 3 and 2 of 3 are stored and
// answer TRUE, 3 of 3 writes the file and registers it. Part 0 with count 0 does it all in one
// call. A failure drops the stored text, so the client starts again at part 1.
BOOL CVProxyScripts::RegScriptEx(long index, long part, long count, const std::string& text, std::string& service,
                                 BOOL keep)
{
    if (count < 0 || !m_route.IsConnected(index)) {
        ResetScriptFields();
        return FALSE;
    }
    CVeloraDoc* pDoc = m_route.FindDocument(index);
    if (!pDoc) {
        ResetScriptFields();
        return FALSE;
    }
    if (part < 0 || part == 1 || count == 0)
        ResetScriptFields();
    // A later part must have a higher number than the last one and the same count. After 2 of 3,
    // another 2 of 3 or a 3 of 4 is refused.
    if (count >= 1 && part >= 2 && !(m_nPendingPart < part && m_nPendingCount == count)) {
        ResetScriptFields();
        return FALSE;
    }
    if (part == count) {
        m_strPendingFile = MakeScriptFilePath(pDoc, keep);
        if (m_strPendingFile.empty()) {
            ResetScriptFields();
            return FALSE;
        }
    }
    m_strPendingText += text;
    m_bPendingKeep = keep;
    m_nPendingPart = part;
    m_nPendingCount = count;
    if (part != count)
        return TRUE;
    std::string name;
    // The keep flag in force is the one sent with the last part, as each call overwrites it.
    if (!CreateScriptFile(m_strPendingFile, m_strPendingText) ||
        !RegisterWrittenFile(index, pDoc, m_strPendingFile, name, m_bPendingKeep)) {
        ResetScriptFields();
        return FALSE;
    }
    m_strPendingService = name;
    service = name;
    return TRUE;
}

void CVProxyScripts::AddTempScript(const std::string& file, const std::string& settingName)
{
    m_tempFiles.push_back(file);
    m_tempSettings.push_back(settingName);
}

void CVProxyScripts::RemoveTempScripts()
{
    for (std::size_t i = 0; i < m_tempFiles.size(); ++i) {
        const std::string& file = m_tempFiles[i];
        // The index is looked up again by setting name. With no match or no document there is
        // nothing to unload, and only the file is left to deal with.
        const long index = m_route.FindServerIndex(m_tempSettings[i]);
        CVeloraDoc* pDoc = index > 0 ? m_route.FindDocument(index) : nullptr;
        if (pDoc && ListsFile(pDoc, file)) {
            std::string name;
            // When a step fails the script may still be in use, so its file is left in place.
            if (!ReadServiceName(file, name) || !pDoc->DisableScript(name) || !pDoc->UnloadScript(name) ||
                !pDoc->RemoveScript(name))
                continue;
        }
        // The name is only a first filter. A client's file that happens to contain this text has
        // no record, and DeleteMadeFile leaves it alone.
        if (file.find(kScriptFile) != std::string::npos)
            DeleteMadeFile(file);
    }
    m_tempFiles.clear();
    m_tempSettings.clear();
}

void CVProxyScripts::ResetScriptFields()
{
    m_strPendingService.clear();
    m_strPendingText.clear();
    m_nPendingPart = 0;
    m_nPendingCount = 0;
    m_bPendingKeep = FALSE;
    m_strPendingFile.clear();
}
