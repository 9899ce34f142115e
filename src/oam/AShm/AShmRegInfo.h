// Registration information table: the row-access class of the 500-row
// RegInfoShmUID of the OAM common segment (the table and its set-up step
// initRegInfo are in OamShm). Rows are three plain 32-bit numbers compared
// as such: block address, module id, service status.
//
// Follows the current alarm class (AShmAlarm.h) in select buffers, locking
// and file rewriting, with these differences: an empty buffered select is
// shmRtn_Fail (not shmRtn_NoData); the insert makes no second attempt after
// a failed claim of the lowest free row; the key update sets every matching
// row; mDeleteAll exists; mCreateTable takes no lock.
//
// Data file "$QZ_HOME/COMMON/data/OAMC_REG_INFO.data", never loaded back:
// one line per used row in ascending row id, "blkPhy<fs>modId<fs>svcStatus<ls>\n"
// with signed decimals (2147483649 is written -2147483647).
//
// Logging: source name "AShmRegInfo"; the bits of each line as the table's
// reference gives them (mostly APP; the insert, the file rewrite, the lookup
// failure of the row-id update and mCreateTable's count under LIBOAMA).
#ifndef ASHMREGINFO_H
#define ASHMREGINFO_H

#include "OamShm.h"
#include "OamShmUtil.h"

constexpr const char* OAMC_REG_INFO_FILE = "OAMC_REG_INFO.data";

class SHM_OAMC_REG_INFO {
 public:
  xui32 blkPhy;
  xui32 modId;
  xui32 svcStatus;
  // Row id of the row last inserted, loaded by a buffered select or
  // mSelectNext, or changed last by the key update; -1 when none.
  xi32 mIdx;

  static SelectBuffArray sResultArray;

  // A fresh object: the three values 0, mIdx -1.
  SHM_OAMC_REG_INFO();
  ~SHM_OAMC_REG_INFO();
  SHM_OAMC_REG_INFO(const SHM_OAMC_REG_INFO&) = delete;
  SHM_OAMC_REG_INFO& operator=(const SHM_OAMC_REG_INFO&) = delete;

  static Boolean DeleteSelectBuff(SHM_OAMC_REG_INFO* obj);
  static SelectBuff* GetSelectBuff(SHM_OAMC_REG_INFO* obj);

  void mSetZero();
  // Logs the used rows of ids below mHoldNum (DEB3); no lock.
  ShmRtn mCreateTable(RegInfoShmUID* shmUID);
  // Stores the object in the lowest free row ("mPreISet Fail IDX : [%d]",
  // no second attempt, when that claim fails; "mPreSet Fail" when the table
  // is full), sets mIdx and rewrites the file; locked. Nothing is validated:
  // duplicate rows are allowed.
  ShmRtn mInsert(RegInfoShmUID* shmUID);
  // Rewrites the data file; no lock (callers hold the semaphore).
  ShmRtn writeFile(RegInfoShmUID* shmUID);
  // Buffered selects: every used row / rows with both values / rows with
  // the block address. The first row is loaded (with mIdx); shmRtn_Fail
  // ("No Data : ...") when none.
  ShmRtn mSelect(RegInfoShmUID* shmUID);
  ShmRtn mSelect(RegInfoShmUID* shmUID, unsigned blkPhy, unsigned modId);
  ShmRtn mSelect(RegInfoShmUID* shmUID, unsigned blkPhy);
  // Loads used row recvIdx (not mIdx); shmRtn_Fail ("No Data : recvIdx [%d]").
  ShmRtn mSelect(RegInfoShmUID* shmUID, int recvIdx);
  ShmRtn mSelectNext(RegInfoShmUID* shmUID);
  // Sets svcStatus of every row with both values to the object's svcStatus;
  // mIdx becomes the last such row. "There is No Data to Update" when none.
  ShmRtn mUpdate(RegInfoShmUID* shmUID, unsigned blkPhy, unsigned modId);
  // Overwrites used row recvIdx with the three values (mIdx unchanged).
  ShmRtn mUpdate(RegInfoShmUID* shmUID, int recvIdx);
  // Frees every row with both values / with the block address / row recvIdx.
  ShmRtn mDelete(RegInfoShmUID* shmUID, unsigned blkPhy, unsigned modId);
  ShmRtn mDelete(RegInfoShmUID* shmUID, unsigned blkPhy);
  ShmRtn mDelete(RegInfoShmUID* shmUID, int recvIdx);
  // Frees every row and rewrites the file, also when the table was empty
  // (which still gives "There is No Data to Delete" and shmRtn_Fail).
  ShmRtn mDeleteAll(RegInfoShmUID* shmUID);
  int mGetRID() const { return mIdx; }

  // Used by the shared row operations.
  void mLoad(const RegInfoTYPE* row);
  void mStore(RegInfoTYPE* row) const;
  void mCopyFrom(const SHM_OAMC_REG_INFO& other);
  void mLogFound(int id, const RegInfoTYPE* row) const;
};

#endif  // ASHMREGINFO_H
