// The file of a receive, written on a thread of its own, so that a slow disk never stops the
// user-interface thread. Blocks are written in the order given; what becomes of them comes back
// as messages posted to the session (a session that is gone by then gets none).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "irc/dcc/dccfile.h"
#include "platform/msgtarget.h"

class CDccFileWriter
{
public:
    // wParam of the message; lParam is the writer's id.
    static constexpr WPARAM WRITER_FAILED = 1;  // a write failed: nothing more is written, the file is closed
    static constexpr WPARAM WRITER_CLOSED = 2;  // after Close: all written, the file has its length and is closed
    static constexpr WPARAM WRITER_DRAINED = 3; // the queue went down as NotifyWhenBelow asked

    // Takes over the open file (at its position); the messages go to hTarget as nMsg.
    CDccFileWriter(CDccFile&& file, HWND hTarget, UINT nMsg, LPARAM nId);
    // Writes what is still queued, closes the file and ends the thread; no message is owed then.
    ~CDccFileWriter();
    CDccFileWriter(const CDccFileWriter&) = delete;
    CDccFileWriter& operator=(const CDccFileWriter&) = delete;

    LPARAM GetId() const { return m_nId; }
    // An empty buffer to fill, with the room of an earlier one when one was given back.
    std::string TakeBuffer();
    // Queues the bytes (dropped once a write has failed).
    void Write(std::string block);
    // No more blocks: WRITER_CLOSED (or WRITER_FAILED) follows. Later calls do nothing.
    void Close();
    // Waits until the thread has written everything and closed the file (Close first); FALSE
    // when a write failed. The message owed is then posted all the same.
    BOOL Wait();
    // Bytes queued and not yet written.
    std::size_t GetQueued() const;
    // Posts WRITER_DRAINED once no more than nBytes are queued (at once when that holds now).
    void NotifyWhenBelow(std::size_t nBytes);
    BOOL HasFailed() const;
    // The failed write's text, naming the file.
    std::string GetErrorText() const;

private:
    void Run();
    void Post(WPARAM code);

    CDccFile m_file; // the thread's alone once it runs
    const HWND m_hTarget;
    const UINT m_nMsg;
    const LPARAM m_nId;

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::string> m_queue;
    std::vector<std::string> m_spare; // written buffers, kept for their room
    // Also read without the lock: the receive asks after every notice.
    std::atomic<std::size_t> m_nQueued{0};
    std::size_t m_nNotifyBelow = 0;
    bool m_bNotify = false;
    bool m_bClosing = false; // no more blocks come
    bool m_bReport = false;  // Close was called: the end is reported
    std::atomic<bool> m_bFailed{false};
    std::string m_strError;
    std::thread m_thread;
};
