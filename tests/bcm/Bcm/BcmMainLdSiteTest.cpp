// The framework's link output as the distributor receives it: the frame's
// client connected to the fake distributor of the client's tests (plsm and
// hamgr of a site of its own), frames compared field by field.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BcmTestFrame.h"
#include "SipHarness.h"
#include "SldcTestUtil.h"

namespace {

using sldctest::Frame;

class BcmLdSite : public sldctest::SldcFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startInService(1));
    mF = bcmTestFrame();
    mF->mSldcEntity = mClient;
    mF->mSldcService = uTrue;
    mF->mNrcService = uTrue;
    mF->mInstID = 1;
    mF->mDSCP = 0xB8;
  }
  void TearDown() override {
    mF->mSldcEntity = nullptr;
    SldcFixture::TearDown();
  }
  // The frames of the type that arrived since the last call (waits for
  // `want` of them, then lets the rest come in).
  std::vector<Frame> mTake(xi32 type, size_t want = 0) {
    if (want > 0) run([&] { return mFake.frames(type).size() >= want; });
    settle(100);
    std::vector<Frame> got = mFake.frames(type);
    mFake.mFrames.clear();
    return got;
  }
  BcmTestFrame* mF = nullptr;
};

TEST_F(BcmLdSite, RelayedMessageAsTheDistributorSeesIt) {
  SipHarnessLinkIn in;
  in.mProt = sldTpProtTCP;
  in.mIPver = bkIPvModeV6;
  in.mSrcIp = "2001:db8::20";
  in.mSrcPort = 5070;
  in.mVC = 1;
  in.mIsSigComp = uTrue;
  SipTpInfo tp = sipHarnessLinkTpInfo(in);
  // The local side stays IPv4: the remote side decides the version.
  tp.mLocalAddr.mHost.mType = sipHostType_IPv4;
  snprintf(tp.mLocalAddr.mHost.mValue, sizeof(tp.mLocalAddr.mHost.mValue), "%s", "127.0.0.10");
  std::string text = "SIP/2.0 200 OK\r\nContent-Length: 0\r\n\r\n";
  mTake(sldMsgTypeOutSIPMsg);
  bcmSipTpRelayFn(nullptr, 0, tp, &text[0], static_cast<xui32>(text.size()));
  std::vector<Frame> out = mTake(sldMsgTypeOutSIPMsg);
  ASSERT_EQ(out.size(), 1u);
  const Frame& f = out[0];
  EXPECT_EQ(f.mLink, -1);  // TCP goes over the hub
  EXPECT_EQ(f.mHead.mLen, SLD_OUT_SIP_FIX + text.size());
  EXPECT_EQ(f.mHead.mUserIdx, 0u);
  EXPECT_EQ(f.mHead.mSrc.mVC, 1);
  EXPECT_EQ(f.mHead.mSrc.mInst, 1);
  ASSERT_EQ(f.mBody.size(), SLD_OUT_SIP_FIX + text.size());
  SldOutSIPMsg body;
  memset(&body, 0, sizeof(body));
  memcpy(&body, f.mBody.data(), f.mBody.size());
  EXPECT_EQ(sldRawInt(body.mProt), sldTpProtTCP);
  EXPECT_EQ(sldRawInt(body.mIPver), bkIPvModeV6);
  EXPECT_STREQ(body.mSrc.mIPAddr, "127.0.0.10");
  EXPECT_EQ(body.mSrc.mPort, 5060);
  EXPECT_STREQ(body.mDest.mIPAddr, "2001:db8::20");
  EXPECT_EQ(body.mDest.mPort, 5070);
  EXPECT_EQ(sldRawInt(body.mIsSigComp), 1);
  EXPECT_EQ(body.mDSCP, 0xB8);
  EXPECT_EQ(body.mSIPMsgLen, text.size());
  EXPECT_EQ(f.mBody.substr(SLD_OUT_SIP_FIX), text);

  // A large text travels whole (the link engine sends at most 65,535
  // bytes per frame, so a text of up to 65,395 bytes goes out).
  std::string big(60000, 'x');
  bcmSipTpRelayFn(nullptr, 0, tp, &big[0], static_cast<xui32>(big.size()));
  out = mTake(sldMsgTypeOutSIPMsg, 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].mHead.mLen, SLD_OUT_SIP_FIX + big.size());
  EXPECT_EQ(out[0].mBody.substr(SLD_OUT_SIP_FIX), big);
}

