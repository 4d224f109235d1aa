/*
 * Carries DDE calls from a service and topic name to an open conversation and waits for the
 * answer. CDDEClient holds one DDEML instance and two lists of conversations, one for requests,
 * pokes and executes, the other for advise loops; Connect has to put a conversation into a list
 * before the calls can find it. In CDDEClientConv those calls run through Transaction, which
 * notices when the conversation was deleted during the wait. What a server sends unasked arrives
 * in ClientCallback, which finds its object through two file-level pointers.
 */
#include "control/dde/ddeclient.h"
#include "control/dde/ddeserver.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstring>

#include "platform/nestedloop.h"
#include "platform/sjis.h"
#include "res/textformat.h"

namespace {

// The DDEML callback gets no object, so it looks here. This is the client constructed last, until
// that one is destroyed.
CDDEClient* g_pClient = nullptr;
// Set by StartAdvise; the callback prefers it to g_pClient.
CDDEClient* g_pAdviseReceiver = nullptr;

bool SameNoCase(const std::string& a, const std::string& b)
{
    return SjisCompareNoCase(a, b) == 0;
}

// A wait that keeps the bus served, as the blocked thread of a DDE connect would not; the
// waiting itself is what the retries are made of. False when it was cut: what the caller relies
// on went, or the program is ending, and no further attempt should be made.
bool WaitMs(int ms)
{
    // The loop's timer may end a little early: the rest is waited out.
    QElapsedTimer t;
    t.start();
    // With ms at 2000 and a wake-up after 1990, left becomes 10 and a short second wait follows.
    // Zero or less returns true without turning the loop.
    for (qint64 left = ms; left > 0; left = ms - t.elapsed())
        if (NestedLoop::WaitFor(static_cast<int>(left)).cut)
            return false;
    return true;
}

} // namespace

int CDDEClientConv::s_nRetryWaitMs = 2000;
std::function<bool(int ms)> CDDEClientConv::s_retryWait = WaitMs;

// ---- CDDEClientConv

CDDEClientConv::~CDDEClientConv()
{
    // m_hszItem is not freed here: when the deletion comes in the middle of a transaction,
    // Transaction releases that handle from its own copy.
    if (m_hszTopic)
        DdeFreeStringHandle(m_dwInstance, m_hszTopic);
    // Null when the connect failed or when RemoveConversation cleared it because the server had
    // already ended the conversation.
    if (m_hConv)
        DdeDisconnect(m_hConv);
}

BOOL CDDEClientConv::Connect(const std::string& service, const std::string& topic, int nRetry)
{
    m_strService = service;
    m_strTopic = topic;
    HSZ hszService = DdeCreateStringHandle(m_dwInstance, service.c_str(), CP_WINANSI);
    // A repeated Connect replaces the topic handle, so the earlier one is released first. The new
    // one is kept until the destructor, while the service handle serves this call alone.
    if (m_hszTopic)
        DdeFreeStringHandle(m_dwInstance, m_hszTopic);
    m_hszTopic = DdeCreateStringHandle(m_dwInstance, topic.c_str(), CP_WINANSI);
    const int count = std::max(nRetry, 0);
    // A failed attempt is followed by a wait, the last one included: nRetry 5 gives up to 6
    // attempts and, at 2000 ms each, 12 seconds. With nRetry 0 or below there is one attempt and
    // no wait.
    for (int i = 0; i <= count && !m_hConv; ++i) {
        m_hConv = DdeConnect(m_dwInstance, hszService, m_hszTopic, nullptr);
        if (!m_hConv && count != 0 && !s_retryWait(s_nRetryWaitMs))
            break;
    }
    if (!m_hConv)
        m_strLastError = FormatText(Utf8ToSjis("エラーが発生しました。Error No.[%d]"),
                                    {std::to_string(DdeGetLastError(m_dwInstance))});
    DdeFreeStringHandle(m_dwInstance, hszService);
    return m_hConv ? TRUE : FALSE;
}

