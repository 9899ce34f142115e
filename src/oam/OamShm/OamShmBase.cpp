// Start-up of the OAM common segment: create-or-attach under the segment
// semaphore, the base table, the attach-time check and the detach.
#include <cstring>

#include "OamShm.h"
#include "OamShmUtil.h"
#include "Scfg.h"
#include "USem.h"
#include "UShm.h"

int semId = -1;
// Key of the common segment, read from configuration by initShm. initShmData and getShmUID both
// open the segment with it, so initShm must run first.
xui32 OamaShmKey = 0;
// Separators used when data files are written. They hold the defaults until initShm replaces them
// with the configured characters.
char lineSeparator = DEFAULT_LINE_SEPARATOR;
// Kept as a terminated one-character string; writers take fieldSeparator[0].
char fieldSeparator[3] = {DEFAULT_FILED_SEPARATOR, '\0', '\0'};

namespace {

const char kSrc[] = "OamShmBase";

// Pointer as an integer, for the %lx log format.
unsigned long sAddr(const void* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); }

// The base row and every table head of an attached segment agree with the
// fixed layout. A segment that fails here was damaged or half-built; using it
// would write one table over another.
bool sChkSegment(char* pShm, const BaseTYPE* row) {
  // The test value and the four offsets recorded in the base row must equal the compiled
  // constants. Only then do the fixed offsets used below point where the row says the tables are.
  if (row->testInt != OAM_BASE_TEST_INT || row->mPfOffSet != OAM_PF_OFFSET || row->mEvtPfOffSet != OAM_EVTPF_OFFSET ||
      row->mAlarmOffSet != OAM_ALARM_OFFSET || row->mRegInfoOffSet != OAM_REGINFO_OFFSET) {
    ULOG(L_MIN, APP, kSrc, "invalid OAM segment: testInt[%u] offsets[%lu,%lu,%lu,%lu]", row->testInt,
         static_cast<unsigned long>(row->mPfOffSet), static_cast<unsigned long>(row->mEvtPfOffSet),
         static_cast<unsigned long>(row->mAlarmOffSet), static_cast<unsigned long>(row->mRegInfoOffSet));
    return false;
  }
  const char* bad = nullptr;
  // Each table head then checks its own layout against its row count, in segment order. The first
  // one that fails is named in the log along with errorData's text.
  if (!reinterpret_cast<ProfileShmUID*>(pShm + OAM_PF_OFFSET)->mChkLayout(OAM_PF_ROWS))
    bad = "ProfileShmUID";
  else if (!reinterpret_cast<EventPfShmUID*>(pShm + OAM_EVTPF_OFFSET)->mChkLayout(OAM_EVTPF_ROWS))
    bad = "EventPfShmUID";
  else if (!reinterpret_cast<OamaAlarmShmUID*>(pShm + OAM_ALARM_OFFSET)->mChkLayout(OAM_ALARM_ROWS))
    bad = "OamaAlarmShmUID";
  else if (!reinterpret_cast<RegInfoShmUID*>(pShm + OAM_REGINFO_OFFSET)->mChkLayout(OAM_REGINFO_ROWS))
    bad = "RegInfoShmUID";
  if (bad != nullptr) {
    ULOG(L_MIN, APP, kSrc, "invalid OAM segment: %s err(%s)", bad, errorData.string);
    return false;
  }
  return true;
}

}  // namespace

// The base table lies at the start of the segment, and its row is row 0. Returns null for a null
// segment or when row 0 cannot be found. Loaders and getShmUID reach the base row only this way.
BaseTYPE* oamShmBaseRow(char* pShm) {
  if (pShm == nullptr) return nullptr;
  BaseTYPE* row = nullptr;
  if (!reinterpret_cast<BaseInfoShmUID*>(pShm)->mFind(0, &row)) return nullptr;
  return row;
}

