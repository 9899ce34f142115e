// The send path against raw peers: immediate writes, the outgoing queue
// under a peer that does not read (overflow, growth, a replaced queue), the
// length limits, write failures and the blocking switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BkCTCPTestUtil.h"
#include "BkTestLog.h"

using namespace bkt;

namespace {

// Drives the send side of one library connection against a raw socket peer and checks the bytes
// the peer gets, the outgoing queue and the recorded events. openStalled gives a raw-framing
// connection small socket buffers, and fillUntilInFlight sends until mDoingWrite shows a write in
// flight, so later sends wait in the GenPool queue. drain runs the world while reading until a
// byte count arrives. peerReads reads without running it, so the tests can tell writes made inside
// a send from writes made when the world reports the socket writable. Messages come from pattern,
// so byte comparisons check both order and content.
constexpr size_t kMsgLen = 1000;

std::string msgNo(unsigned i) { return pattern(kMsgLen, i); }

// Making the peer non-blocking lets the recv loops stop as soon as the socket is empty instead of
// stalling the world loop.
void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Runs the world while the peer reads, until `want` bytes arrived.
std::string drain(EnginePeer& ep, size_t want, int timeoutMs = 10000) {
  setNonBlocking(ep.peer.fd);
  std::string got;
  char buf[65536];
  runUntil(ep.w,
           [&] {
             for (;;) {
               ssize_t n = recv(ep.peer.fd, buf, sizeof(buf), 0);
               // Stops on 0 or -1, meaning nothing more for now or the socket closed, and then
               // checks the total. runUntil's result is ignored, so a timeout shows up as a short
               // string at the caller.
               if (n <= 0) break;
               got.append(buf, static_cast<size_t>(n));
             }
             return got.size() >= want;
           },
           timeoutMs);
  return got;
}

// A connection whose peer reads nothing and whose socket buffers are small.
bool openStalled(EnginePeer& ep, unsigned poolGrow, BkCTCPConnOutBuffGrowNotifyFn growFn = nullptr,
                 unsigned maxLen = 65000) {
  BkCTCPInitOpt opt;
  bkCTCPInitOptSetDefault(&opt);
  // The tests use 0 for a queue that cannot grow and 65536 for one that grows from 65536 to
  // 131072.
  opt.mPoolGrowNum = poolGrow;
  opt.mSockBuffLen = 4096;
  opt.mOutBuffGorwNotifyFn = growFn;
  opt.mMaxReadHandleBufSize = maxLen;
  return ep.open(bkCTCPEntityNoHead, &opt, nullptr, AF_INET, 4096);
}

// Sends small messages until one stays in flight (the socket is full); what
// was sent is appended to `sent`.
void fillUntilInFlight(EnginePeer& ep, std::string* sent) {
  // The loop ends once a send leaves a write in flight, and the ASSERT bounds it at 100000 sends.
  for (unsigned i = 0; ep.conn->mMsg->mDoingWrite == 0; ++i) {
    std::string m = pattern(100, i);
    ASSERT_EQ(bkCTCPConnSend(ep.conn, &m[0], 100, uFalse), bkRtn_SUCCESS);
    *sent += m;
    ASSERT_LT(i, 100000u);
  }
}

// Reads whatever the peer has without running the world.
void peerReads(EnginePeer& ep, std::string* got) {
  setNonBlocking(ep.peer.fd);
  char buf[65536];
  ssize_t n;
  while ((n = recv(ep.peer.fd, buf, sizeof(buf), 0)) > 0) got->append(buf, static_cast<size_t>(n));
}

TEST(BkTcpSend, WritesAtOnceWhenNothingIsPending) {
  EnginePeer ep;
  ASSERT_TRUE(ep.open(bkCTCPEntityHead));
  std::string stream;
  for (unsigned i = 0; i < 5; ++i) {
    std::string f = head24Frame(pattern(100 + i, i));
    stream += f;
    ASSERT_EQ(bkCTCPConnSend(ep.conn, &f[0], static_cast<unsigned>(f.size()), uFalse),
              bkRtn_SUCCESS);
    f.assign(f.size(), 'Z');  // the caller's buffer is free again at once
  }
  // Starting at uTrue proves that IsWriting wrote uFalse, so none of the five frames stayed
  // queued.
  Boolean writing = uTrue;
  ASSERT_EQ(bkCTCPConnIsWriting(ep.conn, &writing), bkRtn_SUCCESS);
  EXPECT_EQ(writing, uFalse);
  EXPECT_EQ(readSome(ep.peer.fd, 100), stream);
}

TEST(BkTcpSend, TpktSendFillsTheHead) {
  EnginePeer ep;
  ASSERT_TRUE(ep.open(bkCTCPEntityTPKT));
  static BkCTCPParamsTPKT pkt;
  // The 0x55 fill shows that SendTPKT writes the head itself. The peer gets 4 bytes for an empty
  // body and 7 for "abc", and a body of 65532 makes 65532 + 4 = 65536, which is refused.
  memset(&pkt, 0x55, sizeof(pkt));
  ASSERT_EQ(bkCTCPConnSendTPKT(ep.conn, &pkt, 0, uFalse), bkRtn_SUCCESS);
  EXPECT_EQ(readSome(ep.peer.fd, 100), std::string("\x03\x00\x00\x04", 4));
  memcpy(pkt.mBody, "abc", 3);
  ASSERT_EQ(bkCTCPConnSendTPKT(ep.conn, &pkt, 3, uFalse), bkRtn_SUCCESS);
  EXPECT_EQ(readSome(ep.peer.fd, 100), std::string("\x03\x00\x00\x07" "abc", 7));
  BkTestLog log(L_CRIT);
  EXPECT_EQ(bkCTCPConnSendTPKT(ep.conn, &pkt, 65532, uFalse), bkRtn_BADSTATE);
  EXPECT_TRUE(log.has("sendLen(65536)"));
  EXPECT_EQ(bkCTCPConnSendTPKT(nullptr, &pkt, 3, uFalse), bkRtn_BADARG);
  EXPECT_EQ(bkCTCPConnSendTPKT(ep.conn, nullptr, 3, uFalse), bkRtn_BADARG);
  // None of the refused calls put bytes on the wire.
  EXPECT_EQ(readSome(ep.peer.fd, 50), "");
}

TEST(BkTcpSend, LengthLimitsSendNothing) {
  EnginePeer ep;
  ASSERT_TRUE(ep.open(bkCTCPEntityNoHead));
  std::string big(70000, 'x');
  BkTestLog log(L_CRIT | L_MIN);
  // Null or zero arguments give BADARG and lengths above the limit give BADSTATE. Only the three
  // BADSTATE refusals log "send fail", no event is raised, and 65000 is the largest length
  // accepted here.
  EXPECT_EQ(bkCTCPConnSend(ep.conn, &big[0], 0, uFalse), bkRtn_BADARG);
  EXPECT_EQ(bkCTCPConnSend(ep.conn, nullptr, 10, uFalse), bkRtn_BADARG);
  EXPECT_EQ(bkCTCPConnSend(nullptr, &big[0], 10, uFalse), bkRtn_BADARG);
  EXPECT_EQ(bkCTCPConnSend(ep.conn, &big[0], 65001, uFalse), bkRtn_BADSTATE);
  EXPECT_TRUE(log.has("sendLen(65001) "));
  // Above the default write limit: refused whole, never cut to the low bits
  // (70000 & 0xFFFF).
  EXPECT_EQ(bkCTCPConnSend(ep.conn, &big[0], 70000, uFalse), bkRtn_BADSTATE);
  EXPECT_TRUE(log.has("sendLen(70000) "));
  EXPECT_EQ(bkCTCPConnSend(ep.conn, &big[0], 65536 + 5, uFalse), bkRtn_BADSTATE);
  EXPECT_EQ(log.count("bkCTCPConnSend : send fail"), 3);
  EXPECT_EQ(readSome(ep.peer.fd, 50), "");
  EXPECT_EQ(ep.rec.events.size(), 1u);
  EXPECT_EQ(bkCTCPConnSend(ep.conn, &big[0], 65000, uFalse), bkRtn_SUCCESS);
  EXPECT_EQ(drain(ep, 65000).size(), 65000u);
}

// The load-distributor link raises its limit to carry 131212-byte messages:
// such a message goes out whole, at once or through the queue, and one that
// the queue cannot hold is refused without leaving a part of it queued.
TEST(BkTcpSend, MessagesAboveSixteenBitsWithinTheEntityLimit) {
  // 24 + 116 + 131072 = 131212, above 65536 but below the 140000 limit set for the entity.
  const unsigned kBig = 24 + 116 + 131072;
  const std::string big = pattern(kBig, 9);
  {
    SCOPED_TRACE("written at once");
    EnginePeer ep;
    BkCTCPInitOpt opt;
    bkCTCPInitOptSetDefault(&opt);
    opt.mMaxReadHandleBufSize = 140000;
    ASSERT_TRUE(ep.open(bkCTCPEntityNoHead, &opt));
    std::string b = big;
    ASSERT_EQ(bkCTCPConnSend(ep.conn, &b[0], kBig, uFalse), bkRtn_SUCCESS);
    b.assign(b.size(), 'Z');
    BkTestLog log(L_CRIT);
    std::string over(140001, 'o');
    EXPECT_EQ(bkCTCPConnSend(ep.conn, &over[0], 140001, uFalse), bkRtn_BADSTATE);
    EXPECT_TRUE(log.has("sendLen(140001) "));
    EXPECT_TRUE(drain(ep, kBig) == big);
  }
  {
    SCOPED_TRACE("queued behind a message in flight");
    EnginePeer ep;
    ASSERT_TRUE(openStalled(ep, 65536, nullptr, 140000));
    std::string sent;
    fillUntilInFlight(ep, &sent);
    std::string b = big;
    ASSERT_EQ(bkCTCPConnSend(ep.conn, &b[0], kBig, uFalse), bkRtn_SUCCESS);
    b.assign(b.size(), 'Z');
    sent += big;
    unsigned count = 0;
    bkCTCPConnGetMsgCount(ep.conn, &count);
    EXPECT_EQ(count, 3u);  // 65528 + 65528 + 156 bytes
    std::string after = pattern(100, 77);
    ASSERT_EQ(bkCTCPConnSend(ep.conn, &after[0], 100, uFalse), bkRtn_SUCCESS);
    sent += after;
    // A queue that can grow takes the big message without an overflow, and the message sent after
    // it still arrives after it.
    EXPECT_EQ(ep.rec.count(bkCTCPStateOVERFLOW), 0);
    std::string got = drain(ep, sent.size());
    EXPECT_EQ(got.size(), sent.size());
    EXPECT_TRUE(got == sent);
  }
  {
    SCOPED_TRACE("queue that cannot grow");
    EnginePeer ep;
    ASSERT_TRUE(openStalled(ep, 0, nullptr, 140000));
    std::string sent;
    fillUntilInFlight(ep, &sent);
    std::string b = big;
    // A queue that cannot grow refuses the big message whole: one OVERFLOW, a count of 0, and the
    // connection stays CONNECTED and keeps its order.
    EXPECT_EQ(bkCTCPConnSend(ep.conn, &b[0], kBig, uFalse), bkRtn_BADSTATE);
    EXPECT_EQ(ep.rec.count(bkCTCPStateOVERFLOW), 1);
    unsigned count = 1;
    bkCTCPConnGetMsgCount(ep.conn, &count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ep.conn->mState, bkCTCPStateCONNECTED);
    std::string after = pattern(100, 78);
    ASSERT_EQ(bkCTCPConnSend(ep.conn, &after[0], 100, uFalse), bkRtn_SUCCESS);
    sent += after;
    std::string got = drain(ep, sent.size());
    EXPECT_TRUE(got == sent);
  }
}

// Waiting messages also leave with a later send once the socket has room,
// without the world reporting it writable, and in their order.
TEST(BkTcpSend, LaterSendTakesWaitingMessagesAlong) {
  EnginePeer ep;
  ASSERT_TRUE(openStalled(ep, 65536));
  std::string sent;
  fillUntilInFlight(ep, &sent);
  std::string got;
  Boolean writing = uTrue;
  // The peer reads without the world running, and each send is checked until IsWriting reports
  // uFalse, at most 2000 rounds.
  for (unsigned i = 0; writing == uTrue; ++i) {
    ASSERT_LT(i, 2000u);
    peerReads(ep, &got);
    std::string m = pattern(100, 1000 + i);
    ASSERT_EQ(bkCTCPConnSend(ep.conn, &m[0], 100, uFalse), bkRtn_SUCCESS);
    sent += m;
    ASSERT_EQ(bkCTCPConnIsWriting(ep.conn, &writing), bkRtn_SUCCESS);
  }
  // The write sensor is off, so the waiting messages were flushed by the sends themselves.
  EXPECT_EQ(ep.conn->mSensorWrFd->mEnabled, 0);
  got += drain(ep, sent.size() - got.size());
  EXPECT_TRUE(got == sent);
}

TEST(BkTcpSend, FullQueueWithoutGrowthReportsOverflowAndKeepsOrder) {
  EnginePeer ep;
  ASSERT_TRUE(openStalled(ep, 0));
  bool overflowInsideSend = false;
  bool inSend = false;
  ep.rec.onEvent = [&](BkCTCPEntity*, BkCTCPConn*, BkCTCPState s) {
    // Records whether OVERFLOW was reported during the bkCTCPConnSend call rather than on a later
    // world pass.
    if (s == bkCTCPStateOVERFLOW) overflowInsideSend = inSend;
  };
  std::string accepted;
  unsigned i = 0;
  for (;; ++i) {
    std::string m = msgNo(i);
    inSend = true;
    BkRtn r = bkCTCPConnSend(ep.conn, &m[0], kMsgLen, uFalse);
    inSend = false;
    if (r != bkRtn_SUCCESS) {
      EXPECT_EQ(r, bkRtn_BADSTATE);
      break;
    }
    accepted += m;
    ASSERT_LT(i, 10000u);
  }
  EXPECT_TRUE(overflowInsideSend);
  EXPECT_EQ(ep.rec.count(bkCTCPStateOVERFLOW), 1);
  EXPECT_EQ(ep.conn->mState, bkCTCPStateCONNECTED);
  unsigned count = 0;
  unsigned rem = 0;
  Boolean writing = uFalse;
  ASSERT_EQ(bkCTCPConnGetMsgCount(ep.conn, &count), bkRtn_SUCCESS);
  ASSERT_EQ(bkCTCPConnGetRemSpace(ep.conn, &rem), bkRtn_SUCCESS);
  ASSERT_EQ(bkCTCPConnIsWriting(ep.conn, &writing), bkRtn_SUCCESS);
  EXPECT_GE(count, 60u);  // about 65536 / 1040 whole messages
  // Less than one 1040-byte message still fits, and the queue size stays at 65536 because growth
  // is 0.
  EXPECT_LT(rem, 1040u);
  EXPECT_EQ(writing, uTrue);
  EXPECT_EQ(ep.conn->mMsg->mOutgoingMsg->mQueueSize, 65536u);

  std::string got = drain(ep, accepted.size());
  EXPECT_EQ(got.size(), accepted.size());
  EXPECT_TRUE(got == accepted);
  ASSERT_EQ(bkCTCPConnIsWriting(ep.conn, &writing), bkRtn_SUCCESS);
  EXPECT_EQ(writing, uFalse);
  EXPECT_EQ(ep.conn->mSensorWrFd->mEnabled, 0);
  // Usable again once drained.
  std::string m = msgNo(i);
  EXPECT_EQ(bkCTCPConnSend(ep.conn, &m[0], kMsgLen, uFalse), bkRtn_SUCCESS);
  EXPECT_EQ(drain(ep, kMsgLen), m);
}

TEST(BkTcpSend, QueueGrowsByItsStepAndTellsTheOwner) {
  for (bool withCallback : {true, false}) {
    SCOPED_TRACE(withCallback ? "entity callback" : "default line");
    EnginePeer ep;
    ASSERT_TRUE(openStalled(ep, 65536, withCallback ? Recorder::sGrow : nullptr));
    BkTestLog log(L_CRIT);
    std::string accepted;
    GenPool* q = ep.conn->mMsg->mOutgoingMsg;
    // Stops at the first send that made the queue grow from 65536.
    for (unsigned i = 0; q->mQueueSize == 65536; ++i) {
      std::string m = msgNo(i);
      ASSERT_EQ(bkCTCPConnSend(ep.conn, &m[0], kMsgLen, uFalse), bkRtn_SUCCESS);
      accepted += m;
      ASSERT_LT(i, 10000u);
    }
    EXPECT_EQ(q->mQueueSize, 131072u);
    if (withCallback) {
      EXPECT_EQ(ep.rec.grows, 1);
      EXPECT_EQ(ep.rec.lastGrowOld, 65536);
      EXPECT_FALSE(log.has("OutgoingMsg Grow"));
    } else {
      EXPECT_TRUE(log.has("OutgoingMsg Grow (65536) => (131072)"));
    }
    EXPECT_EQ(ep.rec.count(bkCTCPStateOVERFLOW), 0);
    std::string got = drain(ep, accepted.size());
    EXPECT_TRUE(got == accepted);
    // The grown queue stays with the slot.
    EXPECT_EQ(q->mQueueSize, 131072u);
  }
}

TEST(BkTcpSend, ReplacedQueueKeepsTheOrder) {
  EnginePeer ep;
  ASSERT_TRUE(openStalled(ep, 0));
  std::string accepted;
  unsigned i = 0;
  unsigned count = 0;
  for (; count < 10; ++i) {
    std::string m = msgNo(i);
    ASSERT_EQ(bkCTCPConnSend(ep.conn, &m[0], kMsgLen, uFalse), bkRtn_SUCCESS);
    accepted += m;
    bkCTCPConnGetMsgCount(ep.conn, &count);
  }
  GenPool* old = nullptr;
  ASSERT_EQ(bkCTCPConnGetOutgoingQ(ep.conn, &old), bkRtn_SUCCESS);
  GenPool* bigger = nullptr;
  // The clone has room for 262144 bytes. The 150 later messages overflow the original non-growing
  // 65536 queue but fit in the clone, and the drained stream shows the ten queued before the swap
  // leave first.
  ASSERT_EQ(old->mClone(&bigger, 262144), uTrue);
  ASSERT_EQ(bkCTCPConnSetOutgoingQ(ep.conn, bigger), bkRtn_SUCCESS);
  EXPECT_EQ(bigger->mUserPtr, ep.conn);
  delete old;  // the caller owns the replaced queue
  for (unsigned k = 0; k < 150; ++k, ++i) {
    std::string m = msgNo(i);
    ASSERT_EQ(bkCTCPConnSend(ep.conn, &m[0], kMsgLen, uFalse), bkRtn_SUCCESS) << k;
    accepted += m;
  }
  std::string got = drain(ep, accepted.size());
  EXPECT_TRUE(got == accepted);
  // A null queue is refused.
  EXPECT_EQ(bkCTCPConnSetOutgoingQ(ep.conn, nullptr), bkRtn_BADARG);
  EXPECT_EQ(bkCTCPConnGetOutgoingQ(nullptr, &old), bkRtn_BADARG);
}

TEST(BkTcpSend, WriteFailureAbortsInsideTheSend) {
  EnginePeer ep;
  ASSERT_TRUE(ep.open(bkCTCPEntityNoHead));
  bool abortInsideSend = false;
  bool inSend = false;
  BkRtn sendInCallback = bkRtn_SUCCESS;
  ep.rec.onEvent = [&](BkCTCPEntity*, BkCTCPConn* c, BkCTCPState s) {
    if (s != bkCTCPStateABORT) return;
    abortInsideSend = inSend;
    char b = 'x';
    sendInCallback = bkCTCPConnSend(c, &b, 1, uFalse);
  };
  linger lg{1, 0};
  // Linger on with a zero timeout makes the close send a reset, and the 20000 µs sleep lets it
  // reach the engine's socket.
  setsockopt(ep.peer.fd, SOL_SOCKET, SO_LINGER, &lg, sizeof(lg));
  ep.peer.reset();  // the peer resets the connection
  usleep(20000);
  std::string m = msgNo(1);
  inSend = true;
  BkRtn r = bkCTCPConnSend(ep.conn, &m[0], kMsgLen, uFalse);
  inSend = false;
  EXPECT_EQ(r, bkRtn_BADSTATE);
  EXPECT_TRUE(abortInsideSend);
  EXPECT_EQ(sendInCallback, bkRtn_BADSTATE);
  EXPECT_EQ(ep.rec.count(bkCTCPStateABORT), 1);
  EXPECT_EQ(ep.hold(), 0u);
  // The two events are CONNECTED and the ABORT raised inside the send; the send from the ABORT
  // callback is also refused.
  EXPECT_EQ(ep.rec.events.size(), 2u);
}

TEST(BkTcpSend, NoSendOnAnEndedConnection) {
  EnginePeer ep;
  ASSERT_TRUE(ep.open(bkCTCPEntityNoHead));
  BkRtn inCallback = bkRtn_SUCCESS;
  BkTestLog log(L_MIN);
  ep.rec.onEvent = [&](BkCTCPEntity*, BkCTCPConn* c, BkCTCPState s) {
    // Send is refused during the CLOSE callback, and the attempt is logged as NOT CONNECTED.
    if (s == bkCTCPStateCLOSE) inCallback = bkCTCPConnSend(c, const_cast<char*>("x"), 1, uFalse);
  };
  ep.peer.reset();
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.count(bkCTCPStateCLOSE) == 1; }, 3000));
  EXPECT_EQ(inCallback, bkRtn_BADSTATE);
  EXPECT_TRUE(log.has("is NOT CONNECTED(bkCTCPStateCLOSE)"));
}

