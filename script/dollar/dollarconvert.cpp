// $-functions of the Japanese code conversions, of texts and of files, and $crlf.
#include "jis/eucconv.h"
#include "script/dollar/dollarcall.h"
#include "script/linefile.h"

namespace {

// Adapts plain conversion functions to the DollarBody signature: the converter is a template
// argument, so each table row names a body of its own. One shape turns a text into a text, the
// other passes two strings on and reports the converter's BOOL. A wrong argument count returns 0,
// which leaves the call as written.
template <std::string (*Convert)(const std::string&)>
int ConvertText(CDollarCall& c)
{
    if (c.Count() != 1)
        return 0;
    c.out = Convert(c.args[0]);
    return 1;
}

// A failed conversion is still a result, "0" with status 1. Both arguments reach Convert
// untrimmed.
template <BOOL (*Convert)(const std::string&, const std::string&)>
int ConvertFile(CDollarCall& c)
{
    if (c.Count() != 2)
        return 0;
    c.out = Convert(c.args[0], c.args[1]) ? "1" : "0";
    return 1;
}

} // namespace

const std::vector<DollarEntry>& DollarConvertFunctions()
{
    static const std::vector<DollarEntry> family = {
        {"$s2j", ConvertText<SjisToJisText>},
        {"$j2s", ConvertText<JisToSjisText>},
        {"$e2j", ConvertText<EucToJisText>},
        {"$j2e", ConvertText<JisToEucText>},
        {"$s2e", ConvertText<SjisToEucText>},
        {"$e2s", ConvertText<EucToSjisText>},
        {"$s2jfile", ConvertFile<SjisFileToJis>},
        {"$j2sfile", ConvertFile<JisFileToSjis>},
        {"$e2jfile", ConvertFile<EucFileToJis>},
        {"$j2efile", ConvertFile<JisFileToEuc>},
        {"$s2efile", ConvertFile<SjisFileToEuc>},
        {"$e2sfile", ConvertFile<EucFileToSjis>},
        {"$crlf", ConvertFile<CopyFileCrlf>},
    };
    return family;
}
