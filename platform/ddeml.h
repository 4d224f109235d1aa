// The DDE management library's calls, carried by the D-Bus session bus: a service is the bus
// name org.velora.DDE.S_<SERVICE> with the object /dde, a conversation is a number that the
// serving side hands out, advise data travel as signals to the linked client. Names and data
// are Shift-JIS inside (names travel as UTF-8). One instance belongs to the thread that made it;
// its callback runs on that thread, from its event loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/wintypes.h"

struct HSZ__;
using HSZ = HSZ__*;
struct HCONV__;
using HCONV = HCONV__*;
struct HDDEDATA__;
using HDDEDATA = HDDEDATA__*;

struct HSZPAIR
{
    HSZ hszSvc;
    HSZ hszTopic;
};

struct CONVCONTEXT
{
    UINT cb;
    UINT wFlags;
    UINT wCountryID;
    int iCodePage;
    DWORD dwLangID;
    DWORD dwSecurity;
};

// What DdeQueryConvInfo tells of a conversation.
struct CONVINFO
{
    DWORD cb;
    HSZ hszSvcPartner;
    HSZ hszTopic;
    UINT wStatus;
};
inline constexpr UINT ST_CONNECTED = 0x0001;
inline constexpr UINT ST_ADVISE = 0x0002;
inline constexpr UINT ST_ISLOCAL = 0x0004;
inline constexpr UINT ST_CLIENT = 0x0010;
inline constexpr UINT ST_ISSELF = 0x0100;

using PFNCALLBACK = HDDEDATA (*)(UINT uType, UINT uFmt, HCONV hConv, HSZ hsz1, HSZ hsz2, HDDEDATA hData,
                                 std::uintptr_t dwData1, std::uintptr_t dwData2);

inline constexpr UINT CF_TEXT = 1;
inline constexpr int CP_WINANSI = 1004;

// Transaction classes and flags.
inline constexpr UINT XCLASS_BOOL = 0x1000;
inline constexpr UINT XCLASS_DATA = 0x2000;
inline constexpr UINT XCLASS_FLAGS = 0x4000;
inline constexpr UINT XCLASS_NOTIFICATION = 0x8000;
inline constexpr UINT XTYPF_NOBLOCK = 0x0002;
inline constexpr UINT XTYPF_NODATA = 0x0004;
inline constexpr UINT XTYPF_ACKREQ = 0x0008;
inline constexpr UINT XTYP_MASK = 0x00F0;

inline constexpr UINT XTYP_ERROR = 0x0000 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
inline constexpr UINT XTYP_ADVDATA = 0x0010 | XCLASS_FLAGS;
inline constexpr UINT XTYP_ADVREQ = 0x0020 | XCLASS_DATA | XTYPF_NOBLOCK;
inline constexpr UINT XTYP_ADVSTART = 0x0030 | XCLASS_BOOL;
inline constexpr UINT XTYP_ADVSTOP = 0x0040 | XCLASS_NOTIFICATION;
inline constexpr UINT XTYP_EXECUTE = 0x0050 | XCLASS_FLAGS;
inline constexpr UINT XTYP_CONNECT = 0x0060 | XCLASS_BOOL | XTYPF_NOBLOCK;
inline constexpr UINT XTYP_CONNECT_CONFIRM = 0x0070 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
inline constexpr UINT XTYP_XACT_COMPLETE = 0x0080 | XCLASS_NOTIFICATION;
inline constexpr UINT XTYP_POKE = 0x0090 | XCLASS_FLAGS;
inline constexpr UINT XTYP_REGISTER = 0x00A0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
inline constexpr UINT XTYP_REQUEST = 0x00B0 | XCLASS_DATA;
inline constexpr UINT XTYP_DISCONNECT = 0x00C0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
inline constexpr UINT XTYP_UNREGISTER = 0x00D0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
inline constexpr UINT XTYP_WILDCONNECT = 0x00E0 | XCLASS_DATA | XTYPF_NOBLOCK;

// Answers of XCLASS_FLAGS transactions.
inline constexpr UINT DDE_FACK = 0x8000;
inline constexpr UINT DDE_FBUSY = 0x4000;
inline constexpr UINT DDE_FNOTPROCESSED = 0x0000;

inline constexpr DWORD TIMEOUT_ASYNC = 0xFFFFFFFF;

// DdeInitialize flags.
inline constexpr DWORD APPCLASS_STANDARD = 0x00000000;
inline constexpr DWORD APPCMD_CLIENTONLY = 0x00000010;
inline constexpr DWORD CBF_FAIL_ALLSVRXACTIONS = 0x0003F000;

// DdeNameService commands.
inline constexpr UINT DNS_REGISTER = 0x0001;
inline constexpr UINT DNS_UNREGISTER = 0x0002;

