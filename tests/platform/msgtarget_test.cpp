#include "platform/msgtarget.h"

#include <vector>

#include "tests/testutil.h"

namespace {

struct Recorder : CMessageTarget
{
    std::vector<std::tuple<UINT, WPARAM, LPARAM>> got;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override
    {
        got.emplace_back(msg, w, l);
        return static_cast<LRESULT>(w) + 1;
    }
};

} // namespace

TEST(MessageTarget, PostedMessagesArriveInOrderAndSendIsDirect)
{
    Recorder r;
    for (int i = 0; i < 100; ++i)
        r.PostMessage(WM_APP + 2, i, -i);
    EXPECT_EQ(r.SendMessage(WM_APP + 4, 41, 0), 42);
    ASSERT_EQ(r.got.size(), 1u); // the send came first, posts wait for the loop
    ASSERT_TRUE(PumpUntil([&] { return r.got.size() == 101; }));
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(r.got[i + 1], std::make_tuple(WM_APP + 2, WPARAM(i), LPARAM(-i)));
}

TEST(MessageTarget, PostToAGoneHandleFails)
{
    HWND h;
    {
        Recorder r;
        h = r.GetSafeHwnd();
        EXPECT_TRUE(IsWindow(h));
        EXPECT_TRUE(PostMessage(h, WM_APP, 1, 2));
    }
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(PostMessage(h, WM_APP, 1, 2));
}

namespace {

// A record that counts its living copies.
struct Counted
{
    static inline int alive = 0;
    int value;
    explicit Counted(int v) : value(v) { ++alive; }
    ~Counted() { --alive; }
};

// Reads the record while its handler runs and, when told to, keeps it. The handler of value
// 100 runs a nested loop first, as a modal dialog does, in which value 101 is delivered.
struct RecordReader : CMessageTarget
{
    std::vector<int> seen;
    std::vector<CMessageRecord> kept;
    bool keep = false;
    bool takenTwice = false;
    LRESULT WindowProc(UINT, WPARAM, LPARAM l) override
    {
        const int value = reinterpret_cast<const Counted*>(l)->value;
        seen.push_back(value);
        if (value == 100) {
            PostMessage(WM_APP + 2, 5, std::make_unique<Counted>(101));
            PumpUntil([&] { return seen.size() >= 2 && seen.back() == 101; });
        }
        if (keep) {
            kept.push_back(CMessageTarget::TakePostedRecord(l));
            takenTwice = takenTwice || CMessageTarget::TakePostedRecord(l);
        }
        return 0;
    }
};

} // namespace

