// The registry layout of a setting: one key per group below the setting's key. Every group is
// read and written through the field table, row by row.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "settings/registry/registrykey.h"
#include "settings/registry/registrylayout.h"
#include "settings/setting.h"
#include "settings/settingfields.h"
#include "settings/settinglist.h"
#include "settings/strutil.h"

namespace {

// The groups in the order the writer writes them; the remembered channels are written apart.
const char* const kSaveOrder[] = {"Style",  "AutoSave", "BEEP",  "ChannelAlias", "ChannelRegister", "Color",
                                  "Details", "EventSwitch", "Font", "IRC", "LogDirectory", "NOTIFY", "POPUPS",
                                  "System", "Telephony", "User", "WWW", "Service", "WF", "ScriptDetail", "Ignore"};

// The plain password of older stores, beside the scrambled one.
const char* const kPlainPasswordValue = "Password";

// Rows without a registry group carry a null group, and strcmp on null is undefined, so that test
// comes first. The match is case-sensitive: "Beep" does not find "BEEP".
bool InGroup(const CSettingField& f, const char* group)
{
    return f.reg.group && std::strcmp(f.reg.group, group) == 0;
}

// The colours stored as signed decimal text.
std::string ColorText(COLORREF c)
{
    // The longest text, "-2147483648", takes 11 characters and the terminator.
    char buf[16];
    // The colour goes through a signed 32-bit value first, so 0xFFFFFFFF is written as "-1".
    // Written unsigned as "4294967295", it would be out of range for the strtol in ReadRow where
    // long has 32 bits.
    std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(static_cast<std::int32_t>(c)));
    return buf;
}

// What the rows of one group read share besides the group's own key. LoadFieldGroup fills it once;
// servers and oldIndex are set by FindOldServerData, and only when a row of the group may need
// them.
struct CReadContext
{
    // Compared with fallback, to notice that a setting would be falling back on itself.
    const void* owner = nullptr;
    const void* fallback = nullptr;  // the default setting, which may be the one being read
    // True when the key name is empty, which selects the old layout; it changes how Keywords rows
    // are read.
    bool legacy = false;
    // The SERVERS key and the index under which it keeps older server data of this setting.
    std::unique_ptr<CRegistryKey> servers;
    // Stays -1 when no entry matched; servers may be null then.
    int oldIndex = -1;

    // False when there is no matching entry, no open key or no such value. Without a matching
    // entry, value is left untouched, so callers pass a string that is already empty or clear it
    // themselves.
    bool QueryOld(const std::string& name, std::string& value) const
    {
        // The index is tested first because servers is null until the lookup has run. IsOpen is
        // needed because QueryString returns 0, the same as ERROR_SUCCESS, without a key.
        return oldIndex >= 0 && servers->IsOpen() &&
               servers->QueryString(NumberedValueName(name, oldIndex), value, std::string()) == ERROR_SUCCESS;
    }
};

// The older form of the server data: hostname<i>, port<i>, nick<i> and password<i> at the
// first i whose setting<i> is exactly the key name.
void FindOldServerData(CReadContext& cx, const std::string& keyName)
{
    // The key stays open in the context, since QueryOld reads from it later while the rows are
    // processed.
    cx.servers = std::make_unique<CRegistryKey>(HKEY_CURRENT_USER, ServersKeyPath(), KEY_READ);
    int num = 0;
    cx.servers->QueryInt("Num", num, 0);
    // A damaged count cannot cause a long loop: a Num of 1000000 in a key that holds 12 values
    // ends at 12.
    num = cx.servers->BoundedCount(num);
    for (int i = 0; i < num; ++i) {
        std::string name;
        cx.servers->QueryString(NumberedValueName("setting", i), name, std::string());
        if (name == keyName) {
            cx.oldIndex = i;
            return;
        }
    }
}

