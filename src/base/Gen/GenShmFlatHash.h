// Flat shared-memory hash: a fixed number of entries, each holding one record
// under a byte-string key of bounded length, chained in a prime number of
// buckets, with next-fit allocation of entries. The whole container lies in
// one region of a System V segment that several processes map at different
// addresses; every reference inside it is a byte offset from its own head or
// an entry index, never an address. Unlike GenShmHash it has one head and no
// virtual-cluster parts, and it reports no changes.
//
// An instance is three classes named after it, declared in one line:
//   GEN_SHM_FLAT_HASH_DECLARE(IpcLBlkInfoShmHash, IpcLBlkInfo);
// gives the hash IpcLBlkInfoShmHash, its entry IpcLBlkInfoShmHashEntry and
// its entry-list record IpcLBlkInfoShmHashEntryList; their texts carry those
// names. The record must be trivially copyable and at most 4-aligned (it sits
// at byte 20 of its entry).
//
// Region (offsets from the head; every area starts on 8 bytes):
//   0          head (216 bytes, below)
//   216        entry list: E records {mIsUsed, mIdx} of 8 bytes
//   mKeyStr    key rooms: E x mKeyAllignLen bytes; entry i's key at
//              mKeyStr + i x mKeyAllignLen, its length in the entry
//   mKeyBEntry bucket heads: B signed 32-bit entry indexes, -1 when empty
//   mKeyEntry  entries: E entry records (layout at GenShmFlatHashEntry)
// Size = 216 + 8E + E x mKeyAllignLen + round8(4B) + E x entry size.
//
// Who formats and who writes: the process that creates the segment formats
// the region (mInit or mInitBase followed by a constructor that binds the
// lock). Writers (mInsert, mUpdate's copy, mDelete, mDelete_new, mClean)
// take the lock the head names: the robust process-shared mutex when
// mMutex.mIsValid is uTrue, else semaphore 0 of the set mSem.mId. Readers
// (mLookup, the index accessors) take no lock and never write the head: a
// new entry is complete before its bucket head points at it, and a deleted
// entry is unlinked before it is cleared, so a lookup sees the old or the new
// chain. Iteration (mRewind, mNext) keeps its cursors in the shared head, so
// only one iteration may be under way at a time across all processes.
//
// What is never trusted from shared memory: the head's sizing fields and
// area offsets must agree with each other before any area is used, so an
// unformatted (all-zero) or damaged head makes every search fail instead of
// dividing by zero or reading outside the region; chain walks stop after E
// steps and refuse indexes outside 0..E-1; a stored key length beyond
// mKeyLen never matches or is read. A writer that finds the lock's previous
// holder dead rebuilds every chain and mHoldNum from the entry flags before
// it goes on.
//
// Nothing here logs or allocates: failures return null, uFalse or 0 and
// leave their reason in errorData.string.
#ifndef GENSHMFLATHASH_H
#define GENSHMFLATHASH_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "GenErr.h"
#include "GenKeyFn.h"
#include "GenShm.h"
#include "GenUtil.h"
#include "UType.h"

namespace genshmflat {

inline xi32 sLoad(const xi32* p) { return __atomic_load_n(p, __ATOMIC_ACQUIRE); }
// Publishes a link: every write before it is seen by a reader that follows it.
inline void sStore(xi32* p, xi32 v) { __atomic_store_n(p, v, __ATOMIC_RELEASE); }
inline const char* sBool(Boolean b) { return b == uTrue ? "uTrue" : "uFalse"; }

// Room of the printed member lines (terminator included, indent excluded).
inline xui64 sRoom32(const char* name) { return strlen(name) + 28; }
inline xui64 sRoom64(const char* name) { return strlen(name) + 45; }
inline xui64 sRoomBool(const char* name) { return strlen(name) + 12; }

inline Boolean sPut32(GenShmPrintBuf* pb, const char* name, xui32 v) {
  return pb->mMember(sRoom32(name), name, "%s = 0x%X(%d)\n", name, v, static_cast<int>(v));
}
inline Boolean sPut64(GenShmPrintBuf* pb, const char* name, xui64 v) {
  return pb->mMember(sRoom64(name), name, "%s = 0x%lX(%lu)\n", name, static_cast<unsigned long>(v),
                     static_cast<unsigned long>(v));
}
inline Boolean sPutBool(GenShmPrintBuf* pb, const char* name, Boolean v) {
  return pb->mMember(sRoomBool(name), name, "%s = %s\n", name, sBool(v));
}
// "(<type>)mObj Hex Dump Size = %4d" and the record's bytes, or the too-big
// line for records of 2048 bytes or more.
Boolean sPutObj(GenShmPrintBuf* pb, const char* typeName, const void* obj, xui32 size);

}  // namespace genshmflat

