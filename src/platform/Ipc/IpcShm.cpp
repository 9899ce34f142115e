// The IPC segment view: key, sizes, create, attach, locate or format, and
// the checked lookups of its four containers.
#include "IpcShm.h"

#include <cerrno>
#include <cstring>

#include "GenErr.h"
#include "IpcEntity.h"
#include "Scfg.h"
#include "UShm.h"

namespace {

constexpr const char* SRC = "IpcShm";

// An array head is usable when its creator finished the format (mIsValid,
// read with acquire) and its capacity and offsets are those of a region of
// the part's size, so that no slot lies outside the part.
template <typename A>
bool arrayUsable(A* a, xui64 partSize, xui32 capacity) {
  if (a == nullptr) return false;
  if (__atomic_load_n(reinterpret_cast<const int*>(&a->mIsValid), __ATOMIC_ACQUIRE) != uTrue) return false;
  const xui32 n = a->mMaxEleNum;
  // The head layout must match what A's format produces. For n = 4, the array starts right after
  // the head, and the objects start sHeadSize + 32 bytes in, that is 8 bytes per element later.
  // The whole region for n must also fit the part.
  return n > 0 && n <= capacity && a->mArrayOffset == static_cast<xi64>(A::sHeadSize) &&
         a->mObjOffset == static_cast<xi64>(A::sHeadSize + 8ULL * n) && A::mGetRequiredSize(n) <= partSize;
}

// Returns null in two cases. For an unusable head it sets an error text showing the index and 0;
// when mFind does not find the index, no error is set here.
template <typename A, typename T>
T* findSlot(A* a, xui64 partSize, xui32 capacity, xui32 index) {
  if (!arrayUsable(a, partSize, capacity)) {
    genErrSet("out of boundary (%d)/(%d)", static_cast<int>(index), 0);
    return nullptr;
  }
  T* rec = nullptr;
  if (a->mFind(index, &rec, nullptr) != uTrue) return nullptr;
  return rec;
}

// Gives the upper bound for scanning slots. The published mMaxEleId is clamped to mMaxEleNum, so
// 70 against a capacity of 64 gives 64. An unusable head gives 0, so scans visit nothing.
template <typename A>
xui32 scanEnd(A* a, xui64 partSize, xui32 capacity) {
  if (!arrayUsable(a, partSize, capacity)) return 0;
  xui32 end = __atomic_load_n(&a->mMaxEleId, __ATOMIC_ACQUIRE);
  return end > a->mMaxEleNum ? a->mMaxEleNum : end;
}

// A hash head must also fit its part before its own layout check runs.
template <typename H>
bool hashFits(H* h, xui64 partSize) {
  return h != nullptr && h->mUsedSize != 0 && h->mUsedSize <= partSize;
}

}  // namespace

// Returns 0 for a null name or a configuration failure, so callers treat a key of 0 as not found.
xui32 ipcUtilReadShmKey(const char* keyName) {
  if (keyName == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilReadShmKey> Invalid NULL input");
    return 0;
  }
  xui32 key = 0;
  if (scfgGetShmKey(keyName, &key) != scfgRtnSucc) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilReadShmKey> scfgGetShmKey(%s) Fail", keyName);
    return 0;
  }
  return key;
}

IpcShm::IpcShm(IpcEntity* entity) { mConstruct(entity); }

IpcShm::IpcShm() { mConstruct(nullptr); }

// The steps run in a fixed order: key, capacities, sizes, create, open, format. Sizes must come
// before create and open, because both use mTotalShmSize. Any failure returns early with the
// fields reset above and mIsValid still uFalse.
void IpcShm::mConstruct(IpcEntity* entity) {
  mEntity = entity;
  mShm = nullptr;
  mShmHostInfoArray = nullptr;
  mShmRdmInfoArray = nullptr;
  mShmLBlkInfoHash = nullptr;
  mShmGBlkInfoHash = nullptr;
  mKey = 0;
  mShmID = -1;
  mMaxENumOfHostInfoArray = mMaxENumOfRdmInfoArray = mMaxENumOfLBlkInfoHash = mMaxENumOfGBlkInfoHash = 0;
  mTotalShmSize = mSizeShmHostInfo = mSizeShmRdmInfo = mSizeShmLBlkInfo = mSizeShmGBlkInfo = 0;
  mAllOpenOK = uFalse;
  mIsValid = uFalse;

  mReadShmKeys();
  mGetShmMaxENums();
  if (mGetShmSizes() != uTrue) return;
  // Only an IPCSM entity creates the segment; every other entity just attaches to it.
  if (entity != nullptr && entity->mChoice == IpcEntityChoice_IPCSM) mCreateShms();
  if (mOpenShms() != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcShm::IpcShm> mOpenShms() Fail");
    return;
  }
  if (mInitShms() != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcShm::IpcShm> mInitShms() Fail");
    return;
  }
  mIsValid = uTrue;
}

