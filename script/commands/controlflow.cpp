/*
 * Runs the statements that set variables and arrays, branch, jump, return and loop, on the tables
 * reached through m_pDocument. Control moves through the context's fields: a command sets
 * m_nLineNumber, and to run the rest of a line it replaces the statement and sets m_nNoAdvance.
 * CmdIf records the line where a block ends in the function's blocks list; CmdElse takes the last
 * entry to jump over an else block, and CmdReturn empties the list. CmdSet and CmdAssign share
 * AssignArray for arrays. A foreach loop copies the elements, registers its block as a temporary
 * function and runs that once for each element.
 */
#include "script/commands/controlflow.h"

#include <algorithm>

#include "irc/ircparse.h"
#include "platform/sjis.h"
#include "script/interp/commandcontext.h"
#include "script/tables/scriptarraytable.h"
#include "script/scripthost.h"
#include "script/interp/scripttext.h"
#include "script/tables/scriptvartable.h"
#include "settings/strutil.h"

// ---------------------------------------------------------------------------------------------
// Tests and scans

bool IsArrayName(const std::string& text)
{
    // "@a" and a lone "@" pass, "@@a" does not.
    return !text.empty() && text[0] == '@' && text.compare(0, 2, "@@") != 0;
}

bool IsParenthesized(const std::string& text)
{
    const std::string t = TrimScriptText(text);
    // Just the two ends are tested, so "(a)(b)" passes too. Looking at bytes is enough here: a
    // Shift-JIS trail byte is 0x40 or higher and can't equal ")".
    return !t.empty() && t.front() == '(' && t.back() == ')';
}

bool IsEmptyParentheses(const std::string& text)
{
    if (!IsParenthesized(text))
        return false;
    const std::string t = TrimScriptText(text);
    // The first non-blank after "(" must be the last character: "( )" passes, "(,)" does not.
    return t.size() >= 2 && t.find_first_not_of(' ', 1) == t.size() - 1;
}

bool EndsWithChar(const std::string& text, char c)
{
    // The walk goes by whole characters because a Shift-JIS trail byte can equal c, a backslash
    // for example. A final two-byte character fails the test since last + 1 is then short of the
    // size.
    std::size_t last = std::string::npos;
    for (std::size_t i = 0; i < text.size(); i += SjisCharLen(text, i))
        last = i;
    return last != std::string::npos && last + 1 == text.size() && text[last] == c;
}

// Splits "if (a(b)) x" into the condition "(a(b))" and the rest "x"; what stands before the first
// "(" is dropped. Without any "(" both stay empty and the answer is still true; false means a
// parenthesis was left open.
bool SplitIfCondition(const std::string& statement, std::string& condition, std::string& rest)
{
    condition.clear();
    rest.clear();
    CScriptTokenList tokens;
    TokenizeScript(statement, tokens);
    std::size_t i = 0;
    while (i < tokens.size() && tokens[i].text != "(")
        ++i;
    if (i == tokens.size())
        return true;
    int depth = 0;
    for (; i < tokens.size(); ++i) {
        condition += tokens[i].text;
        if (tokens[i].text == "(")
            ++depth;
        else if (tokens[i].text == ")" && --depth == 0)
            break;
    }
    if (depth != 0) {
        condition.clear();
        return false;
    }
    // The loop above stopped on the closing ")", so ++i steps over it first.
    for (++i; i < tokens.size(); ++i)
        rest += tokens[i].text;
    rest = TrimScriptText(rest);
    return true;
}

// An empty line counts as code; a line is a comment only when ";" is its first character after
// trimming.
bool IsCodeLine(const std::string& line)
{
    const std::string t = TrimScriptText(line);
    return t.empty() || t[0] != ';';
}

// Finds the next brace from start, adds 1 or -1 to balance and sets position; with no brace both
// stay untouched. balance is never reset here, so a caller can carry it across lines and go on
// from position + 1.
int FindBlockBrace(const std::string& line, int& balance, std::size_t start, std::size_t& position)
{
    if (!IsCodeLine(line))
        return 0;
    // One character at a time by the one rule: a half-width katakana byte is a character of
    // its own, not the end of the line.
    for (std::size_t i = start; i < line.size();) {
        const char b = line[i];
        if (b == '\\') {
            // A backslash hides the whole next character, two bytes if need be, so "\{" does not
            // count as a brace. One at the end of the line just ends the scan.
            i = i + 1 < line.size() ? i + 1 + SjisCharLen(line, i + 1) : i + 1;
            continue;
        }
        if (b == '{' || b == '}') {
            balance += b == '{' ? 1 : -1;
            position = i;
            return 1;
        }
        i += SjisCharLen(line, i);
    }
    return 0;
}

