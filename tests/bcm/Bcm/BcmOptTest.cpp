// Domain status over OPTIONS on the shared SIP harness: a relay-mode stack
// whose relay records every text, the cleared frame, and an IPC entity of
// this process whose loop-back link carries the messages to NRSH (NRSH is
// this process's own address, so every message lands in a recorder). The
// fixture stands in for the SIP-layer callbacks: it turns received requests,
// responses and transaction events into the service's events the way the
// framework's callbacks do.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ApTestLog.h"
#include "BcmBcsm.h"
#include "BcmEvt.h"
#include "BcmOpt.h"
#include "BcmTestFrame.h"
#include "BkCTCPTestUtil.h"
#include "BcmTestIpc.h"
#include "SipTrsEntity.h"
#include "SipTrsTestUtil.h"

namespace {

// SIP entity of the current test's stack, set in SetUp; the free callbacks below reach transaction
// user pointers through it.
SipEntity* g_e = nullptr;
// Event info shared by both callbacks; each one clears and refills it before dispatch, so nothing
// from an earlier message is left in it.
BcmEvtInfo_ g_info;

// Feeds one event to the OPTIONS state machine: the event is set first, then mProcPic runs the
// point-in-call step that consumes it, so swapping the two calls would process a stale or empty
// event.
void sRun(void* ctx, BcmEvtId id, BcmEvtInfo_* info) {
  BcmBcsm* b = BcmMain::sInstance->mBcsm[BCSM_TYPE_opt];
  ASSERT_NE(b, nullptr);
  b->mSetEvent(ctx, id, info);
  b->mProcPic();
}

// The context id the framework keeps as the transaction's user pointer.
BcmBcsmId sTrsCtx(SipTrsId id) {
  // If the getter leaves p untouched, the id comes out as 0 and bcmOptFindCTX finds nothing.
  void* p = nullptr;
  sipTrsGetTrUserPtr(g_e, id, &p);
  // The user pointer holds the context id itself, cast through uintptr_t, not a pointer to the
  // context.
  return static_cast<BcmBcsmId>(reinterpret_cast<uintptr_t>(p));
}

// What the framework's transaction callbacks do for the service.
void sOnRecv(const SipHarnessTrsRecv& r) {
  SipMethod method = sipMethod_EXTENSION;
  SipRspCls cls = sipRspCls_1xx;
  xui16 code = 0;
  // The defaults above are overwritten here; a request leaves code at 0, which the branch below
  // relies on.
  ASSERT_EQ(sipMsgGetType(r.mMsgId, &method, &cls, &code), sipRtn_OK);
  memset(&g_info, 0, sizeof(g_info));
  g_info.mChosen = bcmEvtInfo_SipTr_Chosen;
  g_info.u.mSipTr.mTrsId = r.mTrsId;
  g_info.u.mSipTr.mMsgId = r.mMsgId;
  // The pointer refers into r, so it holds only during the synchronous dispatch below.
  g_info.u.mSipTr.mTpInfo = const_cast<SipTpInfo*>(&r.mTpInfo);
  g_info.u.mSipTr.mMethod = method;
  g_info.u.mSipTr.mRspCode = code;
  if (code == 0) {  // a new OPTIONS request
    // The context is made in the terminate direction in the request's cluster, and its id is
    // stored on the transaction so later responses and events reach it through sTrsCtx.
    BcmOptCTX* ctx = bcmOptAssignNewCTX(BCSM_DIR_terminate, r.mTpInfo.mClusterId);
    ASSERT_NE(ctx, nullptr);
    void* up = reinterpret_cast<void*>(static_cast<uintptr_t>(ctx->mBcsm.mCtxId));
    ASSERT_EQ(sipTrsSetTrUserPtr(g_e, r.mTrsId, up), sipRtn_OK);
    sRun(ctx, bcmTrEvtId_RecvReq, &g_info);
    return;
  }
  BcmOptCTX* ctx = bcmOptFindCTX(sTrsCtx(r.mTrsId));
  // Responses whose transaction carries no live context are dropped, and 100 Trying never reaches
  // the service.
  if (ctx == nullptr || code == 100) return;
  // For example, 180 gives RecvProvRsp, 200 gives RecvSuccRsp, and 404 or 503 give RecvFailRsp.
  BcmEvtId id = code < 200 ? bcmTrEvtId_RecvProvRsp : code < 300 ? bcmTrEvtId_RecvSuccRsp : bcmTrEvtId_RecvFailRsp;
  sRun(ctx, id, &g_info);
}
void sOnEvent(const SipHarnessTrsEvent& ev) {
  // Only transactions that carry a live context get their events forwarded.
  BcmOptCTX* ctx = bcmOptFindCTX(sTrsCtx(ev.mTrsId));
  if (ctx == nullptr) return;
  memset(&g_info, 0, sizeof(g_info));
  g_info.mChosen = bcmEvtInfo_SipTr_Chosen;
  g_info.u.mSipTr.mTrsId = ev.mTrsId;
  // The harness event number is packed into a TR_EVT event id, so the harness enum must match the
  // service's transaction events.
  sRun(ctx, bcmEvtMake(TR_EVT, static_cast<xui32>(ev.mEvent)), &g_info);
}

// Builds a domain status request with a zeroed body; snprintf truncates the address to the field
// and always ends it with NUL.
CSCF_DomSts_RQ rq(const char* ip, B_ipVer ver, xui16 port, B_chgDomStsType sts, xui64 trIdx = 0x77) {
  CSCF_DomSts_RQ r;
  memset(&r, 0, sizeof(r));
  r.mTR_IDX = trIdx;
  r.mIPVer = ver;
  snprintf(r.mIP, sizeof(r.mIP), "%s", ip);
  r.mPort = port;
  r.mSts = sts;
  return r;
}

class BcmOptSvc : public ::testing::Test {
 protected:
  void SetUp() override {
    mStack = new SipHarnessStack(SipHarnessStackOpt());
    g_e = mStack->mEntity;
    mF = bcmTestFrame();
    mF->mSipEntity = g_e;
    snprintf(mF->mMyIP, sizeof(mF->mMyIP), "198.51.100.1");
    snprintf(mF->mMyIP4URI, sizeof(mF->mMyIP4URI), "198.51.100.1");
    mF->mMyIPVer = ipVer_v4;
    mF->mMyOrigPort = 5060;
    mF->mMyPhyID = mIpc.mSelf();
    // NRSH and the physical id are both this process's IPC address, so every message to NRSH lands
    // in the recorder.
    mF->mNRSH = mIpc.mSelf();
    // The frame must be filled before init, which reads it.
    ASSERT_EQ(bcmOptInit(), uTrue);
    // Recorders are cleared after init so that only traffic made by the test is counted.
    BcmTestIpc::sHeads().clear();
    BcmTestIpc::sBodies().clear();
    // Callbacks are hooked only after the service exists, because they dispatch into it.
    g_sipHarnessOnTrsRecv = sOnRecv;
    g_sipHarnessOnTrsEvent = sOnEvent;
  }
  void TearDown() override {
    // Forty seconds of harness time let pending transaction timers fire before the remaining
    // transactions are ended by force.
    sipHarnessAdvanceMs(40000);
    SipTrs* trs = nullptr;
    xi32 uid = 0;
    SipTrsUID* t = g_e->mTrsEntity->mTrsUID;
    t->mRewind();
    while (t->mNext(&trs, &uid, nullptr) == uTrue) sipTermTrs(g_e, uid, uTrue);
    g_sipHarnessOnTrsRecv = nullptr;
    g_sipHarnessOnTrsEvent = nullptr;
    // Freeing the manager lets the next test's bcmOptInit build a fresh table.
    delete mF->mOptMgr;
    mF->mOptMgr = nullptr;
    delete mStack;
  }
  // A probe started as the IPC handler starts one.
  BcmOptCTX* mProbe(CSCF_DomSts_RQ r) {
    // Any context with the same index is released first, which SameIndexReplacesTheRunningProbe
    // checks.
    bcmOptRelByTrIdx(r.mTR_IDX);
    BcmOptCTX* ctx = bcmOptAssignNewCTX(BCSM_DIR_originate, 1);
    EXPECT_NE(ctx, nullptr);
    BcmEvtInfo_ info;
    memset(&info, 0, sizeof(info));
    info.mChosen = bcmEvtInfo_Opt_Chosen;
    // info points at the by-value parameter r, which lives until this function returns, so it
    // outlasts sRun.
    info.u.mOpt.mMsg = &r;
    if (ctx != nullptr) sRun(ctx, bcmOptEvtId_rqDomSts, &info);
    return ctx;
  }
  bool mWaitIpc(size_t n) {
    // True once n IPC heads are recorded; the harness world runs until then or until the 2000
    // bound runs out.
    return bkt::runUntil(sipHarnessWorld(), [&] { return BcmTestIpc::sHeads().size() >= n; }, 2000);
  }
  std::string mLastSent() { return g_sipHarnessRelayed.empty() ? "" : g_sipHarnessRelayed.back().mText; }
  // Number of contexts the OPTIONS table currently holds.
  xui32 mUsed() { return mF->mOptMgr->mHoldNum; }

