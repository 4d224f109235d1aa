// $-functions on plain texts: substrings, case, codes, numbers, random values, addresses,
// blanks, token lists with a one-byte separator, the input boxes and two file sizes.
#include <glob.h>

#include <algorithm>
#include <cstdio>

#include "platform/sjis.h"
#include "script/interp/commandcontext.h"
#include "script/dollar/dollarcall.h"
#include "script/scriptfile.h"
#include "script/interp/scriptnumber.h"
#include "script/tables/scriptrandom.h"
#include "script/scripthost.h"
#include "script/interp/scriptstatus.h"
#include "script/interp/scripttext.h"
#include "settings/strutil.h"
#include "settings/wildcard.h"

namespace {

// 2^62 fits a signed 64-bit value with room to spare, so ReadSigned can cast and negate what
// ReadDigits returns, and the token functions can subtract 1 from it. Mid also uses it as the
// length when there is no third argument.
constexpr unsigned long long kDigitsLimit = 1ULL << 62;

// Digits read as a number; a run too long for any text stays at a bound past every length.
unsigned long long ReadDigits(const std::string& text)
{
    // Text without a leading digit gives 0 and "12ab" gives 12, so a caller that needs digits
    // throughout must check that before calling.
    unsigned long long n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        n = std::min(kDigitsLimit, n * 10 + static_cast<unsigned>(c - '0'));
    }
    return n;
}

// An optional sign and digits from the start, reading stopping at the first other byte.
long long ReadSigned(const std::string& text)
{
    // One sign is taken at most: "-7" gives -7, but "--7" leaves "-7" for ReadDigits, which stops
    // at once and gives 0.
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    const long long n = static_cast<long long>(ReadDigits(text.substr(i)));
    return negative ? -n : n;
}

// Empty text passes, as it holds no byte outside the set; callers test for emptiness first.
bool OnlyOf(const std::string& text, const char* allowed)
{
    return text.find_first_not_of(allowed) == std::string::npos;
}

// A T+ digits argument.
bool DigitsArg(const CDollarCall& c, std::size_t i, unsigned long long& n)
{
    const std::string t = c.Trimmed(i);
    // A refusal leaves n as the caller set it.
    if (t.empty() || !IsDigitsText(t))
        return false;
    n = ReadDigits(t);
    return true;
}

// Looks at the trimmed argument, while callers such as Left go on with the raw c.args text, so
// outer blanks still count in their positions and results.
bool NonEmpty(const CDollarCall& c, std::size_t i) { return !c.Trimmed(i).empty(); }

// The handlers below share one contract: check the number and form of the arguments first, return
// 0 to refuse the call, or fill c.out and return 1. An index into c.args is used after the count
// check, which makes sure it exists.
int Left(CDollarCall& c)
{
    unsigned long long n = 0;
    if (c.Count() != 2 || !NonEmpty(c, 0) || !DigitsArg(c, 1, n))
        return 0;
    // The count is clamped to the byte length before it is narrowed to size_t: "abc" with 9 gives
    // "abc", with 0 an empty text.
    c.out = c.args[0].substr(0, static_cast<std::size_t>(std::min<unsigned long long>(n, c.args[0].size())));
    return 1;
}

int Right(CDollarCall& c)
{
    unsigned long long n = 0;
    if (c.Count() != 2 || !NonEmpty(c, 0) || !DigitsArg(c, 1, n))
        return 0;
    const std::string& t = c.args[0];
    // k cannot exceed the length, so the subtraction below cannot wrap. "abcde" with 2 starts at
    // byte 3 and gives "de".
    const std::size_t k = static_cast<std::size_t>(std::min<unsigned long long>(n, t.size()));
    c.out = t.substr(t.size() - k);
    return 1;
}

int Mid(CDollarCall& c)
{
    // The start counts bytes from 0: "abcdef" with 2 and 3 gives "cde", and with 2 alone "cdef".
    unsigned long long start = 0, length = kDigitsLimit;
    if ((c.Count() != 2 && c.Count() != 3) || !NonEmpty(c, 0) || !DigitsArg(c, 1, start) ||
        (c.Count() == 3 && !DigitsArg(c, 2, length)))
        return 0;
    const std::string& t = c.args[0];
    // substr throws when the start lies past the end, so such a start is answered here with an
    // empty text.
    if (start >= t.size())
        c.out.clear();
    else
        c.out = t.substr(static_cast<std::size_t>(start),
                         static_cast<std::size_t>(std::min<unsigned long long>(length, t.size())));
    return 1;
}

