/*
 * Turns DDEML callbacks into calls on topics and items found by name, and keeps the list of open
 * conversations. A transaction enters at CALLBACK_Server, DoCallback turns its handles into text,
 * and the server's virtual methods find the topic, which finds the item. Replies travel back as
 * pointers into storage held by the item, and DoCallback copies them into a data handle. An item
 * whose text changes calls PostAdvise, after which the library asks for the new text through the
 * same request path. Create must run before callbacks are served, and Shutdown ends conversations
 * before it gives up the DDEML instance.
 */
#include "control/dde/ddeserver.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/sjis.h"

namespace {

// Set by Create, because the DDEML callback is a plain static function and has no other way to
// reach the server object.
CDDEServer* g_pServer = nullptr;

// The closing 0 is what ends the walks in IsSupportedFormat and the format list item.
const WORD kTextFormats[] = {CF_TEXT, 0};

// Puts a tab between names: "Topics" and "Formats" become "Topics\tFormats". No tab is written
// while the result is still empty, so empty names at the front leave no trace.
std::string Join(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& n : names) {
        if (!out.empty())
            out += '\t';
        out += n;
    }
    return out;
}

// The text moves into the caller's static buffer so that the returned pointer outlives the call;
// it holds until the next answer into that buffer. The size counts the closing zero, so "TEXT"
// gives 5.
BOOL Answer(std::string& buffer, std::string text, const void** ppData, DWORD* pdwSize)
{
    buffer = std::move(text);
    *ppData = buffer.c_str();
    *pdwSize = static_cast<DWORD>(buffer.size() + 1);
    return TRUE;
}

} // namespace

// ---- CHSZ

void CHSZ::Create(DWORD dwInstance, const std::string& text)
{
    m_dwInstance = dwInstance;
    m_hsz = DdeCreateStringHandle(dwInstance, text.c_str(), CP_WINANSI);
}

// Expects an empty object, since the handle member is simply overwritten; CreateForServer is the
// call for replacing a handle already held.
void CHSZ::Create(CDDEServer* pServer, const std::string& text)
{
    Create(pServer->m_dwDDEInstance, text);
}

void CHSZ::CreateForServer(CDDEServer* pServer, const std::string& text)
{
    Free();
    Create(pServer, text);
}

// Clearing the handle makes a second call harmless, such as the destructor's after an explicit
// Free. The instance that made the handle must still be initialized here.
void CHSZ::Free()
{
    if (m_hsz)
        DdeFreeStringHandle(m_dwInstance, m_hsz);
    m_hsz = nullptr;
}

// ---- items

BOOL CDDEItem::Request(UINT, const void**, DWORD*)
{
    return FALSE;
}

BOOL CDDEItem::Poke(UINT, const void*, DWORD)
{
    return FALSE;
}

BOOL CDDEItem::IsSupportedFormat(WORD wFormat)
{
    const WORD* list = GetFormatList();
    if (!list)
        return FALSE;
    for (; *list; ++list)
        if (*list == wFormat)
            return TRUE;
    return FALSE;
}

// An item that was never added to a topic has no route to the server, so the change is announced
// to nobody.
void CDDEItem::PostAdvise()
{
    if (m_pTopic)
        m_pTopic->PostAdvise(this);
}

// Hands out the item's own storage, not a copy: the pointer is good only until m_strData next
// changes. The size includes the closing zero.
BOOL CDDEStringItem::Request(UINT, const void** ppData, DWORD* pdwSize)
{
    *ppData = m_strData.c_str();
    *pdwSize = static_cast<DWORD>(m_strData.size() + 1);
    return TRUE;
}

// Four bytes "AB\0C" give "AB", while three bytes "ABC" with no zero give all of "ABC". A null
// pointer gives an empty string.
std::string DdeDataText(const void* pData, DWORD dwSize)
{
    const char* p = static_cast<const char*>(pData);
    return p ? std::string(p, static_cast<std::size_t>(std::find(p, p + dwSize, '\0') - p)) : std::string();
}

// The text is stored before OnPoke runs, so an override already sees the new value through
// GetText. No advise is posted here; DoCallback does that after a successful poke.
BOOL CDDEStringItem::Poke(UINT, const void* pData, DWORD dwSize)
{
    m_strData = DdeDataText(pData, dwSize);
    OnPoke();
    return TRUE;
}

const WORD* CDDEStringItem::GetFormatList()
{
    return kTextFormats;
}

