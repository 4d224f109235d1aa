// The questions whether to answer an Internet Phone or a NetMeeting call offered over DCC.
// Modeless heap objects that delete themselves; the open ones of each kind are counted.
#pragma once

#include <QDialog>
#include <string>

#include "platform/msgtarget.h"
#include "platform/wintypes.h"

class QLabel;
class QPushButton;

extern int g_nPhoneCallDlgCount;
extern int g_nNetMeetingCallDlgCount;

class CDccCallDlg : public QDialog
{
    Q_OBJECT
public:
    // dwAddress: network byte order, as the offer handler hands it over.
    void SetCall(const std::string& nick, DWORD dwAddress, UINT nMessage, int nEventCode);
    std::string GetNick() const { return m_strNick; }
    QPushButton* OkButton() const { return m_btnOk; }
    QPushButton* CancelButton() const { return m_btnCancel; }
    // "nick,a.b.c.d" as posted on OK.
    std::string FormatCall() const;

protected:
    CDccCallDlg(HWND hOwner, int* pCount, const QString& caption, const QString& label);
    ~CDccCallDlg() override;
    void OnOK();

    HWND m_pOwner;
    DWORD m_dwAddress = 0;
    UINT m_nMessage = 0;
    int m_nEventCode = 0;
    std::string m_strNick;

private:
    int* m_pCount;
    QLabel* m_labelNick;
    QPushButton* m_btnOk;
    QPushButton* m_btnCancel;
};

class CPhoneCallDlg : public CDccCallDlg
{
    Q_OBJECT
public:
    explicit CPhoneCallDlg(HWND hOwner);
    ~CPhoneCallDlg() override;
};

class CNetMeetingCallDlg : public CDccCallDlg
{
    Q_OBJECT
public:
    explicit CNetMeetingCallDlg(HWND hOwner);
    ~CNetMeetingCallDlg() override;
};
