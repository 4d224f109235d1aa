// The script list of a connection, its files, and the raising of script events.
#include "document/veloradoc.h"
#include "script/interp/commandcontext.h"
#include "script/tables/scriptpopup.h"
#include "script/tables/scripttimer.h"

#include "irc/ircevent.h"
#include "script/com/cominterface.h"
#include "script/scriptfile.h"
#include "script/com/scriptobjectmap.h"
#include "script/interp/scripttext.h"
#include "settings/setting.h"
#include "settings/strutil.h"

namespace {

const char kGlobalScript[] = "gscript.vsf";

bool IsOn(const std::string& state)
{
    return EqualNoCase(state, "on");
}

// Does no bounds check, so a caller must first prove that i is inside this particular list. The
// document's lists and the settings' lists are separate and may differ in length, which is why
// callers test the size of each one they index.
std::string& At(CStringList& list, int i)
{
    auto it = list.begin();
    std::advance(it, i);
    return *it;
}

const std::string& At(const CStringList& list, int i)
{
    auto it = list.begin();
    std::advance(it, i);
    return *it;
}

// Unlike At, an index outside the list is ignored, so one index can be erased from several
// parallel lists even when one of them is shorter.
void EraseAt(CStringList& list, int i)
{
    if (i >= 0 && i < static_cast<int>(list.size())) {
        auto it = list.begin();
        std::advance(it, i);
        list.erase(it);
    }
}

// The four fields of a type-library line; the last keeps any further ":".
bool SplitTypeLibraryLine(const std::string& line, CStringArray& fields)
{
    fields.clear();
    std::size_t from = 0;
    // Three cuts at ":" must succeed before the rest becomes the fourth field. "a:b:c:C:\x.tlb"
    // gives a, b, c and C:\x.tlb, while "a:b:c" finds no third colon and is refused.
    for (int i = 0; i < 3; ++i) {
        const std::size_t colon = line.find(':', from);
        if (colon == std::string::npos)
            return false;
        fields.push_back(TrimScriptText(line.substr(from, colon - from)));
        from = colon + 1;
    }
    fields.push_back(TrimScriptText(line.substr(from)));
    // No field may be empty after trimming. LoadTypeLibraryLine relies on this when it looks at
    // the first character of the name and of the library.
    for (const std::string& f : fields)
        if (f.empty())
            return false;
    return true;
}

} // namespace

// Binds one library object to a service under a name that always starts with "&". The fields must
// come from SplitTypeLibraryLine: four of them, none empty. Failures are reported on the console
// and do not stop the script's load.
void CVeloraDoc::LoadTypeLibraryLine(const std::string& service, const std::string& scriptPath,
                                     const CStringArray& fields)
{
    std::string name = fields[0];
    if (name[0] != '&')
        name = "&" + name;
    // A relative library path is the script's own neighbour.
    std::string library = fields[3];
    // A leading slash or backslash, or a colon as second character, marks a full path, which stays
    // as it is. Otherwise the script's directory goes in front: script "s/a.vsf" and library
    // "lib/x.tlb" give "s/lib/x.tlb". A script path without any slash leaves the library
    // unchanged.
    if (library[0] != '/' && library[0] != '\\' && !(library.size() > 1 && library[1] == ':')) {
        const std::size_t slash = scriptPath.find_last_of("/\\");
        if (slash != std::string::npos)
            library = scriptPath.substr(0, slash + 1) + library;
    }
    const std::string key = MbMakeUpper(service);
    // Must be asked before the operator[] below, which creates the entry. It tells the failure
    // path whether this call made the map, so that a failed first line leaves no empty map behind
    // and a failed later line keeps the service's earlier objects.
    const bool madeMap = !m_objectMaps.count(key);
    std::unique_ptr<CScriptObjectMap>& map = m_objectMaps[key];
    if (!map)
        map = std::make_unique<CScriptObjectMap>();
    // A name already bound is loaded again into the same object instead of being replaced, so the
    // map keeps its entry even when the new load fails.
    if (CInterface* existing = map->Lookup(name)) {
        if (!existing->OnLoadtlb(name, fields[1], fields[2], library))
            AddConsoleLine("ERROR! in /LOADTYPELIBLARY\r\n");
        return;
    }
    auto object = std::make_unique<CInterface>();
    if (object->OnLoadtlb(name, fields[1], fields[2], library)) {
        map->Set(name, std::move(object));
        return;
    }
    AddConsoleLine("ERROR! in /LOADTYPELIBLARY\r\n");
    if (madeMap)
        m_objectMaps.erase(key);
}

