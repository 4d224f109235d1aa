// Notification sounds on a machine that may have no audio output: nothing fails loudly.
#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <gtest/gtest.h>

#include "platform/sound.h"
#include "tests/testutil.h"

TEST(SystemSound, AMissingFileOrAMissingDeviceIsSilent)
{
    ScopedVeloraHome home;
    QFile f(home.path() + "/ding.wav");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("RIFF");
    f.close();
    CSystemSound sound;
    EXPECT_FALSE(sound.PlaySoundFile("", SND_NOTIFY));
    EXPECT_FALSE(sound.PlaySoundFile("absent.wav", SND_NOTIFY));
    sound.MessageBeep(MB_BEEP_DEFAULT);
    if (!QMediaDevices::audioOutputs().isEmpty())
        GTEST_SKIP() << "this machine has an audio output";
    // Relative to the data folder, as the settings name it.
    EXPECT_FALSE(sound.PlaySoundFile("ding.wav", SND_NOTIFY));
}
