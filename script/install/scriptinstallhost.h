// What the script-set installer needs of the windows above it: its message boxes, the install
// and enable dialogs, the progress window, and the end actions of a set that came with a new
// setting. The user interface implements it and hands it to the installer when it starts one.
#pragma once

#include <memory>
#include <string>

#include "platform/wintypes.h"

class CSetting;

// The texts of the install dialog, Shift-JIS.
struct CScriptSetTexts
{
    std::string setName, author, files, mail, version, date, description;
    // The hosts the files are fetched from, one a line.
    std::string hosts;
};

// The modeless progress window of one set's downloads.
class CScriptInstallProgress
{
public:
    virtual ~CScriptInstallProgress() = default;
    virtual void Show(const std::string& text) = 0;
    virtual void SetText(const std::string& text) = 0;
    // 0 to 100; other values are ignored.
    virtual void SetProgress(int percent) = 0;
    virtual void Close() = 0;
};

class CScriptInstallHost
{
public:
    virtual ~CScriptInstallHost() = default;
    virtual void ShowMessage(const std::string& text) = 0;
    // True for OK.
    virtual bool AskOkCancel(const std::string& text) = 0;
    // True when the user confirmed the set.
    virtual bool ConfirmInstall(const CScriptSetTexts& texts) = 0;
    // The enable dialog: one flag "1" or "0" per name.
    virtual void ChooseScripts(const std::string& prompt, const CStringList& names, CStringList& flags) = 0;
    virtual std::unique_ptr<CScriptInstallProgress> CreateProgress() = 0;
    // The end of a set that came with a new setting: connect with it, or open the server
    // settings of the current setting.
    virtual void ConnectWithSetting(CSetting* pSetting) = 0;
    virtual void OpenServerSettings() = 0;
};
