#include "app/veloraapp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "app/aboutdlg.h"
#include "app/prefsheethost.h"
#include "res/stringids.h"
#include "settings/registry/registrykey.h"
#include "settings/setting.h"
#include "settings/strutil.h"
#include "control/automation/automationreport.h"
#include "control/automation/vproxyfactory.h"
#include "control/dde/ddeserver.h"
#include "control/dde/scriptddebridge.h"
#include "control/launchers/browserddewnd.h"
#include "control/launchers/netscapethread.h"
#include "control/launchers/telephonylaunchers.h"
#include "document/veloradoc.h"
#include "platform/errorline.h"
#include "platform/nestedloop.h"
#include "platform/registry.h"
#include "platform/sjis.h"
#include "platform/userdirs.h"
#include "platform/wholefile.h"
#include "prefs/dialogs/settinglistdlg.h"
#include "res/stringtable.h"
#include "res/textformat.h"
#include "script/scriptfile.h"
#include "settings/registry/registrykey.h"
#include "settings/setting.h"
#include "settings/strutil.h"
#include "ui/dcc/dccdialogs.h"
#include "ui/frame/veloraview.h"

namespace {

// Ending on a signal: how often the end looks again, how long cut loops may take to return,
// and how much longer than a frame's own wait for the server the frames may take to close.
constexpr int kEndPollMs = 10;
constexpr qint64 kEndLoopsWaitMs = 2000;
constexpr qint64 kEndCloseMarginMs = 2000;

CVeloraApp* g_pApp = nullptr;

// The process has one DDE server for its life: the first application object starts it, and it
// ends with the application (a later application object of the same process goes without).
std::unique_ptr<CMyServer> g_pDdeServer;
std::unique_ptr<QMessageBox> g_pDdeFailedBox;
bool g_bDdeStartTried = false;

void EndDdeServer()
{
    g_pDdeServer.reset();
    g_pDdeFailedBox.reset();
}

QString AppTitle()
{
    const std::string title = LoadString(IDS_APP_TITLE);
    return title.empty() ? QStringLiteral("VELORA") : SjisToQString(title);
}

// The signals that end the program reach the event loop through a socket pair, as a handler
// may do little else.
constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};
int g_signalFds[2] = {-1, -1};

void OnEndingSignal(int)
{
    const int saved = errno;
    const char c = 1;
    // Never blocks: a full pair already holds a signal that has not been read yet.
    [[maybe_unused]] const ssize_t n = ::write(g_signalFds[1], &c, 1);
    errno = saved;
}

// While it lives the ending signals call onSignal from the event loop; afterwards they end
// the process again as by default.
class CEndingSignals
{
public:
    explicit CEndingSignals(std::function<void()> onSignal)
    {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalFds) != 0)
            return;
        ::fcntl(g_signalFds[1], F_SETFL, ::fcntl(g_signalFds[1], F_GETFL) | O_NONBLOCK);
        m_pNotifier = std::make_unique<QSocketNotifier>(g_signalFds[0], QSocketNotifier::Read);
        QObject::connect(m_pNotifier.get(), &QSocketNotifier::activated, [onSignal = std::move(onSignal)] {
            char buf[16];
            [[maybe_unused]] const ssize_t n = ::read(g_signalFds[0], buf, sizeof buf);
            onSignal();
        });
        struct sigaction sa = {};
        sa.sa_handler = OnEndingSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        for (int sig : kEndingSignals)
            sigaction(sig, &sa, nullptr);
    }
    ~CEndingSignals()
    {
        if (!m_pNotifier)
            return;
        for (int sig : kEndingSignals)
            signal(sig, SIG_DFL);
        m_pNotifier.reset();
        for (int& fd : g_signalFds) {
            ::close(fd);
            fd = -1;
        }
    }
    CEndingSignals(const CEndingSignals&) = delete;
    CEndingSignals& operator=(const CEndingSignals&) = delete;

private:
    std::unique_ptr<QSocketNotifier> m_pNotifier;
};

