// The replication client against the gssb server in-process, on a real
// loopback link: batches of change records and table lists, the duplicate
// filter, the commit timer and the queue limit, and the interface's
// argument checks.
#include <set>

#include "GssTestUtil.h"

namespace {

using gsstest::GssFixture;
using scfgtest::LogCapture;

// Every case here starts from a client already connected to a listening server, so the first
// message the server holds is the test's own.
class GssClient : public GssFixture {
 protected:
  void SetUp() override {
    startSite();
    // Connected means the client can send and the server has accepted its peer; without both, the
    // counts of messages the server holds below could miss a message.
    ASSERT_TRUE(waitConnected());
  }
};

// Traced: 5000 records of 16 bytes split as 4030 (24 + 4030 * 16 = 64504) and 970 (24 + 970 * 16 =
// 15544); 2688 tables of 24 bytes split as 2687 (24 + 2687 * 24 = 64512) and 1.
TEST_F(GssClient, ChangesGoOutInBatchesOf4030AndTablesOf2687) {
  // The limit is raised above 5000, because at the default of 1000 the 1001st sync would commit by
  // itself and split the batch differently.
  ASSERT_EQ(gssAppChgMaxSyncJob(mClient, 10000), uTrue);
  for (xui32 i = 0; i < 5000; ++i) sync(3, 1, genShmOp_Set, i);
  EXPECT_EQ(mClient->mSyncJobCnt, 5000u);
  ASSERT_EQ(gssAppCommit(mClient), uTrue);
  EXPECT_EQ(mClient->mSyncJobCnt, 0u);
  // A commit empties both the client's count and the pool that holds the queued records.
  EXPECT_EQ(mClient->mSyncJob->mCurPCount, 0u);
  ASSERT_TRUE(waitMsgs(2));
  ASSERT_EQ(mServer->mMsgs.size(), 2u);
  const GssMsgHead& a = mServer->mMsgs[0].mHead;
  const GssMsgHead& b = mServer->mMsgs[1].mHead;
  EXPECT_EQ(a.mMsgId, static_cast<xui32>(CHG_INFO));
  EXPECT_EQ(a.mInfoCnt, 4030u);
  EXPECT_EQ(a.mSize, 64504u);
  EXPECT_EQ(b.mInfoCnt, 970u);
  EXPECT_EQ(b.mSize, 24u + 970u * 16u);
  EXPECT_EQ(b.mSeq, a.mSeq + 1);
  const std::vector<GenShmChgInfo> got = changes();
  ASSERT_EQ(got.size(), 5000u);
  for (xui32 i = 0; i < 5000; ++i) ASSERT_EQ(got[i].mIndex, i);

  // 2688 tables: two TBL_INFO messages of 2687 and 1 records.
  for (int i = 0; i < 2688; ++i) ASSERT_EQ(mClient->mAddTblInfo(0x6000 + i, 4096, 8 * i), uTrue);
  // The whole registered list is sent at once, so the last message holds only table 2687, the one
  // that did not fit.
  ASSERT_EQ(mClient->mSendShmInfo(), uTrue);
  ASSERT_TRUE(waitMsgs(4));
  EXPECT_EQ(mServer->mMsgs[2].mHead.mMsgId, static_cast<xui32>(TBL_INFO));
  EXPECT_EQ(mServer->mMsgs[2].mHead.mInfoCnt, 2687u);
  EXPECT_EQ(mServer->mMsgs[2].mHead.mSize, 64512u);
  EXPECT_EQ(mServer->mMsgs[3].mHead.mInfoCnt, 1u);
  EXPECT_EQ(mServer->mMsgs[3].mTbls[0].mShmKey, 0x6000 + 2687);
  EXPECT_EQ(mServer->mMsgs[3].mTbls[0].mTblOffset, 8 * 2687);
}

// The rows show the filter compares a change only with the one queued just before it: S7, S8, S7
// passes all three. The operation still matters in one case: a clean after a set passes, but a set
// after a clean does not.
TEST_F(GssClient, DuplicateFilterComparesTableClusterAndIndexOnly) {
  struct Row {
    const char* name;
    std::vector<GenShmChgInfo> in;
    std::vector<xui32> kept;  // positions of `in` that reach the server
  };
  const GenShmOp S = genShmOp_Set, R = genShmOp_Reset, U = genShmOp_Update, C = genShmOp_Clean;
  const std::vector<Row> rows = {
      {"set set", {{3, 1, S, 7}, {3, 1, S, 7}}, {0}},
      {"set reset", {{3, 1, S, 7}, {3, 1, R, 7}}, {0}},
      {"update set", {{3, 1, U, 7}, {3, 1, S, 7}}, {0}},
      {"set clean", {{3, 1, S, 7}, {3, 1, C, 7}}, {0, 1}},
      {"clean clean", {{3, 1, C, 7}, {3, 1, C, 7}}, {0}},
      {"clean set", {{3, 1, C, 7}, {3, 1, S, 7}}, {0}},
      {"only the last counts", {{3, 1, S, 7}, {3, 1, S, 8}, {3, 1, S, 7}}, {0, 1, 2}},
      {"another table", {{3, 1, S, 7}, {4, 1, S, 7}}, {0, 1}},
      {"another cluster", {{3, 1, S, 7}, {3, 2, S, 7}}, {0, 1}},
      // The filter is cleared at each flush: the same change goes out again.
      {"after a flush", {{3, 1, S, 7}}, {0}},
  };
  // The count of records the server had before this row, so each row checks only its own tail of
  // `changes()`.
  size_t seen = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    for (const GenShmChgInfo& c : r.in) sync(c.mTblId, c.mClustId, c.mOp, c.mIndex);
    EXPECT_EQ(mClient->mSyncJobCnt, r.kept.size());
    ASSERT_EQ(gssAppCommit(mClient), uTrue);
    // Each row keeps at least one record, so every commit sends exactly one more message.
    ASSERT_TRUE(waitMsgs(mServer->mMsgs.size() + 1));
    const std::vector<GenShmChgInfo> got = changes();
    ASSERT_EQ(got.size(), seen + r.kept.size());
    for (size_t k = 0; k < r.kept.size(); ++k) {
      const GenShmChgInfo& want = r.in[r.kept[k]];
      // The whole record is compared, so the kept record must be the first of its pair, operation
      // included.
      EXPECT_EQ(memcmp(&got[seen + k], &want, sizeof(want)), 0) << k;
    }
    seen = got.size();
  }
}

