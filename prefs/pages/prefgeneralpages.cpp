/*
 * Builds the pages of the general sheet and moves their values between a CSetting, the page
 * members and the controls. The page constructors create the controls, so LoadFrom can copy a
 * setting into the members and show them at once with UpdateData(FALSE). SaveTo reads only the
 * members, so the controls must have gone through UpdateData(TRUE) before it. The browse handlers
 * read the page, run a dialog on a copy of the path, and on success store the choice and refill
 * the controls. The helpers at the top prepare dialog filters, parse numbers and lay out rows.
 */
#include "prefs/pages/prefgeneralpages.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>

#include "platform/nestedloop.h"
#include "platform/sjis.h"
#include "prefs/sheet/prefcontrols.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "settings/setting.h"

namespace {

// Where a program path without a folder starts its dialog: the folder of the system's programs.
const char* const kSystemProgramFolder = "/usr/bin";

// "desc|pattern|desc|pattern||" as dialog name filters.
QStringList NameFiltersOf(const std::string& filter)
{
    // Converted before splitting, not after: in Shift-JIS the second byte of a character can have
    // the value of '|', so cutting the raw bytes could break a character in two.
    QStringList parts = SjisToQString(filter).split(QChar('|'));
    QStringList result;
    // Takes the parts in pairs and ignores an unpaired last one. "All|*.*||" splits into "All",
    // "*.*", "" and "": the first pair gives "All (*)", and the empty description of the second
    // ends the loop.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString desc = parts[i].trimmed();
        QString pattern = parts[i + 1].trimmed();
        if (desc.isEmpty())
            break;
        // Every file, with or without an extension.
        if (pattern == QStringLiteral("*.*"))
            pattern = QStringLiteral("*");
        // The two-argument form of arg fills both places in one pass, so a "%2" inside the
        // description would stay as it is.
        result << QStringLiteral("%1 (%2)").arg(desc, pattern);
    }
    return result;
}

// Accepts plain decimal digits with optional blanks around them; a sign, an inner blank or any
// other character fails. value is written only on success, so after a failure the caller's old
// number is still there.
bool ParseUnsigned(const QString& text, DWORD& value)
{
    const std::string s = text.trimmed().toStdString();
    // Ten digits are the length of 4294967295, the largest value accepted. The limit also keeps v
    // far from overflowing in the loop, and it refuses longer input even if the extra digits are
    // leading zeros.
    if (s.empty() || s.size() > 10)
        return false;
    unsigned long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    // Ten digits can still be too many: 4294967296 passes the length test and is refused here.
    if (v > 0xFFFFFFFFull)
        return false;
    value = static_cast<DWORD>(v);
    return true;
}

// Lays out up to three widgets side by side, skipping null ones. The second gets the stretch, so
// the edit field takes the spare width while label and button keep their size. The layout has no
// parent yet: the caller must add it to another layout, which then owns it.
QHBoxLayout* Row(QWidget* a, QWidget* b = nullptr, QWidget* c = nullptr)
{
    auto* row = new QHBoxLayout;
    for (QWidget* w : {a, b, c})
        if (w)
            row->addWidget(w, w == b ? 1 : 0);
    return row;
}

} // namespace

