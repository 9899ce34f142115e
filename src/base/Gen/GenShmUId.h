// Shared-memory id table family: fixed-size element records in rows of a
// System V segment, one block of rows (a region) per virtual cluster, each
// row named by a small integer, the uid (row index + the table's first uid).
//
// An instance is three classes: the front (the table), the virtual-cluster
// part ("<name>_2_") and the row ("<name>_2_Ele"). Owners declare one in a
// single line, e.g.
//   GEN_SHM_UID_DECLARE(SipDlgShmUId, SipDlgCTX);
// which names the front SipDlgShmUId, the part SipDlgShmUId_2_ and the row
// SipDlgShmUId_2_Ele; their texts carry the instance name.
//
// Layout (offsets from the table start; every piece rounded to 8 bytes):
//   0    GenTableInfo (264 bytes)
//   264  region of the first cluster, then the next, back to back
// Region: GenShmUId2Head (168 bytes; its first 56 are the region's
// GenShmMat), the row-offset array (8 bytes per row: the row's offset from
// the region start), then the rows in index order. A row is
// {mIsUsed, mBase (the element, at its natural alignment), mUserIdx}, sized
// by the compiler; for an 8-aligned element of a multiple of 8 bytes it is the
// element + 16, with mBase at 8.
//
// The process that creates the segment formats the table (mInit); every other
// process waits for mChkInitCompleted and attaches with the all-clusters
// mChgNtfyUser. Changes are made under the region's lock (the robust
// process-shared mutex of its head, or the semaphore set of the table) and
// reported after the unlock, one GenShmChgInfo per change, to the
// notification function. Lookups and iterations take no lock; once a region
// is formatted or its format checked, its rows are reached by their evenly
// spaced place, not through the row-offset array. Nothing here
// logs or allocates after start-up: failures leave their reason in
// errorData.string.
#ifndef GENSHMUID_H
#define GENSHMUID_H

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
#include "GenShm.h"
#include "GenShmFront.h"
#include "GenUtil.h"
#include "UType.h"

// Row: lives in shared memory, never constructed there (formatting zeroes it).
template <class E, class N>
struct GenShmUIdEle {
  Boolean mIsUsed;
  E mBase;
  xui32 mUserIdx;

  // Row operations: no lock, no counters, no notification.
  Boolean mSet(const E* base) {
    if (base == nullptr) {
      genErrSet("Invalid NULL Input for name2(GenShmUId,Ele)::mSet()");
      return uFalse;
    }
    if (mIsUsed == uTrue) {
      genErrSet("Already Used");
      return uFalse;
    }
    mIsUsed = uTrue;
    sCopy(&mBase, base);
    return uTrue;
  }

  Boolean mModify(const E* base) {
    if (base == nullptr) {
      genErrSet("Invalid NULL Input for name2(GenShmUId,Ele)::mModify()");
      return uFalse;
    }
    if (mIsUsed != uTrue) {
      genErrSet("Not Used");
      return uFalse;
    }
    sCopy(&mBase, base);
    return uTrue;
  }

  Boolean mReset() {
    if (mIsUsed != uTrue) {
      genErrSet("Not Used");
      return uFalse;
    }
    mIsUsed = uFalse;
    return uTrue;
  }

  xui32 mPrint(char* buff, xui32 buffLen, xui32 indent) const {
    if (buff == nullptr) {
      genErrSet("<name2(%s,_2_)Ele::mPrint> buff is NULL", N::sInst);
      return 0;
    }
    GenShmPrintBuf pb(buff, buffLen, indent);
    if (!pb.mHeader("<name2(%s,_2_)Ele> Size[%d]\n", N::sInst, static_cast<int>(sizeof(GenShmUIdEle)))) return 0;
    if (!pb.mMember(19, "mIsUsed", "mIsUsed = %s\n", mIsUsed == uTrue ? "uTrue" : "uFalse")) return 0;
    const xui64 baseRoom = strlen(N::sElem) + 32;
    if (sizeof(E) >= 2048) {
      if (!pb.mCheck(baseRoom, "mBase") || !pb.mCheck(10, "mBase")) return 0;
      pb.mLine(" Size(%d) is too big(>= 2048)\n", static_cast<int>(sizeof(E)));
    } else {
      if (!pb.mMember(baseRoom, "mBase", "(%s)mBase Hex Dump Size = %4d\n", N::sElem, static_cast<int>(sizeof(E))))
        return 0;
      char dump[2100];
      snprintf(dump, sizeof(dump), "%s\n", genUtilGetHexDump(&mBase, static_cast<xui32>(sizeof(E)), uFalse));
      if (!pb.mAppend(dump, "mBase")) return 0;
    }
    if (!pb.mMember(36, "mUserIdx", "mUserIdx = 0x%X(%d)\n", mUserIdx, static_cast<int>(mUserIdx))) return 0;
    return pb.mLen;
  }

