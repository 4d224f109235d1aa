// Splitting of received IRC lines and the small text tests of the IRC side.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wintypes.h"

// Position of the first (last) single-byte character c at or after from, or npos: a trail
// byte that happens to equal c is never taken.
std::size_t FindChar(std::string_view s, char c, std::size_t from = 0);
std::size_t FindLastChar(std::string_view s, char c, std::size_t from = 0);

// The text is the ASCII word lowerWord, its letters in any case.
bool WordIsNoCase(std::string_view text, std::string_view lowerWord);

// One received line cut into its raw parts (views into the line's bytes, nothing converted).
struct CIrcLineParts
{
    bool bHasPrefix = false;
    std::string_view prefixNick; // up to the first '!' (or the last '@', or the whole prefix)
    std::string_view prefixUser; // from the '!' on, with it; empty without '!'
    std::string_view prefixHost; // from the last '@' on, with it; empty without '@'
    std::string_view command;
    std::string_view paramText;  // everything after the command and its blanks
    std::vector<std::string_view> params; // middle parameters and the trailing one
};

// Cuts a line (CR and LF removed); false when it cannot be parsed: a prefix without a blank
// after it, or a command without a blank after it.
bool SplitIrcLine(std::string_view line, CIrcLineParts& parts);

// The value of a numeric command: -1 when a three-character command is not three digits;
// otherwise the decimal value of its leading digits.
int NumericValue(std::string_view command);

// nick!user@host -> nick and user@host; without '!' the part after the last '@' is the
// address and the part before it the nick; a server name leaves the nick as it was and
// empties the address. -1 for a missing argument.
int SplitUserAddress(const std::string* prefix, std::string* nick, std::string* address);
inline int SplitUserAddress(const std::string& prefix, std::string& nick, std::string& address)
{
    return SplitUserAddress(&prefix, &nick, &address);
}

// Index of the first non-blank character, one further when it is ':'; the length when all blank.
int SkipSpaces(std::string_view text);

// The text holds the byte 0x01 at two different places.
bool IsCtcpText(std::string_view text);

// Drops leading blanks; at the first blank after a word, gives the word and leaves the text
// after that blank (0). Without such a blank: -1, the text only loses its leading blanks.
int TakeFirstWord(std::string& text, std::string* word);

// The first character is one of ! # & + -.
bool IsChannelTarget(const std::string& text);
// The name of a DCC chat window: '=' followed by the nick.
bool IsDccChatName(std::string_view text);

// What lies between the first and the last 0x01 of a text (empty when there is no pair).
std::string CtcpBody(std::string_view text);

// Whether nick!address is matched by one of the masks nick!user@host ('*' wildcards,
// compared lower-cased). Masks missing a part never match.
bool IsIgnored(const std::string& nick, const std::string& address, const CStringList& masks);
