// Small helpers shared by the event loop, the timers and the socket
// transports: timeval arithmetic, socket options by flag bits, address
// resolution and printing, multicast membership, the compact time text of the
// loop's log lines, result-code texts, memory prints and a duration checker.
#ifndef BKUTIL_H
#define BKUTIL_H

#include <sys/time.h>
#include <sys/un.h>

#include "BkType.h"

// ---------------------------------------------------------------------------
// timeval arithmetic. Results keep microseconds within 0..999999 when the
// inputs do.
timeval operator-(const timeval& a, const timeval& b);
timeval& operator-=(timeval& a, const timeval& b);
timeval operator+(const timeval& a, const timeval& b);
timeval& operator+=(timeval& a, const timeval& b);

// Local time of tVal (now when null) as "HHMMSS_uuuuuu" (13 characters) or,
// with isAll, "MMDD_HHMMSS_uuuuuu" (18 characters). buf holds at least 14
// (19) bytes. bkRtn_BADARG for a null buf.
BkRtn bkUtilGetTimeStr(char* buf, timeval* tVal, Boolean isAll);

// Text of a result code; "UNKNWON RTN" for values it does not know.
const char* bkUtilRtn2Str(int rtn);

// ---------------------------------------------------------------------------
// Socket options, applied in this bit order; the first failure ends the call
// with bkRtn_ESYSTEM and leaves the earlier options in place.
constexpr xui32 BK_FD_NONBLOCK = 0x1;   // F_SETFL with O_NONBLOCK alone
constexpr xui32 BK_FD_REUSEADDR = 0x2;  // SO_REUSEADDR 1
constexpr xui32 BK_FD_LINGER0 = 0x4;    // SO_LINGER on, 0 s (close resets)
constexpr xui32 BK_FD_NODELAY = 0x8;    // TCP_NODELAY 1 (TCP only)
constexpr xui32 BK_FD_CLOEXEC = 0x10;   // F_SETFD FD_CLOEXEC
constexpr xui32 BK_FD_SNDBUF = 0x20;    // SO_SNDBUF 256000, read back and logged
constexpr xui32 BK_FD_RCVBUF = 0x40;    // SO_RCVBUF 256000, read back and logged
constexpr int BK_FD_BUFSIZE = 256000;

// TCP socket; with bkIPvModeV6 also IPV6_V6ONLY (its failure is only logged).
BkRtn bkUtilSetTCPFd(int fd, xui32 flag, BkIPvMode ipmode);
// Unix-domain stream socket: the same without TCP_NODELAY and IPV6_V6ONLY.
BkRtn bkUtilSetUnTCPFd(int fd, xui32 flag);

// ---------------------------------------------------------------------------
// Addresses.

// Fills addr from a host name or literal and a port (network order).
// V4: literal or gethostbyname; null/empty name = 0.0.0.0; the bytes after
// the IPv4 address are left as they were. V6: clears all 28 bytes; getaddrinfo,
// scope id from the local interface that owns the address; null/empty = ::.
// All: V6, then V4. bkRtn_ESYSTEM when unresolved, bkRtn_BADVAL for another
// mode (addr untouched), bkRtn_BADARG for a null addr.
BkRtn bkUtilSetAddrFromHostName(BkIPvMode ipmode, const char* hName, BkAddr* addr,
                                unsigned short port);

// IP version of an address text, and optionally its socket address.
BkRtn bkUtilGetIPvMode(const char* ipstr, BkIPvMode* ipmode, BkAddr* bkaddr);

// Index of the local interface owning the IPv6 address; 0 when none.
int bkUtilGetIfIndex(BkAddr* addr);
// Index of the first local interface whose IPv6 network holds the peer; 0 when none.
int bkUtilGetIfIndexByPeerAddr(BkAddr* pAddr);

// Zeroes sun_path and copies name with its NUL. bkRtn_BADARG for a null
// argument or a name of 108 characters or more (it would not fit sun_path).
BkRtn bkUtilSetAddrUn(const char* name, sockaddr_un* addr);

// Network address of addr under a prefix length (at most 32 for IPv4, 128
// for IPv6), a mask text or a mask address. uFalse for another family, a
// prefix out of range or a null argument.
Boolean bkUtilGetNetwork(BkAddr* addr, int preFixLen, BkAddr* nwaddr);
Boolean bkUtilGetNetwork(BkAddr* addr, const char* netMaskStr, BkAddr* nwaddr);
Boolean bkUtilGetNetwork(BkAddr* addr, BkAddr* netmask, BkAddr* nwaddr);

// Text of a raw address (inet_ntop); bkRtn_BADVAL for a mode other than V4/V6.
BkRtn bkUtilInetNtop(BkIPvMode ipmode, const void* ip, char* buf, socklen_t buflen);

// Texts of socket addresses, into obuff or the function's static buffer (the
// next call overwrites it). A caller's obuff must hold the size given here.
constexpr int BK_UTIL_SOCKADDR_STR_MAX = 160;     // longest IPv6 text with isAll is 129
constexpr int BK_UTIL_SOCKADDR_UN_STR_MAX = 128;  // "%d:%s" with a 107-character path
char* bkUtilGetSockAddr(BkAddr* addr, Boolean isAll, char* obuff);
char* bkUtilGetSockAddrUn(sockaddr_un* addr, Boolean isAll, char* obuff);

// ---------------------------------------------------------------------------
// Multicast: setsockopt's result, or -1 (logged) when ifaddr has no usable family.
int bkUtilMcIf(int fd, BkAddr* ifaddr);
int bkUtilMcJoin(int fd, BkAddr* mcaddr, BkAddr* ifaddr);
int bkUtilMcDrop(int fd, BkAddr* mcaddr, BkAddr* ifaddr);

// ---------------------------------------------------------------------------
// Texts and diagnostics.
char* bkUtilGetHexDump(const void* buf, xui32 len, Boolean dispLen);
// Release, version (28 bytes each with the NUL) and build stamp (20 bytes).
void libBkVer(char* rel, char* ver, char* tim);
void libBk_LDVer(char* rel, char* ver, char* tim);
// Logs the program break around a "pmap -x <pid> | grep anon" of the process.
void bkChkMemoryPrint(const char* fstr, int ln);
void bkChkMemoryPrint_blk(const char* blk, int pid);

// ---------------------------------------------------------------------------
// Duration checker: 20 measurement slots chosen by the caller (ids 0..19;
// other ids are ignored).
struct BkUtilDurBase {
  xui32 mCount;       // checks made
  timeval mBTime;     // start of the current measurement
  timeval mDiffTime;  // accumulated since the last report
  timeval mSumTime;   // accumulated since the process started
  void mPrint(const char* name);
};

class BkUtilDur {
 public:
  static constexpr int sDurNum = 20;
  static BkUtilDurBase sDurArray[sDurNum];
  static void sSet(int id);
  static void sGetDiff(int id);
  // Reports the slot when its count is a multiple of cntNum (0 counts as 1),
  // then counts the check.
  static void sDoCheck(int id, xui32 cntNum, const char* name);
};

#endif  // BKUTIL_H
