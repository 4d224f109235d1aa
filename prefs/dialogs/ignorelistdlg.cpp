/*
 * Edits a private copy of a setting's ignore masks in a modal list dialog. The sheet copies the
 * masks in, runs the dialog, and writes the edited list out when StoreInto is called. m_list and
 * the list widget hold the same masks in the same order, so one row number indexes both, and a
 * change to one must be made to the other. Cancelling does not roll m_list back, so the caller has
 * to go by DoModal's result before storing.
 */
#include "prefs/dialogs/ignorelistdlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <iterator>

#include "platform/nestedloop.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "script/interp/scripttext.h"
#include "settings/setting.h"
#include "settings/strutil.h"
#include "ui/dialogs/dialogutil.h"

// "nick" becomes "nick!*@*", while "nick!*@host" keeps its form. The duplicate checks compare this
// result and not the typed text, so "nick" and "nick!*@*" count as one mask.
std::string NormalizeIgnoreMask(const std::string& text)
{
    std::string mask = TrimScriptText(text);
    if (MbFind(mask, "!") == std::string::npos)
        mask += "!*@*";
    return mask;
}

CIgnoreListDlg::CIgnoreListDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8("無視リストの編集"));
    setModal(true);
    auto* box = new QVBoxLayout(this);
    auto* label = new QLabel(QString::fromUtf8("無視する人リスト(&L)"), this);
    m_pList = MakeControl<QListWidget>(this, IDC_LIST);
    label->setBuddy(m_pList);
    box->addWidget(label);
    auto* row = new QHBoxLayout;
    row->addWidget(m_pList, 1);
    auto* side = new QVBoxLayout;
    auto* add = MakeControl<QPushButton>(this, IDC_ADD, "追加(&A)");
    m_pEdit = MakeControl<QPushButton>(this, IDC_EDIT, "編集(&E)");
    m_pDelete = MakeControl<QPushButton>(this, IDC_DELETE, "削除(&D)");
    side->addWidget(add);
    side->addWidget(m_pEdit);
    side->addWidget(m_pDelete);
    side->addStretch(1);
    row->addLayout(side);
    box->addLayout(row);
    auto* buttons = new QHBoxLayout;
    m_pApplyAll = MakeControl<QPushButton>(this, IDC_APPLY_ALL, "すべての設定に適用");
    auto* ok = MakeControl<QPushButton>(this, IDOK, "OK");
    auto* cancel = MakeControl<QPushButton>(this, IDCANCEL, "キャンセル");
    ok->setDefault(true);
    buttons->addWidget(m_pApplyAll);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    box->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, &CIgnoreListDlg::OnAdd);
    connect(m_pEdit, &QPushButton::clicked, this, &CIgnoreListDlg::OnEdit);
    connect(m_pDelete, &QPushButton::clicked, this, &CIgnoreListDlg::OnDelete);
    connect(m_pApplyAll, &QPushButton::clicked, this, &CIgnoreListDlg::OnApplyAll);
    // The button's id is the dialog's result code, which DoModal passes on unchanged. Cancel goes
    // through the overridden reject(), as Escape does, and so ends with IDCANCEL rather than
    // QDialog::Rejected.
    connect(ok, &QPushButton::clicked, this, [this] { done(IDOK); });
    connect(cancel, &QPushButton::clicked, this, &CIgnoreListDlg::reject);
    connect(m_pList, &QListWidget::itemDoubleClicked, this, &CIgnoreListDlg::OnEdit);
    connect(m_pList, &QListWidget::itemSelectionChanged, this, &CIgnoreListDlg::UpdateButtons);
}

// The rows, title and button visibility are set up here from the members, so the caller must fill
// those before the call.
int CIgnoreListDlg::DoModal()
{
    OnInitDialog();
    const CLoopResult r = NestedLoop::ExecDialog(*this);
    // Cut short, or closed some way that is not one of its buttons: cancelled.
    return r.cut || r.code == QDialog::Rejected ? IDCANCEL : r.code;
}

void CIgnoreListDlg::OnInitDialog()
{
    if (!m_strTitle.empty())
        setWindowTitle(DlgQ(m_strTitle));
    // Cleared first, so a second run does not append to the rows of the one before.
    m_pList->clear();
    for (const std::string& mask : m_list)
        m_pList->addItem(DlgQ(mask));
    m_pApplyAll->setVisible(m_bShowApplyAll != 0);
    UpdateButtons();
}

