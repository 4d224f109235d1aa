// The command-word table, statement dispatch, calls of script functions and raw server lines,
// and the commands the dispatcher carries out itself.
#include <array>
#include <string_view>
#include <unordered_map>

#include "irc/ircsession.h"
#include "platform/sjis.h"
#include "script/interp/commandcontext.h"
#include "script/scripthost.h"
#include "script/interp/scripttext.h"
#include "script/tables/scriptvartable.h"
#include "settings/strutil.h"

namespace {

using Handler = int (CCommandContext::*)(CStringArray&);

// One row ties a word to the number that GetScriptCommandCode returns for it and to the member
// function that RunCommandWord then calls. The word is stored in lower case and without its slash,
// because the lookup strips the slash and lowers the letters before it compares.
struct CCommandWord
{
    const char* word;
    int code;
    bool listHoldsWord; // the handler's list starts with the command word
    Handler handler;    // null: a handler that is not part of the program yet
};

// These bounds size byCode (355 - 258 + 1 = 98 slots) and guard the index computed from a code. A
// row with a code outside them would write past the array when the index is built, so a new code
// beyond 355 has to raise kLastCode as well.
constexpr int kFirstCode = 258;
constexpr int kLastCode = 355;
constexpr int TIMER_CODE = 290;
constexpr int TIMEROFFALL_CODE = 339;

#define CMD(w, c, l, h) CCommandWord{w, c, l, h}
// Two words may share a code, as "quote" and "raw" do; byCode then keeps the row that comes first,
// so rows with one code need the same handler and flag. Some numbers in the range have no row, for
// example 261 and 289, and their slots stay null.
const CCommandWord kCommandWords[] = {
    CMD("join", 258, false, &CCommandContext::CmdJoin),
    CMD("run", 259, false, &CCommandContext::CmdRun),
    CMD("part", 260, false, &CCommandContext::CmdPart),
    CMD("ctcp", 262, false, &CCommandContext::CmdCtcp),
    CMD("nick", 263, false, &CCommandContext::CmdNick),
    CMD("mode", 264, false, &CCommandContext::CmdMode),
    CMD("whois", 265, false, &CCommandContext::CmdWhois),
    CMD("quit", 266, false, &CCommandContext::CmdQuit),
    CMD("list", 267, false, &CCommandContext::CmdList),
    CMD("invite", 268, false, &CCommandContext::CmdInvite),
    CMD("kick", 269, false, &CCommandContext::CmdKick),
    CMD("privmsg", 270, false, &CCommandContext::CmdPrivmsg),
    CMD("topic", 271, false, &CCommandContext::CmdTopic),
    CMD("copy", 272, false, &CCommandContext::CmdCopy),
    CMD("copyall", 273, false, &CCommandContext::CmdCopyAll),
    CMD("paste", 274, false, &CCommandContext::CmdPaste),
    CMD("dcc", 275, false, &CCommandContext::CmdDcc),
    CMD("away", 276, false, &CCommandContext::CmdAway),
    CMD("ignore", 277, false, &CCommandContext::CmdIgnore),
    CMD("openurl", 278, false, &CCommandContext::CmdOpenUrl),
    CMD("quote", 279, false, &CCommandContext::CmdQuote),
    CMD("raw", 279, false, &CCommandContext::CmdQuote),
    CMD("who", 280, false, &CCommandContext::CmdWho),
    CMD("names", 282, false, &CCommandContext::CmdNames),
    CMD("channel", 283, false, &CCommandContext::CmdChannel),
    CMD("goto", 284, true, &CCommandContext::CmdGoto),
    CMD("set", 286, true, &CCommandContext::CmdSet),
    CMD("unset", 287, true, &CCommandContext::CmdUnset),
    CMD("unsetall", 340, true, &CCommandContext::CmdUnsetAll),
    CMD("urlget", 341, true, &CCommandContext::CmdUrlGet),
    CMD("shellexec", 342, true, &CCommandContext::CmdShellExec),
    CMD("foreach", 343, true, &CCommandContext::CmdForeach),
    CMD("foreachsort", 344, true, &CCommandContext::CmdForeachSort),
    CMD("ctcpignore", 346, true, &CCommandContext::CmdCtcpIgnore),
    CMD("append", 348, true, &CCommandContext::CmdAppend),
    CMD("appendchan", 349, true, &CCommandContext::CmdAppendChan),
    CMD("setback", 350, true, &CCommandContext::CmdSetBack),
    CMD("resetback", 351, true, &CCommandContext::CmdResetBack),
    CMD("setchanregister", 352, true, &CCommandContext::CmdSetChanRegister),
    CMD("resetchanregister", 353, true, &CCommandContext::CmdResetChanRegister),
    CMD("if", 288, true, &CCommandContext::CmdIf),
    CMD("timer", TIMER_CODE, true, &CCommandContext::CmdTimer),
    CMD("timeroffall", TIMEROFFALL_CODE, false, &CCommandContext::CmdTimerOffAll),
    CMD("return", 291, true, &CCommandContext::CmdReturn),
    CMD("splay", 292, true, &CCommandContext::CmdPlaySound),
    CMD("readl", 293, true, &CCommandContext::CmdReadLine),
    CMD("readk", 294, true, &CCommandContext::CmdReadKey),
    CMD("save", 295, true, &CCommandContext::CmdSave),
    CMD("write", 296, true, &CCommandContext::CmdWrite),
    CMD("writeln", 297, true, &CCommandContext::CmdWriteLine),
    CMD("server", 298, true, &CCommandContext::CmdServer),
    CMD("disconnect", 299, true, &CCommandContext::CmdDisconnect),
    CMD("echo", 300, true, &CCommandContext::CmdEcho),
    CMD("notice", 301, false, &CCommandContext::CmdNotice),
    CMD("dde", 302, false, &CCommandContext::CmdDde),
    CMD("ddeadvstart", 304, false, &CCommandContext::CmdDdeAdvStart),
    CMD("ddeadvstop", 305, false, &CCommandContext::CmdDdeAdvStop),
    CMD("ddesrvname", 306, false, &CCommandContext::CmdDdeSrvName),
    CMD("ddeadvresult", 321, false, &CCommandContext::CmdDdeAdvResult),
    CMD("ddereqresult", 322, false, &CCommandContext::CmdDdeReqResult),
    CMD("comresult", 323, false, &CCommandContext::CmdComResult),
    CMD("delservice", 324, false, &CCommandContext::CmdDelService),
    CMD("activateservice", 325, false, &CCommandContext::CmdActivateService),
    CMD("nactivateservice", 326, false, &CCommandContext::CmdDeactivateService),
    CMD("updateservice", 327, false, &CCommandContext::CmdUpdateService),
    CMD("addheadmenu", 328, false, &CCommandContext::CmdAddHeadMenu),
    CMD("addtailmenu", 329, false, &CCommandContext::CmdAddTailMenu),
    CMD("removeheadmenu", 330, false, &CCommandContext::CmdRemoveHeadMenu),
    CMD("removetailmenu", 331, false, &CCommandContext::CmdRemoveTailMenu),
    CMD("removeatmenu", 332, false, &CCommandContext::CmdRemoveAtMenu),
    CMD("insertmenu", 333, false, &CCommandContext::CmdInsertMenu),
    CMD("setatmenu", 334, false, &CCommandContext::CmdSetAtMenu),
    CMD("setenv", 335, false, &CCommandContext::CmdSetEnv),
    CMD("notify", 336, false, &CCommandContext::CmdNotify),
    CMD("addkey", 337, false, &CCommandContext::CmdAddKey),
    CMD("delkey", 338, false, &CCommandContext::CmdDelKey),
    CMD("setusericon", 303, false, &CCommandContext::CmdSetUserIcon),
    CMD("setchannelicon", 312, false, &CCommandContext::CmdSetChannelIcon),
    CMD("resetusericon", 313, false, &CCommandContext::CmdResetUserIcon),
    CMD("resetchannelicon", 314, false, &CCommandContext::CmdResetChannelIcon),
    CMD("errormsg", 307, false, &CCommandContext::CmdErrorMsg),
    CMD("icon", 308, false, &CCommandContext::CmdMinimize),
    CMD("nicon", 309, false, &CCommandContext::CmdRestore),
    CMD("active", 310, false, &CCommandContext::CmdActivate),
    CMD("ctcpauto", 311, false, &CCommandContext::CmdCtcpAuto),
    CMD("ctcpreply", 315, false, &CCommandContext::CmdCtcpReply),
    CMD("settimespan", 316, false, &CCommandContext::CmdSetTimeSpan),
    CMD("halt", 317, false, &CCommandContext::CmdHalt),
    CMD("srand", 320, false, &CCommandContext::CmdSrand),
    CMD("startflash", 354, true, &CCommandContext::CmdStartFlash),
    CMD("stopflash", 355, true, &CCommandContext::CmdStopFlash),
};
#undef CMD

// The words by lower-case name, and the entries by code ("quote" stands for 279).
struct CCommandIndex
{
    // Found by a view of the word: the dispatcher asks for every statement it runs.
    struct CWordHash
    {
        using is_transparent = void;
        // Hashing a string_view, together with is_transparent and equal_to<>, lets find take a
        // view directly instead of building a std::string for each lookup.
        std::size_t operator()(std::string_view word) const { return std::hash<std::string_view>{}(word); }
    };
    std::unordered_map<std::string, int, CWordHash, std::equal_to<>> byWord;
    // Points into kCommandWords, which lives as long as the program, so the pointers stay valid. A
    // null slot marks a code without a command.
    std::array<const CCommandWord*, kLastCode - kFirstCode + 1> byCode{};

