// Ends of connections against raw peers: soft close with its grace timer,
// hard closes, repeated and late requests, and the destruction of an entity
// with connections in every state.
#include <gtest/gtest.h>

#include <string>

#include <poll.h>
#include <sys/ioctl.h>

#include "BkCTCPTestUtil.h"
#include "BkTTm.h"
#include "BkTestLog.h"

using namespace bkt;

namespace {

BkCTCPReqConnOpt softOpt() {
  BkCTCPReqConnOpt ro;
  bkCTCPReqConnOptSetDefault(&ro);
  ro.mIsSoftClose = uTrue;
  return ro;
}

// What the peer sees next: "eof", "reset" or "" (nothing yet).
std::string peerSees(int fd, int waitMs) {
  bool eof = false;
  int err = 0;
  std::string data = readSome(fd, waitMs, &eof, &err);
  if (err == ECONNRESET) return "reset";
  if (eof) return "eof";
  return data.empty() ? "" : "data";
}

// The world's 10 ms wheel, which holds the grace timers, ticked by the case
// itself: the wheel's own tick sensor is off while the object lives and is
// started again from the world's event time when it goes. The world lives
// for the whole process and keeps its wheel, and while the world is not
// driven (between cases, or while a case waits on a peer) the wheel falls
// behind the wall clock; up to its guard time it catches the missed ticks
// up afterwards, one per pass, so a timer set meanwhile ran early by as much
// as the wheel lagged. Counted ticks do not depend on that.
class WheelTicks {
 public:
  explicit WheelTicks(BkWorld* w) {
    BkMTmEntity* set = nullptr;
    if (bkWorldGetMTmEntity(w, &set) == bkRtn_SUCCESS && set != nullptr) mWheel = set->mTTmEnt10Msec;
    if (mWheel != nullptr && mWheel->mSensorTimer != nullptr) bkSensorTimerDisable(mWheel->mSensorTimer);
  }
  ~WheelTicks() {
    if (mWheel != nullptr && mWheel->mSensorTimer != nullptr) bkSensorTimerEnable(mWheel->mSensorTimer);
  }
  WheelTicks(const WheelTicks&) = delete;
  WheelTicks& operator=(const WheelTicks&) = delete;
  bool ok() const { return mWheel != nullptr && mWheel->mSensorTimer != nullptr; }
  void tick(int n) {
    for (int i = 0; i < n; ++i) mWheel->mUnitTickHandle();
  }

 private:
  BkTTmEntity* mWheel = nullptr;
};

// Bytes waiting in a socket's receive queue (-1 when it cannot be told).
int unread(int fd) {
  int n = 0;
  return ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

// Reads until the peer's connection ends (end of stream or reset).
bool peerEnds(int fd) {
  auto t0 = Clock::now();
  while (msSince(t0) < 2000) {
    bool eof = false;
    int err = 0;
    readSome(fd, 100, &eof, &err);
    if (eof || err != 0) return true;
  }
  return false;
}

TEST(BkTcpClose, SoftCloseHalfClosesThenResetsAfterTheGraceTime) {
  BkCTCPReqConnOpt ro = softOpt();
  EnginePeer ep;
  ASSERT_TRUE(ep.open(bkCTCPEntityTPKT, nullptr, &ro));
  WheelTicks wheel(ep.w);
  ASSERT_TRUE(wheel.ok());
  BkCTCPMagicKey oldKey = ep.conn->mMagicKey;
  unsigned slot = ep.conn->mArrId;
  const int fd = ep.conn->mFd;
  ASSERT_EQ(bkCTCPRequestDisConn(ep.ent, ep.conn), bkRtn_SUCCESS);
  EXPECT_NE(ep.conn->mSoftTmID, 0u);
  EXPECT_EQ(ep.conn->mState, bkCTCPStateCONNECTED);
  EXPECT_EQ(peerSees(ep.peer.fd, 200), "eof");
  EXPECT_EQ(ep.hold(), 1u);
  // The user has let go: what the peer still sends is read, not delivered.
  ASSERT_TRUE(writeAll(ep.peer.fd, tpktFrame("late")));
  ASSERT_TRUE(runUntil(ep.w, [&] { return unread(fd) == 0; }, 3000));
  // The grace time is 2000 ms, 200 ticks of the wheel: the connection is
  // still held after them, and the next tick, which runs the slot of its
  // expiry, resets it.
  wheel.tick(200);
  runFor(ep.w, 20);
  EXPECT_EQ(ep.hold(), 1u);
  EXPECT_NE(ep.conn->mSoftTmID, 0u);
  wheel.tick(1);
  EXPECT_EQ(ep.hold(), 0u);
  // The reset: the half-closed peer can no longer send.
  pollfd p{ep.peer.fd, 0, 0};
  EXPECT_EQ(poll(&p, 1, 2000), 1);
  EXPECT_NE(p.revents & (POLLERR | POLLHUP), 0);
  errno = 0;
  EXPECT_EQ(send(ep.peer.fd, "x", 1, MSG_NOSIGNAL), -1);
  EXPECT_TRUE(errno == EPIPE || errno == ECONNRESET) << errno;
  EXPECT_TRUE(ep.rec.frames.empty());
  EXPECT_EQ(ep.rec.events.size(), 1u);  // CONNECTED only
  EXPECT_EQ(ep.conn->mSoftTmID, 0u);

  // The slot goes to the next connection with a new key.
  Fd lst2 = rawListen();
  BkCTCPConn* next = nullptr;
  BkCTCPReqConnOpt d;
  bkCTCPReqConnOptSetDefault(&d);
  ASSERT_EQ(bkCTCPRequestConnection(ep.ent, bkIPvModeV4, "127.0.0.1", portOf(lst2.fd), nullptr, 0,
                                    nullptr, &d, &next),
            bkRtn_SUCCESS);
  EXPECT_EQ(next->mArrId, slot);
  EXPECT_NE(next->mMagicKey, oldKey);
}

TEST(BkTcpClose, PeerCloseDuringTheGraceTimeEndsItAtOnceWithoutEvent) {
  BkCTCPReqConnOpt ro = softOpt();
  EnginePeer ep;
  ASSERT_TRUE(ep.open(bkCTCPEntityTPKT, nullptr, &ro));
  BkTestLog log(L_MIN);
  ASSERT_EQ(bkCTCPRequestDisConn(ep.ent, ep.conn), bkRtn_SUCCESS);
  auto t0 = Clock::now();
  ep.peer.reset();
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.hold() == 0; }, 1000));
  EXPECT_LT(msSince(t0), 1000);
  EXPECT_EQ(ep.rec.events.size(), 1u);
  EXPECT_TRUE(log.has("<BkCTCPConn::mCleanHard> TIMER MUST BE CANCELDED!!!"));
  // The cancelled timer never fires on the released slot: the wheel passes
  // its expiry and more.
  WheelTicks wheel(ep.w);
  ASSERT_TRUE(wheel.ok());
  wheel.tick(300);
  runFor(ep.w, 20);
  EXPECT_EQ(log.count("TIMER MUST BE CANCELDED"), 1);
  EXPECT_EQ(ep.hold(), 0u);
}

