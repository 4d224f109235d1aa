// A setting exported to and imported from a preference file (.vel): an INI file of sections and
// keys of its own, Shift-JIS values, CR LF line ends. Every section and key comes from the field
// table, in the order of its rows.
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "settings/registry/registrykey.h"
#include "settings/setting.h"
#include "settings/settingfields.h"
#include "settings/settinglist.h"
#include "settings/strutil.h"
#include "platform/profile.h"
#include "platform/sjis.h"
#include "platform/userdirs.h"

namespace {

// The longest run of line0, line1, ... (or of numbered sections) a reader takes.
constexpr int kMaxFileListEntries = 1024;

// The plain password of older writers, beside the scrambled one.
const char* const kPlainPasswordKey = "Password";

using Slots = std::array<std::string, kRegisteredChannelSlots>;

// Sections and keys are set in memory and the whole file is written once. A value the file's
// lines cannot carry (a line break or NUL) fails the whole write.
class CVelWriter
{
public:
    explicit CVelWriter(CProfileFile& file) : m_file(file) {}

    // Quoted where the reader would change it, so that every value reads back as it was.
    void Text(const std::string& section, const std::string& key, const std::string& value)
    {
        TextAsIs(section, key, QuoteProfileValue(value));
    }
    void TextAsIs(const std::string& section, const std::string& key, const std::string& value)
    {
        if (!m_file.SetValue(section, key, value))
            m_ok = false;
    }
    void Int(const std::string& section, const std::string& key, int value)
    {
        if (!m_file.SetInt(section, key, value))
            m_ok = false;
    }
    // prefix0, prefix1, ... in list order.
    void List(const std::string& section, const std::string& prefix, const CStringList& list)
    {
        int i = 0;
        for (const std::string& entry : list)
            Text(section, NumberedValueName(prefix, i++), entry);
    }
    void Fail() { m_ok = false; }
    bool Ok() const { return m_ok; }
    CProfileFile& File() { return m_file; }

private:
    CProfileFile& m_file;
    bool m_ok = true;
};

// Reads keys of a loaded file; a missing key leaves the field as it is.
class CVelReader
{
public:
    explicit CVelReader(const CProfileFile& file) : m_file(file) {}

    std::optional<std::string> Value(const std::string& section, const std::string& key) const
    {
        return m_file.GetValue(section, key);
    }
    std::string TextOr(const std::string& section, const std::string& key, const std::string& def) const
    {
        return Value(section, key).value_or(def);
    }
    // The leading decimal number as a 32-bit value; def when missing or empty.
    int IntOr(const std::string& section, const std::string& key, int def) const
    {
        return m_file.GetInt(section, key, def);
    }
    // prefix0, prefix1, ... up to the first missing or empty one.
    CStringList LineList(const std::string& section, const std::string& prefix) const
    {
        CStringList lines;
        for (int i = 0; i < kMaxFileListEntries; ++i) {
            const std::optional<std::string> v = Value(section, NumberedValueName(prefix, i));
            if (!v || v->empty())
                break;
            lines.push_back(*v);
        }
        return lines;
    }
    const CProfileFile& File() const { return m_file; }

private:
    const CProfileFile& m_file;
};

std::string JoinLines(const CStringList& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

CStringList SplitLines(const std::string& text)
{
    CStringList lines;
    SplitString(text, lines, "\r\n");
    return lines;
}

void WriteColumns(CVelWriter& w, const std::string& section, const std::string& prefix, const CColumnList& columns)
{
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int n = static_cast<int>(i);
        w.Text(section, NumberedValueName(prefix + "_column_name", n), columns[i].GetName());
        w.Int(section, NumberedValueName(prefix + "_column_visible", n), columns[i].m_bVisible);
        w.Int(section, NumberedValueName(prefix + "_column_width", n), columns[i].m_nWidth);
    }
}

void ReadColumns(const CVelReader& r, const std::string& section, const std::string& prefix, CColumnList& columns)
{
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int n = static_cast<int>(i);
        CListColumnInfo& c = columns[i];
        c.SetKind(ParseColumnKindName(r.TextOr(section, NumberedValueName(prefix + "_column_name", n), c.GetName())));
        c.m_bVisible = r.IntOr(section, NumberedValueName(prefix + "_column_visible", n), c.m_bVisible);
        const int width = r.IntOr(section, NumberedValueName(prefix + "_column_width", n), c.m_nWidth);
        if (width > 0)
            c.m_nWidth = width;
    }
}

