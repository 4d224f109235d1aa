#include "jis/jisconv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstring>
#include <memory>
#include <random>

#include "platform/sjis.h"
#include "tests/jis/jistexts.h"
#include "tests/testutil.h"

namespace {

// One byte into a streaming converter, drained with zeros as its callers do.
void FeedAndDrain(int (*feed)(unsigned char), unsigned char c, std::string& out)
{
    int r = feed(c);
    if (r & 0xFF)
        out += static_cast<char>(r & 0xFF);
    while (r & JISCONV_MORE) {
        r = feed(0);
        if (r & 0xFF)
            out += static_cast<char>(r & 0xFF);
    }
}

// The streaming converters fed byte by byte.
std::string StreamEncode(const std::string& text, bool withTerminator = true)
{
    std::string out;
    SjisToJisReset();
    const std::size_t n = text.size() + (withTerminator ? 1 : 0);
    for (std::size_t i = 0; i < n; ++i)
        FeedAndDrain(SjisToJisFeed, static_cast<unsigned char>(text.c_str()[i]), out);
    return out;
}

std::string StreamDecode(const std::string& jis)
{
    std::string out;
    ResetJisDecoder();
    for (unsigned char c : jis)
        FeedAndDrain(DecodeJisByte, c, out);
    return out;
}

} // namespace

