// The routing controller stand-in as a real process on a one-host site:
// nrcm as NRCM/0 (routing requests, rules from a file and by command) and
// as NRSH/0 (the domain-status block), this process as TORQ/0 in cluster 1
// sending as the P-CSCF does. Answers are read back by byte offset.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "StandinSiteUtil.h"

namespace {

using standintest::field;
using standintest::get;
using standintest::Got;
using standintest::put;
using standintest::putText;
using standintest::text;

constexpr xBlockID kNrcm = 10, kNrsh = 12;
constexpr xui32 kRqTran = 0x01950E2E, kRsTran = 0x02950E2E, kRqDomSts = 0x01950E32, kRsDomSts = 0x02950E32;
constexpr size_t kRqTranLen = 3320, kRsTranLen = 2176;
// mOgtAddr of the answer, and the fields of a T_domainAddr.
constexpr size_t kOgt = 1360, kDomDomain = 0, kDomIP = 68, kDomIPVer = 132, kDomPort = 136, kDomProto = 140;

// nrcm's rules of the suite (its rules file), which every case starts
// with: routing by question, the S-CSCF as the route of question 2.
const std::vector<std::string> kRules = {
    "tran ?mNrcReq=2 route 127.0.0.30 5090 scscf.home",
    "tran ?mNrcReq=1 allow",
    "tran ?mNrcReq=10 fail 23 486 17 mFailStr=busy\\shere",
    "tran ?mNrcReq=5 route ::1 5070",
    "tran ?mNrcReq=5 len=100",
    "tran ?mNrcReq=3 silent",
};

class NrcmSite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sSite = new standintest::Site;
    sDir = new scfgtest::TempDir;
    sNrcm = new scfgtest::ToolProc;
    sNrsh = new scfgtest::ToolProc;
    ASSERT_TRUE(sSite->start({{"NRCM", kNrcm, 1}, {"NRSH", kNrsh, 1}}));
    std::string text = "# routing by question\n";
    for (const std::string& r : kRules) text += r + "\n";
    sRules = sDir->write("nrcm.rules", text);
    sRecord = sDir->file("nrcm.rec");
    ASSERT_TRUE(sNrcm->start(NRCM_PATH, {"-k", sSite->key(), "-f", sRules, "-r", sRecord}, "nrcm ready"));
    EXPECT_EQ(sNrcm->mReady.rfind("nrcm ready ipc=NRCM/0 pid=", 0), 0u) << sNrcm->mReady;
    ASSERT_TRUE(sNrsh->start(NRCM_PATH, {"-k", sSite->key(), "-b", "NRSH"}, "nrcm ready"));
    ASSERT_TRUE(sSite->reach(kNrcm, 0));
    ASSERT_TRUE(sSite->reach(kNrsh, 0));
  }
  static void TearDownTestSuite() {
    delete sNrsh;
    delete sNrcm;
    delete sSite;
    delete sDir;
  }
  void SetUp() override {
    // The suite's rules again (a case may have added or cleared some), and
    // one answered request: nrcm answers one message after the other on
    // the channel every earlier answer took, so once this one is here no
    // answer of an earlier case is on its way. nrcm's lines about all that
    // are forgotten, and the case reads the inbox only from here on.
    ASSERT_TRUE(standintest::resetRules(sNrcm, kRules));
    mFrom = standintest::inbox().size();
    const xui32 seq = ++sSettleSeq;
    ASSERT_GE(sendTran(request(0x0400010000000000ull | seq, 1), seq), 0);
    ASSERT_NE(sSite->answerTo(kRsTran, seq, &mFrom), nullptr);
    ASSERT_TRUE(standintest::forgetLines(sNrcm));
    mFrom = standintest::inbox().size();
  }

  // A routing request of the context `callId` asking question `req`, sent
  // to NRCM's instance 255 in cluster 1 as the P-CSCF sends it.
  static std::string request(uint64_t callId, uint32_t req) {
    std::string b(kRqTranLen, '\0');
    put(&b, 0, 8, callId);
    put(&b, 8, 4, 0x55);   // mSubID
    put(&b, 12, 4, 1);     // mSysType: P-CSCF
    put(&b, 16, 4, 1);     // mBcsmDir: terminating
    put(&b, 20, 4, req);   // mNrcReq
    putText(&b, 24, "bob");                // mCdAddr.mUserInfo
    putText(&b, 24 + 64, "home.net");      // mCdAddr.mDomain
    putText(&b, 408, "alice");             // mCgAddr.mUserInfo
    put(&b, 600, 4, 0x11);                 // mTrcJob.mask
    put(&b, 604, 4, 0x22);                 // mTrcJob.callKey
    putText(&b, 1272 + kDomIP, "127.0.0.20");  // mIncAddr.mIP
    return b;
  }
  int sendTran(const std::string& body, xui32 seq) {
    return sSite->send(kRqTran, standintest::vc(standintest::kTorq, 0), standintest::vc(kNrcm, 255), seq, body, 0x99);
  }

  static standintest::Site* sSite;
  static scfgtest::TempDir* sDir;
  static scfgtest::ToolProc* sNrcm;
  static scfgtest::ToolProc* sNrsh;
  static std::string sRules, sRecord;
  static xui32 sSettleSeq;  // the numbers of the set-up's requests
  size_t mFrom = 0;
};
xui32 NrcmSite::sSettleSeq = 0x7000;
standintest::Site* NrcmSite::sSite = nullptr;
scfgtest::TempDir* NrcmSite::sDir = nullptr;
scfgtest::ToolProc* NrcmSite::sNrcm = nullptr;
scfgtest::ToolProc* NrcmSite::sNrsh = nullptr;
std::string NrcmSite::sRules, NrcmSite::sRecord;

