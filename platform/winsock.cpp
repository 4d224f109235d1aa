#include "platform/winsock.h"

#include <QSocketNotifier>
#include <QThreadPool>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <memory>
#include <netinet/tcp.h>
#include <string>
#include <sys/sendfile.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace {

thread_local int t_lastError = 0;

// What WSAAsyncSelect watches on one socket. UI thread only.
struct SocketState
{
    SOCKET s = INVALID_SOCKET;
    HWND hWnd = nullptr;
    UINT msg = 0;
    long lEvent = 0;
    bool listening = false;
    bool connecting = false;
    bool connected = false;
    bool readArmed = true;   // the next readable state is reported
    bool writeArmed = false; // a send would have blocked: report when it may go on
    bool closeReported = false;
    std::unique_ptr<QSocketNotifier> readNotifier;
    std::unique_ptr<QSocketNotifier> writeNotifier;
};

std::map<SOCKET, std::unique_ptr<SocketState>>& Sockets()
{
    static std::map<SOCKET, std::unique_ptr<SocketState>> sockets;
    return sockets;
}

SocketState* Find(SOCKET s)
{
    auto it = Sockets().find(s);
    return it == Sockets().end() ? nullptr : it->second.get();
}

int Fail(int nError)
{
    t_lastError = nError;
    return SOCKET_ERROR;
}

int FailErrno()
{
    return Fail(WSAErrorFromErrno(errno));
}

void Post(SocketState* st, long lEvent, int nError = 0)
{
    if (st->hWnd && (st->lEvent & lEvent))
        ::PostMessage(st->hWnd, st->msg, static_cast<WPARAM>(st->s),
                      WSAMAKESELECTREPLY(static_cast<WORD>(lEvent), static_cast<WORD>(nError)));
}

void Update(SocketState* st)
{
    const bool selected = st->hWnd && st->lEvent != 0;
    if (st->readNotifier) {
        const bool wantRead = selected && st->readArmed && !st->closeReported && (st->listening || st->connected) &&
                              (st->lEvent & (FD_READ | FD_ACCEPT | FD_CLOSE));
        st->readNotifier->setEnabled(wantRead);
    }
    if (st->writeNotifier) {
        const bool wantWrite = selected && (st->connecting || (st->connected && st->writeArmed && !st->closeReported));
        st->writeNotifier->setEnabled(wantWrite);
    }
}

void OnReadable(SOCKET s)
{
    SocketState* st = Find(s);
    if (!st)
        return;
    st->readArmed = false;
    if (st->listening) {
        Post(st, FD_ACCEPT);
        Update(st);
        return;
    }
    char c;
    const ssize_t n = ::recv(s, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) {
        // Re-armed by the next recv, as Winsock re-enables FD_READ.
        Post(st, FD_READ);
    } else if (n == 0) {
        st->closeReported = true;
        Post(st, FD_CLOSE);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        st->readArmed = true;
    } else {
        st->closeReported = true;
        Post(st, FD_CLOSE, WSAErrorFromErrno(errno));
    }
    Update(st);
}

void OnWritable(SOCKET s)
{
    SocketState* st = Find(s);
    if (!st)
        return;
    if (st->connecting) {
        st->connecting = false;
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
            err = errno;
        if (err != 0) {
            Post(st, FD_CONNECT, WSAErrorFromErrno(err));
        } else {
            st->connected = true;
            st->readArmed = true;
            Post(st, FD_CONNECT);
            Post(st, FD_WRITE);
        }
    } else if (st->writeArmed) {
        st->writeArmed = false;
        Post(st, FD_WRITE);
    }
    Update(st);
}

void EnsureNotifiers(SocketState* st)
{
    if (!st->readNotifier) {
        const SOCKET s = st->s;
        st->readNotifier = std::make_unique<QSocketNotifier>(s, QSocketNotifier::Read);
        st->readNotifier->setEnabled(false);
        QObject::connect(st->readNotifier.get(), &QSocketNotifier::activated, [s] { OnReadable(s); });
        st->writeNotifier = std::make_unique<QSocketNotifier>(s, QSocketNotifier::Write);
        st->writeNotifier->setEnabled(false);
        QObject::connect(st->writeNotifier.get(), &QSocketNotifier::activated, [s] { OnWritable(s); });
    }
}

// Each read then says how many bytes are still waiting; without it (an old kernel) a full read
// counts as "more".
void EnableInq(int fd)
{
    const int one = 1;
    ::setsockopt(fd, SOL_TCP, TCP_INQ, &one, sizeof one);
}

