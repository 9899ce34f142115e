// Outgoing connections against raw peers: argument checks, one outcome per
// request (CONNECTED, CANCEL or ABORT) for accepting, refusing and
// never-answering peers, early disconnects, requests from callbacks, waits,
// socket buffer sizes, Unix-domain and IPv6 peers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "BkCTCPTestUtil.h"
#include "BkTestLog.h"

using namespace bkt;

namespace {

// Default request options with only the retry count changed; the tests use 0 where no CANCEL is
// expected from refusals.
BkCTCPReqConnOpt reqOpt(unsigned retryNum = 0) {
  BkCTCPReqConnOpt ro;
  bkCTCPReqConnOptSetDefault(&ro);
  ro.mRetryNum = retryNum;
  return ro;
}

// Requests a TCP connection with no local name, local port 0 and no user pointer; host and IP mode
// default to IPv4 loopback.
BkRtn request(EnginePeer& ep, unsigned short port, BkCTCPReqConnOpt ro, BkCTCPConn** c,
              const char* host = "127.0.0.1", BkIPvMode mode = bkIPvModeV4) {
  return bkCTCPRequestConnection(ep.ent, mode, host, port, nullptr, 0, nullptr, &ro, c);
}

// Each malformed request returns BADARG, leaves c null and leaves the entity holding no
// connection.
TEST(BkTcpClient, BadRequestsTakeNoSlot) {
  EnginePeer ep;
  ASSERT_TRUE(ep.init(bkCTCPEntityTPKT));
  BkCTCPReqConnOpt ro = reqOpt();
  BkCTCPConn* c = nullptr;
  // A 48-character name is too long as a host, a local name or a Unix path.
  std::string longName(48, 'h');
  struct Case {
    const char* name;
    BkRtn rtn;
  };
  std::vector<std::pair<std::string, BkRtn>> got;
  got.push_back({"port 0", bkCTCPRequestConnection(ep.ent, bkIPvModeV4, "127.0.0.1", 0, nullptr,
                                                   0, nullptr, &ro, &c)});
  got.push_back({"null host", bkCTCPRequestConnection(ep.ent, bkIPvModeV4, nullptr, 80, nullptr,
                                                      0, nullptr, &ro, &c)});
  got.push_back({"null options", bkCTCPRequestConnection(ep.ent, bkIPvModeV4, "127.0.0.1", 80,
                                                         nullptr, 0, nullptr, nullptr, &c)});
  got.push_back({"null result", bkCTCPRequestConnection(ep.ent, bkIPvModeV4, "127.0.0.1", 80,
                                                        nullptr, 0, nullptr, &ro, nullptr)});
  got.push_back({"null entity", bkCTCPRequestConnection(nullptr, bkIPvModeV4, "127.0.0.1", 80,
                                                        nullptr, 0, nullptr, &ro, &c)});
  got.push_back({"ip mode 3", bkCTCPRequestConnection(ep.ent, static_cast<BkIPvMode>(3),
                                                      "127.0.0.1", 80, nullptr, 0, nullptr, &ro,
                                                      &c)});
  got.push_back({"host of 48", bkCTCPRequestConnection(ep.ent, bkIPvModeV4, longName.c_str(), 80,
                                                       nullptr, 0, nullptr, &ro, &c)});
  got.push_back({"local of 48", bkCTCPRequestConnection(ep.ent, bkIPvModeV4, "127.0.0.1", 80,
                                                        longName.c_str(), 0, nullptr, &ro, &c)});
  // The Unix-domain form takes the remote path, the local path, the user pointer, the options and
  // the out pointer.
  got.push_back({"unix null local", bkCTCPRequestConnection(ep.ent, "/tmp/x", nullptr, nullptr,
                                                            &ro, &c)});
  got.push_back({"unix path of 48", bkCTCPRequestConnection(ep.ent, longName.c_str(), "",
                                                            nullptr, &ro, &c)});
  got.push_back({"unix empty path", bkCTCPRequestConnection(ep.ent, "", "", nullptr, &ro, &c)});
  for (const auto& g : got) EXPECT_EQ(g.second, bkRtn_BADARG) << g.first;
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(ep.hold(), 0u);
  // An unresolvable name fails the request and gives its slot back.
  EXPECT_EQ(bkCTCPRequestConnection(ep.ent, bkIPvModeV4, "no-such-host.invalid", 80, nullptr, 0,
                                    nullptr, &ro, &c),
            bkRtn_BADVAL);
  EXPECT_EQ(ep.hold(), 0u);
  EXPECT_EQ(bkCTCPReqConnOptSetDefault(nullptr), bkRtn_BADARG);
}

TEST(BkTcpClient, ConnectedIsReportedFromTheLoopNeverInsideTheRequest) {
  EnginePeer ep;
  ASSERT_TRUE(ep.init(bkCTCPEntityTPKT));
  Fd lst = rawListen();
  int user = 0;
  BkCTCPReqConnOpt ro = reqOpt();
  BkCTCPConn* c = nullptr;
  ASSERT_EQ(bkCTCPRequestConnection(ep.ent, bkIPvModeV4, "127.0.0.1", portOf(lst.fd), nullptr, 0,
                                    &user, &ro, &c),
            bkRtn_SUCCESS);
  // The request returns before any event, with the connection in INIT and its timer armed.
  EXPECT_TRUE(ep.rec.events.empty());
  EXPECT_EQ(c->mState, bkCTCPStateINIT);
  EXPECT_NE(c->mSensorTimer, nullptr);
  // CONNECTED arrives only from the loop; the timer is released then, and the recorded local port
  // equals the socket's bound port.
  ASSERT_TRUE(runUntil(ep.w, [&] { return !ep.rec.events.empty(); }, 2000));
  ASSERT_EQ(ep.rec.events.size(), 1u);
  EXPECT_EQ(ep.rec.events[0].state, bkCTCPStateCONNECTED);
  EXPECT_EQ(ep.rec.events[0].conn, c);
  EXPECT_EQ(c->mSensorTimer, nullptr);
  EXPECT_EQ(c->mIPvMode, bkIPvModeV4);
  EXPECT_EQ(c->mUserPtr, &user);
  EXPECT_EQ(c->mLocAddr.mBkAddr.mGetPort(), portOf(c->mFd));
  // Accepting after CONNECTED works because the kernel completes the handshake through the listen
  // queue.
  Fd peer = rawAccept(lst.fd);
  ASSERT_TRUE(peer.ok());
  ASSERT_TRUE(writeAll(peer.fd, tpktFrame("ping")));
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.frames.size() == 1; }, 2000));
  EXPECT_EQ(ep.rec.frames[0], tpktDelivered(tpktFrame("ping")));
}