// Script events.

bool CVeloraDoc::FireScriptEvent(const std::string& word, const std::string& nick, const std::string& address,
                                 const std::string& text, const std::string& target)
{
    // The scope lives on the stack and not in the document, so it can still be asked after a
    // handler has closed the document. False from this method means that the document is gone, not
    // that no handler matched; after it a caller must touch no member.
    CLoopScope scope;
    scope.Watch(kLoopDocument, HostLife());
    CStringList groups;
    m_access.FindUserGroups(nick, address, groups);
    if (scope.IsGone())
        return false;
    CStringList services, lines;
    m_events.FireEvent(word, groups, services, lines, text, target);
    if (scope.IsGone())
        return false;
    return RunEventLines(lines, services);
}

// For callers that go on using a connection's settings after the event. The life reference is
// taken before the handlers run, because the pointer itself cannot show that its object has died;
// the caller's pointer is then set to null. The return value still speaks of the document alone,
// so both need testing.
bool CVeloraDoc::FireScriptEvent(const std::string& word, const std::string& nick, const std::string& address,
                                 const std::string& text, const std::string& target, CSetting*& pSetting)
{
    const CLifeRef setting = pSetting ? CLifeRef(pSetting->Life()) : CLifeRef();
    const bool alive = FireScriptEvent(word, nick, address, text, target);
    if (!setting.IsAlive())
        pSetting = nullptr;
    return alive;
}

bool CVeloraDoc::RunEventLines(CStringList& lines, CStringList& services)
{
    CLoopScope scope;
    scope.Watch(kLoopDocument, HostLife());
    ExecuteCommandLists(lines, services);
    return !scope.IsGone();
}

// Sets the two address variables without clearing anything, so it can be called on top of
// variables already set.
void CVeloraDoc::SetUserVariables(const CIrcEvent& event)
{
    m_vars.SetGlobal("$fulladdress", event.GetFullAddress());
    m_vars.SetGlobal("$address", event.GetUserHost());
}

void CVeloraDoc::SetEventVariables(const CIrcEvent& event, const char* word, const std::string& nick,
                                   const std::string& channel)
{
    // Clearing has to come first: it drops what the previous event left behind, and done later it
    // would wipe the values set below.
    m_vars.ClearEventVariables();
    m_vars.SetGlobal("$nick", nick);
    m_vars.SetGlobal("$chan", channel);
    SetUserVariables(event);
    m_vars.SetGlobal("$event", word);
}

// Raises an event that has no user behind it: the group list is empty and no nick, address or text
// is passed. The result has the same meaning as that of FireScriptEvent.
bool CVeloraDoc::RaiseScriptEvent(const std::string& name)
{
    m_vars.ClearEventVariables();
    CLoopScope scope;
    scope.Watch(kLoopDocument, HostLife());
    CStringList services, lines;
    m_events.FireEvent(name, CStringList(), services, lines, std::string(), std::string());
    if (scope.IsGone())
        return false;
    return RunEventLines(lines, services);
}

// TRUE says that at least one INPUTHOOK handler exists, whatever its lines then do. Without a
// current channel or a handler it returns FALSE before any event variable is touched.
BOOL CVeloraDoc::RaiseInputHook(const std::string& line)
{
    if (!m_pCurrentChannel)
        return FALSE;
    CScriptEventHandlerList handlers;
    m_events.FindHandlers("INPUTHOOK", handlers);
    if (handlers.empty())
        return FALSE;
    // The name is copied because the handlers' commands run while it is still in use. Nothing of
    // the document is touched after the event, so its result can be dropped.
    const std::string channel = m_pCurrentChannel->GetName();
    m_vars.ClearEventVariables();
    m_vars.SetGlobal("$chan", channel);
    m_vars.SetGlobal("$msg", line);
    FireScriptEvent("INPUTHOOK", std::string(), std::string(), std::string(), channel);
    return TRUE;
}

