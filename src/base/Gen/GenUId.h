// Growable id table family: hands out integer ids from a contiguous window
// starting at a chosen minimum, keeps one value and one user pointer per id.
//
// Ids are handed out in rotation (a freed id waits until the search has gone
// once around the table); a full table grows by its step, and an indexed set
// beyond the window grows the window to reach the id. Entries never move:
// the entries a construction or a growth creates are carved from one zeroed
// block, so a growth copies only the pointer table. One definition serves
// every value type;
// instances are aliases named by their owners, e.g.
//   using SipTrsUID = GenUId<SipTrs>;
//   using SipTrsUIDEntry = GenUIdEntry<SipTrs>;
// Failures write one line into errorData.string and return null or uFalse.
#ifndef GENUID_H
#define GENUID_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <type_traits>

#include "GenErr.h"
#include "UType.h"

// The entries' own set and reset reach their table's packed used marks
// through the blocks the tables carve entries from: an entry's layout stays
// its four fields. Only blocks are registered (at creation and freeing) and
// only the entries' own operations look one up, which no table path does.
namespace genuid_detail {
struct Block {
  uintptr_t mEnd;
  uint8_t* const* mUsed;  // the owning table's mark array, which moves on growth
};
// Never destroyed: a table freed at exit may outlive any static.
inline std::mutex& sLock() {
  static std::mutex* sM = new std::mutex;
  return *sM;
}
inline std::map<uintptr_t, Block>& sBlocks() {
  static std::map<uintptr_t, Block>* sB = new std::map<uintptr_t, Block>;
  return *sB;
}
// False when the registry cannot take the block (out of memory).
inline bool sAdd(const void* start, size_t bytes, uint8_t* const* used) {
  std::lock_guard<std::mutex> g(sLock());
  try {
    uintptr_t a = reinterpret_cast<uintptr_t>(start);
    sBlocks()[a] = Block{a + bytes, used};
  } catch (...) {
    return false;
  }
  return true;
}
inline void sRemove(const void* start) {
  std::lock_guard<std::mutex> g(sLock());
  sBlocks().erase(reinterpret_cast<uintptr_t>(start));
}
inline void sMark(const void* entry, xui32 pos, uint8_t used) {
  std::lock_guard<std::mutex> g(sLock());
  uintptr_t a = reinterpret_cast<uintptr_t>(entry);
  auto it = sBlocks().upper_bound(a);
  if (it == sBlocks().begin()) return;
  --it;
  if (a >= it->second.mEnd || *it->second.mUsed == nullptr) return;
  (*it->second.mUsed)[pos] = used;
}
}  // namespace genuid_detail

template <class T>
class GenUIdEntry {
 public:
  xui32 mEntryId;  // position in the table (0 for the first id)
  Boolean mIsUsed;
  T mBase;         // value stored under the id; zero at creation
  void* mUserPtr;  // owner's pointer, set by the entry callback; kept on free

  explicit GenUIdEntry(xui32 entryId)
      : mEntryId(entryId), mIsUsed(uFalse), mBase(), mUserPtr(nullptr) {}
  // Trivial for a plain value type, so that such an entry can live in zeroed
  // storage without being constructed: there zero bytes are exactly "free,
  // value zero, no user pointer".
  GenUIdEntry() = default;
  GenUIdEntry(const GenUIdEntry&) = delete;
  GenUIdEntry& operator=(const GenUIdEntry&) = delete;

  // The entry operations act on this entry alone; the table's hold count is
  // not changed.
  Boolean mSet(T* base, void** ptr) {
    if (base == nullptr) {
      genErrSet("Invalid NULL Input for name2(GenUId,Entry)::mSet()");
      return uFalse;
    }
    if (mIsUsed == uTrue) {
      genErrSet("Already Used");
      return uFalse;
    }
    mIsUsed = uTrue;
    mMarkUsed(1);
    mCopy(base);
    if (ptr != nullptr) *ptr = mUserPtr;
    return uTrue;
  }