TEST(JisConv, EncodesTheCasesItDefines)
{
    struct Case { const char* what; std::string sjis, jis; };
    const std::string kanjiIn = "\x1B$B", kanjiOut = "\x1B(B";
    const Case cases[] = {
        {"pair then letter", "\x88\x9F" "a", kanjiIn + "\x30\x21" + kanjiOut + "a"},
        {"pair at the end", "\x88\x9F", kanjiIn + "\x30\x21" + kanjiOut},
        {"first cell", "\x81\x40", kanjiIn + "\x21\x21" + kanjiOut},
        {"voiced ka", "\xB6\xDE", kanjiIn + "\x25\x2C" + kanjiOut},
        {"semi-voiced ha", "\xCA\xDF", kanjiIn + "\x25\x51" + kanjiOut},
        {"voiced u", "\xB3\xDE", kanjiIn + "\x25\x74" + kanjiOut},
        {"a does not take the mark", "\xB1\xDE", kanjiIn + "\x25\x22\x21\x2B" + kanjiOut},
        {"ka does not take the semi-voiced mark", "\xB6\xDF", kanjiIn + "\x25\x2B\x21\x2C" + kanjiOut},
        {"kana then kanji share one run", "\xB1\x88\x9F", kanjiIn + "\x25\x22\x30\x21" + kanjiOut},
        {"line end after kanji", "\x88\x9F\r\n", kanjiIn + "\x30\x21" + kanjiOut + "\r\n"},
        {"ASCII alone", "abc", "abc"},
        {"empty", "", ""},
        // Bytes outside both character sets pass as they are, after the run is closed.
        {"0x80 passes", "\x88\x9F\x80", kanjiIn + "\x30\x21" + kanjiOut + "\x80"},
        {"0xA0 passes", "\xA0" "a", "\xA0" "a"},
        {"0xF0-0xFF pass", "\xF0\x40\xFD\xFF", "\xF0\x40\xFD\xFF"},
        // A lead byte without its trail byte is dropped and leaves nothing on the wire.
        {"lone lead then blank", "\x88 ", " "},
        {"lone lead at the end", "a\x88", "a"},
        {"lone lead before CR LF", "a\x88\r\n", "a\r\n"},
        {"kanji, lone lead, CR LF", "\x88\x9F\x88\r\n", kanjiIn + "\x30\x21" + kanjiOut + "\r\n"},
        {"a kana byte is a trail byte", "\x88\xB1\x7F", kanjiIn + "\x30\x33" + kanjiOut + "\x7F"},
        {"lead before 0x7F", "\x88\x7F" "a", "\x7F" "a"},
        {"lead before 0xFD", "\x88\xFD", "\xFD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(SjisToJis(c.sjis)), Hex(c.jis)) << c.what;
        EXPECT_EQ(Hex(StreamEncode(c.sjis)), Hex(c.jis)) << c.what;
    }
}

TEST(JisConv, DecodesTheCasesItDefines)
{
    struct Case { const char* what; std::string jis, sjis; };
    const Case cases[] = {
        {"kanji run", "\x1B$B\x30\x21\x1B(B", "\x88\x9F"},
        {"ESC $ @ and ESC ( J", "\x1B$@\x30\x21\x1B(Jab", "\x88\x9F" "ab"},
        {"lower-case finals", "\x1B$b\x30\x21\x1B(bx", "\x88\x9F" "x"},
        {"ESC ( H ends a run too", "\x1B$B\x30\x21\x1B(Hx", "\x88\x9F" "x"},
        {"half-width katakana", "\x1B(I\x31\x5F\x60\x1B(B", "\xB1\xDF\x60"},
        {"JIS X 0212 becomes the geta mark", "\x1B$(D\x30\x21\x1B(B", "\x81\xAC"},
        {"unknown escape passes", "\x1Bxy", "\x1Bxy"},
        {"unknown escape, two bytes", "\x1B(Zq", "\x1B(Zq"},
        {"Shift-JIS passes", "\x88\x9F\xB1\xFF", "\x88\x9F\xB1\xFF"},
        {"cut in a character", "\x1B$B\x30\x21\x30", "\x88\x9F"},
        {"cut in an escape", "ab\x1B$", "ab"},
        {"control in a run passes", "\x1B$B\x30\x21\r\n", "\x88\x9F\r\n"},
        {"a control cuts a pair", "\x1B$B\x30\r\x21\x21", "\x30\r\x81\x40"},
        {"0x7F starts a pair", "\x1B$B\x7F\x21", "\xF0\x40"},
        {"zero bytes vanish", std::string("a\0b", 3), "ab"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(JisToSjis(c.jis)), Hex(c.sjis)) << c.what;
        EXPECT_EQ(Hex(StreamDecode(c.jis)), Hex(c.sjis)) << c.what;
    }
}

TEST(JisConv, StreamingContract)
{
    // A held lead byte gives nothing yet; its trail byte brings the escape and the pair.
    SjisToJisReset();
    EXPECT_EQ(SjisToJisFeed(0x88), 0);
    int r = SjisToJisFeed(0x9F);
    EXPECT_EQ(r, JISCONV_MORE | 0x1B);
    std::string rest;
    while (r & JISCONV_MORE) {
        r = SjisToJisFeed(0);
        rest += static_cast<char>(r & 0xFF);
    }
    EXPECT_EQ(rest, "$B\x30\x21");
    EXPECT_EQ(ByteQueueA_Count(), 0);
    EXPECT_EQ(ByteQueueB_Count(), 0);

    // Bytes fed while output is waiting queue up and come out in order.
    SjisToJisReset();
    std::string out;
    for (char c : std::string("\x88\x9F" "ab")) {
        r = SjisToJisFeed(static_cast<unsigned char>(c));
        if (r & 0xFF)
            out += static_cast<char>(r & 0xFF);
    }
    while (r & JISCONV_MORE) {
        r = SjisToJisFeed(0);
        if (r & 0xFF)
            out += static_cast<char>(r & 0xFF);
    }
    EXPECT_EQ(Hex(out), Hex("\x1B$B\x30\x21\x1B(Bab"));

    // Decoder: the pair's first byte waits, the second gives both.
    ResetJisDecoder();
    EXPECT_EQ(DecodeJisByte(0x1B), 0);
    EXPECT_EQ(DecodeJisByte('$'), 0);
    EXPECT_EQ(DecodeJisByte('B'), 0);
    EXPECT_EQ(DecodeJisByte(0x30), 0);
    EXPECT_EQ(DecodeJisByte(0x21), JISCONV_MORE | 0x88);
    EXPECT_EQ(DecodeJisByte(0), 0x9F);
}

TEST(JisConv, ByteQueuesAreRingsOf255)
{
    ByteQueueA_Reset();
    EXPECT_EQ(ByteQueueA_Get(), -1);
    for (int i = 0; i < 300; ++i)
        ByteQueueA_Put(static_cast<unsigned char>(i));
    EXPECT_EQ(ByteQueueA_Count(), 255); // a full ring drops what comes after
    EXPECT_EQ(ByteQueueA_Get(), 0);
    ByteQueueA_PutFront(0xEE);
    EXPECT_EQ(ByteQueueA_Get(), 0xEE);
    for (int i = 1; i < 255; ++i)
        ASSERT_EQ(ByteQueueA_Get(), i);
    EXPECT_EQ(ByteQueueA_Count(), 0);
    // Indices wrap: after 254 gets the read index is near the end of the ring.
    for (int i = 0; i < 10; ++i)
        ByteQueueA_Put(static_cast<unsigned char>(i + 1));
    ByteQueueA_PutFront(0x77);
    EXPECT_EQ(ByteQueueA_Count(), 11);
    EXPECT_EQ(ByteQueueA_Get(), 0x77);
    ByteQueueA_Reset();
    EXPECT_EQ(ByteQueueA_Count(), 0);

    ByteQueueB_Reset();
    ByteQueueB_Put(1);
    ByteQueueB_Put(2);
    EXPECT_EQ(ByteQueueB_Count(), 2);
    EXPECT_EQ(ByteQueueB_Get(), 1);
    EXPECT_EQ(ByteQueueB_Get(), 2);
    EXPECT_EQ(ByteQueueB_Get(), -1);
}

TEST(JisConv, WrapperBuffersAndCounts)
{
    std::size_t count = 99;
    auto buf = SjisToJisBuffer("", 0, count);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(buf);
    // The terminating zero closes the run; without it the run stays open.
    buf = SjisToJisBuffer("\x88\x9F", 2, count);
    EXPECT_EQ(Hex(std::string(buf.get(), count)), Hex("\x1B$B\x30\x21"));
    buf = SjisToJis(std::string("\x88\x9F"), count);
    EXPECT_EQ(Hex(std::string(buf.get(), count)), Hex("\x1B$B\x30\x21\x1B(B"));

    std::string out = "old";
    JisToSjisBuffer("", 0, out);
    EXPECT_EQ(out, "");
    JisToSjisBuffer("\x1B$B\x30\x21", 5, out);
    EXPECT_EQ(Hex(out), Hex("\x88\x9F"));
    // Input taken from the output string itself.
    out = "\x1B$B\x30\x21\x1B(Bxyz";
    JisToSjisBuffer(out.data() + 0, out.size(), out);
    EXPECT_EQ(Hex(out), Hex("\x88\x9Fxyz"));
    std::string text = "\x1B$B\x30\x21";
    JisToSjisInPlace(text);
    EXPECT_EQ(Hex(text), Hex("\x88\x9F"));
}

TEST(JisConv, CutTextEndsOnAWholeCharacterOnTheWire)
{
    // A 24-byte nick cut of twelve and a half characters keeps twelve.
    std::string nick = "x";
    for (int i = 0; i < 15; ++i)
        nick += "\x88\x9F";
    EXPECT_EQ(SjisCutLength(nick, 24), 23u);
    std::size_t count = 0;
    auto jis = SjisToJis(nick.substr(0, SjisCutLength(nick, 24)) + "\r\n", count);
    const std::string wire(jis.get(), count);
    EXPECT_EQ(wire.substr(wire.size() - 5), "\x1B(B\r\n");
}

// Run scans and the byte-at-a-time stream must agree on every input, good or bad; under the
// sanitizers this is also the check that nothing reads or writes outside its buffer. Both
// widths of the decoder's block steps are run where the processor has the wide ones.
class JisConvRandom : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override { m_was = JisConvUseWideBlocks(GetParam()); }
    void TearDown() override { JisConvUseWideBlocks(m_was); }
    bool m_was = false;
};

