/*
 * Carries out the calls an automation client makes on the program: it finds connections, sends IRC
 * commands, reads window and channel state, and hands setting variables and scripts to two helper
 * objects. A client names a connection by a number from 1; m_serverMap turns it into a setting,
 * the setting's name picks the connection frames, and the first frame's active document runs the
 * command or answers the query. Events take the other direction, out through m_pSink while their
 * switch is on.
 */
#include "control/automation/vproxy.h"

#include <QString>
#include <algorithm>

#include "control/automation/vproxyscripts.h"
#include "control/automation/vproxyvars.h"
#include "document/channel.h"
#include "document/hitlist.h"
#include "document/veloradoc.h"
#include "irc/ircsession.h"
#include "platform/nestedloop.h"
#include "platform/sjis.h"
#include "settings/setting.h"
#include "settings/settinglist.h"
#include "settings/strutil.h"
#include "ui/frame/veloraview.h"

namespace {

// A window kept as a frame pointer may close during a member's own work (a nested loop).
std::vector<QPointer<CVeloraView>> Guarded(const std::vector<CVeloraView*>& frames)
{
    // A QPointer turns null when its window is destroyed, so a loop over this copy can test an
    // entry before using it, and changes to the host's own frame list do not disturb the walk.
    return std::vector<QPointer<CVeloraView>>(frames.begin(), frames.end());
}

std::string FrameSettingName(const CVeloraView* frame)
{
    return frame && frame->m_pSetting ? frame->m_pSetting->Name : std::string();
}

} // namespace

// The server map is filled from the settings present now; later changes come in through
// AddServerSetting and RemoveServerSetting. Entering at the front keeps the host's list newest
// first, the order in which events are sent.
CVProxy::CVProxy(CAutomationHost* pHost) : m_pHost(pHost)
{
    BuildServerMap();
    if (m_pHost)
        m_pHost->GetProxyList().push_front(this);
    m_pVariables = std::make_unique<CVProxyVariables>(*this);
    m_pScripts = std::make_unique<CVProxyScripts>(*this);
}

// Leaving the list is what lets CAutomationReport notice, between two sends, that this object has
// gone.
CVProxy::~CVProxy()
{
    if (m_pHost)
        m_pHost->GetProxyList().remove(this);
}

void CVProxy::FinalRelease()
{
    if (m_pScripts)
        m_pScripts->RemoveTempScripts();
}

// ---- the server-index map and routing

void CVProxy::BuildServerMap()
{
    if (!m_pHost)
        return;
    // Keys are the decimal position in the list, from "1", which leaves 0 free as
    // FindServerIndex's answer for no match.
    long n = 0;
    for (CSetting* s : m_pHost->GetAutomationSettingList())
        m_serverMap[std::to_string(++n)] = s;
}

// Takes the number after the highest one. This relies on entries not being erased: with three
// entries, one of them nulled, the size is still 3 and the new key is "4", so no number a client
// holds changes its meaning.
BOOL CVProxy::AddServerSetting(CSetting* pSetting)
{
    m_serverMap[std::to_string(m_serverMap.size() + 1)] = pSetting;
    return TRUE;
}

// Empties the slot instead of erasing it, so the other settings keep their numbers. The map holds
// plain pointers that GetServerName and FindServerIndex read through, so a setting has to be taken
// out here before it is destroyed.
BOOL CVProxy::RemoveServerSetting(CSetting* pSetting)
{
    if (m_serverMap.empty())
        BuildServerMap();
    for (auto& [key, setting] : m_serverMap)
        if (setting && setting == pSetting) {
            setting = nullptr;
            return TRUE;
        }
    return FALSE;
}

std::string CVProxy::GetServerName(long index)
{
    const auto it = m_serverMap.find(std::to_string(index));
    return it != m_serverMap.end() && it->second ? it->second->Name : std::string();
}

// The comparison is exact, case included, unlike the one in FindServerSetting and FramesOf.
// Emptied slots are skipped, and 0 means not found.
long CVProxy::FindServerIndex(const std::string& name)
{
    if (m_serverMap.empty())
        BuildServerMap();
    for (const auto& [key, setting] : m_serverMap)
        if (setting && setting->Name == name)
            return std::atol(key.c_str());
    return 0;
}