  BcmTestIpc mIpc{sipHarnessWorld()};
  SipHarnessStack* mStack = nullptr;
  BcmTestFrame* mF = nullptr;
};

TEST_F(BcmOptSvc, ProbeRequestFollowsTheAskedStatus) {
  struct Case {
    const char* ip;
    B_ipVer ver;
    B_chgDomStsType sts;
    const char* startLine;
    const char* body;  // "" = none
  } cases[] = {
      {"192.0.2.10", ipVer_v4, chgDomStsType_DOMBLK, "OPTIONS sip:192.0.2.10 SIP/2.0", "Route-Inhibit: yes"},
      {"192.0.2.11", ipVer_v4, chgDomStsType_DOMUBLK, "OPTIONS sip:192.0.2.11 SIP/2.0", "Route-Inhibit: no"},
      {"2001:db8::1", ipVer_v6, chgDomStsType_NORM, "OPTIONS sip:[2001:db8::1] SIP/2.0", ""},
      {"192.0.2.12", ipVer_v4, chgDomStsType_DOMDEL, "OPTIONS sip:192.0.2.12 SIP/2.0", ""},
  };
  ApTestLog log(L_MIN);
  // -1 means no CSCF value has been seen yet.
  int cseq = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startLine);
    g_sipHarnessRelayed.clear();
    BcmOptCTX* ctx = mProbe(rq(c.ip, c.ver, 5060, c.sts));
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(g_sipHarnessRelayed.size(), 1u);
    const SipHarnessTextCall& out = g_sipHarnessRelayed[0];
    const std::string& t = out.mText;
    EXPECT_EQ(t.substr(0, t.find("\r\n")), c.startLine);
    EXPECT_EQ(out.mTpInfo.mProtocol, sipProtocol_udp);
    EXPECT_STREQ(out.mTpInfo.mRemoteAddr.mHost.mValue, c.ip);
    EXPECT_EQ(out.mTpInfo.mRemoteAddr.mPort, 5060);
    // The From line must contain this tag.
    EXPECT_NE(sipt::line(t, "From").find("_zuber"), std::string::npos);
    EXPECT_EQ(sipt::line(t, "Max-Forwards"), "Max-Forwards: 70");
    std::string cs = sipt::line(t, "CSeq");
    // The offset 6 skips "CSeq: ", so "CSeq: 12 OPTIONS" gives 12.
    int n = atoi(cs.c_str() + 6);
    // Consecutive probes must use consecutive CSeq numbers.
    if (cseq >= 0) {
      EXPECT_EQ(n, cseq + 1);
    }
    cseq = n;
    EXPECT_NE(cs.find(" OPTIONS"), std::string::npos);
    // The body is everything after the blank line that ends the headers.
    const std::string body = t.substr(t.find("\r\n\r\n") + 4);
    EXPECT_EQ(body, c.body);
    if (*c.body) {
      EXPECT_EQ(sipt::line(t, "Content-Type"), "Content-Type: text/plain");
      EXPECT_EQ(sipt::line(t, "Content-Length"), "Content-Length: " + std::to_string(strlen(c.body)));
    }
    // A probe that has been sent waits at O_SendCall with its transaction and request URI set.
    EXPECT_EQ(ctx->mBcsm.mBcsmPic, BCSM_PIC_O_SendCall);
    EXPECT_NE(ctx->mTrsId, 0u);
    EXPECT_EQ(std::string(ctx->mOrgReqURI).find("sip:"), 0u);
  }
  // DOMDEL logs this line yet still sends a probe, with an empty body.
  EXPECT_TRUE(log.mHas("NOT IMPLEMENTEDSts(chgDomStsType_DOMDEL)"));
}

