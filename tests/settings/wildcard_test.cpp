#include "settings/wildcard.h"

#include <gtest/gtest.h>

TEST(Wildcard, MatchesWholeText)
{
    struct Case { const char* text; const char* pattern; bool match; };
    const Case cases[] = {
        {"abc", "a*c", true},
        {"ac", "a*c", true},
        {"abcd", "a*c", false},
        {"xabc", "a*c", false},
        {"abc", "*b*", true},
        {"abc", "**", false},
        {"abc", "*", true},
        {"", "*", false},
        {"abc", "", false},
        {"abc", "   ", false},
        {"abc", " a*", true},     // the pattern is trimmed
        {" abc", "a*", false},    // the text is not
        {"abc", "abc", true},
        {"abc", "ab", false},
        {"Abc", "a*", false},     // bytes compare exactly
        {"aba", "ab*ba", false},  // pieces may not overlap
        {"abba", "ab*ba", true},
        {"axbyc", "a*b*c", true},
        {"axbyd", "a*b*c", false},
        {"a*b", "a*b", true},     // equal to the pattern
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(c.text, c.pattern), c.match ? TRUE : FALSE) << c.text << " ~ " << c.pattern;
}

TEST(Wildcard, PiecesMatchWholeCharacters)
{
    // "表" is 95 5C and "ア" is 83 41: their trail bytes are "\" and "A".
    const std::string hyo = "\x95\x5C", a = "\x83\x41";
    EXPECT_FALSE(WildcardMatch(hyo, "*\\*"));
    EXPECT_FALSE(WildcardMatch(hyo, "*\\"));
    EXPECT_FALSE(WildcardMatch(a + "x", "A*"));
    EXPECT_FALSE(WildcardMatch(a, "*A"));
    EXPECT_TRUE(WildcardMatch(hyo + "\\", "*\\"));
    EXPECT_TRUE(WildcardMatch("x" + hyo + "y", "*" + hyo + "*"));
    // A piece that would end inside a character of the text does not match there.
    EXPECT_FALSE(WildcardMatch(hyo + "z", "\x95*"));
    EXPECT_TRUE(WildcardMatch(a + hyo, "*" + hyo));
}
