#include "script/interp/commandcontext.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "irc/ircparse.h"
#include "platform/sjis.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "res/textformat.h"
#include "script/commands/controlflow.h"
#include "script/dollar/dollarfunctions.h"
#include "script/interp/exprevaluator.h"
#include "script/tables/scriptarraytable.h"
#include "script/scripthost.h"
#include "script/interp/scriptnumber.h"
#include "script/com/scriptobjectmap.h"
#include "script/interp/scripttext.h"
#include "script/tables/scriptvartable.h"
#include "settings/strutil.h"

namespace {

const char kFullWidthBlank[] = "\x81\x40";
const char kArrow[] = "\x81\xA8"; // the arrow before the failed line

// Runs of contexts on the user-interface thread, one inside another.
thread_local int g_nRunDepth = 0;

struct CRunDepth
{
    CRunDepth() { ++g_nRunDepth; }
    ~CRunDepth() { --g_nRunDepth; }
};

// Forms of this thread being evaluated one inside another's text, whichever context reads them:
// the stack they take is the thread's.
thread_local int g_nFormDepth = 0;

struct CFormDepth
{
    CFormDepth() { ++g_nFormDepth; }
    ~CFormDepth() { --g_nFormDepth; }
};

} // namespace

namespace {

// The token lists of contexts that ended, for the next ones: a loop starts a context for each
// element, and each would otherwise allocate its lists anew.
struct CTokenBuffers
{
    CRawTokens raw;
    CTokenValues values;
    std::vector<bool> fromValue;
};
constexpr std::size_t kMaxSpareBuffers = 8;
thread_local bool g_bSpareBuffersGone = false; // trivially destroyed: readable to the very end

struct CSpareBuffers
{
    std::vector<CTokenBuffers> items;
    ~CSpareBuffers() { g_bSpareBuffersGone = true; }
};
thread_local CSpareBuffers g_spareBuffers;

} // namespace

namespace {

// The contexts alive on this thread, so that a host that goes can leave the lines running in it
// without a document.
thread_local bool g_bContextListGone = false; // trivially destroyed: readable to the very end

struct CContextList
{
    std::vector<CCommandContext*> items;
    ~CContextList() { g_bContextListGone = true; }
};
thread_local CContextList g_contexts;

} // namespace

CScriptHost::~CScriptHost()
{
    if (g_bContextListGone)
        return;
    for (CCommandContext* context : g_contexts.items)
        if (context->m_pDocument == this)
            context->LoseHost();
}

CCommandContext::CCommandContext()
{
    if (!g_bContextListGone)
        g_contexts.items.push_back(this);
}

CCommandContext::~CCommandContext()
{
    if (!g_bContextListGone) {
        auto& items = g_contexts.items;
        const auto it = std::find(items.rbegin(), items.rend(), this);
        if (it != items.rend())
            items.erase(std::next(it).base());
    }
    CRawTokens& raw = m_args.EditRawTokens();
    if (g_bSpareBuffersGone || raw.capacity() == 0 || g_spareBuffers.items.size() >= kMaxSpareBuffers)
        return;
    CTokenValues& values = m_args.EditValues();
    raw.clear();
    values.clear();
    m_tokenFromValue.clear();
    g_spareBuffers.items.push_back({std::move(raw), std::move(values), std::move(m_tokenFromValue)});
}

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
    m_bNestedTooDeep = false;
    m_objectMapLife = CLifeRef();
    m_bHostGone = false;
    if (!m_pDocument)
        return;

    // The object map of the service; a line of the global script names its service in "/svc.fn".
    std::string key = service;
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
    m_pObjectMap = map.get();
    m_objectMapLife = map->Life();
}

void CCommandContext::LoseHost()
{
    m_pDocument = nullptr;
    m_pObjectMap = nullptr;
    m_objectMapLife = CLifeRef();
    m_pTextControl = nullptr;
    m_bHostGone = true;
}

bool CCommandContext::CheckAfterLoop()
{
    if (m_pObjectMap && !m_objectMapLife.IsAlive())
        m_pObjectMap = nullptr;
    return !m_bHostGone;
}

