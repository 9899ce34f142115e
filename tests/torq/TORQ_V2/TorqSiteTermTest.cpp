// Terminating calls, the UE's reg-event subscription and a take-over of a
// confirmed call, through the running process on the example site: sipp
// plays the UE and the S-CSCF (the scenarios of scripts/sipp), qmim the
// policy block, cdrm the charging block, mgfm the media gateway, hamgr the
// HA manager. QoS and the media ALG are on. Every run
// ends with no call or subscription context left in the process's store
// (the tests-only viewer), nothing more reaching a peer for longer than
// the node's query and policy timers, and no unhandled event logged.
#include "TorqSiteFixture.h"
#include "TorqSiteTermSipp.h"

namespace {
using namespace torqsite;
using torqsipp::headerValues;
using torqsipp::headOf;
using torqsipp::recordField;
using torqsipp::recordLines;

constexpr const char kRegCid[] = "-cid_str 'reg-ue1' ";

class TorqSiteTerm : public TorqSiteRegister {
 protected:
  // The UE registers (with a security agreement when secAgree) under the
  // fixed Call-ID kRegCid; mPath is the Path the S-CSCF got, mVerify the
  // node's Security-Server the UE echoes in its later protected REGISTERs.
  void mRegisterUe(bool secAgree) {
    ASSERT_NO_FATAL_FAILURE(mRegister(secAgree, kRegCid));
    mWaitShadow("cmd=1 tbl=\"TBL_PREG_BINDING_1\"", 1);
  }
  // A call from the S-CSCF (scscf: its scenario, by the Path of the UE's
  // registration, Call-ID callId) to the UE (ue: its scenario).
  void mTermCall(const char* ue, const char* scscf, const std::string& callId) {
    mRunPair(file(ue), kUe, file(scscf),
             "-key path '" + mPath + "' -cid_str '" + callId + "' " + kScscf + kTerm, true);
  }
  // Waits up to 5 s for the n-th occurrence of text in the shadow
  // database's record.
  void mWaitShadow(const std::string& text, size_t n) {
    const std::string file = mRun + "/dbrm0.rec";
    size_t seen = 0;
    for (int i = 0; i < 50 && (seen = count(slurp(file), text)) < n; ++i) usleep(100000);
    EXPECT_EQ(seen, n) << slurp(file);
  }
  static size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
  }
  // The charging records received so far, once at least n are there (5 s
  // at most), each checked by cdrm; without their hex bodies.
  std::vector<std::string> mCdrs(size_t n) {
    std::vector<std::string> cdrs;
    for (int i = 0; i < 50; ++i) {
      cdrs = recordLines(mRun + "/cdrm0.rec", "in CSCF_nfChargingInfo ");
      if (cdrs.size() >= n) break;
      usleep(100000);
    }
    for (auto& c : cdrs) {
      c.erase(std::min(c.size(), c.find(" body=")));  // the fields are enough, and shorter to show
      EXPECT_EQ(recordField(c, "check"), "ok") << c;
    }
    return cdrs;
  }
  // The records of one context (its "ctx=" field), in order.
  static std::vector<std::string> ofCtx(const std::vector<std::string>& cdrs, const std::string& ctx) {
    std::vector<std::string> out;
    for (const auto& c : cdrs)
      if (recordField(c, "mCtxId") == ctx) out.push_back(c);
    return out;
  }
  static std::vector<std::string> types(const std::vector<std::string>& cdrs) {
    std::vector<std::string> t;
    for (const auto& c : cdrs) t.push_back(recordField(c, "mCallTicketType"));
    return t;
  }
  // The process's store through the viewer, once it has no call and no
  // subscription context left: a call context stays until both legs'
  // transactions have ended (up to the SIP layer's 32 s), so this waits
  // up to 45 s.
  torqsipp::StoreView mStoreSettled() {
    torqsipp::StoreView v;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(45);
    do {
      v = torqsipp::viewStore(TORQ_SITE_VIEW);
      if (v.mOk && v.mCalls == 0 && v.mSubs == 0) break;
      usleep(500000);
    } while (std::chrono::steady_clock::now() < end);
    EXPECT_TRUE(v.mOk) << v.mText();
    EXPECT_EQ(v.mCalls, 0) << v.mText();
    EXPECT_EQ(v.mSubs, 0) << v.mText();
    return v;
  }

};

