// Winsock 1.1 stand-in: non-blocking IPv4 TCP sockets whose events reach a message target
// (WSAAsyncSelect), Winsock error numbers, and host look-ups answered by message.
#pragma once

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "platform/msgtarget.h"
#include "platform/wintypes.h"

using SOCKET = int;
inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;
using SOCKADDR_IN = sockaddr_in;
using HOSTENT = hostent;
// A pending asynchronous request; null is no request.
struct WSAASYNC__;
using HANDLE = WSAASYNC__*;

// Event bits of WSAAsyncSelect.
inline constexpr long FD_READ = 0x01;
inline constexpr long FD_WRITE = 0x02;
inline constexpr long FD_OOB = 0x04;
inline constexpr long FD_ACCEPT = 0x08;
inline constexpr long FD_CONNECT = 0x10;
inline constexpr long FD_CLOSE = 0x20;

// Winsock error numbers.
inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEBADF = 10009;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEMFILE = 10024;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAEALREADY = 10037;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEMSGSIZE = 10040;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEADDRNOTAVAIL = 10049;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAEISCONN = 10056;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAESHUTDOWN = 10058;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAEHOSTDOWN = 10064;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSAHOST_NOT_FOUND = 11001;
inline constexpr int WSATRY_AGAIN = 11002;
inline constexpr int WSANO_RECOVERY = 11003;
inline constexpr int WSANO_DATA = 11004;

// The fields of a socket or look-up notice's lParam.
inline constexpr WORD WSAGETSELECTEVENT(LPARAM l) { return LOWORD(static_cast<std::uintptr_t>(l)); }
inline constexpr WORD WSAGETSELECTERROR(LPARAM l) { return HIWORD(static_cast<std::uintptr_t>(l)); }
inline constexpr WORD WSAGETASYNCBUFLEN(LPARAM l) { return LOWORD(static_cast<std::uintptr_t>(l)); }
inline constexpr WORD WSAGETASYNCERROR(LPARAM l) { return HIWORD(static_cast<std::uintptr_t>(l)); }
inline constexpr LPARAM WSAMAKESELECTREPLY(WORD event, WORD error) { return static_cast<LPARAM>(MAKELONG(event, error)); }

// The last error of a Winsock call on this thread.
int WSAGetLastError();
void WSASetLastError(int nError);
// Translates an errno value into the matching Winsock number.
int WSAErrorFromErrno(int nErrno);

// An IPv4 stream socket, already non-blocking; INVALID_SOCKET on failure. bBulkReceive: a large
// fixed receive buffer, for bulk transfers (set before connect or listen; accepted sockets
// inherit it); otherwise the kernel sizes it.
SOCKET WSASocket(bool bBulkReceive = false);
int closesocket(SOCKET s);
// 0 or SOCKET_ERROR (with the last error set), as the Winsock calls.
int WSABind(SOCKET s, const SOCKADDR_IN* pAddr);
int WSAListen(SOCKET s, int nBacklog);
int WSAConnect(SOCKET s, const SOCKADDR_IN* pAddr); // pending: SOCKET_ERROR with WSAEWOULDBLOCK
SOCKET WSAAccept(SOCKET s, SOCKADDR_IN* pPeer);     // pPeer may be null
int WSAGetSockName(SOCKET s, SOCKADDR_IN* pAddr);
int WSAGetPeerName(SOCKET s, SOCKADDR_IN* pAddr);
// Bytes moved, or SOCKET_ERROR; recv gives 0 at the end of the stream.
int WSASend(SOCKET s, const char* pData, int nLength);
int WSARecv(SOCKET s, char* pBuffer, int nLength);
// One buffer of a gathering send or a scattering receive, as Winsock's.
struct WSABUF
{
    unsigned long len;
    char* buf;
};
// The same with several buffers in one system call, filled or taken in order.
int WSASend(SOCKET s, const WSABUF* pBuffers, int nCount);
// Up to nLength bytes of the file fd from offset, straight from the file to the socket (as
// TransmitFile's part of a file); 0 at the file's end. A failure of the file itself sets
// *pFileError to its errno (else 0).
int WSASendFile(SOCKET s, int fd, long long offset, int nLength, int* pFileError);
int WSARecv(SOCKET s, WSABUF* pBuffers, int nCount);

// Events in lEvent reach hWnd as msg (wParam the socket, lParam event | error << 16). Read and
// accept are re-armed by the next recv/accept (a recv that leaves data queues the next FD_READ
// at once); write is reported after connect and whenever a send that would block may go on;
// close only once the stream's data was all read.
// lEvent 0 stops the notices.
int WSAAsyncSelect(SOCKET s, HWND hWnd, UINT msg, long lEvent);

// Looks a host up on a worker thread; the answer is a HOSTENT written into pBuffer, then msg to
// hWnd (wParam the handle, lParam buffer length | error << 16). Null when it cannot start.
// The answer is dropped when the request was cancelled or hWnd is gone by then.
HANDLE WSAAsyncGetHostByName(HWND hWnd, UINT msg, const char* pszName, char* pBuffer, int nBufLen);
int WSACancelAsyncRequest(HANDLE hRequest);

// The port (network order) of a TCP service name, 0 when unknown.
u_short WSAGetServicePort(const char* pszName);