// The new text must be in place before the advise is posted, because the advise makes the library
// request the item's text.
void CDDEStringItem::SetData(const std::string& text)
{
    m_strData = text;
    PostAdvise();
}

const WORD* CDDESystemItem::GetFormatList()
{
    return kTextFormats;
}

// Lists the topics in the order they were added; System is among them because Create adds it like
// any other topic.
BOOL CDDESystemItem_TopicList::Request(UINT, const void** ppData, DWORD* pdwSize)
{
    static std::string buffer;
    std::vector<std::string> names;
    if (m_pTopic && m_pTopic->m_pServer)
        for (CDDETopic* t : m_pTopic->m_pServer->m_TopicList)
            names.push_back(t->m_strName);
    return Answer(buffer, Join(names), ppData, pdwSize);
}

// One class serves two items, told apart by name: "SysItems" lists the System topic, and the other
// lists the topic being asked. That topic comes from m_pRequestTopic, because a shared item's
// m_pTopic names only the topic it was last added to.
BOOL CDDESystemItem_ItemList::Request(UINT, const void** ppData, DWORD* pdwSize)
{
    static std::string buffer;
    CDDETopic* topic = m_pTopic;
    if (CDDEServer* server = m_pTopic ? m_pTopic->m_pServer : nullptr)
        topic = m_strName == "SysItems" ? &server->m_SystemTopic
                                        : (server->m_pRequestTopic ? server->m_pRequestTopic : m_pTopic);
    std::vector<std::string> names;
    if (topic)
        for (CDDEItem* i : topic->m_ItemList)
            names.push_back(i->m_strName);
    return Answer(buffer, Join(names), ppData, pdwSize);
}

// Collects the formats of the requested topic's items, each once and in order of first appearance,
// up to 100. Two items that both offer CF_TEXT therefore give a single "TEXT".
BOOL CDDESystemItem_FormatList::Request(UINT, const void** ppData, DWORD* pdwSize)
{
    static std::string buffer;
    CDDETopic* topic = m_pTopic;
    if (CDDEServer* server = m_pTopic ? m_pTopic->m_pServer : nullptr)
        topic = server->m_pRequestTopic ? server->m_pRequestTopic : m_pTopic;
    std::vector<WORD> formats;
    if (topic)
        for (CDDEItem* i : topic->m_ItemList)
            for (const WORD* f = i->GetFormatList(); f && *f && formats.size() < 100; ++f)
                if (std::find(formats.begin(), formats.end(), *f) == formats.end())
                    formats.push_back(*f);
    std::vector<std::string> names;
    for (WORD f : formats)
        names.push_back(CDDEServer::GetClipboardFormatText(f));
    return Answer(buffer, Join(names), ppData, pdwSize);
}

// ---- topics

BOOL CDDETopic::Request(UINT wFmt, const std::string& item, const void** ppData, DWORD* pdwSize)
{
    CDDEItem* p = FindItem(item);
    return p ? p->Request(wFmt, ppData, pdwSize) : FALSE;
}

BOOL CDDETopic::Poke(UINT wFmt, const std::string& item, const void* pData, DWORD dwSize)
{
    CDDEItem* p = FindItem(item);
    return p ? p->Poke(wFmt, pData, dwSize) : FALSE;
}

// Letter case does not matter, and with two matching names the one added first wins.
CDDEItem* CDDETopic::FindItem(const std::string& item)
{
    for (CDDEItem* p : m_ItemList)
        if (SjisCompareNoCase(p->m_strName, item) == 0)
            return p;
    return nullptr;
}

BOOL CDDETopic::CanAdvise(UINT wFmt, const std::string& item)
{
    CDDEItem* p = FindItem(item);
    return p ? p->CanAdvise(wFmt) : FALSE;
}

// Duplicates are judged by pointer, not by name, and adding one again still returns TRUE. An item
// can sit in several topics, but m_pTopic then points to the latest, which is where its PostAdvise
// goes.
BOOL CDDETopic::AddItem(CDDEItem* pItem)
{
    if (std::find(m_ItemList.begin(), m_ItemList.end(), pItem) == m_ItemList.end()) {
        m_ItemList.push_back(pItem);
        pItem->m_pTopic = this;
    }
    return TRUE;
}

BOOL CDDETopic::PostAdvise(CDDEItem* pItem)
{
    return m_pServer ? m_pServer->PostAdvise(this, pItem) : FALSE;
}