// Dialogs that still run a loop of their own, not through NestedLoop, are not cut by it: they
// end as cancelled too, those open now and those that open while the program ends.
class CDialogEnder : public QObject
{
public:
    CDialogEnder()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                End(w);
        qApp->installEventFilter(this);
    }
    ~CDialogEnder() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        if (e->type() == QEvent::Show && obj->isWidgetType() && static_cast<QWidget*>(obj)->isWindow())
            End(static_cast<QWidget*>(obj));
        return false;
    }

private:
    void End(QWidget* w)
    {
        // From the loop, once the dialog's own loop runs (a show comes just before it).
        const QPointer<QWidget> guard(w);
        QTimer::singleShot(0, this, [guard] {
            if (!guard || !guard->isVisible())
                return;
            if (auto* d = qobject_cast<QDialog*>(guard.data()))
                d->reject();
            else if (auto* m = qobject_cast<QMenu*>(guard.data()))
                m->close();
        });
    }
};

} // namespace

void ParseVeloraCommandLine(const CStringList& args, CCommandLineInfo& info)
{
    CStringList pieces;
    for (const std::string& a : args)
        if (!a.empty())
            pieces.push_back(a);
    info = CCommandLineInfo();
    if (pieces.empty())
        return;
    for (;;) {
        auto it = FindStringNoCasePos(pieces, "-connect");
        if (it == pieces.end())
            break;
        auto next = std::next(it);
        if (next != pieces.end()) {
            info.connectNames.push_back(*next);
            pieces.erase(next);
        }
        pieces.erase(it);
    }
    if (FindStringNoCasePos(pieces, "-nowizard") != pieces.end())
        info.bNoWizard = TRUE;
    // What another program passes when it starts us to drive us.
    if (FindStringNoCasePos(pieces, "-automation") != pieces.end() ||
        FindStringNoCasePos(pieces, "-embedding") != pieces.end())
        info.bAutomation = TRUE;
}

CVeloraApp::CVeloraApp()
    : m_pAutomationReport(std::make_unique<CAutomationReport>(this, [] { return g_pDdeServer.get(); })),
      m_pTelephony(std::make_unique<CTelephonyLaunchers>()),
      m_pSheetHost(std::make_unique<CAppPrefSheetHost>(&m_settingList, m_pTelephony.get())),
      m_pDdeBridge(std::make_unique<CScriptDdeBridge>([] { return g_pDdeServer.get(); }))
{
    g_pApp = this;
}

void CVeloraApp::SetPrefSheetHost(std::unique_ptr<CPrefSheetHost> pHost)
{
    m_pSheetHost = std::move(pHost);
}

CVeloraApp::~CVeloraApp()
{
    m_bDestroying = true;
    // The server asks its application for frames and settings: it cannot outlive it.
    if (g_pDdeServer && g_pDdeServer->m_pHost == this)
        g_pDdeServer.reset();
    // The objects' temporary scripts live in the documents: they go first.
    m_pAutomation.reset();
    m_settingListDlg.reset();
    // Frames point into the setting list, so they go first.
    const std::vector<CVeloraView*> frames(m_frameList.begin(), m_frameList.end());
    for (CVeloraView* f : frames)
        delete f;
    m_frameList.clear();
    m_pMainWnd = nullptr;
    m_proxyList.clear();
    if (g_pApp == this)
        g_pApp = nullptr;
}

CTelephonyHost* CVeloraApp::GetTelephonyHost()
{
    return m_pTelephony.get();
}

CVeloraApp* CVeloraApp::Instance()
{
    return g_pApp;
}

int CVeloraApp::Run(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velora"));
    // The program ends when its last frame closes, not when a dialog does.
    QApplication::setQuitOnLastWindowClosed(false);
    CVeloraApp app;
    app.m_strProgramPath = QStringToSjis(QCoreApplication::applicationFilePath());
    QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    return app.Exec(args);
}

int CVeloraApp::Exec(const QStringList& args)
{
    const CEndingSignals endingSignals([this] { EndBySignal(); });
    QObject::connect(this, &CVeloraApp::lastFrameClosed, this, [this] {
        // Once ending on a signal no window may hold the loop up any more.
        if (m_bEndingBySignal)
            QCoreApplication::exit(0);
        else
            QCoreApplication::quit();
    }, Qt::QueuedConnection);
    const BOOL started = InitInstance(args);
    if (started) {
        QCoreApplication& qapp = *QCoreApplication::instance();
        qapp.exec();
    }
    const int rc = ExitInstance();
    m_pEndTimer.reset();
    m_pDialogEnder.reset();
    return started ? rc : 1;
}

