// Script popup menus: the services' item lines, the popup tables and the menus built from a
// window's own text and the services' lines.
#include <gtest/gtest.h>

#include "tests/script/recordinghost.h"

namespace {

// A built level as text: "label#id=command" items, "-" separators, "label{...}" submenus,
// joined by "|"; items of a service carry "@service".
std::string Render(const CUserPopupSubmenu* level)
{
    if (!level)
        return "<none>";
    std::string out;
    for (const CUserPopupItem* item : level->entries) {
        if (!out.empty())
            out += "|";
        if (item->IsSeparator())
            out += "-";
        else if (item->IsSubmenu())
            out += item->label + "{" + Render(item->submenu.get()) + "}";
        else
            out += item->label + "#" + std::to_string(item->id) + "=" + item->command +
                   (item->service.empty() ? "" : "@" + item->service);
    }
    return out;
}

TEST(ScriptPopupMenu, LineOperations)
{
    CScriptPopupMenu menu;
    EXPECT_FALSE(menu.SetItems(""));
    EXPECT_TRUE(menu.SetItems("  a:/a \r\n\r\n b:/b\r\n"));
    EXPECT_FALSE(menu.AddTail("x\r\ny"));
    EXPECT_FALSE(menu.AddHead("x\ny"));
    EXPECT_FALSE(menu.AddHead(""));
    EXPECT_TRUE(menu.AddTail(" c:/c "));
    EXPECT_TRUE(menu.AddHead("z:/z"));
    std::string text;
    menu.GetText(text);
    EXPECT_EQ(text, "z:/z\r\na:/a\r\nb:/b\r\nc:/c\r\n");

    const struct {
        const char* op;
        int n;
        const char* after;
    } cases[] = {
        {"set", 5, "z a b c"},  {"set", 0, "z a b c"},  {"set", 2, "z X b c"},   {"insert", 4, "z X b c X"},
        {"insert", 0, "z X b c X"}, {"insert", 1, "z X X b c X"}, {"remove", 9, "z X X b c X"},
        {"remove", 1, "X X b c X"}, {"head", 0, "X b c X"},   {"tail", 0, "X b c"},
    };
    for (const auto& c : cases) {
        const std::string op = c.op;
        if (op == "set")
            menu.SetAt(c.n, "X");
        else if (op == "insert")
            menu.InsertAfter(c.n, "X");
        else if (op == "remove")
            menu.RemoveAt(c.n);
        else if (op == "head")
            menu.RemoveHead();
        else
            menu.RemoveTail();
        std::string shown;
        for (int i = 1; i <= menu.GetCount(); ++i) {
            std::string line;
            menu.GetAt(i, line);
            shown += (i > 1 ? " " : "") + line.substr(0, 1);
        }
        EXPECT_EQ(shown, c.after) << c.op << " " << c.n;
    }
    std::string line = "kept";
    menu.GetAt(0, line);
    EXPECT_EQ(line, "");

    CScriptPopupMenu empty;
    empty.SetAt(3, "one");
    empty.RemoveAll();
    empty.InsertAfter(7, "two");
    empty.RemoveHead();
    empty.RemoveTail();
    EXPECT_EQ(empty.GetCount(), 0);
    empty.SetAt(3, "one");
    EXPECT_EQ(empty.GetCount(), 1);
}

TEST(ScriptPopupTable, ServicesAndOrder)
{
    CScriptPopupTable table;
    EXPECT_TRUE(table.AddPopup("Svc", "a:/a"));
    EXPECT_FALSE(table.AddPopup("SVC", "b:/b")); // one popup per service
    EXPECT_TRUE(table.AddPopup("other", ""));
    ASSERT_NE(table.FindPopup("svc"), nullptr);
    EXPECT_EQ(table.FindPopup("svc")->GetCount(), 1);
    EXPECT_EQ(table.GetServiceOrder(), (CStringList{"Svc", "other"}));

    CStringArray lines, services;
    EXPECT_TRUE(table.BuildMenuText(lines, services));
    EXPECT_EQ(lines, (CStringArray{"-", "Svc", ".a:/a"})); // the empty one adds nothing
    EXPECT_EQ(services, (CStringArray{"Svc", "Svc", "Svc"}));

    // a later section of the same kind comes first
    EXPECT_FALSE(table.AddSection("nobody", "x:/x"));
    EXPECT_TRUE(table.AddSection("svc", "b1:/b\r\nb2:/b"));
    EXPECT_TRUE(table.AddSection("svc", ""));
    std::string text;
    table.FindPopup("svc")->GetText(text);
    EXPECT_EQ(text, "b1:/b\r\nb2:/b\r\na:/a\r\n");

    EXPECT_TRUE(table.RemovePopup("sVc"));
    EXPECT_FALSE(table.RemovePopup("svc"));
    EXPECT_EQ(table.GetServiceOrder(), CStringList{"other"});
    table.RemoveAll();
    EXPECT_EQ(table.FindPopup("other"), nullptr);
    EXPECT_TRUE(table.GetServiceOrder().empty());

    EXPECT_EQ(BuildSubmenuText(" x:/x \r\n.y:/y", " T "), "\r\n-\r\nT\r\n.x:/x\r\n..y:/y\r\n");
    EXPECT_EQ(BuildSubmenuText("x:/x", "  "), "");
}

class PopupBuild : public ::testing::Test
{
protected:
    CRecordingHost host;
    CScriptPopupTable& table = host.popups[SCRIPT_POPUP_MAIN];
    CUserPopupMenu menu;
};

TEST_F(PopupBuild, Trees)
{
    host.vars.SetVariable("%greet", "", "Hello");
    host.vars.SetVariable("%mine", "svc", "Own");
    const struct {
        const char* own;
        std::vector<std::pair<const char*, const char*>> services;
        const char* tree;
    } cases[] = {
        // the own item, then the service's in a submenu after a separator
        {"a:/cmd1", {{"svc", "b:/x"}}, "a#1=/cmd1|-|svc{b#2=/x@svc}"},
        {"top\r\n.x:/x\r\n..deep:/d\r\n.y:/y\r\nz:/z", {}, "top{x:/x{deep#1=/d}|y#2=/y}|z#3=/z"},
        {"a:/a\r\n-\r\nb:/b", {}, "a#1=/a|-|b#2=/b"},
        // a head keeps its ":" in the label; a line two levels down is dropped
        {"h:/cmd\r\n.c:/c", {}, "h:/cmd{c#1=/c}"},
        {"a:/a\r\n..b:/b\r\nc:/c", {}, "a#1=/a|c#2=/c"},
        {"junk\r\na:/a", {}, "a#1=/a"},
        {"junk", {}, ""},
        // the command is everything after the first ":"
        {"go:/join #a:b", {}, "go#1=/join #a:b"},
        // labels are evaluated for their own service
        {"%greet:/g", {{"svc", "%mine:/m"}, {"empty", ""}, {"two", "sub\r\n.%greet:/t"}},
         "Hello#1=/g|-|svc{Own#2=/m@svc}|-|two{sub{Hello#3=/t@two}}"},
        // lines of the services never reach a level above their submenu
        {"a:/a", {{"svc", "b:/b"}, {"x", "c:/c"}}, "a#1=/a|-|svc{b#2=/b@svc}|-|x{c#3=/c@x}"},
    };
    for (const auto& c : cases) {
        table.RemoveAll();
        for (const auto& [service, text] : c.services)
            table.AddPopup(service, text);
        menu.Build(c.own, &table, &host);
        EXPECT_EQ(Render(menu.GetRootMenu()), c.tree) << c.own;
    }
}

TEST_F(PopupBuild, NestingIsBounded)
{
    std::string own, expected;
    for (int depth = 0; depth < kMaxPopupDepth + 50; ++depth)
        own += std::string(static_cast<std::size_t>(depth), '.') + "l" + std::to_string(depth) + ":/x\r\n";
    own += "last:/last";
    menu.Build(own, nullptr, &host);
    int levels = 0;
    const CUserPopupSubmenu* level = menu.GetRootMenu();
    while (level && !level->entries.empty() && level->entries[0]->IsSubmenu()) {
        ++levels;
        level = level->entries[0]->submenu.get();
    }
    EXPECT_EQ(levels, kMaxPopupDepth - 1);
    ASSERT_NE(menu.FindCommand(1), nullptr);
    EXPECT_EQ(*menu.FindCommand(1), "/x"); // the deepest kept line
    EXPECT_EQ(*menu.FindCommand(2), "/last");
    EXPECT_EQ(menu.FindCommand(3), nullptr);
}

TEST_F(PopupBuild, IdsAndLookUps)
{
    table.AddPopup("svc", "s:/s");
    EXPECT_EQ(menu.GetRootMenu(), nullptr);
    EXPECT_EQ(menu.FindCommand(1), nullptr);

    menu.Build("a:/a\r\nb:/b", &table, &host);
    ASSERT_NE(menu.FindCommand(3), nullptr);
    EXPECT_EQ(*menu.FindCommand(3), "/s");
    std::string service;
    EXPECT_TRUE(menu.GetItemService(3, service));
    EXPECT_EQ(service, "svc");
    EXPECT_TRUE(menu.GetItemService(1, service));
    EXPECT_EQ(service, "");
    EXPECT_FALSE(menu.GetItemService(4, service));
    EXPECT_FALSE(menu.GetItemService(0, service));
    EXPECT_EQ(menu.FindCommand(0), nullptr); // submenu heads and separators have no id

    // an empty own text keeps the last build; a new build counts from 1 again
    menu.Build("", &table, &host);
    EXPECT_EQ(*menu.FindCommand(2), "/b");
    menu.Build("c:/c", &table, &host);
    EXPECT_EQ(*menu.FindCommand(1), "/c");
    EXPECT_EQ(*menu.FindCommand(2), "/s");
    EXPECT_EQ(menu.FindCommand(3), nullptr);

    menu.Reset();
    EXPECT_EQ(menu.GetRootMenu(), nullptr);
    EXPECT_EQ(menu.FindCommand(1), nullptr);
}

TEST_F(PopupBuild, ALabelThatBuildsTheSameMenuAgain)
{
    // $-forms of a label run script functions; one that rebuilds the menu it is part of is
    // refused rather than pulling the levels from under the build.
    struct CRebuildingHost : CRecordingHost
    {
        CUserPopupMenu* menu = nullptr;
        int EvaluateText(const std::string& text, std::string& expanded, CRawTokens& raw, CTokenValues& values,
                         const std::string& service) override
        {
            if (menu)
                menu->Build("inner:/inner", nullptr, this);
            return CRecordingHost::EvaluateText(text, expanded, raw, values, service);
        }
    } rebuilding;
    rebuilding.menu = &menu;
    menu.Build("a:/a\r\nb:/b", nullptr, &rebuilding);
    EXPECT_EQ(Render(menu.GetRootMenu()), "a#1=/a|b#2=/b");
}

TEST_F(PopupBuild, TrackHandsBackTheChoice)
{
    menu.Build("a:/a", &table, &host);
    CPopupChoice choice;
    EXPECT_FALSE(menu.Track(10, 10, nullptr, choice)); // the host shows nothing
    host.track = [](const CUserPopupMenu& m, int x, int y, void*, CPopupChoice& c) {
        c.id = 1;
        c.command = *m.FindCommand(1);
        return x == 10 && y == 20 ? TRUE : FALSE;
    };
    EXPECT_TRUE(menu.Track(10, 20, nullptr, choice));
    EXPECT_EQ(choice.command, "/a");
}

} // namespace
