// Test helpers of the socket transports: driving the world until something
// happened, free ports, raw peer sockets that close themselves, temporary
// directories for Unix-domain paths, and a recorder of the engine's frames
// and events.
#ifndef BKCTCPTESTUTIL_H
#define BKCTCPTESTUTIL_H

#include <arpa/inet.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "BkCTCP.h"
#include "BkTestWorld.h"

namespace bkt {

using Clock = std::chrono::steady_clock;

inline long long msSince(Clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

// One pass of the world, waiting at most maxWaitMs for something to happen.
inline void pass(BkWorld* w, int maxWaitMs) {
  fd_set rd, wr, ex;
  FD_ZERO(&rd);
  FD_ZERO(&wr);
  FD_ZERO(&ex);
  timeval tout = {1000000, 999999};
  w->sMakeSelectRequest(&rd, &wr, &ex, &tout, uTrue);
  long long toutUs = static_cast<long long>(tout.tv_sec) * 1000000 + tout.tv_usec;
  if (toutUs > maxWaitMs * 1000LL) toutUs = maxWaitMs * 1000LL;
  timeval t = {static_cast<time_t>(toutUs / 1000000), static_cast<suseconds_t>(toutUs % 1000000)};
  int rcv = select(w->sSelectNfds(), &rd, &wr, &ex, &t);
  if (rcv < 0) {
    if (errno != EINTR) w->sSelectError(&rd, &wr, &ex);
    return;
  }
  w->sDispatchSensors(&rd, &wr, &ex, &tout, rcv);
}

// Runs the world until pred() holds; false when timeoutMs passed first.
inline bool runUntil(BkWorld* w, const std::function<bool()>& pred, int timeoutMs) {
  auto t0 = Clock::now();
  while (!pred()) {
    if (msSince(t0) > timeoutMs) return false;
    pass(w, 5);
  }
  return true;
}

inline void runFor(BkWorld* w, int ms) {
  auto t0 = Clock::now();
  while (msSince(t0) < ms) pass(w, 5);
}

// ---------------------------------------------------------------------------
// Raw sockets

struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd = o.fd;
      o.fd = -1;
    }
    return *this;
  }
  void reset(int f = -1) {
    if (fd >= 0) close(fd);
    fd = f;
  }
  int release() {
    int f = fd;
    fd = -1;
    return f;
  }
  bool ok() const { return fd >= 0; }
};

inline bool hasIPv6Loopback() {
  Fd s(socket(AF_INET6, SOCK_STREAM, 0));
  if (!s.ok()) return false;
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_loopback;
  return bind(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
}

inline void fillLoopback(int family, unsigned short port, sockaddr_storage* ss, socklen_t* len) {
  memset(ss, 0, sizeof(*ss));
  if (family == AF_INET) {
    auto* a = reinterpret_cast<sockaddr_in*>(ss);
    a->sin_family = AF_INET;
    a->sin_port = htons(port);
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    *len = sizeof(sockaddr_in);
  } else {
    auto* a = reinterpret_cast<sockaddr_in6*>(ss);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(port);
    a->sin6_addr = in6addr_loopback;
    *len = sizeof(sockaddr_in6);
  }
}

inline unsigned short portOf(int fd) {
  sockaddr_storage ss{};
  socklen_t len = sizeof(ss);
  getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
  if (ss.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  return ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
}

// The blocks of test ports this process holds (see freePort). A block is
// held by binding a Unix-domain socket of the abstract namespace named after
// it: the kernel refuses the name to every other process while the socket
// is open and releases it when the holder ends, however it ends, so nothing
// is left behind and a crashed test frees its blocks.
class PortBlocks {
 public:
  static constexpr unsigned kSize = 8, kFirst = 20000 / kSize, kCount = 10000 / kSize;

  static PortBlocks& self() {
    static PortBlocks sBlocks;
    return sBlocks;
  }
  ~PortBlocks() {
    for (int fd : mHeld) close(fd);
  }

  // Takes block aBlock for this process; false when another process holds it.
  bool take(unsigned aBlock) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    const std::string sName = "torq-test-port-block-" + std::to_string(aBlock);
    memcpy(sa.sun_path + 1, sName.data(), sName.size());  // sun_path[0] stays 0: abstract
    const socklen_t sLen = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + sName.size());
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sLen) != 0) {
      close(fd);
      return false;
    }
    mHeld.push_back(fd);
    return true;
  }
  void drop() {
    close(mHeld.back());
    mHeld.pop_back();
  }

 private:
  PortBlocks() = default;
  std::vector<int> mHeld;
};