// Only detaches the mapping. The segment itself is removed only through mDeleteShms.
IpcShm::~IpcShm() {
  if (mShm != nullptr) uShmClose(mShm);
  mShm = nullptr;
  mAllOpenOK = uFalse;
  mIsValid = uFalse;
}

// Always returns uTrue. When the configured key is missing, it falls back to IPC_DEFAULT_SHMKEY.
Boolean IpcShm::mReadShmKeys() {
  const char* name = "IPC_SHMKEY";
  mKey = ipcUtilReadShmKey(name);
  if (mKey == 0) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcShm::mReadShmKeys> ipcUtilReadShmKey(%s) Fail", name);
    mKey = IPC_DEFAULT_SHMKEY;
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcShm::mReadShmKeys> Using Default SHMKEY(%u)", mKey);
  }
  return uTrue;
}

Boolean IpcShm::mGetShmMaxENums() {
  mMaxENumOfHostInfoArray = IPC_SHM_MAX_HOST;
  mMaxENumOfRdmInfoArray = IPC_SHM_MAX_RDM;
  mMaxENumOfLBlkInfoHash = IPC_SHM_MAX_LBLK;
  mMaxENumOfGBlkInfoHash = IPC_SHM_MAX_GBLK;
  return uTrue;
}

Boolean IpcShm::mGetShmSizes() {
  mSizeShmHostInfo = IpcHostInfoShmArray::mGetRequiredSize(mMaxENumOfHostInfoArray);
  mSizeShmRdmInfo = IpcRdmInfoShmArray::mGetRequiredSize(mMaxENumOfRdmInfoArray);
  // Hash geometry uses maxEnt/4+1 buckets, so 100 entries give 26. initBlkHash computes the same
  // count, so the size reserved here matches the size that is formatted.
  mSizeShmLBlkInfo = IpcLBlkInfoShmHash::sGetRequiredSize(IPC_LBLK_KEY_LEN, mMaxENumOfLBlkInfoHash / 4 + 1,
                                                          IPC_SHM_PER_BUCKET);
  mSizeShmGBlkInfo = IpcGBlkInfoShmHash::sGetRequiredSize(IPC_GBLK_KEY_LEN, mMaxENumOfGBlkInfoHash / 4 + 1,
                                                          IPC_SHM_PER_BUCKET);
  // SIZE_MAX is the value sGetRequiredSize returns when it cannot size the requested geometry.
  if (mSizeShmLBlkInfo == SIZE_MAX || mSizeShmGBlkInfo == SIZE_MAX) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcShm::mGetShmSizes> impossible hash geometry");
    return uFalse;
  }
  // The four parts sit back to back in this order. Every process derives the same offsets from the
  // same constants, so creator and attachers agree on the layout.
  mTotalShmSize = mSizeShmHostInfo + mSizeShmRdmInfo + mSizeShmLBlkInfo + mSizeShmGBlkInfo;
  return uTrue;
}

Boolean IpcShm::mCreateShms() {
  const int id = uShmCreate(static_cast<key_t>(mKey), static_cast<size_t>(mTotalShmSize));
  if (id < 0) {
    // A failed create is taken to mean the segment already exists, so this method never fails. The
    // following open decides whether the segment is usable.
    ULOG(L_INFO, LIBIPCA, SRC, "<IpcShm::mCreateShms> mKey has already created, key(0x%x)", mKey);
    return uTrue;
  }
  mShmID = id;
  ULOG(L_CRIT, LIBIPCA, SRC, "<IpcShm::mCreateShms> uShmCreate(mKeyInfo,0x%x,%d)=%d OK", mKey,
       static_cast<int>(mTotalShmSize), id);
  return uTrue;
}

Boolean IpcShm::mOpenShms() {
  // Repeated calls after a successful attach do nothing and return uTrue.
  if (mAllOpenOK == uTrue) return uTrue;
  void* addr = nullptr;
  const int id = uShmOpen(static_cast<key_t>(mKey), static_cast<size_t>(mTotalShmSize), &addr);
  // A mapping that fails after the segment id was had is a failed attach.
  if (id < 0 || addr == nullptr) {
    // Keeps a negative open result as is. If an ID was obtained but no address came back,
    // USHM_FAIL is stored instead, so mShmID is never a usable ID after a failure.
    mShmID = id < 0 ? id : USHM_FAIL;
    ULOG(L_MAJ, LIBIPCA, SRC, "<ipcShmOpenShms> uShmOpen(mKey0x%08x,%d) Fail", mKey, static_cast<int>(mTotalShmSize));
    return uFalse;
  }
  mShmID = id;
  mShm = static_cast<char*>(addr);
  mAllOpenOK = uTrue;
  ULOG(L_CRIT, LIBIPCA, SRC, "<ipcShmOpenShms> uShmOpen(mKey 0x%08x,%d)=%d OK (0x%p)", mKey,
       static_cast<int>(mTotalShmSize), id, addr);
  return uTrue;
}

