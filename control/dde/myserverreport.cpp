// The report topics: hot links on IRC events, window events, keyword hits and messages, and the
// scripts other programs register to run on an event.
#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>

#include "control/dde/myserver.h"
#include "document/veloradoc.h"
#include "irc/ircevent.h"
#include "platform/sjis.h"
#include "settings/setting.h"
#include "settings/strutil.h"
#include "ui/frame/veloraview.h"

namespace {

struct EventName
{
    const char* name;
    int code;
};

// Code 21 has no name.
constexpr EventName kEventNames[] = {
    {"NOERROR", 0},          {"WINDOWS_ERROR", 1},      {"WINSOCK_ERROR", 2},
    {"DIALOG_CHANGED", 3},   {"NICK", 4},               {"JOIN", 5},
    {"PRIV", 6},             {"NOTICE", 7},             {"TOPIC", 8},
    {"NAMES", 9},            {"PART", 10},              {"QUIT", 11},
    {"MODE", 12},            {"ERROR", 13},             {"KICK", 14},
    {"LOST_CONNECTION", 15}, {"DCC_RECEIVE_START", 16}, {"CONNECTED", 17},
    {"INVITE", 18},          {"IPHONE_REQUEST", 19},    {"SCRIPT_EXECUTE", 20},
    {"ACTION", 22},          {"IPHONE_SEND", 23},       {"ISON", 24},
    {"WHOIS", 25},           {"CTCP", 26},              {"WHO", 27},
    {"CHANNEL_LIST", 28},    {"CHANNEL_LISTEND", 29},   {"CTCPREPLY", 30},
    {"NUMERIC", 31},         {"NETMEETING_SEND", 32},   {"NETMEETING_REQUEST", 33},
};

// FindReportItem pairs these names with its item array by position, so a new name goes at the same
// index in both; its static_assert compares the lengths only, not the order.
const char* const kReportItems[] = {"EVENT_JOIN", "EVENT_PART", "EVENT_NICK", "EVENT_WHOIS", "EVENT_WHO",
                                    "EVENT_TOPIC", "EVENT_QUIT", "EVENT_MODE", "EVENT_KICK", "EVENT_MOVE",
                                    "EVENT_SIZE", "EVENT_KEY", "MSGALL"};

// Cuts text at the first separator: the head goes to part, the rest stays in text (empty when
// there is no separator).
std::string TakeField(std::string& text, char separator)
{
    const std::size_t pos = text.find(separator);
    // Without a separator pos is npos, so substr returns the whole text: the last field comes out
    // complete.
    std::string part = text.substr(0, pos);
    text = pos == std::string::npos ? std::string() : text.substr(pos + 1);
    return part;
}

bool Contains(const std::vector<const CDdeScriptReport*>& list, const CDdeScriptReport* p)
{
    return std::find(list.begin(), list.end(), p) != list.end();
}

} // namespace

// One data string serves every advise, and the text is fetched from it only after the post. Texts
// that come in quick succession therefore wait here and go out one by one, in order, instead of
// overwriting each other.
void CAdviseTextQueue::Set(CDDEStringItem& item, std::string& data, const std::string& text)
{
    m_texts.push_back(text);
    // The text being sent stays at the front until its turn is over, so a size of 1 means nothing
    // was under way; with 2 or more, the queued call in SendFront sends the next.
    if (m_texts.size() == 1)
        SendFront(item, data);
}

void CAdviseTextQueue::SendFront(CDDEStringItem& item, std::string& data)
{
    data = m_texts.front();
    item.PostAdvise();
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object no queued call can run. Emptying the queue lets the next Set
    // find size 1 and send at once.
    if (!app) {
        m_texts.clear();
        return;
    }
    // Queued behind the advise just posted, so it runs once that advise has fetched its text.
    std::weak_ptr<bool> alive = m_alive;
    // The call holds item and data by reference, and alive tells only whether the queue still
    // exists: both must live at least as long as the queue does.
    QMetaObject::invokeMethod(
        app,
        [this, alive, &item, &data] {
            if (alive.expired())
                return;
            m_texts.pop_front();
            if (!m_texts.empty())
                SendFront(item, data);
        },
        Qt::QueuedConnection);
}

// Case is ignored: "join" and "JOIN" both give 5. An unknown or empty name gives -1, which no
// entry of the table uses.
int EventCodeFromName(const std::string& name)
{
    for (const EventName& e : kEventNames)
        if (SjisCompareNoCase(name, e.name) == 0)
            return e.code;
    return -1;
}

// Sets the mark without which FindReportItem does not hand the item out, and drops the old text so
// that a new link does not start with it.
BOOL CReportItem::CanAdvise(UINT wFmt)
{
    m_strData.clear();
    m_bAdvised = 1;
    return IsSupportedFormat(static_cast<WORD>(wFmt));
}

// The message text goes last because it may hold commas itself: "net,me,#a,hi, all" still splits
// correctly at its first three. An empty nick is replaced by the user's own.
void CReportItem::ReportMessage(const std::string& setting, const std::string& ownNick,
                                const CIrcMessageEvent& message)
{
    const std::string& nick = message.GetNick().empty() ? ownNick : message.GetNick();
    SetData(setting + "," + nick + "," + message.GetTarget() + "," + message.GetText());
}

