/*
 * Evaluates an expression by giving its tokens to a fresh CScriptLexer, which builds a tree and
 * reduces it on a stack of strings; a plain text is first cut into tokens and then takes the same
 * path.
 */
#include "script/exprevaluator.h"

#include <vector>

BOOL CExprEvaluator::Evaluate(const CRawTokens& raw, const CTokenValues& values, std::string& result) const
{
    CScriptLexer lexer;
    lexer.m_nIntegerMode = m_nIntegerMode;
    CExprNode* tree = nullptr;
    std::vector<std::string> stack;
    const bool ok = lexer.ParseExpression(raw, values, tree) && lexer.EvaluateTree(tree, stack) &&
                    stack.size() == 1;
    // Comes before the success test so that a failed parse or evaluation frees its nodes too.
    lexer.FreeTree();
    if (!ok)
        return FALSE;
    result = std::move(stack.front());
    return TRUE;
}

BOOL CExprEvaluator::EvaluateValue(std::string_view value, std::string& result) const
{
    CScriptLexer lexer;
    lexer.SetValueText(value);
    CScriptTokenList tokens;
    lexer.Tokenize(tokens);
    CRawTokens raw;
    CTokenValues values;
    raw.reserve(tokens.size());
    values.reserve(tokens.size());
    for (CScriptToken& t : tokens) {
        // The copy must come before the move, which may leave t.text empty.
        values.push_back(t.text);
        raw.push_back(std::move(t.text));
    }
    return Evaluate(raw, values, result);
}