HDDEDATA CDDEClientConv::Transaction(const BYTE* pData, DWORD cbData, HSZ hszItem, UINT wFmt, UINT wType,
                                     DWORD* pdwResult, bool& gone)
{
    // The wait serves other scripts and the server, either of which may end this conversation:
    // the wait is cut then, and what the transaction held is released from copies.
    const DWORD instance = m_dwInstance;
    CLoopScope scope;
    // The watch has to stand before the transaction starts, since the deletion it reports happens
    // inside that call. Afterwards no member may be read until IsGone has answered.
    scope.Watch(kLoopOwner, m_life);
    const HDDEDATA h = DdeClientTransaction(pData, cbData, m_hConv, hszItem, wFmt, wType, m_dwTimeout, pdwResult);
    gone = scope.IsGone();
    if (!gone)
        return h;
    if (h)
        DdeFreeDataHandle(h);
    // The callers' own clean-up goes through members that no longer exist, so they skip it and the
    // item handle is released here. Execute passes no item.
    if (hszItem)
        DdeFreeStringHandle(instance, hszItem);
    return nullptr;
}

BOOL CDDEClientConv::Request(UINT wFmt, const std::string& item, BYTE** ppData, DWORD* pdwSize)
{
    *ppData = nullptr;
    *pdwSize = 0;
    // The name stays listed while the request runs; done takes it out again.
    AddItemName(item);
    m_hszItem = DdeCreateStringHandle(m_dwInstance, item.c_str(), CP_WINANSI);
    DWORD result = 0;
    bool gone = false;
    HDDEDATA h = Transaction(nullptr, 0, m_hszItem, wFmt, XTYP_REQUEST, &result, gone);
    // Leaves before done, which reads members of the deleted conversation.
    if (gone)
        return FALSE;
    auto done = [&] {
        DdeFreeStringHandle(m_dwInstance, m_hszItem);
        m_hszItem = nullptr;
        RemoveItemName(item);
    };
    // A null answer alone is not a failure: when DDEML reports no error, the call still answers
    // TRUE, with *ppData null and the size 0.
    if (!h && !CheckLastError()) {
        done();
        return FALSE;
    }
    // In asynchronous mode the result only says that the transaction was started and is no data
    // handle, so it must not be read or freed as one.
    if (m_dwTimeout != TIMEOUT_ASYNC && h) {
        // Without a buffer DdeGetData returns the size. An empty answer still gets a one-byte
        // array, so the caller can tell it from no data by the pointer, with *pdwSize 0.
        const DWORD size = DdeGetData(h, nullptr, 0, 0);
        *ppData = new BYTE[size ? size : 1];
        DdeGetData(h, *ppData, size, 0);
        *pdwSize = size;
        DdeFreeDataHandle(h);
    }
    done();
    return TRUE;
}

BOOL CDDEClientConv::Execute(const char* command, DWORD length)
{
    // length does not count the closing zero: a command of 5 bytes is sent as 6.
    std::string bytes(command ? command : "", length);
    bytes.push_back('\0');
    HDDEDATA d = DdeCreateDataHandle(m_dwInstance, reinterpret_cast<const BYTE*>(bytes.data()),
                                     static_cast<DWORD>(bytes.size()), 0, nullptr, CF_TEXT, 0);
    DWORD result = 0;
    bool gone = false;
    // The size 0xFFFFFFFF tells DDEML that the pointer is really a data handle. gone needs no
    // check here, because Transaction then returns null and no member is touched afterwards.
    return Transaction(reinterpret_cast<const BYTE*>(d), 0xFFFFFFFF, nullptr, CF_TEXT, XTYP_EXECUTE, &result, gone)
               ? TRUE
               : FALSE;
}

BOOL CDDEClientConv::Poke(UINT wFmt, const std::string& item, const void* pData, DWORD length)
{
    AddItemName(item);
    m_hszItem = DdeCreateStringHandle(m_dwInstance, item.c_str(), CP_WINANSI);
    // length + 1 bytes: the text and its zero.
    std::string bytes(static_cast<const char*>(pData ? pData : ""), pData ? length : 0);
    // "abc" with length 3 becomes 4 bytes; a null pData with length 3 becomes 4 zero bytes.
    bytes.resize(static_cast<std::size_t>(length) + 1, '\0');
    HDDEDATA d = DdeCreateDataHandle(m_dwInstance, reinterpret_cast<const BYTE*>(bytes.data()),
                                     static_cast<DWORD>(bytes.size()), 0, m_hszItem, wFmt, 0);
    DWORD result = 0;
    bool gone = false;
    const HDDEDATA r =
        Transaction(reinterpret_cast<const BYTE*>(d), 0xFFFFFFFF, m_hszItem, wFmt, XTYP_POKE, &result, gone);
    if (gone)
        return FALSE;
    DdeFreeStringHandle(m_dwInstance, m_hszItem);
    m_hszItem = nullptr;
    RemoveItemName(item);
    return r ? TRUE : FALSE;
}