void CCommandContext::PrepareForView(const std::string& statement, const std::string& channel,
                                     CStringArray* topArgs, const std::string& service, CScriptHost* document,
                                     void* textControl, int kind)
{
    Prepare(statement, channel, topArgs, service, document);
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
    const std::string* text = m_pFunction ? m_pFunction->FindLine(line) : nullptr;
    if (!text)
        return false;
    m_nLineNumber = line;
    m_strLineText = *text;
    SetStatement(*text);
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
        if (!caller)
            return false;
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
        // No function runs yet to name, so the line is named, and only while errors are shown.
        if (m_pDocument && m_pDocument->GetScriptErrorSwitch() == 1)
            m_pDocument->AddConsoleLine("ERROR! in " + TrimScriptText(m_strStatement) + "\r\n");
        return SCRIPT_ERROR;
    }
    const CRunDepth depth;
    // Dialogs and waits of the run end as soon as its document goes.
    CLoopScope scope;
    if (m_pDocument)
        scope.Watch(kLoopDocument, m_pDocument->HostLife());
    for (;;) {
        bool ran = false;
        int status = PreprocessStatement(true, ran);
        // A document that went meanwhile leaves nothing to run in or to report to.
        if (!CheckAfterLoop()) {
            result = SCRIPT_ERROR;
            break;
        }
        if (status == SCRIPT_END)
            break;
        if (status == SCRIPT_OK && !ran)
            status = RunStatement();
        if (!CheckAfterLoop()) {
            result = SCRIPT_ERROR;
            break;
        }
        if (m_bNestedTooDeep)
            status = SCRIPT_ERROR; // whatever the statement made of its cut-short expansion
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
        if (m_nNoAdvance == 1) {
            m_nNoAdvance = 0;
            continue;
        }
        if (!m_pFunction)
            break;
        if (InstallLine(m_nLineNumber + 1))
            continue;
        if (!ResumeCaller())
            break;
    }
    m_pFunction.reset();
    m_pForm = nullptr;
    m_pFormFunction = nullptr;
    m_pOwnForm.reset();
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

// What PreprocessLine makes of a statement's text before anything in it is expanded. It depends
// on the text alone: which functions exist is asked each time it runs.
struct CStatementForm final : CScriptLineForm
{
    bool bSkip = false; // empty or a comment
    bool bIf = false;
    bool bIfUnclosed = false;
    // "/name" without a dot: the service's or the global function when one exists by then.
    bool bFunctionWord = false;
    // "/.name": the global function, or else the service's own.
    bool bGlobalWord = false;
    std::string first; // the first word
    std::string rest;  // the text after it
    // The head words and the text after them when the statement calls no function.
    std::vector<std::string> heads;
    std::string left;
    std::string condition, after; // of an /if
    // The tokens of rest, left and condition, when the texts need no rewriting as they run
    // (they hold no "[" for bracketed variables).
    bool bTokens = false;
    CScriptTokenList restTokens, leftTokens, conditionTokens;
    // The structure of the statement's /if condition or assignment.
    CExprProgram expression;
    // The interpreter's own statement that the dispatcher would find for this text whatever
    // its values are: an /if, or an assignment to a variable.
    enum class EDirect { None, If, Assign } direct = EDirect::None;
    // "%v = %v $+ word" (or "$+ %w"): the expression of such a line never parses, so the
    // variable takes its value and the word joined and trimmed, which can grow it in place.
    bool bAppend = false;
    std::string appendWord; // a %variable is read as expansion reads it
};

