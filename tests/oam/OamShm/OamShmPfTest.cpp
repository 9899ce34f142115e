// Threshold profile table: the reading rules over byte-exact files, and the
// row class on a real segment with the data file compared after each change.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OamShmPf.h"
#include "OamShmTestUtil.h"

using oamtest::LogCapture;
using oamtest::TableSeg;

namespace {

const char kPfFile[] = "FLT_THRESHOLD_PROFILE.data";

// Index 0 maps to sysType, 1 to probableCause and so on up to 10 for condVal; makeRow and
// ThresholdRows::set both use this order.
typedef std::vector<xui64> Vals;  // the eleven values in file order

// Zeroes the whole row first so that padding bytes compare equal under memcmp in expectRows. Each
// value is then cast down to its field's width, so 257 stored in a uint8_t field becomes 1 and 300
// becomes 44.
ProfileTYPE makeRow(const Vals& v) {
  ProfileTYPE r;
  memset(&r, 0, sizeof(r));
  r.sysType = static_cast<xui32>(v[0]);
  r.probableCause = v[1];
  r.specialProblem = static_cast<xui32>(v[2]);
  r.orderType = static_cast<uint8_t>(v[3]);
  r.unitType = static_cast<uint8_t>(v[4]);
  r.chgRptDstFlag = static_cast<uint8_t>(v[5]);
  r.criVal = static_cast<xui32>(v[6]);
  r.majVal = static_cast<xui32>(v[7]);
  r.minVal = static_cast<xui32>(v[8]);
  r.condType = static_cast<uint8_t>(v[9]);
  r.condVal = static_cast<xui32>(v[10]);
  return r;
}

// The used rows of the table, in row id order, compared byte by byte.
void expectRows(ProfileShmUID* tbl, const std::vector<Vals>& want) {
  // The held count must match exactly; ASSERT stops here so that no row beyond the expected ones
  // is looked up.
  ASSERT_EQ(tbl->mHoldNum, want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    ProfileTYPE* row = nullptr;
    // Rows are looked up by ids 0 to n-1, so the loader is expected to fill rows contiguously from
    // id 0 in file order.
    ASSERT_TRUE(tbl->mFind(static_cast<xi32>(i), &row)) << i;
    ProfileTYPE exp = makeRow(want[i]);
    // The streamed fields identify the failing row without dumping all of its bytes.
    EXPECT_EQ(memcmp(row, &exp, sizeof(exp)), 0) << "row " << i << " sys " << row->sysType << " pc "
                                                  << row->probableCause << " cri " << row->criVal;
  }
}

// Repeats the line n times; n of zero or less gives an empty string.
std::string lines(int n, const std::string& line) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line;
  return s;
}

