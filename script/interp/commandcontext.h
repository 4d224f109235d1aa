// The interpreter state of one command line: prepared with the line, its window, its $0 $1 ...
// values, its service and its document, then run statement by statement through the lines of
// the script functions it calls. Always a local of the code that runs the line.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/nestedloop.h"
#include "platform/wintypes.h"
#include "script/interp/commandargs.h"
#include "script/tables/scriptfunction.h"
#include "script/interp/scriptlexer.h"
#include "script/interp/scriptstatus.h"

class CExprProgram;
class CScriptHost;
class CScriptObjectMap;
class CInterface;
class CScriptPopupMenu;
struct CStatementForm;

// Runs nested through loops and $-calls deeper than this stop with 257, as callers deeper
// than kMaxCallDepth do.
inline constexpr int kMaxNestedRuns = 64;
// /goto jumps one run may make.
inline constexpr int kMaxJumps = 500;

// The code of a command word ("/join" 258 ...), 261 for a word without "/", 281 for an empty
// or unknown one.
int GetScriptCommandCode(const std::string& word);
// Whether the word is in the command table (its code is one of 258-355).
bool IsScriptCommandCode(int code);

// A typed line as the input event and the input history keep it: the password of /server
// and the value of "/setenv password" are masked.
std::string MaskSecretArguments(const std::string& line);

class CCommandContext
{
public:
    CCommandContext();
    virtual ~CCommandContext();
    CCommandContext(const CCommandContext&) = delete;
    CCommandContext& operator=(const CCommandContext&) = delete;

    // topArgs: what the caller's own line reads as $0, $1 ... (owned by the caller, may be null).
    void Prepare(const std::string& statement, const std::string& channel, CStringArray* topArgs,
                 const std::string& service, CScriptHost* document);
    // The same, for a popup command of a text window: /copy and /copyall act on that control.
    void PrepareForView(const std::string& statement, const std::string& channel, CStringArray* topArgs,
                        const std::string& service, CScriptHost* document, void* textControl, int kind);
    // Runs until the run ends; the status of the last statement.
    int Run();

    void SetStatement(const std::string& text);
    int PreprocessLine();
    int ExecuteStatement();
    // Expands the text's tokens once: raw keeps each token as written, values what it stands for.
    int ExpandArguments(const std::string& text, std::string& expanded, CRawTokens& raw, CTokenValues& values);
    // The same without the expanded text, which a reader of the token lists does not need.
    int ExpandArgumentTokens(const std::string& text, CRawTokens& raw, CTokenValues& values);
    void ReportError(int status);
    // A built-in $-variable ("$me", "$0" ...); false, value untouched, for any other name.
    bool EvalBuiltinVariable(const std::string& name, std::string& value);
    // True once the document went while the line ran (a dialog, a wait or a nested run served
    // its deletion): m_pDocument is null from then on and the run ends with 257.
    bool IsHostGone() const { return m_bHostGone; }

    // The expansion's pieces.
    int ExpandSubscripts(const std::string& text, std::string& out);
    int EvalArrayToken(const std::string& token, std::string& value);
    int EvalArrayCount(const std::string& token, std::string& value);
    int SplitArraySubscript(const std::string& text, std::string& name, CRawTokens& rawSubscripts,
                            CTokenValues& subscripts);

    // Arguments of the current statement.
    int NextToken();
    int CollectArguments(CStringArray& list);
    int CallFunctionOrSendRaw(CStringArray& list);

