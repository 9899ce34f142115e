// TCP connection engine: the end of connections. Requested closes (soft with
// a half-close and a grace timer, or hard with a reset), the engine's own
// ends reported before the clean, the clean that releases descriptor,
// buffers, sensors and slot, and the removal of Unix-domain socket files at
// process clean-up.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "BkCTCPPriv.h"
#include "BkTTm.h"
#include "GenErr.h"

using namespace bkctcp;

namespace {
constexpr const char* SRC = "BkCTCPClose";
}

// Returns bkRtn_BADARG only for a null argument. A connection that is not in INIT, CONNECTED or
// LISTEN is only logged, and the call still returns bkRtn_SUCCESS, so callers cannot learn from
// the result that nothing was closed.
BkRtn bkCTCPRequestDisConn(BkCTCPEntity* pEntity, BkCTCPConn* pConn) {
  BKCTCP_START(SRC, "bkCTCPRequestDisConn");
  if (pEntity == nullptr || pConn == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPRequestDisConn : null input(%p,%p)", static_cast<void*>(pEntity),
         static_cast<void*>(pConn));
    return bkRtn_BADARG;
  }
  switch (pConn->mState) {
    case bkCTCPStateINIT:
    case bkCTCPStateCONNECTED:
    case bkCTCPStateLISTEN:
      // The connection's own entity does the close; the argument is only
      // a handle the caller holds.
      if (pConn->mEntity != nullptr)
        pConn->mEntity->mRequestDisConn(pConn);
      else
        pEntity->mRequestDisConn(pConn);
      break;
    default:
      ULOG(L_MIN, APP, SRC, "<%s> : Already disconnected. %s", "bkCTCPRequestDisConn",
           pConn->mPrintInfo());
      break;
  }
  BKCTCP_END(SRC, "bkCTCPRequestDisConn");
  return bkRtn_SUCCESS;
}

// Logs a connection that has no entity but still calls mClean. mClean then returns early because a
// null mEntity marks a connection that is already cleaned.
void BkCTCPEntity::mRequestDisConn(BkCTCPConn* conn) {
  if (conn == nullptr) {
    ULOG(L_CRIT, APP, SRC, "<mRequestDisConn> ERROR: conn is null");
    return;
  }
  if (conn->mEntity == nullptr) {
    ULOG(L_CRIT, APP, SRC, "<mRequestDisConn> ERROR: conn(%x) fd(%d) entity is null",
         static_cast<unsigned>(reinterpret_cast<uintptr_t>(conn)), conn->mFd);
  }
  conn->mClean();
}

// Stores the end state first, so the handler and mClean both see it. mClean then picks the soft or
// hard path from that state.
void bkCTCPMakeAbort(BkCTCPEntity* entity, BkCTCPConn* conn, BkCTCPState state) {
  if (conn == nullptr) return;
  conn->mState = state;
  // The handler stays silent for a non-Unix connection that is in its soft-close grace time, which
  // means its close was already requested. Unix-domain connections always notify.
  bool quiet = conn->mConnType != bkCTCPConnTypeUnTCP && conn->mIsSoftClose == uTrue &&
               conn->mSoftTmID != 0;
  if (!quiet && entity != nullptr && entity->mHandleEvent != nullptr)
    entity->mHandleEvent(entity, conn, state);
  conn->mClean();
}

// A null mEntity means the slot was already released. Unix-domain connections always close hard. A
// soft close needs the connection and its entity both set for soft close, a non-server choice and
// the CONNECTED state. Anything else closes hard.
void BkCTCPConn::mClean() {
  if (mEntity == nullptr) {
    ULOG(L_CRIT, APP, SRC, "<BkCTCPConn::mClean> Already cleaned conn");
    return;
  }
  if (mConnType == bkCTCPConnTypeUnTCP) {
    mCleanHard();
    return;
  }
  if (mIsSoftClose == uTrue && mEntity->mIsSoftClose == uTrue && mChoice != bkCTCPChoiceServer &&
      mState == bkCTCPStateCONNECTED) {
    mCleanSoft();
    return;
  }
  mCleanHard();
}

