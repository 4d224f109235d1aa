// The "&" forms of scripts: creating, naming, reading, writing, calling and releasing the
// automation objects of a service.
#include <cstdio>

#include "script/interp/commandargs.h"
#include "script/interp/commandcontext.h"
#include "script/com/cominterface.h"
#include "script/scripthost.h"
#include "script/com/scriptobjectmap.h"
#include "script/interp/scripttext.h"
#include "script/tables/scriptvartable.h"
#include "settings/strutil.h"

namespace {

// The match is case-sensitive, so the caller upper-cases the text first and what must be written
// in capitals.
bool ContainsNoCase(const std::string& upper, const char* what)
{
    return upper.find(what) != std::string::npos;
}

// rfind from position 0 can match only at the start, so the rest of the text is not scanned.
bool StartsWith(const std::string& s, const char* what)
{
    return s.rfind(what, 0) == 0;
}

// The text between the first "(" and the last byte.
std::string InnerOfCall(const std::string& token)
{
    const std::size_t open = token.find('(');
    if (open == std::string::npos || token.size() < open + 2)
        return std::string();
    // For "&F(a,b)" open is 2 and the size 7, so 3 bytes from position 3 give "a,b". The last byte
    // is dropped whatever it is; EvalComToken tests for ")" before it passes a "&" token.
    return token.substr(open + 1, token.size() - open - 2);
}

std::string Hex(HRESULT hr)
{
    char buf[16];
    // The cast prints a failure code as its plain bit pattern: at most 8 digits and the end mark,
    // which fit in 16 bytes.
    std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(hr));
    return buf;
}

} // namespace

// Expands the text, then splits it at its commas; 1 on success, 0 when either step fails. own,
// when given, runs parallel to args and tells for each argument what IsScriptOwnArgument found.
int CCommandContext::ReadComArguments(const std::string& text, CStringArray& args, std::vector<bool>* own)
{
    args.clear();
    if (own)
        own->clear();
    CRawTokens rawTokens;
    CTokenValues valueTokens;
    if (ExpandArgumentTokens(text, rawTokens, valueTokens) != SCRIPT_OK)
        return 0;
    // Empty parentheses count as one empty argument, not as none: "&X()" gives a list of size 1,
    // and callers that check the count must allow for that.
    if (rawTokens.empty()) {
        args.emplace_back();
        if (own)
            own->push_back(true);
        return 1;
    }
    CCommandArgs reader;
    reader.TakeTokens(std::move(rawTokens), std::move(valueTokens));
    CRawTokens raw;
    CTokenValues values;
    if (reader.SplitCommaList(raw, values) != SCRIPT_OK)
        return 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // A value with no raw token at its index is marked false instead of reading past the end
        // of raw.
        if (own)
            own->push_back(i < raw.size() && IsScriptOwnArgument(raw[i], values[i]));
        args.push_back(values[i]);
    }
    return 1;
}

