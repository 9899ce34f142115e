/*
 * Implements the client object. The constructor builds the handler table. mInitIpc then registers
 * the DB_rsDbmOp handler row, looks up the monitor's address (and, with mReqDbrmConn, the
 * replication manager's) in the configuration store, and opens the shadow connection; that order
 * matters because xdiConnectShadow is given the mDbrmDstId that mGetDstId has just filled.
 * mRegEvent writes rows into the table and mCallback reads them to hand an incoming event to the
 * handler of its type. mReqEvent builds a request in the shared send buffer g_IpcMsg and sends it
 * to the monitor.
 */
#include "DbmEntity.h"

#include <cstring>
#include <new>

#include "Dbm.h"
#include "DbmLog.h"
#include "Ipc.h"
#include "Scfg.h"
#include "XdiApp.h"

namespace {

const char kSrc[] = "DbmEntity";

// The handler table: three types fit, one slot more at a time.
constexpr xui32 kMsgArraySize = 3;
constexpr xui32 kMsgArrayGrow = 1;

// scfgRtn2Str is called without a buffer; a null result becomes "" so the %s in the log lines
// never receives null.
const char* rtnText(ScfgRtn r) {
  const char* t = scfgRtn2Str(r, nullptr);
  return t != nullptr ? t : "";
}

// Takes the address ipcPhAddr builds for host and block, then forces mChoice to physical.
IpcPhysicalID physical(xui32 host, xui32 blk) {
  IpcPhysicalID id = ipcPhAddr(host, blk, 0, IPC_ADDR_RDM_NOT_SPEC);
  id.mChoice = IpcAddrChoice_Physical;
  return id;
}

}  // namespace

DbmEntity::DbmEntity(BkWorld* world, IpcEntity* ipcEntity, const char* blkName, xInstID instId, IpcID ipcId,
                     Boolean reqDbrmConn)
    : mMyIpcId(ipcId),
      mIsValid(uFalse),
      mWorld(world),
      mIpcEntity(ipcEntity),
      mDbhaDstId(),
      mTimerId(0),
      mMsgArray(nullptr),
      mReqDbrmConn(reqDbrmConn),
      mDbrmDstId() {
  // Both addresses read 0 until mGetDstId fills them.
  mDbhaDstId.value = 0;
  mDbrmDstId.value = 0;
  DBM_LOG(kSrc, L_DEB0, "mWorld(%p) mIpcEntity(%p) blkName(%s) instId(%u) IpcId(0x%08x:%s) mReqDbrmConn(%d)",
          static_cast<void*>(world), static_cast<void*>(ipcEntity), blkName != nullptr ? blkName : "",
          static_cast<unsigned>(instId), ipcId.ipcid_i, ipcID2Str(ipcId), static_cast<int>(reqDbrmConn));
  // With nothrow, an allocation failure gives null instead of throwing. A table that was built but
  // is invalid is handled the same way: it is deleted, mMsgArray stays null and mIsValid stays
  // uFalse, so mRegEvent and mCallback later find no table.
  mMsgArray = new (std::nothrow)
      DbmMsgArray(kMsgArraySize, kMsgArrayGrow, nullptr, nullptr, dbmMsgArrayGrowFn, uFalse);
  if (mMsgArray == nullptr || mMsgArray->mIsValid != uTrue) {
    DBM_LOG(kSrc, L_MIN, "new DbmMsgArray(%u) failed(%s)", kMsgArraySize, errorData.string);
    delete mMsgArray;
    mMsgArray = nullptr;
    return;
  }
  mIsValid = uTrue;
}

DbmEntity::~DbmEntity() {
  delete mMsgArray;
  mMsgArray = nullptr;
  mWorld = nullptr;
  mIsValid = uFalse;
}

void DbmEntity::mCallback(DbmEvent* event) {
  if (event == nullptr || mMsgArray == nullptr) return;
  // Scans only the slots below both mMaxEleId and mMaxEleNum. The first used slot of the event's
  // type wins; mRegEvent keeps at most one slot per type. A slot whose handler is null still ends
  // the search, and the event is dropped.
  for (xui32 i = 0; i < mMsgArray->mMaxEleId && i < mMsgArray->mMaxEleNum; ++i) {
    DbmMsgArrayEle* e = mMsgArray->mArray[i];
    if (e->mIsUsed != uTrue || e->mObj.mType != event->mType) continue;
    event->mUserPtr = e->mObj.mUserPtr;
    DBM_LOG(kSrc, L_CRIT, "DB EVENT occurred: %s", dbmEvent2Str(event));
    if (e->mObj.mHandleFn != nullptr) e->mObj.mHandleFn(event);
    return;
  }
  DBM_LOG(kSrc, L_WARN, "Event(%s) is not registered", dbmEventType2Str(event->mType));
}

