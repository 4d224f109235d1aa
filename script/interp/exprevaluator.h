// Expressions over texts that expansion has already put in place: numbers, words, "TRUE" and
// "FALSE", joined by + - * / == != > < >= <= => =< && || with parentheses and double-quoted
// strings. "*" and "/" bind tighter; every other operator has one precedence, left to right,
// so 1 == 1 && 2 == 2 is ((1 == 1) && 2) == 2. The evaluator expands nothing.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wintypes.h"
#include "script/interp/scriptlexer.h"

// The structure of an expression, read from the raw texts of its tokens alone (operators never
// come from values), so that a line run again only takes its new values: its operands and
// operators in the order they are reduced.
class CExprProgram
{
public:
    // FALSE, and every run fails, when the texts make no expression.
    BOOL Compile(std::span<const std::string> raw);
    // The one value the expression reduces to with these values of its tokens; FALSE when an
    // operator has no result (result untouched).
    BOOL Run(std::span<const std::string> values, int integerMode, std::string& result) const;
    // Compile (only when raw differs from the texts compiled last) and Run.
    BOOL Evaluate(std::span<const std::string> raw, std::span<const std::string> values, int integerMode,
                  std::string& result);

private:
    struct CStep
    {
        CExprNode operand; // m_nKind 0 for an operator
        EExprOperator op = EExprOperator::Add;
    };
    std::vector<CStep> m_steps;
    std::vector<std::string> m_source;
    bool m_bCompiled = false;
    bool m_bValid = false;
};

class CExprEvaluator
{
public:
    CExprEvaluator() = default;
    virtual ~CExprEvaluator() = default;

    // Operators are read from the raw texts, operands are the values. TRUE with the one value
    // left; FALSE on any parse or evaluation failure (result untouched).
    BOOL Evaluate(const CRawTokens& raw, const CTokenValues& values, std::string& result) const;
    // An expanded value read again as an expression: it is cut into tokens, and each token is
    // its own operand or operator; nothing in it is expanded.
    BOOL EvaluateValue(std::string_view value, std::string& result) const;

    // 1: whole numbers give whole results; 0: every operation on reals.
    int m_nIntegerMode = 1;
};
