/*
 * Carries T_GenShm's non-template steps. InitEnv resets the object, chkCluster asks the HA library
 * which virtual clusters the named block serves on this host, and AddTable records table slots.
 * AttachShm then lays those slots out back to back, opens the segment and, for a reader, waits on
 * the head's init word. The per-table template steps use mFindTbl and mAddSync on the same slots.
 * The file-level sWait lets test code replace the retry count and the one-second and
 * one-millisecond sleeps, and ccIsHaActiveVC is a standalone HA query.
 */
#include "CcGenShm.h"

#include <unistd.h>

#include <cstring>

#include "Ha.h"
#include "Scfg.h"
#include "UShm.h"

namespace {

const char kSrc[] = "CcGenShm";
// The retry count InitEnv asks of the handler (refused before the open).
constexpr xui32 kWantedRetryCnt = 3600;

// All zero and null means the real sleeps and the handler's own retry count.
CcGenShmWait sWait = {0, nullptr, nullptr};

// The init word is the head's mReserved field; the reader loop and both setters go through here so
// they touch the same word.
xui64* sInitWord(UShmHandler* h) { return &h->mShmHead->mReserved; }

}  // namespace

// Copied by value, so the caller's struct need not outlive the call.
void ccGenShmSetWait(const CcGenShmWait* wait) {
  if (wait == nullptr)
    sWait = CcGenShmWait{0, nullptr, nullptr};
  else
    sWait = *wait;
}

void ccGenShmWaitMilli() {
  if (sWait.mMilliFn != nullptr)
    sWait.mMilliFn();
  else
    usleep(1000);
}

void ccGenShmLogFormat(const T_GenShm* shm, const T_tblShm* tbl, Boolean withTuMax) {
  if (withTuMax == uTrue)
    ULOG(L_MIN, APP, kSrc, "shmPtr(%p) offset(%16lu) tbl->TbSize %16lu tbl->TuMax %08d tbl->TbId %d VcCnt(%d)",
         static_cast<void*>(shm->shmPtr), static_cast<unsigned long>(tbl->OffSet),
         static_cast<unsigned long>(tbl->TbSize), static_cast<int>(tbl->TuMax), static_cast<int>(tbl->TbId),
         static_cast<int>(shm->mClustCnt));
  else
    ULOG(L_MIN, APP, kSrc, "shmPtr(%p) offset(%16lu) tbl->TbSize %16lu tbl->TbId %d VcCnt(%d)",
         static_cast<void*>(shm->shmPtr), static_cast<unsigned long>(tbl->OffSet),
         static_cast<unsigned long>(tbl->TbSize), static_cast<int>(tbl->TbId), static_cast<int>(shm->mClustCnt));
}

T_GenShm::T_GenShm()
    : mGssEntity(nullptr),
      mWorld(nullptr),
      mGssVcCnt(0),
      mClustCnt(0),
      mClustIds(),
      shmKey(0),
      shmPtr(nullptr),
      shmIsValid(nullptr),
      tblShm(),
      sizeall(0),
      countall(0),
      isMaster(uFalse) {}

T_GenShm::~T_GenShm() {}

void T_GenShm::InitEnv(BkWorld* pWorld, GssEntity* pGssEntity, Boolean master) {
  // A segment opened by an earlier set-up of this object is let go first.
  if (mHandler.mShmHead != nullptr) mHandler.mClose();
  // Clearing mIsCreated matters: it later decides whether the per-table steps format a table or
  // attach to it.
  mHandler.mShmHead = nullptr;
  mHandler.mShmID = USHM_FAIL;  // "no segment": never a real id the destructor could remove
  mHandler.mShmPtr = nullptr;
  mHandler.mKey = 0;
  mHandler.mSize = 0;
  mHandler.mMaxRetryCnt = 0;
  mHandler.mIsMaster = uFalse;
  mHandler.mIsCreated = uFalse;
  mHandler.mIsValid = uFalse;
  mGssVcCnt = 0;
  mClustCnt = 0;
  memset(mClustIds, 0, sizeof(mClustIds));
  shmKey = 0;
  shmPtr = nullptr;
  shmIsValid = nullptr;
  memset(static_cast<void*>(tblShm), 0, sizeof(tblShm));
  sizeall = 0;
  countall = 0;

  mWorld = pWorld;
  mGssEntity = pGssEntity;
  isMaster = master;
  mHandler.mChgMaxRetryCnt(kWantedRetryCnt);
  // A test value is written straight into the field, bypassing mChgMaxRetryCnt.
  if (sWait.mRetryCnt != 0) mHandler.mMaxRetryCnt = sWait.mRetryCnt;
}

void T_GenShm::SetKey(key_t key) {
  shmKey = key;
  ULOG(L_DEB0, APP, kSrc, "GenShm::SetKey key(0x%x)", static_cast<unsigned>(key));
}

