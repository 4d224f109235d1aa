// Shift-JIS (code page 932) byte rules and the conversions at the edges of the program.
#pragma once

#include <QString>
#include <string>
#include <string_view>

// The one rule of where a character ends, for every scanner and for the conversions: a lead
// byte (0x81-0x9F, 0xE0-0xFC) followed by a trail byte (0x40-0x7E, 0x80-0xFC) is one character;
// a lead byte followed by anything else (or by nothing) is a byte of its own, so a "/", "!" or
// NUL after it stays what it is.
inline constexpr bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
inline constexpr bool IsLeadByte(char c) { return IsLeadByte(static_cast<unsigned char>(c)); }
inline constexpr bool IsTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }
inline constexpr bool IsTrailByte(char c) { return IsTrailByte(static_cast<unsigned char>(c)); }
inline constexpr bool IsDoubleByteChar(char first, char second) { return IsLeadByte(first) && IsTrailByte(second); }

// Length in bytes of the character starting at s[i]: 2 for a lead byte and a trail byte, else 1.
inline std::size_t SjisCharLen(std::string_view s, std::size_t i)
{
    return (i + 1 < s.size() && IsDoubleByteChar(s[i], s[i + 1])) ? 2 : 1;
}

// The longest prefix of text of at most maxBytes bytes that ends after a whole character: the
// length for every cut at a byte limit (a lead byte cut from its trail would be dropped or
// would swallow the next byte).
inline std::size_t SjisCutLength(std::string_view text, std::size_t maxBytes)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t len = SjisCharLen(text, i);
        if (i + len > maxBytes)
            break;
        i += len;
    }
    return i;
}

// Case-insensitive comparison that folds ASCII letters only and steps by whole characters, so a
// trail byte in "A"-"Z" is never folded. Characters compare as unsigned values (a double-byte one
// as lead * 256 + trail); the result is <0, 0 or >0. Stops at the end or at a NUL byte.
int SjisCompareNoCase(std::string_view a, std::string_view b);
// ASCII upper / lower case of the single-byte characters; double-byte characters copied unchanged.
std::string SjisToUpperAscii(std::string_view s);
std::string SjisToLowerAscii(std::string_view s);

// CP932 <-> Unicode, through glibc iconv "CP932". Bytes that do not convert become U+FFFD
// (to Unicode) or "?" (to CP932); nothing is dropped silently mid-text.
QString SjisToQString(std::string_view sjis);
std::string QStringToSjis(const QString& text);
std::string SjisToUtf8(std::string_view sjis);
std::string Utf8ToSjis(std::string_view utf8);

// The file-system edge: a "\" that is not a trail byte becomes "/", and the name becomes UTF-8.
std::string SjisPathToLocal(std::string_view sjisPath);
QString SjisPathToQString(std::string_view sjisPath);
// Back from a local (UTF-8) path to the program's Shift-JIS text, separators kept as "/".
std::string LocalPathToSjis(std::string_view localPath);
