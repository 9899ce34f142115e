// One connection's outgoing queue in the stand-in distributor: whole items
// (a link frame, a SIP message towards a UE, an HA packet) in the order
// they were given, behind whatever the socket did not take at once. The
// distributor's single loop never waits for a socket: an item goes out now
// as far as the socket takes it, the rest waits here and is written when
// poll reports the socket writable (mFlush). The first bytes of an item are
// written only with the rest of it queued, so a stalled peer costs only its
// own messages and the stream keeps its framing: once written in part, an
// item is finished before any later one starts, and it is never dropped
// while its connection stays open.
//
// Two kinds of item: SIP (droppable) and control (a link's Watchdog,
// PrcInfoRes, CtrlTblRes; the HA packets). The bound applies to what is
// queued:
//   - a SIP item that would take the queued bytes above the bound is
//     refused whole (sldOutQueueRtnFull) and nothing of it is written;
//   - a control item is never refused for SIP: it is queued as long as the
//     queued bytes stay within twice the bound. Beyond that the peer has
//     read nothing for long while asking on: sldOutQueueRtnFull, and the
//     caller closes the connection.
// An item that the socket takes whole while nothing waits is never queued,
// so a peer that keeps up costs one send per item, as a direct write.
//
// Test equipment; world thread of the distributor only, no locking.
#ifndef SLDOUTQUEUE_H
#define SLDOUTQUEUE_H

#include <deque>
#include <string>

enum SldOutQueueRtn {
  sldOutQueueRtnSent = 0,  // nothing of it (or of the queue) is left waiting
  sldOutQueueRtnQueued,    // it (or the rest of the queue) waits for POLLOUT
  sldOutQueueRtnFull,      // refused whole at the bound; nothing of it written
  sldOutQueueRtnError,     // the socket failed (peer gone): close it
  sldOutQueueRtn_MAX
};
const char* sldOutQueueRtn2Str(int rtn);

// Milliseconds of the monotonic clock (the queues' and the HA links' time).
long long sldNowMs();

// A queue whose socket takes nothing for this long has its connection
// closed by its owner (a peer that stops for a few seconds keeps it).
constexpr long long kSldStallMs = 10000;

class SldOutQueue {
 public:
  // bound: bytes of queued items above which SIP is refused (> 0).
  explicit SldOutQueue(size_t bound) : mLimit(bound) {}

  // Takes one whole item. When nothing waits and fd >= 0 the socket is
  // written at once (send, MSG_NOSIGNAL, never waiting) and only what it
  // did not take is queued; with fd < 0 (a connect still in progress) the
  // item is queued whole. nowMs starts the stall time when the queue was
  // empty. Sent, Queued, Full (sip: the bound; control: twice the bound)
  // or Error (the send failed; the item is queued and counts for mSip()).
  SldOutQueueRtn mPush(int fd, std::string item, bool sip, long long nowMs);
  // Writes queued items, oldest first, as far as the socket takes them.
  // Sent when the queue is empty after, Queued when some waits, Error when
  // the socket failed (the queue is kept for the caller to count).
  SldOutQueueRtn mFlush(int fd, long long nowMs);

  bool mWaiting() const { return !mItems.empty(); }
  size_t mQueuedBytes() const { return mQueued; }
  // SIP items waiting, the one written in part included.
  size_t mSip() const { return mSipWaiting; }
  // SIP items whose last byte went to the socket since the last call.
  unsigned mTakeSipDone() {
    const unsigned n = mSipDone;
    mSipDone = 0;
    return n;
  }
  // How long the queue has waited without the socket taking a byte; 0 when
  // nothing waits.
  long long mStalledMs(long long nowMs) const { return mItems.empty() ? 0 : nowMs - mProgressAt; }
  // Forgets every item (the connection is closing).
  void mClear();

 private:
  struct Item {
    std::string mBytes;
    bool mSip;
  };
  // Counts `written` bytes off the front: items written whole are popped.
  void mAdvance(size_t written, long long nowMs);

  size_t mLimit;
  std::deque<Item> mItems;
  size_t mHeadOff = 0;  // bytes of the front item already written
  size_t mQueued = 0;   // bytes waiting, all items
  size_t mSipWaiting = 0;
  unsigned mSipDone = 0;
  long long mProgressAt = 0;  // when the socket last took bytes (or the queue began)
};

#endif  // SLDOUTQUEUE_H
