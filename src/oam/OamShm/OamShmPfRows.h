// Operations shared by the two profile row classes (SHM_FLT_THRESHOLD_PROFILE
// and SHM_FLT_EVENT_PROFILE): the selects with their index list, the step to
// the next selected row, and the keyed and indexed updates and deletes.
//
// Every operation takes the segment semaphore (semId) first and gives it
// back exactly once on every path; the family's writers inside take the
// table's own mutex. Every successful change rewrites the data file while
// the semaphore is still held. A null table gives "invalid
// parameter(shmUID=null)" and shmRtn_Fail.
//
// Obj (the row class, deriving from OamShmPfRows<Obj, Tbl>) provides:
//   mSelectList, mSelectedCount, mCurrSelectNum, mIdx   the select state
//   mLoad(const Row*)      row values into the object, narrowed
//   mStore(Row*)           object values into the row, widened
//   mLogFound(int, const Row*)   the DEB3 line of a selected row
//   writeFile(Tbl*)        the data-file rewrite
//   mRefuseUpdate()        uTrue (after its own log line) when the object's
//                          values must not be stored
//   static sSrc()          the log source name
#ifndef OAMSHMPFROWS_H
#define OAMSHMPFROWS_H

#include "OamShmFrame.h"

template <class Obj, class Tbl>
class OamShmPfRows {
 public:
  typedef typename Tbl::RowType Row;

  // Checks the table only.
  ShmRtn mCreateTable(Tbl* shmUID) { return oamShmNullTable(shmUID, Obj::sSrc()) ? shmRtn_Fail : shmRtn_Success; }

  // Selects every used row / the rows with those keys (probable cause
  // compared in 64 bits with PC zero-extended, special problem and system
  // type at 32 bits) / row recvIdx. The selected row ids go to mSelectList in
  // ascending order, the first row is loaded (with mIdx); the scan ends at
  // the last row or once as many rows were selected as are in use.
  // shmRtn_Fail ("mSelect Fail ", DEB3) when none: the values stay.
  ShmRtn mSelect(Tbl* shmUID) {
    return mSelectWhere(shmUID, [](int, const Row&) { return true; });
  }
  ShmRtn mSelect(Tbl* shmUID, unsigned ST, unsigned PC, unsigned SP) {
    return mSelectWhere(shmUID, [&](int, const Row& r) {
      return r.probableCause == static_cast<xui64>(PC) && r.specialProblem == SP && r.sysType == ST;
    });
  }
  ShmRtn mSelect(Tbl* shmUID, unsigned PC, unsigned SP) {
    return mSelectWhere(shmUID,
                        [&](int, const Row& r) { return r.probableCause == static_cast<xui64>(PC) && r.specialProblem == SP; });
  }
  ShmRtn mSelect(Tbl* shmUID, int recvIdx) {
    return mSelectWhere(shmUID, [&](int idx, const Row&) { return idx == recvIdx; });
  }

  // Loads the next selected row: shmRtn_NoData (no lock taken) when no
  // selected row follows; shmRtn_Fail ("mSelect Fail ") for a row freed since
  // the select (the position still advances).
  ShmRtn mSelectNext(Tbl* shmUID);

  // Overwrites the first used row whose probable cause is PC and special
  // problem SP (both taken as unsigned 32-bit) with every value, keys
  // included, and sets mIdx; "There is No Data to Update" when none.
  ShmRtn mUpdate(Tbl* shmUID, int PC, int SP);
  // Overwrites used row recvIdx (mIdx unchanged).
  ShmRtn mUpdate(Tbl* shmUID, int recvIdx) {
    if (oamShmNullTable(shmUID, Obj::sSrc()) || mSelf()->mRefuseUpdate()) return shmRtn_Fail;
    return oamShmUpdateIdx(mSelf(), shmUID, recvIdx, Obj::sSrc(), APP);
  }
  // Frees the first used row with those keys ("There is No Data to Delete"
  // when none) / row recvIdx ("Delete Data Fail [%d]").
  ShmRtn mDelete(Tbl* shmUID, int PC, int SP);
  ShmRtn mDelete(Tbl* shmUID, int recvIdx) {
    if (oamShmNullTable(shmUID, Obj::sSrc())) return shmRtn_Fail;
    return oamShmDeleteIdx(mSelf(), shmUID, recvIdx, Obj::sSrc());
  }

 protected:
  Obj* mSelf() { return static_cast<Obj*>(this); }

