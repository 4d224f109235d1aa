/*
 * Keeps a section/key settings file as a list of lines and edits it in place. Load splits the data
 * into lines, marks each as a section header, a key or neither, and keeps its raw text, so
 * comments, blank lines and untouched entries come back out of Save. Lookups find the header first
 * and then search the lines up to the next header; values are parsed from the raw text on each
 * read. The free functions at the end load the file anew on every call, and the writing one saves
 * it whole after a change, so nothing is carried from one call to the next.
 */
#include "platform/profile.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/sjis.h"
#include "platform/wholefile.h"

namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view Trim(std::string_view s)
{
    const std::size_t b = s.find_first_not_of(kBlanks);
    if (b == std::string_view::npos)
        return {};
    const std::size_t e = s.find_last_not_of(kBlanks);
    return s.substr(b, e - b + 1);
}

std::string_view TrimRight(std::string_view s)
{
    const std::size_t e = s.find_last_not_of(kBlanks);
    return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}

// The longest head of s of at most PROFILE_MAX_VALUE bytes that ends after a whole character.
std::string_view CutValue(std::string_view s)
{
    return s.substr(0, SjisCutLength(s, PROFILE_MAX_VALUE));
}

// Index of the first single-byte character c in s (trail bytes skipped), or npos.
std::size_t FindChar(std::string_view s, char c)
{
    // Steps by whole characters because a Shift-JIS trail byte can have the value of "]" (0x5D); a
    // plain find would end a section name in the middle of a character.
    for (std::size_t i = 0; i < s.size(); i += SjisCharLen(s, i))
        if (s[i] == c && SjisCharLen(s, i) == 1)
            return i;
    return std::string_view::npos;
}

bool BreaksLine(std::string_view s)
{
    // The length 3 is given explicitly, since a view made from the bare literal would stop at the
    // NUL and leave it out of the set.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// A name whose last byte is a lead byte without its trail: written as a section "[name]", its
// "]" would read as that trail byte and the section would be lost.
bool EndsInLoneLeadByte(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t len = SjisCharLen(s, i);
        // Only the last character can answer true. This relies on SjisCharLen giving 1 for a lead
        // byte that has nothing after it.
        if (i + len >= s.size())
            return len == 1 && IsLeadByte(s[i]);
        i += len;
    }
    return false;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && SjisCompareNoCase(a, b) == 0;
}

bool IsBlank(std::string_view s)
{
    return Trim(s).empty();
}

// A value as the C string the Windows calls hand out: up to its first NUL.
std::string_view UpToNul(std::string_view s)
{
    // Without a NUL, find gives npos and substr returns the whole text.
    return s.substr(0, s.find('\0'));
}

bool HasEnclosingQuotes(std::string_view v)
{
    // The size test keeps a single quote character from counting as both the opening and the
    // closing one.
    return v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
}

// The value part of a key line: trimmed, one pair of enclosing quotes removed, cut.
std::string ValueOf(std::string_view raw)
{
    // The first "=" splits the line, so a value may contain more of them. A byte search is enough
    // here: "=" is 0x3D, below the range of Shift-JIS trail bytes, which starts at 0x40.
    const std::size_t eq = raw.find('=');
    if (eq == std::string_view::npos)
        return {};
    std::string_view v = Trim(raw.substr(eq + 1));
    // Blanks inside the quotes are not trimmed again: k = " a " gives the value with both its
    // spaces.
    if (HasEnclosingQuotes(v))
        v = v.substr(1, v.size() - 2);
    return std::string(CutValue(UpToNul(v)));
}