void CVeloraApp::EndBySignal()
{
    if (m_bEndingBySignal)
        return;
    m_bEndingBySignal = 1;
    // No box may wait for an answer any more: a save that fails from now on is told on stderr.
    SetScriptMessageBox(&WriteErrorLine);
    NestedLoop::EndAll();
    m_pDialogEnder = std::make_unique<CDialogEnder>();
    m_endClock.start();
    m_pEndTimer = std::make_unique<QTimer>();
    m_pEndTimer->setInterval(kEndPollMs);
    connect(m_pEndTimer.get(), &QTimer::timeout, this, &CVeloraApp::ContinueEnding);
    m_pEndTimer->start();
}

void CVeloraApp::ContinueEnding()
{
    if (!m_bEndClosing) {
        // The frames close from the outermost loop, once every cut loop has returned; a loop
        // that does not return in time is left by leaving the event loop itself.
        const bool inLoop = NestedLoop::Depth() > 0 || QApplication::activeModalWidget() ||
                            QApplication::activePopupWidget();
        if (inLoop) {
            if (m_endClock.elapsed() >= kEndLoopsWaitMs) {
                m_pEndTimer->stop();
                QCoreApplication::exit(0);
            }
            return;
        }
        m_bEndClosing = 1;
        m_endClock.restart();
        CloseFramesForEnd();
    }
    // A connected frame waits for the server's end of the link as long as a clean exit does.
    if (m_frameList.empty() || m_endClock.elapsed() >= static_cast<qint64>(kCloseWaitMs) + kEndCloseMarginMs) {
        m_pEndTimer->stop();
        QCoreApplication::exit(0);
    }
}

void CVeloraApp::CloseFramesForEnd()
{
    // The objects end first, while their temporary scripts are still in the documents (the
    // documents' last save must not keep them), and no other program starts anything now.
    if (m_pAutomation)
        m_pAutomation->Revoke();
    // Closing all as the exit command does, with no question: each document writes its
    // scripts' variables, then every frame closes. A frame already closing goes on its own.
    m_bClosingAll = 1;
    const std::vector<QPointer<CVeloraView>> frames(m_frameList.begin(), m_frameList.end());
    for (const auto& f : frames)
        if (f && !f->m_bClosing)
            f->CanCloseFrame();
    m_bCloseConfirmed = 1;
    for (const auto& f : frames)
        if (f && !f->m_bClosing)
            f->SendMessage(WM_CLOSE);
}

void CVeloraApp::LoadSettings()
{
    m_settingList.Load();
}

