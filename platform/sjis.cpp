#include "platform/sjis.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace {

constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD"; // U+FFFD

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

namespace {

bool IsAscii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The one conversion loop of both directions: appends in, converted by cd, to out. Where iconv
// refuses a sequence, mark is appended and skip(rest) bytes are passed over, so nothing is
// dropped silently and nothing after the bad spot is lost.
void IconvAppend(iconv_t cd, std::string_view in, std::string& out, std::string_view mark,
                 std::size_t (*skip)(std::string_view rest))
{
    char buf[4096];
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char* dst = buf;
        std::size_t dstLeft = sizeof buf;
        const std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf, static_cast<std::size_t>(dst - buf));
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            out.append(mark);
            const std::size_t n = std::min(skip(std::string_view(src, srcLeft)), srcLeft);
            src += n;
            srcLeft -= n;
        }
    }
}

std::size_t SkipSjisChar(std::string_view rest)
{
    return SjisCharLen(rest, 0);
}

std::size_t SkipUtf8Char(std::string_view rest)
{
    std::size_t n = 1;
    while (n < rest.size() && (static_cast<unsigned char>(rest[n]) & 0xC0) == 0x80)
        ++n;
    return n;
}

struct CIconvHandle
{
    iconv_t cd;
    CIconvHandle(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~CIconvHandle()
    {
        if (ok())
            iconv_close(cd);
    }
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
};

} // namespace

std::string SjisToUtf8(std::string_view sjis)
{
    if (IsAscii(sjis))
        return std::string(sjis);
    std::string out;
    CIconvHandle h("UTF-8", "CP932");
    if (!h.ok())
        return out;
    // A lead byte that the rule leaves alone is marked here, so iconv never gets to decide
    // whether it pairs with the byte after it.
    std::size_t start = 0;
    for (std::size_t i = 0; i < sjis.size();) {
        const std::size_t n = SjisCharLen(sjis, i);
        if (n == 1 && IsLeadByte(sjis[i])) {
            IconvAppend(h.cd, sjis.substr(start, i - start), out, kUtf8Replacement, SkipSjisChar);
            out += kUtf8Replacement;
            start = i + 1;
        }
        i += n;
    }
    IconvAppend(h.cd, sjis.substr(start), out, kUtf8Replacement, SkipSjisChar);
    return out;
}

std::string Utf8ToSjis(std::string_view utf8)
{
    if (IsAscii(utf8))
        return std::string(utf8);
    // Through UTF-16 first, so that broken UTF-8 becomes U+FFFD and then one "?".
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
    CIconvHandle h("CP932", "UTF-8");
    if (!h.ok())
        return out;
    const QByteArray u8 = text.toUtf8();
    IconvAppend(h.cd, std::string_view(u8.constData(), static_cast<std::size_t>(u8.size())), out, "?", SkipUtf8Char);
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
