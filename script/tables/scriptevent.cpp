/*
 * Turns event lines into handler records and picks out the ones that apply to a raised event.
 * ParseEventBlock splits and checks each line once at load time, but the fields are kept
 * unevaluated. FireEvent takes the handlers of one event name, and for each AdmitsAndAccepts tests
 * the level against the user's groups before CheckHandler tests text and target. The fields are
 * evaluated anew on each firing through ExpandField, which can outlive the document and this
 * table, so a CLifeRef taken beforehand is tested before members are used again.
 */
#include "script/tables/scriptevent.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "script/interp/commandargs.h"
#include "script/scripthost.h"
#include "script/interp/scriptlexer.h"
#include "script/interp/scripttext.h"
#include "settings/setting.h"
#include "settings/strutil.h"
#include "settings/wildcard.h"

namespace {

// Tells which fields stand between the event name and the command: none, pattern and target,
// target, pattern, or the extra field.
enum class EForm { Bare, TextWhere, Where, Text, Extra };

struct EventForm
{
    std::string_view name;
    EForm form;
};

// An "on" line whose event is not listed here is dropped at load time. "ctcp" and "raw" lines are
// recognised by their first word and need no entry.
constexpr std::array kEventForms{
    EventForm{"DCCSENDBEGIN", EForm::Bare},   EventForm{"DCCRECEIVEBEGIN", EForm::Bare},
    EventForm{"DCCSENDEND", EForm::Bare},     EventForm{"DCCRECEIVEEND", EForm::Bare},
    EventForm{"ICONIC", EForm::Bare},         EventForm{"NICONIC", EForm::Bare},
    EventForm{"CHANGECHANNEL", EForm::Bare},  EventForm{"CHATOPEN", EForm::Bare},
    EventForm{"CHATCLOSE", EForm::Bare},      EventForm{"CONNECT", EForm::Bare},
    EventForm{"START", EForm::Bare},          EventForm{"LOAD", EForm::Bare},
    EventForm{"MIDIEND", EForm::Bare},        EventForm{"DNS", EForm::Bare},
    EventForm{"NICK", EForm::Bare},           EventForm{"NOSOUND", EForm::Bare},
    EventForm{"UNOTIFY", EForm::Bare},        EventForm{"NOTIFY", EForm::Bare},
    EventForm{"QUIT", EForm::Bare},           EventForm{"USERMODE", EForm::Bare},
    EventForm{"TEXT", EForm::TextWhere},      EventForm{"NOTICE", EForm::TextWhere},
    EventForm{"ACTION", EForm::TextWhere},    EventForm{"BAN", EForm::Where},
    EventForm{"UNBAN", EForm::Where},         EventForm{"DEOP", EForm::Where},
    EventForm{"OP", EForm::Where},            EventForm{"DEVOICE", EForm::Where},
    EventForm{"VOICE", EForm::Where},         EventForm{"MODE", EForm::Where},
    EventForm{"TOPIC", EForm::Where},         EventForm{"INVITE", EForm::Where},
    EventForm{"JOIN", EForm::Where},          EventForm{"PART", EForm::Where},
    EventForm{"KICK", EForm::Where},          EventForm{"INPUT", EForm::Where},
    EventForm{"INPUTHOOK", EForm::Where},     EventForm{"SERV", EForm::Text},
    EventForm{"CHAT", EForm::Text},           EventForm{"CTCPREPLY", EForm::Text},
    EventForm{"ERROR", EForm::Text},          EventForm{"SNOTICE", EForm::Text},
    EventForm{"WALLOPS", EForm::Text},        EventForm{"FILESENT", EForm::Extra},
    EventForm{"FILERCVD", EForm::Extra},      EventForm{"SENDFAIL", EForm::Extra},
    EventForm{"GETFAIL", EForm::Extra},
};

const EventForm* FindForm(const std::string& name)
{
    for (const EventForm& f : kEventForms)
        if (EqualNoCase(std::string(f.name), name))
            return &f;
    return nullptr;
}

std::size_t FieldCount(EForm form)
{
    // The count includes the head, the event name and the command: "on *:JOIN:#:cmd" has 4 fields,
    // "on *:TEXT:hi*:#:cmd" has 5.
    switch (form) {
    case EForm::Bare:
        return 3;
    case EForm::TextWhere:
        return 5;
    default:
        return 4;
    }
}

// Fields at ":" outside double quotes; $name(...), 'quoted' and escaped tokens never split.
CStringArray SplitEventFields(const std::string& line)
{
    CScriptTokenList tokens;
    TokenizeScript(line, tokens);
    CStringArray fields;
    std::string field;
    bool inQuotes = false;
    for (const CScriptToken& t : tokens) {
        if (t.kind == EScriptToken::Single && t.text == ":" && !inQuotes) {
            fields.push_back(field);
            field.clear();
            continue;
        }
        // The quotes stay in the field and are dealt with when ExpandField evaluates it. After an
        // unclosed quote the later colons no longer split.
        if (t.kind == EScriptToken::Single && t.text == "\"")
            inQuotes = !inQuotes;
        field += t.text;
    }
    fields.push_back(field);
    // Blank fields are dropped, not kept as empty ones. "on *:TEXT::#:cmd" therefore yields 4
    // fields instead of 5, and BuildHandler rejects it.
    CStringArray kept;
    for (const std::string& f : fields) {
        std::string trimmed = TrimScriptText(f);
        if (!trimmed.empty())
            kept.push_back(std::move(trimmed));
    }
    return kept;
}

CStringArray SplitBlankWords(const std::string& text)
{
    CStringArray words;
    std::string word;
    for (char c : text) {
        // Comparing single bytes is enough, since neither a blank nor a tab can be the trail byte
        // of a Shift-JIS character.
        if (c == ' ' || c == '\t') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// On false the handler may be partly filled, so the caller must discard it.
bool BuildHandler(const std::string& line, const std::string& service, CScriptEventHandler& h)
{
    const CStringArray fields = SplitEventFields(line);
    if (fields.size() < 3)
        return false;
    const CStringArray head = SplitBlankWords(fields[0]);
    // Exactly two words are required, so a level cannot contain a blank.
    if (head.size() != 2)
        return false;
    h.service = MbMakeLower(service);
    h.level = head[1];
    // These lines have no event name of their own: the keyword becomes the event to fire, and
    // pattern and command follow directly. Three fields are enough here, whereas "on" lines need
    // the exact count of their form.
    if (EqualNoCase(head[0], "ctcp") || EqualNoCase(head[0], "raw")) {
        h.event = head[0];
        if (EqualNoCase(head[0], "raw"))
            h.number = head[1];
        h.text = fields[1];
        h.command = fields[2];
        return true;
    }
    if (!EqualNoCase(head[0], "on"))
        return false;
    const EventForm* form = FindForm(fields[1]);
    if (!form || fields.size() != FieldCount(form->form))
        return false;
    h.event = fields[1];
    switch (form->form) {
    case EForm::Bare:
        break;
    case EForm::TextWhere:
        h.text = fields[2];
        h.where = fields[3];
        break;
    case EForm::Where:
        h.where = fields[2];
        break;
    case EForm::Text:
        h.text = fields[2];
        break;
    case EForm::Extra:
        h.extra = fields[2];
        break;
    }
    h.command = fields.back();
    return true;
}

// The names a user's group key counts as for a handler of service svc.
CStringList EffectiveNames(const std::string& key, const std::string& svc)
{
    // For service "svc", key "ops" counts as "ops" and ".ops", key "svc.ops" as "svc.ops" and
    // "ops", and key "other.ops" only as itself.
    CStringList names{key};
    const std::size_t dot = key.find('.');
    if (dot == std::string::npos)
        names.push_back("." + key);
    else if (EqualNoCase(key.substr(0, dot), svc))
        names.push_back(key.substr(dot + 1));
    return names;
}

bool HoldsKey(const CStringList& groups, const std::string& key)
{
    return std::any_of(groups.begin(), groups.end(), [&](const std::string& g) { return EqualNoCase(g, key); });
}

} // namespace

BOOL CScriptEventTable::ParseEventBlock(const std::string& body, const std::string& service)
{
    if (body.empty())
        return FALSE;
    // Lines that do not form a handler are skipped, and the result is TRUE even if none did.
    // Handlers are appended, so parsing the same body twice makes each fire twice.
    for (const std::string& line : SplitTrimmedLines(body)) {
        auto handler = std::make_shared<CScriptEventHandler>();
        if (BuildHandler(line, service, *handler))
            m_handlers.push_back(std::move(handler));
    }
    return TRUE;
}

BOOL CScriptEventTable::FindHandlers(const std::string& name, CScriptEventHandlerList& handlers) const
{
    for (const ScriptEventHandlerPtr& h : m_handlers)
        if (EqualNoCase(h->event, name))
            handlers.push_back(h);
    return TRUE;
}

CLifeRef CScriptEventTable::HostLife() const
{
    return m_pDocument ? m_pDocument->HostLife() : CLifeRef();
}

BOOL CScriptEventTable::ExpandField(const std::string& field, std::string& value, const std::string& service)
{
    value.clear();
    if (field.empty())
        return FALSE;
    // Without a document the field is used as it stands, quotes included.
    if (!m_pDocument) {
        value = field;
        return TRUE;
    }
    std::string expanded;
    CRawTokens raw;
    CTokenValues values;
    // A field may show a dialog or wait, and the document (with this table) go meanwhile.
    const CLifeRef life = m_pDocument->HostLife();
    m_pDocument->EvaluateText(field, expanded, raw, values, service);
    // This object may be gone by now, so only locals and the caller's value, still empty, may be
    // touched from here on.
    if (!life.IsAlive())
        return FALSE;
    CCommandArgs args;
    args.SetTokens(raw, values);
    CStringArray list;
    args.SplitArguments(list);
    // Only a field that splits into exactly one argument is replaced by that argument; otherwise
    // the whole expanded text is used.
    value = list.size() == 1 ? list.front() : expanded;
    return TRUE;
}

BOOL CScriptEventTable::CheckHandler(const std::string& text, const std::string& target,
                                     const CScriptEventHandler& handler)
{
    std::string pattern, filter;
    const bool hasPattern = !handler.text.empty();
    const bool hasFilter = !handler.where.empty();
    const CLifeRef life = HostLife();
    // Both fields are evaluated before either is tested, so the target filter's evaluation takes
    // place even when the text does not match.
    if (hasPattern)
        ExpandField(handler.text, pattern, handler.service);
    if (!life.IsAlive())
        return FALSE;
    if (hasFilter)
        ExpandField(handler.where, filter, handler.service);
    if (!life.IsAlive())
        return FALSE;
    if (hasPattern && !WildcardMatch(text, pattern))
        return FALSE;
    // A missing filter accepts any target, but one that evaluates to an empty string falls through
    // to the tests below and accepts nothing.
    if (!hasFilter || filter == "*")
        return TRUE;
    // For a target that is not a channel, "?" is the only filter left that accepts; for a channel,
    // "?" does not match.
    if (!IsChannelName(target))
        return filter == "?";
    if (filter == "#" || IrcCompareNoCase(filter, target) == 0)
        return TRUE;
    // The alias is resolved in a copy. Without settings the copy keeps its "%" and is compared as
    // it is.
    if (!filter.empty() && filter[0] == '%') {
        std::string name = filter;
        if (m_pDocument)
            if (const CSetting* pSetting = m_pDocument->GetSettings())
                pSetting->ResolveChannelAlias(name);
        return IrcCompareNoCase(name, target) == 0;
    }
    return FALSE;
}

bool CScriptEventTable::AdmitsAndAccepts(const CScriptEventHandler& h, const CStringList& groups,
                                         const std::string& text, const std::string& target)
{
    // Each evaluation may close the document: nothing of this table is read after that.
    const CLifeRef life = HostLife();
    std::string level;
    if (!ExpandField(h.level, level, h.service) || level.empty())
        return false;
    if (level == "*")
        return CheckHandler(text, target, h);
    // For service "svc", "!ops" shuts out holders of "ops" or "svc.ops", "!.ops" only holders of
    // "ops", and "!x.ops" only holders of "x.ops". A lone "!" admits nobody.
    if (level[0] == '!') {
        const std::string n = level.substr(1);
        CStringList excluded;
        if (n.empty())
            return false;
        if (n[0] == '.')
            excluded.push_back(n.substr(1)); // the global group: its keys carry no dot
        else if (n.find('.') != std::string::npos)
            excluded.push_back(n);
        else
            excluded = {n, h.service + "." + n};
        for (const std::string& key : excluded)
            if (HoldsKey(groups, key))
                return false;
        return CheckHandler(text, target, h);
    }
    for (const std::string& key : groups)
        for (const std::string& name : EffectiveNames(key, h.service)) {
            // If the check fails the walk goes on, so a user holding both "ops" and "svc.ops" can
            // have the handler's fields evaluated twice for level "ops". The first success
            // returns, so a handler is accepted at most once.
            if (EqualNoCase(name, level) && CheckHandler(text, target, h))
                return true;
            if (!life.IsAlive())
                return false;
        }
    return false;
}

BOOL CScriptEventTable::FireEvent(const std::string& name, const CStringList& groups, CStringList& services,
                                  CStringList& commands, const std::string& text, const std::string& target)
{
    // The walk uses its own list of shared pointers: handlers added meanwhile are not visited, and
    // removed ones remain valid and are still tested.
    CScriptEventHandlerList handlers;
    FindHandlers(name, handlers);
    if (handlers.empty())
        return FALSE;
    // The fields' dialogs and waits end as soon as the document goes; so does the walk.
    const CLifeRef life = HostLife();
    CLoopScope scope;
    scope.Watch(kLoopDocument, life);
    for (const ScriptEventHandlerPtr& h : handlers) {
        const bool accepted = AdmitsAndAccepts(*h, groups, text, target);
        if (!life.IsAlive()) {
            // Commands of a closed document must not be run, so both lists are emptied, including
            // whatever the caller had put in them.
            services.clear();
            commands.clear();
            return FALSE;
        }
        // The two lists grow together, so entries added here at the same step belong to each
        // other. If every handler declines, nothing is added but the result is still TRUE.
        if (accepted) {
            services.push_back(h->service);
            commands.push_back(h->command);
        }
    }
    return TRUE;
}

BOOL CScriptEventTable::RemoveService(const std::string& service)
{
    // The common script's handlers are stored under an empty service, so they cannot be removed
    // this way; RemoveAll drops them with the rest.
    if (service.empty())
        return FALSE;
    std::erase_if(m_handlers, [&](const ScriptEventHandlerPtr& h) { return EqualNoCase(h->service, service); });
    return TRUE;
}
