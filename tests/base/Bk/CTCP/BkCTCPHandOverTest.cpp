// Hand-over of live connections between entities, with the same raw peer
// on the other end all the time.
#include <gtest/gtest.h>

#include <string>

#include "BkCTCPTestUtil.h"
#include "BkTestLog.h"
#include "BkUtil.h"

using namespace bkt;

namespace {

TEST(BkHandOver, TakenOutConnectionGoesOnInAnotherEntity) {
  EnginePeer a;
  ASSERT_TRUE(a.open(bkCTCPEntityTPKT));
  EnginePeer b;
  ASSERT_TRUE(b.init(bkCTCPEntityTPKT));
  BkCTCPMagicKey oldKey = a.conn->mMagicKey;
  int fd = a.conn->mFd;
  // The local port is noted before take-out to check that the spec and the pushed-in connection
  // carry it.
  unsigned short localPort = portOf(fd);

  BkCTCPConnSpec connSpec;
  // Take-out detaches the connection from entity a without closing its descriptor. The spec
  // carries fd, state, choice, type and local address to the next owner.
  ASSERT_EQ(bkCTCPEntityTakeOut(a.ent, a.conn, &connSpec), bkRtn_SUCCESS);
  EXPECT_EQ(connSpec.mFd, fd);
  EXPECT_EQ(connSpec.mState, bkCTCPStateCONNECTED);
  EXPECT_EQ(connSpec.mChoice, bkCTCPChoiceClient);
  EXPECT_EQ(connSpec.mType, bkCTCPConnTypeTCP);
  EXPECT_EQ(connSpec.mLocAddr.mBkAddr.mGetPort(), localPort);
  EXPECT_GE(fcntl(fd, F_GETFD), 0);  // still open
  EXPECT_EQ(a.hold(), 0u);
  BkCTCPConn* found = nullptr;
  // The old key no longer finds anything in a.
  EXPECT_EQ(bkCTCPFindConn(a.ent, oldKey, &found), bkRtn_BADVAL);
  // Nothing reaches the old entity any more.
  ASSERT_TRUE(writeAll(a.peer.fd, tpktFrame("lost?")));
  // Running a's world for 30 ms delivers nothing, since a no longer watches the descriptor.
  runFor(a.w, 30);
  EXPECT_TRUE(a.rec.frames.empty());

  BkCTCPConn* moved = nullptr;
  // Push-in gives b a new connection on the same descriptor and reports CONNECTED during the call
  // itself: the count is checked before b's world has run.
  ASSERT_EQ(bkCTCPEntityPushIn(b.ent, &connSpec, &moved), bkRtn_SUCCESS);
  ASSERT_NE(moved, nullptr);
  ASSERT_EQ(b.rec.count(bkCTCPStateCONNECTED), 1);
  EXPECT_EQ(b.rec.last(bkCTCPStateCONNECTED), moved);
  EXPECT_EQ(moved->mFd, fd);
  // These values are not copied from the old connection: soft close on, priority 1, no user
  // pointer and a retry count of 19.
  EXPECT_EQ(moved->mIsSoftClose, uTrue);
  EXPECT_EQ(moved->mPri, 1);
  EXPECT_EQ(moved->mUserPtr, nullptr);
  EXPECT_STREQ(moved->mLocalHostName, "127.0.0.1");
  EXPECT_EQ(moved->mPortNum, localPort);
  EXPECT_EQ(moved->mInprogressRetryCount, 19u);
  // The frame sent while nobody owned the socket waits in it.
  ASSERT_TRUE(runUntil(b.w, [&] { return b.rec.frames.size() == 1; }, 2000));
  EXPECT_EQ(b.rec.frames[0], tpktDelivered(tpktFrame("lost?")));
  std::string back = tpktFrame("from b");
  ASSERT_EQ(bkCTCPConnSend(moved, &back[0], static_cast<unsigned>(back.size()), uFalse),
            bkRtn_SUCCESS);
  EXPECT_EQ(readSome(a.peer.fd, 100), back);
  EXPECT_TRUE(a.rec.events.size() == 1);  // CONNECTED only: taking out is silent
}

TEST(BkHandOver, RefusalsChangeNothing) {
  EnginePeer ep;
  ASSERT_TRUE(ep.init(bkCTCPEntityTPKT));
  BkCTCPInitServerOpt o;
  bkCTCPInitServerOptSetDefault(&o);
  BkCTCPConn* srv = nullptr;
  // A listening server sits in state LISTEN, which take-out refuses without changing the state.
  ASSERT_EQ(bkCTCPInitializeServer(ep.ent, bkIPvModeV4, "", freePort(), nullptr, &o, &srv),
            bkRtn_SUCCESS);
  BkCTCPConnSpec connSpec;
  BkTestLog log(L_MIN);
  EXPECT_EQ(bkCTCPEntityTakeOut(ep.ent, srv, &connSpec), bkRtn_BADVAL);
  EXPECT_TRUE(log.has("bkCTCPEntityTakeOut : invalid conn state(bkCTCPStateLISTEN)"));
  EXPECT_EQ(srv->mState, bkCTCPStateLISTEN);
  EXPECT_EQ(bkCTCPEntityTakeOut(nullptr, srv, &connSpec), bkRtn_BADARG);
  EXPECT_EQ(bkCTCPEntityTakeOut(ep.ent, nullptr, &connSpec), bkRtn_BADARG);
  EXPECT_EQ(bkCTCPEntityTakeOut(ep.ent, srv, nullptr), bkRtn_BADARG);

  // A zeroed spec with fd -1 is refused by push-in.
  memset(&connSpec, 0, sizeof(connSpec));
  connSpec.mFd = -1;
  connSpec.mType = bkCTCPConnTypeTCP;
  // c is made non-null only so that the refusal's reset of the output to null can be seen.
  BkCTCPConn* c = reinterpret_cast<BkCTCPConn*>(&connSpec);
  EXPECT_EQ(bkCTCPEntityPushIn(ep.ent, &connSpec, &c), bkRtn_BADVAL);
  EXPECT_EQ(c, nullptr);
  EXPECT_TRUE(log.has("bkCTCPEntityPushIn : push in spec(fd(-1) "));
  // Only the listening server is held; the refused push-in added nothing.
  EXPECT_EQ(ep.hold(), 1u);
  EXPECT_EQ(bkCTCPEntityPushIn(nullptr, &connSpec, &c), bkRtn_BADARG);
  EXPECT_EQ(bkCTCPEntitySetConn(ep.ent, nullptr, 3, &c), bkRtn_BADARG);

  // A full array without growth refuses both ways in.
  BkCTCPInitOpt eo;
  bkCTCPInitOptSetDefault(&eo);
  eo.mMaxEleNum = 1;
  eo.mGrowNum = 0;
  EnginePeer full;
  ASSERT_TRUE(full.open(bkCTCPEntityTPKT, &eo));
  // A second descriptor for the same socket shows that a refusal leaves the caller's descriptor
  // open.
  Fd spare(dup(full.conn->mFd));
  connSpec.mFd = spare.fd;
  EXPECT_EQ(bkCTCPEntityPushIn(full.ent, &connSpec, &c), bkRtn_BADVAL);
  EXPECT_EQ(bkCTCPEntitySetConn(full.ent, full.conn, spare.fd, &c), bkRtn_BADVAL);
  EXPECT_EQ(full.hold(), 1u);
  EXPECT_GE(fcntl(spare.fd, F_GETFD), 0);  // a refused descriptor stays with the caller
}

TEST(BkHandOver, CopyWithAnotherDescriptorLeavesTheSourceAlone) {
  EnginePeer a;
  ASSERT_TRUE(a.open(bkCTCPEntityNoHead));
  int user = 0;
  bkCTCPConnSetUserPtr(a.conn, &user);
  EnginePeer b;
  ASSERT_TRUE(b.init(bkCTCPEntityNoHead));
  int dupFd = dup(a.conn->mFd);
  ASSERT_GE(dupFd, 0);
  BkCTCPConn* copy = nullptr;
  // SetConn builds a new connection in b from a.conn's fields with dupFd; a keeps its own
  // connection, key and sensor.
  ASSERT_EQ(bkCTCPEntitySetConn(b.ent, a.conn, dupFd, &copy), bkRtn_SUCCESS);
  EXPECT_EQ(b.rec.count(bkCTCPStateCONNECTED), 1);
  EXPECT_EQ(copy->mFd, dupFd);
  EXPECT_EQ(copy->mUserPtr, &user);
  EXPECT_EQ(copy->mChoice, bkCTCPChoiceClient);
  EXPECT_EQ(copy->mEntity, b.ent);
  EXPECT_NE(copy->mMagicKey, a.conn->mMagicKey);
  EXPECT_NE(copy->mSensorRdFd, a.conn->mSensorRdFd);
  EXPECT_EQ(a.conn->mEntity, a.ent);
  EXPECT_EQ(a.hold(), 1u);
  ASSERT_EQ(bkCTCPConnSend(copy, const_cast<char*>("one"), 3, uFalse), bkRtn_SUCCESS);
  ASSERT_EQ(bkCTCPConnSend(a.conn, const_cast<char*>("two"), 3, uFalse), bkRtn_SUCCESS);
  // Both descriptors lead to one socket, so the peer reads both writes in the order they were
  // sent.
  EXPECT_EQ(readSome(a.peer.fd, 100), "onetwo");
  // Closing the copy closes only its descriptor.
  ASSERT_EQ(bkCTCPRequestDisConn(b.ent, copy), bkRtn_SUCCESS);
  // After the copy is closed, a's descriptor still sends.
  ASSERT_EQ(bkCTCPConnSend(a.conn, const_cast<char*>("three"), 5, uFalse), bkRtn_SUCCESS);
  EXPECT_EQ(readSome(a.peer.fd, 100), "three");
}

TEST(BkHandOver, UnixDomainSpecKeepsThePaths) {
  TempDir dir;
  std::string path = dir.file("srv");
  EnginePeer a;
  ASSERT_TRUE(a.init(bkCTCPEntityTPKT));
  BkCTCPInitServerOpt o;
  bkCTCPInitServerOptSetDefault(&o);
  BkCTCPConn* srv = nullptr;
  ASSERT_EQ(bkCTCPInitializeServer(a.ent, path.c_str(), nullptr, &o, &srv), bkRtn_SUCCESS);
  // A raw Unix-domain client; the server side accepts it, which raises the CONNECTED event counted
  // below.
  Fd cli = rawConnectUn(path);
  ASSERT_TRUE(runUntil(a.w, [&] { return a.rec.count(bkCTCPStateCONNECTED) == 1; }, 2000));
  BkCTCPConn* acc = a.rec.last(bkCTCPStateCONNECTED);
  BkCTCPConnSpec connSpec;
  ASSERT_EQ(bkCTCPEntityTakeOut(a.ent, acc, &connSpec), bkRtn_SUCCESS);
  std::string text = bkCTCPConnSpec2Str(&connSpec);
  EXPECT_NE(text.find("loc(" + path + ")"), std::string::npos) << text;
  // An accepted connection has choice GClient and type UnTCP, and its spec text shows the path
  // instead of an address.
  EXPECT_NE(text.find(" ty(UnTCP) ch(GClient) st(bkCTCPStateCONNECTED)"), std::string::npos) << text;
  EnginePeer b;
  ASSERT_TRUE(b.init(bkCTCPEntityTPKT));
  BkCTCPConn* moved = nullptr;
  ASSERT_EQ(bkCTCPEntityPushIn(b.ent, &connSpec, &moved), bkRtn_SUCCESS);
  EXPECT_STREQ(moved->mLocalHostName, path.c_str());
  // A Unix-domain connection has no port, so it is 0.
  EXPECT_EQ(moved->mPortNum, 0);
  EXPECT_EQ(moved->mConnType, bkCTCPConnTypeUnTCP);
  ASSERT_TRUE(writeAll(cli.fd, tpktFrame("un")));
  ASSERT_TRUE(runUntil(b.w, [&] { return b.rec.frames.size() == 1; }, 2000));
  // A null spec gives an empty string.
  EXPECT_STREQ(bkCTCPConnSpec2Str(nullptr), "");
}

TEST(BkHandOver, SpecTextOfATcpConnection) {
  BkCTCPConnSpec connSpec;
  memset(&connSpec, 0, sizeof(connSpec));
  connSpec.mFd = 7;
  connSpec.mType = bkCTCPConnTypeTCP;
  connSpec.mChoice = bkCTCPChoiceGClient;
  connSpec.mState = bkCTCPStateCONNECTED;
  ASSERT_EQ(bkUtilSetAddrFromHostName(bkIPvModeV4, "127.0.0.1", &connSpec.mLocAddr.mBkAddr, 5000),
            bkRtn_SUCCESS);
  ASSERT_EQ(bkUtilSetAddrFromHostName(bkIPvModeV4, "127.0.0.2", &connSpec.mPeerAddr.mBkAddr, 6000),
            bkRtn_SUCCESS);
  // The format is fd, local and peer addresses each as host/port, then type, choice and state.
  EXPECT_STREQ(bkCTCPConnSpec2Str(&connSpec),
               "fd(7) loc(127.0.0.1/5000) peer(127.0.0.2/6000) ty(TCP) ch(GClient) "
               "st(bkCTCPStateCONNECTED)");
}

}  // namespace
