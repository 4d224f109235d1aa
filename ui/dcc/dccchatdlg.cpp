/*
 * Shows an offered chat and posts the answer to the session: 1 for OK, 2 for cancel. Neither
 * answer hides the dialog; that is done from outside through Hide or Destroy. Init supplies the
 * session, and until then a click has no effect because PostToSession finds no window.
 */
#include "ui/dcc/dccchatdlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "irc/dcc/dccwnd.h"
#include "ui/dcc/dccreceivedlg.h"

CDccChatDlg::CDccChatDlg(QWidget* parent) : CDccBaseDlg(parent)
{
    setWindowTitle(QStringLiteral("DCC CHAT"));
    auto* grid = new QGridLayout(this);
    m_labelNick = new QLabel(this);
    m_labelTime = new QLabel(this);
    m_labelPeer = new QLabel(this);
    grid->addWidget(m_labelNick, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("とDCC Chatしますか？"), this), 0, 1);
    grid->addWidget(m_labelPeer, 1, 0, 1, 2);
    grid->addWidget(m_labelTime, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    m_btnOk = new QPushButton(QStringLiteral("OK"), this);
    m_btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
    m_btnOk->setDefault(true);
    connect(m_btnOk, &QPushButton::clicked, this, &CDccChatDlg::OnOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &CDccChatDlg::OnCancel);
    // The time is taken at construction, so it stays the same however late the dialog is shown.
    m_strTime = DccTimeText();
    m_labelTime->setText(DccQ(m_strTime));
}

CDccChatDlg::~CDccChatDlg() = default;

void CDccChatDlg::Init(const std::string& nick, const std::string& peer, HWND hSession)
{
    // The labels are the only store for these two texts; GetNick and GetPeerText convert them back
    // from there.
    m_labelNick->setText(DccQ(nick));
    m_labelPeer->setText(DccQ(peer));
    SetSession(hSession);
}

std::string CDccChatDlg::GetNick() const { return DccS(m_labelNick->text()); }
std::string CDccChatDlg::GetPeerText() const { return DccS(m_labelPeer->text()); }

void CDccChatDlg::OnOK()
{
    PostToSession(WM_DCC_CHATDLG_CMD, 1, 0);
}

// Reached from the button, and through the base class from Esc and the close box.
void CDccChatDlg::OnCancel()
{
    PostToSession(WM_DCC_CHATDLG_CMD, 2, 0);
}