BOOL CReportMsgTopic::CanAdvise(UINT wFmt, const std::string& item)
{
    if (m_pServer)
        m_pServer->Status(" ReportMsgTopic Can Advise");
    return CDDETopic::CanAdvise(wFmt, item);
}

CReportScriptTopic::~CReportScriptTopic()
{
    for (CDDEItem* p : m_OwnItems)
        delete p;
}

// AdvStart adds an item per loop without looking for an equal name, so two may share one; the
// earliest added is found.
CDDEItem* CReportScriptTopic::FindItem(const std::string& item)
{
    for (CDDEItem* p : m_OwnItems)
        if (SjisCompareNoCase(p->m_strName, item) == 0)
            return p;
    return nullptr;
}

BOOL CReportScriptTopic::CanAdvise(UINT wFmt, const std::string& item)
{
    if (m_pServer)
        m_pServer->Status(" ReportScriptTopic Can Advise");
    CDDEItem* p = FindItem(item);
    return p ? p->CanAdvise(wFmt) : FALSE;
}

// On TRUE the topic owns the item, and RemoveOwnItem or the destructor deletes it; it must come
// from new and be deleted nowhere else.
BOOL CReportScriptTopic::AddOwnItem(CDDEItem* pItem)
{
    if (!pItem)
        return FALSE;
    m_OwnItems.push_back(pItem);
    pItem->m_pTopic = this;
    return TRUE;
}

// An item that is not in the list is left alone, not deleted. Otherwise pItem is dangling on
// return, so callers clear their own pointers to it first.
void CReportScriptTopic::RemoveOwnItem(CDDEItem* pItem)
{
    auto it = std::find(m_OwnItems.begin(), m_OwnItems.end(), pItem);
    if (it == m_OwnItems.end())
        return;
    m_OwnItems.erase(it);
    delete pItem;
}

// Returns null both for an unknown name and for an item no client has asked to be advised on. The
// name must match in case.
CReportItem* CMyServer::FindReportItem(const std::string& name)
{
    CReportItem* const items[] = {&m_itemEventJoin,  &m_itemEventPart, &m_itemEventNick, &m_itemEventWhois,
                                  &m_itemEventWho,   &m_itemEventTopic, &m_itemEventQuit, &m_itemEventMode,
                                  &m_itemEventKick,  &m_itemEventMove, &m_itemEventSize, &m_itemEventKey,
                                  &m_itemMsgAll};
    static_assert(std::size(items) == std::size(kReportItems));
    for (std::size_t i = 0; i < std::size(items); ++i)
        if (name == kReportItems[i])
            return items[i]->m_bAdvised ? items[i] : nullptr;
    return nullptr;
}

BOOL CMyServer::AdvStart(HCONV hConv, UINT wFmt, const std::string& topic, const std::string& item)
{
    // A refused loop leaves nothing behind: no item and no script that runs for nobody.
    if (wFmt != CF_TEXT)
        return CanAdvise(wFmt, topic, item);
    auto* own = new CReportScriptItem;
    own->SetName(item);
    own->m_hConv = hConv;
    // This comes before the CanAdvise at the end, since the script topic accepts only names it
    // finds among its own items.
    m_topicReportScript.AddOwnItem(own);

    if (SjisCompareNoCase(topic, "REPORT_SCRIPT") == 0) {
        auto report = std::make_unique<CDdeScriptReport>();
        report->m_strDdeTopic = topic;
        report->m_strDdeItem = item;
        report->m_hConv = hConv;
        // "S,net,t1,JOIN,/say hi, all" gives kind S, setting net, tag t1 and event code 5. What
        // remains, "/say hi, all", is the command with its commas kept.
        std::string rest = item;
        report->m_strKind = TakeField(rest, ',');
        report->m_strSetting = TakeField(rest, ',');
        report->m_strTag = TakeField(rest, ',');
        report->m_nEventCode = EventCodeFromName(TakeField(rest, ','));
        bool functionsTaken = false;
        if (SjisCompareNoCase(report->m_strKind, "S") == 0) {
            report->m_strCommand = rest;
        } else if (SjisCompareNoCase(report->m_strKind, "M") == 0) {
            CFunctionScript parsed = ParseFunctionScript(rest);
            report->m_strService = parsed.service;
            report->m_FunctionNames = parsed.names;
            // With a frame the service name was free when its functions went in, even when some of
            // them did not parse: removing it later touches no one else's.
            functionsTaken = !FramesOfSetting(report->m_strSetting).empty();
            RegisterScriptFunc(report->m_strSetting, report->m_strService, parsed.script);
        }
        // The plain pointer is taken before the move empties report; it stays valid, as moving a
        // unique_ptr leaves the object where it is.
        if (functionsTaken)
            m_FunctionReports.push_back(report.get());
        m_lstScriptReports.push_back(std::move(report));
    }
    return CanAdvise(wFmt, topic, item);
}

