// The stand-in distributor's HA view (see SldHa.h).
#include "SldHa.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "HaText.h"
#include "HaType.h"
#include "HamgrView.h"

namespace {

// Delay before a down link's next connect attempt; mStartDue sets it when an attempt begins and
// mClose when a link drops, so a manager that refuses is tried about ten times a second at most.
constexpr long long kRetryMs = 100;
// A TPKT head is version byte 3, a reserved byte, then the packet's whole length big-endian, the
// head included.
constexpr size_t kTpktHead = 4;

// The numeric address of a name in one family; false when it does not resolve.
bool resolve(const char* name, int family, std::string* addr) {
  addrinfo hints;
  memset(&hints, 0, sizeof(hints));
  hints.ai_family = family;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  // Only the first result is used, so for a name with several addresses getaddrinfo's order
  // decides which one the link dials.
  if (getaddrinfo(name, nullptr, &hints, &res) != 0 || res == nullptr) return false;
  char text[INET6_ADDRSTRLEN] = {0};
  // The family asked for in hints decides the cast: with AF_INET6 every result's ai_addr is a
  // sockaddr_in6.
  const void* raw = family == AF_INET6 ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(res->ai_addr)->sin6_addr)
                                       : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr);
  const bool ok = inet_ntop(family, raw, text, sizeof(text)) != nullptr;
  freeaddrinfo(res);
  if (ok) *addr = text;
  return ok;
}

// A 724-byte TPKT packet around one HaMsg.
std::string packet(const HaMsg& msg) {
  std::string pkt(HA_PKT_LEN, '\0');
  pkt[0] = 3;
  pkt[1] = 0;
  // High byte first: a length of 724 (0x02D4) gives bytes 0x02 and 0xD4.
  pkt[2] = static_cast<char>((HA_PKT_LEN >> 8) & 0xFF);
  pkt[3] = static_cast<char>(HA_PKT_LEN & 0xFF);
  memcpy(&pkt[kTpktHead], &msg, sizeof(msg));
  return pkt;
}

}  // namespace

SldHaView::SldHaView(const SldSite& site, FILE* out) : mSite(site), mOut(out) {}

SldHaView::~SldHaView() {
  // Only connecting or up links hold a socket; down links keep -1.
  for (Link& lk : mLinks)
    if (lk.mFd >= 0) close(lk.mFd);
}

void SldHaView::mSay(const char* fmt, ...) {
  // A null out silences the lines; the view's state still changes as usual.
  if (mOut == nullptr) return;
  va_list ap;
  va_start(ap, fmt);
  vfprintf(mOut, fmt, ap);
  va_end(ap);
  fputc('\n', mOut);
  // Flushed per line so a reader of out sees each event as it happens.
  fflush(mOut);
}

bool SldHaView::mAdd(const std::string& manager, std::string* err) {
  Link lk;
  lk.mText = manager;
  // The last colon splits, so an IPv6 literal keeps its own colons: "::1:5000" gives host "::1"
  // and port "5000".
  const size_t c = manager.rfind(':');
  const std::string portText = c == std::string::npos ? manager : manager.substr(c + 1);
  char* end = nullptr;
  const long port = strtol(portText.c_str(), &end, 10);
  // end must reach the terminator, so "5000x" fails; "abc" leaves end at its start and fails too.
  if (portText.empty() || *end != '\0' || port < 1 || port > 65535) {
    *err = "--ha " + manager + ": not [address:]port";
    return false;
  }
  lk.mPort = static_cast<xui16>(port);
  if (c == std::string::npos) {
    // Where the HA library's client looks for its manager.
    if (resolve("localhost6", AF_INET6, &lk.mAddr))
      lk.mFamily = AF_INET6;
    else if (resolve("localhost", AF_INET, &lk.mAddr))
      lk.mFamily = AF_INET;
    else {
      *err = "--ha " + manager + ": neither localhost6 nor localhost resolves";
      return false;
    }
  } else {
    std::string host = manager.substr(0, c);
    // Brackets are stripped only with something inside: "[::1]:5000" gives "::1"; "[]" stays as it
    // is and does not resolve.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    in6_addr probe;
    // A host that is not an IPv6 literal is resolved as IPv4 only, so a name with only IPv6
    // addresses fails here.
    lk.mFamily = inet_pton(AF_INET6, host.c_str(), &probe) == 1 ? AF_INET6 : AF_INET;
    if (!resolve(host.c_str(), lk.mFamily, &lk.mAddr)) {
      *err = "--ha " + manager + ": the address does not resolve";
      return false;
    }
  }
  // The new link is down with retry time 0, so the first mStartDue dials it at once.
  mLinks.push_back(lk);
  return true;
}

