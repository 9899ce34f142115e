// The IPsec-manager client against the isdh stand-in as a real process on a
// one-host site (plsm, hamgr, icsm, one icrd): this process is TORQ/0 in
// cluster 1 with the client on its IPC entity, isdh is ISDH/0 in the same
// cluster. Requests are checked by byte offset in isdh's record (its hex
// copy of every body), answers by what reaches the client's callback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IpscApp.h"
#include "Scfg.h"
#include "StandinSiteUtil.h"

namespace {

using standintest::field;
using standintest::get;
using standintest::text;

constexpr xBlockID kIsdh = 11;

std::vector<IpscResult>& results() {
  static std::vector<IpscResult> v;
  return v;
}
void keep(IpscEntity*, IpscResult* r) { results().push_back(*r); }

constexpr xui32 kAllLevels = L_INFO | L_MIN | L_MAJ | L_CRIT | L_DEB0 | L_DEB1 | L_DEB2 | L_DEB3;

// isdh's rules of the suite (its rules file), which every case starts
// with: user 0x4444 is refused with resource failure, a delete of pair 999
// is never answered.
const std::vector<std::string> kRules = {"create ?mUser=0x4444 mFailCode=4", "delete ?mSaIdx=999 silent"};
// The delete every case starts with: no pair has the index, no rule names
// the user.
constexpr xi32 kSettleIdx = 0x7FFF0000;
constexpr xui64 kSettleUser = 0x5E77;

class IpscSite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sSite = new standintest::Site;
    sDir = new scfgtest::TempDir;
    sIsdh = new scfgtest::ToolProc;
    ASSERT_TRUE(sSite->start({{"ISDH", kIsdh, 1}}));
    sRecord = sDir->file("isdh.rec");
    std::string text = "# refused by user value\n";
    for (const std::string& r : kRules) text += r + "\n";
    const std::string rules = sDir->write("isdh.rules", text);
    ASSERT_TRUE(sIsdh->start(ISDH_PATH, {"-k", sSite->key(), "-r", sRecord, "-f", rules}, "isdh ready"));
    EXPECT_EQ(sIsdh->mReady.rfind("isdh ready ipc=ISDH/0 pid=", 0), 0u) << sIsdh->mReady;
    ASSERT_TRUE(sSite->reach(kIsdh, 0));
    sLog = new scfgtest::LogCapture(kAllLevels, APP);
    ASSERT_EQ(ipscInit(sSite->mWorld, sSite->mIpc, keep, &sEnt), uTrue);
  }
  static void TearDownTestSuite() {
    delete sLog;
    delete sIsdh;
    delete sSite;
    delete sEnt;  // after the IPC entity that names it
    delete sDir;
  }
  void SetUp() override {
    // The rules of the suite again: a case may have added or cleared some.
    ASSERT_TRUE(standintest::resetRules(sIsdh, kRules));
    // A delete answered on the path every earlier answer took: once its
    // result is here, no answer to an earlier case's request is on its way
    // to this case's callback.
    results().clear();
    ASSERT_EQ(ipscCtlDeleteSa(sEnt, kSettleIdx, kSettleUser), uTrue);
    ASSERT_TRUE(sSite->run([] {
      for (const IpscResult& r : results())
        if (r.mUser == kSettleUser) return true;
      return false;
    }));
    results().clear();
    sLog->clear();
    ASSERT_TRUE(standintest::forgetLines(sIsdh));
  }

  // Waits for n results of the callback.
  static bool resultsArrive(size_t n, int ms = 5000) {
    return sSite->run([&] { return results().size() >= n; }, ms);
  }
  // The body isdh recorded for the request with that user value.
  static std::string recordedBody(const std::string& prefix, xui64 user, std::string* line = nullptr) {
    char u[32];
    snprintf(u, sizeof(u), "%016llX", static_cast<unsigned long long>(user));
    std::string found;
    sSite->run([&] {
      const std::string l = sSite->recorded(sRecord, prefix, 0);
      if (field(l, "mUser") != u) return false;
      found = l;
      return true;
    });
    if (line != nullptr) *line = found;
    std::string bytes;
    standinUnhex(field(found, "body"), &bytes);
    return bytes;
  }
  static bool create(const std::string& pri, xui64 user) {
    return ipscCtlCreateSa(sEnt, pri.c_str(), "127.0.0.10", "127.0.0.20", ipscIPProtoTypeUDP, 2, 3, 0x1111,
                           0x2222, 5081, 5080, 5062, 5062, "ck0123", "ik4567", user) == uTrue;
  }

  static standintest::Site* sSite;
  static scfgtest::TempDir* sDir;
  static scfgtest::ToolProc* sIsdh;
  static scfgtest::LogCapture* sLog;
  static IpscEntity* sEnt;
  static std::string sRecord;
};
standintest::Site* IpscSite::sSite = nullptr;
scfgtest::TempDir* IpscSite::sDir = nullptr;
scfgtest::ToolProc* IpscSite::sIsdh = nullptr;
scfgtest::LogCapture* IpscSite::sLog = nullptr;
IpscEntity* IpscSite::sEnt = nullptr;
std::string IpscSite::sRecord;

