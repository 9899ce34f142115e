// Paged id table family: values stored under byte-string keys of bounded
// length, in a prime number of buckets chosen by a key function. Each bucket
// is a small array of entries scanned linearly; a full bucket grows by a step
// (up to 65,535 entries), and a table that is full, or whose full bucket may
// not grow, is rebuilt with more buckets and every entry inserted again.
//
// A rebuild is built completely beside the old table and swapped in only
// when every entry has its new place, so a failure loses nothing.
//
// Finding a key does not walk its bucket: every entry keeps a 32-bit hash
// of its key (mKeyHash, a second hash independent of the bucket choice) and
// every bucket an open-addressed index from that hash to its used entries
// (16 hash bits and the position beside each other, linear probing,
// backward-shift removal). A lookup compares the hash bits, then the full
// hash and the key size, and only then key bytes, so its cost stays flat
// however full the bucket is; the bucket's first free position is kept as a
// hint, so a set does not walk the used entries either. Which entry a key
// occupies, the iteration order, growth and every text stay those of the
// linear walk (a bucket whose hold count disagrees with its used entries is
// still walked, to give that walk's texts). Owners are
// told of each moved entry (mGrowEachNotifyFn) and of every growth
// (mGrowNotifyFn). One definition serves every value type; instances are
// aliases, e.g.
//   using SipTrsPID = GenPId<SipTrsId>;
//   using SipTrsPIDBEntry = GenPIdBEntry<SipTrsId>;
//   using SipTrsPIDEntry = GenPIdEntry<SipTrsId>;
// Failures write one line into errorData.string and return null or uFalse.
#ifndef GENPID_H
#define GENPID_H

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "GenErr.h"
#include "GenKeyFn.h"
#include "GenUtil.h"
#include "UType.h"

template <class T>
class GenPIdBEntry;
template <class T>
class GenPId;

// The entries' key hash: the high half of a 64-bit hash with its own seed,
// so it does not repeat the bucket choice.
inline xui32 genPIdKeyHash(const void* key, xui16 keySize) {
  return static_cast<xui32>(MurmurHash64A(key, keySize, 0x5bd1e995u) >> 32);
}

template <class T>
class GenPIdEntry {
 public:
  uint8_t mIsUsed;
  xui16 mKeySize;
  xc8* mKey;  // the table's mMaxKeySize bytes
  T mBase;
  void* mUserPtr;
  xui32 mPtrLen;
  GenPIdBEntry<T>* mMyBEntry;
  xui32 mKeyHash;  // hash of the key while used (the bucket's index)
  xui16 mMyIdx;    // position in its bucket

  GenPIdEntry()
      : mIsUsed(0),
        mKeySize(0),
        mKey(nullptr),
        mBase(),
        mUserPtr(nullptr),
        mPtrLen(0),
        mMyBEntry(nullptr),
        mKeyHash(0),
        mMyIdx(0) {}
  ~GenPIdEntry() { delete[] mKey; }
  GenPIdEntry(const GenPIdEntry&) = delete;
  GenPIdEntry& operator=(const GenPIdEntry&) = delete;

  // keySize must not exceed the key buffer (the table cuts keys to it).
  Boolean mSet(const void* key, xui16 keySize, T* base, void* ptr) {
    mPreSet(key, keySize, ptr);
    memcpy(static_cast<void*>(&mBase), static_cast<const void*>(base), sizeof(T));
    return uTrue;
  }
  Boolean mPreSet(const void* key, xui16 keySize, void* ptr) {
    mPlace(key, keySize, genPIdKeyHash(key, keySize), ptr);
    return uTrue;
  }
  Boolean mReset(xui16 keySize) {
    (void)keySize;
    if (mIsUsed != 0 && mMyBEntry != nullptr) mMyBEntry->mUnindex(this);
    mIsUsed = 0;
    mKeySize = 0;
    mUserPtr = nullptr;
    return uTrue;
  }

  // mPreSet with the key's hash already known.
  void mPlace(const void* key, xui16 keySize, xui32 hash, void* ptr) {
    if (mIsUsed != 0 && mMyBEntry != nullptr) mMyBEntry->mUnindex(this);
    mIsUsed = 1;
    mKeySize = keySize;
    if (keySize != 0) memcpy(mKey, key, keySize);
    mUserPtr = ptr;
    mKeyHash = hash;
    if (mMyBEntry != nullptr) mMyBEntry->mIndexEntry(this);
  }
};

template <class T>
class GenPIdBEntry {
 public:
  typedef GenPIdEntry<T> Entry;

  GenPId<T>* mGPId;
  xui16 mMaxBEntry;
  xui16 mHoldBEntry;
  xui32 mMyBIdx;
  xui32 mCurrent;
  const char* mLable;
  void* mUserArg;
  GenUserPtrNewFn mUserPtrNewFn;
  Boolean mIsValid;
  Entry** mEntry;
  // Lookup index: slots of (hash >> 16) << 16 | (position + 1), 0 empty;
  // a power of two at least twice the entries.
  xui32* mIndex;
  xui32 mIndexMask;
  xui32 mIndexed;   // used entries in the index
  xui32 mFreeHint;  // every position below it is used