    CCommandIndex()
    {
        // "timer" is left out of byWord but still gets its byCode slot, since RunCommandWord needs
        // its handler. "timeroffall" does go into byWord: "/TimerOffAll" with a capital T misses
        // the prefix test in GetScriptCommandCode and is found here after lowering.
        for (const CCommandWord& w : kCommandWords) {
            // The timer words go by their lower-case prefix only.
            if (w.code != TIMER_CODE)
                byWord.emplace(w.word, w.code);
            auto& slot = byCode[static_cast<std::size_t>(w.code - kFirstCode)];
            if (!slot)
                slot = &w;
        }
    }
};

const CCommandIndex& Index()
{
    // Built on the first call; C++ guarantees that this happens once even with several threads. It
    // is const afterwards, so lookups need no lock.
    static const CCommandIndex index;
    return index;
}

// Puts one blank between arguments, whatever spacing the statement had. With the list {"#a",
// "good", "bye"} and from = 1 the result is "good bye"; a start at or past the end gives an empty
// string.
std::string JoinArguments(const CStringArray& list, std::size_t from = 0)
{
    std::string s;
    for (std::size_t i = from; i < list.size(); ++i) {
        if (i > from)
            s += ' ';
        s += list[i];
    }
    return s;
}

// Returns a reference, either into the list or to a shared empty string, so the result must not be
// kept across a change to the list. A missing argument and an empty one look the same to the
// caller.
const std::string& ArgumentOrEmpty(const CStringArray& list, std::size_t i)
{
    static const std::string empty;
    return i < list.size() ? list[i] : empty;
}

} // namespace

