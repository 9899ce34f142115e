// Shared-memory hash table family: byte-string keys of bounded length mapped
// to fixed-size value records, inside a System V segment that several
// processes map at different addresses. A table has one independent part per
// virtual cluster (at most ten), each with its own prime number of buckets,
// its own fixed pool of entries, its counters and its lock.
//
// An instance is three classes: the front (the table), the virtual-cluster
// part ("<name>_2_") and the entry ("<name>_2_Entry"). Owners declare one in
// a single line, e.g.
//   GEN_SHM_HASH_DECLARE(AorShmHash, SipRegAor2Bind);
// which names the front AorShmHash, the part AorShmHash_2_ and the entry
// AorShmHash_2_Entry; their texts carry the instance and value names.
//
// Layout (offsets from the table start; every piece starts on 8 bytes):
//   0    GenTableInfo (264 bytes)
//   264  part of the first cluster, then the next, back to back
// Part, with P buckets and E = entries per bucket x P entries:
//   0              GenShmHash2Head (184 bytes; its first 56 are the part's
//                  GenShmMat)
//   184            bucket offset array (8 x P: each bucket cell's offset)
//   184 + 8P       P bucket cells of 8 bytes (GenShmHashBucket, then a
//                  prefetch hint naming an entry of the chain)
//   184 + 16P      entry offset array (8 x E)
//   184 + 16P + 8E E slots: entry i (S bytes), then its key area (K bytes)
// S is the entry record rounded to 8 bytes (the entry is laid out naturally,
// so an 8-aligned value sits at 24 and a 4-aligned one at 20); K is the
// longest key rounded to 8 bytes.
//
// Chains are singly linked by entry index, newest first. Changes are made
// under the part's lock and reported after the unlock, one GenShmChgInfo per
// change, to the notification function. Lookups and iterations take no lock:
// an insert completes its entry before the bucket points at it, and a delete
// unlinks an entry before clearing it. Nothing here logs or allocates after
// start-up: failures leave their reason in errorData.string.
//
// The table lies in memory that other processes write, so nothing read from
// it is trusted blindly: every chain walk stops after as many steps as the
// part has entries, a stored key length beyond the key area is never used to
// read key bytes, and an attaching process checks the whole geometry of
// every part before it works on it. Once checked (or formatted), a part's
// cells and entries are reached by their evenly spaced place in it, not
// through the offset tables on every step.
#ifndef GENSHMHASH_H
#define GENSHMHASH_H

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

#include "GenErr.h"
#include "GenKeyFn.h"
#include "GenShm.h"
#include "GenShmFront.h"
#include "GenUtil.h"
#include "UType.h"

// End of a bucket's chain (bucket cells) and of an entry's chain (entries).
constexpr xui32 GEN_SHM_HASH_NO_ENTRY = 0xFFFFFFFF;
// mLastUsedKey of a part that has handed out no entry since it was formatted
// or last became empty.
constexpr xui32 GEN_SHM_HASH_NO_LAST = 0xFFFFFFFF;
// Entry indexes are signed 32-bit in the entries: a part holds at most this
// many entries.
constexpr xui64 GEN_SHM_HASH_MAX_ENTRIES = 0x7FFFFFFF;

namespace genshmhash {

inline xui32 sLoadLink(const xui32* p) { return __atomic_load_n(p, __ATOMIC_ACQUIRE); }
inline xi32 sLoadLink(const xi32* p) { return __atomic_load_n(p, __ATOMIC_ACQUIRE); }
// Publishes a link: every write before it is visible to a reader that follows
// the link.
inline void sStoreLink(xui32* p, xui32 v) { __atomic_store_n(p, v, __ATOMIC_RELEASE); }
inline void sStoreLink(xi32* p, xi32 v) { __atomic_store_n(p, v, __ATOMIC_RELEASE); }
// Keeps the compiler from moving shared-memory writes across this point.
inline void sFence() { __atomic_signal_fence(__ATOMIC_SEQ_CST); }

inline const char* sBool(Boolean b) { return b == uTrue ? "uTrue" : "uFalse"; }

}  // namespace genshmhash

// Entry: lives in shared memory, never constructed there (formatting writes
// its fields). The key area follows it at mKeyOffset (always S).
template <class V, class N>
struct GenShmHashEntry {
  Boolean mIsUsed;   // holds a key and value
  xi32 mNextID;      // next entry of the chain, -1 at its end
  xi64 mKeyOffset;   // key area from the entry start
  xui32 mKeySize;    // bytes of the stored key, 0 when free
  V mObj;            // the value
  xi32 mID;          // own index, written at formatting
  xui32 mUserIdx;    // reported by the lookups; 0 from formatting

  // Marks the entry used with the key and its link; the key must fit the
  // key area (the table operations check it first).
  void mInit(const void* key, xui32 keyLen, xi32 next) {
    mIsUsed = uTrue;
    if (keyLen > 0) memcpy(mGetKeyPtr(), key, keyLen);
    mKeySize = keyLen;
    mNextID = next;
  }

  void mInit(const void* key, xui32 keyLen, const V* base, xi32 next) {
    mIsUsed = uTrue;
    if (keyLen > 0) memcpy(mGetKeyPtr(), key, keyLen);
    sCopy(&mObj, base);
    mKeySize = keyLen;
    mNextID = next;
  }

  char* mGetKeyPtr() { return reinterpret_cast<char*>(this) + mKeyOffset; }
  const char* mGetKeyPtr() const { return reinterpret_cast<const char*>(this) + mKeyOffset; }

  void mClean() {}

  xui32 mPrint(char* buff, xui32 buffLen, xui32 indent) const {
    if (buff == nullptr) {
      genErrSet("<name2(%s,_2_)Entry::mPrint> buff is NULL", N::sInst);
      return 0;
    }
    GenShmPrintBuf pb(buff, buffLen, indent);
    if (!pb.mHeader("<name2(%s,_2_)Entry> Size[%d]\n", N::sInst, static_cast<int>(sizeof(GenShmHashEntry))))
      return 0;
    if (!pb.mMember(19, "mIsUsed", "mIsUsed = %s\n", genshmhash::sBool(mIsUsed)) ||
        !pb.mMember(55, "mKeyOffset", "mKeyOffset = 0x%lX(%lu)\n", static_cast<unsigned long>(mKeyOffset),
                    static_cast<unsigned long>(mKeyOffset)) ||
        !pb.mMember(36, "mKeySize", "mKeySize = 0x%X(%d)\n", mKeySize, static_cast<int>(mKeySize)))
      return 0;
    const xui64 objRoom = strlen(N::sValue) + 32;
    if (sizeof(V) >= 2048) {
      // Values this large are never dumped byte by byte: a size line only.
      if (!pb.mCheck(objRoom, "mObj") || !pb.mCheck(10, "mObj")) return 0;
      pb.mLine(" Size(%d) is too big(>= 2048)\n", static_cast<int>(sizeof(V)));
    } else {
      if (!pb.mMember(objRoom, "mObj", "(%s)mObj Hex Dump Size = %4d\n", N::sValue, static_cast<int>(sizeof(V))))
        return 0;
      char dump[2100];
      snprintf(dump, sizeof(dump), "%s\n", genUtilGetHexDump(&mObj, static_cast<xui32>(sizeof(V)), uFalse));
      if (!pb.mAppend(dump, "mObj")) return 0;
    }
    if (!pb.mMember(35, "mNextID", "mNextID = 0x%X(%d)\n", static_cast<unsigned>(mNextID), mNextID) ||
        !pb.mMember(31, "mID", "mID = 0x%X(%d)\n", static_cast<unsigned>(mID), mID) ||
        !pb.mMember(36, "mUserIdx", "mUserIdx = 0x%X(%d)\n", mUserIdx, static_cast<int>(mUserIdx)))
      return 0;
    return pb.mLen;
  }