// Goes by name back to the host's current list instead of returning the mapped pointer, so the
// result is a setting the list still holds.
CSetting* CVProxy::FindServerSetting(long index)
{
    const std::string name = GetServerName(index);
    if (name.empty() || !m_pHost)
        return nullptr;
    for (CSetting* s : m_pHost->GetAutomationSettingList())
        if (MbCompareNoCase(s->Name, name) == 0)
            return s;
    return nullptr;
}

// Several frames may carry the same setting name. Frames without a setting are left out, so
// callers may read m_pSetting of a result without a test.
std::vector<CVeloraView*> CVProxy::FramesOf(const std::string& name) const
{
    std::vector<CVeloraView*> out;
    if (!m_pHost)
        return out;
    for (CVeloraView* f : m_pHost->GetConnectionFrames())
        if (f && f->m_pSetting && MbCompareNoCase(f->m_pSetting->Name, name) == 0)
            out.push_back(f);
    return out;
}

BOOL CVProxy::IsConnected(long index)
{
    const std::string name = GetServerName(index);
    if (name.empty())
        return FALSE;
    for (CVeloraView* f : FramesOf(name))
        if (f->m_pSetting->Connected)
            return TRUE;
    return FALSE;
}

// TRUE promises a frame but not a document, which is why callers test doc as well. On FALSE both
// outputs are left as they were.
BOOL CVProxy::FindFrameAndDoc(long index, CVeloraView*& pFrame, CVeloraDoc*& pDoc)
{
    const std::string name = GetServerName(index);
    if (name.empty())
        return FALSE;
    const std::vector<CVeloraView*> frames = FramesOf(name);
    if (frames.empty())
        return FALSE;
    pFrame = frames.front();
    pDoc = pFrame->GetActiveDocument();
    return TRUE;
}

// TRUE means that the line was handed to the document, not that the command worked.
BOOL CVProxy::ExecuteCommand(long index, const std::string& line)
{
    CVeloraView* frame = nullptr;
    CVeloraDoc* doc = nullptr;
    if (!FindFrameAndDoc(index, frame, doc) || !doc)
        return FALSE;
    doc->ExecuteLine(line);
    return TRUE;
}

CSettingList& CVProxy::GetRouteSettingList()
{
    return m_pHost->GetAutomationSettingList();
}

CVeloraDoc* CVProxy::FindDocument(long index)
{
    CVeloraView* frame = nullptr;
    CVeloraDoc* doc = nullptr;
    return FindFrameAndDoc(index, frame, doc) ? doc : nullptr;
}

// Differs from FindDocument in that the name must match in case too. The first such frame decides,
// even when its active document is null.
CVeloraDoc* CVProxy::FindDocumentExact(long index)
{
    const std::string name = GetServerName(index);
    if (name.empty() || !m_pHost)
        return nullptr;
    for (CVeloraView* f : m_pHost->GetConnectionFrames())
        if (f && f->m_pSetting && f->m_pSetting->Name == name)
            return f->GetActiveDocument();
    return nullptr;
}

void CVProxy::UpdateMenuBar(long index)
{
    CVeloraView* frame = nullptr;
    CVeloraDoc* doc = nullptr;
    if (FindFrameAndDoc(index, frame, doc))
        frame->UpdateMenuVisibility();
}

int& CVProxy::GetTempNameCounter()
{
    return m_pHost->GetTempNameCounter();
}

// ---- switches and events

void CVProxy::SetEventSwitch(int nKind, long value)
{
    // Kinds run from 1 and the array from 0, hence the shift by one. A kind outside 1 to 6 is
    // ignored, and a non-zero value such as -1 is stored as 1.
    if (nKind >= 1 && nKind <= 6)
        m_bEvent[nKind - 1] = value != 0 ? 1 : 0;
}

