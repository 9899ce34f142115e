// The agent interface's shared-memory queries: the trace-job table written
// by another OAM process (read lock-free, attached lazily), the measurement
// library's statistics tables, and the published CPU load.
//
// The slot texts come from another process and may lack their NUL, so every
// job and item field is read bounded by its width into a local copy before
// it is compared, searched or logged.
#include <cstring>
#include <ctime>

#include "AlEvt.h"
#include "AlMsr.h"
#include "OaTrace.h"
#include "Oal.h"
#include "OalPriv.h"
#include "OamShmPf.h"
#include "Scfg.h"
#include "USem.h"
#include "UShm.h"

namespace {

// The same source name as the API file, so these queries log under "OalApi".
constexpr const char* kSrc = "OalApi";

// One item's texts, each NUL-terminated within width + 1.
struct ItemText {
  char mCgDn[sizeof(OalTraceItem::mCgDn) + 1];
  char mCdDn[sizeof(OalTraceItem::mCdDn) + 1];
  char mSrcIP[sizeof(OalTraceItem::mSrcIP) + 1];
  char mDestIP[sizeof(OalTraceItem::mDestIP) + 1];
  char mPrId[sizeof(OalTraceItem::mPrId) + 1];
  char mPuId[sizeof(OalTraceItem::mPuId) + 1];
  char mCgSvc[sizeof(OalTraceItem::mCgSvc) + 1];
  char mCdSvc[sizeof(OalTraceItem::mCdSvc) + 1];
};

template <size_t W>
void sBounded(const char (&field)[W], char (&out)[W + 1]) {
  // strnlen never looks past W bytes, so an unterminated field from the segment is never read
  // beyond its width.
  const size_t n = strnlen(field, W);
  memcpy(out, field, n);
  out[n] = '\0';
}

// Returned by value: each call takes a private snapshot, so the comparisons and the log line never
// read the shared slot again while they run.
ItemText sText(const OalTraceItem& it) {
  ItemText t;
  sBounded(it.mCgDn, t.mCgDn);
  sBounded(it.mCdDn, t.mCdDn);
  sBounded(it.mSrcIP, t.mSrcIP);
  sBounded(it.mDestIP, t.mDestIP);
  sBounded(it.mPrId, t.mPrId);
  sBounded(it.mPuId, t.mPuId);
  sBounded(it.mCgSvc, t.mCgSvc);
  sBounded(it.mCdSvc, t.mCdSvc);
  return t;
}

// An empty text counts as not set, and every rule treats an unset job field as matching anything.
bool sIsSet(const char* s) { return s[0] != '\0'; }
bool sEqual(const char* job, const char* item) { return !sIsSet(job) || strcmp(job, item) == 0; }
// The job field is unset, or it appears anywhere inside the item; job "1234" matches item
// "0101234567".
bool sContained(const char* job, const char* item) { return !sIsSet(job) || strstr(item, job) != nullptr; }

void sLogJob(xui32 jobId, const ItemText& t) {
  ULOG(L_DEB3, LIBOAMA, kSrc, "mJobId(%d) mCgDn(%s) mCdDn(%s) mSrcIP(%s) mDestIP(%s) mPrId(%s) mPuId(%s) mCgSvc(%s) mCdSvc(%s)",
       static_cast<int>(jobId), t.mCgDn, t.mCdDn, t.mSrcIP, t.mDestIP, t.mPrId, t.mPuId, t.mCgSvc, t.mCdSvc);
}

// Valid only after an attach has succeeded; every caller goes through sAttachIfNeeded first.
const OalTraceReqRegData* sSlots(const OalEntity* pEntity) {
  return static_cast<const OalTraceReqRegData*>(pEntity->mShmPtr[oalLib_Trace]);
}

// Only the pointer is tested, so once a pointer is set no further key lookup happens.
OalRtn sAttachIfNeeded(OalEntity* pEntity) {
  return pEntity->mShmPtr[oalLib_Trace] != nullptr ? oalRtn_Success : oalAttachTraceJobShm(pEntity);
}

bool sIsNull(const void* p, const char* name) { return oalIsNullArg(p, kSrc, name); }

// The rules by protocol type; see the header.
bool sIpAndNumber(const ItemText& j, const ItemText& i) {
  // A job with none of the four fields set is rejected outright, so an empty job does not match
  // every item under these types.
  if (!sIsSet(j.mSrcIP) && !sIsSet(j.mDestIP) && !sIsSet(j.mCgDn) && !sIsSet(j.mCdDn)) {
    ULOG(L_DEB3, LIBOAMA, kSrc, "Trace Job  Condition] mSrcIP(%s) mDestIP(%s) mCgDn(%s) mCdDn(%s)", j.mSrcIP,
         j.mDestIP, j.mCgDn, j.mCdDn);
    ULOG(L_DEB3, LIBOAMA, kSrc, "Trace Item Condition] mSrcIP(%s) mDestIP(%s) mCgDn(%s) mCdDn(%s)", i.mSrcIP,
         i.mDestIP, i.mCgDn, i.mCdDn);
    ULOG(L_DEB3, LIBOAMA, kSrc, "Trace Job & Trace Item Not Matched....");
    return false;
  }
  ULOG(L_DEB3, LIBOAMA, kSrc, "REGI mSrcIP(%s) mDestIP(%s)", j.mSrcIP, j.mDestIP);
  if (!sEqual(j.mSrcIP, i.mSrcIP) || !sEqual(j.mDestIP, i.mDestIP)) return false;
  ULOG(L_DEB3, LIBOAMA, kSrc, "REGI mCgDn(%s) mCdDn(%s)", j.mCgDn, j.mCdDn);
  return sContained(j.mCgDn, i.mCgDn) && sContained(j.mCdDn, i.mCdDn);
}

bool sIdentity(const ItemText& j, const ItemText& i) {
  // As with the address rule, a job with neither identity set matches nothing.
  if (!sIsSet(j.mPrId) && !sIsSet(j.mPuId)) {
    ULOG(L_DEB3, LIBOAMA, kSrc, "Trace Job  Condition] mPrId(%s) mPuId(%s)", j.mPrId, j.mPuId);
    ULOG(L_DEB3, LIBOAMA, kSrc, "Trace Item Condition] mPrId(%s) mPuId(%s)", i.mPrId, i.mPuId);
    ULOG(L_DEB3, LIBOAMA, kSrc, "Trace Job & Trace Item Not Matched....");
    return false;
  }
  ULOG(L_DEB3, LIBOAMA, kSrc, "REGI mPrId(%s) mPuId(%s)", j.mPrId, j.mPuId);
  return sContained(j.mPrId, i.mPrId) && sContained(j.mPuId, i.mPuId);
}

// One side of a party rule: no number, or the number equal and the service
// unset or equal.
bool sParty(const char* jDn, const char* jSvc, const char* iDn, const char* iSvc) {
  // A side with no job number matches whatever the item has on that side, service included.
  if (!sIsSet(jDn)) return true;
  // Job cgDn "100" with no cgSvc matches item cgDn "100" with any service; job cgSvc "voice" also
  // needs item cgSvc "voice".
  return strcmp(jDn, iDn) == 0 && sEqual(jSvc, iSvc);
}

bool sTwoParty(const ItemText& j, const ItemText& i) {
  ULOG(L_DEB3, LIBOAMA, kSrc, "REGI CgDn(%s) CgSvc(%s) - CdDn(%s) CdSvc(%s)", j.mCgDn, j.mCgSvc, j.mCdDn, j.mCdSvc);
  ULOG(L_DEB3, LIBOAMA, kSrc, "curr CgDn(%s) CgSvc(%s) - CdDn(%s) CdSvc(%s)", i.mCgDn, i.mCgSvc, i.mCdDn, i.mCdSvc);
  // Both sides must pass, and a job with neither number set matches every item.
  return sParty(j.mCgDn, j.mCgSvc, i.mCgDn, i.mCgSvc) && sParty(j.mCdDn, j.mCdSvc, i.mCdDn, i.mCdSvc);
}

bool sOneParty(const ItemText& j, const ItemText& i) {
  ULOG(L_DEB3, LIBOAMA, kSrc, "REGI Dn(%s)  Svc(%s)", j.mCgDn, j.mCgSvc);
  // Only the calling side is compared; the called-side fields are ignored.
  return sParty(j.mCgDn, j.mCgSvc, i.mCgDn, i.mCgSvc);
}

// Types that share a case share a rule; an unlisted value matches no job and logs once for each
// active slot.
bool sMatches(xui32 protocolType, const ItemText& j, const ItemText& i) {
  switch (protocolType) {
    case 1:
    case 4:
    case 8:
    case 16: return sIpAndNumber(j, i);
    case 2: return sIdentity(j, i);
    case 32:
    case 48: return sTwoParty(j, i);
    case 64: return sOneParty(j, i);
    default:
      ULOG(L_MIN, LIBOAMA, kSrc, "Unknown prototype [%d:0x%02x]", static_cast<int>(protocolType), protocolType);
      return false;
  }
}

AlMsr* sMsr(OalEntity* pEntity) {
  // Null when oalTerm has cleared the agent manager or the agent has no measurement library; the
  // callers turn that into oalRtn_NotExist.
  if (pEntity->mAlMg == nullptr || pEntity->mAlMg->mLibMnt[oalLib_Msrmt] == nullptr) return nullptr;
  return static_cast<AlMsr*>(pEntity->mAlMg->mLibMnt[oalLib_Msrmt]->mEntity);
}

// First use of the CPU-load segment and its semaphore (retried until it
// succeeds once).
OalRtn sAttachCpuLoad(OalEntity* pEntity) {
  ULOG(L_INFO, LIBOAMA, kSrc, "init shared memory");
  xui32 shmKey = 0, semKey = 0;
  // Both keys are looked up before anything is attached.
  ScfgRtn r = scfgGetShmKey("OAMA_OARM_SHMKEY", &shmKey);
  if (r != scfgRtnSucc) {
    ULOG(L_MIN, LIBOAMA, kSrc, "scfgGetShmKey() is fail(%d)", static_cast<int>(r));
    return oalRtn_Fail;
  }
  ULOG(L_INFO, LIBOAMA, kSrc, "OARM_SEMKEY INIT");
  r = scfgGetSemKey("OAMA_OARM_SEMKEY", &semKey);
  if (r != scfgRtnSucc) {
    ULOG(L_MIN, LIBOAMA, kSrc, "scfgGetSemKey() is fail(%d)", static_cast<int>(r));
    return oalRtn_Fail;
  }
  void* p = nullptr;
  // The attach asks for 1,024 bytes, the size this code reads within.
  const int shmRtn = uShmAttach(static_cast<key_t>(shmKey), 1024, &p);
  if (shmRtn < 0 || p == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "uShmAttach() is fail(%d)", shmRtn);
    return oalRtn_Fail;
  }
  pEntity->mShmPtr[oalLib_Rscmt] = p;
  const int semId = uSemCreate(static_cast<key_t>(semKey), 1);
  if (semId < 0) {
    ULOG(L_MIN, LIBOAMA, kSrc, "uSemCreate() is fail(%d)", semId);
    return oalRtn_Fail;
  }
  pEntity->mSemId[oalLib_Rscmt] = semId;
  // The flag is set only after the attach and the semaphore both succeed, so any failure here
  // makes the next oalGetCpuLoad run the whole sequence again.
  pEntity->mIsShmAttach[oalLib_Rscmt] = uTrue;
  return oalRtn_Success;
}

}  // namespace

