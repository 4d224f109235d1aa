/*
 * Runs a tabbed dialog whose pages can refuse to be left. DoModal activates the start page and
 * runs the loop; a tab change asks the old page through OnKillActive before the new one gets
 * OnSetActive. OK, Cancel, Escape and closing the window all end in EndDialog, which keeps the
 * result. m_nCurrent is the page the sheet regards as active, and m_bSwitching marks tab changes
 * made by the sheet itself. Nothing is stored on OK: the caller does that with SavePagesTo.
 */
#include "prefs/sheet/propertysheet.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/nestedloop.h"
#include "platform/sjis.h"
#include "prefs/sheet/prefpage.h"
#include "res/stringtable.h"

// The start page is only noted, as no page exists yet; its range is checked when the sheet runs. A
// caption id of 0 leaves the title unset.
CPropertySheet::CPropertySheet(UINT nIDCaption, QWidget* parent, UINT iSelectPage)
    : QDialog(parent), m_nStartPage(static_cast<int>(iSelectPage))
{
    if (nIDCaption)
        setWindowTitle(SjisToQString(LoadString(nIDCaption)));
    m_pTabs = new QTabWidget(this);
    m_pOK = new QPushButton(QStringLiteral("OK"), this);
    m_pOK->setObjectName(QString::number(IDOK));
    m_pOK->setDefault(true);
    m_pCancel = new QPushButton(QString::fromUtf8("キャンセル"), this);
    m_pCancel->setObjectName(QString::number(IDCANCEL));
    connect(m_pOK, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_pCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_pTabs, &QTabWidget::currentChanged, this, &CPropertySheet::OnTabChanged);

    auto* buttons = new QHBoxLayout;
    // Room left of OK: the apply-to-all button of the derived sheet sits there.
    buttons->addStretch(1);
    buttons->addWidget(m_pOK);
    buttons->addWidget(m_pCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTabs);
    layout->addLayout(buttons);
    setMinimumWidth(420);
}

void CPropertySheet::AddPage(CPrefPage* page)
{
    if (!page)
        return;
    page->SetParentSheet(this);
    m_pages.push_back(page);
    // The first tab added becomes current and signals it; the flag keeps that from counting as a
    // change by the user.
    m_bSwitching = true;
    m_pTabs->addTab(page, SjisToQString(page->GetCaption()));
    m_bSwitching = false;
}

CPropertySheet::~CPropertySheet()
{
    // The tab widget deletes its pages after this destructor, when m_pages is gone. Without the
    // null a page would then call RemovePage on the sheet.
    for (CPrefPage* page : m_pages)
        page->SetParentSheet(nullptr);
}

void CPropertySheet::RemovePage(CPrefPage* page)
{
    const auto it = std::find(m_pages.begin(), m_pages.end(), page);
    if (it == m_pages.end())
        return;
    const int index = static_cast<int>(it - m_pages.begin());
    m_pages.erase(it);
    page->SetParentSheet(nullptr);
    // Removing the current tab makes Qt select another. That signal must not reach OnTabChanged,
    // where m_nCurrent would still be the old index while m_pages has already shrunk.
    m_bSwitching = true;
    m_pTabs->removeTab(m_pTabs->indexOf(page));
    m_bSwitching = false;
    // With page 3 active, removing page 1 makes it page 2; removing page 3 itself leaves no active
    // page.
    if (m_nCurrent == index)
        m_nCurrent = -1;
    else if (m_nCurrent > index)
        --m_nCurrent;
}

CPrefPage* CPropertySheet::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<std::size_t>(index)] : nullptr;
}

CPrefPage* CPropertySheet::GetActivePage() const
{
    return GetPage(m_nCurrent);
}

int CPropertySheet::GetActiveIndex() const
{
    return m_nCurrent;
}

BOOL CPropertySheet::SetActivePage(int index)
{
    if (index < 0 || index >= GetPageCount())
        return FALSE;
    // Before the run this only picks the start page, so TRUE does not mean that the page was
    // activated.
    if (!m_bInitDone) {
        m_nStartPage = index;
        return TRUE;
    }
    m_pTabs->setCurrentIndex(index);
    // The tab signal has been handled by now, so a page that refused to be left shows as an
    // unchanged m_nCurrent.
    return m_nCurrent == index;
}

void CPropertySheet::SetTitle(const std::string& title)
{
    setWindowTitle(SjisToQString(title));
}

void CPropertySheet::LoadPagesFrom(const CSetting* pSetting)
{
    for (CPrefPage* page : m_pages)
        page->LoadFrom(pSetting);
}

