/*
 * Implements the current-alarm row class: each call copies values between the object's own fields
 * and rows of the shared OamaAlarmShmUID table, under the segment semaphore where the header marks
 * it locked. mLoad, mStore and mCopyFrom are the converters the shared ashmrow templates call, so
 * the buffered selects, mSelectNext, the row-id select and the key deletes run through
 * AShmRowOps.h, while the insert, the identity select and the file rewrite walk the table here.
 * Every change that succeeds ends in writeFile while the semaphore is still held, so the export
 * file follows the table. Texts read from shared rows are copied into bounded, terminated buffers
 * before they are printed, compared or searched.
 */
#include "AShmAlarm.h"

#include <cstdio>
#include <cstring>

#include "AShmRowOps.h"
#include "IpcUtil.h"

namespace {

// Log source name of every line written here; it is also handed to the shared row operations and
// lock helpers so that their lines carry it too.
const char kSrc[] = "AShmAlarm";
// Longest data line: 13 numbers and texts of at most 6 + 19 + 1,024 + 128
// characters, 13 separators and the newline.
constexpr size_t kLineSize = 1536;

// Whether a row text (bounded by its field) begins with `prefix`.
bool sBegins(const char* rowText, size_t size, const char* prefix) {
  // The prefix must be strictly shorter than the field, so with an 8-byte field a stored
  // 8-character text never matches itself; an empty prefix gives n 0 and matches any row. strncmp
  // reads at most n bytes, all inside the field since n < size.
  const size_t n = strlen(prefix);
  return n < size && strncmp(rowText, prefix, n) == 0;
}

// Only the first six characters are compared, so "notUse" and any text that begins with it, such
// as "notUsed", turn the identity select's text test off.
bool sNotUse(const char* text) { return strncmp(text, "notUse", 6) == 0; }

// The texts of a row, each ended inside its field: the row lies in shared
// memory and is never trusted to be terminated.
struct RowTexts {
  char ref[OAM_PRINT_REF_NUM_SIZE];
  char time[OAM_OCCUR_TIME_SIZE];
  char info[OAM_INFO_SIZE];
  char key[OAM_PROC_KEY_SIZE];
  explicit RowTexts(const OamaAlarmTYPE* r) {
    oamShmCopyText(ref, r->printRefNum, sizeof(ref));
    oamShmCopyText(time, r->occurTime, sizeof(time));
    oamShmCopyText(info, r->info, sizeof(info));
    oamShmCopyText(key, r->procKey, sizeof(key));
  }
};

}  // namespace

// Keyed by object address in ashmrow::getSelectBuff and deleteSelectBuff; an object gets an entry
// only when it first runs a buffered select or mSelectNext.
SelectBuffArray SHM_OAMA_FLT_CUR_ALARM::sResultArray(20, 2, nullptr, nullptr, nullptr, uFalse);

// mSetZero leaves mIdx at -1, the "no row" value that mGetRID reports until an insert or a select
// sets it.
SHM_OAMA_FLT_CUR_ALARM::SHM_OAMA_FLT_CUR_ALARM() {
  mSetZero();
  ULOG(L_DEB3, APP, kSrc, "create class SHM_OAMA_FLT_CUR_ALARM");
  ULOG(L_DEB3, APP, kSrc, "find : semId[%d]", semId);
}

// The buffer's row objects are of this class too, so deleting them runs this destructor for each
// one; their own DeleteSelectBuff calls find no entry and log "not found buff".
SHM_OAMA_FLT_CUR_ALARM::~SHM_OAMA_FLT_CUR_ALARM() {
  ULOG(L_DEB3, APP, kSrc, "delete class SHM_OAMA_FLT_CUR_ALARM");
  DeleteSelectBuff(this);
}

Boolean SHM_OAMA_FLT_CUR_ALARM::DeleteSelectBuff(SHM_OAMA_FLT_CUR_ALARM* obj) {
  return ashmrow::deleteSelectBuff(obj, kSrc);
}

SelectBuff* SHM_OAMA_FLT_CUR_ALARM::GetSelectBuff(SHM_OAMA_FLT_CUR_ALARM* obj) {
  return ashmrow::getSelectBuff(obj, kSrc);
}

