// The $-function evaluator: cuts "$name(args)", expands and splits the arguments, and runs the
// body the one name table gives, or else the script function of that name.
#include "script/dollar/dollarfunctions.h"

#include <unordered_map>
#include <utility>

#include "platform/sjis.h"
#include "script/interp/commandargs.h"
#include "script/interp/commandcontext.h"
#include "script/dollar/dollarcall.h"
#include "script/tables/scriptfunction.h"
#include "script/scripthost.h"
#include "script/interp/scriptstatus.h"
#include "script/interp/scripttext.h"
#include "script/tables/scriptvartable.h"

// Evaluates one $-token in stages. EvalDollarFunction cuts the name from the argument text, turns
// that text into values, and runs the body found in a table joined from the families; a name not
// in the table is tried as a script function. Bodies get their values through a CDollarCall,
// script functions get them as a list and answer in the global $result. A token lacking either
// parenthesis is tried as a built-in variable instead. The caller's value is written only when the
// status is 1.
std::string CDollarCall::Trimmed(std::size_t i) const { return TrimScriptText(args[i]); }
CScriptHost* CDollarCall::Host() const { return context.m_pDocument; }
const std::string& CDollarCall::Service() const { return context.m_strServiceName; }

bool IsDigitsText(const std::string& text)
{
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

namespace {

// Compares against the ASCII range instead of calling tolower, so the locale has no say and bytes
// above 127 stay as they are.
char FoldByte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

// Has to agree with CDollarNameEqual: names equal there must hash alike here, so both fold only
// one-byte characters. A trail byte in Shift_JIS can have the value of a capital letter and is
// therefore hashed unfolded.
std::size_t CDollarNameHash::operator()(std::string_view name) const
{
    std::size_t h = 14695981039346656037ULL;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t len = SjisCharLen(name, i);
        h = (h ^ static_cast<unsigned char>(len == 1 ? FoldByte(name[i]) : name[i])) * 1099511628211ULL;
        if (len == 2)
            h = (h ^ static_cast<unsigned char>(name[i + 1])) * 1099511628211ULL;
        i += len;
    }
    return h;
}

bool CDollarNameEqual::operator()(std::string_view a, std::string_view b) const
{
    if (a.size() != b.size())
        return false;
    // One index serves both names: every earlier character matched in length, so i starts a
    // character in b as well.
    for (std::size_t i = 0; i < a.size();) {
        const std::size_t len = SjisCharLen(a, i);
        if (len == 2) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
        } else if (FoldByte(a[i]) != FoldByte(b[i]) || SjisCharLen(b, i) != 1) {
            return false;
        }
        i += len;
    }
    return true;
}

namespace {

using FunctionTable = std::unordered_map<std::string, DollarBody, CDollarNameHash, CDollarNameEqual>;

const FunctionTable& Functions()
{
    // Built on the first call and kept. The order of the families matters, because emplace does
    // not replace a name already entered.
    static const FunctionTable table = [] {
        FunctionTable t;
        for (const auto* family :
             {&DollarTextFunctions(), &DollarResultFunctions(), &DollarWindowFunctions(), &DollarServiceFunctions(),
              &DollarFileFunctions(), &DollarConvertFunctions()})
            for (const DollarEntry& e : *family)
                t.emplace(e.first, e.second); // the first of a name wins
        return t;
    }();
    return table;
}

// Steps by whole characters, so a trail byte is never tested as a parenthesis.
std::size_t FindOpenParen(const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); i += SjisCharLen(text, i))
        if (text[i] == '(')
            return i;
    return std::string::npos;
}

// Argument text with nothing to expand, no quotes and no form the lexer reads specially: its
// split is a cut at the commas with the blanks dropped, which needs no token list.
bool IsPlainArgumentText(std::string_view text)
{
    // Lists what is allowed, so any other byte sends the text through the full expansion: "#chan,
    // 12" is plain, while "$x" and even "a.txt" are not.
    for (const char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '\t' ||
              c == ',' || c == '#' || c == '_' || c == '-'))
            return false;
    return true;
}

