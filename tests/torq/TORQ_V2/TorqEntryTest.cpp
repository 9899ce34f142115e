// SIP event entry of the proxy on the framework's test frame: user selection
// over decoded requests, the transaction entry through a relay-mode harness
// stack (the framework's transaction callbacks in front, recording PIC
// tables behind), the legs of a transaction context, the four PIC tables,
// and the trace callbacks against the stand-in VASK library.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ATrcTestUtil.h"
#include "ApTestLog.h"
#include "BcmEvt.h"
#include "BcmMainTrc.h"
#include "BcmSipSnd.h"
#include "BcmTestFrame.h"
#include "BcmUtil.h"
#include "SipHarness.h"
#include "SipMsgApi.h"
#include "SipPeer.h"
#include "SipTrsApi.h"
#include "SipTrsEntity.h"
#include "TorqCtx.h"
#include "TorqPicTbl.h"
#include "TorqTestStore.h"
#include "TorqTrIf.h"
#include "TorqTrc.h"

namespace {

// Every context the entry allocates is expected to carry this cluster in its id, because the store
// is built on it; the new-request cases check bcmUtilGetClustId against it.
constexpr xui8 kClust = 1;  // the harness's cluster
const char kMyIP[] = "198.51.100.1";
// User selection compares this domain as exact text: "pcscf.example.net" selects the dialog user,
// while "PCSCF.example.net" falls to the App user.
const char kMyDomain[] = "pcscf.example.net";

// A From the stack's decoder would refuse, written into the next received
// request before the framework sees it (empty: none).
std::string g_fromOverride;

// Packs a context id into the pointer-sized user value the stack keeps. Tests can then compare
// sipTrsGetTrUserPtr's result with the id of the bound context. The cast goes through uintptr_t so
// the integer has pointer width before the conversion.
inline void* idPtr(BcmBcsmId id) { return reinterpret_cast<void*>(static_cast<uintptr_t>(id)); }

// A request from the UE (192.0.2.7) with its own branch and Call-ID.
std::string request(const std::string& method, const std::string& ruri, const std::string& extra = "",
                    const std::string& from = "<sip:alice@ims.example.net>") {
  static int sN = 0;
  const std::string n = std::to_string(++sN);
  // Extra headers go just before Content-Length and must end with their own CRLF, as the Event
  // lines in the cases do. The body is always empty.
  return method + " " + ruri + " SIP/2.0\r\n" + "Via: SIP/2.0/UDP 192.0.2.7:5070;branch=z9hG4bK-ent-" + n +
         "\r\n" + "Max-Forwards: 70\r\n" + "From: " + from + ";tag=f" + n + "\r\n" +
         "To: <sip:bob@ims.example.net>\r\n" + "Call-ID: ent-" + n + "@192.0.2.7\r\n" + "CSeq: 1 " + method +
         "\r\n" + extra + "Content-Length: 0\r\n\r\n";
}

// The frame with this node's addresses, a private store on the harness's
// cluster and, when asked for, a relay-mode stack whose application
// transactions go through the framework's callbacks to the proxy.
class TorqEntry : public ::testing::Test {
 protected:
  // The frame gets this node's addresses and ports. No stack exists yet; only tests that call
  // mStartStack push messages through one, while the selection and leg tests work on decoded
  // messages or bare contexts.
  void SetUp() override {
    mF = bcmTestFrame();
    snprintf(mF->mMyIP, sizeof(mF->mMyIP), "%s", kMyIP);
    snprintf(mF->mMyDomain, sizeof(mF->mMyDomain), "%s", kMyDomain);
    mF->mMyIPVer = ipVer_v4;
    mF->mMyOrigPort = 5060;
    mF->mMyTermPort = 5062;
    mF->mInstID = 1;
    // The key comes from mKeys, so this fixture's store sits in a segment of its own; the
    // remaining counts are passed as they stand.
    torqTestStoreParam(&mParam, static_cast<xui32>(mKeys.mNew()), 4, 2, 2, kClust);
    mStore.reset(new BcmPcscfCtxMgr(&mParam));
    // The store must come up valid. TearDown destroys it and then clears
    // BcmPcscfCtxMgr::sInstance, so no later test can reach the freed store through that pointer.
    ASSERT_EQ(mStore->mIsValid, uTrue);
    // Clears recorded calls and actions left by an earlier test before the tables are bound.
    BcmTestPics::sReset();
    // The tr and reg engines are bound to the same recording table. A REGISTER lands on the reg
    // engine and the other methods on tr, which the new-request test reads back with
    // bcmUtilGetBcsmType.
    ASSERT_EQ(mF->mInitBcsm(BCSM_TYPE_tr, BcmTestPics::sTable), uTrue);
    ASSERT_EQ(mF->mInitBcsm(BCSM_TYPE_reg, BcmTestPics::sTable), uTrue);
  }
  void TearDown() override {
    // Contexts can only be found through the recorded calls, so they are cleared before sReset
    // empties that record and before the stack goes.
    for (BcmPTrCTX_* c : mCtxs()) torqTrClear(c);
    if (mStack != nullptr) {
      SipEntity* e = mStack->mEntity;
      SipTrs* trs = nullptr;
      xi32 uid = 0;
      SipTrsUID* t = e->mTrsEntity->mTrsUID;
      // Walks the stack's transaction table from its start and ends each transaction still held,
      // with uTrue, so none outlives the entity it belongs to.
      t->mRewind();
      while (t->mNext(&trs, &uid, nullptr) == uTrue) (void)sipTermTrs(e, uid, uTrue);
    }
    // These hooks are process-wide. Left set, they would feed a later test's messages into lambdas
    // that use this test's frame callbacks.
    g_sipHarnessOnTrsRecv = nullptr;
    g_sipHarnessOnTrsEvent = nullptr;
    // The frame's entity pointer is dropped before the stack is destroyed, so the frame never
    // points at a freed entity.
    mF->mSipEntity = nullptr;
    mStack.reset();
    mStore.reset();
    BcmPcscfCtxMgr::sInstance = nullptr;
    BcmTestPics::sReset();
    bcmTestFrame();
  }
  // Must run before any sipHarnessPush or bcmSndSipReq. It sets mE, which every transaction call
  // in the tests uses.
  void mStartStack() {
    mStack.reset(new SipHarnessStack(SipHarnessStackOpt()));
    mE = mStack->mEntity;
    mF->mSipEntity = mE;
    // The proxy's selection becomes the stack's plug-in, so each received request is owned by App
    // or Dialog exactly as the selection tests expect.
    ASSERT_EQ(sipAdpSetPlugIn(mE, torqSipUserSelectFn), sipRtn_OK);
    // The harness's App user hands every message and event to the
    // framework's callbacks, as the framework's own stack does.
    g_sipHarnessOnTrsRecv = [](const SipHarnessTrsRecv& r) {
      // The override is written into the decoded message before the framework sees it, so the
      // entry meets a From that never came off the wire. An empty override leaves the message
      // untouched.
      if (!g_fromOverride.empty()) {
        SipMsgHdrValue v{&g_fromOverride[0], static_cast<xui32>(g_fromOverride.size())};
        EXPECT_EQ(sipMsgChgHdrValue(r.mMsgId, "From", v, 0), sipRtn_OK);
      }
      // The text is copied so a writable buffer can be passed on; an empty text is passed as null
      // with length 0.
      std::string text = r.mText;
      bcmSipTrsRecvMsgFn(r.mEntity, r.mTrsId, r.mMsgId, r.mTpInfo, text.empty() ? nullptr : &text[0],
                         static_cast<xui32>(text.size()), r.mUserPtr);
    };
    g_sipHarnessOnTrsEvent = [](const SipHarnessTrsEvent& ev) {
      // Events reach the framework with the harness link's transport info, not any carried by the
      // event.
      bcmSipTrsEventFn(ev.mEntity, ev.mTrsId, sipHarnessLinkTpInfo(), ev.mEvent, ev.mState, ev.mUserPtr);
    };
    // The framework callbacks dispatch to these two proxy handlers. Without them, relayed
    // transactions would never reach the PIC tables.
    mF->mCBList.mTrsRecvHandler = torqTrsRcvHdlr;
    mF->mCBList.mTrsEventFn = torqTrsEvtHdlr;
  }
  // The transaction contexts the recorded runs left, each once.
  std::vector<BcmPTrCTX_*> mCtxs() {
    std::vector<BcmPTrCTX_*> v;
    for (const BcmTestPicCall& c : BcmTestPics::sCalls) {
      BcmPTrCTX_* ctx = static_cast<BcmPTrCTX_*>(c.mCtx);
      // Contexts already freed, for example by a test's own torqTrClear, are skipped so TearDown
      // never clears one twice.
      if (ctx->mUsed != uTrue) continue;
      bool seen = false;
      // A linear scan: a context recorded several times, like the two events of one client
      // transaction, is listed once.
      for (BcmPTrCTX_* o : v) seen = seen || o == ctx;
      if (!seen) v.push_back(ctx);
    }
    return v;
  }
  // The count of entries the store's transaction manager holds. An accepted request raises it by
  // one, and a refused one leaves it unchanged.
  xui32 mTrHeld() { return mStore->mTrCtxMgr->mGetHoldEntryNum(); }
  // A prefix compare. "SIP/2.0 500" matches any relayed text whose first eleven characters are
  // exactly those, whatever reason phrase follows.
  bool mRelayed(const std::string& status) {
    for (const SipHarnessTextCall& c : g_sipHarnessRelayed)
      if (c.mText.compare(0, status.size(), status) == 0) return true;
    return false;
  }
  SipMsgId mDecode(const std::string& text) {
    // A deque never moves its elements on push_back, so the buffer handed to sipMsgDecode keeps
    // its address until the fixture is destroyed. A failed decode leaves id at 0.
    mTexts.push_back(text);
    SipMsgId id = 0;
    EXPECT_EQ(sipMsgDecode(&id, &mTexts.back()[0], static_cast<xui32>(mTexts.back().size())), sipRtn_OK) << text;
    return id;
  }

