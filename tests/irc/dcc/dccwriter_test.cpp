// The receive's file writer on its own: order, the end, failures and its messages.
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>
#include <vector>

#include "irc/dcc/dccwriter.h"
#include "platform/sjis.h"
#include "tests/testutil.h"

namespace {

// Message number given to the writers here; the recorder drops anything else, so its counts cover
// writer reports alone.
constexpr UINT kMsg = WM_APP + 20;

// Records the writer's messages, and what the file looked like when each arrived.
class CRecorder : public CMessageTarget
{
public:
    struct CNote
    {
        WPARAM code;
        LPARAM id;
        // Read from disk while the message is handled, so the closing report shows whether the
        // data was in the file by then.
        qint64 size;
    };
    std::vector<CNote> notes;
    QString path;
    int Count(WPARAM code) const
    {
        int n = 0;
        for (const CNote& note : notes)
            n += note.code == code;
        return n;
    }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == kMsg)
            notes.push_back({wParam, lParam, QFileInfo(path).size()});
        return 0;
    }
};

// Members go in reverse order of declaration: the recorder first, then the directory with its
// files. Writers are locals of the tests, so they are gone before either.
class DccWriter : public ::testing::Test
{
protected:
    // Sets the recorder's path before the writer exists, so that each note measures the right
    // file. Gives null when the file can't be opened, which callers must check before use.
    std::unique_ptr<CDccFileWriter> Open(const char* name, LPARAM id = 7)
    {
        rec.path = dir.filePath(QString::fromLatin1(name));
        CDccFile file;
        if (!file.Open(LocalPathToSjis(rec.path.toStdString()), CDccFile::CreateTruncate))
            return nullptr;
        return std::make_unique<CDccFileWriter>(std::move(file), rec.GetSafeHwnd(), kMsg, id);
    }
    QByteArray Read() const
    {
        QFile f(rec.path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    CRecorder rec;
};

TEST_F(DccWriter, BlocksInOrderAndTheEndAfterTheLast)
{
    auto writer = Open("a.bin");
    ASSERT_NE(writer, nullptr);
    QByteArray expected;
    // Lengths run from 65536 to 65575, a total of 40 * 65536 + 780 = 2622220 bytes. A lost or cut
    // block changes the length, and the letters show the order.
    for (int i = 0; i < 40; ++i) {
        std::string block = writer->TakeBuffer();
        EXPECT_TRUE(block.empty());
        // Every fourth block all zero bytes (a hole), the last ones too: the file keeps its length.
        block.assign(65536 + i, (i % 4 == 0 || i >= 38) ? '\0' : static_cast<char>('a' + i % 26));
        expected.append(block.data(), static_cast<int>(block.size()));
        writer->Write(std::move(block));
    }
    writer->Close();
    writer->Close(); // once is enough
    ASSERT_TRUE(PumpUntil([&] { return rec.Count(CDccFileWriter::WRITER_CLOSED) == 1; }, 20000));
    // Gives a second closing report time to arrive, so that the count below would catch it.
    PumpFor(20);
    ASSERT_EQ(rec.notes.size(), 1u);
    EXPECT_EQ(rec.notes[0].id, 7);
    EXPECT_EQ(rec.notes[0].size, expected.size()); // whole when the end came
    EXPECT_EQ(writer->GetQueued(), 0u);
    EXPECT_FALSE(writer->HasFailed());
    EXPECT_TRUE(Read() == expected);
    writer->Write(std::string("late")); // after the end: nothing
    writer.reset();
    EXPECT_EQ(Read().size(), expected.size());
}

TEST_F(DccWriter, DestroyedWithBlocksQueuedWritesThemAndPostsNothing)
{
    auto writer = Open("b.bin");
    ASSERT_NE(writer, nullptr);
    for (int i = 0; i < 64; ++i)
        writer->Write(std::string(256 * 1024, static_cast<char>(i + 1)));
    // Destruction must finish the queue before it returns, since the file is read straight after:
    // 64 blocks of 256 KiB, 16 MiB in all.
    writer.reset();
    EXPECT_EQ(Read().size(), 64 * 256 * 1024);
    PumpFor(20);
    EXPECT_TRUE(rec.notes.empty());
}

TEST_F(DccWriter, FailedWriteStopsAndNamesTheFile)
{
    auto writer = Open("c.bin");
    ASSERT_NE(writer, nullptr);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // A write past the size limit raises SIGXFSZ, which by default ends the process. When it is
    // ignored, the write fails with an error the writer can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Falls inside the second block: 65536 bytes fit, then 34464 of the next 65536.
    small.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    for (int i = 0; i < 8; ++i)
        writer->Write(std::string(65536, 'x'));
    // Kept and tested after the limit and the handler are put back: a failed ASSERT leaves the
    // function, and the limit holds for the whole process.
    const bool failed = PumpUntil([&] { return rec.Count(CDccFileWriter::WRITER_FAILED) == 1; }, 20000);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    ASSERT_TRUE(failed);
    EXPECT_TRUE(writer->HasFailed());
    EXPECT_EQ(writer->GetErrorText(), "c.bin: File too large");
    EXPECT_EQ(writer->GetQueued(), 0u); // the rest is dropped
    writer->Write(std::string(10, 'y'));
    writer->Close();
    EXPECT_FALSE(writer->Wait());
    PumpFor(20);
    EXPECT_EQ(rec.Count(CDccFileWriter::WRITER_CLOSED), 0);
    EXPECT_LE(Read().size(), 100000);
}

TEST_F(DccWriter, DrainedIsToldOnceBelowTheMark)
{
    auto writer = Open("d.bin");
    ASSERT_NE(writer, nullptr);
    writer->NotifyWhenBelow(0); // nothing queued: at once
    ASSERT_TRUE(PumpUntil([&] { return rec.Count(CDccFileWriter::WRITER_DRAINED) == 1; }, 5000));
    for (int i = 0; i < 16; ++i)
        writer->Write(std::string(256 * 1024, 'z'));
    // 4 MiB was handed over and the mark is 1 MiB. Whether the queue is still above it or already
    // below, one more report is due.
    writer->NotifyWhenBelow(1024 * 1024);
    ASSERT_TRUE(PumpUntil([&] { return rec.Count(CDccFileWriter::WRITER_DRAINED) == 2; }, 20000));
    ASSERT_TRUE(writer->Wait());
    PumpFor(20);
    EXPECT_EQ(rec.Count(CDccFileWriter::WRITER_DRAINED), 2);
    EXPECT_EQ(rec.Count(CDccFileWriter::WRITER_CLOSED), 1); // posted also when the end was waited for
}

TEST_F(DccWriter, ReportsToATargetThatIsGoneAreDropped)
{
    auto target = std::make_unique<CRecorder>();
    rec.path = dir.filePath(QStringLiteral("e.bin"));
    CDccFile file;
    ASSERT_TRUE(file.Open(LocalPathToSjis(rec.path.toStdString()), CDccFile::CreateTruncate));
    CDccFileWriter writer(std::move(file), target->GetSafeHwnd(), kMsg, 1);
    writer.Write(std::string(1000, 'q'));
    // The writer was given a window handle, not the object, so its reports find nobody while the
    // data must still reach the file.
    target.reset();
    EXPECT_TRUE(writer.Wait());
    PumpFor(20);
    EXPECT_EQ(Read().size(), 1000);
}

} // namespace
