// Window-message targets: the stand-in for a window's message queue, posted and sent
// messages, and per-window timers with the caller's ids.
#pragma once

#include <QObject>
#include <map>
#include <memory>

#include "platform/wintypes.h"

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// An opaque handle naming a live target; posting to a handle whose target is gone fails.
struct HWND__;
using HWND = HWND__*;

// A heap object posted as a message's lParam, with the deleter of its own type. It travels in
// the queue with its message: a message dropped before delivery (its target deleted, its
// posted messages removed, the post refused) frees it, and a delivered one frees it once the
// receiver's handler returns, unless the receiver took it (CMessageTarget::TakePostedRecord).
class CMessageRecord
{
public:
    CMessageRecord() noexcept : m_p(nullptr, &DeleteNothing) {}
    // Implicit, so that a post reads PostMessage(h, msg, code, std::make_unique<T>(...)).
    template <class T>
    CMessageRecord(std::unique_ptr<T> p) noexcept : m_p(p.release(), &DeleteOne<T>) {}
    template <class T>
    CMessageRecord(std::unique_ptr<T[]> p) noexcept : m_p(p.release(), &DeleteArray<T>) {}
    CMessageRecord(CMessageRecord&&) noexcept = default;
    CMessageRecord& operator=(CMessageRecord&&) noexcept = default;

    LPARAM GetLParam() const { return reinterpret_cast<LPARAM>(m_p.get()); }
    explicit operator bool() const { return m_p != nullptr; }
    // The object as the type it was posted as (or a base it was converted to before posting).
    template <class T>
    T* Get() const { return static_cast<T*>(m_p.get()); }

private:
    static void DeleteNothing(void*) {}
    template <class T>
    static void DeleteOne(void* p) { delete static_cast<T*>(p); }
    template <class T>
    static void DeleteArray(void* p) { delete[] static_cast<T*>(p); }

    std::unique_ptr<void, void (*)(void*)> m_p;
};

class CMessageTarget : public QObject
{
    Q_OBJECT
public:
    explicit CMessageTarget(QObject* parent = nullptr);
    ~CMessageTarget() override;

    HWND GetSafeHwnd() const { return m_hWnd; }

    // Queued delivery, in posting order, on the thread that owns the target. Safe from any thread.
    BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    // The same with an owned record as lParam; a refused post frees it at once.
    BOOL PostMessage(UINT msg, WPARAM wParam, CMessageRecord record);
    // Drops the messages posted to this target that are still waiting.
    void RemovePostedMessages();
    // Direct delivery on the calling thread (the UI thread).
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

    // As on Windows: setting an id that is running replaces that timer; returns the id, 0 on failure.
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse);
    BOOL KillTimer(UINT_PTR nIDEvent);
    void KillAllTimers();
    bool HasTimer(UINT_PTR nIDEvent) const { return m_timers.count(nIDEvent) != 0; }

    // Looks up the live target of a handle (null when it is gone). UI thread only.
    static CMessageTarget* FromHandle(HWND hWnd);

    // Hands one queued message to WindowProc; called by the thread's queue.
    void Deliver(UINT msg, WPARAM wParam, LPARAM lParam);

    // Inside the handler of a posted message: takes over the record that came as lParam, so it
    // outlives the handler. Empty when lParam is no record of a delivery in progress.
    static CMessageRecord TakePostedRecord(LPARAM lParam);

protected:
    // Every posted or sent message and every timer tick (WM_TIMER, wParam = id) arrives here.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

    void timerEvent(QTimerEvent* e) override;

private:
    HWND m_hWnd;
    std::map<UINT_PTR, int> m_timers; // caller's id -> Qt timer id
    std::map<int, UINT_PTR> m_timerIds; // Qt timer id -> caller's id
};

// Free forms on handles, usable from worker threads for posting.
BOOL PostMessage(HWND hWnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
BOOL PostMessage(HWND hWnd, UINT msg, WPARAM wParam, CMessageRecord record);
LRESULT SendMessage(HWND hWnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
BOOL IsWindow(HWND hWnd);
