/*
 * Implements the registration-information row class: the object's three values are copied to and
 * from RegInfoShmUID rows, and most selects and deletes run through the shared ashmrow templates
 * with a matching lambda. The insert and the key update walk the table here and, like every
 * successful change, rewrite the export file before the semaphore is given back. Buffered selects
 * fill the object's entry of sResultArray and load the first copy; mSelectNext hands out the rest,
 * one call at a time.
 */
#include "AShmRegInfo.h"

#include <cstdio>

#include "AShmRowOps.h"

namespace {
// Log source name, also handed to the shared row operations.
const char kSrc[] = "AShmRegInfo";
}  // namespace

SelectBuffArray SHM_OAMC_REG_INFO::sResultArray(20, 2, nullptr, nullptr, nullptr, uFalse);

SHM_OAMC_REG_INFO::SHM_OAMC_REG_INFO() {
  mSetZero();
  ULOG(L_DEB3, APP, kSrc, "create class SHM_OAMC_REG_INFO");
  ULOG(L_DEB3, APP, kSrc, "find semId[%d]", semId);
}

SHM_OAMC_REG_INFO::~SHM_OAMC_REG_INFO() {
  ULOG(L_DEB3, APP, kSrc, "delete class SHM_OAMC_REG_INFO");
  DeleteSelectBuff(this);
}

Boolean SHM_OAMC_REG_INFO::DeleteSelectBuff(SHM_OAMC_REG_INFO* obj) { return ashmrow::deleteSelectBuff(obj, kSrc); }

SelectBuff* SHM_OAMC_REG_INFO::GetSelectBuff(SHM_OAMC_REG_INFO* obj) { return ashmrow::getSelectBuff(obj, kSrc); }

void SHM_OAMC_REG_INFO::mSetZero() {
  blkPhy = 0;
  modId = 0;
  svcStatus = 0;
  mIdx = -1;
}

// mIdx is left to the caller, as in the alarm class.
void SHM_OAMC_REG_INFO::mLoad(const RegInfoTYPE* row) {
  blkPhy = row->blkPhy;
  modId = row->modId;
  svcStatus = row->svcStatus;
}

void SHM_OAMC_REG_INFO::mStore(RegInfoTYPE* row) const {
  row->blkPhy = blkPhy;
  row->modId = modId;
  row->svcStatus = svcStatus;
}

// Copies mIdx too, so rows handed out by mSelectNext bring their row ids.
void SHM_OAMC_REG_INFO::mCopyFrom(const SHM_OAMC_REG_INFO& o) {
  blkPhy = o.blkPhy;
  modId = o.modId;
  svcStatus = o.svcStatus;
  mIdx = o.mIdx;
}

void SHM_OAMC_REG_INFO::mLogFound(int id, const RegInfoTYPE* row) const {
  ULOG(L_DEB3, APP, kSrc, "Find idx(%d) [%d,%d,%d]", id, static_cast<int>(row->blkPhy), static_cast<int>(row->modId),
       static_cast<int>(row->svcStatus));
}

// Takes no semaphore and changes nothing; the loop is bounded by both mHoldNum and mMaxEleNum.
ShmRtn SHM_OAMC_REG_INFO::mCreateTable(RegInfoShmUID* shmUID) {
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  ULOG(L_DEB3, LIBOAMA, kSrc, "shmUID->mMaxEleNum[%d]", static_cast<int>(shmUID->mHoldNum));
  for (xui32 i = 0; i < shmUID->mHoldNum && i < shmUID->mMaxEleNum; ++i) {
    RegInfoTYPE* r = nullptr;
    if (!shmUID->mFind(static_cast<xi32>(i), &r)) continue;
    ULOG(L_DEB3, APP, kSrc, "Find idx(%d) [%d#%d#%d]", static_cast<int>(i), static_cast<int>(r->blkPhy),
         static_cast<int>(r->modId), static_cast<int>(r->svcStatus));
  }
  return shmRtn_Success;
}

