#include "platform/sjis.h"

#include <cerrno>
#include <iconv.h>

namespace {

// The next character of s at i as an unsigned value (0 past the end), ASCII letters folded to lower.
unsigned NextFoldedChar(std::string_view s, std::size_t& i)
{
    if (i >= s.size())
        return 0;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (SjisCharLen(s, i) == 2) {
        const unsigned v = (unsigned(c) << 8) | static_cast<unsigned char>(s[i + 1]);
        i += 2;
        return v;
    }
    ++i;
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

std::string MapAsciiCase(std::string_view s, char from, char to)
{
    std::string out(s);
    for (std::size_t i = 0; i < out.size();) {
        const std::size_t n = SjisCharLen(out, i);
        if (n == 1 && out[i] >= from && out[i] <= from + 25)
            out[i] = static_cast<char>(out[i] - from + to);
        i += n;
    }
    return out;
}

} // namespace

int SjisCompareNoCase(std::string_view a, std::string_view b)
{
    std::size_t i = 0, j = 0;
    for (;;) {
        const unsigned ca = NextFoldedChar(a, i);
        const unsigned cb = NextFoldedChar(b, j);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

std::string SjisToUpperAscii(std::string_view s)
{
    return MapAsciiCase(s, 'a', 'A');
}

std::string SjisToLowerAscii(std::string_view s)
{
    return MapAsciiCase(s, 'A', 'a');
}

std::string SjisToUtf8(std::string_view sjis)
{
    std::string out;
    // Fast path for pure ASCII.
    bool ascii = true;
    for (char c : sjis)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return std::string(sjis);
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return out;
    char buf[4096];
    char* src = const_cast<char*>(sjis.data());
    std::size_t srcLeft = sjis.size();
    while (srcLeft > 0) {
        char* dst = buf;
        std::size_t dstLeft = sizeof buf;
        std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf, dst - buf);
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            out.append("\xEF\xBF\xBD");
            // A lead byte takes its trail byte with it, but a byte that cannot be one (a blank,
            // a control character) stays to be converted on its own.
            const unsigned char next = srcLeft >= 2 ? static_cast<unsigned char>(src[1]) : 0;
            const bool trail = (next >= 0x40 && next <= 0x7E) || (next >= 0x80 && next <= 0xFC);
            const std::size_t skip = (IsLeadByte(*src) && trail) ? 2 : 1;
            src += skip;
            srcLeft -= skip;
        }
    }
    iconv_close(cd);
    return out;
}

std::string Utf8ToSjis(std::string_view utf8)
{
    bool ascii = true;
    for (char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return std::string(utf8);
    // Go through UTF-16 so that one unconvertible character becomes exactly one "?".
    const QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    return QStringToSjis(s);
}

QString SjisToQString(std::string_view sjis)
{
    const std::string u = SjisToUtf8(sjis);
    return QString::fromUtf8(u.data(), static_cast<qsizetype>(u.size()));
}

std::string QStringToSjis(const QString& text)
{
    std::string out;
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return out;
    // Convert one code point at a time only after a failure; the common case is one call.
    const QByteArray u8 = text.toUtf8();
    char* src = const_cast<char*>(u8.constData());
    std::size_t srcLeft = static_cast<std::size_t>(u8.size());
    char buf[4096];
    while (srcLeft > 0) {
        char* dst = buf;
        std::size_t dstLeft = sizeof buf;
        std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf, dst - buf);
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            out.push_back('?');
            // Skip one UTF-8 sequence.
            std::size_t skip = 1;
            while (skip < srcLeft && (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80)
                ++skip;
            src += skip;
            srcLeft -= skip;
        }
    }
    iconv_close(cd);
    return out;
}

std::string SjisPathToLocal(std::string_view sjisPath)
{
    std::string p;
    p.reserve(sjisPath.size());
    for (std::size_t i = 0; i < sjisPath.size();) {
        const std::size_t n = SjisCharLen(sjisPath, i);
        if (n == 1 && sjisPath[i] == '\\')
            p.push_back('/');
        else
            p.append(sjisPath.substr(i, n));
        i += n;
    }
    return SjisToUtf8(p);
}

QString SjisPathToQString(std::string_view sjisPath)
{
    const std::string u = SjisPathToLocal(sjisPath);
    return QString::fromUtf8(u.data(), static_cast<qsizetype>(u.size()));
}

std::string LocalPathToSjis(std::string_view localPath)
{
    return Utf8ToSjis(localPath);
}
