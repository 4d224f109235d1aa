// The new-setting wizard: name, user, server, nick, password, channels, optionally the script set
// that came with a setting file, and a last page offering to connect at once. It fills and reads
// a setting its caller owns.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "platform/wintypes.h"
#include "prefs/sheet/prefpage.h"
#include "prefs/wizard/scriptsetinfo.h"

class CDropEdit;
class CSettingList;
class CPrefWizardSheetScript;
class QCheckBox;
class QLabel;
class QStackedWidget;

inline constexpr int ID_WIZBACK = 12323;
inline constexpr int ID_WIZNEXT = 12324;
inline constexpr int ID_WIZFINISH = 12325;
inline constexpr DWORD PSWIZB_BACK = 1;
inline constexpr DWORD PSWIZB_NEXT = 2;
inline constexpr DWORD PSWIZB_FINISH = 4;

// A page of the wizard: it sets the wizard's buttons when shown and as its texts change.
class CWizardPage : public CPrefPage
{
    Q_OBJECT
public:
    using CPrefPage::CPrefPage;
    CPrefWizardSheetScript* GetWizard() const { return m_pWizard; }
    void SetWizard(CPrefWizardSheetScript* wizard) { m_pWizard = wizard; }

protected:
    void SetWizardButtons(DWORD flags);
    // A label with the page's instruction at the top of its layout.
    void AddInstruction(const char* utf8);

private:
    CPrefWizardSheetScript* m_pWizard = nullptr;
};

class CPropWizPrefName : public CWizardPage
{
    Q_OBJECT
public:
    // Each control's objectName.
    enum ControlId : int { IDC_NAME = 1233 };

    explicit CPropWizPrefName(CSettingList* pList = nullptr);
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    std::string m_strName;
    QLineEdit* m_pEdit = nullptr;

protected:
    void OnInitDialog() override;
    void DoDataExchange(bool bSave) override;

private:
    void UpdateButtons();
    CSettingList* m_pSettingList;
};

class CPropWizUser : public CWizardPage
{
    Q_OBJECT
public:
    enum ControlId : int { IDC_USERNAME = 1231, IDC_MAIL = 1232 };

    CPropWizUser();
    BOOL OnSetActive() override;
    std::string m_strUserName;
    std::string m_strMail;

protected:
    void OnInitDialog() override;
    void DoDataExchange(bool bSave) override;

private:
    void UpdateButtons();
    QLineEdit* m_pUser = nullptr;
    QLineEdit* m_pMail = nullptr;
};

class CPropWizServer : public CWizardPage
{
    Q_OBJECT
public:
    enum ControlId : int { IDC_SERVER = 1094, IDC_PORT = 1196 };

    CPropWizServer();
    BOOL OnSetActive() override;
    std::string m_strServer;
    std::string m_strPort;

protected:
    void OnInitDialog() override;
    void DoDataExchange(bool bSave) override;

private:
    void UpdateButtons();
    CDropEdit* m_pServer = nullptr;
    CDropEdit* m_pPort = nullptr;
};

class CPropWizNickname : public CWizardPage
{
    Q_OBJECT
public:
    enum ControlId : int { IDC_NICK = 1096 };

    CPropWizNickname();
    BOOL OnSetActive() override;
    std::string m_strNick;

protected:
    void OnInitDialog() override;
    void DoDataExchange(bool bSave) override;

private:
    void UpdateButtons();
    QLineEdit* m_pNick = nullptr;
};

class CPropWizPassword : public CWizardPage
{
    Q_OBJECT
public:
    enum ControlId : int { IDC_PASSWORD = 1234 };

    CPropWizPassword();
    BOOL OnSetActive() override;
    std::string m_strPassword;

protected:
    void OnInitDialog() override;
    void DoDataExchange(bool bSave) override;

private:
    QLineEdit* m_pPassword = nullptr;
};

class CPropWizChannel : public CWizardPage
{
    Q_OBJECT
public:
    enum ControlId : int { IDC_CHANNELS = 1241 };

    CPropWizChannel();
    std::string m_strChannels;

protected:
    void OnInitDialog() override;
    void DoDataExchange(bool bSave) override;
    bool eventFilter(QObject* obj, QEvent* e) override;

private:
    QPlainTextEdit* m_pChannels = nullptr;
};

class CPropWizPrefService : public CWizardPage
{
    Q_OBJECT
public:
    enum ControlId : int {
        IDC_INSTALL = 1236,
        IDC_SETNAME = 1191,
        IDC_AUTHOR = 1211,
        IDC_MAIL = 1193,
        IDC_VERSION = 1195,
        IDC_DATE = 1196,
        IDC_MESSAGE = 1197,
        IDC_FILES = 1237,
    };

    CPropWizPrefService();
    BOOL OnSetActive() override;
    int m_bInstall = 1;
    CScriptSetInfo m_info;
    std::string m_strFiles;

protected:
    void OnInitDialog() override;
    void DoDataExchange(bool bSave) override;

private:
    QCheckBox* m_pInstall = nullptr;
    std::vector<std::pair<QLineEdit*, std::string*>> m_fields;
    QPlainTextEdit* m_pFiles = nullptr;
};

class CPropWizFinish : public CWizardPage
{
    Q_OBJECT
public:
    enum ControlId : int { IDC_CONNECTNOW = 1235 };

    CPropWizFinish();
    BOOL OnSetActive() override;
    int m_bConnectNow = 1;

protected:
    void OnInitDialog() override;
    void DoDataExchange(bool bSave) override;

private:
    QCheckBox* m_pConnect = nullptr;
};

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
