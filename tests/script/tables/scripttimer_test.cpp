// Script timers: the /timer words, runs and re-arming, time-of-day starts on a set clock,
// listings, and stopping them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/sjis.h"
#include "tests/script/recordinghost.h"

namespace {

// A clock the test sets.
struct CTestClock : CScriptClock
{
    std::time_t now = 0;
    std::time_t Now() const override { return now; }
};

// Local time in a zone with the European DST rules, whatever the machine's zone is.
class ScopedZone
{
public:
    explicit ScopedZone(const char* tz)
    {
        if (const char* old = std::getenv("TZ")) {
            m_had = true;
            m_old = old;
        }
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedZone()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

std::time_t LocalTime(int year, int month, int day, int hour, int minute)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

class Timers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each run of /tick keeps its first two arguments; a missing one stays "$2".
        for (const char* service : {"", "a", "b", "svc"})
            host.Define("/tick", "/set %last \"$1\"\r\n/set %second \"$2\"", service);
        host.timerWnd.SetClock(&clock);
    }
    // What the platform delivers when the window timer of the id elapses.
    void Fire(UINT_PTR id) { host.timerWnd.SendMessage(WM_TIMER, id); }
    UINT_PTR Id(int number, const std::string& service = "") { return host.timerWnd.MakeTimerId(service, number); }
    std::string Last(const std::string& service = "") { return host.Var("%last", service) + "|" + host.Var("%second", service); }
    std::vector<std::string> Listing(const std::string& line = "/timer", const std::string& service = "")
    {
        host.console.clear();
        EXPECT_EQ(host.Run(line, service), SCRIPT_OK) << line;
        std::vector<std::string> out;
        for (const std::string& l : host.console)
            out.push_back(SjisToUtf8(l));
        return out;
    }

