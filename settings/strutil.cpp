/*
 * Text helpers for strings held as byte sequences in Shift-JIS, where the second byte of a
 * character can have the same code as an ASCII letter or backslash. The IRC comparisons and
 * upper-casing share one pair of case tables, built on first use, while the list searches, map
 * removal and device-name check fold case through the Mb wrappers. Splitting rests on MbFind,
 * which accepts a match only at a character boundary. The rest reads bounded numbers, writes
 * integers to a profile, turns arbitrary names into file names and finds a program's path.
 */
#include "settings/strutil.h"

#include <QStandardPaths>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "settings/registry/registrykey.h"
#include "platform/profile.h"
#include "platform/sjis.h"

namespace {

// The two case-mapping alphabets, position by position.
constexpr char kIrcUpper[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ[]\\~";
// Paired with kIrcUpper by index, so both must change together: '[' folds to '{' and '~' to '^'.
// The 31 in the assertion is 30 pairs plus the terminator.
constexpr char kIrcLower[] = "abcdefghijklmnopqrstuvwxyz{}|^";
static_assert(sizeof kIrcUpper == 31 && sizeof kIrcLower == 31);

struct IrcCaseTables
{
    unsigned char toLower[256];
    unsigned char toUpper[256];
    IrcCaseTables()
    {
        // Identity first, so that bytes outside the two alphabets map to themselves.
        for (int i = 0; i < 256; ++i)
            toLower[i] = toUpper[i] = static_cast<unsigned char>(i);
        for (int i = 0; i < 30; ++i) {
            toLower[static_cast<unsigned char>(kIrcUpper[i])] = static_cast<unsigned char>(kIrcLower[i]);
            toUpper[static_cast<unsigned char>(kIrcLower[i])] = static_cast<unsigned char>(kIrcUpper[i]);
        }
    }
};

const IrcCaseTables& IrcCase()
{
    // Built on the first call, so it is ready even for callers that run during static
    // initialisation.
    static const IrcCaseTables tables;
    return tables;
}

// Bytes from 0x80 up become negative, which decides where they sort in both comparisons below.
inline std::int32_t Signed8(unsigned char c)
{
    return static_cast<signed char>(c);
}

// One character of s at i for IrcCompareNoCase: a double-byte character as one value, any other
// byte folded to the lower alphabet; 0 at the end.
std::int32_t NextIrcChar(const unsigned char* s, std::size_t& i)
{
    const unsigned char c = s[i];
    if (c == 0)
        return 0;
    // c is not NUL here, so s[i + 1] is at worst the terminator.
    if (IsLeadByte(c) && IsTrailByte(s[i + 1])) {
        // For example 0x82 0xA0 gives -126 * 256 - 96 = -32352.
        const std::int32_t v = Signed8(c) * 256 + Signed8(s[i + 1]);
        i += 2;
        return v;
    }
    ++i;
    return Signed8(IrcCase().toLower[c]);
}

bool StartsWithOneOf(const char* name, const char* firsts)
{
    // strchr also matches the terminator of firsts, so an empty name has to be ruled out
    // beforehand.
    return name && name[0] != '\0' && std::strchr(firsts, name[0]) != nullptr;
}

constexpr const char* kDeviceNames[] = {"CON", "AUX", "COM1", "COM2", "COM3", "COM4",
                                        "LPT1", "LPT2", "LPT3", "PRN", "NUL"};
constexpr char kFileNameEscapes[] = ".\"/\\[]:;|=,?<>*%";

} // namespace

bool IsChannelName(const char* name)
{
    return StartsWithOneOf(name, "!#&+-");
}

bool IsChannelNameStrict(const char* name)
{
    return StartsWithOneOf(name, "!#&");
}

bool IsLocalChannelName(const char* name)
{
    return StartsWithOneOf(name, "&");
}

// Null counts as an empty string. Each side has its own index because NextIrcChar advances by one
// or two bytes.
int IrcCompareNoCase(const char* a, const char* b)
{
    const auto* ua = reinterpret_cast<const unsigned char*>(a ? a : "");
    const auto* ub = reinterpret_cast<const unsigned char*>(b ? b : "");
    std::size_t i = 0, j = 0;
    std::int32_t va, vb;
    do {
        va = NextIrcChar(ua, i);
        vb = NextIrcChar(ub, j);
    } while (va != 0 && va == vb);
    if (va == vb)
        return 0;
    // Compared as unsigned, negative values sort after ASCII: 'a' is 97, while -32352 becomes
    // 4294934944.
    return static_cast<std::uint32_t>(va) > static_cast<std::uint32_t>(vb) ? 1 : -1;
}

// Folds each byte on its own, without pairing double bytes, so one index serves both strings. The
// comparison is signed: bytes from 0x80 up sort before ASCII, the reverse of IrcCompareNoCase, so
// one sorted sequence must not mix the two.
int IrcCompare(const char* a, const char* b)
{
    const auto* ua = reinterpret_cast<const unsigned char*>(a ? a : "");
    const auto* ub = reinterpret_cast<const unsigned char*>(b ? b : "");
    const IrcCaseTables& t = IrcCase();
    std::size_t i = 0;
    std::int32_t va, vb;
    do {
        va = Signed8(t.toLower[ua[i]]);
        vb = Signed8(t.toLower[ub[i]]);
        ++i;
    } while (va != 0 && va == vb);
    return va > vb ? 1 : (va < vb ? -1 : 0);
}

std::string IrcToUpper(const std::string& s)
{
    std::string out(s);
    const IrcCaseTables& t = IrcCase();
    for (std::size_t i = 0; i < out.size();) {
        const std::size_t n = SjisCharLen(out, i);
        // Double-byte characters are skipped whole, since a trail byte such as 0x61 would
        // otherwise be changed as if it were 'a'.
        if (n == 1)
            out[i] = static_cast<char>(t.toUpper[static_cast<unsigned char>(out[i])]);
        i += n;
    }
    return out;
}

int MbCompareNoCase(const std::string& a, const std::string& b)
{
    return SjisCompareNoCase(a, b);
}

std::string MbMakeUpper(const std::string& s)
{
    return SjisToUpperAscii(s);
}

std::string MbMakeLower(const std::string& s)
{
    return SjisToLowerAscii(s);
}

// from must itself be the start of a character, because boundaries are counted from there. In the
// bytes 83 5C 5C, a search for 5C first hits offset 1, but the boundary moves from 0 to 2, so the
// result is 2.
std::size_t MbFind(const std::string& text, const std::string& what, std::size_t from)
{
    if (from > text.size())
        return std::string::npos;
    // Byte matches, taken only where a character starts.
    std::size_t boundary = from;
    for (std::size_t hit = text.find(what, from); hit != std::string::npos; hit = text.find(what, hit + 1)) {
        while (boundary < hit)
            boundary += SjisCharLen(text, boundary);
        if (boundary == hit)
            return hit;
    }
    return std::string::npos;
}

// Empty pieces are dropped: "a,,b," split at "," gives "a" and "b". With an empty separator the
// whole text becomes the single entry, even when it is empty.
void SplitString(const std::string& text, CStringList& list, const std::string& separator)
{
    list.clear();
    if (separator.empty()) {
        list.push_back(text);
        return;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t pos = MbFind(text, separator, start);
        const std::size_t end = pos == std::string::npos ? text.size() : pos;
        if (end > start)
            list.push_back(text.substr(start, end - start));
        if (pos == std::string::npos)
            break;
        start = pos + separator.size();
    }
}

void SplitStringToArray(const std::string& text, CStringArray& array, const std::string& separator)
{
    CStringList list;
    SplitString(text, list, separator);
    array.assign(list.begin(), list.end());
}

// Empty entries are kept here, so splitting the result again may give a shorter list.
void JoinStringList(const CStringList& list, std::string& target, const std::string& separator)
{
    target.clear();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it != list.begin())
            target += separator;
        target += *it;
    }
}

