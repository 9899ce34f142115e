// Listeners against raw clients: IP modes and host names, LISTEN before the
// call returns, retried listening, Unix-domain paths, what accepted
// connections inherit, one accept per readiness, a full connection array
// and an accept that fails on a descriptor that is no socket.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "BkCTCPTestUtil.h"
#include "BkTestLog.h"

using namespace bkt;

namespace {

// Built fresh for each use, so a test that changes one field changes it only for the call it
// passes the copy to.
BkCTCPInitServerOpt srvOpt() {
  BkCTCPInitServerOpt o;
  bkCTCPInitServerOptSetDefault(&o);
  return o;
}

// Takes the options by value: bkCTCPInitializeServer reads them through a pointer, and each call
// gets its own copy. The user pointer becomes the listener's, and connections it accepts carry it
// as well.
BkRtn listenTcp(EnginePeer& ep, BkIPvMode mode, const char* host, unsigned short port,
                BkCTCPConn** srv, BkCTCPInitServerOpt o = srvOpt(), void* user = nullptr) {
  return bkCTCPInitializeServer(ep.ent, mode, host, port, user, &o, srv);
}

// Connects a raw client and reports whether the engine accepted it.
bool accepted(EnginePeer& ep, int family, unsigned short port, Fd* keep = nullptr) {
  // Counts the CONNECTED events already recorded, so the wait below needs a new one; an earlier
  // accepted client would otherwise make the predicate true at once.
  size_t before = static_cast<size_t>(ep.rec.count(bkCTCPStateCONNECTED));
  // The connect is blocking and completes against the kernel's backlog before the engine calls
  // accept, so only the engine's event shows that the engine took the client.
  Fd c = rawConnect(family, port);
  if (!c.ok()) return false;
  bool ok = runUntil(ep.w,
                     [&] { return static_cast<size_t>(ep.rec.count(bkCTCPStateCONNECTED)) > before; },
                     2000);
  // The client goes to the caller only on request; otherwise it closes when c leaves scope, after
  // the engine has reported it.
  if (keep != nullptr) *keep = std::move(c);
  return ok;
}

TEST(BkTcpServer, OptionDefaultsAndBadArguments) {
  BkCTCPInitServerOpt o;
  ASSERT_EQ(bkCTCPInitServerOptSetDefault(&o), bkRtn_SUCCESS);
  EXPECT_EQ(o.mPri, 0);
  EXPECT_EQ(o.mIsRetry, uFalse);
  EXPECT_EQ(o.mIsSoftClose, uFalse);
  EXPECT_EQ(o.mForced, uFalse);
  EXPECT_EQ(o.mOnePollRcvNum, 1u);
  EXPECT_EQ(bkCTCPInitServerOptSetDefault(nullptr), bkRtn_BADARG);

  EnginePeer ep;
  ASSERT_TRUE(ep.init(bkCTCPEntityTPKT));
  BkCTCPConn* s = nullptr;
  std::string longName(48, 'a');
  BkTestLog log(L_MIN);
  // Port 0 is refused rather than taken as any port.
  EXPECT_EQ(listenTcp(ep, bkIPvModeV4, "", 0, &s), bkRtn_BADARG);
  // A mode value cast from 3 is refused, and the refusal is logged, which the L_MIN capture
  // catches.
  EXPECT_EQ(listenTcp(ep, static_cast<BkIPvMode>(3), "", 5000, &s), bkRtn_BADARG);
  EXPECT_TRUE(log.has("bkCTCPInitializeServer : invalid ipmode(3)"));
  EXPECT_EQ(listenTcp(ep, bkIPvModeV4, nullptr, 5000, &s), bkRtn_BADARG);
  // 48 characters is one more than the 47-character names the engine holds, for host names and
  // Unix-domain paths alike.
  EXPECT_EQ(listenTcp(ep, bkIPvModeV4, longName.c_str(), 5000, &s), bkRtn_BADARG);
  EXPECT_EQ(bkCTCPInitializeServer(ep.ent, bkIPvModeV4, "", 5000, nullptr, nullptr, &s),
            bkRtn_BADARG);
  EXPECT_EQ(bkCTCPInitializeServer(ep.ent, bkIPvModeV4, "", 5000, nullptr, &o, nullptr),
            bkRtn_BADARG);
  EXPECT_EQ(bkCTCPInitializeServer(nullptr, bkIPvModeV4, "", 5000, nullptr, &o, &s), bkRtn_BADARG);
  EXPECT_EQ(bkCTCPInitializeServer(ep.ent, longName.c_str(), nullptr, &o, &s), bkRtn_BADARG);
  EXPECT_EQ(bkCTCPInitializeServer(ep.ent, "", nullptr, &o, &s), bkRtn_BADARG);
  EXPECT_EQ(bkCTCPInitializeServer(ep.ent, nullptr, nullptr, &o, &s), bkRtn_BADARG);
  // No refused call writes the out pointer, holds a connection or fires a callback.
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(ep.hold(), 0u);
  EXPECT_TRUE(ep.rec.events.empty());
}

TEST(BkTcpServer, ModeAndHostDecideWhichClientsAreAccepted) {
  bool six = hasIPv6Loopback();
  struct Case {
    BkIPvMode mode;
    const char* host;
    bool v4, v6;
    BkIPvMode listening;
  };
  std::vector<Case> cases = {
      {bkIPvModeAll, "", true, true, bkIPvModeV6},
      {bkIPvModeV6, "", false, true, bkIPvModeV6},
      {bkIPvModeV4, "", true, false, bkIPvModeV4},
      {bkIPvModeV4, "127.0.0.1", true, false, bkIPvModeV4},
      {bkIPvModeAll, "127.0.0.1", true, false, bkIPvModeV4},
      {bkIPvModeV6, "::1", false, true, bkIPvModeV6},
  };
  for (const auto& c : cases) {
    // Every case whose listener would be IPv6 needs an IPv6 loopback.
    if (!six && c.listening == bkIPvModeV6) continue;
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " host '" << c.host << "'");
    EnginePeer ep;
    ASSERT_TRUE(ep.init(bkCTCPEntityTPKT));
    unsigned short port = freePort();
    BkCTCPConn* srv = nullptr;
    int user = 0;
    ASSERT_EQ(listenTcp(ep, c.mode, c.host, port, &srv, srvOpt(), &user), bkRtn_SUCCESS);
    // Reported before the call returned.
    ASSERT_EQ(ep.rec.events.size(), 1u);
    EXPECT_EQ(ep.rec.events[0].state, bkCTCPStateLISTEN);
    EXPECT_EQ(ep.rec.events[0].conn, srv);
    EXPECT_EQ(srv->mState, bkCTCPStateLISTEN);
    EXPECT_EQ(srv->mChoice, bkCTCPChoiceServer);
    EXPECT_EQ(srv->mIPvMode, c.listening);
    EXPECT_EQ(srv->mPortNum, port);
    EXPECT_STREQ(srv->mHostName, c.host);
    EXPECT_EQ(accepted(ep, AF_INET, port), c.v4);
    if (six) {
      EXPECT_EQ(accepted(ep, AF_INET6, port), c.v6);
    }
    // Each accepted connection reports the GClient choice and carries the listener's user pointer.
    for (const auto& e : ep.rec.events)
      if (e.state == bkCTCPStateCONNECTED) {
        EXPECT_EQ(e.choice, bkCTCPChoiceGClient);
        EXPECT_EQ(e.conn->mUserPtr, &user);
      }
  }
}