  static void sCopy(V* dst, const V* src) {
    memmove(static_cast<void*>(dst), static_cast<const void*>(src), sizeof(V));
  }
};

// Bucket cell: the first entry of the bucket's chain. The cell's second four
// bytes hold a prefetch hint (GenShmHashVC::sCellHint).
struct GenShmHashBucket {
  xui32 mNextID;  // GEN_SHM_HASH_NO_ENTRY when the chain is empty
};
static_assert(sizeof(GenShmHashBucket) == 4, "GenShmHashBucket is 4 bytes");

// Virtual-cluster part: works on one cluster's area; one object per area in
// every process that uses the table, owned by the front.
template <class V, class N>
class GenShmHashVC : public GenShmPart<GenShmHash2Head> {
 public:
  typedef GenShmHashEntry<V, N> Entry;

  // S: the entry record on an 8-byte grid.
  static constexpr xui64 kEntrySize = (sizeof(Entry) + 7) & ~xui64(7);
  static constexpr xui64 kHeadSize = (sizeof(GenShmHash2Head) + 7) & ~xui64(7);
  static constexpr xui64 kCellSize = 8;

  // Iteration state (process-local).
  xi32 mIterEntry;     // next entry to return, -1 when none
  Boolean mIsOnKey;    // iteration restricted to one bucket
  xui32 mPosOfBucket;  // bucket whose chain is walked
  xui32 mPosOfEntry;   // cursor of the by-position iteration
  xui32 mIterSteps;    // entries returned from the current chain

  // Where the part's cells and entries lie in this process, taken by
  // mSetStride once the offset tables were found evenly spaced: entry i at
  // mStrideEntries + i x mStride, cell b at mStrideCells + 8b. An entry is
  // then one multiplication away instead of two dependent loads through the
  // offset tables. Null while unset, or when the head no longer describes
  // the part it was taken from; the offset tables serve then.
  char* mStrideEntries;
  char* mStrideCells;
  xui64 mStride;
  xui32 mStrideEntryCnt;
  xui32 mStrideCellCnt;
  // The key function of the head's method, taken with the stride: a lookup
  // calls it directly while the head still names that method.
  GenKeyMethodChoice mStrideMethod;
  GenKeyMethodFn mStrideKeyFn;
  // 2^64 / buckets, rounded up: reduces a hash to its bucket by two
  // multiplications instead of a division (sReduce), for the bucket count
  // taken with the stride.
  xui64 mStrideReduce;

  GenShmHashVC(char* shmAddr, key_t semKey)
      : GenShmPart<GenShmHash2Head>(shmAddr, semKey),
        mIterEntry(0),
        mIsOnKey(uFalse),
        mPosOfBucket(0),
        mPosOfEntry(0),
        mIterSteps(0),
        mStrideEntries(nullptr),
        mStrideCells(nullptr),
        mStride(0),
        mStrideEntryCnt(0),
        mStrideCellCnt(0),
        mStrideMethod(genKeyMethodChoiceDefBelow16Byte),
        mStrideKeyFn(nullptr),
        mStrideReduce(0) {}

  GenShmHashVC(const GenShmHashVC&) = delete;
  GenShmHashVC& operator=(const GenShmHashVC&) = delete;

  // ---- Geometry.

  // Entries and bytes of a part with P buckets; uFalse when the entries do
  // not fit the 32-bit indexes or the bytes do not fit 64 bits.
  static Boolean sGeometry(xui32 keyLen, xui32 numPrime, xui32 maxEperB, xui64* pEntries, xui64* pSize) {
    const xui64 entries = static_cast<xui64>(numPrime) * maxEperB;
    if (entries > GEN_SHM_HASH_MAX_ENTRIES) return uFalse;
    const xui64 slot = kEntrySize + GenShmMat::mChkAlign(keyLen);
    xui64 slots;
    if (__builtin_mul_overflow(entries, slot, &slots)) return uFalse;
    const xui64 fixed = kHeadSize + 16ull * numPrime + 8ull * entries;
    xui64 size;
    if (__builtin_add_overflow(fixed, slots, &size) || size > SIZE_MAX) return uFalse;
    *pEntries = entries;
    *pSize = size;
    return uTrue;
  }

  // Bytes of one part, SIZE_MAX when such a part cannot exist.
  static size_t mGetRequiredSize(xui32 keyLen, xui32 numBucket, xui32 maxEperB) {
    xui64 entries, size;
    if (!sGeometry(keyLen, genUtilGetPrimNum(numBucket), maxEperB, &entries, &size)) return SIZE_MAX;
    return static_cast<size_t>(size);
  }

  // ---- Start-up.

  // Formats the part (mInitBase), then installs the table id, cluster id and
  // notification. A non-null function is always installed.
  Boolean mInit(size_t shmSize, void* userArg, size_t* usedSize, xui32 keyLen, GenKeyMethodChoice method,
                xui32 numBucket, xui32 maxEperB, GenShmChgdNotifyFn shmChgNtfyFn, xi32 tblId, xui32 vClusterId,
                void* syncUserPtr, Boolean useNtfyFn) {
    (void)useNtfyFn;
    mIsValid = uFalse;
    if (!mInitBase(shmSize, usedSize, keyLen, method, numBucket, maxEperB)) return uFalse;
    mSetOwner(tblId, vClusterId, shmChgNtfyFn, syncUserPtr, userArg);
    return uTrue;
  }

