// Seven pages of the event-switch sheet: how the client reacts to JOIN, private messages,
// INVITE, MODE, connection events, exit and DCC requests.
#pragma once

#include "prefs/pages/prefwavefile.h"
#include "prefs/sheet/prefpage.h"

class CSettingList;
class CSoundSink;

// The pages of this sheet share one contract: LoadFrom takes the public members from a setting,
// SaveTo writes them back, and DoDataExchange moves them between members and controls, towards the
// members when bSave is true. SaveTo is const, so it does not refresh the members itself: they
// must be up to date before it runs.
class CPrefJoinSwitch : public CPrefPage
{
    Q_OBJECT
public:
    // Each control's objectName.
    enum ControlId : int { IDC_SHOWUSERHOST = 1163 };

    explicit CPrefJoinSwitch(QWidget* parent = nullptr);
    void LoadFrom(const CSetting* pSetting) override;
    void SaveTo(CSetting* pSetting) const override;

    // An int rather than a bool, like the flags the sibling pages bind to a check box with
    // DDX_Check; 0 is off.
    int m_bShowUserHost = 0;

protected:
    void OnInitDialog() override;
    void DoDataExchange(bool bSave) override;
};

class CPrefPrivmsgSwitch : public CPrefPage
{
    Q_OBJECT
public:
    // Ids need to be unique only within one page, because a control is looked up below its own
    // page. On the general sheet, for example, 1188 is a browser choice on one page and a
    // telephony choice on another.
    enum ControlId : int {
        IDC_DONOTAUTOACTIVE = 1216,
        IDC_BEEP = 1023,
        IDC_BEEPUSEWAVE = 1024,
        IDC_WAVEFILE = 1160,
        IDC_BROWSEWAVE = 1161,
        IDC_TESTWAVE = 1162,
    };

    explicit CPrefPrivmsgSwitch(QWidget* parent = nullptr);
    void LoadFrom(const CSetting* pSetting) override;
    void SaveTo(CSetting* pSetting) const override;
    // Only hands the pointer on to the tester; the page keeps no copy of its own.
    void SetSoundSink(CSoundSink* sink) { m_tester.SetSoundSink(sink); }

    // These are public and not tied to a signal's signature, so a click can be connected through a
    // lambda or a member pointer, and other code can call them directly.
    void OnUseWave();
    void OnBrowseWave();
    void OnTestWave();

    int m_bDoNotAutoActive = 0;
    int m_bBeep = 0;
    int m_bBeepUseWave = 0;
    std::string m_strWaveFilePath;

protected:
    void OnInitDialog() override;
    void DoDataExchange(bool bSave) override;

private:
    void EnableWaveControls();
    // Held by value, so it lives exactly as long as the page.
    CWaveTester m_tester;
};

class CPrefInviteSwitch : public CPrefPage
{
    Q_OBJECT
public:
    enum ControlId : int { IDC_AUTOJOIN = 1158 };

    explicit CPrefInviteSwitch(QWidget* parent = nullptr);
    void LoadFrom(const CSetting* pSetting) override;
    void SaveTo(CSetting* pSetting) const override;

    int m_bAutoJoin = 0;

protected:
    void OnInitDialog() override;
    void DoDataExchange(bool bSave) override;
};

class CPrefModeSwitch : public CPrefPage
{
    Q_OBJECT
public:
    enum ControlId : int { IDC_HIDEKEYWORD = 1159 };

    explicit CPrefModeSwitch(QWidget* parent = nullptr);
    void LoadFrom(const CSetting* pSetting) override;
    void SaveTo(CSetting* pSetting) const override;

    int m_bHideKeyword = 0;

protected:
    void OnInitDialog() override;
    void DoDataExchange(bool bSave) override;
};

class CPrefConnectSwitch : public CPrefPage
{
    Q_OBJECT
public:
    enum ControlId : int {
        IDC_AUTORECONNECT = 1164,
        IDC_FLOODPROTECTION = 1165,
        IDC_KEEPBUFFER = 1166,
        IDC_AUTONICKSELECT = 1202,
        IDC_NICKRAISENUMBER = 1206,
        IDC_NICKAPPEND = 1201,
    };

    explicit CPrefConnectSwitch(QWidget* parent = nullptr);
    void LoadFrom(const CSetting* pSetting) override;
    void SaveTo(CSetting* pSetting) const override;

    int m_bAutoReconnect = 0;
    int m_bUseFloodProtection = 0;
    int m_bDontRemoveBufferOnClose = 0;
    int m_bUseAutoNickSelect = 0;
    // The initial -1 matches neither value, so a page that has not been loaded names no choice.
    int m_nNickSelectSchema = -1;  // 0 raise the trailing number, 1 append "_"

protected:
    void OnInitDialog() override;
    void DoDataExchange(bool bSave) override;
};

class CPrefExitSwitch : public CPrefPage
{
    Q_OBJECT
public:
    enum ControlId : int { IDC_HIDECONFIRMEXIT = 1191, IDC_HIDEKEYWORDCONTEXT = 1192 };

    explicit CPrefExitSwitch(QWidget* parent = nullptr);
    void LoadFrom(const CSetting* pSetting) override;
    void SaveTo(CSetting* pSetting) const override;

    int m_bHideConfirmExitDialog = 0;
    int m_bHideKeywordContextDialog = 0;

protected:
    void OnInitDialog() override;
    void DoDataExchange(bool bSave) override;
};

// Its DCC RESUME switch is one value of the setting list for all settings: read and written
// also without a setting.
class CPrefDCCSwitch : public CPrefPage
{
    Q_OBJECT
public:
    enum ControlId : int {
        IDC_IGNORECHAT = 1236,
        IDC_IGNORESEND = 1237,
        IDC_USERESUME = 1240,
        IDC_AUTOIGNORE = 1241,
    };

    explicit CPrefDCCSwitch(QWidget* parent = nullptr);
    void LoadFrom(const CSetting* pSetting) override;
    void SaveTo(CSetting* pSetting) const override;
    // The list that holds UseDCCRESUME; without one, the list of the setting last loaded.
    void SetSettingList(CSettingList* pList) { m_pSettingList = pList; }

    int m_bIgnoreChat = 0;
    int m_bIgnoreSend = 0;
    // Unlike the flags around it, this one belongs to the whole list, so settings of the same list
    // share its value.
    int m_bUseResume = 0;
    int m_bUseAutoIgnore = 0;

protected:
    void OnInitDialog() override;
    void DoDataExchange(bool bSave) override;

private:
    // A bare pointer that the class does not delete; the list has to outlive its use by the page.
    CSettingList* m_pSettingList = nullptr;
};
