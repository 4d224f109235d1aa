/*
 * Runs a step-by-step dialog that collects the values of a connection setting. Each page copies
 * its controls into its own members through DoDataExchange, and most set the shared Back, Next and
 * Finish buttons when shown. The sheet owns the pages: LoadFrom fills them, DoModal shows them one
 * at a time, and SaveTo writes their members to the setting. RunAndAdd ties these together and
 * repeats the dialog until the list accepts the setting or the user gives up.
 */
#include "prefs/prefwizard.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTextCursor>
#include <QVBoxLayout>

#include "platform/nestedloop.h"
#include "platform/sjis.h"
#include "prefs/ircsettingfields.h"
#include "res/stringtable.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "settings/strutil.h"
#include "ui/views/dropedit.h"

namespace {

// The source literals are UTF-8, while page captions are held as Shift-JIS; ShowPage converts them
// back for the header.
std::string Utf8Caption(const char* utf8)
{
    return QStringToSjis(QString::fromUtf8(utf8));
}

// The page's layout is made by the first helper that needs it, so instructions, labels and edits
// stack up in the order OnInitDialog adds them.
QVBoxLayout* PageLayout(QWidget* page)
{
    if (auto* box = qobject_cast<QVBoxLayout*>(page->layout()))
        return box;
    return new QVBoxLayout(page);
}

// Works for any widget type that can be built from a parent, which lets line edits, drop edits and
// multi-line edits share the same label and layout code.
template <class E>
E* AddEdit(QWidget* page, int id, const char* label)
{
    auto* edit = new E(page);
    edit->setObjectName(QString::number(id));
    auto* l = new QLabel(QString::fromUtf8(label), page);
    // The buddy makes the label's & shortcut move the focus to the edit.
    l->setBuddy(edit);
    QVBoxLayout* box = PageLayout(page);
    box->addWidget(l);
    box->addWidget(edit);
    // The page's first edit takes the focus when the page shows.
    if (!page->focusProxy())
        page->setFocusProxy(edit);
    return edit;
}

} // namespace

void CWizardPage::SetWizardButtons(DWORD flags)
{
    // A page has no wizard until AddPage links it; before that the request is dropped.
    if (m_pWizard)
        m_pWizard->SetWizardButtons(flags);
}

void CWizardPage::AddInstruction(const char* utf8)
{
    auto* l = new QLabel(QString::fromUtf8(utf8), this);
    l->setWordWrap(true);
    PageLayout(this)->addWidget(l);
}

// Name.

CPropWizPrefName::CPropWizPrefName(CSettingList* pList)
    : CWizardPage(257, Utf8Caption("設定名を指定してください")), m_pSettingList(pList)
{
}

