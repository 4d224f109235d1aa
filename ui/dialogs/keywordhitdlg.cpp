/*
 * Lets the user step through the document's recorded hits, the newest at the highest index.
 * DoModal calls OnInitDialog, which builds the text view and shows the newest hit, so m_pDoc must
 * be set before. ShowHit fills the view, sets which buttons work and reports the hit, and its
 * result tells OnOlder, OnNewer and OnDelete whether m_nIndex may move. The hits belong to the
 * document, so each is looked up by index when needed and no record pointer is kept.
 */
#include "ui/dialogs/keywordhitdlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "document/externalreport.h"
#include "platform/nestedloop.h"
#include "settings/setting.h"
#include "ui/dialogs/dialogutil.h"
#include "ui/text/richvelora.h"

namespace {
// Border and the control's own style bits.
constexpr DWORD kTextStyle = 0x800844;
} // namespace

void ShowHitContext(CRichVelora& text, const CHitRecord& hit)
{
    // Clears the last hit, then sets the flags before each append, so that just the hit line gets
    // RUN_BOLD.
    text.Clear();
    text.SetCurrentFlags(0);
    text.AppendText(hit.m_strBefore.c_str());
    text.SetCurrentFlags(RUN_BOLD);
    text.AppendText(hit.m_strHitLine.c_str());
    text.SetCurrentFlags(0);
    text.AppendText(hit.m_strAfter.c_str());
}

CKeywordHitDlg::CKeywordHitDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8("名前を呼ばれた文脈の確認"));
    setModal(true);
    auto* box = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QString::fromUtf8("発言日時:"), this));
    m_staticTime = MakeControl<QLabel>(this, IDC_HIT_TIME);
    m_staticWhere = MakeControl<QLabel>(this, IDC_HIT_WHERE);
    top->addWidget(m_staticTime, 1);
    top->addWidget(m_staticWhere, 1);
    box->addLayout(top);
    m_staticFrame = MakeControl<QWidget>(this, IDC_HIT_FRAME);
    m_staticFrame->setMinimumSize(420, 200);
    box->addWidget(m_staticFrame, 1);
    m_text = new CRichVelora(m_staticFrame);
    auto* buttons = new QHBoxLayout;
    m_btnOlder = MakeControl<QPushButton>(this, IDC_HIT_OLDER, "昔へ(&P)");
    m_btnNewer = MakeControl<QPushButton>(this, IDC_HIT_NEWER, "今へ(&N)");
    m_btnDelete = MakeControl<QPushButton>(this, IDC_HIT_DELETE, "削除(&D)");
    m_btnJump = MakeControl<QPushButton>(this, IDC_HIT_JUMP, "チャンネル移動(&J)");
    auto* mail = MakeControl<QPushButton>(this, IDC_HIT_MAIL, "メール(&M)...");
    m_btnClose = MakeControl<QPushButton>(this, IDOK, "閉じる");
    for (QPushButton* b : {m_btnOlder, m_btnNewer, m_btnDelete, m_btnJump, mail, m_btnClose})
        buttons->addWidget(b);
    box->addLayout(buttons);
    connect(m_btnOlder, &QPushButton::clicked, this, &CKeywordHitDlg::OnOlder);
    connect(m_btnNewer, &QPushButton::clicked, this, &CKeywordHitDlg::OnNewer);
    connect(m_btnDelete, &QPushButton::clicked, this, &CKeywordHitDlg::OnDelete);
    connect(m_btnJump, &QPushButton::clicked, this, &CKeywordHitDlg::OnJump);
    connect(mail, &QPushButton::clicked, this, &CKeywordHitDlg::OnMail);
    connect(m_btnClose, &QPushButton::clicked, this, [this] { done(IDOK); });
}

CKeywordHitDlg::~CKeywordHitDlg() = default;

int CKeywordHitDlg::DoModal()
{
    OnInitDialog();
    // The hits are the document's: the dialog ends with it.
    CLoopScope scope;
    // scope has to live until RunModalDialog returns, so that the watch covers the whole run.
    scope.Watch(kLoopDocument, m_pDoc.data());
    return RunModalDialog(*this);
}

void CKeywordHitDlg::reject()
{
    done(IDCANCEL);
}

