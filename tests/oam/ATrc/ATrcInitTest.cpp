// Set-up and registration in-process, the periodic check driven tick by
// tick through its timer set's sensor handler. Without an IPC process
// entity every registration's send fails; each one shows as a "Msg Sending
// Fail" line, and the last one stays readable in the agent's mAnsMsg.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "ATrcAgent.h"
#include "ATrcTestUtil.h"
#include "BkTestWorld.h"
#include "OamTestUtil.h"

using oamtest::LogCapture;

namespace {

int g_foreign = 0;
void sForeign(IpcEntity*, IpcConn*, IpcMsg*, void*) { ++g_foreign; }

struct InitFixture : ::testing::Test {
  BkWorld* world = bkTestNewWorld();
  IpcEntity ipc;
  TrcBlkInfo blk{0x21, 0x03};
  IpcPhysicalID me{}, mgr{};
  AS_TRC_INTEREST obj{};
  trctest::VaskFile vask;
  const std::string& vaskPath = vask.path();
  InitFixture() {
    me.value = 0x0F010203;
    mgr.value = 0x0F040506;
    obj.trcKeyFlag = uTrue;
    obj.trcType = AS_TRC_SIP;
    snprintf(obj.dtype[0], sizeof(obj.dtype[0]), "SIP");
    ipc.mUnknownMsgHandleFn = sForeign;
    g_foreign = 0;
  }
  ~InitFixture() override {
    delete g_aTrcEntity;
    g_aTrcEntity = nullptr;
    g_trcIsSetup = uFalse;
  }
  Boolean init() { return trcInit2(&blk, world, &ipc, &me, &mgr, &obj, 16); }
  // Seconds of the timer set: its sensor runs ten steps a second.
  void second(int n = 1) {
    for (int i = 0; i < 10 * n; ++i) bkPTmUnitTickHandle(world, g_aTrcEntity->mPTmEntity->mSensorTimer);
  }
  static int sent(const LogCapture& log) { return log.count("<trc_rqRegElem> Msg Sending Fail"); }
  void accept(xi32 index) {
    IpcMsg* m = new IpcMsg;
    memset(&m->mHead, 0, sizeof(m->mHead));
    m->mHead.mMsgID = MA_rsRegElem;
    m->mHead.mBodyLen = 8;
    MA_rsRegElemStruct rs{uTrue, index};
    memcpy(m->mBody, &rs, sizeof(rs));
    ipc.mUnknownMsgHandleFn(&ipc, nullptr, m, nullptr);
    delete m;
  }
};

TEST_F(InitFixture, SetUpHooksRegistersAndRetriesUntilAccepted) {
  LogCapture log;
  ASSERT_TRUE(init());
  EXPECT_EQ(g_trcIsSetup, uTrue);
  EXPECT_EQ(ipc.mUnknownMsgHandleFn, &trcUnknownMsgHandlerFn);
  EXPECT_EQ(g_aTrcEntity->mUnknownMsgHandleFn, &sForeign);
  EXPECT_EQ(g_aTrcEntity->mBlkId, 0x21);
  EXPECT_EQ(g_aTrcEntity->mHostId, 0x03);
  EXPECT_TRUE(log.has("TRACE SETUP SUCCESS !!!"));
  EXPECT_TRUE(log.has("TRACE REGISTRATION PROCESSING !!!"));
  EXPECT_TRUE(log.has("<trcBkPTm_Setup> bkPTmOpen(BkPTmUnitSEC, 5, 5) Success"));
  EXPECT_TRUE(log.has("<trcBkPTm_Setup> bkPTmControl succ, tick(5) num(5) argSize(0)"));
  EXPECT_EQ(sent(log), 1);
  // The registration: head to the trace manager, 192 bytes, interest at 40,
  // sysId and the empty system name zero.
  const IpcMsg& r = g_aTrcEntity->mAnsMsg;
  EXPECT_EQ(r.mHead.mMsgID, 0x0186081Du);
  EXPECT_EQ(r.mHead.mDestID.value, 0x0F040506u);
  EXPECT_EQ(r.mHead.mSrcID.value, 0x0F010203u);
  EXPECT_EQ(r.mHead.mBodyLen, 192u);
  EXPECT_EQ(r.mHead.mSeqNum, 0u);
  EXPECT_EQ(r.mHead.mUserParm, 0u);
  xui32 entId = 0;
  memcpy(&entId, r.mBody, 4);
  EXPECT_EQ(entId, 0x0F010203u);
  unsigned char zero[36] = {};
  EXPECT_EQ(0, memcmp(r.mBody + 4, zero, 36));
  EXPECT_EQ(0, memcmp(r.mBody + 40, &obj, sizeof(obj)));
  // Refused or unanswered: a new registration per 5 seconds, jobs cleared.
  second(4);
  EXPECT_EQ(sent(log), 1);
  second(1);
  EXPECT_EQ(sent(log), 2);
  EXPECT_EQ(log.count("<trcBkPTm_CheckTrcReg> Checked"), 1);
  second(5);
  EXPECT_EQ(sent(log), 3);
  // Accepted: the next tick sends nothing and the check ends.
  accept(4);
  EXPECT_EQ(g_aTrcEntity->mRegStatus, uTrue);
  EXPECT_EQ(g_aTrcEntity->mTrcIndex, 4);
  second(15);
  EXPECT_EQ(sent(log), 3);
  EXPECT_EQ(oamtest::readFile(vaskPath).find("init a=8750 b=0"), 0u);
}

TEST_F(InitFixture, SecondSetUpKeepsFirstInterestAndAddsACheck) {
  ASSERT_TRUE(init());
  ATrcData j{};
  j.mIdx = 1000001;
  ASSERT_NE(g_aTrcEntity->mSet(&j), nullptr);
  AS_TRC_INTEREST other{};
  other.trcType = AS_TRC_DIAM;
  IpcPhysicalID mgr2{};
  mgr2.value = 0x0F090909;
  TrcBlkInfo blk2{0x77, 0x77};
  LogCapture log;
  ASSERT_TRUE(trcInit2(&blk2, world, &ipc, &me, &mgr2, &other, 16));
  EXPECT_TRUE(g_aTrcEntity->mHeldUids.empty());
  EXPECT_EQ(g_aTrcEntity->mObj.trcType, AS_TRC_SIP);
  EXPECT_EQ(g_aTrcEntity->mBlkId, 0x21);
  EXPECT_EQ(g_aTrcEntity->mDestIpcID.value, 0x0F090909u);
  EXPECT_EQ(g_aTrcEntity->mUnknownMsgHandleFn, &sForeign);  // never itself
  EXPECT_FALSE(log.has("TRACE SETUP SUCCESS !!!"));
  EXPECT_EQ(sent(log), 1);
  second(5);
  EXPECT_EQ(sent(log), 3);  // two checks now
  accept(1);
  second(10);
  EXPECT_EQ(sent(log), 3);  // both stopped
  // ntrace_init once per set-up call.
  std::string rec = oamtest::readFile(vaskPath);
  EXPECT_NE(rec.find("init a=8750 b=0"), std::string::npos);
  EXPECT_NE(rec.find("init a=8750 b=0", rec.find("init a=8750 b=0") + 1), std::string::npos);
  // A foreign message still reaches the first handler.
  IpcMsg* m = new IpcMsg;
  memset(&m->mHead, 0, sizeof(m->mHead));
  m->mHead.mMsgID = 0x01999999;
  ipc.mUnknownMsgHandleFn(&ipc, nullptr, m, nullptr);
  delete m;
  EXPECT_EQ(g_foreign, 1);
}

TEST_F(InitFixture, NullArgumentsAndNullInterest) {
  LogCapture log;
  EXPECT_FALSE(trcInit2(nullptr, world, &ipc, &me, &mgr, &obj, 16));
  EXPECT_FALSE(trcInit2(&blk, nullptr, &ipc, &me, &mgr, &obj, 16));
  EXPECT_FALSE(trcInit2(&blk, world, nullptr, &me, &mgr, &obj, 16));
  EXPECT_FALSE(trcInit2(&blk, world, &ipc, &me, &mgr, nullptr, 16));
  EXPECT_EQ(log.count("<trcInit> param is NULL"), 4);
  EXPECT_EQ(g_aTrcEntity, nullptr);
  EXPECT_EQ(ipc.mUnknownMsgHandleFn, &sForeign);
  EXPECT_FALSE(trc_rqRegElem(nullptr));
  EXPECT_TRUE(log.has("<trc_rqRegElem> obj is NULL"));
}

// The block-skeleton form: world, entity and the key bytes from the
// record, the same registration, and no ntrace_init.
TEST_F(InitFixture, BlockSkeletonSetUpTakesTheRecord) {
  BlkEntity rec{};
  rec.mIsValid = uTrue;
  rec.mBkWorld = world;
  rec.mIpcEntity = &ipc;
  rec.mBlkName = "TORQ";
  rec.mBlkId = 0x07;
  rec.mHostId = 0x02;
  rec.mMyIpcId = me;
  LogCapture log;
  ASSERT_TRUE(trcInit(&rec, &me, &mgr, &obj, 16));
  EXPECT_EQ(g_trcIsSetup, uTrue);
  EXPECT_EQ(g_aTrcEntity->mWorld, world);
  EXPECT_EQ(g_aTrcEntity->mIpcEntity, &ipc);
  EXPECT_EQ(ipc.mUnknownMsgHandleFn, &trcUnknownMsgHandlerFn);
  EXPECT_EQ(g_aTrcEntity->mUnknownMsgHandleFn, &sForeign);
  EXPECT_EQ(g_aTrcEntity->mBlkId, 0x07);
  EXPECT_EQ(g_aTrcEntity->mHostId, 0x02);
  EXPECT_EQ(g_aTrcEntity->mDestIpcID.value, 0x0F040506u);
  EXPECT_TRUE(log.has("TRACE REGISTRATION PROCESSING !!!"));
  EXPECT_EQ(sent(log), 1);
  second(5);
  EXPECT_EQ(sent(log), 2);
  EXPECT_EQ(oamtest::readFile(vaskPath).find("init"), std::string::npos);
}

TEST_F(InitFixture, BlockSkeletonSetUpRefusesIncompleteRecords) {
  BlkEntity full{};
  full.mIsValid = uTrue;
  full.mBkWorld = world;
  full.mIpcEntity = &ipc;
  BlkEntity noWorld = full, noIpc = full;
  noWorld.mBkWorld = nullptr;
  noIpc.mIpcEntity = nullptr;
  LogCapture log;
  EXPECT_FALSE(trcInit(nullptr, &me, &mgr, &obj, 16));
  EXPECT_FALSE(trcInit(&noWorld, &me, &mgr, &obj, 16));
  EXPECT_FALSE(trcInit(&noIpc, &me, &mgr, &obj, 16));
  EXPECT_FALSE(trcInit(&full, &me, &mgr, nullptr, 16));
  EXPECT_EQ(log.count("<trcInit> param is NULL"), 4);
  EXPECT_EQ(g_aTrcEntity, nullptr);
  EXPECT_EQ(ipc.mUnknownMsgHandleFn, &sForeign);
}

}  // namespace
