/*
 * Installs a set of script files into one setting, from a description file to the registered
 * scripts. Start reads and checks the description, Prepare settles the user's questions, and the
 * download then reports back through OnDownloadsDone or OnFailed. The setting pointer doubles as
 * the busy mark: Start sets it and Reset clears it. Dialogs run nested loops in which the
 * installer or the document can go, so the steps hold a life reference and test it before touching
 * members again. The free functions above the class decide where a downloaded file may be written
 * and whether its name clashes with a registered script.
 */
#include "script/install/scriptsetinstaller.h"

#include <QFileInfo>
#include <QUrl>
#include <filesystem>
#include <set>
#include <vector>

#include "platform/profile.h"
#include "platform/sjis.h"
#include "platform/userdirs.h"
#include "platform/wholefile.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "res/textformat.h"
#include "script/linefile.h"
#include "script/scriptfile.h"
#include "script/scripthost.h"
#include "script/install/scriptinstallhost.h"
#include "script/interp/scripttext.h"
#include "script/install/scripturl.h"
#include "script/install/serviceinstall.h"
#include "settings/setting.h"
#include "settings/strutil.h"

namespace {

// The largest UrlCount accepted: 1024 passes, 1025 makes the description invalid.
constexpr int kMaxSetFiles = 1024;
constexpr const char* kSection = "Service";

// In Shift-JIS the second byte of a double-byte character can equal "\", so the length test keeps
// such a character from being split. The index must stand on the first byte of a character.
bool IsSeparator(std::string_view s, std::size_t i)
{
    return SjisCharLen(s, i) == 1 && (s[i] == '/' || s[i] == '\\');
}

bool HasControlByte(std::string_view s)
{
    // A plain byte walk is enough here, because the second bytes of Shift-JIS characters start at
    // 0x40 and leave out 0x7F.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

// A single-byte character of s outside a double-byte one.
bool HasChar(std::string_view s, char c)
{
    for (std::size_t i = 0; i < s.size(); i += SjisCharLen(s, i))
        if (SjisCharLen(s, i) == 1 && s[i] == c)
            return true;
    return false;
}

// One name of a path: no separator, no drive, nothing that leaves or names a folder itself.
bool IsPlainName(std::string_view piece)
{
    return !piece.empty() && piece != "." && piece != ".." && !HasControlByte(piece) && !HasChar(piece, '/') &&
           !HasChar(piece, '\\') && !HasChar(piece, ':');
}

// The folder value's pieces ("\" and "/" both separate); FALSE for an absolute folder or a
// piece that is not a plain name.
bool SplitFolder(const std::string& dir, std::vector<std::string>& pieces)
{
    // An empty folder value is valid and gives no pieces: the file then goes directly into the
    // data folder.
    if (dir.empty())
        return true;
    if (IsSeparator(dir, 0))
        return false;
    std::size_t start = 0;
    for (std::size_t i = 0;; i += SjisCharLen(dir, i)) {
        // The end of the text closes a piece just as a separator does. "a\b" gives "a" at index 1
        // and "b" at index 3. A doubled or trailing separator, as in "a//b" or "a/", produces an
        // empty piece and so refuses the whole value.
        if (i >= dir.size() || IsSeparator(dir, i)) {
            const std::string piece = dir.substr(start, i - start);
            if (!IsPlainName(piece))
                return false;
            pieces.push_back(piece);
            if (i >= dir.size())
                return true;
            start = i + 1;
        }
    }
}

// The URL's file name: its last non-empty piece between "/" once the query and the fragment
// are gone, trimmed.
std::string UrlFileName(const std::string& url)
{
    std::string path = url;
    for (std::size_t i = 0; i < path.size(); i += SjisCharLen(path, i))
        if (SjisCharLen(path, i) == 1 && (path[i] == '?' || path[i] == '#')) {
            path.resize(i);
            break;
        }
    std::string last;
    std::size_t start = 0;
    for (std::size_t i = 0;; i += SjisCharLen(path, i)) {
        if (i >= path.size() || (SjisCharLen(path, i) == 1 && path[i] == '/')) {
            std::string piece = TrimScriptText(path.substr(start, i - start));
            if (!piece.empty())
                last = std::move(piece);
            if (i >= path.size())
                return last;
            start = i + 1;
        }
    }
}

} // namespace

// The canonical target must lie below the data folder and be none of the program's own files
// (the common script, the registry hive and its journals).
BOOL IsInstallTarget(const std::string& target)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // weakly_canonical resolves links and dots in the part of a path that exists and accepts a
    // rest that doesn't, as a target is usually not there before its download. Both sides are
    // resolved the same way, so the comparison is between real locations.
    const fs::path base = fs::weakly_canonical(fs::path(SjisPathToLocal(GetDataFolder())), ec);
    if (ec)
        return FALSE;
    const fs::path t = fs::weakly_canonical(fs::path(SjisPathToLocal(target)), ec);
    if (ec)
        return FALSE;
    const fs::path rel = t.lexically_relative(base);
    // An empty result means no relative path exists, ".." means the target lies outside the data
    // folder, and "." means it is the data folder itself.
    if (rel.empty() || *rel.begin() == ".." || *rel.begin() == ".")
        return FALSE;
    const std::string name = t.filename().string();
    // A distance of 1 means the file stands directly in the data folder; the same name in a
    // subfolder is allowed.
    if (std::distance(rel.begin(), rel.end()) == 1 && MbCompareNoCase(name, "gscript.vsf") == 0)
        return FALSE;
    const fs::path config = fs::weakly_canonical(fs::path(SjisPathToLocal(GetConfigFolder())), ec);
    // The test is for a prefix, so names that carry a suffix after "registry.db" are refused too.
    if (!ec && t.parent_path() == config && name.rfind("registry.db", 0) == 0)
        return FALSE;
    return TRUE;
}