// A fixed receive buffer larger than a bulk sender's send buffer (the kernel doubles the value
// and caps it): the sender then never waits on this side's window, so the acknowledgements sent
// while reading 4 KiB at a time only wake it, instead of making this thread push the sender's
// queued data through loopback within its own recv. Set before connect or listen, so that the
// window scale covers it and accepted sockets inherit it. Only for bulk data: on a line
// connection it lets megabytes wait unread, and a PING among them is answered late.
void EnlargeReceiveBuffer(int fd)
{
    const int bytes = 4 * 1024 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

bool IsConnectOutcome(int e)
{
    return e == ECONNREFUSED || e == ETIMEDOUT || e == ENETUNREACH || e == EHOSTUNREACH || e == ECONNRESET;
}

// ---- host look-ups ----

struct LookupResult
{
    int nError = 0;
    std::string name;
    std::vector<in_addr_t> addresses;
};

// Pending requests by handle: the answer is written only while its request is still here.
struct PendingLookup
{
    HWND hWnd;
    UINT msg;
    char* pBuffer;
    int nBufLen;
};

std::map<HANDLE, PendingLookup>& Lookups()
{
    static std::map<HANDLE, PendingLookup> lookups;
    return lookups;
}

std::atomic<std::uintptr_t> g_nextLookup{1};

// Writes a HOSTENT and what it points to into the caller's buffer; false when it does not fit.
bool FillHostent(const LookupResult& r, char* pBuffer, int nBufLen)
{
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(pBuffer);
    const std::uintptr_t aligned = (base + alignof(hostent) - 1) & ~(std::uintptr_t(alignof(hostent)) - 1);
    const size_t pad = aligned - base;
    const size_t count = r.addresses.size();
    const size_t need = pad + sizeof(hostent) + sizeof(char*) * (1 + count + 1) + 4 * count + r.name.size() + 1;
    if (need > static_cast<size_t>(nBufLen))
        return false;
    auto* he = reinterpret_cast<hostent*>(aligned);
    auto** aliases = reinterpret_cast<char**>(he + 1);
    char** addrList = aliases + 1;
    char* addrBytes = reinterpret_cast<char*>(addrList + count + 1);
    char* name = addrBytes + 4 * count;
    aliases[0] = nullptr;
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(addrBytes + 4 * i, &r.addresses[i], 4);
        addrList[i] = addrBytes + 4 * i;
    }
    addrList[count] = nullptr;
    std::memcpy(name, r.name.c_str(), r.name.size() + 1);
    he->h_name = name;
    he->h_aliases = aliases;
    he->h_addrtype = AF_INET;
    he->h_length = 4;
    he->h_addr_list = addrList;
    return true;
}

const UINT kLookupDone = WM_APP + 1;

// Receives the workers' answers on the UI thread and hands them on to the requester.
class CLookupDispatcher : public CMessageTarget
{
protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg != kLookupDone)
            return 0;
        std::unique_ptr<LookupResult> r(reinterpret_cast<LookupResult*>(lParam));
        const HANDLE h = reinterpret_cast<HANDLE>(wParam);
        auto it = Lookups().find(h);
        if (it == Lookups().end())
            return 0; // cancelled
        const PendingLookup p = it->second;
        Lookups().erase(it);
        if (!IsWindow(p.hWnd))
            return 0;
        int nError = r->nError;
        if (nError == 0 && !FillHostent(*r, p.pBuffer, p.nBufLen))
            nError = WSAENOBUFS;
        ::PostMessage(p.hWnd, p.msg, wParam, static_cast<LPARAM>(MAKELONG(static_cast<WORD>(p.nBufLen), static_cast<WORD>(nError))));
        return 0;
    }
};

CLookupDispatcher* Dispatcher()
{
    // Kept for the life of the process: workers may still answer while it shuts down.
    static CLookupDispatcher* d = new CLookupDispatcher;
    return d;
}

bool EndsWithNoCase(const std::string& s, const char* tail)
{
    const size_t n = std::strlen(tail);
    return s.size() >= n && ::strncasecmp(s.c_str() + s.size() - n, tail, n) == 0;
}

