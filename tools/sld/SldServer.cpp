// The stand-in SIP load distributor: links, routing and SIP sockets.
#include "SldServer.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/ip.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// What one source may give in one pass before the others are served: bytes
// of a stream, datagrams of a UDP socket. poll reports the rest at once.
constexpr size_t kReadSlice = 256 << 10;
// A UDP socket gives at most 256 datagrams per pass. A stream gives at most 256 << 10 = 262144
// bytes, which is four full reads of the 65536-byte buffers used below.
constexpr int kUdpSlice = 256;

// Poll events of a connection that reads and may have bytes waiting.
short readWrite(const SldOutQueue& q) { return static_cast<short>(POLLIN | (q.mWaiting() ? POLLOUT : 0)); }
// These masks are tested against revents. An error or hangup counts as both writable and readable,
// so the flush or read that follows meets the failure and closes the connection.
constexpr short kWritable = POLLOUT | POLLERR | POLLHUP;
constexpr short kReadable = POLLIN | POLLERR | POLLHUP;

// A bound (and, for TCP, listening) socket on a; -1 with the system's
// reason in *why when the address cannot be had.
int listenOn(const sockaddr_in& a, int type, std::string* why) {
  // The socket is nonblocking from the start, so accept, recv and send in the loop never wait.
  // Close-on-exec keeps it out of any child process.
  int fd = socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    *why = strerror(errno);
    return -1;
  }
  int on = 1;
  // SO_REUSEADDR lets a new run bind the same address while earlier connections linger. A failure
  // to set it is ignored.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  if (type == SOCK_DGRAM) {
    // Every UE's datagrams land on this one socket: a burst of answers from
    // the stack must not overflow the kernel's default queue (the kernel
    // caps the size at net.core.rmem_max).
    int size = 4 * 1024 * 1024;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
  }
  // A datagram socket is only bound; a stream socket also listens, with a backlog of 64. The
  // reason is taken from errno before close runs, and the descriptor is closed so a failed address
  // leaks nothing.
  if (bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) != 0 ||
      (type == SOCK_STREAM && listen(fd, 64) != 0)) {
    *why = strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

// Reads the storage as an IPv4 address. The zeroed struct leaves mIPAddr NUL-terminated after
// inet_ntop, and the port comes back in host order.
void toTpAddr(const sockaddr_storage& ss, SldTpAddr* out) {
  memset(out, 0, sizeof(*out));
  const sockaddr_in* a = reinterpret_cast<const sockaddr_in*>(&ss);
  inet_ntop(AF_INET, &a->sin_addr, out->mIPAddr, sizeof(out->mIPAddr));
  out->mPort = ntohs(a->sin_port);
}

// mIPAddr may fill all SLD_IP_LEN bytes with no terminator, so it is copied into a buffer one byte
// longer and ended there before inet_pton parses it. Returns false when the text is no IPv4
// address; family and port are set either way.
bool fromTpAddr(const SldTpAddr& t, sockaddr_in* out) {
  memset(out, 0, sizeof(*out));
  out->sin_family = AF_INET;
  out->sin_port = htons(t.mPort);
  char ip[SLD_IP_LEN + 1];
  memcpy(ip, t.mIPAddr, SLD_IP_LEN);
  ip[SLD_IP_LEN] = '\0';
  return inet_pton(AF_INET, ip, &out->sin_addr) == 1;
}

// Compares address and port as stored, both in network order, so no byte swapping is needed. The
// family is not compared.
bool sameAddr(const sockaddr_storage& a, const sockaddr_in& b) {
  const sockaddr_in* x = reinterpret_cast<const sockaddr_in*>(&a);
  return x->sin_addr.s_addr == b.sin_addr.s_addr && x->sin_port == b.sin_port;
}

std::string addrText(const sockaddr_storage& ss) {
  SldTpAddr t;
  toTpAddr(ss, &t);
  return std::string(t.mIPAddr) + ":" + std::to_string(t.mPort);
}

}  // namespace

bool sldParseLoopAddr(const std::string& text, sockaddr_in* addr, std::string* why) {
  std::string reason;
  memset(addr, 0, sizeof(*addr));
  addr->sin_family = AF_INET;
  const size_t c = text.rfind(':');
  const std::string ip = c == std::string::npos ? text : text.substr(0, c);
  if (inet_pton(AF_INET, ip.c_str(), &addr->sin_addr) != 1) {
    reason = "no IPv4 address";
  } else if (c == std::string::npos) {
    reason = "no port: ip:port";
  } else {
    // The whole rest is the port: "5060x" or "" is no port.
    const char* digits = text.c_str() + c + 1;
    char* end = nullptr;
    errno = 0;
    // errno is cleared first so an out-of-range value shows as ERANGE. end must reach the NUL,
    // which rejects trailing text. The range test rejects 0, negatives and anything above 65535.
    const long port = strtol(digits, &end, 10);
    if (end == digits || *end != '\0' || errno != 0 || port < 1 || port > 65535)
      reason = "bad port: 1 to 65535";
    else if ((ntohl(addr->sin_addr.s_addr) >> 24) != 127)
      reason = "127.0.0.0/8 only";
    else
      addr->sin_port = htons(static_cast<uint16_t>(port));
  }
  // The reason is built in a local string, so *why is written whenever it is given: empty on
  // success.
  if (why) *why = reason;
  return reason.empty();
}

