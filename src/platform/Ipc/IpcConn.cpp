// Creation of a connection record and the loop-back transport's callbacks.
//
// Loop-back record:
//
//   state | loop event | result
//   ------+------------+-------------------------------------------------
//   INIT  | CONNECTED  | monitor told CONNECTED
//   any   | OVERFLOW   | monitor told OVERFLOW
//   any   | ABORT      | monitor told ABORT; the entity's mLoopConn cleared
#include <cstdio>

#include "BkLoopConn.h"
#include "IpcEntity.h"
#include "IpcUtil.h"

namespace {
constexpr const char* SRC = "IpcConn";

// Gets back the record that mConnInit stored as the loop's user pointer. Returns null when the
// loop is null or the lookup fails.
IpcConn* loopRecord(BkLoopConn* loop) {
  void* p = nullptr;
  if (loop == nullptr || bkLoopConnGetUserPtr(loop, &p) != bkRtn_SUCCESS) return nullptr;
  return static_cast<IpcConn*>(p);
}

void ipcLoopHandleRead(BkLoopConn* loop, char* buff, unsigned int len) {
  IpcConn* conn = loopRecord(loop);
  // Frames with no record, no entity, no buffer, or fewer bytes than a head are dropped without a
  // log line.
  if (conn == nullptr || conn->mEntity == nullptr || buff == nullptr || len < IPC_MSG_HEAD_LEN) return;
  IpcMsg* msg = reinterpret_cast<IpcMsg*>(buff);
  // The sender wrote 24 + mBodyLen bytes; never trust a head beyond them.
  if (msg->mHead.mBodyLen > len - IPC_MSG_HEAD_LEN) return;
  // Each message is handed to its own handler together with the entity and this record.
  msg->mMsgHandle(conn->mEntity, conn);
}

void ipcLoopHandleEvt(BkLoopConn* loop, BkLoopConnState state) {
  IpcConn* conn = loopRecord(loop);
  if (conn == nullptr || conn->mEntity == nullptr) return;
  IpcEntity* entity = conn->mEntity;
  IpcConnState st;
  switch (state) {
    case bkLoopConnState_CONNECTED:
      st = IpcConnState_CONNECTED;
      break;
    case bkLoopConnState_OVERFLOW:
      st = IpcConnState_OVERFLOW;
      break;
    case bkLoopConnState_ABORT:
      st = IpcConnState_ABORT;
      break;
    // Loop states other than the three mapped ones are ignored, and no event is raised for them.
    default:
      return;
  }
  if (entity->mEventHandlerFn != nullptr) entity->mEventHandlerFn(entity, conn, st);
  // mLoopConn is cleared only after the handler has run, so the handler still sees it, and only
  // when it points at this record.
  if (state == bkLoopConnState_ABORT && entity->mLoopConn == conn) entity->mLoopConn = nullptr;
}

}  // namespace

Boolean IpcConn::mConnInit(IpcEntity* entity, IpcPhysicalID phid, IpcConnChoice choice, IpcConnClass cls,
                           IpcConnWith with, Boolean reconnect, xui32 connArrayID, xui16 port) {
  mPhID = phid;
  mEntity = entity;
  // The packed value is zeroed first, so any bits outside the four fields set below start at zero.
  mPrimitive.value = 0;
  mPrimitive.mChoice = choice;
  mPrimitive.mClass = cls;
  mPrimitive.mWith = with;
  mPrimitive.mState = IpcConnState_INIT;
  mReConnect = reconnect;
  mPort = port;
  mBottleNeck = uFalse;
  // Statistics are enabled only when the owning entity has the IPCRDM role. A null entity gives
  // uFalse.
  mNeedStatistics = entity != nullptr && entity->mChoice == IpcEntityChoice_IPCRDM ? uTrue : uFalse;
  mConnArrayID = connArrayID;
  // -1 marks a record that has not been placed in any array. ipcConnMakeClosed and
  // completeHandshake test for a negative value.
  mArrayID = -1;
  mReadyCounted = uFalse;
  if (choice == IpcConnChoice_Loop) {
    char name[BK_LOOP_NAME_MAX + 1];
    // The name is built from host, block (four hex digits) and instance. snprintf cuts it at
    // BK_LOOP_NAME_MAX characters.
    snprintf(name, sizeof(name), "%d_%04X_%d.loop", phid.mHostID, phid.mBlkID, phid.mInstID);
    BkLoopOpt opt;
    bkLoopSetDefault(&opt);
    // This pointer is what loopRecord reads back in both loop callbacks.
    opt.userPtr = this;
    opt.mName = name;
    opt.mQueueLen = entity != nullptr ? entity->mLoopConnQLen : 0;
    opt.mGrow = 0;
    BkLoopConn* loop = nullptr;
    BkRtn r = bkLoopConnRequestConnection(entity != nullptr ? entity->mWorld : nullptr, ipcLoopHandleRead,
                                          ipcLoopHandleEvt, &loop, &opt);
    if (r != bkRtn_SUCCESS) {
      ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::IpcConn> bkLoopConnRequestConnection Fail. err(%u)", static_cast<unsigned>(r));
      // On failure the fields above are already set, but uc.mLoop is never assigned.
      return uFalse;
    }
    uc.mLoop = loop;
  }
  ULOG(L_DEB0, LIBIPCA, SRC, "<IpcConn::IpcConn> new (0x%p)[%s]", static_cast<void*>(this), mPrintInfo());
  return uTrue;
}
