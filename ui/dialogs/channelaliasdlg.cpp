/*
 * Edits pairs of channel and alias, together with a default mask, on copies taken from a setting.
 * LoadSettings takes the copies, DoModal fills the widgets and runs the dialog, and SaveSettings
 * writes the copies back; the setting is not touched in between. The pairs are held in two
 * parallel lists, m_channels and m_aliases, whose index is also the row in the list widget, so
 * each edit has to change all three alike. The result of DoModal tells OK, cancel and apply-to-all
 * apart.
 */
#include "ui/dialogs/channelaliasdlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <iterator>

#include "res/stringids.h"
#include "res/stringtable.h"
#include "res/textformat.h"
#include "settings/setting.h"
#include "settings/strutil.h"
#include "ui/dialogs/dialogutil.h"
#include "ui/dialogs/keyworddlg.h"

namespace {

// Whether the list holds the name (IRC case mapping) at another index than except.
bool HoldsOther(const CStringList& list, const std::string& name, int except)
{
    // Counted by hand because the loop runs over the entries and the exception is given as an
    // index.
    int i = 0;
    for (const std::string& entry : list) {
        if (i != except && IrcCompareNoCase(entry, name) == 0)
            return true;
        ++i;
    }
    return false;
}

// The one place that lays out a row, so that filling, adding and changing give the same text.
QString AliasLine(const std::string& channel, const std::string& alias)
{
    return DlgQ(FormatString(IDS_ALIAS_LINE, {channel, alias}));
}

} // namespace

CChannelAliasDlg::CChannelAliasDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8("チャンネルエイリアス設定"));
    setModal(true);
    auto* box = new QVBoxLayout(this);
    m_list = MakeControl<QListWidget>(this, IDC_ALIAS_LIST);
    box->addWidget(m_list);
    auto* row = new QHBoxLayout;
    auto* add = MakeControl<QPushButton>(this, IDC_ALIAS_ADD, "追加(&A)");
    m_btnChange = MakeControl<QPushButton>(this, IDC_ALIAS_CHANGE, "変更(&E)");
    m_btnDelete = MakeControl<QPushButton>(this, IDC_ALIAS_DELETE, "削除(&D)");
    row->addWidget(add);
    row->addWidget(m_btnChange);
    row->addWidget(m_btnDelete);
    box->addLayout(row);
    auto* maskRow = new QHBoxLayout;
    auto* label = new QLabel(QString::fromUtf8("デフォルトマスク(&M)："), this);
    m_editMask = MakeControl<QLineEdit>(this, IDC_ALIAS_MASK);
    label->setBuddy(m_editMask);
    maskRow->addWidget(label);
    maskRow->addWidget(m_editMask);
    box->addLayout(maskRow);
    auto* buttons = new QHBoxLayout;
    auto* ok = MakeControl<QPushButton>(this, IDOK, "OK");
    auto* cancel = MakeControl<QPushButton>(this, IDCANCEL, "キャンセル");
    m_btnApplyAll = MakeControl<QPushButton>(this, IDC_APPLY_ALL, "すべての設定に適用");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(m_btnApplyAll);
    box->addLayout(buttons);
    // The mask is taken from the edit only here and in OnApplyAll, so cancelling leaves
    // m_strDefaultMask as loaded. The pairs differ: they change as soon as a question is answered.
    connect(ok, &QPushButton::clicked, this, [this] {
        m_strDefaultMask = DlgS(m_editMask->text());
        done(IDOK);
    });
    connect(cancel, &QPushButton::clicked, this, &CChannelAliasDlg::reject);
    connect(m_btnApplyAll, &QPushButton::clicked, this, &CChannelAliasDlg::OnApplyAll);
    connect(add, &QPushButton::clicked, this, &CChannelAliasDlg::OnAdd);
    connect(m_btnChange, &QPushButton::clicked, this, &CChannelAliasDlg::OnChange);
    connect(m_btnDelete, &QPushButton::clicked, this, &CChannelAliasDlg::OnDelete);
    // A double click on a row does the same as the change button.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CChannelAliasDlg::OnChange);
    connect(m_list, &QListWidget::currentRowChanged, this, &CChannelAliasDlg::UpdateButtons);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CChannelAliasDlg::UpdateButtons);
}

CChannelAliasDlg::~CChannelAliasDlg() = default;

// Copies the values, so edits stay in the dialog until SaveSettings. A null setting leaves the
// members as they are.
void CChannelAliasDlg::LoadSettings(const CSetting* pSetting)
{
    if (!pSetting)
        return;
    m_strDefaultMask = pSetting->DefaultMask;
    m_aliases = pSetting->HostChannel;
    m_channels = pSetting->NetworkChannel;
}

void CChannelAliasDlg::SaveSettings(CSetting* pSetting) const
{
    if (!pSetting)
        return;
    // The auto-join list is stored under display names, so it must be turned into network names
    // while the setting still has the old aliases. If alias "a" for a channel becomes "b", "a" is
    // resolved here and written back as "b" below; with the new lists already in place, "a" would
    // no longer be found.
    pSetting->ResolveChannelAliasList(pSetting->AutoJoinChannel, "\r\n");
    pSetting->DefaultMask = m_strDefaultMask;
    pSetting->HostChannel = m_aliases;
    pSetting->NetworkChannel = m_channels;
    // Runs after the new lists are stored, as it looks the aliases up in them.
    pSetting->ToDisplayChannelList(pSetting->AutoJoinChannel, "\r\n");
}

