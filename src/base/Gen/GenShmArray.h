// Fixed-capacity record list that lives entirely inside shared memory.
//
// One process formats a list in place (mInitBase / mInit); every process that
// maps the segment then uses it at whatever address it mapped it, because
// every link inside the list is an offset from the list head. Writers take the
// lock kept in the head (the process-shared mutex, or the semaphore set when
// the mutex is not valid); readers take none.
//
// Region of a list with capacity N and slot stride S (element size rounded up
// to 8): the 168-byte head, then N signed 64-bit slot offsets, then N slots.
// The family is one template; each instance names its list, element and
// record classes through a small names type so that its texts carry them.
#ifndef GENSHMARRAY_H
#define GENSHMARRAY_H

#include <errno.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "GenErr.h"
#include "GenShm.h"
#include "GenUtil.h"
#include "UType.h"

// Element (slot) of a list: the used flag, the record and a user index that
// the family only clears and hands back.
template <typename T, typename Names>
class GenShmArrayEle {
 public:
  // The record type that this element wraps, exposed so that code handed an element can name its
  // record type.
  typedef T ObjType;

  // Only the take paths set this flag, and only mReset and mClean clear it; any nonzero value
  // counts as used (see sIsUsed).
  Boolean mIsUsed;
  T mObj;
  xui32 mUserIdx;

  // Prints the element into buff; characters written, 0 on failure (the
  // reason in errorData).
  xui32 mPrint(char* buff, xi32 buffLen, xi32 indent);
};

template <typename T, typename Names>
class GenShmArray {
 public:
  typedef GenShmArrayEle<T, Names> Ele;
  static constexpr xui64 sHeadSize = 168;
  // Slot stride is the element size rounded up to a multiple of 8. For example, a 20-byte element
  // gives (20 + 7) & ~7 = 24.
  static constexpr xui64 sEleStride = (sizeof(Ele) + 7) & ~static_cast<xui64>(7);

  // ---- head (168 bytes, shared) ----
  GenShmMat mShmMat;
  // Writers lock through this mutex or through mSem, which follows it. Both are bound by a
  // constructor or by mInit, and the genShm helpers choose between them.
  GenMutex mMutex;
  GenSem mSem;
  // Record size stored when the list is formatted. Record copies take the smaller of this value
  // and sizeof(T).
  xui32 mSizeOfGenBase;
  xui32 mMaxEleNum;
  // Hint for the lowest free slot. The value mMaxEleNum means the list is full, and mTakeFree
  // checks for it before anything else.
  xui32 mMinEmptyId;
  // One past the highest used slot, and never below 1. mNext(T**) and mPrint() stop scanning here.
  xui32 mMaxEleId;
  // Number of used slots. It is rebuilt from the flags by mRecount when a lock owner has died.
  xui32 mHoldNum;
  // Set only after a lock has been bound. mInitBase zeroes it, so a list that failed to initialise
  // stays invalid.
  Boolean mIsValid;
  xui32 mPad;
  // Byte offset from the head to the slot-offset table. It is an offset rather than a pointer, so
  // each process adds it to its own mapping address.
  xi64 mArrayOffset;
  // Offset of slot 0, directly after the table. mSlot accepts a table entry only if it equals this
  // value plus index times stride.
  xi64 mObjOffset;
  // Iteration cursor for mNext. It lives in the shared head, so every process that maps the list
  // moves the same cursor.
  xui32 mRewindIdx;
  // Kept in the head as given and shown by mPrint; the list itself never reads it.
  xui32 mUserArg;

  // Binds the process-shared mutex to an already formatted list and marks the list valid if that
  // succeeds.
  GenShmArray();
  // Binds the semaphore set for `key` instead of the mutex.
  explicit GenShmArray(key_t key);

  // Bytes needed for a list of maxEleNum slots. With 4 slots of stride 24, this is 168 + 8*4 +
  // 4*24 = 296.
  static constexpr xui64 mGetRequiredSize(xui32 maxEleNum) {
    return sHeadSize + 8ULL * maxEleNum + static_cast<xui64>(maxEleNum) * sEleStride;
  }

  // Formats the head, table and slots inside `size` bytes starting at this object, and writes the
  // bytes used to usedSize. It binds no lock; mInit does that afterwards.
  Boolean mInitBase(xui64 size, xui32 maxEleNum, xui32 userArg, xui64* usedSize);
  Boolean mInit(xui64 size, xui32 maxEleNum, xui32 userArg, xui64* usedSize);
  Boolean mInit(key_t* key, xui64 size, xui32 maxEleNum, xui32 userArg, xui64* usedSize);

