/*
 * Exercises the function table, the lines, labels and blocks of a single function, and the call
 * stack. ParseFunctionBlock stores functions under a service and a name, both without regard to
 * case, and queues the service for each "/init" it meets. FindFunction hands out shared pointers,
 * which is what lets a function outlive its removal while something still holds it.
 */
#include "script/tables/scriptfunction.h"

#include <gtest/gtest.h>

namespace {

std::string Body(const CScriptFunctionTable& table, const std::string& name, const std::string& service)
{
    ScriptFunctionPtr f;
    return table.FindFunction(name, service, f) ? f->body : "<none>";
}

} // namespace

TEST(ScriptFunction, FirstDefinitionWins)
{
    CScriptFunctionTable table;
    EXPECT_TRUE(table.ParseFunctionBlock("/Foo\r\n{\r\n  /echo first  \r\n\r\n/echo two\r\n}\r\n/foo\r\n{\r\n/echo second\r\n}", "Svc"));
    EXPECT_TRUE(table.ParseFunctionBlock("/FOO\r\n{\r\n/echo third\r\n}", "svc"));
    // Three definitions that differ just in case leave one entry, though both parse calls reported
    // success.
    EXPECT_EQ(table.GetCount(), 1);
    ScriptFunctionPtr f;
    ASSERT_TRUE(table.FindFunction("/foo", "SVC", f));
    // The stored name has the service placed between the slash and the function's own name.
    EXPECT_EQ(f->name, "/svc.foo");
    EXPECT_EQ(f->service, "svc");
    // Lines are trimmed, blank ones dropped, and the last one ends in a line break too.
    EXPECT_EQ(f->body, "/echo first\r\n/echo two\r\n");
    EXPECT_FALSE(table.ParseFunctionBlock("", "svc"));

    // A dotted name defines nothing in a service, and the other service's key in the global script.
    table.ParseFunctionBlock("/a.b\r\n{\r\n/echo g\r\n}", "svc");
    EXPECT_EQ(Body(table, "/a.b", ""), "<none>");
    table.ParseFunctionBlock("/a.b\r\n{\r\n/echo g\r\n}", "");
    EXPECT_EQ(Body(table, "/a.b", "svc"), "/echo g\r\n");
    EXPECT_EQ(Body(table, "/b", "a"), "/echo g\r\n");
}

