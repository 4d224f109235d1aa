/*
 * Cuts script text into tokens, parses a token list into an expression tree and reduces that tree
 * to a single text, and rewrites two shorthand forms before a line is expanded. CSplicedText
 * carries one text together with the byte ranges that came from values, and this marking reaches
 * each token as its literal flag, so later steps can tell script from data. A lexer must be given
 * its text before NextToken or Tokenize is called. Parse builds nodes that the lexer owns,
 * EvaluateTree walks them on an explicit stack, and ApplyScriptOperator does the work of each
 * operator on plain strings.
 */
#include "script/interp/scriptlexer.h"

#include <algorithm>
#include <unordered_map>

#include "irc/ircparse.h"
#include "platform/sjis.h"
#include "script/interp/commandargs.h"
#include "script/interp/scriptnumber.h"
#include "script/interp/scriptstatus.h"

// ---------------------------------------------------------------------------------------------
// CSplicedText

CSplicedText CSplicedText::Script(std::string_view text)
{
    CSplicedText t;
    t.AppendScript(text);
    return t;
}

CSplicedText CSplicedText::Value(std::string_view text)
{
    CSplicedText t;
    t.AppendValue(text);
    return t;
}

void CSplicedText::AppendScript(std::string_view text)
{
    m_text.append(text);
}

// The value ranges stay sorted, disjoint and never touching: a value appended right behind another
// extends the last range. "ab" as script, then "CD" and "E" as values, gives the text "abCDE" with
// the single range 2 to 5. HoldsValue's binary search depends on this order.
void CSplicedText::AppendValue(std::string_view text)
{
    // An empty value adds no range, since a range of no bytes would break the rule that each range
    // covers something.
    if (text.empty())
        return;
    const std::size_t begin = m_text.size();
    m_text.append(text);
    if (!m_values.empty() && m_values.back().second == begin)
        m_values.back().second = m_text.size();
    else
        m_values.emplace_back(begin, m_text.size());
}

// Copies a slice with its marks by alternating between the script gaps and the value ranges. With
// "ab" script, "CD" value and "e" script, the slice at 1 of length 3 appends "b" as script and
// "CD" as value. The slice must start within the other text, and the other text must be a
// different object, because its ranges are walked while this one's grow.
void CSplicedText::Append(const CSplicedText& other, std::size_t start, std::size_t length)
{
    const std::size_t end = start + length;
    std::size_t at = start;
    for (const auto& [vb, ve] : other.m_values) {
        if (ve <= at)
            continue;
        if (vb >= end)
            break;
        if (vb > at)
            AppendScript(std::string_view(other.m_text).substr(at, vb - at));
        // A range may begin before the slice or end after it, so both ends are clipped to the
        // slice.
        const std::size_t stop = std::min(ve, end);
        const std::size_t from = std::max(vb, at);
        AppendValue(std::string_view(other.m_text).substr(from, stop - from));
        at = stop;
    }
    if (at < end)
        AppendScript(std::string_view(other.m_text).substr(at, end - at));
}

// True when even one byte of the span came from a value. The ranges are sorted by their ends as
// well as their starts, so the first one that ends after start is the only one that needs testing.
bool CSplicedText::HoldsValue(std::size_t start, std::size_t length) const
{
    if (m_values.empty() || length == 0)
        return false;
    // The first range that ends after start.
    auto it = std::upper_bound(m_values.begin(), m_values.end(), start,
                               [](std::size_t pos, const auto& range) { return pos < range.second; });
    return it != m_values.end() && it->first < start + length;
}

// ---------------------------------------------------------------------------------------------
// Tokens

