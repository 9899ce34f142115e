// OAM shared-memory id-table family: a fixed-capacity table of rows, each
// named by a signed 32-bit id, lying wholly inside one region of a System V
// segment. The five tables of the OAM common segment are its instances
// (OamShmRow.h); their texts carry the instance's class names.
//
// Region of a table with capacity N (every piece a multiple of 8 bytes;
// S = element size rounded up to 8):
//   0            table head (168 bytes, layout below; its first 56 bytes are
//                the region's GenShmMat)
//   168          offset array: N signed 64-bit offsets, entry i = offset of
//                element i from the head
//   168 + 8N     elements 0..N-1 in index order, S bytes apart
// mGetRequiredSize(N) = 168 + 8N + N x S. Slot index i holds the row of id
// mMinEleIndex + i. Positions are offsets from the head, so every process
// uses the table where its own mapping put it; the only address stored is
// mShmMat.mBuffAddr, which is informative and never read.
//
// Element: {mIsUsed (Boolean, 4 bytes), mBase (the row, at its natural
// alignment), mUserIdx (unsigned 32-bit, written 0 at layout)}.
//
// Locking. Writers that claim, store, change or free a slot (mPreSet, both
// mSet, mISet, mPreISet, mModify, mReset) take the table's lock: the robust
// process-shared mutex of the head while mMutex.mIsValid, else the head's
// semaphore set mSem. The lock is taken before the arguments are checked
// (mModify checks its row first). When the previous holder died inside the
// lock, the lock is made consistent and mHoldNum is recounted from the used
// flags, so a claim that died half-way costs nothing. Lookups, mGetNextEleId,
// the iteration, mClean and the printers take no lock: a reader may see a
// slot claimed whose row is not written yet. The iteration cursor is one per
// table, shared by every process.
//
// Results. Nothing here logs or allocates. A failure returns uFalse (a null
// row for the two mSet, 0 for mPrint) and leaves its reason in
// errorData.string, replacing the previous text. Positions read from shared
// memory are checked before use: a slot whose offset does not match the
// layout is refused ("corrupt slot offset idx(%d) offset(%ld)"), never read.
#ifndef OAMSHMUID_H
#define OAMSHMUID_H

#include <sys/types.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "GenErr.h"
#include "GenShm.h"
#include "GenShmUId.h"
#include "GenUtil.h"
#include "UType.h"

// Element (slot) of an instance: {mIsUsed, mBase, mUserIdx}, the row
// record of the shared-memory id-table family, whose element operations it
// keeps (mSet: "Invalid NULL Input for name2(GenShmUId,Ele)::mSet()",
// "Already Used"; mModify: "...::mModify()", "Not Used"; mReset: "Not Used";
// they change only the element: no lock, mHoldNum untouched). Lives in
// shared memory; never constructed there (the layout zeroes it).
template <class T, class N>
struct OamShmUIdEle : GenShmUIdEle<T, N> {
  // "<Ele> Size[%lu]\n", then mIsUsed, the row as a hex dump and mUserIdx,
  // each line checked against buffLen before it is written. Characters
  // written, or 0 with "<mPrint> Exceed buffLen(%d) at <member>" (left only
  // when the error text is empty) or "<Ele::mPrint> buff is NULL".
  xui32 mPrint(char* buff, xui32 buffLen, xui32 indent) const;
};

// Table head of an instance: the first 168 bytes of its region. N names the
// instance: N::sTbl (table class), N::sEle (element class), N::sRow (row type).
template <class T, class N>
struct OamShmUId {
  typedef OamShmUIdEle<T, N> Ele;
  typedef T RowType;
  static constexpr xui64 sHeadSize = 168;
  static constexpr xui64 sEleStride = (sizeof(Ele) + 7) & ~static_cast<xui64>(7);

  // ---- shared head (168 bytes; offsets fixed below) ----
  GenShmMat mShmMat;     // 0: the allocator that laid the region out
  GenMutex mMutex;       // 56: the lock while mMutex.mIsValid (at 96)
  GenSem mSem;           // 104: the lock otherwise
  xui32 mMaxEleNum;      // 116: capacity N
  xi32 mMinEleIndex;     // 120: smallest id
  xi32 mMaxEleIndex;     // 124: largest id, mMinEleIndex + N - 1
  xui32 mLastEle;        // 128: slot chosen by the last free-slot search
  xui32 mHoldNum;        // 132: used slots
  Boolean mIsValid;      // 136: laid out and locked
  xui32 mUserArg;        // 140: given at layout, kept and printed only
  xi64 mArrayOffset;     // 144: offset array from the head (168)
  xi64 mObjOffset;       // 152: element 0 from the head
  xui32 mRewindIdx;      // 160: iteration cursor (a slot index)
  xui32 mPad;            // 164