// The leading decimal number (optional sign) as a 32-bit value, so that an unsigned number
// written as "%u" reads back unchanged; 0 when the text has none.
int LeadingNumber(std::string_view v)
{
    std::size_t i = 0;
    bool negative = false;
    if (!v.empty() && (v[0] == '-' || v[0] == '+')) {
        negative = v[0] == '-';
        ++i;
    }
    long long n = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
        n = n * 10 + (v[i] - '0');
        // Clamping at each digit keeps n from overflowing however long the digit string is.
        if (n > 0xFFFFFFFFLL)
            n = 0xFFFFFFFFLL;
    }
    if (negative)
        n = -n;
    // Wraps to 32 bits: "4294967295" comes back as -1, the same bits as the unsigned number, while
    // "-5" stays -5.
    return static_cast<int>(static_cast<std::uint32_t>(n));
}

std::string JoinWithNul(const CStringList& list)
{
    std::string out;
    for (const std::string& s : list) {
        out += s;
        // Each entry carries its own NUL; the terminator of the string itself then closes the list
        // with a second one.
        out.push_back('\0');
    }
    return out;
}

} // namespace

BOOL CProfileFile::Load(const std::string& path)
{
    m_lines.clear();
    std::string data;
    int error = 0;
    // A file that does not exist loads as an empty one and counts as success, so a first write can
    // create it. Any other error gives FALSE with no lines held.
    if (!ReadWholeFile(SjisPathToLocal(path), data, &error))
        return error == ENOENT ? TRUE : FALSE;

    // CR LF, LF and a lone CR each end a line, so no name or value read here holds a line break
    // that the writer would refuse.
    std::size_t start = 0;
    while (start < data.size()) {
        std::size_t end = data.find_first_of("\r\n", start);
        std::size_t next = data.size();
        // For "a\r\nb" end is 1 and next is 3; for "a\rb" next is 2. A last line without a break
        // runs to the end of the data, and a final break adds no empty line.
        if (end == std::string::npos)
            end = data.size();
        else
            next = end + (data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n' ? 2 : 1);
        const std::string_view raw(data.data() + start, end - start);
        Line line;
        line.raw = std::string(raw);
        const std::string_view t = Trim(raw);
        if (!t.empty() && t.front() == '[') {
            std::string_view name = t.substr(1);
            // A header without "]" takes the rest of the line as its name; text after the "]" is
            // not part of the name but stays in raw.
            const std::size_t close = FindChar(name, ']');
            if (close != std::string_view::npos)
                name = name.substr(0, close);
            line.name = std::string(Trim(name));
            line.isSection = true;
        } else if (!t.empty() && t.front() != ';') {
            // A line without "=" becomes a key named by the whole line, and its value reads as
            // empty.
            line.name = std::string(Trim(t.substr(0, t.find('='))));
            line.isKey = true;
        }
        // Names, like values, are handed out as C strings: up to their first NUL.
        if (const std::size_t nul = line.name.find('\0'); nul != std::string::npos)
            line.name = std::string(Trim(std::string_view(line.name).substr(0, nul)));
        m_lines.push_back(std::move(line));
        start = next;
    }
    return TRUE;
}

BOOL CProfileFile::Save(const std::string& path) const
{
    std::string data;
    for (const Line& line : m_lines) {
        // Lines that ended in LF or a lone CR are written with CR LF, and the last line gets a
        // line end too.
        data += line.raw;
        data += "\r\n";
    }

    return ReplaceWholeFile(SjisPathToLocal(path), data) ? TRUE : FALSE;
}

// The first section of that name wins; later ones of the same name are not searched. Names are
// stored trimmed, so the argument is trimmed to match.
std::size_t CProfileFile::FindSection(std::string_view section) const
{
    section = Trim(section);
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].isSection && EqualNoCase(m_lines[i].name, section))
            return i;
    return std::string::npos;
}

// Index one past the section's last line: the next header, or the number of lines for the last
// section.
std::size_t CProfileFile::SectionEnd(std::size_t header) const
{
    std::size_t i = header + 1;
    while (i < m_lines.size() && !m_lines[i].isSection)
        ++i;
    return i;
}

