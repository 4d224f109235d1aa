// Scripts registered by automation clients: generated services and files, taken names, the
// chunked upload, the private folder of generated files, the clean-up at release, and running
// a line on a connection to a real server.
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "control/automation/vproxyscripts.h"
#include "document/veloradoc.h"
#include "irc/ircsession.h"
#include "platform/userdirs.h"
#include "script/scriptfile.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "tests/control/automation/vproxyroute.h"
#include "tests/document/testframe.h"
#include "tests/peers/ircpeers.h"
#include "tests/peers/peers.h"
#include "tests/testutil.h"

namespace {

// Drives CVProxyScripts against a real document and setting list inside a temporary home folder.
// Each test registers script text or a file at index 1 and checks the result from several sides:
// the service name handed back, the document's function table and the files on disk. Generated
// services, generated files and replacement names all draw numbers from the route's one counter,
// which starts at 0 for each test. The numbers expected here therefore depend on the order of the
// calls, and adding a registration in the middle shifts the later ones.
class AutomationScriptsTest : public ::testing::Test
{
protected:
    // Afterwards index 1 leads to "net" and, through the frame's setting, to doc. Index 2 leads to
    // nothing.
    AutomationScriptsTest()
    {
        setting = new CSetting;
        setting->Name = "net";
        list.Add(setting);
        frame.setting = setting;
        doc.OnNewDocument();
        route.docs.push_back(&doc);
    }
    std::string Read(const std::string& path)
    {
        std::string text;
        ReadTextFile(path, text);
        return text;
    }
    bool Exists(const std::string& path)
    {
        // lstat looks at a link itself and not at its target, so a planted link counts as an
        // existing file.
        struct stat st;
        return ::lstat(path.c_str(), &st) == 0;
    }
    int Mode(const std::string& path)
    {
        struct stat st;
        // Only the permission bits are kept. A missing path gives -1, which no masked mode can
        // equal.
        return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
    }
    std::string TempFile(int n) { return home.str() + "/tmp/_VLAPI_SCRIPT_FILE_" + std::to_string(n) + ".vsf"; }
    std::string Function(const std::string& key)
    {
        ScriptFunctionPtr f;
        return doc.GetFunctionTable().FindFunction(key, std::string(), f) ? "found" : "none";
    }

