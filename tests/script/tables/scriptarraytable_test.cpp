/*
 * Exercises script arrays: splitting "@name[index]" text, scoping of names, indexed and
 * associative reads, sorting, spreading arrays into lists, and removal. Tests mostly store with
 * SetElements or Assign and read back through GetKeys, GetValues or GetSortedKeys. An empty key
 * list means numbering from 0 when storing, and asking for the whole array when reading an indexed
 * one. Strings are Shift-JIS bytes, so some cases use characters whose second byte equals a
 * bracket.
 */
#include "script/tables/scriptarraytable.h"

#include <gtest/gtest.h>

#include "script/scriptevalhost.h"

namespace {

// The document as far as the array table asks for it.
struct PlainDocument : CScriptEvalHost
{
    // Returns the text unchanged, so what AssignList produces in these tests comes from the array
    // table and not from expansion.
    int EvaluateText(const std::string& text, std::string& expanded, CRawTokens&, CTokenValues&,
                     const std::string&) override
    {
        expanded = text;
        return 256;
    }
};

class ScriptArrays : public ::testing::Test
{
protected:
    CStringList Values(const std::string& service, const std::string& ref)
    {
        CStringList keys, values;
        if (!table.GetKeys(service, ref, keys, values))
            return {"<none>"};
        return values;
    }

    // Declared ahead of table, which is given its address on construction.
    PlainDocument document;
    CScriptArrayTable table{&document};
};

} // namespace

TEST_F(ScriptArrays, ParsesReferences)
{
    struct Case { const char* text; bool ok; const char* name; const char* index; };
    // An index needs a "]" at the very end. "@a[" has no closing bracket, so the "[" stays part of
    // the name, while "@a[x]y" has text after the bracket and is refused.
    const Case cases[] = {
        {" @list ", true, "list", ""},
        {"@a[ 1 ]", true, "a", "1"},
        {"@a[x]y", false, "", ""},
        {"@a[", true, "a[", ""},
        {"@", false, "", ""},
        {"list", false, "", ""},
        {"@\x83\x5B", true, "\x83\x5B", ""},          // "ゼ": trail byte "["
        {"@k[\x83\x5D]", true, "k", "\x83\x5D"},      // "ミ": trail byte "]"
        {"@k[\x83\x5D", true, "k[\x83\x5D", ""},
    };
    for (const Case& c : cases) {
        // The stale contents show that a successful parse overwrites both outputs, setting index
        // to empty when the text has none.
        std::string name = "stale", index = "stale";
        EXPECT_EQ(table.ParseArrayRef(c.text, name, index), c.ok ? TRUE : FALSE) << c.text;
        if (c.ok) {
            EXPECT_EQ(name, c.name) << c.text;
            EXPECT_EQ(index, c.index) << c.text;
        }
    }
    // A valid reference to an array that does not exist has size 0; text that is no reference
    // gives -1.
    EXPECT_EQ(table.GetSize("svc", "@missing"), 0);
    EXPECT_EQ(table.GetSize("svc", "missing"), -1);
}

TEST_F(ScriptArrays, ScopesOfNames)
{
    // Array names and service names ignore case, so "@A" stored here is found as "@a" in "SVC"
    // below.
    table.SetElements("svc", "@A", {}, {"own"});
    table.SetElements("", "@a", {}, {"global"});
    table.SetElements("other", "@a", {}, {"other"});
    EXPECT_EQ(Values("SVC", "@a"), (CStringList{"own"}));
    EXPECT_EQ(Values("svc", "@.a"), (CStringList{"global"}));
    EXPECT_EQ(Values("svc", "@other.a"), (CStringList{"other"}));
    EXPECT_EQ(Values("", "@a"), (CStringList{"global"}));
    EXPECT_EQ(Values("x", "@a"), (CStringList{"<none>"})); // arrays do not fall back
}