  GenPIdBEntry(GenPId<T>* gpid, xui32 bidx, xui32 num, xui16 keySize)
      : mGPId(gpid),
        mMaxBEntry(0),
        mHoldBEntry(0),
        mMyBIdx(bidx),
        mCurrent(0),
        mLable(""),
        mUserArg(nullptr),
        mUserPtrNewFn(nullptr),
        mIsValid(uFalse),
        mEntry(nullptr),
        mIndex(nullptr),
        mIndexMask(0),
        mIndexed(0),
        mFreeHint(0) {
    if (gpid == nullptr) {
      genErrSet("Invalid NULL GenPId for name2(GenPId,BEntry)::name2(GenPId,BEntry)");
      return;
    }
    mUserArg = gpid->mUserArg;
    mUserPtrNewFn = gpid->mUserPtrNewFn;
    xui32 n = (num == 0) ? 4 : num;
    if (n > 0xFFFF) {
      genErrSet("Exceed xui16 limit mMaxBEntry(%d)  growNum(%d) for bidx(%d)", 0, n, bidx);
      return;
    }
    mEntry = new (std::nothrow) Entry*[n]();
    if (mEntry == nullptr) {
      genErrSet("new name2(GenPId,Entry) * [%d] Fail", n);
      return;
    }
    mMaxBEntry = static_cast<xui16>(n);
    for (xui32 i = 0; i < n; ++i) {
      mEntry[i] = mNewEntry(keySize, i);
      if (mEntry[i] == nullptr) return;
    }
    if (!mBuildIndex(n)) return;
    if (mUserPtrNewFn)
      for (xui32 i = 0; i < n; ++i) mUserPtrNewFn(mEntry[i], mUserArg);
    mLable = gpid->mLable;
    mIsValid = uTrue;
  }

  ~GenPIdBEntry() {
    if (mEntry != nullptr) {
      for (xui32 i = 0; i < mMaxBEntry; ++i) delete mEntry[i];
      delete[] mEntry;
    }
    mEntry = nullptr;
    delete[] mIndex;
    mIndex = nullptr;
  }
  GenPIdBEntry(const GenPIdBEntry&) = delete;
  GenPIdBEntry& operator=(const GenPIdBEntry&) = delete;

  // Bucket-level operations never change the table's hold count.
  T* mSet(const void* key, xui16 keySize, xui32 growNum, T* base, void* ptr, Entry** entry) {
    if (key == nullptr) {
      genErrSet("Invalid NULL Input for GenPIdBEntry::mSet()");
      return nullptr;
    }
    Entry* e = mTake(key, keySize, growNum);
    if (e == nullptr) return nullptr;
    if (base != nullptr) memcpy(static_cast<void*>(&e->mBase), static_cast<const void*>(base), sizeof(T));
    e->mUserPtr = ptr;
    if (entry != nullptr) *entry = e;
    return &e->mBase;
  }

  T* mPreSet(const void* key, xui16 keySize, xui32 growNum, void* ptr, Entry** entry) {
    if (key == nullptr) {
      genErrSet("Invalid NULL Input for GenPIdBEntry::mPreSet()");
      return nullptr;
    }
    Entry* e = mTake(key, keySize, growNum);
    if (e == nullptr) return nullptr;
    e->mUserPtr = ptr;
    if (entry != nullptr) *entry = e;
    return &e->mBase;
  }

  Boolean mReset(const void* key, xui16 keySize) {
    Entry* e = mLookup(key, mCut(keySize));
    if (e == nullptr) return uFalse;
    e->mReset(keySize);
    --mHoldBEntry;
    return uTrue;
  }

  Boolean mFind(const void* key, xui16 keySize, T** base) {
    if (base == nullptr) {
      genErrSet("Invalid NULL Input for BEntry::mFind()");
      return uFalse;
    }
    Entry* e = mLookup(key, mCut(keySize));
    if (e == nullptr) return uFalse;
    *base = &e->mBase;
    return uTrue;
  }

  Boolean mFindEntry(const void* key, xui16 keySize, Entry** entry) {
    if (entry == nullptr) {
      genErrSet("Invalid NULL pointer");
      return uFalse;
    }
    Entry* e = mLookup(key, mCut(keySize));
    if (e == nullptr) return uFalse;
    *entry = e;
    return uTrue;
  }

  Boolean mGetEmptyEntry(Entry** entry) {
    if (entry == nullptr) {
      genErrSet("Invalid NULL pointer");
      return uFalse;
    }
    if (mMaxBEntry == 0) {
      genErrSet("GenPIdBEntry::mMaxBEntry=(0)");
      return uFalse;
    }
    xui32 i = mFirstFree();
    if (i >= mMaxBEntry) return uFalse;
    *entry = mEntry[i];
    return uTrue;
  }

