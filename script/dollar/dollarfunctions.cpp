// The $-function evaluator: cuts "$name(args)", expands and splits the arguments, and runs the
// body the one name table gives, or else the script function of that name.
#include "script/dollar/dollarfunctions.h"

#include <unordered_map>

#include "platform/sjis.h"
#include "script/commandargs.h"
#include "script/commandcontext.h"
#include "script/dollar/dollarcall.h"
#include "script/scriptfunction.h"
#include "script/scripthost.h"
#include "script/scriptstatus.h"
#include "script/scripttext.h"
#include "script/scriptvartable.h"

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

std::string DollarLowerName(const std::string& name)
{
    std::string lower = name;
    for (std::size_t i = 0; i < lower.size(); i += SjisCharLen(lower, i))
        if (lower[i] >= 'A' && lower[i] <= 'Z')
            lower[i] = static_cast<char>(lower[i] - 'A' + 'a');
    return lower;
}

namespace {

using FunctionTable = std::unordered_map<std::string, DollarBody>;

const FunctionTable& Functions()
{
    static const FunctionTable table = [] {
        FunctionTable t;
        for (const auto* family :
             {&DollarTextFunctions(), &DollarResultFunctions(), &DollarWindowFunctions(), &DollarServiceFunctions()})
            for (const DollarEntry& e : *family)
                t.emplace(e.first, e.second); // the first of a name wins
        return t;
    }();
    return table;
}

std::size_t FindOpenParen(const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); i += SjisCharLen(text, i))
        if (text[i] == '(')
            return i;
    return std::string::npos;
}

int CallScriptFunction(CCommandContext& context, const std::string& name, const CStringArray& args,
                       std::string& value)
{
    CScriptHost* host = context.m_pDocument;
    if (!host || name.size() < 2)
        return 0;
    const std::string command = "/" + name.substr(1);
    ScriptFunctionPtr function;
    if (!host->GetFunctionTable().FindFunction(command, context.m_strServiceName, function))
        return 0;
    // The values travel as the line's list: the line itself only names them.
    std::string line = command + " ";
    for (std::size_t n = 0; n < args.size(); ++n)
        line += " \"$" + std::to_string(n) + "\"";
    host->GetVarTable().UnsetGlobal("$result");
    const int status = host->ExecuteCommandEx(line, args, context.m_strServiceName);
    if (status == SCRIPT_LOOP_LIMIT || status == SCRIPT_HALT)
        return status;
    return host->GetVarTable().GetGlobal("$result", value) ? 1 : 0;
}

} // namespace

std::vector<std::string> DollarFunctionNames()
{
    std::vector<std::string> names;
    for (const auto& [name, body] : Functions())
        names.push_back(name);
    return names;
}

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
    if (token.back() != ')')
        return 0;
    const std::string name = token.substr(0, open);

    std::string expanded;
    CRawTokens rawTokens;
    CTokenValues valueTokens;
    const int status = context.ExpandArguments(token.substr(open + 1, token.size() - open - 2), expanded, rawTokens,
                                               valueTokens);
    if (status == SCRIPT_LOOP_LIMIT || status == SCRIPT_HALT || status == SCRIPT_END)
        return status;
    if (status != SCRIPT_OK)
        return 0;
    std::string result;
    CDollarCall call{context, {}, {}, result};
    if (rawTokens.empty()) {
        call.args.emplace_back();
        call.raw.emplace_back();
    } else {
        CCommandArgs reader;
        reader.SetTokens(rawTokens, valueTokens);
        CRawTokens raw;
        CTokenValues values;
        if (reader.SplitCommaList(raw, values) != SCRIPT_OK)
            return 0;
        call.args.assign(values.begin(), values.end());
        call.raw.assign(raw.begin(), raw.end());
    }

    const auto& table = Functions();
    const auto it = table.find(DollarLowerName(name));
    int r = 0;
    if (it != table.end())
        r = it->second(call);
    else
        r = CallScriptFunction(context, name, call.args, result);
    if (r == 1)
        value = std::move(result);
    return r;
}