  T* mSet(T* base, xui32* userIdx, xui32* idx);
  // Stores `base` into slot `index`. A used slot is overwritten only when isForced is uTrue.
  T* mISet(T* base, xui32 index, xui32* userIdx, Boolean isForced);
  // Like mSet but copies nothing. The caller fills the returned record and receives the slot index
  // in `idx`.
  T* mPreSet(xui32* idx, xui32* userIdx);
  T* mPreISet(xui32 index, xui32* userIdx, Boolean isForced);
  Boolean mReset(xui32 index);
  Boolean mFind(xui32 index, T** base, xui32* userIdx);
  Boolean mNext(Ele** ele, xui32* idx);
  Boolean mNext(T** base, xui32* idx, xui32* userIdx);
  // Restarts iteration from slot 0 for every process that shares this list.
  void mRewind() { mRewindIdx = 0; }
  void mRewind(xui32 index) {
    // An index at or past capacity is ignored, and the cursor keeps its old value.
    if (index < mMaxEleNum) mRewindIdx = index;
  }
  void mClean();
  void mPrint();
  xui32 mPrint(char* buff, xi32 buffLen, xi32 indent);

  // The list's own lock, for callers that read, change and store one record
  // as a whole; the texts are those of the writing operations.
  Boolean mLock();
  Boolean mUnlock();

  // Address of slot `index` through the offset table; NULL when the index is
  // outside the list or its table entry does not point at that slot (a
  // corrupt head or table), with the reason in errorData.
  Ele* mSlot(xui32 index);

 private:
  // Any nonzero flag counts as used, not only uTrue.
  static bool sIsUsed(const Ele* e) { return e->mIsUsed != uFalse; }
  void mRecount();
  void mMoveMinEmpty(xui32 taken);
  Ele* mTakeFree(xui32* taken);
  T* mTake(xui32 index, T* base, xui32* userIdx, Boolean isForced);
};

// ---------------------------------------------------------------------------
// Implementation.

namespace genshmarray_detail {
inline const char* bool2Str(Boolean b) { return b == uTrue ? "uTrue" : "uFalse"; }

// Appends one formatted line after `indent` blanks when its longest form
// (`room`, terminator included) fits before buffLen; otherwise leaves the
// exceed text (only when the error text is still empty) and returns false.
template <typename... A>
bool putLine(char* buff, xi32 buffLen, xui32* len, xi32 indent, xui32 room, const char* field,
             const char* fmt, A... args) {
  // The line fits only if current length + 5 blanks per indent level + room is below buffLen. For
  // example, len 100, indent 2 and room 18 need 128, so buffLen 128 fails and buffLen 129 passes.
  xui64 need = static_cast<xui64>(*len) + static_cast<xui64>(indent) * 5 + room;
  if (buffLen <= 0 || need >= static_cast<xui64>(buffLen)) {
    // The first overflow's text is kept, so the message names the earliest field that did not fit.
    if (errorData.string[0] == '\0') genErrSet("<mPrint> Exceed buffLen(%d) at %s", buffLen, field);
    return false;
  }
  for (xi32 i = 0; i < indent; ++i) {
    memcpy(buff + *len, "     ", 5);
    *len += 5;
  }
  // snprintf is bounded by the remaining space. A negative result adds nothing to the length.
  int n = snprintf(buff + *len, static_cast<size_t>(buffLen) - *len, fmt, args...);
  if (n < 0) n = 0;
  *len += static_cast<xui32>(n);
  return true;
}
}  // namespace genshmarray_detail

