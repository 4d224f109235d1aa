// Notification sounds: a wave file played in the background, or the standard beep. Where there
// is no audio output device both are silent.
#pragma once

#include <memory>
#include <string>

#include "platform/wintypes.h"

// sndPlaySound flags the callers pass.
inline constexpr UINT SND_ASYNC = 0x0001;
inline constexpr UINT SND_NOWAIT = 0x2000; // a busy device drops the sound
inline constexpr UINT SND_FILENAME = 0x20000;
// What notifications use.
inline constexpr UINT SND_NOTIFY = SND_FILENAME | SND_NOWAIT | SND_ASYNC;
// MessageBeep types.
inline constexpr UINT MB_BEEP_DEFAULT = 0;
inline constexpr UINT MB_BEEP_EXCLAMATION = 0x30;

class CSoundSink
{
public:
    virtual ~CSoundSink() = default;
    // The file (a Shift-JIS path) starts playing and the call returns at once; FALSE when it
    // cannot be played.
    virtual BOOL PlaySoundFile(const std::string& path, UINT flags) = 0;
    virtual void MessageBeep(UINT type) = 0;
};

class QSoundEffect;

// Qt Multimedia. With SND_NOWAIT a sound still playing is not cut off by the next one, which is
// dropped (the device is "busy").
class CSystemSound : public CSoundSink
{
public:
    CSystemSound();
    ~CSystemSound() override;
    BOOL PlaySoundFile(const std::string& path, UINT flags) override;
    void MessageBeep(UINT type) override;

private:
    std::unique_ptr<QSoundEffect> m_pEffect;
};
