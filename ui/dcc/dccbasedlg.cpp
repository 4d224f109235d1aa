/*
 * Converts between Shift-JIS strings and widget text, posts commands to the session window, and
 * runs the error flashing and the progress display of the dialogs built on it. Esc and the close
 * box both end in OnCancel, so the derived dialog decides what cancelling does. AddProgressRows
 * creates the widgets that the other progress methods use without a null check, so it has to run
 * first.
 */
#include "ui/dcc/dccbasedlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include "platform/nestedloop.h"
#include "platform/sjis.h"
#include "res/stringids.h"
#include "res/stringtable.h"

QString DccQ(const std::string& sjis)
{
    return SjisToQString(sjis);
}

std::string DccS(const QString& text)
{
    return QStringToSjis(text);
}

QString DccText(UINT nID)
{
    return SjisToQString(LoadString(nID));
}

CDccBaseDlg::CDccBaseDlg(QWidget* parent) : QDialog(parent)
{
    m_flash.setInterval(DCC_FLASH_PERIOD);
    connect(&m_flash, &QTimer::timeout, this, &CDccBaseDlg::OnFlashTimer);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

CDccBaseDlg::~CDccBaseDlg() = default;

BOOL CDccBaseDlg::HasSession() const
{
    // The handle can outlive its window, so a non-null value alone does not prove there is a
    // session.
    return m_hDcc != nullptr && ::IsWindow(m_hDcc);
}

BOOL CDccBaseDlg::PostToSession(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!HasSession())
        return FALSE;
    return ::PostMessage(m_hDcc, msg, wParam, lParam);
}

void CDccBaseDlg::ShowWarning(UINT nText)
{
    QMessageBox box(QMessageBox::Warning, DccText(IDS_APP_TITLE), DccText(nText), QMessageBox::Ok, this);
    NestedLoop::ExecDialog(box);
}

QString CDccBaseDlg::RunFileDialog(QFileDialog& dlg)
{
    CLoopScope scope;
    // The watch is set before the loop starts, so the loss of this dialog during the loop is
    // noticed. An accepted dialog with no selection gives an empty path through value(0).
    scope.Watch(kLoopOwner, this);
    if (NestedLoop::ExecDialog(dlg).code != QDialog::Accepted || scope.IsGone())
        return {};
    return dlg.selectedFiles().value(0);
}

std::string CDccBaseDlg::GetCaption() const
{
    return DccS(windowTitle());
}

void CDccBaseDlg::SetCaption(const std::string& text)
{
    setWindowTitle(DccQ(text));
}

void CDccBaseDlg::ShowRaised()
{
    show();
    raise();
    setEnabled(true);
}

void CDccBaseDlg::DestroyLater()
{
    StopFlashing();
    hide();
    deleteLater();
}

void CDccBaseDlg::ShowError(const std::string& text)
{
    QApplication::beep();
    SetCaption("ERROR: " + text);
    FlashOnce();
    // On an active dialog the two toggles cancel out and no timer is started, leaving just the
    // beep and the caption.
    if (isActiveWindow()) {
        FlashOnce(); // and back
        return;
    }
    m_flash.start();
}

void CDccBaseDlg::StopFlashing()
{
    m_flash.stop();
    m_bFlashed = false;
}

void CDccBaseDlg::FlashOnce()
{
    // The alert is raised only when the flag turns on. From a cleared flag it comes at 0 ms and
    // again at 3000 ms, for 1500 ms each time; the tick at 1500 ms just clears the flag.
    m_bFlashed = !m_bFlashed;
    if (m_bFlashed && isVisible())
        QApplication::alert(this, DCC_FLASH_PERIOD);
}

void CDccBaseDlg::OnFlashTimer()
{
    // Activation is noticed at the next tick, so the timer can run up to one period longer.
    if (isActiveWindow()) {
        m_bFlashed = false;
        m_flash.stop();
        return;
    }
    FlashOnce();
}

void CDccBaseDlg::reject()
{
    OnCancel();
}

void CDccBaseDlg::closeEvent(QCloseEvent* e)
{
    // Ignoring the event keeps Qt from closing the dialog on its own.
    e->ignore();
    OnCancel();
}

int CDccTransferDlg::AddProgressRows(QGridLayout* grid, int row, const QString& autoCloseText)
{
    m_staticProgress = new QLabel(this);
    grid->addWidget(m_staticProgress, row++, 0, 1, 3);
    m_staticRate = new QLabel(this);
    grid->addWidget(m_staticRate, row++, 0, 1, 3);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    grid->addWidget(m_progress, row++, 0, 1, 3);
    m_barPaint.setSingleShot(true);
    m_barPaint.setInterval(kBarPaintMs);
    connect(&m_barPaint, &QTimer::timeout, this, &CDccTransferDlg::PaintBar);
    m_checkAutoClose = new QCheckBox(autoCloseText, this);
    grid->addWidget(m_checkAutoClose, row++, 0, 1, 3);
    return row;
}

void CDccTransferDlg::ShowStepBarAndRate(const CDccProgressModel::CStep& step)
{
    // QProgressBar::setValue repaints the bar at once, a full style pass at every step. The
    // value is set with the bar's updates held back, and the bar is painted at most every
    // kBarPaintMs (the last step at once), so a fast transfer is not slowed by its bar.
    if (m_progress->value() != step.nPercent) {
        // The old state is saved only when no hold is running. If 10% starts a hold and 11%
        // arrives within it, saving again would store false and the bar would stay frozen after
        // PaintBar.
        if (!m_barPaint.isActive())
            m_bBarUpdates = m_progress->updatesEnabled();
        m_progress->setUpdatesEnabled(false);
        m_progress->setValue(step.nPercent);
        // A running timer is not restarted, or a steady stream of steps would put off the paint
        // again and again.
        if (step.bDone)
            PaintBar();
        else if (!m_barPaint.isActive())
            m_barPaint.start();
    }
    if (step.bRateShown)
        m_staticRate->setText(DccQ(step.strRate));
}

void CDccTransferDlg::PaintBar()
{
    m_barPaint.stop();
    // Turning updates back on makes Qt schedule the repaint that shows the latest value.
    m_progress->setUpdatesEnabled(m_bBarUpdates);
}

BOOL CDccTransferDlg::FirstDone()
{
    if (m_bDone)
        return FALSE;
    m_bDone = TRUE;
    return TRUE;
}

BOOL CDccTransferDlg::IsAutoClose() const { return m_checkAutoClose->isChecked(); }
std::string CDccTransferDlg::GetProgressText() const { return DccS(m_staticProgress->text()); }
std::string CDccTransferDlg::GetRateText() const { return DccS(m_staticRate->text()); }
std::string CDccTransferDlg::GetCancelText() const { return DccS(m_btnCancel->text()); }
int CDccTransferDlg::GetProgressValue() const { return m_progress->value(); }
