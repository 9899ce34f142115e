// Opening and closing the client, handler registration, event requests to
// the monitor and the receipt of its events.
#include <cstring>
#include <new>

#include "Dbm.h"
#include "DbmLog.h"
#include "Ipc.h"

// The process's one client. Every routine in this file reads or replaces it; build creates it and
// dbmClose deletes it and sets it back to null.
DbmEntity* g_DbmEntity = nullptr;
// Read by logLine: when uTrue, each log line ends with the calling thread's id.
Boolean g_DbmThrIdPrn = uFalse;
// Routes DB_rsDbmOp, by its name and id, to dbmRecvIpcMsg with no user pointer. The second row
// holds only nulls and 0.
IpcMsgHandler gDbmIpcMsg[2] = {{"DB_rsDbmOp", DB_rsDbmOp, dbmRecvIpcMsg, nullptr}, {nullptr, 0, nullptr, nullptr}};

namespace {

// Source name given to every log line written from this file.
const char kSrc[] = "DbmOpen";

// The process's own IPC id from its physical address.
IpcID idOf(IpcPhysicalID ph) {
  IpcID id;
  // Keeps the low 24 bits of the physical id. For example, 0x12ABCDEF gives 0x00ABCDEF.
  id.ipcid_i = ph.value & 0x00FFFFFFu;
  return id;
}

// Outcome of build: ok is a new entity with its IPC side up; existed means a client was already
// open; invalid means allocation or the constructor failed; ipcFailed means mInitIpc did not
// return uTrue.
enum class Built { ok, existed, invalid, ipcFailed };

// The steps both forms share: refresh an existing client, or build one and
// set up its IPC side. The caller writes the lines of its own form.
Built build(BkWorld* world, IpcEntity* ipc, const char* blkName, xInstID instId, IpcID ipcId, Boolean reqDbrmConn) {
  // A second open keeps the existing entity, its block name, instance id and timer id. It only
  // takes the new world, IPC entity, id and connection flag.
  if (g_DbmEntity != nullptr) {
    g_DbmEntity->mMyIpcId = ipcId;
    g_DbmEntity->mReqDbrmConn = reqDbrmConn;
    g_DbmEntity->mWorld = world;
    g_DbmEntity->mIpcEntity = ipc;
    return Built::existed;
  }
  // nothrow new yields null when allocation fails. The next check treats that like an entity whose
  // constructor left mIsValid other than uTrue.
  g_DbmEntity = new (std::nothrow) DbmEntity(world, ipc, blkName, instId, ipcId, reqDbrmConn);
  if (g_DbmEntity == nullptr || g_DbmEntity->mIsValid != uTrue) {
    // Deleting a null pointer does nothing, so both failures share this cleanup and leave
    // g_DbmEntity null for the next open.
    delete g_DbmEntity;
    g_DbmEntity = nullptr;
    return Built::invalid;
  }
  // When mInitIpc fails, g_DbmEntity keeps the new entity, so a later dbmOpen takes the existed
  // path.
  if (g_DbmEntity->mIpcEntity != nullptr && g_DbmEntity->mInitIpc() != uTrue) return Built::ipcFailed;
  return Built::ok;
}

// The outcomes both forms report alike: a client that existed, an IPC side
// that failed.
DbmRtn shared(Built b) {
  // Only existed and ipcFailed reach here; existed counts as success and any other value as an
  // error. The lines are written as dbmOpen, the routine the caller called.
  if (b == Built::existed) {
    DBM_LOG_AS(kSrc, "dbmOpen", L_MIN, "already opened, just return");
    return dbmRtn_SUCCESS;
  }
  DBM_LOG_AS(kSrc, "dbmOpen", L_MIN, "mInitIpc failed");
  return dbmRtn_ERROR;
}

}  // namespace