INSTANTIATE_TEST_SUITE_P(Blocks, JisConvRandom, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "wide" : "narrow"; });

TEST_P(JisConvRandom, WrappersMatchTheStream)
{
    std::mt19937 rng(20261218);
    const std::string table = WholeJisTable() + AllHalfWidthKana();
    const std::string tableJis = SjisToJis(table);
    for (int round = 0; round < 3000; ++round) {
        std::string s;
        const std::size_t n = rng() % 400;
        switch (round % 4) {
        case 0: // any bytes
            for (std::size_t i = 0; i < n; ++i)
                s += static_cast<char>(rng());
            break;
        case 1: // Shift-JIS text with a few bytes spoilt
        case 2: { // ISO-2022-JP text with a few bytes spoilt
            const std::string& src = round % 4 == 1 ? table : tableJis;
            s = src.substr(rng() % (src.size() - n), n);
            for (int k = 0; k < 3 && n; ++k)
                s[rng() % n] = static_cast<char>(round % 4 == 1 ? rng() : rng() % 0x80);
            break;
        }
        default: // escape and control bytes mixed into 7-bit text
            for (std::size_t i = 0; i < n; ++i) {
                static const char pick[] = "\x1B$(BJ@DIH\r\n\x21\x30\x7E\x7F";
                s += (rng() % 3) ? static_cast<char>(0x21 + rng() % 0x5E) : pick[rng() % (sizeof pick - 1)];
            }
            break;
        }
        // An allocation of exactly the input's size, so a read past it is caught.
        std::unique_ptr<char[]> exact(new char[s.size() + 1]);
        std::memcpy(exact.get(), s.data(), s.size());
        exact[s.size()] = 0;
        std::size_t count = 0;
        auto encBuf = SjisToJisBuffer(exact.get(), s.size() + 1, count);
        const std::string enc(encBuf.get(), count);
        ASSERT_EQ(Hex(enc), Hex(StreamEncode(s))) << "encode, round " << round;
        ASSERT_LE(enc.size(), s.size() * 5 + 3);
        EXPECT_EQ(enc.find("\r\x1B(B\n"), std::string::npos);
        std::string dec;
        JisToSjisBuffer(exact.get(), s.size(), dec);
        ASSERT_EQ(Hex(dec), Hex(StreamDecode(s))) << "decode, round " << round;
        ASSERT_LE(dec.size(), s.size() + 2);
    }
}

