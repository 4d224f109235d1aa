// The mode and topic dialog of one channel, and the channel-properties run that sends what it
// changed.
#pragma once

#include <QDialog>
#include <string>

class CSetting;
class CVeloraDoc;
class QCheckBox;
class QLineEdit;
class QPushButton;

// The ids of the controls (their object names).
enum ModeTopicDlgControl : int {
    IDC_MODE_TOPIC = 1146,
    IDC_MODE_P = 1148,
    IDC_MODE_S = 1149,
    IDC_MODE_I = 1150,
    IDC_MODE_T = 1151,
    IDC_MODE_N = 1152,
    IDC_MODE_M = 1153,
    IDC_MODE_L = 1154,
    IDC_MODE_LIMIT = 1156,
    IDC_MODE_K = 1155,
    IDC_MODE_KEY = 1097,
    IDC_MODE_A = 1157,
};

class CModeTopicDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CModeTopicDlg(QWidget* parent = nullptr);
    ~CModeTopicDlg() override;

    void SetChannel(const std::string& channel, int bOperator, const std::string& topic, const std::string& modes,
                    const std::string& key, const std::string& limit, CSetting* pSetting);
    // Opens as the channel's state allows and runs the dialog: IDOK on "変更", else IDCANCEL.
    int DoModal();
    int exec() override { return DoModal(); }
    void reject() override;
    void OnInitDialog();
    // The controls into the fields.
    void UpdateData();

    // "+ps-i": the letters checked now against the current mode letters; empty when equal.
    std::string BuildModeChange(const std::string& currentModes) const;
    std::string BuildLimitChange(const std::string& currentLimit) const;
    // Whether the key changes; keyText gets "+k new" (empty when the key is only taken away).
    bool BuildKeyChange(const std::string& currentKey, std::string& keyText) const;

    CSetting* m_pSetting = nullptr;
    QLineEdit* m_editTopic;
    QCheckBox* m_checkP;
    QCheckBox* m_checkS;
    QCheckBox* m_checkI;
    QCheckBox* m_checkT;
    QCheckBox* m_checkN;
    QCheckBox* m_checkM;
    QCheckBox* m_checkL;
    QLineEdit* m_editLimit;
    QCheckBox* m_checkK;
    QLineEdit* m_editKey;
    QCheckBox* m_checkA;
    QPushButton* m_btnOK;
    QPushButton* m_btnClose;
    std::string m_strKey;
    std::string m_strLimit;
    std::string m_strTopic;
    int m_bI = 0, m_bK = 0, m_bL = 0, m_bM = 0, m_bN = 0, m_bP = 0, m_bS = 0, m_bT = 0, m_bA = 0;
    std::string m_strChannel;
    std::string m_strModes;
    int m_bOperator = 0;

private:
    void ToControls();
};

// The channel-properties operation of a document: the dialog for a joined channel (aliases
// resolved), then on "変更" TOPIC and, for an operator, the MODE changes. False when the
// dialog was not shown.
bool RunChannelProperties(CVeloraDoc& doc, const std::string& channel, QWidget* parent);
