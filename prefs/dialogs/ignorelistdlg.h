// The ignore-list editor: a copy of a setting's ignore masks, edited and handed back.
#pragma once

#include <QDialog>
#include <string>

#include "platform/nestedloop.h"
#include "platform/wintypes.h"
#include "ui/frame/prefsheets.h"

class QListWidget;
class QPushButton;

// A typed mask as it is stored: blanks trimmed, and a bare nick (no "!") widened to "!*@*".
std::string NormalizeIgnoreMask(const std::string& text);

class CIgnoreListDlg : public QDialog
{
    Q_OBJECT
public:
    // Each control's objectName.
    enum ControlId : int { IDC_LIST = 1118, IDC_ADD = 1100, IDC_EDIT = 1120, IDC_DELETE = 1098 };

    explicit CIgnoreListDlg(QWidget* parent = nullptr);

    // IDOK, IDCANCEL or IDC_APPLY_ALL.
    int DoModal();
    int exec() override { return DoModal(); }
    void reject() override { done(IDCANCEL); }

    void OnAdd();
    void OnEdit();
    void OnDelete();
    void OnApplyAll();

    int m_bShowApplyAll = 1;
    CStringList m_list;     // filled by the caller before DoModal, read after it
    std::string m_strTitle; // Shift-JIS

private:
    void OnInitDialog();
    void UpdateButtons();
    int CurrentRow() const;

    QListWidget* m_pList;
    QPushButton* m_pEdit;
    QPushButton* m_pDelete;
    QPushButton* m_pApplyAll;
};

// The editor as the frame's ignore-list command runs it: the setting's masks in, and back out
// into each setting the frame stores them into. The editor ends cancelled when the setting it
// was loaded from is deleted while it runs.
class CIgnoreListSheet : public CPrefSheet
{
public:
    explicit CIgnoreListSheet(QWidget* parent) : m_dlg(parent) {}
    void LoadFrom(const CSetting& setting) override;
    int DoModal(const std::string& title) override;
    void StoreInto(CSetting& setting) const override;

    CIgnoreListDlg m_dlg;

private:
    CLifeRef m_loaded;
};
