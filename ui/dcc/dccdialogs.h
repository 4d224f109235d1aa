// The DCC sessions' dialogs: the host the owner of a connection installs in its DCC list.
#pragma once

#include "irc/dcc/dccdialoghost.h"

class CDccDialogs : public CDccDialogHost
{
public:
    CDccDialogPtr<CDccReceiveUi> CreateReceiveDialog() override;
    CDccDialogPtr<CDccSendUi> CreateSendDialog() override;
    CDccDialogPtr<CDccChatUi> CreateChatDialog() override;
    void ShowCallDialog(int nKind, HWND__* hOwner, const std::string& nick, DWORD dwAddress, UINT nMessage,
                        int nEventCode) override;
    int GetCallDialogCount(int nKind) const override;
    void MessageBox(CDccDialogUi* pOwner, UINT nText, const std::string& caption) override;
};
