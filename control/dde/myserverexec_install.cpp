// The execute topics that install: a setting file with its script set, a script set on the
// current setting, one script file.
#include <QPointer>
#include <memory>

#include "control/dde/myserver.h"
#include "document/veloradoc.h"
#include "prefs/dialogs/settingfileconfirm.h"
#include "prefs/prefmessagesink.h"
#include "prefs/wizard/prefwizard.h"
#include "prefs/wizard/scriptsetinfo.h"
#include "res/stringids.h"
#include "script/scriptfile.h"
#include "script/install/scriptsetinstaller.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "settings/strutil.h"
#include "ui/frame/veloraview.h"

namespace {

// What the wizard's script page shows: the description the setting's installer read.
class CInstallerSetInfo : public CScriptSetInfoSource
{
public:
    BOOL GetScriptSetInfo(const CSetting& setting, CScriptSetInfo& info) override
    {
        auto* installer = dynamic_cast<CScriptSetInstaller*>(setting.ScriptSetInstaller.get());
        if (!installer)
            return FALSE;
        info.Name = installer->m_strName;
        info.Author = installer->m_strAuthor;
        info.Mail = installer->m_strMail;
        info.Version = installer->m_strVersion;
        info.Date = installer->m_strDate;
        info.Message = installer->m_strMessage;
        info.Files = installer->m_localFiles;
        return TRUE;
    }
};

bool IsRelabelled(const CSetting* s)
{
    return s && MbCompareNoCase(s->Name, "DDE_CONNECTED") == 0;
}

}  // namespace

void CMyServer::ExecOpenVel(const std::string& text)
{
    if (!m_pHost)
        return;
    CSettingList& list = m_pHost->GetDdeSettingList();
    auto setting = std::make_unique<CSetting>();
    setting->m_pOwnerList = &list;
    if (!list.IsEmpty())
        setting->CopyAsNew(list.GetAt(0));
    const CVelGuardedValues before = TakeGuardedValues(*setting);
    // A name the store cannot hold is refused on the wizard's name page, where another is typed.
    if (!setting->LoadFromFile(text, true))
        return;
    QPointer<CVeloraView> current(m_pHost->GetDdeCurrentFrame());
    ConfirmSettingFileValues(before, *setting, current, m_pMessageSink);
    CScriptSetInstaller& installer = CScriptSetInstaller::Of(*setting);
    const BOOL bWithScripts = installer.ReadDescriptionFile(text) ? TRUE : FALSE;
    CInstallerSetInfo info;
    // Without a parent: the frame may close while the wizard waits.
    CPrefWizardSheetScript wizard(IDS_APP_TITLE, bWithScripts, &list, nullptr, 0, &info);
    wizard.SetMessageSink(m_pMessageSink);
    wizard.LoadFrom(setting.get());
    // A name taken while the wizard was open brings the wizard back with what was typed.
    if (wizard.RunAndAdd(setting.get(), list) != ID_WIZFINISH)
        return;  // the new setting goes with its owner
    CSetting* added = setting.release();
    list.SaveAll();
    m_pHost->AnnounceDdeSetting(added);
    const BOOL bConnect = wizard.IsConnectNowChecked();
    if (bWithScripts && wizard.IsScriptInstallChecked()) {
        installer.SetHost(m_pHost->GetDdeInstallHost());
        installer.Start(text, added, nullptr, 1, bConnect);
    } else if (bConnect) {
        m_pHost->ConnectDdeWithSetting(added);
    } else {
        current = m_pHost->GetDdeCurrentFrame();
        if (current)
            current->PostMessage(WM_COMMAND, ID_SERVER_LIST, 0);
    }
}

void CMyServer::ExecOpenVsl(const std::string& text)
{
    CVeloraView* current = m_pHost ? m_pHost->GetDdeCurrentFrame() : nullptr;
    CSetting* pSetting = current ? current->GetFrameSetting() : nullptr;
    if (!pSetting || IsRelabelled(pSetting))
        return;
    CScriptSetInstaller& installer = CScriptSetInstaller::Of(*pSetting);
    if (installer.IsBusy()) {
        PrefMessageBox(m_pMessageSink, current, IDS_INSTALL_BUSY, {}, MB_OK);
        return;
    }
    CVeloraDoc* pDoc = current->GetActiveDocument();
    if (!pDoc || pDoc->GetConnectionState() != DOCSTATE_CONNECTED)
        return;
    installer.SetHost(m_pHost->GetDdeInstallHost());
    installer.Start(text, pSetting, pDoc, 0, 0);
}

void CMyServer::ExecOpenVsf(const std::string& text)
{
    QPointer<CVeloraView> current(m_pHost ? m_pHost->GetDdeCurrentFrame() : nullptr);
    CSetting* pSetting = current ? current->GetFrameSetting() : nullptr;
    if (!pSetting || IsRelabelled(pSetting))
        return;
    if (!pSetting->Connected) {
        PrefMessageBox(m_pMessageSink, current, IDS_SCRIPT_INSTALL_FAILED, {text}, MB_OK);
        return;
    }
    // Each box runs its own event loop: the frame may close meanwhile, which ends the box and
    // the install with it.
    CLoopScope scope;
    scope.Watch(kLoopFrame, current.data());
    if (PrefMessageBox(m_pMessageSink, current, IDS_ASK_INSTALL_SCRIPT, {text}, MB_OKCANCEL) != IDOK ||
        scope.IsGone())
        return;
    CVeloraDoc* pDoc = current->GetActiveDocument();
    if (!pDoc || !pDoc->AddScript(text)) {
        PrefMessageBox(m_pMessageSink, current, IDS_SCRIPT_INSTALL_FAILED, {text}, MB_OK);
        return;
    }
    std::string service;
    ReadServiceName(text, service);
    const int enable = PrefMessageBox(m_pMessageSink, current, IDS_ASK_ENABLE_SERVICE, {service}, MB_OKCANCEL);
    if (scope.IsGone())
        return;
    // The service's /init may close the frame too.
    if (enable == IDOK)
        if (CVeloraDoc* doc = current->GetActiveDocument())
            doc->EnableScript(service);
    if (scope.IsGone())
        return;
    PrefMessageBox(m_pMessageSink, current, IDS_INSTALL_DONE, {service}, MB_OK);
}
