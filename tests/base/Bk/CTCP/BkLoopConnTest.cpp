// Loop-back connections on the world: establishment, delivery order and
// pace, a full or growing queue, callbacks that send on, destroy or end
// their own connection, and the life of the record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BkCTCPTestUtil.h"
#include "BkLoopConn.h"
#include "BkTestLog.h"

using namespace bkt;

namespace {

// Record that each test hands to its connection as the user pointer. The static callbacks recover
// it through bkLoopConnGetUserPtr, log every delivered message and reported state, and then pass
// control to optional hooks so a test can act from inside a callback.
struct LoopRec {
  std::vector<std::string> msgs;
  std::vector<BkLoopConnState> events;
  std::vector<void*> userInEvent;
  std::function<void(BkLoopConn*, char*, unsigned)> onRead;
  std::function<void(BkLoopConn*, BkLoopConnState)> onEvent;

  // Counts how often state s was reported, in any position. For example, events {CONNECTED,
  // OVERFLOW, OVERFLOW} give 2 for OVERFLOW.
  int count(BkLoopConnState s) const {
    int n = 0;
    for (auto e : events)
      if (e == s) ++n;
    return n;
  }
  static LoopRec* of(BkLoopConn* c) {
    void* p = nullptr;
    bkLoopConnGetUserPtr(c, &p);
    return static_cast<LoopRec*>(p);
  }
  // Copies exactly len bytes, so no terminator is needed. The copy is made before onRead runs, so
  // a hook that sends, destroys or ends the connection finds the message already recorded.
  static void sRead(BkLoopConn* c, char* buf, unsigned len) {
    LoopRec* r = of(c);
    r->msgs.emplace_back(buf, len);
    if (r->onRead) r->onRead(c, buf, len);
  }
  static void sEvent(BkLoopConn* c, BkLoopConnState s) {
    LoopRec* r = of(c);
    // A connection whose user pointer reads back null has no record to log into, so its event is
    // dropped instead of dereferenced.
    if (r == nullptr) return;
    r->events.push_back(s);
    r->userInEvent.push_back(r);
    if (r->onEvent) r->onEvent(c, s);
  }
};

// One connection on the main test world together with its record. owned is cleared once a callback
// or the test has ended the connection with bkLoopConnTerm, so that the destructor leaves it
// alone.
struct Loop {
  BkWorld* w = bkTestMainWorld();
  LoopRec rec;
  BkLoopConn* conn = nullptr;
  bool owned = true;  // the test still has to release the record

