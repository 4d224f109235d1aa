// The dialog of an outgoing file: recipient, file, and the progress of the send.
#pragma once

#include <cstdint>
#include <string>

#include "irc/dcc/dccdialoghost.h"
#include "ui/dcc/dccbasedlg.h"

// Gives an outgoing file transfer its window behind the CDccSendUi interface. The recipient and
// file live in the two edits and are read from there on request, so a change by the user counts
// without being copied anywhere. The stage is kept in m_nState, which SetState alone changes.
class QLabel;
class QLineEdit;
class QPushButton;

class CDccSendDlg : public CDccTransferDlg, public CDccSendUi
{
    Q_OBJECT
public:
    explicit CDccSendDlg(QWidget* parent = nullptr);
    ~CDccSendDlg() override;

    // CDccSendUi
    void Init(const std::string& filePath, const std::string& recipientNick, HWND hSession) override;
    void ShowTopmost() override;
    void SetState(int nState) override;
    int GetState() const override { return m_nState; }
    BOOL UpdateProgress(std::uint64_t acked, std::uint64_t size) override;
    // Qualified so that it reaches the base class version; unqualified it would call itself.
    BOOL IsAutoClose() const override { return CDccTransferDlg::IsAutoClose(); }
    void CloseLater() override;
    // Read from the two edits.
    std::string GetRecipient() const override;
    std::string GetFilePath() const override;
    void ShowError(const std::string& text) override { CDccBaseDlg::ShowError(text); }
    void SetResumePosition(std::uint64_t position) override { CDccTransferDlg::SetResumePosition(position); }
    void Destroy() override { DestroyLater(); }
    void Hide() override { hide(); }

    // Resets the model only. The bar and labels keep their contents until SetState or
    // UpdateProgress writes them.
    void ResetProgress() { m_model.ResetProgress(); }

    QLineEdit* RecipientEdit() const { return m_editRecipient; }
    QLineEdit* FileEdit() const { return m_editFile; }
    QPushButton* SendButton() const { return m_btnSend; }

    void OnOK();
    void OnCancel() override;
    void OnBrowse();
    // May hide and show the window again, as the flag cannot be changed on a visible one without
    // that.
    void SetTopmost(bool bTopmost);

private:
    QPushButton* m_btnBrowse;
    QPushButton* m_btnSend;
    QLineEdit* m_editRecipient;
    QLineEdit* m_editFile;
    QLabel* m_labelTime;
    int m_nState = DCCSEND_IDLE;
};