  BcmTestFrame* mF = nullptr;
  shmtest::KeyGuard mKeys;
  BcmPcscfParam mParam;
  std::unique_ptr<BcmPcscfCtxMgr> mStore;
  // Null unless mStartStack ran; TearDown only walks transactions when it is set.
  std::unique_ptr<SipHarnessStack> mStack;
  SipEntity* mE = nullptr;
  std::deque<std::string> mTexts;
};

// ---------------------------------------------------------------------------
// User selection.

TEST_F(TorqEntry, UserSelectionByMethodEventAndRequestUriHost) {
  struct Case {
    const char* mName;
    std::string mText;
    SipUserType mOwner;
  } cases[] = {
      {"REGISTER", request("REGISTER", "sip:ims.example.net"), sipUserType_App},
      {"OPTIONS", request("OPTIONS", "sip:bob@ims.example.net"), sipUserType_App},
      {"SUBSCRIBE", request("SUBSCRIBE", "sip:bob@ims.example.net", "Event: reg\r\n"), sipUserType_App},
      {"MESSAGE", request("MESSAGE", "sip:bob@ims.example.net"), sipUserType_App},
      {"PUBLISH", request("PUBLISH", "sip:bob@ims.example.net", "Event: presence\r\n"), sipUserType_App},
      {"PING", request("PING", "sip:bob@ims.example.net"), sipUserType_App},
      {"extension", request("FOOBAR", "sip:bob@ims.example.net"), sipUserType_App},
      {"INVITE", request("INVITE", "sip:bob@ims.example.net"), sipUserType_Dialog},
      {"ACK", request("ACK", "sip:bob@ims.example.net"), sipUserType_Dialog},
      {"BYE", request("BYE", "sip:bob@ims.example.net"), sipUserType_Dialog},
      {"CANCEL", request("CANCEL", "sip:bob@ims.example.net"), sipUserType_Dialog},
      {"PRACK", request("PRACK", "sip:bob@ims.example.net"), sipUserType_Dialog},
      {"REFER", request("REFER", "sip:bob@ims.example.net"), sipUserType_Dialog},
      {"INFO", request("INFO", "sip:bob@ims.example.net"), sipUserType_Dialog},
      {"UPDATE", request("UPDATE", "sip:bob@ims.example.net"), sipUserType_Dialog},
      // NOTIFY: telephone-event whatever the host; else by the host as text.
      {"NOTIFY telephone-event elsewhere", request("NOTIFY", "sip:bob@192.0.2.99", "Event: telephone-event\r\n"),
       sipUserType_Dialog},
      {"NOTIFY telephone-event;id=1", request("NOTIFY", "sip:bob@192.0.2.99", "Event: telephone-event;id=1\r\n"),
       sipUserType_App},
      {"NOTIFY to own IP", request("NOTIFY", "sip:pc@198.51.100.1:5060", "Event: reg\r\n"), sipUserType_Dialog},
      {"NOTIFY to own domain", request("NOTIFY", "sip:pc@pcscf.example.net", "Event: reg\r\n"), sipUserType_Dialog},
      {"NOTIFY to own domain other case", request("NOTIFY", "sip:pc@PCSCF.example.net", "Event: reg\r\n"),
       sipUserType_App},
      {"NOTIFY to a UE", request("NOTIFY", "sip:bob@192.0.2.7:5070", "Event: reg\r\n"), sipUserType_App},
      {"NOTIFY without Event", request("NOTIFY", "sip:bob@192.0.2.7"), sipUserType_App},
  };
  // Each case is decoded outside any stack and handed straight to the selection, then deleted, so
  // no message outlives its case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    const SipMsgId id = mDecode(c.mText);
    ASSERT_NE(id, 0u);
    // A null entity and a default transport show that the choice rests on the message alone.
    EXPECT_EQ(torqSipUserSelectFn(nullptr, 1, SipTpInfo(), id), c.mOwner);
    sipMsgDelete(id);
  }
}