// Allocation record of one entry: lives in the entry list.
template <class N>
struct GenShmFlatHashEntryList {
  Boolean mIsUsed;  // the entry is allocated
  xi32 mIdx;        // the entry's index, written at formatting

  // Prints the record into buff; characters written, 0 on failure.
  xui32 mPrint(char* buff, xui32 buffLen, xui32 indent) const {
    if (buff == nullptr) {
      genErrSet("<%s::mPrint> buff is NULL", N::sEntryList);
      return 0;
    }
    GenShmPrintBuf pb(buff, buffLen, indent);
    if (!pb.mHeader("<%s> Size[%lu]\n", N::sEntryList, static_cast<unsigned long>(sizeof(*this))) ||
        !genshmflat::sPut32(&pb, "mIdx", static_cast<xui32>(mIdx)) || !genshmflat::sPutBool(&pb, "mIsUsed", mIsUsed))
      return 0;
    return pb.mLen;
  }
};

// Entry: {mIsUsed 0, padding 4, mKey 8, mKeySize 16, mObj 20, then mCdr,
// mIdx and mUserIdx right after the record}.
template <class T, class N>
struct GenShmFlatHashEntry {
  Boolean mIsUsed;  // holds a key
  xui32 mPad;
  // Address of the key room in the process that last iterated over the entry
  // (written only by the two mNext); meaningless to any other process.
  xui64 mKey;
  xui32 mKeySize;  // length of the stored key
  T mObj;          // the record
  xi32 mCdr;       // next entry of the bucket chain, -1 at its end
  xi32 mIdx;       // own index, written at formatting
  xui32 mUserIdx;  // handed back to callers; never written by the family

  // Fills the entry with a key (copied into keyStrPtr, which must hold
  // keyLen bytes), a copy of *base and its chain link.
  void mInit(const void* key, xui32 keyLen, const T* base, int next, char* keyStrPtr) {
    mIsUsed = uTrue;
    if (keyLen > 0) memcpy(keyStrPtr, key, keyLen);
    memcpy(static_cast<void*>(&mObj), static_cast<const void*>(base), sizeof(T));
    mKeySize = keyLen;
    mCdr = next;
  }

  void mClean() {}

  xui32 mPrint(char* buff, xui32 buffLen, xui32 indent) const {
    if (buff == nullptr) {
      genErrSet("<%s::mPrint> buff is NULL", N::sEntry);
      return 0;
    }
    GenShmPrintBuf pb(buff, buffLen, indent);
    if (!pb.mHeader("<%s> Size[%lu]\n", N::sEntry, static_cast<unsigned long>(sizeof(*this))) ||
        !genshmflat::sPutBool(&pb, "mIsUsed", mIsUsed) ||
        !pb.mMember(5 + 3 + GEN_SHM_PTR_TEXT_MAX + 2, "mKey", "mKey = %p\n",
                    reinterpret_cast<void*>(static_cast<uintptr_t>(mKey))) ||
        !genshmflat::sPut32(&pb, "mKeySize", mKeySize) ||
        !genshmflat::sPutObj(&pb, N::sObj, &mObj, static_cast<xui32>(sizeof(T))) ||
        !genshmflat::sPut32(&pb, "mCdr", static_cast<xui32>(mCdr)) ||
        !genshmflat::sPut32(&pb, "mIdx", static_cast<xui32>(mIdx)) || !genshmflat::sPut32(&pb, "mUserIdx", mUserIdx))
      return 0;
    return pb.mLen;
  }
};

template <class T, class N>
class GenShmFlatHash {
 public:
  typedef GenShmFlatHashEntry<T, N> Entry;
  typedef GenShmFlatHashEntryList<N> EntryList;
  typedef T ObjType;

  static constexpr xui64 sHeadSize = 216;

