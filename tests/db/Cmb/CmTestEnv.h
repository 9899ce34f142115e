// The communication module's process-wide state for the tests of the
// blocks, values, protocol modules and links: the shared LOCAL and IPC
// pools, the piece pool, the module tables and the message table, set up
// once per test program as the module's start does it.
#ifndef CM_TEST_ENV_H
#define CM_TEST_ENV_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aciErrorMgr.h"
#include "cmbError.h"
#include "cmbPool.h"
#include "cmpModule.h"
#include "cmtValue.h"
#include "cmtVariable.h"

struct CmTestEnv : ::testing::Environment {
  cmbPool* mLocal = nullptr;
  cmbPool* mIpc = nullptr;
  void SetUp() override {
    ASSERT_EQ(ACI_SUCCESS, cmbPoolAlloc(&mLocal, CMB_POOL_IMPL_LOCAL, CMB_BLOCK_DEFAULT_SIZE));
    ASSERT_EQ(ACI_SUCCESS, cmbPoolAlloc(&mIpc, CMB_POOL_IMPL_IPC, CMB_BLOCK_DEFAULT_SIZE));
    cmbPoolSetSharedPool(mLocal, CMB_POOL_IMPL_LOCAL);
    cmbPoolSetSharedPool(mIpc, CMB_POOL_IMPL_IPC);
    ASSERT_EQ(ACI_SUCCESS, cmtVariableInitializeStatic());
    ASSERT_EQ(ACI_SUCCESS, cmpModuleInitializeStatic());
    ASSERT_EQ(0, aciRegistErrorFromBuffer(CM_ERROR_SECTION, CM_ERROR_VERSION_ID, CM_ERROR_MSG_COUNT, gCmErrorMsgClient));
  }
  void TearDown() override {
    cmpModuleFinalizeStatic();
    cmtVariableFinalizeStatic();
    gCmbPoolSharedPoolClient[CMB_POOL_IMPL_LOCAL] = nullptr;
    gCmbPoolSharedPoolClient[CMB_POOL_IMPL_IPC] = nullptr;
    EXPECT_EQ(ACI_SUCCESS, cmbPoolFree(mLocal));
    EXPECT_EQ(ACI_SUCCESS, cmbPoolFree(mIpc));
  }
};

// Blocks of the shared LOCAL pool, returned when the holder goes.
struct BlockSet {
  std::vector<cmbBlock*> mBlocks;
  cmbBlock* take(acp_uint16_t aCursor = 16) {
    cmbPool* sPool = gCmbPoolSharedPoolClient[CMB_POOL_IMPL_LOCAL];
    cmbBlock* sBlock = nullptr;
    EXPECT_EQ(ACI_SUCCESS, sPool->mOp->mAllocBlock(sPool, &sBlock));
    sBlock->mCursor = aCursor;
    sBlock->mDataSize = aCursor;
    mBlocks.push_back(sBlock);
    return sBlock;
  }
  ~BlockSet() {
    cmbPool* sPool = gCmbPoolSharedPoolClient[CMB_POOL_IMPL_LOCAL];
    for (cmbBlock* b : mBlocks) sPool->mOp->mFreeBlock(sPool, b);
  }
};

inline std::string cmTestHex(const acp_uint8_t* aBytes, size_t aCount) {
  static const char sDigits[] = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < aCount; i++) {
    s += sDigits[aBytes[i] >> 4];
    s += sDigits[aBytes[i] & 15];
  }
  return s;
}

// Date-times compared field by field: the record has padding after
// mSecond and after mReserved that no writer fills, so a byte compare of two
// records would read whatever the stack held there.
inline ::testing::AssertionResult cmTestSameDateTime(const cmtDateTime& aWant, const cmtDateTime& aGot) {
  const auto sText = [](const cmtDateTime& d) {
    return std::to_string(d.mYear) + "-" + std::to_string(d.mMonth) + "-" + std::to_string(d.mDay) + " " +
           std::to_string(d.mHour) + ":" + std::to_string(d.mMinute) + ":" + std::to_string(d.mSecond) + "." +
           std::to_string(d.mMicroSecond) + " reserved " + std::to_string(d.mReserved);
  };
  if (aWant.mYear == aGot.mYear && aWant.mMonth == aGot.mMonth && aWant.mDay == aGot.mDay &&
      aWant.mHour == aGot.mHour && aWant.mMinute == aGot.mMinute && aWant.mSecond == aGot.mSecond &&
      aWant.mMicroSecond == aGot.mMicroSecond && aWant.mReserved == aGot.mReserved) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "want " << sText(aWant) << ", got " << sText(aGot);
}

#endif  // CM_TEST_ENV_H
