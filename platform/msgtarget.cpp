#include "platform/msgtarget.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QTimerEvent>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// How long one run of the queue goes on with messages posted while it runs.
constexpr std::chrono::microseconds kSlice{1000};

struct PostedMessage
{
    HWND hWnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    CMessageRecord record; // owns what lParam points to, when it is a record
};

// The records of the posted messages being handled on this thread, innermost last: a handler
// may run a nested loop that delivers more.
thread_local std::vector<CMessageRecord*> t_delivering;

class CThreadQueue;

// Handles are looked up under a lock so that a worker thread never posts to a freed target. The
// same lock guards every thread's queue: a post then takes one lock, and so does a delivery,
// which finds its target as it takes the message.
std::mutex& HandleLock()
{
    static std::mutex m;
    return m;
}
struct HandleEntry
{
    CMessageTarget* target;
    CThreadQueue* queue;
};
std::unordered_map<HWND, HandleEntry>& Handles()
{
    static std::unordered_map<HWND, HandleEntry> h;
    return h;
}

// The message queue of one thread, in posting order across all its targets, as a Windows
// thread queue is. One wake-up event stands for a whole run of messages, so a burst of posts
// costs one wake of the event loop instead of one per message.
class CThreadQueue : public QObject
{
public:
    // Under HandleLock(); true when the caller is to wake the loop (Wake, after the lock).
    bool PostLocked(PostedMessage&& m)
    {
        m_queue.push_back(std::move(m));
        // A post from inside a run of this queue needs no wake-up: the run goes on with it, or
        // posts one when its slice ends, and a nested loop posts one as it iterates.
        const bool wake = !m_wakePending && !(m_nRunning > 0 && std::this_thread::get_id() == m_owner);
        m_wakePending = m_wakePending || wake;
        return wake;
    }

    void Wake() { QCoreApplication::postEvent(this, new QEvent(kWakeEvent)); }

    // Under HandleLock(); the caller frees the dropped messages' records after the lock.
    void RemoveLocked(HWND hWnd, std::deque<PostedMessage>& dropped)
    {
        std::deque<PostedMessage> kept;
        for (PostedMessage& m : m_queue)
            (m.hWnd == hWnd ? dropped : kept).push_back(std::move(m));
        m_queue.swap(kept);
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != kWakeEvent)
            return QObject::event(e);
        WatchLoop();
        // What was waiting when the run began, then what handlers post meanwhile for at most
        // one slice: a chain of posts (a socket that streams) costs one wake-up of the loop
        // per slice, not one per message, and a handler that keeps posting still cannot
        // starve sockets, timers and input for longer than a slice.
        std::size_t count;
        {
            std::lock_guard<std::mutex> lock(HandleLock());
            m_wakePending = false;
            count = m_queue.size();
            ++m_nRunning;
        }
        struct Running
        {
            CThreadQueue* q;
            ~Running()
            {
                bool wake;
                {
                    std::lock_guard<std::mutex> lock(HandleLock());
                    --q->m_nRunning;
                    // The slice ended with messages left: the loop comes back for them.
                    wake = !q->m_queue.empty() && !q->m_wakePending;
                    q->m_wakePending = q->m_wakePending || wake;
                }
                if (wake)
                    q->Wake();
            }
        } running{this};
        const auto end = std::chrono::steady_clock::now() + kSlice;
        unsigned extra = 0;
        for (;; count = count > 0 ? count - 1 : 0) {
            // The clock is read every few messages: they take microseconds each.
            if (count == 0 && (extra++ & 7) == 0 && std::chrono::steady_clock::now() >= end)
                break;
            PostedMessage m;
            CMessageTarget* t = nullptr;
            {
                std::lock_guard<std::mutex> lock(HandleLock());
                if (m_queue.empty())
                    break;
                m = std::move(m_queue.front());
                m_queue.pop_front();
                auto it = Handles().find(m.hWnd);
                if (it != Handles().end())
                    t = it->second.target;
            }
            if (t) {
                t_delivering.push_back(&m.record);
                struct Pop
                {
                    ~Pop() { t_delivering.pop_back(); }
                } pop;
                t->Deliver(m.msg, m.wParam, m.lParam);
            }
        }
        return true;
    }

