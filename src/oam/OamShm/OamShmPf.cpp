/*
 * Loads the threshold-profile table of the shared segment from its data file, and gives the row
 * class its copy and file-rewrite steps. initThresholdPf places the table at the profile offset,
 * records its size and the event-profile offset that follows in the handle and the base row, and
 * initialises it. It then passes each file record to sPfRecord, which claims the next row and
 * fills it. mLoad and mStore move values between object and row. mInsert, like the shared
 * operations in OamShmPfRows, calls writeFile while still holding the segment semaphore, so the
 * file keeps matching the table.
 */
#include "OamShmPf.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "OamShmFrame.h"
#include "OamShmUtil.h"

namespace {

const char* const kSrc = SHM_FLT_THRESHOLD_PROFILE::sSrc();
constexpr int kPfFields = 11;

// Passed through oamShmReadRecords' void* argument: the table being filled and how many records
// have landed, used for the log lines.
struct PfLoad {
  ProfileShmUID* tbl;
  int count;
};

// One record of the data file into the next row.
ShmRtn sPfRecord(char** f, int n, void* user) {
  PfLoad* ld = static_cast<PfLoad*>(user);
  xi32 uid = -1;
  ProfileTYPE* row = nullptr;
  if (!ld->tbl->mPreSet(&uid, &row)) {
    ULOG(L_MIN, APP, kSrc, "pInfo.pPfshmUID->mSet(%d) Fail. err(%s)", ld->count, errorData.string);
    return shmRtn_Fail;
  }
  // Zeroing first leaves every field a short record lacks, and the pad bytes, at 0: a 7-field
  // record leaves majVal, minVal, condType and condVal at 0.
  memset(static_cast<void*>(row), 0, sizeof(*row));
  // Values travel as 32-bit numbers: read back zero-extended, whatever sign
  // the signed decimal in the file shows.
  if (n > 0) row->sysType = static_cast<xui32>(chkNumVal(f[0]));
  if (n > 1) row->probableCause = static_cast<xui32>(chkNumVal(f[1]));
  if (n > 2) row->specialProblem = static_cast<xui32>(chkNumVal(f[2]));
  // These fields are read as plain decimals and cut to the field width: "300" in an 8-bit field is
  // stored as 44.
  if (n > 3) row->orderType = static_cast<uint8_t>(oamShmAtol(f[3]));
  if (n > 4) row->unitType = static_cast<uint8_t>(oamShmAtol(f[4]));
  if (n > 5) row->chgRptDstFlag = static_cast<uint8_t>(oamShmAtol(f[5]));
  if (n > 6) row->criVal = static_cast<xui32>(oamShmAtol(f[6]));
  if (n > 7) row->majVal = static_cast<xui32>(oamShmAtol(f[7]));
  if (n > 8) row->minVal = static_cast<xui32>(oamShmAtol(f[8]));
  if (n > 9) row->condType = static_cast<uint8_t>(oamShmAtol(f[9]));
  if (n > 10) row->condVal = static_cast<xui32>(oamShmAtol(f[10]));
  ++ld->count;
  ULOG(L_DEB3, APP, kSrc,
       "insert data : Sys(0x%02X), PC(0x%03X), SP(0x%02X), Ord(%u), Unit(%u), CRF(%u), CRI(%u), MAJ(%u), MIN(%u), "
       "CONDT(%u), CONFV(%u)",
       row->sysType, static_cast<xui32>(row->probableCause), row->specialProblem, row->orderType, row->unitType,
       row->chgRptDstFlag, row->criVal, row->majVal, row->minVal, row->condType, row->condVal);
  return shmRtn_Success;
}

}  // namespace

ShmRtn initThresholdPf(shmBaseInfo* pInfo) {
  BaseTYPE* base = oamShmLoaderStart(pInfo, "initThresholdPf", kSrc, L_MIN);
  if (base == nullptr) return shmRtn_Fail;
  ProfileShmUID* tbl = reinterpret_cast<ProfileShmUID*>(pInfo->pShm + pInfo->mPfOffset);
  pInfo->pPfshmUID = tbl;
  pInfo->mPfSize = ProfileShmUID::mGetRequiredSize(OAM_PF_ROWS);
  // The event-profile region starts right after this one: 272 plus the 3,768-byte region of 50
  // rows gives 4,040.
  pInfo->mEvtPfOffset = pInfo->mPfOffset + pInfo->mPfSize;
  base->mSetPfShmUID(tbl);
  base->mEvtPfOffSet = pInfo->mEvtPfOffset;
  if (!tbl->mInit(pInfo->mPfSize, 0, OAM_PF_ROWS, 0)) {
    ULOG(L_MIN, APP, kSrc, "genATypeShmUIDCreate(%d) Fail. err(%s)", static_cast<int>(OAM_PF_ROWS), errorData.string);
    return shmRtn_Fail;
  }
  char path[OAM_DATA_PATH_MAX + 1];
  FILE* fp = oamShmOpenData(FLT_THRESHOLD_PROFILE_FILE, path, kSrc);
  if (fp == nullptr) return shmRtn_Fail;
  PfLoad ld = {tbl, 0};
  // The file is closed whatever the result; on a failed read the rows already loaded stay in the
  // table, but initialisation fails.
  ShmRtn rtn = oamShmReadRecords(fp, kPfFields, sPfRecord, &ld);
  fclose(fp);
  if (rtn != shmRtn_Success) return shmRtn_Fail;
  ULOG(L_DEB3, APP, kSrc, "load FileData OK : Hold Num is [%d]", ld.count);
  ULOG(L_DEB1, LIBOAMA, kSrc, "<END> initThresholdPf");
  return shmRtn_Success;
}

