#include "res/stringtable.h"

#include "platform/sjis.h"
#include "tests/testutil.h"

TEST(StringTable, TextsComeOutAsShiftJisWithEscapesResolved)
{
    EXPECT_EQ(LoadString(57344), "VELORA");
    const std::string q = LoadString(61570);
    EXPECT_EQ(SjisToUtf8(q), "%sを終了しますか?");
    EXPECT_EQ(q.substr(2, 2), "\x82\xF0"); // を in CP932
    const std::string a = SjisToUtf8(LoadString(61701));
    EXPECT_NE(a.find("簡単になります。\r\n\r\n.velと"), std::string::npos);
    std::string t = "x";
    EXPECT_FALSE(LoadString(t, 1));
    EXPECT_TRUE(t.empty());
}
