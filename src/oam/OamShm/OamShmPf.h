// Threshold profile table: the 50-row ProfileShmUID of the OAM common
// segment, its loader and its row-access class.
//
// Data file "$QZ_HOME/COMMON/data/FLT_THRESHOLD_PROFILE.data": one line per
// used row in ascending row id, eleven decimal fields, each followed by the
// field separator, the last by the line separator, then a newline:
//   sysType probableCause specialProblem orderType unitType chgRptDstFlag
//   criVal majVal minVal condType condVal
// e.g. "1#1280#0#1#0#0#90#80#70#0#0;\n". 32-bit values are written as signed
// decimals; the loader reads fields 1 to 3 with chkNumVal (decimal, or hex
// when the text holds "0x"), the others as decimals, and takes every 32-bit
// value back zero-extended, so a probable cause of 2^31 and above (written
// negative) is found again after a reload. Reading rules: oamShmReadRecords
// (OamShmUtil.h); records land in rows 0, 1, 2, ... in file order.
//
// Row-access objects are process-local, one per user. Every table operation
// takes the segment semaphore (semId, set by initShm) and rewrites the data
// file while it still holds it after every successful change.
//
// Logging: source name "OamShmPf"; entry/exit and argument lines under
// LIBOAMA, the rest under APP.
#ifndef OAMSHMPF_H
#define OAMSHMPF_H

#include <cstdint>

#include "OamShm.h"
#include "OamShmPfRows.h"

constexpr const char* FLT_THRESHOLD_PROFILE_FILE = "FLT_THRESHOLD_PROFILE.data";

class SHM_FLT_THRESHOLD_PROFILE : public OamShmPfRows<SHM_FLT_THRESHOLD_PROFILE, ProfileShmUID> {
 public:
  // One row's values, narrower than the row: a loaded row keeps the low 16
  // bits of sysType and specialProblem and the low 32 of probableCause; a
  // stored row gets them widened with zeros.
  xui16 sysType;
  xui32 probableCause;
  xui16 specialProblem;
  uint8_t orderType;
  uint8_t unitType;
  uint8_t chgRptDstFlag;
  xui32 criVal;
  xui32 majVal;
  xui32 minVal;
  uint8_t condType;
  xui32 condVal;
  // Select state: the row ids found by the last select (ascending), how many,
  // and the position of the row last loaded.
  xui32 mSelectList[1000];
  xui32 mSelectedCount;
  xui32 mCurrSelectNum;
  // Row id last loaded by a select or mSelectNext, or written by mInsert or
  // the keyed mUpdate; -1 before any.
  xi32 mIdx;

  // Starts with every value 0, no selection and mIdx -1.
  SHM_FLT_THRESHOLD_PROFILE();
  ~SHM_FLT_THRESHOLD_PROFILE();
  SHM_FLT_THRESHOLD_PROFILE(const SHM_FLT_THRESHOLD_PROFILE&) = delete;
  SHM_FLT_THRESHOLD_PROFILE& operator=(const SHM_FLT_THRESHOLD_PROFILE&) = delete;

  // The eleven values 0; the select state and mIdx stay.
  void mSetZero();
  // Stores the values in the lowest free row (the family's rotating claim
  // when that fails), sets mIdx and rewrites the file. Values are not
  // validated: two rows may share their keys. shmRtn_Fail ("mInsert Fail")
  // when no row can be taken; a failed rewrite gives shmRtn_Fail with the row
  // kept.
  ShmRtn mInsert(ProfileShmUID* shmUID);
  // Rewrites the data file from the table (no lock: callers hold semId).
  // shmRtn_Fail ("File handler is NULL") when the file cannot be written.
  ShmRtn writeFile(ProfileShmUID* shmUID);
  // mCreateTable, the four selects, mSelectNext, both mUpdate and both
  // mDelete: OamShmPfRows.h.
  int mGetRID() const { return mIdx; }

  // Used by the shared profile operations.
  void mLoad(const ProfileTYPE* row);
  void mStore(ProfileTYPE* row) const;
  void mLogFound(int idx, const ProfileTYPE* row) const;
  Boolean mRefuseUpdate() const { return uFalse; }
  static const char* sSrc() { return "OamShmPf"; }
};

#endif  // OAMSHMPF_H
