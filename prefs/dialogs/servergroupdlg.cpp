/*
 * Edits a copy of a server list together with its rotation switch. SetData comes before DoModal,
 * and GetData hands the result back after IDOK. m_serverList is the real data: after a change the
 * list widget is refilled from it, so a widget row is also an index into it. m_strCurrent holds
 * the server in use as one host and port text, in step with the list as entries are replaced or
 * removed. m_bInitDone keeps the selection handler quiet while code fills the widgets.
 */
#include "prefs/dialogs/servergroupdlg.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "platform/nestedloop.h"
#include "platform/profile.h"
#include "platform/sjis.h"
#include "prefs/sheet/prefpage.h"
#include "res/stringids.h"
#include "res/stringtable.h"

namespace {

// Limits the numbered sections read from one file: the last one looked at is [Server1023].
constexpr int kMaxImportSections = 1024;

QPushButton* MakeButton(QWidget* parent, int id, const char* text)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::number(id));
    // Buttons in a Qt dialog are auto-default, and one with the focus would take the Enter key.
    // With that off, Enter stays with OK, which is set as the default.
    b->setAutoDefault(false);
    return b;
}

} // namespace

CServerGroupDlg::CServerGroupDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("246"));
    setWindowTitle(QString::fromUtf8("サーバー編集"));
    m_pServer = new QLineEdit(this);
    m_pServer->setObjectName(QString::number(IDC_SERVER));
    m_pPort = new QLineEdit(this);
    m_pPort->setObjectName(QString::number(IDC_PORT));
    m_pAdd = MakeButton(this, IDC_ADD, "追加(&A)");
    m_pOverwrite = MakeButton(this, IDC_OVERWRITE, "上書(&O)");
    m_pRotate = new QCheckBox(QString::fromUtf8("接続が切断された時に、サーバーを循環する(&R)"), this);
    m_pRotate->setObjectName(QString::number(IDC_ROTATE));
    m_pList = new QListWidget(this);
    m_pList->setObjectName(QString::number(IDC_LIST));
    m_pDelete = MakeButton(this, IDC_DELETE, "削除(&D)");
    m_pUp = MakeButton(this, IDC_UP, "上へ(&T)");
    m_pDown = MakeButton(this, IDC_DOWN, "下へ(&B)");
    m_pImport = MakeButton(this, IDC_IMPORT, "インポート(&I)");
    QPushButton* ok = MakeButton(this, IDOK, "OK");
    ok->setDefault(true);
    QPushButton* cancel = MakeButton(this, IDCANCEL, "キャンセル");

    auto* serverLabel = new QLabel(QString::fromUtf8("サーバ名(&S)"), this);
    serverLabel->setBuddy(m_pServer);
    auto* portLabel = new QLabel(QString::fromUtf8("ポート番号(&P)"), this);
    portLabel->setBuddy(m_pPort);
    auto* listLabel = new QLabel(QString::fromUtf8("サーバ群(&M)"), this);
    listLabel->setBuddy(m_pList);

    auto* grid = new QGridLayout;
    grid->addWidget(serverLabel, 0, 0);
    grid->addWidget(m_pServer, 0, 1);
    grid->addWidget(m_pAdd, 0, 2);
    grid->addWidget(portLabel, 1, 0);
    grid->addWidget(m_pPort, 1, 1);
    grid->addWidget(m_pOverwrite, 1, 2);
    grid->addWidget(m_pRotate, 2, 0, 1, 3);
    grid->addWidget(listLabel, 3, 0, 1, 3);
    auto* side = new QVBoxLayout;
    side->addWidget(m_pDelete);
    side->addWidget(m_pUp);
    side->addWidget(m_pDown);
    side->addStretch(1);
    side->addWidget(m_pImport);
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_pList, 1);
    middle->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);

    // The rotation check box reaches m_bRotateServers here, in time for GetData. Text left in the
    // edit boxes without Add or Overwrite does not enter the list.
    connect(ok, &QPushButton::clicked, this, [this] {
        UpdateData(true);
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pAdd, &QPushButton::clicked, this, &CServerGroupDlg::OnAdd);
    connect(m_pOverwrite, &QPushButton::clicked, this, &CServerGroupDlg::OnOverwrite);
    connect(m_pDelete, &QPushButton::clicked, this, &CServerGroupDlg::OnDelete);
    connect(m_pUp, &QPushButton::clicked, this, &CServerGroupDlg::OnUp);
    connect(m_pDown, &QPushButton::clicked, this, &CServerGroupDlg::OnDown);
    connect(m_pImport, &QPushButton::clicked, this, &CServerGroupDlg::OnImport);
    // The signal also fires when code changes the row. Without the check, filling the list could
    // replace the contents of the edit boxes.
    connect(m_pList, &QListWidget::currentRowChanged, this, [this] {
        if (m_bInitDone)
            OnSelchangeList();
    });
}