// Accepts a line with "else" and at most one brace of each kind, the "}" before the "{". "} else
// {" gives 2, 7 and 0 for else, open and close; a missing brace gives -1. The caller lower-cases
// the line first.
int ParseElseBlock(const std::string& line, int& elsePos, int& openPos, int& closePos)
{
    elsePos = openPos = closePos = -1;
    if (!IsCodeLine(line))
        return 0;
    const std::size_t e = MbFind(line, "else");
    if (e == std::string::npos)
        return 0;
    const std::size_t open = FindChar(line, '{');
    const std::size_t close = FindChar(line, '}');
    if (open != std::string::npos && FindChar(line, '{', open + 1) != std::string::npos)
        return 0;
    if (close != std::string::npos && FindChar(line, '}', close + 1) != std::string::npos)
        return 0;
    // "else { x }" opens and closes its block on one line and is not accepted as an else line.
    if (open != std::string::npos && close != std::string::npos && open < close)
        return 0;
    elsePos = static_cast<int>(e);
    openPos = open == std::string::npos ? -1 : static_cast<int>(open);
    closePos = close == std::string::npos ? -1 : static_cast<int>(close);
    return 1;
}

// Compares the number of "{" with the number of "}" over the whole text and does not look at their
// order. Empty text counts as unbalanced.
bool CountBraceBalance(const std::string& text)
{
    if (text.empty())
        return false;
    int count = 0;
    bool lineStart = true;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        // Both bytes are skipped at once, as the second may have the code of a brace or backslash.
        if (IsLeadByte(c)) {
            i += 2;
            lineStart = false;
            continue;
        }
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        if (c == '\r' || c == '\n') {
            lineStart = true;
            ++i;
            continue;
        }
        // lineStart survives blanks, so an indented ";" starts a comment too. The skip stops on
        // the CR, which then marks the next line's start; braces in the comment are not counted.
        if (c == ';' && lineStart) {
            const std::size_t cr = text.find('\r', i);
            i = cr == std::string::npos ? text.size() : cr;
            continue;
        }
        lineStart = false;
        if (c == '\\') {
            i += 2;
            continue;
        }
        if (c == '{')
            ++count;
        else if (c == '}')
            --count;
        ++i;
    }
    return count == 0;
}

// ---------------------------------------------------------------------------------------------
// Variables and arrays

namespace {

std::string Joined(const CRawTokens& list)
{
    std::string s;
    for (const std::string& t : list)
        s += t;
    return s;
}
std::string Joined(const CTokenValues& list)
{
    std::string s;
    for (const std::string& t : list)
        s += t;
    return s;
}

CStringList ToList(const std::vector<std::string>& v)
{
    return CStringList(v.begin(), v.end());
}

// Reads the statement's arguments again from the start up to the n-th after the command word;
// false when there are fewer.
bool ReadArgumentAgain(CCommandArgs& args, int n, std::string& raw, std::string& value)
{
    args.Rewind();
    // Index 0 is the command word: for "/set @a 5", n = 1 gives "@a" and n = 2 gives "5". The
    // reader is left just behind that argument, which CmdSet relies on.
    for (int i = 0; i <= n; ++i)
        if (args.NextArgument(raw, value) == SCRIPT_NO_TOKEN)
            return false;
    return true;
}

} // namespace

int CCommandContext::CmdSet(CStringArray& list)
{
    CollectArguments(list);
    if (list.size() < 2)
        return SCRIPT_ERROR;
    // A variable takes exactly one value argument; "%a" with two words after it falls through to
    // the array test and fails there.
    if (list.size() == 2 && list[0][0] == '%') {
        if (m_pDocument)
            m_pDocument->GetVarTable().SetVariable(list[0], m_strServiceName, list[1]);
        return SCRIPT_OK;
    }
    // The array reference as written and the tokens after it.
    std::string raw, value;
    if (!ReadArgumentAgain(m_args, 1, raw, value) || !IsArrayName(raw))
        return SCRIPT_ERROR;
    // Must be read right after ReadArgumentAgain, while the reader still stands behind the
    // reference; the value is all that follows.
    const std::size_t valueStart = m_args.GetPosition();
    CRawTokens valueRaw;
    CTokenValues valueValues;
    m_args.ReadTokensFrom(valueRaw, valueValues, valueStart);
    CCommandArgs valueArgs;
    valueArgs.SetTokens(valueRaw, valueValues);
    return AssignArray(raw, TrimScriptText(Joined(valueValues)), TrimScriptText(Joined(valueRaw)), valueArgs, false);
}

