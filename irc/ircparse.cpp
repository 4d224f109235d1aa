/*
 * Cuts received IRC lines and sender prefixes into parts and answers small questions about text,
 * such as whether a sender matches an ignore mask. The functions share no state, so they can be
 * called in any order. SplitIrcLine gives views into the caller's bytes, which must outlive the
 * parts, while TakeFirstWord and CtcpBody give copies. '!' and '@' are searched with FindChar and
 * FindLastChar, which step over double-byte Shift-JIS characters; blanks and 0x01 can be searched
 * byte by byte, since no trail byte has those values.
 */
#include "irc/ircparse.h"

#include "settings/strutil.h"
#include "settings/wildcard.h"
#include "platform/sjis.h"

namespace {

inline std::size_t SkipBlanks(std::string_view s, std::size_t i)
{
    while (i < s.size() && s[i] == ' ')
        ++i;
    return i;
}

} // namespace

bool WordIsNoCase(std::string_view text, std::string_view lowerWord)
{
    return text.size() == lowerWord.size() && SjisCompareNoCase(text, lowerWord) == 0;
}

// A Shift-JIS trail byte can equal an ASCII character: 0x40 is also '@'. The index therefore moves
// by whole characters, and from has to be the start of one.
std::size_t FindChar(std::string_view s, char c, std::size_t from)
{
    for (std::size_t i = from; i < s.size(); i += SjisCharLen(s, i))
        if (s[i] == c)
            return i;
    return std::string_view::npos;
}

// Scans forward although the last match is wanted, because lead and trail bytes cannot be told
// apart reliably from the end.
std::size_t FindLastChar(std::string_view s, char c, std::size_t from)
{
    std::size_t found = std::string_view::npos;
    for (std::size_t i = from; i < s.size(); i += SjisCharLen(s, i))
        if (s[i] == c)
            found = i;
    return found;
}

// Example: ":joe!jb@host PRIVMSG #a :hi all" gives nick joe, user !jb, host @host, command
// PRIVMSG, paramText "#a :hi all" and the params "#a" and "hi all". After false, command and
// paramText may still hold views from an earlier call.
bool SplitIrcLine(std::string_view line, CIrcLineParts& parts)
{
    parts.bHasPrefix = false;
    parts.prefixNick = parts.prefixUser = parts.prefixHost = {};
    parts.params.clear();
    std::size_t i = 0;
    if (!line.empty() && line[0] == ':') {
        const std::size_t blank = line.find(' ');
        if (blank == std::string_view::npos)
            return false;
        const std::string_view prefix = line.substr(1, blank - 1);
        parts.bHasPrefix = true;
        const std::size_t bang = FindChar(prefix, '!');
        // Starting at the '!' keeps an '@' inside the nick from being taken for the start of the
        // host.
        const std::size_t at = FindLastChar(prefix, '@', bang == std::string_view::npos ? 0 : bang);
        // Without '@' the host starts at the end of the prefix, so prefixHost comes out empty and
        // the nick or user runs to the end.
        const std::size_t hostStart = at == std::string_view::npos ? prefix.size() : at;
        if (bang != std::string_view::npos) {
            parts.prefixNick = prefix.substr(0, bang);
            parts.prefixUser = prefix.substr(bang, hostStart - bang);
        } else {
            parts.prefixNick = prefix.substr(0, hostStart);
        }
        parts.prefixHost = prefix.substr(hostStart);
        i = SkipBlanks(line, blank);
    }
    const std::size_t blank = line.find(' ', i);
    if (blank == std::string_view::npos)
        return false;
    if (blank == i)
        return false; // no command
    parts.command = line.substr(i, blank - i);
    i = SkipBlanks(line, blank);
    parts.paramText = line.substr(i);
    while (i < line.size()) {
        // A leading ':' makes the rest of the line one last parameter, blanks included; it is
        // empty when nothing follows the colon.
        if (line[i] == ':') {
            parts.params.push_back(line.substr(i + 1));
            break;
        }
        const std::size_t end = line.find(' ', i);
        if (end == std::string_view::npos) {
            parts.params.push_back(line.substr(i));
            break;
        }
        parts.params.push_back(line.substr(i, end - i));
        i = SkipBlanks(line, end);
    }
    return true;
}

