// The scripts' DDE client commands and the results handed back to the programs that drive this
// one (report and query scripts, automation calls).
#include "script/interp/commandcontext.h"
#include "script/scriptddeclient.h"
#include "script/scripthost.h"
#include "script/interp/scripttext.h"
#include "settings/strutil.h"

namespace {

// REQUEST waits up to one second for its answer, POKE and EXECUTE up to five; both values are in
// milliseconds.
constexpr DWORD kRequestTimeoutMs = 1000;
constexpr DWORD kTransactionTimeoutMs = 5000;

// The arguments as the commands take them: an empty one ("") is a value of its own.
CStringArray Words(const CStringArray& list)
{
    CStringArray words;
    // An argument that is exactly one blank is dropped and the later ones move up: "a", " ", "b"
    // leaves "b" at index 1. Count and index the words after this step, not before it.
    for (const std::string& a : list)
        if (a != " ")
            words.push_back(a);
    return words;
}

std::string Joined(const CStringArray& list, std::size_t from)
{
    std::string s;
    for (std::size_t i = from; i < list.size(); ++i) {
        // The test is on the index, not on the text so far, so an empty first word still leaves
        // its blank: "" and "x" give " x". A start past the end gives an empty text.
        if (i > from)
            s += ' ';
        s += list[i];
    }
    return s;
}

} // namespace

// The first word picks the transaction, whatever its case. REQUEST, POKE and EXECUTE connect, run
// and disconnect within this call; REQUESTEX returns at once after the connect and leaves the
// answer to a callback.
int CCommandContext::CmdDde(CStringArray& list)
{
    CollectArguments(list);
    const CStringArray w = Words(list);
    CScriptDdeClient* dde = m_pDocument ? m_pDocument->GetDdeClient() : nullptr;
    if (w.empty())
        return SCRIPT_ERROR;
    const std::string kind = w[0];
    // The connects and transactions wait while events are served: the document may go
    // meanwhile (the client itself stays with the program).
    if (EqualNoCase(kind, "REQUEST")) {
        // The order of the tests matters: the count guards the indexes, the null test guards the
        // connect, and IsHostGone() has a meaning only after the connect has waited.
        if (w.size() < 4 || !dde || !dde->ConnectEx(w[1], w[2]) || IsHostGone())
            return SCRIPT_ERROR;
        std::string answer;
        const BOOL answered = dde->Request(w[1], w[2], w[3], kRequestTimeoutMs, answer);
        // m_pDocument is tested again because the request waits as well. Without an answer nothing
        // is sent, and the command still ends in SCRIPT_OK while the document stands.
        if (answered && m_pDocument)
            m_pDocument->SendTextToTargets(m_strCurrentChannel, answer, FALSE);
        dde->Disconnect(w[1], w[2]);
        return IsHostGone() ? SCRIPT_ERROR : SCRIPT_OK;
    }
    if (EqualNoCase(kind, "POKE")) {
        if (w.size() < 5 || !dde || !dde->ConnectEx(w[1], w[2]) || IsHostGone())
            return SCRIPT_ERROR;
        dde->Poke(w[1], w[2], w[3], w[4], kTransactionTimeoutMs);
        dde->Disconnect(w[1], w[2]);
        return IsHostGone() ? SCRIPT_ERROR : SCRIPT_OK;
    }
    if (EqualNoCase(kind, "EXECUTE")) {
        if (w.size() < 4 || !dde || !dde->ConnectEx(w[1], w[2]) || IsHostGone())
            return SCRIPT_ERROR;
        dde->Execute(w[1], w[2], w[3], kTransactionTimeoutMs);
        dde->Disconnect(w[1], w[2]);
        return IsHostGone() ? SCRIPT_ERROR : SCRIPT_OK;
    }
    // REQUESTEX needs the kind and four more words; the callback is cut from index 5 on. Both
    // failure values of RequestDdeLater, 0 and -1, become SCRIPT_ERROR.
    if (!EqualNoCase(kind, "REQUESTEX") || w.size() < 5)
        return SCRIPT_ERROR;
    return RequestDdeLater(w[1], w[2], w[3], w[4], SplitCallbackWords(w, 5)) == 1 ? SCRIPT_OK : SCRIPT_ERROR;
}