  // Region bytes of a table of `maxEleNum` rows.
  static constexpr xui64 mGetRequiredSize(xui32 maxEleNum) {
    return sHeadSize + 8ULL * maxEleNum + static_cast<xui64>(maxEleNum) * sEleStride;
  }

  // Lays the table out over the region that starts at this head: zeroes the
  // first shmSize bytes, runs the allocator over mGetRequiredSize(maxEleNum)
  // bytes, fills the head and the offset array, zeroes every element and
  // creates the robust process-shared mutex (mutex mode). *usedSize (when
  // given) gets the required size. The region must hold shmSize bytes and
  // shmSize must be at least the required size. uFalse with a text for a
  // capacity of 0, an id range beyond 32 bits, a region below the required
  // size, an allocator failure ("<GenShmUId::mInit> pMat->mInit(%lu) fail\n",
  // "<GenShmUId::mInit> pMat->mNextPtr(%lu) Fail") or a mutex failure
  // ("<GenShmArray::mInit> mMutex.mInit() Fail"); mIsValid stays uFalse.
  Boolean mInit(xui64 shmSize, xi32 minEleIdx, xui32 maxEleNum, xui32 userArg, xui64* usedSize = nullptr);
  // The same in semaphore mode: the lock is the existing semaphore set of
  // *semkey ("mSem->mOpen(0x%x) Fail. err(%s)" when it cannot be opened).
  Boolean mInit(key_t* semkey, xui64 shmSize, xi32 minEleIdx, xui32 maxEleNum, xui32 userArg,
                xui64* usedSize = nullptr);
  // The layout alone: uTrue with mIsValid still uFalse and no lock mode until
  // mSetMutexMode or mSetSemMode runs over the table.
  Boolean mInitBase(xui64 shmSize, xi32 minEleIdx, xui32 maxEleNum, xui32 userArg, xui64* usedSize = nullptr);
  // Set up the lock of a table already in place, leaving the layout members
  // alone: mutex mode (a new mutex), or semaphore mode over the existing set
  // of semKey. Both clear mSem first and set mIsValid on success.
  Boolean mSetMutexMode();
  Boolean mSetSemMode(key_t semKey);

  // Attach check of a table another process laid out: valid, capacity
  // maxEleNum, ids from 0, the offset array and elements where the layout puts
  // them, mHoldNum within the capacity. uFalse with "invalid table layout(%s)".
  Boolean mChkLayout(xui32 maxEleNum) const;

  // ---- writers (take the table's lock) ----
  // Takes the slot chosen by the free-slot search (round robin from
  // mLastEle + 1) and hands out its row for the caller to fill: *uid, *base,
  // *ele (optional). The row keeps its old bytes. uFalse: "Invalid NULL Input
  // for GenShmUId::mPreSet()", "Max Hold Num Over (%d)/(%d)", "No Ele is
  // available", lock texts.
  Boolean mPreSet(xi32* uid, T** base, Ele** ele = nullptr);
  // As mPreSet, copying *base into the slot; the stored row or null.
  T* mSet(xi32* uid, const T* base, xui32* userIdx = nullptr);
  // Stores *base in the free slot of `uid` (mLastEle unchanged); the stored
  // row or null ("Out of Range uid(%d)" with the index, "mEle[%d] is Already
  // used").
  T* mSet(xi32 uid, const T* base, xui32* userIdx = nullptr);
  // Stores *base in the slot of `uid`; over a used slot only when forced
  // (mHoldNum then unchanged). "Already Used uid(%d)" otherwise.
  Boolean mISet(xi32 uid, const T* base, Ele** entry, Boolean isForced) {
    return mTakeId(uid, base, nullptr, entry, isForced, "mISet");
  }
  // As mISet without the copy: *base gets the slot's row.
  Boolean mPreISet(xi32 uid, T** base, Ele** entry, Boolean isForced) {
    return mTakeId(uid, nullptr, base, entry, isForced, "mPreISet");
  }
  // Copies *base over the row of a used slot. "Not Used" for a free one.
  Boolean mModify(xi32 uid, const T* base, xui32* userIdx = nullptr);
  // Frees the slot of `uid`; the row keeps its bytes. "Out of Range uid(%d)"
  // with the id, "Not Used".
  Boolean mReset(xi32 uid);