    CRecordingHost host;
    CTestClock clock;
};

TEST_F(Timers, RunsItsCountWithItsArgumentsQuoted)
{
    host.vars.SetVariable("%v", "", "a b");
    ASSERT_EQ(host.Run("/timer1 3 2 /tick %v"), SCRIPT_OK);
    EXPECT_EQ(host.timerWnd.GetArmedDelay(Id(1)), 2000u);
    EXPECT_EQ(Listing(), std::vector<std::string>{
                             "/timer1 くり返し回数 3 回 / 2 秒間隔  実行するコマンド： /tick a b  サービス名: \r\n"});
    for (int run = 1; run <= 3; ++run) {
        host.executed.clear();
        Fire(Id(1));
        // the value expanded at the start stays one argument
        EXPECT_EQ(host.executed, std::vector<std::string>{"/tick \"$0\"|"}) << run;
        EXPECT_EQ(Last(), "a b|$2") << run;
        EXPECT_EQ(host.timerWnd.GetArmedDelay(Id(1)), run < 3 ? 2000u : 0u) << run;
    }
    EXPECT_EQ(Listing(), std::vector<std::string>{"Timer Eventは実行されていません\r\n"});
    host.executed.clear();
    Fire(Id(1)); // a tick left over finds nothing
    EXPECT_TRUE(host.executed.empty());
}

TEST_F(Timers, RunsOfOneOrLessRunOnce)
{
    for (const char* runs : {"1", "0", "-4", "x"}) {
        host.executed.clear();
        ASSERT_EQ(host.Run(std::string("/timer2 ") + runs + " 1 /tick x y"), SCRIPT_OK) << runs;
        Fire(Id(2));
        Fire(Id(2));
        EXPECT_EQ(host.executed.size(), 1u) << runs;
        EXPECT_EQ(Last(), "x|y");
    }
}

TEST_F(Timers, WordForms)
{
    const struct {
        const char* line;
        int status;
    } cases[] = {
        {"/timer1000 1 1 /tick", SCRIPT_OK}, {"/timer1001 1 1 /tick", SCRIPT_ERROR},
        {"/timer0 1 1 /tick", SCRIPT_OK},    {"/timer3 1 1", SCRIPT_ERROR},
        {"/timer3 12:30 1 1", SCRIPT_ERROR}, {"/timer3 24:00 1 1 /tick", SCRIPT_ERROR},
        {"/timer3 12:60 1 1 /tick", SCRIPT_ERROR}, {"/timer3 1:2:3 1 1 /tick", SCRIPT_ERROR},
        {"/timer3 :30 1 1 /tick", SCRIPT_ERROR}, {"/timer3 12: 1 1 /tick", SCRIPT_ERROR},
        {"/timer3 on", SCRIPT_ERROR},         {"/timer3 away svc", SCRIPT_ERROR},
        {"/timer3 OFF", SCRIPT_OK},           {"/timer3 Off svc", SCRIPT_OK},
        {"/timer3 IN svc", SCRIPT_OK},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host.Run(c.line), c.status) << c.line;
    EXPECT_EQ(host.timerWnd.GetTimerCount(), 2); // 1000 and 0
}

TEST_F(Timers, TheCommandWordIsReadAgainOnlyWhenItIsOneWord)
{
    // The arguments reach the command as values; the command word is script text once more.
    const struct {
        const char* value;
        int status;
    } cases[] = {
        {"/tick", SCRIPT_OK},          {"/ァ表示", SCRIPT_OK},            {"/quote KILL me", SCRIPT_ERROR},
        {"/tick\r\n/quit", SCRIPT_ERROR}, {"$msg", SCRIPT_ERROR},       {"%other", SCRIPT_ERROR},
        {"/tick\"", SCRIPT_ERROR},      {"@a[0]", SCRIPT_ERROR},
    };
    for (const auto& c : cases) {
        host.vars.SetVariable("%cmd", "", Utf8ToSjis(c.value));
        EXPECT_EQ(host.Run("/timer1 1 1 %cmd arg"), c.status) << c.value;
    }
}

TEST_F(Timers, NumbersBelongToTheirService)
{
    ASSERT_EQ(host.Run("/timer5 2 1 /tick from-a", "a"), SCRIPT_OK);
    ASSERT_EQ(host.Run("/timer5 2 1 /tick from-b", "b"), SCRIPT_OK);
    EXPECT_NE(Id(5, "a"), Id(5, "b"));
    EXPECT_EQ(Listing("/timer5", "a"),
              std::vector<std::string>{
                  "/timer5 くり返し回数 2 回 / 1 秒間隔  実行するコマンド： /tick from-a  サービス名: a\r\n"});
    EXPECT_EQ(Listing("/timer5 in b"),
              std::vector<std::string>{
                  "/timer5 くり返し回数 2 回 / 1 秒間隔  実行するコマンド： /tick from-b  サービス名: b\r\n"});
    EXPECT_EQ(Listing("/timer05", "c"), std::vector<std::string>{"/timer05 は実行されていません\r\n"});

    EXPECT_EQ(host.Run("/timer5 off", "a"), SCRIPT_OK);
    host.executed.clear();
    Fire(Id(5, "a"));
    Fire(Id(5, "b"));
    EXPECT_EQ(host.executed, std::vector<std::string>{"/tick \"$0\"|b"});
    EXPECT_EQ(Last("b"), "from-b|$2");

    // the other service's timer stopped by name; a bare /timer off is timer 0
    EXPECT_EQ(host.Run("/timer5 off b", "a"), SCRIPT_OK);
    ASSERT_EQ(host.Run("/timer 2 1 /tick zero"), SCRIPT_OK);
    EXPECT_EQ(host.Run("/timer off"), SCRIPT_OK);
    EXPECT_EQ(host.timerWnd.GetTimerCount(), 0);
}

TEST_F(Timers, RestartReplacesTheRunningTimer)
{
    ASSERT_EQ(host.Run("/timer7 5 10 /tick old"), SCRIPT_OK);
    ASSERT_EQ(host.Run("/timer7 1 3 /tick new"), SCRIPT_OK);
    EXPECT_EQ(host.timerWnd.GetTimerCount(), 1);
    EXPECT_EQ(host.timerWnd.GetArmedDelay(Id(7)), 3000u);
    Fire(Id(7));
    EXPECT_EQ(Last(), "new|$2");
    EXPECT_EQ(host.timerWnd.GetTimerCount(), 0);
}

TEST_F(Timers, TheUnitScalesTheNextArming)
{
    ASSERT_EQ(host.Run("/timer1 3 4 /tick", "svc"), SCRIPT_OK);
    EXPECT_EQ(host.timerWnd.GetArmedDelay(Id(1, "svc")), 4000u);
    ASSERT_EQ(host.Run("/settimespan 250", "svc"), SCRIPT_OK);
    EXPECT_EQ(host.timerWnd.GetArmedDelay(Id(1, "svc")), 4000u); // the running wait stays
    Fire(Id(1, "svc"));
    EXPECT_EQ(host.timerWnd.GetArmedDelay(Id(1, "svc")), 1000u);
    EXPECT_EQ(Listing("/timer1", "svc"),
              std::vector<std::string>{
                  "/timer1 くり返し回数 2 回 / 1 秒間隔  実行するコマンド： /tick  サービス名: svc\r\n"});
    ASSERT_EQ(host.Run("/settimespan 125 svc"), SCRIPT_OK);
    EXPECT_EQ(Listing("/timer1", "svc")[0],
              "/timer1 くり返し回数 2 回 / 0.5 秒間隔  実行するコマンド： /tick  サービス名: svc\r\n");
    // an interval of 0 still waits the platform's shortest time, never spins
    ASSERT_EQ(host.Run("/timer2 2 0 /tick"), SCRIPT_OK);
    EXPECT_TRUE(host.timerWnd.HasTimer(Id(2)));
}

TEST_F(Timers, TimeOfDay)
{
    const ScopedZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const struct {
        std::time_t now;
        const char* at;
        long long seconds;
    } cases[] = {
        {LocalTime(2026, 6, 10, 10, 0), "10:30", 1800},
        {LocalTime(2026, 6, 10, 10, 0), "10:00", 0},
        {LocalTime(2026, 6, 10, 10, 0), "9:59", 86340},              // passed: tomorrow
        {LocalTime(2026, 3, 28, 23, 0), "22:00", 22 * 3600},         // a night one hour short
        {LocalTime(2026, 10, 24, 23, 0), "22:00", 24 * 3600},        // a night one hour long
        {LocalTime(2026, 3, 29, 1, 0), "12:00", 10 * 3600},          // over the change itself
    };
    for (const auto& c : cases) {
        clock.now = c.now;
        ASSERT_EQ(host.Run(std::string("/timer9 ") + c.at + " 2 60 /tick"), SCRIPT_OK) << c.at;
        EXPECT_EQ(host.timerWnd.GetArmedDelay(Id(9)), static_cast<UINT>(std::max<long long>(c.seconds * 1000, 0)))
            << c.at;
    }

    // the wait is in seconds whatever the unit; the unit scales the later runs only
    ASSERT_EQ(host.Run("/settimespan 100"), SCRIPT_OK);
    clock.now = LocalTime(2026, 6, 10, 10, 0);
    ASSERT_EQ(host.Run("/timer9 10:01 2 60 /tick at"), SCRIPT_OK);
    EXPECT_EQ(host.timerWnd.GetArmedDelay(Id(9)), 60000u);
    EXPECT_EQ(Listing("/timer9")[0],
              "/timer9 開始時刻 10:01 くり返し回数 2 回 / 6 秒間隔  実行するコマンド： /tick at  サービス名: \r\n");
    Fire(Id(9));
    EXPECT_EQ(Last(), "at|$2");
    EXPECT_EQ(host.timerWnd.GetArmedDelay(Id(9)), 6000u);
}

TEST_F(Timers, TimerOffAllStopsEverything)
{
    ASSERT_EQ(host.Run("/settimespan 10 a"), SCRIPT_OK);
    ASSERT_EQ(host.Run("/timer1 3 1 /tick", "a"), SCRIPT_OK);
    ASSERT_EQ(host.Run("/timer2 3 1 /tick", "b"), SCRIPT_OK);
    const UINT_PTR a1 = Id(1, "a"), b2 = Id(2, "b");
    EXPECT_EQ(host.Run("/timeroffall"), SCRIPT_OK);
    EXPECT_EQ(Listing(), std::vector<std::string>{"Timer Eventは実行されていません\r\n"});
    EXPECT_EQ(host.timerWnd.GetTimeUnit("a"), 1000);
    EXPECT_FALSE(host.timerWnd.HasTimer(a1));
    EXPECT_FALSE(host.timerWnd.HasTimer(b2));

    // services are numbered afresh: b now takes index 0, and a stale tick of a's old id must
    // not start b's new timer early
    ASSERT_EQ(host.Run("/timer1 3 5 /tick", "b"), SCRIPT_OK);
    EXPECT_EQ(Id(1, "b"), a1);
    EXPECT_EQ(host.timerWnd.GetArmedDelay(a1), 5000u);
}

TEST_F(Timers, AServiceGoneWhileItsTimerIsDue)
{
    ASSERT_EQ(host.Run("/timer4 3 1 /tick", "svc"), SCRIPT_OK);
    ASSERT_EQ(host.Run("/timer4 3 1 /tick", "a"), SCRIPT_OK);
    host.timerWnd.RemoveServiceTimers("SVC");
    host.executed.clear();
    Fire(Id(4, "svc"));
    EXPECT_TRUE(host.executed.empty());
    EXPECT_EQ(host.timerWnd.GetTimerCount(), 1);

    // a command that stops every timer, its own among them, on its last and on an earlier run
    ASSERT_EQ(host.Run("/timer6 1 1 /timeroffall", "svc"), SCRIPT_OK);
    Fire(Id(6, "svc"));
    ASSERT_EQ(host.Run("/timer6 3 1 /timeroffall", "svc"), SCRIPT_OK);
    Fire(Id(6, "svc"));
    EXPECT_EQ(host.timerWnd.GetTimerCount(), 0);
}

// A host whose runs deliver the same timer's next tick while they are under way, as the
// nested loop of a dialog would.
class CNestingHost : public CRecordingHost
{
public:
    int ExecuteCommandEx(const std::string& line, const CStringArray& args, const std::string& service) override
    {
        if (nestedTicks-- > 0)
            timerWnd.SendMessage(WM_TIMER, nestedId);
        return CRecordingHost::ExecuteCommandEx(line, args, service);
    }
    int nestedTicks = 0;
    UINT_PTR nestedId = 0;
};

TEST(TimerReentry, ATickDuringItsOwnRunWaits)
{
    CNestingHost host;
    host.Define("/tick", "/set %n 1");
    ASSERT_EQ(host.Run("/timer1 5 2 /tick"), SCRIPT_OK);
    host.nestedId = host.timerWnd.MakeTimerId("", 1);
    host.nestedTicks = 1;
    host.executed.clear();
    host.timerWnd.SendMessage(WM_TIMER, host.nestedId);
    EXPECT_EQ(host.executed, std::vector<std::string>{"/tick|"});
    // one run counted, the timer armed again for the next
    CStringList lines;
    host.timerWnd.ListTimers(lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(SjisToUtf8(lines.front()).find("くり返し回数 4 回"), std::string::npos);
    EXPECT_EQ(host.timerWnd.GetArmedDelay(host.nestedId), 2000u);
}

TEST(TimerWindow, RealTicks)
{
    // The window timers themselves: a short timer fires through the event loop.
    CRecordingHost host;
    host.Define("/tick", "/set %n $1");
    ASSERT_EQ(host.Run("/settimespan 1"), SCRIPT_OK);
    ASSERT_EQ(host.Run("/timer1 2 20 /tick done"), SCRIPT_OK);
    EXPECT_TRUE(PumpUntil([&] { return host.timerWnd.GetTimerCount() == 0; }, 5000));
    EXPECT_EQ(host.Var("%n"), "done");
    EXPECT_EQ(host.executed.size(), 2u);
}

} // namespace