  Boolean mModify(T* base, void** ptr) {
    if (base == nullptr) {
      genErrSet("Invalid NULL Input for name2(GenUId,Entry)::mModify()");
      return uFalse;
    }
    if (mIsUsed != uTrue) {
      genErrSet("Not Used");
      return uFalse;
    }
    mCopy(base);
    if (ptr != nullptr) *ptr = mUserPtr;
    return uTrue;
  }

  Boolean mReset() {
    if (mIsUsed != uTrue) {
      genErrSet("Not Used");
      return uFalse;
    }
    mIsUsed = uFalse;
    mMarkUsed(0);
    return uTrue;
  }

  // Keeps the owning table's packed mark of this position equal to mIsUsed
  // (an entry outside any table has none).
  void mMarkUsed(uint8_t used) { genuid_detail::sMark(this, mEntryId, used); }

  // A set copies the whole value, byte for byte.
  void mCopy(const T* base) { memcpy(static_cast<void*>(&mBase), static_cast<const void*>(base), sizeof(T)); }
};

template <class T>
class GenUId {
 public:
  typedef GenUIdEntry<T> Entry;

  xui32 mGrowNum;         // growth step in entries; 0: never grows
  xui32 mMaxBucketNum;    // entries (size of the id window)
  xi32 mMinBucketIndex;   // first id
  xi32 mMaxBucketIndex;   // last id = first + entries - 1
  xui32 mLastBucket;      // position handed out last by the rotating search
  xui32 mHoldBucket;      // ids taken
  xui32 mCurrent;         // iteration cursor (position)
  char mLable[256];
  Boolean mIsValid;
  void* mUserPtr;         // owner's argument, for the entry callback
  GenUserGrowNotifyFn mGrowNotify;
  GenUserPtrNewFn mUserPtrNewFn;  // (new entry, this table)
  Entry** mEntry;
  void* mBlock;           // blocks the entries live in, newest first
  // mEntry[i]->mIsUsed of every position, packed: finding an id reads one
  // byte of a small array instead of the head of an entry that may be tens
  // of kilobytes from its neighbours (a cache and page-table miss each).
  uint8_t* mUsed;

  GenUId(xi32 minBIndex, xui32 maxBNum, const char* lable, xi32 growNum, GenUserPtrNewFn userPtrNewFn = nullptr,
         void* userPtr = nullptr, GenUserGrowNotifyFn growNotify = nullptr)
      : mGrowNum(0),
        mMaxBucketNum(0),
        mMinBucketIndex(minBIndex),
        mMaxBucketIndex(0),
        mLastBucket(0),
        mHoldBucket(0),
        mCurrent(0),
        mIsValid(uFalse),
        mUserPtr(userPtr),
        mGrowNotify(nullptr),
        mUserPtrNewFn(userPtrNewFn),
        mEntry(nullptr),
        mBlock(nullptr),
        mUsed(nullptr) {
    mLable[0] = '\0';
    xui32 num = (maxBNum == 0) ? 128 : maxBNum;
    mGrowNum = (growNum < 0) ? num : static_cast<xui32>(growNum);
    // The last id must stay representable.
    if (static_cast<xi64>(minBIndex) + num - 1 > INT32_MAX) {
      genErrSet("new name2(GenUId,Entry) * [%d] Fail", num);
      return;
    }
    mMaxBucketIndex = static_cast<xi32>(static_cast<xi64>(minBIndex) + num - 1);
    mLastBucket = num - 1;
    mUsed = static_cast<uint8_t*>(calloc(num, 1));
    mEntry = mUsed != nullptr ? new (std::nothrow) Entry*[num]() : nullptr;
    if (mEntry == nullptr) {
      genErrSet("new name2(GenUId,Entry) * [%d] Fail", num);
      return;
    }
    if (!mMakeEntries(mEntry, 0, num)) {
      genErrSet("mEntry[%d] = new name2(GenUId,Entry)(%d) Fail", 0, 0);
      return;  // the destructor frees what exists
    }
    mMaxBucketNum = num;
    if (mUserPtrNewFn)
      for (xui32 i = 0; i < num; ++i) mUserPtrNewFn(mEntry[i], this);
    if (lable != nullptr) {
      strncpy(mLable, lable, sizeof(mLable) - 1);
      mLable[sizeof(mLable) - 1] = '\0';
    }
    mGrowNotify = growNotify;
    mIsValid = uTrue;
  }