  static void sCopy(E* dst, const E* src) {
    memmove(static_cast<void*>(dst), static_cast<const void*>(src), sizeof(E));
  }
};

// Virtual-cluster part: works on one region; one object per region in every
// process that uses the table, owned by the front.
template <class E, class N>
class GenShmUIdVC : public GenShmPart<GenShmUId2Head> {
 public:
  typedef GenShmUIdEle<E, N> Ele;

  xui32 mRewindIdx;  // iteration cursor, a row index

  // Where the rows lie in this process, taken by mSetStride once the
  // row-offset array was found evenly spaced: row i at mStrideRows + i x
  // kRowSize, one multiplication instead of a dependent load through the
  // array. Null while unset, or when the head no longer has the row count
  // it had then; the array serves then.
  char* mStrideRows;
  xui32 mStrideRowCnt;

  // A row on the 8-byte grid of the region.
  static constexpr xui64 kRowSize = (sizeof(Ele) + 7) & ~xui64(7);

  GenShmUIdVC(char* shmAddr, key_t semKey)
      : GenShmPart<GenShmUId2Head>(shmAddr, semKey), mRewindIdx(0), mStrideRows(nullptr), mStrideRowCnt(0) {}

  static size_t mGetRequiredSize(xui32 maxEleNum) {
    return GenShmMat::mChkAlign(sizeof(GenShmUId2Head)) + GenShmMat::mChkAlign(8ull * maxEleNum) +
           static_cast<xui64>(maxEleNum) * GenShmMat::mChkAlign(sizeof(Ele));
  }

  // Formats the region (steps of mInitBase), then installs the table id,
  // cluster id and notification.
  Boolean mInit(size_t shmSize, xi32 minEleIdx, xui32 maxEleNum, void* userArg, size_t* usedSize,
                GenShmChgdNotifyFn shmChgNtfyFn, xi32 tblId, xui32 vClusterId, void* syncUserPtr,
                Boolean useNtfyFn) {
    (void)useNtfyFn;
    if (!mInitBase(shmSize, minEleIdx, maxEleNum, usedSize)) return uFalse;
    mSetOwner(tblId, vClusterId, shmChgNtfyFn, syncUserPtr, userArg);
    return uTrue;
  }

  Boolean mInitBase(size_t shmSize, xi32 minEleIdx, xui32 maxEleNum, size_t* usedSize) {
    mIsValid = uFalse;
    const size_t required = mGetRequiredSize(maxEleNum);
    if (shmSize != required) {
      genErrSet("The inputed size is different from the calculated size(%lu != %lu)maxEleNum(%d)",
                static_cast<unsigned long>(shmSize), static_cast<unsigned long>(required), static_cast<int>(maxEleNum));
      return uFalse;
    }
    // A region formatted again by this process: its old lock goes first.
    if (!mFormatStart(shmSize)) return uFalse;

    if (!GenShmMat::mInit(mShmStart, shmSize)) return uFalse;
    mHead->mMaxEleNum = maxEleNum;
    mHead->mMinEleIndex = minEleIdx;
    mHead->mMaxEleIndex = static_cast<xi32>(static_cast<xui32>(minEleIdx) + maxEleNum - 1u);
    mHead->mLastEle = maxEleNum - 1u;
    mHead->mHoldNum = 0;
    mHead->mObjSize = static_cast<xui32>(sizeof(E));
    mHead->mEntrySize = static_cast<xui32>(sizeof(Ele));
    if (usedSize != nullptr) *usedSize = shmSize;

    if (GenShmMat::mNextPtr(mShmStart, sizeof(GenShmUId2Head)) == nullptr) return uFalse;
    char* array = GenShmMat::mNextPtr(mShmStart, 8ull * maxEleNum);
    if (array == nullptr) return uFalse;
    mHead->mArrayOffset = array - mShmStart;
    xi64* offsets = reinterpret_cast<xi64*>(array);
    for (xui32 i = 0; i < maxEleNum; ++i) {
      char* row = GenShmMat::mNextPtr(mShmStart, sizeof(Ele));
      if (row == nullptr) return uFalse;
      offsets[i] = row - mShmStart;
    }
    mHead->mNeedRebuild = uFalse;
    return mSetStride();
  }

