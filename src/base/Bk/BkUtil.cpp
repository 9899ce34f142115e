/*
 * Shared helpers for the event world and its transports. The timeval operators keep microseconds
 * normalised, and the timer code relies on them for due times and lateness. Socket options are
 * applied from flag bits in a fixed order. Host names and literals are resolved into a BkAddr, and
 * IPv6 results get their scope id from the local interface that owns the address. The rest prints
 * addresses and times, joins and leaves multicast groups, logs memory, and keeps 20 static slots
 * that accumulate elapsed times between sSet and sGetDiff.
 */
#include "BkUtil.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "GenUtil.h"

// ---------------------------------------------------------------------------
// timeval arithmetic

timeval operator-(const timeval& a, const timeval& b) {
  // Subtraction goes through the compound form, so the borrow logic lives in one place.
  timeval r = a;
  r -= b;
  return r;
}

// Each field is subtracted separately and any negative microsecond part is then normalised into
// whole seconds.
timeval& operator-=(timeval& a, const timeval& b) {
  long sec = a.tv_sec - b.tv_sec;
  long usec = a.tv_usec - b.tv_usec;
  if (usec < 0) {
    // k is the number of whole seconds to borrow, rounded up. For usec −1, k = (999999+1)/1000000
    // = 1, giving usec 999999 and sec −1. For usec −1000000, k = 1999999/1000000 = 1, giving usec
    // 0.
    long k = (999999 - usec) / 1000000;
    usec += k * 1000000;
    sec -= k;
  }
  a.tv_sec = sec;
  a.tv_usec = usec;
  return a;
}

// Addition goes through the compound form, so the carry logic lives in one place.
timeval operator+(const timeval& a, const timeval& b) {
  timeval r = a;
  r += b;
  return r;
}

timeval& operator+=(timeval& a, const timeval& b) {
  long sec = a.tv_sec + b.tv_sec;
  long usec = a.tv_usec + b.tv_usec;
  // Only overflow is handled; a negative input usec passes through unchanged.
  if (usec >= 1000000) {
    sec += usec / 1000000;
    usec %= 1000000;
  }
  a.tv_sec = sec;
  a.tv_usec = usec;
  return a;
}

// Renders the local time into a scratch buffer and then copies at most 13 (or 18) characters into
// buf. A wider year or an overlong field is cut off instead of overrunning the caller's buffer.
BkRtn bkUtilGetTimeStr(char* buf, timeval* tVal, Boolean isAll) {
  if (buf == nullptr) return bkRtn_BADARG;
  timeval now;
  // A null tVal means the current time. The time is read into a local so that the caller's timeval
  // is not needed.
  if (tVal == nullptr) {
    gettimeofday(&now, nullptr);
    tVal = &now;
  }
  time_t sec = tVal->tv_sec;
  struct tm lt;
  memset(&lt, 0, sizeof(lt));
  localtime_r(&sec, &lt);
  long usec = static_cast<long>(tVal->tv_usec);
  // Formatted aside: the caller's buffer need only hold the 14 (19) bytes of
  // a well-formed time.
  char text[96];
  int n;
  // For 14:03:05.000042 on the 9th of March, the short form is "140305_000042" and the isAll form
  // is "0309_140305_000042".
  if (isAll)
    n = snprintf(text, sizeof(text), "%02d%02d_%02d%02d%02d_%06ld", lt.tm_mon + 1, lt.tm_mday,
                 lt.tm_hour, lt.tm_min, lt.tm_sec, usec);
  else
    n = snprintf(text, sizeof(text), "%02d%02d%02d_%06ld", lt.tm_hour, lt.tm_min, lt.tm_sec, usec);
  // room counts the terminating NUL, so len is limited to room−1. A negative snprintf result
  // copies nothing and leaves an empty string.
  size_t room = isAll ? 19 : 14;
  size_t len = n < 0 ? 0 : static_cast<size_t>(n);
  if (len >= room) len = room - 1;
  memcpy(buf, text, len);
  buf[len] = '\0';
  return bkRtn_SUCCESS;
}

// Maps BkRtn values to fixed literals; the returned pointer needs no freeing.
const char* bkUtilRtn2Str(int rtn) {
  switch (rtn) {
    case bkRtn_SUCCESS: return "SUCCESS";
    case bkRtn_BADARG: return "INVALID ARGUMENT";
    case bkRtn_BADVAL: return "INVALID VALUE";
    case bkRtn_RLIMIT: return "EXCEED RESOURCE LIMIT";
    case bkRtn_BADSTATE: return "INVALID STATE";
    case bkRtn_ESYSTEM: return "FAILED SYSTEM CALL";
    case bkRtn_NOAPP: return "NO APPLICATION";
    case bkRtn_NOTALLOC: return "NOT BE ALLOCATED";
    default: return "UNKNWON RTN";
  }
}

// ---------------------------------------------------------------------------
// Socket options