BOOL CDDEServerSystemTopic::Request(UINT wFmt, const std::string& item, const void** ppData, DWORD* pdwSize)
{
    if (m_pServer)
        m_pServer->Status("System topic request: %s", item.c_str());
    return CDDETopic::Request(wFmt, item, ppData, pdwSize);
}

// ---- conversations

CDDEConver::CDDEConver(CDDEServer* pServer, HCONV hConv, HSZ hszTopic)
    : m_pServer(pServer), m_hConv(hConv), m_hszTopic(hszTopic)
{
}

// When the server's list drops the last reference, m_hConv is already null and Terminate does
// nothing; otherwise this closes the conversation.
CDDEConver::~CDDEConver()
{
    Terminate();
}

// On success the server's list takes a reference, and releasing the last one deletes the object,
// so it must come from new. A caller that keeps its own pointer needs its own AddRef.
BOOL CDDEConver::ConnectTo(const std::string& service, const std::string& topic)
{
    CHSZ hszService, hszTopic;
    hszService.Create(m_pServer, service);
    hszTopic.Create(m_pServer, topic);
    m_hConv = DdeConnect(m_pServer->m_dwDDEInstance, hszService, hszTopic, nullptr);
    if (!m_hConv) {
        m_pServer->Status("Failed to connect to %s|%s. Error %u", service.c_str(), topic.c_str(),
                          DdeGetLastError(m_pServer->m_dwDDEInstance));
        return FALSE;
    }
    // The list is searched by m_hConv, so the handle has to be set before the object joins it.
    m_pServer->AddConversationObject(this);
    return TRUE;
}

BOOL CDDEConver::Terminate()
{
    if (!m_hConv)
        return FALSE;
    // Kept in a local because RemoveConversation clears the member and may delete this object.
    const HCONV h = m_hConv;
    DdeDisconnect(h);
    // Leaving the list may release this object: nothing of it is touched afterwards.
    if (!m_pServer || !m_pServer->RemoveConversation(h))
        m_hConv = nullptr;
    return TRUE;
}

// A synchronous request that waits up to 5000 milliseconds. The outputs are cleared first, so a
// failed call leaves a null pointer and size 0.
BOOL CDDEConver::Request(const std::string& item, void** ppData, DWORD* pdwSize)
{
    *ppData = nullptr;
    *pdwSize = 0;
    CHSZ hszItem;
    hszItem.Create(m_pServer, item);
    HDDEDATA h = DdeClientTransaction(nullptr, 0, m_hConv, hszItem, CF_TEXT, XTYP_REQUEST, 5000, nullptr);
    if (!h)
        return FALSE;
    // With a null buffer DdeGetData only reports the length; the second call copies the bytes.
    const DWORD size = DdeGetData(h, nullptr, 0, 0);
    // An empty reply still gets one byte, so success always yields a buffer to delete, with the
    // size reported as 0.
    auto* buffer = new BYTE[size ? size : 1];
    DdeGetData(h, buffer, size, 0);
    DdeFreeDataHandle(h);
    *ppData = buffer;
    *pdwSize = size;
    return TRUE;
}

// Starts a link that carries data: later changes arrive as XTYP_ADVDATA in CALLBACK_Server and
// reach this object's AdviseData through its conversation handle.
BOOL CDDEConver::Advise(const std::string& item)
{
    CHSZ hszItem;
    hszItem.Create(m_pServer, item);
    return DdeClientTransaction(nullptr, 0, m_hConv, hszItem, CF_TEXT, XTYP_ADVSTART, 5000, nullptr) ? TRUE : FALSE;
}

// The command is sent with its closing zero counted, so "ab" goes out as 3 bytes. Poke, by
// contrast, sends exactly the size it is given.
BOOL CDDEConver::Exec(const std::string& command)
{
    return DdeClientTransaction(reinterpret_cast<const BYTE*>(command.c_str()), static_cast<DWORD>(command.size() + 1),
                                m_hConv, nullptr, CF_TEXT, XTYP_EXECUTE, 5000, nullptr)
               ? TRUE
               : FALSE;
}

BOOL CDDEConver::Poke(UINT wFmt, const std::string& item, const void* pData, DWORD dwSize)
{
    CHSZ hszItem;
    hszItem.Create(m_pServer, item);
    return DdeClientTransaction(static_cast<const BYTE*>(pData), dwSize, m_hConv, hszItem, wFmt, XTYP_POKE, 5000, nullptr)
               ? TRUE
               : FALSE;
}

