/*
 * Shows the settings of a CSettingList, lets the user change, reorder, copy, import and export
 * them, and ends either with one chosen to connect or with a plain close. A widget row number
 * doubles as an index into the setting list, so RefillList rebuilds the rows after a change.
 * Refilling and reselecting run with the widget's signals blocked; handlers then call
 * OnSelchangeList themselves to update m_nSelected, the value fields and the buttons. Handlers
 * that open a box set up a CLoopScope first and test it afterwards, because the dialog or the
 * setting may be gone by then.
 */
#include "prefs/dialogs/settinglistdlg.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <iterator>
#include <memory>

#include "platform/nestedloop.h"
#include "platform/profile.h"
#include "platform/sjis.h"
#include "prefs/dialogs/settingfileconfirm.h"
#include "prefs/pages/ircsettingfields.h"
#include "prefs/pages/prefirc.h"
#include "prefs/pages/preftree.h"
#include "prefs/prefmessagesink.h"
#include "prefs/settinglistwatcher.h"
#include "prefs/sheet/propertysheet.h"
#include "prefs/wizard/prefwizard.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "res/textformat.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "settings/strutil.h"
#include "ui/dialogs/dialogutil.h"
#include "ui/dialogs/inputboxdlg.h"
#include "ui/frame/framehost.h"

// Global rather than a member, so the folder outlives one dialog and is shared by import and
// export.
std::string g_strLastSettingFolder;