  // Checks that an attached region has the format this instance writes, so
  // that a corrupt or foreign segment is refused instead of followed; on
  // success the rows' stride is taken (mSetStride).
  Boolean mChkLayout(xui64 regionSize) {
    const GenShmUId2Head* h = mHead;
    const xui32 n = h->mMaxEleNum;
    if (regionSize != mGetRequiredSize(n) || h->mShmMat.mBuffSize != regionSize ||
        h->mObjSize != sizeof(E) || h->mEntrySize != sizeof(Ele) ||
        h->mArrayOffset != static_cast<xi64>(GenShmMat::mChkAlign(sizeof(GenShmUId2Head))) ||
        static_cast<xui32>(h->mMaxEleIndex) != static_cast<xui32>(h->mMinEleIndex) + n - 1u)
      return uFalse;
    return mSetStride();
  }

  // Takes the rows' stride: every row offset must be one row (kRowSize)
  // after the one before, starting right behind the row-offset array.
  // uFalse (text set, stride cleared) when any is not: the rows are then
  // reached through the array, and an attach refuses the region. For a
  // region whose head was checked against its size (formatting, mChkLayout).
  Boolean mSetStride() {
    mStrideRows = nullptr;
    const xui32 n = mHead->mMaxEleNum;
    const xi64 first = mHead->mArrayOffset + static_cast<xi64>(GenShmMat::mChkAlign(8ull * n));
    if (!genShmChkEven(reinterpret_cast<const xi64*>(mShmStart + mHead->mArrayOffset), n, first, kRowSize, N::sInst,
                       "row"))
      return uFalse;
    mStrideRows = mShmStart + first;
    mStrideRowCnt = n;
    return uTrue;
  }

  // ---- Rows.
  Ele* mRow(xui32 idx) const {
    if (mStrideRows != nullptr && mHead->mMaxEleNum == mStrideRowCnt)
      return reinterpret_cast<Ele*>(mStrideRows + idx * kRowSize);
    const xi64* offsets = reinterpret_cast<const xi64*>(mShmStart + mHead->mArrayOffset);
    return reinterpret_cast<Ele*>(mShmStart + offsets[idx]);
  }

  // Row index of an in-range uid, or -1.
  xi64 mRowIdx(xi32 uid) const {
    if (uid < mHead->mMinEleIndex || uid > mHead->mMaxEleIndex) return -1;
    xi64 idx = static_cast<xi64>(uid) - mHead->mMinEleIndex;
    return idx < static_cast<xi64>(mHead->mMaxEleNum) ? idx : -1;
  }

  // Row index as the given-uid operations print it (negative below range).
  int mIdxText(xi32 uid) const { return static_cast<int>(static_cast<xi64>(uid) - mHead->mMinEleIndex); }

  xi32 mUidOf(xui32 idx) const { return static_cast<xi32>(idx + static_cast<xui32>(mHead->mMinEleIndex)); }

  // Round robin from the row after the last one handed out.
  Boolean mSearch(xui32* pIdx) {
    const xui32 n = mHead->mMaxEleNum;
    if (static_cast<xui64>(mHead->mHoldNum) + 1 > n) {
      genErrSet("Max Hold Num Over (%d)/(%d)", static_cast<int>(mHead->mHoldNum), static_cast<int>(n));
      return uFalse;
    }
    xui32 idx = static_cast<xui32>((static_cast<xui64>(mHead->mLastEle) + 1) % n);
    for (xui32 k = 0; k < n; ++k) {
      if (mRow(idx)->mIsUsed != uTrue) {
        mHead->mLastEle = idx;
        *pIdx = idx;
        return uTrue;
      }
      if (++idx == n) idx = 0;
    }
    genErrSet("No Ele is available");
    return uFalse;
  }

  // Ends a changing operation: unlock, then report when the unlock held.
  Boolean mFinish(GenShmOp op, xui32 idx) {
    if (!mMutexUnlock()) return uFalse;
    mNotify(op, idx);
    return uTrue;
  }

  // A failed test inside the lock: its text stays unless the unlock fails.
  void mAbort() { mMutexUnlock(); }

  void mHoldDec() {
    if (mHead->mHoldNum > 0) --mHead->mHoldNum;
  }