namespace {

void BuildStatementForm(const std::string& text, CStatementForm& form)
{
    const std::string statement = TrimScriptText(text);
    if (statement.empty() || statement[0] == ';') {
        form.bSkip = true;
        return;
    }
    std::string first, delimiter, rest;
    SplitAtFirstOf(statement, " \t=", first, delimiter, rest);
    first = TrimScriptText(first);
    rest = TrimScriptText(rest);

    if (EqualNoCase(first, "/if")) {
        form.bIf = true;
        form.bIfUnclosed = !SplitIfCondition(statement, form.condition, form.after);
    } else {
        // Words that stay as written: a called function's name, the variable a statement sets.
        std::vector<std::string>& heads = form.heads;
        std::string left = statement;
        auto takePercentWord = [&](const std::string& from) {
            std::string word, blank, after;
            SplitAtFirstOf(from, " \t", word, blank, after);
            word = TrimScriptText(word);
            if (word.size() > 1 && word[0] == '%') {
                heads.push_back(word);
                left = TrimScriptText(after);
                return true;
            }
            return false;
        };
        const bool slashWord = first.size() > 1 && first[0] == '/';
        if (slashWord && FindChar(first, '.') == std::string::npos)
            form.bFunctionWord = true;
        if (first.size() > 2 && first[0] == '/' && first[1] == '.') {
            form.bGlobalWord = true;
        } else if (EqualNoCase(first, "/readk")) {
            heads.push_back(first);
            left = rest;
            if (takePercentWord(left))
                takePercentWord(left);
        } else if (EqualNoCase(first, "/set") || EqualNoCase(first, "/readl") || EqualNoCase(first, "/unset")) {
            heads.push_back(first);
            left = rest;
            takePercentWord(left);
        } else if (first.size() > 1 && (first[0] == '%' || first[0] == '@')) {
            heads.push_back(first);
            if (delimiter == "=")
                heads.push_back("=");
            left = rest;
        }
        form.left = std::move(left);
    }
    form.first = std::move(first);
    form.rest = std::move(rest);
}

// Marks "%v = %v $+ word": the head word "%v" (and "=" when it followed without a blank),
// then the tokens "=" and blanks unless "=" was a head word, %v, blanks, $+, blanks and one
// word. Expanded, that leaves the raw tokens "%v = %v" and the word: two operands in a row, an
// expression that never parses whatever the values are, so the assignment stores the values
// after "=" joined and trimmed. The dispatcher sees an assignment as long as that raw text
// holds no "else".
void FindAppendForm(CStatementForm& form)
{
    const CScriptTokenList& t = form.leftTokens;
    const std::vector<std::string>& heads = form.heads;
    if (heads.empty() || heads.size() > 2 || heads[0].size() < 2 || heads[0][0] != '%')
        return;
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < t.size() && IsTokenChar(t[i].text, ' '))
            ++i;
    };
    if (heads.size() == 2) {
        if (heads[1] != "=")
            return;
    } else {
        if (t.empty() || !IsTokenChar(t[0].text, '='))
            return;
        ++i;
        skipBlanks();
    }
    if (i >= t.size() || t[i].kind != EScriptToken::Word || t[i].text != heads[0])
        return;
    ++i;
    skipBlanks();
    if (i >= t.size() || t[i].kind != EScriptToken::Dollar || t[i].text != "$+")
        return;
    ++i;
    skipBlanks();
    if (i + 1 != t.size() || t[i].kind != EScriptToken::Word || t[i].bLiteral)
        return;
    const std::string raw = SjisToLowerAscii(heads[0] + " = " + heads[0] + t[i].text);
    if (MbFind(raw, "else") != std::string::npos)
        return;
    form.bAppend = true;
    form.appendWord = t[i].text;
}

// Script text with its "$?" shortcuts rewritten, cut into tokens.
void CutRewrittenTokens(const CSplicedText& text, CScriptTokenList& tokens)
{
    const CSplicedText* source = &text;
    CSplicedText rewritten;
    if (text.Text().find("$?") != std::string::npos) {
        ::RewriteAskShortcut(text, rewritten);
        source = &rewritten;
    }
    if (source->HasValue()) {
        CScriptLexer lexer;
        lexer.SetText(*source);
        lexer.Tokenize(tokens);
    } else {
        TokenizeScript(source->Text(), tokens);
    }
}