ShmRtn SHM_OAMC_REG_INFO::mInsert(RegInfoShmUID* shmUID) {
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  if (!oamShmLock(kSrc)) return shmRtn_Fail;
  // A negative result sends the claim to mPreSet, which picks the id itself.
  xi32 uid = oamShmLowestFree(shmUID);
  RegInfoTYPE* row = nullptr;
  if (uid >= 0) {
    ULOG(L_DEB3, LIBOAMA, kSrc, "find empty space [%d]", uid);
    // When the lowest free row cannot be claimed, mPreSet is never tried; the insert fails with
    // the semaphore given back.
    if (!shmUID->mPreISet(uid, &row, nullptr, uFalse)) {
      ULOG(L_MAJ, LIBOAMA, kSrc, "mPreISet Fail IDX : [%d]", uid);
      return oamShmUnlock(kSrc, shmRtn_Fail);
    }
  } else if (!shmUID->mPreSet(&uid, &row)) {
    ULOG(L_MIN, LIBOAMA, kSrc, "mPreSet Fail");
    return oamShmUnlock(kSrc, shmRtn_Fail);
  }
  mStore(row);
  mIdx = uid;
  ULOG(L_DEB3, LIBOAMA, kSrc, "Insert blkPhy[%d], modId[%d]", static_cast<int>(blkPhy), static_cast<int>(modId));
  // The rewrite happens under the semaphore; a failed rewrite returns shmRtn_Fail but keeps the
  // new row.
  return oamShmUnlock(kSrc, writeFile(shmUID));
}

ShmRtn SHM_OAMC_REG_INFO::writeFile(RegInfoShmUID* shmUID) {
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  OamShmFileWriter out;
  if (!out.mOpen(OAMC_REG_INFO_FILE)) {
    ULOG(L_MIN, LIBOAMA, kSrc, "File handler is NULL");
    return shmRtn_Fail;
  }
  const char fs = fieldSeparator[0];
  oamShmWalkUsed(shmUID, [&](int, RegInfoTYPE* r) {
    // Three values of at most 11 characters each ("-2147483648"), three separators and the newline
    // need 37 bytes, so a line is never cut.
    char line[64];
    snprintf(line, sizeof(line), "%d%c%d%c%d%c\n", static_cast<int>(r->blkPhy), fs, static_cast<int>(r->modId), fs,
             static_cast<int>(r->svcStatus), lineSeparator);
    ULOG(L_DEB3, LIBOAMA, kSrc, "write : [%s]", line);
    out.mWrite(line);
    return oamShmWalk_Next;
  });
  return out.mCommit() ? shmRtn_Success : shmRtn_Fail;
}

// The log shows the object's own blkPhy and modId, which this select does not use as a filter.
ShmRtn SHM_OAMC_REG_INFO::mSelect(RegInfoShmUID* shmUID) {
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  xui32 count = 0;
  ShmRtn rtn = ashmrow::selectInto(this, shmUID, [](const RegInfoTYPE&) { return true; }, kSrc, &count);
  if (rtn != shmRtn_Success) return rtn;
  if (count > 0) return shmRtn_Success;
  ULOG(L_DEB3, APP, kSrc, "No Data : blkPhy[%d], modId[%d]", static_cast<int>(blkPhy), static_cast<int>(modId));
  return shmRtn_Fail;
}

ShmRtn SHM_OAMC_REG_INFO::mSelect(RegInfoShmUID* shmUID, unsigned blkPhyArg, unsigned modIdArg) {
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  xui32 count = 0;
  ShmRtn rtn = ashmrow::selectInto(
      this, shmUID, [&](const RegInfoTYPE& r) { return r.blkPhy == blkPhyArg && r.modId == modIdArg; }, kSrc, &count);
  if (rtn != shmRtn_Success) return rtn;
  if (count > 0) return shmRtn_Success;
  ULOG(L_DEB3, APP, kSrc, "No Data : blkPhy[%d], modId[%d]", static_cast<int>(blkPhyArg), static_cast<int>(modIdArg));
  return shmRtn_Fail;
}

