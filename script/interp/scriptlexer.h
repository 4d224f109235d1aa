// The script lexer: cuts script text into tokens, builds and reduces expression trees, and
// does the two rewritings of a text that come before its expansion (bracketed variables and
// the "$?" shortcut).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/wintypes.h"

// The two parallel lists of a statement's tokens: as written, and as expanded. Distinct types,
// so that the one cannot be handed where the other is meant.
class CRawTokens : public std::vector<std::string>
{
public:
    using std::vector<std::string>::vector;
};
class CTokenValues : public std::vector<std::string>
{
public:
    using std::vector<std::string>::vector;
};

// A text in which every byte knows whether it was written in the script or is part of a value
// that expansion already put there. A value is expanded once: its bytes never start a $-call,
// a variable, an array or an object form again.
class CSplicedText
{
public:
    CSplicedText() = default;
    static CSplicedText Script(std::string_view text);
    static CSplicedText Value(std::string_view text);

    void AppendScript(std::string_view text);
    void AppendValue(std::string_view text);
    // Bytes [start, start + length) of another spliced text, each keeping what it is.
    void Append(const CSplicedText& other, std::size_t start, std::size_t length);

    const std::string& Text() const { return m_text; }
    std::size_t Size() const { return m_text.size(); }
    bool HasValue() const { return !m_values.empty(); }
    // Some byte of [start, start + length) belongs to a value.
    bool HoldsValue(std::size_t start, std::size_t length) const;

private:
    std::string m_text;
    std::vector<std::pair<std::size_t, std::size_t>> m_values; // [begin, end), ascending, disjoint
};

// Token kinds, chosen by the first byte.
enum class EScriptToken {
    Single,   // blank, tab, double quote, ( ) * + , - / : ; { }
    Operator, // ! < = > and the pairs == =< => != <= >=, and &&
    Dollar,   // $name, $name(...), $+, $1
    Object,   // &name...
    Array,    // @name, @name[...], @#name
    Quoted,   // '...'
    Escape,   // a backslash and the character after it
    Word,     // everything else, %variables among them
};

struct CScriptToken
{
    EScriptToken kind = EScriptToken::Word;
    std::string text;
    std::size_t start = 0; // byte offset in the lexer's text
    // The token holds bytes of an expanded value: it stands for itself and is never expanded.
    bool bLiteral = false;
};
using CScriptTokenList = std::vector<CScriptToken>;

// Whether a token is the one character c: the tests of every statement, without a C-string compare.
inline bool IsTokenChar(const std::string& token, char c)
{
    return token.size() == 1 && token[0] == c;
}

// The tokens of script text as written (no value bytes), as CScriptLexer::Tokenize gives them.
// Lines run again and again (loop bodies, event lines) are cut once: short texts are kept in a
// bounded cache of this thread.
void TokenizeScript(std::string_view text, CScriptTokenList& list);

// One node of an expression tree: an operand (kind 1) or an operator (kind 0).
class CExprNode
{
public:
    virtual ~CExprNode() = default;
    CExprNode* m_pLeft = nullptr;
    CExprNode* m_pRight = nullptr;
    CExprNode* m_pParent = nullptr;
    int m_nKind = 1;
    std::string m_strText;
    // Where an operand's text comes from, so that a parsed structure can take new values: the
    // value of token m_nFirst, or a double-quoted string (the values of the tokens in
    // [m_nFirst, m_nLast) joined, unescaped when its raw text holds a backslash); then the
    // pending sign, then a single-quoted operand loses its quotes.
    std::size_t m_nFirst = 0;
    std::size_t m_nLast = 0;
    bool m_bString = false;
    bool m_bUnescape = false;
    bool m_bSingleQuoted = false;
    char m_cSign = 0;
};

enum class EExprOperator { And, Or, Equal, NotEqual, Greater, Less, GreaterEqual, LessEqual, Add, Subtract, Multiply, Divide };
EExprOperator ExprOperatorOf(std::string_view op);

// The text of an operand node from the values of the tokens it was parsed from.
std::string ExprOperandText(const CExprNode& node, std::span<const std::string> values);
// One operator on two operand texts; FALSE where it has no result (a division by zero, an order
// of texts that are not numbers, ...).
BOOL ApplyScriptOperator(const std::string& op, const std::string& left, const std::string& right, int integerMode,
                         std::string& result);
BOOL ApplyScriptOperator(EExprOperator op, const std::string& left, const std::string& right, int integerMode,
                         std::string& result);

class CScriptLexer
{
public:
    CScriptLexer() = default;
    virtual ~CScriptLexer();
    CScriptLexer(const CScriptLexer&) = delete;
    CScriptLexer& operator=(const CScriptLexer&) = delete;

    // Script text as written.
    void SetText(std::string_view text);
    // A text whose value bytes make literal tokens.
    void SetText(const CSplicedText& text);
    // An expanded value read again for its structure only: every token is literal.
    void SetValueText(std::string_view value);

    // 261 with the next token in GetToken() (and its kind, start and literal mark), or -1 at the
    // end (the end of the text or a NUL byte).
    int NextToken();
    const std::string& GetToken() const { return m_strToken; }
    EScriptToken GetTokenKind() const { return m_kind; }
    std::size_t GetTokenStart() const { return m_nTokenStart; }
    bool IsTokenLiteral() const { return m_bTokenLiteral; }

    // Empties the list and appends every token from the read position on; 256.
    int Tokenize(CScriptTokenList& list);

    // Expressions. Operators are read from the raw texts, operands take the values.
    BOOL ParseExpression(const CRawTokens& raw, const CTokenValues& values, CExprNode*& tree);
    // The structure alone: operand nodes know their sources but hold no text.
    BOOL ParseStructure(std::span<const std::string> raw, CExprNode*& tree);
    // Reduces the tree, pushing its one value on the stack.
    BOOL EvaluateTree(CExprNode* node, std::vector<std::string>& valueStack);
    // Deletes every node made by ParseExpression.
    void FreeTree();

    int m_nIntegerMode = 1;

private:
    CExprNode* NewNode(int kind, std::string text);
    BOOL Parse(std::span<const std::string> raw, const std::span<const std::string>* values, CExprNode*& tree);

    CSplicedText m_text;
    std::size_t m_nEnd = 0; // the text ends at its first NUL byte
    std::size_t m_nPos = 0;
    std::string m_strToken;
    EScriptToken m_kind = EScriptToken::Word;
    std::size_t m_nTokenStart = 0;
    bool m_bTokenLiteral = false;
    std::vector<std::unique_ptr<CExprNode>> m_nodes;
};

// Bracketed variables: every "[" token is remembered; at a "]" token with a remembered "[",
// each token between them for which lookup(token, value) answers true is replaced by that value
// (spliced in as a value), and both brackets are left out. Brackets inside a longer token are
// part of it. A text without "[" comes back unchanged. 0 when the text has no tokens at all
// (the caller keeps its text), else 1.
using CVariableLookup = std::function<bool(const std::string& name, std::string& value)>;
int ReplaceBracketVariables(const CSplicedText& text, const CVariableLookup& lookup, CSplicedText& out);

// Every "$?" written in the script becomes an input-box call: $?"prompt" -> $ask( "prompt" ),
// $?'prompt' -> $ask( 'prompt' ), a bare $? -> $ask( "" ). A "$?" inside a value stays as it is.
// 1 when something was rewritten, else 0 (out is then the text unchanged).
int RewriteAskShortcut(const CSplicedText& text, CSplicedText& out);
