// Readiness of the entity: counting handshakes and losses, the own block
// state and init completion.
//
// Block state of an application entity, moved by its relay connections
// (a loss of the IPC system manager link sets NULL, and NULL stays):
//
//   state before      | offset | state after
//   ------------------+--------+-------------------------------------------
//   ACTIVE            |   -1   | SUSP
//   PARTIAL           |   -1   | INIT when mRdmConnOkNum is 0, else PARTIAL
//   INIT, PARTIAL     |   +1   | ACTIVE when mRdmConnOkNum >= max, else PARTIAL
//   SUSP              |   +1   | ACTIVE when mRdmConnOkNum >= max, else SUSP
//   any other         |  any   | unchanged
//
// Completion (application): (1) mRdmConnOkNum >= mRdmConnMaxNum, (2) direct
// links >= their required number, (3) every channel registered, (4) mSmConn
// exists, (5) mSmConn CONNECTED. Relay confirmations count into
// mRdmConnOkNum too, so one relay loss does not by itself break (1).
#include "IpcEntity.h"
#include "IpcUtil.h"

namespace {
constexpr const char* SRC = "IpcReady";
}  // namespace

namespace {

// Adds offset to a u16 counter, never below 0 nor past 65535.
void addCount(xui16* count, int offset) {
  int v = static_cast<int>(*count) + offset;
  if (v < 0) v = 0;
  if (v > 0xFFFF) v = 0xFFFF;
  *count = static_cast<xui16>(v);
}

}  // namespace

void IpcEntity::mSetEntityState(IpcConn* conn, int offset) {
  if (conn == nullptr) return;
  IpcBlkState before = mMyBState;
  IpcBlkState after = before;
  xui32 with = conn->mPrimitive.mWith;
  if (with == IpcConnWith_IPCSM) {
    if (offset <= 0) {
      after = IpcBlkState_NULL;
    } else if (mChoice == IpcEntityChoice_IPCRDM) {
      after = IpcBlkState_ACTIVE;
    }
  } else if (with == IpcConnWith_IPCRDM && mChoice != IpcEntityChoice_IPCRDM) {
    bool full = mRdmConnOkNum >= mRdmConnMaxNum;
    if (offset < 0) {
      if (before == IpcBlkState_ACTIVE) after = IpcBlkState_SUSP;
      else if (before == IpcBlkState_PARTIAL && mRdmConnOkNum == 0) after = IpcBlkState_INIT;
    } else if (offset > 0) {
      if (before == IpcBlkState_INIT || before == IpcBlkState_PARTIAL) after = full ? IpcBlkState_ACTIVE : IpcBlkState_PARTIAL;
      else if (before == IpcBlkState_SUSP && full) after = IpcBlkState_ACTIVE;
    }
  } else {
    return;
  }
  mMyBState = after;
  ULOG(L_DEB0, LIBIPCA, SRC, "<IpcEntity::mSetEntityState> ==> ost(%s) -> nst(%s) : conn(%s), offset(%d)",
       ipcUtilBlkState2Str(before), ipcUtilBlkState2Str(after), conn->mPrintInfo(), offset);
}