  Boolean mInitBase(size_t shmSize, size_t* usedSize, xui32 keyLen, GenKeyMethodChoice method, xui32 numBucket,
                    xui32 maxEperB) {
    mIsValid = uFalse;
    const xui32 prime = genUtilGetPrimNum(numBucket);
    xui64 entries = 0, size = 0;
    if (!sGeometry(keyLen, prime, maxEperB, &entries, &size)) {
      genErrSet("Too large table. keyLen(%u) numBucket(%u) maxEperB(%u)", keyLen, numBucket, maxEperB);
      return uFalse;
    }
    if (shmSize != size) {
      genErrSet("The inputed size is different from the calculated size(%lu != %lu)keyLen(%d) numBucket(%d) maxEperB(%d)",
                static_cast<unsigned long>(shmSize), static_cast<unsigned long>(size), static_cast<int>(keyLen),
                static_cast<int>(numBucket), static_cast<int>(maxEperB));
      return uFalse;
    }
    // A part formatted again by this object: its old lock goes first.
    if (!mFormatStart(shmSize)) return uFalse;

    if (!GenShmMat::mInit(mShmStart, shmSize)) return uFalse;
    GenShmHash2Head* h = mHead;
    h->mKeyLen = keyLen;
    h->mMaxBucketNum = prime;
    h->mMethodChoice = genShmChooseKeyMethod(method, keyLen, prime);
    h->mMaxEntPerBucket = maxEperB;
    h->mMaxEleNum = static_cast<xui32>(entries);

    if (GenShmMat::mNextPtr(mShmStart, sizeof(GenShmHash2Head)) == nullptr) return uFalse;
    char* bucketArray = GenShmMat::mNextPtr(mShmStart, 8ull * prime);
    if (bucketArray == nullptr) return uFalse;
    h->mBucketOffset = bucketArray - mShmStart;
    xi64* bucketOffsets = reinterpret_cast<xi64*>(bucketArray);
    for (xui32 b = 0; b < prime; ++b) {
      char* cell = GenShmMat::mNextPtr(mShmStart, kCellSize);
      if (cell == nullptr) return uFalse;
      reinterpret_cast<GenShmHashBucket*>(cell)->mNextID = GEN_SHM_HASH_NO_ENTRY;
      *sCellHint(reinterpret_cast<GenShmHashBucket*>(cell)) = GEN_SHM_HASH_NO_ENTRY;
      bucketOffsets[b] = cell - mShmStart;
    }
    char* entryArray = GenShmMat::mNextPtr(mShmStart, 8ull * entries);
    if (entryArray == nullptr) return uFalse;
    h->mEntryOffset = entryArray - mShmStart;
    xi64* entryOffsets = reinterpret_cast<xi64*>(entryArray);
    const xui64 keyArea = GenShmMat::mChkAlign(keyLen);
    for (xui32 i = 0; i < entries; ++i) {
      char* slot = GenShmMat::mNextPtr(mShmStart, sizeof(Entry));
      if (slot == nullptr) return uFalse;
      char* key = GenShmMat::mNextPtr(mShmStart, keyArea);
      if (key == nullptr) return uFalse;
      Entry* e = reinterpret_cast<Entry*>(slot);
      entryOffsets[i] = slot - mShmStart;
      e->mKeyOffset = key - slot;
      e->mID = static_cast<xi32>(i);
      e->mKeySize = 0;
      e->mIsUsed = uFalse;
      e->mNextID = -1;
      e->mUserIdx = 0;
    }
    if (usedSize != nullptr) *usedSize = shmSize;
    h->mLastUsedKey = GEN_SHM_HASH_NO_LAST;
    h->mEntrySize = static_cast<xui32>(kEntrySize + keyArea);
    h->mObjSize = static_cast<xui32>(sizeof(V));
    h->mNeedRebuild = uFalse;
    return mSetStride();
  }

  // Checks that an attached part has exactly the format this instance writes
  // for its own parameters, so that a corrupt or foreign segment is refused
  // instead of followed; on success the part's stride is taken (mSetStride).
  Boolean mChkLayout(xui64 partSize) {
    const GenShmHash2Head* h = mHead;
    if (partSize < kHeadSize) return uFalse;
    const xui32 prime = h->mMaxBucketNum;
    xui64 entries = 0, size = 0;
    if (prime == 0 || !sGeometry(h->mKeyLen, prime, h->mMaxEntPerBucket, &entries, &size)) return uFalse;
    const xui64 keyArea = GenShmMat::mChkAlign(h->mKeyLen);
    if (size != partSize || h->mShmMat.mBuffSize != partSize || h->mMaxEleNum != entries ||
        h->mObjSize != sizeof(V) || h->mEntrySize != kEntrySize + keyArea ||
        h->mBucketOffset != static_cast<xi64>(kHeadSize) ||
        h->mEntryOffset != static_cast<xi64>(kHeadSize + 16ull * prime))
      return uFalse;
    if (!mSetStride()) return uFalse;
    for (xui32 i = 0; i < entries; ++i) {
      const Entry* e = mEntryAt(i);
      if (e->mKeyOffset != static_cast<xi64>(kEntrySize) || e->mID != static_cast<xi32>(i)) return uFalse;
    }
    return uTrue;
  }

  // Takes the part's stride: every cell offset must be 8 bytes after the one
  // before, starting right behind the cell offset array, and every entry
  // offset one entry size (mEntrySize) after the one before, starting right
  // behind the entry offset array. uFalse (text set, stride cleared) when
  // any is not: the part is then walked through its offset tables, and an
  // attach refuses it. For a part whose head offsets and counts were checked
  // against its size (formatting, mChkLayout).
  Boolean mSetStride() {
    mStrideEntries = nullptr;
    mStrideCells = nullptr;
    mStrideKeyFn = nullptr;
    const GenShmHash2Head* h = mHead;
    const xui32 prime = h->mMaxBucketNum;
    const xui32 entries = h->mMaxEleNum;
    const xui64 stride = h->mEntrySize;
    const xi64 cells = h->mBucketOffset + static_cast<xi64>(8ull * prime);
    const xi64 first = h->mEntryOffset + static_cast<xi64>(8ull * entries);
    if (!genShmChkEven(reinterpret_cast<const xi64*>(mShmStart + h->mBucketOffset), prime, cells, kCellSize,
                       N::sInst, "cell") ||
        !genShmChkEven(reinterpret_cast<const xi64*>(mShmStart + h->mEntryOffset), entries, first, stride, N::sInst,
                       "entry"))
      return uFalse;
    mStrideCells = mShmStart + cells;
    mStrideEntries = mShmStart + first;
    mStride = stride;
    mStrideEntryCnt = entries;
    mStrideCellCnt = prime;
    mStrideMethod = h->mMethodChoice;
    mStrideKeyFn = genKeyMethodChoice2Fn(h->mMethodChoice);
    mStrideReduce = ~xui64(0) / prime + 1;
    return uTrue;
  }

  // The stride taken still describes the part: the head has the counts and
  // entry size it had then (a part formatted again with other parameters
  // is walked through its offset tables until it is attached again).
  bool mStrideHolds() const {
    return mStrideEntries != nullptr && mHead->mMaxEleNum == mStrideEntryCnt &&
           mHead->mMaxBucketNum == mStrideCellCnt && mHead->mEntrySize == mStride;
  }

  // ---- Index accessors (no lock, no report).

  Entry* mGetEntry(xui32 rIdx) const {
    if (rIdx >= mHead->mMaxEleNum) {
      genErrSet("invalid resource index(%u) > max(%u)", rIdx, mHead->mMaxEleNum);
      return nullptr;
    }
    return mEntryAt(rIdx);
  }

  GenShmHashBucket* mGetBucket(xui32 bId) const {
    if (bId >= mHead->mMaxBucketNum) {
      genErrSet("invalid bucket index(%u) > max(%u)", bId, mHead->mMaxBucketNum);
      return nullptr;
    }
    return mCellAt(bId);
  }

  V* mGetGenBasePtrByIdx(xui32 idx) const {
    if (idx >= mHead->mMaxEleNum) return nullptr;
    Entry* e = mEntryAt(idx);
    return e->mIsUsed == uTrue ? &e->mObj : nullptr;
  }

  Boolean mGetKeyByIdx(xui32 idx, void** key, xui32* keySize) const {
    if (idx >= mHead->mMaxEleNum) return uFalse;
    Entry* e = mEntryAt(idx);
    // A stored length beyond the key area is damage, never a key.
    if (e->mIsUsed != uTrue || e->mKeySize > mHead->mKeyLen) return uFalse;
    if (key != nullptr) *key = mKeyArea(e);
    if (keySize != nullptr) *keySize = e->mKeySize;
    return uTrue;
  }

  xui32 mGetHoldEleNum() const { return mHead->mHoldNum; }
  xui32 mGetMaxEleNum() const { return mHead->mMaxEleNum; }

  // ---- Clean, rebuild and sync.