Boolean DbmEntity::mGetDstId() {
  ScfgRtn r = scfgOpen();
  if (r != scfgRtnSucc) {
    DBM_LOG(kSrc, L_MIN, "scfgOpen failed(%d:%s)", static_cast<int>(r), rtnText(r));
    return uFalse;
  }
  xBlockID blk = 0;
  // The store is left open. A failure here or further down returns uFalse with any address set
  // before it kept.
  r = scfgGetBlkID("DBHA", &blk);
  if (r != scfgRtnSucc) {
    DBM_LOG(kSrc, L_MIN, "scfgGetBlkID DBHA(%s) failed(%d:%s)", "DBHA", static_cast<int>(r), rtnText(r));
    return uFalse;
  }
  // The monitor is always addressed on the local host; the replication manager is addressed on
  // this host's configured id.
  mDbhaDstId = physical(IPC_ADDR_HOST_LOCAL, blk);
  if (mReqDbrmConn != uTrue) return uTrue;
  xHostID host = 0;
  r = scfgGetMyHostID(&host);
  if (r != scfgRtnSucc) {
    DBM_LOG(kSrc, L_MIN, "scfgGetMyHostID failed(%d:%s)", static_cast<int>(r), rtnText(r));
    return uFalse;
  }
  r = scfgGetBlkID("DBRM", &blk);
  if (r != scfgRtnSucc) {
    DBM_LOG(kSrc, L_MIN, "scfgGetBlkID DBRM(%s) failed(%d:%s)", "DBRM", static_cast<int>(r), rtnText(r));
    return uFalse;
  }
  mDbrmDstId = physical(host, blk);
  return uTrue;
}

Boolean DbmEntity::mInitIpc() {
  // The handler row is registered first and stays registered when a later step fails.
  IpcRtn r = ipcRegMsgHandler(&gDbmIpcMsg[0], mIpcEntity);
  if (r != ipcRtn_SUCCESS) {
    DBM_LOG(kSrc, L_MAJ, "ipcRegMsgHandler failed(%d)", static_cast<int>(r));
    return uFalse;
  }
  if (mGetDstId() != uTrue) {
    DBM_LOG(kSrc, L_MAJ, "mGetDstId failed");
    return uFalse;
  }
  if (mReqDbrmConn == uTrue) {
    XdiRtn x = xdiConnectShadow(mIpcEntity, mDbrmDstId);
    if (x != xdiRtn_SUCCESS) {
      DBM_LOG(kSrc, L_MAJ, "XDI_CONNECT_SHADOW failed(%d)", static_cast<int>(x));
      return uFalse;
    }
  }
  return uTrue;
}

Boolean DbmEntity::mRegEvent(DbmEventType type, DbmEventHandle eventHandle, void* userPtr) {
  if (mMsgArray == nullptr) {
    DBM_LOG(kSrc, L_MIN, "event(%s) registration failed(%s)", dbmEventType2Str(type), "no handler table");
    return uFalse;
  }
  for (xui32 i = 0; i < mMsgArray->mMaxEleId && i < mMsgArray->mMaxEleNum; ++i) {
    DbmMsgArrayEle* e = mMsgArray->mArray[i];
    // For a type that is already registered, only the handler is replaced; the first user pointer
    // stays.
    if (e->mIsUsed != uTrue || e->mObj.mType != type) continue;
    e->mObj.mHandleFn = eventHandle;
    DBM_LOG(kSrc, L_DEB0, "event(%s) update handle(%p)", dbmEventType2Str(type), reinterpret_cast<void*>(eventHandle));
    return uTrue;
  }
  DbmMsgHandler row{type, userPtr, eventHandle};
  // A null result means the table did not take the row; errorData.string carries the reason that
  // is logged.
  if (mMsgArray->mSet(&row, nullptr, nullptr) == nullptr) {
    DBM_LOG(kSrc, L_MIN, "event(%s) registration failed(%s)", dbmEventType2Str(type), errorData.string);
    return uFalse;
  }
  DBM_LOG(kSrc, L_MIN, "event(%s) registartion handle(%p)", dbmEventType2Str(type),
          reinterpret_cast<void*>(eventHandle));
  return uTrue;
}

Boolean DbmEntity::mReqEvent(DbmEventType type) {
  if (mIpcEntity == nullptr) {
    DBM_LOG(kSrc, L_MIN, "failed by null mIpcEntity(%p)", static_cast<void*>(mIpcEntity));
    return uFalse;
  }
  if (g_IpcMsg == nullptr) {
    DBM_LOG(kSrc, L_MAJ, "ipcSend2Phy failed: no send buffer");
    return uFalse;
  }
  // Zeroing means every field except mType goes out as 0. The copy overwrites the body of the
  // shared buffer g_IpcMsg, and DBM_EVENT_LEN bytes of it are sent.
  DbmEvent body;
  memset(&body, 0, sizeof(body));
  body.mType = type;
  memcpy(g_IpcMsg->mBody, &body, sizeof(body));
  DBM_LOG(kSrc, L_DEB1, "ipcSend2Phy: DB_rqDbmOp(0x%x) msgSize(%d) mDbhaDstId(0x%08x) mIpcEntity{mWorld(%p) mMyPhID(0x%x)}",
          DB_rqDbmOp, DBM_EVENT_LEN, mDbhaDstId.value, static_cast<void*>(mIpcEntity->mWorld),
          mIpcEntity->mMyPhID.value);
  int rdm = -1;
  IpcRtn r = ipcSend2Phy(DB_rqDbmOp, DBM_EVENT_LEN, mDbhaDstId, &rdm, g_IpcMsg, 0, mIpcEntity);
  if (r != ipcRtn_SUCCESS) {
    DBM_LOG(kSrc, L_MAJ, "ipcSend2Phy failed: ipcRtn(%d)", static_cast<int>(r));
    return uFalse;
  }
  DBM_LOG(kSrc, L_DEB0, "ipcSend2Phy succeed: DB_rqDbmOp(0x%x) mType(%s) msgSize(%d)", DB_rqDbmOp,
          dbmEventType2Str(type), DBM_EVENT_LEN);
  return uTrue;
}
