#include "app/prefsheethost.h"

std::unique_ptr<CPrefSheet> CAppPrefSheetHost::CreateSheet(EPrefSheet, QWidget*)
{
    return nullptr;
}

BOOL CAppPrefSheetHost::StartScriptInstall(const std::string&, CSetting*, CVeloraDoc*)
{
    return FALSE;
}

void CAppPrefSheetHost::SetInternetPhonePath(const std::string&)
{
}