// mIpcId is zeroed too, so a fresh object stored by mInsert writes ipcId 0.
void SHM_OAMA_FLT_CUR_ALARM::mSetZero() {
  seqNo = 0;
  probableCause = 0;
  specialProblem = 0;
  memset(printRefNum, 0, sizeof(printRefNum));
  alarmLevel = 0;
  memset(occurTime, 0, sizeof(occurTime));
  hostId = 0;
  vClusterId = 0;
  vServerId = 0;
  thresholdVal = 0;
  memset(info, 0, sizeof(info));
  memset(procKey, 0, sizeof(procKey));
  mIpcId = 0;
  mIdx = -1;
}

// Leaves mIdx alone: selectInto and the identity select set it right after, and the row-id select
// keeps the old value on purpose.
void SHM_OAMA_FLT_CUR_ALARM::mLoad(const OamaAlarmTYPE* row) {
  seqNo = static_cast<xui32>(row->seqNo);
  probableCause = static_cast<xui32>(row->probableCause);
  specialProblem = static_cast<xui16>(row->specialProblem);
  oamShmCopyText(printRefNum, row->printRefNum, sizeof(printRefNum));
  alarmLevel = row->alarmLevel;
  oamShmCopyText(occurTime, row->occurTime, sizeof(occurTime));
  hostId = row->hostId;
  vClusterId = row->vClusterId;
  vServerId = row->vServerId;
  thresholdVal = row->thresholdVal;
  oamShmCopyText(info, row->info, sizeof(info));
  oamShmCopyText(procKey, row->procKey, sizeof(procKey));
  mIpcId = row->ipcId;
}

// mIdx is not written; the row's id is the slot the caller chose (mInsert's claim, the row-id
// update).
void SHM_OAMA_FLT_CUR_ALARM::mStore(OamaAlarmTYPE* row) const {
  row->seqNo = seqNo;
  row->probableCause = probableCause;
  row->specialProblem = specialProblem;
  oamShmCopyText(row->printRefNum, printRefNum, sizeof(row->printRefNum));
  row->alarmLevel = alarmLevel;
  oamShmCopyText(row->occurTime, occurTime, sizeof(row->occurTime));
  row->hostId = hostId;
  row->vClusterId = vClusterId;
  row->vServerId = vServerId;
  row->thresholdVal = thresholdVal;
  oamShmCopyText(row->info, info, sizeof(row->info));
  oamShmCopyText(row->procKey, procKey, sizeof(row->procKey));
  row->ipcId = mIpcId;
}

// Unlike mLoad this copies mIdx, so a row handed out of the select buffer brings the id recorded
// when it was selected.
void SHM_OAMA_FLT_CUR_ALARM::mCopyFrom(const SHM_OAMA_FLT_CUR_ALARM& o) {
  seqNo = o.seqNo;
  probableCause = o.probableCause;
  specialProblem = o.specialProblem;
  memcpy(printRefNum, o.printRefNum, sizeof(printRefNum));
  alarmLevel = o.alarmLevel;
  memcpy(occurTime, o.occurTime, sizeof(occurTime));
  hostId = o.hostId;
  vClusterId = o.vClusterId;
  vServerId = o.vServerId;
  thresholdVal = o.thresholdVal;
  memcpy(info, o.info, sizeof(info));
  memcpy(procKey, o.procKey, sizeof(procKey));
  mIpcId = o.mIpcId;
  mIdx = o.mIdx;
}

// Called for each row copied by selectInto and for the row found by selectIdx; only the probable
// cause and special problem are logged.
void SHM_OAMA_FLT_CUR_ALARM::mLogFound(int id, const OamaAlarmTYPE* row) const {
  ULOG(L_DEB3, APP, kSrc, "Find idx(%d) [Pc:%d,SP:%d]", id, static_cast<int>(static_cast<xui32>(row->probableCause)),
       static_cast<int>(row->specialProblem));
}