TEST_F(NrcmSite, RoutingRequestsAreAnsweredAsTheRulesSay) {
  struct Case {
    uint32_t mReq;
    int mTodo;        // -1: no answer
    size_t mLen;      // body length of the answer
    const char* mIP;  // next hop of a route
    uint32_t mIPVer, mPort;
    const char* mDomain;
    uint32_t mFail, mSip, mQ850;
    const char* mAnswerWord;  // nrcm's "answer=" word
  };
  const Case cases[] = {
      {2, 1, kRsTranLen, "127.0.0.30", 2, 5090, "scscf.home", 0, 0, 0, "route"},
      {1, 2, kRsTranLen, "", 0, 0, "", 0, 0, 0, "allow"},
      {10, 0, kRsTranLen, "", 0, 0, "", 23, 486, 17, "fail"},
      {5, 1, 100, "::1", 1, 5070, "", 0, 0, 0, "route"},  // a wrong body length: the first 100 bytes
      {3, -1, 0, "", 0, 0, "", 0, 0, 0, "silent"},
      {9, -1, 0, "", 0, 0, "", 0, 0, 0, "none"},  // no rule names it
  };
  uint32_t seq = 500;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mReq);
    const uint64_t callId = 0x0300010000000000ull | c.mReq;
    ASSERT_GE(sendTran(request(callId, c.mReq), ++seq), 0);
    ASSERT_TRUE(sNrcm->waitLine("rq CSCF_rqTran callid=", 0, 5000));
    const std::vector<std::string> rq = sNrcm->with("rq CSCF_rqTran ");
    EXPECT_EQ(field(rq.back(), "answer"), c.mAnswerWord);
    EXPECT_EQ(field(rq.back(), "req"), std::to_string(c.mReq));
    if (c.mTodo < 0) {
      sSite->runFor(200);
      EXPECT_EQ(sSite->next(kRsTran, &mFrom, 0), nullptr);
      sNrcm->mLines.clear();
      continue;
    }
    const Got* g = sSite->next(kRsTran, &mFrom);
    ASSERT_NE(g, nullptr);
    sNrcm->mLines.clear();
    const std::string& b = g->mBody;
    ASSERT_EQ(b.size(), c.mLen);
    EXPECT_EQ(g->mHead.mSeqNum, seq);     // the request's number
    EXPECT_EQ(g->mHead.mUserParm, 0x99u);  // and its user word
    // From NRCM/0 in the cluster the request went to.
    EXPECT_EQ(g->mHead.mSrcID.value & 0xF0FFFFFFu, 0x20010A00u) << std::hex << g->mHead.mSrcID.value;
    EXPECT_EQ(get(b, 0, 8), callId);
    EXPECT_EQ(get(b, 8, 4), 0x55u);   // mSubID
    EXPECT_EQ(get(b, 12, 4), 1u);     // mSysType
    EXPECT_EQ(get(b, 16, 4), 1u);     // mBcsmDir
    EXPECT_EQ(get(b, 20, 4), c.mReq);  // mNrcRequested
    EXPECT_EQ(get(b, 24, 4), static_cast<uint64_t>(c.mTodo));
    if (c.mLen < kRsTranLen) continue;
    EXPECT_EQ(text(b, 28, 64), "bob");              // mCdAddr
    EXPECT_EQ(text(b, 28 + 64, 64), "home.net");
    EXPECT_EQ(text(b, 412, 64), "alice");           // mCgAddr
    EXPECT_EQ(get(b, 1200, 4), 0x11u);              // mTrcJob
    EXPECT_EQ(get(b, 1204, 4), 0x22u);
    EXPECT_EQ(text(b, 1216 + kDomIP, 64), "127.0.0.20");  // mIncAddr
    EXPECT_EQ(text(b, kOgt + kDomIP, 64), c.mIP);
    EXPECT_EQ(text(b, kOgt + kDomDomain, 64), c.mDomain);
    EXPECT_EQ(get(b, kOgt + kDomIPVer, 4), c.mIPVer);
    EXPECT_EQ(get(b, kOgt + kDomPort, 2), c.mPort);
    EXPECT_EQ(get(b, kOgt + kDomProto, 4), c.mTodo == 1 ? 1u : 0u);  // UDP
    EXPECT_EQ(get(b, 2020, 4), c.mFail);
    EXPECT_EQ(get(b, 2024, 4), c.mQ850);
    EXPECT_EQ(get(b, 2028, 4), c.mSip);
    EXPECT_EQ(text(b, 2032, 128), c.mFail != 0 ? "busy here" : "");
  }
}