void T_GenShm::AddTable(xui32 tblId, Boolean doSync, xui32 capacity, size_t size) {
  // A fifty-first table is dropped without a log line; its id then finds no slot, and its
  // per-table step returns uFalse.
  if (countall >= CC_MAX_TBL_PER_SHM) return;
  T_tblShm* t = &tblShm[countall++];
  memset(static_cast<void*>(t), 0, sizeof(*t));
  t->TbId = tblId;
  t->NeedSync = doSync;
  t->TuMax = capacity;
  t->TbSize = size;
}

void T_GenShm::AddTable(xui32 tblId, Boolean doSync, size_t size, xui32 keyLen, GenKeyMethodChoice method,
                        xui32 numBucket, xui32 maxEperB) {
  // Checked here as well, because otherwise the inner call would return without taking a slot and
  // the hash fields below would overwrite the previous table's slot.
  if (countall >= CC_MAX_TBL_PER_SHM) return;
  AddTable(tblId, doSync, numBucket * maxEperB, size);
  T_tblShm* t = &tblShm[countall - 1];
  t->hashKeyLen = keyLen;
  t->hashKeyMetChoice = method;
  t->hashNumBucket = numBucket;
  t->hashMaxEperB = maxEperB;
}

Boolean T_GenShm::chkCluster(const char* blkName) {
  const char* name = blkName != nullptr ? blkName : "";
  scfgOpen();
  xHostID myHost = 0;
  // When this host's id is unknown, 0 is used, and servers are then matched against host 0.
  if (scfgGetMyHostID(&myHost) != scfgRtnSucc) myHost = 0;

  HaVClust* list = nullptr;
  xui32 count = 0;
  if (haGetVClustByHostBlk(myHost, name, &list, &count) != haRtn_SUCCESS || list == nullptr) {
    ULOG(L_MIN, APP, kSrc, "<%s> : Shm.haGetVClustByBlkName fail blk(%s)", "chkCluster", name);
    return uFalse;
  }
  // The list lies in the HA library's scratch array: copy the ids first.
  // The library names a cluster once per server of the block; each cluster
  // is taken once here, and gets one entry per server on this host below.
  xui32 ids[256];
  xui32 n = 0;
  // Duplicates are dropped in order of first appearance, so a list 5, 5, 7 gives ids 5, 7. At most
  // 256 distinct ids are kept and later ones are ignored without a log line.
  for (xui32 i = 0; i < count && n < 256; ++i) {
    bool seen = false;
    for (xui32 j = 0; j < n; ++j) seen = seen || ids[j] == list[i].mID;
    if (!seen) ids[n++] = list[i].mID;
  }

  // The counts are reset only after the list query succeeded, so a failed query keeps the previous
  // values.
  mClustCnt = 0;
  mGssVcCnt = 0;
  for (xui32 i = 0; i < n; ++i) {
    ULOG(L_DEB0, APP, kSrc, "%s blk(%s) has VCID(%d)", "chkCluster", name, static_cast<int>(ids[i]));
    HaVClust vc;
    // A cluster the HA library cannot describe is skipped without a log line.
    if (haGetVClust(static_cast<xVClustID>(ids[i]), &vc) != haRtn_SUCCESS) continue;
    xui32 servers = vc.mVServerNum;
    if (servers > CC_MAX_VSERVER_PER_VCLUST) {
      ULOG(L_MIN, APP, kSrc, "<%s> : VCID(%d) mVServerNum(%u) exceeds %u", "chkCluster", static_cast<int>(ids[i]),
           servers, CC_MAX_VSERVER_PER_VCLUST);
      servers = CC_MAX_VSERVER_PER_VCLUST;
    }
    for (xui32 k = 0; k < servers; ++k) {
      xHostID host = 0;
      // Only servers on this host add an entry: a cluster with both servers here is added twice,
      // and one with neither here is not added at all.
      if (haGetHostID(vc.mVServerID[k], &host) != haRtn_SUCCESS || host != myHost) continue;
      if (mClustCnt >= static_cast<xui32>(CC_MAX_CLUST_IDS)) {
        ULOG(L_MIN, APP, kSrc, "<%s> : mClustIds is full(%d). VCID(%d) left out", "chkCluster", CC_MAX_CLUST_IDS,
             static_cast<int>(ids[i]));
        // Returns uTrue with the entries gathered so far; the remaining servers and clusters are
        // not looked at.
        return uTrue;
      }
      mClustIds[mClustCnt++] = ids[i];
      // Counted per entry, not per cluster, so a cluster listed twice adds 2.
      if (vc.mVServerNum > 1) ++mGssVcCnt;
    }
  }
  return uTrue;
}

