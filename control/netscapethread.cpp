#include "control/netscapethread.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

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

void CNetscapeThread::CloseAll()
{
    std::unique_lock<std::mutex> lock(ThreadLock());
    for (CNetscapeThread* t : Running())
        t->m_bCloseRequested = true;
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

void CNetscapeThread::Run()
{
    if (m_bCloseRequested)
        return;
    if (m_nCommand == CMD_OPEN_URL) {
        std::string program;
        CStringList args;
        if (!BuildOpenCommand(m_strBrowserPath, m_strUrl, program, args))
            return;
        StartProgram(program, CStringArray(args.begin(), args.end()));
    }
    // CMD_REPORT_URL: no browser on this desktop tells its current page, so nothing is reported
    // to m_hReportWnd and the request just ends.
}
