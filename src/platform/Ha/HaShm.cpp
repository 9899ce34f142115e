// The HA segment view: construction in both roles, the layout, record
// lookups and the status, mode and index words.
#include "HaShm.h"

#include <cerrno>
#include <cstring>

#include "GenErr.h"
#include "HaConfig.h"
#include "HaPriv.h"
#include "HaText.h"
#include "HaUtil.h"
#include "UShm.h"

namespace {

// Component tag passed to every ULOG and HaTrace call in this file.
constexpr const char* SRC = "HaShm";
// The mode word sits at 0 and the multicast index word at 8, each taking 8 bytes, so the first
// array region starts at offset 16.
constexpr xui64 WORD_PIECE = 8;  // the mode and index words, each rounded up to 8

// The head of an array region is usable when its creator finished the
// format (mIsValid, published last) and its capacity and offsets are those
// of a region of this view's size, so no slot lies outside the region.
template <typename A>
bool headUsable(A* a, size_t regionSize, xui32 capacity) {
  // A null head counts as unusable, so a view that never bound its pointers answers "not found"
  // instead of dereferencing.
  if (a == nullptr) return false;
  // mIsValid is read first, with acquire ordering, so the capacity and offsets below are only
  // looked at once the format is marked done.
  if (__atomic_load_n(&a->mIsValid, __ATOMIC_ACQUIRE) != uTrue) return false;
  const xui32 n = a->mMaxEleNum;
  // For n = 512 the element array must start right after the head, and the objects 8 x 512 = 4096
  // bytes later. The whole array must also fit in regionSize, so a larger capacity written by
  // another creator is rejected.
  return n <= capacity && a->mArrayOffset == static_cast<xi64>(A::sHeadSize) &&
         a->mObjOffset == static_cast<xi64>(A::sHeadSize + 8ULL * n) && A::mGetRequiredSize(n) <= regionSize;
}

// Record `id` of an array, or null with the reason in errorData.
template <typename A, typename T>
T* findRecord(A* a, size_t regionSize, xui32 capacity, xui32 id) {
  if (!headUsable(a, regionSize, capacity)) {
    // A segment nobody has formatted yet reads capacity 0.
    if (a == nullptr || a->mMaxEleNum == 0)
      genErrSet("out of boundary (%d)/(%d)", static_cast<int>(id), 0);
    else
      genErrSet("array head not usable. capacity(%u) view(%u)", a->mMaxEleNum, capacity);
    // Null stands for both an unusable head and an unknown id; errorData carries the reason.
    return nullptr;
  }
  T* rec = nullptr;
  // Any result other than uTrue gives null; on uTrue rec points at the live slot inside the
  // segment.
  if (a->mFind(id, &rec, nullptr) != uTrue) return nullptr;
  return rec;
}

// The end of a slot scan is the high-water mark, clipped to the head's capacity and to idLimit.
// For example, a mark of 300 with capacity 512 and limit 256 gives 256; an unusable head gives 0,
// so the scan visits nothing.
template <typename A>
xui32 scanEnd(A* a, size_t regionSize, xui32 capacity, xui32 idLimit) {
  if (!headUsable(a, regionSize, capacity)) return 0;
  // The high-water mark can grow while the owner loads, so it is read atomically.
  xui32 end = __atomic_load_n(&a->mMaxEleId, __ATOMIC_ACQUIRE);
  if (end > a->mMaxEleNum) end = a->mMaxEleNum;
  if (end > idLimit) end = idLimit;
  return end;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction.

HaShm::HaShm(Boolean isCreate, key_t key) { mConstruct(isCreate, key); }

// Starts from the built-in key; haUtilGetShmKey overwrites it when a key is configured. The view
// always attaches and never creates or formats.
HaShm::HaShm() {
  key_t key = HA_DEFAULT_SHMKEY;
  haUtilGetShmKey(&key);
  mConstruct(uFalse, key);
}

// Every field is reset before any step that can fail, so an early return leaves null pointers,
// zero sizes and mIsValid false for the destructor and the getters.
void HaShm::mConstruct(Boolean isCreate, key_t key) {
  mShmSize = 0;
  mShm = nullptr;
  mShmID = -1;
  mIsCreated = uFalse;
  mMyHostID = 0;
  memset(mVClust, 0, sizeof(mVClust));
  memset(mVServer, 0, sizeof(mVServer));
  mMaxVClustNum = mMaxVServerNum = mMaxVIPNum = 0;
  mMcIfIdxOffset = mVClustArrayOffset = mVServerArrayOffset = mVIPArrayOffset = 0;
  mVClustArraySize = mVServerArraySize = mVIPArraySize = 0;
  mIsValid = uFalse;
  mMode = nullptr;
  mMcIfIdx = nullptr;
  mVClustArray = nullptr;
  mVServerArray = nullptr;
  mVIPArray = nullptr;

  HaConfigBase* config = haUtilConfig();
  // The capacities decide every offset and size, so an attacher only lines up with the creator
  // when both read the same values.
  config->GetMaxCapa(&mMaxVClustNum, &mMaxVServerNum, &mMaxVIPNum);
  mIsCreated = isCreate;
  // Must run before mCreate and mOpen: both use mShmSize.
  mInitShmInfo();
  if (isCreate == uTrue) mCreate(key);  // the segment may exist already: its outcome decides nothing
  // The creating role opens too; this is its only way to get the mapping.
  if (mOpen(key) != uTrue) {
    ULOG(L_MIN, LIBHA, SRC, "HaShm() : mShmOpen Fail");
    return;
  }
  if (mInitShm() != uTrue) {
    ULOG(L_MIN, LIBHA, SRC, "HaShm() : mInitShm Fail");
    return;
  }
  // Set only after open and init both succeed; mMyHostID stays 0 on failure.
  mIsValid = uTrue;
  mMyHostID = config->mMyHostID;
}

// Detaches first; a creating view then removes the segment by id, so its lifetime ends with the
// creator's view.
HaShm::~HaShm() {
  if (mShm != nullptr) uShmClose(mShm);
  if (mIsCreated == uTrue && mShmID >= 0) uShmDelete(mShmID);
  mShm = nullptr;
  mShmID = -1;
  mIsValid = uFalse;
}

Boolean HaShm::mCreate(key_t key) {
  HaTrace trace(LIBHA, SRC, "mCreate");
  if (uShmCreate(key, mShmSize) >= 0) {
    ULOG(L_MIN, LIBHA, SRC, "mCreate : shared memory(%x, %u) is created", static_cast<unsigned>(key),
         static_cast<unsigned>(mShmSize));
  } else {
    // errno is saved before logging, which could overwrite it.
    int e = errno;
    ULOG(L_MIN, LIBHA, SRC, "mCreate : shared memory(%x, %u) has already created. info(%u:%s)",
         static_cast<unsigned>(key), static_cast<unsigned>(mShmSize), static_cast<unsigned>(e), strerror(e));
  }
  return uTrue;
}

Boolean HaShm::mOpen(key_t key) {
  HaTrace trace(LIBHA, SRC, "mOpen");
  void* addr = nullptr;
  int id = uShmOpen(key, mShmSize, &addr);
  // A negative id and a null address are both treated as failure; mShm and mShmID stay unset.
  if (id < 0 || addr == nullptr) {
    int e = errno;
    ULOG(L_MAJ, LIBHA, SRC, "mInitShm : open shared memory(0x%x, %u) Fail. err(%u:%s)", static_cast<unsigned>(key),
         static_cast<unsigned>(mShmSize), static_cast<unsigned>(e), strerror(e));
    return uFalse;
  }
  mShmID = id;
  mShm = static_cast<char*>(addr);
  ULOG(L_MIN, LIBHA, SRC, "mInitShm : open shared memory(0x%x, %u) ok. shmID(%u) shm(0x%p)",
       static_cast<unsigned>(key), static_cast<unsigned>(mShmSize), static_cast<unsigned>(id), addr);
  return uTrue;
}

// Lays the regions end to end after the two words. With capacities 512, 1024 and 1024 and region
// sizes 90280, 360616 and 204968, the arrays start at 16, 90296 and 450912 and mShmSize becomes
// 655880.
Boolean HaShm::mInitShmInfo() {
  HaTrace trace(LIBHA, SRC, "mInitShmInfo");
  xui64 total = WORD_PIECE;
  ULOG(L_MIN, LIBHA, SRC, "mInitShmInfo() : mMode(%u) size(%u) total_size(%u)", 4u,
       static_cast<unsigned>(WORD_PIECE), static_cast<unsigned>(total));
  mMcIfIdxOffset = static_cast<xi64>(total);
  total += WORD_PIECE;
  ULOG(L_MIN, LIBHA, SRC, "mInitShmInfo() : mmcIfIdx(%u) size(%u) total_size(%u)", 4u,
       static_cast<unsigned>(WORD_PIECE), static_cast<unsigned>(total));
  mVClustArrayOffset = static_cast<xi64>(total);
  // Each region size is passed through mChkAlign before it is added, so the next region's offset
  // also goes through it.
  mVClustArraySize = GenShmMat::mChkAlign(HaShmVClustArray::mGetRequiredSize(mMaxVClustNum));
  total += mVClustArraySize;
  ULOG(L_MIN, LIBHA, SRC, "mInitShmInfo() : VClustArray(%u) size(%u) total_size(%u)", mMaxVClustNum,
       static_cast<unsigned>(mVClustArraySize), static_cast<unsigned>(total));
  mVServerArrayOffset = static_cast<xi64>(total);
  mVServerArraySize = GenShmMat::mChkAlign(HaShmVServerArray::mGetRequiredSize(mMaxVServerNum));
  total += mVServerArraySize;
  ULOG(L_MIN, LIBHA, SRC, "mInitShmInfo() : VServerArray(%u) size(%u) total_size(%u)", mMaxVServerNum,
       static_cast<unsigned>(mVServerArraySize), static_cast<unsigned>(total));
  mVIPArrayOffset = static_cast<xi64>(total);
  mVIPArraySize = GenShmMat::mChkAlign(HaShmVIPArray::mGetRequiredSize(mMaxVIPNum));
  total += mVIPArraySize;
  ULOG(L_MIN, LIBHA, SRC, "mInitShmInfo() : VIPArray(%u) size(%u) total_size(%u)", mMaxVIPNum,
       static_cast<unsigned>(mVIPArraySize), static_cast<unsigned>(total));
  mShmSize = static_cast<size_t>(total);
  return uTrue;
}

// Binds the five pointers at the offsets from mInitShmInfo. Only the creator formats the regions,
// in the order clusters, servers, VIPs.
Boolean HaShm::mInitShm() {
  HaTrace trace(LIBHA, SRC, "mInitShm");
  if (mShm == nullptr) return uFalse;
  mMode = reinterpret_cast<HaMode*>(mShm);
  mMcIfIdx = reinterpret_cast<xui32*>(mShm + mMcIfIdxOffset);
  mVClustArray = reinterpret_cast<HaShmVClustArray*>(mShm + mVClustArrayOffset);
  mVServerArray = reinterpret_cast<HaShmVServerArray*>(mShm + mVServerArrayOffset);
  mVIPArray = reinterpret_cast<HaShmVIPArray*>(mShm + mVIPArrayOffset);
  if (mIsCreated != uTrue) return uTrue;  // an attacher examines and changes nothing

  // Success is also checked through mIsValid on the head, the same flag headUsable later requires.
  // A failure returns before the later regions are formatted, so their lookups answer "not found".
  if (mVClustArray->mInit(mVClustArraySize, mMaxVClustNum, 0, nullptr) != uTrue ||
      mVClustArray->mIsValid != uTrue) {
    ULOG(L_MIN, LIBHA, SRC, "mInitShm : mVClustArray(%p)->mInit(%u,%u) Fail. err(%s)",
         static_cast<void*>(mVClustArray), static_cast<unsigned>(mVClustArraySize), mMaxVClustNum,
         errorData.string);
    return uFalse;
  }
  ULOG(L_MIN, LIBHA, SRC, "mInitShm : VirtualClust Array(%u) init OK!", mMaxVClustNum);
  if (mVServerArray->mInit(mVServerArraySize, mMaxVServerNum, 0, nullptr) != uTrue ||
      mVServerArray->mIsValid != uTrue) {
    ULOG(L_MIN, LIBHA, SRC, "mInitShm : mVServerArray(%p)->mInit(%u,%u) Fail. err(%s)",
         static_cast<void*>(mVServerArray), static_cast<unsigned>(mVServerArraySize), mMaxVServerNum,
         errorData.string);
    return uFalse;
  }
  ULOG(L_MIN, LIBHA, SRC, "mInitShm : VirtualServer Array(%u) init OK!", mMaxVServerNum);
  if (mVIPArray->mInit(mVIPArraySize, mMaxVIPNum, 0, nullptr) != uTrue || mVIPArray->mIsValid != uTrue) {
    ULOG(L_MIN, LIBHA, SRC, "mInitShm : mVIPArray(%p)->mInit(%u,%u) Fail. err(%s)", static_cast<void*>(mVIPArray),
         static_cast<unsigned>(mVIPArraySize), mMaxVIPNum, errorData.string);
    return uFalse;
  }
  ULOG(L_MIN, LIBHA, SRC, "mInitShm : VirtualIP Array(%u) init OK!", mMaxVIPNum);
  return uTrue;
}

// ---------------------------------------------------------------------------
// Records by id.

xui32 HaShm::mScanEnd(HaShmVClustArray* a) { return scanEnd(a, mVClustArraySize, mMaxVClustNum, HA_SHM_MAX_ID8); }
// Cluster and server ids are 8 bits, so no scan goes beyond slot 255 of these arrays.
xui32 HaShm::mScanEnd(HaShmVServerArray* a) {
  return scanEnd(a, mVServerArraySize, mMaxVServerNum, HA_SHM_MAX_ID8);
}
// VIP ids are 32 bits, so the VIP scan is bounded only by the capacity.
xui32 HaShm::mScanEnd(HaShmVIPArray* a) { return scanEnd(a, mVIPArraySize, mMaxVIPNum, mMaxVIPNum); }

HaVClust* HaShm::mGetVClust(xVClustID id, HaVClust* out) {
  HaTrace trace(LIBHA, SRC, "mGetVClust");
  HaVClust* rec =
      findRecord<HaShmVClustArray, HaVClust>(mVClustArray, mVClustArraySize, mMaxVClustNum, id);
  if (rec == nullptr) {
    ULOG(L_DEB3, LIBHA, SRC, "mGetVClust :  xVClustID[%u] find fail. err(%s)", id, errorData.string);
    return nullptr;
  }
  // With a null output the caller gets the slot itself, which the owner may change afterwards.
  if (out == nullptr) return rec;
  memcpy(out, rec, sizeof(*out));
  return out;
}

HaVServer* HaShm::mGetVServer(xVServerID id, HaVServer* out) {
  HaTrace trace(LIBHA, SRC, "mGetVServer");
  HaVServer* rec =
      findRecord<HaShmVServerArray, HaVServer>(mVServerArray, mVServerArraySize, mMaxVServerNum, id);
  if (rec == nullptr) {
    ULOG(L_DEB3, LIBHA, SRC, "mGetVServer : xVServerID[%u] find fail. err(%s)", id, errorData.string);
    return nullptr;
  }
  if (out == nullptr) return rec;
  memcpy(out, rec, sizeof(*out));
  // The memcpy may copy the status word while the owner writes it, so the word is read again
  // atomically.
  out->mStatus = haShmLoadStatus(rec);
  return out;
}

HaVIP* HaShm::mGetVIP(xui32 id, HaVIP* out) {
  HaTrace trace(LIBHA, SRC, "mGetVIP");
  HaVIP* rec = findRecord<HaShmVIPArray, HaVIP>(mVIPArray, mVIPArraySize, mMaxVIPNum, id);
  if (rec == nullptr) {
    ULOG(L_DEB3, LIBHA, SRC, "mGetVIP : vipID[%u] find fail. err(%s)", id, errorData.string);
    return nullptr;
  }
  if (out == nullptr) return rec;
  memcpy(out, rec, sizeof(*out));
  return out;
}

// ---------------------------------------------------------------------------
// Status, mode and index words.

Boolean HaShm::mGetHaStatus(xVServerID id, HaStatus* status) {
  HaTrace trace(LIBHA, SRC, "mGetHaStatus");
  // Passing a null output fetches the live record, whose status word is then read atomically
  // rather than copied.
  HaVServer* rec = mGetVServer(id, nullptr);
  if (rec == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "mGetHaStatus : not registered vserver(%u)", id);
    return uFalse;
  }
  // A null status pointer turns the call into a check that the server is registered.
  if (status != nullptr) *status = haShmLoadStatus(rec);
  return uTrue;
}

Boolean HaShm::mSetHaStatus(xVServerID id, HaStatus status) {
  HaTrace trace(LIBHA, SRC, "mSetHaStatus");
  HaVServer* rec = mGetVServer(id, nullptr);
  if (rec == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "mSetHaStatus : not registered vserver(%u)", id);
    return uFalse;
  }
  HaStatusText oldText;
  HaStatusText newText;
  // The old status is logged before the store replaces it.
  ULOG(L_MIN, LIBHA, SRC, "HA STATUS CHANGED : vcluster(%u) vserver(%u) %s => %s", rec->mVClustID, id,
       haStatus2Str(haShmLoadStatus(rec), &oldText), haStatus2Str(status, &newText));
  // The release store pairs with the acquire load in haShmLoadStatus, so readers see a whole
  // status value.
  __atomic_store_n(&rec->mStatus, status, __ATOMIC_RELEASE);
  return uTrue;
}