TEST_F(BcmLdSite, RoutingKeysTravelWithTheirWildcardFlagAndVdn) {
  SipRegAssocUriList list;
  memset(&list, 0, sizeof(list));
  list.mAssocUriCnt = 10;
  const char* uris[3] = {"sip:user1@example.net", "sip:!.*!@example.net", "sip:a%40b@example.net"};
  for (int i = 0; i < 10; ++i)
    snprintf(list.mAssocUriList[i], sizeof(list.mAssocUriList[i]), "%s", i < 3 ? uris[i] : "tel:+1555000");
  mTake(sldMsgTypeCtrlTbl);
  ASSERT_EQ(mF->mCtrlLDtbl(sldCtrlTypeInsert, 1, &list, "vdn.example.net"), uTrue);
  std::vector<Frame> out = mTake(sldMsgTypeCtrlTbl);
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0].mBody.size(), SLD_CTRL_TBL_FIX + 10 * SLD_TBL_KEY_INFO_LEN);
  EXPECT_EQ(out[0].mHead.mSrc.mVC, 1);
  SldCtrlTbl tbl;
  memset(&tbl, 0, sizeof(tbl));
  memcpy(&tbl, out[0].mBody.data(), out[0].mBody.size());
  EXPECT_EQ(sldRawInt(tbl.mCtrlType), sldCtrlTypeInsert);
  EXPECT_EQ(tbl.mSIPFS.mVC, 1);
  EXPECT_EQ(tbl.mSIPFS.mInst, 1);
  EXPECT_EQ(tbl.mKeyNum, 10u);
  EXPECT_STREQ(tbl.mKeyInfo[0].mKey, "sip:user1@example.net");
  EXPECT_EQ(sldRawInt(tbl.mKeyInfo[0].mIsWCard), 0);
  EXPECT_STREQ(tbl.mKeyInfo[0].mVDN, "");
  EXPECT_EQ(sldRawInt(tbl.mKeyInfo[1].mIsWCard), 1);
  EXPECT_STREQ(tbl.mKeyInfo[1].mVDN, "vdn.example.net");
  EXPECT_STREQ(tbl.mKeyInfo[2].mKey, "sip:a%40b@example.net");

  // Removal of one wildcard key given no VDN, and of an empty list.
  list.mAssocUriCnt = 1;
  snprintf(list.mAssocUriList[0], sizeof(list.mAssocUriList[0]), "%s", uris[1]);
  ASSERT_EQ(mF->mCtrlLDtbl(sldCtrlTypeDelete, 1, &list, nullptr), uTrue);
  list.mAssocUriCnt = 0;
  ASSERT_EQ(mF->mCtrlLDtbl(sldCtrlTypeDelete, 1, &list, nullptr), uTrue);
  out = mTake(sldMsgTypeCtrlTbl);
  ASSERT_EQ(out.size(), 2u);
  memset(&tbl, 0, sizeof(tbl));
  memcpy(&tbl, out[0].mBody.data(), out[0].mBody.size());
  EXPECT_EQ(sldRawInt(tbl.mCtrlType), sldCtrlTypeDelete);
  EXPECT_EQ(sldRawInt(tbl.mKeyInfo[0].mIsWCard), 1);
  EXPECT_STREQ(tbl.mKeyInfo[0].mVDN, "");
  EXPECT_EQ(out[1].mBody.size(), SLD_CTRL_TBL_FIX);
}

}  // namespace
