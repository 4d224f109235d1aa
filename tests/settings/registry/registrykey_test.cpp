// The registry key wrapper: defaults for missing values and the numbered-value lists.
#include "settings/registry/registrykey.h"
#include "tests/testutil.h"

namespace {

// Writes values through one registry key object and reads them back through another, checking the
// result code and the delivered value separately. The two can disagree: a key that is not open
// reports success, a missing value in an open key reports ERROR_FILE_NOT_FOUND, and both hand over
// the default. Lists are kept as values numbered from 0, with an empty one as end mark.
// RegCloseHive runs before and after each test while m_home is in place, as members are built
// before SetUp and destroyed after TearDown.
class RegistryKeyTest : public ::testing::Test
{
protected:
    void SetUp() override { RegCloseHive(); }
    void TearDown() override { RegCloseHive(); }
    ScopedVeloraHome m_home;
    const std::string m_path = "Software\\KeyTest";
};

TEST_F(RegistryKeyTest, MissingKeyOrValueYieldsTheDefault)
{
    CRegistryKey none(HKEY_CURRENT_USER, m_path, KEY_READ);
    EXPECT_FALSE(none.IsOpen());
    std::string s = "x";
    int i = 5;
    EXPECT_EQ(ERROR_SUCCESS, none.QueryString("a", s, "def"));
    EXPECT_EQ("def", s);
    EXPECT_EQ(ERROR_SUCCESS, none.QueryInt("a", i, 7));
    EXPECT_EQ(7, i);
    EXPECT_EQ(ERROR_SUCCESS, none.SetString("a", "b"));  // no key: nothing written

    CRegistryKey w(HKEY_CURRENT_USER, m_path, KEY_WRITE);
    ASSERT_TRUE(w.IsOpen());
    w.SetString("long", "12345");
    w.SetString("short", "ab");
    w.SetDword("num", 0x1FF);
    w.Close();
    CRegistryKey r(HKEY_CURRENT_USER, m_path, KEY_READ);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, r.QueryString("missing", s, "def"));
    EXPECT_EQ("def", s);
    // A text of more than 4 bytes with its zero does not fit an int: the default.
    EXPECT_EQ(ERROR_MORE_DATA, r.QueryInt("long", i, -3));
    EXPECT_EQ(-3, i);
    // No type check: the bytes of a short text are the number.
    EXPECT_EQ(ERROR_SUCCESS, r.QueryInt("short", i, 0));
    // "ab" with its zero is 3 bytes, which fits: 0x61 and 0x62 give 0x6261, the first character
    // lowest.
    EXPECT_EQ('a' | ('b' << 8), i);
    BYTE b = 0;
    // A number too large for a byte is no error: 0x1FF is cut to its low byte, 0xFF.
    EXPECT_EQ(ERROR_SUCCESS, r.QueryByte("num", b, 9));
    EXPECT_EQ(0xFF, b);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, r.QueryByte("nothing", b, 9));
    EXPECT_EQ(9, b);
    EXPECT_EQ(ERROR_SUCCESS, r.QueryString("long", s, ""));
    EXPECT_EQ("12345", s);
}