// Classifies the first word of a statement. A text without a slash is SCRIPT_NOT_COMMAND, while an
// empty word or an unlisted one is SCRIPT_UNKNOWN_COMMAND, which ExecuteStatement tries as a
// function call and then as a raw server line.
int GetScriptCommandCode(const std::string& word)
{
    if (word.empty())
        return SCRIPT_UNKNOWN_COMMAND;
    if (word[0] != '/')
        return SCRIPT_NOT_COMMAND;
    const std::string_view rest = std::string_view(word).substr(1);
    // Timer names carry digits in the word itself, so a table lookup can't match them: "/timer"
    // and "/timer12" both give TIMER_CODE, while "/timerx" is unknown. CmdTimer is handed the word
    // in its list and can tell the timers apart.
    if (rest.compare(0, 5, "timer") == 0) {
        if (rest.size() == 11 && SjisCompareNoCase(rest, "timeroffall") == 0)
            return TIMEROFFALL_CODE;
        return rest.find_first_not_of("0123456789", 5) == std::string::npos ? TIMER_CODE : SCRIPT_UNKNOWN_COMMAND;
    }
    // No command word holds a dot: "/svc.name" and "/.name" are functions.
    if (rest.find('.') != std::string_view::npos)
        return SCRIPT_UNKNOWN_COMMAND;
    const auto& words = Index().byWord;
    auto it = words.end();
    if (!HasUpperLetter(rest)) {
        it = words.find(rest);
    } else {
        // Reused between calls to save an allocation. AppendLowerName adds to the string, so it
        // has to be cleared first or the previous word would stay in front.
        thread_local std::string lowered;
        lowered.clear();
        AppendLowerName(lowered, rest);
        it = words.find(lowered);
    }
    return it == words.end() ? SCRIPT_UNKNOWN_COMMAND : it->second;
}

bool IsScriptCommandCode(int code)
{
    // The range test must come before the array access, as codes below 258 or above 355 would
    // index outside it. The slot itself then rejects the gaps in the numbering.
    return code >= kFirstCode && code <= kLastCode && Index().byCode[static_cast<std::size_t>(code - kFirstCode)];
}