void CVeloraDoc::RaiseInputEvent(const std::string& line)
{
    const std::string channel = GetCurrentChannelName();
    m_vars.ClearEventVariables();
    m_vars.SetGlobal("$chan", channel);
    // The event is the scripts': a typed password never reaches them.
    m_vars.SetGlobal("$msg", MaskSecretArguments(line));
    FireScriptEvent("INPUT", std::string(), std::string(), std::string(), channel);
}

// The script list.

int CVeloraDoc::FindScriptIndex(const std::string& name) const
{
    // The index found here also addresses m_scriptFiles and m_scriptStates, since the three lists
    // run in parallel. A negative result means that the name is unknown.
    return FindStringNoCase(name, m_scriptServices);
}

// Registers a script without loading it; it starts as "off" until EnableScript. The path is
// resolved before the duplicate test, so two spellings that resolve to the same path count as one
// file. An unreadable or invalid service name, or one already listed, is refused before any list
// changes.
BOOL CVeloraDoc::AddScript(const std::string& path)
{
    const std::string full = ResolveScriptPath(path);
    if (FindStringNoCase(full, m_scriptFiles) >= 0)
        return FALSE;
    std::string name;
    if (!ReadServiceName(full, name) || !IsValidServiceName(name) || FindScriptIndex(name) >= 0)
        return FALSE;
    // All lists grow at the front together, the settings' ones included. Adding to just one would
    // shift every index against the others.
    m_scriptFiles.push_front(full);
    m_scriptServices.push_front(name);
    m_scriptStates.push_front("off");
    if (CSetting* pSetting = GetSettings()) {
        pSetting->ServiceFiles.push_front(full);
        pSetting->ActiveServices.push_front("off");
    }
    return TRUE;
}

BOOL CVeloraDoc::EnableScript(const std::string& name)
{
    const int i = FindScriptIndex(name);
    if (i < 0 || i >= static_cast<int>(m_scriptFiles.size()) || i >= static_cast<int>(m_scriptStates.size()))
        return FALSE;
    if (IsOn(At(m_scriptStates, i)))
        return TRUE;
    // The load may have run /init, which can change the lists or close the document.
    CLoopScope scope;
    scope.Watch(kLoopDocument, HostLife());
    if (!LoadScriptFile(At(m_scriptFiles, i)) || scope.IsGone())
        return FALSE;
    // The index from before the load may be stale. If /init added another script at the front,
    // this one moved from 1 to 2, and writing to 1 would switch on the wrong entry.
    const int j = FindScriptIndex(name);
    if (j < 0 || j >= static_cast<int>(m_scriptStates.size()))
        return FALSE;
    At(m_scriptStates, j) = "on";
    if (CSetting* pSetting = GetSettings())
        if (j < static_cast<int>(pSetting->ActiveServices.size()))
            At(pSetting->ActiveServices, j) = "on";
    return TRUE;
}

BOOL CVeloraDoc::DisableScript(const std::string& name)
{
    const int i = FindScriptIndex(name);
    if (i < 0 || i >= static_cast<int>(m_scriptStates.size()))
        return FALSE;
    // Any state other than "off" goes through the unload, not just "on".
    if (EqualNoCase(At(m_scriptStates, i), "off"))
        return TRUE;
    // A copy rather than a reference into the list, so the name stays valid whatever happens to
    // the list during the unload.
    const std::string service = At(m_scriptServices, i);
    UnloadScript(service);
    At(m_scriptStates, i) = "off";
    if (CSetting* pSetting = GetSettings())
        if (i < static_cast<int>(pSetting->ActiveServices.size()))
            At(pSetting->ActiveServices, i) = "off";
    return TRUE;
}

