// Current alarm table row class on a real segment: inserts into the lowest
// free row, the identity select with its wildcards, buffered selects and
// their hand-out, deletes by key, print reference and cluster, with the
// exported data file compared after each change.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "AShmAlarm.h"
#include "IpcUtil.h"
#include "OamShmTestUtil.h"

using oamtest::LogCapture;
using oamtest::TableSeg;

namespace {

// File the table is exported to after each change, read back from the test home.
const char kFile[] = "OAMA_FLT_CUR_ALARM.data";

class AlarmRows : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(seg.build()); }
  // A semaphore value other than 1 after a test means some operation left its lock held.
  void TearDown() override { EXPECT_EQ(seg.sem().value(), 1); }

  // Sets every exported field to a fixed value so that line() can predict the file. Callers vary
  // only the cause, problem and reference and, when they choose, the identity fields.
  static void fill(SHM_OAMA_FLT_CUR_ALARM& o, xui32 pc, xui16 sp, const char* ref, xui32 host = 1, xui32 clu = 2,
                   xui32 srv = 3, const char* info = "disk /var", const char* key = "proc-1") {
    // mSetZero clears the object first, so any field not set below is zero.
    o.mSetZero();
    o.seqNo = 77;
    o.probableCause = pc;
    o.specialProblem = sp;
    // snprintf cuts to the field and always terminates. The over-long texts in the tests are made
    // with raw memcpy instead.
    snprintf(o.printRefNum, sizeof(o.printRefNum), "%s", ref);
    o.alarmLevel = 1;
    snprintf(o.occurTime, sizeof(o.occurTime), "%s", "20240102030405");
    o.hostId = host;
    o.vClusterId = clu;
    o.vServerId = srv;
    o.thresholdVal = 95;
    snprintf(o.info, sizeof(o.info), "%s", info);
    snprintf(o.procKey, sizeof(o.procKey), "%s", key);
    // 0x01020304 is 16909060 in decimal, the last field of each exported line.
    o.mIpcId = 0x01020304;
  }
  // Host 1, server 3 and key "proc-1" are fixed; only the cluster and info can vary.
  ShmRtn insert(xui32 pc, xui16 sp, const char* ref, xui32 clu = 2, const char* info = "disk /var") {
    SHM_OAMA_FLT_CUR_ALARM o;
    fill(o, pc, sp, ref, 1, clu, 3, info);
    return o.mInsert(seg.alarm());
  }
  // Builds the exported line of a fill() row. The fields are joined by '#' and ended by ";\n", in
  // the order seqNo, cause, problem, reference, level, time, host, cluster, server, threshold,
  // info, key and ipc id.
  std::string line(xui32 pc, xui16 sp, const char* ref, xui32 clu = 2, const char* info = "disk /var") const {
    // The cause is exported as a signed 32-bit value, so 0xFFFFFFFF would appear as -1.
    return "77#" + std::to_string(static_cast<xi32>(pc)) + "#" + std::to_string(sp) + "#" + ref +
           "#1#20240102030405#1#" + std::to_string(clu) + "#3#95#" + info + "#proc-1#16909060;\n";
  }
  std::string file() const { return seg.home().readData(kFile); }

  TableSeg seg;
};

// Rows 0 to 3 get causes 10 to 13, and deleting row 2 leaves a hole that the next insert takes.
// The file lists rows in row order, so cause 99 appears between 11 and 13, not at the end.
TEST_F(AlarmRows, InsertFillsTheLowestFreeRow) {
  for (xui32 pc = 10; pc < 14; ++pc) ASSERT_EQ(insert(pc, 1, "A1"), shmRtn_Success);
  SHM_OAMA_FLT_CUR_ALARM o;
  ASSERT_EQ(o.mDelete(seg.alarm(), 2), shmRtn_Success);
  EXPECT_EQ(file(), line(10, 1, "A1") + line(11, 1, "A1") + line(13, 1, "A1"));
  fill(o, 99, 4, "Z9");
  ASSERT_EQ(o.mInsert(seg.alarm()), shmRtn_Success);
  EXPECT_EQ(o.mGetRID(), 2);
  EXPECT_EQ(file(), line(10, 1, "A1") + line(11, 1, "A1") + line(99, 4, "Z9") + line(13, 1, "A1"));
}