// Reads the next argument into m_strToken and returns its class: a command code or one of the word
// results for a plain word, otherwise what NextArgument reported. Loops over the arguments end on
// SCRIPT_NO_TOKEN, so a broken quote doesn't stop them.
int CCommandContext::NextToken()
{
    std::string raw;
    const int r = m_args.NextArgument(raw, m_strToken);
    if (r == SCRIPT_TOKEN_WORD)
        return GetScriptCommandCode(m_strToken);
    // An unterminated double quote counts as read.
    return r == SCRIPT_ERROR ? SCRIPT_OK : r;
}

// Gathers what is left of the statement from the current reading position. The list is cleared
// first, so a command word already put there is lost; the handlers below that call this with their
// own list are marked false for listHoldsWord. Empty arguments are kept, which preserves the
// positions of later ones.
int CCommandContext::CollectArguments(CStringArray& list)
{
    list.clear();
    while (NextToken() != SCRIPT_NO_TOKEN)
        list.push_back(m_strToken);
    return SCRIPT_OK;
}

int CCommandContext::ExecuteStatement()
{
    if (m_strStatement.find_first_not_of(" \t\r\n") == std::string::npos)
        return SCRIPT_OK;
    // Reading starts at the first argument even if the same statement was read before, as in a
    // loop.
    m_args.Rewind();
    const int code = NextToken();
    if (code == SCRIPT_NO_TOKEN)
        return SCRIPT_OK;
    CStringArray list;
    // Tested before the SCRIPT_ results, so none of those may equal a code in the table. Up to the
    // push into the list no further token may be read, because the word is still only in
    // m_strToken.
    if (IsScriptCommandCode(code))
        return RunCommandWord(code, list);
    if (code == SCRIPT_UNKNOWN_COMMAND) {
        list.push_back(m_strToken);
        return CallFunctionOrSendRaw(list);
    }
    if (code == SCRIPT_NOT_COMMAND) {
        list.push_back(m_strToken);
        return RunWithoutCommandWord(list);
    }
    // A first argument in double quotes.
    while (NextToken() != SCRIPT_NO_TOKEN) {
    }
    return SCRIPT_OK;
}

int CCommandContext::RunCommandWord(int code, CStringArray& list)
{
    // The slot is dereferenced without a test: the code must have passed IsScriptCommandCode.
    const CCommandWord& entry = *Index().byCode[static_cast<std::size_t>(code - kFirstCode)];
    // A row without a handler gets the word too, since CmdUnavailable prints it from list[0].
    if (entry.listHoldsWord || !entry.handler)
        list.push_back(m_strToken);
    if (!entry.handler)
        return CmdUnavailable(list);
    return (this->*entry.handler)(list);
}

// The statement fails even when there is no document to show the message in.
int CCommandContext::CmdUnavailable(CStringArray& list)
{
    if (m_pDocument)
        m_pDocument->AddConsoleLine("ERROR! in " + ArgumentOrEmpty(list, 0) + "\r\n");
    return SCRIPT_ERROR;
}

// Sorts statements such as conditions, block ends and assignments by their text. The order of the
// tests matters, because one text can match several: "if (a == b)" also holds "=", and "} else"
// also holds "}". A text that starts with ';' or '$' ends at once with SCRIPT_OK.
int CCommandContext::RunWithoutCommandWord(CStringArray& list)
{
    std::string raw;
    m_args.GetRawText(raw);
    const std::string text = SjisToLowerAscii(TrimScriptText(raw));
    if (text.empty() || text[0] == ';' || text[0] == '$')
        return SCRIPT_OK;
    // Only the first two letters count, so "if(" without a blank is taken as well; the text was
    // lowered, so "IF" is too.
    if (text.compare(0, 2, "if") == 0)
        return CmdIf(list);
    if (MbFind(text, "else") != std::string::npos)
        return CmdElse(list);
    // The "=" must also stand in m_strStatement for the assignment to run. If it is in the raw
    // text alone, the statement ends here with SCRIPT_OK and the later tests are not reached.
    if (MbFind(text, "=") != std::string::npos)
        return MbFind(m_strStatement, "=") != std::string::npos ? CmdAssign(list) : SCRIPT_OK;
    if (MbFind(text, "}") != std::string::npos)
        return CmdElse(list); // the end of a block leaves by the same entry as an else line
    // A text that opens with '{' leaves its remaining tokens unread; others are read to the end
    // and the tokens dropped.
    if (text[0] != '{')
        while (NextToken() != SCRIPT_NO_TOKEN) {
        }
    return SCRIPT_OK;
}

