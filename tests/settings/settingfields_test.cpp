// The field table: one place per value in each store, and a fill that reaches every row.
#include <set>

#include "settings/settingfields.h"
#include "settings/strutil.h"
#include "tests/settings/settingfixture.h"
#include "tests/testutil.h"

namespace {

// Two rows writing one registry value or one file key would lose one of the two fields.
TEST(SettingFields, EveryValueAndKeyHasOneRow)
{
    for (std::span<const CSettingField> table : {SettingFields(), EventSwitchFields()}) {
        std::set<std::string> values, keys;
        for (std::size_t i = 0; i < table.size(); ++i) {
            const CSettingField& f = table[i];
            SCOPED_TRACE(f.member);
            if (f.reg.value) {
                const std::string place = std::string(f.reg.group) + "\\" + f.reg.value;
                EXPECT_TRUE(values.insert(MbMakeLower(place)).second) << place;
            }
            if (f.ini.key) {
                const std::string place = std::string(f.ini.section) + "/" + f.ini.key;
                EXPECT_TRUE(keys.insert(MbMakeLower(place)).second) << place;
            }
            if (f.ini.form == IniForm::PairFirst) {
                ASSERT_LT(i + 1, table.size());
                EXPECT_EQ(IniForm::PairSecond, table[i + 1].ini.form);
            }
        }
    }
}

// The fill the store tests compare through reaches every row, so a row added later is
// compared too.
TEST(SettingFields, TheTestFillChangesEveryRow)
{
    ScopedVeloraHome home;
    const CSetting fresh;
    CSetting filled;
    FillEveryField(filled, "filled");
    for (const CSettingField& f : SettingFields())
        EXPECT_NE(DescribeField(f, &fresh), DescribeField(f, &filled)) << f.member;
    for (const CSettingField& f : EventSwitchFields())
        EXPECT_NE(DescribeField(f, &fresh.EventSwitch), DescribeField(f, &filled.EventSwitch)) << f.member;
}

}  // namespace
