/*
 * Shows an offered file, lets the user choose where to save it and displays the progress, while
 * the session carries out the commands posted to it. Init fills the fields and resets the
 * progress, SetState switches between waiting and receiving, and UpdateProgress takes the byte
 * counts that follow. The path edit is the source for the save path, and the button handlers copy
 * it into m_strSavePath before they use it. Questions and file dialogs run nested loops in which
 * this dialog may go away.
 */
#include "ui/dcc/dccreceivedlg.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <cinttypes>
#include <clocale>
#include <ctime>

#include "irc/dcc/dccfile.h"
#include "irc/dcc/dccwnd.h"
#include "platform/nestedloop.h"
#include "platform/shell.h"
#include "platform/sjis.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "res/textformat.h"
#include "ui/dcc/dccoverwritedlg.h"
#include "ui/dialogs/dialogutil.h"

std::string DccTimeText()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char buf[128];
    // The "C" locale keeps the text in the same plain form whatever the user's locale is. If it
    // cannot be created, the current locale is used instead.
    locale_t c = ::newlocale(LC_ALL_MASK, "C", nullptr);
    const std::size_t n = c ? ::strftime_l(buf, sizeof buf, "%c", &tm, c) : std::strftime(buf, sizeof buf, "%c", &tm);
    if (c)
        ::freelocale(c);
    // strftime returns 0 when the text does not fit, which gives an empty string.
    return std::string(buf, n);
}

CDccReceiveDlg::CDccReceiveDlg(QWidget* parent) : CDccTransferDlg(parent)
{
    setWindowTitle(QStringLiteral("ファイルを受信しますか？"));
    auto* grid = new QGridLayout(this);
    int row = 0;
    m_labelSender = new QLabel(this);
    m_labelTime = new QLabel(this);
    m_labelFile = new QLabel(this);
    m_labelSize = new QLabel(this);
    m_labelPeer = new QLabel(this);
    grid->addWidget(new QLabel(QStringLiteral("送信者"), this), row, 0);
    grid->addWidget(m_labelSender, row++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("相手のアドレス"), this), row, 0);
    grid->addWidget(m_labelPeer, row++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("送信時刻"), this), row, 0);
    grid->addWidget(m_labelTime, row++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("ファイル名"), this), row, 0);
    grid->addWidget(m_labelFile, row++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("ファイルサイズ"), this), row, 0);
    grid->addWidget(m_labelSize, row++, 1, 1, 2);
    auto* folderLabel = new QLabel(QStringLiteral("保存する場所(&S)"), this);
    grid->addWidget(folderLabel, row, 0);
    m_editFolder = new QLineEdit(this);
    folderLabel->setBuddy(m_editFolder);
    m_btnBrowse = new QPushButton(QStringLiteral("参照(&B)..."), this);
    grid->addWidget(m_editFolder, row, 1);
    grid->addWidget(m_btnBrowse, row++, 2);
    row = AddProgressRows(grid, row, QStringLiteral("受信完了時に自動的にこのダイアログを閉じる(&C)"));
    auto* buttons = new QHBoxLayout;
    m_btnReceive = new QPushButton(QStringLiteral("受信"), this);
    m_btnCancel = new QPushButton(QStringLiteral("中止"), this);
    m_btnOpenFile = new QPushButton(QStringLiteral("ファイルを開く(&V)"), this);
    m_btnOpenFolder = new QPushButton(QStringLiteral("フォルダを開く(&F)"), this);
    buttons->addWidget(m_btnReceive);
    buttons->addWidget(m_btnCancel);
    buttons->addWidget(m_btnOpenFile);
    buttons->addWidget(m_btnOpenFolder);
    grid->addLayout(buttons, row++, 0, 1, 3);
    m_btnReceive->setDefault(true);

    connect(m_btnReceive, &QPushButton::clicked, this, &CDccReceiveDlg::OnOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &CDccReceiveDlg::OnCancel);
    connect(m_btnBrowse, &QPushButton::clicked, this, &CDccReceiveDlg::OnBrowse);
    connect(m_btnOpenFile, &QPushButton::clicked, this, &CDccReceiveDlg::OnOpenFile);
    connect(m_btnOpenFolder, &QPushButton::clicked, this, &CDccReceiveDlg::OnOpenFolder);
    m_strOfferTime = DccTimeText();
}

