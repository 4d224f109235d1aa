/*
 * Builds the concrete DCC dialogs and hands them out behind their interfaces. Receive, send and
 * chat dialogs go to the caller in a CDccDialogPtr, while call dialogs and message boxes are shown
 * at once and delete themselves when closed.
 */
#include "ui/dcc/dccdialogs.h"

#include <QMessageBox>

#include "res/stringids.h"
#include "ui/dcc/dcccalldlg.h"
#include "ui/dcc/dccchatdlg.h"
#include "ui/dcc/dccreceivedlg.h"
#include "ui/dcc/dccsenddlg.h"

CDccDialogPtr<CDccReceiveUi> CDccDialogs::CreateReceiveDialog()
{
    // No Qt parent is given, so no other widget deletes the dialog while the pointer still holds
    // it.
    return CDccDialogPtr<CDccReceiveUi>(new CDccReceiveDlg);
}

CDccDialogPtr<CDccSendUi> CDccDialogs::CreateSendDialog()
{
    return CDccDialogPtr<CDccSendUi>(new CDccSendDlg);
}

CDccDialogPtr<CDccChatUi> CDccDialogs::CreateChatDialog()
{
    return CDccDialogPtr<CDccChatUi>(new CDccChatDlg);
}

void CDccDialogs::ShowCallDialog(int nKind, HWND__* hOwner, const std::string& nick, DWORD dwAddress, UINT nMessage,
                                 int nEventCode)
{
    CDccCallDlg* pDlg;
    if (nKind == DCCCALL_IPHONE)
        pDlg = new CPhoneCallDlg(hOwner);
    else
        pDlg = new CNetMeetingCallDlg(hOwner);
    // The call data is set before the dialog is shown, so OK cannot post an unset message.
    pDlg->SetCall(nick, dwAddress, nMessage, nEventCode);
    pDlg->show();
}

int CDccDialogs::GetCallDialogCount(int nKind) const
{
    // Any kind other than DCCCALL_IPHONE counts as NetMeeting, as in ShowCallDialog.
    return nKind == DCCCALL_IPHONE ? g_nPhoneCallDlgCount : g_nNetMeetingCallDlgCount;
}

// The owner is cast across from the interface to its widget; a null owner or one that is not a
// widget gives a box without a parent.
void CDccDialogs::MessageBox(CDccDialogUi* pOwner, UINT nText, const std::string& caption)
{
    // Not modal: a nested loop here would run socket notices inside the session's socket handler.
    auto* box = new QMessageBox(QMessageBox::Warning, caption.empty() ? DccText(IDS_APP_TITLE) : DccQ(caption), DccText(nText),
                                QMessageBox::Ok, dynamic_cast<QWidget*>(pOwner));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}
