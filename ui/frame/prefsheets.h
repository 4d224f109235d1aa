// The preference sheets and dialogs that the frame's settings commands open. They live above the
// frame (prefs/), so the frame reaches them through this host, which the application installs.
#pragma once

#include <memory>
#include <string>

#include "platform/wintypes.h"
#include "ui/dialogs/applyall.h"

class CSetting;
class CVeloraDoc;
class QWidget;

enum class EPrefSheet {
    General,      // IDS_TITLE_GENERAL
    Popup,        // IDS_TITLE_POPUP
    IgnoreList,   // IDS_TITLE_IGNORE_LIST
    EventSwitch,  // IDS_TITLE_EVENT_SWITCH
    Irc,          // the connection dialog, with a title of its own
    Display,      // IDS_TITLE_DISPLAY
    Detail,       // IDS_TITLE_DETAIL
    ScriptDetail, // IDS_TITLE_SCRIPT_DETAIL: the received-files page, then the script detail page
    ServiceList,  // the script list of a setting
};

// What changed in the display sheet's pages, as the frame's hints need it.
inline constexpr unsigned kDisplayUserOptions = 1;
inline constexpr unsigned kDisplayChannelOptions = 2;
inline constexpr unsigned kDisplayUserItems = 4;
inline constexpr unsigned kDisplayChannelItems = 8;

// One sheet for the time of its modal loop: its pages load a setting, it runs, its pages store
// what was edited into one setting or, for apply-to-all, into many.
class CPrefSheet
{
public:
    virtual ~CPrefSheet() = default;
    virtual void LoadFrom(const CSetting& setting) = 0;
    // IDOK, IDCANCEL or IDC_APPLY_ALL. The connection dialog answers IDOK only once its
    // own checks accepted the values.
    virtual int DoModal(const std::string& title) = 0;
    virtual void StoreInto(CSetting& setting) const = 0;
    // The display sheet: which of its pages changed (the kDisplay bits).
    virtual unsigned GetChangedPages() const { return 0; }
};

class CPrefSheetHost
{
public:
    virtual ~CPrefSheetHost() = default;
    // Null while the sheet is not there yet.
    virtual std::unique_ptr<CPrefSheet> CreateSheet(EPrefSheet kind, QWidget* parent) = 0;
    // The setting's script-set installer starts on the file; pDoc may be null.
    virtual BOOL StartScriptInstall(const std::string& path, CSetting* pSetting, CVeloraDoc* pDoc) = 0;
    // The Internet Phone client, when there is one, takes the program path.
    virtual void SetInternetPhonePath(const std::string& path) = 0;
};
