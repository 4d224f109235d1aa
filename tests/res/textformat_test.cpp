#include "res/textformat.h"

#include <gtest/gtest.h>

TEST(FormatText, FillsPlaceholdersInTurnAndByNumber)
{
    struct Case
    {
        const char* fmt;
        std::initializer_list<std::string_view> args;
        const char* want;
    };
    const Case cases[] = {
        {"%s joined %s", {"al", "#c"}, "al joined #c"},
        {"%s has %d files (100%%)", {"al", "3"}, "al has 3 files (100%)"},
        {"%2 from %1", {"al", "bob"}, "bob from al"},
        {"%s and %s", {"one"}, "one and "},
        {"trailing %", {}, "trailing %"},
        {"%x stays", {"unused"}, "%x stays"},
        // "%" (0x25) is no trail byte: after a lone lead byte it still starts a placeholder.
        {"\x81%s", {"X"}, "\x81X"},
        {"\x83\x73%s", {"X"}, "\x83\x73X"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatText(c.fmt, c.args), c.want) << c.fmt;
}

TEST(FormatText, CutsAfterAWholeCharacter)
{
    // A nick of double-byte characters never loses half of one at the cut.
    const std::string nick = "\x82\xA0\x82\xA2\x82\xA4"; // three two-byte characters
    EXPECT_EQ(FormatText("<%s>", {nick}, 5), "<\x82\xA0\x82\xA2");
    EXPECT_EQ(FormatText("<%s>", {nick}, 4), "<\x82\xA0");
    EXPECT_EQ(FormatText("<%s>", {nick}, 100), "<" + nick + ">");
}
