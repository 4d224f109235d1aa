// The channel aliases of a setting (network channel and its alias) and the default mask.
#pragma once

#include <QDialog>
#include <string>

#include "platform/wintypes.h"

class CSetting;
class QLineEdit;
class QListWidget;
class QPushButton;

// The ids of the controls (their object names).
enum ChannelAliasDlgControl : int {
    IDC_ALIAS_LIST = 1114,
    IDC_ALIAS_ADD = 1033,
    IDC_ALIAS_CHANGE = 1028,
    IDC_ALIAS_DELETE = 1029,
    IDC_ALIAS_MASK = 1113,
};

class CChannelAliasDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CChannelAliasDlg(QWidget* parent = nullptr);
    ~CChannelAliasDlg() override;

    void LoadSettings(const CSetting* pSetting);
    // The auto-join list keeps naming the same network channels under the new aliases.
    void SaveSettings(CSetting* pSetting) const;

    int DoModal();
    int exec() override { return DoModal(); }
    void reject() override;
    void OnInitDialog();
    void UpdateButtons();
    void OnAdd();
    void OnChange();
    void OnDelete();
    void OnApplyAll();

    int m_bShowApplyAll = 1;
    CStringList m_aliases;
    CStringList m_channels;
    QPushButton* m_btnChange;
    QPushButton* m_btnDelete;
    QPushButton* m_btnApplyAll;
    QListWidget* m_list;
    std::string m_strDefaultMask;
    std::string m_strCaption;

private:
    // The two questions for entry index (-1: a new one); false when one was cancelled.
    bool AskPair(int index, std::string& channel, std::string& alias);
    QLineEdit* m_editMask;
};
