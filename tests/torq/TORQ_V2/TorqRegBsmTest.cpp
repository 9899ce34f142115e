// The binding state machine on decoded REGISTER requests and answers over a
// private store: per (state, event, code) the state, the timer, the row
// operations and the removal; the fields an accepted, challenged or
// rejected answer leaves; the security agreement of the authenticated
// REGISTER; the distributor's table insert and notices against the fake
// distributor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ApTestLog.h"
#include "BcmSipHdr.h"
#include "BcmTestMsg.h"
#include "SldcTestUtil.h"
#include "TorqRegTestUtil.h"
#include "TorqSubsLib.h"

namespace {

using torqregtest::addr;
using torqregtest::BindFixture;
using torqregtest::timerOf;
using torqregtest::timerRuns;

// Log levels each ApTestLog in this file records; a line that the assertions count or search for
// is only seen when it is logged at one of these levels.
constexpr xui32 kLevels = L_MIN | L_MAJ | L_INFO | L_DEB2 | L_DEB3;
const char kAor[] = "sip:alice@ims.example.net";
// The UE's address, given to newBind for both of its address arguments and matching the Via host
// and the default Contact host of regReq.
const char kUe[] = "10.1.1.1";

// A REGISTER from the UE 10.1.1.1:5060 with extra header lines.
std::string regReq(const std::string& extra,
                   const std::string& contact = "<sip:ue@10.1.1.1:5060>") {
  // The headers come in a fixed order, with the extra lines placed just before Content-Length, so
  // a test can add Expires, Authorization or Security headers without touching the rest. The
  // contact argument replaces the whole Contact value, so "*" or a URI with ;expires=... can be
  // given.
  return "REGISTER sip:ims.example.net SIP/2.0\r\n"
         "Via: SIP/2.0/UDP 10.1.1.1:5060;branch=z9hG4bK-r1\r\n"
         "Max-Forwards: 70\r\n"
         "To: <sip:alice@ims.example.net>\r\n"
         "From: <sip:alice@ims.example.net>;tag=f1\r\n"
         "Call-ID: call-1@ue\r\n"
         "CSeq: 1 REGISTER\r\n"
         "Contact: " +
         contact + "\r\n" + extra + "Content-Length: 0\r\n\r\n";
}
std::string regRsp(const std::string& line, const std::string& extra) {
  // Answers carry the same Via, Call-ID and CSeq as regReq, plus a To tag. The state machine reads
  // the answer code from the event, not from this status line, so callers pass both.
  return "SIP/2.0 " + line +
         "\r\n"
         "Via: SIP/2.0/UDP 10.1.1.1:5060;branch=z9hG4bK-r1\r\n"
         "To: <sip:alice@ims.example.net>;tag=t1\r\n"
         "From: <sip:alice@ims.example.net>;tag=f1\r\n"
         "Call-ID: call-1@ue\r\n"
         "CSeq: 1 REGISTER\r\n" +
         extra + "Content-Length: 0\r\n\r\n";
}

// Builds the event record the state machine reads; the memset leaves every field not set here at
// zero.
TorqBindEvt_ evtOf(BcmEvtId id, SipMsgId msg, xui16 code = 0) {
  TorqBindEvt_ e;
  memset(&e, 0, sizeof(e));
  e.evtId = id;
  e.msgId = msg;
  e.method = sipMethod_REGISTER;
  e.rspCode = code;
  // The class is code / 100 cast straight into SipRspCls, so 401 gives 4 and 200 gives 2. A zero
  // code, used for requests and time-outs, gives sipRspCls_none.
  e.rspCls = code == 0 ? sipRspCls_none : static_cast<SipRspCls>(code / 100);
  return e;
}

// Tests build bindings in BindFixture's private store and drive torqRegBindBSM directly. The
// subscription table is installed so that a PBX registration can start a subscription, which
// BcmTestPics records.
class TorqRegBsm : public BindFixture {
 protected:
  void SetUp() override {
    BindFixture::SetUp();
    // Clears the calls an earlier test recorded before the table is registered, so
    // BcmTestPics::sCalls holds only this test's subscription events.
    BcmTestPics::sReset();
    ASSERT_EQ(mFrame->mInitBcsm(BCSM_TYPE_subs, BcmTestPics::sTable, 10), uTrue);
  }
  void TearDown() override {
    BindFixture::TearDown();
    bcmTestFrame();
  }
  // Runs one event with a message made of text (none when empty).
  void run(BcmPBindCTX_* b, BcmEvtId id, const std::string& text, xui16 code = 0) {
    // The message lives until the state machine returns. An empty text gives no message and
    // message id 0, as a time-out carries.
    std::unique_ptr<BcmMsg> m(text.empty() ? nullptr : new BcmMsg(text));
    TorqBindEvt_ e = evtOf(id, m ? m->mId : 0, code);
    torqRegBindBSM(&e, b);
  }
  // A Registered binding with its row already written, so a later removal of it shows up as a DEL
  // log line.
  BcmPBindCTX_* registered() {
    BcmPBindCTX_* b = newBind(kAor, kUe, kUe, 5060, bcmPRegState_Registered);
    b->mFlags.mRegistered = 1;
    torqSyncBindCtx(b, TORQ_SYNC_INSERT);
    return b;
  }
};

const std::string kOk3600 = regRsp("200 OK", "Contact: <sip:ue@10.1.1.1:5060>\r\nExpires: 3600\r\n");
const std::string k401 = regRsp("401 Unauthorized",
                                "WWW-Authenticate: Digest realm=\"ims.example.net\", nonce=\"bm9uY2U=\", "
                                "algorithm=AKAv1-MD5, ik=\"00112233445566778899aabbccddeeff\", "
                                "ck=\"ffeeddccbbaa99887766554433221100\"\r\n");

// Every row of the table: what one event does to a binding in one state.
TEST_F(TorqRegBsm, EveryStateAndEvent) {
  // Not a BcmPRegState: it marks the rows where the binding must be freed.
  constexpr xui32 kGone = 99;
  // Every case arms the refresh_await timer first, so kKept means that same timer id is still in
  // mTimer and still running.
  constexpr BkTTmMsec64 kKept = -1;   // the timer set before still runs
  constexpr BkTTmMsec64 kNone = 0;    // no timer runs
  struct Case {
    const char* mWhat;
    BcmPRegState mFrom;
    bool mRegistered;  // mRegistered and a row before the event
    BcmEvtId mEvt;
    std::string mMsg;
    xui16 mCode;
    xui32 mTo;              // state, or kGone
    BkTTmMsec64 mTimerMs;   // kKept, kNone or the new timer's time
    // Counted from the INS and DEL log lines of the row sync. The log opens after setup, so the
    // insert made for mRegistered cases is not counted.
    int mIns, mDel;         // row writes and deletes
  } cases[] = {
      {"first REGISTER", bcmPRegState_Null, false, bcmTrEvtId_RecvReq, regReq(""), 0, bcmPRegState_Registering,
       kKept, 0, 0},
      {"first REGISTER without message", bcmPRegState_Null, false, bcmTrEvtId_RecvReq, "", 0, kGone, kNone, 0, 0},
      {"an answer in Null", bcmPRegState_Null, false, bcmTrEvtId_RecvSuccRsp, kOk3600, 200, kGone, kNone, 0, 0},
      {"all-ones event", bcmPRegState_Null, false, ~static_cast<BcmEvtId>(0), "", 0, kGone, kNone, 0, 0},
      {"accepted", bcmPRegState_Registering, false, bcmTrEvtId_RecvSuccRsp, kOk3600, 200, bcmPRegState_Registered,
       3632000, 1, 0},
      {"challenged", bcmPRegState_Registering, false, bcmTrEvtId_RecvFailRsp, k401, 401, bcmPRegState_Challenging,
       5000, 0, 0},
      {"challenged by a proxy", bcmPRegState_Authenticating, false, bcmTrEvtId_RecvFailRsp,
       regRsp("407 Proxy Authentication Required", ""), 407, bcmPRegState_Challenging, 5000, 0, 0},
      {"rejected", bcmPRegState_Registering, false, bcmTrEvtId_RecvFailRsp, regRsp("403 Forbidden", ""), 403, kGone,
       kNone, 0, 0},
      {"time-out, never registered", bcmPRegState_Registering, false, bcmTrEvtId_TimeOut, "", 0, kGone, kNone, 0, 0},
      {"time-out, re-authenticating", bcmPRegState_Authenticating, true, bcmTrEvtId_TimeOut, "", 0,
       bcmPRegState_Registered, kKept, 0, 0},
      {"stray answer while challenging", bcmPRegState_Challenging, false, bcmTrEvtId_RecvSuccRsp, kOk3600, 200,
       bcmPRegState_Challenging, kKept, 0, 0},
      {"authenticated REGISTER", bcmPRegState_Challenging, false, bcmTrEvtId_RecvReq,
       regReq("Authorization: Digest username=\"alice@ims.example.net\", realm=\"ims.example.net\", "
              "nonce=\"bm9uY2U=\", uri=\"sip:ims.example.net\", response=\"00\"\r\n"),
       0, bcmPRegState_Authenticating, kNone, 0, 0},
      {"re-authentication accepted", bcmPRegState_Authenticating, true, bcmTrEvtId_RecvSuccRsp, kOk3600, 200,
       bcmPRegState_Registered, 3632000, 0, 0},
      {"refresh", bcmPRegState_Registered, true, bcmTrEvtId_RecvReq, regReq("Expires: 3600\r\n"), 0,
       bcmPRegState_Reregistering, kKept, 0, 0},
      {"refresh without any expiry", bcmPRegState_Registered, true, bcmTrEvtId_RecvReq, regReq(""), 0,
       bcmPRegState_Reregistering, kKept, 0, 0},
      {"parameter beats header", bcmPRegState_Registered, true, bcmTrEvtId_RecvReq, regReq("Expires: 0\r\n",
       "<sip:ue@10.1.1.1:5060>;expires=3600"), 0, bcmPRegState_Reregistering, kKept, 0, 0},
      {"de-registration by header", bcmPRegState_Registered, true, bcmTrEvtId_RecvReq, regReq("Expires: 0\r\n"), 0,
       bcmPRegState_Deregistering, kKept, 0, 1},
      {"de-registration by parameter", bcmPRegState_Registered, true, bcmTrEvtId_RecvReq,
       regReq("Expires: 600\r\n", "<sip:ue@10.1.1.1:5060>;expires=0"), 0, bcmPRegState_Deregistering, kKept, 0, 1},
      {"de-registration by star", bcmPRegState_Registered, true, bcmTrEvtId_RecvReq, regReq("Expires: 0\r\n", "*"),
       0, bcmPRegState_Deregistering, kKept, 0, 1},
      {"a time-out while registered", bcmPRegState_Registered, true, bcmTrEvtId_TimeOut, "", 0,
       bcmPRegState_Registered, kKept, 0, 0},
      {"refresh accepted", bcmPRegState_Reregistering, true, bcmTrEvtId_RecvSuccRsp,
       regRsp("200 OK", "Contact: <sip:ue@10.1.1.1:5060>;expires=1800\r\n"), 200, bcmPRegState_Registered, 1832000,
       0, 0},
      {"refresh challenged", bcmPRegState_Reregistering, true, bcmTrEvtId_RecvFailRsp, k401, 401,
       bcmPRegState_Challenging, 5000, 0, 0},
      {"refresh: user unknown", bcmPRegState_Reregistering, true, bcmTrEvtId_RecvFailRsp,
       regRsp("404 Not Found", ""), 404, kGone, kNone, 0, 1},
      {"refresh refused", bcmPRegState_Reregistering, true, bcmTrEvtId_RecvFailRsp, regRsp("403 Forbidden", ""), 403,
       bcmPRegState_Registered, kKept, 0, 0},
      {"refresh failed", bcmPRegState_Reregistering, true, bcmTrEvtId_RecvFailRsp,
       regRsp("500 Server Internal Error", ""), 500, bcmPRegState_Registered, kKept, 0, 0},
      {"refresh timed out", bcmPRegState_Reregistering, true, bcmTrEvtId_TimeOut, "", 0, bcmPRegState_Reregistering,
       kKept, 0, 0},
      {"de-registered", bcmPRegState_Deregistering, false, bcmTrEvtId_RecvSuccRsp, kOk3600, 200, kGone, kNone, 0, 0},
      {"de-registration refused", bcmPRegState_Deregistering, false, bcmTrEvtId_RecvFailRsp,
       regRsp("500 Server Internal Error", ""), 500, kGone, kNone, 0, 0},
      {"de-registration timed out", bcmPRegState_Deregistering, false, bcmTrEvtId_TimeOut, "", 0,
       bcmPRegState_Deregistering, kKept, 0, 0},
      {"an unhandled event", bcmPRegState_Registering, false, bcmTrEvtId_NoACK, "", 0, bcmPRegState_Registering,
       kKept, 0, 0},
  };
  // Each case gets a fresh binding, and survivors are deleted at the end, so every row starts from
  // the same store.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    BcmPBindCTX_* b = newBind(kAor, kUe, kUe, 5060, c.mFrom);
    const BcmBcsmId id = b->mBindId;
    if (c.mRegistered) {
      b->mFlags.mRegistered = 1;
      torqSyncBindCtx(b, TORQ_SYNC_INSERT);
    }
    // A known timer armed before the event lets each row tell whether the state machine stopped
    // it, kept it or replaced it.
    ASSERT_EQ(torqRegSetTimer(b, torqRegTimerId_refresh_await, 600), uTrue);
    const xui32 before = b->mTimer;
    ApTestLog log(kLevels);
    run(b, c.mEvt, c.mMsg, c.mCode);
    EXPECT_EQ(log.mCount("  INS...clustId"), c.mIns) << log.mText();
    EXPECT_EQ(log.mCount("  DEL...clustId"), c.mDel) << log.mText();
    // A removed binding must also have lost its timer; the remaining checks need a live context.
    if (c.mTo == kGone) {
      EXPECT_FALSE(exists(id));
      EXPECT_FALSE(timerRuns(before, id));
      continue;
    }
    ASSERT_TRUE(exists(id));
    // Compared by name so that a failure prints the states rather than numbers.
    EXPECT_STREQ(STR_BcmPRegState(b->mBindState), STR_BcmPRegState(c.mTo));
    if (c.mTimerMs == kKept) {
      EXPECT_EQ(b->mTimer, before);
      EXPECT_TRUE(timerRuns(before, id));
    } else if (c.mTimerMs == kNone) {
      EXPECT_FALSE(timerRuns(before, id));
      EXPECT_EQ(b->mTimer, 0u);
    } else {
      EXPECT_FALSE(timerRuns(before, id));
      EXPECT_TRUE(timerRuns(b->mTimer, id));
      EXPECT_EQ(timerOf(b->mTimer).mGivenTimeMsec, c.mTimerMs);
    }
    // Frees a surviving binding so the next case's row counts and timers are its own.
    torqRegDelBind(b, uFalse);
  }
}

