#include "jis/jisconv.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "platform/sjis.h"

namespace {

constexpr unsigned char ESC = 0x1B;

// A ring of 256 bytes; read == write is empty, so it holds at most 255. A byte put into a
// full ring is dropped: only a caller that never drains can fill it.
struct ByteQueue
{
    unsigned char buf[256];
    unsigned char read = 0;
    unsigned char write = 0;

    int Count() const
    {
        int n = int(write) - int(read);
        return n < 0 ? n + 256 : n;
    }
    bool Empty() const { return read == write; }
    void Reset() { read = write = 0; }
    void Put(unsigned char c)
    {
        if (Count() == 255)
            return;
        buf[write++] = c;
    }
    int Get()
    {
        if (Empty())
            return -1;
        return buf[read++];
    }
    void PutFront(unsigned char c)
    {
        if (Count() == 255)
            return;
        buf[--read] = c;
    }
};

ByteQueue g_queueA;
ByteQueue g_queueB;

// Decoder.
enum { JM_ASCII = 0, JM_KANA = 1, JM_X0208 = 2, JM_X0212 = 3 };
int g_escState = 0;
unsigned char g_escBytes[3];
int g_escCount = 0;
int g_jisMode = JM_ASCII;
unsigned char g_pending = 0;
int g_pendingCount = 0;

// Encoder. A lead byte is held without writing ESC $ B yet (g_escapeOwed): a lead that finds
// no trail is dropped and leaves nothing on the wire.
enum { SS_ASCII = 0, SS_KANA = 1, SS_KANJI = 2 };
int g_shift = SS_ASCII;
unsigned char g_held = 0;
int g_heldCount = 0;
bool g_escapeOwed = false;

struct KanaCell
{
    unsigned char row, cell;
    bool voiced, semiVoiced;
};

// Half-width katakana 0xA1-0xDF to the JIS X 0208 character of the same name.
constexpr KanaCell kKana[63] = {
    {0x21, 0x23, 0, 0}, {0x21, 0x56, 0, 0}, {0x21, 0x57, 0, 0}, {0x21, 0x22, 0, 0}, // A1-A4 。「」、
    {0x21, 0x26, 0, 0}, {0x25, 0x72, 0, 0}, {0x25, 0x21, 0, 0}, {0x25, 0x23, 0, 0}, // A5-A8 ・ヲァィ
    {0x25, 0x25, 0, 0}, {0x25, 0x27, 0, 0}, {0x25, 0x29, 0, 0}, {0x25, 0x63, 0, 0}, // A9-AC ゥェォャ
    {0x25, 0x65, 0, 0}, {0x25, 0x67, 0, 0}, {0x25, 0x43, 0, 0}, {0x21, 0x3C, 0, 0}, // AD-B0 ュョッー
    {0x25, 0x22, 0, 0}, {0x25, 0x24, 0, 0}, {0x25, 0x26, 1, 0}, {0x25, 0x28, 0, 0}, // B1-B4 アイウエ
    {0x25, 0x2A, 0, 0}, {0x25, 0x2B, 1, 0}, {0x25, 0x2D, 1, 0}, {0x25, 0x2F, 1, 0}, // B5-B8 オカキク
    {0x25, 0x31, 1, 0}, {0x25, 0x33, 1, 0}, {0x25, 0x35, 1, 0}, {0x25, 0x37, 1, 0}, // B9-BC ケコサシ
    {0x25, 0x39, 1, 0}, {0x25, 0x3B, 1, 0}, {0x25, 0x3D, 1, 0}, {0x25, 0x3F, 1, 0}, // BD-C0 スセソタ
    {0x25, 0x41, 1, 0}, {0x25, 0x44, 1, 0}, {0x25, 0x46, 1, 0}, {0x25, 0x48, 1, 0}, // C1-C4 チツテト
    {0x25, 0x4A, 0, 0}, {0x25, 0x4B, 0, 0}, {0x25, 0x4C, 0, 0}, {0x25, 0x4D, 0, 0}, // C5-C8 ナニヌネ
    {0x25, 0x4E, 0, 0}, {0x25, 0x4F, 1, 1}, {0x25, 0x52, 1, 1}, {0x25, 0x55, 1, 1}, // C9-CC ノハヒフ
    {0x25, 0x58, 1, 1}, {0x25, 0x5B, 1, 1}, {0x25, 0x5E, 0, 0}, {0x25, 0x5F, 0, 0}, // CD-D0 ヘホマミ
    {0x25, 0x60, 0, 0}, {0x25, 0x61, 0, 0}, {0x25, 0x62, 0, 0}, {0x25, 0x64, 0, 0}, // D1-D4 ムメモヤ
    {0x25, 0x66, 0, 0}, {0x25, 0x68, 0, 0}, {0x25, 0x69, 0, 0}, {0x25, 0x6A, 0, 0}, // D5-D8 ユヨラリ
    {0x25, 0x6B, 0, 0}, {0x25, 0x6C, 0, 0}, {0x25, 0x6D, 0, 0}, {0x25, 0x6F, 0, 0}, // D9-DC ルレロワ
    {0x25, 0x73, 0, 0}, {0x21, 0x2B, 0, 0}, {0x21, 0x2C, 0, 0},                     // DD-DF ン゛゜
};

inline bool IsKanaByte(unsigned char c) { return c >= 0xA1 && c <= 0xDF; }

// The pair conversions go through small tables: the trail byte of running text is random
// enough that branches on its range would be mispredicted half the time.
struct PairTables
{
    unsigned char sjisLead[128];      // by j1
    unsigned char sjisTrail[2][128];  // by j1 odd, j2
    unsigned char jisLead[256];       // by s1: 2a + 0x1F
    unsigned char jisTrail[256];      // by s2: j2
    unsigned char jisCarry[256];      // by s2: c
    unsigned char byteClass[256];     // encoder lead, trail byte
};
enum { BC_LEAD = 1, BC_TRAIL = 2 };

constexpr PairTables MakePairTables()
{
    PairTables t{};
    for (unsigned j1 = 0; j1 < 128; ++j1) {
        unsigned lead = ((j1 - 0x21) >> 1) + 0x81;
        if (lead >= 0xA0)
            lead += 0x40;
        t.sjisLead[j1] = static_cast<unsigned char>(lead);
    }
    for (unsigned j2 = 0; j2 < 128; ++j2) {
        t.sjisTrail[0][j2] = static_cast<unsigned char>(j2 + 0x7E);
        t.sjisTrail[1][j2] = static_cast<unsigned char>(j2 + (j2 <= 0x5F ? 0x1F : 0x20));
    }
    for (unsigned s = 0; s < 256; ++s) {
        unsigned a = s >= 0xA0 ? s - 0x40 : s;
        t.jisLead[s] = static_cast<unsigned char>(2 * a + 0x1F);
        unsigned j2, c;
        if (s <= 0x7E) {
            j2 = s + 0x61;
            c = 0;
        } else if (s <= 0x9E) {
            j2 = s + 0x60;
            c = 0;
        } else {
            j2 = s + 2;
            c = 1;
        }
        t.jisTrail[s] = static_cast<unsigned char>(j2 & 0x7F);
        t.jisCarry[s] = static_cast<unsigned char>(c);
        t.byteClass[s] = static_cast<unsigned char>(((s >= 0x81 && s <= 0x9F) || (s >= 0xE0 && s <= 0xEF) ? BC_LEAD : 0) |
                                                    (s >= 0x40 && s <= 0xFC && s != 0x7F ? BC_TRAIL : 0));
    }
    return t;
}

constexpr PairTables kPair = MakePairTables();

inline void JisPairToSjis(unsigned char j1, unsigned char j2, unsigned char* out)
{
    out[0] = kPair.sjisLead[j1 & 0x7F];
    out[1] = kPair.sjisTrail[j1 & 1][j2 & 0x7F];
}

inline void SjisPairToJis(unsigned char s1, unsigned char s2, unsigned char* out)
{
    out[0] = static_cast<unsigned char>((kPair.jisLead[s1] + kPair.jisCarry[s2]) & 0x7F);
    out[1] = kPair.jisTrail[s2];
}

// The encoder takes only the lead bytes of JIS X 0208; 0xF0-0xFC pass through.
inline bool IsEncoderLead(unsigned char c) { return kPair.byteClass[c] & BC_LEAD; }
inline bool IsTrailByte(unsigned char c) { return kPair.byteClass[c] & BC_TRAIL; }

inline bool IsPairAt(const unsigned char* p)
{
    return (kPair.byteClass[p[0]] & BC_LEAD) && (kPair.byteClass[p[1]] & BC_TRAIL);
}

// Block steps of the run scans. Each one stores a whole block of output at o and returns how
// many leading bytes of the block were plain (the whole block size when all were); only that
// many output bytes count, the rest is overwritten later.
#if defined(__SSE2__)

constexpr int kBlock = 16;

// Bytes and 16-bit lanes of a 16- or 32-byte register, for the steps written once for both
// widths (inlined into the wide step, they become its AVX2 code).
template <int N>
struct Lanes
{
    typedef signed char Bytes __attribute__((vector_size(N)));
    typedef short Shorts __attribute__((vector_size(N)));
    typedef unsigned short UShorts __attribute__((vector_size(N)));
};

// Decoder, JIS X 0208 mode: converts the pairs of a block to Shift-JIS at o and sets the
// bytes of good that are 0x21-0x7E to all ones (the others to zero).
template <int N>
__attribute__((always_inline)) inline void DecodeJisPairs(const unsigned char* p, unsigned char* o,
                                                          typename Lanes<N>::Bytes& good)
{
    using S = typename Lanes<N>::Shorts;
    using U = typename Lanes<N>::UShorts;
    typename Lanes<N>::Bytes v;
    std::memcpy(&v, p, N);
    good = (v > 0x20) & (v < 0x7F);
    const S w = (S)v; // vector casts keep the bits
    const S j1 = w & 0xFF;
    const S j2 = (S)((U)w >> 8);
    const S lead = ((j1 + 1) >> 1) + 0x70 + ((j1 > 0x5E) & 0x40);
    // Odd rows: j2 + 0x1F, one more from 0x60; even rows: j2 + 0x7E.
    const S odd = (w << 15) >> 15;
    const S less = odd & (0x5F + (j2 > 0x5F));
    const S trail = j2 + 0x7E - less;
    const S out = lead | (trail << 8);
    std::memcpy(o, &out, N);
}

inline unsigned LeadingClear(unsigned flags) { return flags ? static_cast<unsigned>(__builtin_ctz(flags)) : 16u; }

// Decoder, ASCII mode: bytes copied until an ESC or a zero byte.
inline unsigned DecodeAsciiBlock(const unsigned char* p, unsigned char* o)
{
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
    __m128i special = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(ESC)), _mm_cmpeq_epi8(v, _mm_setzero_si128()));
    return LeadingClear(static_cast<unsigned>(_mm_movemask_epi8(special)));
}