// Only copies the site and options; nothing is opened until mStart. The HA view writes its reports
// to stdout, beside the LINK lines.
SldServer::SldServer(const SldSite& site, const SldOptions& opt) : mSite(site), mOpt(opt), mHa(site, stdout) {}

// Closes every descriptor still listed. A failed mStart leaves its partial listeners and sockets
// here for this to close.
SldServer::~SldServer() {
  for (auto& l : mListeners) close(l.mFd);
  for (auto& lk : mLinks) close(lk->mFd);
  for (auto& u : mUdp) close(u.first);
  for (auto& t : mTcp) close(t->mFd);
}

// The listener order is fixed: the hub (slot -1), then LP slots 0 to mLpNum-1 on consecutive ports
// from mLpBase, then the SIP TCP listeners marked -2. For example, mLpBase 7000 and mLpNum 3 give
// LP ports 7000, 7001 and 7002. Any failure returns at once.
bool SldServer::mStart(std::string* err) {
  sockaddr_in a;
  memset(&a, 0, sizeof(a));
  a.sin_family = AF_INET;
  if (inet_pton(AF_INET, mSite.mVip.c_str(), &a.sin_addr) != 1) {
    *err = "virtual IP " + mSite.mVip + " is no IPv4 address";
    return false;
  }
  std::string why;
  // Slot -1 takes the hub port, so one loop opens the hub and every LP listener on the virtual IP.
  for (int slot = -1; slot < mSite.mLpNum; ++slot) {
    a.sin_port = htons(static_cast<uint16_t>(slot < 0 ? mSite.mHubPort : mSite.mLpBase + slot));
    int fd = listenOn(a, SOCK_STREAM, &why);
    if (fd < 0) {
      *err = "cannot listen on " + mSite.mVip + ":" + std::to_string(ntohs(a.sin_port)) + ": " + why;
      return false;
    }
    mListeners.push_back({fd, slot});
  }
  for (const std::string& u : mOpt.mUdp) {
    sockaddr_in s;
    if (!sldParseLoopAddr(u, &s, &why)) {
      *err = "cannot bind UDP " + u + " (" + why + ")";
      return false;
    }
    int fd = listenOn(s, SOCK_DGRAM, &why);
    if (fd < 0) {
      *err = "cannot bind UDP " + u + ": " + why;
      return false;
    }
    // The address is kept as a sockaddr_storage so it can be compared with a message's source and
    // passed to mDeliver as the local address.
    sockaddr_storage ss;
    memset(&ss, 0, sizeof(ss));
    memcpy(&ss, &s, sizeof(s));
    mUdp.push_back({fd, ss});
  }
  for (const std::string& t : mOpt.mTcp) {
    sockaddr_in s;
    if (!sldParseLoopAddr(t, &s, &why)) {
      *err = "cannot listen on TCP " + t + " (" + why + ")";
      return false;
    }
    int fd = listenOn(s, SOCK_STREAM, &why);
    if (fd < 0) {
      *err = "cannot listen on TCP " + t + ": " + why;
      return false;
    }
    mListeners.push_back({fd, -2});
  }
  // The first manager that cannot be added ends the start, with its reason in *err.
  for (const std::string& m : mOpt.mHa)
    if (!mHa.mAdd(m, err)) return false;
  return true;
}