// Searches one section only, and the first of duplicate keys wins.
std::size_t CProfileFile::FindKey(std::size_t header, std::string_view key) const
{
    key = Trim(key);
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i)
        if (m_lines[i].isKey && EqualNoCase(m_lines[i].name, key))
            return i;
    return std::string::npos;
}

// No value means the section or key is absent; a key with nothing after its "=" gives an empty
// string instead.
std::optional<std::string> CProfileFile::GetValue(std::string_view section, std::string_view key) const
{
    const std::size_t h = FindSection(section);
    if (h == std::string::npos)
        return std::nullopt;
    const std::size_t k = FindKey(h, key);
    if (k == std::string::npos)
        return std::nullopt;
    return ValueOf(m_lines[k].raw);
}

int CProfileFile::GetInt(std::string_view section, std::string_view key, int defaultValue) const
{
    const std::optional<std::string> v = GetValue(section, key);
    // An empty value counts as missing and yields the default, but text without a leading number,
    // such as "abc", yields 0.
    if (!v || v->empty())
        return defaultValue;
    return LeadingNumber(*v);
}

BOOL CProfileFile::SetInt(std::string_view section, std::string_view key, int value)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", value);
    return SetValue(section, key, buf);
}

BOOL CProfileFile::SetValue(std::string_view section, std::string_view key, std::string_view value)
{
    section = Trim(section);
    key = Trim(key);
    // All refusals come before the first change, so a refused call leaves the lines as they were.
    // The key tests stop names that Load would read differently: "[" starts a header, ";" a
    // comment, and "=" would end the name early. The test for an empty key must precede the calls
    // to front().
    if (BreaksLine(section) || BreaksLine(key) || BreaksLine(value) || FindChar(section, ']') != std::string_view::npos ||
        EndsInLoneLeadByte(section) || EndsInLoneLeadByte(key) || key.empty() || key.find('=') != std::string_view::npos || key.front() == '[' || key.front() == ';')
        return FALSE;

    Line line;
    line.name = std::string(key);
    line.isKey = true;
    line.raw = line.name + "=" + std::string(value);

    const std::size_t h = FindSection(section);
    if (h == std::string::npos) {
        // A blank line sets the new section off, unless the file is empty or already ends in one.
        if (!m_lines.empty() && !IsBlank(m_lines.back().raw))
            m_lines.push_back(Line());
        Line header;
        header.name = std::string(section);
        header.isSection = true;
        header.raw = "[" + header.name + "]";
        m_lines.push_back(std::move(header));
        m_lines.push_back(std::move(line));
        return TRUE;
    }
    const std::size_t k = FindKey(h, key);
    // The line is rebuilt from the stored name, so indentation and blanks around "=" go: "  Key =
    // 1" set to 2 becomes "Key=2".
    if (k != std::string::npos) {
        // Keep the key as the file spells it.
        m_lines[k].raw = m_lines[k].name + "=" + std::string(value);
        return TRUE;
    }
    // After the section's last non-blank line, so blank lines stay before the next section.
    std::size_t at = SectionEnd(h);
    // With [a], x=1, a blank line and [b] at 0 to 3, at moves from 3 to 2 and the new key lands
    // right after x=1. The bound h + 1 keeps it below the header.
    while (at > h + 1 && IsBlank(m_lines[at - 1].raw))
        --at;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    return TRUE;
}

bool CProfileFile::DeleteKey(std::string_view section, std::string_view key)
{
    const std::size_t h = FindSection(section);
    if (h == std::string::npos)
        return false;
    const std::size_t k = FindKey(h, key);
    if (k == std::string::npos)
        return false;
    // Only the first match goes; a duplicate further down the section is then the one found.
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(k));
    return true;
}

bool CProfileFile::DeleteSection(std::string_view section)
{
    const std::size_t h = FindSection(section);
    if (h == std::string::npos)
        return false;
    // Takes everything up to the next header, including comments and blank lines.
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(h),
                  m_lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(h)));
    return true;
}

