/*
 * Expands script expressions through a recording host and compares the resulting text, along with
 * the variables, arrays, files and prompts the functions leave behind. Each test starts from the
 * small document built in SetUp and goes through the Expand helper, whose service argument decides
 * which variables, functions, menus and access groups are in reach. A refused call usually shows
 * by coming back exactly as written. Expressions within a test share one host, so later lines
 * often read what earlier ones stored and their order matters.
 */
#include "script/dollar/dollarfunctions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/sjis.h"
#include "script/dollar/dollarcall.h"
#include "script/tables/scriptpopup.h"
#include "tests/script/recordinghost.h"

namespace {

// A document with three windows, two known users, keywords, a registered channel, a listed
// service and popup lines of the service "s".
class Dollar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.channel = "#a";
        // The number is what $cton and $ntoc convert, and the flag tells whether the window is
        // active. #b is not, so $isop(#b,bob) gives 0 although bob carries the @ there. "friend"
        // is active but is no channel, so $chan lists it while $ischannel gives 0.
        host.windows = {{"#a", 1, true, {"@Alice", "bob", "Carol"}},
                        {"#b", 2, false, {"@bob"}},
                        {"friend", 3, true, {}}};
        host.users["bob"] = {"b.example", "bobby", "Bob B", "hi"};
        host.setting.Keywords = {"foo", "bar"};
        host.setting.RegisteredChannels[3] = "#reg";
        host.scriptServices = {"svc"};
        // The file need not exist: being listed is enough for $checkscriptfile to answer 1, while
        // an unlisted path that is missing answers 3.
        host.scriptFiles = {"/nowhere/svc.vsc"};
        host.scriptStates = {"on"};
        host.popups[SCRIPT_POPUP_USER].AddPopup("s", "one\r\ntwo\r\nthree\r\n");
    }

    // Without a service the text is expanded like a typed line, in the global scope. The status is
    // for tests that need to know whether the expansion stopped the line.
    std::string Expand(const std::string& text, const std::string& service = "", CStringArray args = {},
                       int* status = nullptr)
    {
        return host.Expand(text, service, std::move(args), status);
    }

    CRecordingHost host;
};

// A null result and an empty one are different outcomes: $left(abc,0) succeeds and leaves nothing,
// while $left(abc) lacks an argument and is left standing.
struct Case
{
    const char* expression;
    const char* result; // null: stays as written
};