  // ---- readers (no lock) ----
  // The row of a used slot. "Out of Range uid(%d)/(%d,%d)", "ele(%d) is Not
  // Used", "Invalid NULL Input for GenShmUId::mFind()".
  Boolean mFind(xi32 uid, T** base, xui32* userIdx = nullptr);
  // The element at a slot index (not an id), used or not.
  Boolean mFindEle(xui32 uid, Ele** ele);
  // The slot's used flag; uFalse with "Out of Range uid(%d)" outside the ids.
  Boolean mIsUsed(xi32 uid);
  // Runs the free-slot search (moving mLastEle) without taking the slot.
  Boolean mGetNextEleId(xi32* uid);
  Boolean mRewind();
  Boolean mRewindKey(xui32 uid);
  // Next used slot from the cursor: *base, *uid (an id), *ele (optional);
  // the cursor moves past it. uFalse (cursor unchanged) when none is left.
  Boolean mNext(T** base, xi32* uid, Ele** ele = nullptr);
  // The slot at the cursor, used or not; *uid (optional) gets the slot index.
  // It does not test the end: after a rewind call it at most N times.
  Boolean mNext(Ele** ele, xui32* uid = nullptr);
  // Frees every used slot; the cursor ends one past the last slot freed.
  Boolean mClean();
  // "<Table> Size[%lu]\n" and one line per head member, each checked against
  // buffLen first. Characters written, or 0 with the Exceed text (only when
  // the error text is empty) or "<Table::mPrint> buff is NULL".
  xui32 mPrint(char* buff, xui32 buffLen, xui32 indent);

 private:
  char* mHead() { return reinterpret_cast<char*>(this); }
  static xui64 sArrayBytes(xui32 n) { return GenShmMat::mChkAlign(8ULL * n); }
  Boolean mLayout(xui64 shmSize, xi32 minEleIdx, xui32 maxEleNum, xui32 userArg, xui64* usedSize);
  Ele* mSlot(xui32 index);
  Boolean mLock();
  Boolean mUnlock(Boolean result);
  void mRecount();
  Boolean mSearch(xui32* index);
  // Slot index of an id: false (with "Out of Range uid(%d)" and the index)
  // when the id has no slot.
  bool mIndexOf(xi32 uid, xui32* index);
  Boolean mTake(xui32 index, xi32 uid, const T* base, T** out, Ele** entry, Boolean isForced);
  // mISet (copy from `in`) and mPreISet (hand the row out through `out`).
  Boolean mTakeId(xi32 uid, const T* in, T** out, Ele** entry, Boolean isForced, const char* fn);
};

// ---------------------------------------------------------------------------
// Implementation.

namespace oamshmuid_detail {
inline const char* bool2Str(Boolean b) { return b == uTrue ? "uTrue" : "uFalse"; }
}  // namespace oamshmuid_detail

template <class T, class N>
xui32 OamShmUIdEle<T, N>::mPrint(char* buff, xui32 buffLen, xui32 indent) const {
  if (buff == nullptr) {
    genErrSet("<%s::mPrint> buff is NULL", N::sEle);
    return 0;
  }
  GenShmPrintBuf pb(buff, buffLen, indent);
  if (!pb.mHeader("<%s> Size[%lu]\n", N::sEle, static_cast<unsigned long>(sizeof(*this)))) return 0;
  if (!pb.mMember(19, "mIsUsed", "mIsUsed = %s\n", oamshmuid_detail::bool2Str(this->mIsUsed))) return 0;
  if (!pb.mMember(40, "mBase", "(%s)mBase Hex Dump Size = %4d\n", N::sRow, static_cast<int>(sizeof(T)))) return 0;
  if (!pb.mAppend(genUtilGetHexDump(&this->mBase, static_cast<xui32>(sizeof(T)), uFalse), "mBase")) return 0;
  if (!pb.mAppend("\n", "mBase")) return 0;
  if (!pb.mMember(36, "mUserIdx", "mUserIdx = 0x%X(%d)\n", this->mUserIdx, static_cast<int>(this->mUserIdx)))
    return 0;
  return pb.mLen;
}

