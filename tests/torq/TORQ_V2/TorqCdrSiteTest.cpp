// Charging records from the three senders decoded by tools/cdrm (which
// reads the body by its own offset table) on the one-host site: this
// process is TORQ instance 0 on host 1; CDRM has one instance. Sends the IPC layer refuses at once (an instance or
// a block outside the topology) stand for an unreachable charging block.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ApTestLog.h"
#include "BcmTestFrame.h"
#include "BcmTestMsg.h"
#include "IpcUtil.h"
#include "ScfgTestUtil.h"
#include "ShmTestUtil.h"
#include "SipHarness.h"
#include "StandinSiteUtil.h"
#include "TorqCallDrive.h"
#include "TorqCallLib.h"
#include "TorqCdr.h"
#include "TorqCtx.h"
#include "TorqMain.h"
#include "TorqSubsLib.h"
#include "TorqTestStore.h"
#include "TorqTrLib.h"

namespace {

constexpr xBlockID kCdrm = 44;
constexpr xBlockID kCdrmNone = 46;  // no such block: every send refused

class TorqCdrSite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The SIP harness's world first, as TorqPeerSite makes it: the site
    // takes the process's first world, and the timer service serves that
    // one only, so a harness world made after it (by TorqPeerSite running
    // later in this executable) would leave the SIP stack without timers.
    sipHarnessWorld();
    sSite = new standintest::Site;
    sDir = new scfgtest::TempDir;
    sCdrm = new scfgtest::ToolProc;
    ASSERT_TRUE(sSite->start({{"CDRM", kCdrm, 1}}));
    sRecord = sDir->file("cdrm.rec");
    ASSERT_TRUE(sCdrm->start(CDRM_PATH, {"-k", sSite->key(), "-b", "CDRM", "-i", "0", "-r", sRecord}, "cdrm ready"));
    ASSERT_TRUE(sSite->reach(kCdrm, 0));
  }
  static void TearDownTestSuite() {
    delete sCdrm;
    delete sSite;
    delete sDir;
  }
  void SetUp() override {
    BcmTestFrame* f = bcmTestFrame();
    torqcalltest::frameAsTorq(f, "127.0.0.10");
    f->mSystemID = 0x12345;
    g_TorqMain.mCDRM = kCdrm;
    torqTestStoreParam(&mParam, static_cast<xui32>(mKeys.mNew()), 4, 4, 2, standintest::kCluster);
    mStore.reset(new BcmPcscfCtxMgr(&mParam));
    ASSERT_EQ(mStore->mIsValid, uTrue);
  }
  void TearDown() override {
    mStore.reset();
    BcmPcscfCtxMgr::sInstance = nullptr;
    g_TorqMain.mCDRM = 0;
    bcmTestFrame();
  }
  // The record lines of cdrm, in order.
  static std::vector<std::string> lines() { return torqcalltest::recordLines(sRecord, "in CSCF_nfChargingInfo "); }
  // The n-th record line (from 1), waited for up to 5 s; "" when none.
  static std::string nth(size_t n) {
    std::string found;
    sSite->run([&] {
      std::vector<std::string> l = lines();
      if (l.size() >= n) found = l[n - 1];
      return !found.empty();
    });
    return found;
  }
  static std::string f(const std::string& line, const std::string& key) { return standintest::field(line, key); }
  static std::string hex16(xui64 v) {
    char b[20];
    snprintf(b, sizeof(b), "%016lX", static_cast<unsigned long>(v));
    return b;
  }
  static xui32 seqOf(const std::string& line) { return static_cast<xui32>(std::stoul(f(line, "seq"))); }

  BcmPCallCTX_* filledCall() {
    BcmPCallCTX_* c = nullptr;
    if (torqAllocCallCtx(standintest::kCluster, 0, &c) != uTrue) return nullptr;
    bcmBcsmInitCtx(c, BCSM_DIR_terminate, BCSM_PIC_T_Active);
    snprintf(c->mCallingURI, sizeof(c->mCallingURI), "%s", "tel:+821012345678");
    snprintf(c->mTxCallingURI, sizeof(c->mTxCallingURI), "%s", "tel:+821087654321");
    snprintf(c->mCalledURI, sizeof(c->mCalledURI), "%s", "tel:+82212345");
    snprintf(c->mICID, sizeof(c->mICID), "%s", "icid-call-1");
    snprintf(c->mCha, sizeof(c->mCha), "%s", "cha1");
    snprintf(c->mChrgAddr.mPriChrgCollFnc, sizeof(c->mChrgAddr.mPriChrgCollFnc), "%s", "ccf1.example.com");
    snprintf(c->mPKTUEIP, sizeof(c->mPKTUEIP), "%s", "10.1.2.3");
    c->mInitRmtAddr.mHost.mType = sipHostType_IPv4;
    snprintf(c->mInitRmtAddr.mHost.mValue, sizeof(c->mInitRmtAddr.mHost.mValue), "%s", "192.0.2.7");
    c->mInitRmtAddr.mPort = 5070;
    c->mCallTime[sipCallTimeId_Attempt] = {1700000000, 250000};
    c->mCallTime[sipCallTimeId_Answer] = {1700000009, 0};
    c->mRelCauseInd.mType = causeType_q850Cause;
    c->mRelCauseInd.mQ850 = static_cast<B_q850Cause>(16);
    c->mFlags.mIsPBXCall = 1;
    c->mTrcJobs.mask = 0x5;  // not traced: must not show
    return c;
  }

  static standintest::Site* sSite;
  static scfgtest::TempDir* sDir;
  static scfgtest::ToolProc* sCdrm;
  static std::string sRecord;
  shmtest::KeyGuard mKeys;
  BcmPcscfParam mParam;
  std::unique_ptr<BcmPcscfCtxMgr> mStore;
};