OalRtn oalAttachTraceJobShm(OalEntity* pEntity) {
  OaFnTrace tr(kSrc, "oalAttachTraceJobShm");
  if (sIsNull(pEntity, "pEntity")) return oalRtn_NullPointer;
  // Both the flag and the pointer must be set for the early return; if either is missing, the key
  // is looked up again.
  if (pEntity->mIsShmAttach[oalLib_Trace] == uTrue && pEntity->mShmPtr[oalLib_Trace] != nullptr) {
    return tr.end(oalRtn_Success);
  }
  xui32 key = 0;
  const ScfgRtn r = scfgGetShmKey("OAMA_OAMC_SHMKEY", &key);
  if (r != scfgRtnSucc) {
    ULOG(L_MIN, LIBOAMA, kSrc, "scfgGetShmKey() is fail(%d)", static_cast<int>(r));
    return oalRtn_Fail;
  }
  void* p = nullptr;
  // The attach asks for exactly 5,440 bytes, the ten slots that the queries index.
  if (uShmAttach(static_cast<key_t>(key), OAL_TRACE_JOB_SHM_SIZE, &p) < 0 || p == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "uShmAttach(0x%x, %d) is fail", key, static_cast<int>(OAL_TRACE_JOB_SHM_SIZE));
    return oalRtn_Fail;
  }
  pEntity->mShmPtr[oalLib_Trace] = p;
  pEntity->mIsShmAttach[oalLib_Trace] = uTrue;
  return tr.end(oalRtn_Success);
}

