/*
 * Asks for a wave file with a file dialog and plays one as a test. Paths enter and leave as
 * Shift-JIS strings and are converted only for the dialog.
 */
#include "prefs/pages/prefwavefile.h"

#include <QFileDialog>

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
        const std::size_t slash = local.rfind('/');
        // "/snd/bell.wav" opens the dialog in "/snd/"; a bare name without a slash leaves the
        // dialog's own starting folder.
        if (slash != std::string::npos)
            dlg.setDirectory(QString::fromStdString(local.substr(0, slash + 1)));
    }
    dlg.selectFile(QStringLiteral("*.wav"));
    if (NestedLoop::ExecDialog(dlg).code != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return QStringToSjis(dlg.selectedFiles().front());
}

// Defined here because the unique_ptr member needs the complete CSystemSound, which the header
// only declares.
CWaveTester::CWaveTester() = default;
CWaveTester::~CWaveTester() = default;

void CWaveTester::Test(const std::string& path)
{
    if (path.empty())
        return;
    CSoundSink* sink = m_pSink;
    // A sink that was set wins; otherwise the system player is made on first use and kept, since
    // the asynchronous sound outlasts this call.
    if (!sink) {
        if (!m_pSystem)
            m_pSystem = std::make_unique<CSystemSound>();
        sink = m_pSystem.get();
    }
    if (!sink->PlaySoundFile(path, SND_FILENAME | SND_ASYNC))
        sink->MessageBeep(MB_BEEP_DEFAULT);
}
