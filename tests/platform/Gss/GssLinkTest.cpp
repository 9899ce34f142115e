// The replication client's link to the gssb server in-process: the table
// list first after every connection (also when GSSB came up late), a
// dropped link with changes queued and the reconnection, a send the engine
// refuses, data the server sends, and the server's address from the site.
#include <netinet/in.h>
#include <sys/socket.h>

#include "GssTestUtil.h"

namespace {

using gsstest::GssFixture;
using scfgtest::LogCapture;

std::string headBytes(const GssbServer::Msg& m) { return std::string(m.mBytes.begin(), m.mBytes.begin() + 24); }

std::string wantHead(xui32 id, xui32 size, xui32 cnt, xui32 seq) {
  GssMsgHead h = {id, size, cnt, seq, 0};
  return std::string(reinterpret_cast<const char*>(&h), 24);
}

class GssLink : public GssFixture {};

TEST_F(GssLink, TableListGoesFirstAlsoWhenGssbComesUpLate) {
  LogCapture log(L_MIN | L_DEB0, LIBGS);
  startSite(false);  // GSSB not running yet: the request is still accepted
  const key_t k1 = segment(49800), k2 = segment(4096);
  ASSERT_EQ(gssAppAddTbl(mClient, k1, 49800, 264), uTrue);
  ASSERT_EQ(gssAppAddTbl(mClient, k2, 4096, 0), uTrue);
  ASSERT_EQ(gssAppAddTbl(mClient, k2, 4096, 4096), uTrue);  // beyond the segment
  // The stored padding of a table record travels as it is.
  GssShmInfo* first = nullptr;
  ASSERT_EQ(mClient->mInfoUId->mFind(0, &first, nullptr), uTrue);
  first->mTblInfo.mPad = 0xA5A5A5A5;
  for (xui32 i = 0; i < 5; ++i) sync(3, 1, genShmOp_Set, i);
  EXPECT_EQ(gssAppCommit(mClient), uFalse);
  EXPECT_TRUE(log.has("<gssAppCommit> : Commit fail"));
  EXPECT_EQ(mClient->mSyncJobCnt, 5u);

  ASSERT_EQ(mServer->mListen(mPort, bkIPvModeV4), uTrue);
  // The engine tries again on its own (its one-second floor).
  ASSERT_TRUE(runUntil([&] { return mClient->mCanSend() == uTrue; }, 10000));
  ASSERT_TRUE(waitMsgs(1));
  const GssbServer::Msg& list = mServer->mMsgs[0];
  const xui32 seq = list.mHead.mSeq;
  EXPECT_EQ(headBytes(list), wantHead(TBL_INFO, 24 + 3 * 24, 3, seq));
  GssMsgTblInfo t0;
  memcpy(&t0, &list.mBytes[24], sizeof(t0));
  EXPECT_EQ(t0.mShmKey, k1);
  EXPECT_EQ(t0.mPad, 0xA5A5A5A5u);
  EXPECT_EQ(t0.mShmSize, 49800u);
  EXPECT_EQ(t0.mTblOffset, 264);
  // gssb attached every segment to prove it.
  std::vector<std::string> tbl;
  for (const std::string& l : mServer->mLines)
    if (l.rfind("TBL ", 0) == 0) tbl.push_back(l);
  ASSERT_EQ(tbl.size(), 3u);
  EXPECT_NE(tbl[0].find(" ok"), std::string::npos) << tbl[0];
  EXPECT_NE(tbl[1].find(" ok"), std::string::npos) << tbl[1];
  EXPECT_NE(tbl[2].find("bad(offset)"), std::string::npos) << tbl[2];

  // Then the queued changes, with the commit timer.
  EXPECT_EQ(mServer->mMsgs.size(), 1u);
  tick10(11);
  ASSERT_TRUE(waitMsgs(2));
  const GssbServer::Msg& chg = mServer->mMsgs[1];
  EXPECT_EQ(headBytes(chg), wantHead(CHG_INFO, 24 + 5 * 16, 5, seq + 1));
  GenShmChgInfo c2;
  memcpy(&c2, &chg.mBytes[24 + 2 * 16], sizeof(c2));
  EXPECT_EQ(c2.mIndex, 2u);
  EXPECT_EQ(c2.mOp, genShmOp_Set);
}

TEST_F(GssLink, DroppedLinkEmptiesTheQueueAndTheReconnectionSendsTheListFirst) {
  startSite();
  ASSERT_TRUE(waitConnected());
  const key_t k1 = segment(4096);
  ASSERT_EQ(gssAppAddTbl(mClient, k1, 4096, 0), uTrue);
  ASSERT_TRUE(waitMsgs(1));
  for (xui32 i = 0; i < 300; ++i) sync(3, 1, genShmOp_Update, i);
  EXPECT_EQ(mClient->mSyncJobCnt, 300u);

  EXPECT_EQ(mServer->mCommand("drop"), "ok");
  ASSERT_TRUE(runUntil([&] { return mClient->mCanSend() != uTrue; }));
  const BkCTCPState closed = mClient->mGSSBState;
  EXPECT_TRUE(closed == bkCTCPStateCLOSE || closed == bkCTCPStateABORT) << closed;
  EXPECT_EQ(mClient->mSyncJobCnt, 0u);
  EXPECT_EQ(mClient->mSyncJob->mCurPCount, 0u);
  EXPECT_EQ(mClient->mCommitTmId, 0u);
  EXPECT_NE(mClient->mReTryTmId, 0u);
  // Changes queue up while the link is down.
  for (xui32 i = 0; i < 4; ++i) sync(4, 1, genShmOp_Set, i);

  const size_t before = mServer->mMsgs.size();
  tick100(10);
  EXPECT_NE(mClient->mReTryTmId, 0u);
  EXPECT_EQ(mClient->mGSSBState, closed);
  tick100(1);  // 1000 ms: a new request
  EXPECT_EQ(mClient->mReTryTmId, 0u);
  EXPECT_EQ(mClient->mGSSBState, bkCTCPStateINIT);
  ASSERT_TRUE(waitConnected());
  ASSERT_TRUE(waitMsgs(before + 1));
  EXPECT_EQ(mServer->mMsgs[before].mHead.mMsgId, static_cast<xui32>(TBL_INFO));
  ASSERT_EQ(mServer->mMsgs[before].mTbls.size(), 1u);
  EXPECT_EQ(mServer->mMsgs[before].mTbls[0].mShmKey, k1);
  tick10(11);
  ASSERT_TRUE(waitMsgs(before + 2));
  const std::vector<GenShmChgInfo>& after = mServer->mMsgs[before + 1].mChgs;
  ASSERT_EQ(after.size(), 4u);  // none of the 300
  EXPECT_EQ(after[0].mTblId, 4u);
}

TEST_F(GssLink, RefusedSendKeepsEveryRecordForTheNextCommit) {
  startSite(true, 4096);  // the server's socket buffers are small
  ASSERT_TRUE(waitConnected());
  EXPECT_EQ(mServer->mCommand("stop"), "ok");
  int small = 4096;
  ASSERT_EQ(setsockopt(mClient->mConn2GSSB->mFd, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small)), 0);
  // An outgoing queue that holds one message and never grows.
  GenPool* tiny = new GenPool(70000, 0, 0, 0, 0, 0, "tiny", 0, nullptr, 0);
  ASSERT_EQ(tiny->mIsValid, uTrue);
  GenPool* own = nullptr;
  ASSERT_EQ(bkCTCPConnGetOutgoingQ(mClient->mConn2GSSB, &own), bkRtn_SUCCESS);
  ASSERT_EQ(bkCTCPConnSetOutgoingQ(mClient->mConn2GSSB, tiny), bkRtn_SUCCESS);

