/*
 * Runs a script line by line: each turn of Run expands the current statement into tokens, passes
 * them to ExecuteStatement and lets the status decide whether the next line, a caller or the end
 * follows. ExpandTokens does the expansion and keeps the written and the expanded form of the
 * tokens in two lists of equal length, with flags for those that came from a value. Prepare has to
 * come first, since it sets the statement, service, document and object map that the other steps
 * read.
 */
#include "script/commandcontext.h"

#include <algorithm>

#include "irc/ircparse.h"
#include "platform/sjis.h"
#include "res/stringtable.h"
#include "res/textformat.h"
#include "script/commands/controlflow.h"
#include "script/dollar/dollarfunctions.h"
#include "script/scriptarraytable.h"
#include "script/scripthost.h"
#include "script/scriptnumber.h"
#include "script/scriptobjectmap.h"
#include "script/scripttext.h"
#include "script/scriptvartable.h"
#include "settings/strutil.h"

namespace {

constexpr UINT IDS_LOOP_LIMIT = 61587;
constexpr UINT IDS_FULL_WIDTH_BLANK = 61588;
const char kFullWidthBlank[] = "\x81\x40";
const char kArrow[] = "\x81\xA8"; // the arrow before the failed line

// Runs of contexts on the user-interface thread, one inside another.
thread_local int g_nRunDepth = 0;

// Counts a run for as long as the guard lives, so each way out of Run lowers the depth again.
struct CRunDepth
{
    CRunDepth() { ++g_nRunDepth; }
    ~CRunDepth() { --g_nRunDepth; }
};

} // namespace

CCommandContext::CCommandContext() = default;
CCommandContext::~CCommandContext() = default;

void CCommandContext::Prepare(const std::string& statement, const std::string& channel, CStringArray* topArgs,
                              const std::string& service, CScriptHost* document)
{
    m_strStatement = statement;
    m_strCurrentChannel = channel;
    m_pTopArgs = topArgs;
    m_strServiceName = service;
    m_pDocument = document;
    m_pTextControl = nullptr;
    m_nTextControlKind = 0;
    m_args.Reset();
    m_tokenFromValue.clear();
    m_pObjectMap = nullptr;
    if (!m_pDocument)
        return;

    // The object map of the service; a line of the global script names its service in "/svc.fn".
    std::string key = service;
    // For "/svc.fn" the part before the dot is "/svc", and without the slash the key is "svc". A
    // statement without a dot keeps the empty key and shares the map entered under it.
    if (key.empty()) {
        const std::size_t dot = FindChar(statement, '.');
        if (dot != std::string::npos) {
            key = statement.substr(0, dot);
            const std::size_t slash = FindChar(key, '/');
            if (slash != std::string::npos)
                key.erase(0, slash + 1);
        }
    }
    key = MbMakeUpper(key);
    CScriptObjectMaps& maps = m_pDocument->GetObjectMaps();
    auto& map = maps[key];
    if (!map)
        map = std::make_unique<CScriptObjectMap>();
    // Borrowed: the document's maps own it, and it is valid only while that entry exists.
    m_pObjectMap = map.get();
}

void CCommandContext::PrepareForView(const std::string& statement, const std::string& channel,
                                     CStringArray* topArgs, const std::string& service, CScriptHost* document,
                                     void* textControl, int kind)
{
    Prepare(statement, channel, topArgs, service, document);
    // Prepare clears both control fields, so they are set after it.
    m_pTextControl = textControl;
    m_nTextControlKind = kind;
}

void CCommandContext::SetStatement(const std::string& text)
{
    m_strStatement = text;
    // Only the caller's own line reads $0, $1 ...; the list stays the caller's.
    m_pTopArgs = nullptr;
}

bool CCommandContext::InstallLine(int line)
{
    std::string text;
    // False at the end of the function, or with no function at all; line number and text then stay
    // as they were, and the caller looks for another line.
    if (!m_pFunction || !m_pFunction->GetLine(line, text))
        return false;
    m_nLineNumber = line;
    // The line as written is kept for ReportError, because PreprocessLine replaces the statement
    // with its expanded text.
    m_strLineText = text;
    SetStatement(text);
    return true;
}

