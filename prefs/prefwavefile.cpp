/*
 * Holds two kinds of helpers for preference pages: choosing and test-playing a wave file, and
 * building or reading simple controls. Paths are Shift-JIS outside the file dialog. The check box
 * and radio helpers append to the layout PageLayout finds or makes, so controls appear in the
 * order of the calls.
 */
#include "prefs/prefwavefile.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/nestedloop.h"
#include "platform/sjis.h"
#include "platform/sound.h"

std::string AskWaveFile(QWidget* parent, const std::string& current)
{
    QFileDialog dlg(parent);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setNameFilters({QStringLiteral("Wave File(*.wav) (*.wav)"), QStringLiteral("All File(*.*) (*)")});
    if (!current.empty()) {
        // The drive and folder of the path: everything up to its last separator.
        const std::string local = SjisPathToLocal(current);
        // For "/snd/bell.wav" the cut keeps "/snd/"; without a slash the dialog keeps its own
        // starting folder.
        const std::size_t slash = local.rfind('/');
        if (slash != std::string::npos)
            dlg.setDirectory(QString::fromStdString(local.substr(0, slash + 1)));
    }
    dlg.selectFile(QStringLiteral("*.wav"));
    // An accepted dialog without a selected file counts as cancelled too.
    if (NestedLoop::ExecDialog(dlg).code != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return QStringToSjis(dlg.selectedFiles().front());
}

// Constructor and destructor are defined here because the unique_ptr member needs the complete
// CSystemSound.
CWaveTester::CWaveTester() = default;
CWaveTester::~CWaveTester() = default;

void CWaveTester::Test(const std::string& path)
{
    if (path.empty())
        return;
    CSoundSink* sink = m_pSink;
    if (!sink) {
        // Made once and kept as a member, because the asynchronous sound is still playing when
        // this call returns.
        if (!m_pSystem)
            m_pSystem = std::make_unique<CSystemSound>();
        sink = m_pSystem.get();
    }
    if (!sink->PlaySoundFile(path, SND_FILENAME | SND_ASYNC))
        sink->MessageBeep(MB_BEEP_DEFAULT);
}

// Null entries are skipped but still count, so the index is the position in the list: with {a,
// null, c} and c checked, saving gives 2. Loading checks the button at that position and unchecks
// the others, so -1 or an index past the end clears the group.
void DDX_Radio(bool bSave, std::initializer_list<QAbstractButton*> buttons, int& value)
{
    if (bSave) {
        value = -1;
        int i = 0;
        for (QAbstractButton* b : buttons) {
            if (b && b->isChecked()) {
                value = i;
                break;
            }
            ++i;
        }
        return;
    }
    // Auto-exclusive buttons refuse to uncheck the last one; "none" must show too.
    int i = 0;
    for (QAbstractButton* b : buttons) {
        if (b) {
            const bool exclusive = b->autoExclusive();
            b->setAutoExclusive(false);
            b->setChecked(i == value);
            // Given back as it was, so the group behaves exclusively again for the user.
            b->setAutoExclusive(exclusive);
        }
        ++i;
    }
}

// Reuses the page's box layout if it has one; a new one is aligned to the top so that a few
// controls do not spread over the page's height.
QBoxLayout* PageLayout(QWidget* page)
{
    if (auto* box = qobject_cast<QBoxLayout*>(page->layout()))
        return box;
    auto* box = new QVBoxLayout(page);
    box->setAlignment(Qt::AlignTop);
    return box;
}

QCheckBox* AddPageCheck(QWidget* page, int nID, const char* label)
{
    auto* check = new QCheckBox(QString::fromUtf8(label), page);
    check->setObjectName(QString::number(nID));
    PageLayout(page)->addWidget(check);
    return check;
}

QRadioButton* AddPageRadio(QWidget* page, int nID, const char* label)
{
    auto* radio = new QRadioButton(QString::fromUtf8(label), page);
    radio->setObjectName(QString::number(nID));
    PageLayout(page)->addWidget(radio);
    return radio;
}

QPushButton* MakePageButton(QWidget* page, int nID, const char* label)
{
    auto* button = new QPushButton(QString::fromUtf8(label), page);
    button->setObjectName(QString::number(nID));
    // Inside a dialog a push button is auto-default unless told otherwise, and Enter could press
    // it instead of the dialog's own button.
    button->setAutoDefault(false);
    return button;
}
