// A document that goes while a line of it shows a dialog: the dialog is a nested loop, as the
// frame's are, and the document is deleted inside it (as another program's execute or a lost
// link deletes a frame). The dialog ends at once, the line ends with 257, and nothing of the
// document is touched again (the sanitizer sees every use after the deletion).
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

#include "platform/nestedloop.h"
#include "script/tables/scriptevent.h"
#include "script/tables/scriptpopup.h"
#include "tests/script/recordinghost.h"

namespace {

class CGoingHost;

// What outlives the host: the owner the deletion empties, and how the dialog's loop ended.
struct CGoing
{
    std::unique_ptr<CGoingHost> host;
    int dialogs = 0;
    CLoopResult dialog;
};

class CGoingHost : public CRecordingHost
{
public:
    explicit CGoingHost(CGoing& going) : m_going(going) {}

    bool AskText(const std::string&, const std::string&, bool, std::string&) override
    {
        Dialog();
        return false;
    }
    std::string ScriptMsgBox(const std::string&, int) override
    {
        Dialog();
        return "cancel";
    }
    std::string ScriptFileDlg(const std::string&) override
    {
        Dialog();
        return "cancel";
    }
    std::string ScriptDirDlg() override
    {
        Dialog();
        return "cancel";
    }

    CScriptEventTable events{this};

private:
    // The host goes from a timer with a time, which the loop delivers; after that only the
    // outliving record is used.
    void Dialog()
    {
        CGoing& going = m_going;
        ++going.dialogs;
        QTimer::singleShot(1, [&going] { going.host.reset(); });
        going.dialog = NestedLoop::WaitFor(20000);
    }
    CGoing& m_going;
};

class HostGoneInADialog : public ::testing::Test
{
protected:
    CGoingHost& Make()
    {
        going.host = std::make_unique<CGoingHost>(going);
        return *going.host;
    }
    // The dialog ran once and its loop was cut when the document went.
    void ExpectCutOnce()
    {
        EXPECT_EQ(going.host, nullptr);
        EXPECT_EQ(going.dialogs, 1);
        EXPECT_TRUE(going.dialog.cut);
        EXPECT_EQ(going.dialog.gone & kLoopDocument, unsigned(kLoopDocument));
    }
    CGoing going;
};

TEST_F(HostGoneInADialog, TheLineEndsWithAnErrorWhereverTheDialogIs)
{
    struct Case
    {
        const char* what;
        const char* line;
    };
    const Case cases[] = {
        {"an input box", "%a = $ask(name)"},
        {"a message box", "%a = $msgbox(sure,2)"},
        {"a file dialog", "%a = $filedlg(pick)"},
        {"a folder dialog", "%a = $dirdlg"},
        {"a command's argument", "/echo #here $ask(name)"},
        {"the result an automation call reads", "/comresult $ask(name)"},
        {"an /if condition", "/if ($ask(name) == x) { /echo #here yes }"},
        {"a function's line, with lines after it", "/f"},
        {"a script function's $result", "%a = $g()"},
        {"a /foreach block", "/h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        going = CGoing();
        CGoingHost& host = Make();
        host.Define("/f", "%a = $ask(x)\r\n/echo #here after");
        host.Define("/g", "%b = $ask(x)\r\n/return 1");
        host.Define("/h", "/foreach k v list\r\n{\r\n%c = $ask(x)\r\n}\r\n/echo #here after");
        host.arrays.SetElements("", "@list", {}, {"one", "two"});
        // Only the status is read of the call into the host that went.
        EXPECT_EQ(host.Run(c.line), SCRIPT_ERROR);
        ExpectCutOnce();
    }
}

TEST_F(HostGoneInADialog, AnExpansionEndsWithAnError)
{
    CGoingHost& host = Make();
    int status = 0;
    host.Expand("$ask(a) $ask(b)", std::string(), {}, &status);
    EXPECT_EQ(status, SCRIPT_ERROR);
    ExpectCutOnce();
}

TEST_F(HostGoneInADialog, AnEventWalkStopsAtTheFieldWhoseDialogClosedTheDocument)
{
    CGoingHost& host = Make();
    host.events.ParseEventBlock("on $ask(x) : JOIN : # : /echo one\r\non * : JOIN : # : /echo two", "svc");
    CStringList services, commands;
    EXPECT_FALSE(host.events.FireEvent("JOIN", {}, services, commands, "", "#a"));
    EXPECT_TRUE(commands.empty());
    ExpectCutOnce();
}

TEST_F(HostGoneInADialog, AnAccessWalkFindsNoGroup)
{
    CGoingHost& host = Make();
    host.access.ParseAccessBlock("/group friends\r\n{\r\n$ask(x)\r\n}\r\n/group all\r\n{\r\n*!*@*\r\n}", "svc");
    CStringList groups;
    EXPECT_FALSE(host.access.FindUserGroups("nick", "user@host", groups));
    EXPECT_TRUE(groups.empty());
    ExpectCutOnce();
}

TEST_F(HostGoneInADialog, APopupBuildKeepsTheItemsMadeBeforeTheLabel)
{
    CUserPopupMenu menu;
    menu.Build("first:/one\r\n$ask(x):/two\r\nthird:/three", nullptr, &Make());
    ExpectCutOnce();
    ASSERT_NE(menu.GetRootMenu(), nullptr);
    ASSERT_EQ(menu.GetRootMenu()->entries.size(), 1u);
    EXPECT_EQ(menu.GetRootMenu()->entries.front()->label, "first");
    // Built again without a document, its labels are taken as written.
    menu.Build("$x:/x", nullptr, nullptr);
    EXPECT_EQ(menu.GetRootMenu()->entries.front()->label, "$x");
}

// The window that owns the menu goes during a label's dialog: the build ends without touching it.
TEST(PopupOwnerGone, TheBuildEndsWithoutTouchingTheMenu)
{
    CRecordingHost host;
    auto menu = std::make_unique<CUserPopupMenu>();
    CLoopResult dialog;
    host.ask = [&](std::string&) {
        QTimer::singleShot(1, [&] { menu.reset(); });
        dialog = NestedLoop::WaitFor(20000);
        return false;
    };
    menu->Build("$ask(x):/one\r\nsecond:/two", nullptr, &host);
    EXPECT_EQ(menu, nullptr);
    EXPECT_TRUE(dialog.cut);
    EXPECT_EQ(host.asked.size(), 1u);
}

} // namespace
