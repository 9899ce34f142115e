// Shadow copies to the database replication manager (see XdiApp.h).
#include "XdiApp.h"

#include <cstring>

#include "Ipc.h"
#include "IpcUtil.h"
#include "XdiUtil.h"

// Stays NULL until xdiConnectShadow succeeds; sendShadow reads NULL as "no connection yet" and
// answers xdiRtn_CONN_ERROR without touching the send buffer.
IpcConn* g_IpcConnDbrm = nullptr;
// Before xdiConnectShadow runs, only the top byte is set, from IPC_ADDR_RDM_NOT_SPEC, and the
// lower 24 bits are 0. Row messages sent that early carry this as their sender id.
IpcPhysicalID g_IpcId = {static_cast<xui32>(IPC_ADDR_RDM_NOT_SPEC) << 24};
xui32 g_SqlId = 0;

namespace {

const char kSrc[] = "XdiApp";
// Send-step lines are logged under this name, so the operations' failures read like those of
// xdiSendIpcMsg itself.
const char kSendFn[] = "xdiSendIpcMsg";

// Most column descriptions a CREATE can carry within the body limit.
constexpr xi32 kMaxCols =
    static_cast<xi32>((XDI_EXEC_SQL_DATA_MAX - sizeof(XdiTblMeta)) / sizeof(XdiColMeta));  // 452

// Outcome of one send. noConn means xdiConnectShadow never stored a connection, and the operations
// map it to xdiRtn_CONN_ERROR. failed means the send step refused or the IPC send failed, mapped
// to xdiRtn_DISCONNECTED.
enum class Sent { ok, noConn, failed };

// The send step on a message already in place. Lines under APP named after
// xdiSendIpcMsg. The connection must not be NULL.
bool sendStep(xui32 msgId, xui16 size, IpcConn* conn, IpcMsg* msg) {
  // The connection state is checked before the message, so a down connection is reported even when
  // msg is NULL.
  if (conn->mIsConnected() != uTrue) {
    ULOG(L_CRIT, APP, kSrc, "%s> ERROR: DIR_CONN NOT_CONNECTED msgId(0x%08x) BlkID(0x%4x) InstID(%d)", kSendFn, msgId,
         static_cast<unsigned>(conn->mPhID.mBlkID), static_cast<int>(conn->mPhID.mInstID));
    return false;
  }
  if (msg == nullptr) {
    ULOG(L_CRIT, APP, kSrc, "%s> ERROR: invalid msg(%p)", kSendFn, static_cast<void*>(msg));
    return false;
  }
  msg->mHead.mMsgID = msgId;
  // Without an IPC entity, the source id keeps whatever the buffer already held.
  if (g_IpcEntity != nullptr) msg->mHead.mSrcID.value = g_IpcEntity->mMyPhID.value;
  msg->mHead.mBodyLen = size;
  IpcRtn r = ipcDirectSend(msgId, size, conn, msg, 0, nullptr);
  if (r != ipcRtn_SUCCESS) {
    ULOG(L_MAJ, APP, kSrc, "%s> ipcDirectSend ERROR: head(%s) ret(%d)", kSendFn, ipcUtilMsgHead2Str(&msg->mHead),
         static_cast<int>(r));
    return false;
  }
  ULOG(L_DEB2, APP, kSrc, "%s> ipcDirectSend SUCCESS: head(%s)", kSendFn, ipcUtilMsgHead2Str(&msg->mHead));
  return true;
}

// The operations' form of the send step: the shared send buffer on the
// replication manager's connection.
Sent sendShadow(xui16 size) {
  // Checked here because sendStep dereferences the connection without a NULL check.
  if (g_IpcConnDbrm == nullptr) return Sent::noConn;
  return sendStep(DB_rqExecSql, size, g_IpcConnDbrm, g_IpcMsg) ? Sent::ok : Sent::failed;
}

// The fixed part of a body, cleared, into the shared send buffer; NULL when
// the process has no send buffer (the IPC layer was never started).
unsigned char* startBody(XdiCmd cmd, const XdiTblMeta* tbl, XdiExecSqlHead* head) {
  // Clearing the whole head is what sends the reserved fields, and the fields a command does not
  // use, as 0.
  memset(head, 0, sizeof(*head));
  head->mCommand = cmd;
  // The caller's name may fill its field without a terminator: copy at most
  // the field.
  strncpy(head->mTblName, tbl->tblName, sizeof(head->mTblName));
  // The head is still built on the stack when this is NULL, so the caller can log it. sendShadow
  // then passes the NULL g_IpcMsg on, and sendStep refuses it: a connected link gives
  // xdiRtn_DISCONNECTED.
  return g_IpcMsg != nullptr ? g_IpcMsg->mBody : nullptr;
}

// Answers true, after a MAJ line, when p is NULL, so callers can write "if (argNull(...)) return".
bool argNull(const char* fn, const char* what, const void* p) {
  if (p != nullptr) return false;
  ULOG(L_MAJ, LIBXDI, kSrc, "%s> %s is NULL", fn, what);
  return true;
}

// Shared by insert, update and delete. Every refusal returns before g_SqlId is taken, so only a
// message that reached the send path uses up an SQL id.
XdiRtn rowOp(const char* fn, XdiCmd cmd, XdiTblMeta* tbl, xui8 vcId, xui32 rowId, void* dataPtr) {
  if (argNull(fn, "tbl", tbl)) return xdiRtn_INVALID_VALUE;
  // A delete carries no row image, so rowSize and dataPtr are neither checked nor read for it.
  const bool withRow = cmd != XDI_CMD_DELETE_SHADOW;
  if (withRow) {
    // Bounds the row so the body fits the IPC limit. rowSize 65,355 gives 156 + 65,355 = 65,511
    // bytes; 65,356 is refused.
    if (tbl->rowSize < 0 || static_cast<xui32>(tbl->rowSize) > XDI_EXEC_SQL_DATA_MAX) {
      ULOG(L_MAJ, LIBXDI, kSrc, "%s> ERROR in table(%.128s): rowSize(%d) outside 0..%u", fn, tbl->tblName,
           tbl->rowSize, XDI_EXEC_SQL_DATA_MAX);
      return xdiRtn_INVALID_VALUE;
    }
    // A rowSize of 0 lets dataPtr be NULL, because nothing is copied from it.
    if (tbl->rowSize > 0 && argNull(fn, "dataPtr", dataPtr)) return xdiRtn_INVALID_VALUE;
  }
  XdiExecSqlHead head;
  unsigned char* body = startBody(cmd, tbl, &head);
  head.mVcId = vcId;
  head.mRowId = rowId;
  head.mSenderId = g_IpcId.value;
  // Incremented before the send, so a message that then fails still consumes its id. The counter
  // wraps at 2^32.
  head.mSqlId = g_SqlId++;
  head.mDataLen = withRow ? tbl->rowSize : 0;
  // This cannot overflow 16 bits: the check above caps it at 65,511.
  const xui16 size = static_cast<xui16>(XDI_EXEC_SQL_HEAD_LEN + static_cast<xui32>(head.mDataLen));
  if (body != nullptr) {
    memcpy(body, &head, sizeof(head));
    if (head.mDataLen > 0) memcpy(body + XDI_EXEC_SQL_HEAD_LEN, dataPtr, static_cast<size_t>(head.mDataLen));
  }
  const char* cmdText = xdiCmd2Str(cmd);
  // The same three log lines as xdiCreateShadow, but at DEB0, so failures of row messages show
  // only at debug level.
  switch (sendShadow(size)) {
    case Sent::noConn:
      ULOG(L_DEB0, LIBXDI, kSrc,
           "%s> DISCONN ERROR: DB_rqExecSql(0x%08x) TBL(%.128s) SIZE(%d) g_IpcConnDbrm(0x%p) SQL{CMD(%s) TBL(%.128s) "
           "VCID(%u) ROWID(%u) LEN(%d)}",
           fn, DB_rqExecSql, tbl->tblName, size, static_cast<void*>(g_IpcConnDbrm), cmdText, head.mTblName, vcId,
           rowId, head.mDataLen);
      return xdiRtn_CONN_ERROR;
    case Sent::failed:
      ULOG(L_DEB0, LIBXDI, kSrc,
           "%s> xdiSendIpcMsg ERROR: DB_rqExecSql(0x%08x) TBL(%.128s) SIZE(%d) g_IpcConnDbrm(0x%p) SQL{CMD(%s) "
           "TBL(%.128s) VCID(%u) ROWID(%u) LEN(%d)}",
           fn, DB_rqExecSql, tbl->tblName, size, static_cast<void*>(g_IpcConnDbrm), cmdText, head.mTblName, vcId,
           rowId, head.mDataLen);
      return xdiRtn_DISCONNECTED;
    case Sent::ok:
      break;
  }
  ULOG(L_DEB0, LIBXDI, kSrc,
       "%s> xdiSendIpcMsg SUCCESS: DB_rqExecSql(0x%08x) TBL(%.128s) SIZE(%d) g_IpcConnDbrm(0x%p) SQL{CMD(%s) TBL(%.128s) "
       "VCID(%u) ROWID(%u) LEN(%d)}",
       fn, DB_rqExecSql, tbl->tblName, size, static_cast<void*>(g_IpcConnDbrm), cmdText, head.mTblName, vcId, rowId,
       head.mDataLen);
  return xdiRtn_SUCCESS;
}

}  // namespace