private:
    // A handler may run a nested loop (a modal dialog): each pass of a loop of this thread
    // asks for a wake-up while messages wait, so that loop goes on delivering them.
    void WatchLoop()
    {
        QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(thread());
        if (!d || d == m_watched)
            return;
        m_watched = d;
        const auto ask = [this] {
            bool wake;
            {
                std::lock_guard<std::mutex> lock(HandleLock());
                wake = !m_queue.empty() && !m_wakePending;
                m_wakePending = m_wakePending || wake;
            }
            if (wake)
                Wake();
        };
        connect(d, &QAbstractEventDispatcher::aboutToBlock, this, ask, Qt::DirectConnection);
        connect(d, &QAbstractEventDispatcher::awake, this, ask, Qt::DirectConnection);
    }

    // All under HandleLock().
    std::deque<PostedMessage> m_queue;
    bool m_wakePending = false;
    int m_nRunning = 0; // runs of event() in progress on the owning thread (nested ones too)
    QPointer<QAbstractEventDispatcher> m_watched; // a new application brings a new one
    const std::thread::id m_owner = std::this_thread::get_id();
};

std::atomic<std::uintptr_t> g_nextHandle{0x1000};

const std::thread::id g_mainThread = std::this_thread::get_id();

// One queue per thread that owns targets. A worker's goes when the worker ends (a later thread
// may get the same QThread address and must not inherit it); the main thread's is never
// destroyed, as targets may post during static destruction.
CThreadQueue* QueueOfCurrentThread()
{
    struct Holder
    {
        CThreadQueue* queue = nullptr;
        ~Holder()
        {
            if (std::this_thread::get_id() != g_mainThread)
                delete queue;
        }
    };
    static thread_local Holder holder;
    static CThreadQueue* mainQueue = nullptr;
    if (!holder.queue) {
        holder.queue = new CThreadQueue;
        if (std::this_thread::get_id() == g_mainThread)
            mainQueue = holder.queue;
    }
    return holder.queue;
}

// The handle is looked up and the message queued under HandleLock(), so the target cannot go
// in between. A refused record is freed on return, after the lock is released.
BOOL Post(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, CMessageRecord record)
{
    std::lock_guard<std::mutex> lock(HandleLock());
    auto it = Handles().find(hWnd);
    if (it == Handles().end())
        return FALSE;
    // Woken under the lock, while the target (and so its queue) is known to live.
    if (it->second.queue->PostLocked({hWnd, msg, wParam, lParam, std::move(record)}))
        it->second.queue->Wake();
    return TRUE;
}

} // namespace

CMessageTarget::CMessageTarget(QObject* parent)
    : QObject(parent), m_hWnd(reinterpret_cast<HWND>(g_nextHandle.fetch_add(4)))
{
    CThreadQueue* queue = QueueOfCurrentThread();
    std::lock_guard<std::mutex> lock(HandleLock());
    Handles()[m_hWnd] = {this, queue};
}

CMessageTarget::~CMessageTarget()
{
    std::deque<PostedMessage> dropped; // their records are freed outside the lock
    std::lock_guard<std::mutex> lock(HandleLock());
    auto it = Handles().find(m_hWnd);
    if (it != Handles().end()) {
        it->second.queue->RemoveLocked(m_hWnd, dropped);
        Handles().erase(it);
    }
}

BOOL CMessageTarget::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return Post(m_hWnd, msg, wParam, lParam, CMessageRecord());
}

BOOL CMessageTarget::PostMessage(UINT msg, WPARAM wParam, CMessageRecord record)
{
    const LPARAM lParam = record.GetLParam();
    return Post(m_hWnd, msg, wParam, lParam, std::move(record));
}

void CMessageTarget::RemovePostedMessages()
{
    std::deque<PostedMessage> dropped; // their records are freed outside the lock
    std::lock_guard<std::mutex> lock(HandleLock());
    auto it = Handles().find(m_hWnd);
    if (it != Handles().end())
        it->second.queue->RemoveLocked(m_hWnd, dropped);
}

void CMessageTarget::Deliver(UINT msg, WPARAM wParam, LPARAM lParam)
{
    WindowProc(msg, wParam, lParam);
}

CMessageRecord CMessageTarget::TakePostedRecord(LPARAM lParam)
{
    for (auto it = t_delivering.rbegin(); it != t_delivering.rend(); ++it)
        if (**it && (*it)->GetLParam() == lParam)
            return std::move(**it);
    return CMessageRecord();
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
    return it == Handles().end() ? nullptr : it->second.target;
}

LRESULT CMessageTarget::WindowProc(UINT, WPARAM, LPARAM)
{
    return 0;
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
    return Post(hWnd, msg, wParam, lParam, CMessageRecord());
}

BOOL PostMessage(HWND hWnd, UINT msg, WPARAM wParam, CMessageRecord record)
{
    const LPARAM lParam = record.GetLParam();
    return Post(hWnd, msg, wParam, lParam, std::move(record));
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