BOOL CVeloraApp::InitInstance(const QStringList& args)
{
    // Nothing like OLE needs initialising here, so start-up cannot fail that way (string 130).
    m_bWin4 = 1;
    m_bNotWin4 = 0;
    m_cxBorder2 = m_cyBorder2 = 2;
    m_timeStart = std::time(nullptr);
    m_bClosingAll = m_bCloseAsked = m_bCloseConfirmed = m_bSettingListOpen = 0;
    // Frames opened during start-up stay hidden until start-up shows them.
    const int nCmdShow = m_nCmdShow;
    m_nCmdShow = SW_HIDE;
    // A write cut short by a kill leaves its temporary file beside its target.
    for (const std::string& folder : {GetDataFolder(), GetConfigFolder()})
        RemoveLeftoverTemporaries(SjisPathToLocal(folder));
    // The registry stand-in keeps the maker's key; sockets need no start-up.
    LoadSettings();
    if (!m_pDccDialogs)
        m_pDccDialogs = std::make_unique<CDccDialogs>();
    if (!m_settingList.DefaultSetting)
        m_settingList.DefaultSetting = new CSetting;

    // Each argument is one piece, so a setting name with blanks stays whole.
    CStringList pieces;
    for (const QString& a : args)
        pieces.push_back(QStringToSjis(a));
    CCommandLineInfo cmd;
    ParseVeloraCommandLine(pieces, cmd);
    m_bNoWizard = cmd.bNoWizard ? 1 : 0;

    // The settings named on the command line, else those marked to connect at start.
    int nOpened = 0;
    if (!m_bNoWizard) {
        const std::vector<CSetting*> settings(m_settingList.Settings.begin(), m_settingList.Settings.end());
        for (CSetting* s : settings) {
            if (!m_settingList.Contains(s))
                continue;
            const bool open = cmd.connectNames.empty() ? s->AutoConnectOnBoot != 0
                                                       : FindStringNoCase(s->Name, cmd.connectNames) >= 0;
            if (!open)
                continue;
            ++nOpened;
            CVeloraView* frame = OpenConnectionFrame(s);
            if (!frame)
                continue;
            if (frame->HasConnectSettings()) {
                if (nCmdShow == SW_SHOWMINNOACTIVE)
                    frame->m_pSetting->ShowCmd = SW_SHOWMINNOACTIVE;
                frame->Connect();
            } else {
                frame->ShowWindow(nCmdShow);
            }
        }
    }
    // Nothing opened: the first setting (or the default one), unconnected.
    if (nOpened == 0)
        OpenConnectionFrame(m_settingList.IsEmpty() ? m_settingList.DefaultSetting : m_settingList.GetAt(0));
    if (!m_pAutomation) {
        auto server = std::make_unique<CVProxyFactory>(this);
        // Without a session bus the program runs undriven.
        if (server->Register())
            m_pAutomation = std::move(server);
    }
    StartDdeServer();
    // Started to be driven by another program: nothing is shown.
    if (cmd.bAutomation) {
        m_bAutomation = 1;
        return TRUE;
    }
    m_bAutomation = 0;
    if (nOpened == 0 && m_pMainWnd) {
        m_pMainWnd->ShowWindow(nCmdShow);
        // The list starts the new-setting wizard itself when it has no setting.
        if (!m_bNoWizard)
            m_pMainWnd->PostMessage(WM_COMMAND, ID_SERVER_LIST, 0);
    }
    m_nCmdShow = nCmdShow;
    RegisterTypeLibrary();
    // Without any frame there is nothing to run.
    return m_frameList.empty() ? FALSE : TRUE;
}

CDccDialogHost* CVeloraApp::GetDccDialogHost()
{
    return m_pDccDialogs.get();
}

std::string CVeloraApp::GetDdeServiceName() const
{
    std::string name;
    if (g_pDdeServer)
        g_pDdeServer->GetServiceName(name);
    return name;
}

void CVeloraApp::StartDdeServer()
{
    if (g_bDdeStartTried)
        return;
    g_bDdeStartTried = true;
    qAddPostRoutine(&EndDdeServer);
    auto server = std::make_unique<CMyServer>(this);
    if (server->Create(QStringToSjis(AppTitle()))) {
        g_pDdeServer = std::move(server);
        return;
    }
    // Start-up goes on without it; the box does not hold start-up up.
    const std::string text =
        FormatText("Service failed to start. Error: %d", {std::to_string(server->GetLastError())});
    g_pDdeFailedBox = std::make_unique<QMessageBox>(QMessageBox::Warning, AppTitle(), SjisToQString(text));
    g_pDdeFailedBox->show();
}

CMyServer* CVeloraApp::GetDdeServer()
{
    return g_pDdeServer.get();
}

CScriptInstallHost* CVeloraApp::GetDdeInstallHost()
{
    auto* host = dynamic_cast<CAppPrefSheetHost*>(m_pSheetHost.get());
    return host ? &host->GetInstallUi() : nullptr;
}

void CVeloraApp::AnnounceDdeSetting(CSetting* pSetting)
{
    if (m_pAutomation)
        m_pAutomation->OnSettingAdded(pSetting);
}

void CVeloraApp::RegisterTypeLibrary()
{
    // The session bus starts the program for a client through this file.
    if (!m_strProgramPath.empty())
        WriteAutomationServiceFile(m_strProgramPath);
}

