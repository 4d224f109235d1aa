// The dialog of an incoming file: who offers what, where to save it, and the progress.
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

class CDccReceiveDlg : public CDccBaseDlg
{
    Q_OBJECT
public:
    explicit CDccReceiveDlg(QWidget* parent = nullptr);
    ~CDccReceiveDlg() override;

    // peer: the offer's address and port as "a.b.c.d:port".
    void Init(const std::string& senderNick, const std::string& offeredName, const std::string& folder,
              std::uint64_t size, CDccWnd* pDcc, const std::string& settingName, const std::string& peer);
    void SetUseResume(BOOL bUseResume) { m_bUseResume = bUseResume; }
    void SetState(int nState);
    // TRUE the first time the size is reached.
    BOOL UpdateProgress(std::uint64_t received);
    void SetResumePosition(std::uint64_t position) { m_model.SetResumePosition(position); }
    std::string GetSavePath();
    BOOL IsAutoClose() const;

    // What the dialog shows (Shift-JIS), for its callers and tests.
    std::string GetProgressText() const;
    std::string GetRateText() const;
    std::string GetCancelText() const;
    std::string GetSenderText() const;
    std::string GetPeerText() const;
    BOOL IsSavePathReadOnly() const;
    int GetProgressValue() const;

    QLineEdit* SavePathEdit() const { return m_editFolder; }
    QPushButton* ReceiveButton() const { return m_btnReceive; }
    QPushButton* CancelButton() const { return m_btnCancel; }
    QCheckBox* AutoCloseBox() const { return m_checkAutoClose; }

    void OnOK();
    void OnCancel() override;
    void OnBrowse();
    void OnOpenFile();
    void OnOpenFolder();

private:
    QLineEdit* m_editFolder;
    QPushButton* m_btnOpenFolder;
    QPushButton* m_btnBrowse;
    QLabel* m_staticRate;
    QLabel* m_staticProgress;
    QPushButton* m_btnCancel;
    QPushButton* m_btnReceive;
    QPushButton* m_btnOpenFile;
    QProgressBar* m_progress;
    QCheckBox* m_checkAutoClose;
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
    BOOL m_bDone = FALSE;
    CDccProgressModel m_model;
};

// "%c" of the local time now, in the C locale.
std::string DccTimeText();
