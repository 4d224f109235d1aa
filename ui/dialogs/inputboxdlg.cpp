/*
 * Shows a prompt and an edit and keeps the answer as Shift-JIS text. The caller fills the fields,
 * DoModal copies them to the widgets, and accept() copies the edit back, so after a cancel
 * m_strText is still the proposal. The fields have to be set before DoModal, as OnInitDialog reads
 * them ahead of the loop.
 */
#include "ui/dialogs/inputboxdlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "platform/sjis.h"
#include "platform/wintypes.h"
#include "ui/dialogs/dialogutil.h"

CInputBoxDlg::CInputBoxDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("入力"));
    m_pPrompt = new QLabel(this);
    m_pPrompt->setWordWrap(true);
    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    m_pCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    m_pOk->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pOk);
    buttons->addWidget(m_pCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pPrompt);
    layout->addWidget(&m_edit);
    layout->addLayout(buttons);
    m_edit.setMinimumWidth(280);
    connect(m_pOk, &QPushButton::clicked, this, &CInputBoxDlg::accept);
    connect(m_pCancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
}

// The edit, a member, leaves its parent before the dialog's children go.
CInputBoxDlg::~CInputBoxDlg() = default;

void CInputBoxDlg::OnInitDialog()
{
    m_pPrompt->setText(SjisToQString(m_strPrompt));
    m_edit.setText(SjisToQString(m_strText));
    m_edit.m_bImeOff = m_bImeOff;
    // A proposal starts selected, so typing replaces it.
    if (!m_strText.empty())
        m_edit.selectAll();
}

int CInputBoxDlg::DoModal()
{
    OnInitDialog();
    // Escape, the window's close button and a cut loop end without OK.
    return RunModalDialog(*this) == IDOK ? IDOK : IDCANCEL;
}

void CInputBoxDlg::accept()
{
    // Read before done(), as the caller takes m_strText once the loop ends.
    m_strText = QStringToSjis(m_edit.text());
    done(IDOK);
}

void CInputBoxDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    m_edit.setFocus(Qt::OtherFocusReason);
}
