// Calls and MESSAGEs through the running process on the example site: sipp
// plays the registered UE and the S-CSCF (the scenarios of scripts/sipp),
// the policy block (qmim), the charging block (cdrm) and the media gateway
// (mgfm) are the site's stand-ins; QoS and the media ALG are on. Each run
// registers the UE first (the call needs its binding and the S-CSCF's
// Service-Route) and ends with the UE de-registered, no call left, nothing
// more reaching a peer, and no unhandled event.
#include <regex>

#include "TorqSiteCallSipp.h"
#include "TorqSiteFixture.h"
#include "TorqSiteTermSipp.h"

namespace {
using namespace torqsite;
using torqsipp::headerValues;
using torqsipp::headOf;
using torqsipp::recordField;
using torqsipp::recordLines;

class TorqSiteCall : public TorqSiteRegister {
 protected:
  // The UE registers (plain) with a fixed Call-ID, so that mDeregister
  // names the same binding; mPath is the Path the S-CSCF got.
  void mRegisterUe() {
    ASSERT_NO_FATAL_FAILURE(mRegister(false, kRegCid));
    mWaitShadow("cmd=1 tbl=\"TBL_PREG_BINDING_1\"");
    // The store holds exactly the UE's binding, registered, and nothing else.
    mExpectStore({"sip:ue1@ims.test state=4"});
  }
  // The UE de-registers; the store is left empty.
  void mDeregister() {
    mRegisterAgain(3, 0, kRegCid);
    mWaitShadow("cmd=3 tbl=\"TBL_PREG_BINDING_1\"");
    mExpectStore({});
  }
  // A call of the registered UE (ue: its scenario) with the S-CSCF's
  // scenario scscf.
  void mCall(const char* ue, const char* scscf) {
    mRunPair(file(ue), kUe + std::string(kPlain), file(scscf), kScscf);
  }
  // Within 5 s the viewer shows no call and no subscription context and
  // exactly these bindings ("AOR state=N", the contact the UE's).
  void mExpectStore(const std::vector<std::string>& bindings) {
    torqsipp::StoreView v;
    std::vector<std::string> binds;
    for (int i = 0; i < 50; ++i) {
      v = torqsipp::viewStore(TORQ_SITE_VIEW);
      if (!v.mOk) break;
      binds.clear();
      for (const auto& l : v.mLines) {
        if (l.rfind("bind ", 0) != 0) continue;
        EXPECT_NE(recordField(l, "contact").find("ue1@127.0.0.20:5080"), std::string::npos) << l;
        binds.push_back(recordField(l, "aor") + " state=" + recordField(l, "state"));
      }
      if (v.mCalls == 0 && v.mSubs == 0 && binds == bindings) return;
      usleep(100000);
    }
    ASSERT_TRUE(v.mOk) << "the viewer could not open the store: " << v.mText();
    EXPECT_EQ(v.mCalls, 0) << v.mText();
    EXPECT_EQ(v.mSubs, 0) << v.mText();
    EXPECT_EQ(binds, bindings) << v.mText();
  }
  // Waits up to 5 s for text in the shadow database's record.
  void mWaitShadow(const std::string& text) {
    const std::string file = mRun + "/dbrm0.rec";
    for (int i = 0; i < 50 && slurp(file).find(text) == std::string::npos; ++i) usleep(100000);
    EXPECT_NE(slurp(file).find(text), std::string::npos) << slurp(file);
  }
  // The charging records received so far, once at least n are there (5 s
  // at most).
  std::vector<std::string> mCdrs(size_t n) {
    std::vector<std::string> cdrs;
    for (int i = 0; i < 50; ++i) {
      cdrs.clear();
      for (auto& l : recordLines(mRun + "/cdrm0.rec", "in CSCF_nfChargingInfo "))
        cdrs.push_back(l.substr(0, l.find(" body=")));
      if (cdrs.size() >= n) break;
      usleep(100000);
    }
    return cdrs;
  }
  // The record types of these charging records, each checked by cdrm.
  static std::vector<std::string> types(const std::vector<std::string>& cdrs) {
    std::vector<std::string> t;
    for (const auto& c : cdrs) {
      EXPECT_EQ(recordField(c, "check"), "ok") << c;
      t.push_back(recordField(c, "mCallTicketType"));
    }
    return t;
  }

