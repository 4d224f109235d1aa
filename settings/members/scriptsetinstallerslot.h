// The script-set installer a setting carries: the script engine's installer derives from this,
// so a setting can own one without knowing the engine.
#pragma once

class CScriptSetInstallerSlot
{
public:
    CScriptSetInstallerSlot() = default;
    virtual ~CScriptSetInstallerSlot() = default;
    CScriptSetInstallerSlot(const CScriptSetInstallerSlot&) = delete;
    CScriptSetInstallerSlot& operator=(const CScriptSetInstallerSlot&) = delete;
};