TEST(BkTcpServer, BusyAddressFailsAtOnceOrIsRetriedUntilFree) {
  Fd busy = rawListen();
  unsigned short port = portOf(busy.fd);
  {
    EnginePeer ep;
    ASSERT_TRUE(ep.init(bkCTCPEntityTPKT));
    BkCTCPConn* srv = nullptr;
    // Without retry, an address held by another socket fails the call with BADVAL, leaving no
    // connection and no event.
    EXPECT_EQ(listenTcp(ep, bkIPvModeV4, "127.0.0.1", port, &srv), bkRtn_BADVAL);
    EXPECT_EQ(srv, nullptr);
    EXPECT_EQ(ep.hold(), 0u);
    EXPECT_TRUE(ep.rec.events.empty());
  }
  EnginePeer ep;
  ASSERT_TRUE(ep.init(bkCTCPEntityTPKT));
  BkCTCPInitServerOpt o = srvOpt();
  o.mIsRetry = uTrue;
  BkCTCPConn* srv = nullptr;
  // With mIsRetry the same situation succeeds: the listener waits in INIT with a timer armed and
  // reports nothing yet.
  ASSERT_EQ(listenTcp(ep, bkIPvModeV4, "", port, &srv, o), bkRtn_SUCCESS);
  EXPECT_EQ(srv->mState, bkCTCPStateINIT);
  EXPECT_NE(srv->mSensorTimer, nullptr);
  EXPECT_TRUE(ep.rec.events.empty());
  // After a failed attempt the listener has no descriptor and still no event.
  runFor(ep.w, 2200);  // one failed attempt
  EXPECT_TRUE(ep.rec.events.empty());
  EXPECT_EQ(srv->mFd, -1);
  busy.reset();
  auto t0 = Clock::now();
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.count(bkCTCPStateLISTEN) == 1; }, 3000));
  EXPECT_LE(msSince(t0), 3000);
  // Once listening, the retry timer is gone.
  EXPECT_EQ(srv->mSensorTimer, nullptr);
  EXPECT_TRUE(accepted(ep, AF_INET, port));
}