void CopyStringList(const CStringList& source, CStringList& target)
{
    // assign must not be given a range from the list it is replacing.
    if (&source == &target)
        return;
    target.assign(source.begin(), source.end());
}

int FindStringNoCase(const std::string& text, const CStringList& list)
{
    // No index is ever -1, so nothing is excluded.
    return FindStringNoCaseExcept(text, list, -1);
}

// The excluded entry still counts in the numbering: searching {"A", "a"} for "a" with except 0
// returns 1.
int FindStringNoCaseExcept(const std::string& text, const CStringList& list, int except)
{
    int index = 0;
    for (const std::string& entry : list) {
        if (index != except && MbCompareNoCase(entry, text) == 0)
            return index;
        ++index;
    }
    return -1;
}

CStringList::iterator FindStringNoCasePos(CStringList& list, const std::string& text)
{
    for (auto it = list.begin(); it != list.end(); ++it)
        if (MbCompareNoCase(*it, text) == 0)
            return it;
    return list.end();
}

BOOL LookupPtrNoCase(const CMapStringToPtr& map, const std::string& key, void*& value)
{
    return LookupObNoCase<void>(map, key, value);
}

void SetPtrNoCase(CMapStringToPtr& map, const std::string& key, void* value)
{
    SetObNoCase<void>(map, key, value);
}