// One case or more for every name of the catalogue; the refused forms stay as written.
TEST_F(Dollar, EveryNameAndItsRefusedForms)
{
    // Some results need working out. $chr uses the number modulo 256, so 321 gives 65, the letter
    // A. $longip skips empty parts, so 1..2.3.4 is 0x01020304, or 16909060. The token functions
    // take the separator as a character code, 32 being the blank, and runs of separators count as
    // one. $include keeps the leading run of characters found in its second argument. $abs(12-3)
    // stops reading at the minus sign. The pattern of $nick ignores case and the leading @.
    const Case cases[] = {
        // Strings.
        {"$left(abc,2)", "ab"},
        {"$LEFT(abc,2)", "ab"},
        {"$left(abc,10)", "abc"},
        {"$left(abc,0)", ""},
        {"$left(abc)", nullptr},
        {"$left(,2)", nullptr},
        {"$left(abc,x)", nullptr},
        {"$right(abc,2)", "bc"},
        {"$right(abc,-1)", nullptr},
        {"$mid(abcdef,2)", "cdef"},
        {"$mid(abcdef,2,3)", "cde"},
        {"$mid(abc,10)", ""},
        {"$mid(abc)", nullptr},
        {"$len(a b)", "2"},
        {"$len(\"a b\")", "3"},
        {"$len()", "0"},
        {"$len(a,b)", nullptr},
        {"$upper(abc)", "ABC"},
        {"$upper()", nullptr},
        {"$lower(ABC)", "abc"},
        {"$pos(abcb,b)", "1"},
        {"$pos(abcb,x)", "-1"},
        {"$pos(abc,)", nullptr},
        {"$asc(A)", "65"},
        {"$asc(ab)", nullptr},
        {"$chr(65)", "A"},
        {"$chr(321)", "A"},
        {"$chr(0)", ""},
        {"$chr(x)", nullptr},
        {"$abs(-12)", "12"},
        {"$abs(12-3)", "12"},
        {"$abs(+3)", nullptr},
        {"$rand(5,5)", "5"},
        {"$rand(q,q)", "q"},
        {"$rand(5,q)", nullptr},
        {"$rand(5)", nullptr},
        {"$longip(3232235777)", "192.168.1.1"},
        {"$longip(192.168.1.1)", "3232235777"},
        {"$longip(1..2.3.4)", "16909060"},
        {"$longip(1.2.3)", nullptr},
        {"$trim(\" a \")", "a"},
        {"$trimleft(\" a \")", "a "},
        {"$trimright(\" a \")", " a"},
        {"$trim(a,b)", nullptr},
        {"$include(aabxa,ab)", "aab"},
        {"$include(xa,ab)", ""},
        {"$include(a)", nullptr},
        {"$ismatch(ABC,a*)", "0"},
        {"$ismatchnocase(ABC,a*)", "1"},
        {"$ismatch(abc,)", nullptr},
        {"$isnum(1.5)", "1"},
        {"$isnum(1x)", "0"},
        {"$isnum()", nullptr},
        // Token lists.
        {"$counttok(\" a  b\",32)", "2"},
        {"$counttok(a b)", nullptr},
        {"$gettok(\" a  b\",2,32)", "b"},
        {"$gettok(\" a  b\",3,32)", "-1"},
        {"$gettok(a,1+-2,32)", nullptr},
        {"$gettok(\"a b\",+2,32)", "b"},
        {"$findtok(\"a b\",b,32)", "2"},
        {"$findtok(\"a b\",c,32)", "-1"},
        {"$deltok(\"a b\",1,32)", "b"},
        {"$deltok(a,1,32)", ""},
        {"$deltok(\"a b\",x,32)", nullptr},
        {"$remtok(\"a b a\",a,32)", "b a"},
        {"$reptok(\"a b\",b,x,32)", "a x"},
        {"$instok(\"a b\",x,1,32)", "x a b"},
        {"$instok(\"a b\",x,9,32)", "a b x"},
        {"$instok(\"a b\",x,0,32)", "a b"},
        {"$addtok(,c,32)", " c"},
        {"$addtok(\"a c\",c,32)", "a c"},
        {"$addtok(a,c,x)", nullptr},
        {"$addtok(a,c,)", nullptr},
        {"$replacetok(\"a b\",x,2,32)", "a x"},
        {"$replacetok(\"a b\",x,5,32)", "a b"},
        {"$counttok(a,0)", "1"},
        // Channels, users and hosts.
        {"$isop(#a,Alice)", "1"},
        {"$isop(#a,bob)", "0"},
        {"$isop(#b,bob)", "0"},
        {"$isop(#a)", nullptr},
        {"$ischannel(#a)", "1"},
        {"$ischannel(#b)", "0"},
        {"$ischannel(friend)", "0"},
        {"$nick(#a)", "3"},
        {"$nick(#a,*o*)", "bob,Carol"},
        {"$nick(#a,a*)", "Alice"},
        {"$nick(#a,x*)", "0"},
        {"$nick(#none)", "-1"},
        {"$nick()", nullptr},
        {"$chan(0)", "#a"},
        {"$chan(1)", "friend"},
        {"$chan(2)", "0"},
        {"$chan(x)", nullptr},
        {"$cton(#b)", "2"},
        {"$cton(#none)", "-1"},
        {"$ntoc(3)", "friend"},
        {"$ntoc(25)", ""},
        {"$isactivechan(#b)", "0"},
        {"$isactivechan(#none)", "-1"},
        {"$regfromchan(#reg)", "3"},
        {"$regfromchan(#none)", "-1"},
        {"$regfromnum(3)", "#reg"},
        {"$regfromnum(4)", ""},
        {"$key(xfooy)", "1"},
        {"$key(XFOOY)", "0"},
        {"$keynocase(XFOOY)", "1"},
        {"$key()", nullptr},
        {"$address(bob)", "b.example"},
        {"$address(nobody)", ""},
        {"$userid(bob)", "bobby"},
        {"$realname(bob)", "Bob B"},
        {"$realname(a,b)", nullptr},
        {"$getusercomment(bob)", "hi"},
        {"$setusercomment(nobody,x)", "0"},
        {"$getchancomment(#a)", ""},
        {"$setchancomment(friend,x)", "0"},
        {"$setchancomment(#none,x)", "0"},
        {"$isingroup(nick!user@host,ops)", "0"},
        {"$isingroup(nick,ops)", nullptr},
        {"$gethostbyaddr(not-an-address)", "not-an-address"},
        // Services, menus and timers.
        {"$checkservice(SVC)", "1"},
        {"$checkservice(other)", "0"},
        {"$checkservice()", nullptr},
        {"$isserviceactive(svc)", "1"},
        {"$isserviceactive(other)", "0"},
        {"$checkscriptfile(/nowhere/svc.vsc)", "1"},
        {"$checkscriptfile(/nowhere/missing.vsc)", "3"},
        {"$addservicelist(/nowhere/missing.vsc)", "0"},
        {"$addservice(/nowhere/missing.vsc)", "0"},
        {"$addservice()", nullptr},
        {"$menu(u)", "3"},
        {"$menu(x)", "-1"},
        {"$getatmenu(u,1)", "one"},
        {"$istimeractive(1)", "0"},
        {"$istimeractive(abc)", nullptr},
        {"$timespan(svc)", "1000"},
        {"$timespan(a,b)", nullptr},
        // Results into variables and arrays (their stores are checked below).
        {"$divide(a,b,%x)", nullptr},
        {"$divideex(a,\",\",@x)", nullptr},
        {"$joinstr(x%,-,r)", nullptr},
        {"$joinstrex(@x,-,r)", nullptr},
        {"$getheaditem(keyvalue,=,h,s,r)", "0"},
        {"$getheaditem(a=b,=,h%,s,r)", nullptr},
        {"$findgroup(nouser,g)", nullptr},
        {"$findgroup(nick!u@h,g)", "0"},
        {"$findgroupex(nick!u@h,g)", "0"},
        {"$getmainstr(@a)", nullptr},
        {"$getmainstr(m)", "0"},
        {"$getsubstr(m)", "0"},
        {"$float(1/4,%r)", nullptr},
        {"$isempty()", "1"},
        {"$isempty(%unset)", "1"},
        {"$isempty($3)", "1"},
        {"$isempty(x)", "0"},
        {"$isempty(a,b,c)", nullptr},
        {"$isarray(@a)", nullptr},
        {"$isarray(none)", "0"},
        {"$isassoc(none)", "0"},
        // Line files, conversions and dialogs: the refused forms (what they do to files is
        // tested with the line files).
        {"$existfile()", nullptr},
        {"$gethead( )", nullptr},
        {"$gettail(x,y)", nullptr},
        {"$getat(x,1a)", nullptr},
        {"$setat(x,y,z)", nullptr},
        {"$addtail(x,)", nullptr},
        {"$removeat(x)", nullptr},
        {"$insbefore(x,-1,y)", nullptr},
        {"$findlinenum(x,)", nullptr},
        {"$s2j(abc)", "abc"},
        {"$j2e(abc)", "abc"},
        {"$s2j(a,b)", nullptr},
        {"$s2jfile(x)", nullptr},
        {"$crlf(x)", nullptr},
        {"$url(x)", nullptr},
        {"$url(http://a.example/,%u)", nullptr},
        {"$urlex(http://a.example/,@u)", nullptr},
        {"$filedlg(x)", "cancel"},
        {"$filedlg(a,b)", nullptr},
        {"$msgbox(x,1)", "ok"},
        {"$msgbox(x,5)", nullptr},
        {"$msgbox(x)", nullptr},
        // Without a DDE client the document reaches no other program.
        {"$dderequest(a,b,c)", nullptr},
        {"$dderequestex(a,b,c,d,e)", nullptr},
        {"$isddeactive(a,b)", nullptr},
        {"$selecteduser(a)", "0"},
        {"$selectedchan(a)", "0"},
        {"$selecteduser(@a)", nullptr},
        {"$selectedchan(a,b)", nullptr},
        // The evaluator itself.
        {"$left($upper(abc),1)", "A"},
        {"$nosuch(1)", nullptr},
        {"$pos(a,\"b)", nullptr},
    };
    // The rows run as the service "s" because its popup lines come from SetUp; under another name
    // $menu(u) would give -1 where 3 is expected.
    for (const Case& c : cases) {
        const std::string expected = c.result ? c.result : c.expression;
        EXPECT_EQ(Expand(c.expression, "s"), expected) << c.expression;
    }
}