  // A stand-in's record file without the bodies' hex.
  static std::string withoutBodies(std::string text) {
    for (size_t at = 0; (at = text.find(" body=", at)) != std::string::npos;)
      text.erase(at, text.find('\n', at) - at);
    return text;
  }
  std::string mQmim() const { return withoutBodies(slurp(mRun + "/qmim0.rec")); }
  std::string mCdrm() const { return withoutBodies(slurp(mRun + "/cdrm0.rec")); }
  // The policy block's lines of one kind for the call callId ("" for any),
  // once at least n are there (5 s at most); without the bodies' hex.
  std::vector<std::string> mQmimLines(const std::string& head, const std::string& callId, size_t n = 0) const {
    std::vector<std::string> lines;
    for (int i = 0; i < 50; ++i) {
      lines.clear();
      for (auto& l : recordLines(mRun + "/qmim0.rec", head))
        if (callId.empty() || recordField(l, "mCallId") == callId) lines.push_back(l.substr(0, l.find(" body=")));
      if (lines.size() >= n) break;
      usleep(100000);
    }
    return lines;
  }
  // The authorisations of calls (the registrations' have mUeMsgType 1).
  std::vector<std::string> mCallAuths() const {
    std::vector<std::string> calls;
    for (auto& l : mQmimLines("in CSCF_rqRxAuth ", ""))
      if (recordField(l, "mUeMsgType") != "1") calls.push_back(l);
    return calls;
  }