CDccReceiveDlg::~CDccReceiveDlg() = default;

void CDccReceiveDlg::Init(const std::string& senderNick, const std::string& offeredName, const std::string& folder,
                          std::uint64_t size, HWND hSession, const std::string& settingName, const std::string& peer)
{
    // The path is joined from the result of DccBareName and not from the name as it was offered.
    m_strFileName = DccBareName(offeredName);
    m_nFileSize = size;
    m_strFolder = folder;
    m_strSavePath = DccJoinPath(folder, m_strFileName);
    SetSession(hSession);
    m_model.ResetProgress();
    // Cleared together with the model, so that FirstDone can report the end of a new transfer.
    m_bDone = FALSE;
    m_labelSender->setText(DccQ(senderNick + "\t(" + settingName + ")"));
    m_labelPeer->setText(DccQ(peer));
    m_labelTime->setText(DccQ(m_strOfferTime));
    m_labelFile->setText(DccQ(m_strFileName));
    m_labelSize->setText(QString::number(static_cast<qulonglong>(size)));
    // Despite its name the edit holds the full path, file name included.
    m_editFolder->setText(DccQ(m_strSavePath));
    m_staticProgress->clear();
}

void CDccReceiveDlg::SetState(int nState)
{
    // State 0 waits for the answer: there is no received file to open yet, and the path may still
    // be changed. Any other state means receiving, where a second accept and a new path are shut
    // out. That branch leaves the open buttons alone, so it relies on an earlier call with 0 to
    // have disabled them.
    if (nState == 0) {
        m_btnOpenFile->setEnabled(false);
        m_btnOpenFolder->setEnabled(false);
        m_btnBrowse->setEnabled(true);
    } else {
        m_btnReceive->setEnabled(false);
        m_btnBrowse->setEnabled(false);
        SetCaption(LoadString(IDS_RECEIVING));
        m_model.Start();
    }
}

BOOL CDccReceiveDlg::UpdateProgress(std::uint64_t received)
{
    const CDccProgressModel::CStep step = m_model.Update(received, m_nFileSize);
    BOOL first = FALSE;
    if (!step.bDone) {
        // The texts change only with the percentage. A chunk that leaves it at 42 touches neither
        // the label nor the caption "42%/name".
        if (step.bPercentChanged) {
            m_staticProgress->setText(DccQ(step.strProgress));
            SetCaption(std::to_string(step.nPercent) + "%/" + m_strFileName);
        }
    } else {
        // The cancel button now serves as the close button and still calls OnCancel.
        m_btnCancel->setText(DccText(IDS_DCC_CLOSE));
        m_staticProgress->setText(QStringLiteral("Done"));
        SetCaption(LoadString(IDS_RECEIVE_DONE));
        m_editFolder->setReadOnly(true);
        m_btnOpenFile->setEnabled(true);
        m_btnOpenFolder->setEnabled(true);
        m_btnCancel->setDefault(true);
        first = FirstDone();
        // The cancel is queued, so it runs after this method has returned to its caller. FirstDone
        // lets it be queued once even if further finished steps arrive, and a dialog deleted
        // before then drops the call.
        if (first && m_checkAutoClose->isChecked())
            QTimer::singleShot(0, this, [this] { OnCancel(); });
    }
    // Called for the last step as well, so a finished transfer paints its bar without waiting for
    // the timer.
    ShowStepBarAndRate(step);
    return first;
}