standintest::Site* TorqCdrSite::sSite = nullptr;
scfgtest::TempDir* TorqCdrSite::sDir = nullptr;
scfgtest::ToolProc* TorqCdrSite::sCdrm = nullptr;
std::string TorqCdrSite::sRecord;

TEST_F(TorqCdrSite, CallRecordsDecodeToTheContextAndFollowTheInstanceThatTookTheAttempt) {
  BcmPCallCTX_* c = filledCall();
  ASSERT_NE(c, nullptr);
  const size_t before = lines().size();
  torqCallSendCDR(c, CallTicketType_ATTEMPT, 0);
  const std::string a = nth(before + 1);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(f(a, "check"), "ok") << a;
  IpcPhysicalID dst;
  dst.value = static_cast<xui32>(std::stoul(f(a, "dst"), nullptr, 16));
  EXPECT_EQ(dst.mHostID, IPC_ADDR_HOST_LOCAL) << a;
  EXPECT_EQ(dst.mInstID, 0u);
  EXPECT_EQ(dst.mBlkID, kCdrm);
  EXPECT_EQ(f(a, "mCallTicketType"), "5");
  EXPECT_EQ(f(a, "mCtxId"), hex16(c->mBcsm.mCtxId));
  EXPECT_EQ(f(a, "mVClustId"), std::to_string(standintest::kCluster));
  EXPECT_EQ(f(a, "mSystemId"), std::to_string(0x2345));
  EXPECT_EQ(f(a, "mCallDir"), "1");
  EXPECT_EQ(f(a, "mUEType"), "2");
  EXPECT_EQ(f(a, "mRxCallingPartyNum"), "\"+821012345678\"") << a;
  EXPECT_EQ(f(a, "mTxCallingPartyNum"), "\"+821087654321\"");
  EXPECT_EQ(f(a, "mRxCalledPartyNum"), "\"+82212345\"");
  EXPECT_EQ(f(a, "mIncomingEntIP.mHost.mValue"), "\"192.0.2.7\"");
  EXPECT_EQ(f(a, "mIncomingEntIP.mPort"), "5070");
  EXPECT_EQ(f(a, "mCallTime[0].tv_sec"), "1700000000");
  EXPECT_EQ(f(a, "mCallTime[0].tv_usec"), "250000");
  EXPECT_EQ(f(a, "mCallTime[3].tv_sec"), "1700000009");
  EXPECT_EQ(f(a, "mQ850Cause"), "16");
  EXPECT_EQ(f(a, "mCvInfo.mICID"), "\"icid-call-1\"");
  EXPECT_EQ(f(a, "mCvInfo.mCha"), "\"cha1\"");
  EXPECT_EQ(f(a, "mChrgFnInfo.mActCCF"), "\"ccf1.example.com\"");
  EXPECT_EQ(f(a, "mPKTUEIP"), "\"10.1.2.3\"");
  EXPECT_EQ(f(a, "mTrcJob.mask"), "0") << a;  // untraced call: all zero
  EXPECT_EQ(f(a, "mSdpMediaType"), "0");
  EXPECT_EQ(c->mCDRMInstId, 0u);
  EXPECT_EQ(c->mFlags.mEOC, 0u);

  // START goes to the instance and relay recorded; STOP closes the call.
  torqCallSendCDR(c, CallTicketType_START, 0);
  const std::string s = nth(before + 2);
  ASSERT_FALSE(s.empty());
  dst.value = static_cast<xui32>(std::stoul(f(s, "dst"), nullptr, 16));
  EXPECT_EQ(dst.mHostID, 1u);
  EXPECT_EQ(dst.mInstID, 0u);
  EXPECT_EQ(dst.mRdmID, c->mRdmInstId & 0xF);
  EXPECT_EQ(seqOf(s), seqOf(a) + 1);
  torqCallSendCDR(c, CallTicketType_STOP, 0);
  ASSERT_FALSE(nth(before + 3).empty());
  EXPECT_EQ(c->mFlags.mEOC, 1u);
  torqCallSendCDR(c, CallTicketType_STOP, 0);
  torqCallSendCDR(c, CallTicketType_CANCEL, 0);
  sSite->runFor(300);
  EXPECT_EQ(lines().size(), before + 3);
  torqCallSendCDR(nullptr, CallTicketType_STOP, 0);
}

