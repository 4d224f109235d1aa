/*
 * Shows a download's text and percentage in a small window that is built once, then shown, updated
 * and hidden through the progress interface.
 */
#include "ui/script/installprogressdlg.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "ui/dialogs/dialogutil.h"

CInstallProgressDlg::CInstallProgressDlg(QWidget* centreOn)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint), m_centreOn(centreOn)
{
    setObjectName(QStringLiteral("260"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setModal(false);
    auto* box = new QVBoxLayout(this);
    m_pText = MakeControl<QLabel>(this, 1083);
    box->addWidget(m_pText);
    m_pBar = MakeControl<QProgressBar>(this, 1235);
    m_pBar->setRange(0, 100);
    m_pBar->setValue(0);
    box->addWidget(m_pBar);
    setMinimumWidth(320);
}

void CInstallProgressDlg::Show(const std::string& text)
{
    SetText(text);
    m_pBar->setValue(0);
    adjustSize();
    // m_centreOn turns null when that window is destroyed, and the move is then left out. The size
    // must be settled first, as half of it is the offset.
    if (m_centreOn)
        move(m_centreOn->frameGeometry().center() - rect().center());
    show();
}

void CInstallProgressDlg::SetText(const std::string& text)
{
    m_pText->setText(DlgQ(text));
}

void CInstallProgressDlg::SetProgress(int percent)
{
    // A value outside 0 to 100, such as -1, leaves the bar where it stands.
    if (percent >= 0 && percent <= 100)
        m_pBar->setValue(percent);
}

void CInstallProgressDlg::Close()
{
    // The dialog object is kept, so Show can open it again with the bar back at 0.
    hide();
}
