// Message transfer on a driven 100 ms wheel: Time and Queue bundling, the
// priority order of packs, sequence numbers with their wrap and their reuse
// after a failed hand-over, a link that stays down over several expiries,
// the pack room, None entities, and the manager list.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "AlMgTrs.h"
#include "BkCTCPTestUtil.h"
#include "BkTTm.h"
#include "BkWorld.h"
#include "OamTestUtil.h"

using oamtest::LogCapture;

namespace {

// One pack the link accepted, copied out of the handed-over buffer so that later sends, which may
// reuse that buffer, cannot change what the test checks.
struct Pack {
  AlDmId mDmId;
  OaMsgPackHeader mHead;
  std::vector<uint8_t> mBytes;  // the whole pack as handed over
  // The body sizes of its messages, in order.
  std::vector<xui32> bodies() const {
    std::vector<xui32> out;
    size_t off = OA_MSG_PACK_HEAD_LEN;
    // The walk stops once fewer bytes than a message header remain. It steps by each header's
    // mBodySize, so packs are read exactly as laid out. memcpy reads the header because offsets
    // inside the pack need not be aligned.
    while (off + OA_MSG_HEAD_LEN <= mBytes.size()) {
      OaMsgHeader h;
      memcpy(&h, mBytes.data() + off, sizeof(h));
      out.push_back(h.mBodySize);
      off += OA_MSG_HEAD_LEN + h.mBodySize;
    }
    return out;
  }
};

// The link the entity sees through the user pointer. mTries counts every call, refused ones
// included. mFailures counts down one per refusal, so the test decides how many hand-overs fail
// before the link takes packs again.
struct Link {
  std::vector<Pack> mPacks;
  int mFailures = 0;  // hand-overs to refuse
  int mTries = 0;
};

// While mFailures is above zero the call returns oaRtnFail and records nothing. Otherwise the pack
// header is read from the start of the buffer and all mBuffLen bytes are kept.
OaRtn handOver(OalLib lib, AlNtfy ntfy, AlNtfyParm* parm, void* user) {
  Link* l = static_cast<Link*>(user);
  EXPECT_EQ(lib, oalLib_Max);
  EXPECT_EQ(ntfy, alNtfySndAppMsg);
  ++l->mTries;
  if (l->mFailures > 0) {
    --l->mFailures;
    return oaRtnFail;
  }
  Pack p;
  p.mDmId = parm->mSndAppMsg.mDmId;
  memcpy(&p.mHead, parm->mSndAppMsg.mBuff, sizeof(p.mHead));
  p.mBytes.assign(parm->mSndAppMsg.mBuff, parm->mSndAppMsg.mBuff + parm->mSndAppMsg.mBuffLen);
  l->mPacks.push_back(p);
  return oaRtnSuccess;
}

// Returns the address of a function-local static, so the pointer is non-null and the same on every
// call; the test code never reads through it.
AlMg* fakeMg() {
  static int m;
  return reinterpret_cast<AlMg*>(&m);
}

class AlTrs : public ::testing::Test {
 protected:
  void SetUp() override {
    BkWorld* w = bkTestMainWorld();
    ASSERT_NE(w, nullptr);
    // The agent manager sets up the 100 ms wheel; the test ticks it itself.
    ASSERT_EQ(bkTTmInit(w, TTM_100Msec), bkRtn_SUCCESS);
    BkMTmEntity* set = nullptr;
    ASSERT_EQ(bkWorldGetMTmEntity(w, &set), bkRtn_SUCCESS);
    mTick = set->mTTmEnt100Msec;
    ASSERT_NE(mTick, nullptr);
    // With the sensor timer off the wheel no longer runs on real time, so only tick() advances it
    // and tick counts in the tests are exact.
    bkSensorTimerDisable(mTick->mSensorTimer);
    // A zeroed 65,536-byte transmit buffer the entity builds packs in; the largest pack checked
    // below is 16 + 65,495 bytes.
    mTx.reset(new uint8_t[65536]());
    mAppTx = {mTx.get(), 65536};
  }
  // The entity points at mLink and mAppTx, so it is released first.
  void TearDown() override { mEnt.reset(); }
  // The option is always written through mQSize. The Time tests read the same value as
  // milliseconds (500 means 500 ms), so the union members share storage.
  void make(AlMsgBdlType type, xui32 opt) {
    AlDmInfo dm{};
    dm.mDmId.mValue = 0x01020304;
    dm.mBdlInfo.mType = type;
    dm.mBdlInfo.uOpt.mQSize = opt;
    OaRtn rtn = oaRtnFail;
    mEnt.reset(new AlMgTrsEntity(fakeMg(), {handOver, &mLink}, &dm, &mAppTx, &rtn));
    ASSERT_EQ(rtn, oaRtnSuccess);
  }
  OaRtn send(xui32 body, OalPriLvl pri = oalPriLvlLow) {
    std::unique_ptr<OaMsgFmt> m(new OaMsgFmt);
    memset(m.get(), 0, sizeof(OaMsgFmt));
    m->mHeader.mType = oaMsgTypeResponse;
    m->mHeader.mBodySize = body;
    // The fill is capped at OA_MSG_BODY_MAX so an oversize request still fits the struct, while
    // the header carries the declared size the entity must refuse.
    memset(m->mBody.mBuff, static_cast<int>(body & 0xFF), body < OA_MSG_BODY_MAX ? body : OA_MSG_BODY_MAX);
    return mEnt->mSendMsg(m.get(), pri);
  }
  void tick(int n) {
    // Each call runs one 100 ms slot of the wheel.
    for (int i = 0; i < n; ++i) mTick->mUnitTickHandle();
  }
  BkTTmEntity* mTick = nullptr;
  std::unique_ptr<uint8_t[]> mTx;
  AlAppTxInfo mAppTx{};
  Link mLink;
  std::unique_ptr<AlMgTrsEntity> mEnt;
};

TEST_F(AlTrs, TimeBundlingSendsWaitingMessagesTogetherWhenTheTimerExpires) {
  make(alMsgBdlTypeTime, 500);
  ASSERT_EQ(send(10), oaRtnSuccess);
  tick(1);
  ASSERT_EQ(send(20), oaRtnSuccess);
  ASSERT_EQ(send(30), oaRtnSuccess);
  EXPECT_EQ(mEnt->mSndTimer.mEnabled, uTrue);
  tick(4);  // 500 ms after the first: the sixth tick runs it
  EXPECT_TRUE(mLink.mPacks.empty());
  tick(1);
  ASSERT_EQ(mLink.mPacks.size(), 1u);
  const Pack& p = mLink.mPacks[0];
  EXPECT_EQ(p.mHead.mMsgNum, 3u);
  // Three messages of 24 header bytes each, plus bodies of 10 + 20 + 30 = 60.
  EXPECT_EQ(p.mHead.mMsgSize, 3u * 24u + 60u);
  EXPECT_EQ(p.mBytes.size(), 16u + p.mHead.mMsgSize);
  // A fresh entity numbers its first pack 1, with no back number.
  EXPECT_EQ(p.mHead.mSeqId.mFsn, 1u);
  EXPECT_EQ(p.mHead.mSeqId.mBsn, 0u);
  EXPECT_EQ(p.mDmId.mValue, 0x01020304u);
  EXPECT_EQ(p.bodies(), (std::vector<xui32>{10, 20, 30}));
  EXPECT_EQ(mEnt->mSndTimer.mEnabled, uFalse);  // nothing waits any more
}

TEST_F(AlTrs, HigherPriorityLeavesFirstAndPacksNeverMixQueues) {
  // A threshold of 1,000,000 is never reached by three small messages, so only the 10-second queue
  // timer sends them.
  make(alMsgBdlTypeQueue, 1000000);
  ASSERT_EQ(send(8, oalPriLvlLow), oaRtnSuccess);
  ASSERT_EQ(send(9, oalPriLvlLow), oaRtnSuccess);
  ASSERT_EQ(send(7, oalPriLvlHigh), oaRtnSuccess);
  tick(100);
  EXPECT_TRUE(mLink.mPacks.empty());
  tick(1);  // 10,000 ms
  // One pack per priority queue, the high one first. The low pack takes the next number, 2.
  ASSERT_EQ(mLink.mPacks.size(), 2u);
  EXPECT_EQ(mLink.mPacks[0].bodies(), std::vector<xui32>{7});
  EXPECT_EQ(mLink.mPacks[1].bodies(), (std::vector<xui32>{8, 9}));
  EXPECT_EQ(mLink.mPacks[1].mHead.mSeqId.mFsn, 2u);
}

TEST_F(AlTrs, AThresholdBelowOneMessageSendsEachAtOnce) {
  LogCapture log;
  // A threshold of 1 is below a single message, so each send goes out at once and no timer is
  // armed. The log shows the entity reporting the threshold as a zero count.
  make(alMsgBdlTypeQueue, 1);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(send(5), oaRtnSuccess);
    ASSERT_EQ(mLink.mPacks.size(), static_cast<size_t>(i + 1));
    EXPECT_EQ(mEnt->mSndTimer.mEnabled, uFalse);
  }
  EXPECT_TRUE(log.has("dmId("));
  EXPECT_TRUE(log.has("): bad condition(msg_count=0)"));
}