  static_assert(std::is_trivially_copyable<T>::value, "records are copied as bytes");
  static_assert(alignof(T) <= 4, "the record sits at byte 20 of its entry");
  static_assert(offsetof(Entry, mKey) == 8 && offsetof(Entry, mKeySize) == 16 && offsetof(Entry, mObj) == 20,
                "entry layout");
  static_assert(offsetof(Entry, mCdr) == 20 + sizeof(T) && offsetof(Entry, mIdx) == 24 + sizeof(T) &&
                    offsetof(Entry, mUserIdx) == 28 + sizeof(T),
                "the links follow the record");
  static_assert(sizeof(Entry) % 8 == 0, "entries lie on an 8-byte grid");
  static_assert(sizeof(EntryList) == 8, "entry-list records are 8 bytes");

  // ---- head (216 bytes, shared) ----
  GenShmMat mShmMat;           // the bump allocator over the region
  GenMutex mMutex;             // the lock when mMutex.mIsValid
  GenSem mSem;                 // otherwise semaphore 0 of this set
  xui32 mMaxEleNum;            // E = mNumBuckets x mMaxEntPerBucket
  xui32 mHoldNum;              // entries linked into a chain
  xi32 mLastUsedKey;           // entry allocated last, -1 for none
  xui64 mUsedSize;             // region size
  xi64 mKeyList;               // entry list (216)
  xi64 mKeyStr;                // key rooms
  xi64 mKeyBEntry;             // bucket heads
  xi64 mKeyEntry;              // entries
  xui32 mKeyLen;               // longest key
  xui32 mKeyAllignLen;         // room of one key: mKeyLen rounded up to 8
  GenKeyMethodChoice mMethodChoice;  // key function, used as stored
  xui32 mNumBuckets;           // B, a prime
  xui32 mMaxEntPerBucket;
  xui32 mPad;
  xi64 mFirst;                 // = mKeyBEntry
  xi32 mIterEntry;             // iteration: next entry, -1 at the end
  Boolean mIsOnKey;            // iteration stays in one bucket
  xui32 mPosOfBucket;          // iteration: current bucket
  xui32 mPosOfEntry;           // walk by position; also counts by-key steps

  // Bind a lock to a head that is already formatted (placement-constructed
  // on it by the one process that binds the lock): the head's mutex, made
  // process-shared ("mMutex.mInit() Fail" on failure, head left unbound), or
  // the existing semaphore set of semKey ("mSem->mOpen(0x%x) Fail. err(%s)").
  GenShmFlatHash() {
    memset(static_cast<void*>(&mSem), 0, sizeof(mSem));
    genShmBindMutex(&mMutex, &mSem, "mMutex.mInit() Fail", uFalse);
  }
  explicit GenShmFlatHash(key_t semKey) {
    memset(static_cast<void*>(&mSem), 0, sizeof(mSem));
    genShmBindSem(&mMutex, &mSem, semKey);
  }

  // ---- Sizing and formatting.

  // Region size for a maximum key length, a wanted bucket count (raised to
  // the next prime, 2 below 2) and entries per bucket; SIZE_MAX when such a
  // region cannot exist (more than 2^31 - 1 entries, or sizes past 64 bits).
  // Writes nothing.
  static xui64 sGetRequiredSize(xui32 keyLen, xui32 numBucket, xui32 maxEperB) {
    Geometry g;
    if (!sGeometry(keyLen, genUtilGetPrimNum(numBucket), maxEperB, &g)) return SIZE_MAX;
    return g.mSize;
  }

  // The same, and the sizing fields (mKeyLen, mKeyAllignLen, mNumBuckets,
  // mMaxEntPerBucket, mMaxEleNum, mLastUsedKey = -1) are written into this
  // head: only for the region being formatted.
  xui64 mGetRequiredSize(xui32 keyLen, xui32 numBucket, xui32 maxEperB) {
    const xui32 prime = genUtilGetPrimNum(numBucket);
    Geometry g;
    if (!sGeometry(keyLen, prime, maxEperB, &g)) return SIZE_MAX;
    mKeyLen = keyLen;
    mKeyAllignLen = g.mKeyAllign;
    mNumBuckets = prime;
    mMaxEntPerBucket = maxEperB;
    mMaxEleNum = g.mEntries;
    mLastUsedKey = -1;
    return g.mSize;
  }

