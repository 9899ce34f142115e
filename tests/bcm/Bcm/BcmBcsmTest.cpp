// The state-machine engine on a recording PIC table: transition chains,
// missing and out-of-table PICs, nested events, contexts freed inside a run,
// and context timers driven by the wheel's tick handler.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ApTestLog.h"
#include "BcmBcsm.h"
#include "BcmEvt.h"
#include "BcmTestFrame.h"

namespace {

struct TestCtx {
  BcsmCtx_ mHdr;
  int mPayload;
};

class BcmBcsmRun : public ::testing::Test {
 protected:
  void SetUp() override {
    bcmTestWorld();
    mFrame = bcmTestFrame();
    BcmTestPics::sReset();
    ASSERT_EQ(mFrame->mInitBcsm(BCSM_TYPE_call, BcmTestPics::sTable), uTrue);
    mBcsm = mFrame->mBcsm[BCSM_TYPE_call];
    mCtx = sNewCtx(BCSM_TYPE_call, 7, BCSM_PIC_O_Null);
  }
  static TestCtx sNewCtx(B_bcsmType type, xi32 uid, B_bcsmPic pic) {
    TestCtx c{};
    c.mHdr.mCtxId = bcmUtilMakeBcmBcsmIdAt(type, 1, 0, uid, 100);
    bcmBcsmInitCtx(&c, BCSM_DIR_originate, pic);
    return c;
  }
  void mRun(void* ctx, BcmEvtId evt, BcmEvtInfo_* info = nullptr) {
    ASSERT_EQ(mBcsm->mSetEvent(ctx, evt, info), uTrue);
    mBcsm->mProcPic();
  }
  BcmTestFrame* mFrame = nullptr;
  BcmBcsm* mBcsm = nullptr;
  TestCtx mCtx{};
};

TEST_F(BcmBcsmRun, TransitionChainRunsUntilAFunctionWaits) {
  bool firstCheck = false, secondCheck = true;
  BcmTestPics::sAct[BCSM_PIC_O_Null] = BcmTestPics::sGoTo(BCSM_PIC_O_AnalyzeNumber);
  BcmTestPics::sAct[BCSM_PIC_O_AnalyzeNumber] = BcmTestPics::sGoTo(BCSM_PIC_O_Disconnect);
  BcmTestPics::sAct[BCSM_PIC_O_Disconnect] = [&](BcsmEvent_* e) {
    firstCheck = BcmBcsm::mIsBasicTransition(e) == uTrue;
    secondCheck = BcmBcsm::mIsBasicTransition(e) == uTrue;
  };
  BcmEvtInfo_ info{};
  info.mChosen = bcmEvtInfo_SipCall_Chosen;
  info.u.mSipCall.mCallId = 0x63;
  SipTpInfo tp{};
  tp.mRemoteAddr.mPort = 5070;
  info.u.mSipCall.mTpInfo = &tp;
  mRun(&mCtx, bcmCallEvtId_Initiated, &info);
  // The raiser's records are reused once the run is over; each call keeps
  // what it saw.
  memset(static_cast<void*>(&info), 0xA5, sizeof(info));
  tp.mRemoteAddr.mPort = 1;

  struct Want {
    B_bcsmPic mPic;
    B_picResult mIn;
    B_bcsmPic mPrev;
  } const want[] = {{BCSM_PIC_O_Null, RES_sigWait, BCSM_PIC_O_Null},
                    {BCSM_PIC_O_AnalyzeNumber, RES_basicTransition, BCSM_PIC_O_Null},
                    {BCSM_PIC_O_Disconnect, RES_basicTransition, BCSM_PIC_O_AnalyzeNumber}};
  ASSERT_EQ(BcmTestPics::sCalls.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const BcmTestPicCall& c = BcmTestPics::sCalls[i];
    EXPECT_EQ(c.mPic, want[i].mPic);
    EXPECT_EQ(c.mResultIn, want[i].mIn);
    EXPECT_EQ(c.mPicPrev, want[i].mPrev);
    EXPECT_EQ(c.mEvtId, static_cast<BcmEvtId>(bcmCallEvtId_Initiated));
    ASSERT_TRUE(c.mEvtInfo.has_value());
    EXPECT_EQ(c.mEvtInfo->mChosen, static_cast<xui32>(bcmEvtInfo_SipCall_Chosen));
    EXPECT_EQ(c.mEvtInfo->u.mSipCall.mCallId, 0x63u);
    ASSERT_TRUE(c.mTpInfo.has_value());
    EXPECT_EQ(c.mTpInfo->mRemoteAddr.mPort, 5070);
    EXPECT_EQ(c.mCtx, &mCtx);
  }
  EXPECT_TRUE(firstCheck);
  EXPECT_FALSE(secondCheck);
  EXPECT_EQ(mCtx.mHdr.mBcsmPic, BCSM_PIC_O_Disconnect);
  EXPECT_EQ(mBcsm->mEvent.mPicResult, RES_sigWait);

  // The next event enters the waiting PIC with RES_sigWait.
  BcmTestPics::sCalls.clear();
  mRun(&mCtx, bcmCallEvtId_Released);
  ASSERT_EQ(BcmTestPics::sCalls.size(), 1u);
  EXPECT_EQ(BcmTestPics::sCalls[0].mPic, BCSM_PIC_O_Disconnect);
  EXPECT_EQ(BcmTestPics::sCalls[0].mResultIn, RES_sigWait);
  EXPECT_FALSE(BcmTestPics::sCalls[0].mEvtInfo.has_value());
  EXPECT_FALSE(BcmTestPics::sCalls[0].mTpInfo.has_value());
}

TEST_F(BcmBcsmRun, TraceLinesOfARunAndATransition) {
  ApTestLog log(L_DEB0);
  BcmTestPics::sAct[BCSM_PIC_O_Null] = BcmTestPics::sGoTo(BCSM_PIC_O_Alerting);
  mRun(&mCtx, bcmCallEvtId_Ack);
  std::string id = "ctxId(0x" + [&] {
    char b[64];
    snprintf(b, sizeof(b), "%lx:%lu", mCtx.mHdr.mCtxId, mCtx.mHdr.mCtxId);
    return std::string(b);
  }() + ")";
  EXPECT_TRUE(log.mHas(id + " BCSM_PIC_O_Null BCSM_DIR_originate Event(bcmCallEvtId_Ack)")) << log.mText();
  EXPECT_TRUE(log.mHas(id + " Transition BCSM_PIC_O_Null -> BCSM_PIC_O_Alerting BCSM_DIR_originate "
                            "Event(bcmCallEvtId_Ack)"));
  EXPECT_EQ(log.mCount("================================================================"), 4);
}

TEST_F(BcmBcsmRun, AMissingFunctionEndsTheRunAtItsPic) {
  // A null entry, a PIC beyond the 21 entries, and a PIC beyond a shorter
  // table all end the run as a missing function does, and nothing is read
  // past the table.
  struct Case {
    const char* mName;
    xui32 mTableLen;
    B_bcsmPic mTarget;
    const char* mPicText;
  } const cases[] = {
      {"null entry", BCSM_PIC_max, BCSM_PIC_O_Active, "pic(BCSM_PIC_O_Active)"},
      {"PIC 25", BCSM_PIC_max, static_cast<B_bcsmPic>(25), "pic(unknown B_bcsmPic)"},
      {"10-entry table", 10, BCSM_PIC_T_Null, "pic(BCSM_PIC_T_Null)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    BcmBcsm local;
    BcmTestPics::sReset();
    BcmTestPics::sTable[BCSM_PIC_O_Active] = nullptr;
    ASSERT_EQ(local.mInit(BCSM_TYPE_call, BcmTestPics::sTable, c.mTableLen), uTrue);
    BcmTestPics::sAct[BCSM_PIC_O_Null] = BcmTestPics::sGoTo(c.mTarget);
    TestCtx ctx = sNewCtx(BCSM_TYPE_call, 1, BCSM_PIC_O_Null);
    ApTestLog log(L_DEB0);
    ASSERT_EQ(local.mSetEvent(&ctx, bcmCallEvtId_Initiated, nullptr), uTrue);
    local.mProcPic();
    EXPECT_EQ(BcmTestPics::sCalls.size(), 1u);
    EXPECT_EQ(local.mEvent.mPicResult, RES_sigWait);
    EXPECT_EQ(ctx.mHdr.mBcsmPic, c.mTarget);
    EXPECT_TRUE(log.mHas("Not Exist Pic Function: ctxId(")) << log.mText();
    EXPECT_TRUE(log.mHas(c.mPicText)) << log.mText();

    // Forcing the context there directly does the same.
    BcmTestPics::sCalls.clear();
    local.mProcPic(BCSM_DIR_terminate, c.mTarget);
    EXPECT_TRUE(BcmTestPics::sCalls.empty());
    EXPECT_EQ(ctx.mHdr.mBcsmDir, BCSM_DIR_terminate);
  }
}

TEST_F(BcmBcsmRun, ForcedPicEntersWithTransitionOnlyWhenItChanges) {
  mCtx.mHdr.mBcsmPic = BCSM_PIC_O_Active;
  ASSERT_EQ(mBcsm->mSetEvent(&mCtx, bcmCallEvtId_ReleaseCall, nullptr), uTrue);
  mBcsm->mProcPic(BCSM_DIR_originate, BCSM_PIC_O_Active);
  ASSERT_EQ(BcmTestPics::sCalls.size(), 1u);
  EXPECT_EQ(BcmTestPics::sCalls[0].mResultIn, RES_sigWait);

  BcmTestPics::sCalls.clear();
  mBcsm->mEvent.mPicPrev = BCSM_PIC_O_Null;
  mBcsm->mProcPic(BCSM_DIR_terminate, BCSM_PIC_T_Disconnect);
  ASSERT_EQ(BcmTestPics::sCalls.size(), 1u);
  EXPECT_EQ(BcmTestPics::sCalls[0].mPic, BCSM_PIC_T_Disconnect);
  EXPECT_EQ(BcmTestPics::sCalls[0].mResultIn, RES_basicTransition);
  EXPECT_EQ(BcmTestPics::sCalls[0].mPicPrev, BCSM_PIC_O_Active);
  EXPECT_EQ(BcmTestPics::sCalls[0].mDir, BCSM_DIR_terminate);
  EXPECT_EQ(mCtx.mHdr.mBcsmPic, BCSM_PIC_T_Disconnect);
  EXPECT_EQ(mCtx.mHdr.mBcsmDir, BCSM_DIR_terminate);

  // A function returning with the transition still set and the same PIC is
  // called again at once.
  BcmTestPics::sCalls.clear();
  int n = 0;
  BcmTestPics::sAct[BCSM_PIC_T_Disconnect] = [&](BcsmEvent_* e) {
    if (++n == 3) BcmBcsm::mIsBasicTransition(e);
  };
  mBcsm->mProcPic(BCSM_DIR_terminate, BCSM_PIC_T_Null);
  BcmTestPics::sAct[BCSM_PIC_T_Null] = nullptr;
  mBcsm->mProcPic(BCSM_DIR_terminate, BCSM_PIC_T_Disconnect);
  EXPECT_EQ(n, 3);
}

TEST_F(BcmBcsmRun, NestedEventReplacesTheOuterOne) {
  TestCtx other = sNewCtx(BCSM_TYPE_call, 8, BCSM_PIC_O_SendCall);
  BcmTestPics::sAct[BCSM_PIC_O_Null] = [&](BcsmEvent_* e) {
    BcmBcsm::mProcNext(e, BCSM_PIC_O_Alerting);
    mBcsm->mSetEvent(&other, bcmCallEvtId_Answered, nullptr);
    mBcsm->mProcPic();
  };
  mRun(&mCtx, bcmCallEvtId_Initiated);
  // The outer run stops on the inner run's final RES_sigWait: the outer
  // context moved to O_Alerting, whose function never ran.
  ASSERT_EQ(BcmTestPics::sCalls.size(), 2u);
  EXPECT_EQ(BcmTestPics::sCalls[1].mCtx, &other);
  EXPECT_EQ(BcmTestPics::sCalls[1].mPic, BCSM_PIC_O_SendCall);
  EXPECT_EQ(mCtx.mHdr.mBcsmPic, BCSM_PIC_O_Alerting);
  EXPECT_EQ(mBcsm->mEvent.mCTXp, &other);
}

TEST_F(BcmBcsmRun, AContextFreedByItsFunctionIsNotTouchedAgain) {
  // Under the address sanitizer a read of the freed context fails the test.
  ApTestLog log(L_DEB0);
  TestCtx* heap = new TestCtx(sNewCtx(BCSM_TYPE_call, 9, BCSM_PIC_O_Null));
  BcmTestPics::sAct[BCSM_PIC_O_Null] = BcmTestPics::sGoTo(BCSM_PIC_O_Disconnect);
  BcmTestPics::sAct[BCSM_PIC_O_Disconnect] = [](BcsmEvent_* e) {
    delete static_cast<TestCtx*>(e->mCTXp);
    BcmBcsm::mIsBasicTransition(e);
  };
  mRun(heap, bcmCallEvtId_Released);
  EXPECT_EQ(BcmTestPics::sCalls.size(), 2u);
  // A function that frees its context and then moves on to a PIC without a
  // function: the run ends without reading the context.
  heap = new TestCtx(sNewCtx(BCSM_TYPE_call, 10, BCSM_PIC_O_Null));
  BcmTestPics::sTable[BCSM_PIC_O_Abandon] = nullptr;
  BcmTestPics::sAct[BCSM_PIC_O_Null] = [](BcsmEvent_* e) {
    BcmBcsm::mProcNext(e, BCSM_PIC_O_Abandon);
    delete static_cast<TestCtx*>(e->mCTXp);
  };
  mRun(heap, bcmCallEvtId_Released);
  EXPECT_TRUE(log.mHas("Not Exist Pic Function"));
}

TEST_F(BcmBcsmRun, NullArgumentsAreRefused) {
  ApTestLog log(L_MIN);
  BcmBcsm local;
  EXPECT_EQ(local.mInit(BCSM_TYPE_tr, nullptr), uFalse);
  EXPECT_EQ(local.mBcsmPicFuncTbl, nullptr);
  EXPECT_EQ(local.mSetEvent(nullptr, 1, nullptr), uFalse);
  local.mProcPic();  // no context: nothing
  local.mProcPic(BCSM_DIR_originate, BCSM_PIC_O_Null);
  local.mHandleEvent();
  BcmBcsm::mProcNext(&local.mEvent, BCSM_PIC_O_Active);
  EXPECT_EQ(local.mEvent.mPicResult, RES_sigWait);
  EXPECT_EQ(BcmBcsm::mIsBasicTransition(nullptr), uFalse);
  EXPECT_EQ(bcmBcsmInitCtx(nullptr, BCSM_DIR_originate, BCSM_PIC_O_Null), uFalse);
  EXPECT_EQ(bcmBcsmInitTimer(nullptr), uFalse);
  EXPECT_EQ(bcmBcsmSetTimer(nullptr, BCSM_TIMER_RxQuery, nullptr), uFalse);
  EXPECT_EQ(bcmBcsmCancelTimer(nullptr, BCSM_TIMER_RxQuery), uFalse);
  EXPECT_EQ(log.mCount("pCTX is NULL"), 3);
  EXPECT_TRUE(BcmTestPics::sCalls.empty());
}

// ---------------------------------------------------------------------------
// Context timers.

TEST_F(BcmBcsmRun, ExpiryRaisesTheTimerEvent) {
  mCtx.mHdr.mBcsmPic = BCSM_PIC_O_SelectRoute;
  ApTestLog log(L_DEB0 | L_MIN);
  ASSERT_EQ(bcmBcsmSetTimer(&mCtx, BCSM_TIMER_RxQuery, nullptr), uTrue);
  xui32 tm = mCtx.mHdr.mTimerId;
  EXPECT_NE(tm, 0u);
  EXPECT_TRUE(log.mHas("BCSM_TIMER_RxQuery set OK. interval(3000) timerID(" + std::to_string(tm) + ")"));
  bcmTestTick100(30);
  EXPECT_TRUE(BcmTestPics::sCalls.empty());
  bcmTestTick100(1);
  ASSERT_EQ(BcmTestPics::sCalls.size(), 1u);
  const BcmTestPicCall& c = BcmTestPics::sCalls[0];
  EXPECT_EQ(c.mEvtId, 0x2000000003ull);
  EXPECT_FALSE(c.mEvtInfo.has_value());
  EXPECT_EQ(c.mTimerIdIn, 0u);
  EXPECT_EQ(c.mPic, BCSM_PIC_O_SelectRoute);
  EXPECT_TRUE(log.mHas("BCSM_TIMER_RxQuery timer(" + std::to_string(tm) + ") expired"));
  EXPECT_TRUE(log.mHas("Event(bcmTimerEvtId_RxQuery)"));
  bcmTestTick100(40);  // one shot
  EXPECT_EQ(BcmTestPics::sCalls.size(), 1u);
}

TEST_F(BcmBcsmRun, ASecondTimerReplacesTheFirst) {
  ApTestLog log(L_MIN | L_DEB0);
  ASSERT_EQ(bcmBcsmSetTimer(&mCtx, BCSM_TIMER_Terminated, nullptr), uTrue);
  xui32 first = mCtx.mHdr.mTimerId;
  ASSERT_EQ(bcmBcsmSetTimer(&mCtx, BCSM_TIMER_NrcQeury, nullptr), uTrue);
  xui32 second = mCtx.mHdr.mTimerId;
  EXPECT_NE(first, second);
  EXPECT_TRUE(log.mHas("have timer(" + std::to_string(first) + ") BCSM_TIMER_NrcQeury. try cancel"));
  bcmTestTick100(20);  // past the first timer's 1000 ms
  EXPECT_TRUE(BcmTestPics::sCalls.empty());
  bcmTestTick100(40);
  ASSERT_EQ(BcmTestPics::sCalls.size(), 1u);
  EXPECT_EQ(BcmTestPics::sCalls[0].mEvtId, bcmEvtMake(TIMER_EVT, BCSM_TIMER_NrcQeury));

  // A late expiry of a replaced timer, a bad argument size and a missing
  // context are refused and raise nothing.
  BcmTestPics::sCalls.clear();
  mCtx.mHdr.mTimerId = second;
  xui32 kind = BCSM_TIMER_Terminated;
  BkTTm late{};
  late.mTmID = first;
  late.mUserPtr = &mCtx;
  late.mArg = &kind;
  late.mArgSize = 4;
  EXPECT_EQ(BcmBcsm::sTimeOut(&late), uFalse);
  EXPECT_TRUE(log.mHas("have timer(" + std::to_string(second) + "). but expired timer(" + std::to_string(first) +
                       ")"))
      << log.mText();
  EXPECT_EQ(mCtx.mHdr.mTimerId, second);
  BkTTm bad = late;
  bad.mTmID = second;
  bad.mArgSize = 8;
  EXPECT_EQ(BcmBcsm::sTimeOut(&bad), uFalse);
  EXPECT_TRUE(log.mHas("Invalid ArgSize(8)...timer(" + std::to_string(second) + ")"));
  bad.mArgSize = 4;
  bad.mUserPtr = nullptr;
  EXPECT_EQ(BcmBcsm::sTimeOut(&bad), uFalse);
  EXPECT_TRUE(log.mHas("Invalid UserPtr..  timer("));
  EXPECT_TRUE(BcmTestPics::sCalls.empty());
  mCtx.mHdr.mTimerId = 0;

  // Cancelling stops the running timer; without one it is a no-op.
  ASSERT_EQ(bcmBcsmSetTimer(&mCtx, BCSM_TIMER_CxQeury, nullptr), uTrue);
  EXPECT_EQ(bcmBcsmCancelTimer(&mCtx, BCSM_TIMER_CxQeury), uTrue);
  EXPECT_EQ(mCtx.mHdr.mTimerId, 0u);
  EXPECT_EQ(bcmBcsmCancelTimer(&mCtx, BCSM_TIMER_CxQeury), uTrue);
  bcmTestTick100(60);
  EXPECT_TRUE(BcmTestPics::sCalls.empty());
}

// A context kept in shared memory carries the timer id of the process that
// wrote it (one that died, or the mate before a switch-over). That id means
// nothing in this process, or names a timer this process armed for another
// context: cancelling or replacing the context's timer must leave such a
// timer running.
TEST_F(BcmBcsmRun, ATimerIdOfAnotherProcessCancelsNoTimerHere) {
  mCtx.mHdr.mBcsmPic = BCSM_PIC_O_SelectRoute;
  TestCtx other = sNewCtx(BCSM_TYPE_call, 8, BCSM_PIC_O_SelectRoute);
  ASSERT_EQ(bcmBcsmSetTimer(&other, BCSM_TIMER_Terminated, nullptr), uTrue);
  const xui32 live = other.mHdr.mTimerId;
  // The stale id equals a live timer of another context here.
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "set" : "cancel");
    mCtx.mHdr.mTimerId = live;
    if (replace) {
      ASSERT_EQ(bcmBcsmSetTimer(&mCtx, BCSM_TIMER_NrcQeury, nullptr), uTrue);
      EXPECT_NE(mCtx.mHdr.mTimerId, live);
      EXPECT_NE(mCtx.mHdr.mTimerId, 0u);
      EXPECT_EQ(bcmBcsmCancelTimer(&mCtx, BCSM_TIMER_NrcQeury), uTrue);  // its own: cancelled
    } else {
      EXPECT_EQ(bcmBcsmCancelTimer(&mCtx, BCSM_TIMER_Unspecfied), uTrue);
      EXPECT_EQ(mCtx.mHdr.mTimerId, 0u);
    }
    BkTTm tm{};
    ASSERT_EQ(bkTTmGetUserTTm(live, &tm), bkRtn_SUCCESS) << "the other context's timer was cancelled";
    EXPECT_EQ(tm.mUserPtr, &other);
  }
  // An id that names no timer here is forgotten too.
  mCtx.mHdr.mTimerId = 0x7FFFFF01u;
  EXPECT_EQ(bcmBcsmCancelTimer(&mCtx, BCSM_TIMER_Unspecfied), uTrue);
  EXPECT_EQ(mCtx.mHdr.mTimerId, 0u);
  // The other context's timer runs out as it was set.
  bcmTestTick100(11);
  ASSERT_EQ(BcmTestPics::sCalls.size(), 1u);
  EXPECT_EQ(BcmTestPics::sCalls[0].mCtx, &other);
  EXPECT_EQ(BcmTestPics::sCalls[0].mEvtId, bcmEvtMake(TIMER_EVT, BCSM_TIMER_Terminated));
}