// The loop stops at the smaller of mHoldNum and mMaxEleNum and skips ids that mFind reports
// unused; it only logs, but holds the semaphore so no row is rewritten while it is read.
ShmRtn SHM_OAMA_FLT_CUR_ALARM::mCreateTable(OamaAlarmShmUID* shmUID) {
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  ULOG(L_DEB3, APP, kSrc, "shmUID->mMaxEleNum[%d]", static_cast<int>(shmUID->mHoldNum));
  if (!oamShmLock(kSrc)) return shmRtn_Fail;
  for (xui32 i = 0; i < shmUID->mHoldNum && i < shmUID->mMaxEleNum; ++i) {
    OamaAlarmTYPE* r = nullptr;
    if (!shmUID->mFind(static_cast<xi32>(i), &r)) continue;
    IpcAddrText ipc;
    IpcAddrID addr;
    addr.value = r->ipcId;
    RowTexts t(r);
    ULOG(L_DEB3, APP, kSrc, "Find idx(%d) [%d#%d#%d#%s#%d#%s#%d#%d#%d#%d#%s#%s#%s]", static_cast<int>(i),
         static_cast<int>(static_cast<xui32>(r->seqNo)), static_cast<int>(static_cast<xui32>(r->probableCause)),
         static_cast<int>(r->specialProblem), t.ref, r->alarmLevel, t.time, static_cast<int>(r->hostId),
         static_cast<int>(r->vClusterId), static_cast<int>(r->vServerId), static_cast<int>(r->thresholdVal), t.info,
         t.key, ipcUtilAddrID2Str(addr, &ipc));
  }
  return oamShmUnlock(kSrc, shmRtn_Success);
}

ShmRtn SHM_OAMA_FLT_CUR_ALARM::mInsert(OamaAlarmShmUID* shmUID) {
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  // Both checks come before the lock, so a refused insert takes neither the semaphore nor a row.
  if (printRefNum[0] == '\0') {
    ULOG(L_MAJ, APP, kSrc, "violate constraint: length(printRefNum) is zero");
    return shmRtn_Fail;
  }
  // Writing the last byte as a terminator cuts an overlong text in the object itself, so the
  // stored row and the caller's object hold the same cut text.
  printRefNum[OAM_PRINT_REF_NUM_SIZE - 1] = '\0';
  if (occurTime[0] == '\0') {
    ULOG(L_MAJ, APP, kSrc, "violate constraint: length(occurTime) is zero");
    return shmRtn_Fail;
  }
  occurTime[OAM_OCCUR_TIME_SIZE - 1] = '\0';
  info[OAM_INFO_SIZE - 1] = '\0';
  procKey[OAM_PROC_KEY_SIZE - 1] = '\0';
  if (!oamShmLock(kSrc)) return shmRtn_Fail;
  xi32 uid = -1;
  OamaAlarmTYPE* row = nullptr;
  // On a failed claim the semaphore is given back with shmRtn_Fail and mIdx keeps its old value.
  if (!oamShmClaimRow(shmUID, &uid, &row, kSrc)) return oamShmUnlock(kSrc, shmRtn_Fail);
  mStore(row);
  mIdx = uid;
  // The file is rewritten before the unlock, so no other process changes the table between the
  // store and the export.
  return oamShmUnlock(kSrc, writeFile(shmUID));
}

ShmRtn SHM_OAMA_FLT_CUR_ALARM::writeFile(OamaAlarmShmUID* shmUID) {
  ULOG(L_MIN, APP, kSrc, "writeFile");
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  OamShmFileWriter out;
  if (!out.mOpen(OAMA_FLT_CUR_ALARM_FILE)) {
    ULOG(L_MIN, APP, kSrc, "File handler is NULL");
    return shmRtn_Fail;
  }
  // Only the first character of fieldSeparator is used; lineSeparator follows the thirteenth
  // field, then the newline.
  const char fs = fieldSeparator[0];
  oamShmWalkUsed(shmUID, [&](int, OamaAlarmTYPE* r) {
    RowTexts t(r);
    char line[kLineSize];
    // Numbers are cast to int, so a stored 4294967295 is written as -1; snprintf cuts a longer
    // line at kLineSize - 1 characters rather than overflowing.
    snprintf(line, sizeof(line), "%d%c%d%c%d%c%s%c%d%c%s%c%d%c%d%c%d%c%d%c%s%c%s%c%d%c\n",
             static_cast<int>(static_cast<xui32>(r->seqNo)), fs,
             static_cast<int>(static_cast<xui32>(r->probableCause)), fs, static_cast<int>(r->specialProblem), fs,
             t.ref, fs, r->alarmLevel, fs, t.time, fs, static_cast<int>(r->hostId), fs, static_cast<int>(r->vClusterId), fs,
             static_cast<int>(r->vServerId), fs, static_cast<int>(r->thresholdVal), fs, t.info, fs, t.key, fs,
             static_cast<int>(r->ipcId), lineSeparator);
    ULOG(L_MIN, APP, kSrc, "write : [%s]", line);
    out.mWrite(line);
    return oamShmWalk_Next;
  });
  if (!out.mCommit()) return shmRtn_Fail;
  ULOG(L_MIN, APP, kSrc, "writeFile");
  return shmRtn_Success;
}