  // A still-valid connection is ended with bkLoopConnTerm. One that a destroy has made invalid
  // stays allocated for its owner, so it is deleted here instead.
  ~Loop() {
    if (conn != nullptr && owned) {
      if (conn->mIsValid == uTrue)
        bkLoopConnTerm(conn);
      else
        delete conn;
    }
  }
  // Starts from bkLoopSetDefault and sets the record, name, queue byte length and growth step. A
  // step of 0 lets a full queue overflow, as the overflow test shows. The call returns before
  // CONNECTED is reported; that state comes from a later pass of the loop.
  BkRtn request(unsigned queueLen = 65536, unsigned grow = 0, const char* name = "t") {
    BkLoopOpt opt;
    bkLoopSetDefault(&opt);
    opt.userPtr = &rec;
    opt.mName = const_cast<char*>(name);
    opt.mQueueLen = queueLen;
    opt.mGrow = grow;
    return bkLoopConnRequestConnection(w, LoopRec::sRead, LoopRec::sEvent, &conn, &opt);
  }
  // Fails on a refused request, or if CONNECTED is not reported exactly once within 1000 ms of
  // running the world.
  bool connect(unsigned queueLen = 65536, unsigned grow = 0) {
    if (request(queueLen, grow) != bkRtn_SUCCESS) return false;
    return runUntil(w, [&] { return rec.count(bkLoopConnState_CONNECTED) == 1; }, 1000);
  }
  // Passes the string's bytes and size without a terminator; the size is narrowed to unsigned.
  BkRtn send(const std::string& m) {
    return bkLoopConnSend(conn, const_cast<char*>(m.data()), static_cast<unsigned>(m.size()));
  }
};

// A null name gives "bkLoopConn". A 32-character name is kept as is, and a 33-character one is cut
// to 32 with a notice in the log. An unknown state prints as "UNKNOWN[n]".
TEST(BkLoop, DefaultsAndNames) {
  BkLoopOpt opt;
  ASSERT_EQ(bkLoopSetDefault(&opt), bkRtn_SUCCESS);
  EXPECT_EQ(opt.userPtr, nullptr);
  EXPECT_EQ(opt.mName, nullptr);
  EXPECT_EQ(opt.mQueueLen, 1u);
  EXPECT_EQ(opt.mGrow, 1u);
  EXPECT_EQ(bkLoopSetDefault(nullptr), bkRtn_BADARG);

  std::string n32(32, 'n');
  std::string n33 = n32 + "X";
  BkTestLog log(L_DEB3);
  const std::pair<const char*, std::string> cases[] = {
      {nullptr, "bkLoopConn"}, {n32.c_str(), n32}, {n33.c_str(), n32}};
  for (const auto& c : cases) {
    Loop l;
    ASSERT_EQ(l.request(100, 1, c.first), bkRtn_SUCCESS);
    EXPECT_EQ(std::string(bkLoopGetConnName(l.conn)), c.second);
  }
  EXPECT_TRUE(log.has("name is too long(33). so cut[" + n33 + "]"));
  EXPECT_EQ(bkLoopGetConnName(nullptr), nullptr);
  const std::pair<int, const char*> texts[] = {
      {0, "INIT"}, {1, "CONNECTED"}, {2, "ABORT"}, {3, "OVERFLOW"}, {7, "UNKNOWN[7]"}};
  for (const auto& t : texts)
    EXPECT_STREQ(bkLoopConnPrintf(static_cast<BkLoopConnState>(t.first)), t.second);
}

// The request returns with no event and state INIT; CONNECTED arrives from a later pass within 500
// ms.
TEST(BkLoop, ConnectsFromTheLoopShortlyAfterTheRequest) {
  Loop l;
  pass(l.w, 0);
  auto t0 = Clock::now();
  ASSERT_EQ(l.request(), bkRtn_SUCCESS);
  EXPECT_TRUE(l.rec.events.empty());
  EXPECT_EQ(l.conn->mState, bkLoopConnState_INIT);
  ASSERT_TRUE(runUntil(l.w, [&] { return !l.rec.events.empty(); }, 1000));
  EXPECT_EQ(l.rec.events[0], bkLoopConnState_CONNECTED);
  EXPECT_LE(msSince(t0), 500);
  EXPECT_EQ(l.conn->mState, bkLoopConnState_CONNECTED);
}

// Each pass of the world delivers exactly one queued message, oldest first. Once the queue is
// empty the connection's timer is disabled, so further running delivers nothing.
TEST(BkLoop, OneMessagePerPassInSendOrder) {
  Loop l;
  ASSERT_TRUE(l.connect());
  ASSERT_EQ(l.send("first"), bkRtn_SUCCESS);
  ASSERT_EQ(l.send("second"), bkRtn_SUCCESS);
  ASSERT_EQ(l.send("third"), bkRtn_SUCCESS);
  EXPECT_TRUE(l.rec.msgs.empty());  // never inside the send
  for (size_t i = 1; i <= 3; ++i) {
    pass(l.w, 0);
    EXPECT_EQ(l.rec.msgs.size(), i);
  }
  EXPECT_EQ(l.rec.msgs, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(l.conn->mSensorTimer->mEnabled, 0);  // an idle connection costs nothing
  runFor(l.w, 20);
  EXPECT_EQ(l.rec.msgs.size(), 3u);
}

// A 512-byte queue with no growth holds three 144-byte entries (432 bytes). The fourth would need
// 576, so it is refused with NOTALLOC and one OVERFLOW event. The connection stays CONNECTED, the
// three queued messages still arrive in order, and sending works again afterwards.
TEST(BkLoop, FullQueueWithoutGrowthReportsOverflowAndRecovers) {
  Loop l;
  ASSERT_TRUE(l.connect(512, 0));
  std::vector<std::string> sent;
  BkRtn r = bkRtn_SUCCESS;
  // The loop stops at the first refusal, so sent holds only accepted messages.
  for (unsigned i = 0; i < 100 && r == bkRtn_SUCCESS; ++i) {
    std::string m = pattern(100, i);
    r = l.send(m);
    if (r == bkRtn_SUCCESS) sent.push_back(m);
  }
  EXPECT_EQ(r, bkRtn_NOTALLOC);
  EXPECT_EQ(sent.size(), 3u);  // 144 bytes each in 512
  EXPECT_EQ(l.rec.count(bkLoopConnState_OVERFLOW), 1);
  EXPECT_EQ(l.conn->mState, bkLoopConnState_CONNECTED);
  ASSERT_TRUE(runUntil(l.w, [&] { return l.rec.msgs.size() == sent.size(); }, 1000));
  EXPECT_EQ(l.rec.msgs, sent);
  ASSERT_EQ(l.send("again"), bkRtn_SUCCESS);
  ASSERT_TRUE(runUntil(l.w, [&] { return l.rec.msgs.size() == sent.size() + 1; }, 1000));
}

// A 200-byte queue with a growth step of 64 takes one 144-byte entry. The second entry grows it to
// 264 (logged), and it must keep growing until all five entries, 720 bytes, fit. All five are
// delivered in order.
TEST(BkLoop, FullQueueGrowsByItsStep) {
  Loop l;
  ASSERT_TRUE(l.connect(200, 64));
  BkTestLog log(L_INFO);
  std::vector<std::string> sent;
  for (unsigned i = 0; i < 5; ++i) {
    sent.push_back(pattern(100, i));
    ASSERT_EQ(l.send(sent.back()), bkRtn_SUCCESS);
  }
  EXPECT_TRUE(log.has("bkLoopConn[GenPool_t] Grow (200) => (264)"));
  GenPool* q = nullptr;
  ASSERT_EQ(bkLoopConnGetOutgoingQ(l.conn, &q), bkRtn_SUCCESS);
  // q is the connection's own pool; its size of at least 5 × 144 shows that growth did not stop at
  // the first step.
  EXPECT_GE(q->mQueueSize, 5u * 144u);
  ASSERT_TRUE(runUntil(l.w, [&] { return l.rec.msgs.size() == 5; }, 1000));
  EXPECT_EQ(l.rec.msgs, sent);
}

// A 150-byte queue with a step of 8: each delivered message makes its callback send two replies,
// 110 to 210 bytes long, until eleven replies exist. That gives twelve deliveries, in send order.
// intact checks that growing the queue during the callback leaves the delivered bytes unchanged.
TEST(BkLoop, ReadCallbackMaySendWhileTheQueueGrows) {
  Loop l;
  ASSERT_TRUE(l.connect(150, 8));
  std::vector<std::string> expect;
  unsigned next = 1;
  bool intact = true;
  l.rec.onRead = [&](BkLoopConn* c, char* buf, unsigned len) {
    std::string before(buf, len);
    // Each message answers with two longer ones, which grows the queue
    // into new storage while the delivered bytes are still in use.
    for (int k = 0; k < 2 && next < 12; ++k, ++next) {
      std::string m = pattern(100 + next * 10, next);
      expect.push_back(m);
      EXPECT_EQ(bkLoopConnSend(c, &m[0], static_cast<unsigned>(m.size())), bkRtn_SUCCESS);
    }
    // The string is compared with the copy taken before sending, so any change made to buf by the
    // growth is detected.
    if (std::string(buf, len) != before) intact = false;
  };
  std::string first = pattern(100, 0);
  expect.insert(expect.begin(), first);
  ASSERT_EQ(l.send(first), bkRtn_SUCCESS);
  ASSERT_TRUE(runUntil(l.w, [&] { return l.rec.msgs.size() == 12; }, 2000));
  EXPECT_TRUE(intact);
  EXPECT_EQ(l.rec.msgs, expect);
}

TEST(BkLoop, ReadCallbackMayDestroyOrEndItsConnection) {
  {
    Loop l;
    ASSERT_TRUE(l.connect());
    // A destroy from the read callback stops delivery at once, so "b" never arrives. Exactly one
    // ABORT is reported, and the invalid object is left for the Loop destructor to delete.
    l.rec.onRead = [&](BkLoopConn* c, char*, unsigned) {
      EXPECT_EQ(bkLoopConnDestroy(c), bkRtn_SUCCESS);
    };
    ASSERT_EQ(l.send("a"), bkRtn_SUCCESS);
    ASSERT_EQ(l.send("b"), bkRtn_SUCCESS);
    ASSERT_TRUE(runUntil(l.w, [&] { return !l.rec.msgs.empty(); }, 1000));
    runFor(l.w, 20);
    EXPECT_EQ(l.rec.msgs.size(), 1u);
    EXPECT_EQ(l.rec.count(bkLoopConnState_ABORT), 1);
    EXPECT_EQ(l.conn->mIsValid, uFalse);  // kept for its owner, who deletes it
  }
  {
    Loop l;
    ASSERT_TRUE(l.connect());
    // bkLoopConnTerm from the read callback reports no ABORT and drops "b". Clearing owned keeps
    // the destructor away from the ended connection.
    l.rec.onRead = [&](BkLoopConn* c, char*, unsigned) {
      EXPECT_EQ(bkLoopConnTerm(c), bkRtn_SUCCESS);
      l.owned = false;
    };
    ASSERT_EQ(l.send("a"), bkRtn_SUCCESS);
    ASSERT_EQ(l.send("b"), bkRtn_SUCCESS);
    ASSERT_TRUE(runUntil(l.w, [&] { return !l.rec.msgs.empty(); }, 1000));
    runFor(l.w, 20);
    EXPECT_EQ(l.rec.msgs.size(), 1u);
    EXPECT_EQ(l.rec.count(bkLoopConnState_ABORT), 0);
  }
  {
    // An overflow callback that ends the connection inside the send.
    Loop l;
    // With 200 bytes and no growth, the first 144-byte message fits and the second overflows. The
    // OVERFLOW hook ends the connection inside that send, the send still returns NOTALLOC, and the
    // queued first message is never delivered.
    ASSERT_TRUE(l.connect(200, 0));
    l.rec.onEvent = [&](BkLoopConn* c, BkLoopConnState s) {
      if (s == bkLoopConnState_OVERFLOW) {
        EXPECT_EQ(bkLoopConnTerm(c), bkRtn_SUCCESS);
        l.owned = false;
      }
    };
    BkRtn r = bkRtn_SUCCESS;
    // The loop exits on the first refusal, so no send reaches the ended connection.
    for (int i = 0; i < 10 && r == bkRtn_SUCCESS; ++i) r = l.send(pattern(100, 1));
    EXPECT_EQ(r, bkRtn_NOTALLOC);
    EXPECT_FALSE(l.owned);
    runFor(l.w, 20);
    EXPECT_TRUE(l.rec.msgs.empty());
  }
}

// Messages sent before CONNECTED are queued. A send on every 2 ms pass does not delay CONNECTED
// past 500 ms, and all n messages then arrive with "early" first.
TEST(BkLoop, MessagesSentWhileConnectingAreDelivered) {
  Loop l;
  ASSERT_EQ(l.request(), bkRtn_SUCCESS);
  auto t0 = Clock::now();
  ASSERT_EQ(l.send("early"), bkRtn_SUCCESS);
  // Steady sends do not hold the establishment back.
  int n = 1;
  while (l.rec.count(bkLoopConnState_CONNECTED) == 0 && msSince(t0) < 1000) {
    ASSERT_EQ(l.send("more"), bkRtn_SUCCESS);
    ++n;
    pass(l.w, 2);
  }
  EXPECT_EQ(l.rec.count(bkLoopConnState_CONNECTED), 1);
  EXPECT_LE(msSince(t0), 500);
  ASSERT_TRUE(runUntil(l.w, [&] { return static_cast<int>(l.rec.msgs.size()) == n; }, 1000));
  EXPECT_EQ(l.rec.msgs[0], "early");
}

// bkLoopConnTerm with a message pending reports no ABORT and delivers nothing.
TEST(BkLoop, TermAndDestroy) {
  {
    Loop l;
    ASSERT_TRUE(l.connect());
    ASSERT_EQ(l.send("pending"), bkRtn_SUCCESS);
    EXPECT_EQ(bkLoopConnTerm(l.conn), bkRtn_SUCCESS);
    l.owned = false;
    runFor(l.w, 20);
    EXPECT_EQ(l.rec.count(bkLoopConnState_ABORT), 0);
    EXPECT_TRUE(l.rec.msgs.empty());
  }
  {
    Loop l;
    ASSERT_TRUE(l.connect());
    void* userInAbort = nullptr;
    l.rec.onEvent = [&](BkLoopConn* c, BkLoopConnState s) {
      if (s != bkLoopConnState_ABORT) return;
      bkLoopConnGetUserPtr(c, &userInAbort);
      // The nested destroy and the second destroy below both return SUCCESS without reporting
      // ABORT again.
      EXPECT_EQ(bkLoopConnDestroy(c), bkRtn_SUCCESS);  // does nothing more
    };
    // The destroy reports ABORT synchronously, while the user pointer is still set. Afterwards the
    // pointer reads back null, sends and bkLoopConnTerm return BADSTATE, and the pool and timer
    // are gone.
    EXPECT_EQ(bkLoopConnDestroy(l.conn), bkRtn_SUCCESS);
    EXPECT_EQ(l.rec.count(bkLoopConnState_ABORT), 1);
    EXPECT_EQ(userInAbort, &l.rec);
    EXPECT_EQ(bkLoopConnDestroy(l.conn), bkRtn_SUCCESS);
    EXPECT_EQ(l.rec.count(bkLoopConnState_ABORT), 1);
    // p starts non-null, so reading back nullptr proves the getter wrote it.
    void* p = &p;
    ASSERT_EQ(bkLoopConnGetUserPtr(l.conn, &p), bkRtn_SUCCESS);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(l.send("late"), bkRtn_BADSTATE);
    EXPECT_EQ(bkLoopConnTerm(l.conn), bkRtn_BADSTATE);
    EXPECT_EQ(l.conn->mGenPool, nullptr);
    EXPECT_EQ(l.conn->mSensorTimer, nullptr);
  }
  // Destroy while still connecting.
  Loop l;
  ASSERT_EQ(l.request(), bkRtn_SUCCESS);
  EXPECT_EQ(bkLoopConnDestroy(l.conn), bkRtn_SUCCESS);
  runFor(l.w, 30);
  EXPECT_EQ(l.rec.events, (std::vector<BkLoopConnState>{bkLoopConnState_ABORT}));
}

// 65535 bytes is the longest accepted message; a 65536-byte one is refused whole with BADARG. The
// 140000-byte queue has room for the long message.
TEST(BkLoop, LongMessagesAreRefusedWholeAndNullsAreRefused) {
  Loop l;
  ASSERT_TRUE(l.connect(140000, 0));
  std::string big(65536, 'b');
  EXPECT_EQ(l.send(big), bkRtn_BADARG);
  big.resize(65535);
  EXPECT_EQ(l.send(big), bkRtn_SUCCESS);
  ASSERT_TRUE(runUntil(l.w, [&] { return l.rec.msgs.size() == 1; }, 1000));
  EXPECT_EQ(l.rec.msgs[0].size(), 65535u);

  EXPECT_EQ(bkLoopConnSend(nullptr, const_cast<char*>("x"), 1), bkRtn_BADARG);
  EXPECT_EQ(bkLoopConnSend(l.conn, nullptr, 1), bkRtn_BADARG);
  EXPECT_EQ(bkLoopConnTerm(nullptr), bkRtn_BADARG);
  EXPECT_EQ(bkLoopConnDestroy(nullptr), bkRtn_BADARG);
  BkLoopOpt opt;
  bkLoopSetDefault(&opt);
  // c starts as a non-null pointer, so the check after the call shows that a refused request nulls
  // the out pointer.
  BkLoopConn* c = reinterpret_cast<BkLoopConn*>(&opt);
  EXPECT_EQ(bkLoopConnRequestConnection(l.w, nullptr, nullptr, &c, nullptr), bkRtn_BADARG);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(bkLoopConnRequestConnection(l.w, nullptr, nullptr, nullptr, &opt), bkRtn_BADARG);
  void* p = nullptr;
  GenPool* q = nullptr;
  EXPECT_EQ(bkLoopConnGetUserPtr(nullptr, &p), bkRtn_BADARG);
  EXPECT_EQ(bkLoopConnGetOutgoingQ(nullptr, &q), bkRtn_BADARG);
  EXPECT_EQ(bkLoopConnSetOutgoingQ(l.conn, nullptr), bkRtn_BADARG);
}

// The clone made from the old pool still delivers "in old", even though the old pool is deleted
// before the world runs. The installed pool then carries "in new", so both arrive in order.
TEST(BkLoop, ReplacedQueueCarriesTheLaterMessages) {
  Loop l;
  ASSERT_TRUE(l.connect(1000, 0));
  GenPool* old = nullptr;
  ASSERT_EQ(bkLoopConnGetOutgoingQ(l.conn, &old), bkRtn_SUCCESS);
  ASSERT_EQ(l.send("in old"), bkRtn_SUCCESS);
  GenPool* bigger = nullptr;
  ASSERT_EQ(old->mClone(&bigger, 8000), uTrue);
  ASSERT_EQ(bkLoopConnSetOutgoingQ(l.conn, bigger), bkRtn_SUCCESS);
  delete old;  // the caller's
  ASSERT_EQ(l.send("in new"), bkRtn_SUCCESS);
  ASSERT_TRUE(runUntil(l.w, [&] { return l.rec.msgs.size() == 2; }, 1000));
  EXPECT_EQ(l.rec.msgs, (std::vector<std::string>{"in old", "in new"}));
  // Destroy releases the installed queue (checked by the leak checker).
}

}  // namespace