// Decoder, JIS X 0208 mode: pairs of 0x21-0x7E converted until any other byte.
inline unsigned DecodeJisBlock(const unsigned char* p, unsigned char* o)
{
    Lanes<16>::Bytes good;
    DecodeJisPairs<16>(p, o, good);
    return LeadingClear(~static_cast<unsigned>(_mm_movemask_epi8(reinterpret_cast<const __m128i&>(good))) & 0xFFFF) & ~1u;
}

// Encoder, ASCII state: bytes 0x01-0x7F copied.
inline unsigned EncodeAsciiBlock(const unsigned char* p, unsigned char* o)
{
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
    unsigned flags = static_cast<unsigned>(_mm_movemask_epi8(v) | _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
    return LeadingClear(flags);
}

inline __m128i LanesInRange(__m128i x, short lo, short hi)
{
    return _mm_and_si128(_mm_cmpgt_epi16(x, _mm_set1_epi16(short(lo - 1))), _mm_cmplt_epi16(x, _mm_set1_epi16(short(hi + 1))));
}

// Encoder: lead and trail pairs converted.
inline unsigned EncodePairBlock(const unsigned char* p, unsigned char* o)
{
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i lowByte = _mm_set1_epi16(0x00FF);
    __m128i s1 = _mm_and_si128(v, lowByte);
    __m128i s2 = _mm_srli_epi16(v, 8);
    __m128i lead = _mm_or_si128(LanesInRange(s1, 0x81, 0x9F), LanesInRange(s1, 0xE0, 0xEF));
    __m128i trail = _mm_or_si128(LanesInRange(s2, 0x40, 0x7E), LanesInRange(s2, 0x80, 0xFC));
    __m128i good = _mm_and_si128(lead, trail);
    __m128i a = _mm_sub_epi16(s1, _mm_and_si128(_mm_cmpgt_epi16(s1, _mm_set1_epi16(0x9F)), _mm_set1_epi16(0x40)));
    __m128i from7F = _mm_cmpgt_epi16(s2, _mm_set1_epi16(0x7E));
    __m128i from9F = _mm_cmpgt_epi16(s2, _mm_set1_epi16(0x9E));
    __m128i j2 = _mm_add_epi16(_mm_add_epi16(s2, _mm_set1_epi16(0x61)), from7F);
    j2 = _mm_sub_epi16(j2, _mm_and_si128(from9F, _mm_set1_epi16(0x5E)));
    __m128i j1 = _mm_sub_epi16(_mm_add_epi16(_mm_add_epi16(a, a), _mm_set1_epi16(0x1F)), from9F);
    __m128i seven = _mm_set1_epi16(0x7F);
    __m128i out = _mm_or_si128(_mm_and_si128(j1, seven), _mm_slli_epi16(_mm_and_si128(j2, seven), 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), out);
    return LeadingClear(~static_cast<unsigned>(_mm_movemask_epi8(good)) & 0xFFFF);
}

#else

// The same eight bytes at a time in a 64-bit word; pairs in its 16-bit lanes (first byte
// low), each lane's values below 0x100 so that no lane carries into the next.
constexpr int kBlock = 8;
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHigh = 0x8080808080808080ull;
constexpr std::uint64_t kLane = 0x0001000100010001ull;
constexpr std::uint64_t kLowBytes = 0x00FF00FF00FF00FFull;

inline std::uint64_t Load8(const unsigned char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// 0x80 in each flagged byte; a zero-byte flag may also mark bytes above a true zero, so only
// the lowest flag counts.
inline std::uint64_t ZeroBytes(std::uint64_t w) { return (w - kOnes) & ~w & kHigh; }
inline unsigned LeadingClear(std::uint64_t flags) { return flags ? static_cast<unsigned>(__builtin_ctzll(flags)) >> 3 : 8u; }

inline unsigned DecodeAsciiBlock(const unsigned char* p, unsigned char* o)
{
    std::uint64_t w = Load8(p);
    std::memcpy(o, &w, 8);
    return LeadingClear(ZeroBytes(w) | ZeroBytes(w ^ (kOnes * ESC)));
}

inline unsigned DecodeJisBlock(const unsigned char* p, unsigned char* o)
{
    std::uint64_t w = Load8(p);
    std::uint64_t lo = w & ~kHigh;
    std::uint64_t good = ((lo + kOnes * (0x80 - 0x21)) & ~(lo + kOnes) & kHigh) & ~(w & kHigh);
    std::uint64_t j1 = w & kLowBytes, j2 = (w >> 8) & kLowBytes;
    std::uint64_t lead = (((j1 - kLane * 0x21) >> 1) & kLowBytes) + kLane * 0x81;
    lead += (((lead + kLane * 0x60) >> 8) & kLane) * 0x40;
    std::uint64_t odd = j1 & kLane;
    std::uint64_t from60 = ((j2 + kLane * 0xA0) >> 8) & kLane;
    std::uint64_t trail = (j2 + kLane * 0x7E - odd * 0x5F + (odd & from60)) & kLowBytes;
    std::uint64_t out = lead | (trail << 8);
    std::memcpy(o, &out, 8);
    return LeadingClear(good ^ kHigh) & ~1u;
}

inline unsigned EncodeAsciiBlock(const unsigned char* p, unsigned char* o)
{
    std::uint64_t w = Load8(p);
    std::memcpy(o, &w, 8);
    return LeadingClear((w & kHigh) | ZeroBytes(w));
}

// 1 in each lane whose value is lo..hi.
inline std::uint64_t LanesInRange(std::uint64_t x, unsigned lo, unsigned hi)
{
    std::uint64_t atLeast = x + kLane * (0x100 - lo);
    std::uint64_t above = x + kLane * (0xFF - hi);
    return ((atLeast & ~above) >> 8) & kLane;
}

inline unsigned EncodePairBlock(const unsigned char* p, unsigned char* o)
{
    std::uint64_t w = Load8(p);
    std::uint64_t s1 = w & kLowBytes, s2 = (w >> 8) & kLowBytes;
    std::uint64_t lead = LanesInRange(s1, 0x81, 0x9F) | LanesInRange(s1, 0xE0, 0xEF);
    std::uint64_t trail = LanesInRange(s2, 0x40, 0x7E) | LanesInRange(s2, 0x80, 0xFC);
    std::uint64_t a = s1 - (((s1 + kLane * 0x60) >> 8) & kLane) * 0x40;
    std::uint64_t from7F = ((s2 + kLane * 0x81) >> 8) & kLane;
    std::uint64_t from9F = ((s2 + kLane * 0x61) >> 8) & kLane;
    std::uint64_t j2 = s2 + kLane * 0x61 - from7F - from9F * 0x5E;
    std::uint64_t j1 = 2 * a + from9F + kLane * 0x1F;
    std::uint64_t out = (j1 & kLane * 0x7F) | ((j2 & kLane * 0x7F) << 8);
    std::memcpy(o, &out, 8);
    std::uint64_t bad = ~(lead & trail) & kLane;
    return bad ? (static_cast<unsigned>(__builtin_ctzll(bad)) >> 4) * 2 : 8u;
}

#endif

inline int MoreFlag() { return (!g_queueA.Empty() || !g_queueB.Empty()) ? JISCONV_MORE : 0; }

// The queue discipline both converters share: output waiting in B goes first, input waiting
// in A is worked on before the argument.
template <int (*Step)(unsigned char, unsigned char*)>
inline int Feed(unsigned char c)
{
    if (!g_queueB.Empty()) {
        if (c)
            g_queueA.Put(c);
        int out = g_queueB.Get();
        return out | MoreFlag();
    }
    unsigned char b = c;
    if (!g_queueA.Empty()) {
        if (c)
            g_queueA.Put(c);
        b = static_cast<unsigned char>(g_queueA.Get());
    }
    unsigned char out[8];
    int n = Step(b, out);
    int result = 0;
    if (n == 1) {
        result = out[0];
    } else if (n > 1) {
        for (int i = 0; i < n; ++i)
            g_queueB.Put(out[i]);
        result = g_queueB.Get();
    }
    return result | MoreFlag();
}

int DecodeStep(unsigned char b, unsigned char* out)
{
    int n = 0;
    if (g_pendingCount) {
        if (b >= 0x21 && b <= 0x7E && g_jisMode != JM_ASCII) {
            JisPairToSjis(g_pending, g_jisMode == JM_X0212 ? 0x2E : b, out);
            g_pendingCount = 0;
            return 2;
        }
        if (b)
            g_queueA.PutFront(b);
        out[0] = g_pending;
        g_pendingCount = 0;
        return 1;
    }

    switch (g_escState) {
    case 0:
        if (b == ESC) {
            g_escBytes[0] = b;
            g_escCount = 1;
            g_escState = 1;
            return 0;
        }
        break;
    case 1:
        if (b == '$' || b == '(') {
            g_escBytes[g_escCount++] = b;
            g_escState = 2;
            return 0;
        }
        break;
    case 2:
        if (g_escBytes[1] == '$') {
            if (b == 0x40 || b == 'B' || b == 'b') {
                g_jisMode = JM_X0208;
                g_escState = 0;
                return 0;
            }
            if (b == '(') {
                g_escBytes[g_escCount++] = b;
                g_escState = 3;
                return 0;
            }
        } else {
            if (b == 'B' || b == 'b' || b == 'J' || b == 'j' || b == 'H' || b == 'h') {
                g_jisMode = JM_ASCII;
                g_escState = 0;
                return 0;
            }
            if (b == 'I' || b == 'i') {
                g_jisMode = JM_KANA;
                g_escState = 0;
                return 0;
            }
        }
        break;
    case 3:
        if (b == 'D' || b == 'd') {
            g_jisMode = JM_X0212;
            g_escState = 0;
            return 0;
        }
        break;
    }
    if (g_escState != 0) {
        // Not an escape we know: its bytes go through as they came.
        for (int i = 0; i < g_escCount; ++i)
            out[n++] = g_escBytes[i];
        g_escState = 0;
        g_escCount = 0;
    }

    switch (g_jisMode) {
    case JM_KANA:
        out[n++] = (b >= 0x21 && b <= 0x5F) ? static_cast<unsigned char>(b | 0x80) : b;
        break;
    case JM_X0208:
    case JM_X0212:
        if (b >= 0x21 && b <= 0x7F) {
            g_pending = g_jisMode == JM_X0212 ? 0x22 : b;
            g_pendingCount = 1;
        } else {
            out[n++] = b;
        }
        break;
    default:
        out[n++] = b;
        break;
    }
    return n;
}

inline int PutEscape(unsigned char* out, unsigned char second, unsigned char third)
{
    out[0] = ESC;
    out[1] = second;
    out[2] = third;
    return 3;
}

// A byte with nothing held.
inline int EncodeFresh(unsigned char b, unsigned char* out)
{
    int n = 0;
    if (b < 0x80) {
        if (g_shift != SS_ASCII) {
            n = PutEscape(out, '(', 'B');
            g_shift = SS_ASCII;
        }
        out[n++] = b;
    } else if (IsEncoderLead(b)) {
        g_escapeOwed = g_shift == SS_ASCII;
        g_shift = SS_KANJI;
        g_held = b;
        g_heldCount = 1;
    } else if (IsKanaByte(b)) {
        if (g_shift == SS_ASCII)
            n = PutEscape(out, '$', 'B');
        g_shift = SS_KANA;
        g_held = b;
        g_heldCount = 1;
    } else {
        if (g_shift != SS_ASCII) {
            n = PutEscape(out, '(', 'B');
            g_shift = SS_ASCII;
        }
        out[n++] = b;
    }
    return n;
}

int EncodeStep(unsigned char b, unsigned char* out)
{
    if (!g_heldCount)
        return EncodeFresh(b, out);

    int n = 0;
    if (g_shift == SS_KANA) {
        const KanaCell& k = kKana[g_held - 0xA1];
        int add = 0;
        if (b == 0xDE && k.voiced)
            add = 1;
        else if (b == 0xDF && k.semiVoiced)
            add = 2;
        else if (b)
            g_queueA.PutFront(b);
        g_heldCount = 0;
        if (g_held == 0xB3 && add == 1) {
            out[0] = 0x25;
            out[1] = 0x74;
        } else {
            out[0] = k.row & 0x7F;
            out[1] = (k.cell + add) & 0x7F;
        }
        n = 2;
        if (b == 0) {
            n += PutEscape(out + n, '(', 'B');
            g_shift = SS_ASCII;
        }
        return n;
    }

    // A held lead byte.
    g_heldCount = 0;
    if (IsTrailByte(b)) {
        if (g_escapeOwed)
            n = PutEscape(out, '$', 'B');
        g_escapeOwed = false;
        SjisPairToJis(g_held, b, out + n);
        return n + 2;
    }
    // No trail: the lead is dropped, and the byte is taken as if it came alone.
    if (g_escapeOwed)
        g_shift = SS_ASCII;
    g_escapeOwed = false;
    return EncodeFresh(b, out);
}

// Output sinks of the whole-buffer wrappers: bounded by the buffer they were given.
struct Sink
{
    unsigned char* p;
    unsigned char* end;
    void Put(int r)
    {
        unsigned char c = static_cast<unsigned char>(r & 0xFF);
        if (c && p < end)
            *p++ = c;
    }
};

template <int (*Step)(unsigned char, unsigned char*)>
inline void FeedAndDrain(unsigned char c, Sink& sink)
{
    int r = Feed<Step>(c);
    sink.Put(r);
    while (r & JISCONV_MORE) {
        r = Feed<Step>(0);
        sink.Put(r);
    }
}

inline bool StreamsIdle() { return g_queueA.Empty() && g_queueB.Empty(); }

// The mode an escape sequence at p selects and its length, or 0 when it is none of ours.
inline int MatchEscape(const unsigned char* p, const unsigned char* end, int& mode)
{
    if (end - p < 3)
        return 0;
    unsigned char c = p[2];
    if (p[1] == '$') {
        if (c == 0x40 || c == 'B' || c == 'b') {
            mode = JM_X0208;
            return 3;
        }
        if (c == '(' && end - p >= 4 && (p[3] == 'D' || p[3] == 'd')) {
            mode = JM_X0212;
            return 4;
        }
    } else if (p[1] == '(') {
        if (c == 'B' || c == 'b' || c == 'J' || c == 'j' || c == 'H' || c == 'h') {
            mode = JM_ASCII;
            return 3;
        }
        if (c == 'I' || c == 'i') {
            mode = JM_KANA;
            return 3;
        }
    }
    return 0;
}

// The two escapes of nearly every line, as their three bytes read by Load3.
constexpr std::uint32_t kKanjiIn = 0x1B | '$' << 8 | 'B' << 16;
constexpr std::uint32_t kKanjiOut = 0x1B | '(' << 8 | 'B' << 16;

inline std::uint32_t Load3(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
}

// The plain runs of a decode: ASCII and JIS X 0208 text and the escapes between them. Stops
// at anything else (or the end) with p, o and the mode where the stream takes over.
template <class B>
inline void DecodePlainRuns(const unsigned char*& pp, const unsigned char* end, unsigned char*& oo, int& mode)
{
    constexpr int kBlock = B::kSize;
    const unsigned char* p = pp;
    unsigned char* o = oo;
    if (mode == JM_X0208)
        goto jis;
    if (mode != JM_ASCII)
        goto done;
ascii:
    while (end - p >= kBlock) {
        unsigned k = B::Ascii(p, o);
        if (k < kBlock) {
            p += k;
            o += k;
            goto asciiStop;
        }
        p += kBlock;
        o += kBlock;
    }
    while (p < end && *p != ESC && *p != 0)
        *o++ = *p++;
asciiStop:
    if (p == end)
        goto done;
    if (*p == 0) {
        ++p; // a zero byte gives no output
        goto ascii;
    }
    if (end - p >= 3 && Load3(p) == kKanjiIn) {
        p += 3;
        mode = JM_X0208;
        goto jis;
    }
    goto escape;
jis:
    if constexpr (B::kTwoAtOnce) {
        // Two blocks a step: most runs end within them, without a branch on where.
        while (end - p >= 2 * kBlock) {
            unsigned k = B::Jis2(p, o);
            if (k < 2 * kBlock) {
                p += k;
                o += k;
                goto jisStop;
            }
            p += 2 * kBlock;
            o += 2 * kBlock;
        }
    }
    while (end - p >= kBlock) {
        unsigned k = B::Jis(p, o);
        if (k < kBlock) {
            p += k;
            o += k;
            goto jisStop;
        }
        p += kBlock;
        o += kBlock;
    }
    while (end - p >= 2 && p[0] >= 0x21 && p[0] <= 0x7E && p[1] >= 0x21 && p[1] <= 0x7E) {
        JisPairToSjis(p[0], p[1], o);
        o += 2;
        p += 2;
    }
jisStop:
    if (p == end || *p != ESC)
        goto done;
    if (end - p >= 3 && Load3(p) == kKanjiOut) {
        p += 3;
        mode = JM_ASCII;
        goto ascii;
    }
escape:
    if (int next = 0, n = MatchEscape(p, end, next); n) {
        p += n;
        mode = next;
        if (mode == JM_ASCII)
            goto ascii;
        if (mode == JM_X0208)
            goto jis;
    }
done:
    pp = p;
    oo = o;
}

// The decoder's block steps: 16 bytes everywhere, 32 where the processor has AVX2 (chosen
// when the program starts).
struct NarrowBlocks
{
    static constexpr int kSize = kBlock;
    static constexpr bool kTwoAtOnce = false;
    static unsigned Ascii(const unsigned char* p, unsigned char* o) { return DecodeAsciiBlock(p, o); }
    static unsigned Jis(const unsigned char* p, unsigned char* o) { return DecodeJisBlock(p, o); }
};

// Output room the block stores of a decode may need past the real output.
constexpr int kDecodeSlack = 64;

#if defined(__x86_64__) && defined(__GNUC__)

struct WideBlocks
{
    static constexpr int kSize = 32;
    static constexpr bool kTwoAtOnce = true;
    __attribute__((target("avx2"))) static unsigned Ascii(const unsigned char* p, unsigned char* o)
    {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), v);
        __m256i special = _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(ESC)), _mm256_cmpeq_epi8(v, _mm256_setzero_si256()));
        unsigned m = static_cast<unsigned>(_mm256_movemask_epi8(special));
        return m ? static_cast<unsigned>(__builtin_ctz(m)) : 32u;
    }
    // Returns the flags of the bytes that are not 0x21-0x7E.
    __attribute__((target("avx2"))) static unsigned JisFlags(const unsigned char* p, unsigned char* o)
    {
        Lanes<32>::Bytes good;
        DecodeJisPairs<32>(p, o, good);
        return ~static_cast<unsigned>(_mm256_movemask_epi8(reinterpret_cast<const __m256i&>(good)));
    }
    __attribute__((target("avx2"))) static unsigned Jis(const unsigned char* p, unsigned char* o)
    {
        unsigned bad = JisFlags(p, o);
        return bad ? (static_cast<unsigned>(__builtin_ctz(bad)) & ~1u) : 32u;
    }
    __attribute__((target("avx2"))) static unsigned Jis2(const unsigned char* p, unsigned char* o)
    {
        std::uint64_t bad = JisFlags(p, o) | std::uint64_t(JisFlags(p + 32, o + 32)) << 32;
        return bad ? (static_cast<unsigned>(__builtin_ctzll(bad)) & ~1u) : 64u;
    }
};

