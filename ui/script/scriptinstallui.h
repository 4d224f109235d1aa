// The windows of the script-set installer: its message boxes, the install and enable dialogs
// and the progress window, over the window the owner names. The end actions of a set that came
// with a new setting belong to the application, which fills them in.
#pragma once

#include <functional>

#include "script/install/scriptinstallhost.h"

class QWidget;

class CScriptInstallUi : public CScriptInstallHost
{
public:
    void ShowMessage(const std::string& text) override;
    bool AskOkCancel(const std::string& text) override;
    bool ConfirmInstall(const CScriptSetTexts& texts) override;
    void ChooseScripts(const std::string& prompt, const CStringList& names, CStringList& flags) override;
    std::unique_ptr<CScriptInstallProgress> CreateProgress() override;
    void ConnectWithSetting(CSetting* pSetting) override;
    void OpenServerSettings() override;

    // The window the dialogs open over (the main window), or null.
    std::function<QWidget*()> mainWindow;
    std::function<void(CSetting*)> connectWithSetting;
    std::function<void()> openServerSettings;

private:
    QWidget* Parent() const { return mainWindow ? mainWindow() : nullptr; }
};