TEST_F(AlTrs, SequenceNumbersWrapAndAFailedHandOverKeepsItsNumber) {
  make(alMsgBdlTypeNone, 0);
  // The next number is taken by incrementing first, so the first pack gets 65535 and the one after
  // wraps to 0.
  mEnt->mMakeSeqId = 65534;
  ASSERT_EQ(send(1), oaRtnSuccess);
  // The refused send of body 2 takes no number: the next successful pack, body 3, gets 0.
  mLink.mFailures = 1;
  EXPECT_EQ(send(2), oaRtnFail);  // a None entity keeps nothing
  ASSERT_EQ(send(3), oaRtnSuccess);
  ASSERT_EQ(send(4), oaRtnSuccess);
  ASSERT_EQ(mLink.mPacks.size(), 3u);
  EXPECT_EQ(mLink.mPacks[0].mHead.mSeqId.mFsn, 65535u);
  EXPECT_EQ(mLink.mPacks[1].mHead.mSeqId.mFsn, 0u);
  EXPECT_EQ(mLink.mPacks[1].bodies(), std::vector<xui32>{3});
  EXPECT_EQ(mLink.mPacks[2].mHead.mSeqId.mFsn, 1u);
  // A None entity neither queues messages nor arms its timer, even after a failure.
  EXPECT_EQ(mEnt->mMsgMnt->mGetUsedCount(), 0u);
  EXPECT_EQ(mEnt->mSndTimer.mEnabled, uFalse);
}