TEST_F(NrcmSite, RulesAndSilenceByCommand) {
  ASSERT_EQ(sNrcm->cmd("rule tran ?mNrcReq=7 route 10.0.0.1 5060 mOgtAddr.mIsTrust=1 mCIC=1234 delay=300"), "ok 7");
  ASSERT_TRUE(sendTran(request(0x77, 7), 1) >= 0);
  ASSERT_TRUE(sNrcm->waitLine("later CSCF_rsTran seq=1 delay=300"));
  const Got* g = sSite->next(kRsTran, &mFrom);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(get(g->mBody, kOgt + 64, 4), 1u);  // mIsTrust
  EXPECT_EQ(text(g->mBody, 1988, 32), "1234");  // mCIC
  EXPECT_EQ(text(g->mBody, kOgt + kDomIP, 64), "10.0.0.1");

  // Silence holds every answer back until it is lifted.
  ASSERT_EQ(sNrcm->cmd("silence on"), "ok");
  ASSERT_TRUE(sendTran(request(0x78, 2), 2) >= 0);
  ASSERT_TRUE(sNrcm->waitLine("rq CSCF_rqTran callid=0000000000000078 req=2 answer=silent"));
  ASSERT_EQ(sNrcm->cmd("silence off"), "ok");
  ASSERT_TRUE(sendTran(request(0x79, 2), 3) >= 0);
  g = sSite->next(kRsTran, &mFrom);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(get(g->mBody, 0, 8), 0x79u);

  // Bad rules are refused and change nothing.
  for (const char* bad : {"rule tran route 1.2.3.4", "rule tran ?mNoSuch=1 allow", "rule tran mTodoNrc=x allow",
                          "rule tran fail busy 486", "rule domsts allow", "rule other silent", "rule tran len=70000"})
    EXPECT_EQ(sNrcm->cmd(bad).rfind("err ", 0), 0u) << bad;
  EXPECT_EQ(sNrcm->cmd("rules"), "ok 7");
  ASSERT_EQ(sNrcm->cmd("rules clear"), "ok 0");
  ASSERT_TRUE(sendTran(request(0x7A, 2), 4) >= 0);
  ASSERT_TRUE(sNrcm->waitLine("rq CSCF_rqTran callid=000000000000007A req=2 answer=none"));
}

