// DCC requests from any peer (the text after "DCC" in a CTCP) and the file-name rules: a name a
// peer offers, or any name made safe for a file, stays one component inside its folder.
#include <cstdint>
#include <string>

#include "irc/dcc/dccoffer.h"
#include "settings/strutil.h"
#include "tests/fuzz/fuzzutil.h"

namespace {

constexpr const char* kReceiveFolder = "/fuzz/recv";

// The connection as the DCC side sees it.
class CFuzzHost : public CDccHost
{
public:
    explicit CFuzzHost(CFuzzFrame& frame) : m_frame(frame) {}
    BOOL SendDccCtcp(const std::string&, const std::string& body) override
    {
        FUZZ_CHECK("dcc-ctcp-one-line", body.find_first_of(std::string_view("\r\n\0\x01", 4)) == std::string::npos,
                   "CTCP body \"" + FuzzEscape(body) + "\"");
        return TRUE;
    }
    void PostDccText(const std::string& text) override { FuzzCheckConsoleLine("dcc-text-one-line", text); }
    HWND__* GetDccEventWindow() override { return m_frame.GetSafeHwnd(); }
    BOOL GetDccOptions(CDccOptions& options) override
    {
        options.strSettingName = "fuzz";
        options.strDccFolder = kReceiveFolder;
        options.bUseResume = TRUE;
        return TRUE;
    }
    void SetDccIgnore() override {}
    DWORD GetDccLocalAddress() override { return 0x7F000001; }
    std::string GetDccOwnNick() override { return "me"; }

private:
    CFuzzFrame& m_frame;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzApp();
    const std::string text(reinterpret_cast<const char*>(data), size);

    // The name rule on its own.
    std::string name;
    if (MakeDccFileName(text, name))
        FuzzCheckReceivePath(kReceiveFolder, name);

    // A name made safe for a file is one component, whatever it was.
    std::string escaped;
    EscapeFileName(text, escaped);
    if (!text.empty()) {
        const std::string local = SjisPathToLocal(escaped);
        FUZZ_CHECK("escape-file-name-one-component",
                   !local.empty() && local != "." && local != ".." && local.find('/') == std::string::npos &&
                       local.find('\0') == std::string::npos,
                   "\"" + FuzzEscape(text) + "\" escapes to \"" + FuzzEscape(escaped) + "\"");
    }

    // The text as a peer's request, through the connection's DCC list.
    {
        CFuzzFrame frame("dcc-text-one-line", kReceiveFolder);
        CFuzzHost host(frame);
        CDccList list(&host);
        list.OnDccRequest("peer", "me", text, "user@host");
        QCoreApplication::sendPostedEvents();
    }
    FuzzCloseWindows();
    return 0;
}
