/*
 * Checks the conversions between Shift-JIS, JIS and EUC, in memory and from file to file, with the
 * nkf program as reference. Shift-JIS samples go through nkf to make the JIS and EUC inputs; then
 * our function and nkf convert the same input and Same compares the results. Malformed and cut-off
 * input is checked against fixed bytes instead, without nkf.
 */
#include "jis/eucconv.h"

#include <QTemporaryDir>

#include "jis/jisconv.h"
#include "script/linefile.h"
#include "tests/jis/jistexts.h"
#include "tests/testutil.h"

namespace {

struct NamedText
{
    // Printed when a comparison fails, to tell which sample it was.
    const char* what;
    std::string sjis;
};

std::vector<NamedText> ShiftJisTexts()
{
    // The short samples put a character or a change of mode right at the end or at a line break.
    // The last literal is split because a hex escape takes in every hex digit that follows, and
    // 'a' is one.
    return {
        // nkf reads rows 89-92 as IBM extensions; they hold no JIS X 0208 character.
        {"JIS X 0208 table", WholeJisTable(0x74)},
        {"half-width kana", AllHalfWidthKana()},
        {"ends in a kanji", "abc\x88\x9F"},
        {"ends in a kana", "abc\xB6"},
        {"ends in a kana and its mark", "\x88\x9F\xB6\xDE"},
        {"kanji, CR LF, kanji", "\x88\x9F\r\n\x88\x9F"},
        {"kana then kanji", "\xB1\xB2\x88\x9F" "a"},
    };
}

std::string Nkf(const QStringList& args, const std::string& input)
{
    std::string out;
    // An ASSERT cannot be used in a function that returns a value, so after a failed run the test
    // goes on with whatever output there is.
    EXPECT_TRUE(RunFilter("nkf", args, input, out)) << args.join(' ').toStdString();
    return out;
}

// Equal bytes, or where they first differ.
testing::AssertionResult Same(const std::string& ours, const std::string& ref)
{
    if (ours == ref)
        return testing::AssertionSuccess();
    std::size_t at = 0;
    // When one text is the start of the other, this stops at the shorter length, which is then
    // reported as the difference.
    while (at < ours.size() && at < ref.size() && ours[at] == ref[at])
        ++at;
    // Shows up to eight bytes before the difference: at 100 the excerpt starts at 92, at 3 it
    // starts at 0, since the unsigned subtraction would wrap. It never starts past the end of
    // either text, so substr cannot throw.
    const std::size_t from = at < 8 ? 0 : at - 8;
    return testing::AssertionFailure() << "differ at byte " << at << ": ours " << Hex(ours.substr(from, 24))
                                       << "/ reference " << Hex(ref.substr(from, 24));
}

} // namespace

// Each of the six conversions writes what nkf writes, from what nkf wrote.
TEST(EucConv, AgreesWithNkf)
{
    REQUIRE_PROGRAM("nkf", "nkf");
    for (const NamedText& t : ShiftJisTexts()) {
        const std::string jis = Nkf({"-S", "-j"}, t.sjis);
        const std::string euc = Nkf({"-S", "-e"}, t.sjis);
        EXPECT_TRUE(Same(SjisToJisText(t.sjis), jis)) << t.what;
        // The reference is nkf's own way back, not the sample, because half-width kana were
        // widened on the way to JIS and do not return.
        EXPECT_TRUE(Same(JisToSjisText(jis), Nkf({"-J", "-s"}, jis))) << t.what;
        EXPECT_TRUE(Same(SjisToEucText(t.sjis), euc)) << t.what;
        EXPECT_TRUE(Same(EucToJisText(euc), Nkf({"-E", "-j"}, euc))) << t.what;
        EXPECT_TRUE(Same(JisToEucText(jis), Nkf({"-J", "-e"}, jis))) << t.what;
        EXPECT_TRUE(Same(EucToSjisText(euc), Nkf({"-E", "-s"}, euc))) << t.what;

        // Half-width kana kept as they are (SS2 in EUC, ESC ( I in JIS) are widened.
        const std::string eucKana = Nkf({"-S", "-e", "-x"}, t.sjis);
        EXPECT_TRUE(Same(EucToJisText(eucKana), Nkf({"-E", "-j"}, eucKana))) << t.what;
        EXPECT_TRUE(Same(EucToSjisText(eucKana), Nkf({"-E", "-s"}, eucKana))) << t.what;
        const std::string jisKana = Nkf({"-S", "-j", "-x"}, t.sjis);
        EXPECT_TRUE(Same(JisToEucText(jisKana), Nkf({"-J", "-e"}, jisKana))) << t.what;
    }
}