TEST_F(BcmBcsmRun, SequentialForkIntervalSizesItsTimer) {
  mFrame->mSeqForkIntv = 4;
  EXPECT_EQ(BcmBcsm::sGetInterval(BCSM_TIMER_SeqFork), 4000u);
  ASSERT_EQ(bcmBcsmSetTimer(&mCtx, BCSM_TIMER_SeqFork, nullptr), uTrue);
  bcmTestTick100(40);
  EXPECT_TRUE(BcmTestPics::sCalls.empty());
  bcmTestTick100(1);
  ASSERT_EQ(BcmTestPics::sCalls.size(), 1u);
  EXPECT_EQ(BcmTestPics::sCalls[0].mEvtId, bcmEvtMake(TIMER_EVT, BCSM_TIMER_SeqFork));

  // 0 s: the timer service refuses a 0 ms timer, so there is none.
  ApTestLog log(L_MIN);
  mFrame->mSeqForkIntv = 0;
  EXPECT_EQ(bcmBcsmSetTimer(&mCtx, BCSM_TIMER_SeqFork, nullptr), uFalse);
  EXPECT_EQ(mCtx.mHdr.mTimerId, 0u);
  EXPECT_TRUE(log.mHas("bkTTmSet(0) fail. BCSM_TIMER_SeqFork")) << log.mText();

  // An interval whose milliseconds pass 32 bits stays long.
  mFrame->mSeqForkIntv = 4294968;
  EXPECT_EQ(BcmBcsm::sGetInterval(BCSM_TIMER_SeqFork), 4294968000ull);

  const struct {
    B_bcsmTimer mKind;
    xui64 mMs;
  } kDur[] = {{BCSM_TIMER_RxQuery, 3000},  {BCSM_TIMER_Terminated, 1000}, {BCSM_TIMER_Unspecfied, 5000},
              {BCSM_TIMER_CxQeury, 5000},  {BCSM_TIMER_NrcQeury, 5000},   {BCSM_TIMER_IpscQuery, 5000},
              {BCSM_TIMER_AlgQeury, 5000}};
  for (const auto& d : kDur) EXPECT_EQ(BcmBcsm::sGetInterval(d.mKind), d.mMs) << STR_B_bcsmTimer(d.mKind);
}

TEST_F(BcmBcsmRun, ExpiryWithoutAnEngineIsDropped) {
  // Type 7 has no entry in the engine table; type 2 has no engine here.
  for (int type : {7, 2}) {
    SCOPED_TRACE(type);
    TestCtx c = sNewCtx(static_cast<B_bcsmType>(type), 3, BCSM_PIC_O_Null);
    ASSERT_EQ(bcmBcsmSetTimer(&c, BCSM_TIMER_Terminated, nullptr), uTrue);
    bcmTestTick100(11);
    EXPECT_EQ(c.mHdr.mTimerId, 0u);
    EXPECT_TRUE(BcmTestPics::sCalls.empty());
  }
}

}  // namespace