  ~GenUId() {
    if (!sZeroIsFree && mEntry != nullptr)
      for (xui32 i = 0; i < mMaxBucketNum; ++i) mEntry[i]->~Entry();
    while (mBlock != nullptr) {
      void* next = *static_cast<void**>(mBlock);
      genuid_detail::sRemove(mBlock);
      free(mBlock);
      mBlock = next;
    }
    delete[] mEntry;
    mEntry = nullptr;
    free(mUsed);
    mUsed = nullptr;
  }

  GenUId(const GenUId&) = delete;
  GenUId& operator=(const GenUId&) = delete;

  // Rotating take: copies *base under the next free id, written to *uid.
  T* mSet(xi32* uid, T* base, void** ptr) {
    if (uid == nullptr || base == nullptr) {
      genErrSet("Invalid NULL Input for GenUId::mSet()");
      return nullptr;
    }
    xui32 pos;
    if (!mNextFreePos(&pos)) return nullptr;
    *uid = mMinBucketIndex + static_cast<xi32>(pos);
    mLastBucket = pos;
    return mSet(*uid, base, ptr);
  }

  // Takes the given id, which must lie in the window.
  T* mSet(xi32 uid, T* base, void** ptr) {
    if (base == nullptr) {
      genErrSet("Invalid NULL Input for GenUId::mSet()");
      return nullptr;
    }
    if (uid < mMinBucketIndex) {
      genErrSet("too small uid(%d)/min(%d)", uid, mMinBucketIndex);
      return nullptr;
    }
    xui32 pos = mPos(uid);
    if (pos >= mMaxBucketNum) {
      genErrSet("Out of Range uid(%d)", pos);
      return nullptr;
    }
    if (mUsed[pos] != 0) {
      genErrSet("mEntry[%d] is Already used", uid);
      return nullptr;
    }
    Entry* e = mEntry[pos];
    e->mIsUsed = uTrue;
    mUsed[pos] = 1;
    e->mCopy(base);
    if (ptr != nullptr) *ptr = e->mUserPtr;
    ++mHoldBucket;
    return &e->mBase;
  }

  // Rotating take without a value; the caller fills *base in place.
  Boolean mPreSet(xi32* uid, T** base, Entry** entry, void** uptr) {
    if (uid == nullptr || base == nullptr) {
      genErrSet("Invalid NULL Input for GenUId::mPreSet()");
      return uFalse;
    }
    xui32 pos;
    if (!mNextFreePos(&pos)) return uFalse;
    *uid = mMinBucketIndex + static_cast<xi32>(pos);
    mLastBucket = pos;
    Entry* e = mEntry[pos];
    e->mIsUsed = uTrue;
    mUsed[pos] = 1;
    *base = &e->mBase;
    if (entry != nullptr) *entry = e;
    if (uptr != nullptr) *uptr = e->mUserPtr;
    ++mHoldBucket;
    return uTrue;
  }

  // Takes the given id, growing the window to reach it.
  Boolean mISet(xi32 uid, T* base, Entry** entry, void** uptr, Boolean isForced) {
    if (base == nullptr) {
      genErrSet("Invalid NULL Input for GenUId::mISet()");
      return uFalse;
    }
    Entry* e = mTakeIndexed(uid, entry, uptr, isForced);
    if (e == nullptr) return uFalse;
    e->mCopy(base);
    return uTrue;
  }

  Boolean mPreISet(xi32 uid, T** base, Entry** entry, void** uptr, Boolean isForced) {
    if (base == nullptr) {
      genErrSet("Invalid NULL Input for GenUId::mPreISet()");
      return uFalse;
    }
    Entry* e = mTakeIndexed(uid, entry, uptr, isForced);
    if (e == nullptr) return uFalse;
    *base = &e->mBase;
    return uTrue;
  }