// Where nothing else is defined the encoder writes what nkf writes, and decoding gives the
// text back.
TEST(JisConv, EncoderAgreesWithNkf)
{
    REQUIRE_PROGRAM("nkf", "nkf");
    const std::string table = WholeJisTable();
    std::string ref;
    ASSERT_TRUE(RunFilter("nkf", {"-S", "-j"}, table, ref));
    const std::string ours = SjisToJis(table);
    EXPECT_TRUE(ours == ref) << "the JIS X 0208 table differs from nkf";
    EXPECT_TRUE(JisToSjis(ours) == table) << "the JIS X 0208 table does not come back";

    // Half-width katakana go to full width with the sound marks joined, as nkf does.
    const std::string kana = AllHalfWidthKana();
    ASSERT_TRUE(RunFilter("nkf", {"-S", "-j"}, kana, ref));
    const std::string kanaJis = SjisToJis(kana);
    EXPECT_EQ(Hex(kanaJis), Hex(ref));
    std::string fullWidth;
    ASSERT_TRUE(RunFilter("nkf", {"-J", "-s"}, kanaJis, fullWidth));
    EXPECT_EQ(Hex(JisToSjis(kanaJis)), Hex(fullWidth));
}

TEST(JisConv, EncodesRealTextAsNkfDoes)
{
    REQUIRE_PROGRAM("nkf", "nkf");
    REQUIRE_CJK_FIXTURES();
    const std::string prose = ReadFixture("shift_jis.txt");
    ASSERT_FALSE(prose.empty());
    std::string ref;
    ASSERT_TRUE(RunFilter("nkf", {"-S", "-j"}, prose, ref));
    EXPECT_TRUE(SjisToJis(prose) == ref);
    EXPECT_TRUE(JisToSjis(SjisToJis(prose)) == prose);
}

