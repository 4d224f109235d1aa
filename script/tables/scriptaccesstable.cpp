/*
 * Keeps named groups of nick!user@host masks, keyed in lower case as "service.name" or plain
 * "name", and answers which groups a user falls into. Parsing fills the map from script blocks. A
 * user search evaluates each group's lines through the document, then walks them mask by mask,
 * following "/" lines into other groups by way of the key resolver. In the walking methods the
 * return value tells whether the entries were well formed, while the separate matched flag carries
 * the answer.
 */
#include "script/tables/scriptaccesstable.h"

#include <algorithm>

#include "platform/sjis.h"
#include "script/scriptevalhost.h"
#include "script/scriptfile.h"
#include "script/interp/scriptstatus.h"
#include "script/interp/scripttext.h"
#include "script/tables/scriptvartable.h"
#include "settings/strutil.h"

namespace {

// Cuts text at the first sep (a whole character) into both halves; FALSE when sep is absent.
bool CutAt(const std::string& text, const char* sep, std::string& head, std::string& tail)
{
    // The search goes by whole characters because "@" is also a valid second byte of a Shift-JIS
    // character.
    const std::size_t at = MbFind(text, sep);
    if (at == std::string::npos)
        return false;
    head = text.substr(0, at);
    // The +1 skips exactly one byte, so sep has to be a single-byte character.
    tail = text.substr(at + 1);
    return true;
}

} // namespace

// Either pointer may be null: without a document group lines are matched unevaluated, and without
// a variable table RemoveAll clears just the groups.
CScriptAccessTable::CScriptAccessTable(CScriptEvalHost* document, CScriptVarTable* vars)
    : m_pDocument(document), m_pVars(vars)
{
}

BOOL CScriptAccessTable::ParseAccessBlock(const std::string& body, const std::string& serviceName)
{
    if (body.empty())
        return FALSE;
    const std::string service = SjisToLowerAscii(serviceName);
    for (const ScriptBlockSpan& span : ScanScriptBlocks(body, ScriptCommentEnd::Cr)) {
        CStringList words;
        SplitStringAppend(TrimScriptText(std::string(ScriptBlockHeader(body, span))), words, " ");
        // The header must be two words; the first is not checked, and the second becomes the group
        // name.
        if (words.size() != 2)
            continue;
        const std::string name = SjisToLowerAscii(TrimScriptText(words.back()));
        // Inside a service a dotted name would blur the "service.name" key. Without a service it
        // is accepted, so "svc.ops" there lands on the same key as group "ops" of service "svc".
        if (!service.empty() && name.find('.') != std::string::npos)
            continue;
        const std::string key = service.empty() ? name : service + "." + name;
        // The first definition of a key wins; a later duplicate is dropped, so reloading needs the
        // old entry removed first.
        if (m_groups.count(key) != 0)
            continue;
        std::string text;
        JoinStringList(SplitTrimmedLines(body.substr(span.open + 1, span.close - span.open - 1)), text, "\r\n");
        m_groups.emplace(key, std::move(text));
    }
    return TRUE;
}

// Returns a key that exists in the map, or an empty string. For service "svc", "ops" tries
// "svc.ops" and then the plain "ops"; ".ops" means the plain "ops" alone; "other.ops" is taken as
// written.
std::string CScriptAccessTable::ResolveKey(const std::string& groupName, const std::string& serviceName) const
{
    const std::string name = SjisToLowerAscii(groupName);
    const std::string service = SjisToLowerAscii(serviceName);
    if (name.find('/') != std::string::npos)
        return std::string();
    const bool leadingDot = name.size() >= 2 && name[0] == '.';
    std::string key = name;
    if (leadingDot)
        key = name.substr(1);
    else if (!service.empty() && name.find('.') == std::string::npos)
        key = service + "." + name;
    if (m_groups.count(key) != 0)
        return key;
    if (!service.empty() && !leadingDot && m_groups.count(name) != 0)
        return name;
    return std::string();
}

BOOL CScriptAccessTable::LookupGroup(const std::string& name, const std::string& service, std::string& text) const
{
    const std::string key = ResolveKey(name, service);
    if (key.empty())
        return FALSE;
    text = m_groups.at(key);
    return TRUE;
}

BOOL CScriptAccessTable::FindUserGroups(const std::string& nick, const std::string& address, CStringList& groups)
{
    // Evaluating a line may run script code that changes the table: walk a copy. It may also
    // show a dialog or wait, and the document (with this table) go meanwhile: the walk ends
    // there with no group found, and nothing of the table is read again.
    const std::vector<std::pair<std::string, std::string>> snapshot(m_groups.begin(), m_groups.end());
    const CLifeRef life = m_pDocument ? m_pDocument->HostLife() : CLifeRef();
    CLoopScope scope;
    scope.Watch(kLoopDocument, life);
    for (const auto& [key, text] : snapshot) {
        std::string service, name = key;
        const std::size_t dot = key.find('.');
        // Splits at the first dot, "svc.ops" giving service "svc" and name "ops"; a key that ends
        // in its first dot stays whole as a name without a service.
        if (dot != std::string::npos && dot + 1 < key.size()) {
            service = TrimScriptText(key.substr(0, dot));
            name = TrimScriptText(key.substr(dot + 1));
        }
        CStringList lines;
        for (const std::string& line : SplitTrimmedLines(text)) {
            if (!m_pDocument) {
                lines.push_back(line);
                continue;
            }
            std::string expanded;
            CRawTokens raw;
            CTokenValues values;
            m_pDocument->EvaluateText(line, expanded, raw, values, service);
            if (!life.IsAlive()) {
                groups.clear();
                return FALSE;
            }
            // One stored line can expand to several, and each then counts as an entry of its own.
            SplitLines(expanded, lines);
        }
        BOOL matched = FALSE;
        // A group with a malformed entry ahead of any match is left out, and the search goes on
        // with the next group.
        if (MatchEntries(nick, address, name, lines, service, matched) && matched)
            groups.push_back(key);
    }
    return TRUE;
}