// Kind 5 takes names[4] and sends NumericMessageEvent. A new kind means extending this table, this
// range test and the one in SetEventSwitch together. The return value is 0 whether or not
// something was sent.
int CVProxy::FireEvent(int nKind, const QVariantList& args)
{
    static const char* const names[] = {"MessageEvent", "CTCPMessageEvent", "IRCEvent",
                                        "ScriptEvent", "NumericMessageEvent", "VeloraEvent"};
    if (nKind < 1 || nKind > 6 || !IsEventOn(nKind) || !m_pSink)
        return 0;
    m_pSink->SendEvent(this, names[nKind - 1], args);
    return 0;
}

// TRUE comes back even with the switch off, so it does not tell whether an event went out. The
// test repeats FireEvent's to save converting the texts for nothing.
BOOL CVProxy::FireVeloraEvent(const std::string& setting, const std::string& name,
                              const std::vector<std::string>& values)
{
    if (!IsEventOn(VPEVENT_VELORA))
        return TRUE;
    QStringList array;
    for (const std::string& v : values)
        array.push_back(SjisToQString(v));
    FireEvent(VPEVENT_VELORA, {SjisToQString(setting), SjisToQString(name), QVariant::fromValue(array)});
    return TRUE;
}

// bShort picks the array's element type, a list of shorts or one of ints; values beyond the 16-bit
// range do not survive the narrowing.
BOOL CVProxy::FireVeloraEvent(const std::string& setting, const std::string& name, const std::vector<int>& values,
                              bool bShort)
{
    if (!IsEventOn(VPEVENT_VELORA))
        return TRUE;
    QVariant array;
    if (bShort) {
        QList<short> shorts;
        for (int v : values)
            shorts.push_back(static_cast<short>(v));
        array = QVariant::fromValue(shorts);
    } else {
        QList<int> longs(values.begin(), values.end());
        array = QVariant::fromValue(longs);
    }
    FireEvent(VPEVENT_VELORA, {SjisToQString(setting), SjisToQString(name), array});
    return TRUE;
}

// ---- connection and window members

BOOL CVProxy::GetVersion(std::string& version)
{
    version = std::string("1.0f5") + "R";
    return TRUE;
}

// Reuses the first frame that has no setting or an unconnected one, and opens a new one otherwise.
// A setting already connected is refused. TRUE means that the connect was started and the setting
// is still there; IsConnect tells whether the session has registered.
BOOL CVProxy::Connect(long index)
{
    const std::string name = GetServerName(index);
    if (name.empty() || !m_pHost)
        return FALSE;
    CSetting* setting = m_pHost->GetAutomationSettingList().FindByName(name);
    if (!setting || setting->Connected)
        return FALSE;
    CVeloraView* frame = nullptr;
    for (CVeloraView* f : m_pHost->GetConnectionFrames())
        if (f && (!f->m_pSetting || !f->m_pSetting->Connected)) {
            frame = f;
            break;
        }
    if (!frame)
        frame = m_pHost->OpenDefaultConnectionFrame();
    CVeloraDoc* doc = frame ? frame->GetActiveDocument() : nullptr;
    if (!frame || !doc || !doc->HasSession())
        return FALSE;
    doc->ForgetRejoin();
    frame->SetSetting(setting);
    // The connect may tell the user what is missing in a box, while the setting list goes on.
    CLoopScope scope;
    scope.Watch(kLoopSetting, setting->Life());
    frame->Connect();
    // If the setting was deleted while Connect ran, the pointer is dead and the write below would
    // touch freed memory.
    if (scope.IsGone())
        return FALSE;
    setting->EventSwitch.bEXITHideConfirmExitDialog = 1;
    return TRUE;
}

long CVProxy::FindServ(const std::string& name)
{
    return FindServerIndex(name);
}

void CVProxy::ShowWnd()
{
    if (!m_pHost)
        return;
    for (const QPointer<CVeloraView>& f : Guarded(m_pHost->GetConnectionFrames()))
        if (f)
            f->ShowWindow(SW_SHOW);
}

void CVProxy::HideWnd()
{
    if (!m_pHost)
        return;
    for (const QPointer<CVeloraView>& f : Guarded(m_pHost->GetConnectionFrames()))
        if (f)
            f->ShowWindow(SW_HIDE);
}