bool CCommandContext::ResumeCaller()
{
    while (!m_callStack.IsEmpty()) {
        ScriptFunctionPtr caller;
        int line = 0;
        m_callStack.Pop(caller, line);
        --m_nCallDepth;
        m_pFunction = caller;
        // Without a function there are no lines to go on with, so resuming stops here even if
        // entries lie below.
        if (!caller)
            return false;
        // Variables, arrays and functions are looked up by service, so the service must change
        // back along with the function.
        m_strServiceName = caller->service;
        if (InstallLine(line + 1))
            return true;
    }
    return false;
}

int CCommandContext::Run()
{
    int result = 0;
    if (g_nRunDepth >= kMaxNestedRuns) {
        // Runs started from inside runs without end: stop here rather than exhaust the stack.
        if (m_pDocument)
            m_pDocument->AddConsoleLine("ERROR! in " + TrimScriptText(m_strStatement) + "\r\n");
        // ReportError is not used, so the console line appears whatever the error switch says.
        return SCRIPT_ERROR;
    }
    const CRunDepth depth;
    for (;;) {
        int status = PreprocessLine();
        // Leaves before result is set, so the run returns the status of the line before, or 0 if
        // this was the first.
        if (status == SCRIPT_END)
            break;
        // Only a line that was expanded without trouble is executed; another status from the
        // expansion goes through the same tests as one from the statement.
        if (status == SCRIPT_OK)
            status = ExecuteStatement();
        result = status;
        if (status == SCRIPT_ERROR || status == SCRIPT_LOOP_LIMIT) {
            ReportError(status);
            break;
        }
        if (status == SCRIPT_HALT)
            break;
        if (status == SCRIPT_RETURN) {
            if (m_callStack.IsEmpty() || !ResumeCaller())
                break;
            continue;
        }
        // The statement now in place runs next without a step to the following line. The flag is
        // good for one turn only.
        if (m_nNoAdvance == 1) {
            m_nNoAdvance = 0;
            continue;
        }
        // A single statement outside any function has no next line.
        if (!m_pFunction)
            break;
        if (InstallLine(m_nLineNumber + 1))
            continue;
        if (!ResumeCaller())
            break;
    }
    // A run that broke off inside calls still has callers on the stack. They are dropped so that
    // the next run begins at depth 0; this comes after ReportError, which needs the function.
    m_pFunction.reset();
    while (!m_callStack.IsEmpty()) {
        ScriptFunctionPtr f;
        int line = 0;
        m_callStack.Pop(f, line);
    }
    m_nCallDepth = 0;
    m_strLineText.clear();
    m_nLineNumber = 0;
    return result;
}

