// Private-profile (INI) files with the Windows rules: sections and keys match without regard to
// ASCII case, one pair of enclosing quotes is taken off a value, ";" lines are comments, bytes
// (Shift-JIS) are kept as they are. Every write replaces the file atomically. Paths are Shift-JIS.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wintypes.h"

// A section, key or value argument that may be null, as the Windows calls allow.
class CProfileArg
{
public:
    CProfileArg(std::nullptr_t) {}
    CProfileArg(const char* s)
    {
        if (s)
            m_text = std::string_view(s);
    }
    CProfileArg(const std::string& s) : m_text(std::string_view(s)) {}
    CProfileArg(std::string_view s) : m_text(s) {}

    bool IsNull() const { return !m_text.has_value(); }
    std::string_view Text() const { return m_text.value_or(std::string_view()); }

private:
    std::optional<std::string_view> m_text;
};

// The longest value the readers return, in bytes (always cut after a whole character).
inline constexpr std::size_t PROFILE_MAX_VALUE = 2047;

// Values are handed out up to their first NUL byte, as C strings are.
// The value of the key, or the default (its trailing blanks removed) when the key is missing.
// A null or empty key lists the key names of the section and a null section lists the section
// names, each followed by one NUL byte.
std::string GetPrivateProfileString(CProfileArg section, CProfileArg key, CProfileArg defaultValue,
                                    const std::string& path);
// The leading decimal number of the value (optional sign), 0 when it has none; the default when
// the key is missing or empty.
int GetPrivateProfileInt(CProfileArg section, CProfileArg key, int defaultValue, const std::string& path);
// Sets the key (added at the end of its section, a new section at the end of the file). A null
// value deletes the key, a null key deletes the section. FALSE when the file cannot be written
// or an argument would break the file's lines (CR, LF or NUL; "=" in a key; "]" in a section; a
// name that ends in a lead byte without its trail, which would take the "]" or "=" after it).
BOOL WritePrivateProfileString(CProfileArg section, CProfileArg key, CProfileArg value, const std::string& path);
// The value as a writer that wants it back writes it: in quotes where the reader would take
// blanks or a pair of quotes off its ends, as it is otherwise.
std::string QuoteProfileValue(std::string_view value);
// The "key=value" lines of a section in file order (comments left out).
CStringList GetPrivateProfileSection(CProfileArg section, const std::string& path);
// The same listings as the null forms above, as lists.
CStringList GetPrivateProfileSectionNames(const std::string& path);
CStringList GetPrivateProfileKeys(CProfileArg section, const std::string& path);

// One file held in memory, for callers that read or write many keys: the free functions above
// are each one Load, one change and one Save.
class CProfileFile
{
public:
    // A missing file loads as empty; FALSE only when the file exists and cannot be read.
    BOOL Load(const std::string& path);
    // Writes the whole file atomically (temporary file in the same folder, fsync, rename),
    // keeping the mode of the file it replaces (0644 for a new file).
    BOOL Save(const std::string& path) const;

    std::optional<std::string> GetValue(std::string_view section, std::string_view key) const;
    // As GetPrivateProfileInt reads a value.
    int GetInt(std::string_view section, std::string_view key, int defaultValue) const;
    // FALSE, changing nothing, for an argument that would break the lines.
    BOOL SetValue(std::string_view section, std::string_view key, std::string_view value);
    // The value as "%d".
    BOOL SetInt(std::string_view section, std::string_view key, int value);
    // Whether there was something to delete.
    bool DeleteKey(std::string_view section, std::string_view key);
    bool DeleteSection(std::string_view section);

    CStringList SectionNames() const;
    CStringList Keys(std::string_view section) const;
    CStringList SectionLines(std::string_view section) const;

private:
    struct Line
    {
        std::string raw;     // the line as read (without its end of line)
        std::string name;    // section name or key (trimmed); empty for other lines
        bool isSection = false;
        bool isKey = false;
    };
    // Index of the section's header line, or npos.
    std::size_t FindSection(std::string_view section) const;
    // One past the section's last line (the next header or the end).
    std::size_t SectionEnd(std::size_t header) const;
    std::size_t FindKey(std::size_t header, std::string_view key) const;
    // The key names, or the whole trimmed key lines, of a section.
    CStringList KeyEntries(std::string_view section, bool wholeLines) const;

    std::vector<Line> m_lines;
};