TEST_F(AlarmRows, FullTableRefusesAndLeavesTheFile) {
  // 500 inserts fill the table. The 501st is refused, its error text names both counts, and the
  // file is not rewritten.
  for (int i = 0; i < 500; ++i) ASSERT_EQ(insert(1, 1, "F"), shmRtn_Success);
  const std::string before = file();
  LogCapture log;
  EXPECT_EQ(insert(2, 2, "G"), shmRtn_Fail);
  EXPECT_TRUE(log.has("mInsert Fail"));
  EXPECT_STREQ(errorData.string, "Max Hold Num Over (500)/(500)");
  EXPECT_EQ(file(), before);
}

TEST_F(AlarmRows, InsertChecksItsTextsBeforeLocking) {
  LogCapture log;
  SHM_OAMA_FLT_CUR_ALARM o;
  const int realSem = semId;
  // With no valid semaphore any lock attempt fails and logs "uSemLock() is fail". The absence of
  // that line proves the empty-text checks run before locking. The real id is restored before the
  // inserts that must succeed.
  semId = -1;  // a lock attempt would fail and say so
  fill(o, 1, 1, "");
  EXPECT_EQ(o.mInsert(seg.alarm()), shmRtn_Fail);
  EXPECT_TRUE(log.has("violate constraint: length(printRefNum) is zero"));
  fill(o, 1, 1, "R");
  o.occurTime[0] = '\0';
  EXPECT_EQ(o.mInsert(seg.alarm()), shmRtn_Fail);
  EXPECT_TRUE(log.has("violate constraint: length(occurTime) is zero"));
  EXPECT_FALSE(log.has("uSemLock() is fail"));
  semId = realSem;
  // Over-long texts are cut in the row and in the object.
  fill(o, 1, 1, "R");
  // Seven bytes with no terminator are written over "R". The stored reference comes out cut to six
  // characters, in the object as well as in the row.
  memcpy(o.printRefNum, "ABCDEFGHIJ", 7);
  // procKey gets no terminator at all; after the insert it reads as exactly 128 'k's.
  memset(o.procKey, 'k', sizeof(o.procKey));
  ASSERT_EQ(o.mInsert(seg.alarm()), shmRtn_Success);
  EXPECT_STREQ(o.printRefNum, "ABCDEF");
  EXPECT_EQ(std::string(o.procKey), std::string(128, 'k'));
  OamaAlarmTYPE* row = nullptr;
  // The table was empty, so this first successful insert sits in row 0.
  ASSERT_TRUE(seg.alarm()->mFind(0, &row));
  EXPECT_STREQ(row->printRefNum, "ABCDEF");
}

TEST_F(AlarmRows, FailedRewriteKeepsTheRow) {
  // Removing the data directory makes the export fail. The insert reports Fail, yet the row stays
  // in the table and the object's id is set to 0.
  oamtest::removeTree(seg.home().dir() + "/COMMON/data");
  LogCapture log;
  SHM_OAMA_FLT_CUR_ALARM o;
  fill(o, 5, 5, "W");
  EXPECT_EQ(o.mInsert(seg.alarm()), shmRtn_Fail);
  EXPECT_TRUE(log.has("File handler is NULL"));
  EXPECT_EQ(o.mGetRID(), 0);
  EXPECT_EQ(seg.alarm()->mHoldNum, 1u);
}