  // Formats initSize bytes at this head: zeroes them, lays out the areas,
  // frees every entry. The key method is used as given, except that
  // genKeyMethodChoiceUnDetermined is chosen by key length and bucket count
  // (genShmChooseKeyMethod). *usedSize (optional) = the region size. No lock
  // is bound. Fails with "<GenShmHash::mInit> initSize(%lu) < mUsedSize(%lu)"
  // when the area is too small (the area is left zeroed but for the sizing
  // fields) and "Too large table. ..." for an impossible geometry.
  Boolean mInitBase(xui64 initSize, xui64* usedSize, xui32 keyLen, GenKeyMethodChoice method, xui32 numBucket,
                    xui32 maxEperB);
  // mInitBase, then the head's mutex becomes the lock ("mMutex.mInit() Fail").
  Boolean mInit(xui64 initSize, xui64* usedSize, xui32 keyLen, GenKeyMethodChoice method, xui32 numBucket,
                xui32 maxEperB);
  // mInitBase, then the existing semaphore set of *semkey becomes the lock.
  Boolean mInit(key_t* semkey, xui64 initSize, xui64* usedSize, xui32 keyLen, GenKeyMethodChoice method,
                xui32 numBucket, xui32 maxEperB);

  // ---- Writers (take the lock).

  // Stores a copy of *base under the key, first in its bucket's chain. The
  // stored record's address, or null: "too long key len(%d)/(%d)", "No
  // emptry room (%d)/(%d)", "Already data exist key len(%d)(%s)", "<GenShm
  // Hash::mGetIdleEntry> no idle entry", or a lock text. *userIdx and *rIdx
  // (optional) get the entry's user index and index. preEnt is not used.
  T* mInsert(const void* key, xui32 keySize, const T* base, xui32* userIdx, xui32* rIdx, Entry* preEnt);
  // Copies *base over the record of the key; "No Data for key(%s)" when the
  // key is absent. *userIdx and *rIdx as for mInsert.
  Boolean mUpdate(const void* key, xui32 keySize, const T* base, xui32* userIdx, xui32* rIdx);
  // Unlinks and frees the key's entry (its record bytes stay; mDelete leaves
  // the entry's mCdr, mDelete_new sets it to -1). uFalse without a text when
  // the key is absent. The last delete sets mLastUsedKey to -1.
  Boolean mDelete(const void* key, xui32 keySize) { return mDeleteKey(key, keySize, uFalse); }
  Boolean mDelete_new(const void* key, xui32 keySize) { return mDeleteKey(key, keySize, uTrue); }
  // Back to the just-formatted contents: empty buckets, free entry list and
  // key rooms, no holds, no last entry. The entries themselves stay.
  void mClean();

  // ---- Readers (no lock, never write the head).

  // Finds the key: *base (optional) the record in place, *userIdx, *rIdx
  // (optional). uFalse when absent ("No Data for key(%s)" only when errNotify
  // is uTrue), and always with a text when the head or the chain is damaged.
  Boolean mLookup(const void* key, xui32 keySize, T** base, xui32* userIdx, xui32* rIdx, Boolean errNotify) const;
  // The record of allocated entry idx, or null.
  T* mGetGenBasePtrByIdx(xui32 idx) const;
  // The key room (*key) and key length of allocated entry idx; uFalse when
  // idx is out of range, the entry is free or its stored length is damaged.
  Boolean mGetKeyByIdx(xui32 idx, void** key, xui32* keySize) const;
  // Entry 0 (null for a damaged head).
  void mGetEntryPtr(Entry** ent) const { *ent = mLayoutOk() ? mEntryAt(0) : nullptr; }

  // ---- Entry allocation without linking (caller holds the lock).

  // Next-fit search for a free entry from the one after mLastUsedKey, the
  // last-allocated entry examined last; marks it allocated in the entry list
  // and makes it mLastUsedKey. Leaves the entry itself and mHoldNum alone.
  Boolean mGetIdleEntry(Entry** ent);
  // Gives back an entry of this table taken with mGetIdleEntry and never
  // linked: its flags cleared, its key room zeroed; mFreeEntry_new also sets
  // its mCdr to -1. uFalse only for a pointer that is not an entry of this
  // table.
  Boolean mFreeEntry(Entry* ent) { return mFree(ent, uFalse); }
  Boolean mFreeEntry_new(Entry* ent) { return mFree(ent, uTrue); }