int CCommandContext::PreprocessLine()
{
    m_args.Reset();
    m_tokenFromValue.clear();
    const std::string statement = TrimScriptText(m_strStatement);
    // An empty line or a comment succeeds with no tokens.
    if (statement.empty() || statement[0] == ';')
        return SCRIPT_OK;

    std::string first, delimiter, rest;
    SplitAtFirstOf(statement, " \t=", first, delimiter, rest);
    first = TrimScriptText(first);
    rest = TrimScriptText(rest);

    if (EqualNoCase(first, "/if")) {
        std::string condition, after;
        if (!SplitIfCondition(statement, condition, after))
            return SCRIPT_ERROR;
        std::string expanded;
        CRawTokens raw;
        CTokenValues values;
        std::vector<bool> fromValue;
        // Only the condition is expanded. The text after it goes in as one token as written, so no
        // function in it is called before the condition is known.
        const int status = ExpandTokens(CSplicedText::Script(condition), expanded, raw, values, &fromValue);
        if (status != SCRIPT_OK)
            return status;
        CRawTokens allRaw{"/if", " "};
        CTokenValues allValues{"/if", " "};
        allRaw.insert(allRaw.end(), raw.begin(), raw.end());
        allValues.insert(allValues.end(), values.begin(), values.end());
        allRaw.push_back(after);
        allValues.push_back(after);
        m_args.SetTokens(allRaw, allValues);
        // The flags must match the tokens one to one: two for "/if" and the blank, those of the
        // condition, and one for the rest.
        m_tokenFromValue.assign(2, false);
        m_tokenFromValue.insert(m_tokenFromValue.end(), fromValue.begin(), fromValue.end());
        m_tokenFromValue.push_back(false);
        return SCRIPT_OK;
    }

    // Words that stay as written: a called function's name, the variable a statement sets.
    std::vector<std::string> heads;
    std::string left = statement;
    // Moves a leading "%" word from left to heads, so that the statement gets the name and not the
    // value; a lone "%" is not taken.
    auto takePercentWord = [&](const std::string& text) {
        std::string word, blank, after;
        SplitAtFirstOf(text, " \t", word, blank, after);
        word = TrimScriptText(word);
        if (word.size() > 1 && word[0] == '%') {
            heads.push_back(word);
            left = TrimScriptText(after);
            return true;
        }
        return false;
    };
    ScriptFunctionPtr found;
    const bool slashWord = first.size() > 1 && first[0] == '/';
    // The function of the own service comes before the global one: in service svc, "/fn" becomes
    // "/svc.fn" if found there, and otherwise "/.fn" if that exists.
    if (slashWord && FindChar(first, '.') == std::string::npos && m_pDocument &&
        m_pDocument->GetFunctionTable().FindFunction(first, m_strServiceName, found)) {
        heads.push_back("/" + m_strServiceName + "." + first.substr(1));
        left = rest;
    } else if (slashWord && FindChar(first, '.') == std::string::npos && m_pDocument &&
               m_pDocument->GetFunctionTable().FindFunction("/." + first.substr(1), m_strServiceName, found)) {
        heads.push_back("/." + first.substr(1));
        left = rest;
    } else if (first.size() > 2 && first[0] == '/' && first[1] == '.') {
        // "/.name" is the global function; kept so, since "/name" would mean the service's own.
        const bool global = m_pDocument && m_pDocument->GetFunctionTable().FindFunction(first, m_strServiceName, found);
        // With no such global function the dot is taken out, so "/.name" goes on as "/name".
        heads.push_back(global ? first : "/" + first.substr(2));
        left = rest;
    } else if (EqualNoCase(first, "/readk")) {
        heads.push_back(first);
        left = rest;
        // Up to two variables stay as names; the second is tried only after a first was found.
        if (takePercentWord(left))
            takePercentWord(left);
    } else if (EqualNoCase(first, "/set") || EqualNoCase(first, "/readl") || EqualNoCase(first, "/unset")) {
        heads.push_back(first);
        left = rest;
        // In "/set %a %b" the word "%a" stays a name, while "%b" is left for the expansion and
        // becomes its value.
        takePercentWord(left);
    } else if (first.size() > 1 && (first[0] == '%' || first[0] == '@')) {
        heads.push_back(first);
        // "%a=5" is split at the "=", which must be put back as a head. "%a = 5" is split at the
        // blank, so there the "=" is still in rest.
        if (delimiter == "=")
            heads.push_back("=");
        left = rest;
    }

    std::string expanded;
    CRawTokens raw;
    CTokenValues values;
    std::vector<bool> fromValue;
    int status = ExpandTokens(CSplicedText::Script(left), expanded, raw, values, &fromValue);
    if (status == SCRIPT_ERROR) {
        expanded = left;
        status = SCRIPT_OK;
    }
    if (status != SCRIPT_OK)
        return status;
    expanded = TrimScriptText(expanded);
    if (heads.empty()) {
        // The flags follow only if the tokens were taken, so that the two lists stay in step.
        if (m_args.SetTokens(raw, values))
            m_tokenFromValue = std::move(fromValue);
        SetStatement(expanded);
        return SCRIPT_OK;
    }
    // Each head word and a blank come first, then the expanded tokens.
    CRawTokens headRaw;
    std::string statementText;
    for (const std::string& head : heads) {
        headRaw.push_back(head);
        headRaw.push_back(" ");
        statementText += head;
        statementText += ' ';
    }
    const CTokenValues headValues(headRaw.begin(), headRaw.end());
    m_args.SetTokens(headRaw, headValues);
    // For "/set %a" there are four head entries, the two words each with a blank, and none came
    // from a value.
    m_tokenFromValue.assign(headRaw.size(), false);
    if (m_args.SetTokens(raw, values))
        m_tokenFromValue.insert(m_tokenFromValue.end(), fromValue.begin(), fromValue.end());
    SetStatement(statementText + expanded);
    return SCRIPT_OK;
}

int CCommandContext::ExpandArguments(const std::string& text, std::string& expanded, CRawTokens& raw,
                                     CTokenValues& values)
{
    return ExpandTokens(CSplicedText::Script(text), expanded, raw, values, nullptr);
}

