/*
 * Reads the expanded tokens of a statement as arguments, lists, assignments and conditions. Two
 * parallel lists hold each token as written (m_raw) and as expanded (m_values), and both must keep
 * the same length. Separators, quotes and parentheses are looked for in the raw list, so a comma
 * or blank that came out of a variable does not split anything. NextToken, NextArgument and
 * SplitCommaList read on from m_nPos, while SkipToAssign and the list readings cut the stored
 * tokens down. Expressions are passed on to a CExprProgram as spans over both lists.
 */
#include "script/interp/commandargs.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "irc/ircparse.h"
#include "platform/sjis.h"
#include "script/interp/exprevaluator.h"
#include "script/interp/scriptstatus.h"
#include "script/interp/scripttext.h"

namespace {

// Asks the token as written: a variable whose value is a blank does not separate arguments.
bool IsBlankToken(const std::string& raw) { return IsTokenChar(raw, ' ') || IsTokenChar(raw, '\t'); }

bool Holds(const std::string& s, char c) { return FindChar(s, c) != std::string::npos; }

} // namespace

std::string_view TrimScriptView(std::string_view text)
{
    // Going byte by byte cannot split a double-byte character, because no second byte in Shift-JIS
    // has one of these values.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

void TrimScriptTextInPlace(std::string& text, std::size_t from)
{
    from = std::min(from, text.size());
    const std::string_view trimmed = TrimScriptView(std::string_view(text).substr(from));
    const auto begin = static_cast<std::size_t>(trimmed.data() - text.data());
    // The tail goes first, so that begin still points at the kept text. With "ab  cd " and from 2,
    // begin is 4: cutting at 6 leaves "ab  cd", and erasing 2 bytes at 2 leaves "abcd". A
    // blank-only rest gives begin equal to the size, and everything after from goes.
    text.erase(begin + trimmed.size());
    text.erase(from, begin - from);
}

void CCommandArgs::Reset()
{
    m_values.clear();
    m_raw.clear();
    m_nPos = 0;
    m_nArgCount = 0;
}

int CCommandArgs::SetTokens(const CRawTokens& raw, const CTokenValues& values)
{
    if (values.empty() || raw.size() != values.size())
        return 0;
    m_raw.insert(m_raw.end(), raw.begin(), raw.end());
    m_values.insert(m_values.end(), values.begin(), values.end());
    m_nPos = 0;
    m_nArgCount = 0;
    return 1;
}

int CCommandArgs::TakeTokens(CRawTokens&& raw, CTokenValues&& values)
{
    if (!m_raw.empty() || !m_values.empty())
        return SetTokens(raw, values);
    if (values.empty() || raw.size() != values.size())
        return 0;
    m_raw = std::move(raw);
    m_values = std::move(values);
    m_nPos = 0;
    m_nArgCount = 0;
    return 1;
}

// m_nPos does not move along: after one token has been read, the next read would return that same
// token again. Call this before reading, or Rewind afterwards.
void CCommandArgs::PushFront(const std::string& text)
{
    m_raw.insert(m_raw.begin(), text);
    m_values.insert(m_values.begin(), text);
}

void CCommandArgs::Rewind()
{
    m_nPos = 0;
    m_nArgCount = 0;
}

void CCommandArgs::GetText(std::string& out) const
{
    out.clear();
    for (const std::string& v : m_values)
        out += v;
}

void CCommandArgs::GetRawText(std::string& out) const
{
    out.clear();
    for (const std::string& r : m_raw)
        out += r;
}

// Blanks are tokens here and are counted too, so a NextArgument after this call no longer reports
// the command word.
int CCommandArgs::NextToken(std::string& raw, std::string& value)
{
    if (m_nPos >= m_raw.size())
        return SCRIPT_NO_TOKEN;
    raw = m_raw[m_nPos];
    value = m_values[m_nPos];
    ++m_nPos;
    ++m_nArgCount;
    return SCRIPT_OK;
}

int CCommandArgs::ReadAllTokens(CRawTokens& raw, CTokenValues& values)
{
    for (; m_nPos < m_raw.size(); ++m_nPos) {
        raw.push_back(m_raw[m_nPos]);
        values.push_back(m_values[m_nPos]);
    }
    return SCRIPT_OK;
}

int CCommandArgs::ReadRest(CRawTokens& raw, CTokenValues& values)
{
    // Both lists start empty, so that they stay parallel.
    raw.clear();
    values.clear();
    return ReadAllTokens(raw, values);
}

int CCommandArgs::ReadTokensFrom(CRawTokens& raw, CTokenValues& values, std::size_t start) const
{
    raw.clear();
    values.clear();
    for (std::size_t i = start; i < m_raw.size(); ++i) {
        raw.push_back(m_raw[i]);
        values.push_back(m_values[i]);
    }
    return SCRIPT_OK;
}

// Expects m_nPos just past the opening quote and appends to both strings without clearing them.
// Without a closing quote it has used up all tokens, puts the opening quote back in front and
// leaves the argument count as it was.
int CCommandArgs::ReadQuotedArgument(std::string& raw, std::string& value)
{
    for (; m_nPos < m_raw.size(); ++m_nPos) {
        if (IsTokenChar(m_raw[m_nPos], '"')) {
            ++m_nPos;
            ++m_nArgCount;
            return SCRIPT_OK;
        }
        raw += m_raw[m_nPos];
        value += m_values[m_nPos];
    }
    raw.insert(0, 1, '"');
    value.insert(0, 1, '"');
    return SCRIPT_ERROR;
}

int CCommandArgs::NextArgument(std::string& raw, std::string& value)
{
    raw.clear();
    value.clear();
    while (m_nPos < m_raw.size()) {
        const std::string& r = m_raw[m_nPos];
        // A quote opens an argument only at its start; the tokens a, ", b stay one word a"b. A
        // quoted argument returns SCRIPT_OK even as the first of the statement, and "" gives an
        // empty argument, not the end.
        if (IsTokenChar(r, '"') && raw.empty()) {
            ++m_nPos;
            const int status = ReadQuotedArgument(raw, value);
            // The raw text decides: when no backslash was written, those that a variable brought
            // in, as in a path, stay.
            if (Holds(raw, '\\'))
                UnescapeArgument(value, value);
            return status;
        }
        if (IsBlankToken(r)) {
            if (!raw.empty())
                break;
            ++m_nPos;
            continue;
        }
        raw += r;
        value += m_values[m_nPos];
        ++m_nPos;
    }
    // The raw text is tested, so a variable that expanded to nothing still counts as an argument.
    if (raw.empty())
        return SCRIPT_NO_TOKEN;
    // The command word returns before the quotes are stripped and keeps them.
    if (++m_nArgCount == 1)
        return SCRIPT_TOKEN_WORD;
    if (Holds(raw, '\''))
        StripQuotes(value, value);
    return SCRIPT_OK;
}

int CCommandArgs::SplitArguments(CStringArray& list)
{
    std::string raw, value;
    for (;;) {
        const int status = NextArgument(raw, value);
        if (status == SCRIPT_NO_TOKEN)
            return SCRIPT_OK;
        // The argument with the unclosed quote is added too, before the error is returned.
        list.push_back(value);
        if (status == SCRIPT_ERROR)
            return SCRIPT_ERROR;
    }
}

int CCommandArgs::StripQuotes(const std::string& in, std::string& out)
{
    // A lone quote is first and last character at once; without this exit it would be stripped to
    // nothing.
    if (in.size() < 2) {
        out = in;
        return SCRIPT_OK;
    }
    if (in == "''") {
        out.clear();
        return SCRIPT_OK;
    }
    // The closing quote must be a character of its own, not the second byte of one.
    if (in.front() == '\'' && in.back() == '\'' && FindLastChar(in, '\'') == in.size() - 1) {
        out = in.substr(1, in.size() - 2);
        return SCRIPT_OK;
    }
    out = in;
    return SCRIPT_OK;
}

void CCommandArgs::UnescapeArgument(const std::string& in, std::string& out)
{
    // Built apart from the input, since callers pass the same string as in and out.
    std::string result;
    result.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        if (in[i] == '\\') {
            ++i;
            if (i >= in.size())
                break;
        }
        const std::size_t len = SjisCharLen(in, i);
        result.append(in, i, len);
        i += len;
    }
    out = std::move(result);
}

