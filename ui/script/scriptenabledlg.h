// The dialog that asks which of a set's new scripts to enable: one check box a script, all
// unchecked at first. Only OK enables what is checked; Escape and the close box enable none.
#pragma once

#include <QDialog>
#include <string>

#include "platform/wintypes.h"

class QLabel;
class QListWidget;

class CScriptEnableDlg : public QDialog
{
    Q_OBJECT
public:
    // Each control's objectName.
    enum ControlId : int { IDC_PROMPT = 1242, IDC_LIST = 1243, IDC_ENABLE_ALL = 1244 };

    explicit CScriptEnableDlg(QWidget* parent = nullptr);

    // The names with every flag "0".
    void SetScripts(const std::string& prompt, const CStringList& names);
    // Both lists, when they are equally long.
    void GetScripts(CStringList& names, CStringList& flags) const;
    // IDOK, or IDCANCEL with every flag "0"; cut (its parent went) IDCANCEL with no flags.
    int DoModal();

    // Checks every entry and sets every flag "1"; the dialog stays open.
    void OnEnableAll();
    void OnOK();

private:
    std::string m_strPrompt;
    CStringList m_names;
    CStringList m_flags;
    QLabel* m_pPrompt;
    QListWidget* m_pList;
};
