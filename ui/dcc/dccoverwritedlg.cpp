/*
 * Asks what to do about an existing file and ends with one of three codes passed to done(). Init
 * has to set the text and the resume button before the dialog is run. Of the codes only
 * COVERWRITE_YES equals QDialog::Accepted, so callers must read the result and not wait for an
 * accepted signal.
 */
#include "ui/dcc/dccoverwritedlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/dcc/dccbasedlg.h"

COverwriteDlg::COverwriteDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("上書きしますか？"));
    auto* box = new QVBoxLayout(this);
    m_labelMessage = new QLabel(this);
    box->addWidget(m_labelMessage);
    auto* buttons = new QHBoxLayout;
    m_btnYes = new QPushButton(QStringLiteral("はい"), this);
    m_btnNo = new QPushButton(QStringLiteral("いいえ"), this);
    m_btnResume = new QPushButton(QStringLiteral("レジューム(&R)"), this);
    buttons->addWidget(m_btnYes);
    buttons->addWidget(m_btnNo);
    buttons->addWidget(m_btnResume);
    box->addLayout(buttons);
    // Enter therefore answers yes.
    m_btnYes->setDefault(true);
    connect(m_btnYes, &QPushButton::clicked, this, [this] { done(COVERWRITE_YES); });
    connect(m_btnNo, &QPushButton::clicked, this, [this] { done(COVERWRITE_NO); });
    connect(m_btnResume, &QPushButton::clicked, this, [this] { done(COVERWRITE_RESUME); });
    setModal(true);
}

COverwriteDlg::~COverwriteDlg() = default;

void COverwriteDlg::Init(const std::string& message, bool bResume)
{
    m_labelMessage->setText(DccQ(message));
    // While hidden the button cannot be clicked, so resume is not a possible answer.
    m_btnResume->setVisible(bResume);
}

std::string COverwriteDlg::GetMessage() const
{
    return DccS(m_labelMessage->text());
}