template <class T, class N>
Boolean OamShmUId<T, N>::mLayout(xui64 shmSize, xi32 minEleIdx, xui32 maxEleNum, xui32 userArg,
                                 xui64* usedSize) {
  static_assert(sizeof(OamShmUId) == sHeadSize, "OAM id-table head is 168 bytes");
  mIsValid = uFalse;
  if (maxEleNum == 0) {
    genErrSet("<GenShmUId::mInit> invalid maxEleNum(%u)", maxEleNum);
    return uFalse;
  }
  // The largest id must still be a signed 32-bit value.
  if (static_cast<xi64>(minEleIdx) + static_cast<xi64>(maxEleNum) - 1 > INT32_MAX) {
    genErrSet("<GenShmUId::mInit> id range overflow(%d,%u)", minEleIdx, maxEleNum);
    return uFalse;
  }
  const xui64 size = mGetRequiredSize(maxEleNum);
  if (shmSize < size) {
    genErrSet("<GenShmUId::mInit> shmSize(%lu) below required size(%lu)", static_cast<unsigned long>(shmSize),
              static_cast<unsigned long>(size));
    return uFalse;
  }
  char* head = mHead();
  memset(head, 0, shmSize);
  if (!GenShmMat::mInit(head, size)) {
    genErrSet("<GenShmUId::mInit> pMat->mInit(%lu) fail\n", static_cast<unsigned long>(size));
    return uFalse;
  }
  if (usedSize != nullptr) *usedSize = size;
  if (GenShmMat::mNextPtr(head, sHeadSize) == nullptr) {
    genErrSet("<GenShmUId::mInit> pMat->mNextPtr(%lu) Fail", static_cast<unsigned long>(sHeadSize));
    return uFalse;
  }
  mMaxEleNum = maxEleNum;
  mMinEleIndex = minEleIdx;
  mMaxEleIndex = static_cast<xi32>(static_cast<xi64>(minEleIdx) + maxEleNum - 1);
  mLastEle = maxEleNum - 1;
  mHoldNum = 0;
  mUserArg = userArg;
  char* array = GenShmMat::mNextPtr(head, 8ULL * maxEleNum);
  if (array == nullptr) {
    genErrSet("<GenShmUId::mInit> pMat->mNextPtr(%lu) Fail", static_cast<unsigned long>(8ULL * maxEleNum));
    return uFalse;
  }
  mArrayOffset = array - head;
  xi64* offsets = reinterpret_cast<xi64*>(array);
  for (xui32 i = 0; i < maxEleNum; ++i) {
    char* ele = GenShmMat::mNextPtr(head, sizeof(Ele));
    if (ele == nullptr) {
      genErrSet("<GenShmUId::mInit> pMat->mNextPtr(%lu) Fail", static_cast<unsigned long>(sizeof(Ele)));
      return uFalse;
    }
    offsets[i] = ele - head;
    memset(ele, 0, sizeof(Ele));
  }
  mObjOffset = offsets[0];
  mRewindIdx = 0;
  return uTrue;
}

template <class T, class N>
Boolean OamShmUId<T, N>::mInitBase(xui64 shmSize, xi32 minEleIdx, xui32 maxEleNum, xui32 userArg,
                                   xui64* usedSize) {
  return mLayout(shmSize, minEleIdx, maxEleNum, userArg, usedSize);
}

template <class T, class N>
Boolean OamShmUId<T, N>::mInit(xui64 shmSize, xi32 minEleIdx, xui32 maxEleNum, xui32 userArg, xui64* usedSize) {
  if (!mLayout(shmSize, minEleIdx, maxEleNum, userArg, usedSize)) return uFalse;
  if (!genShmBindMutex(&mMutex, &mSem, "<GenShmArray::mInit> mMutex.mInit() Fail", uFalse)) return uFalse;
  mIsValid = uTrue;
  return uTrue;
}

template <class T, class N>
Boolean OamShmUId<T, N>::mInit(key_t* semkey, xui64 shmSize, xi32 minEleIdx, xui32 maxEleNum, xui32 userArg,
                               xui64* usedSize) {
  if (semkey == nullptr) {
    genErrSet("<GenShmUId::mInit> semkey is NULL");
    return uFalse;
  }
  if (!mLayout(shmSize, minEleIdx, maxEleNum, userArg, usedSize)) return uFalse;
  if (!genShmBindSem(&mMutex, &mSem, *semkey)) return uFalse;
  mIsValid = uTrue;
  return uTrue;
}