// The first of count consecutive ports of the loopback, the first of which
// nobody listens on right now, none of which another test process is
// handed at the same time: a range longer than a block takes as many
// neighbouring blocks as it needs (a site of many stand-ins uses 16 ports).
//
// Ports come from below the kernel's ephemeral range (32768 and up by
// default): a port of that range is free only until the next outgoing
// connection of any process takes it as its local port, which made tests
// of a loaded parallel run fail to listen where they meant to. Blocks are
// reserved across processes because a test listens on its port only some
// time after choosing it (once a stand-in has started), and callers take
// the neighbours of a returned port for pairs and ranges of instances.
// Blocks stay below 30000, where fixed ports of configuration tests live.
// An ephemeral port is the last resort.
inline unsigned short freePortRange(unsigned count, int family = AF_INET) {
  static std::minstd_rand sRand(static_cast<unsigned>(getpid()) * 2654435761u ^
                                static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  PortBlocks& sBlocks = PortBlocks::self();
  const unsigned sNeed = count == 0 ? 1 : (count + PortBlocks::kSize - 1) / PortBlocks::kSize;
  for (unsigned i = 0; i < 200 && sNeed <= PortBlocks::kCount; ++i) {
    const unsigned sBlock = PortBlocks::kFirst + sRand() % (PortBlocks::kCount - sNeed + 1);
    unsigned sTaken = 0;
    while (sTaken < sNeed && sBlocks.take(sBlock + sTaken)) ++sTaken;
    if (sTaken == sNeed) {
      const unsigned short port = static_cast<unsigned short>(sBlock * PortBlocks::kSize);
      Fd s(socket(family, SOCK_STREAM, 0));
      sockaddr_storage ss;
      socklen_t len;
      fillLoopback(family, port, &ss, &len);
      if (bind(s.fd, reinterpret_cast<sockaddr*>(&ss), len) == 0) return port;
    }
    for (; sTaken > 0; --sTaken) sBlocks.drop();
  }
  Fd s(socket(family, SOCK_STREAM, 0));
  sockaddr_storage ss;
  socklen_t len;
  fillLoopback(family, 0, &ss, &len);
  bind(s.fd, reinterpret_cast<sockaddr*>(&ss), len);
  return portOf(s.fd);
}

// A free port, the first of a block of 8 (see freePortRange).
inline unsigned short freePort(int family = AF_INET) { return freePortRange(PortBlocks::kSize, family); }

// Whether a socket of this network namespace holds the IPv4 port: a TCP
// listener (type SOCK_STREAM) or a bound UDP socket (SOCK_DGRAM). Read from
// /proc/net without touching the port, so that it never races a process
// that is about to bind it (for instance a peer just started, whose
// readiness is its listening socket).
inline bool portBound(unsigned short port, int type) {
  FILE* f = fopen(type == SOCK_STREAM ? "/proc/net/tcp" : "/proc/net/udp", "r");
  if (f == nullptr) return false;
  char line[512];
  bool found = false;
  while (!found && fgets(line, sizeof(line), f) != nullptr) {
    // "  12: 0100007F:4E20 00000000:0000 0A ..."; the title line does not match.
    unsigned local = 0, state = 0;
    if (sscanf(line, " %*u: %*x:%x %*x:%*x %x", &local, &state) == 2 && local == port)
      found = type != SOCK_STREAM || state == 0x0A;  // TCP_LISTEN
  }
  fclose(f);
  return found;
}

// A raw listening socket on the loopback (ephemeral port).
inline Fd rawListen(int family = AF_INET, int backlog = 16, int rcvBuf = 0) {
  Fd s(socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  int on = 1;
  setsockopt(s.fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  if (rcvBuf > 0) setsockopt(s.fd, SOL_SOCKET, SO_RCVBUF, &rcvBuf, sizeof(rcvBuf));
  sockaddr_storage ss;
  socklen_t len;
  fillLoopback(family, 0, &ss, &len);
  if (bind(s.fd, reinterpret_cast<sockaddr*>(&ss), len) != 0) return Fd();
  if (listen(s.fd, backlog) != 0) return Fd();
  return s;
}

// Accepts one pending connection (waits up to timeoutMs).
inline Fd rawAccept(int lfd, int timeoutMs = 2000) {
  pollfd p{lfd, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return Fd();
  return Fd(accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC));
}

// A blocking client connected to the loopback port; invalid when refused.
inline Fd rawConnect(int family, unsigned short port) {
  Fd s(socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_storage ss;
  socklen_t len;
  fillLoopback(family, port, &ss, &len);
  if (connect(s.fd, reinterpret_cast<sockaddr*>(&ss), len) != 0) return Fd();
  return s;
}

inline Fd rawConnectUn(const std::string& path) {
  Fd s(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  snprintf(a.sun_path, sizeof(a.sun_path), "%s", path.c_str());
  if (connect(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) return Fd();
  return s;
}

inline Fd rawListenUn(const std::string& path) {
  Fd s(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  snprintf(a.sun_path, sizeof(a.sun_path), "%s", path.c_str());
  if (bind(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) return Fd();
  if (listen(s.fd, 16) != 0) return Fd();
  return s;
}

inline bool writeAll(int fd, const std::string& data) {
  size_t off = 0;
  while (off < data.size()) {
    ssize_t n = send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 100);
        continue;
      }
      return false;
    }
    off += static_cast<size_t>(n);
  }
  return true;
}

// Reads what arrives within waitMs after the last byte (or until EOF).
inline std::string readSome(int fd, int waitMs = 50, bool* eof = nullptr, int* err = nullptr) {
  std::string out;
  char buf[65536];
  if (eof) *eof = false;
  if (err) *err = 0;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) break;
    ssize_t n = recv(fd, buf, sizeof(buf), 0);
    if (n < 0) {
      if (err) *err = errno;
      break;
    }
    if (n == 0) {
      if (eof) *eof = true;
      break;
    }
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

// ---------------------------------------------------------------------------
// Temporary directory for socket paths (short enough for the 47-character
// names of the engine).

struct TempDir {
  std::string path;
  TempDir() {
    char tmpl[] = "/tmp/bkct.XXXXXX";
    if (mkdtemp(tmpl) != nullptr) path = tmpl;
  }
  ~TempDir() {
    if (path.empty()) return;
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        unlink((path + "/" + n).c_str());
      }
      closedir(d);
    }
    rmdir(path.c_str());
  }
  std::string file(const char* name) const { return path + "/" + name; }
};

inline bool exists(const std::string& p) { return access(p.c_str(), F_OK) == 0; }

// ---------------------------------------------------------------------------
// Recorder of an entity's callbacks (the entity's user pointer).

struct Event {
  BkCTCPConn* conn;
  BkCTCPState state;
  BkCTCPChoice choice;
  int fd;
};

struct Recorder {
  std::vector<std::string> frames;
  std::vector<BkCTCPConn*> frameConns;
  std::vector<Event> events;
  std::function<void(BkCTCPEntity*, BkCTCPConn*, char*, unsigned)> onRead;
  std::function<void(BkCTCPEntity*, BkCTCPConn*, BkCTCPState)> onEvent;
  int grows = 0;
  int lastGrowOld = 0;

  int count(BkCTCPState s) const {
    int n = 0;
    for (const auto& e : events)
      if (e.state == s) ++n;
    return n;
  }
  BkCTCPConn* last(BkCTCPState s) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->state == s) return it->conn;
    return nullptr;
  }

  static Recorder* of(BkCTCPEntity* e) {
    void* p = nullptr;
    bkCTCPGetUserPtr(e, &p);
    return static_cast<Recorder*>(p);
  }
  static void sRead(BkCTCPEntity* e, BkCTCPConn* c, char* buf, unsigned len) {
    Recorder* r = of(e);
    r->frames.emplace_back(buf, len);
    r->frameConns.push_back(c);
    if (r->onRead) r->onRead(e, c, buf, len);
  }
  static void sEvent(BkCTCPEntity* e, BkCTCPConn* c, BkCTCPState s) {
    Recorder* r = of(e);
    BkCTCPConnInfo info;
    bkCTCPConnGetInfo(c, &info);
    r->events.push_back({c, s, info.mChoice, info.mFd});
    if (r->onEvent) r->onEvent(e, c, s);
  }
  static void sGrow(BkCTCPEntity* e, BkCTCPConn*, int old) {
    Recorder* r = of(e);
    ++r->grows;
    r->lastGrowOld = old;
  }
};

// The body length of a 24-byte head: its sixth 32-bit word, big-endian.
inline unsigned int head24Len(char* head) {
  uint32_t v;
  memcpy(&v, head + 20, 4);
  return ntohl(v);
}

inline std::string head24Frame(const std::string& body, uint32_t announced) {
  std::string f(24, '\0');
  for (int i = 0; i < 20; ++i) f[i] = static_cast<char>('A' + i);
  uint32_t be = htonl(announced);
  memcpy(&f[20], &be, 4);
  return f + body;
}
inline std::string head24Frame(const std::string& body) {
  return head24Frame(body, static_cast<uint32_t>(body.size()));
}

inline std::string tpktFrame(const std::string& body, int version = 3, int reserved = 0) {
  std::string f(4, '\0');
  size_t total = body.size() + 4;
  f[0] = static_cast<char>(version);
  f[1] = static_cast<char>(reserved);
  f[2] = static_cast<char>((total >> 8) & 0xFF);
  f[3] = static_cast<char>(total & 0xFF);
  return f + body;
}
inline std::string tpktHead(unsigned total) {
  std::string f(4, '\0');
  f[0] = 3;
  f[2] = static_cast<char>((total >> 8) & 0xFF);
  f[3] = static_cast<char>(total & 0xFF);
  return f;
}

// A TPKT frame as the read callback sees it: the length in host order.
inline std::string tpktDelivered(const std::string& wire) {
  std::string d = wire;
  uint16_t total = static_cast<uint16_t>((static_cast<unsigned char>(wire[2]) << 8) |
                                         static_cast<unsigned char>(wire[3]));
  memcpy(&d[2], &total, 2);
  return d;
}

inline std::string pattern(size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed * 7 + 3) & 0xFF);
  return s;
}

}  // namespace bkt

