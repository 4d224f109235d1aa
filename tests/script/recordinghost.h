// A document stand-in for running command lines with no window: the script tables, a console
// that records its lines, a record of every document operation the interpreter asked for, and
// a real session whose lines a local server of the test reads.
#pragma once

#include <QTcpServer>
#include <QTcpSocket>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "irc/ircsession.h"
#include "platform/msgtarget.h"
#include "script/interp/commandcontext.h"
#include "script/tables/scriptaccesstable.h"
#include "script/tables/scriptarraytable.h"
#include "script/scriptfile.h"
#include "script/tables/scriptfunction.h"
#include "script/scripthost.h"
#include "script/tables/scriptpopup.h"
#include "script/tables/scriptrandom.h"
#include "script/tables/scripttimer.h"
#include "script/tables/scriptvartable.h"
#include "settings/setting.h"
#include "tests/testutil.h"

// The frame of the session: keeps the numeric replies (command and text) it is told of.
struct CRecordingFrame : CMessageTarget
{
    std::vector<std::string> numerics;
    // Takes l as a pointer to the event and copies its command and text into numerics; other
    // messages are ignored, and the answer is 0 in either case.
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override
    {
        if (msg == WM_IRC_EVENT && w == IRCEV_NUMERIC && l)
            if (auto* e = reinterpret_cast<const CIrcNumericEvent*>(l))
                numerics.push_back(e->GetCommand() + " " + e->GetParamText());
        return 0;
    }
};

// A server that reads the lines a session sends.
struct CLineReader
{
    QTcpServer server;
    QTcpSocket* peer = nullptr;
    // Bytes received after the last LF: the start of a line whose rest is still to come.
    QByteArray pending;
    std::vector<std::string> lines;

    CLineReader()
    {
        // Port 0 lets the system choose a free port, so tests running side by side do not collide;
        // Port() tells which one it became.
        server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        // Both handlers capture this, so a reader must stay where it was constructed. They run
        // from the Qt event loop: lines grows while a test pumps events, not while it computes.
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            peer = server.nextPendingConnection();
            QObject::connect(peer, &QTcpSocket::readyRead, [this] {
                pending += peer->readAll();
                // TCP keeps no line borders: one read may bring half a line or several. With
                // "a\r\nb" pending, "a\r\n" goes to lines and "b" waits for more. The CR LF stays
                // on the stored line, which the marker comparison in SentLines relies on.
                for (int lf; (lf = pending.indexOf('\n')) >= 0; pending.remove(0, lf + 1))
                    lines.push_back(pending.left(lf + 1).toStdString());
            });
        });
    }
    int Port() const { return server.serverPort(); }
};

// A test sets the fields that answer the interpreter's questions, runs lines through Run, and then
// compares calls, console, executed and the variables with what it expects. Overrides that stand
// for requests to a server or window log through Call instead of acting. Some tables are given
// pointers to the host, so it has to stay at one address.
class CRecordingHost : public CScriptHost
{
public:
    // Members are initialized in declaration order: access comes before vars, so the address it
    // gets here belongs to a table not yet constructed and may be stored but not used. The order
    // of this list changes nothing.
    CRecordingHost() : access(this, &vars), arrays(this) { setting.EventSwitch.bCONNECTUseFloodProtection = 0; }

    // Runs a line as the document's entry points do.
    int Run(const std::string& line, const std::string& service = std::string(), CStringArray args = {})
    {
        // A top-level run: it is neither logged in executed nor charged to runBudget, unlike the
        // nested runs that come in through ExecuteCommandEx. args is a by-value parameter, so the
        // address given to the context stays valid until Run returns.
        CCommandContext context;
        context.Prepare(line, channel, &args, service, this);
        const CJumpCountScope scope(*this);
        return context.Run();
    }
    // The text expanded once, as a command's arguments are (status: the expansion's).
    std::string Expand(const std::string& text, const std::string& service = std::string(), CStringArray args = {},
                       int* status = nullptr)
    {
        // Unlike EvaluateText, this hands the arguments to the context and opens no
        // CJumpCountScope; raw and values are needed for the call and then dropped.
        CCommandContext context;
        context.Prepare(text, channel, &args, service, this);
        std::string expanded;
        CRawTokens raw;
        CTokenValues values;
        const int r = context.ExpandArguments(text, expanded, raw, values);
        if (status)
            *status = r;
        return expanded;
    }
    // Adds the function; body: its lines, separated by CR LF.
    void Define(const std::string& name, const std::string& body, const std::string& service = std::string())
    {
        // Wraps the body as a function block: "/a" and "/echo x" become "/a\r\n{\r\n/echo
        // x\r\n}\r\n". The closing brace thus stands at the start of its own line even when the
        // body is empty.
        functions.ParseFunctionBlock(name + "\r\n{\r\n" + body + "\r\n}\r\n", service);
    }
    std::string Var(const std::string& name, const std::string& service = std::string()) const
    {
        std::string value;
        // "<unset>" tells a missing variable from one that holds an empty text.
        return vars.GetVariable(name, service, value) ? value : "<unset>";
    }