TEST(BkTcpClient, RefusingPeerEndsByTheRetryAllowance) {
  struct Case {
    unsigned retryNum;
    int minMs, maxMs;  // when CANCEL comes; -1: never within the watch
  };
  // With retry 1, CANCEL comes within 500 ms; with retry 3, after 1800 to 4500 ms; with 0, there
  // is never a CANCEL.
  const Case cases[] = {{1, 0, 500}, {3, 1800, 4500}, {0, -1, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "retryNum " << c.retryNum);
    EnginePeer ep;
    ASSERT_TRUE(ep.init(bkCTCPEntityTPKT));
    BkTestLog log(L_MIN);
    BkCTCPConn* conn = nullptr;
    auto t0 = Clock::now();
    ASSERT_EQ(request(ep, freePort(), reqOpt(c.retryNum), &conn), bkRtn_SUCCESS);
    if (c.minMs >= 0) {
      ASSERT_TRUE(runUntil(ep.w, [&] { return !ep.rec.events.empty(); }, 5000));
      long long took = msSince(t0);
      EXPECT_GE(took, c.minMs);
      EXPECT_LE(took, c.maxMs);
      // A further 1.2 s of running shows that exactly one CANCEL is reported.
      runFor(ep.w, 1200);
      ASSERT_EQ(ep.rec.events.size(), 1u);
      EXPECT_EQ(ep.rec.events[0].state, bkCTCPStateCANCEL);
      // One refusal is logged for each allowed attempt.
      EXPECT_EQ(log.count("connect[Connection refused]"), static_cast<int>(c.retryNum));
    } else {
      // With retry 0, at least two refusals appear in 2.5 s and the state stays INIT;
      // disconnecting then ends it with no event at all.
      runFor(ep.w, 2500);
      EXPECT_TRUE(ep.rec.events.empty());
      EXPECT_GE(log.count("connect[Connection refused]"), 2);
      EXPECT_EQ(conn->mState, bkCTCPStateINIT);
      ASSERT_EQ(bkCTCPRequestDisConn(ep.ent, conn), bkRtn_SUCCESS);
      runFor(ep.w, 1200);
      EXPECT_TRUE(ep.rec.events.empty());
    }
    EXPECT_EQ(ep.hold(), 0u);
  }
}

