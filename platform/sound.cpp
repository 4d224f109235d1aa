/*
 * Plays one notification sound at a time through a single QSoundEffect, created at the first sound
 * and reused afterwards.
 */
#include "platform/sound.h"

#include <QApplication>
#include <QFileInfo>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include "platform/sjis.h"
#include "platform/userdirs.h"

namespace {
bool HasAudioOutput()
{
    // The application type is tested first, so the audio devices are not queried in a process
    // without a GUI application.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && !QMediaDevices::audioOutputs().isEmpty();
}
} // namespace

// Defaulted here, where QSoundEffect is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
CSystemSound::CSystemSound() = default;
CSystemSound::~CSystemSound() = default;

BOOL CSystemSound::PlaySoundFile(const std::string& path, UINT flags)
{
    if (path.empty())
        return FALSE;
    const QString file = SjisPathToQString(ResolveProgramPath(path));
    if (!QFileInfo(file).isFile() || !HasAudioOutput())
        return FALSE;
    // Without SND_NOWAIT the new sound cuts off the one still playing.
    if (m_pEffect && m_pEffect->isPlaying()) {
        if (flags & SND_NOWAIT)
            return FALSE;
        m_pEffect->stop();
    }
    if (!m_pEffect)
        m_pEffect = std::make_unique<QSoundEffect>();
    m_pEffect->setSource(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    m_pEffect->play();
    return TRUE;
}

void CSystemSound::MessageBeep(UINT)
{
    // The window system's bell: it needs no audio device of ours.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}
