/*
 * Converts text between EUC-JP and ISO-2022-JP, and reaches Shift-JIS by chaining with SjisToJis
 * and JisToSjis. Both scanners rest on one relation: an EUC pair is the JIS pair with 0x80 added
 * to each byte. EUC marks its pairs by the high bit, while JIS needs escapes, so each scanner
 * tracks a mode. Half-width katakana from either side goes through WidenKana.
 */
#include "jis/eucconv.h"

#include "jis/jisconv.h"

namespace {

constexpr char ESC = '\x1B';
const char kKanjiIn[] = "\x1B$B";
const char kAsciiIn[] = "\x1B(B";

inline bool IsKana(unsigned char c) { return c >= 0xA1 && c <= 0xDF; }
inline bool IsEucByte(unsigned char c) { return c >= 0xA0 && c <= 0xFE; }

// A run of half-width katakana (Shift-JIS single bytes) as JIS X 0208 pairs, without escapes:
// the wire encoder knows the full-width names and joins the sound marks.
std::string WidenKana(const std::string& kana)
{
    // 0xB1 comes back as ESC $ B, 0x25 0x22, ESC ( B: 8 bytes, of which the middle 2 are kept. The
    // caller writes its own escapes.
    std::string jis = SjisToJis(kana);
    // ESC $ B pairs ESC ( B
    if (jis.size() >= 6 && jis.compare(0, 3, kKanjiIn) == 0)
        return jis.substr(3, jis.size() - 6);
    return std::string();
}

} // namespace

std::string EucToJisText(const std::string& euc)
{
    std::string out;
    out.reserve(euc.size() + euc.size() / 2 + 3);
    bool twoByte = false;
    const std::size_t n = euc.size();
    // The two helpers write an escape only when the mode changes, so neighbouring pairs share one
    // escape run.
    const auto enterTwoByte = [&] {
        if (!twoByte)
            out += kKanjiIn;
        twoByte = true;
    };
    const auto leaveTwoByte = [&] {
        if (twoByte)
            out += kAsciiIn;
        twoByte = false;
    };
    for (std::size_t i = 0; i < n;) {
        const auto b = static_cast<unsigned char>(euc[i]);
        if (b == 0x8E && i + 1 < n && IsKana(static_cast<unsigned char>(euc[i + 1]))) {
            std::string kana;
            // The whole run is gathered first, so that a sound mark reaches the encoder together
            // with its kana: 8E B6 8E DE becomes B6 DE and then the single pair 25 2C.
            while (i + 1 < n && static_cast<unsigned char>(euc[i]) == 0x8E &&
                   IsKana(static_cast<unsigned char>(euc[i + 1]))) {
                kana += euc[i + 1];
                i += 2;
            }
            enterTwoByte();
            out += WidenKana(kana);
            continue;
        }
        if (b >= 0xA1 && b <= 0xFE && i + 1 < n && IsEucByte(static_cast<unsigned char>(euc[i + 1]))) {
            enterTwoByte();
            // For example A4 A2 becomes 24 22.
            out += static_cast<char>(b - 0x80);
            out += static_cast<char>(static_cast<unsigned char>(euc[i + 1]) - 0x80);
            i += 2;
            continue;
        }
        if (b >= 0x8E && b <= 0xFE && b != 0x8F && b != 0xA0 && i + 1 < n) {
            // A pair start with no pair after it: both bytes as they are.
            leaveTwoByte();
            out += euc[i];
            out += euc[i + 1];
            i += 2;
            continue;
        }
        // ASCII, line ends included, must stand outside the two-byte run, or it would be read as
        // half of a pair.
        leaveTwoByte();
        out += euc[i];
        ++i;
    }
    // Closes a run still open at the end, so the result can be joined with other text.
    leaveTwoByte();
    return out;
}

std::string JisToEucText(const std::string& jis)
{
    enum { Single, TwoByte, Kana } mode = Single;
    std::string out;
    out.reserve(jis.size());
    const std::size_t n = jis.size();
    for (std::size_t i = 0; i < n;) {
        const char c = jis[i];
        if (c == '\r' || c == '\n') {
            // A line end returns to single bytes even without an escape, so an unclosed run can't
            // spill into the next line.
            mode = Single;
            out += c;
            ++i;
        } else if (c == ESC) {
            // An ESC as the last byte is dropped.
            if (i + 1 >= n)
                break;
            const char kind = jis[i + 1];
            char final = 0;
            i += 2;
            // Only '$' and '(' are followed by a further byte; ESC K is complete with two.
            if ((kind == '$' || kind == '(') && i < n)
                final = jis[i++];
            mode = kind == '$' || kind == 'K' ? TwoByte : (kind == '(' && final == 'I' ? Kana : Single);
        } else if (mode == Kana && c >= 0x21 && c <= 0x5F) {
            std::string kana;
            // Seven-bit kana are moved up to their Shift-JIS values as one run, again for the
            // sound marks: 31 becomes B1, widened to 25 22 and written as A5 A2.
            for (; i < n && jis[i] >= 0x21 && jis[i] <= 0x5F; ++i)
                kana += static_cast<char>(jis[i] + 0x80);
            for (const char pair : WidenKana(kana))
                out += static_cast<char>(static_cast<unsigned char>(pair) + 0x80);
        } else if (mode == TwoByte) {
            out += static_cast<char>(static_cast<unsigned char>(c) + 0x80);
            // A lone last byte is converted by itself; the step of 2 then passes the end and stops
            // the loop.
            if (i + 1 < n)
                out += static_cast<char>(static_cast<unsigned char>(jis[i + 1]) + 0x80);
            i += 2;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::string SjisToJisText(const std::string& sjis) { return SjisToJis(sjis); }

std::string JisToSjisText(const std::string& jis) { return JisToSjis(jis); }

// Passes through JIS, so half-width katakana are already widened by the time the EUC text is made.
std::string SjisToEucText(const std::string& sjis) { return JisToEucText(SjisToJis(sjis)); }

std::string EucToSjisText(const std::string& euc) { return JisToSjis(EucToJisText(euc)); }
