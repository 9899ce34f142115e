// Shadow copies: a process that keeps tables in the database without writing
// them itself hands every change to the database replication manager (block
// "DBRM" on its own host) over one direct IPC connection, as DB_rqExecSql
// messages carrying either a table description (create the shadow) or one
// row change (insert, update, delete) of one virtual cluster.
//
// Messages go one way: nothing waits for or handles an answer; a result only
// says whether the message was handed to the connection. Nothing is retried
// or queued: a change that could not be sent is lost for the shadow.
//
// DB_rqExecSql body (host byte order, copied as it lies in memory):
//
//   offset size field       CREATE            INSERT/UPDATE   DELETE
//   0      4    command     0                 1 / 2           3
//   4      128  table name  tblName, NUL-padded (all commands)
//   132    4    reserved (0)
//   136    1    VCID        0                 vcId            vcId
//   137    3    reserved (0)
//   140    4    ROWID       0                 rowId           rowId
//   144    4    sender id   0                 g_IpcId         g_IpcId
//   148    4    SQL id      0                 g_SqlId         g_SqlId
//   152    4    data length 140 + 144*colCnt  rowSize         0
//   156    ...  data        XdiTblMeta, then  the row image   none
//                           colCnt XdiColMeta
//
// Fields a command does not use are sent as 0. The whole body must fit the
// IPC body limit (65,511 bytes): at most 452 column descriptions, row images
// of at most 65,355 bytes; larger input is refused with xdiRtn_INVALID_VALUE
// and nothing is sent.
//
// Messages are built in place in the process's shared send buffer g_IpcMsg
// and sent before the operation returns. One thread (the world's).
#ifndef XDIAPP_H
#define XDIAPP_H

#include "IpcEntity.h"
#include "IpcMsg.h"
#include "XdiType.h"

constexpr xui32 DB_rqExecSql = 0x01000BD6;

// The fixed part of a DB_rqExecSql body; the data follows it.
struct XdiExecSqlHead {
  xi32 mCommand;       // XdiCmd
  char mTblName[128];
  xui32 mReserved1;
  xui8 mVcId;
  xui8 mReserved2[3];
  xui32 mRowId;
  xui32 mSenderId;     // IpcPhysicalID of the sender
  xui32 mSqlId;
  xi32 mDataLen;
};
static_assert(sizeof(XdiExecSqlHead) == 156, "DB_rqExecSql fixed part is 156 bytes");
static_assert(offsetof(XdiExecSqlHead, mTblName) == 4 && offsetof(XdiExecSqlHead, mVcId) == 136 &&
                  offsetof(XdiExecSqlHead, mRowId) == 140 && offsetof(XdiExecSqlHead, mSenderId) == 144 &&
                  offsetof(XdiExecSqlHead, mSqlId) == 148 && offsetof(XdiExecSqlHead, mDataLen) == 152,
              "DB_rqExecSql field offsets");

constexpr xui32 XDI_EXEC_SQL_HEAD_LEN = sizeof(XdiExecSqlHead);
constexpr xui32 XDI_EXEC_SQL_DATA_MAX = IPC_MSG_TCP_BODY_MAX - XDI_EXEC_SQL_HEAD_LEN;  // 65,355

// The direct connection to the replication manager; NULL until
// xdiConnectShadow got one.
extern IpcConn* g_IpcConnDbrm;
// Sender id of row messages: the process's own physical address once
// xdiConnectShadow ran (relay 15 and all else 0 before).
extern IpcPhysicalID g_IpcId;
// Running number of row messages, from 0 at process start; only grows
// (wraps at 2^32), also across a message that could not be sent.
extern xui32 g_SqlId;

// Opens the direct connection to ipcPhyId through ipcEntity (the IPC layer's
// default options: it reconnects by itself) and sets g_IpcId. The object is
// usually not connected yet when this returns; every send checks its state.
// xdiRtn_SUCCESS; xdiRtn_CONN_ERROR when the request fails or no entity is
// given; xdiRtn_INVAILD_HANDLE when no connection object came back. A later
// call replaces g_IpcConnDbrm with the new object.
XdiRtn xdiConnectShadow(IpcEntity* ipcEntity, IpcPhysicalID ipcPhyId);

// Sends the description of tbl and its tbl->colCnt columns at col. Only a
// table with a shadow key column (colKey bit 0x10) is sent: else
// xdiRtn_NOT_EXIST. xdiRtn_SUCCESS sent; xdiRtn_CONN_ERROR before
// xdiConnectShadow; xdiRtn_DISCONNECTED when the connection is not up or the
// send failed; xdiRtn_INVALID_VALUE for NULL arguments or too many columns.
XdiRtn xdiCreateShadow(XdiTblMeta* tbl, XdiColMeta* col);

// Send one row change of the table tbl (only tblName and rowSize are read):
// insert and update carry tbl->rowSize bytes from dataPtr, delete carries
// none. Each consumes one SQL id, also when the message cannot be sent.
// Results as xdiCreateShadow; xdiRtn_INVALID_VALUE (no SQL id used) for NULL
// arguments, a negative rowSize or a row beyond XDI_EXEC_SQL_DATA_MAX.
XdiRtn xdiInsertShadow(XdiTblMeta* tbl, xui8 vcId, xui32 rowId, void* dataPtr);
XdiRtn xdiUpdateShadow(XdiTblMeta* tbl, xui8 vcId, xui32 rowId, void* dataPtr);
XdiRtn xdiDeleteShadow(XdiTblMeta* tbl, xui8 vcId, xui32 rowId);

// The send step on its own: msg (msgSize body bytes already in place) gets
// mMsgID msgId, the own physical address as source and its body length, and
// goes out on dirConn. uTrue when sent; uFalse (CRIT or MAJ line) for a NULL
// connection or message, a connection that is not up, or a failed send.
Boolean xdiSendIpcMsg(xui32 msgId, xui16 msgSize, IpcConn* dirConn, IpcMsg* msg);

#endif  // XDIAPP_H