TEST_F(NrcmSite, RequestsOfAnotherLengthAreDroppedAndRecorded) {
  std::string shortBody = request(0x88, 2).substr(0, 3319);
  ASSERT_TRUE(sendTran(shortBody, 9) >= 0);
  ASSERT_TRUE(sNrcm->waitLine("drop CSCF_rqTran len=3319"));
  std::string longBody = request(0x89, 2) + "x";
  ASSERT_TRUE(sendTran(longBody, 10) >= 0);
  ASSERT_TRUE(sNrcm->waitLine("drop CSCF_rqTran len=3321"));
  sSite->runFor(200);
  EXPECT_EQ(sSite->next(kRsTran, &mFrom, 0), nullptr);
  // The record holds both, the fields that arrived decoded, and the bytes.
  const std::vector<std::string> in = {sSite->recorded(sRecord, "in CSCF_rqTran seq=9 "),
                                      sSite->recorded(sRecord, "in CSCF_rqTran seq=10 ")};
  EXPECT_EQ(field(in[0], "check"), "len");
  EXPECT_EQ(field(in[0], "mCallID"), "0000000000000088");
  EXPECT_EQ(field(in[0], "mCdAddr.mDomain"), "\"home.net\"");
  EXPECT_EQ(field(in[0], "mReserved[63]"), "<none>");  // the last field did not arrive whole
  EXPECT_TRUE(field(in[0], "body") == standintest::hex(shortBody));
  EXPECT_EQ(field(in[1], "len"), "3321");
}

