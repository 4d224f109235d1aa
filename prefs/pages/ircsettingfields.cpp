/*
 * Holds a setting's connection values as members and moves them between a CSetting, the controls
 * and the server group editor. LoadFrom fills the members, UpdateData(false) shows them, and
 * UpdateData(true) reads the controls back before the values are checked or stored with SaveTo.
 * The members are what the checks work on, so they must be current first. The server group list is
 * filled separately from m_serverList, and choosing an entry sets server and port.
 */
#include "prefs/pages/ircsettingfields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/nestedloop.h"
#include "platform/sjis.h"
#include "prefs/dialogs/servergroupdlg.h"
#include "prefs/sheet/prefpage.h"
#include "res/stringids.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "settings/strutil.h"

namespace {

QLineEdit* MakeEdit(QWidget* parent, int id)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::number(id));
    return e;
}

QLabel* MakeLabel(QWidget* parent, const char* text, QWidget* buddy)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setBuddy(buddy);
    return l;
}

} // namespace

// Names are compared without regard to case, so Home blocks HOME. pExcept is matched by pointer,
// which lets a setting keep its own name. With a null list only the form of the name is checked.
UINT SettingNameProblem(const CSettingList* pList, const std::string& name, const CSetting* pExcept)
{
    if (pList)
        for (const CSetting* s : *pList)
            if (s != pExcept && MbCompareNoCase(s->Name, name) == 0)
                return IDS_SETTING_NAME_USED;
    // The store's own rule: a name it would skip on saving is lost with all it holds.
    return IsValidSettingName(name) ? 0 : IDS_SETTING_NAME_INVALID;
}