// Starts with one entry, so empty text yields one empty argument, not none. "a b,,c" gives "ab",
// "" and "c": blanks inside a piece go too.
void SplitPlainArguments(std::string_view text, CStringArray& args)
{
    args.emplace_back();
    for (const char c : text) {
        if (c == ',')
            args.emplace_back();
        else if (c != ' ' && c != '\t')
            args.back() += c;
    }
}

int CallScriptFunction(CCommandContext& context, const std::string& name, const CStringArray& args,
                       std::string& value)
{
    CScriptHost* host = context.m_pDocument;
    if (!host || name.size() < 2)
        return 0;
    // "$foo" is looked up as the function "/foo". The length test above keeps a bare "$" from
    // becoming "/".
    const std::string command = "/" + name.substr(1);
    ScriptFunctionPtr function;
    if (!host->GetFunctionTable().FindFunction(command, context.m_strServiceName, function))
        return 0;
    // The values travel as the line's list: the line itself only names them.
    std::string line = command + " ";
    for (std::size_t n = 0; n < args.size(); ++n)
        line += " \"$" + std::to_string(n) + "\"";
    // Cleared first, or a function that sets no $result would hand back the value left by an
    // earlier call.
    host->GetVarTable().UnsetGlobal("$result");
    const int status = host->ExecuteCommandEx(line, args, context.m_strServiceName);
    // The run may have closed the document: its $result went with it.
    if (context.IsHostGone())
        return SCRIPT_ERROR;
    // These two must end the calling line too, whatever the function stored. After any other
    // status $result alone decides.
    if (status == SCRIPT_LOOP_LIMIT || status == SCRIPT_HALT)
        return status;
    return host->GetVarTable().GetGlobal("$result", value) ? 1 : 0;
}

} // namespace

int EvalDollarFunction(CCommandContext& context, const std::string& token, std::string& value)
{
    if (token.empty() || token[0] != '$')
        return 0;
    const std::size_t open = FindOpenParen(token);
    if (open == std::string::npos || token.find(')') == std::string::npos) {
        std::string v;
        if (!context.EvalBuiltinVariable(token, v))
            return 0;
        value = std::move(v);
        return 1;
    }
    // Text behind the closing parenthesis, as in "$f(a)b", refuses the token.
    if (token.back() != ')')
        return 0;
    const std::string_view name(token.data(), open);

    // Bodies write here, not into value: one may set out and then return another status, and the
    // caller's value must stay untouched.
    std::string result;
    CDollarCall call{context, {}, result, {}};
    // The text between the parentheses. For "$mid(abc,2)" open is 4 and the size 11, so 5 bytes
    // remain: "abc,2". The two tests above guarantee that the length cannot go below zero.
    const std::string_view argumentText(token.data() + open + 1, token.size() - open - 2);
    CRawTokens rawTokens;
    CTokenValues valueTokens;
    if (IsPlainArgumentText(argumentText)) {
        SplitPlainArguments(argumentText, call.args);
    } else if (const int status = context.ExpandArgumentTokens(std::string(argumentText), rawTokens, valueTokens);
               status != SCRIPT_OK) {
        return status == SCRIPT_LOOP_LIMIT || status == SCRIPT_HALT || status == SCRIPT_END ? status : 0;
    } else if (rawTokens.empty()) {
        // Text that yields no tokens still counts as one empty argument, as on the plain route.
        call.args.emplace_back();
    } else {
        CCommandArgs reader;
        reader.TakeTokens(std::move(rawTokens), std::move(valueTokens));
        CRawTokens raw;
        CTokenValues values;
        if (reader.SplitCommaList(raw, values) != SCRIPT_OK)
            return 0;
        call.args = std::move(static_cast<CStringArray&>(values));
        // Set on this route only; otherwise raw stays empty and Raw() falls back to the values.
        call.raw = std::move(static_cast<CStringArray&>(raw));
    }

    const auto& table = Functions();
    // A table name takes precedence: its body's refusal is final and no script function of that
    // name is tried.
    const auto it = table.find(name);
    int r = 0;
    if (it != table.end())
        r = it->second(call);
    else
        r = CallScriptFunction(context, std::string(name), call.args, result);
    if (r == 1)
        value = std::move(result);
    return r;
}
