/*
 * Drives the line-file functions and commands of the script language through a recording host, and
 * compares the answers, the variables and the bytes left on disk. Each LineFiles test works in its
 * own data folder: Put writes a file, host.Expand or host.Run evaluates script text, Get reads the
 * file back, and messages gathers the message boxes raised on the way. The two ScriptUrl tests
 * need no folder; they check finding URLs in a text, directly and through $url, and splitting a
 * text with its empty fields kept.
 */
#include "script/linefile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <sys/resource.h>

#include "script/scriptfile.h"
#include "script/interp/scriptstatus.h"
#include "script/install/scripturl.h"
#include "tests/script/recordinghost.h"
#include "tests/testutil.h"

namespace {

// Put compares this by address, so a row must name the constant itself; a literal with the same
// characters would be written out as file content. Get returns it as a string, which compares by
// content.
const char* const kMissing = "<missing>";

// A document whose data folder is a fresh folder of the test.
class LineFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The callback holds this, so TearDown has to take it away before the fixture and its
        // messages are destroyed.
        SetScriptMessageBox([this](const std::string& text) { messages.push_back(text); });
    }
    void TearDown() override { SetScriptMessageBox(nullptr); }

    QString PathOf(const std::string& name) const { return home.path() + "/" + QString::fromStdString(name); }
    void Put(const std::string& name, const char* bytes)
    {
        // Removing first is what makes a kMissing row start without the file an earlier row left
        // behind.
        QFile::remove(PathOf(name));
        if (bytes == kMissing)
            return;
        QFile f(PathOf(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Writes up to the first NUL byte, so a table row cannot hold file content with a NUL in
        // it.
        f.write(bytes);
    }
    std::string Get(const std::string& name) const
    {
        QFile f(PathOf(name));
        if (!f.open(QIODevice::ReadOnly))
            return kMissing;
        return f.readAll().toStdString();
    }

    // The data folder's own name, to go out of it with ".." and back in.
    std::string HomeName() const { return QFileInfo(home.path()).fileName().toStdString(); }

    // Declared before host, so the folder is set up before the host is built and outlives it.
    ScopedVeloraHome home;
    CRecordingHost host;
    std::vector<std::string> messages;
};

struct FileCase
{
    const char* before; // kMissing: no file
    const char* expression;
    const char* result;
    const char* after; // null: as before
};

TEST_F(LineFiles, FunctionsReadAndChangeTheLines)
{
    // A call with an argument it can't use, such as "x" for a line number, comes back as its own
    // text. "$null" answers a read that finds no line, and "0" a change that was not made. A
    // change writes back only the non-empty lines, each closed by CR LF, so "a\r\nb" gains a final
    // line end as well as the new line.
    const FileCase cases[] = {
        // Lines are the pieces between CR LF pairs, empty ones dropped.
        {"a\r\n\r\nb", "$getat(f.txt,2)", "b", nullptr},
        {"a\rb\r\nc", "$getat(f.txt,1)", "a\rb", nullptr},
        {"a\r\nb\r\n", "$gettail(f.txt)", "b", nullptr},
        {"a\r\nb", "$gethead( f.txt )", "a", nullptr},
        {kMissing, "$gethead(f.txt)", "$null", kMissing},
        {"\r\n\r\n", "$gettail(f.txt)", "$null", nullptr},
        {"a\r\nb", "$getat(f.txt,3)", "$null", nullptr},
        {"a\r\nb", "$getat(f.txt,0)", "$null", nullptr},
        {"a\r\nb", "$getat(f.txt,99999999999999999999999)", "$null", nullptr},
        {"a", "$getat(f.txt,x)", "$getat(f.txt,x)", nullptr},
        // Adding to a missing file creates it; to a file of empty lines it fails.
        {kMissing, "$addtail(f.txt,x)", "1", "x\r\n"},
        {"\r\n", "$addtail(f.txt,x)", "0", "\r\n"},
        {"a\r\nb", "$addtail(f.txt,x)", "1", "a\r\nb\r\nx\r\n"},
        {"a\r\nb", "$addhead(f.txt,x)", "1", "x\r\na\r\nb\r\n"},
        {"a", "$addhead(f.txt,)", "$addhead(f.txt,)", nullptr},
        {"a\r\n", "$removehead(f.txt)", "1", ""},
        {"a\r\nb", "$removetail(f.txt)", "1", "a\r\n"},
        {kMissing, "$removehead(f.txt)", "0", kMissing},
        {"\r\n", "$removetail(f.txt)", "0", "\r\n"},
        // n is not checked when the file has no text.
        {kMissing, "$setat(f.txt,5,x)", "1", "x\r\n"},
        {"a\r\nb\r\nc\r\n", "$setat(f.txt,5,x)", "0", nullptr},
        {"a\r\nb\r\nc", "$setat(f.txt,2,x)", "1", "a\r\nx\r\nc\r\n"},
        {"a\r\nb", "$setat(f.txt,1,)", "1", "\r\nb\r\n"},
        {"", "$insbefore(f.txt,7,x)", "1", "x\r\n"},
        {"\r\n", "$insafter(f.txt,1,x)", "0", "\r\n"},
        {"a\r\nb", "$insbefore(f.txt,1,x)", "1", "x\r\na\r\nb\r\n"},
        {"a\r\nb", "$insafter(f.txt,2,x)", "1", "a\r\nb\r\nx\r\n"},
        {"a\r\nb", "$insafter(f.txt,3,x)", "0", nullptr},
        {"a\r\nb", "$removeat(f.txt,3)", "0", nullptr},
        {"a\r\nb", "$removeat(f.txt,1)", "1", "b\r\n"},
        {"a", "$removeat(f.txt,1)", "1", ""},
        {"a\r\nb", "$removeall(f.txt)", "1", ""},
        {kMissing, "$removeall(f.txt)", "1", ""},
        // Searches.
        {"ab\r\nx\r\nac", "$findlinenum(f.txt,a*)", "1", nullptr},
        {"ab\r\nx\r\nac", "$findlinenums(f.txt,a*)", "1 3", nullptr},
        {"ab\r\nx\r\nac", "$findlinenums(f.txt,z*)", "0", nullptr},
        {kMissing, "$findlinenum(f.txt,a*)", "0", kMissing},
        {"", "$isemptyfile(f.txt)", "1", nullptr},
        {"\r\n", "$isemptyfile(f.txt)", "0", nullptr},
        {kMissing, "$isemptyfile(f.txt)", "1", kMissing},
        // Names are searched for with the wildcards "*" and "?"; a change goes to the file found.
        {"a", "$existfile(f.txt)", "1", nullptr},
        {"a", "$existfile(f*.t?t)", "1", nullptr},
        {"a", "$existfile(g*)", "0", nullptr},
        {"a", "$gethead(f*.txt)", "a", nullptr},
        {"a\r\nb", "$getat(?.txt,2)", "b", nullptr},
        {"a", "$addtail(f?txt,x)", "1", "a\r\nx\r\n"},
        {"a", "$findlinenum(*.txt,a)", "1", nullptr},
        // ".." goes where the file system takes it, out of the data folder and back in too.
        {"a", "$gethead(sub/../f.txt)", "a", nullptr},
        {"a", "$gethead(sub\\..\\.\\f.txt)", "a", nullptr},
        {"a", "$existfile(..)", "1", nullptr},
    };
    // The file is put back for each row, so rows do not depend on each other or on their order.
    for (const FileCase& c : cases) {
        Put("f.txt", c.before);
        EXPECT_EQ(host.Expand(c.expression), c.result) << c.expression << " on " << c.before;
        EXPECT_EQ(Get("f.txt"), c.after ? c.after : c.before) << c.expression << " on " << c.before;
    }
    Put("f.txt", "a");
    EXPECT_EQ(host.Expand("$addtail(../" + HomeName() + "/f.txt,x)"), "1");
    EXPECT_EQ(Get("f.txt"), "a\r\nx\r\n");
    // This test makes no folder "sub", so the path works only because "sub\.." is cancelled out
    // without "sub" having to exist.
    EXPECT_EQ(host.Expand("$removeall(sub\\..\\..\\" + HomeName() + "\\f.txt)"), "1");
    EXPECT_EQ(Get("f.txt"), "");
    // The rows that answered "0" or "$null" raised no message box either.
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(host.Expand("$existfile(" + home.str() + ")"), "1");
}

TEST_F(LineFiles, CommandsReadAndAppend)
{
    Put("list.txt", "x\r\nab\r\nac\r\n");
    struct Case
    {
        const char* line;
        int status;
        const char* var;
        const char* value;
    };
    // Negative numbers count from the end: of three lines -1 is "ac" and -3 is "x". A line past
    // either end is no error and gives an empty value, but 0 is refused. /readk searches from the
    // given line onwards, or backwards for a negative one: from 3, "ab" is already passed and %n
    // is "0"; from -1, "x" is met at "-3".
    const Case cases[] = {
        {"/readl %v -1 list.txt", SCRIPT_OK, "%v", "ac"},
        {"/readl %v 2 list.txt", SCRIPT_OK, "%v", "ab"},
        {"/readl %v -3 list.txt", SCRIPT_OK, "%v", "x"},
        {"/readl %v 9 list.txt", SCRIPT_OK, "%v", ""},
        {"/readl %v 0 list.txt", SCRIPT_ERROR, nullptr, nullptr},
        {"/readl %v +-1 list.txt", SCRIPT_ERROR, nullptr, nullptr},
        {"/readl %v 1+- list.txt", SCRIPT_ERROR, nullptr, nullptr},
        {"/readl %v 1x list.txt", SCRIPT_ERROR, nullptr, nullptr},
        {"/readl v 1 list.txt", SCRIPT_ERROR, nullptr, nullptr},
        {"/readl %v 1", SCRIPT_ERROR, nullptr, nullptr},
        {"/readl %v 1 missing.txt", SCRIPT_ERROR, nullptr, nullptr},
        {"/readl %v 1 list?txt", SCRIPT_OK, "%v", "x"},
        {"/readl %v 1 ../no-such-folder/list.txt", SCRIPT_ERROR, nullptr, nullptr},
        {"/readk %l %n 2 a* list.txt", SCRIPT_OK, "%l", "ab"},
        {"/readk %l %n 2 a* list.txt", SCRIPT_OK, "%n", "2"},
        {"/readk %l %n 3 ab list.txt", SCRIPT_OK, "%n", "0"},
        {"/readk %l %n 3 ab list.txt", SCRIPT_OK, "%l", ""},
        {"/readk %l %n 9 a* list.txt", SCRIPT_OK, "%n", "0"},
        // Backwards the number counts from the end, as /readl reads it.
        {"/readk %l %n -1 a* list.txt", SCRIPT_OK, "%n", "-1"},
        {"/readk %l %n -1 a* list.txt", SCRIPT_OK, "%l", "ac"},
        {"/readk %l %n -1 x list.txt", SCRIPT_OK, "%n", "-3"},
        {"/readk %l %n -2 ac list.txt", SCRIPT_OK, "%n", "0"},
        {"/readk %l %n 0 a* list.txt", SCRIPT_ERROR, nullptr, nullptr},
        {"/readk %l n 1 a* list.txt", SCRIPT_ERROR, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Set anew for each row, so that a failing command can be seen to leave the variable
        // alone.
        host.vars.SetVariable("%v", "", "old");
        EXPECT_EQ(host.Run(c.line), c.status) << c.line;
        if (c.var)
            EXPECT_EQ(host.Var(c.var), c.value) << c.line;
        else
            EXPECT_EQ(host.Var("%v"), "old") << c.line;
    }

    // An empty file changes nothing.
    Put("empty.txt", "");
    // Unlike a line number past the end, which empties the variable, a file without text leaves
    // "old" from the last round of the loop.
    EXPECT_EQ(host.Run("/readl %v 1 empty.txt"), SCRIPT_OK);
    EXPECT_EQ(host.Var("%v"), "old");

    // Run twice to show that the commands append; /write adds no line end, /writeln adds CR LF.
    EXPECT_EQ(host.Run("/write hello out.txt"), SCRIPT_OK);
    EXPECT_EQ(host.Run("/write hello out.txt"), SCRIPT_OK);
    EXPECT_EQ(Get("out.txt"), "hellohello");
    EXPECT_EQ(host.Run("/writeln hello lines.txt"), SCRIPT_OK);
    EXPECT_EQ(host.Run("/writeln hello lines.txt"), SCRIPT_OK);
    EXPECT_EQ(Get("lines.txt"), "hello\r\nhello\r\n");
    EXPECT_EQ(host.Run("/write hello"), SCRIPT_ERROR);
    EXPECT_EQ(host.Run("/write hello ../" + HomeName() + "/up.txt"), SCRIPT_OK);
    EXPECT_EQ(Get("up.txt"), "hello");
    // The folder is not created on the way, so the command fails.
    EXPECT_EQ(host.Run("/write hello nofolder/out.txt"), SCRIPT_ERROR);
}

// A write cut off by the file-size limit leaves the old file whole and answers "0".
TEST_F(LineFiles, AFailedWriteKeepsTheOldFile)
{
    const std::string old = "old line one\r\nold line two\r\n";
    Put("f.txt", old.c_str());
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with an error that the code under test can handle.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // The old file has 28 bytes and the new one would have 130, so 40 lets a write begin but not
    // finish. Only the soft limit is lowered, which allows it to be raised again afterwards.
    small.rlim_cur = 40;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string result = host.Expand("$addtail(f.txt," + std::string(100, 'x') + ")");
    // Limit and signal handler are restored before any check, so a failing check can still write
    // its report and later tests run as usual.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(result, "0");
    EXPECT_EQ(Get("f.txt"), old);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Open"), std::string::npos);
    // Hidden files are listed too, so a temporary file left by the failed write would be noticed.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"f.txt"});
}

TEST_F(LineFiles, CopiesMakeLineEndsCrLfAndRefuseTheSameName)
{
    struct Case
    {
        const char* source;
        const char* copy;
    };
    // A lone CR, a lone LF and a CR LF pair each count as one line end. In "a\r\r\nb" the first CR
    // stands alone and the pair follows, giving two; "\n\r" is no pair and also gives two. No line
    // end is added after the last line.
    const Case cases[] = {
        {"a\nb\rc", "a\r\nb\r\nc"},
        {"a\r\r\nb", "a\r\n\r\nb"},
        {"a\r\n", "a\r\n"},
        {"\n\r", "\r\n\r\n"},
        {"", ""},
    };
    for (const Case& c : cases) {
        Put("in.txt", c.source);
        EXPECT_EQ(host.Expand("$crlf(in.txt,out.txt)"), "1") << c.source;
        EXPECT_EQ(Get("out.txt"), c.copy) << c.source;
    }
    ASSERT_TRUE(QDir(home.path()).mkdir("sub"));
    Put("sub/in.txt", "keep");
    Put("in.txt", "\x88\x9F");
    // The folders differ, but the equal file name "in.txt" is enough for a refusal, and both files
    // keep their bytes.
    EXPECT_EQ(host.Expand("$s2efile(in.txt,sub/in.txt)"), "0");
    EXPECT_EQ(Get("sub/in.txt"), "keep");
    EXPECT_EQ(Get("in.txt"), "\x88\x9F");
    EXPECT_EQ(host.Expand("$s2efile(missing.txt,out.txt)"), "0");
    EXPECT_EQ(host.Expand("$s2efile(in.txt,sub/../out.txt)"), "1");
    // Names are compared with their case, so "IN.txt" is another file. This needs a file system
    // that tells the two apart. The Shift-JIS character 88 9F arrives as its EUC-JP form B0 A1.
    EXPECT_EQ(host.Expand("$s2efile(in.txt,IN.txt)"), "1");
    EXPECT_EQ(Get("IN.txt"), "\xB0\xA1");
}

TEST(ScriptUrl, FindsOneUrlPerSchemeAndPass)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> urls;
    };
    const Case cases[] = {
        {"see ftp://f.example/a then http://a.example/ and http://b.example/x",
         {"http://a.example/", "ftp://f.example/a", "http://b.example/x"}},
        {"http:// nothing", {}},
        {"HTTP://Big.Example/Path", {"HTTP://Big.Example/Path"}},
        {"(http://a.example/x), next", {"http://a.example/x),"}},
        {"mailto:me@example.org\x88\x9Fhttps://s.example", {"https://s.example", "mailto:me@example.org"}},
        // A trail byte that looks like "h" begins no scheme.
        {"\x82h" "ttp://x", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        // The old entry must be gone afterwards, also when no URL is found.
        CStringList urls{"stale"};
        EXPECT_EQ(ScriptUrl(c.text, urls), c.urls.empty() ? FALSE : TRUE) << c.text;
        EXPECT_EQ(std::vector<std::string>(urls.begin(), urls.end()), c.urls) << c.text;
        EXPECT_EQ(ContainsUrl(c.text), c.urls.empty() ? FALSE : TRUE) << c.text;
    }

    CRecordingHost host;
    EXPECT_EQ(host.Expand("$url(\"a http://x.example b http://y.example\",u)"), "2");
    EXPECT_EQ(host.Var("%u1"), "http://x.example");
    EXPECT_EQ(host.Var("%u2"), "http://y.example");
    EXPECT_EQ(host.Var("%u0"), "2");
    // With nothing found the answer is "0", but the count variable %w0 is not set.
    EXPECT_EQ(host.Expand("$url(none,w)"), "0");
    EXPECT_EQ(host.Var("%w0"), "<unset>");
}

TEST(ScriptUrl, SplitKeepsEmptyFields)
{
    struct Case
    {
        const char* text;
        const char* separator;
        std::vector<std::string> pieces;
        BOOL result;
    };
    // An empty field at the start or in the middle is kept, but the one after a final separator is
    // not: "a,,b," adds "a", "" and "b". An empty separator adds the whole text, and an empty text
    // adds nothing and returns FALSE.
    const Case cases[] = {
        {"a,,b,", ",", {"old", "a", "", "b"}, TRUE},
        {",a", ",", {"old", "", "a"}, TRUE},
        {"a--b", "--", {"old", "a", "b"}, TRUE},
        {"a,b", "", {"old", "a,b"}, TRUE},
        {"", ",", {"old"}, FALSE},
    };
    for (const Case& c : cases) {
        // Here the old entry has to stay, as the pieces are appended, whereas ScriptUrl replaces
        // the list.
        CStringList list{"old"};
        EXPECT_EQ(SplitStringKeepEmpty(c.text, list, c.separator), c.result) << c.text;
        EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()), c.pieces) << c.text;
    }
}

} // namespace