BOOL CScriptAccessTable::MatchEntries(const std::string& nick, const std::string& address, const std::string& groupName,
                                      const CStringList& lines, const std::string& service, BOOL& matched) const
{
    const std::string name = SjisToLowerAscii(groupName);
    const std::string lowerService = SjisToLowerAscii(service);
    // The path starts with the group's own key, so an include chain leading back to it is caught.
    std::vector<std::string> path{lowerService.empty() ? name : lowerService + "." + name};
    return WalkEntries(nick, address, name, lines, lowerService, path, matched);
}

// Entries are tried in order and the first match ends the walk, so a malformed line after it does
// no harm, while one before it fails the whole walk. Lines of included groups come from the
// current table and are not evaluated.
BOOL CScriptAccessTable::WalkEntries(const std::string& nick, const std::string& address, const std::string& groupName,
                                     const CStringList& lines, const std::string& service,
                                     std::vector<std::string>& path, BOOL& matched) const
{
    matched = FALSE;
    for (const std::string& entry : lines) {
        const std::string line = TrimScriptText(entry);
        // A slash anywhere makes the line an include; what follows the first slash is the group
        // name.
        const std::size_t slash = line.find('/');
        if (slash == std::string::npos) {
            if (!MatchUserMask(nick, address, line, matched))
                return FALSE;
            if (matched)
                return TRUE;
            continue;
        }
        const std::string include = SjisToLowerAscii(TrimScriptText(line.substr(slash + 1)));
        if (include == groupName || include == service + "." + groupName)
            return FALSE;
        const std::string key = ResolveKey(include, service);
        // An include that comes back to a group already on the way would never end; a chain of
        // distinct groups is as deep as a script file makes it.
        if (key.empty() || std::find(path.begin(), path.end(), key) != path.end() ||
            path.size() >= static_cast<std::size_t>(kMaxCallDepth))
            return FALSE;
        path.push_back(key);
        const BOOL walked = WalkEntries(nick, address, groupName, SplitTrimmedLines(m_groups.at(key)), service, path, matched);
        // Popping keeps just the current chain in the path, so two sibling entries may include the
        // same group.
        path.pop_back();
        if (!walked)
            return FALSE;
        if (matched)
            return TRUE;
    }
    return TRUE;
}

// Splits "nick!user@host" and requires all three parts to match, ignoring ASCII case. FALSE means
// the address or mask is malformed, not that the user differs: "bob!*" fails for lack of "@",
// whereas "bob!*@*" is valid and simply leaves matched FALSE for another nick.
BOOL CScriptAccessTable::MatchUserMask(const std::string& nick, const std::string& address, const std::string& mask,
                                       BOOL& matched)
{
    matched = FALSE;
    std::string user, host, maskNick, rest, maskUser, maskHost;
    if (!CutAt(address, "@", user, host) || !CutAt(mask, "!", maskNick, rest) || !CutAt(rest, "@", maskUser, maskHost))
        return FALSE;
    if (user.empty() || host.empty() || maskNick.empty() || maskUser.empty() || maskHost.empty())
        return FALSE;
    matched = WildcardMatch(SjisToLowerAscii(nick), SjisToLowerAscii(maskNick)) &&
                      WildcardMatch(SjisToLowerAscii(user), SjisToLowerAscii(maskUser)) &&
                      WildcardMatch(SjisToLowerAscii(host), SjisToLowerAscii(maskHost))
                  ? TRUE
                  : FALSE;
    return TRUE;
}

// Takes the full stored key, such as "svc.ops"; no service is added and no fallback applies.
BOOL CScriptAccessTable::RemoveEntry(const std::string& key)
{
    return m_groups.erase(SjisToLowerAscii(key)) != 0 ? TRUE : FALSE;
}

BOOL CScriptAccessTable::RemoveService(const std::string& serviceName)
{
    if (serviceName.empty())
        return FALSE;
    // The dot in the prefix keeps "svc" from also removing the groups of "svc2". TRUE comes back
    // even when nothing was erased.
    const std::string prefix = SjisToLowerAscii(serviceName) + ".";
    std::erase_if(m_groups, [&](const auto& entry) { return entry.first.compare(0, prefix.size(), prefix) == 0; });
    return TRUE;
}

void CScriptAccessTable::RemoveAll()
{
    m_groups.clear();
    // The variable table is emptied along with the groups, so this reaches beyond the access
    // entries.
    if (m_pVars)
        m_pVars->RemoveAll();
}
