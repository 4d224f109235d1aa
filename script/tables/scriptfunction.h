// Script functions of all services, the function a running line is in, and the return stack
// of one interpreter run.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/wintypes.h"
#include "script/interp/linestack.h"

// What the interpreter makes of a statement of a line the first time it runs, kept for the
// next runs. Kept with the function, it goes when the function is replaced or removed.
class CScriptLineForm
{
public:
    virtual ~CScriptLineForm() = default;
};

// The blocks an /if statement on a line opens, found from the function's lines alone.
struct CIfBlocks
{
    bool bKnown = false;
    int nStatus = 0; // 256, or 257 for a block that never closes
    int nThenOpen = 0;
    int nThenClose = 0;
    int nElseLine = 0;
    int nElsePos = -1;
    int nElseClose = 0;
};

// One function definition. Its body is cut into lines once, when it is made.
class CScriptFunction
{
public:
    // key: the table key ("/svc.name" or "/name"); body: trimmed lines each ending in CR LF.
    CScriptFunction(const std::string& key, const std::string& body, const std::string& service);

    // The n-th line (from 1), trimmed; FALSE when the body has fewer lines.
    BOOL GetLine(int n, std::string& line) const;
    // The same without a copy; null when the body has fewer lines.
    const std::string* FindLine(int n) const;
    // The number of lines; an empty body counts as one line.
    int GetLineCount() const { return static_cast<int>(m_lines.size()); }
    // The line of the label the "/goto" statement names (":" + label, found ignoring case; the
    // first such line), remembered for later jumps; the open blocks jumped over are dropped.
    BOOL Goto(const std::string& statement, std::string& labelLine, int currentLine, int& targetLine);
    // Removes the open-block entries whose line numbers lie in [from, to].
    void PopBlocksInRange(int from, int to);

    // The form kept for this statement text of line n (the line itself, or the rest of a one-line
    // /if on it); null when none is kept.
    CScriptLineForm* FindLineForm(int n, const std::string& statement) const;
    // Takes the form over for the statement and returns it; a line keeps a few forms, and beyond
    // them (or for a line the body lacks) null comes back and the form stays the caller's.
    CScriptLineForm* KeepLineForm(int n, const std::string& statement, std::unique_ptr<CScriptLineForm>& form);
    // The blocks of an /if on line n, with or without a statement after its condition; null for
    // a line the body lacks.
    CIfBlocks* FindIfBlocks(int n, bool withRest);

    const std::string name;    // the table key, lower case
    const std::string body;
    const std::string service; // lower case
    CStringArray args;         // the arguments of the most recent call ($1 and on)
    CLineStack blocks;         // the lines of the open blocks while it runs

private:
    struct CLineNotes
    {
        std::vector<std::pair<std::string, std::unique_ptr<CScriptLineForm>>> forms;
        CIfBlocks ifBlocks[2];
    };

    std::vector<std::string> m_lines;
    std::vector<CLineNotes> m_notes; // one for each line
    std::unordered_map<std::string, int> labelLines;
    std::unordered_map<std::string, std::string> labelText;
};

// Functions are shared with the runs that use them, so a function removed while it runs (its
// service unloaded from a nested event loop, a finished loop's block) lives until they end.
using ScriptFunctionPtr = std::shared_ptr<CScriptFunction>;

class CScriptFunctionTable
{
public:
    // Adds the definitions of a "/Function" section body; the first definition of a key wins.
    // Every "/init" met queues the service. FALSE for an empty body.
    BOOL ParseFunctionBlock(const std::string& body, const std::string& service);
    // One look-up of the key the called name (with its "/") makes in the caller's service:
    // "/x" the service's own, "/.x" the global one, "/other.x" another service's.
    BOOL FindFunction(const std::string& name, const std::string& service, ScriptFunctionPtr& function) const;
    // Removes the function of the bare name (without "/") in the service; FALSE when absent.
    BOOL RemoveFunction(const std::string& name, const std::string& service);
    // Whether any function belongs to the service (FALSE for an empty name).
    BOOL HasService(const std::string& service) const;
    // Removes every function of the service; FALSE only for an empty name.
    BOOL RemoveService(const std::string& service);
    // Removes every function and empties the init queue.
    void RemoveAll();

    // The services that defined "/init" since the queue was last emptied, one entry each time.
    const CStringList& GetInitQueue() const { return m_initQueue; }
    int GetInitCount() const { return static_cast<int>(m_initQueue.size()); }
    void ClearInitQueue() { m_initQueue.clear(); }

    int GetCount() const { return static_cast<int>(m_functions.size()); }

private:
    std::unordered_map<std::string, ScriptFunctionPtr> m_functions;
    CStringList m_initQueue;
};

// The callers of the running function and the lines they called from.
class CScriptCallStack
{
public:
    void Push(const ScriptFunctionPtr& function, int line);
    // Takes both from the top; an empty stack gives no function and line 0.
    void Pop(ScriptFunctionPtr& function, int& line);
    BOOL IsEmpty() const { return m_functions.empty() ? TRUE : FALSE; }

private:
    std::vector<ScriptFunctionPtr> m_functions;
    std::vector<int> m_lines;
};