// ---- the server

CDDEServer::CDDEServer() = default;

CDDEServer::~CDDEServer()
{
    Shutdown();
}

BOOL CDDEServer::Create(const std::string& serviceName, DWORD, DWORD* pidInst)
{
    // One server per process for its whole life.
    if (g_pServer)
        return FALSE;
    // Set before DdeInitialize, which makes the callback known to the library. Callbacks that come
    // during setup find m_bCreated still FALSE and get null.
    g_pServer = this;
    if (DdeInitialize(&m_dwDDEInstance, &CDDEServer::CALLBACK_Server, APPCLASS_STANDARD, 0) != DMLERR_NO_ERROR) {
        m_dwDDEInstance = 0;
        return FALSE;
    }
    if (pidInst)
        *pidInst = m_dwDDEInstance;
    m_strServiceName = serviceName;
    m_hszServiceName.Create(this, serviceName);
    m_SystemTopic.SetName("System");
    // This already adds TopicItemList and Formats, so adding them again below changes nothing. The
    // System topic's order is thus TopicItemList, Formats, Topics, SysItems, and a SysItems
    // request answers in that order.
    AddTopic(&m_SystemTopic);
    m_SystemItemTopics.SetName("Topics");
    m_SystemItemSysItems.SetName("SysItems");
    m_SystemItemItems.SetName("TopicItemList");
    m_SystemItemFormats.SetName("Formats");
    m_SystemTopic.AddItem(&m_SystemItemTopics);
    m_SystemTopic.AddItem(&m_SystemItemSysItems);
    m_SystemTopic.AddItem(&m_SystemItemItems);
    m_SystemTopic.AddItem(&m_SystemItemFormats);
    DdeNameService(m_dwDDEInstance, m_hszServiceName, nullptr, DNS_REGISTER);
    m_bCreated = TRUE;
    return OnCreate();
}

// The flag makes a repeated call do nothing, such as the destructor's after an explicit Shutdown.
// Conversations, the name registration and the string handle all need the instance, so
// DdeUninitialize comes last.
void CDDEServer::Shutdown()
{
    if (!m_bCreated)
        return;
    // Each conversation leaves the list as it ends.
    while (!m_ConvList.empty()) {
        CDDEConver* c = m_ConvList.front();
        // FALSE means the object has no open handle and will not leave the list by itself; without
        // this removal the loop would never end.
        if (!c->Terminate()) {
            m_ConvList.erase(m_ConvList.begin());
            c->Release();
        }
    }
    DdeNameService(m_dwDDEInstance, m_hszServiceName, nullptr, DNS_UNREGISTER);
    m_hszServiceName.Free();
    DdeUninitialize(m_dwDDEInstance);
    m_bCreated = FALSE;
}

// With bApply FALSE this only checks that the name is not empty. The old name must be unregistered
// first, since CreateForServer frees the handle that this needs.
BOOL CDDEServer::Rename(const std::string& newName, BOOL bApply)
{
    if (newName.empty())
        return FALSE;
    if (!bApply)
        return TRUE;
    DdeNameService(m_dwDDEInstance, m_hszServiceName, nullptr, DNS_UNREGISTER);
    m_strServiceName = newName;
    m_hszServiceName.CreateForServer(this, newName);
    return DdeNameService(m_dwDDEInstance, m_hszServiceName, nullptr, DNS_REGISTER) ? TRUE : FALSE;
}

CDDETopic* CDDEServer::FindTopic(const std::string& topic)
{
    for (CDDETopic* t : m_TopicList)
        if (SjisCompareNoCase(t->m_strName, topic) == 0)
            return t;
    return nullptr;
}

// Sends no data itself: the library calls back with XTYP_ADVREQ for linked conversations, and that
// request fetches the text. The two handles are freed on return.
BOOL CDDEServer::PostAdvise(CDDETopic* pTopic, CDDEItem* pItem)
{
    CHSZ hszTopic, hszItem;
    hszTopic.Create(this, pTopic->m_strName);
    hszItem.Create(this, pItem->m_strName);
    return DdePostAdvise(m_dwDDEInstance, hszTopic, hszItem);
}