// A peer body whose address fills the field without NUL is cut at 63
// characters before it is formatted or sent anywhere.
TEST_F(BcmOptSvc, ProbeAddressWithoutNulIsCut) {
  CSCF_DomSts_RQ r = rq("", ipVer_v4, 5060, chgDomStsType_NORM);
  // Filling the whole field with 'a' leaves it with no terminating NUL.
  memset(r.mIP, 'a', sizeof(r.mIP));
  BcmOptCTX* ctx = mProbe(r);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(strlen(ctx->mRQ.mIP), 63u);
  ASSERT_EQ(g_sipHarnessRelayed.size(), 1u);
  const std::string& t = g_sipHarnessRelayed[0].mText;
  EXPECT_EQ(t.substr(0, t.find("\r\n")), "OPTIONS sip:" + std::string(63, 'a') + " SIP/2.0");
}

TEST_F(BcmOptSvc, ProbeAnswersReachTheRequester) {
  struct Case {
    std::vector<const char*> answers;
    int result;  // -1: no CSCF_rsDomSts
  } cases[] = {
      {{"200 OK"}, 1},
      {{"404 Not Found"}, 0},
      {{"180 Ringing", "200 OK"}, 1},
      {{"100 Trying", "503 Service Unavailable"}, 0},
      {{}, -1},  // time-out
  };
  // The index is pre-incremented, so the first case uses 0x1001 and each case gets a distinct
  // index.
  xui64 trIdx = 0x1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(trIdx);
    BcmTestIpc::sHeads().clear();
    BcmTestIpc::sBodies().clear();
    BcmOptCTX* ctx = mProbe(rq("192.0.2.10", ipVer_v4, 5060, chgDomStsType_NORM, ++trIdx));
    ASSERT_NE(ctx, nullptr);
    const BcmBcsmId id = ctx->mBcsm.mCtxId;
    const std::string sent = mLastSent();
    for (size_t i = 0; i < c.answers.size(); ++i) {
      // Each answer is built from the request that was actually relayed.
      ASSERT_EQ(sipHarnessPush(g_e, sipt::answer(sent, c.answers[i])), sipRtn_OK) << sent;
      if (i + 1 < c.answers.size()) {
        EXPECT_NE(bcmOptFindCTX(id), nullptr) << "a provisional answer keeps it";
      }
    }
    // With no answer, 40 s of harness time makes the client transaction time out.
    if (c.answers.empty()) sipHarnessAdvanceMs(40000);
    // The slot is freed on every outcome, the time-out included.
    EXPECT_EQ(mUsed(), 0u) << "the slot is freed";
    if (c.result < 0) {
      // The world is run for a short while anyway, so a late CSCF_rsDomSts would be caught.
      bkt::runFor(sipHarnessWorld(), 20);
      EXPECT_TRUE(BcmTestIpc::sHeads().empty());
      continue;
    }
    ASSERT_TRUE(mWaitIpc(1));
    EXPECT_EQ(BcmTestIpc::sHeads()[0].mMsgID, CSCF_rsDomSts);
    EXPECT_EQ(BcmTestIpc::sHeads()[0].mDestID.value, mIpc.mSelf().value);
    // The CSCF_rsDomSts body is 96 bytes.
    ASSERT_EQ(BcmTestIpc::sBodies()[0].size(), 96u);
    CSCF_DomSts_RS rs;
    memcpy(&rs, BcmTestIpc::sBodies()[0].data(), sizeof(rs));
    EXPECT_EQ(rs.mTR_IDX, trIdx);
    EXPECT_EQ(rs.mResult, c.result);
    EXPECT_STREQ(rs.mIP, "192.0.2.10");
    EXPECT_EQ(rs.mPort, 5060);
    EXPECT_EQ(rs.mSts, chgDomStsType_NORM);
    EXPECT_EQ(rs.mSysIpcAddr.value, mIpc.mSelf().value);
  }
}