// Searches from the first token whatever m_nPos is, and drops everything up to and including the
// first "=". When there is none, all tokens are lost, so a caller cannot try another reading
// afterwards.
int CCommandArgs::SkipToAssign()
{
    for (std::size_t i = 0; i < m_raw.size(); ++i) {
        if (m_raw[i] == "=") {
            m_raw.erase(m_raw.begin(), m_raw.begin() + static_cast<std::ptrdiff_t>(i + 1));
            m_values.erase(m_values.begin(), m_values.begin() + static_cast<std::ptrdiff_t>(i + 1));
            Rewind();
            return SCRIPT_OK;
        }
    }
    Reset();
    return SCRIPT_ERROR;
}

// Reads from m_nPos to the end. Blanks outside double quotes are dropped, even between words, so a
// b, "c, d" gives ab and c, d. Empty elements are kept: "a,,b" gives three, and no tokens at all
// give one empty element. On an error the elements finished before it stay in the lists.
int CCommandArgs::SplitCommaList(CRawTokens& raw, CTokenValues& values)
{
    raw.clear();
    values.clear();
    bool open = false;
    bool quoted = false;
    std::string elemRaw, elemValue;
    auto endElement = [&]() -> bool {
        if (quoted) {
            // Double quotes must enclose the whole element: "a"b is an error.
            if (elemRaw.size() < 2 || elemRaw.front() != '"' || elemRaw.back() != '"' ||
                elemValue.size() < 2 || elemValue.front() != '"' || elemValue.back() != '"')
                return false;
            elemRaw = elemRaw.substr(1, elemRaw.size() - 2);
            elemValue = elemValue.substr(1, elemValue.size() - 2);
            if (Holds(elemRaw, '\\'))
                UnescapeArgument(elemValue, elemValue);
        } else if (!elemRaw.empty() && elemRaw.front() == '\'') {
            // Only the value loses single quotes; the raw element keeps them, whereas double
            // quotes leave both.
            StripQuotes(elemValue, elemValue);
        }
        raw.push_back(std::move(elemRaw));
        values.push_back(std::move(elemValue));
        // A string that was moved from has no defined content, so it is cleared before the next
        // element.
        elemRaw.clear();
        elemValue.clear();
        quoted = false;
        return true;
    };
    for (; m_nPos < m_raw.size(); ++m_nPos) {
        const std::string& r = m_raw[m_nPos];
        if (r == "\"") {
            open = !open;
            quoted = true;
            elemRaw += r;
            elemValue += m_values[m_nPos];
            continue;
        }
        if (!open && r == ",") {
            if (!endElement())
                return SCRIPT_ERROR;
            continue;
        }
        if (!open && IsBlankToken(r))
            continue;
        elemRaw += r;
        elemValue += m_values[m_nPos];
    }
    // The check of open is needed as well: the tokens ", a, ", " begin and end with a quote and
    // pass endElement, though the last quote opens a new run.
    if (!endElement() || open)
        return SCRIPT_ERROR;
    return SCRIPT_OK;
}

