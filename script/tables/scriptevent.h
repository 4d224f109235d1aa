// Script event handlers: the "/Event" lines of the loaded scripts, in load order, and the
// matching of an event against them. The table only collects command lines; the raiser runs them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/nestedloop.h"
#include "platform/wintypes.h"

class CScriptHost;

class CScriptEventHandler
{
public:
    std::string level;   // "*", a group, "!" and a group; for "raw" lines the reply number
    std::string event;   // as written; for "ctcp" and "raw" lines the keyword itself
    std::string number;  // "raw" lines: the reply number
    std::string extra;   // the third field of the file events; read by nothing
    std::string text;    // "*" pattern for the event's text
    std::string where;   // target filter
    std::string command;
    std::string service; // lower case; empty for the common script
};

// Handlers are shared with the walks that use them, so a handler removed while an event walks
// the table (a handler's field that unloads its service) stays alive until the walk ends.
using ScriptEventHandlerPtr = std::shared_ptr<const CScriptEventHandler>;
using CScriptEventHandlerList = std::vector<ScriptEventHandlerPtr>;

class CScriptEventTable
{
public:
    // The document evaluates the handler fields and resolves channel aliases (null: fields are
    // used as written).
    explicit CScriptEventTable(CScriptHost* document = nullptr) : m_pDocument(document) {}

    // Appends one handler per valid event line of an "/Event" body; FALSE for an empty body.
    BOOL ParseEventBlock(const std::string& body, const std::string& service);
    // Appends the service and command of every handler of the event that admits the user
    // (groups: the keys of FindUserGroups) and accepts the text and target, in table order.
    // FALSE when no handler has this event name.
    BOOL FireEvent(const std::string& name, const CStringList& groups, CStringList& services, CStringList& commands,
                   const std::string& text, const std::string& target);
    // Every handler of the event name (case ignored), in table order, untested. Always TRUE.
    BOOL FindHandlers(const std::string& name, CScriptEventHandlerList& handlers) const;
    // Whether the handler's text pattern and target filter accept the event.
    BOOL CheckHandler(const std::string& text, const std::string& target, const CScriptEventHandler& handler);
    // A field evaluated for the service: a single argument loses its quotes. FALSE when empty.
    BOOL ExpandField(const std::string& field, std::string& value, const std::string& service);
    BOOL RemoveService(const std::string& service);
    void RemoveAll() { m_handlers.clear(); }

    int GetCount() const { return static_cast<int>(m_handlers.size()); }

private:
    CLifeRef HostLife() const;
    bool AdmitsAndAccepts(const CScriptEventHandler& handler, const CStringList& groups, const std::string& text,
                          const std::string& target);

    CScriptHost* m_pDocument;
    CScriptEventHandlerList m_handlers;
};
