#include "platform/msgtarget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimerEvent>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

namespace {

const QEvent::Type kPostedMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

struct PostedMessage : QEvent
{
    PostedMessage(UINT m, WPARAM w, LPARAM l) : QEvent(kPostedMessageEvent), msg(m), wParam(w), lParam(l) {}
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Handles are looked up under a lock so that a worker thread never posts to a freed target.
std::mutex& HandleLock()
{
    static std::mutex m;
    return m;
}
std::unordered_map<HWND, CMessageTarget*>& Handles()
{
    static std::unordered_map<HWND, CMessageTarget*> h;
    return h;
}
std::atomic<std::uintptr_t> g_nextHandle{0x1000};

} // namespace

CMessageTarget::CMessageTarget(QObject* parent)
    : QObject(parent), m_hWnd(reinterpret_cast<HWND>(g_nextHandle.fetch_add(4)))
{
    std::lock_guard<std::mutex> lock(HandleLock());
    Handles()[m_hWnd] = this;
}

CMessageTarget::~CMessageTarget()
{
    std::lock_guard<std::mutex> lock(HandleLock());
    Handles().erase(m_hWnd);
}

BOOL CMessageTarget::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    QCoreApplication::postEvent(this, new PostedMessage(msg, wParam, lParam));
    return TRUE;
}

LRESULT CMessageTarget::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return WindowProc(msg, wParam, lParam);
}

UINT_PTR CMessageTarget::SetTimer(UINT_PTR nIDEvent, UINT nElapse)
{
    KillTimer(nIDEvent);
    // The bounds of a Windows timer: a 0 interval would otherwise fire on every pass of the loop.
    const UINT interval = std::clamp<UINT>(nElapse, 10, 0x7FFFFFFF);
    const int qtId = startTimer(static_cast<int>(interval), Qt::PreciseTimer);
    if (qtId == 0)
        return 0;
    m_timers[nIDEvent] = qtId;
    m_timerIds[qtId] = nIDEvent;
    return nIDEvent == 0 ? 1 : nIDEvent;
}

BOOL CMessageTarget::KillTimer(UINT_PTR nIDEvent)
{
    auto it = m_timers.find(nIDEvent);
    if (it == m_timers.end())
        return FALSE;
    killTimer(it->second);
    m_timerIds.erase(it->second);
    m_timers.erase(it);
    return TRUE;
}

void CMessageTarget::KillAllTimers()
{
    for (auto& [id, qtId] : m_timers)
        killTimer(qtId);
    m_timers.clear();
    m_timerIds.clear();
}

CMessageTarget* CMessageTarget::FromHandle(HWND hWnd)
{
    std::lock_guard<std::mutex> lock(HandleLock());
    auto it = Handles().find(hWnd);
    return it == Handles().end() ? nullptr : it->second;
}

LRESULT CMessageTarget::WindowProc(UINT, WPARAM, LPARAM)
{
    return 0;
}

bool CMessageTarget::event(QEvent* e)
{
    if (e->type() == kPostedMessageEvent) {
        auto* m = static_cast<PostedMessage*>(e);
        WindowProc(m->msg, m->wParam, m->lParam);
        return true;
    }
    return QObject::event(e);
}

void CMessageTarget::timerEvent(QTimerEvent* e)
{
    auto it = m_timerIds.find(e->timerId());
    if (it == m_timerIds.end())
        return;
    WindowProc(WM_TIMER, it->second, 0);
}

BOOL PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard<std::mutex> lock(HandleLock());
    auto it = Handles().find(hWnd);
    if (it == Handles().end())
        return FALSE;
    QCoreApplication::postEvent(it->second, new PostedMessage(msg, wParam, lParam));
    return TRUE;
}

LRESULT SendMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CMessageTarget* t = CMessageTarget::FromHandle(hWnd);
    return t ? t->SendMessage(msg, wParam, lParam) : 0;
}

BOOL IsWindow(HWND hWnd)
{
    return CMessageTarget::FromHandle(hWnd) != nullptr;
}