  Boolean mClean() {
    mShmChgInfo.mIndex = GEN_SHM_CLEAN_INDEX;
    if (!mMutexLock()) return uFalse;
    const xui32 prime = mHead->mMaxBucketNum;
    for (xui32 b = 0; b < prime; ++b) sEmptyCell(mCellAt(b));
    genshmhash::sFence();
    const xui32 n = mHead->mMaxEleNum;
    for (xui32 i = 0; i < n; ++i) {
      Entry* e = mEntryAt(i);
      e->mIsUsed = uFalse;
      e->mNextID = -1;
      e->mKeySize = 0;
    }
    mHead->mHoldNum = 0;
    if (!mMutexUnlock()) return uFalse;
    mNotify(genShmOp_Clean, GEN_SHM_CLEAN_INDEX);
    return uTrue;
  }

  // Derives the chains and the hold count from the entries when the head asks
  // for it. An entry whose stored key length exceeds the key area cannot be
  // hashed or found: it is freed instead of linked.
  Boolean mRebuild() {
    if (mHead->mNeedRebuild != uTrue) return uTrue;
    if (!mMutexLock()) return uFalse;
    if (mHead->mNeedRebuild == uTrue) {
      const xui32 prime = mHead->mMaxBucketNum;
      for (xui32 b = 0; b < prime; ++b) sEmptyCell(mCellAt(b));
      xui32 hold = 0;
      const xui32 n = mHead->mMaxEleNum;
      const GenKeyMethodFn fn = genKeyMethodChoice2Fn(mHead->mMethodChoice);
      for (xui32 i = 0; i < n; ++i) {
        Entry* e = mEntryAt(i);
        e->mNextID = -1;
        if (e->mIsUsed != uTrue) continue;
        if (e->mKeySize > mHead->mKeyLen || prime == 0) {
          e->mIsUsed = uFalse;
          e->mKeySize = 0;
          continue;
        }
        const xui32 b = fn(mKeyArea(e), e->mKeySize, prime);
        ++hold;
        GenShmHashBucket* cell = mCellAt(b);
        sLinkFirst(cell, e, i);
        mSetHint(cell);
      }
      mHead->mHoldNum = hold;
      mHead->mNeedRebuild = uFalse;
    }
    return mMutexUnlock();
  }

  Boolean mSync(const void* key, xui32 keySize) {
    Entry* found = nullptr;
    if (keySize <= mHead->mKeyLen) {
      xui32 b;
      if (!mBucketOf(key, keySize, &b) || !mWalk(b, key, keySize, &found, nullptr)) return uFalse;
    }
    if (found == nullptr) {
      genErrSet("No Data for key(%s)", genUtilGetHexDump(key, keySize, uFalse));
      return uFalse;
    }
    mNotify(genShmOp_Update, static_cast<xui32>(found->mID));
    return uTrue;
  }

  Boolean mSyncByRIdx(xui32 rIdx) {
    if (rIdx >= mHead->mMaxEleNum) {
      genErrSet("Invalid Resource Index(%u) > max(%u)", rIdx, mHead->mMaxEleNum);
      return uFalse;
    }
    mNotify(genShmOp_Update, rIdx);
    return uTrue;
  }

  // ---- Key operations.

  V* mInsert(const void* key, xui32 keySize, const V* base, xui32* userIdx, xui32* rIdx) {
    return mInsertCommon(key, keySize, base, nullptr, userIdx, rIdx);
  }

  V* mPreInsert(const void* key, xui32 keySize, V** base, xui32* userIdx, xui32* rIdx) {
    return mInsertCommon(key, keySize, nullptr, base, userIdx, rIdx);
  }

  Boolean mUpdate(const void* key, xui32 keySize, const V* base, xui32* userIdx, xui32* rIdx) {
    if (!mKeyFits(keySize)) return uFalse;
    mShmChgInfo.mIndex = GEN_SHM_CLEAN_INDEX;
    if (!mMutexLock()) return uFalse;
    Entry* e = nullptr;
    xui32 b;
    if (!mBucketOf(key, keySize, &b) || !mWalk(b, key, keySize, &e, nullptr) || e == nullptr) {
      genErrSet("No Data for key(%s)", genUtilGetHexDump(key, keySize, uFalse));
      mMutexUnlock();
      return uFalse;
    }
    if (userIdx != nullptr) *userIdx = e->mUserIdx;
    Entry::sCopy(&e->mObj, base);
    const xui32 idx = static_cast<xui32>(e->mID);
    if (rIdx != nullptr) *rIdx = idx;
    if (!mMutexUnlock()) return uFalse;
    mNotify(genShmOp_Update, idx);
    return uTrue;
  }

  Boolean mDelete(const void* key, xui32 keySize, xui32* rIdx) {
    mShmChgInfo.mIndex = GEN_SHM_CLEAN_INDEX;
    if (!mKeyFits(keySize)) return uFalse;
    if (!mMutexLock()) return uFalse;
    Entry* e = nullptr;
    Entry* prev = nullptr;
    xui32 b;
    if (!mBucketOf(key, keySize, &b) || !mWalk(b, key, keySize, &e, &prev)) {
      mMutexUnlock();  // a successful unlock leaves the walk's text
      return uFalse;
    }
    if (e == nullptr) {
      mMutexUnlock();
      genErrSet("<GenShmHash::mDelete>key(%s) keysz(%d) is NOT found.", genUtilGetHexDump(key, keySize, uTrue),
                static_cast<int>(keySize));
      return uFalse;
    }
    const xui32 idx = static_cast<xui32>(e->mID);
    // Unlink first: a reader that has not reached the entry never will.
    const xi32 next = e->mNextID;
    GenShmHashBucket* cell = mCellAt(b);
    if (prev != nullptr)
      genshmhash::sStoreLink(&prev->mNextID, next);
    else
      genshmhash::sStoreLink(&cell->mNextID, static_cast<xui32>(next));
    mSetHint(cell);
    genshmhash::sFence();
    e->mIsUsed = uFalse;
    e->mKeySize = 0;
    genshmhash::sStoreLink(&e->mNextID, -1);
    if (mHead->mHoldNum > 0) --mHead->mHoldNum;
    if (mHead->mHoldNum == 0) mHead->mLastUsedKey = GEN_SHM_HASH_NO_LAST;
    if (rIdx != nullptr) *rIdx = idx;
    if (!mMutexUnlock()) return uFalse;
    mNotify(genShmOp_Reset, idx);
    return uTrue;
  }

  Boolean mLookup(const void* key, xui32 keySize, V** base, xui32* userIdx, xui32* rIdx, Boolean errNotify) {
    if (!mKeyFits(keySize)) return uFalse;
    Entry* e = nullptr;
    xui32 b;
    if (!mBucketOf(key, keySize, &b) || !mWalk(b, key, keySize, &e, nullptr)) return uFalse;
    if (e == nullptr) {
      if (errNotify == uTrue) genErrSet("No Data for key(%s)", genUtilGetHexDump(key, keySize, uFalse));
      return uFalse;
    }
    if (base != nullptr) *base = &e->mObj;
    if (userIdx != nullptr) *userIdx = e->mUserIdx;
    if (rIdx != nullptr) *rIdx = static_cast<xui32>(e->mID);
    return uTrue;
  }

  // Free-entry search; the caller holds the part's lock and marks the entry.
  Boolean mGetIdleEntry(Entry** ent) {
    xui32 idx;
    if (!mSearchIdle(&idx)) return uFalse;
    *ent = mEntryAt(idx);
    return uTrue;
  }

  // ---- Iteration.

