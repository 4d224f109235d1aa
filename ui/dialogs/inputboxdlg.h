// The one-line input box: a prompt, an edit that takes dropped files, OK and cancel.
#pragma once

#include <QDialog>
#include <string>

#include "ui/views/dropedit.h"

class QLabel;
class QPushButton;

class CInputBoxDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CInputBoxDlg(QWidget* parent = nullptr);
    ~CInputBoxDlg() override;

    // IDOK with m_strText the answer, IDCANCEL otherwise.
    int DoModal();

    int m_bImeOff = 0;
    std::string m_strPrompt; // Shift-JIS, as all texts here
    std::string m_strText;
    CDropEdit m_edit;

    QPushButton* OkButton() const { return m_pOk; }
    QPushButton* CancelButton() const { return m_pCancel; }
    QLabel* PromptLabel() const { return m_pPrompt; }

    // OK, Enter and an accept from elsewhere all take the edit's text.
    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void OnInitDialog();
    QLabel* m_pPrompt;
    QPushButton* m_pOk;
    QPushButton* m_pCancel;
};