// Gives the value of one token; 1 with value set, 0 on failure. Text that names no object of the
// map comes back unchanged with 1, so plain text starting with "&" is no error.
int CCommandContext::EvalComToken(const std::string& token, std::string& value)
{
    // A typed value: its one argument expanded.
    if (HasTypedPrefix(token)) {
        CStringArray list;
        if (!ReadComArguments(InnerOfCall(token), list, nullptr) || list.size() != 1)
            return 0;
        // The text before "(" stays as written and only the argument is replaced by its expansion.
        value = token.substr(0, token.find('(')) + "(" + list[0] + ")";
        return 1;
    }
    const std::string trimmed = TrimScriptText(token);
    const std::string upper = MbMakeUpper(trimmed);
    // These words name commands, not objects, so they must skip the map lookup below, which would
    // hand them back as plain text.
    const bool form = ContainsNoCase(upper, "&CREATECONTROLOBJECT") || ContainsNoCase(upper, "&CREATECOMOBJECT") ||
                      ContainsNoCase(upper, "&RELEASECOMOBJECT") || StartsWith(upper, "&ISCOMCONNECT");
    if (!form && !trimmed.empty()) {
        // The search starts at 1, so a leading dot does not count. "&A.B" is looked up as "&A", a
        // token without a dot as a whole.
        const std::size_t dot = trimmed.find('.', 1);
        std::string object = dot == std::string::npos ? trimmed : TrimScriptText(trimmed.substr(0, dot));
        if (!m_pObjectMap || !m_pObjectMap->Lookup(object)) {
            value = token;
            return 1;
        }
    }
    // The lookup used the trimmed text, but what follows works on the token itself, so a "&"
    // behind a leading blank ends here.
    if (token.empty() || token[0] != '&')
        return 0;
    CStringArray args;
    std::vector<bool> own;
    if (token.find('(') != std::string::npos && token.back() == ')' && !ReadComArguments(InnerOfCall(token), args, &own))
        return 0;
    // Creating and releasing report nothing but success, so they leave this "1"; a call replaces
    // it with the method's result.
    value = "1";
    const std::string whole = MbMakeUpper(token);
    int result = 1;
    // The order matters: creation and release also hold parentheses and would otherwise be taken
    // for method calls, and a call such as "&A.B(c)" also holds a dot and would be taken for a
    // property.
    if (ContainsNoCase(whole, "&CREATECONTROLOBJECT")) {
        result = ComCreateControlObject(token, args);
    } else if (ContainsNoCase(whole, "&CREATECOMOBJECT")) {
        result = ComCreateObject(token, args);
    } else if (ContainsNoCase(whole, "&RELEASECOMOBJECT")) {
        result = ComReleaseObject(token, args);
    } else if (StartsWith(whole, "&ISCOMCONNECT")) {
        value = ComIsConnected(token) ? "1" : "0";
        return 1;
    } else if (whole.find('(', 1) != std::string::npos && whole.find(')', 1) != std::string::npos) {
        result = ComInvoke(token, args, own, value);
    } else if (whole.find('.', 1) != std::string::npos) {
        value = ComGetMember(token);
        // An empty property and a failed reading both reach the script as "0", and neither
        // releases the map's objects.
        if (value.empty())
            value = "0";
        return 1;
    } else {
        value = token;
        return 1;
    }
    // A failed creation, release or call gives up all objects of the map, not just the one named.
    // The connection test and property reading have returned before this point.
    if (!result) {
        if (m_pObjectMap)
            m_pObjectMap->ReleaseAll();
        return 0;
    }
    return 1;
}

// Needs exactly two arguments, the object's name and its ProgID; control chooses between a control
// with a parent window and a plain object.
int CCommandContext::ComCreate(const std::string& token, const CStringArray& args, bool control)
{
    if (!m_pObjectMap || token.empty() || token[0] != '&' || token.find('(') == std::string::npos ||
        token.find(')') == std::string::npos || args.size() != 2)
        return 0;
    std::string name = TrimScriptText(args[0]);
    // "Obj" and "&Obj" mean the same entry; ComReleaseObject completes its name the same way.
    if (name.empty() || name[0] != '&')
        name = "&" + name;
    const std::string progId = TrimScriptText(args[1]);
    auto create = [&](CInterface& object) {
        if (control) {
            object.m_pParentWnd = m_pDocument && m_pDocument->HasMainFrame() ? m_pDocument : nullptr;
            return object.CreateControl(progId);
        }
        return object.CreateComFromProgId(progId);
    };
    // A connected object is left as it is and counts as success, even if another ProgID is given.
    // An unconnected entry is filled in place, so pointers to it stay good.
    if (CInterface* existing = m_pObjectMap->Lookup(name)) {
        if (existing->m_bConnected)
            return 1;
        return create(*existing);
    }
    auto object = std::make_unique<CInterface>();
    // The entry is made only after creation succeeds, so a failure leaves no empty object under
    // the name.
    if (progId.empty() || !create(*object))
        return 0;
    m_pObjectMap->Set(name, std::move(object));
    return 1;
}

