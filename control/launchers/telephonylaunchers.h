// The application's telephony launchers for its frames: the one Internet Phone client, made by
// the first frame that needs it, and the conferencing caller of the offer or call under way.
#pragma once

#include <memory>
#include <string>

#include "control/launchers/internetphoneclient.h"
#include "control/launchers/netmeetingcaller.h"
#include "ui/frame/telephonyhost.h"

class CTelephonyLaunchers : public CTelephonyHost
{
public:
    CTelephonyLaunchers();
    ~CTelephonyLaunchers() override;
    CTelephonyLaunchers(const CTelephonyLaunchers&) = delete;
    CTelephonyLaunchers& operator=(const CTelephonyLaunchers&) = delete;

    void CallInternetPhone(HWND hOwner, const std::string& programPath, const std::string& callText) override;
    void AskInternetPhonePeer(HWND hOwner, const std::string& programPath) override;
    void SetInternetPhonePath(const std::string& path) override;
    BOOL StartConferenceForOffer(const std::string& programPath) override;
    BOOL PlaceConferenceCall(const std::string& callText, const std::string& programPath) override;

    // At exit: the client goes, then the caller.
    void ReleaseAll();
    CInternetPhoneClient* GetPhoneClient() const { return m_pPhoneClient.get(); }
    CNetMeetingCaller* GetNetMeetingCaller() const { return m_pNetMeetingCaller.get(); }

    // How long a program that was started is given before it is asked again; tests shorten it.
    UINT m_nLaunchWaitMs = 5000;

private:
    CInternetPhoneClient& PhoneClient(HWND hOwner, const std::string& programPath);

    std::unique_ptr<CInternetPhoneClient> m_pPhoneClient;
    std::unique_ptr<CNetMeetingCaller> m_pNetMeetingCaller;
};
