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
  // Zero-filled bytes sized like the body, so any byte the fill function leaves unwritten must
  // also be zero for the comparison to pass.
  std::vector<unsigned char> b;
  explicit Image(size_t n) : b(n, 0) {}
  // memcpy stores the value in the host's byte order, which is how the struct itself holds it;
  // there is no bounds check, so off + 4 must stay within the image.
  void u32(size_t off, xui32 v) { memcpy(&b[off], &v, 4); }
  void u64(size_t off, xui64 v) { memcpy(&b[off], &v, 8); }
  // Copies at most width - 1 characters, so the field's last byte stays zero; a 100-character
  // string into a 64-wide field leaves 63 characters and a terminator.
  void text(size_t off, size_t width, const std::string& t) {
    memcpy(&b[off], t.data(), std::min(t.size(), width - 1));
  }
};

// Both the call context and the 14536-byte body live on the heap; the constructor sets the inputs
// the authorization fill cannot do without (local and remote SDP, ICID, asserted user), which the
// required-inputs test removes one at a time.
struct CallFixture {
  std::unique_ptr<BcmPCallCTX_> c{new BcmPCallCTX_()};
  std::unique_ptr<CSCF_rqSbiAuthStruct> body{new CSCF_rqSbiAuthStruct()};
  CallFixture() {
    // Clears the whole context so every flag, port and text not set below reads as zero or empty.
    memset(c.get(), 0, sizeof(*c));
    // Tests copy this id back from the context into offset 0 of their images rather than spelling
    // out its value.
    c->mBcsm.mCtxId = bcmUtilMakeBcmBcsmIdAt(BCSM_TYPE_call, 3, 1, 9, 1700000000);
    // Terminating direction shows up as 1 at offset 8; the originating test leaves that word zero.
    c->mBcsm.mBcsmDir = BCSM_DIR_terminate;
    snprintf(c->mLocalSdp, sizeof(c->mLocalSdp), "%s", "v=0 local");
    snprintf(c->mRemoteSdp, sizeof(c->mRemoteSdp), "%s", "v=0 remote");
    snprintf(c->mICID, sizeof(c->mICID), "%s", "icid-1");
    snprintf(c->mAssertedUser, sizeof(c->mAssertedUser), "%s", "sip:a@ims.example.com");
  }
  // Raw byte comparison over the image's length, padding included.
  bool same(const Image& img) const {
    return memcmp(body.get(), img.b.data(), img.b.size()) == 0;
  }
  // Offset of the first mismatching byte, used only as the failure message; empty when the bytes
  // agree.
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
  // Longer than the 64-byte body fields, to check the cut to 63 characters.
  const std::string longSvc(100, 'S');
  snprintf(c->mPPreferredSVC, sizeof(c->mPPreferredSVC), "%s", longSvc.c_str());
  snprintf(c->mResoursePriority, sizeof(c->mResoursePriority), "%s", "wps.1");
  const std::string longAni(100, 'N');
  snprintf(c->mPAccessNetworkInfo, sizeof(c->mPAccessNetworkInfo), "%s", longAni.c_str());
  snprintf(c->mPPreferredId, sizeof(c->mPPreferredId), "%s", "sip:ppi@x");
  snprintf(c->mCallerPAssertId, sizeof(c->mCallerPAssertId), "%s", "sip:caller@x");
  snprintf(c->mCalleePAssertId, sizeof(c->mCalleePAssertId), "%s", "sip:callee@x");
  c->mFlags.mIsTrc = 1;
  // With mIsTrc set, the trace triple lands at 13504, 13508 and 13512, and 13496 becomes 1.
  c->mTrcJobs = AS_TRC_CALL_ID{5, 0x01020304u, 1700000001ull};
  c->mFlags.mFlowHeader = 1;
  c->mFlags.mlsFlowInfoLocal = 1;
  c->mFlags.mlsFlowInfoLocalAudio = 1;
  c->mFlags.mlsFlowInfoRemoteVideo = 1;
  // All six ports are written in this variant, local ones at 80/84/88 and remote ones at
  // 4252/4256/4260.
  c->mLoLocalAudioPort = 4000;
  c->mLoRmtAudioPort = 5000;
  c->mLoLocalVideoPort = 4002;
  c->mLoRmtVideoPort = 5002;
  c->mLoLocalAppPort = 4004;
  c->mLoRmtAppPort = 5004;
  ASSERT_EQ(torqQmFillRqSbiAuth(f.body.get(), c, "10.0.0.1", "10.9.9.9", 1, uTrue, uTrue), uTrue);

