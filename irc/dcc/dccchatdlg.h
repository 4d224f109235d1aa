// The question whether to take an incoming DCC chat.
#pragma once

#include <string>

#include "irc/dcc/dccbasedlg.h"

class QLabel;
class QPushButton;

class CDccChatDlg : public CDccBaseDlg
{
    Q_OBJECT
public:
    explicit CDccChatDlg(QWidget* parent = nullptr);
    ~CDccChatDlg() override;
    // peer: the offer's address and port as "a.b.c.d:port".
    void Init(const std::string& nick, const std::string& peer);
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
