/*
 * Offers the program's reactions to IRC events as seven small pages, from joins and private
 * messages to DCC. Each one creates its controls in OnInitDialog, ties them to members in
 * DoDataExchange, and moves those members from and to a setting in LoadFrom and SaveTo. The values
 * are kept in the setting's EventSwitch, except on the DCC page, which uses the setting itself and
 * the list that owns it. Only the private message page has controls that depend on another, and
 * buttons that act at once.
 */
#include "prefs/pages/prefeventswitchpages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>

#include "platform/sjis.h"
#include "prefs/sheet/prefcontrols.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "ui/views/dropedit.h"

// Join.

CPrefJoinSwitch::CPrefJoinSwitch(QWidget* parent) : CPrefPage(178, "Join", parent) {}

void CPrefJoinSwitch::OnInitDialog()
{
    AddPageCheck(this, IDC_SHOWUSERHOST, "ユーザ名とホスト名も表示する(&S)");
}

// The check is found by the id given to it in OnInitDialog, so both have to name the same
// constant.
void CPrefJoinSwitch::DoDataExchange(bool bSave)
{
    DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_SHOWUSERHOST), m_bShowUserHost);
}

// Returns early on null, leaving the member and the check as they were. The member is set before
// UpdateData(FALSE), which copies it out to the check.
void CPrefJoinSwitch::LoadFrom(const CSetting* pSetting)
{
    if (!pSetting)
        return;
    m_bShowUserHost = pSetting->EventSwitch.bJOINShowUserHost;
    UpdateData(FALSE);
}

void CPrefJoinSwitch::SaveTo(CSetting* pSetting) const
{
    if (!pSetting)
        return;
    pSetting->EventSwitch.bJOINShowUserHost = m_bShowUserHost;
}

// Private messages.

CPrefPrivmsgSwitch::CPrefPrivmsgSwitch(QWidget* parent) : CPrefPage(177, "Privmsg", parent) {}

void CPrefPrivmsgSwitch::OnInitDialog()
{
    AddPageCheck(this, IDC_DONOTAUTOACTIVE, "バッファを自動的にアクティブにしない(&N)");
    AddPageCheck(this, IDC_BEEP, "個人宛てメッセージが届いたら音で通知する(&P)");
    QCheckBox* useWave = AddPageCheck(this, IDC_BEEPUSEWAVE, "&WAVEファイルを使用する");
    // A CDropEdit here, but DoDataExchange looks it up as a QLineEdit, so the type has to remain
    // usable as one.
    auto* path = new CDropEdit(this);
    path->setObjectName(QString::number(IDC_WAVEFILE));
    QPushButton* browse = MakePrefButton(this, IDC_BROWSEWAVE, "参照(&B)...");
    QPushButton* test = MakePrefButton(this, IDC_TESTWAVE, "テスト(&T)");
    auto* row = new QHBoxLayout;
    // The stretch of 1 gives the path all the spare width, while the two buttons keep their
    // natural size.
    row->addWidget(path, 1);
    row->addWidget(browse);
    row->addWidget(test);
    PageLayout(this)->addLayout(row);
    // Tied to clicked, which setChecked does not emit, so loading a setting does not run
    // OnUseWave; DoDataExchange does the enabling then.
    connect(useWave, &QCheckBox::clicked, this, [this] { OnUseWave(); });
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowseWave(); });
    connect(test, &QPushButton::clicked, this, [this] { OnTestWave(); });
}

void CPrefPrivmsgSwitch::DoDataExchange(bool bSave)
{
    DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_DONOTAUTOACTIVE), m_bDoNotAutoActive);
    DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_BEEP), m_bBeep);
    DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_BEEPUSEWAVE), m_bBeepUseWave);
    DDX_Text(bSave, FindControl<QLineEdit>(this, IDC_WAVEFILE), m_strWaveFilePath);
    if (!bSave)
        EnableWaveControls();
}