// The sent URIs of a call are mostly the received ones: each sent number
// equals its received one, and a URI that gives none leaves both empty with
// the failure written for each field. A different sent URI keeps its own.
TEST_F(TorqCdrSite, CallRecordNumbersOfSentUrisThatAreTheReceivedOnes) {
  const struct {
    const char* mCalling;
    const char* mTxCalling;
    const char* mCalled;
    const char* mTxCalled;
    const char* mRxCg;
    const char* mTxCg;
    const char* mRxCd;
    const char* mTxCd;
    int mFails;
  } rows[] = {
      {"tel:+821012345678", "tel:+821012345678", "sip:+82212345@ims.example.com;user=phone",
       "sip:+82212345@ims.example.com;user=phone", "\"+821012345678\"", "\"+821012345678\"", "\"+82212345\"",
       "\"+82212345\"", 0},
      {"<::>", "<::>", "tel:+82212345", "tel:+82299999", "\"\"", "\"\"", "\"+82212345\"", "\"+82299999\"", 2},
      {"tel:+821012345678", "tel:+821087654321", "<::>", "<::>", "\"+821012345678\"", "\"+821087654321\"", "\"\"",
       "\"\"", 2},
  };
  size_t next = lines().size() + 1;
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.mCalling) + " / " + r.mCalled);
    BcmPCallCTX_* c = filledCall();
    ASSERT_NE(c, nullptr);
    snprintf(c->mCallingURI, sizeof(c->mCallingURI), "%s", r.mCalling);
    snprintf(c->mTxCallingURI, sizeof(c->mTxCallingURI), "%s", r.mTxCalling);
    snprintf(c->mCalledURI, sizeof(c->mCalledURI), "%s", r.mCalled);
    snprintf(c->mTxCalledURI, sizeof(c->mTxCalledURI), "%s", r.mTxCalled);
    ApTestLog log(L_MIN);
    torqCallSendCDR(c, CallTicketType_ATTEMPT, 0);
    EXPECT_EQ(log.mCount("FAIL sipMsgDecode2SipUri(uri:<::>)"), r.mFails) << log.mText();
    const std::string a = nth(next++);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(f(a, "check"), "ok") << a;
    EXPECT_EQ(f(a, "mRxCallingPartyNum"), r.mRxCg) << a;
    EXPECT_EQ(f(a, "mTxCallingPartyNum"), r.mTxCg);
    EXPECT_EQ(f(a, "mRxCalledPartyNum"), r.mRxCd);
    EXPECT_EQ(f(a, "mTxCalledPartyNum"), r.mTxCd);
    torqFreeCallCtx(c);
  }
}

