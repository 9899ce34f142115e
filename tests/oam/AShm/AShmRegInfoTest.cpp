// Registration information row class on a real segment: duplicates, the
// empty select that fails, the key update over several rows, deletes and
// mDeleteAll, with the exported data file compared after each change.
#include <gtest/gtest.h>

#include <string>

#include "AShmRegInfo.h"
#include "OamShmTestUtil.h"

using oamtest::LogCapture;
using oamtest::TableSeg;

namespace {

// Export file of the table, one "blkPhy#modId#svcStatus;" line per used row.
const char kFile[] = "OAMC_REG_INFO.data";

class RegRows : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(seg.build()); }
  void TearDown() override { EXPECT_EQ(seg.sem().value(), 1); }
  // Sets only the three exported fields.
  ShmRtn insert(xui32 blk, xui32 mod, xui32 st) {
    SHM_OAMC_REG_INFO o;
    o.blkPhy = blk;
    o.modId = mod;
    o.svcStatus = st;
    return o.mInsert(seg.reg());
  }
  std::string file() const { return seg.home().readData(kFile); }

  TableSeg seg;
};

// Inserts keep duplicates in separate rows. The two-key select loads row 0, and the next call
// moves on to row 2, the other match.
TEST_F(RegRows, DuplicatesAreKeptAndSelectedInOrder) {
  ASSERT_EQ(insert(10, 1, 0), shmRtn_Success);
  ASSERT_EQ(insert(11, 1, 0), shmRtn_Success);
  ASSERT_EQ(insert(10, 1, 5), shmRtn_Success);
  EXPECT_EQ(file(), "10#1#0;\n11#1#0;\n10#1#5;\n");
  SHM_OAMC_REG_INFO o;
  ASSERT_EQ(o.mSelect(seg.reg(), 10u, 1u), shmRtn_Success);
  EXPECT_EQ(o.mGetRID(), 0);
  EXPECT_EQ(o.svcStatus, 0u);
  ASSERT_EQ(o.mSelectNext(seg.reg()), shmRtn_Success);
  EXPECT_EQ(o.mGetRID(), 2);
  EXPECT_EQ(o.svcStatus, 5u);
  EXPECT_EQ(o.mSelectNext(seg.reg()), shmRtn_NoData);
  // The one-key form matches on blkPhy alone, and the keyless form matches every row, loading row
  // 0.
  ASSERT_EQ(o.mSelect(seg.reg(), 11u), shmRtn_Success);
  EXPECT_EQ(o.mGetRID(), 1);
  ASSERT_EQ(o.mSelect(seg.reg()), shmRtn_Success);
  EXPECT_EQ(o.blkPhy, 10u);
  ASSERT_EQ(o.mSelect(seg.reg(), 2), shmRtn_Success);  // row id form: mIdx stays
  EXPECT_EQ(o.svcStatus, 5u);
  EXPECT_EQ(o.mGetRID(), 0);
}

// On an empty table every select form returns Fail rather than NoData. The next-select reports
// NoData because nothing was buffered.
TEST_F(RegRows, AnEmptySelectFails) {
  LogCapture log;
  SHM_OAMC_REG_INFO o;
  EXPECT_EQ(o.mSelect(seg.reg()), shmRtn_Fail);
  EXPECT_TRUE(log.has("No Data : blkPhy[0], modId[0]"));
  EXPECT_EQ(o.mSelect(seg.reg(), 4u, 5u), shmRtn_Fail);
  EXPECT_TRUE(log.has("No Data : blkPhy[4], modId[5]"));
  EXPECT_EQ(o.mSelect(seg.reg(), 4u), shmRtn_Fail);
  EXPECT_TRUE(log.has("No Data : blkPhy[4]"));
  EXPECT_EQ(o.mSelectNext(seg.reg()), shmRtn_NoData);
  EXPECT_TRUE(log.has("no rows returned : selectCnt(0)"));
  EXPECT_EQ(o.mSelect(seg.reg(), 3), shmRtn_Fail);
  EXPECT_TRUE(log.has("No Data : recvIdx [3]"));
}

TEST_F(RegRows, FullTableRefuses) {
  // 500 rows fill the table. The refusal comes from mPreSet and leaves the file unchanged.
  for (xui32 i = 0; i < 500; ++i) ASSERT_EQ(insert(i, 0, 0), shmRtn_Success);
  const std::string before = file();
  LogCapture log;
  EXPECT_EQ(insert(1, 1, 1), shmRtn_Fail);
  EXPECT_TRUE(log.has("mPreSet Fail"));
  EXPECT_STREQ(errorData.string, "Max Hold Num Over (500)/(500)");
  EXPECT_EQ(file(), before);
}