TEST_F(TorqEntry, UserSelectionRefusesResponsesAndUnreadableMessages) {
  ApTestLog log(L_MIN);
  // A 200 answering a MESSAGE, decoded as a response; the selection takes only requests.
  const SipMsgId rsp = mDecode(sippeer::response(request("MESSAGE", "sip:bob@ims.example.net"), "200 OK", "t1"));
  ASSERT_NE(rsp, 0u);
  EXPECT_EQ(torqSipUserSelectFn(nullptr, 1, SipTpInfo(), rsp), sipUserType_None);
  EXPECT_TRUE(log.mHas("SIP-FS disoperated!!! --> a user-plugin can handle only SIP request message"));
  sipMsgDelete(rsp);
  // Id 0 is refused before any lookup of the message.
  EXPECT_EQ(torqSipUserSelectFn(nullptr, 1, SipTpInfo(), 0), sipUserType_None);
  EXPECT_TRUE(log.mHas("FAIL invalild msgId"));
  // A message that no longer exists.
  EXPECT_EQ(torqSipUserSelectFn(nullptr, 1, SipTpInfo(), rsp), sipUserType_None);
  // rsp was deleted above, so reading its type fails and the selection again returns None.
  EXPECT_TRUE(log.mHas("FAIL sipMsgGetType(msgId:"));
}

// ---------------------------------------------------------------------------
// Transaction entry.