Boolean HaShm::mSetHaMode(HaMode mode) {
  HaTrace trace(LIBHA, SRC, "mSetHaMode");
  // A null mMode means the view never bound its pointers, so nothing is written.
  if (mMode == nullptr) return uFalse;
  char oldText[32];
  // The old mode text is copied into a local buffer before haMode2Str is called again for the new
  // mode.
  snprintf(oldText, sizeof(oldText), "%s", haMode2Str(__atomic_load_n(mMode, __ATOMIC_ACQUIRE)));
  ULOG(L_MIN, LIBHA, SRC, "<%s> :HA MODE %s Change to %s ", "mSetHaMode", oldText, haMode2Str(mode));
  __atomic_store_n(mMode, mode, __ATOMIC_RELEASE);
  return uTrue;
}

Boolean HaShm::mGetHaMode(HaMode* mode) {
  HaTrace trace(LIBHA, SRC, "mGetHaMode");
  // A null output is logged and rejected before the segment is looked at.
  if (mode == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "<%s> : pMode(%p) is null input", "mGetHaMode", static_cast<void*>(mode));
    return uFalse;
  }
  if (mMode == nullptr) return uFalse;
  *mode = __atomic_load_n(mMode, __ATOMIC_ACQUIRE);
  return uTrue;
}

