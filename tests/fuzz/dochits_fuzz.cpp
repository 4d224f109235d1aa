// Received message texts through the document's keyword and URL rules and into the HTML URL
// log. The first line is the keyword list (blank separated), each later line a message from
// another user to a channel. Every caught URL starts with one of the schemes, holds only URL
// characters and is more than its scheme; the URLs of a message are never longer than it; the
// log's escaped texts hold no markup.
#include <QCoreApplication>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "document/urllist.h"
#include "document/veloradoc.h"
#include "irc/ircevent.h"
#include "settings/setting.h"
#include "settings/strutil.h"

namespace {
constexpr const char* kSchemes[] = {"http://", "https://", "ftp://",   "gopher://", "nntp://", "telnet://",
                                    "prospero://", "wais://", "file:/", "mailto:",  "snews:",  "news:",
                                    "rtsp://", "rtspu://", "mms://",  "mmst://",   "mmsu://"};

bool IsWholeUrl(const std::string& url)
{
    for (const char c : url)
        if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr("$-_.+!*'(),%;/?:@&=#~", c))
            return false;
    const std::string lower = MbMakeLower(url);
    for (const char* scheme : kSchemes)
        if (lower.rfind(scheme, 0) == 0 && url.size() > std::strlen(scheme))
            return true;
    return false;
}

bool IsPlainEscaped(const std::string& out)
{
    if (out.find_first_of("<>\"") != std::string::npos)
        return false;
    for (std::size_t i = out.find('&'); i != std::string::npos; i = out.find('&', i + 1)) {
        const std::string_view rest(out.data() + i, out.size() - i);
        if (rest.rfind("&amp;", 0) != 0 && rest.rfind("&lt;", 0) != 0 && rest.rfind("&gt;", 0) != 0 &&
            rest.rfind("&quot;", 0) != 0)
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    static int argc = 1;
    static char name[] = "dochits_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    CStringArray lines;
    SplitStringToArray(std::string(reinterpret_cast<const char*>(data), size), lines, "\n");
    if (lines.empty())
        return 0;
    CSetting setting;
    setting.Name = "net";
    SplitString(lines[0], setting.Keywords, " ");
    setting.BeepIgnoreCase = size % 2;
    setting.IsAutoOpen = 1;

    CVeloraDoc doc(nullptr);
    for (std::size_t i = 1; i < lines.size() && i < 32; ++i) {
        const int before = doc.GetUrlCount();
        CIrcMessageEvent message("bob", "b@h", 0, "#c", "#c", lines[i], 1);
        doc.OnMessage(&message, &setting);
        std::size_t total = 0;
        for (int k = before; k < doc.GetUrlCount(); ++k) {
            const std::string url = doc.GetUrlText(k);
            if (!IsWholeUrl(url))
                std::abort();
            total += url.size();
        }
        if (total > lines[i].size())
            std::abort();
        std::string escaped;
        CUrlEntry::AppendEscaped(lines[i], escaped);
        if (!IsPlainEscaped(escaped))
            std::abort();
    }
    std::string html;
    doc.GetUrlList().WriteHtml(html, &setting, 0);
    return 0;
}