  // ---- Operations of the table layout.
  Boolean mFindEle(xui32 uid, Ele** ele) {
    if (ele == nullptr) {
      genErrSet("Invalid NULL Input for GenShmUId::mFindEle()");
      return uFalse;
    }
    if (uid >= mHead->mMaxEleNum) {
      genErrSet("Out of Range uid(%d)", static_cast<int>(uid));
      return uFalse;
    }
    *ele = mRow(uid);
    return uTrue;
  }

  Boolean mSync(xi32 uid) {
    xi64 idx = mRowIdx(uid);
    if (idx < 0) {
      genErrSet("Out of Range uid(%d)/(%d,%d)", uid, mHead->mMinEleIndex, mHead->mMaxEleIndex);
      return uFalse;
    }
    if (mRow(static_cast<xui32>(idx))->mIsUsed != uTrue) {
      genErrSet("ele(%d) is Not Used", uid);
      return uFalse;
    }
    mNotify(genShmOp_Update, static_cast<xui32>(idx));
    return uTrue;
  }

  Boolean mClean() {
    mShmChgInfo.mIndex = GEN_SHM_CLEAN_INDEX;
    if (!mMutexLock()) return uFalse;
    Boolean any = uFalse;
    const xui32 n = mHead->mMaxEleNum;
    for (xui32 i = 0; i < n; ++i) {
      Ele* row = mRow(i);
      if (row->mIsUsed == uTrue) {
        mHoldDec();
        row->mIsUsed = uFalse;
        mRewindIdx = i + 1;
        any = uTrue;
      }
    }
    if (any != uTrue) mRewindIdx = 0;
    return mFinish(genShmOp_Clean, GEN_SHM_CLEAN_INDEX);
  }

  void mRebuild() {
    if (mHead->mNeedRebuild != uTrue) return;
    if (!mMutexLock()) return;
    if (mHead->mNeedRebuild == uTrue) {
      xui32 count = 0, last = 0;
      const xui32 n = mHead->mMaxEleNum;
      for (xui32 i = 0; i < n; ++i) {
        if (mRow(i)->mIsUsed == uTrue) {
          ++count;
          last = i;
        }
      }
      mHead->mHoldNum = count;
      if (count > 0) mHead->mLastEle = last;
      mHead->mNeedRebuild = uFalse;
    }
    mMutexUnlock();
  }

  // ---- Element operations.
  Boolean mPreSet(xi32* uid, E** base, Ele** ele) {
    if (!mMutexLock()) return uFalse;
    if (uid == nullptr || base == nullptr) {
      genErrSet("Invalid NULL Input for GenShmUId::mPreSet()");
      mAbort();
      return uFalse;
    }
    xui32 idx;
    if (!mSearch(&idx)) {
      mAbort();
      return uFalse;
    }
    Ele* row = mRow(idx);
    row->mIsUsed = uTrue;
    *uid = mUidOf(idx);
    *base = &row->mBase;
    if (ele != nullptr) *ele = row;
    ++mHead->mHoldNum;
    return mFinish(genShmOp_Set, idx);
  }

  E* mSet(xi32* uid, const E* base, xui32* userIdx) {
    if (!mMutexLock()) return nullptr;
    if (uid == nullptr || base == nullptr) {
      genErrSet("Invalid NULL Input for GenShmUId::mSet()");
      mAbort();
      return nullptr;
    }
    xui32 idx;
    if (!mSearch(&idx)) {
      mAbort();
      return nullptr;
    }
    Ele* row = mRow(idx);
    row->mIsUsed = uTrue;
    Ele::sCopy(&row->mBase, base);
    ++mHead->mHoldNum;
    *uid = mUidOf(idx);
    if (userIdx != nullptr) *userIdx = row->mUserIdx;
    return mFinish(genShmOp_Set, idx) ? &row->mBase : nullptr;
  }

  E* mSet(xi32 uid, const E* base, xui32* userIdx) {
    if (!mMutexLock()) return nullptr;
    if (base == nullptr) {
      genErrSet("Invalid NULL Input for GenShmUId::mSet()");
      mAbort();
      return nullptr;
    }
    xi64 idx = mRowIdx(uid);
    if (idx < 0) {
      genErrSet("Out of Range uid(%d)", mIdxText(uid));
      mAbort();
      return nullptr;
    }
    Ele* row = mRow(static_cast<xui32>(idx));
    if (row->mIsUsed == uTrue) {
      genErrSet("mEle[%d] is Already used", uid);
      mAbort();
      return nullptr;
    }
    row->mIsUsed = uTrue;
    Ele::sCopy(&row->mBase, base);
    ++mHead->mHoldNum;
    if (userIdx != nullptr) *userIdx = row->mUserIdx;
    return mFinish(genShmOp_Set, static_cast<xui32>(idx)) ? &row->mBase : nullptr;
  }

