// The handler table of the entity and the dispatch of a received message:
// the library's own control handling first, then the first row registered
// for the id, last the unknown-message monitor.
#include <cstring>

#include "GenErr.h"
#include "IpcCtl.h"
#include "IpcEntity.h"
#include "IpcUtil.h"

namespace {
constexpr const char* SRC = "IpcDispatch";
}  // namespace

Boolean IpcEntity::mRegisterMsgHandler(IpcMsgHandler* msgHandler) {
  // Without a table, registration fails before any row is read.
  if (mMsgHandlerArray == nullptr) return uFalse;
  // The caller's array ends at the first row whose name is null; the rows before it are copied in
  // order.
  for (IpcMsgHandler* row = msgHandler; row != nullptr && row->mMsgName != nullptr; ++row) {
    xui32 idx = 0;
    if (mMsgHandlerArray->mSet(row, nullptr, &idx) == nullptr) {
      ULOG(L_MIN, LIBIPCA, SRC, "mMsgHandlerArray->mSet(0x%x) name(%s) Fail. err (%s)", row->mMsgID, row->mMsgName,
           errorData.string);
      return uFalse;
    }
    ULOG(L_INFO, LIBIPCA, SRC, "<IpcEntity::mRegisterMsgHandler> mMsgHandlerHash->mSet(0x%x) OK, msg(%s)", row->mMsgID,
         row->mMsgName[0] != '\0' ? row->mMsgName : "NULL");
  }
  // Application entities get the library's own rows appended after the caller's rows.
  if (mChoice == IpcEntityChoice_App) return ipcInternalAddInternalAppMsgHandler(this);
  return uTrue;
}

Boolean IpcEntity::mFindMsgHandleFnFromHandleArray(xui32 msgID, IpcMsgHandler** handler) {
  if (mMsgHandlerArray == nullptr || handler == nullptr) return uFalse;
  IpcMsgHandlerArray* t = mMsgHandlerArray;
  // The scan is bounded by both the highest used id and the capacity. It returns the used row with
  // the lowest index, so for a duplicate id the earlier row wins.
  for (xui32 i = 0; i < t->mMaxEleId && i < t->mMaxEleNum; ++i) {
    if (t->mArray[i]->mIsUsed != uTrue || t->mArray[i]->mObj.mMsgID != msgID) continue;
    *handler = &t->mArray[i]->mObj;
    return uTrue;
  }
  return uFalse;
}

void IpcMsg::mMsgHandle(IpcEntity* entity, IpcConn* conn) {
  if (entity == nullptr || conn == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcMsg::mMsgHandle> Invalid NULL Input");
    return;
  }
  xui32 id = mHead.mMsgID;
  // Internal control messages are offered first; when they are consumed, the table and the
  // unknown-message monitor never see them.
  if (ipcInternalMsgHandle(entity, conn, this) == uTrue) {
    ULOG(L_INFO, LIBIPCA, SRC, "<IpcMsg::mMsgHandle> internal message handled msg(0x%x)", id);
    return;
  }
  IpcMsgHandler* row = nullptr;
  if (entity->mFindMsgHandleFnFromHandleArray(id, &row) == uTrue) {
    // A row found with a null function ends dispatch here, so the unknown-message monitor is not
    // called for that id.
    if (row->mMsgHandleFn == nullptr) {
      ULOG(L_MIN, LIBIPCA, SRC, "<IpcMsg::mMsgHandle> recv header(%s) conn(%s) msghandler = NULL",
           ipcUtilMsgHead2Str(&mHead), conn->mPrintInfo());
      return;
    }
    ULOG(L_INFO, LIBIPCA, SRC, "<IpcMsg::mMsgHandle> recv header(%s) conn(%s) CB(%x)", ipcUtilMsgHead2Str(&mHead),
         conn->mPrintInfo(), static_cast<unsigned>(reinterpret_cast<uintptr_t>(row->mMsgHandleFn)));
    row->mMsgHandleFn(entity, conn, this, row->mUserPtr);
    return;
  }
  if (entity->mUnknownMsgHandleFn != nullptr) {
    ULOG(L_INFO, LIBIPCA, SRC, "<IpcMsg::mMsgHandle> recv unknown msg header(%s) conn(%s)", ipcUtilMsgHead2Str(&mHead),
         conn->mPrintInfo());
    // The monitor receives the entity's own user pointer, whereas a table row receives the pointer
    // stored in its row.
    entity->mUnknownMsgHandleFn(entity, conn, this, entity->mUserPtr);
    return;
  }
  ULOG(L_MIN, LIBIPCA, SRC, "mEntity->mMsgHandlerHash->lookup(0x%08x) Fail. err(%s)", id, errorData.string);
}