TEST(BkTcpServer, UnixListenerOnALeftoverPath) {
  TempDir dir;
  std::string path = dir.file("srv");
  { Fd stale = rawListenUn(path); }  // the socket file outlives its socket
  ASSERT_TRUE(exists(path));
  EnginePeer ep;
  ASSERT_TRUE(ep.init(bkCTCPEntityHead));
  BkCTCPInitServerOpt o = srvOpt();
  BkCTCPConn* srv = nullptr;
  // Without mForced, a file already at the path fails the call with BADVAL and holds nothing.
  EXPECT_EQ(bkCTCPInitializeServer(ep.ent, path.c_str(), nullptr, &o, &srv), bkRtn_BADVAL);
  EXPECT_EQ(ep.hold(), 0u);
  // mForced lets the listener take over the path despite the leftover file.
  o.mForced = uTrue;
  ASSERT_EQ(bkCTCPInitializeServer(ep.ent, path.c_str(), nullptr, &o, &srv), bkRtn_SUCCESS);
  EXPECT_EQ(ep.rec.count(bkCTCPStateLISTEN), 1);
  EXPECT_EQ(srv->mConnType, bkCTCPConnTypeUnTCP);
  EXPECT_STREQ(srv->mLocalHostName, path.c_str());
  Fd cli = rawConnectUn(path);
  ASSERT_TRUE(cli.ok());
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.count(bkCTCPStateCONNECTED) == 1; }, 2000));
  BkCTCPConn* acc = ep.rec.last(bkCTCPStateCONNECTED);
  EXPECT_EQ(acc->mConnType, bkCTCPConnTypeUnTCP);
  EXPECT_EQ(acc->mChoice, bkCTCPChoiceGClient);
  // A 24-byte head plus 500 bytes; a head-type entity delivers the frame as sent, head included.
  std::string f = head24Frame(pattern(500, 2));
  ASSERT_TRUE(writeAll(cli.fd, f));
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.frames.size() == 1; }, 2000));
  EXPECT_EQ(ep.rec.frames[0], f);
  // Closing a listener leaves its file (only the process clean-up removes it).
  ASSERT_EQ(bkCTCPRequestDisConn(ep.ent, srv), bkRtn_SUCCESS);
  EXPECT_TRUE(exists(path));

  // Retried: every 200 ms until the path is free.
  o.mForced = uFalse;
  o.mIsRetry = uTrue;
  ASSERT_EQ(bkCTCPInitializeServer(ep.ent, path.c_str(), nullptr, &o, &srv), bkRtn_SUCCESS);
  // 450 ms spans two retry periods; the file left by the closed listener is still there, so the
  // listener stays in INIT.
  runFor(ep.w, 450);
  EXPECT_EQ(srv->mState, bkCTCPStateINIT);
  // With the path free, the next retry listens; 700 ms allows one 200 ms period plus slack from
  // the world passes.
  unlink(path.c_str());
  auto t0 = Clock::now();
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.count(bkCTCPStateLISTEN) == 2; }, 1000));
  EXPECT_LE(msSince(t0), 700);
}