template <typename T, typename N>
xui32 GenShmArrayEle<T, N>::mPrint(char* buff, xi32 buffLen, xi32 indent) {
  using genshmarray_detail::putLine;
  if (buff == nullptr) {
    genErrSet("<%s::mPrint> buff is NULL", N::sEle);
    return 0;
  }
  if (indent < 0) indent = 0;
  xui32 len = 0;
  char head[96];
  snprintf(head, sizeof(head), "<%s> Size[%lu]\n", N::sEle, static_cast<unsigned long>(sizeof(*this)));
  // Room is the header's own length plus its terminator, because the header is copied through
  // "%s".
  if (!putLine(buff, buffLen, &len, indent, static_cast<xui32>(strlen(head) + 1), "Size", "%s", head))
    return 0;
  // Room 18 covers "mIsUsed = uFalse\n" (17 characters) plus the terminator.
  if (!putLine(buff, buffLen, &len, indent + 1, 18, "mIsUsed", "mIsUsed = %s\n",
               genshmarray_detail::bool2Str(mIsUsed)))
    return 0;
  char objHead[96];
  snprintf(objHead, sizeof(objHead), "(%s)mObj Hex Dump Size = %4d\n", N::sObj, static_cast<int>(sizeof(T)));
  // Records of 2048 bytes or more get a size note instead of a hex dump.
  if (sizeof(T) >= 2048) {
    char big[64];
    snprintf(big, sizeof(big), " Size(%d) is too big(>= 2048)\n", static_cast<int>(sizeof(T)));
    if (!putLine(buff, buffLen, &len, indent + 1, static_cast<xui32>(strlen(objHead) + strlen(big) + 1), "mObj",
                 "%s%s", objHead, big))
      return 0;
  } else {
    const char* dump = genUtilGetHexDump(&mObj, static_cast<xui32>(sizeof(T)), uFalse);
    // The extra 2 bytes hold the newline after the dump and the terminator.
    if (!putLine(buff, buffLen, &len, indent + 1, static_cast<xui32>(strlen(objHead) + strlen(dump) + 2), "mObj",
                 "%s%s\n", objHead, dump))
      return 0;
  }
  // Room 36 covers the longest "mUserIdx = 0x%X(%d)\n": 8 hex digits and 11 decimal characters.
  if (!putLine(buff, buffLen, &len, indent + 1, 36, "mUserIdx", "mUserIdx = 0x%X(%d)\n", mUserIdx,
               static_cast<int>(mUserIdx)))
    return 0;
  // The return value is the number of characters written. Any line that did not fit has already
  // returned 0.
  return len;
}

template <typename T, typename N>
GenShmArray<T, N>::GenShmArray() {
  // mSem is zeroed first, so any part the binding does not set stays zero.
  memset(static_cast<void*>(&mSem), 0, sizeof(mSem));
  if (genShmBindMutex(&mMutex, &mSem, "<GenShmArray::mInit> mMutex.mInit() Fail", uFalse)) mIsValid = uTrue;
}

template <typename T, typename N>
GenShmArray<T, N>::GenShmArray(key_t key) {
  memset(static_cast<void*>(&mSem), 0, sizeof(mSem));
  if (genShmBindSem(&mMutex, &mSem, key)) mIsValid = uTrue;
}

template <typename T, typename N>
Boolean GenShmArray<T, N>::mInitBase(xui64 size, xui32 maxEleNum, xui32 userArg, xui64* usedSize) {
  // Zeroing the area also clears mIsValid.
  memset(static_cast<void*>(this), 0, static_cast<size_t>(size));
  // The size check runs after the memset, so even a failing call leaves the first `size` bytes
  // zeroed.
  xui64 required = mGetRequiredSize(maxEleNum);
  if (size < required) {
    genErrSet("too small assigned shm (%lu)/(%lu)", static_cast<unsigned long>(required),
              static_cast<unsigned long>(size));
    return uFalse;
  }
  char* head = reinterpret_cast<char*>(this);
  // The area is prepared for `required` bytes only, even if `size` is larger.
  if (GenShmMat::mInit(head, required) != uTrue) {
    genErrSet("<GenShmArray::mInit> pMat->mInit(%lu) fail\n", static_cast<unsigned long>(required));
    return uFalse;
  }
  // usedSize is written before the area is carved. A later failure still leaves the required size
  // there.
  if (usedSize != nullptr) *usedSize = required;
  // The head's bytes are taken first, so the table and then the slots are taken after it.
  if (GenShmMat::mNextPtr(head, sHeadSize) == nullptr) return uFalse;
  mSizeOfGenBase = static_cast<xui32>(sizeof(T));
  mMaxEleNum = maxEleNum;
  mMinEmptyId = 0;
  mMaxEleId = 1;
  mHoldNum = 0;
  mRewindIdx = 0;
  mUserArg = userArg;
  xui64 tableBytes = 8ULL * maxEleNum;
  char* table = nullptr;
  if (maxEleNum > 0) {
    table = GenShmMat::mNextPtr(head, tableBytes);
    if (table == nullptr) {
      genErrSet("<<GenShmArray::mInit> pMat->mNextPtr(%lu) Fail", static_cast<unsigned long>(tableBytes));
      return uFalse;
    }
  } else {
    // With no slots, nothing is reserved, and the table offset points just past the head.
    table = head + sHeadSize;
  }
  mArrayOffset = table - head;
  // Slots start right after the table of 8 bytes per slot; mSlot relies on this to validate table
  // entries.
  mObjOffset = mArrayOffset + static_cast<xi64>(tableBytes);
  xi64* offsets = reinterpret_cast<xi64*>(table);
  memset(offsets, 0, tableBytes);
  for (xui32 i = 0; i < maxEleNum; ++i) {
    char* slot = GenShmMat::mNextPtr(head, sizeof(Ele));
    if (slot == nullptr) {
      genErrSet("<GenShmArray::mInit> pMat->mNextPtr(%lu)  Fail", static_cast<unsigned long>(sizeof(Ele)));
      return uFalse;
    }
    // Each entry stores the slot's distance from the head, not its address. This keeps the table
    // valid at any mapping address.
    offsets[i] = slot - head;
    // The whole stride is cleared, padding included, so every slot starts unused with a zero user
    // index.
    memset(slot, 0, sEleStride);
  }
  return uTrue;
}