  Boolean mISet(xi32 uid, const E* base, Ele** entry, Boolean isForced) {
    return mISetCommon(uid, base, nullptr, entry, isForced, "Invalid NULL Input for GenShmUId::mISet()");
  }

  Boolean mPreISet(xi32 uid, E** base, Ele** entry, Boolean isForced) {
    return mISetCommon(uid, nullptr, base, entry, isForced, "Invalid NULL Input for GenShmUId::mPreISet()");
  }

  Boolean mModify(xi32 uid, const E* base, xui32* userIdx) {
    if (base == nullptr) {
      genErrSet("Invalid NULL Input for GenShmUId::mModify()");
      return uFalse;
    }
    if (!mMutexLock()) return uFalse;
    xi64 idx = mRowIdx(uid);
    if (idx < 0) {
      genErrSet("Out of Range uid(%d)", mIdxText(uid));
      mAbort();
      return uFalse;
    }
    Ele* row = mRow(static_cast<xui32>(idx));
    if (row->mIsUsed != uTrue) {
      genErrSet("Not Used");
      mAbort();
      return uFalse;
    }
    Ele::sCopy(&row->mBase, base);
    if (userIdx != nullptr) *userIdx = row->mUserIdx;
    return mFinish(genShmOp_Update, static_cast<xui32>(idx));
  }

  Boolean mReset(xi32 uid) {
    if (!mMutexLock()) return uFalse;
    xi64 idx = mRowIdx(uid);
    if (idx < 0) {
      genErrSet("Out of Range uid(%d)", uid);
      mAbort();
      return uFalse;
    }
    Ele* row = mRow(static_cast<xui32>(idx));
    if (row->mIsUsed != uTrue) {
      genErrSet("Not Used");
      mAbort();
      return uFalse;
    }
    mHoldDec();
    row->mIsUsed = uFalse;
    return mFinish(genShmOp_Reset, static_cast<xui32>(idx));
  }

  Boolean mFind(xi32 uid, E** base, xui32* userIdx) {
    if (base == nullptr) {
      genErrSet("Invalid NULL Input for GenShmUId::mFind()");
      return uFalse;
    }
    xi64 idx = mRowIdx(uid);
    if (idx < 0) {
      genErrSet("Out of Range uid(%d)/(%d,%d)", uid, mHead->mMinEleIndex, mHead->mMaxEleIndex);
      return uFalse;
    }
    Ele* row = mRow(static_cast<xui32>(idx));
    if (row->mIsUsed != uTrue) {
      genErrSet("ele(%d) is Not Used", uid);
      return uFalse;
    }
    *base = &row->mBase;
    if (userIdx != nullptr) *userIdx = row->mUserIdx;
    return uTrue;
  }

  Boolean mIsUsed(xi32 uid) {
    xi64 idx = mRowIdx(uid);
    if (idx < 0) {
      genErrSet("Out of Range uid(%d)", uid);
      return uFalse;
    }
    return mRow(static_cast<xui32>(idx))->mIsUsed == uTrue ? uTrue : uFalse;
  }

  Boolean mGetNextEleId(xi32* uid) {
    if (uid == nullptr) {
      genErrSet("Invalid NULL input for GenShmUId::mGetNextEleId()");
      return uFalse;
    }
    xui32 idx;
    if (!mSearch(&idx)) return uFalse;
    *uid = mUidOf(idx);
    return uTrue;
  }

  xui32 mGetHoldEleNum() const { return mHead->mHoldNum; }

  Boolean mRewind() {
    mRewindIdx = 0;
    return uTrue;
  }

  // The value is taken as a row index as it stands.
  Boolean mRewindKey(xi32 uid) {
    mRewindIdx = static_cast<xui32>(uid);
    return uTrue;
  }