TEST_F(TorqCdrSite, AFailedFirstSendIsRetriedToAnyInstanceWithTheSameNumber) {
  BcmPCallCTX_* c = filledCall();
  ASSERT_NE(c, nullptr);
  c->mCDRMInstId = 200;  // no such instance: refused at once
  c->mRdmInstId = 15;
  const size_t before = lines().size();
  {
    ApTestLog log(L_INFO | L_MIN);
    torqCallSendCDR(c, CallTicketType_START, 0);
    EXPECT_TRUE(log.mHas(") FAIL send CSCF_nfChargingInfo(0x3950e2a size:11848) to CDRM(")) << log.mText();
    EXPECT_TRUE(log.mHas("Try to NOT_SPECIFIED INSTANCE ID")) << log.mText();
  }
  const std::string s = nth(before + 1);
  ASSERT_FALSE(s.empty());
  IpcPhysicalID dst;
  dst.value = static_cast<xui32>(std::stoul(f(s, "dst"), nullptr, 16));
  EXPECT_EQ(dst.mInstID, 0u) << s;
  EXPECT_EQ(dst.mRdmID, IPC_ADDR_RDM_NOT_SPEC);  // the retry names no relay
  EXPECT_EQ(c->mCDRMInstId, 0u);
  // The record after it carries the next number: the retry reused its own.
  torqCallSendCDR(c, CallTicketType_INTERIM, 0);
  const std::string i = nth(before + 2);
  ASSERT_FALSE(i.empty());
  EXPECT_EQ(seqOf(i), seqOf(s) + 1);
  EXPECT_EQ(lines().size(), before + 2);
}

TEST_F(TorqCdrSite, ALostClosingRecordDoesNotCloseTheCall) {
  BcmPCallCTX_* c = filledCall();
  ASSERT_NE(c, nullptr);
  const size_t before = lines().size();
  g_TorqMain.mCDRM = kCdrmNone;
  torqCallSendCDR(c, CallTicketType_CANCEL, 0);
  EXPECT_EQ(c->mFlags.mEOC, 0u);
  EXPECT_EQ(c->mCDRMInstId, 0u);
  g_TorqMain.mCDRM = kCdrm;
  torqCallSendCDR(c, CallTicketType_ATTEMPT, 0);
  torqCallSendCDR(c, CallTicketType_CANCEL, 0);
  ASSERT_FALSE(nth(before + 2).empty());
  EXPECT_EQ(f(nth(before + 2), "mCallTicketType"), "6");
  EXPECT_EQ(c->mFlags.mEOC, 1u);
}