// "001" gives 1 and "0012" gives 12. "PING" gives 0 because it has no leading digits, so 0 does
// not prove that digits were there.
int NumericValue(std::string_view command)
{
    if (command.size() == 3) {
        int v = 0;
        for (char c : command) {
            if (c < '0' || c > '9')
                return -1;
            v = v * 10 + (c - '0');
        }
        return v;
    }
    long v = 0;
    for (char c : command) {
        if (c < '0' || c > '9')
            break;
        v = v * 10 + (c - '0');
        // A longer run of digits is held at this limit, so the result still fits an int.
        if (v > 0x7FFFFFFF)
            return 0x7FFFFFFF;
    }
    return static_cast<int>(v);
}

int SplitUserAddress(const std::string* prefix, std::string* nick, std::string* address)
{
    if (!prefix || !nick || !address)
        return -1;
    // A reference, not a copy: nick must be another string than prefix, since p is read again for
    // the address after nick is written.
    const std::string& p = *prefix;
    const std::size_t bang = FindChar(p, '!');
    if (bang != std::string::npos) {
        *nick = p.substr(0, bang);
        *address = p.substr(bang + 1);
        return 0;
    }
    const std::size_t at = FindLastChar(p, '@');
    if (at != std::string::npos) {
        *nick = p.substr(0, at);
        *address = p.substr(at + 1);
    } else {
        address->clear();
    }
    return 0;
}

int SkipSpaces(std::string_view text)
{
    const std::size_t i = SkipBlanks(text, 0);
    if (i < text.size() && text[i] == ':')
        return static_cast<int>(i + 1);
    return static_cast<int>(i);
}

bool IsCtcpText(std::string_view text)
{
    const std::size_t first = text.find('\x01');
    return first != std::string_view::npos && text.find('\x01', first + 1) != std::string_view::npos;
}

// Example: "  join #a b" gives the word "join" and leaves "#a b". A lone "join" returns -1, stays
// in the text and leaves word untouched.
int TakeFirstWord(std::string& text, std::string* word)
{
    const std::size_t start = SkipBlanks(text, 0);
    const std::size_t blank = text.find(' ', start);
    if (blank == std::string::npos) {
        text.erase(0, start);
        return -1;
    }
    if (word)
        *word = text.substr(start, blank - start);
    // One blank goes with the word; further blanks stay in front of the text until the next call
    // skips them.
    text.erase(0, blank + 1);
    return 0;
}

bool IsChannelTarget(const std::string& text)
{
    return IsChannelName(text);
}

bool IsDccChatName(std::string_view text)
{
    return !text.empty() && text[0] == '=';
}

std::string CtcpBody(std::string_view text)
{
    const std::size_t first = text.find('\x01');
    const std::size_t last = text.rfind('\x01');
    // The positions are equal when the text holds a single 0x01, which encloses nothing.
    if (first == std::string_view::npos || last == first)
        return std::string();
    return std::string(text.substr(first + 1, last - first - 1));
}

// Example: the mask "bad!*@*" splits into "bad", "*" and "*" and matches the nick "Bad" from any
// user and host. An address without '@', or with an empty side, is not ignored whatever the masks
// say.
bool IsIgnored(const std::string& nick, const std::string& address, const CStringList& masks)
{
    if (nick.empty() || address.empty() || masks.empty())
        return false;
    const std::size_t at = FindChar(address, '@');
    if (at == std::string::npos)
        return false;
    const std::string user = MbMakeLower(address.substr(0, at));
    const std::string host = MbMakeLower(address.substr(at + 1));
    if (user.empty() || host.empty())
        return false;
    const std::string lnick = MbMakeLower(nick);
    for (const std::string& mask : masks) {
        const std::size_t bang = FindChar(mask, '!');
        if (bang == std::string::npos)
            continue;
        const std::string rest = mask.substr(bang + 1);
        const std::size_t mat = FindChar(rest, '@');
        if (mat == std::string::npos)
            continue;
        const std::string mnick = MbMakeLower(mask.substr(0, bang));
        const std::string muser = MbMakeLower(rest.substr(0, mat));
        const std::string mhost = MbMakeLower(rest.substr(mat + 1));
        if (mnick.empty() || muser.empty() || mhost.empty())
            continue;
        // All three parts must match within the same mask; the first such mask decides.
        if (WildcardMatch(lnick, mnick) && WildcardMatch(user, muser) && WildcardMatch(host, mhost))
            return true;
    }
    return false;
}
