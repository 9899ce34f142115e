// The head of the policy messages the proxy sends: body lengths by id, the
// virtual-cluster source, the default destination and the kept relay
// channel, the request counter.
#include <gtest/gtest.h>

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