#endif  // BKCTCPTESTUTIL_H

#ifndef BKCTCPTESTPAIR_H
#define BKCTCPTESTPAIR_H
namespace bkt {

// An engine entity whose client connection is accepted by a raw peer.
struct EnginePeer {
  BkWorld* w = bkTestMainWorld();
  Recorder rec;
  BkCTCPEntity* ent = nullptr;
  BkCTCPConn* conn = nullptr;
  Fd lst;
  Fd peer;

  EnginePeer() = default;
  EnginePeer(const EnginePeer&) = delete;
  EnginePeer& operator=(const EnginePeer&) = delete;
  ~EnginePeer() {
    if (ent != nullptr) bkCTCPDestroy(ent);
  }

  // Entity only.
  bool init(BkCTCPEntityType type, BkCTCPInitOpt* optIn = nullptr) {
    BkCTCPInitOpt opt;
    if (optIn != nullptr) {
      opt = *optIn;
    } else {
      bkCTCPInitOptSetDefault(&opt);
    }
    if (type == bkCTCPEntityHead && opt.mHeadLen == 0) {
      opt.mHeadLen = 24;
      opt.mHandleHead = head24Len;
    }
    return bkCTCPInit(w, type, Recorder::sRead, Recorder::sEvent, &rec, &opt, &ent) ==
           bkRtn_SUCCESS;
  }