// Builds one pollfd array in a fixed order: listeners, links, UDP sockets, UE connections, HA
// entries, then the command descriptor. After poll it walks the array in that same order with one
// index i, so each snapshot below must list exactly what was polled. haAt and cmdAt record where
// the HA block and the command entry sit.
void SldServer::mPass(int waitMs, int cmdFd, bool* cmdReady) {
  if (cmdReady != nullptr) *cmdReady = false;
  std::vector<pollfd> pf;
  for (auto& l : mListeners) pf.push_back({l.mFd, POLLIN, 0});
  for (auto& lk : mLinks) pf.push_back({lk->mFd, readWrite(lk->mOut), 0});
  for (auto& u : mUdp) pf.push_back({u.first, POLLIN, 0});
  // A connect in progress waits only for POLLOUT. Reading is meaningless until the connect
  // completes.
  for (auto& t : mTcp) pf.push_back({t->mFd, t->mConnecting ? static_cast<short>(POLLOUT) : readWrite(t->mOut), 0});
  mHa.mStartDue();
  const size_t haAt = pf.size();
  mHa.mAddPolls(&pf);
  const size_t cmdAt = pf.size();
  if (cmdFd >= 0) pf.push_back({cmdFd, POLLIN, 0});
  const int ready = poll(pf.data(), pf.size(), waitMs);
  // The time is taken after poll returns, so queue ages and stall checks measure from the moment
  // of serving, not from before the wait.
  mNow = sldNowMs();
  if (ready > 0) {
    // Any event, including POLLHUP at end of input, counts as ready.
    if (cmdFd >= 0 && cmdReady != nullptr) *cmdReady = pf[cmdAt].revents != 0;
    // The HA view first: a message that came with an event goes by it.
    mHa.mServe(&pf[haAt]);
    size_t i = 0;
    // Snapshot of what was polled: serving may add or remove entries.
    std::vector<Listener> ls = mListeners;
    // Raw pointers stay valid through the pass. Closed entries are only marked with fd -1 and
    // erased at the end. Entries added while serving (accepted links, new UE connections) lie past
    // the polled range and wait for the next pass.
    std::vector<Link*> links;
    for (auto& lk : mLinks) links.push_back(lk.get());
    std::vector<int> udp;
    for (auto& u : mUdp) udp.push_back(u.first);
    std::vector<SipTcp*> tcp;
    for (auto& t : mTcp) tcp.push_back(t.get());
    // One accept per ready listener. Any further pending connections keep the listener readable
    // for the next pass.
    for (const Listener& l : ls)
      if (pf[i++].revents != 0) mAcceptLink(l);
    // Bytes waiting go first: what they make room for may be needed by
    // what the reads bring.
    for (Link* lk : links) {
      const short ev = pf[i++].revents;
      // mFd is checked again before each call, because an earlier step of this pass may have
      // closed the link.
      if ((ev & kWritable) != 0 && lk->mFd >= 0 && lk->mOut.mWaiting()) mFlushLink(lk);
      if ((ev & kReadable) != 0 && lk->mFd >= 0) mReadLink(lk);
    }
    for (int fd : udp)
      if (pf[i++].revents != 0) mReadUdp(fd);
    for (SipTcp* t : tcp) {
      const short ev = pf[i++].revents;
      // A connecting socket goes to mWriteTcp on POLLOUT even with an empty queue, so the connect
      // can be completed.
      if ((ev & kWritable) != 0 && t->mFd >= 0 && (t->mConnecting || t->mOut.mWaiting())) mWriteTcp(t);
      if ((ev & kReadable) != 0 && t->mFd >= 0 && !t->mConnecting) mReadTcp(t);
    }
  }
  // Stalls are checked on every pass, even one in which poll timed out, and closed entries are
  // swept right after.
  mCloseStalled();
  // Closed entries are marked with fd -1 and removed here.
  for (auto it = mLinks.begin(); it != mLinks.end();)
    it = (*it)->mFd < 0 ? mLinks.erase(it) : it + 1;
  for (auto it = mTcp.begin(); it != mTcp.end();) it = (*it)->mFd < 0 ? mTcp.erase(it) : it + 1;
}

