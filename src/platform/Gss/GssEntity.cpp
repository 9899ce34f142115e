// Replication client: construction, the link to GSSB and its events, and
// the commit and reconnection timers.
//
// Link states (mGSSBState, the last BkCTCPState recorded):
//
//   state            entered by                     changes           commit timer   retry timer
//   ---------------  -----------------------------  ----------------  -------------  ---------------
//   INIT             constructor, mConnWithGSSB     queued            not running    not running
//   CONNECTED        handleEvent (engine)           queued, flushed   100 ms, repeat not running
//   CLOSE, ABORT,    handleEvent (engine)           emptied at entry, cancelled      1000 ms one-shot
//   CANCEL, FDMAX,                                  then queued
//   RSVD, BADDATA
//   LISTEN           handleEvent (engine)           queued            unchanged      unchanged
//   (OVERFLOW is recorded only on a link that is not CONNECTED: on a
//   connected link it reports one refused message, and the link goes on)
//
// Transitions:
//   INIT --CONNECTED event--> CONNECTED: handleEvent sends the table list
//     (mSendShmInfo) and starts the commit timer; a failed list send calls
//     mConnWithGSSB at once (back to INIT, no retry timer).
//   any --closing event--> closed: handleEvent empties the queue
//     (mCleanSyncJob), cancels the commit timer (mCancelCommitTm) and starts
//     the retry timer (mReTry); a failure of either of the first two is
//     logged and the retry is started all the same.
//   closed --retry timer--> INIT: retryTTmHandle calls mConnWithGSSB; a
//     refused request starts the retry timer again.
#include "GssEntity.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "BkUtil.h"
#include "GenUtil.h"
#include "GssApp.h"
#include "Scfg.h"

namespace {

constexpr const char* SRC = "GssEntity";

const char* stateText(BkCTCPState state) {
  static BkCTCPText text;
  return bkCTCPState2Str(state, &text);
}

void handleRead(BkCTCPEntity* entity, BkCTCPConn* conn, char* buff, unsigned int len) {
  (void)entity;
  if (conn == nullptr || buff == nullptr || len == 0) return;
  ULOG(L_DEB0, LIBGS, SRC, "<%s> : Conn(%s) RECV MSG %s", "handleRead", bkCTCPConnPrintInfo(conn, nullptr, 0),
       genUtilGetHexDump(buff, len, uTrue));
}

void handleEvent(BkCTCPEntity* entity, BkCTCPConn* conn, BkCTCPState state) {
  (void)entity;
  static const char* kLine = "###################################################";
  ULOG(L_MIN, LIBGS, SRC, "<%s> %s", "handleEvent", kLine);
  ULOG(L_MIN, LIBGS, SRC, "<%s> : Conn[%s] EVENT[%s]", "handleEvent", bkCTCPConnPrintInfo(conn, nullptr, 0),
       stateText(state));
  ULOG(L_MIN, LIBGS, SRC, "<%s> %s", "handleEvent", kLine);
  void* user = nullptr;
  if (bkCTCPConnGetUserPtr(conn, &user) != bkRtn_SUCCESS || user == nullptr) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : getConnUserPtr fail. %s pGssEntity(%p)", "handleEvent",
         bkCTCPConnPrintInfo(conn, nullptr, 0), user);
    return;
  }
  GssEntity* e = static_cast<GssEntity*>(user);
  // OVERFLOW reports one message the outgoing queue refused; the link stays
  // up and the engine reports nothing when the queue drains again, so a
  // connected link stays CONNECTED and the next commit tries again.
  if (!(state == bkCTCPStateOVERFLOW && e->mGSSBState == bkCTCPStateCONNECTED)) e->mGSSBState = state;
  switch (state) {
    case bkCTCPStateCONNECTED:
      if (e->mSendShmInfo())
        e->mStartCommitTimer(0);
      else
        e->mConnWithGSSB();
      return;
    case bkCTCPStateINIT:
    case bkCTCPStateLISTEN:
    case bkCTCPStateOVERFLOW: return;
    default: break;
  }
  // A closing state. Replication must come back whatever else fails here,
  // so the failures are logged and the retry is started all the same.
  if (!e->mCleanSyncJob()) ULOG(L_MIN, LIBGS, SRC, "<%s> : pGssEntity->mCleanSyncJob() fail", "handleEvent");
  if (!e->mCancelCommitTm()) ULOG(L_MIN, LIBGS, SRC, "<%s> : pGssEntity->mCancelCommitTm() fail", "handleEvent");
  e->mReTry();
}

Boolean commitHandle(BkTTm* tm) {
  GssEntity* e = tm != nullptr ? static_cast<GssEntity*>(tm->mUserPtr) : nullptr;
  if (e == nullptr) return uTrue;
  if (e->mCanSend())
    e->mCommit();
  else
    ULOG(L_DEB0, LIBGS, SRC, "<%s> : Cannot send..", "commitHandle");
  // The timer keeps running every period until it is cancelled.
  return uTrue;
}

