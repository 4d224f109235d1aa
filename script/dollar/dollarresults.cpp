// $-functions that store their values in script variables or arrays of the caller's scope, and
// the tests of variables and arrays. What they store is stored as it is, never expanded again.
#include <map>

#include "script/interp/commandcontext.h"
#include "script/dollar/dollarcall.h"
#include "script/interp/exprevaluator.h"
#include "script/tables/scriptaccesstable.h"
#include "script/tables/scriptarraytable.h"
#include "script/scripthost.h"
#include "script/interp/scriptnumber.h"
#include "script/interp/scriptstatus.h"
#include "script/interp/scripttext.h"
#include "script/install/scripturl.h"
#include "script/tables/scriptvartable.h"
#include "settings/strutil.h"

namespace {

// Leaves results in script variables ("%" names) or arrays ("@" names) and returns a short text,
// such as a count or "1" and "0". Paired functions share a worker that takes a flag, with thin
// wrappers to fit DollarBody. Every body checks its argument count and the host first, because all
// the tables are reached through the host. Targets are named without their mark, which the helpers
// add along with the service as scope.
bool Holds(const std::string& text, char c) { return text.find(c) != std::string::npos; }

// Uses Host() without a test, so callers must have checked it.
void SetVar(CDollarCall& c, const std::string& name, const std::string& value)
{
    c.Host()->GetVarTable().SetVariable("%" + name, c.Service(), value);
}

bool GetVar(CDollarCall& c, const std::string& name, std::string& value)
{
    return c.Host()->GetVarTable().GetVariable("%" + name, c.Service(), value) != FALSE;
}

// %name1 onward, then %name0 with the count.
void StoreNumbered(CDollarCall& c, const std::string& name, const CStringList& entries)
{
    // Entries "a" and "b" under name x give %x1 = a, %x2 = b and %x0 = 2. Higher numbers from an
    // earlier, longer list are not removed, so readers must go by %x0.
    int n = 0;
    for (const std::string& e : entries)
        SetVar(c, name + std::to_string(++n), e);
    SetVar(c, name + "0", std::to_string(n));
}

// The array emptied, then filled under "0", "1", ...
void StoreArray(CDollarCall& c, const std::string& name, const CStringList& entries)
{
    CScriptArrayTable& arrays = c.Host()->GetArrayTable();
    // Removed first so that no old element outlives the new list; with no entries it stays
    // removed.
    arrays.RemoveArray(c.Service(), "@" + name);
    if (!entries.empty())
        arrays.SetElements(c.Service(), "@" + name, CStringList(), entries);
}

// The pieces of $dividewithnull: one before every separator, empty ones kept, and the text
// after the last separator when it is not empty.
CStringList SplitKeepingEmpty(const std::string& text, const std::string& separator)
{
    CStringList pieces;
    SplitStringKeepEmpty(text, pieces, separator);
    return pieces;
}

CStringList SplitPieces(const std::string& text, const std::string& separator, bool keepEmpty)
{
    if (keepEmpty)
        return SplitKeepingEmpty(text, separator);
    CStringList pieces;
    SplitStringAppend(text, pieces, separator);
    return pieces;
}

int DivideInto(CDollarCall& c, bool keepEmpty)
{
    if (c.Count() != 3 || !c.Host())
        return 0;
    const std::string name = c.Trimmed(2);
    // SetVar adds the mark itself; a name given as "%x" would end up as "%%x".
    if (Holds(name, '%'))
        return 0;
    const std::string& text = c.args[0];
    const std::string& separator = c.args[1];
    // A text without the separator is one piece, even when it is empty: %name0 becomes 1 and
    // %name1 the text. Handling it here keeps that answer independent of how the splitters treat
    // such input.
    if (separator.empty() || MbFind(text, separator) == std::string::npos) {
        SetVar(c, name + "0", "1");
        SetVar(c, name + "1", text);
        c.out = "1";
        return 1;
    }
    const CStringList pieces = SplitPieces(text, separator, keepEmpty);
    StoreNumbered(c, name, pieces);
    c.out = std::to_string(pieces.size());
    return 1;
}
int Divide(CDollarCall& c) { return DivideInto(c, false); }
int DivideWithNull(CDollarCall& c) { return DivideInto(c, true); }

int DivideIntoArray(CDollarCall& c, bool keepEmpty)
{
    if (c.Count() != 3 || !c.Host())
        return 0;
    const std::string name = c.Trimmed(2);
    if (Holds(name, '@'))
        return 0;
    // No special case here, unlike DivideInto: the number of pieces for a missing or empty
    // separator is whatever SplitPieces returns.
    const CStringList pieces = SplitPieces(c.args[0], c.args[1], keepEmpty);
    StoreArray(c, name, pieces);
    c.out = std::to_string(pieces.size());
    return 1;
}
int DivideEx(CDollarCall& c) { return DivideIntoArray(c, false); }
int DivideWithNullEx(CDollarCall& c) { return DivideIntoArray(c, true); }

// The reverse of StoreNumbered: with %x0 = 2, %x1 = a and %x2 = b, joining by "-" stores "a-b" in
// the target.
int JoinStr(CDollarCall& c)
{
    if (c.Count() != 3 || !c.Host())
        return 0;
    const std::string name = c.Trimmed(0);
    const std::string& target = c.args[2];
    if (Holds(name, '%') || Holds(target, '%'))
        return 0;
    std::string countText;
    GetVar(c, name + "0", countText);
    // An empty count passes this test and is read as 0 below, which answers "0"; a count such as
    // "2a" refuses the call.
    if (!IsDigitsText(countText))
        return 0;
    // Set in advance, so each early return below reports failure with the target not yet written.
    c.out = "0";
    const long long count = countText.empty() ? 0 : ReadScriptInteger(countText);
    if (count <= 0)
        return 1;
    std::string joined;
    for (long long i = 1; i <= count; ++i) {
        std::string value;
        // One missing number gives up the whole join; the target keeps its old value.
        if (!GetVar(c, name + std::to_string(i), value))
            return 1;
        if (i > 1)
            joined += c.args[1];
        joined += value;
    }
    SetVar(c, target, joined);
    c.out = "1";
    return 1;
}

int JoinStrEx(CDollarCall& c)
{
    if (c.Count() != 3 || !c.Host())
        return 0;
    const std::string name = c.Trimmed(0);
    const std::string& target = c.args[2];
    if (Holds(name, '@') || Holds(target, '%'))
        return 0;
    CStringList keys, values;
    std::map<std::string, std::string> elements;
    if (c.Host()->GetArrayTable().GetKeys(c.Service(), "@" + name, keys, values)) {
        // keys and values are parallel lists, walked together. The map lets the loop below find
        // elements by index text, whatever order the table returned them in.
        auto v = values.begin();
        for (const std::string& k : keys)
            elements.emplace(k, *v++);
    }
    std::string joined;
    // Counts up from "0" and stops at the first gap: keys "0", "1" and "3" join two elements, and
    // keys that are not such numbers are ignored. An array without "0" stores an empty text and
    // still answers "1", where JoinStr with a zero count answers "0".
    for (std::size_t i = 0;; ++i) {
        const auto it = elements.find(std::to_string(i));
        if (it == elements.end())
            break;
        if (i)
            joined += c.args[1];
        joined += it->second;
    }
    SetVar(c, target, joined);
    c.out = "1";
    return 1;
}

int GetHeadItem(CDollarCall& c)
{
    if (c.Count() != 5 || !c.Host())
        return 0;
    const std::string head = c.Trimmed(2), sep = c.Trimmed(3), rest = c.Trimmed(4);
    if (Holds(head, '%') || Holds(sep, '%') || Holds(rest, '%'))
        return 0;
    std::string h, d, r;
    SplitAtFirstOf(c.args[0], c.args[1], h, d, r);
    // An empty separator part means there was nothing to split at, so none of the three variables
    // is touched.
    if (d.empty()) {
        c.out = "0";
        return 1;
    }
    // Stored in this order, so if two of the names are the same the later part remains.
    SetVar(c, head, h);
    SetVar(c, sep, d);
    SetVar(c, rest, r);
    c.out = "1";
    return 1;
}

// nick!user@host: a nick, a "!" and something after it.
bool SplitUserAddress(const std::string& text, std::string& nick, std::string& address)
{
    // "nick!user@host" gives "nick" and "user@host". The "@" is not required; only an empty side
    // of the first "!" fails.
    const std::size_t bang = text.find('!');
    if (bang == std::string::npos || bang == 0 || bang + 1 >= text.size())
        return false;
    nick = text.substr(0, bang);
    address = text.substr(bang + 1);
    return true;
}

int FindGroupInto(CDollarCall& c, bool array)
{
    if (c.Count() != 2 || !c.Host())
        return 0;
    const std::string name = c.Trimmed(1);
    if (Holds(name, array ? '@' : '%'))
        return 0;
    std::string nick, address;
    if (!SplitUserAddress(c.Trimmed(0), nick, address))
        return 0;
    CStringList groups;
    c.Host()->GetAccessTable().FindUserGroups(nick, address, groups);
    // No group is an answer, while a malformed address above refuses the call. The target is left
    // as it was, so a script has to look at the result before reading it.
    if (groups.empty()) {
        c.out = "0";
        return 1;
    }
    if (array)
        StoreArray(c, name, groups);
    else
        StoreNumbered(c, name, groups);
    c.out = std::to_string(groups.size());
    return 1;
}
// $url and $urlex: the URLs the finder sees in the text, as a numbered list or an array.
int UrlInto(CDollarCall& c, bool array)
{
    if (c.Count() != 2 || !c.Host())
        return 0;
    const std::string name = c.Trimmed(1);
    if (Holds(name, array ? '@' : '%'))
        return 0;
    CStringList urls;
    // Returns before anything is stored, so the target still holds what an earlier call put there.
    if (!ScriptUrl(c.Trimmed(0), urls)) {
        c.out = "0";
        return 1;
    }
    if (array)
        StoreArray(c, name, urls);
    else
        StoreNumbered(c, name, urls);
    c.out = std::to_string(urls.size());
    return 1;
}
int Url(CDollarCall& c) { return UrlInto(c, false); }
int UrlEx(CDollarCall& c) { return UrlInto(c, true); }

int FindGroup(CDollarCall& c) { return FindGroupInto(c, false); }
int FindGroupEx(CDollarCall& c) { return FindGroupInto(c, true); }

int SelectionInto(CDollarCall& c, bool main)
{
    if (c.Count() != 1 || !c.Host())
        return 0;
    const std::string name = c.Trimmed(0);
    if (Holds(name, '@'))
        return 0;
    std::string selection;
    const bool got = main ? c.Host()->GetMainSelection(selection) : c.Host()->GetSubSelection(selection);
    CStringList lines;
    if (got)
        SplitLines(selection, lines);
    // No selection and an empty one both answer "0" and leave the array alone.
    if (lines.empty()) {
        c.out = "0";
        return 1;
    }
    StoreArray(c, name, lines);
    c.out = std::to_string(lines.size());
    return 1;
}
int GetMainStrArray(CDollarCall& c) { return SelectionInto(c, true); }

int SelectedInto(CDollarCall& c, bool channels)
{
    if (c.Count() != 1 || !c.Host())
        return 0;
    const std::string name = c.Trimmed(0);
    // Tests just the first character for the mark, and refuses an empty name, which SelectionInto
    // does not.
    if (name.empty() || name[0] == '@')
        return 0;
    CStringList names;
    // Failure refuses the call. An empty list that was obtained is stored, which clears the array
    // and answers "0".
    if (!c.Host()->GetSelectedNames(channels, names))
        return 0;
    StoreArray(c, name, names);
    c.out = std::to_string(names.size());
    return 1;
}
int SelectedUser(CDollarCall& c) { return SelectedInto(c, false); }
int SelectedChan(CDollarCall& c) { return SelectedInto(c, true); }
int GetSubStrArray(CDollarCall& c) { return SelectionInto(c, false); }

// The expression is the argument's value read as an expression: nothing in it is expanded
// again, so text that came from a peer cannot call anything.
int Float(CDollarCall& c)
{
    if (c.Count() != 2 || !c.Host())
        return 0;
    const std::string& name = c.args[1];
    if (Holds(name, '%'))
        return 0;
    CExprEvaluator evaluator;
    evaluator.m_nIntegerMode = 0;
    std::string result;
    // Evaluation can succeed with something that is not a number, so the result is tested before
    // it is stored.
    if (evaluator.EvaluateValue(c.args[0], result) && IsNumber(result)) {
        SetVar(c, name, result);
        c.out = "1";
    } else {
        // The old value is dropped on failure, so a script cannot take an earlier number for this
        // result.
        c.Host()->GetVarTable().UnsetVariable("%" + name, c.Service());
        c.out = "0";
    }
    return 1;
}

// Decides by the first character of the item's value: "%" a variable, "@" an array or some of its
// elements, "$" and one digit an argument. Other text that is not empty answers "0", and so does
// "$12", being three characters long. The optional second argument names the service to look in
// instead of the caller's.
int IsEmpty(CDollarCall& c)
{
    if ((c.Count() != 1 && c.Count() != 2) || !c.Host())
        return 0;
    const std::string& item = c.args[0];
    const std::string service = c.Count() == 2 ? c.Trimmed(1) : c.Service();
    c.out = "0";
    if (item.empty()) {
        c.out = "1";
    } else if (item[0] == '%') {
        std::string value;
        // Goes by whether the variable was found, not by the text it holds.
        c.out = c.Host()->GetVarTable().GetVariable(item, service, value) ? "0" : "1";
    } else if (item[0] == '@') {
        CScriptArrayTable& arrays = c.Host()->GetArrayTable();
        std::string name, index;
        if (!arrays.ParseArrayRef(item, name, index))
            return SCRIPT_ERROR;
        // The search for "[" keeps an item with brackets but no index out of the whole-array test;
        // it is judged by its keys instead.
        if (index.empty() && item.find('[') == std::string::npos) {
            c.out = arrays.GetSize(service, item) > 0 ? "0" : "1";
        } else {
            // The indexes as they stand: the item is a value and is not expanded again.
            CStringList keys, pieces;
            SplitStringAppend(index, pieces, ",");
            for (const std::string& k : pieces)
                keys.push_back(TrimScriptText(k));
            arrays.KeepExistingKeys(service, item.substr(0, item.find('[')), keys);
            // One surviving key is enough: "@a[x,y]" answers "0" when either x or y exists.
            c.out = keys.empty() ? "1" : "0";
        }
    } else if (item.size() == 2 && item[0] == '$' && item[1] >= '0' && item[1] <= '9') {
        const auto n = static_cast<std::size_t>(item[1] - '0');
        const CStringArray* top = c.context.m_pTopArgs;
        // With two arguments, "$1" answers "0" and "$2" answers "1", as n must be below the count.
        // An argument that is present but empty still counts as there, and without an argument
        // list the answer is "1".
        c.out = top && n < top->size() ? "0" : "1";
    }
    return 1;
}

int IsArrayKind(CDollarCall& c, bool indexed)
{
    if (c.Count() != 1 || !c.Host())
        return 0;
    const std::string& name = c.args[0];
    if (Holds(name, '@'))
        return 0;
    CScriptArrayTable& arrays = c.Host()->GetArrayTable();
    const bool isIndexed = arrays.IsIndexed(c.Service(), "@" + name) != FALSE;
    // An associative array is one that is not indexed yet has elements. A name with no elements
    // that is not indexed therefore answers "0" to both questions.
    c.out = indexed ? (isIndexed ? "1" : "0") : (!isIndexed && arrays.GetSize(c.Service(), "@" + name) > 0 ? "1" : "0");
    return 1;
}
int IsArray(CDollarCall& c) { return IsArrayKind(c, true); }
int IsAssoc(CDollarCall& c) { return IsArrayKind(c, false); }

} // namespace

const std::vector<DollarEntry>& DollarResultFunctions()
{
    // Scripts see these names, not those of the bodies: "$getmainstr" fills an array through
    // GetMainStrArray, for instance.
    static const std::vector<DollarEntry> family = {
        {"$isempty", IsEmpty},
        {"$divide", Divide},
        {"$dividewithnull", DivideWithNull},
        {"$float", Float},
        {"$isarray", IsArray},
        {"$isassoc", IsAssoc},
        {"$divideex", DivideEx},
        {"$dividewithnullex", DivideWithNullEx},
        {"$joinstr", JoinStr},
        {"$joinstrex", JoinStrEx},
        {"$getheaditem", GetHeadItem},
        {"$findgroup", FindGroup},
        {"$findgroupex", FindGroupEx},
        {"$url", Url},
        {"$urlex", UrlEx},
        {"$getmainstr", GetMainStrArray},
        {"$selecteduser", SelectedUser},
        {"$selectedchan", SelectedChan},
        {"$getsubstr", GetSubStrArray},
    };
    return family;
}