  // Grows the bucket by growNum entries and tells the table.
  Boolean mGrowBEntry(xui16 keySize, xui32 growNum) {
    if (!mGrowQuiet(keySize, growNum)) return uFalse;
    mGPId->mOldMaxEntryNum = mGPId->mMaxEntryNum;
    mGPId->mMaxEntryNum += growNum;
    if (mGPId->mGrowNotifyFn) mGPId->mGrowNotifyFn(mGPId, static_cast<int>(mGPId->mOldMaxEntryNum));
    return uTrue;
  }

  Boolean mRewind() {
    mCurrent = 0;
    return uTrue;
  }

  // Puts the cursor on the first used entry whose key starts with these
  // bytes (compared within the key buffer).
  Boolean mRewindKey(const void* key, xui16 keySize) {
    if (key == nullptr || keySize == 0) {
      genErrSet("Invalid Null Input");
      return uFalse;
    }
    xui16 n = mCut(keySize);
    for (xui32 i = 0; i < mMaxBEntry; ++i) {
      if (mEntry[i]->mIsUsed != 0 && memcmp(mEntry[i]->mKey, key, n) == 0) {
        mCurrent = i;
        return uTrue;
      }
    }
    return uFalse;
  }

  // The next used entry from the cursor; *goNext is uTrue when it was the
  // bucket's last position (the cursor then stays on it).
  Boolean mNext(T** base, Boolean* goNext, Entry** entry) {
    if (base == nullptr || goNext == nullptr) {
      genErrSet("Invalid Null Input for GenPIdBEntry::mNext()");
      return uFalse;
    }
    for (xui32 i = mCurrent; i < mMaxBEntry; ++i) {
      if (mEntry[i]->mIsUsed == 0) continue;
      *base = &mEntry[i]->mBase;
      if (entry != nullptr) *entry = mEntry[i];
      if (i + 1 >= mMaxBEntry) {
        mCurrent = i;
        *goNext = uTrue;
      } else {
        mCurrent = i + 1;
        *goNext = uFalse;
      }
      return uTrue;
    }
    mCurrent = mMaxBEntry;
    *goNext = uTrue;
    return uFalse;
  }

  // --- used by the table -------------------------------------------------
  xui16 mCut(xui16 keySize) const { return keySize < mGPId->mMaxKeySize ? keySize : mGPId->mMaxKeySize; }

  // The used entry holding exactly this key, or null with the reason.
  Entry* mLookup(const void* key, xui16 len) {
    if (key == nullptr) {
      genErrSet("Invalid NULL Input for BEntry::mFind()");
      return nullptr;
    }
    if (mIndexed <= mHoldBEntry) {
      Entry* e = mIndexFind(key, len, genPIdKeyHash(key, len));
      if (e == nullptr)
        genErrSet("GenPIdBEntry::mFindEntry() Fail (%d), test_isUsed = %d", mMaxBEntry, mMaxBEntry - mIndexed);
      return e;
    }
    // More used entries than the hold count says: the walk's own answer.
    xui32 used = 0, freeMet = 0;
    for (xui32 i = 0; i < mMaxBEntry; ++i) {
      Entry* e = mEntry[i];
      if (e->mIsUsed == 0) {
        ++freeMet;
        continue;
      }
      if (++used > mHoldBEntry) {
        genErrSet("Exceed mHoldBEntry(%d) for bidx(%d)", mHoldBEntry, mMyBIdx);
        return nullptr;
      }
      if (e->mKeySize == len && memcmp(e->mKey, key, len) == 0) return e;
    }
    genErrSet("GenPIdBEntry::mFindEntry() Fail (%d), test_isUsed = %d", mMaxBEntry, freeMet);
    return nullptr;
  }

  // Adds growNum entries without telling the table.
  bool mGrowQuiet(xui16 keySize, xui32 growNum) {
    xui32 newNum = static_cast<xui32>(mMaxBEntry) + growNum;
    if (growNum > 0xFFFF || newNum > 0xFFFF) {
      genErrSet("Exceed xui16 limit mMaxBEntry(%d)  growNum(%d) for bidx(%d)", mMaxBEntry, growNum, mMyBIdx);
      return false;
    }
    if (growNum == 0) return true;
    Entry** tbl = new (std::nothrow) Entry*[newNum]();
    if (tbl == nullptr) {
      genErrSet("new name2(GenPId,Entry) * [%d] Fail", newNum);
      return false;
    }
    for (xui32 i = mMaxBEntry; i < newNum; ++i) {
      tbl[i] = mNewEntry(keySize, i);
      if (tbl[i] == nullptr) {
        for (xui32 j = mMaxBEntry; j < i; ++j) delete tbl[j];
        delete[] tbl;
        return false;
      }
    }
    if (mUserPtrNewFn)
      for (xui32 i = mMaxBEntry; i < newNum; ++i) mUserPtrNewFn(tbl[i], mUserArg);
    xui32 cap = mIndexCapacity(newNum);
    xui32* index = cap - 1 != mIndexMask ? new (std::nothrow) xui32[cap]() : nullptr;
    if (cap - 1 != mIndexMask && index == nullptr) {
      for (xui32 i = mMaxBEntry; i < newNum; ++i) delete tbl[i];
      delete[] tbl;
      genErrSet("new name2(GenPId,Entry) * [%d] Fail", newNum);
      return false;
    }
    for (xui32 i = 0; i < mMaxBEntry; ++i) tbl[i] = mEntry[i];
    delete[] mEntry;
    mEntry = tbl;
    mMaxBEntry = static_cast<xui16>(newNum);
    if (index != nullptr) {
      delete[] mIndex;
      mIndex = index;
      mIndexMask = cap - 1;
      mIndexed = 0;
      for (xui32 i = 0; i < mMaxBEntry; ++i)
        if (mEntry[i]->mIsUsed != 0) mIndexEntry(mEntry[i]);
    }
    if (mMaxBEntry > mGPId->mRealMaxBEntryNum) {
      mGPId->mRealMaxBEntryNum = mMaxBEntry;
      mGPId->mMaxBEntryBIdx = mMyBIdx;
    }
    return true;
  }