// Cancels any pending grace timer before releasing the slot, so the timer cannot later end
// whatever connection reuses this slot.
void BkCTCPConn::mCleanHard() {
  if (mSoftTmID != 0) {
    ULOG(L_MIN, APP, SRC, "<BkCTCPConn::mCleanHard> TIMER MUST BE CANCELDED!!!");
    BkRtn r = bkMTmCancel(mWorld, mSoftTmID);
    if (r != bkRtn_SUCCESS)
      ULOG(L_CRIT, APP, SRC, "<BkCTCPConn::mCleanHard> bkPTmCancel(%d) Fail.err(%s:%u)",
           static_cast<int>(mSoftTmID), bkUtilRtn2Str(r), static_cast<unsigned>(r));
    else
      ULOG(L_DEB0, LIBBK, SRC, "<BkCTCPConn::mCleanHard> bkPTmCancel(%d) OK",
           static_cast<int>(mSoftTmID));
    mSoftTmID = 0;
  }
  if (mFd >= 0) bkCTCPMakeClose(mFd);
  mCleanData();
}

// SO_LINGER on with a zero timeout makes close() drop unsent data and reset the peer instead of
// ending with a normal FIN. The setsockopt result is ignored, so close still runs if the option
// fails.
void bkCTCPMakeClose(int fd) {
  ULOG(L_DEB0, LIBBK, SRC, "bkCTCPMakeClose(%d)", fd);
  if (fd < 0) return;
  linger lg;
  lg.l_onoff = 1;
  lg.l_linger = 0;
  (void)setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof(lg));
  close(fd);
}

// A close that arrives during the grace time ends at once. With no descriptor, only the data is
// released. Otherwise the write side is half-closed and a one-shot timer finishes the hard clean
// later.
void BkCTCPConn::mCleanSoft() {
  if (mSoftTmID != 0) {
    // A second close while the first is still in its grace time: finish now.
    BkRtn r = bkMTmCancel(mWorld, mSoftTmID);
    if (r != bkRtn_SUCCESS)
      ULOG(L_CRIT, APP, SRC, "<BkCTCPConn::mCleanSoft> bkPTmCancel(%d) Fail.err(%s:%u)",
           static_cast<int>(mSoftTmID), bkUtilRtn2Str(r), static_cast<unsigned>(r));
    else
      ULOG(L_DEB0, LIBBK, SRC, "<BkCTCPConn::mCleanSoft> bkPTmCancel(%d) OK",
           static_cast<int>(mSoftTmID));
    mSoftTmID = 0;
    if (mFd >= 0) bkCTCPMakeClose(mFd);
    mCleanData();
    return;
  }
  if (mFd < 0) {
    mCleanData();
    return;
  }
  // SHUT_WR sends FIN but leaves reading open during the grace time. If it fails, the code falls
  // back to a hard clean.
  if (shutdown(mFd, SHUT_WR) != 0) {
    ULOG(L_CRIT, APP, SRC, "<bkCTCPMakeSoftClose> shutdown(%d,1) Fail. err(%s) --> cleanHard()",
         mFd, strerror(errno));
    mCleanHard();
    return;
  }
  xui32 intv = mEntity != nullptr ? mEntity->mSoftIntv : BK_CTCP_SOFT_INTV;
  // The timer fires once (mRepeatNum 1) after intv milliseconds at 10 ms resolution, and the
  // callback finds this connection through mUserPtr. For example, intv 3000 fires once about three
  // seconds later.
  BkTTmInfo info;
  memset(&info, 0, sizeof(info));
  info.mTimeMsec = intv;
  info.mRepeatNum = 1;
  info.mUserPtr = this;
  info.mArg = nullptr;
  info.mArgSize = 0;
  info.mTTmHandle = bkPTmConnCleanSoftFn;
  info.mRes = TTM_10Msec;
  info.mChunkSize = 0;
  xui32 id = 0;
  BkRtn r = bkMTmSet(mWorld, info, &id);
  // An id of 0 counts as failure because mSoftTmID uses 0 to mean no pending timer.
  if (r != bkRtn_SUCCESS || id == 0) {
    ULOG(L_CRIT, APP, SRC, "<BkCTCPConn::mCleanSoft> bkPTmSet(%d,1) Fail err[%s,%u}",
         static_cast<int>(intv), bkUtilRtn2Str(r), static_cast<unsigned>(r));
    mCleanHard();
    return;
  }
  // The connection keeps its slot, sensors and descriptor until the timer fires or a second close
  // arrives.
  mSoftTmID = id;
  ULOG(L_DEB0, LIBBK, SRC, "<BkCTCPConn::mCleanSoft> bkPTmSet(%d,1) OK", static_cast<int>(intv));
}