BOOL CMyServer::OnDisconnect(HCONV hConv, UINT wType, const std::string& item, const std::string& topic)
{
    DropConversationReports(hConv);
    return CDDEServer::OnDisconnect(hConv, wType, item, topic);
}

// Ends all that AdvStart registered for the conversation. The plain pointers in the other lists go
// before the object they point to is freed.
void CMyServer::DropConversationReports(HCONV hConv)
{
    if (!hConv)
        return;
    for (auto it = m_lstScriptReports.begin(); it != m_lstScriptReports.end();) {
        CDdeScriptReport* r = it->get();
        if (r->m_hConv != hConv) {
            ++it;
            continue;
        }
        auto f = std::find(m_FunctionReports.begin(), m_FunctionReports.end(), r);
        if (f != m_FunctionReports.end()) {
            m_FunctionReports.erase(f);
            RemoveScriptFunc(r->m_strSetting, r->m_strService);
        }
        // A dispatch under way sees it gone by its address: that must not come back meanwhile.
        std::erase(m_DispatchingReports, r);
        it = m_lstScriptReports.erase(it);
    }
    // Walks a copy, because RemoveOwnItem erases from m_OwnItems itself.
    const std::vector<CDDEItem*> items = m_topicReportScript.m_OwnItems;
    for (CDDEItem* p : items) {
        auto* own = dynamic_cast<CReportScriptItem*>(p);
        if (own && own->m_hConv == hConv) {
            if (m_pReportItem == own)
                m_pReportItem = nullptr;
            m_topicReportScript.RemoveOwnItem(own);
        }
    }
}

// FALSE means a bad index or a report already running. TRUE does not promise that a line ran: the
// setting may have no frame, or the kind may be neither S nor M.
BOOL CMyServer::DispatchScriptReport(int nIndex)
{
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= m_lstScriptReports.size())
        return FALSE;
    const CDdeScriptReport* report = std::next(m_lstScriptReports.begin(), nIndex)->get();
    // Its command may bring the same event about inside itself (a nested loop): once is enough.
    if (Contains(m_DispatchingReports, report))
        return FALSE;
    // A nested loop may drop the registration (its client left): work from copies.
    const std::string setting = report->m_strSetting;
    const std::string tag = report->m_strTag;
    const std::string itemName = report->m_strDdeItem;
    std::vector<std::string> lines;
    if (SjisCompareNoCase(report->m_strKind, "S") == 0)
        lines.push_back(report->m_strCommand);
    else if (SjisCompareNoCase(report->m_strKind, "M") == 0)
        for (const std::string& name : report->m_FunctionNames)
            lines.push_back("/" + report->m_strService + "." + name);

    m_DispatchingReports.push_back(report);
    // From here report may be dangling, so it is only compared by address. Being in the list is
    // not enough: a new registration could have got the same address, but it would be missing from
    // m_DispatchingReports.
    const auto registered = [&] {
        for (const auto& r : m_lstScriptReports)
            if (r.get() == report)
                return Contains(m_DispatchingReports, report);
        return false;
    };
    const auto frameOpen = [&](CVeloraView* f) {
        const std::vector<CVeloraView*> frames = m_pHost ? m_pHost->GetDdeFrames() : std::vector<CVeloraView*>();
        // The frame is looked up before it is used, so a pointer to one closed by an earlier line
        // is not dereferenced.
        return std::find(frames.begin(), frames.end(), f) != frames.end() && f->GetActiveDocument();
    };
    for (CVeloraView* frame : FramesOfSetting(setting)) {
        m_strAdviseResult.clear();
        for (const std::string& line : lines) {
            // Leaves only this frame's lines. The following frames are tested again, and once the
            // registration is gone none of them runs anything.
            if (!registered() || !frameOpen(frame))
                break;
            frame->GetActiveDocument()->ExecuteLine(line);
            if (!registered())
                break;
            // Looked up anew after each line, since the run may have deleted the item that was
            // found before.
            m_pReportItem = dynamic_cast<CDDEStringItem*>(m_topicReportScript.FindItem(itemName));
            if (m_pReportItem)
                m_pReportItem->SetData(setting + "," + tag + "," + m_strAdviseResult);
            // Cleared so that a line that leaves no result does not send the previous line's.
            m_strAdviseResult.clear();
        }
    }
    std::erase(m_DispatchingReports, report);
    return TRUE;
}

void CMyServer::DispatchScriptReports(int nCode, const std::string& setting)
{
    // Runs may add or drop registrations: walk the ones there now, each while it stays.
    std::vector<const CDdeScriptReport*> due;
    for (const auto& r : m_lstScriptReports)
        if (r->m_nEventCode == nCode && r->m_strSetting == setting)
            due.push_back(r.get());
    for (const CDdeScriptReport* r : due) {
        // The position is searched afresh for each report, as earlier runs may have shifted it;
        // one dropped meanwhile is not found and is skipped.
        int index = 0;
        for (const auto& each : m_lstScriptReports) {
            if (each.get() == r) {
                DispatchScriptReport(index);
                // The run may have erased the element this loop stands on, so the loop must end
                // here without advancing.
                break;
            }
            ++index;
        }
    }
}