namespace {

// Sets a socket buffer size and logs what the kernel made of it.
bool setBufSize(int fd, int opt, const char* optName) {
  // Both buffer options ask for the same size, BK_FD_BUFSIZE.
  int size = BK_FD_BUFSIZE;
  if (setsockopt(fd, SOL_SOCKET, opt, &size, sizeof(size)) < 0) {
    ULOG(L_CRIT, APP, "BkUtil", "ERROR: %s [%s]", optName, strerror(errno));
    return false;
  }
  // The size read back is only logged; a failed read-back still counts as success, because the set
  // itself worked.
  int got = 0;
  socklen_t len = sizeof(got);
  if (getsockopt(fd, SOL_SOCKET, opt, &got, &len) < 0) {
    int e = errno;
    ULOG(L_CRIT, APP, "BkUtil", "getsockopt(fd(%d) %s) Fail. err(%d,%s)", fd, optName, e,
         strerror(e));
  } else {
    ULOG(L_INFO, LIBBK, "BkUtil", "fd(%d) %s: (%d)", fd, optName, got);
  }
  return true;
}

// Applies the options in the order of the bit values. Each failure returns bkRtn_ESYSTEM at once,
// and options already set stay in effect.
BkRtn setFdOptions(int fd, xui32 flag, bool isTcp) {
  // F_SETFL here replaces the whole status-flag word with O_NONBLOCK alone instead of OR-ing it
  // into the current flags.
  if (flag & BK_FD_NONBLOCK) {
    if (fcntl(fd, F_SETFL, O_NONBLOCK) < 0) {
      ULOG(L_CRIT, APP, "BkUtil", "ERROR: NonBlocking [%s]", strerror(errno));
      return bkRtn_ESYSTEM;
    }
  }
  if (flag & BK_FD_REUSEADDR) {
    int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) < 0) {
      ULOG(L_CRIT, APP, "BkUtil", "ERROR: MakeReusable [%s]", strerror(errno));
      return bkRtn_ESYSTEM;
    }
  }
  // A linger time of 0 with l_onoff set makes a later close reset the connection instead of
  // draining it.
  if (flag & BK_FD_LINGER0) {
    linger lg;
    lg.l_onoff = 1;
    lg.l_linger = 0;
    if (setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof(lg)) < 0) {
      ULOG(L_CRIT, APP, "BkUtil", "ERROR: SO_LINGER [%s]", strerror(errno));
      return bkRtn_ESYSTEM;
    }
  }
  // TCP_NODELAY is only attempted on TCP sockets; the bit is ignored for Unix-domain sockets.
  if (isTcp && (flag & BK_FD_NODELAY)) {
    int on = 1;
    if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) < 0) {
      ULOG(L_CRIT, APP, "BkUtil", "ERROR: TCP_NODELAY [%s]", strerror(errno));
      return bkRtn_ESYSTEM;
    }
  }
  // F_SETFD sets close-on-exec, so the descriptor is not inherited across exec.
  if (flag & BK_FD_CLOEXEC) {
    if (fcntl(fd, F_SETFD, FD_CLOEXEC) < 0) {
      ULOG(L_CRIT, APP, "BkUtil", "ERROR: FD_CLOEXEC [%s]", strerror(errno));
      return bkRtn_ESYSTEM;
    }
  }
  // The send buffer is set before the receive buffer, so a failed SO_SNDBUF means SO_RCVBUF is
  // never tried.
  if ((flag & BK_FD_SNDBUF) && !setBufSize(fd, SO_SNDBUF, "SO_SNDBUF")) return bkRtn_ESYSTEM;
  if ((flag & BK_FD_RCVBUF) && !setBufSize(fd, SO_RCVBUF, "SO_RCVBUF")) return bkRtn_ESYSTEM;
  return bkRtn_SUCCESS;
}

}  // namespace

// IPV6_V6ONLY is set after the common options and only for bkIPvModeV6. The socket then takes IPv6
// peers only, and a failure there still returns success.
BkRtn bkUtilSetTCPFd(int fd, xui32 flag, BkIPvMode ipmode) {
  BkRtn rtn = setFdOptions(fd, flag, true);
  if (rtn != bkRtn_SUCCESS) return rtn;
  if (ipmode == bkIPvModeV6) {
    int on = 1;
    if (setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof(on)) < 0) {
      int e = errno;
      ULOG(L_INFO, APP, "BkUtil", "setsockopt(fd(%d) IPV6_V6ONLY) Fail. err(%d,%s)", fd, e,
           strerror(e));
    }
  }
  return bkRtn_SUCCESS;
}

// The same flag handling with isTcp false, so BK_FD_NODELAY has no effect.
BkRtn bkUtilSetUnTCPFd(int fd, xui32 flag) { return setFdOptions(fd, flag, false); }

// ---------------------------------------------------------------------------
// Addresses