  // 14536 is also the body length torqQmBodyLen gives for CSCF_rqRxAuth, so the image covers the
  // whole body.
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
  // The packet-flow text stays empty even with every flow flag set.
  EXPECT_EQ(f.body->mPKtFlowInfo[0], '\0');
}

// Originating call with preconditions: the answer SDP becomes required and lands at 8360, and
// offset 13800 reads 1.
TEST(TorqQmAuth, PlainVariantRequestTypeUrnAndPreconditions) {
  CallFixture f;
  BcmPCallCTX_* c = f.c.get();
  c->mBcsm.mBcsmDir = BCSM_DIR_originate;
  snprintf(c->mReqURI, sizeof(c->mReqURI), "%s", "urn:service:sos");
  c->mFlags.mIsPrecondition = 1;
  c->mFlags.mReqPrecondition = 1;
  snprintf(c->mAnswerSdp, sizeof(c->mAnswerSdp), "%s", "v=0 answer");
  c->mFlags.mFlowHeader = 1;  // ignored by this variant
  // This port does not appear in the image: with the last argument uFalse no port is written.
  c->mLoLocalAudioPort = 4000;
  // An empty local address and a null remote one leave both address fields and offset 12 zero.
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
  // For this originating call the request URI lands at 12728 (64 wide), not at 13368 as in the
  // terminating test.
  img.text(12728, 64, "urn:service:sos");
  img.u32(13716, 2);
  img.u32(13800, 1);    // preliminary
  // Without a policy session id the request type is 0.
  img.u32(14132, 0);    // initial request
  EXPECT_TRUE(f.same(img)) << f.diff(img);

  // With a policy session: an update.
  snprintf(c->mRxSessId, sizeof(c->mRxSessId), "%s", "sess-2");
  // The same body is filled again without clearing; once mRxSessId is set, the request type
  // becomes an update and bit 0 of bit_mask is raised, as it was in the terminating test, which
  // also had a session id.
  ASSERT_EQ(torqQmFillRqSbiAuth(f.body.get(), c, "", nullptr, 0, uFalse, uFalse), uTrue);
  EXPECT_EQ(f.body->mRxRequestType, RRT_UPDATE_REQUEST);
  EXPECT_EQ(f.body->bit_mask & 1u, 1u);
}

TEST(TorqQmAuth, SubscriptionIdAndRequiredInputs) {
  {
    CallFixture f;
    // A subscription id in the context sets the private-user type and is copied as the ID text.
    snprintf(f.c->mSubsId, sizeof(f.c->mSubsId), "%s", "imsi-1");
    ASSERT_EQ(torqQmFillRqSbiAuth(f.body.get(), f.c.get(), "", "", 0, uTrue, uFalse), uTrue);
    EXPECT_EQ(f.body->mSubsciriptionIdType, SIT_END_USER_PRIVATE);
    EXPECT_STREQ(f.body->mSubscriptionID, "imsi-1");
  }
  struct Case {
    // Each row is the log line expected, a change that removes one input from a fresh fixture, and
    // the value passed as the sixth argument.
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
         // Preconditions make the answer SDP mandatory, and the fixture has none.
         c->mFlags.mIsPrecondition = 1;
         c->mFlags.mReqPrecondition = 1;
       },
       uFalse},
  };
  // A new fixture per row keeps the changes from piling up; logging at L_MIN captures the failure
  // line.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    CallFixture f;
    k.spoil(f.c.get());
    ApTestLog log(L_MIN);
    // "no subscription ID" comes both from an originating call without an asserted user and from a
    // terminating call without a P-Called-Party-ID.
    EXPECT_EQ(torqQmFillRqSbiAuth(f.body.get(), f.c.get(), "", "", 0, k.isTerm, uTrue), uFalse);
    EXPECT_TRUE(log.mHas(k.line)) << log.mText();
  }
}

}  // namespace

namespace {

template <class Body>
bool sameImage(const Body& b, const Image& img, std::string* where) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(&b);
  // Checks the image length against sizeof(Body) first, so a wrong-sized image fails as "size"
  // instead of being read past its end.
  if (img.b.size() != sizeof(Body)) {
    *where = "size";
    return false;
  }
  for (size_t i = 0; i < img.b.size(); ++i) {
    if (p[i] != img.b[i]) {
      *where = "first difference at " + std::to_string(i);
      return false;
    }
  }
  return true;
}