// Goes by the selection, because a Qt list can have a current item that is not selected. Gives -1
// when nothing is selected.
int CIgnoreListDlg::CurrentRow() const
{
    const QList<QListWidgetItem*> chosen = m_pList->selectedItems();
    return chosen.isEmpty() ? -1 : m_pList->row(chosen.front());
}

void CIgnoreListDlg::UpdateButtons()
{
    const bool any = CurrentRow() >= 0;
    // The focus moves before the buttons are disabled; otherwise Qt would pass it from a disabled
    // button to the next widget in the tab order.
    if (!any)
        m_pList->setFocus();
    m_pEdit->setEnabled(any);
    m_pDelete->setEnabled(any);
}

void CIgnoreListDlg::OnAdd()
{
    std::string text;
    // The question box runs its own event loop, in which this dialog may be destroyed. The guarded
    // pointer is then null and no member may be touched.
    QPointer<CIgnoreListDlg> self(this);
    const bool ok = AskTextLine(this, LoadString(IDS_ASK_IGNORE), text);
    if (!self)
        return;
    if (ok) {
        const std::string mask = NormalizeIgnoreMask(text);
        // A mask already listed is dropped without a message, unlike in OnEdit.
        if (FindStringNoCase(mask, m_list) < 0) {
            m_list.push_back(mask);
            m_pList->addItem(DlgQ(mask));
        }
    }
    UpdateButtons();
}

void CIgnoreListDlg::OnEdit()
{
    const int row = CurrentRow();
    // A row of -1 means nothing is selected; the upper bound protects the std::next below from
    // running past the end.
    if (row < 0 || row >= static_cast<int>(m_list.size())) {
        UpdateButtons();
        return;
    }
    std::string text = *std::next(m_list.begin(), row);
    QPointer<CIgnoreListDlg> self(this);
    const bool ok = AskTextLine(this, LoadString(IDS_ASK_IGNORE), text);
    if (!self)
        return;
    // The row is looked up again: the list may only change through this dialog, but the box
    // ran a loop of its own.
    if (ok && row < static_cast<int>(m_list.size())) {
        const std::string mask = NormalizeIgnoreMask(text);
        // The edited row itself is left out of the search, so changing just the case, "Nick!*@*"
        // to "nick!*@*", is accepted.
        if (FindStringNoCaseExcept(mask, m_list, row) < 0) {
            *std::next(m_list.begin(), row) = mask;
            m_pList->item(row)->setText(DlgQ(mask));
        } else {
            // The message box is another nested loop, hence the second check of self after it.
            ShowDialogMessage(this, LoadString(IDS_ALREADY_IGNORED));
            if (!self)
                return;
        }
    }
    UpdateButtons();
}

void CIgnoreListDlg::OnDelete()
{
    const int row = CurrentRow();
    if (row >= 0 && row < static_cast<int>(m_list.size())) {
        m_list.erase(std::next(m_list.begin(), row));
        // takeItem detaches the row and hands its ownership to the caller, so it has to be deleted
        // here.
        delete m_pList->takeItem(row);
    }
    UpdateButtons();
}

void CIgnoreListDlg::OnApplyAll()
{
    // Keeps this result from being returned when the caller has hidden the button.
    if (m_bShowApplyAll)
        done(IDC_APPLY_ALL);
}

void CIgnoreListSheet::LoadFrom(const CSetting& setting)
{
    m_dlg.m_list = setting.IgnoreMasks;
    // Remembers the life of the source setting, so that DoModal can tell when it was deleted.
    m_loaded = CLifeRef(setting.Life());
}

int CIgnoreListSheet::DoModal(const std::string& title)
{
    m_dlg.m_strTitle = title;
    CLoopScope scope;
    scope.Watch(kLoopSetting, m_loaded);
    const int result = m_dlg.DoModal();
    // A deleted setting overrides the button pressed: even OK comes back as IDCANCEL, and the
    // caller does not store masks of a setting that is gone.
    return scope.IsGone() ? IDCANCEL : result;
}

void CIgnoreListSheet::StoreInto(CSetting& setting) const
{
    setting.IgnoreMasks = m_dlg.m_list;
}
