/*
 * Runs the client side of DDE conversations through DDEML and turns their events into window
 * messages. BroadcastInitiate connects and hands the conversation to the derived window's
 * OnDdeAck, which works on it with PostRequest and PostTerminate. DDEML reports to the static
 * Callback, which looks up the window in a process-wide map and posts WM_DDE_DATA or
 * WM_DDE_TERMINATE; WindowProc passes these to OnDdeData and OnDdeTerminate. Events of a
 * conversation that is not in the map are dropped.
 */
#include "control/dde/rawddewnd.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/nestedloop.h"

namespace {

// Whose conversation: the callback names only the conversation.
std::mutex& MapLock()
{
    static std::mutex m;
    return m;
}
// MapLock must be held while the map is used. The mutex is not recursive, so OwnerOf and Forget,
// which take it themselves, are called without it.
std::map<HCONV, HWND>& Owners()
{
    static std::map<HCONV, HWND> m;
    return m;
}

HWND OwnerOf(HCONV hConv)
{
    std::lock_guard<std::mutex> lock(MapLock());
    auto it = Owners().find(hConv);
    return it == Owners().end() ? nullptr : it->second;
}

void Forget(HCONV hConv)
{
    std::lock_guard<std::mutex> lock(MapLock());
    Owners().erase(hConv);
}

} // namespace

CRawDdeWnd::CRawDdeWnd()
{
    // Without a bus no service ever answers, which the launchers handle as no program running.
    if (DdeInitialize(&m_dwInstance, &CRawDdeWnd::Callback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR)
        m_dwInstance = 0;
}

CRawDdeWnd::~CRawDdeWnd()
{
    {
        // The entries go first, and the lock is released before DdeUninitialize: ending open
        // conversations may run Callback, which takes the same lock and then finds no owner.
        std::lock_guard<std::mutex> lock(MapLock());
        for (auto it = Owners().begin(); it != Owners().end();)
            it = it->second == GetSafeHwnd() ? Owners().erase(it) : std::next(it);
    }
    if (m_dwInstance)
        DdeUninitialize(m_dwInstance);
}

void CRawDdeWnd::BroadcastInitiate(const std::string& service, const std::string& topic)
{
    if (!m_dwInstance)
        return;
    HSZ hszService = DdeCreateStringHandle(m_dwInstance, service.c_str(), CP_WINANSI);
    HSZ hszTopic = DdeCreateStringHandle(m_dwInstance, topic.c_str(), CP_WINANSI);
    m_bInitiating = TRUE;
    // The connect waits for the answer while events are served: the window, and its instance
    // with the conversation, may go meanwhile.
    CLoopScope scope;
    scope.Watch(kLoopOwner, this);
    const HCONV h = DdeConnect(m_dwInstance, hszService, hszTopic, nullptr);
    // With the window gone no member may be read, m_dwInstance included.
    if (scope.IsGone()) {
        DdeFreeStringHandle(0, hszService);
        DdeFreeStringHandle(0, hszTopic);
        return;
    }
    if (h) {
        {
            // Recorded before OnDdeAck, since the request made there completes through Callback,
            // which needs the owner.
            std::lock_guard<std::mutex> lock(MapLock());
            Owners()[h] = GetSafeHwnd();
        }
        OnDdeAck(h, topic);
    }
    m_bInitiating = FALSE;
    DdeFreeStringHandle(m_dwInstance, hszService);
    DdeFreeStringHandle(m_dwInstance, hszTopic);
}

BOOL CRawDdeWnd::PostRequest(CRawDdeLink& link)
{
    HSZ hszItem = DdeCreateStringHandle(m_dwInstance, link.m_strItem.c_str(), CP_WINANSI);
    DWORD id = 0;
    // Success means the request was started. The answer is told apart by its conversation, so the
    // transaction id is not kept.
    const HDDEDATA ok =
        DdeClientTransaction(nullptr, 0, link.m_hServer, hszItem, CF_TEXT, XTYP_REQUEST, TIMEOUT_ASYNC, &id);
    DdeFreeStringHandle(m_dwInstance, hszItem);
    return ok ? TRUE : FALSE;
}

void CRawDdeWnd::PostTerminate(CRawDdeLink& link)
{
    link.m_nState = 1;
    if (!link.m_hServer)
        return;
    const HCONV h = link.m_hServer;
    // Out of the map before the disconnect, so an answer still under way is dropped. m_hServer
    // stays set, which lets the message posted below be matched to its link.
    Forget(h);
    if (DdeDisconnect(h))
        // The partner's terminate in answer.
        PostMessage(WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(h), 0);
}

void CRawDdeWnd::AnswerTerminate(HCONV hSender, std::initializer_list<CRawDdeLink*> links)
{
    for (CRawDdeLink* link : links)
        if (hSender && link->m_hServer == hSender) {
            // PostTerminate posts WM_DDE_TERMINATE itself, which can lead back here; state 1 ends
            // that round.
            if (link->m_nState != 1)
                PostTerminate(*link);
            return;
        }
}

LRESULT CRawDdeWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_DDE_DATA:
        OnDdeData(reinterpret_cast<HCONV>(wParam), reinterpret_cast<const CRawDdeData*>(lParam));
        return 0;
    case WM_DDE_TERMINATE:
        OnDdeTerminate(reinterpret_cast<HCONV>(wParam));
        return 0;
    default:
        return CMessageTarget::WindowProc(msg, wParam, lParam);
    }
}

HDDEDATA CRawDdeWnd::Callback(UINT wType, UINT wFmt, HCONV hConv, HSZ, HSZ, HDDEDATA hData, std::uintptr_t,
                              std::uintptr_t)
{
    const HWND owner = OwnerOf(hConv);
    if (!owner)
        return nullptr;
    if (wType == XTYP_XACT_COMPLETE) {
        auto data = std::make_unique<CRawDdeData>();
        DWORD size = 0;
        // Null and 1 are not handles to read; the message then goes out with bPresent false. The
        // bytes are copied because the window reads them after this callback has returned.
        if (const BYTE* p = hData && reinterpret_cast<std::uintptr_t>(hData) != 1 ? DdeAccessData(hData, &size) : nullptr) {
            data->bPresent = true;
            data->wFmt = wFmt;
            data->bytes.assign(reinterpret_cast<const char*>(p), size);
        }
        ::PostMessage(owner, WM_DDE_DATA, reinterpret_cast<WPARAM>(hConv), std::move(data));
    } else if (wType == XTYP_DISCONNECT) {
        Forget(hConv);
        ::PostMessage(owner, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(hConv), 0);
    }
    return nullptr;
}