  void mRewind(const void* key, xui32 keySize) {
    mIterEntry = -1;
    mIterSteps = 0;
    mPosOfEntry = 0;
    if (key != nullptr) {
      mIsOnKey = uTrue;
      xui32 b;
      if (!mBucketOf(key, keySize, &b)) return;
      mPosOfBucket = b;
      mIterEntry = static_cast<xi32>(genshmhash::sLoadLink(&mCellAt(b)->mNextID));
      return;
    }
    mIsOnKey = uFalse;
    mPosOfBucket = 0;
    mSeekBucket(0);
  }

  Boolean mNext(char** key, xui32* keySize, V** base, xui32* userIdx, xui32* rIdx) {
    if (mIterEntry == -1) {
      if (base != nullptr) *base = nullptr;
      return uFalse;
    }
    const xui32 idx = static_cast<xui32>(mIterEntry);
    Entry* e = mGetEntry(idx);
    if (e == nullptr) return uFalse;
    // A chain never holds more entries than the part: more means a cycle.
    if (mIterSteps >= mHead->mMaxEleNum) {
      genErrSet("invalid resource index(%u) > max(%u)", idx, mHead->mMaxEleNum);
      return uFalse;
    }
    if (e->mIsUsed != uTrue) {
      genErrSet("mNext : entID(%u) is not used", idx);
      return uFalse;
    }
    if (e->mKeySize > mHead->mKeyLen) {
      genErrSet("mNext : entID(%u) keySize(%u) > max(%u)", idx, e->mKeySize, mHead->mKeyLen);
      return uFalse;
    }
    ++mIterSteps;
    if (key != nullptr) *key = mKeyArea(e);
    if (base != nullptr) *base = &e->mObj;
    if (keySize != nullptr) *keySize = e->mKeySize;
    if (userIdx != nullptr) *userIdx = e->mUserIdx;
    if (rIdx != nullptr) *rIdx = static_cast<xui32>(e->mID);
    mIterEntry = genshmhash::sLoadLink(&e->mNextID);
    if (mIterEntry == -1 && mIsOnKey != uTrue) mSeekBucket(mPosOfBucket + 1);
    return uTrue;
  }

  // By position: every entry in index order, used or free.
  Boolean mNext(Entry** ent) {
    if (mPosOfEntry >= mHead->mMaxEleNum) {
      *ent = nullptr;
      return uFalse;
    }
    *ent = mEntryAt(mPosOfEntry++);
    return uTrue;
  }

  // ---- Print.

  xui32 mPrint(char* buff, xui32 buffLen, xui32 indent) const { return mPrintAt(buff, buffLen, indent, 0); }

  // Prints after the `start` characters already in buff; room checks count
  // them. Returns the characters this block added, or 0.
  xui32 mPrintAt(char* buff, xui32 buffLen, xui32 indent, xui32 start) const {
    if (buff == nullptr) {
      genErrSet("<name2(%s,_2_)::mPrint> buff is NULL", N::sInst);
      return 0;
    }
    const GenShmHash2Head* h = mHead;
    GenShmPrintBuf pb(buff, buffLen, indent);
    pb.mLen = start;
    if (!pb.mHeader("<name2(%s,_2_)> Size[%d]\n", N::sInst,
                    static_cast<int>(GenShmPartPrintSize<N>::sGet(sizeof(*this)))))
      return 0;
    if (!pb.mMember(45, "mHead->mMaxEleNum", "mHead->mMaxEleNum = 0x%X(%d)\n", h->mMaxEleNum,
                    static_cast<int>(h->mMaxEleNum)) ||
        !pb.mMember(43, "mHead->mHoldNum", "mHead->mHoldNum = 0x%X(%d)\n", h->mHoldNum,
                    static_cast<int>(h->mHoldNum)) ||
        !pb.mMember(47, "mHead->mLastUsedKey", "mHead->mLastUsedKey = 0x%X(%d)\n", h->mLastUsedKey,
                    static_cast<int>(h->mLastUsedKey)) ||
        !pb.mMember(42, "mHead->mKeyLen", "mHead->mKeyLen = 0x%X(%d)\n", h->mKeyLen, static_cast<int>(h->mKeyLen)) ||
        !pb.mMember(48, "mHead->mMethodChoice", "mHead->mMethodChoice = 0x%X(%d)\n",
                    static_cast<unsigned>(h->mMethodChoice), static_cast<int>(h->mMethodChoice)) ||
        !pb.mMember(48, "mHead->mMaxBucketNum", "mHead->mMaxBucketNum = 0x%X(%d)\n", h->mMaxBucketNum,
                    static_cast<int>(h->mMaxBucketNum)) ||
        !pb.mMember(51, "mHead->mMaxEntPerBucket", "mHead->mMaxEntPerBucket = 0x%X(%d)\n", h->mMaxEntPerBucket,
                    static_cast<int>(h->mMaxEntPerBucket)) ||
        !pb.mMember(64, "mHead->mEntryOffset", "mHead->mEntryOffset = 0x%lX(%lu)\n",
                    static_cast<unsigned long>(h->mEntryOffset), static_cast<unsigned long>(h->mEntryOffset)) ||
        !pb.mMember(65, "mHead->mBucketOffset", "mHead->mBucketOffset = 0x%lX(%lu)\n",
                    static_cast<unsigned long>(h->mBucketOffset), static_cast<unsigned long>(h->mBucketOffset)) ||
        !pb.mMember(20, "mIsOnKey", "mIsOnKey = %s\n", genshmhash::sBool(mIsOnKey)) ||
        !pb.mMember(40, "mPosOfBucket", "mPosOfBucket = 0x%X(%d)\n", mPosOfBucket, static_cast<int>(mPosOfBucket)) ||
        !pb.mMember(39, "mPosOfEntry", "mPosOfEntry = 0x%X(%d)\n", mPosOfEntry, static_cast<int>(mPosOfEntry)) ||
        !pb.mMember(16 + 19 + GEN_SHM_PTR_TEXT_MAX, "mShmChgNtfyFn", "mShmChgNtfyFn = GenShmChgdNotifyFn[%p]\n",
                    reinterpret_cast<void*>(mShmChgNtfyFn)) ||
        !pb.mMember(16 + GEN_SHM_PTR_TEXT_MAX, "mSyncUserPtr", "mSyncUserPtr = %p\n", mSyncUserPtr) ||
        !pb.mMember(9 + GEN_SHM_PTR_TEXT_MAX, "mHead", "mHead = %p\n", static_cast<void*>(mHead)) ||
        !pb.mMember(13 + GEN_SHM_PTR_TEXT_MAX, "mShmStart", "mShmStart = %p\n", static_cast<void*>(mShmStart)) ||
        !pb.mMember(35, "mSemKey", "mSemKey = 0x%X(%d)\n", static_cast<unsigned>(mSemKey), static_cast<int>(mSemKey)) ||
        !pb.mMember(12 + GEN_SHM_PTR_TEXT_MAX, "mUserArg", "mUserArg = %p\n", mUserArg) ||
        !pb.mMember(20, "mIsValid", "mIsValid = %s\n", genshmhash::sBool(mIsValid)))
      return 0;
    return pb.mLen - start;
  }

  // ---- Helpers (also used by the front and by tests of the format).

  // Entry idx and cell b (below their counts): by stride when it holds,
  // else through the offset tables.
  Entry* mEntryAt(xui32 idx) const {
    if (mStrideHolds()) return reinterpret_cast<Entry*>(mStrideEntries + idx * mStride);
    const xi64* offsets = reinterpret_cast<const xi64*>(mShmStart + mHead->mEntryOffset);
    return reinterpret_cast<Entry*>(mShmStart + offsets[idx]);
  }

