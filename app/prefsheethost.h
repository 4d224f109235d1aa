// The application's preference sheets for the frames' settings commands.
#pragma once

#include "ui/prefsheets.h"

class CAppPrefSheetHost : public CPrefSheetHost
{
public:
    // No sheet is there yet: the frame says so.
    std::unique_ptr<CPrefSheet> CreateSheet(EPrefSheet kind, QWidget* parent) override;
    BOOL StartScriptInstall(const std::string& path, CSetting* pSetting, CVeloraDoc* pDoc) override;
    void SetInternetPhonePath(const std::string& path) override;
};
