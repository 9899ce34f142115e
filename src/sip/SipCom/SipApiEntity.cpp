// Entity-level services of the stack: capacity record, user pointer, HA
// table of the clusters, unusual-trace hook and statistics access.
#include <cstdio>
#include <cstring>

#include "SipApi.h"
#include "SipTpEntity.h"

namespace {

// Every line of this source goes under the APP mask with the tag "SipApi", not under the call
// manager's masks.
const char* const kSrc = "SipApi";
#define SIP_API_MIN(...) ULOG(L_MIN, APP, kSrc, __VA_ARGS__)
#define SIP_API_INFO(...) ULOG(L_INFO, APP, kSrc, __VA_ARGS__)
#define SIP_API_DEB3(...) ULOG(L_DEB3, APP, kSrc, __VA_ARGS__)

}  // namespace

// Text is cut at 10240 bytes by snprintf. Only the first table id of the registrar, call and
// subscription tables is shown, and both cluster ids are printed whatever mClustNum says. A null
// record returns a literal empty text and leaves the buffer as it was.
const char* STR_SipCapaInfo(const SipCapaInfo* p) {
  static char sBuf[10240];
  if (p == nullptr) return "";
  snprintf(sBuf, sizeof(sBuf),
           "-mInitTpNum[%d] mInitTrsNum[%d] mInitMsgNum[%d]\n"
           "-mMaxBindNum[%d] mRegShmKey[0x%x] mRegTableId[%d]\n"
           "-mMaxCallNum[%d] mCallShmKey[0x%x] mCallTableId[%d]\n"
           "-mMaxSubsNum[%d] mSubsShmKey[0x%x] mSubsTableId[%d]\n"
           "-mDlgShmKey[0x%x] mDlgTableId[%d] mDlgTableId[%d] mDlgTableId[%d]\n"
           "-mInstID[%d] mCsmHandler[%p] mGssHandler[%p]\n"
           "-mClustNum[%d] mClustID[%d] mClustID[%d] mCreateShm[%s]\n",
           p->mInitTpNum, p->mInitTrsNum, p->mInitMsgNum, p->mMaxBindNum, p->mRegShmKey,
           p->mRegTableId[0], p->mMaxCallNum, p->mCallShmKey, p->mCallTableId[0], p->mMaxSubsNum,
           p->mSubsShmKey, p->mSubsTableId[0], p->mDlgShmKey, p->mDlgTableId[0], p->mDlgTableId[1],
           p->mDlgTableId[2], p->mInstID, p->mCsmHandler, p->mGssHandler, p->mClustNum,
           p->mClustIDs[0], p->mClustIDs[1], p->mCreateShm == uTrue ? "true" : "false");
  return sBuf;
}

// Only a null record is refused; no field is checked.
SipRtn sipUtilIsValidCapaInfo(const SipCapaInfo* pCapaInfo) {
  if (pCapaInfo == nullptr) {
    SIP_API_MIN("sipUtilIsValidCapaInfo] pCapaInfo is NULL");
    return sipRtn_BadArg;
  }
  return sipRtn_OK;
}

// The capacity test comes before the duplicate search, so a full table answers
// sipRtn_ResourceLimit even for an id already registered. A new cluster is appended at mClustNum
// with status Init, so entries stay in registration order.
SipRtn SipHaTable::mRegClust(uint8_t id) {
  if (mClustNum >= SIP_HA_CLUST_MAX) {
    SIP_API_MIN("<%s> : Registered cluster num(%u) >= max(%u)", __func__, mClustNum,
                SIP_HA_CLUST_MAX);
    return sipRtn_ResourceLimit;
  }
  for (xui32 i = 0; i < mClustNum; ++i) {
    if (mClusts[i].mClustId == id) {
      SIP_API_MIN("<%s> : Clusted(%u) is already registered. %s", __func__, id,
                  STR_SipHaStatus(mClusts[i].mStatus));
      return sipRtn_Already;
    }
  }
  mClusts[mClustNum].mClustId = id;
  mClusts[mClustNum].mStatus = sipHaStatus_Init;
  mClustNum++;
  SIP_API_INFO("<%s> : Cluster(%u) is registered. %s. total(%u)", __func__, id,
               STR_SipHaStatus(sipHaStatus_Init), mClustNum);
  return sipRtn_OK;
}

namespace {

// Entry of a registered cluster, or null after the lines of a failed search.
template <typename Table>
auto sFindClust(Table* table, uint8_t id, const char* fn) -> decltype(&table->mClusts[0]) {
  // The count is capped at the array size, so a count above SIP_HA_CLUST_MAX never reads past
  // mClusts.
  xui32 n = table->mClustNum < SIP_HA_CLUST_MAX ? table->mClustNum : SIP_HA_CLUST_MAX;
  for (xui32 i = 0; i < n; ++i) {
    if (table->mClusts[i].mClustId == id) return &table->mClusts[i];
  }
  // A miss gives one MIN line, then one DEB3 line per registered cluster with its status, to show
  // what the table holds.
  SIP_API_MIN("<%s> : cluster(%u) is not registered", fn, id);
  for (xui32 i = 0; i < n; ++i) {
    SIP_API_DEB3("<%s> : registered cluster(%u) is %s", fn, table->mClusts[i].mClustId,
                 STR_SipHaStatus(table->mClusts[i].mStatus));
  }
  return nullptr;
}

}  // namespace