// /set and the assignment to an array, from the value text on. With one subscript and a value
// that is no list, /set stores its next argument and an assignment its evaluated source.
int CCommandContext::AssignArray(const std::string& reference, const std::string& valueText,
                                 const std::string& rawValueText, CCommandArgs& valueArgs, bool assignment)
{
    if (!m_pDocument)
        return SCRIPT_ERROR;
    std::string name;
    CRawTokens rawSubscripts;
    CTokenValues subscripts;
    // The number of subscripts picks the case: none means the whole array, one an element or a
    // list, and more than one requires a list.
    if (SplitArraySubscript(reference, name, rawSubscripts, subscripts) != SCRIPT_OK)
        return SCRIPT_ERROR;
    CScriptArrayTable& arrays = m_pDocument->GetArrayTable();
    const std::string& service = m_strServiceName;
    const bool list = IsParenthesized(valueText);

    // The two callers pass different readers, the whole statement for an assignment and just the
    // value tokens for /set, hence the two parsers. Rewind makes the result independent of earlier
    // reading.
    auto readList = [&](CRawTokens& raw, CTokenValues& values) {
        valueArgs.Rewind();
        return (assignment ? valueArgs.ParseListValue(raw, values) : valueArgs.ParseListValueEx(raw, values)) ==
               SCRIPT_OK;
    };
    auto assignList = [&](const CStringList& keyKinds, const CStringList& keys) {
        CRawTokens raw;
        CTokenValues values;
        // The list is read before anything is removed, so a malformed one leaves the old array in
        // place. After that the whole array is replaced, even when subscripts were given.
        if (!readList(raw, values))
            return SCRIPT_ERROR;
        arrays.RemoveArray(service, name);
        return arrays.Assign(service, name, keyKinds, keys, ToList(raw), ToList(values)) ? SCRIPT_OK : SCRIPT_ERROR;
    };

    if (subscripts.empty()) {
        // Copies one array to another. The elements are fetched into local lists before the target
        // is removed, so assigning an array to itself keeps its content.
        if (IsArrayName(valueText)) {
            CStringList keys, values;
            const bool indexed = arrays.IsIndexed(service, valueText);
            if (indexed ? !arrays.GetValues(service, valueText, keys, values)
                        : !arrays.GetKeys(service, valueText, keys, values))
                return SCRIPT_ERROR;
            arrays.RemoveArray(service, name);
            // For an indexed source the values go over alone, without keys.
            if (indexed)
                keys.clear();
            return arrays.SetElements(service, name, keys, values) ? SCRIPT_OK : SCRIPT_ERROR;
        }
        if (!list)
            return SCRIPT_ERROR;
        // The text as written is tested, not the expanded one: "(%x)" with an empty %x is a list
        // with one empty value and must not delete the array.
        if (IsEmptyParentheses(rawValueText)) {
            arrays.RemoveArray(service, name);
            return SCRIPT_OK;
        }
        return assignList({}, {});
    }
    if (subscripts.size() == 1) {
        if (list) {
            // Empty parentheses remove this one element and leave the others.
            if (IsEmptyParentheses(rawValueText)) {
                arrays.RemoveElement(service, name, ToList(subscripts));
                return SCRIPT_OK;
            }
            return assignList(ToList(rawSubscripts), ToList(subscripts));
        }
        std::string stored;
        if (assignment) {
            // A copy is rewound and evaluated, so the reading position of m_args does not move. A
            // source that is no valid expression is stored as text.
            CCommandArgs whole = m_args;
            whole.Rewind();
            if (whole.EvaluateAssignment(stored, StatementExpression()) != SCRIPT_OK)
                stored = valueText;
        } else {
            // One argument after the reference: several words need quotes.
            std::string raw, value;
            if (!ReadArgumentAgain(m_args, 2, raw, value))
                return SCRIPT_ERROR;
            stored = value;
        }
        return arrays.SetElements(service, name, ToList(subscripts), {stored}) ? SCRIPT_OK : SCRIPT_ERROR;
    }
    if (!list)
        return SCRIPT_ERROR;
    return assignList(ToList(rawSubscripts), ToList(subscripts));
}

