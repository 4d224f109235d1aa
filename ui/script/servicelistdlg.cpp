/*
 * Edits a setting's scripts in three parallel lists, m_files, m_names and m_states, where one
 * index means the same script in each and the same row of the list widget. DoModal builds them
 * before the window opens. A change to the rows calls SaveChecks while the widget still shows the
 * old rows, alters all three lists and redraws with FillList. The edit handlers reopen the text
 * editor until a pass is accepted or cancelled. Script files are written and document variables
 * replaced at once, so cancelling this dialog does not undo them.
 */
#include "ui/script/servicelistdlg.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <iterator>

#include "document/veloradoc.h"
#include "platform/nestedloop.h"
#include "platform/sjis.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "script/commands/controlflow.h"
#include "script/scriptfile.h"
#include "script/interp/scripttext.h"
#include "settings/strutil.h"
#include "ui/dialogs/dialogutil.h"
#include "ui/script/scripteditdlg.h"
#include "ui/views/viewcommon.h"

namespace {

// There is no range check: i must be a valid row, which the callers get from SelectedRow.
std::string& At(CStringList& list, int i)
{
    return *std::next(list.begin(), i);
}

// The row of the text in the list ignoring case, except that row; -1 when none.
int FindOther(const CStringList& list, const std::string& text, int except)
{
    // An except of -1 equals no index, so the whole list is searched.
    int i = 0;
    for (const std::string& e : list) {
        if (i != except && MbCompareNoCase(e, text) == 0)
            return i;
        ++i;
    }
    return -1;
}

void EraseAt(CStringList& list, int i)
{
    list.erase(std::next(list.begin(), i));
}

void InsertAt(CStringList& list, int i, const std::string& v)
{
    // An i equal to the size appends, which Move needs when a row goes to the very end.
    list.insert(std::next(list.begin(), i), v);
}

std::string EscapedVars(const std::string& vars)
{
    std::string escaped;
    EscapeBraces(vars, escaped);
    return escaped;
}

} // namespace

