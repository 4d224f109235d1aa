/*
 * Checks the text format of script files, from plain string functions up to files on disk. Several
 * tables use two-byte characters whose second byte equals a brace or a backslash, which pins where
 * such a byte counts as special and where it is only half of a character. The tests on files share
 * a fixture that works in a folder of its own and collects the messages that would be shown, so a
 * failed write can be checked both by its report and by what remains on disk.
 */
#include "script/scriptfile.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "res/stringids.h"
#include "res/textformat.h"
#include "script/interp/scriptstatus.h"
#include "tests/testutil.h"

namespace {

// Characters whose trail byte is a special character of the format.
const std::string kHyo = "\x95\x5C"; // "表": trail "\"
const std::string kBo = "\x83\x7B";  // "ボ": trail "{"
const std::string kMa = "\x83\x7D";  // "マ": trail "}"
const std::string kWideBlank = "\x81\x40";

struct Blocks
{
    CStringList headers, bodies;
};

Blocks Split(const std::string& text)
{
    Blocks b;
    SplitSectionBlocks(text, b.headers, b.bodies);
    return b;
}

} // namespace

TEST(ScriptFile, SplitsBlocks)
{
    struct Case
    {
        const char* what;
        std::string text;
        CStringList headers, bodies;
    };
    // Outermost braces split the text; inner ones stay in the body. A "{" counts even after text,
    // a "}" at the start of its line: in "/if (x) { foo }" the first brace adds a level, the one
    // after foo does not end it, the "}" on the next line does and stays in the body, and the last
    // one ends the block. An LF-only body loses its empty line and indentation. A brace at
    // position 0 or 1 ends the splitting, so the /b block after it is not found.
    const Case cases[] = {
        {"service file as written",
         "/Service svc\r\n{\r\n/Function\r\n{\r\n/a\r\n{\r\n/echo x\r\n}\r\n}\r\n}\r\n/Var\r\n{\r\n%v 1\r\n\r\n}",
         {"/Service svc", "/Var"},
         {"/Function\r\n{\r\n/a\r\n{\r\n/echo x\r\n}\r\n}", "%v 1"}},
        {"LF only: bodies get CR LF", "/a\n{\n  x\n\ny\n}\n/b\n{\nz\n}", {"/a", "/b"}, {"x\r\ny\r\n", "z"}},
        {"a closing brace after text", "/a\r\n{\r\n/echo }\r\n}", {"/a"}, {"/echo }"}},
        {"a brace in command text opens a level", "/a\r\n{\r\n/if (x) { foo }\r\n}\r\n}\r\n", {"/a"},
         {"/if (x) { foo }\r\n}"}},
        {"escaped braces", "/a\r\n{\r\n\\}\r\n/echo \\{\r\n}", {"/a"}, {"\\}\r\n/echo \\{"}},
        {"a comment line hides its brace", "/a\r\n{\r\n  ; }\r\n}", {"/a"}, {"; }"}},
        {"a comment at position 0", "; {\r\n/a\r\n{\r\nx\r\n}", {"/a"}, {"x"}},
        {"a comment ends at LF in an LF text", "; {\n/a\n{\nx\ny\n}", {"/a"}, {"x\r\ny\r\n"}},
        {"a semicolon after text is no comment", "/a\r\n{\r\nx ;{\r\n}\r\n}", {"/a"}, {"x ;{\r\n}"}},
        {"trail bytes 5C and 7B", "/" + kHyo + "\r\n{\r\n" + kHyo + "\r\n" + kBo + "\r\n}", {"/" + kHyo},
         {kHyo + "\r\n" + kBo}},
        {"a full-width blank keeps the line start", "/a\r\n{\r\nx\r\n" + kWideBlank + "}\r\ny\r\n}", {"/a"}, {"x\r\n" + kWideBlank}},
        {"brace at position 2", "/a{\r\nx\r\n}", {"/a"}, {"x"}},
        {"brace at position 0", "{\r\n}\r\n/b\r\n{\r\nx\r\n}", {}, {}},
        {"brace at position 1", " {\r\n}\r\n/b\r\n{\r\nx\r\n}", {}, {}},
        {"a brace as first byte does not close", "}\r\n/a\r\n{\r\nx\r\n}", {"/a"}, {"x"}},
        {"a brace that closes nothing", "/a\r\n{\r\nx\r\n}\r\n}\r\n/Var\r\n{\r\n%v 1\r\n}", {"/a", "/Var"}, {"x", "%v 1"}},
        {"an unclosed block", "/a\r\n{\r\nx\r\n}\r\n/b\r\n{\r\ny", {"/a"}, {"x"}},
    };
    for (const Case& c : cases) {
        const Blocks b = Split(c.text);
        EXPECT_EQ(b.headers, c.headers) << c.what;
        EXPECT_EQ(b.bodies, c.bodies) << c.what;
    }
    CStringList headers{"kept"}, bodies;
    EXPECT_FALSE(SplitSectionBlocks("", headers, bodies));
    EXPECT_EQ(headers, (CStringList{"kept"}));
}

