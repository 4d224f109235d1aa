// Remembered channels and the scrambling of stored keys.
#include "settings/members/channeldb.h"
#include "settings/registry/registrykey.h"
#include "settings/registry/registrylayout.h"
#include "tests/testutil.h"

namespace {

TEST(ChannelKeyEncoding, RoundTripsAndPads)
{
    // The lengths around a multiple of three exercise each padding case. The last string passes
    // its length because its first byte is a NUL, which would otherwise end it.
    for (const std::string& text : {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
                                    std::string("abcd"), std::string("\x8A\xBF"), std::string("\x95\x5C\x8E\x9A\x83\x41"),
                                    std::string("\x00\xFF\x80", 3)}) {
        const std::string enc = EncodeChannelKey(text);
        EXPECT_EQ(0u, enc.size() % 4) << text;
        EXPECT_EQ(text, DecodeChannelKey(enc)) << text;
        EXPECT_EQ(std::string::npos, enc.find_first_not_of(
                                         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_+"));
    }
    // Three bytes become four characters. One byte fills two of them and "+" pads the other two;
    // two bytes fill three and leave one pad; three bytes need none.
    const std::string one = EncodeChannelKey("k");
    ASSERT_EQ(4u, one.size());
    EXPECT_EQ("++", one.substr(2));
    const std::string two = EncodeChannelKey("ke");
    EXPECT_EQ('+', two[3]);
    EXPECT_NE('+', two[2]);
    EXPECT_EQ(std::string::npos, EncodeChannelKey("key").find('+'));
    // Not readable at a glance.
    EXPECT_EQ(std::string::npos, EncodeChannelKey("secret").find("secret"));
}

TEST(ChannelKeyEncoding, DecodingStopsAtShortGroupsAndForeignCharacters)
{
    const std::string enc = EncodeChannelKey("abcdef");
    // Six bytes encode to eight characters. With the last one cut off, the second group is dropped
    // whole, so the result is "abc" and not "abcde".
    EXPECT_EQ("abc", DecodeChannelKey(enc.substr(0, 4) + enc.substr(4, 3)));
    // Decoding ends at the foreign group and does not resume, so the valid group after it is not
    // read.
    EXPECT_EQ("abc", DecodeChannelKey(enc.substr(0, 4) + "!!!!" + enc.substr(4)));
    EXPECT_EQ("", DecodeChannelKey("++++"));
}

TEST(ChannelDBEntry, SetKeepsOnlySAndNAndRefusesAnotherChannel)
{
    CChannelDBEntry e;
    // A fresh entry takes the name it is given. Of "+ntk" only n is stored.
    EXPECT_EQ(0, e.Set("#Chan", "+ntk", "key"));
    EXPECT_EQ("+n", e.m_strMode);
    EXPECT_EQ(0, e.Set("#chan", "+sn", ""));
    // Another spelling of the same channel is accepted and replaces the stored one.
    EXPECT_EQ("#chan", e.m_strName);
    EXPECT_EQ("+sn", e.m_strMode);
    // A refused call leaves the name as it was, so an entry cannot be turned into another channel.
    EXPECT_EQ(-1, e.Set("#other", "+s", "x"));
    EXPECT_EQ("#chan", e.m_strName);
    EXPECT_TRUE(e.IsChannel("#CHAN"));
}

// Remember reads these members by name from whatever type its pointer has. Their order matters to
// the brace initializer below: modes, key, name.
struct FakeChannel
{
    std::string m_strModes, m_strKey, m_strName;
};

TEST(ChannelDB, RememberFindAndExpire)
{
    CChannelDB db;
    // The cast gives the null pointer a type the template can deduce.
    EXPECT_EQ(-1, db.Remember(static_cast<const FakeChannel*>(nullptr)));
    const FakeChannel window{"+tns", "", "#win"};
    EXPECT_EQ(0, db.Remember(&window));
    std::string winMode;
    db.GetMode("#win", winMode);
    // The stored letters have a fixed order, s before n, whatever order they arrive in.
    EXPECT_EQ("+sn", winMode);
    db.RemoveAll();
    // A name that is no channel is refused and adds nothing, which is why the count below is 2.
    EXPECT_EQ(-1, db.Remember("nick", "+s", ""));
    EXPECT_EQ(0, db.Remember("#keyed", "+ntk", "pass"));
    EXPECT_EQ(0, db.Remember("#plain", "+t", ""));
    EXPECT_EQ(0, db.Remember("#Keyed", "+s", "pass2"));  // the same entry
    EXPECT_EQ(2, db.GetCount());
    std::string mode, key;
    EXPECT_EQ(0, db.GetMode("#KEYED", mode));
    EXPECT_EQ("+s", mode);
    EXPECT_EQ(0, db.GetKey("#keyed", key));
    EXPECT_EQ("pass2", key);
    EXPECT_EQ(-1, db.GetKey("#none", key));
    EXPECT_EQ(1, db.m_bDirty);

    // Reset so that the check after Expire shows the flag set by the removal and not by the
    // earlier Remember calls.
    db.m_bDirty = 0;
    db.Expire();  // "+" without a key is not worth keeping
    EXPECT_EQ(1, db.GetCount());
    EXPECT_EQ(1, db.m_bDirty);
    EXPECT_EQ(nullptr, db.Find("#plain"));

    CChannelDBEntry* keyed = db.Find("#keyed");
    ASSERT_TRUE(keyed);
    const std::time_t now = std::time(nullptr);
    // The limit is inclusive: an entry exactly kChannelDBExpirySeconds old is kept, and one second
    // more ends it.
    keyed->m_timeStamp = static_cast<long>(now - kChannelDBExpirySeconds);
    EXPECT_TRUE(keyed->IsWorthKeeping(now));
    keyed->m_timeStamp = static_cast<long>(now - kChannelDBExpirySeconds - 1);
    EXPECT_FALSE(keyed->IsWorthKeeping(now));
    // The stamp set last is past the limit, so this removes the entry, and keyed must not be used
    // afterwards.
    db.Expire();
    EXPECT_TRUE(db.IsEmpty());
}

TEST(ChannelDB, RegistryStoresKeysOnlyEncodedAndReadsOlderPlainKeys)
{
    RegCloseHive();
    ScopedVeloraHome home;
    const std::string path = SettingGroupPath("net", "ChannelDB");
    {
        // An older store: a plain key and a value the writer does not know.
        CRegistryKey w(HKEY_CURRENT_USER, path, KEY_WRITE);
        w.SetDword("Item", 1);
        w.SetString("ChannelName0", "#old");
        w.SetString("Mode0", "+s");
        // "Keyword" holds a key as plain text and "KKeyword" an encoded one. The load accepts
        // both; the save writes only the second.
        w.SetString("Keyword0", "plainkey");
        w.SetDword("TimeStamp0", static_cast<DWORD>(std::time(nullptr)));
        w.SetString("Stray", "x");
        w.SetDword("Item", 2);
        w.SetString("ChannelName1", "nick");
        w.SetString("KKeyword1", EncodeChannelKey("k"));
        w.SetDword("TimeStamp1", static_cast<DWORD>(std::time(nullptr)));
    }
    CChannelDB db;
    db.LoadFromRegistry("net");
    // The "nick" entry is loaded and counted although Remember would refuse such a name.
    ASSERT_EQ(2, db.GetCount());
    // A nick never matches, even under an entry of that name.
    EXPECT_EQ(nullptr, db.Find("nick"));
    std::string key;
    db.GetKey("#old", key);
    EXPECT_EQ("plainkey", key);
    db.Remember("#new", "+n", "\x83\x4C\x81\x5B");
    db.SaveToRegistry("net");
    EXPECT_EQ(0, db.m_bDirty);

    CRegistryKey r(HKEY_CURRENT_USER, path, KEY_READ);
    std::string s;
    // Saving removes what it does not write itself. Otherwise the plain key would stay readable
    // beside its encoded form.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, r.QueryString("Keyword0", s, ""));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, r.QueryString("Stray", s, ""));
    r.QueryString("KKeyword0", s, "");
    EXPECT_EQ(EncodeChannelKey("plainkey"), s);

    CChannelDB back;
    back.LoadFromRegistry("net");
    // The entries are #old, nick and #new: the save keeps the nick entry too.
    ASSERT_EQ(3, back.GetCount());
    back.GetKey("#new", key);
    EXPECT_EQ("\x83\x4C\x81\x5B", key);
    RegCloseHive();
}

// A missing entry reads as empty and the ones after it are kept; a damaged count ends at the
// number of values the key holds.
TEST(ChannelDB, RegistryReadsAsManyEntriesAsTheCountSays)
{
    RegCloseHive();
    ScopedVeloraHome home;
    const std::string path = SettingGroupPath("net", "ChannelDB");
    const DWORD now = static_cast<DWORD>(std::time(nullptr));
    {
        CRegistryKey w(HKEY_CURRENT_USER, path, KEY_WRITE);
        // The count covers indexes 0 to 2, and index 1 is left without any value.
        w.SetDword("Item", 3);
        w.SetString("ChannelName0", "#a");
        w.SetDword("TimeStamp0", now);
        w.SetString("ChannelName2", "#c");
        w.SetString("KKeyword2", EncodeChannelKey("c"));
        w.SetDword("TimeStamp2", now);
    }
    const auto describe = [](const CChannelDB& db) {
        std::string out;
        // The stamp is reduced to set or unset, so the text does not depend on the time of the
        // run.
        for (const CChannelDBEntry& e : db)
            out += e.m_strName + "/" + e.m_strKey + "/" + (e.m_timeStamp ? "t" : "0") + ";";
        return out;
    };
    CChannelDB db;
    db.LoadFromRegistry("net");
    // The blank entry with stamp 0 also shows that loading does not expire anything.
    EXPECT_EQ("#a//t;//0;#c/c/t;", describe(db));
    {
        CRegistryKey w(HKEY_CURRENT_USER, path, KEY_WRITE);
        w.SetDword("Item", 0x7FFFFFFF);
    }
    // Loading replaces the list: the three entries from the first load are not kept in front of
    // these six.
    db.LoadFromRegistry("net");
    // Six values: as many entries at most, the stored ones where they are.
    EXPECT_EQ("#a//t;//0;#c/c/t;//0;//0;//0;", describe(db));
    RegCloseHive();
}

}  // namespace
