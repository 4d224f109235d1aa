// The notify page of the event-switch sheet: the switch, the polling interval in whole seconds
// and the watched nicks, each edited in the entry dialog.
#pragma once

#include <QDialog>

#include "prefs/pages/prefwavefile.h"
#include "prefs/sheet/prefpage.h"
#include "settings/members/notifylist.h"

class QListWidget;

class CNotifyEntryDlg : public QDialog
{
    Q_OBJECT
public:
    // Each control's objectName.
    enum ControlId : int {
        IDC_NICK = 1096,
        IDC_EXECWHOIS = 1173,
        IDC_WAVEFILE = 1174,
        IDC_BROWSEWAVE = 1175,
        IDC_TESTWAVE = 1176,
    };

    explicit CNotifyEntryDlg(QWidget* parent = nullptr);

    // Set before DoModal, read after IDOK.
    std::string m_strNick;
    int m_bExecWhois = 0;
    std::string m_strWaveFile;

    void SetMessageSink(CPrefMessageSink* sink) { m_pMessages = sink; }
    void SetSoundSink(CSoundSink* sink) { m_tester.SetSoundSink(sink); }
    int DoModal();

    void OnOK();
    void OnBrowseWave();
    void OnTestWave();

private:
    void UpdateData(bool bSave);
    CPrefMessageSink* m_pMessages = nullptr;
    CWaveTester m_tester;
};

class CPrefNotifySwitch : public CPrefPage
{
    Q_OBJECT
public:
    enum ControlId : int {
        IDC_USENOTIFY = 1167,
        IDC_LIST = 1168,
        IDC_INTERVAL = 1169,
        IDC_ADD = 1170,
        IDC_EDIT = 1171,
        IDC_DELETE = 1172,
    };

    explicit CPrefNotifySwitch(QWidget* parent = nullptr);
    void LoadFrom(const CSetting* pSetting) override;
    void SaveTo(CSetting* pSetting) const override;
    BOOL OnKillActive() override;
    // The entry dialogs the page opens play their test sounds through this sink.
    void SetSoundSink(CSoundSink* sink) { m_pSound = sink; }

    void OnUseNotify();
    void OnAdd();
    void OnEdit();
    void OnDelete();
    void UpdateButtons();

    // The page's own copy; the setting's list changes only in SaveTo.
    CNotifyList m_notify;
    std::string m_strInterval;

protected:
    void OnInitDialog() override;
    void DoDataExchange(bool bSave) override;

private:
    void FillList();
    QListWidget* List() const;
    CSoundSink* m_pSound = nullptr;
};