int Len(CDollarCall& c)
{
    if (c.Count() != 1)
        return 0;
    // Counts bytes, so a two-byte Shift-JIS character adds 2. Empty text is accepted and gives 0.
    c.out = std::to_string(c.args[0].size());
    return 1;
}

int Upper(CDollarCall& c)
{
    if (c.Count() != 1 || !NonEmpty(c, 0))
        return 0;
    c.out = SjisToUpperAscii(c.args[0]);
    return 1;
}

int Lower(CDollarCall& c)
{
    if (c.Count() != 1 || !NonEmpty(c, 0))
        return 0;
    c.out = SjisToLowerAscii(c.args[0]);
    return 1;
}

int Pos(CDollarCall& c)
{
    if (c.Count() != 2 || !NonEmpty(c, 0) || !NonEmpty(c, 1))
        return 0;
    const std::size_t at = MbFind(c.args[0], c.args[1]);
    // A miss is still a successful call; "0" means a hit at the very start.
    c.out = at == std::string::npos ? "-1" : std::to_string(at);
    return 1;
}

int Asc(CDollarCall& c)
{
    if (c.Count() != 1 || c.args[0].size() != 1)
        return 0;
    // Going through signed char fixes the sign whatever the platform's plain char is: byte 0x41
    // gives 65, byte 0xB1 gives -79.
    c.out = std::to_string(static_cast<int>(static_cast<signed char>(c.args[0][0])));
    return 1;
}

int Chr(CDollarCall& c)
{
    unsigned long long code = 0;
    if (c.Count() != 1 || !DigitsArg(c, 0, code))
        return 0;
    // The low eight bits count, so 321 gives the same "A" as 65. Code 0 gives an empty text
    // instead of one holding a NUL byte.
    const char byte = static_cast<char>(code & 0xFF);
    c.out = byte ? std::string(1, byte) : std::string();
    return 1;
}

int Abs(CDollarCall& c)
{
    if (c.Count() != 1)
        return 0;
    const std::string t = c.Trimmed(0);
    // A plus sign is refused here although ReadSigned would take it. "5-3" passes and reads as 5.
    if (t.empty() || !OnlyOf(t, "0123456789-"))
        return 0;
    const long long n = ReadSigned(t);
    c.out = std::to_string(n < 0 ? -n : n);
    return 1;
}

int Rand(CDollarCall& c)
{
    if (c.Count() != 2 || !c.Host())
        return 0;
    const std::string a = c.Trimmed(0), b = c.Trimmed(1);
    if (a.empty() || b.empty())
        return 0;
    auto letter = [](const std::string& t) {
        return t.size() == 1 && ((t[0] >= 'a' && t[0] <= 'z') || (t[0] >= 'A' && t[0] <= 'Z'));
    };
    // Both arguments must be of one kind: two numbers or two single ASCII letters. "1" with "z" is
    // refused.
    const bool numbers = OnlyOf(a, "0123456789-") && OnlyOf(b, "0123456789-");
    if (!numbers && !(letter(a) && letter(b)))
        return 0;
    long long x = numbers ? ReadSigned(a) : static_cast<unsigned char>(a[0]);
    long long y = numbers ? ReadSigned(b) : static_cast<unsigned char>(b[0]);
    // The bounds are put in order first, so 9 and 3 ask for the same range as 3 and 9. Letters are
    // drawn by byte value and turned back into one character below.
    const long long value = c.Host()->GetRandom().Between(std::min(x, y), std::max(x, y));
    c.out = numbers ? std::to_string(value) : std::string(1, static_cast<char>(value));
    return 1;
}

int LongIp(CDollarCall& c)
{
    if (c.Count() != 1)
        return 0;
    const std::string t = c.Trimmed(0);
    if (t.empty())
        return 0;
    // The form of the argument picks the direction: plain digits become four dotted bytes, four
    // dotted pieces become one number.
    if (IsDigitsText(t)) {
        unsigned long long n = 0;
        // Masking after each digit keeps the value modulo 2^32 and prevents overflow on long
        // input; 4294967297 ends as 1.
        for (const char d : t)
            n = (n * 10 + static_cast<unsigned>(d - '0')) & 0xFFFFFFFFULL;
        c.out = std::to_string(n >> 24 & 0xFF) + "." + std::to_string(n >> 16 & 0xFF) + "." +
                std::to_string(n >> 8 & 0xFF) + "." + std::to_string(n & 0xFF);
        return 1;
    }
    CStringList pieces;
    SplitStringAppend(t, pieces, ".");
    if (pieces.size() != 4)
        return 0;
    unsigned long long value = 0;
    for (const std::string& p : pieces) {
        if (!IsDigitsText(p))
            return 0;
        unsigned long long n = 0;
        for (const char d : p)
            n = (n * 10 + static_cast<unsigned>(d - '0')) & 0xFFFFFFFFULL;
        // The first piece ends up in the highest byte: pieces 1, 2, 3 and 4 go through 1, 258 and
        // 66051 to 16909060.
        value = (value * 256 + n) & 0xFFFFFFFFULL;
    }
    c.out = std::to_string(value);
    return 1;
}

