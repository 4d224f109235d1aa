// The registry hive: Windows results and semantics, names without regard to ASCII case, the
// file's protection, and transactions seen from a second process.
#include <sys/stat.h>

#include <QCoreApplication>
#include <QProcess>
#include <cstring>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "tests/testutil.h"

namespace {

// Each test has its own m_home, and the hive is closed on both sides of the test so that no open
// one carries over to the next. The member is built before SetUp and destroyed after TearDown, so
// the closing in TearDown still happens while that home is in place.
class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { RegCloseHive(); }
    void TearDown() override { RegCloseHive(); }

    // Creates or opens the key and hands the open handle to the caller, who must close it. A
    // failure is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
    // value, so a test that goes on to rely on the handle checks it itself.
    HKEY Create(const char* path, REGSAM access = KEY_ALL_ACCESS)
    {
        HKEY k = nullptr;
        DWORD disp = 0;
        EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                                nullptr, &k, &disp));
        return k;
    }
    // The size counts the terminating zero, so "hello" is stored as 6 bytes. A null name writes
    // the unnamed value.
    static LONG SetSz(HKEY k, const char* name, const std::string& v)
    {
        return RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), DWORD(v.size() + 1));
    }
    static LONG SetDw(HKEY k, const char* name, DWORD v)
    {
        return RegSetValueEx(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    }
    // Every failure reads as "<missing>", be it an absent value, a handle without read access or
    // data over 256 bytes. The type is not looked at, and the text ends at the first zero byte.
    static std::string GetSz(HKEY k, const char* name)
    {
        char buf[256] = {};
        DWORD size = sizeof buf;
        return RegQueryValueEx(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size) == ERROR_SUCCESS
                   ? std::string(buf)
                   : std::string("<missing>");
    }
    static std::vector<std::string> SubKeys(HKEY k)
    {
        std::vector<std::string> out;
        for (DWORD i = 0;; ++i) {
            char name[64];
            // Set again in each round because the call uses it both ways: the room in the buffer
            // goes in, the name's length without its zero comes out. Any result but success ends
            // the list, so a name that does not fit in 64 bytes with its zero would cut it short.
            DWORD size = sizeof name;
            if (RegEnumKeyEx(k, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            out.emplace_back(name, size);
        }
        return out;
    }

    ScopedVeloraHome m_home;
};

TEST_F(RegistryTest, NamesMeetWithoutRegardToAsciiCaseButNeverThroughATrailByte)
{
    HKEY k = Create("Software\\Test\\MixedCase");
    ASSERT_TRUE(k);
    EXPECT_EQ(ERROR_SUCCESS, SetSz(k, "Value", "one"));
    EXPECT_EQ(ERROR_SUCCESS, SetSz(k, "VALUE", "two"));  // the same value
    EXPECT_EQ("two", GetSz(k, "value"));

    // 0x83 0x41 and 0x83 0x61 are two different double-byte characters.
    const std::string upperTrail = "\x83\x41";
    const std::string lowerTrail = "\x83\x61";
    // If case folding touched trail bytes, 0x61 would become 0x41, the second write would replace
    // the first, and the read of the upper name would give "a".
    EXPECT_EQ(ERROR_SUCCESS, SetSz(k, upperTrail.c_str(), "A"));
    EXPECT_EQ(ERROR_SUCCESS, SetSz(k, lowerTrail.c_str(), "a"));
    EXPECT_EQ("A", GetSz(k, upperTrail.c_str()));
    EXPECT_EQ("a", GetSz(k, lowerTrail.c_str()));
    RegCloseKey(k);

    HKEY again = nullptr;
    // Neither the key's path nor the value's name is spelled here as it was when written.
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\test\\mixedcase", 0, KEY_READ, &again));
    EXPECT_EQ("two", GetSz(again, "VaLuE"));
    RegCloseKey(again);

    // A trail byte 0x5C is no path separator: "表" (0x95 0x5C) is one key name.
    const std::string hyou = "Software\\Test\\\x95\x5C";
    // Taken as a separator, the 0x5C would end the path after a key named by 0x95 alone, and the
    // list below would show that name instead.
    HKEY h = Create(hyou.c_str());
    RegCloseKey(h);
    HKEY parent = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Test", 0, KEY_READ, &parent));
    const auto names = SubKeys(parent);
    // Must stop the test on a mismatch, as the next lines index both elements.
    ASSERT_EQ(2u, names.size());
    EXPECT_EQ("MixedCase", names[0]);  // the spelling of its creation is kept
    EXPECT_EQ("\x95\x5C", names[1]);
    RegCloseKey(parent);
}

TEST_F(RegistryTest, ResultCodesAndSizeNegotiation)
{
    HKEY k = Create("Software\\Test\\Codes");
    // Starts as something other than null, to show that a failed open sets the handle to null and
    // does not leave it as it was.
    HKEY missing = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Nowhere", 0, KEY_READ, &missing));
    EXPECT_EQ(nullptr, missing);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueEx(k, "absent", nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValue(k, "absent"));

    ASSERT_EQ(ERROR_SUCCESS, SetSz(k, "text", "hello"));
    DWORD type = 0, size = 0;
    // With no buffer the query only reports type and length, here five letters and the zero.
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueEx(k, "text", nullptr, &type, nullptr, &size));
    EXPECT_EQ(REG_SZ, type);
    EXPECT_EQ(6u, size);
    BYTE small[4];
    size = sizeof small;
    // Four bytes are too few for six: the call fails, but size comes back as the length needed, so
    // a caller can make room and try again.
    EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueEx(k, "text", nullptr, nullptr, small, &size));
    EXPECT_EQ(6u, size);

    // Reads are typeless: a DWORD read of a short text succeeds with its bytes.
    ASSERT_EQ(ERROR_SUCCESS, SetSz(k, "short", "12"));
    DWORD v = 0;
    size = sizeof v;
    // "12" and its zero make 3 bytes, which fit in the 4 of v. The size reports the 3 actually
    // stored, and the comparison below takes in the zero too.
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueEx(k, "short", nullptr, &type, reinterpret_cast<BYTE*>(&v), &size));
    EXPECT_EQ(3u, size);
    EXPECT_EQ(0, std::memcmp(&v, "12", 3));

    // The zeros at the start and in the middle would cut the data short if it were handled as text
    // anywhere on the way.
    const BYTE blob[] = {0, 1, 2, 0, 255};
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(k, "bin", 0, REG_BINARY, blob, sizeof blob));
    BYTE back[8] = {};
    size = sizeof back;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueEx(k, "bin", nullptr, &type, back, &size));
    EXPECT_EQ(REG_BINARY, type);
    ASSERT_EQ(sizeof blob, size);
    EXPECT_EQ(0, std::memcmp(blob, back, sizeof blob));

    ASSERT_EQ(ERROR_SUCCESS, SetDw(k, "num", 0xDEADBEEF));
    size = sizeof v;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueEx(k, "num", nullptr, &type, reinterpret_cast<BYTE*>(&v), &size));
    EXPECT_EQ(REG_DWORD, type);
    EXPECT_EQ(0xDEADBEEFu, v);

    // The unnamed value: a null and an empty name are the same value.
    ASSERT_EQ(ERROR_SUCCESS, SetSz(k, nullptr, "default"));
    EXPECT_EQ("default", GetSz(k, ""));

    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(k));
    // A handle is good for one close; the second is refused as unknown.
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(k));
}