std::vector<CVeloraView*> CVeloraApp::GetConnectionFrames() const
{
    return std::vector<CVeloraView*>(m_frameList.begin(), m_frameList.end());
}

void CVeloraApp::OnLastObjectReleased()
{
    if (m_bDestroying)
        return;
    // Checked again from the loop: the release may be part of a call still being answered.
    QTimer::singleShot(0, this, [this] {
        if (!m_proxyList.empty())
            return;
        // A frame left keeps the program, unless it was started to be driven and never shown.
        if (!m_frameList.empty() && !m_bAutomation)
            return;
        for (CVeloraView* f : m_frameList)
            if (f->isVisible())
                return;
        emit lastFrameClosed();
    });
}

CVeloraView* CVeloraApp::OpenDefaultConnectionFrame()
{
    return OpenConnection(nullptr) ? m_pMainWnd : nullptr;
}

int CVeloraApp::ExitInstance()
{
    // Final release of every object: their temporary scripts go while the documents live.
    m_pAutomation.reset();
    // No window is left to show a failure in.
    if (!m_settingList.SaveAll())
        WriteErrorLine(FormatString(IDS_OPEN_FAILED, {LocalPathToSjis(RegHivePath())}));
    m_pTelephony->ReleaseAll();
    CNetscapeThread::CloseAll();
    g_pDdeServer.reset();
    return 0;
}

CVeloraView* CVeloraApp::OpenConnectionFrame(CSetting* pSetting)
{
    if (!pSetting)
        pSetting = m_settingList.DefaultSetting;
    if (!pSetting)
        return nullptr;
    m_settingList.m_pNextFrameSetting = pSetting;
    CVeloraView* previous = m_pMainWnd;
    auto* frame = new CVeloraView(this);
    if (!frame->CreateDocument()) {
        delete frame;
        m_pMainWnd = previous;
        return nullptr;
    }
    if (CVeloraDoc* doc = frame->GetActiveDocument()) {
        doc->SetExternalReport(m_pAutomationReport.get());
        doc->SetDdeClient(m_pDdeBridge.get());
    }
    if (m_nCmdShow != SW_HIDE)
        frame->ShowWindow(m_nCmdShow);
    m_pMainWnd = frame;
    frame->ApplyFont();
    m_frameList.push_back(frame);
    return frame;
}

BOOL CVeloraApp::OpenConnection(CSetting* pSetting)
{
    return OpenConnectionFrame(pSetting) ? TRUE : FALSE;
}

void CVeloraApp::ConnectWithSetting(CSetting* pSetting)
{
    if (!pSetting)
        return;
    CVeloraView* frame = m_pMainWnd;
    const int kept = m_nCmdShow;
    if (!frame || !frame->GetActiveDocument() || (frame->m_pSetting && frame->m_pSetting->Connected)) {
        m_nCmdShow = SW_HIDE;
        frame = OpenConnectionFrame(pSetting);
        if (!frame) {
            m_nCmdShow = kept;
            return;
        }
    } else {
        CVeloraDoc* doc = frame->GetActiveDocument();
        doc->ForgetRejoin();
        frame->SetSetting(pSetting);
        m_nCmdShow = SW_HIDE;
    }
    frame->Connect();
    m_nCmdShow = kept;
}

CSettingListDlg* CVeloraApp::GetSettingListDlg()
{
    if (!m_settingListDlg) {
        m_settingListDlg = std::make_unique<CSettingListDlg>(&m_settingList, &m_bSettingListOpen);
        m_settingListDlg->m_pWatcher = m_pAutomation.get();
    }
    return m_settingListDlg.get();
}

void CVeloraApp::OnServerSelect()
{
    if (!m_pMainWnd || !m_pMainWnd->GetActiveDocument())
        return;
    CSettingListDlg* dlg = GetSettingListDlg();
    dlg->m_pFrameHost = this;
    if (m_bSettingListOpen) {
        dlg->show();
        dlg->raise();
        dlg->RefillList();
        return;
    }
    const int result = dlg->DoModal();
    m_bSettingListOpen = 0;
    // Frames may have come and gone while the dialog was up: read the current one again.
    if (result != IDOK || !m_pMainWnd || !m_pMainWnd->GetActiveDocument() ||
        !m_pMainWnd->GetActiveDocument()->HasSession())
        return;
    ConnectWithSetting(m_settingList.GetAt(dlg->m_nSelected));
}

