/*
 * Runs a row of pages in a stack under one header line and carries their values to and from a
 * setting. LoadFrom fills the page members and then the controls, DoModal runs the dialog, and
 * SaveTo copies the members into the setting; RunAndAdd repeats the last two until the list takes
 * the setting. Page changes go through ShowPage, called from showEvent, OnBack and OnNext.
 * m_nCurrent indexes m_pages and is -1 until the dialog first shows, while m_nResult stays
 * IDCANCEL unless Finish is pressed.
 */
#include "prefs/wizard/prefwizard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "platform/nestedloop.h"
#include "platform/sjis.h"
#include "prefs/pages/ircsettingfields.h"
#include "res/stringtable.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "settings/strutil.h"

CPrefWizardSheetScript::CPrefWizardSheetScript(UINT nIDCaption, BOOL bWithScriptPage, CSettingList* pList,
                                               QWidget* parent, UINT iSelectPage, CScriptSetInfoSource* pScripts)
    : QDialog(parent), m_bWithScriptPage(bWithScriptPage), m_name(pList), m_pScripts(pScripts),
      m_nStartPage(static_cast<int>(iSelectPage))
{
    if (nIDCaption)
        setWindowTitle(SjisToQString(LoadString(nIDCaption)));
    m_pHeader = new QLabel(this);
    QFont bold = m_pHeader->font();
    bold.setBold(true);
    m_pHeader->setFont(bold);
    m_pStack = new QStackedWidget(this);
    const auto button = [this](int id, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::number(id));
        // SetWizardButtons alone decides which button Enter presses, so none may become the
        // default by having the focus.
        b->setAutoDefault(false);
        return b;
    };
    m_pBack = button(ID_WIZBACK, "< 戻る(&B)");
    m_pNext = button(ID_WIZNEXT, "次へ(&N) >");
    m_pFinish = button(ID_WIZFINISH, "完了");
    m_pCancel = button(IDCANCEL, "キャンセル");
    connect(m_pBack, &QPushButton::clicked, this, &CPrefWizardSheetScript::OnBack);
    connect(m_pNext, &QPushButton::clicked, this, &CPrefWizardSheetScript::OnNext);
    connect(m_pFinish, &QPushButton::clicked, this, &CPrefWizardSheetScript::OnFinish);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pBack);
    buttons->addWidget(m_pNext);
    buttons->addWidget(m_pFinish);
    buttons->addWidget(m_pCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pHeader);
    layout->addWidget(m_pStack, 1);
    layout->addLayout(buttons);
    setMinimumSize(440, 320);

    // The order of these calls is the order of the pages and fixes their indexes: the name page is
    // 0, and the finish page is 7 with the script page or 6 without it.
    AddPage(&m_name);
    AddPage(&m_user);
    AddPage(&m_server);
    AddPage(&m_nick);
    AddPage(&m_password);
    AddPage(&m_channel);
    if (m_bWithScriptPage)
        AddPage(&m_service);
    AddPage(&m_finish);
    // Every page's controls now, so that the wizard is as large as its largest page.
    for (CWizardPage* page : m_pages)
        page->EnsureInitialized();
    SetWizardButtons(0);
}

void CPrefWizardSheetScript::AddPage(CWizardPage* page)
{
    page->SetWizard(this);
    m_pages.push_back(page);
    m_pStack->addWidget(page);
}

// Null before the first page is shown, so callers have to test the result.
CWizardPage* CPrefWizardSheetScript::GetActivePage() const
{
    return m_nCurrent >= 0 && m_nCurrent < GetPageCount() ? m_pages[static_cast<std::size_t>(m_nCurrent)] : nullptr;
}

void CPrefWizardSheetScript::SetMessageSink(CPrefMessageSink* sink)
{
    for (CWizardPage* page : m_pages)
        page->SetMessageSink(sink);
}

// Next and Finish share one place: PSWIZB_FINISH shows Finish, hides Next and moves the default to
// Finish. With PSWIZB_BACK | PSWIZB_NEXT it is Next that shows, enabled; with 0 Next still shows,
// but disabled.
void CPrefWizardSheetScript::SetWizardButtons(DWORD flags)
{
    m_pBack->setEnabled((flags & PSWIZB_BACK) != 0);
    const bool finish = (flags & PSWIZB_FINISH) != 0;
    m_pFinish->setVisible(finish);
    m_pNext->setVisible(!finish);
    m_pNext->setEnabled((flags & PSWIZB_NEXT) != 0);
    (finish ? m_pFinish : m_pNext)->setDefault(true);
    (finish ? m_pNext : m_pFinish)->setDefault(false);
}

void CPrefWizardSheetScript::LoadFrom(CSetting* pSetting)
{
    if (!pSetting)
        return;
    m_name.m_strName = pSetting->Name;
    m_user.m_strUserName = pSetting->RealName;
    m_user.m_strMail = pSetting->UID;
    m_server.m_strServer = pSetting->HostName;
    m_server.m_strPort = FormatDecimal(pSetting->Port);
    m_nick.m_strNick = pSetting->Nick;
    m_password.m_strPassword = pSetting->Password;
    m_channel.m_strChannels = pSetting->AutoJoinChannel;
    // Without a source, or when it knows no script set for this setting, the script page keeps
    // what it had.
    if (m_bWithScriptPage) {
        CScriptSetInfo info;
        if (m_pScripts && m_pScripts->GetScriptSetInfo(*pSetting, info)) {
            m_service.m_info = info;
            m_service.m_bInstall = info.bInstall;
            JoinStringList(info.Files, m_service.m_strFiles, "\r\n");
        }
    }
    // The members are complete by now; this copies them into the controls.
    for (CWizardPage* page : m_pages)
        page->UpdateData(FALSE);
}

