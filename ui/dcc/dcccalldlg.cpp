/*
 * Asks whether to take a call and, on OK, posts "nick,address" to the owner window with the
 * message and event code stored by SetCall; the cancel button just closes. SetCall has to run
 * before the user can answer. Both kinds share the base class and differ in their texts and in the
 * counter they pass to it.
 */
#include "ui/dcc/dcccalldlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <arpa/inet.h>

#include "ui/dcc/dccbasedlg.h"
#include "irc/dcc/dcctext.h"
#include "irc/ircevent.h"

int g_nPhoneCallDlgCount = 0;
int g_nNetMeetingCallDlgCount = 0;

CDccCallDlg::CDccCallDlg(HWND hOwner, int* pCount, const QString& caption, const QString& label)
    : m_pOwner(hOwner), m_pCount(pCount)
{
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* grid = new QGridLayout(this);
    m_labelNick = new QLabel(this);
    grid->addWidget(m_labelNick, 0, 0);
    // The label text begins with the particle that follows a name, so the nick and this label read
    // as one sentence.
    grid->addWidget(new QLabel(label, this), 0, 1);
    auto* buttons = new QHBoxLayout;
    m_btnOk = new QPushButton(QStringLiteral("OK"), this);
    m_btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    grid->addLayout(buttons, 1, 0, 1, 2);
    connect(m_btnOk, &QPushButton::clicked, this, &CDccCallDlg::OnOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::close);
    // Esc rejects the dialog; this leads it to the same close as the cancel button.
    connect(this, &QDialog::rejected, this, &QDialog::close);
    ++*m_pCount;
}

CDccCallDlg::~CDccCallDlg()
{
    // The counter is a global that other code can set, so the test keeps it from dropping below
    // zero.
    if (*m_pCount > 0)
        --*m_pCount;
}

void CDccCallDlg::SetCall(const std::string& nick, DWORD dwAddress, UINT nMessage, int nEventCode)
{
    m_strNick = nick;
    m_dwAddress = dwAddress;
    m_nMessage = nMessage;
    m_nEventCode = nEventCode;
    m_labelNick->setText(DccQ(nick));
}

std::string CDccCallDlg::FormatCall() const
{
    // The address is stored in network order. On a little-endian machine a stored 0x04030201
    // becomes 0x01020304 before it is formatted.
    return m_strNick + "," + DccDottedAddress(ntohl(m_dwAddress));
}

void CDccCallDlg::OnOK()
{
    // Without an owner no event text is created, as there is nobody to receive it.
    if (m_pOwner)
        ::PostMessage(m_pOwner, m_nMessage, static_cast<WPARAM>(m_nEventCode), NewEventText(FormatCall()));
    close();
}

CPhoneCallDlg::CPhoneCallDlg(HWND hOwner)
    : CDccCallDlg(hOwner, &g_nPhoneCallDlgCount, QStringLiteral("Internet Phoneで話しますか？"),
                  QStringLiteral("さんとInternetPhoneで話します"))
{
}
CPhoneCallDlg::~CPhoneCallDlg() = default;

CNetMeetingCallDlg::CNetMeetingCallDlg(HWND hOwner)
    : CDccCallDlg(hOwner, &g_nNetMeetingCallDlgCount, QStringLiteral("NetMeetingで話しますか？"),
                  QStringLiteral("さんとNetMeetingで話します"))
{
}
CNetMeetingCallDlg::~CNetMeetingCallDlg() = default;
