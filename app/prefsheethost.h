// The application's preference sheets for the frames' settings commands.
#pragma once

#include "ui/prefsheets.h"

class CSettingList;

class CAppPrefSheetHost : public CPrefSheetHost
{
public:
    // The list the connection dialog checks new names against.
    explicit CAppPrefSheetHost(CSettingList* pList = nullptr) : m_pSettingList(pList) {}

    // Null for a sheet that has no pages yet: the frame says so.
    std::unique_ptr<CPrefSheet> CreateSheet(EPrefSheet kind, QWidget* parent) override;
    BOOL StartScriptInstall(const std::string& path, CSetting* pSetting, CVeloraDoc* pDoc) override;
    void SetInternetPhonePath(const std::string& path) override;

private:
    CSettingList* m_pSettingList;
};
