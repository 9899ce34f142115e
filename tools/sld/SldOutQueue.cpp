// One connection's outgoing queue (see SldOutQueue.h).
#include "SldOutQueue.h"

#include <errno.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <time.h>

namespace {

// Indexed by SldOutQueueRtn value, in the enum's order.
const char* const kRtnNames[sldOutQueueRtn_MAX] = {"sent", "queued", "full", "error"};

// Items written by one sendmsg at most.
constexpr size_t kIovMax = 64;

// Bytes the socket took now: >= 0, or -1 on a failure other than "no room".
// One item goes by a plain send (the common case: nothing waits).
ssize_t sendNow(int fd, const iovec* iov, size_t n) {
  msghdr mh = {};
  mh.msg_iov = const_cast<iovec*>(iov);
  mh.msg_iovlen = n;
  for (;;) {
    // MSG_NOSIGNAL turns a gone peer into EPIPE instead of SIGPIPE; MSG_DONTWAIT never blocks
    // whatever the socket's own flags.
    const ssize_t w = n == 1 ? send(fd, iov->iov_base, iov->iov_len, MSG_NOSIGNAL | MSG_DONTWAIT)
                             : sendmsg(fd, &mh, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (w >= 0) return w;
    if (errno == EINTR) continue;
    // A full socket counts as 0 bytes taken, not a failure.
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
  }
}

}  // namespace

const char* sldOutQueueRtn2Str(int rtn) { return rtn >= 0 && rtn < sldOutQueueRtn_MAX ? kRtnNames[rtn] : "UNKNOWN"; }

long long sldNowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // E.g. 5 s and 250000000 ns give 5250 ms.
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

SldOutQueueRtn SldOutQueue::mPush(int fd, std::string item, bool sip, long long nowMs) {
  const size_t limit = sip ? mLimit : 2 * mLimit;
  // The bound is checked before any write, so an oversized SIP item is refused even when the
  // socket could take it now.
  if (mQueued + item.size() > limit) return sldOutQueueRtnFull;
  size_t written = 0;
  bool failed = false;
  // Sending only when nothing waits keeps items in order behind queued ones.
  if (mItems.empty() && fd >= 0) {
    const iovec iov = {&item[0], item.size()};
    const ssize_t w = sendNow(fd, &iov, 1);
    // A failed one is kept too, so that the caller counts it with the rest
    // when it closes.
    failed = w < 0;
    written = failed ? 0 : static_cast<size_t>(w);
    if (written == item.size()) {
      if (sip) ++mSipDone;
      return sldOutQueueRtnSent;
    }
  }
  // Only an item that becomes the head takes the bytes already written and starts the stall clock;
  // behind others it is queued whole.
  if (mItems.empty()) {
    mHeadOff = written;
    mProgressAt = nowMs;
  }
  mQueued += item.size() - written;
  if (sip) ++mSipWaiting;
  mItems.push_back({std::move(item), sip});
  return failed ? sldOutQueueRtnError : sldOutQueueRtnQueued;
}

SldOutQueueRtn SldOutQueue::mFlush(int fd, long long nowMs) {
  while (!mItems.empty()) {
    iovec iov[kIovMax];
    size_t n = 0;
    size_t offered = 0;
    // At most 64 items per sendmsg; the head starts past its written bytes.
    for (auto it = mItems.begin(); it != mItems.end() && n < kIovMax; ++it, ++n) {
      const size_t skip = n == 0 ? mHeadOff : 0;
      iov[n].iov_base = &it->mBytes[skip];
      iov[n].iov_len = it->mBytes.size() - skip;
      offered += iov[n].iov_len;
    }
    const ssize_t w = sendNow(fd, iov, n);
    if (w < 0) return sldOutQueueRtnError;
    if (w == 0) return sldOutQueueRtnQueued;
    mAdvance(static_cast<size_t>(w), nowMs);
    // A short write means the socket is full; a full one goes round for the next 64 items.
    if (static_cast<size_t>(w) < offered) return sldOutQueueRtnQueued;
  }
  return sldOutQueueRtnSent;
}

void SldOutQueue::mAdvance(size_t written, long long nowMs) {
  mProgressAt = nowMs;
  mQueued -= written;
  // E.g. head 100 bytes with mHeadOff 40 and next 50: writing 80 finishes the head with 60 and
  // leaves mHeadOff 20 on the next.
  while (written > 0) {
    Item& front = mItems.front();
    const size_t left = front.mBytes.size() - mHeadOff;
    if (written < left) {
      mHeadOff += written;
      return;
    }
    written -= left;
    if (front.mSip) {
      --mSipWaiting;
      ++mSipDone;
    }
    mItems.pop_front();
    mHeadOff = 0;
  }
}

void SldOutQueue::mClear() {
  mItems.clear();
  mHeadOff = 0;
  // mSipDone is kept: items already delivered are still for mTakeSipDone to report.
  mQueued = 0;
  mSipWaiting = 0;
}
