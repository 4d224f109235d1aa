// A command line cut into arguments as a Windows program's runtime cuts it.
#include <gtest/gtest.h>

#include "platform/shell.h"

namespace {

TEST(WindowsCommandLine, QuotesBackslashesAndBlanks)
{
    const struct {
        const char* line;
        CStringArray args;
    } cases[] = {
        {"a b\tc", {"a", "b", "c"}},
        {"  ", {}},
        {"\"a b\" c", {"a b", "c"}},
        {"\"\"", {""}},
        {"a\\\\b", {"a\\\\b"}},            // backslashes before no quote stay
        {"a\\\\\"b c\"", {"a\\b c"}},      // 2n before a quote: n, and the quote groups
        {"a\\\"b", {"a\"b"}},              // 2n+1: n and a literal quote
        {"a\\\\\\\"b", {"a\\\"b"}},
        {"a\"b\"\" c d", {"ab\" c d"}},    // a doubled quote inside quotes is one quote
        {"\"a;b $(x) `y`\"", {"a;b $(x) `y`"}},
        {"x\"unclosed y", {"xunclosed y"}},
        // 0x5C as the second byte of a character is no backslash.
        {"\x95\x5C\"x y\" z", {"\x95\x5Cx y", "z"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        CStringArray args{"left over"};
        SplitWindowsCommandLine(c.line, args);
        EXPECT_EQ(args, c.args);
    }
}

} // namespace