// Works out the default handed to the key's query. It returns a copy taken before the query writes
// the field, so for RegMissing::Current the present value survives a missing registry value.
template <class T>
T MissingNumber(const CSettingField& f, void* owner, const CReadContext& cx)
{
    T& field = f.Of<T>(owner);
    switch (f.reg.missing) {
    case RegMissing::Current:
        break;
    case RegMissing::Default:
        return static_cast<T>(f.def.number);
    case RegMissing::Fallback:
        // When the fallback is the setting being read, this is its own present value. The built-in
        // number serves only when there is no fallback at all.
        return cx.fallback ? f.Of<T>(cx.fallback) : static_cast<T>(f.reg.builtin);
    // The old value name is the lower-cased current one plus the index: "Port" with oldIndex 2 is
    // looked up as "port2". When it is not found, the field's present value is the default.
    case RegMissing::OldServer: {
        std::string old;
        if (cx.QueryOld(MbMakeLower(f.reg.value), old))
            return static_cast<T>(std::atoi(old.c_str()));
        break;
    }
    }
    return field;
}

// The text counterpart of MissingNumber and the query together. It does the query itself because
// the Fallback case must also treat a present but empty value as missing.
void ReadText(const CSettingField& f, void* owner, CRegistryKey& key, const CReadContext& cx)
{
    std::string& field = f.Of<std::string>(owner);
    switch (f.reg.missing) {
    case RegMissing::Current: {
        // A copy, as the query writes into field and the default must not be the same string.
        const std::string current = field;
        key.QueryString(f.reg.value, field, current);
        break;
    }
    case RegMissing::Default:
        key.QueryString(f.reg.value, field, f.DefaultText());
        break;
    case RegMissing::Fallback:
        // Missing or empty: the default setting's text, else the built-in one. The default
        // setting's own text is the one this read has just emptied.
        key.QueryString(f.reg.value, field, std::string());
        // The default setting skips this step when it reads itself and goes straight to the
        // built-in text.
        if (field.empty() && cx.fallback && cx.fallback != cx.owner)
            field = f.Of<std::string>(cx.fallback);
        if (field.empty())
            field = f.DefaultText();
        break;
    // If the old entry is not found, old stays empty and a missing value empties the field; the
    // numeric case keeps the present value instead.
    case RegMissing::OldServer: {
        std::string old;
        cx.QueryOld(MbMakeLower(f.reg.value), old);
        key.QueryString(f.reg.value, field, old);
        break;
    }
    }
    // Runs after the query, so it also catches a value that is stored but empty, which the query's
    // own default does not cover.
    if (f.reg.after == RegAfter::EmptyIsDefault && field.empty())
        field = f.DefaultText();
}

// Normalises an int just read, so that a stored value outside the expected set never stays in the
// field: 5 becomes 1 under NonZeroIsOne, and 3 becomes 0 under OneOrTwoElseZero.
void ApplyAfter(const CSettingField& f, int& v)
{
    switch (f.reg.after) {
    case RegAfter::NonZeroIsOne:
        v = v ? 1 : 0;
        break;
    case RegAfter::OneOrTwoElseZero:
        if (v != 1 && v != 2)
            v = 0;
        break;
    case RegAfter::ZeroIsDefault:
        if (v == 0)
            v = static_cast<int>(f.def.number);
        break;
    // EmptyIsDefault concerns text and is handled in ReadText.
    default:
        break;
    }
}

// Reads one value according to the field's C++ type. The missing-value default is computed before
// the query overwrites the field, and the "after" rule is applied to Int and Text fields only.
void ReadScalar(const CSettingField& f, void* owner, CRegistryKey& key, const CReadContext& cx)
{
    switch (f.type) {
    case FieldType::Int: {
        int& v = f.Of<int>(owner);
        key.QueryInt(f.reg.value, v, MissingNumber<int>(f, owner, cx));
        ApplyAfter(f, v);
        break;
    }
    case FieldType::Dword: {
        DWORD& v = f.Of<DWORD>(owner);
        key.QueryDword(f.reg.value, v, MissingNumber<DWORD>(f, owner, cx));
        break;
    }
    case FieldType::Byte: {
        BYTE& v = f.Of<BYTE>(owner);
        key.QueryByte(f.reg.value, v, MissingNumber<BYTE>(f, owner, cx));
        break;
    }
    case FieldType::Text:
        ReadText(f, owner, key, cx);
        break;
    // reg.missing is not consulted here: a missing value keeps the present face name.
    case FieldType::FaceName: {
        FaceNameChars& face = f.Of<FaceNameChars>(owner);
        std::string text;
        key.QueryString(f.reg.value, text, GetFaceName(face));
        SetFaceName(face, text);
        break;
    }
    default:
        break;
    }
}