// Depends on the wave check alone. The beep check has no part in it, so a wave file can be chosen
// and tried with the sound notice off.
void CPrefPrivmsgSwitch::EnableWaveControls()
{
    const bool on = m_bBeepUseWave == 1;
    for (int id : {IDC_WAVEFILE, IDC_BROWSEWAVE, IDC_TESTWAVE})
        if (QWidget* w = FindControl<QWidget>(this, id))
            w->setEnabled(on);
}

void CPrefPrivmsgSwitch::OnUseWave()
{
    // EnableWaveControls reads m_bBeepUseWave, which still holds the state from before the click
    // until this call.
    UpdateData(TRUE);
    EnableWaveControls();
}

void CPrefPrivmsgSwitch::OnBrowseWave()
{
    // Reads the page first for two reasons: the file question starts from the path as typed, and
    // the UpdateData(FALSE) at the end would otherwise reset checks changed since the last
    // exchange.
    UpdateData(TRUE);
    const std::string path = AskWaveFile(this, m_strWaveFilePath);
    // An empty answer keeps the present path, and the controls are not rewritten.
    if (path.empty())
        return;
    m_strWaveFilePath = path;
    UpdateData(FALSE);
}

// Takes the path from the edit first, so a test uses what is typed now, even if it has not been
// saved.
void CPrefPrivmsgSwitch::OnTestWave()
{
    UpdateData(TRUE);
    m_tester.Test(m_strWaveFilePath);
}

void CPrefPrivmsgSwitch::LoadFrom(const CSetting* pSetting)
{
    if (!pSetting)
        return;
    const CEventSwitch& e = pSetting->EventSwitch;
    m_bDoNotAutoActive = e.bPRIVDoNotAutoActive;
    m_bBeep = e.bPRIVBeep;
    m_bBeepUseWave = e.bPRIVBeepUseWave;
    m_strWaveFilePath = e.PRIVBeepWaveFilePath;
    UpdateData(FALSE);
}

void CPrefPrivmsgSwitch::SaveTo(CSetting* pSetting) const
{
    if (!pSetting)
        return;
    // Has to be a reference: assignments to a copy would not reach the setting.
    CEventSwitch& e = pSetting->EventSwitch;
    e.bPRIVDoNotAutoActive = m_bDoNotAutoActive;
    e.bPRIVBeep = m_bBeep;
    e.bPRIVBeepUseWave = m_bBeepUseWave;
    e.PRIVBeepWaveFilePath = m_strWaveFilePath;
}

// INVITE.

CPrefInviteSwitch::CPrefInviteSwitch(QWidget* parent) : CPrefPage(175, "Invite", parent) {}

void CPrefInviteSwitch::OnInitDialog()
{
    AddPageCheck(this, IDC_AUTOJOIN, "INVITEされたチャンネルに自動的にJOINする(&I)");
}

// One check and one flag, so there is no enabling step after loading as on the private message
// page.
void CPrefInviteSwitch::DoDataExchange(bool bSave)
{
    DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_AUTOJOIN), m_bAutoJoin);
}

void CPrefInviteSwitch::LoadFrom(const CSetting* pSetting)
{
    if (!pSetting)
        return;
    m_bAutoJoin = pSetting->EventSwitch.bINVITEAutoJoin;
    UpdateData(FALSE);
}

// Stores the member as it stands; a tick made since the last UpdateData(TRUE) is not in it yet.
void CPrefInviteSwitch::SaveTo(CSetting* pSetting) const
{
    if (pSetting)
        pSetting->EventSwitch.bINVITEAutoJoin = m_bAutoJoin;
}

// MODE.

CPrefModeSwitch::CPrefModeSwitch(QWidget* parent) : CPrefPage(176, "Mode", parent) {}

void CPrefModeSwitch::OnInitDialog()
{
    AddPageCheck(this, IDC_HIDEKEYWORD, "チャンネルキーをタイトルバーに表示しない(&T)");
}

// The flag is worded as a negative: 1 keeps the channel key out of the title bar, 0 lets it
// appear.
void CPrefModeSwitch::DoDataExchange(bool bSave)
{
    DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_HIDEKEYWORD), m_bHideKeyword);
}

