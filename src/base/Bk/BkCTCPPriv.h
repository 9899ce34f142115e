// Helpers shared by the sources of the TCP connection engine (not part of
// its interface).
#ifndef BKCTCPPRIV_H
#define BKCTCPPRIV_H

#include <cstring>

#include "BkCTCP.h"
#include "BkUtil.h"

namespace bkctcp {

// Operation traces: "%s] start" on entry and "%s] end" on completion.
#define BKCTCP_START(src, name) ULOG(L_DEB1, LIBBK, src, "%s] start", name)
#define BKCTCP_END(src, name) ULOG(L_DEB1, LIBBK, src, "%s] end", name)

// Text of an IP mode as the engine's lines print it.
inline const char* ipModeStr(int mode) {
  switch (mode) {
    case bkIPvModeV6:
      return "MODE_V6";
    case bkIPvModeV4:
      return "MODE_V4";
    case bkIPvModeAll:
      return "MODE_ALL";
    default:
      return "MODE_UNKNOWN";
  }
}

inline const char* connTypeStr(BkCTCPConnType t) { return t == bkCTCPConnTypeTCP ? "TCP" : "UnTCP"; }

// Short address text of a TCP address or Unix-domain path into room (which
// holds at least BK_UTIL_SOCKADDR_STR_MAX bytes).
inline char* addrText(BkCTCPConnType t, BkCTCPAddr* a, char* room) {
  if (t == bkCTCPConnTypeTCP) return bkUtilGetSockAddr(&a->mBkAddr, uFalse, room);
  return bkUtilGetSockAddrUn(&a->mUnAddr, uFalse, room);
}
constexpr int ADDR_ROOM = BK_UTIL_SOCKADDR_STR_MAX;

// Copies a name into a 48-byte field (callers checked its length).
inline void setName(char* field, const char* name) {
  memset(field, 0, BK_CTCP_NAME_LEN);
  if (name == nullptr) return;
  size_t n = strlen(name);
  if (n > BK_CTCP_NAME_MAX) n = BK_CTCP_NAME_MAX;
  memcpy(field, name, n);
}

inline bool nameTooLong(const char* name) {
  return name != nullptr && strlen(name) > BK_CTCP_NAME_MAX;
}

// Length of a socket address of the family for bind/connect.
inline socklen_t inetLen(const BkAddr* a) {
  return a->mFamily == AF_INET ? static_cast<socklen_t>(sizeof(sockaddr_in))
                               : static_cast<socklen_t>(sizeof(sockaddr_in6));
}

inline BkIPvMode modeOfFamily(int family) {
  if (family == AF_INET6) return bkIPvModeV6;
  if (family == AF_INET) return bkIPvModeV4;
  return bkIPvModeAll;
}

// uTrue while the connection still holds the slot it had when `key` was read:
// a callback may have closed it and a later request taken the slot again.
inline bool stillOpen(BkCTCPConn* conn, BkCTCPMagicKey key) {
  return conn->mEntity != nullptr && conn->mMagicKey == key && conn->mMsg != nullptr;
}

}  // namespace bkctcp

#endif  // BKCTCPPRIV_H