BOOL CVProxy::DisConnect(long index)
{
    const std::string name = GetServerName(index);
    if (name.empty() || !IsConnected(index))
        return FALSE;
    for (const QPointer<CVeloraView>& f : Guarded(FramesOf(name)))
        if (f)
            f->OnForceDisconnect();
    return TRUE;
}

void CVProxy::ShowFrames(long index, bool show)
{
    const std::string name = GetServerName(index);
    if (name.empty() || !m_pHost)
        return;
    // A setting named "all", in any case, stands for the whole set of frames, not just the ones
    // using that setting.
    const bool all = MbCompareNoCase(name, "all") == 0;
    for (const QPointer<CVeloraView>& f : Guarded(all ? m_pHost->GetConnectionFrames() : FramesOf(name)))
        if (f)
            f->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CVProxy::ShowWndEx(long index)
{
    ShowFrames(index, true);
}

void CVProxy::HideWndEx(long index)
{
    ShowFrames(index, false);
}

long CVProxy::GetSettingCount()
{
    return static_cast<long>(m_serverMap.size());
}

// The count includes emptied slots. Such a number gives TRUE with an empty name, so a client can
// walk from 1 to the count across the gap.
BOOL CVProxy::GetSettingAt(long index, std::string& name)
{
    if (index < 1 || index > GetSettingCount())
        return FALSE;
    name = GetServerName(index);
    return TRUE;
}

// Returns the new map size, which is also the new setting's number: with three entries before,
// AddServerSetting files it under "4" and 4 is returned. 0 means refused: an empty text other than
// the password, a port of 0 or less, or a name already taken.
long CVProxy::SetServdata(const std::string& name, const std::string& server, long port, const std::string& nick,
                          const std::string& password, const std::string& realname, const std::string& mailaddress,
                          short save)
{
    if (name.empty() || server.empty() || nick.empty() || realname.empty() || mailaddress.empty() || port <= 0 ||
        !m_pHost)
        return 0;
    CSettingList& list = m_pHost->GetAutomationSettingList();
    if (list.FindByName(name))
        return 0;
    auto setting = std::make_unique<CSetting>();
    setting->Name = name;
    setting->HostName = server;
    setting->Port = static_cast<int>(port);
    setting->Nick = nick;
    setting->Password = password;
    setting->RealName = realname;
    setting->UID = mailaddress;
    if (save == 0)
        setting->Temporary = 1;
    // The unique_ptr keeps ownership until Add has accepted the setting, so a refusal frees it on
    // return. After the release below, the plain pointer is what the remaining steps use.
    CSetting* added = setting.get();
    // A name that cannot be a setting's key is refused by the list.
    if (!list.Add(added))
        return 0;
    setting.release();
    added->Changed = 1;
    list.SaveAll();
    AddServerSetting(added);
    return GetSettingCount();
}

BOOL CVProxy::IsShowWnd(long index)
{
    if (!m_pHost)
        return FALSE;
    // 0 is no map number, so it serves here to ask about the frames as a whole.
    if (index == 0) {
        for (CVeloraView* f : m_pHost->GetConnectionFrames())
            if (f && f->isVisible())
                return TRUE;
        return FALSE;
    }
    const std::string name = GetServerName(index);
    if (name.empty())
        return FALSE;
    for (CVeloraView* f : FramesOf(name))
        if (f->isVisible())
            return TRUE;
    return FALSE;
}

// Asks the first frame's session whether registration is done, where IsConnected reads the
// setting's flag.
BOOL CVProxy::IsConnect(long index)
{
    CVeloraView* frame = nullptr;
    CVeloraDoc* doc = nullptr;
    if (!FindFrameAndDoc(index, frame, doc) || !doc)
        return FALSE;
    CIrcSession* session = doc->GetSession();
    return session && session->IsRegistered() ? TRUE : FALSE;
}

// ---- IRC command members

BOOL CVProxy::SendIfConnected(long index, const std::string& line)
{
    if (!IsConnected(index))
        return FALSE;
    return ExecuteCommand(index, line);
}

BOOL CVProxy::Join(long index, const std::string& channel)
{
    if (!IsConnected(index) || channel.empty())
        return FALSE;
    return ExecuteCommand(index, "/join " + channel);
}

BOOL CVProxy::PrivMessage(long index, const std::string& target, const std::string& text)
{
    if (!IsConnected(index) || target.empty() || text.empty())
        return FALSE;
    return ExecuteCommand(index, "/privmsg " + target + " " + text);
}

BOOL CVProxy::NoticeMessage(long index, const std::string& target, const std::string& text)
{
    if (!IsConnected(index) || target.empty() || text.empty())
        return FALSE;
    return ExecuteCommand(index, "/notice " + target + " " + text);
}

BOOL CVProxy::Nick(long index, const std::string& nick)
{
    if (!IsConnected(index) || nick.empty())
        return FALSE;
    return ExecuteCommand(index, "/nick " + nick);
}

// Empty text is refused because the resulting line would be the one DelAway sends.
BOOL CVProxy::SetAway(long index, const std::string& text)
{
    if (!IsConnected(index) || text.empty())
        return FALSE;
    return ExecuteCommand(index, "/away " + text);
}

BOOL CVProxy::DelAway(long index)
{
    return ExecuteCommand(index, "/away ");
}

BOOL CVProxy::Part(long index, const std::string& channel)
{
    return SendIfConnected(index, "/part " + channel);
}

BOOL CVProxy::Ignore(long index, const std::string& mask, BOOL on)
{
    if (!IsConnected(index) || mask.empty())
        return FALSE;
    return ExecuteCommand(index, (on ? "/ignore on " : "/ignore off ") + mask);
}

BOOL CVProxy::Invite(long index, const std::string& nick, const std::string& channel)
{
    if (!IsConnected(index) || nick.empty())
        return FALSE;
    return ExecuteCommand(index, "/invite " + nick + " " + channel);
}

// ---- query members

BOOL CVProxy::ChannelList(long, std::string&)
{
    return TRUE;
}

// Gives one name per frame, so a setting open in two frames appears twice. A frame without a
// setting adds an empty name: "a" followed by such a frame gives "a " with a count of 2.
BOOL CVProxy::GetServList(std::string& list, long& count)
{
    if (!m_pHost)
        return FALSE;
    const std::vector<CVeloraView*> frames = m_pHost->GetConnectionFrames();
    if (frames.empty())
        return FALSE;
    std::string names;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (i)
            names += " ";
        names += FrameSettingName(frames[i]);
    }
    list = names;
    count = static_cast<long>(frames.size());
    return TRUE;
}

