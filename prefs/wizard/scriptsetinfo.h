// What the wizard's script page shows of the script set that came with a setting file. The
// script-set installer of a setting fills it; the wizard asks through this interface so that it
// does not depend on the installer.
#pragma once

#include <string>

#include "platform/wintypes.h"

class CSetting;

struct CScriptSetInfo
{
    int bInstall = 1;
    std::string Name;
    std::string Author;
    std::string Mail;
    std::string Version;
    std::string Date;
    std::string Message;
    CStringList Files;
};

class CScriptSetInfoSource
{
public:
    virtual ~CScriptSetInfoSource() = default;
    // FALSE when the setting carries no script set.
    virtual BOOL GetScriptSetInfo(const CSetting& setting, CScriptSetInfo& info) = 0;
};