int CCommandContext::CmdUnset(CStringArray& list)
{
    CollectArguments(list);
    if (list.size() != 1)
        return SCRIPT_ERROR;
    // With no document there is nothing to unset, and that counts as success.
    if (!m_pDocument)
        return SCRIPT_OK;
    if (list[0][0] == '%') {
        m_pDocument->GetVarTable().UnsetVariable(list[0], m_strServiceName);
        return SCRIPT_OK;
    }
    std::string raw, value;
    // The array name comes from the argument as written, while the variable above comes from its
    // expanded form.
    if (!ReadArgumentAgain(m_args, 1, raw, value) || !IsArrayName(raw))
        return SCRIPT_ERROR;
    std::string name;
    CRawTokens rawSubscripts;
    CTokenValues subscripts;
    if (SplitArraySubscript(raw, name, rawSubscripts, subscripts) != SCRIPT_OK)
        return SCRIPT_ERROR;
    CScriptArrayTable& arrays = m_pDocument->GetArrayTable();
    // Without subscripts the whole array goes, otherwise one element.
    if (subscripts.empty())
        arrays.RemoveArray(m_strServiceName, name);
    else
        arrays.RemoveElement(m_strServiceName, name, ToList(subscripts));
    return SCRIPT_OK;
}

int CCommandContext::CmdUnsetAll(CStringArray& list)
{
    CollectArguments(list);
    if (list.size() != 1)
        return SCRIPT_ERROR;
    if (m_pDocument)
        m_pDocument->GetVarTable().UnsetMatching(list[0], m_strServiceName);
    return SCRIPT_OK;
}

namespace {

bool IsBlankText(const std::string& text)
{
    return TrimScriptView(text).empty();
}

} // namespace

int CCommandContext::CmdAssign(CStringArray&)
{
    // "%name = expression" as the line preprocessor leaves it: the head word, a blank and "="
    // come first, and ParseAssignment would find just these; the source text is needed only
    // when the expression fails.
    const CRawTokens& tokens = m_args.GetRawTokens();
    // More than 3 tokens means something follows the "=". The comparisons with the values make
    // sure that expansion changed neither the name nor the blank; other shapes take the general
    // path below.
    if (tokens.size() > 3 && tokens[0].size() > 1 && tokens[0][0] == '%' && IsBlankText(tokens[1]) &&
        tokens[2] == "=" && TrimScriptView(tokens[0]).size() == tokens[0].size() &&
        m_args.GetValues()[0] == tokens[0] && IsBlankText(m_args.GetValues()[1])) {
        // Nothing but blanks after "=" is an error, and the variable keeps its value.
        if (std::all_of(tokens.begin() + 3, tokens.end(), IsBlankText))
            return SCRIPT_ERROR;
        std::string result;
        m_args.Rewind();
        if (m_args.EvaluateAssignment(result, StatementExpression()) != SCRIPT_OK) {
            const CTokenValues& values = m_args.GetValues();
            result.clear();
            // The value starts at index 3, behind name, blank and "=". Source text that is no
            // expression, such as plain words, is thus stored as it stands after expansion.
            for (std::size_t i = 3; i < values.size(); ++i)
                result += values[i];
            TrimScriptTextInPlace(result);
        }
        if (m_pDocument)
            m_pDocument->GetVarTable().SetVariable(tokens[0], m_strServiceName, result);
        return SCRIPT_OK;
    }

    std::string targetRaw, targetValue, sourceRaw, sourceValue;
    if (m_args.ParseAssignment(targetRaw, targetValue, sourceRaw, sourceValue) != SCRIPT_OK)
        return SCRIPT_ERROR;
    // A target that expands to a name is followed: if it becomes "@list", that array is assigned.
    // If it expands to anything else, such as "5", the name as written is the target.
    const std::string target =
        !targetValue.empty() && (targetValue[0] == '@' || targetValue[0] == '%') ? targetValue : targetRaw;
    if (sourceRaw.empty())
        return SCRIPT_ERROR;
    if (target[0] == '%') {
        std::string result;
        m_args.Rewind();
        if (m_args.EvaluateAssignment(result, StatementExpression()) != SCRIPT_OK)
            result = sourceValue;
        if (m_pDocument)
            m_pDocument->GetVarTable().SetVariable(target, m_strServiceName, result);
        return SCRIPT_OK;
    }
    if (IsArrayName(target)) {
        // AssignArray gets the whole statement, not just the source, and the true flag makes it
        // choose the matching parser.
        CCommandArgs whole = m_args;
        whole.Rewind();
        return AssignArray(target, sourceValue, sourceRaw, whole, true);
    }
    if (!targetRaw.empty() && targetRaw[0] == '&')
        return ComAssign(targetRaw, sourceValue);
    return SCRIPT_ERROR;
}

