// The Shift-JIS <-> ISO-2022-JP converters on any bytes: the block scans (wide and narrow) and
// the byte-at-a-time streams agree, text the encoder can carry comes back unchanged, and a
// decoded text never holds a split character.
#include <cstdint>
#include <string>

#include "jis/jisconv.h"
#include "tests/fuzz/fuzzutil.h"

namespace {

bool IsEncoderLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF); }
bool IsTrail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// A stream form fed the bytes one at a time (then the zero bytes given), draining each byte's
// output; a zero low byte is "no output".
std::string Stream(int (*feed)(unsigned char), const std::string& in, std::size_t zeros)
{
    std::string out;
    const auto step = [&](unsigned char c) {
        for (int r = feed(c);; r = feed(0)) {
            if (r & 0xFF)
                out += static_cast<char>(r & 0xFF);
            if (!(r & JISCONV_MORE))
                break;
        }
    };
    for (unsigned char c : in)
        step(c);
    for (std::size_t i = 0; i < zeros; ++i)
        step(0);
    return out;
}

std::string StreamDecode(const std::string& in)
{
    ResetJisDecoder();
    return Stream(DecodeJisByte, in, 0);
}

// The text and its terminating zero, as the whole-buffer form takes it.
std::string StreamEncode(const std::string& in)
{
    SjisToJisReset();
    return Stream(SjisToJisFeed, in, 1);
}

std::string BufferEncode(const std::string& in)
{
    std::string out = SjisToJis(in);
    // The terminating zero the encoder was given is not part of the text.
    while (!out.empty() && out.back() == '\0')
        out.pop_back();
    return out;
}

// Every lead byte of the text has its valid trail byte after it.
bool NoSplitCharacter(const std::string& s)
{
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
            if (i + 1 >= s.size() || !IsTrail(static_cast<unsigned char>(s[i + 1])))
                return false;
            ++i;
        }
    }
    return true;
}

// The characters of in that the wire carries as they are: ASCII but ESC and NUL, and the pairs
// of JIS X 0208 (half-width kana are widened, so they are left out).
std::string Carried(const std::string& in)
{
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const auto c = static_cast<unsigned char>(in[i]);
        if (c != 0 && c != 0x1B && c < 0x80) {
            out += in[i];
        } else if (IsEncoderLead(c) && i + 1 < in.size() && IsTrail(static_cast<unsigned char>(in[i + 1]))) {
            out += in.substr(i, 2);
            ++i;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string in(reinterpret_cast<const char*>(data), size);

    // Decoding: three ways, one result.
    JisConvUseWideBlocks(true);
    const std::string wide = JisToSjis(in);
    JisConvUseWideBlocks(false);
    const std::string narrow = JisToSjis(in);
    JisConvUseWideBlocks(true);
    const std::string streamed = StreamDecode(in);
    FUZZ_CHECK("jis-decode-paths-agree", wide == narrow,
               "wide \"" + FuzzEscape(wide) + "\" narrow \"" + FuzzEscape(narrow) + "\"");
    FUZZ_CHECK("jis-decode-paths-agree", in.find('\0') != std::string::npos || wide == streamed,
               "buffer \"" + FuzzEscape(wide) + "\" stream \"" + FuzzEscape(streamed) + "\"");

    // Seven-bit input (what the wire carries) decodes without a split character.
    bool sevenBit = true;
    for (unsigned char c : in)
        sevenBit = sevenBit && c < 0x80;
    if (sevenBit)
        FUZZ_CHECK("jis-decode-no-split", NoSplitCharacter(wide), "decoded \"" + FuzzEscape(wide) + "\"");

    // Encoding: the block scans and the stream agree.
    JisConvUseWideBlocks(false);
    const std::string encodedNarrow = BufferEncode(in);
    JisConvUseWideBlocks(true);
    const std::string encoded = BufferEncode(in);
    const std::string encodedStream = StreamEncode(in);
    FUZZ_CHECK("jis-encode-paths-agree", encoded == encodedNarrow && encoded == encodedStream,
               "wide \"" + FuzzEscape(encoded) + "\" narrow \"" + FuzzEscape(encodedNarrow) + "\" stream \"" +
                   FuzzEscape(encodedStream) + "\"");

    // What the encoder writes decodes to whole characters, unless the text had bytes that pass
    // through unchanged (0x80, 0xA0, 0xF0-0xFF) or an ESC of its own.
    bool plain = true;
    for (unsigned char c : in)
        plain = plain && c != 0x80 && c != 0xA0 && c < 0xF0 && c != 0x1B;
    const std::string back = JisToSjis(encoded);
    if (plain)
        FUZZ_CHECK("jis-roundtrip-no-split", NoSplitCharacter(back),
                   "text \"" + FuzzEscape(in) + "\" comes back \"" + FuzzEscape(back) + "\"");

    // Text the wire carries as it is comes back unchanged, and the encoder ends in ASCII.
    const std::string carried = Carried(in);
    const std::string carriedWire = SjisToJis(carried);
    const std::string carriedBack = JisToSjis(carriedWire);
    FUZZ_CHECK("jis-roundtrip", carriedBack == carried || carriedBack == carried + '\0',
               "text \"" + FuzzEscape(carried) + "\" comes back \"" + FuzzEscape(carriedBack) + "\"");
    const std::size_t lastEsc = carriedWire.rfind('\x1B');
    FUZZ_CHECK("jis-encode-ends-ascii",
               lastEsc == std::string::npos || carriedWire.compare(lastEsc, 3, "\x1B(B") == 0,
               "wire \"" + FuzzEscape(carriedWire) + "\"");
    return 0;
}
