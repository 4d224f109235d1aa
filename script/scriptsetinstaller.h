// The script-set installer each setting carries; idle until an installation is started.
#pragma once

#include "settings/scriptsetinstallerslot.h"

class CScriptSetInstaller : public CScriptSetInstallerSlot
{
public:
    CScriptSetInstaller() = default;
};