CStringList CProfileFile::SectionNames() const
{
    CStringList out;
    for (const Line& line : m_lines)
        if (line.isSection)
            out.push_back(line.name);
    return out;
}

CStringList CProfileFile::KeyEntries(std::string_view section, bool wholeLines) const
{
    CStringList out;
    const std::size_t h = FindSection(section);
    if (h == std::string::npos)
        return out;
    const std::size_t end = SectionEnd(h);
    // Comments and blank lines are passed over. Whole lines are trimmed but keep the quotes around
    // their values.
    for (std::size_t i = h + 1; i < end; ++i)
        if (m_lines[i].isKey)
            out.push_back(wholeLines ? std::string(Trim(m_lines[i].raw)) : m_lines[i].name);
    return out;
}

CStringList CProfileFile::Keys(std::string_view section) const
{
    return KeyEntries(section, false);
}

CStringList CProfileFile::SectionLines(std::string_view section) const
{
    return KeyEntries(section, true);
}

std::string QuoteProfileValue(std::string_view value)
{
    const bool blankEnd = !value.empty() && (kBlanks.find(value.front()) != std::string_view::npos ||
                                             kBlanks.find(value.back()) != std::string_view::npos);
    // Reading trims blanks and strips one pair of quotes, so such values need an extra pair: "x"
    // with its quotes is written as ""x"" and reads back as "x", quotes included.
    if (blankEnd || HasEnclosingQuotes(value))
        return "\"" + std::string(value) + "\"";
    return std::string(value);
}

std::string GetPrivateProfileString(CProfileArg section, CProfileArg key, CProfileArg defaultValue,
                                    const std::string& path)
{
    CProfileFile file;
    // The result is not tested: a file that cannot be read acts as an empty one, and the default
    // is returned.
    file.Load(path);
    if (section.IsNull())
        return JoinWithNul(file.SectionNames());
    if (key.IsNull() || key.Text().empty())
        return JoinWithNul(file.Keys(section.Text()));
    // A key that is present but empty returns the empty string, not the default.
    if (std::optional<std::string> v = file.GetValue(section.Text(), key.Text()))
        return *v;
    return std::string(CutValue(TrimRight(UpToNul(defaultValue.Text()))));
}

int GetPrivateProfileInt(CProfileArg section, CProfileArg key, int defaultValue, const std::string& path)
{
    if (section.IsNull() || key.IsNull())
        return defaultValue;
    CProfileFile file;
    file.Load(path);
    return file.GetInt(section.Text(), key.Text(), defaultValue);
}

BOOL WritePrivateProfileString(CProfileArg section, CProfileArg key, CProfileArg value, const std::string& path)
{
    if (section.IsNull())
        return key.IsNull() && value.IsNull() ? TRUE : FALSE; // nothing is cached, nothing to flush
    CProfileFile file;
    // Stopping here keeps Save from replacing a file that could not be read with one that lacks
    // its old lines.
    if (!file.Load(path))
        return FALSE;
    // A null key deletes the whole section and a null value deletes the key. When there is nothing
    // to delete the call succeeds without writing the file.
    if (key.IsNull()) {
        if (!file.DeleteSection(section.Text()))
            return TRUE;
    } else if (value.IsNull()) {
        if (!file.DeleteKey(section.Text(), key.Text()))
            return TRUE;
    } else if (!file.SetValue(section.Text(), key.Text(), value.Text())) {
        return FALSE;
    }
    return file.Save(path);
}

CStringList GetPrivateProfileSection(CProfileArg section, const std::string& path)
{
    CProfileFile file;
    file.Load(path);
    return file.SectionLines(section.Text());
}

CStringList GetPrivateProfileSectionNames(const std::string& path)
{
    CProfileFile file;
    file.Load(path);
    return file.SectionNames();
}

CStringList GetPrivateProfileKeys(CProfileArg section, const std::string& path)
{
    CProfileFile file;
    file.Load(path);
    return file.Keys(section.Text());
}