TEST(BkTcpClose, SecondRequestDuringTheGraceTimeClosesHard) {
  BkCTCPReqConnOpt ro = softOpt();
  EnginePeer ep;
  ASSERT_TRUE(ep.open(bkCTCPEntityTPKT, nullptr, &ro));
  ASSERT_EQ(bkCTCPRequestDisConn(ep.ent, ep.conn), bkRtn_SUCCESS);
  EXPECT_EQ(ep.hold(), 1u);
  ASSERT_EQ(bkCTCPRequestDisConn(ep.ent, ep.conn), bkRtn_SUCCESS);
  EXPECT_EQ(ep.hold(), 0u);
  EXPECT_EQ(ep.conn->mSoftTmID, 0u);
  std::string first = peerSees(ep.peer.fd, 200);
  EXPECT_TRUE(first == "eof" || first == "reset");
  EXPECT_EQ(ep.rec.events.size(), 1u);
}

TEST(BkTcpClose, WithoutEveryConditionTheCloseIsHard) {
  struct Case {
    const char* name;
    Boolean entitySoft;
    Boolean connSoft;
  };
  const Case cases[] = {{"entity soft off", uFalse, uTrue}, {"connection soft off", uTrue, uFalse}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BkCTCPInitOpt opt;
    bkCTCPInitOptSetDefault(&opt);
    opt.mSoftClose = c.entitySoft;
    BkCTCPReqConnOpt ro = softOpt();
    ro.mIsSoftClose = c.connSoft;
    EnginePeer ep;
    ASSERT_TRUE(ep.open(bkCTCPEntityTPKT, &opt, &ro));
    ASSERT_EQ(bkCTCPRequestDisConn(ep.ent, ep.conn), bkRtn_SUCCESS);
    EXPECT_EQ(ep.hold(), 0u);
    EXPECT_EQ(peerSees(ep.peer.fd, 200), "reset");
    EXPECT_EQ(ep.rec.events.size(), 1u);
  }
}

TEST(BkTcpClose, UnixDomainConnectionsNeverCloseSoft) {
  TempDir dir;
  std::string path = dir.file("srv");
  Fd lst = rawListenUn(path);
  ASSERT_TRUE(lst.ok());
  EnginePeer ep;
  ASSERT_TRUE(ep.init(bkCTCPEntityTPKT));
  BkCTCPReqConnOpt ro = softOpt();
  BkCTCPConn* c = nullptr;
  ASSERT_EQ(bkCTCPRequestConnection(ep.ent, path.c_str(), "", nullptr, &ro, &c), bkRtn_SUCCESS);
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.count(bkCTCPStateCONNECTED) == 1; }, 3000));
  Fd peer = rawAccept(lst.fd);
  EXPECT_EQ(c->mIsSoftClose, uFalse);
  c->mIsSoftClose = uTrue;  // even when asked for
  ASSERT_EQ(bkCTCPRequestDisConn(ep.ent, c), bkRtn_SUCCESS);
  EXPECT_EQ(ep.hold(), 0u);
  EXPECT_EQ(c->mSoftTmID, 0u);
  std::string seen = peerSees(peer.fd, 200);
  EXPECT_TRUE(seen == "eof" || seen == "reset");
}