// A call from the network to the UE registered with a security agreement,
// once hung up by the UE and once by the S-CSCF. The INVITE reaches the UE
// from the node's protected port with the node's Record-Route first, no
// Route of the node's and no charging header; the S-CSCF gets the 180 and,
// once the policy block has answered the authorization of the UE's SDP
// answer, the 200 with the node's Record-Route at the terminating port.
// Each call leaves ATTEMPT, START and STOP records of a terminating call
// and one policy session, ended at the BYE.
TEST_F(TorqSiteTerm, CallToTheProtectedUeIsAuthorizedAndEndedByEitherSide) {
  ASSERT_NO_FATAL_FAILURE(mBoot());
  ASSERT_NO_FATAL_FAILURE(mRegisterUe(true));
  // The policy answers (the registration's are done) come late, so the
  // 200 that waits for them shows.
  ASSERT_EQ(ask(mRun, "qmim0", "rule rsauth delay=1500").rfind("ok", 0), 0u);
  const struct {
    const char* mName;
    bool mUeHangsUp;
  } rows[] = {{"UE hangs up", true}, {"S-CSCF hangs up", false}};
  int call = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.mName);
    ++call;
    const size_t cdrsBefore = mCdrs(0).size();
    const size_t termsBefore = recordLines(mRun + "/qmim0.rec", "in CSCF_rqRxSessionTermination ").size();
    mTermCall(r.mUeHangsUp ? "ue-term-call.xml" : "ue-term-call-released.xml",
              r.mUeHangsUp ? "scscf-term-call.xml" : "scscf-term-call-hangup.xml", "term-call-" + std::to_string(call));

    const std::string invite = headOf(mToUe, "INVITE sip:ue1@127.0.0.20:5080 SIP/2.0");
    ASSERT_FALSE(invite.empty()) << mToUe;
    const auto vias = headerValues(invite, "Via");
    ASSERT_FALSE(vias.empty()) << invite;
    // Sent from the node's protected client port to the UE's protected
    // server port.
    EXPECT_NE(vias[0].find("127.0.0.10:5062;"), std::string::npos) << invite;
    EXPECT_NE(slurp(mLog).find("[SND] SIP CALL MESSAGE (sipHostType_IPv4[127.0.0.10] port(5062) ---> "
                               "sipHostType_IPv4[127.0.0.20] port(5080))"),
              std::string::npos);
    const auto rr = headerValues(invite, "Record-Route");
    ASSERT_FALSE(rr.empty()) << invite;
    EXPECT_NE(rr[0].find("@127.0.0.10:"), std::string::npos) << invite;
    for (const auto& route : headerValues(invite, "Route"))
      EXPECT_EQ(route.find("127.0.0.10"), std::string::npos) << invite;
    for (const char* gone : {"P-Charging-Vector", "P-Charging-Function-Addresses"})
      EXPECT_TRUE(headerValues(invite, gone).empty()) << gone << " in " << invite;
    EXPECT_EQ(headerValues(invite, "P-Asserted-Identity"), std::vector<std::string>{"<sip:caller@ims.test>"});

    const std::string ringing = headOf(mAtScscf, "SIP/2.0 180");
    const std::string ok = headOf(mAtScscf, "SIP/2.0 200 OK");
    ASSERT_FALSE(ringing.empty()) << mAtScscf;
    ASSERT_FALSE(ok.empty()) << mAtScscf;
    const auto okRr = headerValues(ok, "Record-Route");
    ASSERT_FALSE(okRr.empty()) << ok;
    EXPECT_NE(okRr[0].find("@127.0.0.10:5070;lr"), std::string::npos) << ok;
    // The 200 waited for the late policy answer (1.5 s; the UE sent it
    // 0.2 s after its 180).
    EXPECT_GE(torqsipp::tracedAt(mAtScscf, "SIP/2.0 200 OK") - torqsipp::tracedAt(mAtScscf, "SIP/2.0 180"), 1.2)
        << mAtScscf << slurp(mLog);
    const auto auths = recordLines(mRun + "/qmim0.rec", "in CSCF_rqRxAuth ");
    ASSERT_FALSE(auths.empty());
    EXPECT_EQ(recordField(auths.back(), "check"), "ok") << auths.back();
    EXPECT_EQ(recordField(auths.back(), "mBcsmDir"), "1") << auths.back();
    EXPECT_EQ(recordField(auths.back(), "mAnswerSdpOwner"), "0") << auths.back();  // the UE's answer
    const auto granted = recordLines(mRun + "/qmim0.rec", "out CSCF_rsRxAuth ");
    ASSERT_FALSE(granted.empty());

    // ATTEMPT, START, STOP of one terminating call context.
    const auto cdrs = mCdrs(cdrsBefore + 3);
    ASSERT_GE(cdrs.size(), cdrsBefore + 3);
    const std::string ctx = recordField(cdrs[cdrsBefore], "mCtxId");
    const auto mine = ofCtx(cdrs, ctx);
    EXPECT_EQ(types(mine), (std::vector<std::string>{"5", "2", "4"}));
    for (const auto& c : mine) EXPECT_EQ(recordField(c, "mCallDir"), "1") << c;
    EXPECT_EQ(cdrs.size(), cdrsBefore + 3);
    std::vector<std::string> terms;
    for (int i = 0; i < 50 && terms.size() < termsBefore + 1; ++i) {
      terms = recordLines(mRun + "/qmim0.rec", "in CSCF_rqRxSessionTermination ");
      if (terms.size() < termsBefore + 1) usleep(100000);
    }
    ASSERT_EQ(terms.size(), termsBefore + 1) << slurp(mRun + "/qmim0.rec");
    EXPECT_EQ(recordField(terms.back(), "mSessionId"), recordField(granted.back(), "mSessionId"));
    mStoreSettled();
  }
  mRegisterAgain(3, 0, kRegCid);
  mWaitShadow("cmd=3 tbl=\"TBL_PREG_BINDING_1\"", 1);
  EXPECT_EQ(mStoreSettled().mBinds, 0);
  mQuiet();
  mStop();
}