void CVeloraApp::ActivateFrameByOffset(int nCount, CVeloraView* pFrame)
{
    if (nCount == 0 || !pFrame || m_frameList.size() < 2)
        return;
    const std::vector<QPointer<CVeloraView>> frames(m_frameList.begin(), m_frameList.end());
    const long long n = static_cast<long long>(frames.size());
    long long pos = -1;
    for (long long i = 0; i < n; ++i)
        if (frames[i] == pFrame)
            pos = i;
    if (pos < 0)
        return;
    long long usable = 0;
    for (const auto& f : frames)
        if (f && !f->IsIconic())
            ++usable;
    if (usable == 0)
        return;
    long long steps = nCount < 0 ? -static_cast<long long>(nCount) : nCount;
    // Each full round ends where it began: keep one round at most, so every frame still gets
    // its turn and the same frame ends in front.
    if (steps > usable)
        steps = usable + steps % usable;
    const long long dir = nCount > 0 ? 1 : -1;
    long long skipped = 0;
    while (steps > 0 && skipped < n) {
        pos = ((pos + dir) % n + n) % n;
        CVeloraView* f = frames[pos];
        if (!f || f->IsIconic()) {
            ++skipped;
            continue;
        }
        skipped = 0;
        --steps;
        f->BringToFront();
        f->activateWindow();
        if (CVeloraDoc* doc = f->GetActiveDocument())
            doc->RefreshAllViews();
    }
}

void CVeloraApp::OnAppExit()
{
    if (m_frameList.empty())
        return;
    if (m_frameList.size() == 1) {
        m_frameList.front()->SendMessage(WM_CLOSE);
        return;
    }
    m_bCloseAsked = 0;
    m_bCloseConfirmed = 0;
    m_bClosingAll = 1;
    const std::vector<QPointer<CVeloraView>> frames(m_frameList.begin(), m_frameList.end());
    for (const auto& f : frames)
        if (f)
            f->CanCloseFrame();
    if (m_bCloseAsked) {
        const std::string text = FormatString(IDS_CONFIRM_EXIT, {"VELORA"});
        QMessageBox box(QMessageBox::Question, AppTitle(), SjisToQString(text), QMessageBox::Ok | QMessageBox::Cancel);
        // Frames may close while the question is up: the list is read again after it.
        if (NestedLoop::ExecDialog(box).code != QMessageBox::Ok) {
            m_bClosingAll = m_bCloseAsked = m_bCloseConfirmed = 0;
            return;
        }
    }
    m_bCloseConfirmed = 1;
    const std::vector<QPointer<CVeloraView>> closing(m_frameList.begin(), m_frameList.end());
    for (const auto& f : closing)
        if (f)
            f->SendMessage(WM_CLOSE);
}

void CVeloraApp::UpdateAllDocuments(const CViewHint& hint)
{
    const std::vector<QPointer<CVeloraView>> frames(m_frameList.begin(), m_frameList.end());
    for (const auto& f : frames)
        if (f && f->GetActiveDocument())
            f->GetActiveDocument()->UpdateAllViews(hint);
}

CVeloraDoc* CVeloraApp::FindDocumentBySetting(CSetting* pSetting) const
{
    for (CVeloraView* f : m_frameList)
        if (f->m_pSetting == pSetting)
            return f->GetActiveDocument();
    return nullptr;
}

void CVeloraApp::ReplaceSettingInFrames(CSetting* pSetting)
{
    if (!pSetting)
        return;
    for (CVeloraView* f : m_frameList) {
        if (f->m_pSetting == pSetting)
            f->SetSetting(m_settingList.DefaultSetting);
        if (f->m_pConnectSetting == pSetting)
            f->m_pConnectSetting = nullptr;
    }
    if (m_settingList.m_pNextFrameSetting == pSetting)
        m_settingList.m_pNextFrameSetting = nullptr;
}

