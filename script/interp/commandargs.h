// The tokens of one statement after expansion, each as written and as expanded, read as
// arguments: blanks separate them, double quotes join a run of tokens into one, single quotes
// around an argument go, and the first argument is the command word. Also the structured
// readings statements need: comma lists, list values, the split at "=", the /if condition.
#pragma once

#include <string>
#include <string_view>

#include "platform/wintypes.h"
#include "script/interp/scriptlexer.h"

class CExprProgram;

// TrimScriptText as a view into the text, and in place from the byte from on.
std::string_view TrimScriptView(std::string_view text);
void TrimScriptTextInPlace(std::string& text, std::size_t from = 0);

class CCommandArgs
{
public:
    CCommandArgs() = default;
    virtual ~CCommandArgs() = default;

    // Filling and reading tokens.
    void Reset();
    // 0 (and nothing done) when values is empty or the lists differ in length; else appends.
    int SetTokens(const CRawTokens& raw, const CTokenValues& values);
    // SetTokens of lists the caller has no more use for: an empty object takes them over.
    int TakeTokens(CRawTokens&& raw, CTokenValues&& values);
    void PushFront(const std::string& text);
    void Rewind();
    void GetText(std::string& out) const;
    void GetRawText(std::string& out) const;
    // 256 with the next token (counted as one argument), -1 at the end.
    int NextToken(std::string& raw, std::string& value);
    int ReadAllTokens(CRawTokens& raw, CTokenValues& values);
    int ReadRest(CRawTokens& raw, CTokenValues& values);
    int ReadTokensFrom(CRawTokens& raw, CTokenValues& values, std::size_t start) const;

    // Arguments: 500 for the first of the statement, 256 for every later one, 257 for a double
    // quote that never closes (the argument then starts with that quote), -1 at the end.
    int NextArgument(std::string& raw, std::string& value);
    // The values of all remaining arguments; 257 on an unclosed double quote.
    int SplitArguments(CStringArray& list);
    int ReadQuotedArgument(std::string& raw, std::string& value);
    // 'text' -> text, '' -> empty; anything else stays. Always 256.
    static int StripQuotes(const std::string& in, std::string& out);
    // A backslash goes and the character after it stays as it is.
    static void UnescapeArgument(const std::string& in, std::string& out);

    // Structured readings.
    int SkipToAssign();
    int SplitCommaList(CRawTokens& raw, CTokenValues& values);
    int ParseListValue(CRawTokens& raw, CTokenValues& values);
    int ParseListValueEx(CRawTokens& raw, CTokenValues& values);
    int ParseAssignment(std::string& targetRaw, std::string& targetValue, std::string& sourceRaw,
                        std::string& sourceValue) const;
    int SplitParenthesis(CRawTokens& raw, CTokenValues& values, std::string& rest) const;
    // program: where a line run again keeps the structure of its expression (may be null).
    int EvaluateAssignment(std::string& result, CExprProgram* program = nullptr);
    int EvaluateCondition(std::string& result, std::string& rest, CExprProgram* program = nullptr) const;

    std::size_t GetCount() const { return m_raw.size(); }
    std::size_t GetPosition() const { return m_nPos; }
    int GetArgumentCount() const { return m_nArgCount; }
    const CRawTokens& GetRawTokens() const { return m_raw; }
    const CTokenValues& GetValues() const { return m_values; }
    // The two lists filled in place; whoever edits them keeps them the same length.
    CRawTokens& EditRawTokens() { return m_raw; }
    CTokenValues& EditValues() { return m_values; }

    // 1 except for the real-number evaluation of the $-functions.
    int m_nIntegerMode = 1;

private:
    // The first parenthesis group: tokens [first, end), and the trimmed raw text after it.
    int FindParenthesis(std::size_t& first, std::size_t& end, std::string& rest) const;
    int ListFrom(std::size_t first, CRawTokens& raw, CTokenValues& values);

    CTokenValues m_values;
    CRawTokens m_raw;
    std::size_t m_nPos = 0;
    int m_nArgCount = 0;
};
