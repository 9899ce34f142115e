// The database-state monitor client: the process's end of its link with the
// database HA monitor (block "DBHA", instance 0, this host). The monitor
// tells its clients when the state of the database changes; the client drops
// the database connections when the database goes abnormal, points the main
// connection at the host the monitor names, and tries to reconnect every
// second until the connection is back.
//
// Start-up: dbmOpen once (it also opens the direct connection to the
// database replication manager "DBRM" when the process keeps shadow copies),
// dbmRegEvent for dbmEventType_DB_STATUS_CHANGED with a handler that passes
// every event to dbmHndEvent. Everything runs on the process's one thread:
// DB_rsDbmOp and timer expiries arrive through the event world, handlers run
// to completion, nothing is locked.
//
// Every line goes through dbmLogMsg under library bit APP and starts with the
// name of the writing routine ("%s> "); entry and exit of the API routines
// are traced as "###BEGIN###" and "###END###" at DEB1.
#ifndef DBM_H
#define DBM_H

#include <sys/types.h>

#include "BkTTm.h"
#include "BlkEntity.h"
#include "DbmEntity.h"
#include "DbmType.h"
#include "IpcEntity.h"
#include "UText.h"

// The client; NULL until dbmOpen built it and after dbmClose.
extern DbmEntity* g_DbmEntity;
// Append " [thr#%lu]" with the thread id to every line (off in this process).
extern Boolean g_DbmThrIdPrn;
// The client's IPC handler table: {"DB_rsDbmOp", 0x02000BC6, dbmRecvIpcMsg,
// NULL} and an all-zero row.
extern IpcMsgHandler gDbmIpcMsg[2];

// Builds the client and sets up its IPC side: the DB_rsDbmOp handler row on
// ipcEntity, the monitor's address, and with reqDbrmConn the replication
// manager's address and the direct connection to it. The world must have its
// 100 ms timer wheel. dbmRtn_SUCCESS: events can arrive. dbmRtn_BADARG for
// NULL arguments; dbmRtn_ERROR when the client cannot be built (no client
// left) or its IPC side fails (the client stays in g_DbmEntity). A second
// call only replaces the world, IPC entity, own id and the DBRM flag.
DbmRtn dbmOpen(BkWorld* bkWorld, IpcEntity* ipcEntity, char* blkName, xInstID instId, IpcID ipcId,
               Boolean reqDbrmConn);
// The same from the block skeleton record (read only, mIsValid required),
// and it creates the world's 100 ms timer wheel after the IPC side.
DbmRtn dbmOpen(BlkEntity* blkEntity, Boolean reqDbrmConn);
// Stops the reconnect timer, destroys the client, g_DbmEntity NULL. The
// handler row stays in the IPC table and drops what arrives.
void dbmClose();

// Registers eventHandle for events of `type` with userPtr, which the handler
// finds in event->mUserPtr. A type registered again keeps its slot and first
// user pointer and gets the new handler. dbmRtn_BADARG without a client or
// handler; dbmRtn_ERROR when the table cannot take it.
DbmRtn dbmRegEvent(DbmEventType type, DbmEventHandle eventHandle, void* userPtr);
// Sends DB_rqDbmOp for `type` to the monitor; no answer is awaited.
// dbmRtn_BADARG without a valid client; dbmRtn_ERROR when it cannot be sent.
DbmRtn dbmReqEvent(DbmEventType type);
// The reaction to a status change (the handler calls it):
//
//   mOldStatus   -> mCurStatus  | action
//   -------------+--------------+----------------------------------------------
//   DB_ABNORMAL  -> DB_NORMAL   | point at host mDbHostIdx, (re)start the timer
//   DB_NORMAL    -> DB_ABNORMAL | close every connection, then as above
//   any other pair              | nothing (logged)
//
// dbmRtn_SUCCESS for every status event; dbmRtn_BADARG for NULL,
// dbmRtn_ERROR for another event type.
DbmRtn dbmHndEvent(DbmEvent* event);
// Points the main connection's next connect at host dbHostIdx (0 or 1).
void dbmChgDbHost(unsigned short dbHostIdx);
// IPC handler of DB_rsDbmOp: status events of 32 bytes or more go to the
// registered handler; shorter bodies, other types and other ids are dropped
// with a log line.
void dbmRecvIpcMsg(IpcEntity* ipcEntity, IpcConn* ipcConn, IpcMsg* ipcMsg, void* userPtr);