Boolean retryTTmHandle(BkTTm* tm) {
  if (tm == nullptr) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : %s is null", "retryTTmHandle", "pTTm");
    return uFalse;
  }
  GssEntity* e = static_cast<GssEntity*>(tm->mUserPtr);
  if (e == nullptr) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : %s is null", "retryTTmHandle", "pEntity");
    return uFalse;
  }
  e->mReTryTmId = 0;  // one shot: this run ends it
  if (!e->mConnWithGSSB()) e->mReTry();
  return uTrue;
}

}  // namespace

GssEntity* g_GssEntity = nullptr;

GssEntity::GssEntity(BkWorld* world)
    : mWorld(world),
      mCTCPEntity(nullptr),
      mConn2GSSB(nullptr),
      mReTryTmId(0),
      mGSSBState(bkCTCPStateINIT),
      mInfoUId(nullptr),
      mMsg(nullptr),
      mCommitTmId(0),
      mSyncJob(nullptr),
      mSyncJobCnt(0),
      mMaxSyncJob(0),
      mIsValid(uFalse),
      mLastGenShmChgInfo() {
  BkCTCPInitOpt opt;
  bkCTCPInitOptSetDefault(&opt);
  opt.mHandleHead = gssMsgHeadHandle;
  opt.mHeadLen = GSS_MSG_HEAD_LEN;
  opt.mQueueLen = GSS_QUEUE_SIZE;
  opt.mPoolGrowNum = GSS_QUEUE_SIZE;
  BkRtn r = bkCTCPInit(world, bkCTCPEntityHead, handleRead, handleEvent, this, &opt, &mCTCPEntity);
  if (r != bkRtn_SUCCESS) {
    mCTCPEntity = nullptr;
    ULOG(L_MIN, LIBGS, SRC, "<%s> : bkCTCPInit() fail. err(%u:%s)", "GssEntity", static_cast<unsigned>(r),
         bkUtilRtn2Str(r));
    return;
  }
  mInfoUId = new (std::nothrow) GssShmInfoUId(0, GSS_TBL_LIST_INIT, nullptr, GSS_TBL_LIST_INIT);
  if (mInfoUId == nullptr || mInfoUId->mIsValid != uTrue) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : new GssShmInfoUId() fail. err(%s)", "GssEntity", errorData.string);
    return;
  }
  mMsg = new (std::nothrow) GssMsg();  // zeroed
  if (mMsg == nullptr) return;
  mSyncJob = new (std::nothrow)
      GenPool(GSS_QUEUE_SIZE, 0, GSS_QUEUE_SIZE, 0, 0, 0, nullptr, 0, nullptr, 0);
  if (mSyncJob == nullptr || mSyncJob->mIsValid != uTrue) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : SyncJob= new GenPool(%u) fail. err(%s)", "GssEntity", GSS_QUEUE_SIZE,
         errorData.string);
    return;
  }
  for (BkTTmResolution res : {TTM_100Msec, TTM_10Msec}) {
    r = bkTTmInit(world, res);
    if (r != bkRtn_SUCCESS) {
      ULOG(L_MIN, LIBGS, SRC, "<%s> : bkTTmInit(%d) fail. err(%u:%s)", "GssEntity", static_cast<int>(res),
           static_cast<unsigned>(r), bkUtilRtn2Str(r));
      return;
    }
  }
  mMaxSyncJob = GSS_MAX_SYNC_JOB;
  if (scfgOpen() != scfgRtnSucc) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : scfgOpen fail ", "GssEntity");
    return;
  }
  mIsValid = uTrue;
  ULOG(L_MIN, LIBGS, SRC, "<%s> : new GssEntit() OK", "GssEntity");
}

GssEntity::~GssEntity() {
  if (mCTCPEntity != nullptr) {
    if (mConn2GSSB != nullptr) bkCTCPRequestDisConn(mCTCPEntity, mConn2GSSB);
    bkCTCPDestroy(mCTCPEntity);
  }
  mCancelCommitTm();
  if (mReTryTmId != 0) bkTTmCancel(mReTryTmId);
  delete mInfoUId;
  delete mSyncJob;
  delete mMsg;
  mWorld = nullptr;
  mCTCPEntity = nullptr;
  mConn2GSSB = nullptr;
  mReTryTmId = 0;
  mInfoUId = nullptr;
  mMsg = nullptr;
  mSyncJob = nullptr;
  mSyncJobCnt = 0;
  mMaxSyncJob = 0;
  mIsValid = uFalse;
  memset(&mLastGenShmChgInfo, 0, sizeof(mLastGenShmChgInfo));
}

Boolean GssEntity::mCanSend() const {
  return mConn2GSSB != nullptr && mGSSBState == bkCTCPStateCONNECTED ? uTrue : uFalse;
}