TEST_F(RegistryKeyTest, NumberedLists)
{
    {
        CRegistryKey w(HKEY_CURRENT_USER, m_path, KEY_WRITE);
        w.SetStringList("c", {"one", "", "three"});
        // The empty line is dropped and does not use up a number: t0 is "a", t1 is "b" and t2 is
        // the empty end mark.
        w.SetNumberedText("t", "a\r\n\r\nb\r\n");
        w.ReplaceStringList("r", {"x", "y"});
    }
    CRegistryKey r(HKEY_CURRENT_USER, m_path, KEY_READ);
    CStringList list;
    r.QueryStringList("c", list, 3, "d");
    EXPECT_EQ((CStringList{"one", "", "three"}), list);
    r.QueryStringList("c", list, 4, "d");  // always count entries
    EXPECT_EQ((CStringList{"one", "", "three", "d"}), list);
    r.QueryStringListN("c", list);  // up to the empty one
    EXPECT_EQ((CStringList{"one"}), list);

    std::string s;
    EXPECT_EQ(ERROR_SUCCESS, r.QueryString("t0", s, "?"));
    EXPECT_EQ("a", s);
    r.QueryString("t1", s, "?");
    EXPECT_EQ("b", s);
    // Success with an empty text, not "?", shows that the end mark is really stored.
    EXPECT_EQ(ERROR_SUCCESS, r.QueryString("t2", s, "?"));
    EXPECT_EQ("", s);
    r.QueryNumberedText("t", s, "def");
    EXPECT_EQ("a\r\nb\r\n", s);
    // The count limits the reading to t0, though t1 holds text too.
    r.QueryNumberedTextN("t", s, 1, "def");
    EXPECT_EQ("a\r\n", s);
    r.QueryNumberedText("nothing", s, "def\r\n");
    EXPECT_EQ("def\r\n", s);

    r.QueryStringListN("r", list);
    EXPECT_EQ((CStringList{"x", "y"}), list);
    // ReplaceStringList also writes an end mark after its two entries.
    EXPECT_EQ(ERROR_SUCCESS, r.QueryString("r2", s, "?"));
    EXPECT_EQ("", s);
}

TEST_F(RegistryKeyTest, DeleteAllValuesAndKeyTrees)
{
    {
        CRegistryKey w(HKEY_CURRENT_USER, m_path + "\\A\\B\\C", KEY_WRITE);
        w.SetDword("x", 1);
        CRegistryKey w2(HKEY_CURRENT_USER, m_path + "\\A\\D", KEY_WRITE);
        w2.SetDword("y", 1);
        CRegistryKey keep(HKEY_CURRENT_USER, m_path + "\\Keep", KEY_WRITE);
        keep.SetDword("z", 1);
    }
    {
        // The same handle writes, deletes and then reads, so it needs the right to query values
        // besides KEY_WRITE.
        CRegistryKey d(HKEY_CURRENT_USER, m_path + "\\Keep", KEY_WRITE | KEY_QUERY_VALUE);
        d.SetString("a", "1");
        EXPECT_EQ(ERROR_SUCCESS, d.DeleteAllValues());
        std::string s;
        EXPECT_EQ(ERROR_FILE_NOT_FOUND, d.QueryString("z", s, ""));
        EXPECT_EQ(ERROR_FILE_NOT_FOUND, d.QueryString("a", s, ""));
    }
    // Key names ignore case, so "a" removes "A" with B, C and D below it, while its neighbour Keep
    // stays.
    EXPECT_TRUE(RegDeleteKeyTree(HKEY_CURRENT_USER, m_path + "\\a"));
    EXPECT_FALSE(CRegistryKey(HKEY_CURRENT_USER, m_path + "\\A", KEY_READ).IsOpen());
    EXPECT_TRUE(CRegistryKey(HKEY_CURRENT_USER, m_path + "\\Keep", KEY_READ).IsOpen());
    // A second try finds no such key and returns false; it must not touch the parent or Keep.
    EXPECT_FALSE(RegDeleteKeyTree(HKEY_CURRENT_USER, m_path + "\\A"));
    EXPECT_TRUE(CRegistryKey(HKEY_CURRENT_USER, m_path + "\\Keep", KEY_READ).IsOpen());

    EXPECT_EQ(ERROR_SUCCESS, RegSetDefaultString(HKEY_CLASSES_ROOT, ".vel", "Velora.Setting"));
    CRegistryKey cls(HKEY_CLASSES_ROOT, ".vel", KEY_READ);
    std::string s;
    // An empty value name means the default value of the key.
    EXPECT_EQ(ERROR_SUCCESS, cls.QueryString("", s, ""));
    EXPECT_EQ("Velora.Setting", s);
}

}  // namespace