  static constexpr const char kRegCid[] = "-cid_str 'reg-%u@%s' ";
};

// An originating call the UE hangs up. The S-CSCF gets the INVITE with the
// Service-Route as its only Route, this node's network-side Record-Route
// (an ORIG token on the terminating port), the asserted identity instead
// of the preferred one and a charging vector. The UE gets the 180 and,
// only after the policy block's answer (held back 1.5 s here), the 200
// with the UE-side Record-Route (the originating port) and no charging
// headers. The policy block authorises the S-CSCF's answer and the session
// ends at the BYE; the charging block gets ATTEMPT (sent to "this host"),
// START and STOP.
TEST_F(TorqSiteCall, OriginatingCallTheUeHangsUp) {
  ASSERT_NO_FATAL_FAILURE(mBoot());
  ASSERT_NO_FATAL_FAILURE(mRegisterUe());
  const size_t cdrsBefore = mCdrs(2).size();  // the registration's EVENT records
  ASSERT_EQ(ask(mRun, "qmim0", "rule rsauth ?mUeMsgType=2 delay=1500").rfind("ok", 0), 0u);
  mCall("ue-call.xml", "scscf-call.xml");
  const double rang = torqsipp::tracedAt(mToUe, "SIP/2.0 180"), answered = torqsipp::tracedAt(mToUe, "SIP/2.0 200");
  ASSERT_GE(rang, 0) << mToUe;
  EXPECT_GE(answered - rang, 1.4) << mToUe;
  // The ATTEMPT went to the charging block on "the sender's own host".
  EXPECT_NE(slurp(mLog).find("send message(msg(0x03950e2a) src[choice(physical) rdm(0) host(1) blk(7) inst(0)] "
                             "dest[choice(physical) rdm(NotSpec) host(Local) blk(15) inst(0)]"),
            std::string::npos);

  const std::string invite = headOf(mAtScscf, "INVITE sip:callee@ims.test SIP/2.0");
  ASSERT_FALSE(invite.empty()) << mAtScscf;
  EXPECT_EQ(headerValues(invite, "Route"), std::vector<std::string>{torqsipp::kServiceRoute}) << invite;
  const auto rr = headerValues(invite, "Record-Route");
  ASSERT_EQ(rr.size(), 1u) << invite;
  EXPECT_TRUE(std::regex_match(rr[0], std::regex("<sip:[0-9a-z]*ORIG[0-9a-f]+@127\\.0\\.0\\.10:5070;lr>"))) << rr[0];
  const auto pai = headerValues(invite, "P-Asserted-Identity");
  ASSERT_EQ(pai.size(), 1u) << invite;
  EXPECT_NE(pai[0].find("sip:ue1@ims.test"), std::string::npos) << pai[0];
  EXPECT_TRUE(headerValues(invite, "P-Preferred-Identity").empty()) << invite;
  const auto pcv = headerValues(invite, "P-Charging-Vector");
  ASSERT_EQ(pcv.size(), 1u) << invite;
  EXPECT_NE(pcv[0].find("icid-value="), std::string::npos) << pcv[0];

  const size_t ringing = mToUe.find("SIP/2.0 180");
  ASSERT_NE(ringing, std::string::npos) << mToUe;
  const std::string ok = headOf(mToUe, "SIP/2.0 200", ringing);
  ASSERT_FALSE(ok.empty()) << mToUe;
  const auto rrUe = headerValues(ok, "Record-Route");
  ASSERT_EQ(rrUe.size(), 1u) << ok;
  EXPECT_TRUE(std::regex_match(rrUe[0], std::regex("<sip:[0-9a-z]*ORIG[0-9a-f]+@127\\.0\\.0\\.10:5060;lr>"))) << rrUe[0];
  EXPECT_EQ(ok.find("P-Charging-"), std::string::npos) << ok;
  EXPECT_NE(headOf(mAtScscf, "BYE "), "") << mAtScscf;

  // Policy: one authorisation of the S-CSCF's answer on the originating
  // side, and the session it granted ended at the BYE.
  const auto auths = mCallAuths();
  ASSERT_EQ(auths.size(), 1u) << mQmim();
  EXPECT_EQ(recordField(auths[0], "check"), "ok") << auths[0];
  EXPECT_EQ(recordField(auths[0], "mBcsmDir"), "0") << auths[0];
  EXPECT_EQ(recordField(auths[0], "mAnswerSdpOwner"), "1") << auths[0];
  // The offer and the S-CSCF's answer (no precondition: no answer SDP of
  // its own).
  EXPECT_NE(auths[0].find("mLocalSdp=\"v=0\\x0D\\x0Ao=- 1 1 IN IP4 127.0.0.20"), std::string::npos) << auths[0];
  EXPECT_NE(auths[0].find("mRemoteSdp=\"v=0\\x0D\\x0Ao=- 1 1 IN IP4 127.0.0.30"), std::string::npos) << auths[0];
  const std::string callId = recordField(auths[0], "mCallId");
  const auto granted = mQmimLines("out CSCF_rsRxAuth ", callId);
  ASSERT_EQ(granted.size(), 1u) << mQmim();
  const auto ends = mQmimLines("in CSCF_rqRxSessionTermination ", callId, 1);
  ASSERT_EQ(ends.size(), 1u) << mQmim();
  EXPECT_EQ(recordField(ends[0], "check"), "ok") << ends[0];
  EXPECT_EQ(recordField(ends[0], "mSessionId"), recordField(granted[0], "mSessionId")) << mQmim();

  // Charging: ATTEMPT, START, STOP of the call and nothing else.
  auto cdrs = mCdrs(cdrsBefore + 3);
  ASSERT_EQ(cdrs.size(), cdrsBefore + 3) << mCdrm();
  cdrs.erase(cdrs.begin(), cdrs.begin() + static_cast<long>(cdrsBefore));
  EXPECT_EQ(types(cdrs), (std::vector<std::string>{"5", "2", "4"}));
  for (const auto& c : cdrs) {
    EXPECT_EQ(recordField(c, "mCallDir"), "0") << c;
    EXPECT_EQ(recordField(c, "mCtxId"), recordField(cdrs[0], "mCtxId")) << c;
  }
  EXPECT_EQ(recordField(cdrs[2], "mQ850Cause"), "16") << cdrs[2];
  EXPECT_EQ(recordField(cdrs[2], "mDisconnectReason"), "1") << cdrs[2];  // DisconResType_Orig_Recovery
  EXPECT_EQ(recordField(cdrs[2], "mSIPMethod"), "\"BYE\"") << cdrs[2];

  mExpectStore({"sip:ue1@ims.test state=4"});  // the call is gone, the binding stays
  ASSERT_NO_FATAL_FAILURE(mDeregister());
  mQuiet();
  mStop();
}

// The same call, what the media ALG does with it: the media gateway (mgfm)
// gets the UE's offer and the S-CSCF's answer, each in a control-termination
// request, and the SDP that goes on carries its anchor (127.0.0.50, ports
// from 40000 in pairs) instead of the media addresses of either side; the
// rest of each SDP goes unchanged. The BYE leads to one subtract request,
// which removes the gateway's context of the call. The policy and charging
// records are those of the call above.
TEST_F(TorqSiteCall, OriginatingCallWithTheMediaAlgAnchorsBothSdps) {
  ASSERT_NO_FATAL_FAILURE(mBoot());
  ASSERT_NO_FATAL_FAILURE(mRegisterUe());
  const size_t cdrsBefore = mCdrs(2).size();
  mCall("ue-call.xml", "scscf-call.xml");

  // The offer reaches the S-CSCF anchored, the answer reaches the UE
  // anchored; the origin lines stay the parties' own.
  const std::vector<std::string> kinds{"o=", "c=", "m="};
  EXPECT_EQ(torqsipp::sdpLines(mAtScscf, "INVITE sip:callee@ims.test SIP/2.0", kinds),
            (std::vector<std::string>{"o=- 1 1 IN IP4 127.0.0.20", "c=IN IP4 127.0.0.50", "m=audio 40000 RTP/AVP 0"}))
      << mAtScscf;
  const size_t ringing = mToUe.find("SIP/2.0 180");
  ASSERT_NE(ringing, std::string::npos) << mToUe;
  EXPECT_EQ(torqsipp::sdpLines(mToUe, "SIP/2.0 200", kinds, ringing),
            (std::vector<std::string>{"o=- 1 1 IN IP4 127.0.0.30", "c=IN IP4 127.0.0.50", "m=audio 40002 RTP/AVP 0"}))
      << mToUe;

  // The gateway: the offer (kind 0) and the answer (kind 1) of the one
  // call as the parties sent them, then the subtract (kind 2) at the BYE,
  // each checked by mgfm and answered; no context is left.
  std::vector<std::string> rqs;
  for (int i = 0; i < 50 && rqs.size() < 3; ++i) {
    rqs = recordLines(mRun + "/mgfm0.rec", "in ");
    if (rqs.size() < 3) usleep(100000);
  }
  ASSERT_EQ(rqs.size(), 3u) << withoutBodies(slurp(mRun + "/mgfm0.rec"));
  const char* const names[] = {"CSCF_rqMgco_CtrlTerm", "CSCF_rqMgco_CtrlTerm", "CSCF_rqMgco_SubTerm"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rqs[i].rfind(std::string("in ") + names[i] + " ", 0), 0u) << rqs[i];
    EXPECT_EQ(recordField(rqs[i], "check"), "ok") << rqs[i];
    EXPECT_EQ(recordField(rqs[i], "mB_bcsmAlgSdp"), std::to_string(i)) << rqs[i];
    EXPECT_EQ(recordField(rqs[i], "mCallID"), recordField(rqs[0], "mCallID")) << rqs[i];
  }
  EXPECT_NE(rqs[0].find("mSDP=\"v=0\\x0D\\x0Ao=- 1 1 IN IP4 127.0.0.20\\x0D\\x0As=-\\x0D\\x0A"
                        "c=IN IP4 127.0.0.20\\x0D\\x0At=0 0\\x0D\\x0Am=audio 49170 RTP/AVP 0\\x0D\\x0A"),
            std::string::npos)
      << rqs[0];
  EXPECT_NE(rqs[1].find("c=IN IP4 127.0.0.30\\x0D\\x0At=0 0\\x0D\\x0Am=audio 50000 RTP/AVP 0"), std::string::npos)
      << rqs[1];
  EXPECT_EQ(recordLines(mRun + "/mgfm0.rec", "out ").size(), 3u) << withoutBodies(slurp(mRun + "/mgfm0.rec"));
  EXPECT_EQ(mCount("mgfm0"), 3);
  EXPECT_EQ(ask(mRun, "mgfm0", "ctxs"), "ok 0");