  // ---- Iteration (cursors in the shared head).

  // With a key: every entry of that key's bucket, whatever its key; with a
  // null key: every linked entry, bucket by bucket.
  void mRewind(const void* key, xui32 keySize);
  // Next entry of the iteration: its key room (also stored in its mKey),
  // key length, record and user index (optional). uFalse (and *base null) at
  // the end, or when a damaged chain ends the walk.
  Boolean mNext(void** key, xui32* keySize, T** base, xui32* userIdx);
  // Every entry by position, allocated or not; uFalse after the last.
  Boolean mNext(Entry** ent);

  // ---- Dump: the head's members; characters written, 0 on failure.
  xui32 mPrint(char* buff, xui32 buffLen, xui32 indent) const;

  // The region's lock, for a caller that reads, changes and stores a record
  // as a whole; a previous holder found dead makes it repair the chains.
  Boolean mLock();
  Boolean mUnlock() { return genShmUnlockPart(&mMutex, &mSem, ""); }

  // uTrue when the head's sizing fields and area offsets agree (a formatted,
  // undamaged head); otherwise the reason is left in errorData.
  Boolean mLayoutOk() const;

  // Rebuilds every chain and mHoldNum from the entry flags: an entry counts
  // as linked when its list record and its own flag are set and its key
  // length fits; an entry allocated but never linked is freed, a second
  // entry under a linked key is freed. Called under the lock after a dead
  // writer; public for tools that repair a segment.
  void mRepair();

 private:
  struct Geometry {
    xui32 mKeyAllign;
    xui32 mEntries;
    xui64 mKeyStr;
    xui64 mKeyBEntry;
    xui64 mKeyEntry;
    xui64 mSize;
  };

  static Boolean sGeometry(xui32 keyLen, xui32 prime, xui32 maxEperB, Geometry* g);

  char* mBase() const { return const_cast<char*>(reinterpret_cast<const char*>(this)); }
  EntryList* mListAt(xui32 i) const { return reinterpret_cast<EntryList*>(mBase() + mKeyList) + i; }
  char* mKeyAt(xui32 i) const { return mBase() + mKeyStr + static_cast<xui64>(i) * mKeyAllignLen; }
  xi32* mBucketAt(xui32 b) const { return reinterpret_cast<xi32*>(mBase() + mKeyBEntry) + b; }
  Entry* mEntryAt(xui32 i) const { return reinterpret_cast<Entry*>(mBase() + mKeyEntry) + i; }

  // Checks a key against the head before any search; uFalse with a text.
  Boolean mKeyOk(const void* key, xui32 keySize) const;
  xui32 mBucketOf(const void* key, xui32 keySize) const;
  // Walks bucket b for the key: 1 found (*found, *prev the entry before it
  // or -1), 0 absent, -1 a damaged chain (text left).
  int mWalk(xui32 b, const void* key, xui32 keySize, xi32* found, xi32* prev) const;
  Boolean mSearchIdle(xui32* idx);
  Boolean mDeleteKey(const void* key, xui32 keySize, Boolean clearLink);
  Boolean mFree(Entry* ent, Boolean clearLink);
  void mSeekBucket(xui32 from);
};

// Names one instance: the hash `Inst`, its entry `Inst##Entry` and its
// entry-list record `Inst##EntryList` over the record type `Rec`.
#define GEN_SHM_FLAT_HASH_DECLARE(Inst, Rec)                       \
  struct Inst##_Names {                                            \
    static constexpr const char* sInst = #Inst;                    \
    static constexpr const char* sEntry = #Inst "Entry";           \
    static constexpr const char* sEntryList = #Inst "EntryList";   \
    static constexpr const char* sObj = #Rec;                      \
  };                                                               \
  typedef GenShmFlatHash<Rec, Inst##_Names> Inst;                  \
  typedef GenShmFlatHashEntry<Rec, Inst##_Names> Inst##Entry;      \
  typedef GenShmFlatHashEntryList<Inst##_Names> Inst##EntryList

#include "GenShmFlatHashImpl.h"

#endif  // GENSHMFLATHASH_H