  // Entity, client request to a raw listener, CONNECTED, raw side accepted.
  bool open(BkCTCPEntityType type, BkCTCPInitOpt* optIn = nullptr,
            BkCTCPReqConnOpt* roptIn = nullptr, int family = AF_INET, int peerRcvBuf = 0) {
    if (!init(type, optIn)) return false;
    lst = rawListen(family, 16, peerRcvBuf);
    if (!lst.ok()) return false;
    BkCTCPReqConnOpt ropt;
    if (roptIn != nullptr) {
      ropt = *roptIn;
    } else {
      bkCTCPReqConnOptSetDefault(&ropt);
    }
    const char* host = family == AF_INET ? "127.0.0.1" : "::1";
    BkIPvMode mode = family == AF_INET ? bkIPvModeV4 : bkIPvModeV6;
    if (bkCTCPRequestConnection(ent, mode, host, portOf(lst.fd), nullptr, 0, nullptr, &ropt,
                                &conn) != bkRtn_SUCCESS)
      return false;
    if (!runUntil(w, [&] { return rec.count(bkCTCPStateCONNECTED) > 0; }, 3000)) return false;
    peer = rawAccept(lst.fd);
    return peer.ok();
  }

  unsigned hold() {
    unsigned n = 0;
    bkCTCPGetHoldConnNum(ent, &n);
    return n;
  }
};

}  // namespace bkt
#endif
