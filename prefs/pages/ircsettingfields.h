// What the IRC setting page and the IRC setting dialog share: the connection values of a setting,
// their controls, and the checks every new or changed setting name passes.
#pragma once

#include <QObject>
#include <string>

#include "platform/wintypes.h"
#include "prefs/prefmessagesink.h"
#include "res/stringids.h"
#include "settings/members/serverlist.h"

class CSetting;
class CSettingList;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// Why the list cannot take a setting of that name: IDS_SETTING_NAME_USED (another setting has
// it, pExcept aside), IDS_SETTING_NAME_INVALID (no key of its own can carry it), or 0.
UINT SettingNameProblem(const CSettingList* pList, const std::string& name, const CSetting* pExcept = nullptr);

class CIrcSettingFields : public QObject
{
    Q_OBJECT
public:
    // Each control's objectName.
    enum ControlId : int {
        IDC_NAME = 1015,
        IDC_SERVER = 1012,
        IDC_PORT = 1013,
        IDC_EDITGROUP = 1226,
        IDC_NICK = 1014,
        IDC_PASSWORD = 1016,
        IDC_AUTOCONNECT = 1103,
        IDC_CHANNELS = 1042,
    };

    CIrcSettingFields() = default;

    // Builds the controls into the widget; nComboID is the server group list's id.
    void CreateControls(QWidget* parent, int nComboID);
    bool HasControls() const { return m_pName != nullptr; }

    void LoadFrom(const CSetting& s);
    // The values without the channels, which each twin stores its own way.
    void SaveTo(CSetting& s) const;
    void UpdateData(bool bSave);

    void TrimValues();
    // 1 when the values may be stored, else one message box and 0. pExcept: the setting whose
    // own name the check accepts.
    int Validate(const CSettingList* pList, const CSetting* pExcept, CPrefMessageSink* sink, QWidget* parent);
    // OK: the values trimmed, the current server added to the group.
    void OnOK();

    void FillServerGroupCombo();
    void OnSelchangeServerGroup();
    void OnEditServerGroup();

    std::string m_strName;
    std::string m_strServer;
    std::string m_strPort;
    std::string m_strNick;
    std::string m_strPassword;
    int m_bAutoConnect = 0;
    std::string m_strChannels;
    CServerList m_serverList;
    BOOL m_bRotateServers = 0;

    QWidget* m_pParent = nullptr;
    QLineEdit* m_pName = nullptr;
    QLineEdit* m_pServer = nullptr;
    QLineEdit* m_pPort = nullptr;
    QComboBox* m_pServerGroup = nullptr;
    QPushButton* m_pEditGroup = nullptr;
    QLineEdit* m_pNick = nullptr;
    QLineEdit* m_pPassword = nullptr;
    QCheckBox* m_pAutoConnect = nullptr;
    QPlainTextEdit* m_pChannels = nullptr;

private:
    bool m_bFilling = false;
};