__attribute__((target("avx2"), flatten)) void DecodePlainRunsWide(const unsigned char*& pp, const unsigned char* end,
                                                                   unsigned char*& oo, int& mode)
{
    DecodePlainRuns<WideBlocks>(pp, end, oo, mode);
}

bool WideBlocksThere()
{
    __builtin_cpu_init(); // may run before the runtime's own start-up code has
    return __builtin_cpu_supports("avx2");
}

const bool g_wideBlocksThere = WideBlocksThere();
bool g_useWideBlocks = g_wideBlocksThere;

#else

constexpr bool g_wideBlocksThere = false;
bool g_useWideBlocks = false;

#endif

inline void DecodePlainRunsBest(const unsigned char*& p, const unsigned char* end, unsigned char*& o, int& mode)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (g_useWideBlocks) {
        DecodePlainRunsWide(p, end, o, mode);
        return;
    }
#endif
    DecodePlainRuns<NarrowBlocks>(p, end, o, mode);
}

// The wrappers take whole runs at once where the streaming state is plain (nothing queued,
// held or half-read); everything else goes byte by byte through the stream, so the output is
// the same as feeding every byte. The runs store whole blocks, so the buffers keep a block of
// room past what the output can need, and a run starts only when that room is there.
std::size_t DecodeRun(const unsigned char* in, std::size_t length, unsigned char* outBuf, std::size_t capacity)
{
    ResetJisDecoder();
    Sink sink{outBuf, outBuf + capacity};
    const unsigned char* p = in;
    const unsigned char* end = in + length;
    while (p < end) {
        // Decoding never makes more bytes than it takes, so this room lasts for the whole run.
        if (StreamsIdle() && g_escState == 0 && !g_pendingCount && sink.end - sink.p >= (end - p) + kDecodeSlack) {
            DecodePlainRunsBest(p, end, sink.p, g_jisMode);
            if (p == end)
                break;
        }
        FeedAndDrain<DecodeStep>(*p++, sink);
    }
    return static_cast<std::size_t>(sink.p - outBuf);
}