TEST(BkTcpClient, NeverAnsweringPeerIsCancelledOnceAfterTheWaitTable) {
  // A listener whose accept queue is full drops every further handshake.
  Fd lst = rawListen(AF_INET, 0);
  ASSERT_TRUE(lst.ok());
  unsigned short port = portOf(lst.fd);
  std::vector<Fd> fillers;
  // Three non-blocking connects fill the listener's queue, and 50 ms lets them settle.
  for (int i = 0; i < 3; ++i) {
    Fd f(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    sockaddr_storage ss;
    socklen_t len;
    fillLoopback(AF_INET, port, &ss, &len);
    connect(f.fd, reinterpret_cast<sockaddr*>(&ss), len);
    fillers.push_back(std::move(f));
  }
  usleep(50000);
  EnginePeer ep;
  ASSERT_TRUE(ep.init(bkCTCPEntityTPKT));
  BkTestLog log(L_MIN);
  BkCTCPConn* conn = nullptr;
  auto t0 = Clock::now();
  ASSERT_EQ(request(ep, port, reqOpt(0), &conn), bkRtn_SUCCESS);
  // CANCEL comes after 16 to 22 s and is logged as EINPROGRESS, with all 19 in-progress tries
  // used.
  ASSERT_TRUE(runUntil(ep.w, [&] { return !ep.rec.events.empty(); }, 25000));
  long long took = msSince(t0);
  EXPECT_GE(took, 16000);
  EXPECT_LE(took, 22000);
  EXPECT_EQ(ep.rec.events[0].state, bkCTCPStateCANCEL);
  EXPECT_TRUE(log.has("TCP:CANCEL EINPROGRESS"));
  EXPECT_TRUE(log.has("inprogress(19:19)"));
  runFor(ep.w, 300);
  EXPECT_EQ(ep.rec.events.size(), 1u);
  EXPECT_EQ(ep.hold(), 0u);
}

TEST(BkTcpClient, DisconnectWhileConnectingStopsEverythingSilently) {
  EnginePeer ep;
  ASSERT_TRUE(ep.init(bkCTCPEntityTPKT));
  BkCTCPConn* conn = nullptr;
  ASSERT_EQ(request(ep, freePort(), reqOpt(0), &conn), bkRtn_SUCCESS);
  runFor(ep.w, 50);  // first refusal seen, next attempt 1 s later
  ASSERT_EQ(conn->mState, bkCTCPStateINIT);
  ASSERT_EQ(bkCTCPRequestDisConn(ep.ent, conn), bkRtn_SUCCESS);
  // Disconnecting in INIT frees the slot and the timer at once, and no event follows even after
  // the next retry would have run.
  EXPECT_EQ(ep.hold(), 0u);
  EXPECT_EQ(conn->mSensorTimer, nullptr);
  runFor(ep.w, 1300);
  EXPECT_TRUE(ep.rec.events.empty());
}

TEST(BkTcpClient, CancelCallbackMayRequestANewConnection) {
  EnginePeer ep;
  ASSERT_TRUE(ep.init(bkCTCPEntityTPKT));
  Fd lst = rawListen();
  BkCTCPConn* first = nullptr;
  BkCTCPConn* second = nullptr;
  // On CANCEL, the handler disconnects the cancelled connection, which only logs, and requests a
  // new one to the live listener.
  ep.rec.onEvent = [&](BkCTCPEntity*, BkCTCPConn* c, BkCTCPState s) {
    if (s != bkCTCPStateCANCEL) return;
    EXPECT_EQ(c, first);
    EXPECT_EQ(bkCTCPRequestDisConn(ep.ent, c), bkRtn_SUCCESS);  // only logs
    EXPECT_EQ(request(ep, portOf(lst.fd), reqOpt(0), &second), bkRtn_SUCCESS);
  };
  // Retry 1 on a free port gives one refusal and then CANCEL.
  ASSERT_EQ(request(ep, freePort(), reqOpt(1), &first), bkRtn_SUCCESS);
  unsigned firstSlot = first->mArrId;
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.count(bkCTCPStateCONNECTED) == 1; }, 3000));
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  // The new request made inside the callback gets a different slot than the cancelled one.
  EXPECT_NE(second->mArrId, firstSlot);
  EXPECT_EQ(ep.rec.last(bkCTCPStateCONNECTED), second);
  // In the end one connection is held, after two events: CANCEL and CONNECTED.
  EXPECT_EQ(ep.hold(), 1u);
  EXPECT_EQ(ep.rec.events.size(), 2u);
}