// Gets the semaphore key and opens or creates the semaphore, then gets the segment key and the
// separators. Holding the semaphore, it builds the segment when it cannot be attached, or attaches
// the one that exists. A second process starting at the same moment waits on the lock, then
// attaches what the first built.
ShmRtn initShm(BaseTYPE* baseInfo) {
  ULOG(L_DEB1, LIBOAMA, kSrc, "<BEGIN> initShm");
  if (baseInfo == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(baseInfo=null)");
    return shmRtn_Fail;
  }
  xui32 semKey = 0;
  ScfgRtn srtn = scfgGetSemKey(OAM_COMMON_SEMKEY_NAME, &semKey);
  if (srtn != scfgRtnSucc) {
    ULOG(L_MIN, APP, kSrc, "scfgGetSemKey() is fail(%d)", static_cast<int>(srtn));
    return shmRtn_Fail;
  }
  ULOG(L_DEB3, APP, kSrc, "Get Sem Key Success : Key [%d]", static_cast<int>(semKey));
  semId = uSemOpen(static_cast<key_t>(semKey));
  ULOG(L_DEB3, APP, kSrc, "semId [%d]", semId);
  if (semId < 0) {
    ULOG(L_MIN, APP, kSrc, "Semaphore Not Created , Create Semaphore");
    semId = uSemCreate(static_cast<key_t>(semKey), 1);
    if (semId < 0) {
      ULOG(L_MIN, APP, kSrc, "Semaphore Create Fail");
      return shmRtn_Fail;
    }
  }
  ULOG(L_DEB3, APP, kSrc, "Get Semaphore Success : semId [%d]", semId);
  srtn = scfgGetShmKey(OAM_COMMON_SHMKEY_NAME, &OamaShmKey);
  if (srtn != scfgRtnSucc) {
    ULOG(L_MIN, APP, kSrc, "scfgGetShmKey() is fail(%d)", static_cast<int>(srtn));
    return shmRtn_Fail;
  }
  ULOG(L_DEB3, APP, kSrc, "Get SHm Key Success : Key [%d]", static_cast<int>(OamaShmKey));
  // Separators are set before the build, because its loaders and file rewrites use them.
  lineSeparator = getLineSeparator();
  fieldSeparator[0] = getFieldSeparator();
  fieldSeparator[1] = '\0';
  ULOG(L_DEB3, APP, kSrc, "get Separator Field[%c], Line[%c]", fieldSeparator[0], lineSeparator);

  if (uSemLock(semId) != 0) {
    ULOG(L_MIN, APP, kSrc, "uSemLock() is fail");
    return shmRtn_Fail;
  }
  ULOG(L_DEB3, APP, kSrc, "initShm Sem Lock Success");
  ShmRtn rtn;
  void* probe = nullptr;
  // A probe attach decides the path: any failure to attach leads to building a new segment.
  if (uShmAttach(static_cast<key_t>(OamaShmKey), OAM_TOTAL_SHM_SIZE, &probe) < 0) {
    ULOG(L_MIN, APP, kSrc, "Shm Attach Fail Now ShmOpen\n");
    rtn = initShmData(baseInfo);
  } else {
    // Only one attachment is kept: getShmUID makes its own.
    uShmClose(probe);
    rtn = getShmUID(baseInfo);
  }
  // An unlock failure turns a successful build or attach into shmRtn_Fail, though the segment
  // stays attached and baseInfo is already set.
  if (uSemUnlock(semId) != 0) {
    ULOG(L_MIN, APP, kSrc, "uSemUnlock() is fail");
    return shmRtn_Fail;
  }
  ULOG(L_DEB3, APP, kSrc, "initShm Sem UnLock Success");
  ULOG(L_DEB1, LIBOAMA, kSrc, "<END> initShm");
  return rtn;
}