int bkUtilGetIfIndex(BkAddr* addr) {
  // Only IPv6 addresses are looked up; IPv4 or null input gives index 0.
  if (addr == nullptr || addr->mFamily != AF_INET6) return 0;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    int e = errno;
    char num[16];
    snprintf(num, sizeof(num), "%d", e);
    ULOG(L_MAJ, APP, "BkUtil", "getifaddrs() fail: errno(%s): %s", num, strerror(e));
    return 0;
  }
  int index = 0;
  // Walks every interface address and stops at the first IPv6 entry whose address equals addr byte
  // for byte.
  for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
    if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET6) continue;
    const sockaddr_in6* a6 = reinterpret_cast<const sockaddr_in6*>(it->ifa_addr);
    if (memcmp(&a6->sin6_addr, &addr->mIn6.sin6_addr, 16) != 0) continue;
    // if_nametoindex returns 0 for an unknown name, so that result also reads as "no interface".
    index = static_cast<int>(if_nametoindex(it->ifa_name));
    ULOG(L_DEB0, APP, "BkUtil", "interface: name(%s) index(%d)", it->ifa_name, index);
    break;
  }
  freeifaddrs(list);
  return index;
}

// Unlike bkUtilGetIfIndex, this matches by subnet: an interface wins when its address and the peer
// give the same bytes under that interface's netmask.
int bkUtilGetIfIndexByPeerAddr(BkAddr* pAddr) {
  if (pAddr == nullptr) {
    ULOG(L_MIN, APP, "BkUtil", "pAddr is NULL");
    return 0;
  }
  if (pAddr->mFamily != AF_INET6) return 0;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    int e = errno;
    char num[16];
    snprintf(num, sizeof(num), "%d", e);
    ULOG(L_MAJ, APP, "BkUtil", "getifaddrs() fail: errno(%s): %s", num, strerror(e));
    return 0;
  }
  int index = 0;
  for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
    // Entries without an address or netmask cannot be compared and are skipped.
    if (it->ifa_addr == nullptr || it->ifa_netmask == nullptr) continue;
    if (it->ifa_addr->sa_family != AF_INET6) continue;
    const unsigned char* a = reinterpret_cast<const sockaddr_in6*>(it->ifa_addr)->sin6_addr.s6_addr;
    const unsigned char* m =
        reinterpret_cast<const sockaddr_in6*>(it->ifa_netmask)->sin6_addr.s6_addr;
    const unsigned char* p = pAddr->mIn6.sin6_addr.s6_addr;
    unsigned char loc[16], peer[16];
    // For a /64 netmask, only the first 8 bytes survive the AND. fe80::1 and a peer fe80::abcd
    // then both reduce to fe80::, and they match.
    for (int i = 0; i < 16; ++i) {
      loc[i] = a[i] & m[i];
      peer[i] = p[i] & m[i];
    }
    ULOG(L_DEB0, LIBBK, "BkUtil", "if_name(%s),netmask(%s)", it->ifa_name,
         genUtilGetHexDump(const_cast<unsigned char*>(m), 16, uTrue));
    ULOG(L_DEB0, LIBBK, "BkUtil", "if_name(%s),locNetAddr(%s)", it->ifa_name,
         genUtilGetHexDump(loc, 16, uTrue));
    ULOG(L_DEB0, LIBBK, "BkUtil", "if_name(%s),peerNetAddr(%s)", it->ifa_name,
         genUtilGetHexDump(peer, 16, uTrue));
    // The first match in getifaddrs order wins, even if a later interface has a longer prefix that
    // also holds the peer.
    if (memcmp(loc, peer, 16) == 0) {
      index = static_cast<int>(if_nametoindex(it->ifa_name));
      ULOG(L_DEB0, APP, "BkUtil", "interface: name(%s) index(%d)", it->ifa_name, index);
      break;
    }
  }
  freeifaddrs(list);
  return index;
}