TEST(EucConv, EndsInAsciiModeAndCopiesWhatFitsNoRule)
{
    struct Case
    {
        const char* what;
        std::string in, out;
        std::string (*convert)(const std::string&);
    };
    // A kanji differs between EUC and JIS by the top bit of each byte: B0 A1 becomes 30 21, set
    // between ESC $ B and ESC ( B. Bytes that form no pair are copied as they are. From JIS, a
    // line end returns to ASCII even without an escape, so the 41 after it stays a letter, and an
    // escape cut off at the end is dropped.
    const Case cases[] = {
        {"one kanji", "\xB0\xA1", "\x1B$B\x30\x21\x1B(B", EucToJisText},
        {"kanji then letter", "\xB0\xA1\x41", "\x1B$B\x30\x21\x1B(B\x41", EucToJisText},
        {"a lead byte at the end", "a\xB0", "a\xB0", EucToJisText},
        {"JIS X 0212 lead", "\x8F" "a", "\x8F" "a", EucToJisText},
        {"SS2 before a non-kana byte", "\x8E\xE0" "a", "\x8E\xE0" "a", EucToJisText},
        {"kanji then letter back", "\x1B$B\x30\x21\x1B(B\x41", "\xB0\xA1\x41", JisToEucText},
        {"line end leaves kanji mode", "\x1B$B\x30\x21\n\x41", "\xB0\xA1\n\x41", JisToEucText},
        {"an escape cut off", "a\x1B", "a", JisToEucText},
        {"Shift-JIS kanji at the end", "\x88\x9F", "\xB0\xA1", SjisToEucText},
    };
    // Compared as hex so that a failure shows escapes and high bytes readably.
    for (const Case& c : cases)
        EXPECT_EQ(Hex(c.convert(c.in)), Hex(c.out)) << c.what;
}

// The file forms on a file of about a megabyte give what nkf gives for the whole file.
TEST(EucConv, FilesOfAMegabyteAgreeWithNkf)
{
    REQUIRE_PROGRAM("nkf", "nkf");
    std::string sjis;
    while (sjis.size() < (1u << 20))
        sjis += WholeJisTable(0x74) + AllHalfWidthKana();
    // Ends the input in kanji mode, so the closing escape has to be written at the end of the
    // file.
    sjis += "\x88\x9F";
    // The conversions below get bare file names while write and read use the full path, so those
    // names must resolve to this directory.
    const ScopedVeloraHome home;
    const auto write = [&](const char* name, const std::string& bytes) {
        QFile f(home.path() + "/" + name);
        // A failure here leaves only the lambda; the test itself carries on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    };
    const auto read = [&](const char* name) {
        QFile f(home.path() + "/" + name);
        // The marker text keeps a target that was never written from passing as an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
    };
    const std::string jis = Nkf({"-S", "-j"}, sjis);
    const std::string euc = Nkf({"-S", "-e"}, sjis);
    write("s.txt", sjis);
    write("j.txt", jis);
    write("e.txt", euc);
    struct Case
    {
        BOOL (*convert)(const std::string&, const std::string&);
        const char* source;
        const char* target;
        std::string expected;
    };
    // Each source serves two conversions, and every target has a name of its own, so no case
    // overwrites another's input.
    const Case cases[] = {
        {SjisFileToJis, "s.txt", "s2j.txt", jis},
        {JisFileToSjis, "j.txt", "j2s.txt", Nkf({"-J", "-s"}, jis)},
        {EucFileToJis, "e.txt", "e2j.txt", Nkf({"-E", "-j"}, euc)},
        {JisFileToEuc, "j.txt", "j2e.txt", Nkf({"-J", "-e"}, jis)},
        {SjisFileToEuc, "s.txt", "s2e.txt", euc},
        {EucFileToSjis, "e.txt", "e2s.txt", Nkf({"-E", "-s"}, euc)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.convert(c.source, c.target)) << c.target;
        EXPECT_TRUE(Same(read(c.target), c.expected)) << c.target;
    }
}