DbmRtn dbmOpen(BkWorld* bkWorld, IpcEntity* ipcEntity, char* blkName, xInstID instId, IpcID ipcId,
               Boolean reqDbrmConn) {
  DBM_LOG(kSrc, L_DEB1, "###BEGIN###");
  // All three pointers are required. instId, ipcId and reqDbrmConn are passed on unchecked.
  if (bkWorld == nullptr || ipcEntity == nullptr || blkName == nullptr) {
    DBM_LOG(kSrc, L_MIN, "failed by invalid input: bkWorld(%p) ipcEntity(%p) blkname(%p)",
            static_cast<void*>(bkWorld), static_cast<void*>(ipcEntity), static_cast<void*>(blkName));
    return dbmRtn_BADARG;
  }
  const Built built = build(bkWorld, ipcEntity, blkName, instId, ipcId, reqDbrmConn);
  if (built == Built::invalid) {
    DBM_LOG(kSrc, L_MIN, "new DbmEntity failed: bkWorld(%p) blkName(%s) instId(%d) ipcId(0x%08x:%s) reqDbrmConn(%d)",
            static_cast<void*>(bkWorld), blkName, static_cast<int>(instId), ipcId.ipcid_i, ipcID2Str(ipcId),
            static_cast<int>(reqDbrmConn));
    return dbmRtn_ERROR;
  }
  // An existing client returns success here with no succeed line and no timer reset. Only a fresh
  // entity gets mTimerId cleared.
  if (built != Built::ok) return shared(built);
  g_DbmEntity->mTimerId = 0;
  DBM_LOG(kSrc, L_INFO, "succeed: bkWorld(%p) blkName(%s) instId(%d), ipcId(0x%08x:%s) reqDbrmConn(%d)",
          static_cast<void*>(bkWorld), blkName, static_cast<int>(instId), ipcId.ipcid_i, ipcID2Str(ipcId),
          static_cast<int>(reqDbrmConn));
  DBM_LOG(kSrc, L_DEB1, "###END###");
  return dbmRtn_SUCCESS;
}

DbmRtn dbmOpen(BlkEntity* blkEntity, Boolean reqDbrmConn) {
  DBM_LOG(kSrc, L_DEB1, "###BEGIN###");
  if (blkEntity == nullptr) {
    DBM_LOG(kSrc, L_MIN, "failed by invalid input: blkEntity(%p)", static_cast<void*>(blkEntity));
    return dbmRtn_BADARG;
  }
  // The block entity must itself be valid and hold a world, an IPC entity and a name before its
  // fields feed build.
  if (blkEntity->mIsValid != uTrue) {
    DBM_LOG(kSrc, L_MIN, "failed by invalid blkEntity(%d)", static_cast<int>(blkEntity->mIsValid));
    return dbmRtn_BADARG;
  }
  BlkEntity& b = *blkEntity;
  if (b.mBkWorld == nullptr || b.mIpcEntity == nullptr || b.mBlkName == nullptr) {
    DBM_LOG(kSrc, L_MIN, "failed by invalid  blkEntity{mBkWorld(%p) mIpcEntity(%p) mBlkName(%p)}",
            static_cast<void*>(b.mBkWorld), static_cast<void*>(b.mIpcEntity),
            static_cast<const void*>(b.mBlkName));
    return dbmRtn_BADARG;
  }
  // The block holds a physical id, and only its low 24 bits go into the client.
  const IpcID ipcId = idOf(b.mMyIpcId);
  const Built built = build(b.mBkWorld, b.mIpcEntity, b.mBlkName, b.mInstId, ipcId, reqDbrmConn);
  if (built == Built::invalid) {
    DBM_LOG(kSrc, L_MIN,
            "new DbmEntity failed: blkEntity{mBkWorld(%p) mBlkName(%s) mInstId(%d) mMyIpcId(0x%08x:%s)} "
            "reqDbrmConn(%d)",
            static_cast<void*>(b.mBkWorld), b.mBlkName, static_cast<int>(b.mInstId), ipcId.ipcid_i, ipcID2Str(ipcId),
            static_cast<int>(reqDbrmConn));
    return dbmRtn_ERROR;
  }
  if (built != Built::ok) return shared(built);
  // Only this form starts the 100 ms tick timer, and only for a fresh entity. If that fails, the
  // routine returns an error with the entity still open.
  BkRtn r = bkTTmInit(g_DbmEntity->mWorld, TTM_100Msec);
  if (r != bkRtn_SUCCESS) {
    DBM_LOG(kSrc, L_CRIT, "bkTTmInit failed(%d) for TTM_100Msec", static_cast<int>(r));
    return dbmRtn_ERROR;
  }
  g_DbmEntity->mTimerId = 0;
  DBM_LOG(kSrc, L_INFO,
          "succeed: blkEntity{mBkWorld(%p) mBlkName(%s) mInstId(%d) mMyIpcId(0x%08x:%s)} reqDbrmConn(%d)",
          static_cast<void*>(b.mBkWorld), b.mBlkName, static_cast<int>(b.mInstId), ipcId.ipcid_i, ipcID2Str(ipcId),
          static_cast<int>(reqDbrmConn));
  DBM_LOG(kSrc, L_DEB1, "###END###");
  return dbmRtn_SUCCESS;
}

