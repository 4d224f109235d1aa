// The poke and query topics: settings added and passwords set by another program, and what it
// reads of the settings, the connections and the scripts it has run.
#include <QPointer>
#include <algorithm>

#include "control/dde/myserver.h"
#include "document/veloradoc.h"
#include "script/tables/scriptfunction.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "settings/strutil.h"
#include "ui/frame/veloraview.h"

namespace {

const char* TrueFalse(int value)
{
    return value ? "TRUE" : "FALSE";
}

void AppendField(std::string& out, const std::string& field)
{
    if (!out.empty())
        out += ',';
    out += field;
}

// The text before the first sep and the text after it; false (both untouched) without one.
bool CutAt(const std::string& text, char sep, std::string& before, std::string& after)
{
    const std::size_t at = text.find(sep);
    if (at == std::string::npos)
        return false;
    before = text.substr(0, at);
    after = text.substr(at + 1);
    return true;
}

std::string UserFields(const CSetting& s)
{
    return s.Nick + "," + s.RealName + "," + s.UID + "," + s.UserInfo + "," + s.DefaultQuitMessage;
}

// The SCRIPTEXEC_SET positions 0 to 9, then the keywords.
std::string OptionFields(const CSetting& s)
{
    std::string out = std::string(TrueFalse(s.AutoConnectOnBoot)) + "," + s.BrowserPath + "," + s.IPhonePath + "," +
                      std::to_string(s.MaxBufferSize) + "," + std::to_string(s.ThresholdBufferSize) + "," +
                      std::to_string(s.MaxHistory) + "," + TrueFalse(s.AutoChannelLogSave) + "," + s.ChannelLogsDir +
                      "," + TrueFalse(s.AutoURLLogSave) + "," + s.URLLogsDir;
    for (const std::string& keyword : s.Keywords)
        out += "," + keyword;
    return out;
}

// The text of the setting named exactly so; empty when the list has none.
template <class Fields>
std::string FieldsOfSetting(CSettingList& list, const std::string& name, Fields fields)
{
    for (CSetting* s : list.Settings)
        if (s && s->Name == name)
            return fields(*s);
    return std::string();
}

void AppendMembers(std::string& out, const CChannel* channel)
{
    if (!channel)
        return;
    for (const std::string& member : channel->GetMemberList())
        AppendField(out, member);
}

// The windows the next-window step visits; inactive ones stay in the list but are never visited.
int VisitedWindowCount(const CChannelList& list)
{
    return static_cast<int>(std::count_if(list.begin(), list.end(), [](const CChannel* c) { return c->IsActive(); }));
}

// QUERY_IRCINFO of one document; false for a kind that is none of the three.
bool IrcInfoText(const CVeloraDoc& doc, const std::string& kind, std::string& text)
{
    const CChannelList& list = doc.GetChannels();
    std::string name = doc.GetCurrentChannelName();
    text.clear();
    if (kind == "CHANNEL") {
        text = name;
        const int n = VisitedWindowCount(list);
        for (int i = 1; i < n && list.GetNextChannelName(name); ++i)
            text += "," + name;
        return true;
    }
    if (kind == "USR") {
        const int n = VisitedWindowCount(list);
        int visited = 0;
        for (; visited < n && list.GetNextChannelName(name); ++visited)
            AppendMembers(text, list.Find(name));
        // A lone window is its own next one.
        const CChannel* current = doc.GetCurrentChannel();
        if (visited == 0 && current && current->IsActive())
            AppendMembers(text, current);
        return true;
    }
    if (kind == "CHANUSR") {
        AppendMembers(text, doc.GetCurrentChannel());
        return true;
    }
    return false;
}

} // namespace

BOOL CMyServer::SplitFields(const std::string& text, CStringList& fields)
{
    std::string rest = text;
    for (int i = 0; i < 5; ++i) {
        std::string field;
        if (!CutAt(rest, ' ', field, rest)) {
            fields.push_back(rest);
            return FALSE;
        }
        fields.push_back(field);
    }
    fields.push_back(rest);
    return std::none_of(fields.begin(), fields.end(), [](const std::string& f) { return f.empty(); });
}

BOOL CMyServer::PokeServerData(const std::string& text)
{
    CStringList fields;
    if (!SplitFields(text, fields) || !m_pHost)
        return FALSE;
    CSettingList& list = m_pHost->GetDdeSettingList();
    auto field = fields.begin();
    if (list.FindByName(*field))
        return FALSE;
    auto* s = new CSetting;
    s->Name = *field++;
    s->HostName = *field++;
    s->Port = static_cast<int>(ReadLeadingNumber(*field++));
    s->Nick = *field++;
    s->UID = *field++;
    s->RealName = *field;
    s->Changed = 1;
    // The list refuses a name that cannot be a setting's key of its own ("Default", a "\").
    if (!list.Add(s)) {
        delete s;
        return FALSE;
    }
    // On disk at once, as a setting the user makes is.
    list.SaveAll();
    m_pHost->AnnounceDdeSetting(s);
    return TRUE;
}

BOOL CMyServer::PokeServerPassword(const std::string& text)
{
    std::string name, password;
    if (!CutAt(text, ' ', name, password) || name.empty() || !m_pHost)
        return FALSE;
    CSetting* s = m_pHost->GetDdeSettingList().FindByName(name);
    if (!s)
        return FALSE;
    s->Password = password;
    s->Changed = 1;
    return TRUE;
}