void SldHaView::mStartDue() {
  const long long now = sldNowMs();
  // A manager that takes nothing for so long loses its link, which is
  // opened again (and asks VIEW again).
  for (Link& lk : mLinks)
    if (lk.mState == stateUp && lk.mOut.mStalledMs(now) >= kSldStallMs) mClose(&lk);
  // A link just closed above has mRetryAt 100 ms ahead (mClose), so it is not redialled in the
  // same call.
  for (Link& lk : mLinks) {
    if (lk.mState != stateDown || now < lk.mRetryAt) continue;
    sockaddr_storage ss;
    memset(&ss, 0, sizeof(ss));
    socklen_t len;
    if (lk.mFamily == AF_INET6) {
      sockaddr_in6* a = reinterpret_cast<sockaddr_in6*>(&ss);
      a->sin6_family = AF_INET6;
      a->sin6_port = htons(lk.mPort);
      inet_pton(AF_INET6, lk.mAddr.c_str(), &a->sin6_addr);
      len = sizeof(*a);
    } else {
      sockaddr_in* a = reinterpret_cast<sockaddr_in*>(&ss);
      a->sin_family = AF_INET;
      a->sin_port = htons(lk.mPort);
      inet_pton(AF_INET, lk.mAddr.c_str(), &a->sin_addr);
      len = sizeof(*a);
    }
    // Set before the attempt, so a failing socket or connect waits 100 ms like any other failure.
    lk.mRetryAt = now + kRetryMs;
    lk.mFd = socket(lk.mFamily, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (lk.mFd < 0) continue;
    // A loopback connect can complete at once; the link then registers now instead of waiting for
    // POLLOUT.
    if (connect(lk.mFd, reinterpret_cast<sockaddr*>(&ss), len) == 0) {
      mOnUp(&lk);
    } else if (errno == EINPROGRESS) {
      lk.mState = stateConnecting;
    } else {
      close(lk.mFd);
      lk.mFd = -1;
    }
  }
}

size_t SldHaView::mPollCount() const { return mLinks.size(); }

// One entry per link in link order, whatever its state, so mServe finds a link's entry by the same
// index.
void SldHaView::mAddPolls(std::vector<pollfd>* pf) const {
  // A link without a socket still takes its place (fd -1 is not polled).
  for (const Link& lk : mLinks) {
    // A connecting socket waits for POLLOUT, which marks the end of its connect; an up link asks
    // POLLOUT only while its queue holds bytes, so an idle link does not wake the loop.
    short ev = POLLOUT;
    if (lk.mState == stateUp) ev = static_cast<short>(POLLIN | (lk.mOut.mWaiting() ? POLLOUT : 0));
    pf->push_back({lk.mFd, ev, 0});
  }
}

void SldHaView::mServe(const pollfd* pf) {
  for (size_t i = 0; i < mLinks.size(); ++i) {
    Link& lk = mLinks[i];
    // An entry whose fd is no longer the link's socket belongs to a connection that has since
    // changed, and is skipped.
    if (lk.mFd < 0 || pf[i].fd != lk.mFd || pf[i].revents == 0) continue;
    if (lk.mState == stateConnecting) {
      int e = 0;
      socklen_t el = sizeof(e);
      // SO_ERROR carries the result of the non-blocking connect.
      if (getsockopt(lk.mFd, SOL_SOCKET, SO_ERROR, &e, &el) != 0 || e != 0) {
        // Refused: the manager is not up yet; no line for every attempt.
        close(lk.mFd);
        lk.mFd = -1;
        // mRetryAt was set when the attempt began, so the next one comes 100 ms after that; no
        // HALINK line, since the link never came up.
        lk.mState = stateDown;
        continue;
      }
      mOnUp(&lk);
      continue;
    }
    // A write failure closes the link before any read is tried.
    if ((pf[i].revents & (POLLOUT | POLLERR | POLLHUP)) != 0 && lk.mOut.mWaiting() &&
        lk.mOut.mFlush(lk.mFd, sldNowMs()) == sldOutQueueRtnError) {
      mClose(&lk);
      continue;
    }
    // POLLERR and POLLHUP also go to mRead, where recv returns the error or end of stream and the
    // link closes.
    if ((pf[i].revents & (POLLIN | POLLERR | POLLHUP)) != 0) mRead(&lk);
  }
}

void SldHaView::mClose(Link* lk) {
  if (lk->mFd >= 0) close(lk->mFd);
  // Taken before the state resets, so only a link that was up prints a down line.
  const bool wasUp = lk->mState == stateUp;
  lk->mFd = -1;
  lk->mState = stateDown;
  // A half-received packet and the queued output are dropped; the next connection frames afresh
  // and sends REGISTER and VIEW again.
  lk->mIn.clear();
  lk->mOut.mClear();
  lk->mRetryAt = sldNowMs() + kRetryMs;
  if (wasUp) mSay("HALINK %u down", lk->mPort);
}

void SldHaView::mOnUp(Link* lk) {
  lk->mState = stateUp;
  HaMsg msg;
  memset(&msg, 0, sizeof(msg));
  msg.mMsgID = haMsgID_REGISTER;
  msg.u.mReg.mID.ipcid_s.mHostID = mSite.mHostID;
  msg.u.mReg.mID.ipcid_s.mBlkID = mSite.mBlkID;
  msg.u.mReg.mID.ipcid_s.mInstID = 0;
  // A monitoring client: the managers of two hosts tell it about every
  // server, not only those of the host it registered as.
  msg.u.mReg.mMonitor = uTrue;
  HaMsg view;
  memset(&view, 0, sizeof(view));
  view.mMsgID = static_cast<HaMsgID>(HAMGR_MSG_VIEW);
  const long long now = sldNowMs();
  // REGISTER is pushed before VIEW and the queue keeps order, so the manager reads them in that
  // order even when part of them waits for POLLOUT.
  if (lk->mOut.mPush(lk->mFd, packet(msg), false, now) == sldOutQueueRtnError ||
      lk->mOut.mPush(lk->mFd, packet(view), false, now) == sldOutQueueRtnError) {
    mClose(lk);
    return;
  }
  mSay("HALINK %u up", lk->mPort);
}

void SldHaView::mRead(Link* lk) {
  char buf[8192];
  for (;;) {
    // The socket is non-blocking: everything waiting is read into mIn before any packet is parsed.
    const ssize_t n = recv(lk->mFd, buf, sizeof(buf), 0);
    if (n > 0) {
      lk->mIn.append(buf, static_cast<size_t>(n));
      continue;
    }
    // EINTR also ends this read; poll reports the socket again. End of stream (0) or any other
    // error closes the link.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
    mClose(lk);
    return;
  }
  while (lk->mIn.size() >= kTpktHead) {
    const unsigned char* h = reinterpret_cast<const unsigned char*>(lk->mIn.data());
    const size_t len = (static_cast<size_t>(h[2]) << 8) | h[3];
    // The head is checked as soon as its 4 bytes are here, so a bad stream closes without waiting
    // for a body.
    if (h[0] != 3 || len != HA_PKT_LEN) {
      mSay("HALINK %u bad packet version=%u len=%zu", lk->mPort, h[0], len);
      mClose(lk);
      return;
    }
    if (lk->mIn.size() < len) break;
    mOnPacket(lk->mIn.data() + kTpktHead);
    lk->mIn.erase(0, len);
  }
}

void SldHaView::mOnPacket(const char* raw) {
  HaMsg msg;
  // Copied into an HaMsg of its own, since the bytes in mIn need not be aligned for it.
  memcpy(&msg, raw, sizeof(msg));
  if (msg.mMsgID != haMsgID_NOTIFY) return;
  const HaEvent& ev = msg.u.mNotify;
  if (ev.mType != haEventType_HA_STATUS_CHANGED && ev.mType != haEventType_MONITOR) return;
  const xui8 vs = ev.u.mStatus.mVServerID;
  const xui32 cur = static_cast<xui32>(ev.u.mStatus.mCurStatus);
  auto it = mStatus.find(vs);
  // A repeated status prints nothing and leaves the active hosts as they are.
  if (it != mStatus.end() && it->second == cur) return;
  mStatus[vs] = cur;
  mSay("HA %u %s", vs, haStatus2Str(static_cast<HaStatus>(cur), nullptr));
  // A set gives each cluster once, however many servers it has; each is recomputed, since one
  // server's change can move its cluster's active host.
  std::set<xui8> clusters;
  for (const SldSite::VServer& v : mSite.mVServers) clusters.insert(v.mVC);
  for (xui8 vc : clusters) {
    const xui8 host = mActiveHost(vc);
    auto a = mActive.find(vc);
    // A cluster not yet printed is printed only when it has an active host; after that, each
    // change prints, 0 included.
    if (a != mActive.end() ? a->second == host : host == 0) continue;
    mActive[vc] = host;
    mSay("ACTIVE vclust=%u host=%u", vc, host);
  }
}

xui8 SldHaView::mActiveHost(xui8 vc) const {
  for (const SldSite::VServer& v : mSite.mVServers) {
    if (v.mVC != vc) continue;
    auto it = mStatus.find(v.mID);
    // Servers are checked in mVServers order, so when two of a cluster both have bit 0 set the
    // first one's host is returned.
    if (it != mStatus.end() && (it->second & 1u) != 0) return v.mHost;
  }
  return 0;
}

int SldHaView::mUp() const {
  int n = 0;
  for (const Link& lk : mLinks) n += lk.mState == stateUp ? 1 : 0;
  return n;
}