void CutFormTokens(CStatementForm& form, const std::string& statement)
{
    if (form.bSkip || form.bIfUnclosed)
        return;
    for (const std::string* text : {&form.rest, &form.left, &form.condition})
        if (text->find('[') != std::string::npos)
            return;
    CutRewrittenTokens(CSplicedText::Script(form.rest), form.restTokens);
    CutRewrittenTokens(CSplicedText::Script(form.left), form.leftTokens);
    CutRewrittenTokens(CSplicedText::Script(form.condition), form.conditionTokens);
    form.bTokens = true;

    if (form.bIf) {
        form.direct = CStatementForm::EDirect::If;
        return;
    }
    FindAppendForm(form);
    // The dispatcher reads "%x ... = ..." as an assignment unless its raw text holds "else";
    // the raw text is the statement's own unless "$+" takes tokens out of it.
    const std::string lowered = SjisToLowerAscii(statement);
    if (form.first.size() > 1 && form.first[0] == '%' && statement.find('=') != std::string::npos &&
        lowered.find("else") == std::string::npos && statement.find("$+") == std::string::npos)
        form.direct = CStatementForm::EDirect::Assign;
}

// Forms of lines that are no function's: event lines and the loops' calls run again and again.
// Short texts are kept in a bounded cache of this thread; a full cache starts again.
std::shared_ptr<CStatementForm> SharedStatementForm(const std::string& text)
{
    constexpr std::size_t kMaxCachedText = 512;
    constexpr std::size_t kMaxCachedForms = 1024;
    auto build = [&] {
        auto form = std::make_shared<CStatementForm>();
        BuildStatementForm(text, *form);
        CutFormTokens(*form, text);
        return form;
    };
    if (text.size() > kMaxCachedText)
        return build();
    thread_local std::unordered_map<std::string, std::shared_ptr<CStatementForm>> cache;
    auto found = cache.find(text);
    if (found == cache.end()) {
        if (cache.size() >= kMaxCachedForms)
            cache.clear();
        found = cache.emplace(text, build()).first;
    }
    return found->second;
}

} // namespace

const CStatementForm* CCommandContext::FindStatementForm()
{
    m_pFormFunction = m_pFunction.get();
    if (m_pFunction && m_pFunction->FindLine(m_nLineNumber)) {
        // Only the interpreter keeps forms with a function's lines.
        if (CScriptLineForm* kept = m_pFunction->FindLineForm(m_nLineNumber, m_strStatement))
            return m_pForm = static_cast<CStatementForm*>(kept);
        std::unique_ptr<CScriptLineForm> built = std::make_unique<CStatementForm>();
        auto* made = static_cast<CStatementForm*>(built.get());
        BuildStatementForm(m_strStatement, *made);
        CutFormTokens(*made, m_strStatement);
        if (m_pFunction->KeepLineForm(m_nLineNumber, m_strStatement, built))
            return m_pForm = made;
        m_pOwnForm.reset(static_cast<CStatementForm*>(built.release()));
    } else {
        m_pOwnForm = SharedStatementForm(m_strStatement);
    }
    return m_pForm = m_pOwnForm.get();
}

CExprProgram* CCommandContext::StatementExpression()
{
    return m_pForm && m_pFormFunction == m_pFunction.get() ? &m_pForm->expression : nullptr;
}

int CCommandContext::PreprocessLine()
{
    bool ran = false;
    return PreprocessStatement(false, ran);
}

bool CCommandContext::AppendInPlace(const CStatementForm& form)
{
    if (!m_pDocument)
        return false;
    CScriptVarTable& vars = m_pDocument->GetVarTable();
    // Only where expansion reads the very variable the assignment writes (not the global one a
    // service's name falls back to), and where "$+" joins rather than names a variable.
    std::string* value = vars.FindStoredValue(form.heads[0], m_strServiceName);
    if (!value || vars.FindStoredValue("$+", std::string()))
        return false;
    if (form.appendWord[0] == '%') {
        std::string word;
        if (!vars.GetVariable(form.appendWord, m_strServiceName, word))
            word = form.appendWord;
        value->append(word);
    } else {
        value->append(form.appendWord);
    }
    TrimScriptTextInPlace(*value);
    m_strToken = form.heads[0];
    m_pTopArgs = nullptr; // as SetStatement
    return true;
}