BOOL CVeloraDoc::UnloadScript(const std::string& name)
{
    // The empty name belongs to the global script, whose entries LoadGlobalScript stores under it,
    // so it cannot be unloaded here.
    if (name.empty())
        return FALSE;
    m_functions.RemoveService(name);
    m_events.RemoveService(name);
    m_access.RemoveService(name);
    m_vars.RemoveService(name);
    // The set of loaded scripts and the object maps are keyed by the upper-case name, so the same
    // conversion is needed for each insert, lookup and erase.
    m_loadedScripts.erase(MbMakeUpper(name));
    for (CScriptPopupTable& table : m_popups)
        table.RemovePopup(name);
    // A due timer of the service must not run its command after the service is gone.
    if (m_pTimerWnd)
        m_pTimerWnd->RemoveServiceTimers(name);
    m_objectMaps.erase(MbMakeUpper(name));
    return TRUE;
}

BOOL CVeloraDoc::IsScriptEnabled(const std::string& name) const
{
    const int i = FindScriptIndex(name);
    return i >= 0 && i < static_cast<int>(m_scriptStates.size()) && IsOn(At(m_scriptStates, i));
}

// Removes the list entries and nothing else: functions, events and variables already loaded stay
// until UnloadScript or ClearScriptTables drops them.
BOOL CVeloraDoc::RemoveScript(const std::string& name)
{
    const int i = FindScriptIndex(name);
    if (i < 0)
        return FALSE;
    EraseAt(m_scriptServices, i);
    EraseAt(m_scriptFiles, i);
    EraseAt(m_scriptStates, i);
    if (CSetting* pSetting = GetSettings()) {
        EraseAt(pSetting->ServiceFiles, i);
        EraseAt(pSetting->ActiveServices, i);
    }
    return TRUE;
}

// Empties what the loads filled but leaves the three script lists alone, so ReloadScripts can fill
// those first and load from them afterwards.
BOOL CVeloraDoc::ClearScriptTables()
{
    m_functions.RemoveAll();
    m_events.RemoveAll();
    m_access.RemoveAll();
    m_vars.RemoveAll();
    m_loadedScripts.clear();
    for (CScriptPopupTable& table : m_popups)
        table.RemoveAll();
    m_arrays.RemoveAll();
    m_objectMaps.clear();
    return TRUE;
}

BOOL CVeloraDoc::ReadScriptNames()
{
    BOOL all = TRUE;
    // Appends to m_scriptServices, which the caller must have emptied. A file whose name cannot be
    // read adds nothing, so the lists no longer line up; the FALSE result tells ReloadScripts not
    // to load from them.
    for (const std::string& file : m_scriptFiles) {
        std::string name;
        if (ReadServiceName(file, name))
            m_scriptServices.push_back(name);
        else
            all = FALSE;
    }
    return all;
}

void CVeloraDoc::ReloadScripts()
{
    m_scriptServices.clear();
    m_scriptFiles.clear();
    m_scriptStates.clear();
    if (const CSetting* pSetting = GetSettings()) {
        m_scriptFiles = pSetting->ServiceFiles;
        m_scriptStates = pSetting->ActiveServices;
    }
    ClearScriptTables();
    // The last thing done: the loads' /init lines may close the document.
    if (ReadScriptNames())
        LoadAllScripts();
}

