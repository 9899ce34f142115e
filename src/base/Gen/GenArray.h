// Array family: a growable table of slots numbered from 0, each holding one
// value of the element type and one user pointer.
//
// One definition serves every element type. Slot records are allocated one
// by one and never move, so the address of a value stays valid across
// growth; growth only replaces the table of slot pointers. Instances are
// aliases named by their owners, e.g.
//   using BkSensorTimerArray = GenArray<BkSensorTimer>;
//   using BkSensorTimerArrayEle = GenArrayEle<BkSensorTimer>;
// Failures write one line into errorData.string and return null or uFalse.
#ifndef GENARRAY_H
#define GENARRAY_H

#include <cstdio>
#include <cstring>
#include <new>

#include "GenErr.h"
#include "UType.h"

// Slot record: one per index, owned by the array.
template <class T>
class GenArrayEle {
 public:
  Boolean mIsUsed;
  T mObj;
  void* mPtr;  // owner's user pointer; kept when the slot is freed

  GenArrayEle() : mIsUsed(uFalse), mObj(), mPtr(nullptr) {}
  GenArrayEle(const GenArrayEle&) = delete;
  GenArrayEle& operator=(const GenArrayEle&) = delete;
};

template <class T>
class GenArray {
 public:
  typedef GenArrayEle<T> Ele;

  xui32 mSizeOfGenBase;  // value bytes copied by a set
  xui32 mMaxEleNum;      // current slot count
  xui32 mOrgMaxEleNum;   // slot count given at construction
  xui32 mGrowNum;        // growth step; read as signed 32-bit when growing
  xui32 mMinEmptyId;     // lowest free index, mMaxEleNum when none is free
  xui32 mMaxEleId;       // one past the highest index that may be in use
  xui32 mHoldNum;        // used slots
  Boolean mUseISetOnly;  // freeing never lowers mMaxEleId
  Boolean mIsValid;
  GenUserPtrNewFn mUserPtrNewFn;
  GenUserGrowNotifyFn mGrowNotifyFn;
  void* mUserArg;
  Ele** mArray;

  GenArray(xui32 maxEleNum, xui32 growNum, GenUserPtrNewFn userPtrNewFn = nullptr, void* userArg = nullptr,
           GenUserGrowNotifyFn growNotifyFn = nullptr, Boolean useISetOnly = uFalse)
      : mSizeOfGenBase(sizeof(T)),
        mMaxEleNum(maxEleNum),
        mOrgMaxEleNum(maxEleNum),
        mGrowNum(growNum),
        mMinEmptyId(0),
        mMaxEleId(1),
        mHoldNum(0),
        mUseISetOnly(useISetOnly),
        mIsValid(uFalse),
        mUserPtrNewFn(userPtrNewFn),
        mGrowNotifyFn(growNotifyFn),
        mUserArg(userArg),
        mArray(nullptr) {
    // The scan bound starts at 1, so an array needs at least one slot.
    if (maxEleNum == 0) {
      mMaxEleNum = 0;
      return;
    }
    mArray = new (std::nothrow) Ele*[maxEleNum]();
    if (mArray == nullptr) {
      mMaxEleNum = 0;
      return;
    }
    for (xui32 i = 0; i < maxEleNum; ++i) {
      mArray[i] = new (std::nothrow) Ele();
      if (mArray[i] == nullptr) return;  // destructor frees what exists
      if (mUserPtrNewFn) mUserPtrNewFn(mArray[i], mUserArg);
    }
    mIsValid = uTrue;
  }

  ~GenArray() {
    if (mArray != nullptr) {
      for (xui32 i = 0; i < mMaxEleNum; ++i) delete mArray[i];
      delete[] mArray;
    }
    mArray = nullptr;
  }

  GenArray(const GenArray&) = delete;
  GenArray& operator=(const GenArray&) = delete;

  // Grows by mGrowNum slots; no notification.
  Boolean mGrow() { return mGrow(static_cast<xi32>(mGrowNum)); }

