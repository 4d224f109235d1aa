// The dialog of an outgoing file: recipient, file, and the progress of the send.
#pragma once

#include <cstdint>
#include <string>

#include "irc/dccbasedlg.h"
#include "irc/dccprogress.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QCheckBox;

// Plain ints, as SetState takes an int: the compiler does not reject a value outside these four.
inline constexpr int DCCSEND_IDLE = 0;
inline constexpr int DCCSEND_WAITING = 1;
inline constexpr int DCCSEND_SENDING = 2;
inline constexpr int DCCSEND_DONE = 3;

class CDccSendDlg : public CDccBaseDlg
{
    Q_OBJECT
public:
    explicit CDccSendDlg(QWidget* parent = nullptr);
    ~CDccSendDlg() override;

    void Init(const std::string& filePath, const std::string& recipientNick, CDccWnd* pDcc);
    void SetState(int nState);
    int GetState() const { return m_nState; }
    // TRUE the first time the size is reached.
    BOOL UpdateProgress(std::uint64_t acked, std::uint64_t size);
    // Changes the model and no widget.
    void SetResumePosition(std::uint64_t position) { m_model.SetResumePosition(position); }
    // Resets the model alone: m_nState and m_bDone keep their values, so a repeated send has to
    // set those elsewhere.
    void ResetProgress() { m_model.ResetProgress(); }
    BOOL IsAutoClose() const;
    // Reads the two edits.
    std::string GetRecipient() const;
    std::string GetFilePath() const;

    std::string GetProgressText() const;
    std::string GetRateText() const;
    std::string GetCancelText() const;
    int GetProgressValue() const;
    QLineEdit* RecipientEdit() const { return m_editRecipient; }
    QLineEdit* FileEdit() const { return m_editFile; }
    QPushButton* SendButton() const { return m_btnSend; }
    QPushButton* CancelButton() const { return m_btnCancel; }
    QCheckBox* AutoCloseBox() const { return m_checkAutoClose; }

    void OnOK();
    // Fills the pure virtual of CDccBaseDlg, so Esc and the close box act through this method too.
    void OnCancel() override;
    void OnBrowse();
    void SetTopmost(bool bTopmost);

private:
    // These widget pointers have no initializer, unlike the state below them; the constructor must
    // set them before a getter hands one out.
    QPushButton* m_btnBrowse;
    QLabel* m_staticRate;
    QPushButton* m_btnCancel;
    QPushButton* m_btnSend;
    QLabel* m_staticProgress;
    QProgressBar* m_progress;
    QLineEdit* m_editRecipient;
    QLineEdit* m_editFile;
    QCheckBox* m_checkAutoClose;
    QLabel* m_labelTime;
    // Starts idle; GetState returns this value as it is, without asking the session.
    int m_nState = DCCSEND_IDLE;
    BOOL m_bDone = FALSE;
    CDccProgressModel m_model;
};