BOOL CVeloraDoc::LoadAllScripts()
{
    // The timers of what was loaded before go in every case.
    if (m_pTimerWnd)
        m_pTimerWnd->RemoveAllTimers();
    const CSetting* pSetting = GetSettings();
    if (!pSetting)
        return TRUE;
    // Copied now because the settings are not looked at again once a load has run /init.
    const bool globalFirst = pSetting->InitGlobal != 0;
    // Each load may run /init, which may close the document: the loads end there.
    CLoopScope scope;
    scope.Watch(kLoopDocument, HostLife());
    if (globalFirst) {
        // A global script that fails to load does not keep the services from loading, so only the
        // document's life is checked.
        LoadGlobalScript(kGlobalScript);
        if (scope.IsGone())
            return FALSE;
    }
    // The loop below steps through both lists with one test for the end, so unequal lengths would
    // run past the end of the states.
    if (m_scriptFiles.size() != m_scriptStates.size())
        return FALSE;
    // Snapshots: a service's /init may change the lists while it loads.
    const CStringList files = m_scriptFiles;
    const CStringList states = m_scriptStates;
    auto state = states.begin();
    // The state advances for each file, also for one that is off. With states on, off, on, the
    // first and third files are loaded; if the first fails, neither the third nor a global script
    // due last is tried.
    for (const std::string& file : files)
        if (IsOn(*state++) && (!LoadScriptFile(file) || scope.IsGone()))
            return FALSE;
    if (!globalFirst)
        LoadGlobalScript(kGlobalScript);
    return scope.IsGone() ? FALSE : TRUE;
}

namespace {

struct SectionRun
{
    CStringList headers;
    CStringList bodies;
};

// SCRIPT_POPUP_MAIN ... for a popup section's header, -1 for any other.
int PopupKindOfSection(const std::string& header)
{
    if (EqualNoCase(header, "/PopupMain"))
        return SCRIPT_POPUP_MAIN;
    if (EqualNoCase(header, "/PopupUser"))
        return SCRIPT_POPUP_USER;
    if (EqualNoCase(header, "/PopupChannel"))
        return SCRIPT_POPUP_CHANNEL;
    return -1;
}

} // namespace

// Loads one service: variables first, then its sections in file order. Popups and the object map
// start afresh, so a second load does not add to the old ones. The variables must be in place
// before the sections, since /init may use them.
BOOL CVeloraDoc::LoadScriptFile(const std::string& path)
{
    std::string text, name, body, varBody;
    if (!ReadTextFile(path, text) || !ReadServiceName(path, name) || !SplitServiceScript(text, body, varBody))
        return FALSE;
    if (!varBody.empty())
        m_vars.ParseVarFileBlock(varBody, name);
    // Marked as loaded once the variables are in, even if a section fails later.
    // SaveScriptVariables uses this mark to decide whether the tables hold values for the file.
    m_loadedScripts.insert(MbMakeUpper(name));
    std::string stripped;
    StripCommentLines(body, stripped);
    for (CScriptPopupTable& table : m_popups) {
        table.RemovePopup(name);
        table.AddPopup(name, std::string());
    }
    m_objectMaps.erase(MbMakeUpper(name));
    SectionRun sections;
    if (!SplitSectionBlocks(stripped, sections.headers, sections.bodies))
        return FALSE;
    // /init may close the document: the load ends there.
    CLoopScope scope;
    scope.Watch(kLoopDocument, HostLife());
    auto sectionBody = sections.bodies.begin();
    for (const std::string& header : sections.headers) {
        const std::string& section = *sectionBody++;
        if (EqualNoCase(header, "/LoadTypeLibrary")) {
            for (const std::string& line : SplitTrimmedLines(section)) {
                CStringArray fields;
                if (!SplitTypeLibraryLine(line, fields)) {
                    AddConsoleLine("ERROR! in /LOADTYPELIBLARY\r\n \x81\xA8 " + line + "\r\n");
                    continue;
                }
                LoadTypeLibraryLine(name, path, fields);
            }
        } else if (EqualNoCase(header, "/Function")) {
            m_functions.ParseFunctionBlock(section, name);
            // Read and cleared after each function block, so a count never carries over to the
            // next one. Exactly one /init runs at once, before the sections that follow it are
            // parsed; with two or more none runs and a message is shown.
            const int inits = m_functions.GetInitCount();
            m_functions.ClearInitQueue();
            if (inits == 1)
                ExecuteCommand("/init", name);
            else if (inits > 1)
                ExecuteCommand("/echo /init double-defined in " + name + " .", std::string());
            if (scope.IsGone())
                return FALSE;
        } else if (EqualNoCase(header, "/Event")) {
            m_events.ParseEventBlock(section, name);
        } else if (EqualNoCase(header, "/Access")) {
            m_access.ParseAccessBlock(section, name);
        } else if (const int kind = PopupKindOfSection(header); kind >= 0) {
            // The kind doubles as the index into m_popups, so the SCRIPT_POPUP constants and the
            // order of the tables must agree.
            m_popups[kind].AddSection(name, section);
        }
    }
    return TRUE;
}

