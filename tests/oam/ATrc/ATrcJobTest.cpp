// The trace job table: job id conversions, set and replace, matching by
// protocol bits and case-insensitive pttId prefix with the lowest uid
// winning, reset and clean with the uid rotation going on, growth, and
// pttId texts that fill their fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ATrcEntity.h"
#include "ATrcTestUtil.h"
#include "OamTestUtil.h"

using oamtest::LogCapture;
using trctest::Agent;
using trctest::cond;
using trctest::job;

namespace {

TEST(ATrcJobId, Conversions) {
  LogCapture log;
  struct Case {
    xui32 jobId;
    xui32 idx, regSys;
    xi32 arrIdx;
  };
  const Case cases[] = {
      {5, 0, 0, 0},
      {999999, 0, 0, 0},
      {1000000, 0, 1, 0},
      {3080000, 80000, 3, 2},
      {3080001, 80001, 3, 2},
      {5080000, 80000, 5, 4},
      {4294967295u, 967295, 4294, 4293},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trcTrcJobId2JobIdx(c.jobId), c.idx) << c.jobId;
    EXPECT_EQ(trcGetRegSysByTrcJob(c.jobId), c.regSys) << c.jobId;
    EXPECT_EQ(trcGetJobArrIdxByTrcJob(c.jobId), c.arrIdx) << c.jobId;
  }
  EXPECT_FALSE(log.has("<trcTrcJobId2JobIdx> Invalid Param"));  // below 1,000,000 is no error
  EXPECT_TRUE(log.has("<trcGetJobArrIdxBySys> Invalid Param"));  // regSys 0 of job id 5
  log.clear();
  EXPECT_EQ(trcTrcJobId2JobIdx(0), 0u);
  EXPECT_EQ(trcGetRegSysByTrcJob(0), 0u);
  EXPECT_EQ(trcGetJobArrIdxByTrcJob(0), 0);
  for (const char* fn : {"trcTrcJobId2JobIdx", "trcGetRegSysByTrcJob", "trcGetJobArrIdxByTrcJob"})
    EXPECT_TRUE(log.has(std::string("<") + fn + "> Invalid Param")) << fn;
  EXPECT_EQ(trcGetJobArrIdxBySys(3), 2);
  EXPECT_EQ(trcGetJobArrIdxBySys(0), 0);
  EXPECT_EQ(trcGetJobArrIdxBySys(-4), 0);
  EXPECT_EQ(trcJobIdx2TrcJobId(17, 3), 3000017u);
  EXPECT_EQ(trcJobIdx2TrcJobId(1, 4295), 1u + 4295u * 1000000u);  // 32-bit arithmetic
  log.clear();
  EXPECT_EQ(trcJobIdx2TrcJobId(0, 3), 0u);
  EXPECT_EQ(trcJobIdx2TrcJobId(5, 0), 0u);
  EXPECT_EQ(log.count("<trcJobIdx2TrcJobId> Invalid Param"), 2);
}

TEST(ATrcJobTable, MatchingByProtocolAndPrefix) {
  Agent a;
  ATrcData j = job(3000001, "sip:alice", PROTO_SIP, 101);
  ASSERT_NE(a->mSet(&j), nullptr);
  struct Case {
    const char* pttId;
    xi32 protocol;
    bool match;
  };
  const Case cases[] = {
      {"SIP:Alice@example.com", PROTO_SIP, true},
      {"sip:alice", PROTO_SIP | PROTO_DIAMETER, true},
      {"sip:alice@x", PROTO_DIAMETER, false},
      {"sip:al", PROTO_SIP, false},
      {"tel:+1234", PROTO_SIP, false},
      {"", PROTO_SIP, false},
  };
  for (const Case& c : cases) {
    AS_TRC_COND k = cond(c.pttId, c.protocol);
    ATrcData* found = nullptr;
    EXPECT_EQ(a->mFind(&k, &found) == uTrue, c.match) << c.pttId << " " << c.protocol;
    if (c.match) {
      EXPECT_EQ(found->mData.jobIdx, 101);
    }
  }
  // A job without pttId takes every condition of its protocols.
  ATrcData any = job(3000002, "", PROTO_DIAMETER, 102);
  ASSERT_NE(a->mSet(&any), nullptr);
  AS_TRC_COND k = cond("whatever", PROTO_DIAMETER);
  ATrcData* found = nullptr;
  ASSERT_TRUE(a->mFind(&k, &found));
  EXPECT_EQ(found->mData.jobIdx, 102);
}

