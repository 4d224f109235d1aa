#include "script/interp/exprevaluator.h"

#include <algorithm>

BOOL CExprProgram::Compile(std::span<const std::string> raw)
{
    m_source.assign(raw.begin(), raw.end());
    m_bCompiled = true;
    m_bValid = false;
    m_steps.clear();
    CScriptLexer lexer;
    CExprNode* tree = nullptr;
    if (!lexer.ParseStructure(raw, tree) || !tree)
        return FALSE;
    // The order in which the tree is reduced, without recursion: a long chain of operators is as
    // deep as it is long. The right operand is reduced first, as the tree evaluation does.
    struct CFrame
    {
        const CExprNode* node;
        bool bReduce;
    };
    std::vector<CFrame> frames{{tree, false}};
    while (!frames.empty()) {
        const CFrame f = frames.back();
        frames.pop_back();
        const CExprNode* n = f.node;
        if (n->m_nKind == 1) {
            if (n->m_pLeft || n->m_pRight)
                return FALSE;
            m_steps.push_back({*n, EExprOperator::Add});
            continue;
        }
        if (!f.bReduce) {
            if (!n->m_pLeft || !n->m_pRight)
                return FALSE; // an operator without its operands
            frames.push_back({n, true});
            frames.push_back({n->m_pLeft, false});
            frames.push_back({n->m_pRight, false});
            continue;
        }
        CStep step;
        step.operand.m_nKind = 0;
        step.op = ExprOperatorOf(n->m_strText);
        m_steps.push_back(std::move(step));
    }
    for (CStep& s : m_steps)
        s.operand.m_pLeft = s.operand.m_pRight = s.operand.m_pParent = nullptr;
    m_bValid = true;
    return TRUE;
}

BOOL CExprProgram::Run(std::span<const std::string> values, int integerMode, std::string& result) const
{
    if (!m_bValid)
        return FALSE;
    // No script runs while an expression is reduced, so one stack serves every run of this thread.
    thread_local std::vector<std::string> stack;
    stack.clear();
    for (const CStep& s : m_steps) {
        if (s.operand.m_nKind == 1) {
            stack.push_back(ExprOperandText(s.operand, values));
            continue;
        }
        if (stack.size() < 2)
            return FALSE;
        std::string left = std::move(stack.back());
        stack.pop_back();
        std::string right = std::move(stack.back());
        stack.pop_back();
        std::string reduced;
        if (!ApplyScriptOperator(s.op, left, right, integerMode, reduced))
            return FALSE;
        stack.push_back(std::move(reduced));
    }
    if (stack.size() != 1)
        return FALSE;
    result = std::move(stack.front());
    return TRUE;
}

BOOL CExprProgram::Evaluate(std::span<const std::string> raw, std::span<const std::string> values, int integerMode,
                            std::string& result)
{
    if (raw.size() != values.size())
        return FALSE;
    // Most tokens are a character or two: their first bytes tell them apart without a memcmp.
    auto same = [](const std::string& a, const std::string& b) {
        return a.size() == b.size() && (a.empty() || (a[0] == b[0] && (a.size() == 1 || a.compare(b) == 0)));
    };
    if (!m_bCompiled || !std::equal(raw.begin(), raw.end(), m_source.begin(), m_source.end(), same))
        Compile(raw);
    return Run(values, integerMode, result);
}

BOOL CExprEvaluator::Evaluate(const CRawTokens& raw, const CTokenValues& values, std::string& result) const
{
    CExprProgram program;
    return program.Evaluate(raw, values, m_nIntegerMode, result);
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
        values.push_back(t.text);
        raw.push_back(std::move(t.text));
    }
    return Evaluate(raw, values, result);
}
