// The reaction to database status changes and the reconnect timer.
//
// The monitor's state is not kept: every status event carries the old and
// the new state, and only two transitions act. The reconnect timer of the
// client (g_DbmEntity->mTimerId) has two states:
//
//   state       | event                                      | action                          | next
//   ------------+--------------------------------------------+---------------------------------+---------
//   NONE (id 0) | ABNORMAL -> NORMAL (dbmHndReconnect)       | host := event's, start 1 s timer | RUNNING
//   NONE        | NORMAL -> ABNORMAL (dbmHndDisconnect, then | close all, host := event's,     | RUNNING
//               |   dbmHndReconnect)                         |   start 1 s timer               |
//   RUNNING     | either transition                          | cancel, (close all,) host, start | RUNNING
//   RUNNING     | tick: reconnect attempt fails (dbmReconnect)| none (runs on)                  | RUNNING
//   RUNNING     | tick: reconnect attempt succeeds           | cancel                          | NONE
//   RUNNING     | dbmClose                                   | cancel                          | NONE
//
// Invariant: at most one reconnect timer runs, and it aims at the host of the
// latest acting event. A host index the connection set refuses (above 1)
// leaves the host as it was; the timer is started all the same.
#include <cstring>

#include "Dbm.h"
#include "DbmLog.h"
#include "XdiConn.h"

namespace {

const char kSrc[] = "DbmEvent";

// The reconnect timer's period in seconds and its repeat count (unlimited).
constexpr unsigned int kReconnectSec = 1;
constexpr unsigned int kReconnectRepeat = 0;

void logChgDbHost(const char* fn, unsigned short dbHostIdx, Boolean ok) {
  if (ok == uTrue)
    DBM_LOG_AS(kSrc, fn, L_MAJ, "XDI_CHG_DBHOST succeed: dbHostIdx=%d", dbHostIdx);
  else
    DBM_LOG_AS(kSrc, fn, L_MAJ, "XDI_CHG_DBHOST fail: dbHostIdx=%d", dbHostIdx);
}

Boolean dbmHndReconnect(unsigned short dbHostIdx) {
  logChgDbHost(__func__, dbHostIdx, xdiChgDbHost(dbHostIdx));
  if (g_DbmEntity == nullptr) {
    DBM_LOG(kSrc, L_MAJ, "dbmSetTimer failed for dbmReconnect: no g_DbmEntity");
    return uFalse;
  }
  dbmCancelTimer(&g_DbmEntity->mTimerId);
  if (dbmSetTimer(&g_DbmEntity->mTimerId, kReconnectSec, kReconnectRepeat, dbmReconnect, nullptr) != uTrue) {
    DBM_LOG(kSrc, L_MAJ, "dbmSetTimer failed for dbmReconnect");
    return uFalse;
  }
  DBM_LOG(kSrc, L_DEB0, "dbmSetTimer succeed for dbmReconnect");
  return uTrue;
}

void dbmHndDisconnect() {
  if (g_DbmEntity != nullptr) dbmCancelTimer(&g_DbmEntity->mTimerId);
  DBM_LOG(kSrc, L_MAJ, "XDI_DISCONNECT will be executed");
  xdiVuvuzureDisconnect();
}

}  // namespace

DbmRtn dbmHndEvent(DbmEvent* event) {
  DBM_LOG(kSrc, L_DEB1, "###BEGIN###");
  if (event == nullptr) {
    DBM_LOG(kSrc, L_MAJ, "failed by null event(%p)", static_cast<void*>(event));
    return dbmRtn_BADARG;
  }
  if (event->mType != dbmEventType_DB_STATUS_CHANGED) {
    DBM_LOG(kSrc, L_WARN, "Handle event(%s) not implemented", dbmEventType2Str(event->mType));
    return dbmRtn_ERROR;
  }
  const DbmEventStatus s = event->u.mStatus;
  DbmText oldBuf, curBuf;
  const char* oldText = dbmStatus2Str(s.mOldStatus, &oldBuf);
  const char* curText = dbmStatus2Str(s.mCurStatus, &curBuf);
  if (s.mOldStatus == dbmStatus_DB_ABNORMAL && s.mCurStatus == dbmStatus_DB_NORMAL) {
    DBM_LOG(kSrc, L_CRIT, "DB STATUS CHANGED: %s -> %s: do reconnect to DB", oldText, curText);
    dbmHndReconnect(s.mDbHostIdx);
  } else if (s.mOldStatus == dbmStatus_DB_NORMAL && s.mCurStatus == dbmStatus_DB_ABNORMAL) {
    DBM_LOG(kSrc, L_CRIT, "DB STATUS CHANGED: %s -> %s: do disconnect to DB", oldText, curText);
    dbmHndDisconnect();
    dbmHndReconnect(s.mDbHostIdx);
  } else {
    DBM_LOG(kSrc, L_CRIT, "DB STATUS CHANGED: %s -> %s: do nothing", oldText, curText);
  }
  DBM_LOG(kSrc, L_DEB1, "###END###");
  return dbmRtn_SUCCESS;
}

