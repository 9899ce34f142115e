// The event library on a real OAM table segment (profiles loaded from data
// files) and on this site's store and HA segment: the alarm case table
// (raise, repeat, value change, regrade, clear, system-down clear,
// inhibit), threshold grading, texts, network elements, event types, the
// byte-exact notification, and a second process that sees the table change.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AlEvtEvent.h"
#include "AlMsgCodec.h"
#include "AlSiteTestUtil.h"
#include "OamShmTestUtil.h"

using oamtest::LogCapture;
using oamtest::TableSeg;

namespace {

// An event profile line (27 fields).
struct Pf {
  // Holds only the profile fields the tests vary; pfLine fills the other fields of a line with
  // fixed values.
  unsigned st, pc, sp;
  int eventType, thresholdType, level, procKeyFlag, infoFlag, useOnlyPcFlag, alarmInhibit;
  std::string ref;
  unsigned eventId;
};
// The 27 fields are joined with '#' and the last is followed by ";\n", so three fields a, b, c
// would give "a#b#c;\n".
std::string pfLine(const Pf& p) {
  const std::vector<std::string> f = {
      std::to_string(p.st), std::to_string(p.pc), std::to_string(p.sp), "4", "700",
      std::to_string(p.eventType), std::to_string(p.thresholdType), "5", "EVT", std::to_string(p.level),
      std::to_string(p.procKeyFlag), std::to_string(p.infoFlag), "0", "0", "0", "0", std::to_string(p.useOnlyPcFlag),
      "0", "0", "0", "0", std::to_string(p.alarmInhibit), "2", p.ref, std::to_string(p.eventId), "cause", "solution"};
  std::string s;
  for (size_t i = 0; i < f.size(); ++i) s += f[i] + (i + 1 < f.size() ? "#" : ";\n");
  return s;
}
// A threshold profile line (11 fields).
std::string thLine(unsigned st, unsigned pc, unsigned sp, int order, unsigned cri, unsigned maj, unsigned min) {
  // A threshold line has eleven fields. The fourth, order, is 1 for kHigh (higher is worse) and 0
  // for kLow (lower is worse) in SetUp.
  return std::to_string(st) + "#" + std::to_string(pc) + "#" + std::to_string(sp) + "#" + std::to_string(order) +
         "#1#0#" + std::to_string(cri) + "#" + std::to_string(maj) + "#" + std::to_string(min) + "#0#0;\n";
}

enum : unsigned {
  kPlain = 100,      // alarm, major, keyed by process key
  kHigh = 101,       // threshold, higher is worse (90/80/70)
  kLow = 102,        // threshold, lower is worse (10/20/30)
  kSysDown = 103,    // pc 1027 sp 0, "A40300"
  kInhibit = 104,
  kFault = 105,
  kType3 = 106,
  kNoTh = 107,       // threshold event without a threshold profile
  kAnySp = 108,      // useOnlyPcFlag
  kBigPc = 109,      // probable cause above 2^31
  kInfoKey = 110,    // keyed by info
};

// Columns follow Pf's order. For example, kPlain has level 1 and procKeyFlag 1, kFault has
// eventType 1, kType3 has eventType 3 and kInhibit has alarmInhibit 1; the tests below rely on
// these.
const std::vector<Pf>& profiles() {
  static const std::vector<Pf> p = {
      {1, 2000, 1, 0, 0, 1, 1, 0, 0, 0, "A10001", kPlain},
      {3, 2001, 2, 0, 1, 0, 0, 0, 0, 0, "A10002", kHigh},
      {3, 2002, 3, 0, 1, 0, 0, 0, 0, 0, "A10003", kLow},
      {1, 1027, 0, 0, 0, 0, 0, 0, 0, 0, "A40300", kSysDown},
      {1, 2004, 1, 0, 0, 1, 0, 0, 0, 1, "A10004", kInhibit},
      {1, 2005, 1, 1, 0, 1, 0, 0, 0, 0, "F10005", kFault},
      {1, 2006, 1, 3, 0, 1, 0, 0, 0, 0, "X10006", kType3},
      {3, 2007, 1, 0, 1, 0, 0, 0, 0, 0, "A10007", kNoTh},
      {1, 2008, 4, 0, 0, 2, 0, 0, 1, 0, "A10008", kAnySp},
      {1, 3000000000u, 1, 0, 0, 1, 0, 0, 0, 0, "A10009", kBigPc},
      {1, 2010, 1, 0, 0, 1, 0, 1, 0, 0, "A10010", kInfoKey},
  };
  return p;
}

// Holds whole copies of each notification message, in the order sent.
struct Sent {
  std::vector<std::vector<uint8_t>> mMsgs;
};
// Checks that only the event library's send-message notice arrives, then copies the header plus
// body, OA_MSG_HEAD_LEN + mBodySize bytes, into the Sent passed as the user pointer.
OaRtn capture(OalLib lib, AlNtfy ntfy, AlNtfyParm* parm, void* user) {
  EXPECT_EQ(lib, oalLib_Event);
  EXPECT_EQ(ntfy, alNtfySndMgMsg);
  const OaMsgFmt* m = parm->mSndMgMsg.mMsg;
  const uint8_t* b = reinterpret_cast<const uint8_t*>(m);
  static_cast<Sent*>(user)->mMsgs.emplace_back(b, b + OA_MSG_HEAD_LEN + m->mHeader.mBodySize);
  return oaRtnSuccess;
}

class AlEvtSite : public alsitetest::SiteTest {
 protected:
  void SetUp() override {
    std::string pf;
    for (const Pf& p : profiles()) pf += pfLine(p);
    // Threshold profiles exist only for kHigh and kLow, so kNoTh finds none.
    ASSERT_TRUE(mSeg.build(thLine(3, 2001, 2, 1, 90, 80, 70) + thLine(3, 2002, 3, 0, 10, 20, 30), pf));
    // A zeroed message buffer is handed to the library as mComMsg.
    mOut.reset(new OaMsgFmt);
    memset(mOut.get(), 0, sizeof(OaMsgFmt));
    AlMgInfo mg{};
    mg.mBk = bkTestMainWorld();
    mg.mCbInfo = {capture, &mSent};
    mg.mComMsg = mOut.get();
    // Host 1, block 7 and instance 2 give the row's physical ipcId 0x0F010702 checked in the first
    // test.
    mg.mBlkInfo.u.mHostId = 1;
    mg.mBlkInfo.u.mBlkId = 7;
    mg.mBlkInfo.u.mInstId = 2;
    mg.mShmInfo.mSetShm(mSeg.shm());
    mg.mShmInfo.mSetPfShmUID(mSeg.pf());
    mg.mShmInfo.mSetEvtPfShmUID(mSeg.evt());
    mg.mShmInfo.mSetAlarmShmUID(mSeg.alarm());
    ASSERT_EQ(alEvtInit(&mg, &mEvt), oaRtnSuccess);
  }
  void TearDown() override { alEvtTerm(mEvt); }
  // Reports one event; the library's result.
  OaRtn report(unsigned id, Boolean on, xi32 value = 0, const char* info = nullptr, const char* key = nullptr,
               xui32 cluster = 0) {
    OalRes res;
    memset(&res, 0, sizeof(res));
    OalEventResInfo& e = res.u.mEventResInfo;
    e.mEventId = id;
    e.mIsAlarmOn = on;
    e.mThresholdVal = value;
    e.mInfo = const_cast<char*>(info);
    e.mInfoLen = info != nullptr ? static_cast<xui32>(strlen(info)) : 0;
    e.mProcKey = const_cast<char*>(key);
    e.mProcKeyLen = key != nullptr ? static_cast<xui32>(strlen(key)) : 0;
    e.mVClusterId = cluster;
    // The record is kept for the encoding check. mOccurTime is copied after the report because the
    // library writes it back into e.
    mLast = e;
    const OaRtn r = alEvtReport(mEvt, &res, oalPriLvlLow);
    mLast.mOccurTime = e.mOccurTime;
    return r;
  }
  // Scans slots 0 to 499 and returns copies of the rows present.
  std::vector<OamaAlarmTYPE> rows() {
    std::vector<OamaAlarmTYPE> out;
    for (xi32 i = 0; i < 500; ++i) {
      OamaAlarmTYPE* r = nullptr;
      if (mSeg.alarm()->mFind(i, &r) && r != nullptr) out.push_back(*r);
    }
    return out;
  }
  // Empties the current-alarm table.
  bool alarmRowsClear() {
    SHM_OAMA_FLT_CUR_ALARM o;
    // An empty condition deletes every row, and the result also requires the scan to find none.
    return o.mDelete(mSeg.alarm(), "") == shmRtn_Success && rows().empty();
  }
  TableSeg mSeg;
  std::unique_ptr<OaMsgFmt> mOut;
  Sent mSent;
  AlEvt* mEvt = nullptr;
  OalEventResInfo mLast{};
};

// Four messages are sent in all: the first raise, the value change, the proc-2 raise and its
// clear. The repeat and the clear of the missing proc-3 send nothing.
TEST_F(AlEvtSite, RaiseRepeatChangeRegradeAndClear) {
  ASSERT_EQ(report(kPlain, uTrue, 7, nullptr, "proc-1"), oaRtnSuccess);
  ASSERT_EQ(rows().size(), 1u);
  const OamaAlarmTYPE first = rows()[0];
  EXPECT_EQ(first.alarmLevel, fltAlarmLevelMaj);
  EXPECT_STREQ(first.printRefNum, "A10001");
  EXPECT_STREQ(first.procKey, "proc-1");
  EXPECT_EQ(first.thresholdVal, 7u);
  EXPECT_EQ(first.hostId, 1u);
  EXPECT_EQ(first.ipcId, 0x0F010702u);  // physical, host 1, block 7, instance 2
  EXPECT_EQ(mSent.mMsgs.size(), 1u);
  // The same again: stored once, not notified.
  EXPECT_EQ(report(kPlain, uTrue, 7, nullptr, "proc-1"), oaRtnAlreadyExist);
  EXPECT_EQ(mSent.mMsgs.size(), 1u);
  // Another value: only the value changes, the time stays.
  OamaAlarmTYPE* row0 = nullptr;
  ASSERT_TRUE(mSeg.alarm()->mFind(0, &row0));
  // The stored time is backdated so that a kept time can be told apart from a rewritten one.
  memcpy(row0->occurTime, "19990101000000", 15);
  ASSERT_EQ(report(kPlain, uTrue, 9, nullptr, "proc-1"), oaRtnSuccess);
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0].thresholdVal, 9u);
  EXPECT_STREQ(rows()[0].occurTime, "19990101000000");
  // Another key is another alarm; a clear of a missing one is not there.
  ASSERT_EQ(report(kPlain, uTrue, 1, nullptr, "proc-2"), oaRtnSuccess);
  EXPECT_EQ(rows().size(), 2u);
  EXPECT_EQ(report(kPlain, uFalse, 0, nullptr, "proc-3"), oaRtnNotExist);
  EXPECT_EQ(report(kPlain, static_cast<Boolean>(2), 0, nullptr, "proc-2"), oaRtnSuccess);  // 2 clears
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_STREQ(rows()[0].procKey, "proc-1");
  EXPECT_EQ(mSent.mMsgs.size(), 4u);
}