// The number of columns comes from the object, not from the registry, so columns must already hold
// its entries. Each missing value keeps what the column has now.
void ReadColumns(CRegistryKey& key, const std::string& prefix, CColumnList& columns)
{
    for (std::size_t i = 0; i < columns.size(); ++i) {
        CListColumnInfo& c = columns[i];
        const int n = static_cast<int>(i);
        std::string name;
        key.QueryString(NumberedValueName(prefix + "_column_name", n), name, c.GetName());
        // Must come before the name is parsed: a stored "Icon" is taken as the "Icon Path" column.
        if (name == "Icon")
            name = "Icon Path";
        c.SetKind(ParseColumnKindName(name));
        int visible = c.m_bVisible;
        key.QueryInt(NumberedValueName(prefix + "_column_visible", n), visible, c.m_bVisible);
        c.SetVisible(visible);
        int width = c.m_nWidth;
        key.QueryInt(NumberedValueName(prefix + "_column_width", n), width, c.m_nWidth);
        // A zero or negative stored width is ignored and the column keeps its present one.
        if (width > 0)
            c.SetWidth(width);
    }
}

// Writes the same three values per column that ReadColumns looks up, indexed from 0; the two must
// use the same name suffixes.
void WriteColumns(CRegistryKey& key, const std::string& prefix, const CColumnList& columns)
{
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int n = static_cast<int>(i);
        key.SetString(NumberedValueName(prefix + "_column_name", n), columns[i].GetName());
        key.SetDword(NumberedValueName(prefix + "_column_visible", n), static_cast<DWORD>(columns[i].m_bVisible));
        key.SetDword(NumberedValueName(prefix + "_column_width", n), static_cast<DWORD>(columns[i].m_nWidth));
    }
}

// Tries three places in turn: the encoded value, the plain value in the same key, then the
// password<i> value in SERVERS. The first one that exists wins even if it is empty, so an encoded
// empty password is not replaced by an older plain one.
void ReadPassword(CSetting& s, const CSettingField& f, CRegistryKey& key, const CReadContext& cx)
{
    std::string encoded;
    // QueryString also returns 0 when no key is open, so IsOpen must be tested or a missing key
    // would count as an empty password found.
    if (key.IsOpen() && key.QueryString(f.reg.value, encoded, std::string()) == ERROR_SUCCESS) {
        s.Password = DecodeChannelKey(encoded);
    } else if (key.IsOpen() && key.QueryString(kPlainPasswordValue, s.Password, std::string()) == ERROR_SUCCESS) {
        // Plain: the next save writes the encoded form and deletes it.
        s.Changed = 1;
    } else if (cx.QueryOld("password", s.Password)) {
        // Remembers where the plain copy lies so that WritePassword can delete it, and marks the
        // setting changed so that the next SaveToRegistry gets there.
        s.m_strLegacyPasswordKey = ServersKeyPath();
        s.m_strLegacyPasswordValue = NumberedValueName("password", cx.oldIndex);
        s.Changed = 1;
    } else {
        s.Password.clear();
    }
}

// Opens the key with the plain API because CRegistryKey creates a missing key when asked for
// KEY_SET_VALUE, and a clean-up must not create one.
void DeleteValueIfPresent(const std::string& keyPath, const std::string& valueName)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    // The result is ignored: a value that is already gone needs nothing more.
    RegDeleteValue(key, valueName.c_str());
    RegCloseKey(key);
}