BOOL CMyServer::Poke(UINT wFmt, const std::string& topic, const std::string& item, const void* pData, DWORD dwSize)
{
    const std::string text = DdeDataText(pData, dwSize);
    // The data may be a password: the trace names the transaction only.
    Status("CMyServer  poke: [%s|%s]", topic.c_str(), item.c_str());
    if (MbCompareNoCase(topic, "POKE_SETSERVDATA") == 0) {
        // A setting whose name the store cannot hold is not added: the poke was not processed.
        CStringList fields;
        if (SplitFields(text, fields) && !IsValidSettingName(fields.front()))
            return FALSE;
        PokeServerData(text);
    } else if (MbCompareNoCase(topic, "POKE_SETSERVDATAPASS") == 0) {
        PokeServerPassword(text);
        // Accepted, and kept nowhere.
        CDDETopic* t = FindTopic(topic);
        return t && t->FindItem(item) == &m_itemPassword;
    }
    return CDDEServer::Poke(wFmt, topic, item, pData, dwSize);
}

void CMyServer::SetScriptResult(const std::string& text)
{
    m_itemScript.SetData(text);
}

bool CMyServer::RunScriptRequest(const std::string& item)
{
    std::string kind, setting, rest, tail;
    if (!CutAt(item, ',', kind, tail) || !CutAt(tail, ',', setting, rest) || kind.empty() || setting.empty() ||
        rest.empty())
        return true;
    const bool single = MbCompareNoCase(kind, "S") == 0;
    const bool functions = MbCompareNoCase(kind, "M") == 0;
    CFunctionScript parsed;
    std::string& service = parsed.service;
    const CStringList& names = parsed.names;
    if (functions) {
        parsed = ParseFunctionScript(rest);
        if (names.empty() || service.empty() || parsed.script.empty())
            return true;
        RegisterScriptFunc(setting, service, parsed.script);
    }
    // A run may close frames or answer other transactions meanwhile.
    std::vector<QPointer<CVeloraView>> frames;
    for (CVeloraView* f : FramesOfSetting(setting))
        frames.emplace_back(f);
    bool whole = true;
    for (const QPointer<CVeloraView>& frame : frames) {
        CVeloraDoc* doc = frame ? frame->GetActiveDocument() : nullptr;
        if (!doc)
            continue;
        m_itemScript.SetName(item);
        if (!m_bScriptItemAdded) {
            m_topicScript.AddItem(&m_itemScript);
            m_bScriptItemAdded = true;
        }
        // A run whose frame or document goes meanwhile ends there: its result is not whole.
        CLoopScope scope;
        scope.Watch(kLoopFrame, frame.data()).Watch(kLoopDocument, doc);
        if (single) {
            doc->ExecuteLine(rest);
        } else if (functions) {
            for (const std::string& name : names) {
                doc->ExecuteLine("/" + service + "." + name);
                if (scope.IsGone())
                    break;
            }
            if (!scope.IsGone())
                RemoveScriptFunc(setting, service);
        }
        if (scope.IsGone())
            whole = false;
    }
    return whole;
}

BOOL CMyServer::Request(UINT wFmt, const std::string& topic, const std::string& item, const void** ppData,
                        DWORD* pdwSize)
{
    // An advise loop gets the text the last request computed (or the last run set): its item
    // name is the answer's ("USER", "CHANNEL"), not what to compute, and computing again would
    // post again without end.
    if (m_wRequestType == XTYP_ADVREQ)
        return CDDEServer::Request(wFmt, topic, item, ppData, pdwSize);
    std::string answerItem = item;
    if (topic == "QUERY_SERVERLIST" && item == "LIST") {
        CStringList names;
        bool whole = true;
        for (CVeloraView* f : m_pHost ? m_pHost->GetDdeFrames() : std::vector<CVeloraView*>()) {
            if (!f || !f->GetActiveDocument()) {
                whole = false;
                break;
            }
            names.push_back(f->GetFrameSetting() ? f->GetFrameSetting()->Name : std::string());
        }
        std::string text;
        if (whole)
            JoinStringList(names, text, ",");
        m_itemServerList.SetData(text);
    } else if (topic == "QUERY_USERINFO") {
        m_itemUser.SetData(m_pHost ? FieldsOfSetting(m_pHost->GetDdeSettingList(), item, UserFields) : "");
        answerItem = "USER";
    } else if (topic == "QUERY_IRCINFO") {
        for (CMyStringItem* i : {&m_itemChannel, &m_itemUsr, &m_itemChanUsr})
            i->SetText(std::string());
        std::string setting, kind;
        CutAt(item, ',', setting, kind);
        CMyStringItem* target = kind == "CHANNEL" ? &m_itemChannel
                                : kind == "USR"   ? &m_itemUsr
                                : kind == "CHANUSR" ? &m_itemChanUsr
                                                    : nullptr;
        const std::vector<CVeloraView*> frames = FramesOfSetting(setting);
        if (!target || frames.empty())
            return FALSE;
        std::string text;
        for (CVeloraView* f : frames)
            IrcInfoText(*f->GetActiveDocument(), kind, text);
        target->SetData(text);
        answerItem = kind;
    } else if (topic == "QUERY_GETINFO") {
        m_itemGet.SetData(m_pHost ? FieldsOfSetting(m_pHost->GetDdeSettingList(), item, OptionFields) : "");
        answerItem = "GET";
    } else if (topic == "QUERY_SCRIPT") {
        // A script whose frame went while it ran has no answer: the request fails.
        if (!RunScriptRequest(item))
            return FALSE;
    } else if (MbCompareNoCase(topic, "QUERY_SETTINGLIST") == 0 && m_pHost) {
        CStringList names;
        for (const CSetting* s : m_pHost->GetDdeSettingList().Settings)
            names.push_back(s->Name);
        std::string text;
        JoinStringList(names, text, " ");
        m_itemSettingList.SetData(text);
    }
    return CDDEServer::Request(wFmt, topic, answerItem, ppData, pdwSize);
}