// Starts at the current window's name and takes one step fewer than there are windows, since the
// start counts as the first. A name met before is left out and taken off the count: with three
// windows there are two steps, and if one of them repeats a name, the list has two names and count
// is 2. A FALSE leaves the outputs alone.
BOOL CVProxy::GetChanList(long index, std::string& list, long& count)
{
    CVeloraView* frame = nullptr;
    CVeloraDoc* doc = nullptr;
    if (!IsConnected(index) || !FindFrameAndDoc(index, frame, doc) || !doc)
        return FALSE;
    const CChannelList& windows = doc->GetChannels();
    if (windows.GetCount() == 0)
        return FALSE;
    std::string name = doc->GetCurrentChannel() ? doc->GetCurrentChannel()->GetName() : std::string();
    std::vector<std::string> seen{name};
    std::string names = name;
    long duplicates = 0;
    for (int i = 0; i < windows.GetCount() - 1; ++i) {
        // A name that is no window, or a lone window, has no next: the walk stays where it is.
        windows.GetNextChannelName(name);
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) {
            ++duplicates;
            continue;
        }
        seen.push_back(name);
        names += " " + name;
    }
    list = names;
    count = windows.GetCount() - duplicates;
    return TRUE;
}

// Steps on before it looks, so with several windows the current one is not the first tried. A
// matching window without members is passed over and the walk goes on. On FALSE users and count
// are unchanged.
BOOL CVProxy::GetChanUserList(long index, const std::string& channel, std::string& users, long& count)
{
    CVeloraView* frame = nullptr;
    CVeloraDoc* doc = nullptr;
    if (!IsConnected(index) || !FindFrameAndDoc(index, frame, doc) || !doc)
        return FALSE;
    const CChannelList& windows = doc->GetChannels();
    std::string name = doc->GetCurrentChannel() ? doc->GetCurrentChannel()->GetName() : std::string();
    const auto take = [&](const std::string& n) {
        CChannel* w = windows.Find(n);
        if (!w || !w->IsName(channel) || w->GetMemberList().empty())
            return false;
        std::string joined;
        JoinStringList(w->GetMemberList(), joined, " ");
        users = joined;
        count = static_cast<long>(w->GetMemberList().size());
        return true;
    };
    for (int i = 0; i < windows.GetCount(); ++i) {
        // Without another active window the current one is the only one to look at.
        if (!windows.GetNextChannelName(name))
            return take(name) ? TRUE : FALSE;
        if (take(name))
            return TRUE;
    }
    return FALSE;
}

