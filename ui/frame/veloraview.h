// The frame of one connection: a top-level window for one setting, with its document.
#pragma once

#include <QFont>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "document/docframe.h"
#include "platform/msgtarget.h"
#include "platform/sound.h"
#include "platform/wintypes.h"
#include "res/commandids.h"
#include "ui/frame/telephonyhost.h"

class CChannelListDlg;
class CChannelText;
class CCmdView;
class CChannelView;
class CMemberView;
class COtherView;
class CFrameHost;
class CPrefSheet;
class CPrefSheetHost;
enum class EPrefSheet;
class CFrameStatusBar;
class CIrcEvent;
class CLayoutSplitterWnd;
class CLoopScope;
class CChannel;
class CChannelText;
class CFindReplaceDialog;
class CRichVelora;
class CSetting;
class CVeloraDoc;
class QMenu;
class QMenuBar;

// Windows show commands, as settings store them.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
inline constexpr int SW_SHOWDEFAULT = 10;

// The frame's timers.
inline constexpr UINT_PTR TIMER_CLOSE = 100;
inline constexpr UINT_PTR TIMER_DOCUMENT = 101;
inline constexpr UINT_PTR TIMER_RECONNECT = 102;
inline constexpr UINT_PTR TIMER_FLASH = 103;
inline constexpr UINT_PTR TIMER_WATCHDOG = 104;
inline constexpr UINT kCloseWaitMs = 3000;
inline constexpr UINT kReconnectDelayMs = 5000;
inline constexpr UINT kFlashMs = 1500;
inline constexpr UINT kConnectWatchdogMs = 300000;

// The frame's other application messages (and WM_IPHONE_NOTIFY).
inline constexpr UINT WM_REPORT_EVENT = WM_APP + 10;
inline constexpr UINT WM_ACTIVE_WINDOW_EVENT = WM_APP + 13;

