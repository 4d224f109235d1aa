// The window, display, sound and program commands: what each asks of the document and its
// frame, their statuses, and the programs and openers they start (real processes that write
// the arguments they were given).
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/sjis.h"
#include "tests/script/recordinghost.h"

namespace {

// Records the frame calls of the window and sound commands; the sound sink stands in for the
// audio device.
class CWindowHost : public CRecordingHost
{
public:
    void EchoToTarget(const std::string& t, const std::string& x) override { Note("echo " + t + "|" + x); }
    // Unlike the other frame calls this one reports whether there was an input line to fill, so
    // its answer follows hasFrame.
    bool SetInputText(const std::string& t) override
    {
        Note("input " + t);
        return hasFrame;
    }
    void IconifyFrame() override { Note("iconify"); }
    void RestoreFrame() override { Note("restore"); }
    void ActivateFrame() override { Note("activate"); }
    void StartFlashingAlways() override { Note("flash"); }
    void StopFlashing() override { Note("noflash"); }
    void SetBackgroundPicture(int where, const std::string& c, const std::string& f) override
    {
        Note("back " + std::to_string(where) + " " + c + "|" + f);
    }
    int SetUserIcon(const std::string& n, const std::string& f) override { return Note("usericon " + n + "|" + f); }
    int SetChannelIcon(const std::string& c, const std::string& f) override
    {
        return Note("chanicon " + c + "|" + f);
    }
    int ResetUserIcon(const std::string& n) override { return Note("resetusericon " + n); }
    int ResetChannelIcon(const std::string& c) override { return Note("resetchanicon " + c); }
    void PlaySoundFile(const std::string& f) override { Note("sound " + f); }