TEST_F(NrcmSite, DomainStatusBothWays) {
  // A report: the P-CSCF asks NRSH about a peer that sent OPTIONS.
  std::string rq(88, '\0');
  put(&rq, 0, 8, 0x0700010000000003ull);  // mTR_IDX
  put(&rq, 8, 4, 2);                       // ipVer_v4
  putText(&rq, 12, "192.0.2.10");
  put(&rq, 76, 2, 5060);
  put(&rq, 80, 4, 2);  // DOMBLK
  put(&rq, 84, 4, 0x0F010700);
  const IpcAddrID me = ipctest::addr(IpcAddrChoice_Physical, 1, standintest::kTorq, 0);
  const IpcAddrID nrsh = standintest::vc(kNrsh, 255);
  struct Case {
    const char* mRule;
    int mResult;  // -1: no answer
  };
  const Case cases[] = {{nullptr, 1}, {"rule domsts mResult=0", 0}, {"rule domsts silent", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mRule != nullptr ? c.mRule : "default");
    if (c.mRule != nullptr) {
      ASSERT_EQ(sNrsh->cmd(c.mRule).rfind("ok", 0), 0u);
    }
    ASSERT_GE(sSite->send(kRqDomSts, me, nrsh, 40, rq), 0);
    if (c.mResult < 0) {
      ASSERT_TRUE(sNrsh->waitLine("rq CSCF_rqDomSts tridx=0700010000000003 answer=silent"));
      EXPECT_EQ(sSite->next(kRsDomSts, &mFrom, 200), nullptr);
      continue;
    }
    const Got* g = sSite->next(kRsDomSts, &mFrom);
    ASSERT_NE(g, nullptr);
    const std::string& b = g->mBody;
    ASSERT_EQ(b.size(), 96u);
    EXPECT_EQ(g->mHead.mSeqNum, 40u);
    EXPECT_EQ(get(b, 0, 8), 0x0700010000000003ull);
    EXPECT_EQ(get(b, 8, 4), 2u);
    EXPECT_EQ(text(b, 12, 64), "192.0.2.10");
    EXPECT_EQ(get(b, 76, 2), 5060u);
    EXPECT_EQ(get(b, 80, 4), static_cast<uint64_t>(c.mResult));
    EXPECT_EQ(get(b, 84, 4), 2u);
    EXPECT_EQ(get(b, 88, 4), (g->mHead.mSrcID.value & 0xF0FFFFFFu) | 0x0F000000u);  // the sender, relay 15
    EXPECT_EQ(get(b, 92, 4), 0u);
  }
  ASSERT_EQ(sNrsh->cmd("rules clear"), "ok 0");
  // A short request is dropped unanswered.
  ASSERT_GE(sSite->send(kRqDomSts, me, nrsh, 41, rq.substr(0, 80)), 0);
  ASSERT_TRUE(sNrsh->waitLine("drop CSCF_rqDomSts len=80"));

  // A probe: NRSH asks this process (the last sender it heard) about a
  // peer, and prints the answer it gets.
  ASSERT_EQ(sNrsh->cmd("domsts 0x1234 2001:db8::1 5070 3").rfind("ok rdm=", 0), 0u);
  const Got* g = sSite->next(kRqDomSts, &mFrom);
  ASSERT_NE(g, nullptr);
  const std::string& b = g->mBody;
  ASSERT_EQ(b.size(), 88u);
  EXPECT_EQ(get(b, 0, 8), 0x1234u);
  EXPECT_EQ(get(b, 8, 4), 1u);  // ipVer_v6
  EXPECT_EQ(text(b, 12, 64), "2001:db8::1");
  EXPECT_EQ(get(b, 76, 2), 5070u);
  EXPECT_EQ(get(b, 80, 4), 3u);
  EXPECT_EQ(get(b, 84, 4), g->mHead.mSrcID.value | 0x0F000000u);
  std::string rs(96, '\0');
  put(&rs, 0, 8, 0x1234);
  put(&rs, 8, 4, 1);
  putText(&rs, 12, "2001:db8::1");
  put(&rs, 76, 2, 5070);
  put(&rs, 80, 4, 1);
  put(&rs, 84, 4, 3);
  put(&rs, 88, 4, 0x0F010700);
  ASSERT_GE(sSite->send(kRsDomSts, me, g->mHead.mSrcID, g->mHead.mSeqNum, rs), 0);
  ASSERT_TRUE(sNrsh->waitLine("rs CSCF_rsDomSts "));
  EXPECT_EQ(sNrsh->with("rs CSCF_rsDomSts ")[0],
            "rs CSCF_rsDomSts tridx=0000000000001234 result=1 ip=\"2001:db8::1\" port=5070 sts=3 sys=0F010700");

  // `to` and `raw`: any id with any bytes to a chosen instance.
  ASSERT_EQ(sNrsh->cmd("to 1 7 0"), "ok");
  ASSERT_EQ(sNrsh->cmd("raw 0x02950E32 0102").rfind("ok rdm=", 0), 0u);
  g = sSite->next(kRsDomSts, &mFrom);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->mBody, std::string("\x01\x02", 2));
  EXPECT_EQ(sNrsh->cmd("raw 1 0"), "err hex");
  EXPECT_EQ(sNrsh->cmd("domsts 1 x"), "err usage: domsts TRIDX IP PORT STS [FIELD=VALUE ...] [len=N]");
}

TEST(NrcmStart, ABadRulesFileEndsTheStandIn) {
  scfgtest::TempDir dir;
  const std::string rules = dir.write("bad.rules", "tran allow\ntran ?mNrcReq=2 hop 1.2.3.4\n");
  scfgtest::ToolProc p;
  // No site: the rules are read with the options, before any IPC.
  EXPECT_FALSE(p.start(NRCM_PATH, {"-k", "1", "-f", rules}, "nrcm ready"));
  EXPECT_EQ(p.mReady, "nrcm error rules " + rules + ":2 bad outcome: route IP PORT [DOMAIN] | allow | fail FAILCODE "
                      "SIPSTATUS [Q850]");
  const int st = p.waitExit(5000);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 2) << st;
}

}  // namespace
