/*
 * Checks the string helpers against tables of inputs and expected results: reading numbers, IRC
 * and multibyte comparison, searching, splitting, joining, keyed maps, file name escaping, profile
 * integers and program lookup. Text is Shift-JIS in byte strings, so katakana constants with
 * ASCII-looking trail bytes run through many tests, both as text to keep whole and as near misses.
 * Output variables often start with a marker such as "stale" or "pre-", which shows whether a
 * function replaces, extends or leaves its target. The program lookup tests work in their own
 * VELORA_HOME, and one replaces PATH and puts it back before it ends.
 */
#include "settings/strutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <climits>
#include <cstdlib>

#include "settings/registry/registrykey.h"
#include "platform/profile.h"
#include "platform/sjis.h"
#include "tests/testutil.h"

namespace {

// The first list is compared with atoi itself, so only numbers that fit an int belong there: atoi
// has no defined result beyond that. Larger numbers go in the second list, which expects 0.
TEST(StrUtil, ReadLeadingNumberReadsAsAtoiAndNeverOverflows)
{
    // What the C runtime reads from text an int holds, read the same.
    for (const char* text : {"0", "12", "+12", "-12", "  \t42", "12abc", "x", "", "-", "+", " -0", "2147483647",
                             "-2147483648", "007", "1 2"})
        EXPECT_EQ(ReadLeadingNumber(text), std::atoi(text)) << text;
    // Beyond the range asked for, or beyond any: no number.
    for (const char* text : {"2147483648", "-2147483649", "99999999999", "-99999999999", "999999999999999999999999",
                             "-999999999999999999999999", "9223372036854775808"})
        EXPECT_EQ(ReadLeadingNumber(text), 0) << text;
    // The same digits gave 0 with the default range; here the caller's range holds them.
    EXPECT_EQ(ReadLeadingNumber("99999999999", LLONG_MIN, LLONG_MAX), 99999999999LL);
    EXPECT_EQ(ReadLeadingNumber("9223372036854775807", LLONG_MIN, LLONG_MAX), LLONG_MAX);
    EXPECT_EQ(ReadLeadingNumber("-9223372036854775808", LLONG_MIN, LLONG_MAX), LLONG_MIN);
    // One step past either limit of long long gives 0, neither a wrapped nor a clamped value.
    EXPECT_EQ(ReadLeadingNumber("9223372036854775808", LLONG_MIN, LLONG_MAX), 0);
    EXPECT_EQ(ReadLeadingNumber("-9223372036854775809", LLONG_MIN, LLONG_MAX), 0);
    // A number outside the range gives 0 even when 0 is itself outside it, so a caller can't take
    // the result to lie between the bounds. Both bounds are meant to be compared with the number
    // read, and the upper one is included.
    EXPECT_EQ(ReadLeadingNumber("5", 6, 10), 0);
    EXPECT_EQ(ReadLeadingNumber("10", 6, 10), 10);
}

// Katakana whose trail byte is an ASCII character that byte-wise code would misread.
const std::string kSo = "\x83\x5C";   // "ソ": trail "\"
const std::string kHyo = "\x95\x5C";  // "表": trail "\"
// Forms a pair with kSo: same lead byte 83, and trail bytes 5C and 7C that the IRC mapping treats
// as one letter in two cases. kZe with kBo (5B, 7B) and kA with kDi (41, 61) pair up the same way,
// so folding byte by byte would make each pair equal.
const std::string kPo = "\x83\x7C";   // "ポ": trail "|"
const std::string kZe = "\x83\x5B";   // "ゼ": trail "["
const std::string kBo = "\x83\x7B";   // "ボ": trail "{"
const std::string kA = "\x83\x41";    // "ア": trail "A"
const std::string kDi = "\x83\x61";   // "ヂ": trail "a"

// Reduces a comparison result to -1, 0 or 1, so the tables fix the order but not the size of the
// value.
int Sign(int v)
{
    return (v > 0) - (v < 0);
}

CStringList Split(const std::string& text, const std::string& sep)
{
    // The old item must be gone from every expected list, which shows that SplitString empties its
    // target first.
    CStringList list{"stale"};
    SplitString(text, list, sep);
    return list;
}

} // namespace

