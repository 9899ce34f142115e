// Routing answers handed to the application's callback in-process: each
// reaches the machine of the context type its id names, with the answer as
// event information; answers nobody can take are dropped with one line.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ApTestLog.h"
#include "BcmEvt.h"
#include "BcmNrcMsg.h"
#include "BcmTestFrame.h"
#include "CcNrcApp.h"
#include "TorqCtx.h"
#include "TorqNrcIf.h"
#include "TorqTestStore.h"

namespace {

// What the PIC function saw of the information (valid during the run only).
struct Seen {
  BcmEvtId mEvtId;
  void* mCtx;
  xui32 mChosen;
  void* mMsg;
};
std::vector<Seen>& seen() {
  static std::vector<Seen> v;
  return v;
}

class TorqNrc : public TorqStoreTest {
 protected:
  void SetUp() override {
    bcmTestWorld();
    BcmTestFrame* f = bcmTestFrame();
    BcmTestPics::sReset();
    seen().clear();
    for (auto& a : BcmTestPics::sAct)
      a = [](BcsmEvent_* e) {
        seen().push_back({e->mEvtId, e->mCTXp, e->mEvtInfo != nullptr ? e->mEvtInfo->mChosen : 0u,
                          e->mEvtInfo != nullptr ? e->mEvtInfo->u.mNrc.mMsg : nullptr});
        BcmBcsm::mIsBasicTransition(e);
      };
    for (B_bcsmType t : {BCSM_TYPE_call, BCSM_TYPE_reg, BCSM_TYPE_subs, BCSM_TYPE_tr})
      ASSERT_EQ(f->mInitBcsm(t, BcmTestPics::sTable), uTrue);
    TorqStoreTest::SetUp();
    memset(&mRs, 0, sizeof(mRs));
  }
  void TearDown() override {
    TorqStoreTest::TearDown();
    bcmTestFrame();
  }
  CSCF_Tran_RS mRs;
};

TEST_F(TorqNrc, AnswerReachesTheMachineOfItsContextType) {
  BcmPCallCTX_* call = nullptr;
  BcmPTrCTX_* reg = nullptr;
  BcmPTrCTX_* tr = nullptr;
  BcmPSubsCTX_* subs = nullptr;
  ASSERT_EQ(torqAllocCallCtx(kClust, 0, &call), uTrue);
  ASSERT_EQ(torqAllocTrCtx(kClust, 0, &reg, uTrue), uTrue);
  ASSERT_EQ(torqAllocTrCtx(kClust, 0, &tr, uFalse), uTrue);
  ASSERT_EQ(torqAllocSubsCtx(kClust, 0, &subs), uTrue);
  struct Case {
    void* mCtx;
    BcmBcsmId mId;
  } cases[] = {{call, call->mBcsm.mCtxId}, {reg, reg->mBcsm.mCtxId}, {tr, tr->mBcsm.mCtxId},
               {subs, subs->mBcsm.mCtxId}};
  for (const Case& c : cases) {
    SCOPED_TRACE(STR_B_bcsmType(bcmUtilGetBcsmType(c.mId)));
    seen().clear();
    mRs.mCallID = c.mId;
    torqNrcRecvHdlr(CSCF_rsTran, &mRs);
    ASSERT_EQ(seen().size(), 1u);
    EXPECT_EQ(seen()[0].mEvtId, static_cast<BcmEvtId>(bcmNrcEvtId_rsTran));
    EXPECT_EQ(seen()[0].mCtx, c.mCtx);
    EXPECT_EQ(seen()[0].mChosen, static_cast<xui32>(bcmEvtInfo_Nrc_Chosen));
    EXPECT_EQ(seen()[0].mMsg, &mRs);
  }
  torqFreeTrCtx(reg);
  torqFreeTrCtx(tr);
}

TEST_F(TorqNrc, AnswersNobodyTakesAreDropped) {
  BcmPTrCTX_* reg = nullptr;
  ASSERT_EQ(torqAllocTrCtx(kClust, 0, &reg, uTrue), uTrue);
  const BcmBcsmId gone = reg->mBcsm.mCtxId;
  torqFreeTrCtx(reg);
  BcmPSubsCTX_* subs = nullptr;
  ASSERT_EQ(torqAllocSubsCtx(kClust, 0, &subs), uTrue);
  const BcmBcsmId staleSubs = subs->mBcsm.mCtxId ^ (1ull << 32);  // same slot, another creation second
  struct Case {
    const char* mWhat;
    xui32 mMsgId;
    BcmBcsmId mCallId;
    std::string mLine;
  } cases[] = {
      {"domain answer", 0x02950E2Fu, gone, "invalid NRC message(0x2950e2f)"},
      {"routing request", 0x01950E2E, gone, "invalid NRC message(0x1950e2e)"},
      {"id 0", CSCF_rsTran, 0, "invalid BCSM ID"},
      {"registration gone", CSCF_rsTran, gone, "trCtxId:0x" + [&] {
         char b[20];
         snprintf(b, sizeof(b), "%lx", static_cast<unsigned long>(gone));
         return std::string(b);
       }() + ") FAIL torqFindTrCtx"},
      {"stale subscription", CSCF_rsTran, staleSubs, ") FAIL torqFindSubsCtx"},
      {"call never made", CSCF_rsTran, bcmUtilMakeBcmBcsmIdAt(BCSM_TYPE_call, kClust, 0, 1, 5), ") FAIL torqFindCallCtx"},
      {"options context", CSCF_rsTran, bcmUtilMakeBcmBcsmIdAt(BCSM_TYPE_opt, kClust, 0, 1, 5), "invalid BCSM TYPE(4)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    ApTestLog log(L_MIN);
    mRs.mCallID = c.mCallId;
    torqNrcRecvHdlr(c.mMsgId, &mRs);
    EXPECT_TRUE(seen().empty());
    EXPECT_TRUE(log.mHas(c.mLine)) << log.mText();
  }
}

}  // namespace
