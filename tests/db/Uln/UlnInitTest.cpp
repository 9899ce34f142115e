// Client start and stop under the reference count, and the registry of
// protocol response callbacks.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "UlnTestUtil.h"
#include "mtcl.h"
#include "ulnInit.h"

namespace {

using ulntest::diagOf;
using ulntest::Family;

ulnEnv* newEnv() {
  ulnEnv* sEnv = nullptr;
  EXPECT_EQ(SQL_SUCCESS, ulnAllocHandle(SQL_HANDLE_ENV, nullptr, reinterpret_cast<void**>(&sEnv)));
  return sEnv;
}

// Two environments in either order: the layers come up with the first and
// go with the last.
TEST(UlnInit, TwoEnvironmentsStartAndStopTheClientOnce) {
  for (bool sFirstGoesFirst : {true, false}) {
    ASSERT_EQ(0, ulnGetInitCount());
    ASSERT_EQ(0, gCMInitCountClient);
    ulnEnv* sFirst = newEnv();
    EXPECT_EQ(1, ulnGetInitCount());
    EXPECT_EQ(1, gCMInitCountClient);
    ASSERT_NE(nullptr, mtlDefaultModule());
    EXPECT_EQ(mtlDefaultModule(), ulnGetNlsModuleForUT());
    ulnEnv* sSecond = newEnv();
    EXPECT_EQ(2, ulnGetInitCount());
    EXPECT_EQ(1, gCMInitCountClient) << "the communication layer is started once";
    ulnEnv* sGoesFirst = sFirstGoesFirst ? sFirst : sSecond;
    ulnEnv* sGoesLast = sFirstGoesFirst ? sSecond : sFirst;
    EXPECT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_ENV, sGoesFirst));
    EXPECT_EQ(1, ulnGetInitCount());
    EXPECT_EQ(1, gCMInitCountClient);
    EXPECT_NE(nullptr, mtlDefaultModule());
    EXPECT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_ENV, sGoesLast));
    EXPECT_EQ(0, ulnGetInitCount());
    EXPECT_EQ(0, gCMInitCountClient) << "and stopped once, by the last";
  }
}

// A failed first start is final for the process, even once its cause is
// gone (in a child: the failure is process-wide).
TEST(UlnInit, FailedFirstStartStaysFailed) {
  pid_t sPid = fork();
  ASSERT_GE(sPid, 0);
  if (sPid == 0) {
    // The communication layer refuses to start (after its one-time set-up,
    // which would reset the count).
    if (cmiInitialize(0) != ACI_SUCCESS || cmiFinalize() != ACI_SUCCESS) {
      _exit(9);
    }
    gCMInitCountClient = -1;
    void* sEnv = nullptr;
    if (ulnAllocHandle(SQL_HANDLE_ENV, nullptr, &sEnv) != SQL_ERROR || sEnv != nullptr) {
      _exit(10);
    }
    gCMInitCountClient = 0;  // the cause goes away
    if (ulnAllocHandle(SQL_HANDLE_ENV, nullptr, &sEnv) != SQL_ERROR || ulnInitialize() != -1 ||
        ulnFinalize() != -1 || ulnGetInitCount() != -1) {
      _exit(11);
    }
    _exit(0);
  }
  int sStatus = 0;
  ASSERT_EQ(sPid, waitpid(sPid, &sStatus, 0));
  ASSERT_TRUE(WIFEXITED(sStatus));
  EXPECT_EQ(0, WEXITSTATUS(sStatus));
}

TEST(UlnInit, StopWithoutStartFailsForGood) {
  pid_t sPid = fork();
  ASSERT_GE(sPid, 0);
  if (sPid == 0) {
    _exit(ulnFinalize() == -1 && ulnInitialize() == -1 && ulnDestroy() == 0 ? 0 : 1);
  }
  int sStatus = 0;
  ASSERT_EQ(sPid, waitpid(sPid, &sStatus, 0));
  EXPECT_TRUE(WIFEXITED(sStatus) && WEXITSTATUS(sStatus) == 0);
}

TEST(UlnInit, EveryResponseOperationHasItsCallback) {
  const acp_uint8_t sOrder[ULN_CALLBACK_COUNT] = {0,  1,  13, 17, 18, 20, 24, 26, 22, 71, 28, 29, 31,
                                                  7,  11, 9,  35, 37, 38, 39, 40, 33, 46, 42, 48, 52,
                                                  55, 50, 57, 59, 77, 15, 62, 61, 5,  44, 79};
  for (acp_uint32_t i = 0; i < ULN_CALLBACK_COUNT; i++) {
    EXPECT_EQ(sOrder[i], gUlnCallbackTable[i].mOpID) << i;
  }
  EXPECT_STREQ("ulnCallbackDBConnectExResult", gUlnCallbackTable[36].mName);
  EXPECT_STREQ("ulxCallbackXaGetResult", gUlnCallbackTable[32].mName);
  EXPECT_EQ(0u, ulnCallbackCountNotYetBuilt());
  ulnEnv* sEnv = newEnv();
  for (const ulnCallbackEntry& sEntry : gUlnCallbackTable) {
    EXPECT_EQ(sEntry.mCallback, gCmpCallbackFunctionDBClient[sEntry.mOpID]) << sEntry.mName;
  }
  EXPECT_EQ(ulnCallbackErrorResult, gCmpCallbackFunctionDBClient[CMP_OP_DB_ErrorResult]);
  EXPECT_EQ(ulnCallbackFreeResult, gCmpCallbackFunctionDBClient[CMP_OP_DB_FreeResult]);
  EXPECT_EQ(0, ulnLoadOpenedXaConnections2APRE());
  EXPECT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_ENV, sEnv));
}

// A response whose handling is not built yet fails the call, naming the
// callback, instead of being misread.
TEST_F(Family, PlaceholderCallbackNamesItself) {
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_PREPARE, &mDbc->mObj, ULN_OBJ_TYPE_DBC);
  cmiProtocolContext sPt;
  std::memset(&sPt, 0, sizeof(sPt));
  acp_uint8_t sData[64] = {};
  cmbBlock sBlock = {sizeof(sData), 40, 17, {}, sData};
  sPt.mReadBlock = &sBlock;
  sPt.mProtocol.mOpID = CMP_OP_DB_PrepareResult;
  EXPECT_EQ(ACI_SUCCESS, ulnCallbackNotYetBuilt(&sPt, &sPt.mProtocol, nullptr, &sFnContext));
  EXPECT_EQ(40, sBlock.mCursor);
  EXPECT_EQ(SQL_ERROR, sFnContext.mSqlReturn);
  ulntest::Diag sDiag = diagOf(SQL_HANDLE_DBC, mDbc);
  EXPECT_EQ("HY000", sDiag.mState);
  EXPECT_EQ("Internal Error : Invalid Protocol. (ulnCallbackPrepareResult)", sDiag.mMessage);
  EXPECT_EQ(0x51039, sDiag.mNative);
}

}  // namespace