void CServerGroupDlg::SetData(const std::string& server, const std::string& port, const CServerList& list, BOOL bRotate)
{
    // Joined into one text so that it can be compared with the list's entries directly.
    m_strCurrent = FormatHostPort(server, ParseDecimal(port));
    m_bRotateServers = bRotate;
    m_serverList = list;
}

// Server and port come from m_strCurrent, not from the edit boxes, so selecting another row does
// not change the server in use.
void CServerGroupDlg::GetData(std::string& server, std::string& port, CServerList& list, BOOL& bRotate) const
{
    list = m_serverList;
    int nPort = 0;
    SplitHostPort(m_strCurrent, server, nPort);
    port = FormatDecimal(nPort);
    bRotate = m_bRotateServers;
}

int CServerGroupDlg::DoModal()
{
    m_bInitDone = false;
    return NestedLoop::ExecDialog(*this).code == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CServerGroupDlg::showEvent(QShowEvent* e)
{
    if (!m_bInitDone && !e->spontaneous())
        OnInitDialog();
    QDialog::showEvent(e);
}

void CServerGroupDlg::OnInitDialog()
{
    UpdateData(false);
    FillList();
    UpdateButtons();
    // Set last, so that row changes during the setup above are ignored.
    m_bInitDone = true;
}

// True copies the controls into the members, false the members into the controls. Handlers that
// read the typed server or port must call it with true first.
void CServerGroupDlg::UpdateData(bool bSave)
{
    DDX_Text(bSave, m_pServer, m_strServer);
    DDX_Text(bSave, m_pPort, m_strPort);
    int rotate = m_bRotateServers;
    DDX_Check(bSave, m_pRotate, rotate);
    m_bRotateServers = rotate;
}

void CServerGroupDlg::FillList()
{
    // The earlier value is put back rather than true, because OnInitDialog calls this while the
    // flag must still be false.
    const bool keep = m_bInitDone;
    m_bInitDone = false;
    m_pList->clear();
    for (const std::string& entry : m_serverList)
        m_pList->addItem(SjisToQString(entry));
    // Refilling leaves no row selected; a caller that wants one must set it afterwards, as OnUp
    // and OnDown do.
    m_pList->setCurrentRow(-1);
    m_bInitDone = keep;
}

void CServerGroupDlg::UpdateButtons()
{
    const int sel = m_pList->currentRow();
    const bool selected = sel >= 0;
    m_pDelete->setEnabled(selected);
    m_pOverwrite->setEnabled(selected);
    m_pUp->setEnabled(selected && sel > 0);
    // With three rows, row 2 cannot go down (2 < 2 fails) and row 0 cannot go up.
    m_pDown->setEnabled(selected && sel < m_pList->count() - 1);
}

void CServerGroupDlg::OnSelchangeList()
{
    const int sel = m_pList->currentRow();
    if (sel >= 0) {
        // Reads the controls first to pick up the rotation check box; otherwise the
        // UpdateData(false) below would set it back to an older value. The server and port just
        // read are then replaced by those of the selected entry.
        UpdateData(true);
        int port = 0;
        SplitHostPort(m_serverList.GetAt(sel), m_strServer, port);
        m_strPort = FormatDecimal(port);
        UpdateData(false);
    }
    UpdateButtons();
}

void CServerGroupDlg::OnAdd()
{
    UpdateData(true);
    // When the list refuses the server, the widget is not refilled and the selection stays.
    if (m_serverList.AddServer(m_strServer, ParseDecimal(m_strPort))) {
        FillList();
        UpdateButtons();
    }
}

void CServerGroupDlg::OnOverwrite()
{
    const int sel = m_pList->currentRow();
    if (sel < 0)
        return;
    UpdateData(true);
    // Copied before the replacement, since the old text is needed afterwards to tell whether this
    // entry was the server in use.
    const std::string old = m_serverList.GetAt(sel);
    if (!m_serverList.ReplaceAt(sel, m_strServer, ParseDecimal(m_strPort)))
        return;
    // The server in use follows its entry. The new text is read back from the list, so
    // m_strCurrent has the form the list stores.
    if (SjisCompareNoCase(old, m_strCurrent) == 0)
        m_strCurrent = m_serverList.GetAt(sel);
    FillList();
    UpdateButtons();
}

void CServerGroupDlg::OnDelete()
{
    const int sel = m_pList->currentRow();
    if (sel < 0)
        return;
    const std::string removed = m_serverList.RemoveAtIndex(sel);
    // Deleting the server in use makes the first remaining entry current: with A, B, C and B in
    // use, deleting B leaves A. An emptied list leaves the text empty.
    if (SjisCompareNoCase(removed, m_strCurrent) == 0)
        m_strCurrent = m_serverList.empty() ? std::string() : m_serverList.GetAt(0);
    FillList();
    UpdateButtons();
}

void CServerGroupDlg::OnUp()
{
    const int sel = m_pList->currentRow();
    if (sel >= 0 && m_serverList.MoveUp(sel)) {
        FillList();
        // The refill dropped the selection, so it is put back on the moved entry: row 2 becomes
        // row 1, and pressing again moves the same server further. This also runs OnSelchangeList,
        // as m_bInitDone is true by now.
        m_pList->setCurrentRow(sel - 1);
    }
    UpdateButtons();
}

void CServerGroupDlg::OnDown()
{
    const int sel = m_pList->currentRow();
    if (sel >= 0 && m_serverList.MoveDown(sel)) {
        FillList();
        // As in OnUp, the selection follows the entry to its new row.
        m_pList->setCurrentRow(sel + 1);
    }
    UpdateButtons();
}

void CServerGroupDlg::OnImport()
{
    QFileDialog dlg(this, SjisToQString(LoadString(IDS_SELECT_SETTING_FILE)));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setOption(QFileDialog::ReadOnly, false);
    dlg.setNameFilter(QStringLiteral("Velora Setting File(*.vel) (*.vel)"));
    dlg.selectFile(QStringLiteral("*.vel"));
    // The check for an empty selection protects the front() below.
    if (NestedLoop::ExecDialog(dlg).code != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    ImportFile(QStringToSjis(dlg.selectedFiles().front()));
}

void CServerGroupDlg::ImportFile(const std::string& path)
{
    CProfileFile file;
    file.Load(path);
    // A missing key reads as an empty text, the same as a key without a value.
    const auto text = [&file](const std::string& section, const char* key) {
        return file.GetValue(section, key).value_or(std::string());
    };
    const std::string host = text("Server", "ServerName");
    const std::string port = text("Server", "Port");
    // An incomplete [Server] section is skipped without ending the import; the numbered ones are
    // still read.
    if (!host.empty() && !port.empty())
        m_serverList.AddServer(host, ParseDecimal(port));
    for (int i = 0; i < kMaxImportSections; ++i) {
        const std::string section = "Server" + FormatDecimal(i);
        const std::string h = text(section, "ServerName");
        const int p = ParseDecimal(text(section, "Port"));
        // The first gap ends the import: with [Server0], [Server1] and [Server3], the last is not
        // read.
        if (h.empty() || p == 0)
            break;
        // The result is not looked at, so a server the list refuses does not stop those after it.
        m_serverList.AddServer(h, p);
    }
    FillList();
    UpdateButtons();
}
