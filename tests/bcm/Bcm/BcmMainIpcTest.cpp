// The framework's general IPC handler and unknown-message monitor on the
// harness stack (its App user the framework's transaction callbacks) with a
// loop-back IPC entity of this process that is also the domain-status block:
// statistics answered back to the requester, domain status over OPTIONS
// both ways (the peer's OPTIONS reported and answered, probes sent and their
// answers reported), bodies of a wrong length and lost contexts dropped, and
// the messages it does not serve.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ATrcTestUtil.h"
#include "ApTestLog.h"
#include "BcmEvt.h"
#include "BcmOpt.h"
#include "BcmTestFrame.h"
#include "BcmTestIpc.h"
#include "BcmMainTrc.h"
#include "BcmUtilConv.h"
#include "SipHarness.h"
#include "SipStat.h"
#include "SipTrsEntity.h"
#include "SipTrsTestUtil.h"

namespace {

class BcmIpcMsg : public ::testing::Test {
 protected:
  void SetUp() override {
    mStack.reset(new SipHarnessStack(SipHarnessStackOpt()));
    mE = mStack->mEntity;
    mE->mTrsEntity->mTrsRecvFn = bcmSipTrsRecvMsgFn;
    mE->mTrsEntity->mTrsEventFn = bcmSipTrsEventFn;
    mIpc.reset(new BcmTestIpc(sipHarnessWorld()));
    mF = bcmTestFrame();
    mF->mSipEntity = mE;
    mF->mMyPhyID = mIpc->mSelf();
    mF->mNRSH = mIpc->mSelf();
    mF->mMyIPVer = ipVer_v4;
    snprintf(mF->mMyIP, sizeof(mF->mMyIP), "198.51.100.1");
    snprintf(mF->mMyIP4URI, sizeof(mF->mMyIP4URI), "198.51.100.1");
    mF->mMyOrigPort = 5060;
    mF->mSetClust(0, 1, haStatus_ACTIVE);
    mMsg.reset(new IpcMsg());
  }
  void TearDown() override {
    sipHarnessAdvanceMs(40000);
    SipTrs* trs = nullptr;
    xi32 uid = 0;
    SipTrsUID* t = mE->mTrsEntity->mTrsUID;
    t->mRewind();
    while (t->mNext(&trs, &uid, nullptr) == uTrue) (void)sipTermTrs(mE, uid, uTrue);
    delete mF->mOptMgr;
    mF->mOptMgr = nullptr;
    mF->mSipEntity = nullptr;
    mIpc.reset();
    mStack.reset();
  }
  // A message from this process to itself with the body.
  IpcMsg* mIn(xui32 id, const void* body, xui32 len, xui32 userParm = 0) {
    memset(mMsg.get(), 0, sizeof(IpcMsg));
    mMsg->mHead.mMsgID = id;
    mMsg->mHead.mSrcID = mIpc->mSelf();
    mMsg->mHead.mDestID = mIpc->mSelf();
    mMsg->mHead.mUserParm = userParm;
    mMsg->mHead.mBodyLen = len;
    if (len > 0) memcpy(mMsg->mBody, body, len);
    return mMsg.get();
  }