namespace {

// Each of these bytes is a token of its own wherever a token starts, so "-5" is cut into "-" and
// "5" and the sign is put back by the expression parser.
bool IsSingleByte(char c)
{
    switch (c) {
    case ' ': case '\t': case '"': case '(': case ')': case '*': case '+': case ',':
    case '-': case '/': case ':': case ';': case '{': case '}':
        return true;
    default:
        return false;
    }
}

// The bytes that end a word.
bool EndsWord(char c)
{
    // "+" and "-" are missing because NextToken decides them with the exponent rule. "$", "&",
    // "|", "[" and "]" do not end a word either: "a||b" is one word, and "||" is an operator only
    // when it stands apart.
    switch (c) {
    case '\\': case ' ': case '\t': case '*': case '/': case ',': case '=': case '!': case '>':
    case '<': case '{': case '}': case '"': case '\'': case ';': case ':': case '(': case ')':
        return true;
    default:
        return false;
    }
}

// The bytes that end a dollar, object or array token at depth 0 ("+" of a dollar token and the
// unmatched closing bracket are decided by the caller).
bool EndsForm(EScriptToken kind, char c)
{
    switch (c) {
    case ' ': case '\t': case '-': case '*': case '/': case ',': case '!': case '<': case '>':
    case '{': case '}': case '"': case '\'': case ':': case ';': case '\\': case '=':
        return true;
    case '+':
        return kind != EScriptToken::Dollar;
    default:
        return false;
    }
}

// "=>" and "=<" are pairs as well as ">=" and "<=". "<>" is not, and comes out as two tokens.
bool IsPairOperator(char a, char b)
{
    return (a == '=' && (b == '=' || b == '<' || b == '>')) || (a == '!' && b == '=') ||
           (a == '<' && b == '=') || (a == '>' && b == '=');
}

} // namespace

CScriptLexer::~CScriptLexer() = default;

void CScriptLexer::SetText(std::string_view text)
{
    SetText(CSplicedText::Script(text));
}

void CScriptLexer::SetText(const CSplicedText& text)
{
    m_text = text;
    // The text ends at its first NUL byte. When there is none, find returns npos and the minimum
    // picks the full size.
    m_nEnd = std::min(m_text.Text().find('\0'), m_text.Size());
    m_nPos = 0;
    m_strToken.clear();
}

void CScriptLexer::SetValueText(std::string_view value)
{
    // The whole text counts as one value, so every token cut from it carries the literal flag.
    SetText(CSplicedText::Value(value));
}

// Tokens follow each other without a gap, spaces included, so together they give back the text up
// to its end. The order of the branches matters: "&&" has to be tested before the object form,
// which also starts with "&". SCRIPT_NOT_COMMAND only says that a token was read; at the end the
// token is empty and SCRIPT_NO_TOKEN is returned.
int CScriptLexer::NextToken()
{
    const std::string_view s(m_text.Text().data(), m_nEnd);
    m_strToken.clear();
    if (m_nPos >= s.size())
        return SCRIPT_NO_TOKEN;

    const std::size_t start = m_nPos;
    std::size_t i = start;
    const char c = s[i];
    // Steps by whole Shift-JIS characters. The second byte of a double-byte character can equal
    // "\" or "[", and a step of one byte would take it for syntax.
    auto charEnd = [&](std::size_t at) { return at + SjisCharLen(s, at); };

    if (IsSingleByte(c)) {
        m_kind = EScriptToken::Single;
        i = start + 1;
    } else if (c == '!' || c == '<' || c == '=' || c == '>') {
        m_kind = EScriptToken::Operator;
        i = (start + 1 < s.size() && IsPairOperator(c, s[start + 1])) ? start + 2 : start + 1;
    } else if (c == '&' && start + 1 < s.size() && s[start + 1] == '&') {
        m_kind = EScriptToken::Operator;
        i = start + 2;
    } else if (c == '$' || c == '&' || c == '@') {
        // Dollar and object forms nest in round brackets, array forms in square ones. Only the
        // form's own kind of bracket is counted.
        m_kind = c == '$' ? EScriptToken::Dollar : c == '&' ? EScriptToken::Object : EScriptToken::Array;
        const char open = c == '@' ? '[' : '(';
        const char close = c == '@' ? ']' : ')';
        int depth = 0;
        i = start + 1;
        while (i < s.size()) {
            const char b = s[i];
            // Inside the brackets spaces, operators and quotes all belong to the token, so "$f(a
            // (b) + c)" is one token. A backslash takes the next character with it, which keeps
            // "\)" from closing the group. A bracket that is never closed runs to the end of the
            // text.
            if (depth > 0) {
                if (b == close)
                    --depth;
                else if (b == open)
                    ++depth;
                else if (b == '\\' && i + 1 < s.size()) {
                    i = charEnd(i + 1);
                    continue;
                }
                i = charEnd(i);
                continue;
            }
            // The loop goes on after a group closes, so "@a[1][2]" stays a single token.
            if (b == open) {
                ++depth;
                ++i;
                continue;
            }
            // A closing bracket with no opening one inside the token belongs to the text around
            // it: in "($me)" the token is "$me" and ")" follows on its own.
            if (b == close)
                break;
            // "+" ends a dollar token except directly after the "$": "$a+1" gives "$a", "+" and
            // "1", while "$+" is kept whole.
            if (b == '+' && m_kind == EScriptToken::Dollar && i != start + 1)
                break;
            if (EndsForm(m_kind, b))
                break;
            i = charEnd(i);
        }
    } else if (c == '\'') {
        m_kind = EScriptToken::Quoted;
        i = start + 1;
        // There is no escape inside single quotes, and the quotes remain part of the token.
        // Without a closing quote the token takes the rest of the text.
        while (i < s.size() && s[i] != '\'')
            i = charEnd(i);
        if (i < s.size())
            ++i;
    } else if (c == '\\') {
        m_kind = EScriptToken::Escape;
        // The escaped character is taken whole, even when it has two bytes. A backslash at the
        // very end is a token of one byte.
        i = start + 1 < s.size() ? charEnd(start + 1) : start + 1;
    } else {
        // The first character needs no test, because every byte that ends a word has been handled
        // by a branch above. A word therefore has at least one character and the lexer always
        // moves forward.
        m_kind = EScriptToken::Word;
        std::size_t last = start; // start of the last character taken
        i = charEnd(start);
        while (i < s.size()) {
            const char b = s[i];
            if (EndsWord(b))
                break;
            // In "1e-5" the last character taken is "e" and the text before it, "1", is a number,
            // so the "-" stays. In "abce-5" the part "abc" is no number, and the word ends before
            // the "-". A capital "E" does not count.
            if (b == '+' || b == '-') {
                // A signed exponent stays in its number: 1e-5.
                const bool exponent = i - last == 1 && s[last] == 'e' &&
                                      IsNumber(s.substr(start, last - start));
                if (!exponent)
                    break;
            }
            last = i;
            i = charEnd(i);
        }
    }

    m_nPos = i;
    m_nTokenStart = start;
    m_strToken.assign(s.substr(start, i - start));
    // One byte from a value is enough to make the whole token literal.
    m_bTokenLiteral = m_text.HoldsValue(start, i - start);
    return SCRIPT_NOT_COMMAND;
}