void dbmChgDbHost(unsigned short dbHostIdx) { logChgDbHost(__func__, dbHostIdx, xdiChgDbHost(dbHostIdx)); }

Boolean dbmReconnect(BkTTm* bkTTm) {
  XdiRtn r = xdiVuvuzureReconnect(uFalse);
  if (r != xdiRtn_SUCCESS) {
    DBM_LOG(kSrc, L_MAJ, "XDI_RECONNECT failed(%d): retry DB connect after 1 second", static_cast<int>(r));
    return uTrue;
  }
  DBM_LOG(kSrc, L_MAJ, "XDI_RECONNECT succeed: cancel timer bkTTm{mTmID(%d)} g_DbmEntity{mTimerId(%d)}",
          bkTTm != nullptr ? static_cast<int>(bkTTm->mTmID) : 0,
          g_DbmEntity != nullptr ? static_cast<int>(g_DbmEntity->mTimerId) : 0);
  if (g_DbmEntity != nullptr) dbmCancelTimer(&g_DbmEntity->mTimerId);
  return uFalse;
}

Boolean dbmSetTimer(unsigned int* timerId, unsigned int sec, unsigned int repeat, BkTTmHandle ttmHandle,
                    void* userPtr) {
  BkTTmInfo info;
  memset(&info, 0, sizeof(info));
  info.mTimeMsec = static_cast<BkTTmMsec64>(sec) * 1000;
  info.mRepeatNum = repeat;
  info.mUserPtr = userPtr;
  info.mArg = nullptr;
  info.mArgSize = 0;
  info.mTTmHandle = ttmHandle;
  info.mRes = TTM_100Msec;
  info.mChunkSize = 0;
  BkRtn r = bkTTmSet(info, timerId);
  if (r != bkRtn_SUCCESS) {
    DBM_LOG(kSrc, L_MAJ, "bkTTmSet failed(%d): sec(%u) repeat(%d) ttmHandle(%p) userPtr(%p)", static_cast<int>(r), sec,
            static_cast<int>(repeat), reinterpret_cast<void*>(ttmHandle), userPtr);
    return uFalse;
  }
  DBM_LOG(kSrc, L_DEB0, "bkTTmSet succeed(%d): timerId(%p)(0x%08x) sec(%u) repeat(%d) ttmHandle(%p) userPtr(%p)",
          static_cast<int>(r), static_cast<void*>(timerId), *timerId, sec, static_cast<int>(repeat),
          reinterpret_cast<void*>(ttmHandle), userPtr);
  return uTrue;
}

Boolean dbmCancelTimer(unsigned int* timerId) {
  if (timerId == nullptr) {
    DBM_LOG(kSrc, L_MAJ, "timerId is NULL");
    return uFalse;
  }
  if (*timerId == 0) return uTrue;
  const unsigned int id = *timerId;
  BkRtn r = bkTTmCancel(id);
  *timerId = 0;
  if (r != bkRtn_SUCCESS) {
    DBM_LOG(kSrc, L_MAJ, "bkTTmCancel failed(%d): timerId(0x%08x), explicitly reset timerId to 0", static_cast<int>(r),
            id);
    return uFalse;
  }
  DBM_LOG(kSrc, L_DEB0, "bkTTmCancel succeed(%d): timerId(0x%08x), explicitly reset timerId to 0", static_cast<int>(r),
          id);
  return uTrue;
}