// Creates the segment and builds its tables in layout order: base, threshold profile, event
// profile, alarm, registration info. Each loader records in info where the next table begins, so
// the order cannot change. On any failure the segment is detached and deleted.
ShmRtn initShmData(BaseTYPE* base) {
  ULOG(L_DEB1, LIBOAMA, kSrc, "<BEGIN> initShmData");
  if (base == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(base=null)");
    return shmRtn_Fail;
  }
  shmBaseInfo info;
  // Zeroed so that offsets, sizes and table pointers not yet set by a loader read as 0.
  memset(&info, 0, sizeof(info));
  info.sKey = OamaShmKey;
  void* ptr = nullptr;
  int shmId = uShmOpen(static_cast<key_t>(OamaShmKey), OAM_TOTAL_SHM_SIZE, &ptr);
  if (shmId < 0) {
    ULOG(L_MIN, APP, kSrc, "Shm Create Fail\n");
    return shmRtn_Fail;
  }
  info.pShm = static_cast<char*>(ptr);
  ULOG(L_DEB3, APP, kSrc, "Get pShm Success : Key [%lx]", sAddr(ptr));
  ULOG(L_DEB3, APP, kSrc, "TOTAL_SHM_SIZE [%d]", static_cast<int>(OAM_TOTAL_SHM_SIZE));

  const char* failLine = nullptr;
  if (initBase(&info) != shmRtn_Success)
    failLine = "initBase Fail";
  else if (initThresholdPf(&info) != shmRtn_Success)
    failLine = "initAlarmData Fail";
  else if (initEventPf(&info) != shmRtn_Success)
    failLine = "initEventPf Fail";
  else if (initOamaAlarm(&info) != shmRtn_Success)
    failLine = "initOamaAlarm Fail";
  else if (initRegInfo(&info) != shmRtn_Success)
    failLine = "initRegInfo Fail";
  if (failLine != nullptr) {
    ULOG(L_MIN, APP, kSrc, "%s", failLine);
    // A half-built segment must not outlive this failure: a later process
    // would attach it and find tables at offsets that were never recorded.
    uShmClose(ptr);
    if (uShmDelete(shmId) == 0)
      ULOG(L_MIN, APP, kSrc, "Shm Remove : Key [%x]", OamaShmKey);
    else
      ULOG(L_MIN, APP, kSrc, "Shm Remove Fail : Key [%x]", OamaShmKey);
    return shmRtn_Fail;
  }
  // The caller's base object sees the segment only after every table is built.
  base->mSetShm(info.pShm);
  base->mSetPfShmUID(info.pPfshmUID);
  base->mSetEvtPfShmUID(info.pEvtPfShmUID);
  base->mSetAlarmShmUID(info.pAlarmShmUID);
  base->mSetRegInfoShmUID(info.pRegInfoShmUID);
  // The size in use is the end of the last table: its offset plus its size.
  ULOG(L_DEB3, APP, kSrc, "init Success Init SHM SIZE [%ld]",
       static_cast<long>(info.mRegInfoOffset + info.mRegInfoSize));
  ULOG(L_DEB1, LIBOAMA, kSrc, "<END> initShmData");
  return shmRtn_Success;
}

// Gives the base table the first OAM_BASE_SIZE bytes, so the threshold profile table begins at
// that offset. Claims one row and stores the test value and the profile offset; later loaders fill
// in the other offsets. The row is then read back as row 0, because every later reader finds the
// base row only that way.
ShmRtn initBase(shmBaseInfo* pInfo) {
  ULOG(L_DEB1, LIBOAMA, kSrc, "<BEGIN> initBase");
  if (pInfo == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pInfo=null)");
    return shmRtn_Fail;
  }
  pInfo->mPfOffset = OAM_BASE_SIZE;
  BaseInfoShmUID* tbl = reinterpret_cast<BaseInfoShmUID*>(pInfo->pShm);
  if (tbl == nullptr || !tbl->mInit(OAM_BASE_SIZE, 0, OAM_BASE_ROWS, 0)) {
    ULOG(L_MIN, APP, kSrc, "genATypeShmUIDCreate(%d) Fail. err(%s)", static_cast<int>(OAM_BASE_ROWS),
         errorData.string);
    return shmRtn_Fail;
  }
  xi32 uid = -1;
  BaseTYPE* row = nullptr;
  if (!tbl->mPreSet(&uid, &row)) {
    ULOG(L_MIN, APP, kSrc, "mPreset Fail : Base Info Set Fail");
    return shmRtn_Fail;
  }
  row->testInt = OAM_BASE_TEST_INT;
  row->mPfOffSet = OAM_PF_OFFSET;
  ULOG(L_DEB3, APP, kSrc, "testInt set succ idx:[%d]", uid);
  if (oamShmBaseRow(pInfo->pShm) == nullptr) {
    ULOG(L_MIN, APP, kSrc, "mFind : Base Info not Set Fail");
    return shmRtn_Fail;
  }
  ULOG(L_DEB1, LIBOAMA, kSrc, "<END> initBase");
  return shmRtn_Success;
}