int CCommandContext::PreprocessStatement(bool mayRun, bool& ran)
{
    m_args.Reset();
    m_tokenFromValue.clear();
    m_pCalledFunction.reset();
    const CStatementForm& form = *FindStatementForm();
    if (form.bSkip)
        return SCRIPT_OK;
    if (mayRun && form.bAppend && AppendInPlace(form)) {
        ran = true;
        return SCRIPT_OK;
    }

    CRawTokens& raw = m_args.EditRawTokens();
    CTokenValues& values = m_args.EditValues();
    // A statement is a few tokens: one allocation for the context's life, not one each growth.
    constexpr std::size_t kTokens = 16;
    if (raw.capacity() == 0 && !g_bSpareBuffersGone && !g_spareBuffers.items.empty()) {
        CTokenBuffers& spare = g_spareBuffers.items.back();
        raw.swap(spare.raw);
        values.swap(spare.values);
        m_tokenFromValue.swap(spare.fromValue);
        g_spareBuffers.items.pop_back();
    }
    raw.reserve(kTokens);
    values.reserve(kTokens);
    m_tokenFromValue.reserve(kTokens);
    auto pushHead = [&](const std::string& head) {
        raw.emplace_back(head);
        raw.emplace_back(1, ' ');
        values.emplace_back(head);
        values.emplace_back(1, ' ');
        m_tokenFromValue.push_back(false);
        m_tokenFromValue.push_back(false);
    };
    auto fail = [&](int status) {
        m_args.Reset();
        m_tokenFromValue.clear();
        return status;
    };

    if (form.bIf) {
        if (form.bIfUnclosed)
            return SCRIPT_ERROR;
        pushHead("/if");
        const int status = ExpandFormText(form.bTokens ? &form.conditionTokens : nullptr, form.condition, 2);
        if (status != SCRIPT_OK)
            return fail(status);
        raw.push_back(form.after);
        values.push_back(form.after);
        m_tokenFromValue.push_back(false);
        return SCRIPT_OK;
    }

    // A called function's name stays as written; which function is called is asked now.
    const std::string* left = &form.left;
    const CScriptTokenList* leftTokens = form.bTokens ? &form.leftTokens : nullptr;
    std::string calledHead;
    if (form.bFunctionWord && m_pDocument) {
        ScriptFunctionPtr found;
        CScriptFunctionTable& functions = m_pDocument->GetFunctionTable();
        if (functions.FindFunction(form.first, m_strServiceName, found))
            calledHead.append("/").append(m_strServiceName).append(".").append(form.first, 1);
        else if (functions.FindFunction("/." + form.first.substr(1), m_strServiceName, found))
            calledHead = "/." + form.first.substr(1);
        if (!calledHead.empty() && form.rest.empty()) {
            m_pCalledFunction = std::move(found);
            m_strCalledHead = calledHead;
        }
    } else if (form.bGlobalWord) {
        // "/.name" is the global function; kept so, since "/name" would mean the service's own.
        ScriptFunctionPtr found;
        const bool global = m_pDocument && m_pDocument->GetFunctionTable().FindFunction(form.first, m_strServiceName, found);
        calledHead = global ? form.first : "/" + form.first.substr(2);
    }
    std::string& text = m_strExpanded;
    text.clear();
    if (!calledHead.empty()) {
        left = &form.rest;
        leftTokens = form.bTokens ? &form.restTokens : nullptr;
        pushHead(calledHead);
        text += calledHead;
        text += ' ';
    } else {
        for (const std::string& head : form.heads) {
            pushHead(head);
            text += head;
            text += ' ';
        }
    }

    const std::size_t floor = raw.size();
    int status = ExpandFormText(leftTokens, *left, floor);
    if (status == SCRIPT_ERROR && !m_bNestedTooDeep) {
        text += TrimScriptView(*left);
        status = SCRIPT_OK;
    } else if (status == SCRIPT_OK) {
        // The expanded tokens joined, without the blanks at either end.
        const std::size_t mark = text.size();
        for (std::size_t i = floor; i < values.size(); ++i)
            text += values[i];
        TrimScriptTextInPlace(text, mark);
    }
    if (status != SCRIPT_OK)
        return fail(status);
    m_strStatement.swap(text);
    m_pTopArgs = nullptr; // as SetStatement: only the caller's own line reads $0, $1 ...
    return SCRIPT_OK;
}