TEST(ScriptFile, StripsCommentLines)
{
    struct Case { std::string text, stripped; };
    // The text from ";" to the line end goes and the line break stays, so line counts do not
    // shift. Blanks before the ";" are kept, and a two-byte character in front of it still counts
    // as line start: in the third row kHyo stays and ";c" goes.
    const Case cases[] = {
        {"; c\r\nx ; y\r\n  ;z\r\n\\;w", "\r\nx ; y\r\n  \r\n\\;w"},
        {"a\r\n" + kWideBlank + "; c\r\nb", "a\r\n" + kWideBlank + "\r\nb"},
        {"a\r\n" + kHyo + ";c\r\nb", "a\r\n" + kHyo + "\r\nb"}, // 5C is no escape of the ";"
        {";only", ""},
    };
    for (const Case& c : cases) {
        std::string out = "stale";
        EXPECT_TRUE(StripCommentLines(c.text, out));
        EXPECT_EQ(out, c.stripped) << c.text;
    }
    std::string out = "stale";
    EXPECT_FALSE(StripCommentLines("", out));
}

TEST(ScriptFile, EscapesAndNewlines)
{
    for (const std::string& text : {std::string("a{b}c\\d"), kHyo + "{" + kBo, std::string("\\"), std::string("plain")}) {
        std::string escaped, back;
        EscapeBraces(text, escaped);
        UnescapeBraces(escaped, back);
        EXPECT_EQ(back, text);
    }
    std::string out;
    // The two braces and the lone backslash get a backslash, three in all; the 5C inside kHyo gets
    // none, as it is no character of its own.
    EscapeBraces("a{b}\\" + kHyo, out);
    EXPECT_EQ(out, "a\\{b\\}\\\\" + kHyo);
    UnescapeBraces("\\x\\", out);
    EXPECT_EQ(out, "\\x\\");

    struct Case { std::string text, normal; };
    // Text without CR LF is converted: empty lines collapse and a final CR LF is added. Text that
    // already holds a CR LF is left as it is, so the lone LF in the last row survives.
    const Case cases[] = {
        {"a\r\rb", "a\r\nb\r\n"},
        {"a\nb", "a\r\nb\r\n"},
        {"a\r\nb", "a\r\nb"},
        {"a\r\nb\nc", "a\r\nb\nc"},
    };
    for (const Case& c : cases) {
        NormalizeNewlines(c.text, out);
        EXPECT_EQ(out, c.normal);
    }
}