void CPrefModeSwitch::LoadFrom(const CSetting* pSetting)
{
    if (!pSetting)
        return;
    m_bHideKeyword = pSetting->EventSwitch.bMODEHideKeyword;
    UpdateData(FALSE);
}

void CPrefModeSwitch::SaveTo(CSetting* pSetting) const
{
    if (pSetting)
        pSetting->EventSwitch.bMODEHideKeyword = m_bHideKeyword;
}

// Connection.

CPrefConnectSwitch::CPrefConnectSwitch(QWidget* parent) : CPrefPage(179, Utf8ToSjis("接続"), parent) {}

// No signals are connected here, so the two radios stay enabled even while the automatic nick
// choice above them is off.
void CPrefConnectSwitch::OnInitDialog()
{
    AddPageCheck(this, IDC_AUTORECONNECT, "自動再接続する(&R)");
    AddPageCheck(this, IDC_FLOODPROTECTION, "フラッドプロテクションを利用する(&F)");
    AddPageCheck(this, IDC_KEEPBUFFER, "接続が切れたときにバッファを消さない(&E)");
    AddPageCheck(this, IDC_AUTONICKSELECT, "Nick使用不可時他候補を自動選択する(&N)");
    AddPageRadio(this, IDC_NICKRAISENUMBER, "末尾の数字を増やす");
    AddPageRadio(this, IDC_NICKAPPEND, "末尾に _ を追加する");
}

void CPrefConnectSwitch::DoDataExchange(bool bSave)
{
    DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_AUTORECONNECT), m_bAutoReconnect);
    DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_FLOODPROTECTION), m_bUseFloodProtection);
    DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_KEEPBUFFER), m_bDontRemoveBufferOnClose);
    DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_AUTONICKSELECT), m_bUseAutoNickSelect);
    // The list position is the stored value: 0 raises the trailing number, 1 appends an
    // underscore. Swapping the two would reverse the meaning of saved settings.
    DDX_Radio(bSave,
              {FindControl<QRadioButton>(this, IDC_NICKRAISENUMBER), FindControl<QRadioButton>(this, IDC_NICKAPPEND)},
              m_nNickSelectSchema);
}

// The radio choice is loaded along with the checks, whether automatic selection is on or not, so
// it survives the option being switched off.
void CPrefConnectSwitch::LoadFrom(const CSetting* pSetting)
{
    if (!pSetting)
        return;
    const CEventSwitch& e = pSetting->EventSwitch;
    m_bAutoReconnect = e.bCONNECTAutoReconnect;
    m_bUseFloodProtection = e.bCONNECTUseFloodProtection;
    m_bDontRemoveBufferOnClose = e.bCONNECTDontRemoveBufferOnClose;
    m_bUseAutoNickSelect = e.bCONNECTUseAutoNickSelect;
    m_nNickSelectSchema = e.CONNECTNickSelectSchema;
    UpdateData(FALSE);
}

void CPrefConnectSwitch::SaveTo(CSetting* pSetting) const
{
    if (!pSetting)
        return;
    CEventSwitch& e = pSetting->EventSwitch;
    e.bCONNECTAutoReconnect = m_bAutoReconnect;
    e.bCONNECTUseFloodProtection = m_bUseFloodProtection;
    e.bCONNECTDontRemoveBufferOnClose = m_bDontRemoveBufferOnClose;
    e.bCONNECTUseAutoNickSelect = m_bUseAutoNickSelect;
    e.CONNECTNickSelectSchema = m_nNickSelectSchema;
}

// Exit.

CPrefExitSwitch::CPrefExitSwitch(QWidget* parent) : CPrefPage(240, Utf8ToSjis("終了"), parent) {}

void CPrefExitSwitch::OnInitDialog()
{
    AddPageCheck(this, IDC_HIDECONFIRMEXIT, "終了確認ダイアログを表示しない(&E)");
    AddPageCheck(this, IDC_HIDEKEYWORDCONTEXT, "キーワード確認ダイアログを表示しない(&K)");
}

