// The announcement context table: its segment, format and attachment. The
// lines are those of the service's start-up (bcmPaInit), whose step this is.
#include "BcmPaMgr.h"

#include <unistd.h>

#include <cstring>
#include <new>

#include "BcmLog.h"
#include "BcmMain.h"
#include "BcmUtil.h"
#include "UShmHandler.h"

namespace {
const char kSrc[] = "BcmPa";
#define PA_LOG(lev, ...) BCM_LOG((lev), kSrc, __VA_ARGS__)
}  // namespace

xui32 g_bcmPaShmMaxRetryCnt = 0;
UShmHandler* g_bcmPaShm = nullptr;

Boolean bcmPaMgrOpen(BcmMain* f) {
  if (!bcmChkNull(kSrc, f, "BCM_INSTANCE")) return uFalse;
  const char* fn = "bcmPaInit";
  BcmCapaFactor factor;
  memset(&factor, 0, sizeof(factor));
  BcmCapaInfo capa;
  memset(&capa, 0, sizeof(capa));
  bcmUtilGetCapaFactor(&factor, f->mSysType);
  bcmUtilCalCapaInfo(factor, &capa);
  const xui32 cap = capa.mMaxCallNum;
  // Clamps the cluster count to 2, the size of clustIds below: an mClustNum of 3 becomes 2, while
  // 0 or 1 is kept as it is.
  const xui32 clustNum = f->mClustNum < 2 ? f->mClustNum : 2;
  const size_t size = BcmPaMgr::mGetRequiredSize(clustNum, cap);
  PA_LOG(L_MIN, "<%s> : BcmPaMgr required size(%u) in clustNum(%u) maxEleNum(%u)", fn, static_cast<unsigned>(size),
         clustNum, cap);

  UShmHandler* shm = new (std::nothrow) UShmHandler();
  if (shm == nullptr) {
    PA_LOG(L_MIN, "<%s> : new UShmHandler() fail", fn);
    return uFalse;
  }
  // Zero keeps the handler's own retry count; any other value replaces it before mOpen, so it also
  // bounds the wait loop below.
  if (g_bcmPaShmMaxRetryCnt != 0) shm->mMaxRetryCnt = g_bcmPaShmMaxRetryCnt;
  const key_t key = static_cast<key_t>(bcmUtilGetShmKey("CSCF_BCM_PA_CONTEXT_SHMKEY"));
  // Instance 0 opens as master; every other instance opens as non-master.
  const Boolean isMaster = f->mInstID == 0 ? uTrue : uFalse;
  if (shm->mOpen(key, size, isMaster) != uTrue) {
    PA_LOG(L_MIN, "<%s> : Open shared memory fail. key(0x%08x) size(%u) isMaster(%u)", fn,
           static_cast<unsigned>(key), static_cast<unsigned>(size), static_cast<unsigned>(isMaster));
    // The handler is freed only on this path, and g_bcmPaShm is still null; failures after the
    // next line leave it set.
    delete shm;
    return uFalse;
  }
  g_bcmPaShm = shm;

  BcmPaMgr* mgr = new (std::nothrow) BcmPaMgr(shm->mShmPtr, 0);
  if (mgr == nullptr) {
    PA_LOG(L_MIN, "<%s> : new BcmPaMgr() fail", fn);
    return uFalse;
  }
  f->mPaMgr = mgr;

  xui32 clustIds[2] = {0, 0};
  // Copies the virtual cluster id of each served cluster; slots beyond clustNum stay 0.
  for (xui32 i = 0; i < clustNum; ++i) clustIds[i] = f->mClustInfo[i].mVClustID;

  // The process that created the segment formats it: first uid 1, cap elements, table id -1, the
  // clamped clusters, and no notification or replication arguments.
  if (shm->mIsCreated == uTrue) {
    if (mgr->mInit(size, 1, cap, nullptr, nullptr, nullptr, -1, clustNum, clustIds, nullptr, uFalse) != uTrue) {
      PA_LOG(L_MIN, "<%s> : BCM_PA_MGR->mInit(%u,%u,%u) fail. err(%s)", fn, static_cast<unsigned>(size), 1u, cap,
             errorData.string);
      return uFalse;
    }
    PA_LOG(L_MIN, "<%s> : BCM_PA_MGR->mInit() OK. CallNum(%u) ClustNum(%u)", fn, cap, clustNum);
    return uTrue;
  }

  // Another instance formats the table: wait for its mark. The count moves
  // on every attempt, logged or not, so a table that is never completed
  // fails after mMaxRetryCnt waits.
  xui32 count = 0;
  while (mgr->mChkInitCompleted(-1) != uTrue) {
    ++count;
    PA_LOG(L_MIN, "<%s> : Wait for Initialize. count(%u/%u) ", fn, count, shm->mMaxRetryCnt);
    // With a count of 60, the 61st failed check returns after 60 one-second sleeps.
    if (count > shm->mMaxRetryCnt) {
      PA_LOG(L_MIN, "<%s> BCM_PA_MGR Initialize fail. (polling timeout)", fn);
      return uFalse;
    }
    sleep(1);
  }
  PA_LOG(L_MIN, "<%s> : BCM_PA_MGR Initialize Completed. tableId(%u)", fn, static_cast<unsigned>(-1));
  // Attaches to the table another process formatted, across every virtual cluster; uFalse if
  // refused.
  if (mgr->mChgNtfyUser(-1, nullptr, nullptr, GEN_SHM_ALL_VCLUSTER, nullptr) != uTrue) {
    PA_LOG(L_MIN, "<%s> : BCM_PA_MGR->mChgNtfyUser() fail. err(%s0", fn, errorData.string);
    return uFalse;
  }
  PA_LOG(L_MIN, "<%s> : BCM_PA_MGR->mChgNtfyUser()OK. CallNum(%u) ClustNum(%u)", fn, cap, clustNum);
  return uTrue;
}