TEST(ScriptFile, ServiceNames)
{
    struct Case { std::string name; bool valid; };
    const Case cases[] = {
        {"abc_1", true}, {" abc ", true}, {"", false}, {"  ", false}, {"a b", false}, {"a/b", false},
        {"a:b", false}, {"a.b", false}, {"a\\b", false}, {"a{", false}, {"a}", false},
        {"_vlapi_tmp_service_1", false}, {"x_VLAPI_TMP_SERVICE_", true}, {kHyo + "\x8E\xA6", true}, {kMa + kBo, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidServiceName(c.name), c.valid ? TRUE : FALSE) << c.name;

    std::string out;
    // The old header and the blank lines and indentation before the brace are replaced; the block
    // itself is kept. The two refusals below come from LF-only text and from a name with a dot.
    EXPECT_TRUE(SetServiceHeader("/Service old\r\n\r\n  {\r\nx\r\n}", "new", out));
    EXPECT_EQ(out, "/Service new\r\n{\r\nx\r\n}");
    EXPECT_FALSE(SetServiceHeader("/Service old\n{\nx\n}", "new", out));
    EXPECT_FALSE(SetServiceHeader("/Service old\r\n{\r\n}", "bad.name", out));
}

TEST(ScriptFile, IndentsByBraceDepth)
{
    std::string out;
    IndentScriptText("/Function\r\n{\r\n/a\r\n  {\r\n/echo x\r\n}\r\n}", out);
    EXPECT_EQ(out, "/Function\r\n{\r\n\t/a\r\n\t{\r\n\t\t/echo x\r\n\t}\r\n}");
    // "} else {" closes one level before it is indented and opens one after it, so it lines up
    // with "/if" at one tab and the lines below get two. The empty line gets its two tabs as well,
    // and the text keeps its final CR LF.
    IndentScriptText("{\r\n/if (x)\r\n{\r\na\r\n} else {\r\n\r\nb\r\n}\r\n}\r\n", out);
    EXPECT_EQ(out, "{\r\n\t/if (x)\r\n\t{\r\n\t\ta\r\n\t} else {\r\n\t\t\r\n\t\tb\r\n\t}\r\n}\r\n");
}

TEST(ScriptFile, IndentStopsDeepeningAtTheDepthBound)
{
    // Braces that only open: by depth alone every line would take one tab more than the last.
    for (const int lines : {kMaxCallDepth + 10, 20000}) {
        // Growing without a bound, 20000 lines would need about 20000 * 20000 / 2, or 200 million
        // tabs in total. With it the last line carries exactly kMaxCallDepth of them and no line
        // carries more.
        std::string text;
        for (int i = 0; i < lines; ++i)
            text += "{\r\n";
        text += "x";
        std::string out;
        IndentScriptText(text, out);
        EXPECT_EQ(out.substr(out.rfind("\r\n") + 2), std::string(kMaxCallDepth, '\t') + "x") << lines;
        EXPECT_EQ(out.find(std::string(kMaxCallDepth + 1, '\t')), std::string::npos) << lines;
    }
}

class ScriptFileFs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The handler captures the fixture, so TearDown has to take it out again before the
        // fixture is destroyed.
        SetScriptMessageBox([this](const std::string& text) { messages.push_back(text); });
    }
    void TearDown() override { SetScriptMessageBox(nullptr); }

    QString Path(const char* name) const { return home.path() + "/" + QString::fromUtf8(name); }
    void Put(const char* name, const QByteArray& bytes) const
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray Get(const char* name) const
    {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    ScopedVeloraHome home;
    std::vector<std::string> messages;
};

TEST_F(ScriptFileFs, ReadsServiceNames)
{
    struct Case { const char* content; const char* name; };
    // A null name marks content that must be refused. The keyword matches in any case and extra
    // blanks are trimmed, but a tab after it, a blank inside the name, a brace on the header line
    // or a comment line ahead makes the read fail.
    const Case cases[] = {
        {"/Service svc\r\n{\r\n}", "svc"},
        {"/SERVICE  svc  \r\n{\r\n}", "svc"},
        {"/service MyScript\n{\n}", "MyScript"},
        {"/Service\tsvc\r\n{\r\n}", nullptr},
        {"/Service my svc\r\n{\r\n}", nullptr},
        {"/Service svc {\r\n}", nullptr},
        {"; comment\r\n/Service svc\r\n{\r\n}", nullptr},
        {"/Service\r\n{\r\n}", nullptr},
    };
    for (const Case& c : cases) {
        Put("s.vsf", c.content);
        std::string name = "stale";
        EXPECT_EQ(ReadServiceName("s.vsf", name), c.name ? TRUE : FALSE) << c.content;
        EXPECT_EQ(name, c.name ? c.name : "") << c.content;
    }
    std::string name = "stale";
    EXPECT_FALSE(ReadServiceName("missing.vsf", name));
    EXPECT_EQ(name, "");
}