TEST(ScriptFunction, FindFunctionMakesOneLookupPerScope)
{
    CScriptFunctionTable table;
    table.ParseFunctionBlock("/x\r\n{\r\nsvc\r\n}", "svc");
    table.ParseFunctionBlock("/x\r\n{\r\nother\r\n}\r\n/y\r\n{\r\nother y\r\n}", "other");
    table.ParseFunctionBlock("/x\r\n{\r\nglobal\r\n}\r\n/g\r\n{\r\nglobal g\r\n}", "");
    struct Case { const char* name; const char* service; const char* body; };
    // Unlike access groups, a bare name stays within its own service. A dot right after the slash
    // selects the global scope, and "/other.x" another service.
    const Case cases[] = {
        {"/x", "svc", "svc\r\n"},
        {"/X", "SVC", "svc\r\n"},
        {"/g", "svc", "<none>"},      // no fall-back to the global function
        {"/.x", "svc", "global\r\n"},
        {"/.g", "svc", "global g\r\n"},
        {"/other.x", "svc", "other\r\n"},
        {"/other.y", "", "other y\r\n"},
        {"/x", "", "global\r\n"},
        {"/y", "", "<none>"},
        {"/", "svc", "<none>"},
        {"/.", "svc", "<none>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Body(table, c.name, c.service), c.body) << c.name << " in " << c.service;
}

TEST(ScriptFunction, InitQueueAndRemoval)
{
    CScriptFunctionTable table;
    table.ParseFunctionBlock("/init\r\n{\r\na\r\n}\r\n/INIT\r\n{\r\nb\r\n}\r\n/f\r\n{\r\nc\r\n}", "Svc");
    // The queue records blocks met, not functions stored: the second "/init" is dropped as a
    // duplicate but still queues "svc".
    EXPECT_EQ(table.GetInitQueue(), (CStringList{"svc", "svc"}));
    table.ClearInitQueue();
    table.ParseFunctionBlock("/init\r\n{\r\nglobal\r\n}", "");
    EXPECT_EQ(table.GetInitCount(), 1);

    EXPECT_TRUE(table.HasService("SVC"));
    // The global "/init" loaded above does not make the empty name a service.
    EXPECT_FALSE(table.HasService(""));
    // The name is given without its slash; spaces and case do not matter.
    EXPECT_TRUE(table.RemoveFunction(" F ", "svc"));
    EXPECT_FALSE(table.RemoveFunction("f", "svc"));
    ScriptFunctionPtr running;
    ASSERT_TRUE(table.FindFunction("/init", "svc", running));
    EXPECT_FALSE(table.RemoveService(""));
    EXPECT_TRUE(table.RemoveService("svc"));
    EXPECT_FALSE(table.HasService("svc"));
    EXPECT_EQ(Body(table, "/init", ""), "global\r\n");
    // A function removed while it runs stays whole for its run.
    EXPECT_EQ(running->body, "a\r\n");
    table.RemoveAll();
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(table.GetInitCount(), 0);
}

TEST(ScriptFunction, LinesAndGoto)
{
    CScriptFunction f("/svc.f", "/echo a\r\n:Loop\r\n/if (x)\r\n:loop\r\n/goto loop\r\n", "svc");
    // Lines count from 1, and the final line break does not open a sixth.
    EXPECT_EQ(f.GetLineCount(), 5);
    std::string line;
    ASSERT_TRUE(f.GetLine(2, line));
    EXPECT_EQ(line, ":Loop");
    EXPECT_FALSE(f.GetLine(6, line));
    EXPECT_FALSE(f.GetLine(0, line));
    CScriptFunction empty("/e", "", "");
    // An empty body still counts as one line.
    EXPECT_EQ(empty.GetLineCount(), 1);

    // Blocks opened on lines 3 and 4 are jumped over backwards: they stay.
    f.blocks.AddUnique(3);
    f.blocks.AddUnique(4);
    EXPECT_EQ(f.blocks.AddUnique(4), -1);
    int target = 0;
    ASSERT_TRUE(f.Goto("/GOTO  LOOP ", line, 5, target));
    EXPECT_EQ(target, 2); // the first of the two labels
    EXPECT_EQ(line, ":Loop");
    EXPECT_EQ(f.blocks.GetCount(), 2);
    // A forward jump drops the blocks it passes.
    f.PopBlocksInRange(1, 3);
    EXPECT_EQ(f.blocks.GetCount(), 1);
    EXPECT_EQ(f.blocks.GetAt(0), 4u);
    EXPECT_FALSE(f.Goto("/goto nowhere", line, 1, target));
}

TEST(ScriptFunction, CallStack)
{
    CScriptCallStack stack;
    ScriptFunctionPtr f;
    int line = 7;
    // Popping an empty stack clears both outputs, so the 7 becomes 0 and no old position is left
    // behind.
    stack.Pop(f, line);
    EXPECT_FALSE(f);
    EXPECT_EQ(line, 0);
    EXPECT_TRUE(stack.IsEmpty());
    auto a = std::make_shared<CScriptFunction>("/a", "x\r\n", "");
    auto b = std::make_shared<CScriptFunction>("/b", "y\r\n", "");
    stack.Push(a, 3);
    stack.Push(b, 12);
    // Last in, first out, with each function returned beside the line pushed with it.
    stack.Pop(f, line);
    EXPECT_EQ(f, b);
    EXPECT_EQ(line, 12);
    stack.Pop(f, line);
    EXPECT_EQ(f, a);
    EXPECT_EQ(line, 3);
    EXPECT_TRUE(stack.IsEmpty());
}
