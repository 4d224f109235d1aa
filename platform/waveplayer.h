// The sound call of the desktop: one sound file played without waiting, a new one in place of
// the one still playing, silence where there is no audio device.
#pragma once

#include <memory>
#include <string>

#include "platform/wintypes.h"

class QSoundEffect;

class CWavePlayer
{
public:
    CWavePlayer();
    ~CWavePlayer();
    CWavePlayer(const CWavePlayer&) = delete;
    CWavePlayer& operator=(const CWavePlayer&) = delete;

    // A relative name is resolved against the data folder. FALSE, and nothing played, when the
    // file is missing or no audio device exists.
    BOOL Play(const std::string& sjisPath);

private:
    std::unique_ptr<QSoundEffect> m_pEffect;
};
