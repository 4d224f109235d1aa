// A document closed while one of its own script lines shows an input box: the box is a nested
// loop, as the frame's are, and the document is deleted inside it (as another program's
// execute deletes a frame). The handler that raised the line returns without touching the
// document again (the sanitizer sees every use after the deletion), and the box ends at once.
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "document/veloradoc.h"
#include "irc/ircevent.h"
#include "platform/nestedloop.h"
#include "script/scriptfile.h"
#include "settings/setting.h"
#include "tests/document/testframe.h"
#include "tests/testutil.h"

namespace {

// The frame outlives its document here: the box deletes the document the frame shows.
class CClosingFrame : public CTestFrame
{
public:
    // Plays the user's input box for $ask and keeps its record in the frame, which is still there
    // once the document is gone. It returns false and leaves the output string as it was.
    bool AskScriptText(const std::string&, const std::string&, bool, std::string&) override
    {
        ++boxes;
        // The deletion is queued before the wait begins, because WaitFor does not return until its
        // loop ends. It therefore runs inside that loop, with the document's own handler still on
        // the stack below.
        QTimer::singleShot(1, [this] { doc.reset(); });
        box = NestedLoop::WaitFor(20000);
        return false;
    }
    // Owned by the frame so that the timer can destroy it with reset(). A null pointer afterwards
    // is the proof that the deletion took place.
    std::unique_ptr<CVeloraDoc> doc;
    int boxes = 0;
    CLoopResult box;
};

class DocGoneInABox : public ::testing::Test
{
protected:
    DocGoneInABox()
    {
        setting.Name = "net";
        frame.setting = &setting;
    }
    CVeloraDoc& Make(const std::string& events)
    {
        frame.doc = std::make_unique<CVeloraDoc>(&frame);
        frame.doc->OnNewDocument();
        frame.doc->GetEventTable().ParseEventBlock(events, "svc");
        return *frame.doc;
    }
    void ExpectClosedInTheBox()
    {
        EXPECT_EQ(frame.doc, nullptr);
        // Exactly one box: had a second script line run after the deletion, it would have asked
        // again and made this 2.
        EXPECT_EQ(frame.boxes, 1);
        EXPECT_TRUE(frame.box.cut);
    }