    // The order of these members matters: the home comes first and goes last, and each later
    // object may hold a reference to an earlier one, as scripts does to route and route to list.
    ScopedVeloraHome home;
    CSettingList list;
    CSetting* setting = nullptr;
    CTestFrame frame;
    CVeloraDoc doc{&frame};
    CTestRoute route{list};
    CVProxyScripts scripts{route};
};

// Service S with one function, found in the table under the lowered key "/s.hello".
const char kScript[] = "/Service S\r\n{\r\n/Function\r\n{\r\n/hello\r\n{\r\n/set %said 1\r\n}\r\n}\r\n}\r\n";
// A service body without its header, so that Script can put any name before it and an upload can
// send it as a part of its own.
const char kBody[] = "{\r\n/Function\r\n{\r\n/f\r\n{\r\n}\r\n}\r\n}\r\n";

std::string Script(const std::string& service)
{
    return "/Service " + service + "\r\n" + kBody;
}

TEST_F(AutomationScriptsTest, FunctionsGetGeneratedLoweredServices)
{
    std::string a, b;
    // The text has no service header, so the service gets a generated name. The two calls take the
    // numbers 0 and 1.
    ASSERT_TRUE(scripts.RegScriptFunc(1, "/f\r\n{\r\n/echo a\r\n}\r\n", a));
    ASSERT_TRUE(scripts.RegScriptFunc(1, "/g\r\n{\r\n/echo b\r\n}\r\n", b));
    EXPECT_EQ(a, "_vlapi_tmp_service_0");
    EXPECT_EQ(b, "_vlapi_tmp_service_1");
    EXPECT_EQ(Function("/_vlapi_tmp_service_0.f"), "found");
    EXPECT_EQ(doc.GetReturnValues().count(a), 1u);

    EXPECT_TRUE(scripts.DelScriptFunc(1, a));
    EXPECT_EQ(Function("/_vlapi_tmp_service_0.f"), "none");
    EXPECT_EQ(Function("/_vlapi_tmp_service_1.g"), "found");
    // Deleting the function leaves the return value entry of its service in place.
    EXPECT_EQ(doc.GetReturnValues().count(a), 1u);

    std::string none;
    EXPECT_FALSE(scripts.RegScriptFunc(1, "", none));
    // With the connection gone, both registering and deleting are refused, even for b, which is
    // still registered.
    route.connected = false;
    EXPECT_FALSE(scripts.RegScriptFunc(1, "/h\r\n{\r\n}\r\n", none));
    EXPECT_FALSE(scripts.DelScriptFunc(1, b));
    EXPECT_TRUE(none.empty());
}

TEST_F(AutomationScriptsTest, ScriptTextBecomesAPrivateFileAndATakenNameIsChanged)
{
    std::string first, second;
    ASSERT_TRUE(scripts.RegScript(1, kScript, first, FALSE));
    EXPECT_EQ(first, "S");
    // Folder and file are open to their owner alone.
    EXPECT_EQ(Mode(home.str() + "/tmp"), 0700);
    EXPECT_EQ(Mode(TempFile(0)), 0600);
    EXPECT_TRUE(doc.IsScriptEnabled("S"));
    EXPECT_EQ(Function("/s.hello"), "found");

    ASSERT_TRUE(scripts.RegScript(1, kScript, second, FALSE));
    // Counter: 0 the first file, 1 the second, 2 the new name.
    EXPECT_EQ(second, "S_2");
    // The new name is written into the file's header as well. The 15 characters compared are 12
    // for "/Service S_2", 2 for the line break and 1 for the brace.
    EXPECT_EQ(Read(TempFile(1)).substr(0, 15), "/Service S_2\r\n{");
    EXPECT_TRUE(doc.IsScriptEnabled("S_2"));

    std::string file;
    // The lookup ignores case, and the file it gives leads back to the name in its registered
    // spelling.
    EXPECT_TRUE(scripts.GetScriptFile(1, "s_2", file));
    std::string service;
    EXPECT_TRUE(scripts.GetServiceName(1, file, service));
    EXPECT_EQ(service, "S_2");
    EXPECT_TRUE(scripts.ChkServiceName(1, "s"));
    EXPECT_FALSE(scripts.ChkServiceName(1, ""));

    // Without a header nothing is loaded; the file stays.
    std::string none;
    EXPECT_FALSE(scripts.RegScript(1, "no header\r\n", none, FALSE));
    EXPECT_TRUE(Exists(TempFile(3)));

    // Kept scripts go to the data folder's own folder.
    std::string kept;
    ASSERT_TRUE(scripts.RegScript(1, Script("K"), kept, TRUE));
    // The number is 4 because the refused text above used up 3; "K" was free and needed no number
    // for a new name.
    EXPECT_TRUE(Exists(home.str() + "/ScriptTmp/_VLAPI_SCRIPT_FILE_4.vsf"));

    EXPECT_TRUE(scripts.DelScript(1, "S"));
    EXPECT_FALSE(scripts.ChkServiceName(1, "S"));
    EXPECT_EQ(Function("/s.hello"), "none");
    // DelScript unloads the service but leaves its file on disk. Removing files is the work of
    // RemoveTempScripts.
    EXPECT_TRUE(Exists(TempFile(0)));
}

TEST_F(AutomationScriptsTest, ChunkedUploads)
{
    struct Step
    {
        // Parts count from 1; part 0 of 0 stands for a whole script in one call.
        long part;
        long count;
        const char* text;
        bool ok;
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        const char* service;  // registered at the end, null: none
    };
    const std::string whole = Script("U");
    // Part numbers may jump ahead, as from 1 to 3, but may not repeat, and the count must stay the
    // same. The script is registered when the last part arrives. Part 1 starts over and drops what
    // was collected, which is why "junk" does not spoil the last case.
    const Case cases[] = {
        {"three parts", {{1, 3, "/Service U\r\n", true}, {2, 3, "{\r\n/Function\r\n{\r\n", true}, {3, 3, "/u\r\n{\r\n}\r\n}\r\n}\r\n", true}}, "U"},
        {"a skipped part", {{1, 3, "/Service U\r\n{\r\n/Function\r\n{\r\n", true}, {3, 3, "/u\r\n{\r\n}\r\n}\r\n}\r\n", true}}, "U"},
        {"another count", {{1, 3, "/Service U\r\n", true}, {2, 2, "{\r\n}\r\n", false}}, nullptr},
        {"a part again", {{1, 3, "/Service U\r\n", true}, {2, 3, "{", true}, {2, 3, "}", false}}, nullptr},
        {"a continuation first", {{2, 3, "/Service U\r\n{\r\n}\r\n", false}}, nullptr},
        {"one call", {{0, 0, whole.c_str(), true}}, "U"},
        {"a negative count", {{1, -1, "/Service U\r\n{\r\n}\r\n", false}}, nullptr},
        {"a new start", {{1, 2, "junk", true}, {1, 2, "/Service U\r\n", true}, {2, 2, kBody, true}}, "U"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each case keeps a half-finished upload from reaching the next one. The
        // route, and with it the counter, is shared.
        CVProxyScripts s(route);
        std::string service;
        for (const Step& step : c.steps)
            EXPECT_EQ(s.RegScriptEx(1, step.part, step.count, step.text, service, FALSE) != FALSE, step.ok)
                << step.part << "/" << step.count;
        EXPECT_EQ(service, c.service ? c.service : "");
        EXPECT_EQ(doc.IsScriptEnabled("U") != FALSE, c.service != nullptr);
        // Without this the name "U" would still be taken, and the next case would get a numbered
        // name instead.
        s.RemoveTempScripts();
        EXPECT_FALSE(doc.IsScriptEnabled("U"));
    }
    std::string service;
    route.connected = false;
    EXPECT_FALSE(scripts.RegScriptEx(1, 0, 0, kScript, service, FALSE));
}

TEST_F(AutomationScriptsTest, PlantedLinksAreNeverFollowed)
{
    const std::string victim = home.str() + "/victim.txt";
    ASSERT_TRUE(WriteTextFile(victim, "mine"));
    ASSERT_TRUE(MakeUserFolder(home.str() + "/tmp"));
    // The link sits on the name that counter value 0 produces, so registration has to move on to
    // file 1.
    ASSERT_EQ(::symlink(victim.c_str(), TempFile(0).c_str()), 0);
    std::string service;
    ASSERT_TRUE(scripts.RegScript(1, kScript, service, FALSE));
    EXPECT_EQ(Read(victim), "mine");
    EXPECT_EQ(Read(TempFile(1)), kScript);
    scripts.RemoveTempScripts();
    EXPECT_EQ(Read(victim), "mine");
    // The clean-up takes away file 1, which the object wrote, and leaves the link it only stepped
    // over.
    EXPECT_TRUE(Exists(TempFile(0)));
    EXPECT_FALSE(Exists(TempFile(1)));

    // The folder itself replaced by a link to someone else's: nothing is written there.
    const std::string elsewhere = home.str() + "/elsewhere";
    ASSERT_TRUE(MakeUserFolder(elsewhere));
    // rmdir works on an empty folder only. File 1 is already gone, so the link is the last entry
    // to remove.
    ASSERT_EQ(::unlink(TempFile(0).c_str()), 0);
    ASSERT_EQ(::rmdir((home.str() + "/tmp").c_str()), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), (home.str() + "/tmp").c_str()), 0);
    EXPECT_FALSE(scripts.RegScript(1, kScript, service, FALSE));
    EXPECT_TRUE(QDir(QString::fromStdString(elsewhere)).isEmpty());
}