  Boolean mModify(xi32 uid, T* base, void** ptr) {
    if (base == nullptr) {
      genErrSet("Invalid NULL Input for GenUId::mModify()");
      return uFalse;
    }
    if (uid < mMinBucketIndex) {
      genErrSet("too small uid(%d)/min(%d)", uid, mMinBucketIndex);
      return uFalse;
    }
    xui32 pos = mPos(uid);
    if (pos >= mMaxBucketNum) {
      genErrSet("Out of Range uid(%d)", pos);
      return uFalse;
    }
    if (mUsed[pos] == 0) {
      genErrSet("Not Used");
      return uFalse;
    }
    Entry* e = mEntry[pos];
    e->mCopy(base);
    if (ptr != nullptr) *ptr = e->mUserPtr;
    return uTrue;
  }

  Boolean mFind(xi32 uid, T** base, void** ptr) {
    if (base == nullptr) {
      genErrSet("Invalid NULL Input for GenUId::mFind()");
      return uFalse;
    }
    if (!mInWindow(uid)) {
      genErrSet("Out of Range uid(%d)/(%d,%d)", uid, mMinBucketIndex, mMaxBucketIndex);
      return uFalse;
    }
    xui32 pos = mPos(uid);
    if (mUsed[pos] == 0) {
      genErrSet("entry(%d) is Not Used", uid);
      return uFalse;
    }
    Entry* e = mEntry[pos];
    *base = &e->mBase;
    if (ptr != nullptr) *ptr = e->mUserPtr;
    return uTrue;
  }

  // Frees the id; value and user pointer stay, the rotation is not rewound.
  Boolean mReset(xi32 uid) {
    if (!mInWindow(uid)) {
      genErrSet("Out of Range uid(%d)", uid);
      return uFalse;
    }
    xui32 pos = mPos(uid);
    if (mUsed[pos] == 0) {
      genErrSet("Not Used");
      return uFalse;
    }
    mEntry[pos]->mIsUsed = uFalse;
    mUsed[pos] = 0;
    --mHoldBucket;
    return uTrue;
  }

  Boolean mIsUsed(xi32 uid) {
    if (!mInWindow(uid)) {
      genErrSet("Out of Range uid(%d)", uid);
      return uFalse;
    }
    return mUsed[mPos(uid)] != 0 ? uTrue : uFalse;
  }

  // The id the next rotating take would use (growing when full); not taken.
  Boolean mGetNextEntryId(xi32* uid) {
    if (uid == nullptr) {
      genErrSet("Invalid NULL input for GenUId::mGetNextEntryId()");
      return uFalse;
    }
    xui32 pos;
    if (!mNextFreePos(&pos)) return uFalse;
    *uid = mMinBucketIndex + static_cast<xi32>(pos);
    mLastBucket = pos;
    return uTrue;
  }

  // The entry at a position (not an id), used or not.
  Boolean mFindEntry(xui32 uid, Entry** entry) {
    if (entry == nullptr) {
      genErrSet("Invalid NULL Input for GenUId::mFindEntry()");
      return uFalse;
    }
    if (uid >= mMaxBucketNum) {
      genErrSet("Out of Range uid(%d)", uid);
      return uFalse;
    }
    *entry = mEntry[uid];
    return uTrue;
  }

  Boolean mRewind() {
    mCurrent = 0;
    return uTrue;
  }

  // Starts the iteration at an id (unchecked: outside the table, mNext finds
  // nothing).
  Boolean mRewindKey(xi32 uid) {
    mCurrent = mPos(uid);
    return uTrue;
  }

