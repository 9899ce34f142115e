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

#endif  // OAMSHMFRAME_H
