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
    PumpFor(20); // the pending post to the deleted target is discarded, not delivered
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
    EXPECT_EQ(r.SetTimer(3, 0), 3u); // runs at the 10 ms minimum, not on every pass of the loop
    EXPECT_EQ(r.SetTimer(4, 0xFFFFFFFFu), 4u);
    EXPECT_TRUE(r.HasTimer(4));
    PumpFor(100);
    EXPECT_GT(r.got.size(), 0u);
    EXPECT_LT(r.got.size(), 30u);
    for (const auto& m : r.got)
        EXPECT_EQ(m, std::make_tuple(WM_TIMER, WPARAM(3), LPARAM(0)));
}