OalRtn oalGetTraceJob(OalEntity* pEntity, OalTraceReqRegData* jobInfo, xui32* jobCnt) {
  OaFnTrace tr(kSrc, "oalGetTraceJob");
  if (sIsNull(pEntity, "pEntity") || sIsNull(jobInfo, "jobInfo") || sIsNull(jobCnt, "jobCnt")) return oalRtn_NullPointer;
  if (sAttachIfNeeded(pEntity) != oalRtn_Success) return oalRtn_Fail;
  const OalTraceReqRegData* slots = sSlots(pEntity);
  *jobCnt = 0;
  // jobInfo is filled from index 0 without gaps; active slots 2 and 7 land in jobInfo[0] and
  // jobInfo[1] with *jobCnt 2, and the count can never exceed 10 because there are 10 slots.
  for (xui32 s = 0; s < OAL_TRACE_JOB_SLOTS; ++s) {
    if (slots[s].mJobId == 0) continue;
    // The whole slot is copied byte for byte, unterminated texts included; only the logged copy is
    // bounded.
    memcpy(&jobInfo[*jobCnt], &slots[s], sizeof(OalTraceReqRegData));
    ++*jobCnt;
    sLogJob(slots[s].mJobId, sText(slots[s].mItem));
  }
  return tr.end(oalRtn_Success);
}