// Replaces every known plain copy with the encoded form. The order matters: the encoded value is
// written first, so a failed write does not lose the password.
void WritePassword(CSetting& s, const CSettingField& f, CRegistryKey& key)
{
    // On failure the plain copies and the remembered legacy location both stay, so a later save
    // can try again.
    if (key.SetString(f.reg.value, EncodeChannelKey(s.Password)) != ERROR_SUCCESS || !key.IsOpen())
        return;
    // Only the encoded form stays once it is written.
    key.DeleteNamedValue(kPlainPasswordValue);
    // The location was set by ReadPassword or by LoadLegacyServers. Clearing it afterwards makes
    // the deletion happen once.
    if (!s.m_strLegacyPasswordKey.empty()) {
        DeleteValueIfPresent(s.m_strLegacyPasswordKey, s.m_strLegacyPasswordValue);
        s.m_strLegacyPasswordKey.clear();
        s.m_strLegacyPasswordValue.clear();
    }
}

// Reads one table row in the way its form stores it. It runs even when the key could not be
// opened; the queries then deliver their defaults.
void ReadRow(const CSettingField& f, void* owner, CRegistryKey& key, const CReadContext& cx)
{
    // Some rows may have no value name, and a std::string must not be built from null.
    const std::string name = f.reg.value ? f.reg.value : "";
    switch (f.reg.form) {
    case RegForm::None:
    case RegForm::Group:
        break;
    case RegForm::Value:
    case RegForm::Flag:
        ReadScalar(f, owner, key, cx);
        break;
    // Missing or empty text keeps the present colour. "-1" gives back 0xFFFFFFFF, the reverse of
    // ColorText; text without a number gives 0.
    case RegForm::ColorText: {
        std::string text;
        key.QueryString(name, text, std::string());
        // Leading blanks, an optional sign, the digits up to the first other character.
        if (!text.empty())
            f.Of<DWORD>(owner) = static_cast<DWORD>(static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10)));
        break;
    }
    case RegForm::Lines: {
        std::string& text = f.Of<std::string>(owner);
        // Held in a string of its own, as text is both the present value and the target of the
        // query.
        const std::string def = f.reg.missing == RegMissing::Default ? f.DefaultText() : text;
        key.QueryNumberedText(name, text, def);
        break;
    }
    case RegForm::Keywords:
        // In the old layout the keywords are closed by an empty value instead of having a count.
        if (cx.legacy) {
            key.QueryStringListN(name, f.Of<CStringList>(owner));
            break;
        }
        [[fallthrough]];
    case RegForm::Counted:
    case RegForm::CountedShared: {
        // A missing count reads as 0.
        int count = 0;
        key.QueryInt(f.reg.count, count, 0);
        key.QueryStringList(name, f.Of<CStringList>(owner), count, f.reg.entryDefault);
        break;
    }
    case RegForm::EndMarked: {
        // Only a setting has a server list: after it, the current server joins it.
        CSetting& s = *static_cast<CSetting*>(owner);
        CStringList values;
        key.QueryStringListN(name, values);
        s.ServerList.clear();
        for (const std::string& v : values)
            s.ServerList.AddUnique(v);
        // Uses HostName and Port as they stand now, so the rows that fill them have to be read
        // before this one.
        s.ServerList.AddServer(s.HostName, s.Port);
        break;
    }
    case RegForm::Password:
        ReadPassword(*static_cast<CSetting*>(owner), f, key, cx);
        break;
    case RegForm::Columns:
        ReadColumns(key, name, f.Of<CColumnList>(owner));
        break;
    case RegForm::Slots: {
        auto& channels = f.Of<std::array<std::string, kRegisteredChannelSlots>>(owner);
        // Clears every slot before its query, so a channel from an earlier load cannot remain.
        for (int i = 0; i < kRegisteredChannelSlots; ++i) {
            channels[i].clear();
            key.QueryString(NumberedValueName(name, i), channels[i], std::string());
        }
        break;
    }
    }
}