bool IsBlankByte(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

int Trim(CDollarCall& c)
{
    if (c.Count() != 1)
        return 0;
    c.out = TrimScriptText(c.args[0]);
    return 1;
}

int TrimLeft(CDollarCall& c)
{
    if (c.Count() != 1)
        return 0;
    const std::string& t = c.args[0];
    std::size_t i = 0;
    while (i < t.size() && IsBlankByte(t[i]))
        ++i;
    c.out = t.substr(i);
    return 1;
}

int TrimRight(CDollarCall& c)
{
    if (c.Count() != 1)
        return 0;
    std::string t = c.args[0];
    // Stepping back by bytes cannot cut a two-byte character, because Shift-JIS trail bytes start
    // at 0x40, above these four blanks.
    while (!t.empty() && IsBlankByte(t.back()))
        t.pop_back();
    c.out = std::move(t);
    return 1;
}

int Include(CDollarCall& c)
{
    if (c.Count() != 2)
        return 0;
    const std::string& t = c.args[0];
    const std::string& set = c.args[1];
    // i marks the end of the longest start of t made up of characters from the set: "aab1a" with
    // "ab" gives "aab". An empty set gives an empty text.
    std::size_t i = 0;
    while (i < t.size()) {
        const std::size_t len = SjisCharLen(t, i);
        const std::string ch = t.substr(i, len);
        bool found = false;
        // The set is walked by whole characters, so the second byte of a two-byte character is not
        // taken for a character of its own.
        for (std::size_t j = 0; j < set.size() && !found; j += SjisCharLen(set, j))
            found = set.compare(j, SjisCharLen(set, j), ch) == 0;
        if (!found)
            break;
        i += len;
    }
    c.out = t.substr(0, i);
    return 1;
}

int Match(CDollarCall& c, bool ignoreCase)
{
    if (c.Count() != 2 || !NonEmpty(c, 0) || !NonEmpty(c, 1))
        return 0;
    // Case is ignored by raising both texts to upper case, not by a different matcher.
    const BOOL hit = ignoreCase ? WildcardMatch(SjisToUpperAscii(c.args[0]), SjisToUpperAscii(c.args[1]))
                                : WildcardMatch(c.args[0], c.args[1]);
    c.out = hit ? "1" : "0";
    return 1;
}
int IsMatch(CDollarCall& c) { return Match(c, false); }
int IsMatchNoCase(CDollarCall& c) { return Match(c, true); }

int IsNum(CDollarCall& c)
{
    if (c.Count() != 1 || !NonEmpty(c, 0))
        return 0;
    c.out = IsNumber(c.args[0]) ? "1" : "0";
    return 1;
}

// Token lists.

struct CTokenList
{
    std::string separator;
    std::vector<std::string> tokens;

    std::string Join() const
    {
        std::string out;
        // The separator goes between tokens, not after the last; with an empty separator the
        // tokens run together.
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            if (i)
                out += separator;
            out += tokens[i];
        }
        return out;
    }
    // Position from 0 of the first equal token, or -1.
    long long Find(const std::string& token) const
    {
        // Compares whole tokens byte for byte, so case and blanks matter.
        const auto it = std::find(tokens.begin(), tokens.end(), token);
        return it == tokens.end() ? -1 : it - tokens.begin();
    }
};

// The last argument is the separator code; the list is the first.
bool ReadTokenList(const CDollarCall& c, std::size_t count, CTokenList& list)
{
    unsigned long long code = 0;
    // The count is tested first, so the last index exists when Trimmed reads it. Callers must pass
    // a count of at least 1.
    if (c.Count() != count || c.Trimmed(count - 1).empty() || !IsDigitsText(c.Trimmed(count - 1)))
        return false;
    code = ReadDigits(c.Trimmed(count - 1));
    // Same rule as in Chr: 44 separates by commas, and 0 leaves the separator empty.
    const char byte = static_cast<char>(code & 0xFF);
    list.separator = byte ? std::string(1, byte) : std::string();
    CStringList pieces;
    SplitStringAppend(c.args[0], pieces, list.separator);
    list.tokens.assign(pieces.begin(), pieces.end());
    return true;
}