TEST_F(AlTrs, MessagesWaitWhileTheLinkIsDownAndLeaveInOrderAfterwards) {
  make(alMsgBdlTypeTime, 200);
  mLink.mFailures = 3;
  // All four messages wait for the 200 ms timer; three expiries are refused before the link takes
  // a pack.
  for (xui32 b = 1; b <= 4; ++b) ASSERT_EQ(send(b), oaRtnSuccess);
  for (int expiry = 1; expiry <= 3; ++expiry) {
    // The first expiry comes on the third tick after the set; the timer
    // armed again from inside its handler counts from the running slot.
    tick(expiry == 1 ? 3 : 2);
    EXPECT_EQ(mLink.mTries, expiry);  // one pack tried per expiry
    EXPECT_EQ(mEnt->mSndTimer.mEnabled, uTrue);  // armed again for a full period
    EXPECT_EQ(mEnt->mMsgMnt->mGetUsedCount(), 4u);
  }
  // The fourth expiry succeeds and sends the four messages in one pack, in the order they were
  // sent.
  tick(2);
  ASSERT_EQ(mLink.mPacks.size(), 1u);
  EXPECT_EQ(mLink.mPacks[0].bodies(), (std::vector<xui32>{1, 2, 3, 4}));
  EXPECT_EQ(mLink.mPacks[0].mHead.mSeqId.mFsn, 1u);  // the failed tries used no number
}

TEST_F(AlTrs, PacksStayWithinWhatEveryLinkCarries) {
  make(alMsgBdlTypeTime, 100);
  LogCapture log;
  // OA_MSG_BODY_MAX + 1 is refused as a bad parameter; the log line shows that size, 65025.
  EXPECT_EQ(send(OA_MSG_BODY_MAX + 1), oaRtnInvalidParm);
  EXPECT_TRUE(log.has("invalid parameter(mBodySize:65025)"));
  // 65,048 + 447 = 65,495 bytes: one pack; one byte more needs a second.
  ASSERT_EQ(send(OA_MSG_BODY_MAX), oaRtnSuccess);
  ASSERT_EQ(send(423), oaRtnSuccess);
  ASSERT_EQ(send(OA_MSG_BODY_MAX), oaRtnSuccess);
  ASSERT_EQ(send(424), oaRtnSuccess);
  // A 100 ms period set between slots expires on the second tick.
  tick(2);
  // The second maximum message (65,048 bytes) plus 424 + 24 would be 65,496, one byte over the
  // pack room, so the 424-byte message starts a third pack.
  ASSERT_EQ(mLink.mPacks.size(), 3u);
  EXPECT_EQ(mLink.mPacks[0].bodies(), (std::vector<xui32>{OA_MSG_BODY_MAX, 423}));
  EXPECT_EQ(mLink.mPacks[0].mBytes.size(), 16u + 65495u);
  EXPECT_EQ(mLink.mPacks[1].bodies(), std::vector<xui32>{OA_MSG_BODY_MAX});
  EXPECT_EQ(mLink.mPacks[2].bodies(), std::vector<xui32>{424});
  // The queues grew to hold them.
  EXPECT_TRUE(log.has("queue grow(old:32768, new:"));
}