// On the 10 ms wheel, 100 ms is 10 ticks. A timer of n ticks first fires at tick n + 1 and then
// every n ticks, so round 0 fires at tick 11 and round 1 at tick 21 (9 + 1 more ticks).
TEST_F(GssClient, CommitTimerRunsEvery100MsOnThe10MsWheel) {
  EXPECT_NE(mClient->mCommitTmId, 0u);
  BkTTm t;
  ASSERT_EQ(bkTTmGetUserTTm(mClient->mCommitTmId, &t), bkRtn_SUCCESS);
  EXPECT_EQ(t.mGivenTimeMsec, 100);
  EXPECT_EQ(t.mRemainRpt, 0);  // repeats until cancelled
  for (int round = 0; round < 2; ++round) {
    sync(5, 1, genShmOp_Update, 40 + round);
    tick10(round == 0 ? 10 : 9);
    EXPECT_EQ(mClient->mSyncJobCnt, 1u);
    tick10(1);
    EXPECT_EQ(mClient->mSyncJobCnt, 0u);
    ASSERT_TRUE(waitMsgs(static_cast<size_t>(round) + 1));
  }
  // Another period, connected or not; 0 is refused and changes nothing.
  const xui32 id = mClient->mCommitTmId;
  // A refused interval leaves the running timer as it was.
  EXPECT_EQ(gssAppChgCommitTimerIntv(mClient, 0), uFalse);
  EXPECT_EQ(mClient->mCommitTmId, id);
  // The new 50 ms timer is 5 ticks from now, so it fires on the sixth tick: after 5 ticks the
  // record is still queued.
  ASSERT_EQ(gssAppChgCommitTimerIntv(mClient, 50), uTrue);
  sync(5, 1, genShmOp_Update, 50);
  tick10(5);
  EXPECT_EQ(mClient->mSyncJobCnt, 1u);
  tick10(1);
  EXPECT_EQ(mClient->mSyncJobCnt, 0u);
}

