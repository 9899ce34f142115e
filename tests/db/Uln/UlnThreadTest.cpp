// Calls from several threads: one connection's calls run one at a time, two
// connections run in parallel, a forced unlock waits for the call it took
// the lock from, the unlocked cancel and the record reader never wait. A
// "parked" call has passed ulnEnter and waits for the test's signal before
// ulnExit; the test knows another call waits for the lock from the lock's
// waiter count, so nothing here sleeps.
#include <atomic>
#include <future>
#include <sched.h>
#include <thread>

#include "UlnTestUtil.h"

namespace {

using ulntest::diagOf;
using ulntest::Family;
using ulntest::setState;
using ulntest::stateOf;

class ParkedCall {
 public:
  // Starts the call in a thread and returns once it is inside (ulnEnter done).
  ParkedCall(ulnObject* aObject, acp_uint32_t aType, acp_uint32_t aFuncId) {
    std::future<void> sInside = mInside.get_future();
    mThread = std::thread([this, aObject, aType, aFuncId, sGo = mGo.get_future()]() mutable {
      ulnInitializeFnContext(&mFnContext, aFuncId, aObject, aType);
      mEntered = ulnEnter(&mFnContext, nullptr);
      mInside.set_value();
      sGo.wait();
      if (mEntered == 0) {
        (void)ulnExit(&mFnContext);
      }
    });
    sInside.wait();
  }
  ~ParkedCall() { leave(); }
  void leave() {
    if (mThread.joinable()) {
      mGo.set_value();
      mThread.join();
    }
  }
  ulnFnContext mFnContext;
  acp_sint32_t mEntered = -1;

 private:
  std::promise<void> mInside;
  std::promise<void> mGo;
  std::thread mThread;
};

// A gated call in its own thread; done() tells whether it has returned.
class CallInThread {
 public:
  CallInThread(ulnObject* aObject, acp_uint32_t aType, acp_uint32_t aFuncId, void* aArgs = nullptr) {
    mThread = std::thread([this, aObject, aType, aFuncId, aArgs] {
      ulnFnContext sFnContext;
      mResult = ulntest::gatedCall(&sFnContext, aObject, aType, aFuncId, aArgs);
      mDone.store(true);
    });
  }
  ~CallInThread() { join(); }
  void join() {
    if (mThread.joinable()) {
      mThread.join();
    }
  }
  bool done() const { return mDone.load(); }
  acp_sint32_t mResult = -2;

 private:
  std::atomic<bool> mDone{false};
  std::thread mThread;
};

void waitForWaiters(ulnLock* aLock, acp_uint32_t aCount) {
  while (ulnLockGetWaiters(aLock) < aCount) {
    sched_yield();
  }
}

class Threads : public Family {
 protected:
  void SetUp() override {
    Family::SetUp();
    connected();
    mFirst = newStmt();
    mSecond = newStmt();
  }
  ulnStmt* mFirst = nullptr;
  ulnStmt* mSecond = nullptr;
};

TEST_F(Threads, StatementsOfOneConnectionRunOneAtATime) {
  ParkedCall sHolder(&mFirst->mObj, ULN_OBJ_TYPE_STMT, ULN_FID_BINDCOL);
  ASSERT_EQ(0, sHolder.mEntered);
  CallInThread sWaiter(&mSecond->mObj, ULN_OBJ_TYPE_STMT, ULN_FID_BINDCOL);
  waitForWaiters(mDbc->mObj.mLock, 1);
  EXPECT_FALSE(sWaiter.done()) << "the second statement's call waits for the first";
  sHolder.leave();
  sWaiter.join();
  EXPECT_EQ(0, sWaiter.mResult);
}

TEST_F(Threads, TwoConnectionsRunInParallel) {
  ulnDbc* sOther = nullptr;
  ASSERT_EQ(SQL_SUCCESS, ulnAllocHandle(SQL_HANDLE_DBC, mEnv, reinterpret_cast<void**>(&sOther)));
  setState(sOther, ULN_S_C4);
  ParkedCall sHolder(&mFirst->mObj, ULN_OBJ_TYPE_STMT, ULN_FID_BINDCOL);
  std::thread sWorker([sOther] {
    for (int i = 0; i < 20; i++) {
      ulnStmt* sStmt = nullptr;
      ASSERT_EQ(SQL_SUCCESS, ulnAllocHandle(SQL_HANDLE_STMT, sOther, reinterpret_cast<void**>(&sStmt)));
      ASSERT_EQ(SQL_ERROR, ulnFreeStmt(sStmt, 8));
      ASSERT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_STMT, sStmt));
    }
  });
  sWorker.join();  // completes while the first connection's call is parked
  sHolder.leave();
  setState(sOther, ULN_S_C2);
  EXPECT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_DBC, sOther));
}

