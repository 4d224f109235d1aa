/*
 * Feeds expression texts to the evaluator and compares the result text, or checks that the
 * evaluation fails. The tables go through a shared checker that calls EvaluateValue, with integer
 * mode on for three of them and off for the one with real results. The last test also calls
 * Evaluate directly with separate raw texts and values, to show that only the raw text decides
 * what is an operator.
 */
#include "script/interp/exprevaluator.h"

#include <gtest/gtest.h>

namespace {

// nullptr: the evaluation fails.
struct Case
{
    const char* text;
    const char* result;
};

void Check(const Case* cases, std::size_t count, int integerMode)
{
    CExprEvaluator evaluator;
    // With 1, two whole operands divide as integers, so 7 / 2 is 3; with 0 the same text gives
    // 3.5.
    evaluator.m_nIntegerMode = integerMode;
    for (std::size_t i = 0; i < count; ++i) {
        const Case& c = cases[i];
        // A marker that no case yields: if it is still there after a failure, the evaluator left
        // the caller's string alone.
        std::string result = "untouched";
        const bool ok = evaluator.EvaluateValue(c.text, result);
        if (c.result) {
            EXPECT_TRUE(ok) << c.text;
            EXPECT_EQ(result, c.result) << c.text;
        } else {
            EXPECT_FALSE(ok) << c.text << " gave " << result;
            EXPECT_EQ(result, "untouched") << c.text;
        }
    }
}

} // namespace

TEST(ExprEvaluator, Arithmetic)
{
    // Integer results wrap at 32 bits: 65536 * 65536 is 2 to the 32nd, which leaves 0. A literal
    // too large is cut to 2147483647 instead. A minus sign may follow * but not + or -, and may
    // not stand before a parenthesis.
    const Case cases[] = {
        {"1 + 2", "3"},
        {"1.5 + 1", "2.5"},
        {"7 / 2", "3"},
        {"-7 / 2", "-3"},
        {"7.0 / 2", "3.5"},
        {"1 / 0", nullptr},
        {"1.0 / 0.0", nullptr},
        {"10 / 4", "2"},
        {"10.0 / 4", "2.5"},
        {"0.1 + 0.2", "0.3"},
        {"1 - 1.5", "-0.5"},
        {"1e-5 * 100000", "1"},
        {"2 + 3 * 4", "14"},
        {"2 * 3 + 4", "10"},
        {"(2 + 3) * 4", "20"},
        {"8 - 2 - 1", "5"},
        {"100 / 10 / 5", "2"},
        {"2 * (3 + 4) * 5", "70"},
        {"1 + (2 + 3) * 4", "21"},
        {"((((1))))", "1"},
        {"-5 + 2", "-3"},
        {"3 * -2", "-6"},
        {"3 - -2", nullptr},
        {"3 + +2", nullptr},
        {"- -2", nullptr},
        {"3 * --2", nullptr},
        {"-(2 + 3)", nullptr},
        {"2 * -(3)", nullptr},
        {"+(2 + 3)", "5"},
        {"+(-2)", "-2"},
        {"2147483647 + 1", "-2147483648"},
        {"-2147483648 / -1", "-2147483648"},
        {"65536 * 65536", "0"},
        {"99999999999 + 0", "2147483647"},
    };
    Check(cases, std::size(cases), 1);
}