TEST_F(RegistryTest, AccessRightsOfTheHandleAreEnforced)
{
    // The handle from Create has all rights, so it is closed at once and the key opened again with
    // fewer.
    RegCloseKey(Create("Software\\Test\\Access"));
    HKEY ro = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Test\\Access", 0, KEY_READ, &ro));
    // The rights asked for at opening stay with the handle and are checked at each later call, not
    // only when the key is opened.
    EXPECT_EQ(ERROR_ACCESS_DENIED, SetDw(ro, "x", 1));
    RegCloseKey(ro);
    HKEY wo = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Test\\Access", 0, KEY_WRITE, &wo));
    EXPECT_EQ(ERROR_SUCCESS, SetDw(wo, "x", 1));
    // The value exists by now, so the refusal comes from the handle. Even a query that asks for no
    // data needs the read right.
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegQueryValueEx(wo, "x", nullptr, nullptr, nullptr, nullptr));
    RegCloseKey(wo);
}

TEST_F(RegistryTest, EnumerationOrdersAndEnds)
{
    HKEY k = Create("Software\\Test\\Enum");
    for (const char* n : {"beta", "Alpha", "gamma"})
        RegCloseKey(Create((std::string("Software\\Test\\Enum\\") + n).c_str()));
    // Subkeys are listed by name and not in the order of creation, which was beta, Alpha, gamma.
    EXPECT_EQ((std::vector<std::string>{"Alpha", "beta", "gamma"}), SubKeys(k));
    char name[64];
    DWORD size = sizeof name;
    // The three subkeys have the indexes 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumKeyEx(k, 3, name, &size, nullptr, nullptr, nullptr, nullptr));
    size = 3;  // "beta" needs 5 with its terminating zero
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumKeyEx(k, 1, name, &size, nullptr, nullptr, nullptr, nullptr));

    SetDw(k, "z", 1);
    SetDw(k, "a", 2);
    SetDw(k, "m", 3);
    SetDw(k, "Z", 4);  // replaced in place
    std::vector<std::string> values;
    for (DWORD i = 0;; ++i) {
        size = sizeof name;
        DWORD type = 0;
        const LONG rc = RegEnumValue(k, i, name, &size, nullptr, &type, nullptr, nullptr);
        if (rc != ERROR_SUCCESS) {
            EXPECT_EQ(ERROR_NO_MORE_ITEMS, rc);
            break;
        }
        EXPECT_EQ(REG_DWORD, type);
        values.emplace_back(name, size);
    }
    // Values, unlike subkeys, keep the order in which they were first written. Writing "Z" changed
    // the data of "z" but neither its place nor its spelling, so there are three names and not
    // four.
    EXPECT_EQ((std::vector<std::string>{"z", "a", "m"}), values);
    RegCloseKey(k);
}