  // Grows by growNum slots; no notification.
  Boolean mGrow(xi32 growNum) {
    if (growNum < 0) {
      genErrSet("<GenArray::mGrow> negative growNum(%d)", growNum);
      return uFalse;
    }
    if (mArray == nullptr) return uFalse;
    xui64 newNum = static_cast<xui64>(mMaxEleNum) + static_cast<xui64>(growNum);
    if (newNum > 0xFFFFFFFFull) return uFalse;
    Ele** tbl = new (std::nothrow) Ele*[newNum]();
    if (tbl == nullptr) return uFalse;
    for (xui64 i = mMaxEleNum; i < newNum; ++i) {
      tbl[i] = new (std::nothrow) Ele();
      if (tbl[i] == nullptr) {
        for (xui64 j = mMaxEleNum; j < i; ++j) delete tbl[j];
        delete[] tbl;
        return uFalse;
      }
    }
    // Callbacks run only once every new slot exists, so a failed growth never
    // leaves the owner holding pointers into discarded slots.
    if (mUserPtrNewFn)
      for (xui64 i = mMaxEleNum; i < newNum; ++i) mUserPtrNewFn(tbl[i], mUserArg);
    for (xui32 i = 0; i < mMaxEleNum; ++i) tbl[i] = mArray[i];
    delete[] mArray;
    mArray = tbl;
    // A full array had mMinEmptyId == old count: that is now the first new
    // slot, so it stays as it is.
    mMaxEleNum = static_cast<xui32>(newNum);
    return uTrue;
  }

  // Copies *base into the lowest free slot.
  T* mSet(T* base, void** ptr, xui32* idx) {
    if (base == nullptr) {
      genErrSet("Invalid NULL base ptr");
      return nullptr;
    }
    T* obj = mTakeLowest(ptr, idx);
    if (obj != nullptr) memcpy(static_cast<void*>(obj), static_cast<const void*>(base), mSizeOfGenBase);
    return obj;
  }

  // Takes the lowest free slot; the caller fills the value.
  T* mPreSet(xui32* idx, void** ptr) { return mTakeLowest(ptr, idx); }

  // Copies *base into slot idx, growing the array to reach it.
  T* mISet(T* base, xui32 idx, void** ptr, Boolean isForced) {
    if (base == nullptr) {
      genErrSet("Invalid NULL base ptr");
      return nullptr;
    }
    T* obj = mTakeIndex(idx, ptr, isForced);
    if (obj != nullptr) memcpy(static_cast<void*>(obj), static_cast<const void*>(base), mSizeOfGenBase);
    return obj;
  }

  // Takes slot idx; the caller fills the value.
  T* mPreISet(xui32 idx, void** ptr, Boolean isForced) { return mTakeIndex(idx, ptr, isForced); }

  Boolean mReset(xui32 idx) {
    if (idx >= mMaxEleNum) {
      genErrSet("Out of range idx(%d)/(%d)", idx, mMaxEleNum);
      return uFalse;
    }
    if (mArray[idx]->mIsUsed != uTrue) {
      genErrSet("mArray[%d] is not used", idx);
      return uFalse;
    }
    mFree(idx);
    return uTrue;
  }

  // Frees the used slot whose value lies at `base`.
  Boolean mReset(T* base) {
    if (base == nullptr) return uFalse;
    for (xui32 i = 0; i < mMaxEleId && i < mMaxEleNum; ++i) {
      if (mArray[i]->mIsUsed == uTrue && &mArray[i]->mObj == base) {
        mFree(i);
        return uTrue;
      }
    }
    genErrSet("cannot find obj for base");
    return uFalse;
  }

  Boolean mFind(xui32 idx, T** base, void** ptr) {
    if (base == nullptr) {
      genErrSet("Invalid NULL Input for GenArray::mFind()");
      return uFalse;
    }
    if (idx >= mMaxEleNum) {
      genErrSet("Too big idx (%d)/(%d)", idx, mMaxEleNum);
      return uFalse;
    }
    if (mArray[idx]->mIsUsed != uTrue) {
      genErrSet("mArray[%d] is not used", idx);
      return uFalse;
    }
    *base = &mArray[idx]->mObj;
    if (ptr != nullptr) *ptr = mArray[idx]->mPtr;
    return uTrue;
  }

  // Frees every slot (user pointers cleared, not released); the size stays.
  void mClean() {
    for (xui32 i = 0; i < mMaxEleId && i < mMaxEleNum; ++i) {
      mArray[i]->mIsUsed = uFalse;
      mArray[i]->mPtr = nullptr;
    }
    mMaxEleId = 1;
    mMinEmptyId = 0;
    mHoldNum = 0;
  }

