// The IRC page of the setting list's Modify sheet; also used without a window to check a copied
// setting (LoadFrom and Validate only).
#pragma once

#include "platform/nestedloop.h"
#include "prefs/pages/ircsettingfields.h"
#include "prefs/sheet/prefpage.h"

class CSettingList;

class CPrefIRC : public CPrefPage
{
    Q_OBJECT
public:
    // Each control's objectName.
    enum ControlId : int { IDC_SERVERGROUP = 1218 };

    explicit CPrefIRC(CSettingList* pList = nullptr, QWidget* parent = nullptr);

    void LoadFrom(const CSetting* pSetting) override;
    void SaveTo(CSetting* pSetting) const override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    void OnOK() override;
    BOOL Validate();

    CIrcSettingFields m_fields;
    int m_nIndex = -1;
    BOOL m_bEditing = 0;
    const CSetting* m_pSetting = nullptr;
    std::string m_strResolvedChannels;

protected:
    void OnInitDialog() override;
    void DoDataExchange(bool bSave) override;

private:
    // m_pSetting while it lives: the setting may be deleted while the sheet is still up.
    const CSetting* LoadedSetting() const { return m_settingLife.IsAlive() ? m_pSetting : nullptr; }

    CSettingList* m_pSettingList;
    CLifeRef m_settingLife;
};