TEST_F(TorqEntry, NewRequestGetsContextOfItsTypeDirectionAndPic) {
  // The stack runs the whole chain during the push, from the stack through the framework callbacks
  // to the entry and the recording table, so the single recorded call is present as soon as
  // sipHarnessPush returns.
  mStartStack();
  struct Case {
    const char* mName;
    std::string mText;
    B_bcsmType mType;
    B_bcsmDir mDir;
    B_bcsmPic mPic;
    SipMethod mMethod;
  } cases[] = {
      {"REGISTER", request("REGISTER", "sip:ims.example.net", "Contact: <sip:alice@192.0.2.7:5070>\r\n"),
       BCSM_TYPE_reg, BCSM_DIR_originate, BCSM_PIC_O_Null, sipMethod_REGISTER},
      {"MESSAGE", request("MESSAGE", "sip:bob@ims.example.net"), BCSM_TYPE_tr, BCSM_DIR_originate, BCSM_PIC_O_Null,
       sipMethod_MESSAGE},
      {"SUBSCRIBE", request("SUBSCRIBE", "sip:bob@ims.example.net", "Event: presence\r\n"), BCSM_TYPE_tr,
       BCSM_DIR_originate, BCSM_PIC_O_Null, sipMethod_SUBSCRIBE},
      {"PUBLISH", request("PUBLISH", "sip:bob@ims.example.net", "Event: presence\r\n"), BCSM_TYPE_tr,
       BCSM_DIR_originate, BCSM_PIC_O_Null, sipMethod_PUBLISH},
      {"NOTIFY towards a UE", request("NOTIFY", "sip:bob@192.0.2.7:5070",
                                      "Event: presence\r\nSubscription-State: active\r\n"),
       BCSM_TYPE_tr, BCSM_DIR_terminate, BCSM_PIC_T_Null, sipMethod_NOTIFY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    BcmTestPics::sCalls.clear();
    g_sipHarnessRelayed.clear();
    // Taken per case, so each accepted request is checked to add exactly one held entry.
    const xui32 held = mTrHeld();
    ASSERT_EQ(sipHarnessPush(mE, c.mText), sipRtn_OK);
    ASSERT_EQ(BcmTestPics::sCalls.size(), 1u);
    const BcmTestPicCall& call = BcmTestPics::sCalls[0];
    EXPECT_EQ(call.mPic, c.mPic);
    EXPECT_EQ(call.mDir, c.mDir);
    EXPECT_EQ(call.mEvtId, static_cast<BcmEvtId>(bcmTrEvtId_RecvReq));
    BcmPTrCTX_* ctx = static_cast<BcmPTrCTX_*>(call.mCtx);
    // The BCSM type is encoded in the context id itself; REGISTER gives reg, and the rest give tr.
    EXPECT_EQ(bcmUtilGetBcsmType(ctx->mBcsm.mCtxId), c.mType);
    EXPECT_EQ(bcmUtilGetClustId(ctx->mBcsm.mCtxId), kClust);
    EXPECT_EQ(mTrHeld(), held + 1);
    // The event information and what the context keeps.
    ASSERT_TRUE(call.mEvtInfo.has_value());
    const BcmEvtInfo_* info = &*call.mEvtInfo;
    EXPECT_EQ(info->mChosen, static_cast<xui32>(bcmEvtInfo_SipTr_Chosen));
    const SipTrsId trsId = info->u.mSipTr.mTrsId;
    EXPECT_NE(trsId, 0u);
    EXPECT_EQ(info->u.mSipTr.mMethod, c.mMethod);
    EXPECT_EQ(info->u.mSipTr.mRspCode, 0u);
    // The received request's transaction becomes the context's term leg.
    EXPECT_EQ(ctx->mLegId[LEG_TYPE_term], trsId);
    EXPECT_EQ(ctx->mSipMethod, c.mMethod);
    EXPECT_NE(ctx->mSipMsgId, 0u);
    // The context keeps a message id of its own, distinct from the one carried in the event
    // information.
    EXPECT_NE(ctx->mSipMsgId, info->u.mSipTr.mMsgId);
    void* user = nullptr;
    ASSERT_EQ(sipTrsGetTrUserPtr(mE, trsId, &user), sipRtn_OK);
    // The entry stores the context id as the transaction's user value, so later events on this
    // transaction find the context.
    EXPECT_EQ(user, idPtr(ctx->mBcsm.mCtxId));
    // An accepted request is not answered by the entry; nothing is relayed.
    EXPECT_TRUE(g_sipHarnessRelayed.empty());
  }
}

// A request the distributor matched by a trunk's wildcard carries the
// trunk's VDN into its context; without the match none is kept.
TEST_F(TorqEntry, TrunkRequestKeepsItsVdn) {
  mStartStack();
  for (Boolean matched : {uTrue, uFalse}) {
    BcmTestPics::sCalls.clear();
    // The first round reports a wildcard match with a trunk URI; the second reports no match, and
    // the context's VDN stays empty.
    mF->mSetSldExtInfo(matched, "sip:+8225550100@trunk.example.net");
    ASSERT_EQ(sipHarnessPush(mE, request("MESSAGE", "sip:bob@ims.example.net")), sipRtn_OK);
    ASSERT_EQ(BcmTestPics::sCalls.size(), 1u);
    const BcmPTrCTX_* ctx = static_cast<const BcmPTrCTX_*>(BcmTestPics::sCalls[0].mCtx);
    EXPECT_STREQ(ctx->mVDN, matched ? "sip:+8225550100@trunk.example.net" : "");
    // Each round's context is cleared, so the second round starts without the first one's.
    torqTrClear(static_cast<BcmPTrCTX_*>(BcmTestPics::sCalls[0].mCtx));
  }
  // Resets the distributor info so no later test sees a match.
  mF->mSetSldExtInfo(uFalse, nullptr);
}

// Every refused new request is answered 500 and leaves no context: the
// store is missing, the From does not decode (never relayed), a request
// comes a second time on a transaction that has a context.
TEST_F(TorqEntry, RefusedRequestsAre500AndLeaveNothing) {
  mStartStack();
  {
    SipHarnessTrsBaseline base(mE);
    SCOPED_TRACE("no store");
    // The store pointer is taken away only around the push and restored right after. Context
    // allocation fails in between, which the log line confirms.
    BcmPcscfCtxMgr* store = BcmPcscfCtxMgr::sInstance;
    BcmPcscfCtxMgr::sInstance = nullptr;
    g_sipHarnessRelayed.clear();
    ApTestLog log(L_MIN);
    ASSERT_EQ(sipHarnessPush(mE, request("MESSAGE", "sip:bob@ims.example.net")), sipRtn_OK);
    BcmPcscfCtxMgr::sInstance = store;
    EXPECT_TRUE(log.mHas("FAIL torqAllocTrCtx"));
    // The entry answers the refused request itself with a 500 sent through the stack.
    EXPECT_TRUE(mRelayed("SIP/2.0 500"));
    EXPECT_TRUE(BcmTestPics::sCalls.empty());
    // The answered transaction goes when its wait ends.
    sipHarnessAdvanceMs(40000);
  }
  {
    SipHarnessTrsBaseline base(mE);
    // The message model refuses a bare CR or LF before anything reaches the
    // entry; a From that does not decode takes the same road.
    SCOPED_TRACE("From that does not decode");
    g_sipHarnessRelayed.clear();
    ApTestLog log(L_MIN);
    // A From with no closing angle bracket; the entry refuses it while initialising the context.
    g_fromOverride = "\"Alice\" <sip:alice@ims.example.net;tag=cr1";
    ASSERT_EQ(sipHarnessPush(mE, request("MESSAGE", "sip:bob@ims.example.net")), sipRtn_OK);
    // Cleared right after the push, so only this one request is altered.
    g_fromOverride.clear();
    EXPECT_TRUE(log.mHas("FAIL torqInitTrCtx")) << log.mText();
    EXPECT_TRUE(BcmTestPics::sCalls.empty());
    // The failed initialisation leaves no held entry behind.
    EXPECT_EQ(mTrHeld(), 0u);
    EXPECT_TRUE(mRelayed("SIP/2.0 500"));
    sipHarnessAdvanceMs(40000);
  }
  {
    SCOPED_TRACE("second request on a known transaction");
    g_sipHarnessRelayed.clear();
    // The first request is accepted normally and its context stays bound to the transaction.
    ASSERT_EQ(sipHarnessPush(mE, request("MESSAGE", "sip:bob@ims.example.net")), sipRtn_OK);
    ASSERT_EQ(BcmTestPics::sCalls.size(), 1u);
    ASSERT_TRUE(BcmTestPics::sCalls[0].mEvtInfo.has_value());
    const SipTrsId trsId = BcmTestPics::sCalls[0].mEvtInfo->u.mSipTr.mTrsId;
    // A second request, decoded outside the stack, is handed directly to the handler on the
    // transaction that already has a context.
    const SipMsgId again = mDecode(request("MESSAGE", "sip:bob@ims.example.net"));
    ApTestLog log(L_MIN);
    torqTrsRcvHdlr(mE, trsId, again, sipHarnessLinkTpInfo(), nullptr, 0, nullptr);
    sipMsgDelete(again);
    EXPECT_TRUE(log.mHas("invalid SIP request(trsId:"));
    EXPECT_TRUE(mRelayed("SIP/2.0 500"));
    EXPECT_EQ(BcmTestPics::sCalls.size(), 1u);
    EXPECT_EQ(mTrHeld(), 1u);  // the first request's context stays with its handlers
  }
}

TEST_F(TorqEntry, ResponsesGiveTheirEventsAndA100None) {
  mStartStack();
  BcmPTrCTX_* ctx = nullptr;
  ASSERT_EQ(torqAllocTrCtx(kClust, 1, &ctx, uFalse), uTrue);
  // The context is placed at O_SendCall, so every response event is recorded at that PIC.
  ASSERT_EQ(bcmBcsmInitCtx(ctx, BCSM_DIR_originate, BCSM_PIC_O_SendCall), uTrue);
  const BcmBcsmId id = ctx->mBcsm.mCtxId;
  // One client transaction per row of answers.
  struct Case {
    std::vector<const char*> mAnswers;
    std::vector<BcmEvtId> mEvents;
  } cases[] = {
      {{"100 Trying", "180 Ringing", "200 OK"}, {bcmTrEvtId_RecvProvRsp, bcmTrEvtId_RecvSuccRsp}},
      {{"100 Trying", "487 Request Terminated"}, {bcmTrEvtId_RecvFailRsp}},
  };
  for (const Case& c : cases) {
    BcmTestPics::sCalls.clear();
    g_sipHarnessRelayed.clear();
    SipTpInfo tp = sipHarnessLinkTpInfo();
    SipTrsId trsId = 0;
    // Sent with the context's id as the transaction's user value, which is how the responses are
    // routed back to this context.
    ASSERT_EQ(bcmSndSipReq(mE, mDecode(request("MESSAGE", "sip:bob@ims.example.net")), &tp, &trsId, id, uTrue,
                           idPtr(id)),
              uTrue);
    // The request as the peer received it, so the responses carry its branch and Call-ID.
    const std::string sent = sippeer::lastSent("MESSAGE ");
    ASSERT_FALSE(sent.empty());
    // A 100 Trying produces no event. The first row has three answers and two events, and the
    // second has two answers and one event.
    for (const char* a : c.mAnswers) ASSERT_EQ(sipHarnessPush(mE, sippeer::response(sent, a, "t9")), sipRtn_OK);
    ASSERT_EQ(BcmTestPics::sCalls.size(), c.mEvents.size());
    for (size_t i = 0; i < c.mEvents.size(); ++i) {
      EXPECT_EQ(BcmTestPics::sCalls[i].mEvtId, c.mEvents[i]) << i;
      EXPECT_EQ(BcmTestPics::sCalls[i].mCtx, ctx);
      EXPECT_EQ(BcmTestPics::sCalls[i].mPic, BCSM_PIC_O_SendCall);
      ASSERT_TRUE(BcmTestPics::sCalls[i].mEvtInfo.has_value());
      EXPECT_EQ(BcmTestPics::sCalls[i].mEvtInfo->u.mSipTr.mTrsId, trsId);
    }
  }
  // The record is emptied first, so TearDown does not go back to this context.
  BcmTestPics::sCalls.clear();
  torqTrClear(ctx);
}

TEST_F(TorqEntry, TransactionEventsRunOnTheContextOrEndTheTransaction) {
  mStartStack();
  SipHarnessTrsBaseline base(mE);
  BcmPTrCTX_* ctx = nullptr;
  // Allocated here with uTrue, where the response test passes uFalse; the context is placed at the
  // same PIC.
  ASSERT_EQ(torqAllocTrCtx(kClust, 1, &ctx, uTrue), uTrue);
  ASSERT_EQ(bcmBcsmInitCtx(ctx, BCSM_DIR_originate, BCSM_PIC_O_SendCall), uTrue);
  const BcmBcsmId id = ctx->mBcsm.mCtxId;
  SipTpInfo tp = sipHarnessLinkTpInfo();
  SipTrsId trsId = 0;
  ASSERT_EQ(bcmSndSipReq(mE, mDecode(request("MESSAGE", "sip:bob@ims.example.net")), &tp, &trsId, id, uTrue,
                         idPtr(id)),
            uTrue);
  // No answer: the transaction times out into the registration engine,
  // with the transaction and no message.
  sipHarnessAdvanceMs(40000);
  ASSERT_EQ(BcmTestPics::sCalls.size(), 1u);
  EXPECT_EQ(BcmTestPics::sCalls[0].mEvtId, static_cast<BcmEvtId>(bcmTrEvtId_TimeOut));
  ASSERT_TRUE(BcmTestPics::sCalls[0].mEvtInfo.has_value());
  EXPECT_EQ(BcmTestPics::sCalls[0].mEvtInfo->u.mSipTr.mTrsId, trsId);
  // A time-out event carries no message id and method 0.
  EXPECT_EQ(BcmTestPics::sCalls[0].mEvtInfo->u.mSipTr.mMsgId, 0u);
  EXPECT_EQ(BcmTestPics::sCalls[0].mEvtInfo->u.mSipTr.mMethod, 0u);
  torqTermTrs(trsId);  // what the context's handler does
  // The context gone: its transaction's events only end the transaction.
  BcmTestPics::sCalls.clear();
  SipTrsId other = 0;
  ASSERT_EQ(bcmSndSipReq(mE, mDecode(request("MESSAGE", "sip:bob@ims.example.net")), &tp, &other, id, uTrue,
                         idPtr(id)),
            uTrue);
  // The context is cleared while its second transaction is still alive, so that transaction's user
  // value points at nothing.
  torqTrClear(ctx);
  ApTestLog log(L_MIN);
  // The event is delivered directly to the handler. With no context found, it is logged and no PIC
  // runs.
  torqTrsEvtHdlr(mE, other, tp, sipTrsEventTransportErr, sipTrsStateTrying, nullptr);
  EXPECT_TRUE(log.mHas("FAIL torqFindTrCtx"));
  // Advancing the clock lets the remaining transactions end by their timers without any PIC call.
  sipHarnessAdvanceMs(40000);
  EXPECT_TRUE(BcmTestPics::sCalls.empty());
  // The stack should hold the same transactions as when the baseline was taken.
  base.mCheck("after the time-outs");
}

// ---------------------------------------------------------------------------
// Legs of a transaction context, and the tables.

TEST_F(TorqEntry, LegLookupsAndEnding) {
  BcmPTrCTX_ ctx;
  // The context is zeroed, so every leg not set below reads 0.
  memset(static_cast<void*>(&ctx), 0, sizeof(ctx));
  ctx.mLegId[LEG_TYPE_term] = 11;
  ctx.mLegId[LEG_TYPE_orig] = 22;
  struct Case {
    SipTrsId mTrs;
    B_legType mLeg;
    B_legType mOpp;
    SipTrsId mOppTrs;
  } cases[] = {{11, LEG_TYPE_term, LEG_TYPE_orig, 22},
               {22, LEG_TYPE_orig, LEG_TYPE_term, 11},
               {33, LEG_TYPE_max, LEG_TYPE_term, 11}};
  // Trs 33 is on neither leg, so its leg type is LEG_TYPE_max, yet its opposite still resolves to
  // the term leg, 11.
  for (const Case& c : cases) {
    EXPECT_EQ(torqTrGetLegType(&ctx, c.mTrs), c.mLeg) << c.mTrs;
    EXPECT_EQ(torqTrGetOppLegType(&ctx, c.mTrs), c.mOpp) << c.mTrs;
    EXPECT_EQ(torqTrGetOppTrsId(&ctx, c.mTrs), c.mOppTrs) << c.mTrs;
  }
  // A null context gives LEG_TYPE_max for both lookups and 0 for the opposite trs.
  EXPECT_EQ(torqTrGetLegType(nullptr, 11), LEG_TYPE_max);
  EXPECT_EQ(torqTrGetOppLegType(nullptr, 11), LEG_TYPE_max);
  EXPECT_EQ(torqTrGetOppTrsId(nullptr, 11), 0u);
  // Ending a leg forgets it, also one the stack does not know; a 0 leg
  // stays 0.
  mStartStack();
  ctx.mLegId[LEG_TYPE_orig] = 0;
  // Ending a leg that is already 0 keeps it 0.
  torqTrsTermLeg(&ctx, LEG_TYPE_orig);
  EXPECT_EQ(ctx.mLegId[LEG_TYPE_orig], 0u);
  // Trs 11 was never created in this stack, yet the leg is still reset to 0.
  torqTrsTermLeg(&ctx, LEG_TYPE_term);
  EXPECT_EQ(ctx.mLegId[LEG_TYPE_term], 0u);
  // A null context is accepted and changes nothing.
  torqTrsTermLeg(nullptr, LEG_TYPE_term);
}

TEST_F(TorqEntry, PicTablesHaveTheirLengthsAndAnEmptySlotStopsTheRun) {
  // Array length is total size over element size. The tr and call tables have 20 slots; reg and
  // subs have 10.
  EXPECT_EQ(sizeof(g_TrPicFunc) / sizeof(g_TrPicFunc[0]), 20u);
  EXPECT_EQ(sizeof(g_RegPicFunc) / sizeof(g_RegPicFunc[0]), 10u);
  EXPECT_EQ(sizeof(g_CallPicFunc) / sizeof(g_CallPicFunc[0]), 20u);
  EXPECT_EQ(sizeof(g_SubsPicFunc) / sizeof(g_SubsPicFunc[0]), 10u);
  // The registration table bound with its length: a terminating PIC (past
  // its end) and an empty slot both stop with the line.
  BcmBcsm engine;
  // Bound with TORQ_REG_PIC_NUM, so T_Null and T_Disconnect fall past the end of the table.
  ASSERT_EQ(engine.mInit(BCSM_TYPE_reg, g_RegPicFunc, TORQ_REG_PIC_NUM), uTrue);
  BcmPTrCTX_ ctx;
  memset(static_cast<void*>(&ctx), 0, sizeof(ctx));
  // The id carries the reg type and this cluster, matching the engine just bound.
  ctx.mBcsm.mCtxId = bcmUtilMakeBcmBcsmIdAt(BCSM_TYPE_reg, kClust, 1, 0, 0);
  for (B_bcsmPic pic : {BCSM_PIC_O_EvaliFC, BCSM_PIC_T_Null, BCSM_PIC_T_Disconnect}) {
    ctx.mBcsm.mBcsmPic = pic;
    ApTestLog log(L_MIN | L_MAJ | L_DEB0);
    // The event is queued on the context and then run at the context's PIC. Each of the three PICs
    // ends with the missing-function line.
    ASSERT_EQ(engine.mSetEvent(&ctx, bcmTrEvtId_RecvReq, nullptr), uTrue);
    engine.mProcPic();
    EXPECT_TRUE(log.mHas("Not Exist Pic Function")) << STR_B_bcsmPic(pic);
  }
}

// ---------------------------------------------------------------------------
// Trace.

SipTraceInfo traceInfo(std::string& text, Boolean send) {
  SipTraceInfo t;
  memset(&t, 0, sizeof(t));
  // The info points into the caller's string, which must outlive it.
  t.mEncMsg = &text[0];
  t.mEncMsgLen = static_cast<xui32>(text.size());
  t.mTpInfo.mProtocol = sipProtocol_udp;
  bcmUtilSetSipAddress(&t.mTpInfo.mLocalAddr, kMyIP, 5060, ipVer_v4);
  bcmUtilSetSipAddress(&t.mTpInfo.mRemoteAddr, "192.0.2.7", 5070, ipVer_v4);
  // The send flag picks the direction: sent reports have the local address as source, and received
  // ones the remote.
  t.mIsSend = send;
  return t;
}

std::vector<vask::Record> traces(const trctest::VaskFile& vf) {
  // Keeps only "trace" records; the file may hold other kinds.
  std::vector<vask::Record> out;
  for (const vask::Record& r : vf.records())
    if (r.kind == "trace") out.push_back(r);
  return out;
}

// The set-up of a traced new request reports it received (mode 1); every
// later message of the transaction is reported by its direction with the
// jobs kept at set-up; a text without a line end is logged, never reported.
TEST_F(TorqEntry, TracedTransactionIsReportedFromSetUpOn) {
  mStartStack();
  trctest::VaskFile vf;
  trctest::Agent agent(16);
  // A job with mask 61 whose target "sip:alice@ims" is a prefix of the request's From.
  ATrcData job = trctest::job(3000001, "sip:alice@ims", PROTO_SIP, 61);
  ASSERT_NE(agent->mSet(&job), nullptr);
  const std::string text = request("MESSAGE", "sip:bob@ims.example.net");
  ASSERT_EQ(sipHarnessPush(mE, text), sipRtn_OK);
  ASSERT_EQ(BcmTestPics::sCalls.size(), 1u);
  BcmPTrCTX_* ctx = static_cast<BcmPTrCTX_*>(BcmTestPics::sCalls[0].mCtx);
  const SipTrsId trsId = ctx->mLegId[LEG_TYPE_term];
  // The context comes out of set-up traced and carrying the job's mask.
  EXPECT_EQ(ctx->mFlags.mIsTrc, 1u);
  EXPECT_EQ(ctx->mTrcJobs.mask, 61u);
  std::vector<vask::Record> r = traces(vf);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0]["brief"], "MESSAGE sip:bob@ims.example.net SIP/2.0");
  EXPECT_EQ(r[0]["src"], "192.0.2.7:5070");
  EXPECT_EQ(r[0]["dst"], "198.51.100.1:5060");
  EXPECT_EQ(r[0].num("dir"), DIR_RECV);
  // Later messages: the kept jobs, by direction.
  ctx->mTrcJobs.mask = 62;
  std::string again = text;
  // One sent and one received report follow, in that order.
  torqTrsTrcHdlr(mE, trsId, traceInfo(again, uTrue), 0);
  torqTrsTrcHdlr(mE, trsId, traceInfo(again, uFalse), 0);
  std::string noLine = "MESSAGE sip:bob@ims.example.net SIP/2.0";
  {
    ApTestLog log(L_INFO);
    // The text has no CRLF, so it is logged at info level and not reported; three records in all.
    torqTrsTrcHdlr(mE, trsId, traceInfo(noLine, uFalse), 0);
    EXPECT_TRUE(log.mHas("SIP TRS MESSAGE"));
  }
  r = traces(vf);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[1].num("job"), 62);
  EXPECT_EQ(r[1]["src"], "198.51.100.1:5060");
  EXPECT_EQ(r[1]["dst"], "192.0.2.7:5070");
  EXPECT_EQ(r[1].num("dir"), DIR_SEND);
  EXPECT_EQ(r[2]["src"], "192.0.2.7:5070");
  EXPECT_EQ(r[2].num("dir"), DIR_RECV);
  // The detail length covers the whole message text, not just its first line.
  EXPECT_EQ(r[2].num("detailLen"), static_cast<long>(again.size()));
}

