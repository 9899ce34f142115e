// Front of the per-cluster shared-memory table families (GenShmUId,
// GenShmHash): the process-local object that stands for one whole table of a
// segment. It keeps the table header's address, the semaphore key of the
// table's locks and one part object per virtual-cluster region, and it does
// what is the same for every family: formatting the header and the regions,
// waiting for and attaching to a table another process formatted, finding the
// part of a cluster, the printers, and the per-part lock and rebuild calls.
//
// The single-head families (GenShmArray, GenShmFlatHash) have no parts and no
// front object: they work on their head in place. They share the rest of this
// base with the parts, in GenShm.h: binding a lock to a head
// (genShmBindMutex, genShmBindSem), the lock with its dead-holder report
// (genShmLockPart), the key-method rule and the printer helper.
//
// VC, the family's part class, derives from GenShmPart (below) and adds a
// constructor (part start, semaphore key), mChkLayout(region size),
// mRebuild, mGetHoldEleNum and mPrintAt(buff, buffLen, indent, start).
//
// Everything runs in the calling process; failures leave their reason in
// errorData.string and nothing here logs.
#ifndef GENSHMFRONT_H
#define GENSHMFRONT_H

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

#include "GenErr.h"
#include "GenShm.h"
#include "UType.h"

// Cluster id that stands for every cluster of a table in mChgNtfyUser.
constexpr xui32 GEN_SHM_ALL_VCLUSTER = 0xFFFF;
// Index of the one record that reports a whole clean.
constexpr xui32 GEN_SHM_CLEAN_INDEX = 0xFFFFFFFF;

// Size a part's dump title shows: the instance's sPartSize when its name
// record declares one (instances whose dumps are read next to those of a
// foreign process print the part's size as that process has it), else the
// part object's own size.
template <class N, class = void>
struct GenShmPartPrintSize {
  static constexpr size_t sGet(size_t own) { return own; }
};
template <class N>
struct GenShmPartPrintSize<N, std::void_t<decltype(N::sPartSize)>> {
  static constexpr size_t sGet(size_t) { return N::sPartSize; }
};

// What every virtual-cluster part object (GenShmUIdVC, GenShmHashVC) keeps
// and does the same way: the region's head (Head: GenShmUId2Head or
// GenShmHash2Head), the lock bound when this object formatted the region,
// the part lock with its dead-holder mark, and the change notification.
template <class Head>
class GenShmPart {
 public:
  Head* mHead;                       // the region's head
  char* mShmStart;                   // the region start (same address)
  key_t mSemKey;                     // 0: mutex-locked; else the set's key
  Boolean mIsValid;                  // uFalse only while formatting
  void* mUserArg;                    // printed only
  GenShmChgInfo mShmChgInfo;         // the record this part reports
  GenShmChgdNotifyFn mShmChgNtfyFn;  // null: changes are not reported
  void* mSyncUserPtr;                // first argument of the notification
  // This object formatted the region and opened its lock: only then does the
  // destructor release the lock (attaching processes never opened it).
  Boolean mOwnsLock;

  GenShmPart(char* shmAddr, key_t semKey)
      : mHead(reinterpret_cast<Head*>(shmAddr)),
        mShmStart(shmAddr),
        mSemKey(semKey),
        mIsValid(uTrue),
        mUserArg(nullptr),
        mShmChgInfo(),
        mShmChgNtfyFn(nullptr),
        mSyncUserPtr(nullptr),
        mOwnsLock(uFalse) {}
  ~GenShmPart() { mReleaseLock(); }
  GenShmPart(const GenShmPart&) = delete;
  GenShmPart& operator=(const GenShmPart&) = delete;

  void mInstallNtfy(GenShmChgdNotifyFn shmChgNtfyFn, void* syncUserPtr, void* userArg) {
    mShmChgNtfyFn = shmChgNtfyFn;
    mSyncUserPtr = syncUserPtr;
    mShmChgInfo.mTblId = mHead->mTblId;
    mShmChgInfo.mClustId = mHead->mClustId;
    if (userArg != nullptr) mUserArg = userArg;
  }