    // Joins the logged calls with "; " and empties the log, so each reading covers what happened
    // since the one before. Reading twice gives an empty text the second time.
    std::string Notes()
    {
        std::string s;
        for (const std::string& n : notes)
            s += (s.empty() ? "" : "; ") + n;
        notes.clear();
        return s;
    }
    std::vector<std::string> notes;

private:
    // Returns 1 so that the icon overrides can log the call and report success in one expression.
    int Note(const std::string& what)
    {
        notes.push_back(what);
        return 1;
    }
};

class WindowCommandTest : public ::testing::Test
{
protected:
    // With this mask the short name %c stands for #c:*.jp in the tables below.
    WindowCommandTest() { host.setting.DefaultMask = "*.jp"; }
    // "~" in an expected text stands for the data folder.
    // "~" stands for the data folder, "^" for the folder it is in.
    std::string InHome(std::string text) const
    {
        // The search starts again from the front after each replacement, so the loop ends only if
        // the folder's own path contains no "~". The loop for "^" below relies on the same.
        for (std::size_t at; (at = text.find('~')) != std::string::npos;)
            text.replace(at, 1, home.str());
        // Cuts the path at its last slash: a data folder /tmp/x gives /tmp.
        const std::string up = home.str().substr(0, home.str().rfind('/'));
        for (std::size_t at; (at = text.find('^')) != std::string::npos;)
            text.replace(at, 1, up);
        return text;
    }
    // Declared before the host, so the folder is in place when the host is built and is still
    // there when the host is destroyed.
    ScopedVeloraHome home;
    CWindowHost host;
};

TEST_F(WindowCommandTest, WhatEachCommandAsksOfTheFrame)
{
    // The number after "back" names the target: 0 without a letter, 1 for m, 2 for s, and 3 for m
    // with a channel. /resetback ends in the same call with an empty file name. File names are
    // resolved against the data folder and backslashes become slashes, so a\..\ding.wav ends up as
    // ~/ding.wav.
    const struct {
        const char* line;
        int status;
        const char* notes;
        // The state of the frame before the line runs. /icon on an iconic frame and /nicon on a
        // normal one have nothing to do: they answer 256 and make no call.
        bool iconic;
    } cases[] = {
        {"/appendchan #c two words", 257, "", false},
        {"/appendchan #c \"two words\"", 256, "echo #c|two words\r\n", false},
        {"/appendchan #c", 257, "", false},
        {"/append some", 256, "input some", false},
        {"/append a b", 257, "", false},
        {"/icon", 256, "iconify", false},
        {"/icon", 256, "", true},
        {"/icon x", 257, "", false},
        {"/nicon", 256, "restore", true},
        {"/nicon", 256, "", false},
        {"/active", 256, "activate", false},
        {"/active now", 257, "", false},
        {"/startflash whatever it says", 256, "flash", false},
        {"/stopflash", 256, "noflash", false},
        {"/setback pic.bmp", 256, "back 0 |~/pic.bmp", false},
        {"/setback M pic.bmp", 256, "back 1 |~/pic.bmp", false},
        {"/setback s pic.bmp", 256, "back 2 |~/pic.bmp", false},
        {"/setback m %c pic.bmp", 256, "back 3 #c:*.jp|~/pic.bmp", false},
        {"/setback x pic.bmp", 257, "", false},
        {"/setback s #c pic.bmp", 257, "", false},
        {"/setback m #c pic.bmp more", 257, "", false},
        {"/setback", 257, "", false},
        {"/resetback", 256, "back 0 |", false},
        {"/resetback m", 256, "back 1 |", false},
        {"/resetback S", 256, "back 2 |", false},
        {"/resetback m #c", 256, "back 3 #c|", false},
        {"/resetback q", 257, "", false},
        {"/setusericon bob face.ico", 256, "usericon bob|~/face.ico", false},
        {"/setusericon bob face.ICO", 257, "", false}, // the pattern respects case
        {"/setusericon bob", 257, "", false},
        {"/setchannelicon %c chan.ico", 256, "chanicon #c:*.jp|~/chan.ico", false},
        {"/resetusericon bob", 256, "resetusericon bob", false},
        {"/resetusericon", 257, "", false},
        {"/resetchannelicon %c", 256, "resetchanicon %c", false}, // passed as written
        {"/splay ding.wav", 256, "sound ~/ding.wav", false},
        {"/splay /abs/ding.wav", 256, "sound /abs/ding.wav", false},
        {"/splay a\\..\\ding.wav", 256, "sound ~/ding.wav", false},
        // ".." goes up from the data folder as written: an absolute name may name any file.
        {"/splay ..\\ding.wav", 256, "sound ^/ding.wav", false},
        {"/splay a/../../ding.wav", 256, "sound ^/ding.wav", false},
        {"/setback ../pic.bmp", 256, "back 0 |^/pic.bmp", false},
        {"/setusericon bob ../face.ico", 256, "usericon bob|^/face.ico", false},
        {"/splay ''", 256, "", false},
        {"/splay", 257, "", false},
        {"/splay a.wav b.wav", 257, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        host.iconic = c.iconic;
        EXPECT_EQ(host.Run(c.line), c.status);
        // Notes() has to be read in every row, also where nothing is expected, because it clears
        // the log for the next one.
        EXPECT_EQ(host.Notes(), InHome(c.notes));
    }
}

TEST_F(WindowCommandTest, EchoPrintsTheRestOfTheLineOnTheConsole)
{
    // The text after the word is printed with its double blank intact. When the last line runs the
    // nick is still empty, so $me leaves nothing and an empty line is printed, the second of the
    // two expected below.
    for (const char* line : {"/echo hello  there", "/ECHO hello  there", "/echo", "/echo $me"})
        EXPECT_EQ(host.Run(line), 256) << line;
    host.setting.Nick = "nick";
    host.Run("/echo $me");
    EXPECT_EQ(host.console,
              (std::vector<std::string>{"hello  there\r\n", "hello  there\r\n", "\r\n", "\r\n", "nick\r\n"}));
}

TEST_F(WindowCommandTest, WithoutAFrameTheFrameCommandsDoNothing)
{
    host.hasFrame = false;
    // The missing frame shows in two ways: the commands for the window itself answer 256 as if
    // done, while those for pictures and icons answer 257.
    const struct {
        const char* line;
        int status;
    } cases[] = {
        {"/icon", 256},        {"/nicon", 256},          {"/active", 256},           {"/startflash", 256},
        {"/stopflash", 256},   {"/setback a.bmp", 257},  {"/resetback", 257},        {"/setusericon b a.ico", 257},
        {"/resetusericon b", 257}, {"/resetchannelicon #c", 257},
    };
    // Gives /nicon a frame state it would normally restore, so its silence is due to the missing
    // frame.
    host.iconic = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(host.Run(c.line), c.status);
        EXPECT_EQ(host.Notes(), "");
    }
}

// A program (or the desktop's opener) that writes each argument it was given, NUL-terminated.
class CArgvRecorder
{
public:
    // Writes a small shell script under the given name. The name matters where the program is
    // found through PATH, as with the opener.
    explicit CArgvRecorder(const QString& name) : m_path(m_dir.filePath(name))
    {
        QFile f(m_path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray out = Out().toUtf8();
        // The script fills a temporary file and renames it at the end. Args() waits just for the
        // final name to appear, so without the rename it could read a half-written list. The NUL
        // after each argument keeps blanks, quotes and line ends inside an argument apart from the
        // gaps between arguments.
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"" + out + ".tmp\"\nmv \"" + out + ".tmp\" \"" + out + "\"\n");
        f.close();
        // Without the execute permission the system would refuse to start the script.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    std::string Program() const { return LocalPathToSjis(m_path.toStdString()); }
    QString Folder() const { return m_dir.path(); }
    QString Out() const { return m_dir.filePath(QStringLiteral("argv")); }
    // The arguments, once the program has written them; "(none)" when it never ran.
    CStringArray Args() const
    {
        if (!PumpUntil([&] { return QFile::exists(Out()); }, 10000))
            return {"(none)"};
        QFile f(Out());
        f.open(QIODevice::ReadOnly);
        CStringArray args;
        // Each argument ends in a NUL, so splitting yields one empty piece too many: two arguments
        // give three pieces. A run without arguments leaves an empty file, which splits into a
        // single empty piece and ends as an empty list.
        for (const QByteArray& a : f.readAll().split('\0'))
            args.push_back(a.toStdString());
        args.pop_back(); // after the last NUL
        // Removed so that the next call waits for its own run and does not read this result again.
        QFile::remove(Out());
        return args;
    }

private:
    // Must stay ahead of m_path, which is initialised from it. The folder is deleted along with
    // the recorder, taking the script and its output with it.
    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(WindowCommandTest, RunStartsTheProgramWithItsArgumentsAndNoShell)
{
    REQUIRE_PROGRAM("/bin/sh", "dash");
    CArgvRecorder program(QStringLiteral("argv-writer"));
    const std::string p = program.Program();
    // A peer's text in a variable: its quotes group it, and nothing in it is run.
    host.vars.SetGlobal("%msg", "\"a;b $(x) `y`\"");
    host.vars.SetGlobal("%plain", "it's; $(rm -rf x) `id` | cat");
    // The value of %plain has no double quotes and is split at its blanks into seven arguments.
    // The apostrophe in "it's;" groups nothing, and the pipe and the backquotes arrive as ordinary
    // characters.
    const struct {
        std::string line;
        CStringArray args;
    } cases[] = {
        {"/run " + p + " %msg", {"a;b $(x) `y`"}},
        {"/run " + p + " %plain", {"it's;", "$(rm", "-rf", "x)", "`id`", "|", "cat"}},
        {"/run " + p + " one two", {"one", "two"}},
        {"/run " + p, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The status does not tell how the program fared, since a missing program answers 256 as
        // well; the recorded arguments are the evidence that it ran.
        EXPECT_EQ(host.Run(c.line), 256);
        EXPECT_EQ(program.Args(), c.args);
    }
    // Nothing to start, and a program that is not there: done all the same.
    EXPECT_EQ(host.Run("/run"), 256);
    EXPECT_EQ(host.Run("/run /nonexistent/program x"), 256);
}

TEST_F(WindowCommandTest, ShellExecHandsTheTargetToTheOpenerAsOneArgument)
{
    REQUIRE_PROGRAM("/bin/sh", "dash");
    // Hides the fixture's member of the same name; the expected path in the last row is built from
    // this inner folder.
    ScopedVeloraHome home;
    CArgvRecorder opener(QStringLiteral("xdg-open"));
    const QByteArray oldPath = qgetenv("PATH");
    // The recorder's folder goes in front of the search path, so its xdg-open is found before one
    // that is installed. The old path stays behind it because the script itself needs mv.
    qputenv("PATH", opener.Folder().toUtf8() + ":" + oldPath);
    host.vars.SetGlobal("%url", "http://example.org/a b;`id`?q=1&r=2");
    // The words after the command are joined with single blanks into one target, which is why the
    // double blank in the second row shrinks to one.
    const struct {
        const char* line;
        CStringArray args;
    } cases[] = {
        {"/shellexec %url", {"http://example.org/a b;`id`?q=1&r=2"}},
        {"/shellexec http://example.org/x  y", {"http://example.org/x y"}},
        // A file: resolved in the data folder, so it can never pass for an option.
        {"/shellexec -rf.txt", {home.str() + "/-rf.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(host.Run(c.line), 256);
        EXPECT_EQ(opener.Args(), c.args);
    }
    // The variable belongs to the whole process and would otherwise affect later tests. A failed
    // EXPECT does not leave the function, so this line is reached after a failed row too.
    qputenv("PATH", oldPath);
}

} // namespace
