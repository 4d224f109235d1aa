/*
 * Edits a copy of a setting's keyword options, held in the dialog's fields between the CSetting
 * and the controls. LoadSettings copies setting to fields, ToControls fields to controls,
 * UpdateData controls back to fields and SaveSettings fields to setting. DoModal saves nothing:
 * its code tells the caller whether to call SaveSettings. After a cancel the fields are no guide,
 * since OnBrowse may already have taken in unfinished edits.
 */
#include "ui/dialogs/keyworddlg.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/nestedloop.h"
#include "platform/wintypes.h"
#include "settings/setting.h"
#include "settings/strutil.h"
#include "ui/dialogs/dialogutil.h"

namespace {

// The edit control's lines are CR LF separated; Qt's are LF.
std::string FromEditLines(const QString& text)
{
    std::string s = DlgS(text), out;
    // Each LF becomes CR LF and a CR already there is dropped, so none is doubled: "a\nb" gives
    // "a\r\nb". Bytes can be compared singly because a Shift-JIS trail byte is 0x40 or higher and
    // so cannot be LF or CR.
    for (char c : s) {
        if (c == '\n')
            out += "\r\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}

QString ToEditLines(const std::string& text)
{
    // Dropping CR is enough, as the LF of each pair stays: "a\r\nb" becomes "a\nb".
    std::string s;
    for (char c : text)
        if (c != '\r')
            s += c;
    return DlgQ(s);
}

} // namespace

CKeywordDlg::CKeywordDlg(int bShowApplyAll, QWidget* parent) : QDialog(parent), m_bShowApplyAll(bShowApplyAll)
{
    setWindowTitle(QString::fromUtf8("キーワード設定"));
    setModal(true);
    auto* box = new QVBoxLayout(this);
    m_editKeywords = MakeControl<QPlainTextEdit>(this, IDC_KEYWORD_LIST);
    box->addWidget(m_editKeywords);
    m_checkBeep = MakeControl<QCheckBox>(this, IDC_KEYWORD_BEEP, "BEEPを鳴らす(&B)");
    m_btnUseWave = MakeControl<QCheckBox>(this, IDC_KEYWORD_USE_WAVE, "WAVEファイルを使用する(&W)");
    m_editWave = MakeControl<QLineEdit>(this, IDC_KEYWORD_WAVE);
    m_btnBrowse = MakeControl<QPushButton>(this, IDC_KEYWORD_BROWSE, "参照(&R)...");
    m_btnTest = MakeControl<QPushButton>(this, IDC_KEYWORD_TEST, "テスト(&T)");
    m_checkDeiconify = MakeControl<QCheckBox>(this, IDC_KEYWORD_DEICONIFY, "アイコン時は通常のサイズに戻す(&D)");
    m_checkRaise = MakeControl<QCheckBox>(this, IDC_KEYWORD_RAISE, "前面に出す(&F)");
    m_checkIgnoreCase = MakeControl<QCheckBox>(this, IDC_KEYWORD_IGNORE_CASE, "大文字小文字の区別をしない(&I)");
    m_checkFlash = MakeControl<QCheckBox>(this, IDC_KEYWORD_FLASH, "タイトルバーを点滅する(&L)");
    auto* grid = new QGridLayout;
    grid->addWidget(m_checkBeep, 0, 0, 1, 3);
    grid->addWidget(m_btnUseWave, 1, 0, 1, 3);
    grid->addWidget(m_editWave, 2, 0);
    grid->addWidget(m_btnBrowse, 2, 1);
    grid->addWidget(m_btnTest, 2, 2);
    box->addLayout(grid);
    for (QCheckBox* c : {m_checkDeiconify, m_checkRaise, m_checkIgnoreCase, m_checkFlash})
        box->addWidget(c);
    auto* buttons = new QHBoxLayout;
    auto* ok = MakeControl<QPushButton>(this, IDOK, "OK");
    auto* cancel = MakeControl<QPushButton>(this, IDCANCEL, "キャンセル");
    m_btnApplyAll = MakeControl<QPushButton>(this, IDC_APPLY_ALL, "すべての設定に適用");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(m_btnApplyAll);
    box->addLayout(buttons);
    ok->setDefault(true);
    // The fields are read first, because done() ends DoModal and the caller then works from them.
    connect(ok, &QPushButton::clicked, this, [this] {
        UpdateData();
        done(IDOK);
    });
    connect(cancel, &QPushButton::clicked, this, &CKeywordDlg::reject);
    connect(m_btnApplyAll, &QPushButton::clicked, this, &CKeywordDlg::OnApplyAll);
    connect(m_checkBeep, &QCheckBox::toggled, this, &CKeywordDlg::UpdateEnabling);
    connect(m_btnUseWave, &QCheckBox::toggled, this, &CKeywordDlg::UpdateEnabling);
    connect(m_btnBrowse, &QPushButton::clicked, this, &CKeywordDlg::OnBrowse);
    connect(m_btnTest, &QPushButton::clicked, this, &CKeywordDlg::OnTest);
}

CKeywordDlg::~CKeywordDlg() = default;

void CKeywordDlg::LoadSettings(const CSetting* pSetting)
{
    // A null setting leaves fields and controls as they were.
    if (!pSetting)
        return;
    m_bBeep = pSetting->Beep;
    m_bUseWave = pSetting->UseWaveFile;
    m_strWaveFile = pSetting->WaveFileName;
    m_bRaise = pSetting->Raise;
    m_bDeiconify = pSetting->Deiconify;
    m_bFlash = pSetting->FlashWindow;
    m_bIgnoreCase = pSetting->BeepIgnoreCase;
    // The keywords "foo" and "bar" become "foo\r\nbar"; SaveSettings splits the text at the same
    // separator.
    JoinStringList(pSetting->Keywords, m_strKeywords, "\r\n");
    ToControls();
}

void CKeywordDlg::SaveSettings(CSetting* pSetting) const
{
    if (!pSetting)
        return;
    pSetting->Beep = m_bBeep;
    pSetting->UseWaveFile = m_bUseWave;
    pSetting->WaveFileName = m_strWaveFile;
    pSetting->Raise = m_bRaise;
    pSetting->Deiconify = m_bDeiconify;
    pSetting->FlashWindow = m_bFlash;
    pSetting->BeepIgnoreCase = m_bIgnoreCase;
    SplitString(m_strKeywords, pSetting->Keywords, "\r\n");
}

void CKeywordDlg::ToControls()
{
    m_checkBeep->setChecked(m_bBeep != 0);
    m_editKeywords->setPlainText(ToEditLines(m_strKeywords));
    m_checkDeiconify->setChecked(m_bDeiconify != 0);
    m_checkRaise->setChecked(m_bRaise != 0);
    m_checkIgnoreCase->setChecked(m_bIgnoreCase != 0);
    m_btnUseWave->setChecked(m_bUseWave != 0);
    m_editWave->setText(DlgQ(m_strWaveFile));
    m_checkFlash->setChecked(m_bFlash != 0);
}

void CKeywordDlg::UpdateData()
{
    // Flags come back as 0 or 1, so a stored value of 2 shows as checked and is read as 1.
    m_bBeep = m_checkBeep->isChecked();
    m_strKeywords = FromEditLines(m_editKeywords->toPlainText());
    m_bDeiconify = m_checkDeiconify->isChecked();
    m_bRaise = m_checkRaise->isChecked();
    m_bIgnoreCase = m_checkIgnoreCase->isChecked();
    m_bUseWave = m_btnUseWave->isChecked();
    m_strWaveFile = DlgS(m_editWave->text());
    m_bFlash = m_checkFlash->isChecked();
}

void CKeywordDlg::OnInitDialog()
{
    if (!m_strCaption.empty())
        setWindowTitle(DlgQ(m_strCaption));
    // Fills the controls again, so that fields the caller changed after LoadSettings are shown.
    ToControls();
    // Called directly because toggled is sent only on a change: a new box set to unchecked sends
    // nothing, and the wave controls would stay enabled.
    UpdateEnabling();
    m_btnApplyAll->setVisible(m_bShowApplyAll != 0);
}

int CKeywordDlg::DoModal()
{
    OnInitDialog();
    return RunModalDialog(*this);
}

void CKeywordDlg::reject()
{
    done(IDCANCEL);
}

void CKeywordDlg::UpdateEnabling()
{
    const bool beep = m_checkBeep->isChecked();
    // The file controls need both boxes. With the beep off and the wave box on, all four controls
    // are disabled but the wave box keeps its check, so the choice returns when the beep is
    // switched on again.
    const bool wave = beep && m_btnUseWave->isChecked();
    m_btnUseWave->setEnabled(beep);
    m_editWave->setEnabled(wave);
    m_btnBrowse->setEnabled(wave);
    m_btnTest->setEnabled(wave);
}

void CKeywordDlg::OnBrowse()
{
    // Takes in the path as typed, so the file dialog starts from it and not from an older value.
    UpdateData();
    QFileDialog dlg(this);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setDefaultSuffix(QStringLiteral("wav"));
    dlg.setNameFilters({QStringLiteral("Wave File(*.wav) (*.wav)"), QStringLiteral("All File(*.*) (*)")});
    // The dialog opens in the folder of the current file: "/snd/hit.wav" gives "/snd".
    if (!m_strWaveFile.empty())
        dlg.setDirectory(QFileInfo(DlgQ(m_strWaveFile)).absolutePath());
    dlg.selectFile(QStringLiteral("*.wav"));
    if (NestedLoop::ExecDialog(dlg).code != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    m_strWaveFile = DlgS(dlg.selectedFiles().front());
    m_editWave->setText(DlgQ(m_strWaveFile));
}

void CKeywordDlg::OnTest()
{
    UpdateData();
    // Playing the file waits for the program's sound stand-in.
}

void CKeywordDlg::OnApplyAll()
{
    // Where the button is hidden, a call from elsewhere does nothing.
    if (!m_bShowApplyAll)
        return;
    UpdateData();
    // Nothing is applied to other settings here; the caller learns of the choice from this code.
    done(IDC_APPLY_ALL);
}