// Matches every used row, at most 500 copies; unlike the registration table, an empty table gives
// shmRtn_NoData here, not shmRtn_Fail.
ShmRtn SHM_OAMA_FLT_CUR_ALARM::mSelect(OamaAlarmShmUID* shmUID) {
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  xui32 count = 0;
  ShmRtn rtn = ashmrow::selectInto(this, shmUID, [](const OamaAlarmTYPE&) { return true; }, kSrc, &count);
  if (rtn != shmRtn_Success) return rtn;
  return count > 0 ? shmRtn_Success : shmRtn_NoData;
}

ShmRtn SHM_OAMA_FLT_CUR_ALARM::mSelect(OamaAlarmShmUID* shmUID, int PC, int SP) {
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  // PC and SP are reinterpreted as unsigned 32-bit, so -1 means 4294967295 and matches only rows
  // holding that value; it is no wildcard as in the identity select.
  const xui64 pc = static_cast<xui32>(PC);
  const xui32 sp = static_cast<xui32>(SP);
  xui32 count = 0;
  ShmRtn rtn = ashmrow::selectInto(
      this, shmUID, [&](const OamaAlarmTYPE& r) { return r.probableCause == pc && r.specialProblem == sp; }, kSrc,
      &count);
  if (rtn != shmRtn_Success) return rtn;
  return count > 0 ? shmRtn_Success : shmRtn_NoData;
}

// selectIdx does not set mIdx, so afterwards mIdx still names the row it named before; a semaphore
// failure and an absent row both give shmRtn_Fail.
ShmRtn SHM_OAMA_FLT_CUR_ALARM::mSelect(OamaAlarmShmUID* shmUID, int recvIdx) {
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  bool found = false;
  ShmRtn rtn = ashmrow::selectIdx(this, shmUID, recvIdx, kSrc, &found);
  return (rtn == shmRtn_Success && found) ? shmRtn_Success : shmRtn_Fail;
}

ShmRtn SHM_OAMA_FLT_CUR_ALARM::mSelect(OamaAlarmShmUID* shmUID, int PC, int SP, unsigned hostID, unsigned cluId,
                                       unsigned srvId, const char* mInfo, const char* mProcKey) {
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  // Checked before the lock and before the texts are logged, so a null text fails without touching
  // the table.
  if (mInfo == nullptr || mProcKey == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(%s=null)", mInfo == nullptr ? "mInfo" : "mProcKey");
    return shmRtn_Fail;
  }
  ULOG(L_DEB3, APP, kSrc, "PC [%d], SP[%d], hostid [%d], cluID [%d], srvId [%d]", PC, SP, static_cast<int>(hostID),
       static_cast<int>(cluId), static_cast<int>(srvId));
  ULOG(L_DEB3, APP, kSrc, "info [%s], mProcKey[%s]", mInfo, mProcKey);
  if (!oamShmLock(kSrc)) return shmRtn_Fail;
  ULOG(L_DEB3, APP, kSrc, "[PC,SP,hID,cID,sID,mInfo,mProcKey]");
  const xui64 pc = static_cast<xui32>(PC);
  const bool anyInfo = sNotUse(mInfo);
  const bool anyKey = sNotUse(mProcKey);
  bool found = false;
  // The walk stops at the first match, so with several matching rows repeated calls return the
  // same one; the select buffer is not touched and mSelectNext still follows the last buffered
  // select.
  oamShmWalkUsed(shmUID, [&](int id, OamaAlarmTYPE* r) {
    if (r->probableCause != pc) return oamShmWalk_Next;
    // SP -1 skips this test; any other value is compared as unsigned 32-bit.
    if (SP != -1 && r->specialProblem != static_cast<xui32>(SP)) return oamShmWalk_Next;
    // Host, cluster and server must always match exactly; none of them has a wildcard.
    if (r->hostId != hostID || r->vClusterId != cluId || r->vServerId != srvId) return oamShmWalk_Next;
    // mInfo "disk" matches a row info "disk /var full" but not "/var disk"; an mInfo beginning
    // with "notUse" skips the test.
    if (!anyInfo && !sBegins(r->info, sizeof(r->info), mInfo)) return oamShmWalk_Next;
    if (!anyKey && !sBegins(r->procKey, sizeof(r->procKey), mProcKey)) return oamShmWalk_Next;
    mLoad(r);
    mIdx = id;
    ULOG(L_DEB3, APP, kSrc, "Find! idx(%d) [%d,%d,%d,%d,%d,%s,%s]", id, static_cast<int>(probableCause),
         static_cast<int>(specialProblem), static_cast<int>(hostId), static_cast<int>(vClusterId),
         static_cast<int>(vServerId), info, procKey);
    found = true;
    return oamShmWalk_Stop;
  });
  return oamShmUnlock(kSrc, found ? shmRtn_Success : shmRtn_Fail);
}

