// The announcement context table in its own segment, on the cleared frame
// without a configuration store: the key is the framework's default (a
// machine-wide key, hence an IPC namespace of each test's own) and the
// capacity the role's default call count. Each case removes the segment it
// made.
#include <gtest/gtest.h>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "ApTestLog.h"
#include "BcmPaMgr.h"
#include "BcmTestFrame.h"
#include "BcmUtil.h"
#include "UShmHandler.h"

namespace {

key_t paKey() { return static_cast<key_t>(bcmUtilGetShmKey("CSCF_BCM_PA_CONTEXT_SHMKEY")); }

void removeSeg() {
  int id = shmget(paKey(), 0, 0);
  if (id >= 0) shmctl(id, IPC_RMID, nullptr);
}

xui32 capacity() {
  BcmCapaFactor fc;
  memset(&fc, 0, sizeof(fc));
  BcmCapaInfo ci;
  memset(&ci, 0, sizeof(ci));
  bcmUtilGetCapaFactor(&fc, SysType_pcscf);
  bcmUtilCalCapaInfo(fc, &ci);
  return ci.mMaxCallNum;
}

// Frees what an open made in this process (the table's parts first: they
// live in the segment).
void closeTable(BcmMain* f) {
  delete f->mPaMgr;
  f->mPaMgr = nullptr;
  delete g_bcmPaShm;
  g_bcmPaShm = nullptr;
}

class BcmPaTable : public ::testing::Test {
 protected:
  void SetUp() override {
    removeSeg();
    mF = bcmTestFrame();
    mF->mSysType = SysType_pcscf;
    mF->mSetClust(0, 1, haStatus_ACTIVE);
    mCap = capacity();
    ASSERT_GT(mCap, 0u);
  }
  void TearDown() override {
    closeTable(mF);
    g_bcmPaShmMaxRetryCnt = 0;
    removeSeg();
  }
  BcmTestFrame* mF = nullptr;
  xui32 mCap = 0;
};

TEST_F(BcmPaTable, CreatorFormatsOneElementPerCallSlot) {
  ApTestLog log(L_MIN);
  ASSERT_EQ(bcmPaMgrOpen(mF), uTrue);
  ASSERT_NE(mF->mPaMgr, nullptr);
  EXPECT_EQ(g_bcmPaShm->mIsCreated, uTrue);
  EXPECT_EQ(g_bcmPaShm->mSize, BcmPaMgr::mGetRequiredSize(1, mCap));
  EXPECT_TRUE(log.mHas("BCM_PA_MGR->mInit() OK. CallNum(" + std::to_string(mCap) + ") ClustNum(1)"));
  EXPECT_EQ(mF->mPaMgr->mHead->mTblId, 0xFFFFFFFFu);
  BcmPaMgr_2_* part = mF->mPaMgr->mGetVC(1, "test");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->mHead->mMinEleIndex, 1);
  EXPECT_EQ(static_cast<xui32>(part->mHead->mMaxEleIndex), mCap);

  BcmPaCTX* ctx = nullptr;
  ASSERT_EQ(mF->mPaMgr->mPreISet(1, 5, &ctx, nullptr, uFalse), uTrue);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(mF->mPaMgr->mPreISet(1, 5, &ctx, nullptr, uFalse), uFalse);
  EXPECT_STREQ(errorData.string, "Already Used uid(5)");
  EXPECT_EQ(mF->mPaMgr->mPreISet(9, 5, &ctx, nullptr, uFalse), uFalse);
  EXPECT_STREQ(errorData.string, "mPreISet> mGetVClusterIdx(9) fail.");

  // The element printer dumps the small record in hex.
  BcmPaMgr_2_Ele* ele = nullptr;
  ASSERT_EQ(part->mFindEle(4, &ele), uTrue);  // row 4 holds uid 5
  char buf[4096];
  ASSERT_GT(ele->mPrint(buf, sizeof(buf), 0), 0u);
  const std::string text(buf);
  EXPECT_NE(text.find("<name2(BcmPaMgr,_2_)Ele> Size["), std::string::npos) << text;
  EXPECT_NE(text.find("mIsUsed = uTrue"), std::string::npos);
  EXPECT_NE(text.find("(BcmPaCTX)mBase Hex Dump Size =   96\n"), std::string::npos);
  EXPECT_NE(text.find("mUserIdx = 0x0(0)"), std::string::npos);

  ASSERT_EQ(mF->mPaMgr->mReset(1, 5), uTrue);
  EXPECT_EQ(mF->mPaMgr->mReset(1, 5), uFalse);
  EXPECT_STREQ(errorData.string, "Not Used");
}

// Instance 1 started before instance 0 waits for the segment and the
// format, then attaches; the completion line prints the table id -1
// unsigned.
TEST_F(BcmPaTable, LaterInstanceAttachesOnceFormatted) {
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(go[0]);
    int rc = 1;
    {
      ApTestLog log(L_MIN);
      BcmTestFrame* f = bcmTestFrame();
      f->mSysType = SysType_pcscf;
      f->mInstID = 1;
      f->mSetClust(0, 1, haStatus_ACTIVE);
      g_bcmPaShmMaxRetryCnt = 10;
      const char c = 'g';
      if (write(go[1], &c, 1) != 1) _exit(2);
      Boolean ok = bcmPaMgrOpen(f);
      if (ok == uTrue && log.mHas("BCM_PA_MGR Initialize Completed. tableId(4294967295)") &&
          log.mHas("BCM_PA_MGR->mChgNtfyUser()OK. CallNum(") && g_bcmPaShm->mIsCreated == uFalse &&
          f->mPaMgr->mGetVC(1, "test") != nullptr)
        rc = 0;
      closeTable(f);
    }
    _exit(rc);
  }
  close(go[1]);
  char c = 0;
  ASSERT_EQ(read(go[0], &c, 1), 1);
  close(go[0]);
  ASSERT_EQ(bcmPaMgrOpen(mF), uTrue);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A segment whose table is never formatted: the waiting instance gives up
// after the retry count, whether its lines are logged or not.
TEST_F(BcmPaTable, NeverFormattedTableFailsAfterTheRetryCount) {
  UShmHandler creator;
  ASSERT_EQ(creator.mOpen(paKey(), BcmPaMgr::mGetRequiredSize(1, mCap), uTrue), uTrue);
  mF->mInstID = 1;
  g_bcmPaShmMaxRetryCnt = 1;
  {
    const xui32 lev = g_logLev;
    g_logLev = 0;
    EXPECT_EQ(bcmPaMgrOpen(mF), uFalse);
    g_logLev = lev;
  }
  closeTable(mF);
  ApTestLog log(L_MIN);
  EXPECT_EQ(bcmPaMgrOpen(mF), uFalse);
  EXPECT_TRUE(log.mHas("Wait for Initialize. count(1/1) ")) << log.mText();
  EXPECT_TRUE(log.mHas("Wait for Initialize. count(2/1) "));
  EXPECT_TRUE(log.mHas("BCM_PA_MGR Initialize fail. (polling timeout)"));
  EXPECT_NE(mF->mPaMgr, nullptr) << "the table object stays set after a failed wait";
}

}  // namespace
