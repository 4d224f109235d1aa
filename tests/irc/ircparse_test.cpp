/*
 * Checks the free functions that take IRC text apart: splitting a line into prefix, command and
 * parameters, reading reply numbers, unwrapping CTCP text, taking words and matching ignore masks.
 * Each test calls the functions directly with literal input, so no session, socket or event loop
 * is involved. The text is handled as Shift-JIS bytes, and several cases check that the second
 * byte of a two-byte character is not mistaken for an ASCII separator or letter.
 */
#include "irc/ircparse.h"

#include <gtest/gtest.h>

namespace {

// Copies the parameters into plain strings, so that one comparison covers their number, order and
// content.
std::vector<std::string> Params(const CIrcLineParts& p)
{
    return std::vector<std::string>(p.params.begin(), p.params.end());
}

} // namespace

TEST(IrcParse, SplitsPrefixCommandAndParameters)
{
    // One object serves for all the lines, so the later checks also show that a split clears what
    // the line before it left, such as bHasPrefix.
    CIrcLineParts p;
    ASSERT_TRUE(SplitIrcLine(":nick!user@host PRIVMSG #chan :hello there", p));
    EXPECT_TRUE(p.bHasPrefix);
    EXPECT_EQ(p.prefixNick, "nick");
    // The user and host pieces keep their leading '!' and '@'; SplitUserAddress below drops them.
    EXPECT_EQ(p.prefixUser, "!user");
    EXPECT_EQ(p.prefixHost, "@host");
    EXPECT_EQ(p.command, "PRIVMSG");
    EXPECT_EQ(p.paramText, "#chan :hello there");
    EXPECT_EQ(Params(p), (std::vector<std::string>{"#chan", "hello there"}));

    // blanks between parameters collapse; the trailing parameter keeps its own blanks
    ASSERT_TRUE(SplitIrcLine("CMD a  b   :x y ", p));
    EXPECT_FALSE(p.bHasPrefix);
    EXPECT_EQ(Params(p), (std::vector<std::string>{"a", "b", "x y "}));
    ASSERT_TRUE(SplitIrcLine("CMD a b   ", p));
    EXPECT_EQ(Params(p), (std::vector<std::string>{"a", "b"}));

    // the last at sign starts the host; without '!' the nick runs up to it
    ASSERT_TRUE(SplitIrcLine(":a@b@c X y", p));
    EXPECT_EQ(p.prefixNick, "a@b");
    EXPECT_EQ(p.prefixUser, "");
    EXPECT_EQ(p.prefixHost, "@c");
    ASSERT_TRUE(SplitIrcLine(":irc.server 001 me :hi", p));
    EXPECT_EQ(p.prefixNick, "irc.server");
    EXPECT_EQ(p.prefixHost, "");

    // a Shift-JIS trail byte 0x40 is no at sign
    ASSERT_TRUE(SplitIrcLine(":\x88\x40x X y", p));
    EXPECT_EQ(p.prefixNick, "\x88\x40x");
    EXPECT_EQ(p.prefixHost, "");
    // but a "!" after a lead byte is no trail byte
    ASSERT_TRUE(SplitIrcLine(":n\x88!u@h X y", p));
    EXPECT_EQ(p.prefixNick, "n\x88");
    EXPECT_EQ(p.prefixUser, "!u");
    EXPECT_EQ(p.prefixHost, "@h");
}

TEST(IrcParse, LinesWithoutBlankAfterPrefixOrCommandAreUnparsed)
{
    CIrcLineParts p;
    EXPECT_FALSE(SplitIrcLine(":prefixonly", p));
    EXPECT_FALSE(SplitIrcLine("PING", p));
    EXPECT_FALSE(SplitIrcLine(":srv PING", p));
    // A leading blank leaves the command empty, which fails just like a missing blank after it.
    EXPECT_FALSE(SplitIrcLine(" PING :srv", p));
    EXPECT_FALSE(SplitIrcLine(":srv  ", p));
    EXPECT_TRUE(SplitIrcLine("PING :srv", p));
}

TEST(IrcParse, NumericValues)
{
    EXPECT_EQ(NumericValue("001"), 1);
    EXPECT_EQ(NumericValue("433"), 433);
    // One leading digit is not enough, while "12ab" below gives the value of its two leading
    // digits.
    EXPECT_EQ(NumericValue("1x3"), -1);
    EXPECT_EQ(NumericValue("12"), 12);
    EXPECT_EQ(NumericValue("1234"), 1234);
    EXPECT_EQ(NumericValue("12ab"), 12);
    // Longer than any reply number: the largest int, never a wrapped one.
    EXPECT_EQ(NumericValue("99999999999"), 0x7FFFFFFF);
    // This value overflows 64 bits too, so a wider integer alone would not be enough.
    EXPECT_EQ(NumericValue("999999999999999999999999"), 0x7FFFFFFF);
}

