/*
 * Lets the user edit the list of watched nicks and the check interval. The page works on its own
 * copy, m_notify: LoadFrom fills it, the buttons change it, and SaveTo copies it back, so the
 * setting stays untouched until then. Add and Edit run CNotifyEntryDlg, whose members carry an
 * entry in and out. The interval is kept as text in seconds and becomes milliseconds only in
 * OnKillActive, which must therefore run before SaveTo for a new interval to count.
 */
#include "prefs/pages/prefnotifyswitch.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <climits>

#include "platform/nestedloop.h"
#include "platform/sjis.h"
#include "prefs/sheet/prefcontrols.h"
#include "res/stringids.h"
#include "settings/setting.h"
#include "settings/strutil.h"
#include "ui/views/dropedit.h"

// The entry dialog.

CNotifyEntryDlg::CNotifyEntryDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("183"));
    setWindowTitle(QStringLiteral("NOTIFY"));
    auto* nick = new QLineEdit(this);
    nick->setObjectName(QString::number(IDC_NICK));
    auto* whois = new QCheckBox(QString::fromUtf8("WHOISを実行する(&W)"), this);
    whois->setObjectName(QString::number(IDC_EXECWHOIS));
    // UpdateData looks this control up as a QLineEdit, so whatever stands here must be one.
    auto* wave = new CDropEdit(this);
    wave->setObjectName(QString::number(IDC_WAVEFILE));
    QPushButton* browse = MakePrefButton(this, IDC_BROWSEWAVE, "参照(&B)...");
    QPushButton* test = MakePrefButton(this, IDC_TESTWAVE, "テスト(&T)");
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QString::number(IDOK));
    ok->setDefault(true);
    auto* cancel = MakePrefButton(this, IDCANCEL, "キャンセル");

    auto* grid = new QGridLayout(this);
    auto* nickLabel = new QLabel(QString::fromUtf8("Nickname(&N)"), this);
    nickLabel->setBuddy(nick);
    grid->addWidget(nickLabel, 0, 0);
    grid->addWidget(nick, 0, 1, 1, 3);
    grid->addWidget(whois, 1, 0, 1, 4);
    auto* waveLabel = new QLabel(QString::fromUtf8("waveファイル:(&F)"), this);
    waveLabel->setBuddy(wave);
    grid->addWidget(waveLabel, 2, 0);
    grid->addWidget(wave, 2, 1);
    grid->addWidget(browse, 2, 2);
    grid->addWidget(test, 2, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 3, 0, 1, 4);

    // Goes through OnOK rather than straight to accept, so that an entry without a nick can keep
    // the dialog open.
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowseWave(); });
    connect(test, &QPushButton::clicked, this, [this] { OnTestWave(); });
}

void CNotifyEntryDlg::UpdateData(bool bSave)
{
    DDX_Text(bSave, FindControl<QLineEdit>(this, IDC_NICK), m_strNick);
    DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_EXECWHOIS), m_bExecWhois);
    DDX_Text(bSave, FindControl<QLineEdit>(this, IDC_WAVEFILE), m_strWaveFile);
}