void CVeloraApp::ApplyFontOfSetting(CSetting* pSetting)
{
    for (CVeloraView* f : std::vector<CVeloraView*>(m_frameList.begin(), m_frameList.end()))
        if (pSetting && f->m_pSetting == pSetting)
            f->ApplyFont();
}

void CVeloraApp::OnAppAbout()
{
    CAboutDlg dlg(m_pMainWnd);
    dlg.DoModal();
}

void CVeloraApp::OnFileAssociate()
{
    QMessageBox box(QMessageBox::Question, AppTitle(), SjisToQString(LoadString(IDS_ASK_ASSOCIATE)),
                    QMessageBox::Yes | QMessageBox::No, m_pMainWnd);
    box.setDefaultButton(QMessageBox::No);
    if (NestedLoop::ExecDialog(box).code != QMessageBox::Yes)
        return;
    WriteFileAssociations(QCoreApplication::applicationFilePath().toStdString());
}

BOOL CVeloraApp::OnCommand(UINT nID)
{
    switch (nID) {
    case ID_APP_ABOUT:
        OnAppAbout();
        return TRUE;
    case ID_SERVER_SELECT:
    case ID_SERVER_LIST:
        OnServerSelect();
        return TRUE;
    case ID_APP_EXIT:
        OnAppExit();
        return TRUE;
    case ID_FILE_ASSOCIATE:
        OnFileAssociate();
        return TRUE;
    default:
        return FALSE;
    }
}

void CVeloraApp::SetCurrentFrame(CVeloraView* pFrame)
{
    m_pMainWnd = pFrame;
}

void CVeloraApp::OnFrameClosing(CVeloraView* pFrame)
{
    for (CVeloraView* f : m_frameList) {
        if (f != pFrame) {
            m_pMainWnd = f;
            return;
        }
    }
}

void CVeloraApp::RemoveFrame(CVeloraView* pFrame)
{
    const auto before = m_frameList.size();
    m_frameList.remove(pFrame);
    if (m_pMainWnd == pFrame)
        m_pMainWnd = m_frameList.empty() ? nullptr : m_frameList.front();
    if (m_settingListDlg && m_pMainWnd == nullptr)
        m_settingListDlg->reject();
    // A live automation object holds the program: its last release ends it instead.
    if (before != m_frameList.size() && m_frameList.empty() && m_proxyList.empty() && !m_bDestroying)
        emit lastFrameClosed();
}

void CVeloraApp::OpenUrl(const std::string& url, CSetting* pSetting)
{
    OpenUrlInBrowser(url, pSetting);
}

void CVeloraApp::StartBrowserThread(CVeloraView* pReportTo, CSetting* pSetting)
{
    ::StartBrowserThread(pReportTo ? pReportTo->GetSafeHwnd() : nullptr, pSetting);
}

BOOL CVeloraApp::GetBrowserAddress(LPARAM lParam, std::string& url)
{
    // Only the browser requests post this message; their record is a CBrowserWindowInfo.
    const auto* info = reinterpret_cast<const CBrowserWindowInfo*>(lParam);
    if (!info)
        return FALSE;
    url = info->m_strUrl;
    return TRUE;
}

void OpenUrlInBrowser(const std::string& url, CSetting* pSetting)
{
    if (!pSetting || !CNetscapeThread::CanStartMore())
        return;
    CVeloraView* frame = GetCurrentThreadMainWnd();
    auto* t = new CNetscapeThread(CNetscapeThread::CMD_OPEN_URL, frame ? frame->GetSafeHwnd() : nullptr,
                                  pSetting->BrowserPath, pSetting->IsNewWindow, pSetting->Browser);
    t->SetUrl(url);
    if (!t->CreateThread())
        delete t;
}

void StartBrowserThread(HWND hReportWnd, CSetting* pSetting)
{
    if (!pSetting || !CNetscapeThread::CanStartMore())
        return;
    auto* t = new CNetscapeThread(CNetscapeThread::CMD_REPORT_URL, hReportWnd, pSetting->BrowserPath,
                                  pSetting->IsNewWindow, pSetting->Browser);
    if (!t->CreateThread())
        delete t;
}