  // Policy as above: the answer authorised once, the session
  // ended at the BYE.
  const auto auths = mCallAuths();
  ASSERT_EQ(auths.size(), 1u) << mQmim();
  EXPECT_EQ(recordField(auths[0], "check"), "ok") << auths[0];
  EXPECT_EQ(recordField(auths[0], "mAnswerSdpOwner"), "1") << auths[0];
  const auto ends = mQmimLines("in CSCF_rqRxSessionTermination ", recordField(auths[0], "mCallId"), 1);
  EXPECT_EQ(ends.size(), 1u) << mQmim();

  // Charging as above: ATTEMPT, START, STOP.
  auto cdrs = mCdrs(cdrsBefore + 3);
  ASSERT_EQ(cdrs.size(), cdrsBefore + 3) << mCdrm();
  cdrs.erase(cdrs.begin(), cdrs.begin() + static_cast<long>(cdrsBefore));
  EXPECT_EQ(types(cdrs), (std::vector<std::string>{"5", "2", "4"}));
  for (const auto& c : cdrs) EXPECT_EQ(recordField(c, "mCtxId"), recordField(cdrs[0], "mCtxId")) << c;
  EXPECT_EQ(recordField(cdrs[2], "mQ850Cause"), "16") << cdrs[2];
  EXPECT_EQ(recordField(cdrs[2], "mDisconnectReason"), "1") << cdrs[2];