Boolean IpcEntity::mIsAllConnOK() {
  switch (mChoice) {
    case IpcEntityChoice_App:
      if (mRdmConnOkNum < mRdmConnMaxNum) return uFalse;
      ULOG(L_DEB3, LIBIPCA, SRC, "<IpcEntity::mIsAllConnOK> mRdmConnOkNum(%d) / mRdmConnMaxNum(%d) OK 1/5", mRdmConnOkNum,
           mRdmConnMaxNum);
      if (mAppDConnOkNum < mAppDConnMaxNum) return uFalse;
      ULOG(L_DEB3, LIBIPCA, SRC, "<IpcEntity::mIsAllConnOK> mAppDConnOkNum(%d) / mAppDConnMaxNum(%d) OK 2/5",
           mAppDConnOkNum, mAppDConnMaxNum);
      for (xui32 c = 0; c < mRdmConnMaxNum && c < IPC_SHM_MAX_RDM; ++c)
        if (mRegRdmInfoOK[c] != uTrue) return uFalse;
      ULOG(L_DEB3, LIBIPCA, SRC, "<IpcEntity::mIsAllConnOK> mRegRdmInfoOK 3/5");
      if (mSmConn == nullptr) return uFalse;
      ULOG(L_DEB3, LIBIPCA, SRC, "<IpcEntity::mIsAllConnOK> mSmConn OK 4/5");
      if (mSmConn->mIsConnected() != uTrue) return uFalse;
      ULOG(L_DEB3, LIBIPCA, SRC, "<IpcEntity::mIsAllConnOK> mSmConn state is CONN OK 5/5");
      return uTrue;
    case IpcEntityChoice_IPCRDM:
      return mSmConn != nullptr && mSmConn->mIsConnected() == uTrue ? uTrue : uFalse;
    case IpcEntityChoice_IPCSM:
      if (mRdmConnOkNum >= mRdmConnMaxNum) {
        ULOG(L_DEB3, LIBIPCA, SRC, "<IpcEntity::mIsAllConnOK> mRdmConnOkNum(%d) < mRdmConnMaxNum(%d) OK", mRdmConnOkNum,
             mRdmConnMaxNum);
        return uTrue;
      }
      ULOG(L_INFO, LIBIPCA, SRC, "<IpcEntity::mIsAllConnOK> (%d)/(%d)", mRdmConnOkNum, mRdmConnMaxNum);
      return uFalse;
    default:
      ULOG(L_CRIT, LIBIPCA, SRC, "<IpcEntity::mIsAllConnOK> invalid choice=%d", static_cast<int>(mChoice));
      return uTrue;
  }
}

void IpcEntity::mEvalComplete(const char* who) {
  if (mIsAllConnOK() != uTrue) {
    mIsComplete = uFalse;
    return;
  }
  if (mIsComplete == uTrue) return;
  mIsComplete = uTrue;
  if (mNotifyInitCompleteFn != nullptr) {
    ULOG(L_DEB3, LIBIPCA, SRC, "<%s> Call mNotifyInitCompleteFn", who);
    mNotifyInitCompleteFn(this);
  }
}

void IpcEntity::mCheckEntityState(IpcConn* conn, int offset) {
  if (conn == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mCheckEntityState> Invalid NULL Input");
    return;
  }
  xui32 with = conn->mPrimitive.mWith;
  // A loss counts only against a record whose handshake was counted, so a
  // link lost before its handshake cannot wrap the counters.
  bool counts = offset > 0 || conn->mReadyCounted == uTrue;
  if (with == IpcConnWith_IPCRDM || with == IpcConnWith_App) {
    if (counts) addCount(with == IpcConnWith_IPCRDM ? &mRdmConnOkNum : &mAppDConnOkNum, offset);
  } else if (with != IpcConnWith_IPCSM && with != IpcConnWith_NotDetermined) {
    ULOG(L_CRIT, LIBIPCA, SRC, "<IpcEntity::mCheckEntityState> invalid with=%d", static_cast<int>(with));
  }
  if (offset > 0) conn->mReadyCounted = uTrue;
  else if (offset < 0) conn->mReadyCounted = uFalse;
  if (counts || with == IpcConnWith_IPCSM) mSetEntityState(conn, offset);
  mEvalComplete("IpcEntity::mCheckEntityState");
}

namespace {

void switchIfNotServer(IpcConn* conn) {
  if (conn != nullptr && conn->mPrimitive.mClass != IpcConnClass_Server) conn->mSwitchStat();
}

void switchSet(IpcConnPtrArray* set) {
  if (set == nullptr) return;
  for (xui32 i = 0; i < set->mMaxEleNum; ++i)
    if (set->mArray[i]->mIsUsed == uTrue) switchIfNotServer(set->mArray[i]->mObj);
}

}  // namespace

Boolean IpcEntity::mStatisticsReportCb(BkTTm* /*tm*/) {
  ULOG(L_DEB0, LIBIPCA, SRC, "mStaticsReportCb:");
  ULOG(L_INFO, LIBIPCA, SRC, "mStaticsReportCb: mSmConn");
  switchIfNotServer(mSmConn);
  ULOG(L_INFO, LIBIPCA, SRC, "mStaticsReportCb: mLoopConn");
  switchIfNotServer(mLoopConn);
  ULOG(L_INFO, LIBIPCA, SRC, "mStaticsReportCb: mRdmConnArray");
  switchSet(mRdmConnArray);
  ULOG(L_INFO, LIBIPCA, SRC, "mStaticsReportCb: mAppConnArray");
  switchSet(mAppConnArray);
  return uTrue;
}