int CCommandContext::ExpandTokens(const CSplicedText& input, std::string& expanded, CRawTokens& raw,
                                  CTokenValues& values, std::vector<bool>* fromValue)
{
    expanded.clear();
    raw.clear();
    values.clear();
    if (fromValue)
        fromValue->clear();
    if (input.Size() == 0)
        return SCRIPT_OK;

    const CSplicedText* text = &input;
    CSplicedText replaced, rewritten;
    // Brackets are replaced before the text is cut into tokens, so that a subscript in a variable
    // becomes part of the token around it. The spliced text remembers which bytes came from a
    // value.
    if (FindChar(text->Text(), '[') != std::string::npos) {
        const CVariableLookup lookup = [this](const std::string& name, std::string& value) {
            return m_pDocument && m_pDocument->GetVarTable().GetVariable(name, m_strServiceName, value);
        };
        if (ReplaceBracketVariables(*text, lookup, replaced))
            text = &replaced;
    }
    // Comes after the brackets and works on their result.
    if (text->Text().find("$?") != std::string::npos) {
        ::RewriteAskShortcut(*text, rewritten);
        text = &rewritten;
    }

    CScriptTokenList tokens;
    if (text->HasValue()) {
        CScriptLexer lexer;
        lexer.SetText(*text);
        lexer.Tokenize(tokens);
    } else {
        TokenizeScript(text->Text(), tokens);
    }
    raw.reserve(tokens.size());
    values.reserve(tokens.size());

    bool join = false;
    auto append = [&](std::string&& token, std::string&& value, bool literal) {
        // The comparison has to come before the two moves below, which leave both strings without
        // their text.
        if (fromValue)
            fromValue->push_back(literal || value != token);
        raw.push_back(std::move(token));
        values.push_back(std::move(value));
        join = false;
    };
    for (CScriptToken& t : tokens) {
        const std::string& s = t.text;
        if (t.bLiteral) {
            // Bytes of a value already expanded: never read as a form again.
            if (join && s == " ")
                continue;
            std::string value = s;
            append(std::move(t.text), std::move(value), true);
            continue;
        }
        std::string value;
        bool found = false;
        if (t.kind == EScriptToken::Object) {
            found = m_pDocument && EvalComToken(s, value) == 1;
        } else if (s[0] == '@') {
            found = m_pDocument && EvalArrayToken(s, value) == 1;
        } else if (s[0] == '%') {
            found = m_pDocument && m_pDocument->GetVarTable().GetVariable(s, m_strServiceName, value);
        } else if (s[0] == '$' && s.size() > 1) {
            if (s[1] >= '0' && s[1] <= '9' && m_pFunction) {
                const int d = s[1] - '0';
                // "$1" is args[0]. "$0" and a number past the last argument are not found, so they
                // stay as written.
                if (d >= 1 && static_cast<std::size_t>(d) <= m_pFunction->args.size()) {
                    value = m_pFunction->args[static_cast<std::size_t>(d - 1)];
                    found = true;
                }
            } else if (m_pDocument && m_pDocument->GetVarTable().GetVariable(s, std::string(), value)) {
                found = true;
            } else if (s == "$+") {
                // Joins its neighbours: "a $+ b" gives "ab". The blanks before it are taken back
                // here and those after it are skipped while join is set. A variable whose value is
                // one blank survives, since its raw form is the name.
                while (!raw.empty() && raw.back() == " " && values.back() == " ") {
                    raw.pop_back();
                    values.pop_back();
                    if (fromValue)
                        fromValue->pop_back();
                }
                join = true;
                continue;
            } else {
                const int r = EvalFunction(s, value);
                // These stop the whole expansion: expanded stays empty, and the lists hold only
                // the tokens before this one. After any other failure the token stays as written.
                if (r == SCRIPT_LOOP_LIMIT || r == SCRIPT_HALT || r == SCRIPT_END)
                    return r;
                found = r == 1;
            }
        } else if (join && s == " ") {
            continue;
        }
        if (!found)
            value = s;
        append(std::move(t.text), std::move(value), false);
    }
    for (const std::string& v : values)
        expanded += v;
    return SCRIPT_OK;
}

int CCommandContext::EvalFunction(const std::string& token, std::string& value)
{
    return EvalDollarFunction(*this, token, value);
}

int CCommandContext::EvalComToken(const std::string&, std::string&)
{
    // 0 means not found, so ExpandTokens keeps an object token as written.
    return 0;
}