  std::unique_ptr<SipHarnessStack> mStack;
  std::unique_ptr<BcmTestIpc> mIpc;
  std::unique_ptr<IpcMsg> mMsg;
  SipEntity* mE = nullptr;
  BcmTestFrame* mF = nullptr;
};

TEST_F(BcmIpcMsg, StatisticsAnswerCountsTheIntervalAndGoesBackToTheSender) {
  // Messages of the first interval: one request sent by the stack.
  sipt::sendRequest(mE, "MESSAGE");
  xui32 before = g_bcmDefaultMsgCnt;
  bcmDefaultMsgHandler(nullptr, nullptr, mIn(0x01950E3F, "", 0, 0xCAFE), nullptr);
  mIpc->mDeliver();
  ASSERT_EQ(BcmTestIpc::sHeads().size(), 1u);
  IpcMsgHead h = BcmTestIpc::sHeads()[0];
  EXPECT_EQ(h.mMsgID, 0x02950E3Fu);
  EXPECT_EQ(h.mDestID.value, mIpc->mSelf().value);
  EXPECT_EQ(h.mUserParm, 0xCAFEu);
  EXPECT_EQ(h.mSeqNum, before + 1);
  ASSERT_EQ(h.mBodyLen, 8664u);
  SipStatValue first;
  memcpy(&first, BcmTestIpc::sBodies()[0].data(), sizeof(first));
  EXPECT_EQ(first.mGeneral.mSent, 1u);

  // Another message of any id counts for the sequence number; nothing was
  // sent in between, so the second answer counts nothing.
  bcmDefaultMsgHandler(nullptr, nullptr, mIn(0x03950E28, "", 0), nullptr);
  bcmDefaultMsgHandler(nullptr, nullptr, mIn(0x01950E3F, "xyz", 3, 7), nullptr);
  mIpc->mDeliver();
  ASSERT_EQ(BcmTestIpc::sHeads().size(), 2u);
  EXPECT_EQ(BcmTestIpc::sHeads()[1].mSeqNum, before + 3);
  EXPECT_EQ(BcmTestIpc::sHeads()[1].mUserParm, 7u);
  SipStatValue second;
  memcpy(&second, BcmTestIpc::sBodies()[1].data(), sizeof(second));
  EXPECT_EQ(second.mGeneral.mSent, 0u);
}

TEST_F(BcmIpcMsg, NoticesItDoesNotServeAndUnknownMessagesAreLogged) {
  ApTestLog log(L_MIN);
  bcmDefaultMsgHandler(nullptr, nullptr, mIn(0x03950E29, "", 0), nullptr);
  bcmDefaultMsgHandler(nullptr, nullptr, mIn(0x03950E28, "", 0), nullptr);
  EXPECT_TRUE(log.mHas("<bcmDefaultMsgHandler> : NOT IMPLEMENTED msgId(0x03950e29)"));
  EXPECT_TRUE(log.mHas("<bcmDefaultMsgHandler> : NOT IMPLEMENTED msgId(0x03950e28)"));
  bcmUnknownMsgHandler(nullptr, nullptr, mIn(0x01234567, "", 0), nullptr);
  EXPECT_TRUE(log.mHas("<bcmUnknownMsgHandler> : Unknown message("));
  mIpc->mDeliver();
  EXPECT_TRUE(BcmTestIpc::sHeads().empty());
}

TEST_F(BcmIpcMsg, DomainStatusBodiesOfAnotherLengthAreDropped) {
  ASSERT_EQ(bcmOptInit(), uTrue);
  CSCF_TcpDomSts_RQ rq;
  memset(&rq, 0, sizeof(rq));
  rq.mTR_IDX = 0x55;
  rq.mIPVer = ipVer_v4;
  snprintf(rq.mIP, sizeof(rq.mIP), "%s", "192.0.2.40");
  rq.mPort = 5060;
  char big[128];
  memset(big, 0, sizeof(big));
  memcpy(big, &rq, sizeof(rq));
  ApTestLog log(L_MIN);
  for (xui32 len : {87u, 89u}) bcmDefaultMsgHandler(nullptr, nullptr, mIn(0x01950E32, big, len), nullptr);
  for (xui32 len : {95u, 97u}) bcmDefaultMsgHandler(nullptr, nullptr, mIn(0x02950E32, big, len), nullptr);
  EXPECT_EQ(log.mCount("<bcmDefaultMsgHandler> : Invalid CSCF_rqDomSts length("), 2);
  EXPECT_EQ(log.mCount("<bcmDefaultMsgHandler> : Invalid CSCF_rsDomSts length("), 2);
  EXPECT_TRUE(g_sipHarnessRelayed.empty());  // no probe went out

  // The right length starts a probe: an OPTIONS to the peer.
  bcmDefaultMsgHandler(nullptr, nullptr, mIn(0x01950E32, &rq, sizeof(rq)), nullptr);
  ASSERT_FALSE(g_sipHarnessRelayed.empty());
  EXPECT_EQ(g_sipHarnessRelayed.back().mText.compare(0, 22, "OPTIONS sip:192.0.2.40"), 0);
  // An answer whose context is unknown is dropped.
  CSCF_TcpDomSts_RS rs;
  memset(&rs, 0, sizeof(rs));
  rs.mTR_IDX = 0x1234;
  bcmDefaultMsgHandler(nullptr, nullptr, mIn(0x02950E32, &rs, sizeof(rs)), nullptr);
  EXPECT_TRUE(log.mHas("<bcmDefaultMsgHandler> : bcmOptFindCTX(1234) fail"));
}

// The last message of the id that came back over loop-back, as a record.
template <class T>
bool sLast(xui32 id, T* out) {
  for (size_t i = BcmTestIpc::sHeads().size(); i-- > 0;) {
    if (BcmTestIpc::sHeads()[i].mMsgID != id) continue;
    if (BcmTestIpc::sBodies()[i].size() != sizeof(T)) return false;
    memcpy(out, BcmTestIpc::sBodies()[i].data(), sizeof(T));
    return true;
  }
  return false;
}

std::string sOptions(int n, const std::string& maxFwd) {
  return "OPTIONS sip:198.51.100.1:5060 SIP/2.0\r\n"
         "Via: SIP/2.0/UDP 192.0.2.7:5070;branch=z9hG4bKopt" +
         std::to_string(n) +
         "\r\n"
         "Max-Forwards: " +
         maxFwd +
         "\r\n"
         "From: <sip:peer@192.0.2.7>;tag=p" +
         std::to_string(n) +
         "\r\n"
         "To: <sip:198.51.100.1>\r\n"
         "Call-ID: opt-" +
         std::to_string(n) +
         "@192.0.2.7\r\n"
         "CSeq: 1 OPTIONS\r\n"
         "Content-Length: 0\r\n\r\n";
}

bool sRelayed(const std::string& prefix) {
  for (const SipHarnessTextCall& c : g_sipHarnessRelayed)
    if (c.mText.compare(0, prefix.size(), prefix) == 0) return true;
  return false;
}

TEST_F(BcmIpcMsg, PeerOptionsAreAnsweredWithTheBlocksVerdict) {
  ASSERT_EQ(bcmOptInit(), uTrue);
  struct Case {
    Boolean mResult;
    const char* mStatus;
  } cases[] = {{uTrue, "SIP/2.0 200"}, {uFalse, "SIP/2.0 503"}};
  int n = 0;
  for (const Case& c : cases) {
    BcmTestIpc::sHeads().clear();
    BcmTestIpc::sBodies().clear();
    g_sipHarnessRelayed.clear();
    // Max-Forwards 0 does not matter for OPTIONS.
    ASSERT_EQ(sipHarnessPush(mE, sOptions(++n, "0")), sipRtn_OK);
    mIpc->mDeliver();
    EXPECT_FALSE(sRelayed("SIP/2.0 483"));
    CSCF_TcpDomSts_RQ rq;
    ASSERT_TRUE(sLast(0x01950E32, &rq));
    EXPECT_STREQ(rq.mIP, "192.0.2.7");
    CSCF_TcpDomSts_RS rs;
    memset(&rs, 0, sizeof(rs));
    rs.mTR_IDX = rq.mTR_IDX;
    rs.mResult = c.mResult;
    bcmDefaultMsgHandler(nullptr, nullptr, mIn(0x02950E32, &rs, sizeof(rs)), nullptr);
    EXPECT_TRUE(sRelayed(c.mStatus)) << c.mStatus;
  }
}

TEST_F(BcmIpcMsg, ProbeAnswersAreReportedOnlyWhenFinal) {
  ASSERT_EQ(bcmOptInit(), uTrue);
  struct Case {
    std::vector<std::string> mAnswers;
    int mResult;  // -1: no report
  } cases[] = {{{"100 Trying", "180 Ringing"}, -1}, {{"100 Trying", "200 OK"}, 1}, {{"404 Not Found"}, 0}};
  xui64 idx = 0x900;
  for (const Case& c : cases) {
    BcmTestIpc::sHeads().clear();
    BcmTestIpc::sBodies().clear();
    g_sipHarnessRelayed.clear();
    CSCF_TcpDomSts_RQ rq;
    memset(&rq, 0, sizeof(rq));
    rq.mTR_IDX = ++idx;
    rq.mIPVer = ipVer_v4;
    snprintf(rq.mIP, sizeof(rq.mIP), "%s", "192.0.2.40");
    rq.mPort = 5060;
    bcmDefaultMsgHandler(nullptr, nullptr, mIn(0x01950E32, &rq, sizeof(rq)), nullptr);
    ASSERT_FALSE(g_sipHarnessRelayed.empty());
    std::string probe = g_sipHarnessRelayed.back().mText;
    ASSERT_EQ(probe.compare(0, 8, "OPTIONS "), 0);
    for (const std::string& a : c.mAnswers) ASSERT_EQ(sipHarnessPush(mE, sipt::answer(probe, a)), sipRtn_OK);
    mIpc->mDeliver();
    CSCF_TcpDomSts_RS rs;
    if (c.mResult < 0) {
      EXPECT_FALSE(sLast(0x02950E32, &rs)) << c.mAnswers.back();
      continue;
    }
    ASSERT_TRUE(sLast(0x02950E32, &rs)) << c.mAnswers.back();
    EXPECT_EQ(rs.mTR_IDX, idx);
    EXPECT_EQ(static_cast<int>(rs.mResult), c.mResult);
  }
}

TEST_F(BcmIpcMsg, TracedOptionsIsReportedOnceUnderTheRequestUrisJob) {
  ASSERT_EQ(bcmOptInit(), uTrue);
  trctest::VaskFile vf;
  trctest::Agent agent(16);
  // Both the Request-URI and the From URI match a job: the Request-URI's
  // is the one kept.
  ATrcData called = trctest::job(2000001, "sip:198.51.100.1", PROTO_SIP, 77);
  ATrcData calling = trctest::job(2000002, "sip:peer", PROTO_SIP, 88);
  ASSERT_NE(agent->mSet(&called), nullptr);
  ASSERT_NE(agent->mSet(&calling), nullptr);
  ASSERT_EQ(sipHarnessPush(mE, sOptions(60, "70")), sipRtn_OK);
  mIpc->mDeliver();
  CSCF_TcpDomSts_RQ rq;
  ASSERT_TRUE(sLast(0x01950E32, &rq));
  BcmOptCTX* ctx = bcmOptFindCTX(rq.mTR_IDX);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->mFlags.mIsTrc, 1u);
  EXPECT_EQ(ctx->mTrcJobs.mask, 77u);
  std::vector<vask::Record> r = vf.records();
  size_t traces = 0;
  for (const vask::Record& rec : r) {
    if (rec.kind != "trace") continue;
    ++traces;
    EXPECT_EQ(rec["brief"], "OPTIONS sip:198.51.100.1:5060 SIP/2.0");
    EXPECT_EQ(rec["src"], "192.0.2.7:5070");
    EXPECT_EQ(rec.num("job"), 77);
  }
  EXPECT_EQ(traces, 1u);
  // The block answers; the context goes.
  CSCF_TcpDomSts_RS rs;
  memset(&rs, 0, sizeof(rs));
  rs.mTR_IDX = rq.mTR_IDX;
  rs.mResult = uTrue;
  bcmDefaultMsgHandler(nullptr, nullptr, mIn(0x02950E32, &rs, sizeof(rs)), nullptr);
}