// Reads the page members, not the controls, so what was typed must have been stored with
// UpdateData(TRUE) beforehand. A null setting is ignored.
void CPrefWizardSheetScript::SaveTo(CSetting* pSetting) const
{
    if (!pSetting)
        return;
    pSetting->Name = m_name.m_strName;
    pSetting->Port = ParseDecimal(m_server.m_strPort);
    pSetting->Password = m_password.m_strPassword;
    pSetting->HostName = m_server.m_strServer;
    pSetting->Nick = m_nick.m_strNick;
    pSetting->RealName = m_user.m_strUserName;
    pSetting->UID = m_user.m_strMail;
    pSetting->AutoJoinChannel = m_channel.m_strChannels;
    // A new setting starts without aliases or reserved channel numbers.
    pSetting->HostChannel.clear();
    pSetting->NetworkChannel.clear();
    for (int slot = 0; slot < kRegisteredChannelSlots; ++slot)
        pSetting->RegisteredChannels[static_cast<std::size_t>(slot)].clear();
}

// The state is reset so that the same wizard can run again: showEvent then opens the start page
// anew. The pages' texts are not touched, which lets RunAndAdd show them again.
int CPrefWizardSheetScript::DoModal()
{
    m_nResult = IDCANCEL;
    m_bInitDone = false;
    m_nCurrent = -1;
    // A run cut short counts as cancelled, even if Finish had already set the result.
    if (NestedLoop::ExecDialog(*this).cut)
        m_nResult = IDCANCEL;
    return m_nResult;
}

int CPrefWizardSheetScript::RunAndAdd(CSetting* pSetting, CSettingList& list, const std::function<bool()>& stop)
{
    if (!pSetting)
        return IDCANCEL;
    // An empty function never stops the loop. The test follows the wizard and the message box,
    // since both run a nested loop in which the caller's objects may go away; after a stop neither
    // the setting nor the list is touched.
    const auto stopped = [&stop] { return stop && stop(); };
    for (;;) {
        if (DoModal() != ID_WIZFINISH || stopped())
            return IDCANCEL;
        SaveTo(pSetting);
        pSetting->Changed = 1;
        const UINT problem = SettingNameProblem(&list, pSetting->Name);
        // The name can fail in two ways: SettingNameProblem returns the string id of a message, or
        // it returns 0 and Add still refuses. The second case is told as a name already in use.
        if (!problem && list.Add(pSetting))
            return ID_WIZFINISH;
        m_name.MessageBox(problem ? problem : IDS_SETTING_NAME_USED, {pSetting->Name});
        if (stopped())
            return IDCANCEL;
    }
}

void CPrefWizardSheetScript::showEvent(QShowEvent* e)
{
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored, and must not send the user back to the start page.
    if (!m_bInitDone && !e->spontaneous()) {
        m_bInitDone = true;
        // A start index outside the pages falls back to page 0.
        ShowPage(m_nStartPage >= 0 && m_nStartPage < GetPageCount() ? m_nStartPage : 0);
    }
    QDialog::showEvent(e);
}

void CPrefWizardSheetScript::ShowPage(int index)
{
    // Set first, because GetActivePage looks the page up by this index. The controls must exist
    // before OnSetActive, which may read them to choose the buttons.
    m_nCurrent = index;
    CWizardPage* page = GetActivePage();
    if (!page)
        return;
    page->EnsureInitialized();
    m_pStack->setCurrentWidget(page);
    m_pHeader->setText(SjisToQString(page->GetCaption()));
    page->OnSetActive();
    // Pages that made an edit have a focus proxy; the finish page has none, and the focus is left
    // alone there.
    if (page->focusProxy())
        page->setFocus();
}

void CPrefWizardSheetScript::OnBack()
{
    if (!m_pBack->isEnabled() || m_nCurrent <= 0)
        return;
    // Going back stores the page but does not ask OnKillActive, so a page with an empty or refused
    // name or field can still be left this way.
    if (CWizardPage* page = GetActivePage())
        page->UpdateData(TRUE);
    ShowPage(m_nCurrent - 1);
}

void CPrefWizardSheetScript::OnNext()
{
    if (!m_pNext->isEnabled() || !m_pNext->isVisible() || m_nCurrent + 1 >= GetPageCount())
        return;
    // Unlike Back, Next asks the page, and a refusal keeps it current.
    CWizardPage* page = GetActivePage();
    if (page && !page->OnKillActive())
        return;
    ShowPage(m_nCurrent + 1);
}

void CPrefWizardSheetScript::OnFinish()
{
    // The slot checks the button itself, so a call while Finish is hidden does not end the wizard.
    if (!m_pFinish->isEnabled() || !m_pFinish->isVisible())
        return;
    m_finish.UpdateData(TRUE);
    if (m_bWithScriptPage)
        m_service.UpdateData(TRUE);
    // Set before accept, because DoModal returns this member and not the dialog's own result code.
    m_nResult = ID_WIZFINISH;
    accept();
}
