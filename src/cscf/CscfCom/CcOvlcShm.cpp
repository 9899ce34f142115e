// The overload segment and its two records (CcOvlc.h).
#include <unistd.h>

#include <cstring>

#include "CcCfgApp.h"
#include "CcGenShm.h"
#include "CcOvlc.h"
#include "Scfg.h"

T_ovldShm* g_ovldShm = nullptr;
T_OVLD_BCM* g_BCMOVLD = nullptr;
T_OVLD_LOCK* g_OVLDLOCK = nullptr;

namespace {

const char kSrc[] = "CcOvlc";
const char kFn[] = "ccInitOvldShm";
// How long a process waits for another to initialise the lock it reserved.
constexpr int kLockWaitMs = 1000;

xui32 sTblId(xui32 lowId) {
  xBlockID blk = 0;
  if (scfgGetBlkID("LCDH", &blk) != scfgRtnSucc) blk = 0;
  return (static_cast<xui32>(blk) << 16) + lowId;
}

// The overload record at uid 1: found, or stored all zero; when another
// process stored it between the find and the store, found again.
T_OVLD_BCM* sBcmRecord(T_OVLD_BCMShmUId* table, xui32 vc) {
  if (table == nullptr) return nullptr;
  T_OVLD_BCM* rec = nullptr;
  if (table->mFind(vc, CC_OVLD_UID, &rec, nullptr) == uTrue) return rec;
  T_OVLD_BCM blank;
  memset(&blank, 0, sizeof(blank));
  rec = table->mSet(vc, CC_OVLD_UID, &blank, nullptr);
  if (rec != nullptr) return rec;
  return table->mFind(vc, CC_OVLD_UID, &rec, nullptr) == uTrue ? rec : nullptr;
}

// Waits until the process that reserved the lock record has initialised
// its lock; null when it does not within the bound.
T_OVLD_LOCK* sWaitInitialised(T_OVLD_LOCK* rec) {
  for (int ms = 0; ms <= kLockWaitMs; ++ms) {
    if (__atomic_load_n(&rec->used, __ATOMIC_ACQUIRE) == 1) return rec;
    ccGenShmWaitMilli();
  }
  ULOG(L_CRIT, APP, kSrc, "<%s> lock record is reserved but never initialised", kFn);
  return nullptr;
}

// The lock record at uid 1. A process that finds it absent reserves the row
// (under the part's lock, so only one does), initialises the lock in place
// and only then publishes used = 1; a constructed mutex is never copied
// into the segment.
T_OVLD_LOCK* sLockRecord(T_OVLD_LOCKShmUId* table, xui32 vc) {
  if (table == nullptr) return nullptr;
  T_OVLD_LOCK* rec = nullptr;
  if (table->mFind(vc, CC_OVLD_UID, &rec, nullptr) == uTrue) return sWaitInitialised(rec);
  if (table->mPreISet(vc, CC_OVLD_UID, &rec, nullptr, uFalse) != uTrue) {
    // Another process reserved it first: use its record once it is ready.
    if (table->mFind(vc, CC_OVLD_UID, &rec, nullptr) != uTrue) return nullptr;
    return sWaitInitialised(rec);
  }
  rec->lock.mInit();
  __atomic_store_n(&rec->used, 1u, __ATOMIC_RELEASE);
  ULOG(L_DEB1, APP, kSrc, "<%s> lock record initialised", kFn);
  return rec;
}

}  // namespace

T_ovldShm::T_ovldShm(BkWorld* pWorld, GssEntity* pGssEntity, Boolean master)
    : T_GenShm(), mOVLD_BCM(nullptr), mOVLD_LOCK(nullptr) {
  InitEnv(pWorld, pGssEntity, master);
}

Boolean T_ovldShm::mInit_T_OVLD_BCMShmUId(xui32 tblId, void** member) {
  return mInitUIdTbl<T_OVLD_BCMShmUId>(tblId, member);
}
Boolean T_ovldShm::mInit_T_OVLD_LOCKShmUId(xui32 tblId, void** member) {
  return mInitUIdTbl<T_OVLD_LOCKShmUId>(tblId, member);
}

void T_ovldShm::mAddTables() {
  AddTable(sTblId(CC_TBL_OVLD_BCM), uFalse, CC_OVLD_BCM_MAX, mUIdTblSize<T_OVLD_BCMShmUId>(CC_OVLD_BCM_MAX));
  AddTable(sTblId(CC_TBL_OVLD_LOCK), uFalse, CC_OVLD_LOCK_MAX, mUIdTblSize<T_OVLD_LOCKShmUId>(CC_OVLD_LOCK_MAX));
}

void T_ovldShm::mInitTables() {
  mInit_T_OVLD_BCMShmUId(sTblId(CC_TBL_OVLD_BCM), reinterpret_cast<void**>(&mOVLD_BCM));
  mInit_T_OVLD_LOCKShmUId(sTblId(CC_TBL_OVLD_LOCK), reinterpret_cast<void**>(&mOVLD_LOCK));
}

Boolean ccInitOvldShm(BkWorld* pWorld, Boolean isMaster) {
  g_ovldShm = new T_ovldShm(pWorld, nullptr, isMaster);
  g_ovldShm->SetKey(static_cast<key_t>(ccGetShmFromSysParam("CSCF_OVLD", CC_OVLD_SHMKEY_DEF)));
  if (g_ovldShm->chkCluster("LCDH") != uTrue) {
    ULOG(L_CRIT, APP, kSrc, "<%s> g_ovldShm->chkCluster(LCDH) fail", kFn);
    return uFalse;
  }
  g_ovldShm->mAddTables();
  if (g_ovldShm->AttachShm() != uTrue) {
    ULOG(L_CRIT, APP, kSrc, "<%s> g_ovldShm->AttachShm() fail", kFn);
    return uFalse;
  }
  g_ovldShm->mInitTables();
  const xui32 vc = g_ovldShm->mClustIds[0];
  g_BCMOVLD = sBcmRecord(g_ovldShm->mOVLD_BCM, vc);
  g_OVLDLOCK = sLockRecord(g_ovldShm->mOVLD_LOCK, vc);
  if (g_BCMOVLD == nullptr || g_OVLDLOCK == nullptr) {
    // The checks need both records: without them they would run unguarded.
    ULOG(L_CRIT, APP, kSrc, "<%s> overload records not available: %s", kFn, errorData.string);
    g_BCMOVLD = nullptr;
    g_OVLDLOCK = nullptr;
    return uFalse;
  }
  ULOG(L_CRIT, APP, kSrc, "<%s> Test g_BCMOVLD->mCPS = %d", kFn, static_cast<int>(g_BCMOVLD->mCPS));
  return uTrue;
}
