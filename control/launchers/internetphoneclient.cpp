/*
 * Keeps a reusable window for two kinds of request, CallIP and GetIP, each with its own link and
 * timer. An initiate that is answered reaches OnDdeAck, which stops the timer and sends the
 * request. Otherwise OnTimer first starts the program and then repeats the initiate a limited
 * number of times. m_bLaunched and m_nRetry are shared by both requests, and a terminate closes
 * the link but leaves the window ready for the next request.
 */
#include "control/launchers/internetphoneclient.h"

#include "platform/shell.h"
#include "platform/sjis.h"

namespace {

const char kService[] = "InternetPhone";
const char kCallTopic[] = "CallIP";
const char kGetTopic[] = "GetIP";

} // namespace

CInternetPhoneClient::CInternetPhoneClient(HWND hOwner, UINT nNotifyMsg) : m_hOwner(hOwner), m_nNotifyMsg(nNotifyMsg)
{
}

BOOL CInternetPhoneClient::Create(const std::string& programPath, UINT nInterval)
{
    m_bLaunched = FALSE;
    m_nRetry = 0;
    m_strProgramPath = programPath;
    m_nInterval = nInterval;
    return TRUE;
}

void CInternetPhoneClient::Initiate(const char* topic)
{
    ++m_nInitiates;
    BroadcastInitiate(kService, topic);
}

void CInternetPhoneClient::CallIP(const std::string& text)
{
    m_CallLink.m_nState = 0;
    m_CallLink.m_strItem = text;
    // Set before the initiate, because OnDdeAck kills it during that call. Set afterwards, it
    // would start the program although it had answered.
    SetTimer(kCallTimer, m_nInterval);
    Initiate(kCallTopic);
}

void CInternetPhoneClient::GetIP()
{
    m_GetLink.m_nState = 0;
    SetTimer(kGetTimer, m_nInterval);
    Initiate(kGetTopic);
}

void CInternetPhoneClient::OnDdeAck(HCONV hServer, const std::string& topic)
{
    if (!m_bInitiating)
        return;
    const bool call = SjisCompareNoCase(topic, kCallTopic) == 0;
    KillTimer(call ? kCallTimer : kGetTimer);
    m_bLaunched = FALSE;
    m_nRetry = 0;
    CIPhoneDdeLink& link = call ? m_CallLink : m_GetLink;
    link.m_hServer = hServer;
    PostRequest(link);
    // A call needs no answer and is closed at once; a GetIP conversation stays open until
    // OnDdeData has the text.
    if (call)
        PostTerminate(link);
}

void CInternetPhoneClient::OnDdeData(HCONV hSender, const CRawDdeData* pData)
{
    if (!pData || !pData->bPresent || pData->wFmt != CF_TEXT)
        return;
    if (hSender && hSender == m_GetLink.m_hServer) {
        m_GetLink.m_strItem = pData->Text();
        const std::string answer = m_GetLink.m_strItem;
        ::SendMessage(m_hOwner, m_nNotifyMsg, 200, reinterpret_cast<LPARAM>(answer.c_str()));
        PostTerminate(m_GetLink);
    }
}

void CInternetPhoneClient::OnDdeTerminate(HCONV hSender)
{
    AnswerTerminate(hSender, {&m_CallLink, &m_GetLink});
}

void CInternetPhoneClient::OnTimer(UINT_PTR nIDEvent)
{
    KillTimer(nIDEvent);
    if (!m_bLaunched) {
        // A program that cannot be started drops the request.
        if (StartProgram(m_strProgramPath, CStringArray())) {
            m_bLaunched = TRUE;
            // The same timer id is used again, as it tells the later tries which topic to ask for.
            SetTimer(nIDEvent, m_nLaunchWaitMs);
        }
        return;
    }
    // For a single request, the tries after the launch run with m_nRetry 0 to 4, five in all; the
    // next tick gives up. The reset lets a later request start the program again.
    if (m_nRetry > 4) {
        m_bLaunched = FALSE;
        m_nRetry = 0;
        return;
    }
    ++m_nRetry;
    SetTimer(nIDEvent, m_nInterval);
    Initiate(nIDEvent == kCallTimer ? kCallTopic : kGetTopic);
}

LRESULT CInternetPhoneClient::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_TIMER:
        // A tick still queued after OnDdeAck killed its timer is dropped here, so an answered
        // request is not repeated.
        if ((wParam == kCallTimer || wParam == kGetTimer) && HasTimer(wParam))
            OnTimer(wParam);
        return 0;
    default:
        return CRawDdeWnd::WindowProc(msg, wParam, lParam);
    }
}
