/*
 * Builds the controls of the wizard pages and moves their values between controls and page
 * members. OnInitDialog creates the controls from top to bottom, and DoDataExchange copies in the
 * direction given by bSave: true means from the controls into the members. On the name, user,
 * server and nick pages a text change runs UpdateButtons, which stores the text and offers Next
 * once the needed fields are filled. OnSetActive sets the buttons again when such a page is shown,
 * as the wizard's buttons are shared by all pages.
 */
#include "prefs/wizard/propwizpages.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

#include "platform/sjis.h"
#include "prefs/pages/ircsettingfields.h"
#include "prefs/wizard/prefwizard.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "settings/strutil.h"
#include "ui/views/dropedit.h"

namespace {

// Captions are kept in Shift-JIS like the program's other strings; the wizard's ShowPage converts
// them back for the header.
std::string Utf8Caption(const char* utf8)
{
    return QStringToSjis(QString::fromUtf8(utf8));
}

// The first call makes the layout and later calls find it again, so the helpers append to one
// column and the order of their calls is the order on the page.
QVBoxLayout* PageLayout(QWidget* page)
{
    if (auto* box = qobject_cast<QVBoxLayout*>(page->layout()))
        return box;
    return new QVBoxLayout(page);
}

// Puts a label above a new edit of type E and returns the edit, which the page owns as its parent.
// The control id, in decimal, becomes the object name. The buddy link lets the label's & shortcut
// move the focus to the edit.
template <class E>
E* AddEdit(QWidget* page, int id, const char* label)
{
    auto* edit = new E(page);
    edit->setObjectName(QString::number(id));
    auto* l = new QLabel(QString::fromUtf8(label), page);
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
    // Does nothing until the page has been added to a wizard, which is when SetWizard is called.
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
    m_pEdit = AddEdit<QLineEdit>(this, IDC_NAME, "設定名(&P)");
    PageLayout(this)->addStretch(1);
    connect(m_pEdit, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
}

void CPropWizPrefName::DoDataExchange(bool bSave)
{
    DDX_Text(bSave, m_pEdit, m_strName);
}

// Runs at each change of the text. One character is enough to enable Next, and deleting it
// disables Next again. PSWIZB_BACK is not passed, since this is the first page.
void CPropWizPrefName::UpdateButtons()
{
    UpdateData(TRUE);
    SetWizardButtons(m_strName.empty() ? 0 : PSWIZB_NEXT);
}

BOOL CPropWizPrefName::OnSetActive()
{
    CWizardPage::OnSetActive();
    UpdateButtons();
    return TRUE;
}

// Decides whether Next may leave the page. An empty name is refused without a message, a name
// SettingNameProblem objects to with one. In both cases the edit gets the focus with its text
// selected, so that typing replaces it.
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
    m_pUser = AddEdit<QLineEdit>(this, IDC_USERNAME, "ユーザーの名前(&U)");
    m_pMail = AddEdit<QLineEdit>(this, IDC_MAIL, "メールアドレス(&M)");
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

// Both fields are needed: with a name but no mail address the flags are PSWIZB_BACK alone, and
// Next is disabled.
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
    m_pServer = AddEdit<CDropEdit>(this, IDC_SERVER, "サーバー名(&S)");
    m_pPort = AddEdit<CDropEdit>(this, IDC_PORT, "ポート番号(&P)");
    PageLayout(this)->addStretch(1);
    connect(m_pServer, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(m_pPort, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
}

// The port is handled as text on this page; the wizard's LoadFrom and SaveTo convert it from and
// to a number.
void CPropWizServer::DoDataExchange(bool bSave)
{
    DDX_Text(bSave, m_pServer, m_strServer);
    DDX_Text(bSave, m_pPort, m_strPort);
}

// Same rule as on the user page: Next needs both the server and the port to be non-empty.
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
    m_pNick = AddEdit<QLineEdit>(this, IDC_NICK, "使用するニックネーム(&I)");
    PageLayout(this)->addStretch(1);
    connect(m_pNick, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
}

void CPropWizNickname::DoDataExchange(bool bSave)
{
    DDX_Text(bSave, m_pNick, m_strNick);
}

// Next depends only on the nick not being empty; Back stays available.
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
    m_pPassword = AddEdit<QLineEdit>(this, IDC_PASSWORD, "サーバー接続のためのパスワード(&P)");
    // Hides the characters on screen; the member still receives the plain text.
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
    // A password is optional, so Next is enabled without looking at the edit, and no textChanged
    // connection is needed.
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
    m_pChannels = AddEdit<QPlainTextEdit>(this, IDC_CHANNELS, "自動JOINするチャンネル(&J)");
    // Tab leaves the box for the next control instead of putting a tab character into the channel
    // list.
    m_pChannels->setTabChangesFocus(true);
    // The page watches the edit's events in eventFilter and needs no edit class of its own.
    m_pChannels->installEventFilter(this);
}

void CPropWizChannel::DoDataExchange(bool bSave)
{
    DDX_Text(bSave, m_pChannels, m_strChannels);
}

// When the channel box gets the focus, the caret goes to the start of the text and any selection
// is dropped. The event is then passed on, so the edit still handles its focus as usual.
bool CPropWizChannel::eventFilter(QObject* obj, QEvent* e)
{
    if (obj == m_pChannels && e->type() == QEvent::FocusIn) {
        QTextCursor c = m_pChannels->textCursor();
        c.movePosition(QTextCursor::Start);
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
    m_pInstall->setObjectName(QString::number(IDC_INSTALL));
    PageLayout(this)->addWidget(m_pInstall);
    // Each row ties a read-only edit to a member of m_info.
    const struct
    {
        int id;
        const char* label;
        std::string* value;
    } fields[] = {
        {IDC_SETNAME, "スクリプトセット名", &m_info.Name}, {IDC_AUTHOR, "作成者", &m_info.Author},
        {IDC_MAIL, "メールアドレス", &m_info.Mail},     {IDC_VERSION, "バージョン", &m_info.Version},
        {IDC_DATE, "日付", &m_info.Date},               {IDC_MESSAGE, "簡単な説明", &m_info.Message},
    };
    for (const auto& f : fields) {
        auto* edit = AddEdit<QLineEdit>(this, f.id, f.label);
        edit->setReadOnly(true);
        // The stored pointers stay valid because m_info lives in this page: LoadFrom assigns new
        // contents to it and does not move it. DoDataExchange later reads the texts through them.
        m_fields.emplace_back(edit, f.value);
    }
    m_pFiles = AddEdit<QPlainTextEdit>(this, IDC_FILES, "更新ファイル");
    m_pFiles->setReadOnly(true);
}

void CPropWizPrefService::DoDataExchange(bool bSave)
{
    DDX_Check(bSave, m_pInstall, m_bInstall);
    // The check box is the one thing the user can change here, so saving ends at this point and
    // the script details are only ever copied into the controls.
    if (bSave)
        return;
    for (auto& [edit, value] : m_fields)
        DDX_Text(false, edit, *value);
    DDX_Text(false, m_pFiles, m_strFiles);
}

BOOL CPropWizPrefService::OnSetActive()
{
    CWizardPage::OnSetActive();
    // Installing is a choice, so Next is offered whether or not the box is checked.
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
    m_pConnect->setObjectName(QString::number(IDC_CONNECTNOW));
    PageLayout(this)->addWidget(m_pConnect);
    PageLayout(this)->addStretch(1);
}

// The wizard's OnFinish stores the check, and IsConnectNowChecked reads the member after the
// dialog has closed.
void CPropWizFinish::DoDataExchange(bool bSave)
{
    DDX_Check(bSave, m_pConnect, m_bConnectNow);
}

BOOL CPropWizFinish::OnSetActive()
{
    CWizardPage::OnSetActive();
    // PSWIZB_FINISH puts Finish in the place of Next; Back still leads to the earlier pages.
    SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    return TRUE;
}