namespace {

// Fills only family, address and port of the IPv4 view; the remaining bytes of addr are not
// touched.
BkRtn setAddrV4(const char* hName, BkAddr* addr, unsigned short port) {
  in_addr_t a = 0;
  // A null or empty name leaves the address at 0, which is INADDR_ANY.
  if (hName != nullptr && hName[0] != '\0') {
    a = inet_addr(hName);
    // Text that inet_addr cannot parse, as well as any text equal to INADDR_NONE, goes on to a
    // gethostbyname lookup.
    if (a == INADDR_NONE) {
      hostent* he = gethostbyname(hName);
      if (he == nullptr || he->h_addrtype != AF_INET || he->h_length != 4 ||
          he->h_addr_list == nullptr || he->h_addr_list[0] == nullptr) {
        ULOG(L_CRIT, APP, "BkUtil", "ERROR [%s] gethostbyname : [%s]", hName, hstrerror(h_errno));
        return bkRtn_ESYSTEM;
      }
      // Only the first IPv4 address of the host entry is used; the length check above guarantees 4
      // bytes.
      memcpy(&a, he->h_addr_list[0], 4);
    }
  }
  // sin_port is stored in network byte order.
  addr->mIn4.sin_family = AF_INET;
  addr->mIn4.sin_addr.s_addr = a;
  addr->mIn4.sin_port = htons(port);
  return bkRtn_SUCCESS;
}

// Clears the whole BkAddr first, so any fields that the copy below does not cover end up zero.
BkRtn setAddrV6(const char* hName, BkAddr* addr, unsigned short port) {
  memset(addr, 0, sizeof(*addr));
  // A null or empty name gives the IPv6 wildcard :: with scope 0.
  if (hName == nullptr || hName[0] == '\0') {
    addr->mIn6.sin6_family = AF_INET6;
    addr->mIn6.sin6_addr = in6addr_any;
    addr->mIn6.sin6_scope_id = 0;
  } else {
    addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    // AI_PASSIVE with an IPv6 family restricts getaddrinfo to IPv6 results; only the first result
    // is used.
    hints.ai_flags = AI_PASSIVE;
    hints.ai_family = AF_INET6;
    hints.ai_socktype = SOCK_RAW;
    addrinfo* res = nullptr;
    int rc = getaddrinfo(hName, nullptr, &hints, &res);
    if (rc != 0) {
      ULOG(L_DEB0, APP, "BkUtil", "ERROR : getaddrinfo(for IPv6) Error [%s:%s]", hName,
           gai_strerror(rc));
      return bkRtn_ESYSTEM;
    }
    if (res == nullptr) {
      ULOG(L_CRIT, APP, "BkUtil", "ERROR getaddrinfo[%s] Error : Addr None", hName);
      return bkRtn_ESYSTEM;
    }
    // The copy is limited to the size of BkAddr, so a longer ai_addr cannot overflow it.
    size_t len = res->ai_addrlen;
    if (len > sizeof(*addr)) len = sizeof(*addr);
    memcpy(addr, res->ai_addr, len);
    freeaddrinfo(res);
    // A scope id is only found when the address belongs to a local interface. A remote or unknown
    // address keeps scope 0.
    if (addr->mFamily == AF_INET6)
      addr->mIn6.sin6_scope_id = static_cast<uint32_t>(bkUtilGetIfIndex(addr));
    else
      addr->mIn6.sin6_scope_id = 0;
    ULOG(L_DEB3, APP, "BkUtil", "OK gethostbyname2 or getipnodebyname : hName,ret,port[%s:%d:%d]",
         hName, 0, port);
  }
  // The port is written last in both branches, so it overrides any port copied from getaddrinfo.
  addr->mIn6.sin6_port = htons(port);
  return bkRtn_SUCCESS;
}

}  // namespace

// The mode is checked before addr, so an unknown mode with a null addr still gives bkRtn_BADVAL.
BkRtn bkUtilSetAddrFromHostName(BkIPvMode ipmode, const char* hName, BkAddr* addr,
                                unsigned short port) {
  if (ipmode != bkIPvModeV4 && ipmode != bkIPvModeV6 && ipmode != bkIPvModeAll)
    return bkRtn_BADVAL;
  if (addr == nullptr) return bkRtn_BADARG;
  switch (ipmode) {
    case bkIPvModeV4:
      return setAddrV4(hName, addr, port);
    case bkIPvModeV6:
      return setAddrV6(hName, addr, port);
    default:
      // bkIPvModeAll tries IPv6 first. Because setAddrV6 clears addr on entry, a fallback to IPv4
      // writes onto a zeroed BkAddr.
      if (setAddrV6(hName, addr, port) == bkRtn_SUCCESS) return bkRtn_SUCCESS;
      if (setAddrV4(hName, addr, port) == bkRtn_SUCCESS) return bkRtn_SUCCESS;
      return bkRtn_ESYSTEM;
  }
}

// Resolves ipstr without a service. A single result decides the mode by its family; two results
// mean bkIPvModeAll.
BkRtn bkUtilGetIPvMode(const char* ipstr, BkIPvMode* ipmode, BkAddr* bkaddr) {
  if (ipstr == nullptr || ipmode == nullptr) return bkRtn_BADARG;
  addrinfo hints;
  memset(&hints, 0, sizeof(hints));
  hints.ai_flags = AI_PASSIVE;
  // AF_UNSPEC with SOCK_STREAM gives one entry per address family and no duplicates per socket
  // type. A plain literal therefore yields a count of 1.
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(ipstr, nullptr, &hints, &res) != 0) {
    int e = errno;
    ULOG(L_MAJ, APP, "BkUtil", "ERROR : fail getaddrinfo() [ip:%s]. err(%d:%s)", ipstr, e,
         strerror(e));
    return bkRtn_BADARG;
  }
  if (res == nullptr) return bkRtn_BADARG;
  // The length of the result list decides the mode, so it is counted first.
  int count = 0;
  for (addrinfo* it = res; it != nullptr; it = it->ai_next) ++count;
  addrinfo* chosen = nullptr;
  // A single result of a family other than IPv4 or IPv6 still succeeds, with bkIPvModeAll.
  if (count == 1) {
    chosen = res;
    if (res->ai_family == AF_INET6)
      *ipmode = bkIPvModeV6;
    else if (res->ai_family == AF_INET)
      *ipmode = bkIPvModeV4;
    else
      *ipmode = bkIPvModeAll;
  } else if (count == 2) {
    *ipmode = bkIPvModeAll;
    // With two results, the IPv6 one is chosen when it comes first; otherwise the second entry is
    // taken.
    chosen = res->ai_family == AF_INET6 ? res : res->ai_next;
  } else {
    // Three or more results are rejected as an ambiguous address text.
    freeaddrinfo(res);
    return bkRtn_BADARG;
  }
  // bkaddr is optional; the copy is limited to sizeof(BkAddr).
  if (bkaddr != nullptr) {
    size_t len = chosen->ai_addrlen;
    if (len > sizeof(*bkaddr)) len = sizeof(*bkaddr);
    memcpy(bkaddr, chosen->ai_addr, len);
  }
  freeaddrinfo(res);
  return bkRtn_SUCCESS;
}