SHM_FLT_THRESHOLD_PROFILE::SHM_FLT_THRESHOLD_PROFILE()
    : mSelectList(), mSelectedCount(0), mCurrSelectNum(0), mIdx(-1) {
  mSetZero();
  ULOG(L_DEB3, APP, kSrc, "create class SHM_FLT_THRESHOLD_PROFILE");
  ULOG(L_DEB3, APP, kSrc, "find semId : semId[%d]", semId);
}

SHM_FLT_THRESHOLD_PROFILE::~SHM_FLT_THRESHOLD_PROFILE() {
  ULOG(L_DEB3, APP, kSrc, "delete class SHM_FLT_THRESHOLD_PROFILE");
}

void SHM_FLT_THRESHOLD_PROFILE::mSetZero() {
  sysType = 0;
  probableCause = 0;
  specialProblem = 0;
  orderType = 0;
  unitType = 0;
  chgRptDstFlag = 0;
  criVal = 0;
  majVal = 0;
  minVal = 0;
  condType = 0;
  condVal = 0;
}

// Narrows: a row sysType of 0x12345 loads as 0x2345, and only the low 32 bits of probableCause are
// kept.
void SHM_FLT_THRESHOLD_PROFILE::mLoad(const ProfileTYPE* row) {
  sysType = static_cast<xui16>(row->sysType);
  probableCause = static_cast<xui32>(row->probableCause);
  specialProblem = static_cast<xui16>(row->specialProblem);
  orderType = row->orderType;
  unitType = row->unitType;
  chgRptDstFlag = row->chgRptDstFlag;
  criVal = row->criVal;
  majVal = row->majVal;
  minVal = row->minVal;
  condType = row->condType;
  condVal = row->condVal;
}

// Widens with zeros, so bits dropped by mLoad do not come back when a loaded object is stored
// again.
void SHM_FLT_THRESHOLD_PROFILE::mStore(ProfileTYPE* row) const {
  row->sysType = sysType;
  row->probableCause = probableCause;
  row->specialProblem = specialProblem;
  row->orderType = orderType;
  row->unitType = unitType;
  row->chgRptDstFlag = chgRptDstFlag;
  row->criVal = criVal;
  row->majVal = majVal;
  row->minVal = minVal;
  row->condType = condType;
  row->condVal = condVal;
}

void SHM_FLT_THRESHOLD_PROFILE::mLogFound(int idx, const ProfileTYPE* row) const {
  ULOG(L_DEB3, APP, kSrc, "Find idx(%d) [Pc:0x%03X,SP:0x%02X,CRI:%d,Maj:%d,Min:%d]", idx,
       static_cast<xui32>(row->probableCause), row->specialProblem, static_cast<int>(row->criVal),
       static_cast<int>(row->majVal), static_cast<int>(row->minVal));
}

ShmRtn SHM_FLT_THRESHOLD_PROFILE::mInsert(ProfileShmUID* shmUID) {
  ULOG(L_DEB1, LIBOAMA, kSrc, "<BEGIN> mInsert");
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  if (!oamShmLock(kSrc)) return shmRtn_Fail;
  ULOG(L_DEB3, APP, kSrc, "uSemLock Success");
  xi32 uid = -1;
  ProfileTYPE* row = nullptr;
  // oamShmUnlock releases the semaphore and hands back the result it is given, so each exit path
  // frees the semaphore exactly once.
  if (!oamShmClaimRow(shmUID, &uid, &row, kSrc)) return oamShmUnlock(kSrc, shmRtn_Fail);
  mStore(row);
  mIdx = uid;
  // The file is rewritten before the semaphore goes: a second writer must
  // never interleave with this one.
  ShmRtn rtn = oamShmUnlock(kSrc, writeFile(shmUID));
  ULOG(L_DEB1, LIBOAMA, kSrc, "<END> mInsert");
  return rtn;
}

ShmRtn SHM_FLT_THRESHOLD_PROFILE::writeFile(ProfileShmUID* shmUID) {
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  OamShmFileWriter out;
  if (!out.mOpen(FLT_THRESHOLD_PROFILE_FILE)) {
    ULOG(L_MIN, APP, kSrc, "File handler is NULL");
    return shmRtn_Fail;
  }
  // Only the first character of fieldSeparator is written between fields.
  const char fs = fieldSeparator[0];
  oamShmWalkUsed(shmUID, [&](int, ProfileTYPE* r) {
    char line[256];
    // Eleven ints of at most 11 characters each, plus separators, come to about 140 bytes, well
    // inside 256. A probable cause of 2^31 is written as -2147483648.
    snprintf(line, sizeof(line), "%d%c%d%c%d%c%d%c%d%c%d%c%d%c%d%c%d%c%d%c%d%c\n", static_cast<int>(r->sysType), fs,
             static_cast<int>(static_cast<xui32>(r->probableCause)), fs, static_cast<int>(r->specialProblem), fs,
             r->orderType, fs, r->unitType, fs, r->chgRptDstFlag, fs, static_cast<int>(r->criVal), fs,
             static_cast<int>(r->majVal), fs, static_cast<int>(r->minVal), fs, r->condType, fs,
             static_cast<int>(r->condVal), lineSeparator);
    ULOG(L_DEB3, APP, kSrc, "write : [%s]", line);
    out.mWrite(line);
    return oamShmWalk_Next;
  });
  // A failed commit fails the call, but the rows already changed in the table stay changed.
  return out.mCommit() ? shmRtn_Success : shmRtn_Fail;
}