  // Index upkeep, called by the entries as they take and give up keys.
  void mIndexEntry(Entry* e) {
    if (mIndex == nullptr) return;
    xui32 i = e->mKeyHash & mIndexMask;
    while (mIndex[i] != 0) i = (i + 1) & mIndexMask;
    mIndex[i] = (e->mKeyHash & 0xFFFF0000u) | (static_cast<xui32>(e->mMyIdx) + 1);
    ++mIndexed;
    if (mFreeHint == e->mMyIdx) ++mFreeHint;
  }

  void mUnindex(Entry* e) {
    if (e->mMyIdx < mFreeHint) mFreeHint = e->mMyIdx;
    if (mIndex == nullptr) return;
    xui32 want = (e->mKeyHash & 0xFFFF0000u) | (static_cast<xui32>(e->mMyIdx) + 1);
    xui32 p = e->mKeyHash & mIndexMask;
    while (mIndex[p] != want) {
      if (mIndex[p] == 0) return;  // not indexed
      p = (p + 1) & mIndexMask;
    }
    --mIndexed;
    // Backward shift: a later slot whose home lies cyclically at or before
    // the hole moves into it, so no probe chain is cut.
    xui32 j = p;
    for (;;) {
      j = (j + 1) & mIndexMask;
      xui32 v = mIndex[j];
      if (v == 0) break;
      xui32 home = mEntry[(v & 0xFFFFu) - 1]->mKeyHash & mIndexMask;
      bool stays = (p <= j) ? (p < home && home <= j) : (p < home || home <= j);
      if (stays) continue;
      mIndex[p] = v;
      p = j;
    }
    mIndex[p] = 0;
  }

 private:
  Entry* mNewEntry(xui16 keySize, xui32 idx) {
    Entry* e = new (std::nothrow) Entry();
    if (e != nullptr) e->mKey = new (std::nothrow) xc8[keySize ? keySize : 1]();
    if (e == nullptr || e->mKey == nullptr) {
      delete e;
      genErrSet("new name2(GenPId,Entry)(%d) Fail", keySize);
      return nullptr;
    }
    e->mMyBEntry = this;
    e->mMyIdx = static_cast<xui16>(idx);
    return e;
  }

  static xui32 mIndexCapacity(xui32 entries) {
    xui32 cap = 8;
    while (cap < 2 * entries) cap <<= 1;
    return cap;
  }

  bool mBuildIndex(xui32 entries) {
    xui32 cap = mIndexCapacity(entries);
    mIndex = new (std::nothrow) xui32[cap]();
    if (mIndex == nullptr) {
      genErrSet("new name2(GenPId,Entry) * [%d] Fail", entries);
      return false;
    }
    mIndexMask = cap - 1;
    return true;
  }

  Entry* mIndexFind(const void* key, xui16 len, xui32 hash) const {
    if (mIndex == nullptr) return nullptr;
    xui32 tag = hash & 0xFFFF0000u;
    for (xui32 i = hash & mIndexMask;; i = (i + 1) & mIndexMask) {
      xui32 v = mIndex[i];
      if (v == 0) return nullptr;
      if ((v & 0xFFFF0000u) != tag) continue;
      Entry* e = mEntry[(v & 0xFFFFu) - 1];
      if (e->mKeyHash == hash && e->mKeySize == len && memcmp(e->mKey, key, len) == 0) return e;
    }
  }

  xui32 mFirstFree() {
    while (mFreeHint < mMaxBEntry && mEntry[mFreeHint]->mIsUsed != 0) ++mFreeHint;
    return mFreeHint;
  }

  // Takes a free entry for a new key (growing by growNum when full).
  Entry* mTake(const void* key, xui16 keySize, xui32 growNum) {
    xui16 len = mCut(keySize);
    xui32 hash = genPIdKeyHash(key, len);
    Entry* freeE = nullptr;
    xui32 f = mFirstFree();
    if (f < mMaxBEntry) freeE = mEntry[f];
    if (mIndexFind(key, len, hash) != nullptr) {
      genErrSet("same key already registered");
      return nullptr;
    }
    if (freeE == nullptr && growNum != 0) {
      xui16 old = mMaxBEntry;
      if (mGrowBEntry(mGPId->mMaxKeySize, growNum) != uTrue) return nullptr;
      freeE = mEntry[old];
    }
    if (freeE == nullptr) {
      genErrSet("NULL return from mGetEmptyEntry --> Fail");
      return nullptr;
    }
    freeE->mPlace(key, len, hash, nullptr);
    ++mHoldBEntry;
    return freeE;
  }
};