// Brings the widgets in line with the members. It clears the list first, so a repeated DoModal
// does not double the rows.
void CChannelAliasDlg::OnInitDialog()
{
    if (!m_strCaption.empty())
        setWindowTitle(DlgQ(m_strCaption));
    m_editMask->setText(DlgQ(m_strDefaultMask));
    m_list->clear();
    auto channel = m_channels.begin();
    for (auto alias = m_aliases.begin(); alias != m_aliases.end(); ++alias) {
        // The lists may differ in length: an alias without a channel gets an empty name, and
        // surplus channels get no row.
        const std::string name = channel != m_channels.end() ? *channel++ : std::string();
        m_list->addItem(AliasLine(name, *alias));
    }
    m_btnApplyAll->setVisible(m_bShowApplyAll != 0);
    UpdateButtons();
}

int CChannelAliasDlg::DoModal()
{
    OnInitDialog();
    return RunModalDialog(*this);
}

// Qt sends Escape and the close box through reject(). Ending with IDCANCEL instead of Qt's own
// code gives callers one value for every way of cancelling.
void CChannelAliasDlg::reject()
{
    done(IDCANCEL);
}

void CChannelAliasDlg::UpdateButtons()
{
    // A row can be current without being selected, so both are checked before the buttons are
    // enabled.
    const bool selected = m_list->currentRow() >= 0 && m_list->currentItem() && m_list->currentItem()->isSelected();
    // Moves the focus to the list before the buttons are disabled, as one of them may hold it.
    // Before the dialog is shown there is no focus to move.
    if (!selected && isVisible())
        m_list->setFocus();
    m_btnChange->setEnabled(selected);
    m_btnDelete->setEnabled(selected);
}

// Asks for the channel until it is neither empty nor taken, then for the alias in the same way.
// The entry at index is left out of the comparison, so an unchanged name is accepted; -1 matches
// no entry, so a new pair is compared with all of them. The strings passed in are the first
// suggestions, and after a refusal the last answer is offered again. They may have changed even
// when the result is false.
bool CChannelAliasDlg::AskPair(int index, std::string& channel, std::string& alias)
{
    for (;;) {
        if (!AskTextLine(this, LoadString(IDS_ASK_CHANNEL), channel))
            return false;
        if (channel.empty())
            continue;
        if (HoldsOther(m_channels, channel, index)) {
            ShowDialogMessage(this, LoadString(IDS_CHANNEL_EXISTS));
            continue;
        }
        break;
    }
    for (;;) {
        if (!AskTextLine(this, LoadString(IDS_ASK_ALIAS), alias))
            return false;
        if (alias.empty())
            continue;
        if (HoldsOther(m_aliases, alias, index)) {
            ShowDialogMessage(this, LoadString(IDS_ALIAS_IN_USE));
            continue;
        }
        return true;
    }
}

void CChannelAliasDlg::OnAdd()
{
    std::string channel, alias;
    if (!AskPair(-1, channel, alias))
        return;
    m_aliases.push_back(alias);
    m_channels.push_back(channel);
    m_list->addItem(AliasLine(channel, alias));
    UpdateButtons();
}

void CChannelAliasDlg::OnChange()
{
    const int index = m_list->currentRow();
    if (index < 0 || index >= static_cast<int>(m_aliases.size()) || index >= static_cast<int>(m_channels.size()))
        return;
    // Works on copies, so cancelling the second question does not leave half a change in the
    // lists.
    std::string newChannel = *std::next(m_channels.begin(), index);
    std::string newAlias = *std::next(m_aliases.begin(), index);
    // The questions run loops of their own: the entry is found again after them.
    if (!AskPair(index, newChannel, newAlias) || index >= static_cast<int>(m_aliases.size()) ||
        index >= static_cast<int>(m_channels.size()))
        return;
    *std::next(m_aliases.begin(), index) = newAlias;
    *std::next(m_channels.begin(), index) = newChannel;
    if (QListWidgetItem* item = m_list->item(index))
        item->setText(AliasLine(newChannel, newAlias));
    UpdateButtons();
}

void CChannelAliasDlg::OnDelete()
{
    const int index = m_list->currentRow();
    if (index < 0)
        return;
    // Each list is checked for itself, because they may differ in length.
    if (index < static_cast<int>(m_aliases.size()))
        m_aliases.erase(std::next(m_aliases.begin(), index));
    if (index < static_cast<int>(m_channels.size()))
        m_channels.erase(std::next(m_channels.begin(), index));
    // takeItem gives the item to the caller, so it has to be deleted here.
    delete m_list->takeItem(index);
    // Drops the selection, so that pressing delete twice does not remove the neighbouring entry
    // too.
    m_list->setCurrentRow(-1);
    UpdateButtons();
}

void CChannelAliasDlg::OnApplyAll()
{
    // The button is hidden in this case, and the check keeps a direct call from ending the dialog
    // with that result.
    if (!m_bShowApplyAll)
        return;
    m_strDefaultMask = DlgS(m_editMask->text());
    done(IDC_APPLY_ALL);
}
