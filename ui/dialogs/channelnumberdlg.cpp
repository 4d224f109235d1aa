/*
 * Lets the user reserve channels for numbered slots, with one button and one read-only field for
 * each. OnInitDialog shows every slot through ShowSlot, and OnSlotButton asks for a new name and
 * stores it. m_slots holds network names while the fields show display names, so names are
 * converted through m_pSetting on the way out and back. Without a setting they are used as they
 * are.
 */
#include "ui/dialogs/channelnumberdlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/nestedloop.h"
#include "platform/wintypes.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "res/textformat.h"
#include "settings/setting.h"
#include "ui/dialogs/dialogutil.h"
#include "ui/dialogs/keyworddlg.h"

namespace {
} // namespace

CChannelNumberDlg::CChannelNumberDlg(const std::string& captionSuffix, QWidget* parent)
    : QDialog(parent), m_strCaptionSuffix(captionSuffix)
{
    setWindowTitle(QString::fromUtf8("チャンネル番号予約"));
    setModal(true);
    auto* box = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Slots count from 1, and so do the control ids and m_slots, while m_edits and m_strSlotText
    // count from 0. Slot 1 is therefore m_slots[1] and m_edits[0].
    for (int i = 1; i <= kChannelNumberSlots; ++i) {
        auto* button = new QPushButton(QString::asprintf("%2d", i), this);
        button->setObjectName(QString::number(IDC_NUMBER_BUTTON + i));
        auto* edit = MakeControl<QLineEdit>(this, IDC_NUMBER_EDIT + i);
        edit->setReadOnly(true);
        m_edits[static_cast<std::size_t>(i - 1)] = edit;
        grid->addWidget(button, i - 1, 0);
        grid->addWidget(edit, i - 1, 1);
        // The number is captured by value, because i goes on changing after the connection is
        // made.
        connect(button, &QPushButton::clicked, this, [this, i] { OnSlotButton(i); });
    }
    box->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    auto* ok = MakeControl<QPushButton>(this, IDOK, "OK");
    auto* cancel = MakeControl<QPushButton>(this, IDCANCEL, "キャンセル");
    m_btnApplyAll = MakeControl<QPushButton>(this, IDC_NUMBER_APPLY_ALL, "すべての設定に適用");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(m_btnApplyAll);
    box->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { done(IDOK); });
    connect(cancel, &QPushButton::clicked, this, &CChannelNumberDlg::reject);
    connect(m_btnApplyAll, &QPushButton::clicked, this, &CChannelNumberDlg::OnApplyAll);
}

CChannelNumberDlg::~CChannelNumberDlg() = default;

void CChannelNumberDlg::OnInitDialog()
{
    if (!m_strCaptionSuffix.empty())
        setWindowTitle(QString::fromUtf8("チャンネル番号予約") + QStringLiteral(" - ") + DlgQ(m_strCaptionSuffix));
    for (int i = 1; i <= kChannelNumberSlots; ++i)
        ShowSlot(i);
    m_btnApplyAll->setVisible(m_bShowApplyAll != 0);
}

int CChannelNumberDlg::DoModal()
{
    OnInitDialog();
    // The slots are read through the setting's aliases while the dialog runs.
    CLoopScope scope;
    if (m_pSetting)
        scope.Watch(kLoopSetting, m_pSetting->Life());
    return RunModalDialog(*this);
}

void CChannelNumberDlg::reject()
{
    done(IDCANCEL);
}

// Redraws one slot from m_slots. A slot holding #room shows "-#room", or "-" and its alias if the
// setting has one; an empty slot shows nothing, not a lone dash.
void CChannelNumberDlg::ShowSlot(int i)
{
    if (i < 1 || i > kChannelNumberSlots)
        return;
    // A copy, as the conversion rewrites the string in place and m_slots must keep the network
    // name.
    std::string name = m_slots[static_cast<std::size_t>(i)];
    if (m_pSetting)
        m_pSetting->ToDisplayChannelName(name);
    std::string& text = m_strSlotText[static_cast<std::size_t>(i - 1)];
    text = name.empty() ? std::string() : "-" + name;
    m_edits[static_cast<std::size_t>(i - 1)]->setText(DlgQ(text));
}

void CChannelNumberDlg::OnSlotButton(int i)
{
    if (i < 1 || i > kChannelNumberSlots)
        return;
    std::string name = m_slots[static_cast<std::size_t>(i)];
    if (m_pSetting)
        m_pSetting->ToDisplayChannelName(name);
    // The question runs a loop of its own, in which the setting may go away. The watch starts
    // before it and is asked after it, so a vanished setting is not used and the answer is
    // dropped.
    CLoopScope scope;
    if (m_pSetting)
        scope.Watch(kLoopSetting, m_pSetting->Life());
    if (!AskTextLine(this, FormatString(IDS_ASK_SLOT, {std::to_string(i)}), name) || scope.IsGone())
        return;
    // Turns a typed alias back into the network name before it is stored. An empty answer skips
    // this and clears the slot.
    if (m_pSetting && !name.empty())
        m_pSetting->ResolveChannelAlias(name);
    m_slots[static_cast<std::size_t>(i)] = name;
    ShowSlot(i);
}

void CChannelNumberDlg::OnApplyAll()
{
    if (!m_bShowApplyAll)
        return;
    done(IDC_APPLY_ALL);
}