namespace {

constexpr const char* kSettingFileFilter = "Velora Setting File(*.vel) (*.vel)";

// The folder of a chosen file, as the next file dialog starts in it.
std::string FolderOf(const QString& path)
{
    // absolutePath() ends without a separator, so one is added: /home/u/a.vel gives /home/u/.
    return DlgS(QFileInfo(path).absolutePath() + QLatin1Char('/'));
}

// Runs Qt's own file dialog in a nested loop and returns the chosen path, or an empty string when
// it was not accepted. The caller must check its CLoopScope before using the result, as its dialog
// may have ended meanwhile.
QString AskSettingFile(QWidget* parent, bool bSave, const std::string& title, const QString& initialName)
{
    QFileDialog dlg(parent, DlgQ(title));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(bSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(bSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg.setNameFilter(QString::fromLatin1(kSettingFileFilter));
    // A name typed without an extension gets .vel.
    dlg.setDefaultSuffix(QStringLiteral("vel"));
    if (!g_strLastSettingFolder.empty())
        dlg.setDirectory(DlgQ(g_strLastSettingFolder));
    dlg.selectFile(initialName);
    if (NestedLoop::ExecDialog(dlg).code != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().front();
}

} // namespace

// The number starts at 2 because the plain _copy counts as the first: with Home_copy and
// Home_copy2 both in the list, a copy of Home becomes Home_copy3.
std::string MakeCopyName(const CSettingList& list, const std::string& source)
{
    std::string name = source + "_copy";
    for (int n = 2; list.FindByName(name); ++n)
        name = source + "_copy" + std::to_string(n);
    return name;
}

// Only builds and connects the controls. The rows are filled in OnInitDialog when the dialog is
// shown, so members such as m_pWatcher, m_pFrameHost and m_pMessages can be set in between.
CSettingListDlg::CSettingListDlg(CSettingList* pList, int* pOpenFlag, QWidget* parent)
    : QDialog(parent), m_pSettingList(pList), m_pOpenFlag(pOpenFlag)
{
    setWindowTitle(QString::fromUtf8("サーバの編集"));
    setObjectName(QStringLiteral("163"));
    auto* top = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    m_pList = MakeControl<QListWidget>(this, IDC_LIST);
    left->addWidget(m_pList, 1);
    auto* moves = new QHBoxLayout;
    m_pUp = MakeControl<QPushButton>(this, IDC_UP, "↑");
    m_pDown = MakeControl<QPushButton>(this, IDC_DOWN, "↓");
    moves->addWidget(m_pUp);
    moves->addWidget(m_pDown);
    left->addLayout(moves);
    auto* edits = new QGridLayout;
    auto* add = MakeControl<QPushButton>(this, IDC_NEW, "新規(&N)");
    m_pModify = MakeControl<QPushButton>(this, IDC_MODIFY, "変更(&M)");
    m_pDelete = MakeControl<QPushButton>(this, IDC_DELETE, "削除(&D)");
    m_pCopy = MakeControl<QPushButton>(this, IDC_COPY, "コピー(&P)");
    m_pExport = MakeControl<QPushButton>(this, IDC_EXPORT, "エクスポート(&E)");
    auto* import = MakeControl<QPushButton>(this, IDC_IMPORT, "インポート(&I)");
    edits->addWidget(add, 0, 0);
    edits->addWidget(m_pModify, 0, 1);
    edits->addWidget(m_pDelete, 1, 0);
    edits->addWidget(m_pCopy, 1, 1);
    edits->addWidget(m_pExport, 2, 0);
    edits->addWidget(import, 2, 1);
    left->addLayout(edits);
    top->addLayout(left);

    auto* right = new QVBoxLayout;
    auto* values = new QGridLayout;
    // Adds one label and read-only edit to the grid. The values here are only displayed; editing
    // goes through OnModify.
    auto field = [&](int row, int id, const char* label) {
        auto* edit = MakeControl<QLineEdit>(this, id);
        edit->setReadOnly(true);
        values->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
        values->addWidget(edit, row, 1);
        return edit;
    };
    m_pName = field(0, IDC_NAME, "設定名");
    m_pServer = field(1, IDC_SERVER, "サーバ名");
    m_pPort = field(2, IDC_PORT, "ポート番号");
    m_pNick = field(3, IDC_NICK, "ニックネーム");
    m_pPassword = field(4, IDC_PASSWORD, "サーバパスワード");
    m_pPassword->setEchoMode(QLineEdit::Password);
    right->addLayout(values);
    right->addWidget(new QLabel(QString::fromUtf8("自動Joinするチャンネル"), this));
    m_pChannels = MakeControl<QPlainTextEdit>(this, IDC_CHANNELS);
    m_pChannels->setReadOnly(true);
    right->addWidget(m_pChannels, 1);
    m_pAutoConnect = MakeControl<QLabel>(this, IDC_AUTOCONNECT);
    right->addWidget(m_pAutoConnect);
    auto* ends = new QHBoxLayout;
    m_pConnect = MakeControl<QPushButton>(this, IDOK, "接続(&C)");
    // Enter thus takes the path of a click on this button: OnOK, then OnDblclkList with its test
    // for a connected setting.
    m_pConnect->setDefault(true);
    auto* close = MakeControl<QPushButton>(this, IDCANCEL, "閉じる");
    ends->addStretch(1);
    ends->addWidget(m_pConnect);
    ends->addWidget(close);
    right->addLayout(ends);
    top->addLayout(right, 1);

    connect(m_pUp, &QPushButton::clicked, this, &CSettingListDlg::OnUp);
    connect(m_pDown, &QPushButton::clicked, this, &CSettingListDlg::OnDown);
    connect(add, &QPushButton::clicked, this, &CSettingListDlg::OnNew);
    connect(m_pModify, &QPushButton::clicked, this, &CSettingListDlg::OnModify);
    connect(m_pDelete, &QPushButton::clicked, this, &CSettingListDlg::OnDelete);
    connect(m_pCopy, &QPushButton::clicked, this, &CSettingListDlg::OnCopy);
    connect(m_pExport, &QPushButton::clicked, this, &CSettingListDlg::OnExport);
    connect(import, &QPushButton::clicked, this, &CSettingListDlg::OnImport);
    connect(m_pConnect, &QPushButton::clicked, this, &CSettingListDlg::OnOK);
    connect(close, &QPushButton::clicked, this, &CSettingListDlg::OnClose);
    connect(m_pList, &QListWidget::itemSelectionChanged, this, &CSettingListDlg::OnSelchangeList);
    connect(m_pList, &QListWidget::itemDoubleClicked, this, &CSettingListDlg::OnDblclkList);
}

CSettingListDlg::~CSettingListDlg() = default;

// Spontaneous show events come from the window system, for example when a minimized window is
// restored. Skipping them keeps the selection and position from being reset each time.
void CSettingListDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        OnInitDialog();
}

void CSettingListDlg::OnInitDialog()
{
    if (m_pOpenFlag)
        *m_pOpenFlag = 1;
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // Must be -1 before RefillList, which then also blanks the value fields and disables the
    // buttons that need a selection.
    m_nSelected = -1;
    RefillList();
    // First run: the wizard comes up over the list once the list is shown.
    if (m_pSettingList && m_pSettingList->IsEmpty()) {
        QPointer<CSettingListDlg> self(this);
        // A zero timer fires once control is back in the event loop, after this show event is
        // done. Visibility and emptiness are tested again there, since the dialog may have been
        // closed or the list filled in between.
        QTimer::singleShot(0, this, [self] {
            if (self && self->isVisible() && self->m_pSettingList->IsEmpty())
                self->OnNew();
        });
    }
}

// A loop that was cut short counts as a cancel, whatever code it carries, so the caller does not
// connect.
int CSettingListDlg::DoModal()
{
    const CLoopResult r = NestedLoop::ExecDialog(*this);
    return r.cut ? IDCANCEL : r.code;
}

// findChildren searches recursively, so a box parented to a child dialog is reached as well. The
// handlers waiting in those boxes resume later and rely on their own checks.
void CSettingListDlg::done(int r)
{
    for (QDialog* child : findChildren<QDialog*>())
        if (child->isVisible())
            child->reject();
    QDialog::done(r);
}

// Asks for the selected item, not the widget's current one, because Qt can have a current item
// that is not selected. Gives -1 when nothing is selected.
int CSettingListDlg::CurrentRow() const
{
    const QList<QListWidgetItem*> chosen = m_pList->selectedItems();
    return chosen.isEmpty() ? -1 : m_pList->row(chosen.front());
}

// Selects without emitting itemSelectionChanged, so the caller decides when OnSelchangeList runs
// and must call it itself.
void CSettingListDlg::SelectRow(int row)
{
    const QSignalBlocker block(m_pList);
    m_pList->setCurrentRow(row);
}

// Covers just the buttons that act on a selected setting; New, Import and Close stay usable with
// an empty list. OnSelchangeList refines the states for a given row.
void CSettingListDlg::EnableSelectionButtons(bool enable)
{
    for (QPushButton* b : {m_pModify, m_pDelete, m_pCopy, m_pConnect, m_pUp, m_pDown, m_pExport})
        b->setEnabled(enable);
}

void CSettingListDlg::FocusList()
{
    m_pList->setFocus();
}

void CSettingListDlg::RefillList()
{
    {
        // Without the blocker, clear() could run OnSelchangeList halfway through the rebuild and
        // overwrite m_nSelected.
        const QSignalBlocker block(m_pList);
        m_pList->clear();
        if (m_pSettingList)
            for (const CSetting* s : *m_pSettingList)
                m_pList->addItem(DlgQ(s->Name));
    }
    // A caller about to reselect a row leaves m_nSelected alone, so the old values stay up until
    // OnSelchangeList replaces them. A caller dropping the selection sets it to -1 first.
    if (m_nSelected == -1) {
        ShowValues(nullptr);
        EnableSelectionButtons(false);
    }
}

// Compares the rows with the settings by count and name, and keeps the selection when they still
// agree. On a difference the selection is dropped, since its row may now stand for another
// setting.
void CSettingListDlg::FollowList()
{
    bool same = m_pSettingList && m_pList->count() == m_pSettingList->GetCount();
    int row = 0;
    // Equal counts keep item() within range, and after the first mismatch the && stops further
    // lookups.
    if (same)
        for (const CSetting* s : *m_pSettingList)
            same = same && m_pList->item(row++)->text() == DlgQ(s->Name);
    if (same)
        return;
    m_nSelected = -1;
    RefillList();
}

// Null means no selection: the fields are emptied and the auto-connect label takes its neutral
// text.
void CSettingListDlg::ShowValues(const CSetting* s)
{
    if (!s) {
        for (QLineEdit* e : {m_pName, m_pServer, m_pPort, m_pNick, m_pPassword})
            e->clear();
        m_pChannels->clear();
        m_pAutoConnect->setText(DlgQ(LoadString(IDS_AUTO_CONNECT_EITHER)));
        return;
    }
    m_pName->setText(DlgQ(s->Name));
    m_pServer->setText(DlgQ(s->HostName));
    m_pPort->setText(QString::number(s->Port));
    m_pNick->setText(DlgQ(s->Nick));
    m_pPassword->setText(DlgQ(s->Password));
    // A copy, because ToDisplayChannelList rewrites the string it is given and the setting must
    // stay as it is. The CRLF between channels is then reduced to the single line feed used by the
    // Qt edit.
    std::string channels = s->AutoJoinChannel;
    s->ToDisplayChannelList(channels, "\r\n");
    QString shown = DlgQ(channels);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_pChannels->setPlainText(shown);
    m_pAutoConnect->setText(DlgQ(LoadString(s->AutoConnectOnBoot == 1 ? IDS_AUTO_CONNECT : IDS_NO_AUTO_CONNECT)));
}

// Brings m_nSelected, the value fields and the buttons in line with the selected row. It runs on
// the widget's signal and is called directly after SelectRow.
void CSettingListDlg::OnSelchangeList()
{
    m_nSelected = CurrentRow();
    if (!QApplication::focusWidget())
        FocusList();
    const CSetting* s = m_pSettingList ? m_pSettingList->GetAt(m_nSelected) : nullptr;
    // With no selection only the buttons change; the fields keep the values shown last.
    if (m_nSelected < 0 || !s) {
        EnableSelectionButtons(false);
        return;
    }
    ShowValues(s);
    // A connected setting can be neither connected again nor deleted, but it can still be
    // modified, copied, exported and moved.
    const bool idle = s->Connected == 0;
    m_pConnect->setEnabled(idle);
    m_pDelete->setEnabled(idle);
    m_pModify->setEnabled(true);
    m_pCopy->setEnabled(true);
    m_pExport->setEnabled(true);
    // With three settings, row 0 allows only Down (0 < 2), row 1 both, and row 2 only Up.
    m_pUp->setEnabled(m_nSelected > 0);
    m_pDown->setEnabled(m_nSelected < m_pSettingList->GetCount() - 1);
}

void CSettingListDlg::NoteAdded(CSetting* pSetting)
{
    if (m_pWatcher)
        m_pWatcher->OnSettingAdded(pSetting);
}

// The setting must already be in the list and be its last entry, because the last row is the one
// selected. Changed is set before SaveAll, and the watcher is told once the row exists and is
// selected.
void CSettingListDlg::AddAtEnd(CSetting* pSetting, bool bSave)
{
    RefillList();
    pSetting->Changed = 1;
    if (bSave)
        m_pSettingList->SaveAll();
    SelectRow(m_pList->count() - 1);
    NoteAdded(pSetting);
    OnSelchangeList();
}

// Runs the wizard on a fresh setting that starts from the first one in the list, if there is one.
// The unique_ptr deletes it unless the wizard finished and the list took it.
void CSettingListDlg::OnNew()
{
    if (!m_pSettingList)
        return;
    CPrefWizardSheetScript wizard(IDS_APP_TITLE, FALSE, m_pSettingList, this);
    wizard.SetMessageSink(m_pMessages);
    auto s = std::make_unique<CSetting>();
    if (!m_pSettingList->IsEmpty())
        s->CopyAsNew(m_pSettingList->GetAt(0));
    wizard.LoadFrom(s.get());
    // Controls made while the wizard is being shown would stay hidden: the first page makes its
    // own now.
    wizard.m_name.EnsureInitialized();
    CLoopScope scope;
    scope.Watch(kLoopOwner, this);
    const int result = wizard.RunAndAdd(s.get(), *m_pSettingList, [&scope] { return scope.IsGone(); });
    // Once added, the list owns it.
    CSetting* added = result == ID_WIZFINISH ? s.release() : nullptr;
    // Tested only after the release above: even with the dialog gone, a setting the list has taken
    // must not be deleted here. From here on the members may be used again.
    if (scope.IsGone())
        return;
    if (added) {
        // On disk at once: at first start it is the user's only setting.
        AddAtEnd(added, true);
        // AddAtEnd has just selected the new row, so OnConnect ends the dialog with that setting
        // chosen.
        if (wizard.IsConnectNowChecked()) {
            OnConnect();
            return;
        }
    }
    FocusList();
}

// Edits the selected setting on a property sheet of two pages. The IRC page writes to the setting
// only after OK and a passed check, while the other page's editors may store straight into it.
void CSettingListDlg::OnModify()
{
    m_nSelected = CurrentRow();
    CSetting* s = m_pSettingList ? m_pSettingList->GetAt(m_nSelected) : nullptr;
    if (!s)
        return;
    CPropertySheet sheet(IDS_APP_TITLE, this);
    CPrefIRC irc(m_pSettingList);
    CPrefOthers others;
    irc.m_nIndex = others.m_nIndex = m_nSelected;
    irc.m_bEditing = TRUE;
    others.m_pSettingList = m_pSettingList;
    others.m_pFrameHost = m_pFrameHost;
    sheet.AddPage(&irc);
    sheet.AddPage(&others);
    // The pages go before the sheet: its tabs must not ask a page that is being destroyed.
    struct CQuietTabs
    {
        QTabWidget* tabs;
        // Declared after the sheet and the pages, quiet is destroyed before them, so the tab
        // signals are already off when the pages go.
        ~CQuietTabs() { tabs->blockSignals(true); }
    } quiet{sheet.GetTabControl()};
    sheet.SetMessageSink(m_pMessages);
    sheet.SetTitle(s->Name);
    irc.LoadFrom(s);
    // Controls made while the sheet is being shown would stay hidden: the pages make theirs now.
    irc.EnsureInitialized();
    others.EnsureInitialized();
    // The setting may be deleted while the sheet or its check's box is up: the sheet then ends
    // and nothing is stored.
    CLoopScope scope;
    scope.Watch(kLoopSetting, s->Life()).Watch(kLoopOwner, this);
    const int result = sheet.DoModal();
    // What the tree's editors stored is in the setting already, whatever the result.
    if (!scope.IsGone()) {
        // The list may have changed while the sheet was up, so the index is looked up again before
        // Validate uses the page.
        irc.m_nIndex = m_pSettingList->IndexOf(s);
        // Validate can put up a box with its own loop, so the scope is asked once more before s is
        // written.
        if (result == IDOK && irc.Validate() && !scope.IsGone()) {
            irc.SaveTo(s);
            s->Changed = 1;
            RefillList();
            m_pSettingList->SaveAll();
            irc.m_bEditing = FALSE;
            SelectRow(m_pSettingList->IndexOf(s));
            OnSelchangeList();
        } else if (others.HasStored() && !scope.IsGone()) {
            // However the sheet was left, what the tree's editors stored cannot be taken back.
            m_pSettingList->SaveAll();
        }
    }
    // With the dialog gone no member may be touched. If only the setting is gone, the dialog lives
    // on and FollowList repairs the rows.
    if (scope.Gone() & kLoopOwner)
        return;
    if (scope.IsGone())
        FollowList();
    FocusList();
}

// Asks first, then tests again everything that may have changed while the question was up: the
// dialog, the setting and its connection.
void CSettingListDlg::OnDelete()
{
    const int row = CurrentRow();
    CSetting* s = m_pSettingList ? m_pSettingList->GetAt(row) : nullptr;
    if (!s)
        return;
    CLoopScope scope;
    scope.Watch(kLoopSetting, s->Life()).Watch(kLoopOwner, this);
    const int answer = PrefMessageBox(m_pMessages, this, IDS_ASK_DELETE, {DlgS(m_pList->item(row)->text())},
                                      MB_YESNO | MB_ICONEXCLAMATION);
    if (scope.Gone() & kLoopOwner)
        return;
    // Deleted elsewhere while the question was up: the rows no longer match the list.
    if (scope.IsGone()) {
        FollowList();
        return;
    }
    if (answer != IDYES)
        return;
    // Tested after the answer, because a connection may have started while the question was open.
    if (s->Connected) {
        PrefMessageBox(m_pMessages, this, IDS_CANNOT_DELETE);
        return;
    }
    // The frames and the watcher get the pointer while the setting is still alive; after Delete it
    // must not be used.
    if (m_pFrameHost)
        m_pFrameHost->ReplaceSettingInFrames(s);
    if (m_pWatcher)
        m_pWatcher->OnSettingRemoved(s);
    m_pSettingList->Delete(s);
    m_nSelected = -1;
    RefillList();
    for (CSetting* other : *m_pSettingList)
        other->Changed = 1;
    // Gone from the disk too: a kill before Close would bring it back.
    m_pSettingList->SaveAll();
    FocusList();
}

// Copies the selected setting under a free name and puts it through the IRC page's checks before
// adding it.
void CSettingListDlg::OnCopy()
{
    const CSetting* source = m_pSettingList ? m_pSettingList->GetAt(CurrentRow()) : nullptr;
    if (!source)
        return;
    auto copy = std::make_unique<CSetting>();
    copy->CopyFrom(source);
    copy->Server().CopyFrom(&source->Server());
    // Renamed before the check, which would otherwise find the source's own name already used.
    copy->Name = MakeCopyName(*m_pSettingList, source->Name);
    // The checks of the IRC page, as for a new setting.
    CPrefIRC check(m_pSettingList);
    check.SetMessageSink(m_pMessages);
    check.LoadFrom(copy.get());
    CLoopScope scope;
    scope.Watch(kLoopOwner, this);
    const BOOL valid = check.Validate();
    // Validate may have shown a box. From here on source is not used, so its deletion meanwhile
    // does no harm.
    if (scope.IsGone())
        return;
    // Released only after Add succeeded; a refused copy is still owned by the unique_ptr and
    // deleted on return.
    if (valid && m_pSettingList->Add(copy.get()))
        AddAtEnd(copy.release(), true);
    FocusList();
}

// Swaps the setting with the one above and lets the selection follow it: row 2 becomes row 1. The
// new order is not saved here but with the next SaveAll, such as the one in OnClose.
void CSettingListDlg::OnUp()
{
    const int row = CurrentRow();
    if (row < 0 || !m_pSettingList || row >= m_pSettingList->GetCount())
        return;
    if (row > 0) {
        auto it = std::next(m_pSettingList->Settings.begin(), row);
        std::iter_swap(it, std::prev(it));
    }
    const int now = row > 0 ? row - 1 : row;
    RefillList();
    SelectRow(now);
    OnSelchangeList();
    // At row 0 OnSelchangeList has disabled Up, so the focus goes to the list instead of a button
    // that cannot take it.
    if (now > 0)
        m_pUp->setFocus();
    else
        FocusList();
}

// The mirror of OnUp. With three settings, moving row 1 down gives row 2, the last one; Down is
// then disabled and the list gets the focus.
void CSettingListDlg::OnDown()
{
    const int row = CurrentRow();
    if (row < 0 || !m_pSettingList || row >= m_pSettingList->GetCount())
        return;
    const int last = m_pSettingList->GetCount() - 1;
    if (row < last) {
        auto it = std::next(m_pSettingList->Settings.begin(), row);
        std::iter_swap(it, std::next(it));
    }
    const int now = row < last ? row + 1 : row;
    RefillList();
    SelectRow(now);
    OnSelchangeList();
    if (now < last)
        m_pDown->setFocus();
    else
        FocusList();
}

// Ends the dialog without saving the list. m_nSelected is refreshed first because the caller reads
// it after DoModal returns 1.
void CSettingListDlg::OnConnect()
{
    m_nSelected = CurrentRow();
    done(m_nSelected >= 0 ? 1 : 0);
}

void CSettingListDlg::OnDblclkList()
{
    const CSetting* s = m_pSettingList ? m_pSettingList->GetAt(CurrentRow()) : nullptr;
    // A setting already connected is ignored and the dialog stays open. With no setting selected
    // the call goes through, and DoModal returns 0.
    if (!s || s->Connected == 0)
        OnConnect();
}

void CSettingListDlg::OnOK()
{
    OnDblclkList();
}

// reject() leads here too, so Escape saves the list just as the button does.
void CSettingListDlg::OnClose()
{
    if (m_pSettingList)
        m_pSettingList->SaveAll();
    done(IDCANCEL);
}

void CSettingListDlg::OnExport()
{
    const CSetting* s = m_pSettingList ? m_pSettingList->GetAt(CurrentRow()) : nullptr;
    if (!s)
        return;
    const std::string name = s->Name;
    std::string escaped;
    // A setting name may hold characters a file name cannot, so the suggested file name is built
    // from an escaped form.
    EscapeFileName(name, escaped);
    CLoopScope scope;
    scope.Watch(kLoopSetting, s->Life()).Watch(kLoopOwner, this);
    const QString path = AskSettingFile(this, true, LoadString(IDS_EXPORT_TITLE), DlgQ(escaped + ".vel"));
    if (scope.Gone() & kLoopOwner)
        return;
    if (scope.IsGone()) {
        FollowList();
        return;
    }
    if (path.isEmpty())
        return;
    // A failed write is not reported.
    s->WriteFile(DlgS(path));
    g_strLastSettingFolder = FolderOf(path);
}

// Reads a setting from a file under a name the list can take, asking for another as long as
// needed. Nothing enters the list until the name, the file and the confirmation are all dealt
// with.
void CSettingListDlg::OnImport()
{
    if (!m_pSettingList)
        return;
    CLoopScope scope;
    scope.Watch(kLoopOwner, this);
    const QString chosen = AskSettingFile(this, false, LoadString(IDS_SELECT_SETTING_FILE), QStringLiteral("*.vel"));
    if (scope.IsGone() || chosen.isEmpty())
        return;
    g_strLastSettingFolder = FolderOf(chosen);
    const std::string path = DlgS(chosen);
    // A file without a name in its IRC section yields an empty string and is refused at once.
    std::string name = GetPrivateProfileString("IRC", "Name", "", path);
    if (name.empty()) {
        PrefMessageBox(m_pMessages, this, IDS_BAD_NAME);
        return;
    }
    // A taken name asks whether to rename; one the store cannot hold says why and asks for another.
    while (const UINT problem = SettingNameProblem(m_pSettingList, name)) {
        if (problem == IDS_SETTING_NAME_USED) {
            const int answer = PrefMessageBox(m_pMessages, this, IDS_ASK_RENAME, {}, MB_YESNO | MB_ICONEXCLAMATION);
            if (scope.IsGone() || answer != IDYES)
                return;
        } else {
            PrefMessageBox(m_pMessages, this, problem, {name});
            if (scope.IsGone())
                return;
        }
        CInputBoxDlg box(this);
        box.m_strPrompt = LoadString(IDS_ASK_NEW_NAME);
        const int result = box.DoModal();
        // Cancelling or leaving the name empty gives up the import; any other name goes back to
        // the loop's test.
        if (scope.IsGone() || result != IDOK || box.m_strText.empty())
            return;
        name = box.m_strText;
    }
    auto* s = new CSetting;
    // Taken before ReadFile, so that the confirmation below can set the values of a fresh setting
    // against those the file brought.
    const CVelGuardedValues before = TakeGuardedValues(*s);
    if (!s->ReadFile(path, name)) {
        delete s;
        PrefMessageBox(m_pMessages, this, IDS_BAD_NAME);
        return;
    }
    ConfirmSettingFileValues(before, *s, this, m_pMessages);
    // The box ran its own event loop: the name may have been taken, or the dialog closed.
    if (scope.IsGone() || !m_pSettingList->Add(s)) {
        // The list did not take the setting, so it is still owned here. The reason is shown only
        // if the dialog still exists; a name without a problem of its own gets the general
        // message.
        delete s;
        if (!scope.IsGone()) {
            const UINT problem = SettingNameProblem(m_pSettingList, name);
            PrefMessageBox(m_pMessages, this, problem ? problem : IDS_BAD_NAME, {name});
        }
        return;
    }
    AddAtEnd(s, true);
}
