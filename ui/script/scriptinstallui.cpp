/*
 * Each question to the user is a dialog built for one call: it opens over whatever window Parent()
 * returns at that moment, runs its own event loop, and its end is turned into a plain bool or list
 * for the installer. No dialog state is kept between calls. The progress window differs, as it is
 * handed to the caller, and the two end actions just forward to callbacks that may be unset.
 */
#include "ui/script/scriptinstallui.h"

#include <QMessageBox>

#include "platform/nestedloop.h"
#include "ui/dialogs/dialogutil.h"
#include "ui/script/installprogressdlg.h"
#include "ui/script/scripteditdlg.h"
#include "ui/script/scriptenabledlg.h"

// The dialogs live here for the time of their loop; one whose parent goes meanwhile is cut
// and counts as cancelled.

void CScriptInstallUi::ShowMessage(const std::string& text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("VELORA"), DlgQ(text), QMessageBox::Ok, Parent());
    NestedLoop::ExecDialog(box);
}

bool CScriptInstallUi::AskOkCancel(const std::string& text)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("VELORA"), DlgQ(text), QMessageBox::Ok | QMessageBox::Cancel,
                    Parent());
    return NestedLoop::ExecDialog(box).code == QMessageBox::Ok;
}

bool CScriptInstallUi::ConfirmInstall(const CScriptSetTexts& texts)
{
    CScriptInstallDlg dlg(Parent());
    dlg.m_strSetName = texts.setName;
    dlg.m_strAuthor = texts.author;
    dlg.m_strFiles = texts.files;
    dlg.m_strMail = texts.mail;
    dlg.m_strVersion = texts.version;
    dlg.m_strDate = texts.date;
    dlg.m_strDescription = texts.description;
    dlg.m_strHosts = texts.hosts;
    return dlg.DoModal() == IDOK;
}

void CScriptInstallUi::ChooseScripts(const std::string& prompt, const CStringList& names, CStringList& flags)
{
    // Cleared first, so a dialog that ends without flags leaves the caller an empty list and not
    // old values.
    flags.clear();
    CScriptEnableDlg dlg(Parent());
    dlg.SetScripts(prompt, names);
    dlg.DoModal();
    // GetScripts fills names and flags together; the names are dropped because the caller passed
    // them in.
    CStringList chosen;
    dlg.GetScripts(chosen, flags);
}

std::unique_ptr<CScriptInstallProgress> CScriptInstallUi::CreateProgress()
{
    // The caller owns the window, which goes when the returned pointer does.
    return std::make_unique<CInstallProgressDlg>(Parent());
}

void CScriptInstallUi::ConnectWithSetting(CSetting* pSetting)
{
    if (connectWithSetting)
        connectWithSetting(pSetting);
}

void CScriptInstallUi::OpenServerSettings()
{
    if (openServerSettings)
        openServerSettings();
}