TEST_F(IpscSite, TheManagerIsFoundInItsCluster) {
  // Instance 0 of ISDH in cluster 1, relay channel 0, active side.
  EXPECT_EQ(sEnt->mDstID.value, 0x20010B00u) << std::hex << sEnt->mDstID.value;
  EXPECT_EQ(sEnt->mSrcID.value, sSite->mIpc->mMyPhID.value);
  EXPECT_EQ(sEnt->mWorld, sSite->mWorld);
}

TEST_F(IpscSite, CreateRequestAsSentAndItsResult) {
  const std::string pri = std::string(60, 'a') + std::string(40, 'b');  // 100 characters
  const xui64 user = 0x0500010000000001ull;
  const xui32 seq = g_IpcSeqNum;
  ASSERT_TRUE(create(pri, user));
  std::string line;
  const std::string b = recordedBody("in CSCF_rqCtrlSa ", user, &line);
  ASSERT_EQ(b.size(), 512u) << line;
  EXPECT_EQ(field(line, "check"), "ok");
  EXPECT_EQ(field(line, "seq"), std::to_string(seq));  // numbered by the IPC library
  EXPECT_EQ(g_IpcSeqNum, seq + 1);
  EXPECT_EQ(get(b, 0, 4), 1u);    // create
  EXPECT_EQ(get(b, 4, 4), 504u);  // its record
  // The private identity cut to 64 characters and its NUL.
  EXPECT_EQ(text(b, 8, 65), pri.substr(0, 64));
  EXPECT_EQ(b[8 + 64], '\0');
  EXPECT_EQ(text(b, 8 + 65, 65), "127.0.0.10");
  EXPECT_EQ(text(b, 8 + 130, 65), "127.0.0.20");
  EXPECT_EQ(get(b, 8 + 195, 1), 0u);
  const uint64_t nums[] = {1, 2, 3, 0x1111, 0x2222, 5081, 5080, 5062, 5062};  // from offset 196 on
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(get(b, 8 + 196 + 4 * i, 4), nums[i]) << i;
  EXPECT_EQ(text(b, 8 + 232, 129), "ck0123");
  EXPECT_EQ(text(b, 8 + 361, 129), "ik4567");
  EXPECT_EQ(b.substr(8 + 232 + 6, 129 - 6), std::string(123, '\0'));  // the key fields' rest cleared
  EXPECT_EQ(get(b, 8 + 490, 6), 0u);
  EXPECT_EQ(get(b, 8 + 496, 8), user);

  ASSERT_TRUE(resultsArrive(1));
  const IpscResult r = results()[0];
  EXPECT_EQ(r.mType, ipsCtlMsgTypeCreateSaRes);
  EXPECT_EQ(r.mFailCode, IpscFailCode_OK);
  EXPECT_EQ(r.mUser, user);
  ASSERT_GT(r.mSaIdx, 0);
  EXPECT_EQ(r.mSpiPC, 10000 + 2 * r.mSaIdx);
  EXPECT_EQ(r.mSpiPS, 10001 + 2 * r.mSaIdx);
  EXPECT_NE(sIsdh->cmd("pairs").find(" " + std::to_string(r.mSaIdx) + ":"), std::string::npos);

  // The next pair gets the next index; a later request the next number.
  ASSERT_TRUE(create("bob@home", user + 1));
  ASSERT_TRUE(resultsArrive(2));
  EXPECT_EQ(results()[1].mSaIdx, r.mSaIdx + 1);
  EXPECT_EQ(field(sSite->recorded(sRecord, "in CSCF_rqCtrlSa seq=" + std::to_string(seq + 1) + " "), "check"), "ok");
}