TEST_F(ScriptArrays, IndexedAndAssociative)
{
    ASSERT_TRUE(table.SetElements("svc", "@a", {}, {"v0", "v1", "v2"}));
    EXPECT_TRUE(table.IsIndexed("svc", "@a"));
    CStringList indexes, values;
    // With no indexes asked for, an indexed array returns its values in full and also fills in
    // their indexes.
    ASSERT_TRUE(table.GetValues("svc", "@a", indexes, values));
    EXPECT_EQ(indexes, (CStringList{"0", "1", "2"}));
    EXPECT_EQ(values, (CStringList{"v0", "v1", "v2"}));

    // Keys and values must pair up; two keys with one value are refused.
    EXPECT_FALSE(table.SetElements("svc", "@a", {"x", "y"}, {"only one"}));
    // Adds to the three numbered elements instead of replacing them: with "x" and "y" the array
    // holds five, and the text keys end its indexed state.
    ASSERT_TRUE(table.SetElements("svc", "@a", {"x", "y"}, {"vx", "vy"}));
    EXPECT_FALSE(table.IsIndexed("svc", "@a"));
    // The list still holds "0", "1", "2" from the earlier call. Emptied, it asks for the whole
    // array, which an associative one refuses.
    indexes.clear();
    EXPECT_FALSE(table.GetValues("svc", "@a", indexes, values));
    indexes = {"y"};
    ASSERT_TRUE(table.GetValues("svc", "@a", indexes, values));
    EXPECT_EQ(values, (CStringList{"vy"}));
    indexes = {"x", "y"};
    // Both keys exist, but an associative array hands out the value of one key per call.
    EXPECT_FALSE(table.GetValues("svc", "@a", indexes, values));
    indexes = {"Y"};
    EXPECT_FALSE(table.GetValues("svc", "@a", indexes, values)); // element keys keep their case

    // Filters the list in place and keeps its order; "0" survives because the numbered elements
    // are still there.
    CStringList keys = {"y", "nope", "0"};
    table.KeepExistingKeys("svc", "@a", keys);
    EXPECT_EQ(keys, (CStringList{"y", "0"}));
    EXPECT_EQ(table.GetSize("svc", "@a"), 5);
}

TEST_F(ScriptArrays, IndexedMeansExactlyTheIndexesFromZero)
{
    // Twelve indexes come back in number order, though "10" sorts before "2" as text.
    CStringList keys, values, expected;
    // Counting down while pushing to the front leaves both lists in ascending order, "0" to "11".
    for (int i = 11; i >= 0; --i) {
        keys.push_front(std::to_string(i));
        values.push_front("v" + std::to_string(i));
    }
    ASSERT_TRUE(table.SetElements("", "@n", keys, values));
    CStringList indexes, got;
    ASSERT_TRUE(table.GetValues("", "@n", indexes, got));
    EXPECT_EQ(indexes, keys);
    EXPECT_EQ(got, values);

    // Keys that read as numbers but are not written as indexes, or leave a gap.
    const CStringList notIndexed[] = {{"0", "01"}, {"00", "1"}, {"0", "+1"}, {"-0", "1"}, {"0", "1 "}, {"0", "2"},
                                      {"1"}, {"0", "99999999999999999999"}};
    for (const CStringList& k : notIndexed) {
        ASSERT_TRUE(table.SetElements("", "@x", k, CStringList(k.size(), "v")));
        EXPECT_FALSE(table.IsIndexed("", "@x")) << k.back();
        indexes.clear();
        EXPECT_FALSE(table.GetValues("", "@x", indexes, got)) << k.back();
    }
}

TEST_F(ScriptArrays, SortedKeysCompareWholeCharacters)
{
    const std::string kanji = "\x8A\xBF";  // "漢": lead 8A
    const std::string kana = "\xB1";       // half-width "ｱ"
    // As raw bytes the kanji's lead 8A would sort before the kana's B1. Comparing whole characters
    // puts the one-byte kana first. Digits compare as text, so "10" precedes "2", and values move
    // with their keys.
    table.SetElements("", "@s", {"b", "B", "a", kanji, kana, "10", "2"}, {"b", "B", "a", "kanji", "kana", "10", "2"});
    CStringList keys, values;
    ASSERT_TRUE(table.GetSortedKeys("", "@s", keys, values));
    EXPECT_EQ(keys, (CStringList{"10", "2", "B", "a", "b", kana, kanji}));
    EXPECT_EQ(values, (CStringList{"10", "2", "B", "a", "b", "kana", "kanji"}));

    CStringList many;
    // The inclusive bound makes one element more than the limit, and the sort is then refused
    // instead of cut short.
    for (int i = 0; i <= CScriptArrayTable::kMaxSortedKeys; ++i)
        many.push_back("k" + std::to_string(i));
    table.SetElements("", "@big", many, many);
    EXPECT_FALSE(table.GetSortedKeys("", "@big", keys, values));
}