// Attaches the segment with its own mapping and checks the base head, the base row and every table
// head. Only then does it point baseInfo at the tables through the offsets the base row records.
// Each failure detaches before returning, so no mapping is left behind.
ShmRtn getShmUID(BaseTYPE* baseInfo) {
  ULOG(L_DEB1, LIBOAMA, kSrc, "<BEGIN> getShmUID");
  if (baseInfo == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(baseInfo=null)");
    return shmRtn_Fail;
  }
  void* ptr = nullptr;
  if (uShmAttach(static_cast<key_t>(OamaShmKey), OAM_TOTAL_SHM_SIZE, &ptr) < 0) {
    ULOG(L_MIN, APP, kSrc, "Shm Attach Fail\n");
    return shmRtn_Fail;
  }
  char* pShm = static_cast<char*>(ptr);
  BaseTYPE* row = nullptr;
  // The base head's layout is checked before mFind reads row 0 through it.
  if (reinterpret_cast<BaseInfoShmUID*>(pShm)->mChkLayout(OAM_BASE_ROWS)) row = oamShmBaseRow(pShm);
  if (row == nullptr) {
    ULOG(L_MIN, APP, kSrc, "invalid OAM segment: no base row err(%s)", errorData.string);
    uShmClose(ptr);
    return shmRtn_Fail;
  }
  ULOG(L_DEB3, APP, kSrc, "find baseType : testInt[%d]", static_cast<int>(row->testInt));
  if (!sChkSegment(pShm, row)) {
    uShmClose(ptr);
    return shmRtn_Fail;
  }
  baseInfo->mSetShm(pShm);
  baseInfo->mSetPfShmUID(reinterpret_cast<ProfileShmUID*>(pShm + row->mPfOffSet));
  baseInfo->mSetEvtPfShmUID(reinterpret_cast<EventPfShmUID*>(pShm + row->mEvtPfOffSet));
  baseInfo->mSetAlarmShmUID(reinterpret_cast<OamaAlarmShmUID*>(pShm + row->mAlarmOffSet));
  baseInfo->mSetRegInfoShmUID(reinterpret_cast<RegInfoShmUID*>(pShm + row->mRegInfoOffSet));
  ULOG(L_DEB3, APP, kSrc, "baseInfo->pPfshmUID [%lx]", static_cast<unsigned long>(baseInfo->pPfshmUID));
  ULOG(L_DEB3, APP, kSrc, "baseInfo->pEvtPfShmUID [%lx]", static_cast<unsigned long>(baseInfo->pEvtPfShmUID));
  ULOG(L_DEB3, APP, kSrc, "baseInfo->pAlarmShmUID [%lx]", static_cast<unsigned long>(baseInfo->pAlarmShmUID));
  ULOG(L_DEB3, APP, kSrc, "baseInfo->pRegInfoShmUID [%lx]", static_cast<unsigned long>(baseInfo->pRegInfoShmUID));
  ULOG(L_DEB1, LIBOAMA, kSrc, "<END> getShmUID");
  return shmRtn_Success;
}

// Detaches the given mapping only; the segment and the semaphore remain for other processes.
ShmRtn closeShm(void* pShm) {
  ULOG(L_DEB1, LIBOAMA, kSrc, "<BEGIN> closeShm");
  if (pShm == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pShm=null)");
    return shmRtn_Fail;
  }
  ULOG(L_MIN, APP, kSrc, "Shm ptr [%lx]", sAddr(pShm));
  if (uShmClose(pShm) != 0) {
    ULOG(L_MIN, APP, kSrc, "Shm Detach Fail");
    return shmRtn_Fail;
  }
  ULOG(L_MIN, APP, kSrc, "Shm Detach Success");
  return shmRtn_Success;
}