    // Statements of the interpreter itself.
    int CmdJoin(CStringArray& list);
    int CmdPart(CStringArray& list);
    int CmdNick(CStringArray& list);
    int CmdWhois(CStringArray& list);
    int CmdQuit(CStringArray& list);
    int CmdList(CStringArray& list);
    int CmdAway(CStringArray& list);
    int CmdOpenUrl(CStringArray& list);
    int CmdQuote(CStringArray& list);
    int CmdWho(CStringArray& list);
    int CmdNames(CStringArray& list);
    int CmdChannel(CStringArray& list);
    int CmdUrlGet(CStringArray& list);
    // The DDE client commands and the results for the programs that drive this one.
    int CmdDde(CStringArray& list);
    int CmdDdeAdvStart(CStringArray& list);
    int CmdDdeAdvStop(CStringArray& list);
    int CmdDdeSrvName(CStringArray& list);
    int CmdDdeAdvResult(CStringArray& list);
    int CmdDdeReqResult(CStringArray& list);
    // An asynchronous DDE request whose answer goes into the global "%" + name and then runs the
    // callback words (the first the command, the rest its $0 $1 ...): -1 refused (a name that
    // starts with "%", no words, a command that starts with "/", no conversation, no main frame),
    // 0 when the request was not accepted (the conversation is closed again), 1 under way.
    int RequestDdeLater(const std::string& service, const std::string& topic, const std::string& item,
                        const std::string& name, const CStringArray& words);
    int CmdComResult(CStringArray& list);
    int CmdCopy(CStringArray& list);
    int CmdCopyAll(CStringArray& list);
    int CmdPaste(CStringArray& list);
    int CmdSet(CStringArray& list);
    int CmdUnset(CStringArray& list);
    int CmdUnsetAll(CStringArray& list);
    int CmdAssign(CStringArray& list);
    int CmdIf(CStringArray& list);
    int CmdElse(CStringArray& list);
    int CmdGoto(CStringArray& list);
    int CmdReturn(CStringArray& list);
    int CmdForeach(CStringArray& list);
    int CmdForeachSort(CStringArray& list);
    // Messages, CTCP, channel commands, DCC, connecting, ignore, notify and CTCP switches.
    int CmdCtcp(CStringArray& list);
    int CmdCtcpReply(CStringArray& list);
    int CmdPrivmsg(CStringArray& list);
    int CmdNotice(CStringArray& list);
    int CmdMode(CStringArray& list);
    int CmdInvite(CStringArray& list);
    int CmdKick(CStringArray& list);
    int CmdTopic(CStringArray& list);
    int CmdDcc(CStringArray& list);
    int CmdServer(CStringArray& list);
    int CmdDisconnect(CStringArray& list);
    int CmdIgnore(CStringArray& list);
    int CmdNotify(CStringArray& list);
    int CmdCtcpAuto(CStringArray& list);
    int CmdCtcpIgnore(CStringArray& list);
    // Steering the interpreter and the script timers.
    int CmdErrorMsg(CStringArray& list);
    int CmdHalt(CStringArray& list);
    int CmdSrand(CStringArray& list);
    int CmdSetTimeSpan(CStringArray& list);
    int CmdSave(CStringArray& list);
    int CmdTimer(CStringArray& list);
    int CmdTimerOffAll(CStringArray& list);
    // Line files: /readl, /readk, /write, /writeln.
    int CmdReadLine(CStringArray& list);
    int CmdReadKey(CStringArray& list);
    int CmdWrite(CStringArray& list);
    int CmdWriteLine(CStringArray& list);
    // Window, display, sound and program commands.
    int CmdEcho(CStringArray& list);
    int CmdAppendChan(CStringArray& list);
    int CmdAppend(CStringArray& list);
    int CmdMinimize(CStringArray& list);
    int CmdRestore(CStringArray& list);
    int CmdActivate(CStringArray& list);
    int CmdStartFlash(CStringArray& list);
    int CmdStopFlash(CStringArray& list);
    int CmdSetBack(CStringArray& list);
    int CmdResetBack(CStringArray& list);
    int CmdSetUserIcon(CStringArray& list);
    int CmdSetChannelIcon(CStringArray& list);
    int CmdResetUserIcon(CStringArray& list);
    int CmdResetChannelIcon(CStringArray& list);
    int CmdPlaySound(CStringArray& list);
    int CmdRun(CStringArray& list);
    int CmdShellExec(CStringArray& list);
    // Services, the running service's popup menus, the setting by name, keywords and
    // registered channels.
    int CmdDelService(CStringArray& list);
    int CmdActivateService(CStringArray& list);
    int CmdDeactivateService(CStringArray& list);
    int CmdUpdateService(CStringArray& list);
    int CmdAddHeadMenu(CStringArray& list);
    int CmdAddTailMenu(CStringArray& list);
    int CmdRemoveHeadMenu(CStringArray& list);
    int CmdRemoveTailMenu(CStringArray& list);
    int CmdRemoveAtMenu(CStringArray& list);
    int CmdInsertMenu(CStringArray& list);
    int CmdSetAtMenu(CStringArray& list);
    int CmdSetEnv(CStringArray& list);
    int CmdAddKey(CStringArray& list);
    int CmdDelKey(CStringArray& list);
    int CmdSetChanRegister(CStringArray& list);
    int CmdResetChanRegister(CStringArray& list);
    // A channel name as the document's setting makes it (the alias resolved); kept without one.
    void ResolveChannelAlias(std::string& name);
    // A command word whose handler is not part of this program yet: 257 and a console line.
    int CmdUnavailable(CStringArray& list);

    int ReadBlock(int firstLine, int& openLine, int& closeLine, std::string& block);
    int MakeTempAliasName(std::string& name);

    // The fields of the run, in the order the run uses them.
    std::string m_strResult;             // left by /comresult for the caller
    CScriptHost* m_pDocument = nullptr;  // may be null; every use checks it
    std::string m_strStatement;
    std::string m_strToken;              // value of the argument read last
    std::string m_strCurrentChannel;
    int m_nNoAdvance = 0;
    CStringArray* m_pTopArgs = nullptr;  // owned by the caller
    ScriptFunctionPtr m_pFunction;       // the running function; null for the caller's own line
    std::string m_strLineText;
    int m_nLineNumber = 0;
    std::string m_strServiceName;
    CCommandArgs m_args;
    CScriptCallStack m_callStack;
    void* m_pTextControl = nullptr;
    int m_nTextControlKind = 0;
    CScriptObjectMap* m_pObjectMap = nullptr;

protected:
    // The $-function evaluator: 1 with a value, 285/318/319 to stop, anything else leaves the
    // token as written. The COM forms: 1 with a value, 0 to leave the token.
    virtual int EvalFunction(const std::string& token, std::string& value);
    virtual int EvalComToken(const std::string& token, std::string& value);