  Boolean mNext(E** base, xi32* uid, Ele** ele) {
    if (base == nullptr || uid == nullptr) return uFalse;
    const xui32 n = mHead->mMaxEleNum;
    for (xui32 i = mRewindIdx; i < n; ++i) {
      Ele* row = mRow(i);
      if (row->mIsUsed == uTrue) {
        mRewindIdx = i + 1;
        if (ele != nullptr) *ele = row;
        *base = &row->mBase;
        *uid = mUidOf(i);
        return uTrue;
      }
    }
    return uFalse;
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
    const GenShmUId2Head* h = mHead;
    const char* valid = mIsValid == uTrue ? "uTrue" : "uFalse";
    GenShmPrintBuf pb(buff, buffLen, indent);
    pb.mLen = start;
    if (!pb.mHeader("<name2(%s,_2_)> Size[%d]\n", N::sInst,
                    static_cast<int>(GenShmPartPrintSize<N>::sGet(sizeof(*this)))))
      return 0;
    if (!pb.mMember(45, "mHead->mMaxEleNum", "mHead->mMaxEleNum = 0x%X(%d)\n", h->mMaxEleNum,
                    static_cast<int>(h->mMaxEleNum)) ||
        !pb.mMember(47, "mHead->mMinEleIndex", "mHead->mMinEleIndex = 0x%X(%d)\n",
                    static_cast<unsigned>(h->mMinEleIndex), h->mMinEleIndex) ||
        !pb.mMember(47, "mHead->mMaxEleIndex", "mHead->mMaxEleIndex = 0x%X(%d)\n",
                    static_cast<unsigned>(h->mMaxEleIndex), h->mMaxEleIndex) ||
        !pb.mMember(43, "mHead->mLastEle", "mHead->mLastEle = 0x%X(%d)\n", h->mLastEle,
                    static_cast<int>(h->mLastEle)) ||
        !pb.mMember(43, "mHead->mHoldNum", "mHead->mHoldNum = 0x%X(%d)\n", h->mHoldNum,
                    static_cast<int>(h->mHoldNum)) ||
        !pb.mMember(20, "mIsValid", "mIsValid = %s\n", valid) ||
        !pb.mMember(22, "mUserArg", "mUserArg = %p\n", mUserArg) ||
        !pb.mMember(65, "mHead->mArrayOffset", "mHead->mArrayOffset = 0x%lX(%lu)\n",
                    static_cast<unsigned long>(h->mArrayOffset), static_cast<unsigned long>(h->mArrayOffset)) ||
        !pb.mMember(49, "mShmChgNtfyFn", "mShmChgNtfyFn = GenShmChgdNotifyFn[%p]\n",
                    reinterpret_cast<void*>(mShmChgNtfyFn)) ||
        !pb.mMember(26, "mSyncUserPtr", "mSyncUserPtr = %p\n", mSyncUserPtr) ||
        !pb.mMember(19, "mHead", "mHead = %p\n", static_cast<void*>(mHead)) ||
        !pb.mMember(23, "mShmStart", "mShmStart = %p\n", static_cast<void*>(mShmStart)) ||
        !pb.mMember(35, "mSemKey", "mSemKey = 0x%X(%d)\n", static_cast<unsigned>(mSemKey), static_cast<int>(mSemKey)) ||
        !pb.mMember(22, "mUserArg", "mUserArg = %p\n", mUserArg) ||
        !pb.mMember(20, "mIsValid", "mIsValid = %s\n", valid))
      return 0;
    return pb.mLen - start;
  }

 private:
  Boolean mISetCommon(xi32 uid, const E* src, E** out, Ele** entry, Boolean isForced, const char* nullText) {
    if (!mMutexLock()) return uFalse;
    if (src == nullptr && out == nullptr) {
      genErrSet("%s", nullText);
      mAbort();
      return uFalse;
    }
    xi64 idx = mRowIdx(uid);
    if (idx < 0) {
      genErrSet("Out of Range uid(%d)", mIdxText(uid));
      mAbort();
      return uFalse;
    }
    Ele* row = mRow(static_cast<xui32>(idx));
    if (row->mIsUsed == uTrue) {
      if (isForced != uTrue) {
        genErrSet("Already Used uid(%d)", uid);
        mAbort();
        return uFalse;
      }
    } else {
      ++mHead->mHoldNum;
    }
    row->mIsUsed = uTrue;
    if (src != nullptr) Ele::sCopy(&row->mBase, src);
    if (out != nullptr) *out = &row->mBase;
    if (entry != nullptr) *entry = row;
    return mFinish(genShmOp_Set, static_cast<xui32>(idx));
  }
};

// Front: the whole table, up to ten virtual-cluster parts (GenShmFront).
template <class E, class N>
class GenShmUId : public GenShmFront<GenShmUIdVC<E, N>> {
 public:
  typedef GenShmUIdVC<E, N> VC;
  typedef GenShmUIdEle<E, N> Ele;
  typedef GenShmFront<VC> Base;
  using Base::mGetVC;

