#include "control/launchers/netscapethread.h"

#include <QFileInfo>
#include <QObject>
#include <QStandardPaths>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <set>
#include <thread>

#include "control/launchers/browserddewnd.h"
#include "platform/nestedloop.h"
#include "platform/shell.h"
#include "platform/sjis.h"
#include "platform/userdirs.h"

namespace {

// The only lock of the program: it guards the list of running browser requests.
std::mutex& ThreadLock()
{
    static std::mutex m;
    return m;
}
std::condition_variable& ThreadsChanged()
{
    static std::condition_variable cv;
    return cv;
}
std::set<CNetscapeThread*>& Running()
{
    static std::set<CNetscapeThread*> s;
    return s;
}
std::atomic<int> g_lastTried{0};

} // namespace

CNetscapeThread::CNetscapeThread(UINT nCommand, HWND hReportWnd, const std::string& browserPath, int nNewWindow,
                                 int nBrowser)
    : m_nCommand(nCommand), m_hReportWnd(hReportWnd), m_strBrowserPath(browserPath), m_nNewWindow(nNewWindow),
      m_nBrowser(nBrowser)
{
}

CNetscapeThread::~CNetscapeThread() = default;

BOOL CNetscapeThread::CanStartMore()
{
    std::lock_guard<std::mutex> lock(ThreadLock());
    return Running().size() < static_cast<std::size_t>(kMaxThreads);
}

int CNetscapeThread::GetRunningCount()
{
    std::lock_guard<std::mutex> lock(ThreadLock());
    return static_cast<int>(Running().size());
}

BOOL CNetscapeThread::CreateThread()
{
    {
        std::lock_guard<std::mutex> lock(ThreadLock());
        if (Running().size() >= static_cast<std::size_t>(kMaxThreads))
            return FALSE;
        Running().insert(this);
    }
    std::thread([this] {
        Run();
        {
            std::lock_guard<std::mutex> lock(ThreadLock());
            Running().erase(this);
        }
        ThreadsChanged().notify_all();
        delete this;
    }).detach();
    return TRUE;
}

int CNetscapeThread::GetLastTriedCount()
{
    return g_lastTried;
}

void CNetscapeThread::CloseAll()
{
    std::unique_lock<std::mutex> lock(ThreadLock());
    for (CNetscapeThread* t : Running()) {
        t->m_bCloseRequested = true;
        if (t->m_hWnd)
            ::PostMessage(t->m_hWnd, WM_BROWSER_QUIT);
    }
    for (int i = 0; i < 10 && !Running().empty(); ++i)
        ThreadsChanged().wait_for(lock, std::chrono::milliseconds(200));
}

BOOL CNetscapeThread::BuildOpenCommand(const std::string& browserPath, const std::string& url, std::string& program,
                                       CStringList& args)
{
    program.clear();
    args.clear();
    // A URL comes from other people's text: one that looks like an option is never handed on.
    if (url.empty() || url[0] == '-')
        return FALSE;
    if (!browserPath.empty()) {
        const QFileInfo fi(SjisPathToQString(ResolveProgramPath(browserPath)));
        if (fi.isFile() && fi.isExecutable())
            program = LocalPathToSjis(fi.absoluteFilePath().toStdString());
    }
    // The stored path is often a Windows one that does not exist here: the desktop decides then.
    if (program.empty()) {
        const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (opener.isEmpty())
            return FALSE;
        program = LocalPathToSjis(opener.toStdString());
    }
    args.push_back(url);
    return TRUE;
}

void CNetscapeThread::Quit()
{
    m_bQuit = true;
}

void CNetscapeThread::Run()
{
    if (m_bCloseRequested)
        return;
    CBrowserDdeWnd wnd(this, m_hReportWnd, m_strBrowserPath, m_nNewWindow, m_nBrowser);
    wnd.m_bMail = m_bMail;
    {
        std::lock_guard<std::mutex> lock(ThreadLock());
        m_hWnd = wnd.GetSafeHwnd();
    }
    // The request starts from inside the thread's own loop: the window's timers need the
    // loop's dispatcher, which the loop makes.
    QObject start;
    QMetaObject::invokeMethod(&start, [this, &wnd] {
        // A close asked for before the window existed is seen here.
        if (m_bCloseRequested)
            wnd.EndThread();
        else if (m_nCommand == WM_BROWSER_OPENURL)
            wnd.OpenURL(m_strUrl);
        else if (m_nCommand == WM_BROWSER_GETINFO)
            wnd.GetWindowInfo();
        else
            wnd.EndThread();
    }, Qt::QueuedConnection);
    // The window's timers and answers end it.
    NestedLoop::WaitFor(std::numeric_limits<int>::max(), [this] { return m_bQuit.load(); });
    g_lastTried = wnd.GetTriedCount();
    {
        std::lock_guard<std::mutex> lock(ThreadLock());
        m_hWnd = nullptr;
    }
}