    // The "&" forms; 1 or 0 as the token's evaluation goes on.
    int ComCreateControlObject(const std::string& token, const CStringArray& args);
    int ComCreateObject(const std::string& token, const CStringArray& args);
    int ComReleaseObject(const std::string& token, const CStringArray& args);
    int ComIsConnected(const std::string& token);
    std::string ComGetMember(const std::string& token);
    int ComInvoke(const std::string& token, const CStringArray& args, const std::vector<bool>& own,
                  std::string& value);
    int ComPutProperty(const std::string& text);
    // An assignment whose target begins with "&": 256 or 257.
    int ComAssign(const std::string& target, const std::string& value);

private:
    friend class CScriptHost;
    // The host is going: nothing of it or of its tables is reached again.
    void LoseHost();
    // After something that may have run a nested loop: a service map unloaded meanwhile is
    // not used. False when the host is gone.
    bool CheckAfterLoop();

    int ComCreate(const std::string& token, const CStringArray& args, bool control);
    // The expanded comma list of a form's parentheses; own[i]: element i is the script's own text.
    int ReadComArguments(const std::string& text, CStringArray& args, std::vector<bool>* own);
    void ComDropPlaceholder(const std::string& token);
    void ComErrorLine(const CInterface& object, bool method);
    int SetBackground(CStringArray& list, bool set);
    // kind: 0 delete, 1 activate, 2 deactivate, 3 update.
    int ServiceCommand(CStringArray& list, int kind);
    // kind: 0 add head, 1 add tail, 2 remove head, 3 remove tail, 4 remove at, 5 insert, 6 set at.
    int MenuCommand(CStringArray& list, int kind);
    CScriptPopupMenu* FindServicePopup(const std::string& kind);
    int ForeachLoop(CStringArray& list, bool sorted);
    // Pops callers until one has a line after its call; false when the stack ran empty.
    bool ResumeCaller();
    // Makes the line the statement; false when the function has no such line.
    bool InstallLine(int line);
    // ExpandTokens of script text while the document's life is watched.
    int ExpandWatched(const std::string& text, std::string* expanded, CRawTokens& raw, CTokenValues& values);
    // expanded: the values joined, when not null.
    int ExpandTokens(const CSplicedText& text, std::string* expanded, CRawTokens& raw, CTokenValues& values,
                     std::vector<bool>* fromValue);
    // eval of a form one level deeper on this thread; past kMaxCallDepth levels nothing is
    // evaluated (0) and the line is marked to end with 257.
    int EvalNested(int (CCommandContext::*eval)(const std::string&, std::string&), const std::string& token,
                   std::string& value);
    // The tokens of a text once its bracketed variables and "$?" shortcuts are rewritten.
    void CutTokens(const CSplicedText& text, CScriptTokenList& tokens);
    // Appends the expanded tokens to raw and values (and fromValue); "$+" joins only back to
    // the floor-th token.
    int ExpandTokenList(const CScriptTokenList& tokens, CRawTokens& raw, CTokenValues& values,
                        std::vector<bool>* fromValue, std::size_t floor);
    // ExpandTokenList of the form's tokens, or of the text when the form holds none.
    int ExpandFormText(const CScriptTokenList* tokens, const std::string& text, std::size_t floor);
    // The form of the current statement: the function's line keeps it, or the context holds it.
    const CStatementForm* FindStatementForm();
    // PreprocessLine; with mayRun, a statement that needs no expansion to be carried out is
    // carried out here (ran).
    int PreprocessStatement(bool mayRun, bool& ran);
    // "%v = %v $+ word" with its variable grown in place; false when the line must be expanded.
    bool AppendInPlace(const CStatementForm& form);
    // ExecuteStatement, or the handler it would call straight away.
    int RunStatement();
    // The expression structure the current statement keeps; null when it keeps none.
    CExprProgram* StatementExpression();
    int RunCommandWord(int code, CStringArray& list);
    int RunWithoutCommandWord(CStringArray& list);
    int AssignArray(const std::string& reference, const std::string& valueText, const std::string& rawValueText,
                    CCommandArgs& valueArgs, bool assignment);

    bool m_bHostGone = false;
    CLifeRef m_objectMapLife;
    // Per token of m_args: whether it came from an expanded value (head words never do).
    std::vector<bool> m_tokenFromValue;
    int m_nCallDepth = 0;
    // A form of the line nested deeper than kMaxCallDepth: its expansion stopped, and so does the run.
    bool m_bNestedTooDeep = false;
    // The form of the current statement and the function running when it was found: its
    // expression is used only while that function still runs.
    CStatementForm* m_pForm = nullptr;
    const CScriptFunction* m_pFormFunction = nullptr;
    std::shared_ptr<CStatementForm> m_pOwnForm; // a form no function line keeps
    std::string m_strExpanded; // reused by each statement
    // The function that the statement's head word named when its line was read, for a statement
    // with nothing after the word (nothing that could change the tables ran since).
    ScriptFunctionPtr m_pCalledFunction;
    std::string m_strCalledHead;
};
