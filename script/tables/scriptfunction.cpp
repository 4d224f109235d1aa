/*
 * Turns script function definitions into functions whose lines are read by number, finds them by
 * the name a caller uses, and keeps the return points of nested calls. ParseFunctionBlock builds a
 * lower-case key from header and service; FindFunction and RemoveFunction must form keys the same
 * way, or stored functions are no longer found. A function's lines do not change after
 * construction, so the labels, statement forms and /if blocks remembered beside them stay valid as
 * long as it lives.
 */
#include "script/tables/scriptfunction.h"

#include <algorithm>

#include "platform/sjis.h"
#include "script/scriptfile.h"
#include "script/interp/scripttext.h"

namespace {

// The body's lines as GetLine serves them: the trimmed body cut at every CR, each piece
// trimmed (which takes the LF of the line end off).
std::vector<std::string> CutLines(const std::string& body)
{
    std::vector<std::string> lines;
    // Trimming first keeps the last CR LF from giving an extra empty line: "a\r\nb\r\n" becomes
    // "a\r\nb" and is cut into "a" and "\nb", which trims to "b". An empty body still reaches
    // push_back once.
    const std::string text = TrimScriptText(body);
    std::size_t start = 0;
    for (;;) {
        const std::size_t cr = text.find('\r', start);
        lines.push_back(TrimScriptText(text.substr(start, cr == std::string::npos ? std::string::npos : cr - start)));
        if (cr == std::string::npos)
            return lines;
        start = cr + 1;
    }
}

// The function body of a definition: its lines trimmed, empty ones dropped, each ending in CR LF.
std::string FunctionBody(const std::string& text)
{
    std::string body;
    for (const std::string& line : SplitTrimmedLines(text))
        body += line + "\r\n";
    return body;
}

std::string RightTrim(std::string_view text)
{
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

} // namespace

// m_notes takes its size from m_lines, so m_lines must stay declared before it in the class:
// members are initialised in declaration order.
CScriptFunction::CScriptFunction(const std::string& key, const std::string& bodyText, const std::string& serviceName)
    : name(key), body(bodyText), service(serviceName), m_lines(CutLines(bodyText)), m_notes(m_lines.size())
{
}

BOOL CScriptFunction::GetLine(int n, std::string& line) const
{
    const std::string* text = FindLine(n);
    if (!text)
        return FALSE;
    line = *text;
    return TRUE;
}

const std::string* CScriptFunction::FindLine(int n) const
{
    if (n < 1 || n > GetLineCount())
        return nullptr;
    return &m_lines[static_cast<std::size_t>(n - 1)];
}

CScriptLineForm* CScriptFunction::FindLineForm(int n, const std::string& statement) const
{
    if (n < 1 || n > GetLineCount())
        return nullptr;
    for (const auto& [text, form] : m_notes[static_cast<std::size_t>(n - 1)].forms)
        if (text == statement)
            return form.get();
    return nullptr;
}

CScriptLineForm* CScriptFunction::KeepLineForm(int n, const std::string& statement,
                                               std::unique_ptr<CScriptLineForm>& form)
{
    // The line, the rest of an /if on it and of an /if in that: more would be texts made at run
    // time, which must not make the function grow without end.
    constexpr std::size_t kMaxFormsPerLine = 4;
    if (n < 1 || n > GetLineCount() || !form)
        return nullptr;
    auto& forms = m_notes[static_cast<std::size_t>(n - 1)].forms;
    if (forms.size() >= kMaxFormsPerLine)
        return nullptr;
    // The form is moved only after the checks, so on null the caller still owns it. Later growth
    // of the vector moves the unique_ptrs, not the forms, so the returned pointer stays good.
    forms.emplace_back(statement, std::move(form));
    return forms.back().second.get();
}

CIfBlocks* CScriptFunction::FindIfBlocks(int n, bool withRest)
{
    if (n < 1 || n > GetLineCount())
        return nullptr;
    return &m_notes[static_cast<std::size_t>(n - 1)].ifBlocks[withRest ? 1 : 0];
}

BOOL CScriptFunction::Goto(const std::string& statement, std::string& labelLine, int currentLine, int& targetLine)
{
    const std::string trimmed = TrimScriptText(statement);
    const std::size_t wordEnd = trimmed.find_first_of(" \t");
    // "/goto Next" gives the label "Next" and the key ":next". Without a second word the key is
    // ":", which matches only a line that is a lone colon.
    const std::string label = wordEnd == std::string::npos ? std::string() : TrimScriptText(trimmed.substr(wordEnd));
    const std::string key = SjisToLowerAscii(":" + label);

    auto found = labelLines.find(key);
    if (found == labelLines.end()) {
        int line = 0;
        for (std::size_t i = 0; i < m_lines.size() && line == 0; ++i)
            if (EqualNoCase(m_lines[i], key))
                line = static_cast<int>(i) + 1;
        // A label not found leaves the outputs and the open blocks as they were.
        if (line == 0)
            return FALSE;
        labelText[key] = m_lines[static_cast<std::size_t>(line - 1)];
        found = labelLines.emplace(key, line).first;
    }
    targetLine = found->second;
    labelLine = labelText[key];
    PopBlocksInRange(currentLine, targetLine);
    return TRUE;
}

void CScriptFunction::PopBlocksInRange(int from, int to)
{
    // Runs from the last entry down, so a removal shifts only entries already looked at.
    for (int i = blocks.GetCount() - 1; i >= 0; --i) {
        const int line = static_cast<int>(blocks.GetAt(i));
        if (from <= line && line <= to)
            blocks.RemoveAt(i);
    }
}

BOOL CScriptFunctionTable::ParseFunctionBlock(const std::string& body, const std::string& serviceName)
{
    if (body.empty())
        return FALSE;
    const std::string service = SjisToLowerAscii(serviceName);
    for (const ScriptBlockSpan& span : ScanScriptBlocks(body, ScriptCommentEnd::Cr)) {
        const std::string name = SjisToLowerAscii(RightTrim(ScriptBlockHeader(body, span)));
        if (name.empty())
            continue;
        // Queued before the key is checked, so an "/init" whose key is taken still counts.
        if (name == "/init")
            m_initQueue.push_back(service);
        std::string key = name;
        if (!service.empty()) {
            // The dot parts service and name in the key, so a service's own names may not hold
            // one. With an empty service the name is the key, dot or not.
            if (name.find('.') != std::string::npos)
                continue;
            key = "/" + service + "." + name.substr(1);
        }
        if (m_functions.count(key) != 0)
            continue;
        const std::string text = FunctionBody(body.substr(span.open + 1, span.close - span.open - 1));
        m_functions.emplace(key, std::make_shared<CScriptFunction>(key, text, service));
    }
    return TRUE;
}

namespace {

bool HasUpperAscii(const std::string& text)
{
    // The second byte of a Shift_JIS character can lie in A to Z too; such a hit costs a copy and
    // no more.
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The text in lower case, copied only when it has upper-case letters.
const std::string& LowerAscii(const std::string& text, std::string& buffer)
{
    // The result refers to text or to buffer, so both must outlive it.
    if (!HasUpperAscii(text))
        return text;
    buffer = SjisToLowerAscii(text);
    return buffer;
}

} // namespace

BOOL CScriptFunctionTable::FindFunction(const std::string& calledName, const std::string& serviceName,
                                        ScriptFunctionPtr& function) const
{
    // Called for nearly every statement: no copies where the names are lower case already.
    std::string nameBuffer, serviceBuffer;
    const std::string& name = LowerAscii(calledName, nameBuffer);
    const std::string& service = LowerAscii(serviceName, serviceBuffer);
    const std::size_t dot = name.find('.');
    // Keeps its storage between calls, so a key allocates only when it outgrows the earlier ones.
    thread_local std::string keyBuffer;
    const std::string* key = &name;
    if (dot == std::string::npos) {
        if (!service.empty()) {
            if (name.size() < 2)
                return FALSE;
            // In service "svc", "/x" becomes "/svc.x". The size check comes first because copying
            // from index 1 of an empty name throws.
            keyBuffer.assign("/").append(service).append(".").append(name, 1);
            key = &keyBuffer;
        }
    } else if (dot == 1) {
        if (name.size() < 3)
            return FALSE;
        // "/.x" becomes "/x". With the dot further on, as in "/other.x", key stays at name itself.
        keyBuffer.assign("/").append(name, 2);
        key = &keyBuffer;
    }
    const auto it = m_functions.find(*key);
    if (it == m_functions.end())
        return FALSE;
    function = it->second;
    return TRUE;
}

BOOL CScriptFunctionTable::RemoveFunction(const std::string& bareName, const std::string& serviceName)
{
    const std::string name = SjisToLowerAscii(TrimScriptText(bareName));
    const std::string service = SjisToLowerAscii(serviceName);
    const std::string key = service.empty() ? "/" + name : "/" + service + "." + name;
    return m_functions.erase(key) != 0 ? TRUE : FALSE;
}

BOOL CScriptFunctionTable::HasService(const std::string& serviceName) const
{
    if (serviceName.empty())
        return FALSE;
    const std::string service = SjisToLowerAscii(serviceName);
    // Goes by the stored service, not the key: a global definition named "/svc.x" has an empty
    // service.
    for (const auto& [key, function] : m_functions)
        if (function->service == service)
            return TRUE;
    return FALSE;
}

BOOL CScriptFunctionTable::RemoveService(const std::string& serviceName)
{
    if (serviceName.empty())
        return FALSE;
    const std::string service = SjisToLowerAscii(serviceName);
    // Finding nothing to erase is still a success. Entries in m_initQueue stay.
    std::erase_if(m_functions, [&](const auto& entry) { return entry.second->service == service; });
    return TRUE;
}

void CScriptFunctionTable::RemoveAll()
{
    m_functions.clear();
    m_initQueue.clear();
}

// Both vectors grow and shrink together, so one index holds a caller and its line.
void CScriptCallStack::Push(const ScriptFunctionPtr& function, int line)
{
    m_functions.push_back(function);
    m_lines.push_back(line);
}

void CScriptCallStack::Pop(ScriptFunctionPtr& function, int& line)
{
    function.reset();
    line = 0;
    if (!m_functions.empty()) {
        function = std::move(m_functions.back());
        m_functions.pop_back();
    }
    if (!m_lines.empty()) {
        line = m_lines.back();
        m_lines.pop_back();
    }
}