int CCommandContext::RunStatement()
{
    // The interpreter's own statements go to their handlers, as the dispatcher would send them.
    CStringArray none;
    if (m_pForm && m_pForm->direct == CStatementForm::EDirect::If)
        return CmdIf(none);
    if (m_pForm && m_pForm->direct == CStatementForm::EDirect::Assign)
        return m_strStatement.find('=') != std::string::npos ? CmdAssign(none) : SCRIPT_OK;
    return ExecuteStatement();
}

int CCommandContext::ExpandFormText(const CScriptTokenList* tokens, const std::string& text, std::size_t floor)
{
    CRawTokens& raw = m_args.EditRawTokens();
    CTokenValues& values = m_args.EditValues();
    if (tokens)
        return ExpandTokenList(*tokens, raw, values, &m_tokenFromValue, floor);
    if (text.empty())
        return SCRIPT_OK;
    CScriptTokenList cut;
    CutTokens(CSplicedText::Script(text), cut);
    return ExpandTokenList(cut, raw, values, &m_tokenFromValue, floor);
}

int CCommandContext::ExpandArguments(const std::string& text, std::string& expanded, CRawTokens& raw,
                                     CTokenValues& values)
{
    return ExpandWatched(text, &expanded, raw, values);
}

int CCommandContext::ExpandArgumentTokens(const std::string& text, CRawTokens& raw, CTokenValues& values)
{
    return ExpandWatched(text, nullptr, raw, values);
}

int CCommandContext::ExpandWatched(const std::string& text, std::string* expanded, CRawTokens& raw,
                                   CTokenValues& values)
{
    CLoopScope scope;
    if (m_pDocument)
        scope.Watch(kLoopDocument, m_pDocument->HostLife());
    const int status = ExpandTokens(CSplicedText::Script(text), expanded, raw, values, nullptr);
    return CheckAfterLoop() ? status : SCRIPT_ERROR;
}

int CCommandContext::ExpandTokens(const CSplicedText& input, std::string* expanded, CRawTokens& raw,
                                  CTokenValues& values, std::vector<bool>* fromValue)
{
    if (expanded)
        expanded->clear();
    raw.clear();
    values.clear();
    if (fromValue)
        fromValue->clear();
    if (input.Size() == 0)
        return SCRIPT_OK;
    CScriptTokenList tokens;
    CutTokens(input, tokens);
    raw.reserve(tokens.size());
    values.reserve(tokens.size());
    const int status = ExpandTokenList(tokens, raw, values, fromValue, 0);
    if (status != SCRIPT_OK)
        return status;
    if (expanded)
        for (const std::string& v : values)
            *expanded += v;
    return SCRIPT_OK;
}

void CCommandContext::CutTokens(const CSplicedText& input, CScriptTokenList& tokens)
{
    const CSplicedText* text = &input;
    CSplicedText replaced;
    if (FindChar(text->Text(), '[') != std::string::npos) {
        const CVariableLookup lookup = [this](const std::string& name, std::string& value) {
            return m_pDocument && m_pDocument->GetVarTable().GetVariable(name, m_strServiceName, value);
        };
        if (ReplaceBracketVariables(*text, lookup, replaced))
            text = &replaced;
    }
    CutRewrittenTokens(*text, tokens);
}

