// Current alarm table: the row-access class of the 500-row OamaAlarmShmUID
// of the OAM common segment (the table itself and its set-up step
// initOamaAlarm are in OamShm). The event library raises, re-grades and
// clears alarms through it; every OAM process of the host works on the same
// rows.
//
// Data file "$QZ_HOME/COMMON/data/OAMA_FLT_CUR_ALARM.data": an export for
// readers outside the system, never loaded back (a new segment starts with
// an empty table). Rewritten whole after every change, one line per used row
// in ascending row id, 13 fields each followed by the field separator, the
// last by the line separator, then a newline:
//   seqNo probableCause specialProblem printRefNum alarmLevel occurTime
//   hostId vClusterId vServerId thresholdVal info procKey ipcId
// (numbers as signed decimals of their low 32 bits, texts as stored).
//
// Locking: the operations marked "locked" take the segment semaphore (semId,
// not re-entrant: never call one while this process holds it) and give it
// back on every path; the table's own mutex is taken inside, only to claim or
// free a slot. Row contents are read and written under the semaphore only.
//
// Select buffers: each object that runs a buffered select (or mSelectNext)
// owns one entry of the process-wide sResultArray with an array of 500 row
// objects holding copies of the selected rows; it is freed with the object.
// The row objects are process-local and single-threaded; objects with static
// storage duration must not outlive sResultArray.
//
// Results: shmRtn_Success, shmRtn_Fail (with a log line), shmRtn_NoData for an
// empty buffered select and for mSelectNext past the end. Logging: source
// name "AShmAlarm", under APP except "invalid parameter(...)" (LIBOAMA).
#ifndef ASHMALARM_H
#define ASHMALARM_H

#include <cstdint>

#include "OamShm.h"
#include "OamShmUtil.h"

constexpr const char* OAMA_FLT_CUR_ALARM_FILE = "OAMA_FLT_CUR_ALARM.data";

class SHM_OAMA_FLT_CUR_ALARM {
 public:
  // One row's values: a loaded row keeps the low 32 bits of seqNo and
  // probableCause and the low 16 of specialProblem; a stored row gets them
  // widened with zeros.
  xui32 seqNo;
  xui32 probableCause;
  xui16 specialProblem;
  char printRefNum[OAM_PRINT_REF_NUM_SIZE];
  uint8_t alarmLevel;
  char occurTime[OAM_OCCUR_TIME_SIZE];
  xui32 hostId;
  xui32 vClusterId;
  xui32 vServerId;
  xui32 thresholdVal;
  char info[OAM_INFO_SIZE];
  char procKey[OAM_PROC_KEY_SIZE];
  xui32 mIpcId;  // the row's ipcId
  // Row id of the row last inserted, or loaded by a buffered select,
  // mSelectNext or the identity select; -1 when none.
  xi32 mIdx;

  // The select buffers of every object of the process.
  static SelectBuffArray sResultArray;

  // A fresh object: every number 0, every text empty, mIdx -1.
  SHM_OAMA_FLT_CUR_ALARM();
  // Frees the object's select buffer (DeleteSelectBuff).
  ~SHM_OAMA_FLT_CUR_ALARM();
  SHM_OAMA_FLT_CUR_ALARM(const SHM_OAMA_FLT_CUR_ALARM&) = delete;
  SHM_OAMA_FLT_CUR_ALARM& operator=(const SHM_OAMA_FLT_CUR_ALARM&) = delete;

  // The object's select buffer and its entry freed; uFalse ("not found buff
  // for obj(0x%x)") when it has none.
  static Boolean DeleteSelectBuff(SHM_OAMA_FLT_CUR_ALARM* obj);
  // The object's entry, created on first use; null when the array refuses it.
  static SelectBuff* GetSelectBuff(SHM_OAMA_FLT_CUR_ALARM* obj);

  // Back to the fresh state.
  void mSetZero();
  // Logs the used rows of ids below mHoldNum (DEB3); locked.
  ShmRtn mCreateTable(OamaAlarmShmUID* shmUID);
  // Refuses an empty printRefNum or occurTime (MAJ, nothing locked), cuts the
  // texts to their fields (the cuts stay in the object), stores the object in
  // the lowest free row (the family's rotating claim when that claim fails;
  // "mInsert Fail" when no row can be taken), sets mIdx and rewrites the
  // file; locked. A failed rewrite gives shmRtn_Fail with the row kept.
  ShmRtn mInsert(OamaAlarmShmUID* shmUID);
  // Rewrites the data file from the table; takes no lock (callers hold the
  // semaphore). shmRtn_Fail ("File handler is NULL") when it cannot.
  ShmRtn writeFile(OamaAlarmShmUID* shmUID);
  // Buffered selects: every used row / the rows with probableCause PC (taken
  // as unsigned 32-bit) and specialProblem SP. The first row is loaded (with
  // mIdx); shmRtn_NoData when none; locked.
  ShmRtn mSelect(OamaAlarmShmUID* shmUID);
  ShmRtn mSelect(OamaAlarmShmUID* shmUID, int PC, int SP);
  // Loads used row recvIdx (not mIdx); shmRtn_Fail when it is not there.
  ShmRtn mSelect(OamaAlarmShmUID* shmUID, int recvIdx);
  // Identity select: loads (with mIdx) the lowest used row whose probable
  // cause is PC (unsigned 32-bit), special problem SP (-1: any), host,
  // cluster and server equal, whose info begins with mInfo (any when mInfo
  // begins with "notUse") and procKey with mProcKey (likewise); shmRtn_Fail
  // when none, or for a null text. The select buffer stays as it is.
  ShmRtn mSelect(OamaAlarmShmUID* shmUID, int PC, int SP, unsigned hostID, unsigned cluId, unsigned srvId,
                 const char* mInfo, const char* mProcKey);
  // Next row of the last buffered select (no lock).
  ShmRtn mSelectNext(OamaAlarmShmUID* shmUID);
  // Overwrites used row recvIdx with the object's values (mIdx unchanged) and
  // rewrites the file; "There is No Data to Update" when it is not there.
  ShmRtn mUpdate(OamaAlarmShmUID* shmUID, int recvIdx);
  // Frees every row with probable cause PC (unsigned 32-bit) and special
  // problem SP / row recvIdx / every row whose printRefNum contains the text
  // (an empty text: every row) / every row of the virtual cluster. Key deletes
  // that free nothing give "There is No Data to Delete" and leave the file.
  ShmRtn mDelete(OamaAlarmShmUID* shmUID, int PC, int SP);
  ShmRtn mDelete(OamaAlarmShmUID* shmUID, int recvIdx);
  ShmRtn mDelete(OamaAlarmShmUID* shmUID, const char* printRefNum);
  ShmRtn mDelete(OamaAlarmShmUID* shmUID, unsigned vClusterId);
  int mGetRID() const { return mIdx; }

  // Used by the shared row operations.
  void mLoad(const OamaAlarmTYPE* row);
  void mStore(OamaAlarmTYPE* row) const;
  void mCopyFrom(const SHM_OAMA_FLT_CUR_ALARM& other);
  void mLogFound(int id, const OamaAlarmTYPE* row) const;
};

#endif  // ASHMALARM_H