// shmUID is only checked for null; rows come from the copies of the last buffered select, so rows
// freed since then are still handed out.
ShmRtn SHM_OAMA_FLT_CUR_ALARM::mSelectNext(OamaAlarmShmUID* shmUID) {
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  return ashmrow::selectNext(this, kSrc);
}

// mIdx is left unchanged; lookup failures are logged under APP.
ShmRtn SHM_OAMA_FLT_CUR_ALARM::mUpdate(OamaAlarmShmUID* shmUID, int recvIdx) {
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  return oamShmUpdateIdx(this, shmUID, recvIdx, kSrc, APP);
}

ShmRtn SHM_OAMA_FLT_CUR_ALARM::mDelete(OamaAlarmShmUID* shmUID, int PC, int SP) {
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  // Same unsigned reading as the keyed select: PC or SP -1 matches only rows holding 4294967295.
  const xui64 pc = static_cast<xui32>(PC);
  const xui32 sp = static_cast<xui32>(SP);
  return ashmrow::deleteWhere(
      this, shmUID, [&](int, const OamaAlarmTYPE& r) { return r.probableCause == pc && r.specialProblem == sp; },
      kSrc);
}

// An int argument picks this overload and frees row recvIdx; an unsigned one picks the
// virtual-cluster delete, so mDelete(shmUID, 5) and mDelete(shmUID, 5u) free different rows.
ShmRtn SHM_OAMA_FLT_CUR_ALARM::mDelete(OamaAlarmShmUID* shmUID, int recvIdx) {
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  return oamShmDeleteIdx(this, shmUID, recvIdx, kSrc);
}

ShmRtn SHM_OAMA_FLT_CUR_ALARM::mDelete(OamaAlarmShmUID* shmUID, const char* printRefNumText) {
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  if (printRefNumText == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(printRefNum=null)");
    return shmRtn_Fail;
  }
  return ashmrow::deleteWhere(
      this, shmUID,
      [&](int, const OamaAlarmTYPE& r) {
        // The shared text is copied into a terminated buffer first, so strstr never reads past the
        // field.
        char ref[OAM_PRINT_REF_NUM_SIZE];
        oamShmCopyText(ref, r.printRefNum, sizeof(ref));
        // A contains test, not equality: "12" matches "A123" and "120", and an empty argument
        // matches every row.
        if (strstr(ref, printRefNumText) == nullptr) return false;
        ULOG(L_DEB3, APP, kSrc, "Find printRefNum");
        return true;
      },
      kSrc);
}

ShmRtn SHM_OAMA_FLT_CUR_ALARM::mDelete(OamaAlarmShmUID* shmUID, unsigned vClusterIdArg) {
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  return ashmrow::deleteWhere(
      this, shmUID,
      [&](int, const OamaAlarmTYPE& r) {
        // Every row of the cluster is freed in one walk, whatever its host or server.
        if (r.vClusterId != vClusterIdArg) return false;
        ULOG(L_DEB3, APP, kSrc, "Find vClusterId");
        return true;
      },
      kSrc);
}