TEST_F(Dollar, ServiceMenusAreTheServicesOwn)
{
    // The menu letter may be in either case, but a whole word such as "main" is not accepted.
    // Lines count from 1, so number 0 gives -1, as does a service without a menu.
    EXPECT_EQ(Expand("$menu(U)", "s"), "3");
    EXPECT_EQ(Expand("$menu(main)", "s"), "-1");
    EXPECT_EQ(Expand("$getatmenu(u,2)", "s"), "two");
    EXPECT_EQ(Expand("$getatmenu(u,0)", "s"), "-1");
    EXPECT_EQ(Expand("$menu(u)", "t"), "-1");
}

// Byte counts and cuts, searches that never match inside a two-byte character.
TEST_F(Dollar, ShiftJisCountsBytes)
{
    const std::string a = "\x82\xa0";    // one two-byte character
    const std::string so = "\x83\x41";   // its trail byte is "A"
    EXPECT_EQ(Expand("$len(" + a + a + ")"), "4");
    // Cuts go by bytes and may split a character: one byte from the left leaves just the lead
    // byte, and two from the right leave the trail byte and the x.
    EXPECT_EQ(Expand("$left(" + a + "x,1)"), "\x82");
    EXPECT_EQ(Expand("$right(" + a + "x,2)"), "\xa0x");
    EXPECT_EQ(Expand("$mid(x" + a + ",1,2)"), a);
    // A two-byte character is two bytes to $asc, so the call is refused like $asc(ab).
    EXPECT_EQ(Expand("$asc(" + a + ")"), "$asc(" + a + ")");
    // The byte is read as a signed number: 0xB1 is 177, and 177 - 256 gives -79.
    EXPECT_EQ(Expand("$asc(\xb1)"), "-79"); // half-width katakana
    // The bytes are 83 41 41. The match at offset 1 is the trail byte of the first character and
    // is passed over, so the answer is 2.
    EXPECT_EQ(Expand("$pos(" + so + "A,A)"), "2");
    EXPECT_EQ(Expand("$upper(" + so + "a)"), so + "A");
    EXPECT_EQ(Expand("$include(" + a + a + "b," + a + ")"), a + a);
    EXPECT_EQ(Expand("$counttok(" + so + "Ax,65)"), "2");
}

