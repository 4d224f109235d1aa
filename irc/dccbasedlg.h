// What the DCC transfer dialogs share: the session they post their commands to, and the error
// display (beep, "ERROR: " caption, flashing until the dialog is activated).
#pragma once

#include <QDialog>
#include <QTimer>
#include <string>

#include "platform/msgtarget.h"
#include "platform/wintypes.h"

class CDccWnd;

// Flashing of the error display.
inline constexpr UINT_PTR TIMER_DCC_FLASH = 200;
inline constexpr int DCC_FLASH_PERIOD = 1500;

class CDccBaseDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CDccBaseDlg(QWidget* parent = nullptr);
    ~CDccBaseDlg() override;

    void SetSession(CDccWnd* pDcc);
    void ShowError(const std::string& text);
    void StopFlashing();
    BOOL IsFlashing() const { return m_flash.isActive(); }
    // The caption as Shift-JIS.
    std::string GetCaption() const;
    void SetCaption(const std::string& text);
    // Shows the dialog without activating it, raised above the others.
    void ShowRaised();

protected:
    // Posts a command to the session; FALSE when there is none (any more).
    BOOL PostToSession(UINT msg, WPARAM wParam, LPARAM lParam = 0);
    BOOL HasSession() const;
    void FlashOnce();
    void reject() override; // Esc and the close box act as the cancel button
    void closeEvent(QCloseEvent* e) override;
    virtual void OnCancel() = 0;

    CDccWnd* m_pDcc = nullptr;
    HWND m_hDcc = nullptr;

private:
    void OnFlashTimer();
    QTimer m_flash;
    bool m_bFlashed = false;
};

// Shift-JIS <-> widget text.
QString DccQ(const std::string& sjis);
std::string DccS(const QString& text);
// A string-table text as widget text.
QString DccText(UINT nID);