// Only the connection request is made here. Whether the link is up is checked on every send, not
// now.
XdiRtn xdiConnectShadow(IpcEntity* ipcEntity, IpcPhysicalID ipcPhyId) {
  if (ipcEntity == nullptr) {
    ULOG(L_MAJ, LIBXDI, kSrc, "%s> ERROR: ipcEntity is NULL", __func__);
    return xdiRtn_CONN_ERROR;
  }
  // Set before the request, so the sender id changes even when the request then fails.
  g_IpcId = ipcEntity->mMyPhID;
  IpcAddrID addr;
  addr.value = ipcPhyId.value;
  IpcConn* conn = nullptr;
  if (ipcReqConnection(addr, nullptr, &conn, nullptr, ipcEntity) != ipcRtn_SUCCESS) {
    ULOG(L_MAJ, LIBXDI, kSrc, "%s> ERROR: ipcReqConnection failed", __func__);
    return xdiRtn_CONN_ERROR;
  }
  if (conn == nullptr) {
    ULOG(L_MAJ, LIBXDI, kSrc, "%s> ERROR: invalid g_IpcConnDbrm(%p)", __func__, static_cast<void*>(conn));
    return xdiRtn_INVAILD_HANDLE;
  }
  // Only a successful request replaces the stored connection; a failed one keeps the previous
  // object.
  g_IpcConnDbrm = conn;
  ULOG(L_DEB0, LIBXDI, kSrc, "%s> SUCCESS: g_IpcConnDbrm(%p)", __func__, static_cast<void*>(g_IpcConnDbrm));
  return xdiRtn_SUCCESS;
}

