/*
 * Runs three preference pages that edit SOCKS, character code and NAT values held in a CSetting.
 * LoadFrom copies the setting into members and UpdateData(FALSE) passes them on to the controls
 * through DoDataExchange; UpdateData(TRUE) goes the other way. SaveTo reads only the members, so
 * the controls have to be read back before it for fresh edits to be stored. Controls are found
 * again by objectName, which is the decimal control id. The SOCKS and NAT pages also grey out
 * their fields while their main check is off.
 */
#include "prefs/pages/prefdetailpages.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <arpa/inet.h>
#include <cstdio>
#include <utility>

#include "platform/sjis.h"
#include "prefs/sheet/prefcontrols.h"
#include "res/stringids.h"
#include "settings/setting.h"

namespace {

// The id becomes the objectName, which is what the FindControl calls in DoDataExchange go by. The
// buddy link lets the label's mnemonic move the focus to the edit.
QLineEdit* AddPageEdit(QWidget* page, int nID, const char* label)
{
    auto* edit = new QLineEdit(page);
    edit->setObjectName(QString::number(nID));
    auto* form = new QFormLayout;
    auto* text = new QLabel(QString::fromUtf8(label), page);
    text->setBuddy(edit);
    form->addRow(text, edit);
    PageLayout(page)->addLayout(form);
    return edit;
}

// The dotted address as the socket library reads it; INADDR_NONE (also 255.255.255.255) is
// its failure.
in_addr_t ParseDottedAddress(const std::string& text)
{
    // The result is in network byte order. Short forms are accepted too: "10.1" reads as 10.0.0.1.
    return inet_addr(text.c_str());
}

} // namespace

// SOCKS.

CPrefSocks::CPrefSocks(QWidget* parent) : CPrefPage(197, "Socks", parent) {}

void CPrefSocks::OnInitDialog()
{
    QCheckBox* use = AddPageCheck(this, IDC_USESOCKS, "SOCKS GWを使用する(&U)");
    auto* versionRow = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("SOCKS &Version"), this);
    versionRow->addWidget(label);
    // Both radios get the page as parent, and Qt makes radio buttons with one parent exclude each
    // other.
    for (auto [id, text] : {std::pair{IDC_SOCKS4, "4"}, std::pair{IDC_SOCKS5, "5"}}) {
        auto* radio = new QRadioButton(QString::fromUtf8(text), this);
        radio->setObjectName(QString::number(id));
        versionRow->addWidget(radio);
    }
    // Set after the loop because the radio must exist and carry its objectName before it can be
    // looked up.
    label->setBuddy(FindControl<QRadioButton>(this, IDC_SOCKS4));
    versionRow->addStretch(1);
    PageLayout(this)->addLayout(versionRow);
    AddPageEdit(this, IDC_SERVER, "SOCKSサーバ(&S)");
    AddPageEdit(this, IDC_PORT, "ポート番号(&P)");
    // The clicked signal comes from the user only, not from setChecked, so filling the box in code
    // does not call OnUseSocks.
    connect(use, &QCheckBox::clicked, this, [this] { OnUseSocks(); });
}

void CPrefSocks::DoDataExchange(bool bSave)
{
    DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_USESOCKS), m_bUseSocks);
    // The position in this list is the stored number: 0 for SOCKS4, 1 for SOCKS5. Reordering it
    // would change the meaning of saved settings.
    DDX_Radio(bSave, {FindControl<QRadioButton>(this, IDC_SOCKS4), FindControl<QRadioButton>(this, IDC_SOCKS5)},
              m_nVersion);
    DDX_Text(bSave, FindControl<QLineEdit>(this, IDC_SERVER), m_strServer);
    DDX_Text(bSave, FindControl<QLineEdit>(this, IDC_PORT), m_strPort);
    if (!bSave)
        EnableControls();
}

// Works from the member and not from the check box, so the member has to be current. A control
// that is not found is skipped.
void CPrefSocks::EnableControls()
{
    const bool on = m_bUseSocks == 1;
    for (int id : {IDC_PORT, IDC_SERVER, IDC_SOCKS4, IDC_SOCKS5})
        if (QWidget* w = FindControl<QWidget>(this, id))
            w->setEnabled(on);
}

void CPrefSocks::OnUseSocks()
{
    // Reads the new check state into m_bUseSocks first; without it EnableControls would act on the
    // state before the click.
    UpdateData(TRUE);
    EnableControls();
}

void CPrefSocks::LoadFrom(const CSetting* pSetting)
{
    if (!pSetting)
        return;
    m_bUseSocks = pSetting->bUseSocks;
    m_nVersion = pSetting->SocksVersion;
    m_strServer = pSetting->SocksServer;
    m_strPort = pSetting->SocksPortNum;
    UpdateData(FALSE);
}

