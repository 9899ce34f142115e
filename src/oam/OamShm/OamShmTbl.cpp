// Set-up steps of the current-alarm and registration-information tables:
// both are laid out empty when the segment is created (their data files are
// exports for readers outside the system and are never loaded back). Their
// row classes are in the AShm library.
#include "OamShmFrame.h"

namespace {
const char kSrcAlarm[] = "AShmAlarm";
const char kSrcRegInfo[] = "AShmRegInfo";
}  // namespace

// Lays the alarm table out at mAlarmOffset and fixes where the registration table goes: its offset
// is the alarm offset plus the alarm table's required size, so initRegInfo must run after this.
ShmRtn initOamaAlarm(shmBaseInfo* pInfo) {
  const char* kSrc = kSrcAlarm;
  BaseTYPE* base = oamShmLoaderStart(pInfo, "initOamaAlarm", kSrc, L_DEB3);
  if (base == nullptr) return shmRtn_Fail;
  OamaAlarmShmUID* tbl = reinterpret_cast<OamaAlarmShmUID*>(pInfo->pShm + pInfo->mAlarmOffset);
  pInfo->pAlarmShmUID = tbl;
  ULOG(L_DEB3, APP, kSrc, "find baseType testInt[%d]", static_cast<int>(base->testInt));
  base->mSetAlarmShmUID(tbl);
  // Region bytes per OamShmUId are 168 + 8N + N x S, with S the element size rounded up to 8; for
  // example N = 10 and S = 40 give 168 + 80 + 400 = 648.
  const xui64 size = OamaAlarmShmUID::mGetRequiredSize(OAM_ALARM_ROWS);
  pInfo->mAlarmSize = size;
  // Stored both in pInfo and in the base record; initRegInfo reads it back from pInfo.
  pInfo->mRegInfoOffset = pInfo->mAlarmOffset + size;
  base->mRegInfoOffSet = pInfo->mRegInfoOffset;
  // The 50-row size is only logged, beside the real one.
  ULOG(L_DEB3, APP, kSrc, "mRegInfoOffset [%ld] mGetRequiredSize(MIN_ARRAY) [%ld] mAlarmSize [%ld]",
       static_cast<long>(pInfo->mRegInfoOffset), static_cast<long>(OamaAlarmShmUID::mGetRequiredSize(50)),
       static_cast<long>(size));
  xui64 used = 0;
  // shmSize equals the required size, so only the capacity, the id range, the allocator or the
  // mutex can fail; ids start at 0, as mChkLayout expects, and the whole region is zeroed.
  if (!tbl->mInit(size, 0, OAM_ALARM_ROWS, 0, &used)) {
    ULOG(L_MIN, APP, kSrc, "genATypeShmUIDCreate(%d) Fail. err(%s)", static_cast<int>(OAM_ALARM_ROWS),
         errorData.string);
    return shmRtn_Fail;
  }
  ULOG(L_DEB3, APP, kSrc, "pAlarmShmUID->mInit Success mHoldNum [%d], size [%ld]", static_cast<int>(tbl->mHoldNum),
       static_cast<long>(used));
  ULOG(L_DEB1, LIBOAMA, kSrc, "<END> initOamaAlarm");
  return shmRtn_Success;
}

// Same steps for the registration table, at the offset initOamaAlarm left in pInfo; no table is
// placed after it here, so only its size is recorded.
ShmRtn initRegInfo(shmBaseInfo* pInfo) {
  const char* kSrc = kSrcRegInfo;
  BaseTYPE* base = oamShmLoaderStart(pInfo, "initRegInfo", kSrc, L_DEB3);
  if (base == nullptr) return shmRtn_Fail;
  RegInfoShmUID* tbl = reinterpret_cast<RegInfoShmUID*>(pInfo->pShm + pInfo->mRegInfoOffset);
  pInfo->pRegInfoShmUID = tbl;
  ULOG(L_DEB3, APP, kSrc, "find baseType testInt[%d]", static_cast<int>(base->testInt));
  // Dumps the four offsets held in the base record so the placement can be checked in the log.
  ULOG(L_DEB3, APP, kSrc, "-------------- OFFSET CHK ------------------");
  ULOG(L_DEB3, APP, kSrc, "find baseType->mPfOffSet [%ld]", static_cast<long>(base->mPfOffSet));
  ULOG(L_DEB3, APP, kSrc, "find baseType->mEvtPfOffSet [%ld]", static_cast<long>(base->mEvtPfOffSet));
  ULOG(L_DEB3, APP, kSrc, "find baseType->mAlarmOffSet [%ld]", static_cast<long>(base->mAlarmOffSet));
  ULOG(L_DEB3, APP, kSrc, "find baseType->mRegInfoOffSet [%ld]", static_cast<long>(base->mRegInfoOffSet));
  ULOG(L_DEB3, APP, kSrc, "-------------- OFFSET CHK ------------------");
  base->mSetRegInfoShmUID(tbl);
  const xui64 size = RegInfoShmUID::mGetRequiredSize(OAM_REGINFO_ROWS);
  pInfo->mRegInfoSize = size;
  ULOG(L_DEB3, APP, kSrc, "mGetRequiredSize(MIN_ARRAY_SIZE) [%ld] pInfo->mRegInfoSize[%ld]",
       static_cast<long>(RegInfoShmUID::mGetRequiredSize(50)), static_cast<long>(size));
  xui64 used = 0;
  if (!tbl->mInit(size, 0, OAM_REGINFO_ROWS, 0, &used)) {
    ULOG(L_MIN, APP, kSrc, "gen pRegInfoShmUID Create(%d) Fail. err(%s)", static_cast<int>(OAM_REGINFO_ROWS),
         errorData.string);
    return shmRtn_Fail;
  }
  ULOG(L_DEB3, APP, kSrc, "pRegInfoShmUID->mInit : mHoldNum [%d] size [%ld]", static_cast<int>(tbl->mHoldNum),
       static_cast<long>(used));
  ULOG(L_DEB1, LIBOAMA, kSrc, "<END> initRegInfo");
  return shmRtn_Success;
}