TEST_F(Dollar, RandStaysInItsRange)
{
    // A draw cannot be foretold here, so the results are checked against their range alone, once
    // with the bounds reversed and once with a wide range.
    for (int i = 0; i < 50; ++i) {
        const int n = std::stoi(Expand("$rand(10,1)"));
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 10);
        const long long big = std::stoll(Expand("$rand(1,100000)"));
        EXPECT_GE(big, 1);
        EXPECT_LE(big, 100000);
    }
}

TEST_F(Dollar, ResultsGoToTheCallersScopeAsTheyAre)
{
    // $divide drops the empty piece between the two commas and stores the count in %x0 and the
    // pieces from %x1 on. The three values read next are therefore 3, a and c, joined to "3ac".
    EXPECT_EQ(Expand("$divide(\"a,b,,c\",\",\",x)", "s"), "3");
    EXPECT_EQ(host.Var("%x0", "s") + host.Var("%x1", "s") + host.Var("%x3", "s"), "3ac");
    EXPECT_EQ(host.Var("%.x1"), "<unset>"); // the service's own, not the global one
    // Joins the pieces that the $divide above left in %x0 to %x3, so it has to come after it and
    // under the same service.
    EXPECT_EQ(Expand("$joinstr(x,-,j)", "s"), "1");
    EXPECT_EQ(host.Var("%j", "s"), "a-b-c");
    // This variant keeps empty pieces: a, b, nothing and c make four, with %y3 empty. A separator
    // at the very end adds no piece, as "a," gives 1, but one at the start does, as ",a" gives 2.
    EXPECT_EQ(Expand("$dividewithnull(\"a,b,,c\",\",\",y)"), "4");
    EXPECT_EQ(host.Var("%y3") + "|" + host.Var("%y4"), "|c");
    EXPECT_EQ(Expand("$dividewithnull(\"a,\",\",\",z)"), "1");
    EXPECT_EQ(Expand("$dividewithnull(\",a\",\",\",z)"), "2");
    EXPECT_EQ(Expand("$divide(abc,\",\",w)"), "1");
    EXPECT_EQ(host.Var("%w1"), "abc");
    // With no pieces stored under the name there is nothing to join, and the answer is 0.
    EXPECT_EQ(Expand("$joinstr(nothing,-,j)"), "0");

    // A piece that looks like script stays text.
    host.vars.SetGlobal("%peer", "$ask(x) %j");
    EXPECT_EQ(Expand("$divide(%peer,\" \",p)"), "2");
    EXPECT_EQ(host.Var("%p1"), "$ask(x)");
    // Had the piece been expanded while it was split or stored, the host would have logged a
    // prompt.
    EXPECT_TRUE(host.asked.empty());

    // Array elements count from 0, unlike the numbered variables of $divide, so "b" is at index 1.
    EXPECT_EQ(Expand("$divideex(\"a b\",\" \",arr)"), "2");
    EXPECT_EQ(Expand("@arr[1]"), "b");
    EXPECT_EQ(Expand("$isarray(arr)"), "1");
    EXPECT_EQ(Expand("$joinstrex(arr,+,k)"), "1");
    EXPECT_EQ(host.Var("%k"), "a+b");
    EXPECT_EQ(Expand("$isempty(@arr)"), "0");
    EXPECT_EQ(Expand("$isempty(@arr[5])"), "1");
    // Splitting an empty text answers 0 and empties the array, so the two earlier elements do not
    // linger.
    EXPECT_EQ(Expand("$divideex(,\" \",arr)"), "0");
    EXPECT_EQ(Expand("$isempty(@arr)"), "1");

    // The text contains "=" but not "=:", so one character of the second argument is enough to
    // separate. The three stored parts put together give the text back with nothing lost.
    EXPECT_EQ(Expand("$getheaditem(key=value,=:,h,s,r)"), "1");
    EXPECT_EQ(host.Var("%h") + host.Var("%s") + host.Var("%r"), "key=value");

    EXPECT_EQ(Expand("$float(1/4,r)"), "1");
    EXPECT_EQ(host.Var("%r"), "0.25");
    // A value that cannot be calculated answers 0 and also removes %r; otherwise the 0.25 from
    // before could be taken for the new result.
    EXPECT_EQ(Expand("$float(abc,r)"), "0");
    EXPECT_EQ(host.Var("%r"), "<unset>");
    // The value is read as an expression, never expanded again.
    host.vars.SetGlobal("%e", "$ask(x)");
    EXPECT_EQ(Expand("$float(%e,r)"), "0");
    EXPECT_TRUE(host.asked.empty());
}

