/*
 * Holds at most one phone client and at most one conferencing caller and passes each request to
 * the matching one. Phone requests go through PhoneClient, which makes the client on first use and
 * keeps it until ReleaseAll. Conferencing requests lend the owning pointer itself to static
 * functions, which may fill or empty it.
 */
#include "control/launchers/telephonylaunchers.h"

namespace {
// How often a request is sent again while the program comes up.
constexpr UINT kPhoneRetryMs = 100;
} // namespace

CTelephonyLaunchers::CTelephonyLaunchers() = default;

CTelephonyLaunchers::~CTelephonyLaunchers()
{
    ReleaseAll();
}

void CTelephonyLaunchers::ReleaseAll()
{
    m_pPhoneClient.reset();
    m_pNetMeetingCaller.reset();
}

// The arguments count only when the client is made: a later call returns the existing one and
// ignores its owner and path.
CInternetPhoneClient& CTelephonyLaunchers::PhoneClient(HWND hOwner, const std::string& programPath)
{
    if (!m_pPhoneClient) {
        m_pPhoneClient = std::make_unique<CInternetPhoneClient>(hOwner, WM_IPHONE_NOTIFY);
        m_pPhoneClient->m_nLaunchWaitMs = m_nLaunchWaitMs;
        m_pPhoneClient->Create(programPath, kPhoneRetryMs);
    }
    return *m_pPhoneClient;
}

void CTelephonyLaunchers::CallInternetPhone(HWND hOwner, const std::string& programPath, const std::string& callText)
{
    PhoneClient(hOwner, programPath).CallIP(callText);
}

void CTelephonyLaunchers::AskInternetPhonePeer(HWND hOwner, const std::string& programPath)
{
    CInternetPhoneClient& client = PhoneClient(hOwner, programPath);
    // The answer belongs to the connection that prepared the offer, not to the client's first frame.
    client.SetOwner(hOwner);
    client.GetIP();
}

// Without a client there is nothing to update, as the first request brings its own path.
void CTelephonyLaunchers::SetInternetPhonePath(const std::string& path)
{
    if (m_pPhoneClient)
        m_pPhoneClient->SetProgramPath(path);
}

BOOL CTelephonyLaunchers::StartConferenceForOffer(const std::string& programPath)
{
    return CNetMeetingCaller::StartForOffer(m_pNetMeetingCaller, programPath);
}

BOOL CTelephonyLaunchers::PlaceConferenceCall(const std::string& callText, const std::string& programPath)
{
    return CNetMeetingCaller::CallAccepted(m_pNetMeetingCaller, callText, programPath);
}