OalRtn oalPrintTraceJob(OalEntity* pEntity) {
  OaFnTrace tr(kSrc, "oalPrintTraceJob");
  if (sIsNull(pEntity, "pEntity")) return oalRtn_NullPointer;
  if (sAttachIfNeeded(pEntity) != oalRtn_Success) return oalRtn_Fail;
  ULOG(L_DEB3, LIBOAMA, kSrc, "========>>> CURRENT TRACE JOB");
  const OalTraceReqRegData* slots = sSlots(pEntity);
  for (xui32 s = 0; s < OAL_TRACE_JOB_SLOTS; ++s) {
    if (slots[s].mJobId != 0) sLogJob(slots[s].mJobId, sText(slots[s].mItem));
  }
  return tr.end(oalRtn_Success);
}

OalRtn oalGetTraceJob(OalEntity* pEntity, xui32 protocolType, const OalTraceItem* pItem,
                      OalTraceJobIdList* pJobIdList) {
  OaFnTrace tr(kSrc, "oalGetTraceJob");
  if (sIsNull(pEntity, "pEntity") || sIsNull(pItem, "pItem") || sIsNull(pJobIdList, "pJobIdList")) {
    return oalRtn_NullPointer;
  }
  if (sAttachIfNeeded(pEntity) != oalRtn_Success) return oalRtn_Fail;
  // The list is cleared first, so a caller sees count 0 on oalRtn_NotExist; at most one id is
  // added per slot, so the count stays within 10.
  memset(pJobIdList, 0, sizeof(*pJobIdList));
  // The item is snapshotted once, outside the loop, while each slot is snapshotted as it is
  // visited.
  const ItemText item = sText(*pItem);
  const OalTraceReqRegData* slots = sSlots(pEntity);
  for (xui32 s = 0; s < OAL_TRACE_JOB_SLOTS; ++s) {
    const xui32 id = slots[s].mJobId;
    // Free slots never reach sMatches, so the unknown-type line is logged only for active slots.
    if (id == 0) continue;
    if (sMatches(protocolType, sText(slots[s].mItem), item)) pJobIdList->mIds[pJobIdList->mCount++] = id;
  }
  if (pJobIdList->mCount == 0) {
    ULOG(L_DEB3, LIBOAMA, kSrc, "not exist matched trace job");
    return oalRtn_NotExist;
  }
  return tr.end(oalRtn_Success);
}