// ---------------------------------------------------------------------------------------------
// Blocks

namespace {

// Scans the function's lines from (line, start) for the brace that brings balance back to
// target; the line it stands on, or 0 when the lines run out.
int FindBlockEnd(const CScriptFunction& function, int line, std::size_t start, int& balance, int target)
{
    std::string text;
    // start applies to the first line only and is reset for the following ones, while balance runs
    // on through all of them.
    for (; function.GetLine(line, text); ++line, start = 0) {
        std::size_t pos = 0;
        while (FindBlockBrace(text, balance, start, pos)) {
            if (balance == target)
                return line;
            start = pos + 1;
        }
    }
    return 0;
}

std::string LowerTrimmedLine(const CScriptFunction& function, int line)
{
    std::string text;
    function.GetLine(line, text);
    return SjisToLowerAscii(TrimScriptText(text));
}

// 1 when the line is an else line; close tells whether it holds a "}".
bool IsElseLine(const CScriptFunction& function, int line, bool& close, int& elsePos)
{
    int open = -1, closePos = -1;
    elsePos = -1;
    close = false;
    std::string text;
    // Function lines are stored trimmed.
    if (!function.GetLine(line, text) || !ParseElseBlock(SjisToLowerAscii(text), elsePos, open, closePos))
        return false;
    close = closePos >= 0;
    return true;
}

} // namespace

namespace {

// The then-block, the else line and the else block of an /if on the line, from the lines alone.
CIfBlocks LayOutIf(const CScriptFunction& f, int line, bool withRest)
{
    CIfBlocks blocks;
    blocks.bKnown = true;
    // The status stays an error until the layout is complete, so the early exits for an unclosed
    // block return it, and CmdIf keeps that answer too.
    blocks.nStatus = SCRIPT_ERROR;
    std::string text;
    f.GetLine(line, text);

    // The then-block.
    int balance = 0;
    std::size_t pos = 0;
    int found = FindBlockBrace(text, balance, 0, pos);
    // The brace may stand on the next line, but only if nothing follows the condition; otherwise
    // that line belongs to a later statement.
    if (!found && !withRest && f.GetLine(line + 1, text)) {
        ++line;
        found = FindBlockBrace(text, balance, 0, pos);
    }
    int thenOpen = 0, thenClose = 0;
    // A balance of 1 means the first brace found was "{". After a "}" it is -1, and the /if has no
    // block of its own.
    if (found && balance == 1) {
        thenOpen = line;
        // The scan starts right behind the opening brace, so "{ x }" closes on the same line.
        thenClose = FindBlockEnd(f, line, pos + 1, balance, 0);
        if (thenClose == 0)
            return blocks;
    }

    // The else line.
    int elseLine = 0, elsePos = -1;
    bool close = false;
    // Without a then-block, a "}" on the else line would close some outer block, so such an else
    // is not taken for this /if.
    if (!thenOpen) {
        if (IsElseLine(f, line, close, elsePos) && !close)
            elseLine = line;
        else if (IsElseLine(f, line + 1, close, elsePos) && !close)
            elseLine = line + 1;
    } else if (IsElseLine(f, thenClose, close, elsePos)) {
        elseLine = thenClose;
    } else if (IsElseLine(f, thenClose + 1, close, elsePos) && !close) {
        elseLine = thenClose + 1;
    } else if (IsElseLine(f, thenOpen, close, elsePos)) {
        if (!close)
            elseLine = thenOpen;
    } else if (IsElseLine(f, thenOpen - 1, close, elsePos) && !close) {
        elseLine = thenOpen - 1;
    }

    // The else block.
    int elseClose = 0;
    // When the else stands on the line of the first "{", its block has already been measured as
    // the then-block, and the last step sorts that out.
    if (elseLine && elseLine != thenOpen) {
        const std::string lowered = LowerTrimmedLine(f, elseLine);
        int elseBalance = 0;
        int openLine = 0;
        std::size_t at = 0;
        // The search starts behind the 4 letters of "else", so the "}" of "} else {" is not
        // counted and the balance after "{" is 1.
        if (FindBlockBrace(lowered, elseBalance, static_cast<std::size_t>(elsePos) + 4, at)) {
            openLine = elseBalance == 1 ? elseLine : 0;
        } else if (f.GetLine(elseLine + 1, text) && FindBlockBrace(text, elseBalance, 0, at)) {
            openLine = elseBalance == 1 ? elseLine + 1 : 0;
        }
        if (openLine) {
            // Function lines are stored trimmed, so positions in the lowered line hold.
            const std::size_t start = at + 1;
            elseClose = FindBlockEnd(f, openLine, start, elseBalance, 0);
            if (elseClose == 0)
                return blocks;
        }
    }
    if (elseLine && thenOpen && (thenOpen == elseLine || thenOpen == elseLine + 1)) {
        elseClose = thenClose;
        thenOpen = thenClose = 0;
    }
    blocks.nStatus = SCRIPT_OK;
    blocks.nThenOpen = thenOpen;
    blocks.nThenClose = thenClose;
    blocks.nElseLine = elseLine;
    blocks.nElsePos = elsePos;
    blocks.nElseClose = elseClose;
    return blocks;
}

} // namespace

