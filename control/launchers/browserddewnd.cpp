/*
 * Runs one browser request as a small state machine driven by posted messages and a timer. OpenURL
 * and GetWindowInfo go through StartRequest, which initiates a conversation; if OnDdeAck is not
 * reached, OnTimer tries the next service or gives up. An open request is sent and closed at once,
 * while a window-info request stays open until OnDdeData has passed the answer to the owner. Both
 * then come to OnDdeTerminate, which asks the thread to quit. m_nRequest, m_nTimer and m_bAnswered
 * carry the state between these steps.
 */
#include "control/launchers/browserddewnd.h"

#include <memory>

#include "control/launchers/netscapethread.h"
#include "platform/shell.h"
#include "platform/sjis.h"

// With m_nBrowser 0 this is the order of the tries, indexed by m_nPosition. kServiceCount must
// match the entries: a larger count would leave null names at the end.
const char* const CBrowserDdeWnd::kServices[kServiceCount] = {"NETSCAPE", "NETSCAPE6", "Mozilla", "MOSAIC",
                                                              "IEXPLORE"};

namespace {

const char kOpenTopic[] = "WWW_OpenURL";
const char kInfoTopic[] = "WWW_GetWindowInfo";

bool HasScheme(const std::string& url, const char* scheme)
{
    const std::size_t n = std::char_traits<char>::length(scheme);
    return url.size() > n && url[n] == ':' && SjisCompareNoCase(url.substr(0, n), scheme) == 0;
}

} // namespace

CBrowserDdeWnd::CBrowserDdeWnd(CNetscapeThread* pThread, HWND hOwner, const std::string& browserPath, int nNewWindow,
                               int nBrowser)
    : m_pThread(pThread), m_hOwner(hOwner), m_strBrowserPath(browserPath), m_nNewWindow(nNewWindow),
      m_nBrowser(nBrowser)
{
}

BOOL CBrowserDdeWnd::IsOpenableUrl(const std::string& url, BOOL bMail)
{
    if (HasScheme(url, "http") || HasScheme(url, "https") || HasScheme(url, "ftp"))
        return TRUE;
    return bMail && HasScheme(url, "mailto") ? TRUE : FALSE;
}

std::string CBrowserDdeWnd::OpenRequestItem(const std::string& url, int nNewWindow)
{
    return "\"" + url + "\"" + (nNewWindow == 1 ? ",,0,0,,,," : ",,4294967295,0,,,,");
}

std::string CBrowserDdeWnd::UrlOfWindowInfo(const std::string& answer, std::string* pTitle)
{
    if (answer.empty())
        return std::string();
    const std::size_t end = answer.find("\",\"", 1);
    if (pTitle) {
        pTitle->clear();
        if (end != std::string::npos) {
            *pTitle = answer.substr(end + 3);
            if (!pTitle->empty() && pTitle->back() == '"')
                pTitle->pop_back();
        }
    }
    return answer.substr(1, end == std::string::npos ? std::string::npos : end - 1);
}

// Null for an unknown setting: StartRequest then sends no initiate, but its timer still runs and
// OnTimer finishes the request.
const char* CBrowserDdeWnd::CurrentService() const
{
    switch (m_nBrowser) {
    case 0:
        return kServices[m_nPosition];
    case 1:
        return "NETSCAPE";
    case 2:
        return "IEXPLORE";
    default:
        return nullptr;
    }
}

void CBrowserDdeWnd::OpenURL(const std::string& url)
{
    m_strUrl = url;
    // Text from other people: only what a browser opens safely, as one argument, goes on.
    if (!IsOpenableUrl(url, m_bMail)) {
        EndThread();
        return;
    }
    // A URL of 255 bytes can still go by DDE; one of 256 goes straight to a program. No
    // conversation or timer is set up here, so the thread is ended directly.
    if (m_nNewWindow == 2 || url.size() >= 256) {
        std::string program;
        CStringList args;
        if (CNetscapeThread::BuildOpenCommand(std::string(), url, program, args))
            StartProgram(program, CStringArray(args.begin(), args.end()));
        EndThread();
        return;
    }
    // A fresh link also clears the state: a 1 left from an earlier request would keep
    // AnswerTerminate from answering the new partner.
    m_OpenLink = CBrowserDdeLink();
    m_OpenLink.m_strItem = url;
    StartRequest(0);
}

void CBrowserDdeWnd::GetWindowInfo()
{
    m_InfoLink = CBrowserDdeLink();
    StartRequest(1);
}

