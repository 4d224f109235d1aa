/*
 * Lists the URLs caught by a document, newest first, and shows for the chosen one its time and the
 * lines it came from. The document owns the entries; the list holds only their texts, and
 * DocIndexOf turns a row into a document index through m_nCount, which therefore has to follow
 * each removal. OnInitDialog fills the list once, OnSelChange then keeps the buttons and the
 * context in step with the selection, and the button handlers work on the row ChosenPosition
 * gives, except OnDelete, which takes all selected rows, and OnSave. m_pDoc has to be set before
 * DoModal.
 */
#include "ui/dialogs/urllistdlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/nestedloop.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "res/textformat.h"
#include "settings/setting.h"
#include "ui/dialogs/dialogutil.h"
#include "ui/dialogs/keywordhitdlg.h"
#include "ui/text/richvelora.h"

namespace {
constexpr DWORD kTextStyle = 0x800844;
} // namespace

CUrlListDlg::CUrlListDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8("URLの閲覧"));
    setModal(true);
    auto* box = new QVBoxLayout(this);
    auto* label = new QLabel(QString::fromUtf8("URL(&U)"), this);
    m_list = MakeControl<QListWidget>(this, IDC_URL_LIST);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    label->setBuddy(m_list);
    box->addWidget(label);
    box->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    m_btnView = MakeControl<QPushButton>(this, IDC_URL_VIEW, "閲覧(&V)");
    m_btnDelete = MakeControl<QPushButton>(this, IDC_URL_DELETE, "削除(&D)");
    m_btnEdit = MakeControl<QPushButton>(this, IDC_URL_EDIT, "URLの修正(&E)...");
    m_btnSave = MakeControl<QPushButton>(this, IDC_URL_SAVE, "保存(&S)...");
    auto* close = MakeControl<QPushButton>(this, IDOK, "閉じる");
    for (QPushButton* b : {m_btnView, m_btnDelete, m_btnEdit, m_btnSave, close})
        buttons->addWidget(b);
    box->addLayout(buttons);
    auto* context = new QHBoxLayout;
    m_strContextLabel = LoadString(IDS_CONTEXT);
    m_labelContext = MakeControl<QLabel>(this, IDC_URL_CONTEXT);
    m_labelContext->setText(DlgQ(m_strContextLabel));
    m_staticTime = MakeControl<QLabel>(this, IDC_URL_TIME);
    context->addWidget(m_labelContext, 1);
    context->addWidget(m_staticTime, 1);
    box->addLayout(context);
    m_staticFrame = MakeControl<QWidget>(this, IDC_URL_FRAME);
    m_staticFrame->setMinimumSize(420, 160);
    box->addWidget(m_staticFrame, 1);
    m_text = new CRichVelora(m_staticFrame);
    // Both signals are needed: ChosenPosition depends on the selection and on the current row, and
    // either can change without the other.
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CUrlListDlg::OnSelChange);
    connect(m_list, &QListWidget::currentRowChanged, this, &CUrlListDlg::OnSelChange);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CUrlListDlg::OnView);
    connect(m_btnView, &QPushButton::clicked, this, &CUrlListDlg::OnView);
    connect(m_btnDelete, &QPushButton::clicked, this, &CUrlListDlg::OnDelete);
    connect(m_btnEdit, &QPushButton::clicked, this, &CUrlListDlg::OnEdit);
    connect(m_btnSave, &QPushButton::clicked, this, &CUrlListDlg::OnSave);
    // The button ends with IDOK, while Escape and the window's close button go through reject and
    // end with IDCANCEL.
    connect(close, &QPushButton::clicked, this, [this] { done(IDOK); });
}

CUrlListDlg::~CUrlListDlg() = default;

int CUrlListDlg::DoModal()
{
    OnInitDialog();
    // The handlers read the document's entries and the setting's aliases.
    CLoopScope scope;
    scope.Watch(kLoopDocument, m_pDoc.data());
    if (m_pSetting)
        scope.Watch(kLoopSetting, m_pSetting->Life());
    return RunModalDialog(*this);
}

void CUrlListDlg::reject()
{
    done(IDCANCEL);
}

void CUrlListDlg::SetContextLabel(const std::string& text)
{
    m_strContextLabel = text;
    m_labelContext->setText(DlgQ(text));
}

