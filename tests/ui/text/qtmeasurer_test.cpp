// The widget's measurer: style fonts, Japanese glyphs from a Japanese font, cached advances.
#include <QFontDatabase>
#include <QFontMetrics>
#include <QTextLayout>
#include <gtest/gtest.h>

#include "platform/sjis.h"
#include "ui/text/qtmeasurer.h"

namespace {

// Checks CQtTextMeasurer against Qt's own metrics: a style number picks a font, one Shift_JIS
// character is measured in it, and rows leave room for Japanese glyphs. Each test calls
// SetBaseFont before measuring, and a second call must renew the style fonts. Expected widths are
// computed from StyleFont, so they do not depend on the installed fonts.
TEST(QtMeasurer, StyleFontsFollowTheBits)
{
    CQtTextMeasurer m;
    QFont base(QStringLiteral("DejaVu Sans"), 11);
    m.SetBaseFont(base);
    for (int style = 0; style < 8; ++style) {
        const QFont& f = m.StyleFont(style);
        EXPECT_EQ(f.bold(), (style & 1) != 0) << style;
        EXPECT_EQ(f.italic(), (style & 2) != 0) << style;
        EXPECT_EQ(f.underline(), (style & 4) != 0) << style;
        // Characters are measured one at a time, so kerning between pairs would make drawn text
        // differ from the sum of the widths.
        EXPECT_FALSE(f.kerning());
        EXPECT_EQ(f.pointSize(), 11);
        EXPECT_TRUE(f.families().contains(CQtTextMeasurer::JapaneseFamily()));
    }
    // A bold base font makes every style bold.
    base.setBold(true);
    m.SetBaseFont(base);
    EXPECT_TRUE(m.StyleFont(0).bold());
}

TEST(QtMeasurer, AdvancesAreThoseOfTheStyleFont)
{
    CQtTextMeasurer m;
    m.SetBaseFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    for (const std::string ch : {"W", "i", "\x93\xFA", "\x82\xA0", "\xB1"}) {
        for (int style : {0, 1, 7}) {
            const int w = m.CharWidth(style, ch.data(), static_cast<int>(ch.size()));
            EXPECT_EQ(w, QFontMetrics(m.StyleFont(style)).horizontalAdvance(SjisToQString(ch))) << ch << style;
            // The second request must repeat the first answer, also when it comes from the cache.
            EXPECT_EQ(m.CharWidth(style, ch.data(), static_cast<int>(ch.size())), w);
        }
    }
    EXPECT_EQ(m.CharText("\x93\xFA", 2), QString::fromUtf8("日"));
    // A lead byte without its trail byte becomes the replacement character.
    EXPECT_EQ(m.CharText("\x82", 1), QString(QChar(0xFFFD)));
    EXPECT_GT(m.RowHeight(), 0);
    EXPECT_GT(m.AverageCharWidth(), 0);
    EXPECT_LE(m.Ascent(), m.RowHeight());
}

TEST(QtMeasurer, JapaneseTextIsShownInAJapaneseFont)
{
    if (!QFontDatabase::families().contains(CQtTextMeasurer::JapaneseFamily())) {
        // FAIL leaves the test, so the skip is reached only outside CI.
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << "Noto Sans CJK JP is missing (install the Debian package fonts-noto-cjk)";
        GTEST_SKIP() << "Noto Sans CJK JP is missing; install the Debian package fonts-noto-cjk";
    }
    CQtTextMeasurer m;
    m.SetBaseFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    QTextLayout layout(QString::fromUtf8("日本語のテキスト"), m.StyleFont(0));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    // Glyph runs name the font really used after fallback, not the one requested.
    const QList<QGlyphRun> runs = layout.glyphRuns();
    ASSERT_FALSE(runs.isEmpty());
    for (const QGlyphRun& run : runs)
        EXPECT_EQ(run.rawFont().familyName(), CQtTextMeasurer::JapaneseFamily());
    // The rows are tall enough for the Japanese glyphs.
    QFont japanese(m.StyleFont(7));
    // With only the Japanese family left, the height cannot come from the base font.
    japanese.setFamilies({CQtTextMeasurer::JapaneseFamily()});
    EXPECT_GE(m.RowHeight(), QFontMetrics(japanese).height());
}

} // namespace