// kHigh grades 90 and above as critical, 80 as major and 70 as minor, and clears below 70. kLow
// mirrors this at 10, 20 and 30, so 25 is minor and 31 clears.
TEST_F(AlEvtSite, ThresholdGradingRegradesAndClears) {
  const struct {
    unsigned mId;
    xi32 mValue;
    int mLevel;  // -1: no row afterwards
  } steps[] = {{kHigh, 95, fltAlarmLevelCri}, {kHigh, 90, fltAlarmLevelCri}, {kHigh, 85, fltAlarmLevelMaj},
               {kHigh, 70, fltAlarmLevelMin}, {kHigh, 69, -1},                 {kLow, 5, fltAlarmLevelCri},
               {kLow, 10, fltAlarmLevelCri},  {kLow, 25, fltAlarmLevelMin},    {kLow, 31, -1}};
  for (const auto& s : steps) {
    SCOPED_TRACE(std::to_string(s.mId) + "/" + std::to_string(s.mValue));
    // The application says "raise" every time; the grade decides.
    const OaRtn r = report(s.mId, uTrue, s.mValue);
    // The first raise gives success; a later raise that leaves the row unchanged may give
    // already-exist.
    EXPECT_TRUE(r == oaRtnSuccess || r == oaRtnAlreadyExist) << r;
    std::vector<OamaAlarmTYPE> now = rows();
    if (s.mLevel < 0) {
      EXPECT_TRUE(now.empty());
    } else {
      ASSERT_EQ(now.size(), 1u);
      EXPECT_EQ(now[0].alarmLevel, s.mLevel);
      // The row keeps the latest value as well as the grade.
      EXPECT_EQ(now[0].thresholdVal, static_cast<xui32>(s.mValue));
    }
  }
  LogCapture log;
  // A threshold event without its profile fails, and the log names the keys of the missing
  // profile.
  EXPECT_EQ(report(kNoTh, uTrue, 50), oaRtnFail);
  EXPECT_TRUE(log.has("find threshold profile fail(st:3, pc:2007, sp:1)"));
}