void CPropWizPrefName::OnInitDialog()
{
    AddInstruction("この接続設定を区別するための名前を入力してください。（例 Veloraネットワーク）");
    m_pEdit = AddEdit<QLineEdit>(this, 1233, "設定名(&P)");
    PageLayout(this)->addStretch(1);
    // Each keystroke decides anew whether Next is allowed.
    connect(m_pEdit, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
}

void CPropWizPrefName::DoDataExchange(bool bSave)
{
    DDX_Text(bSave, m_pEdit, m_strName);
}

void CPropWizPrefName::UpdateButtons()
{
    // The member still holds the text from before the keystroke, so it is refreshed before the
    // test.
    UpdateData(TRUE);
    // This is the first page, so Back is never offered: an empty name gives 0 and turns both
    // buttons off.
    SetWizardButtons(m_strName.empty() ? 0 : PSWIZB_NEXT);
}

// The buttons belong to the sheet and still show the state of the page just left, so the page sets
// them again on arrival.
BOOL CPropWizPrefName::OnSetActive()
{
    CWizardPage::OnSetActive();
    UpdateButtons();
    return TRUE;
}

// Returning FALSE makes OnNext stay on this page. An empty name is refused without a message; a
// name SettingNameProblem objects to shows the string whose id it returned, with the name filled
// in.
BOOL CPropWizPrefName::OnKillActive()
{
    UpdateData(TRUE);
    bool stay = false;
    if (m_strName.empty()) {
        stay = true;
    } else if (const UINT problem = SettingNameProblem(m_pSettingList, m_strName)) {
        MessageBox(problem, {m_strName});
        stay = true;
    }
    if (!stay)
        return TRUE;
    // Selecting the whole name lets the user type a replacement right away.
    if (m_pEdit) {
        m_pEdit->setFocus();
        m_pEdit->selectAll();
    }
    return FALSE;
}

// User.

CPropWizUser::CPropWizUser() : CWizardPage(247, Utf8Caption("ユーザー名とメールアドレスを入力します"))
{
}

void CPropWizUser::OnInitDialog()
{
    AddInstruction("あなたの名前とメールアドレスを入力してください。（例 山田 太郎、taro@example.jp）");
    m_pUser = AddEdit<QLineEdit>(this, 1231, "ユーザーの名前(&U)");
    m_pMail = AddEdit<QLineEdit>(this, 1232, "メールアドレス(&M)");
    AddInstruction("注意：この情報はIRCサーバー接続時にVeloraからIRCサーバーに送られます。");
    PageLayout(this)->addStretch(1);
    connect(m_pUser, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(m_pMail, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
}

void CPropWizUser::DoDataExchange(bool bSave)
{
    DDX_Text(bSave, m_pUser, m_strUserName);
    DDX_Text(bSave, m_pMail, m_strMail);
}

// Next needs both fields; with either one empty only Back remains.
void CPropWizUser::UpdateButtons()
{
    UpdateData(TRUE);
    SetWizardButtons(!m_strUserName.empty() && !m_strMail.empty() ? PSWIZB_BACK | PSWIZB_NEXT : PSWIZB_BACK);
}

BOOL CPropWizUser::OnSetActive()
{
    CWizardPage::OnSetActive();
    UpdateButtons();
    return TRUE;
}

// Server.

CPropWizServer::CPropWizServer() : CWizardPage(255, Utf8Caption("サーバー設定を入力します"))
{
}

void CPropWizServer::OnInitDialog()
{
    AddInstruction("接続するIRCサーバーの名前とポート番号を入力してください。");
    // The server and port edits are drop edits, but their textChanged signal is the one of
    // QLineEdit, so they drive the buttons like plain edits.
    m_pServer = AddEdit<CDropEdit>(this, 1094, "サーバー名(&S)");
    m_pPort = AddEdit<CDropEdit>(this, 1196, "ポート番号(&P)");
    PageLayout(this)->addStretch(1);
    connect(m_pServer, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(m_pPort, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
}

void CPropWizServer::DoDataExchange(bool bSave)
{
    DDX_Text(bSave, m_pServer, m_strServer);
    // The port stays text while the wizard runs; SaveTo turns it into a number.
    DDX_Text(bSave, m_pPort, m_strPort);
}

void CPropWizServer::UpdateButtons()
{
    UpdateData(TRUE);
    SetWizardButtons(!m_strServer.empty() && !m_strPort.empty() ? PSWIZB_BACK | PSWIZB_NEXT : PSWIZB_BACK);
}

BOOL CPropWizServer::OnSetActive()
{
    CWizardPage::OnSetActive();
    UpdateButtons();
    return TRUE;
}

// Nick.

CPropWizNickname::CPropWizNickname() : CWizardPage(259, Utf8Caption("ニックネームを入力します"))
{
}

void CPropWizNickname::OnInitDialog()
{
    AddInstruction("英字から始まり、英数字および-[]^{}からなる９文字までの文字列を入力してください。");
    m_pNick = AddEdit<QLineEdit>(this, 1096, "使用するニックネーム(&I)");
    PageLayout(this)->addStretch(1);
    connect(m_pNick, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
}

void CPropWizNickname::DoDataExchange(bool bSave)
{
    DDX_Text(bSave, m_pNick, m_strNick);
}

// Back stays available whatever is typed, while Next appears as soon as the field has text.
void CPropWizNickname::UpdateButtons()
{
    UpdateData(TRUE);
    SetWizardButtons(m_strNick.empty() ? PSWIZB_BACK : PSWIZB_BACK | PSWIZB_NEXT);
}

BOOL CPropWizNickname::OnSetActive()
{
    CWizardPage::OnSetActive();
    UpdateButtons();
    return TRUE;
}

// Password.

CPropWizPassword::CPropWizPassword() : CWizardPage(256, Utf8Caption("サーバーパスワードを入力します"))
{
}

void CPropWizPassword::OnInitDialog()
{
    AddInstruction("サーバーに接続するためのパスワードが必要な場合は入力してください。");
    m_pPassword = AddEdit<QLineEdit>(this, 1234, "サーバー接続のためのパスワード(&P)");
    // Shows placeholder characters instead of the password; the text exchanged with m_strPassword
    // is the real one.
    m_pPassword->setEchoMode(QLineEdit::Password);
    PageLayout(this)->addStretch(1);
}

void CPropWizPassword::DoDataExchange(bool bSave)
{
    DDX_Text(bSave, m_pPassword, m_strPassword);
}

BOOL CPropWizPassword::OnSetActive()
{
    CWizardPage::OnSetActive();
    // A password is optional, so Next is on at once and no textChanged handler is needed.
    SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return TRUE;
}

// Channels: the buttons stay as the page before left them.

CPropWizChannel::CPropWizChannel() : CWizardPage(263, Utf8Caption("自動JOINするチャンネル"))
{
}

void CPropWizChannel::OnInitDialog()
{
    AddInstruction("接続時に自動的にJOINするチャンネルを1行に1つずつ入力してください。");
    m_pChannels = AddEdit<QPlainTextEdit>(this, 1241, "自動JOINするチャンネル(&J)");
    // Without this, Tab would insert a tab character into the channel list instead of moving on to
    // the buttons.
    m_pChannels->setTabChangesFocus(true);
    m_pChannels->installEventFilter(this);
}

void CPropWizChannel::DoDataExchange(bool bSave)
{
    DDX_Text(bSave, m_pChannels, m_strChannels);
}

bool CPropWizChannel::eventFilter(QObject* obj, QEvent* e)
{
    // Each time the field gains focus the cursor goes back to the first line.
    if (obj == m_pChannels && e->type() == QEvent::FocusIn) {
        QTextCursor c = m_pChannels->textCursor();
        c.movePosition(QTextCursor::Start);
        // textCursor returns a copy, so the moved cursor has to be set back to take effect.
        m_pChannels->setTextCursor(c);
    }
    return CWizardPage::eventFilter(obj, e);
}

// Script set.

CPropWizPrefService::CPropWizPrefService() : CWizardPage(261, Utf8Caption("スクリプトインストール"))
{
}

void CPropWizPrefService::OnInitDialog()
{
    m_pInstall = new QCheckBox(QString::fromUtf8("インストールする"), this);
    m_pInstall->setObjectName(QStringLiteral("1236"));
    PageLayout(this)->addWidget(m_pInstall);
    // Pairs each control id and label with the string of m_info it shows. The pointers are kept in
    // m_fields, which is sound because LoadFrom assigns into m_info and never replaces the object.
    const struct
    {
        int id;
        const char* label;
        std::string* value;
    } fields[] = {
        {1191, "スクリプトセット名", &m_info.Name}, {1211, "作成者", &m_info.Author},
        {1193, "メールアドレス", &m_info.Mail},     {1195, "バージョン", &m_info.Version},
        {1196, "日付", &m_info.Date},               {1197, "簡単な説明", &m_info.Message},
    };
    for (const auto& f : fields) {
        auto* edit = AddEdit<QLineEdit>(this, f.id, f.label);
        edit->setReadOnly(true);
        m_fields.emplace_back(edit, f.value);
    }
    m_pFiles = AddEdit<QPlainTextEdit>(this, 1237, "更新ファイル");
    m_pFiles->setReadOnly(true);
}

void CPropWizPrefService::DoDataExchange(bool bSave)
{
    DDX_Check(bSave, m_pInstall, m_bInstall);
    // Only the check box can be edited. The other controls are read-only displays, so saving stops
    // here and their members keep what LoadFrom put there.
    if (bSave)
        return;
    for (auto& [edit, value] : m_fields)
        DDX_Text(false, edit, *value);
    DDX_Text(false, m_pFiles, m_strFiles);
}

BOOL CPropWizPrefService::OnSetActive()
{
    CWizardPage::OnSetActive();
    SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return TRUE;
}

// Finish.

CPropWizFinish::CPropWizFinish() : CWizardPage(258, Utf8Caption("設定を登録します"))
{
}

void CPropWizFinish::OnInitDialog()
{
    AddInstruction("以上で設定は終わりです。完了を押すと設定が登録されます。");
    m_pConnect = new QCheckBox(QString::fromUtf8("この設定ですぐに接続する(&C)"), this);
    m_pConnect->setObjectName(QStringLiteral("1235"));
    PageLayout(this)->addWidget(m_pConnect);
    PageLayout(this)->addStretch(1);
}

void CPropWizFinish::DoDataExchange(bool bSave)
{
    DDX_Check(bSave, m_pConnect, m_bConnectNow);
}

BOOL CPropWizFinish::OnSetActive()
{
    CWizardPage::OnSetActive();
    // The Finish flag makes the sheet show its Finish button in place of Next.
    SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    return TRUE;
}

// The wizard.

CPrefWizardSheetScript::CPrefWizardSheetScript(UINT nIDCaption, BOOL bWithScriptPage, CSettingList* pList,
                                               QWidget* parent, UINT iSelectPage, CScriptSetInfoSource* pScripts)
    : QDialog(parent), m_bWithScriptPage(bWithScriptPage), m_name(pList), m_pScripts(pScripts),
      m_nStartPage(static_cast<int>(iSelectPage))
{
    // Caption id 0 leaves the window title unset.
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
        // Which button Enter presses is decided by SetWizardButtons alone, so none may become the
        // default just by having the focus.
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

    // The order of these calls is the order of the steps. The pages are members that the stack
    // adopts as child widgets; members are destroyed before the QDialog base deletes its children,
    // so no page is deleted twice.
    AddPage(&m_name);
    AddPage(&m_user);
    AddPage(&m_server);
    AddPage(&m_nick);
    AddPage(&m_password);
    AddPage(&m_channel);
    // Without the script page the sheet has 7 pages instead of 8; m_service still exists but never
    // joins m_pages, so loops over the pages pass it by.
    if (m_bWithScriptPage)
        AddPage(&m_service);
    AddPage(&m_finish);
    // Every page's controls now, so that the wizard is as large as its largest page.
    for (CWizardPage* page : m_pages)
        page->EnsureInitialized();
    // Nothing can be pressed until ShowPage activates the first page, which then sets its own
    // buttons.
    SetWizardButtons(0);
}

void CPrefWizardSheetScript::AddPage(CWizardPage* page)
{
    // Linked first, so that the page can already reach the sheet's buttons when its controls are
    // created.
    page->SetWizard(this);
    m_pages.push_back(page);
    m_pStack->addWidget(page);
}

CWizardPage* CPrefWizardSheetScript::GetActivePage() const
{
    // Null while no page is shown, since DoModal resets m_nCurrent to -1.
    return m_nCurrent >= 0 && m_nCurrent < GetPageCount() ? m_pages[static_cast<std::size_t>(m_nCurrent)] : nullptr;
}

void CPrefWizardSheetScript::SetMessageSink(CPrefMessageSink* sink)
{
    for (CWizardPage* page : m_pages)
        page->SetMessageSink(sink);
}

// Next and Finish share one place. PSWIZB_BACK | PSWIZB_FINISH enables Back, shows Finish as the
// default and hides Next; PSWIZB_BACK | PSWIZB_NEXT hides Finish and makes Next the enabled
// default.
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

// Sets the page members first and then pushes them into the controls; a null setting leaves the
// pages as they are.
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
    if (m_bWithScriptPage) {
        CScriptSetInfo info;
        // Fetched into a local copy, so a missing source or a failed query leaves the script
        // page's members unchanged.
        if (m_pScripts && m_pScripts->GetScriptSetInfo(*pSetting, info)) {
            m_service.m_info = info;
            m_service.m_bInstall = info.bInstall;
            JoinStringList(info.Files, m_service.m_strFiles, "\r\n");
        }
    }
    for (CWizardPage* page : m_pages)
        page->UpdateData(FALSE);
}

// Reads the page members, not the controls, so the values must have been collected by leaving the
// pages or by OnFinish.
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

// Resets the run state so that the same sheet can be shown again: the result counts as cancelled
// until OnFinish says otherwise, and clearing m_bInitDone makes showEvent go to the start page.
// The pages keep their values between runs.
int CPrefWizardSheetScript::DoModal()
{
    m_nResult = IDCANCEL;
    m_bInitDone = false;
    m_nCurrent = -1;
    // A loop that was cut short counts as cancelled even if Finish had already set the result.
    if (NestedLoop::ExecDialog(*this).cut)
        m_nResult = IDCANCEL;
    return m_nResult;
}

// Repeats the wizard until the setting is in the list, with the user's entries still in the pages
// on each new round. It returns ID_WIZFINISH only after list.Add succeeded. The setting is written
// before the name is checked, so a cancel after a refused round leaves that round's values in it.
int CPrefWizardSheetScript::RunAndAdd(CSetting* pSetting, CSettingList& list, const std::function<bool()>& stop)
{
    if (!pSetting)
        return IDCANCEL;
    // Asked after the wizard and again after the message box, because both wait in a nested loop
    // during which the caller's stop condition may come true. An empty function means never stop.
    const auto stopped = [&stop] { return stop && stop(); };
    for (;;) {
        if (DoModal() != ID_WIZFINISH || stopped())
            return IDCANCEL;
        SaveTo(pSetting);
        pSetting->Changed = 1;
        const UINT problem = SettingNameProblem(&list, pSetting->Name);
        if (!problem && list.Add(pSetting))
            return ID_WIZFINISH;
        // Goes through the name page so that the sink given to SetMessageSink is used. When the
        // name itself passed and only Add refused, the name is reported as already used.
        m_name.MessageBox(problem ? problem : IDS_SETTING_NAME_USED, {pSetting->Name});
        if (stopped())
            return IDCANCEL;
    }
}

void CPrefWizardSheetScript::showEvent(QShowEvent* e)
{
    // Spontaneous shows come from the window system, such as restoring a minimized window, and
    // must not throw the user back to the start page. An out-of-range start index falls back to
    // page 0.
    if (!m_bInitDone && !e->spontaneous()) {
        m_bInitDone = true;
        ShowPage(m_nStartPage >= 0 && m_nStartPage < GetPageCount() ? m_nStartPage : 0);
    }
    QDialog::showEvent(e);
}

void CPrefWizardSheetScript::ShowPage(int index)
{
    m_nCurrent = index;
    CWizardPage* page = GetActivePage();
    if (!page)
        return;
    page->EnsureInitialized();
    m_pStack->setCurrentWidget(page);
    m_pHeader->setText(SjisToQString(page->GetCaption()));
    // Called once the page is current, so the page's button settings are the last ones applied.
    page->OnSetActive();
    // Only a page with an edit has a focus proxy; on the final page, which has just a check box,
    // the focus is left alone.
    if (page->focusProxy())
        page->setFocus();
}

// Keeps what was typed but does not ask OnKillActive, so an entry that would block Next does not
// block going back.
void CPrefWizardSheetScript::OnBack()
{
    if (!m_pBack->isEnabled() || m_nCurrent <= 0)
        return;
    if (CWizardPage* page = GetActivePage())
        page->UpdateData(TRUE);
    ShowPage(m_nCurrent - 1);
}

void CPrefWizardSheetScript::OnNext()
{
    // Next is hidden on the last page, so its visibility is tested along with its enabled state
    // and the page count.
    if (!m_pNext->isEnabled() || !m_pNext->isVisible() || m_nCurrent + 1 >= GetPageCount())
        return;
    CWizardPage* page = GetActivePage();
    // The page may refuse to be left, as the name page does for an unusable name; the wizard then
    // stays where it is.
    if (page && !page->OnKillActive())
        return;
    ShowPage(m_nCurrent + 1);
}

void CPrefWizardSheetScript::OnFinish()
{
    if (!m_pFinish->isEnabled() || !m_pFinish->isVisible())
        return;
    // The last page is never left through OnNext, so its check box is read here; the script page's
    // is read again so that SaveTo and the caller see the final choice.
    m_finish.UpdateData(TRUE);
    if (m_bWithScriptPage)
        m_service.UpdateData(TRUE);
    // Set before accept, which ends the dialog's loop and lets DoModal return this value.
    m_nResult = ID_WIZFINISH;
    accept();
}
