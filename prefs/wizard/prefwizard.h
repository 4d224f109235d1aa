// The new-setting wizard: name, user, server, nick, password, channels, optionally the script set
// that came with a setting file, and a last page offering to connect at once. It fills and reads
// a setting its caller owns.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "platform/wintypes.h"
#include "prefs/wizard/propwizpages.h"

class CSettingList;
class QLabel;
class QPushButton;
class QStackedWidget;

inline constexpr int ID_WIZBACK = 12323;
inline constexpr int ID_WIZNEXT = 12324;
inline constexpr int ID_WIZFINISH = 12325;

class CPrefWizardSheetScript : public QDialog
{
    Q_OBJECT
public:
    // pScripts describes the script set of a setting for the script page; may be null.
    CPrefWizardSheetScript(UINT nIDCaption, BOOL bWithScriptPage, CSettingList* pList = nullptr,
                           QWidget* parent = nullptr, UINT iSelectPage = 0, CScriptSetInfoSource* pScripts = nullptr);

    void LoadFrom(CSetting* pSetting);
    void SaveTo(CSetting* pSetting) const;
    // ID_WIZFINISH when the user pressed Finish, else IDCANCEL (also when the run was cut short).
    int DoModal();
    // The wizard until its setting is in the list: on Finish the pages store into the setting,
    // which is marked changed and added (the list owns it then). A name the list refuses at that
    // point (another program took it meanwhile) is told and the wizard comes again with all that
    // was typed. ID_WIZFINISH once added; IDCANCEL when cancelled, or when stop() answers true
    // after a nested loop (what the caller relies on went).
    int RunAndAdd(CSetting* pSetting, CSettingList& list, const std::function<bool()>& stop = {});
    BOOL IsConnectNowChecked() const { return m_finish.m_bConnectNow == 1; }
    BOOL IsScriptInstallChecked() const { return m_service.m_bInstall == 1; }

    void SetWizardButtons(DWORD flags);
    void SetMessageSink(CPrefMessageSink* sink);

    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    int GetActiveIndex() const { return m_nCurrent; }
    CWizardPage* GetActivePage() const;

    BOOL m_bWithScriptPage;
    CPropWizPrefName m_name;
    CPropWizUser m_user;
    CPropWizServer m_server;
    CPropWizNickname m_nick;
    CPropWizPassword m_password;
    CPropWizChannel m_channel;
    CPropWizPrefService m_service;
    CPropWizFinish m_finish;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void AddPage(CWizardPage* page);
    void ShowPage(int index);
    void OnBack();
    void OnNext();
    void OnFinish();

    std::vector<CWizardPage*> m_pages;
    QStackedWidget* m_pStack = nullptr;
    QLabel* m_pHeader = nullptr;
    QPushButton* m_pBack = nullptr;
    QPushButton* m_pNext = nullptr;
    QPushButton* m_pFinish = nullptr;
    QPushButton* m_pCancel = nullptr;
    CScriptSetInfoSource* m_pScripts;
    int m_nStartPage;
    int m_nCurrent = -1;
    int m_nResult = IDCANCEL;
    bool m_bInitDone = false;
};