TEST(BkTcpClient, StoredWaitsFromTheOptions) {
  EnginePeer ep;
  ASSERT_TRUE(ep.init(bkCTCPEntityTPKT));
  // {option, TCP retry ms, TCP in-progress ms, Unix-domain ms}
  const unsigned cases[][4] = {{0, 1000, 1, 10},     {1, 1000, 10, 10},    {49, 1000, 490, 490},
                               {50, 1000, 10, 500},  {99, 1000, 10, 990},  {100, 1000, 10, 1000},
                               {250, 2500, 10, 2500}};
  unsigned short port = freePort();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "option " << c[0]);
    BkCTCPReqConnOpt ro = reqOpt(0);
    ro.mRetryTout = c[0];
    ro.mInprogressRetryTout = c[0];
    BkCTCPConn* tcp = nullptr;
    ASSERT_EQ(request(ep, port, ro, &tcp), bkRtn_SUCCESS);
    // From the table: TCP retry is max(1000, option × 10), so 250 gives 2500; in-progress is
    // option × 10 for 1..49 and 10 from 50 up, with 0 giving 1; Unix is option × 10 with a floor
    // of 10.
    EXPECT_EQ(tcp->mRetryTout, c[1]);
    EXPECT_EQ(tcp->mInprogressRetryTout, c[2]);
    // The in-progress try count is 19 whatever the option.
    EXPECT_EQ(tcp->mInprogressRetryCount, 19u);
    BkCTCPConn* un = nullptr;
    // A path under a directory that does not exist is still accepted at request time, and its
    // waits are stored.
    ASSERT_EQ(bkCTCPRequestConnection(ep.ent, "/nonexistent/bkct", "", nullptr, &ro, &un),
              bkRtn_SUCCESS);
    EXPECT_EQ(un->mRetryTout, c[3]);
    EXPECT_EQ(un->mInprogressRetryTout, c[3]);
    bkCTCPRequestDisConn(ep.ent, tcp);
    bkCTCPRequestDisConn(ep.ent, un);
  }
  // Frames per readiness: 0 and 1 take the entity's count.
  for (unsigned n : {0u, 1u, 2u, 7u}) {
    BkCTCPReqConnOpt ro = reqOpt(0);
    ro.mOnePollRcvNum = n;
    BkCTCPConn* c = nullptr;
    ASSERT_EQ(request(ep, port, ro, &c), bkRtn_SUCCESS);
    // A count of 0 or 1 falls back to the entity's count; 2 and above is kept as given.
    EXPECT_EQ(c->mOnePollRcvNum, n >= 2 ? n : ep.ent->mOnePollRcvNum);
    bkCTCPRequestDisConn(ep.ent, c);
  }
}