// Which expiry the accepted answer yields, and the refresh timer derived from it.
TEST_F(TorqRegBsm, ExpiryOfAnAcceptedRegistration) {
  struct Case {
    const char* mWhat;
    std::string mExtra;
    // The expiry expected in b->mExpires: -1 when the answer gives none, INT32_MAX when the header
    // value exceeds signed 32 bits.
    xi32 mExpires;
  } cases[] = {
      {"own contact's parameter beats the header",
       "Contact: <sip:other@10.2.2.2:5060>;expires=100, <sip:ue@10.1.1.1:5060>;expires=600\r\nExpires: 3600\r\n",
       600},
      {"another contact's parameter is not ours", "Contact: <sip:other@10.2.2.2:5060>;expires=100\r\nExpires: 90\r\n",
       90},
      {"a star ends the walk", "Contact: *, <sip:ue@10.1.1.1:5060>;expires=600\r\nExpires: 70\r\n", 70},
      {"neither", "Contact: <sip:ue@10.1.1.1:5060>\r\n", -1},
      {"zero", "Contact: <sip:ue@10.1.1.1:5060>;expires=0\r\n", 0},
      {"beyond 32 signed bits", "Contact: <sip:ue@10.1.1.1:5060>\r\nExpires: 4294967295\r\n", INT32_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    BcmPBindCTX_* b = newBind(kAor, kUe, kUe, 5060, bcmPRegState_Registering);
    run(b, bcmTrEvtId_RecvSuccRsp, regRsp("200 OK", c.mExtra), 200);
    ASSERT_TRUE(exists(b->mBindId));
    EXPECT_EQ(b->mBindState, bcmPRegState_Registered);
    EXPECT_EQ(b->mExpires, c.mExpires);
    // A timer runs only for 1 to 99999999 seconds and is set to the expiry plus 32 s, in ms: 600
    // gives 632000. Zero, -1 and the clamped INT32_MAX all leave mTimer at 0.
    if (c.mExpires >= 1 && c.mExpires < 100000000) {
      EXPECT_EQ(timerOf(b->mTimer).mGivenTimeMsec, (static_cast<BkTTmMsec64>(c.mExpires) + 32) * 1000);
    } else {
      // None, or beyond the wheel's reach: no timer.
      EXPECT_EQ(b->mTimer, 0u);
    }
    torqRegDelBind(b, uFalse);
  }
  // Without its canonical contact the expiry cannot be told: Registered,
  // expiry unknown, no timer.
  BcmPBindCTX_* b = newBind(kAor, kUe, kUe, 5060, bcmPRegState_Registering);
  // Emptying the canonical contact leaves nothing to match Contact entries against; the answer is
  // still accepted.
  b->mCanContact[0] = '\0';
  ApTestLog log(kLevels);
  run(b, bcmTrEvtId_RecvSuccRsp, kOk3600, 200);
  EXPECT_EQ(b->mBindState, bcmPRegState_Registered);
  EXPECT_EQ(b->mExpires, -1);
  EXPECT_EQ(b->mTimer, 0u);
  // The failure to work out the expiry is only logged, not turned into a rejection.
  EXPECT_TRUE(log.mHas("FAIL determineExpires")) << log.mText();
}

// The first 2xx: Service-Route, the associated identities filed under the
// binding, times, the replaced binding gone with its row; a refresh keeps
// the row and the first time.
TEST_F(TorqRegBsm, FirstAcceptanceAndRefresh) {
  // An older registered binding with its AOR filed under its id, which the new binding will
  // replace.
  BcmPBindCTX_* old = registered();
  const BcmBcsmId oldId = old->mBindId;
  ASSERT_EQ(torqInsertPuidHash(kAor, kClust, oldId), uTrue);
  BcmPBindCTX_* b = newBind(kAor, kUe, kUe, 5060, bcmPRegState_Null);
  const BcmBcsmId id = b->mBindId;
  // Naming the older binding as replaced makes the first accepted answer remove it.
  b->mReplaceBindId = oldId;
  // The first REGISTER moves the Null binding to Registering and files the AOR under the new id.
  run(b, bcmTrEvtId_RecvReq, regReq("Expires: 600\r\n"));
  EXPECT_TRUE(puidNames(kAor, id));

  // Opened after setup so the counts below hold only the writes made by the answers.
  ApTestLog log(kLevels);
  // Four associated identities: the one containing a space is dropped, and the last loses its
  // display name, port and parameters, which leaves three.
  run(b, bcmTrEvtId_RecvSuccRsp,
      regRsp("200 OK",
             "Contact: <sip:ue@10.1.1.1:5060>;expires=600\r\n"
             "Service-Route: <sip:orig@scscf.ims.example.net;lr>\r\n"
             "P-Associated-URI: <sip:alice@ims.example.net>, <tel:+15550100>, <sip:bad uri>, "
             "\"Alice\" <sip:alice.smith@ims.example.net:5061;user=phone>\r\n"),
      200);
  ASSERT_TRUE(exists(id));
  EXPECT_EQ(b->mBindState, bcmPRegState_Registered);
  EXPECT_STREQ(b->mServiceRte, "<sip:orig@scscf.ims.example.net;lr>");
  ASSERT_EQ(b->mPAssocURICnt, 3);
  EXPECT_STREQ(b->mPAssocURI[0], "sip:alice@ims.example.net");
  EXPECT_STREQ(b->mPAssocURI[1], "tel:+15550100");
  EXPECT_STREQ(b->mPAssocURI[2], "sip:alice.smith@ims.example.net");
  // Set because the AOR is among the stored identities.
  EXPECT_TRUE(b->mFlags.mAorInAssocURI);
  EXPECT_TRUE(b->mFlags.mRegistered);
  EXPECT_TRUE(b->mFlags.mIsSynced);
  EXPECT_FALSE(b->mFlags.mIsVDNRegi);
  // Each stored identity is filed under the new binding.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(puidNames(b->mPAssocURI[i], id)) << i;
  // The first acceptance sets only the initial registration time; the last time stays zero until a
  // refresh is accepted.
  EXPECT_NE(b->mBindTime.mInitRegiTime.tv_sec, 0);
  EXPECT_EQ(b->mBindTime.mLastRegiTime.tv_sec, 0);
  // The replaced binding: its row deleted once, the context gone.
  EXPECT_EQ(b->mReplaceBindId, 0u);
  EXPECT_FALSE(exists(oldId));
  EXPECT_FALSE(puidNames(kAor, oldId));
  // One delete for the replaced binding's row and one insert for the new binding's row.
  EXPECT_EQ(log.mCount("  DEL...clustId"), 1) << log.mText();
  EXPECT_EQ(log.mCount("  INS...clustId"), 1);
  // No distributor here: neither table insert nor notice took.
  EXPECT_FALSE(b->mFlags.mIns2SipLD);
  EXPECT_FALSE(b->mFlags.mNotiReg2Sld);
  EXPECT_TRUE(log.mHas("sldSend(sldMsgTypeReg) fail. err(1:"));
  // Not a PBX: no subscription.
  EXPECT_TRUE(BcmTestPics::sCalls.empty());
  EXPECT_EQ(b->mSubsCtxId, 0u);

  // Refresh: row kept, the first time kept, the last time set, new timer.
  const timeval first = b->mBindTime.mInitRegiTime;
  run(b, bcmTrEvtId_RecvReq, regReq("Expires: 1200\r\n"));
  ASSERT_EQ(b->mBindState, bcmPRegState_Reregistering);
  run(b, bcmTrEvtId_RecvSuccRsp, regRsp("200 OK", "Contact: <sip:ue@10.1.1.1:5060>\r\nExpires: 1200\r\n"), 200);
  EXPECT_EQ(b->mBindState, bcmPRegState_Registered);
  EXPECT_EQ(b->mBindTime.mInitRegiTime.tv_sec, first.tv_sec);
  EXPECT_NE(b->mBindTime.mLastRegiTime.tv_sec, 0);
  // Expires 1200 gives (1200 + 32) * 1000 = 1232000 ms.
  EXPECT_EQ(timerOf(b->mTimer).mGivenTimeMsec, 1232000);
  // The stored identities are replaced by each accepted answer, not merged with the old ones.
  EXPECT_EQ(b->mPAssocURICnt, 0);  // the answer named none this time
  // The counts are unchanged, so the accepted refresh neither wrote nor deleted a row.
  EXPECT_EQ(log.mCount("  INS...clustId"), 1);
  EXPECT_EQ(log.mCount("  DEL...clustId"), 1);
}

// More identities than a binding holds: the first 16 are kept, the rest
// logged; the distributor's list stops at 10.
TEST_F(TorqRegBsm, TooManyAssociatedIdentities) {
  // Forty identities, u0 to u39, separated by commas.
  std::string many;
  for (int i = 0; i < 40; ++i)
    many += (i ? ", <sip:u" : "<sip:u") + std::to_string(i) + "@ims.example.net>";
  BcmPBindCTX_* b = newBind(kAor, kUe, kUe, 5060, bcmPRegState_Registering);
  ApTestLog log(kLevels);
  run(b, bcmTrEvtId_RecvSuccRsp,
      regRsp("200 OK", "Contact: <sip:ue@10.1.1.1:5060>\r\nExpires: 60\r\nP-Associated-URI: " + many + "\r\n"), 200);
  ASSERT_TRUE(exists(b->mBindId));
  EXPECT_EQ(b->mBindState, bcmPRegState_Registered);
  // Only the first 16, u0 to u15, are stored; each of the remaining 24 is logged once.
  ASSERT_EQ(b->mPAssocURICnt, 16);
  EXPECT_STREQ(b->mPAssocURI[15], "sip:u15@ims.example.net");
  EXPECT_EQ(log.mCount("more than 16 P-Associated-URIs"), 24) << log.mText();
  // The list sent to the distributor fills at 10 entries, before the binding's own limit of 16.
  EXPECT_TRUE(log.mHas("load-distributor list full (10)"));
  // The AOR is not among u0 to u15, so the flag stays clear.
  EXPECT_FALSE(b->mFlags.mAorInAssocURI);
  // Removal walks the 16 it filed.
  torqRegDelBind(b, uFalse);
  BcmPPuid2Bind_* e = nullptr;
  // The 16th identity's entry is gone after deletion, so removal walked everything that was filed.
  EXPECT_EQ(torqGetPuid2Bind("sip:u15@ims.example.net", kClust, &e), uFalse);
}

TEST_F(TorqRegBsm, ChallengeKeepsTheKeysAndRejectionDropsTheReplacedBinding) {
  BcmPBindCTX_* b = newBind(kAor, kUe, kUe, 5060, bcmPRegState_Registering);
  ApTestLog log(kLevels);
  // The binding is not yet registered, so the challenge also tries to file the AOR with the
  // distributor.
  run(b, bcmTrEvtId_RecvFailRsp, k401, 401);
  EXPECT_EQ(b->mBindState, bcmPRegState_Challenging);
  // The 401's ik and ck parameters are kept as given.
  EXPECT_STREQ(b->mIK, "00112233445566778899aabbccddeeff");
  EXPECT_STREQ(b->mCK, "ffeeddccbbaa99887766554433221100");
  // Not registered yet: the AOR goes to the distributor (refused here).
  EXPECT_TRUE(log.mHas("FAIL mCtrlLDtbl(sldCtrlTypeInsert clustId:3 aor:sip:alice@ims.example.net)"))
      << log.mText();
  // The UE does not answer within 5 s: the binding is removed.
  const BcmBcsmId id = b->mBindId;
  // Fifty ticks leave the binding in place; the fifty-first fires the challenge timer and removes
  // it.
  bcmTestTick100(50);
  EXPECT_TRUE(exists(id));
  bcmTestTick100(1);
  EXPECT_FALSE(exists(id));

  // Rejection of a new binding that replaces an older one removes both.
  BcmPBindCTX_* older = registered();
  const BcmBcsmId olderId = older->mBindId;
  // An authenticating, already protected binding that names the older one as replaced.
  BcmPBindCTX_* c = newBind(kAor, kUe, kUe, 5060, bcmPRegState_Authenticating);
  const BcmBcsmId cid = c->mBindId;
  c->mReplaceBindId = olderId;
  c->mIPSecState = secState_PROTECTED;
  // A 403 to the authenticated REGISTER removes this binding and, because it names a replaced one,
  // the older binding too.
  run(c, bcmTrEvtId_RecvFailRsp, regRsp("403 Forbidden", ""), 403);
  EXPECT_FALSE(exists(cid));
  EXPECT_FALSE(exists(olderId));
}

// A binding whose policy session is open stays in Null for the handlers
// that end the session; the distributor is told the address is gone.
TEST_F(TorqRegBsm, NullWithAPolicySessionStays) {
  BcmPBindCTX_* b = registered();
  // With the policy session marked, the accepted de-registration leaves the binding in Null
  // instead of freeing it.
  b->mFlags.mQmAuthed = 1;
  // Marked as notified, so the end of the registration sends a de-registration notice, which fails
  // here.
  b->mFlags.mNotiReg2Sld = 1;
  run(b, bcmTrEvtId_RecvReq, regReq("Expires: 0\r\n"));
  ASSERT_EQ(b->mBindState, bcmPRegState_Deregistering);
  ApTestLog log(kLevels);
  run(b, bcmTrEvtId_RecvSuccRsp, kOk3600, 200);
  ASSERT_TRUE(exists(b->mBindId));
  EXPECT_EQ(b->mBindState, bcmPRegState_Null);
  EXPECT_EQ(log.mCount("sldSend(sldMsgTypeReg) fail. err(1:"), 1) << log.mText();
  EXPECT_TRUE(b->mFlags.mNotiReg2Sld);  // a failed notice leaves the flag
  // Without the session the next event in Null removes it.
  b->mFlags.mQmAuthed = 0;
  // Any event in Null with no session open frees the binding.
  run(b, bcmTrEvtId_TimeOut, "");
  EXPECT_FALSE(exists(b->mBindId));
}

// The authenticated REGISTER of a UE under security agreement must repeat
// its offer and echo this node's mechanism.
TEST_F(TorqRegBsm, SecurityAgreementOfTheAuthenticatedRegister) {
  const std::string client =
      "Security-Client: ipsec-3gpp; alg=hmac-sha-1-96; spi-c=1111; spi-s=2222; port-c=5062; port-s=5064\r\n";
  const std::string verify =
      "Security-Verify: ipsec-3gpp; alg=hmac-sha-1-96; spi-c=3333; spi-s=4444; port-c=5066; port-s=5068\r\n";
  // Differs from client only in spi-c.
  const std::string otherClient =
      "Security-Client: ipsec-3gpp; alg=hmac-sha-1-96; spi-c=9999; spi-s=2222; port-c=5062; port-s=5064\r\n";
  // Differs from verify only in port-s.
  const std::string otherVerify =
      "Security-Verify: ipsec-3gpp; alg=hmac-sha-1-96; spi-c=3333; spi-s=4444; port-c=5066; port-s=5070\r\n";
  // The offer and the answer as the binding keeps them.
  BcmMsg offer(regReq(client + verify));
  Security_ cl, sv;
  memset(&cl, 0, sizeof(cl));
  memset(&sv, 0, sizeof(sv));
  BCM_SecMechanismName n;
  ASSERT_EQ(bcmSipMsgGetSecurityClient(offer.mId, &n, &cl.mParm), uTrue);
  bcmPCopySecMechName(&cl.mName, &n);
  cl.mUsed = cl.mIsParm = uTrue;
  ASSERT_EQ(bcmSipMsgGetSecurityVerify(offer.mId, &n, &sv.mParm), uTrue);
  bcmPCopySecMechName(&sv.mName, &n);
  sv.mUsed = sv.mIsParm = uTrue;

  struct Case {
    const char* mWhat;
    std::string mHdrs;
    bool mServerUsed;
    SecState mSec;
    BcmPRegState mTo;
    const char* mLine;  // null: none expected
  } cases[] = {
      {"matching", client + verify, true, secState_PROCESSING, bcmPRegState_Authenticating, nullptr},
      {"no agreement asked", "", true, secState_UNPROTECTED, bcmPRegState_Authenticating, nullptr},
      {"no Security-Client", verify, true, secState_PROCESSING, bcmPRegState_Challenging,
       "Not Found Hdr : Security-Client"},
      {"another offer", otherClient + verify, true, secState_PROCESSING, bcmPRegState_Challenging,
       "FAIL - Invalid Security-Client Hdr..."},
      {"no Security-Verify", client, true, secState_PROCESSING, bcmPRegState_Challenging,
       "Not Found Hdr : Security-Verify"},
      {"no mechanism of ours", client + verify, false, secState_PROCESSING, bcmPRegState_Challenging,
       "FAIL - Not existed Security-Server..."},
      {"another echo goes on", client + otherVerify, true, secState_PROCESSING, bcmPRegState_Authenticating,
       "FAIL - Invalid Security-Verify Hdr..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    BcmPBindCTX_* b = newBind(kAor, kUe, kUe, 5060, bcmPRegState_Challenging);
    // Only the PROCESSING state checks the agreement; UNPROTECTED lets the REGISTER through
    // unchecked.
    b->mIPSecState = c.mSec;
    b->mClient = cl;
    b->mServer = sv;
    // A cleared mServer.mUsed leaves the binding no mechanism of its own for the echo to match.
    b->mServer.mUsed = c.mServerUsed ? uTrue : uFalse;
    // A pending timer, so mTimer at zero afterwards shows the request cancelled it whatever the
    // outcome.
    ASSERT_EQ(torqRegSetTimer(b, torqRegTimerId_reg_await, 5), uTrue);
    ApTestLog log(kLevels);
    run(b, bcmTrEvtId_RecvReq,
        regReq(c.mHdrs + "Authorization: Digest username=\"alice@ims.example.net\", realm=\"ims.example.net\", "
                         "nonce=\"bm9uY2U=\", uri=\"sip:ims.example.net\", response=\"00\"\r\n"));
    ASSERT_TRUE(exists(b->mBindId));
    EXPECT_EQ(b->mBindState, c.mTo);
    EXPECT_EQ(b->mTimer, 0u);  // cancelled either way
    // The private identity comes from the Authorization username in every case, including those
    // sent back to Challenging.
    EXPECT_STREQ(b->mPrid, "alice@ims.example.net");
    if (c.mLine != nullptr) {
      EXPECT_TRUE(log.mHas(c.mLine)) << log.mText();
    }
    torqRegDelBind(b, uFalse);
  }

  // De-registration drops the IPsec records with the row.
  BcmPBindCTX_* b = registered();
  b->mIPSecState = secState_PROTECTED;
  b->mClient = cl;
  ApTestLog log(kLevels);
  // The IPsec records are dropped with the row on the request itself, before any answer arrives.
  run(b, bcmTrEvtId_RecvReq, regReq("Expires: 0\r\n"));
  EXPECT_EQ(b->mBindState, bcmPRegState_Deregistering);
  EXPECT_EQ(b->mIPSecState, secState_UNPROTECTED);
  EXPECT_EQ(b->mClient.mUsed, uFalse);
  EXPECT_FALSE(b->mFlags.mRegistered);
  EXPECT_FALSE(b->mFlags.mIsSynced);
}

// A PBX registration (P-Profile-Key in the 2xx) subscribes to "reg"; an
// accepted refresh subscribes again only when the subscription is gone.
TEST_F(TorqRegBsm, PbxRegistrationSubscribes) {
  // The P-Profile-Key is what makes the accepted answer a PBX registration.
  const std::string ok = regRsp("200 OK",
                                "Contact: <sip:ue@10.1.1.1:5060>\r\nExpires: 600\r\n"
                                "P-Profile-Key: <sip:!.*!@pbx.ims.example.net>\r\n");
  BcmPBindCTX_* b = newBind(kAor, kUe, kUe, 5060, bcmPRegState_Registering);
  ApTestLog log(kLevels);
  run(b, bcmTrEvtId_RecvSuccRsp, ok, 200);
  ASSERT_TRUE(exists(b->mBindId));
  EXPECT_TRUE(b->mFlags.mIsVDNRegi);
  EXPECT_TRUE(log.mHas("PBX REGISTRATION. (AOR:sip:alice@ims.example.net Wildcarded URI:sip:!.*!@pbx.ims.example.net "
                       "CONTACT:sip:ue@10.1.1.1)"))
      << log.mText();
  // Exactly one subscription start is recorded, and it is linked back to the binding through
  // mSubsCtxId and mUserBindId.
  ASSERT_EQ(BcmTestPics::sCalls.size(), 1u);
  EXPECT_EQ(BcmTestPics::sCalls[0].mEvtId, static_cast<BcmEvtId>(bcmSubsEvtId_InitiateSubs));
  BcmPSubsCTX_* s = nullptr;
  ASSERT_EQ(torqFindSubsCtx(b->mSubsCtxId, &s), uTrue);
  EXPECT_EQ(s->mUserBindId, b->mBindId);
  EXPECT_STREQ(s->mEvent, "reg");

  // Refresh while the subscription exists: none started.
  run(b, bcmTrEvtId_RecvReq, regReq("Expires: 600\r\n"));
  run(b, bcmTrEvtId_RecvSuccRsp, ok, 200);
  EXPECT_EQ(BcmTestPics::sCalls.size(), 1u);
  // The subscription ended meanwhile: the refresh starts a new one.
  const xui64 firstSubs = b->mSubsCtxId;
  // Freed without telling the binding, so mSubsCtxId still holds an id that no longer resolves,
  // and the next accepted refresh starts a new subscription.
  torqFreeSubsCtx(s);
  run(b, bcmTrEvtId_RecvReq, regReq("Expires: 600\r\n"));
  run(b, bcmTrEvtId_RecvSuccRsp, ok, 200);
  ASSERT_EQ(BcmTestPics::sCalls.size(), 2u);
  EXPECT_NE(b->mSubsCtxId, firstSubs);
  EXPECT_EQ(torqFindSubsCtx(b->mSubsCtxId, &s), uTrue);
}

// ---------------------------------------------------------------------------
// Against the fake distributor: the table insert and both notices.

class TorqRegBsmSld : public sldctest::SldcFixture {
 protected:
  // Cluster and instance in which the binding is allocated; the store is built for this cluster.
  static constexpr xui8 kClust = 3;
  static constexpr xui8 kInst = 2;
  void SetUp() override {
    bcmTestWorld();
    // Brings the fake distributor into service before the frame is pointed at its client.
    ASSERT_NO_FATAL_FAILURE(startInService(1));
    mF = bcmTestFrame();
    // Points the frame at the fake distributor's client and marks both services up, so table
    // inserts and notices are actually sent.
    mF->mSldcEntity = mClient;
    mF->mSldcService = uTrue;
    mF->mNrcService = uTrue;
    mF->mInstID = kInst;
    BcmTestPics::sReset();
    ASSERT_EQ(mF->mInitBcsm(BCSM_TYPE_subs, BcmTestPics::sTable, 10), uTrue);
    g_TorqMain.mBindTbl = nullptr;
    // A new key from mKeys gives this store its own memory, separate from any earlier test's
    // bindings.
    torqTestStoreParam(&mParam, static_cast<xui32>(mKeys.mNew()), 4, 2, 2, kClust);
    mStore.reset(new BcmPcscfCtxMgr(&mParam));
    ASSERT_EQ(mStore->mIsValid, uTrue);
  }
  void TearDown() override {
    // The store goes first, then its global instance pointer and the frame's client, and only then
    // does the base fixture stop the fake distributor.
    mStore.reset();
    BcmPcscfCtxMgr::sInstance = nullptr;
    mF->mSldcEntity = nullptr;
    bcmTestFrame();
    SldcFixture::TearDown();
  }
  // Waits until at least want frames of the type have arrived and allows 50 more for late ones. It
  // returns that type's frames and drops every stored frame of every type; with want 0 it only
  // drains.
  std::vector<sldctest::Frame> mTake(xi32 type, size_t want) {
    run([&] { return mFake.frames(type).size() >= want; });
    settle(50);
    std::vector<sldctest::Frame> got = mFake.frames(type);
    mFake.mFrames.clear();
    return got;
  }
  // Reads the body as an SldCtrlTbl: a short body is zero-padded and a long one is cut to the
  // struct size. At most SLD_MAX_TBL_KEY keys are read, whatever mKeyNum says.
  static std::vector<std::string> keysOf(const sldctest::Frame& f, std::vector<std::string>* vdns) {
    SldCtrlTbl t;
    memset(&t, 0, sizeof(t));
    memcpy(&t, f.mBody.data(), f.mBody.size() < sizeof(t) ? f.mBody.size() : sizeof(t));
    std::vector<std::string> keys;
    for (xui32 i = 0; i < t.mKeyNum && i < SLD_MAX_TBL_KEY; ++i) {
      keys.emplace_back(t.mKeyInfo[i].mKey);
      if (vdns != nullptr) vdns->emplace_back(t.mKeyInfo[i].mVDN);
    }
    return keys;
  }
  // Like run, but always with a message, since each event here carries one.
  void runEvt(BcmPBindCTX_* b, BcmEvtId id, const std::string& text, xui16 code) {
    BcmMsg m(text);
    TorqBindEvt_ e = evtOf(id, m.mId, code);
    torqRegBindBSM(&e, b);
  }

  BcmTestFrame* mF = nullptr;
  shmtest::KeyGuard mKeys;
  BcmPcscfParam mParam;
  std::unique_ptr<BcmPcscfCtxMgr> mStore;
};

TEST_F(TorqRegBsmSld, RegistrationAsTheDistributorSeesIt) {
  // Drains the frames sent while the service was being brought up.
  mTake(sldMsgTypeCtrlTbl, 0);
  BcmPBindCTX_* b = nullptr;
  // Allocated straight from the store, so only the fields set below hold values for this test.
  ASSERT_EQ(torqAllocBindCtx(kClust, kInst, &b), uTrue);
  const BcmBcsmId id = b->mBindId;
  snprintf(b->mAor, sizeof(b->mAor), "%s", kAor);
  // A sips contact with port 5061; the distributor later receives it without the port.
  snprintf(b->mCanContact, sizeof(b->mCanContact), "%s", "sips:ue@10.1.1.1:5061");
  b->mRmtAddr = addr("203.0.113.9", 5061);
  b->mBindState = bcmPRegState_Registering;

  // The challenge files the AOR alone.
  runEvt(b, bcmTrEvtId_RecvFailRsp, k401, 401);
  // The challenge sends a table insert holding the AOR as its only key.
  std::vector<sldctest::Frame> tbl = mTake(sldMsgTypeCtrlTbl, 1);
  ASSERT_EQ(tbl.size(), 1u);
  EXPECT_EQ(keysOf(tbl[0], nullptr), std::vector<std::string>{kAor});
  EXPECT_TRUE(b->mFlags.mIns2SipLD);
  // The authenticated REGISTER moves the binding to Authenticating so that the 2xx can complete
  // it.
  runEvt(b, bcmTrEvtId_RecvReq, regReq(""), 0);
  ASSERT_EQ(b->mBindState, bcmPRegState_Authenticating);

  // The 2xx: identities (the AOR not among them, so it follows), the
  // contact without its port, the wildcarded profile key with the AOR as
  // its VDN; then the registration notice.
  runEvt(b, bcmTrEvtId_RecvSuccRsp,
         regRsp("200 OK",
                "Contact: <sips:ue@10.1.1.1:5061>\r\nExpires: 600\r\n"
                "P-Associated-URI: <sip:pbx@ims.example.net>, <tel:+15550100>\r\n"
                "P-Profile-Key: <sip:!.*!@pbx.ims.example.net>\r\n"),
         200);
  ASSERT_EQ(b->mBindState, bcmPRegState_Registered);
  // The notice is awaited and read before mTake, because mTake clears frames of every type.
  run([&] { return mFake.frames(sldMsgTypeReg).size() >= 1; });
  std::vector<sldctest::Frame> reg = mFake.frames(sldMsgTypeReg);
  tbl = mTake(sldMsgTypeCtrlTbl, 1);
  ASSERT_EQ(tbl.size(), 1u);
  std::vector<std::string> vdns;
  // The keys arrive in this order: the associated identities, then the AOR because it was not
  // among them, then the contact without its port, then the profile key.
  EXPECT_EQ(keysOf(tbl[0], &vdns),
            (std::vector<std::string>{"sip:pbx@ims.example.net", "tel:+15550100", kAor, "sips:ue@10.1.1.1",
                                      "sip:!.*!@pbx.ims.example.net"}));
  ASSERT_EQ(vdns.size(), 5u);
  // Only the profile key carries a VDN, which is the AOR; the identities carry none.
  EXPECT_EQ(vdns[4], kAor);
  EXPECT_EQ(vdns[0], "");
  ASSERT_EQ(reg.size(), 1u);
  EXPECT_EQ(reg[0].wireLen(), 152u);
  // The notice body names the remote address and port as address/port.
  EXPECT_EQ(std::string(reg[0].mBody.c_str()), "203.0.113.9/5061");
  EXPECT_TRUE(b->mFlags.mNotiReg2Sld);
  // The profile key made this a PBX registration, so one subscription start was recorded.
  EXPECT_EQ(BcmTestPics::sCalls.size(), 1u);

  // De-registration: the address withdrawn when the binding ends.
  runEvt(b, bcmTrEvtId_RecvReq, regReq("Expires: 0\r\n", "<sips:ue@10.1.1.1:5061>"), 0);
  ASSERT_EQ(b->mBindState, bcmPRegState_Deregistering);
  runEvt(b, bcmTrEvtId_RecvSuccRsp, kOk3600, 200);
  std::vector<sldctest::Frame> dereg = mTake(sldMsgTypeDereg, 1);
  ASSERT_EQ(dereg.size(), 1u);
  // The withdrawal names the same address/port as the registration notice.
  EXPECT_EQ(std::string(dereg[0].mBody.c_str()), "203.0.113.9/5061");
  BcmPBindCTX_* none = nullptr;
  // The accepted de-registration frees the binding itself.
  EXPECT_EQ(torqFindBindCtx(id, &none), uFalse);
}

}  // namespace
