// Arbitrary popup texts from script files built into menus: the first part (up to an empty
// line) is the window's own text, each later part the popup section of one service. No crash,
// no sanitizer report; ids count from 1 without gaps and each finds its item.
#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "script/tables/scriptpopup.h"
#include "tests/script/recordinghost.h"

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

std::string WithCrLf(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// Items of the level and the levels below it.
int CountItems(const CUserPopupSubmenu* level, int depth)
{
    Require(depth <= kMaxPopupDepth);
    int n = 0;
    for (const CUserPopupItem* item : level->entries) {
        if (item->IsSubmenu())
            n += CountItems(item->submenu.get(), depth + 1);
        else if (!item->IsSeparator())
            ++n;
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // As long as tools/fuzz lets it be: far past every depth bound of script text.
    if (size > 65536)
        return 0;
    static int argc = 1;
    static char name[] = "scriptpopup_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    const std::string input(reinterpret_cast<const char*>(data), size);
    CRecordingHost host;
    host.runBudget = 50;
    host.vars.SetVariable("%x", "", "..a:b\r\n-");
    CScriptPopupTable& table = host.popups[SCRIPT_POPUP_MAIN];
    std::string own;
    std::size_t start = 0;
    for (int part = 0; start <= input.size() && part < 8; ++part) {
        std::size_t end = input.find("\n\n", start);
        if (end == std::string::npos)
            end = input.size();
        const std::string text = WithCrLf(input.substr(start, end - start));
        if (part == 0)
            own = text;
        else
            table.AddPopup("s" + std::to_string(part % 4), text);
        start = end + 2;
    }

    CUserPopupMenu menu;
    menu.Build(own, &table, &host);
    if (const CUserPopupSubmenu* root = menu.GetRootMenu()) {
        const int items = CountItems(root, 0);
        for (int id = 1; id <= items; ++id)
            Require(menu.FindCommand(static_cast<UINT>(id)) != nullptr);
        Require(menu.FindCommand(static_cast<UINT>(items + 1)) == nullptr);
    } else {
        Require(own.empty());
    }
    return 0;
}
