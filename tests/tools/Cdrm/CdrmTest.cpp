// The charging block stand-in as a real process on a one-host site: cdrm as
// CDRM/0 with a record file, this process as TORQ/0 sending charging
// records as the P-CSCF does (from its physical address to CDRM of its own
// host). The record file is read back field by field; nothing ever comes
// back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "StandinSiteUtil.h"

namespace {

using standintest::field;
using standintest::put;
using standintest::putText;

constexpr xBlockID kCdrm = 14;
constexpr xui32 kNfChargingInfo = 0x03950E2A;
constexpr size_t kLen = 11848;

class CdrmSite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sSite = new standintest::Site;
    sDir = new scfgtest::TempDir;
    ASSERT_TRUE(sSite->start({{"CDRM", kCdrm, 1}}));
    sRecord = sDir->file("cdrm.rec");
    ASSERT_TRUE(startCdrm(suiteOpts()));
    EXPECT_EQ(sCdrm->mReady.rfind("cdrm ready ipc=CDRM/0 pid=", 0), 0u) << sCdrm->mReady;
  }
  // cdrm as the suite runs it, on the suite's record file. No cap: the
  // cases' marks count lines from the file's start.
  static std::vector<std::string> suiteOpts() { return {"-r", sRecord, "-m", "0"}; }
  // cdrm (again) with these options, until this process can reach it. The
  // cdrm before it ends, and the new one gets a ToolProc of its own: no
  // line the last one printed is taken for the new one's ready line.
  static bool startCdrm(const std::vector<std::string>& opts) {
    delete sCdrm;
    sCdrm = new scfgtest::ToolProc;
    std::vector<std::string> args = {"-k", sSite->key()};
    args.insert(args.end(), opts.begin(), opts.end());
    return sCdrm->start(CDRM_PATH, args, "cdrm ready") && sSite->reach(kCdrm, 0);
  }
  static void TearDownTestSuite() {
    delete sCdrm;
    delete sSite;
    delete sDir;
  }
  void SetUp() override {
    // Every charging record an earlier case sent is in the file (each case
    // waits for its own): this case reads only the lines after them, and
    // none of cdrm's lines about them.
    ASSERT_TRUE(standintest::forgetLines(sCdrm));
    mMark = standintest::wholeLines(sRecord).size();
  }
  void TearDown() override {
    // A case that started cdrm again on a record file of its own gives the
    // suite's cdrm back, also when it failed.
    if (mOwnCdrm) EXPECT_TRUE(startCdrm(suiteOpts())) << sCdrm->mReady;
  }

  // A REGISTER's EVENT record as the transaction sender fills it.
  static std::string record() {
    std::string b(kLen, '\0');
    put(&b, 0, 4, 1);  // CallTicketType_EVENT
    put(&b, 4, 1, 1);  // mVClustId
    put(&b, 6, 2, 0x1234);
    put(&b, 8, 1, 0);
    put(&b, 12, 4, 1);  // cdrLoc_P_CSCF
    put(&b, 16, 4, 2);  // mIncomingEntIP: sipHostType_IPv4
    putText(&b, 20, "127.0.0.20");
    put(&b, 88, 2, 5080);
    put(&b, 92, 4, 4);  // mOutgoingEntIP: a domain
    putText(&b, 96, "scscf.home");
    put(&b, 164, 2, 5090);
    put(&b, 168, 4, 3);  // CallLogType_Sub_Call
    put(&b, 176, 8, 0x0201000000000007ull);
    put(&b, 184, 4, 0);
    put(&b, 188, 4, 1);
    putText(&b, 192, "+8210");
    putText(&b, 320, "+8210");
    put(&b, 704, 8, 1765600000);  // mTrsTime[0]
    put(&b, 712, 8, 250);
    put(&b, 720, 8, 1765600001);  // mTrsTime[1]
    put(&b, 728, 8, 999999);
    put(&b, 832, 4, 200);
    putText(&b, 840, "REGISTER");
    put(&b, 852, 4, 200);
    put(&b, 876, 4, 600000);
    putText(&b, 948, "sip:home");
    putText(&b, 1076, "call-1@127.0.0.20");
    putText(&b, 1460, "*");
    put(&b, 1588, 4, 3);  // three P-Asserted-Identity headers, two kept
    putText(&b, 1592, "sip:alice@home");
    putText(&b, 1720, "tel:+8210");
    put(&b, 2108, 4, 1);
    putText(&b, 2112, "sip:alice@home");
    putText(&b, 6852 + 256, "icid-1");     // mCvInfo.mICID
    putText(&b, 7508 + 256, "ecf.home");   // mChrgFnInfo.mActECF
    put(&b, 11832, 4, 0x11);               // mTrcJob.mask
    put(&b, 11836, 4, 0x22);
    return b;
  }
  static int toCdrm(const std::string& body, xui32 seq, bool physical = true, xui32 user = 0,
                    xui32 id = kNfChargingInfo) {
    const IpcAddrID src = physical ? ipctest::addr(IpcAddrChoice_Physical, 1, standintest::kTorq, 0)
                                   : standintest::vc(standintest::kTorq, 0);
    return sSite->send(id, src, ipctest::addr(IpcAddrChoice_Physical, 1, kCdrm, 0), seq, body, user);
  }
  // This case's record line of the charging record with that number.
  std::string recorded(xui32 seq) {
    return sSite->recorded(sRecord, "in CSCF_nfChargingInfo seq=" + std::to_string(seq) + " ", 5000, mMark);
  }

  static standintest::Site* sSite;
  static scfgtest::TempDir* sDir;
  static scfgtest::ToolProc* sCdrm;
  static std::string sRecord;
  size_t mMark = 0;       // record lines before this case
  bool mOwnCdrm = false;  // this case runs a cdrm of its own
};
standintest::Site* CdrmSite::sSite = nullptr;
scfgtest::TempDir* CdrmSite::sDir = nullptr;
scfgtest::ToolProc* CdrmSite::sCdrm = nullptr;
std::string CdrmSite::sRecord;