BOOL CDDEServer::AddConversation(HCONV hConv, HSZ hszTopic)
{
    return AddConversationObject(new CDDEConver(this, hConv, hszTopic));
}

// A new object counts 0 references, so the one taken here makes the list its owner until
// RemoveConversation or Shutdown releases it.
BOOL CDDEServer::AddConversationObject(CDDEConver* pConv)
{
    pConv->AddRef();
    m_ConvList.push_back(pConv);
    return TRUE;
}

BOOL CDDEServer::RemoveConversation(HCONV hConv)
{
    for (auto it = m_ConvList.begin(); it != m_ConvList.end(); ++it) {
        if ((*it)->m_hConv == hConv) {
            CDDEConver* c = *it;
            m_ConvList.erase(it);
            // Cleared before Release, so that a destructor run by it does not disconnect the same
            // handle again. The entry has already left the list, which therefore never holds a
            // deleted object.
            c->m_hConv = nullptr;
            c->Release();
            return TRUE;
        }
    }
    return FALSE;
}

CDDEConver* CDDEServer::FindConversation(HCONV hConv)
{
    for (CDDEConver* c : m_ConvList)
        if (c->m_hConv == hConv)
            return c;
    return nullptr;
}

// A null handle reads as "<null>" and a failed query as "<error>", so callers get text to look up
// or trace in either case.
std::string CDDEServer::StringFromHsz(HSZ hsz)
{
    if (!hsz)
        return "<null>";
    const DWORD len = DdeQueryString(m_dwDDEInstance, hsz, nullptr, 0, CP_WINANSI);
    // Length 0 can mean an empty string or a failure. The probe starts as 1: if the query
    // overwrites it with a closing zero the string is empty, and if it stays 1 the query failed.
    if (len == 0) {
        char probe[2] = {'\x01', '\0'};
        return DdeQueryString(m_dwDDEInstance, hsz, probe, sizeof probe, CP_WINANSI) == 0 && probe[0] == '\0'
                   ? std::string()
                   : "<error>";
    }
    // One extra byte takes the closing zero and the resize drops it: "System" reports 6, is read
    // into 7 and ends as 6 characters.
    std::string text(len + 1, '\0');
    const DWORD got = DdeQueryString(m_dwDDEInstance, hsz, text.data(), len + 1, CP_WINANSI);
    text.resize(got);
    return text;
}

std::string CDDEServer::GetClipboardFormatText(WORD wFmt)
{
    static const char* const kNames[] = {"TEXT", "BITMAP", "METAFILEPICT", "SYLK", "DIF", "TIFF",
                                         "OEMTEXT", "DIB", "PALETTE", "PENDATA", "RIFF", "WAVE"};
    // Formats count from 1 and the table from 0, so format 1 gives "TEXT" and format 8 gives
    // "DIB". Zero gives an empty string.
    if (wFmt >= 1 && wFmt <= 12)
        return kNames[wFmt - 1];
    // No registered formats on this platform.
    return std::string();
}

BOOL CDDEServer::Request(UINT wFmt, const std::string& topic, const std::string& item, const void** ppData,
                         DWORD* pdwSize)
{
    CDDETopic* t = FindTopic(topic);
    if (!t)
        return FALSE;
    // Saved and put back so that a request made while another is being answered does not leave the
    // outer one with the wrong topic.
    CDDETopic* outer = m_pRequestTopic;
    m_pRequestTopic = t;
    const BOOL ok = t->Request(wFmt, item, ppData, pdwSize);
    m_pRequestTopic = outer;
    return ok;
}

BOOL CDDEServer::Poke(UINT wFmt, const std::string& topic, const std::string& item, const void* pData, DWORD dwSize)
{
    CDDETopic* t = FindTopic(topic);
    return t ? t->Poke(wFmt, item, pData, dwSize) : FALSE;
}

BOOL CDDEServer::AdviseData(UINT wFmt, HCONV hConv, const std::string& topic, const std::string& item,
                            const void* pData, DWORD dwSize)
{
    CDDEConver* c = FindConversation(hConv);
    return c ? c->AdviseData(wFmt, topic, item, pData, dwSize) : FALSE;
}

BOOL CDDEServer::Exec(const std::string& topic, const void* pData, DWORD dwSize)
{
    CDDETopic* t = FindTopic(topic);
    return t ? t->Exec(pData, dwSize) : FALSE;
}