  GenShmHashBucket* mCellAt(xui32 b) const {
    if (mStrideHolds()) return reinterpret_cast<GenShmHashBucket*>(mStrideCells + kCellSize * b);
    const xi64* offsets = reinterpret_cast<const xi64*>(mShmStart + mHead->mBucketOffset);
    return reinterpret_cast<GenShmHashBucket*>(mShmStart + offsets[b]);
  }

  // A walk is a chain of dependent loads, one entry after the other. The
  // second word of a bucket cell (behind the link) names an entry further
  // down the chain, so that a walk fetches it together with the first
  // instead of after the ones before it: the third entry, whose link then
  // arrives together with the second entry (found through the first), or
  // the second of a chain of two. Writers keep the hint under the part's
  // lock; readers only prefetch the entry it names and never follow it, so
  // a stale or damaged hint costs a wasted fetch, never a result.
  static xui32* sCellHint(GenShmHashBucket* cell) {
    return reinterpret_cast<xui32*>(reinterpret_cast<char*>(cell) + sizeof(GenShmHashBucket));
  }
  static const xui32* sCellHint(const GenShmHashBucket* cell) {
    return reinterpret_cast<const xui32*>(reinterpret_cast<const char*>(cell) + sizeof(GenShmHashBucket));
  }
  static xui32 sLoadHint(const xui32* p) { return __atomic_load_n(p, __ATOMIC_RELAXED); }
  static void sStoreHint(xui32* p, xui32 v) { __atomic_store_n(p, v, __ATOMIC_RELAXED); }

  // h % d for a 32-bit d >= 1 of which m is 2^64 / d rounded up (Lemire,
  // Kaser and Kurz: exact for every 32-bit h and d).
  static xui32 sReduce(xui32 h, xui64 m, xui32 d) {
    return static_cast<xui32>((static_cast<unsigned __int128>(m * h) * d) >> 64);
  }

  // The key area lies right behind the entry; its place never comes from
  // shared memory.
  static char* mKeyArea(Entry* e) { return reinterpret_cast<char*>(e) + kEntrySize; }

 private:
  Boolean mKeyFits(xui32 keySize) const {
    if (keySize > mHead->mKeyLen) {
      genErrSet("too long key len(%d)/(%d)", static_cast<int>(keySize), static_cast<int>(mHead->mKeyLen));
      return uFalse;
    }
    return uTrue;
  }

  Boolean mBucketOf(const void* key, xui32 keySize, xui32* b) const {
    const xui32 prime = mHead->mMaxBucketNum;
    if (prime == 0) {
      genErrSet("invalid bucket index(%u) > max(%u)", 0u, 0u);
      return uFalse;
    }
    static const char kEmpty = 0;
    const void* k = key != nullptr ? key : &kEmpty;
    const GenKeyMethodChoice method = mHead->mMethodChoice;
    if (mStrideKeyFn != nullptr && method == mStrideMethod && prime == mStrideCellCnt) {
      // The long-key function inline, reduced without a division: the same
      // bucket as genKeyFnDefOver16Byte.
      if (method == genKeyMethodChoiceDefOver16Byte)
        *b = sReduce(genKeyHashDefOver16Byte(k, keySize), mStrideReduce, prime);
      else
        *b = mStrideKeyFn(k, keySize, prime);
      return uTrue;
    }
    *b = genKeyMethodChoice2Fn(method)(k, keySize, prime);
    return uTrue;
  }

  // Walks bucket b's chain for the key. uTrue with *found set on a match or
  // null when absent; uFalse (index text) when the chain is damaged: an index
  // beyond the part, or more steps than the part has entries (a cycle).
  Boolean mWalk(xui32 b, const void* key, xui32 keySize, Entry** found, Entry** prev) const {
    *found = nullptr;
    if (prev != nullptr) *prev = nullptr;
    if (b >= mHead->mMaxBucketNum) {
      genErrSet("invalid bucket index(%u) > max(%u)", b, mHead->mMaxBucketNum);
      return uFalse;
    }
    // The stride is checked once per walk, not per step; without it every
    // step goes through the offset tables.
    if (mStrideHolds()) {
      char* const base = mStrideEntries;
      const xui64 stride = mStride;
      const auto* cell = reinterpret_cast<const GenShmHashBucket*>(mStrideCells + kCellSize * b);
      return mWalkFrom(cell, [base, stride](xui32 idx) { return reinterpret_cast<Entry*>(base + idx * stride); },
                       key, keySize, found, prev);
    }
    return mWalkFrom(mCellAt(b), [this](xui32 idx) { return mEntryAt(idx); }, key, keySize, found, prev);
  }

  // Starts fetching entry idx (its link line and its key line) when idx lies
  // in the part; a hint beyond it is ignored.
  template <class At>
  static void sPrefetch(At at, xui32 idx, xui32 max) {
    if (idx >= max) return;
    const char* e = reinterpret_cast<const char*>(at(idx));
    __builtin_prefetch(e + offsetof(Entry, mNextID));
    __builtin_prefetch(e + offsetof(Entry, mKeySize));
    __builtin_prefetch(e + kEntrySize);
  }

  // The walk of mWalk from a bucket cell, with entries located by `at`.
  template <class At>
  Boolean mWalkFrom(const GenShmHashBucket* cell, At at, const void* key, xui32 keySize, Entry** found,
                    Entry** prev) const {
    const xui32 max = mHead->mMaxEleNum;
    Entry* before = nullptr;
    xui32 idx = genshmhash::sLoadLink(&cell->mNextID);
    // The hinted entry travels at once with the first.
    sPrefetch(at, sLoadHint(sCellHint(cell)), max);
    for (xui32 steps = 0; idx != GEN_SHM_HASH_NO_ENTRY; ++steps) {
      if (steps >= max || idx >= max) {
        genErrSet("invalid resource index(%u) > max(%u)", idx, max);
        return uFalse;
      }
      Entry* e = at(idx);
      // The key bytes lie on another line than the link and length: fetch
      // both at once rather than one after the other.
      __builtin_prefetch(mKeyArea(e));
      // Lengths first; a stored length never matches a key longer than the
      // key area, since every key passed here fits it.
      if (e->mKeySize == keySize && genShmSameKey(mKeyArea(e), key, keySize)) {
        *found = e;
        if (prev != nullptr) *prev = before;
        return uTrue;
      }
      before = e;
      idx = static_cast<xui32>(genshmhash::sLoadLink(&e->mNextID));
    }
    return uTrue;
  }

  // From the entry after the one handed out last, wrapping; a part that has
  // handed out none (or whose mark is out of range) is searched from entry 0.
  // Entries are tested, never taken blindly: a part filled by replication or
  // a rebuild holds used entries while its mark still says none.
  Boolean mSearchIdle(xui32* pIdx) {
    const xui32 n = mHead->mMaxEleNum;
    const xui32 last = mHead->mLastUsedKey;
    xui32 idx = (last >= n || last + 1 == n) ? 0 : last + 1;
    for (xui32 k = 0; k < n; ++k) {
      if (mEntryAt(idx)->mIsUsed != uTrue) {
        mHead->mLastUsedKey = idx;
        *pIdx = idx;
        return uTrue;
      }
      if (++idx == n) idx = 0;
    }
    genErrSet("<GenShmHash::mGetIdleEntry> no idle entry");
    return uFalse;
  }