BOOL CDDEClientConv::StartAdvise(UINT wFmt, const std::string& item)
{
    m_hszItem = DdeCreateStringHandle(m_dwInstance, item.c_str(), CP_WINANSI);
    // Received in a local, because the conversation and its m_dwTransaction may be gone when the
    // call returns.
    DWORD transaction = 0;
    bool gone = false;
    const HDDEDATA r = Transaction(nullptr, 0, m_hszItem, wFmt, XTYP_ADVSTART, &transaction, gone);
    if (gone)
        return FALSE;
    m_dwTransaction = transaction;
    DdeFreeStringHandle(m_dwInstance, m_hszItem);
    m_hszItem = nullptr;
    if (!r)
        return FALSE;
    // Listed only once the server has accepted the loop, unlike in Request and Poke, since
    // IsAdvising takes a listed name as a running loop.
    AddItemName(item);
    return TRUE;
}

BOOL CDDEClientConv::AbandonTransactions()
{
    // Transaction id 0 stands for all transactions of this conversation.
    return DdeAbandonTransaction(m_dwInstance, m_hConv, 0);
}

BOOL CDDEClientConv::IsAdvising(const std::string& item) const
{
    // Item names compare exactly, while services and topics are looked up without regard to case.
    return std::find(m_ItemNames.begin(), m_ItemNames.end(), item) != m_ItemNames.end() ? TRUE : FALSE;
}

// TRUE means that DDEML has no error to report; otherwise the code and its text are stored and
// FALSE returned.
BOOL CDDEClientConv::CheckLastError()
{
    const UINT e = DdeGetLastError(m_dwInstance);
    m_nLastError = e;
    switch (e) {
    case DMLERR_NO_ERROR:
        return TRUE;
    case DMLERR_BUSY:
        m_strLastError = "The server is busy.";
        break;
    case DMLERR_EXECACKTIMEOUT:
        m_strLastError = "The transaction timed out.";
        break;
    case DMLERR_NOTPROCESSED:
        m_strLastError = "The transaction was not processed.";
        break;
    case DMLERR_REENTRANCY:
        m_strLastError = "The Still waiting for a responsefrom server.";
        break;
    default:
        m_strLastError = "ERROR";
        break;
    }
    return FALSE;
}

// ---- CDDEClient

CDDEClient::CDDEClient()
{
    g_pClient = this;
}

CDDEClient::~CDDEClient()
{
    m_bInitialized = FALSE;
    // Conversations disconnect in their destructors and need the instance for it, so both lists
    // are emptied before DdeUninitialize.
    m_RequestConvs.clear();
    // A null conversation handle abandons the transactions of the whole instance.
    if (!m_AdviseConvs.empty())
        DdeAbandonTransaction(m_dwDDEInstance, nullptr, 0);
    m_AdviseConvs.clear();
    if (m_dwDDEInstance)
        DdeUninitialize(m_dwDDEInstance);
    m_dwDDEInstance = 0;
    // Cleared only when they point here, so that destroying an older client leaves a newer one
    // registered.
    if (g_pClient == this)
        g_pClient = nullptr;
    if (g_pAdviseReceiver == this)
        g_pAdviseReceiver = nullptr;
}

BOOL CDDEClient::Initialize()
{
    if (m_bInitialized)
        return TRUE;
    const UINT e = DdeInitialize(&m_dwDDEInstance, &CDDEClient::ClientCallback, APPCMD_CLIENTONLY, 0);
    if (e != DMLERR_NO_ERROR) {
        // Keeps the destructor from uninitializing an instance that never came up; a later call
        // may try again.
        m_dwDDEInstance = 0;
        switch (e) {
        case DMLERR_DLL_USAGE:
            m_strLastError = Utf8ToSjis("ＤＤＥクライアントアプリケーション以外で実行しました。");
            break;
        case DMLERR_INVALIDPARAMETER:
            m_strLastError = Utf8ToSjis("DDEトランザクションでの指定パラメータが異常です。");
            break;
        case DMLERR_SYS_ERROR:
            m_strLastError = Utf8ToSjis("DDEML内部エラー");
            break;
        default:
            m_strLastError = Utf8ToSjis("DDEトランザクションでエラーが発生しました。");
            break;
        }
        return FALSE;
    }
    m_bInitialized = TRUE;
    return TRUE;
}

