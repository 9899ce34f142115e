// One System V segment of up to 50 shared-memory tables (id tables and hash
// tables of src/base/Gen), laid out back to back behind the segment's 32-byte
// head, each with one part per virtual cluster that a configuration block
// serves on this host. The system-parameter, failure-code and overload
// segments derive from T_GenShm.
//
// The layout is a binary format shared with processes outside this system
// (the configuration-data process creates and fills the system-parameter
// segment), so every process computes it the same way:
//
//   segment offset  size      content
//   0               16        creation time (seconds, microseconds)
//   16              8         user-area size (= sizeall); readers wait for it
//                             and refuse a segment whose size differs
//   24              8         init word: 1 while the filling process loads
//                             the rows, 0 when complete (and after creation)
//   32              sizeall   the table areas in registration order; table k
//                             at user-area offset sum of TbSize before it
//
// Size rule of a table (A(x) = x rounded up to 8, n = mClustCnt): id table
// A(264) + n x (A(168) + A(8R) + R x A(E)); hash table A(264) + n x (A(184)
// + 16P + 8BP + BP x (A(K) + A(H))), P the prime not below the requested
// buckets. It is the families' own mGetRequiredSize (mUIdTblSize,
// mHashTblSize below), which their format step checks again.
//
// Calling order of a derived segment, once, at start-up, on one thread:
//   constructor -> InitEnv -> SetKey -> chkCluster -> AddTable... ->
//   AttachShm -> one per-table attach step (mInitUIdTbl / mInitHashTbl) per
//   table in registration order.
// Only the table objects are used afterwards. A derived segment object and
// its table objects are never freed. The init word and the table completion
// flags are polled with fresh atomic loads; rows are guarded by each part's
// process-shared mutex.
#ifndef CCGENSHM_H
#define CCGENSHM_H

#include <sys/types.h>

#include <cstddef>
#include <new>

#include "BkWorld.h"
#include "GenErr.h"
#include "GenShm.h"
#include "GenShmFront.h"
#include "GssApp.h"
#include "GssEntity.h"
#include "ScfgId.h"
#include "UShmHandler.h"
#include "UType.h"

constexpr int CC_MAX_TBL_PER_SHM = 50;
constexpr int CC_MAX_CLUST_IDS = 512;
// Virtual servers per cluster as the HA records hold them.
constexpr xui32 CC_MAX_VSERVER_PER_VCLUST = 2;

// One registered table.
struct T_tblShm {
  xui32 TbId;                           // table id
  xui32 TuMax;                          // rows (id table) or buckets x entries per bucket asked (hash)
  size_t TbSize;                        // bytes of the table area
  Boolean NeedSync;                     // register for replication when there is a client
  xui32 hashKeyLen;                     // hash tables only, else 0
  GenKeyMethodChoice hashKeyMetChoice;  //
  xui32 hashNumBucket;                  //
  xui32 hashMaxEperB;                   //
  size_t OffSet;                        // from the user area; set by AttachShm
  void* objPtr;                         // the table object (or the area, by mAppInitShm)
};

class T_GenShm {
 public:
  UShmHandler mHandler;
  GssEntity* mGssEntity;  // always null in this system
  BkWorld* mWorld;        // stored only
  xui32 mGssVcCnt;        // entries of mClustIds whose cluster has more than one server
  xui32 mClustCnt;        // valid entries of mClustIds
  xui32 mClustIds[CC_MAX_CLUST_IDS];
  key_t shmKey;
  char* shmPtr;     // user area; null until AttachShm succeeds
  int* shmIsValid;  // declared, never used
  T_tblShm tblShm[CC_MAX_TBL_PER_SHM];
  size_t sizeall;  // user-area size
  int countall;    // registered tables
  Boolean isMaster;

  T_GenShm();
  // Detaches; a handler that opened as master also removes the segment.
  ~T_GenShm();
  T_GenShm(const T_GenShm&) = delete;
  T_GenShm& operator=(const T_GenShm&) = delete;

  // Clears every field (the handler's too: its retry count becomes 0, and
  // the request for 3600 that follows is refused before the open, so the
  // open applies the handler's default of 10), then stores the arguments.
  void InitEnv(BkWorld* pWorld, GssEntity* pGssEntity, Boolean master);
  void SetKey(key_t key);
  // Registers an id table / a hash table in slot countall; ignored once 50
  // tables are registered. The hash form's TuMax is numBucket x maxEperB.
  void AddTable(xui32 tblId, Boolean doSync, xui32 capacity, size_t size);
  void AddTable(xui32 tblId, Boolean doSync, size_t size, xui32 keyLen, GenKeyMethodChoice method, xui32 numBucket,
                xui32 maxEperB);
  // Fills mClustIds, mClustCnt and mGssVcCnt with the clusters the block
  // serves on this host (HA client must be open); a cluster whose two
  // servers are both here is listed twice. uFalse, fields unchanged, when
  // the HA library cannot list them. A server count above 2 is clamped and
  // the list stops at 512 entries (each with a MIN line).
  Boolean chkCluster(const char* blkName);
  // Places the tables, opens the segment (a master creates it when absent)
  // and, as a reader, waits without bound while the init word is not 0,
  // polling once a second. uFalse, shmPtr null, when the open fails.
  Boolean AttachShm();
  // The area of the first table with that id into *out (and its objPtr);
  // uFalse, nothing changed, for an unknown id.
  Boolean mAppInitShm(xui32 tblId, void** out);
  Boolean mIsInitComplete();
  // Init word 1 (loading) / 0 (complete); the filling process's calls.
  void mSetInitSts();
  void mSetInitComplete();