  mExpectStore({"sip:ue1@ims.test state=4"});
  ASSERT_NO_FATAL_FAILURE(mDeregister());
  mQuiet();
  mStop();
}

// The policy block aborts the session of a confirmed call (bearer
// released): the node answers 2001 with the abort's own number, releases
// both sides with a BYE whose Reason carries the Q.850 cause of the bearer
// failure, ends the policy session and closes the call with a STOP of 503
// whose release location is the policy.
TEST_F(TorqSiteCall, PolicyAbortOfAConfirmedCallReleasesBothSides) {
  ASSERT_NO_FATAL_FAILURE(mBoot());
  ASSERT_NO_FATAL_FAILURE(mRegisterUe());
  const size_t cdrsBefore = mCdrs(2).size();
  std::string callId;
  {
    torqsipp::Sipp s(mDir, "scscf", file("scscf-call.xml"), kScscf);
    torqsipp::Sipp u(mDir, "ue", file("ue-call-released.xml"), kUe + std::string(kPlain));
    // The call is confirmed once the S-CSCF has the UE's ACK.
    bool acked = false;
    for (int i = 0; i < 150 && !acked; ++i) {
      acked = s.messages().find("ACK sip:") != std::string::npos;
      if (!acked) usleep(100000);
    }
    ASSERT_TRUE(acked) << s.messages() << u.messages() << slurp(mLog);
    const auto auths = mCallAuths();
    ASSERT_EQ(auths.size(), 1u) << mQmim();
    callId = recordField(auths[0], "mCallId");
    EXPECT_EQ(ask(mRun, "qmim0", "abort call 0x" + callId + " mAbortCause=0").rfind("ok", 0), 0u);
    EXPECT_EQ(u.wait(), 0) << u.out() << u.messages() << slurp(mLog);
    EXPECT_EQ(s.wait(), 0) << s.out() << s.messages();
    mToUe = u.messages();
    mAtScscf = s.messages();
  }
  for (const std::string* side : {&mToUe, &mAtScscf}) {
    const std::string bye = headOf(*side, "BYE ");
    ASSERT_FALSE(bye.empty()) << *side;
    const auto reason = headerValues(bye, "Reason");
    ASSERT_EQ(reason.size(), 1u) << bye;
    EXPECT_NE(reason[0].find("Q.850"), std::string::npos) << reason[0];
    EXPECT_NE(reason[0].find("cause=58"), std::string::npos) << reason[0];
  }

  // The abort answered 2001 with its own number, then the session ended.
  const auto aborts = mQmimLines("out CSCF_rqRxAbortSession ", callId);
  ASSERT_EQ(aborts.size(), 1u) << mQmim();
  const auto answers = mQmimLines("in CSCF_rsRxAbortSession ", callId, 1);
  ASSERT_EQ(answers.size(), 1u) << mQmim();
  EXPECT_EQ(recordField(answers[0], "check"), "ok") << answers[0];
  EXPECT_EQ(recordField(answers[0], "seq"), recordField(aborts[0], "seq")) << mQmim();
  EXPECT_EQ(recordField(answers[0], "mResultCode"), "2001") << answers[0];
  const auto ends = mQmimLines("in CSCF_rqRxSessionTermination ", callId, 1);
  ASSERT_EQ(ends.size(), 1u) << mQmim();
  EXPECT_EQ(recordField(ends[0], "check"), "ok") << ends[0];

  auto cdrs = mCdrs(cdrsBefore + 3);
  ASSERT_EQ(cdrs.size(), cdrsBefore + 3) << mCdrm();
  cdrs.erase(cdrs.begin(), cdrs.begin() + static_cast<long>(cdrsBefore));
  EXPECT_EQ(types(cdrs), (std::vector<std::string>{"5", "2", "4"}));
  const std::string& stop = cdrs[2];
  EXPECT_EQ(recordField(stop, "mSipStatusCode"), "503") << stop;
  EXPECT_EQ(recordField(stop, "mFailCode"), "59") << stop;
  EXPECT_EQ(recordField(stop, "mQ850Cause"), "58") << stop;
  EXPECT_EQ(recordField(stop, "mPCRFRejectCode"), "0") << stop;
  EXPECT_EQ(recordField(stop, "mDisconnectReason"), "7") << stop;  // DisconResType_QoS

  mExpectStore({"sip:ue1@ims.test state=4"});
  ASSERT_NO_FATAL_FAILURE(mDeregister());
  mQuiet();
  mStop();
}