template <class T>
class GenPId {
 public:
  typedef GenPIdEntry<T> Entry;
  typedef GenPIdBEntry<T> BEntry;

  xui32 mGrowBucketNum;
  xui32 mMaxBucketNum;    // a prime
  xui32 mMaxEntryNum;     // capacity: all buckets' entries
  xui32 mHoldEntry;
  xui32 mCurrent;         // bucket being iterated
  char mLable[256];
  xui32 mGrowBEntryNum;
  xui16 mMaxKeySize;
  xui32 mMaxBEntryNum;    // entries per bucket at every build
  xui32 mBaseOffset;      // position of mBase inside an entry
  xui32 mOldMaxEntryNum;
  xui32 mMaxBEntryBIdx;
  xui32 mRealMaxBEntryNum;
  Boolean mBCanGrow;
  Boolean mBECanGrow;
  Boolean mIsValid;
  void* mUserArg;
  GenUserPtrNewFn mUserPtrNewFn;
  GenKeyMethodFn mMethodFn;
  GenUserGrowNotifyFn mGrowNotifyFn;
  GenPIdGrowEachNotifyFn mGrowEachNotifyFn;
  BEntry** mBEntry;

  GenPId(xui32 maxBNum, xui32 maxBENum, xui16 keySize, const char* lable, xi32 growBNum, xi32 growBENum,
         GenUserPtrNewFn userPtrNewFn = nullptr, void* userArg = nullptr, GenKeyMethodFn method = nullptr,
         GenUserGrowNotifyFn growNotifyFn = nullptr, GenPIdGrowEachNotifyFn growEachNotifyFn = nullptr)
      : mGrowBucketNum(0),
        mMaxBucketNum(0),
        mMaxEntryNum(0),
        mHoldEntry(0),
        mCurrent(0),
        mGrowBEntryNum(0),
        mMaxKeySize(keySize),
        mMaxBEntryNum(0),
        mBaseOffset(0),
        mOldMaxEntryNum(0),
        mMaxBEntryBIdx(0),
        mRealMaxBEntryNum(0),
        mBCanGrow(uFalse),
        mBECanGrow(uFalse),
        mIsValid(uFalse),
        mUserArg(userArg),
        mUserPtrNewFn(userPtrNewFn),
        mMethodFn(nullptr),
        mGrowNotifyFn(nullptr),
        mGrowEachNotifyFn(nullptr),
        mBEntry(nullptr) {
    mLable[0] = '\0';
    if (keySize == 0) {
      genErrSet("Invalid (%d) keySize", keySize);
      return;
    }
    xui32 buckets = (maxBNum == 0) ? 128 : maxBNum;
    buckets = genUtilGetPrimNum(buckets);
    mMaxBEntryNum = (maxBENum == 0) ? 4 : maxBENum;
    mRealMaxBEntryNum = mMaxBEntryNum;
    if (growBNum != 0) {
      mBCanGrow = uTrue;
      mGrowBucketNum = growBNum < 0 ? buckets : static_cast<xui32>(growBNum);
    }
    if (growBENum != 0) {
      mBECanGrow = uTrue;
      mGrowBEntryNum = growBENum < 0 ? mMaxBEntryNum : static_cast<xui32>(growBENum);
    }
    mMethodFn = method != nullptr ? method : (keySize <= 16 ? genKeyFnDefBelow16Byte : genKeyFnDefOver16Byte);
    if (lable != nullptr) {
      strncpy(mLable, lable, sizeof(mLable) - 1);
      mLable[sizeof(mLable) - 1] = '\0';
    }
    mBEntry = mBuildBuckets(buckets);
    if (mBEntry == nullptr) return;
    mMaxBucketNum = buckets;
    mMaxEntryNum = mOldMaxEntryNum = static_cast<xui32>(static_cast<xui64>(buckets) * mMaxBEntryNum);
    Entry* e = mBEntry[0]->mEntry[0];
    mBaseOffset = static_cast<xui32>(reinterpret_cast<char*>(&e->mBase) - reinterpret_cast<char*>(e));
    mGrowNotifyFn = growNotifyFn;
    mGrowEachNotifyFn = growEachNotifyFn;
    mIsValid = uTrue;
  }

  ~GenPId() {
    mFreeBuckets(mBEntry, mMaxBucketNum);
    mBEntry = nullptr;
  }
  GenPId(const GenPId&) = delete;
  GenPId& operator=(const GenPId&) = delete;