// Only sun_path is written; sun_family is left to the caller.
BkRtn bkUtilSetAddrUn(const char* name, sockaddr_un* addr) {
  if (name == nullptr || addr == nullptr) {
    ULOG(L_MIN, LIBBK, "BkUtil", "Invalid NULL Input for bkUtilSetAddrUn()");
    return bkRtn_BADARG;
  }
  size_t len = strlen(name);
  // The name must leave room for its NUL. With a 108-byte sun_path, 107 characters is the longest
  // name accepted.
  if (len >= sizeof(addr->sun_path)) {
    ULOG(L_MIN, LIBBK, "BkUtil", "bkUtilSetAddrUn : path too long(%zu) max(%zu)", len,
         sizeof(addr->sun_path) - 1);
    return bkRtn_BADARG;
  }
  // The path is cleared first so that no bytes from an earlier, longer path remain after the new
  // NUL.
  memset(addr->sun_path, 0, sizeof(addr->sun_path));
  memcpy(addr->sun_path, name, len + 1);
  return bkRtn_SUCCESS;
}

namespace {
// Entry n keeps the top n bits of a byte. For example, entry 4 is 0xF0, which keeps the high
// nibble.
const unsigned char s_prefixMask[8] = {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};

// Family and port of the network address; clears its address bytes. Returns
// the number of address bytes of the family, 0 when it is not supported.
int prepareNetwork(BkAddr* addr, BkAddr* nwaddr) {
  nwaddr->mFamily = addr->mFamily;
  // The port of the network address is always 0.
  nwaddr->mSetPort(0);
  if (addr->mFamily == AF_INET) {
    nwaddr->mIn4.sin_addr.s_addr = 0;
    return 4;
  }
  if (addr->mFamily == AF_INET6) {
    memset(&nwaddr->mIn6.sin6_addr, 0, 16);
    return 16;
  }
  ULOG(L_MIN, APP, "BkUtil", "Not Support Family(%d)", addr->mFamily);
  return 0;
}
}  // namespace

// Copies the whole prefix bytes, masks the one partial byte, and leaves the rest zero from
// prepareNetwork.
Boolean bkUtilGetNetwork(BkAddr* addr, int preFixLen, BkAddr* nwaddr) {
  if (addr == nullptr || nwaddr == nullptr) return uFalse;
  int bytes = prepareNetwork(addr, nwaddr);
  if (bytes == 0) return uFalse;
  // The prefix may be 0 to 32 for IPv4 and 0 to 128 for IPv6. A prefix of 0 gives the all-zero
  // network.
  if (preFixLen < 0 || preFixLen > bytes * 8) {
    ULOG(L_MIN, APP, "BkUtil", "Invalid preFixLen(%d) for family(%d)", preFixLen, addr->mFamily);
    return uFalse;
  }
  const unsigned char* src = reinterpret_cast<const unsigned char*>(addr->mGetAddrBin());
  unsigned char* dst = reinterpret_cast<unsigned char*>(nwaddr->mGetAddrBin());
  int whole = preFixLen / 8;
  memcpy(dst, src, static_cast<size_t>(whole));
  // The partial byte exists only when the prefix is not a multiple of 8, so whole stays inside the
  // address.
  if (preFixLen % 8 != 0) dst[whole] = src[whole] & s_prefixMask[preFixLen % 8];
  return uTrue;
}

// A bytewise AND of addr with the netmask of the same family. The family of the netmask itself is
// not checked.
Boolean bkUtilGetNetwork(BkAddr* addr, BkAddr* netmask, BkAddr* nwaddr) {
  if (addr == nullptr || netmask == nullptr || nwaddr == nullptr) return uFalse;
  int bytes = prepareNetwork(addr, nwaddr);
  if (bytes == 0) return uFalse;
  // IPv4 is handled as one 32-bit AND; the byte order does not matter for a bitwise AND.
  if (bytes == 4) {
    nwaddr->mIn4.sin_addr.s_addr = addr->mIn4.sin_addr.s_addr & netmask->mIn4.sin_addr.s_addr;
  } else {
    const unsigned char* a = addr->mIn6.sin6_addr.s6_addr;
    const unsigned char* m = netmask->mIn6.sin6_addr.s6_addr;
    unsigned char* d = nwaddr->mIn6.sin6_addr.s6_addr;
    for (int i = 0; i < 16; ++i) d[i] = a[i] & m[i];
  }
  return uTrue;
}