BOOL RemovePtrNoCase(CMapStringToPtr& map, const std::string& key)
{
    // Finds only an entry whose stored key is already in upper case. The object behind the pointer
    // is not freed.
    return map.erase(MbMakeUpper(key)) != 0 ? TRUE : FALSE;
}

// Skips leading white space, takes one optional sign and stops at the first non-digit, so "
// -12abc" reads as -12. No digits, overflow and a value outside lo..hi all give 0, even where 0 is
// itself outside the range.
long long ReadLeadingNumber(std::string_view text, long long lo, long long hi)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return 0;
    // Never past the magnitude of LLONG_MIN: a longer run of digits is out of every range.
    constexpr unsigned long long kCap = static_cast<unsigned long long>(LLONG_MAX) + 1;
    unsigned long long magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const unsigned digit = static_cast<unsigned>(text[i] - '0');
        // Tested before multiplying, so magnitude never exceeds kCap: after 922337203685477580 a
        // digit 8 is accepted and a 9 is refused.
        if (magnitude > (kCap - digit) / 10)
            return 0;
        magnitude = magnitude * 10 + digit;
    }
    if (!negative && magnitude == kCap)
        return 0;
    // kCap does not fit in a long long, so LLONG_MIN is returned directly instead of by negation.
    const long long value = negative ? (magnitude == kCap ? LLONG_MIN : -static_cast<long long>(magnitude))
                                     : static_cast<long long>(magnitude);
    return value < lo || value > hi ? 0 : value;
}

BOOL WriteProfileIntValue(const std::string& section, const std::string& key, int value, const std::string& path)
{
    // The longest 32-bit value, -2147483648, takes 12 bytes with its terminator.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", value); // %d never depends on the locale
    return WritePrivateProfileString(section, key, buf, path);
}

// Appends to target, so a folder already in it is kept. "a/b" becomes "a%2fb"; '%' is escaped too,
// which keeps a literal one distinct from an escape.
void EscapeFileName(const std::string& name, std::string& target)
{
    if (name.empty())
        return;
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        std::size_t n = SjisCharLen(name, i);
        // No trail byte is below 0x40: a lead byte before "/" or NUL stands alone, and the "/"
        // or NUL is escaped like any other.
        if (n == 2 && static_cast<unsigned char>(name[i + 1]) < 0x40)
            n = 1;
        const char c = name[i];
        // Tested before strchr, which would match NUL as the end of the list; "%%%x" would then
        // write one digit only.
        if (n == 1 && c == '\0') {
            out += "%00";
        } else if (n == 1 && std::strchr(kFileNameEscapes, c) != nullptr) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "%%%x", static_cast<unsigned char>(c));
            out += buf;
        } else {
            out.append(name, i, n);
        }
        i += n;
    }
    // out cannot be empty, since every character of the non-empty name adds at least one byte.
    const unsigned char first = static_cast<unsigned char>(out[0]);
    if ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')) {
        // Only a whole name counts: "con" becomes "0con", while "con.txt" is by now "con%2etxt"
        // and matches nothing.
        for (const char* device : kDeviceNames)
            if (MbCompareNoCase(out, device) == 0) {
                out.insert(out.begin(), '0');
                break;
            }
    }
    target += out;
}

// An empty programName leaves target untouched; any other failure leaves it empty.
BOOL GetAppPath(const std::string& programName, std::string& target)
{
    if (programName.empty())
        return FALSE;
    target.clear();

    // The registered path first.
    {
        CRegistryKey key;
        if (key.Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + programName,
                     KEY_READ) == ERROR_SUCCESS)
            key.QueryString("", target, "");
    }

    // Then the program search path. Only a bare file name is looked up, so a name holding a
    // folder part cannot reach outside the search path.
    if (target.empty()) {
        // Converted before the '/' test, so that the test sees the name in the form passed to the
        // search.
        const std::string local = SjisPathToLocal(programName);
        if (local.find('/') == std::string::npos) {
            const QString found = QStandardPaths::findExecutable(QString::fromUtf8(local.data(), qsizetype(local.size())));
            if (!found.isEmpty())
                target = LocalPathToSjis(found.toUtf8().toStdString());
        }
    }
    return target.empty() ? FALSE : TRUE;
}