// A window placement: show state and the normal rectangle.
struct CWindowPlacement
{
    int showCmd = SW_SHOWNORMAL;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class CVeloraView : public QMainWindow, public CDocFrame
{
    Q_OBJECT
public:
    // Takes the host's next-frame setting and becomes the current frame.
    explicit CVeloraView(CFrameHost* pHost, QWidget* parent = nullptr);
    ~CVeloraView() override;

    // Makes the frame's document and hands it to the panes; FALSE when it cannot be completed.
    BOOL CreateDocument();
    CVeloraDoc* GetActiveDocument() const { return m_pDoc.get(); }
    CFrameHost* GetHost() const { return m_pHost; }

    void SetSetting(CSetting* pSetting);
    void UpdateCaption();
    // Whether the status bar shows, kept for the next frame ("BarState").
    void LoadBarState();
    void SaveBarState();
    void OnDocumentTitleChanged() override;

    // Window and layout.
    void ApplyFont();
    void ApplyLayout();
    void SaveLayout();
    void ApplyTopMost();
    void UpdateMenuVisibility();
    void BringToFront() override;
    // Shows the window the way a Windows show command asks.
    void ShowWindow(int nCmdShow) override;
    bool IsIconic() const override { return isMinimized(); }
    void Iconify() override { showMinimized(); }
    CWindowPlacement GetWindowPlacement() const;
    void StartFlashing() override;
    void StartFlashingAlways();
    void StopFlashing();
    void ShowStatusMessage(const std::string& text);
    void OnUpdateClockPane();
    void OnUpdateAwayPane();
    // The window menu that holds the hidden menu bar; null while the menu bar shows.
    QMenu* GetHiddenMenu() const { return m_pHiddenMenu; }
    // Opens it at the position (global), as Alt+Space and a right click on the status bar do.
    void OpenSystemMenu(const QPoint& globalPos);
    BOOL CanCloseFrame();

    // Connection control.
    bool HasConnectSettings() const;
    void Connect();
    void OnConnect();
    bool OnUpdateConnect() const;
    void OnStartSession();
    bool OnUpdateStartSession() const;
    void OnForceDisconnect();
    bool OnUpdateForceDisconnect() const;
    void OnConnected();
    void OnConnectFailed();
    void OnConnectionClosed();
    BOOL StartReconnectTimer();
    void StopReconnectTimer();
    void StopWatchdogTimer();
    BOOL StartDocumentTimer(UINT nElapse) override;
    void StopDocumentTimer();
    void OnTimer(UINT_PTR nIDEvent);

    // The event hub.
    LRESULT OnIrcEvent(WPARAM code, LPARAM lParam);
    void StoreUserInfoFromEvent(int code, const CIrcEvent* pEvent);
    LRESULT ReportEvent(int kind, int item);
    void FireIrcEvent(int code, const CIrcEvent* pEvent);
    LRESULT OnInternetPhoneNotify(WPARAM wParam, LPARAM lParam);
    // The telephony codes: the launchers are started and called for the connection's offers and
    // the calls the user accepted (text: "nick,address").
    void OnTelephonyEvent(int code, const char* text);
    LRESULT OnActiveWindowEvent(WPARAM wParam, LPARAM lParam);
    // A browser's page address, handed to the input view.
    LRESULT OnBrowserAddress(WPARAM wParam, LPARAM lParam);
    bool IsSameServer(const std::string& host) const;
    bool HasSettingName(const std::string& name) const;

    // The frame's message queue: posted commands, timers and the session's events.
    HWND GetSafeHwnd() const;
    BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    BOOL OnCommand(UINT nID);
    // Whether the command is enabled now (the menus' update handlers).
    bool IsCommandEnabled(UINT nID) const;

    // The menu commands (veloraview_menucmds.cpp): FALSE for an id that is not one of them.
    BOOL OnMenuCommand(UINT nID);
    // The document's own commands; false for the others.
    bool OnDocumentCommand(UINT nID);
    // FALSE for an id that is not one of them; else its state now.
    bool IsMenuCommandEnabled(UINT nID, bool& enabled) const;
    // A check mark (FALSE: the item has none) and a text of its own (empty: the table's).
    bool IsMenuCommandChecked(UINT nID, bool& checked) const;
    std::string GetMenuCommandText(UINT nID) const;
    bool OnUpdateNeedConnection() const;
    bool OnUpdateNeedSetting() const;
    // Runs the command line of the string resource, as typed; with $0 for the ex form.
    void RunMenuCommandLine(UINT nStringID);
    void OnJoinChannel();
    void OnShowChannelList();
    void OnUpdateNames();
    void OnOpenHomePage();
    void OnOpenManual();
    void OnSendMail();
    void OnGeneralSettings();
    void OnPopupSettings();
    void OnKeywordSettings();
    void OnChannelAliasSettings();
    void OnIgnoreList();
    void OnEventSwitchSettings();
    void OnIrcSettings();
    void OnDisplaySettings();
    bool OnUpdateDisplaySettings() const { return OnUpdateNeedSetting(); }
    void OnAdvancedSettings();
    void OnScriptSettings();
    void OnScriptDetailSettings();
    void OnInstallScript();
    bool EditScriptList(CSetting* pSetting);
    int EditScriptDetail(CSetting* pSetting);
    void InstallScriptFor(CSetting* pSetting);
    void OnChooseFont();
    void OnToggleAutoOpenUrl();
    void OnSetChannelAlias();
    void OnChannelNumberSettings();
    void OnReserveChannelNumber();
    // The preference sheets of the settings dialogs; null until one is installed.
    CPrefSheetHost* GetPrefSheetHost() const;
    // The popups that the window commands fill at run time; the hidden menu has copies of its own.
    QPointer<QMenu> m_pChannelMenu;
    QPointer<QMenu> m_pUrlMenu;
    QPointer<QMenu> m_pHiddenUrlMenu;
    // The modeless channel-list dialog once the first LIST reply made it; the frame deletes it.
    QPointer<CChannelListDlg> m_pChannelListDlg;

    // What the document asks of its frame.
    CSetting* GetFrameSetting() const override { return m_pSetting; }
    CMessageTarget* GetEventTarget() override;
    void UpdateUrlMenu() override;
    void ShowKeywordHits() override;
    int AskExitConfirm(const std::string& name) override;
    BOOL IsClosingAll() const override;
    void NoteCloseAsked() override;
    CDccDialogHost* GetDccDialogHost() const override;
    const CSettingList* GetSettingList() const override;
    void OpenUrl(const std::string& url) override;
    CVeloraDoc* OpenNewConnection() override;
    bool IsFrameActive() const override;
    void EditChannelProperties(const std::string& channel) override;
    bool GetScriptInputText(std::string& text) override;
    bool GetScriptSelection(bool main, std::string& text) override;
    bool GetScriptSelectedNames(bool channels, CStringList& names) override;
    void GetScriptLogFile(std::string& text) override;
    std::string GetDdeServiceName() const override;
    bool AskScriptText(const std::string& prompt, const std::string& initial, bool imeOff, std::string& text) override;
    std::string AskScriptFile(const std::string& title) override;
    std::string AskScriptFolder() override;
    std::string AskScriptMessage(const std::string& text, int type) override;
    void AskYesNoLater(const std::string& text, std::function<void(bool)> answer) override;
    void CopyTextControl(void* control, int kind, BOOL all) override;
    BOOL ForceDisconnect() override;
    BOOL TrackPopupMenu(const CUserPopupMenu& menu, int x, int y, void* owner, CPopupChoice& choice) override;
    CSoundSink* GetSoundSink() override { return m_pSoundSink; }
    bool AskUrlLogPath(std::string& path) override;
    void ShowMessage(const std::string& text) override;
    // What the script commands ask of the frame.
    void SetFrameFocus() override;
    bool SetInputText(const std::string& text) override;
    void ApplyToAllChannelWindows(const std::string& path) override;
    void SetSubWindowBackground(const std::string& path) override;
    bool SetChannelWindowBackground(const std::string& channel, const std::string& path) override;
    int SetUserIcon(const std::string& nick, const std::string& file) override;
    int SetChannelIcon(const std::string& channel, const std::string& file) override;
    int ResetUserIcon(const std::string& nick) override;
    int ResetChannelIcon(const std::string& channel) override;
    void PlaySoundFile(const std::string& file) override;
    bool SetUseDccResume(int on) override;
    // The channel's text window, also found through its alias; null when it has none.
    CChannelText* FindChannelWindow(const std::string& channel) const;

    // Window, edit and view commands (veloraview_windowcmds.cpp). FALSE when the id is not one of them.
    BOOL OnWindowCommand(UINT nID);
    // The fixed first items of the Channel and URL menus; the frame's keys before the input line's.
    void InstallWindowCommands();
    // -1 when the id is not one of them, else whether it is enabled now.
    int IsWindowCommandEnabled(UINT nID) const;
    // -1 when the item shows no check mark, else whether it is checked now.
    int IsWindowCommandChecked(UINT nID) const;
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    void OnEditFind();
    // A message of the find dialog: find next, or its closing.
    void OnFindMessage();
    void OnSaveLogAs();
    void OnUrlDetail();
    void OnCheckKeywordHits();
    void OnToggleChannelLog();
    void OnTidyChannelBuffers();
    void OnToggleStatusBar();
    void OnToggleMenu();
    void OnMemberViewList();
    void OnMemberViewDetail();
    void OnChannelViewList();
    void OnChannelViewDetail();
    void OnMemberViewIcons();
    void OnChannelViewIcons();
    void OnMemberSort(UINT nID);
    void OnChannelSort(UINT nID);
    void OnMoveSplitterMainSub();
    void OnMoveSplitterUserChannel();
    void OnMoveSplitterMainUser();
    void OnNextPane();
    void OnPrevPane();
    void OnMemberPopup();
    void OnRefreshViews();
    void OnActivateMemberView();
    void OnNextFrame();
    void OnPrevFrame();
    void OnFileClose();
    // The pane that holds the focus: 0 command view, 1 member view, 2 channel view, 3 sub
    // window; -1 for none.
    int GetActivePane() const;
    void ActivatePane(int nPane);
    // The Channel menu for the window (nothing for none).
    void BuildChannelMenu(const CChannel* pChannel);
    // The last top-level popup (of the hidden menu while the menu bar is hidden) whose first
    // item is nID, with its items after the first nKeep deleted; null when there is none.
    QMenu* FindMenu(UINT nID, int nKeep);
    // The input line's text (emptied first); the text windows' selections, empty for none.
    void GetInputText(std::string& text) const;
    CRichVelora* GetSubTextWindow() const;
    void GetMainSelection(std::string& text) const;
    void GetSubSelection(std::string& text) const;

    QPointer<CFindReplaceDialog> m_pFindDialog;
    std::string m_strFindText;
    int m_bFindWholeWord = 0;
    int m_bFindMatchCase = 0;
    int m_bFindDown = 1;

    // Notification sounds; a test puts its own sink here.
    CSystemSound m_systemSound;
    CSoundSink* m_pSoundSink = &m_systemSound;
    CLayoutSplitterWnd* m_pOuterSplitter = nullptr;
    CLayoutSplitterWnd* m_pLeftSplitter = nullptr;
    CLayoutSplitterWnd* m_pRightSplitter = nullptr;
    CFrameStatusBar* m_pStatusBar = nullptr;
    CSetting* m_pSetting = nullptr;
    int m_bIconic = 0;
    int m_bActive = 0;
    CVeloraDoc* m_pConnectDoc = nullptr;
    CSetting* m_pConnectSetting = nullptr;
    QFont m_font;
    int m_bHasFont = 0;
    int m_bClosing = 0;
    int m_bReconnectAllowed = 1;
    int m_bChannelListFresh = 1;
    CCmdView* m_pCmdView = nullptr;
    COtherView* m_pOtherView = nullptr;
    CMemberView* m_pMemberView = nullptr;
    CChannelView* m_pChannelView = nullptr;
    int m_bGeometryTracking = 0;
    int m_bReconnecting = 0;
    UINT_PTR m_nCloseTimer = 0;
    UINT_PTR m_nDocumentTimer = 0;
    UINT_PTR m_nWatchdogTimer = 0;
    UINT_PTR m_nFlashTimer = 0;
    UINT_PTR m_nReconnectTimer = 0;
    // How long a connect may stay unanswered; tests shorten it.
    UINT m_nWatchdogMs = kConnectWatchdogMs;
    // How long a closing frame waits for the server to end the link; tests change it.
    UINT m_nCloseWaitMs = kCloseWaitMs;
    // The local time for the clock pane; tests set one.
    std::function<std::time_t()> m_clock;
    // The caption shows its inverted form (flashing).
    int m_bCaptionInverted = 0;

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;

private:
    class CFrameTarget;
    void OnCreateClient();
    void BuildMainMenu(QMenuBar* pBar);
    void FillMainMenu(QMenu* pMenu);
    void AddMenuItems(QWidget* pBar, QMenu* pMenu, bool bMain);
    void AddAccelerators();
    // How a settings dialog's apply-to-all spreads: into "Default" and every other setting, each
    // marked changed, or into the listed settings only, none of them marked.
    enum class EApplyAll { WithDefault, ListUnmarked };
    // The settings dialogs' common steps up to storing; the result, IDCANCEL when nothing ran.
    int RunSettingsSheet(CPrefSheet& sheet, UINT nTitleID, EApplyAll applyAll = EApplyAll::WithDefault);
    std::unique_ptr<CPrefSheet> CreatePrefSheet(EPrefSheet kind);
    // What a command relies on across a dialog or a command line: this frame, its document and
    // the setting it works on (null: none).
    void WatchFrame(CLoopScope& scope, const CSetting* pSetting) const;
    void SaveAllSettings();
    void UpdateMenuItems(QMenu* pMenu);
    void CheckIconic();
    void FlashCaption();
    void OnDestroy();
    // The document's own QUIT, as when the server had sent it: the session is cut. False when
    // the frame went meanwhile (the QUIT handlers run script lines).
    bool QuitOwnNick();
    // Saves the scripts' variables and stops their timers as a link ends, however it ends.
    // False when the frame went meanwhile.
    bool EndScriptsOfLink();
    void FireWindowEvent(const char* word);
    void ReportPlacementItem(int item);
    void OnListItem(LPARAM lParam);
    void OnListEnd();
    // The channel-list dialog, made and centred on the frame at its first use, emptied and hidden.
    CChannelListDlg* ResetChannelListDlg();
    std::string SettingName() const;
    bool IsSettingInList(const CSetting* pSetting) const;

    // The values of the DDE report items, kept between events: texts by item number, and the
    // window items' placements.
    std::map<int, CStringArray> m_reportFields;
    std::map<int, CWindowPlacement> m_reportPlacement;
    CFrameHost* m_pHost;
    std::unique_ptr<CFrameTarget> m_pTarget;
    std::unique_ptr<CVeloraDoc> m_pDoc;
    QPointer<QMenu> m_pHiddenMenu;
    bool m_bDestroyed = false;
};
