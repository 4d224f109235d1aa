// What a frame needs of the application that keeps the frames; the application hands itself
// to each frame it makes.
#pragma once

#include <ctime>
#include <string>

#include "platform/msgtarget.h"
#include "platform/wintypes.h"

// A browser request's answer to the frame: lParam is the request's record, which holds the
// address of the browser's current page.
inline constexpr UINT WM_INSERT_URL = WM_APP + 1;

class CDccDialogHost;
class CPrefSheetHost;
class CSetting;
class CSettingList;
class CTelephonyHost;
class CVeloraDoc;
class CViewHint;
class CVeloraView;

class CFrameHost
{
public:
    virtual ~CFrameHost() = default;

    // The setting the next constructed frame shows.
    virtual CSetting* GetNextFrameSetting() = 0;
    virtual void SetCurrentFrame(CVeloraView* pFrame) = 0;
    // A closing frame hands "current" on; a destroyed one leaves the list.
    virtual void OnFrameClosing(CVeloraView* pFrame) = 0;
    virtual void RemoveFrame(CVeloraView* pFrame) = 0;
    // The application's command map; FALSE for an id it does not handle.
    virtual BOOL OnCommand(UINT nID) = 0;
    // Closing every frame: the question was answered once for all of them.
    virtual BOOL IsCloseConfirmed() const = 0;
    virtual BOOL IsClosingAll() const = 0;
    virtual void NoteCloseAsked() = 0;
    // The dialogs of DCC sessions, for the connections of the frames' documents.
    virtual CDccDialogHost* GetDccDialogHost() = 0;
    virtual const CSettingList* GetSettingList() const = 0;
    // Opens the URL with the browser of the setting.
    virtual void OpenUrl(const std::string& url, CSetting* pSetting) = 0;
    // The "Default" setting, which every frame's layout is saved into as well.
    virtual CSetting* GetDefaultSetting() = 0;
    // When the program started (the clock pane counts from it).
    virtual std::time_t GetStartTime() const = 0;
    // Opens a frame for the setting (the default one for null), which becomes the main window;
    // null when it could not be made.
    virtual CVeloraView* OpenConnectionFrame(CSetting* pSetting) = 0;
    // A browser thread that reports the browser's current page address to the window.
    virtual void StartBrowserThread(CVeloraView* pReportTo, CSetting* pSetting) {}
    // The page address in the record of a WM_INSERT_URL message; FALSE when it holds none.
    virtual BOOL GetBrowserAddress(LPARAM lParam, std::string& url) { return FALSE; }
    // The service name of the program's DDE server; empty when it has none.
    virtual std::string GetDdeServiceName() const { return {}; }
    // The frame nCount places from pFrame in the frames list becomes the active one.
    virtual void ActivateFrameByOffset(int nCount, CVeloraView* pFrame) {}
    // The preference sheets of the settings commands; null when there are none.
    virtual CPrefSheetHost* GetPrefSheetHost() { return nullptr; }
    // The hint goes to the views of every frame's document.
    virtual void UpdateAllDocuments(const CViewHint& hint) {}
    // The setting list is written to the registry.
    virtual void SaveAllSettings() {}
    // The frame the application's commands address (its main window); null when there is none.
    virtual CVeloraView* GetCurrentFrame() const { return nullptr; }
    // The document of a frame that shows the setting, or null.
    virtual CVeloraDoc* FindDocumentBySetting(CSetting* pSetting) const { return nullptr; }
    // The frames that show the setting take the "Default" setting instead.
    virtual void ReplaceSettingInFrames(CSetting* pSetting) {}
    // The frames that show the setting take its font again.
    virtual void ApplyFontOfSetting(CSetting* pSetting) {}
    // The telephony launchers; null when there are none.
    virtual CTelephonyHost* GetTelephonyHost() { return nullptr; }
};