// Reads on from the current position, so it gives the whole text only right after SetText or
// SetValueText. The stored starts are offsets into that text, which lets a caller copy a token's
// slice with its marks.
int CScriptLexer::Tokenize(CScriptTokenList& list)
{
    list.clear();
    while (NextToken() != SCRIPT_NO_TOKEN)
        list.push_back(CScriptToken{m_kind, m_strToken, m_nTokenStart, m_bTokenLiteral});
    return SCRIPT_OK;
}

// Handles script text only: with no value ranges the tokens depend on the bytes alone, and the
// text itself can be the cache key.
void TokenizeScript(std::string_view text, CScriptTokenList& list)
{
    // Bounds the cache's memory: long texts are cut each time, and a full cache starts again.
    constexpr std::size_t kMaxCachedText = 512;
    constexpr std::size_t kMaxCachedTexts = 4096;
    if (text.size() > kMaxCachedText) {
        CScriptLexer lexer;
        lexer.SetText(text);
        lexer.Tokenize(list);
        return;
    }
    // Each thread has its own cache, so no lock is needed.
    thread_local std::unordered_map<std::string, CScriptTokenList> cache;
    const std::string key(text);
    auto found = cache.find(key);
    if (found == cache.end()) {
        if (cache.size() >= kMaxCachedTexts)
            cache.clear();
        CScriptLexer lexer;
        lexer.SetText(text);
        CScriptTokenList tokens;
        lexer.Tokenize(tokens);
        found = cache.emplace(key, std::move(tokens)).first;
    }
    // The caller gets a copy, so it may change its list, and a later clearing of the cache cannot
    // touch it.
    list = found->second;
}

// ---------------------------------------------------------------------------------------------
// Expressions