template <typename T, typename N>
Boolean GenShmArray<T, N>::mInit(xui64 size, xui32 maxEleNum, xui32 userArg, xui64* usedSize) {
  if (mInitBase(size, maxEleNum, userArg, usedSize) != uTrue) return uFalse;
  // This path uses the process-shared mutex. mIsValid is set only after binding succeeds.
  if (!genShmBindMutex(&mMutex, &mSem, "<GenShmArray::mInit> mMutex.mInit() Fail", uFalse)) return uFalse;
  mIsValid = uTrue;
  return uTrue;
}

template <typename T, typename N>
Boolean GenShmArray<T, N>::mInit(key_t* key, xui64 size, xui32 maxEleNum, xui32 userArg, xui64* usedSize) {
  if (key == nullptr) {
    genErrSet("Invalid NULL base ptr");
    return uFalse;
  }
  if (mInitBase(size, maxEleNum, userArg, usedSize) != uTrue) return uFalse;
  // This path binds the semaphore set named by *key instead.
  if (!genShmBindSem(&mMutex, &mSem, *key)) return uFalse;
  mIsValid = uTrue;
  return uTrue;
}

template <typename T, typename N>
typename GenShmArray<T, N>::Ele* GenShmArray<T, N>::mSlot(xui32 index) {
  // Bounds are checked against the head's capacity before the table is read. This keeps a bad
  // index from reading past the table.
  if (index >= mMaxEleNum) {
    genErrSet("out of boundary (%d)/(%d)", static_cast<int>(index), static_cast<int>(mMaxEleNum));
    return nullptr;
  }
  char* head = reinterpret_cast<char*>(this);
  const xi64* offsets = reinterpret_cast<const xi64*>(head + mArrayOffset);
  xi64 off = offsets[index];
  // The stored offset must match the slot's fixed position. For example, with mObjOffset 200 and
  // stride 24, slot 3 must hold 272.
  if (off != mObjOffset + static_cast<xi64>(index) * static_cast<xi64>(sEleStride)) {
    genErrSet("corrupt slot offset idx(%d) offset(%ld)", static_cast<int>(index), static_cast<long>(off));
    return nullptr;
  }
  return reinterpret_cast<Ele*>(head + off);
}

template <typename T, typename N>
Boolean GenShmArray<T, N>::mLock() {
  Boolean ownerDied = uFalse;
  // The empty text passed to the helper is the text used for lock failures on the writing paths.
  if (!genShmLockPart(&mMutex, &mSem, "", &ownerDied)) return uFalse;
  // A writer died holding the lock: its counter update may be half done.
  if (ownerDied == uTrue) mRecount();
  return uTrue;
}

template <typename T, typename N>
Boolean GenShmArray<T, N>::mUnlock() {
  return genShmUnlockPart(&mMutex, &mSem, "");
}

// Counters rebuilt from the used flags of the slots.
template <typename T, typename N>
void GenShmArray<T, N>::mRecount() {
  xui32 hold = 0;
  xui32 minEmpty = mMaxEleNum;
  // With no used slots, the bound stays 1 and the free mark becomes 0.
  xui32 maxId = 1;
  // For example, 4 slots with 0 and 2 used give a hold count of 2, a free mark of 1 and a bound of
  // 3. Slots that fail mSlot are counted as neither used nor free.
  for (xui32 i = 0; i < mMaxEleNum; ++i) {
    Ele* e = mSlot(i);
    if (e != nullptr && sIsUsed(e)) {
      hold++;
      if (i + 1 > maxId) maxId = i + 1;
    } else if (e != nullptr && minEmpty == mMaxEleNum) {
      minEmpty = i;
    }
  }
  mHoldNum = hold;
  mMinEmptyId = minEmpty;
  mMaxEleId = maxId;
}

