// The document's two rules on received messages (keywords, URLs) and the HTML URL log.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>

#include "document/externalreport.h"
#include "document/veloradoc.h"
#include "irc/ircevent.h"
#include "platform/sjis.h"
#include "platform/sound.h"
#include "platform/userdirs.h"
#include "platform/wholefile.h"
#include "res/stringids.h"
#include "res/textformat.h"
#include "settings/setting.h"
#include "settings/strutil.h"

namespace {
constexpr int kShowNoActivate = 4;
// Names tried for one second's automatic log: URL<time>.htm, then -2 ... up to this.
constexpr int kMaxLogSuffix = 99;

// In the order they are searched.
constexpr std::array<std::string_view, 17> kUrlSchemes = {
    "http://",  "https://", "ftp://",  "gopher://", "nntp://", "telnet://", "prospero://", "wais://", "file:/",
    "mailto:",  "snews:",   "news:",   "rtsp://",   "rtspu://", "mms://",   "mmst://",     "mmsu://"};

bool IsUrlChar(char c)
{
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return true;
    return c != '\0' && std::strchr("$-_.+!*'(),%;/?:@&=#~", c) != nullptr;
}

// Where a message was said: its channel, or the private talk's partner.
std::string WhereOf(const CIrcMessageEvent& message)
{
    return message.IsToChannel() || message.GetNick().empty() ? message.GetTarget() : message.GetNick();
}

// The named file created for writing; an automatic name that is taken moves on to the next
// suffix, so two logs of one second both stay. -1 when none could be made.
int CreateLogFile(std::string& sjisPath, bool automatic)
{
    if (!automatic)
        return ::open(SjisPathToLocal(sjisPath).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const std::string stem = sjisPath.substr(0, sjisPath.size() - 4); // without ".htm"
    for (int n = 1; n <= kMaxLogSuffix; ++n) {
        const std::string path = n == 1 ? sjisPath : stem + "-" + std::to_string(n) + ".htm";
        const int fd = ::open(SjisPathToLocal(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) {
            sjisPath = path;
            return fd;
        }
    }
    return -1;
}
} // namespace

bool CVeloraDoc::CheckKeywords(CIrcMessageEvent* pEvent, CSetting* pSetting)
{
    if (!pEvent || !pSetting)
        return false;
    const bool foldCase = pSetting->BeepIgnoreCase != 0;
    const std::string text = foldCase ? MbMakeUpper(pEvent->GetText()) : pEvent->GetText();
    bool hit = false;
    for (const std::string& keyword : pSetting->Keywords) {
        // An empty keyword would be found in every message.
        if (!keyword.empty() && MbFind(text, foldCase ? MbMakeUpper(keyword) : keyword) != std::string::npos) {
            hit = true;
            break;
        }
    }
    if (!hit)
        return false;

    // Copies: the reports and the window switch below may run script lines.
    const std::string name = pSetting->Name;
    const CIrcMessageEvent message(pEvent);
    if (m_pReport->IsItemAdvised("EVENT_KEY"))
        m_pReport->SetItemData("EVENT_KEY", name + "," + message.GetText());
    m_pReport->FireVeloraEvent(
        name, "KEYWORD",
        CStringArray{message.GetTarget(), message.GetNick(), message.GetUserHost(), message.GetText()});

    if (pSetting->Beep) {
        if (CSoundSink* pSound = GetSoundSink()) {
            if (pSetting->UseWaveFile && !pSetting->WaveFileName.empty())
                pSound->PlaySoundFile(pSetting->WaveFileName, SND_NOTIFY);
            else
                pSound->MessageBeep(MB_BEEP_DEFAULT);
        }
    }
    const int deiconify = pSetting->Deiconify, raise = pSetting->Raise, flash = pSetting->FlashWindow;
    if (deiconify && m_pFrame && m_pFrame->IsIconic()) {
        // The window change runs CHANGECHANNEL lines, which may close the document.
        if (!SwitchToChannel(message.IsToChannel() ? message.GetTarget() : message.GetNick()))
            return false;
        if (m_pFrame)
            m_pFrame->ShowWindow(kShowNoActivate);
    }
    if (raise && m_pFrame)
        m_pFrame->BringToFront();
    if (flash && m_pFrame)
        m_pFrame->StartFlashing();

    auto* pRecord = new CHitRecord;
    pRecord->m_strWhere = WhereOf(message);
    pRecord->m_strWho = message.GetNick();
    m_hits.Add(pRecord);
    UpdateAllViews<VH_CAPTURE>(pRecord);
    UpdateHitViews(1);
    return true;
}

bool CVeloraDoc::CatchUrls(CIrcMessageEvent* pEvent, CSetting* pSetting)
{
    if (!pEvent || !pSetting)
        return false;
    const CIrcMessageEvent message(pEvent);
    const bool own = message.GetNick().empty();
    // ":" is below every trail byte: a plain search cannot land inside a character.
    if ((pSetting->IsIgnoreOwnURL && own) || message.GetText().find(':') == std::string::npos)
        return false;
    const bool mayOpen = pSetting->IsAutoOpen && (!pSetting->IsNotOpenPrivURL || message.IsToChannel());
    const std::string where = WhereOf(message);

    std::string rest = message.GetText();
    bool found = true;
    while (found) {
        found = false;
        for (std::size_t k = 0; k < kUrlSchemes.size(); ++k) {
            const std::string scheme(kUrlSchemes[k]);
            const std::size_t d = MbFind(MbMakeLower(rest), scheme);
            if (d == std::string::npos)
                continue;
            found = true;
            // Every URL byte is ASCII: the run ends at the first lead byte of a double-byte
            // character, never inside one.
            std::size_t end = d;
            while (end < rest.size() && IsUrlChar(rest[end]))
                ++end;
            const std::string url = rest.substr(d, end - d);
            rest.erase(d, end - d);
            if (MbCompareNoCase(url, scheme) == 0)
                continue; // a bare scheme
            // Other schemes could start any program: they open only when clicked.
            if (mayOpen && k <= 1)
                OpenUrlInBrowser(url);
            CUrlEntry* pEntry = AddUrl(url);
            pEntry->m_hit.m_strWhere = where;
            UpdateAllViews<VH_CAPTURE>(&pEntry->m_hit);
            break; // the scan starts again with the first scheme
        }
    }
    return false;
}

void CVeloraDoc::SaveUrlLog(BOOL bAsk)
{
    if (m_urls.GetCount() == 0)
        return;
    const CSetting* pSetting = GetSettings();
    const std::time_t now = GetLocalTime();
    std::string path;
    if (bAsk) {
        // The file dialog's loop may close the document or delete its setting.
        CLoopScope scope;
        scope.Watch(kLoopDocument, HostLife());
        if (pSetting)
            scope.Watch(kLoopSetting, pSetting->Life());
        const bool chosen = m_pFrame && m_pFrame->AskUrlLogPath(path);
        if (scope.Gone() & kLoopDocument)
            return;
        if (scope.IsGone())
            pSetting = GetSettings();
        if (!chosen || path.empty())
            return;
        // The extension is whatever follows the last "." of the file's own name.
        const std::size_t slash = path.find_last_of('/');
        const std::size_t dot = path.rfind('.');
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
            path += ".htm";
    } else {
        const std::string dir = pSetting ? pSetting->URLLogsDir : std::string();
        path = ResolveProgramPath(dir) + "\\URL" + FormatLocalTime("%Y%m%d%H%M%S", now) + ".htm";
    }
    const int fd = CreateLogFile(path, !bAsk);
    if (fd < 0) {
        if (m_pFrame)
            m_pFrame->ShowMessage(FormatString(IDS_OPEN_FAILED, {path}));
        return;
    }
    std::string file;
    m_urls.WriteHtml(file, pSetting, now);
    // Write errors are not reported.
    (void)WriteAllBytes(fd, file);
    ::close(fd);
}