// A forced disconnect, end of transaction or statement free takes the lock
// from a call parked inside a statement, but goes on only once that call has
// left: it must not free the link or the statement under it. A call that
// comes meanwhile waits too, for both.
TEST_F(Threads, ForcedCallsWaitForTheCallTheyTookTheLockFrom) {
  struct Case {
    const char* mName;
    ulnObject* mObject;
    acp_uint32_t mType;
    acp_uint32_t mFuncId;
    void* mArgs;  // the statement free's exit moves its connection
  } sCases[] = {
      {"disconnect", &mDbc->mObj, ULN_OBJ_TYPE_DBC, ULN_FID_DISCONNECT, nullptr},
      {"end of transaction", &mDbc->mObj, ULN_OBJ_TYPE_DBC, ULN_FID_ENDTRAN, nullptr},
      {"statement free", &mSecond->mObj, ULN_OBJ_TYPE_STMT, ULN_FID_FREEHANDLE_STMT, mDbc},
  };
  ulnStmt* sThird = newStmt();
  mDbc->mForceUnlock = 1;
  for (const Case& sCase : sCases) {
    SCOPED_TRACE(sCase.mName);
    ParkedCall sHolder(&mFirst->mObj, ULN_OBJ_TYPE_STMT, ULN_FID_BINDCOL);
    ASSERT_EQ(0, sHolder.mEntered);
    CallInThread sForced(sCase.mObject, sCase.mType, sCase.mFuncId, sCase.mArgs);
    waitForWaiters(mDbc->mObj.mLock, 1);
    EXPECT_FALSE(sForced.done()) << "the forced call waits for the parked one";
    CallInThread sLater(&sThird->mObj, ULN_OBJ_TYPE_STMT, ULN_FID_BINDCOL);
    waitForWaiters(mDbc->mObj.mLock, 2);
    EXPECT_FALSE(sLater.done()) << "a later call waits as well";
    EXPECT_FALSE(sForced.done());
    sHolder.leave();
    sForced.join();
    sLater.join();
    EXPECT_EQ(0, sForced.mResult);
    EXPECT_EQ(0, sLater.mResult);
    EXPECT_EQ(0u, ulnLockGetWaiters(mDbc->mObj.mLock));
    setState(mDbc, ULN_S_C5);
    setState(mSecond, ULN_S_S1);
  }
  mDbc->mForceUnlock = 0;
}

// A call that takes a forced-free lock while the connection is still marked
// busy waits for the busy call to leave.
TEST_F(Threads, ForcedCallWaitsForTheBusyConnectionCall) {
  mDbc->mForceUnlock = 1;
  ParkedCall sHolder(&mDbc->mObj, ULN_OBJ_TYPE_DBC, ULN_FID_GETFUNCTIONS);
  ASSERT_EQ(0, sHolder.mEntered);
  CallInThread sEndTran(&mDbc->mObj, ULN_OBJ_TYPE_DBC, ULN_FID_ENDTRAN);
  waitForWaiters(mDbc->mObj.mLock, 1);
  EXPECT_FALSE(sEndTran.done());
  sHolder.leave();
  sEndTran.join();
  EXPECT_EQ(0, sEndTran.mResult);
  EXPECT_EQ(ULN_FID_NONE, ulnBusyLoad(&mDbc->mObj.mExecFuncID));
  mDbc->mForceUnlock = 0;
}

TEST_F(Threads, CancelWithoutPendingDataTakesNoLock) {
  ParkedCall sHolder(&mFirst->mObj, ULN_OBJ_TYPE_STMT, ULN_FID_BINDCOL);
  CallInThread sCancel(&mSecond->mObj, ULN_OBJ_TYPE_STMT, ULN_FID_CANCEL);
  sCancel.join();  // returns while the connection's lock is held
  EXPECT_EQ(0, sCancel.mResult);
  EXPECT_EQ(ULN_FID_CANCEL, ulnBusyLoad(&mSecond->mObj.mExecFuncID)) << "the unlocked cancel leaves its mark";
  // A statement waiting for data is cancelled under the lock.
  setState(mSecond, ULN_S_S8);
  mSecond->mNeedDataFuncID = ULN_FID_EXECUTE;
  CallInThread sLocked(&mSecond->mObj, ULN_OBJ_TYPE_STMT, ULN_FID_CANCEL);
  waitForWaiters(mDbc->mObj.mLock, 1);
  EXPECT_FALSE(sLocked.done());
  sHolder.leave();
  sLocked.join();
  EXPECT_EQ(ULN_S_S2, stateOf(mSecond));
  EXPECT_EQ(ULN_FID_NONE, ulnBusyLoad(&mSecond->mObj.mExecFuncID));
}

TEST_F(Threads, RecordReaderDoesNotWaitForARunningCall) {
  ParkedCall sHolder(&mFirst->mObj, ULN_OBJ_TYPE_STMT, ULN_FID_BINDCOL);
  // The running call posts a record; a reader in this thread sees it at once.
  std::thread sPoster([&sHolder] { (void)ulnError(&sHolder.mFnContext, ulnErrorCode_InvalidCursorState); });
  sPoster.join();
  ulntest::Diag sDiag = diagOf(SQL_HANDLE_STMT, mFirst);
  EXPECT_EQ(SQL_SUCCESS, sDiag.mRc);
  EXPECT_EQ("24000", sDiag.mState);
  sHolder.leave();
}

}  // namespace