// Parses the mask text into a zeroed BkAddr and then uses the mask-address overload.
Boolean bkUtilGetNetwork(BkAddr* addr, const char* netMaskStr, BkAddr* nwaddr) {
  if (addr == nullptr || nwaddr == nullptr) return uFalse;
  BkAddr mask;
  // When the text is null, or inet_pton cannot parse it, the mask stays all zero and the result is
  // the all-zero network of that family.
  memset(&mask, 0, sizeof(mask));
  if (netMaskStr != nullptr) {
    if (addr->mFamily == AF_INET)
      inet_pton(AF_INET, netMaskStr, &mask.mIn4.sin_addr);
    else if (addr->mFamily == AF_INET6)
      inet_pton(AF_INET6, netMaskStr, &mask.mIn6.sin6_addr);
  }
  // A family other than IPv4 or IPv6 is rejected inside the overload by prepareNetwork.
  return bkUtilGetNetwork(addr, &mask, nwaddr);
}

// Only the mode is validated. A null ip or buf skips the conversion, and the result of inet_ntop
// is not reported, so success means only that the mode was known.
BkRtn bkUtilInetNtop(BkIPvMode ipmode, const void* ip, char* buf, socklen_t buflen) {
  int af;
  if (ipmode == bkIPvModeV6)
    af = AF_INET6;
  else if (ipmode == bkIPvModeV4)
    af = AF_INET;
  else {
    ULOG(L_MAJ, APP, "BkUtil", "bkUtilInetNtop: ipmode fail");
    return bkRtn_BADVAL;
  }
  // On success inet_ntop writes the text to buf; a buffer shorter than the text is left to
  // inet_ntop to handle.
  if (ip != nullptr && buf != nullptr) inet_ntop(af, ip, buf, buflen);
  return bkRtn_SUCCESS;
}

// Formats IPv4 as dotted quad with the port after a slash, and IPv6 via inet_ntop. Any other
// family or a null addr gives an empty string.
char* bkUtilGetSockAddr(BkAddr* addr, Boolean isAll, char* obuff) {
  // Without obuff the text goes to one of these function-level statics. IPv4 and IPv6 texts use
  // separate buffers, so a call of the other family does not overwrite the first.
  static char s_v4Buf[40];
  static char s_v6Buf[BK_UTIL_SOCKADDR_STR_MAX];
  static char s_v6AddrBuf[INET6_ADDRSTRLEN];
  if (addr != nullptr && addr->mFamily == AF_INET) {
    char* out = obuff != nullptr ? obuff : s_v4Buf;
    // The size of a caller's obuff is assumed to be BK_UTIL_SOCKADDR_STR_MAX; the IPv4 static is
    // only 40 bytes.
    size_t size = obuff != nullptr ? BK_UTIL_SOCKADDR_STR_MAX : sizeof(s_v4Buf);
    // The address bytes are read in memory order, so dotted-quad order is independent of host byte
    // order.
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&addr->mIn4.sin_addr);
    int port = ntohs(addr->mIn4.sin_port);
    if (isAll)
      snprintf(out, size, "%d:(%0x)%d.%d.%d.%d/%d", addr->mFamily,
               ntohl(addr->mIn4.sin_addr.s_addr), b[0], b[1], b[2], b[3], port);
    else
      snprintf(out, size, "%d.%d.%d.%d/%d", b[0], b[1], b[2], b[3], port);
    return out;
  }
  // The IPv6 static serves both the IPv6 text and the empty result for an unknown family.
  char* out = obuff != nullptr ? obuff : s_v6Buf;
  size_t size = BK_UTIL_SOCKADDR_STR_MAX;
  if (addr == nullptr || addr->mFamily != AF_INET6) {
    out[0] = '\0';
    return out;
  }
  // The inet_ntop text always goes through this shared static, even when the caller passes obuff.
  s_v6AddrBuf[0] = '\0';
  inet_ntop(AF_INET6, &addr->mIn6.sin6_addr, s_v6AddrBuf, sizeof(s_v6AddrBuf));
  int port = ntohs(addr->mIn6.sin6_port);
  if (isAll) {
    // The 16 address bytes are also printed as four 32-bit words in host order, after the
    // inet_ntop form.
    const uint32_t* w = reinterpret_cast<const uint32_t*>(&addr->mIn6.sin6_addr);
    snprintf(out, size, "INET6:%d/Flw:0x%x/%s(%08x.%08x.%08x.%08x)/P:%d/Scp:%d", addr->mFamily,
             addr->mIn6.sin6_flowinfo, s_v6AddrBuf, ntohl(w[0]), ntohl(w[1]), ntohl(w[2]),
             ntohl(w[3]), port, static_cast<int>(addr->mIn6.sin6_scope_id));
  } else if (port != 0) {
    snprintf(out, size, "%s/%d", s_v6AddrBuf, port);
  } else {
    snprintf(out, size, "%s", s_v6AddrBuf);
  }
  return out;
}

