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
    explicit CPrefBrowser(QWidget* parent = nullptr);
    void LoadFrom(const CSetting* pSetting) override;
    void SaveTo(CSetting* pSetting) const override;

    void OnBrowse();
    void OnAutoOpen();
    void OnOpenModeChanged();

    int m_nBrowser = 0;
    int m_nOpenMode = 2;  // 0 the system's choice (1005), 1 new window (1006), 2 current window (1217)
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
