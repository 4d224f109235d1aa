// The stored fields of a setting in one table: where each one lives in the object, its
// constructor value, whether CopyFrom takes it, its registry group and value, and its
// preference-file section and key. The constructor, CopyFrom, the registry groups and the
// preference file all walk this table; lists and objects with rules of their own are rows too,
// so that every group is written in the order of its rows.
#pragma once

#include <cstdint>
#include <span>
#include <string>

enum class FieldType : std::uint8_t {
    Int,          // int
    Dword,        // DWORD, COLORREF
    Byte,         // BYTE
    Text,         // std::string
    FaceName,     // the face name of a LOGFONT
    StringList,   // CStringList
    ServerList,   // CServerList
    Columns,      // CColumnList: entries changed in place, never added or removed
    Slots,        // the registered channel slots
    EventSwitch,  // CEventSwitch, a table of its own
    NotifyList,   // CNotifyList, with its own registry code
    ChannelDB,    // CChannelDB, with its own registry and file code
};

enum class RegForm : std::uint8_t {
    None,          // not in the registry
    Value,         // DWORD for numbers, SZ for texts
    Flag,          // DWORD, written 0/1
    ColorText,     // SZ, the colour as signed decimal text; an empty text keeps the colour
    Lines,         // a CR LF text, one value per line, an empty value after the last
    Counted,       // list `value`0, `value`1, ... after its count value `count`
    CountedShared, // the same, counted by a count value that the row before writes
    Keywords,      // Counted; at the old location closed by an empty value, no count read
    EndMarked,     // the server list: values up to the first empty one, then the current server
    Password,      // SZ scrambled under `value`; a plain Password of older stores only read
    Columns,       // `value`_column_name<i>, `value`_column_visible<i>, `value`_column_width<i>
    Slots,         // `value`<i>: slots 0 to 19 read, 1 to 19 written
    Group,         // an object that reads and writes the whole group itself
};

// What a registry read puts into the field when the value is missing.
enum class RegMissing : std::uint8_t {
    Current,    // the field keeps its value
    Default,    // the constructor value
    Fallback,   // the list's default setting's value; without one `builtin` (texts: the
                // constructor value), and for texts also when the value is empty
    OldServer,  // the older server data kept beside the setting's name; without it texts are
                // empty and numbers keep their value
};

// A rule applied to the value a registry read gave.
enum class RegAfter : std::uint8_t { None, NonZeroIsOne, OneOrTwoElseZero, ZeroIsDefault, EmptyIsDefault };

enum class IniForm : std::uint8_t {
    None,        // not in the file
    Value,       // "%d" for numbers, texts as they are
    Password,    // scrambled under `key`; a plain Password of older writers read when missing
    Servers,     // sections [Server0], [Server1], ... of ServerName and Port
    Blanks,      // a CR LF list written with one blank after each entry, read split at blanks
    Lines,       // a CR LF text as `key`0, `key`1, ...; without `key`0 the field is kept
    QuotedLines, // a list as `key`0, ... each in double quotes; the reader empties it first
    List,        // a list as `key`0, `key`1, ...; the reader empties it first
    PairFirst,   // with the next row (PairSecond): two lists written only when they pair
    PairSecond,
    Columns,     // `key`_column_name<i>, `key`_column_visible<i>, `key`_column_width<i>
    Slots,       // `key`0 to `key`19, empty ones included
    Section,     // an object with a section of its own
};

// What a file read puts into the field when the key is missing.
enum class IniMissing : std::uint8_t { Current, Default, EmptyKeeps };

struct CFieldDefault
{
    long long number = 0;
    const char* text = nullptr;
    std::string (*make)() = nullptr;  // a text worked out at construction
};

struct CRegPlace
{
    const char* group = nullptr;
    const char* value = nullptr;
    RegForm form = RegForm::None;
    RegMissing missing = RegMissing::Current;
    RegAfter after = RegAfter::None;
    long long builtin = 0;           // RegMissing::Fallback without a default setting
    const char* count = nullptr;     // the count value of a counted list
    const char* entryDefault = "";   // what a missing entry of a counted list reads as
};

struct CIniPlace
{
    const char* section = nullptr;
    const char* key = nullptr;
    IniForm form = IniForm::None;
    IniMissing missing = IniMissing::Current;
};

struct CSettingField
{
    const char* member;
    FieldType type;
    void* (*at)(void* owner);
    CFieldDefault def;
    bool copied;
    CRegPlace reg;
    CIniPlace ini;

    template <class T>
    T& Of(void* owner) const
    {
        return *static_cast<T*>(at(owner));
    }
    template <class T>
    const T& Of(const void* owner) const
    {
        return *static_cast<const T*>(at(const_cast<void*>(owner)));
    }
    std::string DefaultText() const;
};

// The rows of a CSetting, and those of its CEventSwitch.
std::span<const CSettingField> SettingFields();
std::span<const CSettingField> EventSwitchFields();

// Every field of the table set to its constructor value (objects and lists are left alone).
void ApplyFieldDefaults(std::span<const CSettingField> table, void* owner);
// Every row that CopyFrom takes, copied from source.
void CopyFields(std::span<const CSettingField> table, void* target, const void* source);

// The fields of `table` that live in one registry group of a setting's key (an empty key name:
// the group's old location). fallback is the same object of the list's default setting, or null.
void LoadFieldGroup(std::span<const CSettingField> table, void* owner, const std::string& keyName, const char* group,
                    const void* fallback);
void SaveFieldGroup(std::span<const CSettingField> table, void* owner, const std::string& keyName, const char* group);
