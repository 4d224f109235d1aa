/*
 * Checks how script text is recognised as a number and converted to and from int and double. The
 * syntax tests judge the whole text, while the readers take a leading part and give 0 where there
 * is none, so text such as "1e" fails the first and still reads as 1.
 */
#include "script/interp/scriptnumber.h"

#include <climits>
#include <gtest/gtest.h>

TEST(ScriptNumber, NumberAndIntegerTests)
{
    struct Case
    {
        const char* text;
        bool number;
        bool integer;
    };
    // Points are not counted, so "1..2" and "-." pass while "." alone fails. An exponent needs a
    // small "e" with digits on both sides.
    const Case cases[] = {
        {"", false, false},      {".", false, false},     {"e", false, false},
        {"+", false, false},     {"-", false, false},     {"0", true, true},
        {"-12", true, true},     {"+7", true, true},      {"007", true, true},
        {"1.5", true, false},    {"1..2", true, false},   {".5", true, false},
        {"-.", true, false},     {"1e5", true, false},    {"1e-5", true, false},
        {"-2.5e+3", true, false}, {"e5", false, false},   {"1e", false, false},
        {"1e2e3", false, false}, {"1e2.5", false, false}, {"1E5", false, false},
        {"1-2", false, false},   {"--1", false, false},   {"12a", false, false},
        {" 1", false, false},    {"1e+", false, false},   {"\x82\x4f", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsNumber(c.text), c.number) << c.text;
        EXPECT_EQ(IsInteger(c.text), c.integer) << c.text;
    }
}

TEST(ScriptNumber, TrimOnlyTakesZerosOfAFraction)
{
    // Zeros go only after a point, which goes too once nothing follows it: "10.0" gives "10", but
    // "100" stays.
    const std::pair<const char*, const char*> cases[] = {
        {"2.500000", "2.5"}, {"3.000000", "3"}, {"-0.000000", "-0"}, {"100", "100"},
        {"1e10", "1e10"},    {"abc0", "abc0"},  {"10.0", "10"},      {"0.010", "0.01"},
    };
    for (const auto& [in, out] : cases) {
        std::string t = in;
        TrimNumberText(t);
        EXPECT_EQ(t, out) << in;
    }
}

TEST(ScriptNumber, ReadingAndWriting)
{
    EXPECT_EQ(ReadScriptInteger("  -42abc"), -42);
    EXPECT_EQ(ReadScriptInteger("+2147483647"), INT_MAX);
    // Values out of range clamp to the nearest int limit instead of wrapping.
    EXPECT_EQ(ReadScriptInteger("99999999999999999999999"), INT_MAX);
    EXPECT_EQ(ReadScriptInteger("-99999999999999999999999"), INT_MIN);
    EXPECT_EQ(ReadScriptInteger("x"), 0);

    EXPECT_DOUBLE_EQ(ReadScriptReal("1..2"), 1.0);
    EXPECT_DOUBLE_EQ(ReadScriptReal("+1.5e2x"), 150.0);
    EXPECT_DOUBLE_EQ(ReadScriptReal("1e"), 1.0);
    // strtod alone would accept "inf" and read "0x10" as 16.
    EXPECT_DOUBLE_EQ(ReadScriptReal("inf"), 0.0);
    EXPECT_DOUBLE_EQ(ReadScriptReal("0x10"), 0.0);

    EXPECT_EQ(FormatScriptInteger(INT_MIN), "-2147483648");
    EXPECT_EQ(FormatScriptReal(0.25), "0.25");
    EXPECT_EQ(FormatScriptReal(0.1 + 0.2), "0.3");
    EXPECT_EQ(FormatScriptReal(1.0 / 3), "0.333333");
    EXPECT_EQ(FormatScriptReal(1e20), "100000000000000000000");
    // Six decimals give "-0.000000", and trimming leaves the sign.
    EXPECT_EQ(FormatScriptReal(-1e-9), "-0");
}