// Starts a function call by switching the context to the function; its body is not run here.
// Without a matching function, the word and its arguments are sent to the server as one line.
int CCommandContext::CallFunctionOrSendRaw(CStringArray& list)
{
    // first, and word when nothing was trimmed, refer into list[0]. The insert further down can
    // move the list's storage, so neither may be used after it.
    const std::string& first = ArgumentOrEmpty(list, 0);
    const bool padded = TrimScriptView(first).size() != first.size();
    const std::string trimmed = padded ? TrimScriptText(first) : std::string();
    const std::string& word = padded ? trimmed : first;
    // A function that was already looked up saves the table search, but it counts only if the word
    // still equals m_strCalledHead. Moving it out keeps it from being used for a later statement.
    ScriptFunctionPtr function = std::move(m_pCalledFunction);
    if (function && word != m_strCalledHead)
        function.reset();
    if (m_pDocument && (function || m_pDocument->GetFunctionTable().FindFunction(word, m_strServiceName, function))) {
        // The arguments are read into a local list before m_pFunction, m_strServiceName and args
        // change, so the caller's state is still in place while they are read. The depth test also
        // comes before those changes, and a refused call leaves them as they were.
        CStringArray values;
        CollectArguments(values);
        // The run reports it as the caller's error, as any other.
        if (m_nCallDepth >= kMaxCallDepth)
            return SCRIPT_ERROR;
        // Saves the caller's function and line before both are overwritten. A call made while no
        // function is running has nothing to return to, so it is neither pushed nor counted in the
        // depth.
        if (m_pFunction) {
            m_callStack.Push(m_pFunction, m_nLineNumber);
            ++m_nCallDepth;
        }
        m_pFunction = function;
        m_nLineNumber = 0;
        m_strServiceName = function->service;
        function->args = std::move(values);
        return SCRIPT_OK;
    }
    CStringArray values;
    CollectArguments(values);
    list.insert(list.end(), values.begin(), values.end());
    // Any unknown word goes to the server as a raw line, whether the script wrote it or a value
    // supplied it, as /quote would send it; SendLine cuts the line at its first CR, LF or NUL.
    if (!m_pDocument)
        return SCRIPT_OK;
    // Without a registered session the statement still succeeds and nothing is sent.
    CIrcSession* session = m_pDocument->GetSession();
    if (!session || !session->IsRegistered())
        return SCRIPT_OK;
    const std::string line = JoinArguments(list);
    // substr(1) drops the slash: "/motd a" goes out as "motd a" followed by CR and LF.
    session->SendLine(line.substr(1) + "\r\n");
    return SCRIPT_OK;
}

// ---------------------------------------------------------------------------------------------
// The commands of the dispatcher

int CCommandContext::CmdJoin(CStringArray& list)
{
    CollectArguments(list);
    // The first argument is required; the second is optional and passed as an empty string when
    // missing.
    if (list.empty() || !m_pDocument)
        return SCRIPT_ERROR;
    m_pDocument->JoinChannels(list[0], ArgumentOrEmpty(list, 1));
    return SCRIPT_OK;
}

int CCommandContext::CmdPart(CStringArray& list)
{
    CollectArguments(list);
    if (!m_pDocument || !m_pDocument->GetSession())
        return SCRIPT_ERROR;
    // With no argument the current channel is left with an empty text. Otherwise the words after
    // the first are joined: "/part #a see you" passes "#a" and "see you".
    if (list.empty())
        m_pDocument->PartChannels(m_strCurrentChannel, std::string());
    else
        m_pDocument->PartChannels(list[0], JoinArguments(list, 1));
    return SCRIPT_OK;
}

int CCommandContext::CmdNick(CStringArray& list)
{
    CollectArguments(list);
    // A missing name is an error, but a missing document is not.
    if (list.empty())
        return SCRIPT_ERROR;
    if (m_pDocument)
        m_pDocument->SendNick(list[0]);
    return SCRIPT_OK;
}

int CCommandContext::CmdWhois(CStringArray& list)
{
    CollectArguments(list);
    CIrcSession* session = m_pDocument ? m_pDocument->GetSession() : nullptr;
    if (list.empty() || !session)
        return SCRIPT_ERROR;
    // With two arguments the order is swapped: "/whois a b" passes "b" first and "a" second.
    // Further arguments are ignored. The pointers refer to elements of the statement's own list,
    // which is gone once the statement ends.
    if (list.size() == 1)
        session->Whois(&list[0], nullptr);
    else
        session->Whois(&list[1], &list[0]);
    return SCRIPT_OK;
}

