// A datagram to the network log collector's socket, read with the
// collector's receive operation: the bytes leave a sender socket on
// 127.0.0.1 and uLogNetReadMsg takes them into a buffer of exactly the
// size the input's first byte picks (modulo 5: the datagram's length, one
// byte less, one more, the 80-byte prefix field, the largest datagram);
// the rest is the datagram. The receive must give exactly the bytes that
// fit, never more than the buffer, and record the sender as the collector
// address (restored after each input, as a collector in another process
// would keep the writer's).
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "FuzzTargets.h"
#include "ULog.h"
#include "ULogNet.h"

namespace {

constexpr size_t kDgramMax = 65507;  // the largest IPv4 datagram
constexpr size_t kPrefix = 80;

void sFail(const char* what) {
  fprintf(stderr, "ulog_net: %s\n", what);
  abort();
}

struct Collector {
  int mServer = -1;
  int mSender = -1;
  sockaddr_in mTo;
  sockaddr_in mFrom;

  Collector() {
    const sockaddr_in keep = m_serverUdpAddr;
    mServer = uLogNetEstablishUdpServer(0);
    m_serverUdpAddr = keep;
    if (mServer < 0) sFail("no collector socket");
    socklen_t len = sizeof(mTo);
    if (getsockname(mServer, reinterpret_cast<sockaddr*>(&mTo), &len) != 0) sFail("no collector port");
    mTo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    mSender = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    memset(&mFrom, 0, sizeof(mFrom));
    mFrom.sin_family = AF_INET;
    mFrom.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    len = sizeof(mFrom);
    if (mSender < 0 || bind(mSender, reinterpret_cast<sockaddr*>(&mFrom), sizeof(mFrom)) != 0 ||
        getsockname(mSender, reinterpret_cast<sockaddr*>(&mFrom), &len) != 0)
      sFail("no sender socket");
  }
};

}  // namespace

int fuzzOne_ulog_net(const uint8_t* data, size_t size) {
  if (size < 1 || size - 1 > kDgramMax) return 0;
  static Collector* sC = new Collector();
  const uint8_t pick = data[0] % 5;
  const uint8_t* dgram = data + 1;
  const size_t len = size - 1;
  size_t room = len;
  switch (pick) {
    case 1: room = len > 0 ? len - 1 : 0; break;
    case 2: room = len + 1; break;
    case 3: room = kPrefix; break;
    case 4: room = kDgramMax; break;
    default: break;
  }
  if (sendto(sC->mSender, dgram, len, 0, reinterpret_cast<const sockaddr*>(&sC->mTo), sizeof(sC->mTo)) !=
      static_cast<ssize_t>(len))
    sFail("the datagram was not sent");
  pollfd p{sC->mServer, POLLIN, 0};
  if (poll(&p, 1, 2000) != 1) sFail("the datagram did not arrive");
  // The collector's buffer, exactly `room` bytes: a write past it is reported.
  std::unique_ptr<char[]> buf(new char[room > 0 ? room : 1]);
  const sockaddr_in keep = m_serverUdpAddr;
  const xui32 lev = g_logLev;
  g_logLev = 0xFFFFFF00u;  // every level, no destination
  const int n = uLogNetReadMsg(sC->mServer, buf.get(), static_cast<int>(room));
  g_logLev = lev;
  const sockaddr_in from = m_serverUdpAddr;
  m_serverUdpAddr = keep;
  const size_t want = len < room ? len : room;
  if (n < 0 || static_cast<size_t>(n) != want) sFail("the receive did not give the bytes that fit");
  if (want > 0 && memcmp(buf.get(), dgram, want) != 0) sFail("the received bytes differ from the datagram's");
  if (from.sin_family != AF_INET || from.sin_port != sC->mFrom.sin_port ||
      from.sin_addr.s_addr != sC->mFrom.sin_addr.s_addr)
    sFail("the sender was not recorded");
  return 0;
}