// The UE subscribes to its own registration's reg event through the node
// (one transaction each way, no subscription context of the node's); the
// S-CSCF's NOTIFY reports the UE's contact terminated: the node removes
// the binding before it passes the NOTIFY on (the distributor told, the
// row deleted), the NOTIFY reaches the UE without the node's Route and
// the charging headers, and the UE's 200 reaches the S-CSCF with the
// identity asserted. The UE, no longer registered, is refused its next
// INVITE.
TEST_F(TorqSiteTerm, RegNotifyWithTheContactTerminatedEndsTheBindingOnItsWayToTheUe) {
  ASSERT_NO_FATAL_FAILURE(mBoot());
  ASSERT_NO_FATAL_FAILURE(mRegisterUe(false));
  const std::string sldBefore = torqsipp::sldStatus(mRun, mSite->mSeen);
  ASSERT_NE(sldBefore.find(" regs=1"), std::string::npos) << sldBefore;
  const size_t cdrsBefore = mCdrs(0).size();
  mRunPair(file("ue-subscribe.xml"), kUe + std::string(kPlain), file("scscf-notify-terminated.xml"), kScscf);

  const std::string subscribe = headOf(mAtScscf, "SUBSCRIBE sip:ue1@ims.test SIP/2.0");
  ASSERT_FALSE(subscribe.empty()) << mAtScscf;
  EXPECT_EQ(headerValues(subscribe, "Route"), std::vector<std::string>{torqsipp::kServiceRoute}) << subscribe;
  const auto subRr = headerValues(subscribe, "Record-Route");
  ASSERT_EQ(subRr.size(), 1u) << subscribe;
  EXPECT_NE(subRr[0].find("@127.0.0.10:5070;lr"), std::string::npos) << subscribe;
  const auto subPai = headerValues(subscribe, "P-Asserted-Identity");
  ASSERT_EQ(subPai.size(), 1u) << subscribe;
  EXPECT_NE(subPai[0].find("sip:ue1@ims.test"), std::string::npos) << subscribe;
  EXPECT_TRUE(headerValues(subscribe, "P-Preferred-Identity").empty()) << subscribe;

  const std::string notify = headOf(mToUe, "NOTIFY sip:ue1@127.0.0.20:5080 SIP/2.0");
  ASSERT_FALSE(notify.empty()) << mToUe;
  for (const auto& route : headerValues(notify, "Route"))
    EXPECT_EQ(route.find("127.0.0.10"), std::string::npos) << notify;
  for (const char* gone : {"P-Charging-Vector", "P-Charging-Function-Addresses"})
    EXPECT_TRUE(headerValues(notify, gone).empty()) << gone << " in " << notify;
  EXPECT_NE(mToUe.find("state=\"terminated\""), std::string::npos) << mToUe;  // the body passed on

  const std::string answered = headOf(mAtScscf, "SIP/2.0 200 OK", mAtScscf.find("NOTIFY "));
  ASSERT_FALSE(answered.empty()) << mAtScscf;
  const auto okPai = headerValues(answered, "P-Asserted-Identity");
  ASSERT_EQ(okPai.size(), 1u) << answered;
  EXPECT_NE(okPai[0].find("sip:ue1@ims.test"), std::string::npos) << answered;
  EXPECT_TRUE(headerValues(answered, "P-Preferred-Identity").empty()) << answered;

  // The binding went with the NOTIFY.
  EXPECT_NE(mWaitLog("terminated by reg event (aor:sip:ue1@ims.test uri:sip:ue1@127.0.0.20:5080)"),
            std::string::npos);
  mWaitShadow("cmd=3 tbl=\"TBL_PREG_BINDING_1\"", 1);
  const std::string sldAfter = torqsipp::sldStatus(mRun, mSite->mSeen);
  EXPECT_NE(sldAfter.find(" regs=0"), std::string::npos) << sldAfter;
  EXPECT_NE(sldAfter.find(" Dereg=1"), std::string::npos) << sldAfter;
  // One event record for each transaction, with the final answer.
  const auto events = mCdrs(cdrsBefore + 2);
  ASSERT_EQ(events.size(), cdrsBefore + 2);
  for (size_t i = cdrsBefore; i < events.size(); ++i) {
    EXPECT_EQ(recordField(events[i], "mCallTicketType"), "1") << events[i];
    EXPECT_EQ(recordField(events[i], "mSipStatusCode"), "200") << events[i];
  }
  EXPECT_EQ(mStoreSettled().mBinds, 0);

  // Unregistered now: the UE's INVITE is refused.
  mRunUe(file("ue-call-refused.xml"));
  const auto refused = mCdrs(cdrsBefore + 4);
  ASSERT_EQ(refused.size(), cdrsBefore + 4);
  EXPECT_EQ(types({refused[cdrsBefore + 2], refused[cdrsBefore + 3]}), (std::vector<std::string>{"5", "6"}));
  EXPECT_EQ(recordField(refused.back(), "mSipStatusCode"), "403") << refused.back();
  mStoreSettled();
  mQuiet();
  mStop();
}