// The plain runs of an encode: ASCII and double-byte text. Every run first checks the room
// it can need (its escape, at most one output byte per input byte, one block of slack), so a
// short buffer ends the runs and leaves the rest to the stream.
inline void EncodePlainRuns(const unsigned char*& pp, const unsigned char* end, unsigned char*& oo,
                            const unsigned char* outEnd, int& shift)
{
    const unsigned char* p = pp;
    unsigned char* o = oo;
    if (*p < 0x80)
        goto ascii;
    if (end - p >= 2 && IsPairAt(p))
        goto kanji;
    goto done;
ascii:
    if (outEnd - o < (end - p) + 3 + kBlock)
        goto done;
    if (shift != SS_ASCII) {
        o += PutEscape(o, '(', 'B');
        shift = SS_ASCII;
    }
asciiBytes:
    while (end - p >= kBlock) {
        unsigned k = EncodeAsciiBlock(p, o);
        if (k < kBlock) {
            p += k;
            o += k;
            goto asciiStop;
        }
        p += kBlock;
        o += kBlock;
    }
    while (p < end && *p < 0x80 && *p != 0)
        *o++ = *p++;
asciiStop:
    if (p == end)
        goto done;
    if (*p == 0) {
        ++p; // the end-of-text byte only closes the escape run
        goto asciiBytes;
    }
    if (end - p >= 2 && IsPairAt(p))
        goto kanji;
    goto done;
kanji:
    if (outEnd - o < (end - p) + 3 + kBlock)
        goto done;
    if (shift == SS_ASCII)
        o += PutEscape(o, '$', 'B');
    shift = SS_KANJI;
    while (end - p >= kBlock) {
        unsigned k = EncodePairBlock(p, o);
        if (k < kBlock) {
            p += k;
            o += k;
            goto kanjiStop;
        }
        p += kBlock;
        o += kBlock;
    }
    while (end - p >= 2 && IsPairAt(p)) {
        SjisPairToJis(p[0], p[1], o);
        o += 2;
        p += 2;
    }
kanjiStop:
    if (p < end && *p < 0x80)
        goto ascii;
done:
    pp = p;
    oo = o;
}

