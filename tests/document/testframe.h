// The frame as a document sees it, answering as the test says.
#pragma once

#include <string>
#include <vector>

#include "document/docframe.h"
#include "platform/msgtarget.h"
#include "platform/sound.h"
#include "platform/wintypes.h"

// Records the sounds instead of playing them.
class CTestSound : public CSoundSink
{
public:
    // The two vectors grow together, so the same index in played and playFlags belongs to one
    // call. TRUE tells the caller that the sound started.
    BOOL PlaySoundFile(const std::string& path, UINT flags) override
    {
        played.push_back(path);
        playFlags.push_back(flags);
        return TRUE;
    }
    void MessageBeep(UINT type) override { beeps.push_back(type); }
    std::vector<std::string> played;
    std::vector<UINT> playFlags;
    std::vector<UINT> beeps;
};

// Questions are answered from public fields that a test sets before the call, and requests are
// counted or stored for it to check afterwards. The setting is borrowed: the test owns it and must
// keep it alive, and it is null until assigned.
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
    void BringToFront() override { ++raised; }
    void StartFlashing() override { ++flashed; }
    bool IsIconic() const override { return iconic; }
    // Any command clears iconic, whatever nCmdShow holds. A test that needs a minimised frame sets
    // the field itself.
    void ShowWindow(int nCmdShow) override
    {
        shown.push_back(nCmdShow);
        iconic = false;
    }
    // Only counts the request; iconic keeps its value, so IsIconic does not follow from this call.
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
    CSoundSink* GetSoundSink() override { return &sound; }
    // The caller's path is overwritten in both outcomes, so a cancelled dialog leaves it empty as
    // well as returning false.
    bool AskUrlLogPath(std::string& path) override
    {
        path = askPath;
        return !askPath.empty();
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    CTestSound sound;
    int raised = 0;
    int flashed = 0;
    bool iconic = false;
    std::vector<int> shown;
    std::string askPath; // empty: the save dialog is cancelled
    std::vector<std::string> messages;
    std::vector<std::string> openedUrls;
    std::vector<UINT> timers; // every start of the document timer

    CSetting* setting = nullptr;
    CMessageTarget target;
    int urlMenuUpdates = 0;
    int iconified = 0;
    int hitDialogs = 0;
    // With IDOK the close goes on; a test that wants it stopped sets IDCANCEL or IDC_ICONIFY.
    int answer = IDOK;
    std::vector<std::string> asked;
    BOOL closingAll = FALSE;
    int closeAskedNotes = 0;
};
