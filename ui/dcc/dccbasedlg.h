// What the DCC transfer dialogs share: the session they post their commands to, and the error
// display (beep, "ERROR: " caption, flashing until the dialog is activated).
#pragma once

#include <QDialog>
#include <QTimer>
#include <string>

#include "irc/dcc/dccprogress.h"
#include "platform/msgtarget.h"
#include "platform/wintypes.h"

class QCheckBox;
class QFileDialog;
class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;

// Flashing of the error display.
inline constexpr UINT_PTR TIMER_DCC_FLASH = 200;
inline constexpr int DCC_FLASH_PERIOD = 1500;

class CDccBaseDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CDccBaseDlg(QWidget* parent = nullptr);
    ~CDccBaseDlg() override;

    // The session's window, which the dialog posts its commands to (null: none).
    void SetSession(HWND hDcc) { m_hDcc = hDcc; }
    void ShowError(const std::string& text);
    void StopFlashing();
    BOOL IsFlashing() const { return m_flash.isActive(); }
    // The caption as Shift-JIS.
    std::string GetCaption() const;
    void SetCaption(const std::string& text);
    // Shows the dialog without activating it, raised above the others.
    void ShowRaised();
    // Hidden now, freed once its own handlers (a nested loop among them) have returned.
    void DestroyLater();

protected:
    // Posts a command to the session; FALSE when there is none (any more).
    BOOL PostToSession(UINT msg, WPARAM wParam, LPARAM lParam = 0);
    BOOL HasSession() const;
    // A warning box over the dialog with a string-table text, run modally.
    void ShowWarning(UINT nText);
    // Runs the file dialog over this one: the chosen path, empty when it was cancelled or when
    // this dialog went meanwhile (its session ended).
    QString RunFileDialog(QFileDialog& dlg);
    void FlashOnce();
    void reject() override; // Esc and the close box act as the cancel button
    void closeEvent(QCloseEvent* e) override;
    virtual void OnCancel() = 0;

    HWND m_hDcc = nullptr;

private:
    void OnFlashTimer();
    QTimer m_flash;
    bool m_bFlashed = false;
};

// What the send and the receive dialog share: the progress and rate lines, the bar, the
// auto-close box and the cancel button.
class CDccTransferDlg : public CDccBaseDlg
{
    Q_OBJECT
public:
    using CDccBaseDlg::CDccBaseDlg;

    void SetResumePosition(std::uint64_t position) { m_model.SetResumePosition(position); }
    BOOL IsAutoClose() const;
    // What the dialog shows (Shift-JIS), for its callers and tests.
    std::string GetProgressText() const;
    std::string GetRateText() const;
    std::string GetCancelText() const;
    int GetProgressValue() const;
    QPushButton* CancelButton() const { return m_btnCancel; }
    QCheckBox* AutoCloseBox() const { return m_checkAutoClose; }

protected:
    // Adds the progress rows from row on; returns the row after them.
    int AddProgressRows(QGridLayout* grid, int row, const QString& autoCloseText);
    // The bar and the rate of one step.
    void ShowStepBarAndRate(const CDccProgressModel::CStep& step);
    // TRUE the first time it is called after the progress was reset.
    BOOL FirstDone();
    // Paints the bar's held-back value.
    void PaintBar();

    QLabel* m_staticProgress = nullptr;
    QLabel* m_staticRate = nullptr;
    QProgressBar* m_progress = nullptr;
    QCheckBox* m_checkAutoClose = nullptr;
    QPushButton* m_btnCancel = nullptr;
    BOOL m_bDone = FALSE;
    CDccProgressModel m_model;
    static constexpr int kBarPaintMs = 100;
    QTimer m_barPaint;          // ends the hold on the bar's updates
    bool m_bBarUpdates = true;  // the bar's updates before the hold
};

// Shift-JIS <-> widget text.
QString DccQ(const std::string& sjis);
std::string DccS(const QString& text);
// A string-table text as widget text.
QString DccText(UINT nID);
