/*
 * Keeps one QSoundEffect between calls, so a new sound cuts off the last. Path, file and device
 * are checked before the effect is touched, so a refused call leaves a playing sound alone.
 */
#include "platform/waveplayer.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include "platform/sjis.h"
#include "platform/userdirs.h"

CWavePlayer::CWavePlayer() = default;

// Defined here because unique_ptr's deleter needs the complete QSoundEffect, which the header only
// forward-declares.
CWavePlayer::~CWavePlayer() = default;

BOOL CWavePlayer::Play(const std::string& sjisPath)
{
    if (sjisPath.empty())
        return FALSE;
    const QFileInfo file(SjisPathToQString(ResolveProgramPath(sjisPath)));
    if (!file.isFile())
        return FALSE;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return FALSE;
    if (!m_pEffect)
        m_pEffect = std::make_unique<QSoundEffect>(device);
    m_pEffect->stop();
    m_pEffect->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
    // Played once loaded; loading and playing never wait here.
    m_pEffect->play();
    return TRUE;
}
