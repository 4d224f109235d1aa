/*
 * Sets up the program's DDE service and gives its topic handlers their ways to find open
 * connections and to install script functions. OnCreate names the member topics and items and
 * registers them with the base server, which keeps plain pointers to them. The frame lookups ask
 * the host for its frame list on every call and stop at the first frame without a document.
 * RegisterScriptFunc and RemoveScriptFunc build on FramesOfSetting and work on the first frame it
 * returns.
 */
#include "control/dde/myserver.h"

#include <algorithm>

#include "document/veloradoc.h"
#include "res/textformat.h"
#include "script/tables/scriptfunction.h"
#include "settings/setting.h"
#include "settings/strutil.h"
#include "ui/frame/veloraview.h"

CMyServer::CMyServer(CDdeServerHost* pHost) : m_pHost(pHost) {}

CMyServer::~CMyServer()
{
    m_lstScriptReports.clear();
    // The topics are members: the service goes before they do.
    Shutdown();
}

BOOL CMyServer::OnCreate()
{
    // One row of the registration table: a topic, its DDE name, and the items that hang below it.
    // The pointers lead to members of the server, so the table itself can be a local that goes
    // after the loop.
    struct TopicEntry
    {
        CDDETopic* topic;
        const char* name;
        std::vector<std::pair<CDDEItem*, const char*>> items;
    };
    const TopicEntry table[] = {
        {&m_topicData, "Data", {}},
        {&m_topicJoin, "SCRIPTEXEC_JOIN", {}},
        {&m_topicOpenVel, "SCRIPTEXEC_OPENVEL", {}},
        {&m_topicOpenVsl, "SCRIPTEXEC_OPENVSL", {}},
        {&m_topicOpenVsf, "SCRIPTEXEC_OPENVSF", {}},
        {&m_topicConnect, "SCRIPTEXEC_CONNECT", {}},
        {&m_topicSet, "SCRIPTEXEC_SET", {}},
        {&m_topicOpenFile, "SCRIPTEXEC_OPENFILE", {}},
        {&m_topicSend, "SCRIPTEXEC_SEND", {}},
        {&m_topicConnect2, "SCRIPTEXEC_CONNECT2", {}},
        {&m_topicDisconnect, "SCRIPTEXEC_DISCONNECT", {}},
        {&m_topicSetServData, "POKE_SETSERVDATA", {{&m_itemSet, "SET"}}},
        {&m_topicSetServDataPass, "POKE_SETSERVDATAPASS", {{&m_itemPassword, "PASSWORD"}}},
        {&m_topicSettingList, "QUERY_SETTINGLIST", {{&m_itemSettingList, "LIST"}}},
        {&m_topicVeloraInfo, "QUERY_VELORAINFO", {{&m_itemVersion, "VERSION"}}},
        {&m_topicServerList, "QUERY_SERVERLIST", {{&m_itemServerList, "LIST"}}},
        {&m_topicUserInfo, "QUERY_USERINFO", {{&m_itemUser, "USER"}}},
        {&m_topicIrcInfo, "QUERY_IRCINFO", {{&m_itemChannel, "CHANNEL"}, {&m_itemUsr, "USR"}, {&m_itemChanUsr, "CHANUSR"}}},
        {&m_topicGetInfo, "QUERY_GETINFO", {{&m_itemGet, "GET"}}},
        {&m_topicScript, "QUERY_SCRIPT", {}},
        {&m_topicIrcEvent,
         "REPORT_IRCEVENT",
         {{&m_itemEventJoin, "EVENT_JOIN"},
          {&m_itemEventPart, "EVENT_PART"},
          {&m_itemEventNick, "EVENT_NICK"},
          {&m_itemEventWhois, "EVENT_WHOIS"},
          {&m_itemEventWho, "EVENT_WHO"},
          {&m_itemEventTopic, "EVENT_TOPIC"},
          {&m_itemEventQuit, "EVENT_QUIT"},
          {&m_itemEventMode, "EVENT_MODE"},
          {&m_itemEventKick, "EVENT_KICK"}}},
        {&m_topicEvent, "REPORT_EVENT", {{&m_itemEventMove, "EVENT_MOVE"}, {&m_itemEventSize, "EVENT_SIZE"}, {&m_itemEventKey, "EVENT_KEY"}}},
        {&m_topicMessage, "REPORT_MESSAGE", {{&m_itemMsgAll, "MSGALL"}}},
        {&m_topicReportScript, "REPORT_SCRIPT", {}},
    };
    // Topics and items get their names before they are added, so nothing is registered nameless. A
    // topic with an empty item list is added all the same; REPORT_SCRIPT, for one, gathers its
    // items later in m_OwnItems.
    for (const TopicEntry& e : table) {
        e.topic->SetName(e.name);
        AddTopic(e.topic);
        for (const auto& [item, name] : e.items) {
            item->SetName(name);
            e.topic->AddItem(item);
        }
    }
    m_itemVersion.SetData("1.0f5");
    return TRUE;
}

