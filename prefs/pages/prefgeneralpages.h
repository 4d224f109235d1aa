// The pages of the general sheet: user identity, browser and URLs, telephony programs, buffers
// and history, log and download folders; and the folder chooser of the folder page.
#pragma once

#include <string>

#include "prefs/sheet/prefpage.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CPrefUser : public CPrefPage
{
    Q_OBJECT
public:
    // Each control's objectName.
    enum ControlId : int { IDC_REALNAME = 1012, IDC_UID = 1011, IDC_USERINFO = 1141, IDC_QUITMESSAGE = 1142 };

    explicit CPrefUser(QWidget* parent = nullptr);
    void LoadFrom(const CSetting* pSetting) override;
    void SaveTo(CSetting* pSetting) const override;

    std::string m_strRealName, m_strUID, m_strUserInfo, m_strQuitMessage;

protected:
    void DoDataExchange(bool bSave) override;

private:
    void CreateControls();
};

class CPrefBrowser : public CPrefPage
{
    Q_OBJECT
public:
    enum ControlId : int {
        IDC_RUNNINGBROWSER = 1188,
        IDC_NETSCAPE = 1189,
        IDC_EXPLORER = 1190,
        IDC_OPENDEFAULT = 1005,
        IDC_OPENNEWWINDOW = 1006,
        IDC_OPENCURRENT = 1217,
        IDC_PATH = 1001,
        IDC_BROWSE = 1000,
        IDC_IGNOREOWNURL = 1142,
        IDC_AUTOOPEN = 1025,
        IDC_NOTOPENPRIVURL = 1209,
    };

    explicit CPrefBrowser(QWidget* parent = nullptr);
    void LoadFrom(const CSetting* pSetting) override;
    void SaveTo(CSetting* pSetting) const override;

    void OnBrowse();
    void OnAutoOpen();
    void OnOpenModeChanged();

    int m_nBrowser = 0;
    int m_nOpenMode = 2;  // 0 IDC_OPENDEFAULT (the system's choice), 1 IDC_OPENNEWWINDOW, 2 IDC_OPENCURRENT
    std::string m_strBrowserPath;
    int m_bIgnoreOwnURL = 0, m_bAutoOpen = 0, m_bNotOpenPrivURL = 0;

protected:
    void OnInitDialog() override;
    void DoDataExchange(bool bSave) override;

private:
    void CreateControls();
    void ApplyEnabling();

    QRadioButton* m_pBrowser[3] = {};
    QRadioButton* m_pMode[3] = {};
    QLineEdit* m_pPath = nullptr;
    QPushButton* m_pBrowse = nullptr;
    QCheckBox* m_pIgnoreOwn = nullptr;
    QCheckBox* m_pAutoOpen = nullptr;
    QCheckBox* m_pNotOpenPriv = nullptr;
};

class CPrefTelephony : public CPrefPage
{
    Q_OBJECT
public:
    enum ControlId : int {
        IDC_IPHONE = 1188,
        IDC_IPHONEPATH = 1131,
        IDC_BROWSEIPHONE = 1132,
        IDC_NETMEETING = 1189,
        IDC_NMEETINGPATH = 1133,
        IDC_BROWSENMEETING = 1134,
    };

    explicit CPrefTelephony(QWidget* parent = nullptr);
    void LoadFrom(const CSetting* pSetting) override;
    void SaveTo(CSetting* pSetting) const override;

    void OnBrowseIPhone();
    void OnBrowseNetMeeting();

    int m_nIsIPhone = 0;
    std::string m_strIPhonePath, m_strNMeetingPath;

protected:
    void DoDataExchange(bool bSave) override;

private:
    void CreateControls();
    QRadioButton* m_pKind[2] = {};
    QLineEdit* m_pIPhone = nullptr;
    QLineEdit* m_pNMeeting = nullptr;
};

class CPrefSystem : public CPrefPage
{
    Q_OBJECT
public:
    enum ControlId : int {
        IDC_MAXBUFFER = 1031,
        IDC_THRESHOLDBUFFER = 1032,
        IDC_MAXHISTORY = 1038,
        IDC_PASTECONFIRM = 1186,
    };

    explicit CPrefSystem(QWidget* parent = nullptr);
    void LoadFrom(const CSetting* pSetting) override;
    void SaveTo(CSetting* pSetting) const override;
    // A number field that is not an unsigned decimal keeps the page, after a message.
    BOOL OnKillActive() override;

    DWORD m_nMaxBufferSize = 0, m_nThresholdBufferSize = 0, m_nMaxHistory = 0;
    int m_bPasteConfirm = 0;

protected:
    void DoDataExchange(bool bSave) override;

private:
    void CreateControls();
    QLineEdit* m_pNumbers[3] = {};
    QLineEdit* m_pBadNumber = nullptr;
};

// Chooses a folder in a dialog. m_strPath: the starting folder before Browse, the chosen one after.
class CFolderBrowser
{
public:
    explicit CFolderBrowser(QWidget* owner = nullptr) : m_pOwner(owner) {}
    // 1 when a folder was chosen, 2 when cancelled.
    int Browse();

    std::string m_strPath;

private:
    QWidget* m_pOwner;
};

class CPrefLogs : public CPrefPage
{
    Q_OBJECT
public:
    enum ControlId : int {
        IDC_CHANNELLOG = 1074,
        IDC_CONSOLELOG = 1076,
        IDC_URLLOG = 1075,
        IDC_CHANNELDIR = 1059,
        IDC_BROWSECHANNELDIR = 1060,
        IDC_URLDIR = 1061,
        IDC_BROWSEURLDIR = 1062,
        IDC_RECEIVEDIR = 1063,
        IDC_BROWSERECEIVEDIR = 1064,
    };

    explicit CPrefLogs(QWidget* parent = nullptr);
    void LoadFrom(const CSetting* pSetting) override;
    void SaveTo(CSetting* pSetting) const override;

    void OnBrowseChannelLogs();
    void OnBrowseUrlLogs();
    void OnBrowseReceiveDir();

    int m_bChannel = 0, m_bConsole = 0, m_bURL = 0;
    std::string m_strChannelDir, m_strURLDir, m_strDCCDir;

protected:
    void DoDataExchange(bool bSave) override;

private:
    void CreateControls();
    void BrowseInto(std::string& folder);
};

// The open-file dialog of the program choosers: nFilterID is an "a|b|...||" filter string.
// Returns whether a program was chosen, then in path.
bool ChooseProgramFile(QWidget* parent, UINT nFilterID, const char* title, std::string& path);
