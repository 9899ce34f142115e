// The head of the policy messages the proxy sends: body lengths by id, the
// virtual-cluster source, the default destination and the kept relay
// channel, the request counter.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "ApTestLog.h"
#include "BcmEvt.h"
#include "BcmTestFrame.h"
#include "TorqMain.h"
#include "TorqQmIf.h"

namespace {

TEST(TorqQmHead, BodyLengthsById) {
  struct {
    IpcMsgID id;
    xui32 len;
  } rows[] = {{CSCF_rqRxAuth, 14536},       {CSCF_rqRxSessionTermination, 432}, {CSCF_rqSbiSessionTermination, 416},
              {CSCF_rsRxAbortSession, 232}, {CSCF_rsRxReleaseSession, 232},     {CSCF_rsRxGetSessionInfo, 8576}};
  for (auto& r : rows) EXPECT_EQ(torqQmBodyLen(r.id), r.len) << std::hex << r.id;
  ApTestLog log(L_MIN);
  EXPECT_EQ(torqQmBodyLen(CSCF_rsHttpNotifyEvent), 0u);
  EXPECT_EQ(torqQmBodyLen(CSCF_rsHttpNotifyTerminate), 0u);
  EXPECT_TRUE(log.mHas("unknown QM MEESAGE(2950f5e)")) << log.mText();
  EXPECT_TRUE(log.mHas("unknown QM MEESAGE(2950f5f)"));
}

TEST(TorqQmHead, SourceDestinationAndRelay) {
  BcmTestFrame* f = bcmTestFrame();
  f->mInstID = 2;
  f->mBlkID = 7;
  g_TorqMain.mQMIM = 40;
  const BcmBcsmId call = bcmUtilMakeBcmBcsmIdAt(BCSM_TYPE_call, 3, 2, 11, 1700000000);
  ASSERT_EQ(bcmUtilGetClustId(call), 3);

  IpcAddrID kept;
  kept.value = 0;
  IpcMsgHead h;
  memset(&h, 0xAB, sizeof(h));
  torqQmFillHead(&h, CSCF_rqRxAuth, call, &kept, 41);
  EXPECT_EQ(h.mMsgID, CSCF_rqRxAuth);
  EXPECT_EQ(h.mSrcID.value, 0x2F030702u);
  // Any instance (255) of the policy block in the call's cluster, kept.
  EXPECT_EQ(h.mDestID.value, 0x2F0328FFu);
  EXPECT_EQ(kept.value, 0x2F0328FFu);
  EXPECT_EQ(h.mSeqNum, 41u);
  EXPECT_EQ(h.mUserParm, 0u);
  EXPECT_EQ(h.mBodyLen, 14536u);

  // The relay that carried it is kept for the context's next messages.
  torqQmKeepRelay(&kept, 3);
  EXPECT_EQ(kept.value, 0x230328FFu);
  torqQmFillHead(&h, CSCF_rsRxAbortSession, call, &kept, 7);
  EXPECT_EQ(h.mDestID.value, 0x230328FFu);
  EXPECT_EQ(h.mBodyLen, 232u);
  torqQmKeepRelay(&kept, -1);
  EXPECT_EQ(kept.value, 0x230328FFu);

  // An answer instance learned earlier is used as it is.
  kept.value = 0x2F032801u;
  torqQmFillHead(&h, CSCF_rqSbiSessionTermination, call, &kept, 8);
  EXPECT_EQ(h.mDestID.value, 0x2F032801u);
  g_TorqMain.mQMIM = 0;
}

TEST(TorqQmHead, RequestNumbersFollowOneCounter) {
  const xui32 a = torqQmNextSeq();
  const xui32 b = torqQmNextSeq();
  EXPECT_EQ(b, a + 1);
}

}  // namespace

