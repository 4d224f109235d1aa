// The right-click menus that scripts extend: the item lines of each service per kind of window,
// and the menu a window builds from its own popup text and those lines. The menu here is a
// model; the frame shows it (CScriptHost::TrackPopupMenu).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/nestedloop.h"
#include "platform/wintypes.h"
#include "script/interp/scriptstatus.h"

class CScriptEvalHost;
class CScriptHost;

// The three popup tables of a document.
inline constexpr int SCRIPT_POPUP_MAIN = 0;    // channel text panes
inline constexpr int SCRIPT_POPUP_USER = 1;    // member list
inline constexpr int SCRIPT_POPUP_CHANNEL = 2; // channel list

// Submenus nest at most as deep as script text may; lines further down are dropped like any
// line deeper than its place allows, so a script file cannot drive the build (and the menu on
// screen) into recursion without end.
inline constexpr int kMaxPopupDepth = kMaxCallDepth;

// One service's item lines. Item numbers count from 1.
class CScriptPopupMenu
{
public:
    // Appends each line of a CR LF text, trimmed, empty ones dropped; FALSE for an empty text.
    BOOL SetItems(const std::string& text);
    // Every line followed by CR LF.
    void GetText(std::string& text) const;
    // FALSE when the line is empty or holds a CR or LF.
    BOOL AddHead(const std::string& line);
    BOOL AddTail(const std::string& line);
    void RemoveHead();
    void RemoveTail();
    void RemoveAll() { m_lines.clear(); }
    // The empty text when n is out of range.
    void GetAt(int n, std::string& line) const;
    // An empty menu gets the line appended; otherwise only 1 <= n <= count acts.
    void SetAt(int n, const std::string& line);
    void RemoveAt(int n);
    void InsertAfter(int n, const std::string& line);

    int GetCount() const { return static_cast<int>(m_lines.size()); }
    const CStringArray& GetLines() const { return m_lines; }

private:
    CStringArray m_lines;
};

// The popups of all services for one kind of window, in the order they were added.
class CScriptPopupTable
{
public:
    CScriptPopupTable() = default;
    CScriptPopupTable(const CScriptPopupTable&) = delete;
    CScriptPopupTable& operator=(const CScriptPopupTable&) = delete;

    // FALSE when the service has a popup already (remove it first).
    BOOL AddPopup(const std::string& service, const std::string& text);
    BOOL RemovePopup(const std::string& service);
    // A popup section of the service's script file: its lines come before those an earlier
    // section of the same kind gave. FALSE when the service has no popup (the loader adds an
    // empty one first).
    BOOL AddSection(const std::string& service, const std::string& text);
    CScriptPopupMenu* FindPopup(const std::string& service) const;
    void RemoveAll();
    // Per line of the services' popups (a separator, a submenu named after the service, its
    // items one level down) the line and its service; FALSE when a service has no menu.
    BOOL BuildMenuText(CStringArray& lines, CStringArray& services) const;

    const CStringList& GetServiceOrder() const { return m_order; }

private:
    std::map<std::string, std::unique_ptr<CScriptPopupMenu>> m_popups; // lower-case service
    CStringList m_order;                                                // as passed in
};

// A separator, then a submenu titled after the service holding its items; empty for a blank
// title.
std::string BuildSubmenuText(const std::string& items, const std::string& title);

class CUserPopupItem;

// One level of a built menu, its entries in order.
struct CUserPopupSubmenu
{
    std::vector<const CUserPopupItem*> entries;
};

class CUserPopupItem
{
public:
    bool IsSeparator() const { return separator; }
    bool IsSubmenu() const { return submenu != nullptr; }

    bool ownsSubmenu = false;
    std::unique_ptr<CUserPopupSubmenu> submenu; // the level this item heads
    UINT id = 0;                                // 0 for submenu heads and separators
    bool separator = false;
    std::string label;                          // evaluated
    std::string command;
    std::string service;
};

struct CUserPopupLine
{
    std::string service; // empty for the window's own popup text
    std::string text;
};

// What a person chose from a shown menu: its id and the command it carries with its service.
struct CPopupChoice
{
    UINT id = 0;
    std::string command;
    std::string service;
};

class CUserPopupMenu
{
public:
    CUserPopupMenu() = default;
    CUserPopupMenu(const CUserPopupMenu&) = delete;
    CUserPopupMenu& operator=(const CUserPopupMenu&) = delete;

    // The window's own lines, then every service's lines of the table; labels are evaluated
    // through the document for their service. An empty own text leaves the last build as it is.
    void Build(const std::string& ownText, const CScriptPopupTable* table, CScriptHost* document);
    // Shows the menu at the screen point, centred on x, through the document's frame; owner
    // is the window that opens it. TRUE with the chosen item.
    BOOL Track(int x, int y, void* owner, CPopupChoice& choice);
    // Null for an unknown id.
    const std::string* FindCommand(UINT id) const;
    BOOL GetItemService(UINT id, std::string& service) const;
    void Reset();

    // The top level of the last build; null before the first.
    const CUserPopupSubmenu* GetRootMenu() const { return m_root ? m_root->submenu.get() : nullptr; }
    const CUserPopupItem* FindItem(UINT id) const;

private:
    std::unique_ptr<CUserPopupSubmenu> BuildLevel(std::size_t& pos, int depth, const CLoopScope& scope);
    std::string EvaluateLabel(const std::string& text, const std::string& service);

    std::unique_ptr<CUserPopupItem> m_root;
    std::vector<std::unique_ptr<CUserPopupItem>> m_items;
    UINT m_nextId = 1;
    CScriptHost* m_pDocument = nullptr;
    const CScriptPopupTable* m_pTable = nullptr;
    std::vector<CUserPopupLine> m_lines;
    // A label may run script text; a build started from inside one is refused.
    bool m_bBuilding = false;
    CLifeToken m_life;
};