OalRtn oalGetShmStatTable(OalEntity* pEntity, xui32 item, char* pTableName, xVClustID vClust, char** shm) {
  OaFnTrace tr(kSrc, "oalGetShmStatTable");
  if (sIsNull(pEntity, "pEntity") || sIsNull(pTableName, "pTableName")) return oalRtn_NullPointer;
  AlMsr* msr = sMsr(pEntity);
  if (msr == nullptr) return oalRtn_NotExist;
  if (alMsrGetShmStatTable(msr, item, pTableName, vClust, shm) != oaRtnSuccess) {
    ULOG(L_MIN, LIBOAMA, kSrc, "alMsrGetShmStatTable() is fail");
    return oalRtn_Fail;
  }
  ULOG(L_DEB2, LIBOAMA, kSrc, "get shmPtr(%#x)",
       static_cast<unsigned>(reinterpret_cast<uintptr_t>(shm != nullptr ? *shm : nullptr)));
  return tr.end(oalRtn_Success);
}

// The measurement library's lock or unlock, by the agent's library record.
static OalRtn sMsrLock(OalEntity* pEntity, OaRtn (*fn)(AlMsr*), const char* failText) {
  if (sIsNull(pEntity, "pEntity")) return oalRtn_NullPointer;
  AlMsr* msr = sMsr(pEntity);
  if (msr == nullptr) return oalRtn_NotExist;
  if (fn(msr) != oaRtnSuccess) {
    ULOG(L_MIN, LIBOAMA, kSrc, "%s", failText);
    return oalRtn_Fail;
  }
  return oalRtn_Success;
}

OalRtn oalSemLock(OalEntity* pEntity) {
  OaFnTrace tr(kSrc, "oalSemLock");
  const OalRtn r = sMsrLock(pEntity, alMsrSemLock, "alMsrSemLock() is fail");
  // Failures return without tr.end; only success is closed through the trace.
  return r == oalRtn_Success ? tr.end(r) : r;
}

OalRtn oalSemUnlock(OalEntity* pEntity) {
  OaFnTrace tr(kSrc, "oalSemUnlock");
  const OalRtn r = sMsrLock(pEntity, alMsrSemUnlock, "alMsrSemUnlock() is fail");
  return r == oalRtn_Success ? tr.end(r) : r;
}

