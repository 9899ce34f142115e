// The shared-memory queries over segments written the way their writers
// write them: the trace-job table (slots set and cleared under the test's
// hand, texts filled to full width without NUL) and the CPU-load figure.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "BkTestWorld.h"
#include "Oal.h"
#include "OalSiteTestUtil.h"

namespace {

using oaltest::Seg;

// Clears the whole field, then copies at most width bytes of text. A text as long as the field is
// therefore stored without a terminating NUL, the way the writers fill full-width texts, while a
// shorter one keeps zero padding. Example: width 32 with 32 sevens gives 32 bytes and no end; "12"
// gives '1', '2' and 30 zeros.
void put(char* field, size_t width, const char* text) {
  memset(field, 0, width);
  memcpy(field, text, strnlen(text, width));
}
// Takes sizeof of the member itself, so it only works on array fields, never on pointers.
#define SETF(item, f, text) put((item).f, sizeof((item).f), text)

class OalShmQuery : public oaltest::OalSite {
 protected:
  // Views the trace segment as an array of job slots; a slot whose mJobId is 0 is free, and the
  // tests set and clear slots directly through this pointer.
  OalTraceReqRegData* slots() { return reinterpret_cast<OalTraceReqRegData*>(mTrace->mPtr); }
  void SetUp() override {
    oaltest::OalSite::SetUp();
    // The test plays the writer: Seg creates the segment exclusively and zeroes it, so every slot
    // starts free before any query attaches to it.
    mTrace.reset(new Seg(traceKey(), 5440));
    // Seg leaves mPtr null when creation fails, for example when a segment with that key already
    // exists; the test then stops here.
    ASSERT_NE(mTrace->mPtr, nullptr);
  }
  void TearDown() override {
    // Detaches and removes the segment before the base class tears down the site.
    mTrace.reset();
    oaltest::OalSite::TearDown();
  }
  std::vector<xui32> match(xui32 type, const OalTraceItem& item, OalRtn want) {
    OalTraceJobIdList ids;
    // Filling with 0xEE makes any count or id the call did not write show up. The copy below is
    // capped at 10 entries, so an unwritten count cannot drive a huge copy.
    memset(&ids, 0xEE, sizeof(ids));
    // EXPECT rather than ASSERT, so a wrong return code still hands back the ids for the caller's
    // own comparison.
    EXPECT_EQ(oalGetTraceJob(&mEntity, type, &item, &ids), want);
    return std::vector<xui32>(ids.mIds, ids.mIds + (ids.mCount <= 10 ? ids.mCount : 10));
  }
  std::unique_ptr<Seg> mTrace;
  // Value-initialised, so every field of the entity, including its attach pointers, starts at zero
  // in each test.
  OalEntity mEntity{};
};

TEST_F(OalShmQuery, EmptyTableAndSlotOrder) {
  // Collects every log line from here on; the has and count checks later in the test see all of
  // them.
  scfgtest::LogCapture log;
  OalTraceReqRegData jobs[10];
  // Preset to 99, so a call that never wrote the count fails the check below.
  xui32 n = 99;
  ASSERT_EQ(oalGetTraceJob(&mEntity, jobs, &n), oalRtn_Success);
  EXPECT_EQ(n, 0u);
  OalTraceItem item{};
  EXPECT_TRUE(match(3, item, oalRtn_NotExist).empty());
  EXPECT_TRUE(log.has("not exist matched trace job"));
  EXPECT_FALSE(log.has("Unknown prototype"));
  // Jobs in slots 2 and 7 come out packed, in slot order.
  slots()[7].mJobId = 70;
  SETF(slots()[7].mItem, mCgDn, "1234");
  slots()[2].mJobId = 20;
  SETF(slots()[2].mItem, mCgDn, "12");
  ASSERT_EQ(oalGetTraceJob(&mEntity, jobs, &n), oalRtn_Success);
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(jobs[0].mJobId, 20u);
  EXPECT_EQ(jobs[1].mJobId, 70u);
  // "9912345" contains both "12" and "1234", so under type 1 the item matches both jobs.
  SETF(item, mCgDn, "9912345");
  EXPECT_EQ(match(1, item, oalRtn_Success), (std::vector<xui32>{20, 70}));
  EXPECT_EQ(oalPrintTraceJob(&mEntity), oalRtn_Success);
  EXPECT_TRUE(log.has("========>>> CURRENT TRACE JOB"));
  // Unknown type: one line per active slot.
  EXPECT_TRUE(match(3, item, oalRtn_NotExist).empty());
  // The item is unchanged and slots 2 and 7 are active, so the unknown type is logged twice.
  EXPECT_EQ(log.count("Unknown prototype [3:0x03]"), 2);
  // Cleared slots are free again.
  slots()[2].mJobId = 0;
  EXPECT_EQ(match(1, item, oalRtn_Success), (std::vector<xui32>{70}));
  // Null arguments.
  EXPECT_EQ(oalGetTraceJob(nullptr, jobs, &n), oalRtn_NullPointer);
  EXPECT_EQ(oalGetTraceJob(&mEntity, nullptr, &n), oalRtn_NullPointer);
  EXPECT_EQ(oalGetTraceJob(&mEntity, jobs, nullptr), oalRtn_NullPointer);
  EXPECT_EQ(oalGetTraceJob(&mEntity, 1, nullptr, nullptr), oalRtn_NullPointer);
  EXPECT_EQ(oalAttachTraceJobShm(nullptr), oalRtn_NullPointer);
  EXPECT_EQ(oalPrintTraceJob(nullptr), oalRtn_NullPointer);
}

struct RuleCase {
  const char* mName;
  xui32 mType;
  // Field names as setField understands them; any other name is ignored.
  std::vector<std::pair<const char*, const char*>> mJob;   // field=value of the job in slot 4
  std::vector<std::pair<const char*, const char*>> mItem;  // of the item
  bool mMatch;
};

// Each if is independent and unknown names fall through, so a misspelt name in a case silently
// leaves the field empty.
void setField(OalTraceItem& it, const std::string& f, const char* v) {
  if (f == "CgDn") SETF(it, mCgDn, v);
  if (f == "CdDn") SETF(it, mCdDn, v);
  if (f == "SrcIP") SETF(it, mSrcIP, v);
  if (f == "DestIP") SETF(it, mDestIP, v);
  if (f == "PrId") SETF(it, mPrId, v);
  if (f == "PuId") SETF(it, mPuId, v);
  if (f == "CgSvc") SETF(it, mCgSvc, v);
  if (f == "CdSvc") SETF(it, mCdSvc, v);
}

TEST_F(OalShmQuery, RulesByProtocolType) {
  const std::string full32(32, '7');    // a number filling its field, no NUL
  const std::string full128(128, 'p');  // an identity filling its field
  // Each case puts one job in slot 4 and builds one item, then expects either job 44 alone or
  // NotExist. For example, under type 1 "1234" matches "9123499" because the job's number only has
  // to appear in the item's, while under 32 "12" against "123" fails. With a full-width "7...7"
  // job, the item "777" does not contain all 32 sevens.
  const RuleCase cases[] = {
      {"number at start", 1, {{"CgDn", "1234"}}, {{"CgDn", "123499"}}, true},
      {"number in middle", 8, {{"CgDn", "1234"}}, {{"CgDn", "9123499"}}, true},
      {"number at end", 16, {{"CgDn", "1234"}}, {{"CgDn", "991234"}}, true},
      {"number absent", 4, {{"CgDn", "1234"}}, {{"CgDn", "12 34"}}, false},
      {"IP must be equal", 1, {{"SrcIP", "10.0.0.1"}}, {{"SrcIP", "10.0.0.10"}}, false},
      {"IP equal", 1, {{"SrcIP", "10.0.0.1"}, {"CdDn", "55"}}, {{"SrcIP", "10.0.0.1"}, {"CdDn", "1550"}}, true},
      {"only PrId set under SIP", 1, {{"PrId", "alice"}}, {{"PrId", "alice"}}, false},
      {"empty job under SIP", 1, {}, {{"CgDn", "1"}}, false},
      {"identity contained", 2, {{"PuId", "alice"}}, {{"PuId", "sip:alice@x"}}, true},
      {"identity not contained", 2, {{"PuId", "alice"}}, {{"PuId", "sip:bob@x"}}, false},
      {"empty identities", 2, {{"CgDn", "1"}}, {{"CgDn", "1"}}, false},
      {"two-party empty job", 32, {}, {{"CgDn", "1"}, {"CdSvc", "x"}}, true},
      {"two-party service without number", 48, {{"CgSvc", "VOICE"}}, {{"CgSvc", "VIDEO"}}, true},
      {"two-party number equal, service differs", 32, {{"CgDn", "1"}, {"CgSvc", "A"}}, {{"CgDn", "1"}, {"CgSvc", "B"}},
       false},
      {"two-party number contained is not equal", 32, {{"CdDn", "12"}}, {{"CdDn", "123"}}, false},
      {"two-party both sides", 32, {{"CgDn", "1"}, {"CdDn", "2"}, {"CdSvc", "S"}},
       {{"CgDn", "1"}, {"CdDn", "2"}, {"CdSvc", "S"}}, true},
      {"one-party ignores the called side", 64, {{"CgDn", "1"}, {"CdDn", "9"}}, {{"CgDn", "1"}, {"CdDn", "2"}}, true},
      {"one-party service differs", 64, {{"CgDn", "1"}, {"CgSvc", "A"}}, {{"CgDn", "1"}, {"CgSvc", "B"}}, false},
      // Texts filling their fields without NUL are read within the field.
      {"full-width number", 1, {{"CgDn", full32.c_str()}}, {{"CgDn", full32.c_str()}}, true},
      {"full-width number, item shorter", 1, {{"CgDn", full32.c_str()}}, {{"CgDn", "777"}}, false},
      {"full-width identity", 2, {{"PrId", full128.c_str()}}, {{"PrId", full128.c_str()}}, true},
      {"full-width two-party", 32, {{"CgDn", full32.c_str()}}, {{"CgDn", full32.c_str()}}, true},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.mName);
    // The whole segment is cleared for each case, so no field from the previous case carries over.
    memset(mTrace->mPtr, 0, 5440);
    // Slot 4 holds the job; its neighbours are filled with bytes that would
    // run into the job's texts if a read went past a field.
    slots()[4].mJobId = 44;
    memset(&slots()[5], 'Z', sizeof(OalTraceReqRegData));
    // Id 0 keeps slot 5 inactive, so only its 'Z' bytes matter and it can never add a second
    // match.
    slots()[5].mJobId = 0;
    for (const auto& f : c.mJob) setField(slots()[4].mItem, f.first, f.second);
    OalTraceItem item{};
    for (const auto& f : c.mItem) setField(item, f.first, f.second);
    if (c.mMatch) {
      EXPECT_EQ(match(c.mType, item, oalRtn_Success), (std::vector<xui32>{44}));
    } else {
      EXPECT_TRUE(match(c.mType, item, oalRtn_NotExist).empty());
    }
  }
}