TEST(IrcParse, SplitUserAddress)
{
    // The first '!' ends the nick; without one the last '@' does. A bare server name gives neither
    // part, though SplitIrcLine reports it as prefixNick.
    struct Case { const char* prefix; const char* nick; const char* address; };
    const Case cases[] = {
        {"nick!user@host", "nick", "user@host"},
        {"a@b@c", "a@b", "c"},
        {"irc.server", "", ""},
        {"n!u@h!x", "n", "u@h!x"},
    };
    for (const Case& c : cases) {
        // The old content of address shows that the server name case really empties it.
        std::string nick, address = "stale";
        EXPECT_EQ(SplitUserAddress(std::string(c.prefix), nick, address), 0);
        EXPECT_EQ(nick, c.nick) << c.prefix;
        EXPECT_EQ(address, c.address) << c.prefix;
    }
    std::string n;
    EXPECT_EQ(SplitUserAddress(nullptr, &n, &n), -1);
}

TEST(IrcParse, SmallTextTests)
{
    // The result counts the blanks plus one colon after them: three blanks and ':' make 4.
    EXPECT_EQ(SkipSpaces("   :abc"), 4);
    EXPECT_EQ(SkipSpaces("abc"), 0);
    EXPECT_EQ(SkipSpaces("   "), 3);
    EXPECT_EQ(SkipSpaces(""), 0);

    EXPECT_TRUE(IsCtcpText("\x01VERSION\x01"));
    EXPECT_TRUE(IsCtcpText("a\x01\x01"));
    EXPECT_FALSE(IsCtcpText("\x01VERSION"));
    EXPECT_FALSE(IsCtcpText("plain"));
    EXPECT_EQ(CtcpBody("x\x01PING 1 2\x01y"), "PING 1 2");
    // The body runs from the first \x01 to the last, so one in between stays. The literals are
    // split because "\x01A" would be read as the single byte 0x1A.
    EXPECT_EQ(CtcpBody("\x01" "A\x01" "B\x01"), "A\x01" "B");

    for (const char* ch : {"#a", "&a", "!a", "+a", "-a"})
        EXPECT_TRUE(IsChannelTarget(ch)) << ch;
    EXPECT_FALSE(IsChannelTarget("bob"));
    EXPECT_FALSE(IsChannelTarget(""));
    EXPECT_TRUE(IsDccChatName("=bob"));
    EXPECT_FALSE(IsDccChatName("bob"));
    EXPECT_FALSE(IsDccChatName(""));
}

TEST(IrcParse, TakeFirstWord)
{
    std::string text = "  VERSION  rest of it", word;
    EXPECT_EQ(TakeFirstWord(text, &word), 0);
    EXPECT_EQ(word, "VERSION");
    // Only one blank after the word is removed, so the second one stays in front of the rest.
    EXPECT_EQ(text, " rest of it");

    text = "   single";
    word = "kept";
    // Without a blank after the word the call fails and leaves the word alone, but the leading
    // blanks are gone from text all the same.
    EXPECT_EQ(TakeFirstWord(text, &word), -1);
    EXPECT_EQ(text, "single");
    EXPECT_EQ(word, "kept");
    text = "a b";
    EXPECT_EQ(TakeFirstWord(text, nullptr), 0);
    EXPECT_EQ(text, "b");
}

TEST(IrcParse, IgnoreMasks)
{
    // Case and outer blanks do not count. The last two masks with wildcards or odd parts stay in
    // the list for each case, so they must not disturb the others.
    const CStringList masks = {"bad*!*@*", "nouser@host", "*!*@*.Example.COM", "x!!@", "  exact!me@here  "};
    struct Case { const char* nick; const char* address; bool ignored; };
    const Case cases[] = {
        {"BadGuy", "u@h", true},
        {"badman", "other@else", true},
        {"good", "u@h", false},
        {"any", "u@irc.example.com", true},
        {"any", "u@example.com", false},
        {"exact", "me@here", true},
        {"exact", "me@here2", false},
        {"bad", "", false},
        {"bad", "nohost@", false},
        {"", "u@h", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsIgnored(c.nick, c.address, masks), c.ignored) << c.nick << "!" << c.address;
    EXPECT_FALSE(IsIgnored("BadGuy", "u@h", {}));
    // pieces must appear in order without overlapping
    EXPECT_FALSE(IsIgnored("aba", "u@h", {"ab*ba!*@*"}));
    // In "aba" the piece "ab" leaves only "a" for "ba"; "abba" has room for both.
    EXPECT_TRUE(IsIgnored("abba", "u@h", {"ab*ba!*@*"}));
    EXPECT_TRUE(IsIgnored("axbyc", "u@h", {"a*b*c!*@*"}));
    EXPECT_FALSE(IsIgnored("axbyd", "u@h", {"a*b*c!*@*"}));
    // The trail byte of a double-byte character never matches as an 'a' of its own.
    EXPECT_FALSE(IsIgnored("\x83\x61", "u@h", {"*a!*@*"}));
    EXPECT_TRUE(IsIgnored("\x83\x61" "a", "u@h", {"*a!*@*"}));
    EXPECT_FALSE(IsIgnored("x", "u@\x83\x61", {"*!*@*a"}));
    // A nick that ends in a lead byte: the "!" after it is no trail byte, so the exact mask
    // still has its three parts.
    EXPECT_TRUE(IsIgnored("ab\x81", "u@h", {"ab\x81!u@h"}));
    EXPECT_TRUE(IsIgnored("\x81", "u@h\x9F", {"\x81!u@h\x9F"}));
    EXPECT_FALSE(IsIgnored("ab\x81", "u@h", {"ab!u@h"}));
}