TEST_F(AlarmRows, IdentitySelect) {
  SHM_OAMA_FLT_CUR_ALARM o;
  fill(o, 500, 1, "A", 1, 2, 3, "disk /var", "proc-1");
  ASSERT_EQ(o.mInsert(seg.alarm()), shmRtn_Success);
  fill(o, 500, 2, "B", 1, 2, 3, "disk /home", "proc-2");
  ASSERT_EQ(o.mInsert(seg.alarm()), shmRtn_Success);
  fill(o, 0xFFFFFFFFu, 1, "C", 1, 2, 3, "x", "y");
  ASSERT_EQ(o.mInsert(seg.alarm()), shmRtn_Success);
  struct Case {
    const char* label;
    int pc, sp;
    unsigned host, clu, srv;
    const char* info;
    const char* key;
    ShmRtn want;
    int row;
  };
  // Row 0 has cause 500, problem 1, "disk /var" and "proc-1". Row 1 has cause 500, problem 2,
  // "disk /home" and "proc-2". Row 2 has cause 0xFFFFFFFF. A problem of -1 and the text "notUse"
  // are wildcards, info matches as a prefix, empty info matches anything, and the first matching
  // row wins.
  const Case cases[] = {
      {"any problem, any texts", 500, -1, 1, 2, 3, "notUse", "notUse", shmRtn_Success, 0},
      {"special problem", 500, 2, 1, 2, 3, "notUse", "notUse", shmRtn_Success, 1},
      {"info prefix", 500, -1, 1, 2, 3, "disk /h", "notUse", shmRtn_Success, 1},
      {"empty info matches any", 500, -1, 1, 2, 3, "", "proc-2", shmRtn_Success, 1},
      {"notUse only by its first six characters", 500, -1, 1, 2, 3, "notUsed", "notUse", shmRtn_Success, 0},
      {"key longer than the row's", 500, -1, 1, 2, 3, "notUse", "proc-10", shmRtn_Fail, -1},
      {"other host", 500, -1, 9, 2, 3, "notUse", "notUse", shmRtn_Fail, -1},
      {"other cluster", 500, -1, 1, 9, 3, "notUse", "notUse", shmRtn_Fail, -1},
      {"other server", 500, -1, 1, 2, 9, "notUse", "notUse", shmRtn_Fail, -1},
      {"probable cause of 32 bits as -1", -1, 1, 1, 2, 3, "notUse", "notUse", shmRtn_Success, 2},
      {"no such cause", 501, -1, 1, 2, 3, "notUse", "notUse", shmRtn_Fail, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SHM_OAMA_FLT_CUR_ALARM s;
    // The int cause -1 finds the row holding 0xFFFFFFFF, so the cause is compared as the same 32
    // bits.
    EXPECT_EQ(s.mSelect(seg.alarm(), c.pc, c.sp, c.host, c.clu, c.srv, c.info, c.key), c.want);
    // A failed select leaves the row id at -1.
    EXPECT_EQ(s.mGetRID(), c.row);
    if (c.row >= 0) {
      EXPECT_EQ(s.probableCause, static_cast<xui32>(c.pc));
    }
  }
  SHM_OAMA_FLT_CUR_ALARM s;
  LogCapture log;
  // A null info is rejected outright rather than treated as a wildcard.
  EXPECT_EQ(s.mSelect(seg.alarm(), 500, -1, 1, 2, 3, nullptr, "notUse"), shmRtn_Fail);
  EXPECT_TRUE(log.has("invalid parameter(mInfo=null)"));
}

TEST_F(AlarmRows, BufferedSelectsHandOutCopies) {
  // Rows 0 to 3 hold the references A, B, C and D with causes 7, 8, 7 and 7.
  ASSERT_EQ(insert(7, 1, "A"), shmRtn_Success);
  ASSERT_EQ(insert(8, 1, "B"), shmRtn_Success);
  ASSERT_EQ(insert(7, 1, "C"), shmRtn_Success);
  ASSERT_EQ(insert(7, 1, "D"), shmRtn_Success);
  LogCapture log;
  {
    SHM_OAMA_FLT_CUR_ALARM o;
    EXPECT_EQ(o.mSelectNext(seg.alarm()), shmRtn_NoData);
    EXPECT_TRUE(log.has("no rows returned : selectCnt(0)"));
    // The select copies every match (rows 0, 2 and 3) into a buffer kept for this object and loads
    // the first copy.
    ASSERT_EQ(o.mSelect(seg.alarm(), 7, 1), shmRtn_Success);
    EXPECT_STREQ(o.printRefNum, "A");
    EXPECT_EQ(o.mGetRID(), 0);
    // Later changes of the table do not reach the copies.
    SHM_OAMA_FLT_CUR_ALARM other;
    ASSERT_EQ(other.mDelete(seg.alarm(), 2), shmRtn_Success);
    // Row 2 is gone from the table, yet its copy still comes out of the buffer.
    ASSERT_EQ(o.mSelectNext(seg.alarm()), shmRtn_Success);
    EXPECT_STREQ(o.printRefNum, "C");
    EXPECT_EQ(o.mGetRID(), 2);
    ASSERT_EQ(o.mSelectNext(seg.alarm()), shmRtn_Success);
    EXPECT_STREQ(o.printRefNum, "D");
    EXPECT_EQ(o.mSelectNext(seg.alarm()), shmRtn_NoData);
    // All three copies have been handed out, so the next index has reached the count.
    EXPECT_TRUE(log.has("no more data : selectCnt(3), nextIdx(3)"));
    EXPECT_EQ(o.mSelect(seg.alarm(), 9, 1), shmRtn_NoData);
    // With no key every row matches. The object's buffer is replaced rather than added to, so one
    // buffer is held.
    ASSERT_EQ(o.mSelect(seg.alarm()), shmRtn_Success);
    EXPECT_STREQ(o.printRefNum, "A");
    EXPECT_EQ(SHM_OAMA_FLT_CUR_ALARM::sResultArray.mHoldNum, 1u);
    // The row-id select loads without touching mIdx or the buffer.
    ASSERT_EQ(o.mSelect(seg.alarm(), 3), shmRtn_Success);
    EXPECT_STREQ(o.printRefNum, "D");
    EXPECT_EQ(o.mGetRID(), 0);
    EXPECT_EQ(o.mSelect(seg.alarm(), 2), shmRtn_Fail);
    ASSERT_EQ(o.mSelectNext(seg.alarm()), shmRtn_Success);
    // The keyless buffer holds rows 0, 1 and 3, so the copy after A is B.
    EXPECT_STREQ(o.printRefNum, "B");
  }
  // The buffer went with its object.
  EXPECT_EQ(SHM_OAMA_FLT_CUR_ALARM::sResultArray.mHoldNum, 0u);
  log.clear();
  { SHM_OAMA_FLT_CUR_ALARM never; }
  // An object that never selected still looks for a buffer when destroyed and logs that none
  // exists.
  EXPECT_TRUE(log.has("not found buff for obj(0x"));
  EXPECT_FALSE(SHM_OAMA_FLT_CUR_ALARM::DeleteSelectBuff(nullptr));
}

TEST_F(AlarmRows, UpdateOfAUsedRowOnly) {
  ASSERT_EQ(insert(1, 1, "A"), shmRtn_Success);
  SHM_OAMA_FLT_CUR_ALARM o;
  fill(o, 1, 1, "A");
  o.thresholdVal = 99;
  // The row-id update writes the object into row 0 but keeps the object's own mIdx, so the id read
  // back is 40.
  o.mIdx = 40;
  ASSERT_EQ(o.mUpdate(seg.alarm(), 0), shmRtn_Success);
  EXPECT_EQ(o.mGetRID(), 40);
  EXPECT_NE(file().find("#3#99#"), std::string::npos);
  LogCapture log;
  // Row 1 was never used. An update needs a used row and logs both the find error and the missing
  // data.
  EXPECT_EQ(o.mUpdate(seg.alarm(), 1), shmRtn_Fail);
  EXPECT_TRUE(log.has("shmUID->mFind(1) Fail. err(ele(1) is Not Used)"));
  EXPECT_TRUE(log.has("There is No Data to Update"));
  // Valid row ids run from 0 to 499.
  EXPECT_EQ(o.mUpdate(seg.alarm(), 500), shmRtn_Fail);
  EXPECT_TRUE(log.has("shmUID->mFind(500) Fail. err(Out of Range uid(500)/(0,499))"));
}

TEST_F(AlarmRows, Deletes) {
  // Row 0 has cause 5, "A403" and cluster 2. Row 1 has cause 6, "B403" and cluster 3. Row 2 has
  // cause 5, "A404" and cluster 2.
  ASSERT_EQ(insert(5, 1, "A403", 2), shmRtn_Success);
  ASSERT_EQ(insert(6, 1, "B403", 3), shmRtn_Success);
  ASSERT_EQ(insert(5, 1, "A404", 2), shmRtn_Success);
  SHM_OAMA_FLT_CUR_ALARM o;
  LogCapture log;
  const std::string all = file();
  // The argument types pick the key. Two ints are cause and problem, an unsigned is the cluster, a
  // text is searched for within the reference, and a lone int is a row id. None of these three
  // matches anything, and the file is untouched.
  EXPECT_EQ(o.mDelete(seg.alarm(), 5, 2), shmRtn_Fail);
  EXPECT_TRUE(log.has("There is No Data to Delete"));
  EXPECT_EQ(o.mDelete(seg.alarm(), "ZZ"), shmRtn_Fail);
  EXPECT_EQ(o.mDelete(seg.alarm(), 9u), shmRtn_Fail);
  EXPECT_EQ(file(), all);
  // Rows 0 and 2 match: both go, row 1 stays.
  ASSERT_EQ(o.mDelete(seg.alarm(), 5, 1), shmRtn_Success);
  EXPECT_EQ(file(), line(6, 1, "B403", 3));
  ASSERT_EQ(insert(5, 1, "A403", 2), shmRtn_Success);
  ASSERT_EQ(insert(7, 1, "C403", 2), shmRtn_Success);
  // Cluster 2 holds the rows with A403 and C403, and both go; B403 in cluster 3 stays.
  ASSERT_EQ(o.mDelete(seg.alarm(), 2u), shmRtn_Success);  // every row of cluster 2
  EXPECT_TRUE(log.has("Find vClusterId"));
  EXPECT_EQ(file(), line(6, 1, "B403", 3));
  ASSERT_EQ(insert(5, 1, "A403", 2), shmRtn_Success);
  // "40" is inside both A403 and B403.
  ASSERT_EQ(o.mDelete(seg.alarm(), "40"), shmRtn_Success);  // contained anywhere
  EXPECT_TRUE(log.has("Find printRefNum"));
  EXPECT_EQ(file(), "");
  ASSERT_EQ(insert(1, 1, "X"), shmRtn_Success);
  ASSERT_EQ(insert(2, 1, "Y"), shmRtn_Success);
  // Every reference contains the empty text, so all rows go.
  ASSERT_EQ(o.mDelete(seg.alarm(), ""), shmRtn_Success);  // an empty text: every row
  EXPECT_EQ(file(), "");
  EXPECT_EQ(seg.alarm()->mHoldNum, 0u);
  // Row 0 is already free, so the row-id delete fails.
  EXPECT_EQ(o.mDelete(seg.alarm(), 0), shmRtn_Fail);
  EXPECT_TRUE(log.has("Delete Data Fail [0]"));
  // A null text fails instead of matching every row.
  EXPECT_EQ(o.mDelete(seg.alarm(), static_cast<const char*>(nullptr)), shmRtn_Fail);
}

TEST_F(AlarmRows, ListingAndNullTable) {
  ASSERT_EQ(insert(1, 1, "A"), shmRtn_Success);
  LogCapture log;
  SHM_OAMA_FLT_CUR_ALARM o;
  ASSERT_EQ(o.mCreateTable(seg.alarm()), shmRtn_Success);
  IpcAddrID addr;
  addr.value = 0x01020304;
  // The listing prints the ipc id in its address form, while the file has the decimal 16909060.
  const std::string ipcText = ipcUtilAddrID2Str(addr, nullptr);
  EXPECT_TRUE(log.has("Find idx(0) [77#1#1#A#1#20240102030405#1#2#3#95#disk /var#proc-1#" + ipcText + "]"))
      << log.text();
  EXPECT_EQ(o.mCreateTable(nullptr), shmRtn_Fail);
  EXPECT_EQ(o.mInsert(nullptr), shmRtn_Fail);
  EXPECT_EQ(o.mSelectNext(nullptr), shmRtn_Fail);
  EXPECT_EQ(o.writeFile(nullptr), shmRtn_Fail);
  // One message for each of the four calls given a null table.
  EXPECT_EQ(log.count("invalid parameter(shmUID=null)"), 4);
}

// Data files left in the home are not loaded when a segment is built, so both tables start empty.
TEST(AlarmSetUp, ANewSegmentStartsWithEmptyTables) {
  TableSeg seg;
  seg.home().writeData(kFile, "1#2#3#A#1#t#1#2#3#4#i#k#5;\n");
  seg.home().writeData("OAMC_REG_INFO.data", "1#2#3;\n");
  ASSERT_TRUE(seg.build());
  EXPECT_EQ(seg.alarm()->mHoldNum, 0u);
  EXPECT_EQ(seg.reg()->mHoldNum, 0u);
  // The next change replaces the export.
  SHM_OAMA_FLT_CUR_ALARM o;
  snprintf(o.printRefNum, sizeof(o.printRefNum), "%s", "N");
  snprintf(o.occurTime, sizeof(o.occurTime), "%s", "t");
  ASSERT_EQ(o.mInsert(seg.alarm()), shmRtn_Success);
  // The insert rewrites the file from the table alone, so the stale line is gone.
  EXPECT_EQ(seg.home().readData(kFile), "0#0#0#N#0#t#0#0#0#0###0;\n");
}

}  // namespace
