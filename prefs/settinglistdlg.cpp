/*
 * Shows the settings by name in a modal list and hands back the index of the chosen one. DoModal
 * runs the dialog; being shown leads through showEvent and OnInitDialog to RefillList. Rows follow
 * the order of the setting list, so a row number is also an index into it.
 */
#include "prefs/settinglistdlg.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "settings/setting.h"
#include "settings/settinglist.h"
#include "platform/sjis.h"

CSettingListDlg::CSettingListDlg(CSettingList* pList, int* pOpenFlag, QWidget* parent)
    : QDialog(parent), m_pSettingList(pList), m_pOpenFlag(pOpenFlag)
{
    setWindowTitle(QStringLiteral("VELORA"));
    m_pList = new QListWidget(this);
    auto* buttons = new QDialogButtonBox(this);
    m_pConnect = buttons->addButton(QString::fromUtf8("接続"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QString::fromUtf8("閉じる"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (m_pList->currentRow() >= 0)
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pList, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(m_pList, &QListWidget::currentRowChanged, this, [this](int row) { m_pConnect->setEnabled(row >= 0); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList);
    layout->addWidget(buttons);
}

void CSettingListDlg::showEvent(QShowEvent* e)
{
    // Only a show the program asked for fills the list; a spontaneous one, such as a restore from
    // minimized, leaves it alone.
    QDialog::showEvent(e);
    if (!e->spontaneous())
        OnInitDialog();
}

void CSettingListDlg::OnInitDialog()
{
    if (m_pOpenFlag)
        *m_pOpenFlag = 1;
    RefillList();
    // With no setting at all the new-setting wizard starts here once it exists; until then the
    // empty list is shown.
}

void CSettingListDlg::RefillList()
{
    // The row number is kept, not the setting: row 3 stays 3 while at least four settings remain,
    // else row 0 is selected.
    const int keep = m_pList->currentRow();
    m_pList->clear();
    if (!m_pSettingList)
        return;
    for (CSetting* s : m_pSettingList->Settings)
        m_pList->addItem(SjisToQString(s->Name));
    if (m_pList->count() > 0)
        m_pList->setCurrentRow(keep >= 0 && keep < m_pList->count() ? keep : 0);
    // An empty list may emit no currentRowChanged, so the button is set here too.
    m_pConnect->setEnabled(m_pList->currentRow() >= 0);
}

int CSettingListDlg::DoModal()
{
    m_nSelected = -1;
    if (exec() != QDialog::Accepted || m_pList->currentRow() < 0)
        return IDCANCEL;
    m_nSelected = m_pList->currentRow();
    return IDOK;
}