int CCommandContext::CmdQuit(CStringArray& list)
{
    CollectArguments(list);
    // The session only has to exist here; unlike CmdQuote, this doesn't ask whether it is
    // registered.
    if (m_pDocument && m_pDocument->GetSession())
        m_pDocument->SendQuit(JoinArguments(list));
    return SCRIPT_OK;
}

int CCommandContext::CmdList(CStringArray& list)
{
    CollectArguments(list);
    if (m_pDocument && m_pDocument->GetSession())
        m_pDocument->SendList(ArgumentOrEmpty(list, 0), ArgumentOrEmpty(list, 1));
    return SCRIPT_OK;
}

int CCommandContext::CmdAway(CStringArray& list)
{
    CollectArguments(list);
    if (m_pDocument)
        m_pDocument->SendAway(JoinArguments(list));
    return SCRIPT_OK;
}

int CCommandContext::CmdOpenUrl(CStringArray& list)
{
    CollectArguments(list);
    // The arguments are joined, so an address with blanks arrives as one string even without
    // quotes.
    if (m_pDocument && m_pDocument->GetSettings())
        m_pDocument->OpenUrlInBrowser(JoinArguments(list));
    return SCRIPT_OK;
}

// Serves both "quote" and "raw". The list holds just the arguments, so no slash has to be cut off
// as in CallFunctionOrSendRaw.
int CCommandContext::CmdQuote(CStringArray& list)
{
    CollectArguments(list);
    CIrcSession* session = m_pDocument ? m_pDocument->GetSession() : nullptr;
    // Raw lines go only to a registered connection; SendLine cuts the line at its first
    // CR, LF or NUL, so a value can never add a line of its own.
    if (session && session->IsRegistered())
        session->SendLine(JoinArguments(list) + "\r\n");
    return SCRIPT_OK;
}

int CCommandContext::CmdWho(CStringArray& list)
{
    CollectArguments(list);
    CIrcSession* session = m_pDocument ? m_pDocument->GetSession() : nullptr;
    // Unlike CmdQuote, this reports an unregistered connection as an error.
    if (!session || !session->IsRegistered())
        return SCRIPT_ERROR;
    // Who takes a pointer, so the mask is held in a local; with no argument it points to an empty
    // string and is not null. The flag is set by "o" or "O" as the second argument.
    const std::string mask = ArgumentOrEmpty(list, 0);
    session->Who(&mask, EqualNoCase(ArgumentOrEmpty(list, 1), "o"));
    return SCRIPT_OK;
}

int CCommandContext::CmdNames(CStringArray& list)
{
    CollectArguments(list);
    if (m_pDocument)
        m_pDocument->SendNamesList(ArgumentOrEmpty(list, 0));
    return SCRIPT_OK;
}

int CCommandContext::CmdChannel(CStringArray& list)
{
    CollectArguments(list);
    if (!m_pDocument)
        return SCRIPT_ERROR;
    // Falls back to the current channel, as CmdPart does.
    m_pDocument->EditChannelProperties(list.empty() ? m_strCurrentChannel : list[0]);
    return SCRIPT_OK;
}

int CCommandContext::CmdCopy(CStringArray& list)
{
    CollectArguments(list);
    // Control kinds outside 1 to 3, or no control at all, make this do nothing and still succeed.
    // Arguments are read and ignored.
    if (m_pDocument && m_pTextControl && m_nTextControlKind >= 1 && m_nTextControlKind <= 3)
        m_pDocument->CopyTextControl(m_pTextControl, m_nTextControlKind, FALSE);
    return SCRIPT_OK;
}

int CCommandContext::CmdCopyAll(CStringArray& list)
{
    CollectArguments(list);
    // Same conditions as CmdCopy; the TRUE passed here is the only difference.
    if (m_pDocument && m_pTextControl && m_nTextControlKind >= 1 && m_nTextControlKind <= 3)
        m_pDocument->CopyTextControl(m_pTextControl, m_nTextControlKind, TRUE);
    return SCRIPT_OK;
}

int CCommandContext::CmdPaste(CStringArray& list)
{
    CollectArguments(list);
    // Needs no text control in the context, unlike the two copy commands.
    if (m_pDocument)
        m_pDocument->PostPasteCommand();
    return SCRIPT_OK;
}