std::size_t EncodeRun(const unsigned char* in, std::size_t length, unsigned char* outBuf, std::size_t capacity)
{
    SjisToJisReset();
    Sink sink{outBuf, outBuf + capacity};
    const unsigned char* p = in;
    const unsigned char* end = in + length;
    while (p < end) {
        if (StreamsIdle() && !g_heldCount) {
            EncodePlainRuns(p, end, sink.p, sink.end, g_shift);
            if (p == end)
                break;
        }
        FeedAndDrain<EncodeStep>(*p++, sink);
    }
    return static_cast<std::size_t>(sink.p - outBuf);
}

} // namespace

bool JisConvUseWideBlocks(bool use)
{
    bool was = g_useWideBlocks;
    g_useWideBlocks = use && g_wideBlocksThere;
    return was;
}

int ByteQueueA_Count() { return g_queueA.Count(); }
void ByteQueueA_Reset() { g_queueA.Reset(); }
void ByteQueueA_Put(unsigned char c) { g_queueA.Put(c); }
int ByteQueueA_Get() { return g_queueA.Get(); }
void ByteQueueA_PutFront(unsigned char c) { g_queueA.PutFront(c); }
int ByteQueueB_Count() { return g_queueB.Count(); }
void ByteQueueB_Reset() { g_queueB.Reset(); }
void ByteQueueB_Put(unsigned char c) { g_queueB.Put(c); }
int ByteQueueB_Get() { return g_queueB.Get(); }