TEST_F(OalShmQuery, MissingSegmentIsRetried) {
  // The segment is removed before the first query, so attaching has to fail.
  mTrace.reset();
  scfgtest::LogCapture log;
  OalTraceItem item{};
  OalTraceJobIdList ids;
  EXPECT_EQ(oalGetTraceJob(&mEntity, 1, &item, &ids), oalRtn_Fail);
  EXPECT_TRUE(log.has("uShmAttach(0x"));
  EXPECT_EQ(mEntity.mShmPtr[oalLib_Trace], nullptr);
  mTrace.reset(new Seg(traceKey(), 5440));
  slots()[0].mJobId = 5;
  xui32 n = 0;
  OalTraceReqRegData jobs[10];
  EXPECT_EQ(oalGetTraceJob(&mEntity, jobs, &n), oalRtn_Success);
  EXPECT_EQ(n, 1u);
  // The library's own attachment must be dropped; a segment marked for removal lives on until its
  // last detach.
  shmdt(mEntity.mShmPtr[oalLib_Trace]);
}

TEST_F(OalShmQuery, CpuLoad) {
  Seg cpu(cpuKey(), 1024);
  ASSERT_NE(cpu.mPtr, nullptr);
  // The layout is an 8-byte time followed by a 4-byte idle percentage at offset 8. The load read
  // back is 100 minus idle, so 12.5 gives 87.5.
  auto publish = [&](int64_t t, float idle) {
    memcpy(cpu.mPtr, &t, 8);
    memcpy(cpu.mPtr + 8, &idle, 4);
  };
  float load = -1;
  FltAlarmLevel level = fltAlarmLevelNor;
  const int64_t now = time(nullptr);
  // The figure is 5 s old against an allowance of 10, so it is fresh.
  publish(now - 5, 12.5f);
  // No profile here: success with Max.
  ASSERT_EQ(oalGetCpuLoad(&mEntity, &load, &level, 10), oalRtn_Success);
  EXPECT_FLOAT_EQ(load, 87.5f);
  // SetUp writes an empty threshold profile, so there is nothing to grade against.
  EXPECT_EQ(level, fltAlarmLevelMax);
  EXPECT_EQ(mEntity.mIsShmAttach[oalLib_Rscmt], uTrue);
  // A figure far in the future passes; one older than allowed fails and
  // leaves the load alone.
  publish(now + 3600, 50.0f);
  // A timestamp an hour ahead passes even with an allowance of 0, and idle 50 gives load 50.
  ASSERT_EQ(oalGetCpuLoad(&mEntity, &load, &level, 0), oalRtn_Success);
  EXPECT_FLOAT_EQ(load, 50.0f);
  publish(now - 100, 0.0f);
  load = -1;
  // 100 s old against 10 allowed fails, and the load keeps the -1 set just before.
  EXPECT_EQ(oalGetCpuLoad(&mEntity, &load, &level, 10), oalRtn_Fail);
  EXPECT_FLOAT_EQ(load, -1);
  // Exactly allowTime old (allowing for the second turning over): passes.
  publish(time(nullptr) - 100, 0.0f);
  EXPECT_EQ(oalGetCpuLoad(&mEntity, &load, &level, 101), oalRtn_Success);
  EXPECT_EQ(oalGetCpuLoad(&mEntity, nullptr, &level, 10), oalRtn_NullPointer);
  EXPECT_EQ(oalGetCpuLoad(&mEntity, &load, nullptr, 10), oalRtn_NullPointer);
  EXPECT_EQ(oalGetCpuLoad(nullptr, &load, &level, 10), oalRtn_NullPointer);
  // Without a measurement library.
  EXPECT_EQ(oalSemLock(&mEntity), oalRtn_NotExist);
  EXPECT_EQ(oalSemUnlock(&mEntity), oalRtn_NotExist);
  char name[] = "T";
  char* p = nullptr;
  EXPECT_EQ(oalGetShmStatTable(&mEntity, 0, name, 0, &p), oalRtn_NotExist);
  // Drops the library's attachment so the Seg destructor's removal completes.
  shmdt(mEntity.mShmPtr[oalLib_Rscmt]);
}

