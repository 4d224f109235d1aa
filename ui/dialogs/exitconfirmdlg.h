// The question before a connected frame closes: OK (1) closes, "ICON化する" (1105) minimises
// instead, Cancel (2) keeps it.
#pragma once

#include <QDialog>
#include <string>

class QLabel;

// The ids of the controls (their object names).
enum ExitConfirmDlgControl : int {
    IDC_EXIT_TEXT = 1188,
};

class CExitConfirmDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CExitConfirmDlg(QWidget* parent = nullptr);
    ~CExitConfirmDlg() override;

    // Shows the question and runs the dialog: IDOK, IDC_ICONIFY or IDCANCEL.
    int DoModal();
    int exec() override { return DoModal(); }
    void reject() override;

    std::string m_strName = "Velora";
    QLabel* m_staticText;

protected:
    void OnInitDialog();
};
