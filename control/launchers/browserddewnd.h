// The hidden window of one browser request: asks the browsers' services in turn for the URL
// to be opened or for the current page, and falls back to the browser program or the desktop.
#pragma once

#include <string>

#include "control/dde/rawddewnd.h"
#include "ui/frame/framehost.h" // WM_INSERT_URL

class CNetscapeThread;

inline constexpr UINT WM_BROWSER_QUIT = 0x800B;
inline constexpr UINT WM_BROWSER_OPENURL = 0x800E;
inline constexpr UINT WM_BROWSER_GETINFO = 0x800F;

using CBrowserDdeLink = CRawDdeLink;

// The browser's answer to a window-info request, posted to the owner, which deletes it.
class CBrowserWindowInfo
{
public:
    virtual ~CBrowserWindowInfo() = default;
    std::string m_strUrl;
    std::string m_strTitle;
};

class CBrowserDdeWnd : public CRawDdeWnd
{
public:
    static constexpr int kServiceCount = 5;
    static const char* const kServices[kServiceCount];
    static constexpr UINT kOpenTimer = 100;
    static constexpr UINT kInfoTimer = 101;

    CBrowserDdeWnd(CNetscapeThread* pThread, HWND hOwner, const std::string& browserPath, int nNewWindow,
                   int nBrowser);

    void OpenURL(const std::string& url);
    void GetWindowInfo();
    // Asks the thread to end its message loop.
    void EndThread() { PostMessage(WM_BROWSER_QUIT); }

    // What may be opened: http, https and ftp URLs, and mailto for the mail command.
    static BOOL IsOpenableUrl(const std::string& url, BOOL bMail);
    // The open request's item: the URL quoted, then the window and flag arguments.
    static std::string OpenRequestItem(const std::string& url, int nNewWindow);
    // The URL of a window-info answer: after the opening quote, up to quote, comma, quote.
    static std::string UrlOfWindowInfo(const std::string& answer, std::string* pTitle = nullptr);

    // How many services the running request has tried (for the tests).
    int GetTriedCount() const { return m_nTried; }
    BOOL m_bMail = FALSE;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnDdeAck(HCONV hServer, const std::string& topic) override;
    void OnDdeData(HCONV hSender, const CRawDdeData* pData) override;
    void OnDdeTerminate(HCONV hSender) override;

private:
    void OnTimer(UINT_PTR nIDEvent);
    void StartRequest(int nRequest);
    const char* CurrentService() const;
    void FallBack();

    CNetscapeThread* m_pThread;
    HWND m_hOwner;
    UINT m_nNotifyMsg = WM_INSERT_URL;
    std::string m_strBrowserPath;
    UINT m_nInterval = 10;
    int m_nNewWindow;
    int m_nBrowser;
    CBrowserDdeLink m_OpenLink;
    CBrowserDdeLink m_InfoLink;
    std::string m_strUrl;
    int m_nPosition = 0;
    int m_nTried = 0;
    UINT_PTR m_nTimer = 0;
    int m_nRequest = 0; // 0 open, 1 window info
    // A browser acknowledged the current initiate.
    BOOL m_bAnswered = FALSE;
};