int CCommandContext::ComCreateControlObject(const std::string& token, const CStringArray& args)
{
    return ComCreate(token, args, true);
}

int CCommandContext::ComCreateObject(const std::string& token, const CStringArray& args)
{
    return ComCreate(token, args, false);
}

int CCommandContext::ComReleaseObject(const std::string& token, const CStringArray& args)
{
    if (!m_pObjectMap || token.empty() || token[0] != '&' || token.find('(') == std::string::npos ||
        token.find(')') == std::string::npos || args.size() != 1)
        return 0;
    std::string name = TrimScriptText(args[0]);
    if (name.empty())
        return 0;
    if (name[0] != '&')
        name = "&" + name;
    CInterface* object = m_pObjectMap->Lookup(name);
    if (!object)
        return 0;
    // A declared object keeps its entry and gives up only what it holds; another one leaves the
    // map altogether.
    if (object->m_bDeclared)
        object->ReleaseObject();
    else
        m_pObjectMap->Remove(name);
    return 1;
}

int CCommandContext::ComIsConnected(const std::string& token)
{
    const std::size_t open = token.find('(');
    const std::size_t close = open == std::string::npos ? std::string::npos : token.find(')', open);
    if (close == std::string::npos || !m_pObjectMap)
        return 0;
    // The name is taken from the token as written between the parentheses, not from the expanded
    // arguments. An unknown name answers 0, like an unconnected object.
    const CInterface* object = m_pObjectMap->Lookup(token.substr(open + 1, close - open - 1));
    return object && object->m_bConnected ? 1 : 0;
}

void CCommandContext::ComDropPlaceholder(const std::string& token)
{
    if (!m_pObjectMap)
        return;
    // Clears the object an earlier statement returned. In "&X = &A.B" the right side equals the
    // token, so the entry goes; when the token is just part of the right side it stays, as another
    // part of the same statement may have put it there.
    const std::size_t eq = m_strStatement.find('=');
    if (eq == std::string::npos || TrimScriptText(m_strStatement.substr(eq + 1)) == token)
        m_pObjectMap->Remove(kReturnedObjectName);
}

void CCommandContext::ComErrorLine(const CInterface& object, bool method)
{
    // A line the user typed runs no function and gets no error line.
    if (!m_pDocument || !m_pFunction)
        return;
    const std::string head = method ? "ERROR! in " + m_pFunction->name + "\r\n  \x81\xA8 "
                                    : "ERROR! in " + m_pFunction->name + " \r\n \x81\xA8 ";
    m_pDocument->AddConsoleLine(head + TrimScriptText(m_strLineText) + " SCODE=0x" + Hex(object.m_lastError) +
                                " : ERR_MSG=[" + object.m_strLastError + "])\r\n");
}

// Returns an empty string on failure. A member that yields an object returns the placeholder name
// as its text, and the object itself waits in the map under that name.
std::string CCommandContext::ComGetMember(const std::string& token)
{
    ComDropPlaceholder(token);
    const std::size_t dot = token.find('.', 1);
    if (token.empty() || token[0] != '&' || dot == std::string::npos || !m_pObjectMap)
        return std::string();
    CInterface* object = m_pObjectMap->Lookup(TrimScriptText(token.substr(0, dot)));
    if (!object)
        return std::string();
    object->m_pObjectMap = m_pObjectMap;
    if (!object->GetProperty(TrimScriptText(token.substr(dot + 1)))) {
        ComErrorLine(*object, false);
        return std::string();
    }
    // Ownership moves from the object to the map, where ComAssign picks it up.
    if (object->m_strValue == kReturnedObjectName)
        if (std::unique_ptr<CInterface> returned = object->TakeReturnedObject())
            m_pObjectMap->Set(kReturnedObjectName, std::move(returned));
    return object->m_strValue;
}