TEST(MessageTarget, RecordsThatAreNeverDeliveredAreFreed)
{
    Counted::alive = 0;
    {
        auto frame = std::make_unique<RecordReader>();
        EXPECT_TRUE(frame->PostMessage(WM_APP + 2, 5, std::make_unique<Counted>(1)));
        EXPECT_TRUE(PostMessage(frame->GetSafeHwnd(), WM_APP + 2, 5, std::make_unique<Counted>(2)));
        EXPECT_EQ(Counted::alive, 2);
        frame.reset(); // deleted before the loop ran
        EXPECT_EQ(Counted::alive, 0);
    }
    RecordReader r;
    r.PostMessage(WM_APP + 2, 5, std::make_unique<Counted>(3));
    r.RemovePostedMessages();
    EXPECT_EQ(Counted::alive, 0);

    const HWND gone = [] {
        RecordReader g;
        return g.GetSafeHwnd();
    }();
    EXPECT_FALSE(PostMessage(gone, WM_APP + 2, 5, std::make_unique<Counted>(4)));
    EXPECT_EQ(Counted::alive, 0);

    // From another thread, the target deleted before its loop delivers.
    auto late = std::make_unique<RecordReader>();
    const HWND h = late->GetSafeHwnd();
    std::unique_ptr<QThread> t(QThread::create([h] {
        for (int i = 0; i < 20; ++i)
            PostMessage(h, WM_APP + 2, 5, std::make_unique<Counted>(i));
    }));
    t->start();
    t->wait();
    EXPECT_EQ(Counted::alive, 20);
    late.reset();
    EXPECT_EQ(Counted::alive, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(r.seen.empty());
}

TEST(MessageTarget, DeliveredRecordsLiveForTheHandlerOrAsLongAsTheReceiverKeepsThem)
{
    Counted::alive = 0;
    RecordReader r;
    r.PostMessage(WM_APP + 2, 5, std::make_unique<Counted>(7));
    ASSERT_TRUE(PumpUntil([&] { return r.seen.size() == 1; }));
    EXPECT_EQ(r.seen[0], 7);
    EXPECT_EQ(Counted::alive, 0);

    r.keep = true;
    r.PostMessage(WM_APP + 2, 5, std::make_unique<Counted>(8));
    ASSERT_TRUE(PumpUntil([&] { return r.seen.size() == 2; }));
    ASSERT_EQ(r.kept.size(), 1u);
    EXPECT_EQ(Counted::alive, 1);
    EXPECT_EQ(r.kept[0].Get<Counted>()->value, 8);
    r.kept.clear();
    EXPECT_EQ(Counted::alive, 0);

    // Each handler takes its own record, also after a nested loop handled another one.
    r.PostMessage(WM_APP + 2, 5, std::make_unique<Counted>(100));
    ASSERT_TRUE(PumpUntil([&] { return r.kept.size() == 2; }));
    EXPECT_EQ(r.kept[0].Get<Counted>()->value, 101);
    EXPECT_EQ(r.kept[1].Get<Counted>()->value, 100);
    r.kept.clear();
    EXPECT_EQ(Counted::alive, 0);

    // Only the record of a message being handled can be taken, and only once.
    EXPECT_FALSE(r.takenTwice);
    EXPECT_FALSE(CMessageTarget::TakePostedRecord(12345));
    EXPECT_FALSE(CMessageRecord());
    EXPECT_EQ(CMessageRecord().GetLParam(), 0);
}

TEST(MessageTarget, PostFromAWorkerThreadArrivesOnTheOwnerThread)
{
    Recorder r;
    const HWND h = r.GetSafeHwnd();
    std::unique_ptr<QThread> t(QThread::create([h] {
        for (int i = 0; i < 50; ++i)
            PostMessage(h, WM_APP + 12, i, 0);
    }));
    t->start();
    t->wait();
    ASSERT_TRUE(PumpUntil([&] { return r.got.size() == 50; }));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(std::get<1>(r.got[i]), WPARAM(i));
}

TEST(MessageTarget, SettingARunningTimerIdReplacesIt)
{
    Recorder r;
    r.SetTimer(7, 10000);
    r.SetTimer(7, 20); // replaces the long one
    r.SetTimer(8, 30);
    ASSERT_TRUE(PumpUntil([&] { return r.got.size() >= 2; }, 2000));
    EXPECT_EQ(r.got[0], std::make_tuple(WM_TIMER, WPARAM(7), LPARAM(0)));
    EXPECT_TRUE(r.KillTimer(7));
    EXPECT_FALSE(r.KillTimer(7));
    r.KillTimer(8);
    const auto n = r.got.size();
    PumpFor(80);
    EXPECT_EQ(r.got.size(), n);
}

TEST(MessageTarget, TimerIntervalsKeepTheWindowsBounds)
{
    Recorder r;
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(r.SetTimer(3, 0), 3u); // runs at the 10 ms minimum, not on every pass of the loop
    EXPECT_EQ(r.SetTimer(4, 0xFFFFFFFFu), 4u);
    EXPECT_TRUE(r.HasTimer(4));
    ASSERT_TRUE(PumpUntil([&] { return r.got.size() >= 3; }));
    // A slow machine gives fewer ticks, never more: at most one per 10 ms since the start.
    EXPECT_LE(static_cast<qint64>(r.got.size()), t.elapsed() / 10 + 1);
    for (const auto& m : r.got)
        EXPECT_EQ(m, std::make_tuple(WM_TIMER, WPARAM(3), LPARAM(0)));
}

namespace {

// Posts itself again on every delivery, as a socket that keeps streaming does, up to a limit.
struct Repeater : CMessageTarget
{
    static constexpr int kLimit = 200000;
    int posts = 0;
    int postsAtFirstTick = -1;
    LRESULT WindowProc(UINT msg, WPARAM, LPARAM) override
    {
        if (msg == WM_TIMER) {
            if (postsAtFirstTick < 0)
                postsAtFirstTick = posts;
        } else if (posts < kLimit) {
            ++posts;
            PostMessage(WM_APP + 3);
        }
        return 0;
    }
};

} // namespace

TEST(MessageTarget, AHandlerThatKeepsPostingDoesNotStarveTimers)
{
    Repeater r;
    r.SetTimer(1, 10);
    r.PostMessage(WM_APP + 3);
    ASSERT_TRUE(PumpUntil([&] { return r.postsAtFirstTick >= 0; }, 10000));
    EXPECT_GT(r.postsAtFirstTick, 0);
    EXPECT_LT(r.postsAtFirstTick, Repeater::kLimit); // the timer came while the chain went on
    r.KillTimer(1);
    ASSERT_TRUE(PumpUntil([&] { return r.posts == Repeater::kLimit; }, 20000));
}

// A handler that runs a nested loop (a modal dialog) gets the messages that were already
// waiting behind it delivered inside that loop, in order.
TEST(MessageTarget, MessagesWaitingBehindAHandlerArriveInItsNestedLoop)
{
    struct Nester : CMessageTarget
    {
        std::vector<WPARAM> seen;
        bool nestedSawAll = false;
        LRESULT WindowProc(UINT, WPARAM w, LPARAM) override
        {
            seen.push_back(w);
            if (w == 1)
                nestedSawAll = PumpUntil([&] { return seen.size() == 3; });
            return 0;
        }
    } n;
    for (WPARAM w : {1, 2, 3})
        n.PostMessage(WM_APP, w);
    ASSERT_TRUE(PumpUntil([&] { return n.seen.size() == 3; }));
    EXPECT_TRUE(n.nestedSawAll);
    EXPECT_EQ(n.seen, (std::vector<WPARAM>{1, 2, 3}));
}