    // Members are destroyed in reverse order, so the frame and any document it still owns go
    // first, while the setting and the home folder still exist.
    ScopedVeloraHome home;
    CSetting setting;
    CClosingFrame frame;
};

TEST_F(DocGoneInABox, AnEventHandlerReturnsWithoutItsOwnHandling)
{
    struct Case
    {
        const char* what;
        const char* events;
        // Each raise builds its event on its own stack, so the event outlives the document and
        // only uses of the document itself can go wrong.
        std::function<void(CVeloraDoc&, CSetting&)> raise;
    };
    const Case cases[] = {
        {"JOIN", "on * : JOIN : # : %a = $ask(x)",
         [](CVeloraDoc& d, CSetting& s) {
             CIrcJoinEvent e("bob", "b@h", 0, 0, "#a", "#a");
             d.OnJoin(&e, &s);
         }},
        {"TEXT", "on * : TEXT : * : # : %a = $ask(x)",
         [](CVeloraDoc& d, CSetting& s) {
             CIrcMessageEvent e("bob", "b@h", 0, "#a", "#a", "hi", 1);
             d.OnMessage(&e, &s);
         }},
        {"NICK", "on * : NICK : %a = $ask(x)",
         [](CVeloraDoc& d, CSetting& s) {
             CIrcNickEvent e("b@h", "bob", "rob");
             d.OnNickChange(&e, &s);
         }},
        {"QUIT", "on * : QUIT : %a = $ask(x)",
         [](CVeloraDoc& d, CSetting& s) {
             CIrcQuitEvent e("bob", "b@h", "bye");
             d.OnQuit(&e, &s);
         }},
        {"KICK", "on * : KICK : # : %a = $ask(x)",
         [](CVeloraDoc& d, CSetting& s) {
             CIrcKickEvent e("bob", "b@h", "carol", "#a", "#a", "out");
             d.OnKick(&e, &s);
         }},
        {"TOPIC", "on * : TOPIC : # : %a = $ask(x)",
         [](CVeloraDoc& d, CSetting&) {
             CIrcTopicEvent e("bob", "b@h", "#a", "#a", "new");
             d.OnTopic(&e);
         }},
        {"INVITE", "on * : INVITE : # : %a = $ask(x)",
         [](CVeloraDoc& d, CSetting& s) {
             CIrcInviteEvent e("bob", "b@h", "#a", "#a");
             d.OnInvite(&e, &s);
         }},
        {"PART of the current window", "on * : PART : # : %a = $ask(x)",
         [](CVeloraDoc& d, CSetting& s) {
             CIrcPartEvent e("bob", "b@h", "#a", "#a", "", 0);
             d.OnPart(&e, &s);
         }},
        {"CHANGECHANNEL of a window opened by a join", "on * : CHANGECHANNEL : %a = $ask(x)",
         [](CVeloraDoc& d, CSetting& s) {
             // A join with an empty nick opens a window, as the one for #a below does. Here #b is
             // new, so the current window changes from #a to #b and CHANGECHANNEL is raised from
             // inside OnJoin.
             CIrcJoinEvent e("", "", 0, 0, "#b", "#b");
             d.OnJoin(&e, &s);
         }},
        {"a run of several lines", "on * : JOIN : # : %a = $ask(x)\r\non * : JOIN : # : %b = $ask(y)",
         [](CVeloraDoc& d, CSetting& s) {
             CIrcJoinEvent e("bob", "b@h", 0, 0, "#a", "#a");
             d.OnJoin(&e, &s);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One frame serves the whole table, so the count starts again for each case. The document
        // is made anew, as the case before deleted it.
        frame.boxes = 0;
        CVeloraDoc& doc = Make(std::string());
        // The window the events name, current, opened before any handler is there.
        CIrcJoinEvent open("", "", 0, 0, "#a", "#a");
        doc.OnJoin(&open, &setting);
        ASSERT_EQ(doc.GetCurrentChannelName(), "#a");
        // The handlers come after the window is open. With the CHANGECHANNEL line already in the
        // table, opening #a could show the box too early and delete the document during the setup.
        doc.GetEventTable().ParseEventBlock(c.events, "svc");
        // From here on the reference doc dangles, so the checks read only the frame.
        c.raise(doc, setting);
        ExpectClosedInTheBox();
    }
}

TEST_F(DocGoneInABox, TheServersNickQuestionLeavesTheSessionAlone)
{
    CVeloraDoc& doc = Make(std::string());
    // 432 is the IRC reply for a nick the server does not accept. The document then asks for
    // another one, and the box count shows that this question also goes through AskScriptText.
    CIrcErrorEvent bad(432, "b@d", "", "Erroneous nickname");
    doc.OnServerError(&bad);
    ExpectClosedInTheBox();
}

TEST_F(DocGoneInABox, AScriptWhoseInitClosesTheDocumentIsNotSwitchedOn)
{
    CVeloraDoc& doc = Make(std::string());
    const std::string path = home.str() + "/s.vsf";
    ASSERT_TRUE(WriteTextFile(path, "/Service S\r\n{\r\n/Function\r\n{\r\n/init\r\n{\r\n%a = $ask(x)\r\n}\r\n}\r\n"
                                    "/Event\r\n{\r\non * : JOIN : # : /set %joined $nick\r\n}\r\n}"));
    ASSERT_TRUE(doc.AddScript(path));
    // Enabling loads the file, and loading runs /init, whose $ask deletes the document.
    // EnableScript has to come back with FALSE without recording the service as on.
    EXPECT_FALSE(doc.EnableScript("S"));
    ExpectClosedInTheBox();
    // The setting keeps the service off.
    EXPECT_EQ(setting.ActiveServices, CStringList{"off"});
}

TEST_F(DocGoneInABox, ListedLinesEndAtTheOneThatClosedTheDocument)
{
    CVeloraDoc& doc = Make(std::string());
    CStringList lines{"%a = $ask(x)", "%b = $ask(y)"}, services{"svc", "svc"};
    // The result is 1 although only the first line ran, as the single box shows. Both lists belong
    // to the caller, so they can still be emptied and read after the deletion.
    EXPECT_EQ(doc.ExecuteCommandLists(lines, services), 1);
    ExpectClosedInTheBox();
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(services.empty());
}

} // namespace