// Hits are numbered from 0, unlike connections: a CheckKeyWordCount of 3 allows 0, 1 and 2.
BOOL CVProxy::CheckKeyword(long index, long number, std::string& before, std::string& hit, std::string& after)
{
    CVeloraView* frame = nullptr;
    CVeloraDoc* doc = nullptr;
    if (!IsConnected(index) || !FindFrameAndDoc(index, frame, doc) || !doc)
        return FALSE;
    const CHitRecord* record = doc->GetHit(static_cast<int>(number));
    if (number < 0 || !record)
        return FALSE;
    before = record->m_strBefore;
    hit = record->m_strHitLine;
    after = record->m_strAfter;
    return TRUE;
}

long CVProxy::CheckKeyWordCount(long index)
{
    CVeloraView* frame = nullptr;
    CVeloraDoc* doc = nullptr;
    if (!IsConnected(index) || !FindFrameAndDoc(index, frame, doc) || !doc)
        return 0;
    return doc->GetHitCount();
}

// Works in two steps: the item name picks the values and sets count, then the values are copied
// into the caller's array. An unknown item changes neither count nor array, and still ends in TRUE
// for a one-dimensional array.
BOOL CVProxy::GetVeloraStatus(long index, const std::string& item, long& count, CVariantArray& array,
                              int& nException)
{
    nException = 0;
    CVeloraView* frame = nullptr;
    CVeloraDoc* doc = nullptr;
    if (!IsConnected(index) || !FindFrameAndDoc(index, frame, doc) || !doc)
        return FALSE;
    std::vector<long> longs;
    std::vector<std::string> texts;
    bool asLongs = false;
    if (MbCompareNoCase(item, "WINDOW") == 0) {
        const CWindowPlacement wp = frame->GetWindowPlacement();
        longs = {wp.showCmd, wp.left, wp.top, wp.right, wp.bottom};
        asLongs = true;
        count = 5;
    } else if (MbCompareNoCase(item, "KEYWORDCOUNT") == 0) {
        count = doc->GetHitCount();
        for (int i = 0; i < doc->GetHitCount(); ++i)
            texts.push_back(doc->GetHit(i)->m_strHitLine);
    } else if (MbCompareNoCase(item, "KEYWORD") == 0) {
        // For this item count is an input too: on entry it is a hit number from 0, on return 1
        // when the hit exists and 0 when not.
        const CHitRecord* record = count >= 0 && count < doc->GetHitCount() ? doc->GetHit(static_cast<int>(count))
                                                                          : nullptr;
        if (!record) {
            count = 0;
        } else {
            texts = {record->m_strWhere, record->m_strWho, record->m_strHitLine};
            count = 1;
        }
    } else if (MbCompareNoCase(item, "URL") == 0) {
        count = doc->GetUrlCount();
        for (int i = 0; i < doc->GetUrlCount(); ++i) {
            std::string url = doc->GetUrlText(i);
            if (!url.empty())
                texts.push_back(std::move(url));
        }
    }
    // count is already set by now, even when the array is turned down. An unfitting element type
    // further down gives FALSE without setting nException.
    if (array.nDimensions != 1) {
        nException = VPERR_TYPE_MISMATCH;
        return FALSE;
    }
    const std::size_t nValues = asLongs ? longs.size() : texts.size();
    const long size = static_cast<long>(array.elements.size());
    // k runs in the array's own index range. With lower bound 1 and five elements, WINDOW stores
    // left, top, right and bottom in the first four and stops at k = 5, leaving the fifth
    // untouched. A negative lower bound stops the loop at once. An array shorter than the values
    // is filled as far as it reaches.
    for (long k = array.nLowerBound; k < array.nLowerBound + size; ++k) {
        // Element k takes value number k: with a lower bound above 0 the first values are not stored.
        if (k < 0 || static_cast<std::size_t>(k) >= nValues)
            break;
        QVariant& element = array.elements[static_cast<qsizetype>(k - array.nLowerBound)];
        if (asLongs) {
            if (array.cElementType == 's')
                return FALSE;
            element = array.cElementType == 'n' ? QVariant::fromValue(static_cast<short>(longs[k]))
                                                : QVariant::fromValue(static_cast<int>(longs[k]));
        } else {
            if (array.cElementType == 'i' || array.cElementType == 'n')
                return FALSE;
            element = SjisToQString(texts[k]);
        }
    }
    return TRUE;
}