namespace {

bool IsComparisonOrLogic(const std::string& t)
{
    return t == "&&" || t == "||" || t == "!=" || t == "==" || t == ">=" || t == "<=" || t == "=>" ||
           t == "=<" || t == ">" || t == "<";
}

bool IsMulDiv(const std::string& t) { return t == "*" || t == "/"; }
bool IsAddSub(const std::string& t) { return t == "+" || t == "-"; }

// What came directly before the current token in its group.
enum class EPrev { Start, Operand, Close, AddSub, OtherOperator };

// 32-bit arithmetic as the compiled program does it: wrapping, never undefined.
int Wrap32(long long v)
{
    // Keeps the low 32 bits: 2147483647 + 1 arrives as 2147483648 and becomes -2147483648.
    return static_cast<int>(static_cast<unsigned int>(static_cast<unsigned long long>(v)));
}

// + - * / on two numbers; false for a division by zero.
template <class T>
bool Arithmetic(EExprOperator op, T l, T r, T& v)
{
    if (op == EExprOperator::Add)
        v = l + r;
    else if (op == EExprOperator::Subtract)
        v = l - r;
    else if (op == EExprOperator::Multiply)
        v = l * r;
    else if (r == 0)
        return false;
    else
        v = l / r;
    return true;
}

// A whole number (IsInteger) of at most 15 digits, which a real holds exactly.
bool ReadExactInteger(const std::string& text, long long& value)
{
    // The digits are not checked here, so the text must already have passed IsInteger. Leading
    // zeros count towards the 15 digits; a longer text is refused and its caller compares reals
    // instead.
    std::size_t i = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (text.size() - i > 15)
        return false;
    const bool negative = text[0] == '-';
    value = 0;
    for (; i < text.size(); ++i)
        value = value * 10 + (text[i] - '0');
    if (negative)
        value = -value;
    return true;
}

// -1, 0 or 1 as the numbers compare, read as reals, or 2 when they have no order (NaN). Whole numbers that
// reals hold exactly are compared without reading them as reals.
int CompareNumbers(const std::string& left, const std::string& right, bool integers)
{
    long long a = 0, b = 0;
    if (integers && ReadExactInteger(left, a) && ReadExactInteger(right, b))
        return a < b ? -1 : a > b ? 1 : 0;
    const double l = ReadScriptReal(left), r = ReadScriptReal(right);
    // The 2 for NaN equals none of the results the callers test for, so "==" and the four
    // orderings give "FALSE" and "!=" gives "TRUE".
    return l < r ? -1 : l > r ? 1 : l == r ? 0 : 2;
}

} // namespace

// The lexer owns each node through its own allocation, so node pointers stay valid while the list
// grows. Parsing does not free earlier trees; they last until FreeTree or the end of the lexer.
CExprNode* CScriptLexer::NewNode(int kind, std::string text)
{
    m_nodes.push_back(std::make_unique<CExprNode>());
    CExprNode* n = m_nodes.back().get();
    n->m_nKind = kind;
    n->m_strText = std::move(text);
    return n;
}

void CScriptLexer::FreeTree()
{
    m_nodes.clear();
}

// Builds an operand's final text from its token positions, so one parsed structure can be used
// again with new values. A position beyond the values gives empty text instead of a read past the
// end.
std::string ExprOperandText(const CExprNode& node, std::span<const std::string> values)
{
    std::string value;
    if (node.m_bString) {
        for (std::size_t j = node.m_nFirst; j < node.m_nLast && j < values.size(); ++j)
            value += values[j];
        if (node.m_bUnescape)
            CCommandArgs::UnescapeArgument(value, value);
    } else if (node.m_nFirst < values.size()) {
        value = values[node.m_nFirst];
    }
    // The sign is changed in the text, without reading a number: "3" becomes "-3", "-3" becomes
    // "3" and "+3" becomes "-3". A word gets the "-" put in front as well.
    if (node.m_cSign == '-') {
        if (!value.empty() && value[0] == '-')
            value.erase(0, 1);
        else if (!value.empty() && value[0] == '+')
            value[0] = '-';
        else
            value.insert(0, 1, '-');
    }
    if (node.m_bSingleQuoted)
        CCommandArgs::StripQuotes(value, value);
    return value;
}

BOOL CScriptLexer::ParseExpression(const CRawTokens& raw, const CTokenValues& values, CExprNode*& tree)
{
    tree = nullptr;
    // Raw texts and values are paired by index, so lists of different length cannot be parsed.
    if (raw.size() != values.size())
        return FALSE;
    const std::span<const std::string> valueSpan(values);
    return Parse(raw, &valueSpan, tree);
}

BOOL CScriptLexer::ParseStructure(std::span<const std::string> raw, CExprNode*& tree)
{
    // Without values the operand nodes keep empty text and only their token positions. Such a tree
    // is for ExprOperandText to fill later, not for EvaluateTree.
    return Parse(raw, nullptr, tree);
}

