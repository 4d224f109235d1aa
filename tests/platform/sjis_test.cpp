#include "platform/sjis.h"

#include "tests/testutil.h"

namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

} // namespace

TEST(Sjis, LeadBytesAndCharacterLengths)
{
    for (int c = 0; c < 256; ++c) {
        const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        const bool trail = (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
        EXPECT_EQ(IsLeadByte(static_cast<unsigned char>(c)), lead) << c;
        EXPECT_EQ(IsLeadByte(static_cast<char>(c)), lead) << c;
        EXPECT_EQ(IsTrailByte(static_cast<char>(c)), trail) << c;
    }
    const std::string s = "a\x83\x5C\xB1\x83";
    EXPECT_EQ(SjisCharLen(s, 0), 1u);
    EXPECT_EQ(SjisCharLen(s, 1), 2u);
    EXPECT_EQ(SjisCharLen(s, 3), 1u); // half-width katakana is one byte
    EXPECT_EQ(SjisCharLen(s, 4), 1u); // a lead byte at the end stands alone
}

// Where a lead byte is followed by something that is no trail byte, the scanners and the
// conversion agree that the lead byte is a byte of its own and the next one keeps its meaning.
TEST(Sjis, ScannersAndConversionAgreeOnEveryPair)
{
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsLeadByte(static_cast<char>(lead)))
            continue;
        for (int next = 0; next < 256; ++next) {
            const std::string pair{static_cast<char>(lead), static_cast<char>(next)};
            const std::string utf8 = SjisToUtf8(pair);
            if (SjisCharLen(pair, 0) == 2) {
                // one character, whether code page 932 has it or not
                EXPECT_EQ(QString::fromUtf8(utf8.c_str()).toUcs4().size(), 1) << lead << " " << next;
            } else {
                EXPECT_EQ(utf8, kReplacement + SjisToUtf8(pair.substr(1))) << lead << " " << next;
            }
        }
    }
    struct Case { std::string sjis; std::size_t slash; std::string local; };
    const Case cases[] = {
        {"a\x81/..", 2, "a" + kReplacement + "/.."},        // a received name: "/" stays a separator
        {"\x81\\..\\x", std::string::npos, "\xE2\x80\x95../x"}, // the first "\\" is a trail byte
        {"\x9F!\x81", std::string::npos, kReplacement + "!" + kReplacement},
        {"\xE0\x7F/", 2, kReplacement + "\x7F/"},
        {std::string("\x81\0/", 3), 2, kReplacement + std::string("\0/", 2)},
    };
    for (const Case& c : cases) {
        std::size_t slash = std::string::npos;
        for (std::size_t i = 0; i < c.sjis.size(); i += SjisCharLen(c.sjis, i))
            if (c.sjis[i] == '/' && slash == std::string::npos)
                slash = i;
        EXPECT_EQ(slash, c.slash) << c.sjis;
        EXPECT_EQ(SjisPathToLocal(c.sjis), c.local) << c.sjis;
    }
    // Case folding and cuts see the same characters.
    EXPECT_EQ(SjisToUpperAscii("\x81 a\x81" "a"), "\x81 A\x81" "a");
    EXPECT_EQ(SjisCutLength("\x81!\x81\x40", 1), 1u);
    EXPECT_EQ(SjisCutLength("\x81!\x81\x40", 3), 2u);
    EXPECT_EQ(SjisCompareNoCase("\x81!A", "\x81!a"), 0);
}

TEST(Sjis, CutsAfterWholeCharacters)
{
    const std::string s = "ab\x88\x9F\x88\x9F" "c";
    EXPECT_EQ(SjisCutLength(s, 0), 0u);
    EXPECT_EQ(SjisCutLength(s, 3), 2u);
    EXPECT_EQ(SjisCutLength(s, 4), 4u);
    EXPECT_EQ(SjisCutLength(s, 5), 4u);
    EXPECT_EQ(SjisCutLength(s, 100), s.size());
    EXPECT_EQ(SjisCutLength("a\x88", 2), 2u); // a lead byte at the end stands alone
}