// Without a document or its main frame nothing is done and m_bInitialized stays 0, so a later call
// can still fill the list. After a completed run further calls return at once, which keeps the
// rows from being added twice.
void CUrlListDlg::OnInitDialog()
{
    if (!m_pDoc || !m_pDoc->GetMainFrame() || m_bInitialized)
        return;
    if (const CSetting* pSetting = m_pSetting ? m_pSetting : m_pDoc->GetSettings()) {
        m_font = FontFromLogFont(pSetting->Font);
        m_list->setFont(m_font);
        // The text control gets its window here rather than in the constructor; the layout then
        // keeps it as large as the frame.
        m_text->Create(kTextStyle, m_staticFrame->rect(), m_staticFrame, 0);
        auto* layout = new QVBoxLayout(m_staticFrame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_text);
        m_text->show();
        m_text->SetFont(&m_font);
        m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_btnView->setEnabled(false);
        m_btnDelete->setEnabled(false);
        m_btnEdit->setEnabled(false);
    }
    m_nCount = 0;
    // The document keeps its newest entry last, so counting down puts it in row 0. With 5 entries
    // row 0 is index 4 and row 4 is index 0.
    for (int i = m_pDoc->GetUrlCount() - 1; i >= 0; --i) {
        const std::string url = m_pDoc->GetUrlText(i);
        if (url.empty())
            break;
        m_list->addItem(DlgQ(url));
    }
    // Positions count from the newest entry, whatever stopped the fill.
    m_nCount = m_pDoc->GetUrlCount();
    if (m_pDoc->GetUrlCount() == 0)
        m_btnSave->setEnabled(false);
    m_bInitialized = 1;
}

// In an extended selection the current row can be unselected, for instance after a Ctrl+click on
// it, hence the second search from the top.
int CUrlListDlg::ChosenPosition() const
{
    const int current = m_list->currentRow();
    if (current >= 0 && m_list->item(current) && m_list->item(current)->isSelected())
        return current;
    for (int k = 0; k < m_list->count(); ++k)
        if (m_list->item(k)->isSelected())
            return k;
    return -1;
}

void CUrlListDlg::OnSelChange()
{
    const int k = ChosenPosition();
    CUrlEntry* entry = k >= 0 && m_pDoc ? m_pDoc->GetUrlEntry(DocIndexOf(k)) : nullptr;
    // The context text and its label stay as they are here; OnDelete resets them itself.
    if (!entry) {
        m_btnView->setEnabled(false);
        m_btnDelete->setEnabled(false);
        m_btnEdit->setEnabled(false);
        m_staticTime->clear();
        return;
    }
    m_staticTime->setText(DlgQ(FormatTimeC(entry->m_time)));
    m_btnView->setEnabled(true);
    m_btnDelete->setEnabled(true);
    m_btnEdit->setEnabled(true);
    ShowHitContext(*m_text, entry->m_hit);
    // A copy, so that the display name does not end up in the document's entry.
    std::string where = entry->m_hit.m_strWhere;
    if (m_pSetting)
        m_pSetting->ToDisplayChannelName(where);
    SetContextLabel(FormatString(IDS_CONTEXT_OF, {where}));
}

void CUrlListDlg::OnView()
{
    const int k = ChosenPosition();
    if (k < 0 || !m_pDoc)
        return;
    const std::string url = m_pDoc->GetUrlText(DocIndexOf(k));
    if (!url.empty())
        m_pDoc->OpenUrlInBrowser(url);
}

void CUrlListDlg::OnDelete()
{
    if (!m_pDoc)
        return;
    // From the bottom up, so the positions above stay where they were.
    for (int k = m_list->count() - 1; k >= 0; --k) {
        if (!m_list->item(k)->isSelected())
            continue;
        // The index has to be worked out before m_nCount drops. With 5 entries and rows 1 and 3
        // selected, row 3 gives 5 - 1 - 3 = 1; after that removal row 1 gives 4 - 1 - 1 = 2, which
        // is where the former index 3 has moved.
        const int index = DocIndexOf(k);
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete m_list->takeItem(k);
        m_text->Clear();
        m_pDoc->RemoveUrl(index);
        --m_nCount;
        SetContextLabel(LoadString(IDS_CONTEXT));
        // m_pDoc is a QPointer and turns null if the document is destroyed, so it is tested after
        // each removal before it is used again.
        if (!m_pDoc)
            return;
    }
    if (m_pDoc->GetUrlCount() == 0)
        m_btnSave->setEnabled(false);
    // Brings the buttons, time and context in line with the rows that are left.
    OnSelChange();
}

void CUrlListDlg::OnEdit()
{
    const int k = ChosenPosition();
    CUrlEntry* entry = k >= 0 && m_pDoc ? m_pDoc->GetUrlEntry(DocIndexOf(k)) : nullptr;
    if (!entry)
        return;
    // The question works on a copy, so the entry changes only after it was accepted and the
    // document is known to be still there.
    std::string url = entry->m_strUrl;
    CLoopScope scope;
    scope.Watch(kLoopDocument, m_pDoc.data());
    if (!AskTextLine(this, url, url) || scope.IsGone() || !m_pDoc)
        return;
    // The question ran its own event loop: look the entry up again.
    entry = m_pDoc->GetUrlEntry(DocIndexOf(k));
    if (!entry)
        return;
    // The entry and the row each hold the text, so both are updated.
    entry->m_strUrl = url;
    if (QListWidgetItem* item = m_list->item(k))
        item->setText(DlgQ(url));
}

void CUrlListDlg::OnSave()
{
    if (m_pDoc)
        m_pDoc->SaveUrlLog(TRUE);
}