    // A session connected to the line reader, registered when this returns true.
    bool ConnectSession()
    {
        session = std::make_unique<CIrcSession>(&frame);
        session->SetSettings(&setting);
        if (session->Connect("127.0.0.1", reader.Port(), "me", "user", "Full Name", "") != 0)
            return false;
        // The reader sends no reply, so registration is reached from the client side alone.
        // Waiting for two lines as well lets the opening lines arrive before the list is cleared;
        // otherwise they could turn up later in SentLines.
        if (!PumpUntil([&] { return session->IsRegistered() && reader.lines.size() >= 2; }))
            return false;
        reader.lines.clear();
        return true;
    }
    // The lines the server read since the last call: a marker line goes out after them and is
    // waited for.
    std::vector<std::string> SentLines()
    {
        const std::string marker = "marker\r\n";
        session->SendLine(CWireBytes(marker));
        // One connection delivers bytes in order, so once the marker is the last line, whatever
        // was sent before it has been read too. The result of the wait is not used: the check
        // below tells whether the marker came.
        PumpUntil([&] { return !reader.lines.empty() && reader.lines.back() == marker; });
        std::vector<std::string> out = std::move(reader.lines);
        reader.lines.clear();
        // Without the marker the list may be incomplete; the extra entry then makes a comparison
        // with the expected lines fail instead of passing on a partial result.
        if (!out.empty() && out.back() == marker)
            out.pop_back();
        else
            out.push_back("(no marker)");
        return out;
    }

    // CScriptEvalHost
    int EvaluateText(const std::string& text, std::string& expanded, CRawTokens& raw, CTokenValues& values,
                     const std::string& service) override
    {
        CCommandContext context;
        context.Prepare(text, channel, nullptr, service, this);
        const CJumpCountScope scope(*this);
        return context.ExpandArguments(text, expanded, raw, values);
    }