TEST(ATrcJobTable, LowestUidWins) {
  Agent a(4);
  // Index 7 is set first, then index 3 with a more general prefix: the uid
  // order, not the index or the prefix, decides.
  ATrcData first = job(1000007, "sip:bob", PROTO_SIP, 7);
  ATrcData second = job(1000003, "sip:", PROTO_SIP, 3);
  ASSERT_NE(a->mSet(&first), nullptr);
  ASSERT_NE(a->mSet(&second), nullptr);
  AS_TRC_COND k = cond("sip:bob@x", PROTO_SIP);
  ATrcData* found = nullptr;
  ASSERT_TRUE(a->mFind(&k, &found));
  EXPECT_EQ(found->mData.jobIdx, 7);
  EXPECT_EQ(found->uid, 1);
  // Reset the first: the uid rotation gives the next job uid 3, and the
  // remaining uid 2 is found.
  ASSERT_TRUE(a->mReset(1000007));
  ATrcData third = job(1000009, "sip:bob", PROTO_SIP, 9);
  ATrcData* stored = a->mSet(&third);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->uid, 3);
  ASSERT_TRUE(a->mFind(&k, &found));
  EXPECT_EQ(found->mData.jobIdx, 3);
}

TEST(ATrcJobTable, LowerUidWinsAfterTheRotationWraps) {
  Agent a(4);
  ATrcData filler = job(1000001, "sip:none", PROTO_SIP, 1);
  for (int i = 0; i < 3; ++i) {  // uids 1 to 3 taken and freed
    ASSERT_NE(a->mSet(&filler), nullptr);
    ASSERT_TRUE(a->mReset(1000001));
  }
  ATrcData setFirst = job(1000002, "sip:carol", PROTO_SIP, 2);
  ATrcData setLater = job(1000003, "sip:car", PROTO_SIP, 3);
  EXPECT_EQ(a->mSet(&setFirst)->uid, 4);
  EXPECT_EQ(a->mSet(&setLater)->uid, 1);  // the rotation wrapped
  AS_TRC_COND k = cond("sip:carol@x", PROTO_SIP);
  ATrcData* found = nullptr;
  ASSERT_TRUE(a->mFind(&k, &found));
  EXPECT_EQ(found->mData.jobIdx, 3);
  ASSERT_TRUE(a->mReset(1000003));
  ASSERT_TRUE(a->mFind(&k, &found));
  EXPECT_EQ(found->mData.jobIdx, 2);
}

TEST(ATrcJobTable, ResetCleanAndUidRotation) {
  LogCapture log;
  Agent a(8);
  ATrcData j1 = job(2000001, "sip:a", PROTO_SIP, 1);
  ATrcData j2 = job(2000002, "sip:b", PROTO_SIP, 2);
  ASSERT_NE(a->mSet(&j1), nullptr);
  ASSERT_NE(a->mSet(&j2), nullptr);
  EXPECT_EQ(a->mJobID[1], 1u);
  EXPECT_EQ(a->mJobID[2], 2u);
  ASSERT_TRUE(a->mReset(2000001));
  EXPECT_EQ(a->mJobID[1], 0u);
  EXPECT_FALSE(a->mReset(2000001));  // twice: the index names no job
  EXPECT_TRUE(log.has("mReset(uid=0) Fail"));
  EXPECT_FALSE(a->mReset(2000099));
  ASSERT_TRUE(trcClean());
  EXPECT_TRUE(log.has("<trcClean> Clean ATrcDataUId"));
  EXPECT_EQ(a->mJobList->mGetHoldEntryNum(), 0u);
  EXPECT_EQ(a->mJobID[2], 0u);
  AS_TRC_COND k = cond("sip:b", PROTO_SIP);
  ATrcData* found = nullptr;
  EXPECT_FALSE(a->mFind(&k, &found));
  // After a clean the next job takes the uid after the one taken last.
  ATrcData j3 = job(2000003, "sip:c", PROTO_SIP, 3);
  ATrcData* s = a->mSet(&j3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->uid, 3);
  ATrcData* byUid = nullptr;
  EXPECT_TRUE(a->mFind(3u, &byUid));
  EXPECT_EQ(byUid, s);
  EXPECT_FALSE(a->mFind(2u, &byUid));
  EXPECT_FALSE(a->mFind(0u, &byUid));
  EXPECT_FALSE(a->mFind(9u, &byUid));
}