int CompareNames(const CStringList& presentNames, const CStringList& files, const std::string& name,
                 const std::string& file)
{
    // Empty values are sorted out first, because a registered file without a readable name is kept
    // as an empty string and would otherwise match an empty name.
    if (name.empty() || file.empty())
        return NAMES_EMPTY;
    const int f = FindStringNoCase(file, files);
    const int n = FindStringNoCase(name, presentNames);
    // The two lists run index for index, so equal indexes mean one entry. With files {a, b} and
    // names {x, y}, the pair a and x is the same entry (0 and 0), while a and y are both taken (0
    // and 1).
    if (f >= 0 && n >= 0)
        return f == n ? NAMES_SAME_ENTRY : NAMES_BOTH_TAKEN;
    if (f >= 0)
        return NAMES_FILE_TAKEN;
    if (n >= 0)
        return NAMES_NAME_TAKEN;
    return NAMES_NEW;
}

// Builds the path from checked pieces joined with "/", whichever separator the folder value used,
// then checks the resolved result again. On failure the target stays empty.
BOOL MakeSetTarget(const std::string& dir, const std::string& url, std::string& target)
{
    target.clear();
    std::vector<std::string> pieces;
    if (!SplitFolder(dir, pieces))
        return FALSE;
    const std::string name = UrlFileName(url);
    if (!IsPlainName(name))
        return FALSE;
    std::string path = GetDataFolder();
    for (const std::string& p : pieces)
        path += "/" + p;
    path += "/" + name;
    if (!IsInstallTarget(path))
        return FALSE;
    target = std::move(path);
    return TRUE;
}

CScriptSetInstaller::CScriptSetInstaller() : m_pServiceInstall(std::make_unique<CServiceInstall>(this))
{
}

// Defined here because destroying the unique_ptr needs the complete CServiceInstall, which the
// header only declares.
CScriptSetInstaller::~CScriptSetInstaller() = default;

// The setting's slot owns the installer. A slot that is empty or holds another type gets a new
// one, and the returned reference is valid only as long as the slot keeps that object.
CScriptSetInstaller& CScriptSetInstaller::Of(CSetting& setting)
{
    if (auto* installer = dynamic_cast<CScriptSetInstaller*>(setting.ScriptSetInstaller.get()))
        return *installer;
    auto installer = std::make_unique<CScriptSetInstaller>();
    CScriptSetInstaller& result = *installer;
    setting.ScriptSetInstaller = std::move(installer);
    return result;
}