template <class T, class N>
Boolean OamShmUId<T, N>::mSetMutexMode() {
  mSem.mKey = 0;
  mSem.mId = 0;
  mSem.mIsValid = uFalse;
  if (!genShmBindMutex(&mMutex, &mSem, "<GenShmArray::mInit> mMutex.mInit() Fail", uFalse)) return uFalse;
  mIsValid = uTrue;
  return uTrue;
}

template <class T, class N>
Boolean OamShmUId<T, N>::mSetSemMode(key_t semKey) {
  mSem.mKey = 0;
  mSem.mId = 0;
  mSem.mIsValid = uFalse;
  if (!genShmBindSem(&mMutex, &mSem, semKey)) return uFalse;
  mIsValid = uTrue;
  return uTrue;
}

template <class T, class N>
Boolean OamShmUId<T, N>::mChkLayout(xui32 maxEleNum) const {
  const char* what = nullptr;
  if (mIsValid != uTrue)
    what = "mIsValid";
  else if (mMaxEleNum != maxEleNum || maxEleNum == 0)
    what = "mMaxEleNum";
  else if (mMinEleIndex != 0 || mMaxEleIndex != static_cast<xi32>(maxEleNum - 1))
    what = "id range";
  else if (mArrayOffset != static_cast<xi64>(sHeadSize) ||
           mObjOffset != static_cast<xi64>(sHeadSize + sArrayBytes(maxEleNum)))
    what = "offsets";
  else if (mHoldNum > maxEleNum)
    what = "mHoldNum";
  else if (mMutex.mIsValid != uTrue && mSem.mIsValid != uTrue)
    what = "lock";
  if (what != nullptr) {
    genErrSet("invalid table layout(%s)", what);
    return uFalse;
  }
  return uTrue;
}

template <class T, class N>
typename OamShmUId<T, N>::Ele* OamShmUId<T, N>::mSlot(xui32 index) {
  if (index >= mMaxEleNum) {
    genErrSet("Out of Range uid(%d)", static_cast<int>(index));
    return nullptr;
  }
  char* head = mHead();
  const xi64* offsets = reinterpret_cast<const xi64*>(head + sHeadSize);
  // The array and the elements lie where the layout put them: anything else
  // is damage, and following it would read outside the region.
  const xi64 want = static_cast<xi64>(sHeadSize + sArrayBytes(mMaxEleNum) + index * sEleStride);
  if (mArrayOffset != static_cast<xi64>(sHeadSize) || offsets[index] != want) {
    genErrSet("corrupt slot offset idx(%d) offset(%ld)", static_cast<int>(index),
              static_cast<long>(mArrayOffset != static_cast<xi64>(sHeadSize) ? mArrayOffset : offsets[index]));
    return nullptr;
  }
  return reinterpret_cast<Ele*>(head + want);
}

template <class T, class N>
bool OamShmUId<T, N>::mIndexOf(xi32 uid, xui32* index) {
  const xi64 idx = static_cast<xi64>(uid) - static_cast<xi64>(mMinEleIndex);
  if (idx < 0 || idx >= static_cast<xi64>(mMaxEleNum)) {
    genErrSet("Out of Range uid(%d)", static_cast<int>(static_cast<xui32>(idx)));
    return false;
  }
  *index = static_cast<xui32>(idx);
  return true;
}

template <class T, class N>
Boolean OamShmUId<T, N>::mLock() {
  if (mMutex.mIsValid != uTrue && mSem.mIsValid != uTrue) {
    genErrSet("mSem.mLock(%d) Fail. err(%s)", mSem.mId, "no lock set up");
    return uFalse;
  }
  Boolean ownerDied = uFalse;
  if (!genShmLockPart(&mMutex, &mSem, "", &ownerDied)) return uFalse;
  // The previous holder died inside: its claim or release may be half done.
  if (ownerDied == uTrue) mRecount();
  return uTrue;
}

template <class T, class N>
Boolean OamShmUId<T, N>::mUnlock(Boolean result) {
  if (!genShmUnlockPart(&mMutex, &mSem, "")) return uFalse;
  return result;
}

