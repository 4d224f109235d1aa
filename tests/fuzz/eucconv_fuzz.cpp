// The EUC-JP conversions on any bytes: every JIS result ends in ASCII mode, and EUC text of
// JIS X 0208 pairs and ASCII comes back unchanged through JIS.
#include <cstdint>
#include <string>

#include "jis/eucconv.h"
#include "tests/fuzz/fuzzutil.h"

namespace {

bool IsPairByte(unsigned char c) { return c >= 0xA1 && c <= 0xFE; }

// The characters of in that go through JIS as they are: ASCII but ESC, CR, LF and NUL, and the
// JIS X 0208 pairs.
std::string Carried(const std::string& in)
{
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const auto c = static_cast<unsigned char>(in[i]);
        if (c != 0 && c != 0x1B && c < 0x80) {
            out += in[i];
        } else if (IsPairByte(c) && i + 1 < in.size() && IsPairByte(static_cast<unsigned char>(in[i + 1]))) {
            out += in.substr(i, 2);
            ++i;
        }
    }
    return out;
}

bool EndsInAscii(const std::string& jis)
{
    const std::size_t lastEsc = jis.rfind('\x1B');
    return lastEsc == std::string::npos || jis.compare(lastEsc, 3, "\x1B(B") == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string in(reinterpret_cast<const char*>(data), size);
    const bool ownEscape = in.find('\x1B') != std::string::npos;

    const std::string jis = EucToJisText(in);
    if (!ownEscape)
        FUZZ_CHECK("euc-to-jis-ends-ascii", EndsInAscii(jis), "jis \"" + FuzzEscape(jis) + "\"");
    JisToEucText(in);
    SjisToEucText(in);
    EucToSjisText(in);

    const std::string carried = Carried(in);
    const std::string back = JisToEucText(EucToJisText(carried));
    FUZZ_CHECK("euc-roundtrip", back == carried,
               "text \"" + FuzzEscape(carried) + "\" comes back \"" + FuzzEscape(back) + "\"");
    return 0;
}
