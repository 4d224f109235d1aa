#include "app/prefsheethost.h"

#include "app/veloraapp.h"
#include "document/veloradoc.h"
#include "script/scriptsetinstaller.h"
#include "ui/veloraview.h"

CAppPrefSheetHost::CAppPrefSheetHost()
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
                frame->PostMessage(WM_COMMAND, ID_OPEN_SERVER_LIST, 0);
    };
}

std::unique_ptr<CPrefSheet> CAppPrefSheetHost::CreateSheet(EPrefSheet, QWidget*)
{
    return nullptr;
}

BOOL CAppPrefSheetHost::StartScriptInstall(const std::string& path, CSetting* pSetting, CVeloraDoc* pDoc)
{
    if (!pSetting)
        return FALSE;
    CScriptSetInstaller& installer = CScriptSetInstaller::Of(*pSetting);
    installer.SetHost(&m_installUi);
    return installer.Start(path, pSetting, pDoc, 0, 0) ? TRUE : FALSE;
}

void CAppPrefSheetHost::SetInternetPhonePath(const std::string&)
{
}