// Three A40300 rows for hosts 1 to 3 are inserted directly. Clearing kSysDown removes all three
// whatever their host and leaves the kPlain row.
TEST_F(AlEvtSite, SystemDownClearRemovesItsRowsOnly) {
  SHM_OAMA_FLT_CUR_ALARM o;
  for (unsigned host : {1u, 2u, 3u}) {
    // Resets the record so each inserted row starts from zero.
    o.mSetZero();
    o.probableCause = 1027;
    strcpy(o.printRefNum, "A40300");
    strcpy(o.occurTime, "20261212000000");
    o.hostId = host;
    o.vClusterId = host;
    ASSERT_EQ(o.mInsert(mSeg.alarm()), shmRtn_Success);
  }
  ASSERT_EQ(report(kPlain, uTrue, 1, nullptr, "keep"), oaRtnSuccess);
  ASSERT_EQ(rows().size(), 4u);
  LogCapture log;
  EXPECT_EQ(report(kSysDown, uFalse), oaRtnSuccess);
  EXPECT_TRUE(log.has("system down alarm clear"));
  EXPECT_TRUE(log.has("system Down Clear Alarm"));
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_STREQ(rows()[0].procKey, "keep");
}

// An inhibited event is refused with no row and no message. kFault is sent on raise and clear but
// never stored, while kType3 and an id with no profile fail and send nothing.
TEST_F(AlEvtSite, InhibitedFaultStatusAndUnknownEvents) {
  EXPECT_EQ(report(kInhibit, uTrue, 1), oaRtnFail);
  EXPECT_TRUE(rows().empty());
  EXPECT_TRUE(mSent.mMsgs.empty());
  EXPECT_EQ(report(kFault, uTrue, 1), oaRtnSuccess);  // sent, table alone
  EXPECT_EQ(report(kFault, uFalse, 1), oaRtnSuccess);
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(mSent.mMsgs.size(), 2u);
  EXPECT_EQ(report(kType3, uTrue, 1), oaRtnFail);
  EXPECT_EQ(report(999, uTrue, 1), oaRtnFail);  // no profile
  EXPECT_EQ(mSent.mMsgs.size(), 2u);
}

