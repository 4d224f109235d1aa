// The commands that steer the interpreter: error display, halt, the random seed, the timer
// unit and /save; and the random numbers themselves.
#include <gtest/gtest.h>

#include <climits>

#include "tests/script/recordinghost.h"

namespace {

// Every test gets a fresh fixture and with it a new host, so functions, variables and console text
// never pass from one test to another. Within a test they pile up, which is why the loops reset
// what they compare.
class Control : public ::testing::Test
{
protected:
    CRecordingHost host;
};

TEST_F(Control, ErrorMsg)
{
    const struct {
        const char* line;
        int status;
        int switchAfter; // from on
    } cases[] = {
        {"/errormsg off", SCRIPT_OK, 0}, {"/errormsg ON", SCRIPT_OK, 1},   {"/errormsg Off", SCRIPT_OK, 0},
        {"/errormsg yes", SCRIPT_ERROR, 1}, {"/errormsg", SCRIPT_ERROR, 1}, {"/errormsg on off", SCRIPT_ERROR, 1},
    };
    for (const auto& c : cases) {
        // Without this reset "/errormsg yes" would be compared with the 0 that "/errormsg Off"
        // left behind.
        host.errorSwitch = 1;
        EXPECT_EQ(host.Run(c.line), c.status) << c.line;
        EXPECT_EQ(host.errorSwitch, c.switchAfter) << c.line;
    }
}

TEST_F(Control, HaltEndsOnlyAScriptFunction)
{
    // typed: nothing happens, whatever follows the word
    EXPECT_EQ(host.Run("/halt"), SCRIPT_OK);
    EXPECT_EQ(host.Run("/halt now"), SCRIPT_OK);
    EXPECT_TRUE(host.console.empty());

    // The variables mark how far the run came: %a is set before the halt, %b after it in the same
    // function, and %c in the caller after the call.
    host.Define("/f", "/set %a 1\r\n/halt\r\n/set %b 1");
    host.Define("/g", "/f\r\n/set %c 1");
    EXPECT_EQ(host.Run("/g"), SCRIPT_HALT);
    EXPECT_EQ(host.Var("%a"), "1");
    EXPECT_EQ(host.Var("%b"), "<unset>");
    EXPECT_EQ(host.Var("%c"), "<unset>"); // the whole run ends, callers too
    EXPECT_TRUE(host.console.empty());

    // Inside a function an argument turns the halt into an error: the run still stops before %d,
    // but with a message, while the typed "/halt now" above passed in silence.
    host.Define("/h", "/halt soon\r\n/set %d 1");
    EXPECT_EQ(host.Run("/h"), SCRIPT_ERROR);
    EXPECT_EQ(host.Var("%d"), "<unset>");
    EXPECT_FALSE(host.console.empty());
}

TEST_F(Control, SrandSeedsTheGenerator)
{
    const struct {
        const char* line;
        int status;
    } cases[] = {
        {"/srand 42", SCRIPT_OK}, {"/srand -1", SCRIPT_ERROR}, {"/srand", SCRIPT_ERROR},
        {"/srand 1 2", SCRIPT_ERROR}, {"/srand 12a", SCRIPT_ERROR}, {"/srand +3", SCRIPT_ERROR},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host.Run(c.line), c.status) << c.line;

    // Seeding again gives a known state after the refused lines; the host's generator and a
    // separate one must then agree draw for draw.
    ASSERT_EQ(host.Run("/srand 42"), SCRIPT_OK);
    CScriptRandom same;
    same.Seed(42);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(host.random.Next(), same.Next());
}

TEST_F(Control, SetTimeSpan)
{
    // A unit of 7 in the last column means that nothing changed. A missing number gives 1000, and
    // zero is refused however many digits spell it.
    const struct {
        const char* line;
        const char* service;
        int status;
        const char* changed; // the service whose unit becomes the value
        int unit;
    } cases[] = {
        {"/settimespan 500", "svc", SCRIPT_OK, "svc", 500},
        {"/settimespan 500 other", "svc", SCRIPT_OK, "OTHER", 500},
        {"/settimespan", "svc", SCRIPT_OK, "svc", 1000},
        {"/settimespan 0", "svc", SCRIPT_ERROR, "svc", 7},
        {"/settimespan 000", "svc", SCRIPT_ERROR, "svc", 7},
        {"/settimespan -5", "svc", SCRIPT_ERROR, "svc", 7},
        {"/settimespan 1.5", "svc", SCRIPT_ERROR, "svc", 7},
        {"/settimespan 5 a b", "svc", SCRIPT_ERROR, "svc", 7},
    };
    for (const auto& c : cases) {
        host.timerWnd.SetTimeUnit("svc", 7);
        host.timerWnd.SetTimeUnit("other", 7);
        EXPECT_EQ(host.Run(c.line, c.service), c.status) << c.line;
        // The second row sets the unit of "other" and reads it back as "OTHER", so the look-up has
        // to ignore case.
        EXPECT_EQ(host.timerWnd.GetTimeUnit(c.changed), c.unit) << c.line;
    }
}

TEST(ControlWithoutDocument, StatusesStay)
{
    CStringArray none;
    for (const auto& [line, status] : std::vector<std::pair<const char*, int>>{
             {"/errormsg on", SCRIPT_OK}, {"/errormsg x", SCRIPT_ERROR}, {"/settimespan 5", SCRIPT_OK},
             {"/settimespan 0", SCRIPT_ERROR}, {"/srand 3", SCRIPT_OK}, {"/save what ever", SCRIPT_OK},
             {"/timeroffall", SCRIPT_OK}, {"/timer", SCRIPT_OK}, {"/timer1 1 1 /x", SCRIPT_ERROR}}) {
        CCommandContext context;
        // The null document leaves no timer unit to change, yet the argument still decides the
        // status of /settimespan: 5 succeeds and 0 fails. The context takes the argument list by
        // pointer, so the list is declared outside the loop.
        context.Prepare(line, "", &none, "", nullptr);
        EXPECT_EQ(context.Run(), status) << line;
    }
}

TEST_F(Control, SaveDoesNothing)
{
    EXPECT_EQ(host.Run("/save a b c"), SCRIPT_OK);
    EXPECT_TRUE(host.console.empty());
    EXPECT_TRUE(host.calls.empty());
}

TEST(ScriptRandom, TheRuntimesSequence)
{
    CScriptRandom r;
    r.Seed(1);
    for (int expected : {41, 18467, 6334, 26500, 19169})
        EXPECT_EQ(r.Next(), expected);
    // The largest seed checks that the state may wrap around without a draw turning negative or
    // passing kScriptRandMax.
    r.Seed(0xFFFFFFFFu);
    for (int i = 0; i < 1000; ++i) {
        const int v = r.Next();
        ASSERT_TRUE(v >= 0 && v <= kScriptRandMax) << v;
    }
}

TEST(ScriptRandom, Scaling)
{
    // The rows fit low + (high - low) * r / 32767, cut to a whole number: 1 to 10 with 16383 gives
    // 9 * 16383 / 32767 = 4.49, hence 5. Reversed bounds are swapped, and the LLONG rows need a
    // span that no signed 64-bit number holds.
    const struct {
        long long lo, hi;
        int r;
        long long value;
    } cases[] = {
        {5, 5, 0, 5},           {5, 5, 32767, 5},         {1, 10, 0, 1},          {1, 10, 16383, 5},
        {1, 10, 32767, 10},     {10, 1, 32767, 10},       {1, 100000, 32767, 100000}, {1, 100000, 1, 4},
        {-3, 3, 32767, 3},      {LLONG_MIN, LLONG_MAX, 32767, LLONG_MAX}, {LLONG_MIN, LLONG_MAX, 0, LLONG_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CScriptRandom::Scale(c.lo, c.hi, c.r), c.value) << c.lo << " " << c.hi << " " << c.r;
}

} // namespace