template <typename T, typename N>
void GenShmArray<T, N>::mMoveMinEmpty(xui32 taken) {
  // The search starts after the slot just taken. For example, with 4 slots, taking 1 while 2 is
  // used and 3 is free moves the mark to 3.
  xui32 i = taken + 1;
  for (; i < mMaxEleNum; ++i) {
    Ele* e = mSlot(i);
    if (e != nullptr && !sIsUsed(e)) break;
  }
  // Finding no free slot after `taken` sets the mark to mMaxEleNum, which is the full mark.
  mMinEmptyId = i < mMaxEleNum ? i : mMaxEleNum;
}

// Marks the lowest free slot used and advances the free mark and the bounds;
// a free mark that points at a used slot is stale and the slots are looked
// through again from 0. NULL with the full text when no slot is free.
template <typename T, typename N>
typename GenShmArray<T, N>::Ele* GenShmArray<T, N>::mTakeFree(xui32* taken) {
  if (mMinEmptyId == mMaxEleNum) {
    genErrSet("Array is Full. mMinEmptyId(%d)==mMaxEleNum(%d)", static_cast<int>(mMinEmptyId),
              static_cast<int>(mMaxEleNum));
    return nullptr;
  }
  // A mark that is out of range or points at a used slot falls through to a full scan from slot 0.
  Ele* e = mMinEmptyId < mMaxEleNum ? mSlot(mMinEmptyId) : nullptr;
  if (e == nullptr || sIsUsed(e)) {
    e = nullptr;
    xui32 i = 0;
    for (; i < mMaxEleNum; ++i) {
      Ele* c = mSlot(i);
      if (c != nullptr && !sIsUsed(c)) {
        e = c;
        break;
      }
    }
    if (e == nullptr) {
      // The scan proved every slot used, so the full mark is stored for later calls.
      mMinEmptyId = mMaxEleNum;
      genErrSet("Array is Full. mMinEmptyId(%d)==mMaxEleNum(%d)", static_cast<int>(mMinEmptyId),
                static_cast<int>(mMaxEleNum));
      return nullptr;
    }
    mMinEmptyId = i;
  }
  *taken = mMinEmptyId;
  // The slot is marked used before the mark moves, so mMoveMinEmpty skips it.
  e->mIsUsed = uTrue;
  mMoveMinEmpty(*taken);
  if (mMinEmptyId > mMaxEleId) mMaxEleId = mMinEmptyId;
  // The bound always ends at least one past the slot just taken.
  if (*taken + 1 > mMaxEleId) mMaxEleId = *taken + 1;
  mHoldNum++;
  return e;
}

template <typename T, typename N>
T* GenShmArray<T, N>::mSet(T* base, xui32* userIdx, xui32* idx) {
  // The lock is taken before `base` is checked, so each exit after this point must unlock.
  if (mLock() != uTrue) return nullptr;
  if (base == nullptr) {
    genErrSet("Invalid NULL base ptr");
    mUnlock();
    return nullptr;
  }
  xui32 taken = 0;
  Ele* e = mTakeFree(&taken);
  if (e == nullptr) {
    mUnlock();
    return nullptr;
  }
  memcpy(static_cast<void*>(&e->mObj), base, mSizeOfGenBase < sizeof(T) ? mSizeOfGenBase : sizeof(T));
  // The element's user index is handed back unchanged; the family never sets it except by
  // clearing.
  if (userIdx != nullptr) *userIdx = e->mUserIdx;
  if (idx != nullptr) *idx = taken;
  // The pointer into the shared slot is returned only after the lock has been released.
  if (mUnlock() != uTrue) return nullptr;
  return &e->mObj;
}