TEST(ThresholdLoad, ReadingRules) {
  // 1280 is 0x500, so the hex probable cause case expects the same value as this line.
  const Vals golden = {1, 1280, 0, 1, 0, 0, 90, 80, 70, 0, 0};
  // 5000 separators, well over the 4095-character record limit.
  const std::string longRun(5000, '#');
  // 4,095 characters exactly: "7", separators, "8".
  const std::string fits = "7" + std::string(4093, '#') + "8";
  // Each case has a label, the exact file bytes, and the rows the load must leave in id order.
  struct Case {
    const char* label;
    std::string file;
    std::vector<Vals> rows;
  };
  const Case cases[] = {
      {"golden line", "1#1280#0#1#0#0#90#80#70#0#0;\n", {golden}},
      {"split over two lines", "1#1280#0#1#0#0\n#90#80#70#0#0;\n", {golden}},
      {"two records on one line", "1#2#3;4#5#6;\n", {{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0}}},
      {"remark line before a record", "Threshold profiles\n1#2#3#4#5#6#7#8#9#10#11;\n",
       {{0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}},
      {"hex probable cause, hex critical value", "1#0x500#0#1#0#0#0x500#80#70#0#0;\n",
       {{1, 1280, 0, 1, 0, 0, 0, 80, 70, 0, 0}}},
      {"three fields", "5#6#7;\n", {{5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0}}},
      {"empty fields skipped", "1##2###3;\n", {{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0}}},
      {"blanks around fields", " 1 #\t2\t# 3 ;\n", {{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0}}},
      {"fields after the eleventh ignored", "1#2#3#4#5#6#7#8#9#10#11#12#13;\n",
       {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}},
      {"bytes keep their low 8 bits", "1#2#3#257#-1#511#4294967295#-1#7#300#-2;\n",
       {{1, 2, 3, 1, 255, 255, 0xFFFFFFFF, 0xFFFFFFFF, 7, 44, 0xFFFFFFFE}}},
      {"last line without a separator", "1#2#3;\n4#5#6\n", {{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0}}},
      {"CRLF lines", "1#2#3;\r\n4#5#6;\r\n", {{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0}, {4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0}}},
      {"empty file", "", {}},
      {"values of 2^31 and above come back zero-extended", "-1#-2147483648#-5;\n",
       {{0xFFFFFFFF, 0x80000000, 0xFFFFFFFB, 0, 0, 0, 0, 0, 0, 0, 0}}},
      {"a record of 4,095 characters", fits + ";\n", {{7, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
      {"a longer record is dropped alone", longRun + "1;\n2#3#4;\n", {{2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}}},
      {"a long record over many lines is dropped alone",
       lines(300, "1#2#3#4#5#6#7#\n") + "1;\n9#9#9;\n", {{9, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0}}},
  };
  // Each case gets a fresh segment and log, so no rows or messages carry over.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TableSeg seg;
    LogCapture log;
    // build writes the file and loads it; the captured log is printed if the load fails.
    ASSERT_TRUE(seg.build(c.file)) << log.text();
    expectRows(seg.pf(), c.rows);
    // The success line reports the number of rows loaded, which is zero for the empty file.
    EXPECT_TRUE(log.has("load FileData OK : Hold Num is [" + std::to_string(c.rows.size()) + "]"));
  }
}

TEST(ThresholdLoad, DroppedRecordIsReported) {
  TableSeg seg;
  LogCapture log;
  // 4096 separators plus ';' is one character over the limit; the next record "1;" still loads
  // into row 0.
  ASSERT_TRUE(seg.build(std::string(4096, '#') + ";\n1;\n"));
  EXPECT_TRUE(log.has("record longer than 4095 characters dropped"));
  expectRows(seg.pf(), {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}});
}

TEST(ThresholdLoad, FiftyOneRecordsFailTheLoad) {
  {
    // The inner scope destroys the first segment before the second one is built.
    TableSeg seg;
    // Fifty records exactly fill the table's capacity.
    ASSERT_TRUE(seg.build(lines(50, "1#2#3;\n")));
    EXPECT_EQ(seg.pf()->mHoldNum, 50u);
  }
  TableSeg seg;
  LogCapture log;
  // The 51st record makes the whole load fail rather than being skipped.
  EXPECT_FALSE(seg.build(lines(51, "1#2#3;\n")));
  // mSet(50) names the 51st row, since row ids start at 0.
  EXPECT_TRUE(log.has("pInfo.pPfshmUID->mSet(50) Fail. err(Max Hold Num Over (50)/(50))")) << log.text();
}

TEST(ThresholdLoad, LoaderFailures) {
  LogCapture log;
  // A null info pointer fails before anything is read.
  EXPECT_EQ(initThresholdPf(nullptr), shmRtn_Fail);
  EXPECT_TRUE(log.has("invalid parameter(pInfo=null)"));
  TableSeg seg;
  // No base row yet.
  EXPECT_EQ(initThresholdPf(&seg.info()), shmRtn_Fail);
  // Without a base row the loader cannot find where to place the table.
  EXPECT_TRUE(log.has("mFind : Base Info not Set Fail"));
  // Once the base row exists, the loader gets as far as opening the data file.
  ASSERT_EQ(initBase(&seg.info()), shmRtn_Success);
  EXPECT_EQ(initThresholdPf(&seg.info()), shmRtn_Fail);  // no data file
  EXPECT_TRUE(log.has("file open error: name(" + seg.home().data(kPfFile) + ") e(No such file or directory)"));
  // The layout was recorded before the file was read.
  EXPECT_EQ(seg.info().mPfSize, 3768u);
  // 4040 is 272 plus 3768: the event table starts right after the threshold table, matching the
  // layout checked in the start-up tests.
  EXPECT_EQ(seg.info().mEvtPfOffset, 4040u);
}

// ---------------------------------------------------------------------------
// Row class

class ThresholdRows : public ::testing::Test {
 protected:
  // Each test starts from a freshly built segment with an empty threshold table.
  void SetUp() override { ASSERT_TRUE(seg.build()); }
  // Fills the object's fields in the same order as makeRow; sysType and specialProblem are cast to
  // xui16 here.
  void set(SHM_FLT_THRESHOLD_PROFILE& o, const Vals& v) {
    o.sysType = static_cast<xui16>(v[0]);
    o.probableCause = static_cast<xui32>(v[1]);
    o.specialProblem = static_cast<xui16>(v[2]);
    o.orderType = static_cast<uint8_t>(v[3]);
    o.unitType = static_cast<uint8_t>(v[4]);
    o.chgRptDstFlag = static_cast<uint8_t>(v[5]);
    o.criVal = static_cast<xui32>(v[6]);
    o.majVal = static_cast<xui32>(v[7]);
    o.minVal = static_cast<xui32>(v[8]);
    o.condType = static_cast<uint8_t>(v[9]);
    o.condVal = static_cast<xui32>(v[10]);
  }
  // Builds an object from the values and inserts it; the result of mInsert is passed back
  // unchanged.
  ShmRtn insert(const Vals& v) {
    SHM_FLT_THRESHOLD_PROFILE o;
    set(o, v);
    return o.mInsert(seg.pf());
  }
  // Reads the data file as it stands after the last change.
  std::string file() const { return seg.home().readData(kPfFile); }
  // Every operation gives the segment semaphore back.
  void TearDown() override { EXPECT_EQ(seg.sem().value(), 1); }

  // Shared by each test and by TearDown, which checks the semaphore value on it.
  TableSeg seg;
};

// After five inserts, row 2 is freed; the next insert takes that lowest free id, and the file is
// written in row id order, so the new row appears third.
TEST_F(ThresholdRows, InsertTakesTheLowestFreeRowAndRewritesTheFile) {
  // A different probable cause per row keeps each file line distinct.
  for (xui64 i = 0; i < 5; ++i) ASSERT_EQ(insert({1, 100 + i, 0, 1, 0, 0, 90, 80, 70, 0, 0}), shmRtn_Success);
  EXPECT_EQ(file(), "1#100#0#1#0#0#90#80#70#0#0;\n1#101#0#1#0#0#90#80#70#0#0;\n1#102#0#1#0#0#90#80#70#0#0;\n"
                    "1#103#0#1#0#0#90#80#70#0#0;\n1#104#0#1#0#0#90#80#70#0#0;\n");
  SHM_FLT_THRESHOLD_PROFILE o;
  ASSERT_EQ(o.mDelete(seg.pf(), 2), shmRtn_Success);
  EXPECT_EQ(file(), "1#100#0#1#0#0#90#80#70#0#0;\n1#101#0#1#0#0#90#80#70#0#0;\n"
                    "1#103#0#1#0#0#90#80#70#0#0;\n1#104#0#1#0#0#90#80#70#0#0;\n");
  set(o, {2, 7, 3, 0, 1, 1, 10, 20, 30, 4, 5});
  ASSERT_EQ(o.mInsert(seg.pf()), shmRtn_Success);
  // mGetRID reports the row id the insert took.
  EXPECT_EQ(o.mGetRID(), 2);
  EXPECT_EQ(file(), "1#100#0#1#0#0#90#80#70#0#0;\n1#101#0#1#0#0#90#80#70#0#0;\n2#7#3#0#1#1#10#20#30#4#5;\n"
                    "1#103#0#1#0#0#90#80#70#0#0;\n1#104#0#1#0#0#90#80#70#0#0;\n");
}

TEST_F(ThresholdRows, FullTableRefusesAndKeepsTheFile) {
  // Fifty inserts fill every row of the table.
  for (int i = 0; i < 50; ++i) ASSERT_EQ(insert({1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}), shmRtn_Success);
  const std::string before = file();
  LogCapture log;
  EXPECT_EQ(insert({9, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0}), shmRtn_Fail);
  EXPECT_TRUE(log.has("mInsert Fail"));
  // errorData.string holds the reason for the last failure.
  EXPECT_STREQ(errorData.string, "Max Hold Num Over (50)/(50)");
  // A refused insert leaves the data file byte for byte as it was.
  EXPECT_EQ(file(), before);
  EXPECT_EQ(seg.pf()->mHoldNum, 50u);
}

// Rows are keyed by sysType, probableCause and specialProblem: rows 0, 1 and 3 share probable
// cause 5 and special problem 1; row 2 has probable cause 6.
TEST_F(ThresholdRows, SelectsAndSelectNext) {
  ASSERT_EQ(insert({1, 5, 1, 0, 0, 0, 11, 0, 0, 0, 0}), shmRtn_Success);
  ASSERT_EQ(insert({2, 5, 1, 0, 0, 0, 22, 0, 0, 0, 0}), shmRtn_Success);
  ASSERT_EQ(insert({1, 6, 1, 0, 0, 0, 33, 0, 0, 0, 0}), shmRtn_Success);
  ASSERT_EQ(insert({1, 5, 1, 0, 0, 0, 44, 0, 0, 0, 0}), shmRtn_Success);
  SHM_FLT_THRESHOLD_PROFILE o;
  // The two-key form matches rows 0, 1 and 3, counts all three, and loads the first match, row 0.
  ASSERT_EQ(o.mSelect(seg.pf(), 5u, 1u), shmRtn_Success);
  EXPECT_EQ(o.mSelectedCount, 3u);
  EXPECT_EQ(o.criVal, 11u);
  EXPECT_EQ(o.mGetRID(), 0);
  // Each mSelectNext step loads the next matching row in id order; after row 3 there is no more
  // data.
  ASSERT_EQ(o.mSelectNext(seg.pf()), shmRtn_Success);
  EXPECT_EQ(o.criVal, 22u);
  ASSERT_EQ(o.mSelectNext(seg.pf()), shmRtn_Success);
  EXPECT_EQ(o.criVal, 44u);
  EXPECT_EQ(o.mGetRID(), 3);
  EXPECT_EQ(o.mSelectNext(seg.pf()), shmRtn_NoData);

  // The three-key form also matches sysType, leaving only row 1.
  ASSERT_EQ(o.mSelect(seg.pf(), 2u, 5u, 1u), shmRtn_Success);
  EXPECT_EQ(o.mSelectedCount, 1u);
  EXPECT_EQ(o.criVal, 22u);
  // A single int argument selects by row id: row 2 has criVal 33.
  ASSERT_EQ(o.mSelect(seg.pf(), 2), shmRtn_Success);
  EXPECT_EQ(o.criVal, 33u);
  // With no keys every used row is selected, four here.
  ASSERT_EQ(o.mSelect(seg.pf()), shmRtn_Success);
  EXPECT_EQ(o.mSelectedCount, 4u);

  // A row freed after the select: that step fails, the next one goes on.
  SHM_FLT_THRESHOLD_PROFILE other;
  // Row 1 is freed by another object while o's cursor stands after row 0.
  ASSERT_EQ(other.mDelete(seg.pf(), 1), shmRtn_Success);
  // The step onto freed row 1 fails but still moves the cursor, so the following step reaches row
  // 2.
  EXPECT_EQ(o.mSelectNext(seg.pf()), shmRtn_Fail);
  ASSERT_EQ(o.mSelectNext(seg.pf()), shmRtn_Success);
  EXPECT_EQ(o.criVal, 33u);

  // Nothing found: the object keeps its values, the next step has no data.
  LogCapture log;
  // No row has sysType... rather no row has probable cause 99 with special problem 1; the select
  // fails, o keeps the values of its last row, and the cursor is cleared.
  EXPECT_EQ(o.mSelect(seg.pf(), 99u, 1u), shmRtn_Fail);
  EXPECT_TRUE(log.has("mSelect Fail "));
  EXPECT_EQ(o.criVal, 33u);
  EXPECT_EQ(o.mSelectNext(seg.pf()), shmRtn_NoData);
  // Row id 7 is not in use.
  EXPECT_EQ(o.mSelect(seg.pf(), 7), shmRtn_Fail);
}

TEST_F(ThresholdRows, UpdatesAndDeletes) {
  ASSERT_EQ(insert({1, 5, 1, 0, 0, 0, 11, 0, 0, 0, 0}), shmRtn_Success);
  ASSERT_EQ(insert({1, 6, 2, 0, 0, 0, 22, 0, 0, 0, 0}), shmRtn_Success);
  SHM_FLT_THRESHOLD_PROFILE o;
  LogCapture log;
  // The keyed update may change the keys: the old keys find nothing then.
  set(o, {3, 8, 9, 1, 1, 1, 1, 1, 1, 1, 1});
  // Finds the row by probable cause 6 and special problem 2 (row 1) and overwrites every field,
  // keys included.
  ASSERT_EQ(o.mUpdate(seg.pf(), 6, 2), shmRtn_Success);
  EXPECT_EQ(o.mGetRID(), 1);
  EXPECT_EQ(file(), "1#5#1#0#0#0#11#0#0#0#0;\n3#8#9#1#1#1#1#1#1#1#1;\n");
  // The row now holds keys 8 and 9, so the old keys match nothing.
  EXPECT_EQ(o.mUpdate(seg.pf(), 6, 2), shmRtn_Fail);
  EXPECT_TRUE(log.has("There is No Data to Update"));

  set(o, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4});
  // A value no row has, to show that the update by id leaves mIdx alone.
  o.mIdx = 17;
  // The update by row id writes all eleven values into row 0.
  ASSERT_EQ(o.mUpdate(seg.pf(), 0), shmRtn_Success);
  EXPECT_EQ(o.mGetRID(), 17);  // the indexed update leaves mIdx
  EXPECT_EQ(file(), "4#4#4#4#4#4#4#4#4#4#4;\n3#8#9#1#1#1#1#1#1#1#1;\n");
  log.clear();
  // Row 5 was never used, so the update fails with the table's own error text.
  EXPECT_EQ(o.mUpdate(seg.pf(), 5), shmRtn_Fail);
  EXPECT_TRUE(log.has("shmUID->mFind(5) Fail. err(ele(5) is Not Used)"));

  // The keyed delete takes probable cause and special problem; 77 and 1 match no row.
  EXPECT_EQ(o.mDelete(seg.pf(), 77, 1), shmRtn_Fail);
  EXPECT_TRUE(log.has("There is No Data to Delete"));
  EXPECT_EQ(o.mDelete(seg.pf(), 5), shmRtn_Fail);
  EXPECT_TRUE(log.has("Delete Data Fail [5]"));
  // The row updated earlier is now found by its new keys 8 and 9.
  ASSERT_EQ(o.mDelete(seg.pf(), 8, 9), shmRtn_Success);
  EXPECT_EQ(file(), "4#4#4#4#4#4#4#4#4#4#4;\n");
  ASSERT_EQ(o.mDelete(seg.pf(), 0), shmRtn_Success);
  // Deleting the last row leaves an empty file, not a missing one.
  EXPECT_EQ(file(), "");  // the last row gone: an empty file
}

TEST_F(ThresholdRows, ProbableCausesAboveTwoToThe31SurviveAReload) {
  ASSERT_EQ(insert({1, 0x80000001u, 2, 0, 0, 0, 9, 0, 0, 0, 0}), shmRtn_Success);
  // The file stores the probable cause as a signed 32-bit value: 0x80000001 is written as
  // -2147483647.
  EXPECT_EQ(file(), "1#-2147483647#2#0#0#0#9#0#0#0#0;\n");
  TableSeg reload;
  // Reading that value back must give 0x80000001 again for the unsigned select to match.
  ASSERT_TRUE(reload.build(file()));
  SHM_FLT_THRESHOLD_PROFILE o;
  ASSERT_EQ(o.mSelect(reload.pf(), 0x80000001u, 2u), shmRtn_Success);
  EXPECT_EQ(o.criVal, 9u);
  // The keyed forms take their int keys as the same 32-bit value.
  o.criVal = 10;
  // The int cast of 0x80000001 is -2147483647, the same 32 bits the row holds, so the keyed update
  // and delete find the row.
  EXPECT_EQ(o.mUpdate(reload.pf(), static_cast<int>(0x80000001u), 2), shmRtn_Success);
  EXPECT_EQ(o.mDelete(reload.pf(), static_cast<int>(0x80000001u), 2), shmRtn_Success);
}

TEST_F(ThresholdRows, FailedRewriteKeepsTheRow) {
  // With the data directory gone the file cannot be rewritten.
  oamtest::removeTree(seg.home().dir() + "/COMMON/data");
  LogCapture log;
  SHM_FLT_THRESHOLD_PROFILE o;
  // The insert reports failure, yet the row stays in the table: id 0 taken and one row held.
  EXPECT_EQ(o.mInsert(seg.pf()), shmRtn_Fail);
  EXPECT_TRUE(log.has("File handler is NULL"));
  EXPECT_EQ(o.mGetRID(), 0);
  EXPECT_EQ(seg.pf()->mHoldNum, 1u);
}

TEST_F(ThresholdRows, NullTableAndFreshObject) {
  LogCapture log;
  SHM_FLT_THRESHOLD_PROFILE o;
  // A fresh object has no row id (-1) and zeroed values.
  EXPECT_EQ(o.mGetRID(), -1);
  EXPECT_EQ(o.criVal, 0u);
  // Each of the seven calls with a null table logs the same message once, hence the count of 7.
  EXPECT_EQ(o.mInsert(nullptr), shmRtn_Fail);
  EXPECT_EQ(o.mSelect(nullptr), shmRtn_Fail);
  EXPECT_EQ(o.mSelectNext(nullptr), shmRtn_Fail);
  EXPECT_EQ(o.mUpdate(nullptr, 1), shmRtn_Fail);
  EXPECT_EQ(o.mDelete(nullptr, 1, 1), shmRtn_Fail);
  EXPECT_EQ(o.writeFile(nullptr), shmRtn_Fail);
  EXPECT_EQ(o.mCreateTable(nullptr), shmRtn_Fail);
  EXPECT_EQ(log.count("invalid parameter(shmUID=null)"), 7);
  // The same object creates its table on a real segment.
  EXPECT_EQ(o.mCreateTable(seg.pf()), shmRtn_Success);
  EXPECT_TRUE(log.has("create class SHM_FLT_THRESHOLD_PROFILE"));
}

}  // namespace
