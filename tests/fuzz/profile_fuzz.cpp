// The INI reader on any file: a value read is one line's text, and every value read, written to
// a new file (quoted where the reader would trim it) and read again is the same value.
#include <cstdint>
#include <string>

#include "platform/profile.h"
#include "platform/sjis.h"
#include "tests/fuzz/fuzzutil.h"

namespace {

bool EndsInLoneLeadByte(const std::string& s)
{
    std::size_t i = 0, last = 0;
    while (i < s.size()) {
        last = i;
        i += SjisCharLen(s, i);
    }
    return !s.empty() && last + 1 == s.size() && IsLeadByte(s[last]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string input = FuzzScratchFolder() + "/in.ini";
    static const std::string copy = FuzzScratchFolder() + "/copy.ini";
    FuzzWriteFile(input, data, size);

    CProfileFile file;
    if (!file.Load(input))
        std::abort();
    CProfileFile written;
    for (const std::string& section : file.SectionNames()) {
        for (const std::string& key : file.Keys(section)) {
            const std::optional<std::string> value = file.GetValue(section, key);
            if (!value)
                std::abort(); // a listed key is found
            const std::string where = "[" + FuzzEscape(section) + "] " + FuzzEscape(key) + " = \"" + FuzzEscape(*value) + "\"";
            FUZZ_CHECK("profile-value-one-line", value->find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
                       where);
            FUZZ_CHECK("profile-value-length", value->size() <= PROFILE_MAX_VALUE, where);
            // The public call reads the same value (an empty key lists the keys instead).
            if (!key.empty()) {
                FUZZ_CHECK("profile-value-public-call", GetPrivateProfileString(section, key, "", input) == *value, where);
                // A name read up to a lead byte without its trail is refused by the writer.
                if (!written.GetValue(section, key) && !EndsInLoneLeadByte(section) && !EndsInLoneLeadByte(key))
                    FUZZ_CHECK("profile-write-accepted", written.SetValue(section, key, QuoteProfileValue(*value)), where);
            }
        }
    }
    if (!written.Save(copy))
        std::abort();
    CProfileFile reread;
    if (!reread.Load(copy))
        std::abort();
    for (const std::string& section : written.SectionNames()) {
        for (const std::string& key : written.Keys(section)) {
            const std::optional<std::string> first = file.GetValue(section, key);
            const std::optional<std::string> again = reread.GetValue(section, key);
            FUZZ_CHECK("profile-read-write-read", first && again && *first == *again,
                       "[" + FuzzEscape(section) + "] " + FuzzEscape(key) + " = \"" + FuzzEscape(first.value_or("")) +
                           "\" reads back \"" + FuzzEscape(again.value_or("(missing)")) + "\"");
        }
    }
    return 0;
}