    // CScriptHost
    CScriptFunctionTable& GetFunctionTable() override { return functions; }
    CScriptVarTable& GetVarTable() override { return vars; }
    CScriptArrayTable& GetArrayTable() override { return arrays; }
    CScriptObjectMaps& GetObjectMaps() override { return objectMaps; }
    std::map<std::string, std::string>& GetReturnValues() override { return returned; }
    int GetJumpCount() const override { return jumps; }
    void SetJumpCount(int count) override { jumps = count; }
    int GetScriptErrorSwitch() const override { return errorSwitch; }
    void AddConsoleLine(const std::string& text) override { console.push_back(text); }
    CIrcSession* GetSession() override { return session.get(); }
    CSetting* GetSettings() override { return &setting; }
    std::string GetCurrentChannelName() override { return channel; }
    int ExecuteCommand(const std::string& line, const std::string& service) override
    {
        return ExecuteCommandEx(line, CStringArray(), service);
    }
    int ExecuteCommandEx(const std::string& line, const CStringArray& args, const std::string& service) override
    {
        // A harness may bound the work of one input: runs beyond the budget halt.
        if (runBudget == 0)
            return SCRIPT_HALT;
        // With a budget of 2 the first two nested runs leave 1 and 0, and the third halts above
        // without being logged. A negative budget is not counted down, so -1 stays unbounded.
        if (runBudget > 0)
            --runBudget;
        // Logged before it runs, so a line stands ahead of the nested lines it starts itself.
        executed.push_back(line + "|" + service);
        return Run(line, service, args);
    }
    void SetScriptErrorSwitch(int on) override { errorSwitch = on; }
    CScriptTimerWnd* GetScriptTimerWnd() override { return &timerWnd; }
    CScriptPopupTable* GetPopupTable(int kind) override
    {
        // The kind is used directly as an index, so both bounds have to lie within the three
        // entries of popups; other kinds get a null pointer.
        return kind >= SCRIPT_POPUP_MAIN && kind <= SCRIPT_POPUP_CHANNEL ? &popups[kind] : nullptr;
    }
    CScriptRandom& GetRandom() override { return random; }
    BOOL TrackPopupMenu(const CUserPopupMenu& menu, int x, int y, void* owner, CPopupChoice& choice) override
    {
        return track ? track(menu, x, y, owner, choice) : FALSE;
    }
    void JoinChannels(const std::string& c, const std::string& k) override { Call("join", c, k); }
    void PartChannels(const std::string& c, const std::string& m) override { Call("part", c, m); }
    void SendNick(const std::string& n) override { Call("nick", n); }
    void SendQuit(const std::string& m) override { Call("quit", m); }
    void SendList(const std::string& c, const std::string& s) override { Call("list", c, s); }
    void SendAway(const std::string& m) override { Call("away", m); }
    void SendNamesList(const std::string& c) override { Call("names", c); }
    void EditChannelProperties(const std::string& c) override { Call("channel", c); }
    void SendInvite(const std::string& n, const std::string& c) override { Call("invite", n, c); }
    void SendKick(const std::string& c, const std::string& n, const std::string& r) override
    {
        Call("kick", c, n + "|" + r);
    }
    void SendMode(const std::string& t, const std::string& m) override { Call("mode", t, m); }
    void SendTopic(const std::string& c, const std::string& t) override { Call("topic", c, t); }
    void SendTextToTargets(const std::string& t, const std::string& x, BOOL notice) override
    {
        Call(notice ? "notice" : "privmsg", t, x);
    }
    void SendNotice(const std::string& t, const std::string& x) override { SendTextToTargets(t, x, TRUE); }
    int ConnectServer(const std::string& host, int port, const std::string& nick, const std::string& user,
                      const std::string& real, const std::string& password) override
    {
        // Logged as "connect host:port|nick|user|real|password". No connection is made, and the 0
        // reads as success, as it does for the session's own Connect.
        Call("connect", host + ":" + std::to_string(port), nick + "|" + user + "|" + real + "|" + password);
        return 0;
    }
    void SetIgnoreMasks(BOOL add, const CStringArray& masks) override
    {
        std::string joined;
        for (const std::string& m : masks)
            joined += (joined.empty() ? "" : " ") + m;
        Call(add ? "ignore" : "unignore", joined);
    }
    void RestartNotify() override { Call("restartnotify"); }
    // A frame opened on request: a host of its own, with a session unless the test says not.
    CScriptHost* OpenNewConnection() override
    {
        Call("newframe");
        if (!newFrames)
            return nullptr;
        // This host owns the new one. A second request destroys the first opened host, so a
        // pointer returned earlier must not be used after it.
        opened = std::make_unique<CRecordingHost>();
        if (newFrameSession)
            opened->session = std::make_unique<CIrcSession>(&opened->frame);
        return opened.get();
    }
    BOOL ForceDisconnect() override
    {
        Call("disconnect");
        return hasFrame;
    }
    std::time_t GetLocalTime() override { return now ? now : std::time(nullptr); }
    void OpenUrlInBrowser(const std::string& u) override { Call("openurl", u); }
    BOOL PostPasteCommand() override
    {
        Call("paste");
        return TRUE;
    }
    void CopyTextControl(void*, int kind, BOOL all) override { Call(all ? "copyall" : "copy", std::to_string(kind)); }

