// Base types of the event and timer library: the result code BkRtn, the IP
// version choice BkIPvMode and the socket address value BkAddr.
#ifndef BKTYPE_H
#define BKTYPE_H

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>

#include "UType.h"

// Result of the event, timer and socket functions; bkUtilRtn2Str gives the text.
enum BkRtn {
  bkRtn_SUCCESS = 0,
  bkRtn_BADARG = 1,
  bkRtn_BADVAL = 2,
  bkRtn_RLIMIT = 3,
  bkRtn_BADSTATE = 4,
  bkRtn_ESYSTEM = 5,
  bkRtn_NOAPP = 6,
  bkRtn_NOTALLOC = 7
};

// IP version a caller asks for when it resolves a name or opens a socket.
enum BkIPvMode {
  bkIPvModeAll = 0,  // either version (resolution tries IPv6 first)
  bkIPvModeV6 = 1,
  bkIPvModeV4 = 2,
  bkIPvModeMax = 3   // bound of the enumeration, never a valid mode
};

// One IPv4 or IPv6 socket address with its port, held in the platform's own
// layout so that it goes unchanged to bind/connect/sendto. A plain value: it
// owns nothing, is copied by assignment and looks only at the family to tell
// what the rest of the storage means.
class BkAddr {
 public:
  union {
    sa_family_t mFamily;
    sockaddr_in mIn4;
    sockaddr_in6 mIn6;
  };

  Boolean mIsIPv4();
  Boolean mIsIPv6();
  Boolean mIsNullAddr();
  Boolean mIsMulticastAddr();
  BkIPvMode mGetIPvMode();
  xui32 mGetFamily();
  // Raw address bytes in network order: the 4-byte IPv4 address for AF_INET,
  // the 16-byte IPv6 address field for every other family.
  xui32* mGetAddrBin();
  // Printable address into addrStr (at most addrStrBufSize bytes with the NUL),
  // or into a static 512-byte buffer when addrStr is null; returns the buffer.
  char* mGetAddrStr(char* addrStr, unsigned addrStrBufSize);
  unsigned short mGetPort();
  void mSetNullAddr();
  BkRtn mSetAddr(BkIPvMode ipmode, const char* hName, unsigned short port);
  void mSetPort(unsigned short port);
  void mDisplay();
};

static_assert(sizeof(BkAddr) == 28, "BkAddr is the 28-byte sockaddr_in6 image");
static_assert(offsetof(sockaddr_in, sin_port) == 2 && offsetof(sockaddr_in6, sin6_port) == 2,
              "the port sits at the same place in both views");

#endif  // BKTYPE_H