BOOL CVProxy::GetCStatus(long index, const std::string& item, long& count, CVariantArray& array, int& nException)
{
    return GetVeloraStatus(index, item, count, array, nException);
}

// ---- setting variables

BOOL CVProxy::GetVariable(long index, const std::string& name, std::string& value)
{
    return m_pVariables->GetVariable(index, name, value);
}

BOOL CVProxy::SetVariable(long index, const std::string& name, const std::string& value)
{
    return m_pVariables->SetVariable(index, name, value);
}

BOOL CVProxy::SetVariableEx(long index, const std::string& name, const std::string& value)
{
    return SetVariable(index, name, value);
}

// A failed read and an empty value look alike here; GetVariable tells them apart.
std::string CVProxy::GetVariableEx(long index, const std::string& name)
{
    std::string value;
    return GetVariable(index, name, value) ? value : std::string();
}

// ---- scripts

BOOL CVProxy::RegScriptFunc(long index, const std::string& text, std::string& service)
{
    return m_pScripts->RegScriptFunc(index, text, service);
}

BOOL CVProxy::DelScriptFunc(long index, const std::string& service)
{
    return m_pScripts->DelScriptFunc(index, service);
}

BOOL CVProxy::ExecScript(long index, const std::string& line, std::string& result)
{
    return m_pScripts->ExecScript(index, line, result);
}

BOOL CVProxy::DelScript(long index, const std::string& service)
{
    return m_pScripts->DelScript(index, service);
}

BOOL CVProxy::RegScriptFile(long index, const std::string& file, std::string& service, short keep)
{
    return m_pScripts->RegScriptFile(index, file, service, keep);
}

BOOL CVProxy::ChkServiceName(long index, const std::string& service)
{
    return m_pScripts->ChkServiceName(index, service);
}

BOOL CVProxy::GetServiceName(long index, const std::string& file, std::string& service)
{
    return m_pScripts->GetServiceName(index, file, service);
}

BOOL CVProxy::GetScriptFile(long index, const std::string& service, std::string& file)
{
    return m_pScripts->GetScriptFile(index, service, file);
}

BOOL CVProxy::RegScript(long index, const std::string& text, std::string& service, BOOL keep)
{
    return m_pScripts->RegScript(index, text, service, keep);
}

BOOL CVProxy::RegScriptEx(long index, long part, long count, const std::string& text, std::string& service,
                          BOOL keep)
{
    return m_pScripts->RegScriptEx(index, part, count, text, service, keep);
}

std::string CVProxy::ExecScriptEx(long index, const std::string& line)
{
    return m_pScripts->ExecScriptEx(index, line);
}

// ---- by-value look-ups

long CVProxy::FindServEx(const std::string& name)
{
    return FindServ(name);
}

// A number out of range and an emptied slot both come back as an empty text.
std::string CVProxy::GetSettingAtEx(long index)
{
    std::string name;
    return GetSettingAt(index, name) ? name : std::string();
}