template <class T, class N>
void OamShmUId<T, N>::mRecount() {
  xui32 hold = 0;
  for (xui32 i = 0; i < mMaxEleNum; ++i) {
    Ele* e = mSlot(i);
    if (e != nullptr && e->mIsUsed == uTrue) ++hold;
  }
  mHoldNum = hold;
  if (mMaxEleNum != 0 && mLastEle >= mMaxEleNum) mLastEle = mMaxEleNum - 1;
}

template <class T, class N>
Boolean OamShmUId<T, N>::mSearch(xui32* index) {
  if (static_cast<xui64>(mHoldNum) + 1 > mMaxEleNum) {
    genErrSet("Max Hold Num Over (%d)/(%d)", static_cast<int>(mHoldNum), static_cast<int>(mMaxEleNum));
    return uFalse;
  }
  const xui32 n = mMaxEleNum;
  xui32 i = static_cast<xui32>((static_cast<xui64>(mLastEle) + 1) % n);
  for (xui32 seen = 0; seen < n; ++seen, i = (i + 1 == n) ? 0 : i + 1) {
    Ele* e = mSlot(i);
    if (e != nullptr && e->mIsUsed != uTrue) {
      mLastEle = i;
      *index = i;
      return uTrue;
    }
  }
  genErrSet("No Ele is available");
  return uFalse;
}

template <class T, class N>
Boolean OamShmUId<T, N>::mPreSet(xi32* uid, T** base, Ele** ele) {
  if (!mLock()) return uFalse;
  if (uid == nullptr || base == nullptr) {
    genErrSet("Invalid NULL Input for GenShmUId::mPreSet()");
    return mUnlock(uFalse);
  }
  xui32 index = 0;
  if (!mSearch(&index)) return mUnlock(uFalse);
  Ele* e = mSlot(index);
  e->mIsUsed = uTrue;
  ++mHoldNum;
  *uid = static_cast<xi32>(static_cast<xi64>(mMinEleIndex) + index);
  *base = &e->mBase;
  if (ele != nullptr) *ele = e;
  return mUnlock(uTrue);
}

template <class T, class N>
T* OamShmUId<T, N>::mSet(xi32* uid, const T* base, xui32* userIdx) {
  if (!mLock()) return nullptr;
  if (uid == nullptr || base == nullptr) {
    genErrSet("Invalid NULL Input for GenShmUId::mSet()");
    mUnlock(uFalse);
    return nullptr;
  }
  xui32 index = 0;
  if (!mSearch(&index)) {
    mUnlock(uFalse);
    return nullptr;
  }
  Ele* e = mSlot(index);
  e->mIsUsed = uTrue;
  memcpy(static_cast<void*>(&e->mBase), static_cast<const void*>(base), sizeof(T));
  ++mHoldNum;
  *uid = static_cast<xi32>(static_cast<xi64>(mMinEleIndex) + index);
  if (userIdx != nullptr) *userIdx = e->mUserIdx;
  return mUnlock(uTrue) ? &e->mBase : nullptr;
}

template <class T, class N>
T* OamShmUId<T, N>::mSet(xi32 uid, const T* base, xui32* userIdx) {
  if (!mLock()) return nullptr;
  xui32 index = 0;
  Ele* e = nullptr;
  if (base == nullptr) {
    genErrSet("Invalid NULL Input for GenShmUId::mSet()");
  } else if (mIndexOf(uid, &index) && (e = mSlot(index)) != nullptr) {
    if (e->mIsUsed == uTrue) {
      genErrSet("mEle[%d] is Already used", uid);
      e = nullptr;
    }
  }
  if (e == nullptr) {
    mUnlock(uFalse);
    return nullptr;
  }
  e->mIsUsed = uTrue;
  memcpy(static_cast<void*>(&e->mBase), static_cast<const void*>(base), sizeof(T));
  ++mHoldNum;
  if (userIdx != nullptr) *userIdx = e->mUserIdx;
  return mUnlock(uTrue) ? &e->mBase : nullptr;
}

template <class T, class N>
Boolean OamShmUId<T, N>::mTake(xui32 index, xi32 uid, const T* base, T** out, Ele** entry, Boolean isForced) {
  Ele* e = mSlot(index);
  if (e == nullptr) return uFalse;
  if (e->mIsUsed == uTrue && isForced != uTrue) {
    genErrSet("Already Used uid(%d)", uid);
    return uFalse;
  }
  if (e->mIsUsed != uTrue) {
    e->mIsUsed = uTrue;
    ++mHoldNum;
  }
  if (base != nullptr) memcpy(static_cast<void*>(&e->mBase), static_cast<const void*>(base), sizeof(T));
  if (out != nullptr) *out = &e->mBase;
  if (entry != nullptr) *entry = e;
  return uTrue;
}

