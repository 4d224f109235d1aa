/*
 * Edits one IRC setting through m_fields and keeps the channel list in two forms: resolved in
 * m_strResolvedChannels, and with aliases in the fields for display. OnSetActive turns the first
 * into the second and OnKillActive turns it back. SaveTo starts from the resolved copy, so channel
 * edits reach a setting only after OnKillActive has run.
 */
#include "prefs/pages/prefirc.h"

#include "settings/setting.h"
#include "settings/settinglist.h"

CPrefIRC::CPrefIRC(CSettingList* pList, QWidget* parent)
    : CPrefPage(134, "IRC", parent), m_pSettingList(pList)
{
    m_fields.m_strPort = "6667";
}

void CPrefIRC::OnInitDialog()
{
    m_fields.CreateControls(this, IDC_SERVERGROUP);
    m_fields.FillServerGroupCombo();
}

void CPrefIRC::DoDataExchange(bool bSave)
{
    m_fields.UpdateData(bSave);
}

void CPrefIRC::LoadFrom(const CSetting* pSetting)
{
    if (!pSetting)
        return;
    m_fields.LoadFrom(*pSetting);
    m_strResolvedChannels = pSetting->AutoJoinChannel;
    pSetting->ResolveChannelAliasList(m_strResolvedChannels, "\r\n");
    m_pSetting = pSetting;
    m_settingLife = CLifeRef(pSetting->Life());
    // Before that the page has no controls to fill; the values wait in m_fields.
    if (IsInitialized()) {
        UpdateData(FALSE);
        m_fields.FillServerGroupCombo();
    }
}

void CPrefIRC::SaveTo(CSetting* pSetting) const
{
    if (!pSetting)
        return;
    m_fields.SaveTo(*pSetting);
    pSetting->AutoJoinChannel = m_strResolvedChannels;
    pSetting->ToDisplayChannelList(pSetting->AutoJoinChannel, "\r\n");
}

BOOL CPrefIRC::OnSetActive()
{
    EnsureInitialized();
    // Keeps what was typed in the other fields, which the UpdateData(FALSE) below would overwrite
    // with old values.
    UpdateData(TRUE);
    m_fields.m_strChannels = m_strResolvedChannels;
    if (const CSetting* s = LoadedSetting())
        s->ToDisplayChannelList(m_fields.m_strChannels, "\r\n");
    UpdateData(FALSE);
    return TRUE;
}

BOOL CPrefIRC::OnKillActive()
{
    UpdateData(TRUE);
    m_strResolvedChannels = m_fields.m_strChannels;
    if (const CSetting* s = LoadedSetting())
        s->ResolveChannelAliasList(m_strResolvedChannels, "\r\n");
    return TRUE;
}

void CPrefIRC::OnOK()
{
    if (IsInitialized())
        m_fields.OnOK();
}

BOOL CPrefIRC::Validate()
{
    // Stays null for a new setting; when editing, it names the list entry at m_nIndex.
    const CSetting* except = nullptr;
    if (m_bEditing && m_pSettingList)
        except = m_pSettingList->GetAt(m_nIndex);
    return m_fields.Validate(m_pSettingList, except, GetMessageSink(), this);
}