// What reached the application's transaction trace callback.
std::vector<SipTrsId> g_appTrs;
void sAppTrs(SipEntity*, SipTrsId id, SipTraceInfo, SipMsgId) { g_appTrs.push_back(id); }

SipTraceInfo sTrc(std::string& text, Boolean send) {
  SipTraceInfo t;
  memset(&t, 0, sizeof(t));
  t.mEncMsg = &text[0];
  t.mEncMsgLen = static_cast<xui32>(text.size());
  t.mTpInfo.mProtocol = sipProtocol_udp;
  bcmUtilSetSipAddress(&t.mTpInfo.mLocalAddr, "198.51.100.1", 5060, ipVer_v4);
  bcmUtilSetSipAddress(&t.mTpInfo.mRemoteAddr, "192.0.2.7", 5070, ipVer_v4);
  t.mIsSend = send;
  return t;
}

size_t sTraces(const trctest::VaskFile& vf, std::vector<vask::Record>* out = nullptr) {
  size_t n = 0;
  for (const vask::Record& rec : vf.records()) {
    if (rec.kind != "trace") continue;
    ++n;
    if (out != nullptr) out->push_back(rec);
  }
  return n;
}

// The transaction trace callback keeps the framework's own OPTIONS: logged as
// traced messages, reported under the context's record when a job matches
// the Request-URI or else the calling URI, never handed to the application.
TEST_F(BcmIpcMsg, TraceOfTheFrameworksOptionsStaysWithTheFramework) {
  ASSERT_EQ(bcmOptInit(), uTrue);
  trctest::VaskFile vf;
  trctest::Agent agent(16);
  ASSERT_EQ(sipHarnessPush(mE, sOptions(80, "70")), sipRtn_OK);
  mIpc->mDeliver();
  CSCF_TcpDomSts_RQ rq;
  ASSERT_TRUE(sLast(0x01950E32, &rq));
  BcmOptCTX* ctx = bcmOptFindCTX(rq.mTR_IDX);
  ASSERT_NE(ctx, nullptr);
  const SipTrsId trsId = ctx->mTrsId;
  ASSERT_NE(trsId, 0u);
  EXPECT_EQ(ctx->mFlags.mIsTrc, 0u);
  // The report carries the context's stored record, not the matched job's.
  ctx->mTrcJobs.mask = 55;
  mF->mCBList.mTrsTraceFn = sAppTrs;
  g_appTrs.clear();
  std::string text = sOptions(80, "70");
  SipEntity* e = mE;
  {
    // No job at all: logged with the label, nothing reported.
    ApTestLog log(L_INFO | L_MIN);
    bcmSipTrsTraceFn(e, trsId, sTrc(text, uFalse), 0x21);
    EXPECT_TRUE(log.mHas("[RCV] SIP TRS MESSAGE")) << log.mText();
    EXPECT_FALSE(log.mHas("ERROR SEND TRACE DATA"));
    EXPECT_EQ(sTraces(vf), 0u);
    EXPECT_EQ(ctx->mFlags.mIsTrc, 0u);
  }
  // A job of the calling URI only (the Request-URI is this host's address).
  ATrcData calling = trctest::job(2000003, "sip:peer", PROTO_SIP, 88);
  ASSERT_NE(agent->mSet(&calling), nullptr);
  {
    ApTestLog log(L_INFO);
    bcmSipTrsTraceFn(e, trsId, sTrc(text, uTrue), 0x22);
    EXPECT_TRUE(log.mHas("[SND] SIP TRS MESSAGE")) << log.mText();
  }
  std::vector<vask::Record> r;
  ASSERT_EQ(sTraces(vf, &r), 1u);
  EXPECT_EQ(r[0]["brief"], "OPTIONS sip:198.51.100.1:5060 SIP/2.0");
  // Remote first, then local, whatever the direction.
  EXPECT_EQ(r[0]["src"], "192.0.2.7:5070");
  EXPECT_EQ(r[0]["dst"], "198.51.100.1:5060");
  EXPECT_EQ(r[0].num("job"), 55);
  EXPECT_EQ(r[0].num("detailLen"), static_cast<long>(text.size()));
  EXPECT_EQ(ctx->mFlags.mIsTrc, 1u);
  // A text without a line end is not reported.
  std::string bare = "OPTIONS sip:198.51.100.1 SIP/2.0";
  bcmSipTrsTraceFn(e, trsId, sTrc(bare, uFalse), 0x23);
  EXPECT_EQ(sTraces(vf), 1u);
  EXPECT_TRUE(g_appTrs.empty()) << "the framework's OPTIONS never reach the application";
  // A transaction the framework does not own goes to the application.
  bcmSipTrsTraceFn(e, 0x7777, sTrc(text, uFalse), 0x24);
  ASSERT_EQ(g_appTrs.size(), 1u);
  EXPECT_EQ(g_appTrs[0], 0x7777u);
  // The transaction outlives its context: a MIN line, still not forwarded.
  ctx->mTrsId = 0;
  bcmOptTermCTX(ctx);
  {
    ApTestLog log(L_MIN);
    bcmSipTrsTraceFn(e, trsId, sTrc(text, uFalse), 0x25);
    EXPECT_TRUE(log.mHas("<bcmSipTrsTraceFn> : bcmOptFindCTX(")) << log.mText();
  }
  EXPECT_EQ(g_appTrs.size(), 1u);
  EXPECT_EQ(sTraces(vf), 1u);
  mF->mCBList.mTrsTraceFn = nullptr;
}

TEST_F(BcmIpcMsg, OptionsContextIsFreedWhenTheTransactionRefusesIt) {
  ASSERT_EQ(bcmOptInit(), uTrue);
  // A request handed over with a transaction the stack does not know.
  SipMsgId id = sipt::decode(sOptions(50, "70"));
  std::string text = sOptions(50, "70");
  ApTestLog log(L_MIN);
  bcmSipTrsRecvMsgFn(mE, 0x7777, id, sipHarnessLinkTpInfo(), &text[0], static_cast<xui32>(text.size()), nullptr);
  EXPECT_TRUE(log.mHas("<bcmSipTrsRecvMsgFn> : sipTrsSetTrUserPtr(7777) fail."));
  EXPECT_EQ(sipMsgDelete(id), sipRtn_OK);
  // The lowest slot is free again.
  BcmOptCTX* ctx = bcmOptAssignNewCTX(BCSM_DIR_originate, 1);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(bcmUtilGetUId(ctx->mBcsm.mCtxId), 0);
  bcmOptTermCTX(ctx);
}

}  // namespace