TEST(TorqQmTerm, TerminationRequestImages) {
  CallFixture f;
  BcmPCallCTX_* c = f.c.get();
  snprintf(c->mRxSessId, sizeof(c->mRxSessId), "%s", "sess-9");
  snprintf(c->mDestRealm, sizeof(c->mDestRealm), "%s", "pcrf.example.com");
  snprintf(c->mDestHost, sizeof(c->mDestHost), "%s", "pcrf1.example.com");
  snprintf(c->mIndAscUri, sizeof(c->mIndAscUri), "%s", "http://qm/n/9");
  c->mFlags.mIsTrc = 1;
  c->mTrcJobs = AS_TRC_CALL_ID{7, 0x0A0B0C0Du, 99ull};
  std::string where;

  // Call, Rx: asserted user, realm/host, logout, class, RA_ALL.
  std::unique_ptr<CSCF_rqRxSessionTerminationStruct> rx(new CSCF_rqRxSessionTerminationStruct());
  // 432 bytes, the length listed for CSCF_rqRxSessionTermination; the asserted user lands at 264
  // and the trace triple at 400.
  torqQmFillRqSessTerm(rx.get(), c);
  Image a(432);
  a.u64(0, c->mBcsm.mCtxId);
  a.text(8, 128, "sess-9");
  a.text(136, 64, "pcrf.example.com");
  a.text(200, 64, "pcrf1.example.com");
  a.text(264, 64, "sip:a@ims.example.com");
  a.u32(328, 1);
  a.u32(332, 0x5);
  a.text(336, 64, "session is terminated");
  a.u32(400, 7);
  a.u32(404, 0x0A0B0C0Du);
  a.u64(408, 99);
  a.u32(424, 2);
  EXPECT_TRUE(sameImage(*rx, a, &where)) << where;

  // Call, service-based.
  std::unique_ptr<CSCF_rqSbiSessionTerminationType> sbi(new CSCF_rqSbiSessionTerminationType());
  // The service-based request has no realm, host or user fields; the notification URI sits at 160.
  torqQmFillRqSbiSessTerm(sbi.get(), c);
  Image s(416);
  s.u64(0, c->mBcsm.mCtxId);
  s.text(8, 128, "sess-9");
  s.u32(136, 1);
  s.u32(144, 7);
  s.u32(148, 0x0A0B0C0Du);
  s.u64(152, 99);
  s.text(160, 256, "http://qm/n/9");
  EXPECT_TRUE(sameImage(*sbi, s, &where)) << where;

  // Binding de-registers (the transaction's trace), and after an abort.
  std::unique_ptr<BcmPBindCTX_> b(new BcmPBindCTX_());
  memset(b.get(), 0, sizeof(*b));
  b->mBindId = bcmUtilMakeBcmBcsmIdAt(BCSM_TYPE_reg, 3, 1, 4, 1700000000);
  snprintf(b->mAor, sizeof(b->mAor), "%s", "sip:u@ims.example.com");
  snprintf(b->mRxSessId, sizeof(b->mRxSessId), "%s", "reg-sess");
  snprintf(b->mDestRealm, sizeof(b->mDestRealm), "%s", "pcrf.example.com");
  b->mFlags.mIsTrc = 1;
  b->mTrcJobs = AS_TRC_CALL_ID{1, 2, 3};
  std::unique_ptr<BcmPTrCTX_> tr(new BcmPTrCTX_());
  // The request is keyed by the binding: offset 0 holds mBindId.
  tr->mUserBindId = b->mBindId;
  // Although the binding has mIsTrc set, 400 to 412 stay zero in the image below, so the binding's
  // own trace jobs are not written here.
  torqQmFillRqSessTermReg(rx.get(), b.get(), tr.get());
  Image r(432);
  r.u64(0, b->mBindId);
  r.text(8, 128, "reg-sess");
  r.text(136, 64, "pcrf.example.com");
  // The binding has no destination host, so 200 stays zero; its AOR takes the place the call's
  // asserted user had.
  r.text(264, 64, "sip:u@ims.example.com");
  r.u32(328, 1);
  r.u32(332, 0x1);
  r.text(336, 64, "session is terminated");
  r.u32(416, 1);
  EXPECT_TRUE(sameImage(*rx, r, &where)) << where;

  // rx still holds the previous fill; the image requires 264, 328 and 416 to be zero again, so
  // this fill clears what the earlier one wrote.
  torqQmFillRqSessTermNoCall(rx.get(), b.get());
  Image n(432);
  n.u64(0, b->mBindId);
  n.text(8, 128, "reg-sess");
  n.text(136, 64, "pcrf.example.com");
  n.u32(332, 0x1);
  n.text(336, 64, "session is terminated");
  EXPECT_TRUE(sameImage(*rx, n, &where)) << where;
}