void WriteNotify(CVelWriter& w, const std::string& section, const CNotifyList& notify)
{
    w.Int(section, "UseNotify", notify.bUseNotify);
    w.Int(section, "Frequency", notify.nFrequency);
    int n = 0;
    for (const CNotifyEntry& e : notify.m_entries) {
        w.Text(section, NumberedValueName("nick", n), e.m_strNotifyNick);
        w.Int(section, NumberedValueName("execwhois", n), e.m_bExecWhois);
        w.Text(section, NumberedValueName("wavefilepath", n), e.m_strWaveFilePath);
        ++n;
    }
}

// The entries are added to those the setting has.
void ReadNotify(const CVelReader& r, const std::string& section, CNotifyList& notify)
{
    notify.bUseNotify = r.IntOr(section, "UseNotify", notify.bUseNotify);
    notify.nFrequency = r.IntOr(section, "Frequency", notify.nFrequency);
    for (int i = 0; i < kMaxFileListEntries; ++i) {
        const std::string nick = r.TextOr(section, NumberedValueName("nick", i), std::string());
        if (nick.empty())
            break;
        notify.Add(nick, r.IntOr(section, NumberedValueName("execwhois", i), 0),
                   r.TextOr(section, NumberedValueName("wavefilepath", i), std::string()));
    }
}

void WriteRows(std::span<const CSettingField> table, const void* owner, CVelWriter& w);
void ReadRows(std::span<const CSettingField> table, void* owner, const CVelReader& r);

void WriteValue(const CSettingField& f, const void* owner, CVelWriter& w)
{
    const std::string sec = f.ini.section;
    const std::string key = f.ini.key;
    switch (f.type) {
    case FieldType::Int:
        w.Int(sec, key, f.Of<int>(owner));
        break;
    case FieldType::Dword:
        // "%d": an unsigned value of 0x80000000 or more is written as a negative number.
        w.Int(sec, key, static_cast<int>(f.Of<DWORD>(owner)));
        break;
    case FieldType::Byte:
        w.Int(sec, key, f.Of<BYTE>(owner));
        break;
    case FieldType::Text:
        w.Text(sec, key, f.Of<std::string>(owner));
        break;
    case FieldType::FaceName:
        w.Text(sec, key, GetFaceName(f.Of<FaceNameChars>(owner)));
        break;
    default:
        break;
    }
}

void ReadValue(const CSettingField& f, void* owner, const CVelReader& r)
{
    const std::string sec = f.ini.section;
    const std::string key = f.ini.key;
    const bool toDefault = f.ini.missing == IniMissing::Default;
    switch (f.type) {
    case FieldType::Int: {
        int& v = f.Of<int>(owner);
        v = r.IntOr(sec, key, toDefault ? static_cast<int>(f.def.number) : v);
        break;
    }
    case FieldType::Dword: {
        DWORD& v = f.Of<DWORD>(owner);
        v = static_cast<DWORD>(r.IntOr(sec, key, toDefault ? static_cast<int>(f.def.number) : static_cast<int>(v)));
        break;
    }
    case FieldType::Byte: {
        BYTE& v = f.Of<BYTE>(owner);
        v = static_cast<BYTE>(r.IntOr(sec, key, v));
        break;
    }
    case FieldType::Text: {
        std::string& v = f.Of<std::string>(owner);
        if (std::optional<std::string> text = r.Value(sec, key))
            v = *text;
        else if (toDefault)
            v = f.DefaultText();
        break;
    }
    case FieldType::FaceName: {
        // A missing or empty face name leaves the font's.
        const std::string face = r.TextOr(sec, key, std::string());
        if (!face.empty())
            SetFaceName(f.Of<FaceNameChars>(owner), face);
        break;
    }
    default:
        break;
    }
}