TEST_F(ScriptFileFs, SplitsServiceAndGlobalFiles)
{
    std::string body, vars;
    EXPECT_TRUE(SplitServiceScript("/Service s\r\n{\r\nx\r\n}\r\n/VAR\r\n{\r\n%a 1\r\n}", body, vars));
    EXPECT_EQ(body, "x");
    EXPECT_EQ(vars, "%a 1");
    // Three blocks: the body loads, the variables do not.
    EXPECT_TRUE(SplitServiceScript("/Service s\r\n{\r\nx\r\n}\r\n/Var\r\n{\r\n%a 1\r\n}\r\n/c\r\n{\r\ny\r\n}", body, vars));
    EXPECT_EQ(body, "x");
    EXPECT_EQ(vars, "");
    EXPECT_FALSE(SplitServiceScript("/Service s\r\nno block", body, vars));

    EXPECT_TRUE(SplitGlobalScript("/Global\r\n{\r\nx\r\n}\r\n/Var\r\n{\r\n%g 1\r\n}", body, vars));
    EXPECT_EQ(body, "x");
    EXPECT_EQ(vars, "%g 1");
    // A second block other than /Var is accepted and its text dropped; the loop below shows the
    // refusals: one block, three blocks, and a first header that is not /Global.
    EXPECT_TRUE(SplitGlobalScript("/global\r\n{\r\nx\r\n}\r\n/Other\r\n{\r\ny\r\n}", body, vars));
    EXPECT_EQ(vars, "");
    for (const char* text : {"/Global\r\n{\r\nx\r\n}", "/Global\r\n{\r\nx\r\n}\r\n/Var\r\n{\r\n}\r\n/Var\r\n{\r\na\r\n}",
                             "/Service s\r\n{\r\nx\r\n}\r\n/Var\r\n{\r\n%g 1\r\n}"}) {
        EXPECT_FALSE(SplitGlobalScript(text, body, vars)) << text;
    }

    // A CR LF is added although the variables end in one, which leaves an empty line before the
    // brace. SplitsBlocks reads this form in its first case.
    EXPECT_EQ(ComposeScriptFile("/Service s", "x", "%a 1\r\n"), "/Service s\r\n{\r\nx\r\n}\r\n/Var\r\n{\r\n%a 1\r\n\r\n}");
}

TEST_F(ScriptFileFs, NamesResolveAgainstTheDataFolderAndAreSearchedFor)
{
    const QString cwd = QDir::currentPath();
    EXPECT_EQ(SetProgramDirectory(), home.str());
    ASSERT_TRUE(WriteTextFile("w.vsf", "one\r\n"));
    ASSERT_TRUE(AppendTextFile("w.vsf", "two"));
    EXPECT_EQ(Get("w.vsf"), "one\r\ntwo");
    std::string text;
    ASSERT_TRUE(ReadTextFile(home.str() + "/w.vsf", text));
    EXPECT_EQ(text, "one\r\ntwo");

    ASSERT_TRUE(QDir(home.path()).mkdir("sub"));
    Put("sub/f.txt", "in sub");
    ASSERT_TRUE(ReadTextFile("sub\\f.txt", text));
    EXPECT_EQ(text, "in sub");

    // "*" and "?" search: the first file found is read and appended to; without one the
    // named file is made.
    Put("ab.txt", "other");
    ASSERT_TRUE(ReadTextFile("a*.txt", text));
    EXPECT_EQ(text, "other");
    ASSERT_TRUE(AppendTextFile("a?.txt", "new"));
    EXPECT_EQ(Get("ab.txt"), "othernew");
    ASSERT_TRUE(AppendTextFile("z?.txt", "made"));
    EXPECT_EQ(Get("z?.txt"), "made");
    EXPECT_FALSE(ReadTextFile("q*.txt", text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(QDir::currentPath(), cwd);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ScriptFileFs, ReadingSomethingElseThanAFileFailsAtOnce)
{
    std::string text;
    ASSERT_EQ(::mkfifo(Path("pipe").toUtf8().constData(), 0600), 0);
    EXPECT_FALSE(ReadTextFile("pipe", text)); // would block forever waiting for a writer
    EXPECT_FALSE(ReadTextFile(".", text));
    EXPECT_FALSE(ReadTextFile("", text));
}

TEST_F(ScriptFileFs, FailedWriteReportsAndKeepsTheOldFile)
{
    EXPECT_FALSE(WriteTextFile("nofolder/x.vsf", "text"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], FormatString(IDS_OPEN_FAILED, {"nofolder/x.vsf"}));

    // A write that fails half-way: a child limited to 4 KiB files replaces a script with 64 KiB.
    const QByteArray old = "/Service keep\r\n{\r\n/Function\r\n{\r\n}\r\n}\r\n/Var\r\n{\r\n%a 1\r\n\r\n}";
    Put("keep.vsf", old);
    const std::string expected = FormatString(IDS_OPEN_FAILED, {"keep.vsf"});
    // The limit is set in a child because it holds for a whole process and, with the hard limit
    // lowered too, cannot be raised again without privileges.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Writing past the limit raises SIGXFSZ, which ends the process by default; with the
        // signal ignored, the write fails with an error that WriteTextFile can report.
        std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        messages.clear();
        // _exit skips destructors, so the child does not run those of its copy of the fixture
        // while the parent still needs the folder.
        const BOOL written = WriteTextFile("keep.vsf", std::string(64 * 1024, 'n'));
        ::_exit(!written && messages.size() == 1 && messages[0] == expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Get("keep.vsf"), old);
    // Hidden files are listed too, so a temporary file left behind would show.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.vsf"});
}