// Returns 1 when the request is pending, 0 when the client refused it after the connect, and -1
// when it was never made. On 1 the conversation stays connected.
int CCommandContext::RequestDdeLater(const std::string& service, const std::string& topic, const std::string& item,
                                     const std::string& name, const CStringArray& words)
{
    // The name comes without its "%" and the callback without its "/", since both are put in front
    // below: "%x" would otherwise turn into "%%x".
    if ((!name.empty() && name[0] == '%') || words.empty() || words[0].empty() || words[0][0] == '/')
        return -1;
    CDdeLaterRequest later;
    later.variable = "%" + name;
    later.command = "/" + words[0];
    // The callback's values travel beside the statement, not inside it: "done", "a", "b" give the
    // command /done "$0" "$1" with the arguments "a" and "b".
    for (std::size_t i = 1; i < words.size(); ++i) {
        later.command += " \"$" + std::to_string(i - 1) + "\"";
        later.args.push_back(words[i]);
    }
    later.service = m_strServiceName;
    EvalBuiltinVariable("$serversettingname", later.setting);
    later.host = m_pDocument;
    CScriptDdeClient* dde = m_pDocument ? m_pDocument->GetDdeClient() : nullptr;
    if (!dde || !dde->ConnectEx(service, topic))
        return -1;
    // The connect waited: a document that went meanwhile gets no callback.
    if (IsHostGone() || !m_pDocument->HasMainFrame()) {
        dde->Disconnect(service, topic);
        return -1;
    }
    // A refused request gives back the connection just made; an accepted one keeps it for the
    // answer.
    if (!dde->RequestLater(service, topic, item, later)) {
        dde->Disconnect(service, topic);
        return 0;
    }
    return 1;
}

int CCommandContext::CmdDdeAdvStart(CStringArray& list)
{
    CollectArguments(list);
    CStringArray w = Words(list);
    // Padded with empty words so that w[0] to w[2] can be read however few were given.
    w.resize(std::max<std::size_t>(w.size(), 3));
    CScriptDdeClient* dde = m_pDocument ? m_pDocument->GetDdeClient() : nullptr;
    if (!dde)
        return SCRIPT_ERROR;
    const int status = dde->StartAdvise(w[0], w[1], w[2], m_pDocument);
    // The client's own status is passed on unless the document went during the call.
    return IsHostGone() ? SCRIPT_ERROR : status;
}

int CCommandContext::CmdDdeAdvStop(CStringArray& list)
{
    CollectArguments(list);
    CStringArray w = Words(list);
    w.resize(std::max<std::size_t>(w.size(), 3));
    CScriptDdeClient* dde = m_pDocument ? m_pDocument->GetDdeClient() : nullptr;
    if (!dde)
        return SCRIPT_ERROR;
    // Without topic and item the stop reports 1 whatever the client answers; with either one, the
    // client's answer decides.
    if (w[1].empty() && w[2].empty()) {
        dde->StopAdvise(w[0], std::string(), std::string());
        return 1;
    }
    return dde->StopAdvise(w[0], w[1], w[2]) ? 1 : SCRIPT_ERROR;
}

int CCommandContext::CmdDdeSrvName(CStringArray& list)
{
    CollectArguments(list);
    const CStringArray w = Words(list);
    CScriptDdeClient* dde = m_pDocument ? m_pDocument->GetDdeClient() : nullptr;
    if (w.empty() || !dde)
        return SCRIPT_ERROR;
    return dde->RenameServer(w[0]) ? 1 : SCRIPT_ERROR;
}

int CCommandContext::CmdDdeAdvResult(CStringArray& list)
{
    CollectArguments(list);
    // Without words the result is set to an empty text. The command reports 1 even when there is
    // no client.
    if (CScriptDdeClient* dde = m_pDocument ? m_pDocument->GetDdeClient() : nullptr)
        dde->SetReportResult(Joined(Words(list), 0));
    return 1;
}

int CCommandContext::CmdDdeReqResult(CStringArray& list)
{
    CollectArguments(list);
    std::string setting;
    EvalBuiltinVariable("$serversettingname", setting);
    // The setting's name leads, parted by a comma: "main" with the words "a" and "b" gives "main,a
    // b".
    if (CScriptDdeClient* dde = m_pDocument ? m_pDocument->GetDdeClient() : nullptr)
        dde->SetQueryResult(setting + "," + Joined(Words(list), 0));
    return 1;
}

int CCommandContext::CmdComResult(CStringArray& list)
{
    CollectArguments(list);
    const CStringArray w = Words(list);
    if (w.size() > 1)
        return SCRIPT_ERROR;
    // Without a word the result is "0". It is stored here even if no document is there to pass it
    // on.
    m_strResult = w.empty() ? "0" : w[0];
    std::string function;
    if (m_pFunction) {
        const std::string& name = m_pFunction->name;
        const std::size_t dot = name.find('.');
        // With a service, the name is cut after its first dot, so "svc.run" gives "run"; otherwise
        // its first character goes, so "/run" gives "run". The empty test keeps substr(1) from
        // throwing.
        function = !m_pFunction->service.empty() && dot != std::string::npos ? name.substr(dot + 1)
                                                                            : (name.empty() ? name : name.substr(1));
    }
    std::string setting;
    EvalBuiltinVariable("$serversettingname", setting);
    if (m_pDocument)
        m_pDocument->FireComResult(setting, m_strServiceName, function, m_strResult);
    return 1;
}