// n of $gettok and $instok: trimmed, digits and signs, not both signs after the first byte.
bool SignedIndex(const CDollarCall& c, std::size_t i, long long& n)
{
    const std::string t = c.Trimmed(i);
    if (t.empty() || !OnlyOf(t, "0123456789+-"))
        return false;
    // "5-3" passes and reads as 5, while "5+-3" is refused. The first byte is left out of the
    // test, so "-+3" passes and reads as 0.
    const std::string rest = t.substr(1);
    if (rest.find('+') != std::string::npos && rest.find('-') != std::string::npos)
        return false;
    n = ReadSigned(t);
    return true;
}

int CountTok(CDollarCall& c)
{
    CTokenList l;
    if (!ReadTokenList(c, 2, l))
        return 0;
    c.out = std::to_string(l.tokens.size());
    return 1;
}

int FindTok(CDollarCall& c)
{
    CTokenList l;
    if (!ReadTokenList(c, 3, l))
        return 0;
    const long long at = l.Find(c.args[1]);
    // Find counts from 0 and scripts from 1; a miss must stay -1 and not turn into 0.
    c.out = std::to_string(at < 0 ? -1 : at + 1);
    return 1;
}

int GetTok(CDollarCall& c)
{
    CTokenList l;
    long long n = 0;
    if (!ReadTokenList(c, 3, l) || !SignedIndex(c, 1, n))
        return 0;
    // Zero, negative and too large positions succeed with "-1", so nothing is indexed outside the
    // list.
    c.out = n >= 1 && n <= static_cast<long long>(l.tokens.size()) ? l.tokens[static_cast<std::size_t>(n - 1)] : "-1";
    return 1;
}

int AddTok(CDollarCall& c)
{
    CTokenList l;
    if (!ReadTokenList(c, 3, l))
        return 0;
    // Works on the list as given instead of Join, so its existing text is kept byte for byte.
    c.out = l.Find(c.args[1]) >= 0 ? c.args[0] : c.args[0] + l.separator + c.args[1];
    return 1;
}

int InsTok(CDollarCall& c)
{
    CTokenList l;
    long long n = 0;
    if (!ReadTokenList(c, 4, l) || !SignedIndex(c, 2, n))
        return 0;
    // With "a,b" and a new "x", position 2 gives "a,x,b" and position 3 or more gives "a,b,x".
    // Zero or less changes nothing.
    if (n > static_cast<long long>(l.tokens.size())) {
        c.out = c.args[0] + l.separator + c.args[1];
    } else if (n <= 0) {
        c.out = c.args[0];
    } else {
        l.tokens.insert(l.tokens.begin() + (n - 1), c.args[1]);
        c.out = l.Join();
    }
    return 1;
}

// The list without the token at (from 0), or with it replaced; the list as given when there
// is no such token.
int EditToken(CDollarCall& c, CTokenList& l, long long at, const std::string* replacement)
{
    // One test serves both kinds of caller: a miss from Find arrives as -1, and so does position 0
    // after its caller subtracts 1.
    if (at < 0 || at >= static_cast<long long>(l.tokens.size())) {
        c.out = c.args[0];
        return 1;
    }
    // A null replacement means delete. Otherwise it points into c.args, which stays unchanged
    // while it is copied.
    if (replacement)
        l.tokens[static_cast<std::size_t>(at)] = *replacement;
    else
        l.tokens.erase(l.tokens.begin() + at);
    c.out = l.Join();
    return 1;
}

int RemTok(CDollarCall& c)
{
    CTokenList l;
    // Removes the first equal token and leaves later ones: "a,b,a" without "a" gives "b,a".
    return ReadTokenList(c, 3, l) ? EditToken(c, l, l.Find(c.args[1]), nullptr) : 0;
}

int DelTok(CDollarCall& c)
{
    CTokenList l;
    unsigned long long n = 0;
    if (!ReadTokenList(c, 3, l) || !DigitsArg(c, 1, n))
        return 0;
    return EditToken(c, l, static_cast<long long>(n) - 1, nullptr);
}

int RepTok(CDollarCall& c)
{
    CTokenList l;
    // Takes the old token second and the new one third; ReplaceTok takes the new token second and
    // a position third.
    return ReadTokenList(c, 4, l) ? EditToken(c, l, l.Find(c.args[1]), &c.args[2]) : 0;
}