void WriteRow(std::span<const CSettingField> table, std::size_t at, const void* owner, CVelWriter& w)
{
    const CSettingField& f = table[at];
    const std::string sec = f.ini.section ? f.ini.section : "";
    const std::string key = f.ini.key ? f.ini.key : "";
    switch (f.ini.form) {
    case IniForm::None:
    case IniForm::PairSecond:
        break;
    case IniForm::Value:
        WriteValue(f, owner, w);
        break;
    case IniForm::Password:
        w.Text(sec, key, EncodeChannelKey(f.Of<std::string>(owner)));
        break;
    case IniForm::Servers: {
        int n = 0;
        for (const std::string& entry : f.Of<CServerList>(owner)) {
            std::string host;
            int port = 0;
            SplitHostPort(entry, host, port);
            const std::string server = NumberedValueName(sec, n++);
            w.Text(server, "ServerName", host);
            w.Int(server, "Port", port);
        }
        break;
    }
    case IniForm::Blanks: {
        std::string joined;
        for (const std::string& entry : SplitLines(f.Of<std::string>(owner)))
            joined += entry + " ";
        // The blanks only separate the entries, so the reader's trimming loses nothing.
        w.TextAsIs(sec, key, joined);
        break;
    }
    case IniForm::Lines:
        w.List(sec, key, SplitLines(f.Of<std::string>(owner)));
        break;
    case IniForm::QuotedLines: {
        // Always quoted, as such files have them.
        int n = 0;
        for (const std::string& entry : f.Of<CStringList>(owner))
            w.TextAsIs(sec, NumberedValueName(key, n++), "\"" + entry + "\"");
        break;
    }
    case IniForm::List:
        w.List(sec, key, f.Of<CStringList>(owner));
        break;
    case IniForm::PairFirst: {
        // Written only when the two lists pair, entry for entry.
        const CSettingField& second = table[at + 1];
        const CStringList& a = f.Of<CStringList>(owner);
        const CStringList& b = second.Of<CStringList>(owner);
        if (a.empty() || a.size() != b.size())
            break;
        w.List(sec, key, a);
        w.List(sec, second.ini.key, b);
        break;
    }
    case IniForm::Columns:
        WriteColumns(w, sec, key, f.Of<CColumnList>(owner));
        break;
    case IniForm::Slots: {
        const Slots& channels = f.Of<Slots>(owner);
        for (int i = 0; i < kRegisteredChannelSlots; ++i)
            w.Text(sec, NumberedValueName(key, i), channels[i]);
        break;
    }
    case IniForm::Section:
        if (f.type == FieldType::EventSwitch)
            WriteRows(EventSwitchFields(), &f.Of<CEventSwitch>(owner), w);
        else if (f.type == FieldType::NotifyList)
            WriteNotify(w, sec, f.Of<CNotifyList>(owner));
        else if (f.type == FieldType::ChannelDB && !f.Of<CChannelDB>(owner).SaveToFile(w.File()))
            w.Fail();
        break;
    }
}

void ReadRow(std::span<const CSettingField> table, std::size_t at, void* owner, const CVelReader& r)
{
    const CSettingField& f = table[at];
    const std::string sec = f.ini.section ? f.ini.section : "";
    const std::string key = f.ini.key ? f.ini.key : "";
    switch (f.ini.form) {
    case IniForm::None:
    case IniForm::PairSecond:
        break;
    case IniForm::Value:
        ReadValue(f, owner, r);
        break;
    case IniForm::Password: {
        std::string& password = f.Of<std::string>(owner);
        if (std::optional<std::string> scrambled = r.Value(sec, key))
            password = DecodeChannelKey(*scrambled);
        else if (std::optional<std::string> plain = r.Value(sec, kPlainPasswordKey))
            password = *plain;
        break;
    }
    case IniForm::Servers: {
        // Up to the first section without a name or with port 0.
        CServerList& list = f.Of<CServerList>(owner);
        for (int i = 0; i < kMaxFileListEntries; ++i) {
            const std::string server = NumberedValueName(sec, i);
            const std::string host = r.TextOr(server, "ServerName", std::string());
            const int port = r.IntOr(server, "Port", 0);
            if (host.empty() || port == 0)
                break;
            list.AddServer(host, port);
        }
        break;
    }
    case IniForm::Blanks: {
        CStringList entries;
        SplitString(r.TextOr(sec, key, f.DefaultText()), entries, " ");
        f.Of<std::string>(owner) = JoinLines(entries);
        break;
    }
    case IniForm::Lines: {
        // Without line0 the field keeps its text.
        const CStringList lines = r.LineList(sec, key);
        if (!lines.empty())
            f.Of<std::string>(owner) = JoinLines(lines);
        break;
    }
    case IniForm::QuotedLines:
    case IniForm::List:
        f.Of<CStringList>(owner) = r.LineList(sec, key);
        break;
    case IniForm::PairFirst: {
        // The pairs up to the first one that misses a half.
        const CSettingField& second = table[at + 1];
        CStringList& a = f.Of<CStringList>(owner);
        CStringList& b = second.Of<CStringList>(owner);
        a.clear();
        b.clear();
        for (int i = 0; i < kMaxFileListEntries; ++i) {
            const std::string first = r.TextOr(sec, NumberedValueName(key, i), std::string());
            const std::string other = r.TextOr(sec, NumberedValueName(second.ini.key, i), std::string());
            if (first.empty() || other.empty())
                break;
            a.push_back(first);
            b.push_back(other);
        }
        break;
    }
    case IniForm::Columns:
        ReadColumns(r, sec, key, f.Of<CColumnList>(owner));
        break;
    case IniForm::Slots: {
        Slots& channels = f.Of<Slots>(owner);
        for (int i = 0; i < kRegisteredChannelSlots; ++i)
            channels[i] = r.TextOr(sec, NumberedValueName(key, i), std::string());
        break;
    }
    case IniForm::Section:
        if (f.type == FieldType::EventSwitch)
            ReadRows(EventSwitchFields(), &f.Of<CEventSwitch>(owner), r);
        else if (f.type == FieldType::NotifyList)
            ReadNotify(r, sec, f.Of<CNotifyList>(owner));
        else if (f.type == FieldType::ChannelDB)
            f.Of<CChannelDB>(owner).LoadFromFile(r.File());
        break;
    }
}

