// The service, window and sound commands run by a document: services of two loaded scripts
// deleted, switched and reloaded from a running script; lines shown in the frame's text windows
// and the input line; sounds handed to the frame; typed passwords kept out of the INPUT event
// and the input history.
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include "document/channel.h"
#include "document/veloradoc.h"
#include "irc/ircuser.h"
#include "platform/sjis.h"
#include "script/scriptfile.h"
#include "settings/setting.h"
#include "tests/app/apptestutil.h"
#include "tests/document/hintrecorder.h"
#include "tests/document/testframe.h"
#include "tests/testutil.h"
#include "ui/views/channeltext.h"
#include "ui/views/cmdview.h"
#include "ui/views/othertext.h"
#include "ui/views/otherview.h"
#include "ui/frame/veloraview.h"

namespace {

// The frame's sound sink and flashing, recorded.
class CSoundFrame : public CTestFrame
{
public:
    // Keeps the path as the document hands it over, after the name was resolved, and plays
    // nothing.
    void PlaySoundFile(const std::string& file) override { sounds.push_back(file); }
    void StartFlashingAlways() override { ++flashes; }
    std::vector<std::string> sounds;
    int flashes = 0;
};

// Runs service commands from scripts that are themselves loaded as services. In A, each function
// that acts on a service has an /echo after the command, so the console shows whether the run went
// on or stopped there. B holds the function and the event handler whose coming and going is
// checked.
class ServiceCommandsTest : public ::testing::Test
{
protected:
    ServiceCommandsTest()
    {
        frame.setting = &setting;
        doc.OnNewDocument();
        Load("a.vsf", "A", "/killb\r\n{\r\n/delservice b\r\n/echo after b\r\n}\r\n"
                           "/killself\r\n{\r\n/delservice a\r\n/echo not shown\r\n}\r\n"
                           "/renew\r\n{\r\n/updateservice a\r\n/echo not shown\r\n}");
        Load("b.vsf", "B", "/hello\r\n{\r\n/echo hello from b\r\n}");
    }
    // Writes a script file with one service, wraps the given functions in it and switches it on.
    // Every such file also gets one JOIN handler, so the event table's count equals the number of
    // these services in force. A failed assertion leaves only this helper, not the constructor
    // that calls it.
    void Load(const std::string& file, const std::string& service, const std::string& functions)
    {
        const std::string path = home.str() + "/" + file;
        ASSERT_TRUE(WriteTextFile(path, "/Service " + service + "\r\n{\r\n/Function\r\n{\r\n" + functions +
                                            "\r\n}\r\n/Event\r\n{\r\non * : JOIN : # : /echo join\r\n}\r\n}"));
        ASSERT_TRUE(doc.AddScript(path));
        ASSERT_TRUE(doc.EnableScript(service));
    }
    // Returns the lines added since the last call and then forgets all hints, so each check sees
    // only what came after the one before. It does not sort by channel: a line for another window
    // would be in the result too.
    std::vector<std::string> Console()
    {
        std::vector<std::string> lines;
        for (const RecordedHint& h : views.hints)
            if (h.code == VH_ADD_LINE && h.line)
                lines.push_back(h.line->text);
        views.hints.clear();
        return lines;
    }
    // Walks two parallel lists, in which the nth state belongs to the nth service. Each pair ends
    // in a space, as in "B=on A=on ", and with no services the result is empty.
    std::string States() const
    {
        std::string s;
        auto state = doc.GetScriptStates().begin();
        for (const std::string& name : doc.GetScriptServices())
            s += name + "=" + *state++ + " ";
        return s;
    }
    bool HasFunction(const std::string& name, const std::string& service)
    {
        ScriptFunctionPtr f;
        return doc.GetFunctionTable().FindFunction(name, service, f);
    }