CServiceListDlg::CServiceListDlg(CVeloraDoc* document, QWidget* parent) : QDialog(parent), m_pDoc(document)
{
    setWindowTitle(QString::fromUtf8("サービスリストの編集"));
    setModal(true);
    auto* box = new QVBoxLayout(this);
    auto* listLabel = new QLabel(QString::fromUtf8("サービスリスト(&I)"), this);
    box->addWidget(listLabel);
    auto* row = new QHBoxLayout;
    m_pList = MakeControl<QListWidget>(this, IDC_LIST);
    listLabel->setBuddy(m_pList);
    row->addWidget(m_pList, 1);
    auto* side = new QVBoxLayout;
    // Ties a side button's id and caption to its handler, so one loop can build and connect them
    // all.
    struct Button
    {
        int id;
        const char* text;
        void (CServiceListDlg::*handler)();
    };
    const Button buttons[] = {
        {IDC_NEW, "新規(&N)", &CServiceListDlg::OnNew},
        {IDC_EDIT, "編集(&E)", &CServiceListDlg::OnEdit},
        {IDC_ADD, "追加(&A)", &CServiceListDlg::OnAdd},
        {IDC_DELETE, "削除(&D)", &CServiceListDlg::OnDelete},
        {IDC_SEND, "送信(&S)", &CServiceListDlg::OnSend},
        {IDC_UP, "↑(&U)", &CServiceListDlg::OnUp},
        {IDC_DOWN, "↓(&L)", &CServiceListDlg::OnDown},
    };
    for (const Button& b : buttons) {
        auto* w = MakeControl<QPushButton>(this, b.id, b.text);
        side->addWidget(w);
        // Copied out of the table, which is gone once the constructor returns, while the lambda
        // lives as long as the button.
        const auto handler = b.handler;
        connect(w, &QPushButton::clicked, this, [this, w, handler] {
            w->setFocus();
            (this->*handler)();
        });
    }
    side->addStretch();
    row->addLayout(side);
    box->addLayout(row);
    auto* bottom = new QHBoxLayout;
    auto* common = MakeControl<QPushButton>(this, IDC_EDIT_COMMON, "共通スクリプト編集(&C)");
    connect(common, &QPushButton::clicked, this, [this, common] {
        common->setFocus();
        OnEditCommon();
    });
    bottom->addWidget(common);
    bottom->addStretch();
    auto* ok = MakeControl<QPushButton>(this, 1, "OK");
    auto* cancel = MakeControl<QPushButton>(this, 2, "キャンセル");
    ok->setDefault(true);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    box->addLayout(bottom);
    connect(ok, &QPushButton::clicked, this, [this] {
        SaveChecks();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pList, &QListWidget::itemDoubleClicked, this, [this] { OnEdit(); });
    // Keeps m_states in step with every click on a check box; FillList blocks this signal while it
    // rebuilds the rows.
    connect(m_pList, &QListWidget::itemChanged, this, [this] { SaveChecks(); });
}

int CServiceListDlg::DoModal()
{
    // Runs before the loop starts, so the lists are already filtered and aligned when the first
    // handler can run.
    OnInitDialog();
    // Variable changes go into the document: the dialog ends when it goes.
    CLoopScope scope;
    scope.Watch(kLoopDocument, m_pDoc.data());
    return RunModalDialog(*this) == IDOK ? IDOK : IDCANCEL;
}

void CServiceListDlg::OnInitDialog()
{
    CStringList files, states;
    m_names.clear();
    auto state = m_states.begin();
    for (const std::string& file : m_files) {
        // The state is taken before the file is tested, so a skipped file uses up its own state.
        // With files a, b, c and states on, off, on, an unreadable b leaves a on and c on. Files
        // beyond the end of the states count as on.
        const std::string on = state != m_states.end() ? *state++ : std::string("on");
        std::string name;
        if (!ReadServiceName(file, name) || name.empty())
            continue;
        files.push_back(file);
        states.push_back(on);
        m_names.push_back(name);
    }
    // The lists now hold just the files whose service name could be read, so all three have the
    // same length and a row number fits each of them.
    m_files = files;
    m_states = states;
    m_strCommonPath = ResolveScriptPath("gscript.vsf");
    FillList(m_names.empty() ? -1 : 0);
}

void CServiceListDlg::FillList(int select)
{
    // Without the block, setting a check state would run SaveChecks in the middle of the loop. It
    // would clear m_states, which the iterator below walks, and refill it from a half-built list.
    const QSignalBlocker block(m_pList);
    m_pList->clear();
    auto state = m_states.begin();
    for (const std::string& name : m_names) {
        auto* item = new QListWidgetItem(DlgQ(name), m_pList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const bool on = state != m_states.end() && MbCompareNoCase(*state, "on") == 0;
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        if (state != m_states.end())
            ++state;
    }
    // With -1 no row is selected here, as callers ask for when the list is empty.
    if (select >= 0 && select < m_pList->count())
        m_pList->setCurrentRow(select);
}

int CServiceListDlg::SelectedRow() const
{
    const int row = m_pList->currentRow();
    // Checked against m_names as well as the widget, so a result other than -1 is a valid index
    // into the lists.
    return row >= 0 && row < static_cast<int>(m_names.size()) ? row : -1;
}

void CServiceListDlg::SaveChecks()
{
    // Rebuilds m_states from the widget alone. Call it while the widget still shows the rows the
    // states belong to, and before a state is added or removed, since whatever m_states held is
    // lost.
    m_states.clear();
    for (int i = 0; i < m_pList->count(); ++i)
        m_states.push_back(m_pList->item(i)->checkState() == Qt::Checked ? "on" : "off");
}

void CServiceListDlg::Message(UINT id)
{
    ShowDialogMessage(this, LoadString(id));
}

bool CServiceListDlg::AskOkCancel(UINT id)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("VELORA"), DlgQ(LoadString(id)),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    return NestedLoop::ExecDialog(box).code == QMessageBox::Ok;
}

void CServiceListDlg::OnAdd()
{
    QFileDialog dlg(this);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilter(QStringLiteral(" VELORA Script Files (*.vsf)"));
    dlg.setDirectory(SjisPathToQString(SetProgramDirectory()));
    if (NestedLoop::ExecDialog(dlg).code != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    AddServiceFile(LocalPathToSjis(QFileInfo(dlg.selectedFiles().first()).absoluteFilePath().toStdString()));
}

bool CServiceListDlg::AddServiceFile(const std::string& path)
{
    // The path is compared ignoring case with every listed file, before the file is read.
    if (FindOther(m_files, path, -1) >= 0) {
        Message(IDS_FILE_ALREADY_LISTED);
        return false;
    }
    std::string name;
    if (!ReadServiceName(path, name) || name.empty()) {
        Message(IDS_NO_SERVICE_NAME);
        return false;
    }
    bool renamed = false;
    // Each turn tests the current name and, if it is malformed or taken, asks for another. If the
    // file says "foo" and "foo" is listed, typing "bar" sets renamed and the next turn tests "bar"
    // in the same way. Refusing the question or giving an empty name leaves the lists and the file
    // untouched.
    for (;;) {
        const bool valid = IsValidServiceName(name);
        if (valid && FindOther(m_names, name, -1) < 0) {
            // The file's service header is rewritten only for a typed name; otherwise the file
            // already carries it.
            if (renamed) {
                std::string text, target;
                if (ReadTextFile(path, text) && SetServiceHeader(text, name, target))
                    WriteTextFile(path, target);
            }
            m_files.push_front(path);
            m_names.push_front(name);
            // The widget still shows the rows without the new one, so their states are saved
            // first. The new "on" must come after that, because SaveChecks would wipe it.
            SaveChecks();
            m_states.push_front("on");
            FillList(0);
            return true;
        }
        if (!AskOkCancel(valid ? IDS_SAME_SERVICE : IDS_BAD_SERVICE_NAME))
            return false;
        std::string typed;
        if (!AskTextLine(this, "ServiceName ?", typed) || typed.empty())
            return false;
        name = typed;
        renamed = true;
    }
}

void CServiceListDlg::OnDelete()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // Saved before the row is erased, so that row means the same script in all three lists.
    SaveChecks();
    EraseAt(m_files, row);
    EraseAt(m_names, row);
    EraseAt(m_states, row);
    FillList(m_names.empty() ? -1 : 0);
}

// Runs the editor once and checks what came back. The four texts are both input and output: on
// Repeat they hold what the user typed, so the next pass opens with it and nothing has to be
// entered again. Nothing is stored before all checks have passed, and the file itself is left to
// the caller.
CServiceListDlg::EPass CServiceListDlg::EditPass(std::string& path, std::string& name, std::string& body,
                                                 std::string& vars, int row, bool isNew)
{
    CScriptEditDlg dlg(this);
    dlg.SetTexts(path, name, body, vars);
    if (dlg.DoModal() != IDOK)
        return EPass::Cancelled;
    path = TrimScriptText(dlg.m_strPath);
    name = TrimScriptText(dlg.m_strName);
    body = TrimScriptText(dlg.m_strBody);
    vars = TrimScriptText(dlg.m_strVars);
    // An edited script may keep its own path and name, so its row is left out of the duplicate
    // checks; a new one is compared with every row.
    const int except = isNew ? -1 : row;
    // The tests run in order and the first that fails gives the message, so the user sees one
    // problem a pass.
    UINT failed = 0;
    if (body.empty())
        failed = IDS_EMPTY_SOURCE;
    else if (path.empty())
        failed = IDS_EMPTY_FILE_NAME;
    else if (name.empty())
        failed = IDS_EMPTY_SERVICE_NAME;
    else if (!CountBraceBalance(body))
        failed = IDS_BRACES;
    if (!failed) {
        // Resolved before any comparison, because the listed files and the common path are full
        // paths. The common script's path is refused here, as a service saved there would
        // overwrite it.
        path = ResolveScriptPath(path);
        if (!IsValidServiceName(name) || MbCompareNoCase(path, m_strCommonPath) == 0)
            failed = IDS_BAD_SERVICE_NAME;
    }
    if (failed) {
        Message(failed);
        return EPass::Repeat;
    }
    // The overwrite question is only for a file on disk that is not in the list. An edited
    // script's own path is listed, so saving it again asks nothing, and a path of another row is
    // refused just below.
    if (QFileInfo::exists(SjisPathToQString(path)) && FindOther(m_files, path, -1) < 0 && !AskOkCancel(IDS_FILE_EXISTS))
        return EPass::Repeat;
    if (FindOther(m_files, path, except) >= 0)
        failed = IDS_FILE_ALREADY_LISTED;
    else if (FindOther(m_names, name, except) >= 0)
        failed = IDS_SAME_SERVICE;
    if (failed) {
        Message(failed);
        return EPass::Repeat;
    }
    if (m_pDoc) {
        // The service's old variables go first, so one the user deleted from the text does not
        // linger beside the parsed ones.
        m_pDoc->GetVarTable().RemoveService(name);
        m_pDoc->GetVarTable().ParseVarBlock(vars, name);
    }
    return EPass::Done;
}

void CServiceListDlg::WriteServiceFile(const std::string& path, const std::string& name, const std::string& body,
                                       const std::string& vars)
{
    WriteTextFile(path, ComposeScriptFile("/Service " + name, body, EscapedVars(vars)));
}

void CServiceListDlg::OnEdit()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    std::string path = At(m_files, row);
    std::string name = At(m_names, row);
    std::string vars;
    if (m_pDoc)
        m_pDoc->GetVarTable().ExportVarBlock(vars, name);
    std::string text;
    CStringList headers, bodies;
    // A file that cannot be read or split into sections ends the edit here, before a window opens.
    if (!ReadTextFile(path, text) || !SplitSectionBlocks(text, headers, bodies) || bodies.empty())
        return;
    std::string body = bodies.front();
    EPass pass;
    while ((pass = EditPass(path, name, body, vars, row, false)) == EPass::Repeat) {
    }
    // The editor ran its own event loop, so the row is tested again before it is used as an index.
    if (pass != EPass::Done || row >= static_cast<int>(m_names.size()))
        return;
    WriteServiceFile(path, name, body, vars);
    // Rows are redrawn from m_states, so the current check marks are saved before FillList clears
    // the widget.
    SaveChecks();
    At(m_files, row) = path;
    At(m_names, row) = name;
    FillList(row);
}