TEST_F(OalShmQuery, CpuSegmentMissing) {
  float load = 0;
  FltAlarmLevel level;
  scfgtest::LogCapture log;
  EXPECT_EQ(oalGetCpuLoad(&mEntity, &load, &level, 10), oalRtn_Fail);
  EXPECT_TRUE(log.has("uShmAttach() is fail("));
  // The failed attach leaves the flag unset, so a later call tries again.
  EXPECT_EQ(mEntity.mIsShmAttach[oalLib_Rscmt], uFalse);
}

// The same segments as oamm writes them for a site, removed when it ends.
TEST_F(OalShmQuery, SegmentsWrittenByOamm) {
  mTrace.reset();
  // Removes any semaphore left by an earlier reader so that oamm can create its own.
  oamtest::removeKey(cpuSemKey());  // an earlier reader's set; oamm makes its own
  scfgtest::ToolProc oamm;
  ASSERT_TRUE(oamm.start(OAMM_PATH, {"server", "-p", "0"}, "oamm ready"));
  // rfind("ok", 0) == 0 holds only when the reply begins with "ok".
  ASSERT_EQ(oamm.cmd("jobseg " + std::to_string(traceKey())).rfind("ok", 0), 0u);
  ASSERT_EQ(oamm.cmd("job 3 33 CgDn=*7").rfind("ok", 0), 0u);  // 32 sevens, no NUL
  ASSERT_EQ(oamm.cmd("job 8 88 SrcIP=10.0.0.1 CgDn=12").rfind("ok", 0), 0u);
  OalTraceItem item{};
  SETF(item, mCgDn, std::string(32, '7').c_str());
  EXPECT_EQ(match(1, item, oalRtn_Success), (std::vector<xui32>{33}));
  SETF(item, mSrcIP, "10.0.0.1");
  // The item's SrcIP is equal to job 88's and "0127" contains "12", so job 88 matches. Job 33's 32
  // sevens are not in "0127".
  SETF(item, mCgDn, "0127");
  EXPECT_EQ(match(1, item, oalRtn_Success), (std::vector<xui32>{88}));
  ASSERT_EQ(oamm.cmd("jobclr 8").rfind("ok", 0), 0u);
  // Job 88 cleared by oamm no longer matches.
  EXPECT_TRUE(match(1, item, oalRtn_NotExist).empty());

  ASSERT_EQ(oamm.cmd("cpuseg " + std::to_string(cpuKey()) + " " + std::to_string(cpuSemKey())).rfind("ok", 0), 0u);
  float load = 0;
  FltAlarmLevel level;
  // Idle 12.5 gives load 87.5. The next two commands give a figure rejected with an allowance of
  // 10 and then one accepted, where 100 - 40 = 60.
  ASSERT_EQ(oamm.cmd("cpu 0 12.5").rfind("ok", 0), 0u);
  ASSERT_EQ(oalGetCpuLoad(&mEntity, &load, &level, 10), oalRtn_Success);
  EXPECT_FLOAT_EQ(load, 87.5f);
  ASSERT_EQ(oamm.cmd("cpu 30 1").rfind("ok", 0), 0u);
  EXPECT_EQ(oalGetCpuLoad(&mEntity, &load, &level, 10), oalRtn_Fail);
  ASSERT_EQ(oamm.cmd("cpu -600 40").rfind("ok", 0), 0u);
  EXPECT_EQ(oalGetCpuLoad(&mEntity, &load, &level, 10), oalRtn_Success);
  EXPECT_FLOAT_EQ(load, 60.0f);
  // Both attachments are dropped before oamm quits, so its removal of the segments completes.
  shmdt(mEntity.mShmPtr[oalLib_Trace]);
  shmdt(mEntity.mShmPtr[oalLib_Rscmt]);
  oamm.cmd("quit");
  oamm.waitExit(5000);
  // shmget with size 0 and no flags fails only when the key no longer exists, which shows that
  // oamm removed all three objects.
  EXPECT_LT(shmget(traceKey(), 0, 0), 0);
  EXPECT_LT(shmget(cpuKey(), 0, 0), 0);
  EXPECT_LT(semget(cpuSemKey(), 0, 0), 0);
}