TEST_F(BcmOptSvc, ReportAsksNrshAndAnswersItsVerdict) {
  // The expected statuses show how the body is read: "Route-Inhibit:no" gives DOMUBLK, a value of
  // maybe or a lowercase header name gives NORM, and no body gives NORM.
  struct Case {
    const char* body;  // "" = none
    B_chgDomStsType sts;
    Boolean result;
    const char* answer;
  } cases[] = {
      {"", chgDomStsType_NORM, uTrue, "SIP/2.0 200"},
      {"Route-Inhibit:no", chgDomStsType_DOMUBLK, uTrue, "SIP/2.0 200"},
      {"Route-Inhibit: \t:yes", chgDomStsType_DOMBLK, uFalse, "SIP/2.0 503"},
      {"Route-Inhibit: maybe", chgDomStsType_NORM, uTrue, "SIP/2.0 200"},
      {"route-inhibit: yes", chgDomStsType_NORM, uFalse, "SIP/2.0 503"},
  };
  // A new branch per case makes each push a new server transaction, not a retransmission.
  int branch = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    BcmTestIpc::sHeads().clear();
    BcmTestIpc::sBodies().clear();
    g_sipHarnessRelayed.clear();
    std::string extra = *c.body ? std::string("Content-Type: text/plain\r\n") : std::string();
    std::string text = sipt::ueRequest("OPTIONS", "z9hG4bKopt" + std::to_string(++branch), extra);
    if (*c.body) {
      // 17 is the length of "Content-Length: 0", which is replaced by the real body length.
      text.replace(text.find("Content-Length: 0"), 17, "Content-Length: " + std::to_string(strlen(c.body)));
      text += c.body;
    }
    ASSERT_EQ(sipHarnessPush(g_e, text), sipRtn_OK);
    ASSERT_TRUE(mWaitIpc(1));
    EXPECT_EQ(BcmTestIpc::sHeads()[0].mMsgID, CSCF_rqDomSts);
    // The CSCF_rqDomSts body is 88 bytes.
    ASSERT_EQ(BcmTestIpc::sBodies()[0].size(), 88u);
    CSCF_DomSts_RQ got;
    memcpy(&got, BcmTestIpc::sBodies()[0].data(), sizeof(got));
    EXPECT_EQ(got.mSts, c.sts);
    // The harness request's peer address and port are reported as the domain.
    EXPECT_STREQ(got.mIP, "192.0.2.7");
    EXPECT_EQ(got.mPort, 5070);
    EXPECT_EQ(got.mIPVer, ipVer_v4);
    // The request's TR_IDX is the context id, so it finds the waiting context.
    BcmOptCTX* ctx = bcmOptFindCTX(got.mTR_IDX);
    ASSERT_NE(ctx, nullptr) << "the index names the context";
    EXPECT_EQ(ctx->mBcsm.mBcsmPic, BCSM_PIC_T_SendCall);
    EXPECT_TRUE(g_sipHarnessRelayed.empty()) << "no answer before NRSH's";
    CSCF_DomSts_RS rs;
    memset(&rs, 0, sizeof(rs));
    rs.mTR_IDX = got.mTR_IDX;
    // uTrue leads to 200 and uFalse to 503, as the table expects.
    rs.mResult = c.result;
    BcmEvtInfo_ info;
    memset(&info, 0, sizeof(info));
    info.mChosen = bcmEvtInfo_Opt_Chosen;
    info.u.mOpt.mMsg = &rs;
    // This event stands for NRSH's answer, which is what releases the SIP response.
    sRun(ctx, bcmOptEvtId_rsDomSts, &info);
    ASSERT_EQ(g_sipHarnessRelayed.size(), 1u);
    EXPECT_EQ(g_sipHarnessRelayed[0].mText.rfind(c.answer, 0), 0u) << g_sipHarnessRelayed[0].mText;
    EXPECT_EQ(mUsed(), 0u);
  }
}