int ReplaceTok(CDollarCall& c)
{
    CTokenList l;
    unsigned long long n = 0;
    if (!ReadTokenList(c, 4, l) || !DigitsArg(c, 2, n))
        return 0;
    return EditToken(c, l, static_cast<long long>(n) - 1, &c.args[1]);
}

// File sizes.

int Lines(CDollarCall& c)
{
    if (c.Count() != 1 || !NonEmpty(c, 0))
        return 0;
    const std::string path = SjisPathToLocal(ResolveScriptPath(c.Trimmed(0)));
    // Reading is tried first, so the creating mode is used just when this fails.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        f = std::fopen(path.c_str(), "a+b"); // a missing file is made empty
    long long count = 0;
    if (f) {
        char buffer[8192];
        // Counts CR bytes one by one, so block edges do not matter; "a", CR LF, "b", CR LF gives
        // 2. A file that cannot be opened gives 0.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            count += std::count(buffer, buffer + n, '\r');
        std::fclose(f);
    }
    c.out = std::to_string(count);
    return 1;
}

int Lof(CDollarCall& c)
{
    if (c.Count() != 1 || !NonEmpty(c, 0))
        return 0;
    const std::string pattern = SjisPathToLocal(ResolveScriptPath(c.Trimmed(0)));
    long long size = 0;
    glob_t found{};
    // The argument may hold wildcards. The first match is measured, and with GLOB_NOSORT its place
    // among several is not fixed.
    if (glob(pattern.c_str(), GLOB_NOSORT, nullptr, &found) == 0 && found.gl_pathc > 0) {
        if (FILE* f = std::fopen(found.gl_pathv[0], "rb")) {
            // ftell reports failure as -1, which becomes 0 here.
            if (std::fseek(f, 0, SEEK_END) == 0)
                size = std::max(0L, std::ftell(f));
            std::fclose(f);
        }
    }
    // Runs after a failed glob as well; the zeroed struct makes that valid.
    globfree(&found);
    c.out = std::to_string(size);
    return 1;
}

// Input boxes. A typed line (no service) that is refused or cancelled ends with 319.

int Ask(CDollarCall& c, bool filled)
{
    const bool typed = c.Service().empty();
    if (c.Count() > 3 || !c.Host())
        return typed ? SCRIPT_END : (c.out.clear(), 1);
    // "$ask()" has one empty argument: no prompt.
    const std::string prompt = c.args[0];
    const bool hasDefault = c.Count() >= 2;
    const std::string def = hasDefault ? c.args[1] : std::string();
    const bool imeOff = c.Count() == 3 && c.args[2] == "1";
    std::string text;
    // Ask2 puts the default into the box for editing, while Ask1 opens it empty and keeps the
    // default for later.
    if (!c.Host()->AskText(prompt, filled ? def : std::string(), imeOff, text)) {
        if (typed)
            return SCRIPT_END;
        // With a default given, "$cancel" lets the script tell a cancelled box from an empty
        // answer.
        c.out = hasDefault ? "$cancel" : "";
        return 1;
    }
    // For Ask1 an empty answer takes the default. For Ask2 it stays empty, as the user has cleared
    // the default shown.
    c.out = !filled && text.empty() && hasDefault ? def : text;
    return 1;
}
int Ask1(CDollarCall& c) { return Ask(c, false); }
int Ask2(CDollarCall& c) { return Ask(c, true); }

} // namespace

// Pairs each script name with its handler. The list is built on the first call and returned by
// reference, so a new function needs its handler above and one entry here.
const std::vector<DollarEntry>& DollarTextFunctions()
{
    static const std::vector<DollarEntry> family = {
        {"$left", Left},         {"$right", Right},       {"$mid", Mid},
        {"$len", Len},           {"$upper", Upper},       {"$lower", Lower},
        {"$pos", Pos},           {"$asc", Asc},           {"$chr", Chr},
        {"$abs", Abs},           {"$rand", Rand},         {"$longip", LongIp},
        {"$ask", Ask1},          {"$ask2", Ask2},         {"$addtok", AddTok},
        {"$findtok", FindTok},   {"$gettok", GetTok},     {"$instok", InsTok},
        {"$remtok", RemTok},     {"$deltok", DelTok},     {"$reptok", RepTok},
        {"$replacetok", ReplaceTok}, {"$counttok", CountTok}, {"$lof", Lof},
        {"$lines", Lines},       {"$ismatchnocase", IsMatchNoCase}, {"$ismatch", IsMatch},
        {"$isnum", IsNum},       {"$trim", Trim},         {"$trimleft", TrimLeft},
        {"$trimright", TrimRight}, {"$include", Include},
    };
    return family;
}