void ResetJisDecoder()
{
    g_escState = 0;
    g_escCount = 0;
    g_jisMode = JM_ASCII;
    g_pending = 0;
    g_pendingCount = 0;
    g_queueA.Reset();
    g_queueB.Reset();
}

int DecodeJisByte(unsigned char c)
{
    return Feed<DecodeStep>(c);
}

void SjisToJisReset()
{
    g_shift = SS_ASCII;
    g_held = 0;
    g_heldCount = 0;
    g_escapeOwed = false;
    g_queueA.Reset();
    g_queueB.Reset();
}

int SjisToJisFeed(unsigned char c)
{
    return Feed<EncodeStep>(c);
}

void JisToSjisBuffer(const char* data, std::size_t length, std::string& out)
{
    if (!data || length == 0) {
        out.clear();
        return;
    }
    // Input inside out's own bytes is copied first, since out is rewritten.
    if (data >= out.data() && data < out.data() + out.size()) {
        std::string copy(data, length);
        JisToSjisBuffer(copy.data(), copy.size(), out);
        return;
    }
    // Length + 2 bytes suffice; the rest is the room the block stores need. The string's own
    // storage is reused, so a caller converting line after line allocates nothing anew.
    out.resize(length + 2 + kDecodeSlack);
    std::size_t n = DecodeRun(reinterpret_cast<const unsigned char*>(data), length,
                              reinterpret_cast<unsigned char*>(out.data()), out.size());
    out.resize(n);
}

void JisToSjisInPlace(std::string& text)
{
    std::string result;
    JisToSjisBuffer(text.data(), text.size(), result);
    text.swap(result);
}

std::string JisToSjis(const std::string& text)
{
    std::string copy(text);
    JisToSjisInPlace(copy);
    return copy;
}

std::unique_ptr<char[]> SjisToJisBuffer(const char* data, std::size_t length, std::size_t& count)
{
    std::size_t capacity = length * 5 + 3;
    std::unique_ptr<char[]> out(new char[capacity]);
    count = data ? EncodeRun(reinterpret_cast<const unsigned char*>(data), length,
                             reinterpret_cast<unsigned char*>(out.get()), capacity)
                 : 0;
    return out;
}

std::unique_ptr<char[]> SjisToJis(const std::string& text, std::size_t& count)
{
    // c_str() holds the terminating zero, which closes the last escape run.
    return SjisToJisBuffer(text.c_str(), text.size() + 1, count);
}

std::string SjisToJis(const std::string& text)
{
    std::size_t count = 0;
    std::unique_ptr<char[]> buf = SjisToJis(text, count);
    return std::string(buf.get(), count);
}