Boolean T_GenShm::AttachShm() {
  // Offsets are recomputed from scratch on each call: tables of sizes 100, 40 and 60 land at 0,
  // 100 and 140, and sizeall becomes 200.
  sizeall = 0;
  for (int i = 0; i < countall; ++i) {
    T_tblShm* t = &tblShm[i];
    t->OffSet = sizeall;
    sizeall += t->TbSize;
    ULOG(L_MIN, APP, kSrc, "<%s> : tb(%d) size(%lu) offset(%lu)", "AttachShm", static_cast<int>(t->TbId),
         static_cast<unsigned long>(t->TbSize), static_cast<unsigned long>(t->OffSet));
  }
  if (mHandler.mOpen(shmKey, sizeall, isMaster) != uTrue) {
    ULOG(L_MIN, APP, kSrc, "<%s> : Shm.Open fail. key(0x%08x) size(%lu)", "AttachShm", static_cast<unsigned>(shmKey),
         static_cast<unsigned long>(sizeall));
    return uFalse;
  }
  ULOG(L_MIN, APP, kSrc, "<%s> : Shm.Open key(0x%08x) size(%lu)", "AttachShm", static_cast<unsigned>(shmKey),
       static_cast<unsigned long>(sizeall));
  shmPtr = mHandler.mShmPtr;
  // A master returns here without looking at the init word; only readers wait on it.
  if (isMaster == uTrue) return uTrue;

  // The filling process clears the word when every row is loaded; each
  // round reads it afresh.
  for (xui32 round = 0; __atomic_load_n(sInitWord(&mHandler), __ATOMIC_ACQUIRE) != 0; ++round) {
    ULOG(L_MAJ, APP, kSrc, "<T_GenShm::AttachShm> wait init Complete(%d)", static_cast<int>(round));
    if (sWait.mSecondFn != nullptr)
      sWait.mSecondFn(round);
    else
      sleep(1);
  }
  return uTrue;
}

Boolean T_GenShm::mAppInitShm(xui32 tblId, void** out) {
  T_tblShm* t = mFindTbl(tblId);
  if (t == nullptr || shmPtr == nullptr) return uFalse;
  // Stores the raw area, not a table object, in objPtr, replacing any object pointer a per-table
  // step left there.
  t->objPtr = shmPtr + t->OffSet;
  if (out != nullptr) *out = t->objPtr;
  return uTrue;
}

Boolean T_GenShm::mIsInitComplete() {
  // Without an open segment the answer is uFalse rather than a read through a null head.
  if (mHandler.mShmHead == nullptr) return uFalse;
  return __atomic_load_n(sInitWord(&mHandler), __ATOMIC_ACQUIRE) == 0 ? uTrue : uFalse;
}

void T_GenShm::mSetInitSts() {
  ULOG(L_MAJ, APP, kSrc, "%s", "mSetInitSts");
  // These release stores pair with the readers' acquire loads, so rows written before
  // mSetInitComplete are visible once a reader sees 0.
  if (mHandler.mShmHead != nullptr) __atomic_store_n(sInitWord(&mHandler), 1, __ATOMIC_RELEASE);
}

void T_GenShm::mSetInitComplete() {
  ULOG(L_MAJ, APP, kSrc, "%s", "mSetInitComplete");
  if (mHandler.mShmHead != nullptr) __atomic_store_n(sInitWord(&mHandler), 0, __ATOMIC_RELEASE);
}

T_tblShm* T_GenShm::mFindTbl(xui32 tblId) {
  // The first match wins, so a second table registered with the same id is never found.
  for (int i = 0; i < countall; ++i)
    if (tblShm[i].TbId == tblId) return &tblShm[i];
  return nullptr;
}

Boolean T_GenShm::mAddSync(T_tblShm* tbl, Boolean result) {
  // A failed step, no multi-server entries, a table not marked for sync or a null entity each
  // leave result as it was; otherwise the registration's result replaces it.
  if (result != uTrue || mGssVcCnt == 0 || tbl->NeedSync != uTrue || mGssEntity == nullptr) return result;
  // Registers the whole segment's key and size together with this table's user-area offset.
  return gssAppAddTbl(mGssEntity, mHandler.mKey, static_cast<size_t>(mHandler.mSize),
                      static_cast<ptrdiff_t>(tbl->OffSet));
}

Boolean ccIsHaActiveVC(xui8 VCID, xui8 hostID) {
  // Any failing HA query gives uFalse; hostID is an xui8 compared with the full host id.
  xVServerID vs = 0;
  if (haGetActVServer(VCID, &vs) != haRtn_SUCCESS) return uFalse;
  xHostID host = 0;
  if (haGetHostID(vs, &host) != haRtn_SUCCESS) return uFalse;
  return host == hostID ? uTrue : uFalse;
}