TEST(BkTcpClose, RequestsOnEndedConnectionsOnlyLog) {
  EnginePeer ep;
  ASSERT_TRUE(ep.open(bkCTCPEntityTPKT));
  BkTestLog log(L_MIN | L_CRIT);
  BkRtn inCallback = bkRtn_BADARG;
  ep.rec.onEvent = [&](BkCTCPEntity* e, BkCTCPConn* c, BkCTCPState s) {
    if (s == bkCTCPStateCLOSE) inCallback = bkCTCPRequestDisConn(e, c);
  };
  ep.peer.reset();
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.count(bkCTCPStateCLOSE) == 1; }, 3000));
  EXPECT_EQ(inCallback, bkRtn_SUCCESS);
  EXPECT_TRUE(log.has("<bkCTCPRequestDisConn> : Already disconnected. "));
  EXPECT_EQ(bkCTCPRequestDisConn(ep.ent, ep.conn), bkRtn_SUCCESS);
  EXPECT_EQ(ep.hold(), 0u);
  EXPECT_EQ(bkCTCPRequestDisConn(nullptr, ep.conn), bkRtn_BADARG);
  EXPECT_EQ(bkCTCPRequestDisConn(ep.ent, nullptr), bkRtn_BADARG);

  // A requested close leaves the state CONNECTED; a second request finds
  // the record cleaned.
  EnginePeer ep2;
  ASSERT_TRUE(ep2.open(bkCTCPEntityTPKT));
  ASSERT_EQ(bkCTCPRequestDisConn(ep2.ent, ep2.conn), bkRtn_SUCCESS);
  log.clear();
  EXPECT_EQ(bkCTCPRequestDisConn(ep2.ent, ep2.conn), bkRtn_SUCCESS);
  EXPECT_TRUE(log.has("entity is null"));
  EXPECT_TRUE(log.has("<BkCTCPConn::mClean> Already cleaned conn"));
}

TEST(BkTcpClose, DestroyClosesEverythingSilently) {
  BkCTCPInitOpt opt;
  bkCTCPInitOptSetDefault(&opt);
  opt.mPoolGrowNum = 0;
  opt.mSockBuffLen = 4096;
  EnginePeer ep;
  ASSERT_TRUE(ep.open(bkCTCPEntityNoHead, &opt, nullptr, AF_INET, 4096));
  // Queued data on the live connection.
  std::string m = pattern(1000, 1);
  unsigned queued = 0;
  while (queued < 5) {
    ASSERT_EQ(bkCTCPConnSend(ep.conn, &m[0], 1000, uFalse), bkRtn_SUCCESS);
    bkCTCPConnGetMsgCount(ep.conn, &queued);
  }
  // A second connection in its soft close, one still connecting, and one
  // whose connection ended (its buffers stay with the slot).
  BkCTCPReqConnOpt ro = softOpt();
  Fd lst2 = rawListen();
  BkCTCPConn* soft = nullptr;
  ASSERT_EQ(bkCTCPRequestConnection(ep.ent, bkIPvModeV4, "127.0.0.1", portOf(lst2.fd), nullptr, 0,
                                    nullptr, &ro, &soft),
            bkRtn_SUCCESS);
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.count(bkCTCPStateCONNECTED) == 2; }, 3000));
  Fd peer2 = rawAccept(lst2.fd);
  ASSERT_EQ(bkCTCPRequestDisConn(ep.ent, soft), bkRtn_SUCCESS);
  BkCTCPConn* pending = nullptr;
  ASSERT_EQ(bkCTCPRequestConnection(ep.ent, bkIPvModeV4, "127.0.0.1", freePort(), nullptr, 0,
                                    nullptr, &ro, &pending),
            bkRtn_SUCCESS);
  EXPECT_EQ(ep.hold(), 3u);
  size_t events = ep.rec.events.size();
  ASSERT_EQ(bkCTCPDestroy(ep.ent), bkRtn_SUCCESS);
  ep.ent = nullptr;
  EXPECT_EQ(ep.rec.events.size(), events);
  EXPECT_TRUE(peerEnds(ep.peer.fd));
  std::string seen2 = peerSees(peer2.fd, 200);
  EXPECT_TRUE(seen2 == "eof" || seen2 == "reset");
  // The world no longer has the soft-close timer or any sensor of the entity.
  runFor(ep.w, 2300);
  EXPECT_EQ(ep.rec.events.size(), events);
}

}  // namespace
