// DbmEntity: the one client object of the process (g_DbmEntity), built by
// dbmOpen. It holds what the client knows of its world, its IPC entity, the
// addresses of the database HA monitor and of the replication manager, the
// handler table and the id of the running reconnect timer.
#ifndef DBMENTITY_H
#define DBMENTITY_H

#include "DbmType.h"
#include "IpcMsg.h"

class BkWorld;
class IpcEntity;

class DbmEntity {
 public:
  IpcID mMyIpcId;              // the process's own IPC id; for the logs
  Boolean mIsValid;            // uTrue once the handler table exists
  BkWorld* mWorld;             // whose 100 ms wheel runs the timers
  IpcEntity* mIpcEntity;       // sends and receives
  IpcPhysicalID mDbhaDstId;    // {0, "DBHA", 253, relay 15, physical}; 0 until mInitIpc
  xui32 mTimerId;              // the running reconnect timer; 0 when none runs
  DbmMsgArray* mMsgArray;      // handler table: 3 slots, growing by 1
  Boolean mReqDbrmConn;        // the process keeps shadow copies
  IpcPhysicalID mDbrmDstId;    // {0, "DBRM", own host, relay 15, physical}; 0 unless mReqDbrmConn

  // Stores the arguments and builds the handler table; mIsValid tells
  // whether it could be built.
  DbmEntity(BkWorld* world, IpcEntity* ipcEntity, const char* blkName, xInstID instId, IpcID ipcId,
            Boolean reqDbrmConn);
  // Releases the table; mWorld and mIsValid cleared.
  ~DbmEntity();
  DbmEntity(const DbmEntity&) = delete;
  DbmEntity& operator=(const DbmEntity&) = delete;

  // Hands the event to the first handler of its type, with that handler's
  // user pointer in event->mUserPtr.
  void mCallback(DbmEvent* event);
  // Looks up the monitor (and with mReqDbrmConn the replication manager) in
  // the configuration store, which it opens and leaves open.
  Boolean mGetDstId();
  // The DB_rsDbmOp handler row, the addresses and, with mReqDbrmConn, the
  // direct connection to the replication manager.
  Boolean mInitIpc();
  // Adds a handler, or replaces the handler of a type already registered.
  Boolean mRegEvent(DbmEventType type, DbmEventHandle eventHandle, void* userPtr);
  // Sends DB_rqDbmOp for `type` to the monitor.
  Boolean mReqEvent(DbmEventType type);
};

#endif  // DBMENTITY_H