void CKeywordHitDlg::OnInitDialog()
{
    // m_bInitialized stops a second run from creating the view and its layout again.
    if (!m_pDoc || !m_pDoc->GetMainFrame() || m_bInitialized)
        return;
    const CSetting* pSetting = m_pDoc->GetSettings();
    m_text->Create(kTextStyle, m_staticFrame->rect(), m_staticFrame, 0);
    auto* layout = new QVBoxLayout(m_staticFrame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text);
    m_text->show();
    if (pSetting) {
        m_font = FontFromLogFont(pSetting->Font);
        m_text->SetFont(&m_font);
    }
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const int count = m_pDoc->GetHitCount();
    // Five hits start at index 4; with none, index 0 makes ShowHit clear the view.
    m_nIndex = count > 0 ? count - 1 : 0;
    ShowHit(m_nIndex);
    // Comes after ShowHit, which may have focused the older button, so Enter closes a dialog just
    // opened.
    m_btnClose->setFocus();
    m_bInitialized = 1;
}

bool CKeywordHitDlg::ShowHit(int i)
{
    CHitRecord* hit = m_pDoc ? m_pDoc->GetHit(i) : nullptr;
    if (hit) {
        ShowHitContext(*m_text, *hit);
        // A copy is turned into the display name; the record keeps the stored one, which OnJump
        // needs.
        std::string where = hit->m_strWhere;
        if (const CSetting* s = m_pDoc->GetSettings())
            s->ToDisplayChannelName(where);
        m_staticWhere->setText(DlgQ(where));
        m_staticTime->setText(DlgQ(FormatTimeC(hit->m_time)));
        m_btnDelete->setEnabled(true);
        m_btnJump->setEnabled(true);
        // Focus moves to a button that still works. For a single hit this first focuses the older
        // button, then the branch for index 0 disables that and focuses close.
        if (m_pDoc->GetHit(i + 1)) {
            m_btnNewer->setEnabled(true);
        } else {
            m_btnNewer->setEnabled(false);
            m_btnOlder->setEnabled(true);
            m_btnOlder->setFocus();
        }
        if (i != 0) {
            m_btnOlder->setEnabled(true);
        } else {
            m_btnOlder->setEnabled(false);
            if (m_pDoc->GetHit(i + 1))
                m_btnNewer->setFocus();
            else
                m_btnClose->setFocus();
        }
        FireKeywordButton(*hit);
        return true;
    }
    // Without a hit at a nonzero index, such as a step past the end, the view stays as it is. At
    // index 0 it means an empty list, and everything is cleared.
    if (i != 0) {
        m_btnOlder->setEnabled(true);
        return false;
    }
    m_text->Clear();
    m_staticWhere->clear();
    m_staticTime->clear();
    m_btnOlder->setEnabled(false);
    m_btnDelete->setEnabled(false);
    m_btnJump->setEnabled(false);
    m_btnNewer->setEnabled(false);
    m_btnClose->setFocus();
    return false;
}

void CKeywordHitDlg::OnOlder()
{
    if (ShowHit(m_nIndex - 1))
        --m_nIndex;
}

void CKeywordHitDlg::OnNewer()
{
    if (ShowHit(m_nIndex + 1))
        ++m_nIndex;
}

void CKeywordHitDlg::OnDelete()
{
    if (!m_pDoc)
        return;
    m_pDoc->RemoveHit(m_nIndex);
    // The same index is tried first, now held by the next newer hit. With three hits and index 2,
    // nothing is left at 2, so index 1 is shown; after the sole hit goes, ShowHit(0) has cleared
    // the view and the index stays 0.
    if (!ShowHit(m_nIndex) && m_nIndex != 0)
        ShowHit(--m_nIndex);
}

void CKeywordHitDlg::OnJump()
{
    CHitRecord* hit = m_pDoc ? m_pDoc->GetHit(m_nIndex) : nullptr;
    if (!hit)
        return;
    // Copied first, so that joining does not depend on the record staying in the document's list.
    const std::string where = hit->m_strWhere;
    m_pDoc->JoinChannels(where, std::string());
    done(IDOK);
}

void CKeywordHitDlg::OnMail()
{
    if (m_pDoc && m_pDoc->GetSettings())
        m_pDoc->OpenUrlInBrowser("mailto:");
}

void CKeywordHitDlg::FireKeywordButton(const CHitRecord& hit)
{
    const CSetting* pSetting = m_pDoc && m_pDoc->GetMainFrame() ? m_pDoc->GetSettings() : nullptr;
    if (!pSetting)
        return;
    // Sent for each hit ShowHit displays, the first one included, with the stored channel name and
    // not the displayed one.
    m_pDoc->GetExternalReport().FireVeloraEvent(pSetting->Name, "KEYWORDBUTTON",
                                                CStringArray{hit.m_strWhere, hit.m_strWho, hit.m_strHitLine});
}
