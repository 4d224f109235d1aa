// Notification sounds on a machine that may have no audio output: nothing fails loudly.
#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <gtest/gtest.h>

#include "platform/sound.h"
#include "tests/testutil.h"

namespace {

// A short silent PCM wave file.
void WriteWave(const QString& path)
{
    const quint32 samples = 800;
    QByteArray data("RIFF");
    auto le32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) data.append(char((v >> (8 * i)) & 0xFF)); };
    auto le16 = [&](quint16 v) { data.append(char(v & 0xFF)).append(char(v >> 8)); };
    le32(36 + samples * 2);
    data.append("WAVEfmt ");
    le32(16);
    le16(1);    // PCM
    le16(1);    // mono
    le32(8000); // rate
    le32(16000);
    le16(2);
    le16(16);
    data.append("data");
    le32(samples * 2);
    data.append(QByteArray(int(samples * 2), '\0'));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

TEST(SystemSound, AScriptSoundPlaysWhereThereIsADeviceAndReplacesTheLastOne)
{
    ScopedVeloraHome home;
    CSystemSound player;
    constexpr UINT kReplace = SND_FILENAME | SND_ASYNC;
    EXPECT_FALSE(player.PlaySoundFile("", kReplace));
    EXPECT_FALSE(player.PlaySoundFile("missing.wav", kReplace));
    WriteWave(home.path() + QStringLiteral("/ding.wav"));
    // A relative name is found in the data folder.
    const bool played = player.PlaySoundFile("ding.wav", kReplace) != FALSE;
    EXPECT_EQ(played, !QMediaDevices::audioOutputs().isEmpty());
    // A second sound takes the place of the first without waiting for it.
    EXPECT_EQ(player.PlaySoundFile(home.str() + "/ding.wav", kReplace) != FALSE, played);
}

} // namespace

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