TEST_F(AlTrs, QueueBookkeeping) {
  make(alMsgBdlTypeQueue, 1000000);
  LogCapture log;
  // Cleaning more messages than are queued is refused and cleans nothing; so is cleaning zero
  // while one waits.
  EXPECT_EQ(mEnt->mMsgMnt->mCleanMsg(1), 0u);
  EXPECT_TRUE(log.has("invalid parameter(cnt:1, usedcnt:0)"));
  ASSERT_EQ(send(4), oaRtnSuccess);
  EXPECT_EQ(mEnt->mMsgMnt->mCleanMsg(0), 0u);
  EXPECT_TRUE(log.has("invalid parameter(cnt:0, usedcnt:1)"));
  // One message with a 4-byte body is held as a record of 24 + 4 = 28 bytes.
  EXPECT_EQ(mEnt->mMsgMnt->mGetUsedSize(), GenPool::sRecordSize(28, 0, uFalse));
  // A bundling type outside the known values makes send fail.
  AlMsgBdlInfo odd{};
  odd.mType = static_cast<AlMsgBdlType>(9);
  mEnt->mBdlInfo = odd;
  EXPECT_EQ(send(1), oaRtnFail);
}

TEST(AlTrsList, OneEntityPerManagerNewestFirst) {
  std::unique_ptr<uint8_t[]> tx(new uint8_t[65536]());
  AlAppTxInfo appTx{tx.get(), 65536};
  Link link;
  AlDmInfo dms[2] = {};
  dms[0].mDmId.mValue = 11;
  dms[0].mBdlInfo.mType = alMsgBdlTypeNone;
  dms[1].mDmId.mValue = 22;
  dms[1].mBdlInfo.mType = alMsgBdlTypeTime;
  dms[1].mBdlInfo.uOpt.mMsec = 300;
  AlDmList list{2, dms};
  OaRtn rtn = oaRtnFail;
  std::unique_ptr<AlMgTrs> trs(new AlMgTrs(fakeMg(), {handOver, &link}, &appTx, &list, &rtn));
  ASSERT_EQ(rtn, oaRtnSuccess);
  // Both descriptions get an entity. The one built last (id 22) is at the head of the list.
  EXPECT_EQ(trs->mTrsList->length, 2);
  EXPECT_EQ(trs->mTrsList->head->car->mDmId.mValue, 22u);
  AlDmId id{};
  id.mValue = 11;
  ASSERT_NE(trs->mGetTrsEntity(&id), nullptr);
  EXPECT_EQ(trs->mGetTrsEntity(&id)->mBdlInfo.mType, alMsgBdlTypeNone);
  id.mValue = 33;
  // An id with no entity gives nullptr.
  EXPECT_EQ(trs->mGetTrsEntity(&id), nullptr);
  EXPECT_EQ(trs->mComMsg.mHeader.mBodySize, 0u);

  LogCapture log;
  AlDmList empty{0, nullptr};
  // An empty description list is refused with oaRtnInvalidParm, and the count is logged.
  AlMgTrs none(fakeMg(), {handOver, &link}, &appTx, &empty, &rtn);
  EXPECT_EQ(rtn, oaRtnInvalidParm);
  EXPECT_TRUE(log.has("invalid parameter(pDmList->mDmInfoNum:0)"));
  // A null manager is refused, and the object marks itself invalid.
  AlMgTrs noMg(nullptr, {handOver, &link}, &appTx, &list, &rtn);
  EXPECT_EQ(rtn, oaRtnInvalidParm);
  EXPECT_EQ(noMg.mIsValid, uFalse);
}

}  // namespace