// A failed accept is ignored; the listener stays polled.
void SldServer::mAcceptLink(const Listener& l) {
  sockaddr_storage peer;
  socklen_t len = sizeof(peer);
  int fd = accept4(l.mFd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  // A listener marked -2 yields a UE connection. Its local address is recorded so mDeliver can
  // report it as the destination of what arrives.
  if (l.mSlot == -2) {
    std::unique_ptr<SipTcp> t(new SipTcp);
    t->mFd = fd;
    t->mPeer = peer;
    socklen_t ll = sizeof(t->mLocal);
    getsockname(fd, reinterpret_cast<sockaddr*>(&t->mLocal), &ll);
    mTcp.push_back(std::move(t));
    return;
  }
  // Every link's frame reader is addressed as this cluster's process 0. mPrc stays -1 until a
  // PrcInfo names the process, and until then the link carries no SIP.
  mLinks.emplace_back(new Link(fd, l.mSlot, SldPrcAddr{mSite.mClust, 0}));
  if (l.mSlot < 0)
    printf("LINK hub open\n");
  else
    printf("LINK lp %d open\n", l.mSlot);
  fflush(stdout);
}

// Hub links need no buffer. LP names are written into the caller's buffer, which is 16 bytes at
// every call here: enough for "lp " and any slot.
const char* SldServer::mLinkName(const Link* lk, char* buf, size_t size) const {
  if (lk->mSlot < 0) return "hub";
  snprintf(buf, size, "lp %d", lk->mSlot);
  return buf;
}

// The fd check makes a second close do nothing, so mReadLink may close a link that a frame already
// closed.
void SldServer::mCloseLink(Link* lk, const char* why) {
  if (lk->mFd < 0) return;
  close(lk->mFd);
  lk->mFd = -1;
  // The counts move into mViolClosed and are zeroed on the link, which stays listed until the pass
  // ends. Otherwise mViolations would count them twice.
  for (int v = 0; v < sldViol_MAX; ++v) mViolClosed[v] += lk->mReader.mViol[v];
  memset(lk->mReader.mViol, 0, sizeof(lk->mReader.mViol));
  // SIP that waited for the link is lost with it.
  mInSip += lk->mOut.mTakeSipDone();
  mNoLink += static_cast<unsigned>(lk->mOut.mSip());
  lk->mOut.mClear();
  char name[16];
  // The reason line comes before the closed line.
  if (why != nullptr) printf("LINK %s %s\n", mLinkName(lk, name, sizeof(name)), why);
  printf("LINK %s closed\n", mLinkName(lk, name, sizeof(name)));
  fflush(stdout);
}

// Written SIP is counted `in` here. A drop episode starts with the full line printed by mSendFrame
// and ends once the queue is empty. The drop count is reported then and reset, so the next episode
// prints again.
void SldServer::mSettleLink(Link* lk) {
  mInSip += lk->mOut.mTakeSipDone();
  if (lk->mFullDrops == 0 || lk->mOut.mWaiting()) return;
  char name[16];
  printf("LINK %s drained: %lu SIP dropped at the bound\n", mLinkName(lk, name, sizeof(name)), lk->mFullDrops);
  fflush(stdout);
  lk->mFullDrops = 0;
}

// After a flush that did not fail, the written SIP is counted and any finished drop episode is
// reported.
void SldServer::mFlushLink(Link* lk) {
  if (lk->mOut.mFlush(lk->mFd, mNow) == sldOutQueueRtnError) {
    mCloseLink(lk);
    return;
  }
  mSettleLink(lk);
}

// SIP already written counts `out`; SIP still queued counts in *lost. That is mNotSent for
// failures and stalls, and mFull for a push that did not fit. Nothing is printed without a reason.
void SldServer::mCloseTcp(SipTcp* c, unsigned* lost, const char* why) {
  if (c->mFd < 0) return;
  mOutSip += c->mOut.mTakeSipDone();
  const unsigned n = static_cast<unsigned>(c->mOut.mSip());
  *lost += n;
  if (why != nullptr) {
    printf("TCP %s %s: closed, %u SIP lost\n", addrText(c->mPeer).c_str(), why, n);
    fflush(stdout);
  }
  c->mOut.mClear();
  // What the UE sent and nobody read would turn the close into a reset,
  // which throws away what its socket still holds for the UE: read first,
  // so that the UE gets every byte already handed over, then the end.
  char buf[65536];
  // At most 16 reads of 64 KiB are drained, which bounds the time spent on a peer that keeps
  // sending.
  for (int i = 0; i < 16 && recv(c->mFd, buf, sizeof(buf), MSG_DONTWAIT) > 0; ++i) {
  }
  close(c->mFd);
  c->mFd = -1;
}

// Once POLLOUT arrives, SO_ERROR reports the outcome of the nonblocking connect. On failure, what
// waited in the queue counts as notsent. On success, the local address is read again now that the
// connection is made.
void SldServer::mWriteTcp(SipTcp* c) {
  if (c->mConnecting) {
    int e = 0;
    socklen_t el = sizeof(e);
    if (getsockopt(c->mFd, SOL_SOCKET, SO_ERROR, &e, &el) != 0 || e != 0) {
      mCloseTcp(c, &mNotSent, nullptr);
      return;
    }
    c->mConnecting = false;
    socklen_t ll = sizeof(c->mLocal);
    getsockname(c->mFd, reinterpret_cast<sockaddr*>(&c->mLocal), &ll);
  }
  const SldOutQueueRtn r = c->mOut.mFlush(c->mFd, mNow);
  mOutSip += c->mOut.mTakeSipDone();
  if (r == sldOutQueueRtnError) mCloseTcp(c, &mNotSent, nullptr);
}

// A closed connection keeps its entry with fd -1 until mPass sweeps it. A UE connection still
// connecting is reported as unanswered rather than unread.
void SldServer::mCloseStalled() {
  char why[96];
  for (auto& lk : mLinks) {
    const long long ms = lk->mOut.mStalledMs(mNow);
    if (lk->mFd < 0 || ms < kSldStallMs) continue;
    snprintf(why, sizeof(why), "stalled: nothing read for %lld ms, %zu bytes waiting", ms, lk->mOut.mQueuedBytes());
    mCloseLink(lk.get(), why);
  }
  for (auto& t : mTcp) {
    const long long ms = t->mOut.mStalledMs(mNow);
    if (t->mFd < 0 || ms < kSldStallMs) continue;
    snprintf(why, sizeof(why), "stalled: nothing %s for %lld ms", t->mConnecting ? "answered" : "read", ms);
    mCloseTcp(t.get(), &mNotSent, why);
  }
}

// With lp true it closes the links with a slot of 0 or more; with false, the hub links (slot -1).
// The closed entries are erased at once.
void SldServer::mDrop(bool lp) {
  for (auto& lk : mLinks)
    if ((lk->mSlot >= 0) == lp) mCloseLink(lk.get());
  for (auto it = mLinks.begin(); it != mLinks.end();) it = (*it)->mFd < 0 ? mLinks.erase(it) : it + 1;
}

// Reads until EAGAIN or until the slice is used up. A return of 0 (the peer closed) or any other
// error closes the link. The reader calls mOnFrame once for each complete frame; a false from it
// closes the link.
void SldServer::mReadLink(Link* lk) {
  char buf[65536];
  for (size_t got = 0; got < kReadSlice;) {
    ssize_t n = recv(lk->mFd, buf, sizeof(buf), 0);
    if (n > 0) {
      got += static_cast<size_t>(n);
      bool ok = lk->mReader.feed(buf, static_cast<size_t>(n),
                                 [&](const SldMsgHeader& h, const char* body) { mOnFrame(lk, h, body); });
      // A frame may have closed the link (its answer could not be queued).
      if (!ok || lk->mFd < 0) {
        mCloseLink(lk);
        return;
      }
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    mCloseLink(lk);
    return;
  }
}

// Every frame has this cluster's process 0 as its source. When a control frame (sip false) does
// not fit, the link is closed and Error is returned. When a SIP frame does not fit, only that
// frame is lost. Any other outcome settles the link, so written SIP is counted `in`.
SldOutQueueRtn SldServer::mSendFrame(Link* lk, SldMsgType type, SldPrcAddr dest, const std::string& body, bool sip) {
  if (lk->mFd < 0) return sldOutQueueRtnError;
  const SldOutQueueRtn r = lk->mOut.mPush(lk->mFd, sldFrame(type, SldPrcAddr{mSite.mClust, 0}, dest, body), sip, mNow);
  char name[16];
  switch (r) {
    case sldOutQueueRtnFull:
      if (!sip) {
        // Its peer reads nothing and keeps asking: as good as stalled.
        char why[96];
        snprintf(why, sizeof(why), "stalled: %zu bytes waiting, no room for its control frames",
                 lk->mOut.mQueuedBytes());
        mCloseLink(lk, why);
        return sldOutQueueRtnError;
      }
      // The post-increment makes only the first drop of an episode print.
      if (lk->mFullDrops++ == 0) {
        printf("LINK %s full: %zu bytes waiting, SIP dropped until it drains\n", mLinkName(lk, name, sizeof(name)),
               lk->mOut.mQueuedBytes());
        fflush(stdout);
      }
      return r;
    case sldOutQueueRtnError: mCloseLink(lk); return r;
    default: mSettleLink(lk); return r;
  }
}

// mFrames numbers every frame received. mHeardAt keeps the number of the last frame other than
// PrcInfo, so mServiceOf can tell whether anything followed the PrcInfo answer. For example, an
// answer at frame 5 followed by a watchdog at frame 7 gives 7 > 5.
void SldServer::mOnFrame(Link* lk, const SldMsgHeader& h, const char* body) {
  const xi32 type = sldRawInt(h.mMsgType);
  ++mRecv[type];
  ++mFrames;
  if (type != sldMsgTypePrcInfo) lk->mHeardAt = mFrames;
  switch (type) {
    case sldMsgTypePrcInfo: mOnPrcInfo(lk, h, body); return;
    case sldMsgTypeWatchdog:
      // The watchdog is echoed back to its sender when the options allow it for that kind of link.
      if (lk->mSlot < 0 ? mOpt.mAnswerHubWatchdog : mOpt.mAnswerLpWatchdog)
        mSendFrame(lk, sldMsgTypeWatchdog, h.mSrc, "");
      return;
    case sldMsgTypeCtrlTbl: mOnCtrlTbl(lk, h, body); return;
    case sldMsgTypeOutSIPMsg: mOnOutSip(body); return;
    case sldMsgTypeReg:
    case sldMsgTypeDereg: {
      // The subscriber is bounded by SLD_MAX_SUBS_LEN in case it has no NUL. A second Reg keeps
      // one entry, and a Dereg of an unknown subscriber does nothing.
      std::string subs(body, strnlen(body, SLD_MAX_SUBS_LEN));
      if (type == sldMsgTypeReg)
        mRegs.insert(subs);
      else
        mRegs.erase(subs);
      return;
    }
    default: return;
  }
}

// Suppose processes 0 and 1 both have vc 2 and inst 1, on hosts 10 and 11. With host 11 active,
// index 1 is returned. With an active host of 0, index 0 returns at once.
int SldServer::mFindPrc(xui8 vc, xui8 inst) const {
  const xui8 active = mHa.mActiveHost(vc);
  int first = -1;
  for (size_t i = 0; i < mSite.mPrcs.size(); ++i) {
    const SldSite::Prc& p = mSite.mPrcs[i];
    if (p.mVC != vc || p.mInst != inst) continue;
    if (active == 0 || p.mHost == active) return static_cast<int>(i);
    if (first < 0) first = static_cast<int>(i);
  }
  return first;
}

// Falls back to 0, the first process. Callers index mSite.mPrcs with the result, so this relies on
// the site listing at least one process.
int SldServer::mDefaultPrc() const {
  for (size_t i = 0; i < mSite.mPrcs.size(); ++i) {
    const SldSite::Prc& p = mSite.mPrcs[i];
    if (mHa.mActiveHost(p.mVC) == p.mHost) return static_cast<int>(i);
  }
  return 0;
}

// The first pass needs block, host and the header source's instance; the second drops the
// instance. For example, a hub PrcInfo with source instance 0, where the site lists only instance
// 3, matches on the second pass. When no process fits, mPrc stays -1 and no SIP is routed to the
// link.
void SldServer::mOnPrcInfo(Link* lk, const SldMsgHeader& h, const char* body) {
  SldPrcInfo info;
  memcpy(&info, body, sizeof(info));
  std::string blk(info.mBlkName, strnlen(info.mBlkName, SLD_NAME_LEN));
  lk->mPrc = -1;
  // The instance comes with the head's source (a hub PrcInfo may carry
  // none yet: then the first process of that block on that host).
  for (int pass = 0; pass < 2 && lk->mPrc < 0; ++pass)
    for (size_t i = 0; i < mSite.mPrcs.size(); ++i) {
      const SldSite::Prc& p = mSite.mPrcs[i];
      if (p.mBlk == blk && p.mHost == info.mHostID && (pass == 1 || p.mInst == h.mSrc.mInst)) {
        lk->mPrc = static_cast<int>(i);
        break;
      }
    }
  // mAnsweredAt takes this PrcInfo's frame number, but only when the answer went out or was
  // queued.
  if (mOpt.mAnswerPrcInfo && mAnswerPrcInfo(lk, h, info)) lk->mAnsweredAt = mFrames;
  // Printed after the answer went out, so a reader of the line knows it is
  // on its way.
  printf("PRCINFO %s %d %s %u/%u\n", lk->mSlot < 0 ? "hub" : "lp", lk->mSlot, blk.c_str(), h.mSrc.mVC,
         h.mSrc.mInst);
  fflush(stdout);
}

// Answers as the SIP load distributor, echoing the asker's IMS entity type. A control frame that
// does not fit closes the link and returns Error, so true means the answer was sent or queued.
bool SldServer::mAnswerPrcInfo(Link* lk, const SldMsgHeader& h, const SldPrcInfo& info) {
  SldPrcInfo res;
  memset(&res, 0, sizeof(res));
  res.mPrcType = sldPrcTypeSIPLD;
  res.mIMSEntType = info.mIMSEntType;
  res.mHostID = mSite.mHostID;
  snprintf(res.mBlkName, sizeof(res.mBlkName), "%s", mOpt.mBlk.c_str());
  return mSendFrame(lk, sldMsgTypePrcInfoRes, h.mSrc,
                    std::string(reinterpret_cast<const char*>(&res), sizeof(res))) != sldOutQueueRtnError;
}

// Insert succeeds for a new key or one already owned by the same vc and instance, and overwrites
// its wildcard flag and VDN. A key owned by another is refused, naming that owner. Delete succeeds
// only for the owner. Any other type is a query. The answer length grows with mKeyNum: 3 keys give
// SLD_CTRL_TBL_FIX + 3 * SLD_TBL_KEY_INFO_RES_LEN bytes.
void SldServer::mOnCtrlTbl(Link* lk, const SldMsgHeader& h, const char* body) {
  SldCtrlTbl tbl;
  memset(&tbl, 0, sizeof(tbl));
  memcpy(&tbl, body, h.mLen);
  SldCtrlTblRes res;
  memset(&res, 0, sizeof(res));
  res.mCtrlType = tbl.mCtrlType;
  res.mSIPFS = tbl.mSIPFS;
  res.mKeyNum = tbl.mKeyNum;
  for (xui32 i = 0; i < tbl.mKeyNum; ++i) {
    const SldTblKeyInfo& k = tbl.mKeyInfo[i];
    SldTblKeyInfoRes& r = res.mKeyInfoRes[i];
    std::string key(k.mKey, strnlen(k.mKey, SLD_KEY_LEN));
    r.mIsWCard = k.mIsWCard;
    memcpy(r.mKey, k.mKey, SLD_KEY_LEN);
    memcpy(r.mVDN, k.mVDN, SLD_KEY_LEN);
    auto it = mKeys.find(key);
    const bool mine = it != mKeys.end() && it->second.mOwner.mVC == tbl.mSIPFS.mVC &&
                      it->second.mOwner.mInst == tbl.mSIPFS.mInst;
    switch (sldRawInt(tbl.mCtrlType)) {
      case sldCtrlTypeInsert:
        if (it != mKeys.end() && !mine) {
          r.mAlreadySIPFS = it->second.mOwner;
          r.mResult = uFalse;
        } else {
          mKeys[key] = Key{tbl.mSIPFS, sldRawInt(k.mIsWCard) != 0 ? uTrue : uFalse,
                           std::string(k.mVDN, strnlen(k.mVDN, SLD_KEY_LEN))};
          r.mResult = uTrue;
        }
        break;
      case sldCtrlTypeDelete:
        r.mResult = mine ? uTrue : uFalse;
        if (mine) mKeys.erase(it);
        break;
      default:
        r.mResult = it != mKeys.end() ? uTrue : uFalse;
        if (it != mKeys.end()) r.mAlreadySIPFS = it->second.mOwner;
        break;
    }
  }
  mSendFrame(lk, sldMsgTypeCtrlTblRes, h.mSrc,
             std::string(reinterpret_cast<const char*>(&res), SLD_CTRL_TBL_FIX + SLD_TBL_KEY_INFO_RES_LEN * tbl.mKeyNum));
}

// SigComp, TLS and a destination that is no IPv4 text are not sent and count notsent.
void SldServer::mOnOutSip(const char* body) {
  SldOutSIPMsg m;
  memcpy(&m, body, SLD_OUT_SIP_FIX);
  const char* text = body + SLD_OUT_SIP_FIX;
  const xi32 prot = sldRawInt(m.mProt);
  sockaddr_in dst, src;
  if (sldRawInt(m.mIsSigComp) != 0 || prot == sldTpProtTLS || !fromTpAddr(m.mDest, &dst)) {
    ++mNotSent;
    return;
  }
  // The TOS byte holds DSCP in its upper six bits, so DSCP 46 gives 46 << 2 = 184.
  const int tos = m.mDSCP << 2;
  if (prot == sldTpProtUDP) {
    int fd = -1;
    bool haveSrc = fromTpAddr(m.mSrc, &src);
    // The first UDP socket is the fallback. A later socket whose bound address equals the
    // message's source replaces it, so the message leaves from the address the UE used.
    for (auto& u : mUdp)
      if (fd < 0 || (haveSrc && sameAddr(u.second, src))) fd = u.first;
    if (fd < 0) {
      ++mNotSent;
      return;
    }
    setsockopt(fd, IPPROTO_IP, IP_TOS, &tos, sizeof(tos));
    // UDP has no queue: a send that would block or fails counts notsent at once.
    if (sendto(fd, text, m.mSIPMsgLen, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&dst), sizeof(dst)) < 0)
      ++mNotSent;
    else
      ++mOutSip;
    return;
  }
  SipTcp* c = nullptr;
  // Any open connection to the destination is reused, whether accepted from the UE or opened here;
  // the last match wins.
  for (auto& t : mTcp)
    if (t->mFd >= 0 && sameAddr(t->mPeer, dst)) c = t.get();
  if (c == nullptr) {
    // The connect completes in the loop (POLLOUT); the message waits in
    // the new connection's queue meanwhile.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
      ++mNotSent;
      return;
    }
    const int r = connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof(dst));
    if (r != 0 && errno != EINPROGRESS) {
      close(fd);
      ++mNotSent;
      return;
    }
    std::unique_ptr<SipTcp> t(new SipTcp);
    t->mFd = fd;
    // A connect that succeeds at once needs no POLLOUT wait and can be written immediately.
    t->mConnecting = r != 0;
    memset(&t->mPeer, 0, sizeof(t->mPeer));
    memcpy(&t->mPeer, &dst, sizeof(dst));
    socklen_t ll = sizeof(t->mLocal);
    getsockname(fd, reinterpret_cast<sockaddr*>(&t->mLocal), &ll);
    c = t.get();
    mTcp.push_back(std::move(t));
  }
  setsockopt(c->mFd, IPPROTO_IP, IP_TOS, &tos, sizeof(tos));
  // A connecting socket is passed as -1, so the message waits in the queue until mWriteTcp runs on
  // POLLOUT.
  const SldOutQueueRtn r = c->mOut.mPush(c->mConnecting ? -1 : c->mFd, std::string(text, m.mSIPMsgLen), true, mNow);
  mOutSip += c->mOut.mTakeSipDone();
  // mFull counts this message once, and mCloseTcp adds the messages still queued.
  if (r == sldOutQueueRtnFull) {
    // A UE that reads nothing loses its connection rather than half a
    // message: this one and all that wait are dropped whole.
    ++mFull;
    char why[64];
    snprintf(why, sizeof(why), "full (%zu bytes waiting)", c->mOut.mQueuedBytes());
    mCloseTcp(c, &mFull, why);
  } else if (r == sldOutQueueRtnError) {
    mCloseTcp(c, &mNotSent, nullptr);
  }
}