// Transaction events while NRSH is being asked.
TEST_F(BcmOptSvc, ReportTransactionEventsWhileAskingNrsh) {
  // ServerTimeOut answers 500; TimeOut and TransportErr send nothing; every case frees the slot.
  struct Case {
    BcmEvtId evt;
    const char* answer;  // "" = none
  } cases[] = {{bcmTrEvtId_ServerTimeOut, "SIP/2.0 500"},
               {bcmTrEvtId_TimeOut, ""},
               {bcmTrEvtId_TransportErr, ""}};
  int branch = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(STR_BcmEvtId(c.evt));
    BcmTestIpc::sHeads().clear();
    BcmTestIpc::sBodies().clear();
    ASSERT_EQ(sipHarnessPush(g_e, sipt::ueRequest("OPTIONS", "z9hG4bKev" + std::to_string(++branch))), sipRtn_OK);
    ASSERT_TRUE(mWaitIpc(1));
    CSCF_DomSts_RQ got;
    memcpy(&got, BcmTestIpc::sBodies()[0].data(), sizeof(got));
    BcmOptCTX* ctx = bcmOptFindCTX(got.mTR_IDX);
    ASSERT_NE(ctx, nullptr);
    g_sipHarnessRelayed.clear();
    BcmEvtInfo_ info;
    memset(&info, 0, sizeof(info));
    info.mChosen = bcmEvtInfo_SipTr_Chosen;
    // The event names the context's own server transaction.
    info.u.mSipTr.mTrsId = ctx->mTrsId;
    sRun(ctx, c.evt, &info);
    if (*c.answer) {
      ASSERT_EQ(g_sipHarnessRelayed.size(), 1u);
      EXPECT_EQ(g_sipHarnessRelayed[0].mText.rfind(c.answer, 0), 0u);
    } else {
      EXPECT_TRUE(g_sipHarnessRelayed.empty());
    }
    EXPECT_EQ(mUsed(), 0u);
  }
}

