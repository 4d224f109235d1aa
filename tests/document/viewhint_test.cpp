// A hint keeps what its code carries: a code known only at run time (sent by a script or an
// automation client) carries the setting where its code carries one and nothing elsewhere, and
// a hint read as another code's gives nothing rather than a misread object.
#include <gtest/gtest.h>

#include "document/viewhint.h"
#include "settings/setting.h"

TEST(ViewHint, ARunTimeCodeCarriesTheSettingWhereItsCodeDoes)
{
    CSetting setting;
    for (int code : {VH_LAYOUT_APPLIED, VH_SAVE_COLUMNS, VH_MEMBER_STYLE, VH_CHANNEL_STYLE, VH_GENERAL_SETTINGS,
                     VH_COLORS}) {
        const CViewHint hint = CViewHint::ForSetting(code, &setting);
        EXPECT_EQ(hint.Code(), code);
        EXPECT_EQ((hint.Get<VH_LAYOUT_APPLIED, VH_SAVE_COLUMNS, VH_MEMBER_STYLE, VH_CHANNEL_STYLE,
                            VH_GENERAL_SETTINGS, VH_COLORS>()),
                  &setting)
            << code;
    }
    EXPECT_EQ(CViewHint::ForSetting(VH_WINDOW_LAYOUT, &setting).Code(), VH_WINDOW_LAYOUT);
    // A code that carries a window never hands the setting on as one.
    EXPECT_EQ(CViewHint::ForSetting(VH_CURRENT_CHANNEL, &setting).Get<VH_CURRENT_CHANNEL>(), nullptr);
}

TEST(ViewHint, AHintReadAsAnotherCodeGivesNothing)
{
    CSetting setting;
    const CViewHint colors = CViewHint::Make<VH_COLORS>(&setting);
    EXPECT_EQ(colors.Get<VH_COLORS>(), &setting);
    EXPECT_EQ((colors.Get<VH_LAYOUT_APPLIED, VH_COLORS>()), &setting);
    EXPECT_EQ(colors.Get<VH_MEMBER_STYLE>(), nullptr);
    EXPECT_TRUE(CViewHint::Make<VH_CONNECTED>(true).Get<VH_CONNECTED>());
    EXPECT_FALSE(CViewHint::Make<VH_CONNECTED>(false).Get<VH_CONNECTED>());
    EXPECT_EQ(CViewHint::Make<VH_HITS_CHANGED>(1).Get<VH_HITS_CHANGED>(), 1);
    EXPECT_EQ(CViewHint::Make<VH_CHANNEL_SET>(nullptr).Get<VH_CHANNEL_SET>(), nullptr);
}