TEST_F(CdrmSite, ARecordIsDecodedByItsOffsetsAndNeverAnswered) {
  const size_t from = standintest::inbox().size();
  const std::string b = record();
  ASSERT_GE(toCdrm(b, 7), 0);
  ASSERT_TRUE(sCdrm->waitLine("cdr seq=7 "));
  EXPECT_EQ(sCdrm->with("cdr seq=7 ")[0],
            "cdr seq=7 type=EVENT ctx=0201000000000007 dir=0 method=\"REGISTER\" status=200 check=ok");
  const std::string rec = recorded(7);
  const std::pair<const char*, const char*> want[] = {
      {"check", "ok"},
      {"mCallTicketType", "1"},
      {"mVClustId", "1"},
      {"mSystemId", "4660"},
      {"mCdrLoc", "1"},
      {"mIncomingEntIP.mHost.mType", "2"},
      {"mIncomingEntIP.mHost.mValue", "\"127.0.0.20\""},
      {"mIncomingEntIP.mPort", "5080"},
      {"mOutgoingEntIP.mHost.mType", "4"},
      {"mOutgoingEntIP.mHost.mValue", "\"scscf.home\""},
      {"mOutgoingEntIP.mPort", "5090"},
      {"mCallLogType", "3"},
      {"mCtxId", "0201000000000007"},
      {"mUEType", "1"},
      {"mTxCallingPartyNum", "\"+8210\""},
      {"mTrsTime[0].tv_sec", "1765600000"},
      {"mTrsTime[1].tv_usec", "999999"},
      {"mCallTime[0].tv_sec", "<none>"},  // times not set are left out
      {"mSipStatusCode", "200"},
      {"mSIPMethod", "\"REGISTER\""},
      {"mExpires", "600000"},
      {"mUserSessionID", "\"call-1@127.0.0.20\""},
      {"mContact", "\"*\""},
      {"mCallingPAssertedIDNum", "3"},
      {"mCallingPAssertedID[0]", "\"sip:alice@home\""},
      {"mCallingPAssertedID[1]", "\"tel:+8210\""},
      {"mCallingPAssertedID[2]", "<none>"},  // two fit
      {"mPAssociatedURI[0]", "\"sip:alice@home\""},
      {"mPAssociatedURI[1]", "<none>"},
      {"mCvInfo.mICID", "\"icid-1\""},
      {"mChrgFnInfo.mActECF", "\"ecf.home\""},
      {"mAsInfo[0].mAsURI", "<none>"},
      {"mTrcJob.mask", "17"},
      {"mTrcJob.callKey", "34"},
  };
  for (const auto& w : want) EXPECT_EQ(field(rec, w.first), w.second) << w.first;
  EXPECT_TRUE(field(rec, "body") == standintest::hex(b));
  // From TORQ/0's physical address (the relay field names the channel).
  EXPECT_EQ(std::stoul(field(rec, "src"), nullptr, 16) & 0xF0FFFFFFu, 0x00010700u);
  // Nothing comes back.
  sSite->runFor(300);
  EXPECT_EQ(standintest::inbox().size(), from);
}