  // The select of every used row for which match(id, row) holds.
  template <class Match>
  ShmRtn mSelectWhere(Tbl* shmUID, Match match);

 private:
  // Id of the first used row with those keys, or -1.
  static int sFirstKeyed(Tbl* shmUID, int PC, int SP) {
    const xui64 pc = static_cast<xui32>(PC);
    const xui32 sp = static_cast<xui32>(SP);
    int found = -1;
    oamShmWalkUsed(shmUID, [&](int id, Row* r) {
      if (r->probableCause != pc || r->specialProblem != sp) return oamShmWalk_Next;
      found = id;
      return oamShmWalk_Stop;
    });
    return found;
  }
};

template <class Obj, class Tbl>
template <class Match>
ShmRtn OamShmPfRows<Obj, Tbl>::mSelectWhere(Tbl* shmUID, Match match) {
  const char* src = Obj::sSrc();
  if (oamShmNullTable(shmUID, src)) return shmRtn_Fail;
  Obj* obj = mSelf();
  obj->mSelectedCount = 0;
  obj->mCurrSelectNum = 0;
  if (!oamShmLock(src)) return shmRtn_Fail;
  const xui32 cap = sizeof(obj->mSelectList) / sizeof(obj->mSelectList[0]);
  for (xui32 i = 0; i < shmUID->mMaxEleNum && obj->mSelectedCount < shmUID->mHoldNum && obj->mSelectedCount < cap;
       ++i) {
    Row* row = nullptr;
    if (!shmUID->mFind(static_cast<xi32>(i), &row) || !match(static_cast<int>(i), *row)) continue;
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

template <class Obj, class Tbl>
ShmRtn OamShmPfRows<Obj, Tbl>::mSelectNext(Tbl* shmUID) {
  const char* src = Obj::sSrc();
  if (oamShmNullTable(shmUID, src)) return shmRtn_Fail;
  Obj* obj = mSelf();
  if (static_cast<xui64>(obj->mCurrSelectNum) + 1 >= obj->mSelectedCount) return shmRtn_NoData;
  ++obj->mCurrSelectNum;
  if (!oamShmLock(src)) return shmRtn_Fail;
  const xui32 idx = obj->mSelectList[obj->mCurrSelectNum];
  Row* row = nullptr;
  ShmRtn rtn = shmRtn_Fail;
  if (shmUID->mFind(static_cast<xi32>(idx), &row)) {
    obj->mLoad(row);
    obj->mIdx = static_cast<xi32>(idx);
    rtn = shmRtn_Success;
  }
  rtn = oamShmUnlock(src, rtn);
  if (row == nullptr) ULOG(L_DEB3, APP, src, "mSelect Fail ");
  return rtn;
}

template <class Obj, class Tbl>
ShmRtn OamShmPfRows<Obj, Tbl>::mUpdate(Tbl* shmUID, int PC, int SP) {
  const char* src = Obj::sSrc();
  if (oamShmNullTable(shmUID, src) || mSelf()->mRefuseUpdate()) return shmRtn_Fail;
  if (!oamShmLock(src)) return shmRtn_Fail;
  const int id = sFirstKeyed(shmUID, PC, SP);
  Row* row = nullptr;
  if (id >= 0 && shmUID->mFind(id, &row)) {
    mSelf()->mStore(row);
    mSelf()->mIdx = id;
    return oamShmUnlock(src, mSelf()->writeFile(shmUID));
  }
  ShmRtn rtn = oamShmUnlock(src, shmRtn_Fail);
  ULOG(L_MIN, APP, src, "There is No Data to Update");
  return rtn;
}

template <class Obj, class Tbl>
ShmRtn OamShmPfRows<Obj, Tbl>::mDelete(Tbl* shmUID, int PC, int SP) {
  const char* src = Obj::sSrc();
  if (oamShmNullTable(shmUID, src)) return shmRtn_Fail;
  if (!oamShmLock(src)) return shmRtn_Fail;
  const int id = sFirstKeyed(shmUID, PC, SP);
  if (id < 0) {
    ShmRtn rtn = oamShmUnlock(src, shmRtn_Fail);
    ULOG(L_MIN, APP, src, "There is No Data to Delete");
    return rtn;
  }
  if (!shmUID->mReset(id)) {
    ULOG(L_MIN, APP, src, "Delete Data Fail [%d]", id);
    return oamShmUnlock(src, shmRtn_Fail);
  }
  return oamShmUnlock(src, mSelf()->writeFile(shmUID));
}

#endif  // OAMSHMPFROWS_H