  // Table sizes by the size rule for the current mClustCnt.
  template <class T>
  size_t mUIdTblSize(xui32 capacity) const {
    return T::mGetRequiredSize(mClustCnt, capacity);
  }
  template <class T>
  size_t mHashTblSize(xui32 keyLen, xui32 numBucket, xui32 maxEperB) const {
    return T::mGetRequiredSize(mClustCnt, keyLen, numBucket, maxEperB);
  }

  // Per-table attach step for an id-table (T a GenShmUId instance) or
  // hash-table front class: builds the table object on the table's area
  // (semaphore key 0: the parts use their heads' mutexes), stores it in the
  // slot and in *member; then formats the table when this process created
  // the segment, else waits for its completion flag (retry count + 1
  // checks, 1 ms apart) and attaches every cluster part with gssAppSync as
  // change callback. uFalse for an unregistered id (no object is made) or
  // when formatting or attaching failed (reason in errorData.string).
  template <class T>
  Boolean mInitUIdTbl(xui32 tblId, void** member);
  template <class T>
  Boolean mInitHashTbl(xui32 tblId, void** member);

 private:
  T_tblShm* mFindTbl(xui32 tblId);
  template <class T>
  T* mMakeObj(T_tblShm* tbl, void** member);
  template <class T>
  Boolean mAttachTbl(T* obj, xui32 tblId);
  // The step shared by both families; format(obj, tbl) formats a table.
  template <class T, class Format>
  Boolean mInitTbl(xui32 tblId, void** member, Boolean withTuMax, Format format);
  Boolean mAddSync(T_tblShm* tbl, Boolean result);
};

// uTrue when the active server of the cluster runs on that host.
Boolean ccIsHaActiveVC(xui8 VCID, xui8 hostID);

// Test equipment only: the waits of the attach. retryCnt (when not 0)
// replaces the handler's retry count at InitEnv; secondFn(round) replaces
// the one-second sleep of each init-word round, milliFn the 1 ms sleep
// between completion checks. Null restores the real waits.
struct CcGenShmWait {
  xui32 mRetryCnt;
  void (*mSecondFn)(xui32 round);
  void (*mMilliFn)();
};
void ccGenShmSetWait(const CcGenShmWait* wait);
// The 1 ms wait between completion checks (or its test replacement).
void ccGenShmWaitMilli();
// Log line of a per-table step (source "CcGenShm", MIN).
void ccGenShmLogFormat(const T_GenShm* shm, const T_tblShm* tbl, Boolean withTuMax);

// ---------------------------------------------------------------------------

template <class T>
T* T_GenShm::mMakeObj(T_tblShm* tbl, void** member) {
  T* obj = new (std::nothrow) T(shmPtr + tbl->OffSet, 0);
  if (obj == nullptr) return nullptr;
  tbl->objPtr = obj;
  *member = obj;
  return obj;
}

template <class T>
Boolean T_GenShm::mAttachTbl(T* obj, xui32 tblId) {
  const xi32 id = static_cast<xi32>(tblId);
  const xui32 retry = mHandler.mMaxRetryCnt;
  for (xui32 i = 0; obj->mChkInitCompleted(id) != uTrue && i < retry; ++i) ccGenShmWaitMilli();
  return obj->mChgNtfyUser(id, gssAppSync, mGssEntity, GEN_SHM_ALL_VCLUSTER, nullptr);
}

template <class T, class Format>
Boolean T_GenShm::mInitTbl(xui32 tblId, void** member, Boolean withTuMax, Format format) {
  T_tblShm* tbl = mFindTbl(tblId);
  if (tbl == nullptr || member == nullptr || shmPtr == nullptr) return uFalse;
  T* obj = mMakeObj<T>(tbl, member);
  if (obj == nullptr) return uFalse;
  Boolean ok;
  if (mHandler.mIsCreated == uTrue) {
    ccGenShmLogFormat(this, tbl, withTuMax);
    ok = format(obj, tbl);
  } else {
    ok = mAttachTbl(obj, tblId);
  }
  return mAddSync(tbl, ok);
}

template <class T>
Boolean T_GenShm::mInitUIdTbl(xui32 tblId, void** member) {
  return mInitTbl<T>(tblId, member, uTrue, [this](T* obj, const T_tblShm* tbl) {
    return obj->mInit(tbl->TbSize, 0, tbl->TuMax, this, nullptr, gssAppSync, static_cast<xi32>(tbl->TbId), mClustCnt,
                      mClustIds, mGssEntity, uTrue);
  });
}

template <class T>
Boolean T_GenShm::mInitHashTbl(xui32 tblId, void** member) {
  return mInitTbl<T>(tblId, member, uFalse, [this](T* obj, const T_tblShm* tbl) {
    return obj->mInit(tbl->TbSize, tbl->hashKeyLen, tbl->hashKeyMetChoice, tbl->hashNumBucket, tbl->hashMaxEperB, this,
                      nullptr, gssAppSync, static_cast<xi32>(tbl->TbId), mClustCnt, mClustIds, mGssEntity, uTrue);
  });
}

#endif  // CCGENSHM_H