TEST(Sjis, ConvertsCodePage932BothWays)
{
    struct Case { std::string sjis, utf8; };
    const Case cases[] = {
        {"", ""},
        {"plain ASCII \\ ~", "plain ASCII \\ ~"},
        {"\x83\x5C\x83\x74\x83\x67\\\x95\x5C.txt", "ソフト\\表.txt"},
        {"\x83\x7C\x83\x5B\x83\x41\x83\x61", "ポゼアヂ"},
        {"\xB1\xDF", "ｱﾟ"},             // half-width katakana
        {"\x81\x60\x81\x7C", "～－"},     // the code page 932 forms of wave dash and minus
        {"\x87\x40\xFB\xFC\xFA\x5C", "①髙纊"}, // NEC and IBM extensions
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SjisToUtf8(c.sjis), c.utf8);
        EXPECT_EQ(Utf8ToSjis(c.utf8), c.sjis);
        EXPECT_EQ(SjisToQString(c.sjis), QString::fromUtf8(c.utf8.c_str()));
        EXPECT_EQ(QStringToSjis(QString::fromUtf8(c.utf8.c_str())), c.sjis);
    }
    // The NEC-selected copy of an IBM extension reads as the same character.
    EXPECT_EQ(SjisToUtf8("\xED\x40"), "纊");
    // Longer than one conversion buffer.
    std::string longSjis;
    std::string longUtf8;
    for (int i = 0; i < 5000; ++i) {
        longSjis += "\x95\x5Cx";
        longUtf8 += "表x";
    }
    EXPECT_EQ(SjisToUtf8(longSjis), longUtf8);
    EXPECT_EQ(Utf8ToSjis(longUtf8), longSjis);
}

TEST(Sjis, BytesThatDoNotConvertAreMarkedNotDropped)
{
    struct Case { std::string sjis, utf8; };
    const Case cases[] = {
        {"a\x83", "a" + kReplacement},                    // lead byte at the end
        {"\x81 b", kReplacement + " b"},                  // a blank is no trail byte: kept
        {"\x81\x0D\x0A", kReplacement + "\r\n"},
        {"\x85\x40z", kReplacement + "z"},                // unassigned pair: one mark
        {"\x80\xA0\xFD\xFE\xFF", kReplacement + kReplacement + kReplacement + kReplacement + kReplacement},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SjisToUtf8(c.sjis), c.utf8);
    // One "?" for each character code page 932 does not have, whatever its UTF-8 length.
    EXPECT_EQ(Utf8ToSjis("a\xC3\xA9" "b\xF0\x9F\x98\x80" "c"), "a?b?c");
    EXPECT_EQ(QStringToSjis(QString::fromUtf8("\xF0\x9F\x98\x80\xE8\xA1\xA8")), "?\x95\x5C");
}

TEST(Sjis, PathEdgeTurnsOnlyRealBackslashesIntoSlashes)
{
    struct Case { std::string sjis, local; };
    const Case cases[] = {
        {"\x83\x5C\x83\x74\x83\x67\\\x95\x5C.txt", "ソフト/表.txt"},
        {"C:\\dir\\file", "C:/dir/file"},
        {"\\\\share\\x", "//share/x"},
        {"\x95\x5C\\", "表/"},
        {"/already/local", "/already/local"},
        {"a\x83", "a" + kReplacement},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SjisPathToLocal(c.sjis), c.local);
        EXPECT_EQ(SjisPathToQString(c.sjis), QString::fromUtf8(c.local.c_str()));
    }
    EXPECT_EQ(LocalPathToSjis("/tmp/ソフト/表.txt"), "/tmp/\x83\x5C\x83\x74\x83\x67/\x95\x5C.txt");
}

TEST(Sjis, CaseInsensitiveComparisonSkipsTrailBytes)
{
    struct Case { std::string a, b; int sign; };
    const Case cases[] = {
        {"Service", "SERVICE", 0},
        {"\x83\x41", "\x83\x61", -1}, // trail "A" and "a" are different characters
        {"a[", "A{", -1},             // no IRC mapping here
        {"abc", "abcd", -1},
        {"\x83\x41", "z", 1},         // a double-byte character is above every single byte
        {"x\x83", "X\x83", 0},
    };
    for (const Case& c : cases) {
        const int r = SjisCompareNoCase(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
    }
    EXPECT_EQ(SjisToUpperAscii("ab\x83\x61z"), "AB\x83\x61Z");
    EXPECT_EQ(SjisToLowerAscii("AB\x83\x41Z\x83"), "ab\x83\x41z\x83");
}