    ScopedVeloraHome home;
    CSetting setting;
    CSoundFrame frame;
    CVeloraDoc doc{&frame};
    CHintRecorder views{&doc};
};

TEST_F(ServiceCommandsTest, ServicesAreDeletedSwitchedAndReloaded)
{
    // B was loaded second and yet comes first: a newly added service goes to the front.
    ASSERT_EQ(States(), "B=on A=on ");
    EXPECT_EQ(doc.GetEventTable().GetCount(), 2);

    // Another service goes and the script goes on.
    EXPECT_EQ(doc.ExecuteLine("/a.killb"), 256);
    EXPECT_EQ(States(), "A=on ");
    EXPECT_EQ(setting.ServiceFiles.size(), 1u);
    EXPECT_FALSE(HasFunction("/hello", "B"));
    EXPECT_EQ(doc.GetEventTable().GetCount(), 1);
    EXPECT_EQ(Console(), (std::vector<std::string>{"after b\r\n"}));

    // A service that is not listed: nothing at all.
    for (const char* line : {"/updateservice b", "/nactivateservice nobody", "/delservice"})
        doc.ExecuteLine(line);
    EXPECT_EQ(States(), "A=on ");

    // Its own service: the run ends without a report once the tables are gone.
    EXPECT_EQ(doc.ExecuteLine("/a.killself"), 318);
    EXPECT_EQ(States(), "");
    EXPECT_FALSE(HasFunction("/killself", "A"));
    EXPECT_TRUE(Console().empty());
}

TEST_F(ServiceCommandsTest, SwitchingOffAndOnAndUpdatingReadsTheFileAgain)
{
    // The service is called B in its file, so the small letter shows that names match whatever
    // their case.
    EXPECT_EQ(doc.ExecuteLine("/nactivateservice b"), 256);
    EXPECT_EQ(States(), "B=off A=on ");
    // A service switched off stays in the list, but its functions can no longer be found.
    EXPECT_FALSE(HasFunction("/hello", "B"));
    // The saved states keep the order of the service list, B before A.
    EXPECT_EQ(setting.ActiveServices, (CStringList{"off", "on"}));
    EXPECT_EQ(doc.ExecuteLine("/activateservice B"), 256);
    EXPECT_EQ(States(), "B=on A=on ");
    doc.ExecuteLine("/b.hello");
    EXPECT_EQ(Console(), (std::vector<std::string>{"hello from b\r\n"}));

    // The new file has no event section, which is why the event count falls from 2 to 1 after the
    // update.
    ASSERT_TRUE(WriteTextFile(home.str() + "/b.vsf",
                              "/Service B\r\n{\r\n/Function\r\n{\r\n/hello\r\n{\r\n/echo changed\r\n}\r\n}\r\n}"));
    EXPECT_EQ(doc.ExecuteLine("/updateservice b"), 256);
    doc.ExecuteLine("/b.hello");
    EXPECT_EQ(Console(), (std::vector<std::string>{"changed\r\n"}));
    EXPECT_EQ(doc.GetEventTable().GetCount(), 1); // B's handler went with the old file

    // Updating its own service ends the running script; the service is back, loaded anew.
    EXPECT_EQ(doc.ExecuteLine("/a.renew"), 318);
    EXPECT_EQ(States(), "B=on A=on ");
    EXPECT_TRUE(HasFunction("/renew", "A"));
    EXPECT_TRUE(Console().empty());
}

TEST_F(ServiceCommandsTest, SoundsAndFlashingGoToTheFrame)
{
    EXPECT_EQ(doc.ExecuteLine("/splay ding.wav"), 256);
    // An empty name is accepted but hands no sound to the frame, so the list below holds one entry
    // for two commands.
    EXPECT_EQ(doc.ExecuteLine("/splay ''"), 256);
    EXPECT_EQ(doc.ExecuteLine("/startflash"), 256);
    // A bare file name is looked up in the home folder, so the frame gets the full path.
    EXPECT_EQ(frame.sounds, (std::vector<std::string>{home.str() + "/ding.wav"}));
    EXPECT_EQ(frame.flashes, 1);
}

// The frame of a running program: its text windows and its input line.
class FrameCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The setting is added and filled before the program starts, so that the first frame comes
        // up with it.
        CSetting* s = app.AddSetting("net", false);
        s->MaxHistory = 30;
        s->DefaultMask = "*.jp";
        ASSERT_TRUE(app.InitInstance({QStringLiteral("-nowizard")}));
        ASSERT_FALSE(app.m_frameList.empty());
        frame = app.m_frameList.front();
        frame->resize(640, 480);
        frame->show();
        view = frame->m_pCmdView;
        doc = frame->GetActiveDocument();
    }
    // Reads what a channel's text window holds. The buffer has one byte more than the text for the
    // closing null, and is then cut to the length that was really copied. A channel without a
    // window gives a marker, so a comparison fails with a readable reason.
    std::string Text(const CChannel* c) const
    {
        CChannelText* w = view->GetTextWindow(c);
        if (!w)
            return "(no window)";
        std::string text(static_cast<std::size_t>(w->OnGetTextLength()) + 1, '\0');
        text.resize(static_cast<std::size_t>(w->OnGetText(text.data(), static_cast<int>(text.size()))));
        return text;
    }
    // Enters the line as a user would, key by key and then Return, so it takes the input line's
    // own path and not a direct ExecuteLine call. The Shift_JIS text is converted first, as Qt
    // types Unicode.
    void Type(const std::string& line)
    {
        view->GetInputEdit()->setFocus();
        QTest::keyClicks(view->GetInputEdit(), SjisToQString(line));
        QTest::keyClick(view->GetInputEdit(), Qt::Key_Return);
    }

    ScopedVeloraHome home;
    CTestApp app;
    CVeloraView* frame = nullptr;
    CCmdView* view = nullptr;
    CVeloraDoc* doc = nullptr;
};