  static_assert(std::is_trivially_copyable<E>::value, "shared-memory elements are copied as bytes");
  static_assert(alignof(E) <= 8, "rows are placed at 8-byte boundaries");
  static_assert(std::is_standard_layout<Ele>::value, "row layout is part of the segment format");

  GenShmUId(char* shmAddr, key_t semKey) : Base(shmAddr, semKey, "UId") {}

  static size_t mGetRequiredSize(xui32 vClusterCnt, xui32 maxEleNum) {
    const xui64 head = GenShmMat::mChkAlign(sizeof(GenTableInfo));
    const xui64 region = VC::mGetRequiredSize(maxEleNum);
    xui64 regions;
    if (__builtin_mul_overflow(static_cast<xui64>(vClusterCnt), region, &regions) || regions > SIZE_MAX - head)
      return SIZE_MAX;
    return head + regions;
  }

  Boolean mInit(size_t shmSize, xi32 minEleIdx, xui32 maxEleNum, void* userArg, size_t* usedSize,
                GenShmChgdNotifyFn shmChgNtfyFn, xi32 tblId, xui32 vClusterCnt, xui32* vClusterIdList,
                void* syncUserPtr, Boolean useNtfyFn) {
    // The size is compared before anything is written, so a segment that is
    // too small is never overrun; a table being formatted again is marked
    // incomplete first.
    if (shmSize >= sizeof(GenTableInfo)) this->mHead->mStoreIsComplete(uFalse);
    const size_t required = mGetRequiredSize(vClusterCnt, maxEleNum);
    if (shmSize != required) {
      genErrSet("<%s>mInit fail. shmSize(%lu) != vcOffset(%lu) \n", "mInit", static_cast<unsigned long>(shmSize),
                static_cast<unsigned long>(required));
      return uFalse;
    }
    const xui64 region = VC::mGetRequiredSize(maxEleNum);
    return this->mFormatParts(shmSize, "shmSize", genShmType_UId, tblId, vClusterCnt, vClusterIdList, region,
                              usedSize, [&](VC* vc, xui32 clustId) {
                                return vc->mInit(region, minEleIdx, maxEleNum, userArg, nullptr, shmChgNtfyFn,
                                                 tblId, clustId, syncUserPtr, useNtfyFn);
                              });
  }

  static Boolean sInitObj(GenShmUId** ppNewObj, GenShmSyncInfo* syncInfo) {
    if (!Base::sChkSyncInfo(ppNewObj, syncInfo)) return uFalse;
    GenShmUId* obj = new (std::nothrow) GenShmUId(syncInfo->mShmPtr + syncInfo->mTblOffset, 0);
    if (obj == nullptr) {
      genErrSet("<%s> UId[vc=%d] fail.\n", "sInitObj", 0);
      return uFalse;
    }
    Boolean ok;
    const xi32 tblId = static_cast<xi32>(syncInfo->mTblId);
    if (syncInfo->mIsCreated == uTrue) {
      ok = obj->mInit(syncInfo->mTblSize, 1, syncInfo->mTuMax, syncInfo->mUserArg, nullptr, syncInfo->mShmChgNtfyFn,
                      tblId, syncInfo->mClustCnt, syncInfo->mClustIds, syncInfo->mGssEntity, uTrue);
      if (ok) genErrSet("<%s> : Object init success", "sInitObj");
    } else {
      ok = obj->mAttachWhenComplete(syncInfo);
    }
    if (!ok) {
      delete obj;
      return uFalse;
    }
    printf("*(syncInfo->mShmAddTblFn) = %p\n", reinterpret_cast<void*>(syncInfo->mShmAddTblFn));
    *ppNewObj = obj;
    return syncInfo->mShmAddTblFn(syncInfo->mGssEntity, syncInfo->mShmKey, syncInfo->mShmSize,
                                  static_cast<ptrdiff_t>(syncInfo->mTblOffset));
  }

  Boolean mSync(xui32 vClusterId, xi32 uid) {
    VC* vc = mGetVC(vClusterId, "mSync");
    return vc != nullptr ? vc->mSync(uid) : uFalse;
  }

  Boolean mClean(xui32 vClusterId) {
    VC* vc = mGetVC(vClusterId, "mClean");
    return vc != nullptr ? vc->mClean() : uFalse;
  }

