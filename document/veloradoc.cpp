/*
 * Joins one connection's session, channel windows, script variables, keyword hits and caught URLs,
 * and reports changes to the registered views as hints. Lines enter through AddLine, which picks
 * the window and decides whether the console gets them too; changes of window go through
 * SetCurrentChannel, which also fires the script event. Scripts and dialogs run from here can
 * close the document, so methods that start them watch its life with a CLoopScope and stop once it
 * is gone. Settings come from the frame, and a document without a frame has none.
 */
#include "document/veloradoc.h"

#include <QApplication>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "document/externalreport.h"
#include "irc/ircparse.h"
#include "script/scriptddeclient.h"
#include "irc/ircevent.h"
#include "irc/ircsession.h"
#include "platform/nestedloop.h"
#include "platform/sjis.h"
#include "res/stringids.h"
#include "res/stringtable.h"
#include "res/textformat.h"
#include "script/interp/commandcontext.h"
#include "settings/setting.h"
#include "settings/strutil.h"

namespace {
// Takes the place of a missing report, so m_pReport can be called without a null check;
// SetExternalReport(nullptr) comes back to it.
CNoExternalReport& NoReport()
{
    static CNoExternalReport report;
    return report;
}

} // namespace

void CVeloraDoc::WarningBeep()
{
    // The cast fails without an application object or with a plain QCoreApplication, where there
    // is no GUI to beep.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}

CVeloraDoc::CVeloraDoc(CDocFrame* pFrame)
    : m_events(this), m_access(this, &m_vars), m_arrays(this, "@", "[", "]"), m_pFrame(pFrame), m_pReport(&NoReport())
{
    m_channels.SetUserTable(&m_users);
}

CVeloraDoc::~CVeloraDoc()
{
    // The session first: it ends its DCC sessions while the rest of the document still answers.
    delete m_pSession;
    m_pSession = nullptr;
    // The records belong to the document while the list holds plain pointers, so they are deleted
    // one by one. No uncapture hints go out, unlike in RemoveHit.
    for (int i = 0; i < m_hits.GetCount(); ++i)
        delete m_hits.GetAt(i);
    m_hits.RemoveAll();
    if (m_pDdeClient)
        m_pDdeClient->ForgetHost(this);
    // The fetches end before the tables their callbacks would run in.
    if (m_pHttpRequestWnd)
        m_pHttpRequestWnd->Shutdown();
    m_pHttpRequestWnd.reset();
    m_pCurrentChannel = nullptr;
}

void CVeloraDoc::FireComResult(const std::string& setting, const std::string& service, const std::string& function,
                               const std::string& value)
{
    m_pReport->FireScriptEvent(setting, service, function, value);
}

// Without a frame, answer runs with false before this returns, so a caller must be ready for it at
// once.
void CVeloraDoc::AskYesNo(const std::string& text, std::function<void(bool)> answer)
{
    if (m_pFrame)
        m_pFrame->AskYesNoLater(text, std::move(answer));
    else
        answer(false);
}

// Can be called again: the timer window, the request window and the session are each made only
// when absent.
BOOL CVeloraDoc::OnNewDocument()
{
    UpdateTitle();
    m_random.Seed(static_cast<unsigned>(std::time(nullptr)));
    CreateScriptTimerWnd();
    if (!m_pHttpRequestWnd) {
        m_pHttpRequestWnd = std::make_unique<CHttpRequestWnd>(this);
        m_pHttpRequestWnd->SetQuestions(this);
    }
    if (!m_pSession) {
        m_pSession = new CIrcSession(m_pFrame ? m_pFrame->GetEventTarget() : nullptr, WM_IRC_EVENT);
        // The session asks for the settings through this call instead of keeping a pointer. The
        // lambda captures this, which holds because the destructor deletes the session first.
        m_pSession->SetSettingsSource([this] { return GetSettings(); });
        if (m_pFrame) {
            m_pSession->SetSettingList(m_pFrame->GetSettingList());
            m_pSession->SetDccDialogHost(m_pFrame->GetDccDialogHost());
        }
    }
    return TRUE;
}

// Null without a frame, so callers test it. A non-null result also means that m_pFrame is set,
// which SaveModified relies on.
CSetting* CVeloraDoc::GetSettings() const
{
    return m_pFrame ? m_pFrame->GetFrameSetting() : nullptr;
}

std::string CVeloraDoc::GetCurrentChannelName() const
{
    return m_pCurrentChannel ? m_pCurrentChannel->GetName() : std::string();
}

// A repeated or out-of-range state is ignored.
void CVeloraDoc::SetConnectionState(int nState)
{
    if (nState == m_nState || nState < DOCSTATE_DISCONNECTED || nState > DOCSTATE_RECONNECT_WAIT)
        return;
    // Set before any line goes out, so receivers already see the new state and a nested call with
    // the same state returns at once.
    m_nState = nState;
    switch (nState) {
    case DOCSTATE_DISCONNECTED:
        WarningBeep();
        AddConsoleLine(LoadString(IDS_LINK_LOST) + "\r\n");
        break;
    case DOCSTATE_CONNECTING: {
        // False means that the document may have been closed by the window change; no member may
        // be touched after it, not even for the title.
        if (!JoinConsole())
            return;
        std::string text;
        if (const CSetting* pSetting = GetSettings())
            text = FormatText("%s:%d ", {pSetting->HostName, std::to_string(pSetting->Port)});
        AddConsoleLine(text + LoadString(IDS_CONNECTING) + "\r\n");
        break;
    }
    case DOCSTATE_CONNECTED:
        m_strInvitedChannel.clear();
        if (!JoinConsole())
            return;
        AddConsoleLine(LoadString(IDS_CONNECTED_WAITING) + "\r\n");
        UpdateAllViews<VH_CONNECTED>(true);
        break;
    case DOCSTATE_RECONNECT_WAIT:
        AddConsoleLine(LoadString(IDS_RECONNECT_WAIT) + "\r\n");
        break;
    }
    UpdateTitle();
}

std::string CVeloraDoc::GetStateText() const
{
    switch (m_nState) {
    case DOCSTATE_CONNECTING:
        return LoadString(IDS_CONNECTING);
    case DOCSTATE_CONNECTED:
        if (m_strNick.empty())
            return LoadString(IDS_CONNECTED_WAITING);
        if (m_pSession && m_pSession->IsRegistered())
            return m_strNick + " at " + m_pSession->GetHost();
        return m_strNick;
    case DOCSTATE_RECONNECT_WAIT:
        return LoadString(IDS_RECONNECT_WAIT);
    default:
        return LoadString(IDS_NOT_CONNECTED);
    }
}

// A channel's title is its display name, its modes in brackets and its topic: with modes +ntl,
// limit 50 and a hidden key, the brackets hold "+ntl 50". The console, or no current window, shows
// the connection state instead.
void CVeloraDoc::UpdateTitle()
{
    const CChannel* pChannel = m_pCurrentChannel;
    std::string title;
    if (!pChannel || pChannel->IsConsole()) {
        title = GetStateText();
    } else {
        title = pChannel->GetName();
        GetDisplayName(title);
        std::string modes = pChannel->GetModeString();
        if (!pChannel->m_strLimit.empty())
            modes += " " + pChannel->m_strLimit;
        // Without a setting the key stays hidden, as by default.
        const CSetting* pSetting = GetSettings();
        if (pSetting && !pSetting->EventSwitch.bMODEHideKeyword && !pChannel->m_strKey.empty())
            modes += " " + pChannel->m_strKey;
        // A lone "+" means that no mode is set, so the brackets are left out.
        if (!modes.empty() && modes != "+")
            title += " [" + modes + "]";
        if (!pChannel->GetTopic().empty())
            title += " " + pChannel->GetTopic();
    }
    // The dots are added after the cut, so a shortened title may be up to three bytes longer than
    // kMaxTitleBytes.
    if (title.size() > kMaxTitleBytes) {
        title.resize(SjisCutLength(title, kMaxTitleBytes));
        title += "...";
    }
    // Many changes lead here without altering the text; the frame is told only of a real
    // difference.
    if (title == m_strTitle)
        return;
    m_strTitle = title;
    if (m_pFrame)
        m_pFrame->OnDocumentTitleChanged();
}

// Shows the line in its own window, and also in the console when that window is missing or
// inactive. A nick line is never sent on to the console, and a line for the console or an active
// window is broadcast once. The line object is changed: afterwards its channel may be the console.
void CVeloraDoc::AddLine(CDisplayLine& line)
{
    CChannel* pChannel = line.GetChannel();
    if (!pChannel) {
        pChannel = m_channels.Find(line.GetTargetName());
        line.SetChannel(pChannel);
    }
    // Decided before the broadcast: a receiver may run a command line that closes or drops
    // the window.
    const bool toConsole =
        line.GetKind() != DL_NICK && !(pChannel && (pChannel->IsConsole() || pChannel->IsActive()));
    if (pChannel)
        UpdateAllViews<VH_ADD_LINE>(&line);
    if (!toConsole)
        return;
    // Asked for only now, because GetConsoleChannel may create the console and send hints of its
    // own.
    line.SetChannel(GetConsoleChannel());
    UpdateAllViews<VH_ADD_LINE>(&line);
}

// A copy, so the caller can go through it while views register or leave; a pointer in it may then
// belong to a view no longer registered.
std::vector<CDocView*> CVeloraDoc::GetViews() const
{
    std::vector<CDocView*> views;
    views.reserve(m_views.size());
    for (const ViewEntry& entry : m_views)
        views.push_back(entry.pView);
    return views;
}

// Returns the current window whichever one was passed; the hint goes out only when the two are the
// same.
CChannel* CVeloraDoc::NotifyTextPositionChanged(CChannel* pChannel)
{
    if (pChannel && pChannel == m_pCurrentChannel)
        UpdateAllViews<VH_FREEZE_STATE>();
    return m_pCurrentChannel;
}

void CVeloraDoc::AddConsoleLine(const std::string& text)
{
    CDisplayLine line(GetConsoleChannel(), DL_PLAIN, text, DL_ORDINARY);
    AddLine(line);
}

void CVeloraDoc::AddLineToTarget(const std::string& target, const std::string& text, int nEmphasis)
{
    CDisplayLine line = CDisplayLine::CDisplayLineByTarget(target, DL_PLAIN, text, nEmphasis);
    AddLine(line);
}

void CVeloraDoc::EchoToTarget(const std::string& target, const std::string& text)
{
    // The alias is resolved in place, hence the copy. AddLineToTarget itself takes the name as it
    // is.
    std::string name = target;
    ResolveChannelAlias(name);
    AddLineToTarget(name, text, DL_ORDINARY);
}

// TRUE lets the document close; FALSE keeps it open or tells that it has already gone during a
// dialog.
BOOL CVeloraDoc::SaveModified()
{
    // Ending on a signal (also while the hits are shown) nobody is there to answer: the exit
    // goes on without the hits or the question. Both questions are dialogs, whose loops may
    // close this very document: it is then not closed a second time.
    CLoopScope scope;
    scope.Watch(kLoopDocument, HostLife());
    CSetting* pSetting = GetSettings();
    if (!NestedLoop::IsEnding() && pSetting && !pSetting->EventSwitch.bEXITHideKeywordContextDialog &&
        !m_hits.IsEmpty()) {
        m_pFrame->ShowKeywordHits();
        if (scope.IsGone())
            return FALSE;
        UpdateHitViews(0);
        // The dialog ran its own event loop.
        pSetting = GetSettings();
    }
    // Done before the question, so the variables are saved even when the user then cancels the
    // exit.
    SaveScriptVariables();
    if (NestedLoop::IsEnding() || !pSetting || pSetting->EventSwitch.bEXITHideConfirmExitDialog ||
        (!pSetting->Connected && m_hits.IsEmpty()))
        return TRUE;
    // While all documents are closing, this one asks nothing itself and only notes that it would
    // have.
    if (m_pFrame->IsClosingAll()) {
        m_pFrame->NoteCloseAsked();
        return TRUE;
    }
    const std::string name = pSetting->Connected ? pSetting->Name : LoadString(IDS_NOT_CONNECTED);
    const int answer = m_pFrame->AskExitConfirm(name);
    if (scope.IsGone())
        return FALSE;
    switch (answer) {
    case IDCANCEL:
        return FALSE;
    case IDC_ICONIFY:
        m_pFrame->Iconify();
        return FALSE;
    // Any answer other than cancel or iconify lets the exit go on.
    default:
        return TRUE;
    }
}

void CVeloraDoc::AddView(CDocView* pView)
{
    if (!pView)
        return;
    for (const ViewEntry& e : m_views)
        if (e.pView == pView)
            return;
    // Each registration gets a fresh number, even for a view that was registered before.
    m_views.push_back({pView, ++m_nNextViewId});
}

void CVeloraDoc::RemoveView(CDocView* pView)
{
    m_views.erase(std::remove_if(m_views.begin(), m_views.end(), [pView](const ViewEntry& e) { return e.pView == pView; }),
                  m_views.end());
}

// Goes through a copy of the list, since a receiver may add or remove views. Each view is looked
// up again by its registration number just before its call: if view 1 removes view 2, view 2 is
// skipped and view 3 still gets the hint. Numbers are compared rather than pointers because a new
// view may have the address of a removed one. A view added meanwhile does not get this hint.
void CVeloraDoc::UpdateAllViews(const CViewHint& hint)
{
    const std::vector<ViewEntry> views = m_views;
    for (const ViewEntry& v : views) {
        const bool registered = std::any_of(m_views.begin(), m_views.end(), [&v](const ViewEntry& e) {
            return e.nId == v.nId;
        });
        if (registered)
            v.pView->OnUpdate(hint);
    }
}

void CVeloraDoc::SetExternalReport(CExternalReport* pReport)
{
    m_pReport = pReport ? pReport : &NoReport();
}

// The first call creates the console and announces it, the window before the line that opens it;
// later calls just return it.
CChannel* CVeloraDoc::GetConsoleChannel()
{
    if (CChannel* pConsole = m_channels.PeekConsole())
        return pConsole;
    CChannel* pConsole = m_channels.GetConsole();
    UpdateAllViews<VH_WINDOW_CREATED>(pConsole);
    CDisplayLine line(pConsole, DL_OPENED, std::string(), DL_ORDINARY);
    UpdateAllViews<VH_CHANNEL_SET>(&line);
    return pConsole;
}

// An inactive window is activated and announced only when bActivate is set, while an active one is
// returned with no hint. A new window always sends VH_WINDOW_CREATED, but is announced as opened
// only with bActivate; otherwise it is put into the inactive state.
CChannel* CVeloraDoc::OpenChannelWindow(const std::string& name, const std::string& rawName, int bActivate)
{
    bool announce = false;
    CChannel* pChannel = m_channels.Find(name, rawName, FIND_NAME_MUST_MATCH);
    if (pChannel) {
        if (!pChannel->IsActive() && bActivate) {
            pChannel->Activate(1, GetSettings());
            UpdateAllViews<VH_WINDOW_REACTIVATED>(pChannel);
            announce = true;
        }
    } else {
        pChannel = m_channels.CreateChannel(name, rawName, GetSettings(), 0);
        UpdateAllViews<VH_WINDOW_CREATED>(pChannel);
        if (bActivate)
            announce = true;
        else
            pChannel->Activate(0, nullptr);
    }
    // Marked on every call for a channel name, also when the window was already open.
    if (IsChannelName(name))
        pChannel->SetNamesPending(1);
    if (announce) {
        CDisplayLine line(pChannel, DL_OPENED, std::string(), DL_ORDINARY);
        UpdateAllViews<VH_CHANNEL_SET>(&line);
    }
    return pChannel;
}

// Returns false when the document may be gone, so the caller must then leave its members alone. A
// null or already current window counts as success and fires no event.
bool CVeloraDoc::SetCurrentChannel(CChannel* pChannel)
{
    if (!pChannel || pChannel == m_pCurrentChannel)
        return true;
    m_vars.ClearEventVariables();
    std::string prev, prevDisplay;
    if (m_pCurrentChannel) {
        prev = m_pCurrentChannel->GetName();
        prevDisplay = prev;
        GetDisplayName(prevDisplay);
    }
    // Both variables are set before the event fires, so its lines can read where the user came
    // from. They are empty when no window was current.
    m_vars.SetGlobal("$prev#", prev);
    m_vars.SetGlobal("$prevchan", prevDisplay);
    m_pCurrentChannel = pChannel;
    UpdateTitle();
    UpdateAllViews<VH_CURRENT_CHANNEL>(pChannel);
    CStringList services, lines;
    CLoopScope scope;
    scope.Watch(kLoopDocument, HostLife());
    m_events.FireEvent("CHANGECHANNEL", CStringList(), services, lines, std::string(), std::string());
    // RunEventLines works on this document, so it must not be reached once the event has closed
    // it.
    if (scope.IsGone())
        return false;
    return RunEventLines(lines, services);
}

// Drops the inactive windows other than the console and numbers the rest anew.
void CVeloraDoc::RenumberChannels()
{
    // The list is whole again before any hint goes out, so a receiver that runs a command line
    // sees every kept window and none of the dropped ones.
    std::vector<CChannel*> dropped;
    bool changed = false;
    CSetting* pSetting = GetSettings();
    for (CChannel* pChannel : m_channels.TakeAll()) {
        if (!pChannel->IsActive() && !pChannel->IsConsole()) {
            dropped.push_back(pChannel);
            changed = true;
            continue;
        }
        const int number = m_channels.AllocateNumber(pChannel->GetName(), pSetting);
        if (number != pChannel->m_nNumber) {
            pChannel->m_nNumber = number;
            changed = true;
        }
        // Each kept window is back in the list before a number is allocated for the next one.
        m_channels.InsertByNumber(pChannel);
    }
    for (CChannel* pChannel : dropped) {
        // Destroyed at the end of this pass, so receivers of VH_WINDOW_REMOVED can still use the
        // pointer, but must not keep it.
        std::unique_ptr<CChannel> gone(pChannel);
        // Neither the current window nor the user table may keep the pointer.
        if (m_pCurrentChannel == pChannel) {
            m_pCurrentChannel = nullptr;
            UpdateTitle();
        }
        pChannel->Deactivate(&m_users);
        UpdateAllViews<VH_WINDOW_REMOVED>(pChannel);
    }
    if (changed)
        UpdateAllViews<VH_CHANNEL_SET>(nullptr);
}

// A positive n steps back and a negative one forward: 2 calls PrevChannel twice, -1 calls
// NextChannel once. The scope is asked before each step, as PrevChannel and NextChannel do not
// report a closed document.
void CVeloraDoc::StepChannels(int n)
{
    // Each step may run CHANGECHANNEL lines that close the document.
    CLoopScope scope;
    scope.Watch(kLoopDocument, HostLife());
    for (long long i = n; i > 0 && !scope.IsGone(); --i)
        PrevChannel();
    for (long long i = n; i < 0 && !scope.IsGone(); ++i)
        NextChannel();
}

void CVeloraDoc::NextChannel()
{
    if (!m_pCurrentChannel)
        return;
    // The name goes in as the starting point and comes back as the neighbour's, so it has to be a
    // copy.
    std::string name = m_pCurrentChannel->GetName();
    if (m_channels.GetNextChannelName(name))
        SwitchToChannel(name);
}

void CVeloraDoc::PrevChannel()
{
    if (!m_pCurrentChannel)
        return;
    std::string name = m_pCurrentChannel->GetName();
    if (m_channels.GetPrevChannelName(name))
        SwitchToChannel(name);
}

// Without a window of that name the session is asked to join it, and the current window stays.
// True therefore means that the document is still there, not that the window changed.
bool CVeloraDoc::SwitchToChannel(const std::string& name)
{
    if (CChannel* pChannel = m_channels.Find(name))
        return SetCurrentChannel(pChannel);
    if (m_pSession)
        m_pSession->Join(name, std::string());
    return true;
}

bool CVeloraDoc::JoinConsole()
{
    return SetCurrentChannel(GetConsoleChannel());
}

void CVeloraDoc::ResolveChannelAlias(std::string& name) const
{
    if (const CSetting* pSetting = GetSettings())
        pSetting->ResolveChannelAlias(name);
}

void CVeloraDoc::GetDisplayName(std::string& name) const
{
    if (const CSetting* pSetting = GetSettings())
        pSetting->ToDisplayChannelName(name);
}

bool CVeloraDoc::SetChannelIconIndex(const std::string& name, int index)
{
    return m_channels.SetChannelIconIndex(name, index);
}

bool CVeloraDoc::SetChannelIconPath(const std::string& name, const std::string& path)
{
    return m_channels.SetChannelIconPath(name, path);
}

void CVeloraDoc::GetChannelColumnText(const std::string& name, std::string& text) const
{
    // Resolved on a copy, so an alias and its channel lead to the same text and the caller's name
    // is unchanged.
    std::string resolved = name;
    ResolveChannelAlias(resolved);
    text = m_channels.GetChannelColumnText(resolved);
}

bool CVeloraDoc::SetChannelColumnText(const std::string& name, const std::string& text)
{
    std::string resolved = name;
    ResolveChannelAlias(resolved);
    return m_channels.SetChannelColumnText(resolved, text);
}

// Writes the next nick to try into nick, or returns false and leaves it alone when there is none.
// It works on the first nine characters, not bytes, so that a double-byte character is never
// split.
bool CVeloraDoc::MakeAlternativeNick(std::string& nick) const
{
    const CSetting* pSetting = GetSettings();
    if (!pSetting || !pSetting->EventSwitch.bCONNECTUseAutoNickSelect || nick.empty())
        return false;
    const int schema = pSetting->EventSwitch.CONNECTNickSelectSchema;
    if (schema != 0 && schema != 1)
        return false;
    // Where each of the first nine characters starts, and where the last of them ends.
    std::vector<std::size_t> start;
    std::size_t end = 0;
    while (end < nick.size() && start.size() < 9) {
        start.push_back(end);
        end += SjisCharLen(nick, end);
    }
    // At least 1, because an empty nick was turned away above; charAt(n - 1) depends on it.
    const std::size_t n = start.size();
    const auto charAt = [&](std::size_t k) {
        const std::size_t to = k + 1 < n ? start[k + 1] : end;
        return std::string_view(nick).substr(start[k], to - start[k]);
    };
    // Counts up a final digit: guest gives guest0, then guest1 and so on to guest9, after which
    // there is none. From nine characters on, the digit takes the place of the ninth and the rest
    // is cut: abcdefghijk gives abcdefgh0.
    if (schema == 0) {
        const std::string_view c = charAt(n - 1);
        if (c.size() == 1 && c[0] >= '0' && c[0] <= '8') {
            nick = nick.substr(0, start[n - 1]) + static_cast<char>(c[0] + 1);
            return true;
        }
        if (c == "9")
            return false;
        nick = (n <= 8 ? nick : nick.substr(0, start[8])) + "0";
        return true;
    }
    // Fills up with underscores to nine characters, then overwrites from the right: guest grows to
    // guest____, which gives gues_____, until all nine are underscores.
    if (n <= 8) {
        nick += "_";
        return true;
    }
    for (std::size_t k = n; k-- > 0;) {
        const std::string_view c = charAt(k);
        if (c != "_") {
            // c looks into nick and is stale after the replacement, so the loop has to end here.
            nick.replace(start[k], c.size(), "_");
            return true;
        }
    }
    return false;
}

void CVeloraDoc::RemoveHit(int i)
{
    CHitRecord* pRecord = m_hits.GetAt(i);
    if (!pRecord)
        return;
    // Out of the list first: a receiver that removes hits itself cannot reach it again.
    m_hits.Remove(pRecord);
    // Keeps the record alive until the hint has been handled, because receivers get its address.
    // The hint is needed only while lines are still being captured into it.
    std::unique_ptr<CHitRecord> gone(pRecord);
    if (pRecord->m_nCaptureLines != 0)
        UpdateAllViews<VH_UNCAPTURE>(pRecord);
}

void CVeloraDoc::RemoveUrl(int i)
{
    // An index outside the list gives null from GetAt, which Take answers with null. The entry has
    // left the list before the hint goes out and lives until the end of this method.
    std::unique_ptr<CUrlEntry> gone = m_urls.Take(m_urls.GetAt(i));
    if (gone && gone->m_hit.m_nCaptureLines != 0)
        UpdateAllViews<VH_UNCAPTURE>(&gone->m_hit);
}

CUrlEntry* CVeloraDoc::AddUrl(const std::string& url)
{
    CUrlEntry* pEntry = m_urls.AddUrl(url);
    // Comes after the entry is stored, but before the caller can fill in its hit record.
    if (m_pFrame)
        m_pFrame->UpdateUrlMenu();
    return pEntry;
}

int CVeloraDoc::ExecuteCommandEx(const std::string& line, const CStringArray& args, const std::string& service)
{
    // The context takes a pointer to arguments it may change, so it gets a copy, declared first so
    // that it outlives the context.
    CStringArray topArgs = args;
    CCommandContext context;
    context.Prepare(line, GetCurrentChannelName(), &topArgs, service, this);
    const CJumpCountScope jumps(*this);
    return context.Run();
}

void CVeloraDoc::CreateScriptTimerWnd()
{
    if (m_pTimerWnd)
        return;
    m_pTimerWnd = std::make_unique<CScriptTimerWnd>(this, nullptr);
    m_pTimerWnd->CreateHidden();
}

CScriptPopupTable* CVeloraDoc::GetPopupTable(int kind)
{
    // kind is used as an index, so a value outside the range from SCRIPT_POPUP_MAIN to
    // SCRIPT_POPUP_CHANNEL gives null.
    return kind >= SCRIPT_POPUP_MAIN && kind <= SCRIPT_POPUP_CHANNEL ? &m_popups[kind] : nullptr;
}

BOOL CVeloraDoc::TrackPopupMenu(const CUserPopupMenu& menu, int x, int y, void* owner, CPopupChoice& choice)
{
    return m_pFrame ? m_pFrame->TrackPopupMenu(menu, x, y, owner, choice) : FALSE;
}

int CVeloraDoc::ExecuteCommand(const std::string& line, const std::string& service)
{
    return ExecuteCommandEx(line, CStringArray(), service);
}

int CVeloraDoc::ExecuteLine(const std::string& line)
{
    return ExecuteCommandEx(line, CStringArray(), std::string());
}

int CVeloraDoc::ExecuteLineEx(const std::string& line, const CStringArray& args)
{
    return ExecuteCommandEx(line, args, std::string());
}

// Differs from ExecuteCommandEx in handing the context the text control and its kind.
int CVeloraDoc::ExecuteWithArgs(const std::string& line, const CStringArray& args, const std::string& service,
                                void* textControl, int kind)
{
    CStringArray topArgs = args;
    CCommandContext context;
    context.PrepareForView(line, GetCurrentChannelName(), &topArgs, service, this, textControl, kind);
    const CJumpCountScope jumps(*this);
    return context.Run();
}

// Only expands the text and its tokens; the line is not run, and there are no arguments to refer
// to.
int CVeloraDoc::EvaluateText(const std::string& text, std::string& expanded, CRawTokens& rawTokens,
                             CTokenValues& values, const std::string& service)
{
    CCommandContext context;
    context.Prepare(text, GetCurrentChannelName(), nullptr, service, this);
    const CJumpCountScope jumps(*this);
    return context.ExpandArguments(text, expanded, rawTokens, values);
}

void CVeloraDoc::EditChannelProperties(const std::string& channel)
{
    if (m_pFrame)
        m_pFrame->EditChannelProperties(channel);
}

void CVeloraDoc::OpenUrlInBrowser(const std::string& url)
{
    if (m_pFrame)
        m_pFrame->OpenUrl(url);
}

// FALSE when there is no frame or it has no event target, as nothing could then take the command.
BOOL CVeloraDoc::PostPasteCommand()
{
    CMessageTarget* target = m_pFrame ? m_pFrame->GetEventTarget() : nullptr;
    return target ? target->PostMessage(WM_COMMAND, ID_EDIT_PASTE, 0) : FALSE;
}

void CVeloraDoc::CopyTextControl(void* control, int kind, BOOL all)
{
    if (m_pFrame)
        m_pFrame->CopyTextControl(control, kind, all);
}

// The document's own nick wins; before it is set, the session's own nick is used, and failing that
// the one from GetNick. Empty without either a nick or a session.
std::string CVeloraDoc::GetOwnNick() const
{
    if (!m_strNick.empty())
        return m_strNick;
    if (m_pSession)
        return m_pSession->GetOwnNick().empty() ? std::string(m_pSession->GetNick()) : m_pSession->GetOwnNick();
    return std::string();
}
