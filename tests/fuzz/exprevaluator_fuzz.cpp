// Arbitrary bytes through the lexer, the rewritings before expansion, the argument reader and
// the expression evaluator: no crash, every token accounted for, work bounded by the input.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "script/interp/commandargs.h"
#include "script/interp/exprevaluator.h"
#include "script/interp/scriptlexer.h"
#include "script/interp/scriptstatus.h"

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // As long as tools/fuzz lets it be: far past every depth bound of script text.
    if (size > 32768)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = std::min(input.find('\0'), input.size());

    // The tokens cover the text up to its first NUL, each at least one byte long.
    CScriptLexer lexer;
    lexer.SetText(input);
    CScriptTokenList tokens;
    lexer.Tokenize(tokens);
    std::string joined;
    for (const CScriptToken& t : tokens) {
        Require(!t.text.empty() && t.start == joined.size() && !t.bLiteral);
        joined += t.text;
    }
    Require(joined == input.substr(0, end));

    // The second half as a value: every token that reaches into it is literal.
    CSplicedText spliced = CSplicedText::Script(std::string_view(input).substr(0, size / 2));
    spliced.AppendValue(std::string_view(input).substr(size / 2));
    const CVariableLookup lookup = [](const std::string& name, std::string& value) {
        if (name.empty() || name[0] != '%')
            return false;
        value = "$v(" + name + ") [ %y ] $?";
        return true;
    };
    CSplicedText replaced, rewritten;
    if (!ReplaceBracketVariables(spliced, lookup, replaced))
        replaced = spliced;
    RewriteAskShortcut(replaced, rewritten);
    // Each "$?" of the script becomes at most ten bytes.
    Require(rewritten.Size() <= 5 * replaced.Size() + 1);
    lexer.SetText(rewritten);
    lexer.Tokenize(tokens);

    // The statement's arguments, values standing in for expanded variables.
    CRawTokens raw;
    CTokenValues values;
    for (const CScriptToken& t : tokens) {
        raw.push_back(t.text);
        values.push_back(!t.text.empty() && t.text[0] == '%' ? "a \"b\", c" : t.text);
    }
    CCommandArgs args;
    args.SetTokens(raw, values);
    std::string r, v;
    std::size_t count = 0;
    while (args.NextArgument(r, v) != SCRIPT_NO_TOKEN)
        Require(++count <= raw.size());
    CStringArray list;
    args.Rewind();
    args.SplitArguments(list);
    Require(list.size() <= raw.size());
    CRawTokens listRaw;
    CTokenValues listValues;
    args.Rewind();
    if (args.SplitCommaList(listRaw, listValues) == SCRIPT_OK)
        Require(listRaw.size() == listValues.size() && listRaw.size() <= raw.size() + 1);
    std::string a, b, c, d, result, rest;
    args.ParseAssignment(a, b, c, d);
    args.EvaluateCondition(result, rest);
    args.Rewind();
    args.EvaluateAssignment(result);
    CCommandArgs list2;
    list2.SetTokens(raw, values);
    list2.ParseListValue(listRaw, listValues);

    // The input itself as an already expanded value, in both modes.
    CExprEvaluator evaluator;
    evaluator.EvaluateValue(input, result);
    evaluator.m_nIntegerMode = 0;
    evaluator.EvaluateValue(input, result);
    return 0;
}