// The out pointer is checked before the search; *sts is written only when the id is found.
SipRtn SipHaTable::mGetHaStatus(uint8_t id, SipHaStatus* sts) const {
  if (sts == nullptr) {
    SIP_API_MIN("<%s>  : sts is null", __func__);
    return sipRtn_BadArg;
  }
  const SipClustHa* e = sFindClust(this, id, __func__);
  if (e == nullptr) return sipRtn_NotExist;
  *sts = e->mStatus;
  return sipRtn_OK;
}

SipRtn SipHaTable::mSetHaStatus(uint8_t id, SipHaStatus sts) {
  // A zero status answers sipRtn_BadArg; any other value that is neither Active nor Standby, Init
  // included, answers sipRtn_InvalParam.
  if (sts == 0) {
    SIP_API_MIN("<%s>  : sts is null", __func__);
    return sipRtn_BadArg;
  }
  if (sts != sipHaStatus_Active && sts != sipHaStatus_Standby) {
    SIP_API_MIN("<%s> : invalid value. %s(%u)", __func__, STR_SipHaStatus(sts),
                static_cast<xui32>(sts));
    return sipRtn_InvalParam;
  }
  // The status is validated before the lookup, so a bad status for an unregistered id answers
  // sipRtn_InvalParam, not sipRtn_NotExist.
  SipClustHa* e = sFindClust(this, id, __func__);
  if (e == nullptr) return sipRtn_NotExist;
  e->mStatus = sts;
  SIP_API_INFO("<%s> : Cluster(%u) is changed to %s", __func__, id, STR_SipHaStatus(sts));
  return sipRtn_OK;
}

// Empties the table: count zero and every entry zeroed.
SipHaTable::~SipHaTable() {
  mClustNum = 0;
  memset(mClusts, 0, sizeof(mClusts));
}

// The whole capacity record is copied by assignment; the entity's record is not changed.
SipRtn sipGetCapaInfo(SipEntity* pEntity, SipCapaInfo* pCapaInfo) {
  if (pEntity == nullptr || pCapaInfo == nullptr) {
    SIP_API_MIN("sipGetCapaInfo] pEntity(%p) or pCapaInfo(%p) is NULL",
                static_cast<void*>(pEntity), static_cast<void*>(pCapaInfo));
    return sipRtn_BadArg;
  }
  *pCapaInfo = pEntity->mCapaInfo;
  return sipRtn_OK;
}

SipRtn sipGetUserPtr(SipEntity* pEntity, void** ppUserPtr) {
  if (pEntity == nullptr || ppUserPtr == nullptr) {
    SIP_API_MIN("sipGetUserPtr] pEntity(%p) or ppUserPtr(%p) is NULL",
                static_cast<void*>(pEntity), static_cast<void*>(ppUserPtr));
    return sipRtn_BadArg;
  }
  *ppUserPtr = pEntity->mUserPtr;
  return sipRtn_OK;
}

SipRtn sipSetUserPtr(SipEntity* pEntity, void* pUserPtr) {
  // A null new value is refused like a null entity, so the stored pointer can never become null
  // this way.
  if (pEntity == nullptr || pUserPtr == nullptr) {
    SIP_API_MIN("sipSetUserPtr] pEntity(%p) or pUserPtr(%p) is NULL", static_cast<void*>(pEntity),
                pUserPtr);
    return sipRtn_BadArg;
  }
  pEntity->mUserPtr = pUserPtr;
  return sipRtn_OK;
}

SipRtn sipGetTpEntityUserPtr(SipEntity* pEntity, void** ppUserPtr) {
  if (pEntity == nullptr || ppUserPtr == nullptr) {
    SIP_API_MIN("sipGetTpEntityUserPtr] pEntity(%p) or ppUserPtr(%p) is NULL", static_cast<void*>(pEntity),
                static_cast<void*>(ppUserPtr));
    return sipRtn_BadArg;
  }
  // The arguments are checked before the transport entity, so a null out pointer answers
  // sipRtn_BadArg even when no transport entity exists.
  if (pEntity->mTpEntity == nullptr) {
    SIP_API_MIN("sipGetTpEntityUserPtr] mTpEntity is NULL");
    return sipRtn_InternalErr;
  }
  *ppUserPtr = pEntity->mTpEntity->mUserPtr;
  return sipRtn_OK;
}

SipRtn sipSetTpEntityUserPtr(SipEntity* pEntity, void* pUserPtr) {
  if (pEntity == nullptr || pUserPtr == nullptr) {
    SIP_API_MIN("sipSetTpEntityUserPtr] pEntity(%p) or pUserPtr(%p) is NULL", static_cast<void*>(pEntity),
                pUserPtr);
    return sipRtn_BadArg;
  }
  if (pEntity->mTpEntity == nullptr) {
    SIP_API_MIN("sipSetTpEntityUserPtr] mTpEntity is NULL");
    return sipRtn_InternalErr;
  }
  pEntity->mTpEntity->mUserPtr = pUserPtr;
  return sipRtn_OK;
}