void CServiceListDlg::OnNew()
{
    std::string path = "newfile.vsf";
    std::string name = LoadString(IDS_NEW_SERVICE);
    std::string body = LoadString(IDS_NEW_SERVICE_BODY);
    std::string vars;
    EPass pass;
    // Row -1 and isNew make the pass compare with the whole list. When it is done, path has
    // changed from the bare default to a resolved full path.
    while ((pass = EditPass(path, name, body, vars, -1, true)) == EPass::Repeat) {
    }
    if (pass != EPass::Done)
        return;
    WriteServiceFile(path, name, body, vars);
    // Same order as in AddServiceFile: old rows saved, then the new script put in front of all
    // three lists, then redrawn.
    SaveChecks();
    m_files.push_front(path);
    m_names.push_front(name);
    m_states.push_front("on");
    FillList(0);
}

CServiceListDlg::EPass CServiceListDlg::EditCommonPass(std::string& body, std::string& vars)
{
    CScriptEditDlg dlg(this);
    dlg.SetTextsReadOnly("gscript.vsf", LoadString(IDS_COMMON_NAME), body, vars);
    if (dlg.DoModal() != IDOK)
        return EPass::Cancelled;
    body = TrimScriptText(dlg.m_strBody);
    vars = TrimScriptText(dlg.m_strVars);
    if (body.empty()) {
        Message(IDS_EMPTY_SOURCE);
        return EPass::Repeat;
    }
    if (!CountBraceBalance(body)) {
        Message(IDS_BRACES);
        return EPass::Repeat;
    }
    if (m_pDoc) {
        // The empty service name stands for the common script's variables, here and in
        // OnEditCommon's export.
        m_pDoc->GetVarTable().RemoveService(std::string());
        m_pDoc->GetVarTable().ParseVarBlock(vars, std::string());
    }
    return EPass::Done;
}