  // Lists the used slots as "[index,address]" into the error text.
  void mPrint() {
    errorData.string[0] = '\0';
    size_t len = 0;
    for (xui32 i = 0; i < mMaxEleNum; ++i) {
      if (mArray[i]->mIsUsed != uTrue) continue;
      char piece[64];
      int n = snprintf(piece, sizeof(piece), "[%d,%p]", i, static_cast<void*>(&mArray[i]->mObj));
      if (n < 0 || len + static_cast<size_t>(n) > 1020) break;
      memcpy(errorData.string + len, piece, static_cast<size_t>(n) + 1);
      len += static_cast<size_t>(n);
    }
  }

 private:
  // Lowest free index above `from`, or mMaxEleNum.
  xui32 mNextFree(xui32 from) const {
    for (xui32 i = from + 1; i < mMaxEleNum; ++i)
      if (mArray[i]->mIsUsed != uTrue) return i;
    return mMaxEleNum;
  }

  void mFree(xui32 idx) {
    mArray[idx]->mIsUsed = uFalse;
    --mHoldNum;
    if (idx < mMinEmptyId) mMinEmptyId = idx;
    if (mUseISetOnly == uTrue) return;
    for (xui32 i = mMaxEleId; i > 0; --i) {
      if (i - 1 < mMaxEleNum && mArray[i - 1]->mIsUsed == uTrue) {
        mMaxEleId = i;
        return;
      }
    }
  }

  T* mTakeLowest(void** ptr, xui32* idx) {
    if (mArray == nullptr) return nullptr;
    if (mMinEmptyId == mMaxEleNum) {
      if (mGrowNum == 0) {
        genErrSet("mMinEmptyId(%d)==mMaxEleNum(%d) but mGrowNum(%d)", mMinEmptyId, mMaxEleNum, mGrowNum);
        return nullptr;
      }
      xui32 oldNum = mMaxEleNum;
      if (mGrow(static_cast<xi32>(mGrowNum)) != uTrue) {
        genErrSet("mGrow() Fail");
        return nullptr;
      }
      if (mGrowNotifyFn) mGrowNotifyFn(this, static_cast<int>(oldNum));
    }
    xui32 i = mMinEmptyId;
    Ele* e = mArray[i];
    e->mIsUsed = uTrue;
    if (ptr != nullptr) *ptr = e->mPtr;
    if (idx != nullptr) *idx = i;
    mMinEmptyId = mNextFree(i);
    if (mMinEmptyId > mMaxEleId) mMaxEleId = mMinEmptyId;
    ++mHoldNum;
    return &e->mObj;
  }

  T* mTakeIndex(xui32 idx, void** ptr, Boolean isForced) {
    if (mArray == nullptr) return nullptr;
    if (idx >= mMaxEleNum) {
      xui32 n = mMaxEleNum;
      if (mGrowNum != 0) {
        xui32 need = idx - n + 1;
        xui32 k = need > mGrowNum ? need : mGrowNum;
        if (mGrow(static_cast<xi32>(k)) != uTrue) {
          genErrSet("mGrow() Fail");
          return nullptr;
        }
      } else if (isForced != uTrue) {
        genErrSet("Out of Range (%d)/(0,%d,%d)", idx, n, n + mGrowNum);
        return nullptr;
      } else if (mGrow(static_cast<xi32>(idx - n + 1)) != uTrue) {
        genErrSet("mGrow(%d) Fail", idx - n);
        return nullptr;
      }
      if (mGrowNotifyFn) mGrowNotifyFn(this, static_cast<int>(n));
    }
    Ele* e = mArray[idx];
    bool wasUsed = (e->mIsUsed == uTrue);
    if (wasUsed && isForced != uTrue) {
      genErrSet("Already Used idx(%d)", idx);
      return nullptr;
    }
    e->mIsUsed = uTrue;
    if (ptr != nullptr) *ptr = e->mPtr;
    if (idx == mMinEmptyId) mMinEmptyId = mNextFree(idx);
    if (idx + 1 > mMaxEleId) mMaxEleId = idx + 1;
    if (!wasUsed) ++mHoldNum;
    return &e->mObj;
  }
};

// The reference member.
typedef GenArray<GenUInt> GenUIntArray;
typedef GenArrayEle<GenUInt> GenUIntArrayEle;

#endif  // GENARRAY_H