// Builds no sender id or SQL id: those fields stay 0 from startBody, and g_SqlId is not advanced.
XdiRtn xdiCreateShadow(XdiTblMeta* tbl, XdiColMeta* col) {
  static const char kFn[] = "xdiCreateShadow";
  if (argNull(kFn, "tbl", tbl)) return xdiRtn_INVALID_VALUE;
  const xi32 cols = tbl->colCnt;
  // The limit is (65,355 - 140) / 144 = 452 whole descriptions; 453 would overflow the body. A
  // zero or negative count passes here, finds no key below and answers xdiRtn_NOT_EXIST.
  if (cols > kMaxCols) {
    ULOG(L_MAJ, LIBXDI, kSrc, "%s> ERROR in table(%.128s): colCnt(%d) above %d", kFn, tbl->tblName, cols, kMaxCols);
    return xdiRtn_INVALID_VALUE;
  }
  // With no columns, col may be NULL. The loop below then does not run and the table counts as
  // having no shadow key.
  if (cols > 0 && argNull(kFn, "col", col)) return xdiRtn_INVALID_VALUE;
  bool keyed = false;
  // Stops at the first column whose colKey has the shadow-key bit.
  for (xi32 i = 0; i < cols && !keyed; ++i) keyed = (col[i].colKey & XDI_COL_KEY_SHADOW) != 0;
  if (!keyed) {
    ULOG(L_MAJ, LIBXDI, kSrc, "%s> ERROR in table(%.128s): shadow key does not exist", kFn, tbl->tblName);
    return xdiRtn_NOT_EXIST;
  }
  XdiExecSqlHead head;
  unsigned char* body = startBody(XDI_CMD_CREATE_SHADOW, tbl, &head);
  const size_t colBytes = sizeof(XdiColMeta) * static_cast<size_t>(cols);
  // For 452 columns this is 140 + 452 * 144 = 65,228 data bytes, so size is 65,384.
  head.mDataLen = static_cast<xi32>(sizeof(XdiTblMeta) + colBytes);
  const xui16 size = static_cast<xui16>(XDI_EXEC_SQL_HEAD_LEN + static_cast<xui32>(head.mDataLen));
  if (body != nullptr) {
    memcpy(body, &head, sizeof(head));
    // The table description goes out byte for byte as it lies in memory, followed directly by the
    // column array.
    memcpy(body + XDI_EXEC_SQL_HEAD_LEN, tbl, sizeof(XdiTblMeta));
    memcpy(body + XDI_EXEC_SQL_HEAD_LEN + sizeof(XdiTblMeta), col, colBytes);
  }
  const char* cmdText = xdiCmd2Str(XDI_CMD_CREATE_SHADOW);
  switch (sendShadow(size)) {
    case Sent::noConn:
      ULOG(L_MAJ, LIBXDI, kSrc,
           "%s> DISCONN ERROR: DB_rqExecSql(0x%08x) tblName(%.128s) msgSize(%d) g_IpcConnDbrm(%p) SQL{commadn(%s) "
           "dataLen(%d)}",
           kFn, DB_rqExecSql, tbl->tblName, size, static_cast<void*>(g_IpcConnDbrm), cmdText, head.mDataLen);
      return xdiRtn_CONN_ERROR;
    case Sent::failed:
      ULOG(L_MAJ, LIBXDI, kSrc,
           "%s> xdiSendIpcMsg ERROR: DB_rqExecSql(0x%08x) tblName(%.128s) msgSize(%d) g_IpcConnDbrm(%p) "
           "SQL{commadn(%s) dataLen(%d)}",
           kFn, DB_rqExecSql, tbl->tblName, size, static_cast<void*>(g_IpcConnDbrm), cmdText, head.mDataLen);
      return xdiRtn_DISCONNECTED;
    case Sent::ok:
      break;
  }
  ULOG(L_DEB0, LIBXDI, kSrc,
       "%s> xdiSendIpcMsg SUCCESS: DB_rqExecSql(0x%08x) tblName(%.128s) msgSize(%d) g_IpcConnDbrm(%p) "
       "SQL{command(%s) dataLen(%d)}",
       kFn, DB_rqExecSql, tbl->tblName, size, static_cast<void*>(g_IpcConnDbrm), cmdText, head.mDataLen);
  return xdiRtn_SUCCESS;
}

