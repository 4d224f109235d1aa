// The dialog of an outgoing file: recipient, file, and the progress of the send.
#pragma once

#include <cstdint>
#include <string>

#include "irc/dcc/dccbasedlg.h"

class QLabel;
class QLineEdit;
class QPushButton;

inline constexpr int DCCSEND_IDLE = 0;
inline constexpr int DCCSEND_WAITING = 1;
inline constexpr int DCCSEND_SENDING = 2;
inline constexpr int DCCSEND_DONE = 3;

class CDccSendDlg : public CDccTransferDlg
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
    void ResetProgress() { m_model.ResetProgress(); }
    // Reads the two edits.
    std::string GetRecipient() const;
    std::string GetFilePath() const;

    QLineEdit* RecipientEdit() const { return m_editRecipient; }
    QLineEdit* FileEdit() const { return m_editFile; }
    QPushButton* SendButton() const { return m_btnSend; }

    void OnOK();
    void OnCancel() override;
    void OnBrowse();
    void SetTopmost(bool bTopmost);

private:
    QPushButton* m_btnBrowse;
    QPushButton* m_btnSend;
    QLineEdit* m_editRecipient;
    QLineEdit* m_editFile;
    QLabel* m_labelTime;
    int m_nState = DCCSEND_IDLE;
};