// Returns the installer to idle: clearing the setting pointer is what makes IsBusy false. The host
// is kept, so a later Start can still show its dialogs.
void CScriptSetInstaller::Reset()
{
    m_strFirstLocalFile.clear();
    m_urls.clear();
    m_localFiles.clear();
    m_serviceNames.clear();
    m_presentNames.clear();
    m_strName.clear();
    m_strMessage.clear();
    m_strAuthor.clear();
    m_strMail.clear();
    m_strDate.clear();
    m_strVersion.clear();
    m_nFileCount = 0;
    m_dirs.clear();
    m_distinctDirs.clear();
    m_bNewSetting = 0;
    m_bConnect = 0;
    m_bInstall = 1;
    m_pSetting = nullptr;
    m_pDocument = nullptr;
    m_documentLife = CLifeRef();
}

void CScriptSetInstaller::GetFileListText(std::string& text) const
{
    text.clear();
    JoinLines(m_localFiles, text);
}

void CScriptSetInstaller::GetHostListText(std::string& text) const
{
    CStringList hosts;
    for (const std::string& url : m_urls) {
        const std::string host = QUrl(QString::fromLatin1(url.c_str())).host().toStdString();
        if (FindStringNoCase(host, hosts) < 0)
            hosts.push_back(host);
    }
    text.clear();
    JoinLines(hosts, text);
}

// The raw pointer alone doesn't tell whether the document still exists; the life reference does.
// Ask again after anything that ran a dialog or a script instead of keeping an earlier result.
CScriptHost* CScriptSetInstaller::LiveDocument() const
{
    if (!m_pDocument || !m_documentLife.IsAlive())
        return nullptr;
    return m_pDocument;
}

// Without a host nothing is shown. The installer may be destroyed by the time this returns, so
// callers test their own life reference before using members.
void CScriptSetInstaller::Message(UINT id, std::initializer_list<std::string_view> args)
{
    if (!m_pHost)
        return;
    // The box ends when the installer goes with its setting meanwhile.
    CLoopScope scope;
    scope.Watch(kLoopSetting, m_life);
    m_pHost->ShowMessage(FormatString(id, args));
}

bool CScriptSetInstaller::AskOkCancel(UINT id, std::initializer_list<std::string_view> args)
{
    if (!m_pHost)
        return false;
    CLoopScope scope;
    scope.Watch(kLoopSetting, m_life);
    const bool ok = m_pHost->AskOkCancel(FormatString(id, args));
    // An OK counts only while the watched installer still exists. The local scope answers this, so
    // no member is read after the box. Without a host the answer is Cancel.
    return ok && !scope.IsGone();
}

int CScriptSetInstaller::ReadDescriptionFile(const std::string& path)
{
    // The loops below append to these lists, so leftovers would shift the indexes that tie URLs,
    // files and names together. A failed read can leave the fields partly filled; Start then
    // resets them through OnInvalidFile.
    m_urls.clear();
    m_localFiles.clear();
    m_serviceNames.clear();
    m_dirs.clear();
    m_distinctDirs.clear();
    m_strFirstLocalFile.clear();
    const std::string file = ResolveProgramPath(path);
    std::string data;
    if (!ReadWholeFile(SjisPathToLocal(file), data))
        return 0;
    // The file's line ends become CR LF where it stands, replaced whole; a file that cannot be
    // rewritten is still read.
    const std::string crlf = MakeCrlfText(data);
    if (crlf != data)
        ReplaceWholeFile(SjisPathToLocal(file), crlf);
    // The profile is loaded from the disk, so this has to follow the rewriting of the line ends.
    CProfileFile ini;
    if (!ini.Load(file))
        return 0;
    auto value = [&](const std::string& key) { return ini.GetValue(kSection, key).value_or(std::string()); };
    m_strMessage = value("Message");
    m_strAuthor = value("Author");
    m_strMail = value("Mail");
    m_strDate = value("Date");
    m_strVersion = value("Version");
    m_strName = value("Name");
    m_nFileCount = ini.GetInt(kSection, "UrlCount", 0);
    const int n = m_nFileCount;
    // A missing UrlCount reads as 0 and fails here. Only entry 0 must have a name; later entries
    // may leave it empty.
    if (n < 1 || n > kMaxSetFiles || m_strAuthor.empty() || m_strMail.empty() || m_strName.empty() ||
        value("Url0").empty() || value("Name0").empty())
        return 0;
    for (int i = 0; i < n; ++i) {
        const std::string dir = MbMakeLower(value("Dir" + std::to_string(i)));
        // The test for ".." looks at the whole value, so a folder such as "a..b" is refused as
        // well. One bad folder makes the whole description invalid.
        if (HasChar(dir, ':') || MbFind(dir, "..") != std::string::npos || (!dir.empty() && IsSeparator(dir, 0)))
            return 0;
        m_dirs.push_back(dir);
        // The distinct list lets Prepare ask once per folder, however many files share it. The
        // empty value is left out since it stands for the data folder.
        if (!dir.empty() && FindStringNoCase(dir, m_distinctDirs) < 0)
            m_distinctDirs.push_back(dir);
    }
    auto dir = m_dirs.begin();
    for (int i = 0; i < n; ++i, ++dir) {
        const std::string url = value("Url" + std::to_string(i));
        if (url.empty() || !ContainsUrl(url))
            return 0;
        m_urls.push_back(url);
        std::string target;
        if (!MakeSetTarget(*dir, url, target))
            return 0;
        m_localFiles.push_back(target);
    }
    // Empty names are stored too, which keeps this list as long as the file list.
    for (int i = 0; i < n; ++i)
        m_serviceNames.push_back(MbMakeLower(value("Name" + std::to_string(i))));
    m_strFirstLocalFile = m_localFiles.front();
    return 1;
}

