/*
 * Turns a sheet kind into a new dialog object that the caller owns. Sheets made of pages share one
 * template, while the connection dialog has its own class, which follows the life of the setting
 * it was loaded from. The host also fills in the callbacks through which script-set installers
 * reach the main window, a connection and the setting list. These look the application up at each
 * call instead of keeping a pointer, so without one they do nothing.
 */
#include "app/prefsheethost.h"

#include <type_traits>

#include "app/veloraapp.h"
#include "document/veloradoc.h"
#include "platform/nestedloop.h"
#include "prefs/dialogs/ignorelistdlg.h"
#include "prefs/dialogs/ircsettingdlg.h"
#include "prefs/pages/prefscriptdetail.h"
#include "prefs/prefmessagesink.h"
#include "prefs/sheet/prefpropsheets.h"
#include "prefs/sheet/prefsheetadapter.h"
#include "res/stringids.h"
#include "script/install/scriptsetinstaller.h"
#include "ui/frame/telephonyhost.h"
#include "ui/frame/veloraview.h"

namespace {

template <class Sheet>
class CPagesSheet : public CPrefSheetAdapter<Sheet>
{
public:
    CPagesSheet() : CPrefSheetAdapter<Sheet>(IDS_APP_TITLE, nullptr, 0) {}
    unsigned GetChangedPages() const override
    {
        // Decided at compile time, so a sheet class without GetChangedPages still compiles here; a
        // plain if would demand the method of every sheet. Sheets other than the display one
        // report 0.
        if constexpr (std::is_same_v<Sheet, CPrefDisplayPropSheet>)
            return this->m_sheet.GetChangedPages();
        return 0;
    }
};

template <class Sheet>
std::unique_ptr<CPrefSheet> MakePagesSheet()
{
    auto sheet = std::make_unique<CPagesSheet<Sheet>>();
    if (sheet->GetSheet().GetPageCount() == 0)
        return nullptr;
    return sheet;
}

// The connection dialog: OK counts only once its checks accepted the values. A setting deleted
// while the dialog or its check's box is up ends it cancelled.
class CIrcSheet : public CPrefSheet
{
public:
    explicit CIrcSheet(CSettingList* pList) : m_dlg(pList) {}
    void LoadFrom(const CSetting& setting) override
    {
        // Only the address is kept, so the life reference taken next is what lets DoModal notice
        // that the setting has gone. Call this before DoModal, or Validate gets a null setting.
        m_pSetting = &setting;
        m_loaded = CLifeRef(setting.Life());
        m_dlg.LoadFrom(&setting);
    }
    int DoModal(const std::string&) override
    {
        CLoopScope scope;
        scope.Watch(kLoopSetting, m_loaded);
        // The order matters: Validate receives the raw pointer, so the setting's life is tested
        // before it, and again after it because its box may let the setting be deleted. If the
        // setting goes while the dialog is up and the user presses OK, the first IsGone ends the
        // chain and Validate never runs.
        if (m_dlg.DoModal() == IDCANCEL || scope.IsGone() || !m_dlg.Validate(m_pSetting) || scope.IsGone())
            return IDCANCEL;
        return IDOK;
    }
    void StoreInto(CSetting& setting) const override { m_dlg.SaveTo(&setting); }

private:
    CIrcSettingDlg m_dlg;
    const CSetting* m_pSetting = nullptr;
    CLifeRef m_loaded;
};

} // namespace

CAppPrefSheetHost::CAppPrefSheetHost(CSettingList* pList, CTelephonyHost* pTelephony)
    : m_pSettingList(pList), m_pTelephony(pTelephony)
{
    m_installUi.mainWindow = []() -> QWidget* {
        CVeloraApp* app = CVeloraApp::Instance();
        return app ? app->GetCurrentFrame() : nullptr;
    };
    m_installUi.connectWithSetting = [](CSetting* pSetting) {
        if (CVeloraApp* app = CVeloraApp::Instance())
            app->ConnectWithSetting(pSetting);
    };
    m_installUi.openServerSettings = [] {
        if (CVeloraApp* app = CVeloraApp::Instance())
            if (CVeloraView* frame = app->GetCurrentFrame())
                frame->PostMessage(WM_COMMAND, ID_SERVER_LIST, 0);
    };
}

// The sheets run without a parent: the frame that asked may go while one runs, and must not take
// the sheet with it.
std::unique_ptr<CPrefSheet> CAppPrefSheetHost::CreateSheet(EPrefSheet kind, QWidget* parent)
{
    switch (kind) {
    case EPrefSheet::General:
        return MakePagesSheet<CPrefGeneralPropSheet>();
    case EPrefSheet::Popup:
        return MakePagesSheet<CPrefPopupPropSheet>();
    case EPrefSheet::EventSwitch:
        return MakePagesSheet<CPrefEventSwitchPropSheet>();
    case EPrefSheet::Display:
        return MakePagesSheet<CPrefDisplayPropSheet>();
    case EPrefSheet::Detail:
        return MakePagesSheet<CPrefDetailPropSheet>();
    case EPrefSheet::Irc:
        return std::make_unique<CIrcSheet>(m_pSettingList);
    case EPrefSheet::IgnoreList:
        return std::make_unique<CIgnoreListSheet>(parent);
    case EPrefSheet::ScriptDetail:
        return MakePagesSheet<CPrefScriptDetailPropSheet>();
    default:
        return nullptr;
    }
}

BOOL CAppPrefSheetHost::StartScriptInstall(const std::string& path, CSetting* pSetting, CVeloraDoc* pDoc)
{
    if (!pSetting)
        return FALSE;
    CScriptSetInstaller& installer = CScriptSetInstaller::Of(*pSetting);
    // The host is set before Start, so an install that needs a window at once already has the
    // callbacks.
    installer.SetHost(&m_installUi);
    return installer.Start(path, pSetting, pDoc, 0, 0) ? TRUE : FALSE;
}

void CAppPrefSheetHost::SetInternetPhonePath(const std::string& path)
{
    // A host built without launchers drops the path silently.
    if (m_pTelephony)
        m_pTelephony->SetInternetPhonePath(path);
}