TEST(TorqQmTerm, AnswerImages) {
  std::string where;
  const AS_TRC_CALL_ID trc{7, 8, 9};
  std::unique_ptr<CSCF_rsRxAbortSessionStruct> ab(new CSCF_rsRxAbortSessionStruct());
  // The 0x55 pre-fill must be gone from every byte the image leaves zero, padding included.
  memset(ab.get(), 0x55, sizeof(*ab));
  // The success code is written as 2001 at offset 136, and the trace triple at 144/148/152.
  torqQmFillRsSess(ab.get(), 0x1122334455667788ull, "sess-1", cscfRxRC_DRX_DIAMETER_SUCCESS, &trc);
  Image a(232);
  a.u64(0, 0x1122334455667788ull);
  a.text(8, 128, "sess-1");
  a.u32(136, 2001);
  a.u32(144, 7);
  a.u32(148, 8);
  a.u64(152, 9);
  EXPECT_TRUE(sameImage(*ab, a, &where)) << where;

  std::unique_ptr<CSCF_rsRxGetSessionInfoStruct> gi(new CSCF_rsRxGetSessionInfoStruct());
  memset(gi.get(), 0x55, sizeof(*gi));
  // A null trace leaves 144 onward zero; the unknown-session code is written as 5002 in this
  // 8576-byte answer.
  torqQmFillRsGetSessInfo(gi.get(), 42, "sess-2", cscfRxRC_DRX_DIAMETER_UNKNOWN_SESSION_ID, nullptr);
  Image g(8576);
  g.u64(0, 42);
  g.text(8, 128, "sess-2");
  g.u32(136, 5002);
  EXPECT_TRUE(sameImage(*gi, g, &where)) << where;
}

}  // namespace

namespace {

TEST(TorqQmAuth, RegistrationRequestImage) {
  std::unique_ptr<BcmPTrCTX_> t(new BcmPTrCTX_());
  t->mBcsm.mCtxId = bcmUtilMakeBcmBcsmIdAt(BCSM_TYPE_reg, 3, 1, 2, 1700000000);
  t->mUserBindId = bcmUtilMakeBcmBcsmIdAt(BCSM_TYPE_reg, 3, 1, 5, 1700000000);
  std::unique_ptr<CSCF_rqSbiAuthStruct> body(new CSCF_rqSbiAuthStruct());
  ApTestLog log(L_MIN);
  // Without an ICID the registration fill fails and logs "no ICID".
  EXPECT_EQ(torqQmFillRqAuthReg(body.get(), t.get(), "10.0.0.1", "", ""), uFalse);
  EXPECT_TRUE(log.mHas("no ICID"));

  snprintf(t->mICID, sizeof(t->mICID), "%s", "icid-r");
  snprintf(t->mIndAscUri, sizeof(t->mIndAscUri), "%s", "http://qm/r");
  snprintf(t->mPAccessNetworkInfo, sizeof(t->mPAccessNetworkInfo), "%s", "3GPP-E-UTRAN");
  t->mFlags.mFlowHeader = 1;
  t->mFlags.mlsFlowInfoRemote = 1;
  t->mFlags.mlsFlowInfoRemoteAudio = 1;
  t->mLoLocalAudioPort = 1;
  t->mLoRmtAudioPort = 2;
  t->mLoLocalVideoPort = 3;
  t->mLoRmtVideoPort = 4;
  ASSERT_EQ(torqQmFillRqAuthReg(body.get(), t.get(), "2001:db8::1", "10.9.9.9", "sip:u@ims.example.com"), uTrue);
  Image img(14536);
  // The body is keyed by the user binding id, not by the transaction's own context id.
  img.u64(0, t->mUserBindId);
  img.u32(12, 1);  // IPv6
  img.text(16, 64, "2001:db8::1");
  // Only the audio and video ports appear, local at 80/84 and remote at 4252/4256; app ports stay
  // zero.
  img.u32(80, 1);
  img.u32(84, 3);
  img.text(4188, 64, "10.9.9.9");
  img.u32(4252, 2);
  img.u32(4256, 4);
  img.text(12460, 64, "icid-r");
  img.u32(12524, 2);
  img.text(12528, 64, "sip:u@ims.example.com");
  img.u32(12596, (1u << 4) | (1u << 9) | (1u << 10) | (1u << 28));
  img.text(12920, 256, "http://qm/r");
  img.text(13524, 64, "3GPP-E-UTRAN");
  img.u32(13716, 1);  // REGISTER
  std::string where;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(body.get());
  // Stops at the first mismatching byte and keeps its offset as the failure message.
  for (size_t i = 0; i < img.b.size() && where.empty(); ++i)
    if (p[i] != img.b[i]) where = "first difference at " + std::to_string(i);
  EXPECT_TRUE(where.empty()) << where;
}

}  // namespace
