// The script-set installer each setting carries; idle until an installation is started.
#pragma once

class CScriptSetInstaller
{
public:
    CScriptSetInstaller() = default;
    CScriptSetInstaller(const CScriptSetInstaller&) = delete;
    CScriptSetInstaller& operator=(const CScriptSetInstaller&) = delete;
};
