// The frame's monitors of the platform libraries: IPC connection events
// (the direct link to the database replication manager), the end of IPC
// initialisation, HA events of the served clusters and database-state
// events.
//
// HA status of a served cluster, as stored in BcmClustInfo::mHaStatus (the
// load-distributor gate reads it):
//
//   stored \ event's new  | active (ACTIVE, ACT_ALONE)   | not active
//   ----------------------+------------------------------+-----------------------------
//   active                | no action, stored kept       | release OPTIONS contexts,
//   UNKNOWN               | mHaSby2ActFn, store new      |   mHaAct2SbyFn, store new
//   STANDBY, SBY_ALONE    | mHaSby2ActFn, store new      | no action, stored kept
//
// The decision reads the event's old status (the HA manager's view), not the
// stored one; an event whose new status is active reloads the framework's
// parameters before anything else, also on an active-to-active change.
#include "BcmLog.h"
#include "BcmMain.h"
#include "BcmOpt.h"
#include "Dbm.h"
#include "HaText.h"
#include "IpcUtil.h"
#include "XdiApp.h"

namespace {

const char kSrc[] = "BcmMain";
const char kStars[] = "************************************************************************";
static_assert(sizeof(kStars) == 73, "a line of 72 stars");

bool sIsActive(HaStatus s) { return s == haStatus_ACTIVE || s == haStatus_ACT_ALONE; }

// The peer is the replication manager when instance, block, host and kind
// agree; the relay nibble is not part of a block's identity. Without a
// monitor client no connection is that link.
bool sIsDbrmLink(const IpcConn* conn) {
  if (conn == nullptr || g_DbmEntity == nullptr) return false;
  const IpcPhysicalID& a = conn->mPhID;
  const IpcPhysicalID& b = g_DbmEntity->mDbrmDstId;
  return a.mChoice == b.mChoice && a.mHostID == b.mHostID && a.mBlkID == b.mBlkID && a.mInstID == b.mInstID;
}

void sReloadParms(BcmMain* bcm) {
  bcm->mInitSipParm();
  bcm->mUpdateSipParm();
  bcm->mUpdateSipTrsTimer();
  bcm->mUpdateTCPParm();
  bcm->mUpdatePA();
  bcm->mUpdateCP();
  bcm->mUpdateParm();
}

}  // namespace

void bcmIpcEventHandler(IpcEntity* entity, IpcConn* conn, IpcConnState state) {
  static const char fn[] = "bcmIpcEventHandler";
  if (conn == nullptr) return;
  BCM_LOG(L_MIN, kSrc, "<%s> : %s State(%s)", fn, conn->mPrintInfo(), ipcUtilConnState2Str(state));
  if (!sIsDbrmLink(conn)) return;
  switch (state) {
    case IpcConnState_CONNECTED: {
      BCM_LOG(L_MAJ, kSrc, "<%s> : IpcConnState_CONNECTED with DBRM", fn);
      BcmMain* bcm = BcmMain::sInstance;
      if (bcm != nullptr && bcm->mCBList.mInitShadowFn != nullptr) bcm->mCBList.mInitShadowFn();
      break;
    }
    case IpcConnState_ABORT:
      BCM_LOG(L_MAJ, kSrc, "<%s> : %s with DBRM ABORT", fn, ipcUtilConnState2Str(state));
      xdiConnectShadow(entity, g_DbmEntity->mDbrmDstId);
      break;
    case IpcConnState_CLOSE:
      BCM_LOG(L_MAJ, kSrc, "<%s> : %s with DBRM", fn, ipcUtilConnState2Str(state));
      break;
    default:
      BCM_LOG(L_MAJ, kSrc, "<%s> : unknown %s with DBRM", fn, ipcUtilConnState2Str(state));
      break;
  }
}

