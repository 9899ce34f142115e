// The body of the call's authorization request against byte images written
// by offset here (independent of the process's records).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ApTestLog.h"
#include "BcmEvt.h"
#include "TorqQmIf.h"

namespace {

// A body image written field by field at the offsets of the interface.
struct Image {
  std::vector<unsigned char> b;
  explicit Image(size_t n) : b(n, 0) {}
  void u32(size_t off, xui32 v) { memcpy(&b[off], &v, 4); }
  void u64(size_t off, xui64 v) { memcpy(&b[off], &v, 8); }
  void text(size_t off, size_t width, const std::string& t) {
    memcpy(&b[off], t.data(), std::min(t.size(), width - 1));
  }
};

struct CallFixture {
  std::unique_ptr<BcmPCallCTX_> c{new BcmPCallCTX_()};
  std::unique_ptr<CSCF_rqSbiAuthStruct> body{new CSCF_rqSbiAuthStruct()};
  CallFixture() {
    memset(c.get(), 0, sizeof(*c));
    c->mBcsm.mCtxId = bcmUtilMakeBcmBcsmIdAt(BCSM_TYPE_call, 3, 1, 9, 1700000000);
    c->mBcsm.mBcsmDir = BCSM_DIR_terminate;
    snprintf(c->mLocalSdp, sizeof(c->mLocalSdp), "%s", "v=0 local");
    snprintf(c->mRemoteSdp, sizeof(c->mRemoteSdp), "%s", "v=0 remote");
    snprintf(c->mICID, sizeof(c->mICID), "%s", "icid-1");
    snprintf(c->mAssertedUser, sizeof(c->mAssertedUser), "%s", "sip:a@ims.example.com");
  }
  bool same(const Image& img) const {
    return memcmp(body.get(), img.b.data(), img.b.size()) == 0;
  }
  std::string diff(const Image& img) const {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(body.get());
    for (size_t i = 0; i < img.b.size(); ++i)
      if (p[i] != img.b[i]) return "first difference at " + std::to_string(i);
    return "";
  }
};

TEST(TorqQmAuth, FlowPortVariantWithEveryOptionalText) {
  CallFixture f;
  BcmPCallCTX_* c = f.c.get();
  snprintf(c->mRxSessId, sizeof(c->mRxSessId), "%s", "sess-1");
  snprintf(c->mIndAscUri, sizeof(c->mIndAscUri), "%s", "http://qm/notify/1");
  snprintf(c->mReqURI, sizeof(c->mReqURI), "%s", "urn:service:sos");
  snprintf(c->mPCalledPartyID, sizeof(c->mPCalledPartyID), "%s", "sip:b@ims.example.com");
  const std::string longSvc(100, 'S');
  snprintf(c->mPPreferredSVC, sizeof(c->mPPreferredSVC), "%s", longSvc.c_str());
  snprintf(c->mResoursePriority, sizeof(c->mResoursePriority), "%s", "wps.1");
  const std::string longAni(100, 'N');
  snprintf(c->mPAccessNetworkInfo, sizeof(c->mPAccessNetworkInfo), "%s", longAni.c_str());
  snprintf(c->mPPreferredId, sizeof(c->mPPreferredId), "%s", "sip:ppi@x");
  snprintf(c->mCallerPAssertId, sizeof(c->mCallerPAssertId), "%s", "sip:caller@x");
  snprintf(c->mCalleePAssertId, sizeof(c->mCalleePAssertId), "%s", "sip:callee@x");
  c->mFlags.mIsTrc = 1;
  c->mTrcJobs = AS_TRC_CALL_ID{5, 0x01020304u, 1700000001ull};
  c->mFlags.mFlowHeader = 1;
  c->mFlags.mlsFlowInfoLocal = 1;
  c->mFlags.mlsFlowInfoLocalAudio = 1;
  c->mFlags.mlsFlowInfoRemoteVideo = 1;
  c->mLoLocalAudioPort = 4000;
  c->mLoRmtAudioPort = 5000;
  c->mLoLocalVideoPort = 4002;
  c->mLoRmtVideoPort = 5002;
  c->mLoLocalAppPort = 4004;
  c->mLoRmtAppPort = 5004;
  ASSERT_EQ(torqQmFillRqSbiAuth(f.body.get(), c, "10.0.0.1", "10.9.9.9", 1, uTrue, uTrue), uTrue);

  Image img(14536);
  img.u64(0, c->mBcsm.mCtxId);
  img.u32(8, 1);        // terminating
  img.u32(12, 2);       // IPv4
  img.text(16, 64, "10.0.0.1");
  img.u32(80, 4000);
  img.u32(84, 4002);
  img.u32(88, 4004);
  img.text(92, 4096, "v=0 local");
  img.text(4188, 64, "10.9.9.9");
  img.u32(4252, 5000);
  img.u32(4256, 5002);
  img.u32(4260, 5004);
  img.text(4264, 4096, "v=0 remote");
  img.u32(12456, 0);    // no system information: no RTCP
  img.text(12460, 64, "icid-1");
  img.u32(12524, 2);    // SIP URI
  img.text(12528, 64, "sip:b@ims.example.com");
  img.u32(12592, 0);
  // session, P-Preferred-Service, Resource-Priority, notification URI,
  // local flow + audio, remote video, 19, 20, 28; no request type, no URN.
  img.u32(12596, (1u << 0) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 6) | (1u << 11) | (1u << 19) |
                     (1u << 20) | (1u << 28));
  img.text(12600, 128, "sess-1");
  img.text(12792, 64, longSvc);
  img.text(12856, 64, "wps.1");
  img.text(12920, 256, "http://qm/notify/1");
  img.text(13176, 64, "sip:ppi@x");
  img.text(13240, 64, "sip:caller@x");
  img.text(13304, 64, "sip:callee@x");
  img.text(13368, 128, "urn:service:sos");
  img.u32(13496, 1);
  img.u32(13504, 5);
  img.u32(13508, 0x01020304u);
  img.u64(13512, 1700000001ull);
  img.text(13524, 64, longAni);
  img.u32(13716, 2);    // INVITE
  img.u32(13800, 0);    // final
  img.u32(14136, 0);    // USER_LOCATION
  EXPECT_TRUE(f.same(img)) << f.diff(img);
  // Cut to 63 characters, the next field untouched.
  EXPECT_EQ(std::string(f.body->mPPreferService), longSvc.substr(0, 63));
  EXPECT_STREQ(f.body->mResourcePriority, "wps.1");
  EXPECT_EQ(std::string(f.body->mAccessNetwork), longAni.substr(0, 63));
  EXPECT_EQ(f.body->mPKtFlowInfo[0], '\0');
}