// Both flags are negatives: a ticked box means that the dialog is not shown. The second concerns
// the keyword dialog and not the one on exit, though it shares this page and the EXIT prefix in
// the setting.
void CPrefExitSwitch::DoDataExchange(bool bSave)
{
    DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_HIDECONFIRMEXIT), m_bHideConfirmExitDialog);
    DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_HIDEKEYWORDCONTEXT), m_bHideKeywordContextDialog);
}

void CPrefExitSwitch::LoadFrom(const CSetting* pSetting)
{
    if (!pSetting)
        return;
    m_bHideConfirmExitDialog = pSetting->EventSwitch.bEXITHideConfirmExitDialog;
    m_bHideKeywordContextDialog = pSetting->EventSwitch.bEXITHideKeywordContextDialog;
    UpdateData(FALSE);
}

void CPrefExitSwitch::SaveTo(CSetting* pSetting) const
{
    if (!pSetting)
        return;
    pSetting->EventSwitch.bEXITHideConfirmExitDialog = m_bHideConfirmExitDialog;
    pSetting->EventSwitch.bEXITHideKeywordContextDialog = m_bHideKeywordContextDialog;
}

// DCC.

CPrefDCCSwitch::CPrefDCCSwitch(QWidget* parent) : CPrefPage(262, "DCC", parent) {}

// The RESUME check differs from its neighbours: its value belongs to the setting list, so there is
// one per list and not one per setting.
void CPrefDCCSwitch::OnInitDialog()
{
    AddPageCheck(this, IDC_IGNORECHAT, "DCC CHATを無視する(&C)");
    AddPageCheck(this, IDC_IGNORESEND, "DCC SENDを無視する(&S)");
    AddPageCheck(this, IDC_USERESUME, "DCC RESUME受信を使用する(&R)");
    AddPageCheck(this, IDC_AUTOIGNORE, "DCC自動無視機構を使用する(&U)");
}

void CPrefDCCSwitch::DoDataExchange(bool bSave)
{
    DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_IGNORECHAT), m_bIgnoreChat);
    DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_IGNORESEND), m_bIgnoreSend);
    DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_USERESUME), m_bUseResume);
    DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_AUTOIGNORE), m_bUseAutoIgnore);
}

void CPrefDCCSwitch::LoadFrom(const CSetting* pSetting)
{
    // The owner is taken from a setting only while no list is known. Once set, it is kept, and
    // loading a setting from another list does not replace it.
    if (pSetting && !m_pSettingList)
        m_pSettingList = pSetting->m_pOwnerList;
    // Separate from the test on pSetting, so that the RESUME flag is refreshed even for a null
    // setting when the list is known.
    if (m_pSettingList)
        m_bUseResume = m_pSettingList->UseDCCRESUME;
    if (pSetting) {
        m_bIgnoreChat = pSetting->IgnoreCTCPDCCCHAT;
        m_bIgnoreSend = pSetting->IgnoreCTCPDCCSEND;
        m_bUseAutoIgnore = pSetting->UseDCCAutoIgnore;
    }
    // Runs for a null setting too, unlike on the other pages, because the RESUME flag may have
    // changed by itself.
    UpdateData(FALSE);
}

void CPrefDCCSwitch::SaveTo(CSetting* pSetting) const
{
    // The method is const and cannot remember a list, so it falls back on the setting's owner
    // through a local pointer, with the same preference as LoadFrom.
    CSettingList* list = m_pSettingList;
    if (!list && pSetting)
        list = pSetting->m_pOwnerList;
    // Comes before the return on a null setting, so that the RESUME choice is stored whenever a
    // list is known.
    if (list)
        list->UseDCCRESUME = m_bUseResume;
    if (!pSetting)
        return;
    pSetting->IgnoreCTCPDCCCHAT = m_bIgnoreChat;
    pSetting->IgnoreCTCPDCCSEND = m_bIgnoreSend;
    pSetting->UseDCCAutoIgnore = m_bUseAutoIgnore;
}