void WriteRows(std::span<const CSettingField> table, const void* owner, CVelWriter& w)
{
    for (std::size_t i = 0; i < table.size(); ++i)
        WriteRow(table, i, owner, w);
}

void ReadRows(std::span<const CSettingField> table, void* owner, const CVelReader& r)
{
    for (std::size_t i = 0; i < table.size(); ++i)
        ReadRow(table, i, owner, r);
}

// Only a file that exists and can be read is taken.
bool LoadExistingFile(const std::string& path, CProfileFile& file)
{
    struct stat st;
    if (::stat(SjisPathToLocal(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return file.Load(path) != FALSE;
}

// The file holds the encoded server password: it is never readable by others, not even for
// the moment between creation and the first write.
bool SaveOwnerOnly(const CProfileFile& file, const std::string& path)
{
    const std::string local = SjisPathToLocal(path);
    bool created = false;
    int fd = ::open(local.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd >= 0)
        created = true;
    else if (errno == EEXIST)
        fd = ::open(local.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    if (!file.Save(path)) {
        if (created)
            ::unlink(local.c_str());
        return false;
    }
    // The replaced file's mode is kept by the save; a file we could not change first is
    // narrowed now that the new one is ours.
    ::chmod(local.c_str(), 0600);
    return true;
}

} // namespace

bool CSetting::WriteFile(const std::string& path) const
{
    CProfileFile file;
    CVelWriter w(file);
    w.Text("IRC", "Name", Name);
    WriteRows(SettingFields(), this, w);
    if (!w.Ok())
        return false;  // nothing is replaced by a file that lacks a value
    return SaveOwnerOnly(file, ResolveProgramPath(path));
}

namespace {

// A name that cannot be a setting's own key is refused, like the setting list refuses it, unless
// the caller asks for another one before the setting is added.
bool ReadLoadedFile(CSetting& s, const CProfileFile& file, const std::string& name, bool bAnyName)
{
    if (name.empty() || (!bAnyName && !IsValidSettingName(name)))
        return false;
    s.Name = name;
    ReadRows(SettingFields(), &s, CVelReader(file));
    return true;
}

} // namespace

bool CSetting::LoadFromFile(const std::string& path, bool bAnyName)
{
    CProfileFile file;
    if (!LoadExistingFile(ResolveProgramPath(path), file))
        return false;
    return ReadLoadedFile(*this, file, file.GetValue("IRC", "Name").value_or(std::string()), bAnyName);
}

bool CSetting::ReadFile(const std::string& path, const std::string& name)
{
    CProfileFile file;
    if (!LoadExistingFile(ResolveProgramPath(path), file))
        return false;
    return ReadLoadedFile(*this, file, name, false);
}
