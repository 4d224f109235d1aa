/*
 * Finds URLs in Shift-JIS text by looking for a known scheme and extending it over the bytes a URL
 * may hold. AppendUrlMarkedText does this while a line is added, alternating between text whose
 * IRC codes are interpreted and URLs appended as they are. FindUrlInText works the other way
 * round, from a byte index in a shown paragraph out to the URL around it. Both rely on
 * FindUrlScheme, which matches only at character starts, and in lower case only.
 */
#include "ui/views/urlmark.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/sjis.h"
#include "ui/text/ircattributes.h"
#include "ui/text/richtextcore.h"

namespace {

// The position in this list is the bit number in FindUrlScheme's 32-bit masks, so it can hold at
// most 32 schemes, and none may be empty because the first byte is read.
constexpr std::array<std::string_view, 17> kSchemes = {
    "http://",    "https://", "ftp://",  "gopher://", "nntp://", "telnet://", "prospero://", "wais://", "file:/",
    "mailto:",    "snews:",   "news:",   "rtsp://",   "rtspu://", "mms://",   "mmst://",     "mmsu://",
};

constexpr char kUrlChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz$-_.+!*'(),%;/?:@&=#~";

bool IsUrlChar(char c)
{
    // strchr also finds the terminating zero of the list, so a zero byte has to be ruled out
    // first.
    return c != '\0' && std::strchr(kUrlChars, c) != nullptr;
}

bool IsBareScheme(std::string_view url)
{
    for (std::string_view scheme : kSchemes)
        if (SjisCompareNoCase(url, scheme) == 0 && url.size() == scheme.size())
            return true;
    return false;
}

} // namespace

std::size_t FindUrlScheme(std::string_view text, std::size_t pos, std::size_t* pLen)
{
    // For each first byte, the schemes that begin with it (bit k: kSchemes[k]): most bytes of a
    // line begin none, and are passed over with one look-up.
    static const std::array<std::uint32_t, 256> kByFirst = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::size_t k = 0; k < kSchemes.size(); ++k)
            t[static_cast<unsigned char>(kSchemes[k][0])] |= std::uint32_t(1) << k;
        return t;
    }();
    // Only at character starts: a trail byte can look like "h" or "f".
    std::size_t i = 0;
    // Character starts can only be told by walking from the beginning. If pos falls inside a
    // two-byte character, the search starts after it.
    while (i < pos && i < text.size())
        i += SjisCharLen(text, i);
    for (; i < text.size(); i += SjisCharLen(text, i)) {
        // In list order, as the first scheme that matches wins.
        for (std::uint32_t m = kByFirst[static_cast<unsigned char>(text[i])]; m != 0; m &= m - 1) {
            const std::string_view scheme = kSchemes[static_cast<std::size_t>(std::countr_zero(m))];
            if (text.compare(i, scheme.size(), scheme) == 0) {
                if (pLen)
                    *pLen = scheme.size();
                return i;
            }
        }
    }
    return std::string_view::npos;
}

void AppendUrlMarkedText(CRichTextCore& text, CIrcTextAttributes& attr, std::string_view body, bool bCutUnmatchedClose)
{
    std::size_t pos = 0, schemeLen = 0;
    while (pos < body.size()) {
        const std::size_t at = FindUrlScheme(body, pos, &schemeLen);
        if (at == std::string_view::npos) {
            attr.AppendCodedText(body.substr(pos), FALSE);
            break;
        }
        if (at > pos)
            attr.AppendCodedText(body.substr(pos, at - pos), FALSE);
        std::size_t end = at;
        // Going byte by byte is enough here: the run starts on a single-byte character, and a lead
        // byte is not in the list, so the run stops before any trail byte is reached.
        while (end < body.size() && IsUrlChar(body[end]))
            ++end;
        if (bCutUnmatchedClose) {
            int open = 0, close = 0;
            for (std::size_t i = at; i < end; ++i) {
                open += body[i] == '(';
                close += body[i] == ')';
            }
            while (end > at + schemeLen && body[end - 1] == ')' && close > open) {
                --end;
                --close;
            }
        }
        const std::string_view url = body.substr(at, end - at);
        if (!IsBareScheme(url))
            text.SetCurrentFlags(text.GetCurrentFlags() | RUN_UNDERLINE);
        text.AppendTextLength(url.data(), static_cast<int>(url.size()));
        text.SetCurrentFlags(text.GetCurrentFlags() & ~RUN_UNDERLINE);
        // Each scheme consists of URL bytes, so end lies beyond at and the loop always advances. A
        // cut ")" is picked up by the next round as ordinary text.
        pos = end;
    }
    TurnOffCodeStyles(text, attr);
}

void TurnOffCodeStyles(CRichTextCore& text, CIrcTextAttributes& attr)
{
    int flags = text.GetCurrentFlags();
    // Only states equal to ATTR_ON are reset; a style in any other state keeps both its state and
    // its flag.
    for (auto [state, flag] : {std::pair<int*, int>{&attr.m_nBoldState, RUN_BOLD},
                               {&attr.m_nUnderlineState, RUN_UNDERLINE},
                               {&attr.m_nItalicState, RUN_ITALIC}})
        if (*state == ATTR_ON) {
            *state = ATTR_OFF;
            flags &= ~flag;
        }
    text.SetCurrentFlags(flags);
}

std::string FindUrlInText(std::string_view paragraph, int nIndex, bool bLastUnderlined, std::size_t* pEnd)
{
    if (paragraph.size() > static_cast<std::size_t>(kMaxUrlParagraph))
        paragraph = paragraph.substr(0, kMaxUrlParagraph);
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= paragraph.size())
        return {};
    const std::size_t at = static_cast<std::size_t>(nIndex);
    // Which bytes start a character: a URL never begins or runs inside a two-byte one.
    std::vector<bool> starts(paragraph.size() + 1, false);
    for (std::size_t i = 0; i < paragraph.size(); i += SjisCharLen(paragraph, i))
        starts[i] = true;
    if (!starts[at] || !IsUrlChar(paragraph[at]))
        return {};
    std::size_t left = at;
    // Going left, a trail byte can look like a URL character, so the byte must also be a character
    // start.
    while (left > 0 && starts[left - 1] && IsUrlChar(paragraph[left - 1]))
        --left;
    std::size_t cut = at;
    while (cut < paragraph.size() && IsUrlChar(paragraph[cut]))
        ++cut;
    if (cut == paragraph.size() && paragraph.back() == ')' && !bLastUnderlined)
        --cut;
    const std::size_t scheme = FindUrlScheme(paragraph.substr(0, cut), left, nullptr);
    if (scheme == std::string_view::npos || scheme > at)
        return {};
    if (pEnd)
        *pEnd = cut;
    return std::string(paragraph.substr(scheme, cut - scheme));
}