TEST(BkTcpServer, AcceptedConnectionsInheritTheListenersSettings) {
  BkCTCPInitOpt eo;
  bkCTCPInitOptSetDefault(&eo);
  // The entity's buffer size should reach accepted sockets; Linux doubles the value given to
  // SO_RCVBUF, hence 2 * 65536 below.
  eo.mSockBuffLen = 65536;
  EnginePeer ep;
  ASSERT_TRUE(ep.init(bkCTCPEntityTPKT, &eo));
  BkCTCPInitServerOpt o = srvOpt();
  o.mPri = 1;
  o.mIsSoftClose = uTrue;
  o.mOnePollRcvNum = 4;
  int user = 0;
  int copy = 0;
  unsigned short port = freePort();
  BkCTCPConn* srv = nullptr;
  ASSERT_EQ(listenTcp(ep, bkIPvModeV4, "", port, &srv, o, &user), bkRtn_SUCCESS);
  EXPECT_EQ(srv->mOnePollRcvNum, 4u);
  // Set after listening and before the accept, so matching it on the accepted connection shows the
  // copy is made at accept time.
  srv->mCopyPtr = &copy;
  Fd cli;
  ASSERT_TRUE(accepted(ep, AF_INET, port, &cli));
  BkCTCPConn* acc = ep.rec.last(bkCTCPStateCONNECTED);
  EXPECT_NE(acc, srv);
  EXPECT_EQ(acc->mUserPtr, &user);
  EXPECT_EQ(acc->mCopyPtr, &copy);
  EXPECT_EQ(acc->mPri, 1);
  EXPECT_EQ(acc->mIsSoftClose, uTrue);
  EXPECT_EQ(acc->mOnePollRcvNum, 4u);
  EXPECT_EQ(acc->mIPvMode, bkIPvModeV4);
  EXPECT_EQ(acc->mPeerAddr.mBkAddr.mGetPort(), portOf(cli.fd));
  EXPECT_EQ(acc->mLocAddr.mBkAddr.mGetPort(), port);
  // An accepted connection has no host name or port number of its own; its addresses are in
  // mPeerAddr and mLocAddr.
  EXPECT_EQ(acc->mHostName[0], '\0');
  EXPECT_EQ(acc->mPortNum, 0);
  int rcv = 0;
  socklen_t len = sizeof(rcv);
  getsockopt(acc->mFd, SOL_SOCKET, SO_RCVBUF, &rcv, &len);
  EXPECT_EQ(rcv, 2 * 65536);
  // Both ways.
  std::string f = tpktFrame("hello");
  ASSERT_TRUE(writeAll(cli.fd, f));
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.frames.size() == 1; }, 2000));
  EXPECT_EQ(ep.rec.frameConns[0], acc);
  std::string back = tpktFrame("world");
  ASSERT_EQ(bkCTCPConnSend(acc, &back[0], static_cast<unsigned>(back.size()), uFalse),
            bkRtn_SUCCESS);
  EXPECT_EQ(readSome(cli.fd, 100), back);
  // The listener cannot be switched to blocking.
  EXPECT_EQ(bkCTCPConnSetBlock(srv, uTrue), bkRtn_BADVAL);
}

TEST(BkTcpServer, OneAcceptPerReadiness) {
  EnginePeer ep;
  ASSERT_TRUE(ep.init(bkCTCPEntityTPKT));
  unsigned short port = freePort();
  BkCTCPConn* srv = nullptr;
  int user = 0;
  ASSERT_EQ(listenTcp(ep, bkIPvModeV4, "127.0.0.1", port, &srv, srvOpt(), &user), bkRtn_SUCCESS);
  // Both clients are queued in the kernel before any pass. Each pass accepts only one, so the
  // first pass yields one CONNECTED event and the second yields two. events[0] is LISTEN, hence
  // indexes 1 and 2, and hold() counts the listener plus the two accepted connections.
  Fd a = rawConnect(AF_INET, port);
  Fd b = rawConnect(AF_INET, port);
  ASSERT_TRUE(a.ok() && b.ok());
  pass(ep.w, 100);
  EXPECT_EQ(ep.rec.count(bkCTCPStateCONNECTED), 1);
  pass(ep.w, 100);
  ASSERT_EQ(ep.rec.count(bkCTCPStateCONNECTED), 2);
  EXPECT_NE(ep.rec.events[1].conn, ep.rec.events[2].conn);
  EXPECT_EQ(ep.rec.events[1].conn->mUserPtr, &user);
  EXPECT_EQ(ep.rec.events[2].conn->mUserPtr, &user);
  EXPECT_EQ(ep.hold(), 3u);
}

