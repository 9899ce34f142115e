// One datagram to the UDP endpoint of a SIP stack that runs its own
// sockets: the bytes leave a peer socket on 127.0.0.1, the endpoint's read
// handler takes them (as the world runs it on readiness) and the stack
// reads them as its transport does: decoding with the datagram's
// Content-Length rule, the Via check, the source recorded in the top Via,
// the transaction layer with every request check on, and the application
// answering each request through the same endpoint. Datagrams the stack
// sends to itself are read in the same input; after it every transaction
// is ended by force and no message may remain.
//
// Where the stack may send follows the received Via (maddr, rport,
// sent-by): the process gets a network of its own (only its loopback) when
// the system allows one; otherwise the endpoint's socket is connected to
// the peer and shut for writing, so that no answer ever leaves it.
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BkUDP.h"
#include "FuzzSipStack.h"
#include "FuzzTargets.h"
#include "FuzzWorld.h"
#include "SipMsgApi.h"
#include "SipTpEntity.h"

namespace {

constexpr uint8_t kCluster = 2;
constexpr size_t kDgramMax = 65507;  // the largest IPv4 datagram
constexpr int kOwnRounds = 64;       // datagrams the stack sent itself, per input

void sDecodeFail(SipEntity*, SipTpId, SipTpInfo, char*, xui32) {}

// A network namespace with its loopback up, or false when the system
// refuses one.
bool sOwnNetwork() {
  if (unshare(CLONE_NEWNET) != 0) return false;
  int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq r;
  memset(&r, 0, sizeof(r));
  strcpy(r.ifr_name, "lo");
  bool up = s >= 0 && ioctl(s, SIOCGIFFLAGS, &r) == 0;
  if (up) {
    r.ifr_flags = static_cast<short>(r.ifr_flags | IFF_UP);
    up = ioctl(s, SIOCSIFFLAGS, &r) == 0;
  }
  if (s >= 0) close(s);
  fuzzSipMust(up, "loopback of the target's own network");
  return true;
}

sockaddr_in sLoop(xui16 port) {
  sockaddr_in a;
  memset(&a, 0, sizeof(a));
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// A UDP socket on 127.0.0.1 and its port.
int sBound(xui16* port) {
  int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in a = sLoop(0);
  socklen_t len = sizeof(a);
  fuzzSipMust(s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
                  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0,
              "a loopback UDP socket");
  *port = ntohs(a.sin_port);
  return s;
}

struct Endpoint {
  SipEntity* mEntity = nullptr;
  BkUDP* mUdp = nullptr;
  int mPeer = -1;
  sockaddr_in mTo;

  Endpoint() {
    const bool own = sOwnNetwork();
    mEntity = fuzzSipStack(kCluster);
    fuzzSipMust(sipTpRegCbForDF(mEntity, sDecodeFail) == sipRtn_OK, "sipTpRegCbForDF");
    xui16 port = 0;
    close(sBound(&port));  // a free port for the endpoint
    SipTpInfo info;
    memset(&info, 0, sizeof(info));
    info.mProtocol = sipProtocol_udp;
    info.mLocalAddr.mHost.mType = sipHostType_IPv4;
    strcpy(info.mLocalAddr.mHost.mValue, "127.0.0.1");
    info.mLocalAddr.mPort = port;
    info.mClusterId = kCluster;
    SipTpId id = 0;
    fuzzSipMust(sipMakeTp(mEntity, info, &id, uTrue) == sipRtn_OK, "sipMakeTp");
    SipTp* tp = mEntity->mTpEntity->mFindTp(id);
    fuzzSipMust(tp != nullptr && tp->u.mUDPConn != nullptr, "the UDP endpoint");
    mUdp = tp->u.mUDPConn;
    xui16 peerPort = 0;
    mPeer = sBound(&peerPort);
    mTo = sLoop(port);
    if (!own) {
      const sockaddr_in peer = sLoop(peerPort);
      fuzzSipMust(connect(mUdp->mFd, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)) == 0 &&
                      shutdown(mUdp->mFd, SHUT_WR) == 0,
                  "the endpoint shut for sending");
    }
  }

  bool mReadable(int waitMs) const {
    pollfd p{mUdp->mFd, POLLIN, 0};
    return poll(&p, 1, waitMs) == 1 && (p.revents & POLLIN) != 0;
  }
};

void sSwallow(int fd) {
  char buf[2048];
  while (recv(fd, buf, sizeof(buf), MSG_DONTWAIT) >= 0) {
  }
}

}  // namespace

int fuzzOne_udp_dgram(const uint8_t* data, size_t size) {
  if (size > kDgramMax) return 0;
  static Endpoint* sEp = new Endpoint();
  Endpoint& ep = *sEp;
  const xui32 before = fuzzSipHeld();
  const ssize_t sent = sendto(ep.mPeer, data, size, 0, reinterpret_cast<const sockaddr*>(&ep.mTo), sizeof(ep.mTo));
  fuzzSipMust(sent == static_cast<ssize_t>(size), "the datagram to the endpoint");
  fuzzSipMust(ep.mReadable(2000), "the datagram's arrival");
  bkUDPHandleFn(fuzzWorld(), ep.mUdp->mSensorRdFd);
  // What the stack sent to its own endpoint arrives as the world would
  // hand it over next; a loop of them is cut after kOwnRounds.
  for (int i = 0; i < kOwnRounds && ep.mReadable(0); ++i) bkUDPHandleFn(fuzzWorld(), ep.mUdp->mSensorRdFd);
  sSwallow(ep.mUdp->mFd);
  sSwallow(ep.mPeer);
  fuzzSipEndInput(ep.mEntity, kCluster, before, "udp_dgram");
  return 0;
}