int CCommandContext::ExpandTokenList(const CScriptTokenList& tokens, CRawTokens& raw, CTokenValues& values,
                                     std::vector<bool>* fromValue, std::size_t floor)
{
    bool join = false;
    auto append = [&](const std::string& token, std::string&& value, bool literal) {
        if (fromValue)
            fromValue->push_back(literal || value != token);
        raw.push_back(token);
        values.push_back(std::move(value));
        join = false;
    };
    std::string value;
    for (const CScriptToken& t : tokens) {
        const std::string& s = t.text;
        if (t.bLiteral) {
            // Bytes of a value already expanded: never read as a form again.
            if (join && IsTokenChar(s, ' '))
                continue;
            append(s, std::string(s), true);
            continue;
        }
        value.clear();
        bool found = false;
        if (t.kind == EScriptToken::Object) {
            found = m_pDocument && EvalNested(&CCommandContext::EvalComToken, s, value) == 1;
            if (!CheckAfterLoop())
                return SCRIPT_ERROR;
        } else if (s[0] == '@') {
            found = m_pDocument && EvalNested(&CCommandContext::EvalArrayToken, s, value) == 1;
            if (!CheckAfterLoop())
                return SCRIPT_ERROR;
        } else if (s[0] == '%') {
            found = m_pDocument && m_pDocument->GetVarTable().GetVariable(s, m_strServiceName, value);
        } else if (s[0] == '$' && s.size() > 1) {
            if (s[1] >= '0' && s[1] <= '9' && m_pFunction) {
                const int d = s[1] - '0';
                if (d >= 1 && static_cast<std::size_t>(d) <= m_pFunction->args.size()) {
                    value = m_pFunction->args[static_cast<std::size_t>(d - 1)];
                    found = true;
                }
            } else if (m_pDocument && m_pDocument->GetVarTable().GetVariable(s, std::string(), value)) {
                found = true;
            } else if (s == "$+") {
                while (raw.size() > floor && IsTokenChar(raw.back(), ' ') && IsTokenChar(values.back(), ' ')) {
                    raw.pop_back();
                    values.pop_back();
                    if (fromValue)
                        fromValue->pop_back();
                }
                join = true;
                continue;
            } else {
                const int r = EvalNested(&CCommandContext::EvalFunction, s, value);
                // A function may have shown a dialog or waited: the rest is not expanded for a
                // document that went meanwhile.
                if (!CheckAfterLoop())
                    return SCRIPT_ERROR;
                if (r == SCRIPT_LOOP_LIMIT || r == SCRIPT_HALT || r == SCRIPT_END)
                    return r;
                found = r == 1;
            }
        } else if (join && IsTokenChar(s, ' ')) {
            continue;
        }
        // Every level between the bound and this line gives up, whatever its form made of it.
        if (m_bNestedTooDeep)
            return SCRIPT_ERROR;
        if (!found) {
            // The token stands for itself.
            if (fromValue)
                fromValue->push_back(false);
            raw.push_back(s);
            values.push_back(s);
            join = false;
            continue;
        }
        append(s, std::move(value), false);
    }
    return SCRIPT_OK;
}

int CCommandContext::EvalNested(int (CCommandContext::*eval)(const std::string&, std::string&),
                                const std::string& token, std::string& value)
{
    if (g_nFormDepth >= kMaxCallDepth) {
        m_bNestedTooDeep = true;
        return 0;
    }
    const CFormDepth depth;
    return (this->*eval)(token, value);
}

int CCommandContext::EvalFunction(const std::string& token, std::string& value)
{
    return EvalDollarFunction(*this, token, value);
}

int CCommandContext::ExpandSubscripts(const std::string& text, std::string& out)
{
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
    if (subscripts.empty())
        return EvalArrayCount(token, value);
    if (subscripts.size() > 1)
        return 0;
    CStringList keys{subscripts.front()}, elements;
    if (!m_pDocument->GetArrayTable().GetValues(m_strServiceName, name, keys, elements)) {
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
    if (open == std::string::npos || (close != std::string::npos && close < open) || !EndsWithChar(text, ']'))
        return SCRIPT_OK;
    name = text.substr(0, open);
    CRawTokens raw;
    CTokenValues values;
    const int status = ExpandTokens(CSplicedText::Script(text.substr(open + 1, text.size() - open - 2)), nullptr,
                                    raw, values, nullptr);
    if (status != SCRIPT_OK)
        return SCRIPT_ERROR;
    CCommandArgs list;
    list.TakeTokens(std::move(raw), std::move(values));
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
    if (status != SCRIPT_ERROR || !m_pFunction)
        return;
    m_pDocument->AddConsoleLine("ERROR! in " + m_pFunction->name + "\r\n");
    m_pDocument->AddConsoleLine(kArrow + m_strLineText + "\r\n");
    if (MbFind(m_strLineText, kFullWidthBlank) != std::string::npos)
        m_pDocument->AddConsoleLine(LoadString(IDS_FULL_WIDTH_BLANK));
}