// Returns uTrue on every path.
Boolean bkPTmConnCleanSoftFn(BkTTm* ptm) {
  if (ptm == nullptr) return uTrue;
  BkCTCPConn* conn = static_cast<BkCTCPConn*>(ptm->mUserPtr);
  if (conn == nullptr) return uTrue;
  ULOG(L_DEB0, LIBBK, SRC, "<bkPTmConnCleanSoftFn> conn->mSoftTmID(%d) mFd(%d)",
       static_cast<int>(conn->mSoftTmID), conn->mFd);
  // Only the timer the connection still waits for may end it: a slot whose
  // soft close ended otherwise may hold another connection by now.
  if (conn->mSoftTmID == 0 || conn->mSoftTmID != ptm->mTmID) return uTrue;
  conn->mCleanHard();
  return uTrue;
}

// Releases everything except the socket: mFd is only set to -1 and never closed, so callers close
// first when they should. The grace timer is not cancelled here either; mSoftTmID is only zeroed.
void BkCTCPConn::mCleanData() {
  mFd = -1;
  if (mMsg != nullptr) mMsg->mInitMsg();
  mMsg = nullptr;
  if (mEntity != nullptr) {
    BkWorld* w = mEntity->mWorld;
    if (mSensorRdFd != nullptr) bkWorldUnregister(w, mSensorRdFd);
    mSensorRdFd = nullptr;
    if (mSensorWrFd != nullptr) bkWorldUnregister(w, mSensorWrFd);
    mSensorWrFd = nullptr;
    if (mSensorTimer != nullptr) bkWorldUnregister(w, mSensorTimer);
    mSensorTimer = nullptr;
    ULOG(L_DEB0, LIBBK, SRC, "mEntity->mConnArray->mReset(%d), conn(0x%x)",
         static_cast<int>(mArrId), static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)));
    // The slot is freed by mArrId, so the connection object may be reused right after this call.
    if (mEntity->mConnArray != nullptr) (void)mEntity->mConnArray->mReset(mArrId);
  }
  // A null mEntity is the marker that mClean checks to reject a second clean.
  mEntity = nullptr;
  mSoftTmID = 0;
}

// Only removes the socket file bound at the local Unix path. The descriptor, slot and sensor of a
// found connection are left as they are.
void bkCTCPHandleCleanRdFd(BkWorld* pWorld, BkSensorRdFd* sensor) {
  if (sensor == nullptr) {
    ULOG(L_CRIT, APP, SRC, "Invalid NULL for bkCTCPHandleCleanRdFd()");
    return;
  }
  void* user = nullptr;
  bkSensorRdFdGetUserPtr(sensor, &user);
  BkCTCPConn* conn = static_cast<BkCTCPConn*>(user);
  if (conn == nullptr) {
    ULOG(L_CRIT, APP, SRC, "Invalid NULL conn for bkCTCPHandleCleanRdFd()");
    if (pWorld != nullptr) bkWorldUnregister(pWorld, sensor);
    return;
  }
  // Needs AF_UNIX and a non-empty path, so TCP connections and unbound Unix sockets never unlink
  // anything.
  if (conn->mLocAddr.mUnAddr.sun_family == AF_UNIX && conn->mLocAddr.mUnAddr.sun_path[0] != '\0')
    (void)unlink(conn->mLocAddr.mUnAddr.sun_path);
}
