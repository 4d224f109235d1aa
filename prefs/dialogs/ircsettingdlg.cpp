/*
 * Shows the fields of one IRC setting in a modal dialog, with m_fields holding the values between
 * the setting and the controls. LoadFrom comes first, then DoModal, whose first show fills the
 * controls; SaveTo and Validate are separate calls left to the caller.
 */
#include "prefs/dialogs/ircsettingdlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "platform/nestedloop.h"
#include "platform/sjis.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "settings/setting.h"

CIrcSettingDlg::CIrcSettingDlg(CSettingList* pList, QWidget* parent) : QDialog(parent), m_pSettingList(pList)
{
    setObjectName(QStringLiteral("232"));
    setWindowTitle(QStringLiteral("IRC"));
    auto* layout = new QVBoxLayout(this);
    m_fields.CreateControls(this, IDC_SERVERGROUP);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QString::number(IDOK));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QString::fromUtf8("キャンセル"), this);
    cancel->setObjectName(QString::number(IDCANCEL));
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CIrcSettingDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CIrcSettingDlg::LoadFrom(const CSetting* pSetting)
{
    if (!pSetting)
        return;
    m_fields.LoadFrom(*pSetting);
    m_strTitle = LoadString(IDS_TITLE_IRC) + " - " + pSetting->Name;
}

void CIrcSettingDlg::SaveTo(CSetting* pSetting) const
{
    if (!pSetting)
        return;
    m_fields.SaveTo(*pSetting);
    // Written after the fields' own SaveTo, so this assignment decides the final channel value.
    pSetting->AutoJoinChannel = m_fields.m_strChannels;
}

BOOL CIrcSettingDlg::Validate(const CSetting* pSetting)
{
    return m_fields.Validate(m_pSettingList, pSetting, m_pMessages, this);
}

int CIrcSettingDlg::DoModal()
{
    // Lets the next show set the controls up again, so one dialog object can be run repeatedly.
    m_bInitDone = false;
    return NestedLoop::ExecDialog(*this).code == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CIrcSettingDlg::showEvent(QShowEvent* e)
{
    // Spontaneous shows come from the window system, for example on restoring a minimised window.
    // Setting up again then would overwrite what the user has typed.
    if (!m_bInitDone && !e->spontaneous()) {
        m_bInitDone = true;
        OnInitDialog();
    }
    QDialog::showEvent(e);
}

void CIrcSettingDlg::OnInitDialog()
{
    if (!m_strTitle.empty())
        setWindowTitle(SjisToQString(m_strTitle));
    m_fields.UpdateData(false);
    m_fields.FillServerGroupCombo();
}

void CIrcSettingDlg::OnOK()
{
    // Has to run before accept(), which ends the modal loop and returns control to the caller.
    m_fields.OnOK();
    accept();
}