// One pass over the raw texts, so a value that happens to read "+" is still an operand.
// Comparisons, logic, "+" and "-" take the whole tree so far as their left side, which gives them
// one precedence from left to right; "*" and "/" are spliced in lower down. A failed parse leaves
// tree null.
BOOL CScriptLexer::Parse(std::span<const std::string> raw, const std::span<const std::string>* values,
                         CExprNode*& tree)
{
    tree = nullptr;
    struct CSaved
    {
        CExprNode* root;
        CExprNode* last;
    };
    // One entry per open "(": the tree outside it and the node that the finished group will hang
    // under.
    std::vector<CSaved> saved;
    CExprNode* root = nullptr;
    CExprNode* last = nullptr;
    char pendingSign = 0;
    EPrev prev = EPrev::Start;

    // A pending sign is applied first, then a single-quoted operand loses its quotes. The
    // operand goes under the last node but never replaces one already there: two operands in a
    // row fail instead of one of them being lost.
    auto addOperand = [&](CExprNode source) -> bool {
        // A leading "+" has no effect and is dropped; only "-" is kept for the operand.
        source.m_cSign = pendingSign == '-' ? '-' : 0;
        pendingSign = 0;
        CExprNode* n = NewNode(1, values ? ExprOperandText(source, *values) : std::string());
        n->m_nFirst = source.m_nFirst;
        n->m_nLast = source.m_nLast;
        n->m_bString = source.m_bString;
        n->m_bUnescape = source.m_bUnescape;
        n->m_bSingleQuoted = source.m_bSingleQuoted;
        n->m_cSign = source.m_cSign;
        if (!last) {
            root = n;
        } else {
            if (last->m_nKind == 1 || last->m_pRight)
                return false;
            last->m_pRight = n;
            n->m_pParent = last;
        }
        last = n;
        prev = EPrev::Operand;
        return true;
    };
    // Does not check that the operator before it has its right operand. "1 == == 2" gets through
    // here, and the missing operand is found when the tree is reduced.
    auto addRootOperator = [&](const std::string& op) -> bool {
        if (!root)
            return false;
        CExprNode* n = NewNode(0, op);
        n->m_pLeft = root;
        root->m_pParent = n;
        root = n;
        last = n;
        prev = IsAddSub(op) ? EPrev::AddSub : EPrev::OtherOperator;
        return true;
    };

    for (std::size_t i = 0; i < raw.size(); ++i) {
        const std::string& r = raw[i];
        if (r == " " || r == "\t")
            continue;
        if (r == "\"") {
            CExprNode source;
            source.m_bString = true;
            // The string covers the tokens from here up to the closing quote, spaces included. The
            // end is looked for in the raw texts, so a quote inside a value cannot close the
            // string, nor can an escaped one, which is a token of its own.
            source.m_nFirst = i + 1;
            std::string rawText;
            std::size_t j = i + 1;
            for (; j < raw.size() && raw[j] != "\""; ++j)
                rawText += raw[j];
            if (j >= raw.size())
                return FALSE; // a string that never closes
            source.m_nLast = j;
            // The script's own text decides: a backslash that occurs only in a value does not
            // cause unescaping.
            source.m_bUnescape = FindChar(rawText, '\\') != std::string::npos;
            if (!addOperand(std::move(source)))
                return FALSE;
            i = j;
            continue;
        }
        if (r == "(") {
            // A sign belongs to one operand; "-" before a group would only negate the group's
            // first operand, so it is refused rather than give a wrong number.
            if (pendingSign == '-')
                return FALSE;
            pendingSign = 0;
            // The group starts as an empty expression of its own, so an operator inside it cannot
            // take anything outside as its left side.
            saved.push_back({root, last});
            root = last = nullptr;
            prev = EPrev::Start;
            continue;
        }
        if (r == ")") {
            if (saved.empty())
                return FALSE;
            const CSaved s = saved.back();
            saved.pop_back();
            CExprNode* group = root;
            // With something before the group, that must be an operator still waiting for its
            // right side; "2 (3)" fails because a number stands there. With nothing before it, the
            // group's root simply remains the root.
            if (s.last) {
                if (!group || s.last->m_nKind == 1 || s.last->m_pRight)
                    return FALSE;
                s.last->m_pRight = group;
                group->m_pParent = s.last;
                root = s.root;
            }
            // The group's root becomes the last node, so in "(1 + 2) * 3" the "*" takes the whole
            // sum and not just the 2.
            last = group;
            prev = EPrev::Close;
            continue;
        }
        if (IsComparisonOrLogic(r)) {
            if (!addRootOperator(r))
                return FALSE;
            continue;
        }
        if (IsAddSub(r)) {
            // Here the character is a sign, not an operator: nothing stands to its left in this
            // group, or an operator other than "+" and "-" does. So "5 * -3" and "3 - (-2)" are
            // accepted, and a second sign in a row is refused.
            if (!root || prev == EPrev::OtherOperator) {
                if (pendingSign)
                    return FALSE;
                pendingSign = r[0];
                continue;
            }
            if (prev == EPrev::AddSub)
                return FALSE; // 3 - -2
            if (!addRootOperator(r))
                return FALSE;
            continue;
        }
        if (IsMulDiv(r)) {
            if (!root || !last)
                return FALSE;
            // "*" and "/" bind to the operand before them and group from the left.
            CExprNode* target = last;
            // Moving up to the "*" or "/" above groups from the left: in 8 / 4 / 2 the last node
            // is 4, its parent 8 / 4 becomes the left side, and the result is 1 and not 4.
            if (target->m_pParent && IsMulDiv(target->m_pParent->m_strText))
                target = target->m_pParent;
            CExprNode* n = NewNode(0, r);
            CExprNode* parent = target->m_pParent;
            n->m_pLeft = target;
            n->m_pParent = parent;
            // The new node takes the place of its left operand. In 1 + 2 * 3 it replaces the 2
            // under the "+", and the 3 then goes under the "*", which gives 7.
            if (parent) {
                if (parent->m_pLeft == target)
                    parent->m_pLeft = n;
                else
                    parent->m_pRight = n;
            } else {
                root = n;
            }
            target->m_pParent = n;
            last = n;
            prev = EPrev::OtherOperator;
            continue;
        }
        CExprNode source;
        source.m_nFirst = i;
        // Read from the raw text, so a value that begins with a quote keeps it.
        source.m_bSingleQuoted = !r.empty() && r[0] == '\'';
        if (!addOperand(std::move(source)))
            return FALSE;
    }
    // An open "(" or a sign without its operand fails here. A trailing operator such as "1 =="
    // does not; reducing the tree rejects it.
    if (!saved.empty() || pendingSign)
        return FALSE;
    tree = root;
    return tree != nullptr;
}