// DdeGetLastError codes.
inline constexpr UINT DMLERR_NO_ERROR = 0;
inline constexpr UINT DMLERR_ADVACKTIMEOUT = 0x4000;
inline constexpr UINT DMLERR_BUSY = 0x4001;
inline constexpr UINT DMLERR_DATAACKTIMEOUT = 0x4002;
inline constexpr UINT DMLERR_DLL_NOT_INITIALIZED = 0x4003;
inline constexpr UINT DMLERR_DLL_USAGE = 0x4004;
inline constexpr UINT DMLERR_EXECACKTIMEOUT = 0x4005;
inline constexpr UINT DMLERR_INVALIDPARAMETER = 0x4006;
inline constexpr UINT DMLERR_LOW_MEMORY = 0x4007;
inline constexpr UINT DMLERR_MEMORY_ERROR = 0x4008;
inline constexpr UINT DMLERR_NOTPROCESSED = 0x4009;
inline constexpr UINT DMLERR_NO_CONV_ESTABLISHED = 0x400A;
inline constexpr UINT DMLERR_POKEACKTIMEOUT = 0x400B;
inline constexpr UINT DMLERR_POSTMSG_FAILED = 0x400C;
inline constexpr UINT DMLERR_REENTRANCY = 0x400D;
inline constexpr UINT DMLERR_SERVER_DIED = 0x400E;
inline constexpr UINT DMLERR_SYS_ERROR = 0x400F;
inline constexpr UINT DMLERR_UNADVACKTIMEOUT = 0x4010;
inline constexpr UINT DMLERR_UNFOUND_QUEUE_ID = 0x4011;

// Fails with DMLERR_SYS_ERROR when there is no session bus with a unix: address.
UINT DdeInitialize(DWORD* pidInst, PFNCALLBACK pfnCallback, DWORD afCmd, DWORD ulRes);
BOOL DdeUninitialize(DWORD idInst);
UINT DdeGetLastError(DWORD idInst);

// String handles compare without regard to ASCII case (by whole Shift-JIS characters); the same
// text in any case gives the same handle. Each create needs its free.
HSZ DdeCreateStringHandle(DWORD idInst, const char* psz, int iCodePage);
BOOL DdeFreeStringHandle(DWORD idInst, HSZ hsz);
BOOL DdeKeepStringHandle(DWORD idInst, HSZ hsz);
// Bytes copied without the zero (at most cchMax - 1, whole characters); the length of the text
// when psz is null; 0 for a null or unknown handle.
DWORD DdeQueryString(DWORD idInst, HSZ hsz, char* psz, DWORD cchMax, int iCodePage);
int DdeCmpStringHandles(HSZ hsz1, HSZ hsz2);

HDDEDATA DdeCreateDataHandle(DWORD idInst, const BYTE* pSrc, DWORD cb, DWORD cbOff, HSZ hszItem, UINT wFmt,
                             UINT afCmd);
// Copies from cbOff; with pDst null answers the size.
DWORD DdeGetData(HDDEDATA hData, BYTE* pDst, DWORD cbMax, DWORD cbOff);
BYTE* DdeAccessData(HDDEDATA hData, DWORD* pcbDataSize);
BOOL DdeUnaccessData(HDDEDATA hData);
BOOL DdeFreeDataHandle(HDDEDATA hData);

// Registers (or unregisters) the service as its bus name. With hsz1 null, DNS_UNREGISTER ends
// every name of the instance.
HDDEDATA DdeNameService(DWORD idInst, HSZ hsz1, HSZ hsz2, UINT afCmd);
// Waits in a nested event loop, at most a few seconds, for the service to accept the topic.
HCONV DdeConnect(DWORD idInst, HSZ hszService, HSZ hszTopic, CONVCONTEXT* pCC);
// Either side may end a conversation; the other side's callback gets XTYP_DISCONNECT.
BOOL DdeDisconnect(HCONV hConv);
// With dwTimeout TIMEOUT_ASYNC it answers TRUE at once, *pdwResult the transaction id, and the
// result arrives as XTYP_XACT_COMPLETE; otherwise it waits in a nested event loop at most
// dwTimeout ms. cbData (DWORD)-1 passes pData as a data handle.
HDDEDATA DdeClientTransaction(const BYTE* pData, DWORD cbData, HCONV hConv, HSZ hszItem, UINT wFmt, UINT wType,
                              DWORD dwTimeout, DWORD* pdwResult);
// Asynchronous transactions of one conversation (hConv null: of the instance; idTransaction 0:
// all of them) are forgotten; their results never arrive.
BOOL DdeAbandonTransaction(DWORD idInst, HCONV hConv, DWORD idTransaction);
// Queued: every advise loop on the pair gets XTYP_ADVREQ from the event loop, never inside this call.
BOOL DdePostAdvise(DWORD idInst, HSZ hszTopic, HSZ hszItem);
UINT DdeQueryConvInfo(HCONV hConv, DWORD idTransaction, CONVINFO* pConvInfo);

// The raw DDE messages of the launchers' hidden windows.
inline constexpr UINT WM_DDE_INITIATE = 0x03E0;
inline constexpr UINT WM_DDE_TERMINATE = 0x03E1;
inline constexpr UINT WM_DDE_ACK = 0x03E4;
inline constexpr UINT WM_DDE_DATA = 0x03E5;
inline constexpr UINT WM_DDE_REQUEST = 0x03E6;

// The bus name of a service.
std::string DdeServiceBusName(const std::string& service);
// How many callers the instance's services remember (each one's uid, until it leaves the bus).
std::size_t DdeKnownCallerCount(DWORD idInst);