TEST_F(RegRows, Updates) {
  ASSERT_EQ(insert(10, 1, 0), shmRtn_Success);
  ASSERT_EQ(insert(11, 1, 0), shmRtn_Success);
  ASSERT_EQ(insert(10, 1, 0), shmRtn_Success);
  SHM_OAMC_REG_INFO o;
  o.svcStatus = 7;
  // A key update writes svcStatus into every matching row (rows 0 and 2) and leaves the id at the
  // last one.
  ASSERT_EQ(o.mUpdate(seg.reg(), 10u, 1u), shmRtn_Success);
  EXPECT_EQ(o.mGetRID(), 2);  // the last matching row
  EXPECT_EQ(file(), "10#1#7;\n11#1#0;\n10#1#7;\n");
  LogCapture log;
  const std::string before = file();
  EXPECT_EQ(o.mUpdate(seg.reg(), 12u, 1u), shmRtn_Fail);
  EXPECT_TRUE(log.has("There is No Data to Update"));
  EXPECT_EQ(file(), before);
  // 2147483649 is 2^31 + 1 and is exported as a signed 32-bit value: 2147483649 - 4294967296 =
  // -2147483647.
  o.blkPhy = 2147483649u;
  o.modId = 3;
  o.svcStatus = 4;
  o.mIdx = 33;
  // The row-id update writes all three fields into row 1, while mIdx keeps 33.
  ASSERT_EQ(o.mUpdate(seg.reg(), 1), shmRtn_Success);
  EXPECT_EQ(o.mGetRID(), 33);
  EXPECT_EQ(file(), "10#1#7;\n-2147483647#3#4;\n10#1#7;\n");
  EXPECT_EQ(o.mUpdate(seg.reg(), 4), shmRtn_Fail);
  EXPECT_TRUE(log.has("shmUID->mFind(4) Fail. err(ele(4) is Not Used)"));
}

TEST_F(RegRows, DeletesAndDeleteAll) {
  LogCapture log;
  SHM_OAMC_REG_INFO o;
  // mDeleteAll fails on an empty table.
  EXPECT_EQ(o.mDeleteAll(seg.reg()), shmRtn_Fail);
  EXPECT_TRUE(log.has("There is No Data to Delete"));
  EXPECT_EQ(file(), "");
  ASSERT_EQ(insert(10, 1, 0), shmRtn_Success);
  ASSERT_EQ(insert(11, 1, 0), shmRtn_Success);
  ASSERT_EQ(insert(10, 2, 0), shmRtn_Success);
  const std::string all = file();
  EXPECT_EQ(o.mDelete(seg.reg(), 12u), shmRtn_Fail);
  EXPECT_EQ(o.mDelete(seg.reg(), 11u, 2u), shmRtn_Fail);
  EXPECT_EQ(file(), all);
  // Afterwards only row 1 is used, so the next three inserts take rows 0, 2 and 3. Deleting the
  // pair (20, 1) then removes rows 0 and 3.
  ASSERT_EQ(o.mDelete(seg.reg(), 10u), shmRtn_Success);  // rows 0 and 2
  EXPECT_EQ(file(), "11#1#0;\n");
  ASSERT_EQ(insert(20, 1, 0), shmRtn_Success);
  ASSERT_EQ(insert(20, 2, 0), shmRtn_Success);
  ASSERT_EQ(insert(20, 1, 9), shmRtn_Success);
  ASSERT_EQ(o.mDelete(seg.reg(), 20u, 1u), shmRtn_Success);
  EXPECT_EQ(file(), "11#1#0;\n20#2#0;\n");
  // Row 0 is free again, so this fails; row 1 still holds the 11 line.
  EXPECT_EQ(o.mDelete(seg.reg(), 0), shmRtn_Fail);
  EXPECT_TRUE(log.has("Delete Data Fail [0]"));
  ASSERT_EQ(o.mDelete(seg.reg(), 1), shmRtn_Success);
  EXPECT_EQ(file(), "20#2#0;\n");
  ASSERT_EQ(insert(1, 1, 1), shmRtn_Success);
  ASSERT_EQ(insert(2, 2, 2), shmRtn_Success);
  ASSERT_EQ(insert(3, 3, 3), shmRtn_Success);
  ASSERT_EQ(o.mDeleteAll(seg.reg()), shmRtn_Success);
  EXPECT_EQ(file(), "");
  EXPECT_EQ(seg.reg()->mHoldNum, 0u);
}

TEST_F(RegRows, ListingTakesNoLock) {
  ASSERT_EQ(insert(10, 1, 2), shmRtn_Success);
  LogCapture log;
  const int realSem = semId;
  // With no valid semaphore the listing still succeeds and logs no lock failure, while the insert
  // fails at the lock.
  semId = -1;
  SHM_OAMC_REG_INFO o;
  EXPECT_EQ(o.mCreateTable(seg.reg()), shmRtn_Success);
  EXPECT_TRUE(log.has("Find idx(0) [10#1#2]"));
  EXPECT_FALSE(log.has("uSemLock() is fail"));
  EXPECT_EQ(o.mInsert(seg.reg()), shmRtn_Fail);
  EXPECT_TRUE(log.has("uSemLock() is fail"));
  semId = realSem;
  EXPECT_EQ(o.mCreateTable(nullptr), shmRtn_Fail);
  EXPECT_TRUE(log.has("invalid parameter(shmUID=null)"));
}

}  // namespace