TEST_F(AutomationScriptsTest, ReleaseRemovesOnlyWhatTheObjectMade)
{
    // A file of the user's own that carries the generated form of name.
    const std::string own = home.str() + "/_VLAPI_SCRIPT_FILE_mine.vsf";
    ASSERT_TRUE(WriteTextFile(own, Script("Mine")));
    std::string a, b, c;
    ASSERT_TRUE(scripts.RegScriptFile(1, own, a, 0));
    ASSERT_TRUE(scripts.RegScript(1, Script("T"), b, FALSE));
    ASSERT_TRUE(scripts.RegScript(1, Script("Kept"), c, TRUE));
    // These are the two scripts that the clean-up below unregisters, "Mine" and "T"; the kept one
    // is not counted.
    EXPECT_EQ(scripts.GetTempScriptFiles().size(), 2u);

    scripts.RemoveTempScripts();
    EXPECT_FALSE(scripts.ChkServiceName(1, "Mine"));
    EXPECT_FALSE(scripts.ChkServiceName(1, "T"));
    EXPECT_TRUE(scripts.ChkServiceName(1, "Kept"));
    // The user's file is dropped from the registered scripts but stays on disk.
    EXPECT_TRUE(Exists(own));
    EXPECT_FALSE(Exists(TempFile(0)));
    // Registering the user's own file used no number, so "T" got 0 and "Kept" got 1.
    EXPECT_TRUE(Exists(home.str() + "/ScriptTmp/_VLAPI_SCRIPT_FILE_1.vsf"));
    EXPECT_TRUE(scripts.GetTempScriptFiles().empty());

    // A registered file that is listed already, or missing, is refused.
    EXPECT_FALSE(scripts.RegScriptFile(1, "nosuch.vsf", a, 0));
    std::string keptFile;
    ASSERT_TRUE(scripts.GetScriptFile(1, "Kept", keptFile));
    EXPECT_FALSE(scripts.RegScriptFile(1, keptFile, a, 0));
}