// path is both input and output: it picks the starting folder and file, and it changes only when
// the function returns true.
bool ChooseProgramFile(QWidget* parent, UINT nFilterID, const char* title, std::string& path)
{
    std::string filter;
    if (!LoadString(filter, nFilterID))
        return false;
    const QString local = SjisPathToQString(path);
    // "/opt/bin/foo" opens /opt/bin with foo selected. A bare "foo" has no slash, so the dialog
    // opens in the system's program folder with nothing selected.
    const int slash = local.lastIndexOf(QChar('/'));
    const QString folder = slash >= 0 ? local.left(slash) : QString::fromUtf8(kSystemProgramFolder);
    const QString file = slash >= 0 ? local.mid(slash + 1) : QString();
    QFileDialog dlg(parent, QString::fromUtf8(title), folder);
    // Set before the other properties, because Qt wants this option in place before the dialog is
    // configured.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::ExistingFile);
    // No default ".exe": programs here have no extension, and one added would name no file.
    dlg.setNameFilters(NameFiltersOf(filter));
    if (!file.isEmpty())
        dlg.selectFile(file);
    // An accepted dialog with an empty selection counts as cancelled, which also guards the
    // front() below.
    if (NestedLoop::ExecDialog(dlg).code != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    path = LocalPathToSjis(dlg.selectedFiles().front().toStdString());
    return true;
}

// --- user ---

CPrefUser::CPrefUser(QWidget* parent) : CPrefPage(133, Utf8ToSjis("ユーザ"), parent)
{
    CreateControls();
}

void CPrefUser::CreateControls()
{
    auto* grid = new QGridLayout(this);
    // Each row ties a control id to its label; DoDataExchange finds the edits again by the same
    // ids, so a new field needs an entry in both.
    const struct { int id; const char* label; } rows[] = {
        {IDC_REALNAME, "ユーザーの名前(&U)"}, {IDC_UID, "e-mailアドレス(&A)"},
        {IDC_USERINFO, "ユーザー情報(&I)"}, {IDC_QUITMESSAGE, "デフォルトQUITメッセージ(&Q)"}};
    int r = 0;
    for (const auto& row : rows) {
        QLineEdit* e = MakePrefEdit(this, row.id);
        grid->addWidget(MakePrefLabel(this, row.label, e), r, 0);
        grid->addWidget(e, r++, 1);
    }
    // r is now one past the last field, so this empty row takes the spare height and the fields
    // stay together at the top.
    grid->setRowStretch(r, 1);
}

// The one place that pairs members with controls, for both directions: bSave true reads the
// controls into the members, false shows the members.
void CPrefUser::DoDataExchange(bool bSave)
{
    DDX_Text(bSave, FindControl<QLineEdit>(this, IDC_REALNAME), m_strRealName);
    DDX_Text(bSave, FindControl<QLineEdit>(this, IDC_UID), m_strUID);
    DDX_Text(bSave, FindControl<QLineEdit>(this, IDC_USERINFO), m_strUserInfo);
    DDX_Text(bSave, FindControl<QLineEdit>(this, IDC_QUITMESSAGE), m_strQuitMessage);
}

void CPrefUser::LoadFrom(const CSetting* p)
{
    if (!p)
        return;
    m_strRealName = p->RealName;
    m_strUID = p->UID;
    m_strUserInfo = p->UserInfo;
    m_strQuitMessage = p->DefaultQuitMessage;
    UpdateData(FALSE);
}

void CPrefUser::SaveTo(CSetting* p) const
{
    if (!p)
        return;
    p->RealName = m_strRealName;
    p->UID = m_strUID;
    p->UserInfo = m_strUserInfo;
    p->DefaultQuitMessage = m_strQuitMessage;
}

// --- browser ---

CPrefBrowser::CPrefBrowser(QWidget* parent) : CPrefPage(130, Utf8ToSjis("ブラウザ"), parent)
{
    CreateControls();
}

void CPrefBrowser::CreateControls()
{
    auto* top = new QVBoxLayout(this);
    QBoxLayout* box = nullptr;
    // Qt makes radio buttons exclusive among those with the same parent. Giving each set its own
    // group box as parent keeps the browser and the open mode two independent choices.
    QGroupBox* browsers = MakePrefGroup(this, "ブラウザの選択(&B)", &box);
    const char* names[] = {"起動しているものを使用", "Netscape", "Internet Explorer"};
    // Adds i to the first id, so the three browser ids must stay consecutive (1188 to 1190) and in
    // the order of names.
    for (int i = 0; i < 3; ++i)
        box->addWidget(m_pBrowser[i] = MakePrefRadio(browsers, IDC_RUNNINGBROWSER + i, names[i]));
    top->addWidget(browsers);

    QGroupBox* modes = MakePrefGroup(this, "Pageを開く時の処理", &box);
    box->addWidget(m_pMode[0] = MakePrefRadio(modes, IDC_OPENDEFAULT, "Windowsの設定を使用(&W)"));
    box->addWidget(m_pMode[1] = MakePrefRadio(modes, IDC_OPENNEWWINDOW, "新規ウインドウに開く(&N)"));
    box->addWidget(m_pMode[2] = MakePrefRadio(modes, IDC_OPENCURRENT, "現在のウインドウに開く(&C)"));
    top->addWidget(modes);

    m_pPath = MakePrefEdit(this, IDC_PATH);
    m_pBrowse = MakePrefButton(this, IDC_BROWSE, "参照...");
    top->addWidget(MakePrefLabel(this, "起動するブラウザの実行形式(&E)", m_pPath));
    top->addLayout(Row(m_pPath, m_pBrowse));
    top->addWidget(m_pIgnoreOwn = MakePrefCheck(this, IDC_IGNOREOWNURL, "自分の発言中のURLは抽出しない(&U)"));
    top->addWidget(m_pAutoOpen = MakePrefCheck(this, IDC_AUTOOPEN, "自動的にページを開く(&O)"));
    top->addWidget(m_pNotOpenPriv = MakePrefCheck(this, IDC_NOTOPENPRIVURL, "一対一会話中のURLは自動的に開かない(&P)"));
    top->addStretch(1);

    connect(m_pBrowse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    // clicked comes from the user, not from setChecked, so filling the controls from the members
    // does not run these handlers. That is why LoadFrom and OnInitDialog call ApplyEnabling
    // themselves.
    connect(m_pAutoOpen, &QCheckBox::clicked, this, [this] { OnAutoOpen(); });
    for (QRadioButton* r : m_pMode)
        connect(r, &QRadioButton::clicked, this, [this] { OnOpenModeChanged(); });
}

void CPrefBrowser::OnInitDialog()
{
    DoDataExchange(false);
    ApplyEnabling();
}

// Decides from the members, not from the widgets, so the members must be current when it is
// called. Open mode 0 leaves the choice of program to the system, so the path and its button are
// disabled then.
void CPrefBrowser::ApplyEnabling()
{
    if (!m_pPath)
        return;
    m_pNotOpenPriv->setEnabled(m_bAutoOpen == 1);
    m_pPath->setEnabled(m_nOpenMode != 0);
    m_pBrowse->setEnabled(m_nOpenMode != 0);
}

void CPrefBrowser::DoDataExchange(bool bSave)
{
    if (bSave) {
        // The order of the buttons in these lists defines the stored numbers; the lists for
        // reading and for showing must match.
        m_nBrowser = CheckedRadio({m_pBrowser[0], m_pBrowser[1], m_pBrowser[2]});
        m_nOpenMode = CheckedRadio({m_pMode[0], m_pMode[1], m_pMode[2]});
    } else {
        CheckRadio({m_pBrowser[0], m_pBrowser[1], m_pBrowser[2]}, m_nBrowser);
        CheckRadio({m_pMode[0], m_pMode[1], m_pMode[2]}, m_nOpenMode);
    }
    DDX_Text(bSave, m_pPath, m_strBrowserPath);
    DDX_Check(bSave, m_pIgnoreOwn, m_bIgnoreOwnURL);
    DDX_Check(bSave, m_pAutoOpen, m_bAutoOpen);
    DDX_Check(bSave, m_pNotOpenPriv, m_bNotOpenPrivURL);
}

void CPrefBrowser::OnAutoOpen()
{
    UpdateData(TRUE);
    ApplyEnabling();
}

void CPrefBrowser::OnOpenModeChanged()
{
    UpdateData(TRUE);
    ApplyEnabling();
}

void CPrefBrowser::OnBrowse()
{
    // Reads the whole page first, because the UpdateData(FALSE) at the end rewrites all its
    // fields; without this, text typed but not yet exchanged would be lost.
    UpdateData(TRUE);
    std::string path = m_strBrowserPath;
    if (!ChooseProgramFile(this, IDS_FILTER_BROWSER, "Select WWW Browser", path))
        return;
    m_strBrowserPath = path;
    UpdateData(FALSE);
}

void CPrefBrowser::LoadFrom(const CSetting* p)
{
    if (!p)
        return;
    m_nBrowser = p->Browser;
    m_strBrowserPath = p->BrowserPath;
    m_bIgnoreOwnURL = p->IsIgnoreOwnURL;
    m_bAutoOpen = p->IsAutoOpen;
    m_bNotOpenPrivURL = p->IsNotOpenPrivURL;
    // The setting numbers the modes differently from the buttons: stored 1 becomes button 1,
    // stored 2 becomes button 0, and everything else becomes button 2.
    m_nOpenMode = p->IsNewWindow == 1 ? 1 : p->IsNewWindow == 2 ? 0 : 2;
    UpdateData(FALSE);
    ApplyEnabling();
}

void CPrefBrowser::SaveTo(CSetting* p) const
{
    if (!p)
        return;
    p->Browser = m_nBrowser;
    p->BrowserPath = m_strBrowserPath;
    p->IsIgnoreOwnURL = m_bIgnoreOwnURL;
    p->IsAutoOpen = m_bAutoOpen;
    p->IsNotOpenPrivURL = m_bNotOpenPrivURL;
    // The inverse of the mapping in LoadFrom, and the two must change together. Buttons 0, 1 and 2
    // are stored as 2, 1 and 0, so an unexpected stored 5 loads as button 2 and is saved as 0.
    p->IsNewWindow = m_nOpenMode == 0 ? 2 : m_nOpenMode == 1 ? 1 : 0;
}

// --- telephony ---

CPrefTelephony::CPrefTelephony(QWidget* parent) : CPrefPage(205, Utf8ToSjis("Telephony"), parent)
{
    CreateControls();
}

void CPrefTelephony::CreateControls()
{
    auto* top = new QVBoxLayout(this);
    m_pKind[0] = MakePrefRadio(this, IDC_IPHONE, "&Internet Phoneの実行形式");
    m_pIPhone = MakePrefEdit(this, IDC_IPHONEPATH);
    QPushButton* b1 = MakePrefButton(this, IDC_BROWSEIPHONE, "参照(&B)...");
    m_pKind[1] = MakePrefRadio(this, IDC_NETMEETING, "&NetMeetingの実行形式");
    m_pNMeeting = MakePrefEdit(this, IDC_NMEETINGPATH);
    QPushButton* b2 = MakePrefButton(this, IDC_BROWSENMEETING, "参照(&R)...");
    top->addWidget(m_pKind[0]);
    top->addLayout(Row(m_pIPhone, b1));
    top->addWidget(m_pKind[1]);
    top->addLayout(Row(m_pNMeeting, b2));
    top->addStretch(1);
    connect(b1, &QPushButton::clicked, this, [this] { OnBrowseIPhone(); });
    connect(b2, &QPushButton::clicked, this, [this] { OnBrowseNetMeeting(); });
}

// m_nIsIPhone holds the index of the chosen button, not a yes/no flag: 0 is IDC_IPHONE and 1 is
// IDC_NETMEETING.
void CPrefTelephony::DoDataExchange(bool bSave)
{
    if (bSave)
        m_nIsIPhone = CheckedRadio({m_pKind[0], m_pKind[1]});
    else
        CheckRadio({m_pKind[0], m_pKind[1]}, m_nIsIPhone);
    DDX_Text(bSave, m_pIPhone, m_strIPhonePath);
    DDX_Text(bSave, m_pNMeeting, m_strNMeetingPath);
}

void CPrefTelephony::OnBrowseIPhone()
{
    // Picks up typed text first, so the dialog starts from what the field shows and the refill
    // below keeps the other path.
    UpdateData(TRUE);
    std::string path = m_strIPhonePath;
    if (ChooseProgramFile(this, IDS_FILTER_IPHONE, "Select Internet Phone", path)) {
        m_strIPhonePath = path;
        UpdateData(FALSE);
    }
}

void CPrefTelephony::OnBrowseNetMeeting()
{
    UpdateData(TRUE);
    std::string path = m_strNMeetingPath;
    if (ChooseProgramFile(this, IDS_FILTER_NETMEETING, "Select NetMeeting", path)) {
        m_strNMeetingPath = path;
        UpdateData(FALSE);
    }
}

void CPrefTelephony::LoadFrom(const CSetting* p)
{
    if (!p)
        return;
    m_nIsIPhone = p->IsIPhone;
    m_strIPhonePath = p->IPhonePath;
    m_strNMeetingPath = p->NMeetingPath;
    UpdateData(FALSE);
}

void CPrefTelephony::SaveTo(CSetting* p) const
{
    if (!p)
        return;
    p->IsIPhone = m_nIsIPhone;
    p->IPhonePath = m_strIPhonePath;
    p->NMeetingPath = m_strNMeetingPath;
}

// --- system ---

CPrefSystem::CPrefSystem(QWidget* parent) : CPrefPage(142, Utf8ToSjis("システム"), parent)
{
    CreateControls();
}

void CPrefSystem::CreateControls()
{
    auto* top = new QVBoxLayout(this);
    QBoxLayout* box = nullptr;
    QGroupBox* buffer = MakePrefGroup(this, "バッファサイズ", &box);
    // These rows fill m_pNumbers[0] and [1], and the history field follows as [2]. DoDataExchange
    // pairs them with its values by index, so the order must agree there.
    const struct { int id; const char* label; } rows[] = {{IDC_MAXBUFFER, "最大(&M)"}, {IDC_THRESHOLDBUFFER, "削除後(&T)"}};
    for (int i = 0; i < 2; ++i) {
        m_pNumbers[i] = MakePrefEdit(buffer, rows[i].id);
        box->addLayout(Row(MakePrefLabel(buffer, rows[i].label, m_pNumbers[i]), m_pNumbers[i],
                           MakePrefLabel(buffer, "byte(s)")));
    }
    top->addWidget(buffer);
    m_pNumbers[2] = MakePrefEdit(this, IDC_MAXHISTORY);
    top->addLayout(Row(MakePrefLabel(this, "ヒストリの数(&H)", m_pNumbers[2]), m_pNumbers[2]));
    top->addWidget(MakePrefCheck(this, IDC_PASTECONFIRM, "ペースト時に確認ダイアログを表示する(&P)"));
    top->addStretch(1);
}

void CPrefSystem::DoDataExchange(bool bSave)
{
    DWORD* values[] = {&m_nMaxBufferSize, &m_nThresholdBufferSize, &m_nMaxHistory};
    // Cleared at the start of each read, so a field corrected since the last attempt no longer
    // blocks the page.
    if (bSave)
        m_pBadNumber = nullptr;
    for (int i = 0; i < 3; ++i) {
        if (!m_pNumbers[i])
            continue;
        if (!bSave) {
            // Parsing stops at the first bad field, and the members from there on keep their old
            // values. With "1000", "abc" and "50", the maximum becomes 1000, m_pBadNumber points
            // at the second field, and the history number is not read.
            m_pNumbers[i]->setText(QString::number(*values[i]));
        } else if (!m_pBadNumber && !ParseUnsigned(m_pNumbers[i]->text(), *values[i])) {
            m_pBadNumber = m_pNumbers[i];
        }
    }
    DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_PASTECONFIRM), m_bPasteConfirm);
}