BOOL CDDEClient::ConnectEx(const std::string& service, const std::string& topic)
{
    return Initialize() && Connect(service, topic, FALSE) ? TRUE : FALSE;
}

BOOL CDDEClient::Connect(const std::string& service, const std::string& topic, BOOL bAdviseList)
{
    m_strLastService = service;
    CDDEClientConv* existing = nullptr;
    // A match in either list counts as connected, whichever list bAdviseList asks for.
    if (FindConversation(service, topic, &existing) || FindConversationForAdvise(service, topic, &existing))
        return TRUE;
    if (!Initialize())
        return FALSE;
    auto conv = std::make_unique<CDDEClientConv>(m_dwDDEInstance);
    // The conversation joins a list only after it has connected; a failed one is destroyed on
    // return, its error text with it.
    if (!conv->Connect(service, topic, m_nRetryCount))
        return FALSE;
    (bAdviseList ? m_AdviseConvs : m_RequestConvs).push_back(std::move(conv));
    return TRUE;
}

BOOL CDDEClient::Disconnect(const std::string& service, const std::string& topic)
{
    // "ALL", in exactly this spelling, ends every conversation of the service. Otherwise the break
    // below leaves only the inner loop, so the first match in each list goes.
    const bool all = topic == "ALL";
    for (auto* list : {&m_RequestConvs, &m_AdviseConvs}) {
        for (auto it = list->begin(); it != list->end();) {
            if (!SameNoCase((*it)->m_strService, service) || (!all && !SameNoCase((*it)->m_strTopic, topic))) {
                ++it;
                continue;
            }
            it = list->erase(it);
            if (!all)
                break;
        }
    }
    return TRUE;
}

BOOL CDDEClient::Request(UINT wFmt, const std::string& service, const std::string& topic, const std::string& item,
                         BYTE** ppData, DWORD* pdwSize, DWORD dwTimeout)
{
    *ppData = nullptr;
    *pdwSize = 0;
    CDDEClientConv* conv = nullptr;
    if (m_RequestConvs.empty() || !FindConversation(service, topic, &conv))
        return FALSE;
    // 5000 leaves the conversation's time-out as it is, including one set by an earlier call; Poke
    // and Execute always set it.
    if (dwTimeout != 5000)
        conv->m_dwTimeout = dwTimeout;
    // The conversation may be deleted while this waits, so nothing of it is used afterwards.
    return conv->Request(wFmt, item, ppData, pdwSize);
}

BOOL CDDEClient::Poke(UINT wFmt, const std::string& service, const std::string& topic, const std::string& item,
                      const void* pData, DWORD length, DWORD dwTimeout)
{
    CDDEClientConv* conv = nullptr;
    if (m_RequestConvs.empty() || !FindConversation(service, topic, &conv))
        return FALSE;
    conv->m_dwTimeout = dwTimeout;
    return conv->Poke(wFmt, item, pData, length);
}

BOOL CDDEClient::Execute(const std::string& service, const std::string& topic, const char* command, DWORD length,
                         DWORD dwTimeout)
{
    CDDEClientConv* conv = nullptr;
    if (m_RequestConvs.empty() || !FindConversation(service, topic, &conv))
        return FALSE;
    conv->m_dwTimeout = dwTimeout;
    return conv->Execute(command, length);
}

BOOL CDDEClient::StartAdvise(UINT wFmt, const std::string& service, const std::string& topic, const std::string& item,
                             DWORD dwTimeout)
{
    // Set before the loop starts, so that data arriving during the start already finds its
    // receiver.
    g_pAdviseReceiver = g_pClient;
    CDDEClientConv* conv = nullptr;
    if (!FindConversationForAdvise(service, topic, &conv))
        return FALSE;
    if (dwTimeout != 5000)
        conv->m_dwTimeout = dwTimeout;
    // A second start for the same item succeeds without opening another loop.
    if (conv->IsAdvising(item))
        return TRUE;
    if (!conv->StartAdvise(wFmt, item))
        return FALSE;
    m_AdvisedItems.push_back(item);
    return TRUE;
}

