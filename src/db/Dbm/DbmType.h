// Records of the database-state monitor client: the enumerations, the event
// that handlers get (byte for byte the body of both messages exchanged with
// the database HA monitor "DBHA"), the handler row and table, and the block
// record of dbmGetBlkInfo.
//
// DB_rqDbmOp (0x01000BC6, client to monitor) and DB_rsDbmOp (0x02000BC6,
// monitor to client) both carry one DbmEvent of 32 bytes in host byte order:
//
//   offset size field
//   0      4    mType (DbmEventType)
//   4      4    padding
//   8      8    mUserPtr (written by the client before a handler runs; no
//               meaning on the wire)
//   16     12   u: status  mDbHostIdx (2) at 16, padding 18-19,
//                          mCurStatus (4) at 20, mOldStatus (4) at 24
//                  service mState (4) at 16
//                  mode    mOldMode (4) at 16, mCurMode (4) at 20
//   28     4    padding
//
// A request carries only mType; every other byte is 0.
#ifndef DBMTYPE_H
#define DBMTYPE_H

#include <cstddef>

#include "BkType.h"
#include "GenArray.h"
#include "ScfgId.h"
#include "UType.h"

constexpr xui32 DB_rqDbmOp = 0x01000BC6;
constexpr xui32 DB_rsDbmOp = 0x02000BC6;
constexpr xui32 DBM_EVENT_LEN = 32;

// The wire enumerations have a fixed 32-bit type: any value a peer sends is
// a value of the type.
enum DbmStatus : xui32 {
  dbmStatus_DB_INIT = 1,
  dbmStatus_DB_NORMAL = 2,
  dbmStatus_DB_ABNORMAL = 4,
  dbmStatus_DB_REPGAP = 8,
  dbmStatus_DB_OVERLOAD = 16
};

enum DbmEventType : xui32 {
  dbmEventType_DB_STATUS_CHANGED = 1,
  dbmEventType_SERVICE = 2,
  dbmEventType_MAX_COUNT = 3
};

enum DbmConnState : xui32 {
  dbmConnState_CONNECTED = 1,
  dbmConnState_DISCONNECTED = 2,
  dbmConnState_CLOSED = 3
};

enum DbmMode : xui32 {
  dbmMode_DB_CONNECT = 1,
  dbmMode_DB_DISCONNECT = 2,
  dbmMode_DB_MONITOR = 3,
  dbmMode_DB_TIMEOUT = 4
};

enum DbmRtn : int {
  dbmRtn_SUCCESS = 0,
  dbmRtn_ERROR = 1,
  dbmRtn_BADARG = 2,
  dbmRtn_NOTCONN = 3,
  dbmRtn_SENDFAIL = 4
};

enum DbmBlkStatus : int { dbmBlkStatus_INIT = 0, dbmBlkStatus_NORM = 1 };

struct DbmEventStatus {
  xui16 mDbHostIdx;       // the database host the process is to use
  DbmStatus mCurStatus;   // the new state
  DbmStatus mOldStatus;   // the previous state
};

struct DbmEventConn {
  DbmConnState mState;
};

struct DbmEventMode {
  DbmMode mOldMode;
  DbmMode mCurMode;
};

struct DbmEvent {
  DbmEventType mType;
  void* mUserPtr;
  union {
    DbmEventStatus mStatus;  // dbmEventType_DB_STATUS_CHANGED
    DbmEventConn mConn;      // dbmEventType_SERVICE
    DbmEventMode mMode;
  } u;
};
static_assert(sizeof(DbmEvent) == DBM_EVENT_LEN, "DbmEvent is 32 bytes");
static_assert(offsetof(DbmEvent, mType) == 0 && offsetof(DbmEvent, mUserPtr) == 8 && offsetof(DbmEvent, u) == 16,
              "DbmEvent field offsets");
static_assert(offsetof(DbmEvent, u) + offsetof(DbmEventStatus, mCurStatus) == 20 &&
                  offsetof(DbmEvent, u) + offsetof(DbmEventStatus, mOldStatus) == 24 &&
                  offsetof(DbmEvent, u) + offsetof(DbmEventMode, mCurMode) == 20,
              "DbmEvent status and mode offsets");

// A handler gets every delivered event of its type; it must not keep the
// pointer.
typedef void (*DbmEventHandle)(DbmEvent* event);

// One registered handler.
struct DbmMsgHandler {
  DbmEventType mType;
  void* mUserPtr;
  DbmEventHandle mHandleFn;
};

using DbmMsgArray = GenArray<DbmMsgHandler>;
using DbmMsgArrayEle = GenArrayEle<DbmMsgHandler>;

// What dbmGetBlkInfo finds about one block instance.
struct DbmBlkInfo {
  DbmBlkStatus mBlkStatus;  // not written by dbmGetBlkInfo
  char mBlkName[64];
  xBlockID mBlkId;
  xInstID mInstId;
  IpcID mIpcId;
  xHostID mHostId;
  BkIPvMode mIpMode;
  char mLocalIp[47];
  xui16 mPort;
  xui32 mMaxStamp;
};

#endif  // DBMTYPE_H