  Boolean mNext(T** base, xi32* uid, Entry** entry) {
    if (base == nullptr || uid == nullptr) return uFalse;
    for (; mCurrent < mMaxBucketNum; ++mCurrent) {
      if (mUsed[mCurrent] == 0) continue;
      Entry* e = mEntry[mCurrent];
      *base = &e->mBase;
      *uid = mMinBucketIndex + static_cast<xi32>(mCurrent);
      if (entry != nullptr) *entry = e;
      ++mCurrent;
      return uTrue;
    }
    return uFalse;
  }

  xui32 mGetHoldEntryNum() { return mHoldBucket; }

  Boolean mChangeGrowNum(xui32 growNum) {
    mGrowNum = growNum;
    return uTrue;
  }

  // Grows by mGrowNum entries; no notification.
  Boolean mGrowBucket() { return mGrowBy(mGrowNum); }

  // Frees every id; values, user pointers and the rotation stay.
  Boolean mClean() {
    xui32 last = 0;
    bool any = false;
    for (xui32 i = 0; i < mMaxBucketNum; ++i) {
      if (mUsed[i] == 0) continue;
      mEntry[i]->mIsUsed = uFalse;
      mUsed[i] = 0;
      --mHoldBucket;
      last = i;
      any = true;
    }
    mCurrent = any ? last + 1 : 0;
    return uTrue;
  }

 protected:
  // A value type whose zero bytes are its zero value and that needs no
  // constructor or destructor: its entries are not written at creation
  // beyond their position. Storage fresh from the kernel reads as zero
  // without being touched, so a large table costs memory only where its
  // entries are used.
  static constexpr bool sZeroIsFree = std::is_trivially_default_constructible<T>::value &&
                                      std::is_trivially_destructible<T>::value;
  // Room for the block chain's link in front of the entries.
  static constexpr size_t sBlockHead = (sizeof(void*) + alignof(Entry) - 1) / alignof(Entry) * alignof(Entry);

  // Creates the k entries of positions first .. first + k - 1 into tbl[first
  // ..] from one zeroed block; nothing changes on failure.
  bool mMakeEntries(Entry** tbl, xui32 first, xui32 k) {
    static_assert(alignof(Entry) <= alignof(std::max_align_t), "entry alignment beyond the allocator's");
    if (k == 0) return true;
    if (static_cast<xui64>(k) > (SIZE_MAX - sBlockHead) / sizeof(Entry)) return false;
    // calloc hands out large blocks as fresh pages without writing them.
    const size_t bytes = sBlockHead + static_cast<size_t>(k) * sizeof(Entry);
    char* block = static_cast<char*>(calloc(1, bytes));
    if (block == nullptr) return false;
    if (!genuid_detail::sAdd(block, bytes, &mUsed)) {
      free(block);
      return false;
    }
    *reinterpret_cast<void**>(block) = mBlock;
    mBlock = block;
    char* at = block + sBlockHead;
    for (xui32 i = 0; i < k; ++i, at += sizeof(Entry)) {
      // A plain entry already exists in the zeroed block (it needs no
      // construction); only its position is written.
      Entry* e = sZeroIsFree ? std::launder(reinterpret_cast<Entry*>(at)) : new (at) Entry(first + i);
      e->mEntryId = first + i;
      tbl[first + i] = e;
    }
    return true;
  }

  xui32 mPos(xi32 uid) const { return static_cast<xui32>(uid) - static_cast<xui32>(mMinBucketIndex); }

  bool mInWindow(xi32 uid) const {
    return mEntry != nullptr && uid >= mMinBucketIndex && uid <= mMaxBucketIndex && mPos(uid) < mMaxBucketNum;
  }

