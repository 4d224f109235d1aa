/*
 * Builds the window for sending a file and turns its buttons into messages for the session that
 * does the transfer. Init fills in the fields and the session handle, OnOK and OnCancel post
 * command 1 or 2 to that session, and SetState and UpdateProgress then show how the transfer goes.
 * The dialog moves no data itself. Its figures come from m_model, which has to be reset and
 * started by the waiting and sending states before progress is reported.
 */
#include "ui/dcc/dccsenddlg.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "irc/dcc/dccwnd.h"
#include "platform/sjis.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "res/textformat.h"
#include "ui/dcc/dccreceivedlg.h"

CDccSendDlg::CDccSendDlg(QWidget* parent) : CDccTransferDlg(parent)
{
    setWindowTitle(QStringLiteral("送信しますか？"));
    auto* grid = new QGridLayout(this);
    // Counts the grid rows; the last widget of a row advances it.
    int row = 0;
    m_labelTime = new QLabel(this);
    grid->addWidget(new QLabel(QStringLiteral("送信時刻"), this), row, 0);
    grid->addWidget(m_labelTime, row++, 1, 1, 2);
    m_editRecipient = new QLineEdit(this);
    auto* recipientLabel = new QLabel(QStringLiteral("送信先(&S)"), this);
    recipientLabel->setBuddy(m_editRecipient);
    grid->addWidget(recipientLabel, row, 0);
    grid->addWidget(m_editRecipient, row++, 1, 1, 2);
    // Switches the input method off for this field, so text is typed into it directly.
    m_editRecipient->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_editFile = new QLineEdit(this);
    m_btnBrowse = new QPushButton(QStringLiteral("参照(&B)..."), this);
    auto* fileLabel = new QLabel(QStringLiteral("送信ファイル(&F)"), this);
    fileLabel->setBuddy(m_editFile);
    grid->addWidget(fileLabel, row, 0);
    grid->addWidget(m_editFile, row, 1);
    grid->addWidget(m_btnBrowse, row++, 2);
    // The shared progress rows are placed from this row on, and the returned row is where the
    // buttons go.
    row = AddProgressRows(grid, row, QStringLiteral("送信完了時に自動的にこのダイアログを閉じる(&C)"));
    auto* buttons = new QHBoxLayout;
    m_btnSend = new QPushButton(QStringLiteral("送信"), this);
    m_btnCancel = new QPushButton(QStringLiteral("中止"), this);
    buttons->addWidget(m_btnSend);
    buttons->addWidget(m_btnCancel);
    grid->addLayout(buttons, row++, 0, 1, 3);
    m_btnSend->setDefault(true);
    connect(m_btnSend, &QPushButton::clicked, this, &CDccSendDlg::OnOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &CDccSendDlg::OnCancel);
    connect(m_btnBrowse, &QPushButton::clicked, this, &CDccSendDlg::OnBrowse);
    // Comes last because the idle state touches the buttons and edits made above.
    SetState(DCCSEND_IDLE);
}

CDccSendDlg::~CDccSendDlg() = default;

void CDccSendDlg::Init(const std::string& filePath, const std::string& recipientNick, HWND hSession)
{
    m_editRecipient->setText(DccQ(recipientNick));
    m_editFile->setText(DccQ(filePath));
    SetSession(hSession);
    m_labelTime->setText(DccQ(DccTimeText()));
}

void CDccSendDlg::ShowTopmost()
{
    // Set before show(), so a hidden window appears once, already with the flag.
    SetTopmost(true);
    show();
}

// Cancels from a later turn of the event loop, so the caller's own work on the dialog ends first.
// With this as the timer's context, the call is dropped if the dialog is destroyed before then.
void CDccSendDlg::CloseLater()
{
    QTimer::singleShot(0, this, [this] { OnCancel(); });
}

