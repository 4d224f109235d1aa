// The wave-file browse and test of the pages and dialogs that name a sound to play.
#pragma once

#include <memory>
#include <string>

class CSoundSink;
class CSystemSound;
class QWidget;

// The open-file dialog for a wave file, starting in the folder of the current path; empty when
// it was cancelled.
std::string AskWaveFile(QWidget* parent, const std::string& current);

// Who plays the test sound: the system's player unless a test put a sink of its own.
class CWaveTester
{
public:
    CWaveTester();
    ~CWaveTester();
    void SetSoundSink(CSoundSink* sink) { m_pSink = sink; }
    // Starts the file and returns at once; a file that cannot be played gives the default
    // sound. An empty path does nothing.
    void Test(const std::string& path);

private:
    CSoundSink* m_pSink = nullptr;
    std::unique_ptr<CSystemSound> m_pSystem;
};