BOOL CDDEClient::StopAdvise(const std::string& service, const std::string& topic, const std::string&)
{
    if (m_AdviseConvs.empty())
        return TRUE;
    // An empty topic ends all advise conversations of the service; those whose transactions cannot
    // be abandoned stay in the list.
    if (topic.empty()) {
        for (auto it = m_AdviseConvs.begin(); it != m_AdviseConvs.end();) {
            if (SameNoCase((*it)->m_strService, service) && (*it)->AbandonTransactions())
                it = m_AdviseConvs.erase(it);
            else
                ++it;
        }
        return TRUE;
    }
    for (auto it = m_AdviseConvs.begin(); it != m_AdviseConvs.end(); ++it) {
        // The topic must match exactly here. The item parameter is ignored: the whole conversation
        // ends with all its items.
        if (SameNoCase((*it)->m_strService, service) && (*it)->m_strTopic == topic) {
            if (!(*it)->AbandonTransactions())
                return FALSE;
            m_AdviseConvs.erase(it);
            return TRUE;
        }
    }
    return TRUE;
}

BOOL CDDEClient::RemoveConversation(HCONV hConv)
{
    for (auto it = m_AdviseConvs.begin(); it != m_AdviseConvs.end(); ++it) {
        if ((*it)->GetHConv() == hConv) {
            // The server ended it: nothing is left to end on our side.
            (*it)->m_hConv = nullptr;
            m_AdviseConvs.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

HCONV CDDEClient::IsConnected(const std::string& topic) const
{
    // The service plays no part: the first request conversation with exactly this topic answers.
    for (const auto& c : m_RequestConvs)
        if (c->m_strTopic == topic)
            return c->GetHConv();
    return nullptr;
}

// The pointer handed out still belongs to the list and is valid until the conversation is erased.
// *ppConv is left alone when nothing matches.
BOOL CDDEClient::FindConversation(const std::string& service, const std::string& topic, CDDEClientConv** ppConv) const
{
    for (const auto& c : m_RequestConvs)
        if (SameNoCase(c->m_strService, service) && SameNoCase(c->m_strTopic, topic)) {
            *ppConv = c.get();
            return TRUE;
        }
    return FALSE;
}

BOOL CDDEClient::FindConversationForAdvise(const std::string& service, const std::string& topic,
                                           CDDEClientConv** ppConv) const
{
    for (const auto& c : m_AdviseConvs)
        if (SameNoCase(c->m_strService, service) && SameNoCase(c->m_strTopic, topic)) {
            *ppConv = c.get();
            return TRUE;
        }
    return FALSE;
}

std::string CDDEClient::HszText(HSZ hsz) const
{
    char buf[256] = {};
    DdeQueryString(m_dwDDEInstance, hsz, buf, sizeof buf, CP_WINANSI);
    return buf;
}

std::string CDDEClient::DataText(HDDEDATA hData)
{
    DWORD size = 0;
    const BYTE* p = DdeAccessData(hData, &size);
    if (!p)
        return std::string();
    // The text is copied out before DdeUnaccessData, after which p may no longer be used.
    std::string text = DdeDataText(p, size);
    DdeUnaccessData(hData);
    return text;
}

HDDEDATA CDDEClient::OnAdviseData(UINT wType, UINT, HCONV, HSZ hszTopic, HSZ hszItem, HDDEDATA hData, std::uintptr_t,
                                  std::uintptr_t)
{
    const std::string topic = HszText(hszTopic);
    const std::string item = HszText(hszItem);
    if (wType == XTYP_ADVDATA && std::find(m_AdvisedItems.begin(), m_AdvisedItems.end(), item) != m_AdvisedItems.end())
        (void)DataText(hData);
    return nullptr;
}

HDDEDATA CDDEClient::ClientCallback(UINT wType, UINT wFmt, HCONV hConv, HSZ hsz1, HSZ hsz2, HDDEDATA hData,
                                    std::uintptr_t dwData1, std::uintptr_t dwData2)
{
    CDDEClient* receiver = g_pAdviseReceiver ? g_pAdviseReceiver : g_pClient;
    // Both pointers are null once the last registered client is destroyed; notifications are then
    // dropped.
    if (!receiver)
        return nullptr;
    switch (wType) {
    case XTYP_ADVDATA:
    // Takes the same path as advise data, but OnAdviseData reads the data only for XTYP_ADVDATA.
    case XTYP_XACT_COMPLETE:
        receiver->OnAdviseData(wType, wFmt, hConv, hsz1, hsz2, hData, dwData1, dwData2);
        break;
    case XTYP_DISCONNECT:
        receiver->RemoveConversation(hConv);
        break;
    default:
        break;
    }
    return nullptr;
}