TEST_F(IpscSite, RefusedAndUnansweredCreates) {
  // The rules file refuses user 0x4444 with resource failure: no pair.
  ASSERT_TRUE(create("carol@home", 0x4444));
  ASSERT_TRUE(resultsArrive(1));
  EXPECT_EQ(results()[0].mType, ipsCtlMsgTypeCreateSaRes);
  EXPECT_EQ(results()[0].mFailCode, IpscFailCode_ResourceFail);
  EXPECT_EQ(results()[0].mUser, 0x4444u);
  EXPECT_EQ(results()[0].mSaIdx, 0);
  ASSERT_TRUE(sIsdh->waitLine("rq create user=0000000000004444 "));
  EXPECT_EQ(field(sIsdh->with("rq create")[0], "answer"), "fail");

  // Silence: the request is taken and never answered; the client keeps no
  // record of it and reports nothing.
  ASSERT_EQ(sIsdh->cmd("silence on"), "ok");
  ASSERT_TRUE(create("dave@home", 0x5555));
  ASSERT_TRUE(sIsdh->waitLine("rq create user=0000000000005555 pri=\"dave@home\" answer=silent"));
  sSite->runFor(300);
  EXPECT_EQ(results().size(), 1u);
}

TEST_F(IpscSite, DeleteResults) {
  ASSERT_TRUE(create("erin@home", 0x6666));
  ASSERT_TRUE(resultsArrive(1));
  const xi32 idx = results()[0].mSaIdx;
  ASSERT_GT(idx, 0);
  struct Case {
    xi32 mIdx;
    IpscFailCode mFail;
  };
  // The pair goes; asked again, it is not there.
  for (const Case& c : {Case{idx, IpscFailCode_OK}, Case{idx, IpscFailCode_NotExist}}) {
    results().clear();
    ASSERT_EQ(ipscCtlDeleteSa(sEnt, c.mIdx, 0x77), uTrue);
    ASSERT_TRUE(resultsArrive(1));
    const IpscResult& r = results()[0];
    EXPECT_EQ(r.mType, ipsCtlMsgTypeDeleteSaRes);
    EXPECT_EQ(r.mFailCode, c.mFail);
    EXPECT_EQ(r.mUser, 0x77u);
    EXPECT_EQ(r.mSaIdx, 0);
    EXPECT_EQ(r.mSpiPC, 0);
    EXPECT_EQ(r.mSpiPS, 0);
  }
  std::string line;
  const std::string b = recordedBody("in CSCF_rqCtrlSa ", 0x77, &line);
  ASSERT_EQ(b.size(), 24u) << line;
  EXPECT_EQ(field(line, "check"), "ok");
  EXPECT_EQ(get(b, 0, 4), 3u);
  EXPECT_EQ(get(b, 4, 4), 16u);
  EXPECT_EQ(get(b, 8, 4), static_cast<uint64_t>(idx));
  EXPECT_EQ(get(b, 12, 4), 0u);
  EXPECT_EQ(sIsdh->cmd("pairs").find(" " + std::to_string(idx) + ":"), std::string::npos);
}