Boolean IpcShm::mInitShms() {
  if (mShm == nullptr) return uFalse;
  // Each view is a cast at its part's offset: host at 0, RDM after the host part, LBlk after both,
  // and GBlk after the first three.
  mShmHostInfoArray = reinterpret_cast<IpcHostInfoShmArray*>(mShm);
  mShmRdmInfoArray = reinterpret_cast<IpcRdmInfoShmArray*>(mShm + mSizeShmHostInfo);
  mShmLBlkInfoHash = reinterpret_cast<IpcLBlkInfoShmHash*>(mShm + mSizeShmHostInfo + mSizeShmRdmInfo);
  mShmGBlkInfoHash =
      reinterpret_cast<IpcGBlkInfoShmHash*>(mShm + mSizeShmHostInfo + mSizeShmRdmInfo + mSizeShmLBlkInfo);
  // Non-IPCSM entities only set up views and do not format. Their lookups depend on the creator's
  // format and check it through arrayUsable and hashFits.
  if (mEntity == nullptr || mEntity->mChoice != IpcEntityChoice_IPCSM) return uTrue;

  if (mInitHostInfoArray() != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcShm::mInit> mInitHostInfoArray() Fail");
    return uFalse;
  }
  if (mInitRdmInfoArray() != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcShm::mInit> mInitRdmInfoArray() Fail");
    return uFalse;
  }
  if (mInitLBlkInfoHash() != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcShm::mInit> mInitLBlkInfoHash() Fail");
    return uFalse;
  }
  if (mInitGBlkInfoHash() != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcShm::mInit> mInitGBlkInfoHash() Fail");
    return uFalse;
  }
  return uTrue;
}

Boolean IpcShm::mInitHostInfoArray() {
  IpcHostInfoShmArray* a = mShmHostInfoArray;
  if (a->mInit(mSizeShmHostInfo, mMaxENumOfHostInfoArray, 0, nullptr) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcShm::mInitHostInfoArray> mShmHostInfoArray->mInit(%d,%d)  Fail. err(%s)",
         static_cast<int>(mSizeShmHostInfo), static_cast<int>(mMaxENumOfHostInfoArray), errorData.string);
    return uFalse;
  }
  // After clearing, only the slot matching this entity's host ID becomes INIT and all others
  // become NULL. If the own host ID is at or past the capacity, no slot becomes INIT.
  a->mClean();
  const xui32 own = mEntity->mMyPhID.mHostID;
  for (xui32 i = 0; i < mMaxENumOfHostInfoArray; ++i) {
    IpcHostInfoShmArrayEle* e = a->mSlot(i);
    // Slots the array cannot provide are skipped rather than treated as a failure.
    if (e == nullptr) continue;
    ipcShmStore(&e->mObj.mState, i == own ? IpcHostState_INIT : IpcHostState_NULL);
  }
  // Readers that find the head valid see the states written above.
  __atomic_store_n(reinterpret_cast<int*>(&a->mIsValid), static_cast<int>(uTrue), __ATOMIC_RELEASE);
  ULOG(L_CRIT, LIBIPCA, SRC, "<IpcShm::mInitHostInfoArray> mShmHostInfoArray->mInit(%d,%d) OK",
       static_cast<int>(mSizeShmHostInfo), static_cast<int>(mMaxENumOfHostInfoArray));
  return uTrue;
}

Boolean IpcShm::mInitRdmInfoArray() {
  if (mShmRdmInfoArray->mInit(mSizeShmRdmInfo, mMaxENumOfRdmInfoArray, 0, nullptr) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcShm::mInitRdmInfoArray> mShmRdmInfoArray->mInit(%d,%d)  Fail. err(%s)",
         static_cast<int>(mSizeShmRdmInfo), static_cast<int>(mMaxENumOfRdmInfoArray), errorData.string);
    return uFalse;
  }
  ULOG(L_CRIT, LIBIPCA, SRC, "<IpcShm::mInitRdmInfoArray> mShmRdmInfoArray->mInit(%d,%d) OK",
       static_cast<int>(mSizeShmRdmInfo), static_cast<int>(mMaxENumOfRdmInfoArray));
  return uTrue;
}