Boolean HaShm::mSetMcIfIdx(xui32 ifidx) {
  HaTrace trace(LIBHA, SRC, "mSetMcIfIdx");
  if (mMcIfIdx == nullptr) return uFalse;
  ULOG(L_MIN, LIBHA, SRC, "<%s> :HA Multicast interface index %d Change to %d ", "mSetMcIfIdx",
       static_cast<int>(__atomic_load_n(mMcIfIdx, __ATOMIC_ACQUIRE)), static_cast<int>(ifidx));
  // Published with release ordering, matching the acquire load in mGetMcIfIdx.
  __atomic_store_n(mMcIfIdx, ifidx, __ATOMIC_RELEASE);
  return uTrue;
}

Boolean HaShm::mGetMcIfIdx(xui32* ifidx) {
  HaTrace trace(LIBHA, SRC, "mGetMcIfIdx");
  if (ifidx == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "<%s> : ifidx(%p) is null input", "mGetMcIfIdx", static_cast<void*>(ifidx));
    return uFalse;
  }
  if (mMcIfIdx == nullptr) return uFalse;
  *ifidx = __atomic_load_n(mMcIfIdx, __ATOMIC_ACQUIRE);
  return uTrue;
}

// Linear scan of the first num records; num 0 or a null list gives uFalse.
Boolean haShmIsInList(const HaVClust* list, xui32 num, xVClustID id) {
  if (list == nullptr) return uFalse;
  for (xui32 i = 0; i < num; ++i)
    if (list[i].mID == id) return uTrue;
  return uFalse;
}

// Same scan over plain cluster ids.
Boolean haShmIsInList(const xVClustID* list, xui32 num, xVClustID id) {
  if (list == nullptr) return uFalse;
  for (xui32 i = 0; i < num; ++i)
    if (list[i] == id) return uTrue;
  return uFalse;
}
