// Access groups: named lists of nick!user@host masks and includes of other groups, per
// service ("svc.group") or global ("group").
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/wintypes.h"

class CScriptEvalHost;
class CScriptVarTable;

class CScriptAccessTable
{
public:
    // The document evaluates the mask lines at every membership test (without one they are
    // used as written). RemoveAll empties vars as well when it is given.
    explicit CScriptAccessTable(CScriptEvalHost* document, CScriptVarTable* vars = nullptr);

    // Adds the groups of an "/Access" section body: blocks headed by a "/" word and the group
    // name; the first definition of a key wins. FALSE for an empty body.
    BOOL ParseAccessBlock(const std::string& body, const std::string& service);
    // Appends the key of every group the user (nick, user "@" host) belongs to; TRUE.
    BOOL FindUserGroups(const std::string& nick, const std::string& address, CStringList& groups);
    // The stored lines of the group the name resolves to from the service: a bare name is the
    // service's own group, falling back to the global one; ".name" is the global group only;
    // "other.name" another service's. FALSE when absent (always for a name holding "/").
    BOOL LookupGroup(const std::string& name, const std::string& service, std::string& text) const;
    // Walks the group's lines: masks are tried in order, "/name" lines include other groups.
    // FALSE when the walk was stopped (a malformed mask or address, an unknown include, an
    // include leading back to a group already on the way, or more than kMaxCallDepth groups
    // on the way); matched tells a match.
    BOOL MatchEntries(const std::string& nick, const std::string& address, const std::string& groupName,
                      const CStringList& lines, const std::string& service, BOOL& matched) const;
    // Matches the user against one mask, each part lower-cased; FALSE when the address is not
    // user "@" host or the mask has an empty part.
    static BOOL MatchUserMask(const std::string& nick, const std::string& address, const std::string& mask,
                              BOOL& matched);
    BOOL RemoveEntry(const std::string& key);
    // Removes the groups whose key begins with the service and a dot; FALSE for an empty name.
    BOOL RemoveService(const std::string& service);
    void RemoveAll();

    int GetCount() const { return static_cast<int>(m_groups.size()); }

private:
    // The key a group name resolves to (empty when it resolves to nothing).
    std::string ResolveKey(const std::string& name, const std::string& service) const;
    BOOL WalkEntries(const std::string& nick, const std::string& address, const std::string& groupName,
                     const CStringList& lines, const std::string& service, std::vector<std::string>& path,
                     BOOL& matched) const;

    CScriptEvalHost* m_pDocument;
    CScriptVarTable* m_pVars;
    std::map<std::string, std::string> m_groups;
};
