// The URL under a byte of a shown paragraph.
#include <gtest/gtest.h>

#include "ui/views/urlmark.h"

namespace {

TEST(FindUrlInText, UrlAroundAByte)
{
    const struct
    {
        std::string paragraph;
        std::string at; // the byte looked at: the first of this piece
        bool lastUnderlined;
        std::string url;
    } cases[] = {
        {"see http://a.b/c now", "b/c", false, "http://a.b/c"},
        {"see http://a.b/c now", "see", false, ""},
        {"see http://a.b/c now", "now", false, ""},
        {"(bye http://a.b/c)", "a.b", false, "http://a.b/c"},
        {"(bye http://a.b/c)", "a.b", true, "http://a.b/c)"},
        {"xhttp://a.b", "a.b", false, "http://a.b"},
        {"http://a.b,http://c.d", "c.d", false, "http://a.b,http://c.d"},
        {"http://a http://b", "b", false, "http://b"},
        {"\x82http://a.b", "a.b", false, ""},
        {"\x82\xa0http://a.b", "a.b", false, "http://a.b"},
        {"only http:// here", "//", false, "http://"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paragraph);
        // rfind takes the last occurrence: "b/c" gives index 13 in the first case. In the \x82
        // cases the text is Shift_JIS: a lone lead byte swallows the "h" after it, so no URL
        // begins there.
        const int index = static_cast<int>(c.paragraph.rfind(c.at));
        EXPECT_EQ(FindUrlInText(c.paragraph, index, c.lastUnderlined), c.url);
    }
}

} // namespace