// The UE cancels after the 180: the S-CSCF gets the CANCEL, the UE gets
// 487; the call's records are its ATTEMPT and one CANCEL (the S-CSCF's
// 487 after the CANCEL record adds none), and the policy block hears
// nothing of a call that never got an answer.
TEST_F(TorqSiteCall, CancelAfterRingingGives487AndACancelRecord) {
  ASSERT_NO_FATAL_FAILURE(mBoot());
  ASSERT_NO_FATAL_FAILURE(mRegisterUe());
  const size_t cdrsBefore = mCdrs(2).size();
  mCall("ue-cancel.xml", "scscf-cancel.xml");
  EXPECT_FALSE(headOf(mAtScscf, "CANCEL sip:callee@ims.test").empty()) << mAtScscf;
  EXPECT_FALSE(headOf(mToUe, "SIP/2.0 487").empty()) << mToUe;
  EXPECT_TRUE(headOf(mToUe, "SIP/2.0 200").find("CANCEL") != std::string::npos) << mToUe;

  auto cdrs = mCdrs(cdrsBefore + 2);
  usleep(500000);  // a late third record would show here
  cdrs = mCdrs(cdrsBefore + 2);
  ASSERT_EQ(cdrs.size(), cdrsBefore + 2) << mCdrm();
  cdrs.erase(cdrs.begin(), cdrs.begin() + static_cast<long>(cdrsBefore));
  EXPECT_EQ(types(cdrs), (std::vector<std::string>{"5", "6"}));
  EXPECT_EQ(recordField(cdrs[1], "mSIPMethod"), "\"CANCEL\"") << cdrs[1];
  EXPECT_EQ(recordField(cdrs[1], "mQ850Cause"), "16") << cdrs[1];
  EXPECT_TRUE(mCallAuths().empty()) << mQmim();

  mExpectStore({"sip:ue1@ims.test state=4"});
  ASSERT_NO_FATAL_FAILURE(mDeregister());
  mQuiet();
  mStop();
}