int CScriptSetInstaller::Start(const std::string& path, CSetting* pSetting, CScriptHost* pDocument, int bNewSetting,
                               int bConnect)
{
    // This must come before Reset, which would wipe the state of the running installation.
    if (IsBusy()) {
        // Another installation of this setting is between its steps; mixing the two would
        // register the files of neither correctly.
        Message(IDS_INSTALL_BUSY, {});
        return 0;
    }
    if (!pSetting)
        return 0;
    Reset();
    m_pSetting = pSetting;
    m_pDocument = pDocument;
    m_documentLife = pDocument ? pDocument->HostLife() : CLifeRef();
    m_bNewSetting = bNewSetting;
    m_bConnect = bConnect;
    if (!ReadDescriptionFile(path)) {
        OnInvalidFile(path);
        return 0;
    }
    // The result 1 says only that the description was valid; the user may have cancelled inside
    // Prepare. The installer itself may be gone by then, so nothing after this call may touch a
    // member.
    Prepare();
    return 1;
}

// Asks everything before the first download: the set itself, name clashes, missing folders, then
// files to be overwritten. A Cancel at any of these resets the installer, and a run whose
// installer has gone returns without touching it.
void CScriptSetInstaller::Prepare()
{
    const CLifeRef alive(m_life);
    // A set that came with a new setting skips this dialog. Otherwise a missing host counts as a
    // refusal.
    if (!m_bNewSetting) {
        CScriptSetTexts texts;
        texts.setName = m_strName;
        texts.version = m_strVersion;
        texts.date = m_strDate;
        texts.author = m_strAuthor;
        texts.mail = m_strMail;
        texts.description = m_strMessage;
        GetFileListText(texts.files);
        GetHostListText(texts.hosts);
        bool ok = false;
        if (m_pHost) {
            CLoopScope scope;
            scope.Watch(kLoopSetting, alive);
            ok = m_pHost->ConfirmInstall(texts);
        }
        if (!alive.IsAlive())
            return;
        if (!ok) {
            Reset();
            return;
        }
    }
    if (m_localFiles.size() != m_serviceNames.size() || !m_pSetting) {
        Reset();
        return;
    }
    m_presentNames.clear();
    // A file whose name can't be read gets an empty entry rather than none, so that the index of a
    // name still finds its file.
    for (const std::string& file : m_pSetting->ServiceFiles) {
        std::string name;
        if (!ReadServiceName(file, name))
            name.clear();
        m_presentNames.push_back(name);
    }
    // The files of this very script, confirmed for re-installing: replaced without a question.
    std::set<std::string> confirmed;
    auto name = m_serviceNames.begin();
    for (auto file = m_localFiles.begin(); file != m_localFiles.end(); ++file, ++name) {
        // New pairs and entries with an empty name fall through to the default and go on. A clash
        // ends the installation, and an identical entry is a reinstallation that needs the user's
        // OK.
        switch (CompareNames(m_presentNames, m_pSetting->ServiceFiles, *name, *file)) {
        case NAMES_FILE_TAKEN:
            Message(IDS_FILE_TAKEN, {*file});
            if (alive.IsAlive())
                Reset();
            return;
        case NAMES_NAME_TAKEN:
            Message(IDS_NAME_TAKEN, {*name});
            if (alive.IsAlive())
                Reset();
            return;
        case NAMES_BOTH_TAKEN:
            Message(IDS_BOTH_TAKEN, {*file, *name});
            if (alive.IsAlive())
                Reset();
            return;
        case NAMES_SAME_ENTRY: {
            const std::string service = *name, path = *file;
            const bool ok = AskOkCancel(IDS_REINSTALL, {service, path});
            if (!alive.IsAlive())
                return;
            if (!ok) {
                Reset();
                return;
            }
            // The old script is disabled before its file is replaced. The document is looked up
            // only now, since it may have closed while the question was open.
            if (CScriptHost* doc = LiveDocument())
                doc->DisableScript(service);
            if (!alive.IsAlive() || !m_pSetting)
                return;
            confirmed.insert(path);
            break;
        }
        default:
            break;
        }
    }
    const CStringList folders = m_distinctDirs;
    for (const std::string& dir : folders) {
        std::string folder = dir;
        // Only real separators are changed; a "\" byte inside a double-byte character stays as it
        // is.
        for (std::size_t i = 0; i < folder.size(); i += SjisCharLen(folder, i))
            if (IsSeparator(folder, i))
                folder[i] = '/';
        folder = GetDataFolder() + "/" + folder;
        if (QFileInfo(SjisPathToQString(folder)).isDir())
            continue;
        // The folder passes the same check as a file, after links are resolved, and before
        // anything is created.
        if (!IsInstallTarget(folder)) {
            OnFailed(m_strName);
            return;
        }
        const bool ok = AskOkCancel(IDS_MAKE_FOLDER, {folder});
        if (!alive.IsAlive())
            return;
        if (!ok) {
            Reset();
            return;
        }
        if (!MakeUserFolder(SjisPathToLocal(folder))) {
            OnFailed(m_strName);
            return;
        }
    }
    // A file already there is replaced only when the user agrees.
    const CStringList files = m_localFiles, names = m_serviceNames;
    auto service = names.begin();
    for (auto file = files.begin(); file != files.end(); ++file, ++service) {
        if (confirmed.count(*file) || !QFileInfo::exists(SjisPathToQString(*file)))
            continue;
        const bool ok = AskOkCancel(IDS_HTTP_OVERWRITE, {service->empty() ? m_strName : *service, *file});
        if (!alive.IsAlive())
            return;
        if (!ok) {
            Reset();
            return;
        }
    }
    // The setting pointer stays set from here, so another Start is turned away until the
    // download's report ends this installation.
    m_pServiceInstall->Start(m_strName, m_urls, m_localFiles);
}