TEST_F(ScriptArrays, AssignSpreadsWholeArrays)
{
    table.SetElements("svc", "@idx", {}, {"i0", "i1"});
    table.SetElements("svc", "@assoc", {"b", "B", "a"}, {"vb", "vB", "va"});
    CStringList out;
    // The first list says how to treat the value at the same place: "w" spreads a whole array, "'"
    // keeps the text. "@idx" gives i0, i1; "@ASSOC" gives its values in key order B, a, b. An
    // element reference stays as text, and the missing "@gone" comes back with its service added.
    ASSERT_TRUE(table.AssignList("svc", {"w", "w", "'", "w", "w", "w"},
                                 {"@idx", "@ASSOC", "@idx", "plain", "@idx[0]", "@gone"}, out));
    EXPECT_EQ(out, (CStringList{"i0", "i1", "vB", "va", "vb", "@idx", "plain", "@idx[0]", "@svc.gone"}));
    // Empty lists, lists of unequal length, and a table without a host to evaluate with are all
    // refused.
    EXPECT_FALSE(table.AssignList("svc", {}, {}, out));
    EXPECT_FALSE(table.AssignList("svc", {"w"}, {"a", "b"}, out));
    CScriptArrayTable orphan(nullptr);
    EXPECT_FALSE(orphan.AssignList("svc", {"w"}, {"a"}, out));

    ASSERT_TRUE(table.Assign("svc", "@copy", {}, {}, {"w", "w"}, {"@idx", "x"}));
    EXPECT_EQ(Values("svc", "@copy"), (CStringList{"i0", "i1", "x"}));
    // Pairing happens after spreading: the single value "@idx" becomes i0 and i1, which match the
    // keys k1 and k2.
    ASSERT_TRUE(table.Assign("svc", "@pairs", {"w", "w"}, {"k1", "k2"}, {"w"}, {"@idx"}));
    CStringList indexes = {"k2"}, values;
    ASSERT_TRUE(table.GetValues("svc", "@pairs", indexes, values));
    EXPECT_EQ(values, (CStringList{"i1"}));
}

TEST_F(ScriptArrays, Removal)
{
    table.SetElements("svc", "@a", {"x", "y"}, {"1", "2"});
    EXPECT_TRUE(table.RemoveElement("svc", "@a", {"x"}));
    EXPECT_EQ(table.GetSize("svc", "@a"), 1);
    // The array goes with its last element; the keys after that one are ignored.
    EXPECT_TRUE(table.RemoveElement("svc", "@a", {"y", "z"}));
    EXPECT_EQ(table.GetSize("svc", "@a"), 0);
    EXPECT_FALSE(table.IsIndexed("svc", "@a"));
    // Removing from an array that no longer exists still succeeds; the call fails below because
    // "a" lacks its "@".
    EXPECT_TRUE(table.RemoveElement("svc", "@a", {"y"}));
    EXPECT_FALSE(table.RemoveElement("svc", "a", {"y"}));

    table.SetElements("svc", "@b", {}, {});
    EXPECT_TRUE(table.IsIndexed("svc", "@b")); // an empty array counts as indexed
    EXPECT_TRUE(table.RemoveArray("svc", "@b"));
    EXPECT_FALSE(table.IsIndexed("svc", "@b"));
    table.SetElements("svc", "@c", {}, {"1"});
    table.RemoveAll();
    EXPECT_EQ(table.GetSize("svc", "@c"), 0);
}