int CCommandContext::ExpandSubscripts(const std::string& text, std::string& out)
{
    // Set first, so out holds the unchanged text even when 0 is returned because no bracket could
    // be replaced.
    out = text;
    if (FindChar(text, '[') == std::string::npos)
        return 1;
    CSplicedText spliced;
    const CVariableLookup lookup = [this](const std::string& name, std::string& value) {
        return m_pDocument && m_pDocument->GetVarTable().GetVariable(name, m_strServiceName, value);
    };
    if (!ReplaceBracketVariables(CSplicedText::Script(text), lookup, spliced))
        return 0;
    out = spliced.Text();
    return 1;
}

int CCommandContext::EvalArrayToken(const std::string& token, std::string& value)
{
    value.clear();
    if (!IsArrayName(token) || !m_pDocument)
        return 0;
    std::string name;
    CRawTokens rawSubscripts;
    CTokenValues subscripts;
    if (SplitArraySubscript(token, name, rawSubscripts, subscripts) != SCRIPT_OK)
        return 0;
    // Without a subscript only the "@#" form has a value, the size of the array.
    if (subscripts.empty())
        return EvalArrayCount(token, value);
    if (subscripts.size() > 1)
        return 0;
    CStringList keys{subscripts.front()}, elements;
    if (!m_pDocument->GetArrayTable().GetValues(m_strServiceName, name, keys, elements)) {
        // A missing element yields the token's own text and counts as found.
        value = token;
        return 1;
    }
    if (elements.size() != 1)
        return 0;
    value = elements.front();
    return 1;
}

int CCommandContext::EvalArrayCount(const std::string& token, std::string& value)
{
    if (m_pDocument && MbFind(token, "@#") != std::string::npos && token.size() >= 2) {
        // "@#list" asks for the size of "@list": the first two bytes go and the "@" is put back.
        value = FormatScriptInteger(m_pDocument->GetArrayTable().GetSize(m_strServiceName, "@" + token.substr(2)));
        return 1;
    }
    value = token;
    return 1;
}

int CCommandContext::SplitArraySubscript(const std::string& text, std::string& name, CRawTokens& rawSubscripts,
                                         CTokenValues& subscripts)
{
    rawSubscripts.clear();
    subscripts.clear();
    name = text;
    if (!IsArrayName(text))
        return SCRIPT_ERROR;
    const std::size_t open = FindChar(text, '[');
    const std::size_t close = FindChar(text, ']');
    // Text without a complete subscript at its end is no error: the name is the whole text and the
    // lists are empty. That also holds for "@a[1]x".
    if (open == std::string::npos || (close != std::string::npos && close < open) || !EndsWithChar(text, ']'))
        return SCRIPT_OK;
    name = text.substr(0, open);
    std::string expanded;
    CRawTokens raw;
    CTokenValues values;
    // For "@a[1]" the bracket is at 2 and the size is 5, so one byte from position 3 is taken,
    // "1". It is expanded before the commas are split.
    const int status = ExpandTokens(CSplicedText::Script(text.substr(open + 1, text.size() - open - 2)), expanded,
                                    raw, values, nullptr);
    if (status != SCRIPT_OK)
        return SCRIPT_ERROR;
    CCommandArgs list;
    list.SetTokens(raw, values);
    return list.SplitCommaList(rawSubscripts, subscripts) == SCRIPT_OK ? SCRIPT_OK : SCRIPT_ERROR;
}

void CCommandContext::ReportError(int status)
{
    if (!m_pDocument || m_pDocument->GetScriptErrorSwitch() != 1)
        return;
    if (status == SCRIPT_LOOP_LIMIT) {
        m_pDocument->AddConsoleLine(FormatString(IDS_LOOP_LIMIT, {m_strServiceName}));
        return;
    }
    // An error outside a function has no name or line to show, so it is not reported.
    if (status != SCRIPT_ERROR || !m_pFunction)
        return;
    m_pDocument->AddConsoleLine("ERROR! in " + m_pFunction->name + "\r\n");
    m_pDocument->AddConsoleLine(kArrow + m_strLineText + "\r\n");
    // A full-width blank is easily taken for an ordinary one, but statements are split only at
    // blank, tab and "=". If the failed line holds one, a hint is added.
    if (MbFind(m_strLineText, kFullWidthBlank) != std::string::npos)
        m_pDocument->AddConsoleLine(LoadString(IDS_FULL_WIDTH_BLANK));
}