    // What the $-library reads of the document and its frame.
    std::string GetOwnNick() const override
    {
        if (!session)
            return ownNick;
        return session->GetOwnNick().empty() ? session->GetNick() : session->GetOwnNick();
    }
    void GetScriptWindows(std::vector<CScriptWindowInfo>& out) override { out = windows; }
    void GetUserHost(const std::string& n, std::string& t) const override { t = User(n).host; }
    void GetUserId(const std::string& n, std::string& t) const override { t = User(n).id; }
    void GetUserRealName(const std::string& n, std::string& t) const override { t = User(n).realName; }
    void GetUserComment(const std::string& n, std::string& t) const override { t = User(n).comment; }
    bool SetUserComment(const std::string& n, const std::string& t) override
    {
        // Looks up with find rather than operator[], so a comment for an unknown nick is refused
        // and adds no user.
        const auto it = users.find(n);
        return it != users.end() && (it->second.comment = t, true);
    }
    void GetChannelColumnText(const std::string& n, std::string& t) const override
    {
        const auto it = columnTexts.find(n);
        t = it == columnTexts.end() ? std::string() : it->second;
    }
    bool SetChannelColumnText(const std::string& n, const std::string& t) override
    {
        for (const CScriptWindowInfo& w : windows)
            if (w.name == n)
                return columnTexts[n] = t, true;
        return false;
    }
    CScriptAccessTable& GetAccessTable() override { return access; }
    void GetScriptLists(CStringList& s, CStringList& f, CStringList& st) override
    {
        s = scriptServices;
        f = scriptFiles;
        st = scriptStates;
    }
    BOOL AddScript(const std::string& path) override
    {
        std::string service;
        // The file is read before the lists change, so a failure leaves them alone. On success the
        // three lists grow together, which keeps the same position in each describing one script.
        if (!ReadServiceName(path, service))
            return FALSE;
        scriptServices.push_back(service);
        scriptFiles.push_back(path);
        scriptStates.push_back("off");
        return TRUE;
    }
    BOOL EnableScript(const std::string& service) override
    {
        // st walks in step with scriptServices, so a test that fills the lists by hand must give
        // scriptStates at least as many entries. The first match is switched on; with duplicates
        // the later ones keep their state.
        auto st = scriptStates.begin();
        for (const std::string& s : scriptServices) {
            if (s == service)
                return *st = "on", TRUE;
            ++st;
        }
        return FALSE;
    }
    bool HasMainFrame() override { return hasFrame; }
    bool IsFrameIconic() override { return hasFrame && iconic; }
    bool IsFrameActive() override { return hasFrame && active; }
    // Without a frame the assignment after && is skipped, so the caller's text stays untouched;
    // the two selection getters work alike.
    bool GetInputText(std::string& t) override { return hasFrame && (t = inputText, true); }
    bool GetMainSelection(std::string& t) override { return hasFrame && (t = mainSelection, true); }
    bool GetSubSelection(std::string& t) override { return hasFrame && (t = subSelection, true); }
    bool GetSelectedNames(bool channels, CStringList& names) override
    {
        names = channels ? selectedChannels : selectedUsers;
        return hasFrame;
    }
    void GetCurrentLogFile(std::string& t) override { t = logFile; }
    std::string GetDdeServiceName() override { return "VELORA"; }
    const CSettingList* GetSettingList() override { return nullptr; }
    bool AskText(const std::string& prompt, const std::string& initial, bool imeOff, std::string& text) override
    {
        asked.push_back(prompt + "|" + initial + "|" + (imeOff ? "1" : "0"));
        return ask ? ask(text) : false;
    }
    CScriptHostLookUp& GetHostLookUp() override { return lookUp; }

    struct UserRecord
    {
        std::string host, id, realName, comment;
    };
    // Returns a copy, empty in all fields for an unknown nick. The map compares bytes, so "Nick"
    // and "nick" are two users here.
    UserRecord User(const std::string& nick) const
    {
        const auto it = users.find(nick);
        return it == users.end() ? UserRecord() : it->second;
    }

    std::string ownNick;
    std::vector<CScriptWindowInfo> windows;
    std::map<std::string, UserRecord> users;
    std::map<std::string, std::string> columnTexts;
    CScriptAccessTable access;
    CStringList scriptServices, scriptFiles, scriptStates;
    bool hasFrame = true, iconic = false, active = false;
    std::string inputText, mainSelection, subSelection, logFile;
    CStringList selectedUsers, selectedChannels;
    // The input box: the answer on OK, false for Cancel; none: cancelled.
    std::function<bool(std::string& text)> ask;
    std::vector<std::string> asked; // "prompt|initial|imeOff"
    std::time_t now = 0; // 0: the real clock
    CScriptHostLookUp lookUp;

    CScriptFunctionTable functions;
    CScriptVarTable vars;
    CScriptArrayTable arrays;
    CScriptObjectMaps objectMaps;
    std::map<std::string, std::string> returned;
    int jumps = 0;
    int errorSwitch = 1;
    int runBudget = -1; // nested runs left; -1 without a bound
    std::string channel = "#here";
    std::vector<std::string> console;
    std::vector<std::string> calls; // "join #a|key" ...
    std::vector<std::string> executed; // "line|service" of every nested run
    CScriptPopupTable popups[3];
    CScriptRandom random;
    CScriptTimerWnd timerWnd{this, nullptr};
    // How a popup menu is shown; none: nothing is chosen.
    std::function<BOOL(const CUserPopupMenu&, int, int, void*, CPopupChoice&)> track;
    // setting and frame have to be declared before session, as members are destroyed in reverse
    // order: the session goes first, while the objects it was given pointers to still exist.
    CSetting setting;
    CRecordingFrame frame;
    CLineReader reader;
    std::unique_ptr<CIrcSession> session;
    bool newFrames = true;
    bool newFrameSession = true;
    std::unique_ptr<CRecordingHost> opened;

private:
    void Call(const std::string& what, const std::string& a = {}, const std::string& b = {})
    {
        // Both separators are written even when the arguments are empty: Call("disconnect") logs
        // "disconnect |", blank and bar included.
        calls.push_back(what + " " + a + "|" + b);
    }
};