TEST(BkTcpClient, EntitySocketBufferSizeIsAppliedBelowTheDefault) {
  // {entity value, applied}
  const std::pair<unsigned, bool> cases[] = {{256000, false}, {0, false}, {65536, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    BkCTCPInitOpt opt;
    bkCTCPInitOptSetDefault(&opt);
    opt.mSockBuffLen = c.first;
    EnginePeer ep;
    ASSERT_TRUE(ep.open(bkCTCPEntityTPKT, &opt));
    int snd = 0, rcv = 0;
    socklen_t len = sizeof(int);
    getsockopt(ep.conn->mFd, SOL_SOCKET, SO_SNDBUF, &snd, &len);
    getsockopt(ep.conn->mFd, SOL_SOCKET, SO_RCVBUF, &rcv, &len);
    // The kernel reports twice the size it was given.
    if (c.second) {
      EXPECT_EQ(snd, 2 * 65536);
      EXPECT_EQ(rcv, 2 * 65536);
    } else {
      EXPECT_GE(snd, 256000);
      EXPECT_GE(rcv, 256000);
    }
  }
}

TEST(BkTcpClient, UnixDomainPeers) {
  TempDir dir;
  std::string path = dir.file("srv");
  Fd lst = rawListenUn(path);
  ASSERT_TRUE(lst.ok());
  EnginePeer ep;
  // A Head entity; frames from the peer are delivered exactly as written.
  ASSERT_TRUE(ep.init(bkCTCPEntityHead));
  BkCTCPReqConnOpt ro = reqOpt(0);
  BkCTCPConn* c = nullptr;
  std::string local = dir.file("cli");
  ASSERT_EQ(bkCTCPRequestConnection(ep.ent, path.c_str(), local.c_str(), nullptr, &ro, &c),
            bkRtn_SUCCESS);
  EXPECT_TRUE(ep.rec.events.empty());
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.count(bkCTCPStateCONNECTED) == 1; }, 2000));
  // The connection is Unix-type with mode All, its host name is the remote path, and its local
  // address is the bound local path.
  EXPECT_EQ(c->mConnType, bkCTCPConnTypeUnTCP);
  EXPECT_EQ(c->mIPvMode, bkIPvModeAll);
  EXPECT_STREQ(c->mHostName, path.c_str());
  EXPECT_STREQ(c->mLocAddr.mUnAddr.sun_path, local.c_str());
  Fd peer = rawAccept(lst.fd);
  ASSERT_TRUE(peer.ok());
  // A 3000-byte frame arrives as one delivered frame.
  std::string f = head24Frame(pattern(3000, 1));
  ASSERT_TRUE(writeAll(peer.fd, f));
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.frames.size() == 1; }, 2000));
  EXPECT_EQ(ep.rec.frames[0], f);
  std::string back = head24Frame("pong");
  ASSERT_EQ(bkCTCPConnSend(c, &back[0], static_cast<unsigned>(back.size()), uFalse), bkRtn_SUCCESS);
  EXPECT_EQ(readSome(peer.fd, 100), back);
  // Closing the peer ends in CLOSE.
  peer.reset();
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.count(bkCTCPStateCLOSE) == 1; }, 2000));

  // A leftover local path: refused at bind unless forced.
  BkCTCPConn* again = nullptr;
  // The first connection's local path is still on disk, so bind refuses it with BADVAL; setting
  // mForced lets the same request succeed.
  EXPECT_EQ(bkCTCPRequestConnection(ep.ent, path.c_str(), local.c_str(), nullptr, &ro, &again),
            bkRtn_BADVAL);
  ro.mForced = uTrue;
  ASSERT_EQ(bkCTCPRequestConnection(ep.ent, path.c_str(), local.c_str(), nullptr, &ro, &again),
            bkRtn_SUCCESS);
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.count(bkCTCPStateCONNECTED) == 2; }, 2000));
  Fd peer2 = rawAccept(lst.fd);
  EXPECT_TRUE(peer2.ok());
}

