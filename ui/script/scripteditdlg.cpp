/*
 * Puts script texts into dialog controls and, for the edit dialog, takes them back. The edit
 * dialog builds its controls once; a caller sets the texts, runs DoModal and reads the string
 * members, which DoModal changes only on OK. The install dialog rebuilds its read-only controls at
 * each DoModal from members filled beforehand and returns just the choice. The members hold
 * Shift-JIS, so texts are converted on their way into and out of the controls.
 */
#include "ui/script/scripteditdlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/wintypes.h"
#include "script/scriptfile.h"
#include "ui/dialogs/dialogutil.h"

namespace {

// The program's texts use CR LF; the edit controls use LF.
QString ToEdit(const std::string& sjis)
{
    return DlgQ(sjis).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

std::string FromEdit(const QString& text)
{
    // The copy is needed because replace works in place. "a\nb" becomes "a\r\nb", so a bare LF in
    // the loaded text comes back as CR LF.
    return DlgS(QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
}

} // namespace

CScriptEditDlg::CScriptEditDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8("スクリプト編集"));
    setModal(true);
    auto* box = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_pName = MakeControl<QLineEdit>(this, IDC_NAME);
    m_pPath = MakeControl<QLineEdit>(this, IDC_PATH);
    form->addRow(QString::fromUtf8("サービス名(&S)"), m_pName);
    form->addRow(QString::fromUtf8("ファイルパス(&F)"), m_pPath);
    box->addLayout(form);
    auto* bodyLabel = new QLabel(QString::fromUtf8("ソース(&E)"), this);
    box->addWidget(bodyLabel);
    m_pBody = MakeControl<QPlainTextEdit>(this, IDC_BODY);
    // The label's &E shortcut moves the focus to its buddy, the edit control.
    bodyLabel->setBuddy(m_pBody);
    m_pBody->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->addWidget(m_pBody, 3);
    auto* varsLabel = new QLabel(QString::fromUtf8("変数(&V)"), this);
    box->addWidget(varsLabel);
    m_pVars = MakeControl<QPlainTextEdit>(this, IDC_VARS);
    varsLabel->setBuddy(m_pVars);
    box->addWidget(m_pVars, 1);
    auto* buttons = new QDialogButtonBox(this);
    auto* align = MakeControl<QPushButton>(this, 3, "{}揃え(&A)");
    auto* ok = MakeControl<QPushButton>(this, 1, "OK");
    auto* cancel = MakeControl<QPushButton>(this, 2, "キャンセル");
    buttons->addButton(align, QDialogButtonBox::ActionRole);
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    box->addWidget(buttons);
    connect(align, &QPushButton::clicked, this, &CScriptEditDlg::OnAlignBraces);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CScriptEditDlg::SetTexts(const std::string& path, const std::string& name, const std::string& body,
                              const std::string& vars)
{
    m_strPath = path;
    m_strName = name;
    m_strBody = body;
    m_strVars = vars;
    // Clears a flag left by an earlier SetTextsReadOnly, so one dialog object can serve both kinds
    // of text.
    m_bFixed = 0;
}

void CScriptEditDlg::SetTextsReadOnly(const std::string& path, const std::string& name, const std::string& body,
                                      const std::string& vars)
{
    SetTexts(path, name, body, vars);
    // Must follow SetTexts, which sets the flag to 0.
    m_bFixed = 1;
}

int CScriptEditDlg::DoModal()
{
    m_pPath->setText(DlgQ(m_strPath));
    m_pName->setText(DlgQ(m_strName));
    m_pBody->setPlainText(ToEdit(m_strBody));
    m_pVars->setPlainText(ToEdit(m_strVars));
    // Only the path and the name are locked; body and variables stay editable in either mode.
    m_pPath->setReadOnly(m_bFixed != 0);
    m_pName->setReadOnly(m_bFixed != 0);
    // Anything but OK leaves the four strings as they were, with the edits still only in the
    // controls.
    if (RunModalDialog(*this) != IDOK)
        return IDCANCEL;
    m_strPath = DlgS(m_pPath->text());
    m_strName = DlgS(m_pName->text());
    m_strBody = FromEdit(m_pBody->toPlainText());
    m_strVars = FromEdit(m_pVars->toPlainText());
    return IDOK;
}

void CScriptEditDlg::OnAlignBraces()
{
    std::string indented;
    // Works on the control's current text, not on m_strBody, so fresh typing is included and
    // Cancel still discards the result.
    IndentScriptText(FromEdit(m_pBody->toPlainText()), indented);
    // Replacing the whole text also clears the undo history.
    m_pBody->setPlainText(ToEdit(indented));
}

CScriptInstallDlg::CScriptInstallDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8("スクリプトインストール"));
    setModal(true);
}

int CScriptInstallDlg::DoModal()
{
    // Built at each run from the texts the installer filled in; nothing is read back.
    delete layout();
    // Only direct children are deleted, as each takes its own children with it; a recursive list
    // would delete those twice. The layout goes first because a widget takes no new layout while
    // it has one.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    auto* box = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // Adds one read-only row; rows appear in the order of the calls. Labels are UTF-8 literals,
    // the texts Shift-JIS.
    auto line = [&](int id, const char* label, const std::string& text) {
        auto* e = MakeControl<QLineEdit>(this, id);
        e->setText(DlgQ(text));
        e->setReadOnly(true);
        form->addRow(QString::fromUtf8(label), e);
    };
    line(IDC_SET_NAME, "スクリプトセット名", m_strSetName);
    line(IDC_AUTHOR, "作成者", m_strAuthor);
    auto* files = MakeControl<QPlainTextEdit>(this, IDC_FILES);
    files->setPlainText(ToEdit(m_strFiles));
    files->setReadOnly(true);
    form->addRow(QString::fromUtf8("更新ファイル一覧"), files);
    auto* hosts = MakeControl<QPlainTextEdit>(this, IDC_HOSTS);
    hosts->setPlainText(ToEdit(m_strHosts));
    hosts->setReadOnly(true);
    // Limits the height to four line spacings: 16 pixels a line would give 64. A longer list
    // scrolls.
    hosts->setMaximumHeight(hosts->fontMetrics().lineSpacing() * 4);
    form->addRow(QString::fromUtf8("ダウンロード元"), hosts);
    line(IDC_MAIL, "メールアドレス", m_strMail);
    line(IDC_VERSION, "バージョン", m_strVersion);
    line(IDC_DATE, "日付", m_strDate);
    line(IDC_DESCRIPTION, "簡単な説明", m_strDescription);
    box->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = MakeControl<QPushButton>(this, 1, "OK");
    auto* cancel = MakeControl<QPushButton>(this, 2, "キャンセル");
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    box->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    return RunModalDialog(*this) == IDOK ? IDOK : IDCANCEL;
}