// Each newly added topic also receives the two shared items, so a client can ask it for its items
// and formats. A topic already in the list is left as it is.
BOOL CDDEServer::AddTopic(CDDETopic* pTopic)
{
    if (std::find(m_TopicList.begin(), m_TopicList.end(), pTopic) == m_TopicList.end()) {
        m_TopicList.push_back(pTopic);
        pTopic->m_pServer = this;
        pTopic->AddItem(&m_SystemItemItems);
        pTopic->AddItem(&m_SystemItemFormats);
    }
    return TRUE;
}

BOOL CDDEServer::CanAdvise(UINT wFmt, const std::string& topic, const std::string& item)
{
    CDDETopic* t = FindTopic(topic);
    return t ? t->CanAdvise(wFmt, item) : FALSE;
}

// Entry point for the library. Data transactions go to DoCallback first, and those it does not
// take go on to CustomCallback, as do types not listed here.
HDDEDATA CDDEServer::CALLBACK_Server(UINT wType, UINT wFmt, HCONV hConv, HSZ hsz1, HSZ hsz2, HDDEDATA hData,
                                     std::uintptr_t dwData1, std::uintptr_t dwData2)
{
    CDDEServer* s = g_pServer;
    if (!s || !s->m_bCreated)
        return nullptr;
    const std::string text1 = s->StringFromHsz(hsz1);
    const std::string text2 = s->StringFromHsz(hsz2);
    switch (wType) {
    case XTYP_CONNECT:
    case XTYP_REQUEST:
    case XTYP_ADVREQ:
    case XTYP_POKE:
    case XTYP_EXECUTE:
    case XTYP_ADVSTART:
    case XTYP_ADVDATA: {
        HDDEDATA result = nullptr;
        // Whether it was handled is kept apart from the result, because a handled transaction may
        // rightly return 0, as a refused XTYP_ADVDATA does.
        if (s->DoCallback(wType, wFmt, hConv, hsz1, hsz2, hData, &result))
            return result;
        return s->CustomCallback(wType, wFmt, hConv, hsz1, hsz2, hData, dwData1, dwData2);
    }
    case XTYP_WILDCONNECT:
        // A null service name asks for any service; a given one must match ours, and a nonzero
        // comparison means it differs.
        if (hsz2 && DdeCmpStringHandles(hsz2, s->m_hszServiceName) != 0)
            return nullptr;
        s->Status("Wild connect to %s", text1.c_str());
        return s->DoWildConnect(hsz1);
    case XTYP_CONNECT_CONFIRM:
        s->Status("Connect to %s", text1.c_str());
        // The object is made only at confirmation, when the conversation handle exists;
        // XTYP_CONNECT merely accepts or refuses.
        s->AddConversation(hConv, hsz1);
        return nullptr;
    case XTYP_DISCONNECT:
        // Called while the conversation is still listed, so an override can still find it by its
        // handle.
        s->OnDisconnect(hConv, XTYP_DISCONNECT, text2, text1);
        s->Status("Disconnect");
        s->RemoveConversation(hConv);
        return nullptr;
    default:
        return s->CustomCallback(wType, wFmt, hConv, hsz1, hsz2, hData, dwData1, dwData2);
    }
}

