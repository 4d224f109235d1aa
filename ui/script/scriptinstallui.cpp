#include "ui/script/scriptinstallui.h"

#include <QMessageBox>
#include <QPointer>

#include "ui/dialogs/dialogutil.h"
#include "ui/script/installprogressdlg.h"
#include "ui/script/scripteditdlg.h"
#include "ui/script/scriptenabledlg.h"

// The dialogs are made on the heap and deleted only while they are still there: a parent that
// closes during the modal loop takes them with it.

void CScriptInstallUi::ShowMessage(const std::string& text)
{
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Warning, QStringLiteral("VELORA"), DlgQ(text),
                                                QMessageBox::Ok, Parent());
    box->exec();
    delete box.data();
}

bool CScriptInstallUi::AskOkCancel(const std::string& text)
{
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Question, QStringLiteral("VELORA"), DlgQ(text),
                                                QMessageBox::Ok | QMessageBox::Cancel, Parent());
    const bool ok = box->exec() == QMessageBox::Ok;
    delete box.data();
    return ok;
}

bool CScriptInstallUi::ConfirmInstall(const CScriptSetTexts& texts)
{
    QPointer<CScriptInstallDlg> dlg = new CScriptInstallDlg(Parent());
    dlg->m_strSetName = texts.setName;
    dlg->m_strAuthor = texts.author;
    dlg->m_strFiles = texts.files;
    dlg->m_strMail = texts.mail;
    dlg->m_strVersion = texts.version;
    dlg->m_strDate = texts.date;
    dlg->m_strDescription = texts.description;
    dlg->m_strHosts = texts.hosts;
    const bool ok = dlg->DoModal() == IDOK && dlg;
    delete dlg.data();
    return ok;
}

void CScriptInstallUi::ChooseScripts(const std::string& prompt, const CStringList& names, CStringList& flags)
{
    flags.clear();
    QPointer<CScriptEnableDlg> dlg = new CScriptEnableDlg(Parent());
    dlg->SetScripts(prompt, names);
    dlg->DoModal();
    if (!dlg)
        return;
    CStringList chosen;
    dlg->GetScripts(chosen, flags);
    delete dlg.data();
}

std::unique_ptr<CScriptInstallProgress> CScriptInstallUi::CreateProgress()
{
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
