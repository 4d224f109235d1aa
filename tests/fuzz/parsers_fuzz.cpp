// The small parsers of peer and user text. The first byte picks one: host:port entries,
// stored-key encoding, ignore masks (nick NUL user NUL host), user addresses.
#include <cstdint>
#include <string>

#include "irc/ircparse.h"
#include "settings/members/channeldb.h"
#include "settings/members/serverlist.h"
#include "settings/strutil.h"
#include "tests/fuzz/fuzzutil.h"

namespace {

// Index of the first (last) character c standing alone in s, or npos.
std::size_t FirstChar(std::string_view s, char c)
{
    // Steps by whole characters, so a byte equal to c inside a longer character is stepped over
    // and not taken for a separator.
    for (std::size_t i = 0; i < s.size(); i += FuzzCharLen(s, i))
        if (s[i] == c && FuzzCharLen(s, i) == 1)
            return i;
    return std::string_view::npos;
}

std::size_t LastChar(std::string_view s, char c)
{
    std::size_t found = std::string_view::npos;
    // Goes forward and keeps the latest match, because character boundaries are known only by
    // counting from the start; a backward search could stop on the second byte of a pair.
    for (std::size_t i = 0; i < s.size(); i += FuzzCharLen(s, i))
        if (s[i] == c && FuzzCharLen(s, i) == 1)
            found = i;
    return found;
}

void CheckHostPort(const std::string& entry)
{
    std::string host;
    int port = -1;
    SplitHostPort(entry, host, port);
    // The host has to be an unchanged prefix of the entry, followed by nothing or by a colon. For
    // "a:6667" with host "a", entry[1] is the ':'.
    FUZZ_CHECK("hostport-split",
               entry.compare(0, host.size(), host) == 0 && (host.size() == entry.size() || entry[host.size()] == ':'),
               "\"" + FuzzEscape(entry) + "\" gives host \"" + FuzzEscape(host) + "\"");
    // Only a pair that passes the validity test has to survive being formatted and split again;
    // other entries end here.
    if (!IsValidHostPort(host, port))
        return;
    const std::string again = FormatHostPort(host, port);
    std::string host2;
    int port2 = -1;
    SplitHostPort(again, host2, port2);
    FUZZ_CHECK("hostport-roundtrip", host2 == host && port2 == port,
               "\"" + FuzzEscape(entry) + "\" is written \"" + FuzzEscape(again) + "\"");
}

void CheckChannelKey(const std::string& key)
{
    const std::string encoded = EncodeChannelKey(key);
    FUZZ_CHECK("channel-key-roundtrip", DecodeChannelKey(encoded) == key,
               "\"" + FuzzEscape(key) + "\" encodes to \"" + FuzzEscape(encoded) + "\"");
    // Stored in INI files and the registry as it is: letters, digits, '-', '_' and the pad '+'.
    FUZZ_CHECK("channel-key-plain", encoded.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                              "0123456789-_+") == std::string::npos,
               "\"" + FuzzEscape(key) + "\" encodes to \"" + FuzzEscape(encoded) + "\"");
    DecodeChannelKey(key); // anything a file holds decodes to something, without a fault
}

// False for an empty part too, which keeps front() and back() off an empty string. Spaces inside
// the part are allowed.
bool Trimmed(const std::string& s)
{
    return !s.empty() && s.front() != ' ' && s.back() != ' ';
}

// Each mask below is built to cover the address, so every IsIgnored call must say yes. Parts that
// would be cut elsewhere are skipped: nick "a!b" gives the mask "a!b!u@h", whose first '!' is at 1
// and not at nick.size(), 3.
void CheckMasks(const std::string& nick, const std::string& user, const std::string& host)
{
    const std::string address = user + "@" + host;
    const std::string mask = nick + "!" + address;
    // The parts as the rule of characters cuts them: nick up to its '!', user up to its '@'.
    if (!Trimmed(nick) || !Trimmed(user) || !Trimmed(host) || FirstChar(mask, '!') != nick.size() ||
        FirstChar(address, '@') != user.size())
        return;
    const std::string where = "nick \"" + FuzzEscape(nick) + "\" address \"" + FuzzEscape(address) + "\"";
    FUZZ_CHECK("ignore-exact-mask", IsIgnored(nick, address, CStringList{mask}), where + " and its own mask");
    FUZZ_CHECK("ignore-exact-mask", IsIgnored(nick, address, CStringList{MbMakeUpper(mask)}), where + " and its mask upper-cased");
    FUZZ_CHECK("ignore-wildcard-mask", IsIgnored(nick, address, CStringList{"*!*@*"}), where + " and *!*@*");
    FUZZ_CHECK("ignore-wildcard-mask", IsIgnored(nick, address, CStringList{nick + "!*@*"}), where + " and nick!*@*");
}

void CheckUserAddress(const std::string& prefix)
{
    // The marker text shows which outputs the call touches. With no separator in the prefix, the
    // nick must stay "before" while the address must become empty.
    std::string nick = "before", address = "before";
    SplitUserAddress(prefix, nick, address);
    std::string wantNick = "before", wantAddress;
    // A '!' wins over any '@': "n!u@h" gives "n" and "u@h". Without one the last '@' cuts, so
    // "a@b@c" gives "a@b" and "c".
    if (const std::size_t bang = FirstChar(prefix, '!'); bang != std::string::npos) {
        wantNick = prefix.substr(0, bang);
        wantAddress = prefix.substr(bang + 1);
    } else if (const std::size_t at = LastChar(prefix, '@'); at != std::string::npos) {
        wantNick = prefix.substr(0, at);
        wantAddress = prefix.substr(at + 1);
    }
    FUZZ_CHECK("user-address-split", nick == wantNick && address == wantAddress,
               "\"" + FuzzEscape(prefix) + "\" gives nick \"" + FuzzEscape(nick) + "\" address \"" +
                   FuzzEscape(address) + "\"");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    // The remainder maps every byte value to a parser; 5, for example, runs the channel key check.
    switch (data[0] % 4) {
    case 0: CheckHostPort(text); break;
    case 1: CheckChannelKey(text); break;
    case 2: {
        const std::size_t a = text.find('\0');
        // With no first NUL, b becomes npos as well, so text with fewer than two NULs is dropped.
        // "n", NUL, "u", NUL, "h" gives a = 1 and b = 3; any further NUL stays in the host.
        const std::size_t b = a == std::string::npos ? a : text.find('\0', a + 1);
        if (b != std::string::npos)
            CheckMasks(text.substr(0, a), text.substr(a + 1, b - a - 1), text.substr(b + 1));
        break;
    }
    default: CheckUserAddress(text); break;
    }
    return 0;
}