// With the default limit of 1000, the 1001st sync commits inside the call, so all 1001 records go
// out in one message.
TEST_F(GssClient, ThousandAndFirstChangeCommitsBeforeSyncReturns) {
  for (xui32 i = 0; i < 1000; ++i) sync(9, 1, genShmOp_Set, i);
  EXPECT_EQ(mClient->mSyncJobCnt, 1000u);
  sync(9, 1, genShmOp_Set, 1000);
  EXPECT_EQ(mClient->mSyncJobCnt, 0u);
  ASSERT_TRUE(waitMsgs(1));
  EXPECT_EQ(mServer->mMsgs[0].mHead.mInfoCnt, 1001u);
  // A lower limit takes effect at once; 0 is refused.
  EXPECT_EQ(gssAppChgMaxSyncJob(mClient, 0), uFalse);
  // With a limit of 2, the third sync goes over the limit and flushes all three records.
  ASSERT_EQ(gssAppChgMaxSyncJob(mClient, 2), uTrue);
  sync(9, 1, genShmOp_Reset, 1);
  sync(9, 1, genShmOp_Reset, 2);
  EXPECT_EQ(mClient->mSyncJobCnt, 2u);
  sync(9, 1, genShmOp_Reset, 3);
  EXPECT_EQ(mClient->mSyncJobCnt, 0u);
}

