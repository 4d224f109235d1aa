// The script list of a connection: adding, enabling and disabling services, loading their
// files and the common script, and writing their variables back.
#include <QFile>
#include <gtest/gtest.h>

#include "document/veloradoc.h"
#include "script/scriptfile.h"
#include "script/com/scriptobjectmap.h"
#include "script/tables/scriptpopup.h"
#include "script/tables/scripttimer.h"
#include "settings/setting.h"
#include "tests/document/testframe.h"
#include "tests/testutil.h"

namespace {

class ScriptsTest : public ::testing::Test
{
protected:
    ScriptsTest()
    {
        frame.setting = &setting;
        doc.OnNewDocument();
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = home.str() + "/" + name;
        EXPECT_TRUE(WriteTextFile(path, text));
        return path;
    }
    std::string Read(const std::string& path)
    {
        std::string text;
        ReadTextFile(path, text);
        return text;
    }
    // Reads a variable through the document's table. The marker text keeps a missing variable
    // apart from one with an empty value, and an empty service name means the common script's
    // variables.
    std::string Var(const std::string& name, const std::string& service)
    {
        std::string value;
        return doc.GetVarTable().GetVariable(name, service, value) ? value : "<unset>";
    }

    ScopedVeloraHome home;
    CSetting setting;
    CTestFrame frame;
    CVeloraDoc doc{&frame};
};

// Holds a single event line, so an event count of 1 in the tests below means that this body was
// loaded once, and 0 that it was not.
const char kBody[] = "/Event\r\n{\r\non * : JOIN : # : /set %joined $nick\r\n}";

TEST_F(ScriptsTest, AddingChecksTheHeaderAndTheName)
{
    struct Case
    {
        const char* file;
        const char* text;
        bool added;
    };
    // A name may not contain a blank, and the header must be the very first line, so even a
    // comment before it is refused. The reserved name is refused without regard to case, but only
    // at the start: with x in front it is accepted. The last case clashes with MyScript, which
    // differs only in case.
    const Case cases[] = {
        {"a.vsf", "/service MyScript\r\n{\r\n}", true},
        {"b.vsf", "/Service My Script\r\n{\r\n}", false},
        {"c.vsf", "; comment\r\n/Service C\r\n{\r\n}", false},
        {"d.vsf", "/Service _vlapi_tmp_service_1\r\n{\r\n}", false},
        {"e.vsf", "/Service x_VLAPI_TMP_SERVICE_\r\n{\r\n}", true},
        {"f.vsf", "/Service myscript\r\n{\r\n}", false}, // the service is listed already
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(doc.AddScript(Write(c.file, c.text)) != FALSE, c.added);
    }
    // The same file cannot be listed twice.
    EXPECT_FALSE(doc.AddScript(home.str() + "/a.vsf"));
    // A new script goes to the front of the list, so the one added last comes first. Each starts
    // as off, and the setting follows the document's lists at once.
    EXPECT_EQ(doc.GetScriptServices(), (CStringList{"x_VLAPI_TMP_SERVICE_", "MyScript"}));
    EXPECT_EQ(doc.GetScriptStates(), (CStringList{"off", "off"}));
    EXPECT_EQ(setting.ServiceFiles, doc.GetScriptFiles());
    EXPECT_EQ(setting.ActiveServices, (CStringList{"off", "off"}));
}

TEST_F(ScriptsTest, EnablingLoadsAndDisablingUnloads)
{
    ASSERT_TRUE(doc.AddScript(Write("s.vsf", std::string("/Service S\r\n{\r\n") + kBody + "\r\n}")));
    // Services are found without regard to case: s and S name the same one here and in the calls
    // below.
    EXPECT_TRUE(doc.EnableScript("s"));
    EXPECT_TRUE(doc.IsScriptEnabled("S"));
    EXPECT_EQ(setting.ActiveServices, (CStringList{"on"}));
    EXPECT_EQ(doc.GetEventTable().GetCount(), 1);
    EXPECT_TRUE(doc.DisableScript("S"));
    EXPECT_EQ(doc.GetEventTable().GetCount(), 0);
    EXPECT_EQ(setting.ActiveServices, (CStringList{"off"}));
    // A name that is not listed gives FALSE.
    EXPECT_FALSE(doc.EnableScript("nobody"));
    // Removing takes the file out of both the document's list and the setting's, so the two stay
    // in step.
    EXPECT_TRUE(doc.RemoveScript("s"));
    EXPECT_TRUE(setting.ServiceFiles.empty());
    EXPECT_TRUE(doc.GetScriptFiles().empty());
}

TEST_F(ScriptsTest, PopupSectionsLoadLaterLinesFirstAndUnloadingTakesPopupsAndTimers)
{
    // The file has two /PopupMain sections with another kind between them. Both end up in one
    // menu, with the text of the later section put before that of the earlier one.
    const std::string file = "/Service P\r\n{\r\n/PopupMain\r\n{\r\nFirst:/echo 1\r\n}\r\n/PopupUser\r\n{\r\n"
                             "Whois:/whois $1\r\n}\r\n/PopupMain\r\n{\r\nSecond:/echo 2\r\n}\r\n}";
    ASSERT_TRUE(doc.AddScript(Write("p.vsf", file)));
    ASSERT_TRUE(doc.EnableScript("P"));
    std::string text;
    ASSERT_NE(doc.GetPopupTable(SCRIPT_POPUP_MAIN)->FindPopup("p"), nullptr);
    doc.GetPopupTable(SCRIPT_POPUP_MAIN)->FindPopup("p")->GetText(text);
    EXPECT_EQ(text, "Second:/echo 2\r\nFirst:/echo 1\r\n");
    doc.GetPopupTable(SCRIPT_POPUP_USER)->FindPopup("p")->GetText(text);
    EXPECT_EQ(text, "Whois:/whois $1\r\n");
    ASSERT_NE(doc.GetPopupTable(SCRIPT_POPUP_CHANNEL)->FindPopup("p"), nullptr); // an empty one

    // Loading again replaces the service's popups instead of adding to them.
    ASSERT_TRUE(doc.LoadScriptFile(home.str() + "/p.vsf"));
    // Had the second load added to the first, each line would appear twice here.
    doc.GetPopupTable(SCRIPT_POPUP_MAIN)->FindPopup("p")->GetText(text);
    EXPECT_EQ(text, "Second:/echo 2\r\nFirst:/echo 1\r\n");

    CScriptTimerWnd* timers = doc.GetScriptTimerWnd();
    ASSERT_NE(timers, nullptr);
    // The timer is registered under the service P, which is how disabling that service can find
    // and remove it.
    ASSERT_TRUE(timers->SetIntervalTimer(1, 5, 1, "/echo", {"/echo", "tick"}, "P"));
    int index = -1;
    ASSERT_TRUE(timers->FindTimer(1, index, "P"));
    ASSERT_TRUE(doc.DisableScript("P"));
    EXPECT_EQ(doc.GetPopupTable(SCRIPT_POPUP_MAIN)->FindPopup("p"), nullptr);
    EXPECT_FALSE(timers->FindTimer(1, index, "P"));
}

TEST_F(ScriptsTest, VariablesAreWrittenBackAndReadAgain)
{
    // The file has a /Service, a /Var and an /Extra block. The comment inside the first one is
    // there to show that saving keeps that block's text as it stands.
    const std::string path = Write("v.vsf", std::string("/Service V\r\n{\r\n; kept\r\n") + kBody +
                                                "\r\n}\r\n/Var\r\n{\r\n%old 1\r\n}\r\n/Extra\r\n{\r\nx\r\n}");
    ASSERT_TRUE(doc.AddScript(path));
    ASSERT_TRUE(doc.EnableScript("V"));
    // Three blocks: the body loads, the variables do not.
    EXPECT_EQ(doc.GetEventTable().GetCount(), 1);
    EXPECT_EQ(Var("%old", "V"), "<unset>");
    // Braces would end or open a block in the file, so saving puts a backslash before each brace
    // and before the backslash itself, and loading takes them off again.
    doc.GetVarTable().SetVariable("%braces", "V", "{x} a\\b");
    doc.SaveScriptVariables();
    // Everything after the /Service block is replaced by a new /Var block built from the table.
    // That is why %old, which never reached the table, and /Extra are both gone.
    EXPECT_EQ(Read(path), std::string("/Service V\r\n{\r\n; kept\r\n") + kBody +
                              "\r\n}\r\n/Var\r\n{\r\n%braces \\{x\\} a\\\\b\r\n\r\n}");

    // The tables are emptied first, so the value checked below can only have come from the file.
    doc.ClearScriptTables();
    ASSERT_TRUE(doc.LoadScriptFile(path));
    EXPECT_EQ(Var("%braces", "V"), "{x} a\\b");
}

TEST_F(ScriptsTest, ADisabledScriptKeepsItsStoredVariables)
{
    const std::string stored = "/Service Off\r\n{\r\n}\r\n/Var\r\n{\r\n%keep me\r\n}";
    const std::string path = Write("off.vsf", stored);
    ASSERT_TRUE(doc.AddScript(path));
    // A variable without a service belongs to the common script and is saved to gscript.vsf, not
    // to any service's file.
    doc.GetVarTable().SetVariable("%g", "", "global");
    doc.SaveScriptVariables();
    EXPECT_EQ(Read(path), stored);
    EXPECT_EQ(Read(home.str() + "/gscript.vsf"), "/Global\r\n{\r\n\r\n}\r\n/Var\r\n{\r\n%g global\r\n\r\n}");

    // A common file in another form is left as it is.
    Write("gscript.vsf", "/Other\r\n{\r\nx\r\n}");
    doc.SaveScriptVariables();
    EXPECT_EQ(Read(home.str() + "/gscript.vsf"), "/Other\r\n{\r\nx\r\n}");
}

// A listed "on" script whose variables never reached the table (it failed to load, or the
// load stopped at one before it) keeps the /Var block stored in its file.
TEST_F(ScriptsTest, AnOnScriptThatDidNotLoadKeepsItsStoredVariables)
{
    const std::string stored = "/Service Keep\r\n{\r\n}\r\n/Var\r\n{\r\n%keep me\r\n}";
    // Three ways to have a valid header but no block after it, so the file can be listed and still
    // fails to load.
    const char* failing[] = {"/Service Bad\r\n", "/Service Bad\r\n; only a comment\r\n", "/Service Bad\r\nno blocks\r\n"};
    for (const char* bad : failing) {
        SCOPED_TRACE(bad);
        // Written once for each failing form and not between the two orders. The first order must
        // leave the file untouched, so the second starts from the stored text as well.
        const std::string keep = Write("keep.vsf", stored);
        const std::string badPath = Write("bad.vsf", bad);
        // Failing first stops the load; failing last leaves the other loaded but itself not.
        for (const CStringList& files : {CStringList{badPath, keep}, CStringList{keep, badPath}}) {
            setting.ServiceFiles = files;
            setting.ActiveServices = {"on", "on"};
            doc.ReloadScripts();
            doc.SaveScriptVariables();
            // When keep.vsf loads, its file is written anew with an empty line before the closing
            // brace. So that order is checked only for the variable, and the other for the exact
            // text.
            if (files.front() == badPath)
                EXPECT_EQ(Read(keep), stored);  // never loaded: not written at all
            else
                EXPECT_NE(Read(keep).find("/Var\r\n{\r\n%keep me\r\n"), std::string::npos) << Read(keep);
            // The failing file is not rewritten in either order.
            EXPECT_EQ(Read(badPath), bad);
        }
    }
}

TEST_F(ScriptsTest, LoadingAllRemovesTheTimersFirstAndTakesTheCommonScriptWhenItIsFirst)
{
    CScriptTimerWnd* timers = doc.GetScriptTimerWnd();
    ASSERT_NE(timers, nullptr);
    // Sets the same timer again before each load, since the load before has removed it. The count
    // of 0 afterwards then says something about that load alone.
    const auto armed = [&] { return timers->SetIntervalTimer(1, 5, 1, "/echo", {"/echo", "tick"}, ""); };

    // Without a setting nothing loads, but the old timers go.
    frame.setting = nullptr;
    ASSERT_TRUE(armed());
    EXPECT_TRUE(doc.LoadAllScripts());
    EXPECT_EQ(timers->GetTimerCount(), 0);
    frame.setting = &setting;

    Write("gscript.vsf", "/Global\r\n{\r\n/Function\r\n{\r\n/init\r\n{\r\n/set %.global yes\r\n}\r\n}\r\n}\r\n"
                         "/Var\r\n{\r\n%n 1\r\n}");
    const std::string svc = Write("s.vsf", "/Service S\r\n{\r\n/Function\r\n{\r\n/init\r\n{\r\n"
                                           "/set %.seen %.global\r\n}\r\n}\r\n}");
    // Lists of different length: FALSE, the timers gone, and a common script that comes first
    // still loads.
    setting.InitGlobal = 1;
    // One file against no states: the lists differ in length, so the service is not loaded.
    // InitGlobal is 1, so the common script has had its turn before the lists are compared.
    doc.SetScriptListsForTest({svc}, {});
    ASSERT_TRUE(armed());
    EXPECT_FALSE(doc.LoadAllScripts());
    EXPECT_EQ(timers->GetTimerCount(), 0);
    EXPECT_EQ(Var("%.global", ""), "yes");

    // The service's /init sees what the common one set only when the common script is first.
    for (int first : {1, 0}) {
        // The order 1, 0 matters. The first round leaves %.global set to yes, so the second can
        // miss it only if ReloadScripts drops the old variables before the service's /init runs.
        SCOPED_TRACE(first);
        setting.InitGlobal = first;
        setting.ServiceFiles = {svc};
        setting.ActiveServices = {"on"};
        doc.ReloadScripts();
        // With the common script first, the service copies yes into %.seen. With it last, %.global
        // has no value yet at that point, though it is set by the end in both rounds.
        EXPECT_EQ(Var("%.seen", "") == "yes", first == 1) << Var("%.seen", "");
        EXPECT_EQ(Var("%.global", ""), "yes");
    }
}

TEST_F(ScriptsTest, TheCommonScriptNeedsItsTwoBlocks)
{
    Write("gscript.vsf", "/Global\r\n{\r\n/Function\r\n{\r\n/init\r\n{\r\n/set %.started yes\r\n}\r\n}\r\n}");
    // The /Var block is missing, so the file is refused before any of it runs, and %.started stays
    // unset.
    EXPECT_FALSE(doc.LoadGlobalScript("gscript.vsf"));
    EXPECT_EQ(Var("%.started", ""), "<unset>");
    Write("gscript.vsf", "/Global\r\n{\r\n/Function\r\n{\r\n/init\r\n{\r\n/set %.started yes\r\n}\r\n}\r\n}\r\n"
                         "/Var\r\n{\r\n%count 3\r\n}");
    EXPECT_TRUE(doc.LoadGlobalScript("gscript.vsf"));
    EXPECT_EQ(Var("%.started", ""), "yes"); // /init ran as its section was read
    EXPECT_EQ(Var("%count", ""), "3");
}

TEST_F(ScriptsTest, TheCommonScriptsPopupsLoadLikeAServices)
{
    Write("gscript.vsf", "/Global\r\n{\r\n/PopupMain\r\n{\r\nAll:/echo all\r\n}\r\n/PopupUser\r\n{\r\n"
                         "Ask:/whois $1\r\n}\r\n/PopupChannel\r\n{\r\nLeave:/part $0\r\n}\r\n}\r\n/Var\r\n{\r\n}");
    ASSERT_TRUE(doc.LoadGlobalScript("gscript.vsf"));
    const struct {
        int kind;
        const char* text;
    } cases[] = {{SCRIPT_POPUP_MAIN, "All:/echo all\r\n"}, {SCRIPT_POPUP_USER, "Ask:/whois $1\r\n"},
                 {SCRIPT_POPUP_CHANNEL, "Leave:/part $0\r\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // The common script's popups are stored under an empty service name, in the same tables as
        // those of the services.
        CScriptPopupMenu* popup = doc.GetPopupTable(c.kind)->FindPopup("");
        ASSERT_NE(popup, nullptr);
        std::string text;
        popup->GetText(text);
        EXPECT_EQ(text, c.text);
    }
    // Loading it again replaces them.
    ASSERT_TRUE(doc.LoadGlobalScript("gscript.vsf"));
    std::string text;
    doc.GetPopupTable(SCRIPT_POPUP_MAIN)->FindPopup("")->GetText(text);
    EXPECT_EQ(text, "All:/echo all\r\n");
}

TEST_F(ScriptsTest, ReloadNeedsEveryListedHeader)
{
    const std::string good = Write("g.vsf", std::string("/Service G\r\n{\r\n") + kBody + "\r\n}");
    const std::string bad = Write("b.vsf", "no header\r\n{\r\n}");
    setting.ServiceFiles = {good, bad};
    setting.ActiveServices = {"on", "on"};
    doc.ReloadScripts();
    // The good script is listed first and still does not load, which shows that the headers of all
    // the files are checked before the first body is read.
    EXPECT_EQ(doc.GetEventTable().GetCount(), 0);
    setting.ServiceFiles = {good};
    setting.ActiveServices = {"on"};
    doc.ReloadScripts();
    EXPECT_EQ(doc.GetEventTable().GetCount(), 1);
    EXPECT_EQ(doc.GetScriptServices(), (CStringList{"G"}));
}

TEST_F(ScriptsTest, TypeLibraryLinesDeclareObjectsAndNameTheLinesThatFail)
{
    CStringList lines;
    struct Console : CDocView
    {
        CStringList* lines;
        void OnUpdate(const CViewHint& hint) override
        {
            // The view is told of other changes as well, so the code is checked before the hint is
            // read as a line.
            if (hint.Code() == VH_ADD_LINE)
                lines->push_back(hint.Get<VH_ADD_LINE>()->GetText());
        }
    } console;
    console.lines = &lines;
    doc.AddView(&console);
    // The first line has three fields where four are needed, the second is complete, with blanks
    // around its colons, and the third names a library file that does not exist.
    const std::string path =
        Write("t.vsf", std::string("/Service T\r\n{\r\n/LoadTypeLibrary\r\n{\r\nobj:prog:iface\r\n"
                                   "app : org.velora.Test.App : org.velora.Test.App : lib.xml\r\n"
                                   "gone:p:org.velora.Test.App:missing.xml\r\n}\r\n") +
                           kBody + "\r\n}");
    // The library is put next to the script, where the bare name lib.xml is found.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELORA_SOURCE_DIR "/tests/peers/objectpeer.xml"),
                            QString::fromStdString(home.str() + "/lib.xml")));
    // The result is TRUE although two of the lines fail: each failure is shown in the console and
    // the rest of the script goes on loading.
    EXPECT_TRUE(doc.LoadScriptFile(path));
    EXPECT_EQ(lines, (CStringList{"ERROR! in /LOADTYPELIBLARY\r\n \x81\xA8 obj:prog:iface\r\n",
                                  "ERROR! in /LOADTYPELIBLARY\r\n"}));
    ASSERT_TRUE(doc.GetObjectMaps().count("T"));
    // The object was declared as app and is found as &APP, so the lookup takes a leading & and
    // does not depend on case.
    const CInterface* app = doc.GetObjectMaps()["T"]->Lookup("&APP");
    ASSERT_NE(app, nullptr);
    EXPECT_TRUE(app->m_bDeclared);
    EXPECT_EQ(app->m_strProgId, "org.velora.Test.App");
    EXPECT_EQ(app->m_methods.count("ADD"), 1u);
    EXPECT_EQ(doc.GetObjectMaps()["T"]->Lookup("&gone"), nullptr);
    EXPECT_EQ(doc.GetEventTable().GetCount(), 1);
    // The view is a local object and the document belongs to the fixture, so it has to be taken
    // off before the function ends and its pointer goes stale.
    doc.RemoveView(&console);
}

} // namespace