int CCommandContext::CmdIf(CStringArray&)
{
    if (!m_pFunction)
        return SCRIPT_OK;
    const CScriptFunction& f = *m_pFunction;
    std::string result, rest;
    // The condition is evaluated on each run; just the layout below is kept. rest is what follows
    // the condition on the same line.
    if (m_args.EvaluateCondition(result, rest, StatementExpression()) != SCRIPT_OK)
        return SCRIPT_ERROR;

    // The layout depends on the function's lines alone: found once for each line.
    CIfBlocks* kept = m_pFunction->FindIfBlocks(m_nLineNumber, !rest.empty());
    const CIfBlocks blocks = kept && kept->bKnown ? *kept : LayOutIf(f, m_nLineNumber, !rest.empty());
    if (kept)
        *kept = blocks;
    if (blocks.nStatus != SCRIPT_OK)
        return blocks.nStatus;
    const int thenOpen = blocks.nThenOpen, thenClose = blocks.nThenClose;
    const int elseLine = blocks.nElseLine, elsePos = blocks.nElsePos, elseClose = blocks.nElseClose;

    CScriptFunction& running = *m_pFunction;
    if (result == "TRUE") {
        // With no block the rest of the line becomes the statement, and m_nNoAdvance keeps the run
        // on this line so that it is executed.
        if (!thenOpen) {
            SetStatement(rest);
            m_nNoAdvance = 1;
        }
        const int end = elseClose ? elseClose : elseLine ? elseLine : thenClose;
        if (end)
            running.blocks.AddUnique(static_cast<unsigned int>(end));
        return SCRIPT_OK;
    }
    if (elseLine) {
        m_nLineNumber = elseLine;
        // The line text has to follow the line number, since the statement below is cut out of it
        // and error lines print it.
        f.GetLine(elseLine, m_strLineText);
        if (elseClose) {
            running.blocks.AddUnique(static_cast<unsigned int>(elseClose));
        } else {
            const std::string trimmed = TrimScriptText(m_strLineText);
            // Runs what follows "else" on its own line. The min keeps the position within the
            // text, as substr throws beyond its end.
            SetStatement(TrimScriptText(trimmed.substr(std::min(trimmed.size(), static_cast<std::size_t>(elsePos) + 4))));
            m_nNoAdvance = 1;
        }
    } else if (thenOpen && thenClose > m_nLineNumber) {
        m_nLineNumber = thenClose - 1;
        running.blocks.AddUnique(static_cast<unsigned int>(thenClose));
    }
    // A block that closes on the /if line itself is skipped with that line: going on "before its
    // closing line" would run the /if again, for ever.
    return SCRIPT_OK;
}