TEST(TorqQmAuth, PlainVariantRequestTypeUrnAndPreconditions) {
  CallFixture f;
  BcmPCallCTX_* c = f.c.get();
  c->mBcsm.mBcsmDir = BCSM_DIR_originate;
  snprintf(c->mReqURI, sizeof(c->mReqURI), "%s", "urn:service:sos");
  c->mFlags.mIsPrecondition = 1;
  c->mFlags.mReqPrecondition = 1;
  snprintf(c->mAnswerSdp, sizeof(c->mAnswerSdp), "%s", "v=0 answer");
  c->mFlags.mFlowHeader = 1;  // ignored by this variant
  c->mLoLocalAudioPort = 4000;
  ASSERT_EQ(torqQmFillRqSbiAuth(f.body.get(), c, "", nullptr, 0, uFalse, uFalse), uTrue);

  Image img(14536);
  img.u64(0, c->mBcsm.mCtxId);
  img.text(92, 4096, "v=0 local");
  img.text(4264, 4096, "v=0 remote");
  img.text(8360, 4096, "v=0 answer");
  img.text(12460, 64, "icid-1");
  img.u32(12524, 2);
  img.text(12528, 64, "sip:a@ims.example.com");
  img.u32(12592, 1);
  img.u32(12596, (1u << 1) | (1u << 19) | (1u << 20) | (1u << 27));
  img.text(12728, 64, "urn:service:sos");
  img.u32(13716, 2);
  img.u32(13800, 1);    // preliminary
  img.u32(14132, 0);    // initial request
  EXPECT_TRUE(f.same(img)) << f.diff(img);

  // With a policy session: an update.
  snprintf(c->mRxSessId, sizeof(c->mRxSessId), "%s", "sess-2");
  ASSERT_EQ(torqQmFillRqSbiAuth(f.body.get(), c, "", nullptr, 0, uFalse, uFalse), uTrue);
  EXPECT_EQ(f.body->mRxRequestType, RRT_UPDATE_REQUEST);
  EXPECT_EQ(f.body->bit_mask & 1u, 1u);
}

TEST(TorqQmAuth, SubscriptionIdAndRequiredInputs) {
  {
    CallFixture f;
    snprintf(f.c->mSubsId, sizeof(f.c->mSubsId), "%s", "imsi-1");
    ASSERT_EQ(torqQmFillRqSbiAuth(f.body.get(), f.c.get(), "", "", 0, uTrue, uFalse), uTrue);
    EXPECT_EQ(f.body->mSubsciriptionIdType, SIT_END_USER_PRIVATE);
    EXPECT_STREQ(f.body->mSubscriptionID, "imsi-1");
  }
  struct Case {
    const char* line;
    std::function<void(BcmPCallCTX_*)> spoil;
    Boolean isTerm;
  } cases[] = {
      {"no Local SDP", [](BcmPCallCTX_* c) { c->mLocalSdp[0] = '\0'; }, uFalse},
      {"no Remote SDP", [](BcmPCallCTX_* c) { c->mRemoteSdp[0] = '\0'; }, uFalse},
      {"no ICID", [](BcmPCallCTX_* c) { c->mICID[0] = '\0'; }, uFalse},
      {"no subscription ID", [](BcmPCallCTX_* c) { c->mAssertedUser[0] = '\0'; }, uFalse},
      {"no subscription ID", [](BcmPCallCTX_*) {}, uTrue},
      {"no Answer SDP",
       [](BcmPCallCTX_* c) {
         c->mFlags.mIsPrecondition = 1;
         c->mFlags.mReqPrecondition = 1;
       },
       uFalse},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    CallFixture f;
    k.spoil(f.c.get());
    ApTestLog log(L_MIN);
    EXPECT_EQ(torqQmFillRqSbiAuth(f.body.get(), f.c.get(), "", "", 0, k.isTerm, uTrue), uFalse);
    EXPECT_TRUE(log.mHas(k.line)) << log.mText();
  }
}

}  // namespace