// Works as LoadScriptFile does, but files everything under the empty service name and handles no
// type libraries. It enters nothing in m_loadedScripts.
BOOL CVeloraDoc::LoadGlobalScript(const std::string& path)
{
    std::string text, body, varBody;
    if (!ReadTextFile(path, text) || !SplitGlobalScript(text, body, varBody))
        return FALSE;
    if (!varBody.empty())
        m_vars.ParseVarFileBlock(varBody, std::string());
    std::string stripped;
    StripCommentLines(body, stripped);
    // Its popups are the common service's, under the empty name, as a service's are its own.
    for (CScriptPopupTable& table : m_popups) {
        table.RemovePopup(std::string());
        table.AddPopup(std::string(), std::string());
    }
    SectionRun sections;
    if (!SplitSectionBlocks(stripped, sections.headers, sections.bodies))
        return FALSE;
    CLoopScope scope;
    scope.Watch(kLoopDocument, HostLife());
    auto sectionBody = sections.bodies.begin();
    for (const std::string& header : sections.headers) {
        const std::string& section = *sectionBody++;
        if (EqualNoCase(header, "/Function")) {
            m_functions.ParseFunctionBlock(section, std::string());
            const int inits = m_functions.GetInitCount();
            m_functions.ClearInitQueue();
            if (inits == 1)
                ExecuteCommand("/init", std::string());
            else if (inits > 1)
                ExecuteCommand("/echo /init double-defined in Global Script.", std::string());
            if (scope.IsGone())
                return FALSE;
        } else if (EqualNoCase(header, "/Event")) {
            m_events.ParseEventBlock(section, std::string());
        } else if (EqualNoCase(header, "/Access")) {
            m_access.ParseAccessBlock(section, std::string());
        } else if (const int kind = PopupKindOfSection(header); kind >= 0) {
            m_popups[kind].AddSection(std::string(), section);
        }
    }
    return TRUE;
}

void CVeloraDoc::SaveScriptVariables()
{
    // The three lists are walked together, so none is written unless their lengths agree. The
    // global variables below are saved either way.
    if (!m_scriptFiles.empty() && m_scriptFiles.size() == m_scriptServices.size() &&
        m_scriptFiles.size() == m_scriptStates.size()) {
        auto service = m_scriptServices.begin();
        auto state = m_scriptStates.begin();
        for (const std::string& file : m_scriptFiles) {
            const std::string& name = *service++;
            // A service that is not loaded (off, or on but failed or never reached) has no
            // variables here; its file keeps its own.
            if (!IsOn(*state++) || !m_loadedScripts.count(MbMakeUpper(name)))
                continue;
            std::string vars, text, body, varBody;
            m_vars.ExportVarFileBlock(vars, name);
            // A file that cannot be read, is empty or does not split is left untouched, because
            // rewriting it without its body would lose the script's code.
            if (!ReadTextFile(file, text) || text.empty() || !SplitServiceScript(text, body, varBody))
                continue;
            WriteTextFile(file, ComposeScriptFile("/Service " + name, body, vars));
        }
    }
    std::string vars;
    m_vars.ExportVarFileBlock(vars, std::string());
    // With no global variables to keep, the common file is neither created nor changed.
    if (vars.empty())
        return;
    std::string text, body, varBody;
    // When the file cannot be read the body stays empty, and a new one is written with just the
    // header and the variables.
    if (ReadTextFile(kGlobalScript, text)) {
        CStringList headers, bodies;
        SplitSectionBlocks(text, headers, bodies);
        // A common file in another form is not overwritten.
        if (headers.empty() || !EqualNoCase(headers.front(), "/Global"))
            return;
        body = bodies.front();
    }
    WriteTextFile(kGlobalScript, ComposeScriptFile("/Global", body, vars));
}