  // Empties a bucket cell (its link and its hint).
  static void sEmptyCell(GenShmHashBucket* cell) {
    genshmhash::sStoreLink(&cell->mNextID, GEN_SHM_HASH_NO_ENTRY);
    sStoreHint(sCellHint(cell), GEN_SHM_HASH_NO_ENTRY);
  }

  // Links complete entry e (index idx) first in the cell's chain. The cell
  // points at the entry last, so a reader that finds it finds it whole.
  // Under the part's lock.
  static void sLinkFirst(GenShmHashBucket* cell, Entry* e, xui32 idx) {
    const xui32 first = genshmhash::sLoadLink(&cell->mNextID);
    genshmhash::sStoreLink(&e->mNextID, static_cast<xi32>(first));
    genshmhash::sStoreLink(&cell->mNextID, idx);
  }

  // Sets the cell's hint from its chain as it now stands: the third entry,
  // or the second of a chain of two (sCellHint). Under the part's lock.
  void mSetHint(GenShmHashBucket* cell) const {
    const xui32 second = mNextOf(genshmhash::sLoadLink(&cell->mNextID));
    const xui32 third = mNextOf(second);
    sStoreHint(sCellHint(cell), third != GEN_SHM_HASH_NO_ENTRY ? third : second);
  }

  // The link of entry idx, GEN_SHM_HASH_NO_ENTRY at the chain's end or for an
  // index beyond the part (the part's lock is held).
  xui32 mNextOf(xui32 idx) const {
    if (idx >= mHead->mMaxEleNum) return GEN_SHM_HASH_NO_ENTRY;
    const xi32 next = mEntryAt(idx)->mNextID;
    return next < 0 ? GEN_SHM_HASH_NO_ENTRY : static_cast<xui32>(next);
  }

  V* mInsertCommon(const void* key, xui32 keySize, const V* src, V** out, xui32* userIdx, xui32* rIdx) {
    if (!mKeyFits(keySize)) return nullptr;
    mShmChgInfo.mIndex = GEN_SHM_CLEAN_INDEX;
    if (!mMutexLock()) return nullptr;
    if (mHead->mHoldNum >= mHead->mMaxEleNum) {
      genErrSet("No emptry room (%d)/(%d)", static_cast<int>(mHead->mHoldNum), static_cast<int>(mHead->mMaxEleNum));
      mMutexUnlock();
      return nullptr;
    }
    Entry* dup = nullptr;
    xui32 b;
    if (!mBucketOf(key, keySize, &b) || !mWalk(b, key, keySize, &dup, nullptr)) {
      mMutexUnlock();  // a successful unlock leaves the walk's text
      return nullptr;
    }
    if (dup != nullptr) {
      genErrSet("Already data exist key len(%d)(%s)", static_cast<int>(keySize),
                genUtilGetHexDump(key, keySize, uTrue));
      mMutexUnlock();
      return nullptr;
    }
    xui32 idx;
    if (!mSearchIdle(&idx)) {
      mMutexUnlock();
      return nullptr;
    }
    Entry* e = mEntryAt(idx);
    GenShmHashBucket* cell = mCellAt(b);
    // The entry is complete before the bucket points at it.
    e->mIsUsed = uTrue;
    if (keySize > 0) memcpy(mKeyArea(e), key, keySize);
    if (src != nullptr) Entry::sCopy(&e->mObj, src);
    e->mKeySize = keySize;
    sLinkFirst(cell, e, idx);
    mSetHint(cell);
    if (out != nullptr) *out = &e->mObj;
    if (userIdx != nullptr) *userIdx = e->mUserIdx;
    ++mHead->mHoldNum;
    if (rIdx != nullptr) *rIdx = idx;
    if (!mMutexUnlock()) return nullptr;
    mNotify(genShmOp_Set, idx);
    return &e->mObj;
  }

  // Moves the by-key cursor to the first entry of the first non-empty bucket
  // from `from` on; -1 when none is left.
  void mSeekBucket(xui32 from) {
    mIterEntry = -1;
    mIterSteps = 0;
    const xui32 prime = mHead->mMaxBucketNum;
    for (xui32 b = from; b < prime; ++b) {
      const xui32 first = genshmhash::sLoadLink(&mCellAt(b)->mNextID);
      if (first != GEN_SHM_HASH_NO_ENTRY) {
        mPosOfBucket = b;
        mIterEntry = static_cast<xi32>(first);
        return;
      }
    }
  }
};

// Front: the whole table, up to ten virtual-cluster parts (GenShmFront).
template <class V, class N>
class GenShmHash : public GenShmFront<GenShmHashVC<V, N>> {
 public:
  typedef GenShmHashVC<V, N> VC;
  typedef GenShmHashEntry<V, N> Entry;
  typedef GenShmFront<VC> Base;
  using Base::mGetVC;

  static_assert(std::is_trivially_copyable<V>::value, "shared-memory values are copied as bytes");
  static_assert(alignof(V) <= 8, "entries are placed at 8-byte boundaries");
  static_assert(std::is_standard_layout<Entry>::value, "entry layout is part of the segment format");
  static_assert(offsetof(Entry, mKeySize) == 16, "entry layout");

  GenShmHash(char* shmAddr, key_t semKey) : Base(shmAddr, semKey, "Hash") {}

  static size_t mGetRequiredSize(xui32 vClusterCnt, xui32 keyLen, xui32 numBucket, xui32 maxEperB) {
    const xui64 head = GenShmMat::mChkAlign(sizeof(GenTableInfo));
    const size_t part = VC::mGetRequiredSize(keyLen, numBucket, maxEperB);
    if (part == SIZE_MAX && vClusterCnt > 0) return SIZE_MAX;
    xui64 parts;
    if (__builtin_mul_overflow(static_cast<xui64>(vClusterCnt), static_cast<xui64>(part), &parts) ||
        parts > SIZE_MAX - head)
      return SIZE_MAX;
    return static_cast<size_t>(head + parts);
  }

  // Formats the whole table (creating process).
  Boolean mInit(size_t initSize, xui32 keyLen, GenKeyMethodChoice method, xui32 numBucket, xui32 maxEperB,
                void* userArg, size_t* usedSize, GenShmChgdNotifyFn shmChgNtfyFn, xi32 tblId, xui32 vClusterCnt,
                xui32* vClusterIdList, void* syncUserPtr, Boolean useNtfyFn) {
    // A table formatted again is incomplete from here on, whatever happens.
    if (initSize >= sizeof(GenTableInfo)) this->mHead->mStoreIsComplete(uFalse);
    // A buffer smaller than the table is refused before anything else is
    // written: formatting it would run past its end.
    if (vClusterCnt > 0 && VC::mGetRequiredSize(keyLen, numBucket, maxEperB) == SIZE_MAX) {
      genErrSet("Too large table. keyLen(%u) numBucket(%u) maxEperB(%u)", keyLen, numBucket, maxEperB);
      return uFalse;
    }
    const size_t required = mGetRequiredSize(vClusterCnt, keyLen, numBucket, maxEperB);
    if (initSize < required || initSize < sizeof(GenTableInfo)) {
      genErrSet("<%s>mInit fail. initSize(%lu) != vcOffset(%lu) \n", "mInit", static_cast<unsigned long>(initSize),
                static_cast<unsigned long>(required));
      return uFalse;
    }
    const size_t part = VC::mGetRequiredSize(keyLen, numBucket, maxEperB);
    return this->mFormatParts(initSize, "initSize", genShmType_Hash, tblId, vClusterCnt, vClusterIdList, part,
                              usedSize, [&](VC* vc, xui32 clustId) {
                                return vc->mInit(part, userArg, nullptr, keyLen, method, numBucket, maxEperB,
                                                 shmChgNtfyFn, tblId, clustId, syncUserPtr, useNtfyFn);
                              });
  }