TEST_F(Dollar, SelectionsBecomeArrays)
{
    // The blank line in the selection is skipped, so two entries remain and "two" sits at index 1.
    // Without parentheses $getmainstr gives the first line itself.
    host.mainSelection = "one\r\n\r\ntwo\r\n";
    EXPECT_EQ(Expand("$getmainstr(sel)"), "2");
    EXPECT_EQ(Expand("@sel[1]"), "two");
    EXPECT_EQ(Expand("$getmainstr"), "one");
    host.selectedUsers = {"bob", "carol"};
    host.selectedChannels = {"#a"};
    EXPECT_EQ(Expand("$selecteduser(who)"), "2");
    EXPECT_EQ(Expand("@who[1]"), "carol");
    EXPECT_EQ(Expand("$selecteduser $selectedchan"), "bob #a");
    EXPECT_EQ(Expand("$selectedchan(ch)"), "1");
    // The functions differ once the frame is gone: $getmainstr(sel) answers 0, while
    // $selecteduser(who) is refused and stays as written. The forms without parentheses both give
    // empty text.
    host.hasFrame = false;
    EXPECT_EQ(Expand("$getmainstr(sel)"), "0");
    EXPECT_EQ(Expand("$getmainstr"), "");
    EXPECT_EQ(Expand("$selecteduser(who)"), "$selecteduser(who)");
    EXPECT_EQ(Expand("$selecteduser"), "");
}