TEST_F(TorqCdrSite, TransactionAndSubscriptionRecords) {
  BcmPTrCTX_* t = nullptr;
  ASSERT_EQ(torqAllocTrCtx(standintest::kCluster, 0, &t, uFalse), uTrue);
  bcmBcsmInitCtx(t, BCSM_DIR_originate, BCSM_PIC_O_Disconnect);
  snprintf(t->mCallingURI, sizeof(t->mCallingURI), "%s", "sip:+821011112222@ims.example.com;user=phone");
  snprintf(t->mCalledURI, sizeof(t->mCalledURI), "%s", "tel:+821033334444");
  snprintf(t->mReqURI, sizeof(t->mReqURI), "%s", "sip:req@ims.example.com");
  snprintf(t->mEvent, sizeof(t->mEvent), "%s", "presence.winfo.longer-than-19");
  snprintf(t->mOrigIOI, sizeof(t->mOrigIOI), "%s", "ioi-orig");
  t->mTrTime[0] = {1700000100, 1};
  t->mTrTime[1] = {1700000101, 2};
  const size_t before = lines().size();
  // The context's Request-URI and Event win over the message's.
  BcmMsg msg(bcmReq("Event: presence\r\n", "", "MESSAGE sip:other@example.com SIP/2.0"));
  torqTrSendCDR(t, CallTicketType_EVENT, msg.mId);
  const std::string r = nth(before + 1);
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(f(r, "check"), "ok") << r;
  IpcPhysicalID dst;
  dst.value = static_cast<xui32>(std::stoul(f(r, "dst"), nullptr, 16));
  EXPECT_EQ(dst.mHostID, 1u);
  EXPECT_EQ(dst.mInstID, 0u);
  EXPECT_EQ(f(r, "mCallTicketType"), "1");
  EXPECT_EQ(f(r, "mUEType"), "1");
  EXPECT_EQ(f(r, "mRxCallingPartyNum"), "\"+821011112222\"") << r;
  EXPECT_EQ(f(r, "mTxCallingPartyNum"), "\"+821011112222\"");
  EXPECT_EQ(f(r, "mTxCalledPartyNum"), "\"+821033334444\"");
  EXPECT_EQ(f(r, "mReqUri"), "\"sip:req@ims.example.com\"");
  EXPECT_EQ(f(r, "mEvent"), "\"presence.winfo.long\"");
  EXPECT_EQ(f(r, "mSIPMethod"), "\"MESSAGE\"");
  EXPECT_EQ(f(r, "mUserSessionID"), "\"c1@10.0.0.1\"");
  EXPECT_EQ(f(r, "mCvInfo.mOrigIOI"), "\"ioi-orig\"");
  EXPECT_EQ(f(r, "mTrsTime[1].tv_sec"), "1700000101");

  BcmPSubsCTX_* s = nullptr;
  ASSERT_EQ(torqAllocSubsCtx(standintest::kCluster, 0, &s), uTrue);
  bcmBcsmInitCtx(s, BCSM_DIR_originate, BCSM_PIC_O_Active);
  snprintf(s->mCallingURI, sizeof(s->mCallingURI), "%s", "tel:+821055556666");
  snprintf(s->mEvent, sizeof(s->mEvent), "%s", "reg");
  s->mTrTime[0] = {1700000200, 0};
  s->mTrTime[1] = {1700000201, 0};
  torqSubsSendCDR(s, CallTicketType_EVENT, 0);
  const std::string u = nth(before + 2);
  ASSERT_FALSE(u.empty());
  EXPECT_EQ(f(u, "check"), "ok") << u;
  EXPECT_EQ(f(u, "mUEType"), "2");
  EXPECT_EQ(f(u, "mRxCallingPartyNum"), "\"+821055556666\"");
  EXPECT_EQ(f(u, "mTxCallingPartyNum"), "\"\"");
  EXPECT_EQ(f(u, "mEvent"), "\"reg\"");
  EXPECT_EQ(f(u, "mTrsTime[0].tv_sec"), "1700000200");
  EXPECT_EQ(f(u, "mCallTime[0].tv_sec"), "<none>");
  EXPECT_EQ(f(u, "mCtxId"), hex16(s->mBcsm.mCtxId));

  // A REGISTER's From and To name the same AOR: both numbers are its
  // number; a URI that gives none leaves both empty, with the failure
  // written once for each.
  const struct {
    const char* mAor;
    const char* mNum;
    int mFails;
  } regs[] = {{"sip:+821077778888@ims.example.com;user=phone", "\"+821077778888\"", 0},
              {"<::>", "\"\"", 2}};
  size_t next = before + 3;
  for (const auto& g : regs) {
    SCOPED_TRACE(g.mAor);
    snprintf(t->mCallingURI, sizeof(t->mCallingURI), "%s", g.mAor);
    snprintf(t->mCalledURI, sizeof(t->mCalledURI), "%s", g.mAor);
    BcmMsg reg(bcmReq("", "", "REGISTER sip:ims.example.com SIP/2.0"));
    ApTestLog log(L_MIN);
    torqTrSendCDR(t, CallTicketType_EVENT, reg.mId);
    EXPECT_EQ(log.mCount("FAIL sipMsgDecode2SipUri(uri:<::>)"), g.mFails) << log.mText();
    const std::string r2 = nth(next++);
    ASSERT_FALSE(r2.empty());
    EXPECT_EQ(f(r2, "check"), "ok") << r2;
    EXPECT_EQ(f(r2, "mRxCallingPartyNum"), g.mNum) << r2;
    EXPECT_EQ(f(r2, "mRxCalledPartyNum"), g.mNum);
    EXPECT_EQ(f(r2, "mTxCalledPartyNum"), g.mNum);
  }
}

// A request released for a cause is answered with the cause's final status,
// or 500 when the cause carries none: a failure code whose row is missing
// leaves the status 0 and a provisional or out-of-range one cannot end it.
TEST(TorqTrLib, FinalStatusOfAReleaseCause) {
  const struct {
    int mStatus, mWant;
  } rows[] = {{0, 500}, {100, 500}, {183, 500}, {200, 500}, {299, 500}, {300, 300},
              {403, 403}, {487, 487}, {503, 503}, {699, 699}, {700, 500}};
  for (const auto& r : rows) {
    BcmRelCauseInd cause{};
    cause.mSipStatusCode = static_cast<B_sipStatusCode>(r.mStatus);
    EXPECT_EQ(static_cast<int>(torqTrFinalStatus(cause)), r.mWant) << r.mStatus;
  }
}

}  // namespace
