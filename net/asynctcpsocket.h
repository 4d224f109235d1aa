// The client's TCP endpoint: connect or listen, directly or through a SOCKS 4/5 proxy (CONNECT
// and BIND), with send and receive queues; reports to its owner with one notification message.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/msgtarget.h"
#include "platform/winsock.h"
#include "platform/wintypes.h"

inline constexpr UINT WM_SOCKET_NOTIFY = WM_APP + 4;
inline constexpr UINT WM_SOCKET_HOSTFOUND = WM_APP + 5;
inline constexpr UINT WM_SOCKET_PROXYFOUND = WM_APP + 6;

// Codes posted to the owner as wParam of its notification message (lParam 0, for
// SOCKN_RECEIVED the number of chunks waiting).
inline constexpr int SOCKN_SENT = 1;
inline constexpr int SOCKN_SEND_ERROR = 2;
inline constexpr int SOCKN_RECEIVED = 3;
inline constexpr int SOCKN_RECEIVE_ERROR = 4;
inline constexpr int SOCKN_ACCEPTABLE = 5;
inline constexpr int SOCKN_CONNECTED = 6;
inline constexpr int SOCKN_CLOSED = 7;
inline constexpr int SOCKN_CONNECT_FAILED = 8;
inline constexpr int SOCKN_LISTENING = 9;
inline constexpr int SOCKN_LISTEN_FAILED = 10;
// A queued file part could not be read: lParam its errno; the queue is dropped.
inline constexpr int SOCKN_FILE_ERROR = 11;

// The proxy part of a connection setting, as the socket's owner reads it.
struct CSocksSettings
{
    BOOL bUseSocks = FALSE;
    int SocksVersion = 0; // 0 SOCKS 4, 1 SOCKS 5
    std::string SocksServer;
    std::string SocksPortNum; // a number or a service name
};

class CSocketWnd;
class CSocksNegotiator;

class CAsyncTcpSocket
{
public:
    // pSocks: the proxy choice, kept for the socket's whole life (null: direct).
    CAsyncTcpSocket(CMessageTarget* pOwner, UINT nNotifyMsg, const CSocksSettings* pSocks = nullptr);
    virtual ~CAsyncTcpSocket();
    CAsyncTcpSocket(const CAsyncTcpSocket&) = delete;
    CAsyncTcpSocket& operator=(const CAsyncTcpSocket&) = delete;

    // Results: 0 success or pending, 1 no window (Send: no memory), 2 a socket call failed,
    // 3 wrong state or missing argument.
    // A service makes a listener ("0": any port); bBulkReceive as WSASocket's, and such a socket
    // takes up to 16 chunks per read notice (its owner takes all that SOCKN_RECEIVED counts).
    int Create(const char* pszService = nullptr, bool bBulkReceive = false);
    int Listen(int nPort);
    int Connect(const std::string& strHost, const std::string& strService);
    int ConnectHost(const std::string& strHost, int nPort);
    int Accept(CAsyncTcpSocket* pOther);
    int Send(int nLength, const void* pData);
    // The same for a buffer the caller gives away (no copy).
    int Send(std::unique_ptr<char[]> pData, int nLength);
    // nLength bytes of the open file fd from offset, taken from the file as they go (no copy);
    // fd stays open until they have gone or the socket closes. A file that ends sooner sends
    // what it has.
    int SendFile(int fd, long long offset, int nLength);
    // The oldest received chunk, now the caller's; empty when none waits.
    std::vector<char> GetReceived();
    int Close();
    int GetSockName(SOCKADDR_IN* pAddr);
    // FALSE: nothing more is read (nor its close seen) until TRUE again; sends go on. Only for
    // a connection. A reader that falls behind lets TCP's window hold the sender back.
    void SetReceiving(BOOL bReceiving);
    BOOL IsReceiving() const { return m_bReceiving; }
    // FALSE: no SOCKN_SENT, for an owner that does not pace its sends on it.
    void SetSentNotices(BOOL bNotify) { m_bSentNotices = bNotify ? TRUE : FALSE; }

    BOOL IsOpen() const { return m_hSocket != INVALID_SOCKET; }
    BOOL IsSocksOn() const { return m_bSocksOn; }
    int GetSocksVersion() const { return m_nSocksVersion; }

    // The most one received chunk holds.
    static constexpr int kReceiveChunkSize = 4096;

protected:
    using CBuffer = std::vector<char>;
    // Bytes to send: filled by their writer, so never cleared first; or, with fd set, a part of
    // a file from offset.
    struct CSendBuffer
    {
        std::unique_ptr<char[]> pData;
        int nLength;
        int fd = -1;
        long long offset = 0;
    };

    friend class CSocketWnd;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

    void ReadProxySettings(const CSocksSettings* pSocks);
    void Reset();
    void CloseSocket();
    int CreateWindow();
    void DestroyWindow();
    int ConnectResolved(const SOCKADDR_IN* pAddr);
    int ConnectAddress(const SOCKADDR_IN* pAddr);
    int ConnectProxy();
    int ConnectToProxy();
    void SendSocksRequest();
    void OnSocketNotify(WPARAM wParam, LPARAM lParam);
    BOOL OnReceive();
    void OnSend();
    int Enqueue(CSendBuffer entry);
    int SendOne(const CSendBuffer& entry, int nSkip, int* pFileError);
    void OnHostFound(WPARAM wParam, LPARAM lParam);
    void OnProxyFound(WPARAM wParam, LPARAM lParam);
    void OnSocksReply(CBuffer& chunk);
    void Notify(int nCode, LPARAM lParam = 0);
    void PostSelf(long lEvent);
    int FailureCode() const { return m_bListener ? SOCKN_LISTEN_FAILED : SOCKN_CONNECT_FAILED; }
    void FreeQueues();

    std::string m_strHost;
    std::unique_ptr<CSocksNegotiator> m_pSocks; // while negotiating
    int m_bBindGranted;
    int m_bNegotiating;
    int m_bSocksFailed;     // the negotiation failed: no received byte reaches the owner
    int m_bFailurePosted;   // its failure code was posted (a refused peer posts none)
    int m_nSocksVersion;
    std::string m_strSocksServer;
    std::string m_strSocksPort;
    int m_bSocksOn;
    std::list<CSendBuffer> m_sendQueue;
    int m_nSendPos; // bytes of the head buffer already sent
    std::list<CBuffer> m_recvQueue;
    // What a read lands in first: the queued chunks hold only the bytes that came.
    CBuffer m_scratch;
    alignas(alignof(HOSTENT)) char m_hostBuffer[1024];
    HANDLE m_hTargetLookup;
    HANDLE m_hProxyLookup;
    SOCKADDR_IN m_targetAddr;
    SOCKADDR_IN m_proxyAddr;
    SOCKADDR_IN m_boundAddr;
    int m_bListener;
    BOOL m_bBulk;        // takes several chunks per read notice
    BOOL m_bReceiving;
    BOOL m_bSentNotices;
    SOCKET m_hSocket;
    UINT m_nNotifyMsg;
    HWND m_hOwner;
    CSocketWnd* m_pWnd;
};