// kAnySp's profile has useOnlyPcFlag 1. kInfoKey has infoFlag 1, so its rows differ by info text.
TEST_F(AlEvtSite, MatchingFlagsAndLargeProbableCauses) {
  // Any special problem: the clear of the profile finds the row.
  ASSERT_EQ(report(kAnySp, uTrue, 1), oaRtnSuccess);
  EXPECT_EQ(report(kAnySp, uFalse), oaRtnSuccess);
  EXPECT_TRUE(rows().empty());
  // Keyed by info: other info is another alarm.
  ASSERT_EQ(report(kInfoKey, uTrue, 1, "disk /var"), oaRtnSuccess);
  EXPECT_EQ(report(kInfoKey, uFalse, 0, "disk /home"), oaRtnNotExist);
  EXPECT_EQ(report(kInfoKey, uFalse, 0, "disk /var"), oaRtnSuccess);
  // A probable cause above 2^31 is raised and cleared again.
  ASSERT_EQ(report(kBigPc, uTrue, 1), oaRtnSuccess);
  // 3,000,000,000 survives into the row's unsigned probableCause, and the clear matches it.
  EXPECT_EQ(rows()[0].probableCause, 3000000000u);
  EXPECT_EQ(report(kBigPc, uFalse), oaRtnSuccess);
  EXPECT_TRUE(rows().empty());
}