  Boolean mPreSet(xui32 vClusterId, xi32* uid, E** base, Ele** ele) {
    VC* vc = mGetVC(vClusterId, "mPreSet");
    return vc != nullptr ? vc->mPreSet(uid, base, ele) : uFalse;
  }

  E* mSet(xui32 vClusterId, xi32* uid, const E* base, xui32* userIdx) {
    VC* vc = mGetVC(vClusterId, "mSet");
    return vc != nullptr ? vc->mSet(uid, base, userIdx) : nullptr;
  }

  E* mSet(xui32 vClusterId, xi32 uid, const E* base, xui32* userIdx) {
    VC* vc = mGetVC(vClusterId, "mSet");
    return vc != nullptr ? vc->mSet(uid, base, userIdx) : nullptr;
  }

  Boolean mISet(xui32 vClusterId, xi32 uid, const E* base, Ele** entry, Boolean isForced) {
    VC* vc = mGetVC(vClusterId, "mISet");
    return vc != nullptr ? vc->mISet(uid, base, entry, isForced) : uFalse;
  }

  Boolean mPreISet(xui32 vClusterId, xi32 uid, E** base, Ele** entry, Boolean isForced) {
    VC* vc = mGetVC(vClusterId, "mPreISet");
    return vc != nullptr ? vc->mPreISet(uid, base, entry, isForced) : uFalse;
  }

  Boolean mModify(xui32 vClusterId, xi32 uid, const E* base, xui32* userIdx) {
    VC* vc = mGetVC(vClusterId, "mModify");
    return vc != nullptr ? vc->mModify(uid, base, userIdx) : uFalse;
  }

  Boolean mReset(xui32 vClusterId, xi32 uid) {
    VC* vc = mGetVC(vClusterId, "mReset");
    return vc != nullptr ? vc->mReset(uid) : uFalse;
  }

  Boolean mFind(xui32 vClusterId, xi32 uid, E** base, xui32* userIdx) {
    VC* vc = mGetVC(vClusterId, "mFind");
    return vc != nullptr ? vc->mFind(uid, base, userIdx) : uFalse;
  }

  Boolean mIsUsed(xui32 vClusterId, xi32 uid) {
    VC* vc = mGetVC(vClusterId, "mIsUsed");
    return vc != nullptr ? vc->mIsUsed(uid) : uFalse;
  }

  Boolean mGetNextEleId(xui32 vClusterId, xi32* uid) {
    VC* vc = mGetVC(vClusterId, "mGetNextEleId");
    return vc != nullptr ? vc->mGetNextEleId(uid) : uFalse;
  }

  Boolean mRewind(xui32 vClusterId) {
    VC* vc = mGetVC(vClusterId, "mRewind");
    return vc != nullptr ? vc->mRewind() : uFalse;
  }

  Boolean mRewindKey(xui32 vClusterId, xi32 uid) {
    VC* vc = mGetVC(vClusterId, "mRewindKey");
    return vc != nullptr ? vc->mRewindKey(uid) : uFalse;
  }

  Boolean mNext(xui32 vClusterId, E** base, xi32* uid, Ele** next) {
    VC* vc = mGetVC(vClusterId, "mNext");
    return vc != nullptr ? vc->mNext(base, uid, next) : uFalse;
  }
};

// Names one instance: the front `Inst`, the part `Inst_2_` and the row
// `Inst_2_Ele` over the element type `Elem`.
#define GEN_SHM_UID_DECLARE(Inst, Elem)                     \
  struct Inst##_Name {                                      \
    static constexpr const char* sInst = #Inst;             \
    static constexpr const char* sElem = #Elem;             \
  };                                                        \
  typedef GenShmUId<Elem, Inst##_Name> Inst;                \
  typedef GenShmUIdVC<Elem, Inst##_Name> Inst##_2_;         \
  typedef GenShmUIdEle<Elem, Inst##_Name> Inst##_2_Ele

// The same, for an instance whose part dumps show partSize as their size.
#define GEN_SHM_UID_DECLARE_PART(Inst, Elem, partSize)      \
  struct Inst##_Name {                                      \
    static constexpr const char* sInst = #Inst;             \
    static constexpr const char* sElem = #Elem;             \
    static constexpr size_t sPartSize = (partSize);         \
  };                                                        \
  typedef GenShmUId<Elem, Inst##_Name> Inst;                \
  typedef GenShmUIdVC<Elem, Inst##_Name> Inst##_2_;         \
  typedef GenShmUIdEle<Elem, Inst##_Name> Inst##_2_Ele

#endif  // GENSHMUID_H
