// Script event lines from a file and mode texts from a server. Up to the first empty line the
// input is an /Event body, loaded and fired on the recording host with each later line as the
// event text and target; then each later line is a mode text (the first one also a 005 line)
// for a channel of a document. No crash, no sanitizer report, one service per fired command.
#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "document/veloradoc.h"
#include "irc/ircevent.h"
#include "script/tables/scriptevent.h"
#include "settings/strutil.h"
#include "tests/script/recordinghost.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // As long as tools/fuzz lets it be: far past every depth bound of script text.
    if (size > 16384)
        return 0;
    static int argc = 1;
    static char name[] = "scriptevent_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find("\n\n");
    const std::string body = split == std::string::npos ? input : input.substr(0, split);
    CStringArray lines;
    if (split != std::string::npos)
        SplitStringToArray(input.substr(split + 2), lines, "\n");

    CRecordingHost host;
    host.runBudget = 50;
    CScriptEventTable table(&host);
    table.ParseEventBlock(body, "svc");
    const CStringList groups{"friends", "svc.ops", "other.x"};
    for (const char* word : {"TEXT", "JOIN", "QUIT", "CTCP", "RAW", "MODE"}) {
        for (const std::string& line : lines) {
            CStringList services, commands;
            table.FireEvent(word, groups, services, commands, line, line);
            if (services.size() != commands.size() || commands.size() > static_cast<std::size_t>(table.GetCount()))
                std::abort();
        }
    }

    CVeloraDoc doc(nullptr);
    CChannel* channel = doc.OpenChannelWindow("#c", "#c", 1);
    channel->AddMember("a");
    for (std::size_t i = 0; i < lines.size() && i < 16; ++i) {
        if (i == 0) {
            CIrcNumericEvent isupport("s", "", "005", lines[i]);
            doc.OnRaw(&isupport);
        }
        CIrcModeEvent mode("n", "u@h", "#c", lines[i], "#c");
        doc.OnMode(&mode);
    }
    return 0;
}