TEST_F(AlEvtSite, TextsAndNetworkElements) {
  // The info text is cut at its length (a shorter text is kept whole); the
  // process key at 1,024 characters, and the row takes what its field holds.
  std::string longKey(2000, 'k');
  const struct {
    const char* mInfo;
    xui32 mLen;
    const char* mWant;
  } texts[] = {{"abcdefgh", 5, "abcde"}, {"xy", 5, "xy"}, {"ignored", 0, ""}};
  for (const auto& c : texts) {
    OalRes res;
    memset(&res, 0, sizeof(res));
    OalEventResInfo& e = res.u.mEventResInfo;
    e.mEventId = kInfoKey;
    e.mIsAlarmOn = uTrue;
    e.mInfo = const_cast<char*>(c.mInfo);
    e.mInfoLen = c.mLen;
    e.mProcKey = &longKey[0];
    e.mProcKeyLen = static_cast<xui32>(longKey.size());
    ASSERT_EQ(alEvtReport(mEvt, &res, oalPriLvlLow), oaRtnSuccess) << c.mInfo;
    std::vector<OamaAlarmTYPE> now = rows();
    ASSERT_FALSE(now.empty());
    EXPECT_STREQ(now.back().info, c.mWant);
    // The 2,000-character key ends as 128 'k's in the row.
    EXPECT_EQ(std::string(now.back().procKey), std::string(128, 'k'));
    // Emptying the table between cases makes now.back() the row of the current case.
    ASSERT_EQ(alarmRowsClear(), true);
  }
  // A virtual cluster of this host: the virtual server's address.
  ASSERT_EQ(report(kPlain, uTrue, 1, nullptr, "vc", 1), oaRtnSuccess);
  bool virt = false;
  for (const auto& r : rows())
    if (std::string(r.procKey) == "vc") {
      virt = true;
      EXPECT_EQ(r.vClusterId, 1u);
      EXPECT_EQ(r.vServerId, 1u);
      EXPECT_EQ(r.ipcId, 0x1F010702u);
    }
  EXPECT_TRUE(virt);
  // A cluster whose servers all run elsewhere.
  LogCapture log;
  // Cluster 3 has no server on this host, so the report fails and is logged.
  EXPECT_EQ(report(kPlain, uTrue, 1, nullptr, "far", 3), oaRtnFail);
  EXPECT_TRUE(log.has("not found vServerID(vc=3)"));
}