// DoDataExchange only records the bad field; the message is shown here, once the exchange is over.
// Returning FALSE keeps the page up, with the wrong text selected for retyping.
BOOL CPrefSystem::OnKillActive()
{
    UpdateData(TRUE);
    if (m_pBadNumber) {
        MessageBox(IDS_PARSE_UINT);
        m_pBadNumber->setFocus();
        m_pBadNumber->selectAll();
        return FALSE;
    }
    return TRUE;
}

void CPrefSystem::LoadFrom(const CSetting* p)
{
    if (!p)
        return;
    m_nMaxBufferSize = static_cast<DWORD>(p->MaxBufferSize);
    m_nThresholdBufferSize = static_cast<DWORD>(p->ThresholdBufferSize);
    m_nMaxHistory = static_cast<DWORD>(p->MaxHistory);
    m_bPasteConfirm = p->PasteConfirm;
    UpdateData(FALSE);
}

void CPrefSystem::SaveTo(CSetting* p) const
{
    if (!p)
        return;
    p->MaxBufferSize = static_cast<int>(m_nMaxBufferSize);
    p->ThresholdBufferSize = static_cast<int>(m_nThresholdBufferSize);
    p->MaxHistory = static_cast<int>(m_nMaxHistory);
    p->PasteConfirm = m_bPasteConfirm;
}