// Reached after a then-block has run: jumps to the most recently recorded block end. With nothing
// recorded it does nothing.
int CCommandContext::CmdElse(CStringArray&)
{
    if (m_pFunction && m_pFunction->blocks.GetCount() > 0) {
        const int last = m_pFunction->blocks.GetCount() - 1;
        m_nLineNumber = static_cast<int>(m_pFunction->blocks.GetAt(last));
        m_pFunction->blocks.RemoveAt(last);
    }
    return SCRIPT_OK;
}

int CCommandContext::CmdGoto(CStringArray&)
{
    if (!m_pFunction)
        return SCRIPT_OK;
    // The statement as written: the line itself, or the rest of a one-line /if.
    std::string written, labelLine;
    m_args.GetRawText(written);
    int target = 0;
    if (!m_pFunction->Goto(written, labelLine, m_nLineNumber, target))
        return SCRIPT_ERROR;
    if (!m_pDocument)
        return SCRIPT_OK;
    // The count is kept in the document, not in this context, so jumps of different runs add up.
    // The limit is tested before anything changes, and the position is still the old one when
    // SCRIPT_LOOP_LIMIT is returned.
    const int jumps = m_pDocument->GetJumpCount();
    if (jumps >= kMaxJumps)
        return SCRIPT_LOOP_LIMIT;
    // Number, line text and statement change together; if one lagged behind, the run would go on
    // with text from the old line.
    m_nLineNumber = target;
    m_strLineText = labelLine;
    SetStatement(labelLine);
    m_pDocument->SetJumpCount(jumps + 1);
    return SCRIPT_OK;
}

int CCommandContext::CmdReturn(CStringArray& list)
{
    if (!m_pFunction)
        return SCRIPT_OK;
    CollectArguments(list);
    if (list.size() > 1)
        return SCRIPT_ERROR;
    // A return without a value gives "0".
    const std::string value = list.empty() ? "0" : list[0];
    // The list belongs to the function, so entries left by blocks that are being quit would
    // mislead a later CmdElse.
    m_pFunction->blocks.RemoveAll();
    if (m_pDocument) {
        m_pDocument->GetVarTable().SetGlobal("$result", value);
        // Moves to the last line so that nothing of the function is left to run.
        m_nLineNumber = m_pFunction->GetLineCount();
        auto& returned = m_pDocument->GetReturnValues();
        const auto entry = returned.find(SjisToLowerAscii(m_strServiceName));
        // Only an entry that already exists is updated; none is added. Its key is the service name
        // in lower case.
        if (entry != returned.end())
            entry->second = value;
    }
    return SCRIPT_RETURN;
}

// ---------------------------------------------------------------------------------------------
// Loops over arrays

int CCommandContext::ReadBlock(int firstLine, int& openLine, int& closeLine, std::string& block)
{
    openLine = closeLine = 0;
    block.clear();
    if (!m_pFunction)
        return SCRIPT_ERROR;
    int depth = 0;
    std::string text;
    for (int line = firstLine; m_pFunction->GetLine(line, text); ++line) {
        CScriptLexer lexer;
        lexer.SetText(TrimScriptText(text));
        CScriptTokenList tokens;
        lexer.Tokenize(tokens);
        if (!openLine) {
            // Lines before the brace are skipped. What follows "{" on its own line belongs to the
            // block already.
            for (std::size_t i = 0; i < tokens.size(); ++i) {
                if (tokens[i].text != "{")
                    continue;
                openLine = line;
                depth = 1;
                block = "{";
                for (std::size_t k = i + 1; k < tokens.size(); ++k)
                    block += tokens[k].text;
                block += "\r\n";
                break;
            }
            continue;
        }
        std::string upTo;
        bool closed = false;
        // Braces are counted in order: on "} else {" inside a nested block the depth goes from 2
        // to 1 and back to 2, so the block is not taken as closed.
        for (const CScriptToken& t : tokens) {
            upTo += t.text;
            if (t.text == "{") {
                ++depth;
                break;
            }
            if (t.text == "}" && --depth == 0) {
                closed = true;
                break;
            }
        }
        if (closed) {
            closeLine = line;
            // The closing line is taken only up to its "}"; what stands behind it is not part of
            // the block.
            block += upTo;
            return SCRIPT_OK;
        }
        block += TrimScriptText(text) + "\r\n";
    }
    return SCRIPT_ERROR;
}