  const xui32 total = 4 * 4030;
  ASSERT_EQ(gssAppChgMaxSyncJob(mClient, 100000), uTrue);
  for (xui32 i = 0; i < total; ++i) sync(6, 1, genShmOp_Set, i);
  {
    LogCapture log(L_MIN, LIBGS);
    EXPECT_EQ(gssAppCommit(mClient), uFalse);
    EXPECT_TRUE(log.has("<mCommit> : Send mesage fail"));
  }
  // One message in the socket, one in the queue; the rest stays queued.
  EXPECT_EQ(mClient->mSyncJobCnt, total - 2 * 4030);
  EXPECT_EQ(mClient->mSyncJob->mCurPCount, total - 2 * 4030);
  EXPECT_EQ(mClient->mGSSBState, bkCTCPStateCONNECTED);

  EXPECT_EQ(mServer->mCommand("read"), "ok");
  // Commit again whenever the queue has room, until everything went out.
  ASSERT_TRUE(runUntil(
      [&] {
        if (mClient->mSyncJobCnt > 0 && tiny->mCurPCount == 0) gssAppCommit(mClient);
        return changes().size() >= total;
      },
      20000));
  ASSERT_TRUE(runUntil([&] { return tiny->mCurPCount == 0; }));
  ASSERT_EQ(bkCTCPConnSetOutgoingQ(mClient->mConn2GSSB, own), bkRtn_SUCCESS);
  delete tiny;
  const std::vector<GenShmChgInfo> got = changes();
  ASSERT_EQ(got.size(), total);
  std::set<xui32> idx;
  for (const GenShmChgInfo& c : got) idx.insert(c.mIndex);
  EXPECT_EQ(idx.size(), total);  // each record once
  EXPECT_EQ(*idx.rbegin(), total - 1);
}