// Answers the client must not read: isdh shapes them by rule. Each is
// followed by a sound answer on the same path, so its absence at the
// callback is seen only after it arrived.
TEST_F(IpscSite, OddAnswersNeverReachTheCallback) {
  struct Case {
    const char* mRule;
    bool mDelete;
    const char* mLine;
  };
  const Case cases[] = {
      {"create ?mUser=0x9001 mType=1", false, "IpscEntity::mHandleIPCMsg> unknown type(1)"},
      {"create ?mUser=0x9002 mType=3", false, "IpscEntity::mHandleIPCMsg> unknown type(3)"},
      {"create ?mUser=0x9003 len=20", false, "IpscEntity::mHandleIPCMsg> short answer type(2) len(20) need(32)"},
      {"delete ?mUser=0x9004 len=16", true, "IpscEntity::mHandleIPCMsg> short answer type(4) len(16) need(24)"},
  };
  xui64 user = 0x9000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mRule);
    ++user;
    ASSERT_EQ(sIsdh->cmd(std::string("rule ") + c.mRule).rfind("ok", 0), 0u);
    results().clear();
    sLog->clear();
    ASSERT_TRUE(c.mDelete ? ipscCtlDeleteSa(sEnt, 1, user) == uTrue : create("frank@home", user));
    ASSERT_TRUE(create("frank@home", 0x9999));
    ASSERT_TRUE(resultsArrive(1));
    sSite->runFor(50);
    ASSERT_EQ(results().size(), 1u);
    EXPECT_EQ(results()[0].mUser, 0x9999u);
    EXPECT_TRUE(sLog->has(c.mLine)) << sLog->text();
  }
  ASSERT_EQ(sIsdh->cmd("rules clear"), "ok 0");
}

// isdh itself: requests of another length or type are dropped unanswered
// and recorded; a sound request with faults in its fields is answered and
// its faults named in the record.
TEST_F(IpscSite, IsdhChecksWhatItGets) {
  IpcAddrID from;
  from.value = sSite->mIpc->mMyPhID.value;
  std::string create(512, '\0');
  standintest::put(&create, 0, 4, 1);
  standintest::put(&create, 4, 4, 504);
  standintest::put(&create, 504, 8, 0xA1);
  struct Case {
    const char* mWhat;
    std::string mBody;
    const char* mOut;  // isdh's line
    const char* mCheck;
  };
  std::string noNul = create, resv = create, hlen = create, type9 = create;
  noNul.replace(8, 65, std::string(65, 'x'));
  resv[8 + 195] = 1;
  standintest::put(&hlen, 4, 4, 500);
  standintest::put(&type9, 0, 4, 9);
  const Case cases[] = {
      {"short", create.substr(0, 100), "drop CSCF_rqCtrlSa len=100 type=1", "len"},
      {"other type", type9, "drop CSCF_rqCtrlSa len=512 type=9", "type"},
      {"no nul", noNul, "rq create user=00000000000000A1 ", "nul"},
      {"reserved", resv, "rq create user=00000000000000A1 ", "resv"},
      {"header length", hlen, "rq create user=00000000000000A1 ", "hlen"},
  };
  // Numbers of this process's own counter, so that the library's next
  // requests (later cases') still go up for isdh; the last request takes
  // the first of them again.
  const xui32 first = g_IpcSeqNum;
  g_IpcSeqNum += 1 + sizeof(cases) / sizeof(cases[0]);
  xui32 seq = first;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    sIsdh->mLines.clear();
    ASSERT_GE(sSite->send(CSCF_rqCtrlSa, from, standintest::vc(kIsdh, 0), ++seq, c.mBody), 0);
    ASSERT_TRUE(sIsdh->waitLine(c.mOut));
    EXPECT_EQ(field(sSite->recorded(sRecord, "in CSCF_rqCtrlSa seq=" + std::to_string(seq) + " "), "check"), c.mCheck);
  }
  // A second request with an old number from the same sender.
  ASSERT_GE(sSite->send(CSCF_rqCtrlSa, from, standintest::vc(kIsdh, 0), first, create), 0);
  EXPECT_EQ(field(sSite->recorded(sRecord, "in CSCF_rqCtrlSa seq=" + std::to_string(first) + " "), "check"), "seq");
}

}  // namespace