void CScriptSetInstaller::OnDownloadsDone(const std::string& setName)
{
    const CLifeRef alive(m_life);
    // The setting pointer is empty if the installation was reset before the report arrived; there
    // is then nothing to register.
    if (!m_pSetting || m_localFiles.size() != m_serviceNames.size()) {
        Reset();
        return;
    }
    CScriptHost* doc = LiveDocument();
    CStringList newFiles, newNames;
    auto wanted = m_serviceNames.begin();
    for (auto file = m_localFiles.begin(); file != m_localFiles.end(); ++file, ++wanted) {
        std::string name;
        // A file that is no script, or has no readable service name, stays on the disk but is not
        // registered or offered for enabling.
        if (!IsScriptFileName(*file) || !ReadServiceName(*file, name))
            continue;
        // The name inside the downloaded file must match the one in the description, apart from
        // case, because the clash checks in Prepare were made with the described name.
        if (MbCompareNoCase(name, *wanted) != 0) {
            Message(IDS_NAME_MISMATCH, {*file, *wanted});
            if (alive.IsAlive())
                Reset();
            return;
        }
        newFiles.push_back(*file);
        newNames.push_back(name);
        if (doc)
            doc->AddScript(*file);
    }
    m_pSetting->Changed = 1;
    CStringList flags;
    if (m_pHost) {
        CLoopScope scope;
        scope.Watch(kLoopSetting, alive);
        m_pHost->ChooseScripts(LoadString(IDS_CHOOSE_SCRIPTS), newNames, flags);
    }
    if (!alive.IsAlive())
        return;
    // There must be one flag per name, as the lists are walked together below. Without a host the
    // flags stay empty, so a set with at least one script ends here.
    if (!m_pSetting || flags.size() != newNames.size()) {
        Reset();
        return;
    }
    // The setting's switch of a registered file.
    auto setSwitch = [this](const std::string& file, const std::string& state) {
        const int i = FindStringNoCase(file, m_pSetting->ServiceFiles);
        if (i >= 0 && i < static_cast<int>(m_pSetting->ActiveServices.size()))
            *std::next(m_pSetting->ActiveServices.begin(), i) = state;
    };
    // From here doc only tells that the scripts were added through the document. It may have
    // closed during the dialog, so the loop asks LiveDocument for each script instead of using
    // this pointer.
    if (doc) {
        const CStringList names = newNames, files = newFiles, chosen = flags;
        auto file = files.begin();
        auto flag = chosen.begin();
        for (auto n = names.begin(); n != names.end(); ++n, ++file, ++flag) {
            if (*flag != "1")
                continue;
            if (CScriptHost* live = LiveDocument()) {
                // Its /init may wait or ask: they end when the installer goes meanwhile.
                CLoopScope scope;
                scope.Watch(kLoopSetting, alive);
                live->EnableScript(*n);
            } else
                setSwitch(*file, "on"); // the frame closed meanwhile: the setting keeps the choice
            if (!alive.IsAlive() || !m_pSetting)
                return;
        }
    } else {
        // With no document the setting is edited directly. The names are read again because the
        // download may have replaced registered files.
        m_presentNames.clear();
        for (const std::string& file : m_pSetting->ServiceFiles) {
            std::string name;
            if (!ReadServiceName(file, name))
                name.clear();
            m_presentNames.push_back(name);
        }
        auto file = newFiles.begin();
        auto flag = flags.begin();
        for (auto n = newNames.begin(); n != newNames.end(); ++n, ++file, ++flag) {
            const std::string state = *flag == "1" ? "on" : "off";
            switch (CompareNames(m_presentNames, m_pSetting->ServiceFiles, *n, *file)) {
            case NAMES_NEW:
                // All three lists grow at the front together to stay index for index: files {b}
                // with switches {off} become {a, b} with {on, off} when a is added as chosen.
                m_pSetting->ServiceFiles.push_front(*file);
                m_pSetting->ActiveServices.push_front(state);
                m_presentNames.push_front(*n);
                break;
            case NAMES_SAME_ENTRY:
                setSwitch(*file, state);
                break;
            default:
                Message(IDS_NAME_MISMATCH, {*file, *n});
                if (alive.IsAlive())
                    Reset();
                return;
            }
        }
    }
    EndInstallation();
}

// Ends through EndInstallation rather than Reset, so a set that came with a new setting still gets
// its end action after a failure.
void CScriptSetInstaller::OnFailed(const std::string& setName)
{
    const CLifeRef alive(m_life);
    Message(IDS_INSTALL_FAILED, {setName});
    if (alive.IsAlive())
        EndInstallation();
}

void CScriptSetInstaller::OnInvalidFile(const std::string& path)
{
    const CLifeRef alive(m_life);
    Message(IDS_INVALID_VSL, {path});
    if (alive.IsAlive())
        Reset();
}

void CScriptSetInstaller::EndInstallation()
{
    // The values are copied because Reset clears them. Reset runs first so that the installer is
    // already idle when the host acts, and no member is used after the host's call.
    CSetting* setting = m_pSetting;
    CScriptInstallHost* host = m_pHost;
    const int newSetting = m_bNewSetting, connect = m_bConnect;
    Reset();
    if (!newSetting || !host)
        return;
    if (connect)
        host->ConnectWithSetting(setting);
    else
        host->OpenServerSettings();
}
