// The application object: start-up, the frames, shutdown.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <ctime>
#include <list>
#include <memory>
#include <string>

#include "control/automation/vproxy.h"
#include "control/dde/myserver.h"
#include "settings/settinglist.h"
#include "platform/msgtarget.h"
#include "platform/wintypes.h"
#include "res/commandids.h"
#include "ui/frame/framehost.h"
#include "ui/frame/prefsheets.h"

class CAutomationReport;
class CScriptDdeBridge;
class CDccDialogs;
class CSetting;
class CSettingListDlg;
class CTelephonyLaunchers;
class CVeloraDoc;
class CVeloraView;
class CVProxy;
class CVProxyFactory;
class QWidget;

// The command line, as start-up reads it.
struct CCommandLineInfo
{
    CStringList connectNames; // settings named by -connect, in the order given
    BOOL bNoWizard = FALSE;
    BOOL bAutomation = FALSE; // started by another program to be driven
};
// Reads the program's arguments (the program name not among them).
void ParseVeloraCommandLine(const CStringList& args, CCommandLineInfo& info);

class CVeloraApp : public QObject, public CFrameHost, public CAutomationHost, public CDdeServerHost
{
    Q_OBJECT
public:
    CVeloraApp();
    ~CVeloraApp() override;
    CVeloraApp(const CVeloraApp&) = delete;
    CVeloraApp& operator=(const CVeloraApp&) = delete;

    // The one live application object, null outside its life.
    static CVeloraApp* Instance();
    // The program: a QApplication and Exec with the program's arguments (the event loop until
    // the last frame closes and the last automation object goes, or a signal ends it).
    static int Run(int argc, char** argv);
    // Inside an existing QApplication: start-up with the arguments, the event loop until the
    // last frame closes, then shutdown; the exit status (1 when start-up failed). SIGTERM,
    // SIGINT and SIGHUP end it as closing every frame does, asking nothing: the open dialogs
    // end as cancelled and none opens any more, what a clean exit saves is saved (a save that
    // fails is told on stderr), and the exit status is 0 as after a clean exit.
    int Exec(const QStringList& args);

    // Start-up with the program's arguments (without the program name); runs inside an
    // existing QApplication.
    BOOL InitInstance(const QStringList& args);
    int ExitInstance();

    BOOL OpenConnection(CSetting* pSetting);
    void ConnectWithSetting(CSetting* pSetting);
    void OnServerSelect();
    void ActivateFrameByOffset(int nCount, CVeloraView* pFrame);
    void OnAppExit();
    void UpdateAllDocuments(const CViewHint& hint) override;
    void SaveAllSettings() override { m_settingList.SaveAll(); }
    CPrefSheetHost* GetPrefSheetHost() override { return m_pSheetHost.get(); }
    // Tests put a sheet host of their own in place.
    void SetPrefSheetHost(std::unique_ptr<CPrefSheetHost> pHost);
    CVeloraDoc* FindDocumentBySetting(CSetting* pSetting) const override;
    void ReplaceSettingInFrames(CSetting* pSetting) override;
    void ApplyFontOfSetting(CSetting* pSetting) override;
    CTelephonyHost* GetTelephonyHost() override;
    // The Internet Phone client and the conferencing caller the frames made.
    CTelephonyLaunchers* GetTelephony() const { return m_pTelephony.get(); }
    void OnAppAbout();
    void OnFileAssociate();
    // The application's command map; FALSE for an id it does not handle.
    BOOL OnCommand(UINT nID) override;

    // The current frame: made current when constructed and when activated.
    CVeloraView* GetCurrentFrame() const override { return m_pMainWnd; }
    void SetCurrentFrame(CVeloraView* pFrame) override;
    // A closing frame hands "current" to the first other frame.
    void OnFrameClosing(CVeloraView* pFrame) override;
    // A destroyed frame leaves the list; the last one ends the program when no automation
    // object lives.
    void RemoveFrame(CVeloraView* pFrame) override;
    CSetting* GetNextFrameSetting() override { return m_settingList.m_pNextFrameSetting; }
    BOOL IsCloseConfirmed() const override { return m_bCloseConfirmed; }
    BOOL IsClosingAll() const override { return m_bClosingAll; }
    void NoteCloseAsked() override { m_bCloseAsked = 1; }
    CDccDialogHost* GetDccDialogHost() override;
    const CSettingList* GetSettingList() const override { return &m_settingList; }
    void OpenUrl(const std::string& url, CSetting* pSetting) override;
    void StartBrowserThread(CVeloraView* pReportTo, CSetting* pSetting) override;
    BOOL GetBrowserAddress(LPARAM lParam, std::string& url) override;
    CSetting* GetDefaultSetting() override { return m_settingList.DefaultSetting; }
    std::time_t GetStartTime() const override { return m_timeStart; }
    std::string GetDdeServiceName() const override;
    CSettingListDlg* GetSettingListDlg();