TEST(BkTcpClient, UnixDomainRefusalsFollowTheAllowance) {
  TempDir dir;
  EnginePeer ep;
  ASSERT_TRUE(ep.init(bkCTCPEntityTPKT));
  BkCTCPReqConnOpt ro = reqOpt(2);
  ro.mRetryTout = 10;  // 100 ms between attempts
  BkCTCPConn* c = nullptr;
  BkTestLog log(L_CRIT);
  auto t0 = Clock::now();
  ASSERT_EQ(bkCTCPRequestConnection(ep.ent, dir.file("none").c_str(), "", nullptr, &ro, &c),
            bkRtn_SUCCESS);
  ASSERT_TRUE(runUntil(ep.w, [&] { return !ep.rec.events.empty(); }, 2000));
  // At least 90 ms pass before CANCEL, and the log shows the retry count going down from 2.
  EXPECT_GE(msSince(t0), 90);
  EXPECT_EQ(ep.rec.events[0].state, bkCTCPStateCANCEL);
  EXPECT_TRUE(log.has("<bkCTCPConnectRetryUn> conn->mRetryNum(2)"));
  EXPECT_TRUE(log.has("<bkCTCPConnectRetryUn> conn->mRetryNum=1"));

  // A listener that appears later is reached by the retries.
  std::string path = dir.file("late");
  BkCTCPReqConnOpt r0 = reqOpt(0);
  // 5 × 10 gives 50 ms between attempts, and with retry 0 they go on.
  r0.mRetryTout = 5;
  ASSERT_EQ(bkCTCPRequestConnection(ep.ent, path.c_str(), "", nullptr, &r0, &c), bkRtn_SUCCESS);
  // After 120 ms the connection is still INIT; a listener created later is then reached by a
  // retry.
  runFor(ep.w, 120);
  EXPECT_EQ(c->mState, bkCTCPStateINIT);
  Fd lst = rawListenUn(path);
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.count(bkCTCPStateCONNECTED) == 1; }, 2000));
}

TEST(BkTcpClient, IPv6Peer) {
  if (!hasIPv6Loopback()) GTEST_SKIP() << "no ::1 on this machine";
  EnginePeer ep;
  // Opening over AF_INET6 yields an IPv6 connection whose peer address family is AF_INET6.
  ASSERT_TRUE(ep.open(bkCTCPEntityTPKT, nullptr, nullptr, AF_INET6));
  EXPECT_EQ(ep.conn->mIPvMode, bkIPvModeV6);
  EXPECT_EQ(ep.conn->mPeerAddr.mBkAddr.mFamily, AF_INET6);
  ASSERT_TRUE(writeAll(ep.peer.fd, tpktFrame("six")));
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.frames.size() == 1; }, 2000));
  // Mode All resolves the same way.
  Fd lst = rawListen(AF_INET6);
  BkCTCPConn* c = nullptr;
  // Mode All with "::1" resolves to IPv6, just like the V6 connection opened above.
  ASSERT_EQ(request(ep, portOf(lst.fd), reqOpt(0), &c, "::1", bkIPvModeAll), bkRtn_SUCCESS);
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.count(bkCTCPStateCONNECTED) == 2; }, 2000));
  EXPECT_EQ(c->mIPvMode, bkIPvModeV6);
}

TEST(BkTcpClient, LocalAddressIsBoundWhenNamed) {
  EnginePeer ep;
  ASSERT_TRUE(ep.init(bkCTCPEntityTPKT));
  Fd lst = rawListen();
  // A free port is bound as the local port when a local name is given.
  unsigned short lport = freePort();
  BkCTCPReqConnOpt ro = reqOpt(0);
  BkCTCPConn* c = nullptr;
  ASSERT_EQ(bkCTCPRequestConnection(ep.ent, bkIPvModeV4, "127.0.0.1", portOf(lst.fd), "127.0.0.1",
                                    lport, nullptr, &ro, &c),
            bkRtn_SUCCESS);
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.count(bkCTCPStateCONNECTED) == 1; }, 2000));
  EXPECT_EQ(portOf(c->mFd), lport);
  // Without a local name the local port is not used.
  BkCTCPConn* c2 = nullptr;
  // Without a local name the local port argument is not used.
  ASSERT_EQ(bkCTCPRequestConnection(ep.ent, bkIPvModeV4, "127.0.0.1", portOf(lst.fd), nullptr,
                                    lport, nullptr, &ro, &c2),
            bkRtn_SUCCESS);
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.count(bkCTCPStateCONNECTED) == 2; }, 2000));
  EXPECT_NE(portOf(c2->mFd), lport);
}

}  // namespace
