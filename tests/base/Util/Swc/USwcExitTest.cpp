// Load plans that cannot be carried out end the process with status 1.
#include <string>

#include "SwcTestUtil.h"

using swctest::SwcTest;

namespace {

// Builds the shared sections: this host with id 1, a lone component, a location, and block TORQ
// with a path and no port; each case appends the part that breaks the load plan.
std::string head(const std::string& host) {
  return "[SYSTEM]\n" + host + " 1\n[COMPONENT]\nC alone " + host + "\n[TOLV_LOCATION]\nl C\n"
         "[BLOCK_INFO]\nTORQ 1 /p\n";
}

TEST_F(SwcTest, FatalLoadPlansExitWithFailure) {
  struct Case {
    std::string tail, record;
  } cases[] = {
      {"", "HOST read err  (HOST)(0)"},
      {"[HOST]\n" + mHost + " L\n[L]\nNOBLK NORM 0 a\n", "BLK NOBLK NO EXIST"},
      {"[HOST]\n" + mHost + " L\n[L]\nTORQ NORM 0\n", "BLK TORQ Err"},
  };
  // The first case has no HOST section, the second names a block that isn't in BLOCK_INFO, and the
  // third gives TORQ an entry with no argument words.
  for (const Case& c : cases) {
    writeCfg(head(mHost) + c.tail);
    ASSERT_EQ(uTrue, GetSysInfo_from_INI());
    ASSERT_EQ(uTrue, GetBlkInfo_from_INI());
    // The log is cleared before each death test, so the record that is found must come from the
    // child that just exited.
    clearLog();
    EXPECT_EXIT(uSwcGetLoadInfo(mHost.c_str()), ::testing::ExitedWithCode(1), "") << c.record;
    EXPECT_TRUE(logHas(c.record)) << c.record;
    clearLog();
    EXPECT_EXIT(MMS_InitLoadInfo(nullptr), ::testing::ExitedWithCode(1), "") << c.record;
    EXPECT_TRUE(logHas(c.record)) << c.record;
  }
  // With no block table at all, the unknown block is named as such.
  writeCfg(head(mHost) + "[HOST]\n" + mHost + " L\n[L]\nTORQ NORM 0 a\n");
  // Emptying the block table after a valid plan is written makes every block name unknown, so both
  // the empty-table record and the missing-block record appear.
  FreeBlkInfo();
  clearLog();
  EXPECT_EXIT(uSwcGetLoadInfo(mHost.c_str()), ::testing::ExitedWithCode(1), "");
  EXPECT_TRUE(logHas("SWC_numBlk[0] is Invalid"));
  EXPECT_TRUE(logHas("BLK TORQ NO EXIST"));
}

}  // namespace