namespace {

// The application's frames in order, up to the first that passes; a frame without its document
// ends the walk, as a document without a view does.
template <class Test>
BOOL WalkFrames(CDdeServerHost* pHost, CVeloraView*& pFrame, Test test)
{
    // Cleared first, so the caller's pointer is null after every failed walk and never keeps a
    // frame from an earlier one.
    pFrame = nullptr;
    if (!pHost)
        return FALSE;
    for (CVeloraView* f : pHost->GetDdeFrames()) {
        // With frames A, B and C where B has no document, a search for C fails although C is open,
        // while A can still be found.
        if (!f || !f->GetActiveDocument())
            return FALSE;
        if (test(f)) {
            pFrame = f;
            return TRUE;
        }
    }
    return FALSE;
}

} // namespace

// With bAny the setting is not looked at, so the frame found may have none; a caller that needs
// GetFrameSetting() must test it. A null host gives FALSE.
BOOL CMyServer::FindFrame(const std::string& setting, CVeloraView*& pFrame, BOOL bAny)
{
    return WalkFrames(m_pHost, pFrame, [&](CVeloraView* f) {
        return bAny || (f->GetFrameSetting() && f->GetFrameSetting()->Name == setting);
    });
}

BOOL CMyServer::FindFrameEx(const std::string& host, CVeloraView*& pFrame, BOOL bAny)
{
    return WalkFrames(m_pHost, pFrame, [&](CVeloraView* f) { return bAny || f->IsSameServer(host); });
}

std::vector<CVeloraView*> CMyServer::FramesOfSetting(const std::string& setting)
{
    std::vector<CVeloraView*> out;
    if (!m_pHost)
        return out;
    for (CVeloraView* f : m_pHost->GetDdeFrames()) {
        // Ends the walk like WalkFrames does, but keeps the frames collected so far. Both walks
        // must stop at the same place, or a frame could be found by one and missed by the other.
        if (!f || !f->GetActiveDocument())
            break;
        if (f->GetFrameSetting() && f->GetFrameSetting()->Name == setting)
            out.push_back(f);
    }
    return out;
}

// For "svc.f1,f2,f1\r\nbody" the service is "svc", the names are f1 and f2, and the script is
// "body". Without a line feed the whole text is the first line and the script stays empty.
CFunctionScript ParseFunctionScript(const std::string& text)
{
    CFunctionScript out;
    const std::size_t lf = text.find('\n');
    std::string line = text.substr(0, lf);
    if (lf != std::string::npos)
        out.script = text.substr(lf + 1);
    // A line from a Windows program ends in CR LF.
    line.erase(line.find_last_not_of(" \t\r") + 1);
    // Only the first dot separates. With no dot the whole line is the service and no function is
    // named.
    const std::size_t dot = line.find('.');
    out.service = line.substr(0, dot);
    CStringList names;
    if (dot != std::string::npos)
        SplitString(line.substr(dot + 1), names, ",");
    // A linear search rather than a set, because the functions keep the order in which the client
    // listed them.
    for (const std::string& n : names)
        if (std::find(out.names.begin(), out.names.end(), n) == out.names.end())
            out.names.push_back(n);
    return out;
}

// The service is an in-out parameter: the caller must keep the name it gets back, since
// RemoveScriptFunc needs that one. If "svc" is taken while the counter is 3, the functions go in
// under "svc_3".
BOOL CMyServer::RegisterScriptFunc(const std::string& setting, std::string& service, const std::string& script)
{
    const std::vector<CVeloraView*> frames = FramesOfSetting(setting);
    if (frames.empty())
        return FALSE;
    CScriptFunctionTable& table = frames.front()->GetActiveDocument()->GetFunctionTable();
    // A service the document already has keeps its functions: the newcomer gets a name of its own.
    if (table.HasService(service))
        service = FormatText("%s_%d", {service, std::to_string(m_nServiceCounter)});
    // The counter moves on after every attempt, renamed or not and parsed or not, so a number is
    // not offered twice.
    const BOOL parsed = table.ParseFunctionBlock(script, service);
    ++m_nServiceCounter;
    return parsed;
}

void CMyServer::RemoveScriptFunc(const std::string& setting, const std::string& service)
{
    const std::vector<CVeloraView*> frames = FramesOfSetting(setting);
    if (!frames.empty())
        frames.front()->GetActiveDocument()->GetFunctionTable().RemoveService(service);
}