TEST_F(RegistryTest, DeleteKeyRefusesAKeyWithSubkeysAndHandlesOfDeletedKeysFail)
{
    // Creating the deep path also makes "Del" on the way. The handle stays open across the
    // deletion so that its later use can be tried.
    HKEY child = Create("Software\\Test\\Del\\Child");
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKey(HKEY_CURRENT_USER, "Software\\Test\\Del"));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKey(HKEY_CURRENT_USER, "Software\\Test\\Del\\Child"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKey(HKEY_CURRENT_USER, "Software\\Test\\Del\\Child"));
    // The handle is still known, hence this result and not ERROR_INVALID_HANDLE, and it still has
    // to be closed.
    EXPECT_EQ(ERROR_KEY_DELETED, SetDw(child, "x", 1));
    RegCloseKey(child);
    // With its only child gone the key can be deleted, here by another spelling.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKey(HKEY_CURRENT_USER, "software\\test\\DEL"));
}

TEST_F(RegistryTest, TheRootsAreSeparateTrees)
{
    HKEY k = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\X", 0, nullptr, 0, KEY_WRITE, nullptr, &k,
                                            nullptr));
    RegCloseKey(k);
    // The path is spelled just as at its creation, so only the root can make the difference.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\X", 0, KEY_READ, &k));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyEx(HKEY_CLASSES_ROOT, "SOFTWARE\\X", 0, KEY_READ, &k));
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software\\x", 0, KEY_READ, &k));
    RegCloseKey(k);
}

// Does without the fixture because it sets and clears the environment variables itself. Neither of
// the last two folders exists at first, so creating the key has to make both.
TEST(RegistryFile, IsPrivateToTheUserAndFollowsTheUserFolder)
{
    QTemporaryDir base;
    const std::string folder = base.path().toStdString() + "/fresh/velora";
    qputenv("VELORA_HOME", QByteArray::fromStdString(folder));
    RegCloseHive();
    HKEY k = nullptr;
    // Reading and deleting in a hive that is not there make no file.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyEx(HKEY_CURRENT_USER, "A", 0, KEY_READ, &k));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKey(HKEY_CURRENT_USER, "A"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegBeginTransaction(FALSE));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(RegHivePath())));
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CURRENT_USER, "A", 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr));
    RegCloseKey(k);
    EXPECT_EQ(folder + "/registry.db", RegHivePath());
    struct stat st;
    ASSERT_EQ(0, stat(RegHivePath().c_str(), &st));
    // The mask drops the file type bits. 0600 lets only the owner read and write; the folder's
    // 0700 adds the right to enter it.
    EXPECT_EQ(0600u, st.st_mode & 0777);
    ASSERT_EQ(0, stat(folder.c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777);
    // From here on only the path is asked for and no key is opened, so no hive is made in the
    // places below.
    RegCloseHive();
    // Each variable is cleared to reach the next choice: VELORA_HOME is the folder itself,
    // XDG_CONFIG_HOME gets "/velora" added, and HOME gets "/.config/velora".
    qunsetenv("VELORA_HOME");
    const std::string b = base.path().toStdString();
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(b + "/config"));
    EXPECT_EQ(b + "/config/velora/registry.db", RegHivePath());
    qunsetenv("XDG_CONFIG_HOME");
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(b + "/home"));
    EXPECT_EQ(b + "/home/.config/velora/registry.db", RegHivePath());
    qputenv("HOME", oldHome);
}

