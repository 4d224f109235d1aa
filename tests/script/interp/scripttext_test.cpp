/*
 * Checks the helpers that cut a string into a list, join a list into a string, and cut a string
 * once at a delimiter. Splitting and joining append to what the caller passes in, whereas
 * SplitAtFirstOf overwrites its three outputs.
 */
#include "script/interp/scripttext.h"

#include <gtest/gtest.h>

TEST(ScriptText, SplitAppendsNonEmptyPieces)
{
    CStringList list{"kept"};
    EXPECT_TRUE(SplitStringAppend(",a,,b,", list, ","));
    EXPECT_EQ(list, (CStringList{"kept", "a", "b"}));
    EXPECT_FALSE(SplitStringAppend("", list, ","));
    EXPECT_EQ(list.size(), 3u);

    // An empty separator ends, giving the whole text.
    CStringList whole;
    EXPECT_TRUE(SplitStringAppend("abc", whole, ""));
    EXPECT_EQ(whole, (CStringList{"abc"}));

    // The trail byte of "ソ" (83 5C) is no separator.
    CStringList sjis;
    SplitStringAppend("\x83\x5C\\x", sjis, "\\");
    EXPECT_EQ(sjis, (CStringList{"\x83\x5C", "x"}));

    CStringList lines;
    // The empty line between the two CR LF pairs gives no entry.
    EXPECT_TRUE(SplitLines("a\r\n\r\nb\r\n", lines));
    EXPECT_EQ(lines, (CStringList{"a", "b"}));
}

TEST(ScriptText, JoinTerminatesEveryEntry)
{
    std::string out = "x";
    EXPECT_TRUE(JoinLines({"a", "b"}, out));
    EXPECT_EQ(out, "xa\r\nb\r\n");
    EXPECT_FALSE(JoinLines({}, out));
    EXPECT_EQ(out, "xa\r\nb\r\n");
    out.clear();
    EXPECT_TRUE(JoinStringListTerminated({"a"}, out, ","));
    EXPECT_EQ(out, "a,");
}

TEST(ScriptText, SplitAtFirstOf)
{
    struct Case { std::string text, head, delimiter, rest; };
    // The delimiter that comes first in the text wins, not the first in "=:|", so "a:b=c" is cut
    // at ":". With none found, head takes the whole text and the call still returns true.
    const Case cases[] = {
        {"key=value:more", "key", "=", "value:more"},
        {"a:b=c", "a", ":", "b=c"},
        {"none", "none", "", ""},
        {"=", "", "=", ""},
        {"\x83\x7C|x", "\x83\x7C", "|", "x"}, // the trail byte "|" of "ポ" is no delimiter
    };
    for (const Case& c : cases) {
        // Seeded so that an output left unwritten would show.
        std::string head = "h", delimiter = "d", rest = "r";
        EXPECT_TRUE(SplitAtFirstOf(c.text, "=:|", head, delimiter, rest));
        EXPECT_EQ(head, c.head) << c.text;
        EXPECT_EQ(delimiter, c.delimiter) << c.text;
        EXPECT_EQ(rest, c.rest) << c.text;
    }
}