std::string CDccReceiveDlg::GetSavePath()
{
    m_strSavePath = DccS(m_editFolder->text());
    return m_strSavePath;
}

std::string CDccReceiveDlg::GetSenderText() const { return DccS(m_labelSender->text()); }
std::string CDccReceiveDlg::GetPeerText() const { return DccS(m_labelPeer->text()); }
BOOL CDccReceiveDlg::IsSavePathReadOnly() const { return m_editFolder->isReadOnly(); }

void CDccReceiveDlg::OnOK()
{
    // Takes in what the user typed since the path was last read.
    GetSavePath();
    std::uint64_t size = 0;
    const int status = DccFileStatus(m_strSavePath, size);
    // With status 0 the overwrite question is skipped and the plain receive command is posted.
    if (status != 0) {
        const std::string question = FormatString(IDS_ASK_OVERWRITE_FILE, {m_strSavePath});
        // Without a readable size there is nothing to resume from.
        COverwriteDlg dlg(this);
        dlg.Init(question, m_bUseResume && status == 1);
        // The session may end while the question is open, and this dialog with it.
        CLoopScope scope;
        scope.Watch(kLoopOwner, this);
        const int result = RunModalDialog(dlg);
        // The scope is tested first: if this dialog went while the question was open, the answer
        // no longer counts and no member may be touched. Dismissing the question has the same
        // effect as answering no, and the offer stays open.
        if (scope.IsGone() || result == COVERWRITE_NO || result == IDCANCEL)
            return;
        if (result == COVERWRITE_RESUME) {
            // Resume sends command 3 with the size of the file on disk: with 4096 bytes already
            // there, 4096 goes along as the position. The path is locked only if the post
            // succeeded, so it stays editable when there is no session.
            if (PostToSession(WM_DCC_RECVDLG_CMD, 3, static_cast<LPARAM>(size)))
                m_editFolder->setReadOnly(true);
            return;
        }
    }
    // Reached when no file was in the way or the user agreed to overwrite it.
    if (PostToSession(WM_DCC_RECVDLG_CMD, 1, 0))
        m_editFolder->setReadOnly(true);
}

void CDccReceiveDlg::OnCancel()
{
    StopFlashing();
    // The dialog does not hide itself here; the command leaves that to the session.
    PostToSession(WM_DCC_RECVDLG_CMD, 2, 0);
}

void CDccReceiveDlg::OnBrowse()
{
    GetSavePath();
    QFileDialog dlg(this, QString(), SjisPathToQString(m_strSavePath), QStringLiteral("All Files (*)"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // OnOK asks its own overwrite question, with resume as a choice, so a confirmation here would
    // ask twice.
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    const QString chosen = RunFileDialog(dlg);
    // RunFileDialog also returns an empty path when this dialog has gone, so the test guards the
    // members used below too.
    if (!chosen.isEmpty()) {
        // toStdString yields UTF-8, while m_strSavePath is kept in Shift-JIS.
        m_strSavePath = LocalPathToSjis(chosen.toStdString());
        m_editFolder->setText(DccQ(m_strSavePath));
    }
}

void CDccReceiveDlg::OnOpenFile()
{
    GetSavePath();
    const QString path = SjisPathToQString(m_strSavePath);
    // Checked separately so that a missing file gets its own message; the other warning is left
    // for a file that exists but could not be opened.
    if (!QFileInfo::exists(path)) {
        ShowWarning(IDS_FILE_OPEN_FAILED);
        return;
    }
    if (!ShellOpenFile(m_strSavePath))
        ShowWarning(IDS_NO_ASSOCIATION);
}

void CDccReceiveDlg::OnOpenFolder()
{
    GetSavePath();
    // The folder comes from the path alone: "/a/b.txt" gives "/a", whether or not the file exists.
    const QFileInfo info(SjisPathToQString(m_strSavePath));
    ShellOpenFile(LocalPathToSjis(info.absolutePath().toStdString()));
}
