// Frame of the row-class operations of the OAM tables (internal to the OAM
// table libraries): the null-table check, the segment semaphore around an
// operation, and the walk over the used rows of a table. Log lines carry the
// caller's source name `src`.
#ifndef OAMSHMFRAME_H
#define OAMSHMFRAME_H

#include "OamShm.h"
#include "USem.h"
#include "UType.h"

// uTrue (after "invalid parameter(shmUID=null)", MIN, LIBOAMA) for a null table.
inline Boolean oamShmNullTable(const void* shmUID, const char* src) {
  if (shmUID != nullptr) return uFalse;
  ULOG(L_MIN, LIBOAMA, src, "invalid parameter(shmUID=null)");
  return uTrue;
}

// Takes the segment semaphore; uFalse after "uSemLock() is fail" (MIN, APP).
inline Boolean oamShmLock(const char* src) {
  if (uSemLock(semId) == 0) return uTrue;
  ULOG(L_MIN, APP, src, "uSemLock() is fail");
  return uFalse;
}

// Gives the segment semaphore back and returns `rtn`, or shmRtn_Fail after
// "uSemUnlock() is fail" (MIN, APP); whatever was changed stays changed.
inline ShmRtn oamShmUnlock(const char* src, ShmRtn rtn) {
  if (uSemUnlock(semId) == 0) return rtn;
  ULOG(L_MIN, APP, src, "uSemUnlock() is fail");
  return shmRtn_Fail;
}

// What a row visitor wants next.
enum OamShmWalk : xi32 {
  oamShmWalk_Next = 0,   // go on
  oamShmWalk_Freed = 1,  // the visitor freed this row: it no longer counts
  oamShmWalk_Stop = 2,   // end the walk
};

// Visits the used rows in ascending row id from 0 with visit(int id, Row*),
// ending once it has seen as many used rows as the table holds; ids without
// a used row leave the family's reason in errorData and are skipped. A row
// the visitor freed is not counted, so a deleting walk still sees every used
// row.
template <class Tbl, class Visit>
void oamShmWalkUsed(Tbl* tbl, Visit visit) {
  xui32 seen = 0;
  for (xui32 i = 0; i < tbl->mMaxEleNum && seen < tbl->mHoldNum; ++i) {
    typename Tbl::RowType* row = nullptr;
    if (!tbl->mFind(static_cast<xi32>(i), &row)) continue;
    OamShmWalk next = visit(static_cast<int>(i), row);
    if (next == oamShmWalk_Stop) return;
    if (next == oamShmWalk_Next) ++seen;
  }
}

// Lowest row id whose slot is free (or has no valid slot), or -1 when every
// row is used. Read without the table's lock: the caller holds the segment
// semaphore, and the claim that follows checks again under the lock.
template <class Tbl>
int oamShmLowestFree(Tbl* tbl) {
  for (xui32 i = 0; i < tbl->mMaxEleNum; ++i) {
    if (tbl->mIsUsed(static_cast<xi32>(i)) != uTrue) return static_cast<int>(i);
  }
  return -1;
}

// Start of a table loader: "<BEGIN> fn" (DEB1), the argument check, and the
// base row of the segment at pInfo->pShm. Null (after "invalid
// parameter(pInfo=null)" or "mFind : Base Info not Set Fail" at `missLevel`)
// when the loader cannot go on.
inline BaseTYPE* oamShmLoaderStart(shmBaseInfo* pInfo, const char* fn, const char* src, xui32 missLevel) {
  ULOG(L_DEB1, LIBOAMA, src, "<BEGIN> %s", fn);
  if (pInfo == nullptr) {
    ULOG(L_MIN, LIBOAMA, src, "invalid parameter(pInfo=null)");
    return nullptr;
  }
  BaseTYPE* base = oamShmBaseRow(pInfo->pShm);
  if (base == nullptr) ULOG(missLevel, APP, src, "mFind : Base Info not Set Fail");
  return base;
}

// Claim of a row for an insert that falls back on the family's rotating
// search: the lowest free row ("find empty space [%d]", DEB3) through
// mPreISet, or, when every row is used or that claim failed ("mInsert(mPreISet)
// Fail"), mPreSet. false after "mInsert Fail" when no row can be taken. Runs
// under the segment semaphore.
template <class Tbl>
bool oamShmClaimRow(Tbl* tbl, xi32* uid, typename Tbl::RowType** row, const char* src) {
  *row = nullptr;
  *uid = oamShmLowestFree(tbl);
  if (*uid >= 0) {
    ULOG(L_DEB3, APP, src, "find empty space [%d]", *uid);
    if (!tbl->mPreISet(*uid, row, nullptr, uFalse)) {
      ULOG(L_MIN, APP, src, "mInsert(mPreISet) Fail");
      *row = nullptr;
    }
  }
  if (*row == nullptr && !tbl->mPreSet(uid, row)) {
    ULOG(L_MIN, APP, src, "mInsert Fail");
    return false;
  }
  return true;
}

// Overwrites used row recvIdx with the object's values (obj->mStore; mIdx
// unchanged) and rewrites the file while the semaphore is held. A missing
// row: "shmUID->mFind(%d) Fail. err(%s)" (MIN, under `findMask`) and "There is
// No Data to Update".
template <class Obj, class Tbl>
ShmRtn oamShmUpdateIdx(Obj* obj, Tbl* tbl, int recvIdx, const char* src, xui32 findMask) {
  if (!oamShmLock(src)) return shmRtn_Fail;
  typename Tbl::RowType* row = nullptr;
  if (!tbl->mFind(recvIdx, &row)) {
    ULOG(L_MIN, findMask, src, "shmUID->mFind(%d) Fail. err(%s)", recvIdx, errorData.string);
    ShmRtn rtn = oamShmUnlock(src, shmRtn_Fail);
    ULOG(L_MIN, APP, src, "There is No Data to Update");
    return rtn;
  }
  ULOG(L_DEB3, APP, src, "Find idx(%d)", recvIdx);
  obj->mStore(row);
  return oamShmUnlock(src, obj->writeFile(tbl));
}

// Frees row recvIdx and rewrites the file; "Delete Data Fail [%d]" when the
// row is out of range or not used.
template <class Obj, class Tbl>
ShmRtn oamShmDeleteIdx(Obj* obj, Tbl* tbl, int recvIdx, const char* src) {
  if (!oamShmLock(src)) return shmRtn_Fail;
  if (!tbl->mReset(recvIdx)) {
    ULOG(L_MIN, APP, src, "Delete Data Fail [%d]", recvIdx);
    return oamShmUnlock(src, shmRtn_Fail);
  }
  return oamShmUnlock(src, obj->writeFile(tbl));
}

#endif  // OAMSHMFRAME_H
