// The sound call: nothing for a missing file; a real file plays where there is an audio device
// and is silently refused where there is none.
#include <QFile>
#include <QAudioDevice>
#include <QMediaDevices>
#include <gtest/gtest.h>

#include "platform/waveplayer.h"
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

TEST(WavePlayer, MissingFilesPlayNothingAndNoDeviceIsSilence)
{
    ScopedVeloraHome home;
    CWavePlayer player;
    EXPECT_FALSE(player.Play(""));
    EXPECT_FALSE(player.Play("missing.wav"));
    WriteWave(home.path() + QStringLiteral("/ding.wav"));
    // A relative name is found in the data folder.
    const bool played = player.Play("ding.wav") != FALSE;
    EXPECT_EQ(played, !QMediaDevices::defaultAudioOutput().isNull());
    // A second sound takes the place of the first without waiting for it.
    EXPECT_EQ(player.Play(home.str() + "/ding.wav") != FALSE, played);
}

} // namespace