EExprOperator ExprOperatorOf(std::string_view op)
{
    static constexpr std::pair<std::string_view, EExprOperator> kOperators[] = {
        {"&&", EExprOperator::And},          {"||", EExprOperator::Or},         {"==", EExprOperator::Equal},
        {"!=", EExprOperator::NotEqual},     {">", EExprOperator::Greater},     {"<", EExprOperator::Less},
        {">=", EExprOperator::GreaterEqual}, {"=>", EExprOperator::GreaterEqual}, {"<=", EExprOperator::LessEqual},
        {"=<", EExprOperator::LessEqual},    {"+", EExprOperator::Add},         {"-", EExprOperator::Subtract},
        {"*", EExprOperator::Multiply},      {"/", EExprOperator::Divide},
    };
    for (const auto& [text, kind] : kOperators)
        if (text == op)
            return kind;
    return EExprOperator::Divide; // every other text reduces as "/" does
}

BOOL ApplyScriptOperator(const std::string& op, const std::string& left, const std::string& right, int integerMode,
                         std::string& result)
{
    return ApplyScriptOperator(ExprOperatorOf(op), left, right, integerMode, result);
}

BOOL ApplyScriptOperator(EExprOperator op, const std::string& left, const std::string& right, int integerMode,
                         std::string& result)
{
    using E = EExprOperator;
    // Only the exact text "TRUE" counts as true, so "1" && "TRUE" is "FALSE". Both sides are
    // already reduced at this point, so there is no short circuit.
    if (op == E::And) {
        result = (left == "TRUE" && right == "TRUE") ? "TRUE" : "FALSE";
        return TRUE;
    }
    if (op == E::Or) {
        result = (left == "TRUE" || right == "TRUE") ? "TRUE" : "FALSE";
        return TRUE;
    }
    // Whole numbers are numbers: most operands are, and are told so by one pass.
    const bool integers = IsInteger(left) && IsInteger(right);
    const bool numbers = integers || (IsNumber(left) && IsNumber(right));
    if (op == E::Equal || op == E::NotEqual) {
        // Two numbers compare by amount, so 5 equals 5.0. As soon as one side is no number, the
        // texts must match byte for byte.
        const bool equal = numbers ? CompareNumbers(left, right, integers) == 0 : left == right;
        result = (equal == (op == E::Equal)) ? "TRUE" : "FALSE";
        return TRUE;
    }
    if (op == E::Greater || op == E::Less || op == E::GreaterEqual || op == E::LessEqual) {
        // Words have no order: "a" < "b" fails the whole expression instead of giving "FALSE".
        if (!numbers)
            return FALSE;
        const int order = CompareNumbers(left, right, integers);
        bool holds;
        if (op == E::Greater)
            holds = order == 1;
        else if (op == E::Less)
            holds = order == -1;
        else if (op == E::GreaterEqual)
            holds = order == 1 || order == 0;
        else
            holds = order == -1 || order == 0;
        result = holds ? "TRUE" : "FALSE";
        return TRUE;
    }
    // With a side that is no number, "+" joins the texts with nothing between them, "ab" + "1"
    // giving "ab1". The other arithmetic operators fail.
    if (!numbers) {
        if (op == E::Add) {
            result = left + right;
            return TRUE;
        }
        return FALSE;
    }
    // Both sides must be whole numbers for a whole result: in this mode 7 / 2 is 3, while 7.5 / 2
    // is worked out in reals, as everything is in mode 0.
    if (integerMode && integers) {
        long long v;
        if (!Arithmetic<long long>(op, ReadScriptInteger(left), ReadScriptInteger(right), v))
            return FALSE;
        result = FormatScriptInteger(Wrap32(v)); // -2147483648 / -1 wraps like every other result
        return TRUE;
    }
    double v;
    if (!Arithmetic(op, ReadScriptReal(left), ReadScriptReal(right), v))
        return FALSE;
    result = FormatScriptReal(v);
    return TRUE;
}

