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
#include "BcmUtil.h"
#include "CcNrcApp.h"
#include "Ipc.h"
#include "TorqCtx.h"
#include "TorqNrcIf.h"
#include "TorqRegPic.h"
#include "TorqTestStore.h"

namespace {

// What the PIC function saw of the information (valid during the run only).
struct Seen {
  // These values are copied from the event inside the action, since the event and its information
  // exist only during the run.
  BcmEvtId mEvtId;
  void* mCtx;
  xui32 mChosen;
  void* mMsg;
};
std::vector<Seen>& seen() {
  // A function-local static, so the action lambdas, which capture nothing, can reach it.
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
    // Every action records the event and then makes the basic transition, so a run goes on as it
    // would without the recorder.
    for (auto& a : BcmTestPics::sAct)
      a = [](BcsmEvent_* e) {
        seen().push_back({e->mEvtId, e->mCTXp, e->mEvtInfo != nullptr ? e->mEvtInfo->mChosen : 0u,
                          e->mEvtInfo != nullptr ? e->mEvtInfo->u.mNrc.mMsg : nullptr});
        BcmBcsm::mIsBasicTransition(e);
      };
    // All four engines load the recording table before the store is made.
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
  // Two transaction contexts, one made with uTrue and one with uFalse, are checked as separate
  // cases beside a call and a subscription.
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
    // Each answer gives exactly one run. Its event is rsTran, its information is chosen as Nrc,
    // and its message pointer is &mRs itself, not a copy.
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
  // This is the id of a freed registration transaction, used below as an answer to a context that
  // is gone.
  const BcmBcsmId gone = reg->mBcsm.mCtxId;
  torqFreeTrCtx(reg);
  BcmPSubsCTX_* subs = nullptr;
  ASSERT_EQ(torqAllocSubsCtx(kClust, 0, &subs), uTrue);
  const BcmBcsmId staleSubs = subs->mBcsm.mCtxId ^ (1ull << 32);  // same slot, another creation second
  // Each case gets no run and one line. Message ids other than CSCF_rsTran are refused with their
  // id in lowercase hex, whatever the call id. Id 0 and the options type, shown as 4, have their
  // own lines. The rest fail the lookup of their own context type.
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
         // The expected line carries the gone id in the same %lx form.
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

// The party addresses of a transaction's routing request: a REGISTER's From
// and To name the same AOR and give the same address, decoded once; a
// different From is decoded on its own; a URI that does not decode leaves
// its address empty and writes its line once per field, as before.
TEST_F(TorqNrc, RoutingRequestPartyAddresses) {
  BcmPTrCTX_* reg = nullptr;
  ASSERT_EQ(torqAllocTrCtx(kClust, 0, &reg, uTrue), uTrue);
  IpcMsg msg;
  // The global message buffer is pointed at a local one, so the request body can be read after the
  // call; it is restored at the end.
  IpcMsg* saved = g_IpcMsg;
  g_IpcMsg = &msg;
  // A zeroed address is the expected value for an absent or undecodable URI.
  const T_addrInfo none{};
  auto addrOf = [](const char* uri) {
    T_addrInfo a{};
    CscfURI text{};
    snprintf(text, sizeof(text), "%s", uri);
    EXPECT_EQ(bcmUtilUri2Addr(&text, &a), uTrue) << uri;
    return a;
  };
  const T_addrInfo alice = addrOf("sip:alice@ims.example.net");
  const T_addrInfo bob = addrOf("sip:+82212345@other.example.net;user=phone");
  ASSERT_STREQ(alice.mUserInfo, "alice");
  ASSERT_STREQ(alice.mDomain, "ims.example.net");
  struct Case {
    const char* mWhat;
    const char* mTo;
    const char* mFrom;
    const T_addrInfo& mToAddr;
    const T_addrInfo& mCgAddr;
    int mDecodeFails;
  } cases[] = {
      {"From and To the same AOR", "sip:alice@ims.example.net", "sip:alice@ims.example.net", alice, alice, 0},
      {"another From", "sip:alice@ims.example.net", "sip:+82212345@other.example.net;user=phone", alice, bob, 0},
      {"no To", "", "sip:alice@ims.example.net", none, alice, 0},
      {"no From", "sip:alice@ims.example.net", "", alice, none, 0},
      {"the same URI that does not decode", "<::>", "<::>", none, none, 2},
      {"a To that does not decode", "<::>", "sip:alice@ims.example.net", none, alice, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    snprintf(reg->mCalledURI, sizeof(reg->mCalledURI), "%s", c.mTo);
    snprintf(reg->mCallingURI, sizeof(reg->mCallingURI), "%s", c.mFrom);
    snprintf(reg->mReqURI, sizeof(reg->mReqURI), "%s", "sip:ims.example.net");
    // Filling the buffer with 0xA5 means that a field equal to the zeroed address was written as
    // zeros, not left over.
    memset(&msg, 0xA5, sizeof(msg));
    ApTestLog log(L_MIN);
    (void)torqNrcSndRqTran(reg, NrcReq_p_routing);  // no IPC here: only the body is looked at
    const CSCF_Tran_RQ* rq = reinterpret_cast<const CSCF_Tran_RQ*>(msg.mBody);
    EXPECT_EQ(memcmp(&rq->mToAddr, &c.mToAddr, sizeof(T_addrInfo)), 0) << rq->mToAddr.mUserInfo;
    EXPECT_EQ(memcmp(&rq->mCgAddr, &c.mCgAddr, sizeof(T_addrInfo)), 0) << rq->mCgAddr.mUserInfo;
    // The called address comes from the request URI, whose domain is fixed for every case.
    EXPECT_STREQ(rq->mCdAddr.mDomain, "ims.example.net");
    EXPECT_EQ(log.mCount("URI(<::>) Decode fail"), c.mDecodeFails) << log.mText();
  }
  g_IpcMsg = saved;
}

}  // namespace
