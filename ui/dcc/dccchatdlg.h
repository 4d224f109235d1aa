// The question whether to take an incoming DCC chat.
#pragma once

#include <string>

#include "irc/dcc/dccdialoghost.h"
#include "ui/dcc/dccbasedlg.h"

class QLabel;
class QPushButton;

// CDccBaseDlg brings the widget and the link to the session, CDccChatUi the interface through
// which the dialog is driven.
class CDccChatDlg : public CDccBaseDlg, public CDccChatUi
{
    Q_OBJECT
public:
    explicit CDccChatDlg(QWidget* parent = nullptr);
    ~CDccChatDlg() override;

    // CDccChatUi
    void Init(const std::string& nick, const std::string& peer, HWND hSession) override;
    // The qualified name selects the base dialog's version; unqualified, the override would call
    // itself.
    void ShowRaised() override { CDccBaseDlg::ShowRaised(); }
    // Deletion is deferred, so this may be called while a handler of the dialog is still running.
    void Destroy() override { DestroyLater(); }
    void Hide() override { hide(); }

    std::string GetNick() const;
    std::string GetPeerText() const;
    QPushButton* OkButton() const { return m_btnOk; }
    QPushButton* CancelButton() const { return m_btnCancel; }

    void OnOK();
    void OnCancel() override;

private:
    QLabel* m_labelNick;
    QLabel* m_labelTime;
    QLabel* m_labelPeer;
    QPushButton* m_btnOk;
    QPushButton* m_btnCancel;
    std::string m_strTime;
};
