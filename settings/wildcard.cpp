#include "settings/wildcard.h"

#include <string_view>
#include <vector>

#include "platform/sjis.h"

namespace {

std::string_view TrimBlanks(std::string_view s)
{
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos)
        return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Whether a character of text begins at i, walking whole characters from the boundary from.
bool IsBoundary(std::string_view text, std::size_t from, std::size_t i)
{
    while (from < i)
        from += SjisCharLen(text, from);
    return from == i;
}

// The first position at or after from (a character boundary) where piece stands as whole
// characters; npos when there is none.
std::size_t FindPiece(std::string_view text, std::string_view piece, std::size_t from)
{
    for (std::size_t i = from; i + piece.size() <= text.size(); i += SjisCharLen(text, i)) {
        if (text.compare(i, piece.size(), piece) == 0 && IsBoundary(text, i, i + piece.size()))
            return i;
        if (i == text.size())
            break;
    }
    return std::string_view::npos;
}

} // namespace

BOOL WildcardMatch(const std::string& text, const std::string& patternText)
{
    const std::string_view pattern = TrimBlanks(patternText);
    if (text.empty() || pattern.empty())
        return FALSE;
    if (pattern == "*" || pattern == text)
        return TRUE;
    if (pattern.find('*') == std::string_view::npos)
        return FALSE;

    // "*" (0x2A) is never a trail byte, so the pattern is cut byte by byte.
    std::vector<std::string_view> pieces;
    for (std::size_t i = 0; i <= pattern.size();) {
        const std::size_t star = pattern.find('*', i);
        const std::size_t end = star == std::string_view::npos ? pattern.size() : star;
        if (end > i)
            pieces.push_back(pattern.substr(i, end - i));
        if (star == std::string_view::npos)
            break;
        i = star + 1;
    }
    if (pieces.empty())
        return FALSE;

    const bool anchoredStart = pattern.front() != '*';
    const bool anchoredEnd = pattern.back() != '*';
    const std::string_view t(text);
    std::size_t pos = 0;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const std::string_view piece = pieces[k];
        const bool last = k + 1 == pieces.size();
        if (last && anchoredEnd) {
            // The last piece ends the text without overlapping what the others took.
            if (t.size() < pos + piece.size())
                return FALSE;
            const std::size_t start = t.size() - piece.size();
            return t.compare(start, piece.size(), piece) == 0 && IsBoundary(t, pos, start) ? TRUE : FALSE;
        }
        std::size_t at = 0;
        if (k == 0 && anchoredStart) {
            if (t.compare(0, piece.size(), piece) != 0 || !IsBoundary(t, 0, piece.size()))
                return FALSE;
        } else if ((at = FindPiece(t, piece, pos)) == std::string_view::npos) {
            return FALSE;
        }
        pos = at + piece.size();
    }
    return TRUE;
}