OalRtn oalGetCpuLoad(OalEntity* pEntity, float* pCpuLoad, FltAlarmLevel* pRetLevel, xui32 allowTime) {
  OaFnTrace tr(kSrc, "oalGetCpuLoad");
  if (sIsNull(pEntity, "pEntity") || sIsNull(pCpuLoad, "pCpuLoad") || sIsNull(pRetLevel, "pRetLevel")) {
    return oalRtn_NullPointer;
  }
  // Attaches on first use; after one success the flag skips the key lookups for the rest of the
  // process.
  if (pEntity->mIsShmAttach[oalLib_Rscmt] != uTrue && sAttachCpuLoad(pEntity) != oalRtn_Success) return oalRtn_Fail;
  const uint8_t* seg = static_cast<const uint8_t*>(pEntity->mShmPtr[oalLib_Rscmt]);
  if (seg == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "pEntity->mShmPtr[oalLib_Rscmt] is NULL");
    return oalRtn_Fail;
  }
  // The lock covers only the two reads, so the time stamp and the idle figure come from the same
  // update; the profile lookup and the grading happen after the unlock.
  if (uSemLock(pEntity->mSemId[oalLib_Rscmt]) < 0) {
    ULOG(L_MIN, LIBOAMA, kSrc, "uSemLock() is fail");
    return oalRtn_Fail;
  }
  int64_t updated = 0;
  float idle = 0;
  // Both values are copied with memcpy so the reads do not depend on the alignment of the segment.
  memcpy(&updated, seg, sizeof(updated));
  memcpy(&idle, seg + 8, sizeof(idle));
  if (uSemUnlock(pEntity->mSemId[oalLib_Rscmt]) < 0) {
    ULOG(L_MIN, LIBOAMA, kSrc, "uSemUnlock() is fail");
    return oalRtn_Fail;
  }
  ULOG(L_DEB3, LIBOAMA, kSrc, "cpu idle(%5.2f)", static_cast<double>(idle));
  SHM_FLT_THRESHOLD_PROFILE pf;
  // The profile is looked up before the age check but used only after it; a missing agent manager
  // counts as no profile.
  const bool hasPf = pEntity->mAlMg != nullptr &&
                     pf.mSelect(pEntity->mAlMg->mShmInfo.mGetPfShmUID(), 1280u, 0u) == shmRtn_Success;
  const time_t now = time(nullptr);
  // A signed 64-bit difference: with now 1000, updated 990 and allowTime 5 the difference is 10,
  // above 5, so the call fails; an update stamped in the future gives a negative difference and
  // passes.
  if (static_cast<int64_t>(now) - updated > static_cast<int64_t>(allowTime)) {
    const time_t shmTime = static_cast<time_t>(updated);
    char nowText[32], shmText[32];
    ctime_r(&now, nowText);
    ctime_r(&shmTime, shmText);
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid time");
    ULOG(L_MIN, LIBOAMA, kSrc, "time now-%s", nowText);
    ULOG(L_MIN, LIBOAMA, kSrc, "time shm-%s", shmText);
    return oalRtn_Fail;
  }
  // For example, idle 37.5 gives a load of 62.5.
  const float load = 100.0f - idle;
  *pCpuLoad = load;
  if (!hasPf) {
    ULOG(L_MIN, LIBOAMA, kSrc, "threshold profile not exist");
    *pRetLevel = fltAlarmLevelMax;
    return tr.end(oalRtn_Success);
  }
  ULOG(L_DEB3, LIBOAMA, kSrc, "cri[%u], maj[%u], min[%u]", pf.criVal, pf.majVal, pf.minVal);
  const float cri = static_cast<float>(pf.criVal), maj = static_cast<float>(pf.majVal),
              min = static_cast<float>(pf.minVal);
  // A nonzero orderType grades upward, so with cri 90, maj 80, min 70 a load of 85 is major; zero
  // grades downward with <=, so with cri 10, maj 20, min 30 a load of 15 is major, and anything
  // past min on either side is normal.
  if (pf.orderType != 0) {
    *pRetLevel = load >= cri   ? fltAlarmLevelCri
                 : load >= maj ? fltAlarmLevelMaj
                 : load >= min ? fltAlarmLevelMin
                               : fltAlarmLevelNor;
  } else {
    *pRetLevel = load <= cri   ? fltAlarmLevelCri
                 : load <= maj ? fltAlarmLevelMaj
                 : load <= min ? fltAlarmLevelMin
                               : fltAlarmLevelNor;
  }
  return tr.end(oalRtn_Success);
}