TEST(StrUtil, ChannelNameTests)
{
    // The three flags go from wide to narrow: any takes # & ! + and -, strict drops + and -, and
    // local keeps & alone. The last row has its # after a double-byte character, and only the
    // start of the name counts.
    struct Case { const char* name; bool any, strict, local; };
    const Case cases[] = {
        {"#a", true, true, false},  {"&a", true, true, true},    {"!a", true, true, false},
        {"+channel", true, false, false}, {"-a", true, false, false}, {"nick", false, false, false},
        {"", false, false, false},  {"\x83\x5C#", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsChannelName(c.name), c.any) << c.name;
        EXPECT_EQ(IsChannelNameStrict(c.name), c.strict) << c.name;
        EXPECT_EQ(IsLocalChannelName(c.name), c.local) << c.name;
    }
    EXPECT_FALSE(IsChannelName(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(IsChannelNameStrict(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(IsLocalChannelName(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(IsChannelName(std::string("#x")));
}

TEST(StrUtil, IrcCompareCaseMappingAndDoubleByteCharacters)
{
    // Both functions fold case by the IRC mapping, as the 0, 0 rows show; they differ in the unit
    // they compare. For kA and kDi the raw form folds 41 to 61 and finds them equal, while the
    // other compares 8341 with 8361 and gives -1.
    struct Case { std::string a, b; int noCase, raw; };
    const Case cases[] = {
        {"Nick[1]", "nick{1}", 0, 0},
        {"A~", "a^", 0, 0},
        {"x\\y", "X|Y", 0, 0},
        // Whole characters for the multibyte comparison, single bytes for the raw one.
        {kA, kDi, -1, 0},         // trail "A" is not folded to "a"
        {kSo, kPo, -1, 0},        // trail "\" and "|" are not the same character
        {kZe + "x", kBo + "x", -1, 0},
        {kSo + "[", kSo + "{", 0, 0},
        {"abc", "abcd", -1, -1},
        {"abcd", "abc", 1, 1},
        {"", "", 0, 0},
        {"a\x83", "A\x83", 0, 0}, // a lead byte at the end stands alone
        // A double-byte character is a negative value, above every ASCII one when unsigned;
        // the raw comparison orders bytes as signed.
        {kA, "a", 1, -1},
        {"b", "a", 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(IrcCompareNoCase(c.a, c.b)), c.noCase) << c.a << " / " << c.b;
        EXPECT_EQ(Sign(IrcCompare(c.a, c.b)), c.raw) << c.a << " / " << c.b;
    }
    EXPECT_EQ(IrcCompareNoCase(nullptr, ""), 0);
}

TEST(StrUtil, IrcToUpperKeepsTrailBytes)
{
    EXPECT_EQ(IrcToUpper("nick{a}|^"), "NICK[A]\\~");
    // Only the bytes standing alone change, 7B to 5B and 7C to 5C. The same values as trail bytes
    // of kBo and kPo, and the 61 in kDi, stay as they are.
    EXPECT_EQ(IrcToUpper(kBo + "{" + kDi + "|" + kPo), kBo + "[" + kDi + "\\" + kPo);
    EXPECT_EQ(IrcToUpper("a\x83"), "A\x83");
    EXPECT_EQ(IrcToUpper(""), "");
}

TEST(StrUtil, MultibyteCaseFoldsOnlyAsciiLetters)
{
    // The braces and brackets keep their form here, unlike under IrcToUpper.
    EXPECT_EQ(MbMakeUpper("abc" + kDi + "z{"), "ABC" + kDi + "Z{");
    EXPECT_EQ(MbMakeLower("ABC" + kA + "Z["), "abc" + kA + "z[");
    EXPECT_EQ(MbCompareNoCase("Service", "SERVICE"), 0);
    EXPECT_NE(MbCompareNoCase(kA, kDi), 0);
    EXPECT_NE(MbCompareNoCase("a[", "A{"), 0); // not the IRC mapping
    EXPECT_LT(MbCompareNoCase("abc", "abcd"), 0);
    // The lead byte 83 has to count as above "z" (7A); read as a signed char it would be negative
    // and sort below.
    EXPECT_GT(MbCompareNoCase(kA, "z"), 0);
}

TEST(StrUtil, MbFindMatchesOnlyAtCharacterBoundaries)
{
    // The bytes are 83 5C 5C. The 5C at offset 1 belongs to kSo, so the match is at offset 2;
    // positions count bytes, not characters.
    EXPECT_EQ(MbFind(kSo + "\\", "\\"), 2u);
    EXPECT_EQ(MbFind(kHyo + "x", "\\x"), std::string::npos);
    EXPECT_EQ(MbFind("a|b|c", "|", 2), 3u);
    // An empty search text matches right at the start position, while a start beyond the end finds
    // nothing.
    EXPECT_EQ(MbFind("abc", "", 1), 1u);
    EXPECT_EQ(MbFind("abc", "x", 9), std::string::npos);
}

TEST(StrUtil, SplitString)
{
    // Leading, trailing and doubled separators leave no empty items.
    EXPECT_EQ(Split(" -connect  x ", " "), (CStringList{"-connect", "x"}));
    EXPECT_EQ(Split("", " "), CStringList{});
    // With an empty separator the whole text is one item, even when it is empty; with a real
    // separator empty text gives no items.
    EXPECT_EQ(Split("a b", ""), CStringList{"a b"});
    EXPECT_EQ(Split("", ""), CStringList{""});
    // The separator is matched as a whole string, not as a set of characters, so the commas
    // without a space stay in the item.
    EXPECT_EQ(Split("a, b,,c", ", "), (CStringList{"a", "b,,c"}));
    // Separators that are also trail bytes only cut between characters.
    const std::string path = kSo + "\x83\x74\x83\x67\\" + kHyo + ".txt"; // "ソフト\表.txt"
    // 5C stands at offsets 1, 6 and 8, and only the one at 6 is a character of its own.
    EXPECT_EQ(Split(path, "\\"), (CStringList{kSo + "\x83\x74\x83\x67", kHyo + ".txt"}));
    EXPECT_EQ(Split(kPo + "|x|" + kPo, "|"), (CStringList{kPo, "x", kPo}));

    CStringArray array{"stale"};
    SplitStringToArray("a b  c", array, " ");
    EXPECT_EQ(array, (CStringArray{"a", "b", "c"}));
}

TEST(StrUtil, JoinAndCopyStringLists)
{
    std::string target = "stale";
    JoinStringList({}, target, ",");
    EXPECT_EQ(target, "");
    JoinStringList({"one"}, target, ",");
    EXPECT_EQ(target, "one");
    // Joining keeps empty items, so splitting the result again would not give the same list back.
    JoinStringList({"a", "", "c"}, target, ", ");
    EXPECT_EQ(target, "a, , c");

    CStringList copy{"stale"};
    CopyStringList({"x", "y"}, copy);
    EXPECT_EQ(copy, (CStringList{"x", "y"}));
    // Copying a list onto itself must keep it; emptying the target before reading the source would
    // lose the items.
    CopyStringList(copy, copy);
    EXPECT_EQ(copy, (CStringList{"x", "y"}));
}

TEST(StrUtil, FindStringNoCase)
{
    CStringList list{"Alpha", kA, "beta", "ALPHA"};
    EXPECT_EQ(FindStringNoCase("alpha", list), 0);
    EXPECT_EQ(FindStringNoCase("BETA", list), 2);
    EXPECT_EQ(FindStringNoCase(kDi, list), -1);
    EXPECT_EQ(FindStringNoCase(kA, list), 1);
    EXPECT_EQ(FindStringNoCase("gamma", CStringList{}), -1);
    // The last argument is an index to pass over, so the search goes on from "Alpha" to "ALPHA" at
    // 3. Results still count from the start of the full list.
    EXPECT_EQ(FindStringNoCaseExcept("alpha", list, 0), 3);
    EXPECT_EQ(FindStringNoCaseExcept("beta", list, 2), -1);
    EXPECT_EQ(FindStringNoCaseExcept("beta", list, 0), 2);

    auto pos = FindStringNoCasePos(list, "ALPHA");
    ASSERT_NE(pos, list.end());
    EXPECT_EQ(*pos, "Alpha");
    EXPECT_EQ(FindStringNoCasePos(list, "delta"), list.end());
}

TEST(StrUtil, MapsWithCaseInsensitiveKeys)
{
    CMapStringToPtr map;
    int one = 1, two = 2;
    SetPtrNoCase(map, "MyService", &one);
    SetPtrNoCase(map, "MYSERVICE", &two); // replaces
    EXPECT_EQ(map.size(), 1u);
    void* found = nullptr;
    ASSERT_TRUE(LookupPtrNoCase(map, "myservice", found));
    EXPECT_EQ(found, &two);
    // Keys differing in a trail byte stay apart.
    SetPtrNoCase(map, kA, &one);
    EXPECT_FALSE(LookupPtrNoCase(map, kDi, found));
    EXPECT_TRUE(RemovePtrNoCase(map, "mYsErViCe"));
    EXPECT_FALSE(RemovePtrNoCase(map, "myservice"));
    // The entry under kA is the one left.
    EXPECT_EQ(map.size(), 1u);

    std::map<std::string, std::string*> obs;
    std::string ob = "object";
    SetObNoCase(obs, "Obj", &ob);
    std::string* got = nullptr;
    ASSERT_TRUE(LookupObNoCase(obs, "OBJ", got));
    EXPECT_EQ(got, &ob);
    EXPECT_FALSE(LookupObNoCase(obs, "other", got));
}

TEST(StrUtil, EscapeFileName)
{
    // The percent sign is escaped too, which keeps a literal "%" apart from an escape. Names
    // holding a NUL are built with an explicit length, since a plain literal would end at the NUL.
    struct Case { std::string name, escaped; };
    const Case cases[] = {
        {"a/b:c", "a%2fb%3ac"},
        {"Prn", "0Prn"},
        {"nul", "0nul"},
        {"COM1", "0COM1"},
        {"COM5", "COM5"},
        {"con.txt", "con%2etxt"},
        {"100%", "100%25"},
        {"#chan", "#chan"},
        {".\"/\\[]:;|=,?<>*%", "%2e%22%2f%5c%5b%5d%3a%3b%7c%3d%2c%3f%3c%3e%2a%25"},
        {"..", "%2e%2e"},
        // Trail bytes that look like escaped characters are part of their character.
        {kSo + "\\" + kHyo, kSo + "%5c" + kHyo},
        {kPo + "|" + kZe + "[", kPo + "%7c" + kZe + "%5b"},
        {"a\x83", "a\x83"},
        // A lead byte before a byte that cannot be a trail byte is no pair: "/" and NUL are escaped.
        {"a\x81/..", "a\x81%2f%2e%2e"},
        {std::string("a\0b", 3), "a%00b"},
        {std::string("\x81\0", 2), "\x81%00"},
    };
    for (const Case& c : cases) {
        // The escaped name is appended, so a caller can put a folder or prefix in the target
        // first.
        std::string target = "pre-";
        EscapeFileName(c.name, target);
        EXPECT_EQ(target, "pre-" + c.escaped) << c.name;
    }
    std::string target = "kept";
    EscapeFileName("", target);
    EXPECT_EQ(target, "kept");
}

TEST(StrUtil, WriteProfileIntValueWritesDecimal)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("p.ini").toStdString();
    ASSERT_TRUE(WriteProfileIntValue("IRC", "Port", 6667, path));
    // The smallest int is written as a subtraction because 2147483648 alone does not fit an int.
    ASSERT_TRUE(WriteProfileIntValue("IRC", "NatIP", -2147483647 - 1, path));
    EXPECT_EQ(GetPrivateProfileString("IRC", "Port", "", path), "6667");
    EXPECT_EQ(GetPrivateProfileString("IRC", "NatIP", "", path), "-2147483648");
    EXPECT_EQ(GetPrivateProfileInt("IRC", "NatIP", 0, path), -2147483647 - 1);
}

TEST(StrUtil, GetAppPathLooksUpTheSearchPath)
{
    ScopedVeloraHome home;
    std::string target = "untouched";
    EXPECT_FALSE(GetAppPath("", target));
    EXPECT_EQ(target, "untouched");

    // A program whose Shift-JIS name has a "\" trail byte ("表示").
    QTemporaryDir dir;
    const std::string sjisName = kHyo + "\x8E\xA6";
    // The file is created under its Unicode name while GetAppPath gets the Shift-JIS one, so the
    // lookup has to convert between them.
    const QString program = dir.filePath(SjisToQString(sjisName));
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // QFile does not make new files executable, and the lookup is for a program.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    // PATH holds just the temporary folder, so programs installed on the machine can't affect the
    // result. Until PATH is restored use EXPECT, not ASSERT: a failing ASSERT returns at once and
    // would leave the changed PATH to later tests.
    qputenv("PATH", dir.path().toUtf8());

    EXPECT_TRUE(GetAppPath(sjisName, target));
    EXPECT_EQ(target, QStringToSjis(program));
    EXPECT_FALSE(GetAppPath("velora-no-such-program", target));
    // A failed search empties the target, whereas the empty name above left it alone.
    EXPECT_EQ(target, "");
    // A name with a folder part is not searched for.
    EXPECT_FALSE(GetAppPath("../" + dir.path().section('/', -1).toStdString() + "/" + sjisName, target));

    qputenv("PATH", oldPath);
}

TEST(StrUtil, GetAppPathPrefersTheRegisteredPath)
{
    ScopedVeloraHome home;
    const std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\browser.exe";
    // The test creates no file at this path: the registered text is expected back as it stands,
    // including the 5C trail byte.
    ASSERT_EQ(RegSetDefaultString(HKEY_LOCAL_MACHINE, key, "/opt/\x95\x5C/browser"), ERROR_SUCCESS);
    std::string target;
    EXPECT_TRUE(GetAppPath("BROWSER.EXE", target)); // key names ignore case
    EXPECT_EQ(target, "/opt/\x95\x5C/browser");
}