// Takes the first free number. While an outer loop runs, its "/tmpalias0" is registered, so a loop
// inside it gets "/tmpalias1".
int CCommandContext::MakeTempAliasName(std::string& name)
{
    if (!m_pDocument)
        return SCRIPT_ERROR;
    ScriptFunctionPtr existing;
    for (int n = 0;; ++n) {
        name = "/tmpalias" + std::to_string(n);
        if (!m_pDocument->GetFunctionTable().FindFunction(name, m_strServiceName, existing))
            return SCRIPT_OK;
    }
}

int CCommandContext::CmdForeach(CStringArray& list)
{
    return ForeachLoop(list, false);
}

int CCommandContext::CmdForeachSort(CStringArray& list)
{
    return ForeachLoop(list, true);
}

int CCommandContext::ForeachLoop(CStringArray& list, bool sorted)
{
    if (!m_pFunction)
        return SCRIPT_OK;
    CollectArguments(list);
    if (list.size() != 3 || !m_pDocument)
        return SCRIPT_ERROR;
    // The script gives the three names without their marks: "k v list" stands for %k, %v and
    // @list.
    const std::string keyVar = "%" + list[0];
    const std::string valueVar = "%" + list[1];
    const std::string array = "@" + list[2];
    int openLine = 0, closeLine = 0;
    std::string block;
    // The search begins on the loop's own line, so the "{" may stand there or further down.
    if (ReadBlock(m_nLineNumber, openLine, closeLine, block) != SCRIPT_OK)
        return SCRIPT_ERROR;

    // The elements are copied first: the block's runs may change the array.
    CScriptArrayTable& arrays = m_pDocument->GetArrayTable();
    CStringList keys, values;
    // An indexed array goes through its values in both forms of the loop; sorted matters just for
    // arrays with keys.
    if (arrays.IsIndexed(m_strServiceName, array)) {
        if (!arrays.GetValues(m_strServiceName, array, keys, values))
            return SCRIPT_ERROR;
    } else if (sorted ? !arrays.GetSortedKeys(m_strServiceName, array, keys, values)
                      : !arrays.GetKeys(m_strServiceName, array, keys, values)) {
        return SCRIPT_ERROR;
    }

    std::string name;
    if (MakeTempAliasName(name) != SCRIPT_OK)
        return SCRIPT_ERROR;
    CScriptFunctionTable& functions = m_pDocument->GetFunctionTable();
    // The first line of the text is the function's name, the rest its body. From here on the
    // function is registered and has to be removed after the loop.
    if (!functions.ParseFunctionBlock(name + "\r\n" + block, m_strServiceName))
        return SCRIPT_ERROR;

    // The service name is copied since a run may not change it, but this context's fields must
    // not be read through a dangling table. A run may close the document itself: the loop ends
    // there, with nothing of it touched.
    CScriptHost* const document = m_pDocument;
    const std::string service = m_strServiceName;
    int status = SCRIPT_OK;
    auto key = keys.begin();
    // The two lists are walked in step and the loop ends with the shorter one. An empty array runs
    // nothing and returns SCRIPT_OK.
    for (auto value = values.begin(); value != values.end() && key != keys.end(); ++value, ++key) {
        document->GetVarTable().SetVariable(keyVar, service, *key);
        document->GetVarTable().SetVariable(valueVar, service, *value);
        status = document->ExecuteCommand(name, service);
        if (IsHostGone())
            return SCRIPT_ERROR;
        // These codes end the loop and are passed on, so a return inside the block also ends the
        // function around it. After other codes the next element follows.
        if (status == SCRIPT_ERROR || status == SCRIPT_LOOP_LIMIT || status == SCRIPT_HALT ||
            status == SCRIPT_RETURN)
            break;
    }
    // Done after an early end too. The loop variables do not outlive the loop, and a variable that
    // had the same name before it is gone as well.
    document->GetVarTable().UnsetVariable(keyVar, service);
    document->GetVarTable().UnsetVariable(valueVar, service);
    // The table removes by the name without its "/", so "/tmpalias0" becomes "tmpalias0".
    functions.RemoveFunction(name.substr(1), service);
    // Moves past the block; otherwise its lines would run once more as ordinary statements of this
    // function.
    m_nLineNumber = closeLine;
    return status;
}