TEST(ATrcJobTable, SettingAnIndexAgainReplacesTheJob) {
  Agent a(8);
  ATrcData older = job(1000005, "sip:old", PROTO_SIP, 50);
  ATrcData newer = job(2000005, "sip:new", PROTO_SIP, 51);  // another system, same index 5
  ASSERT_NE(a->mSet(&older), nullptr);
  ASSERT_NE(a->mSet(&newer), nullptr);
  EXPECT_EQ(a->mJobList->mGetHoldEntryNum(), 1u);
  EXPECT_EQ(a->mJobID[5], 2u);
  AS_TRC_COND k = cond("sip:old", PROTO_SIP);
  ATrcData* found = nullptr;
  EXPECT_FALSE(a->mFind(&k, &found));  // the older record matches no more
  // After the manager resets the job nothing of it is left.
  ASSERT_TRUE(a->mReset(2000005));
  EXPECT_EQ(a->mJobList->mGetHoldEntryNum(), 0u);
}

TEST(ATrcJobTable, IndexesUpTo80000AndGrowth) {
  LogCapture log;
  Agent a(2);
  ATrcData top = job(3080000, "sip:top", PROTO_SIP, 80000);
  ATrcData* s = a->mSet(&top);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(a->mJobID[80000], static_cast<xui32>(s->uid));
  ATrcData over = job(3080001, "sip:over", PROTO_SIP, 1);
  EXPECT_EQ(a->mSet(&over), nullptr);
  EXPECT_TRUE(log.has("mSet() Fail"));
  EXPECT_FALSE(a->mReset(3080001));
  // Job id 0 and ids below 1,000,000 land on index 0.
  ATrcData zero = job(0, "sip:z", PROTO_SIP, 0);
  ASSERT_NE(a->mSet(&zero), nullptr);
  EXPECT_NE(a->mJobID[0], 0u);
  // A third job grows the two-entry table by two.
  ATrcData more = job(1000010, "sip:more", PROTO_SIP, 10);
  ASSERT_NE(a->mSet(&more), nullptr);
  EXPECT_EQ(a->mJobList->mMaxBucketNum, 4u);
  EXPECT_EQ(a->mJobList->mGetHoldEntryNum(), 3u);
}

TEST(ATrcJobTable, FullWidthTextsAreReadWithinTheirFields) {
  Agent a(4);
  ATrcData j = job(1000001, "", PROTO_SIP, 1);
  memset(j.mData.pttId, 'a', sizeof(j.mData.pttId));  // 64 characters, no NUL
  ASSERT_NE(a->mSet(&j), nullptr);
  AS_TRC_COND k;
  memset(&k, 0, sizeof(k));
  memset(k.pttId, 'A', sizeof(k.pttId));  // 64 characters, no NUL
  k.protocol = PROTO_SIP;
  ATrcData* found = nullptr;
  EXPECT_TRUE(a->mFind(&k, &found));
  k.pttId[63] = 'b';
  EXPECT_FALSE(a->mFind(&k, &found));
}

TEST(ATrcJobTable, NoTableNoMatch) {
  Agent a(4);
  AS_TRC_COND k = cond("sip:x", PROTO_SIP);
  ATrcData* found = nullptr;
  EXPECT_FALSE(a->mFind(&k, &found));
  EXPECT_FALSE(a->mFind(nullptr, &found));
  EXPECT_EQ(a->mSet(nullptr), nullptr);
  EXPECT_EQ(a->mTrcData, reinterpret_cast<MA_nfTrcDataStruct*>(a->mTrcMsg.mBody));
}

}  // namespace