// --- folders ---

int CFolderBrowser::Browse()
{
    // The dialog starts in m_strPath, which is replaced only when a folder is accepted, so after a
    // result of 2 it still holds the start folder.
    QFileDialog dlg(m_pOwner, QString(), SjisPathToQString(m_strPath));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    // Takes effect only together with the Directory mode set next.
    dlg.setOption(QFileDialog::ShowDirsOnly);
    dlg.setFileMode(QFileDialog::Directory);
    if (NestedLoop::ExecDialog(dlg).code != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return 2;
    m_strPath = LocalPathToSjis(dlg.selectedFiles().front().toStdString());
    return 1;
}

CPrefLogs::CPrefLogs(QWidget* parent) : CPrefPage(148, Utf8ToSjis("ディレクトリ設定"), parent)
{
    CreateControls();
}

void CPrefLogs::CreateControls()
{
    auto* top = new QVBoxLayout(this);
    QBoxLayout* box = nullptr;
    // Adds one label, edit and button row to a group and connects the button to the given member
    // function. The layout is passed in because box is pointed at a new one by each MakePrefGroup
    // call.
    auto folderRow = [&](QWidget* group, QBoxLayout* layout, int editID, const char* label, int buttonID,
                         const char* button, void (CPrefLogs::*handler)()) {
        QLineEdit* e = MakePrefEdit(group, editID);
        QPushButton* b = MakePrefButton(group, buttonID, button);
        layout->addLayout(Row(MakePrefLabel(group, label, e), e, b));
        connect(b, &QPushButton::clicked, this, handler);
    };
    QGroupBox* channel = MakePrefGroup(this, "チャンネルログ", &box);
    box->addWidget(MakePrefCheck(channel, IDC_CHANNELLOG, "自動的に保存する(&S)"));
    box->addWidget(MakePrefCheck(channel, IDC_CONSOLELOG, "コンソールのログを保存する(&C)"));
    folderRow(channel, box, IDC_CHANNELDIR, "保存ディレクトリ(&D)", IDC_BROWSECHANNELDIR, "参照(&F)...", &CPrefLogs::OnBrowseChannelLogs);
    top->addWidget(channel);
    QGroupBox* url = MakePrefGroup(this, "URLログ保存ディレクトリ", &box);
    box->addWidget(MakePrefCheck(url, IDC_URLLOG, "自動的に保存する(&L)"));
    folderRow(url, box, IDC_URLDIR, "保存ディレクトリ(&U)", IDC_BROWSEURLDIR, "参照(&B)...", &CPrefLogs::OnBrowseUrlLogs);
    top->addWidget(url);
    QGroupBox* dcc = MakePrefGroup(this, "ファイル受信", &box);
    folderRow(dcc, box, IDC_RECEIVEDIR, "ファイル受信ディレクトリ(&R)", IDC_BROWSERECEIVEDIR, "参照(&H)...", &CPrefLogs::OnBrowseReceiveDir);
    top->addWidget(dcc);
    top->addStretch(1);
}

void CPrefLogs::DoDataExchange(bool bSave)
{
    DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_CHANNELLOG), m_bChannel);
    DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_CONSOLELOG), m_bConsole);
    DDX_Check(bSave, FindControl<QCheckBox>(this, IDC_URLLOG), m_bURL);
    DDX_Text(bSave, FindControl<QLineEdit>(this, IDC_CHANNELDIR), m_strChannelDir);
    DDX_Text(bSave, FindControl<QLineEdit>(this, IDC_URLDIR), m_strURLDir);
    DDX_Text(bSave, FindControl<QLineEdit>(this, IDC_RECEIVEDIR), m_strDCCDir);
}