// Run in a second process by the test below: prints what it sees of the shared hive.
VELORA_TEST_CHILD(ReportRegistryValue)
{
    HKEY k = nullptr;
    // Stays "missing" if the key cannot be opened. Otherwise it is both values with a comma
    // between, and "-" for one that cannot be read: "1,-" would mean that only "a" was there.
    std::string seen = "missing";
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Tx", 0, KEY_READ, &k) == ERROR_SUCCESS) {
        char a[16] = {}, b[16] = {};
        DWORD sa = sizeof a, sb = sizeof b;
        const bool hasA = RegQueryValueEx(k, "a", nullptr, nullptr, reinterpret_cast<BYTE*>(a), &sa) == 0;
        const bool hasB = RegQueryValueEx(k, "b", nullptr, nullptr, reinterpret_cast<BYTE*>(b), &sb) == 0;
        seen = std::string(hasA ? a : "-") + "," + (hasB ? b : "-");
        RegCloseKey(k);
    }
    std::printf("SEEN=%s\n", seen.c_str());
    // Then write from this side, while the parent may hold no lock.
    if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Child", 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) !=
        ERROR_SUCCESS)
        return 1;
    // The parent gives each run its own number, so it can tell from the stored value which run's
    // write it sees.
    const DWORD run = qEnvironmentVariableIntValue("VELORA_REGISTRY_CHILD");
    const LONG rc = RegSetValueEx(k, "run", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&run), 4);
    RegCloseKey(k);
    return rc == ERROR_SUCCESS ? 0 : 1;
}

// Gives 0 when the key or the value is missing, which no run uses as its number. It reads through
// this process's own hive, so inside a transaction it shows what that transaction sees.
DWORD ChildRun()
{
    HKEY c = nullptr;
    DWORD v = 0, size = sizeof v;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Child", 0, KEY_READ, &c) == ERROR_SUCCESS) {
        RegQueryValueEx(c, "run", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size);
        RegCloseKey(c);
    }
    return v;
}

std::string RunChild(int run)
{
    QProcessEnvironment env;
    env.insert("VELORA_REGISTRY_CHILD", QString::number(run));
    const QString out = RunTestChild("ReportRegistryValue", env);
    const int at = out.indexOf("SEEN=");
    // Takes the text between the marker, 5 characters long, and the end of its line: in "SEEN=1,1"
    // the newline is at 8, and 8 - 0 - 5 leaves 3 characters. Without a marker the whole output is
    // returned, so the failed comparison shows what the child printed.
    return at < 0 ? out.toStdString() : out.mid(at + 5, out.indexOf('\n', at) - at - 5).toStdString();
}

TEST_F(RegistryTest, TransactionsAreSeenWholeByAnotherProcess)
{
    HKEY k = Create("Software\\Tx");
    SetSz(k, "a", "1");
    SetSz(k, "b", "1");
    EXPECT_EQ("1,1", RunChild(1));

    // Rolled back: the other process never sees the change.
    ASSERT_EQ(ERROR_SUCCESS, RegBeginTransaction(TRUE));
    // The handle was opened before the transaction began, yet its writes belong to it and are
    // undone with it.
    SetSz(k, "a", "2");
    RegDeleteValue(k, "b");
    EXPECT_EQ(ERROR_SUCCESS, RegEndTransaction(FALSE));
    EXPECT_EQ("1", GetSz(k, "a"));
    EXPECT_EQ("1,1", RunChild(2));

    // Committed: seen whole.
    {
        // The end of the block commits, so the child must be started after it and not inside.
        CRegTransaction tx(TRUE);
        SetSz(k, "a", "3");
        SetSz(k, "b", "3");
    }
    EXPECT_EQ("3,3", RunChild(3));

    // A read transaction keeps its snapshot while the other process writes.
    {
        CRegTransaction tx(FALSE);
        EXPECT_EQ("3", GetSz(k, "a"));
        // The child's write must not wait for this reader.
        EXPECT_EQ("3,3", RunChild(4));
        // The child has already stored 4, but this transaction began before that and still reads
        // the 3 of the run before. The 4 appears once the block has ended, which also proves that
        // the child's write went through.
        EXPECT_EQ(3u, ChildRun());
    }
    EXPECT_EQ(4u, ChildRun());
    RegCloseKey(k);
}

}  // namespace