// The caller sets the members first and reads them only after IDOK. After a cancel they may
// already hold edits, because the browse and test buttons read the controls too.
int CNotifyEntryDlg::DoModal()
{
    UpdateData(false);
    return NestedLoop::ExecDialog(*this).code == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CNotifyEntryDlg::OnOK()
{
    UpdateData(true);
    if (m_strNick.empty()) {
        PrefMessageBox(m_pMessages, this, IDS_ENTER_NICKNAME);
        return;
    }
    accept();
}

void CNotifyEntryDlg::OnBrowseWave()
{
    UpdateData(true);
    const std::string path = AskWaveFile(this, m_strWaveFile);
    // An empty path means no file was chosen, and the present one stays.
    if (path.empty())
        return;
    m_strWaveFile = path;
    UpdateData(false);
}

void CNotifyEntryDlg::OnTestWave()
{
    // Plays the file now typed in the field, even if it has not been confirmed with OK.
    UpdateData(true);
    m_tester.Test(m_strWaveFile);
}

// The page.

CPrefNotifySwitch::CPrefNotifySwitch(QWidget* parent) : CPrefPage(182, "NOTIFY", parent) {}

void CPrefNotifySwitch::OnInitDialog()
{
    auto* use = new QCheckBox(QString::fromUtf8("NOTIFY機能を使う(&N)"), this);
    use->setObjectName(QString::number(IDC_USENOTIFY));
    auto* interval = new QLineEdit(this);
    interval->setObjectName(QString::number(IDC_INTERVAL));
    auto* list = new QListWidget(this);
    list->setObjectName(QString::number(IDC_LIST));
    // The list sorts its rows, so a row number says nothing about the position in m_notify;
    // entries are found by nick instead.
    list->setSortingEnabled(true);
    QPushButton* add = MakePrefButton(this, IDC_ADD, "追加(&A)...");
    QPushButton* edit = MakePrefButton(this, IDC_EDIT, "編集(&E)...");
    QPushButton* del = MakePrefButton(this, IDC_DELETE, "削除(&D)");

    auto* box = new QVBoxLayout(this);
    box->addWidget(use);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QString::fromUtf8("チェック間隔(秒）(&C)："), this);
    label->setBuddy(interval);
    row->addWidget(label);
    row->addWidget(interval);
    row->addStretch(1);
    box->addLayout(row);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(list, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(edit);
    buttons->addWidget(del);
    buttons->addStretch(1);
    listRow->addLayout(buttons);
    box->addLayout(listRow, 1);

    connect(use, &QCheckBox::clicked, this, [this] { OnUseNotify(); });
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(edit, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(del, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { OnEdit(); });
    connect(list, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    // The first exchange shows this text. The division drops fractions: 60000 gives "60", while
    // 1500 gives "1" and is stored as 1000 once the page is left.
    m_strInterval = FormatDecimal(m_notify.nFrequency / 1000);
}

// The interval moves only as text here, so a half-typed or wrong number does no harm until
// OnKillActive parses it.
void CPrefNotifySwitch::DoDataExchange(bool bSave)
{
    DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_USENOTIFY), m_notify.bUseNotify);
    DDX_Text(bSave, FindControl<QLineEdit>(this, IDC_INTERVAL), m_strInterval);
    if (!bSave)
        FillList();
}

QListWidget* CPrefNotifySwitch::List() const
{
    return FindControl<QListWidget>(this, IDC_LIST);
}

// Rebuilding drops the selection, so the buttons are set again at the end. Without the list
// control, as before OnInitDialog, nothing happens.
void CPrefNotifySwitch::FillList()
{
    QListWidget* list = List();
    if (!list)
        return;
    list->clear();
    for (const CNotifyEntry& e : m_notify.m_entries)
        list->addItem(SjisToQString(e.m_strNotifyNick));
    UpdateButtons();
}

void CPrefNotifySwitch::UpdateButtons()
{
    QListWidget* list = List();
    // Qt can keep a current item that is no longer selected, so both are checked before Edit and
    // Delete are enabled.
    const bool selected = list && list->currentItem() && list->currentItem()->isSelected();
    for (int id : {IDC_EDIT, IDC_DELETE})
        if (QWidget* w = FindControl<QWidget>(this, id))
            w->setEnabled(selected);
}

void CPrefNotifySwitch::LoadFrom(const CSetting* pSetting)
{
    if (!pSetting)
        return;
    m_notify.CopyAll(pSetting->NotifyList);
    // Must come before UpdateData, which shows this text and not nFrequency.
    m_strInterval = FormatDecimal(m_notify.nFrequency / 1000);
    UpdateData(FALSE);
}

void CPrefNotifySwitch::SaveTo(CSetting* pSetting) const
{
    if (!pSetting)
        return;
    pSetting->NotifyList.CopyAll(m_notify);
}

void CPrefNotifySwitch::OnUseNotify()
{
    UpdateData(TRUE);
}

BOOL CPrefNotifySwitch::OnKillActive()
{
    UpdateData(TRUE);
    // Checked in seconds, before the product could pass what a period in milliseconds holds.
    const int seconds = ParseDecimal(m_strInterval);
    // INT_MAX / 1000 is 2147483: that many seconds gives 2147483000, which still fits, while
    // 2147484 would pass 2147483647 in the multiplication below.
    if (seconds <= 0 || seconds > INT_MAX / 1000) {
        MessageBox(IDS_ENTER_POSITIVE);
        if (auto* edit = FindControl<QLineEdit>(this, IDC_INTERVAL)) {
            edit->selectAll();
            edit->setFocus();
        }
        return FALSE;
    }
    m_notify.nFrequency = seconds * 1000;
    return CPrefPage::OnKillActive();
}

void CPrefNotifySwitch::OnAdd()
{
    CNotifyEntryDlg dlg(this);
    dlg.SetMessageSink(GetMessageSink());
    dlg.SetSoundSink(m_pSound);
    if (dlg.DoModal() != IDOK)
        return;
    // A nick may stand in the list only once, so an existing entry is replaced after a question;
    // answering no leaves the list as it was.
    if (m_notify.FindNick(dlg.m_strNick)) {
        if (MessageBox(IDS_NOTIFY_OVERWRITE, {dlg.m_strNick}, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return;
        m_notify.RemoveNick(dlg.m_strNick);
    }
    m_notify.Add(dlg.m_strNick, dlg.m_bExecWhois, dlg.m_strWaveFile);
    // FillList rather than UpdateData(FALSE), which would also put the old interval back over text
    // just typed.
    FillList();
}

void CPrefNotifySwitch::OnEdit()
{
    QListWidget* list = List();
    if (!list || !list->currentItem())
        return;
    // The row's text is the only link back to the entry, so it must be turned back into the
    // encoding in which m_notify keeps its nicks.
    const std::string nick = QStringToSjis(list->currentItem()->text());
    if (!m_notify.FindNick(nick))
        return;
    CNotifyEntryDlg dlg(this);
    dlg.SetMessageSink(GetMessageSink());
    dlg.SetSoundSink(m_pSound);
    {
        // The pointer is confined to this block so that it cannot be used after the dialog has
        // run.
        const CNotifyEntry* entry = m_notify.FindNick(nick);
        dlg.m_strNick = entry->m_strNotifyNick;
        dlg.m_bExecWhois = entry->m_bExecWhois;
        dlg.m_strWaveFile = entry->m_strWaveFilePath;
    }
    if (dlg.DoModal() != IDOK)
        return;
    // The dialog ran a nested loop: look the entry up again rather than trust a pointer.
    if (IrcCompareNoCase(dlg.m_strNick, nick) != 0) {
        // Reached only if the nick really changed. Turning "Foo" into "foo" compares equal, so it
        // does not ask about overwriting the entry itself.
        CNotifyEntry* other = m_notify.FindNick(dlg.m_strNick);
        if (other) {
            if (MessageBox(IDS_NOTIFY_OVERWRITE, {dlg.m_strNick}, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
                return;
            m_notify.RemoveAtPos(other);
        }
    }
    // Searched by the old nick, and only after the question and the removal, since both could have
    // changed the list. If the entry is gone, the edit is dropped.
    CNotifyEntry* entry = m_notify.FindNick(nick);
    if (!entry)
        return;
    entry->m_strNotifyNick = dlg.m_strNick;
    entry->m_bExecWhois = dlg.m_bExecWhois;
    entry->m_strWaveFilePath = dlg.m_strWaveFile;
    FillList();
}

void CPrefNotifySwitch::OnDelete()
{
    QListWidget* list = List();
    if (!list || !list->currentItem())
        return;
    // Deletes without asking; the setting itself still has the entry until SaveTo.
    m_notify.RemoveNick(QStringToSjis(list->currentItem()->text()));
    FillList();
}