// With the agent started (a threshold profile for probable cause 1280 in the
// common segment), the load is graded: at or above 90 critical, 80 major,
// 70 minor. Runs in a child: the agent lives for its process.
TEST_F(OalShmQuery, CpuLoadGradedByTheProfile) {
  // Thresholds 90, 80 and 70 for probable cause 1280.
  mHome->writeData("FLT_THRESHOLD_PROFILE.data", "1#1280#0#1#0#0#90#80#70#0#0;\n");
  mHome->writeCfg("[IF_INFO]\nIF_TYPE IF_TCP\n[OAMC_INFO]\n0 TRCM 0 127.0.0.1 1 TRACE TEST\n");
  oamtest::removeKey(cpuSemKey());
  Seg cpu(cpuKey(), 1024);
  ASSERT_NE(cpu.mPtr, nullptr);
  // The agent's start keeps its objects for the life of the process, so it runs in a forked child
  // and only the text comes back.
  const std::string got = oaltest::inChild([&] {
    char blk[] = "TORQ";
    // A failed start returns "start" instead, and the final comparison then shows why.
    if (ccOalInit(bkTestMainWorld(), blk, 1, nullptr, nullptr) != uTrue) return std::string("start");
    std::string out;
    // These idles give loads of 95, 87.5, 75 and 60: one at or above each threshold and one below
    // all of them.
    for (float idle : {5.0f, 12.5f, 25.0f, 40.0f}) {
      const int64_t t = time(nullptr);
      memcpy(cpu.mPtr, &t, 8);
      memcpy(cpu.mPtr + 8, &idle, 4);
      float load = 0;
      // Preset to Max, so a level that was never written would show up in the output.
      FltAlarmLevel level = fltAlarmLevelMax;
      const OalRtn r = oalGetCpuLoad(g_OalEntity, &load, &level, 10);
      out += std::to_string(r) + ":" + std::to_string(level) + " ";
    }
    return out;
  });
  // Each entry is the return code and then the level; all four calls succeed with levels 0 to 3 in
  // threshold order.
  EXPECT_EQ(got, "0:0 0:1 0:2 0:3 ");
}

}  // namespace