// Prints sun_path, with the family in front when isAll is set. A null addr gives an empty string.
char* bkUtilGetSockAddrUn(sockaddr_un* addr, Boolean isAll, char* obuff) {
  static char s_unBuf[BK_UTIL_SOCKADDR_UN_STR_MAX];
  // The static buffer is shared by all calls without obuff, and a caller's obuff must be
  // BK_UTIL_SOCKADDR_UN_STR_MAX bytes.
  char* out = obuff != nullptr ? obuff : s_unBuf;
  size_t size = BK_UTIL_SOCKADDR_UN_STR_MAX;
  if (addr == nullptr) {
    out[0] = '\0';
    return out;
  }
  // sun_path need not be terminated when the name fills it.
  int pathLen = static_cast<int>(strnlen(addr->sun_path, sizeof(addr->sun_path)));
  if (isAll)
    snprintf(out, size, "%d:%.*s", addr->sun_family, pathLen, addr->sun_path);
  else
    snprintf(out, size, "%.*s", pathLen, addr->sun_path);
  return out;
}

// ---------------------------------------------------------------------------
// Multicast

namespace {
// 4 for IPv4, 6 for IPv6, 0 (logged) for any other family of the interface.
int mcFamily(BkAddr* ifaddr) {
  // AF_UNSPEC is rejected by name. Families other than IPv4 and IPv6 are rejected after the two
  // checks below.
  if (ifaddr == nullptr || ifaddr->mGetFamily() == AF_UNSPEC) {
    ULOG(L_MAJ, APP, "BkUtil", "not support family(AF_UNSPEC)");
    return 0;
  }
  if (ifaddr->mIsIPv4()) return 4;
  if (ifaddr->mIsIPv6()) return 6;
  ULOG(L_MAJ, APP, "BkUtil", "unknown family(%d)", ifaddr->mGetFamily());
  return 0;
}

// A join or drop for either family. The interface comes from ifaddr: its IPv4 address, or its IPv6
// scope id.
int mcMembership(int fd, BkAddr* mcaddr, BkAddr* ifaddr, bool join) {
  int fam = mcFamily(ifaddr);
  // The family of mcaddr is not checked; the family of ifaddr decides which view of mcaddr is
  // read.
  if (fam == 0 || mcaddr == nullptr) return -1;
  if (fam == 4) {
    ip_mreq mreq;
    memset(&mreq, 0, sizeof(mreq));
    // For IPv4 the interface is chosen by its address. INADDR_ANY lets the kernel choose.
    mreq.imr_multiaddr = mcaddr->mIn4.sin_addr;
    mreq.imr_interface = ifaddr->mIn4.sin_addr;
    return setsockopt(fd, IPPROTO_IP, join ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP, &mreq,
                      sizeof(mreq));
  }
  ipv6_mreq mreq6;
  memset(&mreq6, 0, sizeof(mreq6));
  memcpy(&mreq6.ipv6mr_multiaddr, &mcaddr->mIn6.sin6_addr, 16);
  // For IPv6 the interface is chosen by its index. ifaddr therefore needs a scope id, such as the
  // one bkUtilSetAddrFromHostName sets; a scope of 0 lets the kernel choose.
  mreq6.ipv6mr_interface = ifaddr->mIn6.sin6_scope_id;
  if (join) ULOG(L_MIN, APP, "BkUtil", "interface:%d", static_cast<int>(mreq6.ipv6mr_interface));
  return setsockopt(fd, IPPROTO_IPV6, join ? IPV6_JOIN_GROUP : IPV6_LEAVE_GROUP, &mreq6,
                    sizeof(mreq6));
}
}  // namespace

// Chooses the outgoing interface for multicast sends on fd, using the same rules as mcMembership:
// an IPv4 address, or an IPv6 scope id.
int bkUtilMcIf(int fd, BkAddr* ifaddr) {
  int fam = mcFamily(ifaddr);
  if (fam == 0) return -1;
  if (fam == 4) {
    in_addr a = ifaddr->mIn4.sin_addr;
    return setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &a, sizeof(a));
  }
  unsigned int idx = ifaddr->mIn6.sin6_scope_id;
  return setsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_IF, &idx, sizeof(idx));
}

// Joins mcaddr on the interface that ifaddr selects.
int bkUtilMcJoin(int fd, BkAddr* mcaddr, BkAddr* ifaddr) {
  return mcMembership(fd, mcaddr, ifaddr, true);
}

// Leaves the group joined through the same pair of addresses.
int bkUtilMcDrop(int fd, BkAddr* mcaddr, BkAddr* ifaddr) {
  return mcMembership(fd, mcaddr, ifaddr, false);
}

// ---------------------------------------------------------------------------
// Texts and diagnostics