  // Start-up in one call. The front object is handed out whenever one was
  // made, also when formatting, attaching or the table registration failed;
  // the caller owns it either way.
  static Boolean sInitObj(GenShmHash** ppNewObj, GenShmSyncInfo* syncInfo) {
    if (ppNewObj != nullptr) *ppNewObj = nullptr;
    if (!Base::sChkSyncInfo(ppNewObj, syncInfo)) return uFalse;
    GenShmHash* obj = new (std::nothrow) GenShmHash(syncInfo->mShmPtr + syncInfo->mTblOffset, 0);
    if (obj == nullptr) {
      genErrSet("<%s> Hash[vc=%d] fail.\n", "sInitObj", 0);
      return uFalse;
    }
    *ppNewObj = obj;
    Boolean ok;
    if (syncInfo->mIsCreated == uTrue) {
      ok = obj->mInit(syncInfo->mTblSize, syncInfo->mHashKeyLen, syncInfo->mHashKeyMetChoice,
                      syncInfo->mHashNumBucket, syncInfo->mHashMaxEperB, syncInfo->mUserArg, nullptr,
                      syncInfo->mShmChgNtfyFn, static_cast<xi32>(syncInfo->mTblId), syncInfo->mClustCnt,
                      syncInfo->mClustIds, syncInfo->mGssEntity, uTrue);
    } else {
      ok = obj->mAttachWhenComplete(syncInfo);
    }
    if (ok != uTrue) return uFalse;
    return syncInfo->mShmAddTblFn(syncInfo->mGssEntity, syncInfo->mShmKey, syncInfo->mShmSize,
                                  static_cast<ptrdiff_t>(syncInfo->mTblOffset));
  }

  // ---- Per-cluster operations.

  V* mGetGenBasePtrByIdx(xui32 vClusterId, xui32 idx) {
    VC* vc = mGetVC(vClusterId, "mGetGenBasePtrByIdx");
    return vc != nullptr ? vc->mGetGenBasePtrByIdx(idx) : nullptr;
  }

  Boolean mGetKeyByIdx(xui32 vClusterId, xui32 idx, void** key, xui32* keySize) {
    VC* vc = mGetVC(vClusterId, "mGetKeyByIdx");
    return vc != nullptr ? vc->mGetKeyByIdx(idx, key, keySize) : uFalse;
  }

  // Every part has the same format: the part of cluster index 0 answers; 0
  // before any part exists.
  xui32 mGetMaxEleNum() const { return this->mShmVC[0] != nullptr ? this->mShmVC[0]->mGetMaxEleNum() : 0; }

  Boolean mClean(xui32 vClusterId) {
    VC* vc = mGetVC(vClusterId, "mClean");
    if (vc == nullptr) return uFalse;
    vc->mClean();
    return uTrue;
  }

  Boolean mSync(xui32 vClusterId, const void* key, xui32 keyLen) {
    VC* vc = mGetVC(vClusterId, "mSync");
    return vc != nullptr ? vc->mSync(key, keyLen) : uFalse;
  }

  Boolean mSyncByRIdx(xui32 vClusterId, xui32 rIdx) {
    VC* vc = mGetVC(vClusterId, "mSyncByRIdx");
    return vc != nullptr ? vc->mSyncByRIdx(rIdx) : uFalse;
  }

  V* mInsert(xui32 vClusterId, const void* key, xui32 keySize, const V* base, xui32* userIdx, xui32* rIdx) {
    VC* vc = mGetVC(vClusterId, "mInsert");
    return vc != nullptr ? vc->mInsert(key, keySize, base, userIdx, rIdx) : nullptr;
  }

  V* mPreInsert(xui32 vClusterId, const void* key, xui32 keySize, V** base, xui32* userIdx, xui32* rIdx) {
    VC* vc = mGetVC(vClusterId, "mPreInsert");
    return vc != nullptr ? vc->mPreInsert(key, keySize, base, userIdx, rIdx) : nullptr;
  }

  Boolean mUpdate(xui32 vClusterId, const void* key, xui32 keySize, const V* base, xui32* userIdx, xui32* rIdx) {
    VC* vc = mGetVC(vClusterId, "mUpdate");
    return vc != nullptr ? vc->mUpdate(key, keySize, base, userIdx, rIdx) : uFalse;
  }

  Boolean mDelete(xui32 vClusterId, const void* key, xui32 keySize, xui32* rIdx) {
    VC* vc = mGetVC(vClusterId, "mDelete");
    return vc != nullptr ? vc->mDelete(key, keySize, rIdx) : uFalse;
  }

  Boolean mLookup(xui32 vClusterId, const void* key, xui32 keySize, V** base, xui32* userIdx, xui32* rIdx,
                  Boolean errNotify) {
    VC* vc = mGetVCFirst(vClusterId, "mLookup");
    return vc != nullptr ? vc->mLookup(key, keySize, base, userIdx, rIdx, errNotify) : uFalse;
  }

  // mGetVC, trying the first cluster of the table before its list is
  // searched: most tables serve one cluster, and lookups are the hot path.
  VC* mGetVCFirst(xui32 vClusterId, const char* op) {
    const GenTableInfo* h = this->mHead;
    if (h->mVClusterCnt > 0 && h->mVClusterInfo[0].mVClusterId == vClusterId && this->mShmVC[0] != nullptr)
      return this->mShmVC[0];
    return mGetVC(vClusterId, op);
  }

  Boolean mRewind(xui32 vClusterId, const void* key, xui32 keyLen) {
    VC* vc = mGetVC(vClusterId, "mRewind");
    if (vc == nullptr) return uFalse;
    vc->mRewind(key, keyLen);
    return uTrue;
  }

  Boolean mNext(xui32 vClusterId, char** key, xui32* keySize, V** base, xui32* userIdx, xui32* rIdx) {
    VC* vc = mGetVC(vClusterId, "mNext");
    return vc != nullptr ? vc->mNext(key, keySize, base, userIdx, rIdx) : uFalse;
  }
};

// Names one instance: the front `Inst`, the part `Inst_2_` and the entry
// `Inst_2_Entry` over the value type `Value`.
#define GEN_SHM_HASH_DECLARE(Inst, Value)                     \
  struct Inst##_Name {                                        \
    static constexpr const char* sInst = #Inst;               \
    static constexpr const char* sValue = #Value;             \
  };                                                          \
  typedef GenShmHash<Value, Inst##_Name> Inst;                \
  typedef GenShmHashVC<Value, Inst##_Name> Inst##_2_;         \
  typedef GenShmHashEntry<Value, Inst##_Name> Inst##_2_Entry

// The same, for an instance whose part dumps show partSize as their size.
#define GEN_SHM_HASH_DECLARE_PART(Inst, Value, partSize)      \
  struct Inst##_Name {                                        \
    static constexpr const char* sInst = #Inst;               \
    static constexpr const char* sValue = #Value;             \
    static constexpr size_t sPartSize = (partSize);           \
  };                                                          \
  typedef GenShmHash<Value, Inst##_Name> Inst;                \
  typedef GenShmHashVC<Value, Inst##_Name> Inst##_2_;         \
  typedef GenShmHashEntry<Value, Inst##_Name> Inst##_2_Entry

#endif  // GENSHMHASH_H