  // Lock of the region; a holder that died mid-change marks it for rebuild.
  Boolean mMutexLock() {
    Boolean ownerDied = uFalse;
    if (!genShmLockPart(&mHead->mMutex, &mHead->mSem, "mHead->", &ownerDied)) return uFalse;
    if (ownerDied == uTrue) mHead->mNeedRebuild = uTrue;
    return uTrue;
  }

  Boolean mMutexUnlock() { return genShmUnlockPart(&mHead->mMutex, &mHead->mSem, "mHead->"); }

  void mReleaseLock() {
    if (mOwnsLock != uTrue) return;
    genShmReleaseLock(&mHead->mMutex, &mHead->mSem);
    mOwnsLock = uFalse;
  }

  void mNotify(GenShmOp op, xui32 index) {
    mShmChgInfo.mOp = op;
    mShmChgInfo.mIndex = index;
    if (mShmChgNtfyFn != nullptr) mShmChgNtfyFn(mSyncUserPtr, &mShmChgInfo);
  }

 protected:
  // First step of formatting: an earlier lock of this object goes, the
  // region is zeroed and gets its lock (the set of mSemKey, or the mutex).
  Boolean mFormatStart(size_t size) {
    mReleaseLock();
    memset(mShmStart, 0, size);
    if (!genShmBindPartLock(&mHead->mMutex, &mHead->mSem, mSemKey)) return uFalse;
    mOwnsLock = uTrue;
    return uTrue;
  }

  // Last step of the formatting mInit: the part's table, cluster and
  // notification.
  void mSetOwner(xi32 tblId, xui32 vClusterId, GenShmChgdNotifyFn shmChgNtfyFn, void* syncUserPtr, void* userArg) {
    mHead->mTblId = static_cast<xui32>(tblId);
    mHead->mClustId = vClusterId;
    mShmChgNtfyFn = shmChgNtfyFn;
    mSyncUserPtr = syncUserPtr;
    mShmChgInfo.mTblId = static_cast<xui32>(tblId);
    mShmChgInfo.mClustId = vClusterId;
    mUserArg = userArg;
    mIsValid = uTrue;
  }
};

template <class VC>
class GenShmFront {
 public:
  GenTableInfo* mHead;  // the table header
  char* mShmStart;      // the table start (same address)
  key_t mSemKey;        // 0: a mutex per part; else the set of the key
  VC* mShmVC[MAX_VCLUSTER_PER_TBL];

  GenShmFront(const GenShmFront&) = delete;
  GenShmFront& operator=(const GenShmFront&) = delete;

  // uTrue when the creator has published a complete format and, unless tblId
  // is -1, the header carries that table id.
  Boolean mChkInitCompleted(xi32 tblId) {
    if (mHead->mLoadIsComplete() != uTrue) {
      genErrSet("<%s> mInit is NOT Completed", "mChkInitCompleted");
      return uFalse;
    }
    if (tblId != -1 && static_cast<xui32>(tblId) != mHead->mTblId) {
      genErrSet("<%s> Inputed tblId(%d) is invalid.(MyID:%d)", "mChkInitCompleted", tblId,
                static_cast<int>(mHead->mTblId));
      return uFalse;
    }
    return uTrue;
  }

  // Checking form: with GEN_SHM_ALL_VCLUSTER it (re)creates every part of a
  // complete table in this process (each checked against the header), else it
  // installs the notification on the one part of that cluster.
  Boolean mChgNtfyUser(xi32 tblId, GenShmChgdNotifyFn shmChgNtfyFn, void* syncUserPtr, xui32 vClusterId,
                       void* userArg) {
    if (!mChkInitCompleted(tblId)) return uFalse;
    if (vClusterId != GEN_SHM_ALL_VCLUSTER) return mChgNtfyUser(vClusterId, shmChgNtfyFn, syncUserPtr, userArg);
    return genShmAttachParts(mHead, mShmStart, mSemKey, mShmVC, mFamily, shmChgNtfyFn, syncUserPtr, userArg);
  }