TEST(BkTcpSend, BlockingSwitch) {
  EnginePeer ep;
  ASSERT_TRUE(ep.open(bkCTCPEntityNoHead));
  BkTestLog log(L_DEB0);
  // Each call to SetBlock sets or clears O_NONBLOCK on mFd and logs the mode; setting blocking
  // twice in a row still succeeds.
  EXPECT_EQ(bkCTCPConnSetBlock(ep.conn, uFalse), bkRtn_SUCCESS);
  EXPECT_TRUE(log.has("fcntl : Non-Blocking Mode"));
  EXPECT_EQ(bkCTCPConnSetBlock(ep.conn, uTrue), bkRtn_SUCCESS);
  EXPECT_EQ(fcntl(ep.conn->mFd, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(bkCTCPConnSetBlock(ep.conn, uTrue), bkRtn_SUCCESS);
  EXPECT_TRUE(log.has("fcntl : Blocking Mode"));
  EXPECT_EQ(bkCTCPConnSetBlock(ep.conn, uFalse), bkRtn_SUCCESS);
  EXPECT_NE(fcntl(ep.conn->mFd, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(bkCTCPConnSetBlock(nullptr, uFalse), bkRtn_BADARG);
}

TEST(BkTcpSend, QueueAccessorsNeedAnOpenConnection) {
  EnginePeer ep;
  ASSERT_TRUE(ep.open(bkCTCPEntityNoHead));
  BkCTCPConn* c = ep.conn;
  unsigned n = 0;
  Boolean w = uFalse;
  GenPool* q = nullptr;
  EXPECT_EQ(bkCTCPConnGetRemSpace(nullptr, &n), bkRtn_BADARG);
  EXPECT_EQ(bkCTCPConnGetRemSpace(c, nullptr), bkRtn_BADARG);
  EXPECT_EQ(bkCTCPConnGetMsgCount(nullptr, &n), bkRtn_BADARG);
  EXPECT_EQ(bkCTCPConnIsWriting(nullptr, &w), bkRtn_BADARG);
  ASSERT_EQ(bkCTCPConnGetRemSpace(c, &n), bkRtn_SUCCESS);
  // A fresh connection has its whole 65536-byte queue free.
  EXPECT_EQ(n, 65536u);
  ep.peer.reset();
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.hold() == 0; }, 3000));
  // c is still read after the connection is released (hold 0), and every accessor answers BADVAL.
  EXPECT_EQ(bkCTCPConnGetRemSpace(c, &n), bkRtn_BADVAL);
  EXPECT_EQ(bkCTCPConnGetMsgCount(c, &n), bkRtn_BADVAL);
  EXPECT_EQ(bkCTCPConnIsWriting(c, &w), bkRtn_BADVAL);
  EXPECT_EQ(bkCTCPConnGetOutgoingQ(c, &q), bkRtn_BADVAL);
}

}  // namespace