int CCommandArgs::ListFrom(std::size_t first, CRawTokens& raw, CTokenValues& values)
{
    std::size_t open = first;
    while (open < m_raw.size() && m_raw[open] != "(")
        ++open;
    std::size_t close = m_raw.size();
    // Searching back from the end finds the last ")", so inner groups stay inside: (a, (b), c) x
    // gives a, (b) and c. What stands before the first "(" or after the last ")" is dropped.
    for (std::size_t i = m_raw.size(); i > open + 1;) {
        --i;
        if (m_raw[i] == ")") {
            close = i;
            break;
        }
    }
    if (open >= m_raw.size() || close >= m_raw.size())
        return SCRIPT_ERROR;
    CRawTokens inner(m_raw.begin() + static_cast<std::ptrdiff_t>(open + 1),
                     m_raw.begin() + static_cast<std::ptrdiff_t>(close));
    CTokenValues innerValues(m_values.begin() + static_cast<std::ptrdiff_t>(open + 1),
                             m_values.begin() + static_cast<std::ptrdiff_t>(close));
    m_raw = std::move(inner);
    m_values = std::move(innerValues);
    Rewind();
    if (SplitCommaList(raw, values) != SCRIPT_OK || raw.size() != values.size())
        return SCRIPT_ERROR;
    return SCRIPT_OK;
}

int CCommandArgs::ParseListValue(CRawTokens& raw, CTokenValues& values)
{
    if (SkipToAssign() != SCRIPT_OK)
        return SCRIPT_ERROR;
    return ListFrom(0, raw, values);
}

int CCommandArgs::ParseListValueEx(CRawTokens& raw, CTokenValues& values)
{
    return ListFrom(0, raw, values);
}