SipRtn sipGetHaStatus(SipEntity* pEntity, uint8_t clustId, SipHaStatus* pStatus) {
  if (pEntity == nullptr || pStatus == nullptr) {
    SIP_API_MIN("sipGetHaStatus] pEntity(%p) or pStatus(%p) is NULL", static_cast<void*>(pEntity),
                static_cast<void*>(pStatus));
    return sipRtn_BadArg;
  }
  // The table checks the out pointer again and answers sipRtn_NotExist for an id it does not hold.
  return pEntity->mHaTable.mGetHaStatus(clustId, pStatus);
}

SipRtn sipSetHaStatus(SipEntity* pEntity, uint8_t clustId, SipHaStatus status) {
  if (pEntity == nullptr) {
    SIP_API_MIN("sipSetHaStatus] pEntity is NULL");
    return sipRtn_BadArg;
  }
  // The checks on the status value and the cluster id are left to the table.
  return pEntity->mHaTable.mSetHaStatus(clustId, status);
}

SipRtn sipSetUnusualTraceFn(SipEntity* pEntity, SipUnusualTraceFn fn) {
  if (pEntity == nullptr || fn == nullptr) {
    SIP_API_MIN("sipSetUnusualTraceFn] pEntity(%p) or fn is NULL", static_cast<void*>(pEntity));
    return sipRtn_BadArg;
  }
  pEntity->mUnusualTraceFn = fn;
  return sipRtn_OK;
}

SipRtn sipGetUnusualTraceFn(SipEntity* pEntity, SipUnusualTraceFn* pFn) {
  // A null entity here answers sipRtn_InternalErr, while the setter answers sipRtn_BadArg for it.
  if (pEntity == nullptr) {
    SIP_API_MIN("sipGetUnusualTraceFn] pEntity is NULL");
    return sipRtn_InternalErr;
  }
  if (pFn == nullptr) {
    SIP_API_MIN("sipGetUnusualTraceFn] pFn is NULL");
    return sipRtn_BadArg;
  }
  // When no hook is stored, *pFn keeps whatever the caller put there.
  if (pEntity->mUnusualTraceFn == nullptr) {
    SIP_API_INFO("sipGetUnusualTraceFn] UnsuaulTraceFn does not exist");
    return sipRtn_NotExist;
  }
  *pFn = pEntity->mUnusualTraceFn;
  return sipRtn_OK;
}

namespace {

// Checks of the statistics readers: entity first, then the out record.
SipRtn sStatArgs(const char* fn, const SipEntity* pEntity, const void* pVal) {
  // The entity is checked before the out record, so with both null the result is
  // sipRtn_InternalErr.
  if (pEntity == nullptr) {
    SIP_API_MIN("%s] pEntity is NULL", fn);
    return sipRtn_InternalErr;
  }
  if (pVal == nullptr) {
    SIP_API_MIN("sipGetMsgStatGen] pVal is NULL");
    return sipRtn_BadArg;
  }
  return sipRtn_OK;
}

}  // namespace

SipRtn sipGetMsgStat(SipEntity* pEntity, SipStatValue* pVal, Boolean doClean) {
  SipRtn rtn = sStatArgs(__func__, pEntity, pVal);
  if (rtn != sipRtn_OK) return rtn;
  // The copy is taken before the optional reset, so the caller gets the counts as they stood and
  // counting starts again from zero.
  memcpy(pVal, &pEntity->mStatValue, sizeof(*pVal));
  if (doClean == uTrue) memset(&pEntity->mStatValue, 0, sizeof(pEntity->mStatValue));
  return sipRtn_OK;
}

SipRtn sipGetMsgStatGen(SipEntity* pEntity, SipStatGenValue* pVal, Boolean doClean) {
  SipRtn rtn = sStatArgs(__func__, pEntity, pVal);
  if (rtn != sipRtn_OK) return rtn;
  *pVal = pEntity->mStatValue.mGeneral;
  // Only the general counters are reset; the rest of mStatValue keeps counting.
  if (doClean == uTrue) memset(&pEntity->mStatValue.mGeneral, 0, sizeof(SipStatGenValue));
  return sipRtn_OK;
}

SipRtn sipClrMsgStat(SipEntity* pEntity) {
  if (pEntity == nullptr) {
    SIP_API_MIN("%s] pEntity is NULL", __func__);
    return sipRtn_InternalErr;
  }
  // Clears the whole record, the general counters included, since they live inside mStatValue.
  memset(&pEntity->mStatValue, 0, sizeof(pEntity->mStatValue));
  return sipRtn_OK;
}

SipRtn sipClrMsgStatGen(SipEntity* pEntity) {
  if (pEntity == nullptr) {
    SIP_API_MIN("%s] pEntity is NULL", __func__);
    return sipRtn_InternalErr;
  }
  // Leaves every counter outside mGeneral untouched.
  memset(&pEntity->mStatValue.mGeneral, 0, sizeof(SipStatGenValue));
  return sipRtn_OK;
}
