/*
 * Moves file writing onto one worker thread, fed through a queue under m_lock. Write appends
 * blocks and wakes Run, which takes them in order and writes each with the lock released, so
 * callers wait for the lock but not for the disk. Close lets the queue empty before the thread
 * ends, and the outcome is posted to the target window. After a failure the remaining blocks are
 * discarded and later ones ignored.
 */
#include "irc/dcc/dccwriter.h"

#include <cerrno>
#include <pthread.h>
#include <system_error>

namespace {

// Written buffers kept for the next blocks: their pages are already there.
constexpr std::size_t kSpareBuffers = 4;

} // namespace

CDccFileWriter::CDccFileWriter(CDccFile&& file, HWND hTarget, UINT nMsg, LPARAM nId)
    : m_file(std::move(file)), m_hTarget(hTarget), m_nMsg(nMsg), m_nId(nId)
{
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
        // No thread to be had: the receive stops as after a failed write.
        m_bFailed = true;
        // A zero code would give the text of no error, so EAGAIN stands in for it.
        m_strError = m_file.GetErrorText(e.code().value() != 0 ? e.code().value() : EAGAIN);
        m_file.Close();
        Post(WRITER_FAILED);
    }
}

CDccFileWriter::~CDccFileWriter()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // m_bReport is left as it is: without an earlier Close, the thread empties the queue but
        // skips Finish and WRITER_CLOSED.
        m_bClosing = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

std::string CDccFileWriter::TakeBuffer()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_spare.empty())
        return std::string();
    std::string buffer = std::move(m_spare.back());
    m_spare.pop_back();
    return buffer;
}

void CDccFileWriter::Write(std::string block)
{
    if (block.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_bFailed || m_bClosing)
            return;
        m_nQueued += block.size();
        m_queue.push_back(std::move(block));
    }
    m_wake.notify_one();
}

void CDccFileWriter::Close()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_bClosing)
            return;
        m_bClosing = true;
        m_bReport = true;
    }
    m_wake.notify_one();
}

BOOL CDccFileWriter::Wait()
{
    Close();
    if (m_thread.joinable())
        m_thread.join();
    return !HasFailed();
}

std::size_t CDccFileWriter::GetQueued() const
{
    return m_nQueued.load(std::memory_order_relaxed);
}

void CDccFileWriter::NotifyWhenBelow(std::size_t nBytes)
{
    bool now = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_bFailed)
            return;
        // Tested and armed under the lock Run holds when it subtracts, so a drain cannot slip in
        // between. With 150 bytes queued and a limit of 100, the request is armed; with 100
        // queued, it posts at once.
        now = m_nQueued <= nBytes;
        m_bNotify = !now;
        m_nNotifyBelow = nBytes;
    }
    if (now)
        Post(WRITER_DRAINED);
}

BOOL CDccFileWriter::HasFailed() const
{
    return m_bFailed.load();
}

std::string CDccFileWriter::GetErrorText() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_strError;
}

void CDccFileWriter::Post(WPARAM code)
{
    // A handle whose session is gone refuses the message.
    ::PostMessage(m_hTarget, m_nMsg, code, m_nId);
}

void CDccFileWriter::Run()
{
    pthread_setname_np(pthread_self(), "dcc-writer");
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        // Closing alone does not end the loop: queued blocks are still written, and only an empty
        // queue breaks out.
        m_wake.wait(lock, [this] { return !m_queue.empty() || m_bClosing; });
        if (m_queue.empty())
            break;
        std::string block = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        const bool ok = m_file.WriteSparse(block.data(), block.size());
        lock.lock();
        // Subtracted only after the write, so the block in progress still counts as queued.
        m_nQueued -= block.size();
        if (!ok) {
            m_bFailed = true;
            m_strError = m_file.GetErrorText();
            m_queue.clear();
            m_nQueued = 0;
            break;
        }
        // Clearing normally keeps the capacity, which TakeBuffer then hands out again.
        block.clear();
        if (m_spare.size() < kSpareBuffers)
            m_spare.push_back(std::move(block));
        if (m_bNotify && m_nQueued <= m_nNotifyBelow) {
            // Disarmed before the lock is released, so each request gives one message.
            m_bNotify = false;
            lock.unlock();
            Post(WRITER_DRAINED);
            lock.lock();
        }
    }
    // The last block written: a file that ends in a hole gets its length.
    if (!m_bFailed && m_bReport && !m_file.Finish()) {
        m_bFailed = true;
        m_strError = m_file.GetErrorText();
    }
    const bool failed = m_bFailed;
    const bool report = m_bReport;
    lock.unlock();
    // Closed before posting, so the receiver of either message finds the file already closed.
    m_file.Close();
    if (failed)
        Post(WRITER_FAILED);
    else if (report)
        Post(WRITER_CLOSED);
}
