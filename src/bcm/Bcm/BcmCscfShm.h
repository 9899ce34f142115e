// What the CSCF context stores share: opening a store, the pause between two
// looks at a table another process formats, one shared table's start-up step
// (replication registration, format or wait and attach), the sizing of the
// growable tables, and the teardown that leaves a segment to the processes
// still using it.
//
// Context: the process's one thread, at start-up and at exit. The waits
// block the thread for up to the handler's retry count in seconds.
#ifndef BCMCSCFSHM_H
#define BCMCSCFSHM_H

#include <cstddef>
#include <new>

#include "BcmLog.h"
#include "GenErr.h"
#include "GenShm.h"
#include "GenShmFront.h"
#include "GssApp.h"
#include "UShmHandler.h"
#include "UType.h"

// One pause between two looks at a table being formatted by its creator:
// sleeps the given seconds by default. Tests put a counter in its place.
extern void (*g_bcmCscfShmPauseFn)(unsigned seconds);

// Sizes of a growable table: initial entries and grow step.
struct BcmGrowSize {
  xui32 mNum;
  xui32 mGrow;
};
// Transactions of an S-CSCF (0: no table) and registrations sent to
// application servers: N as given (at least 1000 for the latter), step
// max(N / 10, 100).
BcmGrowSize bcmScscfTrSize(xui32 initTrsNum);
BcmGrowSize bcmScscf3rdRegSize(xui32 maxRegNum);
// Restoration: N = max((calls + transactions) / 100, 100), step
// max(N / 10, 10).
BcmGrowSize bcmScscfRestSize(xui32 maxCallNum, xui32 initTrsNum);

// Names one shared table's step in its log lines.
struct BcmShmTblText {
  const char* mFn;       // the step's function name
  const char* mMember;   // "mRegMgr", "mCallMgr", "mSubsMgr"
  const char* mGssFail;  // the replication refusal line
};

// Replication and readiness of one shared table; `format` formats it
// (creator) and is called with the notification function and useNtfyFn.
// Not the creator: waits (one pause per try, up to the handler's retry
// count) until the table is complete with the table id (any id for -1), then
// attaches every cluster. Logs each failure and each served cluster.
template <class Table, class Format>
Boolean bcmCscfInitShmTbl(const char* src, const BcmShmTblText& txt, Table* table, Boolean isCreated,
                          UShmHandler* shm, GssEntity* gss, xi32 tblId, size_t offset, xui32 clustNum,
                          const xui32* clustIds, Format format) {
  GenShmChgdNotifyFn notify = nullptr;
  Boolean useNtfyFn = uFalse;
  if (tblId != -1 && gss != nullptr) {
    if (gssAppAddTbl(gss, static_cast<key_t>(shm->mKey), static_cast<size_t>(shm->mSize),
                     static_cast<ptrdiff_t>(offset)) != uTrue) {
      BCM_LOG(L_MIN, src, txt.mGssFail, txt.mFn, static_cast<xui32>(shm->mKey), static_cast<xui32>(shm->mSize),
              static_cast<xui32>(offset));
      return uFalse;
    }
    notify = gssAppSync;
    useNtfyFn = uTrue;
  }
  if (isCreated == uTrue) {
    if (format(notify, useNtfyFn) != uTrue) return uFalse;
  } else {
    const xui32 maxTry = shm->mMaxRetryCnt;
    for (xui32 count = 1; table->mChkInitCompleted(tblId) != uTrue; ++count) {
      if (count > maxTry) {
        BCM_LOG(L_MIN, src, "<%s> %s Initialize fail. (polling timeout)", txt.mFn, txt.mMember);
        return uFalse;
      }
      BCM_LOG(L_MIN, src, "<%s> : Wait for Initialize. count(%u/%u) ", txt.mFn, count, maxTry);
      g_bcmCscfShmPauseFn(1);
    }
    if (table->mChgNtfyUser(tblId, notify, gss, GEN_SHM_ALL_VCLUSTER, nullptr) != uTrue) {
      BCM_LOG(L_MIN, src, "<%s> : %s->mChgNtfyUser(%d,%p,%p) fail. err(%s)", txt.mFn, txt.mMember, tblId,
              reinterpret_cast<void*>(notify), static_cast<void*>(gss), errorData.string);
      return uFalse;
    }
  }
  for (xui32 i = 0; i < clustNum; ++i) BCM_LOG(L_MIN, src, "<%s> : %uth ClustID[%u]", txt.mFn, i, clustIds[i]);
  return uTrue;
}

// Whether this process is the only one attached to the store's segment. An
// attach count that cannot be read counts as "not alone": a segment left
// behind is taken over by the next start, one removed under a running
// process is not.
inline bool bcmCscfShmAlone(const UShmHandler* shm) { return shm != nullptr && shm->mGetAttachCnt() == 1; }

// Deletes a shared table object. When other processes still map the
// segment, its parts go without their locks: those processes go on taking
// them.
template <class Table>
void bcmCscfDropShmTbl(Table*& table, bool alone) {
  if (table == nullptr) return;
  if (!alone) table->mFreePartsKeepLock();
  delete table;
  table = nullptr;
}

// Detaches the segment; the last process out also removes it.
inline void bcmCscfDropShm(UShmHandler*& shm, bool alone) {
  if (shm == nullptr) return;
  if (alone) shm->mRemove();
  shm->mDetach();
  delete shm;
  shm = nullptr;
}

// A store's construction after its mClear(): given its parameters (none:
// zeros) and a segment handler, then its segment and tables; once ready it becomes
// Store::sInstance and valid. A failed start logs "<typeName> : mInit()
// fail" and leaves the store invalid.
template <class Store, class Param>
void bcmCscfStartStore(const char* src, const char* typeName, Store* store, const Param* param) {
  store->mShmHandler = new UShmHandler();
  if (param != nullptr) store->mParam = *param;
  store->mIsOnlyShm = uFalse;
  if (store->mInit(store->mParam.mIsMaster) != uTrue) {
    BCM_LOG(L_MIN, src, "<%s> : mInit() fail", typeName);
    return;
  }
  Store::sInstance = store;
  store->mIsValid = uTrue;
}

// Opens the process's one store of type Store (its constructor makes itself
// Store::sInstance): uTrue at once when it is open already, else builds it;
// a store that cannot be built is deleted and uFalse returned. `instName`
// and `typeName` name the store in the log lines ("BCM_ICSCF_CTX_MGR",
// "BcmIcscfCtxMgr").
template <class Store>
Boolean bcmCscfOpenStore(const char* src, const char* fn, const char* instName, const char* typeName) {
  if (Store::sInstance != nullptr) {
    BCM_LOG(L_MIN, src, "<%s> :Already %s is Opened", fn, instName);
    return uTrue;
  }
  Store* store = new (std::nothrow) Store();
  if (store == nullptr || store->mIsValid != uTrue) {
    BCM_LOG(L_MIN, src, "<%s> : new %s() fail", fn, typeName);
    delete store;
    return uFalse;
  }
  BCM_LOG(L_MIN, src, "<%s> : new %s() OK", fn, typeName);
  return uTrue;
}

#endif  // BCMCSCFSHM_H
