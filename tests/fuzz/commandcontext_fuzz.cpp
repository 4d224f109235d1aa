// Arbitrary script text through the interpreter on the recording host: the first part (up to an
// empty line) is the body of the function /f, each later line one command line. No crash, no
// sanitizer report, a known status from every run, work bounded by the input.
#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "script/interp/commandcontext.h"
#include "tests/script/recordinghost.h"

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // As long as tools/fuzz lets it be: far past every depth bound of script text.
    if (size > 16384)
        return 0;
    static int argc = 1;
    static char name[] = "commandcontext_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // The $-functions that touch files work in a folder of their own.
    static const bool home = [] {
        char folder[] = "/tmp/velora-fuzz-XXXXXX";
        return mkdtemp(folder) && setenv("VELORA_HOME", folder, 1) == 0;
    }();
    Require(home);

    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find("\n\n");
    const std::string body = split == std::string::npos ? std::string() : input.substr(0, split);
    const std::string lines = split == std::string::npos ? input : input.substr(split + 2);

    CRecordingHost host;
    host.runBudget = 200;
    // No name server: look-ups answer at once.
    host.lookUp.byName = [](const std::string&, std::string&) { return false; };
    host.lookUp.byAddress = [](const std::string&, std::string&) { return false; };
    host.vars.SetVariable("%x", "", "$removeall(x) $?\"y\" &CREATECOMOBJECT(&o,p) [ %x ]");
    host.vars.SetGlobal("$msg", "/quote PING :peer\r\nQUIT");
    host.arrays.SetElements("", "@a", {}, {"1", "2", "3"});
    std::string fn;
    for (char c : body)
        fn += c == '\n' ? std::string("\r\n") : std::string(1, c);
    host.Define("/f", fn);
    host.Define("/g", "%r = $1 + 1\r\n/return %r");

    static const std::set<int> statuses{0, SCRIPT_OK, SCRIPT_ERROR, SCRIPT_LOOP_LIMIT, SCRIPT_HALT, SCRIPT_END,
                                        SCRIPT_RETURN};
    std::size_t start = 0;
    for (int n = 0; n < 16 && start <= lines.size(); ++n) {
        std::size_t end = lines.find('\n', start);
        if (end == std::string::npos)
            end = lines.size();
        const int status = host.Run(lines.substr(start, end - start));
        Require(statuses.count(status) == 1);
        start = end + 1;
    }
    return 0;
}