// The write side of ReadScalar; both switch on the field type, so a new type needs a case in each.
void WriteScalar(const CSettingField& f, void* owner, CRegistryKey& key)
{
    const bool flag = f.reg.form == RegForm::Flag;
    switch (f.type) {
    case FieldType::Int: {
        const int v = f.Of<int>(owner);
        // A flag is stored as 0 or 1 whatever non-zero number the field holds. Other ints keep
        // their bits: -1 is stored as 0xFFFFFFFF.
        key.SetDword(f.reg.value, flag ? (v ? 1u : 0u) : static_cast<DWORD>(v));
        break;
    }
    case FieldType::Dword:
        key.SetDword(f.reg.value, f.Of<DWORD>(owner));
        break;
    case FieldType::Byte:
        // Stored as a DWORD, widened without change of value.
        key.SetDword(f.reg.value, f.Of<BYTE>(owner));
        break;
    case FieldType::Text:
        key.SetString(f.reg.value, f.Of<std::string>(owner));
        break;
    case FieldType::FaceName:
        key.SetString(f.reg.value, GetFaceName(f.Of<FaceNameChars>(owner)));
        break;
    default:
        break;
    }
}

// The write side of ReadRow. The EndMarked and Password forms are tied to CSetting, so their rows
// may only stand in a table whose owner is one.
void WriteRow(const CSettingField& f, void* owner, CRegistryKey& key)
{
    const std::string name = f.reg.value ? f.reg.value : "";
    switch (f.reg.form) {
    case RegForm::None:
    case RegForm::Group:
        break;
    case RegForm::Value:
    case RegForm::Flag:
        WriteScalar(f, owner, key);
        break;
    case RegForm::ColorText:
        key.SetString(name, ColorText(f.Of<DWORD>(owner)));
        break;
    case RegForm::Lines:
        key.SetNumberedText(name, f.Of<std::string>(owner));
        break;
    case RegForm::Counted:
    // Keywords are written with a count, as ReadRow expects for a non-empty key name; the
    // end-marked form is only ever read.
    case RegForm::Keywords:
        key.SetDword(f.reg.count, static_cast<DWORD>(f.Of<CStringList>(owner).size()));
        key.SetStringList(name, f.Of<CStringList>(owner));
        break;
    // Only the entries are written. ReadRow does read a count for this form, but this row leaves
    // that value alone.
    case RegForm::CountedShared:
        key.SetStringList(name, f.Of<CStringList>(owner));
        break;
    // No count is stored: the reader stops at the empty value that closes the list.
    case RegForm::EndMarked:
        key.ReplaceStringList(name, f.Of<CServerList>(owner));
        break;
    case RegForm::Password:
        WritePassword(*static_cast<CSetting*>(owner), f, key);
        break;
    case RegForm::Columns:
        WriteColumns(key, name, f.Of<CColumnList>(owner));
        break;
    case RegForm::Slots: {
        // Slot 0 never receives a name.
        const auto& channels = f.Of<std::array<std::string, kRegisteredChannelSlots>>(owner);
        for (int i = 1; i < kRegisteredChannelSlots; ++i)
            key.SetString(NumberedValueName(name, i), channels[i]);
        break;
    }
    }
}

// A group that an object reads and writes itself: true when the group was one.
bool ObjectGroupIo(std::span<const CSettingField> table, void* owner, const std::string& keyName, const char* group,
                   bool save)
{
    // One row of form Group marks the whole group as belonging to an object; its type selects
    // which object below.
    const CSettingField* object = nullptr;
    for (const CSettingField& f : table)
        if (InGroup(f, group) && f.reg.form == RegForm::Group)
            object = &f;
    if (!object)
        return false;
    switch (object->type) {
    case FieldType::EventSwitch: {
        CEventSwitch& events = object->Of<CEventSwitch>(owner);
        save ? events.Save(keyName) : events.Load(keyName);
        break;
    }
    case FieldType::NotifyList: {
        CNotifyList& notify = object->Of<CNotifyList>(owner);
        save ? notify.SaveToRegistry(keyName) : notify.LoadFromRegistry(keyName);
        break;
    }
    case FieldType::ChannelDB: {
        CChannelDB& channels = object->Of<CChannelDB>(owner);
        save ? channels.SaveToRegistry(keyName) : channels.LoadFromRegistry(keyName);
        break;
    }
    // An object type without a case still counts as handled, so the callers do not go on to the
    // single rows.
    default:
        break;
    }
    return true;
}

}  // namespace

