// Script popup menus: the services' item lines and the menus built from them.
#include "script/tables/scriptpopup.h"

#include "platform/sjis.h"
#include "script/scripthost.h"
#include "script/interp/scriptstatus.h"
#include "script/interp/scripttext.h"
#include "settings/strutil.h"

namespace {

// An item must stay one line: GetText joins the items with CR LF and the text is split again
// later, so a line end inside would make several items of one.
bool HoldsLineEnd(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

int CountLeadingDots(const std::string& text)
{
    const std::size_t n = text.find_first_not_of('.');
    return static_cast<int>(n == std::string::npos ? text.size() : n);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CScriptPopupMenu

BOOL CScriptPopupMenu::SetItems(const std::string& text)
{
    if (text.empty())
        return FALSE;
    for (const std::string& line : SplitTrimmedLines(text))
        m_lines.push_back(line);
    return TRUE;
}

void CScriptPopupMenu::GetText(std::string& text) const
{
    text.clear();
    for (const std::string& line : m_lines)
        text += line + "\r\n";
}

BOOL CScriptPopupMenu::AddHead(const std::string& line)
{
    if (line.empty() || HoldsLineEnd(line))
        return FALSE;
    m_lines.insert(m_lines.begin(), TrimScriptText(line));
    return TRUE;
}

BOOL CScriptPopupMenu::AddTail(const std::string& line)
{
    if (line.empty() || HoldsLineEnd(line))
        return FALSE;
    m_lines.push_back(TrimScriptText(line));
    return TRUE;
}

void CScriptPopupMenu::RemoveHead()
{
    if (!m_lines.empty())
        m_lines.erase(m_lines.begin());
}

void CScriptPopupMenu::RemoveTail()
{
    if (!m_lines.empty())
        m_lines.pop_back();
}

void CScriptPopupMenu::GetAt(int n, std::string& line) const
{
    line.clear();
    if (n >= 1 && n <= GetCount())
        line = m_lines[static_cast<std::size_t>(n - 1)];
}

void CScriptPopupMenu::SetAt(int n, const std::string& line)
{
    if (m_lines.empty())
        m_lines.push_back(line);
    else if (n >= 1 && n <= GetCount())
        m_lines[static_cast<std::size_t>(n - 1)] = line;
}

void CScriptPopupMenu::RemoveAt(int n)
{
    if (n >= 1 && n <= GetCount())
        m_lines.erase(m_lines.begin() + (n - 1));
}

void CScriptPopupMenu::InsertAfter(int n, const std::string& line)
{
    // Item n sits at index n - 1, so begin() + n is the place after it: with items a, b and n = 1
    // the result is a, line, b.
    if (m_lines.empty())
        m_lines.push_back(line);
    else if (n >= 1 && n <= GetCount())
        m_lines.insert(m_lines.begin() + n, line);
}

// ---------------------------------------------------------------------------------------------
// CScriptPopupTable

BOOL CScriptPopupTable::AddPopup(const std::string& service, const std::string& text)
{
    // The map key is lower case, while m_order keeps the name as passed, since it becomes the
    // submenu's title.
    const std::string key = SjisToLowerAscii(service);
    if (m_popups.count(key))
        return FALSE;
    auto menu = std::make_unique<CScriptPopupMenu>();
    menu->SetItems(text);
    m_popups.emplace(key, std::move(menu));
    m_order.push_back(service);
    return TRUE;
}

BOOL CScriptPopupTable::RemovePopup(const std::string& service)
{
    const auto it = m_popups.find(SjisToLowerAscii(service));
    if (it == m_popups.end())
        return FALSE;
    m_popups.erase(it);
    // The name must leave m_order too, because BuildMenuText gives up at a name without a popup.
    // The search ignores case, as the stored spelling may differ.
    const auto pos = FindStringNoCasePos(m_order, service);
    if (pos != m_order.end())
        m_order.erase(pos);
    return TRUE;
}

BOOL CScriptPopupTable::AddSection(const std::string& service, const std::string& text)
{
    CScriptPopupMenu* menu = FindPopup(service);
    if (!menu)
        return FALSE;
    // A copy, since RemoveAll empties the vector GetLines refers to. With item a and a new section
    // of b and c, the menu ends as b, c, a.
    const CStringArray earlier = menu->GetLines();
    menu->RemoveAll();
    menu->SetItems(text);
    for (const std::string& line : earlier)
        menu->AddTail(line);
    return TRUE;
}

CScriptPopupMenu* CScriptPopupTable::FindPopup(const std::string& service) const
{
    const auto it = m_popups.find(SjisToLowerAscii(service));
    return it == m_popups.end() ? nullptr : it->second.get();
}

void CScriptPopupTable::RemoveAll()
{
    m_popups.clear();
    m_order.clear();
}

BOOL CScriptPopupTable::BuildMenuText(CStringArray& lines, CStringArray& services) const
{
    for (const std::string& service : m_order) {
        const CScriptPopupMenu* menu = FindPopup(service);
        if (!menu)
            return FALSE;
        // A popup without items would otherwise still add a separator line.
        if (menu->GetCount() == 0)
            continue;
        std::string items;
        menu->GetText(items);
        CStringList pieces;
        SplitLines(BuildSubmenuText(items, service), pieces);
        for (std::string& piece : pieces) {
            // One service for each line keeps the arrays in step; Build pairs them by index.
            lines.push_back(std::move(piece));
            services.push_back(service);
        }
    }
    return TRUE;
}

std::string BuildSubmenuText(const std::string& items, const std::string& title)
{
    const std::string name = TrimScriptText(title);
    if (name.empty())
        return std::string();
    std::string text = "\r\n-\r\n" + name + "\r\n";
    // The added dot puts the items one level under the title: "Info:/info" with the title "svc"
    // gives "-", "svc", ".Info:/info".
    for (const std::string& line : SplitTrimmedLines(TrimScriptText(items)))
        text += "." + line + "\r\n";
    return text;
}

// ---------------------------------------------------------------------------------------------
// CUserPopupMenu

void CUserPopupMenu::Build(const std::string& ownText, const CScriptPopupTable* table, CScriptHost* document)
{
    // A nested build would clear m_lines and m_items, which the running BuildLevel still walks and
    // fills.
    if (ownText.empty() || m_bBuilding)
        return;
    m_bBuilding = true;
    m_pDocument = document;
    m_pTable = table;
    m_lines.clear();

    CStringList own;
    SplitLines(ownText, own);
    for (std::string& line : own)
        m_lines.push_back(CUserPopupLine{std::string(), std::move(line)});
    if (table) {
        CStringArray lines, services;
        table->BuildMenuText(lines, services);
        if (lines.size() == services.size())
            for (std::size_t i = 0; i < lines.size(); ++i)
                m_lines.push_back(CUserPopupLine{services[i], lines[i]});
    }

    // Drops the old items so that ids start at 1 again; the new root must come after, as Reset
    // drops the root too.
    Reset();
    m_root = std::make_unique<CUserPopupItem>();
    m_root->ownsSubmenu = true;
    std::size_t pos = 0;
    // A label may show a dialog or wait: the window that owns this menu, or the document, may
    // go meanwhile. The build stops at the first label after that; a menu that went is not
    // touched again, one whose document went keeps the items made so far.
    CLoopScope scope;
    scope.Watch(kLoopOwner, m_life);
    if (document)
        scope.Watch(kLoopDocument, document->HostLife());
    std::unique_ptr<CUserPopupSubmenu> built = BuildLevel(pos, 0, scope);
    // The menu itself is gone here, so not even m_bBuilding may be written.
    if (scope.Gone() & kLoopOwner)
        return;
    // Without the pointer Track returns FALSE instead of calling into a document that is gone.
    if (scope.IsGone())
        m_pDocument = nullptr;
    // An empty level is used when no line gave an entry, so GetRootMenu is not null after a
    // finished build.
    m_root->submenu = built ? std::move(built) : std::make_unique<CUserPopupSubmenu>();
    m_lines.clear();
    m_bBuilding = false;
}

// Takes the lines with exactly depth dots and stops at one with fewer, which belongs to a level
// above. For "A", ".B:/x", "C:/y" the call for depth 1 takes B and stops at C, so A heads a
// submenu; B gets id 1 and C id 2. Null means the level has no entry.
std::unique_ptr<CUserPopupSubmenu> CUserPopupMenu::BuildLevel(std::size_t& pos, int depth, const CLoopScope& scope)
{
    std::unique_ptr<CUserPopupSubmenu> menu;
    // pos does not move here; the caller's loop reads the deeper lines and skips them.
    if (depth >= kMaxPopupDepth)
        return menu;
    while (pos < m_lines.size()) {
        const int lineDepth = CountLeadingDots(m_lines[pos].text);
        if (lineDepth < depth)
            break;
        // Copied: the records are only read, but a label may run script text meanwhile.
        const CUserPopupLine line = m_lines[pos++];
        // Too deep for its place, such as ".B" as the very first line, or "..B" right after "A".
        if (lineDepth > depth)
            continue;
        // The lines below decide what this one is, so they are built first. A level without
        // entries makes no submenu: "A:/x" followed by ".B", which has no colon, stays a command.
        std::unique_ptr<CUserPopupSubmenu> sub = BuildLevel(pos, depth + 1, scope);
        if (scope.IsGone())
            return menu;
        const std::string text = line.text.substr(static_cast<std::size_t>(depth));
        auto item = std::make_unique<CUserPopupItem>();
        item->service = line.service;
        if (sub) {
            // A head keeps its whole text as label, even a colon, and its id stays 0, so FindItem
            // does not return it.
            item->ownsSubmenu = true;
            item->submenu = std::move(sub);
            item->label = EvaluateLabel(text, line.service);
        } else if (TrimScriptText(text) == "-") {
            item->separator = true;
        } else {
            // "Info:/info $1" splits into the label "Info" and the command "/info $1", which is
            // kept unevaluated. A line without a colon is dropped and uses up no id.
            const std::size_t colon = MbFind(text, ":");
            if (colon == std::string::npos)
                continue;
            item->id = m_nextId++;
            item->command = text.substr(colon + 1);
            item->label = EvaluateLabel(text.substr(0, colon), line.service);
        }
        // Evaluating the label may have ended the menu, so m_items must not be touched before this
        // test.
        if (scope.IsGone())
            return menu;
        if (!menu)
            menu = std::make_unique<CUserPopupSubmenu>();
        // A plain pointer is enough: m_items owns the item on the heap, and its growth does not
        // move it.
        menu->entries.push_back(item.get());
        m_items.push_back(std::move(item));
    }
    return menu;
}

// Gives the text as written when there is no document or evaluation fails. No member is read after
// EvaluateText, since the script it runs may end this menu.
std::string CUserPopupMenu::EvaluateLabel(const std::string& text, const std::string& service)
{
    if (!m_pDocument)
        return text;
    std::string expanded;
    CRawTokens raw;
    CTokenValues values;
    if (m_pDocument->EvaluateText(text, expanded, raw, values, service) != SCRIPT_OK)
        return text;
    return expanded;
}

BOOL CUserPopupMenu::Track(int x, int y, void* owner, CPopupChoice& choice)
{
    choice = CPopupChoice();
    if (!m_pDocument || !m_root)
        return FALSE;
    return m_pDocument->TrackPopupMenu(*this, x, y, owner, choice);
}

const CUserPopupItem* CUserPopupMenu::FindItem(UINT id) const
{
    if (id == 0)
        return nullptr;
    for (const auto& item : m_items)
        if (item->id == id)
            return item.get();
    return nullptr;
}

const std::string* CUserPopupMenu::FindCommand(UINT id) const
{
    const CUserPopupItem* item = FindItem(id);
    // Points into the item, so it is good until Reset, which Build calls too, drops the items.
    return item ? &item->command : nullptr;
}

BOOL CUserPopupMenu::GetItemService(UINT id, std::string& service) const
{
    const CUserPopupItem* item = FindItem(id);
    if (!item)
        return FALSE;
    service = item->service;
    return TRUE;
}

void CUserPopupMenu::Reset()
{
    // Both go together, because the root's entries point to items m_items owns. Ids handed out
    // before may then name other items.
    m_root.reset();
    m_items.clear();
    m_nextId = 1;
}