LookupResult* Resolve(const std::string& name)
{
    auto* r = new LookupResult;
    r->name = name;
    // Names that cannot exist are answered here, so that nothing is asked of the network.
    if (name.empty() || name.size() > 253 || EndsWithNoCase(name, ".invalid") || EndsWithNoCase(name, ".invalid.") ||
        ::strcasecmp(name.c_str(), "invalid") == 0) {
        r->nError = WSAHOST_NOT_FOUND;
        return r;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* res = nullptr;
    const int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &res);
    if (rc != 0) {
        switch (rc) {
        case EAI_NONAME: r->nError = WSAHOST_NOT_FOUND; break;
        case EAI_AGAIN: r->nError = WSATRY_AGAIN; break;
#ifdef EAI_NODATA
        case EAI_NODATA: r->nError = WSANO_DATA; break;
#endif
#ifdef EAI_ADDRFAMILY
        case EAI_ADDRFAMILY: r->nError = WSANO_DATA; break;
#endif
        default: r->nError = WSANO_RECOVERY; break;
        }
        return r;
    }
    for (addrinfo* ai = res; ai; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && r->addresses.size() < 16)
            r->addresses.push_back(reinterpret_cast<sockaddr_in*>(ai->ai_addr)->sin_addr.s_addr);
    }
    if (res && res->ai_canonname)
        r->name = res->ai_canonname;
    ::freeaddrinfo(res);
    if (r->addresses.empty())
        r->nError = WSANO_DATA;
    return r;
}

} // namespace

int WSAGetLastError()
{
    return t_lastError;
}

void WSASetLastError(int nError)
{
    t_lastError = nError;
}

int WSAErrorFromErrno(int e)
{
    switch (e) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EBADF: return WSAENOTSOCK;
    case EACCES:
    case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE:
    case ENFILE: return WSAEMFILE;
#if EAGAIN != EWOULDBLOCK
    case EAGAIN:
#endif
    case EWOULDBLOCK:
    case EINPROGRESS: return WSAEWOULDBLOCK;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE: return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
    }
}

SOCKET WSASocket(bool bBulkReceive)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        FailErrno();
        return INVALID_SOCKET;
    }
    EnableInq(fd);
    if (bBulkReceive)
        EnlargeReceiveBuffer(fd);
    auto st = std::make_unique<SocketState>();
    st->s = fd;
    Sockets()[fd] = std::move(st);
    return fd;
}

int closesocket(SOCKET s)
{
    auto it = Sockets().find(s);
    if (it == Sockets().end())
        return Fail(WSAENOTSOCK);
    Sockets().erase(it);
    ::close(s);
    return 0;
}

int WSABind(SOCKET s, const SOCKADDR_IN* pAddr)
{
    if (!Find(s))
        return Fail(WSAENOTSOCK);
    if (!pAddr)
        return Fail(WSAEFAULT);
    // Winsock lets a listener reuse a port whose old connections linger.
    const int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(s, reinterpret_cast<const sockaddr*>(pAddr), sizeof *pAddr) != 0)
        return FailErrno();
    return 0;
}

int WSAListen(SOCKET s, int nBacklog)
{
    SocketState* st = Find(s);
    if (!st)
        return Fail(WSAENOTSOCK);
    if (::listen(s, nBacklog) != 0)
        return FailErrno();
    st->listening = true;
    st->readArmed = true;
    Update(st);
    return 0;
}

int WSAConnect(SOCKET s, const SOCKADDR_IN* pAddr)
{
    SocketState* st = Find(s);
    if (!st)
        return Fail(WSAENOTSOCK);
    if (!pAddr)
        return Fail(WSAEFAULT);
    if (st->connecting)
        return Fail(WSAEALREADY);
    if (st->connected || st->listening)
        return Fail(WSAEISCONN);
    if (::connect(s, reinterpret_cast<const sockaddr*>(pAddr), sizeof *pAddr) == 0) {
        st->connecting = true; // FD_CONNECT follows from the write notice
        Update(st);
        return 0;
    }
    const int e = errno;
    if (e == EINPROGRESS || e == EINTR) {
        st->connecting = true;
        Update(st);
        return Fail(WSAEWOULDBLOCK);
    }
    if (IsConnectOutcome(e)) {
        // A non-blocking connect reports its outcome by notice, never at once.
        Post(st, FD_CONNECT, WSAErrorFromErrno(e));
        return Fail(WSAEWOULDBLOCK);
    }
    return Fail(WSAErrorFromErrno(e));
}

