// The pages of the new-setting wizard and their base: each page edits one step of the setting and
// tells the wizard which of its buttons the user may press.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/wintypes.h"
#include "prefs/sheet/prefpage.h"
#include "prefs/wizard/scriptsetinfo.h"

// The pages hold these types only by pointer, so forward declarations are enough here; code that
// works with the controls needs their full headers.
class CDropEdit;
class CSettingList;
class CPrefWizardSheetScript;
class QCheckBox;
class QEvent;
class QLineEdit;
class QPlainTextEdit;

// Separate bits, so that one flags argument can name several buttons: PSWIZB_BACK | PSWIZB_NEXT is
// 3.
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
    // The page only borrows the wizard. GetWizard returns null until this has been called.
    void SetWizard(CPrefWizardSheetScript* wizard) { m_pWizard = wizard; }

protected:
    void SetWizardButtons(DWORD flags);
    // A label with the page's instruction at the top of its layout.
    void AddInstruction(const char* utf8);

private:
    CPrefWizardSheetScript* m_pWizard = nullptr;
};

// The only page here that overrides OnKillActive and the only one that is given a setting list.
class CPropWizPrefName : public CWizardPage
{
    Q_OBJECT
public:
    // Each control's objectName.
    enum ControlId : int { IDC_NAME = 1233 };

    // The list may be left out, so m_pSettingList can be null and has to be tested before use.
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
    // Control ids are unique within a page only. IDC_MAIL is 1232 here but 1193 in
    // CPropWizPrefService, and 1196 is a port in CPropWizServer but a date there, so use the id of
    // the right class.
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
    // Kept as text, so it can be empty or not a number; code that needs a port number must convert
    // and check it.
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

// Unlike the four pages before it, this one declares no UpdateButtons.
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
    // Qt calls this only for objects on which the page was installed as event filter. Returning
    // true keeps the event from the control.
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
    // A flag apart from m_info.bInstall, though both start as 1: changing one leaves the other as
    // it was.
    int m_bInstall = 1;
    CScriptSetInfo m_info;
    // One text, separate from the string list m_info.Files; a change to either does not reach the
    // other.
    std::string m_strFiles;

protected:
    void OnInitDialog() override;
    void DoDataExchange(bool bSave) override;

private:
    QCheckBox* m_pInstall = nullptr;
    // Pairs each edit with the string it stands for, so the fields can be handled in one loop. The
    // strings are not owned and must stay in place as long as the pairs are used.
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
    // Starts as 1, so the choice is on unless it is cleared.
    int m_bConnectNow = 1;

protected:
    void OnInitDialog() override;
    void DoDataExchange(bool bSave) override;

private:
    QCheckBox* m_pConnect = nullptr;
};