TEST_F(TorqEntry, UntracedSessionsAndBadInputReportNothing) {
  mStartStack();
  trctest::VaskFile vf;
  trctest::Agent agent(16);
  ASSERT_EQ(sipHarnessPush(mE, request("MESSAGE", "sip:bob@ims.example.net")), sipRtn_OK);
  ASSERT_EQ(BcmTestPics::sCalls.size(), 1u);
  BcmPTrCTX_* ctx = static_cast<BcmPTrCTX_*>(BcmTestPics::sCalls[0].mCtx);
  // No job is set, so the context is not traced.
  EXPECT_EQ(ctx->mFlags.mIsTrc, 0u);
  std::string text = request("MESSAGE", "sip:bob@ims.example.net");
  ApTestLog log(L_DEB2 | L_INFO);
  // A known transaction on an untraced context produces no report.
  torqTrsTrcHdlr(mE, ctx->mLegId[LEG_TYPE_term], traceInfo(text, uFalse), 0);  // no job
  torqTrsTrcHdlr(mE, 0, traceInfo(text, uFalse), 0);
  EXPECT_TRUE(log.mHas("SipTrsId is invalid"));
  torqCallTrcHdlr(0, traceInfo(text, uFalse), 0);
  EXPECT_TRUE(log.mHas("SipCallId is invalid"));
  torqSubsTrcHdlr(0, traceInfo(text, uFalse));
  EXPECT_TRUE(log.mHas("SipSubsId is invalid"));
  SipTraceInfo none = traceInfo(text, uFalse);
  none.mEncMsg = nullptr;
  // A null message text is refused with a log line before any lookup.
  torqTrsTrcHdlr(mE, 5, none, 0);
  EXPECT_TRUE(log.mHas("is NULL"));
  // A transaction without context: logged only.
  torqTrsTrcHdlr(mE, 0x7777, traceInfo(text, uFalse), 0);
  // A message with no transaction is logged as unusual and not reported.
  torqUnusalTrcHdlr(mE, traceInfo(text, uFalse));
  EXPECT_TRUE(log.mHas("SIP UNUSUAL MESSAGE"));
  // None of the calls above produced a trace record.
  EXPECT_TRUE(traces(vf).empty());
}

}  // namespace
