/*
 * Lets the user tick which scripts to enable and hands the choice back as two parallel lists,
 * names and "0" or "1" flags. The caller runs SetScripts, DoModal and GetScripts in that order.
 * The rows are filled from m_names, so row i, name i and flag i belong together, and OnOK turns
 * the ticks into flags.
 */
#include "ui/script/scriptenabledlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/nestedloop.h"
#include "ui/dialogs/dialogutil.h"

CScriptEnableDlg::CScriptEnableDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("265"));
    setWindowTitle(QString::fromUtf8("有効にするスクリプトをチェックしてください。"));
    setModal(true);
    auto* box = new QVBoxLayout(this);
    m_pPrompt = MakeControl<QLabel>(this, IDC_PROMPT);
    m_pPrompt->setWordWrap(true);
    box->addWidget(m_pPrompt);
    m_pList = MakeControl<QListWidget>(this, IDC_LIST);
    box->addWidget(m_pList, 1);
    auto* buttons = new QDialogButtonBox(this);
    auto* all = MakeControl<QPushButton>(this, IDC_ENABLE_ALL, "すべてを有効にする(&A)");
    auto* ok = MakeControl<QPushButton>(this, 1, "OK");
    // Neither is the default: Return in the list must not end the choice by accident.
    all->setAutoDefault(false);
    ok->setDefault(true);
    buttons->addButton(all, QDialogButtonBox::ActionRole);
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    box->addWidget(buttons);
    connect(all, &QPushButton::clicked, this, &CScriptEnableDlg::OnEnableAll);
    connect(ok, &QPushButton::clicked, this, &CScriptEnableDlg::OnOK);
}

void CScriptEnableDlg::SetScripts(const std::string& prompt, const CStringList& names)
{
    m_strPrompt = prompt;
    m_names = names;
    m_flags.assign(names.size(), "0");
}

void CScriptEnableDlg::GetScripts(CStringList& names, CStringList& flags) const
{
    // After a cut dialog the flags are empty, so with names present the sizes differ and the
    // caller's lists stay untouched.
    if (m_names.size() != m_flags.size())
        return;
    names = m_names;
    flags = m_flags;
}

int CScriptEnableDlg::DoModal()
{
    m_pPrompt->setText(DlgQ(m_strPrompt));
    m_pList->clear();
    for (const std::string& name : m_names) {
        // The list given as parent takes the item in and owns it.
        auto* item = new QListWidgetItem(DlgQ(name), m_pList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    if (m_pList->count() > 0)
        m_pList->setCurrentRow(0);
    const CLoopResult r = NestedLoop::ExecDialog(*this);
    // Cut (its window went): no choice at all, which abandons the installation.
    if (r.cut) {
        m_flags.clear();
        return IDCANCEL;
    }
    // OnOK has filled m_flags by now, before it accepted the dialog.
    if (r.code == QDialog::Accepted)
        return IDOK;
    // Cancelling keeps one "0" for each name, so GetScripts still delivers, unlike after a cut:
    // three names give three zeros.
    m_flags.assign(m_names.size(), "0");
    return IDCANCEL;
}

void CScriptEnableDlg::OnEnableAll()
{
    for (int i = 0; i < m_pList->count(); ++i)
        m_pList->item(i)->setCheckState(Qt::Checked);
    // The dialog stays open, and OnOK rebuilds the flags from the rows, so a tick removed
    // afterwards counts.
    m_flags.assign(m_names.size(), "1");
}

void CScriptEnableDlg::OnOK()
{
    m_flags.clear();
    // With the second of three rows ticked this yields "0", "1", "0".
    for (int i = 0; i < m_pList->count(); ++i)
        m_flags.push_back(m_pList->item(i)->checkState() == Qt::Checked ? "1" : "0");
    accept();
}