// The port goes back as text, whereas the NAT page converts its port to a number.
void CPrefSocks::SaveTo(CSetting* pSetting) const
{
    if (!pSetting)
        return;
    pSetting->bUseSocks = m_bUseSocks;
    pSetting->SocksVersion = m_nVersion;
    pSetting->SocksServer = m_strServer;
    pSetting->SocksPortNum = m_strPort;
}

// Character code.

CPrefSJIS::CPrefSJIS(QWidget* parent) : CPrefPage(198, Utf8ToSjis("文字コード"), parent) {}

void CPrefSJIS::OnInitDialog()
{
    AddPageCheck(this, IDC_SJIS, "日本語コードとしてShiftJISを使う(&S)");
}

void CPrefSJIS::DoDataExchange(bool bSave)
{
    DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_SJIS), m_bSJIS);
}

// With a null setting both the member and the check keep what they had.
void CPrefSJIS::LoadFrom(const CSetting* pSetting)
{
    if (!pSetting)
        return;
    m_bSJIS = pSetting->SJIS;
    UpdateData(FALSE);
}

void CPrefSJIS::SaveTo(CSetting* pSetting) const
{
    if (pSetting)
        pSetting->SJIS = m_bSJIS;
}

// NAT.

CPrefNat::CPrefNat(QWidget* parent) : CPrefPage(244, Utf8ToSjis("NAT用設定"), parent) {}

void CPrefNat::OnInitDialog()
{
    QCheckBox* use = AddPageCheck(this, IDC_USENAT, "NAT設定を使用する(&N)");
    AddPageEdit(this, IDC_ADDRESS, "アドレス(&A)");
    AddPageEdit(this, IDC_PORT, "ポート番号(&P)");
    connect(use, &QCheckBox::clicked, this, [this] { OnUseNat(); });
}

void CPrefNat::DoDataExchange(bool bSave)
{
    DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_USENAT), m_bUseNat);
    DDX_Text(bSave, FindControl<QLineEdit>(this, IDC_ADDRESS), m_strAddress);
    DDX_Text(bSave, FindControl<QLineEdit>(this, IDC_PORT), m_strPort);
    if (!bSave)
        EnableControls();
}

void CPrefNat::EnableControls()
{
    const bool on = m_bUseNat == 1;
    for (int id : {IDC_ADDRESS, IDC_PORT})
        if (QWidget* w = FindControl<QWidget>(this, id))
            w->setEnabled(on);
}

void CPrefNat::OnUseNat()
{
    UpdateData(TRUE);
    EnableControls();
}

void CPrefNat::LoadFrom(const CSetting* pSetting)
{
    if (!pSetting)
        return;
    m_bUseNat = pSetting->bUseNat;
    in_addr address{};
    address.s_addr = htonl(pSetting->NatIP);
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, dotted, sizeof dotted);
    m_strAddress = dotted;
    // Port 0 is shown as an empty field, which OnKillActive accepts as well.
    if (pSetting->NatPort == 0) {
        m_strPort.clear();
    } else {
        char port[16];
        std::snprintf(port, sizeof port, "%u", static_cast<unsigned>(pSetting->NatPort));
        m_strPort = port;
    }
    UpdateData(FALSE);
}

// Does no checking of its own; unusable addresses and low ports are turned away earlier, in
// OnKillActive.
void CPrefNat::SaveTo(CSetting* pSetting) const
{
    if (!pSetting)
        return;
    pSetting->bUseNat = m_bUseNat;
    // The parsed address is in network order, so this undoes the htonl in LoadFrom.
    pSetting->NatIP = ntohl(ParseDottedAddress(m_strAddress));
    pSetting->NatPort = static_cast<DWORD>(ParseDecimal(m_strPort));
}

// Reads the controls, then tests the address before the port, so with both wrong only the address
// is reported. A failed test shows a message, puts the focus on the field and returns FALSE; the
// base class is reached only when both pass.
BOOL CPrefNat::OnKillActive()
{
    UpdateData(TRUE);
    // Checked whether NAT is on or not: the address is stored either way.
    if (ParseDottedAddress(m_strAddress) == INADDR_NONE) {
        MessageBox(IDS_ENTER_IP_ADDRESS);
        if (QWidget* edit = FindControl<QWidget>(this, IDC_ADDRESS))
            edit->setFocus();
        return FALSE;
    }
    // An empty port passes; otherwise 1023 is refused and 1024 accepted.
    if (!m_strPort.empty() && ParseDecimal(m_strPort) < 1024) {
        MessageBox(IDS_ENTER_PORT_1024);
        if (QWidget* edit = FindControl<QWidget>(this, IDC_PORT))
            edit->setFocus();
        return FALSE;
    }
    return CPrefPage::OnKillActive();
}