// Formats one block hash; `name` and `okTail` make its log lines.
template <typename H>
static Boolean initBlkHash(H* hash, xui64 size, xui32 keyLen, xui32 maxEnt, const char* fn, const char* name,
                           const char* okTail) {
  // This must stay equal to the bucket formula in mGetShmSizes, or the format would not fit the
  // reserved size.
  const xui32 buckets = maxEnt / 4 + 1;
  if (hash->mInit(size, nullptr, keyLen, genKeyMethodChoiceLightKey, buckets, IPC_SHM_PER_BUCKET) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcShm::%s> %s->mInit(%d,%d,%d,%d) Fail. err(%s)", fn, name, static_cast<int>(size),
         static_cast<int>(keyLen), static_cast<int>(buckets), static_cast<int>(IPC_SHM_PER_BUCKET), errorData.string);
    return uFalse;
  }
  ULOG(L_CRIT, LIBIPCA, SRC, "<IpcShm::%s> %s->mInit(%d,%d,%d,%d)%s", fn, name, static_cast<int>(size),
       static_cast<int>(keyLen), static_cast<int>(buckets), static_cast<int>(IPC_SHM_PER_BUCKET), okTail);
  return uTrue;
}

Boolean IpcShm::mInitLBlkInfoHash() {
  return initBlkHash(mShmLBlkInfoHash, mSizeShmLBlkInfo, IPC_LBLK_KEY_LEN, mMaxENumOfLBlkInfoHash,
                     "mInitLBlkInfoHash", "mShmLBlkInfoHash", " 1/2 OK");
}

Boolean IpcShm::mInitGBlkInfoHash() {
  return initBlkHash(mShmGBlkInfoHash, mSizeShmGBlkInfo, IPC_GBLK_KEY_LEN, mMaxENumOfGBlkInfoHash,
                     "mInitGBlkInfoHash", "mShmGBlkInfoHash", "OK");
}

Boolean IpcShm::mDeleteShms() {
  // This succeeds only when this process holds a segment ID from a create or open. Otherwise
  // mShmID is negative and the failure line is logged.
  if (mShmID >= 0 && uShmDelete(mShmID) == 0) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcsmUtilDelShms> uShmDelete(%s,0x%x) ssize(%d) OK", "IPC_SHM", mKey,
         static_cast<int>(mTotalShmSize));
    return uTrue;
  }
  ULOG(L_MIN, LIBIPCA, SRC, "<ipcsmUtilDelShms> uShmDelete(%s,0x%x) ssize(%d) Fail", "IPC_SHM", mKey,
       static_cast<int>(mTotalShmSize));
  return uFalse;
}

// ---------------------------------------------------------------------------
// Lookups.

IpcHostInfo* IpcShm::mFindHost(xui32 hostID) {
  return findSlot<IpcHostInfoShmArray, IpcHostInfo>(mShmHostInfoArray, mSizeShmHostInfo, IPC_SHM_MAX_HOST, hostID);
}

IpcRdmInfo* IpcShm::mFindRdm(xui32 ch) {
  return findSlot<IpcRdmInfoShmArray, IpcRdmInfo>(mShmRdmInfoArray, mSizeShmRdmInfo, IPC_SHM_MAX_RDM, ch);
}

IpcLBlkInfo* IpcShm::mLookupLBlk(xBlockID blk, xInstID inst) {
  // The hash head is checked against its part size before any lookup walks the hash.
  if (!hashFits(mShmLBlkInfoHash, mSizeShmLBlkInfo)) {
    genErrSet("hash not formatted");
    return nullptr;
  }
  // The key combines block and instance, and IPC_LBLK_KEY_LEN bytes of it are hashed.
  const IpcLBlkInfoKey key = ipcShmLBlkKey(blk, inst);
  IpcLBlkInfo* rec = nullptr;
  if (mShmLBlkInfoHash->mLookup(&key, IPC_LBLK_KEY_LEN, &rec, nullptr, nullptr, uTrue) != uTrue) return nullptr;
  return rec;
}

IpcGBlkInfo* IpcShm::mLookupGBlk(IpcPhysicalID ph) {
  if (!hashFits(mShmGBlkInfoHash, mSizeShmGBlkInfo)) {
    genErrSet("hash not formatted");
    return nullptr;
  }
  // The global-block key is a 32-bit value built from the physical ID, and IPC_GBLK_KEY_LEN bytes
  // of it are hashed.
  const xui32 key = ipcShmGBlkKey(ph);
  IpcGBlkInfo* rec = nullptr;
  if (mShmGBlkInfoHash->mLookup(&key, IPC_GBLK_KEY_LEN, &rec, nullptr, nullptr, uTrue) != uTrue) return nullptr;
  return rec;
}

xui32 IpcShm::mHostScanEnd() { return scanEnd(mShmHostInfoArray, mSizeShmHostInfo, IPC_SHM_MAX_HOST); }

xui32 IpcShm::mRdmScanEnd() { return scanEnd(mShmRdmInfoArray, mSizeShmRdmInfo, IPC_SHM_MAX_RDM); }