TEST_F(GssLink, ReconnectionIsStartedAlsoWhenEmptyingTheQueueFails) {
  startSite();
  ASSERT_TRUE(waitConnected());
  LogCapture log(L_MIN, LIBGS);
  GenPool* queue = mClient->mSyncJob;
  mClient->mSyncJob = nullptr;
  EXPECT_EQ(mServer->mCommand("drop"), "ok");
  ASSERT_TRUE(runUntil([&] { return mClient->mCanSend() != uTrue; }));
  mClient->mSyncJob = queue;
  EXPECT_TRUE(log.has("mCleanSyncJob >> mSyncJob is NULL"));
  EXPECT_TRUE(log.has("<handleEvent> : pGssEntity->mCleanSyncJob() fail"));
  EXPECT_EQ(mClient->mCommitTmId, 0u);
  EXPECT_NE(mClient->mReTryTmId, 0u);
  tick100(11);
  ASSERT_TRUE(waitConnected());
}

TEST_F(GssLink, DataFromGssbAreLoggedAndDropped) {
  startSite();
  ASSERT_TRUE(waitConnected());
  LogCapture log(L_DEB0 | L_MIN, LIBGS);
  EXPECT_EQ(mServer->mCommand("send"), "ok");
  ASSERT_TRUE(runUntil([&] { return log.has("<handleRead> : Conn("); }));
  EXPECT_TRUE(log.has("RECV MSG Hex Len (24)"));
  EXPECT_EQ(mClient->mCanSend(), uTrue);
}

// The server's address comes from the site; a site without a usable one
// keeps the client from starting.
TEST(GssSite, PortAndHostFromTheTopology) {
  BkWorld* world = bkTestMainWorld();
  struct Case {
    const char* name;
    std::string topo;
    int init;  // 1 starts, 0 does not, -1 depends on the machine
    xui16 port;
    const char* host;
  } cases[] = {
      {"no GSSB_PORT", gsstest::topology(0, "127.0.0.1", false), 1, 30002, "localhost"},
      {"not a number", gsstest::topology(0, "127.0.0.1", false) + "param GSSB_PORT 7x\n", 1, 30002, "localhost"},
      // "localhost6" resolves on some machines only.
      {"IPv6 link set", "host 3 @local\nlinkset 2 ipc-lan 3 0x4 ::1 ipv=6\nparam GSSB_PORT 31999\n", -1, 31999,
       "localhost6"},
      {"no IPC link set", "host 3 @local\nlinkset 2 mc-lan 3 0x2 127.0.0.2\n", 0, 30002, nullptr},
      {"another host", "host 3 elsewhere\nlinkset 2 ipc-lan 3 0x4 127.0.0.1\n", 0, 30002, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scfgtest::Keys keys;
    scfgtest::TempDir dir;
    scfgtest::Plsm plsm;
    ASSERT_TRUE(plsm.start(dir.write("site.topo", c.topo), keys.plsm()));
    ASSERT_EQ(scfgOpen(), scfgRtnSucc);
    xui16 port = 0;
    ASSERT_EQ(gssUtilGetPort(&port), uTrue);
    EXPECT_EQ(port, c.port);
    char host[64] = "";
    BkIPvMode mode = bkIPvModeAll;
    EXPECT_EQ(gssUtilGetIP(host, sizeof(host), &mode) == uTrue, c.host != nullptr);
    if (c.host != nullptr) {
      EXPECT_STREQ(host, c.host);
    }
    GssEntity* e = nullptr;
    LogCapture log(L_MIN, LIBGS);
    const Boolean ok = gssAppInit(world, &e);
    if (ok == uTrue) gssAppTerm(e);
    if (c.init == 1) {
      EXPECT_EQ(ok, uTrue);
    } else if (c.init == 0) {
      EXPECT_EQ(ok, uFalse);
      EXPECT_TRUE(log.has("<gssAppInit> : connectin with GSSB fail"));
      EXPECT_EQ(g_GssEntity, nullptr);
    }
    scfgClose();
  }
}

}  // namespace