void CServiceListDlg::OnEditCommon()
{
    std::string vars, body, text;
    if (m_pDoc)
        m_pDoc->GetVarTable().ExportVarBlock(vars, std::string());
    if (ReadTextFile(m_strCommonPath, text)) {
        CStringList headers, bodies;
        if (!SplitSectionBlocks(text, headers, bodies) || bodies.empty()) {
            Message(IDS_BAD_SCRIPT_FILE);
            return;
        }
        // A file whose first header is not "/Global", in any letter case, is left alone, so a
        // service script at this path is not overwritten.
        if (!EqualNoCase(TrimScriptText(headers.front()), "/Global")) {
            Message(IDS_NOT_COMMON_FILE);
            return;
        }
        body = bodies.front();
    } else {
        // With no readable common file the editor starts from the default body, and the variables
        // exported above are dropped.
        body = LoadString(IDS_NEW_COMMON_BODY);
        vars.clear();
    }
    EPass pass;
    while ((pass = EditCommonPass(body, vars)) == EPass::Repeat) {
    }
    if (pass == EPass::Done)
        WriteTextFile(m_strCommonPath, ComposeScriptFile("/Global", body, EscapedVars(vars)));
}

void CServiceListDlg::OnSend()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    std::string nick;
    // The document is tested last, after the question has closed, because it may go while the
    // question is open.
    if (!AskTextLine(this, "nickname?", nick) || nick.empty() || !m_pDoc)
        return;
    // Nick and path are arguments of the line, never part of its text.
    m_pDoc->ExecuteLineEx(kDropSendToNickLine, {nick, At(m_files, row)});
}

void CServiceListDlg::Move(int delta)
{
    const int row = SelectedRow();
    const int to = row + delta;
    // The row needs its own test: with nothing selected, row is -1 and a move down gives to = 0,
    // which looks valid.
    if (row < 0 || to < 0 || to >= static_cast<int>(m_names.size()))
        return;
    SaveChecks();
    for (CStringList* list : {&m_files, &m_names, &m_states}) {
        // Copied, because At returns a reference into the element that EraseAt removes next.
        // Moving row 0 of a, b, c down erases a, leaving b, c, and inserting at 1 gives b, a, c.
        const std::string v = At(*list, row);
        EraseAt(*list, row);
        InsertAt(*list, to, v);
    }
    // The moved script stays selected, so pressing the button again carries it further.
    FillList(to);
}

void CServiceListDlg::OnUp()
{
    Move(-1);
}

void CServiceListDlg::OnDown()
{
    Move(1);
}