// Starts a timer of `sec` seconds on the 100 ms wheel, repeated `repeat`
// times (0: until the handler returns uFalse); its id into *timerId. uTrue
// when set.
Boolean dbmSetTimer(unsigned int* timerId, unsigned int sec, unsigned int repeat, BkTTmHandle ttmHandle,
                    void* userPtr);
// Cancels *timerId (0: none runs) and sets it to 0 in every case; uFalse when
// the cancel failed or timerId is NULL. Allowed inside the timer's handler.
Boolean dbmCancelTimer(unsigned int* timerId);
// The reconnect timer's handler: one reconnect attempt per second until one
// succeeds.
Boolean dbmReconnect(BkTTm* bkTTm);

// The local loopback name for a direct link to the monitor: "localhost6"
// (IPv6) when it resolves, else "localhost" (IPv4); `host` must hold 11
// bytes. With `port`: "DMB_PORT" of the configuration store, 11245 without
// it; with `connNum`: 32. The store is closed again only when this call
// opened it. uFalse when neither name resolves or the store cannot be opened.
Boolean dbmUtilGetConnInfo(BkIPvMode* ipmode, char* host, unsigned short* port, unsigned int* connNum);
// Fills blkInfo (all but mBlkStatus) for one block instance from the open
// configuration store; uFalse (MAJ line) at the first lookup that fails.
Boolean dbmGetBlkInfo(char* blkName, xInstID instId, DbmBlkInfo* blkInfo);

// Writes all n bytes (interrupted calls repeated): n, or -1 (CRIT line) on
// failure. Reads up to n bytes, stopping early at end of file: the count,
// or -1 (CRIT line) on failure.
ssize_t dbmWriten(int fd, const void* vptr, size_t n);
ssize_t dbmReadn(int fd, void* vptr, size_t n);

// Logging. dbmLogMsg writes "%s> " with func, the message and the optional
// thread id as one line of at most 10,240 bytes (longer text is cut), when
// logMask meets g_procMask and logLevel meets g_logLev; the finished line is
// handed to uLogGen as text. dbmLogSys adds ": " and the text of the current
// errno.
xi32 dbmLogOpen(char* blkName, int instId, Boolean dbmThrIdPrn);
xi32 dbmLogClose();
void dbmLogMsg(const char* file, int line, const char* func, xui32 logMask, xui32 logLevel, const char* fmt, ...)
    __attribute__((format(printf, 6, 7)));
void dbmLogSys(const char* file, int line, const char* func, xui32 logMask, xui32 logLevel, const char* fmt, ...)
    __attribute__((format(printf, 6, 7)));

// Printers. dbmEventType2Str: constant texts, "unknown[%u]" in a static
// buffer. The next three write into buff or, when it is NULL, a static
// buffer, and return it. dbmEvent2Str: a static 1,024-byte buffer. Each
// static buffer is overwritten by the next call.
using DbmText = UText<32>;
char* dbmEventType2Str(DbmEventType type);
char* dbmStatus2Str(DbmStatus status, DbmText* buff);
char* dbmConnState2Str(DbmConnState state, DbmText* buff);
char* dbmRtn2Str(DbmRtn rtn, DbmText* buff);
char* dbmEvent2Str(DbmEvent* event);

// Grow notification of the handler table.
void dbmMsgArrayGrowFn(void* gen, int oldMaxEleNum);

#endif  // DBM_H