// The socket's bound address is looked up once and reported as the destination of every datagram.
// The slice ends at 256 datagrams or when recvfrom returns -1.
void SldServer::mReadUdp(int fd) {
  sockaddr_storage local;
  for (auto& u : mUdp)
    if (u.first == fd) local = u.second;
  for (int i = 0; i < kUdpSlice; ++i) {
    char buf[65536];
    sockaddr_storage peer;
    socklen_t len = sizeof(peer);
    ssize_t n = recvfrom(fd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&peer), &len);
    if (n < 0) return;
    mDeliver(sldTpProtUDP, peer, local, std::string(buf, static_cast<size_t>(n)));
  }
}

// Bytes are appended to mIn first, then whole messages are cut. sldSipCut returns 1 for each
// complete message. A negative return closes the connection and counts badtcp. Any other return
// leaves the rest in mIn for later reads.
void SldServer::mReadTcp(SipTcp* c) {
  char buf[65536];
  for (size_t got = 0; got < kReadSlice;) {
    ssize_t n = recv(c->mFd, buf, sizeof(buf), 0);
    if (n > 0) {
      got += static_cast<size_t>(n);
      c->mIn.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
    mCloseTcp(c, &mNotSent, nullptr);
    return;
  }
  std::string msg;
  int r;
  while ((r = sldSipCut(&c->mIn, &msg)) == 1) mDeliver(sldTpProtTCP, c->mPeer, c->mLocal, msg);
  if (r < 0) {
    ++mBadTcp;
    mCloseTcp(c, &mNotSent, nullptr);
  }
}

// A response goes to the process named in its top branch. A request goes to the owner of the key
// equal to its request URI. Anything else goes to the default process. TCP then takes that
// process's hub link, and UDP its LP links in turn.
void SldServer::mDeliver(SldTpProt prot, const sockaddr_storage& src, const sockaddr_storage& dst,
                         const std::string& text) {
  int prc = -1;
  const Key* key = nullptr;
  if (sldSipIsResponse(text)) {
    std::string branch;
    SldPrcAddr a;
    if (sldSipTopBranch(text, &branch) && sldBranchProcess(branch, &a)) prc = mFindPrc(a.mVC, a.mInst);
  } else {
    auto it = mKeys.find(sldSipRequestUri(text));
    if (it != mKeys.end()) {
      key = &it->second;
      prc = mFindPrc(key->mOwner.mVC, key->mOwner.mInst);
    }
  }
  if (prc < 0) prc = mDefaultPrc();
  Link* link = nullptr;
  std::vector<Link*> lps;
  for (auto& lk : mLinks)
    if (lk->mFd >= 0 && lk->mPrc == prc) {
      if (lk->mSlot < 0 && prot == sldTpProtTCP) link = lk.get();
      if (lk->mSlot >= 0) lps.push_back(lk.get());
    }
  // Round robin: with three LP links open for process 2 and mRr[2] at 4, lps[1] is chosen and
  // mRr[2] becomes 5.
  if (prot == sldTpProtUDP && !lps.empty()) link = lps[mRr[prc]++ % lps.size()];
  if (link == nullptr || text.size() > SLD_MAX_SIP_MSG_LEN) {
    ++mNoLink;
    return;
  }
  // The fixed head is built in a zeroed struct, and only its SLD_IN_SIP_FIX bytes are copied in
  // front of the text.
  std::string body(SLD_IN_SIP_FIX, '\0');
  SldInSIPMsg head;
  memset(&head, 0, SLD_IN_SIP_FIX);
  head.mProt = prot;
  head.mIPver = bkIPvModeV4;
  toTpAddr(src, &head.mSrc);
  toTpAddr(dst, &head.mDest);
  head.mIMSEntType = sldIMSEntityPCSCF;
  // A match on a wildcard key is flagged, and its VDN travels with the message.
  if (key != nullptr && key->mWCard == uTrue) {
    head.mIsWCardMatch = uTrue;
    snprintf(head.mVDN, sizeof(head.mVDN), "%s", key->mVDN.c_str());
  }
  head.mSIPMsgLen = static_cast<xui32>(text.size());
  memcpy(&body[0], &head, SLD_IN_SIP_FIX);
  const SldSite::Prc& p = mSite.mPrcs[static_cast<size_t>(prc)];
  // Counted `in` once its last byte is written (mSettleLink); a link that
  // fails has counted it `nolink` as it closed.
  if (mSendFrame(link, sldMsgTypeInSIPMsg, SldPrcAddr{p.mVC, p.mInst}, body + text, true) == sldOutQueueRtnFull)
    ++mFull;
}

// Violations of closed links plus those the open links' readers hold.
unsigned SldServer::mViolations() const {
  unsigned n = 0;
  for (unsigned v : mViolClosed) n += v;
  for (auto& lk : mLinks) n += lk->mReader.total();
  return n;
}

// Only message types received at least once are listed; every violation kind is listed. Links
// count only when open. The HA share appears only when managers are polled.
std::string SldServer::mStatus() const {
  std::ostringstream s;
  s << "sld status";
  for (int t = 1; t < sldMsgType_MAX; ++t)
    if (mRecv[t] != 0) s << " " << sldMsgType2Str(t) + 10 << "=" << mRecv[t];
  s << " in=" << mInSip << " out=" << mOutSip << " nolink=" << mNoLink << " notsent=" << mNotSent
    << " full=" << mFull << " badtcp=" << mBadTcp << " violations=" << mViolations();
  for (int v = 0; v < sldViol_MAX; ++v) {
    unsigned n = mViolClosed[v];
    for (auto& lk : mLinks) n += lk->mReader.mViol[v];
    s << " " << sldViolation2Str(v) << "=" << n;
  }
  int hub = 0, lp = 0;
  for (auto& lk : mLinks) (lk->mSlot < 0 ? hub : lp) += lk->mFd >= 0 ? 1 : 0;
  s << " links hub=" << hub << " lp=" << lp << " keys=" << mKeys.size() << " regs=" << mRegs.size();
  if (mHa.mPollCount() != 0) s << " ha=" << mHa.mUp() << "/" << mHa.mPollCount();
  return s.str();
}

// answered is the latest answer among the process's open hub links; an LP's PrcInfo answer does
// not count. Then any open link of the process, hub or LP, with a later frame makes it "in". For
// example, a hub answer at 12 and an LP watchdog at 15 give "in"; a last frame at 9 gives
// "linked".
const char* SldServer::mServiceOf(size_t i) const {
  unsigned long answered = 0;  // the latest answer on an open hub link of its own
  bool linked = false;
  for (const auto& lk : mLinks) {
    if (lk->mFd < 0 || lk->mPrc != static_cast<int>(i)) continue;
    linked = true;
    if (lk->mSlot < 0 && lk->mAnsweredAt > answered) answered = lk->mAnsweredAt;
  }
  if (answered != 0)
    for (const auto& lk : mLinks)
      if (lk->mFd >= 0 && lk->mPrc == static_cast<int>(i) && lk->mHeardAt > answered) return "in";
  return linked ? "linked" : "down";
}

// For example, "10/2/1=in 11/2/1=down" for two processes.
std::string SldServer::mServed() const {
  std::string out;
  for (size_t i = 0; i < mSite.mPrcs.size(); ++i) {
    const SldSite::Prc& p = mSite.mPrcs[i];
    if (!out.empty()) out += ' ';
    out += std::to_string(p.mHost) + "/" + std::to_string(p.mVC) + "/" + std::to_string(p.mInst) + "=" +
           mServiceOf(i);
  }
  return out;
}

// Matches host and instance only, not the cluster. The first match in topology order wins.
int SldServer::mPrcOf(unsigned host, unsigned inst) const {
  for (size_t i = 0; i < mSite.mPrcs.size(); ++i)
    if (mSite.mPrcs[i].mHost == host && mSite.mPrcs[i].mInst == inst) return static_cast<int>(i);
  return -1;
}
