// The frame as a document sees it, answering as the test says.
#pragma once

#include <string>
#include <vector>

#include "document/docframe.h"
#include "platform/msgtarget.h"
#include "platform/wintypes.h"

class CTestFrame : public CDocFrame
{
public:
    CSetting* GetFrameSetting() const override { return setting; }
    CMessageTarget* GetEventTarget() override { return &target; }
    BOOL StartDocumentTimer(UINT nElapse) override
    {
        timers.push_back(nElapse);
        return TRUE;
    }
    void UpdateUrlMenu() override { ++urlMenuUpdates; }
    void BringToFront() override {}
    void StartFlashing() override {}
    bool IsIconic() const override { return false; }
    void ShowWindow(int) override {}
    void Iconify() override { ++iconified; }
    void ShowKeywordHits() override { ++hitDialogs; }
    int AskExitConfirm(const std::string& name) override
    {
        asked.push_back(name);
        return answer;
    }
    BOOL IsClosingAll() const override { return closingAll; }
    void NoteCloseAsked() override { ++closeAskedNotes; }
    CDccDialogHost* GetDccDialogHost() const override { return nullptr; }
    const CSettingList* GetSettingList() const override { return nullptr; }
    void OpenUrl(const std::string& url) override { openedUrls.push_back(url); }
    CVeloraDoc* OpenNewConnection() override { return nullptr; }
    BOOL ForceDisconnect() override { return FALSE; }
    std::vector<std::string> openedUrls;
    std::vector<UINT> timers; // every start of the document timer

    CSetting* setting = nullptr;
    CMessageTarget target;
    int urlMenuUpdates = 0;
    int iconified = 0;
    int hitDialogs = 0;
    int answer = IDOK;
    std::vector<std::string> asked;
    BOOL closingAll = FALSE;
    int closeAskedNotes = 0;
};