// A take-over of a confirmed call: the UE, registered with a security
// agreement, is in a call from the network when the process is killed.
// The cluster goes standby at the HA manager, a second process of the
// same instance starts and attaches the segments the first one left (as a
// mate holds them), and the cluster goes active again. The binding and the
// call are still in the store; the UE's next protected REGISTER is a
// refresh (no new pair, no new row); the UE's BYE reaches the S-CSCF and
// ends the call with one STOP record and one end of its policy session.
TEST_F(TorqSiteTerm, TakeOverKeepsTheBindingAndTheConfirmedCall) {
  ASSERT_NO_FATAL_FAILURE(mBoot());
  ASSERT_NO_FATAL_FAILURE(mRegisterUe(true));
  const size_t cdrsBefore = mCdrs(2).size();
  mTermCall("ue-term-answer.xml", "scscf-term-setup.xml", "term-call-1");
  const auto rr = headerValues(headOf(mToUe, "INVITE sip:ue1@127.0.0.20:5080 SIP/2.0"), "Record-Route");
  ASSERT_EQ(rr.size(), 1u) << mToUe;
  const auto started = mCdrs(cdrsBefore + 2);
  ASSERT_EQ(started.size(), cdrsBefore + 2);
  const std::string ctx = recordField(started[cdrsBefore], "mCtxId");
  ASSERT_EQ(types(ofCtx(started, ctx)), (std::vector<std::string>{"5", "2"}));
  const auto granted = recordLines(mRun + "/qmim0.rec", "out CSCF_rsRxAuth ");
  ASSERT_FALSE(granted.empty());
  const std::string session = recordField(granted.back(), "mSessionId");
  torqsipp::StoreView v = torqsipp::viewStore(TORQ_SITE_VIEW);
  ASSERT_TRUE(v.mOk) << v.mText();
  ASSERT_EQ(v.mBinds, 1) << v.mText();
  ASSERT_EQ(v.mCalls, 1) << v.mText();
  const std::string bindLine = v.mLines[0], callLine = v.mLines[1];
  EXPECT_EQ(recordField(callLine, "pic"), "17") << callLine;  // T_Active

  // The process dies; its segments stay.
  const std::string withTorq = ask(mRun, "hamgr", "clients");
  const pid_t first = torqsipp::childRunning(TORQ_EXE);
  ASSERT_GT(first, 0);
  ASSERT_EQ(kill(first, SIGKILL), 0);
  const int st = mTorq->stop();
  EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) << st;
  std::string now = withTorq;
  for (int i = 0; i < 100 && now == withTorq; ++i) {
    now = ask(mRun, "hamgr", "clients");
    if (now == withTorq) usleep(100000);
  }
  ASSERT_NE(now, withTorq);
  ASSERT_EQ(ask(mRun, "hamgr", "status 1 STANDBY").rfind("ok", 0), 0u);

  // The second process of instance 0 starts standby and is made active.
  const size_t mark = slurp(mLog).size();
  mTorq.reset(new Site({"-i", "0"}, TORQ_EXE, SIGINT));
  size_t linked = std::string::npos;
  for (int i = 0; i < 6 && linked == std::string::npos; ++i)
    linked = mWaitLog("<bcmSldcEventHandler> : In Service", mark);
  ASSERT_NE(linked, std::string::npos) << slurp(mLog).substr(mark);
  for (int i = 0; i < 100 && now != withTorq; ++i) {
    now = ask(mRun, "hamgr", "clients");
    if (now != withTorq) usleep(100000);
  }
  ASSERT_EQ(now, withTorq) << slurp(mLog).substr(mark);
  ASSERT_EQ(ask(mRun, "hamgr", "status 1 ACTIVE").rfind("ok", 0), 0u);
  const size_t bindings = mWaitLog("@@@ STALBE BINDINGs:1 (UNSTABLE BINDINGs:0 REMOVED).", mark);
  ASSERT_NE(bindings, std::string::npos) << slurp(mLog).substr(mark);
  ASSERT_NE(mWaitLog("@@@ CALLs(1) SYNC COMPLETED.", bindings), std::string::npos) << slurp(mLog).substr(mark);
  v = torqsipp::viewStore(TORQ_SITE_VIEW);
  ASSERT_TRUE(v.mOk) << v.mText();
  EXPECT_EQ(v.mBinds, 1) << v.mText();
  ASSERT_EQ(v.mCalls, 1) << v.mText();
  EXPECT_EQ(recordField(v.mLines[0], "id"), recordField(bindLine, "id")) << v.mText();
  EXPECT_EQ(recordField(v.mLines[0], "registered"), "1") << v.mText();
  EXPECT_EQ(v.mLines[1], callLine) << v.mText();

  // A protected refresh: the pair and the row of the registration serve on.
  const int isdhBefore = mCount("isdh0");
  mRegisterAgain(3, 600, kRegCid);
  EXPECT_EQ(mCount("isdh0"), isdhBefore);
  EXPECT_EQ(count(slurp(mRun + "/dbrm0.rec"), "cmd=1 tbl=\"TBL_PREG_BINDING_1\""), 1u);

  // The UE hangs up along the route set it kept.
  mRunPair(file("ue-term-bye.xml"),
           "-key target sip:scscf@127.0.0.30:5060 -key route '" + rr[0] + "' -cid_str 'term-call-1' " + kUe + kProtected,
           file("scscf-bye.xml"), kScscf);
  const auto cdrs = ofCtx(mCdrs(3), ctx);
  EXPECT_EQ(types(cdrs), (std::vector<std::string>{"5", "2", "4"}));
  std::vector<std::string> terms;
  for (int i = 0; i < 50 && terms.empty(); ++i) {
    terms = recordLines(mRun + "/qmim0.rec", "in CSCF_rqRxSessionTermination ");
    if (terms.empty()) usleep(100000);
  }
  ASSERT_EQ(terms.size(), 1u) << slurp(mRun + "/qmim0.rec");
  EXPECT_EQ(recordField(terms[0], "mSessionId"), session) << terms[0];
  EXPECT_EQ(recordField(terms[0], "check"), "ok") << terms[0];
  mStoreSettled();

  // De-registration after the take-over deletes the pair the first
  // process created: the second one found it in the binding it kept.
  mRegisterAgain(4, 0, kRegCid);
  mWaitShadow("cmd=3 tbl=\"TBL_PREG_BINDING_1\"", 1);
  std::string pairs;
  for (int i = 0; i < 50 && pairs != "ok 0"; ++i) {
    pairs = ask(mRun, "isdh0", "pairs");
    if (pairs != "ok 0") usleep(100000);
  }
  EXPECT_EQ(pairs, "ok 0");
  const auto sa = recordLines(mRun + "/isdh0.rec", "in CSCF_rqCtrlSa ");
  ASSERT_EQ(sa.size(), 2u) << slurp(mRun + "/isdh0.rec");
  EXPECT_EQ(recordField(sa[1], "mType"), "3") << sa[1];
  // The second process numbers its requests from 0 again, as every new
  // process does; isdh, which follows the numbers by sender address, says
  // so. Nothing else may be wrong with the request.
  const std::string check = recordField(sa[1], "check");
  EXPECT_TRUE(check == "ok" || check == "seq") << sa[1];
  EXPECT_EQ(mStoreSettled().mBinds, 0);
  mQuiet();
  mStop();
}

}  // namespace