TEST_F(Dollar, AccessGroupsByTheirKeys)
{
    // Both blocks define a group "ops", one for the service "s" and one global, with different
    // masks, so each answer tells which of the two was used. A plain name means the caller's own
    // group, a leading point the global one, and "s.ops" that of "s" from anywhere. Without a
    // service the plain name is the global group.
    host.access.ParseAccessBlock("/g ops\r\n{\r\n*!*@good.example\r\n}\r\n", "s");
    host.access.ParseAccessBlock("/g ops\r\n{\r\n*!*@other.example\r\n}\r\n", "");
    EXPECT_EQ(Expand("$isingroup(n!u@good.example,ops)", "s"), "1");
    EXPECT_EQ(Expand("$isingroup(n!u@good.example,.ops)", "s"), "0");
    EXPECT_EQ(Expand("$isingroup(n!u@other.example,.ops)", "s"), "1");
    EXPECT_EQ(Expand("$isingroup(n!u@good.example,s.ops)", "t"), "1");
    EXPECT_EQ(Expand("$isingroup(n!u@other.example,ops)"), "1");
    EXPECT_EQ(Expand("$isingroup(n!u@good.example,ops)"), "0");
    EXPECT_EQ(Expand("$findgroup(n!u@good.example,g)", "s"), "1");
    // The group is stored under its full key, with the service in front, although "s" itself could
    // name it plainly as ops.
    EXPECT_EQ(host.Var("%g1", "s"), "s.ops");
}

TEST_F(Dollar, CommentsAreStored)
{
    // bob starts with the comment "hi" from SetUp, so reading "new" shows that the old text was
    // replaced.
    EXPECT_EQ(Expand("$setusercomment(bob,new)"), "1");
    EXPECT_EQ(Expand("$getusercomment(bob)"), "new");
    EXPECT_EQ(Expand("$setchancomment(#a,topic)"), "1");
    EXPECT_EQ(Expand("$getchancomment(#a)"), "topic");
}

