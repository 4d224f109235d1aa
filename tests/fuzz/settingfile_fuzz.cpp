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
    // Every value read comes back from a write as it was, so the first write is already the
    // file that every later round writes.
    CSetting again;
    if (!again.ReadFile(first, "fuzz"))
        std::abort();
    FUZZ_CHECK("vel-write-reported", again.WriteFile(second), "the second write failed");
    const std::string a = ReadBytes(first);
    const std::string b = ReadBytes(second);
    FUZZ_CHECK("vel-read-write-read", a == b, Difference(a, b));
    return 0;
}
