// The application's preference sheets for the frames' settings commands, and the windows of the
// settings' script-set installers.
#pragma once

#include "ui/frame/prefsheets.h"
#include "ui/script/scriptinstallui.h"

class CSettingList;
class CTelephonyHost;

class CAppPrefSheetHost : public CPrefSheetHost
{
public:
    // The list the connection dialog checks new names against; the launchers that take a new
    // Internet Phone path.
    explicit CAppPrefSheetHost(CSettingList* pList = nullptr, CTelephonyHost* pTelephony = nullptr);

    // Null for a sheet that has no pages yet: the frame says so.
    std::unique_ptr<CPrefSheet> CreateSheet(EPrefSheet kind, QWidget* parent) override;
    // The setting's installer starts on the file with the document and both switches 0.
    BOOL StartScriptInstall(const std::string& path, CSetting* pSetting, CVeloraDoc* pDoc) override;
    void SetInternetPhonePath(const std::string& path) override;
    // What every installer of the program shows its dialogs with.
    CScriptInstallUi& GetInstallUi() { return m_installUi; }

private:
    CScriptInstallUi m_installUi;
    CSettingList* m_pSettingList;
    CTelephonyHost* m_pTelephony;
};