    // Automation.
    CSettingList& GetAutomationSettingList() override { return m_settingList; }
    std::vector<CVeloraView*> GetConnectionFrames() const override;
    CVeloraView* OpenDefaultConnectionFrame() override;
    std::list<CVProxy*>& GetProxyList() override { return m_proxyList; }
    int& GetTempNameCounter() override { return m_nTempNameCounter; }
    // No frame left, or started for automation and never taken over by the user (no frame
    // shown): the program ends.
    void OnLastObjectReleased() override;
    // The DDE server's view of the application.
    CSettingList& GetDdeSettingList() override { return m_settingList; }
    std::vector<CVeloraView*> GetDdeFrames() const override { return GetConnectionFrames(); }
    CVeloraView* GetDdeCurrentFrame() const override { return m_pMainWnd; }
    CVeloraView* OpenDdeConnection(CSetting* pSetting) override { return OpenConnectionFrame(pSetting); }
    void ConnectDdeWithSetting(CSetting* pSetting) override { ConnectWithSetting(pSetting); }
    void AnnounceDdeSetting(CSetting* pSetting) override;
    CScriptInstallHost* GetDdeInstallHost() override;
    // The program's DDE server; null when it did not start.
    static CMyServer* GetDdeServer();

    // The automation server; null before start-up registered it or when that failed.
    CVProxyFactory* GetAutomationServer() const { return m_pAutomation.get(); }

    CSettingList m_settingList;
    int m_bWin4 = 1;
    int m_bNotWin4 = 0;
    int m_cxBorder2 = 2;
    int m_cyBorder2 = 2;
    std::time_t m_timeStart = 0;
    int m_bClosingAll = 0;
    int m_bCloseAsked = 0;
    int m_bCloseConfirmed = 0;
    int m_bSettingListOpen = 0;
    int m_bNoWizard = 0;
    std::list<CVeloraView*> m_frameList;
    std::list<CVProxy*> m_proxyList;
    int m_nTempNameCounter = 0;
    int m_bAutomation = 0;
    // The show command the program was started with (a Windows show command).
    int m_nCmdShow = 1;
    // The program file, known when this runs as the program: the automation activation file
    // names it.
    std::string m_strProgramPath;

signals:
    void lastFrameClosed();

protected:
    // Step 6 of start-up; tests put their settings in place here.
    virtual void LoadSettings();

    CVeloraView* OpenConnectionFrame(CSetting* pSetting) override;

private:
    void StartDdeServer();
    void RegisterTypeLibrary();
    // Ending on a signal: the loops are cut at once, the frames close from the outermost loop.
    void EndBySignal();
    void ContinueEnding();
    void CloseFramesForEnd();

    CVeloraView* m_pMainWnd = nullptr;
    std::unique_ptr<CSettingListDlg> m_settingListDlg;
    std::unique_ptr<CDccDialogs> m_pDccDialogs; // made at start-up, before the first frame
    std::unique_ptr<CAutomationReport> m_pAutomationReport;
    std::unique_ptr<CVProxyFactory> m_pAutomation;
    std::unique_ptr<CTelephonyLaunchers> m_pTelephony;
    std::unique_ptr<CPrefSheetHost> m_pSheetHost;
    // The scripts' DDE client, shared by every document.
    std::unique_ptr<CScriptDdeBridge> m_pDdeBridge;
    bool m_bDestroying = false;
    int m_bEndingBySignal = 0;
    int m_bEndClosing = 0;
    QElapsedTimer m_endClock;
    std::unique_ptr<QTimer> m_pEndTimer;
    std::unique_ptr<QObject> m_pDialogEnder;
};

// Browser requests on behalf of the document, the frame and the views.
void OpenUrlInBrowser(const std::string& url, CSetting* pSetting);
void StartBrowserThread(HWND hReportWnd, CSetting* pSetting);
// The current frame when called on the user-interface thread, else null.
CVeloraView* GetCurrentThreadMainWnd();

// The file associations of .vel and .vsl: the desktop entries and MIME types under the user's
// data folder, and the class entries of the registry. FALSE when a file could not be written.
BOOL WriteFileAssociations(const std::string& programPath);
