// Operations shared by the two profile row classes (threshold profiles and
// event profiles; internal to the OamShm library): the selects with their
// index list, the step to the next selected row, the keyed and indexed
// updates and deletes. Each takes the segment semaphore first and gives it
// back exactly once on every path; the family's writers inside take the
// table's own mutex.
//
// Obj is the row class. It provides the select state (mSelectList,
// mSelectedCount, mCurrSelectNum, mIdx), mLoad(const Row*) (row values into
// the object, narrowed), mStore(Row*) (object values into the row, widened),
// mLogFound(int idx, const Row*) (the DEB3 line of a selected row) and
// writeFile(Tbl*), which every successful change runs while the semaphore is
// still held. `src` is the caller's log source name.
#ifndef OAMSHMPFCORE_H
#define OAMSHMPFCORE_H

#include "OamShmFrame.h"

namespace oamshmpf {

// Selects the used rows for which match(id, row) holds: their ids in
// ascending order in mSelectList, the first one loaded into the object (with
// mIdx). The scan ends at the last row or once as many rows were selected as
// are in use. shmRtn_Fail ("mSelect Fail ", DEB3) when nothing matched; the
// object's values then stay as they were.
template <class Obj, class Tbl, class Match>
ShmRtn select(Obj* obj, Tbl* tbl, Match match, const char* src) {
  obj->mSelectedCount = 0;
  obj->mCurrSelectNum = 0;
  if (!oamShmLock(src)) return shmRtn_Fail;
  const xui32 cap = sizeof(obj->mSelectList) / sizeof(obj->mSelectList[0]);
  for (xui32 i = 0; i < tbl->mMaxEleNum && obj->mSelectedCount < tbl->mHoldNum && obj->mSelectedCount < cap; ++i) {
    typename Tbl::RowType* row = nullptr;
    if (!tbl->mFind(static_cast<xi32>(i), &row) || !match(static_cast<int>(i), *row)) continue;
    obj->mSelectList[obj->mSelectedCount++] = i;
    obj->mLogFound(static_cast<int>(i), row);
    if (obj->mSelectedCount == 1) {
      obj->mLoad(row);
      obj->mIdx = static_cast<xi32>(i);
    }
  }
  const bool found = obj->mSelectedCount > 0;
  ShmRtn rtn = oamShmUnlock(src, found ? shmRtn_Success : shmRtn_Fail);
  if (!found) ULOG(L_DEB3, APP, src, "mSelect Fail ");
  return rtn;
}

// Loads the next selected row. shmRtn_NoData (no lock taken) when no
// selected row follows; shmRtn_Fail ("mSelect Fail ") when that row was freed
// since the select (the position still advances).
template <class Obj, class Tbl>
ShmRtn selectNext(Obj* obj, Tbl* tbl, const char* src) {
  if (static_cast<xui64>(obj->mCurrSelectNum) + 1 >= obj->mSelectedCount) return shmRtn_NoData;
  ++obj->mCurrSelectNum;
  if (!oamShmLock(src)) return shmRtn_Fail;
  const xui32 idx = obj->mSelectList[obj->mCurrSelectNum];
  typename Tbl::RowType* row = nullptr;
  ShmRtn rtn = shmRtn_Fail;
  if (tbl->mFind(static_cast<xi32>(idx), &row)) {
    obj->mLoad(row);
    obj->mIdx = static_cast<xi32>(idx);
    rtn = shmRtn_Success;
  }
  rtn = oamShmUnlock(src, rtn);
  if (row == nullptr) ULOG(L_DEB3, APP, src, "mSelect Fail ");
  return rtn;
}

// Overwrites the first used row for which match(row) holds with the object's
// values and sets mIdx; "There is No Data to Update" when none matches.
template <class Obj, class Tbl, class Match>
ShmRtn updateKeyed(Obj* obj, Tbl* tbl, Match match, const char* src) {
  if (!oamShmLock(src)) return shmRtn_Fail;
  bool found = false;
  oamShmWalkUsed(tbl, [&](int id, typename Tbl::RowType* row) {
    if (!match(*row)) return oamShmWalk_Next;
    obj->mStore(row);
    obj->mIdx = id;
    found = true;
    return oamShmWalk_Stop;
  });
  if (found) return oamShmUnlock(src, obj->writeFile(tbl));
  ShmRtn rtn = oamShmUnlock(src, shmRtn_Fail);
  ULOG(L_MIN, APP, src, "There is No Data to Update");
  return rtn;
}

// Overwrites used row recvIdx with the object's values (mIdx unchanged).
template <class Obj, class Tbl>
ShmRtn updateIdx(Obj* obj, Tbl* tbl, int recvIdx, const char* src) {
  if (!oamShmLock(src)) return shmRtn_Fail;
  typename Tbl::RowType* row = nullptr;
  if (tbl->mFind(recvIdx, &row)) {
    obj->mStore(row);
    return oamShmUnlock(src, obj->writeFile(tbl));
  }
  ULOG(L_MIN, APP, src, "shmUID->mFind(%d) Fail. err(%s)", recvIdx, errorData.string);
  ULOG(L_MIN, APP, src, "There is No Data to Update");
  return oamShmUnlock(src, shmRtn_Fail);
}

// Frees the first used row for which match(row) holds.
template <class Obj, class Tbl, class Match>
ShmRtn deleteKeyed(Obj* obj, Tbl* tbl, Match match, const char* src) {
  if (!oamShmLock(src)) return shmRtn_Fail;
  int found = -1;
  oamShmWalkUsed(tbl, [&](int id, typename Tbl::RowType* row) {
    if (!match(*row)) return oamShmWalk_Next;
    found = id;
    return oamShmWalk_Stop;
  });
  if (found < 0) {
    ShmRtn rtn = oamShmUnlock(src, shmRtn_Fail);
    ULOG(L_MIN, APP, src, "There is No Data to Delete");
    return rtn;
  }
  if (!tbl->mReset(found)) {
    ULOG(L_MIN, APP, src, "Delete Data Fail [%d]", found);
    return oamShmUnlock(src, shmRtn_Fail);
  }
  return oamShmUnlock(src, obj->writeFile(tbl));
}

// Frees row recvIdx.
template <class Obj, class Tbl>
ShmRtn deleteIdx(Obj* obj, Tbl* tbl, int recvIdx, const char* src) {
  if (!oamShmLock(src)) return shmRtn_Fail;
  if (!tbl->mReset(recvIdx)) {
    ULOG(L_MIN, APP, src, "Delete Data Fail [%d]", recvIdx);
    return oamShmUnlock(src, shmRtn_Fail);
  }
  return oamShmUnlock(src, obj->writeFile(tbl));
}

}  // namespace oamshmpf

#endif  // OAMSHMPFCORE_H