// TRUE means the transaction is settled and *phReturn is the answer; FALSE leaves it to
// CustomCallback.
BOOL CDDEServer::DoCallback(UINT wType, UINT wFmt, HCONV hConv, HSZ hszTopic, HSZ hszItem, HDDEDATA hData,
                            HDDEDATA* phReturn)
{
    const std::string topic = StringFromHsz(hszTopic);
    // An execute has no item, and for a connect the second string is the service name, so neither
    // is read as an item.
    const std::string item = (wType == XTYP_EXECUTE || wType == XTYP_CONNECT) ? std::string() : StringFromHsz(hszItem);
    // The callback's return type is a data handle, so plain flags such as DDE_FACK travel as the
    // handle's numeric value.
    auto flag = [](UINT f) { return reinterpret_cast<HDDEDATA>(static_cast<std::uintptr_t>(f)); };
    *phReturn = nullptr;
    switch (wType) {
    case XTYP_EXECUTE: {
        Status("Exec");
        DWORD size = 0;
        const BYTE* p = DdeAccessData(hData, &size);
        // The pointer is valid only between DdeAccessData and DdeUnaccessData, so the command has
        // to be carried out, or copied, within this call.
        const BOOL ok = Exec(topic, p, size);
        DdeUnaccessData(hData);
        if (!ok)
            Status("Exec failed");
        *phReturn = flag(ok ? DDE_FACK : DDE_FNOTPROCESSED);
        return TRUE;
    }
    case XTYP_CONNECT:
        if (!FindTopic(topic))
            return FALSE;
        *phReturn = flag(TRUE);
        return TRUE;
    case XTYP_ADVSTART:
        // By default this asks the item for its format list: a string item accepts a CF_TEXT link
        // and refuses any other format.
        if (AdvStart(hConv, wFmt, topic, item)) {
            *phReturn = flag(TRUE);
            return TRUE;
        }
        Status("Can't advise on %s|%s", topic.c_str(), item.c_str());
        return FALSE;
    case XTYP_REQUEST:
    case XTYP_ADVREQ: {
        Status("Request %s|%s", topic.c_str(), item.c_str());
        // The answer still belongs to the item. DdeCreateDataHandle copies it at once, so the item
        // may change its text afterwards.
        const void* pData = nullptr;
        DWORD size = 0;
        // Put back after the call, so a nested request does not disturb the type that the outer
        // one sees.
        const UINT outerType = m_wRequestType;
        m_wRequestType = wType;
        const BOOL answered = Request(wFmt, topic, item, &pData, &size);
        m_wRequestType = outerType;
        if (!answered) {
            Status("Request %s|%s failed", topic.c_str(), item.c_str());
            return FALSE;
        }
        *phReturn = DdeCreateDataHandle(m_dwDDEInstance, static_cast<const BYTE*>(pData), size, 0, hszItem, wFmt, 0);
        return TRUE;
    }
    case XTYP_ADVDATA: {
        DWORD size = 0;
        const BYTE* p = DdeAccessData(hData, &size);
        const BOOL ok = AdviseData(wFmt, hConv, topic, item, p, size);
        DdeUnaccessData(hData);
        if (!ok)
            Status("AdviseData %s|%s failed", topic.c_str(), item.c_str());
        *phReturn = flag(ok ? DDE_FACK : 0);
        return TRUE;
    }
    case XTYP_POKE: {
        DWORD size = 0;
        const BYTE* p = DdeAccessData(hData, &size);
        const BOOL ok = Poke(wFmt, topic, item, p, size);
        DdeUnaccessData(hData);
        if (!ok) {
            Status("Poke %s|%s failed", topic.c_str(), item.c_str());
            return FALSE;
        }
        // A successful poke is announced to linked clients unless the conversation is known to
        // have both ends in this process; if the query fails, it is announced too.
        CONVINFO info{sizeof(CONVINFO), nullptr, nullptr, 0};
        if (!DdeQueryConvInfo(hConv, 0, &info) || !(info.wStatus & ST_ISSELF))
            DdePostAdvise(m_dwDDEInstance, hszTopic, hszItem);
        *phReturn = flag(DDE_FACK);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// Answers with an array of service and topic pairs closed by a null pair. A named topic gives one
// pair plus the closing one; with no topic named, three topics give four entries.
HDDEDATA CDDEServer::DoWildConnect(HSZ hszTopic)
{
    std::vector<HSZPAIR> pairs;
    if (hszTopic) {
        const std::string topic = StringFromHsz(hszTopic);
        if (!FindTopic(topic)) {
            Status("Wild connect to %s refused", topic.c_str());
            return nullptr;
        }
        pairs.push_back(HSZPAIR{m_hszServiceName, hszTopic});
    } else {
        if (m_TopicList.empty()) {
            Status("Wild connect to %s refused", "<null>");
            return nullptr;
        }
        for (CDDETopic* t : m_TopicList)
            pairs.push_back(HSZPAIR{DdeCreateStringHandle(m_dwDDEInstance, m_strServiceName.c_str(), CP_WINANSI),
                                    DdeCreateStringHandle(m_dwDDEInstance, t->m_strName.c_str(), CP_WINANSI)});
    }
    pairs.push_back(HSZPAIR{nullptr, nullptr});
    HDDEDATA h = DdeCreateDataHandle(m_dwDDEInstance, reinterpret_cast<const BYTE*>(pairs.data()),
                                     static_cast<DWORD>(pairs.size() * sizeof(HSZPAIR)), 0, nullptr, 0, 0);
    // The full list's handles stay made: equal texts share a handle, so they do not pile up.
    return h;
}