// Success adds exactly one value to the stack, which is not emptied first; a failure may leave
// intermediate values on it. The tree must come from ParseExpression, as operand texts are read
// from the nodes.
BOOL CScriptLexer::EvaluateTree(CExprNode* node, std::vector<std::string>& valueStack)
{
    if (!node)
        return FALSE;
    // Depth first without recursion: a long chain of operators is as deep as it is long.
    struct CFrame
    {
        CExprNode* node;
        bool bReduce;
    };
    std::vector<CFrame> frames{{node, false}};
    while (!frames.empty()) {
        const CFrame f = frames.back();
        frames.pop_back();
        CExprNode* n = f.node;
        if (n->m_nKind == 1) {
            if (n->m_pLeft || n->m_pRight)
                return FALSE;
            valueStack.push_back(n->m_strText);
            continue;
        }
        if (!f.bReduce) {
            if (!n->m_pLeft || !n->m_pRight)
                return FALSE; // an operator without its operands
            // An operator is visited twice: first it puts itself back below its operands, then,
            // when both have left their values, it is reduced.
            frames.push_back({n, true});
            frames.push_back({n->m_pLeft, false});
            frames.push_back({n->m_pRight, false}); // the right operand first
            continue;
        }
        if (valueStack.size() < 2)
            return FALSE;
        // The right operand was worked out first, so the left one lies on top. For 7 - 2 the stack
        // holds 2 and then 7; popping in the other order would give -5.
        std::string left = std::move(valueStack.back());
        valueStack.pop_back();
        std::string right = std::move(valueStack.back());
        valueStack.pop_back();
        std::string result;
        if (!ApplyScriptOperator(n->m_strText, left, right, m_nIntegerMode, result))
            return FALSE;
        valueStack.push_back(std::move(result));
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Rewritings before expansion

int ReplaceBracketVariables(const CSplicedText& text, const CVariableLookup& lookup, CSplicedText& out)
{
    // A text without "[" is passed on unchanged, marks included, and skips the tokenizing.
    // Otherwise all decisions are made on the token list first and the text is rebuilt at the end,
    // so the token offsets stay valid throughout.
    if (FindChar(text.Text(), '[') == std::string::npos) {
        out = text;
        return 1;
    }
    CScriptLexer lexer;
    lexer.SetText(text);
    CScriptTokenList tokens;
    lexer.Tokenize(tokens);
    if (tokens.empty())
        return 0;

    enum class EFate { Keep, Replace, Drop };
    std::vector<EFate> fate(tokens.size(), EFate::Keep);
    std::vector<std::string> replaced(tokens.size());
    // Tokens seen since the innermost open "[" and not yet looked at; each "[" marks where its
    // own tokens begin. Every token is looked at once, however deep the brackets nest.
    std::vector<std::size_t> pending;
    std::vector<std::size_t> opens; // (index into pending of the "[" entry)
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const CScriptToken& t = tokens[i];
        // A bracket counts only as a word of its own that the script wrote. "[ %x ]" qualifies;
        // "[%x]" is one word and is left as it is.
        const bool bracket = !t.bLiteral && t.kind == EScriptToken::Word && (t.text == "[" || t.text == "]");
        if (bracket && t.text == "[") {
            opens.push_back(pending.size());
            pending.push_back(i);
            continue;
        }
        if (bracket && t.text == "]") {
            if (opens.empty())
                continue; // a "]" without its "[" stays
            // Closes the innermost bracket. In "[ %a [ %b ] ]" the first "]" looks up %b alone and
            // cuts the pending list back to before the inner "[", so the second "]" finds only %a
            // and the spaces.
            const std::size_t mark = opens.back();
            opens.pop_back();
            fate[pending[mark]] = EFate::Drop;
            fate[i] = EFate::Drop;
            for (std::size_t k = mark + 1; k < pending.size(); ++k) {
                const CScriptToken& inner = tokens[pending[k]];
                // Text from a value is never looked up again, and single-byte tokens name nothing.
                // Spaces inside the brackets therefore stay: with %a as 5, "[ %a ]" becomes " 5 ".
                if (inner.bLiteral || inner.kind == EScriptToken::Single)
                    continue;
                std::string value;
                if (lookup(inner.text, value)) {
                    fate[pending[k]] = EFate::Replace;
                    replaced[pending[k]] = std::move(value);
                }
            }
            pending.resize(mark);
            continue;
        }
        if (!opens.empty())
            pending.push_back(i);
    }

    CSplicedText result;
    // A "[" that was never closed still has the fate Keep and is copied like other text. Looked-up
    // text goes in as a value, so later steps do not read it as script.
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (fate[i] == EFate::Drop)
            continue;
        if (fate[i] == EFate::Replace)
            result.AppendValue(replaced[i]);
        else
            result.Append(text, tokens[i].start, tokens[i].text.size());
    }
    out = std::move(result);
    return 1;
}