CVeloraView* GetCurrentThreadMainWnd()
{
    CVeloraApp* app = CVeloraApp::Instance();
    if (!app || !QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
        return nullptr;
    return app->GetCurrentFrame();
}

namespace {

// A value of a desktop entry's Exec key: the program quoted as the entry format asks.
std::string DesktopExecQuoted(const std::string& path)
{
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    // The entry's own escapes come on top: a backslash doubles, a percent sign doubles.
    std::string value;
    for (char c : quoted) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '%')
            value += "%%";
        else
            value += c;
    }
    return value;
}

BOOL WriteWholeFile(const QString& path, const QByteArray& data)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return FALSE;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return FALSE;
    f.write(data);
    return f.commit() ? TRUE : FALSE;
}

// Tells the desktop that the associations changed; it rebuilds its caches in the background.
void NotifyAssociationsChanged(const QString& dataHome)
{
    const QString mime = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    if (!mime.isEmpty())
        QProcess::startDetached(mime, {dataHome + QStringLiteral("/mime")});
    const QString desktop = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (!desktop.isEmpty())
        QProcess::startDetached(desktop, {dataHome + QStringLiteral("/applications")});
}

} // namespace

BOOL WriteFileAssociations(const std::string& programPath)
{
    // A path that would break a line of the entry is not written at all.
    if (programPath.empty() || programPath.find_first_of("\r\n") != std::string::npos)
        return FALSE;
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty())
        return FALSE;

    const QByteArray mimeXml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"application/x-velora-preference\">\n"
        "    <comment>VELORA Preference</comment>\n"
        "    <glob pattern=\"*.vel\"/>\n"
        "  </mime-type>\n"
        "  <mime-type type=\"application/x-velora-script-list\">\n"
        "    <comment>VELORA Script List</comment>\n"
        "    <glob pattern=\"*.vsl\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n";
    const std::string exec = DesktopExecQuoted(programPath);
    auto entry = [&](const char* name, const char* mimeType, const char* extraArgs) {
        std::string text = "[Desktop Entry]\nType=Application\nName=";
        text += name;
        text += "\nExec=" + exec + extraArgs + " %f\nMimeType=";
        text += mimeType;
        text += ";\nNoDisplay=true\nTerminal=false\n";
        return QByteArray::fromStdString(text);
    };
    BOOL ok = WriteWholeFile(dataHome + QStringLiteral("/mime/packages/velora.xml"), mimeXml);
    ok &= WriteWholeFile(dataHome + QStringLiteral("/applications/velora-velfile.desktop"),
                         entry("VELORA Preference", "application/x-velora-preference", " -nowizard"));
    ok &= WriteWholeFile(dataHome + QStringLiteral("/applications/velora-vslfile.desktop"),
                         entry("VELORA Script List", "application/x-velora-script-list", ""));

    // The class entries, for whatever reads them from the registry.
    const std::string p = LocalPathToSjis(programPath);
    const std::string quotedP = "\"" + p + "\"";
    const std::pair<const char*, std::string> keys[] = {
        {".vsl", "vslfile"},
        {"vslfile", "VELORA Script List"},
        {".vel", "velfile"},
        {"velfile", "VELORA Preference"},
        {"vslfile\\DefaultIcon", p + ",5"},
        {"velfile\\DefaultIcon", p + ",4"},
        {"vslfile\\Shell\\open\\command", quotedP + " %1"},
        {"velfile\\Shell\\open\\command", quotedP + " -nowizard %1"},
        {"vslfile\\Shell\\open\\ddeexec", "%1"},
        {"velfile\\Shell\\open\\ddeexec", "%1"},
        {"vslfile\\Shell\\open\\ddeexec\\Application", "velora"},
        {"velfile\\Shell\\open\\ddeexec\\Application", "velora"},
        {"vslfile\\Shell\\open\\ddeexec\\Topic", "SCRIPTEXEC_OPENVSL"},
        {"velfile\\Shell\\open\\ddeexec\\Topic", "SCRIPTEXEC_OPENVEL"},
    };
    for (const auto& [key, value] : keys)
        RegSetDefaultString(HKEY_CLASSES_ROOT, key, value);

    NotifyAssociationsChanged(dataHome);
    return ok;
}