TEST_F(FrameCommandsTest, LinesShowInTheTextWindowsAndTheInputLine)
{
    CChannel* console = doc->GetConsoleChannel();
    CChannel* channel = doc->OpenChannelWindow("#c:*.jp", "#c:*.jp", TRUE);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(doc->ExecuteLine("/echo  hello there"), 256);
    EXPECT_NE(Text(console).find("hello there"), std::string::npos);
    // The short form %c reaches the window opened as #c:*.jp, the mask being the setting's default
    // one.
    EXPECT_EQ(doc->ExecuteLine("/appendchan %c \"to the channel\""), 256);
    EXPECT_NE(Text(channel).find("to the channel"), std::string::npos);
    EXPECT_EQ(Text(console).find("to the channel"), std::string::npos);
    // The four bytes are two Shift_JIS characters; the input line has to show them as Unicode.
    EXPECT_EQ(doc->ExecuteLine("/append \x93\xFA\x96\x7B"), 256);
    EXPECT_EQ(view->GetInputEdit()->text(), QStringLiteral("日本"));
}

// The INPUT event gets the line with its password masked; the history, which only the input
// line reads back, keeps it as typed, so a recalled line sends what was sent.
TEST_F(FrameCommandsTest, TypedPasswordsNeverReachTheInputEventButRecallAsTyped)
{
    doc->SetCurrentChannel(doc->OpenChannelWindow("#a", "#a", TRUE));
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"/setenv password hunter2", "/setenv password ********"},
        {"/server 127.0.0.1 1 me user real hunter2", "/server 127.0.0.1 1 me user real ********"},
        {"/setenv port 6668", "/setenv port 6668"},
    };
    // The third case is the control: /setenv with a name other than password must come through
    // unmasked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Type(c.typed);
        std::string msg;
        // The INPUT event leaves its line in $msg, so the variable shows what a script would have
        // been given.
        doc->GetVarTable().GetGlobal("$msg", msg);
        EXPECT_EQ(msg, c.kept);
        ASSERT_FALSE(view->GetHistory().empty());
        // The newest line is at the front of the history.
        EXPECT_EQ(view->GetHistory().front(), c.typed);
    }
    // The command itself saw the password.
    EXPECT_EQ(doc->GetSettings()->Password, "hunter2");
}