// Insert and update differ only in the command code rowOp writes into the head.
XdiRtn xdiInsertShadow(XdiTblMeta* tbl, xui8 vcId, xui32 rowId, void* dataPtr) {
  return rowOp(__func__, XDI_CMD_INSERT_SHADOW, tbl, vcId, rowId, dataPtr);
}

XdiRtn xdiUpdateShadow(XdiTblMeta* tbl, xui8 vcId, xui32 rowId, void* dataPtr) {
  return rowOp(__func__, XDI_CMD_UPDATE_SHADOW, tbl, vcId, rowId, dataPtr);
}

XdiRtn xdiDeleteShadow(XdiTblMeta* tbl, xui8 vcId, xui32 rowId) {
  return rowOp(__func__, XDI_CMD_DELETE_SHADOW, tbl, vcId, rowId, nullptr);
}

// The public entry checks the connection for NULL itself, because sendStep assumes one. The log
// line prints 0 for the missing connection.
Boolean xdiSendIpcMsg(xui32 msgId, xui16 msgSize, IpcConn* dirConn, IpcMsg* msg) {
  if (dirConn == nullptr) {
    ULOG(L_CRIT, APP, kSrc, "%s> ERROR: NULL dirConn(0x%x) msgId(0x%08x)", kSendFn, 0u, msgId);
    return uFalse;
  }
  return sendStep(msgId, msgSize, dirConn, msg) ? uTrue : uFalse;
}