// The caller must already hold the lock; every path through here releases it.
template <typename T, typename N>
T* GenShmArray<T, N>::mTake(xui32 index, T* base, xui32* userIdx, Boolean isForced) {
  if (index >= mMaxEleNum) {
    genErrSet("Out of Range (%d)/(0,%d)", static_cast<int>(index), static_cast<int>(mMaxEleNum));
    mUnlock();
    return nullptr;
  }
  Ele* e = mSlot(index);
  if (e == nullptr) {
    mUnlock();
    return nullptr;
  }
  if (sIsUsed(e)) {
    if (isForced != uTrue) {
      genErrSet("Already Used idx(%d)", static_cast<int>(index));
      mUnlock();
      return nullptr;
    }
    // When a used slot is forced, the count drops here and rises again below, so overwriting
    // leaves mHoldNum unchanged.
    if (mHoldNum > 0) mHoldNum--;
  }
  e->mIsUsed = uTrue;
  // A null base, as used by mPreISet, keeps the slot's previous record bytes.
  if (base != nullptr)
    memcpy(static_cast<void*>(&e->mObj), base, mSizeOfGenBase < sizeof(T) ? mSizeOfGenBase : sizeof(T));
  if (userIdx != nullptr) *userIdx = e->mUserIdx;
  // The free mark moves only when this slot was the mark. A lower free slot keeps its place as the
  // mark.
  if (index == mMinEmptyId) mMoveMinEmpty(index);
  if (index + 1 > mMaxEleId) mMaxEleId = index + 1;
  mHoldNum++;
  if (mUnlock() != uTrue) return nullptr;
  return &e->mObj;
}

template <typename T, typename N>
T* GenShmArray<T, N>::mISet(T* base, xui32 index, xui32* userIdx, Boolean isForced) {
  // The null-base check comes after locking, so it must unlock itself. After that, mTake unlocks.
  if (mLock() != uTrue) return nullptr;
  if (base == nullptr) {
    genErrSet("Invalid NULL base ptr");
    mUnlock();
    return nullptr;
  }
  return mTake(index, base, userIdx, isForced);
}

template <typename T, typename N>
T* GenShmArray<T, N>::mPreISet(xui32 index, xui32* userIdx, Boolean isForced) {
  if (mLock() != uTrue) return nullptr;
  // No record is copied, so the caller fills the returned record after the lock is released.
  return mTake(index, nullptr, userIdx, isForced);
}

template <typename T, typename N>
T* GenShmArray<T, N>::mPreSet(xui32* idx, xui32* userIdx) {
  if (mLock() != uTrue) return nullptr;
  // The slot index is required here, since it is the only way to find the slot again.
  if (idx == nullptr) {
    genErrSet("Invalid NULL base ptr");
    mUnlock();
    return nullptr;
  }
  xui32 taken = 0;
  Ele* e = mTakeFree(&taken);
  if (e == nullptr) {
    mUnlock();
    return nullptr;
  }
  *idx = taken;
  if (userIdx != nullptr) *userIdx = e->mUserIdx;
  if (mUnlock() != uTrue) return nullptr;
  return &e->mObj;
}

template <typename T, typename N>
Boolean GenShmArray<T, N>::mReset(xui32 index) {
  if (mLock() != uTrue) return uFalse;
  if (index >= mMaxEleNum) {
    genErrSet("Out of range idx(%d)/(%d)", static_cast<int>(index), static_cast<int>(mMaxEleNum));
    mUnlock();
    return uFalse;
  }
  Ele* e = mSlot(index);
  if (e == nullptr) {
    mUnlock();
    return uFalse;
  }
  if (!sIsUsed(e)) {
    genErrSet("mArray[%d] is not used", static_cast<int>(index));
    mUnlock();
    return uFalse;
  }
  if (mHoldNum > 0) mHoldNum--;
  // A freed slot below the mark becomes the new lowest free slot.
  if (index < mMinEmptyId) mMinEmptyId = index;
  e->mIsUsed = uFalse;
  // The bound shrinks to one past the highest slot still used. For example, with slots 0 and 3
  // used and bound 4, resetting 3 scans 3, 2 and 1, then finds 0 and sets the bound to 1. With no
  // used slot left, the bound keeps its value.
  xui32 top = mMaxEleId < mMaxEleNum ? mMaxEleId : mMaxEleNum;
  for (xui32 i = top; i > 0; --i) {
    Ele* c = mSlot(i - 1);
    if (c != nullptr && sIsUsed(c)) {
      mMaxEleId = i;
      break;
    }
  }
  // The unlock result becomes the result of the whole reset.
  return mUnlock();
}

template <typename T, typename N>
Boolean GenShmArray<T, N>::mFind(xui32 index, T** base, xui32* userIdx) {
  // This is a reader: it takes no lock, so the record may change while the caller holds the
  // pointer.
  if (base == nullptr) {
    genErrSet("Invalid NULL Input for GenShmArray::mFind()");
    return uFalse;
  }
  // An out-of-range or corrupt index is rejected by mSlot with its own text.
  Ele* e = mSlot(index);
  if (e == nullptr) return uFalse;
  if (!sIsUsed(e)) {
    genErrSet("mArray[%d] is not used", static_cast<int>(index));
    return uFalse;
  }
  *base = &e->mObj;
  if (userIdx != nullptr) *userIdx = e->mUserIdx;
  return uTrue;
}

