// Operations shared by the current-alarm and registration-information row
// classes (internal to the AShm library): the per-object select buffers, the
// buffered select and its hand-out, the row-id select, and the deleting walk.
// (The row-id update and delete are the profile tables' too: OamShmFrame.h.) Each locked operation takes the segment semaphore first
// and gives it back exactly once on every path; the family's writers inside
// take the table's own mutex.
//
// Obj is the row class. It provides the static sResultArray (one SelectBuff
// per object that ever selected), mLoad(const Row*) (row values into the
// object, without mIdx), mStore(Row*), mCopyFrom(const Obj&) (values and
// mIdx), mLogFound(int id, const Row*) (the DEB3 line of a buffered select),
// writeFile(Tbl*) and mIdx. `src` is the caller's log source name.
#ifndef ASHMROWOPS_H
#define ASHMROWOPS_H

#include <new>

#include "GenErr.h"
#include "OamShmFrame.h"
#include "OamShmUtil.h"

namespace ashmrow {

// Rows of a select buffer: one per table row.
constexpr xui32 SELECT_BUFF_ROWS = 500;

// The object's entry of sResultArray, created on first use with a fresh
// array of SELECT_BUFF_ROWS row objects; null (after the array's reason at
// MIN) when the array refuses a new entry.
template <class Obj>
SelectBuff* getSelectBuff(Obj* obj, const char* src) {
  SelectBuffArray& arr = Obj::sResultArray;
  for (xui32 i = 0; i < arr.mMaxEleNum && arr.mArray != nullptr; ++i) {
    SelectBuffArrayEle* e = arr.mArray[i];
    if (e->mIsUsed == uTrue && e->mObj.mObjPtr == obj) return &e->mObj;
  }
  Obj* rows = new (std::nothrow) Obj[SELECT_BUFF_ROWS];
  if (rows == nullptr) {
    genErrSet("select buffer allocation failed(%u rows)", SELECT_BUFF_ROWS);
    ULOG(L_MIN, APP, src, "%s", errorData.string);
    return nullptr;
  }
  SelectBuff entry = {obj, rows, 0, 0};
  SelectBuff* stored = arr.mSet(&entry, nullptr, nullptr);
  if (stored == nullptr) {
    ULOG(L_MIN, APP, src, "%s", errorData.string);
    delete[] rows;
  }
  return stored;
}

// Frees the object's select buffer and its entry; uFalse after "not found
// buff for obj(0x%x)" (MIN) when the object has none.
template <class Obj>
Boolean deleteSelectBuff(Obj* obj, const char* src) {
  SelectBuffArray& arr = Obj::sResultArray;
  for (xui32 i = 0; i < arr.mMaxEleNum && arr.mArray != nullptr; ++i) {
    SelectBuffArrayEle* e = arr.mArray[i];
    if (e->mIsUsed != uTrue || e->mObj.mObjPtr != obj) continue;
    Obj* rows = static_cast<Obj*>(e->mObj.mSelectBuff);
    // The entry goes first: the buffer's own objects look for entries of
    // their own while they are destroyed.
    arr.mReset(i);
    delete[] rows;
    return uTrue;
  }
  ULOG(L_MIN, APP, src, "not found buff for obj(0x%x)",
       static_cast<unsigned>(reinterpret_cast<uintptr_t>(static_cast<void*>(obj))));
  return uFalse;
}

// Buffered select: copies every used row for which match(row) holds into the
// object's select buffer (with mIdx = row id) and loads the first into the
// object. shmRtn_Fail for a refused buffer ("GetSelectBuff() is fail") or a
// semaphore failure; otherwise shmRtn_Success with *count rows selected
// (possibly 0). The previous selection is dropped even when a step fails.
template <class Obj, class Tbl, class Match>
ShmRtn selectInto(Obj* obj, Tbl* tbl, Match match, const char* src, xui32* count) {
  *count = 0;
  SelectBuff* sb = getSelectBuff(obj, src);
  if (sb == nullptr) {
    ULOG(L_MIN, APP, src, "GetSelectBuff() is fail");
    return shmRtn_Fail;
  }
  sb->mSelectCnt = 0;
  sb->mNextSelectIdx = 0;
  if (!oamShmLock(src)) return shmRtn_Fail;
  Obj* rows = static_cast<Obj*>(sb->mSelectBuff);
  oamShmWalkUsed(tbl, [&](int id, typename Tbl::RowType* row) {
    if (!match(*row) || sb->mSelectCnt >= SELECT_BUFF_ROWS) return oamShmWalk_Next;
    obj->mLogFound(id, row);
    rows[sb->mSelectCnt].mLoad(row);
    rows[sb->mSelectCnt].mIdx = id;
    ++sb->mSelectCnt;
    return oamShmWalk_Next;
  });
  if (oamShmUnlock(src, shmRtn_Success) != shmRtn_Success) return shmRtn_Fail;
  *count = sb->mSelectCnt;
  if (sb->mSelectCnt > 0) {
    obj->mCopyFrom(rows[0]);
    sb->mNextSelectIdx = 1;
  }
  return shmRtn_Success;
}

// Hands out the next row of the object's last buffered select (no lock: it
// reads only the copies). shmRtn_NoData when nothing was selected or every
// row was handed out.
template <class Obj>
ShmRtn selectNext(Obj* obj, const char* src) {
  SelectBuff* sb = getSelectBuff(obj, src);
  if (sb == nullptr) {
    ULOG(L_MIN, APP, src, "GetSelectBuff() is fail");
    return shmRtn_Fail;
  }
  if (sb->mSelectCnt == 0) {
    ULOG(L_DEB3, APP, src, "no rows returned : selectCnt(%d)", static_cast<int>(sb->mSelectCnt));
    return shmRtn_NoData;
  }
  if (sb->mNextSelectIdx < sb->mSelectCnt) {
    obj->mCopyFrom(static_cast<Obj*>(sb->mSelectBuff)[sb->mNextSelectIdx]);
    ++sb->mNextSelectIdx;
    return shmRtn_Success;
  }
  ULOG(L_DEB3, APP, src, "no more data : selectCnt(%d), nextIdx(%d)", static_cast<int>(sb->mSelectCnt),
       static_cast<int>(sb->mNextSelectIdx));
  return shmRtn_NoData;
}

// Loads used row recvIdx into the object (mIdx unchanged); *found tells
// whether it was there. shmRtn_Fail only for a semaphore failure.
template <class Obj, class Tbl>
ShmRtn selectIdx(Obj* obj, Tbl* tbl, int recvIdx, const char* src, bool* found) {
  *found = false;
  if (!oamShmLock(src)) return shmRtn_Fail;
  oamShmWalkUsed(tbl, [&](int id, typename Tbl::RowType* row) {
    if (id != recvIdx) return oamShmWalk_Next;
    obj->mLogFound(id, row);
    obj->mLoad(row);
    *found = true;
    return oamShmWalk_Stop;
  });
  return oamShmUnlock(src, shmRtn_Success);
}

// Frees every used row for which match(id, row) holds. A failed free stops
// at once ("Delete Data Fail [%d]") without a file rewrite; otherwise the
// file is rewritten when a row was freed, or always when `rewriteAlways`.
// "There is No Data to Delete" and shmRtn_Fail when nothing was freed.
template <class Obj, class Tbl, class Match>
ShmRtn deleteWhere(Obj* obj, Tbl* tbl, Match match, const char* src, bool rewriteAlways = false) {
  if (!oamShmLock(src)) return shmRtn_Fail;
  int freed = 0;
  int failedId = -1;
  oamShmWalkUsed(tbl, [&](int id, typename Tbl::RowType* row) {
    if (!match(id, *row)) return oamShmWalk_Next;
    if (!tbl->mReset(id)) {
      failedId = id;
      return oamShmWalk_Stop;
    }
    ++freed;
    return oamShmWalk_Freed;
  });
  if (failedId >= 0) {
    ULOG(L_MIN, APP, src, "Delete Data Fail [%d]", failedId);
    return oamShmUnlock(src, shmRtn_Fail);
  }
  ShmRtn rtn = (freed > 0 || rewriteAlways) ? obj->writeFile(tbl) : shmRtn_Success;
  if (freed > 0) return oamShmUnlock(src, rtn);
  rtn = oamShmUnlock(src, shmRtn_Fail);
  ULOG(L_MIN, APP, src, "There is No Data to Delete");
  return rtn;
}

}  // namespace ashmrow

#endif  // ASHMROWOPS_H