char* bkUtilGetHexDump(const void* buf, xui32 len, Boolean dispLen) {
  // The dispLen flag is passed through unchanged.
  return genUtilGetHexDump(static_cast<const unsigned char*>(buf), len, dispLen);
}

namespace {
// Null outputs are skipped. The sizes 28 and 20 are the buffer sizes documented for callers, NUL
// included.
void copyVer(char* rel, char* ver, char* tim) {
  if (rel != nullptr) snprintf(rel, 28, "%s", "this release is for testing");
  if (ver != nullptr) snprintf(ver, 28, "%s", "this version is for testing");
  if (tim != nullptr) snprintf(tim, 20, "%s", "Apr  9 202117:09:34");
}
}  // namespace

// Both entry points return the same texts.
void libBkVer(char* rel, char* ver, char* tim) { copyVer(rel, ver, tim); }

void libBk_LDVer(char* rel, char* ver, char* tim) { copyVer(rel, ver, tim); }

namespace {
// Only the low 32 bits of the program break are kept, to match the %x format of the log lines.
unsigned currentBreak() {
  return static_cast<unsigned>(reinterpret_cast<uintptr_t>(sbrk(0)));
}

// Runs pmap through the shell and blocks until it finishes; its output goes to the process's
// standard output.
void runPmap(int pid) {
  char cmd[64];
  // The longest possible int pid keeps the command well under 64 bytes.
  snprintf(cmd, sizeof(cmd), "pmap -x %d |grep anon", pid);
  int rc = system(cmd);
  (void)rc;  // the output goes to standard output; nothing depends on it
}
}  // namespace

// The break is logged before and after pmap, which brackets the external report for comparison.
void bkChkMemoryPrint(const char* fstr, int ln) {
  if (fstr == nullptr) fstr = "";
  ULOG(L_DEB0, APP, "BkUtil", "\n\n\nFILE(%s) LN(%d) sbrk(0) vale is 0x%x\n", fstr, ln,
       currentBreak());
  // Reports on the calling process.
  runPmap(static_cast<int>(getpid()));
  ULOG(L_DEB0, APP, "BkUtil", "FILE(%s) LN(%d) sbrk(0) vale is 0x%x\n\n\n", fstr, ln,
       currentBreak());
}

// The same report as bkChkMemoryPrint, for any pid, tagged with a block name.
void bkChkMemoryPrint_blk(const char* blk, int pid) {
  if (blk == nullptr) blk = "";
  ULOG(L_DEB0, APP, "BkUtil", "\n\n\n blk(%s) pid(%d) sbrk(0) vale is 0x%x\n", blk, pid,
       currentBreak());
  runPmap(pid);
  ULOG(L_DEB0, APP, "BkUtil", "blk(%s) pid(%d) sbrk(0) vale is 0x%x\n\n\n", blk, pid,
       currentBreak());
}

// ---------------------------------------------------------------------------
// Duration checker

BkUtilDurBase BkUtilDur::sDurArray[BkUtilDur::sDurNum];

// Logs the slot and then clears only mDiffTime; mSumTime and mCount keep growing.
void BkUtilDurBase::mPrint(const char* name) {
  ULOG(L_CRIT, APP, "BkUtil", "===== [%-20s](cnt:%06d) : diffTime(%03d.%06d) sumTime[%03d.%06d]",
       name != nullptr ? name : "", static_cast<int>(mCount), static_cast<int>(mDiffTime.tv_sec),
       static_cast<int>(mDiffTime.tv_usec), static_cast<int>(mSumTime.tv_sec),
       static_cast<int>(mSumTime.tv_usec));
  // Resetting the diff makes each report cover the interval since the previous one.
  mDiffTime.tv_sec = 0;
  mDiffTime.tv_usec = 0;
}

// Records the start time; sGetDiff of the same id must follow for the interval to be counted.
void BkUtilDur::sSet(int id) {
  if (id < 0 || id >= sDurNum) return;
  gettimeofday(&sDurArray[id].mBTime, nullptr);
}

// Adds the time since sSet to both totals. Calling it twice without a new sSet counts the same
// interval twice.
void BkUtilDur::sGetDiff(int id) {
  if (id < 0 || id >= sDurNum) return;
  timeval now;
  gettimeofday(&now, nullptr);
  // Normalised by operator-, so the microseconds stay within 0 to 999999 before the additions.
  timeval d = now - sDurArray[id].mBTime;
  sDurArray[id].mDiffTime += d;
  sDurArray[id].mSumTime += d;
}

// The report comes before the increment, so the very first check always reports. With cntNum 100,
// reports fall on counts 0, 100, 200 and so on.
void BkUtilDur::sDoCheck(int id, xui32 cntNum, const char* name) {
  if (id < 0 || id >= sDurNum) return;
  // A cntNum of 0 would divide by zero, so it is treated as 1, which reports every check.
  if (cntNum == 0) cntNum = 1;
  BkUtilDurBase& slot = sDurArray[id];
  if (slot.mCount % cntNum == 0) slot.mPrint(name);
  ++slot.mCount;
}