// folder refers to one of the page's own directory members. The UpdateData(TRUE) therefore
// refreshes it too, and the dialog starts in the folder now typed in the field. Passing a string
// that DoDataExchange does not handle would choose a folder that is never shown.
void CPrefLogs::BrowseInto(std::string& folder)
{
    UpdateData(TRUE);
    CFolderBrowser browser(this);
    browser.m_strPath = folder;
    if (browser.Browse() == 1) {
        folder = browser.m_strPath;
        UpdateData(FALSE);
    }
}

void CPrefLogs::OnBrowseChannelLogs() { BrowseInto(m_strChannelDir); }
void CPrefLogs::OnBrowseUrlLogs() { BrowseInto(m_strURLDir); }
void CPrefLogs::OnBrowseReceiveDir() { BrowseInto(m_strDCCDir); }

void CPrefLogs::LoadFrom(const CSetting* p)
{
    if (!p)
        return;
    m_bChannel = p->AutoChannelLogSave;
    m_bConsole = p->AutoConsoleLogSave;
    m_bURL = p->AutoURLLogSave;
    m_strChannelDir = p->ChannelLogsDir;
    m_strURLDir = p->URLLogsDir;
    m_strDCCDir = p->DCCReceiveDir;
    UpdateData(FALSE);
}

void CPrefLogs::SaveTo(CSetting* p) const
{
    if (!p)
        return;
    p->AutoChannelLogSave = m_bChannel;
    p->AutoConsoleLogSave = m_bConsole;
    p->AutoURLLogSave = m_bURL;
    p->ChannelLogsDir = m_strChannelDir;
    p->URLLogsDir = m_strURLDir;
    p->DCCReceiveDir = m_strDCCDir;
}
