// A deterministic Shift-JIS chat text for the converter benchmarks: nick prefixes, runs of
// JIS X 0208 characters (punctuation, kana, both kanji levels; 1-36 characters, about 18 on
// average as in running Japanese text) between short ASCII words, CR LF line ends. It holds only characters that every reference converter takes both ways (no half-width
// katakana, none of the six row-1 characters whose Unicode mappings differ between CP932 and
// ISO-2022-JP), so each tool converts the whole file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sjis.h"

namespace mixedtext {

inline std::vector<std::uint16_t> JisCharacters()
{
    std::vector<std::uint16_t> out;
    auto row = [&](int r, int first, int last) {
        for (int c = first; c <= last; ++c)
            out.push_back(static_cast<std::uint16_t>(r << 8 | c));
    };
    for (int c = 0x21; c <= 0x7E; ++c)
        if (c != 0x41 && c != 0x42 && c != 0x5D && c != 0x71 && c != 0x72)
            out.push_back(static_cast<std::uint16_t>(0x2100 | c));
    row(0x24, 0x21, 0x73);
    row(0x25, 0x21, 0x76);
    for (int r = 0x30; r <= 0x4E; ++r)
        row(r, 0x21, 0x7E);
    row(0x4F, 0x21, 0x53);
    for (int r = 0x50; r <= 0x73; ++r)
        row(r, 0x21, 0x7E);
    row(0x74, 0x21, 0x26);
    return out;
}

inline void AppendSjis(std::string& s, std::uint16_t jis)
{
    int j1 = jis >> 8, j2 = jis & 0xFF;
    int s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
    int s2 = (j1 & 1) ? j2 + (j2 <= 0x5F ? 0x1F : 0x20) : j2 + 0x7E;
    s += static_cast<char>(s1);
    s += static_cast<char>(s2);
}

inline std::string Make(std::size_t bytes)
{
    static const char kWord[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ,.!?:/-_()";
    const std::vector<std::uint16_t> chars = JisCharacters();
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    auto next = [&](std::uint32_t n) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return static_cast<std::uint32_t>(x % n);
    };
    std::string s;
    s.reserve(bytes + 128);
    while (s.size() < bytes) {
        s += '<';
        for (std::uint32_t i = 0, n = 3 + next(8); i < n; ++i)
            s += kWord[next(26)];
        s += "> ";
        for (std::uint32_t seg = 0, segs = 1 + next(5); seg < segs; ++seg) {
            for (std::uint32_t i = 0, n = 1 + next(36); i < n; ++i)
                AppendSjis(s, chars[next(static_cast<std::uint32_t>(chars.size()))]);
            s += ' ';
            for (std::uint32_t i = 0, n = next(8); i < n; ++i)
                s += kWord[next(sizeof kWord - 1)];
            s += ' ';
        }
        s += "\r\n";
    }
    // The cut must not leave half a character.
    s.resize(SjisCutLength(s, bytes));
    return s;
}

} // namespace mixedtext
