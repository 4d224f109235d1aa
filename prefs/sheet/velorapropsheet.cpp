/*
 * Adds a third button to the sheet, which closes it with IDC_APPLY_ALL instead of IDOK or
 * IDCANCEL. The button is made in OnInitDialog, once the base class has done its part, and stands
 * outside the layout. PlaceApplyAll therefore works out its place from OK and Cancel, at creation
 * and after each resize. A click runs OnApplyAll, which ends the sheet only if the active page
 * agrees.
 */
#include "prefs/sheet/velorapropsheet.h"

#include <QLayout>
#include <QPushButton>
#include <QResizeEvent>

#include "platform/sjis.h"
#include "prefs/sheet/prefpage.h"
#include "res/stringids.h"
#include "res/stringtable.h"

CVeloraPropSheet::CVeloraPropSheet(UINT nIDCaption, QWidget* parent, UINT iSelectPage)
    : CPropertySheet(nIDCaption, parent, iSelectPage)
{
}

std::optional<QFont> CVeloraPropSheet::GetSheetFont() const
{
    return font();
}

BOOL CVeloraPropSheet::OnInitDialog()
{
    const BOOL result = CPropertySheet::OnInitDialog();
    if (m_bShowApplyAll && !m_btnApplyAll) {
        m_btnApplyAll = new QPushButton(SjisToQString(LoadString(IDS_APPLY_ALL)), this);
        m_btnApplyAll->setObjectName(QString::number(IDC_APPLY_ALL));
        m_btnApplyAll->setFocusPolicy(Qt::StrongFocus);
        // Without this, Enter could press this button while it has the focus.
        m_btnApplyAll->setAutoDefault(false);
        if (const std::optional<QFont> f = GetSheetFont())
            m_btnApplyAll->setFont(*f);
        connect(m_btnApplyAll, &QPushButton::clicked, this, [this] { OnApplyAll(); });
        // Tab order: after Cancel, as a button made last would come.
        setTabOrder(GetCancelButton(), m_btnApplyAll);
        PlaceApplyAll();
        m_btnApplyAll->show();
    }
    return result;
}

void CVeloraPropSheet::PlaceApplyAll()
{
    if (!m_btnApplyAll)
        return;
    // The layout may still be pending, so it is brought up to date before the positions of OK and
    // Cancel are read.
    if (layout())
        layout()->activate();
    QRect rect;
    QPushButton* ok = GetOKButton();
    QPushButton* cancel = GetCancelButton();
    if (ok && cancel) {
        const QRect rcOK = ok->geometry();
        const QRect rcCancel = cancel->geometry();
        // Left of OK at the gap by which Cancel sits right of OK, 146 wide (right edge exclusive,
        // as a window rectangle has it).
        const int right = (rcOK.x() + rcOK.width()) - (rcCancel.x() - rcOK.x());
        rect = QRect(QPoint(right - 146, rcOK.y()), QPoint(right - 1, rcOK.y() + rcOK.height() - 1));
    }
    m_btnApplyAll->setGeometry(rect);
}

void CVeloraPropSheet::resizeEvent(QResizeEvent* e)
{
    CPropertySheet::resizeEvent(e);
    PlaceApplyAll();
}

void CVeloraPropSheet::OnApplyAll()
{
    if (!m_bShowApplyAll)
        return;
    CPrefPage* page = GetActivePage();
    if (!page)
        return;
    // The page's controls are stored before it is asked; if it refuses, the sheet stays open.
    page->UpdateData(TRUE);
    if (page->OnKillActive())
        EndDialog(IDC_APPLY_ALL);
}