void bcmIpcInitCompleteFn(IpcEntity*) {
  static const char fn[] = "bcmIpcInitCompleteFn";
  BcmMain* bcm = BcmMain::sInstance;
  BCM_LOG(L_CRIT, kSrc, "<%s> : IPC Init Complete", fn);
  if (bcm == nullptr) return;
  BCM_LOG(L_MIN, kSrc, "<%s> : BCM_INSTANCE->mNrcService =  %d", fn, static_cast<int>(bcm->mNrcService));
  if (bcm->mNrcService == uFalse) {
    bcm->mNrcService = uTrue;
    BCM_LOG(L_MIN, kSrc, "<%s> : BCM_INSTANCE->mNrcService FALSE -> TRUE ", fn);
  }
}

void bcmHaEventHandler(HaEvent* event) {
  static const char fn[] = "bcmHaEventHandler";
  BcmMain* bcm = BcmMain::sInstance;
  if (event == nullptr || bcm == nullptr) return;
  BCM_LOG(L_CRIT, kSrc, "<%s> : %s", fn, haEvent2Str(event));
  if (event->mType == haEventType_SERVICE) return;
  if (event->mType != haEventType_HA_STATUS_CHANGED) {
    BCM_LOG(L_MIN, kSrc, "<%s> : Not Implemented Type(%s)", fn, haEventType2Str(event->mType));
    return;
  }
  HaEventStatus* st = &event->u.mStatus;
  BcmClustInfo* clust = bcm->mGetClustInfo(st->mVClustID);
  if (clust == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : I have no clustInfo(%u)", fn, static_cast<unsigned>(st->mVClustID));
    return;
  }
  HaStatusText oldText, curText;
  BCM_LOG(L_CRIT, kSrc, "%s", kStars);
  BCM_LOG(L_CRIT, kSrc, "   HA STATUS CHANGED (%s) ---> (%s) :: VIRTUAL CLUSTER(%u)",
          haStatus2Str(st->mOldStatus, &oldText), haStatus2Str(st->mCurStatus, &curText),
          static_cast<unsigned>(st->mVClustID));
  BCM_LOG(L_CRIT, kSrc, "%s", kStars);

  bool newActive = sIsActive(st->mCurStatus);
  bool oldActive = sIsActive(st->mOldStatus);
  if (newActive) {
    BCM_LOG(L_MIN, kSrc, "RELOAD SYSTEM PARAMETER");
    sReloadParms(bcm);
  }
  // The callbacks may re-enter the frame; the cluster record is read again
  // after them through the lookup, never through a kept pointer.
  xVClustID vc = st->mVClustID;
  if (newActive && !oldActive) {
    if (bcm->mCBList.mHaSby2ActFn != nullptr) bcm->mCBList.mHaSby2ActFn(st);
  } else if (!newActive && (oldActive || st->mOldStatus == haStatus_UNKNOWN)) {
    bcmOptReleaseCTX(vc);
    if (bcm->mCBList.mHaAct2SbyFn != nullptr) bcm->mCBList.mHaAct2SbyFn(st);
  } else {
    BCM_LOG(L_DEB0, kSrc, "<%s> : No Action", fn);
    return;
  }
  clust = bcm->mGetClustInfo(vc);
  if (clust != nullptr) clust->mHaStatus = st->mCurStatus;
}

void handleDbm(DbmEvent* event) {
  static const char fn[] = "handleDbm";
  if (event == nullptr) {
    BCM_LOG(L_MAJ, kSrc, "<%s> input fail. event is null", fn);
    return;
  }
  BCM_LOG(L_MAJ, kSrc, "<%s> DB EVENT: %s", fn, dbmEvent2Str(event));
  if (event->mType == dbmEventType_DB_STATUS_CHANGED) {
    DbmText oldText, curText;
    BCM_LOG(L_MAJ, kSrc, "<%s> DB STATUS CHANGED: [%s] => [%s]", fn,
            dbmStatus2Str(event->u.mStatus.mOldStatus, &oldText), dbmStatus2Str(event->u.mStatus.mCurStatus, &curText));
    dbmHndEvent(event);
    return;
  }
  BCM_LOG(L_WARN, kSrc, "<%s> event(%s) is not implemented", fn, dbmEventType2Str(event->mType));
}