  T* mSet(const void* key, xui16 keySize, T* base, void* ptr, Entry** entry) {
    if (key == nullptr || base == nullptr) {
      genErrSet("Invalid NULL Input for GenPId::mSet()");
      return nullptr;
    }
    Entry* e = mTake(key, keySize, ptr);
    if (e == nullptr) return nullptr;
    memcpy(static_cast<void*>(&e->mBase), static_cast<const void*>(base), sizeof(T));
    if (entry != nullptr) *entry = e;
    return &e->mBase;
  }
  T* mSet(const void* key, T* base, void* uPtr, Entry** entry) { return mSet(key, mMaxKeySize, base, uPtr, entry); }

  T* mPreSet(const void* key, xui16 keySize, void* ptr, Entry** entry) {
    if (key == nullptr) {
      genErrSet("Invalid NULL Input for GenPId::mSet()");
      return nullptr;
    }
    Entry* e = mTake(key, keySize, ptr);
    if (e == nullptr) return nullptr;
    if (entry != nullptr) *entry = e;
    return &e->mBase;
  }
  T* mPreSet(const void* key, void* uPtr, Entry** entry) { return mPreSet(key, mMaxKeySize, uPtr, entry); }

  Boolean mFind(const void* key, xui16 keySize, T** base) {
    if (base == nullptr) {
      genErrSet("Invalid NULL Input for BEntry::mFind()");
      return uFalse;
    }
    Entry* e = mLookup(key, keySize);
    if (e == nullptr) return uFalse;
    *base = &e->mBase;
    return uTrue;
  }
  Boolean mFind(const void* key, T** base) { return mFind(key, mMaxKeySize, base); }

  Boolean mFindEntry(const void* key, xui16 keySize, Entry** entry) {
    if (entry == nullptr) {
      genErrSet("Invalid NULL pointer");
      return uFalse;
    }
    Entry* e = mLookup(key, keySize);
    if (e == nullptr) return uFalse;
    *entry = e;
    return uTrue;
  }
  Boolean mFindEntry(const void* key, Entry** entry) { return mFindEntry(key, mMaxKeySize, entry); }

  Boolean mReset(const void* key, xui16 keySize) {
    Entry* e = mLookup(key, keySize);
    if (e == nullptr) return uFalse;
    e->mReset(e->mKeySize);
    --e->mMyBEntry->mHoldBEntry;
    --mHoldEntry;
    return uTrue;
  }
  Boolean mReset(const void* key) { return mReset(key, mMaxKeySize); }

  Boolean mReset(Entry* entry) {
    if (entry == nullptr) {
      genErrSet("Invalid NULL for GenPId::mReset");
      return uFalse;
    }
    if (entry->mIsUsed == 0 || !mOwns(entry)) {
      genErrSet("Not used entry for GenPId::mReset");
      return uFalse;
    }
    entry->mMyBEntry->mUnindex(entry);
    entry->mIsUsed = 0;
    entry->mKeySize = 0;
    --entry->mMyBEntry->mHoldBEntry;
    --mHoldEntry;
    return uTrue;
  }

  // Frees the entry whose value lies at `base`.
  Boolean mReset(T* base) {
    if (base == nullptr) {
      genErrSet("Invalid NULL for GenPId::mReset");
      return uFalse;
    }
    Entry* e = reinterpret_cast<Entry*>(reinterpret_cast<char*>(base) - mBaseOffset);
    return mReset(e);
  }

  Boolean mFindBEntry(const void* key, xui16 keySize, BEntry** bentry) {
    if (key == nullptr || bentry == nullptr || mBEntry == nullptr) {
      genErrSet("Invalid NULL from mFindBEntry()");
      return uFalse;
    }
    *bentry = mBEntry[mMethodFn(key, keySize, mMaxBucketNum)];
    return uTrue;
  }

  Boolean mRewind() {
    mCurrent = 0;
    for (xui32 b = 0; b < mMaxBucketNum; ++b) mBEntry[b]->mCurrent = 0;
    return uTrue;
  }

  Boolean mRewindKey(const void* key, xui16 keySize) {
    if (key == nullptr || keySize == 0) {
      genErrSet("bentry->mRewindKey() Fail");
      return uFalse;
    }
    xui32 b = mMethodFn(key, keySize, mMaxBucketNum);
    if (mBEntry[b]->mRewindKey(key, keySize) != uTrue) {
      genErrSet("bentry->mRewindKey() Fail");
      return uFalse;
    }
    mCurrent = b;
    return uTrue;
  }

  Boolean mNext(T** base, Entry** entry) {
    if (base == nullptr) {
      genErrSet("Invalid NULL Input for GenPId::mNext()");
      return uFalse;
    }
    while (mBEntry != nullptr && mCurrent < mMaxBucketNum) {
      Boolean goNext = uFalse;
      if (mBEntry[mCurrent]->mNext(base, &goNext, entry) == uTrue) {
        if (goNext == uTrue) ++mCurrent;
        return uTrue;
      }
      ++mCurrent;
    }
    return uFalse;
  }

  xui32 mGetHoldEntryNum() { return mHoldEntry; }

  xui32 mGetMaxEntryPerBucket() {
    xui32 m = 0;
    for (xui32 b = 0; b < mMaxBucketNum; ++b)
      if (mBEntry[b]->mMaxBEntry > m) m = mBEntry[b]->mMaxBEntry;
    return m;
  }