// MESSAGE both ways, one EVENT record each: from the registered UE to the
// S-CSCF (Service-Route, asserted identity), and from the S-CSCF to the UE
// through this node's Path on the terminating port (no own Route and no
// charging headers reach the UE). A MESSAGE from a UE that is not
// registered is routed and then refused 403 (calling barred).
TEST_F(TorqSiteCall, MessageBothWaysAndFromAnUnregisteredUe) {
  ASSERT_NO_FATAL_FAILURE(mBoot());
  mRunUe(file("ue-message-unregistered.xml"));
  auto cdrs = mCdrs(1);
  ASSERT_EQ(cdrs.size(), 1u) << mCdrm();
  EXPECT_EQ(types(cdrs), std::vector<std::string>{"1"});
  EXPECT_EQ(recordField(cdrs[0], "mSipStatusCode"), "403") << cdrs[0];
  EXPECT_EQ(recordField(cdrs[0], "mFailCode"), "17") << cdrs[0];
  EXPECT_EQ(recordField(cdrs[0], "mSIPResponse"), "403") << cdrs[0];

  ASSERT_NO_FATAL_FAILURE(mRegisterUe());
  size_t before = mCdrs(3).size();
  mCall("ue-message.xml", "scscf-message.xml");
  const std::string out = headOf(mAtScscf, "MESSAGE sip:callee@ims.test");
  ASSERT_FALSE(out.empty()) << mAtScscf;
  EXPECT_EQ(headerValues(out, "Route"), std::vector<std::string>{torqsipp::kServiceRoute}) << out;
  const auto pai = headerValues(out, "P-Asserted-Identity");
  ASSERT_EQ(pai.size(), 1u) << out;
  EXPECT_NE(pai[0].find("sip:ue1@ims.test"), std::string::npos) << pai[0];
  cdrs = mCdrs(before + 1);
  ASSERT_EQ(cdrs.size(), before + 1) << mCdrm();
  EXPECT_EQ(types({cdrs.back()}), std::vector<std::string>{"1"});
  EXPECT_EQ(recordField(cdrs.back(), "mSIPResponse"), "200") << cdrs.back();
  EXPECT_EQ(recordField(cdrs.back(), "mCallDir"), "0") << cdrs.back();

  before = cdrs.size();
  mRunPair(file("ue-message-in.xml"), kUe, file("scscf-message-out.xml"),
           "-key path '" + mPath + "' " + kScscf + kTerm, true);
  const std::string in = headOf(mToUe, "MESSAGE sip:ue1@127.0.0.20:5080");
  ASSERT_FALSE(in.empty()) << mToUe;
  EXPECT_TRUE(headerValues(in, "Route").empty()) << in;
  EXPECT_EQ(in.find("P-Charging-"), std::string::npos) << in;
  cdrs = mCdrs(before + 1);
  ASSERT_EQ(cdrs.size(), before + 1) << mCdrm();
  EXPECT_EQ(types({cdrs.back()}), std::vector<std::string>{"1"});
  EXPECT_EQ(recordField(cdrs.back(), "mSIPResponse"), "200") << cdrs.back();
  EXPECT_EQ(recordField(cdrs.back(), "mCallDir"), "1") << cdrs.back();

  mExpectStore({"sip:ue1@ims.test state=4"});
  ASSERT_NO_FATAL_FAILURE(mDeregister());
  mQuiet();
  mStop();
}

}  // namespace