namespace {

// Charging ids from a peer's answer: counts above the 16-entry arrays are
// cut, never followed past the arrays; zero counts keep what was there.
TEST(TorqQmAnswer, ChargingIdsCopiedWithinTheArrays) {
  std::unique_ptr<CSCF_rsSbiAuthStruct> rs(new CSCF_rsSbiAuthStruct());
  memset(rs.get(), 0, sizeof(*rs));
  for (xui32 i = 0; i < CSCF_ANCID_MAX; ++i) {
    memset(rs->mANCID[i].mAccessNetworkChargingIDValue, 'v', 128);  // no terminator
    rs->mANCID[i].mFlowsNum = 17;
    for (xui32 f = 0; f < CSCF_FLOWS_MAX; ++f) {
      rs->mANCID[i].mFlows[f].mMediaComponentNumber = f + 1;
      rs->mANCID[i].mFlows[f].mFlowNumberNum = 17;
      for (xui32 k = 0; k < CSCF_FLOW_NUMBER_MAX; ++k) rs->mANCID[i].mFlows[f].mFlowNumber[k] = 100 + k;
    }
  }
  // What follows the list in the answer must not be taken for an entry.
  memset(rs->mANCAddr, 'A', sizeof(rs->mANCAddr));
  std::unique_ptr<BcmPCallCTX_> call(new BcmPCallCTX_());
  memset(call.get(), 0, sizeof(*call));
  memset(call->mANCAddr, 'k', sizeof(call->mANCAddr) - 1);
  ApTestLog log(L_MIN);
  call->mANCIDNum = torqCpyANCID(call->mANCID, rs->mANCID, 17);
  EXPECT_EQ(call->mANCIDNum, 16u);
  EXPECT_TRUE(log.mHas("ANCID count(17) over 16")) << log.mText();
  EXPECT_TRUE(log.mHas("mFlowsNum(17) over 16"));
  EXPECT_TRUE(log.mHas("mFlowNumberNum(17) over 16"));
  const CscfAccessNetworkChargingID& last = call->mANCID[15];
  EXPECT_EQ(std::string(last.mAccessNetworkChargingIDValue), std::string(127, 'v'));
  EXPECT_EQ(last.mFlowsNum, 16u);
  EXPECT_EQ(last.mFlows[15].mMediaComponentNumber, 16u);
  EXPECT_EQ(last.mFlows[15].mFlowNumberNum, 16u);
  EXPECT_EQ(last.mFlows[15].mFlowNumber[15], 115u);
  EXPECT_EQ(call->mANCAddr[0], 'k');

  // Zero counts leave the destination's flows as they were.
  rs->mANCID[0].mFlowsNum = 0;
  call->mANCID[0].mFlows[0].mMediaComponentNumber = 77;
  EXPECT_EQ(torqCpyANCID(call->mANCID, rs->mANCID, 1), 1u);
  EXPECT_EQ(call->mANCID[0].mFlowsNum, 16u);
  EXPECT_EQ(call->mANCID[0].mFlows[0].mMediaComponentNumber, 77u);
  EXPECT_EQ(torqCpyANCID(nullptr, rs->mANCID, 1), 0u);
  EXPECT_EQ(torqCpyANCID(call->mANCID, nullptr, 1), 0u);
}

TEST(TorqQmAnswer, AuthorizationAnswerAppliedToCallAndBinding) {
  struct Case {
    const char* name;
    Boolean final;
    xui32 result;
    Boolean isPCF;
    xui32 authed;
  } cases[] = {
      {"final 2001", uTrue, 2001, uFalse, 1},
      {"preliminary 2001", uFalse, 2001, uFalse, 0},
      {"final 5003", uTrue, 5003, uFalse, 0},
      {"PCF final 5003", uTrue, 5003, uTrue, 1},
      {"PCF final 1", uTrue, 1, uTrue, 0},
  };
  std::unique_ptr<CSCF_rsSbiAuthStruct> rs(new CSCF_rsSbiAuthStruct());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    memset(rs.get(), 0, sizeof(*rs));
    memset(rs->mSessionId, 's', sizeof(rs->mSessionId));  // no terminator from the peer
    snprintf(rs->mDestRealm, sizeof(rs->mDestRealm), "%s", "pcrf.example.com");
    rs->mIsFinal = c.final;
    rs->mResultCode = static_cast<CscfRxResultCode>(c.result);
    std::unique_ptr<BcmPCallCTX_> call(new BcmPCallCTX_());
    memset(call.get(), 0, sizeof(*call));
    snprintf(call->mDestHost, sizeof(call->mDestHost), "%s", "kept");
    EXPECT_EQ(torqQmProcRsSbiAuth(call.get(), rs.get(), c.isPCF), uTrue);
    EXPECT_EQ(call->mFlags.mQmAuthed, c.authed);
    EXPECT_EQ(std::string(call->mRxSessId), std::string(127, 's'));
    EXPECT_STREQ(call->mDestRealm, "pcrf.example.com");
    EXPECT_STREQ(call->mDestHost, "kept");

    std::unique_ptr<BcmPBindCTX_> bind(new BcmPBindCTX_());
    memset(bind.get(), 0, sizeof(*bind));
    EXPECT_EQ(torqQmRegRsSbiAuth(bind.get(), rs.get(), c.isPCF), uTrue);
    EXPECT_EQ(bind->mFlags.mQmAuthed, c.authed);
    EXPECT_STREQ(bind->mDestRealm, "pcrf.example.com");
  }
  // Never cleared by a later failure.
  std::unique_ptr<BcmPCallCTX_> call(new BcmPCallCTX_());
  memset(call.get(), 0, sizeof(*call));
  call->mFlags.mQmAuthed = 1;
  rs->mResultCode = cscfRxRC_DRX_DIAMETER_UNKNOWN_SESSION_ID;
  EXPECT_EQ(torqQmProcRsSbiAuth(call.get(), rs.get(), uFalse), uTrue);
  EXPECT_EQ(call->mFlags.mQmAuthed, 1u);
  EXPECT_EQ(torqQmProcRsSbiAuth(call.get(), nullptr, uFalse), uFalse);
  EXPECT_EQ(torqQmRegRsSbiAuth(nullptr, rs.get(), uFalse), uFalse);
}

}  // namespace