  Boolean mChangeGrowBucketNum(xui32 n) {
    mGrowBucketNum = n;
    return uTrue;
  }
  Boolean mChangeGrowBEntryNum(xui32 n) {
    mGrowBEntryNum = n;
    return uTrue;
  }

  // First half of a rebuild: a new, empty bucket table with more buckets
  // replaces the current one. The caller keeps the old table and its count
  // and hands them to mRearrangeBEntry.
  Boolean mGrowBucket() {
    xui64 want = static_cast<xui64>(mMaxBucketNum) + mGrowBucketNum;
    if (want > 0xFFFFFFFFull) {
      genErrSet("new name2(GenPId,BEntry)*[%d] Fail", static_cast<int>(want));
      return uFalse;
    }
    xui32 count = genUtilGetPrimNum(want < 2 ? 2 : static_cast<xui32>(want));
    xui32 savedReal = mRealMaxBEntryNum, savedIdx = mMaxBEntryBIdx;
    mRealMaxBEntryNum = mMaxBEntryNum;
    mMaxBEntryBIdx = 0;
    BEntry** tbl = mBuildBuckets(count);
    if (tbl == nullptr) {
      mRealMaxBEntryNum = savedReal;
      mMaxBEntryBIdx = savedIdx;
      return uFalse;
    }
    mBEntry = tbl;
    mMaxBucketNum = count;
    mHoldEntry = 0;
    mCurrent = 0;
    mOldMaxEntryNum = mMaxEntryNum;
    mMaxEntryNum = static_cast<xui32>(static_cast<xui64>(count) * mMaxBEntryNum);
    return uTrue;
  }

  // Second half: every used entry of the old table, bucket by bucket, gets
  // its place in the current table (whose buckets may grow here); only when
  // all have one are the owners told and the old table released. On failure
  // the old table is put back unchanged.
  Boolean mRearrangeBEntry(BEntry** oldBEntry, xui32 oldMaxBNum) {
    if (oldBEntry == nullptr) return uFalse;
    std::vector<Entry*> moved;
    moved.reserve(mHoldEntry);
    bool ok = true;
    for (xui32 b = 0; b < oldMaxBNum && ok; ++b) {
      BEntry* ob = oldBEntry[b];
      for (xui32 i = 0; i < ob->mMaxBEntry && ok; ++i) {
        Entry* oe = ob->mEntry[i];
        if (oe->mIsUsed == 0) continue;
        Entry* ne = mPlaceMoved(oe);
        if (ne == nullptr)
          ok = false;
        else
          moved.push_back(ne);
      }
    }
    if (!ok) {
      char text[sizeof(errorData.string)];
      memcpy(text, errorData.string, sizeof(text));
      mFreeBuckets(mBEntry, mMaxBucketNum);
      mBEntry = oldBEntry;
      mMaxBucketNum = oldMaxBNum;
      mHoldEntry = 0;
      mMaxEntryNum = 0;
      mRealMaxBEntryNum = mMaxBEntryNum;
      mMaxBEntryBIdx = 0;
      for (xui32 b = 0; b < oldMaxBNum; ++b) {
        mHoldEntry += oldBEntry[b]->mHoldBEntry;
        mMaxEntryNum += oldBEntry[b]->mMaxBEntry;
        if (oldBEntry[b]->mMaxBEntry > mRealMaxBEntryNum) {
          mRealMaxBEntryNum = oldBEntry[b]->mMaxBEntry;
          mMaxBEntryBIdx = b;
        }
      }
      memcpy(errorData.string, text, sizeof(text));
      return uFalse;
    }
    if (mGrowEachNotifyFn)
      for (Entry* ne : moved) mGrowEachNotifyFn(this, &ne->mBase, ne);
    mFreeBuckets(oldBEntry, oldMaxBNum);
    if (mGrowNotifyFn) mGrowNotifyFn(this, static_cast<int>(mOldMaxEntryNum));
    return uTrue;
  }

  // Removes every key; sizes stay.
  Boolean mClean() {
    for (xui32 b = 0; b < mMaxBucketNum; ++b) {
      BEntry* bk = mBEntry[b];
      bk->mCurrent = 0;
      for (xui32 i = 0; i < bk->mMaxBEntry; ++i) {
        Entry* e = bk->mEntry[i];
        if (e->mIsUsed == 0) continue;
        e->mReset(e->mKeySize);
        --bk->mHoldBEntry;
        --mHoldEntry;
      }
    }
    mCurrent = mMaxBucketNum;
    return uTrue;
  }

 private:
  BEntry** mBuildBuckets(xui32 count) {
    BEntry** tbl = new (std::nothrow) BEntry*[count]();
    if (tbl == nullptr) {
      genErrSet("new name2(GenPId,BEntry)*[%d] Fail", count);
      return nullptr;
    }
    for (xui32 b = 0; b < count; ++b) {
      tbl[b] = new (std::nothrow) BEntry(this, b, mMaxBEntryNum, mMaxKeySize);
      if (tbl[b] == nullptr || tbl[b]->mIsValid != uTrue) {
        if (tbl[b] == nullptr)
          genErrSet("mBEntry[%d] = new name2(GenPId,BEntry)(%d,%d) Fail", b, mMaxBEntryNum, mMaxKeySize);
        mFreeBuckets(tbl, b + 1);
        return nullptr;
      }
    }
    return tbl;
  }