TEST_F(CdrmSite, WhatThePCscfSendsIsChecked) {
  auto with = [](size_t off, size_t size, uint64_t v) {
    std::string b = record();
    put(&b, off, size, v);
    return b;
  };
  std::string noNul = record();
  noNul.replace(840, 10, "REGISTERXX");  // mSIPMethod fills its field
  std::string capa = record();
  putText(&capa, 8020 + 76, "as.home");  // a server name this system never writes
  struct Case {
    const char* mName;
    std::string mBody;
    bool mPhysical;
    xui32 mUser;
    const char* mCheck;
  };
  const Case cases[] = {
      {"a short record", record().substr(0, 840), true, 0, "len"},
      {"a longer one", record() + "x", true, 0, "len"},
      {"from a cluster address", record(), false, 0, "src"},
      {"a user word", record(), true, 9, "user"},
      {"a record type outside the six", with(0, 4, 7), true, 0, "type"},
      {"written by another element", with(12, 4, 0), true, 0, "loc"},
      {"another log type", with(168, 4, 1), true, 0, "log"},
      {"a text without its end", noNul, true, 0, "nul"},
      {"server capabilities", capa, true, 0, "zero"},
      {"an application server count", with(9764, 4, 1), true, 0, "zero"},
  };
  xui32 seq = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    ASSERT_GE(toCdrm(c.mBody, ++seq, c.mPhysical, c.mUser), 0);
    const std::string rec = recorded(seq);
    EXPECT_EQ(field(rec, "check"), c.mCheck);
    EXPECT_EQ(field(rec, "len"), std::to_string(c.mBody.size()));
  }
  // Of a short record only the fields that arrived whole are decoded.
  const std::string shortRec = recorded(101);
  EXPECT_EQ(field(shortRec, "mSipStatusCode"), "200");
  EXPECT_EQ(field(shortRec, "mPCRFRejectCode"), "0");
  EXPECT_EQ(field(shortRec, "mSIPMethod"), "<none>");

  // Another message is recorded as it came; the count is of records only.
  const std::string before = sCdrm->cmd("count");
  ASSERT_GE(toCdrm("\x01\x02", 200, true, 0, 0x01950E2A), 0);
  EXPECT_EQ(field(sSite->recorded(sRecord, "in msg seq=200 ", 5000, mMark), "body"), "0102");
  EXPECT_EQ(sCdrm->cmd("count"), before);
  EXPECT_EQ(sCdrm->cmd("rule x silent"), "err unknown command");
}

// Under a cap the record file never passes it: cdrm started again with a
// 64 KiB cap takes charging records of some 30 KB each; after every record
// the file is within the cap and ends with that record, the one before it
// is in the moved file (RECORD_FILE.1), and every record is counted.
TEST_F(CdrmSite, UnderACapTheRecordFileStaysWithinIt) {
  mOwnCdrm = true;
  const std::string capped = sDir->file("capped.rec");
  ASSERT_TRUE(startCdrm({"-r", capped, "-m", "64k"})) << sCdrm->mReady;
  const std::string before = sCdrm->cmd("count");
  ASSERT_EQ(before.rfind("ok ", 0), 0u) << before;
  auto sizeOf = [](const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
  };
  auto lastLine = [](const std::string& path) {
    std::ifstream f(path);
    std::string l, last;
    while (std::getline(f, l)) last = l;
    return last;
  };
  for (xui32 seq = 1; seq <= 20; ++seq) {
    SCOPED_TRACE(seq);
    ASSERT_GE(toCdrm(record(), seq), 0);
    const std::string head = "in CSCF_nfChargingInfo seq=" + std::to_string(seq) + " ";
    ASSERT_FALSE(sSite->recorded(capped, head).empty());
    EXPECT_LE(sizeOf(capped), 64 << 10);
    EXPECT_EQ(lastLine(capped).rfind(head, 0), 0u);
    EXPECT_LE(sizeOf(capped + ".1"), 64 << 10);
    if (seq > 1) {
      const std::string prev = "in CSCF_nfChargingInfo seq=" + std::to_string(seq - 1) + " ";
      const bool inFile = !sSite->recorded(capped, prev, 0).empty();
      const bool moved = lastLine(capped + ".1").rfind(prev, 0) == 0;
      EXPECT_TRUE(inFile || moved);
    }
  }
  EXPECT_GT(sizeOf(capped + ".1"), 0);  // it was moved at least once
  EXPECT_EQ(sCdrm->cmd("count"), "ok " + std::to_string(std::stoul(before.substr(3)) + 20));
}

}  // namespace