template <typename T, typename N>
Boolean GenShmArray<T, N>::mNext(Ele** ele, xui32* idx) {
  // Every slot is returned, used or not, so the caller checks mIsUsed itself.
  if (ele == nullptr || mRewindIdx >= mMaxEleNum) return uFalse;
  Ele* e = mSlot(mRewindIdx);
  if (e == nullptr) return uFalse;
  *ele = e;
  if (idx != nullptr) *idx = mRewindIdx;
  mRewindIdx++;
  return uTrue;
}

template <typename T, typename N>
Boolean GenShmArray<T, N>::mNext(T** base, xui32* idx, xui32* userIdx) {
  if (base == nullptr || mRewindIdx >= mMaxEleNum) return uFalse;
  for (xui32 i = mRewindIdx;; ++i) {
    if (i >= mMaxEleNum) {
      mRewindIdx = mMaxEleNum;
      return uFalse;
    }
    // Scanning stops at the used bound rather than at capacity. For example, with bound 3,
    // reaching slot 3 sets the cursor to 4 and reports the end.
    if (i >= mMaxEleId) {
      mRewindIdx = i + 1;
      return uFalse;
    }
    Ele* e = mSlot(i);
    if (e != nullptr && sIsUsed(e)) {
      // The cursor moves past the returned slot, so the next call resumes after it.
      mRewindIdx = i + 1;
      *base = &e->mObj;
      if (idx != nullptr) *idx = i;
      if (userIdx != nullptr) *userIdx = e->mUserIdx;
      return uTrue;
    }
  }
}

template <typename T, typename N>
void GenShmArray<T, N>::mClean() {
  if (mLock() != uTrue) return;
  // Each slot's element bytes are cleared, which also zeroes every user index and record.
  for (xui32 i = 0; i < mMaxEleNum; ++i) {
    Ele* e = mSlot(i);
    if (e != nullptr) memset(static_cast<void*>(e), 0, sizeof(Ele));
  }
  // The counters return to their freshly formatted values.
  mMaxEleId = 1;
  mMinEmptyId = 0;
  mHoldNum = 0;
  mUnlock();
}

template <typename T, typename N>
void GenShmArray<T, N>::mPrint() {
  // This overwrites the shared error text with a list of "[index,address]" pairs for the used
  // slots below the bound.
  errorData.string[0] = '\0';
  size_t len = 0;
  xui32 top = mMaxEleId < mMaxEleNum ? mMaxEleId : mMaxEleNum;
  for (xui32 i = 0; i < top; ++i) {
    Ele* e = mSlot(i);
    if (e == nullptr || !sIsUsed(e)) continue;
    char piece[64];
    int n = snprintf(piece, sizeof(piece), "[%d,%p]", static_cast<int>(i), static_cast<void*>(&e->mObj));
    // Pairs stop before the text would pass 1020 characters, and a pair that does not fit whole is
    // dropped.
    if (n < 0 || len + static_cast<size_t>(n) > 1020) break;
    // The copy includes the terminator, so the text ends correctly after each pair.
    memcpy(errorData.string + len, piece, static_cast<size_t>(n) + 1);
    len += static_cast<size_t>(n);
  }
}