// Each registration made while connected sends the full list again, not only the new table.
TEST_F(GssClient, TablesRegisteredWhileConnectedSendTheWholeListAgain) {
  const key_t k1 = segment(8192), k2 = segment(4096);
  ASSERT_EQ(gssAppAddTbl(mClient, k1, 8192, 264), uTrue);
  ASSERT_TRUE(waitMsgs(1));
  ASSERT_EQ(gssAppAddTblVoid(mClient, k2, 4096, 0), uTrue);
  ASSERT_TRUE(waitMsgs(2));
  ASSERT_EQ(mServer->mMsgs[1].mTbls.size(), 2u);
  EXPECT_EQ(mServer->mMsgs[1].mTbls[0].mShmKey, k1);
  EXPECT_EQ(mServer->mMsgs[1].mTbls[1].mShmKey, k2);
  // The same key twice gives two entries; zero key or size nothing.
  ASSERT_EQ(gssAppAddTbl(mClient, k2, 4096, 0), uTrue);
  ASSERT_TRUE(waitMsgs(3));
  EXPECT_EQ(mServer->mMsgs[2].mTbls.size(), 3u);
  LogCapture log(scfgtest::ALL_LEVELS, LIBGS);
  EXPECT_EQ(gssAppAddTbl(mClient, 0, 4096, 0), uFalse);
  EXPECT_TRUE(log.has("<gssAppAddTbl> : shmKey is zero"));
  EXPECT_EQ(gssAppAddTbl(mClient, k1, 0, 0), uFalse);
  EXPECT_TRUE(log.has("<gssAppAddTbl> : shmSize is zero"));
  // Only the three accepted registrations are held; the two refused ones added nothing.
  EXPECT_EQ(mClient->mInfoUId->mHoldBucket, 3u);
  // The server proved every announced segment.
  for (const std::string& l : mServer->mLines) {
    // Only the server's "TBL " lines report its check of a segment; other lines are skipped.
    if (l.rfind("TBL ", 0) == 0) {
      EXPECT_NE(l.find(" ok"), std::string::npos) << l;
    }
  }
  // A segment with a creation head may be announced by its user area; any
  // other size is not that segment.
  const key_t k3 = segment(4096 + 32);
  // Clearing the lines keeps the earlier " ok" results out of the search below.
  mServer->mLines.clear();
  ASSERT_EQ(gssAppAddTbl(mClient, k3, 4096, 1024), uTrue);
  ASSERT_EQ(gssAppAddTbl(mClient, k3, 4000, 0), uTrue);
  // Each of the two registrations sends a list, which brings the total to 5 messages.
  ASSERT_TRUE(waitMsgs(5));
  auto has = [&](const std::string& part) {
    for (const std::string& l : mServer->mLines)
      if (l.rfind("TBL ", 0) == 0 && l.find(part) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has(" size=4096 offset=1024 ok"));
  // The report gives the segment's real size, 4096 + 32 = 4128.
  EXPECT_TRUE(has(" size=4000 offset=0 bad(size 4128)"));
  EXPECT_FALSE(has(" size=4096 offset=1024 bad"));
}

TEST_F(GssClient, InterfaceRefusesMissingArguments) {
  LogCapture log(scfgtest::ALL_LEVELS, LIBGS);
  GssEntity* again = nullptr;
  // A second init does not fail: it returns the existing client and logs that it was already
  // created.
  ASSERT_EQ(gssAppInit(mWorld, &again), uTrue);
  EXPECT_EQ(again, mClient);
  EXPECT_TRUE(log.has("<gssAppInit> : Already GssEntity is created"));
  EXPECT_EQ(gssAppInit(nullptr, &again), uFalse);
  EXPECT_TRUE(log.has("<gssAppInit> : pWorld is null"));
  EXPECT_EQ(gssAppInit(mWorld, nullptr), uFalse);
  EXPECT_TRUE(log.has("<gssAppInit> : ppEntity is null"));
  GenShmChgInfo c = {1, 1, genShmOp_Set, 1};
  EXPECT_EQ(gssAppSync(nullptr, &c), uFalse);
  EXPECT_EQ(gssAppSync(mClient, nullptr), uFalse);
  EXPECT_TRUE(log.has("<gssAppSync> : pInfo is null"));
  EXPECT_EQ(gssAppCommit(nullptr), uFalse);
  EXPECT_EQ(gssAppAddTbl(nullptr, 1, 1, 0), uFalse);
  EXPECT_EQ(gssAppTerm(nullptr), uFalse);
  EXPECT_EQ(gssUtilGetCommitIntv(nullptr), uFalse);
  EXPECT_EQ(gssUtilGetPort(nullptr), uFalse);
  xui32 v = 0;
  ASSERT_EQ(gssUtilGetCommitIntv(&v), uTrue);
  // These are the defaults, since the test topology sets only GSSB_PORT.
  EXPECT_EQ(v, 100u);
  ASSERT_EQ(gssUtilGetReTryIntv(&v), uTrue);
  EXPECT_EQ(v, 1000u);
  ASSERT_EQ(gssUtilGetMaxSyncJob(&v), uTrue);
  EXPECT_EQ(v, 1000u);
  xui16 port = 0;
  ASSERT_EQ(gssUtilGetPort(&port), uTrue);
  EXPECT_EQ(port, mPort);
  char host[16];
  BkIPvMode mode = bkIPvModeAll;
  // A 10-byte buffer is refused and the log asks for 11; an 11-byte buffer is accepted.
  EXPECT_EQ(gssUtilGetIP(host, 10, &mode), uFalse);
  EXPECT_TRUE(log.has("<gssUtilGetIP> : need more buff length(11)"));
  ASSERT_EQ(gssUtilGetIP(host, 11, &mode), uTrue);
  EXPECT_STREQ(host, "localhost");
  EXPECT_EQ(mode, bkIPvModeV4);

  // Without the process-wide client, changes have nowhere to go.
  ASSERT_EQ(gssAppTerm(mClient), uTrue);
  // Cleared so that TearDown does not end the client a second time.
  mClient = nullptr;
  EXPECT_EQ(g_GssEntity, nullptr);
  // Even with non-null arguments, the call fails because no process-wide client is left.
  EXPECT_EQ(gssAppSync(&c, &c), uFalse);
  EXPECT_TRUE(log.has("<gssAppSync> : First gssAppInit()"));
}

}  // namespace
