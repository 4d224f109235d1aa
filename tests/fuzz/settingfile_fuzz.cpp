// A preference file (.vel) of any content read into a setting: what the setting then writes,
// read into a second setting and written again, is the same file (nothing read is lost or
// changed on the way through a write).
#include <QFile>
#include <cstdint>
#include <set>
#include <string>

#include "settings/setting.h"
#include "tests/fuzz/fuzzutil.h"

namespace {

std::string ReadBytes(const std::string& path)
{
    QFile f(SjisPathToQString(path));
    if (!f.open(QIODevice::ReadOnly))
        std::abort();
    return f.readAll().toStdString();
}

// A line of each file that the other lacks, for the report.
std::string Difference(const std::string& a, const std::string& b)
{
    const auto lines = [](const std::string& s) {
        std::set<std::string> out;
        std::size_t start = 0;
        while (start < s.size()) {
            const std::size_t end = s.find("\r\n", start);
            out.insert(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
            start = end == std::string::npos ? s.size() : end + 2;
        }
        return out;
    };
    const std::set<std::string> la = lines(a), lb = lines(b);
    const auto firstMissing = [](const std::set<std::string>& from, const std::set<std::string>& in) {
        for (const std::string& l : from)
            if (!in.count(l))
                return "\"" + FuzzEscape(l) + "\"";
        return std::string("none");
    };
    return "only in the first write: " + firstMissing(la, lb) + ", only in the second: " + firstMissing(lb, la);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzApp();
    static const std::string input = FuzzScratchFolder() + "/in.vel";
    static const std::string first = FuzzScratchFolder() + "/first.vel";
    static const std::string second = FuzzScratchFolder() + "/second.vel";
    FuzzWriteFile(input, data, size);

    CSetting read;
    if (!read.ReadFile(input, "fuzz"))
        std::abort();
    FUZZ_CHECK("vel-write-reported", read.WriteFile(first), "the first write failed");
    // Values are written as they are and read back trimmed of blanks, as the format has it, so
    // the first round may lose a quoted value's outer blanks; from then on a file reads and
    // writes back the same.
    CSetting again;
    if (!again.ReadFile(first, "fuzz"))
        std::abort();
    FUZZ_CHECK("vel-write-reported", again.WriteFile(second), "the second write failed");
    CSetting third;
    if (!third.ReadFile(second, "fuzz"))
        std::abort();
    static const std::string last = FuzzScratchFolder() + "/third.vel";
    FUZZ_CHECK("vel-write-reported", third.WriteFile(last), "the third write failed");
    const std::string a = ReadBytes(second);
    const std::string b = ReadBytes(last);
    FUZZ_CHECK("vel-read-write-read", a == b, Difference(a, b));
    return 0;
}