SOCKET WSAAccept(SOCKET s, SOCKADDR_IN* pPeer)
{
    SocketState* st = Find(s);
    if (!st) {
        Fail(WSAENOTSOCK);
        return INVALID_SOCKET;
    }
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    const int fd = ::accept4(s, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    const int e = errno;
    st->readArmed = true;
    Update(st);
    if (fd < 0) {
        Fail(WSAErrorFromErrno(e));
        return INVALID_SOCKET;
    }
    if (pPeer)
        *pPeer = peer;
    EnableInq(fd);
    auto ns = std::make_unique<SocketState>();
    ns->s = fd;
    ns->connected = true;
    Sockets()[fd] = std::move(ns);
    return fd;
}

int WSAGetSockName(SOCKET s, SOCKADDR_IN* pAddr)
{
    if (!Find(s))
        return Fail(WSAENOTSOCK);
    if (!pAddr)
        return Fail(WSAEFAULT);
    socklen_t len = sizeof *pAddr;
    if (::getsockname(s, reinterpret_cast<sockaddr*>(pAddr), &len) != 0)
        return FailErrno();
    return 0;
}

int WSAGetPeerName(SOCKET s, SOCKADDR_IN* pAddr)
{
    if (!Find(s))
        return Fail(WSAENOTSOCK);
    if (!pAddr)
        return Fail(WSAEFAULT);
    socklen_t len = sizeof *pAddr;
    if (::getpeername(s, reinterpret_cast<sockaddr*>(pAddr), &len) != 0)
        return FailErrno();
    return 0;
}

int WSASend(SOCKET s, const char* pData, int nLength)
{
    WSABUF b{static_cast<unsigned long>(nLength < 0 ? 0 : nLength), const_cast<char*>(pData)};
    if (nLength < 0 || (!pData && nLength > 0))
        return Find(s) ? Fail(WSAEFAULT) : Fail(WSAENOTSOCK);
    return WSASend(s, &b, 1);
}

namespace {

// Winsock's buffers as the kernel's; false when one is bad or the total is past an int.
bool ToIovec(const WSABUF* pBuffers, int nCount, std::vector<iovec>& iov, std::size_t& total)
{
    if (nCount < 0 || (!pBuffers && nCount > 0) || nCount > IOV_MAX)
        return false;
    iov.resize(static_cast<std::size_t>(nCount));
    total = 0;
    for (int i = 0; i < nCount; ++i) {
        if (!pBuffers[i].buf && pBuffers[i].len > 0)
            return false;
        iov[i] = {pBuffers[i].buf, pBuffers[i].len};
        total += pBuffers[i].len;
    }
    return total <= static_cast<std::size_t>(INT_MAX);
}

} // namespace

int WSASend(SOCKET s, const WSABUF* pBuffers, int nCount)
{
    SocketState* st = Find(s);
    if (!st)
        return Fail(WSAENOTSOCK);
    thread_local std::vector<iovec> iov;
    std::size_t total = 0;
    if (!ToIovec(pBuffers, nCount, iov, total))
        return Fail(WSAEFAULT);
    if (!st->connected)
        return Fail(WSAENOTCONN);
    msghdr mh{};
    mh.msg_iov = iov.data();
    mh.msg_iovlen = iov.size();
    const ssize_t n = ::sendmsg(s, &mh, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
        const int e = errno;
        if (e == EAGAIN || e == EWOULDBLOCK) {
            st->writeArmed = true;
            Update(st);
        }
        return Fail(WSAErrorFromErrno(e));
    }
    return static_cast<int>(n);
}

int WSASendFile(SOCKET s, int fd, long long offset, int nLength, int* pFileError)
{
    *pFileError = 0;
    SocketState* st = Find(s);
    if (!st)
        return Fail(WSAENOTSOCK);
    if (nLength < 0 || offset < 0)
        return Fail(WSAEFAULT);
    if (!st->connected)
        return Fail(WSAENOTCONN);
    // sendfile has no MSG_NOSIGNAL: a closed peer's SIGPIPE is held back and taken here.
    sigset_t pipe, old;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &old);
    sigset_t pending;
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    off_t pos = static_cast<off_t>(offset);
    const ssize_t n = ::sendfile(s, fd, &pos, static_cast<std::size_t>(nLength));
    const int sendError = errno;
    if (n < 0 && sendError == EPIPE && !wasPending) {
        const timespec now{};
        sigtimedwait(&pipe, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (n < 0) {
        const int e = sendError;
        if (e == EAGAIN || e == EWOULDBLOCK) {
            st->writeArmed = true;
            Update(st);
            return Fail(WSAErrorFromErrno(e));
        }
        // sendfile does not say which side failed: a read of the same byte tells the file's.
        char c;
        ssize_t r;
        while ((r = ::pread(fd, &c, 1, static_cast<off_t>(offset))) < 0 && errno == EINTR) {
        }
        if (r < 0) {
            *pFileError = errno;
            return Fail(WSAEFAULT);
        }
        return Fail(WSAErrorFromErrno(e));
    }
    return static_cast<int>(n);
}

int WSARecv(SOCKET s, char* pBuffer, int nLength)
{
    if (nLength < 0 || (!pBuffer && nLength > 0))
        return Find(s) ? Fail(WSAEFAULT) : Fail(WSAENOTSOCK);
    WSABUF b{static_cast<unsigned long>(nLength), pBuffer};
    return WSARecv(s, &b, 1);
}

int WSARecv(SOCKET s, WSABUF* pBuffers, int nCount)
{
    SocketState* st = Find(s);
    if (!st)
        return Fail(WSAENOTSOCK);
    thread_local std::vector<iovec> iov;
    std::size_t total = 0;
    if (!ToIovec(pBuffers, nCount, iov, total))
        return Fail(WSAEFAULT);
    if (!st->connected)
        return Fail(WSAENOTCONN);
    const ssize_t nLength = static_cast<ssize_t>(total);
    // The kernel tells with the data how much is still waiting (TCP_INQ).
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    msghdr mh{};
    mh.msg_iov = iov.data();
    mh.msg_iovlen = iov.size();
    mh.msg_control = control;
    mh.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(s, &mh, MSG_DONTWAIT);
    const int e = errno;
    // A short read took all there was. After a full one the kernel's count says what is left
    // (1 for a received FIN: that read then finds the end); without the count, assume more.
    int waiting = 0;
    if (n > 0 && n == nLength) {
        waiting = 1;
        for (cmsghdr* c = CMSG_FIRSTHDR(&mh); c; c = CMSG_NXTHDR(&mh, c))
            if (c->cmsg_level == SOL_TCP && c->cmsg_type == TCP_CM_INQ && c->cmsg_len >= CMSG_LEN(sizeof(int)))
                std::memcpy(&waiting, CMSG_DATA(c), sizeof waiting);
    }
    if (waiting > 0 && st->hWnd && (st->lEvent & FD_READ) && !st->closeReported) {
        // Data is still there: the next notice is queued at once, as Winsock does after a recv
        // that leaves data, and the socket is not polled for it.
        st->readArmed = false;
        Post(st, FD_READ);
    } else {
        st->readArmed = true;
    }
    Update(st);
    if (n < 0)
        return Fail(WSAErrorFromErrno(e));
    return static_cast<int>(n);
}

int WSAAsyncSelect(SOCKET s, HWND hWnd, UINT msg, long lEvent)
{
    SocketState* st = Find(s);
    if (!st)
        return Fail(WSAENOTSOCK);
    if (lEvent != 0 && !IsWindow(hWnd))
        return Fail(WSAEINVAL);
    st->hWnd = lEvent ? hWnd : nullptr;
    st->msg = msg;
    st->lEvent = lEvent;
    if (lEvent == 0) {
        Update(st);
        return 0;
    }
    EnsureNotifiers(st);
    // A new selection reports again what already holds.
    st->readArmed = true;
    if (st->connected) {
        if (st->closeReported)
            Post(st, FD_CLOSE);
        else
            Post(st, FD_WRITE);
    }
    st->writeArmed = false;
    Update(st);
    return 0;
}

HANDLE WSAAsyncGetHostByName(HWND hWnd, UINT msg, const char* pszName, char* pBuffer, int nBufLen)
{
    if (!pszName || !pBuffer || nBufLen <= 0 || !IsWindow(hWnd)) {
        Fail(WSAEINVAL);
        return nullptr;
    }
    const HWND hDispatcher = Dispatcher()->GetSafeHwnd();
    const HANDLE h = reinterpret_cast<HANDLE>(g_nextLookup.fetch_add(1));
    Lookups()[h] = PendingLookup{hWnd, msg, pBuffer, nBufLen};
    const std::string name(pszName);
    QThreadPool::globalInstance()->start([h, name, hDispatcher] {
        LookupResult* r = Resolve(name);
        if (!::PostMessage(hDispatcher, kLookupDone, reinterpret_cast<WPARAM>(h), reinterpret_cast<LPARAM>(r)))
            delete r;
    });
    return h;
}

int WSACancelAsyncRequest(HANDLE hRequest)
{
    if (Lookups().erase(hRequest) == 0)
        return Fail(WSAEINVAL);
    return 0;
}

u_short WSAGetServicePort(const char* pszName)
{
    if (!pszName || !*pszName)
        return 0;
    servent se{};
    servent* result = nullptr;
    char buf[1024];
    if (::getservbyname_r(pszName, "tcp", &se, buf, sizeof buf, &result) != 0 || !result)
        return 0;
    return static_cast<u_short>(result->s_port);
}