void CIrcSettingFields::CreateControls(QWidget* parent, int nComboID)
{
    m_pParent = parent;
    m_pName = MakeEdit(parent, IDC_NAME);
    m_pServer = MakeEdit(parent, IDC_SERVER);
    m_pPort = MakeEdit(parent, IDC_PORT);
    m_pServerGroup = new QComboBox(parent);
    m_pServerGroup->setObjectName(QString::number(nComboID));
    m_pEditGroup = new QPushButton(QString::fromUtf8("編集(&E)"), parent);
    m_pEditGroup->setObjectName(QString::number(IDC_EDITGROUP));
    // Otherwise Enter could trigger this button inside a dialog instead of the dialog's default
    // one.
    m_pEditGroup->setAutoDefault(false);
    m_pNick = MakeEdit(parent, IDC_NICK);
    m_pPassword = MakeEdit(parent, IDC_PASSWORD);
    m_pPassword->setEchoMode(QLineEdit::Password);
    m_pAutoConnect = new QCheckBox(QString::fromUtf8("起動時に自動接続(&C)"), parent);
    m_pAutoConnect->setObjectName(QString::number(IDC_AUTOCONNECT));
    m_pChannels = new QPlainTextEdit(parent);
    m_pChannels->setObjectName(QString::number(IDC_CHANNELS));
    m_pChannels->setTabChangesFocus(true);

    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(MakeLabel(parent, "設定名(&T)", m_pName), row, 0);
    grid->addWidget(m_pName, row++, 1, 1, 2);
    grid->addWidget(MakeLabel(parent, "サーバ名(&S)", m_pServer), row, 0);
    grid->addWidget(m_pServer, row++, 1, 1, 2);
    grid->addWidget(MakeLabel(parent, "ポート番号(&P)", m_pPort), row, 0);
    grid->addWidget(m_pPort, row++, 1, 1, 2);
    grid->addWidget(MakeLabel(parent, "サーバ群(&M)", m_pServerGroup), row, 0);
    grid->addWidget(m_pServerGroup, row, 1);
    grid->addWidget(m_pEditGroup, row++, 2);
    grid->addWidget(MakeLabel(parent, "ニックネーム(&N)", m_pNick), row, 0);
    grid->addWidget(m_pNick, row++, 1, 1, 2);
    grid->addWidget(MakeLabel(parent, "パスワード(&W)", m_pPassword), row, 0);
    grid->addWidget(m_pPassword, row++, 1, 1, 2);
    grid->addWidget(m_pAutoConnect, row++, 0, 1, 3);
    grid->addWidget(MakeLabel(parent, "自動Joinするチャンネル(&J)", m_pChannels), row++, 0, 1, 3);
    grid->addWidget(m_pChannels, row++, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    // A parent that already has a box layout gets the grid on top of its other content; setLayout
    // would not replace an existing layout.
    if (auto* box = qobject_cast<QBoxLayout*>(parent->layout()))
        box->insertLayout(0, grid);
    else
        parent->setLayout(grid);

    connect(m_pServerGroup, &QComboBox::activated, this, [this] { OnSelchangeServerGroup(); });
    connect(m_pEditGroup, &QPushButton::clicked, this, [this] { OnEditServerGroup(); });
}

void CIrcSettingFields::LoadFrom(const CSetting& s)
{
    m_strName = s.Name;
    m_strServer = s.HostName;
    m_strPort = FormatDecimal(s.Port);
    m_strNick = s.Nick;
    m_strPassword = s.Password;
    m_bAutoConnect = s.AutoConnectOnBoot;
    m_serverList = s.ServerList;
    m_bRotateServers = s.RotateServers;
    m_strChannels = s.AutoJoinChannel;
    // Turns the copied channel string into one channel per line for the edit; the setting itself
    // is not changed.
    s.ToDisplayChannelList(m_strChannels, "\r\n");
}

void CIrcSettingFields::SaveTo(CSetting& s) const
{
    s.AutoConnectOnBoot = m_bAutoConnect;
    s.Name = m_strName;
    s.HostName = m_strServer;
    s.Nick = m_strNick;
    s.Password = m_strPassword;
    s.Port = ParseDecimal(m_strPort);
    s.ServerList = m_serverList;
    s.RotateServers = m_bRotateServers;
}

// True reads the controls into the members, false writes the members out. Without controls it does
// nothing, so the values can be loaded and checked with no window.
void CIrcSettingFields::UpdateData(bool bSave)
{
    if (!HasControls())
        return;
    DDX_Text(bSave, m_pName, m_strName);
    DDX_Text(bSave, m_pServer, m_strServer);
    DDX_Text(bSave, m_pPort, m_strPort);
    DDX_Text(bSave, m_pNick, m_strNick);
    DDX_Text(bSave, m_pPassword, m_strPassword);
    DDX_Check(bSave, m_pAutoConnect, m_bAutoConnect);
    DDX_Text(bSave, m_pChannels, m_strChannels);
}

void CIrcSettingFields::TrimValues()
{
    m_strName = TrimBlanks(m_strName);
    m_strServer = TrimBlanks(m_strServer);
    m_strPort = TrimBlanks(m_strPort);
    m_strNick = TrimBlanks(m_strNick);
    m_strPassword = TrimBlanks(m_strPassword);
}

// Works on the members and does not read the controls. Trimming comes first, so a field of blanks
// counts as empty; the password may be empty.
int CIrcSettingFields::Validate(const CSettingList* pList, const CSetting* pExcept, CPrefMessageSink* sink,
                                QWidget* parent)
{
    TrimValues();
    if (m_strName.empty() || m_strServer.empty() || m_strPort.empty() || m_strNick.empty()) {
        PrefMessageBox(sink, parent, IDS_SETTING_FIELDS_EMPTY);
        return 0;
    }
    if (const UINT problem = SettingNameProblem(pList, m_strName, pExcept)) {
        PrefMessageBox(sink, parent, problem, {m_strName});
        return 0;
    }
    return 1;
}

void CIrcSettingFields::OnOK()
{
    UpdateData(true);
    // Trimmed before AddServer, so the group entry is made without stray blanks.
    TrimValues();
    m_serverList.AddServer(m_strServer, ParseDecimal(m_strPort));
}

void CIrcSettingFields::FillServerGroupCombo()
{
    if (!m_pServerGroup)
        return;
    m_bFilling = true;
    m_pServerGroup->clear();
    // Formatted as host and port like the entries, so the two can be compared. The first match is
    // selected; without one the index stays -1 and no entry is chosen.
    const std::string current = FormatHostPort(m_strServer, ParseDecimal(m_strPort));
    int select = -1;
    int i = 0;
    for (const std::string& entry : m_serverList) {
        m_pServerGroup->addItem(SjisToQString(entry));
        if (select < 0 && SjisCompareNoCase(entry, current) == 0)
            select = i;
        ++i;
    }
    m_pServerGroup->setCurrentIndex(select);
    m_bFilling = false;
}

void CIrcSettingFields::OnSelchangeServerGroup()
{
    if (m_bFilling || !m_pServerGroup)
        return;
    const int sel = m_pServerGroup->currentIndex();
    if (sel < 0)
        return;
    const std::string entry = m_serverList.GetAt(sel);
    // Reads all fields first, because UpdateData(false) below writes them all back and would
    // otherwise undo what the user has typed in the others.
    UpdateData(true);
    int port = 0;
    SplitHostPort(entry, m_strServer, port);
    m_strPort = FormatDecimal(port);
    UpdateData(false);
}

// Hands the editor the text as typed, and takes its server, port, group and rotation back only on
// OK.
void CIrcSettingFields::OnEditServerGroup()
{
    UpdateData(true);
    CServerGroupDlg dlg(m_pParent);
    dlg.SetData(m_strServer, m_strPort, m_serverList, m_bRotateServers);
    // The page or dialog these fields belong to may go while the editor runs.
    CLoopScope scope;
    scope.Watch(kLoopOwner, this);
    // DoModal runs before the scope is asked. If this object went away meanwhile, no member is
    // touched.
    if (dlg.DoModal() != IDOK || scope.IsGone())
        return;
    dlg.GetData(m_strServer, m_strPort, m_serverList, m_bRotateServers);
    UpdateData(false);
    FillServerGroupCombo();
}