TEST_F(FrameCommandsTest, BackgroundPicturesGoToTheWindowsTheFormNames)
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(home.path() + QStringLiteral("/pic.bmp"), "BMP"));
    CChannel* a = doc->OpenChannelWindow("#a:*.jp", "#a:*.jp", TRUE);
    CChannel* b = doc->OpenChannelWindow("#b", "#b", TRUE);
    CRichVelora& sub = frame->m_pOtherView->GetText();
    // Spells the current state with one letter for each window that has a picture, in the fixed
    // order a, b, s, where s is the sub window. With none set it is empty.
    auto shown = [&] {
        return std::string(view->GetTextWindow(a)->HasBackgroundImage() ? "a" : "") +
               (view->GetTextWindow(b)->HasBackgroundImage() ? "b" : "") + (sub.HasBackgroundImage() ? "s" : "");
    };
    // Each step starts from the state the one before left. The m form with a channel touches that
    // window only, without one all channel windows; s means the sub window, and no form means
    // everything. From "as", /resetback m #a:*.jp leaves "s", and /setback m pic.bmp then gives
    // "abs". The unknown channel #none changes nothing.
    const struct {
        const char* line;
        const char* shown;
    } steps[] = {
        {"/setback m %a pic.bmp", "a"}, {"/setback s pic.bmp", "as"},    {"/resetback m #a:*.jp", "s"},
        {"/setback m pic.bmp", "abs"},  {"/resetback s", "ab"},          {"/setback m #none pic.bmp", "ab"},
        {"/resetback", ""},             {"/setback pic.bmp", "abs"},     {"/resetback m", "s"},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(doc->ExecuteLine(step.line), 256) << step.line;
        EXPECT_EQ(shown(), step.shown) << step.line;
    }
}

TEST_F(FrameCommandsTest, UserAndChannelIconsAreSetAndReset)
{
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // Qt writes the ICO format through a plugin, so the test needs it before there is any icon to
    // set.
    REQUIRE_INSTALLED(picture.save(home.path() + QStringLiteral("/face.ico"), "ICO"), "the ICO image plugin",
                      "qt6-image-formats-plugins");
    CChannel* a = doc->OpenChannelWindow("#a:*.jp", "#a:*.jp", TRUE);
    doc->SetCurrentChannel(a);
    // The user has to be in the map first, as the commands below look bob up by name. The pointer
    // fetched next is read again after each command.
    doc->GetUserMap().AddUserChannel("bob", a);
    const CIrcUser* bob = doc->GetUserMap().Lookup("bob");
    ASSERT_NE(bob, nullptr);

    EXPECT_EQ(doc->ExecuteLine("/setusericon bob face.ico"), 256);
    EXPECT_EQ(bob->GetIconPath(), home.str() + "/face.ico");
    EXPECT_GT(bob->GetIconIndex(), 0);
    EXPECT_EQ(doc->ExecuteLine("/resetusericon bob"), 256);
    // A reset stores "-" as the path, not an empty string, and puts the index back to 0, so an
    // index above 0 means an icon of the user's own.
    EXPECT_EQ(bob->GetIconPath(), "-");
    EXPECT_EQ(bob->GetIconIndex(), 0);

    EXPECT_EQ(doc->ExecuteLine("/setchannelicon %a face.ico"), 256);
    EXPECT_EQ(a->GetIconPath(), home.str() + "/face.ico");
    // Set by the short name and reset by the full one: both forms reach the same channel.
    EXPECT_EQ(doc->ExecuteLine("/resetchannelicon #a:*.jp"), 256);
    EXPECT_EQ(a->GetIconPath(), "-");
    // A file that is no icon changes nothing.
    EXPECT_EQ(doc->ExecuteLine("/setusericon bob none.ico"), 256);
    EXPECT_EQ(bob->GetIconPath(), "-");
}

} // namespace