void CBrowserDdeWnd::StartRequest(int nRequest)
{
    m_nRequest = nRequest;
    m_nTimer = nRequest == 0 ? kOpenTimer : kInfoTimer;
    m_nTried = 0;
    // Cleared before the initiate, because OnDdeAck sets it while BroadcastInitiate is still
    // running.
    m_bAnswered = FALSE;
    // The initiate is answered while it runs (a nested loop here, where a broadcast would not
    // let timers in), so the wait for the next browser starts only after it.
    if (const char* service = CurrentService())
        BroadcastInitiate(service, nRequest == 0 ? kOpenTopic : kInfoTopic);
    if (!m_bAnswered)
        SetTimer(m_nTimer, m_nInterval);
}

void CBrowserDdeWnd::OnDdeAck(HCONV hServer, const std::string& topic)
{
    if (!m_bInitiating)
        return;
    m_bAnswered = TRUE;
    if (SjisCompareNoCase(topic, kOpenTopic) == 0) {
        KillTimer(kOpenTimer);
        m_OpenLink.m_hServer = hServer;
        m_OpenLink.m_strItem = OpenRequestItem(m_strUrl, m_nNewWindow);
        PostRequest(m_OpenLink);
        // No answer is needed to an open request. The terminate message this posts leads to
        // OnDdeTerminate and so ends the thread.
        PostTerminate(m_OpenLink);
    } else {
        KillTimer(kInfoTimer);
        m_InfoLink.m_hServer = hServer;
        m_InfoLink.m_strItem = "0xFFFFFFFF";
        PostRequest(m_InfoLink);
    }
    // A second browser answering the same initiate is not used.
    m_bInitiating = FALSE;
}

void CBrowserDdeWnd::OnDdeData(HCONV hSender, const CRawDdeData* pData)
{
    // Anything but text is refused (the stand-in's negative acknowledgement is to drop it).
    if (!pData || !pData->bPresent || pData->wFmt != CF_TEXT)
        return;
    // The second test keeps an unused link, whose handle is null, from matching a null sender.
    if (hSender == m_InfoLink.m_hServer && m_InfoLink.m_hServer) {
        auto info = std::make_unique<CBrowserWindowInfo>();
        info->m_strUrl = UrlOfWindowInfo(pData->Text(), &info->m_strTitle);
        ::PostMessage(m_hOwner, m_nNotifyMsg, 10, std::move(info));
        // Closing leads to the end of the thread, so the answer is posted to the owner first.
        PostTerminate(m_InfoLink);
    }
}

void CBrowserDdeWnd::OnDdeTerminate(HCONV hSender)
{
    AnswerTerminate(hSender, {&m_OpenLink, &m_InfoLink});
    EndThread();
}

void CBrowserDdeWnd::OnTimer(UINT_PTR nIDEvent)
{
    KillTimer(nIDEvent);
    // Every browser in turn, one interval each.
    if (m_nBrowser == 0 && m_nTried < kServiceCount - 1) {
        m_nPosition = (m_nPosition + 1) % kServiceCount;
        ++m_nTried;
        BroadcastInitiate(kServices[m_nPosition], m_nRequest == 0 ? kOpenTopic : kInfoTopic);
        if (!m_bAnswered)
            SetTimer(m_nTimer, m_nInterval);
        return;
    }
    // No browser: an open request falls back, a window-info request ends without an answer.
    if (m_nRequest == 0)
        FallBack();
    if (m_nRequest == 0 || m_nBrowser == 0)
        m_nPosition = 0;
    EndThread();
}

void CBrowserDdeWnd::FallBack()
{
    // The setting's browser program, else the desktop's opener; a failing start is ignored.
    std::string program;
    CStringList args;
    if (CNetscapeThread::BuildOpenCommand(m_strBrowserPath, m_strUrl, program, args))
        StartProgram(program, CStringArray(args.begin(), args.end()));
}

LRESULT CBrowserDdeWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_TIMER:
        // KillTimer does not remove a WM_TIMER already in the queue. Without the HasTimer test
        // such a message would start another try after a browser has answered.
        if (wParam == m_nTimer && HasTimer(wParam))
            OnTimer(wParam);
        return 0;
    case WM_BROWSER_QUIT:
        if (m_pThread)
            m_pThread->Quit();
        return 0;
    default:
        return CRawDdeWnd::WindowProc(msg, wParam, lParam);
    }
}