  // Plain form: installs on the existing part of one cluster.
  Boolean mChgNtfyUser(xui32 vClusterId, GenShmChgdNotifyFn shmChgNtfyFn, void* syncUserPtr, void* userArg) {
    VC* vc = mGetVC(vClusterId, "mChgNtfyUser");
    if (vc == nullptr) return uFalse;
    vc->mInstallNtfy(shmChgNtfyFn, syncUserPtr, userArg);
    return uTrue;
  }

  Boolean mRebuild(xui32 vClusterId) {
    VC* vc = mGetVC(vClusterId, "mRebuild");
    if (vc == nullptr) return uFalse;
    vc->mRebuild();
    return uTrue;
  }

  Boolean mMutexLock(xui32 vClusterId) {
    VC* vc = mGetVC(vClusterId, "mMutexLock");
    return vc != nullptr ? vc->mMutexLock() : uFalse;
  }

  Boolean mMutexUnlock(xui32 vClusterId) {
    VC* vc = mGetVC(vClusterId, "mMutexUnlock");
    return vc != nullptr ? vc->mMutexUnlock() : uFalse;
  }

  // Used elements of one cluster's part; 0 for an unknown cluster.
  xui32 mGetHoldEleNum(xui32 vClusterId) {
    VC* vc = mGetVC(vClusterId, "mGetHoldEleNum");
    return vc != nullptr ? vc->mGetHoldEleNum() : 0;
  }

  // One block per cluster, each as the part prints it; a block that does not
  // fit adds nothing, and the next one starts where it started. Characters
  // written (buff is NUL-terminated when room is left).
  xui32 mPrint(char* buff, xui32 buffLen, xui32 indent) {
    if (buff == nullptr) {
      genErrSet("<%s> buff is NULL", "mPrint");
      return 0;
    }
    xui32 len = 0;
    const xui32 cnt = mHead->mVClusterCnt < MAX_VCLUSTER_PER_TBL ? mHead->mVClusterCnt : MAX_VCLUSTER_PER_TBL;
    for (xui32 i = 0; i < cnt; ++i) {
      if (mShmVC[i] == nullptr) continue;
      len += mShmVC[i]->mPrintAt(buff, buffLen, indent, len);
    }
    if (len < buffLen) buff[len] = '\0';
    return len;
  }

  // Frees this process's part objects and leaves every part's lock in the
  // segment as it is, also where this process formatted the part: for a
  // process that leaves a segment other processes still map, which go on
  // taking those locks. Touches no shared memory, so it may run after the
  // segment was detached. The table needs a new attach (mChgNtfyUser with
  // every cluster) before its per-cluster operations serve again; until then,
  // while the segment is mapped, they fail with the cluster text.
  void mFreePartsKeepLock() {
    for (VC*& vc : mShmVC) {
      if (vc != nullptr) vc->mOwnsLock = uFalse;
      delete vc;
      vc = nullptr;
    }
  }

  // The part of a cluster of this table, or null with the cluster text.
  VC* mGetVC(xui32 vClusterId, const char* op) {
    int idx = mHead->mGetVClusterIdx(vClusterId);
    if (idx < 0 || mShmVC[idx] == nullptr) {
      genErrSet("%s> mGetVClusterIdx(%d) fail.", op, static_cast<int>(vClusterId));
      return nullptr;
    }
    return mShmVC[idx];
  }

 protected:
  // `family` ("UId", "Hash") names the parts in the failure texts.
  GenShmFront(char* shmAddr, key_t semKey, const char* family)
      : mHead(reinterpret_cast<GenTableInfo*>(shmAddr)), mShmStart(shmAddr), mSemKey(semKey), mShmVC(),
        mFamily(family) {}

  // Frees the parts; a part releases its lock only when this process
  // formatted it (and mFreePartsKeepLock did not run). Shared memory must
  // still be mapped when a part will release its lock.
  ~GenShmFront() { mFreeParts(); }