// A 32-byte part comes before the encoded report, so mBodySize is the report length plus 32. The
// expected bytes are re-encoded from the application's record after the report.
TEST_F(AlEvtSite, NotificationIsByteExactAndStampsTheApplicationsRecord) {
  const char info[] = "disk";
  ASSERT_EQ(report(kFault, uTrue, -3, info, nullptr, 1), oaRtnSuccess);
  ASSERT_EQ(mSent.mMsgs.size(), 1u);
  const std::vector<uint8_t>& m = mSent.mMsgs[0];
  OaMsgHeader h;
  memcpy(&h, m.data(), sizeof(h));
  EXPECT_EQ(h.mType, oaMsgTypeResponse);
  EXPECT_EQ(h.mSrcId.mMod, oaModIdAlEvt);
  EXPECT_EQ(h.mDstId.mMod, oaModIdAmEvt);
  EXPECT_EQ(h.mSrcId.mBlk.u.mBlkId, 7u);
  OaMsgBdAmRes body;
  memcpy(&body, m.data() + OA_MSG_HEAD_LEN, sizeof(body));
  EXPECT_EQ(body.mId, 0u);
  EXPECT_EQ(body.mReserved, 0u);
  EXPECT_EQ(body.mIsLast, uTrue);
  EXPECT_EQ(h.mBodySize, body.mRptFmt.mLen + 32);
  EXPECT_NE(mLast.mOccurTime, 0u);  // written back into the application's record
  // len goes in as the buffer size and comes back as the encoded length.
  uint8_t want[256];
  xui32 len = sizeof(want);
  // mLast carries the mOccurTime the library wrote, so this encoding can match the one sent.
  OalEventResInfo e = mLast;
  e.mInfo = const_cast<char*>(info);
  ASSERT_EQ(alMsgEncode(&e, want, &len), oaRtnSuccess);
  ASSERT_EQ(body.mRptFmt.mLen, len);
  EXPECT_EQ(memcmp(m.data() + OA_MSG_HEAD_LEN + 32, want, len), 0);
}

// The child blocks on the go pipe until the parent has raised the alarm, then looks up row 0
// through the segment mapping it inherited over fork. Exit 0 means seen, 2 a failed read and 3 not
// seen.
TEST_F(AlEvtSite, ASecondProcessSeesTheTableChange) {
  int go[2];
  int done[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char c;
    if (read(go[0], &c, 1) != 1) _exit(2);
    // The segment mapping is shared with the parent.
    OamaAlarmTYPE* r = nullptr;
    const bool seen = mSeg.alarm()->mFind(0, &r) && r != nullptr && strcmp(r->procKey, "shared") == 0;
    _exit(seen ? 0 : 3);
  }
  ASSERT_EQ(report(kPlain, uTrue, 1, nullptr, "shared"), oaRtnSuccess);
  ASSERT_EQ(write(go[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {go[0], go[1], done[0], done[1]}) close(fd);
}

// A failed init leaves the out pointer untouched (the 0x1 sentinel), and null handles give
// oaRtnInvalidParm. The difference between 100 and 165 is 65.
TEST(AlEvtArgs, CreationAndArguments) {
  LogCapture log;
  AlEvt* e = reinterpret_cast<AlEvt*>(0x1);
  EXPECT_EQ(alEvtInit(nullptr, &e), oaRtnAllocErr);
  EXPECT_TRUE(log.has("create AlEvt fail("));
  EXPECT_EQ(e, reinterpret_cast<AlEvt*>(0x1));
  EXPECT_EQ(alEvtTerm(nullptr), oaRtnInvalidParm);
  EXPECT_EQ(alEvtReport(nullptr, nullptr, oalPriLvlLow), oaRtnInvalidParm);
  unsigned diff = 0;
  EXPECT_EQ(alEvtUtilDiffTime(100, 165, &diff), oaRtnSuccess);
  EXPECT_EQ(diff, 65u);
}

}  // namespace