template <class T, class N>
Boolean OamShmUId<T, N>::mTakeId(xi32 uid, const T* in, T** out, Ele** entry, Boolean isForced, const char* fn) {
  if (!mLock()) return uFalse;
  if (in == nullptr && out == nullptr) {
    genErrSet("Invalid NULL Input for GenShmUId::%s()", fn);
    return mUnlock(uFalse);
  }
  xui32 index = 0;
  if (!mIndexOf(uid, &index)) return mUnlock(uFalse);
  return mUnlock(mTake(index, uid, in, out, entry, isForced));
}

template <class T, class N>
Boolean OamShmUId<T, N>::mModify(xi32 uid, const T* base, xui32* userIdx) {
  if (base == nullptr) {
    genErrSet("Invalid NULL Input for GenShmUId::mModify()");
    return uFalse;
  }
  if (!mLock()) return uFalse;
  xui32 index = 0;
  if (!mIndexOf(uid, &index)) return mUnlock(uFalse);
  Ele* e = mSlot(index);
  if (e == nullptr) return mUnlock(uFalse);
  if (e->mIsUsed != uTrue) {
    genErrSet("Not Used");
    return mUnlock(uFalse);
  }
  memcpy(static_cast<void*>(&e->mBase), static_cast<const void*>(base), sizeof(T));
  if (userIdx != nullptr) *userIdx = e->mUserIdx;
  return mUnlock(uTrue);
}

template <class T, class N>
Boolean OamShmUId<T, N>::mReset(xi32 uid) {
  if (!mLock()) return uFalse;
  if (uid < mMinEleIndex || uid > mMaxEleIndex) {
    genErrSet("Out of Range uid(%d)", uid);
    return mUnlock(uFalse);
  }
  xui32 index = 0;
  if (!mIndexOf(uid, &index)) return mUnlock(uFalse);
  Ele* e = mSlot(index);
  if (e == nullptr) return mUnlock(uFalse);
  if (e->mIsUsed != uTrue) {
    genErrSet("Not Used");
    return mUnlock(uFalse);
  }
  e->mIsUsed = uFalse;
  if (mHoldNum > 0) --mHoldNum;
  return mUnlock(uTrue);
}

template <class T, class N>
Boolean OamShmUId<T, N>::mFind(xi32 uid, T** base, xui32* userIdx) {
  if (base == nullptr) {
    genErrSet("Invalid NULL Input for GenShmUId::mFind()");
    return uFalse;
  }
  if (uid < mMinEleIndex || uid > mMaxEleIndex) {
    genErrSet("Out of Range uid(%d)/(%d,%d)", uid, mMinEleIndex, mMaxEleIndex);
    return uFalse;
  }
  xui32 index = 0;
  if (!mIndexOf(uid, &index)) return uFalse;
  Ele* e = mSlot(index);
  if (e == nullptr) return uFalse;
  if (e->mIsUsed != uTrue) {
    genErrSet("ele(%d) is Not Used", uid);
    return uFalse;
  }
  *base = &e->mBase;
  if (userIdx != nullptr) *userIdx = e->mUserIdx;
  return uTrue;
}

template <class T, class N>
Boolean OamShmUId<T, N>::mFindEle(xui32 uid, Ele** ele) {
  if (ele == nullptr) {
    genErrSet("Invalid NULL Input for GenShmUId::mFindEle()");
    return uFalse;
  }
  Ele* e = mSlot(uid);
  if (e == nullptr) return uFalse;
  *ele = e;
  return uTrue;
}

template <class T, class N>
Boolean OamShmUId<T, N>::mIsUsed(xi32 uid) {
  xui32 index = 0;
  if (uid < mMinEleIndex || uid > mMaxEleIndex || !mIndexOf(uid, &index)) {
    genErrSet("Out of Range uid(%d)", uid);
    return uFalse;
  }
  Ele* e = mSlot(index);
  return (e != nullptr && e->mIsUsed == uTrue) ? uTrue : uFalse;
}