// Where this encoder's rules differ from nkf's, on bytes that are not Shift-JIS text.
TEST(JisConv, EncoderDiffersFromNkfOnlyWhereItsRulesSay)
{
    REQUIRE_PROGRAM("nkf", "nkf");
    struct Case { const char* what; std::string sjis, ours; };
    const Case cases[] = {
        // nkf drops the byte after a lone lead byte as well.
        {"lone lead then blank", "a\x88 b", "a b"},
        {"lone lead before CR LF", "a\x88\r\n", "a\r\n"},
        // nkf maps or drops these; here they pass unchanged.
        {"0x80", "a\x80" "b", "a\x80" "b"},
        {"0xA0", "a\xA0" "b", "a\xA0" "b"},
        {"user-defined area 0xF0", "a\xF0\x40" "b", "a\xF0\x40" "b"},
        {"IBM extension 0xFA", "a\xFA\x40" "b", "a\xFA\x40" "b"},
    };
    for (const Case& c : cases) {
        std::string ref;
        ASSERT_TRUE(RunFilter("nkf", {"-S", "-j"}, c.sjis, ref));
        EXPECT_EQ(Hex(SjisToJis(c.sjis)), Hex(c.ours)) << c.what;
        EXPECT_NE(Hex(ref), Hex(c.ours)) << c.what << ": nkf agrees now";
    }
}

TEST(JisConv, DecoderReadsWhatNkfAndIconvWrite)
{
    REQUIRE_PROGRAM("nkf", "nkf");
    REQUIRE_PROGRAM("iconv", "libc-bin");
    const std::string table = WholeJisTable();
    std::string nkfJis;
    ASSERT_TRUE(RunFilter("nkf", {"-S", "-j"}, table, nkfJis));
    EXPECT_TRUE(JisToSjis(nkfJis) == table);

    // The 1978 designation ESC $ @ names the same cells here. (nkf reads rows 89-92 after it
    // as the IBM extensions; those rows hold no JIS X 0208 character, so it is compared on
    // rows 1-84, the ones that do.)
    std::string old = nkfJis;
    for (std::size_t at = old.find("\x1B$B"); at != std::string::npos; at = old.find("\x1B$B", at))
        old[at + 2] = '@';
    EXPECT_TRUE(JisToSjis(old) == table);
    const std::string defined = WholeJisTable(0x74);
    ASSERT_TRUE(RunFilter("nkf", {"-S", "-j"}, defined, old));
    for (std::size_t at = old.find("\x1B$B"); at != std::string::npos; at = old.find("\x1B$B", at))
        old[at + 2] = '@';
    std::string ref;
    ASSERT_TRUE(RunFilter("nkf", {"-J", "-s"}, old, ref));
    EXPECT_TRUE(JisToSjis(old) == ref);
    EXPECT_TRUE(ref == defined);

    // iconv writes ESC ( J for the yen sign and the overline of JIS X 0201.
    std::string iconvJis;
    ASSERT_TRUE(RunFilter("iconv", {"-f", "UTF-8", "-t", "ISO-2022-JP"}, "\xC2\xA5" "a\xE6\xBC\xA2\xE2\x80\xBE\r\n", iconvJis));
    ASSERT_NE(iconvJis.find("\x1B(J"), std::string::npos);
    EXPECT_EQ(Hex(JisToSjis(iconvJis)), Hex("\x5C" "a\x8A\xBF\x7E\r\n"));
}

// Python's ISO-2022-JP text, against both references.
TEST(JisConv, DecodesRealTextAsNkfAndIconvDo)
{
    REQUIRE_PROGRAM("nkf", "nkf");
    REQUIRE_PROGRAM("iconv", "libc-bin");
    REQUIRE_CJK_FIXTURES();
    const std::string fixture = ReadFixture("iso2022_jp.txt");
    ASSERT_FALSE(fixture.empty());
    std::string ref;
    ASSERT_TRUE(RunFilter("nkf", {"-J", "-s"}, fixture, ref));
    EXPECT_TRUE(JisToSjis(fixture) == ref);
    ASSERT_TRUE(RunFilter("iconv", {"-f", "ISO-2022-JP", "-t", "SHIFT_JIS"}, fixture, ref));
    EXPECT_TRUE(JisToSjis(fixture) == ref);
    // And what iconv writes for that text.
    const std::string utf8 = ReadFixture("iso2022_jp-utf8.txt");
    ASSERT_FALSE(utf8.empty());
    std::string iconvJis;
    ASSERT_TRUE(RunFilter("iconv", {"-f", "UTF-8", "-t", "ISO-2022-JP"}, utf8, iconvJis));
    ASSERT_TRUE(RunFilter("iconv", {"-f", "ISO-2022-JP", "-t", "SHIFT_JIS"}, iconvJis, ref));
    EXPECT_TRUE(JisToSjis(iconvJis) == ref);
}
