// Helpers of the back-end tests: worlds of each type that are released with
// the test, socket pairs, one non-blocking pass of any back end, and the
// kernel's own view of an epoll set.
#ifndef BKPOLLTESTUTIL_H
#define BKPOLLTESTUTIL_H

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BkPoll.h"
#include "BkWorld.h"

// A world of the given type; deleted (and removed as the process world) by
// the holder.
class BkTestOwnedWorld {
 public:
  explicit BkTestOwnedWorld(BkWorldType type, const std::function<void(BkWorldOpt&)>& tweak = nullptr) {
    BkWorldOpt opt;
    bkWorldOptSetDefault(type, &opt);
    opt.mIsUseSignalHandler = uFalse;
    if (tweak) tweak(opt);
    static char arg0[] = "/bin/bk_poll_test";
    static char* argv[] = {arg0, nullptr};
    mRtn = bkWorldInit(type, 1, argv, opt, &mW);
  }
  ~BkTestOwnedWorld() { delete mW; }
  BkTestOwnedWorld(const BkTestOwnedWorld&) = delete;
  BkTestOwnedWorld& operator=(const BkTestOwnedWorld&) = delete;
  BkWorld* operator->() const { return mW; }
  BkWorld* get() const { return mW; }
  BkRtn mRtn = bkRtn_BADVAL;

 private:
  BkWorld* mW = nullptr;
};

// A connected pair of non-blocking Unix stream sockets.
struct BkTestSockPair {
  int a = -1, b = -1;
  BkTestSockPair() {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, sv) == 0) {
      a = sv[0];
      b = sv[1];
    }
  }
  ~BkTestSockPair() {
    if (a >= 0) close(a);
    if (b >= 0) close(b);
  }
  BkTestSockPair(const BkTestSockPair&) = delete;
  BkTestSockPair& operator=(const BkTestSockPair&) = delete;
  // Makes `a` readable.
  void poke() const {
    char c = 'x';
    (void)!write(b, &c, 1);
  }
};

inline void bkTestDrain(int fd) {
  char buf[256];
  while (read(fd, buf, sizeof(buf)) > 0) {
  }
}

// One pass of the world's back end without blocking: timers, then what is
// ready now. The number of descriptor callbacks.
inline unsigned bkTestBackendPass(BkWorld* w) {
  if (w->sSensorDevPoll != nullptr) {
    timeval zero = {0, 0};
    int n = w->sSensorDevPoll->mWaitForEvents(&zero);
    if (n < 0) {
      w->sDevPollError();
      return 0;
    }
    int c = w->sSensorDevPoll->mDispatchSensors(n);
    return c > 0 ? static_cast<unsigned>(c) : 0u;
  }
  if (w->sSensorPoll != nullptr) {
    std::vector<pollfd> req(w->sSensorPoll->mPollIdx + 1);
    unsigned nfds = 0;
    int tout = -1;
    w->sMakePollRequest(req.data(), &nfds, &tout);
    int n = poll(req.data(), nfds, 0);
    if (n < 0) {
      w->sPollError();
      return 0;
    }
    return w->sDispatchPoll(req.data(), n);
  }
  return 0;
}

// The events the kernel holds for fd in the epoll set epfd, or -1.
inline long long bkTestEpollInterest(int epfd, int fd) {
  char path[64];
  snprintf(path, sizeof(path), "/proc/self/fdinfo/%d", epfd);
  FILE* f = fopen(path, "r");
  if (f == nullptr) return -1;
  char line[512];
  long long found = -1;
  while (fgets(line, sizeof(line), f) != nullptr) {
    int tfd = -1;
    unsigned events = 0;
    if (sscanf(line, "tfd: %d events: %x", &tfd, &events) == 2 && tfd == fd) {
      found = events;
      break;
    }
  }
  fclose(f);
  return found;
}

// The interest of fd as the back end asked for it: 1, 4, 5 or 0, plus the
// edge-trigger bit for epoll; -1 when the descriptor is not watched.
inline long long bkTestInterest(BkWorld* w, int fd) {
  if (w->sSensorDevPoll != nullptr) {
    long long ev = bkTestEpollInterest(w->sSensorDevPoll->mFd, fd);
    return ev < 0 ? -1 : (ev & 0x80000005LL);
  }
  if (w->sSensorPoll != nullptr) {
    int pos = w->sSensorPoll->mFindEntry(fd);
    return pos < 0 ? -1 : static_cast<long long>(w->sSensorPoll->mPollFds[pos].events);
  }
  return -1;
}

// A free descriptor number at or above `from` holding a duplicate of fd, or -1.
inline int bkTestDupAt(int fd, int from) {
  for (int n = from; n < from + 64; ++n) {
    if (fcntl(n, F_GETFD) == -1 && errno == EBADF) return dup2(fd, n) == n ? n : -1;
  }
  return -1;
}

#endif  // BKPOLLTESTUTIL_H
