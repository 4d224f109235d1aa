// The question before an existing file is written over: yes, no, or resume.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

inline constexpr int COVERWRITE_YES = 1;
inline constexpr int COVERWRITE_NO = 2;
inline constexpr int COVERWRITE_RESUME = 8;

class COverwriteDlg : public QDialog
{
    Q_OBJECT
public:
    explicit COverwriteDlg(QWidget* parent = nullptr);
    ~COverwriteDlg() override;
    // message: Shift-JIS; the resume button is there only when bResume is set.
    void Init(const std::string& message, bool bResume);
    QPushButton* ResumeButton() const { return m_btnResume; }
    QPushButton* YesButton() const { return m_btnYes; }
    QPushButton* NoButton() const { return m_btnNo; }
    std::string GetMessage() const;

private:
    QPushButton* m_btnResume;
    QPushButton* m_btnYes;
    QPushButton* m_btnNo;
    QLabel* m_labelMessage;
};