// Calls the method, then hands its by-reference results to variables and objects, and last stores
// an object returned as the result itself.
int CCommandContext::ComInvoke(const std::string& token, const CStringArray& args, const std::vector<bool>& own,
                               std::string& value)
{
    ComDropPlaceholder(token);
    const std::size_t dot = token.find('.');
    if (dot == std::string::npos || !m_pObjectMap)
        return 0;
    CInterface* object = m_pObjectMap->Lookup(TrimScriptText(token.substr(0, dot)));
    if (!object)
        return 0;
    object->m_pObjectMap = m_pObjectMap;
    if (!object->CallMethod(token.substr(dot + 1), args, own)) {
        ComErrorLine(*object, true);
        return 0;
    }
    value = object->m_strMethodResult;
    // A copy: adopting an object may replace entries of the map the object belongs to.
    const std::map<std::string, std::string> byRef = object->ByRefValues();
    for (const auto& [name, text] : byRef) {
        if (name[0] == '%') {
            if (m_pDocument)
                m_pDocument->GetVarTable().SetVariable(name, m_strServiceName, text);
        } else if (name[0] == '&' && text == kReturnedObjectName) {
            std::unique_ptr<CInterface> returned = object->TakeReturnedByRef(name);
            CInterface* existing = m_pObjectMap->Lookup(name);
            // The object meant for this name is destroyed as returned leaves its scope.
            if (existing && existing->m_bConnected)
                continue; // it keeps its own object
            if (existing && returned)
                existing->AttachDispatch(returned->m_pDispatch, true);
            else if (returned)
                m_pObjectMap->Set(name, std::move(returned));
        } else if (name[0] == '&') {
            // A "&" name can take only an object. The map is sorted and "%" comes before "&", so
            // the variables have already been handled when this ends the call with a failure.
            object->DiscardReturnedByRef();
            return 0;
        }
    }
    if (value == kReturnedObjectName)
        if (std::unique_ptr<CInterface> returned = object->TakeReturnedObject())
            m_pObjectMap->Set(kReturnedObjectName, std::move(returned));
    return 1;
}

int CCommandContext::ComPutProperty(const std::string& text)
{
    const std::size_t dot = text.find('.', 1);
    if (text.empty() || text[0] != '&' || dot == std::string::npos || text.find('=', 1) == std::string::npos ||
        !m_pObjectMap)
        return 0;
    CInterface* object = m_pObjectMap->Lookup(TrimScriptText(text.substr(0, dot)));
    if (!object)
        return 0;
    object->m_pObjectMap = m_pObjectMap;
    // For "&A.B = 5" the object gets "B = 5" whole and separates name and value itself.
    if (!object->PutProperty(TrimScriptText(text.substr(dot + 1)))) {
        ComErrorLine(*object, false);
        return 0;
    }
    return 1;
}

// Answers with the SCRIPT_ codes, unlike the 1 and 0 of the other methods here. CmdAssign calls it
// for a target starting with "&".
int CCommandContext::ComAssign(const std::string& target, const std::string& value)
{
    if (!m_pObjectMap)
        return SCRIPT_ERROR;
    // An object's property takes any value; a bare object name takes a returned object.
    if (target.find('.', 1) != std::string::npos && value != kReturnedObjectName)
        return ComPutProperty(target + " = " + value) ? SCRIPT_OK : SCRIPT_ERROR;
    if (value != kReturnedObjectName)
        return SCRIPT_ERROR;
    // Take removes the placeholder's entry, so a returned object can be assigned once; on the
    // error exit below it is destroyed.
    std::unique_ptr<CInterface> returned = m_pObjectMap->Take(kReturnedObjectName);
    if (!returned)
        return SCRIPT_ERROR;
    const std::string name = TrimScriptText(target);
    if (CInterface* existing = m_pObjectMap->Lookup(name)) {
        if (existing->m_bConnected)
            return SCRIPT_ERROR;
        existing->AttachDispatch(returned->m_pDispatch, true);
        return SCRIPT_OK;
    }
    m_pObjectMap->Set(name, std::move(returned));
    return SCRIPT_OK;
}