  // Adds k entries at the upper end; the table stays as it was on failure.
  Boolean mGrowBy(xui32 k) {
    if (mEntry == nullptr) {
      genErrSet("malloc Fail");
      return uFalse;
    }
    if (k == 0) return uTrue;
    xui64 newNum = static_cast<xui64>(mMaxBucketNum) + k;
    if (newNum > 0xFFFFFFFFull || static_cast<xi64>(mMaxBucketIndex) + k > INT32_MAX) {
      genErrSet("malloc Fail");
      return uFalse;
    }
    Entry** tbl = new (std::nothrow) Entry*[newNum]();
    uint8_t* used = tbl != nullptr ? static_cast<uint8_t*>(calloc(static_cast<size_t>(newNum), 1)) : nullptr;
    if (used == nullptr) {
      delete[] tbl;
      genErrSet("malloc Fail");
      return uFalse;
    }
    if (!mMakeEntries(tbl, mMaxBucketNum, k)) {
      free(used);
      delete[] tbl;
      genErrSet("malloc Fail");
      return uFalse;
    }
    memcpy(used, mUsed, mMaxBucketNum);
    free(mUsed);
    mUsed = used;
    if (mUserPtrNewFn)
      for (xui64 i = mMaxBucketNum; i < newNum; ++i) mUserPtrNewFn(tbl[i], this);
    for (xui32 i = 0; i < mMaxBucketNum; ++i) tbl[i] = mEntry[i];
    delete[] mEntry;
    mEntry = tbl;
    mMaxBucketNum = static_cast<xui32>(newNum);
    mMaxBucketIndex = static_cast<xi32>(static_cast<xi64>(mMaxBucketIndex) + k);
    return uTrue;
  }

  // Growth when full, then the cyclic search after the id handed out last.
  bool mNextFreePos(xui32* pos) {
    if (mEntry == nullptr) {
      genErrSet("No Entry is available");
      return false;
    }
    if (static_cast<xui64>(mHoldBucket) + 1 > mMaxBucketNum) {
      if (mGrowNum == 0) {
        genErrSet("Max Hold Num Over (%d)/(%d)", mHoldBucket, mMaxBucketNum);
        return false;
      }
      xui32 oldNum = mMaxBucketNum;
      if (mGrowBy(mGrowNum) != uTrue) {
        genErrSet("mGrowBucket Fail");
        return false;
      }
      if (mGrowNotify) mGrowNotify(this, static_cast<int>(oldNum));
    }
    xui32 p = (mLastBucket + 1) % mMaxBucketNum;
    for (xui64 tries = 0; tries <= mMaxBucketNum; ++tries) {
      if (mUsed[p] == 0) {
        *pos = p;
        return true;
      }
      p = (p + 1 == mMaxBucketNum) ? 0 : p + 1;
    }
    genErrSet("No Entry is available");
    return false;
  }

  Entry* mTakeIndexed(xi32 uid, Entry** entry, void** uptr, Boolean isForced) {
    if (mEntry == nullptr) {
      genErrSet("Out of Range uid(%d)", uid);
      return nullptr;
    }
    if (uid > mMaxBucketIndex) {
      if (mGrowNum == 0) {
        genErrSet("Out of Range uid(%d), max(%d) min(%d)", uid, mMaxBucketIndex, mMinBucketIndex);
        return nullptr;
      }
      xui32 oldNum = mMaxBucketNum;
      if (mGrowBy(static_cast<xui32>(static_cast<xi64>(uid) - mMaxBucketIndex)) != uTrue) return nullptr;
      if (mGrowNotify) mGrowNotify(this, static_cast<int>(oldNum));
    }
    xi64 pos = static_cast<xi64>(uid) - mMinBucketIndex;
    if (pos < 0 || pos >= mMaxBucketNum) {
      genErrSet("Out of Range uid(%d)", static_cast<int>(pos));
      return nullptr;
    }
    Entry* e = mEntry[pos];
    bool wasUsed = (mUsed[pos] != 0);
    if (wasUsed && isForced != uTrue) {
      genErrSet("Already Used uid(%d)", uid);
      return nullptr;
    }
    e->mIsUsed = uTrue;
    mUsed[pos] = 1;
    if (uptr != nullptr) *uptr = e->mUserPtr;
    if (entry != nullptr) *entry = e;
    if (!wasUsed) ++mHoldBucket;
    return e;
  }
};

// The reference member.
typedef GenUId<GenUInt> GenUIntUId;
typedef GenUIdEntry<GenUInt> GenUIntUIdEntry;

#endif  // GENUID_H