template <typename T, typename N>
xui32 GenShmArray<T, N>::mPrint(char* buff, xi32 buffLen, xi32 indent) {
  using genshmarray_detail::putLine;
  if (buff == nullptr) {
    genErrSet("<%s::mPrint> buff is NULL", N::sList);
    return 0;
  }
  if (indent < 0) indent = 0;
  xui32 len = 0;
  char head[96];
  snprintf(head, sizeof(head), "<%s> Size[%lu]\n", N::sList, static_cast<unsigned long>(sHeadSize));
  // The header reports the 168-byte head size, not the size of the whole region.
  if (!putLine(buff, buffLen, &len, indent, static_cast<xui32>(strlen(head) + 1), "Size", "%s", head)) return 0;
  struct U32Line {
    const char* name;
    xui32 val;
  } lines[] = {{"mSizeOfGenBase", mSizeOfGenBase}, {"mMaxEleNum", mMaxEleNum}, {"mMinEmptyId", mMinEmptyId},
               {"mMaxEleId", mMaxEleId},           {"mHoldNum", mHoldNum}};
  // Longest form of "<name> = 0x%X(%d)\n": 8 hex digits, 11 decimal
  // characters, the parentheses, the newline and the terminator.
  for (const U32Line& l : lines) {
    if (!putLine(buff, buffLen, &len, indent + 1, static_cast<xui32>(strlen(l.name) + 5 + 8 + 13 + 2), l.name,
                 "%s = 0x%X(%d)\n", l.name, l.val, static_cast<int>(l.val)))
      return 0;
  }
  if (!putLine(buff, buffLen, &len, indent + 1, 19, "mIsValid", "mIsValid = %s\n",
               genshmarray_detail::bool2Str(mIsValid)))
    return 0;
  // Room covers the name and " = ", up to 16 hex digits, up to 22 more characters for the decimal
  // part and parentheses, and then the newline and terminator.
  if (!putLine(buff, buffLen, &len, indent + 1, 15 + 3 + 16 + 22 + 2, "mArrayOffset", "mArrayOffset = 0x%lX(%lu)\n",
               static_cast<unsigned long>(mArrayOffset), static_cast<unsigned long>(mArrayOffset)))
    return 0;
  struct U32Line tail[] = {{"mRewindIdx", mRewindIdx}, {"mUserArg", mUserArg}};
  for (const U32Line& l : tail) {
    if (!putLine(buff, buffLen, &len, indent + 1, static_cast<xui32>(strlen(l.name) + 5 + 8 + 13 + 2), l.name,
                 "%s = 0x%X(%d)\n", l.name, l.val, static_cast<int>(l.val)))
      return 0;
  }
  // The result is the total characters written, or 0 as soon as one line does not fit.
  return len;
}

// The head's layout does not depend on the record type; one instance fixes it.
namespace genshmarray_detail {
// These names exist only so the layout checks below can instantiate the template.
struct LayoutNames {
  static constexpr const char* sList = "GenShmArray";
  static constexpr const char* sEle = "GenShmArrayEle";
  static constexpr const char* sObj = "xui32";
};
typedef GenShmArray<xui32, LayoutNames> LayoutCheck;
// offsetof on a class is only well defined for standard-layout types, so this assertion guards the
// checks that follow.
static_assert(std::is_standard_layout<LayoutCheck>::value, "the head is laid out in declaration order");
// Every offset is fixed, because processes that share a segment must agree on where each head
// field lies.
static_assert(offsetof(LayoutCheck, mMutex) == 56, "GenShmArray head layout");
static_assert(offsetof(LayoutCheck, mSem) == 104, "GenShmArray head layout");
static_assert(offsetof(LayoutCheck, mSizeOfGenBase) == 116, "GenShmArray head layout");
static_assert(offsetof(LayoutCheck, mMaxEleNum) == 120, "GenShmArray head layout");
static_assert(offsetof(LayoutCheck, mMinEmptyId) == 124, "GenShmArray head layout");
static_assert(offsetof(LayoutCheck, mMaxEleId) == 128, "GenShmArray head layout");
static_assert(offsetof(LayoutCheck, mHoldNum) == 132, "GenShmArray head layout");
static_assert(offsetof(LayoutCheck, mIsValid) == 136, "GenShmArray head layout");
static_assert(offsetof(LayoutCheck, mArrayOffset) == 144, "GenShmArray head layout");
static_assert(offsetof(LayoutCheck, mObjOffset) == 152, "GenShmArray head layout");
static_assert(offsetof(LayoutCheck, mRewindIdx) == 160, "GenShmArray head layout");
static_assert(offsetof(LayoutCheck, mUserArg) == 164, "GenShmArray head layout");
// Together with sHeadSize, this fixes where the offset table begins.
static_assert(sizeof(LayoutCheck) == GenShmArray<xui32, LayoutNames>::sHeadSize, "GenShmArray head is 168 bytes");
}  // namespace genshmarray_detail

// Names one instance: the list `Inst` and its element `Inst##Ele` over the
// record type `Rec`, whose texts carry those names, e.g.
//   GEN_SHM_ARRAY_DECLARE(IpcHostInfoShmArray, IpcHostInfo);
#define GEN_SHM_ARRAY_DECLARE(Inst, Rec)                       \
  struct Inst##_Names {                                        \
    static constexpr const char* sList = #Inst;                \
    static constexpr const char* sEle = #Inst "Ele";           \
    static constexpr const char* sObj = #Rec;                  \
  };                                                           \
  typedef GenShmArray<Rec, Inst##_Names> Inst;                 \
  typedef GenShmArrayEle<Rec, Inst##_Names> Inst##Ele

#endif  // GENSHMARRAY_H