// An unsigned argument picks this overload; an int picks the row-id select, so mSelect(shmUID, 3)
// loads row 3 while mSelect(shmUID, 3u) selects rows with blkPhy 3.
ShmRtn SHM_OAMC_REG_INFO::mSelect(RegInfoShmUID* shmUID, unsigned blkPhyArg) {
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  xui32 count = 0;
  ShmRtn rtn =
      ashmrow::selectInto(this, shmUID, [&](const RegInfoTYPE& r) { return r.blkPhy == blkPhyArg; }, kSrc, &count);
  if (rtn != shmRtn_Success) return rtn;
  if (count > 0) return shmRtn_Success;
  ULOG(L_DEB3, APP, kSrc, "No Data : blkPhy[%d]", static_cast<int>(blkPhyArg));
  return shmRtn_Fail;
}

// mIdx is not changed; a semaphore failure passes through as shmRtn_Fail.
ShmRtn SHM_OAMC_REG_INFO::mSelect(RegInfoShmUID* shmUID, int recvIdx) {
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  bool found = false;
  ShmRtn rtn = ashmrow::selectIdx(this, shmUID, recvIdx, kSrc, &found);
  if (rtn != shmRtn_Success) return rtn;
  if (found) return shmRtn_Success;
  ULOG(L_DEB3, APP, kSrc, "No Data : recvIdx [%d]", recvIdx);
  return shmRtn_Fail;
}

ShmRtn SHM_OAMC_REG_INFO::mSelectNext(RegInfoShmUID* shmUID) {
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  return ashmrow::selectNext(this, kSrc);
}

// The walk never stops early, so every matching row gets the object's svcStatus and mIdx ends at
// the highest matching id; blkPhy and modId in the rows stay as they are.
ShmRtn SHM_OAMC_REG_INFO::mUpdate(RegInfoShmUID* shmUID, unsigned blkPhyArg, unsigned modIdArg) {
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  if (!oamShmLock(kSrc)) return shmRtn_Fail;
  bool changed = false;
  oamShmWalkUsed(shmUID, [&](int id, RegInfoTYPE* r) {
    if (r->blkPhy == blkPhyArg && r->modId == modIdArg) {
      r->svcStatus = svcStatus;
      mIdx = id;
      changed = true;
    }
    return oamShmWalk_Next;
  });
  if (changed) return oamShmUnlock(kSrc, writeFile(shmUID));
  // The semaphore is given back before the log line, so logging is never done while it is held.
  ShmRtn rtn = oamShmUnlock(kSrc, shmRtn_Fail);
  ULOG(L_MIN, APP, kSrc, "There is No Data to Update");
  return rtn;
}

// Lookup failures are logged under LIBOAMA here, unlike the alarm class.
ShmRtn SHM_OAMC_REG_INFO::mUpdate(RegInfoShmUID* shmUID, int recvIdx) {
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  return oamShmUpdateIdx(this, shmUID, recvIdx, kSrc, LIBOAMA);
}

ShmRtn SHM_OAMC_REG_INFO::mDelete(RegInfoShmUID* shmUID, unsigned blkPhyArg, unsigned modIdArg) {
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  return ashmrow::deleteWhere(
      this, shmUID, [&](int, const RegInfoTYPE& r) { return r.blkPhy == blkPhyArg && r.modId == modIdArg; }, kSrc);
}

ShmRtn SHM_OAMC_REG_INFO::mDelete(RegInfoShmUID* shmUID, unsigned blkPhyArg) {
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  return ashmrow::deleteWhere(this, shmUID, [&](int, const RegInfoTYPE& r) { return r.blkPhy == blkPhyArg; }, kSrc);
}

// The same int/unsigned choice as the selects: mDelete(shmUID, 3) frees row 3, mDelete(shmUID, 3u)
// frees every row with blkPhy 3.
ShmRtn SHM_OAMC_REG_INFO::mDelete(RegInfoShmUID* shmUID, int recvIdx) {
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  return oamShmDeleteIdx(this, shmUID, recvIdx, kSrc);
}

ShmRtn SHM_OAMC_REG_INFO::mDeleteAll(RegInfoShmUID* shmUID) {
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  // rewriteAlways makes an empty table still rewrite its file, yet the call returns shmRtn_Fail
  // since nothing was freed.
  return ashmrow::deleteWhere(this, shmUID, [](int, const RegInfoTYPE&) { return true; }, kSrc, true);
}