TEST(BkTcpServer, FullArrayWithoutGrowthClosesTheNewcomerSilently) {
  BkCTCPInitOpt eo;
  bkCTCPInitOptSetDefault(&eo);
  // One slot and no growth: the listener fills the array, so an accepted newcomer has no place.
  eo.mMaxEleNum = 1;
  eo.mGrowNum = 0;
  EnginePeer ep;
  ASSERT_TRUE(ep.init(bkCTCPEntityTPKT, &eo));
  unsigned short port = freePort();
  BkCTCPConn* srv = nullptr;
  ASSERT_EQ(listenTcp(ep, bkIPvModeV4, "", port, &srv), bkRtn_SUCCESS);
  BkTestLog log(L_CRIT);
  Fd cli = rawConnect(AF_INET, port);
  ASSERT_TRUE(cli.ok());
  bool eof = false;
  int err = 0;
  ASSERT_TRUE(runUntil(ep.w,
                       [&] {
                         // A 1 ms read on each loop lets runUntil stop once the engine closes the
                         // newcomer, seen as EOF or an error.
                         readSome(cli.fd, 1, &eof, &err);
                         return eof || err != 0;
                       },
                       2000));
  EXPECT_TRUE(log.has("ERROR : new BkCTCPConn Set"));
  // The newcomer gets no CONNECTED event, and the listener keeps its slot and state.
  EXPECT_EQ(ep.rec.events.size(), 1u);  // LISTEN only
  EXPECT_EQ(ep.hold(), 1u);
  EXPECT_EQ(srv->mState, bkCTCPStateLISTEN);
}

TEST(BkTcpServer, AcceptOnANonSocketReportsBadDataAndClosesTheListener) {
  EnginePeer ep;
  ASSERT_TRUE(ep.init(bkCTCPEntityTPKT));
  unsigned short port = freePort();
  BkCTCPConn* srv = nullptr;
  ASSERT_EQ(listenTcp(ep, bkIPvModeV4, "", port, &srv), bkRtn_SUCCESS);
  Fd null(open("/dev/null", O_RDONLY | O_CLOEXEC));
  // dup2 swaps the listening socket for /dev/null under the same descriptor number. select then
  // reports it readable, and accept fails because it is not a socket.
  ASSERT_GE(dup2(null.fd, srv->mFd), 0);  // always readable, never a socket
  BkTestLog log(L_CRIT);
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.count(bkCTCPStateBADDATA) == 1; }, 2000));
  EXPECT_EQ(ep.rec.last(bkCTCPStateBADDATA), srv);
  EXPECT_TRUE(log.has("serverSocket xaccept("));
  // The engine reports BADDATA on the listener, closes it and detaches it from the entity.
  EXPECT_EQ(ep.hold(), 0u);
  EXPECT_EQ(srv->mEntity, nullptr);
  runFor(ep.w, 50);
  // Only LISTEN and BADDATA are recorded: a closed listener is not polled again.
  EXPECT_EQ(ep.rec.events.size(), 2u);
}

TEST(BkTcpServer, ClosedListenerFreesItsPortAndDestroyIsSilent) {
  EnginePeer ep;
  ASSERT_TRUE(ep.init(bkCTCPEntityTPKT));
  unsigned short port = freePort();
  BkCTCPConn* srv = nullptr;
  BkCTCPInitServerOpt o = srvOpt();
  o.mIsSoftClose = uTrue;  // never soft for a listener
  ASSERT_EQ(listenTcp(ep, bkIPvModeV4, "", port, &srv, o), bkRtn_SUCCESS);
  Fd cli;
  ASSERT_TRUE(accepted(ep, AF_INET, port, &cli));
  // Closing the listener leaves the accepted connection held (hold() is 1) and makes new connects
  // fail.
  ASSERT_EQ(bkCTCPRequestDisConn(ep.ent, srv), bkRtn_SUCCESS);
  EXPECT_EQ(ep.hold(), 1u);
  EXPECT_FALSE(rawConnect(AF_INET, port).ok());
  // Listening again on the same port works.
  ASSERT_EQ(listenTcp(ep, bkIPvModeV4, "", port, &srv), bkRtn_SUCCESS);
  size_t events = ep.rec.events.size();
  ASSERT_EQ(bkCTCPDestroy(ep.ent), bkRtn_SUCCESS);
  // Cleared so EnginePeer's destructor does not destroy the entity a second time.
  ep.ent = nullptr;
  // Destroy fires no callbacks. The accepted client sees EOF or a reset, and the second listener's
  // port refuses connects.
  EXPECT_EQ(ep.rec.events.size(), events);
  bool eof = false;
  int err = 0;
  readSome(cli.fd, 200, &eof, &err);
  EXPECT_TRUE(eof || err == ECONNRESET);
  EXPECT_FALSE(rawConnect(AF_INET, port).ok());
}

}  // namespace