TEST_F(BcmOptSvc, ReportWithoutIpcAnswers500) {
  // With no IPC entity the ask to NRSH fails and the request is answered with 500 at once.
  g_IpcEntity = nullptr;
  ApTestLog log(L_MIN);
  ASSERT_EQ(sipHarnessPush(g_e, sipt::ueRequest("OPTIONS", "z9hG4bKno")), sipRtn_OK);
  ASSERT_EQ(g_sipHarnessRelayed.size(), 1u);
  EXPECT_EQ(g_sipHarnessRelayed[0].mText.rfind("SIP/2.0 500", 0), 0u);
  EXPECT_TRUE(log.mHas("bcmOptSendDomReq() fail"));
  EXPECT_EQ(mUsed(), 0u);
  // The entity is restored for teardown and for the tests that follow.
  g_IpcEntity = &mIpc.e;
}

TEST_F(BcmOptSvc, TableGrowsByFiveAndRefusesStaleIds) {
  ApTestLog log(L_MIN | L_CRIT);
  std::vector<BcmOptCTX*> ctx;
  // Eleven contexts: the first six in cluster 1 and the other five in cluster 2.
  for (int i = 0; i < 11; ++i) ctx.push_back(bcmOptAssignNewCTX(BCSM_DIR_terminate, i < 6 ? 1 : 2));
  for (BcmOptCTX* c : ctx) ASSERT_NE(c, nullptr);
  // The table starts at 10 elements and grows once, by five, to 15.
  EXPECT_EQ(mF->mOptMgr->mMaxEleNum, 15u);
  EXPECT_EQ(log.mCount("BcmOptMgr Grow (10) => (15)"), 1);
  // Uids count from zero, so the eleventh context has uid 10.
  EXPECT_EQ(bcmUtilGetUId(ctx[10]->mBcsm.mCtxId), 10);
  EXPECT_EQ(ctx[0]->mBcsm.mBcsmPic, BCSM_PIC_T_Null);
  // An id whose slot was freed and taken again is refused.
  const BcmBcsmId old = ctx[3]->mBcsm.mCtxId;
  bcmOptTermCTX(ctx[3]);
  EXPECT_EQ(bcmOptFindCTX(old), nullptr);
  EXPECT_TRUE(log.mHas("mArray[3] is not used"));
  BcmOptCTX* again = bcmOptAssignNewCTX(BCSM_DIR_terminate, 1);
  // The freed slot is the one handed out next.
  ASSERT_EQ(again, ctx[3]);
  again->mBcsm.mCtxId ^= 1ull << 32;  // as if made in another second
  // The old id still maps to slot 3, but its whole id no longer matches, so it is refused.
  EXPECT_EQ(bcmOptFindCTX(old), nullptr);
  EXPECT_TRUE(log.mHas("Invalid bcsmId. input("));
  // Releasing a cluster frees exactly its contexts.
  bcmOptReleaseCTX(2);
  EXPECT_EQ(mUsed(), 6u);
  bcmOptReleaseCTX(1);
  EXPECT_EQ(mUsed(), 0u);
}

// A new request with the index of a running probe ends that probe first.
TEST_F(BcmOptSvc, SameIndexReplacesTheRunningProbe) {
  BcmOptCTX* first = mProbe(rq("192.0.2.10", ipVer_v4, 5060, chgDomStsType_NORM, 0x55));
  ASSERT_NE(first, nullptr);
  // Transaction count while the first probe runs.
  const xui32 trsBefore = sipHarnessTrsHeld(g_e);
  BcmOptCTX* second = mProbe(rq("192.0.2.11", ipVer_v4, 5060, chgDomStsType_NORM, 0x55));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(mUsed(), 1u);
  // The first probe's transaction was ended and the second probe's was made, so the count is
  // unchanged.
  EXPECT_EQ(sipHarnessTrsHeld(g_e), trsBefore) << "the old transaction was ended by force";
  EXPECT_STREQ(second->mRQ.mIP, "192.0.2.11");
}

}  // namespace
