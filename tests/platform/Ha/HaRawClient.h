// A client of an HA manager over a plain socket, for tests of the manager
// stand-in: the 724-byte TPKT packets of the HA link, written and read by
// hand (REGISTER as a host's process or monitor, the manager's own
// commands), and the events that come back.
#pragma once

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "HaType.h"

namespace hatest {

class RawClient {
 public:
  // Connects to the manager's port where the HA library's clients look for
  // it: localhost6 where the name resolves, else localhost.
  explicit RawClient(unsigned short port) {
    for (int family : {AF_INET6, AF_INET}) {
      addrinfo hints = {}, *res = nullptr;
      hints.ai_family = family;
      hints.ai_socktype = SOCK_STREAM;
      if (getaddrinfo(family == AF_INET6 ? "localhost6" : "localhost", nullptr, &hints, &res) != 0) continue;
      reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_port = htons(port);  // same offset in both families
      mFd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (mFd >= 0 && connect(mFd, res->ai_addr, res->ai_addrlen) != 0) {
        close(mFd);
        mFd = -1;
      }
      freeaddrinfo(res);
      break;
    }
  }
  ~RawClient() {
    if (mFd >= 0) close(mFd);
  }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;
  bool ok() const { return mFd >= 0; }

  // One packet: message id (an HaMsgID or a command of the manager) with
  // the process id and the monitor flag of a REGISTER.
  bool send(xi32 id, xHostID host, xBlockID block, xInstID inst = 0, Boolean monitor = uFalse) {
    HaMsg m;
    memset(&m, 0, sizeof(m));
    m.mMsgID = static_cast<HaMsgID>(id);
    m.u.mReg.mID.ipcid_s.mHostID = host;
    m.u.mReg.mID.ipcid_s.mBlkID = block;
    m.u.mReg.mID.ipcid_s.mInstID = inst;
    m.u.mReg.mMonitor = monitor;
    char pkt[HA_PKT_LEN] = {3, 0, static_cast<char>(HA_PKT_LEN >> 8), static_cast<char>(HA_PKT_LEN & 0xFF)};
    memcpy(pkt + 4, &m, sizeof(m));
    return mFd >= 0 && write(mFd, pkt, sizeof(pkt)) == static_cast<ssize_t>(sizeof(pkt));
  }

  // The next NOTIFY's event; false when no whole NOTIFY came within 10 s.
  bool next(HaEvent* ev) {
    char pkt[HA_PKT_LEN];
    size_t have = 0;
    while (mFd >= 0 && have < sizeof(pkt)) {
      pollfd p = {mFd, POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) return false;
      const ssize_t n = read(mFd, pkt + have, sizeof(pkt) - have);
      if (n <= 0) return false;
      have += static_cast<size_t>(n);
    }
    if (have != sizeof(pkt)) return false;
    HaMsg m;
    memcpy(&m, pkt + 4, sizeof(m));
    if (m.mMsgID != haMsgID_NOTIFY) return false;
    *ev = m.u.mNotify;
    return true;
  }

 private:
  int mFd = -1;
};

}  // namespace hatest
