// The IRC setting dialog of a frame's own setting.
#pragma once

#include <QDialog>

#include "prefs/pages/ircsettingfields.h"

class CSettingList;

class CIrcSettingDlg : public QDialog
{
    Q_OBJECT
public:
    // Each control's objectName.
    enum ControlId : int { IDC_SERVERGROUP = 1007 };

    explicit CIrcSettingDlg(CSettingList* pList = nullptr, QWidget* parent = nullptr);

    void LoadFrom(const CSetting* pSetting);
    void SaveTo(CSetting* pSetting) const;
    // pSetting is the edited setting, whose own name passes.
    BOOL Validate(const CSetting* pSetting);
    // IDOK or IDCANCEL.
    int DoModal();

    void SetMessageSink(CPrefMessageSink* sink) { m_pMessages = sink; }

    CIrcSettingFields m_fields;
    std::string m_strTitle;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void OnInitDialog();
    void OnOK();

    CSettingList* m_pSettingList;
    CPrefMessageSink* m_pMessages = nullptr;
    bool m_bInitDone = false;
};
