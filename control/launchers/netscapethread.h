// Browser requests: one short-lived worker thread per request, at most six at a time.
#pragma once

#include <atomic>
#include <string>

#include "platform/msgtarget.h"
#include "platform/wintypes.h"

class CNetscapeThread
{
public:
    enum : UINT {
        CMD_CLOSE = 0x800B,     // asks a running request to end
        CMD_OPEN_URL = 0x800E,  // open the URL given by SetUrl
        CMD_REPORT_URL = 0x800F // report the browser's current address and title
    };
    static constexpr int kMaxThreads = 6;

    CNetscapeThread(UINT nCommand, HWND hReportWnd, const std::string& browserPath, int nNewWindow, int nBrowser);
    ~CNetscapeThread();
    CNetscapeThread(const CNetscapeThread&) = delete;
    CNetscapeThread& operator=(const CNetscapeThread&) = delete;

    // bMail: the mail command's mailto: URL, which only it may open.
    void SetUrl(const std::string& url, BOOL bMail = FALSE)
    {
        m_strUrl = url;
        m_bMail = bMail;
    }
    // Ends the thread's message loop (its window's WM_BROWSER_QUIT).
    void Quit();

    // Starts the thread, which then owns the object and deletes it when it ends. FALSE when
    // six requests already run (the caller still owns the object then).
    BOOL CreateThread();

    static BOOL CanStartMore();
    static int GetRunningCount();
    // Asks every running request to end, then waits in steps of 200 ms, at most ten times.
    static void CloseAll();
    // The most services a finished request on this process tried (for the tests).
    static int GetLastTriedCount();

    // The program and arguments (Shift-JIS) a URL request starts: the setting's browser when it
    // is an executable file, else the desktop's opener. FALSE when nothing may or can be started.
    static BOOL BuildOpenCommand(const std::string& browserPath, const std::string& url, std::string& program,
                                 CStringList& args);

private:
    void Run();

    UINT m_nCommand;
    HWND m_hReportWnd;
    std::string m_strBrowserPath;
    int m_nNewWindow;
    int m_nBrowser;
    std::string m_strUrl;
    BOOL m_bMail = FALSE;
    std::atomic<bool> m_bCloseRequested{false};
    HWND m_hWnd = nullptr; // the running window, under the threads' lock
    std::atomic<bool> m_bQuit{false}; // set by the thread's window when it is done
};