TEST_F(Dollar, ScriptFunctionsGiveTheirResult)
{
    host.Define("/second", "/return $2");
    // A function that returns nothing is not the same as one that returns an empty text:
    // $silent(a) has no result and stays as written, while $empty() is replaced by nothing.
    host.Define("/silent", "%x = 1");
    host.Define("/empty", "/return \"\"");
    EXPECT_EQ(Expand("$second(a,\"b c\")"), "b c");
    EXPECT_EQ(Expand("$silent(a)"), "$silent(a)");
    EXPECT_EQ(Expand("$empty()"), "");
    // A service sees only its own functions; a point names the global one.
    EXPECT_EQ(Expand("$second(a,b)", "s"), "$second(a,b)");
    EXPECT_EQ(Expand("$.second(a,b)", "s"), "b");
    // The values travel as a list: text from a value is not read as script.
    host.vars.SetGlobal("%v", "$upper(x) %v");
    EXPECT_EQ(Expand("$second(y,%v)"), "$upper(x) %v");
    // A function that never ends stops the line with its status.
    host.Define("/loop", ":a\r\n/goto a");
    // The endless loop is cut off by the interpreter's own limit. The status comes back through
    // the pointer, since the expanded text alone would not show why the line stopped.
    int status = 0;
    Expand("$loop()", "", {}, &status);
    EXPECT_EQ(status, SCRIPT_LOOP_LIMIT);
}

TEST_F(Dollar, AskReturnsTheTypedText)
{
    // The comma operator assigns the typed text and then returns true, which stands for a
    // confirmed prompt. A host without this function counts as cancelled.
    host.ask = [](std::string& text) { return text = "typed", true; };
    EXPECT_EQ(Expand("$ask(prompt)", "s"), "typed");
    EXPECT_EQ(Expand("$ask2(p,def,1)", "s"), "typed");
    // Each entry holds the prompt, the default and a flag, separated by bars; left-out arguments
    // appear as an empty default and 0.
    EXPECT_EQ(host.asked, (std::vector<std::string>{"prompt||0", "p|def|1"}));
    // A prompt from a value is shown as it is.
    host.vars.SetGlobal("%n", "a$b");
    EXPECT_EQ(Expand("$ask(%n)", "s"), "typed");
    EXPECT_EQ(host.asked.back(), "a$b||0");
    // An empty but confirmed entry separates the two functions: $ask falls back to its default,
    // while $ask2 returns the empty text.
    host.ask = [](std::string& text) { return text.clear(), true; };
    EXPECT_EQ(Expand("$ask(p,def)", "s"), "def");
    EXPECT_EQ(Expand("$ask2(p,def)", "s"), "");
    host.ask = nullptr; // cancelled
    // In a service a cancel gives the literal text $cancel if a default was passed, and empty text
    // if not. A call with too many arguments gives empty text as well.
    EXPECT_EQ(Expand("$ask(p,def)", "s"), "$cancel");
    EXPECT_EQ(Expand("$ask(p)", "s"), "");
    EXPECT_EQ(Expand("$ask(a,b,c,d)", "s"), "");
    // In a typed line a cancel or a refusal runs nothing of the line.
    int status = 0;
    Expand("$ask(p,def)", "", {}, &status);
    EXPECT_EQ(status, SCRIPT_END);
    Expand("$ask(a,b,c,d)", "", {}, &status);
    EXPECT_EQ(status, SCRIPT_END);
    host.ask = [](std::string& text) { return text = "x", true; };
    EXPECT_EQ(host.Run("/set %t $ask(p)"), SCRIPT_OK);
    EXPECT_EQ(host.Var("%t"), "x");
    host.ask = nullptr;
    // The line stops before /set runs, so %t keeps the x stored by the successful line above.
    host.Run("/set %t cancelled $ask(p)");
    EXPECT_EQ(host.Var("%t"), "x");
}