  void mFreeParts() {
    for (VC*& vc : mShmVC) {
      delete vc;
      vc = nullptr;
    }
  }

  // Formats the header and `cnt` regions of partSize bytes back to back after
  // it; initPart(vc, clusterId) formats one region. The table must measure
  // exactly `size` bytes (`sizeWord` names it in the text). The header is
  // marked complete last, with a release store.
  template <class InitPart>
  Boolean mFormatParts(size_t size, const char* sizeWord, GenShmType type, xi32 tblId, xui32 cnt,
                       const xui32* vClusterIdList, xui64 partSize, size_t* usedSize, InitPart initPart) {
    if (cnt > 0 && vClusterIdList == nullptr) {
      genErrSet("<%s> vClusterIdList is NULL", "mInit");
      return uFalse;
    }
    // Parts of an earlier format go first, while their heads are still intact
    // (a part that formatted its region releases its lock there).
    mFreeParts();
    memset(static_cast<void*>(mHead), 0, sizeof(GenTableInfo));
    mHead->mSetTblId(static_cast<xui32>(tblId));
    mHead->mSetShmType(type);

    xui64 offset = GenShmMat::mChkAlign(sizeof(GenTableInfo));
    for (xui32 i = 0; i < cnt; ++i) {
      const xui32 clustId = vClusterIdList[i];
      if (!mHead->mSetVClusterInfo(static_cast<xi32>(i), clustId, static_cast<xi64>(offset))) return uFalse;
      mHead->mSettVClusterISize(static_cast<xi32>(i), partSize);
      VC* vc = new (std::nothrow) VC(mShmStart + offset, mSemKey);
      if (vc == nullptr) {
        genErrSet("<%s> %s[vc=%d] fail.\n", "mInit", mFamily, static_cast<int>(clustId));
        return uFalse;
      }
      mShmVC[i] = vc;
      if (!initPart(vc, clustId)) return uFalse;
      offset += partSize;
    }
    if (offset != size) {
      genErrSet("<%s>mInit fail. %s(%lu) != vcOffset(%lu) \n", "mInit", sizeWord, static_cast<unsigned long>(size),
                static_cast<unsigned long>(offset));
      return uFalse;
    }
    if (usedSize != nullptr) *usedSize = offset;
    mHead->mStoreIsComplete(uTrue);
    return uTrue;
  }

  // An attaching process: waits up to mMaxRetryCnt milliseconds for the
  // creator's complete mark, then (re)creates the parts with the table's
  // notification. uFalse with the reason of the failing step.
  Boolean mAttachWhenComplete(const GenShmSyncInfo* syncInfo) {
    const xi32 tblId = static_cast<xi32>(syncInfo->mTblId);
    for (xui32 tries = 0;; ++tries) {
      if (mChkInitCompleted(tblId)) break;
      if (tries >= syncInfo->mMaxRetryCnt) break;
      usleep(1000);
    }
    return mChgNtfyUser(tblId, syncInfo->mShmChgNtfyFn, syncInfo->mGssEntity, GEN_SHM_ALL_VCLUSTER, nullptr);
  }

  // The input checks of the families' sInitObj; uFalse with the text.
  static Boolean sChkSyncInfo(const void* ppNewObj, const GenShmSyncInfo* syncInfo) {
    if (syncInfo == nullptr) {
      genErrSet("<%s> : Input parameter syncInto is NULL", "sInitObj");
      return uFalse;
    }
    if (ppNewObj == nullptr || syncInfo->mShmPtr == nullptr || syncInfo->mShmAddTblFn == nullptr) {
      genErrSet("<%s> : Input parameter %s is NULL", "sInitObj",
                ppNewObj == nullptr ? "ppNewObj" : (syncInfo->mShmPtr == nullptr ? "mShmPtr" : "mShmAddTblFn"));
      return uFalse;
    }
    return uTrue;
  }

  const char* mFamily;
};

#endif  // GENSHMFRONT_H