int CCommandArgs::ParseAssignment(std::string& targetRaw, std::string& targetValue, std::string& sourceRaw,
                                  std::string& sourceValue) const
{
    targetRaw.clear();
    targetValue.clear();
    sourceRaw.clear();
    sourceValue.clear();
    bool inSource = false;
    for (std::size_t i = 0; i < m_raw.size(); ++i) {
        const std::string& r = m_raw[i];
        // Only the first "=" outside a subscript splits: %a = b = c has the source b = c. Without
        // any, the whole text is the target, the source stays empty and the result is still
        // SCRIPT_OK.
        if (!inSource && IsTokenChar(r, '=')) {
            const std::string_view target = TrimScriptView(targetRaw);
            if (target.empty())
                return SCRIPT_ERROR;
            // An "=" inside an array subscript still belongs to the target: @a[=] = 1.
            if (target.front() == '@' && target.back() == '[') {
                if (target.size() < 3)
                    return SCRIPT_ERROR;
                targetRaw += r;
                targetValue += m_values[i];
                continue;
            }
            inSource = true;
            continue;
        }
        (inSource ? sourceRaw : targetRaw) += r;
        (inSource ? sourceValue : targetValue) += m_values[i];
    }
    for (std::string* text : {&targetRaw, &targetValue, &sourceRaw, &sourceValue})
        TrimScriptTextInPlace(*text);
    return SCRIPT_OK;
}

// Counts depth from the first "(" to the ")" that brings it back to 0, so ((a) == b) c gives the
// whole outer group, its parentheses included, and the rest c. Having no "(" is not an error:
// first and end are then both the token count, an empty range.
int CCommandArgs::FindParenthesis(std::size_t& first, std::size_t& end, std::string& rest) const
{
    rest.clear();
    first = 0;
    while (first < m_raw.size() && !IsTokenChar(m_raw[first], '('))
        ++first;
    end = first;
    if (first >= m_raw.size())
        return SCRIPT_OK;
    int depth = 0;
    for (; end < m_raw.size(); ++end) {
        const std::string& r = m_raw[end];
        if (IsTokenChar(r, '('))
            ++depth;
        else if (IsTokenChar(r, ')') && --depth == 0)
            break;
    }
    if (depth != 0)
        return SCRIPT_ERROR;
    for (std::size_t i = end + 1; i < m_raw.size(); ++i)
        rest += m_raw[i];
    TrimScriptTextInPlace(rest);
    ++end;
    return SCRIPT_OK;
}

int CCommandArgs::SplitParenthesis(CRawTokens& raw, CTokenValues& values, std::string& rest) const
{
    raw.clear();
    values.clear();
    std::size_t first = 0, end = 0;
    if (FindParenthesis(first, end, rest) != SCRIPT_OK) {
        // The tokens read up to the end stay, as the caller saw them before.
        raw.assign(m_raw.begin() + static_cast<std::ptrdiff_t>(first), m_raw.end());
        values.assign(m_values.begin() + static_cast<std::ptrdiff_t>(first), m_values.end());
        rest.clear();
        return SCRIPT_ERROR;
    }
    raw.assign(m_raw.begin() + static_cast<std::ptrdiff_t>(first), m_raw.begin() + static_cast<std::ptrdiff_t>(end));
    values.assign(m_values.begin() + static_cast<std::ptrdiff_t>(first),
                  m_values.begin() + static_cast<std::ptrdiff_t>(end));
    return SCRIPT_OK;
}

int CCommandArgs::EvaluateAssignment(std::string& result, CExprProgram* program)
{
    // The rest of the statement is read; only what follows its first "=" is the expression.
    std::size_t eq = m_nPos;
    while (eq < m_raw.size() && !IsTokenChar(m_raw[eq], '='))
        ++eq;
    // Set before the check, so the statement counts as read even when no "=" is found.
    m_nPos = m_raw.size();
    if (eq >= m_raw.size())
        return SCRIPT_ERROR;
    const std::span<const std::string> raw = std::span<const std::string>(m_raw).subspan(eq + 1);
    const std::span<const std::string> values = std::span<const std::string>(m_values).subspan(eq + 1);
    CExprProgram own;
    // Both sides of the choice are lvalues, so the caller's program itself is evaluated, not a
    // copy, and can keep what it learns.
    return (program ? *program : own).Evaluate(raw, values, m_nIntegerMode, result) ? SCRIPT_OK : SCRIPT_ERROR;
}

int CCommandArgs::EvaluateCondition(std::string& result, std::string& rest, CExprProgram* program) const
{
    std::size_t first = 0, end = 0;
    // The lengths are compared because EditRawTokens and EditValues let callers change one list
    // alone, and the range found in m_raw is applied to m_values below.
    if (FindParenthesis(first, end, rest) != SCRIPT_OK || m_values.size() != m_raw.size())
        return SCRIPT_ERROR;
    const std::span<const std::string> raw = std::span<const std::string>(m_raw).subspan(first, end - first);
    const std::span<const std::string> values = std::span<const std::string>(m_values).subspan(first, end - first);
    CExprProgram own;
    return (program ? *program : own).Evaluate(raw, values, 1, result) ? SCRIPT_OK : SCRIPT_ERROR;
}
