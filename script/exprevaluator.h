// Expressions over texts that expansion has already put in place: numbers, words, "TRUE" and
// "FALSE", joined by + - * / == != > < >= <= => =< && || with parentheses and double-quoted
// strings. "*" and "/" bind tighter; every other operator has one precedence, left to right,
// so 1 == 1 && 2 == 2 is ((1 == 1) && 2) == 2. The evaluator expands nothing.
#pragma once

#include <string>
#include <string_view>

#include "platform/wintypes.h"
#include "script/scriptlexer.h"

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
