// The Internet Phone launcher: asks the telephony program (service "InternetPhone") which peer
// it is talking to and hands it the peer to call, starting the program when nobody answers.
#pragma once

#include <string>

#include "control/dde/rawddewnd.h"
#include "ui/frame/telephonyhost.h"

using CIPhoneDdeLink = CRawDdeLink;

class CInternetPhoneClient : public CRawDdeWnd
{
public:
    static constexpr UINT kCallTimer = 100;
    static constexpr UINT kGetTimer = 101;

    // The owner receives nNotifyMsg (sent) with wParam 200 and lParam the GetIP answer's text.
    CInternetPhoneClient(HWND hOwner, UINT nNotifyMsg);
    ~CInternetPhoneClient() override = default;

    BOOL Create(const std::string& programPath, UINT nInterval);
    void SetProgramPath(const std::string& path) { m_strProgramPath = path; }
    // The window the next GetIP answer goes to: the frame whose connection asked.
    void SetOwner(HWND hOwner) { m_hOwner = hOwner; }
    // text: the peer's nick, a comma and its dotted IPv4 address.
    void CallIP(const std::string& text);
    void GetIP();

    // How long a started program is given before it is asked again; tests shorten it.
    UINT m_nLaunchWaitMs = 5000;
    int GetInitiateCount() const { return m_nInitiates; }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnDdeAck(HCONV hServer, const std::string& topic) override;
    void OnDdeData(HCONV hSender, const CRawDdeData* pData) override;
    void OnDdeTerminate(HCONV hSender) override;

private:
    void Initiate(const char* topic);
    void OnTimer(UINT_PTR nIDEvent);

    HWND m_hOwner;
    UINT m_nNotifyMsg;
    std::string m_strProgramPath;
    UINT m_nInterval = 100;
    CIPhoneDdeLink m_GetLink;
    CIPhoneDdeLink m_CallLink;
    BOOL m_bLaunched = FALSE;
    int m_nRetry = 0;
    int m_nInitiates = 0;
};