Boolean GssEntity::mConnWithGSSB() {
  if (mConn2GSSB != nullptr) {
    bkCTCPRequestDisConn(mCTCPEntity, mConn2GSSB);
    ULOG(L_MIN, LIBGS, SRC, "<%s> : already connection to GSSB. DisConnect", "mConnWithGSSB");
    mConn2GSSB = nullptr;
  }
  xui16 port = 0;
  if (!gssUtilGetPort(&port)) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : GetPort fail", "mConnWithGSSB");
    return uFalse;
  }
  char host[64];
  BkIPvMode mode = bkIPvModeAll;
  if (!gssUtilGetIP(host, sizeof(host), &mode)) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : GetIP fail", "mConnWithGSSB");
    return uFalse;
  }
  ULOG(L_DEB0, LIBGS, SRC, "<%s> : RequestConnection(%s:%u)", "mConnWithGSSB", host, port);
  mGSSBState = bkCTCPStateINIT;
  // All-zero options: priority 0, no retry limit, the engine's retry times.
  BkCTCPReqConnOpt opt;
  memset(&opt, 0, sizeof(opt));
  BkCTCPConn* conn = nullptr;
  BkRtn r = bkCTCPRequestConnection(mCTCPEntity, mode, host, port, nullptr, 0, this, &opt, &conn);
  if (r != bkRtn_SUCCESS || conn == nullptr) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : RequestConnection(%s:%u) fail. err(%u:%s)", "mConnWithGSSB", host, port,
         static_cast<unsigned>(r), bkUtilRtn2Str(r));
    return uFalse;
  }
  mConn2GSSB = conn;
  return uTrue;
}

// ---------------------------------------------------------------------------
// Timers.

Boolean GssEntity::mStartCommitTimer(xui32 periodMs) {
  if (mCommitTmId != 0) {
    if (bkTTmCancel(mCommitTmId) != bkRtn_SUCCESS)
      ULOG(L_MIN, LIBGS, SRC, "<%s> : CommitTimer(%u) cancel fail", "mStartCommitTimer", mCommitTmId);
    else
      ULOG(L_MIN, LIBGS, SRC, "<%s> : CommitTimer(%u) is canceled", "mStartCommitTimer", mCommitTmId);
    mCommitTmId = 0;
  }
  if (periodMs == 0) gssUtilGetCommitIntv(&periodMs);
  xui32 id = 0;
  if (bkTTmSet(periodMs, 0, commitHandle, this, &id, nullptr, 0, TTM_10Msec, 0) != bkRtn_SUCCESS) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : CommitTimer set fail. intv(%u msec)", "mStartCommitTimer", periodMs);
    return uFalse;
  }
  mCommitTmId = id;
  ULOG(L_MIN, LIBGS, SRC, "<%s> : CommitTimer(%u) Set OK. intv(%u msec)", "mStartCommitTimer", id, periodMs);
  return uTrue;
}

Boolean GssEntity::mChgCommitTimerIntv(BkTTmMsec64 periodMs) {
  if (periodMs < 1 || periodMs > 0xFFFFFFFFll) {
    ULOG(L_MIN, LIBGS, SRC, "%s >> Invalid parameter (%u)", "mChgCommitTimerIntv", static_cast<unsigned>(periodMs));
    return uFalse;
  }
  return mStartCommitTimer(static_cast<xui32>(periodMs));
}

Boolean GssEntity::mCancelCommitTm() {
  if (mCommitTmId == 0) return uTrue;
  Boolean ok = uTrue;
  if (bkTTmCancel(mCommitTmId) == bkRtn_SUCCESS) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : mCommitTmId(%u) Cancel OK", "mCancelCommitTm", mCommitTmId);
  } else {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : mCommitTmId(%u) Cancel Fail", "mCancelCommitTm", mCommitTmId);
    ok = uFalse;
  }
  mCommitTmId = 0;
  return ok;
}

Boolean GssEntity::mReTry() {
  if (mReTryTmId != 0) {
    if (bkTTmCancel(mReTryTmId) != bkRtn_SUCCESS)
      ULOG(L_MIN, LIBGS, SRC, "<%s> : ReTryTmId(%u) Cancel Fail", "mReTry", mReTryTmId);
    else
      ULOG(L_INFO, LIBGS, SRC, "<%s> : ReTryTmId(%u) Cancel OK", "mReTry", mReTryTmId);
    mReTryTmId = 0;
  }
  xui32 period = 0;
  gssUtilGetReTryIntv(&period);
  xui32 id = 0;
  BkRtn r = bkTTmSet(period, 1, retryTTmHandle, this, &id, nullptr, 0, TTM_100Msec, 0);
  if (r != bkRtn_SUCCESS) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : ReTry timer set fail. intv(%u msec). err(%u:%s)", "mReTry", period,
         static_cast<unsigned>(r), bkUtilRtn2Str(r));
    return uFalse;
  }
  mReTryTmId = id;
  return uTrue;
}