TEST(ExprEvaluator, TextsAndComparisons)
{
    // + joins texts, and the other arithmetic operators fail on them. == compares by value when
    // both sides are numbers, else as text with case. && and || take only the exact word TRUE as
    // true, and comparisons beside them need parentheses.
    const Case cases[] = {
        {"abc + def", "abcdef"},
        {"abc - 1", nullptr},
        {"abc * 2", nullptr},
        {"abc / 2", nullptr},
        {"abc == abc", "TRUE"},
        {"abc != abc", "FALSE"},
        {"ABC == abc", "FALSE"},
        {"10 == 10.0", "TRUE"},
        {"10 == 1e1", "TRUE"},
        {"1 < 2", "TRUE"},
        {"2 <= 2", "TRUE"},
        {"3 => 3", "TRUE"},
        {"3 =< 2", "FALSE"},
        {"-0 == 0", "TRUE"},
        {"007 == +7", "TRUE"},
        {"-10 < -9", "TRUE"},
        {"999999999999999 < 1000000000000000", "TRUE"},
        {"10000000000000000001 == 10000000000000000000", "TRUE"}, // equal as reals
        {"10000000000000000001 > 10000000000000000000", "FALSE"},
        {"a < b", nullptr},
        {"1 == 1 && 2 == 2", "FALSE"},
        {"(1 == 1) && (2 == 2)", "TRUE"},
        {"TRUE && true", "FALSE"},
        {"FALSE || TRUE", "TRUE"},
        {"1 || 1", "FALSE"},
        {"\"a  b\" == \"a  b\"", "TRUE"},
        {"\"a  b\" == a", "FALSE"},
        {"\"a\\\"b\" + c", "a\"bc"},
        {"'a b' == \"a b\"", "TRUE"},
        {"\"\" == \"\"", "TRUE"},
        {"$f(1) + %x", "$f(1)%x"},    // a value is never expanded again
    };
    Check(cases, std::size(cases), 1);
}

TEST(ExprEvaluator, MalformedExpressionsFail)
{
    // Two operands side by side are never joined or multiplied, and a postfix order such as 1 2 +
    // fails although its operands and operator match in number.
    const Case cases[] = {
        {"", nullptr},
        {"   ", nullptr},
        {"1 2", nullptr},
        {"(1 + 2) 3", nullptr},
        {"1 2 +", nullptr},
        {"1 (2)", nullptr},
        {"(1)(2)", nullptr},
        {"(1 + 2)(3)", nullptr},
        {"1 +", nullptr},
        {"== 1", nullptr},
        {"* 2", nullptr},
        {"1 + * 2", nullptr},
        {"1 == == 2", nullptr},
        {"(1 + 2", nullptr},
        {"1 + 2)", nullptr},
        {"()", nullptr},
        {"1 + ()", nullptr},
        {"\"abc", nullptr},
        {"-", nullptr},
    };
    Check(cases, std::size(cases), 1);
}

TEST(ExprEvaluator, RealMode)
{
    // Results carry six significant digits, so 1 / 3 is 0.333333, and a whole result is written
    // without a point.
    const Case cases[] = {
        {"1 / 4", "0.25"},
        {"7 / 2", "3.5"},
        {"1 + 2", "3"},
        {"1 / 3", "0.333333"},
        {"abc + 1", "abc1"},
    };
    Check(cases, std::size(cases), 0);
}

TEST(ExprEvaluator, OperatorsComeFromTheRawTextsOnly)
{
    // Values that look like operators are operands: here "*" joined with "2", and "(" compared.
    CExprEvaluator evaluator;
    std::string result;
    EXPECT_TRUE(evaluator.Evaluate(CRawTokens{"%a", "+", "%b"}, CTokenValues{"*", "+", "2"}, result));
    EXPECT_EQ(result, "*2");
    EXPECT_TRUE(evaluator.Evaluate(CRawTokens{"%a", "==", "%b"}, CTokenValues{"(", "==", "("}, result));
    EXPECT_EQ(result, "TRUE");
    EXPECT_FALSE(evaluator.Evaluate(CRawTokens{"%a", "%b"}, CTokenValues{"1", "2"}, result));
    // The value list is one entry short here, and the call returns false.
    EXPECT_FALSE(evaluator.Evaluate(CRawTokens{"1", "+"}, CTokenValues{"1"}, result));

    // A long chain and deep parentheses are evaluated without running out of stack.
    std::string chain = "0";
    for (int i = 0; i < 50000; ++i)
        chain += " + 1";
    EXPECT_TRUE(evaluator.EvaluateValue(chain, result));
    EXPECT_EQ(result, "50000");
    const std::string deep = std::string(50000, '(') + "7" + std::string(50000, ')');
    EXPECT_TRUE(evaluator.EvaluateValue(deep, result));
    EXPECT_EQ(result, "7");
}