// Reads one group into owner, which must be the object the table's fields describe. An empty
// keyName selects the old layout through SettingGroupPath, and fallback may be null.
void LoadFieldGroup(std::span<const CSettingField> table, void* owner, const std::string& keyName, const char* group,
                    const void* fallback)
{
    if (ObjectGroupIo(table, owner, keyName, group, false))
        return;
    CReadContext cx;
    cx.owner = owner;
    cx.fallback = fallback;
    // The same test by which SettingGroupPath chooses the old location.
    cx.legacy = keyName.empty();
    for (const CSettingField& f : table) {
        // SERVERS is searched only for a group with a row that can use the older data; one search
        // serves all of its rows.
        if (InGroup(f, group) && (f.reg.missing == RegMissing::OldServer || f.reg.form == RegForm::Password)) {
            // Looked up before the group's key is opened.
            FindOldServerData(cx, keyName);
            break;
        }
    }
    // A key that does not open is not an error here: the rows still run, so that missing values
    // get their defaults.
    CRegistryKey key(HKEY_CURRENT_USER, SettingGroupPath(keyName, group), KEY_READ);
    // Rows are read in table order, which matters where one uses fields filled by another.
    for (const CSettingField& f : table)
        if (InGroup(f, group))
            ReadRow(f, owner, key, cx);
}

// Writes one group of owner. The owner is not const because writing a password also clears the
// remembered place of its plain copy.
void SaveFieldGroup(std::span<const CSettingField> table, void* owner, const std::string& keyName, const char* group)
{
    if (ObjectGroupIo(table, owner, keyName, group, true))
        return;
    // KEY_WRITE includes KEY_SET_VALUE, so a missing group key is created.
    CRegistryKey key(HKEY_CURRENT_USER, SettingGroupPath(keyName, group), KEY_WRITE);
    if (!key.IsOpen())
        return;
    for (const CSettingField& f : table)
        if (InGroup(f, group))
            WriteRow(f, owner, key);
}

// Supplies the setting table and the fallback setting, which may be this very object; ReadText
// allows for that case.
void CSetting::LoadGroup(const std::string& keyName, const char* group)
{
    LoadFieldGroup(SettingFields(), this, keyName, group, FallbackSetting());
}

// Stores just the event switches, the notify list and the ignore group, without waiting for a full
// save. Changed is left as it is, so other pending changes are still written later.
void CSetting::SaveEventSwitchGroups()
{
    if (Temporary || !IsValidSettingName(Name))
        return;
    EventSwitch.Save(Name);
    NotifyList.SaveToRegistry(Name);
    SaveGroup(Name, "Ignore");
}

void CSetting::SaveGroup(const std::string& keyName, const char* group)
{
    SaveFieldGroup(SettingFields(), this, keyName, group);
}

// The group readers and writers by name.
#define VELORA_SETTING_GROUP(Suffix, group)                                                         \
    void CSetting::Load##Suffix(const std::string& keyName) { LoadGroup(keyName, group); }         \
    void CSetting::Save##Suffix(const std::string& keyName) { SaveGroup(keyName, group); }
// Each line defines a pair such as LoadBeep and SaveBeep. The quoted name must equal the table's
// group exactly, or no row matches and nothing is read or written. An empty key name, as
// LoadLegacyServers passes, reads the old layout: LoadDetails then reads the "Socks" key.
VELORA_SETTING_GROUP(AutoSave, "AutoSave")
VELORA_SETTING_GROUP(Beep, "BEEP")
VELORA_SETTING_GROUP(ChannelAlias, "ChannelAlias")
VELORA_SETTING_GROUP(RegisteredChannels, "ChannelRegister")
VELORA_SETTING_GROUP(Color, "Color")
VELORA_SETTING_GROUP(Details, "Details")
VELORA_SETTING_GROUP(Font, "Font")
VELORA_SETTING_GROUP(Irc, "IRC")
VELORA_SETTING_GROUP(LogDirectory, "LogDirectory")
VELORA_SETTING_GROUP(Popups, "POPUPS")
VELORA_SETTING_GROUP(Style, "Style")
VELORA_SETTING_GROUP(System, "System")
VELORA_SETTING_GROUP(Telephony, "Telephony")
VELORA_SETTING_GROUP(User, "User")
VELORA_SETTING_GROUP(Www, "WWW")
VELORA_SETTING_GROUP(ServiceList, "Service")
VELORA_SETTING_GROUP(WritableFiles, "WF")
VELORA_SETTING_GROUP(ScriptDetail, "ScriptDetail")
VELORA_SETTING_GROUP(Ignore, "Ignore")
#undef VELORA_SETTING_GROUP