TEST_F(Dollar, FileSizes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string base = dir.path().toStdString() + "/";
    {
        // The inner block destroys the file object, which writes out and closes the file before
        // its size is read.
        QFile f(dir.filePath("three.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a\r\nb\r\nc");
    }
    // $lines counts line ends, and the final "c" has none, so the result is 2. $lof counts bytes:
    // 3 + 3 + 1 = 7.
    EXPECT_EQ(Expand("$lines(" + base + "three.txt)"), "2");
    EXPECT_EQ(Expand("$lof(" + base + "three.txt)"), "7");
    EXPECT_EQ(Expand("$lof(" + base + "th*.txt)"), "7");
    // $lof leaves a missing file missing, while $lines creates the one it is asked about, as the
    // existence checks after each call show.
    EXPECT_EQ(Expand("$lof(" + base + "missing.txt)"), "0");
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.txt")));
    EXPECT_EQ(Expand("$lines(" + base + "new.txt)"), "0");
    EXPECT_TRUE(QFile::exists(dir.filePath("new.txt")));
    EXPECT_EQ(Expand("$lines()"), "$lines()");
}

TEST_F(Dollar, ScriptFilesAndServices)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Writes a file and returns its full path. The file object goes out of scope on return, so the
    // content is complete by the time the caller uses the path.
    auto write = [&](const char* name, const char* text) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return dir.filePath(name).toStdString();
    };
    const std::string plain = write("plain.txt", "just text\r\n");
    const std::string again = write("again.vsc", "/Service svc\r\n{\r\n}\r\n");
    const std::string fresh = write("fresh.vsc", "/Service fresh\r\n{\r\n}\r\n");
    // The answers are 3 for a file without a service, 1 for one whose service name is already
    // listed, as svc is from SetUp, and 0 for one that can be added.
    EXPECT_EQ(Expand("$checkscriptfile(" + plain + ")"), "3");
    EXPECT_EQ(Expand("$checkscriptfile(" + again + ")"), "1");
    EXPECT_EQ(Expand("$checkscriptfile(" + fresh + ")"), "0");
    EXPECT_EQ(Expand("$addservice(" + fresh + ")"), "1");
    EXPECT_EQ(Expand("$isserviceactive(fresh)"), "1");
    // The same file gave 0 before; adding it put its service on the list, so the answer is now 1.
    EXPECT_EQ(Expand("$checkscriptfile(" + fresh + ")"), "1");
}

// Look-ups wait a bounded time on a worker: a resolver that never answers cannot stop the line.
TEST_F(Dollar, HostLookUpsAreBounded)
{
    EXPECT_EQ(Expand("$gethostbyname(localhost)"), "127.0.0.1");
    // Names under .invalid are reserved and never resolve; a failed look-up gives 0.0.0.0.
    EXPECT_EQ(Expand("$gethostbyname(no-such-host.invalid)"), "0.0.0.0");

    // The flag is shared with the resolver by a counted pointer. The worker may still be spinning
    // on it after the wait has ended, so a reference to a local variable could outlive its target.
    auto release = std::make_shared<std::atomic<bool>>(false);
    host.lookUp.waitMs = 200;
    host.lookUp.byName = [release](const std::string&, std::string& dotted) {
        while (!*release)
            std::this_thread::yield();
        dotted = "10.0.0.1";
        return true;
    };
    host.lookUp.byAddress = [](const std::string&, std::string& name) { return name = "named.example", true; };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Expand("$gethostbyname(stuck.example)"), "0.0.0.0");
    // The wait is set to 200 milliseconds; the limit of three seconds leaves room for a slow
    // machine and still catches a wait without an end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    *release = true;
    // A look-up that ran out of time must not spoil the next one, which here goes through the
    // other resolver and answers at once.
    EXPECT_EQ(Expand("$gethostbyaddr(10.0.0.1)"), "named.example");
}

} // namespace