void dbmClose() {
  DBM_LOG(kSrc, L_DEB1, "###BEGIN###");
  // A second call finds g_DbmEntity null and only logs.
  if (g_DbmEntity != nullptr) {
    // The timer's handler works on g_DbmEntity: it must not outlive it.
    dbmCancelTimer(&g_DbmEntity->mTimerId);
    delete g_DbmEntity;
    g_DbmEntity = nullptr;
  }
  DBM_LOG(kSrc, L_DEB1, "###END###");
}

DbmRtn dbmRegEvent(DbmEventType type, DbmEventHandle eventHandle, void* userPtr) {
  DBM_LOG(kSrc, L_DEB1, "###BEGIN###");
  // Needs an open client but, unlike dbmReqEvent, does not check its mIsValid. userPtr is passed
  // to mRegEvent unchecked and may be null.
  if (g_DbmEntity == nullptr || eventHandle == nullptr) {
    DBM_LOG(kSrc, L_MIN, "failed by invalid input: g_DbmEntity(%p) eventHandle(%p)", static_cast<void*>(g_DbmEntity),
            reinterpret_cast<void*>(eventHandle));
    return dbmRtn_BADARG;
  }
  if (g_DbmEntity->mRegEvent(type, eventHandle, userPtr) != uTrue) {
    DBM_LOG(kSrc, L_MIN, "mRegEvent failed: event(%s)", dbmEventType2Str(type));
    return dbmRtn_ERROR;
  }
  DBM_LOG(kSrc, L_DEB1, "###END###");
  return dbmRtn_SUCCESS;
}

DbmRtn dbmReqEvent(DbmEventType type) {
  DBM_LOG(kSrc, L_DEB1, "###BEGIN###");
  // Both a missing client and an invalid one count as a bad argument, not as an error.
  if (g_DbmEntity == nullptr) {
    DBM_LOG(kSrc, L_MIN, "failed by null g_DbmEntity(%p)", static_cast<void*>(g_DbmEntity));
    return dbmRtn_BADARG;
  }
  if (g_DbmEntity->mIsValid != uTrue) {
    DBM_LOG(kSrc, L_MIN, "failed by invalid g_DbmEntity(%d)", static_cast<int>(g_DbmEntity->mIsValid));
    return dbmRtn_BADARG;
  }
  if (g_DbmEntity->mReqEvent(type) != uTrue) {
    DBM_LOG(kSrc, L_MIN, "mRqEvent failed: event(%s)", dbmEventType2Str(type));
    return dbmRtn_ERROR;
  }
  DBM_LOG(kSrc, L_DEB1, "###END###");
  return dbmRtn_SUCCESS;
}

void dbmRecvIpcMsg(IpcEntity* ipcEntity, IpcConn* ipcConn, IpcMsg* ipcMsg, void* userPtr) {
  (void)userPtr;
  // In each failure case the message is dropped with a log line: null arguments, no valid client,
  // another message id, or a short body.
  if (ipcEntity == nullptr || ipcConn == nullptr || ipcMsg == nullptr) {
    DBM_LOG(kSrc, L_MAJ, "invalid parameter: ipcEntity(%p) ipcConn(%p) ipcMsg(%p)", static_cast<void*>(ipcEntity),
            static_cast<void*>(ipcConn), static_cast<void*>(ipcMsg));
    return;
  }
  if (g_DbmEntity == nullptr || g_DbmEntity->mIsValid != uTrue) {
    DBM_LOG(kSrc, L_MIN, "invalid DbmEntity: DbmEntity(%p)", static_cast<void*>(g_DbmEntity));
    return;
  }
  if (ipcMsg->mHead.mMsgID != DB_rsDbmOp) {
    DBM_LOG(kSrc, L_MIN, "unknown mMsgID(0x%08x)", ipcMsg->mHead.mMsgID);
    return;
  }
  // A shorter body would make the event of bytes that never arrived.
  if (ipcMsg->mHead.mBodyLen < DBM_EVENT_LEN) {
    DBM_LOG(kSrc, L_MIN, "short DB_rsDbmOp body(%u < %u), dropped", static_cast<unsigned>(ipcMsg->mHead.mBodyLen),
            DBM_EVENT_LEN);
    return;
  }
  // The event is taken out of the body: the body need not be aligned for
  // the event's pointer field.
  DbmEvent event;
  // DBM_EVENT_LEN equals sizeof(DbmEvent), as asserted with the type, so the length check above
  // covers every byte copied.
  memcpy(&event, ipcMsg->mBody, sizeof(event));
  DBM_LOG(kSrc, L_DEB0, "recv DB_rsDbmOp mType(%s)", dbmEventType2Str(event.mType));
  // Service events are logged above and then dropped; only a status change reaches the client's
  // mCallback.
  if (event.mType != dbmEventType_DB_STATUS_CHANGED) return;
  g_DbmEntity->mCallback(&event);
}
