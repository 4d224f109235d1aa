/*
 * Two pages edit a setting's list of writable files and its script initialisation switch, and a
 * small sheet holds them both. The file page keeps its own copy in m_files, which LoadFrom fills
 * and SaveTo writes back. Its list box mirrors that copy row for row, so each change has to be
 * made to both. The controls appear only in OnInitDialog, and loading may come before that.
 */
#include "prefs/pages/prefscriptdetail.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "platform/nestedloop.h"
#include "platform/sjis.h"
#include "prefs/sheet/prefcontrols.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "settings/setting.h"
#include "settings/strutil.h"

// Script detail.

CPrefScriptDetail::CPrefScriptDetail(QWidget* parent) : CPrefPage(249, Utf8ToSjis("詳細設定"), parent) {}

void CPrefScriptDetail::OnInitDialog()
{
    AddPageCheck(this, IDC_INITGLOBAL, "共通スクリプトを先に初期化する(&G)");
}

void CPrefScriptDetail::DoDataExchange(bool bSave)
{
    DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_INITGLOBAL), m_bInitGlobal);
}

void CPrefScriptDetail::LoadFrom(const CSetting* pSetting)
{
    if (!pSetting)
        return;
    m_bInitGlobal = pSetting->InitGlobal;
    UpdateData(FALSE);
}

void CPrefScriptDetail::SaveTo(CSetting* pSetting) const
{
    if (pSetting)
        pSetting->InitGlobal = m_bInitGlobal;
}

// The list box of received files.

void CExtentListBox::SetHorizontalExtent(int width)
{
    m_nExtent = width;
    updateGeometries();
}

// Qt calls this on each new layout and sets its own range in the base call, so the extent has to
// be applied again afterwards. An extent of 500 in a viewport 300 wide gives the range 0 to 200;
// one that fits leaves Qt's range alone.
void CExtentListBox::updateGeometries()
{
    QListWidget::updateGeometries();
    const int room = viewport()->width();
    if (m_nExtent > room)
        horizontalScrollBar()->setRange(0, m_nExtent - room);
}

// Received files.

CPrefScriptHttpFile::CPrefScriptHttpFile(QWidget* parent) : CPrefPage(250, Utf8ToSjis("HTTP受信ファイル"), parent) {}

CExtentListBox* CPrefScriptHttpFile::List() const
{
    return FindControl<CExtentListBox>(this, IDC_LIST);
}

void CPrefScriptHttpFile::OnInitDialog()
{
    auto* list = new CExtentListBox(this);
    // List() finds the box by this name. The detail page's check box has the same number, so the
    // search has to start from the page.
    list->setObjectName(QString::number(IDC_LIST));
    // The extent is measured in pixels, so scrolling has to count pixels too.
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPushButton* add = MakePrefButton(this, IDC_ADD, "追加(&A)");
    QPushButton* del = MakePrefButton(this, IDC_DELETE, "削除(&D)");
    auto* box = PageLayout(this);
    auto* label = new QLabel(QString::fromUtf8("ファイルリスト"), this);
    label->setBuddy(list);
    box->addWidget(label);
    box->addWidget(list, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(add);
    row->addWidget(del);
    box->addLayout(row);
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(del, &QPushButton::clicked, this, [this] { OnDelete(); });
    // Shows the files that LoadFrom copied before the list box existed.
    FillList();
}

void CPrefScriptHttpFile::FillList()
{
    CExtentListBox* list = List();
    if (!list)
        return;
    list->clear();
    // From zero, the first path always sets the extent. Widths of 120, 300 and 200 set it to 120,
    // then 300, and the last changes nothing.
    m_nMaxExtent = 0;
    for (const std::string& path : m_files) {
        list->addItem(SjisToQString(path));
        UpdateExtent(path);
    }
}

void CPrefScriptHttpFile::UpdateExtent(const std::string& text)
{
    CExtentListBox* list = List();
    if (!list)
        return;
    const int width = list->fontMetrics().horizontalAdvance(SjisToQString(text));
    if (width >= m_nMaxExtent) {
        m_nMaxExtent = width;
        list->SetHorizontalExtent(width);
    }
}

void CPrefScriptHttpFile::LoadFrom(const CSetting* pSetting)
{
    if (!pSetting)
        return;
    CopyStringList(pSetting->WritableFiles, m_files);
    if (IsInitialized())
        FillList();
}

void CPrefScriptHttpFile::SaveTo(CSetting* pSetting) const
{
    if (pSetting)
        CopyStringList(m_files, pSetting->WritableFiles);
}

void CPrefScriptHttpFile::OnAdd()
{
    QFileDialog dlg(this, SjisToQString(LoadString(IDS_CHOOSE_HTTP_FILE)));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile also accepts a name that does not exist yet.
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setNameFilters({QStringLiteral("All File(*.*) (*)")});
    dlg.selectFile(QStringLiteral("*.*"));
    if (NestedLoop::ExecDialog(dlg).code != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    AddFile(QStringToSjis(dlg.selectedFiles().front()));
}

void CPrefScriptHttpFile::AddFile(const std::string& path)
{
    if (FindStringNoCase(path, m_files) >= 0) {
        MessageBox(IDS_FILE_ALREADY_LISTED);
        return;
    }
    // The path goes to the head of both m_files and the box, which keeps row n equal to element n
    // for OnDelete.
    m_files.push_front(path);
    if (CExtentListBox* list = List()) {
        list->insertItem(0, SjisToQString(path));
        UpdateExtent(path);
    }
}

void CPrefScriptHttpFile::OnDelete()
{
    CExtentListBox* list = List();
    if (!list)
        return;
    const int row = list->currentRow();
    // A row can be current without being selected, and then nothing is deleted. The range test
    // comes first because currentItem() is null when there is no current row.
    if (row < 0 || row >= static_cast<int>(m_files.size()) || !list->currentItem()->isSelected())
        return;
    m_files.erase(std::next(m_files.begin(), row));
    // takeItem hands the item over to the caller, who has to delete it. The extent stays as it
    // was, even when the widest path goes.
    delete list->takeItem(row);
}

// The sheet.

CPrefScriptDetailPropSheet::CPrefScriptDetailPropSheet(UINT nIDCaption, QWidget* parent, UINT iSelectPage)
    : CPropertySheet(nIDCaption, parent, iSelectPage)
{
    AddPage(new CPrefScriptHttpFile(this));
    AddPage(new CPrefScriptDetail(this));
}
