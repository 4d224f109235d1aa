/*
 * Asks a three-way question and returns the id of the chosen button. The caller may set m_strName,
 * then DoModal puts it in the text and runs the dialog; each button ends the run through done()
 * with its own id. RunModalDialog turns a cut run into IDCANCEL, so a run ended from outside does
 * not read as OK.
 */
#include "ui/dialogs/exitconfirmdlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "document/docframe.h"
#include "res/stringids.h"
#include "res/textformat.h"
#include "ui/dialogs/dialogutil.h"

CExitConfirmDlg::CExitConfirmDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8("終了確認"));
    setModal(true);
    auto* box = new QVBoxLayout(this);
    m_staticText = MakeControl<QLabel>(this, IDC_EXIT_TEXT, "Veloraを終了しますか？");
    box->addWidget(m_staticText);
    auto* row = new QHBoxLayout;
    auto* ok = MakeControl<QPushButton>(this, IDOK, "OK");
    auto* iconify = MakeControl<QPushButton>(this, IDC_ICONIFY, "&ICON化する");
    auto* cancel = MakeControl<QPushButton>(this, IDCANCEL, "キャンセル");
    row->addWidget(ok);
    row->addWidget(iconify);
    row->addWidget(cancel);
    box->addLayout(row);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { done(IDOK); });
    connect(iconify, &QPushButton::clicked, this, [this] { done(IDC_ICONIFY); });
    connect(cancel, &QPushButton::clicked, this, &CExitConfirmDlg::reject);
}

CExitConfirmDlg::~CExitConfirmDlg() = default;

void CExitConfirmDlg::OnInitDialog()
{
    // Replaces the constructor's text at run time, so a name set after construction still shows.
    m_staticText->setText(DlgQ(FormatString(IDS_CONFIRM_EXIT, {m_strName})));
}

int CExitConfirmDlg::DoModal()
{
    OnInitDialog();
    return RunModalDialog(*this);
}

void CExitConfirmDlg::reject()
{
    // Escape and the window's close box answer as Cancel does.
    done(IDCANCEL);
}