TEST_F(AutomationScriptsTest, ATakenNameRewritesTheRegisteredFile)
{
    std::string first, second;
    // Takes the name "R" and counter value 0, which leaves 1 for the replacement name below.
    ASSERT_TRUE(scripts.RegScript(1, Script("R"), first, TRUE));
    const std::string file = home.str() + "/r.vsf";
    ASSERT_TRUE(WriteTextFile(file, Script("R")));
    // The bare file name is looked up in the home folder. Since "R" is taken, the header in that
    // very file is changed to "R_1" while the body stays as it was.
    ASSERT_TRUE(scripts.RegScriptFile(1, "r.vsf", second, 1));
    EXPECT_EQ(second, "R_1");
    EXPECT_EQ(Read(file), Script("R_1"));
    EXPECT_TRUE(doc.IsScriptEnabled("R_1"));
}

TEST_F(AutomationScriptsTest, LinesRunOnTheConnection)
{
    REQUIRE_PROGRAM("ngircd", "ngircd");
    CNgircdPeer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    CLineIrcClient other(server.Port(), "other");
    ASSERT_TRUE(other.WaitRegistered());
    // The second client has to be in the channel first, or it would see neither the join nor the
    // message of "runner".
    other.SendLine("JOIN #auto");
    ASSERT_NE(other.WaitForLine("JOIN"), "");
    setting->EventSwitch.bCONNECTUseFloodProtection = 0;
    ASSERT_EQ(doc.ConnectServer("127.0.0.1", server.Port(), "runner", "user", "Real", ""), 0);
    // An IRC server refuses JOIN until the client is registered, so the lines below have to wait
    // for this.
    ASSERT_TRUE(PumpUntil([&] { return doc.GetSession()->IsRegistered() != FALSE; }, 10000));

    // A successful call empties the result and a refused one leaves it alone; the starting text
    // tells the two apart.
    std::string result = "untouched";
    EXPECT_TRUE(scripts.ExecScript(1, "/join #auto", result));
    EXPECT_NE(other.WaitForLine("runner"), "");
    EXPECT_TRUE(scripts.ExecScript(1, "/privmsg #auto hello there", result));
    EXPECT_NE(other.WaitForLine("hello there"), "");
    EXPECT_EQ(result, "");

    struct Case
    {
        const char* line;
        bool connected;
        bool ok;
    };
    // The last two cases run the same line, so the connection alone decides between them.
    const Case cases[] = {{"", true, false}, {"/set %x 1", false, false}, {"/set %x 1", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        route.connected = c.connected;
        std::string r = "untouched";
        EXPECT_EQ(scripts.ExecScript(1, c.line, r) != FALSE, c.ok);
        EXPECT_EQ(r, c.ok ? "" : "untouched");
    }
    // There is no second setting, and this form has only its returned text to answer with.
    EXPECT_EQ(scripts.ExecScriptEx(2, "/set %x 1"), "");
}

} // namespace