namespace {

// The first "$?" at or after from whose two bytes the script wrote, or npos.
std::size_t FindAskShortcut(const CSplicedText& text, std::size_t from)
{
    // Both bytes must be the script's: a "$?" that lies wholly or partly in a value is passed
    // over.
    const std::string& s = text.Text();
    for (std::size_t i = FindChar(s, '$', from); i != std::string::npos; i = FindChar(s, '$', i + 1))
        if (i + 1 < s.size() && s[i + 1] == '?' && !text.HoldsValue(i, 2))
            return i;
    return std::string::npos;
}

} // namespace

// Turns $?"Name" into $ask( "Name" ) and a bare "$?" into $ask( "" ). Returns 1 when something was
// rewritten, 0 when the text was copied as it is.
int RewriteAskShortcut(const CSplicedText& text, CSplicedText& out)
{
    std::size_t at = FindAskShortcut(text, 0);
    if (at == std::string::npos) {
        out = text;
        return 0;
    }
    CSplicedText current = text;
    std::size_t from = 0;
    while (at != std::string::npos) {
        const std::string& s = current.Text();
        CSplicedText next;
        next.Append(current, 0, at);
        const std::size_t restStart = at + 2;
        std::size_t resume; // where the next search starts in the rewritten text
        // The quote has to follow the "$?" directly. If it is missing or never closed, the bare
        // form is used and the rest of the text stays as it was.
        const char quote = restStart < s.size() ? s[restStart] : 0;
        const std::size_t close =
            (quote == '"' || quote == '\'') ? FindChar(s, quote, restStart + 1) : std::string::npos;
        if (close != std::string::npos) {
            // The prompt keeps its bytes as they were; a "$?" in it is rewritten in turn.
            next.AppendScript(quote == '"' ? "$ask( \"" : "$ask( '");
            // The search resumes just inside the prompt, so $?'a $?"b"' ends as $ask( 'a $ask( "b"
            // )' ). It never goes back over inserted text, so each pass uses up one "$?" and the
            // loop ends.
            resume = next.Size();
            next.Append(current, restStart + 1, close - restStart - 1);
            next.AppendScript(quote == '"' ? "\" )" : "' )");
            next.Append(current, close + 1, s.size() - close - 1);
        } else {
            next.AppendScript("$ask( \"\" )");
            resume = next.Size();
            next.Append(current, restStart, s.size() - restStart);
        }
        // s refers to the text held by current, so every read of it has to come before this
        // assignment.
        current = std::move(next);
        from = resume;
        at = FindAskShortcut(current, from);
    }
    out = std::move(current);
    return 1;
}
