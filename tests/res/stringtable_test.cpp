/*
 * Checks that table texts load as CP932 bytes with escapes like \r\n already resolved.
 */
#include "res/stringids.h"
#include "res/stringtable.h"

#include "platform/sjis.h"
#include "tests/testutil.h"

TEST(StringTable, TextsComeOutAsShiftJisWithEscapesResolved)
{
    EXPECT_EQ(LoadString(IDS_APP_TITLE), "VELORA");
    const std::string q = LoadString(IDS_CONFIRM_EXIT);
    EXPECT_EQ(SjisToUtf8(q), "%sを終了しますか?");
    EXPECT_EQ(q.substr(2, 2), "\x82\xF0"); // を in CP932
    const std::string a = SjisToUtf8(LoadString(IDS_ASK_ASSOCIATE));
    EXPECT_NE(a.find("簡単になります。\r\n\r\n.velと"), std::string::npos);
    std::string t = "x";
    // Id 1 has no text: the load fails and clears the old "x".
    EXPECT_FALSE(LoadString(t, 1));
    EXPECT_TRUE(t.empty());
}
