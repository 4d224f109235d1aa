// The frame of one connection: a top-level window for one setting, with its document.
#pragma once

#include <QFont>
#include <QMainWindow>
#include <memory>

#include "document/docframe.h"
#include "platform/msgtarget.h"
#include "platform/wintypes.h"

class CFrameHost;
class CSetting;
class CVeloraDoc;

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

class CVeloraView : public QMainWindow, public CDocFrame
{
    Q_OBJECT
public:
    // Takes the host's next-frame setting and becomes the current frame.
    explicit CVeloraView(CFrameHost* pHost, QWidget* parent = nullptr);
    ~CVeloraView() override;

    // Makes the frame's document; FALSE when it cannot be completed.
    BOOL CreateDocument();
    CVeloraDoc* GetActiveDocument() const { return m_pDoc.get(); }

    void SetSetting(CSetting* pSetting);
    void ApplyFont();
    void ApplyLayout();
    bool HasConnectSettings() const;
    void Connect();
    void BringToFront() override;
    // Shows the window the way a Windows show command asks.
    void ShowWindow(int nCmdShow) override;
    bool IsIconic() const override { return isMinimized(); }
    BOOL CanCloseFrame();
    void UpdateCaption();

    // The frame's message queue: posted commands and, later, the session's events.
    HWND GetSafeHwnd() const;
    BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    BOOL OnCommand(UINT nID);

    // What the document asks of its frame.
    CSetting* GetFrameSetting() const override { return m_pSetting; }
    CMessageTarget* GetEventTarget() override;
    BOOL StartDocumentTimer(UINT nElapse) override;
    void StopDocumentTimer();
    void UpdateUrlMenu() override;
    void StartFlashing() override;
    void ShowKeywordHits() override;
    int AskExitConfirm(const std::string& name) override;
    void Iconify() override { showMinimized(); }
    BOOL IsClosingAll() const override;
    void NoteCloseAsked() override;
    CDccDialogHost* GetDccDialogHost() const override;
    const CSettingList* GetSettingList() const override;
    void OpenUrl(const std::string& url) override;

    CSetting* m_pSetting = nullptr;
    CSetting* m_pConnectSetting = nullptr;
    CVeloraDoc* m_pConnectDoc = nullptr;
    QFont m_font;
    int m_bHasFont = 0;
    int m_bClosing = 0;
    int m_bActive = 0;
    UINT_PTR m_nDocumentTimer = 0;

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    class CFrameTarget;
    CFrameHost* m_pHost;
    std::unique_ptr<CFrameTarget> m_pTarget;
    std::unique_ptr<CVeloraDoc> m_pDoc;
};