// Sets the widgets for one stage of the transfer. A stage changes only what it names, so anything
// else keeps its look from the stage before.
void CDccSendDlg::SetState(int nState)
{
    switch (nState) {
    case DCCSEND_IDLE:
        m_btnSend->setEnabled(true);
        m_btnBrowse->setEnabled(true);
        m_editRecipient->setReadOnly(false);
        m_editFile->setReadOnly(false);
        break;
    case DCCSEND_WAITING:
        SetCaption(LoadString(IDS_WAITING_PEER));
        m_btnSend->setEnabled(false);
        m_btnBrowse->setEnabled(false);
        m_btnCancel->setText(DccText(IDS_DCC_ABORT));
        // The fields are locked while the peer is awaited, so they keep showing what was offered;
        // the done state unlocks them.
        m_editRecipient->setReadOnly(true);
        m_editFile->setReadOnly(true);
        m_progress->setEnabled(true);
        m_progress->setValue(0);
        m_staticProgress->setEnabled(true);
        m_staticProgress->clear();
        m_staticRate->clear();
        // Clears the figures and the done mark of an earlier send, so that a second send from the
        // same dialog starts from nothing.
        m_model.ResetProgress();
        m_bDone = FALSE;
        break;
    case DCCSEND_SENDING:
        // UpdateProgress rewrites the caption only when the percentage changes, so the starting 0%
        // has to be put there now.
        SetCaption(FormatString(IDS_SENDING, {"0%"}));
        m_btnSend->setEnabled(false);
        m_btnBrowse->setEnabled(false);
        m_btnCancel->setText(DccText(IDS_DCC_ABORT));
        m_progress->setEnabled(true);
        m_staticProgress->setEnabled(true);
        m_model.Start();
        break;
    case DCCSEND_DONE:
        SetCaption(LoadString(IDS_SEND_DONE));
        m_btnCancel->setText(DccText(IDS_DCC_CLOSE));
        m_editRecipient->setReadOnly(false);
        m_editFile->setReadOnly(false);
        m_staticProgress->setText(QStringLiteral("Done"));
        // Enter now closes the finished dialog.
        m_btnCancel->setDefault(true);
        break;
    // An unknown state returns before m_nState is stored, so GetState keeps giving the last valid
    // one.
    default:
        return;
    }
    m_nState = nState;
}

// Feeds the acknowledged byte count to the model and shows the step it returns. The result can be
// other than FALSE only on a finished step, where FirstDone decides it.
BOOL CDccSendDlg::UpdateProgress(std::uint64_t acked, std::uint64_t size)
{
    const CDccProgressModel::CStep step = m_model.Update(acked, size);
    BOOL first = FALSE;
    if (!step.bDone) {
        // Text and caption change only with the whole percentage: many small acknowledgements
        // within 41% cause one rewrite, not one each.
        if (step.bPercentChanged) {
            m_staticProgress->setText(DccQ(step.strProgress));
            SetCaption(FormatString(IDS_SENDING, {std::to_string(step.nPercent) + "%"}));
        }
    } else {
        SetState(DCCSEND_DONE);
        first = FirstDone();
    }
    ShowStepBarAndRate(step);
    return first;
}

std::string CDccSendDlg::GetRecipient() const { return DccS(m_editRecipient->text()); }
std::string CDccSendDlg::GetFilePath() const { return DccS(m_editFile->text()); }

void CDccSendDlg::OnOK()
{
    if (GetFilePath().empty() || GetRecipient().empty()) {
        ShowWarning(IDS_SEND_FIELDS_EMPTY);
        return;
    }
    // The window gives up its place on top only once the session has been sent the command.
    if (PostToSession(WM_DCC_SENDDLG_CMD, 1, 0))
        SetTopmost(false);
}

// Does nothing when the flag already has the wanted value, which spares the window a needless hide
// and show.
void CDccSendDlg::SetTopmost(bool bTopmost)
{
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == bTopmost)
        return;
    // Qt hides a window when its flags change, so its visibility is noted first and restored
    // afterwards.
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, bTopmost);
    if (visible)
        show();
}

// Leaves the ending to the session if the command can be posted; without a session to take it, the
// dialog just hides.
void CDccSendDlg::OnCancel()
{
    StopFlashing();
    if (!PostToSession(WM_DCC_SENDDLG_CMD, 2, 0))
        hide();
}

void CDccSendDlg::OnBrowse()
{
    // A window kept on top could cover the file dialog. The flag is not set again afterwards.
    SetTopmost(false);
    QFileDialog dlg(this, QString(), QString(), QStringLiteral("All Files (*)"));
    dlg.setFileMode(QFileDialog::ExistingFile);
    // An empty result means no file was chosen, and the edit then keeps its text. Otherwise the
    // path goes through Shift_JIS, the form in which this dialog's strings are kept.
    const QString chosen = RunFileDialog(dlg);
    if (!chosen.isEmpty())
        m_editFile->setText(DccQ(LocalPathToSjis(chosen.toStdString())));
}