  static void mFreeBuckets(BEntry** tbl, xui32 count) {
    if (tbl == nullptr) return;
    for (xui32 b = 0; b < count; ++b) delete tbl[b];
    delete[] tbl;
  }

  bool mOwns(Entry* e) const {
    BEntry* b = e->mMyBEntry;
    return b != nullptr && b->mGPId == this && b->mMyBIdx < mMaxBucketNum && mBEntry[b->mMyBIdx] == b;
  }

  Entry* mLookup(const void* key, xui16 keySize) {
    if (key == nullptr || mBEntry == nullptr) {
      genErrSet("Invalid NULL Input for BEntry::mFind()");
      return nullptr;
    }
    xui16 len = keySize < mMaxKeySize ? keySize : mMaxKeySize;
    return mBEntry[mMethodFn(key, len, mMaxBucketNum)]->mLookup(key, len);
  }

  bool mRebuild() {
    BEntry** old = mBEntry;
    xui32 oldNum = mMaxBucketNum;
    if (mGrowBucket() != uTrue) return false;
    return mRearrangeBEntry(old, oldNum) == uTrue;
  }

  // Place of an entry moved by a rebuild; its bucket grows when full, even
  // where set operations may not grow buckets.
  Entry* mPlaceMoved(Entry* oe) {
    BEntry* b = mBEntry[mMethodFn(oe->mKey, oe->mKeySize, mMaxBucketNum)];
    Entry* ne = nullptr;
    if (b->mGetEmptyEntry(&ne) != uTrue) {
      xui32 g = mGrowBEntryNum != 0 ? mGrowBEntryNum : mMaxBEntryNum;
      xui16 old = b->mMaxBEntry;
      if (!b->mGrowQuiet(mMaxKeySize, g)) return nullptr;
      mMaxEntryNum += g;
      ne = b->mEntry[old];
    }
    ne->mPlace(oe->mKey, oe->mKeySize, oe->mKeyHash, oe->mUserPtr);
    memcpy(static_cast<void*>(&ne->mBase), static_cast<const void*>(&oe->mBase), sizeof(T));
    ++b->mHoldBEntry;
    ++mHoldEntry;
    return ne;
  }

  Entry* mTake(const void* key, xui16 keySize, void* ptr) {
    xui16 len = keySize < mMaxKeySize ? keySize : mMaxKeySize;
    if (mBEntry == nullptr) {
      genErrSet("Invalid NULL from mFindBEntry()");
      return nullptr;
    }
    if (mHoldEntry >= mMaxEntryNum) {
      if (mBCanGrow != uTrue) {
        genErrSet("should grow (%d)(%d) but mBCanGrow(%d)", mHoldEntry, mMaxEntryNum, mBCanGrow);
        return nullptr;
      }
      if (!mRebuild()) return nullptr;
    }
    BEntry* b = mBEntry[mMethodFn(key, len, mMaxBucketNum)];
    if (b == nullptr) {
      genErrSet("Invalid NULL from mFindBEntry()");
      return nullptr;
    }
    if (b->mHoldBEntry >= b->mMaxBEntry && mBECanGrow != uTrue) {
      if (mBCanGrow != uTrue) {
        genErrSet("should grow Bucket(%d)/(%d) BEntry(%d)(%d) but mBCanGrow(%d) mBECanGrow(%d)", mHoldEntry,
                  mMaxEntryNum, b->mHoldBEntry, b->mMaxBEntry, mBCanGrow, mBECanGrow);
        return nullptr;
      }
      if (!mRebuild()) return nullptr;
      b = mBEntry[mMethodFn(key, len, mMaxBucketNum)];
      if (b->mHoldBEntry >= b->mMaxBEntry) {
        genErrSet("Cannot Grow after grow for BEntry(%d)/(%d) mBECanGrow(%d)", b->mHoldBEntry, b->mMaxBEntry,
                  mBECanGrow);
        return nullptr;
      }
    }
    if (b->mMaxBEntry == 0) {
      genErrSet("NULL return from mGetEmptyEntry --> Fail");
      return nullptr;
    }
    // A full bucket here may grow (checked above): by the step.
    xui32 grow = (b->mHoldBEntry >= b->mMaxBEntry) ? mGrowBEntryNum : 0;
    Entry* got = nullptr;
    if (b->mPreSet(key, len, grow, ptr, &got) == nullptr) return nullptr;
    ++mHoldEntry;
    return got;
  }
};

// The reference member.
typedef GenPId<GenUInt> GenUIntPId;
typedef GenPIdBEntry<GenUInt> GenUIntPIdBEntry;
typedef GenPIdEntry<GenUInt> GenUIntPIdEntry;

#endif  // GENPID_H