template <class T, class N>
Boolean OamShmUId<T, N>::mGetNextEleId(xi32* uid) {
  if (uid == nullptr) {
    genErrSet("Invalid NULL input for GenShmUId::mGetNextEleId()");
    return uFalse;
  }
  xui32 index = 0;
  if (!mSearch(&index)) return uFalse;
  *uid = static_cast<xi32>(static_cast<xi64>(mMinEleIndex) + index);
  return uTrue;
}

template <class T, class N>
Boolean OamShmUId<T, N>::mRewind() {
  mRewindIdx = 0;
  return uTrue;
}

template <class T, class N>
Boolean OamShmUId<T, N>::mRewindKey(xui32 uid) {
  mRewindIdx = uid;
  return uTrue;
}

template <class T, class N>
Boolean OamShmUId<T, N>::mNext(T** base, xi32* uid, Ele** ele) {
  if (base == nullptr || uid == nullptr) return uFalse;
  for (xui32 k = mRewindIdx; k < mMaxEleNum; ++k) {
    Ele* e = mSlot(k);
    if (e == nullptr || e->mIsUsed != uTrue) continue;
    mRewindIdx = k + 1;
    if (ele != nullptr) *ele = e;
    *base = &e->mBase;
    *uid = static_cast<xi32>(static_cast<xi64>(mMinEleIndex) + k);
    return uTrue;
  }
  return uFalse;
}

template <class T, class N>
Boolean OamShmUId<T, N>::mNext(Ele** ele, xui32* uid) {
  if (ele == nullptr) return uFalse;
  // The cursor is shared: a slot index beyond the table has no element.
  Ele* e = mSlot(mRewindIdx);
  if (e == nullptr) return uFalse;
  if (uid != nullptr) *uid = mRewindIdx;
  *ele = e;
  ++mRewindIdx;
  return uTrue;
}

template <class T, class N>
Boolean OamShmUId<T, N>::mClean() {
  xui32 cursor = 0;
  for (xui32 i = 0; i < mMaxEleNum; ++i) {
    Ele* e = mSlot(i);
    if (e == nullptr || e->mIsUsed != uTrue) continue;
    e->mIsUsed = uFalse;
    if (mHoldNum > 0) --mHoldNum;
    cursor = i + 1;
  }
  mRewindIdx = cursor;
  return uTrue;
}

template <class T, class N>
xui32 OamShmUId<T, N>::mPrint(char* buff, xui32 buffLen, xui32 indent) {
  if (buff == nullptr) {
    genErrSet("<%s::mPrint> buff is NULL", N::sTbl);
    return 0;
  }
  GenShmPrintBuf pb(buff, buffLen, indent);
  if (!pb.mHeader("<%s> Size[%lu]\n", N::sTbl, static_cast<unsigned long>(sizeof(*this)))) return 0;
  if (!pb.mMember(38, "mMaxEleNum", "mMaxEleNum = 0x%X(%d)\n", mMaxEleNum, static_cast<int>(mMaxEleNum))) return 0;
  if (!pb.mMember(40, "mMinEleIndex", "mMinEleIndex = 0x%X(%d)\n", static_cast<unsigned>(mMinEleIndex),
                  mMinEleIndex))
    return 0;
  if (!pb.mMember(40, "mMaxEleIndex", "mMaxEleIndex = 0x%X(%d)\n", static_cast<unsigned>(mMaxEleIndex),
                  mMaxEleIndex))
    return 0;
  if (!pb.mMember(36, "mLastEle", "mLastEle = 0x%X(%d)\n", mLastEle, static_cast<int>(mLastEle))) return 0;
  if (!pb.mMember(36, "mHoldNum", "mHoldNum = 0x%X(%d)\n", mHoldNum, static_cast<int>(mHoldNum))) return 0;
  if (!pb.mMember(20, "mIsValid", "mIsValid = %s\n", oamshmuid_detail::bool2Str(mIsValid))) return 0;
  if (!pb.mMember(36, "mUserArg", "mUserArg = 0x%X(%d)\n", mUserArg, static_cast<int>(mUserArg))) return 0;
  if (!pb.mMember(58, "mArrayOffset", "mArrayOffset = 0x%lX(%lu)\n", static_cast<unsigned long>(mArrayOffset),
                  static_cast<unsigned long>(mArrayOffset)))
    return 0;
  if (!pb.mMember(38, "mRewindIdx", "mRewindIdx = 0x%X(%d)\n", mRewindIdx, static_cast<int>(mRewindIdx))) return 0;
  return pb.mLen;
}

#endif  // OAMSHMUID_H