void CPropertySheet::SavePagesTo(CSetting* pSetting) const
{
    // Includes pages never shown; they give back what LoadPagesFrom put into their members, so
    // loading has to come first.
    for (CPrefPage* page : m_pages)
        page->SaveTo(pSetting);
}

void CPropertySheet::SetMessageSink(CPrefMessageSink* sink)
{
    // Reaches only the pages added so far, so call it after the last AddPage.
    for (CPrefPage* page : m_pages)
        page->SetMessageSink(sink);
}

void CPropertySheet::OnTabChanged(int index)
{
    if (m_bSwitching || !m_bInitDone || index == m_nCurrent)
        return;
    // Qt has already switched the tab, but m_nCurrent still names the page being left.
    CPrefPage* current = GetActivePage();
    if (current && !current->OnKillActive()) {
        // The page refused: back to it without asking again.
        m_bSwitching = true;
        m_pTabs->setCurrentIndex(m_nCurrent);
        m_bSwitching = false;
        return;
    }
    m_nCurrent = index;
    if (CPrefPage* page = GetActivePage())
        page->OnSetActive();
    FitPages();
}

void CPropertySheet::FitPages()
{
    // A page makes its controls when first shown: grow to hold them.
    if (CPrefPage* page = GetActivePage(); page && page->layout())
        page->layout()->activate();
    m_pTabs->updateGeometry();
    if (layout()) {
        layout()->invalidate();
        layout()->activate();
    }
    // Only grows: 500x400 with a hint of 450x480 becomes 500x480.
    resize(size().expandedTo(sizeHint()));
}

void CPropertySheet::ActivateStartPage()
{
    m_bInitDone = true;
    const int start = m_nStartPage >= 0 && m_nStartPage < GetPageCount() ? m_nStartPage : 0;
    // Qt sends no signal if the start tab is already current, so the signal is muted and the page
    // is activated by hand below.
    m_bSwitching = true;
    m_pTabs->setCurrentIndex(start);
    m_bSwitching = false;
    m_nCurrent = GetPageCount() > 0 ? start : -1;
    if (CPrefPage* page = GetActivePage())
        page->OnSetActive();
}

void CPropertySheet::showEvent(QShowEvent* e)
{
    // Does nothing after DoModal, which has activated the page already; it serves a sheet opened
    // with a plain show.
    if (!m_bInitDone && !e->spontaneous())
        ActivateStartPage();
    if (!m_bDialogInitDone && !e->spontaneous()) {
        m_bDialogInitDone = true;
        OnInitDialog();
        FitPages();
    }
    QDialog::showEvent(e);
}

BOOL CPropertySheet::OnInitDialog()
{
    return TRUE;
}

void CPropertySheet::OnOK()
{
    // Only the active page is asked, since the others agreed when they were left. A refusal keeps
    // the sheet open.
    CPrefPage* current = GetActivePage();
    if (current && !current->OnKillActive())
        return;
    for (CPrefPage* page : m_pages)
        if (page->IsInitialized())
            page->OnOK();
    EndDialog(IDOK);
}

void CPropertySheet::OnCancel()
{
    // No OnKillActive here, so a page with bad input cannot block Cancel.
    for (CPrefPage* page : m_pages)
        if (page->IsInitialized())
            page->OnCancel();
    EndDialog(IDCANCEL);
}

void CPropertySheet::EndDialog(int nResult)
{
    m_nResult = nResult;
    // Lets a done call made while the dialog closes go straight to QDialog instead of starting
    // OnOK or OnCancel again.
    m_bEnding = true;
    QDialog::done(nResult == IDCANCEL ? QDialog::Rejected : QDialog::Accepted);
    m_bEnding = false;
}

void CPropertySheet::done(int r)
{
    // Escape and closing the window are Cancel.
    if (m_bEnding) {
        QDialog::done(r);
        return;
    }
    if (r == QDialog::Rejected)
        OnCancel();
    else
        OnOK();
}

int CPropertySheet::DoModal()
{
    // Everything is reset so that the same sheet can run again. IDCANCEL stands if the loop ends
    // without EndDialog.
    m_nResult = IDCANCEL;
    m_bInitDone = false;
    m_bDialogInitDone = false;
    m_nCurrent = -1;
    // The first page makes its controls before the sheet takes its size.
    ActivateStartPage();
    adjustSize();
    // A sheet cut short (its setting or owner went, the program ends) stores nothing: its pages
    // may have said OK before the cut came.
    if (NestedLoop::ExecDialog(*this).cut)
        m_nResult = IDCANCEL;
    return m_nResult;
}
