// The dialog of an incoming file: who offers what, where to save it, and the progress.
#pragma once

#include <cstdint>
#include <string>

#include "irc/dcc/dccdialoghost.h"
#include "ui/dcc/dccbasedlg.h"

// Gives an incoming file transfer its window, which other code drives through the CDccReceiveUi
// interface. Init supplies the offer, SetState and UpdateProgress move the display on, and
// GetSavePath hands back the target path. What the two transfer dialogs have in common comes from
// CDccTransferDlg, so several overrides here only forward to a base class.
class QLabel;
class QLineEdit;
class QPushButton;

class CDccReceiveDlg : public CDccTransferDlg, public CDccReceiveUi
{
    Q_OBJECT
public:
    explicit CDccReceiveDlg(QWidget* parent = nullptr);
    ~CDccReceiveDlg() override;

    // CDccReceiveUi
    void Init(const std::string& senderNick, const std::string& offeredName, const std::string& folder,
              std::uint64_t size, HWND hSession, const std::string& settingName, const std::string& peer) override;
    void SetUseResume(BOOL bUseResume) override { m_bUseResume = bUseResume; }
    void SetState(int nState) override;
    // The base function cannot override the interface's function of the same name, so this one
    // joins the two. The CDccBaseDlg qualifier is needed: a plain ShowRaised() would call itself
    // without end. ShowError and SetResumePosition follow the same pattern.
    void ShowRaised() override { CDccBaseDlg::ShowRaised(); }
    std::string GetSavePath() override;
    BOOL UpdateProgress(std::uint64_t received) override;
    void ShowError(const std::string& text) override { CDccBaseDlg::ShowError(text); }
    void SetResumePosition(std::uint64_t position) override { CDccTransferDlg::SetResumePosition(position); }
    void Destroy() override { DestroyLater(); }
    void Hide() override { hide(); }

    std::string GetSenderText() const;
    std::string GetPeerText() const;
    BOOL IsSavePathReadOnly() const;

    // The edit handed out is m_editFolder; there is no separate widget for the path.
    QLineEdit* SavePathEdit() const { return m_editFolder; }
    QPushButton* ReceiveButton() const { return m_btnReceive; }

    void OnOK();
    void OnCancel() override;
    void OnBrowse();
    void OnOpenFile();
    void OnOpenFolder();

private:
    QLineEdit* m_editFolder;
    QPushButton* m_btnOpenFolder;
    QPushButton* m_btnBrowse;
    QPushButton* m_btnReceive;
    QPushButton* m_btnOpenFile;
    QLabel* m_labelSender;
    QLabel* m_labelTime;
    QLabel* m_labelFile;
    QLabel* m_labelSize;
    QLabel* m_labelPeer;

    std::string m_strFileName;
    std::string m_strSavePath;
    std::string m_strOfferTime;
    std::string m_strFolder;
    std::uint64_t m_nFileSize = 0;
    BOOL m_bUseResume = FALSE;
};

// "%c" of the local time now, in the C locale.
std::string DccTimeText();