void CSetting::LoadFromRegistry(int index)
{
    // Index -1 stands for the default setting, whose key is "Default"; others find their key name
    // in setting<index>. If no usable name results, the method returns with the groups unread and
    // the stored key name unchanged.
    CRegTransaction tx(FALSE);
    {
        // The inner scope closes SERVERS before the groups open their own keys. For index -1 the
        // value asked for is "setting-1", and Name becomes empty if that is missing.
        CRegistryKey servers(HKEY_CURRENT_USER, ServersKeyPath(), KEY_READ);
        servers.QueryString(NumberedValueName("setting", index), Name, std::string());
    }
    if (index >= 0 && !Name.empty() && !IsValidSettingName(Name)) {
        // Not a name of one key of its own: its groups are not read.
        Name.clear();
    }
    const std::string keyName = index == -1 ? std::string(kDefaultSettingKeyName) : Name;
    if (keyName.empty())
        return;
    for (const CRegistryGroup& g : kSettingGroups)
        LoadGroup(keyName, g.name);
    // What was just read equals what is stored, so the channels need no write until they change.
    ChannelDB.m_bDirty = 0;
    // Lets the next SaveToRegistry tell a plain save from one under a new name.
    m_strStoredKeyName = keyName;
}

void CSetting::SaveToRegistry(int index)
{
    if (Temporary)
        return;
    // Begun before the first write; if it fails, nothing is written and Changed stays set for a
    // later save.
    CRegTransaction tx(TRUE);
    if (tx.Result() != ERROR_SUCCESS)
        return;
    // The default setting has no entry in the SERVERS list.
    if (index >= 0) {
        CRegistryKey servers(HKEY_CURRENT_USER, ServersKeyPath(), KEY_WRITE);
        servers.SetString(NumberedValueName("setting", index), Name);
    }
    const std::string keyName = index == -1 ? std::string(kDefaultSettingKeyName) : Name;
    if (keyName.empty() || (index >= 0 && !IsValidSettingName(keyName)))
        return;
    // A renamed or new setting writes all of its groups under its new key, its remembered
    // channels included, so that nothing of an older key of that name is read back.
    if (m_strStoredKeyName.empty() || MbCompareNoCase(m_strStoredKeyName, keyName) != 0)
        Changed = 1;
    // The channels have their own dirty mark, so they can be saved when nothing else changed. They
    // are not in kSaveOrder, so a full save must include them here.
    if (ChannelDB.m_bDirty || Changed == 1)
        ChannelDB.SaveToRegistry(keyName);
    // The groups are written together or not at all: there is no mark per group.
    if (Changed == 1) {
        for (const char* group : kSaveOrder)
            SaveGroup(keyName, group);
        // Cleared only after the loop, and not on the early returns above, so an unsaved setting
        // stays marked.
        Changed = 0;
    }
    // The next save compares this without regard to case, as registry key names do: "Home" renamed
    // to "HOME" is still the same key and forces no full write.
    m_strStoredKeyName = keyName;
}

// Writes the remembered channels at once, whether or not they are marked dirty. Temporary settings
// and names that cannot be a key are skipped, as in SaveEventSwitchGroups.
void CSetting::SaveChannelDB()
{
    if (Temporary || !IsValidSettingName(Name))
        return;
    ChannelDB.SaveToRegistry(Name);
}
